#include "scheme/ui/scheme_file_commands.h"

#include <QPointer>
#include <QPrinter>

#include <memory>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "controller/ui/opener_window.h"
#include "editions/okv33042_lkx.h"
#include "scheme/ui/open_scheme_form.h"
#include "scheme/ui/preview_form.h"
#include "scheme/ui/report_form.h"
#include "scheme/ui/report_form.h"

namespace {

// What the commands keep for the main window's life.
struct TSchemeFileState {
  // Made on first use and kept.
  QPointer<TOpenSchemeForm> Chooser;
  // The preview open now; closed with the main window.
  QPointer<TPreviewForm> Preview;
  ~TSchemeFileState() { delete Preview.data(); }
};

}  // namespace

TPreviewForm* ProduceConfigReport(TAppContext& Context, const TOkv33042LKEprom& Image, int Choice, QWidget* Parent) {
  auto report = std::make_unique<TReportForm>(Context, Image);
  report->LoadSchemeDescription(Context.SchemeFileName);
  TReportProgressWindow progress;
  if (Choice != 0) {
    QPrinter printer;
    TReportForm::PreparePrinter(printer);
    PrintReport(*report, printer, Parent, &progress);
    return nullptr;
  }
  auto preview = std::make_unique<TPreviewForm>(std::move(report));
  // Laid out before the window shows: stopped, there is nothing to show.
  if (!preview->Report().Layout(preview->Printer(), &progress)) return nullptr;
  preview->ShowPreview();
  return preview.release();
}

void InstallSchemeFileCommands(TMainForm& Form, TAppContext& Context) {
  auto state = std::make_shared<TSchemeFileState>();
  Form.KeepWithWindow(state);
  TSchemeFileState* s = state.get();
  Form.ChooseSchemeFile = [&Form, &Context, s](const QString& Start) -> QString {
    if (!s->Chooser) s->Chooser = new TOpenSchemeForm(Context, &Form);
    // The folder read again: files may have come or gone since the last time.
    s->Chooser->SetDirectory(Start.isEmpty() ? s->Chooser->Directory() : Start);
    // Also asked for by the print options and the navigator: over whichever asks.
    StandOver(*s->Chooser, OpeningWindow(&Form));
    if (s->Chooser->exec() != QDialog::Accepted) return {};
    return QString::fromStdString(Context.SchemeFileName);
  };
  Form.NavigatorSteps.ChooseSchemeFile = [&Form] { return !Form.ChooseSchemeFile({}).isEmpty(); };
  Form.NavigatorSteps.ProduceReport = [&Form, &Context, s](int Choice) {
    if (s->Preview) s->Preview->close();
    s->Preview = ProduceConfigReport(Context, *Form.Okv33042LKX().Eprom(), Choice, &Form);
  };
}
