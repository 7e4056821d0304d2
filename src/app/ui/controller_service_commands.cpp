#include "app/ui/controller_service_commands.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QPointer>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/base_service.h"
#include "app/config_read.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "app/fragment_import.h"
#include "app/service_commands.h"
#include "app/ui/dial_form.h"
#include "app/ui/drivers_form.h"
#include "app/ui/dump_form.h"
#include "app/ui/main_form.h"
#include "app/ui/modem_form.h"
#include "app/ui/navigator_form.h"
#include "app/ui/serv_info_form.h"
#include "app/ui/service_dialogs.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The base menus' windows: the archive adapter choices are the base
// windows' (the main window's BaseChoices); without them a choice counts as
// cancelled.
class TMainFormBaseUi : public TBaseCommandsUi {
 public:
  explicit TMainFormBaseUi(const TBaseChoices& Choices) : choices_(Choices) {}
  void Beep() override { QApplication::beep(); }
  TAdapterChoice ChooseAdaptersToClear(int B, std::string& Mask) override {
    return choices_.ChooseAdaptersToClear ? choices_.ChooseAdaptersToClear(B, Mask) : TAdapterChoice::Cancelled;
  }
  bool ChooseAdaptersToCollect(int B, std::string& Mask) override {
    return choices_.ChooseAdaptersToCollect && choices_.ChooseAdaptersToCollect(B, Mask);
  }

 private:
  const TBaseChoices& choices_;
};

// What the handlers share for the window's life.
struct TServiceCommandsState {
  // The transparent-mode query waiting for its answer; a new query replaces it.
  std::unique_ptr<TTransparentStateQuery> TransparentQuery;
};

void TehnoModeActionExecute(TMainForm& Form, TAppContext& Context) {
  TServiceModeState state = Form.ServiceState();
  const bool entered = TehnoModeAction(Context, Form.SuiteLink(), state);
  Form.TakeServiceState(state);
  if (entered) Form.WorkModeLabel()->setVisible(true);
}

void WorkModeActionExecute(TMainForm& Form, TAppContext& Context) {
  TServiceModeState state = Form.ServiceState();
  WorkModeAction(Context, Form.SuiteLink(), state);
  Form.TakeServiceState(state);
  Form.RefreshDeviceInfo();
}

void RestartActionExecute(TMainForm& Form, TAppContext& Context) {
  TServiceModeState state = Form.ServiceState();
  const std::string text = RestartAction(Context, state);
  if (text.empty()) return;  // refused, and said: the controller is as it was
  Form.TakeServiceState(state);
  Form.StatusPanel(5)->setText(Q(text));
  // The mode read on entering is no longer the controller's: a later refresh
  // of the panel must not bring the label back.
  Form.Okv33042LKX().WorkMode = 0;
  Form.WorkModeLabel()->setVisible(false);
}

void TransparentStateItemClick(TMainForm& Form, TServiceCommandsState& State) {
  State.TransparentQuery = std::make_unique<TTransparentStateQuery>();
  QPointer<TMainForm> form(&Form);
  State.TransparentQuery->Start(&Form.CommPort(), [form](const std::string& Data) {
    const QString text = Q(Data);
    // The answer comes in the port's reader thread: the message waits for the window's thread.
    QMetaObject::invokeMethod(
        qApp,
        [form, text] {
          if (form.isNull()) return;
          UserInterface().MessageBox(text.toStdString(), "", mb::Ok);
        },
        Qt::QueuedConnection);
  });
}

void ModemActionExecute(TMainForm& Form, TAppContext& Context) {
  if (ModemForm == nullptr) ModemForm = new TModemForm(&Form);
  TDialCommand command(Context, Form.Modem(), *ModemForm, Form.ModemConnected);
  command.InServiceMode = Form.InServiceMode;
  command.ShiftHeld = (QApplication::keyboardModifiers() & Qt::ShiftModifier) != 0;
  command.Parent = &Form;
  command.ResetLogin = [&Form] { Form.Okv33042LKX().SetLoginState(0); };
  command.ConfirmLeaveServiceMode = [&Form] { return Form.ConfirmLeaveServiceMode(); };
  ModemAction(command);
  Form.Action("ModemAction")->setChecked(Form.ModemConnected);
}

void NavigActionExecute(TMainForm& Form, TAppContext& Context) {
  TNavigatorForm navigator(Context, &Form);
  // The steps of other subsystems as their installers filled them, then the shell's own.
  TNavigatorActions& a = navigator.Actions;
  a = Form.NavigatorSteps;
  navigator.ShowScheme = Form.NavigatorShowScheme;
  a.EditPortSettings = [&Form] { return Form.EditPortSettings ? Form.EditPortSettings() : false; };
  a.ConnectController = [&Context] { return ConnectController(Context, true); };
  a.ReadControllerConfiguration = [&Context] { return static_cast<int>(ReadControllerConfiguration(Context)); };
  a.ReadClock = [&Form] {
    (void)Form.Okv33042LKX().ReadClock();
    return Form.Okv33042LKX().LastResult().Code == 0;
  };
  a.AskYesNo = [](const std::string& Text, const std::string& Caption) {
    return UserInterface().MessageBox(Text, Caption, mb::YesNo | mb::IconWarning) == mb::IdYes;
  };
  a.WriteConfigurationChecked = [&Form, &Context] {
    TWriteFailure failure;
    const int code = WriteConfigurationChecked(Context, Form.SuiteLink(), true, &failure);
    // The step fails either way; what was shown here is not shown again.
    if (code != 0 && ShowWriteFailure(Form.Okv33042LKX(), failure)) Form.Okv33042LKX().SetResult(0, "OK");
    return code;
  };
  a.ClearBasesRam = [&Context] { return ClearBasesRam(Context); };
  a.RunSelfTest = [&Form] { Form.StartTestActionExecute(); };
  a.EditPrintOptions = [&Form] { return Form.EditPrintOptions(); };
  a.ProduceReport = [&Form](int Choice) { Form.ProduceReport(Choice); };
  navigator.exec();
  Form.RefreshDeviceInfo();
  Form.UpdateImageIndicators();
  Form.RefreshBaseMenus();
}

}  // namespace

void InstallControllerServiceCommands(TMainForm& Form, TAppContext& Context) {
  // The dialogs of this library; the clock, clock-change, echo and
  // transparent-mode windows are the service tools' to fill.
  const TServiceWindows own = MakeServiceWindows(&Form);
  TServiceWindows& windows = Form.ServiceWindows;
  windows.InputQuery = own.InputQuery;
  windows.EditPassword = own.EditPassword;
  windows.SavePAASDialog = own.SavePAASDialog;
  windows.OpenPAASDialog = own.OpenPAASDialog;
  windows.OpenMapDialog = own.OpenMapDialog;
  // The modem window is made with the program and kept.
  if (ModemForm == nullptr) ModemForm = new TModemForm(&Form);
  auto state = std::make_shared<TServiceCommandsState>();
  Form.KeepWithWindow(state);

  TMainForm& f = Form;
  TAppContext& c = Context;
  f.InstallCommand("TehnoModeAction", [&f, &c] { TehnoModeActionExecute(f, c); });
  f.InstallCommand("WorkModeAction", [&f, &c] { WorkModeActionExecute(f, c); });
  f.InstallCommand("RestartAction", [&f, &c] { RestartActionExecute(f, c); });
  f.InstallCommand("ReadPAAS", [&f, &c] {
    ReadPAAS(c, f.ServiceWindows);
    f.UpdateImageIndicators();
  });
  f.InstallCommand("WritePAAS", [&f, &c] {
    WritePAAS(c, f.ServiceWindows);
    f.UpdateImageIndicators();
  });
  f.InstallCommand("PasswordMenuItem", [&f, &c] { PasswordsAction(c, f.ServiceWindows); });
  f.InstallCommand("MakeSendingAction", [&c] { StartTaskAction(c, kSenderTask); });
  f.InstallCommand("MakeModemInitAction", [&c] { StartTaskAction(c, kModemInitTask); });
  for (int n = 1; n <= 8; ++n)
    f.InstallCommand(QStringLiteral("SenderRecBase%1").arg(n), [&f, &c, n] { SenderRecordAction(c, f.ServiceWindows, n); });
  f.InstallCommand("TestWatchDogAction", [&c] { TestWatchDogAction(c); });
  f.InstallCommand("EchoOffItem", [&f, &c] { f.StatusPanel(5)->setText(Q(EchoOffItemClick(c))); });
  // Both go out raw with no answer of their own to show at once: the status
  // bar names the command, so that the user sees it went.
  const auto named = [&f](const char* Item) { f.StatusPanel(5)->setText(f.MenuItem(QString::fromLatin1(Item))->text()); };
  f.InstallCommand("TransparentOffItem", [&c, named] {
    TransparentOffItemClick(c);
    named("TransparentOffItem");
  });
  f.InstallCommand("TransparentStateItem", [&f, state, named] {
    TransparentStateItemClick(f, *state);
    named("TransparentStateItem");
  });
  f.InstallCommand("ChannelStateItem", [&c] { ReadChannelStatesAction(c); });
  f.InstallCommand("ImportFragmentItem", [&f, &c] {
    ImportFragmentAction(c, f.ServiceWindows);
    f.RefreshDeviceInfo();
  });
  for (int n = 0; n <= 8; ++n) {
    f.InstallCommand(n == 0 ? QStringLiteral("ClearAllItem") : QStringLiteral("ClearBase%1").arg(n), [&f, &c, n] {
      TMainFormBaseUi ui(f.BaseChoices);
      ClearDatabases(c, n, ui);
    });
  }
  for (int n = 1; n <= 8; ++n) {
    f.InstallCommand(QStringLiteral("SelectiveBase%1").arg(n), [&f, &c, n] {
      TMainFormBaseUi ui(f.BaseChoices);
      StartSelectiveCollection(c, n - 1, ui);
    });
  }
  f.InstallCommand("MemAction", [&f, &c] { ShowDumpForm(c, &f); });
  f.InstallCommand("ServiceInfoItem", [&f, &c] { ShowServInfoForm(c, &f); });
  f.InstallCommand("DriversItem", [&f, &c] { DriversCommand(c, &f); });
  f.InstallCommand("ModemAction", [&f, &c] { ModemActionExecute(f, c); });
  f.InstallCommand("NavigAction", [&f, &c] { NavigActionExecute(f, c); });
}
