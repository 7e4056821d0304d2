#pragma once
// Default meter passwords. A new adapter of a password-protected meter family
// starts with its family's default password; that default is a program setting
// whose shipped value is the one the meters leave the factory with. The program
// loads the settings at start-up and after its settings dialog; nothing here
// ever writes a password to a log or the debug output.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct TMeterPasswordSetting {
  std::string_view Key;           // the key in the program's settings
  std::string_view ShippedValue;  // the default until the program sets another
  // A second setting of the same family (a family with two passwords); the
  // family's class applies it itself.
  const TMeterPasswordSetting* Also = nullptr;
};

// The family's current default password.
std::string MeterDefaultPassword(const TMeterPasswordSetting& setting);
// Sets a family's default password (the program's setting).
void SetMeterDefaultPassword(const TMeterPasswordSetting& setting, std::string value);
// Back to the shipped values.
void ResetMeterDefaultPasswords();
// Every password setting named by a class of the two registries (or one of
// their ancestors), each once, in registry order: what the program loads and saves.
std::vector<const TMeterPasswordSetting*> MeterPasswordSettings();

class TOkv33042SeriesAdapter;

// The default password of the meters that keep a 4-byte device password: a
// 32-bit number written as 1 to 8 hexadecimal digits (shipped "02040703").
// Its key in section "DefaultPasswords" is "DefaultMeterPassword".
extern const TMeterPasswordSetting DefaultMeterPassword;

// The number of a password text of 1 to 8 hexadecimal digits; nullopt otherwise.
std::optional<uint32_t> MeterPasswordNumber(std::string_view text);
// Writes `password` as a 4-byte unsigned number (value type 1, least
// significant byte first) at settings byte `at`. A text that is no such number
// is ignored and the setting's shipped value written instead. A class whose
// info names DefaultMeterPassword calls it from its ApplyDefaultPassword.
void WriteMeterPasswordNumber(TOkv33042SeriesAdapter& adapter, unsigned at, std::string_view password);

struct TSettingsField;
// Writes `password`, a decimal number, into the settings field `field` (as
// TOkv33042SeriesAdapter::WriteSettingsNumber). An empty text, one with
// anything but decimal digits, or a number wider than the field writes
// nothing: the field keeps its zeros until the program's setting holds a
// password. For the families whose default has no shipped value.
void WriteMeterPasswordDecimal(TOkv33042SeriesAdapter& adapter, const TSettingsField& field, std::string_view password);

// Where a password of hexadecimal digits is padded when it is shorter than its field.
enum class THexPad { Left, Right };
// Writes a password of hexadecimal digits, as typed, over `count` characters of
// the settings text from character `at`: a shorter text is padded with "0" on
// the `pad` side, a longer one keeps its first `count` characters. A text with
// anything but hexadecimal digits is refused whole (false, nothing stored).
bool WriteHexPassword(TOkv33042SeriesAdapter& adapter, size_t at, size_t count, std::string_view text,
                      THexPad pad = THexPad::Left);
// A family's default hexadecimal password: `password` (the program's setting),
// or the setting's shipped value when the program holds a text that is no such password.
void WriteDefaultHexPassword(TOkv33042SeriesAdapter& adapter, size_t at, size_t count, std::string_view password,
                             const TMeterPasswordSetting& setting);
