#pragma once
// The suite journal's lines of a firmware update, naming the controller the
// update went to (Serial 0: its number is not known, as for a run resumed in
// the loader that no first run of this program identified).
#include <cstdint>
#include <cstdio>
#include <string>

inline std::string UpdatedControllerText(int Serial) {
  return Serial > 0 ? "регистратора №" + std::to_string(Serial) : std::string("регистратора (номер не определён)");
}

inline std::string UpdateStartJournalText(int Serial, uint16_t Code, int FirstBlock) {
  char Text[80];
  std::snprintf(Text, sizeof Text, " c кодом %.08x, начиная с блока №%d", static_cast<unsigned>(Code), FirstBlock);
  return "Обновление кода " + UpdatedControllerText(Serial) + Text;
}

inline std::string UpdateSuccessJournalText(int Serial) {
  return "Обновление кода " + UpdatedControllerText(Serial) + " завершено успешно";
}

inline std::string UpdateFailureJournalText(int Serial, int ResumeBlock) {
  return "Обновление кода " + UpdatedControllerText(Serial) + " прервано на блоке " + std::to_string(ResumeBlock);
}
