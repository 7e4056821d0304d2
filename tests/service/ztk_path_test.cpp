// The radio explorer's path tests through the simulated LKX controller on a
// pseudo-terminal, with a radio network of simulated modems behind the
// controller's extra port: frames byte for byte, time-outs, repetitions, the
// root replay and its memory, the adapter test behind a path, the KWPD
// reset, and whole batches over networks with an unreachable hop.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/config_sim_bench.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "editions/transit_port.h"
#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"
#include "sim/sim_radio_network.h"

namespace {

using namespace ztktest;

// Stands in for the progress window: it records the calls of the explorer and answers Aborted from
// AbortNow. Hide leaves Max and Position as they are, so a test can read them after the batch.
class TRecordingBar : public TZTKProgress {
 public:
  void Show(int Max, TOkv33042LKX* Device) override {
    ++Shows;
    this->Max = Max;
    this->Device = Device;
    Position = 0;
    Open = true;
  }
  void SetMax(int M) override { Max = M; }
  void SetPosition(int P) override { Position = P; }
  void StepIt() override { ++Position; }
  void Hide() override { Open = false; }
  bool Aborted() const override { return AbortNow; }
  int Shows = 0;
  int Max = 0;
  int Position = 0;
  bool Open = false;
  bool AbortNow = false;
  TOkv33042LKX* Device = nullptr;
};

// The base bench supplies the controller, the simulator and the recorded message boxes; this adds
// the radio network and the explorer. The callbacks capture this, so a bench must stay where it
// was built and not be copied.
struct TRadioBench : configtest::TConfigBench {
  explicit TRadioBench(sim::TSimModemType Type) : net(std::make_shared<sim::TSimRadioNetwork>(Type)) {
    // The simulator and the test share one network object, so links cut or faults set later act on
    // the next frame, and its exchanges can be read back.
    sim::RegisterRadioNetwork(sim, net);
    // The explorer's clock is a plain number that tests move by hand, so a minute passes without
    // waiting.
    explorer.TickCount = [this] { return now; };
    explorer.Progress = &bar;
    explorer.ShowMessage = [this](const std::string& text) { messages.push_back(text); };
  }
  // The node at a path of numbers written "1/3/4".
  TZTKNode* Node(const std::string& path) {
    // A null parent makes the first search look among the roots.
    TZTKNode* node = nullptr;
    size_t from = 0;
    while (from <= path.size()) {
      // Without a further slash find returns npos; min turns it into the length, so the last part
      // is taken whole. For "1/3/4" the slashes are 1, 3 and 5, and from = 6 ends the loop.
      const size_t slash = std::min(path.find('/', from), path.size());
      node = explorer.Tree.FindChildNode(node, path.substr(from, slash - from));
      if (node == nullptr) return nullptr;
      from = slash + 1;
    }
    return node;
  }
  // Every node's number and image in tree order.
  std::string States() {
    // In the result 11 is kZTKImageRead and 14 kZTKImageFailed.
    std::string out;
    for (const TZTKNode* n = explorer.Tree.GetFirst(); n != nullptr; n = explorer.Tree.GetNext(n))
      out += (out.empty() ? "" : " ") + n->Text + ":" + std::to_string(n->ImageIndex);
    return out;
  }
  // Failure marks of every route entry's variants: "+" passed, "-" failed.
  std::string Marks() {
    // A target with a passed and a failed variant reads "7=+-".
    std::string out;
    for (int k = 0; k < explorer.Routes.Count(); ++k) {
      out += (k ? " " : "") + explorer.Routes.Name(k) + "=";
      for (const TZTKVariant& v : explorer.Routes.Route(k)->Variants) out += v.Failed ? "-" : "+";
    }
    return out;
  }
  std::vector<std::string> Frames() {
    std::vector<std::string> frames;
    for (const auto& ex : net->Exchanges()) frames.push_back(ex.Frame);
    return frames;
  }

  std::shared_ptr<sim::TSimRadioNetwork> net;
  TZTKExplorer explorer{&device};
  TRecordingBar bar;
  uint64_t now = 1000;
  std::vector<std::string> messages;
};

// Modems 1..8 under roots 1 and 2; 2 does not hear 8. One image route per
// target: 3, 4, 5 under 1 and 6, 7, 8 under 2.
void BuildNetwork(TRadioBench& b, std::string (*Frame)(const std::vector<int>&)) {
  // Only 1 and 2 are roots, reachable directly from the controller.
  for (int m = 1; m <= 8; ++m) b.net->AddModem(m, m <= 2);
  for (auto [x, y] : {std::pair{1, 3}, {3, 4}, {3, 5}, {2, 6}, {6, 7}}) b.net->Link(x, y);
  // A hop comes before the paths that lead through it, so 3 and 6 get entries and image routes of
  // their own. Otherwise their nodes would have no image route or carry that of a farther target.
  // The path 2-8 has no link and is the one that has to fail.
  const std::vector<std::vector<int>> paths = {{1, 3}, {1, 3, 4}, {1, 3, 5}, {2, 6}, {2, 6, 7}, {2, 8}};
  for (size_t r = 0; r < paths.size(); ++r) AddVariant(*b.device.Eprom(), static_cast<int>(r), {Frame(paths[r])});
  // The load reads the image's routes, so it comes after they are all written.
  b.explorer.LoadFromRoutes();
}

TEST(ZtkPathTest, ZtkFrameByteForByteAndTimeOut) {
  TRadioBench b(sim::TSimModemType::ZTK);
  for (int m : {12, 34, 56}) b.net->AddModem(m, m == 12);
  b.net->Link(12, 34);
  b.net->Link(34, 56);
  // A request takes the next id, so 0 here gives sender 01 in the frame.
  b.device.SetCurrentSenderId(0);
  EXPECT_EQ(b.explorer.TestPath(-1, -1, {12, 34, 56}), prPassed);
  const auto ex = b.net->Exchanges();
  ASSERT_EQ(ex.size(), 1u);
  EXPECT_EQ(ex[0].Frame, "/0C018A010000030C2238!" + hex::Byte(SumHexBytes("0C018A010000030C2238", 10)) + "\r\n");
  // Three modems are two hops: 250 ms for each and 1350 ms on top, 1850 in all.
  EXPECT_EQ(ex[0].TimeOutMs, 250 * 2 + 1350);
  EXPECT_EQ(ex[0].Separator, 10);
  // No routes: the extra port at 9600.
  EXPECT_EQ(ex[0].Channel, 6);
  EXPECT_EQ(ex[0].RateCode, 5);
  EXPECT_EQ(ex[0].MaxSize, 249);
}

struct TimeOutCase {
  sim::TSimModemType Type;
  std::string (*Frame)(const std::vector<int>&);
  int TimeOutMs;  // path of three modems
};

TEST(ZtkPathTest, TimeOutsPerTypeAndRepetitionsEndingAtTheFirstFailure) {
  // KwpdRouteFrame has a second parameter with a default, which a function pointer does not carry,
  // so a lambda adapts it. The KWPD time is 400 ms for each of two hops plus 1000.
  const TimeOutCase cases[] = {{sim::TSimModemType::ZTK, ZtkRouteFrame, 1850},
                               {sim::TSimModemType::KWPD, [](const std::vector<int>& p) { return KwpdRouteFrame(p); },
                                1800},
                               {sim::TSimModemType::ZTKv3, Ztk3RouteFrame, 600},
                               {sim::TSimModemType::ZTK4, Ztk4RouteFrame, 3500}};
  for (const TimeOutCase& c : cases) {
    TRadioBench b(c.Type);
    BuildNetwork(b, c.Frame);
    b.explorer.Settings.Retries = 3;
    // The node's data names the entry and variant that TestPath marks. The pointer stays usable
    // because nothing reloads the tree.
    const TZTKNode* node = b.Node("1/3/4");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(b.explorer.TestPath(node->Data->RouteIndex, node->Data->VariantIndex, {1, 3, 4}), prPassed);
    auto ex = b.net->Exchanges();
    // A path that answers is sent as often as Retries says.
    ASSERT_EQ(ex.size(), 3u) << static_cast<int>(c.Type);
    EXPECT_EQ(ex[0].TimeOutMs, c.TimeOutMs) << static_cast<int>(c.Type);
    EXPECT_EQ(ex[0].Separator, c.Type == sim::TSimModemType::ZTK ? 10 : 255);
    b.net->ClearExchanges();
    // With the last hop cut, one unanswered frame ends the test although Retries is still 3, and
    // the variant is marked as failed.
    b.net->Unlink(3, 4);
    EXPECT_EQ(b.explorer.TestPath(node->Data->RouteIndex, node->Data->VariantIndex, {1, 3, 4}), prNoAnswer);
    EXPECT_EQ(b.net->Exchanges().size(), 1u) << static_cast<int>(c.Type);
    EXPECT_EQ(b.Marks().find("4=-") != std::string::npos, true) << b.Marks();
  }
}

TEST(ZtkPathTest, KwpdBodyWithEscDoubledAndGarbageBeforeTheAnswer) {
  TRadioBench b(sim::TSimModemType::KWPD);
  // No routes are loaded that could set the type, so it is set by hand.
  b.explorer.ModemType = mtKWPD;
  b.net->AddModem(0x1B, true);
  b.net->AddModem(7);
  b.net->Link(0x1B, 7);
  // The garbage begins with 1B 01, a frame's start mark, so the first mark found is not the
  // answer's.
  b.net->SetFaults({"\x1B\x01\x00zz", false, -1, -1});
  b.device.SetCurrentSenderId(0x1A);
  EXPECT_EQ(b.explorer.TestPath(-1, -1, {0x1B, 7}), prPassed);
  const auto frames = b.Frames();
  ASSERT_EQ(frames.size(), 1u);
  // Root 1B, sender 1A + 1 = 1B, 12 03 05 A8 61 05, n - 1 = 00, path 1B 07: each 1B doubled.
  const std::string expected = "1B011B1B1B1B120305A86105001B1B07";
  EXPECT_EQ(hex::FromBytes(frames[0]).substr(0, expected.size()), expected);
}

TEST(ZtkPathTest, RootOpeningReplayIsRememberedFor60Seconds) {
  TRadioBench b(sim::TSimModemType::KWPD);
  for (int m : {5, 6, 7, 8}) b.net->AddModem(m, m <= 6);
  b.net->Link(5, 7);
  b.net->Link(6, 8);
  const std::string open5 = "OPEN-5\r", open6 = "OPEN-6\r";
  b.net->SetOpeningAnswer(open5, "OK5");
  b.net->SetOpeningAnswer(open6, "OK6");
  // The first frame of each route is no path frame, so loading records one frame to replay for
  // roots 5 and 6 and turns the open-root mode on.
  AddVariant(*b.device.Eprom(), 0, std::vector<TFrameBytes>{{open5, "OK5", 10}, {KwpdRouteFrame({5, 7}), "", 20}});
  AddVariant(*b.device.Eprom(), 1, std::vector<TFrameBytes>{{open6, "OK6", 10}, {KwpdRouteFrame({6, 8}), "", 20}});
  b.explorer.LoadFromRoutes();
  ASSERT_TRUE(b.explorer.OpenRootMode);
  const auto test = [&](const char* node) { return b.explorer.TestNode(b.Node(node), false); };
  const auto opens = [&](const std::string& frame) {
    int n = 0;
    for (const auto& f : b.Frames()) n += f == frame;
    return n;
  };
  // Two frames go out: first the replay, with time-out 10 sent as 500 ms, then the path frame with
  // 400 ms for its one hop, 1000, and the extra 2000.
  EXPECT_EQ(test("5/7"), prPassed);
  EXPECT_EQ(b.net->Exchanges().front().TimeOutMs, 500) << "the replayed frame's own time-out";
  EXPECT_EQ(b.net->Exchanges().front().MaxSize, 3) << "the expected answer's length";
  EXPECT_EQ(b.net->Exchanges().back().TimeOutMs, 400 + 1000 + 2000) << "open-root mode adds 2 s";
  // A wrong answer to the replay fails the test at once, without the path frame.
  b.net->SetOpeningAnswer(open6, "NO");
  b.net->ClearExchanges();
  b.now += 1;
  EXPECT_EQ(test("6/8"), prNoAnswer);
  EXPECT_EQ(b.Frames(), std::vector<std::string>{open6});
  EXPECT_EQ(b.device.LastResult().Code, 1);
  EXPECT_EQ(b.Node("6/8")->ImageIndex, kZTKImageFailed);
  // That replay went out after 5 was opened: 5 is opened again.
  b.now += 1;
  EXPECT_EQ(test("5/7"), prPassed);
  // Counted since the exchanges were cleared before the test of 6/8, so this one is the repeated
  // opening.
  EXPECT_EQ(opens(open5), 1);

  b.net->SetOpeningAnswer(open6, "OK6");
  b.net->ClearExchanges();
  // Two steps of 59999 ms take the clock well past a minute since the opening, but the test in
  // between renews the memory. Exactly 60000 ms without a test is already too long.
  b.now += 59999;
  EXPECT_EQ(test("5/7"), prPassed);
  b.now += 59999;  // counted from the last test
  EXPECT_EQ(test("5/7"), prPassed);
  EXPECT_EQ(opens(open5), 0);
  b.now += 60000;
  EXPECT_EQ(test("5/7"), prPassed);
  EXPECT_EQ(opens(open5), 1);
  // One root is remembered at a time: opening 6 forgets 5, so 5 is replayed again after 1 ms.
  EXPECT_EQ(test("6/8"), prPassed);
  b.now += 1;
  EXPECT_EQ(test("5/7"), prPassed);
  EXPECT_EQ(opens(open5), 2) << "another root in between";
  EXPECT_EQ(opens(open6), 1);
}

TEST(ZtkPathTest, Ztk4BusyReplyFailsWithoutStoppingABatchAnotherRootStopsIt) {
  TRadioBench b(sim::TSimModemType::ZTK4);
  BuildNetwork(b, Ztk4RouteFrame);
  // The second value makes the modems answer busy. That fails a node, but the batch goes on to the
  // next; the nodes under 2 are not part of it and keep 11.
  b.net->SetFaults({"", true, -1, -1});
  b.explorer.TestFromNode(b.Node("1"));
  EXPECT_EQ(b.Frames().size(), 3u) << "3, 4 and 5 all tried";
  EXPECT_EQ(b.States(), "1:11 3:14 4:14 5:14 2:11 6:11 7:11 8:11");
  b.net->ClearExchanges();
  // The third value makes replies come through root 2 while root 1 is asked. The batch ends after
  // one frame with code 1, but without an error box.
  b.net->SetFaults({"", false, 2, -1});
  b.explorer.TestFromNode(b.Node("1"));
  EXPECT_EQ(b.Frames().size(), 1u) << "a reply through root 2 stops the batch";
  EXPECT_EQ(b.device.LastResult().Code, 1);
  EXPECT_TRUE(b.ui.Shown.empty()) << "no link was lost";
}

TEST(ZtkPathTest, KwpdResetOfARootSendsOnlyTheResetFrame) {
  TRadioBench b(sim::TSimModemType::KWPD);
  BuildNetwork(b, [](const std::vector<int>& p) { return KwpdRouteFrame(p); });
  b.device.SetCurrentSenderId(4);
  b.explorer.ModemReset(b.Node("1"));
  auto ex = b.net->Exchanges();
  ASSERT_EQ(ex.size(), 1u);
  // The reset carries the current id 4 as it is, while a path test first moves on to the next one.
  EXPECT_EQ(ex[0].Frame, KwpdResetFrame(1, 4));
  EXPECT_EQ(ex[0].TimeOutMs, 50);
  EXPECT_EQ(ex[0].MaxSize, 1);
  EXPECT_EQ(b.net->Resets(), std::vector<int>{1});
  b.net->ClearExchanges();
  const int s = b.device.CurrentSenderId() & 0xFF;
  b.explorer.ModemReset(b.Node("1/3/4"));
  ex = b.net->Exchanges();
  ASSERT_EQ(ex.size(), 2u);
  // A modem behind a path is reached in two steps: root 1 gets the path frame, where 01 is three
  // modems less two and 01 03 04 the path, then modem 4 gets the reset. Both carry the same sender
  // id.
  EXPECT_EQ(ex[0].Frame, FrameBinaryRequest(Lo(1) + Lo(s) + std::string("\x12\x04\x05\x10\x27\x03\x01\x01\x03\x04", 10)));
  EXPECT_EQ(ex[1].Frame, KwpdResetFrame(4, s));
  EXPECT_EQ(ex[1].TimeOutMs, 50);
  EXPECT_EQ(b.net->Resets(), std::vector<int>{4});
  // Without the link the path cannot be set up, and the user is told "no answer from the root
  // modem". It is the only message of the test, so the two resets before gave none.
  b.net->Unlink(3, 4);
  b.explorer.ModemReset(b.Node("1/3/4"));
  EXPECT_EQ(b.messages, std::vector<std::string>{"Нет ответа от корневого модема"});
}

TEST(ZtkPathTest, AdapterTestPollsAChangedCopyOfTheRecord) {
  TRadioBench b(sim::TSimModemType::ZTK4);
  BuildNetwork(b, Ztk4RouteFrame);
  TOkv33042LKXEprom& e = *b.device.Eprom();
  e.Adapters.push_back(CreateAdapterOfType(1, &e));
  auto* adapter = e.GetSeriesAdapter(0);
  adapter->Route = 1;  // the route of 4
  adapter->NetAddr = 44;
  adapter->Speed = 2;
  adapter->Timeout = 7;
  std::string before;
  // The whole image is compared before and after, so a speed, time-out or route left changed in
  // the adapter's record would show.
  b.device.BuildImage(before);
  b.explorer.Settings.TestAdapter = true;
  b.explorer.Settings.CloseRoute = true;
  EXPECT_EQ(b.explorer.TestNode(b.Node("1/3/4")), prPassed);
  std::string after;
  b.device.BuildImage(after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(adapter->Route, 1);
  const auto polled = b.net->PolledRecords();
  ASSERT_EQ(polled.size(), 1u);
  // Network address kept; speed code 5 from the route's frame, time-out 20 * 2 hops + 30.
  EXPECT_EQ(polled[0].substr(2, 2), "2C");
  // Speed 5 replaces the record's 2, and time-out 70 its 7; the path in between makes the adapter
  // slower to answer.
  EXPECT_EQ(hex::ByteAt(polled[0], 3).value() & 15, 5);
  EXPECT_EQ(hex::ByteAt(polled[0], 4).value(), 70);
  // Path frame with 82, then the close frame.
  const auto frames = b.Frames();
  ASSERT_EQ(frames.size(), 2u);
  // Byte 6 is the first command byte: signature, two address bytes, two length bytes and the
  // sender come before it.
  EXPECT_EQ(static_cast<uint8_t>(frames[0][6]), 0x82);
  EXPECT_EQ(static_cast<uint8_t>(frames[1][6]), 0x85);
  EXPECT_EQ(b.Node("1/3/4")->ImageIndex, kZTKImageRead);

  // The path still opens but the adapter is silent, which gets a result and an image of its own,
  // apart from a failed path. The frames are not cleared, so 4 is two per run.
  b.net->SetAdapterAnswers(44, false);
  EXPECT_EQ(b.explorer.TestNode(b.Node("1/3/4")), prAdapterFailed);
  EXPECT_EQ(b.Node("1/3/4")->ImageIndex, kZTKImageAdapterFailed);
  EXPECT_EQ(b.Frames().size(), 4u) << "105 still closes the route";
}

struct NetworkCase {
  sim::TSimModemType Type;
  std::string (*Frame)(const std::vector<int>&);
};
// One type framed in ASCII and one in binary.
const NetworkCase kNetworks[] = {{sim::TSimModemType::ZTK, ZtkRouteFrame}, {sim::TSimModemType::ZTK4, Ztk4RouteFrame}};

TEST(ZtkNetwork, BatchesGiveEveryNodeItsStateAndRecordEveryVariant) {
  for (const NetworkCase& c : kNetworks) {
    TRadioBench b(c.Type);
    BuildNetwork(b, c.Frame);
    // One frame goes to each of the six nodes below the roots; the roots themselves are not
    // tested.
    b.explorer.TestAll();
    EXPECT_EQ(b.States(), "1:11 3:11 4:11 5:11 2:11 6:11 7:11 8:14") << static_cast<int>(c.Type);
    EXPECT_EQ(b.Marks(), "3=+ 4=+ 5=+ 6=+ 7=+ 8=-") << static_cast<int>(c.Type);
    EXPECT_EQ(b.Frames().size(), 6u);
    EXPECT_EQ(b.bar.Shows, 1);
    EXPECT_EQ(b.bar.Max, 9);
    // The position ends at the number of tested nodes, not at Max.
    EXPECT_EQ(b.bar.Position, 6);
    EXPECT_FALSE(b.bar.Open);
    EXPECT_EQ(b.bar.Device, &b.device);
    EXPECT_TRUE(b.ui.Shown.empty());

    // Every path to 7: one node; it fails once its hop is gone.
    b.net->ClearExchanges();
    b.net->Unlink(6, 7);
    b.explorer.TestAllPathsTo(7);
    EXPECT_EQ(b.Frames().size(), 1u);
    EXPECT_EQ(b.Node("2/6/7")->ImageIndex, kZTKImageFailed);
    EXPECT_EQ(b.Marks(), "3=+ 4=+ 5=+ 6=+ 7=- 8=-");
    // The subtree of 3 only; "продолжить" from 6 on.
    b.net->ClearExchanges();
    // The start node itself is left out, so two frames go to 4 and 5.
    b.explorer.TestFromNode(b.Node("1/3"));
    EXPECT_EQ(b.Frames().size(), 2u);
    b.net->Link(6, 7);
    b.net->ClearExchanges();
    // ContinueTest includes its start node and runs on to the end of the tree, past the node's own
    // subtree.
    b.explorer.ContinueTest(b.Node("2/6"));
    EXPECT_EQ(b.Frames().size(), 3u) << "6, 7 and 8";
    EXPECT_EQ(b.Node("2/6/7")->ImageIndex, kZTKImageRead);
  }
}

TEST(ZtkNetwork, AStopEndsABatchSilently) {
  TRadioBench b(sim::TSimModemType::ZTK);
  BuildNetwork(b, ZtkRouteFrame);
  // The stop is set before the batch starts, yet one frame goes out: it is looked at after a
  // node's test.
  b.bar.AbortNow = true;
  b.explorer.TestAll();
  EXPECT_EQ(b.Frames().size(), 1u);
  EXPECT_TRUE(b.ui.Shown.empty());
  EXPECT_FALSE(b.bar.Open);
}

TEST(ZtkNetwork, ALinkDroppedMidBatchEndsItWithOneErrorBox) {
  for (const NetworkCase& c : kNetworks) {
    TRadioBench b(c.Type);
    BuildNetwork(b, c.Frame);
    sim::TSimFaults faults;
    faults.CloseOnRequest = true;
    // Two requests are served and the third closes the link, so the frame for 5 never reaches the
    // network.
    faults.HealthyRequests = 2;
    b.sim.SetFaults(faults);
    // Loading leaves the nodes at 11, the same as a pass. Marking them failed first shows which
    // ones this batch passed: 3 and 4 change to 11, while 6, 7 and 8 keep 14 because they were not
    // reached.
    for (TZTKNode* n = b.explorer.Tree.GetFirst(); n != nullptr; n = b.explorer.Tree.GetNext(n))
      if (n->Level() > 0) b.explorer.SetNodeImage(n, kZTKImageFailed);
    b.explorer.TestAll();
    EXPECT_EQ(b.Frames().size(), 2u) << static_cast<int>(c.Type);
    // One box, captioned "error", for the whole batch and not one for each node left.
    ASSERT_EQ(b.ui.Shown.size(), 1u) << static_cast<int>(c.Type);
    EXPECT_EQ(b.ui.Shown[0].Caption, "Ошибка");
    EXPECT_EQ(b.States(), "1:11 3:11 4:11 5:14 2:11 6:14 7:14 8:14") << "5 was cut off, the batch ended";
    EXPECT_FALSE(b.bar.Open);
  }
}

}  // namespace
