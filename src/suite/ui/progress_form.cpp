#include "suite/ui/progress_form.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "controller/device.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/qt_user_interface.h"
#include "suite/action_execute_thread.h"
#include "suite/suite_api.h"

QPointer<TProgressForm> ProgressForm;

namespace {
// The bar's least width, whatever the caption.
constexpr int kBarWidth = 360;
}  // namespace

TProgressForm& EnsureProgressForm(QWidget* Owner) {
  if (ProgressForm == nullptr) ProgressForm = new TProgressForm(Owner);
  return *ProgressForm;
}

TProgressForm::TProgressForm(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(QStringLiteral("Процесс выполнения"));
  // A dialog frame with no minimise or maximise button: its close box is "Прервать".
  AskCloseBoxOnly(*this);

  BusyLabel = new QLabel(this);
  BusyLabel->setObjectName(QStringLiteral("BusyLabel"));
  BusyLabel->hide();
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setRange(0, 100);
  ProgressBar->setValue(0);
  ProgressBar->setTextVisible(false);
  ProgressBar->setMinimumWidth(kBarWidth);
  BreakBtn = new QPushButton(QStringLiteral("Прервать"), this);
  BreakBtn->setObjectName(QStringLiteral("BreakBtn"));
  BreakBtn->setAutoDefault(false);
  Timer = new QTimer(this);
  Timer->setObjectName(QStringLiteral("Timer"));
  Timer->setInterval(300);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(BreakBtn);
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BusyLabel);
  layout->addWidget(ProgressBar);
  layout->addLayout(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);

  connect(BreakBtn, &QPushButton::clicked, this, &TProgressForm::BreakBtnClick);
  connect(Timer, &QTimer::timeout, this, &TProgressForm::TimerTimer);
}

TProgressForm::~TProgressForm() = default;

void TProgressForm::StepIt() {
  int next = ProgressBar->value() + Step;
  if (next > ProgressBar->maximum()) next = ProgressBar->minimum();  // the classic bar wraps
  ProgressBar->setValue(next);
}

void TProgressForm::FormShow() {
  Aborted = 0;
  closing_ = false;
  // The caption names the device the action works on: the window is as wide
  // as the title bar needs to show it whole.
  const QMargins margins = layout()->contentsMargins();
  ProgressBar->setMinimumWidth(std::max(kBarWidth, TitleBarWidth(font(), windowTitle()) - margins.left() - margins.right()));
  adjustSize();
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    move(screen->availableGeometry().center() - rect().center());
}

void TProgressForm::TimerTimer() {
  if (Thread == nullptr) return;
  if (Thread->Finished()) {
    done(QDialog::Accepted);
    return;
  }
  if (ActionObject != nullptr) {
    try {
      ProgressBar->setValue(ActionObject->Progress());
    } catch (const std::exception&) {
      // A progress the suite cannot tell leaves the bar where it is.
    }
  }
}

void TProgressForm::FormClose() {
  if (closing_) return;
  closing_ = true;
  Timer->stop();
  if (ActionObject != nullptr) {
    try {
      ActionObject->Stop();
    } catch (const std::exception&) {
      // The action has ended or cannot be reached; the worker ends either way.
    }
  }
  ActionObject.reset();
}

void TProgressForm::BreakBtnClick() {
  if (!BreakBtn->isEnabled()) return;
  Aborted = -1;
  if (Device != nullptr) Device->Abort();
  // In a modal showing the button ends the window; a modeless one stays for its user to hide.
  if (isModal() && isVisible()) done(QDialog::Rejected);
}

void TProgressForm::showEvent(QShowEvent* event) {
  FormShow();
  QDialog::showEvent(event);
}

void TProgressForm::hideEvent(QHideEvent* event) {
  FormClose();
  QDialog::hideEvent(event);
}

void TProgressForm::closeEvent(QCloseEvent* event) {
  // The window system's close (Alt+F4) counts as "Прервать".
  // A modeless window stays for its user to hide.
  BreakBtnClick();
  event->ignore();
}

void TProgressForm::reject() { BreakBtnClick(); }
