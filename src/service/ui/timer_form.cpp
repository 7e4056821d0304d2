/*
 * Builds a dialog with the PC clock, the device's clock and the daily correction, and holds no
 * logic of its own. Clicks, the field's Return and Esc and the 500 ms timer call core_, which
 * answers through four callbacks that fill the widgets or close the window. Closing takes the same
 * path: Esc, the close box and the button ask core_, and the dialog ends when core_ calls
 * CloseWindow. The callbacks are set once the widgets exist and cleared in the destructor.
 */
#include "service/ui/timer_form.h"

#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include <QCloseEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Unfilled places show as "_" (a blank of "0" would make the field's text
// drop every zero typed, as accessibility tools read it) and the time typed
// reads them as "0" (TypedTime), so a half-typed time is a wrong one, never a
// shorter one.
const QString kTimeMask = QStringLiteral("99.99.9999 99:99:99;_");
// While no time is read the places stay blank: zeros would read as a time.
const QString kNoTimeMask = QStringLiteral("99.99.9999 99:99:99; ");

}  // namespace

TTimerForm::TTimerForm(TAppContext& Context, QWidget* Parent, std::function<TDateTime()> Now)
    : QDialog(Parent), core_(Context, std::move(Now)) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("TimerForm"));
  setWindowTitle(QStringLiteral("Таймер"));

  auto* pcGroup = new QGroupBox(QStringLiteral("Системные дата/время"), this);
  DateTimeLabel = new QLabel(QString::fromStdString(FormatPcTime(core_.Now())), pcGroup);
  DateTimeLabel->setObjectName(QStringLiteral("DateTimeLabel"));
  SetCurrentButton = new QPushButton(QStringLiteral("Установить"), pcGroup);
  SetCurrentButton->setObjectName(QStringLiteral("SetCurrentButton"));
  SetCurrentButton->setToolTip(QStringLiteral("Установка таймера"));
  auto* pcLayout = new QHBoxLayout(pcGroup);
  pcLayout->addWidget(DateTimeLabel, 1);
  pcLayout->addWidget(SetCurrentButton);

  auto* okvGroup = new QGroupBox(QStringLiteral("Таймер регистратора"), this);
  OkvDateTimeEdit = new QLineEdit(okvGroup);
  OkvDateTimeEdit->setObjectName(QStringLiteral("OkvDateTimeEdit"));
  OkvDateTimeEdit->setInputMask(kTimeMask);
  // The 19 characters are the mask's own length: 10 for the date, 1 space and 8 for the time.
  OkvDateTimeEdit->setMaxLength(19);
  OkvDateTimeEdit->setMinimumWidth(OkvDateTimeEdit->fontMetrics().horizontalAdvance(QStringLiteral("00.00.0000 00:00:00")) + 16);
  // The filter gets Return and Esc before the dialog does; otherwise Return would press the
  // default button, which closes the window.
  OkvDateTimeEdit->installEventFilter(this);
  SetTimerButton = new QPushButton(QStringLiteral("Установить"), okvGroup);
  SetTimerButton->setObjectName(QStringLiteral("SetTimerButton"));
  SetTimerButton->setToolTip(QStringLiteral("Установка таймера"));
  CancelTimerButton = new QPushButton(QStringLiteral("Отмена"), okvGroup);
  CancelTimerButton->setObjectName(QStringLiteral("CancelTimerButton"));
  CancelTimerButton->setToolTip(QStringLiteral("Отмена установки таймера"));
  NotReadLabel = new QLabel(okvGroup);
  NotReadLabel->setObjectName(QStringLiteral("NotReadLabel"));
  NotReadLabel->setTextFormat(Qt::PlainText);
  NotReadLabel->setWordWrap(true);
  NotReadLabel->hide();
  auto* okvLayout = new QGridLayout(okvGroup);
  okvLayout->addWidget(OkvDateTimeEdit, 0, 0);
  okvLayout->addWidget(SetTimerButton, 0, 1);
  okvLayout->addWidget(CancelTimerButton, 0, 2);
  okvLayout->addWidget(NotReadLabel, 1, 0, 1, 3);
  okvLayout->setColumnStretch(0, 1);

  auto* correctionGroup = new QGroupBox(QStringLiteral("Суточная коррекция (0.01с)"), this);
  SpinEdit1 = new TSpinEdit(correctionGroup);
  SpinEdit1->setObjectName(QStringLiteral("SpinEdit1"));
  SpinEdit1->setRange(kMinDailyCorrection, kMaxDailyCorrection);
  SpinEdit1->setValue(0);
  Button1 = new QPushButton(QStringLiteral("Установить"), correctionGroup);
  Button1->setObjectName(QStringLiteral("Button1"));
  Button1->setEnabled(false);
  FixButton = new QPushButton(QStringLiteral("Зафиксировать суточный уход"), correctionGroup);
  FixButton->setObjectName(QStringLiteral("FixButton"));
  FixButton->setToolTip(QStringLiteral("Устанавливает текущее расхождение времени, как суточную коррекцию."));
  auto* correctionLayout = new QGridLayout(correctionGroup);
  correctionLayout->addWidget(SpinEdit1, 0, 0);
  correctionLayout->addWidget(Button1, 0, 1);
  correctionLayout->addWidget(FixButton, 1, 0, 1, 2);

  OKButton = new QPushButton(QStringLiteral("Закрыть"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(pcGroup);
  layout->addWidget(okvGroup);
  layout->addWidget(correctionGroup);
  layout->addLayout(buttons);

  Timer = new QTimer(this);
  Timer->setInterval(500);
  connect(Timer, &QTimer::timeout, this, &TTimerForm::TimerTimer);

  core_.ShowDeviceTime = [this](TDateTime t) { ShowDeviceTime(t); };
  core_.DeviceTimeNotRead = [this](const std::string& why) { DeviceTimeNotRead(why); };
  core_.StateChanged = [this] { ShowState(); };
  // QDialog::done is called directly because reject() is overridden to ask core_ again. The timer
  // stops first, so no further poll starts for a closed window.
  core_.CloseWindow = [this] {
    Timer->stop();
    QDialog::done(QDialog::Accepted);
  };
  connect(SetCurrentButton, &QPushButton::clicked, this, [this] { core_.SetCurrentButtonClick(); });
  connect(SetTimerButton, &QPushButton::clicked, this,
          [this] { core_.SetTimerButtonClick(TypedTime()); });
  connect(CancelTimerButton, &QPushButton::clicked, this, [this] { core_.CancelTimerButtonClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { core_.Button1Click(); });
  connect(FixButton, &QPushButton::clicked, this, [this] { core_.FixButtonClick(); });
  connect(OKButton, &QPushButton::clicked, this, [this] { core_.Button5Click(); });
  // valueChanged also fires when ShowState sets the value; updating_ keeps that from going back to
  // core_ as the user's change.
  connect(SpinEdit1, &QSpinBox::valueChanged, this, [this](int v) {
    if (!updating_) core_.SpinEdit1Change(v);
  });
  // Runs after the widgets and callbacks are in place, since it reads core_ and sets three buttons
  // and the spin box.
  ShowState();
  Timer->start();
}

TTimerForm::~TTimerForm() {
  // No callback may reach a half-destroyed window.
  core_.ShowDeviceTime = nullptr;
  core_.DeviceTimeNotRead = nullptr;
  core_.StateChanged = nullptr;
  core_.CloseWindow = nullptr;
}

void TTimerForm::Init(TDateTime T) { core_.Init(T); }

std::string TTimerForm::TypedTime() const {
  // displayText() is used because text() leaves the mask's blanks out. "5_.0_.2024 1_:00:00"
  // becomes "50.00.2024 10:00:00". Under kNoTimeMask the blanks are spaces, which stay spaces.
  return OkvDateTimeEdit->displayText().replace(QLatin1Char('_'), QLatin1Char('0')).toStdString();
}

void TTimerForm::TimerTimer() {
  DateTimeLabel->setText(QString::fromStdString(FormatPcTime(core_.Now())));
  // The timer rests while core_ polls, so a poll that lets events run cannot start a second one
  // inside itself. The 500 ms therefore count from the end of a poll, not from its start.
  Timer->stop();
  core_.TimerTimer();
  // The poll may have closed the window through CloseWindow; starting the timer again would then
  // keep polling behind it.
  if (!core_.Closed()) Timer->start();
}

// The base reject() is not called: the window stays open until core_ calls CloseWindow.
void TTimerForm::reject() {
  // Esc and the close box go the way of "Закрыть".
  core_.Button5Click();
}

void TTimerForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Init may have brought a time before the window showed, but the drift button waits for the next
  // ShowDeviceTime after showing.
  FixButton->setEnabled(false);
}

// A close request is refused at first and handed to core_, which may end the dialog through
// CloseWindow. Once core_ reports Closed the event is accepted, so it does not circle back to
// Button5Click.
void TTimerForm::closeEvent(QCloseEvent* Event) {
  if (core_.Closed()) {
    Event->accept();
    return;
  }
  Event->ignore();
  core_.Button5Click();
}

// Returning true ends the key's handling here. Return and keypad Enter send the typed time, as
// SetTimerButton does, and Esc goes to EditEscape instead of reject(), so neither key closes the
// window from this field.
bool TTimerForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == OkvDateTimeEdit && Event->type() == QEvent::KeyPress) {
    const int key = static_cast<QKeyEvent*>(Event)->key();
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
      core_.SetTimerButtonClick(TypedTime());
      return true;
    }
    if (key == Qt::Key_Escape) {
      core_.EditEscape();
      return true;
    }
  }
  return QDialog::eventFilter(Watched, Event);
}

void TTimerForm::ShowDeviceTime(TDateTime Time) {
  // The caret and the selection stay where the user left them.
  const int caret = OkvDateTimeEdit->cursorPosition();
  // Caret and selection are read before the mask and text are set, because both calls move them.
  // selectionStart() is -1 when nothing is selected, and then just the caret is put back.
  const int start = OkvDateTimeEdit->selectionStart();
  const int length = OkvDateTimeEdit->selectedText().size();
  // An earlier DeviceTimeNotRead may have left kNoTimeMask in place.
  OkvDateTimeEdit->setInputMask(kTimeMask);
  OkvDateTimeEdit->setText(QString::fromStdString(FormatDeviceTime(Time)));
  if (start >= 0 && length > 0)
    OkvDateTimeEdit->setSelection(start, length);
  else
    OkvDateTimeEdit->setCursorPosition(caret);
  FixButton->setEnabled(true);
  // isHidden() tells whether the label itself was hidden, so it is right even before the window
  // shows, when isVisible() would be false for any child.
  if (NotReadLabel->isHidden()) return;
  NotReadLabel->clear();
  NotReadLabel->hide();
  // The room the reason took goes with it.
  if (isVisible()) FitHeightToLayout(*this, heightWithoutReason_);
}

void TTimerForm::DeviceTimeNotRead(const std::string& Why) {
  // No time is shown as the controller's that is not its time now; the drift
  // cannot be taken from one either.
  OkvDateTimeEdit->setInputMask(kNoTimeMask);
  OkvDateTimeEdit->clear();
  FixButton->setEnabled(false);
  // The height is taken only when the label goes from hidden to shown. A second reason in a row
  // would otherwise record the height already grown by the first. It is 0 when the window is not
  // visible yet.
  if (NotReadLabel->isHidden()) heightWithoutReason_ = isVisible() ? height() : 0;
  NotReadLabel->setText(QString::fromStdString(Why));
  NotReadLabel->show();
  // A reason that comes after the window showed gets the lines it needs;
  // before, the window's first layout gives them.
  if (isVisible()) FitHeightToLayout(*this, height());
}

void TTimerForm::ShowState() {
  SetTimerButton->setEnabled(!core_.Polling());
  CancelTimerButton->setEnabled(core_.Polling());
  Button1->setEnabled(core_.CorrectionChanged());
  // The value is set only when it differs, so a state change that leaves the correction alone does
  // not disturb the box while the user edits it.
  if (SpinEdit1->value() != core_.Correction()) {
    updating_ = true;
    SpinEdit1->setValue(core_.Correction());
    updating_ = false;
  }
}
