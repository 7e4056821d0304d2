// The adapter link test, the state monitor and the external configurator
// window on the main window over the simulated LKX controller: the
// installer's commands, a test pass and a cyclic run stopped by the user,
// the state monitor's chain with slow replies and its failure, and the
// configurator started, relaying, and ended by "Прервать".
#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QListView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTreeView>
#include <QtTest>
#include <unistd.h>
#include <sys/un.h>
#include <sys/socket.h>

#include "common/system_error_text.h"

#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/suite_link.h"
#include "common/count_text.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "app/app_test_support.h"
#include "app/port_advice.h"
#include "app/ui/adapter_images.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/form_storage.h"
#include "app/ui/main_form.h"
#include "app/ui/simulated_form_support.h"
#include "controller/device.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "service/bridge_runs.h"
#include "service/ui/ad_test_form.h"
#include "service/ui/ext_cfg_run_form.h"
#include "service/ui/reg_state_form.h"
#include "service/ui/service_commands.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

using dialogtest::Saw;
using dialogtest::TRecordingUi;
using dialogtest::TTempDir;

template <class T>
T* Shown(const QWidget& Owner) {
  for (T* w : Owner.findChildren<T*>())
    if (w->isVisible()) return w;
  return nullptr;
}

}  // namespace

class LinkStateFormsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<TRecordingUi> ui_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  sim::TSimLKXController lkx_;
  TNoSuite suite_;

  // The main window on the simulated controller, its image with three
  // adapters on the main channel (the second one silent).
  std::unique_ptr<TMainForm> OpenForm(bool Tcp = false) {
    return simformtest::OpenSimulatedForm(*context_, *sim_, &suite_, [this](TMainForm& form) {
      TOkv33042LKXEprom& e = *form.Okv33042LKX().Eprom();
      e.ClearAdapters();
      for (int i = 0; i < 3; ++i) {
        e.Adapters.push_back(CreateAdapterOfType(1, &e));
        e.GetSeriesAdapter(i)->Channel = 7;
      }
      InstallServiceCommands(form, *context_);
    }, Tcp);
  }
  int StateReads() const {
    int n = 0;
    for (const auto& r : sim_->Requests()) n += r.Code() == 0xE0;
    return n;
  }
  // Run K of the stand-in configurator in Mode through the run window on
  // Port, the controller answering each message when Answering. Fault: ""
  // when every message of the run is on the line in the order written, or
  // named in the box that outlives the window (its length and first bytes)
  // with the advice to run the configurator again. Served: both on the line.
  void RunThroughTheWindow(bridgetest::TRecordingPort& Port, const std::string& Mode, int K, bool Answering,
                           const std::string& ReportFile, std::string& Fault, bool& Served) {
    Port.Clear();
    ui_->Shown.clear();
    unlink(ReportFile.c_str());
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(Port);
    TPipeThread* pipe = &run->Pipe();
    if (Answering) Port.OnSent = [pipe](const std::string& Sent) { pipe->WriteToPipe(bridgetest::AnswerTo(Sent)); };
    QVERIFY(run->RunConfigurator(TD_EXT_CFG_BURST, Mode));
    QTRY_VERIFY_WITH_TIMEOUT(run.isNull(), 20000);
    Port.OnSent = nullptr;
    const auto report = ReadWholeFile(ReportFile);
    QVERIFY2(report.has_value(), Mode.c_str());
    QVERIFY(ui_->Shown.size() <= 1);
    const std::string box = ui_->Shown.empty() ? std::string() : ui_->Shown[0].Text;
    const int named = bridgetest::NamedIn(box, K, 2);
    Fault = bridgetest::JudgeBurstRun(K, *report, Port.Sends(), named, false);
    if (Fault.empty() && named > 0 && box.find("запустите конфигуратор снова") == std::string::npos)
      Fault = "run " + std::to_string(K) + ": no advice in " + box;
    Served = Port.Sends().size() == 2;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    context_->ExpertMode = true;
    ui_ = std::make_unique<TRecordingUi>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim::RegisterBaseCommands(*sim_);
    lkx_ = sim::RegisterLKXController(*sim_);
    // Both version commands name a 3304.2LKX.
    sim_->SetVersionText("24.16X");
    {
      std::lock_guard lock(lkx_.Service->Mutex);
      lkx_.Service->Version = "24.16X";
    }
    std::lock_guard lock(lkx_.LKX->Mutex);
    lkx_.LKX->PollAnswers[0] = lkx_.LKX->PollAnswers[2] = std::string(2, '\0');
  }
  void cleanup() {
    context_->SetCurrentDevice(nullptr);
    sim_.reset();
    ui_.reset();
    context_.reset();
    dir_.reset();
  }

  void theInstallerOffersTheThreeCommands() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    for (const char* name : {"TestAdaptersAction", "RegStateAction", "ExtCfgAction"})
      QVERIFY2(form->Action(QString::fromLatin1(name))->isEnabled(), name);
    QVERIFY(form->Action("ExtCfgAction")->isVisible());
    QVERIFY(form->MenuItem("ExtCfgItem")->isEnabled());
  }

  void aPassShowsResultsAndACyclicRunStopsOnStop() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    form->Action("TestAdaptersAction")->trigger();
    auto* window = Shown<TAdTestForm>(*form);
    QVERIFY(window != nullptr);
    QCOMPARE(window->Model().rowCount(), 5);
    const QModelIndex main = window->Model().index(3, 0);
    QCOMPARE(window->Model().rowCount(main), 3);
    QVERIFY(window->AdapterTreeView1->isExpanded(main));
    QTest::mouseClick(window->CheckAllButton, Qt::LeftButton);
    QTest::mouseClick(window->RefreshButton, Qt::LeftButton);
    QCOMPARE(window->CycleLabel->text(), QStringLiteral("1"));
    auto stats = [&](int Row) { return window->Model().index(Row, 2, main).data().toString(); };
    QVERIFY2(stats(0).startsWith(QStringLiteral("0/1 (")), qPrintable(stats(0)));
    QVERIFY2(stats(1).startsWith(QStringLiteral("1/1 (")), qPrintable(stats(1)));
    QVERIFY(window->RefreshButton->isEnabled());
    QVERIFY(!window->StopButton->isEnabled());
    // The adapter that answered shows its type's picture, as the scheme tree
    // and the main window's list draw it; the one that did not, the failure's.
    const auto picture = [&](int Row) {
      return window->Model().index(Row, 0, main).data(Qt::DecorationRole).value<QIcon>().cacheKey();
    };
    const int answered = TAdTestModel::NodeAt(window->Model().index(0, 0, main))->Data.Index;
    const int type = form->Okv33042LKX().Eprom()->GetSeriesAdapter(answered)->TypeCode();
    QCOMPARE(picture(0), AdapterImage(AdapterTypeImageIndex(type)).cacheKey());
    QVERIFY(picture(1) != picture(0));

    // Cyclic until "Остановить".
    window->CircleCheckBox->setChecked(true);
    QVERIFY(!window->RefreshButton->isEnabled());
    QTRY_VERIFY(window->Core().PassCount >= 3);
    QVERIFY(window->StopButton->isEnabled());
    QTest::mouseClick(window->StopButton, Qt::LeftButton);
    QTRY_VERIFY(!window->Core().Running());
    QVERIFY(!window->CircleCheckBox->isChecked());
    QTRY_VERIFY(window->RefreshButton->isEnabled());
    QVERIFY(ui_->Shown.empty());

    // A second opening keeps the marks and the window.
    window->close();
    form->Action("TestAdaptersAction")->trigger();
    QCOMPARE(Shown<TAdTestForm>(*form), window);
    const QModelIndex rebuilt = window->Model().index(3, 0);
    QCOMPARE(window->Model().index(0, 0, rebuilt).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
    QVERIFY(window->Model().index(0, 2, rebuilt).data().toString().startsWith(QStringLiteral("0/0 (")));
    window->close();
  }

  void theStateMonitorChainsOneReadAtATime() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    {
      std::lock_guard lock(lkx_.LKX->Mutex);
      std::string& s = lkx_.LKX->StateBlock;
      s[1] = 0x05;         // bases 1 and 3
      s[2] = 0x04;         // adapter 2
      s[130] = 2;          // device 3
      s[132] = s[133] = static_cast<char>(0xFF);  // no route
    }
    sim::TSimFaults slow;
    slow.LateReplyMs = 1300;  // slower than the chain's second
    sim_->SetFaults(slow);
    form->Action("RegStateAction")->trigger();
    auto* window = Shown<TRegStateForm>(*form);
    QVERIFY(window != nullptr);
    // Each refresh names the controller first: four slow answers.
    QTRY_COMPARE_WITH_TIMEOUT(window->WorkModeL->text(), QStringLiteral("рабочий"), 30000);
    QCOMPARE(window->DB_L->text(), QStringLiteral("устройство №3"));
    QCOMPARE(window->AdaptersCLB->count(), 3);
    QCOMPARE(window->AdaptersCLB->item(2)->checkState(), Qt::Checked);
    QCOMPARE(window->DB_CLB->item(2)->checkState(), Qt::Checked);
    QCOMPARE(window->SenderStateL->text(), QStringLiteral("рассылка не активна"));
    // Periodic, with clicks on "Обновить" during the slow reads: still one read at a time.
    int clicks = 0;
    SetTransactionPumpHook([&clicks, window] {
      if (clicks < 3) {
        ++clicks;
        window->RefreshButton->click();
      }
    });
    window->RefreshPeriodicCB->setChecked(true);
    QTRY_VERIFY_WITH_TIMEOUT(window->Refreshes() >= 4, 90000);
    SetTransactionPumpHook({});
    QCOMPARE(StateReads(), window->Refreshes());
    QVERIFY(ui_->Shown.empty());

    // A failing read stops the chain with the reason.
    sim::TSimFaults refused;
    refused.Status = 6;
    sim_->SetFaults(refused);
    QTRY_VERIFY(!window->RefreshPeriodicCB->isChecked());
    QVERIFY(Saw(*ui_, "неисправность оборудования"));
    // What is shown stays, marked as the state last read.
    QVERIFY2(window->WorkModeL->text().startsWith(QStringLiteral("не прочитан; ниже состояние, прочитанное в ")),
             qPrintable(window->WorkModeL->text()));
    QCOMPARE(window->DB_L->text(), QStringLiteral("устройство №3"));
    QVERIFY(!window->DB_L->isEnabled());
    const int reads = StateReads();
    QTest::qWait(1500);
    QCOMPARE(StateReads(), reads);
    // The line gone: the refresh says so, and how to open the port.
    sim_->SetFaults({});
    form->CommPort().SetActive(false);
    QTRY_VERIFY(!form->CommPort().Active());
    window->RefreshButton->click();
    QTRY_VERIFY(Saw(*ui_, std::string("Состояние регистратора не прочитано: порт закрыт, связи с регистратором нет. "
                                      "Откройте порт: ") + kOpenPortAdvice + "."));
    QVERIFY(!window->DB_L->isEnabled());
    // Back once a read succeeds.
    form->CommPort().SetActive(true);
    QTRY_VERIFY(form->CommPort().Active());
    window->RefreshButton->click();
    QTRY_COMPARE(window->WorkModeL->text(), QStringLiteral("рабочий"));
    QVERIFY(window->DB_L->isEnabled());
    window->close();
  }

  // A read that waits for the link (over UDP, for copies of earlier answers)
  // says so in the window itself, what for and how long at most, with
  // «Прервать», which ends that read and nothing more: no message, the
  // state last read marked as such, the wait's line emptied.
  void theStateMonitorSaysAWaitOfItsReadAndStopsIt() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    sim::TSimFaults slow;
    slow.LateReplyMs = 300;
    sim_->SetFaults(slow);
    TRegStateForm* window = nullptr;
    const std::string text = IdWaitText(1500, true);
    QString said;
    bool stopped = false;
    // What the engine tells the device's links while a request waits for an id.
    SetTransactionPumpHook([&] {
      TOkv33042LKX& device = form->Okv33042LKX();
      if (window == nullptr || stopped || device.LastCommand() != 0xE0) return;
      for (TCustomDeviceLink* link : device.Links())
        if (link->OnIdWait) link->OnIdWait(&device, true, text);
      if (!window->StopButton->isEnabled()) return;
      said = window->WaitL->text();
      stopped = true;
      QTest::mouseClick(window->StopButton, Qt::LeftButton);
    });
    form->Action("RegStateAction")->trigger();
    window = Shown<TRegStateForm>(*form);
    QVERIFY(window != nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(stopped, 30000);
    SetTransactionPumpHook({});
    QCOMPARE(said, QString::fromStdString(text));
    QTRY_VERIFY(window->WorkModeL->text().startsWith(QStringLiteral("не прочитан")));
    QVERIFY(window->WaitL->text().isEmpty());
    QVERIFY(!window->StopButton->isEnabled());
    QVERIFY(ui_->Shown.empty());
    window->close();
  }

  void theConfiguratorRunsOnTheConnectionAndEndsOnTerminate() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    {
      QPointer<TExtCfgRunForm> missing = new TExtCfgRunForm(form->CommPort(), form.get());
      QVERIFY(!missing->RunConfigurator(dir_->File("none"), "ASCII"));
      QVERIFY(Saw(*ui_, "Файл " + dir_->File("none") + " не найден"));
      QTRY_VERIFY(missing.isNull());
    }
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(form->CommPort(), form.get());
    const std::string folder = run->Pipe().Folder();
    QVERIFY(run->RunConfigurator(TD_EXT_CFG_CHILD, "BIN"));
    QVERIFY(run->isVisible());
    QTRY_VERIFY(run->Pipe().Connected());
    const pid_t pid = run->Process();
    QTest::mouseClick(run->TermButton, Qt::LeftButton);
    QTRY_VERIFY(run.isNull());
    QVERIFY(waitpid(pid, nullptr, WNOHANG) == -1 && errno == ECHILD);
    QVERIFY(access(folder.c_str(), F_OK) != 0);
  }

  // The port closed under the configurator: the window says so, counts
  // what went nowhere, and says when the port is back.
  void aClosedPortIsSaidInTheRunWindow() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(form->CommPort(), form.get());
    QVERIFY(run->LinkLabel->text().isEmpty());
    form->CommPort().SetActive(false);
    QTRY_VERIFY(run->LinkLabel->text().startsWith(QStringLiteral("Порт закрыт: ")));
    QVERIFY(run->RunConfigurator(TD_EXT_CFG_CHILD, "ASCII"));
    QVERIFY(run->LinkLabel->isVisible());
    // The stand-in's three opening messages.
    QTRY_COMPARE(run->Pipe().Dropped(), 3);
    QTRY_COMPARE(run->LinkLabel->text(),
                 QStringLiteral("Порт закрыт: связи с регистратором нет, сообщения конфигуратора не передаются (не "
                                "передано: 3). Чтобы передавать их, откройте порт: в «Параметры связи» (Ctrl+O) "
                                "отметьте «порт активен» и нажмите «Подтвердить»."));
    form->CommPort().SetActive(true);
    QTRY_COMPARE(run->LinkLabel->text(),
                 QStringLiteral("Порт открыт снова. Пока он был закрыт, сообщений конфигуратора не передано: 3."));
    ui_->Shown.clear();
    QTest::mouseClick(run->TermButton, Qt::LeftButton);
    QTRY_VERIFY(run.isNull());
    // The count outlives the window.
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string("Конфигуратор завершил работу, не всё им отправленное передано "
                                             "регистратору.\nПока порт был закрыт, сообщений конфигуратора не "
                                             "передано: 3."));
  }

  // What the bridge cannot pass on with the port open is said in the run
  // window too: a message over the buffer, and a second connection made
  // beside the first, with what it sent.
  void whatTheBridgeCannotPassOnIsSaidInTheRunWindow() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(form->CommPort(), form.get());
    const auto connectTo = [&run] {
      const int fd = socket(AF_UNIX, SOCK_SEQPACKET, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::strncpy(address.sun_path, run->Pipe().PipeName().c_str(), sizeof address.sun_path - 1);
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
      close(fd);
      return -1;
    };
    const int first = connectTo();
    QVERIFY(first >= 0);
    const std::string big(5000, 'x');
    QCOMPARE(send(first, big.data(), big.size(), MSG_NOSIGNAL), static_cast<ssize_t>(big.size()));
    QTRY_COMPARE(run->Pipe().TooLong(), 1);
    // A second connection, then the client speaks again: the second is refused.
    const int second = connectTo();
    QVERIFY(second >= 0);
    QCOMPARE(send(first, "0A", 2, MSG_NOSIGNAL), ssize_t{2});
    QTRY_COMPARE(run->Pipe().RefusedConnections(), 1);
    close(second);
    // The window hears of it queued.
    QTRY_VERIFY(run->LinkLabel->text().contains(QStringLiteral("таких подключений: 1")));
    QTRY_VERIFY(run->LinkLabel->text().startsWith(QStringLiteral("Сообщений конфигуратора длиннее")));
    const QString text = run->LinkLabel->text();
    QVERIFY2(text.startsWith(QStringLiteral("Сообщений конфигуратора длиннее 4096 байт не передано: 1: канал "
                                            "передаёт сообщения до 4096 байт.")),
             qPrintable(text));
    QVERIFY2(text.contains(QStringLiteral("Конфигуратор подключался второй раз, не отключившись: второе "
                                          "подключение не принято (таких подключений: 1)")),
             qPrintable(text));
    QVERIFY(!run->LinkLabel->isHidden());
    close(first);
    run->close();
    QTRY_VERIFY(run.isNull());
  }

  // A second connection refused before it sent anything lost nothing, and
  // the configurator knew: the box at its end says only what was refused.
  void aRefusedConnectionThatSentNothingIsSaidAlone() {
    bridgetest::TRecordingPort port;
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(port);
    QVERIFY(run->RunConfigurator(TD_EXT_CFG_CHILD, "BIN"));
    QVERIFY(port.WaitSends(3));  // the stand-in's opening messages
    const int second = socket(AF_UNIX, SOCK_SEQPACKET, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, run->Pipe().PipeName().c_str(), sizeof address.sun_path - 1);
    QCOMPARE(::connect(second, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // The client speaks again (its answer to a block from the port).
    run->Pipe().WriteToPipe("X");
    QTRY_COMPARE(run->Pipe().RefusedConnections(), 1);
    QCOMPARE(send(second, "Y", 1, MSG_NOSIGNAL), ssize_t{-1});
    close(second);
    ui_->Shown.clear();
    run->Pipe().WriteToPipe("Q");
    QTRY_VERIFY(run.isNull());
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string("Конфигуратор завершил работу.\nКонфигуратор подключался второй раз, не "
                                             "отключившись: второе подключение не принято (таких подключений: 1). "
                                             "Конфигуратор обслуживается по одному подключению."));
  }

  // The configurator started as the program starts it, racing the bridge:
  // leaving and connecting again at once (and staying for its answer),
  // leaving, connecting again and ending at once, a message over the buffer
  // and the end. Every message is on the line in the order written, or its
  // connect or send failed, or it is counted in a box that stays once the
  // configurator has ended and its window is gone; one that stays after
  // connecting again is served.
  void whatTheBridgeCannotPassOnStaysSaidAfterTheConfiguratorEnds() {
    TTempDir dir;
    const std::string reportFile = dir.File("report");
    apptest::TScopedEnv reportEnv("TD_BURST_REPORT", reportFile.c_str());
    bridgetest::TRecordingPort port;
    // The count a box says: the numbers after each "не передано: ".
    const auto saidCount = [](const std::string& Text) {
      const std::string key = "не передано: ";
      int sum = 0;
      for (size_t at = Text.find(key); at != std::string::npos; at = Text.find(key, at + 1))
        sum += std::atoi(Text.c_str() + at + key.size());
      return sum;
    };
    for (const std::string mode : {"stay", "again", "long"}) {
      int onLine = 0, counted = 0, boxes = 0;
      std::string fault;
      for (int k = 0; k < bridgetest::RaceRuns() && fault.empty(); ++k) {
        port.Clear();
        ui_->Shown.clear();
        unlink(reportFile.c_str());
        QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(port);
        TPipeThread* pipe = &run->Pipe();
        port.OnSent = [pipe](const std::string& Sent) { pipe->WriteToPipe(bridgetest::AnswerTo(Sent)); };
        QVERIFY(run->RunConfigurator(TD_EXT_CFG_BURST, mode + ":" + std::to_string(k)));
        QTRY_VERIFY_WITH_TIMEOUT(run.isNull(), 20000);
        port.OnSent = nullptr;
        const auto report = ReadWholeFile(reportFile);
        QVERIFY2(report.has_value(), qPrintable(QString::fromStdString(mode)));
        QVERIFY(ui_->Shown.size() <= 1);
        const int said = ui_->Shown.empty() ? 0 : saidCount(ui_->Shown[0].Text);
        // A second connection refused because its order could not be told
        // is named in the box, with its messages if it had sent any.
        const int unsure = !ui_->Shown.empty() && ui_->Shown[0].Text.find("нельзя установить") != std::string::npos;
        if (!ui_->Shown.empty()) {
          ++boxes;
          QCOMPARE(ui_->Shown[0].Caption, std::string("Конфигуратор дополнительных устройств"));
          QVERIFY2(said > 0 || unsure > 0, ui_->Shown[0].Text.c_str());
        }
        fault = bridgetest::JudgeBurstRun(k, *report, port.Sends(), said, mode == "stay", unsure, &onLine);
        if (mode == "long" && fault.empty() && said != 1) fault = "run " + std::to_string(k) + ": the long message not said";
        counted += said;
      }
      QVERIFY2(fault.empty(), (mode + ": " + fault).c_str());
      std::printf("%s: %d runs, messages on the line %d, counted and said after the end %d in %d boxes\n",
                  mode.c_str(), bridgetest::RaceRuns(), onLine, counted, boxes);
    }
  }

  // A configurator that leaves, connects again at once and ends right after
  // its next message, started as the program starts it, a fixed number of
  // times beside busy threads: the controller silent, the controller
  // answering, and the first message answered before the configurator left.
  // Every message it wrote is on the line in the order written, or named in
  // the box that outlives its window, by its length and first bytes, with the
  // advice to run the configurator again. How many runs were served whole is
  // printed.
  void aReconnectThatEndsAtOnceReachesTheLineOrIsNamed() {
    TTempDir dir;
    const std::string reportFile = dir.File("report");
    apptest::TScopedEnv reportEnv("TD_BURST_REPORT", reportFile.c_str());
    bridgetest::TRecordingPort port;
    const bridgetest::TBusyLoad load(2);
    const struct {
      const char* Mode;
      bool Answering;
    } cases[] = {{"again", false}, {"again", true}, {"answered", true}};
    for (const auto& c : cases) {
      const std::string name = std::string(c.Mode) + (c.Answering ? ", answered" : ", unanswered");
      int served = 0;
      std::string fault;
      for (int k = 0; k < bridgetest::RaceRuns(); ++k) {
        std::string runFault;
        bool runServed = false;
        RunThroughTheWindow(port, c.Mode + (":" + std::to_string(k)), k, c.Answering, reportFile, runFault, runServed);
        if (QTest::currentTestFailed()) return;
        if (fault.empty()) fault = runFault;
        if (runServed) ++served;
      }
      std::printf("%s: %d runs, both messages on the line in %d\n", name.c_str(), bridgetest::RaceRuns(), served);
      QVERIFY2(fault.empty(), (name + ": " + fault).c_str());
    }
  }

  // A configurator that connects again before it leaves, run through the
  // window a fixed number of times beside busy threads: its message on the
  // first connection, no pause, 30 ms or a second, the second connection,
  // then the first closed before or after its message on the second, ending
  // at once or staying for its answer. Every message is on the line in the
  // order written, or named in the box that outlives the window, by its
  // length and first bytes, with the advice to run the configurator again.
  // How many runs were served whole is printed.
  void aConnectionMadeBeforeTheFirstClosesReachesTheLineOrIsNamed() {
    TTempDir dir;
    const std::string reportFile = dir.File("report");
    apptest::TScopedEnv reportEnv("TD_BURST_REPORT", reportFile.c_str());
    bridgetest::TRecordingPort port;
    const bridgetest::TBusyLoad load(2);
    for (const bridgetest::TOverlapCase& c : bridgetest::OverlapCases()) {
      int served = 0;
      std::string fault;
      for (int k = 0; k < c.Runs(); ++k) {
        std::string runFault;
        bool runServed = false;
        RunThroughTheWindow(port, c.Mode(k), k, true, reportFile, runFault, runServed);
        if (QTest::currentTestFailed()) return;
        if (fault.empty()) fault = runFault;
        if (runServed) ++served;
      }
      std::printf("%s: %d runs, both messages on the line in %d\n", c.Name().c_str(), c.Runs(), served);
      QVERIFY2(fault.empty(), (c.Name() + ": " + fault).c_str());
    }
  }

  // A configurator that keeps its first connection open, makes a second,
  // writes a command on it and waits for the answer, started from the window
  // as the program starts it, over a TCP connection and over a serial line:
  // it gives up after a second, after three, waits until "Прервать" stops it,
  // or ends while it waits. The command is answered while the configurator
  // waits, or it never reaches the port and the box that outlives the window
  // names it, with the advice to run the configurator again: a command the
  // configurator has taken for failed is never carried out behind its back.
  void aSecondConnectionsCommandIsAnsweredWhileItsSenderWaitsOrNeverSent_data() {
    QTest::addColumn<bool>("tcp");
    QTest::addColumn<QString>("how");
    for (const bool tcp : {true, false})
      for (const char* how : {"1000", "3000", "stop", "end"})
        QTest::newRow((std::string(how) + (tcp ? ", TCP" : ", serial line")).c_str()) << tcp << QString(how);
  }
  void aSecondConnectionsCommandIsAnsweredWhileItsSenderWaitsOrNeverSent() {
    QFETCH(bool, tcp);
    QFETCH(QString, how);
    const std::string name = QTest::currentDataTag();
    TTempDir dir;
    const std::string reportFile = dir.File("report");
    apptest::TScopedEnv reportEnv("TD_BURST_REPORT", reportFile.c_str());
    const std::string command = "/01502B!7C\r\n";
    std::string head;
    for (const char c : hex::FromBytes(command)) head += (head.size() % 3 == 2 ? " " : "") + std::string(1, c);
    const std::string named = CountOfBytes(static_cast<long long>(command.size())) + ", начало: " + head;
    auto form = OpenForm(tcp);
    QTRY_VERIFY(form->CommPort().Active());
    // What goes out on the port, from the bridge's thread.
    std::mutex mutex;
    std::vector<std::string> sent;
    TPortLink line;
    line.OnSendData = [&](const std::string& Data) {
      std::lock_guard lock(mutex);
      sent.push_back(Data);
    };
    line.SetPort(&form->CommPort());
    ui_->Shown.clear();
    QPointer<TExtCfgRunForm> run = new TExtCfgRunForm(form->CommPort(), form.get());
    QVERIFY(run->RunConfigurator(TD_EXT_CFG_BURST, "waits:" + how.toStdString()));
    if (how == "stop") {
      QTRY_VERIFY_WITH_TIMEOUT(ReadWholeFile(reportFile).value_or("").starts_with("sent"), 20000);
      QTest::mouseClick(run->TermButton, Qt::LeftButton);
    }
    QTRY_VERIFY_WITH_TIMEOUT(run.isNull(), 20000);
    line.SetPort(nullptr);
    const std::string report = ReadWholeFile(reportFile).value_or("");
    const std::string box = ui_->Shown.empty() ? std::string() : ui_->Shown.back().Text;
    int carried = 0;
    {
      std::lock_guard lock(mutex);
      for (const std::string& s : sent) carried += s == command;
    }
    std::string outcome = report.substr(std::min(report.size(), report.find('\n') + 1));
    if (!outcome.empty() && outcome.back() == '\n') outcome.pop_back();
    std::printf("%s: the configurator's wait ended: %s; the command on the port %d time(s)\n", name.c_str(),
                outcome.empty() ? "(killed or ended first)" : outcome.c_str(), carried);
    QVERIFY2(report.starts_with("sent"), name.c_str());
    if (report.find("answered") != std::string::npos) {
      QVERIFY2(carried == 1, name.c_str());
      return;
    }
    QVERIFY2(carried == 0, (name + ": the command reached the port after its sender gave up on it").c_str());
    QVERIFY2(box.find(named) != std::string::npos, (name + ": not named in " + box).c_str());
    QVERIFY2(box.find("запустите конфигуратор снова") != std::string::npos, (name + ": no advice in " + box).c_str());
    QCOMPARE(ui_->Shown.back().Caption, std::string("Конфигуратор дополнительных устройств"));
  }

  void theChooserTakesTheLastFileElseAsks() {
    int asked = 0;
    auto ask = [&](const QString&) {
      ++asked;
      return QString::fromStdString(TD_EXT_CFG_CHILD);
    };
    QCOMPARE(ChooseConfiguratorFile(*context_, nullptr, ask), std::string(TD_EXT_CFG_CHILD));
    QCOMPARE(asked, 1);
    QCOMPARE(ChooseConfiguratorFile(*context_, nullptr, ask), std::string(TD_EXT_CFG_CHILD));
    QCOMPARE(asked, 1);  // the file chosen last is taken
  }

  // The chooser lists programs, other files and folders alike.
  void theChooserListsFilesAndFolders() {
    const std::string folder = dir_->File("cfg");
    QVERIFY(QDir().mkpath(QString::fromStdString(folder + "/sub")));
    QVERIFY(WriteFileAtomic(folder + "/dio12cfg", "#!/bin/sh\n", 0755));
    QVERIFY(WriteFileAtomic(folder + "/readme.txt", "text"));
    const auto dialog = ConfiguratorFileDialog(nullptr, QString::fromStdString(folder + "/"));
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->show();
    auto* list = dialog->findChild<QListView*>(QStringLiteral("listView"));
    QVERIFY(list != nullptr);
    QStringList names;
    const auto listed = [&] {
      names.clear();
      const QModelIndex root = list->rootIndex();
      for (int r = 0; r < list->model()->rowCount(root); ++r) names << list->model()->index(r, 0, root).data().toString();
      names.sort();
      return names;
    };
    QTRY_COMPARE_WITH_TIMEOUT(listed(), (QStringList{"dio12cfg", "readme.txt", "sub"}), 20000);
  }

  // A chosen file that cannot be run is said so and not remembered.
  void theChosenFileMustRun() {
    const std::string plain = dir_->File("readme.txt");
    QVERIFY(WriteFileAtomic(plain, "text"));
    const auto ask = [&](const QString&) { return QString::fromStdString(plain); };
    QCOMPARE(ChooseConfiguratorFile(*context_, nullptr, ask), std::string());
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, "Ошибка при запуске программы: " + SystemErrorText(EACCES));
    QCOMPARE(TFormStorage(nullptr, context_->SettingsFile, "ExternConfigOpenDialog").ReadString("FileName"),
             std::string());
  }
};

QTEST_MAIN(LinkStateFormsTest)
#include "link_state_forms_test.moc"
