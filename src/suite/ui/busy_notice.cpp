#include "suite/ui/busy_notice.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include "suite/suite_busy.h"
#include "suite/ui/progress_form.h"

namespace {

// One wait at a time: suite calls of the window thread do not overlap.
struct TNotice {
  QPointer<QWidget> Owner;
  QPointer<TProgressForm> Form;  // the window that says it
  bool Waiting = false;
  bool ShownForWait = false;     // the window was shown for this wait only
  bool BreakEnabled = true;
  // The bar as the wait found it: it moves while the wait lasts, whichever
  // window says it, and is given back afterwards.
  int BarMinimum = 0, BarMaximum = 100, BarValue = 0;
};

TNotice& Notice() {
  static TNotice notice;
  return notice;
}

// The suite progress window up now, if any.
TProgressForm* VisibleProgressForm() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* f = qobject_cast<TProgressForm*>(w); f != nullptr && f->isVisible()) return f;
  return nullptr;
}

void Begin(TNotice& N) {
  N.Waiting = true;
  N.Form = VisibleProgressForm();
  N.ShownForWait = N.Form == nullptr;
  if (N.ShownForWait) {
    if (N.Owner == nullptr) return;
    N.Form = &EnsureProgressForm(N.Owner);
    N.Form->setWindowTitle(QStringLiteral("Процесс выполнения"));
    N.Form->ProgressBar->setRange(0, 100);
    N.Form->ProgressBar->setValue(0);
  }
  QProgressBar& bar = *N.Form->ProgressBar;
  N.BarMinimum = bar.minimum();
  N.BarMaximum = bar.maximum();
  N.BarValue = bar.value();
  bar.setRange(0, 0);  // busy, no end known
  N.BreakEnabled = N.Form->BreakBtn->isEnabled();
  N.Form->BreakBtn->setEnabled(false);
  N.Form->BusyLabel->setText(QString::fromUtf8(kSuiteBusyNotice));
  N.Form->BusyLabel->show();
  if (N.ShownForWait) N.Form->show();
}

void End(TNotice& N) {
  N.Waiting = false;
  if (N.Form == nullptr) return;
  N.Form->BusyLabel->hide();
  N.Form->BreakBtn->setEnabled(N.BreakEnabled);
  N.Form->ProgressBar->setRange(N.BarMinimum, N.BarMaximum);
  N.Form->ProgressBar->setValue(N.BarValue);
  if (N.ShownForWait) N.Form->hide();
  N.Form->adjustSize();
  N.Form = nullptr;
}

void OnBusy(int ElapsedMs) {
  QCoreApplication* app = QCoreApplication::instance();
  // A suite call of a worker thread (an action) has no window to tell.
  if (app == nullptr || QThread::currentThread() != app->thread()) return;
  TNotice& n = Notice();
  if (ElapsedMs == kSuiteBusyEnded) {
    if (n.Waiting) End(n);
    return;
  }
  if (!n.Waiting) Begin(n);
  QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace

void InstallSuiteBusyNotice(QWidget* Owner) {
  Notice().Owner = Owner;
  SetSuiteBusyHook(OnBusy);
}

void RemoveSuiteBusyNotice() {
  SetSuiteBusyHook({});
  TNotice& n = Notice();
  if (n.Waiting) End(n);
  n.Owner = nullptr;
}
