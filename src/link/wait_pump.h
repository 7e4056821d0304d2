#pragma once
// The hook that a waiting command calls between the slices of its wait (at
// most 100 ms apart), in the waiting thread. The program sets it to process
// pending window events, so that windows stay live and a Stop or Abort button
// can end the wait; without one the wait simply goes on. The transaction
// engine and the modem driver both use it.
#include <functional>

// An empty function removes the hook. Thread-safe.
void SetWaitPumpHook(std::function<void()> hook);
// Runs the hook once when one is set.
void RunWaitPump();
