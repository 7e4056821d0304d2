// Reading a configuration from the simulated controller and the image check
// with its report-repair-recheck loop.
#include <gtest/gtest.h>

#include <algorithm>

#include "adapters/adapter_classes.h"
#include "adapters/adapter_registry.h"
#include "adapters/custom_adapter.h"
#include "adapters/mercury_archive_adapters.h"
#include "adapters/series_adapter.h"
#include "app/config_read.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "app/config_sim_bench.h"
#include "app/memory_layout.h"
#include "app/service_commands.h"
#include "app/service_windows_core.h"

namespace {

using configtest::TConfigBench;

// An image with `count` adapters of type 1 whose parameters are all off.
void PlainAdapters(TOkv33042LKXEprom& e, int count) {
  // Slots are cleared first so that the new adapters get the indexes 0 to count - 1, which the
  // mask bits of the tests refer to.
  e.ClearAdapters();
  for (int i = 0; i < count; ++i) {
    auto a = CreateAdapterOfType(1, &e);
    // With every row off an adapter adds no value bytes, so the record length a test needs comes
    // from what SelectSize turns on.
    for (TAdapterParameter& p : a->Parameters) p.Selected = 0;
    e.Adapters.push_back(std::move(a));
  }
}

// Turns on row 0 with a value of `size` bytes. The size is stored in one byte, so it must be 0 to
// 255; an adapter without parameter rows makes the reference cast throw.
void SelectSize(TCustomAdapter& adapter, int size) {
  auto& parameters = dynamic_cast<TParametersAdapter&>(adapter);
  parameters.ParamCount = std::max(parameters.ParamCount, 1);  // row 0 is one of the adapter's rows
  auto& p = parameters.Parameters[0];
  p.Selected = 1;
  p.Size = static_cast<uint8_t>(size);
}

// Runs the check with its last argument false and returns the messages. Pass `clean` where the
// result matters by itself: an image can fail without any message, as the empty slot test shows.
std::vector<std::string> Validate(TOkv33042LKXEprom& e, bool* clean = nullptr) {
  std::vector<std::string> messages;
  const bool ok = ValidateImage(e, messages, false);
  if (clean != nullptr) *clean = ok;
  return messages;
}

// The highest bit set is 9, so the base needs 9 + 1 = 10 adapters although only two are in the
// mask. Both 9 and 11 are refused: the declared count must be equal, not just large enough.
TEST(ValidateImage, AdapterCountOfThePeriodicBaseFollowsTheHighestMaskBit) {
  struct Case {
    int declared;
    bool message;
  };
  for (const Case c : {Case{10, false}, Case{9, true}, Case{11, true}}) {
    TOkv33042LKXEprom e;
    PlainAdapters(e, 10);
    TDatabaseDesc& d = e.Bases[0];
    d.DatabaseType = kBasePeriodic;
    d.AdapterMask[0] = 0x01;  // adapter 0
    d.AdapterMask[1] = 0x02;  // adapter 9
    d.MaxAdapters = c.declared;
    // Long enough for adapters whose rows are all off, so the record length check stays quiet and
    // the adapter count is the one possible message.
    d.RecordLength = 100;
    const auto messages = Validate(e);
    // The message ends with the base number counted from 1, so Bases[0] is reported as "1".
    const bool has = std::find(messages.begin(), messages.end(), std::string(kAdapterCountMessage) + "1") != messages.end();
    EXPECT_EQ(has, c.message) << c.declared;
    EXPECT_EQ(messages.size(), c.message ? 1u : 0u) << c.declared;
  }
}

// The limit applies to the length the adapters need. 108 * 255 + 86 = 27626 bytes of values, with
// 8 + 14 more, give 27648 and pass; a last size of 87 gives 27649 and is refused.
TEST(ValidateImage, RecordLengthUpTo27648) {
  // 109 adapters: 8 bytes of time fields, 14 flag bytes, 27626 bytes of values.
  for (const int last : {86, 87}) {
    TOkv33042LKXEprom e;
    PlainAdapters(e, 109);
    for (int i = 0; i < 108; ++i) SelectSize(*e.GetAdapter(i), 255);
    SelectSize(*e.GetAdapter(108), last);
    TDatabaseDesc& d = e.Bases[0];
    d.DatabaseType = kBaseOnChange;
    d.DateFieldCount = 6;
    // Sets bits 0 to 108: bytes 0 to 12 become 0xFF and byte 13 gets its five low bits, 0x1F. That
    // makes the 14 flag bytes of the sum above.
    for (int a = 0; a < 109; ++a) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << (a % 8));
    d.MaxAdapters = 109;
    // Covers the need in both rounds, 27648 and 27649, so a refusal comes from the upper limit and
    // not from a declared length that is too short.
    d.RecordLength = 27649;
    bool clean = false;
    const auto messages = Validate(e, &clean);
    if (last == 86) {
      EXPECT_TRUE(clean) << ::testing::PrintToString(messages);
    } else {
      EXPECT_EQ(messages, std::vector<std::string>{std::string(kRecordLengthMessage) + "1"});
    }
  }
  // A record length below what the adapters need is refused too.
  TOkv33042LKXEprom e;
  PlainAdapters(e, 1);
  SelectSize(*e.GetAdapter(0), 4);
  TDatabaseDesc& d = e.Bases[0];
  d.DatabaseType = kBasePeriodic;
  d.DateFieldCount = 6;
  d.AdapterMask[0] = 1;
  d.MaxAdapters = 1;
  d.RecordLength = 12;  // 8 + 4 + 1 = 13 needed
  EXPECT_EQ(Validate(e), std::vector<std::string>{std::string(kRecordLengthMessage) + "1"});
  // Exactly the needed length is enough; the lower bound is inclusive.
  d.RecordLength = 13;
  EXPECT_TRUE(Validate(e).empty());
}

TEST(ValidateImage, BufferAddressAndArchiveDepthOfEveryBase) {
  TOkv33042LKXEprom e;
  // 4097 is 0x1001, one past a multiple of 100H (256).
  e.Bases[4].BufferAddress = 4097;  // unused, still checked
  e.Bases[5].DatabaseType = kBaseArchive;
  // An archive base must hold at least one record. Its address is a proper multiple of 100H, so
  // base 6 gets no address message.
  e.Bases[5].MaxRecords = 0;
  e.Bases[5].BufferAddress = 0x1500;
  e.Bases[7].BufferAddress = 0x1600;
  // Base 6 alone in use: the write would make it base 1, which is asked to be confirmed.
  EXPECT_EQ(Validate(e), (std::vector<std::string>{"База 5: адрес буфера должен быть кратен 100H",
                                                   "База 6: количество записей в архивной базе должно быть более 0",
                                                   "Между используемыми базами есть неиспользуемая: регистратор хранит "
                                                   "базы подряд, и при записи база 6 станет базой 1. Подтвердите новые "
                                                   "номера в настройке баз данных"}));
}

// The failure is told by the return value alone, and the check stops at that base, so the faulty
// address of base 2 adds no message.
TEST(ValidateImage, MaskBitOnAnEmptySlotFailsWithoutAMessage) {
  TOkv33042LKXEprom e;
  PlainAdapters(e, 3);
  // Resetting the pointer keeps the slot, so adapter 2 does not move down into index 1.
  e.Adapters[1].reset();
  e.Bases[0].DatabaseType = kBasePeriodic;
  e.Bases[0].AdapterMask[0] = 0x02;
  // Agrees with the highest mask bit, 1, so the adapter count is not what fails.
  e.Bases[0].MaxAdapters = 2;
  e.Bases[1].BufferAddress = 7;  // never reached
  // Starts as true, so the false expected below can come only from the check.
  bool clean = true;
  EXPECT_TRUE(Validate(e, &clean).empty());
  EXPECT_FALSE(clean);
}

// Required rows are checked for the adapter itself: no base is set up here, yet turning row 11 off
// gives a message.
TEST(ValidateImage, RequiredParametersOfArchiveMeters) {
  // A described archive meter cannot be polled without its slice row.
  TOkv33042LKXEprom e;
  e.Adapters.push_back(CreateAdapterOfType(57, &e));
  auto& adapter = dynamic_cast<TParametersAdapter&>(*e.GetAdapter(0));
  // Stops the test before row 11 is indexed if the type has no such row.
  ASSERT_GT(adapter.ParamCount, 11);
  adapter.Parameters[11].Selected = 1;
  EXPECT_TRUE(Validate(e).empty());
  adapter.Parameters[11].Selected = 0;
  EXPECT_EQ(Validate(e), std::vector<std::string>{"Выключен обязательный параметр \"" + adapter.Parameters[11].Name +
                                                  "\" адаптера " + adapter.Caption()});
}

// An archive meter whose rows are not written: every registry type has its rows
// now, so a class of the test's own stands for a type added without them.
constinit const TAdapterClassInfo kUndescribedArchiveClass = {
    .Name = "TUndescribedArchiveTest",
    .Parent = &TMercury230ARTArch30mClass,
    .Construct = ConstructAdapter<TMercury230ARTArch30m>,
    .Caption = "Без описания",
    .Described = false,
};

TEST(ValidateImage, TypesWithoutRowsAreNotJudged) {
  // Such a type keeps its raw masks and has no row to judge: the image passes
  // although its described parent could not be polled without row 11.
  TOkv33042LKXEprom e;
  // Built from the class record directly, as this class is defined in the test. The image is
  // passed as its owner just as for the registry types.
  std::unique_ptr<TCustomAdapter> adapter = CreateAdapter(&kUndescribedArchiveClass, &e);
  ASSERT_TRUE(adapter);
  // Confirms that the flag of the test's class record is the one that counts, and not that of its
  // described parent; otherwise the rest would test another case.
  ASSERT_FALSE(dynamic_cast<TOkv33042SeriesAdapter&>(*adapter).IsDescribed());
  // Turns off row 11 among the others, the state that is refused for the described type 57 in the
  // test above.
  for (TAdapterParameter& p : dynamic_cast<TParametersAdapter&>(*adapter).Parameters) p.Selected = 0;
  e.Adapters.push_back(std::move(adapter));
  bool clean = false;
  EXPECT_EQ(Validate(e, &clean), std::vector<std::string>{});
  EXPECT_TRUE(clean);
}

// Here the required row is number 10 and is selected when the adapter is created, so a new adapter
// passes until the row is turned off.
TEST(ValidateImage, SliceArchiveOfSET4TMNeedsItsMemoryAddress) {
  TOkv33042LKXEprom e;
  e.Adapters.push_back(CreateAdapterOfType(55, &e));
  auto& adapter = dynamic_cast<TParametersAdapter&>(*e.GetAdapter(0));
  EXPECT_TRUE(Validate(e).empty()) << "selected from the start";
  adapter.Parameters[10].Selected = 0;
  EXPECT_EQ(Validate(e), std::vector<std::string>{"Выключен обязательный параметр \"Адрес памяти\" адаптера " +
                                                  adapter.Caption()});
}

// The same rule for type 79, whose required row is number 11 and is also on from creation.
TEST(ValidateImage, MonthlyArchiveOfSAE1NeedsItsIndex) {
  TOkv33042LKXEprom e;
  e.Adapters.push_back(CreateAdapterOfType(79, &e));
  auto& adapter = dynamic_cast<TParametersAdapter&>(*e.GetAdapter(0));
  EXPECT_TRUE(Validate(e).empty()) << "selected from the start";
  adapter.Parameters[11].Selected = 0;
  EXPECT_EQ(Validate(e), std::vector<std::string>{"Выключен обязательный параметр \"Индекс\" адаптера " +
                                                  adapter.Caption()});
}

// The layout checker the archive base tools install.
class TFakeLayout : public TMemoryLayoutCheck {
 public:
  // Installs itself for the lifetime of the object. The destructor has to take the pointer back,
  // or later tests would call a checker that no longer exists.
  TFakeLayout() { SetMemoryLayoutCheck(this); }
  ~TFakeLayout() override { SetMemoryLayoutCheck(nullptr); }
  bool CheckMemoryLayout(TOkv33042LKEprom&, std::vector<std::string>& Messages, bool Place) override {
    Places.push_back(Place);
    for (const auto& m : Add) Messages.push_back(m);
    // Reports success exactly when it added no message, so the result and the list agree.
    return Add.empty();
  }
  std::vector<std::string> Add;
  // The Place argument of each call in order; its length is also the number of calls.
  std::vector<bool> Places;
};

// Three faults, one for each stage. A descriptor or layout message does not end the check: the
// later stages still add theirs, so one report can show all of them.
TEST(ValidateImage, MemoryLayoutMessagesComeBetweenDescriptorsAndParameters) {
  TFakeLayout layout;
  layout.Add = {"RAM: пересечение"};
  TOkv33042LKXEprom e;
  e.Bases[0].BufferAddress = 1;
  e.Adapters.push_back(CreateAdapterOfType(57, &e));
  dynamic_cast<TParametersAdapter&>(*e.GetAdapter(0)).Parameters[11].Selected = 0;
  std::vector<std::string> messages;
  // Called directly because the Validate helper passes false, while this test follows a true
  // through to the layout checker.
  EXPECT_FALSE(ValidateImage(e, messages, true));
  ASSERT_EQ(messages.size(), 3u);
  EXPECT_EQ(messages[0], "База 1: адрес буфера должен быть кратен 100H");
  EXPECT_EQ(messages[1], "RAM: пересечение");
  // One call, with the last argument of ValidateImage handed on as Place.
  EXPECT_EQ(layout.Places, std::vector<bool>{true});
}

TEST(ReadAndAnalyse, ReadsTheControllerImageAndRepairsItThroughTheDatabaseDialog) {
  TConfigBench bench;
  // The image is built in a second device object, so what bench.device holds after the read must
  // have come from the simulated controller.
  TOkv33042LKX source;
  configtest::FillCleanImage(*source.Eprom());
  source.Eprom()->Bases[0].BufferAddress = 0x1480;  // the fault to repair
  bench.Install(source);

  EXPECT_EQ(ReadControllerConfiguration(bench.context), 0);
  // The qualified name calls the count of that base class itself, even if a derived class has its
  // own. The two adapters are those of FillCleanImage.
  EXPECT_EQ(bench.device.Eprom()->TAdaptersEprom::AdapterCount(), 2);
  EXPECT_EQ(bench.device.Eprom()->Bases[0].BufferAddress, 0x1480);
  EXPECT_EQ(bench.refreshes, 1);

  // One choice is used for each report shown, from the front; once they are used up the window
  // answers Cancel.
  bench.windows.Choices = {TReportChoice::EditPAAS, TReportChoice::EditDatabases};
  // Returning true accepts the dialog, which makes the changed copy the device's image. The new
  // address, 0x1500, is a multiple of 100H, so the next check finds nothing.
  bench.windows.OnEditDatabases = [](TOkv33042LKXEprom& copy) {
    copy.Bases[0].BufferAddress = 0x1500;
    return true;
  };
  EXPECT_TRUE(AnalyseImage(bench.context, false));
  // Shown twice (PAAS repaired nothing), then clean: never shown a third time.
  ASSERT_EQ(bench.windows.Reports.size(), 2u);
  EXPECT_EQ(bench.windows.Reports[0], std::vector<std::string>{"База 1: адрес буфера должен быть кратен 100H"});
  EXPECT_EQ(bench.windows.PaasEdits, 1);
  // The dialog works on a copy and not on the live image, which is what lets a cancelled edit be
  // dropped.
  EXPECT_NE(bench.windows.EditedCopy, bench.device.Eprom());
  EXPECT_EQ(bench.device.Eprom()->Bases[0].BufferAddress, 0x1500);
  EXPECT_FALSE(bench.windows.LastPas);
  EXPECT_FALSE(bench.windows.LastSender);
  EXPECT_TRUE(bench.ui.Shown.empty());
  EXPECT_TRUE(bench.progress.Paired());
  EXPECT_EQ(bench.progress.Events.front(), "show Работа с регистратором 0/2");
}

// The hook repairs the copy but returns false, so the address stays 3 and the same fault is
// reported again. The second answer, Cancel, leaves the loop and makes AnalyseImage return false.
TEST(ReadAndAnalyse, CancelledDialogKeepsTheImageAndCancelLeavesTheReport) {
  TConfigBench bench;
  configtest::FillCleanImage(*bench.device.Eprom());
  bench.device.Eprom()->Bases[1].BufferAddress = 3;
  bench.windows.Choices = {TReportChoice::EditDatabases, TReportChoice::Cancel};
  bench.windows.OnEditDatabases = [](TOkv33042LKXEprom& copy) {
    copy.Bases[1].BufferAddress = 0x1500;
    return false;  // "Отмена" in the dialog
  };
  EXPECT_FALSE(AnalyseImage(bench.context, false));
  EXPECT_EQ(bench.windows.Reports.size(), 2u);
  EXPECT_EQ(bench.device.Eprom()->Bases[1].BufferAddress, 3);
}

TEST(ReadAndAnalyse, ReadCommandShowsTheFailureAndSkipsTheAnalysis) {
  TConfigBench bench;
  configtest::FillCleanImage(*bench.device.Eprom());
  // A fault in the image already in memory: if the analysis ran after the failed read, it would
  // show a report.
  bench.device.Eprom()->Bases[1].BufferAddress = 3;
  // The controller answers the connection, then goes silent in the read.
  bench.sim.RegisterCommand(0x07, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{2, {}, false};
  });
  ReadCommand(bench.context);
  EXPECT_EQ(bench.device.LastResult().Code, 102);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
  EXPECT_EQ(bench.ui.Shown[0].Flags, mb::Ok | mb::IconError);
  // No report although the image has a fault, so the failed read ended the command.
  EXPECT_TRUE(bench.windows.Reports.empty());
  EXPECT_EQ(bench.refreshes, 2);  // after connecting and after the command
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(ReadAndAnalyse, ReadCommandAnalysesAGoodImage) {
  TConfigBench bench;
  TOkv33042LKX source;
  configtest::FillCleanImage(*source.Eprom());
  // The mask of the clean image has bits 0 and 1, which need a count of 2. The report for 1 shows
  // that the image just read was analysed.
  source.Eprom()->Bases[0].MaxAdapters = 1;
  bench.Install(source);
  ReadCommand(bench.context);
  EXPECT_TRUE(bench.ui.Shown.empty());
  // No choice is scripted, so the window answers Cancel and the report appears once.
  ASSERT_EQ(bench.windows.Reports.size(), 1u);
  EXPECT_EQ(bench.windows.Reports[0], std::vector<std::string>{std::string(kAdapterCountMessage) + "1"});
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(ReadAndAnalyse, AnUnknownControllerEndsTheReadWithoutAnalysingTheOldImage) {
  TConfigBench bench;
  // The image in memory has a fault the report would show.
  configtest::FillCleanImage(*bench.device.Eprom());
  bench.device.Eprom()->Bases[1].BufferAddress = 3;
  {
    // The version is shared with the simulator's command handlers and is changed under their
    // mutex, as the bench does. The version text is a separate setting, so both are changed.
    std::lock_guard lock(bench.controller.Service->Mutex);
    bench.controller.Service->Version = "25.01X";
  }
  bench.sim.SetVersionText("25.01X");
  ReadCommand(bench.context);
  ASSERT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_EQ(bench.ui.Shown[0].Caption, "Ошибка");
  EXPECT_EQ(bench.ui.Shown[0].Text, "Неизвестная версия устройства !\r" + OtherGenerationText("25.01X"));
  EXPECT_EQ(bench.device.LastResult().Code, kUnsupportedVersion);
  EXPECT_TRUE(bench.windows.Reports.empty());
  // The old image survives the refused read unchanged.
  EXPECT_EQ(bench.device.Eprom()->Bases[1].BufferAddress, 3);
  EXPECT_TRUE(bench.progress.Paired());
}

// The navigator's step "Чтение схемы с регистратора" reads an image whose
// analysis program the controller keeps in its EPROM; "Считать программу"
// then reads that program and saves it as a code file.
TEST(ReadAndAnalyse, TheProgramOfAnImageReadByTheNavigatorIsReadAndSaved) {
  TConfigBench bench;
  TOkv33042LKX source;
  configtest::FillCleanImage(*source.Eprom());
  // The length is given because the third byte is zero: without it the string would end after two
  // bytes.
  const std::string code("\x12\x34\x00\xFF\x10\x20\x30\x40\x50\x60", 10);
  TProgrammDesc& program = source.Eprom()->ProgramDesc;
  program.MemoryKind = kMemEprom;
  program.ProgramAddress = 0x3000;
  program.ProgramSize = static_cast<int>(code.size());
  program.RegisterSize = 2;
  // The image keeps the program as hex text, two digits a byte, so these 10 bytes become 20
  // characters.
  program.ProgramText = hex::FromBytes(code);
  bench.Install(source);
  // Makes sure that installing the image also put the program at its own address; otherwise the
  // reads below would have nothing to find.
  ASSERT_EQ(bench.sim.ReadMemory(sim::TSimMemory::Config, 0x3000, code.size()), code);

  TNavigatorActions actions;
  actions.ReadControllerConfiguration = [&] { return static_cast<int>(ReadControllerConfiguration(bench.context)); };
  ASSERT_TRUE(RunNavigatorStep(3, 1, actions, bench.device));
  EXPECT_EQ(bench.device.Eprom()->ProgramDesc.MemoryKind, kMemEprom);
  // Reading the configuration fetches the program too, not just its descriptor.
  EXPECT_EQ(bench.device.Eprom()->ProgramDesc.ProgramText, hex::FromBytes(code));

  bench.device.Eprom()->ProgramDesc.ProgramText.clear();  // read again from the controller
  // Forgets the requests of the navigator's read, so the check for 0x07 below sees those of
  // ReadPAAS alone.
  bench.sim.ClearRequests();
  TServiceWindows windows;
  const std::string file = bench.dir.File("program.cod");
  windows.SavePAASDialog = [&] { return file; };
  ReadPAAS(bench.context, windows);
  EXPECT_TRUE(bench.ui.Shown.empty());
  EXPECT_EQ(bench.device.Eprom()->ProgramDesc.ProgramText, hex::FromBytes(code));
  // The file holds the raw 10 bytes, while the image keeps their hex text.
  EXPECT_EQ(apptest::Read(file), code);
  EXPECT_TRUE(bench.Requested(0x07)) << "read from the EPROM";
  EXPECT_TRUE(bench.progress.Paired());
}

TEST(ReadAndAnalyse, NoConnectionReturnsZeroAfterItsMessage) {
  TConfigBench bench;
  sim::TSimFaults silent;
  silent.Silent = true;
  bench.sim.SetFaults(silent);
  // A short time-out, as each request to the silent controller has to run out before the read
  // gives up.
  bench.device.SetTimeOutMs(200);
  // Zero is also what a good read returns, so it does not prove that an image was read; here the
  // failure is told by the message box.
  EXPECT_EQ(ReadControllerConfiguration(bench.context), 0);
  EXPECT_EQ(bench.ui.Shown.size(), 1u);
  EXPECT_TRUE(bench.progress.Paired());
}

}  // namespace
