#pragma once
// Keeps the windows live while a transaction waits for its controller.
//
// The engine waits in slices of at most 100 ms and calls its pump hook between
// them; this hook lets Qt handle what is pending (input, timers, repaints,
// queued signals) and returns at once, so that a Stop button or Escape can
// abort the transaction. A reply does not depend on the pump: the engine's
// waiter is woken by the reply itself.

// Sets the engine's pump hook to process pending Qt events. Call after the
// QApplication exists.
void InstallTransactionPump();
// Removes the hook (before the QApplication goes away).
void RemoveTransactionPump();
