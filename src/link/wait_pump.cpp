#include "link/wait_pump.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <utility>

namespace {

using Clock = std::chrono::steady_clock;

std::mutex g_pumpMutex;
std::function<void()> g_pumpHook;

// Per thread: a transaction run by a worker thread must not delay the pump of
// the window thread, nor the other way round.
thread_local Clock::time_point t_lastPump{};

std::function<void()> CurrentHook() {
  std::lock_guard lock(g_pumpMutex);
  return g_pumpHook;
}

}  // namespace

void SetWaitPumpHook(std::function<void()> hook) {
  std::lock_guard lock(g_pumpMutex);
  g_pumpHook = std::move(hook);
}

bool WaitPumpHookSet() {
  std::lock_guard lock(g_pumpMutex);
  return static_cast<bool>(g_pumpHook);
}

void RunWaitPump() {
  std::function<void()> hook = CurrentHook();
  // Called outside the lock: the hook may run handlers that wait themselves.
  if (!hook) return;
  hook();
  // Counted from the end: however long the hook took, the waiting command
  // gets its interval of work before the next run.
  t_lastPump = Clock::now();
}

int MsUntilWaitPumpDue() {
  if (!WaitPumpHookSet()) return -1;
  const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t_lastPump).count();
  return static_cast<int>(std::max<long long>(0, kWaitPumpIntervalMs - since));
}

bool RunWaitPumpWhenDue() {
  if (MsUntilWaitPumpDue() != 0) return false;
  RunWaitPump();
  return true;
}
