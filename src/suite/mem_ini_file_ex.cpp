#include "suite/mem_ini_file_ex.h"

#include <algorithm>
#include <exception>
#include <vector>

#include "common/debug_log.h"
#include "common/text_line.h"

std::string TMemIniFileEx::GetText() const {
  std::string out;
  std::vector<std::string> done;
  for (const std::string& section : Sections()) {
    // A name that a loaded text repeats reads as its first section only.
    if (std::any_of(done.begin(), done.end(), [&](const std::string& d) { return SameName(d, section); })) continue;
    done.push_back(section);
    // No name or value starts a line of its own: a line break becomes a blank.
    out += "[" + OneLine(section) + "]\r\n";
    for (const auto& [key, value] : SectionValues(section)) out += OneLine(key) + "=" + OneLine(value) + "\r\n";
    out += "\r\n";
  }
  return out;
}

void TMemIniFileEx::SetText(std::string_view Text) {
  try {
    Parse(Text);
  } catch (const std::exception& e) {
    DebugOutput(std::string("TMemIniFileEx.SetText ") + e.what());
  }
}
