#include <gtest/gtest.h>

#include "controller/version.h"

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
