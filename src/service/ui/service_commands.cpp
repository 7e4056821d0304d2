#include "service/ui/service_commands.h"

#include "service/ui/update_commands.h"

void InstallServiceCommands(TMainForm& Form, TAppContext& Context) { InstallFirmwareUpdateCommand(Form, Context); }
