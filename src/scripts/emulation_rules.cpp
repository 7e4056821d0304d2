/*
 * Holds the calculations behind the emulation and watch windows, with no window or port access of
 * its own. Received bytes become log text and coloured lines, and also pass through a collector
 * that recognises two fixed requests. Separate functions decide when a periodic run is due and
 * unpack a controller reply into a state structure, from which the label texts are then built. The
 * log and the request collector keep state between calls; the rest depends on the arguments alone.
 */
#include "scripts/emulation_rules.h"

#include <cmath>
#include <cstdio>

#include "common/code_page.h"
#include "common/hex_text.h"
#include "controller/result_code.h"

namespace {

// Both tables are indexed with values masked by 3, so each needs exactly four entries in the order
// of the codes.
const char* const kSectionNames[4] = {"Connect", "Send", "Disconnect", "Break"};
const char* const kPhaseNames[4] = {"инициализация", "передача запроса", "прием ответа", "пауза"};

std::string Hex2(uint8_t b) { return hex::Byte(b); }

// Splits text at CR LF, CR or LF.
std::vector<std::string> SplitLines(std::string_view text) {
  // Starting with one part means empty text gives one empty part, and text ending in a line end
  // gives an empty last part.
  std::vector<std::string> out(1);
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    if (c == '\r' || c == '\n') {
      // CR LF counts as one line end, so "a\r\nb" gives two parts, not three.
      if (c == '\r' && k + 1 < text.size() && text[k + 1] == '\n') ++k;
      out.emplace_back();
    } else {
      out.back().push_back(c);
    }
  }
  return out;
}

bool LineEmpty(const TEmulationLog::TLine& line) {
  for (const auto& r : line)
    if (!r.Text.empty()) return false;
  return true;
}

}  // namespace

std::string PortDataText(std::string_view Bytes, bool Hex, bool ShowCrLf) {
  if (Hex) return hex::FromBytes(Bytes);
  std::string raw;
  for (char c : Bytes) {
    const auto b = static_cast<uint8_t>(c);
    // Tab stays as it is in both modes; byte 1 becomes "$01", and CR and LF are spelled out only
    // with ShowCrLf.
    const bool plain = b == 9 || b >= 32 || ((b == 10 || b == 13) && !ShowCrLf);
    if (plain)
      raw.push_back(c);
    else
      raw += "$" + Hex2(b);
  }
  // The conversion comes last because the bytes are still Windows-1251; the "$" and the digits are
  // ASCII, which it leaves unchanged.
  return ToUtf8(raw, CodePage::Windows1251);
}

void TEmulationLog::Append(std::string_view Text, uint32_t Colour, bool NewLine, bool DropEmpty) {
  // Taken before anything is added, since both the removal of empty lines and the redraw index
  // count from the old last line.
  const size_t previousLast = lines_.empty() ? 0 : lines_.size() - 1;
  std::vector<std::string> parts = SplitLines(Text);
  if (lines_.empty() || NewLine || NewLinePending) {
    // An empty last line takes the text rather than leaving a blank line.
    if (lines_.empty() || !LineEmpty(lines_.back())) lines_.emplace_back();
    firstChanged_ = lines_.size() - 1;
  } else {
    // The last line has no line end stored: lines are split at them.
    firstChanged_ = lines_.size() - 1;
  }
  // The first part continues the current last line and each further part opens a new one. Empty
  // parts add no run, which is what lets LineEmpty recognise blank lines.
  for (size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) lines_.emplace_back();
    if (!parts[k].empty()) lines_.back().push_back({Colour, parts[k]});
  }
  // Text that ends in a line end leaves an empty last line; the next text
  // starts there.
  NewLinePending = NewLine || (Text.size() >= 2 && (Text[Text.size() - 2] == '\r' || Text[Text.size() - 2] == '\n'));
  // The blank line left by a closing line end is removed again, and the pending flag stands in for
  // it: "a\r\n" leaves the single line "a", and the next text starts a new line.
  if (!parts.empty() && parts.back().empty() && lines_.size() > 1 && LineEmpty(lines_.back())) lines_.pop_back();
  if (DropEmpty) {
    // Going from the end downwards keeps the indexes still to be visited valid after an erase. The
    // last remaining line is kept even when empty.
    for (size_t k = lines_.size(); k-- > previousLast;) {
      if (k < lines_.size() && LineEmpty(lines_[k]) && lines_.size() > 1)
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
    }
  }
  // The old last line may have gained text or been removed, so the redraw begins there at the
  // latest.
  if (firstChanged_ > previousLast) firstChanged_ = previousLast;
  if (firstChanged_ > lines_.size()) firstChanged_ = lines_.size();
}

void TEmulationLog::Clear() {
  lines_.clear();
  NewLinePending = false;
  firstChanged_ = 0;
}

std::string TEmulationLog::LineText(size_t I) const {
  std::string s;
  if (I < lines_.size())
    for (const auto& r : lines_[I]) s += r.Text;
  return s;
}

std::string TEmulationLog::PlainText() const {
  std::string s;
  for (size_t k = 0; k < lines_.size(); ++k) {
    if (k) s += "\n";
    s += LineText(k);
  }
  return s;
}

TEmulationAnswer TEmulationRequests::Add(std::string_view Piece) {
  if (!collecting_) {
    // Pieces before the first ESC are dropped, but the piece that holds it is kept whole,
    // including bytes in front of the ESC.
    if (Piece.find('\x1B') == std::string_view::npos) return TEmulationAnswer::None;
    collecting_ = true;
  }
  buffer_.append(Piece);
  // The length is given explicitly because the pattern contains a NUL, which would otherwise end
  // the string early. The search covers the whole buffer, so a pair split between two pieces is
  // found too.
  if (buffer_.find(std::string_view("\x1B\x00", 2)) == std::string::npos) {
    if (buffer_.size() > kEmulationRequestLimit) Clear();
    return TEmulationAnswer::None;
  }
  TEmulationAnswer answer = TEmulationAnswer::None;
  if (buffer_.find(std::string_view("\x1B\x01\xFF\x00\x09\x00\x05\x00\x03\x0F\x1B\x00", 12)) != std::string::npos)
    answer = TEmulationAnswer::Now;
  else if (buffer_.find(std::string_view("\x1B\x01\xFF\x00\x2B\x2B\x1B\x00", 8)) != std::string::npos)
    answer = TEmulationAnswer::Delayed;
  // An unrecognised request is discarded as well, together with any bytes after it in the same
  // piece.
  Clear();
  return answer;
}

void TEmulationRequests::Clear() {
  buffer_.clear();
  collecting_ = false;
}

std::string EmulationAnswerNow() { return std::string("\x1B\x01\x00\xFF\x00\x03\xFF\xFF\xFF\xFC\x1B\x00", 12); }
std::string EmulationAnswerDelayed() { return std::string("\x1B\x01\x00\xFF\x00\x01\x01\x1B\x00", 9); }

int EmulationPeriodMinutes(int BasePeriod, int Count) {
  // With base 3 a count of 4 gives 15 minutes. The division drops the remainder, so 7 gives 8, and
  // a count above 60 gives 0, for which EmulationRunDue returns false.
  if (BasePeriod == 3) return Count > 0 ? 60 / Count : 0;
  return 60;
}

bool EmulationRunDue(double NowDays, double LastStartDays, int PeriodMinutes) {
  if (PeriodMinutes <= 0) return false;
  const double nowMinutes = NowDays * 1440.0;
  // Rounds down to a whole period: at minute 100 with a period of 15 the start is 90. A last start
  // at 89 makes a run due, one at 90 does not.
  const double start = std::trunc(nowMinutes / PeriodMinutes) * PeriodMinutes;
  return LastStartDays * 1440.0 < start;
}

std::optional<TSenderLiveState> DecodeF9(std::string_view Reply) {
  if (Reply.size() < kF9ReplyBytes) return std::nullopt;
  auto at = [&](size_t k) { return static_cast<uint8_t>(Reply[k]); };
  TSenderLiveState s;
  // Each base has three bytes, four apart: base 1 uses offsets 2 to 4, base 8 uses 30 to 32.
  for (size_t i = 1; i <= 8; ++i) {
    s.BlockCount[i - 1] = at(4 * i - 2);
    s.CurrentBlock[i - 1] = at(4 * i - 1);
    s.CurrentRecord[i - 1] = at(4 * i);
  }
  for (size_t k = 0; k < 6; ++k) s.LastStart[k] = at(36 + k);
  // The top two bits are the section and the low six the frame: 0x83 means section 2, frame 3.
  // Byte 49 is packed the same way.
  s.Section = at(44) >> 6;
  s.Frame = at(44) & 0x3F;
  s.Phase = at(45) & 3;
  s.SendingBases = at(46);
  s.AttemptsLeft = at(48);
  s.ErrorSection = at(49) >> 6;
  s.ErrorFrame = at(49) & 0x3F;
  s.Enabled = (at(51) & 1) != 0;
  s.Active = (at(51) & 2) != 0;
  return s;
}

bool SenderStateRefused(int Code) {
  constexpr int kRejected = 24;
  return Code == kRejected || FindControllerStatus(Code) != nullptr;
}

TSenderSpyTexts SenderSpyTexts(const TSenderLiveState& State, const std::array<int, 8>& MaxRecords) {
  TSenderSpyTexts t;
  t.Enabled = std::string(State.Enabled ? "разрешена, " : "не разрешена, ") + (State.Active ? "активна" : "не активна");
  char buf[256];
  if (State.Active) {
    std::snprintf(buf, sizeof buf, "Секция %s, фрейм %d, фаза \"%s\", осталось попыток: %d",
                  kSectionNames[State.Section & 3], State.Frame + 1, kPhaseNames[State.Phase & 3], State.AttemptsLeft);
    t.Fase = buf;
  } else {
    t.Fase = "---";
  }
  const auto& d = State.LastStart;
  // Each byte is printed as its two hex digits, so 0x25 reads as 25, and the first three are
  // reversed into day, month, year.
  t.LastData = "Дата/время начала последней рассылки: " + Hex2(d[2]) + "." + Hex2(d[1]) + "." + Hex2(d[0]) + " " +
               Hex2(d[3]) + ":" + Hex2(d[4]) + ":" + Hex2(d[5]);
  std::snprintf(buf, sizeof buf, "Последняя ошибка во фрейме %d секции \"%s\"", State.ErrorFrame + 1,
                kSectionNames[State.ErrorSection & 3]);
  t.LastError = buf;
  for (int i = 0; i < 8; ++i) {
    // Bit 0 stands for base 1 and bit 7 for base 8.
    if (State.SendingBases & (1 << i))
      std::snprintf(buf, sizeof buf, "БД %d: запись %d из %d, блок %d из %d", i + 1, State.CurrentRecord[i],
                    MaxRecords[i], State.CurrentBlock[i], State.BlockCount[i]);
    else
      std::snprintf(buf, sizeof buf, "БД %d не рассылается", i + 1);
    t.Bases[i] = buf;
  }
  return t;
}

int SpyRetryNumber(const TOkvSender& Sender, int Section, int Frame, int AttemptsLeft) {
  const TOkvSenderFrames* list = nullptr;
  switch (Section) {
    case 0: list = &Sender.ConnectFrames; break;
    case 1: list = &Sender.SendFrames; break;
    case 2: list = &Sender.DisconnectFrames; break;
    case 3: list = &Sender.BreakFrames; break;
    default: break;
  }
  // With 3 repeats and 1 attempt left the result is 2. An unknown section leaves the list null and
  // falls through to the plain count.
  if (list && Frame >= 0 && Frame < static_cast<int>(list->size()))
    return (*list)[static_cast<size_t>(Frame)].Repeats - AttemptsLeft;
  return AttemptsLeft;
}
