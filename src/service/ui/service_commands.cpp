/*
 * Connects the service tools to the main window. InstallServiceCommands first lets the tools that
 * have their own installers add their commands, then fills the window's ServiceWindows callbacks
 * and the wizard's clock step, and last registers menu commands, several of which receive those
 * callbacks as an argument. The callbacks hold the form and the context by reference, so both must
 * outlive them. The echo, transparent-mode and explorer windows are created on first use and kept
 * in one shared TServiceForms, while the clock window is built anew for each call.
 */
#include "service/ui/service_commands.h"

#include <QLabel>
#include <QPointer>

#include "app/app_context.h"
#include "app/config_write.h"
#include "app/service_commands.h"
#include "app/ui/main_form.h"
#include "controller/ui/beside_modal.h"
#include "editions/okv33042_lkx.h"
#include "service/modem_test.h"
#include "service/pass_through_modes.h"
#include "service/ui/ad_test_form.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/ext_cfg_run_form.h"
#include "service/ui/pass_through_forms.h"
#include "service/ui/reg_state_form.h"
#include "service/ui/summer_winter_form.h"
#include "service/ui/timer_form.h"
#include "service/ui/update_commands.h"
#include "service/ui/ztk_explorer_form.h"

namespace {

void ShowClockWindow(TAppContext& Context, QWidget* Parent, TDateTime Time) {
  TTimerForm form(Context, Parent);
  form.Init(Time);
  form.exec();
}

// The dialogs made on first use and kept with the main window.
struct TServiceForms {
  // These pointers own nothing: each turns null when Qt deletes its window, so the isNull tests
  // below can never lead to a destroyed one.
  QPointer<TEchoModeOnForm> Echo;
  QPointer<TTransOptionsForm> Transparent;
  QPointer<TZTKExplorerForm> Explorer;
};

}  // namespace

void InstallServiceCommands(TMainForm& Form, TAppContext& Context) {
  InstallFirmwareUpdateCommand(Form, Context);
  InstallAVRWritingCommand(Form, Context);
  InstallAdapterTestCommand(Form, Context);
  InstallRegStateCommand(Form, Context);
  InstallExtCfgCommand(Form, Context);
  TMainForm& f = Form;
  TAppContext& c = Context;
  auto forms = std::make_shared<TServiceForms>();
  f.KeepWithWindow(forms);

  // A reference, so the assignments below land in the form's own set, the one the commands pass on
  // when they run.
  TServiceWindows& windows = f.ServiceWindows;
  windows.ShowClock = [&f, &c](TDateTime Time) { ShowClockWindow(c, &f, Time); };
  windows.EditYearTransitions = [&f](bool& SummerOn, bool& WinterOn, TDateTime& Summer, TDateTime& Winter,
                                     const std::string& Record) {
    return EditYearTransitions(&f, SummerOn, WinterOn, Summer, Winter, Record);
  };
  // The controller is identified before the user fills a dialog in, so that
  // another one is refused before the work, and again right before the send.
  windows.ShowEchoModeOn = [&f, &c, forms] {
    // The gate runs at every opening, not only the first, since the kept dialog may be reopened
    // after the controller has changed. A refusal returns before the dialog is created.
    if (!PassControllerGate(c, kEchoOnRefused, TGateOwner::OwnOrNone)) return;
    if (forms->Echo.isNull()) forms->Echo = new TEchoModeOnForm(c, &f);
    forms->Echo->exec();
  };
  windows.ShowTransOptions = [&f, &c, forms] {
    if (!PassControllerGate(c, kTransparentRefused, TGateOwner::OwnOrNone)) return;
    if (forms->Transparent.isNull()) forms->Transparent = new TTransOptionsForm(c, &f);
    forms->Transparent->exec();
  };
  // The set-up wizard's clock step: the window on a fresh reading.
  f.NavigatorSteps.ShowClock = [&f, &c] {
    TOkv33042LKX* device = c.CurrentDevice();
    if (device == nullptr) return;
    const TDateTime time = device->ReadClock();
    // A reading counts only with result code 0; after a failed one the window still opens, but
    // gets 0 as its time.
    ShowClockWindow(c, &f, device->LastResult().Code == 0 ? time : 0);
  };

  f.InstallCommand("TimeAction", [&f, &c] { TimeAction(c, f.ServiceWindows); });
  f.InstallCommand("SummerWinterYearItem", [&f, &c] { SummerWinterAction(c, f.ServiceWindows); });
  for (const char* name : {"SummerWinterItem", "SummerWinterAction"})
    f.InstallCommand(name, [&f, &c] { EditEarlyTransitions(c, &f); });
  f.InstallCommand("EchoOnItem", [&f, &c] { f.StatusPanel(5)->setText(QString::fromStdString(EchoOnItemClick(c, f.ServiceWindows))); });
  f.InstallCommand("TransparentOnItem", [&f] { TransparentOnItemClick(f.ServiceWindows); });
  f.InstallCommand("ModemTestAction", [&c] { TestModemRegistration(c); });
  // The radio explorer: made once, its model read from the image at every call.
  f.InstallCommand("ExploreZTKAction", [&f, &c, forms] {
    if (forms->Explorer.isNull()) {
      forms->Explorer = new TZTKExplorerForm(c, &f);
      // Set once, with the window: later calls skip this block and only reload and raise the same
      // explorer.
      forms->Explorer->Explorer().OnImageChanged = [&f] { f.RefreshView(); };
      KeepUsableBesideModalWindows(*forms->Explorer, &f);
    }
    forms->Explorer->LoadFromRoutes();
    forms->Explorer->show();
    forms->Explorer->raise();
    forms->Explorer->activateWindow();
  });
}
