#pragma once
// What the user does to open the port, in the words of "Параметры связи":
// the messages that stop at a closed port end with it.
inline constexpr char kOpenPortAdvice[] =
    "в «Параметры связи» (Ctrl+O) отметьте «порт активен» и нажмите «Подтвердить»";
