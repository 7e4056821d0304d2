// The last guard of a write or a save at its two edges: what a user can set
// and the image keeps builds and reads back as the model holds it, the tables
// of a base (its poll-time range, its sender row, its block-table entry)
// going with the base wherever the build packs it; what the image cannot keep
// is refused in the window's words; and a read says what it drops, from a
// file as from the controller.
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "common/code_page.h"
#include "controller/area_limits.h"
#include "controller/sim_fixture.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lk_eprom.h"
#include "lkx_image_generator.h"
#include "sim/sim_lkx_commands.h"

namespace {

using lk_images::ByteAt;
using lk_images::PutByte;
using lk_images::PutWord;
using lk_images::WordAt;
using lkx_images::Build;

constexpr int kList = kLKXAdapterListAddress;

// A small configuration: three adapters on channel 1, periodic bases 1 and 2
// in RAM holding them, a sender in use right behind the adapter list.
// "(a,b)": an area as a read's message names it.
std::string Area(int From, int Length) {
  char text[32];
  std::snprintf(text, sizeof text, "(%04x,%04x)", From, From + Length - 1);
  return text;
}

void SmallImage(TOkv33042LKEprom& e, int listAt = kList) {
  std::mt19937 rng(11);
  for (int i = 0; i < 3; ++i) {
    auto& a = lk_images::AddRandomAdapter(e, rng, 13, 0);
    a.Route = -1;
    a.Channel = 1;
    a.GatewayAddress = 0;
    a.Coprocessor = 0;
  }
  for (size_t b : {size_t{0}, size_t{1}}) {
    TDatabaseDesc& d = e.Bases[b];
    d.DatabaseType = kBasePeriodic;
    d.MemoryKind = kMemRam;
    d.DateFieldCount = 6;
    d.PeriodCode = 1;
    d.PeriodUnit = 3;
    d.MaxRecords = 100;
    d.RecordLength = 12;
    d.StartAddress = 0x2000 + 0x1000 * static_cast<int>(b);
    d.BufferAddress = 0x1400 + 0x100 * static_cast<int>(b);
    d.AdapterMask.assign(listAt == kList ? kLKXBaseMaskBytes : kLKBaseMaskBytes, 0);
    d.AdapterMask[0] = 7;
    d.MaxAdapters = 3;
  }
  e.Sender.PeriodCount = 1;
  e.Sender.CircleFirst = e.Sender.CircleLast = e.Sender.DataFrame = 0x40;
  e.Sender.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41", .Answer = "42"});
  e.Sender.FramesAddress = static_cast<int>(BuiltModemInitAddress(e, listAt));
  for (TOkvSenderSchedule& s : e.Sender.Schedules) s = {1, 10, 0, 0};
}

// Built "OK", read back without a word and built again to the same bytes;
// the object read back.
template <class Device>
std::unique_ptr<Device> BuiltAndReadBack(Device& device) {
  std::string text;
  device.BuildImage(text);
  EXPECT_EQ(device.LastResult().Text, "OK");
  auto back = std::make_unique<Device>();
  if (text.empty()) return back;
  back->ParseImage(text, 0);
  EXPECT_EQ(back->LastResult().Text, "OK");
  std::string again;
  back->BuildImage(again);
  EXPECT_TRUE(again == text) << "not a fixed point";
  return back;
}

// A sender's age limit of no count is no limit, whatever its unit: it writes
// as 0 and reads back as no limit, and an image holding a unit with no count
// (age byte 40h) is read and written again.
TEST(ImageReadBack, AnAgeLimitOfNoCountWritesWhateverItsUnit) {
  for (const int kind : {0, 2, 3}) {
    SCOPED_TRACE(kind);
    TOkv33042LKX device;
    SmallImage(*device.Eprom());
    device.Eprom()->Sender.AgeLimits[0] = {kind, 0};
    device.Eprom()->Sender.AgeLimits[1] = {2, 5};
    const auto back = BuiltAndReadBack(device);
    EXPECT_EQ(back->Eprom()->Sender.AgeLimits[0].Count, 0);
    EXPECT_EQ(back->Eprom()->Sender.AgeLimits[1], (TOkvSenderAgeLimit{2, 5}));
  }

  TOkv33042LKX device;
  SmallImage(*device.Eprom());
  std::string text = Build(device);
  PutByte(text, 1424 + 19, 0x40);  // "мин" with no count
  lk_images::MendBlock(text, 256, 1456 - 256);
  TOkv33042LKX read;
  read.ParseImage(text, 0);
  ASSERT_EQ(read.LastResult().Code, 0) << read.LastResult().Text;
  BuiltAndReadBack(read);
}

// Base 1 taken out of use moves base 2 into the first slot: its poll-time
// range and its row of the sender go with it, as its block-table entry does.
TEST(ImageReadBack, ABaseMovedUpTakesItsTablesAlong) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  SmallImage(e);
  TDatabaseDesc& moved = e.Bases[1];
  moved.PeriodCode = 0x80;  // "по таблице"
  moved.UseBlockTable = true;
  moved.BlockTableIndex = 0;
  e.BlockTable = {{1, 2, 3, 4, 5}};
  e.PollTimes[0] = 8 / 24.0 + 1e-9;
  e.PollTimes[1] = 20 / 24.0 + 1e-9;
  e.PollTimeRanges[1] = {0, 2};
  e.UpdatePerBasePollTimes();
  e.Sender.Schedules[0] = {7, 8, 1 / 24.0, 2 / 24.0};
  e.Sender.Schedules[1] = {500, 900, 22 / 24.0, 6 / 24.0};
  e.Sender.AgeLimits[0] = {1, 1};
  e.Sender.AgeLimits[1] = {3, 9};
  e.Bases[0].DatabaseType = kBaseUnused;  // "Не используется", as the dialog leaves it

  const auto back = BuiltAndReadBack(device);
  const TOkv33042LKXEprom& b = *back->Eprom();
  EXPECT_EQ(b.Bases[0].PeriodCode, 0x80);
  EXPECT_EQ(b.Bases[1].DatabaseType, kBaseUnused);
  EXPECT_EQ(b.PollTimeRanges[0], (TPollTimeRange{0, 2}));
  EXPECT_EQ(b.GetPollTimeCount(0), 2);
  EXPECT_EQ(b.Sender.Schedules[0].MinCount, 500);
  EXPECT_EQ(b.Sender.Schedules[0].MaxCount, 900);
  EXPECT_EQ(b.Sender.AgeLimits[0], (TOkvSenderAgeLimit{3, 9}));
  EXPECT_EQ(b.Sender.Schedules[1].MinCount, 7) << "the unused base's row keeps the slot behind";
  ASSERT_EQ(b.BlockTable.size(), 1u);
  EXPECT_EQ(b.BlockTable[0], (TBlockTableEntry{1, 2, 3, 4, 5}));
}

// An entry past the last one a base in use names belongs to no base: the
// build leaves it out, as a read would, and the image writes.
TEST(ImageReadBack, BlockTableEntriesNoBaseNamesAreLeftOut) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  SmallImage(e);
  e.Bases[1].UseBlockTable = true;
  e.Bases[1].BlockTableIndex = 1;
  e.BlockTable = {{1, 1, 1, 1, 1}, {2, 2, 2, 2, 2}, {3, 3, 3, 3, 3}};
  e.MaxBlockTableIndex = 2;
  const auto back = BuiltAndReadBack(device);
  EXPECT_EQ(back->Eprom()->MaxBlockTableIndex, 1);
  ASSERT_EQ(back->Eprom()->BlockTable.size(), 2u);
  EXPECT_EQ(back->Eprom()->BlockTable[1], (TBlockTableEntry{2, 2, 2, 2, 2}));

  e.Bases[1].UseBlockTable = false;
  e.MaxBlockTableIndex = 0;  // an orphan entry, no base on it
  EXPECT_EQ(BuiltAndReadBack(device)->Eprom()->MaxBlockTableIndex, -1);
}

// The route area is measured against the header's EPROM size as every other
// area: past it the build refuses, naming it as the layout check does.
TEST(ImageReadBack, ARouteAreaPastTheEpromSizeIsRefused) {
  for (const int end : {32768, 32769}) {
    SCOPED_TRACE(end);
    TOkv33042LK device;
    TOkv33042LKEprom& e = *device.Eprom();
    e.EpromSizeKB = 32;
    ASSERT_TRUE(lkx_images::GrowRouteAreaTo(e, kLKAdapterListAddress, end));
    std::string text;
    device.BuildImage(text);
    if (end == 32768) {
      EXPECT_EQ(device.LastResult().Text, "OK");
      continue;
    }
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(device.LastResult().Text,
              "Конечный адрес Область описания адаптеров и маршрутов (8000) больше максимально допустимого (7fff)");
  }
}

// A block table or an alarm table a read cannot take is named, from a file
// as from the controller; the rest of the configuration is read.
TEST(ImageReadBack, ReadsThatDropTheBlockOrTheAlarmTableSaySo) {
  TOkv33042LKX source;
  TOkv33042LKXEprom& e = *source.Eprom();
  SmallImage(e);
  e.Bases[0].UseBlockTable = true;
  e.Bases[0].BlockTableIndex = 0;
  e.BlockTable = {{1, 2, 3, 4, 5}};
  e.Sender.DecodeAlarms = true;
  e.Sender.AlarmDecode[9].Texts[0] = "Авария";
  const std::string good = Build(source);
  ASSERT_FALSE(good.empty()) << source.LastResult().Text;
  const int table = WordAt(good, 1531);
  const int alarms = WordAt(good, 1436);
  ASSERT_EQ(table, alarms + 64);

  struct Case {
    const char* Name;
    std::function<void(std::string&)> Damage;
    std::string Said;
    bool FileOnly = false;  // a controller's memory is never cut
  };
  const std::string onTheList = " заходит на заголовок или список адаптеров (до 0660)";
  const std::string outside = " лежит вне образа конфигурации";
  const Case cases[] = {
      {"block table address 0", [](std::string& t) { PutWord(t, 1531, 0); },
       "Ограничение архивов не прочитано: область (0000,0003)" + onTheList},
      {"block table address 1000", [](std::string& t) { PutWord(t, 1531, 1000); },
       "Ограничение архивов не прочитано: область (03e8,03eb)" + onTheList},
      {"block table address 65534", [](std::string& t) { PutWord(t, 1531, 65534); },
       "Ограничение архивов не прочитано: область (fffe,10001)" + outside},
      {"file cut inside the block table", [&](std::string& t) { t.resize(2 * static_cast<size_t>(table + 2)); },
       "Ограничение архивов не прочитано: область " + Area(table, 4) + outside, true},
      {"alarm table address 65520", [](std::string& t) { PutWord(t, 1436, 65520); },
       "Таблица расшифровки аварий не прочитана: область (fff0,1002f)" + outside},
      {"alarm table address 256", [](std::string& t) { PutWord(t, 1436, 256); },
       "Таблица расшифровки аварий не прочитана: область (0100,013f)" + onTheList},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    std::string text = good;
    c.Damage(text);
    lk_images::MendBlock(text, 256, 1456 - 256);
    TOkv33042LKX file;
    file.ParseImage(text, 0);
    EXPECT_FALSE(file.LastImageRejected());
    EXPECT_EQ(file.LastResult().Code, 1);
    EXPECT_EQ(file.LastResult().Text, c.Said);
    EXPECT_EQ(file.Eprom()->Adapters.size(), 3u) << "the rest is read";
    if (c.FileOnly) continue;

    // The controller holding the same bytes.
    sim::TOkvSimulator sim;
    sim::RegisterLKXCommands(sim);
    const auto port = testsim::OpenSimChannel(sim, testsim::TLink::Pty);
    TOkv33042LKX device;
    testsim::AttachToSim(device, port.get());
    ASSERT_TRUE(device.SetBlockSize(255));
    sim.WriteMemory(sim::TSimMemory::Config, 0, std::string(65536, '\0'));
    sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
    device.ReadConfiguration();
    EXPECT_EQ(device.LastResult().Text, c.Said);
    device.SetPort(nullptr);
  }
}

// What the image cannot keep is refused in the window's own words: an adapter
// by its caption, a base and its field, a sender row by its base, a value in
// the window's units, never a whole record in stored units.
TEST(ImageReadBack, RefusalsNameWhatTheUserSetInTheWindowsWords) {
  const std::string differs = "Образ конфигурации читается иначе, чем задано: ";
  struct Row {
    const char* Name;
    std::function<std::string(TOkv33042LKXEprom&)> Set;  // what the build says
  };
  const Row rows[] = {
      {"adapter speed past its field",
       [&](TOkv33042LKXEprom& e) {
         e.GetSeriesAdapter(1)->Speed = 16;
         return differs + "адаптер 2 «" + e.GetSeriesAdapter(1)->Caption() + "»: скорость связи 16, читается 115200";
       }},
      {"records past the word",
       [&](TOkv33042LKXEprom& e) {
         e.Bases[1].MaxRecords = 70000;
         return differs + "база 2: количество записей 70000, читается 4464";
       }},
      {"operand past its four bits",
       [&](TOkv33042LKXEprom& e) {
         e.Bases[0].OperandLength = 16;
         return differs + "база 1: длина операнда 16, читается 0";
       }},
      {"a sender row past its word",
       [&](TOkv33042LKXEprom& e) {
         e.Sender.Schedules[1].MinCount = 70000;
         return differs + "рассылка, база 2: Мин 70000, читается 4464";
       }},
      {"an age limit past its six bits",
       [&](TOkv33042LKXEprom& e) {
         e.Sender.AgeLimits[0] = {1, 64};
         return differs + "рассылка, база 1: количество периодов до устаревания записи 64, читается 0";
       }},
      {"an alarm text with a character Windows-1251 lacks",
       [&](TOkv33042LKXEprom& e) {
         e.Sender.DecodeAlarms = true;
         e.Sender.AlarmDecode[9].Texts[1] = "Größe";
         return differs + "таблица расшифровки аварий, код 9";
       }},
      {"a channel speed past its four bits",
       [&](TOkv33042LKXEprom& e) {
         e.Channel2Speed = 16;
         return differs + "дополнительный канал: скорость (бод) 16, читается 115200";
       }},
      {"a memory size past the page word",
       [&](TOkv33042LKXEprom& e) {
         e.RamSizeKB = 16385;
         return differs + "ресурсы памяти: RAM (кБ) 16385, читается 1";
       }},
      {"a modem period past its byte",
       [&](TOkv33042LKXEprom& e) {
         e.ModemPeriod = 300;
         return differs + "период инициализации модема 300, читается 44";
       }},
      {"a lone variant of the modem initialisation without frames on the additional channel",
       [&](TOkv33042LKXEprom& e) {
         e.ModemChannels = 2;
         e.ExtendedModemInit = true;
         e.ModemInitArea = std::make_unique<TModemInitialization>(0);
         e.ModemInitArea->Variants.resize(1);
         e.ModemInitArea->Variants[0].Channel = 1;
         return LoneModemInitVariantRefusal(*e.ModemInitArea);
       }},
      {"a sender without frames",
       [&](TOkv33042LKXEprom& e) {
         e.Sender.SendFrames.clear();
         return std::string("Рассылка без фреймов не хранится: описание фреймов занимает 76 байт, регистратор читает "
                            "не меньше 80");
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKX device;
    SmallImage(*device.Eprom());
    const std::string said = row.Set(*device.Eprom());
    EXPECT_TRUE(Build(device).empty());
    EXPECT_EQ(device.LastResult().Text, said);
  }

  // The LK read takes an ASDU address below 769 as none.
  TOkv33042LK lk;
  lk.Eprom()->AsduAddress = kLKAdapterListAddress;
  lk.Eprom()->AsduText = "0102";
  std::string text;
  lk.BuildImage(text);
  EXPECT_TRUE(text.empty());
  EXPECT_EQ(lk.LastResult().Text, differs + "описание ASDU 2 байта по адресу 0300, читается нет");
}

// An alarm text keeps every byte it holds, 98h (which Windows-1251 leaves
// undefined) among them: read, written and read again unchanged.
TEST(ImageReadBack, AnAlarmTextKeepsEveryByte) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  SmallImage(e);
  e.Sender.DecodeAlarms = true;
  e.Sender.AlarmDecode[3].Texts[0] = Windows1251ToText("A\x98\xC1");  // "A", 98h, "Б"
  const std::string text = Build(device);
  const int record = WordAt(text, 1436);
  EXPECT_EQ(ByteAt(text, record + 3), 3);
  EXPECT_EQ(ByteAt(text, record + 5), 0x98);
  EXPECT_EQ(ByteAt(text, record + 6), 0xC1);
  const auto back = BuiltAndReadBack(device);
  EXPECT_EQ(back->Eprom()->Sender.AlarmDecode[3].Texts[0], e.Sender.AlarmDecode[3].Texts[0]);
}

// SmallImage with a route of one frame and the sender's frames at 0x2000:
// an image to damage one area of.
void SmallImageWithARoute(TOkv33042LKXEprom& e) {
  SmallImage(e);
  e.Routes = std::make_unique<TOkvRoutes>(kList, true);
  e.Routes->Routes.emplace_back().Variants.resize(1);
  TOkvRouteFrame step;
  step.Request = "41";
  e.Routes->Routes[0].Variants[0].Connect.push_back(e.Routes->Frames.AddFrame(step));
  e.Sender.FramesAddress = 0x2000;
}

// Where a dropped area lies is said as it is: on the header or the adapter
// list, outside the image; a sender header naming no frames says its length.
TEST(ImageReadBack, AReadSaysWhereADroppedAreaLies) {
  TOkv33042LKX source;
  TOkv33042LKXEprom& e = *source.Eprom();
  SmallImageWithARoute(e);
  lk_images::OneFrameModemInit(e);
  const std::string good = Build(source);
  ASSERT_FALSE(good.empty()) << source.LastResult().Text;
  const int routeLength = WordAt(good, 1453);
  const int initLength = WordAt(good, 1480);
  struct Row {
    const char* Name;
    int At;
    int Word;
    std::string Said;
  };
  const std::string onTheList = " заходит на заголовок или список адаптеров (до 0660)";
  const Row rows[] = {
      {"route area at 1000", 1451, 1000, "Маршруты не прочитаны: область " + Area(1000, routeLength) + onTheList},
      {"modem initialisation at 00A3", 1478, 0xA3,
       "Инициализация модема не прочитана: область " + Area(0xA3, initLength) + onTheList},
      {"a sender naming no frames", 1434, 76,
       "Рассылка не прочитана: длина описания фреймов 76, допустимо от 80 до 8192"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::string text = good;
    PutWord(text, row.At, row.Word);
    lk_images::MendBlock(text, 256, 1456 - 256);
    TOkv33042LKX read;
    read.ParseImage(text, 0);
    EXPECT_EQ(read.LastResult().Text, row.Said);
  }

  // A block of one variant on the additional channel without frames, as
  // another program may leave it: read as the empty block the build writes,
  // its channel named, and the image builds.
  std::string text = good;
  const int init = WordAt(good, 1478);
  PutByte(text, init + 1, 0x01);
  PutByte(text, init + 2, 0xFF);
  lk_images::MendBlock(text, init, initLength);
  TOkv33042LKX read;
  read.ParseImage(text, 0);
  EXPECT_EQ(read.LastResult().Text,
            "Инициализация модема: вариант без фреймов не прочитан, его канал и SIM-карта не хранятся");
  EXPECT_TRUE(read.Eprom()->ExtendedModemInit);
  EXPECT_TRUE(read.Eprom()->ModemInitArea->Variants.empty());
  EXPECT_FALSE(Build(read).empty()) << read.LastResult().Text;
}

// A sender the build could not write back as read is named at the read, as
// other dropped areas are, and the rest of the image still builds: frames
// over the route area, an answer longer than its 64-byte record, a frames
// area without frames (each used to be read, and every write then refused).
TEST(ImageReadBack, ReadsOfASenderTheBuildCouldNotWriteSaySo) {
  TOkv33042LKX source;
  TOkv33042LKXEprom& e = *source.Eprom();
  SmallImageWithARoute(e);
  e.Sender.SendFrames[0].Answer = std::string(2 * 64, '5');
  e.Sender.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "43", .Answer = "44"});
  const std::string good = Build(source);
  ASSERT_FALSE(good.empty()) << source.LastResult().Text;
  const int routeAt = WordAt(good, 1451);
  const int routeLength = WordAt(good, 1453);
  const int framesLength = WordAt(good, 1434);
  const int frame = WordAt(good, WordAt(good, 0x2000 + 68 + 2));  // Send's first frame
  struct Row {
    const char* Name;
    std::function<void(std::string&)> Damage;
    std::string Said;
  };
  const Row rows[] = {
      {"frames over the route area", [&](std::string& t) { PutWord(t, 1432, routeAt); },
       "Рассылка не прочитана: область " + Area(routeAt, framesLength) + " заходит на маршруты " +
           Area(routeAt, routeLength)},
      {"an answer past its record", [&](std::string& t) { PutByte(t, frame + 8 + 1, 65); },
       "Рассылка не прочитана: Фрейм Send 1: ответ 65 байт, допустимо не больше 64"},
      {"a frames area without frames",
       [&](std::string& t) {
         for (int s = 0; s < 4; ++s) PutByte(t, 0x2000 + 64 + s, 0);
       },
       "Рассылка не прочитана: в описании фреймов нет ни одного фрейма"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    std::string text = good;
    row.Damage(text);
    lk_images::MendBlock(text, 256, 1456 - 256);
    TOkv33042LKX read;
    read.ParseImage(text, 0);
    EXPECT_EQ(read.LastResult().Text, row.Said);
    EXPECT_FALSE(read.Eprom()->HasSender());
    EXPECT_EQ(read.Eprom()->Routes ? read.Eprom()->Routes->Count() : 0, 1);
    EXPECT_FALSE(Build(read).empty()) << read.LastResult().Text;
  }
}

}  // namespace
