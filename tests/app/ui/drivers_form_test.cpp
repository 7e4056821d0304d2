// The installed drivers window against the simulated controller: the names
// of known codes, unknown codes, an empty list, and a failure with no window.
#include <QListWidget>
#include <QtTest>

#include "app/service_windows_core.h"
#include "app/ui/drivers_form.h"
#include "app/ui/service_window_bench.h"
#include "controller/ui/transaction_pump.h"

// Runs DriversCommand and TDriversForm::Fill against a simulated controller whose driver codes the
// test sets directly. The command's callback copies the rows out for checking, and two more forms
// are then filled without being shown: one from an empty list, one from a controller that has
// stopped answering. One bench serves the three stages, so its record of shown messages must still
// be empty when the silent stage begins.
class TDriversFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void DriversListWithUnknownCodes() {
    uitest::TSimLKX bench;
    bench.Sim.SetVersionText("24.16X");
    {
      std::lock_guard lock(bench.Controller.Service->Mutex);
      bench.Controller.Service->Version = "24.16X";
      // 262 must come out with a name, and 263 with the fallback text that quotes the code.
      bench.Controller.Service->Drivers = {1, 262, 263};
    }
    QStringList lines;
    bool shown = false;
    DriversCommand(bench.Context, nullptr, [&](TDriversForm& form) {
      shown = true;
      // A failed check here leaves only the lambda; the row count below then catches the empty
      // list.
      QCOMPARE(form.windowTitle(), QStringLiteral("Установленные драйверы"));
      for (int i = 0; i < form.ListBox1->count(); ++i) lines << form.ListBox1->item(i)->text();
    });
    QVERIFY(shown);
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines[0], QString::fromStdString(DriverListLines({1})[0]));
    QVERIFY(!lines[1].startsWith(QStringLiteral("Неизвестное")));
    QCOMPARE(lines[2], QStringLiteral("Неизвестное устройство (код 263)"));

    // None installed: an empty list.
    {
      std::lock_guard lock(bench.Controller.Service->Mutex);
      bench.Controller.Service->Drivers = {};
    }
    TDriversForm empty;
    QVERIFY(empty.Fill(bench.Context));
    QCOMPARE(empty.ListBox1->count(), 0);
    QVERIFY(bench.Ui.Shown.empty());

    // A failure shows the error and no window.
    bench.SetSilent(true);
    bench.Device.SetTimeOutMs(150);
    bench.Device.Transactions = 1;
    TDriversForm failed;
    QVERIFY(!failed.Fill(bench.Context));
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(bench.Ui.Shown[0].Caption, std::string("Ошибка"));
    QVERIFY((bench.Ui.Shown[0].Flags & mb::IconError) != 0);
  }
};

QTEST_MAIN(TDriversFormTest)
#include "drivers_form_test.moc"
