// The self-test window against the simulated LK controller on a pseudo-terminal:
// the countdown that grows with the configuration, the indicator colours from
// the controller's two result bytes (the yellow input/output rule, checks that
// did not run), the retry after an error, the busy controller, the manual read
// that ends the countdown, and the two ways the program opens the window.
#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "editions/current_device.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/routes.h"
#include "controller/ui/led_display.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/qt_user_interface.h"
#include "editions/ui/test_results_form.h"
#include "controller/ui/transaction_pump.h"
#include "controller/user_interface.h"
#include "link/serial_port.h"
#include "sim/okv_simulator.h"
#include "sim/reply_wait.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_service.h"

namespace {

// An LK controller on a pseudo-terminal served by the simulator, installed as
// the program's current controller.
struct TSimController {
  // The handlers are registered before StartPty, so the simulator knows its commands before the
  // port opens the terminal whose name StartPty returns. The port is active before the device
  // receives it, and the globals the window works from are set last, when the device is ready for
  // use.
  TSimController() {
    base = sim::RegisterBaseCommands(sim);
    state = sim::RegisterLKServiceCommands(sim);
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    // The image in memory takes the simulator's serial number, so both sides describe the same
    // controller.
    device.Eprom()->SerialNumber = sim.SerialNumber();
    CurrentDevice = &device;
    CurrentVersion = TVersion{};
  }
  // CurrentDevice is a plain pointer to a member, so it is cleared here before that member is
  // destroyed. The device also lets go of the port, which is a member of its own.
  ~TSimController() {
    CurrentDevice = nullptr;
    CurrentVersion = TVersion{};
    device.SetPort(nullptr);
  }

  // The controller's answer to "0C": bit k of failed = check k failed, bit k
  // of performed = check k ran. Started: a "0B" was seen already.
  void SetSelfTest(uint8_t failed, uint8_t performed, bool started = true, int busyReads = 0) {
    // The lock makes the fields change together for whoever else takes this mutex, so a reply
    // cannot mix an old failed byte with a new performed byte.
    std::lock_guard lock(state->Mutex);
    state->SelfTestFailed = failed;
    state->SelfTestPerformed = performed;
    // The count is raised from 0 to 1 and is never lowered here, so calling again with other bytes
    // keeps the earlier starts. A test that checks Starts() after the window's own start passes
    // false, or the pretended start would be counted too.
    if (started && state->SelfTestsStarted == 0) state->SelfTestsStarted = 1;
    // The number of reads that are answered with busy first: with 1, the first read ends in code
    // 15 and the next one gets the result bytes.
    state->BusyReads = busyReads;
  }
  // This includes the start that SetSelfTest may pretend. Count(0x0B) tells how many start
  // requests really came over the line.
  int Starts() {
    std::lock_guard lock(state->Mutex);
    return state->SelfTestsStarted;
  }
  // Counts the requests the simulator recorded under one command code, so a request sent twice
  // counts twice. The comparison adds 0 or 1 for each request.
  int Count(uint8_t code) const {
    int n = 0;
    for (const auto& request : sim.Requests()) n += request.Code() == code;
    return n;
  }
  // Changes the device's image in memory and sends nothing to the simulator. Old adapters and
  // routes are dropped first, so the result depends on the arguments alone.
  void SetConfiguration(int adapters, int routes) {
    TOkv33042LKEprom* eprom = device.Eprom();
    eprom->ClearAdapters();
    for (int i = 0; i < adapters; ++i) eprom->Adapters.push_back(CreateAdapterOfType(1, eprom));
    eprom->Routes.reset();
    // With 0 routes the pointer stays null, so those rows also cover an image that has no route
    // table.
    if (routes > 0) {
      eprom->Routes = std::make_unique<TOkvRoutes>();
      for (int i = 0; i < routes; ++i) eprom->Routes->AddRoute();
    }
  }

  // Members are destroyed in reverse order: the device first, then the port, and the simulator
  // last, so the pseudo-terminal is still served while the port goes away. Keep this order when
  // adding members.
  sim::TOkvSimulator sim;
  std::shared_ptr<sim::TSimBaseState> base;
  std::shared_ptr<sim::TSimLKServiceState> state;
  TPort port;
  TOkv33042LK device;
};

// Scripted answers to the core's questions, remembering what was asked.
class TScriptedUser : public TUserInterface {
 public:
  struct TQuestion {
    std::string Text;
    std::string Caption;
    unsigned Flags;
  };
  // Installs itself as the program's user interface for as long as it lives. The destructor sets
  // null and does not restore a former one, so two of these must not overlap.
  explicit TScriptedUser(int answer) : answer_(answer) { SetUserInterface(this); }
  ~TScriptedUser() override { SetUserInterface(nullptr); }
  // Every question gets the same answer at once, without a window that would block the test. Tests
  // check Asked to see whether a question came and how it was worded.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    Asked.push_back({text, caption, flags});
    return answer_;
  }
  std::vector<TQuestion> Asked;

 private:
  int answer_;
};

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);

// The colours come in the bit order of the result bytes: Shape1 shows bit 0 and Shape8 shows bit
// 7. A failed byte of 0x08 therefore turns the fourth entry red.
std::vector<QColor> Colors(const TTestResultsForm& form) {
  std::vector<QColor> colors;
  for (TShape* shape : {form.Shape1, form.Shape2, form.Shape3, form.Shape4, form.Shape5, form.Shape6, form.Shape7,
                        form.Shape8})
    colors.push_back(shape->BrushColor());
  return colors;
}

// Joins the colours into one string, so a failed comparison shows the whole row. The background is
// tested first, and an unexpected colour appears as its #rrggbb name.
QString Names(const std::vector<QColor>& colors, const QColor& background) {
  QStringList names;
  for (const QColor& c : colors)
    names << (c == background ? "bg" : c == kLime ? "lime" : c == kRed ? "red" : c == kYellow ? "yellow" : c.name());
  return names.join(' ');
}

}  // namespace

Q_DECLARE_METATYPE(std::string)

class TTestResultsFormTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this before the first test and cleanupTestCase after the last, so one pump serves
  // the whole class.
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void WindowAsCreated();
  void CountdownGrowsWithConfiguration_data();
  void CountdownGrowsWithConfiguration();
  void ReadAfterCountdownShowsControllerVerdicts();
  void IndicatorColours_data();
  void IndicatorColours();
  void SecondReadRecolours();
  void ManualReadStopsCountdown();
  void BusyControllerWaitsAgainSilently();
  void ErrorOffersRetry_data();
  void ErrorOffersRetry();
  void OpenedByStartActionStartsTwice();
  void OpenedWithoutMessageStartsOnce();
  void StopReachableAboveModalWindow();
};

// No simulated controller is set up here: building the window and preparing it must work without
// an exchange.
void TTestResultsFormTest::WindowAsCreated() {
  TTestResultsForm form;
  QCOMPARE(form.windowTitle(), QString("Результаты тестирования"));
  // Its size fixed, as wide as the title bar needs for the caption.
  QCOMPARE(form.minimumSize(), form.maximumSize());
  QCOMPARE(form.height(), 185);
  QVERIFY(form.width() >= std::max(244, TitleBarWidth(form.font(), form.windowTitle())));
  QCOMPARE(form.RunTestButton->text(), QString("Запуск"));
  QVERIFY(form.RunTestButton->isDefault());
  QCOMPARE(form.ReadResultButton->text(), QString("Чтение"));
  QCOMPARE(form.Button3->text(), QString("Закрыть"));
  QCOMPARE(form.Label5->text(),
           QString("Необходимо запустить тест устройства, \nпосле чего выполнить чтение \nрезультатов тестирования."));
  QCOMPARE(form.Timer1->interval(), 1000);
  QVERIFY(!form.Timer1->isActive());
  QCOMPARE(form.RzLEDDisplay1->Caption(), QString("00"));
  // Red is the colour before a read as well as that of a failed check. Later tests use this to
  // tell that a failed or busy read left the indicators alone.
  for (const QColor& c : Colors(form)) QCOMPARE(c, kRed);
  // Label5 is left out because it holds the instruction text checked above. The other eight follow
  // the result bits: RAM is bit 0, the battery bit 3, input/output bit 5 and the base descriptions
  // bit 7.
  const QStringList labels = {form.Label1->text(), form.Label2->text(), form.Label3->text(), form.Label4->text(),
                              form.Label6->text(), form.Label7->text(), form.Label8->text(), form.Label9->text()};
  QCOMPARE(labels, QStringList({"RAM", "Таймер", "Конфигурация", "Батарея", "Память Flash", "Ввод/вывод",
                                "Описание адаптеров", "Описание баз"}));

  form.PrepareTest();
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kEmptyPage));
}

// The rows sit on the steps of the estimate: 37 adapters still take the minimum of 3 seconds and
// 38 take 4. Routes add to adapters, as 100 adapters give 5 and ten routes more give 6. The time
// is not proportional to the routes: one gives 4 seconds, 63 give 5.
void TTestResultsFormTest::CountdownGrowsWithConfiguration_data() {
  QTest::addColumn<int>("adapters");
  QTest::addColumn<int>("routes");
  QTest::addColumn<int>("seconds");
  QTest::newRow("empty image") << 0 << 0 << 3;
  QTest::newRow("37 adapters") << 37 << 0 << 3;
  QTest::newRow("38 adapters") << 38 << 0 << 4;
  QTest::newRow("100 adapters") << 100 << 0 << 5;
  QTest::newRow("100 adapters, 10 routes") << 100 << 10 << 6;
  QTest::newRow("one route adds a second") << 0 << 1 << 4;
  QTest::newRow("63 routes add two") << 0 << 63 << 5;
}

void TTestResultsFormTest::CountdownGrowsWithConfiguration() {
  QFETCH(int, adapters);
  QFETCH(int, routes);
  QFETCH(int, seconds);
  TSimController controller;
  controller.SetConfiguration(adapters, routes);
  // TestTime takes no arguments and needs no window, so the controller must be installed and
  // configured before this call.
  QCOMPARE(TTestResultsForm::TestTime(), seconds);

  TTestResultsForm form;
  form.PrepareTest();
  // The handler is called directly and the window is never shown, because showing it would start
  // the test too and Starts() would be 2.
  form.RunTestButtonClick();
  QCOMPARE(controller.device.LastResult().Code, 0);
  QCOMPARE(controller.Starts(), 1);
  QCOMPARE(form.Countdown, seconds);
  QCOMPARE(form.RzLEDDisplay1->Caption(), QString::asprintf("%02d", seconds));
  QVERIFY(form.Timer1->isActive());
  QVERIFY(!form.RunTestButton->isEnabled());
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kWaitPage));
  form.Timer1->stop();
}

// The whole run on the real timer: start, three seconds of countdown, read.
void TTestResultsFormTest::ReadAfterCountdownShowsControllerVerdicts() {
  TSimController controller;
  controller.SetSelfTest(0x08, 0x7F, false);  // battery failed; base descriptions not run
  // The program reaches the progress window through a global plain pointer, which is set back to
  // null at the end of the test, before this local object is destroyed.
  TOkvProgressForm progress;
  progress.Prepare(&controller.device);
  OkvProgressForm = &progress;
  QStringList statuses;
  // Each status is stored with the progress window's visibility at that moment, which could not be
  // checked after the exchange is over.
  controller.device.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int, uint8_t) {
    statuses << QString::fromStdString(text) + (progress.isVisible() ? " (shown)" : "");
  };

  TTestResultsForm form;
  form.show();  // showing starts the test
  QTRY_COMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kWaitPage));
  QCOMPARE(controller.Starts(), 1);
  QVERIFY(!progress.isVisible());
  QCOMPARE(form.Countdown, 3);
  QVERIFY(form.isEnabled());

  QStringList shown;
  // Connected after the window's own handler, and Qt calls slots in the order of connection. The
  // display is thus read after the tick has lowered it, so a countdown from 3 records 02, 01, 00.
  connect(form.Timer1, &QTimer::timeout, &form, [&] { shown << form.RzLEDDisplay1->Caption(); });
  QTRY_COMPARE_WITH_TIMEOUT(form.Notebook->currentIndex(), int(TTestResultsForm::kResultsPage), 10000);
  QCOMPARE(shown, QStringList({"02", "01", "00"}));
  QVERIFY(!form.Timer1->isActive());
  QVERIFY(form.RunTestButton->isEnabled());
  QCOMPARE(controller.Count(0x0C), 1);
  // Failed 0x08 has bit 3 set, so the fourth indicator is red. Performed 0x7F has bit 7 clear, so
  // the eighth has the background colour although its failed bit is 0.
  QCOMPARE(Names(Colors(form), form.BackgroundColor()), QString("lime lime lime red lime lime lime bg"));
  // The reading text is reported twice although a single 0C request was counted above, so the
  // number of statuses is not the number of requests.
  QCOMPARE(statuses, QStringList({"Запуск тестирования регистратора (shown)", "Чтение результатов тестирования (shown)",
                                  "Чтение результатов тестирования (shown)"}));
  QVERIFY(!progress.isVisible());
  QVERIFY(form.isEnabled());
  OkvProgressForm = nullptr;
}

// The performed bit decides first: when it is clear the indicator takes the background colour.
// Otherwise a set failed bit gives red and a clear one lime. For instance 0x05 sets bits 0 and 2,
// the first and third indicators. With L as the second suffix character, the sixth is yellow when
// passed and background in the other cases.
void TTestResultsFormTest::IndicatorColours_data() {
  QTest::addColumn<QString>("suffix");
  QTest::addColumn<int>("failed");
  QTest::addColumn<int>("performed");
  QTest::addColumn<QString>("colours");
  QTest::newRow("all run and passed") << "a" << 0x00 << 0xFF << "lime lime lime lime lime lime lime lime";
  QTest::newRow("RAM and configuration failed") << "a" << 0x05 << 0xFF << "red lime red lime lime lime lime lime";
  // A passed flag means nothing for a check that did not run.
  QTest::newRow("nothing run") << "a" << 0x00 << 0x00 << "bg bg bg bg bg bg bg bg";
  QTest::newRow("failed but not run") << "" << 0xFF << 0x0F << "red red red red bg bg bg bg";
  QTest::newRow("2L: input/output passed is yellow") << "2L" << 0x00 << 0xFF << "lime lime lime lime lime yellow lime lime";
  QTest::newRow("2l: lower case counts") << "2l" << 0x00 << 0xFF << "lime lime lime lime lime yellow lime lime";
  QTest::newRow("2L: input/output failed is background") << "2L" << 0x20 << 0xFF << "lime lime lime lime lime bg lime lime";
  // 0xDF is 0xFF without bit 5, so input/output alone did not run.
  QTest::newRow("2L: input/output not run is background") << "2L" << 0x00 << 0xDF << "lime lime lime lime lime bg lime lime";
  QTest::newRow("L alone is no second character") << "L" << 0x20 << 0xFF << "lime lime lime lime lime red lime lime";
  QTest::newRow("L first is not second") << "La" << 0x00 << 0xFF << "lime lime lime lime lime lime lime lime";
}

void TTestResultsFormTest::IndicatorColours() {
  QFETCH(QString, suffix);
  QFETCH(int, failed);
  QFETCH(int, performed);
  QFETCH(QString, colours);
  TSimController controller;
  controller.SetSelfTest(static_cast<uint8_t>(failed), static_cast<uint8_t>(performed));
  // This must come after the controller is built, because its constructor resets CurrentVersion,
  // and before the window is prepared, because YellowIO is checked right after that.
  CurrentVersion.Suffix = suffix.toStdString();

  TTestResultsForm form;
  form.PrepareTest();
  // The size is tested before the second character is read, so an empty or one-letter suffix gives
  // false.
  QCOMPARE(form.YellowIO, suffix.size() >= 2 && suffix[1].toUpper() == 'L');
  form.ReadResultButtonClick();
  QCOMPARE(controller.device.LastResult().Code, 0);
  QCOMPARE(Names(Colors(form), form.BackgroundColor()), colours);
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kResultsPage));
}

void TTestResultsFormTest::SecondReadRecolours() {
  TSimController controller;
  controller.SetSelfTest(0x00, 0xFF);
  TTestResultsForm form;
  form.PrepareTest();
  form.ReadResultButtonClick();
  QCOMPARE(Names(Colors(form), form.BackgroundColor()), QString("lime lime lime lime lime lime lime lime"));
  // 0x82 sets bits 1 and 7, but 0x7F says that check 7 did not run. The second indicator turns
  // from lime to red, and the eighth goes from lime to background, so no colour of the first read
  // remains.
  controller.SetSelfTest(0x82, 0x7F);
  form.ReadResultButtonClick();
  QCOMPARE(Names(Colors(form), form.BackgroundColor()), QString("lime red lime lime lime lime lime bg"));
}

// A read by hand during the countdown ends it: the tick must not read again.
void TTestResultsFormTest::ManualReadStopsCountdown() {
  TSimController controller;
  controller.SetSelfTest(0x00, 0xFF, false);
  TTestResultsForm form;
  form.PrepareTest();
  form.RunTestButtonClick();
  QVERIFY(form.Timer1->isActive());

  QTest::mouseClick(form.ReadResultButton, Qt::LeftButton);
  QVERIFY(!form.Timer1->isActive());
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kResultsPage));
  QVERIFY(form.RunTestButton->isEnabled());
  QTest::qWait(3500);  // longer than the countdown was
  // A tick left over from the countdown would have sent a second 0C by now.
  QCOMPARE(controller.Count(0x0C), 1);
  QCOMPARE(controller.Starts(), 1);
}

void TTestResultsFormTest::BusyControllerWaitsAgainSilently() {
  TSimController controller;
  controller.SetSelfTest(0x02, 0xFF, true, 1);
  // A question would be answered with Cancel and recorded, so the empty list below proves that the
  // busy reply was handled without asking.
  TScriptedUser user(mb::IdCancel);
  TTestResultsForm form;
  form.PrepareTest();
  form.RunTestButtonClick();
  // The ticks are called by hand, which saves the real seconds. The third one brings the countdown
  // from 3 to 0 and reads, and the busy reply sets it back to 3.
  for (int i = 0; i < 3; ++i) form.Timer1Timer();
  QCOMPARE(controller.device.LastResult().Code, 15);
  QVERIFY(user.Asked.empty());
  QCOMPARE(form.Countdown, 3);
  QCOMPARE(form.RzLEDDisplay1->Caption(), QString("03"));
  QVERIFY(form.Timer1->isActive());
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kWaitPage));
  for (const QColor& c : Colors(form)) QCOMPARE(c, kRed);  // untouched

  // The one busy reply is used up, so the read at the end of this second countdown succeeds.
  // Failed 0x02 is bit 1, the second indicator.
  for (int i = 0; i < 3; ++i) form.Timer1Timer();
  QCOMPARE(controller.device.LastResult().Code, 0);
  QVERIFY(!form.Timer1->isActive());
  QCOMPARE(Names(Colors(form), form.BackgroundColor()), QString("lime red lime lime lime lime lime lime"));
}

void TTestResultsFormTest::ErrorOffersRetry_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("Retry") << mb::IdRetry;
  QTest::newRow("Cancel") << mb::IdCancel;
}

// The controller has no result before a start: the read fails with a message
// that offers Retry and Cancel, and the indicators stay as they were.
void TTestResultsFormTest::ErrorOffersRetry() {
  QFETCH(int, answer);
  TSimController controller;
  // With started false the count of starts stays 0, which makes the simulator refuse the read with
  // code 104.
  controller.SetSelfTest(0x00, 0xFF, false);
  TScriptedUser user(answer);
  TTestResultsForm form;
  form.PrepareTest();
  form.ReadResultButtonClick();

  QCOMPARE(controller.device.LastResult().Code, 104);
  QCOMPARE(int(user.Asked.size()), 1);
  QCOMPARE(QString::fromStdString(user.Asked[0].Caption), QString("Ошибка"));
  QCOMPARE(user.Asked[0].Flags, 5u);
  QVERIFY(QString::fromStdString(user.Asked[0].Text).contains("данные отсутствуют"));
  for (const QColor& c : Colors(form)) QCOMPARE(c, kRed);
  // Retry does not read again at once: it begins a new countdown, at whose end the next read would
  // come. Cancel leaves the timer stopped and the start button usable.
  QCOMPARE(form.Timer1->isActive(), answer == mb::IdRetry);
  if (answer == mb::IdRetry) {
    QCOMPARE(form.Countdown, 3);
    QCOMPARE(form.RzLEDDisplay1->Caption(), QString("03"));
    QVERIFY(!form.RunTestButton->isEnabled());
    form.Timer1->stop();
  } else {
    QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kEmptyPage));
    QVERIFY(form.RunTestButton->isEnabled());
  }
  // Retry waits and reads again but sends no new 0B, so the count stays 0 for both answers.
  QCOMPARE(controller.Starts(), 0);
}

// The start action posts the start message before the modal show: the test is
// started when the window shows, and again with a 3-second countdown when the
// message comes, never two exchanges at once.
void TTestResultsFormTest::OpenedByStartActionStartsTwice() {
  TSimController controller;
  controller.SetConfiguration(100, 0);
  TOkvProgressForm progress;
  progress.Prepare(&controller.device);
  OkvProgressForm = &progress;

  TTestResultsForm form;
  form.PrepareTest();
  // The event waits in the queue until exec() runs the event loop. Qt owns it from here on and
  // deletes it after delivery.
  QCoreApplication::postEvent(&form, new QEvent(TTestResultsForm::WMStartTestEvent));
  // The countdown each start finds: the second start comes after the first
  // one's exchange has set its countdown.
  QList<int> countdowns;
  controller.device.OnAction = [&](TCustomDevice*, uint8_t, const std::string& text, int, uint8_t) {
    if (text == "Запуск тестирования регистратора") countdowns << form.Countdown;
  };
  QTimer probe;
  probe.setInterval(20);
  connect(&probe, &QTimer::timeout, &form, [&] {
    // The simulator counts a start when it handles the request, which may be before the window has
    // its reply. Waiting until the progress window is hidden as well lets the second exchange
    // finish before the click.
    if (controller.Starts() >= 2 && !progress.isVisible()) form.Button3->click();
  });
  probe.start();
  QTimer::singleShot(60000, &form, [&] { form.reject(); });  // a safety net only
  const int result = form.exec();

  QCOMPARE(result, int(QDialog::Rejected));
  QCOMPARE(controller.Count(0x0B), 2);
  // The first start finds 0, since nothing was counted yet. The second finds 5, the time for 100
  // adapters, and then replaces it with the fixed 3 checked below.
  QCOMPARE(countdowns, QList<int>({0, 5}));
  QCOMPARE(form.Countdown, 3);
  QCOMPARE(form.Notebook->currentIndex(), int(TTestResultsForm::kWaitPage));
  QVERIFY(!form.Timer1->isActive());  // closing ends the countdown
  QVERIFY(!progress.isVisible());
  QVERIFY(form.isEnabled());
  OkvProgressForm = nullptr;
}

// The counterpart of the test above: no start message is posted, so the start made by showing the
// window is the sole one and its 5 seconds for 100 adapters stay.
void TTestResultsFormTest::OpenedWithoutMessageStartsOnce() {
  TSimController controller;
  controller.SetConfiguration(100, 0);
  TTestResultsForm form;
  form.PrepareTest();
  QTimer probe;
  probe.setInterval(20);
  connect(&probe, &QTimer::timeout, &form, [&] {
    // The wait page appears once the start has succeeded. The probe looks every 20 ms, so the
    // window closes before the first one-second tick and Countdown is still 5.
    if (form.Notebook->currentIndex() == TTestResultsForm::kWaitPage) form.Button3->click();
  });
  probe.start();
  QTimer::singleShot(60000, &form, [&] { form.reject(); });  // a safety net only
  QCOMPARE(form.exec(), int(QDialog::Rejected));
  QCOMPARE(controller.Starts(), 1);
  QCOMPARE(form.Countdown, 5);
  QVERIFY(!form.Timer1->isActive());
}

// A read started from the running modal window can be stopped in the progress
// window: the click goes through the window system's modality rules, as a
// user's would, and ends the wait long before the time-out.
void TTestResultsFormTest::StopReachableAboveModalWindow() {
  TSimController controller;
  controller.SetSelfTest(0x00, 0xFF);
  // The long time-out separates the two ways the read can end: without a stop it would last about
  // a minute.
  controller.device.SetTimeOutMs(60000);
  controller.device.Transactions = 1;
  TOkvProgressForm progress;
  progress.Prepare(&controller.device);
  OkvProgressForm = &progress;

  TTestResultsForm form;
  form.PrepareTest();
  // These values cannot pass the checks, so the test fails if the timer's code below never runs.
  int code = -1;
  qint64 elapsed = -1;
  bool modal = false;
  // The delay lets exec() make the window modal and the start on showing finish while the
  // simulator still answers.
  QTimer::singleShot(300, &form, [&] {
    modal = QApplication::activeModalWidget() == &form;
    // Without this the countdown would make a read of its own beside the one under test.
    form.Timer1->stop();
    sim::TSimFaults faults;
    faults.Silent = true;
    controller.sim.SetFaults(faults);
    // Scheduled before the read, because ReadResultButtonClick returns only when the exchange has
    // ended. The click therefore arrives while the read is waiting for the silent controller.
    QTimer::singleShot(500, &progress, [&] {
      // The click goes to the native window handle and not to the button, since a click sent
      // straight to a widget would skip the modal blocking. The button's centre is converted to
      // the window's coordinates for that.
      QTest::mouseClick(progress.windowHandle(), Qt::LeftButton, {},
                        progress.StopButton->mapTo(&progress, progress.StopButton->rect().center()));
    });
    QElapsedTimer clock;
    clock.start();
    form.ReadResultButtonClick();
    elapsed = clock.elapsed();
    code = controller.device.LastResult().Code;
    form.reject();
  });
  // This is longer than the 60-second time-out, so a stop that does not work shows up as a slow
  // read and not as a window closed by the net.
  QTimer::singleShot(120000, &form, [&] { form.reject(); });  // a safety net only
  form.exec();

  QVERIFY(modal);
  // The device reports an exchange ended by the stop button as code 6.
  QCOMPARE(code, 6);
  // Ended by the stop, not by the time-out.
  QVERIFY2(elapsed < 60000, qPrintable(QString("stopped after %1 ms").arg(elapsed)));
  QVERIFY(!progress.isVisible());
  OkvProgressForm = nullptr;
}

// Supplies main with the application object that widgets need and runs the private slots. The moc
// file is included below because the class with Q_OBJECT is defined in this source file and not in
// a header.
QTEST_MAIN(TTestResultsFormTest)
#include "test_results_form_test.moc"
