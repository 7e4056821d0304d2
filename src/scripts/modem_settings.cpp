/*
 * Carries the modem values between the dialog and the configuration image, in both directions.
 * Reading splits the stored text into lines at the terminator and clamps the period to what can be
 * shown. Storing joins the lines again, runs its checks and only then writes, so a refusal leaves
 * the image as it was. Both directions rely on the same period maximum and the same terminator
 * byte, so a change to either rule has to suit both.
 */
#include "scripts/modem_settings.h"

#include <algorithm>
#include <utility>

#include "common/count_text.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/typed_bytes.h"

// The values follow the field order of TModemTimes: reset delay, off time, on delay, off pulse, on
// pulse. Level control starts with the reset delay and both pulse times at 0.
TModemTimes ControlTypeDefaults(bool LevelControl) {
  if (LevelControl) return {0, 4000, 2200, 0, 0};
  return {3500, 10000, 2200, 1500, 2000};
}

// A kind outside 0..3 gets 60, the same as the hour, so the result can serve as the upper bound of
// a clamp whatever the kind.
int ModemPeriodMaximum(int Kind) {
  static constexpr int kMax[4] = {12, 30, 24, 60};
  return Kind >= 0 && Kind < 4 ? kMax[Kind] : 60;
}

std::vector<std::string> SplitInitStrings(std::string_view Bytes, int Terminator) {
  std::vector<std::string> lines;
  const char t = static_cast<char>(Terminator & 0xFF);
  size_t from = 0;
  while (from < Bytes.size()) {
    size_t end = Bytes.find(t, from);
    // A tail with no terminator runs to the end of the text; from then passes the size and the
    // loop ends. With terminator 0x0A, "AT\n\n" gives "AT" and an empty line, while "AT" gives
    // just "AT".
    if (end == std::string_view::npos) end = Bytes.size();
    lines.push_back(BytesAsTyped(Bytes.substr(from, end - from), TTypedForm::Text));
    from = end + 1;
  }
  return lines;
}

std::vector<std::string> MemoLines(std::string_view Text) {
  std::vector<std::string> lines;
  for (size_t from = 0; from < Text.size();) {
    // find gives npos, the largest size_t, when no break is left, so the minimum is then the end
    // of the text.
    const size_t end = std::min(Text.find('\n', from), Text.size());
    lines.emplace_back(Text.substr(from, end - from));
    from = end + 1;
  }
  return lines;
}

std::optional<std::string> JoinInitStrings(const std::vector<std::string>& Lines, int Terminator) {
  std::string bytes;
  for (const std::string& line : Lines) {
    const std::optional<std::string> typed = TypedBytes(line, TTypedForm::Text);
    if (!typed) return std::nullopt;
    bytes += *typed;
    // The last line gets its terminator too, so a stored text that lacked one at the end grows by
    // a byte once it is read and joined again.
    bytes += static_cast<char>(Terminator & 0xFF);
  }
  return bytes;
}

TModemSettingsValues ModemSettingsFromImage(const TOkv33042LKEprom& Image) {
  TModemSettingsValues v;
  v.ExternalModem = Image.ModemType;
  v.Channels = Image.ModemChannels & 3;
  v.SkipWithCD = Image.SkipInitWithCD;
  v.ExtendedInit = Image.ExtendedModemInit;
  v.LevelControl = Image.ModemControlType;
  v.ActiveLow = Image.ModemSignalActive;
  v.TecLow = Image.TechLevelLow;
  v.PeriodKind = std::clamp(Image.ModemPeriodUnit, 0, 3);
  // The kind is clamped first because the largest count depends on it: kind 1 with a stored count
  // of 40 gives 30.
  v.PeriodCount = std::clamp(Image.ModemPeriod, 1, ModemPeriodMaximum(v.PeriodKind));
  v.Times = {Image.ModemResetDelay, Image.ModemOffTime, Image.ModemOnDelay, Image.ModemOffPulse, Image.ModemOnPulse};
  v.Terminator = Image.ModemInitDelimiter & 0xFF;
  v.StringDelay = Image.ModemInitDelay;
  v.Lines = SplitInitStrings(Image.ModemInitText, v.Terminator);
  if (v.ExtendedInit) {
    v.LogErrors = Image.LogModemErrors;
    v.SkipCycles = Image.ExtendedInitPause;
  }
  return v;
}

namespace {

// The first time the header would keep as another, named as the dialog names it; "" when all are kept.
std::string TimeNotKept(const TModemSettingsValues& V) {
  // The string delay is held to the same steps as the five supply and reset times. The order here
  // decides which field is named when several fail.
  const std::pair<const char*, int> times[] = {
      {"задержка перед сбросом (мс):", V.Times.ResetDelay},
      {"длительность отключения(мс):", V.Times.OffTime},
      {"пауза после включения (мс):", V.Times.OnDelay},
      {"длительность импульса отключения (мс):", V.Times.OffPulse},
      {"длительность импульса включения (мс):", V.Times.OnPulse},
      {"Задержка на передачу строк (мс):", V.StringDelay},
  };
  const TStoredSteps steps = ModemTimeSteps();
  for (const auto& [field, ms] : times)
    if (!steps.Keeps(ms))
      return "«" + std::string(field) + "» " + std::to_string(ms) + " мс не хранится: допустимо " + steps.Text("мс");
  return {};
}

}  // namespace

bool StoreModemSettings(const TModemSettingsValues& V, TOkv33042LKEprom& Image, std::string& Message) {
  Message.clear();
  const std::optional<std::string> joined = JoinInitStrings(V.Lines, V.Terminator);
  // Without a channel the strings are not stored, so a character that cannot be converted does not
  // stop the save.
  if (V.Channels != 0 && !joined) {
    // The line and the character the page lacks, as the templates name theirs.
    for (size_t i = 0; i < V.Lines.size(); ++i)
      if (const std::string problem = PageBytesProblem(V.Lines[i]); !problem.empty()) {
        Message =
            NotBytesRefusal("Строки инициализации модема", {&V.Lines[i], "строка " + std::to_string(i + 1)}, problem);
        break;
      }
    return false;
  }
  // The fallback to an empty text applies only with no channel chosen, and the early return below
  // then keeps it from being written.
  const std::string text = joined.value_or("");
  if (V.Channels != 0 && V.ExternalModem && dynamic_cast<const TOkv33042LKXEprom*>(&Image) != nullptr) {
    Message = kExternalModemNotKept;
    return false;
  }
  if (V.Channels != 0) {
    // The size counts one terminator per line: three lines of 15 bytes take 48 and fit, one byte
    // more is refused.
    if (!V.ExtendedInit && static_cast<int>(text.size()) > kModemInitTextRoom) {
      Message = "Строки инициализации модема занимают " + CountOfBytes(static_cast<long long>(text.size())) +
                " вместе с ограничителями, а помещается не больше " + std::to_string(kModemInitTextRoom);
      return false;
    }
    Message = TimeNotKept(V);
    if (!Message.empty()) return false;
    // A kind of -1 keeps the stored unit, so the count is checked against that unit's maximum.
    const int kind = V.PeriodKind == -1 ? Image.ModemPeriodUnit : V.PeriodKind;
    if (V.Terminator < 0 || V.Terminator > 255 || V.SkipCycles < 0 || V.SkipCycles > 255 || V.PeriodKind < -1 ||
        V.PeriodKind > 3 ||
        (V.PeriodCount != -1 && (V.PeriodCount < 1 || V.PeriodCount > ModemPeriodMaximum(kind)))) {
      Message = "Недопустимое значение параметров модема";
      return false;
    }
  }
  // Writing begins here, after the last refusal. The mask can turn a non-zero value into no
  // channel, as 4 & 3 is 0, so the used flag and the early return go by the masked value.
  Image.ModemChannels = V.Channels & 3;
  Image.ModemUsed = Image.ModemChannels != 0;
  Image.TechLevelLow = V.TecLow;
  if (Image.ModemChannels == 0) return true;
  Image.ModemType = V.ExternalModem;
  Image.ModemControlType = V.LevelControl;
  Image.ModemSignalActive = V.ActiveLow;
  if (V.PeriodCount != -1) Image.ModemPeriod = V.PeriodCount;
  if (V.PeriodKind != -1) Image.ModemPeriodUnit = V.PeriodKind;
  Image.SkipInitWithCD = V.SkipWithCD;
  Image.ExtendedModemInit = V.ExtendedInit;
  // The image keeps the journal flag and the skip count with the extended
  // initialisation only: with the simple one they read back off and 0.
  Image.LogModemErrors = V.ExtendedInit && V.LogErrors;
  Image.ExtendedInitPause = V.ExtendedInit ? V.SkipCycles : 0;
  Image.ModemOffTime = V.Times.OffTime;
  Image.ModemOnDelay = V.Times.OnDelay;
  Image.ModemInitDelimiter = V.Terminator;
  Image.ModemInitDelay = V.StringDelay;
  Image.ModemResetDelay = V.Times.ResetDelay;
  Image.ModemOffPulse = V.Times.OffPulse;
  Image.ModemOnPulse = V.Times.OnPulse;
  Image.ModemInitText = text;
  return true;
}
