// The edit controls: numeric reading, stepping and bounds through the widget,
// the pop-up track bar and the gauge, the colours of a required edit, and the
// keys that move the focus.
#include <QApplication>
#include <QFocusEvent>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>

#include "scripts/ui/qz_edit.h"

namespace {

// Sends the focus event straight to the widget, so its handlers run at once even if it was never
// shown. The application's real focus does not move, and only the widget's own reaction is
// exercised.
void Focus(QWidget* w, bool in) {
  QFocusEvent e(in ? QEvent::FocusIn : QEvent::FocusOut, Qt::OtherFocusReason);
  QApplication::sendEvent(w, &e);
}

// Replaces the whole text without key events, so key filtering plays no part; the value is read on
// the focus-out that follows. Checks after this call see the field as already read and formatted
// again.
void Type(TQZNumEdit& edit, const QString& text) {
  edit.setText(text);
  Focus(&edit, false);  // leaving reads the field
}

}  // namespace

// QtTest runs each private slot as a separate test. Each one builds its own widgets, so no value,
// colour or focus carries over from one to the next.
class TQZEditTest : public QObject {
  Q_OBJECT

 private slots:
  void numEditReadsTypedText() {
    TQZNumEdit edit;
    // The decimal separator comes from the widget's locale. Fixing it keeps the expected texts
    // independent of the machine's settings.
    edit.setLocale(QLocale::c());
    QCOMPARE(edit.text(), QStringLiteral("0.00"));  // 0..100, precision 2 at creation
    // The letter stands where the separator belongs and is read as one: "12a5" gives 12.5, which
    // precision 2 writes back as "12.50".
    Type(edit, QStringLiteral("12a5"));
    QCOMPARE(edit.Value(), 12.5);
    QCOMPARE(edit.text(), QStringLiteral("12.50"));
    Type(edit, QStringLiteral("1 2,5"));
    QCOMPARE(edit.Value(), 12.5);
    Type(edit, QStringLiteral("150"));  // outside 0..100: back to the last accepted value
    QCOMPARE(edit.Value(), 12.5);
    QCOMPARE(edit.text(), QStringLiteral("12.50"));
    // An empty entry is accepted as 0 and does not bring back 12.5, unlike the out-of-range 150
    // above.
    Type(edit, QString());
    QCOMPARE(edit.Value(), 0.0);

    edit.SetMinValue(5);
    edit.SetMaxValue(5);  // equal bounds: no bounds
    Type(edit, QStringLiteral("1000"));
    QCOMPARE(edit.Value(), 1000.0);

    // The same entry under a comma locale gives the same number; only the text written back
    // differs.
    TQZNumEdit comma;
    comma.setLocale(QLocale(QLocale::Russian));
    Type(comma, QStringLiteral("12a5"));
    QCOMPARE(comma.Value(), 12.5);
    QCOMPARE(comma.text(), QStringLiteral("12,50"));
  }

  void numEditUnitAndPrecision() {
    TQZNumEdit edit;
    edit.setLocale(QLocale::c());
    // The range has to grow first: the initial maximum of 100 would not let 250 or 300 through.
    edit.SetMaxValue(1000);
    edit.SetValueUnit(QStringLiteral("мс"));
    edit.SetPrecision(0);
    edit.SetValue(250);
    QCOMPARE(edit.text(), QStringLiteral("250 мс"));
    // The unit is part of the displayed text, so reading has to accept it after the number;
    // otherwise leaving an untouched field would fail.
    Type(edit, QStringLiteral("300 мс"));
    QCOMPARE(edit.Value(), 300.0);
    // Precision is held to at most 6 digits, so 9 is lowered and not ignored.
    edit.SetPrecision(9);
    QCOMPARE(edit.Precision(), 6);
  }

  void numEditArrowsAndChangeEvent() {
    TQZNumEdit edit;
    edit.setLocale(QLocale::c());
    int changes = 0;
    edit.OnChange = [&] { ++changes; };
    // Setting the value from code raises OnChange just as a key does, hence the count of 1 before
    // any key is pressed.
    edit.SetValue(98.5);
    QCOMPARE(changes, 1);
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edit.Value(), 99.5);
    // A step is 1, so 99.5 would become 100.5 and is cut to 100. The value still changed, which
    // makes this the third event.
    QTest::keyClick(&edit, Qt::Key_Up);
    QCOMPARE(edit.Value(), 100.0);
    QTest::keyClick(&edit, Qt::Key_Up);  // already at the top: no change, no event
    QCOMPARE(changes, 3);
    edit.SetValue(1);
    edit.DownButton()->click();
    QCOMPARE(edit.Value(), 0.0);
    edit.UpButton()->click();
    QCOMPARE(edit.Value(), 1.0);
    edit.Loading = true;
    const int before = changes;
    edit.SetValue(50);
    QCOMPARE(changes, before);  // no event while loading
    // Lowering the maximum pulls the current 50 down to 20 at once, without waiting for the field
    // to be left.
    edit.SetMaxValue(20);       // bounds re-clamp the value
    QCOMPARE(edit.Value(), 20.0);
  }

  void trackBarAndGauge() {
    QWidget window;
    auto* edit = new TQZNumEdit(&window);
    edit->setLocale(QLocale::c());
    // The track bar width is kept within 50..300: 20 is raised to 50 and 500 is lowered to 300.
    edit->SetTrackBarWidth(20);
    QCOMPARE(edit->TrackBarWidth(), 50);
    edit->SetTrackBarWidth(500);
    QCOMPARE(edit->TrackBarWidth(), 300);
    edit->SetTrackBarWidth(200);
    edit->SetMaxValue(200);
    edit->SetValue(50);
    window.resize(300, 80);
    window.show();

    // DropDown and TrackTo take global coordinates, so the window is shown first and points are
    // mapped from the child widgets.
    const QPoint pressed = edit->DropButton()->mapToGlobal(QPoint(3, 3));
    edit->DropDown(pressed);
    QVERIFY(edit->DroppedDown());
    QVERIFY(edit->Popup()->isVisible());
    QSlider* bar = edit->Popup()->TrackBar();
    // The bar runs to 1000 whatever the edit's range is: 50 of 0..200 is a quarter, so it stands
    // at 250.
    QCOMPARE(bar->value(), 250);
    // The pointer at the channel's far end gives the maximum, beyond its start the minimum.
    edit->TrackTo(bar->mapToGlobal(QPoint(bar->width() + 40, 5)));
    QCOMPARE(edit->Value(), 200.0);
    QCOMPARE(bar->value(), 1000);
    edit->TrackTo(bar->mapToGlobal(QPoint(-40, 5)));
    QCOMPARE(edit->Value(), 0.0);
    edit->CloseUp();
    QVERIFY(!edit->DroppedDown());
    QVERIFY(!edit->Popup()->isVisible());

    // Pressing the gauge's right end sets the top of the range.
    TQZNumEditGauge* gauge = edit->Gauge();
    // Two pixels short of the right edge already gives exactly 200, so the user need not hit the
    // last pixel to reach the maximum.
    QTest::mousePress(gauge, Qt::LeftButton, Qt::NoModifier, QPoint(gauge->width() - 2, 1));
    QTest::mouseRelease(gauge, Qt::LeftButton, Qt::NoModifier, QPoint(gauge->width() - 2, 1));
    QCOMPARE(edit->Value(), 200.0);
    QTest::mousePress(gauge, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
    QTest::mouseRelease(gauge, Qt::LeftButton, Qt::NoModifier, QPoint(0, 1));
    QCOMPARE(edit->Value(), 0.0);
  }

  void requiredEditColours() {
    TQZEdit edit;
    // Taken before Required is set, because afterwards the palette holds yellow until something is
    // typed.
    const QColor normal = edit.palette().color(QPalette::Base);
    edit.Common().SetFocusedColor(QColor(0xCC, 0xE8, 0xFF));
    edit.Common().SetRequired(true);
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
    Focus(&edit, true);
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(0xCC, 0xE8, 0xFF));
    Focus(&edit, false);
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
    // The focused colour covers the yellow only until text is entered. After the key the edit is
    // filled and shows its normal colour, and clearing it turns it yellow although no focus-out
    // was sent.
    Focus(&edit, true);
    QTest::keyClick(&edit, Qt::Key_A);
    QCOMPARE(edit.palette().color(QPalette::Base), normal);  // typing: the normal colour
    edit.clear();
    QCOMPARE(edit.palette().color(QPalette::Base), QColor(Qt::yellow));
  }

  void keysMoveTheFocusAndCapitalise() {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* first = new TQZEdit(&window);
    auto* second = new TQZEdit(&window);
    auto* combo = new TQZComboEdit(&window);
    layout->addWidget(first);
    layout->addWidget(second);
    layout->addWidget(combo);
    window.show();
    // The keys are switched on per edit. With both set, Return goes on to the next widget in
    // creation order and Escape goes back to the previous one.
    second->Common().Keys = ksReturn | ksEscape;
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Return);
    // The window's own focus widget is compared because it is kept even when the test window is
    // not the active one.
    QCOMPARE(window.focusWidget(), combo);
    second->setFocus();
    QTest::keyClick(second, Qt::Key_Escape);
    QCOMPARE(window.focusWidget(), first);
    first->setFocus();
    QTest::keyClick(first, Qt::Key_Return);  // without ksReturn Enter moves nothing
    QCOMPARE(window.focusWidget(), first);

    first->Common().FirstCharUpperCase = true;
    QTest::keyClicks(first, QStringLiteral("ab"));
    QCOMPARE(first->text(), QStringLiteral("Ab"));
    first->clear();
    // Only the very first character is raised. A leading digit uses up that place, so the letter
    // after it stays small.
    QTest::keyClicks(first, QStringLiteral("1a"));
    QCOMPARE(first->text(), QStringLiteral("1a"));
  }

  void buttonEdit() {
    TQZButtonEdit edit;
    edit.resize(120, 24);
    edit.show();
    int clicks = 0;
    edit.SetOnButtonClick([&] {
      // The running flag has to be up while the handler executes, so it can only be checked from
      // inside it.
      QVERIFY(edit.ButtonClickRunning());
      ++clicks;
    });
    edit.Button()->click();
    QCOMPARE(clicks, 1);
    edit.SetOnButtonClick(nullptr);  // unhooked
    edit.Button()->click();
    QCOMPARE(clicks, 1);
    // The button follows the edit's height, one pixel narrower, so the edit is resized and shown
    // before this is measured.
    QCOMPARE(edit.Button()->width(), edit.height() - 1);
    edit.SetGlyphStyle(gsDirectory);
    QVERIFY(!edit.Button()->icon().isNull());
    edit.SetGlyphStyle(gsDefault);
    QVERIFY(edit.Button()->icon().isNull());
    edit.setEnabled(false);
    QVERIFY(!edit.Button()->isEnabled());
  }

  void dateTimeEditKeepsAlignment() {
    TQZDateTimeEdit edit;
    edit.setAlignment(Qt::AlignRight);
    QCOMPARE(edit.alignment(), Qt::AlignRight);
    edit.Common().SetRequired(true);  // a date is never empty
    QVERIFY(edit.palette().color(QPalette::Base) != QColor(Qt::yellow));
  }
};

QTEST_MAIN(TQZEditTest)
#include "qz_edit_test.moc"
