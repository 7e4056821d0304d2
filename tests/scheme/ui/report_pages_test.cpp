// The report's pages as they are drawn: every text of every page in the font,
// colour and place where Qt's rich text layout of the same paragraphs and
// tables draws it, on a screen's and on a printer's resolution. The report
// covers what its layout has to place: wrapped cells, grey fields, family
// bands, the poll table's ruled lines, the title's picture, a base taller
// than a page (rows carried to the next page), a description line taller
// than a page (lines carried over) and one that a paragraph break splits.
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QTextItem>
#include <QtTest>

#include <fstream>
#include <random>

#include "editions/lkx_image_generator.h"
#include "scheme/ui/report_form.h"
#include "scheme/ui/scheme_ui_support.h"

namespace {

// One thing drawn: a text item with its font and colour at its baseline, or
// a picture or ruled line in its rectangle.
struct TDrawn {
  QString What;
  QString Text;
  QRectF Place;
  QString Font;
  QColor Colour;
};

class TRecordingEngine : public QPaintEngine {
 public:
  TRecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
  bool begin(QPaintDevice*) override { return true; }
  bool end() override { return true; }
  Type type() const override { return QPaintEngine::User; }
  void updateState(const QPaintEngineState& State) override {
    if (State.state() & DirtyTransform) transform_ = State.transform();
    if (State.state() & DirtyPen) pen_ = State.pen().color();
    if (State.state() & DirtyBrush) brush_ = State.brush().color();
  }
  void drawTextItem(const QPointF& At, const QTextItem& Item) override {
    const QFont f = Item.font();
    Drawn.push_back({QStringLiteral("text"), Item.text(), QRectF(transform_.map(At), QSizeF(Item.width(), 0)),
                     QStringLiteral("%1 %2 %3").arg(f.family()).arg(f.pointSizeF()).arg(f.weight()), pen_});
  }
  void drawImage(const QRectF& Rect, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
    Drawn.push_back({QStringLiteral("picture"), {}, transform_.mapRect(Rect), {}, {}});
  }
  void drawPixmap(const QRectF& Rect, const QPixmap&, const QRectF&) override {
    Drawn.push_back({QStringLiteral("picture"), {}, transform_.mapRect(Rect), {}, {}});
  }
  void drawRects(const QRectF* Rects, int Count) override {
    for (int i = 0; i < Count; ++i)
      Drawn.push_back({QStringLiteral("rule"), {}, transform_.mapRect(Rects[i]), {}, brush_});
  }
  void drawPolygon(const QPointF* Points, int Count, PolygonDrawMode) override {
    Drawn.push_back({QStringLiteral("rule"),
                     {},
                     transform_.map(QPolygonF(QList<QPointF>(Points, Points + Count))).boundingRect(),
                     {},
                     brush_});
  }
  void drawPath(const QPainterPath& Path) override {
    Drawn.push_back({QStringLiteral("rule"), {}, transform_.map(Path).boundingRect(), {}, brush_});
  }
  std::vector<TDrawn> Drawn;

 private:
  QTransform transform_;
  QColor pen_, brush_;
};

// A page of the printer's resolution and size that keeps what is drawn on it.
class TRecordingPage : public QPaintDevice {
 public:
  TRecordingPage(int Dpi, QSizeF Size) : dpi_(Dpi), size_(Size.toSize()) {}
  QPaintEngine* paintEngine() const override { return &engine_; }
  std::vector<TDrawn>& Drawn() { return engine_.Drawn; }

 protected:
  int metric(PaintDeviceMetric Metric) const override {
    switch (Metric) {
      case PdmWidth:
        return size_.width();
      case PdmHeight:
        return size_.height();
      case PdmWidthMM:
        return qRound(size_.width() * 25.4 / dpi_);
      case PdmHeightMM:
        return qRound(size_.height() * 25.4 / dpi_);
      case PdmNumColors:
        return INT_MAX;
      case PdmDepth:
        return 32;
      case PdmDpiX:
      case PdmDpiY:
      case PdmPhysicalDpiX:
      case PdmPhysicalDpiY:
        return dpi_;
      case PdmDevicePixelRatio:
        return 1;
      case PdmDevicePixelRatioScaled:
        return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
      default:
        return 0;
    }
  }

 private:
  int dpi_;
  QSize size_;
  mutable TRecordingEngine engine_;
};

// What page Page of Report shows: a piece taller than a page is drawn
// clipped, and what lies beyond the page is not shown.
std::vector<TDrawn> PageOf(const TReportForm& Report, const QPrinter& Printer, int Page) {
  const QRectF area(QPointF(0, 0), Printer.pageLayout().paintRectPixels(Printer.resolution()).size());
  TRecordingPage page(Printer.resolution(), area.size());
  QPainter painter(&page);
  Report.DrawPage(painter, Page);
  painter.end();
  std::vector<TDrawn> shown;
  for (TDrawn& d : page.Drawn())
    if (d.What == QStringLiteral("text") ? area.contains(d.Place.topLeft()) : area.intersects(d.Place))
      shown.push_back(std::move(d));
  return shown;
}

QString Described(const TDrawn& D) {
  return QStringLiteral("%1 '%2' at %3,%4 size %5x%6 %7 %8")
      .arg(D.What, D.Text)
      .arg(D.Place.x(), 0, 'f', 3)
      .arg(D.Place.y(), 0, 'f', 3)
      .arg(D.Place.width(), 0, 'f', 3)
      .arg(D.Place.height(), 0, 'f', 3)
      .arg(D.Font, D.Colour.name());
}

// Equal but for the rounding of the rich text layout's fixed-point sums.
bool Same(const TDrawn& A, const TDrawn& B) {
  const auto near = [](qreal X, qreal Y) { return std::abs(X - Y) < 0.02; };
  return A.What == B.What && A.Text == B.Text && A.Font == B.Font && A.Colour == B.Colour &&
         near(A.Place.x(), B.Place.x()) && near(A.Place.y(), B.Place.y()) && near(A.Place.width(), B.Place.width()) &&
         near(A.Place.height(), B.Place.height());
}

}  // namespace

class ReportPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void pagesShowEveryTextWhereRichTextPutsIt() {
    scheme_ui_test::TFixture fx;
    TOkv33042LKX device;
    TOkv33042LKXEprom& image = *device.Eprom();
    std::mt19937 rng(85);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 200;
    shape.Routes = 0;
    lkx_images::FillRandomLKX(image, rng, shape);
    // Texts that a text document breaks into paragraphs: a meter's serial
    // number (its settings bytes as they stand) and the engineer's name.
    TOkv33042SeriesAdapter& meter = scheme_test::AddAdapter(image, {.Type = 14});
    const std::string serial = "12\n34";
    for (size_t k = 0; k < serial.size(); ++k)
      meter.SetSettingsByte(static_cast<unsigned>(k), static_cast<uint8_t>(serial[k]));
    fx.Context.AppConfig.PersonName = "Иванов\nИ. И.";
    // A periodic base of every adapter: its names run over more than a page.
    image.Bases[0].DatabaseType = kBasePeriodic;
    std::fill(image.Bases[0].AdapterMask.begin(), image.Bases[0].AdapterMask.begin() + 25, uint8_t{0xFF});
    // A description with an empty line, a tab, a paragraph break within a
    // line and one line longer than a page.
    const std::string map = fx.Dir.File("plant.map");
    QString longLine;
    for (int i = 0; i < 1500; ++i) longLine += QStringLiteral("ввод%1 ").arg(i);
    std::ofstream(fx.Dir.File("plant.txt"), std::ios::binary)
        << kUtf8Mark << "Котельная №3\n\nввод\tвывод\nпервый\u2029второй\n"
        << longLine.toStdString() << "\nконец\n";

    for (const QPrinter::PrinterMode mode : {QPrinter::ScreenResolution, QPrinter::HighResolution}) {
      QPrinter printer(mode);
      TReportForm::PreparePrinter(printer);
      printer.setOutputFormat(QPrinter::PdfFormat);
      TReportForm report(fx.Context, image);
      report.LoadSchemeDescription(map);
      QVERIFY(report.Text().contains(QStringLiteral("12\n34")));
      QVERIFY(report.Layout(printer));
      const int pages = report.PageCount();
      const std::vector<std::pair<int, int>> adapters = report.AdapterBlockPages();
      std::vector<std::vector<TDrawn>> drawn;
      for (int page = 1; page <= pages; ++page) drawn.push_back(PageOf(report, printer, page));

      report.SetRichText(true);
      QVERIFY(report.Layout(printer));
      QCOMPARE(report.PageCount(), pages);
      int texts = 0, grey = 0;
      for (int page = 1; page <= pages; ++page) {
        const std::vector<TDrawn> rich = PageOf(report, printer, page);
        const std::vector<TDrawn>& own = drawn[static_cast<size_t>(page - 1)];
        for (size_t i = 0; i < std::max(rich.size(), own.size()); ++i) {
          const QString where =
              QStringLiteral("%1 dpi, page %2 of %3, item %4: ").arg(printer.resolution()).arg(page).arg(pages).arg(i);
          QVERIFY2(i < own.size(), qPrintable(where + "missing " + Described(rich[i])));
          QVERIFY2(i < rich.size(), qPrintable(where + "more " + Described(own[i])));
          QVERIFY2(Same(own[i], rich[i]),
                   qPrintable(where + Described(own[i]) + "\n  rich text: " + Described(rich[i])));
          if (own[i].What != QStringLiteral("text")) continue;
          ++texts;
          if (own[i].Colour != QColor(Qt::black)) ++grey;
        }
      }
      QVERIFY(report.AdapterBlockPages() == adapters);
      // The report held what it was made to hold.
      QVERIFY(pages > 10);
      QVERIFY(texts > 5000);
      QVERIFY(grey > 100);
    }
  }
};

QTEST_MAIN(ReportPagesTest)
#include "report_pages_test.moc"
