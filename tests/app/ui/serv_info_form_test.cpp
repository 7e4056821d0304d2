// The service information window against the simulated controller: the rows
// it fills, the coprocessor version and route extensions it may not get, and
// what a failure shows.
#include <QTableWidget>
#include <QtTest>

#include "app/service_windows_core.h"
#include "app/ui/serv_info_form.h"
#include "app/ui/service_window_bench.h"
#include "controller/ui/transaction_pump.h"

// Sets up a simulated controller for each test, changes what it answers to single commands,
// presses the window's read button and compares the rows by index. Replies have to be registered
// before ReadButtonClick(), which has filled the rows or shown its message by the time it returns.
// The transaction pump is installed once around all the tests.
class TServInfoFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void FillsEveryRow() {
    uitest::TSimLKX bench;
    bench.Sim.RegisterCommand(0xC8, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      // The first byte is the length, 4 for "2.07". The literal is split because a hex escape
      // takes every hex digit that follows: "\x042" would be read as one character.
      return sim::TSimReply{0, std::string("\x04" "2.07"), false};
    });
    {
      std::lock_guard lock(bench.Controller.Service->Mutex);
      // 0x15 is binary 10101: bits 0, 2 and 4 are set, so rows 13, 15 and 17 read "поддерживается"
      // and rows 14 and 16 the opposite.
      bench.Controller.Service->ExtensionMask = 0x15;
    }
    TServInfoForm form(bench.Context);
    QCOMPARE(form.ValueListEditor1->rowCount(), kServiceInfoRows);
    QCOMPARE(form.ValueListEditor1->horizontalHeaderItem(0)->text(), QStringLiteral("Параметр"));
    QCOMPARE(form.ValueListEditor1->horizontalHeaderItem(1)->text(), QStringLiteral("Значение"));
    form.ReadButtonClick();
    const QStringList expected = {
        "AT89C51ED2", "22 МГц", "включена", "выключена", "выключена", "нет", "2.07", "нет", "нет", "", "2",
        "1234 12345678", "15.03.2024 10:20:30", "поддерживается", "не поддерживается", "поддерживается",
        "не поддерживается", "поддерживается"};
    for (int i = 0; i < kServiceInfoRows; ++i) QCOMPARE(form.Value(i), expected[i]);
    QVERIFY(bench.Ui.Shown.empty());
  }

  void CoprocessorAndExtensionsMayBeUnknown() {
    uitest::TSimLKX bench;
    bench.Sim.RegisterCommand(0xC8, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{1, std::string(), false};
    });
    bench.Sim.RegisterCommand(0x0E, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{1, std::string(), false};
    });
    TServInfoForm form(bench.Context);
    form.ReadButtonClick();
    QCOMPARE(form.Value(6), QStringLiteral("не определена"));
    for (int i = 13; i < kServiceInfoRows; ++i) QCOMPARE(form.Value(i), QString());
    // An ordinary row is still filled, so the two refused commands did not stop the read.
    QCOMPARE(form.Value(1), QStringLiteral("22 МГц"));
  }

  void FailureShowsTheResultWithoutCaption() {
    uitest::TSimLKX bench;
    bench.SetSilent(true);
    bench.Device.SetTimeOutMs(150);
    // One attempt of 150 ms in place of the bench's two longer ones keeps the wait for the silent
    // controller short.
    bench.Device.Transactions = 1;
    TServInfoForm form(bench.Context);
    form.ReadButtonClick();
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(bench.Ui.Shown[0].Caption, std::string());
    QCOMPARE(bench.Ui.Shown[0].Text, bench.Device.LastResult().Text);
    QCOMPARE(form.Value(0), QString());
  }
};

QTEST_MAIN(TServInfoFormTest)
#include "serv_info_form_test.moc"
