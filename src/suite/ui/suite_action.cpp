/*
 * Runs one suite action on a worker thread while a modal progress window holds the caller, then
 * gathers the outcome from the window and the worker. Reporting a failure is a separate step left
 * to the caller.
 */
#include "suite/ui/suite_action.h"

#include <QProgressBar>
#include <QTimer>

#include "app/suite_link.h"
#include "controller/user_interface.h"
#include "suite/action_execute_thread.h"
#include "suite/ui/progress_form.h"

TSuiteActionOutcome ExecuteSuiteAction(TProgressForm& Form, const QString& Caption,
                                       std::shared_ptr<ISuiteDeviceObject> Object, int ActionId,
                                       const std::string& Settings) {
  // The worker takes its copy of Object here, before the move into the form leaves the parameter
  // empty.
  TActionExecuteThread worker(ActionId, false, Object, Settings);
  Form.setWindowTitle(Caption);
  Form.ActionObject = std::move(Object);
  Form.Thread = &worker;
  Form.ProgressBar->setValue(0);
  Form.Timer->start();
  Form.exec();
  // The form outlives this stack frame and the worker does not, so the pointer must not stay
  // behind.
  Form.Thread = nullptr;
  // The action was asked to stop when the window closed; it ends at the suite's next check.
  worker.WaitFor();

  TSuiteActionOutcome outcome;
  outcome.Aborted = Form.Aborted != 0;
  outcome.Failed = worker.Failed();
  outcome.Result = worker.Result();
  outcome.Error = worker.Error();
  return outcome;
}

void ReportSuiteActionFailure(const TSuiteActionOutcome& Outcome, const QString& Caption, TSuiteLink& Suite) {
  if (!Outcome.Failed) return;
  const std::string text = Caption.toStdString() + " завершено с ошибкой: " + Outcome.Error;
  Suite.WriteJournal(text);
  UserInterface().MessageBox(text, "Ошибка", mb::Ok | mb::IconError);
}
