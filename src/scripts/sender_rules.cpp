#include "scripts/sender_rules.h"

#include <algorithm>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/value_codec.h"

namespace {

constexpr const char* kSectionNames[4] = {"Connect", "Send", "Disconnect", "Break"};

int FrameIndex(int Reference) { return Reference & 0x3F; }

}  // namespace

int SenderPeriodMaximum(int PeriodKind) {
  constexpr int kMax[5] = {12, 30, 24, 60, 60};
  return PeriodKind >= 0 && PeriodKind < 5 ? kMax[PeriodKind] : 60;
}

int SenderFrameReference(int Number) { return (std::clamp(Number, 1, 64) - 1) | 0x40; }

int SenderFrameNumber(int Reference) { return FrameIndex(Reference) + 1; }

int GetMaxBlockLength(const TOkvSender& Sender) {
  const int data = FrameIndex(Sender.DataFrame);
  if (Sender.SendFrames.empty() || data >= static_cast<int>(Sender.SendFrames.size())) return kMaxSenderBlockLength;
  return kMaxSenderBlockLength - static_cast<int>(Sender.SendFrames[static_cast<size_t>(data)].Request.size() / 2);
}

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
    if (sendCount <= FrameIndex(Sender.CircleLast))
      line("Последний фрейм цикла передачи больше количества фреймов в блоке Send");
    if (Sender.BlockLength == 0) {
      line("Длина блока передачи должна быть больше 0");
    } else if (FrameIndex(Sender.DataFrame) < sendCount && GetMaxBlockLength(Sender) < Sender.BlockLength) {
      line("Длина блока передачи слишком велика");
    }
    if (Sender.DataFrame < Sender.CircleFirst || Sender.DataFrame > Sender.CircleLast)
      line("Фрейм с блоком записи не входит в цикл передачи");
  }
  // The stored record holds 128 command and 64 answer bytes.
  const TOkvSenderFrames* sections[4] = {&Sender.ConnectFrames, &Sender.SendFrames, &Sender.DisconnectFrames,
                                         &Sender.BreakFrames};
  for (int s = 0; s < 4; ++s)
    for (size_t i = 0; i < sections[s]->size(); ++i) {
      const TOkvSenderFrame& f = (*sections[s])[i];
      const std::string name = std::string("Фрейм ") + kSectionNames[s] + " " + std::to_string(i + 1);
      if (f.Request.size() / 2 > 128) line(name + ": передача длиннее 128 байт");
      if (f.Answer.size() / 2 > 64) line(name + ": ответ длиннее 64 байт");
    }
  std::string baseLines;
  bool usable = false;
  for (int n = 1; n <= 8; ++n) {
    const TSenderBaseInfo& base = Bases[static_cast<size_t>(n - 1)];
    const TOkvSenderSchedule& schedule = Sender.Schedules[static_cast<size_t>(n - 1)];
    if (base.Type == 0) continue;
    const std::string prefix = "База №" + std::to_string(n) + ": ";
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
  if (!usable) text += baseLines;
  if (text.size() >= 2) text.resize(text.size() - 2);
  return text;
}

std::optional<std::string> LayOutSender(TOkvSender& Sender) {
  std::string image(2 * static_cast<size_t>(kLkxImageBytes), '0');
  if (!WriteOkvSender(image, Sender, kLkSenderBase)) return std::nullopt;
  return image;
}

namespace {

enum class TImportRead { Used, Unused, Cut, Unreadable };

TImportRead ReadSenderAt(std::string_view FileBytes, const std::string& Image, int Base, TOkvSender& Sender) {
  if (FileBytes.size() < static_cast<size_t>(Base) + 27 || !ReadOkvSenderHeader(Image, Sender, Base))
    return TImportRead::Unreadable;
  if (Sender.PeriodCount == 0) return TImportRead::Unused;
  // A header in use whose frames area the file does not hold.
  if (static_cast<size_t>(Sender.FramesAddress) + static_cast<size_t>(Sender.FramesLength) > FileBytes.size() ||
      !ReadOkvSenderBody(Image, Sender))
    return TImportRead::Cut;
  return TImportRead::Used;
}

}  // namespace

std::string ImportSender(std::string_view FileBytes, TOkvSender& Sender) {
  constexpr const char* kRefused = "Файл не содержит описания рассылки";
  const std::string image = hex::FromBytes(FileBytes);
  // Image files hold the used part of the image: one longer than an LK image
  // is an LKX image; a shorter one is read as LK, and as LKX when the LK
  // position holds no sender in use.
  const bool lkx = FileBytes.size() > 34816;
  TOkvSender first;
  AssignOkvSender(first, Sender);
  const TImportRead read = ReadSenderAt(FileBytes, image, lkx ? kLkxSenderBase : kLkSenderBase, first);
  if (read != TImportRead::Used && !lkx) {
    TOkvSender second;
    AssignOkvSender(second, Sender);
    const TImportRead other = ReadSenderAt(FileBytes, image, kLkxSenderBase, second);
    if (other == TImportRead::Used) {
      AssignOkvSender(Sender, second);
      return {};
    }
    if (other == TImportRead::Cut && read != TImportRead::Cut) return kRefused;
  }
  if (read == TImportRead::Unreadable || read == TImportRead::Cut) return kRefused;
  AssignOkvSender(Sender, first);
  return {};
}

std::optional<std::string> ExportMem(const TOkvSender& Sender) {
  TOkvSender copy;
  AssignOkvSender(copy, Sender);
  const auto image = LayOutSender(copy);
  if (!image) return std::nullopt;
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
  if (!bytes || bytes->size() != static_cast<size_t>(copy.FramesLength)) return std::nullopt;
  return *bytes;
}
