#pragma once
// "Обновить ПО": the firmware update window, created on first use and kept
// for the main window's life; and the program's controller naming a boot
// loader that waits for its firmware whenever a command meets it.
class TMainForm;
class TAppContext;
class TCustomOkv;

void InstallFirmwareUpdateCommand(TMainForm& Form, TAppContext& Context);

// A refusal as unknown that Device shows to the user is explained when the
// controller waits in its boot loader (with the block kept in the settings).
void WatchForBootLoader(TCustomOkv& Device, const TAppContext& Context);

// With an interrupted update kept in the settings and the port open: asks
// whether the controller waits in its boot loader and, when it does, says so
// and how to resume the update.
void TellWaitingBootLoader(TAppContext& Context);
