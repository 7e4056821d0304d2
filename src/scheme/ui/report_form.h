#pragma once
// The configuration report as A4 pages (10 mm margins, Arial), printed on a
// printer or shown in the preview. The report is laid out piece by piece: the
// title, each band of the controller and its bases, each line of the poll
// table and of the description, and each adapter's block. A piece is kept on
// one page (one taller than a page runs on, line by line), so no line is ever
// cut by a page's end. Every text from the image or the description file goes
// in as plain text.
//
// Its paragraphs and tables are placed where Qt's rich text layout places
// them, but without building a text document for every piece: each text is
// shaped once for its font and width, however often it repeats, and drawn
// line by line. Only the title (with its picture) and the poll table's ruled
// lines are rich text documents, a few for a whole report.
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scheme/config_report.h"

class QPainter;
class QPrinter;
class TDevice;
class QWidget;
class TAppContext;
class TOkv33042LKEprom;

// Told of a long build or print step by step; the user may stop it.
class TReportProgress {
 public:
  virtual ~TReportProgress() = default;
  virtual void Begin(const QString& Caption, int Steps) = 0;
  // False: the user stopped it.
  virtual bool Step() = 0;
  virtual void End() = 0;
};

// The program's progress window over a build or print: "Прервать" (and
// Escape) stops it. Nothing shows while the program has no progress window.
class TReportProgressWindow : public TReportProgress {
 public:
  TReportProgressWindow() = default;
  ~TReportProgressWindow() override { End(); }
  TReportProgressWindow(const TReportProgressWindow&) = delete;
  TReportProgressWindow& operator=(const TReportProgressWindow&) = delete;
  void Begin(const QString& Caption, int Steps) override;
  bool Step() override;
  void End() override;

 private:
  bool shown_ = false;
  bool stopped_ = false;
  QMetaObject::Connection stop_;
  // The controller the window follows is set aside meanwhile: "Прервать"
  // here stops the report, not the controller's next command.
  TDevice* device_ = nullptr;
};

class TReportForm {
 public:
  // The report of Image with the print options and the engineer of the
  // settings, dated now. The report keeps its own texts, not the image.
  TReportForm(const TAppContext& Context, const TOkv33042LKEprom& Image);
  ~TReportForm();

  // "Файл схемы: " and the description of the scheme file Path.
  void LoadSchemeDescription(const std::string& Path);

  const TConfigReport& Report() const { return report_; }
  // The whole text as printed, piece after piece.
  QString Text() const;

  // A4 portrait with 10 mm margins.
  static void PreparePrinter(QPrinter& Printer);
  // Lays the report out on Printer's pages (again only when they differ from
  // the last layout's). False when Progress was stopped: nothing is laid out.
  bool Layout(QPrinter& Printer, TReportProgress* Progress = nullptr);
  // Lays out as needed and prints. False when Progress was stopped; a file
  // being printed into is then removed.
  bool Print(QPrinter& Printer, TReportProgress* Progress = nullptr);
  int PageCount() const;
  // The first and last page (from 1) of each adapter's block as laid out.
  std::vector<std::pair<int, int>> AdapterBlockPages() const;
  // Each piece's page (from 1) and its top and bottom on that page, in the
  // printer's units, with the height of a page's printable area.
  struct TPlacement {
    int Page = 0;
    double Top = 0;
    double Bottom = 0;
  };
  std::vector<TPlacement> Placements() const;
  double PageHeight() const;
  // Draws page Page (from 1) of the last layout on Painter, on a device of
  // the printer's resolution.
  void DrawPage(QPainter& Painter, int Page) const;
  // True: every piece is laid out as a rich text document, as Qt would lay
  // it out; the measure the report's own layout is held to, and far slower.
  void SetRichText(bool RichText);

 private:
  struct TLayout;
  TConfigReport report_;
  std::unique_ptr<TLayout> layout_;
  bool richText_ = false;
};

// The printer dialog, titled by the command that opens it ("Конфигурация
// принтера", or "Печать" where printing asks for a printer first); true on
// OK. Tests replace it (nullptr: the dialog again).
using TPrinterSetup = std::function<bool(QPrinter& Printer, QWidget* Parent)>;
void SetPrinterSetup(TPrinterSetup Setup);
bool RunPrinterSetup(QPrinter& Printer, QWidget* Parent, const QString& Title = QStringLiteral("Конфигурация принтера"));

// Prints the report: without a printer of the system the printer dialog comes
// first (it offers a PDF file); false when it was cancelled or the print stopped.
bool PrintReport(TReportForm& Report, QPrinter& Printer, QWidget* Parent, TReportProgress* Progress = nullptr);
