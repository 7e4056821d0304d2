// What the program believes the simulated controller holds, tried as a user
// goes about it: a controller holding three periodic bases (1 daily with 30
// records, 2 hourly, 3 per minute) is read; base 1 is taken out of use and
// "Подтвердить" numbers the others 1 and 2, as the written controller keeps
// them. Then the partial write compares with what the controller holds (or
// refuses by name), and every base command either names the slot that holds
// the chosen base or is refused before it is sent, saying why.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base_service.h"
#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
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

// The first offset (from At) where A and B differ, -1 when they do not.
long FirstDifferenceAt(const std::string& A, const std::string& B, long At = 0) {
  const auto [a, b] = std::mismatch(A.begin(), A.end(), B.begin(), B.end());
  return a == A.end() && b == B.end() ? -1 : At + (a - A.begin());
}

// The user's answers to the clearing's choice: the whole base.
struct TClearWholeBasesUi : TBaseCommandsUi {
  void Beep() override {}
  TAdapterChoice ChooseAdaptersToClear(int, std::string&) override { return TAdapterChoice::All; }
  bool ChooseAdaptersToCollect(int, std::string&) override { return false; }
};

// The controller's EPROM equals Built, the password bytes aside.
void ExpectControllerHolds(const sim::TOkvSimulator& Sim, const std::string& Built) {
  ASSERT_GT(Built.size(), static_cast<size_t>(kPasswordEnd));
  const std::string held = Sim.ReadMemory(sim::TSimMemory::Config, 0, Built.size());
  EXPECT_EQ(FirstDifferenceAt(held.substr(0, kPasswordFirst), Built.substr(0, kPasswordFirst)), -1);
  EXPECT_EQ(FirstDifferenceAt(held.substr(kPasswordEnd), Built.substr(kPasswordEnd), kPasswordEnd), -1);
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
  void ExpectControllerHoldsTheBuild() { ExpectControllerHolds(sim, Built()); }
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
// leaves controller 1 as it was: its partial write still makes it hold the build.
TEST(ControllerImage, AWriteToAnotherControllerLeavesTheFirstOnesPartialWriteWhole) {
  TBasesBench bench;
  bench.Read();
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
  bench.device.Eprom()->Bases[1].MaxRecords = 61;
  EXPECT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0) << bench.device.LastResult().Text;
  bench.ExpectControllerHoldsTheBuild();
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
         TClearWholeBasesUi ui;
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

// A request that only asks: the gate's version (0A) and serial number (09),
// or a read of the EPROM (07).
bool Asks(const sim::TSimRequest& r) { return r.Code() == 0x07 || r.Code() == 0x0A || r.Code() == 0x09; }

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
      // What it wrote is not taken for what the controller holds: it is asked
      // first, after the gate's questions of a command that changes the
      // controller (a record is read on what the showing of its base asked).
      const auto requests = bench.sim.Requests();
      const auto first = std::find_if(requests.begin(), requests.end(),
                                      [](const sim::TSimRequest& r) { return r.Code() != 0x0A && r.Code() != 0x09; });
      ASSERT_NE(first, requests.end());
      if (c.Code != 0x85) EXPECT_EQ(first->Code(), 0x07);
    }
  }

  // A base taken into use again and not written: refused, nothing but reads sent.
  EditBases(*bench.device.Eprom(), TakeABaseIntoUse);
  for (const TBaseCommand& c : BaseCommands()) {
    SCOPED_TRACE(c.Name);
    bench.sim.ClearRequests();
    bench.ui.Shown.clear();
    c.Run(bench, 2);
    for (const auto& r : bench.sim.Requests()) EXPECT_TRUE(Asks(r)) << r.CommandHex;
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
    for (const auto& r : bench.sim.Requests()) EXPECT_TRUE(Asks(r)) << r.CommandHex;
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


// ------------------------------------------------ what the controller holds

// The user's configuration of the partial write's table: eight adapters at
// addresses 1..8, base 1 periodic over the first two (100 records), a
// sender whose connect frame asks "41510D" with a time-out of 20 (1000 ms),
// and an analysis program of 20 bytes in the EPROM.
constexpr int kProgramAt = 0x1000;

void UsersConfiguration(TOkv33042LKXEprom& e) {
  configtest::FillCleanImage(e);
  while (e.Adapters.size() < 8) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  for (int a = 0; a < 8; ++a) e.GetSeriesAdapter(a)->NetAddr = static_cast<uint8_t>(a + 1);
  e.Sender.PeriodCount = 1;
  e.Sender.CircleFirst = e.Sender.CircleLast = e.Sender.DataFrame = 0x40;
  e.Sender.ConnectFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41510D", .Answer = "4F4B"});
  e.Sender.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41", .Answer = "42"});
  e.Sender.FramesAddress = 0x800;
  e.ProgramDesc.MemoryKind = kMemEprom;
  e.ProgramDesc.ProgramAddress = kProgramAt;
  e.ProgramDesc.ProgramSize = 20;
  e.ProgramDesc.ProgramText = "A1B2C3D4E5F60718293A4B5C6D7E8F9001122334";
  LayoutBaseMemory(e);
}

// The differences no checksum of the image covers, each as a user makes it.
enum class TDifference { SenderRequest, FrameTimeOut, SwappedAddresses, ProgramBytes };

const char* NameOf(TDifference D) {
  switch (D) {
    case TDifference::SenderRequest: return "the sender's connect request 41540D";
    case TDifference::FrameTimeOut: return "the connect frame's time-out 40";
    case TDifference::SwappedAddresses: return "adapters 1 and 2 with their addresses swapped";
    case TDifference::ProgramBytes: return "one byte of the analysis program";
  }
  return "";
}

void Make(TDifference D, TOkv33042LKXEprom& e) {
  switch (D) {
    case TDifference::SenderRequest: e.Sender.ConnectFrames[0].Request = "41540D"; break;
    case TDifference::FrameTimeOut: e.Sender.ConnectFrames[0].Timeout = 40; break;
    case TDifference::SwappedAddresses:
      std::swap(e.GetSeriesAdapter(0)->NetAddr, e.GetSeriesAdapter(1)->NetAddr);
      break;
    case TDifference::ProgramBytes: e.ProgramDesc.ProgramText.replace(6, 2, "FF"); break;
  }
}

struct TImageBench : configtest::TConfigBench {
  TImageBench() {
    SetMemoryLayoutCheck(&check);
    device.KeepLoadedImage = true;
  }
  ~TImageBench() { SetMemoryLayoutCheck(nullptr); }

  // The controller holds Source as a full write leaves it, program included.
  void Hold(TOkv33042LKX& Source) {
    Install(Source);
    const TProgrammDesc& p = Source.Eprom()->ProgramDesc;
    sim.WriteMemory(sim::TSimMemory::Config, static_cast<uint32_t>(p.ProgramAddress), HexToBytes(p.ProgramText));
  }
  std::string Built() {
    std::string text;
    device.BuildImage(text);
    return HexToBytes(text.substr(0, 2 * static_cast<size_t>(device.ConfigurationEnd(text))));
  }
  // The controller holds the build, password bytes aside, and its program;
  // read afresh, it gives the user's configuration.
  void ExpectControllerHoldsTheUsersConfiguration() {
    const std::string built = Built();
    ExpectControllerHolds(sim, built);
    const std::string held = sim.ReadMemory(sim::TSimMemory::Config, 0, built.size());
    const TProgrammDesc& p = device.Eprom()->ProgramDesc;
    EXPECT_EQ(hex::FromBytes(sim.ReadMemory(sim::TSimMemory::Config, kProgramAt, 20)), p.ProgramText);
    TOkv33042LKX fresh;
    fresh.ParseImage(hex::FromBytes(held), 0);
    ASSERT_EQ(fresh.LastResult().Code, 0) << fresh.LastResult().Text;
    std::string again;
    fresh.BuildImage(again);
    const std::string back = HexToBytes(again);
    ASSERT_GE(back.size(), built.size());
    EXPECT_EQ(FirstDifferenceAt(back.substr(0, kPasswordFirst), built.substr(0, kPasswordFirst)), -1);
    EXPECT_EQ(FirstDifferenceAt(back.substr(kPasswordEnd, built.size() - kPasswordEnd), built.substr(kPasswordEnd),
                                kPasswordEnd),
              -1);
  }
  size_t Writes() const {
    size_t n = 0;
    for (const auto& r : sim.Requests()) n += r.Code() == 0x08;
    return n;
  }
  // Block Cut of the writes goes wrong: Lost, the controller takes it and the
  // answer never comes right; otherwise it refuses it. Cut 0: none does.
  void CutTheWriteAt(size_t Cut, bool Lost) {
    const auto write = sim.Handler(0x08);
    auto blocks = std::make_shared<size_t>(0);
    sim.RegisterCommand(0x08, [write, blocks, Cut, Lost](sim::TOkvSimulator& s, const sim::TSimRequest& r) {
      if (++*blocks != Cut) return write(s, r);
      if (Lost) write(s, r);
      return sim::TSimReply{2, {}, false};
    });
  }
  TLayoutsCheck check;
};

// The user's configuration with a difference and adapters 3..6 at new addresses.
void EditForTheCut(TDifference D, TOkv33042LKXEprom& e) {
  Make(D, e);
  for (int a = 2; a < 6; ++a) e.GetSeriesAdapter(a)->NetAddr = static_cast<uint8_t>(e.GetSeriesAdapter(a)->NetAddr + 100);
}

TEST(ControllerImage, APartialWriteThatSaysOkLeavesTheControllerHoldingTheBuild) {
  const std::vector<TDifference> differences = {TDifference::SenderRequest, TDifference::FrameTimeOut,
                                                TDifference::SwappedAddresses, TDifference::ProgramBytes};
  for (const TDifference d : differences) {
    SCOPED_TRACE(NameOf(d));
    {
      SCOPED_TRACE("written whole elsewhere; restart, the file loaded, base 1's records 100 -> 120");
      TImageBench bench;
      TOkv33042LKX users, held;
      UsersConfiguration(*users.Eprom());
      UsersConfiguration(*held.Eprom());
      Make(d, *held.Eprom());
      bench.Hold(held);
      const std::string file = bench.dir.File("F.map");
      users.SaveImageToFile(file);
      bench.device.LoadImageFromFile(file);
      ASSERT_EQ(bench.device.LastResult().Code, 0) << bench.device.LastResult().Text;
      bench.device.Eprom()->ProgramDesc.ProgramText = users.Eprom()->ProgramDesc.ProgramText;
      bench.device.Eprom()->Bases[0].MaxRecords = 120;
      EXPECT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0) << bench.device.LastResult().Text;
      bench.ExpectControllerHoldsTheUsersConfiguration();
    }
    // How many blocks the whole partial write of the edit takes.
    size_t blocks = 0;
    {
      TImageBench bench;
      TOkv33042LKX users;
      UsersConfiguration(*users.Eprom());
      bench.Hold(users);
      ASSERT_EQ(ReadControllerConfiguration(bench.context), 0) << bench.device.LastResult().Text;
      EditForTheCut(d, *bench.device.Eprom());
      bench.sim.ClearRequests();
      ASSERT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0) << bench.device.LastResult().Text;
      blocks = bench.Writes();
      ASSERT_GE(blocks, 6u);
    }
    enum class TThen { ByHand, FileReload, Redone };
    for (const size_t cut : {size_t{2}, size_t{5}, blocks})
      for (const TThen then : {TThen::ByHand, TThen::FileReload, TThen::Redone}) {
        SCOPED_TRACE("cut at block " + std::to_string(cut) + " of " + std::to_string(blocks) + ", then " +
                     (then == TThen::ByHand ? "undone by hand" : then == TThen::FileReload ? "the file reloaded" : "redone"));
        TImageBench bench;
        TOkv33042LKX users;
        UsersConfiguration(*users.Eprom());
        bench.Hold(users);
        const std::string file = bench.dir.File("F.map");
        ASSERT_EQ(ReadControllerConfiguration(bench.context), 0) << bench.device.LastResult().Text;
        bench.device.SaveImageToFile(file);
        TOkv33042LKXEprom read;
        read.Assign(*bench.device.Eprom());
        EditForTheCut(d, *bench.device.Eprom());
        bench.CutTheWriteAt(cut, cut != 5);
        EXPECT_NE(PartialWriteConfiguration(bench.context, bench.suite), 0);
        bench.CutTheWriteAt(0, false);
        if (then == TThen::ByHand) bench.device.Eprom()->Assign(read);
        if (then == TThen::FileReload) {
          bench.device.LoadImageFromFile(file);
          ASSERT_EQ(bench.device.LastResult().Code, 0) << bench.device.LastResult().Text;
          bench.device.Eprom()->ProgramDesc.ProgramText = read.ProgramDesc.ProgramText;
        }
        EXPECT_EQ(PartialWriteConfiguration(bench.context, bench.suite), 0) << bench.device.LastResult().Text;
        bench.ExpectControllerHoldsTheUsersConfiguration();
      }
  }
}

// The controller behind the link after "порт активен" is cleared and ticked
// again: the one read, or another one in its place.
enum class TBehind { TheSame, AnotherSerial, SameSerialAnotherImage };

TEST(ControllerImage, ALinkReopenedIsAskedWhoAndWhatItHoldsBeforeAnythingIsSentToABase) {
  struct TAction {
    const char* Name;
    std::function<void(TBasesBench&)> Run;
    uint8_t Code;  // what it sends to a base
  };
  TClearWholeBasesUi clearUi;
  const std::vector<TAction> actions = {
      {"partial write of base 3's records 45",
       [](TBasesBench& b) {
         b.device.Eprom()->Bases[2].MaxRecords = 45;
         LayoutBaseMemory(*b.device.Eprom());
         PartialWriteConfiguration(b.context, b.suite);
       },
       0x08},
      {"viewer, base 1",
       [](TBasesBench& b) {
         int n = 0;
         TDeviceRecordReader(b.device, &b.progress).ReadCurrentNumber(0, 0, n);
       },
       0x83},
      {"clearing \"Все\"",
       [&clearUi](TBasesBench& b) {
         b.ui.Answer = mb::IdYes;
         ClearDatabases(b.context, 0, clearUi);
       },
       0xB2},
  };
  for (const TBehind behind : {TBehind::TheSame, TBehind::AnotherSerial, TBehind::SameSerialAnotherImage})
    for (const TAction& action : actions) {
      SCOPED_TRACE(std::string(action.Name) + (behind == TBehind::TheSame         ? ", the same controller"
                                               : behind == TBehind::AnotherSerial ? ", controller 777 of two bases"
                                                                                  : ", the same serial, two bases"));
      TBasesBench bench;
      bench.Read();
      if (behind != TBehind::TheSame) {
        // Two bases, base 1 hourly with 50 records.
        TOkv33042LKX other;
        ThreeBases(*other.Eprom());
        TOkv33042LKXEprom& e = *other.Eprom();
        e.Bases[2].DatabaseType = kBaseUnused;
        e.Bases[0].MaxRecords = 50;
        e.Bases[0].PeriodUnit = 3;
        LayoutBaseMemory(e);
        const uint16_t serial = behind == TBehind::AnotherSerial ? 777 : configtest::kSerial;
        e.SerialNumber = serial;
        std::string text;
        other.BuildImage(text);
        ASSERT_FALSE(text.empty()) << other.LastResult().Text;
        bench.sim.ReplaceController(serial, HexToBytes(text));
      }
      bench.port.SetActive(false);
      bench.port.SetActive(true);
      ASSERT_TRUE(bench.port.Active());
      bench.sim.ClearRequests();
      bench.ui.Shown.clear();
      action.Run(bench);
      const std::string said = Said(bench, bench.device);
      const bool writes = action.Code == 0x08;
      if (behind == TBehind::TheSame || (writes && behind == TBehind::SameSerialAnotherImage)) {
        EXPECT_FALSE(bench.Sent(action.Code).empty()) << said;
        if (writes) {
          EXPECT_EQ(bench.device.LastResult().Code, 0) << said;
          bench.ExpectControllerHoldsTheBuild();
        }
        continue;
      }
      EXPECT_TRUE(bench.Sent(action.Code).empty());
      EXPECT_TRUE(bench.Sent(0x08).empty());
      // Refused by name: the other controller, by the commands that change
      // it (the writes and the base commands alike); a read, or the same
      // controller with other bases, by what its base holds there.
      const std::string other = std::string(writes ? "Частичная запись не выполнена: " : "Обнуление баз данных не выполнено: ") +
                                "к порту подключён регистратор N 777, а открыта конфигурация регистратора N 4660";
      const std::string named = behind == TBehind::AnotherSerial && action.Code != 0x83
                                    ? other
                                    : "Регистратор хранит другую конфигурацию баз: у базы 1 в регистраторе 50 записей";
      EXPECT_EQ(said.rfind(named, 0), 0u) << said;
    }
}

// "Все" checks every base before it clears one: a base in use but not
// written refuses them all, and nothing is sent to a base.
TEST(ControllerImage, ClearingAllIsRefusedWholeWhenOneBaseIsNotWritten) {
  TBasesBench bench;
  bench.Read();
  EditBases(*bench.device.Eprom(), TakeABaseIntoUse);
  TClearWholeBasesUi ui;
  bench.ui.Answer = mb::IdYes;
  bench.sim.ClearRequests();
  ClearDatabases(bench.context, 0, ui);
  EXPECT_TRUE(bench.Sent(0xB2).empty());
  const std::string said = Said(bench, bench.device);
  EXPECT_EQ(said.rfind("База 4 в регистратор не записана", 0), 0u) << said;
}

// A base the controller keeps daily is not viewed as the hourly one the file says.
TEST(ControllerImage, AnotherScheduleIsADifferenceOfTheBase) {
  TBasesBench bench;
  bench.Read();
  bench.device.Eprom()->Bases[0].PeriodUnit = 3;
  bench.sim.ClearRequests();
  int n = 0;
  EXPECT_EQ(TDeviceRecordReader(bench.device, &bench.progress).ReadCurrentNumber(0, 0, n), 1);
  EXPECT_TRUE(bench.Sent(0x83).empty());
  EXPECT_EQ(bench.device.LastResult().Text,
            "Регистратор хранит другую конфигурацию баз: расписание базы 1 в регистраторе другое: период: сутки, "
            "опросов: 1, в открытой конфигурации — период: час, опросов: 1. Считайте конфигурацию из регистратора "
            "или запишите в него открытую, затем повторите команду");
}

// «Проверка записей архивов» names the controller that answered first, as
// the base viewer names it: controller 777 holding the same bases is said and
// tested; a 3304.2LK with the same serial number and bases is refused before
// its records are asked for (no 92). The panel names either.
TEST(ControllerImage, TheArchiveTestNamesTheControllerThatAnsweredFirst) {
  for (const bool lk : {false, true}) {
    SCOPED_TRACE(lk ? "3304.2LK" : "777");
    TBasesBench bench;
    bench.Read();
    bench.ui.Shown.clear();
    if (lk) {
      {
        std::lock_guard lock(bench.controller.Service->Mutex);
        bench.controller.Service->Version = "24.16";
      }
      bench.sim.SetVersionText("24.16");
    } else {
      bench.sim.ReplaceController(777, bench.sim.ReadMemory(sim::TSimMemory::Config, 0,
                                                            bench.sim.MemorySize(sim::TSimMemory::Config)));
    }
    bench.sim.ClearRequests();
    TArchiveTestResult result;
    const bool tested = TestConnectedArchive(bench.context, 0, nullptr, result);
    ASSERT_FALSE(bench.ui.Shown.empty());
    ASSERT_TRUE(bench.context.Connected.Known);
    if (lk) {
      EXPECT_FALSE(tested);
      EXPECT_NE(bench.ui.Shown.back().Text.find("К порту подключён регистратор 3304.2LK (версия 24.16)"),
                std::string::npos)
          << bench.ui.Shown.back().Text;
      EXPECT_TRUE(bench.Sent(0x92).empty());
      EXPECT_EQ(bench.context.Connected.Serial, configtest::kSerial);
    } else {
      EXPECT_TRUE(tested);
      EXPECT_EQ(bench.ui.Shown.front().Text, OtherControllerNotice(777, configtest::kSerial));
      EXPECT_FALSE(bench.Sent(0x92).empty());
      EXPECT_EQ(bench.context.Connected.Serial, 777);
    }
  }
}

}  // namespace
