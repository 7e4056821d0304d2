#include "suite/ui/suite_commands.h"

#include <QAction>
#include <QButtonGroup>
#include <QLabel>
#include <QPointer>
#include <QScopeGuard>

#include <functional>
#include <optional>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/modem.h"
#include "suite/suite_devices.h"
#include "suite/suite_session.h"
#include "suite/ui/add_elmaris_dvc_form.h"
#include "suite/ui/busy_notice.h"
#include "suite/ui/elmaris_edition_form.h"
#include "suite/ui/elmaris_select_dlg.h"
#include "suite/ui/login_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/progress_stages.h"
#include "suite/ui/suite_guard.h"
#include "suite/ui/sel_elmaris_dev_form.h"

namespace {

// The suite's windows, each made on first use and kept with the main window.
struct TSuiteWindows {
  QPointer<TElmarisSelectDlg> Select;
  QPointer<TAddElmarisDvcForm> Add;
  QPointer<TSelElmarisDevForm> Match;
  QPointer<TElmarisEditionForm> Edition;
};

bool HasSession(TMainForm& Form) {
  auto* suite = dynamic_cast<TElmarisSuiteLink*>(&Form.SuiteLink());
  return suite != nullptr && suite->SuiteSession() != nullptr;
}

void SelectFromList(TMainForm& Form, TAppContext& Context, TElmarisSuiteLink& Suite, TSuiteWindows& W) {
  // The dialog lists the suite's devices as it is made.
  const auto make = [&] { W.Select = new TElmarisSelectDlg(Context, Suite, &Form); };
  if (!W.Select && !RunSuiteGuarded(make, kDeviceListNotMade)) return;
  W.Select->UpdateStatusBar = [&Form] { Form.UpdateStatusBar(); };
  if (W.Select->exec() != QDialog::Accepted) return;
  std::string refusal;
  try {
    refusal = W.Select->ApplySelection(Form.Okv33042LKX(), &Form.Modem().Settings()).Refusal;
  } catch (const ESuiteError& e) {
    refusal = e.what();
  }
  if (!refusal.empty()) {
    // The suite was read before anything was applied: the program, and what
    // the main window shows, stay as they were.
    UserInterface().MessageBox("Прибор не выбран.\n" + refusal, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  Form.ElmarisNameLabel()->setText(W.Select->SelectedText());
  if (Form.AnalyseImage) Form.AnalyseImage(false);
  Form.RefreshDeviceInfo();
  Form.UpdateImageIndicators();
  Form.RefreshBaseMenus();
  Form.UpdateActions();
  Form.UpdateStatusBar();
}

void AddDevice(TMainForm& Form, TAppContext& Context, TElmarisSuiteLink& Suite, TSuiteWindows& W) {
  if (Form.AnalyseImage && !Form.AnalyseImage(false)) return;
  if (!W.Add) W.Add = new TAddElmarisDvcForm(Form, Context, Suite);
  if (!RunSuiteGuarded([&] { W.Add->Init(); }, kDevicesNotAdded)) return;
  W.Add->exec();
}

TSelElmarisDevForm& MatchForm(TMainForm& Form, TAppContext& Context, TElmarisSuiteLink& Suite, TSuiteWindows& W) {
  if (!W.Match) {
    W.Match = new TSelElmarisDevForm(Context, Suite, &Form);
    W.Match->SelectionLastBase = [&W] { return W.Select ? W.Select->LastBase : -1; };
  }
  return *W.Match;
}

// The device choice filled from the suite; false when there is nothing to
// choose or the suite could not be read (the user has been told which).
bool InitMatch(TSelElmarisDevForm& Match) {
  bool ready = false;
  return RunSuiteGuarded([&] { ready = Match.Init(); }, kDeviceListNotMade) && ready;
}

// A device whose base changed in place, or that would follow its base or its
// adapters to another number, is asked about first, by the edition and the
// sort alike: Attempt runs with the question the user last said yes to
// (empty at first) and gives the question it asks now, or nothing. A yes
// holds only for what its question said: a device changed meanwhile is asked
// about again. False when the user said no.
bool RunWhileAsked(const std::function<std::optional<std::string>(const std::string& Answered)>& Attempt) {
  std::string answered;
  while (const std::optional<std::string> question = Attempt(answered)) {
    // «Нет» by default: a Return must not carry a device to another base.
    if (UserInterface().MessageBox(*question, "Подтверждение", mb::YesNo | mb::IconQuestion | mb::DefButton2) !=
        mb::IdYes)
      return false;
    answered = *question;
  }
  return true;
}

void SortAdapters(TMainForm& Form, TAppContext& Context, TElmarisSuiteLink& Suite, TSuiteWindows& W) {
  if (Form.AnalyseImage && !Form.AnalyseImage(false)) return;
  TSelElmarisDevForm& match = MatchForm(Form, Context, Suite, W);
  if (!InitMatch(match) || match.exec() != QDialog::Accepted) return;
  if (!Suite.SuiteSession()) return;
  TReorderResult result = TReorderResult::NothingChosen;
  std::string said;
  const auto sort = [&](const std::string& Answered) -> std::optional<std::string> {
    // Up while the reorder waits for a database another program holds.
    TProgressStages progress(EnsureProgressForm(&Form));
    progress.StartStage("Сортировка групп параметров", 1);
    progress.Show();
    const auto hide = qScopeGuard([&] { progress.Hide(); });
    result = ReorderSuiteGroups(*Suite.SuiteSession(), match.DeviceId, match.BaseIndex, Form.Okv33042LKX(), &said,
                                Answered);
    if (result == TReorderResult::BaseAsked) return said;
    return std::nullopt;
  };
  try {
    if (!RunWhileAsked(sort)) return;
  } catch (const ESuiteError& e) {
    // Nothing was kept: the whole reorder is one transaction.
    UserInterface().MessageBox(std::string("Адаптеры не отсортированы.\n") + e.what(), "Ошибка",
                               mb::Ok | mb::IconError);
    return;
  }
  const std::string message = result == TReorderResult::BaseRefused ? said : ReorderMessage(result);
  if (!message.empty()) UserInterface().MessageBox(message, "Внимание", mb::Ok | mb::IconWarning);
}

// "Изменить конфигурацию": the matching device and base, then the changes
// between the image it keeps and the current one.
void EditConfiguration(TMainForm& Form, TAppContext& Context, TElmarisSuiteLink& Suite, TSuiteWindows& W) {
  if (Form.AnalyseImage && !Form.AnalyseImage(false)) return;
  TSelElmarisDevForm& match = MatchForm(Form, Context, Suite, W);
  if (!InitMatch(match) || match.exec() != QDialog::Accepted) return;
  if (!W.Edition) W.Edition = new TElmarisEditionForm(Context, Suite, &Form);
  const bool deletion = match.OperationRG->checkedId() == 1;
  bool ready = false;
  const auto init = [&](const std::string& Answered) -> std::optional<std::string> {
    ready = W.Edition->Init(match.DeviceId, match.BaseIndex, deletion, Answered);
    const TEditionLoad r = W.Edition->InitResult;
    if (r == TEditionLoad::BaseMoved || r == TEditionLoad::BaseChanged) return W.Edition->InitMessage;
    return std::nullopt;
  };
  if (!RunWhileAsked(init)) return;
  if (!ready) {
    const std::string& message = W.Edition->InitMessage;
    if (W.Edition->InitResult == TEditionLoad::SuiteError)
      UserInterface().MessageBox(message, "Ошибка", mb::Ok | mb::IconError);
    else if (!message.empty())
      UserInterface().MessageBox(message, "Внимание", mb::Ok | mb::IconWarning);
    return;
  }
  W.Edition->exec();
}

}  // namespace

void InstallSuiteCommands(TMainForm& Form, TAppContext& Context) {
  EnsureProgressForm(&Form);
  auto* suite = dynamic_cast<TElmarisSuiteLink*>(&Form.SuiteLink());
  if (suite == nullptr) return;
  if (!suite->LoginDialog) suite->LoginDialog = std::make_shared<TQtSuiteLoginDialog>();
  InstallSuiteBusyNotice(&Form);
  Form.KeepWithWindow(std::shared_ptr<void>(nullptr, [](void*) { RemoveSuiteBusyNotice(); }));
  auto windows = std::make_shared<TSuiteWindows>();
  Form.KeepWithWindow(windows);
  TSuiteWindows& W = *windows;
  TMainForm& F = Form;
  TAppContext& C = Context;
  TElmarisSuiteLink& S = *suite;
  // Every suite command is installed here and runs through the one guard:
  // a suite call that raises, wherever in the command, ends the command with
  // its reason and never the program.
  const auto install = [&F, &C, &S, &W](const char* Name, void (*Command)(TMainForm&, TAppContext&,
                                                                        TElmarisSuiteLink&, TSuiteWindows&)) {
    F.InstallCommand(
        QString::fromLatin1(Name), [&F, &C, &S, &W, Command] { RunSuiteGuarded([&] { Command(F, C, S, W); }); },
        [&F] { return HasSession(F); });
  };
  install("SelListAction", SelectFromList);
  install("AddSuiteDeviceItem", AddDevice);
  install("EditSuiteConfigItem", EditConfiguration);
  install("SortSuiteAdaptersItem", SortAdapters);
}
