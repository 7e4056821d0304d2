#pragma once
// What the core asks of the person at the screen. The core never shows a window:
// the program implements this with Qt, tests with scripted answers.
#include <memory>
#include <string>

// Message-box flags and answers, with the values the older tools used, so that
// callers can pass them through unchanged.
namespace mb {
inline constexpr unsigned Ok = 0x0;
inline constexpr unsigned OkCancel = 0x1;
inline constexpr unsigned YesNoCancel = 0x3;
inline constexpr unsigned YesNo = 0x4;
inline constexpr unsigned RetryCancel = 0x5;
inline constexpr unsigned IconError = 0x10;
inline constexpr unsigned IconQuestion = 0x20;
inline constexpr unsigned IconWarning = 0x30;
inline constexpr unsigned IconInformation = 0x40;
inline constexpr unsigned DefButton2 = 0x100;
inline constexpr int IdOk = 1;
inline constexpr int IdCancel = 2;
inline constexpr int IdRetry = 4;
inline constexpr int IdYes = 6;
inline constexpr int IdNo = 7;
}  // namespace mb

class TUserInterface {
 public:
  virtual ~TUserInterface() = default;
  // Shows a modal message and returns the answer (mb::IdOk, mb::IdYes, ...).
  virtual int MessageBox(const std::string& text, const std::string& caption, unsigned flags) = 0;
};

// The program's user interface; without one set, messages go to the debug
// output and the answer is mb::IdCancel (or mb::IdNo for yes/no questions).
TUserInterface& UserInterface();
// Sets the interface; nullptr restores the default. The caller keeps ownership.
void SetUserInterface(TUserInterface* ui);
