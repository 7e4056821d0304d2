/*
 * Turns the fields of route, sender and modem-initialisation frames and of alarm records into
 * table cell texts, and typed cell texts back into fields. A text function switches on the column
 * and formats one field; its setter parses the same column and either stores the value or returns
 * Refused with the record unchanged. For frames, a refusal function repeats the setter's checks to
 * put the reason into words, so both must use the same limits. Times are kept in 50 ms units, list
 * choices as indexes and frame bytes as hex digits, while the cells show milliseconds, item texts
 * and typed characters. Nothing is remembered between calls.
 */
#include "scripts/frame_cells.h"

#include <cstdint>
#include <optional>

#include "common/count_text.h"
#include "common/hex_text.h"
#include "common/stored_steps.h"
#include "controller/route_description.h"
#include "controller/value_codec.h"
#include "scripts/typed_bytes.h"

namespace {

// A whole decimal number, blanks around it allowed. Out-of-range numbers give
// a value beyond every field (they are refused, not taken as "no number").
std::optional<int64_t> ParseDecimal(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  bool negative = false;
  // One sign is taken, and digits must follow it at once: "-5" gives -5, while "-", "- 5" and
  // "+-5" count as no number.
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    // The value stops growing once it reaches 2^40, so a long text cannot overflow int64, yet its
    // remaining characters are still checked. Twenty nines end as 9999999999999, which the range
    // checks of the callers then refuse.
    if (v < (int64_t{1} << 40)) v = v * 10 + (c - '0');
  }
  return negative ? -v : v;
}

// Like ParseDecimal, but without a sign, so "-1" is no number. Growth stops at 2^40 here too,
// which keeps the result below 2^44 however many digits are typed.
std::optional<int64_t> ParseHexNumber(std::string_view s) {
  while (!s.empty() && static_cast<unsigned char>(s.front()) <= ' ') s.remove_prefix(1);
  while (!s.empty() && static_cast<unsigned char>(s.back()) <= ' ') s.remove_suffix(1);
  if (s.empty()) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    const int d = hex::DigitValue(c);
    if (d < 0) return std::nullopt;
    if (v < (int64_t{1} << 40)) v = v * 16 + d;
  }
  return v;
}

// Milliseconds typed into a time cell: the nearest value its 50 ms units
// keep, as a spin edit takes a typed number. A text that is no number, or a
// time past the field, is refused (TimeRefusal says why).
TCellEntry SetUnits(int& Field, std::string_view Text, int Max) {
  const std::optional<int64_t> ms = ParseDecimal(Text);
  const TStoredSteps steps = TStoredSteps::Units(Max);
  if (!ms || *ms < steps.Minimum() || *ms > steps.Maximum()) return TCellEntry::Refused;
  // Nearest returns milliseconds that are a whole number of steps, so the division loses nothing:
  // 120 typed becomes 100 and the field holds 2.
  Field = static_cast<int>(steps.Nearest(*ms) / 50);
  return TCellEntry::Stored;
}

// Why SetUnits refuses Text for the cell Name; "" when it takes it.
std::string TimeRefusal(const char* Name, std::string_view Text, int Max) {
  // Parses and bounds Text exactly as SetUnits does. Max must be the value the setter passes for
  // the same cell, or a refused time would come back without a reason. The message quotes the
  // parsed number if there is one, otherwise the text as typed.
  const std::optional<int64_t> ms = ParseDecimal(Text);
  const TStoredSteps steps = TStoredSteps::Units(Max);
  if (ms && *ms >= steps.Minimum() && *ms <= steps.Maximum()) return {};
  const std::string what = ms ? std::to_string(*ms) + " мс" : "«" + std::string(Text) + "» не число";
  return std::string("«") + Name + "»: " + what + "; поле хранит " + steps.Text("мс");
}

// A missing value is stored as 0, so an empty cell or letters clear the field, while a number
// outside 0..255 is refused and leaves it alone. This is why the parsers return a huge value for
// an overlong number instead of nullopt.
TCellEntry SetByte(int& Field, std::optional<int64_t> Value) {
  const int64_t v = Value.value_or(0);
  if (v < 0 || v > 255) return TCellEntry::Refused;
  Field = static_cast<int>(v);
  return TCellEntry::Stored;
}

// Stores the position of the item, so the order of Items defines the stored codes. The match is
// exact: blanks and letter case count, and a text that is not in the list leaves Field as it was.
template <size_t N>
TCellEntry SetListItem(int& Field, const std::array<const char*, N>& Items, std::string_view Text) {
  for (size_t i = 0; i < N; ++i)
    if (Text == Items[i]) {
      Field = static_cast<int>(i);
      return TCellEntry::Stored;
    }
  return TCellEntry::Refused;
}

// The reverse of SetListItem. A code outside the list, which a loaded frame may hold, gives an
// empty cell instead of reading past the array.
template <size_t N>
std::string ListItem(const std::array<const char*, N>& Items, int Index) {
  return Index >= 0 && Index < static_cast<int>(N) ? Items[static_cast<size_t>(Index)] : std::string();
}

TCellEntry SetBytes(std::string& Field, std::string Hex, int MaxBytes) {
  // Hex carries two digits per byte, so the limit is doubled: with MaxBytes 4, eight digits fit
  // and nine are refused. An empty string passes and clears the field.
  if (Hex.size() > 2 * static_cast<size_t>(MaxBytes)) return TCellEntry::Refused;
  Field = std::move(Hex);
  return TCellEntry::Stored;
}

// "Передача" and "Прием": only a text that stands for bytes reaches the frame.
TCellEntry SetFrameBytes(std::string& Field, std::string_view Text, bool Hex, int MaxBytes) {
  // Two different refusals meet here: a text that cannot be read as bytes, and one that reads well
  // but is too long. Only the second gets a message from BytesRefusal.
  std::optional<std::string> typed = CellToFrameBytes(Text, Hex);
  if (!typed) return TCellEntry::Refused;
  return SetBytes(Field, std::move(*typed), MaxBytes);
}

// Widened before multiplying, so a large unit count cannot overflow int. The reverse of SetUnits:
// 2 is shown as "100".
std::string Ms(int Units) { return std::to_string(static_cast<int64_t>(Units) * 50); }

// The refusal SetBytes stands for, in words. A text that is no byte string
// has none: the cell refuses it with a beep, as it does any other bad value.
std::string BytesRefusal(bool Request, const std::optional<std::string>& Hex, int MaxBytes) {
  // Must stay the same test as in SetBytes, so that a message appears exactly when the length is
  // what refused the text. The byte count in the message rounds an odd digit up: nine digits are
  // reported as 5 bytes.
  if (!Hex || Hex->size() <= 2 * static_cast<size_t>(MaxBytes)) return {};
  return std::string(Request ? "Передача" : "Прием") + " занимает " +
         CountOfBytes(static_cast<long long>((Hex->size() + 1) / 2)) + ", допустимо не больше " + std::to_string(MaxBytes);
}

}  // namespace

// The index of an item is the speed code itself, which is what SetRouteFrameCell stores when a
// text matches.
std::array<std::string, 16> FrameSpeedItems() {
  std::array<std::string, 16> items;
  for (size_t i = 0; i < items.size(); ++i) items[i] = std::to_string(kRouteRates[i]);
  return items;
}

std::string FrameBytesToCell(std::string_view Hex) { return BytesAsTyped(HexToBytes(Hex), TTypedForm::Escaped); }

// The reverse of FrameBytesToCell when Hex is false; when it is true, the text is read as hex
// digits. Either way the result is the hex form the frames keep, and nullopt means the text does
// not stand for bytes.
std::optional<std::string> CellToFrameBytes(std::string_view Text, bool Hex) {
  const std::optional<std::string> bytes = TypedBytes(Text, Hex ? TTypedForm::Hex : TTypedForm::Escaped);
  if (!bytes) return std::nullopt;
  return hex::FromBytes(*bytes);
}

// These are the columns whose setter accepts nothing but an exact item of a fixed list.
bool IsRouteListColumn(int Column) {
  return Column == route_cell::Format || Column == route_cell::Speed || Column == route_cell::Interval;
}

// Hex affects only the request and answer: true shows the stored digits unchanged, false the
// characters they stand for. The same flag must go to SetRouteFrameCell when the cell is written
// back.
std::string RouteFrameCellText(const TOkvRouteFrame& F, int Column, bool Hex) {
  switch (Column) {
    case route_cell::Format:
      return ListItem(kFrameFormatItems, F.Format);
    case route_cell::Speed:
      return F.SpeedCode >= 0 && F.SpeedCode < 16 ? std::to_string(kRouteRates[static_cast<size_t>(F.SpeedCode)])
                                                   : std::string();
    case route_cell::Timeout:
      return Ms(F.Timeout);
    case route_cell::Interval:
      return ListItem(kFrameIntervalItems, F.IntervalCode);
    case route_cell::Pause:
      return Ms(F.Pause);
    case route_cell::Repeats:
      return std::to_string(F.Repeats);
    case route_cell::Limiter:
      return hex::Byte(static_cast<uint8_t>(F.Limiter));
    case route_cell::Break:
      // The field counts frames from 0 and the cell from 1, so a stored 4 is shown as "5".
      return std::to_string(F.BreakFrame + 1);
    case route_cell::Request:
      return Hex ? F.Request : FrameBytesToCell(F.Request);
    case route_cell::Answer:
      return Hex ? F.Answer : FrameBytesToCell(F.Answer);
    default:
      return {};
  }
}

TCellEntry SetRouteFrameCell(TOkvRouteFrame& F, int Column, std::string_view Text, bool Hex) {
  switch (Column) {
    case route_cell::Format:
      return SetListItem(F.Format, kFrameFormatItems, Text);
    case route_cell::Speed: {
      // SetListItem works on arrays of C strings, while the rates are built as std::string, so the
      // search is repeated here.
      const auto items = FrameSpeedItems();
      for (size_t i = 0; i < items.size(); ++i)
        if (Text == items[i]) {
          F.SpeedCode = static_cast<int>(i);
          return TCellEntry::Stored;
        }
      return TCellEntry::Refused;
    }
    case route_cell::Timeout:
      return SetUnits(F.Timeout, Text, kMaxFrameTimeout);
    case route_cell::Interval:
      return SetListItem(F.IntervalCode, kFrameIntervalItems, Text);
    case route_cell::Pause:
      return SetUnits(F.Pause, Text, kMaxFramePause);
    case route_cell::Repeats:
      return SetByte(F.Repeats, ParseDecimal(Text));
    case route_cell::Limiter:
      return SetByte(F.Limiter, ParseHexNumber(Text));
    case route_cell::Break: {
      // Back from counting from 1 to counting from 0: "5" stores 4. Blank, non-numeric, zero and
      // negative texts all store 0, the first frame. "256" stores 255, the largest value SetByte
      // takes, and "257" is refused.
      const int64_t n = ParseDecimal(Text).value_or(0);
      return SetByte(F.BreakFrame, n > 1 ? n - 1 : 0);
    }
    case route_cell::Request:
      return SetFrameBytes(F.Request, Text, Hex, kMaxRouteFrameBytes);
    case route_cell::Answer:
      return SetFrameBytes(F.Answer, Text, Hex, kMaxRouteFrameBytes);
    default:
      return TCellEntry::Refused;
  }
}

std::string SenderFrameCellText(const TOkvSenderFrame& F, int Column) {
  switch (Column) {
    case sender_cell::Timeout:
      return Ms(F.Timeout);
    case sender_cell::Interval:
      return ListItem(kFrameIntervalItems, F.IntervalCode);
    case sender_cell::Pause:
      return Ms(F.Pause);
    case sender_cell::Repeats:
      return std::to_string(F.Repeats);
    case sender_cell::Limiter:
      return hex::Byte(static_cast<uint8_t>(F.Limiter));
    case sender_cell::Break:
      // Only the low six bits are the frame number, counted from 0; the two bits above must be
      // masked off first. A stored 0xC4 is shown as "5".
      return std::to_string((F.BreakFrame & 0x3F) + 1);
    case sender_cell::Request:
      return FrameBytesToCell(F.Request);
    case sender_cell::Answer:
      return FrameBytesToCell(F.Answer);
    default:
      return {};
  }
}

TCellEntry SetSenderFrameCell(TOkvSenderFrame& F, int Column, std::string_view Text) {
  switch (Column) {
    case sender_cell::Timeout:
      return SetUnits(F.Timeout, Text, kMaxFrameTimeout);
    case sender_cell::Interval:
      return SetListItem(F.IntervalCode, kFrameIntervalItems, Text);
    case sender_cell::Pause:
      return SetUnits(F.Pause, Text, kMaxFramePause);
    case sender_cell::Repeats:
      return SetByte(F.Repeats, ParseDecimal(Text));
    case sender_cell::Limiter:
      return SetByte(F.Limiter, ParseHexNumber(Text));
    case sender_cell::Break: {
      const int64_t n = ParseDecimal(Text).value_or(0);
      // The two high bits are set on every write and the frame number goes into the low six: "5"
      // gives 4, stored as 0xC4. A blank or non-numeric text stores 0xC0, shown as "1".
      F.BreakFrame = static_cast<int>(((n > 1 ? n - 1 : 0) & 0x3F) | 0xC0);
      return TCellEntry::Stored;
    }
    case sender_cell::Request:
      return SetFrameBytes(F.Request, Text, false, kMaxSenderRequestBytes);
    case sender_cell::Answer:
      return SetFrameBytes(F.Answer, Text, false, kMaxSenderAnswerBytes);
    default:
      return TCellEntry::Refused;
  }
}

// Meant for the Text and Hex that SetRouteFrameCell was given. An empty result does not prove the
// text was accepted: the other columns, and bytes that cannot be read, are refused without words.
std::string RouteFrameCellRefusal(int Column, std::string_view Text, bool Hex) {
  if (Column == route_cell::Timeout) return TimeRefusal("Таймаут", Text, kMaxFrameTimeout);
  if (Column == route_cell::Pause) return TimeRefusal("Пауза", Text, kMaxFramePause);
  if (Column != route_cell::Request && Column != route_cell::Answer) return {};
  return BytesRefusal(Column == route_cell::Request, CellToFrameBytes(Text, Hex), kMaxRouteFrameBytes);
}

std::string SenderFrameCellRefusal(int Column, std::string_view Text) {
  if (Column == sender_cell::Timeout) return TimeRefusal("Таймаут", Text, kMaxFrameTimeout);
  if (Column == sender_cell::Pause) return TimeRefusal("Пауза", Text, kMaxFramePause);
  if (Column == sender_cell::Request) return BytesRefusal(true, CellToFrameBytes(Text), kMaxSenderRequestBytes);
  if (Column == sender_cell::Answer) return BytesRefusal(false, CellToFrameBytes(Text), kMaxSenderAnswerBytes);
  return {};
}

// The limit of each column has to match SetModemInitFrameCell, including the literal 255 units of
// the two power times.
std::string ModemInitFrameCellRefusal(int Column, std::string_view Text) {
  switch (Column) {
    case modem_cell::OffTime: return TimeRefusal("Отключение", Text, 255);
    case modem_cell::PauseOn: return TimeRefusal("Пауза ON", Text, 255);
    case modem_cell::Timeout: return TimeRefusal("Таймаут", Text, kMaxFrameTimeout);
    case modem_cell::Pause: return TimeRefusal("Пауза", Text, kMaxFramePause);
    default: break;
  }
  if (Column != modem_cell::Request && Column != modem_cell::Answer) return {};
  return BytesRefusal(Column == modem_cell::Request, CellToFrameBytes(Text), kMaxRouteFrameBytes);
}

std::string AlarmCellText(const TAlarmDecodeRecord& R, int Variant, int Column) {
  if (Variant < 0 || Variant > 3) return {};
  const size_t j = static_cast<size_t>(Variant);
  switch (Column) {
    case alarm_cell::Text:
      return R.Texts[j];
    case alarm_cell::Format:
      // One byte holds both digits, the high half before the point and the low half after it: 0x42
      // is shown as "4.2".
      return std::to_string((R.Formats[j] >> 4) & 15) + "." + std::to_string(R.Formats[j] & 15);
    default:
      return {};
  }
}

TCellEntry SetAlarmCell(TAlarmDecodeRecord& R, int Variant, int Column, std::string_view Text) {
  if (Variant < 0 || Variant > 3) return TCellEntry::Refused;
  const size_t j = static_cast<size_t>(Variant);
  switch (Column) {
    case alarm_cell::Text: {
      const std::optional<std::string> bytes = TypedBytes(Text, TTypedForm::Text);
      // The limit applies to the converted bytes, not to the characters typed, so the conversion
      // has to come first.
      if (!bytes || bytes->size() > static_cast<size_t>(kMaxAlarmTextBytes)) return TCellEntry::Refused;
      R.Texts[j] = BytesAsTyped(*bytes, TTypedForm::Text);  // what the image will hold
      // Storing a text marks the record as used, even when the text is empty; changing the format
      // alone does not.
      R.Used = true;
      return TCellEntry::Stored;
    }
    case alarm_cell::Format: {
      // Reads positions 0 and 2 and ignores whatever stands between them: "4.2" gives 4 * 16 + 2 =
      // 0x42. A missing or non-digit character counts as 0, so this column accepts every text.
      auto digit = [&](size_t i) { return i < Text.size() && Text[i] >= '0' && Text[i] <= '9' ? Text[i] - '0' : 0; };
      R.Formats[j] = digit(0) * 16 + digit(2);
      return TCellEntry::Stored;
    }
    default:
      return TCellEntry::Refused;
  }
}

std::string ModemInitFrameCellText(const TModemInitFrame* F, int Column) {
  // The frame comes by pointer here, and a null one is shown as a visible word in every column.
  // The setter takes a reference, so its caller must have a frame.
  if (F == nullptr) return "error";
  switch (Column) {
    case modem_cell::OffTime:
      return Ms(F->OffTime);
    case modem_cell::PauseOn:
      return Ms(F->OnPause);
    case modem_cell::Timeout:
      return Ms(F->Timeout);
    case modem_cell::Interval:
      return ListItem(kFrameIntervalItems, F->IntervalCode);
    case modem_cell::Pause:
      return Ms(F->Pause);
    case modem_cell::Repeats:
      return std::to_string(F->Repeats);
    case modem_cell::Limiter:
      return hex::Byte(static_cast<uint8_t>(F->Limiter));
    case modem_cell::Request:
      return FrameBytesToCell(F->Request);
    case modem_cell::Answer:
      return FrameBytesToCell(F->Answer);
    default:
      return {};
  }
}

// Request and answer are always read in the escaped form, matching what ModemInitFrameCellText
// shows, and share the byte limit of route frames.
TCellEntry SetModemInitFrameCell(TModemInitFrame& F, int Column, std::string_view Text) {
  switch (Column) {
    case modem_cell::OffTime:
      return SetUnits(F.OffTime, Text, 255);
    case modem_cell::PauseOn:
      return SetUnits(F.OnPause, Text, 255);
    case modem_cell::Timeout:
      return SetUnits(F.Timeout, Text, kMaxFrameTimeout);
    case modem_cell::Interval:
      return SetListItem(F.IntervalCode, kFrameIntervalItems, Text);
    case modem_cell::Pause:
      return SetUnits(F.Pause, Text, kMaxFramePause);
    case modem_cell::Repeats:
      return SetByte(F.Repeats, ParseDecimal(Text));
    case modem_cell::Limiter:
      return SetByte(F.Limiter, ParseHexNumber(Text));
    case modem_cell::Request:
      return SetFrameBytes(F.Request, Text, false, kMaxRouteFrameBytes);
    case modem_cell::Answer:
      return SetFrameBytes(F.Answer, Text, false, kMaxRouteFrameBytes);
    default:
      return TCellEntry::Refused;
  }
}
