#include "scheme/ui/report_form.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QFile>
#include <QImage>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>

#include "app/app_context.h"
#include "controller/date_time.h"
#include "controller/ui/okv_progress_form.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

const QUrl kPictureUrl(QStringLiteral("report:picture"));

// The title's picture: a plain drawing of a logger, the same in every report.
QImage TitlePicture() {
  QImage image(160, 72, QImage::Format_ARGB32);
  image.fill(Qt::transparent);
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(90, 90, 90), 2));
  p.setBrush(QColor(235, 235, 235));
  p.drawRoundedRect(QRectF(4, 8, 152, 56), 6, 6);
  p.setBrush(QColor(200, 200, 200));
  p.drawRect(QRectF(16, 20, 64, 24));
  p.setPen(QPen(QColor(90, 90, 90), 1));
  for (int i = 0; i < 4; ++i) p.drawEllipse(QPointF(100 + 14 * i, 32), 4, 4);
  for (int i = 0; i < 6; ++i) p.drawLine(QPointF(22 + 10 * i, 64), QPointF(22 + 10 * i, 70));
  return image;
}

// One piece of the report, kept on one page.
struct TPiece {
  std::unique_ptr<QTextDocument> Document;
  bool Adapter = false;
};

// Writes the report's texts piece by piece into documents of their own.
class TPieceWriter {
 public:
  // Arial 9 is each piece's own font: the formats hold only what differs
  // from it, and are the cheaper to copy into every cell.
  TPieceWriter() {
    bold_ = plain_;
    bold_.setFontWeight(QFont::Bold);
    grey_ = plain_;
    grey_.setForeground(QColor(150, 150, 150));
  }

  const QTextCharFormat& Plain() const { return plain_; }
  const QTextCharFormat& Bold() const { return bold_; }

  // Starts the next piece.
  void Start(bool Adapter = false) {
    piece_.Document = std::make_unique<QTextDocument>();
    piece_.Adapter = Adapter;
    QTextDocument& d = *piece_.Document;
    d.setUndoRedoEnabled(false);
    d.setDefaultFont(QFont(QStringLiteral("Arial"), 9));
    d.setDocumentMargin(0);
    cursor_ = QTextCursor(&d);
    first_ = true;
  }
  TPiece Take() { return std::move(piece_); }
  QTextDocument& Document() { return *piece_.Document; }

  void Paragraph(const QString& Text, QTextCharFormat Format, qreal PointSize = 0, qreal SpaceBefore = 0,
                 Qt::Alignment Align = Qt::AlignLeft) {
    if (PointSize > 0) Format.setFontPointSize(PointSize);
    QTextBlockFormat block;
    block.setAlignment(Align);
    block.setTopMargin(SpaceBefore);
    if (first_) {
      cursor_.setBlockFormat(block);
      cursor_.setBlockCharFormat(Format);
      first_ = false;
    } else {
      cursor_.insertBlock(block, Format);
    }
    cursor_.insertText(Text, Format);
  }

  // Label and value pairs, Pairs of them to a line.
  void Fields(const std::vector<TReportField>& Fields, int Pairs) {
    if (Fields.empty()) return;
    const int rows = (static_cast<int>(Fields.size()) + Pairs - 1) / Pairs;
    QTextTable* table = Table(rows, 2 * Pairs);
    for (size_t i = 0; i < Fields.size(); ++i) {
      const int row = static_cast<int>(i) / Pairs, column = 2 * (static_cast<int>(i) % Pairs);
      const TReportField& f = Fields[i];
      Cell(table, row, column, Q(f.Label), f.Greyed ? grey_ : plain_);
      Cell(table, row, column + 1, Q(f.Value), f.Greyed ? grey_ : bold_);
    }
    End();
  }

  // Names filling Columns columns in turn: first, second, third, first, ...
  void Columns(const std::vector<std::string>& Names, int Columns) {
    if (Names.empty()) return;
    const int rows = (static_cast<int>(Names.size()) + Columns - 1) / Columns;
    QTextTable* table = Table(rows, Columns);
    for (size_t i = 0; i < Names.size(); ++i)
      Cell(table, static_cast<int>(i) / Columns, static_cast<int>(i) % Columns, Q(Names[i]), plain_);
    End();
  }

  QTextTable* Table(int Rows, int Columns, qreal Border = 0) {
    QTextTableFormat format;
    format.setBorder(Border);
    format.setBorderStyle(Border > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
    format.setCellPadding(1.5);
    format.setCellSpacing(0);
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    QList<QTextLength> widths;
    for (int c = 0; c < Columns; ++c) widths << QTextLength(QTextLength::PercentageLength, 100.0 / Columns);
    format.setColumnWidthConstraints(widths);
    first_ = false;
    return cursor_.insertTable(Rows, Columns, format);
  }

  static void Cell(QTextTable* Table, int Row, int Column, const QString& Text, const QTextCharFormat& Format) {
    QTextCursor cell = Table->cellAt(Row, Column).firstCursorPosition();
    cell.setBlockCharFormat(Format);
    cell.insertText(Text, Format);
  }

  void End() { cursor_.movePosition(QTextCursor::End); }

 private:
  TPiece piece_;
  QTextCursor cursor_;
  QTextCharFormat plain_, bold_, grey_;
  bool first_ = true;
};

// How many pieces WritePieces makes of R.
int PieceCount(const TConfigReport& R) {
  size_t count = 1 + (R.ControllerBand ? 1 : 0) + R.Bases.size() + R.PollLines.size() +
                 (R.SchemeBand ? R.Adapters.size() : 0) + 1 + R.Description.size() + 1;
  if (R.ControllerBand && R.Bases.empty()) ++count;  // the bases' heading alone
  if (R.SchemeBand && R.Adapters.empty()) ++count;    // the adapters' heading alone
  return static_cast<int>(count);
}

// Writes the report's pieces in print order, handing each to Take; stops
// when Take returns false.
bool WritePieces(const TConfigReport& R, const std::function<bool(TPiece)>& Take) {
  TPieceWriter w;
  const auto poll = [&w](QTextTable* Table, int Row, const std::array<std::string, 6>& Line) {
    for (int c = 0; c < 6; ++c) TPieceWriter::Cell(Table, Row, c, Q(Line[static_cast<size_t>(c)]), w.Plain());
  };

  // Title.
  w.Start();
  w.Paragraph(QString::fromUtf8(kReportTitle), w.Bold(), 14, 0, Qt::AlignHCenter);
  QTextTable* title = w.Table(4, 3);
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"Дата", R.Date}, {"Время", R.Time}, {"Организация", kReportOrganisation}, {"CRC", R.Crc}};
  for (int i = 0; i < 4; ++i) {
    TPieceWriter::Cell(title, i, 0, QString::fromUtf8(rows[static_cast<size_t>(i)].first), w.Plain());
    TPieceWriter::Cell(title, i, 1, Q(rows[static_cast<size_t>(i)].second), w.Bold());
  }
  title->mergeCells(0, 2, 4, 1);
  w.Document().addResource(QTextDocument::ImageResource, kPictureUrl, TitlePicture());
  QTextImageFormat picture;
  picture.setName(kPictureUrl.toString());
  picture.setWidth(120);
  title->cellAt(0, 2).firstCursorPosition().insertImage(picture);
  w.End();
  if (!Take(w.Take())) return false;

  // The headings go with the piece that follows them.
  QString basesHeading;
  if (R.ControllerBand) {
    w.Start();
    w.Paragraph(QStringLiteral("Параметры регистратора"), w.Bold(), 11, 10);
    w.Fields(R.Controller, 2);
    if (!Take(w.Take())) return false;
    basesHeading = QStringLiteral("Конфигурация баз данных");
    if (R.Bases.empty()) {
      w.Start();
      w.Paragraph(basesHeading, w.Bold(), 11, 10);
      if (!Take(w.Take())) return false;
    }
  }
  for (const TReportBase& b : R.Bases) {
    w.Start();
    if (!basesHeading.isEmpty()) w.Paragraph(basesHeading, w.Bold(), 11, 10);
    basesHeading.clear();
    w.Paragraph(QStringLiteral("База № ") + QString::number(b.Number), w.Bold(), 10, 8);
    std::vector<TReportField> fields(b.Fields.begin(), b.Fields.end() - 1);
    w.Fields(fields, 2);
    w.Fields({b.Fields.back(), b.AdapterCount}, 2);
    w.Columns(b.Members, 3);
    if (!Take(w.Take())) return false;
  }
  // The poll table a line to a piece, its title and header with the first.
  for (size_t l = 0; l < R.PollLines.size(); ++l) {
    w.Start();
    if (l == 0) {
      w.Paragraph(QString::fromUtf8(kPollTableTitle), w.Bold(), 10, 8);
      QTextTable* table = w.Table(2, 6, 0.5);
      for (int c = 0; c < 6; ++c)
        TPieceWriter::Cell(table, 0, c, c % 2 == 0 ? QStringLiteral("Номер опроса") : QStringLiteral("Время"), w.Bold());
      poll(table, 1, R.PollLines[l]);
    } else {
      poll(w.Table(1, 6, 0.5), 0, R.PollLines[l]);
    }
    w.End();
    if (!Take(w.Take())) return false;
  }
  if (R.SchemeBand && R.Adapters.empty()) {
    w.Start();
    w.Paragraph(QStringLiteral("Список адаптеров"), w.Bold(), 11, 10);
    if (!Take(w.Take())) return false;
  }
  if (R.SchemeBand) {
    bool first = true;
    for (const TReportAdapter& a : R.Adapters) {
      w.Start(true);
      if (first) w.Paragraph(QStringLiteral("Список адаптеров"), w.Bold(), 11, 10);
      first = false;
      w.Paragraph(Q(a.Number) + QStringLiteral("   ") + Q(a.Channel) + QStringLiteral("   ") + Q(a.Type), w.Bold(), 9,
                  6);
      w.Fields(a.Fields, 3);
      w.Fields(a.FamilyFields, 3);
      if (!a.Parameters.empty()) {
        w.Paragraph(QStringLiteral("Параметры в базе данных"), w.Plain(), 0, 2);
        w.Columns(a.Parameters, 3);
      }
      if (!Take(w.Take())) return false;
    }
  }
  w.Start();
  w.Paragraph(QStringLiteral("Описание схемы"), w.Bold(), 11, 10);
  w.Paragraph(Q(R.SchemeFile), w.Plain());
  if (!Take(w.Take())) return false;
  for (const std::string& line : R.Description) {
    w.Start();
    w.Paragraph(Q(line), w.Plain());
    if (!Take(w.Take())) return false;
  }
  w.Start();
  w.Paragraph(QStringLiteral("Инженер   ") + Q(R.Engineer), w.Plain(), 0, 12);
  return Take(w.Take());
}

TPrinterSetup& PrinterSetupHook() {
  static TPrinterSetup hook;
  return hook;
}

// The printable area of Printer's pages, in its own units.
QSizeF PageOf(const QPrinter& Printer) { return Printer.pageLayout().paintRectPixels(Printer.resolution()).size(); }

}  // namespace

// -------------------------------------------------------------- the progress

void TReportProgressWindow::Begin(const QString& Caption, int Steps) {
  End();
  stopped_ = false;
  TOkvProgressForm* form = OkvProgressForm;
  if (form == nullptr) return;
  shown_ = true;
  device_ = form->DeviceLink.Device();
  form->SetDevice(nullptr);
  form->ShowProgress(Caption, 0, static_cast<uint16_t>(std::clamp(Steps, 0, 65535)), 2);
  stop_ = QObject::connect(form->StopButton, &QPushButton::clicked, [this] { stopped_ = true; });
}

bool TReportProgressWindow::Step() {
  if (!shown_ || OkvProgressForm == nullptr) return true;
  OkvProgressForm->StepBy(1);
  // The window answers between two steps, its "Прервать" included.
  QCoreApplication::processEvents();
  return !stopped_;
}

void TReportProgressWindow::End() {
  if (!shown_) return;
  QObject::disconnect(stop_);
  if (TOkvProgressForm* form = OkvProgressForm) {
    form->HideProgress();
    form->SetDevice(device_);
  }
  shown_ = false;
}

// ---------------------------------------------------------------- the report

struct TReportForm::TLayout {
  struct TPlaced {
    TPiece Piece;
    qreal Height = 0;
    int First = 0;  // pages from 0
    int Last = 0;
    qreal Top = 0;
    qreal Bottom = 0;
  };
  int Resolution = 0;
  QSizeF Page;
  std::vector<TPlaced> Pieces;
  int Pages = 0;
};

TReportForm::TReportForm(const TAppContext& Context, const TOkv33042LKEprom& Image) {
  TReportOptions options;
  options.PrintBaseConfig = Context.AppConfig.PrintBaseConfig;
  options.PrintScheme = Context.AppConfig.PrintScheme;
  options.PrintDBParams = Context.AppConfig.PrintDBParams;
  options.PersonName = Context.AppConfig.PersonName;
  options.Now = DateTimeNow();
  report_ = BuildConfigReport(Image, options);
}

TReportForm::~TReportForm() = default;

void TReportForm::LoadSchemeDescription(const std::string& Path) {
  ::LoadSchemeDescription(report_, Path);
  layout_.reset();
}

QString TReportForm::Text() const {
  QStringList texts;
  WritePieces(report_, [&texts](TPiece Piece) {
    texts << Piece.Document->toPlainText();
    return true;
  });
  return texts.join(QLatin1Char('\n'));
}

void TReportForm::PreparePrinter(QPrinter& Printer) {
  Printer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10),
                                    QPageLayout::Millimeter));
}

bool TReportForm::Layout(QPrinter& Printer, TReportProgress* Progress) {
  const QSizeF page = PageOf(Printer);
  if (layout_ && layout_->Resolution == Printer.resolution() && layout_->Page == page) return true;
  layout_.reset();
  auto layout = std::make_unique<TLayout>();
  layout->Resolution = Printer.resolution();
  layout->Page = page;
  if (Progress) Progress->Begin(QStringLiteral("Подготовка отчета"), PieceCount(report_));
  // Laid out in the printer's own units on the width of its printable area, so
  // the margins are the printer's and nothing is added to them.
  const bool done = WritePieces(report_, [&](TPiece Piece) {
    QTextDocument& document = *Piece.Document;
    document.documentLayout()->setPaintDevice(&Printer);
    document.setTextWidth(page.width());
    TLayout::TPlaced placed;
    placed.Height = document.size().height();
    placed.Piece = std::move(Piece);
    layout->Pieces.push_back(std::move(placed));
    return Progress == nullptr || Progress->Step();
  });
  if (Progress) Progress->End();
  if (!done) return false;

  // Page by page: a piece that would cross the end of its page starts the
  // next one; one taller than a page starts a page and runs on, its lines
  // kept whole by its own page breaks.
  int current = 0;
  qreal y = 0;
  for (TLayout::TPlaced& p : layout->Pieces) {
    if (p.Height > page.height()) {
      if (y > 0) ++current;
      p.Piece.Document->setPageSize(page);
      p.First = current;
      p.Last = current + std::max(1, p.Piece.Document->pageCount()) - 1;
      p.Top = 0;
      p.Bottom = page.height();
      current = p.Last;
      y = page.height();
      continue;
    }
    if (y > 0 && y + p.Height > page.height()) {
      ++current;
      y = 0;
    }
    p.First = p.Last = current;
    p.Top = y;
    p.Bottom = y + p.Height;
    y = p.Bottom;
  }
  layout->Pages = current + 1;
  layout_ = std::move(layout);
  return true;
}

bool TReportForm::Print(QPrinter& Printer, TReportProgress* Progress) {
  // The printer dialog may have changed the paper: the margins stay.
  Printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  if (!Layout(Printer, Progress)) return false;
  QPainter painter;
  if (!painter.begin(&Printer)) return false;
  if (Progress) Progress->Begin(QStringLiteral("Печать отчета"), layout_->Pages);
  const qreal height = layout_->Page.height();
  const QRectF area(QPointF(0, 0), layout_->Page);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  int current = 0;
  bool stopped = false;
  for (const TLayout::TPlaced& p : layout_->Pieces) {
    for (int page = p.First; page <= p.Last && !stopped; ++page) {
      while (current < page && !stopped) {
        stopped = Progress != nullptr && !Progress->Step();
        if (!stopped) Printer.newPage();
        ++current;
      }
      if (stopped) break;
      painter.save();
      if (p.First == p.Last) {
        painter.translate(0, p.Top);
        context.clip = QRectF();
      } else {
        // One page of a piece taller than a page.
        const qreal from = (page - p.First) * height;
        painter.setClipRect(area);
        painter.translate(0, -from);
        context.clip = QRectF(0, from, area.width(), height);
      }
      p.Piece.Document->documentLayout()->draw(&painter, context);
      painter.restore();
    }
    if (stopped) break;
  }
  if (!stopped && Progress != nullptr) stopped = !Progress->Step();
  if (stopped) Printer.abort();
  painter.end();
  if (Progress) Progress->End();
  // A report cut short is no report.
  if (stopped && !Printer.outputFileName().isEmpty()) QFile::remove(Printer.outputFileName());
  return !stopped;
}

int TReportForm::PageCount() const { return layout_ ? layout_->Pages : 0; }

double TReportForm::PageHeight() const { return layout_ ? layout_->Page.height() : 0; }

std::vector<std::pair<int, int>> TReportForm::AdapterBlockPages() const {
  std::vector<std::pair<int, int>> pages;
  if (!layout_) return pages;
  for (const TLayout::TPlaced& p : layout_->Pieces)
    if (p.Piece.Adapter) pages.emplace_back(p.First + 1, p.Last + 1);
  return pages;
}

std::vector<TReportForm::TPlacement> TReportForm::Placements() const {
  std::vector<TPlacement> placements;
  if (!layout_) return placements;
  for (const TLayout::TPlaced& p : layout_->Pieces) placements.push_back({p.First + 1, p.Top, p.Bottom});
  return placements;
}

void SetPrinterSetup(TPrinterSetup Setup) { PrinterSetupHook() = std::move(Setup); }

bool RunPrinterSetup(QPrinter& Printer, QWidget* Parent) {
  if (PrinterSetupHook()) return PrinterSetupHook()(Printer, Parent);
  QPrintDialog dialog(&Printer, Parent);
  dialog.setWindowTitle(QStringLiteral("Конфигурация принтера"));
  return dialog.exec() == QDialog::Accepted;
}

bool PrintReport(TReportForm& Report, QPrinter& Printer, QWidget* Parent, TReportProgress* Progress) {
  // Neither a printer nor a file: the system has no printer (or no printing at all).
  if (Printer.printerName().isEmpty() && Printer.outputFileName().isEmpty() && !RunPrinterSetup(Printer, Parent))
    return false;
  return Report.Print(Printer, Progress);
}
