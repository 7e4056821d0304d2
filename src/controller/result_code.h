#pragma once
// The result of every controller operation: a code and the text shown to the user.
// 0 is success; the engine relies on 2 (no answer), 3 (pending), 6 (aborted),
// 12 (receive overflow), 23 (interim "P OK"), 24 (rejected), 26 (broken channel).
#include <initializer_list>
#include <optional>
#include <string>

struct TResultCode {
  int Code = 3;
  std::string Text;
  bool operator==(const TResultCode&) const = default;
};

// The standard table, 33 rows in their fixed order (code 1 occurs twice, code 3 has no text).
inline constexpr int kStandardResultCount = 33;
const TResultCode& StandardResult(int row);
// The controller status table, 10 rows (101..105, 15, 16, 203, 202, 201).
inline constexpr int kControllerStatusCount = 10;
const TResultCode& ControllerStatusResult(int row);
// The first standard row with this code (the "ошибка" row for 1); nullptr when none.
const TResultCode* FindStandardResult(int code);
// The controller status row with this code; nullptr when none.
const TResultCode* FindControllerStatus(int code);

// Largest receive buffer in characters; longer gives code 12.
inline constexpr size_t kReceiveLimit = 65000;

void MakeResultCode(int code, const std::string& text, TResultCode& result);

// The decision half of ShowError: the text to show, or nothing when the code is
// among `except` or the text is empty. The text is Text + "\r" + extra.
std::optional<std::string> ErrorTextToShow(const TResultCode& result, const std::string& extra,
                                           std::initializer_list<int> except);
