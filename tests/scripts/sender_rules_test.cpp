#include "scripts/sender_rules.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/sim_fixture.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"
#include "scripts/sender_templates.h"
#include "sim/sim_lkx_commands.h"

namespace {

TOkvSenderFrame Frame(const std::string& text) {
  TOkvSenderFrame f;
  f.Request = hex::FromBytes(text);
  f.Limiter = 255;
  return f;
}

// A used sender: 3 Send frames, the cycle 1..3 with the data frame 2, base 1 usable.
TOkvSender Sender() {
  TOkvSender s;
  s.PeriodCount = 1;
  s.FramesAddress = 0x1000;
  s.SendFrames = {Frame("a"), Frame("0123456789"), Frame("c")};
  s.CircleFirst = 0x40;
  s.DataFrame = 0x41;
  s.CircleLast = 0x42;
  s.BlockLength = 100;
  s.Schedules[0] = {1, 10, 0, 0};
  return s;
}

// n Break frames of the longest command and answer, 203 bytes each in the frames block.
TOkvSenderFrames LongFrames(int n) {
  TOkvSenderFrame f = Frame(std::string(128, 'x'));
  f.Answer = hex::FromBytes(std::string(64, 'y'));
  return TOkvSenderFrames(static_cast<size_t>(n), f);
}

std::array<TSenderBaseInfo, 8> Bases() {
  std::array<TSenderBaseInfo, 8> b{};
  b[0] = {1, 100};
  return b;
}

TEST(SenderRules, PeriodsReferencesAndBlockLength) {
  const int maxima[5] = {12, 30, 24, 60, 60};
  for (int k = 0; k < 5; ++k) EXPECT_EQ(SenderPeriodMaximum(k), maxima[k]);
  EXPECT_EQ(std::min(50, SenderPeriodMaximum(2)), 24);  // "час" 50 -> "сутки" 24
  EXPECT_EQ(SenderFrameReference(1), 0x40);
  EXPECT_EQ(SenderFrameReference(64), 0x7F);
  EXPECT_EQ(SenderFrameReference(0), 0x40);
  EXPECT_EQ(SenderFrameReference(65), 0x7F);
  EXPECT_EQ(SenderFrameNumber(0x7F), 64);
  TOkvSender s = Sender();
  EXPECT_EQ(GetMaxBlockLength(s), 233);  // a 10-byte data frame
  s.DataFrame = 0x45;                    // beyond the Send frames
  EXPECT_EQ(GetMaxBlockLength(s), 243);
}

TEST(SenderRules, CheckSenderLines) {
  struct Case {
    const char* name;
    void (*edit)(TOkvSender&, std::array<TSenderBaseInfo, 8>&);
    const char* text;
  } cases[] = {
      {"sound", [](TOkvSender&, std::array<TSenderBaseInfo, 8>&) {}, ""},
      {"last cycle 4", [](TOkvSender& s, auto&) { s.CircleLast = 0x43; },
       "Последний фрейм цикла передачи больше количества фреймов в блоке Send"},
      {"block 233", [](TOkvSender& s, auto&) { s.BlockLength = 233; }, ""},
      {"block 234", [](TOkvSender& s, auto&) { s.BlockLength = 234; }, "Длина блока передачи слишком велика"},
      {"no address", [](TOkvSender& s, auto&) { s.FramesAddress = 0; },
       "Адрес расположения фреймов не может быть равен нулю"},
      {"no send", [](TOkvSender& s, auto&) { s.SendFrames.clear(); },
       "Количество фреймов секции Send должно быть больше нуля"},
      {"cycle reversed", [](TOkvSender& s, auto&) { s.CircleFirst = 0x42; s.CircleLast = 0x41; },
       "Последний фрейм цикла передачи не может быть меньше начального\r\n"
       "Фрейм с блоком записи не входит в цикл передачи"},
      {"block 0", [](TOkvSender& s, auto&) { s.BlockLength = 0; }, "Длина блока передачи должна быть больше 0"},
      {"base 2 bad, base 1 good", [](TOkvSender& s, auto& b) { b[1] = {2, 50}; s.Schedules[1].MinCount = 0; }, ""},
      {"both bases bad",
       [](TOkvSender& s, auto& b) {
         b[1] = {2, 50};
         s.Schedules[1].MinCount = 0;
         s.Schedules[0].MaxCount = 101;
       },
       "База №1: максимальное количество записей не может быть больше количества записей в базе\r\n"
       "База №2: минимальное количество записей должно быть больше 0"},
      {"archive base not compared", [](TOkvSender& s, auto& b) { b[0] = {4, 1}; s.Schedules[0].MaxCount = 500; }, ""},
      {"bad type", [](TOkvSender&, auto& b) { b[0] = {6, 1}; }, "База №1: недопустимый тип базы"},
      {"long command", [](TOkvSender& s, auto&) { s.ConnectFrames = {Frame(std::string(129, 'x'))}; },
       "Фрейм Connect 1: передача 129 байт, допустимо не больше 128"},
      // 76 header bytes, 45 of the three Send frames, 203 for each long one.
      {"frames of 8038 bytes", [](TOkvSender& s, auto&) { s.BreakFrames = LongFrames(39); }, ""},
      {"frames of 8241 bytes", [](TOkvSender& s, auto&) { s.BreakFrames = LongFrames(40); },
       "Описание фреймов рассылки занимает 8241 байт, допустимо не больше 8192"},
  };
  for (const Case& c : cases) {
    TOkvSender s = Sender();
    auto bases = Bases();
    c.edit(s, bases);
    EXPECT_EQ(CheckSender(s, bases), c.text) << c.name;
  }
}

TEST(SenderRules, CycleItems) {
  TOkvSender s = Sender();
  EXPECT_EQ(SetCycleFirst(s, 2), "Индекс фрейма начала цикла не должен быть больше индекса фрейма передачи блока");
  s.CircleLast = 0x41;
  EXPECT_EQ(SetCycleFirst(s, 2), "Индекс фрейма начала цикла должен быть меньше индекса фрейма окончания цикла");
  EXPECT_EQ(SetDataFrame(s, 2), "Индекс фрейма передачи блока не должен быть больше индекса фрейма окончания цикла");
  EXPECT_EQ(SetCycleLast(s, 0), "Индекс фрейма окончания цикла не должен быть меньше индекса фрейма передачи блока");
  EXPECT_EQ(SetCycleLast(s, 2), "");
  EXPECT_EQ(s.CircleLast, 0x42);
  EXPECT_EQ(SetCycleFirst(s, 1), "");
  EXPECT_EQ(SetDataFrame(s, 0), "Индекс фрейма передачи блока не должен быть меньше индекса фрейма начала цикла");
  EXPECT_EQ(SetCycleLast(s, 0), "Индекс фрейма окончания цикла должен быть больше индекса фрейма начала цикла");
  EXPECT_EQ(SetDataFrame(s, 2), "");
  EXPECT_EQ(s.DataFrame, 0x42);
  // From the section row (index -1): the data frame and the last frame are refused.
  EXPECT_FALSE(SetDataFrame(s, -1).empty());
  EXPECT_FALSE(SetCycleLast(s, -1).empty());
}

TEST(SenderRules, GoldenMemAndRawFrames) {
  TOkvSender s = Sender();
  s.SendFrames = {Frame("AB")};
  s.CircleLast = 0x40;
  s.DataFrame = 0x40;
  s.FramesAddress = 0x0400;
  const auto mem = ExportMem(s);
  ASSERT_TRUE(mem);
  IniDocument ini;
  ini.Parse(*mem);
  EXPECT_EQ(ini.ReadString("Block1", "MemType"), "2");
  EXPECT_EQ(ini.ReadString("Block1", "MemAdr"), "656");
  EXPECT_EQ(ini.ReadString("Block1", "MemSize"), "15");
  EXPECT_EQ(ini.ReadString("Block1", "Mem"), "000100006440404000045900000000");
  EXPECT_EQ(ini.ReadString("Block2", "MemAdr"), "1024");
  EXPECT_EQ(ini.ReadString("Block2", "MemSize"), "89");
  const auto raw = RawSenderFrames(s);
  ASSERT_TRUE(raw);
  EXPECT_EQ(hex::FromBytes(*raw), ini.ReadString("Block2", "Mem"));
  EXPECT_EQ(raw->size(), 89u);
  // An area beyond 64 KiB is refused.
  s.FramesAddress = 0xFFF0;
  EXPECT_FALSE(ExportMem(s));
  EXPECT_FALSE(RawSenderFrames(s));
}

// "Экспорт" and "Фреймы в файл" say why the sender cannot be written before
// they ask for a file, and the page change that lays the sender out leaves a
// frame longer than its record whole, where it used to cut it to 128 bytes in
// the dialog's own sender so that "Применить" found nothing to refuse.
TEST(SenderRules, ALayoutThatCannotBeWrittenSaysWhyAndCutsNothing) {
  const struct {
    const char* name;
    void (*edit)(TOkvSender&);
    const char* refusal;
  } cases[] = {
      {"sound", [](TOkvSender&) {}, ""},
      {"command of 129 bytes", [](TOkvSender& s) { s.ConnectFrames = {Frame(std::string(129, 'x'))}; },
       "Фрейм Connect 1: передача 129 байт, допустимо не больше 128"},
      {"answer of 65 bytes", [](TOkvSender& s) { s.SendFrames[2].Answer = hex::FromBytes(std::string(65, 'y')); },
       "Фрейм Send 3: ответ 65 байт, допустимо не больше 64"},
      {"frames of 8241 bytes", [](TOkvSender& s) { s.BreakFrames = LongFrames(40); },
       "Описание фреймов рассылки занимает 8241 байт, допустимо не больше 8192"},
      {"300 Send frames", [](TOkvSender& s) { s.SendFrames.resize(300); },
       "В секции Send 300 фреймов, допустимо не больше 255"},
      {"area past 64 KiB", [](TOkvSender& s) { s.FramesAddress = 0xFFF0; },
       "Описание рассылки не помещается в память регистратора"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvSender s = Sender();
    c.edit(s);
    EXPECT_EQ(SenderLayoutRefusal(s), c.refusal);
    const TOkvSender before = s;
    EXPECT_EQ(LayOutSender(s).has_value(), std::string(c.refusal).empty());
    if (!std::string(c.refusal).empty()) EXPECT_EQ(s, before) << "nothing cut or recomputed";
  }
}

// The bytes of an image file holding Sender: LK or LKX, the used part of the
// image as the build leaves it, or padded to the whole image as the program
// saves it.
std::string ImageFile(bool Lkx, const TOkvSender& Sender, bool Whole) {
  std::string text;
  if (Lkx) {
    TOkv33042LKX device;
    device.Eprom()->Sender = Sender;
    device.BuildImage(text);
  } else {
    TOkv33042LK device;
    device.Eprom()->Sender = Sender;
    device.BuildImage(text);
  }
  std::string bytes = *hex::ToBytes(text);
  if (Whole) bytes.resize(Lkx ? 65536 : 34816, '\0');
  return bytes;
}

std::string RandomBytes(size_t Count, unsigned Seed) {
  std::mt19937_64 rng(Seed);
  std::string bytes(Count, '\0');
  for (size_t k = 0; k < Count; k += 8) {
    const uint64_t word = rng();
    std::memcpy(bytes.data() + k, &word, std::min<size_t>(8, Count - k));
  }
  return bytes;
}

// A word of an LKX image's sender header, the checksum of the block that
// holds the header (bytes 256..1454, checksum at 1455) made right again.
void PutLkxSenderWord(std::string& Bytes, size_t Offset, int Value) {
  constexpr size_t kHeader = 1424, kBlock = 256, kChecksum = 1455;
  Bytes[kHeader + Offset] = static_cast<char>(Value & 0xFF);
  Bytes[kHeader + Offset + 1] = static_cast<char>(Value >> 8 & 0xFF);
  unsigned sum = 0;
  for (size_t k = kBlock; k < kChecksum; ++k) sum += static_cast<uint8_t>(Bytes[k]);
  Bytes[kChecksum] = static_cast<char>(255 - sum % 256);
}

// Only a file that an edition takes as its image, with a whole sender area,
// is imported; any other is refused with a message and the sender in the
// dialog stays as it was, "Использовать рассылку" included.
TEST(SenderRules, ImportTakesOnlySoundImages) {
  TOkvSender source = Sender();
  TSenderTemplateFields fields;
  fields.Phone = "123";
  ASSERT_TRUE(ApplySenderTemplate(source, BuildModemTemplate(fields)));
  TOkvSender off = source;
  off.PeriodCount = 0;
  const std::string lk = ImageFile(false, source, false);
  const std::string lkx = ImageFile(true, source, true);
  const size_t frames = static_cast<size_t>(source.FramesAddress);

  std::string sections = lkx;  // the Send section claims 200 frames
  sections[frames + 65] = static_cast<char>(200);
  std::string farAway = lkx;  // the frames area at FFF0, past the image's end
  PutLkxSenderWord(farAway, 8, 0xFFF0);
  std::string shortArea = lkx;  // a frames length below the smallest area
  PutLkxSenderWord(shortArea, 10, 20);

  constexpr const char* kDamaged = "Описание рассылки в файле повреждено";
  struct Case {
    const char* name;
    std::string bytes;
    std::string refusal;  // "" when imported
    int periodCount;      // of the imported sender
  };
  const Case cases[] = {
      {"empty", "", "Неверный размер конфигурации", 0},
      {"an LKX image cut to 1000 bytes", lkx.substr(0, 1000), "*", 0},
      {"an LK image cut to 1000 bytes", lk.substr(0, 1000), kDamaged, 0},
      {"random 64 KiB", RandomBytes(65536, 1), "Неверная контрольная сумма конфигурации", 0},
      {"random 60 MB", RandomBytes(60u << 20, 2), "Неверная контрольная сумма конфигурации", 0},
      {"frames area cut", lk.substr(0, frames + 10), kDamaged, 0},
      {"200 frames in a section", sections, kDamaged, 0},
      {"frames address FFF0", farAway, kDamaged, 0},
      {"header values out of range", shortArea, kDamaged, 0},
      {"a sound LK image", lk, "", 1},
      {"a sound LKX image", lkx, "", 1},
      {"a sound LKX image, its used part", ImageFile(true, source, false), "", 1},
      {"a sound image with the sender off", ImageFile(false, off, true), "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvSender dialog = Sender();
    const std::string refusal = ImportSender(c.bytes, dialog);
    if (c.refusal == "*") {
      EXPECT_FALSE(refusal.empty());
    } else {
      EXPECT_EQ(refusal, c.refusal);
    }
    if (!c.refusal.empty()) {
      EXPECT_EQ(dialog, Sender());
      continue;
    }
    EXPECT_EQ(dialog.PeriodCount, c.periodCount);
    // A sender in use brings its frames; one switched off keeps the dialog's.
    const TOkvSender& frames = c.periodCount > 0 ? source : Sender();
    EXPECT_EQ(dialog.ConnectFrames, frames.ConnectFrames);
    EXPECT_EQ(dialog.SendFrames, frames.SendFrames);
    EXPECT_EQ(dialog.BreakFrames, frames.BreakFrames);
  }
}

// A template applied, the sender written to the simulated controller and read back.
TEST(SenderRules, TemplateWrittenToTheControllerAndReadBack) {
  sim::TOkvSimulator sim;
  auto state = sim::RegisterLKXCommands(sim);
  auto port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
  TOkv33042LKX device;
  testsim::AttachToSim(device, port.get());
  ASSERT_TRUE(device.SetBlockSize(255));
  {
    TOkv33042LKX source;
    std::mt19937 rng(41);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 2;
    shape.Routes = 0;
    shape.Sender = false;
    lkx_images::FillRandomLKX(*source.Eprom(), rng, shape);
    std::string text;
    source.BuildImage(text);
    sim.WriteMemory(sim::TSimMemory::Config, 0, *hex::ToBytes(text));
  }
  device.ReadConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkvSender edited;
  AssignOkvSender(edited, device.Eprom()->Sender);
  TSenderTemplateFields fields = {};
  fields.Method = mmXPortSmtp;
  fields.Server = "10.0.0.1";
  fields.Receiver = "a@b.c";
  fields.SenderAddr = "d@e.f";
  ASSERT_TRUE(ApplySenderTemplate(edited, BuildMailTemplate(fields)));
  edited.PeriodCount = 2;
  edited.BasePeriod = 3;
  edited.FramesAddress = 0xC000;
  AssignOkvSender(device.Eprom()->Sender, edited);
  device.WriteConfiguration();
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkv33042LKX reader;
  device.SetPort(nullptr);
  testsim::AttachToSim(reader, port.get());
  ASSERT_TRUE(reader.SetBlockSize(255));
  reader.ReadConfiguration();
  ASSERT_EQ(reader.LastResult().Code, 0) << reader.LastResult().Text;
  const TOkvSender& back = reader.Eprom()->Sender;
  EXPECT_EQ(back.ConnectFrames, edited.ConnectFrames);
  EXPECT_EQ(back.SendFrames, edited.SendFrames);
  EXPECT_EQ(back.DisconnectFrames, edited.DisconnectFrames);
  EXPECT_EQ(back.BreakFrames, edited.BreakFrames);
  EXPECT_EQ(back.BlockLength, 241);
  EXPECT_EQ(back.PeriodCount, 2);
  EXPECT_EQ(back.FramesAddress, 0xC000);
  reader.SetPort(nullptr);
}

}  // namespace
