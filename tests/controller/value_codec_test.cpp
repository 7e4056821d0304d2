/*
 * Checks the conversion between numbers and fields of a memory image held as hexadecimal text, two
 * characters to a byte. Fixed tables pin decoding and formatting apart from each other, so that a
 * mistake shared by both directions can't hide; later tests read and write fields inside a longer
 * image, then send random values out and back. The rest covers the variant's text and number
 * forms, the hex and BCD helpers, and the one-byte adapter time-out. Steps that reuse one image
 * string depend on the writes before them, and the time-out tests share the global UseOldTimeouts.
 */
#include "controller/value_codec.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <random>
#include <string>

namespace {

// The answer for a field that can't be decoded, though not in every case: bad hexadecimal of type
// 1 and wide bad BCD read as 0, and type 8 answers -1 when the text is short.
constexpr long double kSentinel = kUndecodableValue;

struct DecodeCase {
  const char* text;
  int encoding;
  int size;
  long double expected;
};

TEST(ValueCodecDecode, WorkedExamplesAndEdges) {
  // Type 2 is easiest read from its last byte back. In 45230183 the exponent is 83 less 80, so 3;
  // the mantissa bytes reversed are 012345, a sign digit 0 and the digits 12345, giving 0.12345 ×
  // 1000 = 123.45. A negative mantissa is a ten's complement: 55769883 reverses to 987655, and
  // 100000 - 87655 is 12345 again, so -123.45.
  const DecodeCase cases[] = {
      {"3412", 1, 2, 4660},
      {"FFFFFFFF", 1, 4, 4294967295.0L},
      {"G1", 1, 1, 0},  // not hexadecimal reads as 0
      {"1234", 6, 2, 4660},
      {"FEFF", 3, 2, -2},
      {"FFFFFFFF", 3, 4, -1},
      {"FFFF7F", 3, 3, 8388607},
      {"000080", 3, 3, -8388608},
      {"80", 3, 1, -128},
      {"FFFFFFFF80", 3, 5, -545460846593.0L},  // bit 39 fills the upper bits
      {"FFFF", 7, 2, 65535},
      {"FFFFFF", 7, 3, 16777215},  // no sign extension below 4 bytes
      {"FFFFFFFF", 7, 4, -1},
      {"3412", 0, 2, 1234},
      {"3A12", 0, 2, kSentinel},
      {"9078563412", 0, 5, 1234567890},
      {"907856341A", 0, 5, 0},  // wide non-decimal reads as 0
      {"1234", 8, 2, 1234},
      {"12A4", 8, 2, 0},
      {"45230183", 2, 4, 123.45L},
      {"55769883", 2, 4, -123.45L},
      {"12345600", 2, 4, 0},  // exponent byte 00
      // Every mantissa digit keeps its place: a zero after the sign digit
      // divides by ten, it is not dropped.
      {"12629986", 2, 4, -37880.0L},
      {"95252981", 2, 4, -0.7405L},
      {"45230083", 2, 4, 23.45L},
      {"10000081", 2, 4, 0.001L},
      {"100080", 2, 3, 0.01L},
      {"452301G3", 2, 4, kSentinel},
      {"45A30183", 2, 4, kSentinel},
      {"83", 2, 1, kSentinel},
      {"001599", 5, 3, -1.5L},
      {"001509", 5, 3, 1.5L},
      {"5019", 4, 2, 1.5L},
      {"5A19", 4, 2, kSentinel},
      {"00", 9, 1, kSentinel},
      {"3412", 1, 0, kSentinel},  // size 0
      {"341", 1, 2, kSentinel},   // one character short
      {"452301", 2, 4, kSentinel},
      {"123", 8, 2, -1},  // the BCD text type reads -1 when short
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.encoding) + " size " + std::to_string(c.size));
    const long double got = DecodeImageValue(c.text, c.encoding, c.size).AsNumber();
    // The float types are decoded into a double, while the table holds long double literals;
    // 123.45L differs from 123.45 past the 53rd bit. Both sides are therefore narrowed first. The
    // integer types must match exactly.
    if (c.encoding == 2 || c.encoding == 4 || c.encoding == 5)
      EXPECT_DOUBLE_EQ(static_cast<double>(got), static_cast<double>(c.expected));
    else
      EXPECT_EQ(got, c.expected);
  }
}

// The kind held matters beyond the number: the same four bytes FFFFFFFF are 4294967295 as uint32_t
// and -1 as int32_t. Type 1 moves to int64_t once the field is wider than 4 bytes.
TEST(ValueCodecDecode, ResultKindsFollowTypeAndSize) {
  EXPECT_TRUE(std::holds_alternative<uint32_t>(DecodeImageValue("FFFFFFFF", 1, 4).v));
  EXPECT_TRUE(std::holds_alternative<int32_t>(DecodeImageValue("FFFFFFFF", 3, 4).v));
  EXPECT_TRUE(std::holds_alternative<int32_t>(DecodeImageValue("3412", 0, 2).v));
  EXPECT_TRUE(std::holds_alternative<int64_t>(DecodeImageValue("0000000001", 1, 5).v));
  EXPECT_TRUE(std::holds_alternative<double>(DecodeImageValue("45230183", 2, 4).v));
  EXPECT_TRUE(std::holds_alternative<uint32_t>(DecodeImageValue("1234", 6, 2).v));
}

// Comparing such values exactly needs a long double with more mantissa than a double's 53 bits. An
// 8-byte unsigned field comes back through a signed 64-bit number, so a set top bit reads as
// negative.
TEST(ValueCodecDecode, SixtyFourBitValuesAreExact) {
  // 0x8000000000000001 stored least significant byte first.
  EXPECT_EQ(ReadImageValue("0100000000000080", 0, 1, 8), -9223372036854775807.0L);
  EXPECT_EQ(ReadImageValue("FEFFFFFFFFFFFFFF", 0, 3, 8), -2.0L);
  EXPECT_EQ(ReadImageValue("FFFFFFFFFFFFFF7F", 0, 1, 8), 9223372036854775807.0L);
  // Eleven bytes hold 22 digits, but the leading ones are zeros, so the value still fits in 64
  // bits. What counts is the value, not the width of the field.
  EXPECT_EQ(ReadImageValue("8967452301896745230100", 0, 0, 11), 1234567890123456789.0L);
  EXPECT_EQ(ReadImageValue("99999999999999999999", 0, 0, 10), 0.0L);  // beyond 64 bits
  EXPECT_EQ(ReadImageValue("214365870921436587", 0, 0, 9), 876543210987654321.0L);
}

TEST(ValueCodecDecode, UsesOnlyItsOwnField) {
  // A longer text: only the first 2*size characters count.
  EXPECT_EQ(DecodeImageValue("3412FFFF", 1, 2).AsNumber(), 4660);
  // The expected value is a double widened to long double, not 123.45L, because the decoder's
  // result has a double's precision and this comparison is exact.
  EXPECT_EQ(DecodeBcdFloat("45230183FF", 4), static_cast<long double>(123.45));
  EXPECT_EQ(DecodeBcdFloat("4523", 4), kSentinel);
  // One byte holds only the exponent of this float, which leaves no mantissa to read.
  EXPECT_EQ(DecodeBcdFloat("45", 1), kSentinel);
}

struct FormatCase {
  int encoding;
  int size;
  long double value;
  const char* expected;
};

TEST(ValueCodecFormat, WorkedExamplesAndEdges) {
  // Types 4 and 5 keep the exponent in one digit, offset by 8. For type 4, 5019 reversed is 1950:
  // first digit 1, exponent 9 - 8 = 1, then 50, so 0.150 × 10 = 1.5. Type 5 puts a sign digit
  // before the exponent, 0 or 9, and leaves the mantissa uncomplemented, so 1.5 and -1.5 differ
  // only in 001509 and 001599. Type 6 is written low byte first, though the decoder reads it high
  // byte first.
  const FormatCase cases[] = {
      {1, 2, 0x1234, "3412"},
      {1, 2, 0x12345, "3412"},  // over-long: leading digits kept
      {1, 4, 4294967295.0L, "FFFFFFFF"},
      {1, 8, 18446744073709551615.0L, "FFFFFFFFFFFFFFFF"},
      {1, 8, 9223372036854775809.0L, "0100000000000080"},
      {1, 2, 4660.9L, "3412"},  // Trunc
      {1, 2, -1, "FFFF"},       // unsigned field: two's complement of the width
      {6, 2, 4660, "3412"},
      {6, 5, 4294967296.0L + 5, "0500000000"},  // the 32-bit value
      {3, 2, -2, "FEFF"},
      {3, 4, -1, "FFFFFFFF"},
      {3, 1, -128, "80"},
      {3, 1, -1.9L, "FF"},
      {3, 2, -0.5L, "0000"},  // Trunc first: nothing negative is left
      {3, 8, -9223372036854775807.0L, "0100000000000080"},
      {3, 10, -2, "FEFFFFFFFFFFFFFFFFFF"},
      {0, 2, 1234, "3412"},
      {0, 1, 123, "12"},
      {0, 5, 1234567890, "9078563412"},
      {0, 2, -5, ""},  // BCD has no negative form: nothing to write
      {8, 2, 1234, "1234"},
      {8, 3, 12, "000012"},
      {7, 2, 5, ""},
      {9, 2, 5, ""},
      {1, 0, 5, ""},
      {2, 4, 123.45L, "45230183"},
      {2, 4, -123.45L, "55769883"},
      {2, 4, 0, "00000080"},
      {2, 3, 1.2399L, "230181"},   // digits beyond the field are cut, not rounded
      {2, 2, 1e300L, "01F9"},      // exponent clamped to 121
      {2, 2, 1e-300L, "0100"},     // exponent clamped to -128
      {2, 1, 5, "81"},
      {4, 2, 1.5L, "5019"},
      {4, 2, -1.5L, "5019"},  // sign dropped
      {4, 2, 1e20L, "001F"},  // exponent clamped to 7
      {4, 1, 0, "08"},
      {5, 3, -1.5L, "001599"},
      {5, 3, 1.5L, "001509"},
      {5, 2, 1e-20L, "1000"},  // exponent clamped to -8
      {5, 1, 2, "09"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("type " + std::to_string(c.encoding) + " size " + std::to_string(c.size) + " value " +
                 std::to_string(static_cast<double>(c.value)));
    EXPECT_EQ(FormatImageValue(c.encoding, c.size, c.value), c.expected);
  }
}

TEST(ValueCodecFormat, FloatsKeepFifteenSignificantDigits) {
  // 0.1 + 0.2 is 0.30000000000000004 in binary; at 15 digits it is 0.3.
  const std::string text = FormatImageValue(2, 10, 0.1 + 0.2);
  // Ten bytes have room for 17 mantissa digits, enough to show the trailing 4 of
  // 0.30000000000000004. The zeros prove that the value is cut to 15 digits before the field is
  // filled.
  EXPECT_EQ(text, "00000000000000000380");
  EXPECT_EQ(DecodeImageValue(text, 2, 10).AsNumber(), static_cast<long double>(0.3));
  EXPECT_EQ(DecodeBcdFloat(FormatImageValue(2, 9, 1234567890.12345L), 9), static_cast<long double>(1234567890.12345));
}

TEST(ValueCodecImage, WritesAndReadsInsideTheText) {
  // Offsets and sizes count bytes, the string counts characters: offset 2 begins at character 4.
  // The writes below build on one another in this same string.
  std::string image(16, '0');
  ASSERT_TRUE(WriteImageValue(image, 2, 2, 4, 123.45L));
  EXPECT_EQ(image, "000045230183" "0000");
  EXPECT_DOUBLE_EQ(static_cast<double>(ReadImageValue(image, 2, 2, 4)), 123.45);
  ASSERT_TRUE(WriteImageValue(image, 7, 1, 1, 0xAB));  // the very last byte
  EXPECT_EQ(image.substr(14), "AB");
  EXPECT_FALSE(WriteImageValue(image, 0, 7, 2, 1));  // type 7 writes nothing
  EXPECT_EQ(image, "000045230183" "00AB");
}

// The list holds fields that begin past the end, that begin inside and run over it, and whose
// offset plus size wraps round. In 32 bits 0xFFFFFFFF + 1 is 0 and 2 + 0xFFFFFFFF is 1, so a
// bounds check on a plain unsigned sum would let them through.
TEST(ValueCodecImage, OutOfRangeFieldsNeverReachPastTheText) {
  const std::string before = "01020304";
  std::string image = before;
  struct Field {
    unsigned offset, size;
  } outside[] = {{4, 1}, {3, 2}, {0, 5}, {65535, 2}, {0xFFFFFFFFu, 1}, {2, 0xFFFFFFFFu}};
  for (const auto& f : outside) {
    SCOPED_TRACE("offset " + std::to_string(f.offset) + " size " + std::to_string(f.size));
    for (int type : {0, 1, 2, 3, 4, 5, 6, 7})
      EXPECT_EQ(ReadImageValue(image, f.offset, type, f.size), kSentinel) << "type " << type;
    EXPECT_EQ(ReadImageValue(image, f.offset, 8, f.size), -1);
    // Type 7 is absent here because writing it is refused inside the text as well, so its refusal
    // would say nothing about the bounds.
    for (int type : {0, 1, 2, 3, 4, 5, 6, 8}) {
      EXPECT_FALSE(WriteImageValue(image, f.offset, type, f.size, 1)) << "type " << type;
      EXPECT_FALSE(WriteHexValue(image, f.offset, type, f.size, 1)) << "type " << type;
    }
    // A refused write leaves even the part that would fit alone: for offset 3 and size 2 the last
    // byte is still 04.
    EXPECT_EQ(image, before);
  }
  // The last byte of the text is still within bounds for both the read and the write.
  EXPECT_EQ(ReadHexValue(image, 3, 1, 1), 4);
  EXPECT_TRUE(WriteHexValue(image, 3, 1, 1, 0x55));
  EXPECT_EQ(image, "01020355");
}

// 127 bytes are 254 characters: four of value, 250 of zero fill, and the remaining 146 of the 400
// are untouched.
TEST(ValueCodecImage, HexWriterStopsAfter127Bytes) {
  std::string image(400, 'A');
  ASSERT_TRUE(WriteHexValue(image, 0, 1, 200, 0x1234));
  EXPECT_EQ(image.substr(0, 4), "3412");
  EXPECT_EQ(image.substr(4, 250), std::string(250, '0'));
  EXPECT_EQ(image.substr(254), std::string(146, 'A'));
  std::string shorter(300, 'A');  // the 127 bytes fit even though the whole field does not
  ASSERT_TRUE(WriteHexValue(shorter, 0, 1, 200, 0x1234));
  EXPECT_EQ(shorter.substr(254), std::string(46, 'A'));
  EXPECT_FALSE(WriteImageValue(shorter, 0, 1, 200, 0x1234));
  // WriteImageValue has no such limit. It fills the whole 200-byte field, 400 characters, and for
  // that reason refused the 300-character text above.
  std::string full(400, 'A');
  ASSERT_TRUE(WriteImageValue(full, 0, 1, 200, 0x1234));
  EXPECT_EQ(full.substr(4), std::string(396, '0'));
}

// Random values of each type go out and come back unchanged.
class ValueCodecRoundTrip : public ::testing::Test {
 protected:
  // The fixed seed makes a failure repeatable. Each test gets a fresh fixture, so it starts from
  // the same sequence whichever tests ran before it.
  std::mt19937_64 rng{20261214};
  // A number from 0 to n - 1. n must be at least 1, since 0 would wrap round to the full 64-bit
  // range.
  uint64_t Below(uint64_t n) { return std::uniform_int_distribution<uint64_t>(0, n - 1)(rng); }
  // The first digit is never zero, so the number is already in the form 0.1… to 0.9… that the
  // fields store. A leading zero would lower the exponent by one, which at -8 falls below what
  // types 4 and 5 can hold.
  std::string Digits(size_t n) {
    std::string d;
    for (size_t i = 0; i < n; ++i) d.push_back(static_cast<char>('0' + Below(10)));
    if (!d.empty() && d[0] == '0') d[0] = '1';
    return d;
  }
  // Parsing decimal text gives the double nearest to the digits. Building the value by multiplying
  // powers of ten could miss it by a rounding step and break the exact comparisons.
  static double FromDecimal(const std::string& digits, int e) {
    const std::string text = "0." + digits + "e" + std::to_string(e);
    double v = 0;
    std::from_chars(text.data(), text.data() + text.size(), v);
    return v;
  }
};

TEST_F(ValueCodecRoundTrip, Integers) {
  for (int size = 1; size <= 8; ++size) {
    const unsigned bits = 8 * static_cast<unsigned>(size);
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE("size " + std::to_string(size));
      // Shifting a 64-bit one by 64 is undefined, so the full width takes the generator's output
      // directly.
      const uint64_t u = bits == 64 ? rng() : Below(uint64_t{1} << bits);
      std::string text = FormatImageValue(1, size, static_cast<long double>(u));
      ASSERT_EQ(text.size(), 2u * size);
      // An 8-byte value with its top bit set decodes as negative; going back through int64_t and
      // uint64_t restores the bits. For instance, eight FF bytes read as -1 and become all ones
      // again.
      EXPECT_EQ(static_cast<uint64_t>(static_cast<int64_t>(DecodeImageValue(text, 1, size).AsNumber())) &
                    (bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1),
                u);
      // Type 6 writes only a 32-bit value, hence the mask. It is compared with type 1's text
      // rather than decoded, because its reader takes the bytes in the opposite order.
      EXPECT_EQ(FormatImageValue(6, size, static_cast<long double>(u & 0xFFFFFFFF)),
                FormatImageValue(1, size, static_cast<long double>(u & 0xFFFFFFFF)));

      // Sign extension from the field's width: for one byte, 0xFE is moved to the top eight bits
      // and shifted back as a signed number, giving -2.
      const int64_t s = static_cast<int64_t>(u << (64 - bits)) >> (64 - bits);
      text = FormatImageValue(3, size, static_cast<long double>(s));
      EXPECT_EQ(ReadImageValue(text, 0, 3, static_cast<unsigned>(size)), static_cast<long double>(s));
    }
  }
  // Nine bytes are 18 digits, and 10^18 still fits in 64 bits. A tenth byte would need 10^20 and
  // overflow the limit computed below.
  for (int size = 1; size <= 9; ++size) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE("size " + std::to_string(size));
      uint64_t limit = 1;
      for (int k = 0; k < 2 * size; ++k) limit *= 10;
      const uint64_t v = Below(limit);
      EXPECT_EQ(ReadImageValue(FormatImageValue(0, size, static_cast<long double>(v)), 0, 0,
                               static_cast<unsigned>(size)),
                static_cast<long double>(v));
      if (size <= 4) {
        EXPECT_EQ(ReadImageValue(FormatImageValue(8, size, static_cast<long double>(v)), 0, 8,
                                 static_cast<unsigned>(size)),
                  static_cast<long double>(v));
      }
    }
  }
}

TEST_F(ValueCodecRoundTrip, Floats) {
  for (int size = 1; size <= 9; ++size) {
    for (int i = 0; i < 200; ++i) {
      SCOPED_TRACE("size " + std::to_string(size));
      if (size >= 2) {
        // The digit count is just what the field holds: exponent byte and sign digit take three of
        // its 2 × size digits. Size 2 leaves one digit and size 9 leaves 15; size 1 leaves none
        // and is skipped.
        const double v2 = FromDecimal(Digits(2 * size - 3), static_cast<int>(Below(200)) - 100) * (Below(2) ? -1 : 1);
        EXPECT_EQ(DecodeImageValue(FormatImageValue(2, size, v2), 2, size).AsNumber(), static_cast<long double>(v2));
        // Nine bytes would hold 16 digits, but the writer keeps 15, so a longer number wouldn't
        // come back unchanged. Exponents run from -8 to 7, the range of one digit offset by 8.
        const double v5 = FromDecimal(Digits(std::min(2 * size - 2, 15)), static_cast<int>(Below(16)) - 8) * (Below(2) ? -1 : 1);
        EXPECT_EQ(DecodeImageValue(FormatImageValue(5, size, v5), 5, size).AsNumber(), static_cast<long double>(v5));
      }
      // Eight bytes give 15 digits; nine would give 17, past what the writer keeps. The values are
      // positive because type 4 drops the sign.
      if (size <= 8) {
        const double v4 = FromDecimal(Digits(2 * size - 1), static_cast<int>(Below(16)) - 8);
        EXPECT_EQ(DecodeImageValue(FormatImageValue(4, size, v4), 4, size).AsNumber(), static_cast<long double>(v4));
      }
    }
  }
}

TEST(ValueCodecVariant, TextAsTheOlderToolsShowIt) {
  // Doubles show at most 15 significant digits. Plain notation covers 1e14 and 0.00001, while 1e15
  // and 0.000001 change to an exponent written without a plus sign or padding.
  const std::pair<TVariant, const char*> cases[] = {
      {TVariant(), ""},
      {TVariant(int32_t{-5}), "-5"},
      {TVariant(uint32_t{4294967295u}), "4294967295"},
      {TVariant(int64_t{-9223372036854775807LL - 1}), "-9223372036854775808"},
      {TVariant(123.45), "123.45"},
      {TVariant(0.1 + 0.2), "0.3"},
      {TVariant(-1.5), "-1.5"},
      {TVariant(5.0), "5"},
      {TVariant(1e14), "100000000000000"},
      {TVariant(1e15), "1E15"},
      {TVariant(123456789012345678.0), "1.23456789012346E17"},
      {TVariant(0.00001), "0.00001"},
      {TVariant(0.000015), "0.000015"},
      {TVariant(0.000001), "1E-6"},
      {TVariant(-1.5e-7), "-1.5E-7"},
      {TVariant(0.0), "0"},
      {TVariant(std::string("abc")), "abc"},
      {TVariant(true), "True"},
  };
  for (const auto& [value, text] : cases) EXPECT_EQ(value.AsString(), text);
}

TEST(ValueCodecVariant, Numbers) {
  EXPECT_EQ(TVariant().AsNumber(), 0);
  EXPECT_EQ(TVariant(std::string(" 12.5")).AsNumber(), 12.5L);
  EXPECT_EQ(TVariant(std::string("-3")).AsNumber(), -3);
  // Text that is only partly a number counts as 0; the leading 12 is not salvaged.
  EXPECT_EQ(TVariant(std::string("12x")).AsNumber(), 0);
  EXPECT_EQ(TVariant(std::string("")).AsNumber(), 0);
  // True is -1 as a number, though its text is "True".
  EXPECT_EQ(TVariant(true).AsNumber(), -1);
  EXPECT_EQ(TVariant(int64_t{9007199254740993LL}).AsNumber(), 9007199254740993.0L);  // beyond a double's 53 bits
}

TEST(HexHelpers, DisplayText) {
  EXPECT_EQ(HexToDisplayText("1B0141"), "$1B$01$41");
  EXPECT_EQ(HexToDisplayText("410D"), "A$0D");
  EXPECT_EQ(HexToDisplayText("24413024"), "$24A0$24");  // a "$" byte reads back as itself
  EXPECT_EQ(HexToDisplayText("1B0241"), "$1B$02A");
  EXPECT_EQ(HexToDisplayText("7F20BFC0FF"), "$7F $BF\xC0\xFF");
  // A pair that isn't hexadecimal ends the result, so the valid 42 after it is lost too. An odd
  // last digit is dropped in the same way.
  EXPECT_EQ(HexToDisplayText("41ZZ42"), "A");
  EXPECT_EQ(HexToDisplayText("414"), "A");
  EXPECT_EQ(DisplayTextToHex("A$0D"), "410D");
  EXPECT_EQ(DisplayTextToHex("$1b\xC0"), "1BC0");
  EXPECT_EQ(DisplayTextToHex("$24$$"), std::nullopt);
  // A "$" without two hex digits after it stands for no byte.
  for (const char* text : {"A$4", "A$", "$", "$ZZ", "$$41", "$G1B", "$ 1"})
    EXPECT_EQ(DisplayTextToHex(text), std::nullopt) << text;

  // Whatever the bytes, the shown text must lead back to the same hex. That holds only because "$"
  // itself is escaped, otherwise a "$" followed by "41" would read back as one byte. Lengths run
  // from 0 to 11, so empty text is included.
  std::mt19937 rng(7);
  for (int i = 0; i < 500; ++i) {
    std::string bytes;
    const int n = static_cast<int>(rng() % 12);
    for (int k = 0; k < n; ++k) bytes.push_back(static_cast<char>(rng() % 256));
    const std::string hexText = BytesToHex(bytes);
    EXPECT_EQ(DisplayTextToHex(HexToDisplayText(hexText)), hexText);
  }
}

TEST(HexHelpers, BytesAndStrings) {
  // The start is a character position counted from 1 and the count is in bytes: from 3, two bytes
  // are the characters 4142. A range that doesn't fit gives nothing, not its valid part.
  EXPECT_EQ(HexRangeToBytes("00414243", 3, 2), "AB");
  EXPECT_EQ(HexRangeToBytes("00414243", 3, 3), "ABC");
  EXPECT_EQ(HexRangeToBytes("00414243", 4, 3), "");  // text shorter than Start + 2*Count - 1
  EXPECT_EQ(HexRangeToBytes("00414243", 1, 0), "");
  EXPECT_EQ(HexRangeToBytes("00414243", 0, 1), "");
  EXPECT_EQ(HexToBytes("41424"), "AB");
  EXPECT_EQ(HexToBytes("41XX42"), "A");
  // The length is given because the first byte is zero, which would otherwise end the literal at
  // once.
  EXPECT_EQ(BytesToHex(std::string("\x00\xAB", 2)), "00AB");
  EXPECT_EQ(StringToHex("A\xFF"), "41FF");
  EXPECT_EQ(HexToBitString("A501"), "10100101 00000001");
  EXPECT_EQ(HexToBitString(""), "");

  // The second argument is a character index counted from 0. Two bytes at index 5 would need nine
  // characters of the eight, so the call is refused and the buffer stays as it was.
  std::string buffer = "XXXXXXXX";
  EXPECT_TRUE(PutBytesAsHex("\x12\xAB", 2, buffer));
  EXPECT_EQ(buffer, "XX12ABXX");
  EXPECT_FALSE(PutBytesAsHex("\x12\xAB", 5, buffer));
  EXPECT_FALSE(PutBytesAsHex("\x12", 100, buffer));
  EXPECT_EQ(buffer, "XX12ABXX");

  // OEM 866 "Ая" (80 EF) becomes Windows-1251 C0 FF unless raw.
  EXPECT_EQ(HexToString("80EF41", 3, false), "\xC0\xFF" "A");
  // The literal is split before "A" because a hexadecimal escape takes every hex digit that
  // follows, so the letter would join the byte.
  EXPECT_EQ(HexToString("80EF41", 3, true), "\x80\xEF" "A");
  EXPECT_EQ(HexToString("80EF41", 2, true), "\x80\xEF");
  EXPECT_EQ(HexToString("4142", 5, true), "AB");
  EXPECT_EQ(HexToString("41G242", 3, true), "A");
}

TEST(HexHelpers, Bcd) {
  EXPECT_EQ(BcdToByte(0x59), 59);
  EXPECT_EQ(ByteToBcd(59), 0x59);
  EXPECT_EQ(IntToBcd64(1234), 0x1234);
  EXPECT_EQ(IntToBcd64(-1), -1);
  // Sixteen decimal digits fill the 64 bits, four bits each. This is the first number with
  // seventeen, so it gets the same -1 as a negative one.
  EXPECT_EQ(IntToBcd64(10000000000000000LL), -1);
  EXPECT_EQ(Bcd64ToInt(0x1234), 1234);
  EXPECT_EQ(Bcd64ToInt(0x1A), -1);
  EXPECT_EQ(Bcd64ToInt(IntToBcd64(9999999999999999LL)), 9999999999999999LL);
}

class AdapterTimeout : public ::testing::Test {
 protected:
  // The flag is global and would carry over into later tests, so it is put back even after a
  // failed check.
  void TearDown() override { UseOldTimeouts = false; }
};

TEST_F(AdapterTimeout, SecondsAboveOneTwentySeven) {
  EXPECT_FALSE(UseOldTimeouts);
  // Units are 50 ms, so 2540 is 127 s. Up to 127 the value is stored as it is; above, the byte is
  // 128 plus the value divided by 20, cut down: 128 gives 128 + 6 = 134, which reads back as 120.
  // The result stops at 255.
  const std::pair<int, int> encode[] = {{0, 0}, {127, 127}, {128, 134}, {200, 138}, {2540, 255},
                                        {2560, 255}, {100000, 255}};  // longer than 127 s keeps 127 s
  for (const auto& [value, stored] : encode) EXPECT_EQ(EncodeAdapterTimeout(value), stored) << value;
  const std::pair<int, int> decode[] = {{138, 200}, {128, 0}, {255, 2540}, {127, 127}, {256, 256}};
  for (const auto& [stored, value] : decode) EXPECT_EQ(DecodeAdapterTimeout(stored), value) << stored;
}

// The steps the edits offer are exactly the times the record's byte gives back.
TEST_F(AdapterTimeout, StepsAreTheTimesTheByteGivesBack) {
  for (const bool old : {false, true}) {
    UseOldTimeouts = old;
    // The flag must be set before this call, since the steps depend on it.
    const TStoredSteps steps = AdapterTimeoutSteps();
    // Running to 3000 goes past the longest time, 2540 units, so values that the byte would clamp
    // or wrap are checked as not offered. In the old form 256 masked to a byte is 0 and fails the
    // same way.
    for (int units = 0; units <= 3000; ++units)
      EXPECT_EQ(steps.Keeps(50 * units), DecodeAdapterTimeout(EncodeAdapterTimeout(units) & 0xFF) == units)
          << units << (old ? " (old time-outs)" : "");
    EXPECT_EQ(steps.Maximum(), old ? 12750 : 127000);
  }
}

TEST_F(AdapterTimeout, OldTimeoutsKeepThePlainValue) {
  UseOldTimeouts = true;
  // 200 and 138 are the pair that the scaled form converts into each other; here neither changes.
  EXPECT_EQ(EncodeAdapterTimeout(200), 200);
  EXPECT_EQ(DecodeAdapterTimeout(138), 138);
}

}  // namespace
