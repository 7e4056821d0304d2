/*
 * Holds one process-wide callback that is replaced and copied under a mutex and run on the
 * caller's own thread.
 */
#include "suite/suite_busy.h"

#include <mutex>

namespace {

std::mutex& HookMutex() {
  static std::mutex m;
  return m;
}

std::function<void(int)>& Hook() {
  static std::function<void(int)> hook;
  return hook;
}

}  // namespace

void SetSuiteBusyHook(std::function<void(int)> NewHook) {
  std::lock_guard lock(HookMutex());
  Hook() = std::move(NewHook);
}

void RunSuiteBusyHook(int ElapsedMs) noexcept {
  std::function<void(int)> hook;
  {
    std::lock_guard lock(HookMutex());
    // The call below uses this copy with the mutex released, so a hook that itself calls
    // SetSuiteBusyHook does not deadlock.
    hook = Hook();
  }
  if (!hook) return;
  try {
    hook(ElapsedMs);
  } catch (...) {
    // A hook that fails only leaves the wait unannounced.
  }
}
