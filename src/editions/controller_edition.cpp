#include "editions/controller_edition.h"

#include <algorithm>
#include <cctype>

TControllerEdition EditionOfVersion(const TVersion& Version) {
  if (EditionOfVersionText(Version.Text) == TControllerEdition::LK) return TControllerEdition::LK;
  const bool letter = std::any_of(Version.Suffix.begin(), Version.Suffix.end(),
                                  [](char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; });
  // Only the 24th generation had LK firmware without a letter: a bare version
  // of another generation is taken for the program's own edition rather than
  // lock the user out of a controller on a guess.
  return letter || Version.Major != 24 || Version.Minor > 16 ? TControllerEdition::LKX : TControllerEdition::LK;
}

TControllerEdition EditionOfVersionText(const std::string& Text) {
  return Text.size() >= 4 && Text[3] == 'L' ? TControllerEdition::LK : TControllerEdition::LKX;
}

const char* EditionName(TControllerEdition Edition) {
  return Edition == TControllerEdition::LK ? "3304.2LK" : "3304.2LKX";
}

std::string OtherEditionText(TControllerEdition Edition, const std::string& Text) {
  if (Edition == TControllerEdition::LKX) return {};
  // The short version command pads its text with blanks.
  const std::string version = Text.substr(0, Text.find_last_not_of(' ') + 1);
  return std::string("К порту подключён регистратор ") + EditionName(Edition) + " (версия " + version +
         "). Программа читает и записывает конфигурацию и просматривает базы регистраторов 3304.2LKX; "
         "конфигурацию регистратора 3304.2LK можно открыть из её файла (.map) командой \"Импорт конфигурации LK\".";
}
