#pragma once
// The typed value codec: numbers inside hex texts (images, settings blocks,
// replies), addressed by byte offset, value type 0..8 and size in bytes.
// Readers never throw: an undecodable value gives kUndecodableValue.
// Writers touch only the characters of their field and never go past the text.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "common/stored_steps.h"

// The number the readers give for a value they cannot decode.
inline constexpr long double kUndecodableValue = -1300000.0L;

// A decoded value as the device layer hands it on: empty, a number of one of
// several kinds, a text or a flag. Integral
// results keep their kind: Integer (int32), unsigned 32-bit (uint32), Int64.
struct TVariant {
  std::variant<std::monostate, int32_t, uint32_t, int64_t, double, std::string, bool> v;
  TVariant() = default;
  template <class T> TVariant(T x) : v(x) {}
  bool IsEmpty() const { return std::holds_alternative<std::monostate>(v); }
  // The value as a number (0 for empty, strings parsed when numeric, else 0).
  long double AsNumber() const;
  // The value as text: empty gives "", numbers as FloatText or in decimal, flags as "True"/"False".
  std::string AsString() const;
  bool operator==(const TVariant&) const = default;
};

// Reads 2*size characters at byte `offset` of `image` (hex text).
long double ReadImageValue(std::string_view image, unsigned offset, int encoding, unsigned size);
// Writes the encoded value over the field; false (image unchanged) when the
// field lies outside the text or the type writes nothing (type 7).
bool WriteImageValue(std::string& image, unsigned offset, int encoding, unsigned size, long double value);
// The same pair as used by the protocol and adapter code; WriteHexValue writes at most 127 bytes.
long double ReadHexValue(std::string_view image, unsigned offset, int encoding, unsigned size);
bool WriteHexValue(std::string& image, unsigned offset, int encoding, unsigned size, long double value);

// Decodes one value from exactly the text given (at least 2*size characters used).
TVariant DecodeImageValue(std::string_view text, int encoding, int size);
// Encodes one value as 2*size hex characters (empty for type 7).
std::string FormatImageValue(int encoding, int size, long double value);
// The type-2 decoder, also used directly by the archive viewer.
long double DecodeBcdFloat(std::string_view text, int size);

// Hex helpers.
std::string HexRangeToBytes(std::string_view text, int start1, int count);  // 1-based start
std::string HexToBytes(std::string_view text);
std::string BytesToHex(std::string_view bytes);
bool PutBytesAsHex(std::string_view bytes, size_t position, std::string& buffer);
std::string StringToHex(std::string_view s);
std::string HexToString(std::string_view text, unsigned count, bool raw);
// Frame bytes for display: printable bytes as themselves, others (and "$")
// as "$hh"; a frame that begins 1B 01 all in the "$hh" form. DisplayTextToHex
// reads that form back to the same bytes, as upper-case hex: "$" and the two
// hex digits after it are that byte, any other character its own code. A "$"
// without two hex digits after it stands for no byte: nullopt.
std::string HexToDisplayText(std::string_view hexText);
std::optional<std::string> DisplayTextToHex(std::string_view s);
std::string HexToBitString(std::string_view hexText);

// Adapter time-out byte (50 ms units; 128..255 are whole seconds unless old time-outs are used).
extern bool UseOldTimeouts;
int EncodeAdapterTimeout(int value);
int DecodeAdapterTimeout(int value);
// The time-outs (ms) that byte keeps: 50 ms steps up to 6350 and whole
// seconds from 7 to 127, or 0..12750 by 50 with old time-outs. A time between
// two of them would come back as another.
TStoredSteps AdapterTimeoutSteps(bool OldTimeouts);
inline TStoredSteps AdapterTimeoutSteps() { return AdapterTimeoutSteps(UseOldTimeouts); }

// BCD helpers.
inline int BcdToByte(uint8_t b) { return (b & 15) + (b >> 4) * 10; }
inline uint8_t ByteToBcd(int n) { return static_cast<uint8_t>((n % 10) + (n / 10) * 16); }
int64_t IntToBcd64(int64_t v);
int64_t Bcd64ToInt(int64_t v);
