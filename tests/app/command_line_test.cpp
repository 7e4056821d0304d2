// The program's command line: switches compared in lower case, file names
// kept as given, ".map" tested before ".mpx".
#include <gtest/gtest.h>

#include "app/command_line.h"

namespace {

// A switch has to match as a whole: "OKVEXPERT" is taken, while "okvexpert2" leaves the defaults.
// An argument holding both extensions, such as "A.MAP.mpx", goes to the image file because ".map"
// is tested first.
TEST(CommandLine, SwitchesAndFiles) {
  struct Row {
    const char* Name;
    std::vector<std::string> Arguments;
    TCommandLine Expected;
  };
  // A row with {} expects a default TCommandLine, so an argument that is not recognised must leave
  // every field unchanged.
  const Row rows[] = {
      {"nothing", {}, {}},
      {"expert in capitals", {"OKVEXPERT"}, {true, false, false, "", ""}},
      {"expert in mixed case", {"OkvExpert"}, {true, false, false, "", ""}},
      {"expert followed by more characters", {"okvexpert2"}, {}},
      {"nologin and term", {"NoLogin", "TERM"}, {false, true, true, "", ""}},
      {"image file keeps its letters", {"/Data/Obj.MAP"}, {false, false, false, "/Data/Obj.MAP", ""}},
      {"project file keeps its letters", {"Проект.MPX"}, {false, false, false, "", "Проект.MPX"}},
      {"A.MAP.mpx counts as an image file", {"A.MAP.mpx"}, {false, false, false, "A.MAP.mpx", ""}},
      {"both kinds", {"a.mpx", "b.map"}, {false, false, false, "b.map", "a.mpx"}},
      {"a later file replaces an earlier one", {"a.map", "b.map", "c.mpx", "d.mpx"},
       {false, false, false, "b.map", "d.mpx"}},
      {"anything else ignored", {"-v", "readme.txt", "map"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(ParseCommandLine(row.Arguments), row.Expected);
  }
}

TEST(CommandLine, ProgramNameIsNotAnArgument) {
  // The program name ends in ".map", so a parser that started at index 0 instead of 1 would put it
  // into MapFile and fail the last check.
  const char* argv[] = {"/opt/td/okvexpert.map", "term"};
  const TCommandLine line = ParseCommandLine(2, argv);
  EXPECT_TRUE(line.OpenTerminal);
  EXPECT_EQ(line.MapFile, "");
}

}  // namespace
