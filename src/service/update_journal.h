#pragma once
// The suite journal's lines of a firmware update.
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string UpdateStartJournalText(int Serial, uint16_t Code, int FirstBlock) {
  char Text[160];
  std::snprintf(Text, sizeof Text, "Обновление кода регистратора №%d c кодом %.08x, начиная с блока №%d", Serial,
                static_cast<unsigned>(Code), FirstBlock);
  return Text;
}

inline std::string UpdateSuccessJournalText(int Serial) {
  return "Обновление кода регистратора №" + std::to_string(Serial) + " завершено успешно";
}

inline std::string UpdateFailureJournalText(int Serial, int ResumeBlock) {
  return "Обновление кода регистратора №" + std::to_string(Serial) + " прервано на блоке " + std::to_string(ResumeBlock);
}
