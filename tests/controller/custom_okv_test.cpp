// The ASCII protocol, login and shared commands against the simulated controller.
#include <gtest/gtest.h>

#include <functional>

#include "controller/sim_fixture.h"

using namespace testsim;
using sim::TSimFaults;
using sim::TSimMemory;
using sim::TSimReply;
using sim::TSimRequest;

namespace {

// The sender ids in the order the simulator got the requests, retries included, which is what the
// rotation tests compare.
std::vector<int> Senders(const sim::TOkvSimulator& s) {
  std::vector<int> ids;
  for (const TSimRequest& r : s.Requests()) ids.push_back(r.Sender);
  return ids;
}

// Logins are listed too, as commands of their own that begin with FF.
std::vector<std::string> Commands(const sim::TOkvSimulator& s) {
  std::vector<std::string> commands;
  for (const TSimRequest& r : s.Requests()) commands.push_back(r.CommandHex);
  return commands;
}

// After the slash come address 01, sender 00 and command 0A; the sum after the exclamation mark is
// 01+00+0A = 0B.
TEST(OkvFrame, RequestFrameCarriesAddressSenderCommandAndSum) {
  TSimBench<> b;
  b.device.SetCurrentSenderId(-1);  // the rotation starts again at SenderId 0
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.SentFrame(), "/01000A!0B\r\n");
  // An odd trailing digit is not summed.
  b.device.SetSenderIDCount(0);
  // The id is set to 0 by hand and a count of 0 keeps it there, so the second frame differs from
  // the first only by the extra digit.
  b.device.SetCurrentSenderId(0);
  TSimFaults silent;
  silent.Silent = true;
  b.sim.SetFaults(silent);
  b.device.SetTimeOutMs(50);
  b.device.Execute("0AF", 1, 1);
  EXPECT_EQ(b.device.SentFrame(), "/01000AF!0B\r\n");
}

// A reply puts the sender before the address, the reverse of a request: 00, 01, status 00, data
// 0B, and the sum 0C. The reply text starts with the status, hence 000B.
TEST(OkvReply, ReplyFromSenderZeroIsAcceptedWithStatusAndData) {
  TSimBench<> b;
  b.sim.RegisterCommand(0x0A, [](sim::TOkvSimulator&, const TSimRequest&) { return TSimReply{0, "\x0B", false}; });
  ASSERT_EQ(b.sim.FrameReply(0, 1, 0, "\x0B"), "/0001000B!0C\r\n");
  b.device.SetCurrentSenderId(-1);
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult(), (TResultCode{0, "OK"}));
  EXPECT_EQ(b.device.ReplyText(), "000B");
  EXPECT_EQ(b.device.ReplyData(), "000B");
}

// Each case puts other bytes in front of the true reply, which carries 0B. The result is 0001 only
// when those bytes hold a frame with the right sum, sender and address; anything else must be
// skipped without losing the reply behind it.
TEST(OkvReply, TheFirstAcceptableFrameInTheBufferWins) {
  struct Case {
    const char* name;
    std::string before;
    const char* expected;
  };
  // Used only to build the earlier frames; it is not connected to the bench.
  sim::TSimAsciiFraming controller;
  const Case cases[] = {
      {"garbage", "\x01zz!\r\n/9!\n12/0", "000B"},
      {"earlier good frame", controller.FrameReply(0, 1, 0, "\x01", false), "0001"},
      {"earlier bad sum", controller.FrameReply(0, 1, 0, "\x01", true), "000B"},
      {"earlier other sender", controller.FrameReply(3, 1, 0, "\x01", false), "000B"},
      {"earlier other address", controller.FrameReply(0, 2, 0, "\x01", false), "000B"},
      {"earlier odd body", "/000100B!0C\r\n", "000B"},
  };
  for (const Case& c : cases) {
    TSimBench<> b;
    b.sim.RegisterCommand(0x0A, [](sim::TOkvSimulator&, const TSimRequest&) { return TSimReply{0, "\x0B", false}; });
    // The prepared frames are addressed to sender 0, so a rotating id would turn the good one into
    // a foreign one.
    b.device.SetSenderIDCount(0);  // the id stays 0
    TSimFaults f;
    f.RawBeforeReply = c.before;
    b.sim.SetFaults(f);
    b.device.Execute("0A", 1, 1);
    EXPECT_EQ(b.device.LastResult().Code, 0) << c.name;
    EXPECT_EQ(b.device.ReplyText(), c.expected) << c.name;
  }
}

// 255 goes out in the request as it is, and the controller at address 7 both takes it and has its
// reply accepted.
TEST(OkvReply, AddressTwoHundredFiftyFiveAcceptsAnyController) {
  TSimBench<> b;
  b.sim.SetAddress(7);
  b.device.SetDeviceId(255);
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  ASSERT_EQ(b.sim.Requests().size(), 1u);
  EXPECT_EQ(b.sim.Requests()[0].Address, 255);

  b.device.SetDeviceId(3);  // the same controller is not address 3
  b.device.SetTimeOutMs(100);
  // The simulator hears the request at address 3, so the failure comes from the reply's address
  // alone.
  b.sim.SetAddress(3);
  TSimFaults f;
  f.WrongAddress = true;  // answers from 4
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 1);
  // A reply from a foreign address counts as no reply, so the request ends with the time-out code.
  EXPECT_EQ(b.device.LastResult().Code, 2);
}

// With five ids, a successful exchange moves the id on by two: 1, 3, then 5 wraps to 0, then 2, 4,
// and 6 wraps to 1.
TEST(OkvSenderId, SuccessfulExchangesRotateTwicePerRequest) {
  TSimBench<> b;
  for (int i = 0; i < 6; ++i) b.device.Execute("0A", 1, 1);
  EXPECT_EQ(Senders(b.sim), (std::vector<int>{1, 3, 0, 2, 4, 1}));

  TSimBench<> frozen;
  // A count of 0 switches the rotation off, and the id set by hand stays in use.
  frozen.device.SetSenderIDCount(0);
  frozen.device.SetCurrentSenderId(2);
  for (int i = 0; i < 3; ++i) frozen.device.Execute("0A", 1, 1);
  EXPECT_EQ(Senders(frozen.sim), (std::vector<int>{2, 2, 2}));
}

// Without an accepted reply the id moves by one per attempt, so three tries of one request go out
// as 1, 2, 3.
TEST(OkvSenderId, UnansweredAttemptsRotateOncePerRequest) {
  TSimBench<> b;
  b.DriveClock();
  b.device.SetTimeOutMs(60);
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  b.device.Execute("0A", 1, 3);
  EXPECT_EQ(Senders(b.sim), (std::vector<int>{1, 2, 3}));
}

// Requests stopped as soon as they are out leave every id owed: their
// answers may still come. The next request waits for an id with the windows
// served, and "Прервать" ends the wait with nothing sent; a late answer frees
// its id, and the request goes out under it.
TEST(OkvSenderId, ARequestWaitsForAFreeIdTheWindowsServedAndStopEndsTheWait) {
  TSimBench<> b;
  TSimFaults silent;
  silent.Silent = true;
  b.sim.SetFaults(silent);
  std::function<void()> duringWait;
  // The hook stays the same through the test; replacing duringWait changes what happens while a
  // request waits.
  SetTransactionPumpHook([&] {
    if (duringWait) duringWait();
  });
  size_t out = 0;
  // Stops the exchange once a request beyond the counted ones has reached the simulator, so each
  // round sends exactly one and ends with code 6.
  duringWait = [&] {
    if (b.sim.Requests().size() > out) b.device.Abort();
  };
  for (int k = 0; k < 5; ++k) {
    b.device.Execute("0A", 1, 1);
    EXPECT_EQ(b.device.LastResult().Code, 6);
    out = b.sim.Requests().size();
  }
  // All five ids are now in use, and none has been answered.
  EXPECT_EQ(Senders(b.sim), (std::vector<int>{1, 2, 3, 4, 0}));

  int pumps = 0;
  // The stop comes on the third pass of the wait, which proves that the wait keeps calling the
  // hook instead of blocking.
  duringWait = [&] {
    if (++pumps == 3) b.device.Abort();
  };
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 6);
  EXPECT_EQ(pumps, 3);
  EXPECT_EQ(b.sim.Requests().size(), 5u) << "nothing went out under an id still owed";

  b.sim.SetFaults(TSimFaults{});
  // pumps goes on from 3, so the late reply arrives on the second pass of this wait. It is
  // addressed to sender 1, the id of the first request.
  duringWait = [&] {
    if (++pumps == 5) b.port.DoReceive(b.sim.FrameReply(1, 1, 0, "\x0B"));  // the first one's
  };
  b.device.Execute("0A", 1, 1);
  // The hook refers to locals of this test, so it must be removed before they go out of scope.
  SetTransactionPumpHook({});
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_GE(pumps, 5);
  // The id that the late answer freed is the one the new request carries.
  EXPECT_EQ(Senders(b.sim).back(), 1);
}

// A controller that has answered nothing since the port was opened owes every
// id it was sent: however quiet it stays, none comes back by itself, since a
// path slower than the wait has shown nothing yet. A request that finds none
// free ends within its own tries' time-outs, nothing sent, saying why and
// what to do; a port opened again owes nothing, and the request goes out.
TEST(OkvSenderId, ARequestThatFindsEveryIdOwedEndsWithinItsTimeOutsSayingWhy) {
  TSimBench<> b;
  b.DriveClock();
  b.device.SetTimeOutMs(60);
  TSimFaults silent;
  silent.Silent = true;
  b.sim.SetFaults(silent);
  // Three tries and then two use up all five ids, with no answer to free one.
  b.device.Execute("0A", 1, 3);
  b.device.Execute("0A", 1, 2);
  ASSERT_EQ(b.sim.Requests().size(), 5u);
  b.device.Execute("0A", 1, 2);
  EXPECT_EQ(b.device.LastResult().Code, 2);
  EXPECT_EQ(b.device.LastResult().Text,
            "нет ответа от устройства: прежние запросы ещё ждут ответа, новый не отправлен; "
            "если регистратор молчит, откройте порт заново");
  EXPECT_EQ(b.sim.Requests().size(), 5u) << "nothing went out under an id still owed";

  // Closing and opening the port clears the owed ids. The simulator is made to answer again in
  // between, so the next request can succeed.
  b.port.SetActive(false);
  b.sim.SetFaults(TSimFaults{});
  b.port.SetActive(true);
  b.device.Execute("0A", 1, 1);
  EXPECT_EQ(b.device.LastResult().Code, 0) << b.device.LastResult().Text;
  EXPECT_EQ(b.sim.Requests().size(), 6u);
}

// A stop, or a link that broke, while the request was being set up (a login
// waiting for its own id, say) sends nothing, even with an id free by then.
TEST(OkvSenderId, AStopDuringTheSetUpSendsNothingThoughAnIdIsFree) {
  // Code 6 is the user's stop and 26 stands for a broken link; both must survive as the final
  // result.
  for (const int code : {6, 26}) {
    SCOPED_TRACE(code);
    TSimBench<> b;
    b.device.OnBeforeExecute = [code](TCustomDevice* Device, uint8_t) {
      if (code == 6)
        Device->Abort();
      else
        Device->SetLastResult(TResultCode{code, "broken"});
      // The hook allows the request to go on, so it is the result set above that holds it back.
      return true;
    };
    b.device.Execute("0A", 1, 1);
    EXPECT_EQ(b.device.LastResult().Code, code);
    EXPECT_TRUE(b.sim.Requests().empty());
  }
}

// The base series' access rule for the read-level case: most commands need a
// read login only.
class TReadLevelOkv : public TTestOkv {
 public:
  // State 3, the read login, is enough here. Otherwise the state is set to 1 before returning
  // false, and the login that follows is the short one.
  bool IsLoggedIn() override {
    if (LoginState() >= 3) return true;
    SetLoginState(1);
    return false;
  }
};

// The first call sends the login and the command, the second only the command, which makes three
// requests. A login with the full password leaves state 4.
TEST(OkvLogin, WriteLevelLoginSendsSevenCharactersBeforeTheCommand) {
  TSimBench<> b;
  b.device.SetControllerPassword("1234567");
  b.device.Execute("0700000A", 1, 1);
  EXPECT_EQ(Commands(b.sim), (std::vector<std::string>{"FF" + hex::FromBytes("1234567"), "0700000A"}));
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.device.LoginState(), 4);
  b.device.Execute("0700000A", 1, 1);  // logged in now
  EXPECT_EQ(b.sim.Requests().size(), 3u);
}

// Only the first three characters of the password are sent, and the state ends at 3 instead of 4.
TEST(OkvLogin, ReadLevelLoginSendsThreeCharacters) {
  TSimBench<TReadLevelOkv> b;
  b.device.SetControllerPassword("1234567");
  b.device.Execute("0700000A", 1, 1);
  EXPECT_EQ(b.sim.Logins(), (std::vector<std::string>{"123"}));
  EXPECT_EQ(b.device.LoginState(), 3);
}

// An empty password and the factory one both mean that there is nothing to log in with. Commands
// 0A and 8A need no login even when an ordinary password is set.
TEST(OkvLogin, NoLoginForVersionCommandsOrTheFactoryPassword) {
  for (const char* password : {"", "5813472"}) {
    TSimBench<> b;
    b.device.SetControllerPassword(password);
    b.device.Execute("0700000A", 1, 1);
    b.device.Execute("0A", 1, 1);
    EXPECT_TRUE(b.sim.Logins().empty()) << password;
  }
  TSimBench<> b;
  b.device.SetControllerPassword("1234567");
  b.device.Execute("0A", 1, 1);
  b.device.Execute("8A", 1, 1);
  EXPECT_TRUE(b.sim.Logins().empty());
}

TEST(OkvLogin, FactoryPasswordIsASetting) {
  TSimBench<> b;
  SetDefaultControllerPassword("1111111");
  b.device.SetControllerPassword("5813472");  // an ordinary password now
  b.device.Execute("0700000A", 1, 1);
  // The default is not part of the bench and outlives it, so it is put back for the tests that run
  // after this one.
  SetDefaultControllerPassword("5813472");
  EXPECT_EQ(b.sim.Logins(), (std::vector<std::string>{"5813472"}));
  EXPECT_EQ(DefaultControllerPassword(), "5813472");
}

// Attempts count from 0: the login precedes attempts 0 and 2, and attempt 1 repeats the command
// alone. An unanswered login does not keep the command from being sent.
TEST(OkvLogin, LoginIsRepeatedOnEvenAttemptsOnly) {
  TSimBench<> b;
  b.DriveClock();
  b.device.SetTimeOutMs(60);
  b.device.SetControllerPassword("1234567");
  TSimFaults f;
  f.Silent = true;
  b.sim.SetFaults(f);
  b.device.Execute("0700000A", 1, 3);
  const std::string login = "FF" + hex::FromBytes("1234567");
  EXPECT_EQ(Commands(b.sim), (std::vector<std::string>{login, "0700000A", "0700000A", login, "0700000A"}));
}

TEST(OkvLogin, ObserversNeverSeeThePassword) {
  TSimBench<> b;
  b.device.SetControllerPassword("1234567");
  std::string seen;
  // Gathers both forms an observer receives, the framed text and the bare command, so that the
  // checks below cover each.
  b.device.OnSendPacket = [&](TCustomDevice*, const std::string& frame, const std::string& command) {
    seen += frame + "|" + command + "\n";
  };
  b.sim.SetPassword("1234567");
  EXPECT_TRUE(b.device.EnterServiceMode());
  EXPECT_TRUE(b.device.WritePassword(hex::FromBytes("7654321")));
  const std::string oldHex = hex::FromBytes("1234567");
  const std::string newHex = hex::FromBytes("7654321");
  EXPECT_EQ(seen.find(oldHex), std::string::npos) << seen;
  EXPECT_EQ(seen.find(newHex), std::string::npos) << seen;
  // Fourteen asterisks stand for seven characters of two digits each, so the masked text keeps its
  // length. The exclamation mark ties this match to the frame; the next check, with the bar and
  // the line end, ties to the bare command.
  EXPECT_NE(seen.find("1B3412**************!"), std::string::npos) << seen;
  EXPECT_NE(seen.find("|1B3412**************\n"), std::string::npos) << seen;
  EXPECT_NE(seen.find("FA00**************"), std::string::npos) << seen;
  // The wire carried the real bytes.
  EXPECT_EQ(b.sim.Password(), "7654321");
}

TEST(OkvServiceCommands, ServiceModeUsesTheFactoryPasswordWhenNoneIsSet) {
  TSimBench<> b;
  std::vector<std::string> actions;
  b.device.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int size, uint8_t type) {
    actions.push_back(s + "/" + std::to_string(size) + "/" + std::to_string(type));
  };
  EXPECT_TRUE(b.device.EnterServiceMode());
  EXPECT_TRUE(b.sim.ServiceMode());
  EXPECT_EQ(b.sim.Requests().back().CommandHex, "1B3412" + hex::FromBytes("5813472"));
  EXPECT_EQ(actions, (std::vector<std::string>{"Перевод в технологический режим/12/1"}));

  // Set by hand so that the reset to 0 on leaving service mode can be seen.
  b.device.SetLoginState(4);
  EXPECT_TRUE(b.device.LeaveServiceMode());
  EXPECT_FALSE(b.sim.ServiceMode());
  EXPECT_EQ(b.device.LoginState(), 0);

  // The controller now has another password, so it refuses the command, and its refusal shows as
  // code 102.
  b.sim.SetPassword("0000000");
  EXPECT_FALSE(b.device.EnterServiceMode());
  EXPECT_EQ(b.device.LastResult().Code, 102);
}

// The new password is passed as hex digits, but the device keeps it as plain characters and uses
// it for later logins.
TEST(OkvServiceCommands, WritePasswordKeepsThePlainPassword) {
  TSimBench<> b;
  EXPECT_TRUE(b.device.WritePassword(hex::FromBytes("7654321")));
  EXPECT_EQ(b.device.ControllerPassword(), "7654321");
  EXPECT_EQ(b.sim.Password(), "7654321");
  EXPECT_TRUE(b.device.EnterServiceMode());
  EXPECT_EQ(b.sim.Logins(), (std::vector<std::string>{"7654321"}));

  // A write the controller refuses must leave the kept password alone, or the device would go on
  // with one the controller never took.
  TSimFaults f;
  f.Status = 2;
  b.sim.SetFaults(f);
  EXPECT_FALSE(b.device.WritePassword(hex::FromBytes("1111111")));
  EXPECT_EQ(b.device.ControllerPassword(), "7654321");
}

TEST(OkvServiceCommands, SwitchModeWaitsAsAsked) {
  TSimBench<> b;
  b.device.SetTimeOutMs(1000);  // the waits below are counted in seconds of it
  const uint16_t serial = b.sim.SerialNumber();

  TSimFaults silent;
  silent.Silent = true;
  b.sim.SetFaults(silent);
  // A wait of 0 ends in success once the command is sent, even though the simulator stays silent.
  // StopAfterSend must be off again afterwards, or later commands would not wait for their
  // replies.
  b.device.SwitchMode(serial, 5, 0);  // nothing awaited
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_FALSE(b.device.StopAfterSend);
  // The call does not wait for the controller, so the request may not have reached the simulator
  // yet.
  ASSERT_TRUE(WaitForRequests(b.sim, 1));
  EXPECT_EQ(b.sim.Requests()[0].CommandHex, "99" + hex::Byte(KeyByte(serial)) + "0500");

  b.sim.SetFaults(TSimFaults{});
  // A wait of -1 selects the default of five time-outs.
  b.device.SwitchMode(serial, 6, -1);
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(b.device.WaitTime(), 5 * 1000);
  EXPECT_EQ(b.sim.WorkMode(), 6);

  b.device.SwitchMode(serial, 7, 12);  // TimeOut reads 1 s: 12 div 1 + 1 time-outs
  EXPECT_EQ(b.device.WaitTime(), 13 * 1000);
  b.device.SetTimeOutMs(0);
  b.device.SwitchMode(serial, 7, 12);  // no division by zero
  EXPECT_EQ(b.device.LastResult().Code, 2);
}

// Input shorter than seven characters is filled with NULs, so one character comes back followed by
// six of them. For 0x12 the halves swap to 0x21, and 0x21 ^ 0x55 gives 0x74.
TEST(OkvPassword, ScramblerIsItsOwnInverseAndAlwaysSevenCharacters) {
  for (int c = 0; c < 256; ++c) {
    const std::string one(1, static_cast<char>(c));
    const std::string scrambled = ScramblePassword(one);
    ASSERT_EQ(scrambled.size(), 7u);
    EXPECT_EQ(ScramblePassword(scrambled), one + std::string(6, '\0')) << c;
  }
  // Halves swapped, each xored with the nibble.
  EXPECT_EQ(static_cast<uint8_t>(ScramblePassword("\x12")[0]), 0x21 ^ 0x55);
  TTestOkv device;
  std::string scrambled, plain;
  device.EncodePassword("5813472", scrambled);
  device.DecodePassword(scrambled, plain);
  EXPECT_EQ(plain, "5813472");
  // Longer input is cut to seven characters.
  EXPECT_EQ(ScramblePassword("123456789").size(), 7u);
}

// The two bytes of the number are combined: 12 ^ 34 = 26, and equal halves such as AB AB give 0.
TEST(OkvPassword, KeyByteIsHighXorLow) {
  EXPECT_EQ(KeyByte(0x1234), 0x26);
  EXPECT_EQ(KeyByte(0x00FF), 0xFF);
  EXPECT_EQ(KeyByte(0xABAB), 0x00);
}

// An edition stub: only what WriteImage needs.
class TStubOkv : public TOkv {
 public:
  // The port is detached here, while the overrides of this class still exist; in the base
  // destructors they no longer apply.
  ~TStubOkv() override { SetPort(nullptr); }
  void ReadBlock(int, int, std::string&, uint8_t) override {}
  // The count goes out as a single byte, so a block must stay below 256 bytes. Data is already hex
  // text and is appended as it is.
  void WriteBlock(int Address, const std::string& Data, uint8_t, int Count) override {
    Execute("08" + Le(Address, 2) + hex::Byte(static_cast<uint8_t>(Count)) + Data, TReplyForm::Status(), 5, Transactions);
  }
  void ReadVersion(TVersion&) override {}
  TDateTime ReadClock() override { return 0; }
  void SetClock(TDateTime) override {}
  bool SetClockAligned(TDateTime, TDateTime) override { return false; }
  TDateTime ReadClockCompensated(TDateTime&) override { return 0; }
  void SetClockValue(TDateTime) override {}
  std::unique_ptr<TOkvDataBlock> PollAdapter(int) override { return nullptr; }
  std::unique_ptr<TOkvRecord> ReadRecord(int) override { return nullptr; }
  int ReadCurrentRecordNumber() override { return 0; }
  int ReadMaxRecordCount() override { return 0; }
  std::unique_ptr<TOkvRecord> ParseRecord(const std::string&) override { return nullptr; }
  void SendFECommand() override {}
  void ReadConfiguration() override {}
  void WriteConfiguration() override {}
  void SaveImageToFile(const std::string&) override {}
  void LoadImageFromFile(const std::string&) override {}
  void ParseImage(const std::string&, int) override {}
  void BuildImage(std::string&) override {}
  void StartSelfTest() override {}
  void ReadSelfTestResult(TLKSelfTestResult&) override {}
  uint8_t DefaultMajorVersion() override { return 0; }
  void GetArchiveInfo(int, TDatabaseInfo&) override {}
};

// 200 bytes in blocks of 64 make four writes, the last of 8 bytes. The size announced beforehand
// is 12 for each block and 12 more, 60 in all.
TEST(OkvImage, WriteImageGoesToConfigurationMemoryFromAddressZero) {
  TSimBench<TStubOkv> b;
  b.device.SetBlockSize(64);
  std::vector<int> sizes;
  b.device.OnAction = [&](TCustomDevice*, uint8_t, const std::string& s, int size, uint8_t) {
    EXPECT_EQ(s, "Запись конфигурации устройства");
    sizes.push_back(size);
  };
  std::string image;
  // The bytes run from 0 to 199 without repeating, so a block written to the wrong address would
  // show in the comparison.
  for (int i = 0; i < 200; ++i) image += static_cast<char>(i);
  b.device.WriteImage(hex::FromBytes(image));
  EXPECT_EQ(b.device.LastResult().Code, 0);
  EXPECT_EQ(sizes, (std::vector<int>{4 * 12 + 12}));
  EXPECT_EQ(b.sim.ReadMemory(TSimMemory::Config, 0, 200), image);
  EXPECT_EQ(b.device.FindRecordByDate(45000.5), -1);
}

}  // namespace
