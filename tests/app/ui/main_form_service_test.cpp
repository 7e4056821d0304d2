// The main window's controller service commands against the simulated LKX
// controller on a pseudo-terminal: the commands are offered once the port is
// open, technological mode and the close question that keeps the program
// open while the controller is left in it, the watchdog test, the channel
// states, the sender record number and the import of another image's adapters.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QtTest>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/ui/controller_service_commands.h"
#include "app/ui/main_form.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/simulated_form_support.h"
#include "editions/held_image.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

// Exercises the service commands of TMainForm from end to end: an action is triggered, the
// simulated controller answers, and the test looks at the form's state, the recorded messages, the
// journal and the requests the simulator received. init() builds a fresh context, message recorder
// and simulator before each test, and OpenForm() puts a window on them, normally with the commands
// installed. The port becomes active after OpenForm() returns, so tests that talk to the
// controller first wait with QTRY_VERIFY. Replies a test needs beyond the registered sets are
// added with RegisterCommand before the form is opened.
constexpr uint16_t kSerial = 0x1234;  // the image's serial number in OpenSimulatedForm

class TJournal : public TNoSuite {
 public:
  // Keeps the journal texts in the order written, so tests can check both their number and the
  // latest one.
  void WriteJournal(const std::string& Text) override { Lines.push_back(Text); }
  std::vector<std::string> Lines;
};

}  // namespace

class MainFormServiceTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  // Records the messages the program shows and gives Answer as the reply to its questions; tests
  // clear Shown before a step whose messages they want to judge alone.
  std::unique_ptr<simformtest::TRecordingUi> ui_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  // Gives access to the simulated controller's service state. Tests change that state under
  // Service->Mutex.
  sim::TSimLKXController lkx_;
  TJournal journal_;

  // An expert's main window on the simulated controller, port open, the
  // service commands installed unless Install is false.
  std::unique_ptr<TMainForm> OpenForm(bool Install = true) {
    // The callback gets the form while it is being set up, so the commands are in place before a
    // test sees the window.
    return simformtest::OpenSimulatedForm(*context_, *sim_, &journal_, [&](TMainForm& form) {
      if (Install) InstallControllerServiceCommands(form, *context_);
    });
  }

 private slots:
  // Qt Test runs init() before each test function and cleanup() after it, so no state of the
  // controller, settings or journal carries over.
  void init() {
    dir_ = std::make_unique<dialogtest::TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    context_->ExpertMode = true;
    ui_ = std::make_unique<simformtest::TRecordingUi>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim::RegisterBaseCommands(*sim_);
    lkx_ = sim::RegisterLKXController(*sim_);
    sim_->SetVersionText("24.16X");
    journal_.Lines.clear();
  }
  void cleanup() {
    // The form is a local of the test and is gone by now, so the context must not keep a device
    // that belonged to it. The directory goes last because the key and settings paths of the
    // context lie in it.
    context_->SetCurrentDevice(nullptr);
    sim_.reset();
    ui_.reset();
    context_.reset();
    dir_.reset();
  }

  void serviceCommandsOfferedWithTheOpenPort() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    QTRY_VERIFY(form->MenuItem("PasswordMenuItem")->isEnabled());
    // Toolbar actions are looked up with Action() and menu items with MenuItem(); Command(), used
    // further down, finds either kind by name.
    for (const char* name : {"TehnoModeAction", "WorkModeAction", "RestartAction", "TestWatchDogAction",
                             "MakeSendingAction", "MakeModemInitAction", "ModemAction", "NavigAction"})
      QVERIFY2(form->Action(QString::fromLatin1(name))->isEnabled(), name);
    for (const char* name : {"TehnoModeItem", "WorkModeItem", "ChannelStateItem", "TransparentOffItem",
                             "TransparentStateItem", "EchoOffItem", "ImportFragmentItem", "ClearAllItem"})
      QVERIFY2(form->MenuItem(QString::fromLatin1(name))->isEnabled(), name);
    // Commands whose windows belong to later tools stay off.
    QVERIFY(!form->Action("TimeAction")->isEnabled());
    QVERIFY(!form->MenuItem("SummerWinterYearItem")->isEnabled());
    QVERIFY(!form->MenuItem("EchoOnItem")->isEnabled());
    QVERIFY(!form->MenuItem("TransparentOnItem")->isEnabled());
    QVERIFY(!form->MenuItem("SelectiveBase1")->isEnabled());
    // Without an analysis program the program commands are not offered.
    QVERIFY(!form->Action("ReadPAAS")->isEnabled());
    form->hide();
  }

  void aCommandWaitsForItsInstaller() {
    // The simulator could answer this command, so the scan of its requests below shows that the
    // trigger sent nothing, not that a reply was missing.
    sim_->RegisterCommand(0xFD, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{6, {}, false};
    });
    auto form = OpenForm(false);
    QTRY_VERIFY(form->CommPort().Active());
    // The window declares the commands; without their installer they stay off,
    // and a trigger (a key, a stale menu) does nothing.
    QVERIFY(form->Action("TestWatchDogAction") != nullptr);
    for (const char* name : {"TestWatchDogAction", "TehnoModeAction", "MemAction", "NavigAction", "PasswordMenuItem",
                             "DriversItem", "ChannelStateItem", "EchoOffItem"})
      QVERIFY2(!form->Command(QString::fromLatin1(name))->isEnabled(), name);
    // QAction::trigger() on a disabled action emits nothing, so no handler runs.
    form->Action("TestWatchDogAction")->trigger();
    QVERIFY(ui_->Shown.empty());
    for (const auto& r : sim_->Requests()) QVERIFY(r.Code() != 0xFD);

    // Installing into a window that is already open enables the commands at once, without a call
    // to UpdateActions().
    InstallControllerServiceCommands(*form, *context_);
    for (const char* name : {"TestWatchDogAction", "TehnoModeAction", "MemAction", "NavigAction", "PasswordMenuItem",
                             "DriversItem", "ChannelStateItem", "EchoOffItem"})
      QVERIFY2(form->Command(QString::fromLatin1(name))->isEnabled(), name);
    form->Action("TestWatchDogAction")->trigger();
    QVERIFY2(ui_->Saw("WatchDog отключен"), ui_->All().constData());
    // The window's own rules still hold over an installed command.
    form->PortActiveItemClick();
    QTRY_VERIFY(!form->CommPort().Active());
    QTRY_VERIFY(!form->MenuItem("PasswordMenuItem")->isEnabled());
    QVERIFY(form->Action("TestWatchDogAction")->isEnabled());  // no port rule of its own
    form->hide();
  }

  void installedCommandFollowsItsPredicateAndTheWindowRules() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    QVERIFY(!form->Action("TimeAction")->isEnabled());
    // A name the window does not declare gives a null result instead of a new action.
    QVERIFY(form->InstallCommand("NoSuchAction", [] {}) == nullptr);
    bool ready = false;
    int runs = 0;
    // The handler is attached to the window's own action, which is returned. The predicate is
    // false at first, so the action stays off even though the port is open.
    QAction* time = form->InstallCommand("TimeAction", [&] { ++runs; }, [&] { return ready; });
    QCOMPARE(time, form->Action("TimeAction"));
    QVERIFY(!time->isEnabled());
    ready = true;
    // The predicate is read again on an update; changing the variable alone does not enable the
    // action.
    form->UpdateActions();
    QVERIFY(time->isEnabled());
    time->trigger();
    QCOMPARE(runs, 1);
    // The clock needs the port: closing it takes the command away whatever the predicate says.
    form->PortActiveItemClick();
    QTRY_VERIFY(!time->isEnabled());
    // A menu item is installed alike.
    QAction* echoOn = form->InstallCommand("EchoOnItem", [&] { runs += 10; });
    QVERIFY(echoOn->isEnabled());
    echoOn->trigger();
    QCOMPARE(runs, 11);
    form->hide();
  }

  void technologicalModeKeepsTheWindowOpenUntilConfirmed() {
    // Answers with one byte that follows the simulator's real mode: 1 in technological mode, 0
    // outside it. The string is built from a count and a character so that the zero byte is kept
    // as data.
    sim_->RegisterCommand(0x2B, [](sim::TOkvSimulator& s, const sim::TSimRequest&) {
      return sim::TSimReply{0, std::string(1, s.ServiceMode() ? '\x01' : '\x00'), false};
    });
    auto form = OpenForm();
    QTRY_VERIFY(form->Action("TehnoModeAction")->isEnabled());
    form->MenuItem("TehnoModeItem")->trigger();
    // On failure the recorded messages are printed, as they are the likeliest place to find why
    // the controller refused.
    QVERIFY2(form->InServiceMode, ui_->All().constData());
    QCOMPARE(form->ServiceModeSerial, kSerial);
    QVERIFY(sim_->ServiceMode());
    QVERIFY(form->WorkModeLabel()->isVisible());
    QVERIFY(ui_->Saw("Регистратор переведен в технологический режим"));
    QCOMPARE(journal_.Lines.size(), size_t{1});
    // The serial number is written in decimal: 0x1234 is 4660.
    QCOMPARE(journal_.Lines[0], std::string("Регистратор N 4660 переведен в технологический режим"));

    // The close question: No keeps the program with the controller.
    ui_->Shown.clear();
    ui_->Answer = mb::IdNo;
    QSignalSpy closed(form.get(), &TMainForm::Closed);
    // QWidget::close() returns false when the close event is refused, so the window stays and
    // Closed is not emitted.
    QVERIFY(!form->close());
    QVERIFY(form->isVisible());
    QCOMPARE(closed.count(), 0);
    QVERIFY(ui_->Saw("Регистратор с серийным номером 4660 не переведен в рабочий режим."));

    // Restart takes it out of technological mode; the question is no longer asked.
    form->Action("RestartAction")->trigger();
    QVERIFY(!form->InServiceMode);
    QVERIFY(!form->WorkModeLabel()->isVisible());
    QCOMPARE(form->StatusPanel(5)->text(), QStringLiteral("Регистратор выведен из технологического режима"));
    QVERIFY(!sim_->ServiceMode());
    // A fresh reading of the device must not bring the label back.
    form->RefreshDeviceInfo();
    QVERIFY(!form->WorkModeLabel()->isVisible());
    ui_->Shown.clear();
    // Answer is still IdNo, so if the question were asked here the close would be refused.
    QVERIFY(form->close());
    QCOMPARE(closed.count(), 1);
    QVERIFY(ui_->Shown.empty());
  }

  void technologicalThenWorkModeThenCloseWithYes() {
    sim_->RegisterCommand(0x2B, [](sim::TOkvSimulator& s, const sim::TSimRequest&) {
      return sim::TSimReply{0, std::string(1, s.ServiceMode() ? '\x01' : '\x00'), false};
    });
    auto form = OpenForm();
    QTRY_VERIFY(form->Action("TehnoModeAction")->isEnabled());
    form->Action("TehnoModeAction")->trigger();
    QVERIFY(form->InServiceMode);
    form->MenuItem("WorkModeItem")->trigger();
    QVERIFY(!form->InServiceMode);
    QVERIFY(!form->WorkModeLabel()->isVisible());
    // The last line is taken because entering technological mode has already written one before
    // it.
    QCOMPARE(journal_.Lines.back(), std::string("Регистратор N 4660 переведен в рабочий режим"));
    // Back in technological mode, Yes lets the window close.
    form->Action("TehnoModeAction")->trigger();
    QVERIFY(form->InServiceMode);
    ui_->Answer = mb::IdYes;
    // The controller is still in technological mode here; the answer Yes is what lets the close go
    // through.
    QVERIFY(form->close());
  }

  void watchdogAndChannelStates() {
    sim_->RegisterCommand(0xFD, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{6, {}, false};
    });
    {
      std::lock_guard lock(lkx_.Service->Mutex);
      // The length is given because the last state is a zero byte, which would otherwise end the
      // string after two.
      lkx_.Service->ChannelStates = std::string("\x01\x01\x00", 3);
    }
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    // The time-out is noted before the watchdog test and compared after it, so a value changed for
    // the test must be put back.
    const int timeOut = form->Okv33042LKX().TimeOutMs();
    form->Action("TestWatchDogAction")->trigger();
    QVERIFY2(ui_->Saw("WatchDog отключен"), ui_->All().constData());
    QCOMPARE(form->Okv33042LKX().TimeOutMs(), timeOut);
    ui_->Shown.clear();
    form->MenuItem("ChannelStateItem")->trigger();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    // rfind with position 0 matches only at the start, so this checks the prefix of the message.
    QVERIFY(ui_->Shown[0].rfind("Состояние каналов: ", 0) == 0);
    QVERIFY(ui_->Saw("режим эхо"));
    form->hide();
  }

  void senderRecordNumberAsksAgainOnBadInput() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TOkv33042LKXEprom& image = *form->Okv33042LKX().Eprom();
    // Menu names count bases from 1 and the array from 0: SenderRecBase2 is Bases[1]. Bases 1 and
    // 2 are put in use and base 3 is left unused.
    image.Bases[0].DatabaseType = 1;
    image.Bases[1].DatabaseType = 1;
    image.Bases[1].MaxRecords = 100;
    // HoldInController returns an empty string on success and otherwise a text that is printed
    // with the failure.
    const std::string held = HoldInController(form->Okv33042LKX(), *sim_);
    QVERIFY2(held.empty(), held.c_str());
    form->RefreshBaseMenus();
    QVERIFY(form->MenuItem("SenderRecBase2")->isEnabled());
    QVERIFY(!form->MenuItem("SenderRecBase3")->isEnabled());  // an unused base
    // With MaxRecords at 100, 0 falls below the range and 101 above it, so both are refused and
    // asked again; 100 is the last number accepted.
    std::vector<std::string> answers = {"0", "101", "100"};
    size_t asked = 0;
    std::string caption;
    form->ServiceWindows.InputQuery = [&](const std::string& Caption, const std::string&, std::string& Value) -> bool {
      caption = Caption;
      // Once the answers run out the query is cancelled, so a command that went on asking would
      // end instead of looping for ever.
      if (asked >= answers.size()) return false;
      Value = answers[asked++];
      return true;
    };
    form->MenuItem("SenderRecBase2")->trigger();
    QCOMPARE(asked, size_t{3});
    QCOMPARE(caption, std::string("Для рассылки базы № 2"));
    int refused = 0;
    for (const std::string& s : ui_->Shown) refused += s.find("Недопустимый ввод") != std::string::npos;
    QCOMPARE(refused, 2);
    bool sent = false;
    // Looks for the request that carries the command to the controller, showing that the accepted
    // number led to a transaction.
    for (const auto& r : sim_->Requests()) sent = sent || r.Code() == 0x17;
    QVERIFY(sent);
    form->hide();
  }

  void fragmentImportAppendsAdapters() {
    const std::string map = dir_->File("fragment.map");
    {
      // The source device lives only long enough to write the map file, so the import can get the
      // two adapters from that file alone.
      TOkv33042LKX source;
      for (int code : {1, 5}) source.Eprom()->Adapters.push_back(CreateAdapterOfType(code, source.Eprom()));
      source.SaveImageToFile(map);
      QCOMPARE(source.LastResult().Code, 0);
    }
    auto form = OpenForm();
    form->Okv33042LKX().Eprom()->Adapters.push_back(CreateAdapterOfType(1, form->Okv33042LKX().Eprom()));
    // The adapter was pushed straight into the image, which the list does not notice, so the list
    // is refilled before its rows are counted.
    form->FillAdapterList();
    QCOMPARE(form->AdListModel()->rowCount(), 1);
    form->ServiceWindows.OpenMapDialog = [&] { return map; };
    form->MenuItem("ImportFragmentItem")->trigger();
    // One adapter was there and the fragment adds two: the import appends and does not replace.
    QCOMPARE(form->Okv33042LKX().Eprom()->Adapters.size(), size_t{3});
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    // Cancelling the file choice changes nothing.
    form->ServiceWindows.OpenMapDialog = [] { return std::string(); };
    form->MenuItem("ImportFragmentItem")->trigger();
    QCOMPARE(form->AdListModel()->rowCount(), 3);
    form->hide();
  }
};

QTEST_MAIN(MainFormServiceTest)
#include "main_form_service_test.moc"
