/*
 * Runs one suite action on a thread of its own and keeps its result, or the text of what it threw.
 * Destroying the object waits for the action to end.
 */
#include "suite/action_execute_thread.h"

TActionExecuteThread::TActionExecuteThread(int ActionId, bool CreateSuspended,
                                           std::shared_ptr<ISuiteDeviceObject> Object, std::string Settings)
    : ActionId(ActionId), Settings(std::move(Settings)), object_(std::move(Object)) {
  if (!CreateSuspended) Start();
}

TActionExecuteThread::~TActionExecuteThread() { WaitFor(); }

void TActionExecuteThread::Start() {
  // Execute moves the object away, so a second run would have none to work on.
  if (thread_.joinable() || finished_.load()) return;
  thread_ = std::thread([this] { Execute(); });
}

void TActionExecuteThread::WaitFor() {
  if (thread_.joinable()) thread_.join();
}

void TActionExecuteThread::Execute() {
  std::shared_ptr<ISuiteDeviceObject> object = std::move(object_);
  try {
    if (object == nullptr) throw ESuiteError("Нет объекта устройства");
    result_ = object->RunAction(ActionId, Settings);
  } catch (const std::exception& e) {
    failed_ = true;
    error_ = e.what();
  } catch (...) {
    failed_ = true;
    error_ = "Неизвестная ошибка";
  }
  // The window thread may still hold the object for Progress and Stop; this
  // thread's reference goes before the end is announced.
  object.reset();
  // Comes last: a thread that sees this flag with an acquire load also sees the result and error
  // fields.
  finished_.store(true, std::memory_order_release);
}
