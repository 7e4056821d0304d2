#pragma once
// The modem settings dialog's values and how they come from and go back to
// the configuration image: channels, modem type, the re-initialisation
// period, the simple initialisation strings (lines joined by a terminator
// byte), the extended one's flags, and the supply or reset line's times.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class TOkv33042LKEprom;

// The five supply and reset times (ms) in the dialog's order.
struct TModemTimes {
  int ResetDelay = 0;  // "задержка перед сбросом"
  int OffTime = 0;     // "длительность отключения"
  int OnDelay = 0;     // "пауза после включения"
  int OffPulse = 0;    // "длительность импульса отключения"
  int OnPulse = 0;     // "длительность импульса включения"
  bool operator==(const TModemTimes&) const = default;
};

// The times a control type starts from: pulse (false) or level (true).
TModemTimes ControlTypeDefaults(bool LevelControl);

// Period kinds: 0 "год", 1 "месяц", 2 "сутки", 3 "час"; the largest count of each.
inline constexpr std::array<const char*, 4> kModemPeriodKinds = {"год", "месяц", "сутки", "час"};
int ModemPeriodMaximum(int Kind);

// The inline initialisation text has room for this many bytes, terminators included.
inline constexpr int kModemInitTextRoom = 48;

struct TModemSettingsValues {
  int Channels = 0;  // bit 0 "основной", bit 1 "дополнительный"
  bool ExternalModem = false;
  // -1: as the image stores it (a value the dialog cannot show, kept unless changed).
  int PeriodKind = 1;
  int PeriodCount = 1;
  bool SkipWithCD = false;
  bool ExtendedInit = false;
  int Terminator = 0x0A;
  int StringDelay = 50;  // ms
  std::vector<std::string> Lines;  // UTF-8, one per memo line
  int SkipCycles = 0;
  bool LogErrors = false;
  bool TecLow = false;
  bool LevelControl = true;
  bool ActiveLow = true;
  TModemTimes Times;
  bool operator==(const TModemSettingsValues&) const = default;
};

// The init text's lines: split at the terminator byte only, every other byte
// kept (Windows-1251 bytes in, UTF-8 lines out). A text that does not end
// with the terminator gives its tail as a last line; empty gives no lines.
std::vector<std::string> SplitInitStrings(std::string_view Bytes, int Terminator);
// The memo's text as lines: split at line breaks, a break at the end ending
// the last line, not beginning an empty one; an empty text gives no lines.
std::vector<std::string> MemoLines(std::string_view Text);
// Each line as Windows-1251 bytes followed by the terminator; nullopt when a
// line holds a character that has no Windows-1251 byte.
std::optional<std::string> JoinInitStrings(const std::vector<std::string>& Lines, int Terminator);

// The dialog's values as the image holds them. With the extended
// initialisation off, the journal flag reads false and the skip count 0.
TModemSettingsValues ModemSettingsFromImage(const TOkv33042LKEprom& Image);

// "Подтвердить": stores the values into Image. No channel stores only the
// channels and the Tec level. With the simple initialisation the journal flag
// and the skip count are cleared, as the image keeps them with the extended
// one only. Refuses (false, Message set, Image untouched) init strings that
// are no Windows-1251 bytes or longer than the image's room, times out of
// range, and an external modem on an LKX image, which keeps no modem type.
inline constexpr const char* kExternalModemNotKept =
    "Тип модема «внешний» в образе LKX не хранится: при чтении образа это «встроенный»";
bool StoreModemSettings(const TModemSettingsValues& Values, TOkv33042LKEprom& Image, std::string& Message);
