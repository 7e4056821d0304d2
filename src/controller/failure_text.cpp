/*
 * Builds the message boxes that tell the user a device command failed. A result first passes a
 * shared filter, which lets the device's OnShowError hook reword it; the words are then read from
 * LastResult again and joined to the caller's text.
 */
#include "controller/failure_text.h"

#include <algorithm>

#include "controller/device.h"
#include "controller/user_interface.h"

namespace {

// The result to show after OnShowError had its say, or nothing.
bool ToShow(TCustomDevice& Device, std::initializer_list<int> Except) {
  // Tested before the hook, so OnShowError never runs for an excepted or textless result, and
  // again after it, because the hook may change the code or clear the text.
  if (!ErrorTextToShow(Device.LastResult(), "", Except)) return false;
  if (Device.OnShowError) Device.OnShowError(Device);
  return ErrorTextToShow(Device.LastResult(), "", Except).has_value();
}

}  // namespace

int ShowLedError(TCustomDevice& Device, const std::string& Lead, const std::string& Caption, const std::string& Extra,
                 unsigned Flags, std::initializer_list<int> Except) {
  if (!ToShow(Device, Except)) return -1;
  // Nothing to add leaves no empty line behind.
  return UserInterface().MessageBox(Lead + Device.LastResult().Text + (Extra.empty() ? "" : "\r" + Extra), Caption,
                                    Flags);
}

int ShowWhatHappened(TCustomDevice& Device, const std::string& Happened, const std::string& Caption, unsigned Flags,
                     std::initializer_list<int> Except) {
  if (!ToShow(Device, Except)) return -1;
  const std::string& words = Device.LastResult().Text;
  const std::string reason = "Причина: " + words + (words.ends_with('.') ? "" : ".");
  // The reason goes after the first line: "A\rB" becomes "A\r", the reason, then "\rB", since the
  // tail keeps its own break.
  const size_t line = Happened.find('\r');
  return UserInterface().MessageBox(line == std::string::npos
                                        ? Happened + "\r" + reason
                                        : Happened.substr(0, line + 1) + reason + Happened.substr(line),
                                    Caption, Flags);
}

int ShowTransitFailure(TCustomDevice& Device, const std::string& Caption, unsigned Flags,
                       std::initializer_list<int> Except) {
  constexpr int kNoAnswer = 2;
  // This branch skips ToShow, so OnShowError is not called.
  if (Device.LastResult().Code == kNoAnswer &&
      std::find(Except.begin(), Except.end(), kNoAnswer) == Except.end())
    return UserInterface().MessageBox(std::string(kTransitFailed) + kTransitControllerSilent, Caption, Flags);
  return ShowLedError(Device, kTransitFailed, Caption, "", Flags, Except);
}
