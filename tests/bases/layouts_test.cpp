// The memory layout check: bounds and conflicts of every area with their
// exact texts and order, the reserved sizes of registers and counters, 64-bit
// sizes, and the optional EPROM areas laid out on request and only then.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>

#include "bases/bases_fixture.h"
#include "bases/eprom_base_fixture.h"
#include "app/base_service.h"
#include "bases/base_rules.h"
#include "bases/layouts.h"
#include "bases/memory_charts.h"
#include "editions/okv33042_lkx.h"
#include "controller/area_limits.h"
#include "editions/lkx_image_generator.h"
#include "controller/user_interface.h"

namespace {

using Messages = std::vector<std::string>;

// Sets the fields that decide a base's place and size and leaves the others, such as the adapter
// mask, as they are. Calling it again for the same slot moves the base, as the message box test
// does.
TDatabaseDesc& Base(TOkv33042LKEprom& e, int B, uint8_t Type, int Kind, int Start, int Length, int Records,
                    int Buffer) {
  TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
  d.DatabaseType = Type;
  d.MemoryKind = static_cast<uint8_t>(Kind);
  d.StartAddress = Start;
  d.RecordLength = Length;
  d.MaxRecords = Records;
  d.BufferAddress = Buffer;
  return d;
}

// Runs the check with an empty list and also holds it to its result: true exactly when there is no
// message. With Place set the image itself is changed, so the order of such calls matters in the
// tests.
Messages Check(TOkv33042LKEprom& e, bool Place = false) {
  Messages m;
  const bool ok = CheckMemoryLayout(e, &m, Place);
  EXPECT_EQ(ok, m.empty());
  return m;
}

// Setup changes a new default image, and Expected is the complete list of messages in order; an
// empty list means the layout is accepted.
struct TLayoutCase {
  const char* Name;
  std::function<void(TOkv33042LKXEprom&)> Setup;
  Messages Expected;
};

TEST(MemoryLayout, MessagesWithTheirTextsInOrder) {
  const std::string adapterArea = "Область описания адаптеров и маршрутов";
  // Ends are inclusive: 16 records of 16 bytes from 0x1000 end on 10ff, and a 9-byte buffer ends
  // on 1008. A buffer of 256 bytes at 0x7F00 reaches 0x8000 and is refused. The RAM base at
  // 0x1F001 with 0x1000 bytes ends on 20000, one past the last address of 128 KB. The row of more
  // than 4 GB needs 64-bit sizes: 0x10000 x 0x10001 cut to 32 bits would be 0x10000 bytes and
  // would fit in Flash.
  const TLayoutCase cases[] = {
      {"a clean image", [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemRam, 0x2000, 16, 16, 0x1400); }, {}},
      {"RAM base 1 at 0x1000 over the system area",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemRam, 0x1000, 16, 16, 0x1400); },
       {"Конфликт между База 1 (1000,10ff) и Системная область (0000,12fe)"}},
      {"a new base's default buffer at 0x1000",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemFlash, 0x1800, 9, 1, 0x1000); },
       {"Конфликт между Буфер базы 1 (1000,1008) и Системная область (0000,12fe)"}},
      {"a buffer off its page",
       [](TOkv33042LKXEprom& e) { Base(e, 1, kBasePeriodic, kMemFlash, 0, 16, 16, 0x1410); },
       {"Начальный адрес Буфер базы 2 не кратен 100H"}},
      {"a buffer whose end reaches 0x8000",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemFlash, 0, 256, 1, 0x7F00); },
       {"Буфер базы 1 выходит за верхнюю границу"}},
      {"a buffer above 0x7FFF",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemFlash, 0, 16, 1, 0x8000); },
       {"Начальный адрес Буфер базы 1 больше допустимого", "Буфер базы 1 выходит за верхнюю границу"}},
      {"a RAM base ending at 0x20000 with 128 KB",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemRam, 0x1F001, 0x1000, 1, 0x1400); },
       {"Конечный адрес База 1 (20000) больше максимально допустимого (1ffff)"}},
      {"a RAM base starting beyond 64 KB of RAM",
       [](TOkv33042LKXEprom& e) {
         // The limit follows the configured size: 64 KB end on ffff, so the start and the end are
         // both reported, each with its own message.
         e.RamSizeKB = 64;
         Base(e, 0, kBasePeriodic, kMemRam, 0x10000, 16, 1, 0x1400);
       },
       {"Начальный адрес База 1 (10000) больше максимально допустимого (ffff)",
        "Конечный адрес База 1 (1000f) больше максимально допустимого (ffff)"}},
      {"an EPROM base inside the adapter and route area",
       [](TOkv33042LKXEprom& e) {
         // With two adapters the area ends on 0640, while the row further down without adapters
         // shows it ending on 05ff. The base's 32 bytes, 0500 to 051f, lie wholly inside.
         basestest::AddAdapters(e, 2);
         Base(e, 0, kBasePeriodic, kMemEprom, 0x500, 16, 2, 0x1400);
       },
       {"Конфликт между База 1 (0500,051f) и Область описания адаптеров и маршрутов (0000,0640)"}},
      {"a base without records gives only its buffer",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemRam, 0x10, 16, 0, 0x1400); }, {}},
      {"an archive base of no bytes overlaps nothing",
       [](TOkv33042LKXEprom& e) {
         // An archive base's size depends on its chosen adapters, and none are chosen, so it takes
         // no bytes although it has a record. Its buffer still takes room.
         Base(e, 0, kBaseArchive, kMemFlash, 0, 1, 1, 0x1400);
         // It starts at the same Flash address 0 without a conflict. Its buffer is put 0x200 bytes
         // behind the first one, clear of the 512 bytes an archive buffer takes.
         Base(e, 1, kBasePeriodic, kMemFlash, 0, 16, 4, 0x1600);
       },
       {}},
      {"RAM, EPROM and Flash in that order, each in the order of its areas",
       [](TOkv33042LKXEprom& e) {
         // The slots run against the order of the messages: Flash comes first here and last in the
         // list. The bases in Flash hold 0100 to 02ff and 0200 to 02ff, and the conflict names the
         // later starting one first.
         Base(e, 0, kBasePeriodic, kMemFlash, 0x100, 0x100, 2, 0x1400);
         Base(e, 1, kBasePeriodic, kMemFlash, 0x200, 0x100, 1, 0x1601);
         Base(e, 2, kBasePeriodic, kMemEprom, 0x100, 0x10, 1, 0x1800);
         Base(e, 3, kBasePeriodic, kMemRam, 0x1400, 0x10, 1, 0x1A00);
       },
       {"Начальный адрес Буфер базы 2 не кратен 100H",
        "Конфликт между База 4 (1400,140f) и Буфер базы 1 (1400,14ff)",
        "Конфликт между База 3 (0100,010f) и Область описания адаптеров и маршрутов (0000,05ff)",
        "Конфликт между База 2 (0200,02ff) и База 1 (0100,02ff)"}},
      {"registers and counters take the room placement gives them",
       [](TOkv33042LKXEprom& e) {
         // Ten registers of 4 bytes take 0x28 bytes, 1800 to 1827, and five counters of 2 bytes
         // take 1828 to 1831. Base 1 starts at 1830, within the last counter, so counting one byte
         // for each counter would miss this conflict.
         TProgrammDesc& p = e.ProgramDesc;
         p.MemoryKind = kMemFlash;
         p.ProgramSize = 50;
         p.MaxRegisters = 10;
         p.RegisterSize = 4;
         p.RegistersAddress = 0x1800;
         p.MaxCounters = 5;
         p.CountersAddress = 0x1828;
         Base(e, 0, kBasePeriodic, kMemRam, 0x1830, 0x10, 1, 0x1400);
         Base(e, 1, kBasePeriodic, kMemRam, 0x1820, 0x4, 1, 0x1500);
       },
       {"Конфликт между Счетчики программы анализа (1828,1831) и База 1 (1830,183f)",
        "Конфликт между Регистры программы анализа (1800,1827) и База 2 (1820,1823)"}},
      {"an EPROM base past the EPROM's end: what to change for it",
       [](TOkv33042LKXEprom& e) {
         // 32 KB end on 7fff, and 32 records of 16 bytes from 0x7F00 end on 80ff. Besides the
         // bound, the check names the settings that would bring the base back inside.
         e.EpromSizeKB = 32;
         Base(e, 1, kBasePeriodic, kMemEprom, 0x7F00, 16, 32, 0x1400);
       },
       {"Конечный адрес База 2 (80ff) больше максимально допустимого (7fff)",
        "База 2 хранится в EPROM, которая кончается на 7fff: уменьшите «Количество записей:» базы 2 или выберите для "
        "неё другую «Память:» в настройках баз данных"}},
      {"a base of more than 4 GB does not wrap to a small one",
       [](TOkv33042LKXEprom& e) { Base(e, 0, kBasePeriodic, kMemFlash, 0, 0x10000, 0x10001, 0x1400); },
       {"Буфер базы 1 выходит за верхнюю границу",
        "Конечный адрес База 1 (10000ffff) больше максимально допустимого (fffff)"}},
  };
  for (const TLayoutCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // A new image for each row, so a base or a memory size set by one case does not reach the
    // next.
    TOkv33042LKXEprom e;
    c.Setup(e);
    EXPECT_EQ(Check(e), c.Expected);
  }
}

// A program loaded in "ПАС" keeps the code address 000000, over the
// configuration's areas: the check says where it is placed, and placing does.
TEST(MemoryLayout, AProgramOverTheConfigurationSaysWhatPlacesIt) {
  // The text holds 200 hex digits for a program of 100 bytes, so its length agrees with
  // ProgramSize.
  TOkv33042LKXEprom e;
  basestest::AddAdapters(e, 2);
  Base(e, 0, kBasePeriodic, kMemRam, 0x2000, 16, 16, 0x1400);
  TProgrammDesc& p = e.ProgramDesc;
  p.MemoryKind = kMemEprom;
  p.ProgramSize = 100;
  p.ProgramAddress = 0;
  p.ProgramText = std::string(200, 'A');
  const Messages m = Check(e);
  // The first and last messages are read next, which is undefined on an empty list, so the test
  // has to stop here.
  ASSERT_FALSE(m.empty());
  EXPECT_NE(m.front().find(kProgramAreaName), std::string::npos) << m.front();
  EXPECT_EQ(m.back(), std::string(kProgramAreaName) +
                          " лежит на областях конфигурации: «Базы данных» → «Подтвердить» располагает его за ними");
  EXPECT_EQ(p.ProgramAddress, 0);  // the check alone moves nothing
  // Placing gives the program an address behind the configuration's areas, and the same check then
  // has nothing to report.
  EXPECT_EQ(Check(e, true), Messages{});
  EXPECT_GT(p.ProgramAddress, 0);
}

// A null list sends the messages to the user interface instead, joined by line breaks into a
// single box.
TEST(MemoryLayout, WithoutAListTheMessagesShowInOneBox) {
  struct TUi : TUserInterface {
    // The object registers itself and takes itself out again in the destructor, so no pointer to
    // this local is left behind, even when an ASSERT returns early.
    TUi() { SetUserInterface(this); }
    ~TUi() override { SetUserInterface(nullptr); }
    int MessageBox(const std::string& text, const std::string&, unsigned) override {
      Shown.push_back(text);
      return mb::IdOk;
    }
    Messages Shown;
  } ui;
  TOkv33042LKXEprom e;
  Base(e, 0, kBasePeriodic, kMemRam, 0x1000, 16, 16, 0x1410);
  EXPECT_FALSE(CheckMemoryLayout(e, nullptr, false));
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0],
            "Начальный адрес Буфер базы 1 не кратен 100H\n"
            "Конфликт между База 1 (1000,10ff) и Системная область (0000,12fe)");
  // The same slot is set to a clean layout. The box count must stay at one, as a check without
  // messages shows nothing.
  Base(e, 0, kBasePeriodic, kMemRam, 0x2000, 16, 16, 0x1400);
  EXPECT_TRUE(CheckMemoryLayout(e, nullptr, false));
  EXPECT_EQ(ui.Shown.size(), 1u);
}

// An image with every optional EPROM area, and an EPROM program placed low.
void FillOptionalAreas(TOkv33042LKX& device) {
  // A fixed seed gives the same random image on each run, so the addresses the tests compare can
  // be repeated.
  std::mt19937 rng(4604);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 3;
  shape.Routes = 2;
  lkx_images::FillRandomLKX(*device.Eprom(), rng, shape);
  TOkv33042LKXEprom& e = *device.Eprom();
  // The random bases are cleared so that they add no conflicts of their own. The masks are then
  // given back their full length of zero bytes, which the plain default descriptor is not relied
  // on to have.
  for (TDatabaseDesc& d : e.Bases) d = TDatabaseDesc{};
  for (TDatabaseDesc& d : e.Bases) d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  TDatabaseDesc& blocked = Base(e, 0, kBasePeriodic, kMemFlash, 0, 16, 1, 0x1400);
  // One base uses the block table through index 0, which matches the single entry added below.
  // MaxBlockTableIndex is the last index and not a count, so 0 means a table of one entry.
  blocked.UseBlockTable = true;
  blocked.BlockTableIndex = 0;
  e.BlockTable.assign(1, TBlockTableEntry{2, 0, 8, 0, 17});
  e.MaxBlockTableIndex = 0;
  TProgrammDesc& p = e.ProgramDesc;
  // Clears what the random filling left in the program's descriptor, such as registers or
  // counters, before the EPROM program is described.
  p = TProgrammDesc{};
  p.MemoryKind = kMemEprom;
  p.ProgramSize = 100;
  p.ProgramAddress = lkx_images::kProgramAt;
  p.ProgramText = std::string(200, 'A');
  std::string text;
  device.BuildImage(text);  // sizes the sender's frames and the modem area
}

TEST(MemoryLayout, PlacingLaysOutTheOptionalAreasTheSameWayEachTime) {
  TOkv33042LKX device;
  FillOptionalAreas(device);
  TOkv33042LKXEprom& e = *device.Eprom();
  // The addresses below form a chain through these areas; without one of them the test would prove
  // less or read a missing object.
  ASSERT_TRUE(e.ExtendedModemInit && e.ModemInitArea && e.HasSender() && e.MaxBlockTableIndex >= 0);
  e.ProgramDesc.ProgramAddress = 0x700;  // inside the optional areas

  Check(e, true);
  // With the optional areas left out, this is the end of the part the list fills. Placing starts
  // there and goes on without gaps: modem initialisation, sender frames, alarm table, block table,
  // program.
  const int a = e.UsedImageEnd(kLKXAdapterListAddress, false, false, false, false);
  EXPECT_EQ(e.ModemInitArea->ImageOffset, a);
  EXPECT_EQ(e.Sender.FramesAddress, a + e.ModemInitArea->GetSize());
  EXPECT_EQ(e.BlockTableAddress,
            e.Sender.FramesAddress + e.Sender.FramesLength + OkvSenderAlarmTableLength(e.Sender))
      << "behind the alarm table the frames carry";
  EXPECT_EQ(e.ProgramDesc.ProgramAddress, e.BlockTableAddress + e.GetBlockTableSize());
  // The addresses after the first placing are kept, because placing again must find each area
  // where it already belongs. Were an area measured with its old address included, it would move
  // on with each call.
  const int modem = e.ModemInitArea->ImageOffset, frames = e.Sender.FramesAddress, table = e.BlockTableAddress,
            program = e.ProgramDesc.ProgramAddress;
  EXPECT_EQ(Check(e, true), Messages{});
  EXPECT_EQ(e.ModemInitArea->ImageOffset, modem);
  EXPECT_EQ(e.Sender.FramesAddress, frames);
  EXPECT_EQ(e.BlockTableAddress, table);
  EXPECT_EQ(e.ProgramDesc.ProgramAddress, program);
}

// A check without placing may work out where areas lie but must leave the image as it was.
// Comparing the built texts also catches changes in fields that the address comparisons do not
// name.
TEST(MemoryLayout, WithoutPlacingTheBuiltImageIsTheSame) {
  TOkv33042LKX device;
  FillOptionalAreas(device);
  TOkv33042LKXEprom& e = *device.Eprom();
  // Moves the frames away from their placed address. In an already placed image a check that
  // placed by mistake would change nothing and go unseen.
  e.Sender.FramesAddress += 0x100;  // not where placing would put it
  std::string before, after;
  device.BuildImage(before);
  const int frames = e.Sender.FramesAddress, program = e.ProgramDesc.ProgramAddress, table = e.BlockTableAddress;
  Check(e, false);
  EXPECT_EQ(e.Sender.FramesAddress, frames);
  EXPECT_EQ(e.ProgramDesc.ProgramAddress, program);
  EXPECT_EQ(e.BlockTableAddress, table);
  device.BuildImage(after);
  EXPECT_EQ(after, before);
}

// The check measures every area as the build writes it: the sender's alarm
// table behind its frames (an EPROM program placed behind the frames alone
// lay over it), and the routes as the build recalculates them (a stored length
// one byte short moved the modem initialisation under the sender's frames).
TEST(MemoryLayout, TheAreasAreTheOnesTheBuildWrites) {
  TOkv33042LKX device;
  FillOptionalAreas(device);
  TOkv33042LKXEprom& e = *device.Eprom();
  // Decoding with one text set makes the alarm table part of the image, so the areas behind it
  // have to move further than the frames alone ask for.
  e.Sender.DecodeAlarms = true;
  e.Sender.AlarmDecode[3].Texts[1] = "Вскрытие";
  e.ProgramDesc.ProgramAddress = 0x700;
  EXPECT_EQ(Check(e, true), Messages{});
  EXPECT_EQ(e.ProgramDesc.ProgramAddress,
            e.BlockTableAddress + e.GetBlockTableSize());
  // The frames' own length does not include the alarm table, so the block table must start at
  // least 64 bytes behind their end.
  EXPECT_GE(e.BlockTableAddress, e.Sender.FramesAddress + OkvSenderFramesLength(e.Sender) + 64);
  std::string text;
  // Building and reading back shows that no area was written over another: the program text and
  // the alarm text must both return as they were set.
  device.BuildImage(text);
  ASSERT_FALSE(text.empty()) << device.LastResult().Text;
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  ASSERT_EQ(back.LastResult().Code, 0) << back.LastResult().Text;
  EXPECT_EQ(back.Eprom()->ProgramDesc.ProgramText, e.ProgramDesc.ProgramText);
  EXPECT_EQ(back.Eprom()->Sender.AlarmDecode[3].Texts[1], "Вскрытие");

  // The alarm table is an area of its own: code over it is a conflict.
  e.ProgramDesc.ProgramAddress = e.Sender.FramesAddress + OkvSenderFramesLength(e.Sender);
  // Placing would move the program away again, so the conflict is only seen with Place left false.
  const Messages m = Check(e, false);
  ASSERT_FALSE(m.empty());
  // The program starts on the alarm table but may run on into the area behind it, so the line is
  // looked for in the whole list and not only at its front.
  EXPECT_TRUE(std::any_of(m.begin(), m.end(), [](const std::string& line) {
    return line.find("Таблица расшифровки аварий") != std::string::npos;
  })) << m.front();

  if (e.HasRoutes()) {
    // The program was put on the alarm table above, so the image is placed again to get the modem
    // initialisation's proper address for comparison.
    Check(e, true);
    const int modem = e.ModemInitArea->ImageOffset;
    e.Routes->AreaLength -= 1;  // as read from an image whose record says one byte less
    Check(e, true);
    EXPECT_EQ(e.ModemInitArea->ImageOffset, modem) << "placed behind the recalculated routes";
  }
}

// This overload goes through the registered check and adds to the caller's list. The earlier
// message must stay in front.
TEST(MemoryLayout, TheShellsCheckAppendsToItsList) {
  TOkv33042LKXEprom e;
  Base(e, 0, kBasePeriodic, kMemRam, 0x1000, 16, 16, 0x1400);
  TLayoutsCheck check;
  SetMemoryLayoutCheck(&check);
  Messages m{"earlier"};
  EXPECT_FALSE(CheckMemoryLayout(e, m, false));
  // The check object is local, so it is taken out before the test ends; a later call would
  // otherwise use a dead object.
  SetMemoryLayoutCheck(nullptr);
  EXPECT_EQ(m, (Messages{"earlier", "Конфликт между База 1 (1000,10ff) и Системная область (0000,12fe)"}));
}

// The list grows (1 or 10 adapters added, as the scheme editor adds them)
// and "Подтвердить" lays the areas behind it out again, over the EPROM bases
// that lay right behind them: "Авторасположение" moves every EPROM base
// clear of every area and of the others, and "Подтвердить" closes.
TEST(EpromPlacement, AutoPlaceClearsEveryAreaAfterTheListGrew) {
  // Six cases: growth by 1 and by 10 adapters, each with the three kinds of area or base in front.
  // One adapter gives a small overlap and ten a large one.
  for (const int grown : basestest::kAdaptersGrown) {
    for (const basestest::TBaseBehind& c : basestest::kBasesBehind) {
      SCOPED_TRACE(std::to_string(grown) + " adapters more, a base behind " + c.Behind);
      TOkv33042LKX device;
      basestest::EpromBaseBehindTheImage(device, c.Sender, c.AnotherBase);
      TOkv33042LKXEprom& e = *device.Eprom();
      // The starting layout must be clean, or the conflict found after the growth would prove
      // nothing.
      ASSERT_EQ(Check(e, true), Messages{});
      basestest::AddAdapters(e, grown);
      // Placing moves the configuration's areas but leaves the bases where they are, so here it
      // creates the conflict that the automatic placement then has to clear.
      ASSERT_NE(Check(e, true), Messages{}) << "the grown list's areas lie over the base";

      // The rules work on a copy of the image, so from here on the result is read through
      // rules.Image() and not from e.
      TBaseRules rules(e);
      AutoPlaceBases(rules);
      // This runs before the end is measured, so that the areas have their final addresses.
      EXPECT_EQ(Check(rules.Image(), true), Messages{});
      const int64_t end = PlacedImageEnd(rules.Image());
      // Slot 0 is the RAM base and is skipped; slot 1, and slot 2 where there is another base, are
      // the ones in the EPROM.
      for (int b = 1; b <= (c.AnotherBase ? 2 : 1); ++b) {
        EXPECT_GE(rules.Image().Bases[static_cast<size_t>(b)].StartAddress, end) << "base " << b + 1;
        EXPECT_TRUE(BaseLiesClear(rules.Image(), b)) << "base " << b + 1;
      }
    }
  }
}

// A base the placement has no room for in its memory stays where it is, and
// the check says why.
TEST(EpromPlacement, NoRoomLeavesTheBaseAndTheCheckSaysSo) {
  TOkv33042LKX device;
  basestest::EpromBaseBehindTheImage(device, true, false);
  TOkv33042LKXEprom& e = *device.Eprom();
  // This has to be set before the rules take their copy of the image below.
  e.Bases[1].MaxRecords = 30000;  // far more than the EPROM holds
  const int start = e.Bases[1].StartAddress;
  // The search reports that there is no room with -1. Placement must not store that as an address,
  // which the unchanged start below confirms.
  EXPECT_EQ(FreeBaseStart(e, 1, 0), -1);
  TBaseRules rules(e);
  AutoPlaceBases(rules);
  EXPECT_EQ(rules.Image().Bases[1].StartAddress, start);
  EXPECT_NE(Check(rules.Image(), true), Messages{});
}

}  // namespace
