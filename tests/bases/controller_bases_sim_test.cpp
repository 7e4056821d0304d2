// What the program believes the simulated controller holds, tried as a user
// goes about it: a controller holding three periodic bases (1 daily with 30
// records, 2 hourly, 3 per minute) is read; base 1 is taken out of use and
// "Подтвердить" numbers the others 1 and 2, as the written controller keeps
// them. Then the partial write compares with what the controller holds (or
// refuses by name), and every base command either names the slot that holds
// the chosen base or is refused before it is sent, saying why.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/base_service.h"
#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/service_commands.h"
#include "bases/archive_test.h"
#include "bases/base_rules.h"
#include "bases/bases_fixture.h"
#include "bases/memory_charts.h"
#include "bases/viewer_reader.h"

namespace {

constexpr int kPasswordFirst = 1456;
constexpr int kPasswordEnd = 1463;

// Base B periodic over both adapters: Records records, one a unit of Unit.
void PeriodicBase(TOkv33042LKXEprom& e, int B, int Records, uint8_t Unit) {
  TDatabaseDesc& d = basestest::UseBase(e, B, kBasePeriodic, kMemRam, Records);
  d.PeriodUnit = Unit;
  d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  basestest::SetMask(d, {0, 1});
  d.MaxAdapters = 2;
}

// The user's configuration: 1 daily (30 records), 2 hourly (60), 3 per minute (100).
void ThreeBases(TOkv33042LKXEprom& e) {
  configtest::FillCleanImage(e);
  PeriodicBase(e, 0, 30, 2);
  PeriodicBase(e, 1, 60, 3);
  PeriodicBase(e, 2, 100, 4);
  for (int b = 0; b < 3; ++b) e.Bases[static_cast<size_t>(b)].RecordLength = e.GetBaseMinRecordSize(b);
  LayoutBaseMemory(e);
}

// One visit of "Настройка баз данных" ending in "Подтвердить": Act on a copy
// through the dialog's rules, laid out by "Авторасположение".
void EditBases(TOkv33042LKXEprom& e, const std::function<void(TBaseRules&)>& Act) {
  TBaseRules rules(e);
  Act(rules);
  AutoPlaceBases(rules);
  rules.Confirm();
  e.Assign(rules.Image());
}

// The first tab whose base is not in use, made periodic over both adapters.
void TakeABaseIntoUse(TBaseRules& r) {
  int b = 0;
  while (r.Image().Bases[static_cast<size_t>(b)].DatabaseType != kBaseUnused) ++b;
  r.SelectBase(b);
  r.SetBaseType(kBasePeriodic);
  r.SetMaskBit(0, true);
  r.SetMaskBit(1, true);
  r.UpdateRecordSize(true, true);
}

struct TBasesBench : configtest::TConfigBench {
  TBasesBench() {
    SetMemoryLayoutCheck(&check);
    TOkv33042LKX source;
    ThreeBases(*source.Eprom());
    source.Eprom()->SerialNumber = configtest::kSerial;
    Install(source);
    device.KeepLoadedImage = true;
  }
  ~TBasesBench() { SetMemoryLayoutCheck(nullptr); }

  // "Чтение из регистратора"; with File also "Запись на диск" to it.
  void Read(const std::string& File = {}) {
    ASSERT_EQ(ReadControllerConfiguration(context), 0) << device.LastResult().Text;
    if (!File.empty()) device.SaveImageToFile(File);
  }
  // Base 1 "Не используется", "Подтвердить", "Запись в регистратор".
  void TakeBaseOneOutAndWrite() {
    EditBases(*device.Eprom(), [](TBaseRules& r) { r.SetBaseType(kBaseUnused); });
    ASSERT_EQ(WriteConfigurationChecked(context, suite, false), 0) << device.LastResult().Text;
    sim.ClearRequests();
  }
  std::string Built() {
    std::string text;
    device.BuildImage(text);
    return HexToBytes(text);
  }
  // The controller's EPROM equals the build, the password bytes aside.
  void ExpectControllerHoldsTheBuild() {
    const std::string built = Built();
    ASSERT_GT(built.size(), static_cast<size_t>(kPasswordEnd));
    const std::string held = sim.ReadMemory(sim::TSimMemory::Config, 0, built.size());
    EXPECT_EQ(held.substr(0, kPasswordFirst), built.substr(0, kPasswordFirst));
    EXPECT_EQ(held.substr(kPasswordEnd), built.substr(kPasswordEnd));
  }
  size_t Writes() {
    std::lock_guard lock(controller.LKX->Mutex);
    return controller.LKX->ConfigWrites.size();
  }
  // The parameters (hex, after the code) of the requests of Code.
  std::vector<std::string> Sent(uint8_t Code) const {
    std::vector<std::string> sent;
    for (const auto& r : sim.Requests())
      if (r.Code() == Code) sent.push_back(r.CommandHex.substr(2));
    return sent;
  }
  TLayoutsCheck check;
};

TEST(ControllerImage, ThePartialWriteComparesWithWhatTheControllerHolds) {
  enum class TThen { Nothing, Edit, FileLoad, AnotherImageThenFileLoad };
  struct TCase {
    const char* Name;
    TThen Then;
  };
  for (const TCase& c : {TCase{"read, write, partial write", TThen::Nothing},
                         TCase{"read, write, base taken into use, partial write", TThen::Edit},
                         TCase{"read, file saved, write, file loaded, partial write", TThen::FileLoad},
                         TCase{"another program's write, then the file loaded", TThen::AnotherImageThenFileLoad}}) {
    SCOPED_TRACE(c.Name);
    TBasesBench bench;
    const std::string file = bench.dir.File("F.map");
    bench.Read(file);
    bench.TakeBaseOneOutAndWrite();
    if (c.Then == TThen::Edit) EditBases(*bench.device.Eprom(), TakeABaseIntoUse);
    std::string other;
    if (c.Then == TThen::AnotherImageThenFileLoad) {
      TOkv33042LKX another;
      configtest::FillCleanImage(*another.Eprom());
      another.BuildImage(other);
      bench.sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(other));
    }
    if (c.Then == TThen::FileLoad || c.Then == TThen::AnotherImageThenFileLoad) {
      bench.device.LoadImageFromFile(file);
      ASSERT_EQ(bench.device.LastResult().Code, 0);
    }
    const size_t before = bench.Writes();
    const uint8_t code = PartialWriteConfiguration(bench.context, bench.suite);
    if (c.Then == TThen::AnotherImageThenFileLoad) {
      EXPECT_EQ(code, 1);
      EXPECT_EQ(bench.device.LastResult().Text, kPartialWriteOtherImage);
      EXPECT_EQ(bench.Writes(), before);
      EXPECT_EQ(bench.sim.ReadMemory(sim::TSimMemory::Config, 0, 1456), HexToBytes(other).substr(0, 1456));
      continue;
    }
    EXPECT_EQ(code, 0) << bench.device.LastResult().Text;
    bench.ExpectControllerHoldsTheBuild();
    EXPECT_EQ(bench.Writes() > before, c.Then != TThen::Nothing);
    // What the controller now holds reads back as the configuration the user has.
    TOkv33042LKX readBack;
    readBack.ParseImage(hex::FromBytes(bench.sim.ReadMemory(sim::TSimMemory::Config, 0, bench.Built().size())), 0);
    ASSERT_EQ(readBack.LastResult().Code, 0) << readBack.LastResult().Text;
    for (int b = 0; b < kLKBaseCount; ++b) {
      const TDatabaseDesc& back = readBack.Eprom()->Bases[static_cast<size_t>(b)];
      const TDatabaseDesc& mine = bench.device.Eprom()->Bases[static_cast<size_t>(b)];
      EXPECT_EQ(back.DatabaseType, mine.DatabaseType) << "base " << b + 1;
      if (mine.DatabaseType != kBaseUnused) EXPECT_EQ(back.MaxRecords, mine.MaxRecords) << "base " << b + 1;
    }
  }
}

// A block written to another controller (the address switched to 2 and back)
// stays out of what the program believes controller 1 holds.
TEST(ControllerImage, AWriteToAnotherControllerLeavesTheHeldImageAlone) {
  TBasesBench bench;
  bench.Read();
  ASSERT_TRUE(bench.device.HeldImageSure());
  constexpr int kAt = 0x100;
  const std::string mine = bench.sim.ReadMemory(sim::TSimMemory::Config, kAt, 4);
  bench.sim.SetAddress(2);
  bench.device.SetDeviceId(2);
  bench.device.WriteBlock(kAt, "A5A5A5A5", kMemEprom, 4);
  ASSERT_EQ(bench.device.LastResult().Code, 0) << bench.device.LastResult().Text;
  // Controller 2 is another box: controller 1 still holds its own bytes.
  bench.sim.WriteMemory(sim::TSimMemory::Config, kAt, mine);
  bench.sim.SetAddress(1);
  bench.device.SetDeviceId(1);
  ASSERT_TRUE(bench.device.HeldImageSure());
  EXPECT_EQ(HexToBytes(bench.device.HeldImage()).substr(kAt, 4), mine);
}

// "Подтвердить" numbers the bases as the controller keeps them once written.
TEST(ControllerImage, ConfirmedBasesAreNumberedAsTheWrittenControllerKeepsThem) {
  TBasesBench bench;
  bench.Read();
  bench.TakeBaseOneOutAndWrite();
  const TOkv33042LKXEprom& e = *bench.device.Eprom();
  EXPECT_EQ(e.Bases[0].MaxRecords, 60);
  EXPECT_EQ(e.Bases[1].MaxRecords, 100);
  EXPECT_EQ(e.Bases[2].DatabaseType, kBaseUnused);
  // A base taken into use again comes after them and leaves them their numbers.
  TOkv33042LKXEprom copy;
  copy.Assign(e);
  EditBases(copy, TakeABaseIntoUse);
  EXPECT_EQ(copy.Bases[0].MaxRecords, 60);
  EXPECT_EQ(copy.Bases[1].MaxRecords, 100);
  EXPECT_EQ(copy.Bases[2].DatabaseType, kBasePeriodic);
}

// Every command a user starts on a base: its name, what it sends and where
// its base byte stands in the parameters (hex characters).
struct TBaseCommand {
  const char* Name;
  uint8_t Code;
  size_t At;
  std::function<void(TBasesBench&, int)> Run;
};

std::vector<TBaseCommand> BaseCommands() {
  const auto reader = [](TBasesBench& b) { return TDeviceRecordReader(*b.context.CurrentDevice(), &b.progress); };
  return {
      {"viewer: current record", 0x83, 0,
       [reader](TBasesBench& b, int B) {
         int n = 0;
         reader(b).ReadCurrentNumber(B, 0, n);
       }},
      {"viewer: record", 0x85, 0,
       [reader](TBasesBench& b, int B) {
         std::unique_ptr<TOkvRecord> record;
         std::string raw;
         reader(b).ReadRecord(B, 0, 0, false, record, raw);
       }},
      {"record check", 0x92, 0, [](TBasesBench& b, int B) { TestArchive(*b.context.CurrentDevice(), B, nullptr); }},
      {"clearing", 0xB2, 2,
       [](TBasesBench& b, int B) {
         struct : TBaseCommandsUi {
           void Beep() override {}
           TAdapterChoice ChooseAdaptersToClear(int, std::string&) override { return TAdapterChoice::All; }
           bool ChooseAdaptersToCollect(int, std::string&) override { return false; }
         } ui;
         ClearDatabases(b.context, B + 1, ui);
       }},
      {"record forming", 0x16, 4, [](TBasesBench& b, int B) { MakeNewRecords(b.context, static_cast<uint8_t>(1u << B)); }},
      {"sender record number", 0x17, 0,
       [](TBasesBench& b, int B) {
         TServiceWindows windows;
         windows.InputQuery = [](const std::string&, const std::string&, std::string& Value) {
           Value = "1";
           return true;
         };
         SenderRecordAction(b.context, windows, B + 1);
       }},
  };
}

// What the user was told last (a box, else the device's result), without the
// line break a box adds.
std::string Said(const TBasesBench& b, const TOkv33042LKX& device) {
  std::string said = !b.ui.Shown.empty() ? b.ui.Shown.back().Text : device.LastResult().Text;
  while (!said.empty() && (said.back() == '\r' || said.back() == '\n')) said.pop_back();
  return said;
}

// The slot byte a command names, or "" when none of that code was sent.
std::string NamedSlot(const TBasesBench& b, const TBaseCommand& c) {
  const std::vector<std::string> sent = b.Sent(c.Code);
  if (sent.empty()) return {};
  // Record forming names its bases as a mask: bit 0 is slot 0.
  if (c.Code == 0x16) return sent.back().substr(c.At, 2) == "01" ? "00" : sent.back().substr(c.At, 2) == "02" ? "01" : "??";
  return sent.back().substr(c.At, 2);
}

TEST(ControllerImage, BaseCommandsNameTheSlotHoldingTheBaseOrAreRefusedFirst) {
  TBasesBench bench;
  bench.Read();
  bench.TakeBaseOneOutAndWrite();
  for (const TBaseCommand& c : BaseCommands()) {
    SCOPED_TRACE(c.Name);
    for (const auto& [base, slot] : {std::pair{0, "00"}, std::pair{1, "01"}}) {
      bench.sim.ClearRequests();
      bench.ui.Shown.clear();
      c.Run(bench, base);
      EXPECT_EQ(NamedSlot(bench, c), slot) << "base " << base + 1;
      // The program knows what it wrote: nothing is read to check it.
      EXPECT_TRUE(bench.Sent(0x07).empty());
    }
  }

  // A base taken into use again and not written: refused, nothing sent.
  EditBases(*bench.device.Eprom(), TakeABaseIntoUse);
  for (const TBaseCommand& c : BaseCommands()) {
    SCOPED_TRACE(c.Name);
    bench.sim.ClearRequests();
    bench.ui.Shown.clear();
    c.Run(bench, 2);
    EXPECT_TRUE(bench.sim.Requests().empty());
    const std::string said = Said(bench, bench.device);
    EXPECT_EQ(said.rfind("База 3 в регистратор не записана: запишите в него конфигурацию", 0), 0u) << said;
  }
}

// The program started again with the user's file, which still has the daily
// base first: the controller keeps the hourly one in slot 0. Nothing but the
// slot's descriptor is read, and every command says what differs.
TEST(ControllerImage, AfterARestartWithAnotherConfigurationBaseCommandsSayWhatTheControllerHolds) {
  TBasesBench bench;
  const std::string file = bench.dir.File("F.map");
  bench.Read(file);
  bench.TakeBaseOneOutAndWrite();
  bench.device.SetPort(nullptr);
  TOkv33042LKX restarted;
  restarted.SetPort(&bench.port);
  restarted.SetDeviceId(1);
  restarted.SetTimeOutMs(sim::kReplyTimeOutMs);
  restarted.Transactions = 2;
  restarted.SetBlockSize(248);
  restarted.LoadImageFromFile(file);
  ASSERT_EQ(restarted.LastResult().Code, 0);
  bench.context.SetCurrentDevice(&restarted);
  for (const TBaseCommand& c : BaseCommands()) {
    SCOPED_TRACE(c.Name);
    bench.sim.ClearRequests();
    bench.ui.Shown.clear();
    c.Run(bench, 0);
    for (const auto& r : bench.sim.Requests()) EXPECT_EQ(r.Code(), 0x07) << r.CommandHex;
    const std::string said = Said(bench, restarted);
    EXPECT_EQ(said,
              "Регистратор хранит другую конфигурацию баз: у базы 1 в регистраторе 60 записей, в открытой "
              "конфигурации — 30. Считайте конфигурацию из регистратора или запишите в него открытую, затем "
              "повторите команду");
  }
  bench.context.SetCurrentDevice(&bench.device);
  restarted.SetPort(nullptr);
  bench.device.SetPort(&bench.port);
}

}  // namespace
