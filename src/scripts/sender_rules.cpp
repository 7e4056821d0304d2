/*
 * Holds the rules a sender must meet: it converts Send frame numbers to references and back, keeps
 * the sending cycle in order, lists a sender's problems as text, and moves senders in from image
 * files and out as .mem text or raw bytes. LayOutSender changes the sender it is given, so
 * SenderLayoutRefusal, ExportMem and RawSenderFrames each lay out a copy. Images are hex text with
 * two characters a byte, so byte offsets are doubled before they index one.
 */
#include "scripts/sender_rules.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/area_limits.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// Drops the section bits of a reference and keeps the 0-based index: 0x41 gives 1.
int FrameIndex(int Reference) { return Reference & 0x3F; }

}  // namespace

// A kind outside 0..4 gets 60, so an unexpected value does not index past the table.
int SenderPeriodMaximum(int PeriodKind) {
  constexpr int kMax[5] = {12, 30, 24, 60, 60};
  return PeriodKind >= 0 && PeriodKind < 5 ? kMax[PeriodKind] : 60;
}

// Clamping comes before the marker bit, so the index fits its six bits: 0 and 1 both give 0x40, 64
// and 100 both give 0x7F.
int SenderFrameReference(int Number) { return (std::clamp(Number, 1, 64) - 1) | 0x40; }

int SenderFrameNumber(int Reference) { return FrameIndex(Reference) + 1; }

// Request is hex text, so half its size is the command's length in bytes: "0D0A" takes 2 and
// leaves 241. A data frame outside the Send section takes nothing off the limit.
int GetMaxBlockLength(const TOkvSender& Sender) {
  const int data = FrameIndex(Sender.DataFrame);
  if (Sender.SendFrames.empty() || data >= static_cast<int>(Sender.SendFrames.size())) return kMaxSenderBlockLength;
  return kMaxSenderBlockLength - static_cast<int>(Sender.SendFrames[static_cast<size_t>(data)].Request.size() / 2);
}

// The three setters keep first <= data <= last; equal indexes pass, so one frame can be the whole
// cycle. Each compares with the values stored now, so order matters: moving a cycle from 0, 0, 0
// to 1, 1, 1 takes SetCycleLast, then SetDataFrame, then SetCycleFirst.
std::string SetCycleFirst(TOkvSender& Sender, int Index) {
  if (Index > FrameIndex(Sender.CircleLast))
    return "Индекс фрейма начала цикла должен быть меньше индекса фрейма окончания цикла";
  if (Index > FrameIndex(Sender.DataFrame))
    return "Индекс фрейма начала цикла не должен быть больше индекса фрейма передачи блока";
  Sender.CircleFirst = (Index & 0x3F) | 0x40;
  return {};
}

std::string SetDataFrame(TOkvSender& Sender, int Index) {
  if (Index < FrameIndex(Sender.CircleFirst))
    return "Индекс фрейма передачи блока не должен быть меньше индекса фрейма начала цикла";
  if (Index > FrameIndex(Sender.CircleLast))
    return "Индекс фрейма передачи блока не должен быть больше индекса фрейма окончания цикла";
  Sender.DataFrame = (Index & 0x3F) | 0x40;
  return {};
}

std::string SetCycleLast(TOkvSender& Sender, int Index) {
  if (Index < FrameIndex(Sender.CircleFirst))
    return "Индекс фрейма окончания цикла должен быть больше индекса фрейма начала цикла";
  if (Index < FrameIndex(Sender.DataFrame))
    return "Индекс фрейма окончания цикла не должен быть меньше индекса фрейма передачи блока";
  Sender.CircleLast = (Index & 0x3F) | 0x40;
  return {};
}

std::string CheckSender(const TOkvSender& Sender, const std::array<TSenderBaseInfo, 8>& Bases) {
  std::string text;
  const auto line = [&text](const std::string& l) { text += l + "\r\n"; };
  if (Sender.FramesAddress == 0) line("Адрес расположения фреймов не может быть равен нулю");
  const int sendCount = static_cast<int>(Sender.SendFrames.size());
  if (sendCount == 0) {
    line("Количество фреймов секции Send должно быть больше нуля");
  } else {
    if (Sender.CircleLast < Sender.CircleFirst) line("Последний фрейм цикла передачи не может быть меньше начального");
    // The index is 0-based: with 2 Send frames 0x41 is the last valid reference, and 0x42 is
    // reported.
    if (sendCount <= FrameIndex(Sender.CircleLast))
      line("Последний фрейм цикла передачи больше количества фреймов в блоке Send");
    if (Sender.BlockLength == 0) {
      // The index test comes first because GetMaxBlockLength answers the full 243 for a data frame
      // outside the section.
      line("Длина блока передачи должна быть больше 0");
    } else if (FrameIndex(Sender.DataFrame) < sendCount && GetMaxBlockLength(Sender) < Sender.BlockLength) {
      line("Длина блока передачи слишком велика");
    }
    if (Sender.DataFrame < Sender.CircleFirst || Sender.DataFrame > Sender.CircleLast)
      line("Фрейм с блоком записи не входит в цикл передачи");
  }
  for (const std::string& frame : SenderFrameLengthRefusals(Sender)) line(frame);
  // A longer frames block reads back from the controller as a sender not in use.
  if (const std::string refusal = SenderFramesLengthRefusal(Sender); !refusal.empty()) line(refusal);
  std::string baseLines;
  bool usable = false;
  for (int n = 1; n <= 8; ++n) {
    const TSenderBaseInfo& base = Bases[static_cast<size_t>(n - 1)];
    const TOkvSenderSchedule& schedule = Sender.Schedules[static_cast<size_t>(n - 1)];
    if (base.Type == 0) continue;
    const std::string prefix = "База №" + std::to_string(n) + ": ";
    // The chain gives a base one line at most, for its first failing test. MaxRecords limits
    // MaxCount for types 1 to 3; types 4 and 5 are not compared with it.
    if (base.Type > 5)
      baseLines += prefix + "недопустимый тип базы\r\n";
    else if (schedule.MinCount == 0)
      baseLines += prefix + "минимальное количество записей должно быть больше 0\r\n";
    else if (schedule.MaxCount < schedule.MinCount)
      baseLines += prefix + "максимальное количество записей не может быть меньше минимального\r\n";
    else if (base.Type <= 3 && base.MaxRecords < schedule.MaxCount)
      baseLines += prefix + "максимальное количество записей не может быть больше количества записей в базе\r\n";
    else
      usable = true;
  }
  // One usable base is enough to drop the problems of the others, which is why they are gathered
  // apart.
  if (!usable) text += baseLines;
  // Cuts the last CR LF; the size test keeps an empty text from wrapping size() - 2.
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

std::string SenderLayoutRefusal(const TOkvSender& Sender) {
  if (const std::vector<std::string> frames = SenderFrameLengthRefusals(Sender); !frames.empty())
    return frames.front();
  if (std::string refusal = SenderFramesLengthRefusal(Sender); !refusal.empty()) return refusal;
  const std::pair<const char*, const TOkvSenderFrames*> sections[] = {{"Connect", &Sender.ConnectFrames},
                                                                      {"Send", &Sender.SendFrames},
                                                                      {"Disconnect", &Sender.DisconnectFrames},
                                                                      {"Break", &Sender.BreakFrames}};
  for (const auto& [name, frames] : sections)
    if (frames->size() > 255)
      return std::string("В секции ") + name + " " + std::to_string(frames->size()) +
             " фреймов, допустимо не больше 255";
  // The layout recomputes fields of the sender it works on, so the const Sender is tried through a
  // copy.
  TOkvSender copy;
  AssignOkvSender(copy, Sender);
  if (!LayOutSender(copy)) return "Описание рассылки не помещается в память регистратора";
  return {};
}

std::optional<std::string> LayOutSender(TOkvSender& Sender) {
  // An image of 65536 zero bytes is 131072 characters "0", into which the sender is then written.
  std::string image(2 * static_cast<size_t>(kLkxImageBytes), '0');
  if (!WriteOkvSender(image, Sender, kLkSenderBase)) return std::nullopt;
  return image;
}

namespace {

// True when the edition's own parse takes the image text; else its reason.
// The areas behind the base descriptors are left to the caller.
template <class TEdition>
bool EditionTakes(const std::string& Image, std::string& Reason) {
  TEdition edition;
  edition.ParseImage(Image, 1);
  if (!edition.LastImageRejected()) return true;
  Reason = edition.LastResult().Text;
  return false;
}

constexpr const char* kSenderDamaged = "Описание рассылки в файле повреждено";

// NotRead means the edition refused the image or was not tried; Unused means the header was read
// well but has a period count of 0.
enum class TSenderRead { NotRead, Used, Unused, Damaged };

// The sender of an image an edition took, header at Base, into Sender. A
// header in use whose values lie outside their ranges, or whose frames area
// the image does not hold whole, is damaged (Sender then unchanged).
TSenderRead ReadImportedSender(const std::string& Image, int Base, TOkvSender& Sender) {
  // Reading goes into a copy, and Sender is assigned after the last test, which keeps it unchanged
  // on Damaged.
  TOkvSender read;
  AssignOkvSender(read, Sender);
  bool outOfRange = false;
  if (!ReadOkvSenderHeader(Image, read, Base, &outOfRange) || outOfRange) return TSenderRead::Damaged;
  if (read.PeriodCount > 0) {
    // The area end is in bytes, Image in hex characters: a 100-byte area at 1000 ends at 1100 and
    // needs 2200 characters.
    const size_t areaEnd = static_cast<size_t>(read.FramesAddress) + static_cast<size_t>(read.FramesLength);
    if (2 * areaEnd > Image.size() || !ReadOkvSenderBody(Image, read)) return TSenderRead::Damaged;
  }
  AssignOkvSender(Sender, read);
  return read.PeriodCount > 0 ? TSenderRead::Used : TSenderRead::Unused;
}

}  // namespace

std::string ImportSender(std::string_view FileBytes, TOkvSender& Sender) {
  // As when an image file is loaded, bytes beyond the largest image are not read.
  const std::string image = hex::FromBytes(FileBytes.substr(0, std::min<size_t>(FileBytes.size(), kLKXImageSize)));
  // An image file holds the image or its used part: one no longer than an LK
  // image is read as LK when the LK edition takes it, unless only the LKX
  // reading finds a sender in use there.
  std::string lkRefusal;
  TOkvSender fromLk;
  AssignOkvSender(fromLk, Sender);
  // The size test short-circuits the parse, so for a file longer than an LK image lkRefusal stays
  // empty and the LKX reason is reported below.
  const bool lkTaken =
      FileBytes.size() <= static_cast<size_t>(kLKImageSize) && EditionTakes<TOkv33042LK>(image, lkRefusal);
  const TSenderRead lk = lkTaken ? ReadImportedSender(image, kLkSenderBase, fromLk) : TSenderRead::NotRead;
  if (lk != TSenderRead::Used) {
    std::string lkxRefusal;
    TOkvSender fromLkx;
    AssignOkvSender(fromLkx, Sender);
    const TSenderRead lkx = EditionTakes<TOkv33042LKX>(image, lkxRefusal)
                                ? ReadImportedSender(image, kLkxSenderBase, fromLkx)
                                : TSenderRead::NotRead;
    // A used LKX sender wins over an LK reading that found none in use or found damage. An unused
    // one counts only when the LK edition did not take the file.
    if (lkx == TSenderRead::Used || (!lkTaken && lkx == TSenderRead::Unused)) {
      AssignOkvSender(Sender, fromLkx);
      return {};
    }
    if (!lkTaken) {
      if (lkx == TSenderRead::Damaged) return kSenderDamaged;
      return lkRefusal.empty() ? lkxRefusal : lkRefusal;
    }
  }
  if (lk == TSenderRead::Damaged) return kSenderDamaged;
  // An LK sender marked as unused is imported too and counts as success.
  AssignOkvSender(Sender, fromLk);
  return {};
}

std::optional<std::string> ExportMem(const TOkvSender& Sender) {
  TOkvSender copy;
  AssignOkvSender(copy, Sender);
  const auto image = LayOutSender(copy);
  if (!image) return std::nullopt;
  // Takes byte positions: the 15 header bytes at 656 are the 30 characters from 1312.
  const auto slice = [&image](int at, int count) {
    return image->substr(2 * static_cast<size_t>(at), 2 * static_cast<size_t>(count));
  };
  IniDocument ini;
  ini.WriteString("Block1", "MemType", "2");
  ini.WriteString("Block1", "MemAdr", std::to_string(kLkSenderBase));
  ini.WriteString("Block1", "MemSize", "15");
  ini.WriteString("Block1", "Mem", slice(kLkSenderBase, 15));
  ini.WriteString("Block2", "MemType", "2");
  ini.WriteString("Block2", "MemAdr", std::to_string(copy.FramesAddress));
  ini.WriteString("Block2", "MemSize", std::to_string(copy.FramesLength));
  ini.WriteString("Block2", "Mem", slice(copy.FramesAddress, copy.FramesLength));
  return ini.Serialize();
}

std::optional<std::string> RawSenderFrames(const TOkvSender& Sender) {
  TOkvSender copy;
  AssignOkvSender(copy, Sender);
  const auto image = LayOutSender(copy);
  if (!image) return std::nullopt;
  const auto bytes = hex::ToBytes(
      std::string_view(*image).substr(2 * static_cast<size_t>(copy.FramesAddress), 2 * static_cast<size_t>(copy.FramesLength)));
  // substr shortens a range that runs past the image's end, so the decoded size is compared before
  // the bytes are handed out.
  if (!bytes || bytes->size() != static_cast<size_t>(copy.FramesLength)) return std::nullopt;
  return *bytes;
}
