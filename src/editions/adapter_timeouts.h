#pragma once
// The time-outs an image keeps in the adapters' time-out byte, whose steps
// the setting "таймауты 50 мс" decides: each adapter's "Таймаут (мс)" and
// each "Группа PLC-II" variant's meter time-out. When the setting changes,
// those the new steps cannot keep move to the nearest they keep, as a typed
// value would, and the user is told which.
#include <cstdint>
#include <string>
#include <vector>

class TOkv33042LKEprom;

struct TTimeoutMove {
  std::string Where;  // "адаптер 1 «…»: «Таймаут (мс)»"
  int64_t From = 0;   // ms
  int64_t To = 0;     // ms, the nearest the steps keep
};

// The time-outs of Image the steps of OldTimeouts would not keep, in image order.
std::vector<TTimeoutMove> TimeoutsToMove(const TOkv33042LKEprom& Image, bool OldTimeouts);
// Moves each of them to the nearest the steps keep (a variant's frames too,
// which carry a copy of its extension).
void MoveTimeouts(TOkv33042LKEprom& Image, bool OldTimeouts);
// "адаптер 1 «…»: «Таймаут (мс)» 127000 мс → 12750 мс", one line each.
std::string TimeoutMovesText(const std::vector<TTimeoutMove>& Moves);
// "С таймаутами 50 мс регистратор хранит таймауты от 0 до 12750 мс через 50 мс".
std::string TimeoutStepsText(bool OldTimeouts);
// What comes in from outside (an import, a fragment) brings time-outs of no
// steps at all: those the steps of OldTimeouts cannot keep move to the
// nearest they keep, as a typed value would. The text that tells the user
// which moved; empty when none did.
std::string KeepTimeoutsInSteps(TOkv33042LKEprom& Image, bool OldTimeouts);
