#pragma once
// The program's command line: the switches "okvexpert", "nologin" and "term"
// and a configuration image (".map") or project (".mpx") file to load.
#include <string>
#include <vector>

struct TCommandLine {
  bool ExpertMode = false;
  bool NoLogin = false;
  bool OpenTerminal = false;
  std::string MapFile;      // letters as given
  std::string ProjectFile;  // letters as given
  bool operator==(const TCommandLine&) const = default;
};

// Arguments without the program's own name. Each is compared in lower case;
// a later file name replaces an earlier one of its kind, and a name that
// contains ".map" counts as an image file even when it also contains ".mpx".
TCommandLine ParseCommandLine(const std::vector<std::string>& Arguments);
TCommandLine ParseCommandLine(int argc, const char* const* argv);
