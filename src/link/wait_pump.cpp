#include "link/wait_pump.h"

#include <mutex>
#include <utility>

namespace {

std::mutex g_pumpMutex;
std::function<void()> g_pumpHook;

}  // namespace

void SetWaitPumpHook(std::function<void()> hook) {
  std::lock_guard lock(g_pumpMutex);
  g_pumpHook = std::move(hook);
}

void RunWaitPump() {
  std::function<void()> hook;
  {
    std::lock_guard lock(g_pumpMutex);
    hook = g_pumpHook;
  }
  // Called outside the lock: the hook may run handlers that wait themselves.
  if (hook) hook();
}
