#pragma once
// The arithmetic of the numeric edit (TQZNumEdit): reading a typed text with
// its unit and either decimal separator, showing a value with its precision
// and unit, stepping, bounds, the gauge strip under the edit and the pop-up
// track bar. The window keeps one TNumEditSettings and calls these.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct TNumEditSettings {
  double MinValue = 0;
  double MaxValue = 100;  // equal bounds mean no bounds
  double Increment = 1;
  int Precision = 2;      // -1 general format with 4 significant digits, else 0..6 decimals
  std::string ValueUnit;  // UTF-8, shown after a blank
  double GaugeMinValue = 0;
  double GaugeMaxValue = 0;  // both 0: the gauge spans the bounds
  double GaugeAroundCenter = 0;
  double IncrementGauge = 0;  // snapping step of the gauge and track bar, 0 none
};

inline constexpr int kMinTrackBarWidth = 50;
inline constexpr int kMaxTrackBarWidth = 300;
inline constexpr int kTrackBarMax = 1000;

int ClampTrackBarWidth(int Width);
int ClampPrecision(int Precision);

bool HasNumEditBounds(const TNumEditSettings& S);
// The value within the bounds (unchanged without bounds).
double ClampNumEditValue(const TNumEditSettings& S, double Value);

// A typed text as a number: the unit is cut off, blanks dropped, any character
// other than '-', a digit or the separator counts as the separator, so "12a5"
// is 12.5 with '.' or ','; an empty text or "-" is 0. Nothing when the rest
// is not a number.
std::optional<double> NumEditTextToValue(std::string_view Text, std::string_view Unit, char DecimalSeparator);
// The shown text: fixed with Precision decimals, or general with 4
// significant digits for -1, then a blank and the unit when there is one.
std::string FormatNumEditValue(double Value, int Precision, std::string_view Unit, char DecimalSeparator);
// The value as shown: the formatted text read back.
double ShownNumEditValue(const TNumEditSettings& S, double Value, char DecimalSeparator);

// Reading the field before a step, on leaving and on every setter: an empty
// field is the clamped 0; a text that does not read or lies outside the
// bounds gives the last accepted value, clamped, and Reverted.
struct TNumEditRead {
  double Value = 0;
  bool Reverted = false;
};
TNumEditRead ReadNumEditField(const TNumEditSettings& S, std::string_view Text, double LastAccepted,
                              char DecimalSeparator);

// One arrow step: Up reaches MaxValue once within one Increment of it, Down
// MinValue likewise; without bounds the value moves by Increment.
double StepNumEditValue(const TNumEditSettings& S, double Value, bool Up);

// The gauge's range: GaugeMinValue..GaugeMaxValue, or the bounds when both
// are 0; a span that is not positive counts as 100.
struct TGaugeRange {
  double Start = 0;
  double End = 0;
  double Span = 100;
};
TGaugeRange NumEditGaugeRange(const TNumEditSettings& S);

// The bar of a gauge Width pixels wide: it runs From..To (pixels); around a
// centre inside the range it starts at the centre, is shown only when the
// value differs from it, and a line marks the centre. Fraction (of 256) gives
// the colour between the begin and the end colour.
struct TGaugeBar {
  int From = 0;
  int To = 0;
  bool Visible = true;
  bool Centred = false;
  int CentrePosition = 0;
  int Fraction = 0;
};
TGaugeBar NumEditGaugeBar(const TNumEditSettings& S, double Value, int Width);
// Colour between Begin and End (0xRRGGBB) by Fraction/256 per channel,
// truncated toward zero and kept within 0..255.
uint32_t GaugeColour(uint32_t Begin, uint32_t End, int Fraction);
// The value the pointer at X (from 1) on a gauge Width pixels wide gives,
// snapped to IncrementGauge; at the left edge the range's start.
double GaugeValueAt(const TNumEditSettings& S, int X, int Width);

// The pop-up track bar (0..1000): its position for the value (inverted when
// vertical) and the value at Offset pixels along a channel of Length pixels
// (from the bottom when vertical), snapped to IncrementGauge.
int TrackBarPosition(const TNumEditSettings& S, double Value, bool Vertical);
double TrackBarValueAt(const TNumEditSettings& S, int Offset, int Length);
