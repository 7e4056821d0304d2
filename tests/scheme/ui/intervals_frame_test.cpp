// The interval list and mask, and the two dialogs opened from the PLC timer
// and DIO16 pages.
#include <QCheckBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QtTest>

#include "adapters/discrete_io_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "scheme/ui/intervals_frame.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

using Op = TIntervalsFrame::TLineOp;
using Scope = TIntervalsFrame::TLineScope;

bool Ticked(const QListWidget* List, int Line) { return List->item(Line)->checkState() == Qt::Checked; }

// Runs Step on the modal dialog once it shows, then presses its OK.
void OnModal(const std::function<void(QWidget*)>& Step) {
  QTimer::singleShot(0, [Step] {
    QWidget* modal = QApplication::activeModalWidget();
    QVERIFY(modal);
    Step(modal);
    modal->findChild<QPushButton*>(QStringLiteral("OKButton"))->click();
  });
}

}  // namespace

class IntervalsTest : public QObject {
  Q_OBJECT

 private slots:
  void linesAndMask() {
    TIntervalsFrame frame;
    frame.SetMask(uint64_t{1} | uint64_t{1} << 47);
    QCOMPARE(frame.List->count(), 48);
    QCOMPARE(frame.List->item(0)->text(), QStringLiteral("00:00-00:30"));
    QCOMPARE(frame.List->item(47)->text(), QStringLiteral("23:30-00:00"));
    QVERIFY(Ticked(frame.List, 0));
    QVERIFY(Ticked(frame.List, 47));
    QVERIFY(!Ticked(frame.List, 1));
    // Bits above 47 tick nothing and never come back.
    frame.SetMask(~uint64_t{0});
    QCOMPARE(frame.GetMask(), (uint64_t{1} << 48) - 1);
  }

  void menuCommands_data() {
    QTest::addColumn<int>("op");
    QTest::addColumn<int>("scope");
    QTest::addColumn<qulonglong>("expected");
    const qulonglong start = 0b101001;  // lines 0, 3, 5
    const qulonglong selected = 0b111000;  // lines 3..5
    const qulonglong all = (qulonglong{1} << 48) - 1;
    QTest::newRow("invert selected") << int(Op::Invert) << int(Scope::Selected) << (start ^ selected);
    QTest::newRow("tick selected") << int(Op::Tick) << int(Scope::Selected) << (start | selected);
    QTest::newRow("clear selected") << int(Op::Clear) << int(Scope::Selected) << (start & ~selected);
    QTest::newRow("invert all") << int(Op::Invert) << int(Scope::All) << (start ^ all);
    QTest::newRow("tick all") << int(Op::Tick) << int(Scope::All) << all;
    QTest::newRow("clear all") << int(Op::Clear) << int(Scope::All) << qulonglong{0};
  }
  void menuCommands() {
    QFETCH(int, op);
    QFETCH(int, scope);
    QFETCH(qulonglong, expected);
    TIntervalsFrame frame;
    frame.SetMask(0b101001);
    for (int line = 3; line <= 5; ++line) frame.List->item(line)->setSelected(true);
    frame.ApplyToLines(static_cast<Op>(op), static_cast<Scope>(scope));
    QCOMPARE(qulonglong{frame.GetMask()}, expected);
  }

  // The menu holds the seven commands and a separator, in order.
  void contextMenu() {
    TIntervalsFrame frame;
    const auto actions = frame.List->actions();
    QCOMPARE(actions.size(), 7);
    QCOMPARE(actions.at(2)->text(), QStringLiteral("Инвертировать все"));
    QVERIFY(actions.at(3)->isSeparator());
    QCOMPARE(actions.at(6)->text(), QStringLiteral("Инвертировать выделенное"));
  }

  // From the page: every line ticked and confirmed gives bits 0..47.
  void plcTimerEditsTheAdapterMask() {
    TFixture fx;
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 92});
    AddAdapter(image, {.Type = 47, .Channel = 1});
    TSchemeForm form(fx.Context);
    form.Init(0, image);
    SelectAdapters(form, {1});
    OnModal([](QWidget* modal) {
      const auto buttons = modal->findChildren<QPushButton*>();
      for (QPushButton* b : buttons)
        if (b->text() == QStringLiteral("Установить все")) b->click();
    });
    qobject_cast<QPushButton*>(form.FieldWidget("PLCTimerIntervButton"))->click();
    const auto& timer = dynamic_cast<const TPLCTimerAdapter&>(*form.WorkImage->GetSeriesAdapter(1));
    QCOMPARE(timer.GetIntervalMask(), (uint64_t{1} << 48) - 1);
    // Closed without OK: nothing changes.
    QTimer::singleShot(0, [] { QApplication::activeModalWidget()->close(); });
    qobject_cast<QPushButton*>(form.FieldWidget("PLCTimerIntervButton"))->click();
    QCOMPARE(timer.GetIntervalMask(), (uint64_t{1} << 48) - 1);
  }

  // A DIO12 after a DIO16 shows 12 channels, the next DIO16 16 again; an
  // output channel takes no trigger; 75 ms is stored as one 50 ms unit.
  void dio16Dialog() {
    TFixture fx;
    TOkv33042LKXEprom image;
    AddAdapter(image, {.Type = 85});
    AddAdapter(image, {.Type = 113});
    auto& dio16 = dynamic_cast<TMZQ_DIO16&>(AddAdapter(image, {.Type = 85}));
    dio16.SetTriggerMask(0xFFFF);
    dio16.SetOutputMask(0);
    TSchemeForm form(fx.Context);
    form.Init(2, image);
    const auto open = [&](int Number, const std::function<void(TDIO16Form*)>& Step) {
      SelectAdapters(form, {Number});
      OnModal([Step](QWidget* modal) { Step(qobject_cast<TDIO16Form*>(modal)); });
      qobject_cast<QPushButton*>(form.FieldWidget("DIO16Button"))->click();
    };
    int channels = 0;
    open(0, [&](TDIO16Form* d) { channels = d->Channels(); });
    QCOMPARE(channels, 16);
    open(1, [&](TDIO16Form* d) { channels = d->Channels(); });
    QCOMPARE(channels, 12);
    open(2, [&](TDIO16Form* d) {
      channels = d->Channels();
      QVERIFY(Ticked(d->TriggerList, 2));
      d->OutputList->item(2)->setCheckState(Qt::Checked);
      QVERIFY(!Ticked(d->TriggerList, 2));
      QVERIFY(!(d->TriggerList->item(2)->flags() & Qt::ItemIsEnabled));
      QCOMPARE(d->OutputList->item(2)->text(), QStringLiteral("Выход 3"));
      QCOMPARE(d->OutputList->item(3)->text(), QStringLiteral("Вход 4"));
      d->TimeoutEdit->setValue(75);
    });
    QCOMPARE(channels, 16);
    const auto& stored = dynamic_cast<const TMZQ_DIO16&>(*form.WorkImage->GetSeriesAdapter(2));
    QCOMPARE(stored.GetOutputMask(), 0b100);
    QCOMPARE(stored.GetTriggerMask(), 0xFFFF & ~0b100);
    QCOMPARE(stored.GetTriggerTimeout(), 1);
  }

  // OK without an edit leaves the settings as the image holds them: a buffer
  // address outside the dialog's range is shown whole and marked, the bits of
  // channels a DIO12 has no line for and the trigger bits of output channels
  // stay. Only what the user changes is written.
  void dio16StoredValuesStayUnlessEdited() {
    struct Case {
      const char* name;
      int type;
      const char* settings;
    };
    const Case cases[] = {
        {"DIO16 of zeros", 85, "000000000000000000000000000000000000000000"},
        {"DIO12, masks of all 16 bits", 113, "FFFF0000FFFFFFFF000000000000000000000000FF"},
        {"DIO16, buffer above the range", 85, "0500FF7F0500FFFF0000000000000000000000000A"},
    };
    for (const Case& c : cases) {
      TFixture fx;
      TOkv33042LKXEprom image;
      TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = c.type});
      QVERIFY2(a.SetSettings(c.settings), c.name);
      const std::string before = a.Settings();
      TSchemeForm form(fx.Context);
      form.Init(0, image);
      SelectAdapters(form, {0});
      int64_t shown = -1;
      bool marked = false;
      OnModal([&](QWidget* modal) {
        auto* d = qobject_cast<TDIO16Form*>(modal);
        shown = d->BufferEdit->Value();
        marked = d->BufferEdit->property("outOfRange").toBool();
      });
      qobject_cast<QPushButton*>(form.FieldWidget("DIO16Button"))->click();
      const auto& dio = dynamic_cast<const TMZQ_DIO16&>(*form.WorkImage->GetSeriesAdapter(0));
      QVERIFY2(dio.Settings() == before, c.name);
      QCOMPARE(shown, static_cast<int64_t>(dio.GetBufferAddress()));
      QCOMPARE(marked, dio.GetBufferAddress() < 0x900 || dio.GetBufferAddress() > 0x4244);
    }

    // The user's own edit of the address is written.
    TFixture fx;
    TOkv33042LKXEprom image;
    QVERIFY(AddAdapter(image, {.Type = 85}).SetSettings(std::string(42, '0')));
    TSchemeForm form(fx.Context);
    form.Init(0, image);
    SelectAdapters(form, {0});
    OnModal([](QWidget* modal) {
      auto* d = qobject_cast<TDIO16Form*>(modal);
      d->BufferEdit->SetValue(0x1234);
    });
    qobject_cast<QPushButton*>(form.FieldWidget("DIO16Button"))->click();
    QCOMPARE(dynamic_cast<const TMZQ_DIO16&>(*form.WorkImage->GetSeriesAdapter(0)).GetBufferAddress(), 0x1234);
  }
};

QTEST_MAIN(IntervalsTest)
#include "intervals_frame_test.moc"
