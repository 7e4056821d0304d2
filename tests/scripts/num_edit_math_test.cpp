#include "scripts/num_edit_math.h"

#include <gtest/gtest.h>

#include <optional>

TEST(NumEditMath, TextToValueWithEitherSeparatorAndUnit) {
  struct Case {
    const char* text;
    const char* unit;
    std::optional<double> value;
  } cases[] = {
      {"12a5", "", 12.5},        // any other character is the separator
      {"12,5", "", 12.5},
      {"12.5", "", 12.5},
      {"1 234", "", 1234},       // blanks are dropped
      {"", "", 0},
      {"-", "", 0},
      {".5", "", 0.5},           // leading separator gets a 0
      {"5.", "", 5},             // trailing one too
      {"-7,25", "", -7.25},
      {"1.2.3", "", std::nullopt},
      {"--5", "", std::nullopt},
      {"12.50 кг", "кг", 12.5},  // unit at position 3 or later: the text before it
      {"3 кг", "кг", 3},
      {"1 234", "кг", 1},        // no unit in it: the text up to the first blank
      {" 5", "кг", 5},           // a first blank is not a cut
      {"кг", "кг", std::nullopt},  // the unit alone: its letters count as separators
      {"4x", "V", 4},
  };
  for (const Case& c : cases) {
    for (char sep : {'.', ','}) {
      const auto v = NumEditTextToValue(c.text, c.unit, sep);
      ASSERT_EQ(v.has_value(), c.value.has_value()) << c.text;
      if (v) {
        EXPECT_DOUBLE_EQ(*v, *c.value) << c.text << " sep " << sep;
      }
    }
  }
}

TEST(NumEditMath, FormatByPrecisionAndUnit) {
  struct Case {
    double value;
    int precision;
    const char* unit;
    char sep;
    const char* text;
  } cases[] = {
      {0, 2, "", '.', "0.00"},
      {12.5, 2, "", ',', "12,50"},
      {12.5, 0, "", '.', "12"},      // half to even
      {13.5, 0, "", '.', "14"},
      {-0.001, 2, "", '.', "0.00"},  // no "-0.00"
      {3, 1, "кг", '.', "3.0 кг"},
      {12.5, -1, "", '.', "12.5"},
      {12346, -1, "", '.', "1.235E4"},
      {0.0001, -1, "", '.', "0.0001"},
      {0.00001, -1, "", ',', "1E-5"},
      {100, -1, "", '.', "100"},
      {-2.5, -1, "", ',', "-2,5"},
      {7, 9, "", '.', "7.000000"},   // precision is limited to 6
  };
  for (const Case& c : cases) EXPECT_EQ(FormatNumEditValue(c.value, c.precision, c.unit, c.sep), c.text) << c.value;
  TNumEditSettings s;
  EXPECT_DOUBLE_EQ(ShownNumEditValue(s, 98.556, '.'), 98.56);
}

TEST(NumEditMath, ReadingTheFieldRevertsBadOrOutOfBoundsText) {
  TNumEditSettings s;  // 0..100
  EXPECT_DOUBLE_EQ(ReadNumEditField(s, "42", 10, '.').Value, 42);
  const TNumEditRead over = ReadNumEditField(s, "150", 10, '.');
  EXPECT_TRUE(over.Reverted);
  EXPECT_DOUBLE_EQ(over.Value, 10);
  EXPECT_TRUE(ReadNumEditField(s, "1.2.3", 10, '.').Reverted);
  EXPECT_DOUBLE_EQ(ReadNumEditField(s, "1.2.3", 500, '.').Value, 100);  // the last accepted value, clamped
  EXPECT_FALSE(ReadNumEditField(s, "", 10, '.').Reverted);
  s.MinValue = 5;
  s.MaxValue = 10;
  EXPECT_DOUBLE_EQ(ReadNumEditField(s, "  ", 7, '.').Value, 5);  // an empty field is the clamped 0
  s.MinValue = s.MaxValue = 5;                                    // equal bounds: no bounds
  EXPECT_FALSE(ReadNumEditField(s, "1000", 7, '.').Reverted);
  EXPECT_DOUBLE_EQ(ClampNumEditValue(s, -3), -3);
}

TEST(NumEditMath, ArrowSteps) {
  TNumEditSettings s;  // 0..100, increment 1
  struct Case {
    double from;
    bool up;
    double to;
  } cases[] = {{98.5, true, 99.5}, {99.5, true, 100}, {100, true, 100}, {1, false, 0},
               {1.5, false, 0.5},  {0.5, false, 0},   {50, false, 49}};
  for (const Case& c : cases) EXPECT_DOUBLE_EQ(StepNumEditValue(s, c.from, c.up), c.to) << c.from;
  s.MinValue = s.MaxValue = 5;
  EXPECT_DOUBLE_EQ(StepNumEditValue(s, 5, true), 6);
  EXPECT_DOUBLE_EQ(StepNumEditValue(s, 5, false), 4);
}

TEST(NumEditMath, LimitsOfTrackBarWidthAndPrecision) {
  EXPECT_EQ(ClampTrackBarWidth(20), 50);
  EXPECT_EQ(ClampTrackBarWidth(500), 300);
  EXPECT_EQ(ClampTrackBarWidth(125), 125);
  EXPECT_EQ(ClampPrecision(-5), -1);
  EXPECT_EQ(ClampPrecision(8), 6);
}

TEST(NumEditMath, GaugeBarAndColour) {
  TNumEditSettings s;  // bounds 0..100 span the gauge
  TGaugeBar bar = NumEditGaugeBar(s, 50, 100);
  EXPECT_EQ(bar.From, 0);
  EXPECT_EQ(bar.To, 51);  // round(50 * 100 / 100 + 1)
  EXPECT_EQ(bar.Fraction, 129);
  EXPECT_EQ(NumEditGaugeBar(s, 100, 100).To, 100);  // at most the width
  EXPECT_EQ(GaugeColour(0x000000, 0xFFFFFF, 128), 0x7F7F7Fu);
  EXPECT_EQ(GaugeColour(0xFF0000, 0x0000FF, 256), 0x0000FFu);
  EXPECT_EQ(GaugeColour(0x0000FF, 0xFF0000, 64), 0x3F00C0u);  // 255 - 64*255/256 truncated toward zero
  EXPECT_EQ(GaugeColour(0x000000, 0xFFFFFF, 300), 0xFFFFFFu);  // kept within a byte

  s.MinValue = -50;
  s.MaxValue = 50;
  s.GaugeAroundCenter = 0;  // strictly inside -50..50
  bar = NumEditGaugeBar(s, 25, 100);
  EXPECT_TRUE(bar.Centred);
  EXPECT_EQ(bar.CentrePosition, 51);
  EXPECT_EQ(bar.From, 51);
  EXPECT_EQ(bar.To, 76);
  EXPECT_EQ(bar.Fraction, 129);  // round(25 * 256 / 50 + 1)
  bar = NumEditGaugeBar(s, -25, 100);
  EXPECT_EQ(bar.From, 26);
  EXPECT_EQ(bar.To, 51);
  EXPECT_FALSE(NumEditGaugeBar(s, 0, 100).Visible);

  TNumEditSettings g;
  g.GaugeMinValue = 10;
  g.GaugeMaxValue = 10;  // span not positive counts as 100
  EXPECT_DOUBLE_EQ(NumEditGaugeRange(g).Span, 100);
  EXPECT_DOUBLE_EQ(GaugeValueAt(s, 0, 102), -50);  // left edge: the range's start
  EXPECT_DOUBLE_EQ(GaugeValueAt(s, 50, 102), 0);
  s.IncrementGauge = 7;
  EXPECT_DOUBLE_EQ(GaugeValueAt(s, 60, 102), 7);  // 10 snaps to 7
}

TEST(NumEditMath, TrackBarMapping) {
  TNumEditSettings s;
  s.MinValue = 0;
  s.MaxValue = 200;
  EXPECT_EQ(TrackBarPosition(s, 50, false), 250);
  EXPECT_EQ(TrackBarPosition(s, 50, true), 750);
  EXPECT_EQ(TrackBarPosition(s, 500, false), 1000);
  EXPECT_DOUBLE_EQ(TrackBarValueAt(s, 50, 100), 100);
  EXPECT_DOUBLE_EQ(TrackBarValueAt(s, -10, 100), 0);
  EXPECT_DOUBLE_EQ(TrackBarValueAt(s, 150, 100), 200);
  s.IncrementGauge = 30;
  EXPECT_DOUBLE_EQ(TrackBarValueAt(s, 26, 100), 60);  // 52 snaps to 60
  s.MaxValue = s.MinValue;
  EXPECT_EQ(TrackBarPosition(s, 50, false), 500);  // span 100 when not positive
}
