#include "controller/ui/okv_progress_form.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QThread>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

#include <algorithm>

#include "controller/ui/dialog_frame.h"
#include "controller/ui/keep_restored.h"
#include "controller/ui/opener_window.h"

TOkvProgressForm* OkvProgressForm = nullptr;

namespace {

// The window that was active when a progress window showed; it gets activation
// back when the progress window hides (one operation shows its progress at a time).
QPointer<QWidget> ActiveBeforeProgress;

}  // namespace

namespace {

QString FromCore(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToCore(const QByteArray& bytes) {
  return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QByteArray ToBytes(const std::string& text) { return QByteArray(text.data(), static_cast<qsizetype>(text.size())); }

// The counting mode in which the bar does not advance by itself.
constexpr uint8_t kCountByHand = 2;

}  // namespace

// ---------------------------------------------------------------- TOkvProgressBar

TOkvProgressBar::TOkvProgressBar(QWidget* parent) : QProgressBar(parent) {
  setTextVisible(false);
  Apply();
}

void TOkvProgressBar::SetPosition(int value) {
  position_ = std::clamp(value, 0, max_);
  Apply();
}

void TOkvProgressBar::SetMax(int value) {
  max_ = std::max(value, 0);
  position_ = std::min(position_, max_);
  Apply();
}

void TOkvProgressBar::Apply() {
  // Qt draws a busy indicator for an empty range; the bar of an operation of
  // unknown size stays empty instead.
  setRange(0, max_ > 0 ? max_ : 1);
  setValue(position_);
}

// ---------------------------------------------------------------- TOkvProgressForm

TOkvProgressForm::TOkvProgressForm(QWidget* owner)
    // No parent: ShowProgress disables the other windows, and a child window
    // would be disabled with its parent, Stop button and Escape included.
    // Its close box is "Прервать".
    : QDialog(nullptr, kFixedDialogFlags), owner_(owner) {
  AskCloseBoxOnly(*this);
  setFixedSize(310, 88);
  // Operations also run from modal windows; a plain window shown above one
  // takes no input, and the Stop button must stay reachable.
  setWindowModality(Qt::ApplicationModal);

  Notebook1 = new QStackedWidget(this);
  auto* progressPage = new QWidget(Notebook1);
  progressPage->setObjectName("Progress");
  StatusLabel = new QLabel(progressPage);
  StatusLabel->setTextFormat(Qt::PlainText);
  StatusLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
  ProgressBar = new TOkvProgressBar(progressPage);
  ProgressBar->setFixedHeight(16);
  auto* progressLayout = new QVBoxLayout(progressPage);
  progressLayout->setContentsMargins(8, 8, 8, 2);
  progressLayout->setSpacing(4);
  progressLayout->addWidget(StatusLabel);
  progressLayout->addWidget(ProgressBar);
  WaitLabel = new QLabel(progressPage);
  WaitLabel->setTextFormat(Qt::PlainText);
  WaitLabel->setWordWrap(true);
  WaitLabel->setVisible(false);
  progressLayout->addWidget(WaitLabel);
  progressLayout->addStretch();
  Notebook1->addWidget(progressPage);

  auto* waitPage = new QWidget(Notebook1);
  waitPage->setObjectName("Wait");
  Label1 = new QLabel(QStringLiteral("Ожидание данных от регистратора"), waitPage);
  Label1->setAlignment(Qt::AlignCenter);
  // Blinking must not move anything.
  QSizePolicy keepPlace = Label1->sizePolicy();
  keepPlace.setRetainSizeWhenHidden(true);
  Label1->setSizePolicy(keepPlace);
  auto* waitLayout = new QVBoxLayout(waitPage);
  waitLayout->setContentsMargins(8, 8, 8, 2);
  waitLayout->addWidget(Label1);
  Notebook1->addWidget(waitPage);

  Panel1 = new QFrame(this);
  StopButton = new QPushButton(QStringLiteral("Прервать"), Panel1);
  StopButton->setDefault(true);
  RepeatButton = new QPushButton(QStringLiteral("Повторить"), Panel1);
  RepeatButton->setVisible(false);
  auto* panelLayout = new QHBoxLayout(Panel1);
  panelLayout->setContentsMargins(8, 4, 8, 8);
  panelLayout->addStretch();
  panelLayout->addWidget(RepeatButton);
  panelLayout->addWidget(StopButton);
  panelLayout->addStretch();

  auto* formLayout = new QVBoxLayout(this);
  formLayout->setContentsMargins(0, 0, 0, 0);
  formLayout->setSpacing(0);
  formLayout->addWidget(Notebook1, 1);
  formLayout->addWidget(Panel1);

  Timer1 = new QTimer(this);
  Timer1->setInterval(800);
  WaitShowTimer = new QTimer(this);
  WaitShowTimer->setSingleShot(true);
  WaitShowTimer->setInterval(400);
  connect(WaitShowTimer, &QTimer::timeout, this, [this] { ShowIdWait(); });

  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(RepeatButton, &QPushButton::clicked, this, [this] { RepeatButtonClick(); });
  connect(Notebook1, &QStackedWidget::currentChanged, this, [this](int index) { Notebook1PageChanged(index); });
  connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

  connect(this, &TOkvProgressForm::SendDataQueued, this,
          [this](const QByteArray& data) { OnSendData(ToCore(data)); }, Qt::QueuedConnection);
  connect(this, &TOkvProgressForm::ActionQueued, this,
          [this](int code, const QByteArray& text, int size, int type) {
            DeviceLinkAction(nullptr, static_cast<uint8_t>(code), ToCore(text), size, static_cast<uint8_t>(type));
          },
          Qt::QueuedConnection);
  connect(this, &TOkvProgressForm::IdWaitQueued, this,
          [this](bool waiting, const QByteArray& text) { DeviceLinkIdWait(waiting, ToCore(text)); },
          Qt::QueuedConnection);
  connect(this, &TOkvProgressForm::ReceivePacketQueued, this,
          [this](const QByteArray& packet, const QByteArray& data) {
            DeviceLinkReceivePacket(nullptr, ToCore(packet), ToCore(data));
          },
          Qt::QueuedConnection);

  PortLink.OnSendData = [this](const std::string& data) {
    if (InWindowThread())
      OnSendData(data);
    else
      emit SendDataQueued(ToBytes(data));
  };
  // Runs in the port's reader thread; the window has nothing to do with it.
  PortLink.OnReceiveData = [this](const std::string& data) {
    if (InWindowThread()) OnReceiveData(data);
  };
  DeviceLink.OnAction = [this](TCustomDevice* device, uint8_t code, const std::string& text, int size,
                               uint8_t type) {
    if (InWindowThread())
      DeviceLinkAction(device, code, text, size, type);
    else
      emit ActionQueued(code, ToBytes(text), size, type);
  };
  DeviceLink.OnIdWait = [this](TCustomDevice*, bool waiting, const std::string& text) {
    if (InWindowThread())
      DeviceLinkIdWait(waiting, text);
    else
      emit IdWaitQueued(waiting, ToBytes(text));
  };
  DeviceLink.OnReceivePacket = [this](TCustomDevice* device, const std::string& packet, const std::string& data) {
    if (InWindowThread())
      DeviceLinkReceivePacket(device, packet, data);
    else
      emit ReceivePacketQueued(ToBytes(packet), ToBytes(data));
  };

  KeepRestored(*this);
  FormCreate();
}

TOkvProgressForm::~TOkvProgressForm() {
  // Leave the port and the device first: a reader thread must not reach a
  // window that is going away.
  PortLink.SetPort(nullptr);
  DeviceLink.SetDevice(nullptr);
  EnableDisabledWindows();
  if (OkvProgressForm == this) OkvProgressForm = nullptr;
}

void TOkvProgressForm::FormCreate() { ResetOnAction = true; }

bool TOkvProgressForm::InWindowThread() const { return QThread::currentThread() == thread(); }

void TOkvProgressForm::ShowProgress(const QString& Caption, uint8_t PageIndex, uint16_t Max, uint8_t CountMode) {
  this->CountMode = CountMode;
  // A bar stepped by hand counts the operation's own steps (records tested,
  // adapters read); its commands' announcements would set it back to 0 and to
  // the size of one command each time.
  ResetOnAction = !(CountMode == kCountByHand && Max > 0);
  setWindowTitle(Caption);
  Notebook1->setCurrentIndex(std::min<int>(PageIndex, Notebook1->count() - 1));
  StatusLabel->clear();
  ProgressBar->SetPosition(0);
  ProgressBar->SetMax(Max);

  // Only windows that can take input now are disabled, so a window the
  // program had disabled itself stays so after HideProgress. Windows held from
  // an earlier call without HideProgress are kept: they are disabled already
  // and would otherwise never be enabled again.
  if (QWidget* active = QApplication::activeWindow(); active != nullptr && active != this)
    ActiveBeforeProgress = active;
  if (!DisabledWindows) DisabledWindows.emplace();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window == this || !window->isVisible() || !window->isEnabled()) continue;
    if (window->windowType() == Qt::ToolTip || window->windowType() == Qt::Popup) continue;
    DisabledWindows->push_back({window, window->focusWidget()});
    window->setEnabled(false);
  }

  if (!placed_) {
    if (QScreen* screen = QApplication::primaryScreen())
      move(screen->availableGeometry().center() - rect().center());
    placed_ = true;
  }
  // The window manager keeps the window above the one it belongs to: the
  // modal dialog that runs the operation, else the owner.
  QWidget* above = QApplication::activeModalWidget();
  if (above == this || above == nullptr) above = owner_;
  StandOver(*this, above);
  show();
  raise();
  activateWindow();
  StopButton->setFocus();
  if (QWindow* handle = windowHandle(); handle != nullptr && !filtersWindow_) {
    handle->installEventFilter(this);
    filtersWindow_ = true;
  }
}

void TOkvProgressForm::HideProgress() {
  DeviceLinkIdWait(false, {});
  if (waitRoom_ > 0) {
    waitRoom_ = 0;
    WaitLabel->setVisible(false);
    setFixedSize(310, 88);
  }
  EnableDisabledWindows();
  QWindow* handle = windowHandle();
  const bool active =
      QApplication::activeWindow() == this || (handle != nullptr && QGuiApplication::focusWindow() == handle);
  hide();
  // A hidden window stands over nothing. While it stood over the window
  // below, that window counted as active whenever this one was focused, and
  // asked nothing of the window system to get the focus back (ReturnActivation).
  if (handle != nullptr) handle->setTransientParent(nullptr);
  // ShowProgress asked the window system for activation, and a quick
  // operation may end before the answer comes: the window manager then
  // focuses a window that is no longer shown, and the window that holds the
  // system's focus again hears nothing. So activation is handed back here,
  // and again by event() when such a late answer arrives.
  if (active) ReturnActivation();
  emit ProgressHidden();
}

QWidget* TOkvProgressForm::WindowBack() const {
  QWidget* back = ActiveBeforeProgress != nullptr ? ActiveBeforeProgress.data() : owner_.data();
  return back != nullptr && back->isVisible() ? back : nullptr;
}

void TOkvProgressForm::ReturnActivation() {
  QWidget* back = WindowBack();
  if (back == nullptr) return;
  // Qt's own active window is the one the user sees from here on: its
  // shortcuts work at once, whatever the window system answers.
  QApplication::setActiveWindow(back);
  // Plain keys go to the window the window system has focused last. Its
  // answer to this window's own request for activation may arrive late, when
  // the window has hidden already, and make it the focused one: so the window
  // the user sees asks for the focus again, and gets it even where the window
  // manager holds it there already and answers nothing.
  if (QWindow* handle = back->windowHandle(); handle != nullptr && QGuiApplication::focusWindow() != handle)
    handle->requestActivate();
}

bool TOkvProgressForm::event(QEvent* event) {
  // ShowProgress asks the window system for activation, which may come after
  // a quick operation has already hidden the window: the hidden window would
  // stay the active one, and the program's window keys would be dead until
  // another window took activation.
  if (event->type() == QEvent::WindowActivate && !isVisible()) ReturnActivation();
  return QDialog::event(event);
}

bool TOkvProgressForm::eventFilter(QObject* watched, QEvent* event) {
  // Until the window system's focus is back where the user looks, a key it
  // still delivers here reaches the focused widget of the window shown.
  if (watched == windowHandle() && !isVisible() &&
      (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease))
    if (QWidget* back = WindowBack(); back != nullptr && back->windowHandle() != nullptr) {
      QCoreApplication::sendEvent(back->windowHandle(), event);
      return true;
    }
  return QDialog::eventFilter(watched, event);
}

void TOkvProgressForm::EnableDisabledWindows() {
  if (!DisabledWindows) return;
  for (const TDisabledWindow& disabled : *DisabledWindows) {
    if (!disabled.Window) continue;
    disabled.Window->setEnabled(true);
    if (disabled.Focus && disabled.Focus->window() == disabled.Window) disabled.Focus->setFocus(Qt::OtherFocusReason);
  }
  DisabledWindows.reset();
}

void TOkvProgressForm::SetDevice(TDevice* Device) {
  DeviceLink.SetDevice(Device);
  PortLink.SetPort(Device ? Device->Port() : nullptr);
}

void TOkvProgressForm::Prepare(TDevice* Device) {
  ByteCount = 0;
  SetDevice(Device);
}

void TOkvProgressForm::StepBy(int N) { ProgressBar->SetPosition(ProgressBar->Position() + N); }

void TOkvProgressForm::SetStatusText(const QString& Text) { StatusLabel->setText(Text); }

void TOkvProgressForm::StopButtonClick() {
  if (TDevice* device = DeviceLink.Device()) device->Abort();
}

void TOkvProgressForm::Notebook1PageChanged(int Index) {
  if (Index == 1) Timer1->start();
}

void TOkvProgressForm::Timer1Timer() { Label1->setHidden(!Label1->isHidden()); }

void TOkvProgressForm::OnSendData(const std::string& AData) {
  if (CountMode != 0 || AData.empty()) return;
  const int n = static_cast<int>(AData.size());
  StepBy(n);
  ByteCount += n;
}

void TOkvProgressForm::DeviceLinkAction(TCustomDevice*, uint8_t, const std::string& AActionStr, int AActionSize,
                                        uint8_t AActionType) {
  if (ResetOnAction) {
    ByteCount = 0;
    ProgressBar->SetPosition(0);
    ProgressBar->SetMax(AActionSize);
    CountMode = AActionType;
  }
  SetStatusText(FromCore(AActionStr));
}

void TOkvProgressForm::DeviceLinkIdWait(bool Waiting, const std::string& Text) {
  waitText_ = Waiting ? FromCore(Text) : QString();
  if (!Waiting) {
    WaitShowTimer->stop();
    ShowIdWait();
  } else if (WaitLabel->isVisible()) {
    ShowIdWait();
  } else if (!WaitShowTimer->isActive()) {
    // A wait of a moment is not worth the window changing its size.
    WaitShowTimer->start();
  }
}

void TOkvProgressForm::ShowIdWait() {
  const bool waiting = !waitText_.isEmpty();
  const bool room = waiting || waitRoom_ > 0;
  if (WaitLabel->text() == waitText_ && WaitLabel->isVisible() == room) return;
  WaitLabel->setText(waitText_);
  WaitLabel->setVisible(room);
  // The window grows by the lines the wait takes, and keeps them until it hides.
  const int width = 310;
  const QMargins margins = WaitLabel->parentWidget()->layout()->contentsMargins();
  if (waiting) waitRoom_ = std::max(waitRoom_, WaitLabel->heightForWidth(width - margins.left() - margins.right()) + 4);
  setFixedSize(width, 88 + waitRoom_);
}

void TOkvProgressForm::DeviceLinkReceivePacket(TCustomDevice*, const std::string&, const std::string& AData) {
  const int n = static_cast<int>(AData.size() / 2);
  if (CountMode != 1 || n < 1) return;
  StepBy(n);
  ByteCount += n;
}

void TOkvProgressForm::closeEvent(QCloseEvent* event) {
  // Only HideProgress hides the window; its close box stops the operation.
  event->ignore();
  if (isVisible()) StopButton->click();
}

void TOkvProgressForm::reject() { StopButton->click(); }
