/*
 * Sorts arguments by their lowered copy: whole-word matches set switches, names containing an
 * extension are kept as typed, and anything else is silently ignored.
 */
#include "app/command_line.h"

namespace {

// Changes only A to Z, so the bytes of Cyrillic UTF-8 letters pass through intact.
std::string Lower(const std::string& text) {
  std::string out = text;
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

}  // namespace

TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments) {
  TCommandLine line;
  for (const std::string& argument : Arguments) {
    const std::string lower = Lower(argument);
    if (lower == "okvexpert")
      line.ExpertMode = true;
    else if (lower == "nologin")
      line.NoLogin = true;
    else if (lower == "term")
      line.OpenTerminal = true;
    else if (lower.find(".map") != std::string::npos)
      line.MapFile = argument;
    else if (lower.find(".mpx") != std::string::npos)
      line.ProjectFile = argument;
  }
  return line;
}

TCommandLine ParseCommandLine(int argc, const char* const* argv) {
  std::vector<std::string> arguments;
  // A null entry becomes an empty argument, which matches no switch or extension.
  for (int i = 1; i < argc; ++i) arguments.emplace_back(argv[i] != nullptr ? argv[i] : "");
  return ParseCommandLine(arguments);
}
