// The suite's progress window over a real worker thread and, with a device
// set, over a real exchange with the simulated controller: the end of the
// worker closes it, "Прервать" closes it at once and stops the action, a
// stage display stays until its user hides it, and a failed action is shown
// and recorded once the window has closed.
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/suite_link.h"
#include "controller/ui/transaction_pump.h"
#include "controller/user_interface.h"
#include "controller/version.h"
#include "editions/okv33042.h"
#include "link/serial_port.h"
#include "sim/okv_simulator.h"
#include "suite/action_execute_thread.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/suite_action.h"
#include "app/ui/program_test_support.h"
#include "suite/sqlite/suite_fixture.h"

namespace {

using programtest::TRecordingUi;
using suite_fixture::TGatedAction;

class TRecordingSuite : public TNoSuite {
 public:
  void WriteJournal(const std::string& Text) override { Journal.push_back(Text); }
  std::vector<std::string> Journal;
};

// Runs Step every 20 ms until it returns true.
class TPoller : public QObject {
 public:
  explicit TPoller(std::function<bool()> Step) : step_(std::move(Step)) {
    connect(&timer_, &QTimer::timeout, this, [this] {
      if (step_()) timer_.stop();
    });
    timer_.start(20);
  }

 private:
  std::function<bool()> step_;
  QTimer timer_;
};

}  // namespace

class ProgressFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void aFailedActionClosesTheWindowAndIsShownAndRecorded() {
    TRecordingUi ui;
    TRecordingSuite suite;
    TProgressForm form;
    auto action = std::make_shared<TGatedAction>();
    action->FailAtOnce = true;
    const QString caption = QStringLiteral("Создание устройства \"Котельная\"");
    const TSuiteActionOutcome outcome = ExecuteSuiteAction(form, caption, action, 2, "");
    ReportSuiteActionFailure(outcome, caption, suite);
    QVERIFY(!form.isVisible());
    QVERIFY(outcome.Failed);
    QVERIFY(!outcome.Done());
    QVERIFY(!outcome.Aborted);
    const std::string text = "Создание устройства \"Котельная\" завершено с ошибкой: Устройство не найдено в базе";
    QCOMPARE(suite.Journal, std::vector<std::string>{text});
    QCOMPARE(ui.Shown, std::vector<std::string>{"Ошибка: " + text});
    QCOMPARE(action.use_count(), 1L);  // window and worker let it go
  }

  void aFinishedActionClosesTheWindowAtTheNextTick() {
    TRecordingUi ui;
    TRecordingSuite suite;
    TProgressForm form;
    auto action = std::make_shared<TGatedAction>();
    // The bar shows the action's percentage, then the action ends.
    TPoller release([&] {
      if (form.ProgressBar->value() != 42) return false;
      action->Release();
      return true;
    });
    const TSuiteActionOutcome outcome = ExecuteSuiteAction(form, QStringLiteral("Чтение"), action, 2, "");
    ReportSuiteActionFailure(outcome, QStringLiteral("Чтение"), suite);
    QVERIFY(outcome.Done());
    QCOMPARE(form.windowTitle(), QStringLiteral("Чтение"));
    QVERIFY(form.Thread == nullptr);
    QVERIFY(form.ActionObject == nullptr);
    QVERIFY(ui.Shown.empty());
    QVERIFY(suite.Journal.empty());
  }

  void breakClosesAtOnceAndStopsTheAction_data() {
    QTest::addColumn<bool>("escape");
    QTest::newRow("Прервать") << false;
    QTest::newRow("Esc") << true;
  }
  void breakClosesAtOnceAndStopsTheAction() {
    QFETCH(bool, escape);
    TRecordingUi ui;
    TRecordingSuite suite;
    TProgressForm form;
    auto action = std::make_shared<TGatedAction>();
    TPoller press([&] {
      if (!form.isVisible()) return false;
      if (escape)
        QTest::keyClick(&form, Qt::Key_Escape);
      else
        QTest::mouseClick(form.BreakBtn, Qt::LeftButton);
      return true;
    });
    const TSuiteActionOutcome outcome = ExecuteSuiteAction(form, QStringLiteral("Чтение"), action, 2, "");
    ReportSuiteActionFailure(outcome, QStringLiteral("Чтение"), suite);
    QVERIFY(outcome.Aborted);
    QCOMPARE(form.Aborted, -1);
    QVERIFY(action->Stopped());
    QCOMPARE(outcome.Result, kSuiteActionStopped);
    QVERIFY(!outcome.Failed);
    QVERIFY(ui.Shown.empty());
    QCOMPARE(action.use_count(), 1L);
  }

  void aStageDisplayIsNeverClosedByTheTimer() {
    TProgressForm form;
    form.BreakBtn->setEnabled(false);
    form.ProgressBar->setMaximum(3);
    form.show();
    form.Timer->start();
    QCOMPARE(form.Aborted, 0);
    form.TimerTimer();
    form.StepIt();
    form.StepIt();
    QTest::keyClick(&form, Qt::Key_Escape);  // a disabled "Прервать" cannot be pressed by key either
    form.close();
    QVERIFY(form.isVisible());
    QCOMPARE(form.ProgressBar->value(), 2);
    QCOMPARE(form.Aborted, 0);
    form.hide();

    // A finished worker closes the window at its tick; a stage display ignores the timer.
    auto action = std::make_shared<TGatedAction>();
    action->FailAtOnce = true;
    TActionExecuteThread done(2, false, action, "");
    done.WaitFor();
    form.Thread = &done;
    form.show();
    form.TimerTimer();
    QVERIFY(!form.isVisible());
    form.Thread = nullptr;
  }

  void modelessBreakSetsAbortedAndAShowClearsIt() {
    TProgressForm form;
    form.show();
    QTest::mouseClick(form.BreakBtn, Qt::LeftButton);
    QCOMPARE(form.Aborted, -1);
    QVERIFY(form.isVisible());  // the explorer hides it when it has seen the flag
    form.hide();
    form.show();
    QCOMPARE(form.Aborted, 0);
  }

  // The explorer's use: the window's device is in an exchange with a silent
  // controller; "Прервать" ends it with the user's abort.
  void breakAbortsTheDevicesExchange() {
    sim::TOkvSimulator sim;
    TPort port;
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    TOkv33042 device;
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(60000);
    sim::TSimFaults faults;
    faults.Silent = true;
    sim.SetFaults(faults);

    TProgressForm form;
    form.Device = &device;
    form.show();
    // Pressed once the frame is out: a Stop while the request is still set
    // up ends it before anything is sent, which is not what this shows.
    TPoller press([&] {
      if (!device.Busy() || sim.Requests().empty()) return false;
      QTest::mouseClick(form.BreakBtn, Qt::LeftButton);
      return true;
    });
    TVersion version;
    device.ReadVersion(version);
    QCOMPARE(device.LastResult().Code, 6);
    QCOMPARE(form.Aborted, -1);
    QCOMPARE(sim.Requests().size(), size_t(1));
    device.SetPort(nullptr);
  }
};

QTEST_MAIN(ProgressFormTest)
#include "progress_form_test.moc"
