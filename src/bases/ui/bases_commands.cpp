/*
 * Connects the main window's base commands, the report's repair step and the navigator's base step
 * to the dialogs that serve them. InstallBasesCommands hands the window closures that ask the
 * context for the current controller each time they run, so a change of controller needs no
 * reinstalling. Settings are edited on a dialog's copy and assigned back on acceptance. Viewing
 * connects to the controller first and then runs the viewer modally. The viewer for numbered bases
 * and the clearing dialog are made on first use and reused through one shared state object.
 */
#include "bases/ui/bases_commands.h"

#include <QApplication>
#include <QPointer>
#include <QTableView>

#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/connect_controller.h"
#include "app/ui/main_form.h"
#include "bases/archive_test.h"
#include "bases/ui/arch_db_clr_form.h"
#include "bases/ui/data_base_form.h"
#include "bases/ui/db_conf_form.h"
#include "bases/ui/test_db_result_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

// The windows the base commands keep for the main window's life.
struct TBaseWindowsState {
  // Both windows are children of the main window, which deletes them. QPointer turns null at that
  // moment, so isNull() covers "not made yet" and "already deleted" alike.
  QPointer<TDataBaseForm> Viewer;
  QPointer<TArchDBClrForm> ClearChoice;
};

// The adapter of the main window's focused list item; -1 when none is focused.
int FocusedAdapter(TMainForm& Form) {
  const TAdapterListModel* model = Form.AdListModel();
  const QModelIndex index = Form.AdListView()->currentIndex();
  if (model == nullptr || !index.isValid()) return -1;
  const auto& rows = model->Rows();
  // The row is a position in the list and the adapter number comes from that row's Index. A row
  // beyond the model's rows gives -1, as if nothing were focused.
  return index.row() < static_cast<int>(rows.size()) ? rows[static_cast<size_t>(index.row())].Index : -1;
}

void ViewBaseCommand(TMainForm& Form, TAppContext& Context, int B, QPointer<TDataBaseForm>& Viewer) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr || device->Eprom() == nullptr) return;
  const int code = ConnectController(Context, true);
  if (code != 0) {
    // A Stop, another generation or edition has been said already.
    if (code != 6 && code != kUnsupportedVersion && code != kOtherEdition)
      UserInterface().MessageBox("Нет связи с регистратором", "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  // The image is asked for again after connecting instead of being kept from the check above, so
  // the reference is to the one the device holds now.
  TOkv33042LKXEprom& image = *device->Eprom();
  // Init(-1) below opens the tab named by CurrentBase, so it is set first. B counts from 0.
  image.CurrentBase = B;
  const int type = image.Bases[static_cast<size_t>(B)].DatabaseType;
  if (type < 1 || type > 5) {
    QApplication::beep();
    return;
  }
  if (Viewer.isNull()) Viewer = new TDataBaseForm(Context, &Form);
  Viewer->Init(-1);
  Viewer->exec();
}

void ViewAdapterRecords(TMainForm& Form, TAppContext& Context) {
  // Unlike ViewBaseCommand, a failed connection ends this command without a box from here.
  if (ConnectController(Context, false) != 0) return;
  // A viewer of its own, gone when the command ends; the kept one in TBaseWindowsState is not
  // involved.
  TDataBaseForm viewer(Context, &Form);
  viewer.Init(FocusedAdapter(Form));
  viewer.exec();
}

}  // namespace

bool EditDatabases(TOkv33042LKEprom& Image, QWidget* Parent) {
  TDBConfForm form(Parent);
  form.Init(Image);
  if (form.exec() != QDialog::Accepted) return false;
  // The dialog edits its own copy, so a cancelled dialog has nothing to undo in Image.
  Image.Assign(form.Eprom());
  return true;
}

void InstallBasesCommands(TMainForm& Form, TAppContext& Context) {
  // The current controller's image, edited in place only by an accepted dialog.
  auto editCurrent = [&Form, &Context] {
    TOkv33042LKX* device = Context.CurrentDevice();
    return device != nullptr && device->Eprom() != nullptr && EditDatabases(*device->Eprom(), &Form);
  };
  Form.InstallCommand("ConfigDBAction", [&Form, editCurrent] {
    // The analysis and the menus are refreshed only after an accepted edit.
    if (!editCurrent()) return;
    if (Form.AnalyseImage) Form.AnalyseImage(false);
    Form.RefreshBaseMenus();
  });
  // Edits the image the report passes in, not the current controller's.
  Form.ReportRepairs.EditDatabases = [&Form](TOkv33042LKXEprom& Copy) { return EditDatabases(Copy, &Form); };
  Form.NavigatorSteps.EditDatabases = editCurrent;

  auto state = std::make_shared<TBaseWindowsState>();
  Form.KeepWithWindow(state);
  TMainForm& f = Form;
  TAppContext& c = Context;
  f.InstallCommand("DataBaseAction", [&f, &c] { ViewAdapterRecords(f, c); });
  // Command names count from 1 and bases from 0: "ViewBase3" opens base 2. Capturing n by value
  // gives each closure its own number.
  for (int n = 1; n <= 8; ++n) {
    f.InstallCommand(QStringLiteral("ViewBase%1").arg(n), [&f, &c, n, state] { ViewBaseCommand(f, c, n - 1, state->Viewer); });
    f.InstallCommand(QStringLiteral("CheckBase%1").arg(n), [&f, &c, n] { RunArchiveTest(c, n - 1, &f); });
  }

  f.BaseChoices.ChooseAdaptersToClear = [&f, &c, state](int B, std::string& Mask) {
    TOkv33042LKX* device = c.CurrentDevice();
    if (device == nullptr || device->Eprom() == nullptr) return TAdapterChoice::Cancelled;
    if (state->ClearChoice.isNull()) state->ClearChoice = new TArchDBClrForm(&f);
    return state->ClearChoice->Execute(*device->Eprom(), B, Mask);
  };
  f.BaseChoices.ChooseAdaptersToCollect = [&f, &c](int B, std::string& Mask) {
    TOkv33042LKX* device = c.CurrentDevice();
    if (device == nullptr || device->Eprom() == nullptr) return false;
    // A separate dialog, so the other caption does not stay on the kept clearing dialog.
    TArchDBClrForm dialog(&f);
    dialog.setWindowTitle(QStringLiteral("Выбор приборов"));
    switch (dialog.Execute(*device->Eprom(), B, Mask)) {
      case TAdapterChoice::Chosen:
        return true;
      // Execute leaves Mask untouched for this answer, so the mask is built here from the listed
      // adapters.
      case TAdapterChoice::All:
        // "Для всех" here means every adapter of the base.
        Mask = SelectionBitString(device->Eprom()->TAdaptersEprom::AdapterCount(), dialog.ListedAdapters());
        return true;
      case TAdapterChoice::Cancelled:
        break;
    }
    return false;
  };
  f.UpdateActions();
}
