// The memory window against the simulated controller: reading each memory
// kind, saving what it shows, a failed save that leaves the old file, the
// boxes that "IRAM" and "полностью" disable, and its settings section.
#include <QCheckBox>
#include <QRadioButton>
#include <QSpinBox>
#include <QtTest>

#include "app/ui/dump_form.h"
#include "app/ui/hex_view.h"
#include "app/ui/service_window_bench.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/ui/transaction_pump.h"

// Drives TDumpForm without a user: bytes are planted in the simulated controller's memory, the
// form's fields are set, its click handlers are called directly, and the hex view, the saved file
// or the recorded messages are compared. The save dialog is replaced through the AskSaveFileName
// hook. Each test builds its own bench, so message counts start from zero, but within a test they
// add up from step to step.
class TDumpFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void ReadsTheChosenMemory() {
    uitest::TSimLKX bench;
    std::string eprom;
    // The bytes run from 0xA0 to 0xDF without a repeat, so a read from a wrong offset cannot
    // match.
    for (int i = 0; i < 0x40; ++i) eprom += static_cast<char>(0xA0 + i);
    bench.Sim.WriteMemory(sim::TSimMemory::Config, 0x30, eprom);
    TDumpForm form(bench.Context);
    form.SetTypeIndex(3);
    form.AddressEdit->setValue(0x30);
    form.SizeEdit->setValue(0x40);
    form.ReadButtonClick();
    QCOMPARE(form.HexView->Data(), QByteArray(eprom.data(), static_cast<qsizetype>(eprom.size())));
    QVERIFY(bench.Ui.Shown.empty());

    // The whole RAM: its size is the big-endian word at EPROM address 3.
    bench.Sim.WriteMemory(sim::TSimMemory::Config, 3, std::string("\x01\x10", 2));
    std::string ram;
    // The size word 01 10 means 0x110 = 272 bytes. The pattern wraps at 256 and repeats after 256
    // bytes, so the last 16 bytes equal the first 16.
    for (int i = 0; i < 0x110; ++i) ram += static_cast<char>(i * 3);
    bench.Sim.WriteMemory(sim::TSimMemory::Ram, 0, ram);
    form.SetTypeIndex(0);
    // The address 0x30 and size 0x40 set above stay in their boxes; the whole read must ignore
    // them and start at 0.
    form.WholeCheck->setChecked(true);
    form.ReadButtonClick();
    QCOMPARE(form.HexView->Data(), QByteArray(ram.data(), static_cast<qsizetype>(ram.size())));
    // 272 bytes at 16 a row make 17 rows, 0x11.
    QCOMPARE(form.HexView->RowCount(), 0x11);
  }

  void FailureIsShownAndKeepsWhatWasRead() {
    uitest::TSimLKX bench;
    TDumpForm form(bench.Context);
    form.SetTypeIndex(2);
    form.SizeEdit->setValue(0x20);
    bench.SetSilent(true);
    bench.Device.SetTimeOutMs(150);
    form.ReadButtonClick();
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(bench.Ui.Shown[0].Caption), QStringLiteral("Ошибка"));
    QVERIFY(form.HexView->Data().isEmpty());

    // With "полностью" a size that cannot be read ends the command quietly.
    form.WholeCheck->setChecked(true);
    form.ReadButtonClick();
    // Still the one message from the first failure.
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
  }

  void SavesWhatItShows() {
    uitest::TSimLKX bench;
    bench.Sim.WriteMemory(sim::TSimMemory::Flash, 0, std::string("\x01\x02\x03\x04", 4));
    TDumpForm form(bench.Context);
    form.SetTypeIndex(2);
    form.SizeEdit->setValue(4);
    form.ReadButtonClick();
    const std::string file = bench.Dir.File("dump.map");
    QString folderAsked;
    // Stands in for the file dialog; the path it returns is the one written.
    form.AskSaveFileName = [&](const QString& folder) {
      folderAsked = folder;
      return QString::fromStdString(file);
    };
    form.SaveButtonClick();
    QCOMPARE(ReadWholeFile(file).value_or(""), std::string("\x01\x02\x03\x04", 4));
    QCOMPARE(form.SaveFolder, QString::fromStdString(bench.Dir.Path));

    // A save that cannot be written says so and leaves the old file.
    form.AskSaveFileName = [&](const QString&) { return QString::fromStdString(bench.Dir.File("none/x.map")); };
    form.SaveButtonClick();
    // The first save showed nothing, so this one message belongs to the failed save.
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(ReadWholeFile(file).value_or(""), std::string("\x01\x02\x03\x04", 4));
    // Cancelled: nothing happens.
    form.AskSaveFileName = [](const QString&) { return QString(); };
    form.SaveButtonClick();
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
  }

  void BoxesFollowTheKindAndSettingsAreKept() {
    uitest::TSimLKX bench;
    {
      // The scope destroys the first form before the settings are read back, so the second form
      // can take its values only from what was stored.
      TDumpForm form(bench.Context);
      QCOMPARE(form.SizeEdit->value(), 0x80);
      QCOMPARE(form.SizeEdit->singleStep(), 16);
      form.SetTypeIndex(1);
      QVERIFY(!form.AddressEdit->isEnabled());
      QVERIFY(!form.SizeEdit->isEnabled());
      QVERIFY(!form.WholeCheck->isEnabled());
      form.SetTypeIndex(2);
      QVERIFY(form.AddressEdit->isEnabled());
      form.WholeCheck->setChecked(true);
      QVERIFY(!form.AddressEdit->isEnabled());
      QVERIFY(!form.SizeEdit->isEnabled());
      // The box itself stays enabled, otherwise the whole read could not be unticked again.
      QVERIFY(form.WholeCheck->isEnabled());
      // A disabled spin box still takes a value set from code, so the size can be changed here to
      // a value that differs from the default.
      form.SizeEdit->setValue(0x140);
      form.show();
      form.close();
    }
    IniDocument ini;
    QVERIFY(ini.Load(bench.Context.SettingsFile).ok);
    // The default of -1 makes a missing key fail the check.
    QCOMPARE(ini.ReadInteger("DumpForm", "Type", -1), 2);
    TDumpForm again(bench.Context);
    QCOMPARE(again.TypeIndex(), 2);
    QVERIFY(again.WholeCheck->isChecked());
    QCOMPARE(again.SizeEdit->value(), 0x140);
    QCOMPARE(again.SizeEdit->text(), QStringLiteral("$140"));
  }
};

QTEST_MAIN(TDumpFormTest)
#include "dump_form_test.moc"
