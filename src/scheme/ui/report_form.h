#pragma once
// The configuration report as an A4 document (10 mm margins, Arial) laid out
// from the report's texts, printed on a printer or shown in the preview.
// Every text from the image or the description file goes in as plain text.
#include <QTextDocument>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "scheme/config_report.h"

class QPrinter;
class QWidget;
class TAppContext;
class TOkv33042LKEprom;

class TReportForm {
 public:
  // The report of Image with the print options and the engineer of the
  // settings, dated now. The report keeps its own texts, not the image.
  TReportForm(const TAppContext& Context, const TOkv33042LKEprom& Image);
  ~TReportForm();

  // "Файл схемы: " and the description of the scheme file Path.
  void LoadSchemeDescription(const std::string& Path);

  const TConfigReport& Report() const { return report_; }
  TConfigReport& Report() { return report_; }
  // The document of the report's texts (built again after a change of them).
  QTextDocument& Document();
  void Rebuild();

  // A4 portrait with 10 mm margins.
  static void PreparePrinter(QPrinter& Printer);
  // Lays the document out on the printer's pages and prints it.
  void Print(QPrinter& Printer);
  // After the document has its page size: each adapter's block that would
  // cross the end of a page starts a new one instead (one taller than a page
  // is left to run on).
  void KeepAdapterBlocksOnOnePage();
  // The first and last page (from 1) of each adapter's block as laid out.
  std::vector<std::pair<int, int>> AdapterBlockPages();

 private:
  TConfigReport report_;
  std::unique_ptr<QTextDocument> document_;
};

// The printer dialog ("Конфигурация принтера"); true on OK. Tests replace it
// (nullptr: the dialog again).
using TPrinterSetup = std::function<bool(QPrinter& Printer, QWidget* Parent)>;
void SetPrinterSetup(TPrinterSetup Setup);
bool RunPrinterSetup(QPrinter& Printer, QWidget* Parent);

// Prints the report: without a printer of the system the printer dialog comes
// first (it offers a PDF file); false when it was cancelled.
bool PrintReport(TReportForm& Report, QPrinter& Printer, QWidget* Parent);
