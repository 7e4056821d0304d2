#pragma once
// Settings exchanged with the suite as ini text. The text form is fixed: each
// section is its "[name]" line, one "key=value" line per key and an empty
// line, sections and keys in the order they were first written, lines ended
// by CR LF; a line break inside a name or a value is written as a blank.
// Comment lines of a loaded text are not part of it.
#include <string>
#include <string_view>

#include "common/ini_document.h"

class TMemIniFileEx : public IniDocument {
 public:
  TMemIniFileEx() = default;
  std::string GetText() const;
  // Replaces the whole content. A text that cannot be loaded leaves a line in
  // the debug output (never the text itself: it carries passwords).
  void SetText(std::string_view Text);
};
