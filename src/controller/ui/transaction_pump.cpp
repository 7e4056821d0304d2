#include "controller/ui/transaction_pump.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QThread>

#include "controller/device.h"

namespace {

void PumpPendingEvents() {
  QCoreApplication* app = QCoreApplication::instance();
  // A transaction run by a worker thread has no windows to keep live, and the
  // windows' events must never be handled outside their own thread.
  if (!app || QThread::currentThread() != app->thread()) return;
  // Only what is pending: the hook must never block, or a reply would wait
  // for the next user event.
  QCoreApplication::processEvents(QEventLoop::AllEvents);
}

}  // namespace

void InstallTransactionPump() { SetTransactionPumpHook(PumpPendingEvents); }

void RemoveTransactionPump() { SetTransactionPumpHook({}); }
