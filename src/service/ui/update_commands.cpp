/*
 * Adds the firmware update command to the main window and reports a controller that waits in its
 * boot loader. Hooks on the device and on the port settings lead to those reports, while the menu
 * command opens one TUpdateForm again and again.
 */
#include "service/ui/update_commands.h"

#include <QLabel>
#include <QPointer>

#include <memory>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "service/lk_updater.h"
#include "service/ui/update_form.h"

void WatchForBootLoader(TCustomOkv& Device, const TAppContext& Context) {
  Device.OnShowError = [&Context](TCustomDevice& Shown) {
    if (auto* okv = dynamic_cast<TCustomOkv*>(&Shown))
      ExplainBootLoader(*okv, Context.SettingsFile, false, Context.ExpertMode);
  };
}

void TellWaitingBootLoader(TAppContext& Context) {
  TOkv33042LKX* device = Context.CurrentDevice();
  const auto kept = ReadInterruptedUpdate(Context.SettingsFile);
  // Without a device, a kept interrupted update or an open port there is nothing to ask, so no
  // exchange is made.
  if (device == nullptr || !kept || !device->PortOpen()) return;
  std::string version;
  bool waits = false;
  {
    TProgressScope progress(Context.Progress, device, "Работа с регистратором", 0, 2, 0);
    waits = BootLoaderWaits(*device, version, true);
  }
  if (waits)
    UserInterface().MessageBox(BootLoaderWaitingText(version, kept, false, Context.ExpertMode),
                               "Обновление ПО регистратора", mb::Ok | mb::IconInformation);
}

void InstallFirmwareUpdateCommand(TMainForm& Form, TAppContext& Context) {
  WatchForBootLoader(Form.Okv33042LKX(), Context);
  // The port opened again in "Параметры связи" after an update was cut (the
  // line hung up): the user learns at once whether the loader still waits.
  Form.EditPortSettings = [edit = Form.EditPortSettings, &Form, &Context] {
    // The state is taken before the earlier hook runs, so just a change from closed to open
    // counts.
    const bool wasOpen = Form.CommPort().Active();
    const bool confirmed = edit && edit();
    if (confirmed && !wasOpen && Form.CommPort().Active()) TellWaitingBootLoader(Context);
    return confirmed;
  };
  Form.HooksChanged();
  // The window keeps its updater, and so the block an interrupted run reached.
  auto window = std::make_shared<QPointer<TUpdateForm>>();
  Form.KeepWithWindow(window);
  Form.InstallCommand("SoftUpdateAction", [&Form, &Context, window] {
    if (Context.CurrentDevice() == nullptr) return;
    // The QPointer turns null if the form is destroyed, and the next command then makes a new one.
    if (window->isNull()) *window = new TUpdateForm(Context, Form.SuiteLink(), &Form);
    (*window)->exec();
    Form.WorkModeLabel()->setVisible(false);
  });
}
