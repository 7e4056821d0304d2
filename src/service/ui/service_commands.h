#pragma once
// The service tools' commands in the main window: the clock window, the two
// clock-change dialogs, the echo and transparent-mode dialogs and the GSM
// modem test, the firmware update (update_commands.h) and the coprocessor
// programmer (avr_writing_form.h), the adapter link test, the state monitor
// and the external configurator (ad_test_form.h, reg_state_form.h,
// ext_cfg_run_form.h). Further tools of
// this subsystem add their commands here.
class TMainForm;
class TAppContext;

void InstallServiceCommands(TMainForm& Form, TAppContext& Context);
