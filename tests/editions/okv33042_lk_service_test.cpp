// The LK controller's service, clock and mode commands against the simulated
// controller over a pseudo-terminal: the command texts they send, how their
// replies are decoded and measured, the access levels of the LK commands, the
// clock setting that keeps a scheduled record, and the yearly daylight-saving
// record in RAM.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>

#include "common/hex_text.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"
#include "controller/sim_fixture.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_service.h"
#include "controller/moment.h"

namespace {

// A poll-time entry as the image holds it: hh * 60 + mm minutes as a day fraction.
TDateTime Entry(int hh, int mm) { return (hh * 60 + mm) / 1440.0 + 1e-9; }

// Takes ints rather than chars, so that values above 0x7F such as 0xFD can stand in the braces
// without a narrowing error. A zero byte is appended like the others and counts in the length,
// which the reply tests rely on.
std::string Bytes(std::initializer_list<int> values) {
  std::string text;
  for (int v : values) text += static_cast<char>(v);
  return text;
}

// Fixture that joins the device under test to a simulated controller. A test changes what the
// controller answers through the shared state or Reply(), calls a device method, then checks the
// decoded values, LastResult() and the requests the simulator received.
class LKService : public ::testing::Test {
 protected:
  LKService() {
    base = sim::RegisterBaseCommands(controller());
    state = sim::RegisterLKServiceCommands(controller());
    device().SetTimeOutMs(sim::kReplyTimeOutMs);
    // The image gets the simulator's own serial number. Regenerate() and SwitchToWorkMode() are
    // later called with this number, and the controller accepts command 99 only under the key that
    // belongs to its serial.
    device().Eprom()->SerialNumber = controller().SerialNumber();
  }
  TOkv33042LK& device() { return bench.device; }
  sim::TOkvSimulator& controller() { return bench.sim; }

  // The hex text of the last request the simulator received.
  std::string LastCommand() {
    // Works on one copy of the list, so the check for emptiness and back() see the same requests.
    // With no request the text is empty, which makes a comparison with an expected command fail
    // instead of reading past the list.
    const auto requests = controller().Requests();
    return requests.empty() ? std::string() : requests.back().CommandHex;
  }
  // Sets the reply data for one command code until it is replaced or Replies is cleared. The data
  // begins with the count byte where the command has one, so a test can send a count that
  // contradicts the bytes after it.
  void Reply(uint8_t code, const std::string& data) {
    std::lock_guard lock(state->Mutex);
    state->Replies[code] = data;
  }

  // Declared before the two state pointers because members are built in this order, and the
  // constructor body registers the commands on the simulator inside it.
  testsim::TSimBench<TOkv33042LK> bench;
  std::shared_ptr<sim::TSimBaseState> base;
  std::shared_ptr<sim::TSimLKServiceState> state;
};

// ------------------------------------------------------------ command texts

TEST_F(LKService, CommandTextsAndActionTexts) {
  // One call with the exact request it must produce, as hex text. Action is the text shown to the
  // user while the command runs; a null Action leaves ActionText unchecked.
  struct Row {
    const char* Name;
    std::function<void(TOkv33042LK&)> Call;
    const char* Command;
    const char* Action;
  };
  // Targets for the two identify rows, whose lambdas hold references to them. They must therefore
  // outlive the table.
  uint16_t serial = 0;
  uint8_t address = 0;
  // Words go out with the low byte first: SetEchoMode(0x0180, 1200) gives 30, then 80 01, then B0
  // 04, as 1200 is 0x04B0. Task 128 is sent as number 0 and loses its mask, while a real task 0
  // carries 01 and the mask. Coprocessors are numbered from 0 in the command and from 1 in the
  // text, so CB02 announces number 3. The transparent mode's time-out is the last byte, 0x14 in
  // the first of its rows. Both identify commands end in 03, the number of bytes wanted.
  const Row rows[] = {
      {"forming records for bases 0 and 1", [](TOkv33042LK& d) { d.StartTask(0, 0x03); }, "16000103",
       "Запуск задачи 0"},
      {"modem initialisation", [](TOkv33042LK& d) { d.StartTask(2, 0); }, "160200", "Запуск задачи 2"},
      {"task 128: number 0, but no mask", [](TOkv33042LK& d) { d.StartTask(128, 0x05); }, "160000",
       "Запуск задачи 0"},
      {"echo on main and additional channel for a minute", [](TOkv33042LK& d) { d.SetEchoMode(0x0180, 1200); },
       "308001B004", "Включение режима \"эхо\""},
      {"echo off", [](TOkv33042LK& d) { d.SetEchoMode(0, 0); }, "3000000000", "Выключение режима \"эхо\""},
      {"sender record number", [](TOkv33042LK& d) { d.SetSenderRecordNumber(1, 0x1234); }, "17013412", nullptr},
      {"active coprocessor", [](TOkv33042LK& d) { d.SetActiveCoprocessor(2); }, "CB02",
       "Установка номера активного сопроцессора 3"},
      {"transparent mode", [](TOkv33042LK& d) { d.EnterTransparentMode(10, 1, 0x14, 6, 1, 0x15); }, "1F426514",
       "Перевод в прозрачный режим"},
      {"interface bits beyond the byte are dropped",
       [](TOkv33042LK& d) { d.EnterTransparentMode(1, 0, 0xFF, 1, 5, 2); }, "1F0152FF", "Перевод в прозрачный режим"},
      {"identify from RAM", [&](TOkv33042LK& d) { d.IdentifyDevice(serial, address, true); }, "0900050003",
       "Идентификация устройства"},
      {"identify from the image", [&](TOkv33042LK& d) { d.IdentifyDevice(serial, address, false); }, "07000003",
       "Идентификация устройства"},
      {"regeneration with the key of 0x1234", [](TOkv33042LK& d) { d.Regenerate(0x1234); }, "99262600",
       "Регенерация (до 45 секунд)"},
      {"route extensions", [](TOkv33042LK& d) { d.ReadAllowedRouteExtensions(); }, "0E",
       "Чтение допустимых расширений маршрутов"},
      {"channel states", [](TOkv33042LK& d) { d.ReadChannelStates(); }, "1E", "Чтение состояния каналов"},
      {"service information", [](TOkv33042LK& d) { TOkvServiceInfo i; d.ReadServiceInfo(i); }, "12",
       "Чтение служебной информации"},
      {"memory sizes", [](TOkv33042LK& d) { TLKMemorySizes s; d.DetectMemorySizes(s); }, "8E",
       "Автоопределение объемов памяти"},
      {"drivers", [](TOkv33042LK& d) { std::vector<int> c; d.ReadInstalledDrivers(c); }, "8F",
       "Чтение установленных драйверов"},
      {"work mode", [](TOkv33042LK& d) { int m = 0; d.ReadWorkMode(m); }, "2B", "Определение режима работы"},
      {"version", [](TOkv33042LK& d) { std::string t; d.ReadDeviceVersion(t); }, "8A", "Чтение версии устройства"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    controller().ClearRequests();
    // Cleared for each row, so that a call which sets no text cannot pass on the text of the row
    // before.
    device().ActionText.clear();
    row.Call(device());
    EXPECT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
    // Exactly one request means that the command was neither repeated nor preceded by a login.
    ASSERT_EQ(controller().Requests().size(), 1u);
    EXPECT_EQ(LastCommand(), row.Command);
    if (row.Action) {
      EXPECT_EQ(device().ActionText, row.Action);
    }
  }
}

// The accepted ranges are 0 to 3 for the coprocessor and 0 to 255 for the time-out. The rows step
// just outside both ends, and the refusal with code 10 must come before anything is sent.
TEST_F(LKService, TransparentModeRefusesValuesThatDoNotFitTheirByte) {
  // The element type comes from the first pair alone; the plain braces after it are converted to
  // that type.
  for (auto [coprocessor, timeout] : {std::pair{4, 10}, {-1, 10}, {0, 256}, {0, -1}}) {
    SCOPED_TRACE(testing::Message() << coprocessor << " " << timeout);
    controller().ClearRequests();
    EXPECT_FALSE(device().EnterTransparentMode(1, coprocessor, timeout, 0, 0, 0));
    EXPECT_EQ(device().LastResult().Code, 10);
    EXPECT_TRUE(controller().Requests().empty());
  }
}

// A status byte means different things to different commands. Status 5 to the echo command becomes
// code 15 with its own text, and status 6 to the transparent mode becomes 16, while status 3 there
// is reported as 103.
TEST_F(LKService, ModeCommandsGiveTheirOwnTexts) {
  {
    // The lock lives in its own block, so it is released before the command is sent and the
    // simulator can use the state while it answers.
    std::lock_guard lock(state->Mutex);
    state->EchoStatus = 5;
    state->TransparentStatus = 3;
  }
  EXPECT_FALSE(device().SetEchoMode(1, 20));
  EXPECT_EQ(device().LastResult(), (TResultCode{15, "режим \"эхо\" включен с другого канала"}));
  EXPECT_FALSE(device().EnterTransparentMode(1, 0, 10, 0, 0, 3));
  EXPECT_EQ(device().LastResult(),
            (TResultCode{103, "не технологический режим или включен режим эхо или включен прозрачный режим"}));
  {
    std::lock_guard lock(state->Mutex);
    state->TransparentStatus = 6;
  }
  EXPECT_FALSE(device().EnterTransparentMode(1, 0, 10, 0, 0, 3));
  EXPECT_EQ(device().LastResult(), (TResultCode{16, "неисправность (ошибка инициализации Slave)"}));
}

// ------------------------------------------------------------ reply decoding

TEST_F(LKService, InstalledDrivers) {
  struct Row {
    const char* Name;
    std::string Reply;
    std::vector<int> Codes;
    int Result;
  };
  // The first byte counts the bytes that follow, the marker 0xFD included. Codes after the marker
  // are sent less 252: 10 stands for 262, and 1 and 2 stand for 253 and 254. Extra bytes past the
  // count are ignored, but a count larger than the data gives code 25 and an empty list.
  const Row rows[] = {
      {"253 lifts the codes after it", Bytes({3, 5, 0xFD, 10}), {5, 262}, 0},
      {"several codes past 253", Bytes({4, 5, 0xFD, 1, 2}), {5, 253, 254}, 0},
      {"none installed", Bytes({0}), {}, 0},
      {"longer than its count", Bytes({1, 7, 9}), {7}, 0},
      {"count above the codes sent", Bytes({3, 5, 0xFD}), {}, 25},
      {"no count at all", "", {}, 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Reply(0x8F, row.Reply);
    // A leftover code shows that the list is replaced and not appended to, and that it is emptied
    // on failure as well.
    std::vector<int> codes = {99};
    device().ReadInstalledDrivers(codes);
    EXPECT_EQ(codes, row.Codes);
    EXPECT_EQ(device().LastResult().Code, row.Result);
  }
}

TEST_F(LKService, SelfTestVerdictsAndPerformedFlags) {
  // The reply is two bytes: a set bit in the first means that a test failed, a set bit in the
  // second that it was performed. The result therefore holds the first byte inverted and the
  // second as it is.
  struct Row {
    const char* Name;
    std::string Reply;
    std::vector<size_t> Failed;     // verdict elements that must read false
    std::vector<size_t> Performed;  // flag elements that must read true
  };
  const Row rows[] = {
      {"tests 0 and 2 failed, all performed", Bytes({0x05, 0xFF}), {0, 9}, {14, 15, 16, 17, 18, 19, 20, 21}},
      {"all passed, RAM and base descriptions performed", Bytes({0x00, 0x81}), {}, {14, 21}},
      {"all failed, none performed", Bytes({0xFF, 0x00}), {0, 1, 9, 3, 10, 11, 12, 13}, {}},
  };
  // Position in this array is the bit number, the value is the element of the result. Bit 2 goes
  // to element 9, so a first byte of 0x05 clears elements 0 and 9. The flags need no such table,
  // since bit n goes to element 14 + n: 0x81 sets 14 and 21.
  const size_t verdicts[] = {0, 1, 9, 3, 10, 11, 12, 13};
  for (const Row& row : rows) {
    // Each reply is decoded over an array of false and again over an array of true. With one
    // filling alone, an element that was never written could hold the expected value by chance.
    for (bool untouched : {false, true}) {
      SCOPED_TRACE(testing::Message() << row.Name << (untouched ? ", others true" : ", others false"));
      Reply(0x0C, row.Reply);
      TLKSelfTestResult result;
      result.fill(untouched);
      device().ReadSelfTestResult(result);
      ASSERT_EQ(device().LastResult().Code, 0);
      for (size_t v : verdicts)
        EXPECT_EQ(result[v], std::find(row.Failed.begin(), row.Failed.end(), v) == row.Failed.end()) << v;
      for (size_t f = 14; f < 22; ++f)
        EXPECT_EQ(result[f], std::find(row.Performed.begin(), row.Performed.end(), f) != row.Performed.end()) << f;
      // These elements have no bit in the reply, so the caller's values must survive the decoding.
      for (size_t other : {2, 4, 5, 6, 7, 8}) EXPECT_EQ(result[other], untouched) << other;
    }
  }
  // A reply without the performed-flags byte decodes nothing.
  Reply(0x0C, Bytes({0x05}));
  TLKSelfTestResult result;
  // Filled with true because decoding the lone byte 0x05 before checking the length would turn
  // elements 0 and 9 false.
  result.fill(true);
  device().ReadSelfTestResult(result);
  EXPECT_EQ(device().LastResult().Code, 25);
  for (bool element : result) EXPECT_TRUE(element);
}

TEST_F(LKService, VersionText) {
  struct Row {
    const char* Name;
    std::string Reply;
    std::string Text;
    int Result;
  };
  // The first byte is the length of the text. Surplus bytes are cut off, so length 2 before
  // "26.01" gives "26", while a length of 7 before six characters is refused with code 25. The
  // text is handed over byte for byte, without any conversion of 0xA0 or 0xFF.
  const Row rows[] = {
      {"whole text", Bytes({6}) + "24.L05", "24.L05", 0},
      {"raw bytes kept as they are", Bytes({3, 0x32, 0xA0, 0xFF}), Bytes({0x32, 0xA0, 0xFF}), 0},
      {"bytes past the length ignored", Bytes({2}) + "26.01", "26", 0},
      {"length above the bytes sent", Bytes({7}) + "24.L05", "", 25},
      {"empty reply", "", "", 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Reply(0x8A, row.Reply);
    // An old value shows that a failed read empties the text. ReadWorkMode() and
    // DetectMemorySizes() differ here: they leave the caller's values as they were.
    std::string text = "old";
    device().ReadDeviceVersion(text);
    EXPECT_EQ(text, row.Text);
    EXPECT_EQ(device().LastResult().Code, row.Result);
  }
  // Older firmware: the caller turns to "0A".
  {
    std::lock_guard lock(state->Mutex);
    // The prepared reply has to go too, so that the simulator answers 8A from its own state, where
    // VersionKnown now makes it refuse the command.
    state->Replies.clear();
    state->VersionKnown = false;
  }
  std::string text = "old";
  device().ReadDeviceVersion(text);
  EXPECT_EQ(text, "");
  EXPECT_EQ(device().LastResult().Code, 101);
}

TEST_F(LKService, WorkModeNeedsExactlyOneByte) {
  controller().ClearRequests();
  device().Regenerate(device().Eprom()->SerialNumber);  // leaves the simulator in mode 0x26
  int mode = 0;
  EXPECT_TRUE(device().ReadWorkMode(mode));
  EXPECT_EQ(mode, 0x26);
  EXPECT_EQ(device().WorkMode, 0x26);
  // Both wrong lengths, none and two, must leave the caller's variable and the device's WorkMode
  // field at their last values.
  for (const std::string& reply : {std::string(), Bytes({1, 2})}) {
    SCOPED_TRACE(reply.size());
    Reply(0x2B, reply);
    // 7 differs from the mode read before and from both bytes of the bad reply, so a write of
    // either would be noticed.
    mode = 7;
    EXPECT_FALSE(device().ReadWorkMode(mode));
    EXPECT_EQ(device().LastResult(), (TResultCode{1, "ошибка при определении режима работы"}));
    EXPECT_EQ(mode, 7);
    EXPECT_EQ(device().WorkMode, 0x26);
  }
}

// The reply lists RAM, EPROM, Flash, but the record is declared as RAM, Flash, EPROM. Three
// different sizes are needed to catch a swap of the last two.
TEST_F(LKService, MemorySizesMapTheReplyOrderToTheRecordOrder) {
  {
    std::lock_guard lock(state->Mutex);
    state->RamKB = 256;
    state->EpromKB = 32;
    state->FlashKB = 2048;
  }
  TLKMemorySizes sizes;
  ASSERT_TRUE(device().DetectMemorySizes(sizes));
  EXPECT_EQ(sizes.Ram, 256);
  EXPECT_EQ(sizes.Eprom, 32);
  EXPECT_EQ(sizes.Flash, 2048);
  // Words at reply bytes 1..2, 3..4, 5..6 are RAM, EPROM, Flash.
  Reply(0x8E, Bytes({0x01, 0x00, 0x02, 0x00, 0x03, 0x00}));
  ASSERT_TRUE(device().DetectMemorySizes(sizes));
  // The words 1, 2, 3 arrive in reply order, hence 1, 3, 2 in the order of the record.
  EXPECT_EQ(sizes, (TLKMemorySizes{1, 3, 2}));

  Reply(0x8E, Bytes({0x01, 0x00, 0x02, 0x00, 0x03}));
  // Five bytes cut the last word in half. The whole reply is refused and the sizes of the previous
  // read stay, without a partial update.
  EXPECT_FALSE(device().DetectMemorySizes(sizes));
  EXPECT_EQ(device().LastResult(), (TResultCode{1, "ошибка при определении объемов памяти"}));
  EXPECT_EQ(sizes, (TLKMemorySizes{1, 3, 2}));
}

TEST_F(LKService, RouteExtensionMask) {
  struct Row {
    const char* Name;
    std::string Reply;
    int Mask;
    int Result;
  };
  // A count byte comes first, then the mask from its lowest byte up: 05 01 gives 0x0105. Of six
  // announced bytes the first four fill the 32-bit result and the rest are dropped.
  const Row rows[] = {
      {"one byte", Bytes({1, 0x1F}), 0x1F, 0},
      {"two bytes, least significant first", Bytes({2, 0x05, 0x01}), 0x0105, 0},
      {"at most four bytes are used", Bytes({6, 1, 2, 3, 4, 5, 6}), 0x04030201, 0},
      {"none", Bytes({0}), 0, 0},
      {"fewer bytes than announced", Bytes({2, 0x05}), 0, 25},
      {"no count", "", 0, 25},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Reply(0x0E, row.Reply);
    // A mask of 0 is returned both for no extensions and for a bad reply, so a caller must look at
    // LastResult() to tell them apart.
    EXPECT_EQ(device().ReadAllowedRouteExtensions(), row.Mask);
    EXPECT_EQ(device().LastResult().Code, row.Result);
  }
}

TEST_F(LKService, ServiceInformation) {
  TOkvServiceInfo info;
  // Decodes the simulator's default record. A single flag is set in it, which shows that the seven
  // flags are not mixed up with that one.
  ASSERT_TRUE(device().ReadServiceInfo(info));
  EXPECT_EQ(info.ClockMHz, 22);
  EXPECT_EQ(info.CpuType, "AT89C51ED2");
  EXPECT_TRUE(info.SecondChannelEmulation);
  EXPECT_FALSE(info.AnalysisProgramSupport || info.AnalysisDebugSupport || info.IoCoprocessor ||
               info.AlarmDecoding || info.GuardDeviceSupport || info.CoprocessorATmega16);
  EXPECT_EQ(info.BoardVersion, 2);
  EXPECT_EQ(info.ExtendedCodeHigh, 0x1234);
  EXPECT_EQ(info.ExtendedCodeLow, 0x12345678u);
  EXPECT_DOUBLE_EQ(info.ProgrammedAt, Moment(2024, 3, 15, 10, 20, 30));

  // Bit 0 clear: the other processor; bits 1..7 the seven flags in order.
  Reply(0x12, Bytes({8, 0xFE, 1, 0, 0, 0, 0, 0, 0, 0x31, 0x12, 0x09, 0x23, 0x59, 0x59}));
  // The 15 bytes are the clock in MHz, the flags, the board version, six bytes of extended code,
  // then day, month, year, hour, minute and second in BCD. The digits 31 12 09 23 59 59 thus read
  // as 31 December 2009, 23:59:59.
  ASSERT_TRUE(device().ReadServiceInfo(info));
  EXPECT_EQ(info.CpuType, "AT89C55WD");
  EXPECT_TRUE(info.SecondChannelEmulation && info.AnalysisProgramSupport && info.AnalysisDebugSupport &&
              info.IoCoprocessor && info.AlarmDecoding && info.GuardDeviceSupport && info.CoprocessorATmega16);
  EXPECT_DOUBLE_EQ(info.ProgrammedAt, Moment(2009, 12, 31, 23, 59, 59));

  // No such date: the record is read, its date is 0.
  Reply(0x12, Bytes({8, 0, 1, 0, 0, 0, 0, 0, 0, 0x31, 0x02, 0x09, 0x23, 0x59, 0x59}));
  // The date bytes say 31 February 2009. An impossible date does not fail the read, so the other
  // fields, such as the clock of 8 MHz, are still delivered.
  ASSERT_TRUE(device().ReadServiceInfo(info));
  EXPECT_EQ(info.ProgrammedAt, 0);
  EXPECT_EQ(info.ClockMHz, 8);

  const TOkvServiceInfo before = info;
  Reply(0x12, Bytes({8, 0, 1, 0, 0, 0, 0, 0, 0, 0x31, 0x02, 0x09, 0x23, 0x59}));
  // With the seconds missing the record has 14 bytes and is refused as a whole, with the caller's
  // copy left unchanged.
  EXPECT_FALSE(device().ReadServiceInfo(info));
  EXPECT_EQ(device().LastResult().Code, 25);
  EXPECT_EQ(info, before);
}

TEST_F(LKService, ChannelStates) {
  struct Row {
    const char* Name;
    std::string Reply;
    const char* Text;
  };
  // The names are listed from the lowest bit of the first byte up to the highest of the third,
  // separated by line breaks with none at the end. In the last row 0x86 has bits 1, 2 and 7 set:
  // UART 2, UART 3 and the main channel. Bit 3 of the second byte has no name, so alone it still
  // counts as free.
  const Row rows[] = {
      {"all free", Bytes({0, 0, 0}), "свободны"},
      {"the unnamed bit alone", Bytes({0, 0x08, 0}), "свободны"},
      {"everything",
       Bytes({0x03, 0x71, 0xC1}),
       "режим эхо\r\nпрозрачный режим\r\nканал 1 UART\r\nсопроцессор 1\r\nсопроцессор 2\r\nсопроцессор 3\r\n"
       "дополнительный\r\nкоманда с основного канала\r\nкоманда с дополнительного канала"},
      {"UART 2 and 3, main channel", Bytes({0, 0x86, 0}), "канал 2 UART\r\nканал 3 UART\r\nосновной"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    {
      std::lock_guard lock(state->Mutex);
      state->ChannelStates = row.Reply;
    }
    EXPECT_TRUE(device().ReadChannelStates());
    // The list of states is returned as the text of a successful result, with code 0.
    EXPECT_EQ(device().LastResult(), (TResultCode{0, row.Text}));
  }
  Reply(0x1E, Bytes({0, 0}));
  EXPECT_FALSE(device().ReadChannelStates());
  EXPECT_EQ(device().LastResult().Code, 25);
}

TEST_F(LKService, IdentifyDeviceFromRamAndImage) {
  // RAM and the configuration image hold different values, so the result shows which of the two
  // was read. The serial number is stored low byte first: 21 43 is 0x4321, and the third byte is
  // the address.
  controller().WriteMemory(sim::TSimMemory::Ram, 0x500, Bytes({0x21, 0x43, 0x07}));
  controller().WriteMemory(sim::TSimMemory::Config, 0, Bytes({0x78, 0x56, 0x09}));
  uint16_t serial = 0;
  uint8_t address = 0;
  device().IdentifyDevice(serial, address, true);
  EXPECT_EQ(serial, 0x4321);
  EXPECT_EQ(address, 7);
  device().IdentifyDevice(serial, address, false);
  EXPECT_EQ(serial, 0x5678);
  EXPECT_EQ(address, 9);

  // Replies that do not carry exactly the three bytes change nothing.
  struct Row {
    const char* Name;
    std::string Reply;
    int Result;
  };
  // A good reply is the count 3 and three bytes. The length is judged first: the two-byte row has
  // a wrong count as well, yet gives 25. Code 17 is left for a reply of the right length whose
  // count is wrong.
  const Row rows[] = {{"two bytes", Bytes({2, 1, 2}), 25},
                      {"four bytes", Bytes({4, 1, 2, 3, 4}), 25},
                      {"wrong count", Bytes({4, 1, 2, 3}), 17}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The handler holds its own copy of the reply, because it stays registered in the simulator
    // after this turn of the loop.
    controller().RegisterCommand(0x07, [reply = row.Reply](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{0, reply, false};
    });
    device().IdentifyDevice(serial, address, false);
    EXPECT_EQ(device().LastResult().Code, row.Result);
    EXPECT_EQ(serial, 0x5678);
    EXPECT_EQ(address, 9);
  }
}

// ------------------------------------------------------------ access levels

TEST_F(LKService, AccessLevelsOfTheLKCommands) {
  // State is the login state before the question, After the one left behind. States 3 and 4 are a
  // read login and a write login; 1 and 2 say which of the two is still needed. A write command
  // therefore turns 3 into 2, a read command turns 0 or 2 into 1 and accepts 3 or 4, and a free
  // command leaves the state alone.
  struct Row {
    const char* Command;
    uint8_t State;
    bool LoggedIn;
    uint8_t After;
  };
  const Row rows[] = {
      // Write level: only a write login will do.
      {"02", 3, false, 2}, {"08", 4, true, 4}, {"1B", 0, false, 2}, {"99", 3, false, 2}, {"9A", 1, false, 2},
      {"B2", 3, false, 2}, {"C0", 3, false, 2}, {"C7", 4, true, 4},   {"C9", 0, false, 2}, {"EB", 3, false, 2},
      {"EC", 3, false, 2}, {"FA", 3, false, 2}, {"1C", 4, true, 4},
      // Free.
      {"0A", 0, true, 0}, {"8A", 1, true, 1}, {"EE", 0, true, 0}, {"F9", 0, true, 0}, {"FD", 2, true, 2},
      {"FE", 0, true, 0}, {"FF", 0, true, 0},
      // Read level, among them commands that are free or write level on the base series.
      {"01", 0, false, 1}, {"0E", 3, true, 3}, {"19", 3, true, 3}, {"C8", 0, false, 1}, {"CA", 2, false, 1},
      {"ED", 4, true, 4},  {"0F", 0, false, 1}, {"98", 0, false, 1},
  };
  // Only the pending command matters here, not its answer: the commands the
  // simulated controller leaves unanswered are waited out briefly.
  device().SetTimeOutMs(300);
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Command);
    // Sets the pending command; the factory password asks for no login.
    device().Execute(std::string(row.Command) + "00", TReplyForm::Any("only the pending command matters"), 1, 1);
    // Set after Execute(), so that the pending command is already known and nothing that call does
    // to the login state can disturb the row.
    device().SetLoginState(row.State);
    // Must come before LoginState() is read, because the question itself moves the state to the
    // login that is needed.
    EXPECT_EQ(device().IsLoggedIn(), row.LoggedIn);
    EXPECT_EQ(device().LoginState(), row.After);
  }
}

TEST_F(LKService, LoginLevelFollowsTheCommand) {
  // Both sides need the same password, and one other than the factory password, as no login would
  // be sent otherwise.
  device().SetControllerPassword("1234567");
  controller().SetPassword("1234567");
  device().ReadClock();  // read level on this edition
  device().SetClock(Moment(2024, 6, 15, 12, 0));
  std::string text;
  device().ReadDeviceVersion(text);
  const auto logins = controller().Logins();
  // The read login sends the first three characters and the write login the whole password.
  // Reading the version is free and adds none. The order matters: had SetClock() come first, its
  // write login would have covered the reading of the clock too.
  ASSERT_EQ(logins.size(), 2u);
  EXPECT_EQ(logins[0], "123");
  EXPECT_EQ(logins[1], "1234567");
}

// --------------------------------------------------------------------- clock

class LKClock : public LKService {
 protected:
  LKClock() {
    // Reads the member at the time of the call, so a test moves the present by assigning now.
    device().NowFunc = [this] { return now; };
    TOkv33042LKEprom* e = device().Eprom();
    // SetClockAligned() takes its period from the current base, so base2() must be the one
    // selected here.
    e->CurrentBase = 2;
    base2().DatabaseType = kBasePeriodic;
  }
  TDatabaseDesc& base2() { return device().Eprom()->Bases[2]; }
  // The date and time the clock was set to ("02": seconds .. year, BCD).
  std::string ClockSent() {
    const std::string command = LastCommand();
    // Any other last command gives an empty text, so a clock that was not set fails the
    // comparison.
    return command.substr(0, 2) == "02" ? command.substr(2) : std::string();
  }
  static std::string Clock(int year, int month, int day, int hour, int minute, int second) {
    // Puts each decimal digit in its own half byte: 30 becomes 0x30. The clock 2024-06-15 12:30:01
    // is therefore sent as 013012150624.
    const auto bcd = [](int v) { return hex::Byte(static_cast<uint8_t>((v / 10) * 16 + v % 10)); };
    return bcd(second) + bcd(minute) + bcd(hour) + bcd(day) + bcd(month) + bcd(year % 100);
  }

  TDateTime now = Moment(2024, 6, 15, 11, 0);
};

TEST_F(LKClock, ClockStopsOneSecondPastTheNextPollMomentOfTheTable) {
  // With 0x80 the moments come from the PollTimes table instead of a regular division of the unit.
  base2().PeriodCode = 0x80;
  base2().PeriodUnit = 2;  // daily: hour and minute
  auto& t = device().Eprom()->PollTimes;
  // The entries are not in time order and 18:00 lies after Target, so the latest moment before
  // 13:00 has to be searched for: 12:30, in t[5].
  t[0] = Entry(10, 0);
  t[1] = Entry(18, 0);
  t[5] = Entry(12, 30);
  t[6] = Entry(12, 0);
  // The present, 11:00, is before 12:30. The clock is held one second past that moment, so the
  // record due then is still ahead of Target, and false says that the present time was not set.
  EXPECT_FALSE(device().SetClockAligned(0, Moment(2024, 6, 15, 13, 0)));
  EXPECT_EQ(ClockSent(), Clock(2024, 6, 15, 12, 30, 1));

  // Past every moment before Target: the present time.
  now = Moment(2024, 6, 15, 12, 40);
  EXPECT_TRUE(device().SetClockAligned(0, Moment(2024, 6, 15, 13, 0)));
  EXPECT_EQ(ClockSent(), Clock(2024, 6, 15, 12, 40, 0));
}

TEST_F(LKClock, BoundaryOfAPeriodicBase) {
  struct Row {
    const char* Name;
    // Code is the number of records per unit, and the units run from 1 for a month to 4 for a
    // minute. Four an hour gives steps of 15 minutes, three a day steps of 8 hours.
    uint8_t Type, Code, Unit;
    TDateTime Now, Target, Delay;
    // True when the present time was sent, false when the clock was set to just past a boundary.
    bool Answer;
    std::string Clock;
  };
  // The boundary is the last step at or before Target: 13:07 with quarters gives 13:00, and 17:00
  // with 8 hours gives 16:00. If the present is before it, the clock goes to the boundary plus one
  // second; otherwise to the present. A delay of 3 seconds adds two thirds of itself, so 13:00:01
  // becomes 13:00:03. A zero code, an alarm base or a Target in the past gives no boundary, and
  // the present is sent.
  const Row rows[] = {
      {"four an hour, before the quarter", kBasePeriodic, 4, 3, Moment(2024, 6, 15, 12, 58), Moment(2024, 6, 15, 13, 7), 0,
       false, Clock(2024, 6, 15, 13, 0, 1)},
      {"four an hour, past the quarter", kBasePeriodic, 4, 3, Moment(2024, 6, 15, 13, 1), Moment(2024, 6, 15, 13, 7), 0,
       true, Clock(2024, 6, 15, 13, 1, 0)},
      {"on change, twice a minute", kBaseOnChange, 2, 4, Moment(2024, 6, 15, 13, 6, 10), Moment(2024, 6, 15, 13, 6, 50), 0,
       false, Clock(2024, 6, 15, 13, 6, 31)},
      {"three a day", kBasePeriodic, 3, 2, Moment(2024, 6, 15, 15, 0), Moment(2024, 6, 15, 17, 0), 0, false,
       Clock(2024, 6, 15, 16, 0, 1)},
      {"monthly: midnight", kBasePeriodic, 1, 1, Moment(2024, 6, 14, 23, 59), Moment(2024, 6, 15, 0, 30), 0, false,
       Clock(2024, 6, 15, 0, 0, 1)},
      {"no period", kBasePeriodic, 0, 3, Moment(2024, 6, 15, 12, 58), Moment(2024, 6, 15, 13, 7), 0, true,
       Clock(2024, 6, 15, 12, 58, 0)},
      {"alarm base", kBaseAlarm, 4, 3, Moment(2024, 6, 15, 12, 58), Moment(2024, 6, 15, 13, 7), 0, true,
       Clock(2024, 6, 15, 12, 58, 0)},
      {"Target already passed", kBasePeriodic, 4, 3, Moment(2024, 6, 15, 13, 8), Moment(2024, 6, 15, 13, 7), 0, true,
       Clock(2024, 6, 15, 13, 8, 0)},
      {"two thirds of the delay", kBasePeriodic, 4, 3, Moment(2024, 6, 15, 12, 58), Moment(2024, 6, 15, 13, 7), 3 * kOneSecond,
       false, Clock(2024, 6, 15, 13, 0, 3)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    base2().DatabaseType = row.Type;
    base2().PeriodCode = row.Code;
    base2().PeriodUnit = row.Unit;
    now = row.Now;
    EXPECT_EQ(device().SetClockAligned(row.Delay, row.Target), row.Answer);
    EXPECT_EQ(ClockSent(), row.Clock);
  }
}

TEST_F(LKClock, FailedSettingsAreRepeatedWithTargetMovedOn) {
  base2().PeriodCode = 4;
  base2().PeriodUnit = 3;
  sim::TSimFaults faults;
  // The simulator answers with an error status, so the method goes through its passes to the end.
  faults.Status = 2;
  controller().SetFaults(faults);
  controller().ClearRequests();
  // Each reading of the clock is a minute later than the one before.
  TDateTime clock = Moment(2024, 6, 15, 12, 55);
  // The first four readings are 12:55, 12:56, 12:57 and 12:58. Both the present and the time that
  // has gone by are taken from this function, which makes the passes predictable.
  device().NowFunc = [&clock] {
    const TDateTime value = clock;
    clock += 60 * kOneSecond;
    return value;
  };
  device().SetClockAligned(0, Moment(2024, 6, 15, 12, 59));
  const auto requests = controller().Requests();
  ASSERT_EQ(requests.size(), 3u);  // Transactions passes
  // Pass 1: present 12:56, boundary 12:45; pass 2: Target 13:01 (moved by the
  // two minutes read since), present 12:58, boundary 13:00.
  EXPECT_EQ(requests[0].CommandHex, "02" + Clock(2024, 6, 15, 12, 56, 0));
  // The repeated command is worked out anew, not sent again: the boundary that lay behind the
  // present in pass 1 is ahead of it in pass 2.
  EXPECT_EQ(requests[1].CommandHex, "02" + Clock(2024, 6, 15, 13, 0, 1));
}

// An entry holds two numbers as if they were hours and minutes, and the unit says what they are:
// Entry(3, 25) is 25 March for a yearly base and Entry(30, 15) is minute 30, second 15 for an
// hourly one. The latter is 1815 / 1440, more than a whole day, so the day part of the value must
// not be thrown away.
TEST(LKPollMoment, EveryBaseUnit) {
  const TDateTime now = Moment(2024, 6, 15, 12, 50);
  struct Row {
    const char* Name;
    TDateTime Entry;
    int Unit;
    TDateTime Target;
    TDateTime Moment;
  };
  // The entry is first placed in the period that contains Target. If that falls after Target, the
  // period of the present is used: 12:30 with Target 16 June 12:00 gives 15 June 12:30. Such a
  // moment may still lie after Target, as 1 December does, so the caller has to compare. A result
  // of 0 means that there is no moment.
  const Row rows[] = {
      {"yearly: month and day", Entry(3, 25), 0, Moment(2024, 6, 15, 13, 0), Moment(2024, 3, 25, 0, 0)},
      {"yearly, after Target: this year's", Entry(12, 1), 0, Moment(2024, 6, 15, 13, 0), Moment(2024, 12, 1, 0, 0)},
      {"monthly: day and hour", Entry(15, 8), 1, Moment(2024, 6, 20, 0, 0), Moment(2024, 6, 15, 8, 0)},
      {"monthly, after Target: the present month", Entry(15, 8), 1, Moment(2024, 7, 10, 0, 0), Moment(2024, 6, 15, 8, 0)},
      {"daily: hour and minute", Entry(12, 30), 2, Moment(2024, 6, 16, 13, 0), Moment(2024, 6, 16, 12, 30)},
      {"daily, after Target: today's", Entry(12, 30), 2, Moment(2024, 6, 16, 12, 0), Moment(2024, 6, 15, 12, 30)},
      {"hourly: minute and second", Entry(30, 15), 3, Moment(2024, 6, 15, 13, 40), Moment(2024, 6, 15, 13, 30, 15)},
      {"hourly, after Target: this hour's", Entry(30, 15), 3, Moment(2024, 6, 15, 13, 20), Moment(2024, 6, 15, 12, 30, 15)},
      {"minute unit has none", Entry(0, 30), 4, Moment(2024, 6, 15, 13, 0), 0},
      {"no 31 June", Entry(31, 8), 1, Moment(2024, 6, 20, 0, 0), 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    // The tolerance of 1e-8 day is just under a millisecond, enough for rounding in the day
    // fractions and far below the one-second step of the entries.
    EXPECT_NEAR(TOkv33042LK::PollMoment(row.Entry, row.Unit, row.Target, now), row.Moment, 1e-8);
  }
}

// ------------------------------------------------------- daylight saving

TEST(LKYearTransitions, RecordBytes) {
  struct Row {
    const char* Name;
    bool SummerOn, WinterOn;
    TDateTime Summer, Winter;
    const char* Record;
  };
  // The record is the year, then marker, month, day and hour for summer and the same for winter,
  // then the inverted low byte of the sum. In the first row the bytes add up to 0x139, and 0x39
  // inverted is C6. A transition that is off has marker 00 and the date 1 of month 13. The year
  // comes from the summer date, 2025, or from the last argument when summer is off.
  const Row rows[] = {
      {"both on", true, true, Moment(2025, 3, 30, 2, 0), Moment(2025, 10, 26, 3, 0), "255303300253102603C6"},
      {"summer off: the present year", false, true, 0, Moment(2026, 10, 25, 3, 0), "2600130100531025033A"},
      {"both off", false, false, Moment(2025, 3, 30, 2, 0), Moment(2025, 10, 26, 3, 0), "260013010000130100B1"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(BuildYearTransitions(row.SummerOn, row.WinterOn, row.Summer, row.Winter, 2026), row.Record);
  }
}

TEST_F(LKService, YearTransitionsRoundTripThroughRam) {
  // Fixes the present year, which the writer needs when the summer transition is off.
  device().NowFunc = [] { return Moment(2026, 1, 10, 9, 0); };
  device().WriteYearTransitions(true, true, kYearTransitionsAddress, Moment(2026, 3, 29, 2, 0), Moment(2026, 10, 25, 3, 0));
  ASSERT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  // Compares the raw memory first, since a writer and a reader with the same mistake would still
  // agree with each other.
  EXPECT_EQ(hex::FromBytes(controller().ReadMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, 10)),
            BuildYearTransitions(true, true, Moment(2026, 3, 29, 2, 0), Moment(2026, 10, 25, 3, 0), 2026));

  TDateTime summer = 0, winter = 0;
  bool summerOn = false, winterOn = false;
  device().ReadYearTransitions(kYearTransitionsAddress, summer, winter, summerOn, winterOn);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_DOUBLE_EQ(summer, Moment(2026, 3, 29, 2, 0));
  EXPECT_DOUBLE_EQ(winter, Moment(2026, 10, 25, 3, 0));
  EXPECT_TRUE(summerOn && winterOn);

  // A transition that is off reads back off, with no date.
  device().WriteYearTransitions(true, false, kYearTransitionsAddress, Moment(2026, 3, 29, 2, 0), Moment(2026, 10, 25, 3, 0));
  // The variables still hold the winter date and flag of the first read, so this also shows that
  // both are overwritten and not merely left out.
  device().ReadYearTransitions(kYearTransitionsAddress, summer, winter, summerOn, winterOn);
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_TRUE(summerOn);
  EXPECT_FALSE(winterOn);
  EXPECT_EQ(winter, 0);
}

TEST_F(LKService, YearTransitionsWithAWrongChecksumAreStillDecoded) {
  controller().WriteMemory(sim::TSimMemory::Ram, kYearTransitionsAddress,
                           Bytes({0x25, 0x53, 0x03, 0x30, 0x02, 0x53, 0x10, 0x26, 0x03, 0x00}));
  TDateTime summer = 0, winter = 0;
  bool summerOn = false, winterOn = false;
  device().ReadYearTransitions(kYearTransitionsAddress, summer, winter, summerOn, winterOn);
  // The bytes are those of the 2025 record with 00 in place of the checksum C6. The error is
  // reported, but the values are filled in all the same, so a caller must check the result before
  // using them.
  EXPECT_EQ(device().LastResult(), (TResultCode{13, "ошибка контрольной суммы"}));
  EXPECT_DOUBLE_EQ(summer, Moment(2025, 3, 30, 2, 0));
  EXPECT_DOUBLE_EQ(winter, Moment(2025, 10, 26, 3, 0));
  EXPECT_TRUE(summerOn && winterOn);

  // A failed read leaves the values alone.
  sim::TSimFaults faults;
  faults.Status = 2;
  controller().SetFaults(faults);
  // Values that no decoded record here would give, so a write after the failed read shows up.
  summer = winter = 1;
  summerOn = winterOn = false;
  device().ReadYearTransitions(kYearTransitionsAddress, summer, winter, summerOn, winterOn);
  EXPECT_NE(device().LastResult().Code, 0);
  EXPECT_EQ(summer, 1);
  EXPECT_EQ(winter, 1);
  EXPECT_FALSE(summerOn || winterOn);
}

// ------------------------------------------------------- whole operations

TEST_F(LKService, VersionDriversAndMemorySizesFromTheController) {
  {
    std::lock_guard lock(state->Mutex);
    state->Version = "24.L07";
    // 252 is the last code sent as it is and 253 the first that needs the marker, so the list
    // crosses that limit. No reply is prepared in this test; the simulator builds its answers from
    // these fields.
    state->Drivers = {1, 29, 252, 253, 262};
    state->RamKB = 512;
    state->EpromKB = 64;
    state->FlashKB = 4096;
  }
  std::string text;
  device().ReadDeviceVersion(text);
  EXPECT_EQ(text, "24.L07");
  std::vector<int> codes;
  device().ReadInstalledDrivers(codes);
  EXPECT_EQ(codes, (std::vector<int>{1, 29, 252, 253, 262}));
  TLKMemorySizes sizes;
  ASSERT_TRUE(device().DetectMemorySizes(sizes));
  EXPECT_EQ(sizes, (TLKMemorySizes{512, 4096, 64}));
}

TEST_F(LKService, SelfTestStartedThenRead) {
  TLKSelfTestResult result;
  result.fill(false);
  device().ReadSelfTestResult(result);
  // Reading before a test has been started is an error of its own, distinct from the code 15 of a
  // test still running.
  EXPECT_EQ(device().LastResult().Code, 104);  // nothing tested yet
  {
    std::lock_guard lock(state->Mutex);
    state->SelfTestFailed = 0x08;     // battery
    state->SelfTestPerformed = 0x0F;  // the first four checks
    // Makes one read after the start answer busy, so the second read gets the verdicts.
    state->BusyReads = 1;
  }
  device().StartSelfTest();
  ASSERT_EQ(device().LastResult().Code, 0);
  EXPECT_EQ(LastCommand(), "0B");
  device().ReadSelfTestResult(result);
  EXPECT_EQ(device().LastResult().Code, 15);  // still testing: the window waits and reads again
  device().ReadSelfTestResult(result);
  ASSERT_EQ(device().LastResult().Code, 0);
  // 0x08 is bit 3, which belongs to element 3, so the other three checks pass. As the array began
  // as false, these values must come from the reply.
  EXPECT_TRUE(result[0] && result[1] && result[9]);
  EXPECT_FALSE(result[3]);
  EXPECT_TRUE(result[14] && result[15] && result[16] && result[17]);
  EXPECT_FALSE(result[18] || result[19] || result[20] || result[21]);
}

TEST_F(LKService, RegenerationWaitsLongerThanOneTimeOut) {
  // One-second time-out: "99" may take 46 of them.
  device().SetTimeOutMs(1000);
  sim::TSimFaults faults;
  // The reply comes later than one time-out but well within the longer wait for command 99. A
  // method that waited a single time-out would give up after 1000 ms.
  faults.LateReplyMs = 1500;
  faults.LateReplyCount = 1;
  controller().SetFaults(faults);
  controller().ClearRequests();
  const auto start = std::chrono::steady_clock::now();
  device().Regenerate(device().Eprom()->SerialNumber);
  EXPECT_EQ(device().LastResult().Code, 0) << device().LastResult().Text;
  // Shows that the late reply was really awaited and that the success was not reported early.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500));
  EXPECT_EQ(controller().Requests().size(), 1u);  // one attempt, never repeated
  EXPECT_EQ(controller().WorkMode(), 0x26);
}

TEST_F(LKService, WaitsOfRegenerationAndMemoryProbeFollowTheTimeOut) {
  struct Row {
    int Seconds;
    int Regeneration;  // ms allowed
    int Probe;
  };
  // The wait is a whole number of time-outs. Regeneration needs at least 45 seconds: 12-second
  // time-outs give 4 of them, 48000 ms, and from 45 seconds on one is enough. The memory probe
  // needs less, so 3 seconds give 4 time-outs, 12000 ms, and 11 seconds a single one.
  const Row rows[] = {{1, 46000, 12000}, {3, 48000, 12000}, {5, 50000, 10000}, {11, 55000, 11000},
                      {12, 48000, 12000}, {44, 88000, 44000}, {45, 45000, 45000}, {50, 50000, 50000}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Seconds);
    device().SetTimeOut(static_cast<uint8_t>(row.Seconds));
    device().Regenerate(device().Eprom()->SerialNumber);
    // WaitTime() belongs to the last command, so it is read before the memory probe replaces it.
    EXPECT_EQ(device().WaitTime(), row.Regeneration);
    TLKMemorySizes sizes;
    device().DetectMemorySizes(sizes);
    EXPECT_EQ(device().WaitTime(), row.Probe);
  }
}

// Command 99 under the key of the serial number given; the controller's
// refusal (another serial's key) is awaited briefly and reported, and only a
// switch that went through drops the login.
TEST_F(LKService, SwitchToWorkModeUnderTheSerialsKey) {
  const uint16_t serial = device().Eprom()->SerialNumber;
  for (const bool right : {true, false}) {
    SCOPED_TRACE(right ? "the controller's serial" : "another serial");
    device().SetLoginState(4);
    device().WorkMode = 0x26;
    controller().ClearRequests();
    // Changing one bit of the high byte gives a serial whose key the controller refuses.
    EXPECT_EQ(device().SwitchToWorkMode(right ? serial : static_cast<uint16_t>(serial ^ 0x0100)), right);
    EXPECT_EQ(device().LastResult().Code == 0, right);
    // After a refusal the controller is still in its old mode, so WorkMode and the write login
    // must both stay. After a switch both go to 0 and the next protected command logs in again.
    EXPECT_EQ(device().WorkMode, right ? 0 : 0x26);
    EXPECT_EQ(device().LoginState(), right ? 0 : 4);
    // Waits until the simulator has recorded the request, as the list is indexed right after this.
    ASSERT_TRUE(testsim::WaitForRequests(controller(), 1));
    EXPECT_EQ(controller().Requests()[0].CommandHex.substr(0, 2), "99");
    // Skips the command and the key byte, which depends on the serial. The two zero bytes after it
    // ask for work mode, where Regenerate() sends 2600.
    EXPECT_EQ(controller().Requests()[0].CommandHex.substr(4), "0000");
  }
}

}  // namespace
