/*
 * Shows the stages of work done in the UI thread on a progress window, pumping the event loop
 * after each change so that it is painted. Show comes first and Hide last, which enables the break
 * button again.
 */
#include "suite/ui/progress_stages.h"

#include <QCoreApplication>
#include <QProgressBar>
#include <QPushButton>

#include <algorithm>

namespace {
// Repaints only: the user cannot start anything else meanwhile.
void Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }
}  // namespace

void TProgressStages::Show() {
  form_.Step = 1;
  form_.BreakBtn->setEnabled(false);
  form_.ProgressBar->setRange(0, 100);
  form_.ProgressBar->setValue(0);
  form_.show();
  Pump();
}

void TProgressStages::StartStage(const std::string& Caption, int Maximum) {
  form_.setWindowTitle(QString::fromStdString(Caption));
  Restart(Maximum);
}

void TProgressStages::Restart(int Maximum) {
  // QProgressBar shows a busy indicator for the range 0..0, so a stage without steps gets 0..1.
  form_.ProgressBar->setRange(0, std::max(1, Maximum));
  form_.ProgressBar->setValue(0);
  Pump();
}

void TProgressStages::StepIt() {
  form_.StepIt();
  Pump();
}

void TProgressStages::Hide() {
  form_.hide();
  form_.BreakBtn->setEnabled(true);
}
