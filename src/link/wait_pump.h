#pragma once
// The hook that a waiting command calls while it waits, in the waiting thread.
// The program sets it to process pending window events, so that windows stay
// live and a Stop or Abort button can end the wait; without one the wait
// simply goes on. The transaction engine and the modem driver both use it.
//
// The transaction engine pumps by time, not by silence: whenever
// kWaitPumpIntervalMs have passed since the hook last ran in the same thread,
// whether a reply came meanwhile or not (RunWaitPumpWhenDue). So a controller
// that answers faster than one wait slice cannot starve the windows.
#include <functional>

// Time between two runs of the hook while commands wait or follow one another.
inline constexpr int kWaitPumpIntervalMs = 30;

// An empty function removes the hook. Thread-safe.
void SetWaitPumpHook(std::function<void()> hook);
// True while a hook is set.
bool WaitPumpHookSet();
// Runs the hook once when one is set.
void RunWaitPump();
// Runs the hook when kWaitPumpIntervalMs have passed since it last ran in this
// thread (through either function), counted from the end of that run. True
// when it ran.
bool RunWaitPumpWhenDue();
// Milliseconds until the hook is due in this thread (0: due now); -1 when no
// hook is set, so that a wait need not wake for it.
int MsUntilWaitPumpDue();
