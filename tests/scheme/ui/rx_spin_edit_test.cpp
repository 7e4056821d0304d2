// The 64-bit spin edit of the settings pages: hexadecimal and decimal text,
// the range, typing and stepping.
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

#include "scheme/ui/rx_spin_edit.h"

class RxSpinEditTest : public QObject {
  Q_OBJECT

 private slots:
  void hexTextRangeAndSteps() {
    TRxSpinEdit edit;
    edit.SetHex(true);
    edit.SetRange(0, 0xFFFFFFFFFFFFLL);  // a 48-bit field
    QSignalSpy changed(&edit, &TRxSpinEdit::valueChanged);
    edit.SetValue(0xABCDEF012345LL);
    QCOMPARE(edit.text(), QStringLiteral("ABCDEF012345"));
    QCOMPARE(changed.count(), 1);
    edit.SetValue(0x1000000000000LL);  // above the range: limited
    QCOMPARE(edit.Value(), 0xFFFFFFFFFFFFLL);
    edit.stepBy(5);
    QCOMPARE(edit.Value(), 0xFFFFFFFFFFFFLL);
    edit.stepBy(-2);
    QCOMPARE(edit.Value(), 0xFFFFFFFFFFFDLL);

    // Typing: a hexadecimal number within the range is taken as it is typed.
    auto* line = edit.findChild<QLineEdit*>();
    QVERIFY(line);
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("1f"));
    QCOMPARE(edit.Value(), 0x1FLL);
    int pos = 0;
    QString text = QStringLiteral("G1");
    QCOMPARE(edit.validate(text, pos), QValidator::Invalid);
    // A number above the maximum becomes the maximum.
    text = QStringLiteral("1000000000000");
    QCOMPARE(edit.validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, QStringLiteral("FFFFFFFFFFFF"));
    line->selectAll();
    QTest::keyClicks(line, QStringLiteral("1000000000000"));
    QCOMPARE(edit.Value(), 0xFFFFFFFFFFFFLL);
  }

  void decimalWithNegativeMinimum() {
    TRxSpinEdit edit;
    edit.SetRange(-128, 127);
    edit.SetValue(-5);
    QCOMPARE(edit.text(), QStringLiteral("-5"));
    int pos = 0;
    QString text = QStringLiteral("-");
    QCOMPARE(edit.validate(text, pos), QValidator::Intermediate);
    text = QStringLiteral("-129");
    QCOMPARE(edit.validate(text, pos), QValidator::Intermediate);
    text = QStringLiteral("128");
    QCOMPARE(edit.validate(text, pos), QValidator::Acceptable);
    QCOMPARE(text, QStringLiteral("127"));
    edit.stepBy(-200);
    QCOMPARE(edit.Value(), -128LL);
    edit.SetRange(0, 10);  // a new range takes the value in
    QCOMPARE(edit.Value(), 0LL);
  }
};

QTEST_MAIN(RxSpinEditTest)
#include "rx_spin_edit_test.moc"
