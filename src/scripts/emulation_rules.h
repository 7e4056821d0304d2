#pragma once
// The emulation window's rules without its window: how port data reads in
// the log, where appended text goes, the two controller requests emulation
// mode answers itself, the emulation period, and the watch window's reading
// of the controller's live sender state ("F9").
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "controller/sender.h"

// Port data as log text (UTF-8): hex digits with Hex; otherwise bytes 9, 10,
// 13 and 32..255 as themselves (Windows-1251), others and, with ShowCrLf, 10
// and 13 as "$" and two hex digits.
std::string PortDataText(std::string_view Bytes, bool Hex, bool ShowCrLf);

// The log as lines of coloured runs. Append follows the window's rules: a new
// line when asked or pending, else the text continues the last line after its
// line ends are stripped; with DropEmpty the empty lines from the previous
// last line on are removed.
class TEmulationLog {
 public:
  struct TRun {
    uint32_t Colour = 0;  // 0xRRGGBB
    std::string Text;
  };
  using TLine = std::vector<TRun>;

  void Append(std::string_view Text, uint32_t Colour, bool NewLine, bool DropEmpty);
  void Clear();
  const std::vector<TLine>& Lines() const { return lines_; }
  std::string LineText(size_t I) const;
  std::string PlainText() const;
  bool NewLinePending = false;
  // Lines from this index on changed in the last Append (the window redraws them).
  size_t FirstChanged() const { return firstChanged_; }

 private:
  std::vector<TLine> lines_;
  size_t firstChanged_ = 0;
};

// Emulation mode's request collection: bytes from the first piece holding an
// ESC, answered once they hold ESC NUL. Bounded: a collection that grows past
// kEmulationRequestLimit without ESC NUL starts again.
inline constexpr size_t kEmulationRequestLimit = 4096;
enum class TEmulationAnswer { None, Now, Delayed };
class TEmulationRequests {
 public:
  // Adds a received piece; the answer it calls for, if complete.
  TEmulationAnswer Add(std::string_view Piece);
  bool Collecting() const { return collecting_; }
  size_t Size() const { return buffer_.size(); }
  void Clear();

 private:
  std::string buffer_;
  bool collecting_ = false;
};
// What the window sends for each answer.
std::string EmulationAnswerNow();      // 1B 01 00 FF 00 03 FF FF FF FC 1B 00
std::string EmulationAnswerDelayed();  // 1B 01 00 FF 00 01 01 1B 00

// Minutes of emulation mode's period from the modem settings' base
// (0 год, 1 месяц, 2 сутки, 3 час) and count; 0: emulation mode does not start.
int EmulationPeriodMinutes(int BasePeriod, int Count);
// True when a run is due: the period's start (in minutes since the epoch of
// the date-time) lies after the last start.
bool EmulationRunDue(double NowDays, double LastStartDays, int PeriodMinutes);

// The live sender state of an "F9" reply.
inline constexpr size_t kF9ReplyBytes = 52;
struct TSenderLiveState {
  bool Enabled = false;
  bool Active = false;
  int Section = 0;  // 0 Connect .. 3 Break
  int Frame = 0;
  int Phase = 0;
  int AttemptsLeft = 0;
  int ErrorSection = 0;
  int ErrorFrame = 0;
  std::array<int, 8> BlockCount{};
  std::array<int, 8> CurrentBlock{};
  std::array<int, 8> CurrentRecord{};
  uint8_t SendingBases = 0;
  std::array<uint8_t, 6> LastStart{};  // year, month, day, hour, minute, second
};
// Nothing for a reply shorter than kF9ReplyBytes.
std::optional<TSenderLiveState> DecodeF9(std::string_view Reply);
// True when the result of an "F9" poll is the controller's own refusal (a
// status it answered with, or a rejected command), as opposed to a reply
// lost or garbled on the way: asking again would only get the same answer.
bool SenderStateRefused(int Code);

// The watch window's label texts; MaxRecords per base from the configuration.
struct TSenderSpyTexts {
  std::string Enabled;
  std::string Fase;
  std::string LastData;
  std::string LastError;
  std::array<std::string, 8> Bases;
};
TSenderSpyTexts SenderSpyTexts(const TSenderLiveState& State, const std::array<int, 8>& MaxRecords);
// The retry number shown for the controller's position: the frame's attempts
// in the window's copy of the sender minus the attempts left, or the attempts
// left when the copy lacks the frame.
int SpyRetryNumber(const TOkvSender& Sender, int Section, int Frame, int AttemptsLeft);
