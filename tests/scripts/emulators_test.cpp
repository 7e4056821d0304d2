// The script emulators over a pseudo-terminal with a scripted byte peer, and
// through the simulated controller's transit command: answer completion by
// terminator and expected bytes, the order sections run in, failure jumps,
// pauses and Stop, the status texts, and the transit settings of each frame.
#include "scripts/emulators.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/transit_port.h"
#include "link/byte_peer.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "sim/sim_lk_archive.h"

namespace {

std::string H(const std::string& bytes) { return BytesToHex(bytes); }

TOkvSenderFrame SenderFrame(const std::string& request, const std::string& answer, int limiter = 255,
                            int timeoutUnits = 400, int repeats = 1) {
  TOkvSenderFrame f;
  f.Request = H(request);
  f.Answer = H(answer);
  f.Limiter = limiter;
  f.Timeout = timeoutUnits;
  f.Repeats = repeats;
  return f;
}

TModemInitFrameStore ModemFrame(const std::string& request, const std::string& answer, int limiter, int timeoutUnits,
                                int repeats) {
  TModemInitFrameStore f;
  f.Request = H(request);
  f.Answer = H(answer);
  f.Limiter = limiter;
  f.Timeout = timeoutUnits;
  f.Repeats = repeats;
  return f;
}

struct Event {
  int section;
  int frame;
  std::string text;
};

// An emulator of type E on a pseudo-terminal whose far end is a byte peer.
template <class E>
struct OnLine {
  PtyPair pty;
  TPort port;
  BytePeer peer{pty.Master()};
  std::vector<Event> frames;
  std::vector<int> pauses;  // APause of every wait step
  std::unique_ptr<E> emulator;

  OnLine() {
    port.Settings().SetPortName(pty.Path());
    port.SetActive(true);
    emulator = std::make_unique<E>(
        &port, [this](int s, int f, const std::string& t) { frames.push_back({s, f, t}); },
        [this](int, int, int, int pause) { pauses.push_back(pause); });
  }
  ~OnLine() {
    peer.Stop();
    emulator.reset();
  }
  int PauseSteps() const {
    int n = 0;
    for (int p : pauses) n += p == -1;
    return n;
  }
};

// ------------------------------------------------------------------ answers

TEST(EmulatorAnswer, TerminatorAndExpectedBytesDecideCompletion) {
  struct Case {
    const char* name;
    std::string reply;
    std::string answer;
    int limiter;
    int expected;  // result code
  };
  const std::vector<Case> cases = {
      {"answer anywhere, no terminator", "xxOKyy", "OK", 255, 0},
      {"answer missing, no terminator", "xxNOyy", "OK", 255, 2},
      {"terminator after the first byte completes", "OK\n", "OK", '\n', 0},
      {"terminator without the answer waits on", "NO\n", "OK", '\n', 2},
      {"no expected answer: the terminator alone", "anything\n", "", '\n', 0},
      {"a lone leading terminator never completes", "\n", "", '\n', 2},
      {"a later terminator completes after a leading one", "\nOK\n", "OK", '\n', 0},
  };
  for (const Case& c : cases) {
    OnLine<TSenderEmulator> line;
    line.peer.On("REQ", c.reply);
    TOkvSender sender;
    // A failing case waits its time-out; a passing one has time to spare.
    sender.ConnectFrames = {SenderFrame("REQ", c.answer, c.limiter, c.expected == 0 ? 400 : 4)};
    line.emulator->Sender = &sender;
    EXPECT_EQ(line.emulator->Step(0, 0), c.expected == 0) << c.name;
    EXPECT_EQ(line.emulator->LastResult().Code, c.expected) << c.name;
  }
}

// On a port that has closed, a frame fails at once, whether it waits for an
// answer (800 s here: a wait would hang the test) or only sends.
TEST(EmulatorAnswer, AClosedPortFailsTheFrameAtOnce) {
  for (const std::string answer : {"OK", ""}) {
    SCOPED_TRACE(answer);
    OnLine<TSenderEmulator> line;
    line.port.SetActive(false);
    TOkvSender sender;
    sender.ConnectFrames = {SenderFrame("REQ", answer, 255, 16000)};
    line.emulator->Sender = &sender;
    EXPECT_FALSE(line.emulator->Step(0, 0));
    EXPECT_EQ(line.emulator->LastResult().Code, 26);
    EXPECT_EQ(line.PauseSteps(), 0);
  }
}

TEST(EmulatorAnswer, ModemInitVerdictAtTheTerminatorIsFinal) {
  // A wrong answer ends with code 2 at its terminator: the long time-out is not waited.
  OnLine<TModemInitEmulator> line;
  line.peer.On("AT\r", "ERROR\r");
  TModemInitVariantArray variants(1);
  TModemInitFrameList frames;
  // 800 s: a wait for it would hang the test.
  variants[0].Frames = {frames.AddFrame(ModemFrame("AT\r", "OK", '\r', 16000, 1))};
  line.emulator->Variants = &variants;
  line.emulator->Frames = &frames;
  EXPECT_FALSE(line.emulator->Step(0, 0));
  EXPECT_EQ(line.emulator->LastResult().Code, 2);

  // An answer that begins with the terminator completes a modem-init frame.
  line.peer.ClearRules();
  line.peer.On("AT\r", "\rOK\r");
  frames.GetFrame(0)->Timeout = 400;
  EXPECT_TRUE(line.emulator->Step(0, 0));
  ASSERT_GE(line.frames.size(), 2u);
  EXPECT_EQ(line.frames.back().text.rfind("Время выполнения ", 0), 0u) << line.frames.back().text;
}

// ------------------------------------------------------------------ sender

TEST(SenderEmulator, SectionsRunInTheirOrderAndFailuresJumpToBreak) {
  OnLine<TSenderEmulator> line;
  for (const char* r : {"C1", "C2", "S1", "D1", "B1", "B2", "B3", "B4"}) line.peer.On(std::string(r) + ";", "ok");
  TOkvSender sender;
  sender.ConnectFrames = {SenderFrame("C1;", "ok"), SenderFrame("C2;", "ok")};
  sender.SendFrames = {SenderFrame("S1;", "ok")};
  sender.DisconnectFrames = {SenderFrame("D1;", "ok")};
  sender.BreakFrames = {SenderFrame("B1;", "ok"), SenderFrame("B2;", "ok"), SenderFrame("B3;", "ok"),
                        SenderFrame("B4;", "ok")};
  line.emulator->Sender = &sender;

  line.emulator->Run(0, 0);  // Connect, then Disconnect: not Send
  EXPECT_EQ(line.peer.Received(), "C1;C2;D1;");

  line.emulator->Run(1, 0);  // Send only
  EXPECT_EQ(line.peer.Received(), "C1;C2;D1;S1;");

  // Connect frame 2 fails; its BreakFrame names Break index 2: B3, B4, end.
  sender.ConnectFrames[1] = SenderFrame("C2;", "never", 255, 4);
  sender.ConnectFrames[1].BreakFrame = 0xC0 + 2;
  line.emulator->Run(0, 0);
  EXPECT_EQ(line.peer.Received(), "C1;C2;D1;S1;C1;C2;B3;B4;");
  EXPECT_FALSE(line.emulator->Running);
}

TEST(SenderEmulator, StepMovesThePositionAndStatusTextsFollowTheClock) {
  OnLine<TSenderEmulator> line;
  line.peer.On("A;", "ok");
  int64_t now = 1000;
  line.emulator->Tick = [&now] { return now; };
  TOkvSender sender;
  sender.ConnectFrames = {SenderFrame("A;", "ok")};
  sender.SendFrames = {SenderFrame("A;", "")};  // no answer, no terminator: done once sent
  sender.SendFrames[0].Pause = 100;
  sender.BreakFrames = {SenderFrame("A;", "ok"), SenderFrame("A;", "ok")};
  sender.ConnectFrames[0].Answer = H("bad");
  sender.ConnectFrames[0].Timeout = 4;
  sender.ConnectFrames[0].BreakFrame = 0xC1;
  line.emulator->Sender = &sender;

  EXPECT_FALSE(line.emulator->Step(0, 0));  // fails: to Break frame 2
  EXPECT_EQ(line.emulator->Section(), 3);
  EXPECT_EQ(line.emulator->Frame(), 1);
  EXPECT_EQ(line.frames.front().text, "Секция 1, фрейм 1");

  EXPECT_TRUE(line.emulator->Step(1, 0));  // Send's last frame: on to Disconnect
  EXPECT_EQ(line.emulator->Section(), 2);
  EXPECT_EQ(line.PauseSteps(), 0);  // a frame that awaits nothing has no pause in Step

  EXPECT_TRUE(line.emulator->Step(3, 1));  // last Break frame: the position stays
  EXPECT_EQ(line.emulator->Section(), 3);
  EXPECT_EQ(line.emulator->Frame(), 1);

  now = 1000;
  line.emulator->StartTick = 750;
  EXPECT_EQ(line.emulator->StatusText(0, 1, 0), "250 мс");
  EXPECT_EQ(line.emulator->StatusText(0, 1, 2), "250 мс \r\nСекция 1, фрейм 2 (повтор 2)");
  line.emulator->Running = true;
  EXPECT_EQ(line.emulator->StatusText(1, 0, 0), "250 мс \r\nСекция 2, фрейм 1 ");
}

// A sender emulator that meets bytes its frame did not ask for: what the
// line brings late for the frame before (a frame that awaits nothing may
// still be answered), as the transaction is set up or just before its frame
// goes out.
class TLateBytesEmulator : public TSenderEmulator {
 public:
  using TSenderEmulator::TSenderEmulator;
  enum class TWhen { Never, AtSetUp, BeforeTheFrame };
  TWhen When = TWhen::Never;
  bool BeforeExecute(TCustomDevice* Sender, uint8_t Attempt) override {
    if (When == TWhen::AtSetUp && Attempt == 0) DoReceiveData("ok");
    return TSenderEmulator::BeforeExecute(Sender, Attempt);
  }
  bool NextRequestIdFree() override {
    if (std::exchange(When, When == TWhen::BeforeTheFrame ? TWhen::Never : When) == TWhen::BeforeTheFrame)
      DoReceiveData("ok");
    return TSenderEmulator::NextRequestIdFree();
  }
};

// Bytes that came before the frame went out are no answer to it: the frame
// goes out, it is answered or not by its own reply, and the late bytes never
// keep its own answer out.
TEST(SenderEmulator, BytesBeforeTheFrameWentOutAreNotItsAnswer) {
  using TWhen = TLateBytesEmulator::TWhen;
  for (const TWhen when : {TWhen::AtSetUp, TWhen::BeforeTheFrame}) {
    for (const bool answered : {true, false}) {
      SCOPED_TRACE(std::string(when == TWhen::AtSetUp ? "at the set-up" : "before the frame") +
                   (answered ? ", answered" : ", silent"));
      OnLine<TLateBytesEmulator> line;
      if (answered) line.peer.On("B;", "ok");
      TOkvSender sender;
      // Answered, it has its full 20 s; silent, a short wait.
      sender.ConnectFrames = {SenderFrame("B;", "ok", 255, answered ? 400 : 4)};
      line.emulator->Sender = &sender;
      line.emulator->When = when;
      EXPECT_EQ(line.emulator->Step(0, 0), answered);
      EXPECT_EQ(line.emulator->LastResult().Code, answered ? 0 : 2);
      EXPECT_EQ(line.peer.Received(), "B;") << "the frame goes out once";
    }
  }
}

TEST(SenderEmulator, RunWaitsThePauseAndStopEndsIt) {
  OnLine<TSenderEmulator> line;
  TOkvSender sender;
  sender.SendFrames = {SenderFrame("X;", ""), SenderFrame("Y;", "")};
  sender.SendFrames[0].Pause = 60000;  // 50 minutes
  line.emulator->Sender = &sender;
  // Stop from the status handler on the first step of the pause.
  line.emulator->OnWait = [&](int, int, int, int pause) {
    if (pause == -1) line.emulator->Stop();
  };
  line.emulator->Run(1, 0);
  EXPECT_EQ(line.emulator->LastResult().Code, 6);
  EXPECT_FALSE(line.emulator->Running);
  ASSERT_TRUE(line.peer.WaitReceived("X;"));
  EXPECT_EQ(line.peer.Received(), "X;");  // the second frame never went out

  // With a clock that runs on, a pause ends by itself and the next frame goes.
  int64_t now = 0;
  line.emulator->Tick = [&now] { return now += 1000; };
  line.emulator->OnWait = [&](int, int, int, int pause) { line.pauses.push_back(pause); };
  sender.SendFrames[0].Pause = 20;  // 1000 ms
  line.emulator->Run(1, 0);
  ASSERT_TRUE(line.peer.WaitReceived("Y;"));
  EXPECT_EQ(line.peer.Received(), "X;X;Y;");
}

// ------------------------------------------------------------------ route

struct RouteFixture {
  TOkvRouteArray variants;
  TOkvRouteFrameList frames;
  // Variant 0: Connect 0,1,2 Disconnect 3; variant 1: Connect 4, Break 5.
  RouteFixture() {
    for (int i = 0; i < 6; ++i) {
      TOkvRouteFrame f;
      f.Request = H("F" + std::to_string(i) + ";");
      f.Answer = H("ok");
      f.Timeout = 400;
      f.Repeats = 1;
      f.BreakFrame = 255;
      f.Limiter = 255;
      frames.AddFrame(f);
    }
    variants.resize(2);
    variants[0].Connect = {0, 1, 2};
    variants[0].Disconnect = {3};
    variants[1].Connect = {4};
    variants[1].Break = {5};
  }
};

TEST(RouteEmulator, BreakFrameSearchRefusesBackwardJumpsAndNone) {
  RouteFixture r;
  TRouteEmulator emulator(nullptr, nullptr, nullptr);
  emulator.Variants = &r.variants;
  emulator.Frames = &r.frames;
  struct Case {
    int fromSection, fromFrame, number;
    bool found;
    int variant, section, frame;
  };
  const std::vector<Case> cases = {
      {0, 1, 0, false, 0, 0, 1},    // backwards in the current variant
      {0, 1, 1, false, 0, 0, 1},    // the current frame itself
      {0, 1, 2, true, 0, 0, 2},     // forwards in the same section
      {0, 1, 3, true, 0, 1, 0},     // a later section
      {0, 1, 5, true, 1, 2, 0},     // another variant's Break
      {1, 0, 0, false, 0, 1, 0},    // from Disconnect back to Connect
      {0, 0, 6, false, 0, 0, 0},    // beyond the route's last frame
      {0, 0, 255, false, 0, 0, 0},  // 255: no jump
  };
  for (const Case& c : cases) {
    emulator.CurrentVariant = 0;
    emulator.SetCurrentFrame(c.fromSection, c.fromFrame);
    EXPECT_EQ(emulator.SearchBreakFrame(c.number), c.found) << c.number;
    EXPECT_EQ(emulator.CurrentVariant, c.variant) << c.number;
    EXPECT_EQ(emulator.Section(), c.section) << c.number;
    EXPECT_EQ(emulator.Frame(), c.frame) << c.number;
  }
}

TEST(RouteEmulator, RunGoesOnWithTheNextVariantAfterAFailure) {
  OnLine<TRouteEmulator> line;
  RouteFixture r;
  for (int i : {0, 2, 3, 4}) line.peer.On("F" + std::to_string(i) + ";", "ok");  // frame 1 gets no answer
  r.frames.GetFrame(1)->Timeout = 4;
  line.emulator->Variants = &r.variants;
  line.emulator->Frames = &r.frames;
  line.emulator->Run(0, 0);
  EXPECT_EQ(line.peer.Received(), "F0;F1;F4;");  // 255 jumps nowhere: the variant fails

  // Frame 1 jumps to frame 3 (Disconnect) on failure and the variant completes.
  r.frames.GetFrame(1)->BreakFrame = 3;
  line.emulator->CurrentVariant = 0;
  line.emulator->Run(0, 0);
  EXPECT_EQ(line.peer.Received(), "F0;F1;F4;F0;F1;F3;F4;");
}

// On a port that has closed, a run ends at its first frame, also one that
// expects no answer: no frame is shown as done, no later frame or variant is
// tried, and the result names the port.
TEST(RouteEmulator, RunOnAClosedPortEndsAtTheFirstFrame) {
  OnLine<TRouteEmulator> line;
  RouteFixture r;
  r.frames.GetFrame(0)->Answer.clear();
  r.frames.GetFrame(0)->Pause = 2;
  line.port.SetActive(false);
  line.emulator->Variants = &r.variants;
  line.emulator->Frames = &r.frames;
  line.emulator->Run(0, 0);
  EXPECT_EQ(line.emulator->LastResult().Code, 26);
  EXPECT_EQ(line.PauseSteps(), 0);
  // Only the frame's own status, never the time of a frame done.
  for (const Event& e : line.frames) {
    EXPECT_EQ(e.section, 0);
    EXPECT_EQ(e.frame, 0);
    EXPECT_NE(e.text.find("Вариант 1"), std::string::npos) << e.text;
  }
  EXPECT_EQ(line.emulator->CurrentVariant, 0);
}

TEST(SenderEmulator, RunOnAClosedPortEndsAtTheFirstFrame) {
  OnLine<TSenderEmulator> line;
  TOkvSender sender;
  sender.ConnectFrames = {SenderFrame("C1;", ""), SenderFrame("C2;", "ok")};
  sender.ConnectFrames[0].Pause = 2;
  sender.ConnectFrames[1].BreakFrame = 0xC0;
  sender.BreakFrames = {SenderFrame("B1;", "")};
  line.port.SetActive(false);
  line.emulator->Sender = &sender;
  line.emulator->Run(0, 0);
  EXPECT_EQ(line.emulator->LastResult().Code, 26);
  EXPECT_EQ(line.PauseSteps(), 0);
  for (const Event& e : line.frames) EXPECT_EQ(e.section, 0) << e.text;
}

// ------------------------------------------------------------------ transit

class EmulatorTransit : public ::testing::Test {
 protected:
  EmulatorTransit() {
    archive = sim::RegisterLKArchiveCommands(bench.sim);
    transit.Settings.DeviceProtocol = 0;  // the simulator speaks ASCII
  }
  void Device(std::function<std::string(const std::string&)> device) {
    std::lock_guard lock(archive->Mutex);
    archive->TransitDevice = std::move(device);
  }
  std::vector<std::string> Carried() const {
    std::lock_guard lock(archive->Mutex);
    auto it = archive->Received.find(0x19);
    return it == archive->Received.end() ? std::vector<std::string>{} : it->second;
  }

  testsim::TSimBench<TOkv33042LKX> bench;
  std::shared_ptr<sim::TSimArchiveState> archive;
  TTransitPort transit{&bench.device};
};

TEST_F(EmulatorTransit, RouteFramesCarryTheirLineSettings) {
  Device([](const std::string& data) { return data == "F0;" ? std::string("xok\r") : std::string(); });
  RouteFixture r;
  r.variants[0].Channel = 1;
  TFrameStore& f = *r.frames.GetFrame(0);
  f.SpeedCode = 5;      // 9600
  f.Format = 2;         // 8E1
  f.Timeout = 40;       // 2000 ms
  f.Limiter = 0x0D;
  f.IntervalCode = 2;
  TRouteEmulator emulator(&transit, nullptr, nullptr);
  emulator.Variants = &r.variants;
  emulator.Frames = &r.frames;
  EXPECT_TRUE(emulator.Transit());
  EXPECT_TRUE(emulator.Step(0, 0)) << emulator.LastResult().Text;
  const std::vector<std::string> carried = Carried();
  ASSERT_EQ(carried.size(), 1u);
  const std::string& p = carried[0];
  EXPECT_EQ(static_cast<uint8_t>(p[0]), 1);                  // channel
  EXPECT_EQ(static_cast<uint8_t>(p[1]), 5);                  // 9600 out
  EXPECT_EQ(static_cast<uint8_t>(p[2]), 5);                  // 9600 in
  EXPECT_EQ(static_cast<uint8_t>(p[3]), 2 * 64 + 2 + 2 * 4);  // interface 2, even parity, interval 2
  EXPECT_EQ(static_cast<uint8_t>(p[4]), 40);                 // 2000 ms in 50 ms units
  EXPECT_EQ(static_cast<uint8_t>(p[5]), 0x0D);               // separator
  EXPECT_EQ(static_cast<uint8_t>(p[6]), 2);                  // the expected answer's length
  EXPECT_EQ(p.substr(8), "F0;");
  EXPECT_EQ(emulator.Section(), 0);
  EXPECT_EQ(emulator.Frame(), 1);

  // A silent device: the route frame fails with the transit text.
  EXPECT_FALSE(emulator.Step(0, 1));
  EXPECT_EQ(emulator.LastResult().Text.rfind("транзит: ", 0), 0u) << emulator.LastResult().Text;
}

// A transit reply is whole: one that lacks the terminator is not the answer,
// and the frame's attempts go on; one with the terminator decides at once.
TEST_F(EmulatorTransit, AReplyWithTheTerminatorDecidesAtOnce) {
  struct Case {
    const char* name;
    std::string reply;
    int code;
  };
  const Case cases[] = {
      {"the terminator without the answer: failed at once", "NO\r", 2},
      {"the answer and its terminator", "OK\r", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Device([&c](const std::string&) { return c.reply; });
    {
      std::lock_guard lock(archive->Mutex);
      archive->Received.clear();
    }
    TOkvSender sender;
    sender.ConnectFrames = {SenderFrame("Q;", "OK", '\r', 40, 3)};
    TSenderEmulator emulator(&transit, nullptr, nullptr);
    emulator.Sender = &sender;
    EXPECT_EQ(emulator.Step(0, 0), c.code == 0);
    EXPECT_EQ(emulator.LastResult().Code, c.code) << emulator.LastResult().Text;
    EXPECT_EQ(Carried().size(), 1u);
  }
}

// A device behind the transit channel that answers without the terminator:
// the controller hands back what it had at once, and each of the frame's
// three attempts still lasts the frame's 2000 ms before the next request
// goes (the last one too). The emulator's clock moves only by its own wait
// steps, so the elapsed times it reports show how long each attempt waited.
TEST_F(EmulatorTransit, AReplyWithoutItsTerminatorWaitsEachAttemptsTimeOut) {
  Device([](const std::string& data) { return data.empty() ? std::string() : std::string("OK"); });
  TOkvSender sender;
  sender.ConnectFrames = {SenderFrame("Q;", "OK", '\r', 40, 3)};
  TModemInitVariantArray modemVariants(1);
  TModemInitFrameList modemFrames;
  modemVariants[0].Frames = {modemFrames.AddFrame(ModemFrame("Q;", "OK", '\r', 40, 3))};
  TOkvRouteArray routeVariants(1);
  TOkvRouteFrameList routeFrames;
  TOkvRouteFrame r;
  r.Request = H("Q;");
  r.Answer = H("OK");
  r.Limiter = '\r';
  r.Timeout = 40;
  r.Repeats = 3;
  r.BreakFrame = 255;
  routeVariants[0].Connect = {routeFrames.AddFrame(r)};

  int64_t now = 0;
  std::vector<std::string> texts;
  const TEmulatorFrameEvent onFrame = [&texts](int, int, const std::string& t) { texts.push_back(t); };
  const TEmulatorWaitEvent onWait = [&now](int, int, int, int pause) {
    if (pause == 0) now += 500;
  };
  struct Kind {
    const char* name;
    std::function<std::unique_ptr<TCustomEmulator>()> make;
    const char* retryText;  // what a retry's text starts with before the elapsed time
  };
  const Kind kinds[] = {
      {"sender",
       [&] {
         auto e = std::make_unique<TSenderEmulator>(&transit, onFrame, onWait);
         e->Sender = &sender;
         return std::unique_ptr<TCustomEmulator>(std::move(e));
       },
       ""},
      {"modem initialisation",
       [&] {
         auto e = std::make_unique<TModemInitEmulator>(&transit, onFrame, onWait);
         e->Variants = &modemVariants;
         e->Frames = &modemFrames;
         return std::unique_ptr<TCustomEmulator>(std::move(e));
       },
       "Ожидание "},
      {"route",
       [&] {
         auto e = std::make_unique<TRouteEmulator>(&transit, onFrame, onWait);
         e->Variants = &routeVariants;
         e->Frames = &routeFrames;
         return std::unique_ptr<TCustomEmulator>(std::move(e));
       },
       ""},
  };
  for (const Kind& k : kinds) {
    SCOPED_TRACE(k.name);
    {
      std::lock_guard lock(archive->Mutex);
      archive->Received.clear();
    }
    texts.clear();
    now = 0;
    std::unique_ptr<TCustomEmulator> emulator = k.make();
    emulator->Tick = [&now] { return now; };
    EXPECT_FALSE(emulator->Step(0, 0));
    EXPECT_EQ(emulator->LastResult().Code, 2) << emulator->LastResult().Text;
    EXPECT_EQ(Carried().size(), 3u);
    // Each retry tells how long the attempt before it lasted.
    std::vector<int> retried;
    for (const std::string& t : texts)
      if (t.find("(повтор ") != std::string::npos && t.rfind(k.retryText, 0) == 0)
        retried.push_back(std::atoi(t.c_str() + std::string(k.retryText).size()));
    ASSERT_EQ(retried.size(), 2u);
    for (int elapsed : retried) EXPECT_GE(elapsed, 2000);
    EXPECT_GE(emulator->Elapsed(), 2000);  // the last attempt, since its retry began
  }
}

// A frame's time-out goes through transit as the controller will wait it,
// never shorter: a time between the transit byte's steps as the nearest
// longer one it keeps, a time past one request's maximum as further requests
// with an empty command, the last one the rest rounded up; the log says how
// the time went whenever it is not one request of the frame's own time. A
// route frame of 6500 ms used to go as byte 86h, six seconds.
TEST_F(EmulatorTransit, AFramesTimeOutIsNeverCutShort) {
  Device([](const std::string&) { return std::string(); });  // silent
  const bool oldBefore = UseOldTimeouts;
  struct Case {
    bool old;
    int timeoutUnits;
    std::vector<uint8_t> timeoutBytes;  // of each request
    const char* said;                   // a part of the log's text; nullptr: nothing said
  };
  const Case cases[] = {
      {false, 130, {7 | 128}, "Таймаут фрейма 6500 мс передаётся регистратору как 7000 мс"},
      {false, 127, {127}, nullptr},
      {false, 140, {7 | 128}, nullptr},
      {false, 151, {8 | 128}, "Таймаут фрейма 7550 мс передаётся регистратору как 8000 мс"},
      {false, 6000, {127 | 128, 127 | 128, 46 | 128}, "Таймаут фрейма 300000 мс передаётся регистратору как 127000 + 127000 + 46000 мс"},
      {false, 2610, {127 | 128, 70}, "как 127000 + 3500 мс"},
      {true, 600, {255, 255, 90}, "Таймаут фрейма 30000 мс передаётся регистратору как 12750 + 12750 + 4500 мс"},
      {true, 40, {40}, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.timeoutUnits);
    {
      std::lock_guard lock(archive->Mutex);
      archive->Received.clear();
    }
    UseOldTimeouts = c.old;
    RouteFixture r;
    r.frames.GetFrame(0)->Timeout = c.timeoutUnits;
    r.frames.GetFrame(0)->Answer = H("A");
    std::vector<std::string> texts;
    TRouteEmulator emulator(&transit, [&texts](int, int, const std::string& t) { texts.push_back(t); }, nullptr);
    emulator.Variants = &r.variants;
    emulator.Frames = &r.frames;
    EXPECT_FALSE(emulator.Step(0, 0));
    const std::vector<std::string> carried = Carried();
    ASSERT_EQ(carried.size(), c.timeoutBytes.size());
    for (size_t k = 0; k < carried.size(); ++k) {
      EXPECT_EQ(static_cast<uint8_t>(carried[k][4]), c.timeoutBytes[k]) << k;
      EXPECT_EQ(carried[k].substr(8), k == 0 ? "F0;" : "") << k;
    }
    std::string told;
    for (const std::string& t : texts)
      if (t.find("Таймаут фрейма") != std::string::npos) told += t;
    if (c.said == nullptr)
      EXPECT_EQ(told, "");
    else
      EXPECT_NE(told.find(c.said), std::string::npos) << told;
  }
  UseOldTimeouts = oldBefore;
}

TEST_F(EmulatorTransit, SenderChannelComesFromTheControllerParameters) {
  TSenderEmulator emulator(&transit, nullptr, nullptr);
  emulator.ConfiguredChannel = [] { return 1; };
  int speed = 0;
  emulator.ChannelLine = [&speed](int channel, int& s, int& f) {
    s = speed;
    f = channel == 1 ? 1 : 0;
    return true;
  };
  emulator.SetTransitChannel();  // speed code 0 is 115200 and applies
  EXPECT_EQ(transit.Settings.Channel, 6);
  EXPECT_EQ(transit.Settings.TxBaudRate, 115200);
  EXPECT_EQ(transit.Settings.Protocol, 1);
  speed = 16;  // no such code: nothing changes
  transit.Settings.Channel = 3;
  emulator.SetTransitChannel();
  EXPECT_EQ(transit.Settings.Channel, 3);
}

}  // namespace
