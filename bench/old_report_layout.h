#pragma once
// The report's layout before it was laid out piece by piece: one document of
// the whole report, its adapter blocks kept on their pages by laying it out
// again. Here only for the benchmark to set the two side by side.
#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QPainter>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QUrl>

#include "app/app_context.h"
#include "controller/date_time.h"
#include "scheme/config_report.h"

namespace old_report {

class TReportForm {
 public:
  TReportForm(const TAppContext& Context, const TOkv33042LKEprom& Image);
  ~TReportForm();
  QTextDocument& Document();
  void Rebuild();
  void Print(QPrinter& Printer);
  void KeepAdapterBlocksOnOnePage();
  std::vector<std::pair<int, int>> AdapterBlockPages();

 private:
  TConfigReport report_;
  std::unique_ptr<QTextDocument> document_;
};
namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

const QUrl kPictureUrl(QStringLiteral("report:picture"));

// The frame of one adapter's block, which a page keeps whole.
constexpr int kAdapterBlock = QTextFormat::UserProperty + 1;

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

class TDocumentWriter {
 public:
  explicit TDocumentWriter(QTextDocument& Document) : cursor_(&Document), frame_(Document.rootFrame()) {
    plain_.setFontFamilies({QStringLiteral("Arial")});
    plain_.setFontPointSize(9);
    bold_ = plain_;
    bold_.setFontWeight(QFont::Bold);
    grey_ = plain_;
    grey_.setForeground(QColor(150, 150, 150));
  }

  const QTextCharFormat& Plain() const { return plain_; }
  const QTextCharFormat& Bold() const { return bold_; }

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

  void End() { cursor_ = frame_->lastCursorPosition(); }
  QTextCursor& Cursor() { return cursor_; }

  // What follows goes into a frame of its own (kept on one page) until Close.
  void OpenAdapterBlock() {
    QTextFrameFormat format;
    format.setProperty(kAdapterBlock, true);
    format.setBorder(0);
    format.setMargin(0);
    format.setPadding(0);
    frame_ = cursor_.insertFrame(format);
    cursor_ = frame_->firstCursorPosition();
    first_ = true;
  }
  void CloseAdapterBlock() {
    frame_ = cursor_.document()->rootFrame();
    End();
    first_ = true;  // the empty line after the frame takes the next paragraph
  }

 private:
  QTextCursor cursor_;
  QTextFrame* frame_;
  QTextCharFormat plain_, bold_, grey_;
  bool first_ = true;
};

// The adapters' blocks in document order.
std::vector<QTextFrame*> AdapterBlocks(const QTextDocument& Document) {
  std::vector<QTextFrame*> blocks;
  for (QTextFrame* frame : Document.rootFrame()->childFrames())
    if (frame->frameFormat().boolProperty(kAdapterBlock)) blocks.push_back(frame);
  return blocks;
}

void WriteReport(QTextDocument& Document, const TConfigReport& R) {
  Document.clear();
  QFont font(QStringLiteral("Arial"), 9);
  Document.setDefaultFont(font);
  Document.setDocumentMargin(0);
  Document.addResource(QTextDocument::ImageResource, kPictureUrl, TitlePicture());
  TDocumentWriter w(Document);

  // Title.
  w.Paragraph(QString::fromUtf8(kReportTitle), w.Bold(), 14, 0, Qt::AlignHCenter);
  QTextTable* title = w.Table(4, 3);
  const std::vector<std::pair<const char*, std::string>> rows = {
      {"Дата", R.Date}, {"Время", R.Time}, {"Организация", kReportOrganisation}, {"CRC", R.Crc}};
  for (int i = 0; i < 4; ++i) {
    TDocumentWriter::Cell(title, i, 0, QString::fromUtf8(rows[static_cast<size_t>(i)].first), w.Plain());
    TDocumentWriter::Cell(title, i, 1, Q(rows[static_cast<size_t>(i)].second), w.Bold());
  }
  title->mergeCells(0, 2, 4, 1);
  QTextImageFormat picture;
  picture.setName(kPictureUrl.toString());
  picture.setWidth(120);
  title->cellAt(0, 2).firstCursorPosition().insertImage(picture);
  w.End();

  if (R.ControllerBand) {
    w.Paragraph(QStringLiteral("Параметры регистратора"), w.Bold(), 11, 10);
    w.Fields(R.Controller, 2);
    w.Paragraph(QStringLiteral("Конфигурация баз данных"), w.Bold(), 11, 10);
  }
  for (const TReportBase& b : R.Bases) {
    w.Paragraph(QStringLiteral("База № ") + QString::number(b.Number), w.Bold(), 10, 8);
    std::vector<TReportField> fields(b.Fields.begin(), b.Fields.end() - 1);
    w.Fields(fields, 2);
    w.Fields({b.Fields.back(), b.AdapterCount}, 2);
    w.Columns(b.Members, 3);
  }
  if (!R.PollLines.empty()) {
    w.Paragraph(QString::fromUtf8(kPollTableTitle), w.Bold(), 10, 8);
    QTextTable* table = w.Table(static_cast<int>(R.PollLines.size()) + 1, 6, 0.5);
    for (int c = 0; c < 6; ++c)
      TDocumentWriter::Cell(table, 0, c, c % 2 == 0 ? QStringLiteral("Номер опроса") : QStringLiteral("Время"), w.Bold());
    for (size_t l = 0; l < R.PollLines.size(); ++l)
      for (int c = 0; c < 6; ++c)
        TDocumentWriter::Cell(table, static_cast<int>(l) + 1, c, Q(R.PollLines[l][static_cast<size_t>(c)]), w.Plain());
    w.End();
  }
  if (R.SchemeBand) {
    w.Paragraph(QStringLiteral("Список адаптеров"), w.Bold(), 11, 10);
    for (const TReportAdapter& a : R.Adapters) {
      w.OpenAdapterBlock();
      w.Paragraph(Q(a.Number) + QStringLiteral("   ") + Q(a.Channel) + QStringLiteral("   ") + Q(a.Type), w.Bold(), 9,
                  6);
      w.Fields(a.Fields, 3);
      w.Fields(a.FamilyFields, 3);
      if (!a.Parameters.empty()) {
        w.Paragraph(QStringLiteral("Параметры в базе данных"), w.Plain(), 0, 2);
        w.Columns(a.Parameters, 3);
      }
      w.CloseAdapterBlock();
    }
  }
  w.Paragraph(QStringLiteral("Описание схемы"), w.Bold(), 11, 10);
  w.Paragraph(Q(R.SchemeFile), w.Plain());
  for (const std::string& line : R.Description) w.Paragraph(Q(line), w.Plain());
  w.Paragraph(QStringLiteral("Инженер   ") + Q(R.Engineer), w.Plain(), 0, 12);
}

}  // namespace

inline TReportForm::TReportForm(const TAppContext& Context, const TOkv33042LKEprom& Image) {
  TReportOptions options;
  options.PrintBaseConfig = Context.AppConfig.PrintBaseConfig;
  options.PrintScheme = Context.AppConfig.PrintScheme;
  options.PrintDBParams = Context.AppConfig.PrintDBParams;
  options.PersonName = Context.AppConfig.PersonName;
  options.Now = DateTimeNow();
  report_ = BuildConfigReport(Image, options);
}

inline TReportForm::~TReportForm() = default;

inline QTextDocument& TReportForm::Document() {
  if (!document_) Rebuild();
  return *document_;
}

inline void TReportForm::Rebuild() {
  document_ = std::make_unique<QTextDocument>();
  WriteReport(*document_, report_);
}

inline void TReportForm::Print(QPrinter& Printer) {
  // The printer dialog may have changed the paper: the margins stay.
  Printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  // Laid out in the printer's own units on pages of its printable area, so the
  // margins are the printer's and nothing is added to them.
  QTextDocument& document = Document();
  document.documentLayout()->setPaintDevice(&Printer);
  QTextFrameFormat frame = document.rootFrame()->frameFormat();
  frame.setMargin(0);
  document.rootFrame()->setFrameFormat(frame);
  document.setPageSize(Printer.pageLayout().paintRectPixels(Printer.resolution()).size());
  KeepAdapterBlocksOnOnePage();
  document.print(&Printer);
}

inline void TReportForm::KeepAdapterBlocksOnOnePage() {
  QTextDocument& document = Document();
  const QSizeF size = document.pageSize();
  const qreal page = size.height();
  if (page <= 0) return;
  const std::vector<QTextFrame*> blocks = AdapterBlocks(document);
  if (blocks.empty()) return;
  QAbstractTextDocumentLayout* layout = document.documentLayout();
  // Every change of a laid-out document lays out again what follows it: the
  // breaks are set with the layout off (a null page size), all at once.
  const auto setBreaks = [&](const std::vector<bool>& Breaks) {
    document.setPageSize(QSizeF());
    for (size_t i = 0; i < blocks.size(); ++i) {
      QTextFrameFormat format = blocks[i]->frameFormat();
      const auto policy = Breaks[i] ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto;
      if (format.pageBreakPolicy() == policy) continue;
      format.setPageBreakPolicy(policy);
      blocks[i]->setFrameFormat(format);
    }
    document.setPageSize(size);
  };
  std::vector<bool> breaks(blocks.size(), false);
  setBreaks(breaks);
  // Where the pages put the first block: what comes before it is laid out
  // only that far.
  const QTextBlock firstLine = blocks.front()->firstCursorPosition().block();
  const qreal firstLineTop = layout->blockBoundingRect(firstLine).top();
  // Each block's own height and the room after it, on one endless page.
  document.setPageSize(QSizeF(size.width(), 1e9));
  std::vector<qreal> heights(blocks.size()), gaps(blocks.size(), 0);
  QRectF previous;
  for (size_t i = 0; i < blocks.size(); ++i) {
    const QRectF r = layout->frameBoundingRect(blocks[i]);
    heights[i] = r.height();
    if (i > 0) gaps[i - 1] = r.top() - previous.bottom();
    previous = r;
  }
  qreal y = firstLineTop - (layout->blockBoundingRect(firstLine).top() - layout->frameBoundingRect(blocks.front()).top());
  // Page by page: a block that would cross the end of its page starts the
  // next one, unless it is taller than a page.
  const auto pageOf = [page](qreal Y) { return static_cast<long>(Y / page); };
  for (size_t i = 0; i < blocks.size(); ++i) {
    if (heights[i] <= page && pageOf(y) != pageOf(y + heights[i] - 1)) {
      breaks[i] = true;
      y = (pageOf(y) + 1) * page;
    }
    y += heights[i];
    // The line between two blocks goes whole to the next page too.
    y = pageOf(y) != pageOf(y + gaps[i] - 1) ? (pageOf(y) + 1) * page + gaps[i] : y + gaps[i];
  }
  setBreaks(breaks);
  // What the reckoning missed is mended block by block, as laid out.
  for (QTextFrame* frame : blocks) {
    const QRectF r = layout->frameBoundingRect(frame);
    if (r.height() > page || pageOf(r.top()) == pageOf(r.bottom() - 1)) continue;
    QTextFrameFormat format = frame->frameFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    frame->setFrameFormat(format);
  }
}

inline std::vector<std::pair<int, int>> TReportForm::AdapterBlockPages() {
  QTextDocument& document = Document();
  const qreal page = document.pageSize().height();
  std::vector<std::pair<int, int>> pages;
  for (QTextFrame* frame : AdapterBlocks(document)) {
    const QRectF r = document.documentLayout()->frameBoundingRect(frame);
    pages.emplace_back(static_cast<int>(r.top() / page) + 1, static_cast<int>((r.bottom() - 1) / page) + 1);
  }
  return pages;
}

}  // namespace old_report
