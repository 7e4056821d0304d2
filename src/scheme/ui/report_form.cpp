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
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <unordered_map>
#include <variant>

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

// How a text is printed: the report's own Arial 9, bold, or grey (a value
// that does not apply).
enum class TLook { Plain, Bold, Grey };

struct TParagraph {
  QString Text;
  TLook Look = TLook::Plain;
  qreal PointSize = 0;  // 0: the report's 9
  // Space above it, in pixels of a 96 dpi screen; none at the top of a piece.
  qreal SpaceBefore = 0;
  Qt::Alignment Align = Qt::AlignLeft;
};

struct TCell {
  QString Text;
  TLook Look = TLook::Plain;
};

// Columns of equal width over the page, cells row by row.
struct TTable {
  int Columns = 1;
  qreal Border = 0;  // ruled lines of this width; 0: none
  std::vector<TCell> Cells;
  // The last column's cells merged into one that holds the title's picture.
  bool Picture = false;
  int Rows() const { return (static_cast<int>(Cells.size()) + Columns - 1) / Columns; }
};

using TBand = std::variant<TParagraph, TTable>;

// One piece of the report, kept on one page.
struct TPiece {
  std::vector<TBand> Bands;
  bool Adapter = false;
  // Ruled lines and the picture are left to the rich text layout.
  bool RichText() const {
    return std::any_of(Bands.begin(), Bands.end(), [](const TBand& B) {
      const auto* t = std::get_if<TTable>(&B);
      return t != nullptr && (t->Border > 0 || t->Picture);
    });
  }
};

// Writes the report's texts piece by piece.
class TPieceWriter {
 public:
  // Starts the next piece.
  void Start(bool Adapter = false) {
    piece_ = TPiece();
    piece_.Adapter = Adapter;
  }
  TPiece Take() { return std::move(piece_); }

  void Paragraph(QString Text, TLook Look, qreal PointSize = 0, qreal SpaceBefore = 0,
                 Qt::Alignment Align = Qt::AlignLeft) {
    piece_.Bands.emplace_back(TParagraph{std::move(Text), Look, PointSize, SpaceBefore, Align});
  }

  // Label and value pairs, Pairs of them to a line.
  void Fields(const std::vector<TReportField>& Fields, int Pairs) {
    if (Fields.empty()) return;
    TTable& table = Table(2 * Pairs);
    for (const TReportField& f : Fields) {
      table.Cells.push_back({Q(f.Label), f.Greyed ? TLook::Grey : TLook::Plain});
      table.Cells.push_back({Q(f.Value), f.Greyed ? TLook::Grey : TLook::Bold});
    }
  }

  // Names filling Columns columns in turn: first, second, third, first, ...
  void Columns(const std::vector<std::string>& Names, int Columns) {
    if (Names.empty()) return;
    TTable& table = Table(Columns);
    for (const std::string& name : Names) table.Cells.push_back({Q(name), TLook::Plain});
  }

  TTable& Table(int Columns, qreal Border = 0) {
    TTable table;
    table.Columns = Columns;
    table.Border = Border;
    return std::get<TTable>(piece_.Bands.emplace_back(std::move(table)));
  }

 private:
  TPiece piece_;
};

// How many pieces WritePieces makes of R.
int PieceCount(const TConfigReport& R) {
  size_t count = 1 + (R.ControllerBand ? 1 : 0) + R.Bases.size() + R.PollLines.size() +
                 (R.SchemeBand ? R.Adapters.size() : 0) + 1 + R.Description.size() + 1;
  if (R.ControllerBand && R.Bases.empty()) ++count;  // the bases' heading alone
  if (R.SchemeBand && R.Adapters.empty()) ++count;   // the adapters' heading alone
  return static_cast<int>(count);
}

// Writes the report's pieces in print order, handing each to Take; stops
// when Take returns false.
bool WritePieces(const TConfigReport& R, const std::function<bool(TPiece)>& Take) {
  TPieceWriter w;
  const auto poll = [](TTable& Table, const TPollLine& Line) {
    for (const std::string& cell : Line) Table.Cells.push_back({Q(cell), TLook::Plain});
  };

  // Title.
  w.Start();
  w.Paragraph(QString::fromUtf8(kReportTitle), TLook::Bold, 14, 0, Qt::AlignHCenter);
  TTable& title = w.Table(3);
  title.Picture = true;
  const std::pair<const char*, const std::string*> rows[] = {
      {"Дата", &R.Date}, {"Время", &R.Time}, {"Организация", nullptr}, {"CRC", &R.Crc}};
  for (const auto& [label, value] : rows) {
    title.Cells.push_back({QString::fromUtf8(label), TLook::Plain});
    title.Cells.push_back({value ? Q(*value) : QString::fromUtf8(kReportOrganisation), TLook::Bold});
    title.Cells.push_back({});
  }
  if (!Take(w.Take())) return false;

  // The headings go with the piece that follows them.
  QString basesHeading;
  if (R.ControllerBand) {
    w.Start();
    w.Paragraph(QStringLiteral("Параметры регистратора"), TLook::Bold, 11, 10);
    w.Fields(R.Controller, 2);
    if (!Take(w.Take())) return false;
    basesHeading = QStringLiteral("Конфигурация баз данных");
    if (R.Bases.empty()) {
      w.Start();
      w.Paragraph(basesHeading, TLook::Bold, 11, 10);
      if (!Take(w.Take())) return false;
    }
  }
  for (const TReportBase& b : R.Bases) {
    w.Start();
    if (!basesHeading.isEmpty()) w.Paragraph(basesHeading, TLook::Bold, 11, 10);
    basesHeading.clear();
    w.Paragraph(QStringLiteral("База № ") + QString::number(b.Number), TLook::Bold, 10, 8);
    std::vector<TReportField> fields(b.Fields.begin(), b.Fields.end() - 1);
    w.Fields(fields, 2);
    w.Fields({b.Fields.back(), b.AdapterCount}, 2);
    w.Columns(b.Members, 3);
    if (!Take(w.Take())) return false;
  }
  // The poll table a line to a piece, its title and header with the first.
  for (size_t l = 0; l < R.PollLines.size(); ++l) {
    w.Start();
    if (l == 0) w.Paragraph(QString::fromUtf8(kPollTableTitle), TLook::Bold, 10, 8);
    TTable& table = w.Table(6, 0.5);
    if (l == 0)
      for (int c = 0; c < 6; ++c)
        table.Cells.push_back({c % 2 == 0 ? QStringLiteral("Номер опроса") : QStringLiteral("Время"), TLook::Bold});
    poll(table, R.PollLines[l]);
    if (!Take(w.Take())) return false;
  }
  if (R.SchemeBand && R.Adapters.empty()) {
    w.Start();
    w.Paragraph(QStringLiteral("Список адаптеров"), TLook::Bold, 11, 10);
    if (!Take(w.Take())) return false;
  }
  if (R.SchemeBand) {
    bool first = true;
    for (const TReportAdapter& a : R.Adapters) {
      w.Start(true);
      if (first) w.Paragraph(QStringLiteral("Список адаптеров"), TLook::Bold, 11, 10);
      first = false;
      w.Paragraph(Q(a.Number) + QStringLiteral("   ") + Q(a.Channel) + QStringLiteral("   ") + Q(a.Type), TLook::Bold,
                  9, 6);
      w.Fields(a.Fields, 3);
      w.Fields(a.FamilyFields, 3);
      if (!a.Parameters.empty()) {
        w.Paragraph(QStringLiteral("Параметры в базе данных"), TLook::Plain, 0, 2);
        w.Columns(a.Parameters, 3);
      }
      if (!Take(w.Take())) return false;
    }
  }
  w.Start();
  w.Paragraph(QStringLiteral("Описание схемы"), TLook::Bold, 11, 10);
  w.Paragraph(Q(R.SchemeFile), TLook::Plain);
  if (!Take(w.Take())) return false;
  for (const std::string& line : R.Description) {
    w.Start();
    w.Paragraph(Q(line), TLook::Plain);
    if (!Take(w.Take())) return false;
  }
  w.Start();
  w.Paragraph(QStringLiteral("Инженер   ") + Q(R.Engineer), TLook::Plain, 0, 12);
  return Take(w.Take());
}

// ------------------------------------------------------------ rich text

QTextTableFormat TableFormat(int Columns, qreal Border) {
  QTextTableFormat format;
  format.setBorder(Border);
  format.setBorderStyle(Border > 0 ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
  format.setCellPadding(1.5);
  format.setCellSpacing(0);
  format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
  QList<QTextLength> widths;
  for (int c = 0; c < Columns; ++c) widths << QTextLength(QTextLength::PercentageLength, 100.0 / Columns);
  format.setColumnWidthConstraints(widths);
  return format;
}

std::unique_ptr<QTextDocument> NewDocument() {
  auto document = std::make_unique<QTextDocument>();
  document->setUndoRedoEnabled(false);
  document->setDefaultFont(QFont(QStringLiteral("Arial"), 9));
  document->setDocumentMargin(0);
  return document;
}

// A piece as a rich text document.
std::unique_ptr<QTextDocument> PieceDocument(const TPiece& Piece) {
  // Arial 9 is the document's own font: the formats hold only what differs from it.
  QTextCharFormat looks[3];
  looks[static_cast<int>(TLook::Bold)].setFontWeight(QFont::Bold);
  looks[static_cast<int>(TLook::Grey)].setForeground(QColor(150, 150, 150));
  auto document = NewDocument();
  QTextCursor cursor(document.get());
  bool first = true;
  for (const TBand& band : Piece.Bands) {
    if (const auto* p = std::get_if<TParagraph>(&band)) {
      QTextCharFormat format = looks[static_cast<int>(p->Look)];
      if (p->PointSize > 0) format.setFontPointSize(p->PointSize);
      QTextBlockFormat block;
      block.setAlignment(p->Align);
      block.setTopMargin(p->SpaceBefore);
      if (first) {
        cursor.setBlockFormat(block);
        cursor.setBlockCharFormat(format);
      } else {
        cursor.insertBlock(block, format);
      }
      cursor.insertText(p->Text, format);
      first = false;
      continue;
    }
    const TTable& t = std::get<TTable>(band);
    first = false;
    QTextTable* table = cursor.insertTable(t.Rows(), t.Columns, TableFormat(t.Columns, t.Border));
    for (size_t i = 0; i < t.Cells.size(); ++i) {
      const TCell& cell = t.Cells[i];
      if (t.Picture && static_cast<int>(i) % t.Columns == t.Columns - 1) continue;
      QTextCursor at =
          table->cellAt(static_cast<int>(i) / t.Columns, static_cast<int>(i) % t.Columns).firstCursorPosition();
      at.setBlockCharFormat(looks[static_cast<int>(cell.Look)]);
      at.insertText(cell.Text, looks[static_cast<int>(cell.Look)]);
    }
    if (t.Picture) {
      table->mergeCells(0, t.Columns - 1, t.Rows(), 1);
      document->addResource(QTextDocument::ImageResource, kPictureUrl, TitlePicture());
      QTextImageFormat picture;
      picture.setName(kPictureUrl.toString());
      picture.setWidth(120);
      table->cellAt(0, t.Columns - 1).firstCursorPosition().insertImage(picture);
    }
    cursor.movePosition(QTextCursor::End);
  }
  return document;
}

// ------------------------------------------------------------ the report's own layout

// One line of a shaped text, placed on a piece.
struct TPlacedLine {
  const QTextLayout* Layout = nullptr;
  int Line = 0;
  TLook Look = TLook::Plain;
  QPointF At;    // where the text's layout stands; its line lies at At + the line's position
  int Page = 0;  // within a piece taller than a page, from 0
};

// Places the paragraphs and tables of a piece as Qt's rich text layout places
// them: a paragraph's space above it (none at the top of a piece), its lines
// one under the other with their leading; a table right under what precedes
// it, its rows as tall as their tallest cell and the cells padded. Paginated,
// a line or a row that would cross the end of a page starts the next one.
class TFastLayout {
 public:
  // Measures on Device (the printer) while it lays pieces out; what it has
  // shaped is drawn on any device of the same resolution.
  TFastLayout(QPaintDevice& Device, qreal Width)
      : device_(Device),
        width_(Width),
        scale_(Device.logicalDpiY() / 96.0),
        option_(QTextDocument().defaultTextOption()) {}

  // Lays Piece out into Lines (replacing them) and returns its height.
  // PageHeight > 0: paginated.
  qreal Lay(const TPiece& Piece, qreal PageHeight, std::vector<TPlacedLine>& Lines) {
    Lines.clear();
    const auto place = [PageHeight](qreal Top, qreal Height) {
      if (PageHeight <= 0) return Top;
      const qreal end = (std::floor(Top / PageHeight) + 1) * PageHeight;
      return Top + Height > end ? end : Top;
    };
    const auto pageOf = [PageHeight](qreal Top) {
      return PageHeight > 0 ? static_cast<int>(std::floor(Top / PageHeight)) : 0;
    };
    qreal y = 0;
    bool first = true;
    for (const TBand& band : Piece.Bands) {
      if (const auto* p = std::get_if<TParagraph>(&band)) {
        // A paragraph break in the text makes a paragraph of the same format.
        for (const std::unique_ptr<QTextLayout>& block :
             Shaped(Form(p->Look, p->PointSize, p->Align, width_), p->Text).Blocks) {
          if (!first) y += p->SpaceBefore * scale_;
          first = false;
          for (int i = 0; i < block->lineCount(); ++i) {
            const QTextLine line = block->lineAt(i);
            const qreal top = place(y, line.height());
            Lines.push_back({block.get(), i, p->Look, QPointF(0, top - line.y()), pageOf(top)});
            y = top + line.height();
          }
        }
        continue;
      }
      const TTable& t = std::get<TTable>(band);
      first = false;
      const TColumns& columns = Columns(t.Columns);
      std::vector<const TShaped*> cells;
      // Each column's forms, looked up once for the table.
      std::vector<std::array<TForm*, 3>> forms(static_cast<size_t>(t.Columns));
      const auto form = [&](size_t Column, TLook Look) -> TForm& {
        TForm*& f = forms[Column][static_cast<size_t>(Look)];
        if (f == nullptr) f = &Form(Look, 0, Qt::AlignLeft, columns.Width[Column]);
        return *f;
      };
      for (int row = 0; row < t.Rows(); ++row) {
        const size_t from = static_cast<size_t>(row * t.Columns);
        const size_t to = std::min(from + static_cast<size_t>(t.Columns), t.Cells.size());
        cells.clear();
        // A short last row: its empty cells are as tall as an empty line.
        qreal height = to - from < static_cast<size_t>(t.Columns) ? Shaped(form(0, TLook::Plain), QString()).Height : 0;
        for (size_t i = from; i < to; ++i) {
          cells.push_back(&Shaped(form(i - from, t.Cells[i].Look), t.Cells[i].Text));
          height = std::max(height, cells.back()->Height);
        }
        const qreal top = place(y, columns.Above + height + columns.Below);
        for (size_t i = from; i < to; ++i) {
          // A cell's paragraphs one under the other.
          qreal blockTop = top + columns.Above;
          for (const std::unique_ptr<QTextLayout>& block : cells[i - from]->Blocks) {
            for (int l = 0; l < block->lineCount(); ++l)
              Lines.push_back(
                  {block.get(), l, t.Cells[i].Look, QPointF(columns.Left[i - from], blockTop), pageOf(top)});
            blockTop += Height(*block);
          }
        }
        y = top + columns.Above + height + columns.Below;
      }
    }
    return y;
  }

  static void Draw(QPainter& Painter, const std::vector<TPlacedLine>& Lines, int Page, QPointF Offset) {
    static const QColor kPens[] = {Qt::black, Qt::black, QColor(150, 150, 150)};
    int pen = -1;
    for (const TPlacedLine& l : Lines) {
      if (l.Page != Page) continue;
      if (pen != static_cast<int>(l.Look)) {
        pen = static_cast<int>(l.Look);
        Painter.setPen(kPens[pen]);
      }
      l.Layout->lineAt(l.Line).draw(&Painter, l.At + Offset);
    }
  }

 private:
  // Where a table of Count columns puts its cells' text, as the rich text
  // layout computes it (its column widths are rounded in its own way): the
  // left edge and width of each column's text, and the padding above and
  // below a row's text.
  struct TColumns {
    std::vector<qreal> Left, Width;
    qreal Above = 0, Below = 0;
  };

  const TColumns& Columns(int Count) {
    auto found = columns_.find(Count);
    if (found != columns_.end()) return found->second;
    auto document = NewDocument();
    document->documentLayout()->setPaintDevice(&device_);
    document->setTextWidth(width_);
    QTextCursor cursor(document.get());
    QTextTable* table = cursor.insertTable(1, Count, TableFormat(Count, 0));
    TColumns c;
    qreal lineHeight = 0;
    for (int i = 0; i < Count; ++i) {
      const QTextBlock block = table->cellAt(0, i).firstCursorPosition().block();
      const QRectF rect = document->documentLayout()->blockBoundingRect(block);
      const QTextLine line = block.layout()->lineAt(0);
      c.Left.push_back(rect.x());
      c.Width.push_back(line.width());
      c.Above = rect.y();
      lineHeight = line.height();
    }
    c.Below = document->size().height() - c.Above - lineHeight;
    return columns_.emplace(Count, std::move(c)).first->second;
  }

  static qreal Height(const QTextLayout& Layout) {
    const QTextLine last = Layout.lineAt(Layout.lineCount() - 1);
    return last.y() + last.height();
  }

  // A text laid out in lines of one width: a paragraph of its own for each
  // paragraph break in it, as a text document makes of it.
  struct TShaped {
    std::vector<std::unique_ptr<QTextLayout>> Blocks;
    qreal Height = 0;  // of its paragraphs one under the other
  };

  // The texts of one look, size, alignment and width, with their font
  // measured once.
  struct TForm {
    QFont Font;
    QTextOption Option;
    qreal Width = 0;
    std::unordered_map<QString, std::unique_ptr<TShaped>> Texts;
  };

  TForm& Form(TLook Look, qreal PointSize, Qt::Alignment Align, qreal Width) {
    auto [at, made] = forms_.try_emplace({static_cast<int>(Look), PointSize, static_cast<int>(Align), Width});
    TForm& form = at->second;
    if (made) {
      form.Font = QFont(QStringLiteral("Arial"), 9);
      if (PointSize > 0) form.Font.setPointSizeF(PointSize);
      if (Look == TLook::Bold) form.Font.setWeight(QFont::Bold);
      form.Option = option_;
      form.Option.setAlignment(Align);
      form.Width = Width;
    }
    return form;
  }

  // Text laid out in lines of its form, once for every place it stands in.
  const TShaped& Shaped(TForm& Form, const QString& Text) {
    std::unique_ptr<TShaped>& shaped = Form.Texts[Text];
    if (shaped) return *shaped;
    shaped = std::make_unique<TShaped>();
    for (const QString& paragraph : Paragraphs(Text)) {
      auto block = std::make_unique<QTextLayout>(paragraph, Form.Font, &device_);
      block->setTextOption(Form.Option);
      block->setCacheEnabled(true);
      block->beginLayout();
      qreal y = 0;
      for (QTextLine line = block->createLine(); line.isValid(); line = block->createLine()) {
        line.setLeadingIncluded(true);
        line.setLineWidth(Form.Width);
        line.setPosition(QPointF(0, y));
        y += line.height();
      }
      block->endLayout();
      shaped->Height += y;
      shaped->Blocks.push_back(std::move(block));
    }
    return *shaped;
  }

  // The paragraphs a text document makes of Text: it breaks at a line feed,
  // a carriage return (with the line feed after it), a paragraph separator
  // and the marks of a frame's start and end.
  static QStringList Paragraphs(const QString& Text) {
    const auto breaks = [](QChar C) {
      return C == u'\n' || C == u'\r' || C == QChar::ParagraphSeparator || C == QChar(0xFDD0) || C == QChar(0xFDD1);
    };
    if (std::none_of(Text.begin(), Text.end(), breaks)) return {Text};
    QStringList paragraphs;
    qsizetype start = 0;
    for (qsizetype i = 0; i < Text.size(); ++i) {
      if (!breaks(Text[i])) continue;
      paragraphs << Text.mid(start, i - start);
      if (Text[i] == u'\r' && i + 1 < Text.size() && Text[i + 1] == u'\n') ++i;
      start = i + 1;
    }
    paragraphs << Text.mid(start);
    return paragraphs;
  }

  struct TFormKey {
    int Look;
    qreal PointSize;
    int Align;
    qreal Width;
    auto operator<=>(const TFormKey&) const = default;
  };

  QPaintDevice& device_;
  qreal width_;
  qreal scale_;
  QTextOption option_;
  std::map<int, TColumns> columns_;
  std::map<TFormKey, TForm> forms_;
};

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
    // Laid out as rich text, or as lines of the report's own layout.
    std::unique_ptr<QTextDocument> Document;
    std::vector<TPlacedLine> Lines;
    qreal Height = 0;
    bool Tall = false;  // taller than a page: it starts a page and runs on
    int First = 0;      // pages from 0
    int Last = 0;
    qreal Top = 0;
    qreal Bottom = 0;
  };
  int Resolution = 0;
  QSizeF Page;
  // Before the pieces: their lines point into its shaped texts.
  std::unique_ptr<TFastLayout> Fast;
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

void TReportForm::SetRichText(bool RichText) {
  if (richText_ != RichText) layout_.reset();
  richText_ = RichText;
}

QString TReportForm::Text() const {
  QStringList texts;
  WritePieces(report_, [&texts](TPiece Piece) {
    for (const TBand& band : Piece.Bands) {
      if (const auto* p = std::get_if<TParagraph>(&band))
        texts << p->Text;
      else
        for (const TCell& cell : std::get<TTable>(band).Cells) texts << cell.Text;
    }
    return true;
  });
  return texts.join(QLatin1Char('\n'));
}

void TReportForm::PreparePrinter(QPrinter& Printer) {
  Printer.setPageLayout(
      QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter));
}

bool TReportForm::Layout(QPrinter& Printer, TReportProgress* Progress) {
  const QSizeF page = PageOf(Printer);
  if (layout_ && layout_->Resolution == Printer.resolution() && layout_->Page == page) return true;
  layout_.reset();
  auto layout = std::make_unique<TLayout>();
  layout->Resolution = Printer.resolution();
  layout->Page = page;
  // Laid out in the printer's own units on the width of its printable area, so
  // the margins are the printer's and nothing is added to them.
  layout->Fast = std::make_unique<TFastLayout>(Printer, page.width());
  if (Progress) Progress->Begin(QStringLiteral("Подготовка отчета"), PieceCount(report_));
  const bool done = WritePieces(report_, [&](TPiece Piece) {
    TLayout::TPlaced placed;
    if (richText_ || Piece.RichText()) {
      placed.Document = PieceDocument(Piece);
      placed.Document->documentLayout()->setPaintDevice(&Printer);
      placed.Document->setTextWidth(page.width());
      placed.Height = placed.Document->size().height();
    } else {
      placed.Height = layout->Fast->Lay(Piece, 0, placed.Lines);
    }
    placed.Piece = std::move(Piece);
    layout->Pieces.push_back(std::move(placed));
    return Progress == nullptr || Progress->Step();
  });
  if (Progress) Progress->End();
  if (!done) return false;

  // Page by page: a piece that would cross the end of its page starts the
  // next one; one taller than a page starts a page and runs on, its lines
  // and rows kept whole by page breaks of their own.
  int current = 0;
  qreal y = 0;
  for (TLayout::TPlaced& p : layout->Pieces) {
    if (p.Height > page.height()) {
      if (y > 0) ++current;
      p.Tall = true;
      int pages = 1;
      if (p.Document) {
        p.Document->setPageSize(page);
        pages = std::max(1, p.Document->pageCount());
      } else {
        layout->Fast->Lay(p.Piece, page.height(), p.Lines);
        for (const TPlacedLine& l : p.Lines) pages = std::max(pages, l.Page + 1);
      }
      p.First = current;
      p.Last = current + pages - 1;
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

void TReportForm::DrawPage(QPainter& Painter, int Page) const {
  if (!layout_) return;
  const int page = Page - 1;
  const qreal height = layout_->Page.height();
  const QRectF area(QPointF(0, 0), layout_->Page);
  QAbstractTextDocumentLayout::PaintContext context;
  context.palette.setColor(QPalette::Text, Qt::black);
  // The pieces lie in page order: the first one on the page is found by halves.
  const auto from = std::partition_point(layout_->Pieces.begin(), layout_->Pieces.end(),
                                         [page](const TLayout::TPlaced& p) { return p.Last < page; });
  for (auto it = from; it != layout_->Pieces.end() && it->First <= page; ++it) {
    const TLayout::TPlaced& p = *it;
    if (!p.Document) {
      // A tall piece's lines know their pages; any other piece lies on one.
      TFastLayout::Draw(Painter, p.Lines, p.Tall ? page - p.First : 0,
                        p.Tall ? QPointF(0, -(page - p.First) * height) : QPointF(0, p.Top));
      continue;
    }
    Painter.save();
    if (!p.Tall) {
      Painter.translate(0, p.Top);
      context.clip = QRectF();
    } else {
      // One page of a piece taller than a page.
      const qreal top = (page - p.First) * height;
      Painter.setClipRect(area);
      Painter.translate(0, -top);
      context.clip = QRectF(0, top, area.width(), height);
    }
    p.Document->documentLayout()->draw(&Painter, context);
    Painter.restore();
  }
}

bool TReportForm::Print(QPrinter& Printer, TReportProgress* Progress) {
  // The printer dialog may have changed the paper: the margins stay.
  Printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  if (!Layout(Printer, Progress)) return false;
  QPainter painter;
  if (!painter.begin(&Printer)) return false;
  if (Progress) Progress->Begin(QStringLiteral("Печать отчета"), layout_->Pages);
  bool stopped = false;
  for (int page = 1; page <= layout_->Pages && !stopped; ++page) {
    if (page > 1) {
      stopped = Progress != nullptr && !Progress->Step();
      if (stopped) break;
      Printer.newPage();
    }
    DrawPage(painter, page);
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

bool RunPrinterSetup(QPrinter& Printer, QWidget* Parent, const QString& Title) {
  if (PrinterSetupHook()) return PrinterSetupHook()(Printer, Parent);
  QPrintDialog dialog(&Printer, Parent);
  dialog.setWindowTitle(Title);
  return dialog.exec() == QDialog::Accepted;
}

bool PrintReport(TReportForm& Report, QPrinter& Printer, QWidget* Parent, TReportProgress* Progress) {
  // Neither a printer nor a file: the system has no printer (or no printing at all).
  if (Printer.printerName().isEmpty() && Printer.outputFileName().isEmpty() &&
      !RunPrinterSetup(Printer, Parent, QStringLiteral("Печать")))
    return false;
  return Report.Print(Printer, Progress);
}
