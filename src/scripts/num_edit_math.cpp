/*
 * Does the arithmetic of a numeric edit field: text to value and back, stepping within bounds, and
 * the geometry of its gauge and track bar. Typed text is reduced to a plain number, parsed and
 * checked against the bounds; a value goes back to text by precision and unit. The gauge and the
 * track bar each map a value to a position and a pointer offset back to a value, the gauge over
 * its own range if one is set. Nothing here keeps state between calls, so the caller holds the
 * last accepted value.
 */
#include "scripts/num_edit_math.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

namespace {

// Rounds half to even, as the display arithmetic always did.
double RoundEven(double x) { return std::nearbyint(x); }

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Multiples are counted from zero, not from the start of a range: with step 5, 7 becomes 5 and
// 12.5 becomes 10. A step of 0 or less leaves the value alone.
double Snap(double Value, double Step) { return Step > 0 ? RoundEven(Value / Step) * Step : Value; }

// "[-]digits[.digits]" with at least one digit.
std::optional<double> ParsePlainNumber(const std::string& s) {
  size_t i = 0;
  if (i < s.size() && s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  // The form is checked by hand because from_chars would also take exponents and words such as
  // "inf". Digits on both sides of the point are counted together, so "-.5" passes and "-." does
  // not.
  if (i != s.size() || digits == 0) return std::nullopt;
  double v = 0;
  const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || ptr != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string GeneralFormat(double Value, int Digits, char Sep) {
  if (Value == 0 || !std::isfinite(Value)) return "0";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*e", Digits - 1, Value);
  std::string text = buf;
  const size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1) + 1;  // value = 0.ddd x 10^exponent
  std::string mantissa = text.substr(0, e);
  const bool negative = mantissa[0] == '-';
  // Collecting digits only drops the sign and whatever decimal mark snprintf wrote; Sep is put in
  // later.
  std::string digits;
  for (char c : mantissa)
    if (c >= '0' && c <= '9') digits.push_back(c);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = negative ? "-" : "";
  if (exponent > Digits || exponent < -3) {
    out += digits[0];
    if (digits.size() > 1) {
      out += Sep;
      out += digits.substr(1);
    }
    out += 'E';
    out += std::to_string(exponent - 1);
    return out;
  }
  if (exponent <= 0) {
    out += '0';
    out += Sep;
    out += std::string(static_cast<size_t>(-exponent), '0');
    out += digits;
    return out;
  }
  const size_t whole = static_cast<size_t>(exponent);
  // Zeros trimmed above are restored when they belong to the whole part: 1200 has the digits "12"
  // and a whole part of 4, so two zeros follow.
  if (digits.size() <= whole) return out + digits + std::string(whole - digits.size(), '0');
  return out + digits.substr(0, whole) + Sep + digits.substr(whole);
}

}  // namespace

int ClampTrackBarWidth(int Width) { return std::clamp(Width, kMinTrackBarWidth, kMaxTrackBarWidth); }
int ClampPrecision(int Precision) { return std::clamp(Precision, -1, 6); }

// Equal minimum and maximum mean no bounds, so clamping and stepping then leave the value
// unlimited.
bool HasNumEditBounds(const TNumEditSettings& S) { return S.MinValue != S.MaxValue; }

double ClampNumEditValue(const TNumEditSettings& S, double Value) {
  if (!HasNumEditBounds(S)) return Value;
  if (Value < S.MinValue) return S.MinValue;
  if (Value > S.MaxValue) return S.MaxValue;
  return Value;
}

std::optional<double> NumEditTextToValue(std::string_view Text, std::string_view Unit, char DecimalSeparator) {
  std::string_view s = Text;
  if (!Unit.empty()) {
    const size_t at = s.find(Unit);
    // The unit counts only from the third byte on, leaving room for a digit and a space before it.
    // In "1 200 мс" the unit is cut off and the inner space is dropped later, giving 1200.
    if (at != std::string_view::npos && at >= 2) {
      s = Trim(s.substr(0, at));
    } else {
      const size_t space = s.find(' ');
      if (space != std::string_view::npos && space > 0) s = s.substr(0, space);
    }
  }
  if (s.empty() || s == "-") return 0.0;
  std::string t;
  for (char c : s) {
    if (c == ' ') continue;
    if (c == '-' || (c >= '0' && c <= '9')) {
      t.push_back(c);
    } else if (static_cast<unsigned char>(c) >= 0x80 && static_cast<unsigned char>(c) < 0xC0 && !t.empty() &&
               t.back() == '.') {
      // the rest of one multi-byte character already counted as a separator
    } else {
      // Any other character acts as the decimal separator, so "1,5" and "1.5" read alike. Two
      // separators, as in "1,2,3", make the parse fail.
      t.push_back('.');
    }
  }
  (void)DecimalSeparator;  // every other character, the separator included, became '.'
  if (t.empty()) return 0.0;
  if (t.front() == '.') t.insert(t.begin(), '0');
  if (t.back() == '.') t.push_back('0');
  return ParsePlainNumber(t);
}

std::string FormatNumEditValue(double Value, int Precision, std::string_view Unit, char DecimalSeparator) {
  std::string text;
  Precision = ClampPrecision(Precision);
  if (Precision < 0) {
    text = GeneralFormat(Value, 4, DecimalSeparator);
  } else {
    // The longest result, the largest double with 6 decimals, takes 317 characters with its sign
    // and point, so it fits.
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.*f", Precision, Value);
    text = buf;
    // A value that rounds to zero loses its minus: -0.004 at precision 2 would otherwise show as
    // "-0.00".
    if (text == "-0" || text.find_first_not_of("-0.") == std::string::npos) text.erase(0, text[0] == '-' ? 1 : 0);
    std::replace(text.begin(), text.end(), '.', DecimalSeparator);
  }
  if (!Unit.empty()) {
    text += ' ';
    text += Unit;
  }
  return text;
}

// Goes through the text so that the result is what the field displays: 1.26 at precision 1 becomes
// 1.3.
double ShownNumEditValue(const TNumEditSettings& S, double Value, char DecimalSeparator) {
  const std::string text = FormatNumEditValue(Value, S.Precision, {}, DecimalSeparator);
  return NumEditTextToValue(text, {}, DecimalSeparator).value_or(Value);
}

TNumEditRead ReadNumEditField(const TNumEditSettings& S, std::string_view Text, double LastAccepted,
                              char DecimalSeparator) {
  if (Trim(Text).empty()) return {ClampNumEditValue(S, 0), false};
  const std::optional<double> v = NumEditTextToValue(Text, S.ValueUnit, DecimalSeparator);
  // A value outside the bounds is refused, not pulled in: with bounds 0..100 and 40 accepted last,
  // "150" gives 40 and true. Blank text is no refusal and gives 0, moved into the bounds.
  if (!v || ClampNumEditValue(S, *v) != *v) return {ClampNumEditValue(S, LastAccepted), true};
  return {*v, false};
}

double StepNumEditValue(const TNumEditSettings& S, double Value, bool Up) {
  if (!HasNumEditBounds(S)) return Up ? Value + S.Increment : Value - S.Increment;
  // Comparing before adding makes the last step land on the bound: with maximum 100 and increment
  // 10, 95 goes to 100.
  if (Up) return Value >= S.MaxValue - S.Increment ? S.MaxValue : Value + S.Increment;
  return Value <= S.MinValue + S.Increment ? S.MinValue : Value - S.Increment;
}

TGaugeRange NumEditGaugeRange(const TNumEditSettings& S) {
  TGaugeRange r;
  if (S.GaugeMinValue == 0 && S.GaugeMaxValue == 0) {
    r.Start = S.MinValue;
    r.End = S.MaxValue;
  } else {
    r.Start = S.GaugeMinValue;
    r.End = S.GaugeMaxValue;
  }
  // An empty or reversed range gets a span of 100, which keeps the divisions by Span valid.
  r.Span = r.End - r.Start > 0 ? r.End - r.Start : 100;
  return r;
}

namespace {

int GaugePosition(const TGaugeRange& r, double Value, int Width) {
  // The added 1 puts the range's start at position 1, and the clamp holds its end at Width. For
  // 0..200 and a width of 100, the value 50 gives 26.
  const double p = RoundEven((Value - r.Start) * Width / r.Span + 1);
  return static_cast<int>(std::clamp(p, 0.0, static_cast<double>(std::max(Width, 0))));
}

// The limit is applied before the cast, since converting a double that int cannot hold is
// undefined.
int FractionOf(double x) { return static_cast<int>(std::clamp(RoundEven(x), -1e6, 1e6)); }

}  // namespace

TGaugeBar NumEditGaugeBar(const TNumEditSettings& S, double Value, int Width) {
  const TGaugeRange r = NumEditGaugeRange(S);
  TGaugeBar bar;
  const int position = GaugePosition(r, Value, Width);
  const double c = S.GaugeAroundCenter;
  // The centre must lie strictly inside the range, so neither side's divisor is 0. Each side has
  // its own scale: with 0..100 and centre 20, both 60 and 10 give the fraction 129.
  if (c > r.Start && c < r.End) {
    bar.Centred = true;
    bar.CentrePosition = GaugePosition(r, c, Width);
    bar.From = std::min(bar.CentrePosition, position);
    bar.To = std::max(bar.CentrePosition, position);
    bar.Visible = Value != c;
    bar.Fraction = Value >= c ? FractionOf((Value - c) * 256 / (r.End - c) + 1)
                              : FractionOf((c - Value) * 256 / (c - r.Start) + 1);
  } else {
    bar.From = 0;
    bar.To = position;
    bar.Fraction = FractionOf((Value - r.Start) * 256 / r.Span + 1);
  }
  return bar;
}

uint32_t GaugeColour(uint32_t Begin, uint32_t End, int Fraction) {
  uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int b = static_cast<int>((Begin >> shift) & 0xFF);
    const int e = static_cast<int>((End >> shift) & 0xFF);
    // Fraction 256 stands for the full End colour. The bar's fractions carry an added 1 and can
    // pass 256, so the channel is clamped before it is shifted into place.
    const long long channel = b + static_cast<long long>(Fraction) * (e - b) / 256;
    out |= static_cast<uint32_t>(std::clamp<long long>(channel, 0, 255)) << shift;
  }
  return out;
}

double GaugeValueAt(const TNumEditSettings& S, int X, int Width) {
  const TGaugeRange r = NumEditGaugeRange(S);
  // The second test also keeps the divisor below above 0. The range's end is reached at X = Width
  // - 2: for 0..100 and a width of 102, X 50 gives 50 before snapping.
  if (X <= 1 || Width <= 2) return r.Start;
  return Snap(r.Start + r.Span * X / (Width - 2), S.IncrementGauge);
}

namespace {
// The track bar spans the value bounds and ignores the gauge's own range.
double TrackSpan(const TNumEditSettings& S) { return S.MaxValue - S.MinValue > 0 ? S.MaxValue - S.MinValue : 100; }
}  // namespace

int TrackBarPosition(const TNumEditSettings& S, double Value, bool Vertical) {
  // The lower limit only keeps the cast to int valid. A vertical bar counts the other way, with
  // MinValue at kTrackBarMax.
  const double p = std::clamp(RoundEven((Value - S.MinValue) * kTrackBarMax / TrackSpan(S)), -1e9,
                              static_cast<double>(kTrackBarMax));
  const int position = static_cast<int>(p);
  return Vertical ? kTrackBarMax - position : position;
}

double TrackBarValueAt(const TNumEditSettings& S, int Offset, int Length) {
  if (Length <= 0) return S.MinValue;
  // An offset beyond either end counts as that end. For 0..50, length 200 and offset 30 the raw
  // value is 7.5, which step 5 snaps to 10.
  const int o = std::clamp(Offset, 0, Length);
  return Snap(S.MinValue + TrackSpan(S) * o / Length, S.IncrementGauge);
}
