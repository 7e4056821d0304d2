#include "scripts/sender_rules.h"

#include <gtest/gtest.h>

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
       "Фрейм Connect 1: передача длиннее 128 байт"},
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

TEST(SenderRules, ImportFromLkAndLkxImages) {
  TOkvSender source = Sender();
  TSenderTemplateFields fields;
  fields.Phone = "123";
  ASSERT_TRUE(ApplySenderTemplate(source, BuildModemTemplate(fields)));
  // An LK image (sender at 656) and an LKX image (sender at 1424).
  for (const bool lkx : {false, true}) {
    SCOPED_TRACE(lkx ? "LKX" : "LK");
    std::string text;
    if (lkx) {
      TOkv33042LKX device;
      device.Eprom()->Sender = source;
      device.BuildImage(text);
    } else {
      TOkv33042LK device;
      device.Eprom()->Sender = source;
      device.BuildImage(text);
    }
    const std::string bytes = *hex::ToBytes(text);
    TOkvSender imported;
    EXPECT_EQ(ImportSender(bytes, imported), "");
    EXPECT_EQ(imported.SendFrames, source.SendFrames);
    EXPECT_EQ(imported.ConnectFrames, source.ConnectFrames);
    EXPECT_EQ(imported.PeriodCount, 1);
    // Too short for the frames area it names: refused, nothing changed.
    TOkvSender kept = Sender();
    EXPECT_EQ(ImportSender(bytes.substr(0, source.FramesAddress + 10), kept), "Файл не содержит описания рассылки");
    EXPECT_EQ(kept, Sender());
  }
  // A header marking the sender unused: count 0, the frame lists kept.
  std::string unused(34816, '\0');
  TOkvSender kept = Sender();
  EXPECT_EQ(ImportSender(unused, kept), "");
  EXPECT_EQ(kept.PeriodCount, 0);
  EXPECT_EQ(kept.SendFrames, Sender().SendFrames);
  EXPECT_EQ(ImportSender("short", kept), "Файл не содержит описания рассылки");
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
