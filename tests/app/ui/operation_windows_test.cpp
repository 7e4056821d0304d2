// Long controller operations through the program's own windows, against the
// simulated LKX controller on a loopback socket: the progress window's Stop
// (clicked or by Escape) ends a read or a write at once with code 6, a read
// leaves the image as it was, a read that fails or is stopped says so in the
// status bar, a write says the controller's configuration is now incomplete; the windows stay live while the controller answers faster
// than one wait slice; and a write cut off by a dropped link is repaired by
// the next write once the link is back.
#include <QAction>
#include <QLabel>
#include <QApplication>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/config_write.h"
#include "app/port_advice.h"
#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "common/ini_document.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/transaction_pump.h"
#include "controller/value_codec.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"

namespace {

using programtest::PlantImage;
using programtest::TModalAnswerer;

// The LKX controller with a plant's image, served on loopback TCP, and the
// settings that make the program open that socket at start-up.
struct TProgramBench {
  explicit TProgramBench(int Adapters = 60) {
    controller = programtest::ServePlant(sim, Adapters);
    const int port = sim.StartTcp();
    IniDocument ini = programtest::SocketPortIni(port, "3");
    ini.WriteString("Config", "ComplexCommand", "0");  // block by block: many requests
    ini.WriteString("Config", "BlockSize", "32");
    ini.Save(dir.File("tunedesk.ini"));
  }

  // Runs the program in expert mode; Script runs once the message loop is up
  // and closes the main window at its end.
  void Run(const std::function<void(TQtStartupShell&, TMainForm&)>& Script) {
    TAppContext context(dir.File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    const TStartupOptions options = programtest::ProgramOptions(dir.Path, {"okvexpert", "nologin"});
    QTimer::singleShot(0, [&] {
      Script(shell, *shell.MainForm());
      shell.MainForm()->close();
    });
    RunProgram(context, shell, suite, options);
  }

  void SetReplyDelay(int Ms) {
    sim::TSimFaults faults;
    faults.LateReplyMs = Ms;
    sim.SetFaults(faults);
  }
  size_t ConfigWrites() {
    std::lock_guard lock(controller.LKX->Mutex);
    return controller.LKX->ConfigWrites.size();
  }
  bool Requested(uint8_t Code) const {
    const auto requests = sim.Requests();
    return std::any_of(requests.begin(), requests.end(), [Code](const sim::TSimRequest& r) { return r.Code() == Code; });
  }
  std::string ErrorsShown() const {
    std::string shown;
    for (const auto& m : ui.Shown) shown += m.Caption + ": " + m.Text + "\n";
    return shown;
  }

  dialogtest::TTempDir dir;
  dialogtest::TRecordingUi ui;
  sim::TOkvSimulator sim;
  sim::TSimLKXController controller;
};

std::string ImageText(TOkv33042LKX& Device) {
  std::string text;
  Device.BuildImage(text);
  return text;
}

// Presses Stop, by a click or by Escape, the first time When() holds while
// the progress window shows. The timer fires only when the program handles
// its events, so a window that does not stay live never sees the press.
class TStopper : public QObject {
 public:
  TStopper(TOkvProgressForm& Form, bool ByEscape, std::function<bool()> When) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this, &Form, ByEscape, When] {
      if (Pressed || !Form.isVisible() || !When()) return;
      Pressed = true;
      ButtonEnabled = Form.StopButton->isEnabled();
      if (ByEscape)
        QTest::keyClick(&Form, Qt::Key_Escape);
      else
        QTest::mouseClick(Form.StopButton, Qt::LeftButton);
      if (OnPressed) OnPressed();
    });
    timer_.start();
  }
  bool Pressed = false;
  bool ButtonEnabled = false;
  std::function<void()> OnPressed;

 private:
  QTimer timer_;
};

}  // namespace

class OperationWindowsTest : public QObject {
  Q_OBJECT

 private slots:
  // As the program's start does.
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  // A read that fails or is stopped says so where the command's name stands
  // once it ends: failed, with the reason (also in a box); stopped, that the
  // program's configuration is the one it had (no box: the user stopped it).
  // The list keeps what was read before. A read that goes through names the
  // command alone.
  void aReadThatFailsOrIsStoppedSaysSo_data() {
    QTest::addColumn<bool>("readBefore");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("status");
    QTest::addColumn<QString>("box");
    const QString stopped = QStringLiteral("Чтение из регистратора прервано: конфигурация в программе прежняя");
    const QString failed = QStringLiteral("Чтение из регистратора не выполнено: нет ответа от устройства");
    const QString noAnswer = QStringLiteral("Ошибка: нет ответа от устройства");
    QTest::newRow("stopped at the first request") << false << "stop first" << stopped << "";
    QTest::newRow("stopped at the last request") << true << "stop last" << stopped << "";
    QTest::newRow("stopped at the last request, nothing read before") << false << "stop last" << stopped << "";
    QTest::newRow("no answer to the first request") << true << "silent first" << failed << noAnswer;
    QTest::newRow("no answer to the last request") << true << "silent last" << failed << noAnswer;
    // A serial line that hangs up midway: its port closed, and how to open it again.
    const QString closed = QStringLiteral("ошибка канала передачи данных: порт закрыт. Откройте порт: ") +
                           QString::fromUtf8(kOpenPortAdvice) + QStringLiteral(".");
    QTest::newRow("the line hangs up midway")
        << true << "hang up" << QStringLiteral("Чтение из регистратора не выполнено: ") + closed
        << QStringLiteral("Ошибка: ") + closed;
    QTest::newRow("read through") << true << "" << QStringLiteral("Чтение из регистратора") << "";
  }
  void aReadThatFailsOrIsStoppedSaysSo() {
    QFETCH(bool, readBefore);
    QFETCH(QString, fault);
    QFETCH(QString, status);
    QFETCH(QString, box);
    TProgramBench bench(10);
    bench.Run([&](TQtStartupShell& shell, TMainForm& form) {
      // The requests of a whole read.
      bench.sim.ClearRequests();
      form.Action("ReadAction")->trigger();
      const size_t requests = bench.sim.Requests().size();
      if (!readBefore) form.Okv33042LKX().Eprom()->Adapters.clear();
      form.RefreshView();
      const int rows = form.AdListModel()->rowCount();
      bench.ui.Shown.clear();
      sim::TSimFaults faults;
      std::unique_ptr<TStopper> stopper;
      if (fault.startsWith(QStringLiteral("silent"))) {
        faults.Silent = true;
        faults.HealthyRequests = fault.endsWith(QStringLiteral("first")) ? 0 : static_cast<int>(requests) - 1;
      } else if (fault == QStringLiteral("hang up")) {
        faults.CloseOnRequest = true;
        faults.HealthyRequests = static_cast<int>(requests) / 2;
      } else if (fault.startsWith(QStringLiteral("stop"))) {
        faults.LateReplyMs = 100;
        const size_t at = fault.endsWith(QStringLiteral("first")) ? 1 : requests;
        stopper = std::make_unique<TStopper>(*shell.ProgressForm(), false, [&bench, at] { return bench.sim.Requests().size() >= at; });
      }
      bench.sim.SetFaults(faults);
      bench.sim.ClearRequests();
      form.Action("ReadAction")->trigger();
      if (stopper) QVERIFY(stopper->Pressed);
      QCOMPARE(form.StatusPanel(5)->text(), status);
      QCOMPARE(QString::fromStdString(bench.ErrorsShown()).trimmed(), box);
      QCOMPARE(form.AdListModel()->rowCount(), rows);
      if (fault == QStringLiteral("hang up")) QVERIFY(!form.CommPort().Active());
    });
  }

  void stopEndsAReadAndKeepsTheImage_data() {
    QTest::addColumn<bool>("byEscape");
    QTest::newRow("click on Прервать") << false;
    QTest::newRow("Escape") << true;
  }

  void stopEndsAReadAndKeepsTheImage() {
    QFETCH(bool, byEscape);
    TProgramBench bench;
    bench.Run([&](TQtStartupShell& shell, TMainForm& form) {
      form.Action("ReadAction")->trigger();  // at full speed: the image to keep
      const std::string before = ImageText(form.Okv33042LKX());
      QVERIFY(!before.empty());
      QVERIFY2(bench.ui.Shown.empty(), bench.ErrorsShown().c_str());

      // Another configuration, answered slowly; Stop while it is read.
      bench.sim.WriteMemory(sim::TSimMemory::Config, 0, PlantImage(90));
      bench.SetReplyDelay(150);
      bench.sim.ClearRequests();
      size_t atStop = 0;
      TStopper stopper(*shell.ProgressForm(), byEscape, [&] { return bench.sim.Requests().size() >= 12; });
      stopper.OnPressed = [&] { atStop = bench.sim.Requests().size(); };
      form.Action("ReadAction")->trigger();

      QVERIFY(stopper.Pressed);
      QVERIFY(stopper.ButtonEnabled);
      QCOMPARE(form.Okv33042LKX().LastResult().Code, 6);
      // At most the request already on its way when Stop was pressed.
      QVERIFY2(bench.sim.Requests().size() <= atStop + 1, qPrintable(QString::number(bench.sim.Requests().size())));
      QCOMPARE(ImageText(form.Okv33042LKX()), before);
      QVERIFY2(bench.ui.Shown.empty(), bench.ErrorsShown().c_str());  // a stop is no error
      QVERIFY(!shell.ProgressForm()->isVisible());
      QVERIFY(form.isEnabled());
    });
  }

  void stopEndsAWriteAndSaysTheConfigurationIsIncomplete_data() { stopEndsAReadAndKeepsTheImage_data(); }

  void stopEndsAWriteAndSaysTheConfigurationIsIncomplete() {
    QFETCH(bool, byEscape);
    TProgramBench bench;
    TModalAnswerer answerer;
    bench.Run([&](TQtStartupShell& shell, TMainForm& form) {
      form.Action("ReadAction")->trigger();
      QVERIFY2(bench.ui.Shown.empty(), bench.ErrorsShown().c_str());
      bench.SetReplyDelay(100);
      bench.sim.ClearRequests();
      size_t atStop = 0;
      TStopper stopper(*shell.ProgressForm(), byEscape, [&] { return bench.ConfigWrites() >= 3; });
      stopper.OnPressed = [&] { atStop = bench.sim.Requests().size(); };
      form.Action("WriteAction")->trigger();

      QVERIFY(answerer.Seen.contains(QStringLiteral("TSetSchemeForm")));
      QVERIFY(stopper.Pressed);
      QVERIFY(stopper.ButtonEnabled);
      QCOMPARE(form.Okv33042LKX().LastResult().Code, 6);
      QVERIFY(bench.sim.Requests().size() <= atStop + 1);
      QVERIFY(!bench.Requested(0x99));  // no restart with half an image
      QCOMPARE(bench.ui.Shown.size(), size_t(1));
      const std::string& text = bench.ui.Shown[0].Text;
      QCOMPARE(bench.ui.Shown[0].Caption, std::string("Ошибка"));
      QVERIFY2(text.rfind("прерывание выполнения команды\rЗапись конфигурации прервана по адресу ", 0) == 0, text.c_str());
      QVERIFY2(text.find(kIncompleteAfterStop) != std::string::npos, text.c_str());
      QVERIFY2(text.find("связь") == std::string::npos, text.c_str());  // the link was not lost
      QVERIFY(form.isEnabled());
      // The last progress text is gone with the operation.
      QCOMPARE(form.StatusPanel(5)->text(), QStringLiteral("Запись в регистратор"));
    });
  }

  // Replies well inside one wait slice for a whole read: the program still
  // handles its events all along (its timers fire, the progress window
  // repaints), and a Stop pressed on the way is seen.
  void windowsStayLiveWhileRepliesComeFast() {
    TProgramBench bench(200);
    bench.Run([&](TQtStartupShell& shell, TMainForm& form) {
      bench.SetReplyDelay(10);
      int ticks = 0;
      QTimer ticker;
      ticker.setInterval(5);
      connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
      ticker.start();
      form.Action("ReadAction")->trigger();
      ticker.stop();
      QCOMPARE(form.Okv33042LKX().LastResult().Code, 0);
      QVERIFY2(bench.sim.Requests().size() > 100, qPrintable(QString::number(bench.sim.Requests().size())));
      QVERIFY2(ticks >= 3, qPrintable(QString::number(ticks)));  // none when only silence pumped

      bench.sim.ClearRequests();
      TStopper stopper(*shell.ProgressForm(), false, [&] { return bench.sim.Requests().size() >= 40; });
      form.Action("ReadAction")->trigger();
      QVERIFY(stopper.Pressed);
      QCOMPARE(form.Okv33042LKX().LastResult().Code, 6);
    });
  }

  // The link drops while the image goes out: the message says where the write
  // stopped and that the configuration must be written again; once the link
  // is back the next write puts the whole image in and verifies it.
  void aWriteCutByADroppedLinkIsRepairedByTheNextWrite() {
    TProgramBench bench;
    TModalAnswerer answerer;
    bench.Run([&](TQtStartupShell&, TMainForm& form) {
      form.Action("ReadAction")->trigger();
      bench.sim.ClearRequests();
      form.Action("WriteAction")->trigger();  // learns how many requests come before the image
      QVERIFY2(bench.ui.Shown.empty(), bench.ErrorsShown().c_str());
      const auto requests = bench.sim.Requests();
      const auto first = std::find_if(requests.begin(), requests.end(), [](const sim::TSimRequest& r) { return r.Code() == 0x08; });
      QVERIFY(first != requests.end());

      // One adapter more: most of the image moves.
      TOkv33042LKXEprom& image = *form.Okv33042LKX().Eprom();
      image.Adapters.push_back(CreateAdapterOfType(1, &image));
      sim::TSimFaults drop;
      drop.CloseOnRequest = true;
      drop.HealthyRequests = static_cast<int>(first - requests.begin()) + 2;  // two blocks go through
      bench.sim.SetFaults(drop);
      bench.sim.ClearRequests();
      form.Action("WriteAction")->trigger();
      QCOMPARE(bench.ui.Shown.size(), size_t(1));
      const std::string& text = bench.ui.Shown[0].Text;
      QVERIFY2(text == std::string("ошибка канала передачи данных: порт закрыт. Откройте порт: ") + kOpenPortAdvice +
                           ".\rЗапись конфигурации прервана по адресу 0040h.\r" + kIncompleteConfiguration,
               text.c_str());
      std::string built = ImageText(form.Okv33042LKX());
      built = HexToBytes(built);
      QVERIFY(bench.sim.ReadMemory(sim::TSimMemory::Config, 0, built.size()) != built);

      // The link is back.
      bench.sim.SetFaults(sim::TSimFaults{});
      bench.ui.Shown.clear();
      form.CommPort().SetActive(true);
      QTRY_VERIFY(form.Action("WriteAction")->isEnabled());
      form.Action("WriteAction")->trigger();
      QVERIFY2(bench.ui.Shown.empty(), bench.ErrorsShown().c_str());  // written, restarted and verified
      const std::string memory = bench.sim.ReadMemory(sim::TSimMemory::Config, 0, built.size());
      QCOMPARE(memory.substr(0, 1456), built.substr(0, 1456));
      QCOMPARE(memory.substr(1463), built.substr(1463));
    });
  }
};

QTEST_MAIN(OperationWindowsTest)
#include "operation_windows_test.moc"
