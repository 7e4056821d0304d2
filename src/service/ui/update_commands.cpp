#include "service/ui/update_commands.h"

#include <QLabel>
#include <QPointer>

#include <memory>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "editions/okv33042_lkx.h"
#include "service/lk_updater.h"
#include "service/ui/update_form.h"

void WatchForBootLoader(TCustomOkv& Device, const TAppContext& Context) {
  Device.OnShowError = [&Context](TCustomDevice& Shown) {
    if (auto* okv = dynamic_cast<TCustomOkv*>(&Shown))
      ExplainBootLoader(*okv, Context.SettingsFile, false, Context.ExpertMode);
  };
}

void InstallFirmwareUpdateCommand(TMainForm& Form, TAppContext& Context) {
  WatchForBootLoader(Form.Okv33042LKX(), Context);
  // The window keeps its updater, and so the block an interrupted run reached.
  auto window = std::make_shared<QPointer<TUpdateForm>>();
  Form.KeepWithWindow(window);
  Form.InstallCommand("SoftUpdateAction", [&Form, &Context, window] {
    if (Context.CurrentDevice() == nullptr) return;
    if (window->isNull()) *window = new TUpdateForm(Context, Form.SuiteLink(), &Form);
    (*window)->exec();
    Form.WorkModeLabel()->setVisible(false);
  });
}
