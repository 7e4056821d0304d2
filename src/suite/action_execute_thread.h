#pragma once
// A suite action (reading a controller's configuration into a suite device,
// for one) runs for minutes, so it runs on a thread of its own while the
// window thread shows progress. The device object is made, attached and
// prepared by the caller and handed over; the suite's device object opens its
// own database connection for the action. Only Progress and Stop of the
// object are called from the window thread meanwhile.
//
// The thread object belongs to the caller, which joins it (the destructor
// does): the window asks Finished(), which stays valid however long after the
// end it is asked. An action that fails ends the thread like a finished one;
// its error is kept for the caller to show and record.
#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include "suite/suite_api.h"

class TActionExecuteThread {
 public:
  // Starts the thread unless CreateSuspended (then Start does).
  TActionExecuteThread(int ActionId, bool CreateSuspended, std::shared_ptr<ISuiteDeviceObject> Object,
                       std::string Settings);
  // Waits for the action to end.
  ~TActionExecuteThread();
  TActionExecuteThread(const TActionExecuteThread&) = delete;
  TActionExecuteThread& operator=(const TActionExecuteThread&) = delete;

  void Start();
  // True once the action has returned (done, stopped or failed) and the
  // thread let go of the device object.
  bool Finished() const { return finished_.load(std::memory_order_acquire); }
  // Waits for the end; nothing when the thread never started.
  void WaitFor();

  // After Finished: the action's result code, and its error ("" when none).
  int Result() const { return result_; }
  const std::string& Error() const { return error_; }
  bool Failed() const { return failed_; }

  const int ActionId;
  const std::string Settings;

 private:
  void Execute();

  std::shared_ptr<ISuiteDeviceObject> object_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  int result_ = -1;
  bool failed_ = false;
  std::string error_;
};
