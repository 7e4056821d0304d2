#include "scheme/ui/scheme_commands.h"

#include <QApplication>
#include <QTableView>

#include <algorithm>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "editions/okv33042_lkx.h"
#include "scheme/ui/adapter_value_form.h"
#include "scheme/ui/config_imports.h"
#include "scheme/ui/scheme_file_commands.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_operations.h"
#include "scheme/ui/scheme_routes.h"

bool EditScheme(TAppContext& Context, TOkv33042LKXEprom& Image, int Number, QWidget* Parent,
                const TScriptWindows* Scripts, int* Current) {
  TSchemeForm form(Context, Parent);
  new TSchemeOperations(form);
  new TSchemeRoutes(form, Context, Scripts);
  form.Init(Number, Image);
  const bool confirmed = form.exec() == QDialog::Accepted;
  if (Current != nullptr) *Current = form.CurrentAdapter;
  return confirmed;
}

namespace {
// The focused item's adapter of the main window's list: 0 when none is
// focused, -1 when the list is empty.
int FocusedListAdapter(TMainForm& Form) {
  const TAdapterListModel* model = Form.AdListModel();
  if (!model || model->rowCount() == 0) return -1;
  const QModelIndex index = Form.AdListView()->currentIndex();
  if (!index.isValid() || index.row() >= static_cast<int>(model->Rows().size())) return 0;
  return model->Rows()[static_cast<size_t>(index.row())].Index;
}

// The list's row of Adapter becomes the current one, when the list has it.
void FocusListAdapter(TMainForm& Form, int Adapter) {
  const TAdapterListModel* model = Form.AdListModel();
  if (!model) return;
  const std::vector<TAdapterRow>& rows = model->Rows();
  for (size_t i = 0; i < rows.size(); ++i)
    if (rows[i].Index == Adapter) return Form.AdListView()->setCurrentIndex(model->index(static_cast<int>(i), 0));
}
}  // namespace

void InstallSchemeCommands(TMainForm& Form, TAppContext& Context) {
  InstallImportCommands(Form, Context);
  Form.InstallCommand("AdaptersFormAction", [&Form, &Context] {
    int edited = -1;
    if (!EditScheme(Context, *Form.Okv33042LKX().Eprom(), FocusedListAdapter(Form), &Form, &Form.ScriptWindows,
                    &edited))
      return;
    // The panel shows the confirmed image while its analysis report is open.
    Form.RefreshDeviceInfo();
    if (Form.AnalyseImage) Form.AnalyseImage(true);
    Form.RefreshDeviceInfo();
    // The list was filled again: the row just edited stays the current one,
    // so that the next Enter opens the same adapter.
    FocusListAdapter(Form, edited);
  });
  Form.InstallCommand("CurrValuesAction", [&Form, &Context] {
    TOkv33042LKXEprom* image = Form.Okv33042LKX().Eprom();
    const int n = std::max(FocusedListAdapter(Form), 0);
    const TCustomAdapter* adapter = image != nullptr ? image->GetAdapter(n) : nullptr;
    if (adapter == nullptr || adapter->TypeCode() > 262) {
      QApplication::beep();
      return;
    }
    TAdapterValueForm form(Context, &Form);
    if (form.Init(n, true)) form.exec();
  });
  Form.ReportRepairs.EditAdapters = [&Form, &Context](TOkv33042LKXEprom& Image) {
    if (!EditScheme(Context, Image, -1, &Form, &Form.ScriptWindows)) return false;
    Form.RefreshDeviceInfo();
    return true;
  };
  Form.NavigatorSteps.EditScheme = [&Form, &Context] {
    const bool ok =
        EditScheme(Context, *Form.Okv33042LKX().Eprom(), FocusedListAdapter(Form), &Form, &Form.ScriptWindows);
    if (ok) Form.RefreshDeviceInfo();
    return ok;
  };
  InstallSchemeFileCommands(Form, Context);
}
