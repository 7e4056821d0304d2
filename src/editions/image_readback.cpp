/*
 * Checks a built controller image by comparing the edited model with the model read back from that
 * image, and reports the first mismatch as text in the wording of the settings windows.
 * ReadBackDifference gathers the verdict of one check per area, where an empty string means
 * agreement. Most checks turn both sides into parallel lists of name and value and let
 * FirstDifference pick the first unequal pair, while frames, routes and masks are compared
 * directly. Bases and their sender rows are matched through BaseSlots, because the build may place
 * a base at another index. SameDevices answers a separate question, whether two models hold the
 * same adapters and routes, and shares SameRecord with the adapter check.
 */
#include "editions/image_readback.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

#include "adapters/series_adapter.h"
#include "common/code_page.h"
#include "common/count_text.h"
#include "common/hex_text.h"
#include "controller/area_limits.h"
#include "controller/date_time.h"
#include "controller/route_description.h"
#include "controller/value_codec.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// Turns a zero-based index into the one-based number the windows show, so index 0 gives "1". Pass
// the raw index, since a number already counted from one would come out one too high.
std::string Number(size_t i) { return std::to_string(i + 1); }

// What the model holds and what the image gives back, named as the window
// names it: "количество записей 100, читается 0".
std::string Differs(const std::string& What, const std::string& Want, const std::string& Got) {
  // The caller supplies both values already formatted. What may carry a prefix such as a section
  // name, since it is put in front unchanged.
  return What + " " + Want + ", читается " + Got;
}

// A field as a window shows it: its name and its value in the window's units.
struct TShown {
  // Names serve the message and are not compared, so two lists built in different orders would
  // pair unrelated values without any sign of it.
  std::string Name;
  std::string Value;
};

// The first field of Want that Got shows otherwise, "" when none does. The
// two lists name the same fields in the same order.
std::string FirstDifference(const std::vector<TShown>& Want, const std::vector<TShown>& Got) {
  // The walk ends with the shorter list, so surplus fields of the longer one go unreported.
  // Callers whose lists can differ in shape have to settle that difference first, as Adapters does
  // for routed and direct links.
  for (size_t i = 0; i < Want.size() && i < Got.size(); ++i)
    if (Want[i].Value != Got[i].Value) return Differs(Want[i].Name, Want[i].Value, Got[i].Value);
  // Two empty lists also end here and count as equal.
  return {};
}

// Looks a stored code up in a table of window labels. With kFrameFormats, code 1 gives «8O1»,
// while code 5 lies past the three entries and gives a bare "5", so an unknown code still shows up
// in a comparison instead of reading past the array.
template <size_t N>
std::string Item(const std::array<const char*, N>& Items, int Index) {
  return Index >= 0 && static_cast<size_t>(Index) < N ? std::string("«") + Items[static_cast<size_t>(Index)] + "»"
                                                      : std::to_string(Index);
}

// Only the truth of the flag is shown, so two fields match here whenever both are set or both are
// clear.
std::string YesNo(bool Value) { return Value ? "да" : "нет"; }

// An address or a code as the hexadecimal fields show it: at least four digits.
std::string HexAddress(int64_t Value) {
  // Digits are taken from the low end and inserted at the front until the value is used up and
  // four digits exist: 0x1F gives "001F" and 0x12345 gives "12345". The unsigned copy makes the
  // shift bring in zeros, so a negative value ends after sixteen digits instead of looping
  // forever.
  std::string digits;
  for (uint64_t v = static_cast<uint64_t>(Value); v != 0 || digits.size() < 4; v >>= 4)
    digits.insert(digits.begin(), "0123456789ABCDEF"[v & 15]);
  return digits;
}

// A time of day as the schedules show it, "HH:nn".
std::string TimeOfDay(long long Minutes) {
  // A negative count stands for an empty moment. Otherwise 485 minutes gives 8 and 5, padded to
  // "08:05"; hours are not wrapped at 24, so 2160 gives "36:00".
  if (Minutes < 0) return "нет";
  const auto two = [](long long v) { return (v < 10 ? "0" : "") + std::to_string(v); };
  return two(Minutes / 60) + ":" + two(Minutes % 60);
}

// A frame's bytes as the controller gets them; a text that is no byte string
// (which the image writer would store as zeros) never equals what reads back.
std::string Bytes(const std::string& HexText) {
  // Comparing parsed bytes lets two spellings of the same bytes count as equal. The fallback keeps
  // the typed text behind a marker, so the comparison sees the text itself and not an empty
  // string.
  const auto bytes = hex::TypedToBytes(HexText);
  return bytes ? *bytes : "\x01не байты:" + HexText;
}

// Holds the fields that route, modem and sender frames have in common. It relies on the three
// types using the same field names; a field stored for just one of them belongs in that type's
// SameFrame overload.
template <class Frame>
bool SameExchange(const Frame& a, const Frame& b) {
  return a.Timeout == b.Timeout && a.Pause == b.Pause && a.Repeats == b.Repeats && a.Limiter == b.Limiter &&
         a.IntervalCode == b.IntervalCode && Bytes(a.Request) == Bytes(b.Request) && Bytes(a.Answer) == Bytes(b.Answer);
}

// The SameFrame overloads are picked by frame type, which lets the SameFrames template below serve
// both route and modem lists. A newly stored frame field must be added to its overload, or a loss
// of it would go unnoticed.
bool SameFrame(const TOkvRouteFrame& a, const TOkvRouteFrame& b) {
  return SameExchange(a, b) && a.Format == b.Format && a.SpeedCode == b.SpeedCode && a.BreakFrame == b.BreakFrame;
}

// Modem frames add their own off time and pause after switching on, and have no format, speed or
// break flag to compare here.
bool SameFrame(const TModemInitFrame& a, const TModemInitFrame& b) {
  return SameExchange(a, b) && a.OffTime == b.OffTime && a.OnPause == b.OnPause;
}

// Sender frames are held by value in their sections, so Sender calls this overload directly
// without resolving references.
bool SameFrame(const TOkvSenderFrame& a, const TOkvSenderFrame& b) {
  return SameExchange(a, b) && a.BreakFrame == b.BreakFrame;
}

// A number its field keeps in steps, given between two of them or past its
// range: where, the window's field, what was given and what would come back,
// in milliseconds, and what the field keeps.
std::string NotKept(const std::string& Where, const char* Field, int64_t Given, int64_t Back,
                    const TStoredSteps& Steps) {
  // Both numbers must arrive in milliseconds. A field counted in other units is converted by the
  // caller, as Adapters does by multiplying its time-out by 50.
  return Where + ": «" + Field + "» " + std::to_string(Given) + " мс записывается как " + std::to_string(Back) +
         " мс; поле хранит " + Steps.Text("мс");
}

// The time-outs of an extended variant, as their fields keep them.
std::string ExtensionTimes(const std::string& Where, const TOkvRouteExtension& a, const TOkvRouteExtension& b) {
  // Stays silent when the kinds differ or the kind is neither 0 nor 4, the two kinds whose
  // time-outs SameExtension compares. An empty result therefore does not mean the extensions
  // match; SameExtension still has to run afterwards.
  if (a.ExtKind != b.ExtKind || (a.ExtKind != 0 && a.ExtKind != 4)) return {};
  const std::string page = Where + (a.ExtKind == 0 ? ", «Инкотекс PLC-II»" : ", «Группа PLC-II»");
  // The same field carries a different window label for each kind, hence the choice of name by
  // ExtKind.
  if (a.ExtTimeout != b.ExtTimeout)
    return NotKept(page, a.ExtKind == 0 ? "таймаут" : "таймаут концентратора", a.ExtTimeout, b.ExtTimeout,
                   ExtTimeoutSteps());
  // The second time-out is looked at for kind 4 alone; under kind 0 it has no meaning and may hold
  // anything.
  if (a.ExtKind == 4 && a.ExtMeterTimeout != b.ExtMeterTimeout)
    return NotKept(page, "таймаут счётчика", a.ExtMeterTimeout, b.ExtMeterTimeout, ExtMeterTimeoutSteps());
  return {};
}

// The parameters of an extended variant that its kind gives meaning to.
bool SameExtension(const TOkvRouteExtension& a, const TOkvRouteExtension& b) {
  // The kinds must agree first, because the switch reads both sides by the meaning of a's kind.
  if (a.ExtKind != b.ExtKind) return false;
  // Fields that the kind does not use are left out on purpose: values remaining from another kind
  // must not cause a refusal. A kind without a case here is equal as soon as the kind number
  // matches.
  switch (a.ExtKind) {
    case 0: return a.ExtConcentrator == b.ExtConcentrator && a.ExtMeter == b.ExtMeter && a.ExtHost == b.ExtHost &&
                   a.ExtTimeout == b.ExtTimeout;
    case 1: return a.ExtPath == b.ExtPath;
    case 2: return a.ExtRepeaters == b.ExtRepeaters && a.ExtReceiver == b.ExtReceiver;
    case 3: return a.ExtRemoteModem == b.ExtRemoteModem;
    case 4: return a.ExtMeter == b.ExtMeter && a.ExtHost == b.ExtHost && a.ExtRepeats == b.ExtRepeats &&
                   a.ExtTimeout == b.ExtTimeout && a.ExtMeterTimeout == b.ExtMeterTimeout &&
                   a.ExtConcentrators == b.ExtConcentrators;
    default: return true;
  }
}

// Frames of two lists named by references taken pairwise; the count is
// compared by the caller.
template <class List>
bool SameFrames(const TIntArray& x, const List& mine, const TIntArray& y, const List& back) {
  // Each reference is resolved in the list it belongs to, so what is compared is the content of
  // the frames. The loop stops at the shorter array, which is why callers check the sizes
  // beforehand.
  for (size_t i = 0; i < x.size() && i < y.size(); ++i) {
    const auto* a = mine.GetFrame(x[i]);
    const auto* b = back.GetFrame(y[i]);
    // A reference that yields no frame on either side counts as a difference, even when both sides
    // fail alike.
    if (a == nullptr || b == nullptr || !SameFrame(*a, *b)) return false;
  }
  return true;
}

// ------------------------------------------------------------------ adapters

constexpr std::array<const char*, 3> kFrameFormats = {"8N1", "8O1", "8E1"};
// The tables passed to Item are indexed by the stored code, so the order of their entries is part
// of the meaning and a label cannot be moved without changing what a code shows.
constexpr std::array<const char*, 4> kInterfaces = {"RS232TTL", "RS232", "RS485", "RS232TTL-Multical"};

// The selected parameters by number, as the list "Параметры в базе данных" ticks them.
std::string SelectedParameters(uint64_t Mask) {
  // Bit 0 is parameter 1, so the mask 0b101 gives "1,3". Bits from 40 up are not listed, and an
  // empty selection gives "нет".
  std::string list;
  for (int k = 0; k < 40; ++k)
    if ((Mask >> k & 1) != 0) list += (list.empty() ? "" : ",") + std::to_string(k + 1);
  return list.empty() ? "нет" : list;
}

// The byte of the settings block where two blocks first differ, named by its
// number; the whole block when one of them is no byte string.
std::vector<TShown> SettingsBytes(const std::string& Settings) {
  std::vector<TShown> bytes;
  // The cast to uint8_t further down matters because a plain char may be signed and a byte such as
  // 0xF0 would otherwise be widened as a negative number.
  const auto raw = hex::TypedToBytes(Settings);
  if (!raw) return {{"параметры устройства", Settings}};
  for (size_t k = 0; k < raw->size(); ++k)
    bytes.push_back({"параметры устройства, байт " + std::to_string(k),
                     hex::Byte(static_cast<uint8_t>((*raw)[k]))});
  return bytes;
}

// A channel as "Канал №" lists it.
std::string ChannelText(int Channel) {
  // Channels 0 to 2 are shown counted from one, so 0 gives «1». Codes 6 and 7 have names, and the
  // remaining codes appear as their raw number without quotes, which sets them apart from a listed
  // channel.
  switch (Channel) {
    case 0: case 1: case 2: return "«" + std::to_string(Channel + 1) + "»";
    case 6: return "«Доп.»";
    case 7: return "«Осн.»";
    default: return std::to_string(Channel);
  }
}

// An adapter's fields as the scheme editor shows them; a routed adapter shows
// its route where the others show their channel and gateway.
std::vector<TShown> ShownFields(const TOkv33042SeriesAdapter& A) {
  // The time-out is kept in 50 ms units, so 7 is shown as 350. The parameter mask is cut to the
  // bits the image has room for, and SameRecord must cut it the same way, or a record found
  // unequal there would show no difference here.
  std::vector<TShown> f = {
      {"драйвер (код)", std::to_string(A.TypeCode())},
      {"сетевой адрес", std::to_string(A.NetAddr)},
      {"скорость связи",
       A.Speed < kRouteRates.size() ? std::to_string(kRouteRates[A.Speed]) : std::to_string(A.Speed)},
      {"протокол", Item(kFrameFormats, A.FrameFormat)},
      {"тип интерфейса", Item(kInterfaces, A.InterfaceKind)},
      {"число попыток", std::to_string(A.Retries)},
      {"таймаут (мс)", std::to_string(A.Timeout * 50)},
      {"параметры в базе данных", SelectedParameters(A.GetParameterMask() & kImageParameterMaskBits)},
  };
  // A route number of zero or more marks a routed adapter. The two branches produce lists of
  // different length and meaning, so both sides must be routed or both direct before their lists
  // are compared.
  if (A.Route >= 0) {
    f.push_back({"маршрут", Number(static_cast<size_t>(A.Route))});
  } else {
    f.push_back({"канал №", ChannelText(A.Channel)});
    f.push_back({"адрес шлюза", std::to_string(A.GatewayAddress)});
    f.push_back({"тип шлюза", std::to_string(A.GateType)});
    // The coprocessor counts as 0 on a channel that cannot keep it, which prevents a leftover
    // value in the model from being reported as lost.
    f.push_back({"номер сопроцессора", std::to_string(ChannelKeepsCoprocessor(A.Channel) ? A.Coprocessor : 0)});
  }
  for (TShown& b : SettingsBytes(A.Settings())) f.push_back(std::move(b));
  return f;
}

// The record as the image stores it, compared first: naming a difference
// is the slower way, and only a refusal needs it.
bool SameRecord(const TOkv33042SeriesAdapter& x, const TOkv33042SeriesAdapter& y) {
  // Reduces the link to the values that matter: a routed adapter is its route number alone, so
  // leftover channel or gateway values are ignored. A direct one starts with -1, which no route of
  // zero or more can equal. The conversions to int give both branches the same tuple type, as the
  // conditional requires.
  const auto link = [](const TOkv33042SeriesAdapter& a) {
    return a.Route >= 0 ? std::tuple(a.Route, 0, 0, 0, 0)
                        : std::tuple(-1, int{a.Channel}, a.GatewayAddress, int{a.GateType},
                                     ChannelKeepsCoprocessor(a.Channel) ? a.Coprocessor : 0);
  };
  const std::string& s = x.Settings();
  const std::string& t = y.Settings();
  // The settings text is compared without regard to letter case, so "0a" equals "0A". The
  // four-iterator form of std::equal also refuses texts of different length, and the cast to
  // unsigned char is needed because toupper is undefined for negative values.
  return x.TypeCode() == y.TypeCode() && x.NetAddr == y.NetAddr && x.Speed == y.Speed &&
         x.FrameFormat == y.FrameFormat && x.InterfaceKind == y.InterfaceKind && x.Retries == y.Retries &&
         x.Timeout == y.Timeout &&
         (x.GetParameterMask() & kImageParameterMaskBits) == (y.GetParameterMask() & kImageParameterMaskBits) &&
         link(x) == link(y) &&
         std::equal(s.begin(), s.end(), t.begin(), t.end(), [](char a, char b) {
           return std::toupper(static_cast<unsigned char>(a)) == std::toupper(static_cast<unsigned char>(b));
         });
}

std::string Adapters(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  // The counts must match first, since adapters are then paired by position.
  if (M.Adapters.size() != B.Adapters.size())
    return "адаптеров " + std::to_string(M.Adapters.size()) + ", читается " + std::to_string(B.Adapters.size());
  for (size_t i = 0; i < M.Adapters.size(); ++i) {
    const auto* x = M.GetSeriesAdapter(static_cast<int>(i));
    const auto* y = B.GetSeriesAdapter(static_cast<int>(i));
    if (x == nullptr || y == nullptr || SameRecord(*x, *y)) continue;
    const std::string adapter = "адаптер " + Number(i) + " «" + x->Caption() + "»";
    const std::string name = adapter + ": ";
    const auto link = [](const TOkv33042SeriesAdapter& a) {
      return a.Route >= 0 ? "маршрут " + Number(static_cast<size_t>(a.Route)) : "канал № " + ChannelText(a.Channel);
    };
    // Has to precede FirstDifference: with one side routed and the other direct, the lists would
    // pair a route number with a channel and report nonsense.
    if ((x->Route >= 0) != (y->Route >= 0)) return name + link(*x) + ", читается " + link(*y);
    // Tested ahead of the general list so that the message can also tell which steps the field
    // stores, not just that two numbers differ.
    if (x->Timeout != y->Timeout)
      return NotKept(adapter, "Таймаут (мс)", int64_t{x->Timeout} * 50, int64_t{y->Timeout} * 50,
                     AdapterTimeoutSteps());
    if (const std::string what = FirstDifference(ShownFields(*x), ShownFields(*y)); !what.empty()) return name + what;
  }
  return {};
}

// ------------------------------------------------------------------ bases

std::string BaseTypeItem(int Type) {
  // A type without a name is shown by its number, so two unknown types remain distinguishable.
  const std::string name = BaseTypeName(Type);
  return name.empty() ? std::to_string(Type) : "«" + name + "»";
}
constexpr std::array<const char*, 3> kMemories = {"RAM", "Flash", "EPROM"};
constexpr std::array<const char*, 6> kDateFields = {"год", "месяц", "день", "час", "минута", "секунда"};
constexpr std::array<const char*, 5> kPollUnits = {"год", "месяц", "сутки", "час", "минуту"};
constexpr std::array<const char*, 4> kBlockPeriods = {"год", "месяц", "день", "час"};

std::string DateFormat(const TDatabaseDesc& D) {
  // The format is a run of consecutive fields: first 0 with count 5 ends at 0 + 5 - 1 = 4 and
  // gives "год..минута", while a count of 1 gives the single name. A position past the seconds is
  // shown as a number.
  if (D.DateFieldCount == 0) return "нет";
  const int last = D.FirstDateField + D.DateFieldCount - 1;
  const auto field = [](int i) {
    return i < static_cast<int>(kDateFields.size()) ? std::string(kDateFields[static_cast<size_t>(i)])
                                                    : std::to_string(i);
  };
  return field(D.FirstDateField) + (last == D.FirstDateField ? "" : ".." + field(last));
}

std::string Schedule(uint8_t PeriodCode) {
  // The codes 0 and 0x80 select a mode of their own; other codes are the length of the period and
  // are shown as they are, with the unit compared as a separate field.
  if (PeriodCode == 0) return "«запуск из ПАС или вручную»";
  if (PeriodCode == 0x80) return "«по таблице»";
  return "«периодически: " + std::to_string(PeriodCode) + "»";
}

// A descriptor's fields as "Настройки баз данных" shows them.
std::vector<TShown> ShownFields(const TDatabaseDesc& D) {
  // An alarm base uses MaxAdapters as its number of events, so the label follows the type.
  // BlockPeriod counts from one, with 0 for none, hence the subtraction before the lookup: 1 shows
  // «год». The block-table index is compared here, and the entry it names is compared later in
  // Bases.
  const bool alarm = D.DatabaseType == kBaseAlarm;
  return {
      {"тип базы", BaseTypeItem(D.DatabaseType)},
      {"память", Item(kMemories, D.MemoryKind)},
      {"начальный адрес", HexAddress(D.StartAddress)},
      {"адрес буфера", HexAddress(D.BufferAddress)},
      {"размер записи", std::to_string(D.RecordLength)},
      {"количество записей", std::to_string(D.MaxRecords)},
      {"длина операнда", std::to_string(D.OperandLength)},
      {"формат даты", DateFormat(D)},
      {"опросы", Schedule(D.PeriodCode)},
      {"опросы раз в", Item(kPollUnits, D.PeriodUnit)},
      {"приоритет", D.Priority == 0 ? "«низкий»" : D.Priority == 1 ? "«высокий»" : std::to_string(D.Priority)},
      {"блокировка по периоду", D.BlockPeriod == 0 ? "нет" : Item(kBlockPeriods, D.BlockPeriod - 1)},
      {"блокировка по времени", D.UseBlockTable ? "запись " + Number(static_cast<size_t>(D.BlockTableIndex)) : "нет"},
      {alarm ? "события" : "макс. прибор", std::to_string(D.MaxAdapters)},
  };
}

// The first member of the list (adapters, or event codes of an alarm base)
// that one mask has and the other has not.
std::string Members(const TDatabaseDesc& M, const TDatabaseDesc& B, size_t MaskBytes) {
  // Member i is bit i % 8 of byte i / 8, so i = 10 is bit 2 of byte 1, reported as adapter 11 or
  // as event 10. A mask shorter than MaskBytes counts as having its absent bits clear, which lets
  // masks of different lengths be equal.
  for (size_t i = 0; i < 8 * MaskBytes; ++i) {
    const auto in = [i](const std::vector<uint8_t>& mask) {
      return i / 8 < mask.size() && (mask[i / 8] >> (i % 8) & 1) != 0;
    };
    if (in(M.AdapterMask) == in(B.AdapterMask)) continue;
    const std::string member = M.DatabaseType == kBaseAlarm ? "событие " + std::to_string(i) : "адаптер " + Number(i);
    return Differs(member, in(M.AdapterMask) ? "отмечен" : "не отмечен", in(B.AdapterMask) ? "отмечен" : "не отмечен");
  }
  return {};
}

// Both pairs of bounds are shown as stored, major part first; what the parts count depends on the
// period in front of them.
std::string BlockEntry(const TBlockTableEntry& E) {
  return Item(kBlockPeriods, E.Period) + " с " + std::to_string(E.BeginMajor) + "." + std::to_string(E.BeginMinor) +
         " по " + std::to_string(E.EndMajor) + "." + std::to_string(E.EndMinor);
}

// The block-table entry base Desc names in Image; nothing when the table lacks
// it (the build stores such an entry as zeros).
std::optional<TBlockTableEntry> EntryOf(const TOkv33042LKEprom& Image, const TDatabaseDesc& Desc) {
  // Nothing is returned only when the base does not use the table or its index is negative. An
  // index past the end yields a default entry, which is then compared like a real one.
  if (!Desc.UseBlockTable || Desc.BlockTableIndex < 0) return std::nullopt;
  const auto i = static_cast<size_t>(Desc.BlockTableIndex);
  return i < Image.BlockTable.size() ? Image.BlockTable[i] : TBlockTableEntry{};
}

// The poll moments of a base's range as the table shows them, "нет" without one.
std::string PollRange(const TOkv33042LKEprom& Image, size_t B) {
  // B indexes the ranges and the bases alike, so it must be a slot of this very Image. First 4
  // with count 3 gives "моменты 5..7".
  const TPollTimeRange& r = Image.PollTimeRanges[B];
  const uint8_t type = Image.Bases[B].DatabaseType;
  // For these types, and for a range that fails the validity check, the stored numbers are
  // ignored, so differing leftovers do not count as a difference.
  if (type == kBaseUnused || type == kBaseJournal || !TOkv33042LKEprom::IsValidRange(r)) return "нет";
  return "моменты " + Number(static_cast<size_t>(r.First)) + ".." + Number(static_cast<size_t>(r.First + r.Count - 1));
}

// A poll moment as the build stores it: hour and minute, -1 for an empty one.
long long StoredPollMinutes(TDateTime T) {
  // The time is a fraction of a day and is truncated, not rounded: 0.3125 gives hour 7 from 7.5
  // and minute 450 % 60 = 30, so 450, shown as "07:30". Whole days are kept as hours, 1.5 giving
  // 36, up to the two-digit limit of 99.
  if (T < 0) return -1;
  const long long hour = std::clamp(static_cast<long long>(std::trunc(T * 24)), 0LL, 99LL);
  return hour * 60 + static_cast<long long>(std::trunc(T * 1440)) % 60;
}

std::string PollTimes(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  // The table of moments is shared by the bases and is compared entry by entry at the same index,
  // with no slot mapping.
  for (size_t i = 0; i < kLKPollTimeCount; ++i) {
    const long long want = StoredPollMinutes(M.PollTimes[i]);
    const long long got = StoredPollMinutes(B.PollTimes[i]);
    if (want != got) return Differs("таблица опроса устройств, момент " + Number(i), TimeOfDay(want), TimeOfDay(got));
  }
  return {};
}

// Each base with what belongs to it: its descriptor, its list, its poll-time
// range and its block-table entry, wherever the build packs it.
std::string Bases(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B, size_t maskBytes) {
  // For each base of the model this gives its index in the image. The model side is read with b
  // and the image side with the slot; mixing them up would compare different bases.
  const std::array<int, kLKBaseCount> slots = M.BaseSlots();
  for (size_t b = 0; b < M.Bases.size(); ++b) {
    const TDatabaseDesc& d = M.Bases[b];
    // An unused base is passed over before its slot is looked up, so whatever the image holds for
    // it is not compared.
    if (d.DatabaseType == kBaseUnused) continue;
    const auto slot = static_cast<size_t>(slots[b]);
    const TDatabaseDesc& back = B.Bases[slot];
    const std::string name = "база " + Number(b) + ": ";
    // The descriptor goes first because Members takes its wording from the model's type; by then
    // the types are known to agree, and both masks speak of adapters or both of events.
    if (const std::string what = FirstDifference(ShownFields(d), ShownFields(back)); !what.empty()) return name + what;
    if (const std::string what = Members(d, back, maskBytes); !what.empty()) return name + what;
    if (const std::string want = PollRange(M, b), got = PollRange(B, slot); want != got)
      return name + Differs("таблица опроса устройств", want, got);
    const auto want = EntryOf(M, d);
    const auto got = EntryOf(B, back);
    // Whether the table is used at all was already settled by the descriptor fields, so a model
    // without an entry needs no check here.
    if (want && (!got || !(*want == *got)))
      return name + Differs("ограничения блокировки по времени", BlockEntry(*want), got ? BlockEntry(*got) : "нет");
  }
  // Reached only when every base matched, so a fault in a base is reported in preference to one in
  // the shared moments.
  return PollTimes(M, B);
}

// ------------------------------------------------------------------ controller

constexpr std::array<const char*, 2> kProtocols = {"ASCII", "BIN"};

std::vector<TShown> Channel(const std::string& Name, int Speed, int Format, int Protocol) {
  // The code arrives as a signed int, so both ends are tested before it is used as an index. A
  // code outside the table is shown as it stands.
  const bool listed = Speed >= 0 && Speed < static_cast<int>(kRouteRates.size());
  return {{Name + ": скорость (бод)", std::to_string(listed ? kRouteRates[static_cast<size_t>(Speed)] : Speed)},
          {Name + ": протокол", Item(kProtocols, Protocol)},
          {Name + ": паритет", Item(kFrameFormats, Format)}};
}

// A daylight-saving moment as the image keeps it: month, day and hour.
std::string Transition(TDateTime T) {
  // Year and minutes are left out, so two moments that differ only in those are equal. A moment on
  // 31 March at 2 o'clock gives "31.3 2 ч", and zero means that no change is set.
  if (T == 0) return "нет";
  const TDateParts p = DecodeDateTime(T);
  return std::to_string(p.Day) + "." + std::to_string(p.Month) + " " + std::to_string(p.Hour) + " ч";
}

// A time kept in 50 ms units as the window shows it, in seconds: "3270", "0,2".
std::string Seconds(int64_t Units) {
  // One unit of 50 ms is 5 hundredths of a second, which keeps the arithmetic in whole numbers: 65
  // units are 325 hundredths, giving 3 and 25, shown as "3,25".
  const int64_t hundredths = Units * 5;
  std::string text = std::to_string(hundredths / 100);
  if (const int64_t rest = hundredths % 100; rest != 0) {
    // The zero is needed for a rest below ten: 1 unit leaves 5 hundredths and must give "0,05",
    // not "0,5".
    text += "," + std::string(rest < 10 ? "0" : "") + std::to_string(rest);
    // A single trailing zero can occur, since the rest is a nonzero number below 100: "20" becomes
    // "2", so 4 units show as "0,2".
    if (text.back() == '0') text.pop_back();
  }
  return text;
}

// "Параметры регистратора" and the daylight-saving dates.
std::vector<TShown> ControllerFields(const TOkv33042LKEprom& E) {
  std::vector<TShown> f = {
      {"ресурсы памяти: RAM (кБ)", std::to_string(E.RamSizeKB)},
      {"ресурсы памяти: Flash (кБ)", std::to_string(E.FlashSizeKB)},
      {"ресурсы памяти: EPROM (кБ)", std::to_string(E.EpromSizeKB)},
      {"ежесуточный рестарт", YesNo(E.DailyRestart)},
      {"летнее время", Transition(E.SummerTime)},
      {"зимнее время", Transition(E.WinterTime)},
      {"суточная коррекция часов", std::to_string(E.DailyCorrection())},
      {"«Параметры регистратора»: «Максимальное время выполнения процедур (сек)»", Seconds(E.WatchdogPeriod)},
      {"«Параметры регистратора»: «Пауза группированных команд (мс)»", std::to_string(E.ComplexCommandPause)},
  };
  // The three channels yield the same labels, so the prefix passed to Channel is what tells the
  // reader which one is meant.
  for (const std::vector<TShown>& channel :
       {Channel("основной канал", E.Channel1Speed, E.Channel1Format, E.Channel1Protocol),
        Channel("дополнительный канал", E.Channel2Speed, E.Channel2Format, E.Channel2Protocol),
        Channel("настройки шлюза", E.AuxChannelSpeed, E.AuxChannelFormat, E.AuxChannelProtocol)})
    f.insert(f.end(), channel.begin(), channel.end());
  return f;
}

std::string Controller(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  if (M.SerialNumber != B.SerialNumber)
    return Differs("серийный номер", std::to_string(M.SerialNumber), std::to_string(B.SerialNumber));
  if (M.NetAddress != B.NetAddress)
    return Differs("сетевой номер", std::to_string(M.NetAddress), std::to_string(B.NetAddress));
  // Only the name of the field is reported, which keeps both passwords out of the message.
  if (M.DevicePassword != B.DevicePassword) return "пароль регистратора";
  return FirstDifference(ControllerFields(M), ControllerFields(B));
}

// ------------------------------------------------------------------ routes and modem

std::string Routes(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  // Routes is dereferenced only after HasRoutes. Once the counts agree and are above zero, both
  // sides are known to have routes, which the loop below depends on.
  const int count = M.HasRoutes() ? M.Routes->Count() : 0;
  if ((B.HasRoutes() ? B.Routes->Count() : 0) != count)
    return "маршрутов " + std::to_string(count) + ", читается " + std::to_string(B.HasRoutes() ? B.Routes->Count() : 0);
  for (int r = 0; r < count; ++r) {
    const TOkvRouteWithVariants& x = M.Routes->Routes[static_cast<size_t>(r)];
    const TOkvRouteWithVariants& y = B.Routes->Routes[static_cast<size_t>(r)];
    // Equal numbers of variants are required before y is indexed with v. The references must agree
    // too, not just the frames they lead to.
    if (x.Variants.size() != y.Variants.size() || RouteFrameReferences(x) != RouteFrameReferences(y))
      return "маршрут " + std::to_string(r + 1);
    for (size_t v = 0; v < x.Variants.size(); ++v) {
      const TOkvRoute& a = x.Variants[v];
      const TOkvRoute& b = y.Variants[v];
      // The list sizes are compared here because SameFrames looks no further than the shorter one;
      // without this, a dropped last frame would pass.
      if (a.Channel != b.Channel || a.Coprocessor != b.Coprocessor || a.Reopen != b.Reopen ||
          a.Connect.size() != b.Connect.size() || a.Disconnect.size() != b.Disconnect.size() ||
          a.Break.size() != b.Break.size())
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v);
      // Runs ahead of SameExtension, which also compares the time-outs but can only say that some
      // parameter differs. A rounded time-out thus gets a message with both values and the steps.
      if (a.Extended && b.Extended)
        if (const std::string times = ExtensionTimes("маршрут " + std::to_string(r + 1) + ", вариант " + Number(v), a, b);
            !times.empty())
          return times;
      // A plain variant skips SameExtension, so extension values left in it do not matter as long
      // as both sides are plain.
      if (a.Extended != b.Extended || (a.Extended && !SameExtension(a, b)))
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v) + ": параметры расширения";
      // Each side's references are looked up in its own frame list; passing one list for both
      // would compare the model with itself.
      if (!SameFrames(a.Connect, M.Routes->Frames, b.Connect, B.Routes->Frames) ||
          !SameFrames(a.Disconnect, M.Routes->Frames, b.Disconnect, B.Routes->Frames) ||
          !SameFrames(a.Break, M.Routes->Frames, b.Break, B.Routes->Frames))
        return "маршрут " + std::to_string(r + 1) + ", вариант " + Number(v) + ": фреймы";
    }
  }
  return {};
}

// The modem's times as "Настройки модема" shows them.
std::string ModemTimes(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  // Pairs each window label with the given and the returned value. Under extended initialisation
  // the strings' delay is set to 0 on both sides, so the row stays in place but cannot differ.
  const struct {
    const char* field;
    int given, back;
  } times[] = {
      {"задержка перед сбросом (мс):", M.ModemResetDelay, B.ModemResetDelay},
      {"длительность отключения(мс):", M.ModemOffTime, B.ModemOffTime},
      {"пауза после включения (мс):", M.ModemOnDelay, B.ModemOnDelay},
      {"длительность импульса отключения (мс):", M.ModemOffPulse, B.ModemOffPulse},
      {"длительность импульса включения (мс):", M.ModemOnPulse, B.ModemOnPulse},
      // Only the simple initialisation keeps its strings' delay.
      {"Задержка на передачу строк (мс):", M.ExtendedModemInit ? 0 : M.ModemInitDelay,
       M.ExtendedModemInit ? 0 : B.ModemInitDelay},
  };
  // The values are already in milliseconds, and the rows share one step description, so a time
  // stored in other steps would need its own message.
  for (const auto& t : times)
    if (t.given != t.back) return NotKept("«Настройки модема»", t.field, t.given, t.back, ModemTimeSteps());
  return {};
}

constexpr std::array<const char*, 4> kModemPeriodKinds = {"год", "месяц", "сутки", "час"};

// Values other than 0, 1 and 2 are shown as both channels.
std::string ModemChannels(int Channels) {
  switch (Channels) {
    case 0: return "нет";
    case 1: return "«основной»";
    case 2: return "«дополнительный»";
    default: return "«основной» и «дополнительный»";
  }
}

// "Настройки модема" apart from its times: what the build keeps whatever the
// initialisation, and with the simple one its terminator and strings.
std::vector<TShown> ModemFields(const TOkv33042LKEprom& E) {
  // The initialisation method must stay in this common part, ahead of the branch below: if the two
  // sides differ in it, FirstDifference stops there and does not pair the unlike fields that
  // follow.
  std::vector<TShown> f = {
      {"модем: канал", ModemChannels(E.ModemChannels)},
      {"тип модема", E.ModemType ? "«внешний»" : "«встроенный»"},
      {"период инициализации модема", std::to_string(E.ModemPeriod)},
      {"период инициализации модема, база", Item(kModemPeriodKinds, E.ModemPeriodUnit)},
      {"пропускать при наличии сигнала CD", YesNo(E.SkipInitWithCD)},
      {"тип управления", E.ModemControlType ? "«уровнем»" : "«импульсом»"},
      {"активный сигнал", E.ModemSignalActive ? "«0»" : "«1»"},
      {"низкий уровень сигнала Tec", YesNo(E.TechLevelLow)},
      {"способ программной инициализации", E.ExtendedModemInit ? "«расширенная»" : "«простая»"},
      {"фиксировать ошибки в журнале", YesNo(E.LogModemErrors)},
  };
  // The branches add fields of different meaning, so a setting belonging to one method is not
  // compared under the other.
  if (E.ExtendedModemInit) {
    f.push_back({"количество пропусков циклов при ошибке во фреймах", std::to_string(E.ExtendedInitPause)});
  } else {
    f.push_back({"код ограничителя", HexAddress(E.ModemInitDelimiter)});
    // The stored text is in Windows-1251 and is converted for the message; the comparison then
    // works on the converted text.
    f.push_back({"строки инициализации модема", "«" + Windows1251ToText(E.ModemInitText) + "»"});
  }
  return f;
}

std::string ModemInit(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  if (const std::string what = FirstDifference(ModemFields(M), ModemFields(B)); !what.empty()) return what;
  // The simple method is finished here, because its delimiter and strings were among the fields
  // just compared.
  if (!M.ExtendedModemInit) return {};
  // A model without an area counts as having no variants, which must then match an image without
  // any.
  size_t variants = M.ModemInitArea ? M.ModemInitArea->Variants.size() : 0;
  // A lone variant without frames is stored as the empty block: it keeps no
  // channel or SIM card of its own.
  if (variants == 1 && M.ModemInitArea->Variants.front().Frames.empty()) {
    const TModemInitVariant& lone = M.ModemInitArea->Variants.front();
    // The empty block has no room for these two values, so a nonzero one would be lost without
    // notice; it is refused by name instead.
    if (lone.Channel != 0 || lone.Sim != 0) return "инициализация модема, вариант 1 без фреймов: канал и SIM-карта";
    // From here on the lone variant is treated as absent, in step with what the image returns for
    // an empty block.
    variants = 0;
  }
  // When the counts agree and are above zero, both areas exist, so the loop may dereference them;
  // with zero variants it does not run.
  if ((B.ModemInitArea ? B.ModemInitArea->Variants.size() : 0) != variants)
    return "варианты инициализации модема";
  for (size_t v = 0; v < variants; ++v) {
    const TModemInitVariant& a = M.ModemInitArea->Variants[v];
    const TModemInitVariant& b = B.ModemInitArea->Variants[v];
    if (a.Channel != b.Channel || a.Sim != b.Sim || a.Frames.size() != b.Frames.size() ||
        !SameFrames(a.Frames, M.ModemInitArea->Frames, b.Frames, B.ModemInitArea->Frames))
      return "инициализация модема, вариант " + Number(v);
  }
  return {};
}

// ------------------------------------------------------------------ sender

// A time of day as the sender's schedule keeps it: hours and minutes.
long long Minutes(TDateTime t) {
  // Takes the day fraction of the absolute value, so whole days and the sign are dropped. Rounding
  // to milliseconds first keeps a time a hair below a full minute from losing that minute, and the
  // remainder brings a result rounded up to 24 hours back to 0. For 0.75 this is 64800000 ms, or
  // 1080 minutes.
  const double day = std::fabs(t) - std::floor(std::fabs(t));
  return std::llround(day * 86400000.0) % 86400000 / 60000;
}

constexpr std::array<const char*, 5> kSenderPeriods = {"год", "месяц", "сутки", "час", "минута"};
constexpr std::array<const char*, 4> kAgeUnits = {"сек", "мин", "час", "сут"};

// A frame reference of the Send section by its number; another reference as its byte.
std::string SendFrame(int Reference) {
  // The range 0x40 to 0x7F maps to frames 1 to 64, so 0x45 gives "6". Other values appear in
  // hexadecimal, such as "0005", and so cannot be mistaken for a frame number.
  return Reference >= 0x40 && Reference < 0x80 ? std::to_string(Reference - 0x40 + 1) : HexAddress(Reference);
}

// The sender's settings as its window shows them, frames and alarm texts aside.
std::vector<TShown> SenderFields(const TOkvSender& s) {
  // DecodeAlarms is one of these fields, so by the time Sender looks at the alarm texts both sides
  // agree on whether they are used.
  return {
      {"количество", std::to_string(s.PeriodCount)},
      {"канал", s.Channel == 0 ? "«основной»" : s.Channel == 1 ? "«дополнительный»" : std::to_string(s.Channel)},
      {"период", Item(kSenderPeriods, s.BasePeriod)},
      {"протокол", Item(kProtocols, s.Protocol)},
      {"пропуск периодов после неудачи", std::to_string(s.SkipAfterFail)},
      {"первый фрейм цикла передачи", SendFrame(s.CircleFirst)},
      {"последний фрейм цикла передачи", SendFrame(s.CircleLast)},
      {"номер фрейма с блоком записи", SendFrame(s.DataFrame)},
      {"длина блока", std::to_string(s.BlockLength)},
      {"дополнение блока до заданной длины", YesNo(s.FillBlock)},
      {"адрес записи описания", HexAddress(s.FramesAddress)},
      {"выдерживать паузу 1 мин. после обмена по интерфейсу", YesNo(s.PauseAfterExchange)},
      {"блокировка рассылки при неудачной инициализации", YesNo(s.BlockOnInitFailure)},
      {"блокировка рассылки при пассивном сигнале DCD", YesNo(s.BlockOnPassiveDcd)},
      {"активизировать при появлении новых записей в базах", YesNo(s.ActivateOnNewRecords)},
      {"фиксировать ошибки в журнале", YesNo(s.LogErrors)},
      {"пропускать записи аварийных баз при определенности=0", YesNo(s.SkipUncertainAlarms)},
      {"пропускать записи аварийных баз при статусе события=0", YesNo(s.SkipZeroStatusAlarms)},
      {"декодировать аварийные события", YesNo(s.DecodeAlarms)},
  };
}

// A base's row of the sender grid. The age limit is compared as it is
// stored: a count of 0 is no limit, whatever its unit.
std::vector<TShown> SenderRow(const TOkvSender& s, size_t B) {
  // The schedule and the age limit share the index B, which must be the base's position in this
  // particular sender: the model's own index on one side, the slot on the other. The times are
  // compared to the minute.
  const TOkvSenderSchedule& t = s.Schedules[B];
  const TOkvSenderAgeLimit& l = s.AgeLimits[B];
  return {{"Мин", std::to_string(t.MinCount)},
          {"Макс", std::to_string(t.MaxCount)},
          {"Запрет", TimeOfDay(Minutes(t.ForbidFrom))},
          {"Разреш.", TimeOfDay(Minutes(t.AllowFrom))},
          {"количество периодов до устаревания записи", std::to_string(l.Count)},
          {"период устаревания записи", l.Count == 0 ? "нет" : Item(kAgeUnits, l.Kind)}};
}

// The alarm texts of one code as the controller shows them: Windows-1251
// bytes; a text with a character the code page lacks never equals what reads back.
std::string AlarmTexts(const TAlarmDecodeRecord& Record) {
  // Builds one key from the texts in use. The position and the closing zero byte keep "AB" in one
  // place distinct from "A" and "B" in two. An empty text adds nothing, so the format beside it is
  // not compared.
  std::string out;
  for (size_t j = 0; j < 4; ++j) {
    const std::string& typed = Record.Texts[j];
    if (typed.empty()) continue;
    out += std::to_string(j) + "." + std::to_string(Record.Formats[j]) + ":" +
           TextToWindows1251(typed).value_or("\x01не Windows-1251:" + typed) + '\0';
  }
  return out;
}

// The first code whose texts read back otherwise.
std::string AlarmTexts(const TOkvSender& M, const TOkvSender& B) {
  // Codes are matched by index, as the table is not rearranged along with the bases.
  for (size_t code = 0; code < M.AlarmDecode.size(); ++code)
    if (AlarmTexts(M.AlarmDecode[code]) != AlarmTexts(B.AlarmDecode[code]))
      return "таблица расшифровки аварий, код " + std::to_string(code);
  return {};
}

std::string Sender(const TOkv33042LKEprom& ME, const TOkv33042LKEprom& BE) {
  const TOkvSender& M = ME.Sender;
  const TOkvSender& B = BE.Sender;
  // Sending is on when there is at least one period. This is settled first so that losing the
  // whole section reads as sending being off, not as some field of it.
  if ((M.PeriodCount > 0) != (B.PeriodCount > 0))
    return Differs("рассылка", YesNo(M.PeriodCount > 0), YesNo(B.PeriodCount > 0));
  // With sending off on both sides, leftover frames and settings in the model are not compared.
  if (M.PeriodCount == 0) return {};
  static constexpr const char* kSections[] = {"Connect", "Send", "Disconnect", "Break"};
  const TOkvSenderFrames* mine[] = {&M.ConnectFrames, &M.SendFrames, &M.DisconnectFrames, &M.BreakFrames};
  const TOkvSenderFrames* back[] = {&B.ConnectFrames, &B.SendFrames, &B.DisconnectFrames, &B.BreakFrames};
  // The names and the two pointer arrays share the index k, so a section has to be added at the
  // same place in all three.
  for (size_t k = 0; k < 4; ++k) {
    const std::string section = std::string("фреймы рассылки, секция ") + kSections[k];
    // Must precede the frame loop, which uses the model's size to index both sides.
    if (mine[k]->size() != back[k]->size())
      return Differs(section + ": фреймов", std::to_string(mine[k]->size()), std::to_string(back[k]->size()));
    for (size_t i = 0; i < mine[k]->size(); ++i)
      if (!SameFrame((*mine[k])[i], (*back[k])[i])) return section + ", фрейм " + Number(i);
  }
  if (const std::string what = FirstDifference(SenderFields(M), SenderFields(B)); !what.empty())
    return "рассылка: " + what;
  // Each base's row goes with its base to the slot the build packs it into.
  const std::array<int, kLKBaseCount> slots = ME.BaseSlots();
  // Unlike Bases, this loop does not skip unused bases, so BaseSlots has to give each of them an
  // index within the schedule and age-limit arrays as well.
  for (size_t b = 0; b < kLKBaseCount; ++b)
    if (const std::string what = FirstDifference(SenderRow(M, b), SenderRow(B, static_cast<size_t>(slots[b])));
        !what.empty())
      return "рассылка, база " + Number(b) + ": " + what;
  // Texts entered while decoding is switched off are ignored, whatever they hold.
  return M.DecodeAlarms ? AlarmTexts(M, B) : std::string();
}

// ------------------------------------------------------------------ program

std::vector<TShown> ProgramFields(const TProgrammDesc& P) {
  // The addresses and sizes are compared as stored, with no rounding allowed for; a program size
  // changed on the way through the image shows up as "размер кода".
  return {{"тип памяти", Item(kMemories, P.MemoryKind)},
          {"размер кода", std::to_string(P.ProgramSize)},
          {"начальный адрес программы", HexAddress(P.ProgramAddress)},
          {"адрес регистров в ОЗУ", HexAddress(P.RegistersAddress)},
          {"адрес счетчиков в ОЗУ", HexAddress(P.CountersAddress)},
          {"регистров", std::to_string(P.MaxRegisters)},
          {"размер регистра", std::to_string(P.RegisterSize)},
          {"счетчиков", std::to_string(P.MaxCounters)},
          {"автозапуск", YesNo(P.AutoStart)},
          {"очистка EP", YesNo(P.ClearEP)},
          {"очистка DP", YesNo(P.ClearDP)},
          {"очистка M", YesNo(P.ClearM)},
          {"очистка R", YesNo(P.ClearR)}};
}

// The image side arrives as a bare descriptor, so whether there is a program to check is decided
// from the model alone.
std::string Program(const TOkv33042LKEprom& ME, const TProgrammDesc& B, bool Lk) {
  const TProgrammDesc& M = ME.ProgramDesc;
  // The LKX image keeps a program in Flash or EPROM only; the LK one of any
  // kind that has code.
  const bool lkx = M.MemoryKind == kMemFlash || M.MemoryKind == kMemEprom;
  // Tested before the early return below, which would otherwise let an LKX model with code in RAM
  // pass as if it had no program.
  if (!Lk && !lkx && ME.HasAnalysisProgram())
    return std::string("программа анализа ситуаций в ") + (M.MemoryKind == kMemRam ? "RAM" : "IRAM") +
           " в образе LKX не хранится";
  // The two formats decide differently: LK goes by the presence of code and LKX by the kind of
  // memory. An LK model with code in RAM therefore has its descriptor compared, while an LKX model
  // without code in RAM is done here.
  if (Lk ? !ME.HasAnalysisProgram() : !lkx) return {};
  if (const std::string what = FirstDifference(ProgramFields(M), ProgramFields(B)); !what.empty())
    return "программа анализа ситуаций: " + what;
  // The code itself is compared for EPROM alone and only when the model holds its text; in the
  // other cases agreement of the descriptor is enough.
  if (M.MemoryKind == kMemEprom && !M.ProgramText.empty() && M.ProgramText != B.ProgramText)
    return "код программы анализа ситуаций";
  return {};
}

// ------------------------------------------------------------------ ASDU

std::string Asdu(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  // The text takes two characters per byte, so 48 characters are shown as 24 bytes.
  const auto shown = [](const TOkv33042LKEprom& E) {
    return E.AsduText.empty() ? std::string("нет")
                              : CountOfBytes(static_cast<long long>(E.AsduText.size() / 2)) + " по адресу " +
                                    HexAddress(E.AsduAddress);
  };
  // An address without a text has no meaning and is not compared. If the texts are equal but the
  // addresses are not, the message shows the same length with two addresses.
  if (M.AsduText != B.AsduText || (!M.AsduText.empty() && M.AsduAddress != B.AsduAddress))
    return Differs("описание ASDU", shown(M), shown(B));
  return {};
}

}  // namespace

// Pairs adapters by position, so the same adapters in another order count as different. Comments
// are compared here although ReadBackDifference does not look at them.
bool SameDevices(const TOkv33042LKEprom& Opened, const TOkv33042LKEprom& Edited) {
  if (Opened.Adapters.size() != Edited.Adapters.size()) return false;
  for (size_t i = 0; i < Opened.Adapters.size(); ++i) {
    const int n = static_cast<int>(i);
    const auto* x = Opened.GetSeriesAdapter(n);
    const auto* y = Edited.GetSeriesAdapter(n);
    // Two entries that are both no series adapter pass this test, but one against a real adapter
    // does not; the second condition relies on the first having ruled out a null y.
    if ((x == nullptr) != (y == nullptr) || (x != nullptr && !SameRecord(*x, *y))) return false;
    if (Opened.GetAdapterComment(n) != Edited.GetAdapterComment(n)) return false;
  }
  const int routes = Opened.HasRoutes() ? Opened.Routes->Count() : 0;
  // Equal counts make the later access to Edited.Routes valid, as a count above zero implies that
  // its routes exist.
  if ((Edited.HasRoutes() ? Edited.Routes->Count() : 0) != routes) return false;
  // Without routes the answer is settled, and any frames still held by either side are not looked
  // at.
  if (routes == 0) return true;
  return Opened.Routes->Routes == Edited.Routes->Routes && Opened.Routes->Frames.SameFrames(Edited.Routes->Frames);
}

// Returns an empty string when the image gives back the whole model. Lk selects the LK format;
// false selects LKX, which skips the gateway and ASDU checks.
std::string ReadBackDifference(const TOkv33042LKEprom& Model, const TOkv33042LKEprom& Back, bool Lk) {
  // The time-out is reported through NotKept because its field stores steps; the retries below are
  // a plain count and need no such explanation.
  if (Lk && Model.GateTimeout != Back.GateTimeout)
    return NotKept("«Параметры регистратора», «Настройки шлюза»", "таймаут (мс)", Model.GateTimeout, Back.GateTimeout,
                   GateTimeoutSteps());
  if (Lk && Model.GateRetries != Back.GateRetries)
    return Differs("«Параметры регистратора», «Настройки шлюза»: повторы", std::to_string(Model.GateRetries),
                   std::to_string(Back.GateRetries));
  // The braced list runs every check before the loop looks at the first result, so no check may
  // assume that an earlier one passed. The order of the list decides which message wins. For LKX,
  // 128 mask bytes cover 8 * 128 = 1024 adapters.
  for (const auto& what : {Controller(Model, Back), Adapters(Model, Back),
                           Bases(Model, Back, Lk ? kLKBaseMaskBytes : 128), Routes(Model, Back),
                           ModemTimes(Model, Back), ModemInit(Model, Back), Sender(Model, Back),
                           Program(Model, Back.ProgramDesc, Lk)})
    if (!what.empty()) return what;
  // Comes last, so a difference in the description is reported only when everything else agrees.
  if (Lk) return Asdu(Model, Back);
  return {};
}
