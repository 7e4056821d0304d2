/*
 * Converts numbers and texts to and from fields of hex text, in which two characters stand for one
 * byte. A read cuts the field out by byte offset, lets DecodeImageValue pick the decoder for the
 * encoding number, and returns the TVariant as a number. A write goes the other way:
 * FormatImageValue builds the field's text and PutField lays it over the image, whose length stays
 * the same. The float encodings share Split and DecimalFraction, so decimal digits pass through
 * without binary scaling. Further down are byte and display-text conversions, adapter time-out
 * codes and 64-bit BCD; UseOldTimeouts is the only state kept between calls.
 */
#include "controller/value_codec.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>

#include "common/code_page.h"
#include "common/hex_text.h"

// Read on each call of EncodeAdapterTimeout and DecodeAdapterTimeout, so a value must be decoded
// under the same setting it was encoded with. AdapterTimeoutSteps takes its own argument instead.
bool UseOldTimeouts = false;

namespace {

// DecodeImageValue's answer for an unknown encoding, for an unreadable float or short BCD field,
// and for text shorter than the field (encoding 8 answers -1 there).
constexpr int32_t kSentinel = -1300000;

bool IsDecimal(char c) { return c >= '0' && c <= '9'; }

bool AllDecimal(std::string_view s) { return std::all_of(s.begin(), s.end(), IsDecimal); }

// The 2-character pairs of the first 2*size characters in reverse order; empty
// when the text is too short or size is 0.
std::string ReversePairs(std::string_view text, size_t size) {
  if (size == 0 || text.size() < 2 * size) return {};
  std::string out;
  out.reserve(2 * size);
  // The test decrements k before the body runs, so k goes from size - 1 down to 0 without wrapping
  // below zero. "3412" with size 2 gives "1234".
  for (size_t k = size; k-- > 0;) {
    out.push_back(text[2 * k]);
    out.push_back(text[2 * k + 1]);
  }
  return out;
}

// Decimal digits to an unsigned number; nullopt when empty, not decimal or too large.
std::optional<uint64_t> ParseDecimal(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    if (!IsDecimal(c)) return std::nullopt;
    const uint64_t d = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, because an unsigned overflow would wrap silently: v * 10 +
    // d fits exactly when v is at most (max - d) / 10.
    if (v > (std::numeric_limits<uint64_t>::max() - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// Hex digits to at most 64 bits; nullopt when empty, not hexadecimal or wider.
std::optional<uint64_t> ParseHex(std::string_view s) {
  if (s.empty()) return std::nullopt;
  uint64_t v = 0;
  for (char c : s) {
    const int d = hex::DigitValue(c);
    if (d < 0) return std::nullopt;
    // The top four bits are already taken and the next shift would push them out. Leading zeros do
    // not count, so a text longer than 16 digits can still pass.
    if (v >> 60) return std::nullopt;
    v = (v << 4) | static_cast<uint64_t>(d);
  }
  return v;
}

// Value of a decimal digit string read as 0.digits, every digit in its place
// (leading zeros included), times 10^exponent, rounded once.
double DecimalFraction(std::string_view digits, long exponent) {
  // Counted before the leading zeros go, since they hold places after the point: "0125" with
  // exponent 2 becomes "125e-2", which is 1.25.
  const long places = static_cast<long>(digits.size());
  const size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return 0.0;
  digits.remove_prefix(first);
  std::string text(digits);
  text += 'e';
  text += std::to_string(exponent - places);
  double v = 0.0;
  const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
  if (res.ec == std::errc::result_out_of_range) {
    // Too small for a double is zero; too large cannot come from a 4-bit or 8-bit exponent.
    return exponent < 0 ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return v;
}

// The normalised mantissa of types 4 and 5: the number is divided by ten until
// it is below 1, so leading zeros take no place.
std::string_view Normalised(std::string_view digits) {
  // "0025" becomes "25" and so reads as 0.25, not 0.0025. All zeros give an empty view, which
  // DecimalFraction turns into 0.
  const size_t first = digits.find_first_not_of('0');
  return first == std::string_view::npos ? std::string_view{} : digits.substr(first);
}

// Working from the least significant digit: trailing zeros stay, the first
// non-zero digit d becomes 10 - d, every digit above it 9 - d.
std::string TensComplement(std::string digits) {
  // "0250" becomes "9750", that is 10000 - 250. Applied again it gives "0250" back, so the type 2
  // reader and writer both use it. A text of zeros is its own complement.
  size_t i = digits.size();
  while (i > 0 && digits[i - 1] == '0') --i;
  if (i == 0) return digits;
  --i;
  digits[i] = static_cast<char>('0' + (10 - (digits[i] - '0')));
  while (i > 0) {
    --i;
    digits[i] = static_cast<char>('0' + (9 - (digits[i] - '0')));
  }
  return digits;
}

// Type 2: the last byte is the exponent plus 128, the bytes before it are BCD digits, lowest pair
// first, with the sign in the top digit. "509781" with size 3: exponent 129 - 128 = 1, digits
// "9750", negative, complement "0250", so -0.250 * 10 = -2.5.
std::optional<double> DecodeType2(std::string_view text, size_t size) {
  if (size < 2 || text.size() < 2 * size) return std::nullopt;
  const auto e = hex::ByteAt(text, size - 1);
  if (!e) return std::nullopt;
  // An exponent byte of 0 means zero whatever the mantissa holds; the mantissa is not even checked
  // for decimal digits.
  if (*e == 0) return 0.0;
  std::string d = ReversePairs(text, size - 1);
  if (!AllDecimal(d)) return std::nullopt;
  // Any top digit other than 0 marks a negative number, though FormatFloat itself produces only 0
  // or 9 there.
  const bool negative = d[0] != '0';
  if (negative) d = TensComplement(d);
  const double v = DecimalFraction(std::string_view(d).substr(1), static_cast<long>(*e) - 128);
  return negative ? -v : v;
}

// Type 4, unsigned: the last pair holds the first mantissa digit and a hex exponent digit biased
// by 8; the other digits come before it, lowest pair first. "5029" with size 2: digits "250",
// exponent 9 - 8 = 1, value 2.5.
std::optional<double> DecodeType4(std::string_view text, size_t size) {
  if (size == 0 || text.size() < 2 * size) return std::nullopt;
  const char first = text[2 * size - 2];
  const int x = hex::DigitValue(text[2 * size - 1]);
  if (x < 0 || !IsDecimal(first)) return std::nullopt;
  std::string digits(1, first);
  digits += ReversePairs(text, size - 1);
  if (!AllDecimal(digits)) return std::nullopt;
  return DecimalFraction(Normalised(digits), x - 8);
}

// Type 5: the last pair holds a sign digit and a hex exponent digit biased by 8, and the mantissa
// has whole bytes to itself. "2599" with size 2: sign 9, exponent 1, digits "25", value -2.5. Any
// non-zero sign digit means negative.
std::optional<double> DecodeType5(std::string_view text, size_t size) {
  if (size < 2 || text.size() < 2 * size) return std::nullopt;
  const int sign = hex::DigitValue(text[2 * size - 2]);
  const int x = hex::DigitValue(text[2 * size - 1]);
  if (sign < 0 || x < 0) return std::nullopt;
  const std::string digits = ReversePairs(text, size - 1);
  if (!AllDecimal(digits)) return std::nullopt;
  const double v = DecimalFraction(Normalised(digits), x - 8);
  return sign != 0 ? -v : v;
}

// The integer part, towards zero, in 64 bits; values beyond the range saturate, NaN gives 0.
int64_t Trunc64(long double v) {
  if (std::isnan(v)) return 0;
  // The limits are tested first because converting an out-of-range floating value to an integer is
  // undefined. 2^63 itself does not fit while -2^63 does, hence >= here and < below.
  if (v >= 9223372036854775808.0L) return std::numeric_limits<int64_t>::max();
  if (v < -9223372036854775808.0L) return std::numeric_limits<int64_t>::min();
  return static_cast<int64_t>(v);
}

// A digit string placed right-aligned in a "0"-filled field; a string as long as
// the field or longer gives its first `width` characters.
std::string FitRight(const std::string& digits, size_t width) {
  if (digits.size() >= width) return digits.substr(0, width);
  return std::string(width - digits.size(), '0') + digits;
}

// Pads on the right, for digits that follow a decimal point, where added zeros leave the value
// unchanged. Digits beyond the width are cut, not rounded.
std::string FitLeft(const std::string& digits, size_t width) {
  if (digits.size() >= width) return digits.substr(0, width);
  return digits + std::string(width - digits.size(), '0');
}

std::string HexDigits(uint64_t v) { return hex::Number(v, 1); }

// The binary writers (types 1, 3 and 6). A negative value takes the two's
// complement of the field width; one too large even for that keeps the
// leading digits of its 64-bit complement.
std::string FormatBinary(size_t size, long double value, bool use64) {
  const size_t width = 2 * size;
  std::string digits;
  const int64_t t = Trunc64(value);
  if (t >= 0) {
    uint64_t bits = static_cast<uint64_t>(t);
    // Trunc64 saturates at 2^63 - 1, so the unsigned upper half of the range is converted from the
    // original value, and anything from 2^64 on becomes all ones.
    if (use64 && value >= 9223372036854775808.0L)
      bits = value < 18446744073709551616.0L ? static_cast<uint64_t>(value) : std::numeric_limits<uint64_t>::max();
    // Only the low 32 bits are kept: 4294967301 (2^32 + 5) is written as 5.
    if (!use64) bits = static_cast<uint32_t>(bits);
    digits = HexDigits(bits);
  } else if (size >= 8) {
    // A field wider than 8 bytes is sign-extended with F digits. This branch also keeps the shift
    // below within 64 bits.
    digits = std::string(width - 16, 'F') + hex::Number(static_cast<uint64_t>(t), 16);
  } else {
    // Adding 2^(8 * size) gives the complement in the field's width: -2 in one byte is 256 - 2 =
    // 254, "FE". For -300 the sum is still negative, so the complement of the value itself is
    // taken, cut to 32 bits as FFFFFED4, and the field keeps its leading "FF".
    const int64_t w = (int64_t{1} << (8 * size)) + t;
    uint64_t bits = w >= 0 ? static_cast<uint64_t>(w) : static_cast<uint64_t>(t);
    if (!use64) bits = static_cast<uint32_t>(bits);
    digits = HexDigits(bits);
  }
  return ReversePairs(FitRight(digits, width), size);
}

// The decimal form FormatFloat and FloatText work from: 2.5 is digits "25" with exponent 1. Zero
// has no digits, exponent 0 and no sign.
struct SplitFloat {
  bool negative = false;
  std::string digits;  // significant digits, no trailing zeros; empty for zero
  int exponent = 0;    // value = 0.digits * 10^exponent
};

// At most 15 significant digits, as the older tools' float conversion gives them.
SplitFloat Split(long double value) {
  SplitFloat s;
  if (std::isnan(value) || value == 0) return s;
  s.negative = value < 0;
  // An infinity becomes the largest digits with an exponent far out of range, which the clamps in
  // FormatFloat bring down to the largest their field allows.
  if (std::isinf(value)) {
    s.digits = std::string(15, '9');
    s.exponent = std::numeric_limits<int>::max() / 2;
    return s;
  }
  char buf[64];
  // One digit before the point and 14 after it make the 15. Taking the absolute value keeps a
  // minus sign out of text[0], which must be the first digit.
  const auto res = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
  const std::string_view text(buf, static_cast<size_t>(res.ptr - buf));
  const size_t ePos = text.find('e');
  s.digits.push_back(text[0]);
  // Starts at 2 to step over the decimal point.
  for (size_t i = 2; i < ePos; ++i) s.digits.push_back(text[i]);
  while (!s.digits.empty() && s.digits.back() == '0') s.digits.pop_back();
  int x = 0;
  std::string_view exp = text.substr(ePos + 1);
  // std::from_chars does not accept a leading plus sign and would leave x at 0.
  if (!exp.empty() && exp[0] == '+') exp.remove_prefix(1);
  std::from_chars(exp.data(), exp.data() + exp.size(), x);
  // Scientific notation has one digit before the point, this form has none: 2.5 is 2.5e+00 there
  // and 0.25 * 10^1 here.
  s.exponent = x + 1;
  return s;
}

std::string FormatFloat(int encoding, size_t size, long double value) {
  const SplitFloat s = Split(value);
  const size_t width = 2 * size;
  switch (encoding) {
    case 2: {
      // An exponent out of range is clamped while the digits stay, so the result is a wrong
      // magnitude, not a failure. At -128 the stored byte is 0, which DecodeType2 reads as zero.
      const int e = std::clamp(s.exponent, -128, 121);
      std::string mantissa;
      if (size > 1) {
        const size_t mWidth = 2 * (size - 1);
        // The leading "0" is the sign digit, which the complement turns into 9. Digits that do not
        // fit are cut: size 3 leaves room for three, so -2.5 goes "0250", "9750", then "5097" once
        // reversed.
        mantissa = FitLeft("0" + s.digits.substr(0, std::min(s.digits.size(), mWidth - 1)), mWidth);
        if (s.negative) mantissa = TensComplement(mantissa);
        mantissa = ReversePairs(mantissa, size - 1);
      }
      return mantissa + hex::Byte(static_cast<uint8_t>(e + 128));
    }
    case 4: {
      const int e = std::clamp(s.exponent, -8, 7);
      const std::string d = FitLeft(s.digits, width - 1);
      // Built with the most significant pair first and reversed at the end: 2.5 in two bytes is
      // "2950", stored as "5029". There is no place for a sign, so only the magnitude is written.
      std::string msf;
      msf.push_back(d[0]);
      msf.push_back(hex::kDigits[e + 8]);
      msf += d.substr(1);
      return ReversePairs(msf, size);
    }
    case 5: {
      // The range is what a single hex digit holds after adding 8: 0 to 15.
      const int e = std::clamp(s.exponent, -8, 7);
      std::string msf;
      msf.push_back(s.negative ? '9' : '0');
      msf.push_back(hex::kDigits[e + 8]);
      msf += FitLeft(s.digits, width - 2);
      return ReversePairs(msf, size);
    }
  }
  return {};
}

// A number as the program shows it: up to 15 significant digits, fixed notation while the
// value has at most 15 integer digits and is at least 0.00001, else d.dddE[-]x.
std::string FloatText(double value) {
  if (std::isnan(value)) return "NAN";
  if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
  const SplitFloat s = Split(value);
  if (s.digits.empty()) return "0";
  std::string out = s.negative ? "-" : "";
  const int e = s.exponent;
  const int n = static_cast<int>(s.digits.size());
  // With the value as 0.digits * 10^e, 0.00001 has e = -4 and 15 integer digits have e = 15. The
  // three forms: "1" with e = -4 gives 0.00001, "12" with e = 4 gives 1200, "125" with e = 2 gives
  // 12.5.
  if (e >= -4 && e <= 15) {
    if (e <= 0) {
      out += "0." + std::string(static_cast<size_t>(-e), '0') + s.digits;
    } else if (n <= e) {
      out += s.digits + std::string(static_cast<size_t>(e - n), '0');
    } else {
      out += s.digits.substr(0, static_cast<size_t>(e)) + "." + s.digits.substr(static_cast<size_t>(e));
    }
  } else {
    out += s.digits.substr(0, 1);
    if (n > 1) out += "." + s.digits.substr(1);
    // One digit stands before the point here, so the exponent shown is one less than e: 1.5 *
    // 10^15 has e = 16 and shows as 1.5E15.
    out += "E" + std::to_string(e - 1);
  }
  return out;
}

}  // namespace

long double TVariant::AsNumber() const {
  struct Visitor {
    long double operator()(std::monostate) const { return 0; }
    long double operator()(int32_t x) const { return x; }
    long double operator()(uint32_t x) const { return x; }
    long double operator()(int64_t x) const { return static_cast<long double>(x); }
    long double operator()(double x) const { return x; }
    // A Variant's True counts as -1, as in the older tools.
    long double operator()(bool x) const { return x ? -1 : 0; }
    long double operator()(const std::string& s) const {
      std::string_view t = s;
      while (!t.empty() && t.front() == ' ') t.remove_prefix(1);
      while (!t.empty() && t.back() == ' ') t.remove_suffix(1);
      if (!t.empty() && t.front() == '+') t.remove_prefix(1);
      long double v = 0;
      const auto res = std::from_chars(t.data(), t.data() + t.size(), v);
      // std::from_chars stops at the first character it cannot use, so the end is compared too:
      // "12abc" counts as 0, not 12.
      if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size()) return 0;
      return v;
    }
  };
  return std::visit(Visitor{}, v);
}

std::string TVariant::AsString() const {
  struct Visitor {
    std::string operator()(std::monostate) const { return {}; }
    std::string operator()(int32_t x) const { return std::to_string(x); }
    std::string operator()(uint32_t x) const { return std::to_string(x); }
    std::string operator()(int64_t x) const { return std::to_string(x); }
    // Shown with at most 15 significant digits, so the text may not read back as exactly the same
    // double.
    std::string operator()(double x) const { return FloatText(x); }
    std::string operator()(bool x) const { return x ? "True" : "False"; }
    std::string operator()(const std::string& s) const { return s; }
  };
  return std::visit(Visitor{}, v);
}

// The type held by the result depends on encoding and size: integers of up to 4 bytes come as
// 32-bit values, wider ones as int64_t, and encodings 2, 4 and 5 as double. Text beyond the field
// is ignored.
TVariant DecodeImageValue(std::string_view text, int encoding, int size) {
  if (size <= 0 || text.size() < 2 * static_cast<size_t>(size))
    return TVariant(encoding == 8 ? int32_t{-1} : kSentinel);
  const auto n = static_cast<size_t>(size);
  text = text.substr(0, 2 * n);
  const bool wide = n > 4;
  switch (encoding) {
    case 0: {
      // Four bytes hold at most 99999999, so the 32-bit cast cannot overflow. Unreadable digits
      // give the sentinel in a short field but 0 in a wide one, as does a number beyond int64_t.
      const auto v = ParseDecimal(ReversePairs(text, n));
      if (!wide) return v ? TVariant(static_cast<int32_t>(*v)) : TVariant(kSentinel);
      return TVariant(v && *v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                          ? static_cast<int64_t>(*v)
                          : int64_t{0});
    }
    case 1: {
      // Text that is not hexadecimal, or a number over 64 bits, reads as 0 here and not as the
      // sentinel.
      const uint64_t v = ParseHex(ReversePairs(text, n)).value_or(0);
      if (!wide) return TVariant(static_cast<uint32_t>(v));
      return TVariant(static_cast<int64_t>(v));
    }
    case 3: {
      uint64_t v = ParseHex(ReversePairs(text, n)).value_or(0);
      if (n < 8) {
        const uint64_t top = uint64_t{1} << (8 * n - 1);
        // Sign extension: for one byte "FE", top is 0x80 and every bit above the low eight is set,
        // giving -2. Eight bytes already fill the word and need none.
        if (v & top) v |= ~((top << 1) - 1);
      }
      if (!wide) return TVariant(static_cast<int32_t>(static_cast<uint32_t>(v)));
      return TVariant(static_cast<int64_t>(v));
    }
    case 6: {
      const uint64_t v = ParseHex(text).value_or(0);
      if (!wide) return TVariant(static_cast<uint32_t>(v));
      return TVariant(static_cast<int64_t>(v));
    }
    case 7: {
      const uint64_t v = ParseHex(text).value_or(0);
      // No sign extension as in type 3: a single byte "FE" reads as 254, while four bytes
      // "FFFFFFFE" read as -2 through the 32-bit cast.
      if (!wide) return TVariant(static_cast<int32_t>(static_cast<uint32_t>(v)));
      return TVariant(static_cast<int64_t>(v));
    }
    case 8: {
      // Digits in reading order, with no pair reversal: "1234" is 1234, where encoding 0 stores
      // "3412". Unreadable digits give 0.
      const auto v = ParseDecimal(text);
      if (!wide) return TVariant(v ? static_cast<int32_t>(*v) : int32_t{0});
      return TVariant(v && *v <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                          ? static_cast<int64_t>(*v)
                          : int64_t{0});
    }
    case 2:
    case 4:
    case 5: {
      const auto v = encoding == 2 ? DecodeType2(text, n) : encoding == 4 ? DecodeType4(text, n) : DecodeType5(text, n);
      return v ? TVariant(*v) : TVariant(kSentinel);
    }
  }
  return TVariant(kSentinel);
}

// Gives either exactly 2 * size characters or an empty text when there is nothing to write;
// PutField relies on this and reports the empty text as a failure.
std::string FormatImageValue(int encoding, int size, long double value) {
  if (size <= 0) return {};
  const auto n = static_cast<size_t>(size);
  const size_t width = 2 * n;
  switch (encoding) {
    case 0:
    case 8: {
      // Packed BCD has no form for a negative number: nothing is written.
      const int64_t t = Trunc64(value);
      if (t < 0) return {};
      // 1234 in two bytes gives "1234", stored as "3412" by encoding 0. A number too long for the
      // field keeps its leading digits.
      const std::string field = FitRight(std::to_string(t), width);
      return encoding == 0 ? ReversePairs(field, n) : field;
    }
    case 1:
    case 3:
      return FormatBinary(n, value, n > 4);
    case 6:
      return FormatBinary(n, value, false);
    case 2:
    case 4:
    case 5:
      return FormatFloat(encoding, n, value);
  }
  return {};
}

long double DecodeBcdFloat(std::string_view text, int size) {
  if (size <= 0) return kUndecodableValue;
  const auto v = DecodeType2(text, static_cast<size_t>(size));
  return v ? static_cast<long double>(*v) : kUndecodableValue;
}

namespace {

// The field of a value inside the text, cut to what the text holds.
std::string_view FieldOf(std::string_view image, unsigned offset, unsigned size) {
  const size_t start = 2 * static_cast<size_t>(offset);
  // substr throws when the start lies past the end. A field cut short goes on to DecodeImageValue,
  // which answers with its value for short text.
  if (start >= image.size()) return {};
  return image.substr(start, 2 * static_cast<size_t>(size));
}

bool FieldFits(const std::string& image, unsigned offset, size_t chars) {
  const size_t start = 2 * static_cast<size_t>(offset);
  // The start is checked first so that the subtraction cannot wrap; comparing start + chars
  // instead could overflow.
  return start <= image.size() && chars <= image.size() - start;
}

bool PutField(std::string& image, unsigned offset, const std::string& text) {
  if (text.empty() || !FieldFits(image, offset, text.size())) return false;
  image.replace(2 * static_cast<size_t>(offset), text.size(), text);
  return true;
}

// The cap keeps a huge unsigned size from turning into a negative int.
int SizeArg(unsigned size) { return static_cast<int>(std::min<unsigned>(size, 65535)); }

}  // namespace

// Offset and size count bytes, not characters: in "003412", offset 1 and size 2 with encoding 0
// take "3412" and give 1234. A failed decode comes back as an ordinary number.
long double ReadImageValue(std::string_view image, unsigned offset, int encoding, unsigned size) {
  return DecodeImageValue(FieldOf(image, offset, size), encoding, SizeArg(size)).AsNumber();
}

bool WriteImageValue(std::string& image, unsigned offset, int encoding, unsigned size, long double value) {
  // The whole field must lie inside the image; whenever the result is false the image is
  // unchanged.
  if (!FieldFits(image, offset, 2 * static_cast<size_t>(size))) return false;
  return PutField(image, offset, FormatImageValue(encoding, SizeArg(size), value));
}

long double ReadHexValue(std::string_view image, unsigned offset, int encoding, unsigned size) {
  return ReadImageValue(image, offset, encoding, size);
}

bool WriteHexValue(std::string& image, unsigned offset, int encoding, unsigned size, long double value) {
  // The older tools passed the text through a short string: 127 bytes at most.
  if (!FieldFits(image, offset, std::min<size_t>(2 * static_cast<size_t>(size), 254))) return false;
  std::string text = FormatImageValue(encoding, SizeArg(size), value);
  // In a field of more than 127 bytes only the first 127 are overwritten, which is why the check
  // above asks for no more room than that.
  if (text.size() > 254) text.resize(254);
  return PutField(image, offset, text);
}

namespace {

// Bytes of a hex text up to the first pair that is not hexadecimal.
std::string ReadableBytes(std::string_view text, size_t count) {
  std::string out;
  for (size_t k = 0; k < count; ++k) {
    const auto b = hex::ByteAt(text, k);
    if (!b) break;
    out.push_back(static_cast<char>(*b));
  }
  return out;
}

}  // namespace

// start1 counts characters from 1, while count is in bytes: "AB3132" with start1 3 and count 2
// gives the bytes "12". A range that runs past the text gives nothing, not the part that is there.
std::string HexRangeToBytes(std::string_view text, int start1, int count) {
  if (count <= 0 || start1 < 1) return {};
  const size_t start = static_cast<size_t>(start1) - 1;
  const size_t chars = 2 * static_cast<size_t>(count);
  if (text.size() < start + chars) return {};
  return ReadableBytes(text.substr(start, chars), static_cast<size_t>(count));
}

// The division drops an odd last digit.
std::string HexToBytes(std::string_view text) { return ReadableBytes(text, text.size() / 2); }

std::string BytesToHex(std::string_view bytes) { return hex::FromBytes(bytes); }

// position counts characters from 0, not bytes. The buffer never grows: bytes that do not fit
// leave it untouched.
bool PutBytesAsHex(std::string_view bytes, size_t position, std::string& buffer) {
  const size_t chars = 2 * bytes.size();
  if (position > buffer.size() || chars > buffer.size() - position) return false;
  buffer.replace(position, chars, hex::FromBytes(bytes));
  return true;
}

std::string StringToHex(std::string_view s) { return hex::FromBytes(s); }

std::string HexToString(std::string_view text, unsigned count, bool raw) {
  std::string s = ReadableBytes(text, count);
  return raw ? s : OemToAnsi(s);
}

std::string HexToDisplayText(std::string_view hexText) {
  const std::string bytes = ReadableBytes(hexText, hexText.size() / 2);
  // Data starting with 1B 01 is escaped in full, even its printable bytes. Other data mixes both
  // forms: "41240A" shows as A$24$0A.
  const bool binaryFrame = bytes.size() >= 2 && bytes[0] == '\x1B' && bytes[1] == '\x01';
  std::string out;
  for (char c : bytes) {
    const auto b = static_cast<uint8_t>(c);
    // '$' itself is shown escaped, or the text would not read back as the same bytes.
    if (!binaryFrame && ((b >= 32 && b <= 126 && b != '$') || b >= 192)) {
      out.push_back(c);
    } else {
      out.push_back('$');
      out += hex::Byte(b);
    }
  }
  return out;
}

std::optional<std::string> DisplayTextToHex(std::string_view s) {
  std::string out;
  for (size_t i = 0; i < s.size();) {
    if (s[i] != '$') {
      out += hex::Byte(static_cast<uint8_t>(s[i++]));
      continue;
    }
    // After a "$" at the very end, substr gives an empty view and does not throw. One bad escape
    // rejects the whole text, so no partial result gets out.
    const auto b = hex::ByteAt(s.substr(i + 1), 0);
    if (!b) return std::nullopt;
    out += hex::Byte(*b);
    i += 3;
  }
  return out;
}

std::string HexToBitString(std::string_view hexText) {
  const std::string bytes = ReadableBytes(hexText, hexText.size() / 2);
  std::string out;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0) out.push_back(' ');
    const auto b = static_cast<uint8_t>(bytes[i]);
    // Highest bit first: "A5" gives 10100101.
    for (int bit = 7; bit >= 0; --bit) out.push_back((b >> bit) & 1 ? '1' : '0');
  }
  return out;
}

// Below 128 the value is a count of 50 ms steps; from there on the byte holds whole seconds with
// the top bit set. 200 steps are 10 s, stored as 138. The division drops part seconds: 150 is
// stored as 135 and decodes to 140.
int EncodeAdapterTimeout(int value) {
  if (value < 128 || UseOldTimeouts) return value;
  // Whole seconds only reach 127; longer time-outs keep the longest the byte holds.
  return std::min(value / 20, 127) | 128;
}

int DecodeAdapterTimeout(int value) {
  // Seconds go back to 50 ms steps, 20 to the second: 138 gives 10 * 20 = 200. Values outside 128
  // to 255 come back unchanged.
  if (value >= 128 && value <= 255 && !UseOldTimeouts) return (value & 127) * 20;
  return value;
}

TStoredSteps AdapterTimeoutSteps(bool OldTimeouts) {
  if (OldTimeouts) return TStoredSteps::Units(255);
  // Codes 128..134 repeat what the 50 ms steps keep; 135 (7 s) is the first beyond them.
  return {{0, 127 * 50, 50}, {7 * 1000, 127 * 1000, 1000}};
}

// The decimal digits are read again as hex, so each takes four bits: 1234 becomes 0x1234. From
// 8000000000000000 on the top bit is set and the result is negative, yet it cannot be mistaken for
// -1, whose digits are all F.
int64_t IntToBcd64(int64_t v) {
  if (v < 0) return -1;
  const std::string digits = std::to_string(v);
  if (digits.size() > 16) return -1;
  return static_cast<int64_t>(ParseHex(digits).value_or(0));
}

int64_t Bcd64ToInt(int64_t v) {
  // The unsigned cast lets BCD values with the top bit set convert back. A digit from A to F makes
  // the result -1, and so does -1 itself.
  const std::string digits = hex::Number(static_cast<uint64_t>(v), 16);
  const auto d = ParseDecimal(digits);
  return d ? static_cast<int64_t>(*d) : -1;
}
