#include "link/modem.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "link/hayes_peer.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "link/socket_port.h"
#include "link/socket_test_server.h"
#include "link/wait_pump.h"

namespace {

using Clock = std::chrono::steady_clock;

// A modem that tells the test when it drops and raises DTR.
class TestModem : public TModem {
 public:
  std::function<void(bool on)> OnDTR;
  std::atomic<int> dtrCalls{0};
  Clock::time_point dropped{}, raised{};

 protected:
  void SetDTR(bool on) override {
    ++dtrCalls;
    (on ? raised : dropped) = Clock::now();
    TModem::SetDTR(on);
    if (OnDTR) OnDTR(on);
  }
};

// Everything a modem link is told, in order.
struct LinkRecorder {
  TModemLink link;
  mutable std::mutex mutex;
  std::vector<int> commands, actions, states;
  std::vector<std::string> sent;

  explicit LinkRecorder(TModem& modem) {
    link.OnCommand = [this](TModem* m) { Push(commands, m->LastCommand()); };
    link.OnAction = [this](TModem* m) { Push(actions, m->Action()); };
    link.OnChangeState = [this](TModem* m) { Push(states, m->Connected()); };
    link.OnSendCommand = [this](TModem*, const std::string& c) {
      std::lock_guard lock(mutex);
      sent.push_back(c);
    };
    link.SetModem(&modem);
  }
  ~LinkRecorder() { link.SetModem(nullptr); }
  void Push(std::vector<int>& v, int value) {
    std::lock_guard lock(mutex);
    v.push_back(value);
  }
  template <class T>
  T Get(const T& v) const {
    std::lock_guard lock(mutex);
    return v;
  }
};

// A modem on a serial port whose far end is a scripted Hayes peer.
struct ModemOnLine {
  PtyPair pty;
  TPort port;
  TestModem modem;
  HayesPeer peer{pty.Master()};

  ModemOnLine() {
    port.Settings().SetPortName(pty.Path());
    modem.SetPort(&port);
    modem.Settings().Number = "5551234";
  }
  ~ModemOnLine() {
    peer.Stop();
    modem.SetPort(nullptr);
  }
};

bool StartsWith(const std::string& s, const std::string& p) { return s.compare(0, p.size(), p) == 0; }

TEST(ModemDial, ClassifiesTheModemsAnswer) {
  struct Case {
    std::string answer;
    int category;
    std::string message;
    int connected;
  } cases[] = {
      {"\r\nCONNECT 9600\r\n", 0, "Связь установлена", 1},
      {"\r\nBUSY\r\n", 2, "Линия занята !", 0},
      {"\r\nNO CARRIER\r\n", 2, "Нет связи !", 0},
      {"\r\nNO DIALTONE\r\n", 2, "Нет тонального сигнала в линии !", 0},
      {"\r\nNO ANSWER\r\n", 2, "Нет ответа !", 0},
      {"\r\nERROR\r\n", 3, "Ошибка при выполнении команды !", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.answer);
    ModemOnLine m;
    LinkRecorder rec(m.modem);
    m.peer.On("ATDP", c.answer);
    m.peer.On("AT+CEER", "\r\nOK\r\n");

    EXPECT_EQ(m.modem.Dial(), c.category);
    EXPECT_EQ(m.modem.LastCommand(), c.category);
    ASSERT_NE(m.modem.LastMessage(), nullptr);
    EXPECT_EQ(m.modem.LastMessage()->Text, c.message);
    EXPECT_EQ(m.modem.Connected(), c.connected);
    EXPECT_EQ(m.modem.Action(), -1);
    // The suffix "^M" went out as CR, the whole dial string as one piece.
    ASSERT_FALSE(m.peer.Lines().empty());
    EXPECT_EQ(m.peer.Lines()[0], "ATDP5551234");
    EXPECT_EQ(rec.Get(rec.sent), std::vector<std::string>{"ATDP5551234\r"});
    EXPECT_EQ(rec.Get(rec.actions), (std::vector<int>{0, -1}));
    EXPECT_EQ(rec.Get(rec.commands), (std::vector<int>{-1, c.category}));
    if (c.connected == 1) {
      EXPECT_EQ(rec.Get(rec.states), std::vector<int>{1});
      // A pseudo-terminal reports no carrier, so the line cannot be trusted for it.
      EXPECT_FALSE(m.modem.Settings().UseDCD);
      EXPECT_EQ(m.modem.ModemReceivedData(), "");
    }
  }
}

TEST(ModemDial, OkIsNoAnswerToADialAndTheWaitGoesOn) {
  ModemOnLine m;
  LinkRecorder rec(m.modem);
  m.peer.On("ATDP", "\r\nOK\r\n");
  int waits = 0;
  m.modem.ExternalWaitProc = [&](TModem* modem, int timeOut) {
    EXPECT_EQ(modem, &m.modem);
    EXPECT_EQ(timeOut, 300);
    // Well after the OK: the dial is still waiting.
    if (++waits == 5) {
      ASSERT_TRUE(m.peer.WaitReceived("ATDP5551234\r"));
      m.peer.Say("\r\nCONNECT 19200\r\n");
    }
  };
  EXPECT_EQ(m.modem.Dial(), 0);
  EXPECT_GE(waits, 5);
  EXPECT_EQ(rec.Get(rec.commands), (std::vector<int>{-1, 0}));
  EXPECT_EQ(m.modem.Connected(), 1);
}

TEST(ModemDial, OnlyTheLast100CharactersOfTheAnswerAreMatched) {
  ModemOnLine m;
  // CONNECT comes first in the category order, but has slid out of the last 100.
  const std::string answer = "CONNECT" + std::string(139, '.') + "BUSY";
  ASSERT_EQ(answer.size(), 150u);
  m.peer.On("ATDP", answer);
  m.peer.On("AT+CEER", "\r\nOK\r\n");
  EXPECT_EQ(m.modem.Dial(), 2);
  ASSERT_NE(m.modem.LastMessage(), nullptr);
  EXPECT_EQ(m.modem.LastMessage()->Text, "Линия занята !");
  EXPECT_EQ(m.modem.Connected(), 0);
}

TEST(ModemDial, AFailedDialAsksForTheCauseOutOfTheObserversSight) {
  struct Case {
    std::string cause;
    std::string decoded;
  } cases[] = {
      {"Error 17", "Error 17 (User busy)"},
      {"Error 45", "Error 45 (Resources unavailable, unspecified)"},  // by its class value 47
      {"Error 100", "Error 100"},                                     // class value 111 has no text
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cause);
    ModemOnLine m;
    m.peer.On("ATDP", "\r\nBUSY\r\n");
    m.peer.On("AT+CEER", "\r\n+CEER: " + c.cause + "\r\n\r\nOK\r\n");
    LinkRecorder rec(m.modem);

    EXPECT_EQ(m.modem.Dial(), 2);
    const std::string data = m.modem.ModemReceivedData();
    EXPECT_TRUE(StartsWith(data, "\r\nBUSY")) << data;
    EXPECT_TRUE(data.size() >= c.decoded.size() &&
                data.compare(data.size() - c.decoded.size(), std::string::npos, c.decoded) == 0)
        << data;
    // The dial's own outcome stands.
    EXPECT_EQ(m.modem.LastCommand(), 2);
    ASSERT_NE(m.modem.LastMessage(), nullptr);
    EXPECT_EQ(m.modem.LastMessage()->Text, "Линия занята !");
    EXPECT_EQ(m.modem.Action(), -1);
    // The question went out raw, and the links saw nothing of it.
    EXPECT_EQ(m.peer.Lines(), (std::vector<std::string>{"ATDP5551234", "AT+CEER"}));
    EXPECT_EQ(rec.Get(rec.sent), std::vector<std::string>{"ATDP5551234\r"});
    EXPECT_EQ(rec.Get(rec.commands), (std::vector<int>{-1, 2}));
    EXPECT_EQ(rec.Get(rec.actions), (std::vector<int>{0, -1}));
  }
}

TEST(ModemDial, AbortDuringTheDialSendsATH0) {
  ModemOnLine m;
  LinkRecorder rec(m.modem);
  m.peer.On("ATH0", "\r\nOK\r\n");
  int waits = 0;
  // The wait runs the window's handlers; one of them is the Abort button.
  m.modem.ExternalWaitProc = [&](TModem* modem, int) {
    if (++waits == 1) modem->Abort();
  };
  EXPECT_EQ(m.modem.Dial(), 1);  // the category of the ATH0 exchange
  EXPECT_EQ(m.modem.LastCommand(), 4);
  EXPECT_EQ(m.modem.Action(), -1);
  EXPECT_EQ(m.modem.Connected(), 0);
  EXPECT_EQ(m.peer.Lines(), (std::vector<std::string>{"ATDP5551234", "ATH0"}));
  EXPECT_EQ(rec.Get(rec.sent), (std::vector<std::string>{"ATDP5551234\r", "ATH0\r"}));
}

TEST(ModemCommand, AnAnswerDuringThePausesIsDroppedAndTheCommandEndsWithTheLaterOne) {
  ModemOnLine m;
  m.peer.On("AT+X", "\r\nERROR\r\n");
  std::thread early([&] {
    // "AT" goes out before the pauses; the OK comes while they still run.
    if (m.peer.WaitReceived("AT")) m.peer.Say("\r\nOK\r\n");
  });
  std::string reply = "unchanged";
  EXPECT_EQ(m.modem.RawCommand("AT~~~+X^M", reply, true, 5), 3);
  early.join();
  EXPECT_EQ(m.peer.Received(), "AT+X\r");
  EXPECT_EQ(reply, "unchanged");
  EXPECT_EQ(m.modem.ModemReceivedData().find("OK"), std::string::npos);
}

TEST(ModemCommand, RawTextKeepsCaretsAndTildesAndSilenceTimesOut) {
  ModemOnLine m;
  m.peer.On("ATI", "\r\nMODEM ~^M\r\nOK\r\n");
  std::string reply;
  EXPECT_EQ(m.modem.RawCommand("ATI~^M\r", reply, false, 5), 1);
  EXPECT_EQ(m.peer.Received(), "ATI~^M\r");
  EXPECT_EQ(reply, "\r\nMODEM ~^M\r\nOK\r\n");

  // Nobody answers the next one.
  EXPECT_EQ(m.modem.RawCommand("AT&V^M", reply, true, 1), 5);
  EXPECT_EQ(m.modem.LastCommand(), 5);
}

// Sets the program's wait pump for one test.
struct WaitPumpGuard {
  explicit WaitPumpGuard(std::function<void()> hook) { SetWaitPumpHook(std::move(hook)); }
  ~WaitPumpGuard() { SetWaitPumpHook(nullptr); }
};

TEST(ModemCommand, AnAbortFromThePumpStopsSendingAndTheBreakCommandEndsTheCommand) {
  struct Case {
    const char* name;
    std::function<int(TModem&)> run;
    int category;
  } cases[] = {
      {"raw command",
       [](TModem& m) {
         std::string reply = "unchanged";
         const int category = m.RawCommand("ATD~~~~5^M", reply, true, 5);
         EXPECT_EQ(reply, "");
         return category;
       },
       4},
      {"hang-up string",
       [](TModem& m) {
         m.Settings().HangUp = "ATD~~~~5^M";
         return m.HangUpByCommand();
       },
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModemOnLine m;
    bool aborted = false;
    // Without an ExternalWaitProc the waits run the program's pump, which
    // handles the window's Abort button; the pauses between pieces run it too.
    // The button is pressed once the first piece has reached the modem.
    WaitPumpGuard guard([&] {
      if (!aborted && m.peer.Received() == "ATD") {
        aborted = true;
        m.modem.Abort();
      }
    });
    LinkRecorder rec(m.modem);
    EXPECT_EQ(c.run(m.modem), c.category);
    EXPECT_TRUE(aborted);
    EXPECT_EQ(m.modem.LastCommand(), 4);
    EXPECT_EQ(m.modem.Action(), -1);
    // The pieces after the abort never went out; the break command did.
    EXPECT_TRUE(m.peer.WaitReceived("ATD\r"));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(m.peer.Received(), "ATD\r");
    EXPECT_EQ(rec.Get(rec.sent), (std::vector<std::string>{"ATD", "\r"}));
  }
}

TEST(ModemCommand, APortThatCannotOpenEndsTheCommandWithCategory6) {
  TPort port;
  port.Settings().SetPortName("/dev/tunedesk-no-such-line");
  TModem modem;
  modem.SetPort(&port);
  TModemResult result;
  modem.SendCommandAndWait("AT^M", false, result, 1, {1});
  EXPECT_EQ(result.LastCommand, 6);
  EXPECT_EQ(modem.LastCommand(), 6);
  modem.SetPort(nullptr);
}

TEST(ModemHangUp, OverANetworkPortItNeverTouchesDTR) {
  sockettest::LoopbackTcpListener listener;
  TSocketPort port;
  port.Settings().SetPortName("127.0.0.1:" + listener.PortText());
  ASSERT_NE(port.Open(), -1) << port.LastErrorText();
  auto connection = listener.Accept();
  ASSERT_TRUE(connection);
  HayesPeer peer(connection->Fd());
  peer.On("ATH", "\r\nOK\r\n");

  TestModem modem;
  modem.SetPort(&port);
  modem.Settings().HangUp = "~+++~ATH^M";
  ASSERT_TRUE(modem.Settings().DTRHangUp);
  ASSERT_TRUE(modem.Settings().UseDCD);
  modem.SetConnected(1);

  EXPECT_EQ(modem.HangUp(), 1);
  EXPECT_EQ(modem.dtrCalls, 0);
  EXPECT_EQ(modem.Connected(), 0);
  EXPECT_EQ(peer.Received(), "+++ATH\r");
  peer.Stop();
  modem.SetPort(nullptr);
}

TEST(ModemHangUp, ASerialHangUpByDTRHoldsTheLineLowFor500msWhenTheTimeIsZero) {
  {
    // No answer: the whole time passes and DTR comes back; still connected.
    ModemOnLine m;
    m.modem.Settings().UseDCD = false;
    m.modem.Settings().DTRHangUpTime = 0;
    m.modem.SetConnected(1);
    EXPECT_EQ(m.modem.HangUpByDTR(), 3);
    EXPECT_EQ(m.modem.dtrCalls, 2);
    EXPECT_GE(m.modem.raised - m.modem.dropped, std::chrono::milliseconds(500));
    EXPECT_LT(m.modem.raised - m.modem.dropped, std::chrono::seconds(10));
    EXPECT_EQ(m.modem.Connected(), 1);
    EXPECT_EQ(m.port.Settings().DTRControl(), TDTRControl::DTR_ENABLE);
  }
  {
    // The modem answers OK to the dropped line within that time: the hang-up
    // ends there, without the command string.
    ModemOnLine m;
    m.modem.Settings().UseDCD = false;
    m.modem.Settings().DTRHangUpTime = 0;
    m.modem.SetConnected(1);
    LinkRecorder rec(m.modem);
    m.modem.OnDTR = [&](bool on) {
      if (!on) m.peer.Say("OK\r\n");
    };
    // The port must be open for DTR to be dropped.
    ASSERT_NE(m.port.Open(), -1);
    EXPECT_EQ(m.modem.HangUp(), 1);
    EXPECT_EQ(m.modem.dtrCalls, 2);
    EXPECT_EQ(m.modem.Connected(), 0);
    EXPECT_EQ(rec.Get(rec.states), std::vector<int>{});  // quietly, as the line is down
    EXPECT_EQ(m.peer.Received(), "");
  }
}

TEST(ModemCategories, AllowedSetsListLimitAndCopies) {
  TModemCommands commands;
  ASSERT_EQ(commands.Items().size(), 4u);
  // Nothing is allowed yet.
  EXPECT_EQ(commands.Match("\r\nOK\r\n").first, -1);
  commands.SetAllowed({0, 1, 2, 3});
  // List order decides between two patterns in one text.
  auto [id, message] = commands.Match("NO CARRIER ... CONNECT");
  EXPECT_EQ(id, 0);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->Owner->Name, "Связь установлена");
  commands.SetAllowed({1, 2});
  EXPECT_EQ(commands.Match("NO CARRIER ... CONNECT").second->Text, "Нет связи !");

  // A category out of 0..255 is never allowed.
  commands.AddCommand("far", 300)->AddMessage("RING", "ring");
  TModemCategorySet all;
  for (int i = -5; i < 400; ++i) all.Include(i);
  commands.SetAllowed(all);
  EXPECT_EQ(commands.Match("RING").first, -1);

  for (int i = commands.Items().size(); i < 10; ++i) EXPECT_NE(commands.AddCommand("x", 9), nullptr);
  EXPECT_EQ(commands.AddCommand("eleventh", 10), nullptr);

  // A window may still hold the modem's last message when the settings
  // dialog replaces the categories.
  commands.SetAllowed({2});
  TModemMessage* held = commands.Match("BUSY").second;
  ASSERT_NE(held, nullptr);
  commands.SetDefaults();
  EXPECT_EQ(held->Text, "Линия занята !");
  EXPECT_EQ(held->Owner->Name, "Связь не установлена");

  TModemSettings target;
  TModem modem;
  modem.Settings().UseDCD = false;
  modem.Settings().PulsePrefix = "P";
  modem.Settings().AssignTo(target);
  EXPECT_EQ(target.HangUp, "~~~~~~~~+++~~~~~~~~ATH^M");
  EXPECT_EQ(target.DTRHangUpTime, 500);
  EXPECT_TRUE(target.DTRHangUp);
  EXPECT_FALSE(target.UseDCD);        // not copied: stays as the bare settings had it
  EXPECT_EQ(target.PulsePrefix, "");  // not copied
  ASSERT_EQ(target.Commands().Items().size(), 4u);
  EXPECT_EQ(target.Commands().Items()[2]->Messages()[3]->Text, "Линия занята !");
}

TEST(ModemLinks, EventsAndLifetime) {
  auto modem = std::make_unique<TModem>();
  LinkRecorder a(*modem);
  TModemLink b;
  int bCommands = 0;
  b.OnCommand = [&](TModem*) { ++bCommands; };
  b.SetModem(modem.get());

  modem->SetCommand(1, nullptr);
  modem->SetCommand(1, nullptr);  // told again, even unchanged
  modem->SetConnected(0);         // no change, no event
  modem->SetConnected(1);
  modem->SetAction(2);
  modem->SetAction(2);
  EXPECT_EQ(a.Get(a.commands), (std::vector<int>{1, 1}));
  EXPECT_EQ(a.Get(a.states), std::vector<int>{1});
  EXPECT_EQ(a.Get(a.actions), std::vector<int>{2});
  EXPECT_EQ(bCommands, 2);

  // Moving a link leaves the old modem.
  TModem other;
  b.SetModem(&other);
  modem->SetCommand(3, nullptr);
  EXPECT_EQ(bCommands, 2);
  other.SetCommand(3, nullptr);
  EXPECT_EQ(bCommands, 3);

  modem.reset();
  EXPECT_EQ(a.link.Modem(), nullptr);
  EXPECT_EQ(ModemActionName(-1), "Нет операции");
  EXPECT_EQ(ModemActionName(4), "Команда");
}

TEST(DecodeCeer, TakesTheCauseUpToTheLineEndAndAddsItsText) {
  struct Case {
    std::string reply;
    std::string expected;
  } cases[] = {
      {"\r\n+CEER: Error 17\r\n\r\nOK\r\n", "Error 17 (User busy)"},
      {"+CEER: Error 45", "Error 45 (Resources unavailable, unspecified)"},
      {"+CEER:Error 100\r\n", "Error 100"},
      {"+CEER: Error 0", "Error 0 (Normal, unspecified)"},  // class value 31
      {"+CEER: Error 91", "Error 91 (Invalid transit network selection)"},
      {"+CEER: Error 92", "Error 92"},  // class value 95 has no text
      {"+CEER: Error 300", "Error 300"},
      {"+CEER: Error 17x", "Error 17x"},
      {"+CEER: No cause information", "No cause information"},
      {"+CEER: \r\n", ""},
      {"\r\nOK\r\n", "kept"},  // no cause: the text stays as it was
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply);
    std::string text = "kept";
    DecodeCeer(c.reply, text);
    EXPECT_EQ(text, c.expected);
  }
}

}  // namespace
