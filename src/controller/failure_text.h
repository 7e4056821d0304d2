#pragma once
// A failed command said in a box as the service boxes say it: led by what
// failed, the device's own words after it, then what to do.
#include <initializer_list>
#include <string>

class TCustomDevice;

// Shows Device's last result under Caption, led by Lead (the command's name
// and "не выполнена: ", or what happened, worded so that the result's words
// follow), then Extra on a line of its own; nothing for the codes in Except
// or a result without text. OnShowError may put the result in better words
// first, as for ShowError. -1 when nothing was shown, else the box's answer.
int ShowLedError(TCustomDevice& Device, const std::string& Lead, const std::string& Caption, const std::string& Extra,
                 unsigned Flags, std::initializer_list<int> Except);

inline constexpr char kTransitFailed[] = "Транзитная передача не выполнена: ";
// A controller that did not answer a transit exchange, said as its own
// silence: the engine's words name only "the device", which could as well
// be the meter behind it, whose silence the controller would have answered.
inline constexpr char kTransitControllerSilent[] =
    "регистратор не ответил (нет ответа от устройства): молчит сам регистратор, а не счётчик за ним.\r"
    "Проверьте, что регистратор включён и подключён к порту, и параметры связи (Ctrl+O).";
// A failed transit exchange of Device under Caption: its name first, the
// controller's silence as such.
int ShowTransitFailure(TCustomDevice& Device, const std::string& Caption, unsigned Flags,
                       std::initializer_list<int> Except);

// A command cut short, said by what happened (Happened, whose first line says
// it) before the device's own words, which follow as the reason, then the
// rest of Happened; nothing for the codes in Except or a result without
// text. OnShowError may put the result in better words first.
int ShowWhatHappened(TCustomDevice& Device, const std::string& Happened, const std::string& Caption, unsigned Flags,
                     std::initializer_list<int> Except);
