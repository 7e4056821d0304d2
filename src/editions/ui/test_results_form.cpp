/*
 * Runs the self-test window as a cycle: start the controller's test, count the seconds down, read
 * the result, colour the indicators. Showing the window posts FormShowEvent, whose handler starts
 * the first test; the one-second timer then leads to the same read as the button. Both commands go
 * through Exchange(), where exchanging_ keeps a second one out and startPending_ holds a start
 * message back. A controller that is still testing, or an error the user retries, leads to another
 * countdown and another read. PrepareTest() has to run before a result is shown, because
 * ShowResult() depends on its YellowIO.
 */
#include "editions/ui/test_results_form.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

#include "controller/routes.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/led_display.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/user_interface.h"
#include "editions/current_device.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

const QColor kLime(0x00, 0xFF, 0x00);
const QColor kRed(0xFF, 0x00, 0x00);
const QColor kYellow(0xFF, 0xFF, 0x00);

constexpr int kRestartSeconds = 3;

// The passed flag of each indicator, in indicator order; the tested flags
// follow at 14 + indicator.
constexpr std::array<size_t, 8> kPassedElement = {0, 1, 9, 3, 10, 11, 12, 13};
// The configuration indicator, number 2, thus takes its passed flag from element 9 and its tested
// flag from element 16.
constexpr size_t kTestedElement = 14;
constexpr size_t kIoIndicator = 5;

QString TwoDigits(int value) { return QString::asprintf("%.2d", value); }

void ShowProgress(const QString& caption) {
  if (OkvProgressForm) OkvProgressForm->ShowProgress(caption, 0, 0, 2);
}

void HideProgress() {
  if (OkvProgressForm) OkvProgressForm->HideProgress();
}

}  // namespace

// ---------------------------------------------------------------- TShape

TShape::TShape(QWidget* parent) : QWidget(parent), brush_(kRed) { setFixedSize(10, 10); }

void TShape::SetBrushColor(const QColor& Color) {
  brush_ = Color;
  update();
}

void TShape::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(Qt::black, 1));
  painter.setBrush(brush_);
  painter.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---------------------------------------------------------------- TTestResultsForm

TTestResultsForm::TTestResultsForm(QWidget* parent)
    : QDialog(parent, kFixedDialogFlags) {
  setWindowTitle(QStringLiteral("Результаты тестирования"));

  // The pages must be added in the order of kResultsPage, kEmptyPage and kWaitPage, since
  // setCurrentIndex() selects them by position.
  Notebook = new QStackedWidget(this);

  // Page 0: the indicators.
  auto* resultsPage = new QWidget(Notebook);
  resultsPage->setObjectName("Results");
  GroupBox1 = new QGroupBox(QStringLiteral("Регистратор"), resultsPage);
  auto* rows = new QGridLayout(GroupBox1);
  rows->setContentsMargins(4, 4, 2, 4);
  rows->setHorizontalSpacing(4);
  rows->setVerticalSpacing(1);
  // The label numbers skip 5, which is the instruction text on the second page: from the fifth row
  // on, Shape5 goes with Label6 and Shape8 with Label9. The row order is also the indicator order
  // that ShowResult() uses.
  const std::array<std::pair<QLabel**, TShape**>, 8> indicators = {{{&Label1, &Shape1},
                                                                    {&Label2, &Shape2},
                                                                    {&Label3, &Shape3},
                                                                    {&Label4, &Shape4},
                                                                    {&Label6, &Shape5},
                                                                    {&Label7, &Shape6},
                                                                    {&Label8, &Shape7},
                                                                    {&Label9, &Shape8}}};
  const std::array<QString, 8> captions = {QStringLiteral("RAM"),          QStringLiteral("Таймер"),
                                           QStringLiteral("Конфигурация"), QStringLiteral("Батарея"),
                                           QStringLiteral("Память Flash"), QStringLiteral("Ввод/вывод"),
                                           QStringLiteral("Описание адаптеров"), QStringLiteral("Описание баз")};
  for (size_t i = 0; i < indicators.size(); ++i) {
    auto* label = new QLabel(captions[i], GroupBox1);
    auto* shape = new TShape(GroupBox1);
    *indicators[i].first = label;
    *indicators[i].second = shape;
    rows->addWidget(label, static_cast<int>(i), 0);
    rows->addWidget(shape, static_cast<int>(i), 1, Qt::AlignCenter);
  }
  rows->setColumnStretch(0, 1);
  auto* resultsLayout = new QVBoxLayout(resultsPage);
  resultsLayout->setContentsMargins(0, 0, 0, 0);
  resultsLayout->addWidget(GroupBox1);
  Notebook->addWidget(resultsPage);

  // Page 1: what to do.
  auto* emptyPage = new QWidget(Notebook);
  emptyPage->setObjectName("Empty");
  Label5 = new QLabel(emptyPage);
  Label5->setTextFormat(Qt::PlainText);
  // The text keeps its line breaks; the label wraps further where it must.
  Label5->setText(QStringLiteral("Необходимо запустить тест устройства, \r\nпосле чего выполнить чтение \r\n"
                                 "результатов тестирования.")
                      .replace(QLatin1String("\r\n"), QLatin1String("\n")));
  Label5->setAlignment(Qt::AlignCenter);
  Label5->setWordWrap(true);
  QPalette red = Label5->palette();
  red.setColor(QPalette::WindowText, kRed);
  Label5->setPalette(red);
  auto* emptyLayout = new QVBoxLayout(emptyPage);
  emptyLayout->setContentsMargins(0, 0, 0, 0);
  emptyLayout->addWidget(Label5);
  Notebook->addWidget(emptyPage);

  // Page 2: the countdown.
  auto* waitPage = new QWidget(Notebook);
  waitPage->setObjectName("Wait");
  RzLEDDisplay1 = new TLedDisplay(2, waitPage);
  RzLEDDisplay1->SetCaption(QStringLiteral("00"));
  RzLEDDisplay1->setFixedSize(90, 90);
  auto* waitLayout = new QVBoxLayout(waitPage);
  waitLayout->setContentsMargins(0, 0, 0, 0);
  waitLayout->addWidget(RzLEDDisplay1, 0, Qt::AlignCenter);
  Notebook->addWidget(waitPage);

  RunTestButton = new QPushButton(QStringLiteral("Запуск"), this);
  RunTestButton->setDefault(true);
  ReadResultButton = new QPushButton(QStringLiteral("Чтение"), this);
  Button3 = new QPushButton(QStringLiteral("Закрыть"), this);
  for (QPushButton* button : {RunTestButton, ReadResultButton, Button3}) {
    button->setAutoDefault(false);
    button->setFixedWidth(66);
  }
  RunTestButton->setDefault(true);

  auto* buttons = new QVBoxLayout;
  buttons->setSpacing(6);
  buttons->addWidget(RunTestButton);
  buttons->addWidget(ReadResultButton);
  buttons->addStretch();
  buttons->addWidget(Button3);

  auto* formLayout = new QHBoxLayout(this);
  formLayout->setContentsMargins(6, 8, 6, 8);
  formLayout->setSpacing(6);
  formLayout->addWidget(Notebook, 1);
  formLayout->addLayout(buttons);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);

  connect(RunTestButton, &QPushButton::clicked, this, [this] { RunTestButtonClick(); });
  connect(ReadResultButton, &QPushButton::clicked, this, [this] { ReadResultButtonClick(); });
  // The cancel button: closes the window with Cancel (Escape does the same).
  connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  // The window keeps its size unless the desktop's font needs more room, for
  // its controls or for the title bar to show its caption whole.
  setFixedSize(QSize(std::max(244, TitleBarWidth(font(), windowTitle())), 185).expandedTo(formLayout->minimumSize()));
  if (QScreen* screen = QApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

TTestResultsForm::~TTestResultsForm() = default;

QColor TTestResultsForm::BackgroundColor() const { return palette().color(QPalette::Window); }

template <class F>
bool TTestResultsForm::Exchange(F&& body) {
  if (exchanging_) return false;
  exchanging_ = true;
  body();
  exchanging_ = false;
  // A start message that came while the controller was busy is handled now,
  // from the event queue, as it would have been without the exchange.
  if (startPending_) {
    // Cleared before posting, so several start messages during one exchange give a single new
    // start.
    startPending_ = false;
    QCoreApplication::postEvent(this, new QEvent(WMStartTestEvent));
  }
  return true;
}

void TTestResultsForm::PrepareTest() {
  Notebook->setCurrentIndex(kEmptyPage);
  const std::string& suffix = CurrentVersion.Suffix;
  // Only the second character counts, in either case: a suffix "XL" gives true, "LX" or a lone "L"
  // false.
  YellowIO = suffix.size() >= 2 && (suffix[1] == 'L' || suffix[1] == 'l');
}

// A negative Seconds asks for TestTime(). The countdown is set only after the start command has
// returned, so its seconds run from then; it also runs without a CurrentDevice, and the read at
// its end then finds no device and stops quietly.
void TTestResultsForm::StartTest(int Seconds) {
  Exchange([&] {
    ShowProgress(QStringLiteral("Работа с регистратором"));
    if (CurrentDevice) CurrentDevice->StartSelfTest();
    HideProgress();
    // Errors of the start stay in the device's result: the read that follows
    // the countdown reports the controller's state.
    StartCountdown(Seconds < 0 ? TestTime() : Seconds);
    Notebook->setCurrentIndex(kWaitPage);
  });
}

void TTestResultsForm::WMStartTest() { StartTest(kRestartSeconds); }

void TTestResultsForm::RunTestButtonClick() { StartTest(-1); }

void TTestResultsForm::FormShow() { RunTestButtonClick(); }

int TTestResultsForm::TestTime() {
  int s = 3;
  TOkv33042LKEprom* eprom = CurrentDevice ? CurrentDevice->Eprom() : nullptr;
  if (eprom) {
    // With 100 adapters and 70 routes: 100 / 38 + 3 = 5, then 70 / 63 + 1 = 2 more, 7 seconds in
    // all. With no device or no image the wait stays 3.
    s = static_cast<int>(eprom->Adapters.size()) / 38 + 3;
    if (eprom->HasRoutes()) s += eprom->Routes->Count() / 63 + 1;
  }
  return std::max(3, s);
}

void TTestResultsForm::StartCountdown(int Seconds) {
  Countdown = Seconds;
  RzLEDDisplay1->SetCaption(TwoDigits(Seconds));
  // Starting a timer that already runs restarts its interval, so the first tick comes a full
  // second from now. ReadResultButton stays enabled, so the user can cut the wait short.
  Timer1->start();
  RunTestButton->setEnabled(false);
}

// From 3 the display goes 02, 01, 00 and the read comes with the third tick. Zero can be reached
// while a new start is still in its exchange: the read is then dropped, but that start sets the
// countdown again when its command returns.
void TTestResultsForm::Timer1Timer() {
  --Countdown;
  RzLEDDisplay1->SetCaption(TwoDigits(Countdown));
  if (Countdown <= 0) {
    Timer1->stop();
    ReadResultButtonClick();
  }
}

void TTestResultsForm::ReadResultButtonClick() {
  // Checked before the timer is stopped, so a dropped read leaves a running countdown alone.
  if (exchanging_) return;
  // A read by hand ends the countdown: its tick must not read (and perhaps
  // start the test) a second time.
  Timer1->stop();
  Exchange([&] {
    ShowProgress(QString());
    // Kept for the whole read: the exchange pumps events, and the result code and error message
    // below must come from the object that did the reading.
    TOkv33042LK* device = CurrentDevice;
    if (device) {
      device->DoAction(0, "Чтение результатов тестирования", 2, 1);
      device->DetailStart();
      device->ReadSelfTestResult(TestResult);
      device->DetailDone();
    }
    HideProgress();

    // No device counts as code 1: not a success, not 15, and without a message, so the window
    // stays on its page with the timer stopped.
    const int code = device ? device->LastResult().Code : 1;
    if (code != 0) {
      if (code == 15) {
        // Still testing: wait a little more, without a word.
        StartCountdown(kRestartSeconds);
        QApplication::beep();
      } else if (device && device->ShowError("Ошибка", "", mb::RetryCancel, {}) == mb::IdRetry) {
        // The retry waits and reads again; it does not start the self-test a second time.
        StartCountdown(kRestartSeconds);
        QApplication::beep();
      }
      // Leaves only the lambda: Exchange() still clears its flag and handles a held-back start.
      return;
    }
    ShowResult();
    Notebook->setCurrentIndex(kResultsPage);
    RunTestButton->setEnabled(true);
    QApplication::beep();
  });
}

void TTestResultsForm::ShowResult() {
  const std::array<TShape*, 8> shapes = {Shape1, Shape2, Shape3, Shape4, Shape5, Shape6, Shape7, Shape8};
  const QColor background = BackgroundColor();
  for (size_t i = 0; i < shapes.size(); ++i) {
    const bool tested = TestResult[kTestedElement + i];
    const bool passed = TestResult[kPassedElement[i]];
    QColor color;
    // With YellowIO this indicator shows yellow for a passed check and the background for a failed
    // or skipped one, so a result never turns it red. Elsewhere tested and passed is lime, tested
    // and failed red, not tested background.
    if (i == kIoIndicator && YellowIO)
      color = tested && passed ? kYellow : background;
    else
      color = !tested ? background : passed ? kLime : kRed;
    shapes[i]->SetBrushColor(color);
  }
}

void TTestResultsForm::done(int result) {
  // A tick after the window closed would talk to the controller for nobody.
  Timer1->stop();
  QDialog::done(result);
}

bool TTestResultsForm::event(QEvent* event) {
  if (event->type() == FormShowEvent) {
    FormShow();
    return true;
  }
  if (event->type() == WMStartTestEvent) {
    // StartTest() would be refused by Exchange() now, and the message lost, so it is noted for the
    // end of the exchange.
    if (exchanging_)
      startPending_ = true;
    else
      WMStartTest();
    return true;
  }
  return QDialog::event(event);
}

// A spontaneous show comes from the window system, as when a minimised window is restored, and
// must not start the test again.
void TTestResultsForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // The test starts once the window is up and its modal loop runs, ahead of
  // any message posted before the show.
  if (!event->spontaneous()) QCoreApplication::postEvent(this, new QEvent(FormShowEvent), Qt::HighEventPriority);
}
