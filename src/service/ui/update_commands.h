#pragma once
// "Обновить ПО": the firmware update window, created on first use and kept
// for the main window's life.
class TMainForm;
class TAppContext;

void InstallFirmwareUpdateCommand(TMainForm& Form, TAppContext& Context);
