// "Программа анализа ситуаций": the descriptor shown, an unreadable entry
// keeping the dialog open with the descriptor unchanged, and the code file's
// refusals.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "common/file_io.h"
#include "scripts/paas_rules.h"
#include "scripts/ui/paas_form.h"

class TPAASFormTest : public QObject {
  Q_OBJECT

 private:
  dialogtest::TTempDir dir;

 private slots:
  void showsTheDescriptor() {
    TProgrammDesc d;
    d.MemoryKind = 255;
    d.ProgramAddress = 0x12345;
    d.ProgramSize = 640;
    d.RegistersAddress = 0xABC;
    d.MaxRegisters = 17;
    d.RegisterSize = 4;
    d.ClearM = true;
    TPAASForm f;
    f.Init(d);
    QCOMPARE(f.MemTypeComboBox->currentText(), QString("----"));
    QCOMPARE(f.CodeAddrRxSpinEdit->text(), QString("012345"));
    QCOMPARE(f.ProgSizeLabel->text(), QString("640"));
    QCOMPARE(f.RegAddrRxSpinEdit->text(), QString("0ABC"));
    QCOMPARE(f.MaxRegSE->value(), 17);
    QCOMPARE(f.RegSizeSE->value(), 4);
    QVERIFY(f.MCheckBox->isChecked() && !f.RCheckBox->isChecked());
  }

  void unreadableEntryKeepsTheDialogOpen() {
    dialogtest::TRecordingUi ui;
    TProgrammDesc d;
    d.MemoryKind = 1;
    d.CountersAddress = 0x9000;  // above what the dialog takes, as an image may hold it
    TPAASForm f;
    f.Init(d);
    f.show();
    QCOMPARE(f.CounterAddrRxSpinEdit->text(), QString("9000"));
    f.AutoStartCheckBox->setChecked(true);
    f.OkButton->click();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QVERIFY(ui.Shown[0].Text.find("9000") != std::string::npos);
    QVERIFY(f.isVisible());
    QCOMPARE(f.Desc.MemoryKind, 1);
    QVERIFY(!f.Desc.AutoStart);
    // Typed above the maximum, an address becomes the maximum.
    f.RegAddrRxSpinEdit->selectAll();
    QTest::keyClicks(f.RegAddrRxSpinEdit, "8AEE");
    QCOMPARE(f.RegAddrRxSpinEdit->text(), QString("8AED"));
    f.CounterAddrRxSpinEdit->selectAll();
    QTest::keyClicks(f.CounterAddrRxSpinEdit, "1200");
    f.OkButton->click();
    QVERIFY(!f.isVisible());
    QCOMPARE(f.result(), int(QDialog::Accepted));
    QCOMPARE(f.Desc.RegistersAddress, 35565);
    QCOMPARE(f.Desc.CountersAddress, 0x1200);
    QVERIFY(f.Desc.AutoStart);
  }

  // A register size the dialog does not offer (2..8), as an image may hold
  // it: shown at the nearest end, marked, and "Подтвердить" with no edit
  // gives the descriptor back as it was; a size the user sets is taken.
  void storedValuesTheEditsCannotShowAreKeptUnlessChanged() {
    for (const int stored : {9, 1, 0, 255}) {
      const QByteArray row = QByteArray::number(stored);
      dialogtest::TRecordingUi ui;
      TProgrammDesc d;
      d.MemoryKind = 1;
      d.RegisterSize = stored;
      d.MaxRegisters = 200;
      TPAASForm f;
      f.Init(d);
      f.show();
      QCOMPARE(f.RegSizeSE->value(), stored > 8 ? 8 : 2);
      QVERIFY2(f.RegSizeSE->toolTip().contains(QString::number(stored)), row.constData());
      QCOMPARE(f.RegSizeSE->palette().color(QPalette::Text), QColor(Qt::red));
      f.OkButton->click();
      QVERIFY2(ui.Shown.empty(), row.constData());
      QCOMPARE(f.result(), int(QDialog::Accepted));
      QCOMPARE(f.Desc.RegisterSize, stored);
      QCOMPARE(f.Desc.MaxRegisters, 200);

      // Opened again on it and changed by the user: the typed size goes in.
      f.Init(f.Desc);
      f.show();
      f.RegSizeSE->selectAll();
      QTest::keyClicks(f.RegSizeSE, "4");
      QVERIFY(f.RegSizeSE->palette().color(QPalette::Text) != QColor(Qt::red));
      f.OkButton->click();
      QCOMPARE(f.Desc.RegisterSize, 4);
    }
  }

  void codeFiles() {
    dialogtest::TRecordingUi ui;
    TPAASForm f;
    f.Init(TProgrammDesc{});
    std::string answer;
    f.AskCodeFile = [&answer] { return QString::fromStdString(answer); };
    const std::string empty = dir.File("empty.cod");
    QVERIFY(WriteFileAtomic(empty, ""));
    answer = empty;
    f.LoadCodeButton->click();
    QCOMPARE(ui.Shown.back().Text, std::string("Файл нулевой длинны"));
    answer = dir.File("missing.cod");
    f.LoadCodeButton->click();
    QCOMPARE(ui.Shown.size(), size_t{2});
    QCOMPARE(f.Desc.ProgramSize, 0);
    const std::string code = dir.File("p.cod");
    QVERIFY(WriteFileAtomic(code, std::string(5000, '\x11')));
    answer = code;
    f.LoadCodeButton->click();
    QCOMPARE(f.ProgSizeLabel->text(), QString("5000"));
    QCOMPARE(f.Desc.ProgramText.size(), size_t{10000});
  }

  // Switching a described program to the EPROM without its code is told on
  // OK (the dialog still closes); with code, or already in the EPROM, not.
  void switchingToEpromWithoutCodeIsTold() {
    const std::string code = dir.File("q.cod");
    QVERIFY(WriteFileAtomic(code, std::string(10, '\x22')));
    struct Case {
      const char* name;
      int kindBefore;
      bool loadCode;
      bool told;
    };
    for (const Case& c : {Case{"from Flash, no code", 1, false, true}, Case{"from none, no code", 0, false, true},
                          Case{"from Flash, code loaded", 1, true, false},
                          Case{"already in EPROM", 2, false, false}}) {
      dialogtest::TRecordingUi ui;
      TProgrammDesc d;
      d.MemoryKind = c.kindBefore;
      d.ProgramSize = 40;
      TPAASForm f;
      f.Init(d);
      f.AskCodeFile = [&code] { return QString::fromStdString(code); };
      f.show();
      if (c.loadCode) f.LoadCodeButton->click();
      f.MemTypeComboBox->setCurrentIndex(2);
      f.OkButton->click();
      QVERIFY2(!f.isVisible(), c.name);
      QCOMPARE(f.Desc.MemoryKind, 2);
      QCOMPARE(ui.Shown.size(), size_t{c.told ? 1u : 0u});
      if (c.told) QCOMPARE(ui.Shown[0].Text, std::string(kNoProgramCodeNotice));
    }
  }

  // A code loaded while the memory is "----" has no memory to go into: the
  // dialog asks for Flash or EPROM and stays open (it used to close, the
  // code became a program in RAM, and every LKX write was then refused).
  // A program the image already holds under "----" is confirmed as it is.
  void aLoadedCodeWithoutAMemoryIsRefused() {
    const std::string code = dir.File("r.cod");
    QVERIFY(WriteFileAtomic(code, std::string(100, '\x33')));
    for (int kind : {0, 255}) {
      dialogtest::TRecordingUi ui;
      TProgrammDesc d;
      d.MemoryKind = kind;
      TPAASForm f;
      f.Init(d);
      f.AskCodeFile = [&code] { return QString::fromStdString(code); };
      f.show();
      f.LoadCodeButton->click();
      QCOMPARE(f.MemTypeComboBox->currentText(), QString("----"));
      f.OkButton->click();
      QVERIFY(f.isVisible());
      QCOMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(ui.Shown[0].Text, std::string(kLoadedCodeWithoutMemory));
      f.MemTypeComboBox->setCurrentIndex(1);
      f.OkButton->click();
      QVERIFY(!f.isVisible());
      QCOMPARE(f.Desc.MemoryKind, kMemFlash);
      QCOMPARE(f.Desc.ProgramSize, 100);
    }
    dialogtest::TRecordingUi ui;
    TProgrammDesc ram;
    ram.MemoryKind = 0;
    ram.ProgramSize = 10;
    ram.ProgramText = std::string(20, '4');
    TPAASForm f;
    f.Init(ram);
    f.show();
    f.OkButton->click();
    QVERIFY(!f.isVisible());
    QVERIFY(ui.Shown.empty());
    QCOMPARE(f.Desc.MemoryKind, 0);
    QCOMPARE(f.Desc.ProgramSize, 10);
    QCOMPARE(f.Desc.ProgramText, ram.ProgramText);
  }
};

QTEST_MAIN(TPAASFormTest)
#include "paas_form_test.moc"
