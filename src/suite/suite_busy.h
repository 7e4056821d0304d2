#pragma once
// A suite call that finds its database held by another program waits for
// it, up to kSuiteBusyWaitMs, before it fails with the reason. While it
// waits it calls the busy hook in the waiting thread, about every
// kSuiteBusySliceMs, with the time waited so far, and once more with -1 when
// that wait has ended (the database came free or the call gave up). The
// program sets the hook to say that the database is busy and to keep its
// windows painted; without one the call simply waits.
#include <functional>

inline constexpr int kSuiteBusyWaitMs = 2000;
inline constexpr int kSuiteBusySliceMs = 50;
inline constexpr int kSuiteBusyEnded = -1;

// An empty function removes the hook. Thread-safe.
void SetSuiteBusyHook(std::function<void(int ElapsedMs)> Hook);
// Runs the hook when one is set; what it raises is dropped.
void RunSuiteBusyHook(int ElapsedMs) noexcept;
