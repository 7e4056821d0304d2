#pragma once
// One suite action run as its callers run it: the worker thread starts, the
// progress window shows the action's percentage modally until the worker ends
// or the user presses "Прервать", then the worker is joined. An action that
// failed is not taken for done: the caller shows its error and records it in
// the suite's journal, once whatever the action was part of has ended (a
// journal line written inside a transaction that is then undone would go
// with it).
#include <QString>

#include <memory>
#include <string>

class ISuiteDeviceObject;
class TProgressForm;
class TSuiteLink;

struct TSuiteActionOutcome {
  bool Aborted = false;  // "Прервать" was pressed
  bool Failed = false;
  int Result = -1;       // the action's result code when it returned
  std::string Error;     // the failure's text
  bool Done() const { return !Aborted && !Failed && Result == 0; }
};

// Object: attached and prepared by the caller.
TSuiteActionOutcome ExecuteSuiteAction(TProgressForm& Form, const QString& Caption,
                                       std::shared_ptr<ISuiteDeviceObject> Object, int ActionId,
                                       const std::string& Settings);
// For a failed action: its error shown and recorded in the suite's journal.
void ReportSuiteActionFailure(const TSuiteActionOutcome& Outcome, const QString& Caption, TSuiteLink& Suite);
