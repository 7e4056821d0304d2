// What the service windows decide: the memory window's read (also against the
// simulated controller), the modem window's texts, the dial dialog's number
// list, the navigator's steps, the service information and driver rows, and
// the record-number input.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "app/service_windows_core.h"
#include "controller/date_time.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"
#include "sim/sim_lkx_commands.h"

namespace {

// A read is cut into pieces of at most 65536 bytes, counted from the start address and not aligned
// to 64K boundaries. From 0x20 with size 0x20001 (131073) that gives two full pieces at 0x20 and
// 0x10020, then the one byte left at 0x20020. Size 0 gives an empty plan, so there is nothing to
// send.
TEST(MemoryDump, ReadPlan) {
  struct Row {
    uint32_t Address, Size;
    std::vector<TMemoryChunk> Plan;
  };
  const Row rows[] = {
      {0, 70000, {{0, 65536}, {65536, 4464}}},
      {0x100, 0xFFFF, {{0x100, 0xFFFF}}},
      {0, 0x10000, {{0, 0x10000}}},
      {0x20, 0x20001, {{0x20, 0x10000}, {0x10020, 0x10000}, {0x20020, 1}}},
      {0, 0x80, {{0, 0x80}}},
      {0, 0, {}},
  };
  for (const Row& row : rows) EXPECT_EQ(MemoryReadPlan(row.Address, row.Size), row.Plan) << row.Size;
}

// The type index is not the mode: indexes 0, 1, 2, 3 map to modes 0, 3, 1, 2, so the two must not
// be swapped for one another.
TEST(MemoryDump, KindsAndSizeDefaults) {
  EXPECT_EQ(DumpKind(0).Mode, 0);
  EXPECT_EQ(DumpKind(1).Mode, 3);
  EXPECT_EQ(DumpKind(2).Mode, 1);
  EXPECT_EQ(DumpKind(3).Mode, 2);
  EXPECT_EQ(DumpKind(0).SizeAddress, 3);
  EXPECT_EQ(DumpKind(2).SizeAddress, 7);
  EXPECT_EQ(DumpKind(3).SizeAddress, 5);
  EXPECT_EQ(DumpKind(0).DefaultSize, 768u);
  EXPECT_EQ(DumpKind(1).DefaultSize, 256u);
  EXPECT_EQ(DumpKind(2).DefaultSize, 7936u);
  EXPECT_EQ(DumpKind(3).DefaultSize, 0x4700u);
  EXPECT_STREQ(DumpKind(2).ActionText, "Чтение Flash");
  // The two bytes are big-endian as their hex digits read.
  EXPECT_EQ(MemorySizeFromHex("1234", 768), 0x1234u);
  // 03 is the high byte, so the value is 3 * 256 + 0 = 768. The fallback of 1 differs from it,
  // which shows the digits were parsed.
  EXPECT_EQ(MemorySizeFromHex("0300", 1), 768u);
  // Empty or non-hex text yields the caller's default size instead of an error.
  EXPECT_EQ(MemorySizeFromHex("", 768), 768u);
  EXPECT_EQ(MemorySizeFromHex("zz", 7936), 7936u);
}

class DumpSim : public ::testing::Test {
 protected:
  // The commands must be registered with the simulator before a test sends its first request, so
  // the fixture does it in the constructor.
  DumpSim() {
    sim::RegisterLKXController(bench.sim);
    bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
  }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& r : bench.sim.Requests()) codes.push_back(r.CommandHex.substr(0, 2));
    return codes;
  }
  testsim::TSimBench<TOkv33042LKX> bench;
};

// With Whole set, the stored size decides how much is read. The flash pattern is 0x300 bytes long
// and the size bytes at address 7 say 03 00, also 768, so the result must equal the pattern
// exactly. The flash default of 7936 would give a longer dump.
TEST_F(DumpSim, WholeFlashReadsTheSizeFromEpromThenTheMemory) {
  std::string flash;
  // Neighbouring bytes differ, so data shifted by one byte would not compare equal.
  for (int i = 0; i < 0x300; ++i) flash += static_cast<char>(i * 7 + 1);
  bench.sim.WriteMemory(sim::TSimMemory::Flash, 0, flash);
  // The explicit length 2 is needed because the second byte is zero: built from the literal alone,
  // the string would end before it and hold one byte.
  bench.sim.WriteMemory(sim::TSimMemory::Config, 7, std::string("\x03\x00", 2));
  std::string bytes;
  TDumpRequest request;
  request.TypeIndex = 2;
  request.Whole = true;
  request.Address = 0x5000;  // ignored with "полностью"
  ASSERT_TRUE(ReadMemoryDump(bench.device, nullptr, request, bytes));
  EXPECT_EQ(bench.device.LastResult().Code, 0);
  EXPECT_EQ(bytes, flash);
}

// For type 1 the requested address and size do not count: 16 bytes at 0x40 are asked for and 256
// come back.
TEST_F(DumpSim, IramIsAlways256BytesFromZeroAndPartsStayOnFailure) {
  std::string bytes;
  TDumpRequest request;
  request.TypeIndex = 1;
  request.Address = 0x40;
  request.Size = 16;
  ASSERT_TRUE(ReadMemoryDump(bench.device, nullptr, request, bytes));
  EXPECT_EQ(bytes.size(), 256u);

  // A failed size read ends the command quietly.
  sim::TSimFaults faults;
  // From here on the simulator gives no reply, so both reads below fail on the device side.
  faults.Silent = true;
  bench.sim.SetFaults(faults);
  bench.device.Transactions = 1;
  bench.device.SetTimeOutMs(100);
  request.TypeIndex = 0;
  request.Whole = true;
  // The string still holds the 256 bytes of the first read, so its being empty shows that a failed
  // size read also clears the output.
  EXPECT_FALSE(ReadMemoryDump(bench.device, nullptr, request, bytes));
  EXPECT_TRUE(bytes.empty());
  request.Whole = false;
  // With an explicit size no size read comes first, and the call returns true even though the
  // memory read fails. The return value alone does not mean success: callers must also look at
  // LastResult.
  EXPECT_TRUE(ReadMemoryDump(bench.device, nullptr, request, bytes));
  EXPECT_NE(bench.device.LastResult().Code, 0);
}

// The end of the range, address plus size, may reach but not pass the limit of the kind: 0x10000
// for type 3, 0x1000000 for types 0 and 2. So 0xFFF0 + 0x10 = 0x10000 is sent, while 0xFFF0 + 0x20
// = 0x10010 is refused.
TEST_F(DumpSim, ARangeTheAddressCannotCarryIsRefusedUnsent) {
  struct Row {
    int TypeIndex;
    uint32_t Address, Size;
    bool Refused;
  };
  const Row rows[] = {{3, 0xFFF0, 0x10, false}, {3, 0xFFF0, 0x20, true},  {3, 0x10000, 1, true},
                      {0, 0xFFFFF0, 0x10, false}, {0, 0x1000000, 0x10, true}, {2, 0xFFFFFF, 2, true}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Address);
    // The request log is emptied for each row, otherwise a read sent by an earlier row would make
    // a refused one look sent.
    bench.sim.ClearRequests();
    std::string bytes;
    TDumpRequest request;
    request.TypeIndex = row.TypeIndex;
    request.Address = row.Address;
    request.Size = row.Size;
    // A refusal also returns true. It shows as result code 10, an empty request log and no bytes.
    ASSERT_TRUE(ReadMemoryDump(bench.device, nullptr, request, bytes));
    // Within the range the read goes out, whatever the simulated memory holds there.
    EXPECT_EQ(bench.device.LastResult().Code == 10, row.Refused) << bench.device.LastResult().Text;
    EXPECT_EQ(bench.sim.Requests().empty(), row.Refused);
    if (row.Refused) EXPECT_TRUE(bytes.empty());
  }
}

// The texts depend on a pair of numbers, and a pair without a text gives nullopt, not an empty
// string. In the rows below the flag is true just for the two success texts that start with a
// carriage return, so they read on from a text already displayed.
TEST(ModemTexts, ActionsAndAnswers) {
  using T = TModemText;
  // Each action uses only its own arguments: dialling shows number and speed and leaves out the
  // command, initialisation does the reverse.
  EXPECT_EQ(ModemActionText(0, "123", 9600, "ATZ"),
            (T{false, "Установка соединения ...\rНомер : 123\rСкорость : 9600 бод"}));
  EXPECT_EQ(ModemActionText(1, "123", 9600, "ATZ"), (T{false, "Инициализация модема ...\rКоманда : ATZ"}));
  EXPECT_EQ(ModemActionText(2, "", 0, ""), (T{false, "Разрыв связи ..."}));
  EXPECT_EQ(ModemActionText(3, "", 0, ""), (T{false, "Выполнение команды отменено !"}));
  EXPECT_EQ(ModemActionText(4, "", 0, ""), std::nullopt);
  EXPECT_EQ(ModemActionText(-1, "", 0, ""), std::nullopt);

  struct Row {
    int Category, Action;
    std::optional<T> Text;
  };
  const Row rows[] = {
      {0, 0, T{false, "Соединение установлено.\rНомер : 55\rСкорость : 19200 бод"}},
      {0, 1, std::nullopt},
      {1, 1, T{true, "\rИнициализация выполнена."}},
      {1, 2, T{true, "\rСвязь разорвана."}},
      {1, 0, std::nullopt},
      {2, 0, T{false, "Соединение не установлено !\rNO CARRIER\r\nНет связи"}},
      {2, 2, std::nullopt},
      {7, 0, T{false, "Соединение не установлено !\rМодем отключен !"}},
      {6, 1, T{false, "Инициализиация не выполнена !\rМодем отключен !"}},
      {6, 2, T{false, "Невозможно разорвать связь !\rМодем отключен !"}},
      // A silent modem is no modem switched off.
      {5, 0, T{false, "Соединение не установлено !\rМодем не отвечает !"}},
      {5, 1, T{false, "Инициализиация не выполнена !\rМодем не отвечает !"}},
      {5, 2, T{false, "Невозможно разорвать связь !\rМодем не отвечает !"}},
      {5, 4, std::nullopt},
      {3, 0, std::nullopt},
  };
  // The modem's answer starts with a line break that the expected text lacks: leading breaks are
  // dropped, while the one between the two lines of the answer stays.
  for (const Row& row : rows)
    EXPECT_EQ(ModemCommandText(row.Category, row.Action, "55", 19200, "\r\nNO CARRIER\r\nНет связи"), row.Text)
        << row.Category << " " << row.Action;
  // Both leading line breaks go, the trailing one is kept.
  EXPECT_EQ(DialFailureText(2, "\r\n\r\nBUSY\r\n"), "Подключение невозможно: BUSY\r\n");
  // Nothing after the colon would say nothing: the category says why.
  EXPECT_EQ(DialFailureText(5, "\r\n"), "Подключение невозможно: модем не отвечает");
  EXPECT_EQ(DialFailureText(6, ""), "Подключение невозможно: порт модема не открыт");
}

TEST(DialNumbers, ListSelectionAndRemembering) {
  // Inside quotes a space belongs to the item and a doubled quote stands for one quote.
  EXPECT_EQ(CommaTextToList("111,\"22 33\",\"a\"\"b\""), (std::vector<std::string>{"111", "22 33", "a\"b"}));
  // Outside quotes a space separates like a comma. Two commas in a row enclose an empty item, and
  // a trailing comma adds one more at the end.
  EXPECT_EQ(CommaTextToList("1 2,,3,"), (std::vector<std::string>{"1", "2", "", "3", ""}));
  // Items with a space or a quote are quoted, and so is an empty item, which sets a list with one
  // empty item apart from an empty list.
  EXPECT_EQ(ListToCommaText({"111", "22 33", "a\"b", ""}), "111,\"22 33\",\"a\"\"b\",\"\"");
  EXPECT_TRUE(CommaTextToList("").empty());

  // -2 is neither an index nor the -1 for "nothing selected", so the call has to set it.
  int selected = -2;
  auto list = DialNumberList("111,222", "222", selected);
  EXPECT_EQ(list, (std::vector<std::string>{"111", "222"}));
  EXPECT_EQ(selected, 1);
  // A current number missing from the stored list is put in front and selected, while a known one
  // keeps its place and only the selection moves to it.
  list = DialNumberList("111,222", "333", selected);
  EXPECT_EQ(list, (std::vector<std::string>{"333", "111", "222"}));
  EXPECT_EQ(selected, 0);
  // Without a current number the first entry is selected, or -1 when the list is empty too.
  list = DialNumberList("111,222", "", selected);
  EXPECT_EQ(selected, 0);
  list = DialNumberList("", "", selected);
  EXPECT_EQ(selected, -1);

  std::string phones = "111,222";
  list = {"111", "222"};
  // The return value tells whether the stored text changed. A number already at the front changes
  // nothing.
  EXPECT_FALSE(RememberDialledNumber(list, "111", phones));
  EXPECT_EQ(phones, "111,222");
  // A known number moves to the front and is not added a second time.
  EXPECT_TRUE(RememberDialledNumber(list, "222", phones));
  EXPECT_EQ(phones, "222,111");
  list = {"111", "", "222"};
  phones = "111,,222";
  // A new number goes to the front, quoted because of its space, and the empty entry is dropped
  // from the stored text.
  EXPECT_TRUE(RememberDialledNumber(list, "8 800", phones));
  EXPECT_EQ(phones, "\"8 800\",111,222");
  EXPECT_EQ(list.size(), 3u);
}

// Steps count from 1, pages and marks from 0, so step 8 has its arrow at Marks[7], with checked
// marks before it. Step 10 lies past the last step: the page stays at 8 and no arrow is left.
TEST(Navigator, Views) {
  const TNavigatorView first = NavigatorView(1);
  EXPECT_EQ(first.Page, 0);
  EXPECT_FALSE(first.BackEnabled);
  EXPECT_EQ(first.RunCaption, "Далее");
  EXPECT_EQ(first.Marks[0], TStepMark::Arrow);
  EXPECT_EQ(first.Marks[8], TStepMark::Unchecked);
  const TNavigatorView eighth = NavigatorView(8);
  EXPECT_TRUE(eighth.BackEnabled);
  EXPECT_EQ(eighth.RunCaption, "Далее");
  EXPECT_EQ(eighth.Marks[6], TStepMark::Checked);
  EXPECT_EQ(eighth.Marks[7], TStepMark::Arrow);
  EXPECT_EQ(NavigatorView(9).RunCaption, "Закончить");
  const TNavigatorView past = NavigatorView(10);
  EXPECT_EQ(past.Page, 8);
  for (TStepMark m : past.Marks) EXPECT_EQ(m, TStepMark::Checked);
}

// Actions a test does not set stay unset, so a step that succeeds or fails without them shows how
// it copes with a missing callback.
class NavigatorSteps : public ::testing::Test {
 protected:
  TOkv33042LKX device;
  TNavigatorActions actions;
  std::vector<std::string> calls;
};

TEST_F(NavigatorSteps, OutcomesByChoice) {
  actions.ConnectController = [&] {
    device.SetResult(2, "Нет ответа");
    return 2;
  };
  EXPECT_TRUE(RunNavigatorStep(1, 1, actions, device));  // no port dialog asked for
  // The connection's error code fails the step, but the result is reset to 0 so that the navigator
  // does not show the same error twice.
  EXPECT_FALSE(RunNavigatorStep(2, 0, actions, device));
  EXPECT_EQ(device.LastResult(), (TResultCode{0, "OK"}));  // shown by the connection
  EXPECT_TRUE(RunNavigatorStep(3, 2, actions, device));  // the current scheme
  EXPECT_EQ(device.LastResult(), (TResultCode{0, "OK"}));
  EXPECT_FALSE(RunNavigatorStep(3, 0, actions, device));  // no chooser: cancelled
  // Choice 1 of steps 4 to 7 passes with none of their actions set, so it depends on no callback.
  for (int step = 4; step <= 7; ++step) EXPECT_TRUE(RunNavigatorStep(step, 1, actions, device)) << step;
  EXPECT_TRUE(RunNavigatorStep(9, 2, actions, device));
}

// Reading the scheme from the controller succeeds only when something was
// read: the read answers 0 also when its connection failed (and showed why).
TEST_F(NavigatorSteps, ReadingTheSchemeNeedsARead) {
  struct Case {
    const char* name;
    int returned;
    TResultCode left;    // the device's result the read leaves
    bool succeeds;
    TResultCode toShow;  // what the navigator is left to show
  };
  // Success needs both a returned 0 and a result code of 0. With 0 returned and code 2 left, the
  // step fails and the result is cleared. With 2 returned, the result stays for the navigator to
  // show.
  const Case cases[] = {
      {"read", 0, {0, "OK"}, true, {0, "OK"}},
      {"connection failed", 0, {2, "нет ответа от устройства"}, false, {0, "OK"}},
      {"read failed", 2, {2, "нет ответа от устройства"}, false, {2, "нет ответа от устройства"}},
  };
  for (const Case& c : cases) {
    // The action refers to the loop's current case, so it is set anew for each case and run within
    // the same pass.
    actions.ReadControllerConfiguration = [&] {
      device.SetResult(c.left.Code, c.left.Text);
      return c.returned;
    };
    EXPECT_EQ(RunNavigatorStep(3, 1, actions, device), c.succeeds) << c.name;
    EXPECT_EQ(device.LastResult(), c.toShow) << c.name;
  }
}

// One accepted dialog is enough. A cancelled scheme dialog does not stop the database dialog from
// opening, and the step fails only when both are cancelled.
TEST_F(NavigatorSteps, AdaptersSucceedOnEitherDialog) {
  bool schemeOk = false, dbOk = true;
  actions.EditScheme = [&] { calls.push_back("scheme"); return schemeOk; };
  actions.EditDatabases = [&] { calls.push_back("db"); return dbOk; };
  EXPECT_TRUE(RunNavigatorStep(4, 0, actions, device));
  EXPECT_EQ(calls, (std::vector<std::string>{"scheme", "db"}));
  dbOk = false;
  EXPECT_FALSE(RunNavigatorStep(4, 0, actions, device));
  schemeOk = true;
  EXPECT_TRUE(RunNavigatorStep(4, 0, actions, device));
}

// The order is edit, ask, write. Cancelling the edit fails the step before the question, while
// answering no to the question skips the write and still succeeds.
TEST_F(NavigatorSteps, ControllerParametersAskBeforeWriting) {
  bool paramsOk = false, yes = true;
  int writeCode = 0;
  actions.EditControllerParameters = [&] {
    // Leaves an old error behind, which a cancelled step must clear so that it is not shown as its
    // own.
    device.SetResult(7, "stale");
    return paramsOk;
  };
  actions.AskYesNo = [&](const std::string& text, const std::string& caption) {
    calls.push_back(caption + ":" + text);
    return yes;
  };
  actions.WriteConfigurationChecked = [&] {
    calls.push_back("write");
    return writeCode;
  };
  // Cancelled: fails without a message to show.
  EXPECT_FALSE(RunNavigatorStep(6, 0, actions, device));
  EXPECT_EQ(device.LastResult(), (TResultCode{0, "OK"}));
  paramsOk = true;
  EXPECT_TRUE(RunNavigatorStep(6, 0, actions, device));
  // The cancelled run logged nothing, so the two entries are the question and the write of the
  // second run.
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0], "Предупреждение:Записать схему подключения адаптеров и\rвыходные таблицы на регистратор ?");
  // A non-zero write code fails the step even though the parameters were accepted.
  writeCode = 2;
  EXPECT_FALSE(RunNavigatorStep(6, 0, actions, device));
  yes = false;
  // Earlier runs left their entries in the log, and the count below must cover this run alone.
  calls.clear();
  EXPECT_TRUE(RunNavigatorStep(6, 0, actions, device));
  EXPECT_EQ(calls.size(), 1u);  // asked, nothing written
}

TEST_F(NavigatorSteps, ReportNeedsThePrintOptions) {
  // -1 is not a choice used here, so it shows that no report was produced when the options were
  // cancelled.
  int produced = -1;
  bool optionsOk = false;
  actions.EditPrintOptions = [&] { return optionsOk; };
  actions.ProduceReport = [&](int choice) { produced = choice; };
  EXPECT_FALSE(RunNavigatorStep(9, 1, actions, device));
  EXPECT_EQ(produced, -1);
  optionsOk = true;
  EXPECT_TRUE(RunNavigatorStep(9, 1, actions, device));
  EXPECT_EQ(produced, 1);
  EXPECT_TRUE(RunNavigatorStep(9, 0, actions, device));
  EXPECT_EQ(produced, 0);
  // The clock: a failed read fails the step and shows no clock.
  bool shown = false;
  actions.ReadClock = [] { return false; };
  actions.ShowClock = [&] { shown = true; };
  EXPECT_FALSE(RunNavigatorStep(5, 0, actions, device));
  EXPECT_FALSE(shown);
  actions.ReadClock = [] { return true; };
  EXPECT_TRUE(RunNavigatorStep(5, 0, actions, device));
  EXPECT_TRUE(shown);
}

TEST(ServiceInfo, Rows) {
  TOkvServiceInfo info;
  info.CpuType = "AT91SAM7";
  info.ClockMHz = 48;
  info.SecondChannelEmulation = true;
  info.AnalysisDebugSupport = true;
  info.IoCoprocessor = true;
  info.CoprocessorATmega16 = true;
  info.GuardDeviceSupport = true;
  info.BoardVersion = 21;
  // The two halves are padded to 4 and 8 hex digits: 0x1A becomes 001A and 0xBEEF becomes
  // 0000BEEF.
  info.ExtendedCodeHigh = 0x1A;
  info.ExtendedCodeLow = 0xBEEF;
  info.ProgrammedAt = *TryEncodeDate(2024, 3, 5) + *TryEncodeTime(14, 7, 9, 0);
  // Bits 0, 2 and 4 of the mask are set, so rows 13, 15 and 17 read as supported and rows 14 and
  // 16 as not supported.
  const auto v = ServiceInfoValues(info, std::string("2.03"), 0b10101);
  const std::array<std::string, kServiceInfoRows> expected = {
      "AT91SAM7",       "48 МГц",           "включена",       "выключена",          "включена",
      "есть",           "2.03",             "нет",            "есть",               "ATmega16",
      "21",             "001A 0000BEEF",    "05.03.2024 14:07:09", "поддерживается", "не поддерживается",
      "поддерживается", "не поддерживается", "поддерживается",
  };
  EXPECT_EQ(v, expected);
  EXPECT_STREQ(kServiceInfoNames[0], "Тип микроконтроллера");
  EXPECT_STREQ(kServiceInfoNames[17], "Группа PLC-II Инкотекс");

  info.IoCoprocessor = false;
  info.ProgrammedAt = 0;
  // Missing data has its own texts: an unknown version reads as not determined, while a zero
  // programming time and an absent mask leave their rows blank. Row 9 is blank without a
  // coprocessor although the ATmega16 flag is still set.
  const auto w = ServiceInfoValues(info, std::nullopt, std::nullopt);
  EXPECT_EQ(w[6], "не определена");
  EXPECT_EQ(w[9], "");
  EXPECT_EQ(w[12], "");
  for (int i = 13; i < kServiceInfoRows; ++i) EXPECT_EQ(w[static_cast<size_t>(i)], "");
  info.CoprocessorATmega16 = false;
  info.IoCoprocessor = true;
  // With a coprocessor present, a cleared ATmega16 flag means ATmega8.
  EXPECT_EQ(ServiceInfoValues(info, std::nullopt, 0)[9], "ATmega8");
}

// Every code gets a line in its own place. Codes 1 and 262 are known, while 0, 263 and 1000 get a
// line that names the code, so no device drops out of the list.
TEST(Drivers, LinesWithUnknownCodes) {
  const auto lines = DriverListLines({1, 262, 0, 263, 1000});
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_FALSE(lines[0].empty());
  EXPECT_EQ(lines[0].find("Неизвестное"), std::string::npos);
  EXPECT_EQ(lines[1].find("Неизвестное"), std::string::npos);
  EXPECT_EQ(lines[2], "Неизвестное устройство (код 0)");
  EXPECT_EQ(lines[3], "Неизвестное устройство (код 263)");
  EXPECT_EQ(lines[4], "Неизвестное устройство (код 1000)");
  EXPECT_TRUE(DriverListLines({}).empty());
  std::vector<int> many;
  // Gives codes 1 to 262 and then 1 to 38 again: repeated codes keep their own lines, 300 in all.
  for (int i = 0; i < 300; ++i) many.push_back(i % 262 + 1);
  EXPECT_EQ(DriverListLines(many).size(), 300u);
}

// The whole text must be a number from 1 to the maximum, both included. A plus sign is accepted,
// trailing letters are not, and a number too large for an int is rejected instead of wrapping into
// the range.
TEST(RecordNumber, Input) {
  EXPECT_EQ(RecordNumberPrompt(1000), "Введите номер записи (от 1 до 1000)");
  struct Row {
    const char* Text;
    std::optional<int> Value;
  };
  const Row rows[] = {
      {"0", std::nullopt},   {"-1", std::nullopt},   {"abc", std::nullopt}, {"", std::nullopt},
      {"1000", 1000},        {"1001", std::nullopt}, {"1", 1},              {"12a", std::nullopt},
      {"+5", 5},             {"99999999999", std::nullopt},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseRecordNumber(row.Text, 1000), row.Value) << row.Text;
}

}  // namespace
