#include <gtest/gtest.h>

#include "controller/version.h"
#include "editions/controller_edition.h"

namespace {

struct VersionCase {
  const char* text;
  bool ok;
  int major;
  int minor;
  const char* suffix;
};

class ParseVersionTable : public ::testing::TestWithParam<VersionCase> {};

TEST_P(ParseVersionTable, Parses) {
  const VersionCase& c = GetParam();
  TVersion version{"stale", 9, 9, "z"};
  EXPECT_EQ(ParseVersion(c.text, version), c.ok);
  EXPECT_EQ(version.Major, c.major);
  EXPECT_EQ(version.Minor, c.minor);
  EXPECT_EQ(version.Suffix, c.suffix);
  EXPECT_EQ(version.Text, c.ok ? std::string(c.text) : std::string());
}

INSTANTIATE_TEST_SUITE_P(
    Table, ParseVersionTable,
    ::testing::Values(VersionCase{"23.05a", true, 23, 5, "a"},       //
                      VersionCase{"15.02 ", true, 15, 2, " "},       // a blank suffix is kept
                      VersionCase{"26.05", true, 26, 5, ""},         //
                      VersionCase{"24.L01", true, 24, 1, ""},        // the LK edition's "L"
                      VersionCase{"24.L1", true, 24, 1, ""},         //
                      VersionCase{"23 05b", true, 23, 5, "b"},       // blank as separator (code 32)
                      VersionCase{"23/05c", true, 23, 5, "c"},       // "/" is code 47
                      VersionCase{"23.05abcd", true, 23, 5, "a"},    // only the first six characters
                      VersionCase{"23.0", true, 23, 0, ""},          // one minor digit
                      VersionCase{"23:05a", false, 0, 0, ""},        // ":" is code 58
                      VersionCase{"23A05a", false, 0, 0, ""},        //
                      VersionCase{"2x.05a", false, 0, 0, ""},        //
                      VersionCase{"23.", false, 0, 0, ""},           // no minor number
                      VersionCase{"23.xy", false, 0, 0, ""},         //
                      VersionCase{"23", false, 0, 0, ""},            //
                      VersionCase{"", false, 0, 0, ""}));

}  // namespace

// The edition a version names: the LK mark, or no revision letter up to
// minor 16, is a 3304.2LK; a revision letter or a minor past 16 an LKX.
TEST(ControllerEdition, ByVersion) {
  struct Row {
    const char* text;
    TControllerEdition edition;
  };
  const Row rows[] = {
      {"24.16", TControllerEdition::LK},   {"24.L05", TControllerEdition::LK},  {"26.L07", TControllerEdition::LK},
      {"24.16X", TControllerEdition::LKX}, {"24.15T", TControllerEdition::LKX}, {"24.16w", TControllerEdition::LKX},
      {"23.05a", TControllerEdition::LKX}, {"24.17", TControllerEdition::LKX},  {"23.05", TControllerEdition::LKX},
      {"26.01", TControllerEdition::LKX},
  };
  for (const Row& row : rows) {
    TVersion version;
    ASSERT_TRUE(ParseVersion(row.text, version)) << row.text;
    EXPECT_EQ(EditionOfVersion(version), row.edition) << row.text;
  }
  EXPECT_EQ(EditionOfVersionText("24.L05"), TControllerEdition::LK);
  EXPECT_EQ(OtherEditionText(TControllerEdition::LKX, "24.16X"), "");
  EXPECT_NE(OtherEditionText(TControllerEdition::LK, "24.16").find("3304.2LK (версия 24.16)"), std::string::npos);
}
