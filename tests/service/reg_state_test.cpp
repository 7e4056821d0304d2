// The state monitor's texts: work modes, the device line with the route's
// frame, the sender and modem-initialisation lines, the adapter list's
// columns, and the read's failures against the simulated controller.
#include <gtest/gtest.h>

#include "app/config_sim_bench.h"
#include "controller/modem_init.h"
#include "service/reg_state.h"

namespace {

// Turns hand-filled state structures into the strings a monitor shows and compares them whole, so
// wording, punctuation and numbering are all fixed here. AddRoute fills an image with known
// frames, and the describing functions look the state's zero-based indices up in that image and
// print them counted from one. The text tests need no controller; the last one reads through a
// simulated device whose faults and shown messages are held by its bench.
TOkvRouteFrame Frame(const std::string& Request) {
  TOkvRouteFrame f;
  f.Request = Request;
  return f;
}

// Route 1: variant 0 with 2 connect, 1 disconnect, 1 break frames; variant 1
// with one connect and one disconnect frame.
void AddRoute(TOkv33042LKEprom& e) {
  e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
  TOkvRoutes& r = *e.Routes;
  const int route = r.AddRoute();
  // Both variants must exist before v0 is bound: a later resize could move them and leave the
  // reference dangling.
  r.Routes[0].Variants.resize(2);
  TOkvRoute& v0 = r.Routes[static_cast<size_t>(route)].Variants[0];
  // Frames go into one store shared by the route, so the order of these calls fixes the indices
  // the tests use: variant 0 gets 0 to 3, variant 1 gets 4 and 5.
  v0.Connect = {r.Frames.AddFrame(Frame("41540D")), r.Frames.AddFrame(Frame("415444310D"))};
  v0.Disconnect = {r.Frames.AddFrame(Frame("2B2B2B"))};
  v0.Break = {r.Frames.AddFrame(Frame("01"))};
  TOkvRoute& v1 = r.Routes[0].Variants[1];
  v1.Connect = {r.Frames.AddFrame(Frame("4232"))};
  v1.Disconnect = {r.Frames.AddFrame(Frame("4233"))};
}

TEST(RegStateTexts, DescribeRouteFrameCountsThroughTheVariants) {
  TOkv33042LKXEprom e;
  AddRoute(e);
  struct TCase {
    int Route, Variant, Frame;
    const char* Text;
  };
  // The frame index is route-wide, while the printed number restarts in each list: index 4 in
  // variant 1 is its CONNECT 1. Bytes that are not printable appear as $ and two hex digits. Index
  // 3 under variant 1 gives an empty text because that frame belongs to variant 0; indices out of
  // range, negative ones included, do the same.
  for (const TCase c : {TCase{0, 0, 0, ": CONNECT 1 [AT$0D]"}, TCase{0, 0, 1, ": CONNECT 2 [ATD1$0D]"},
                        TCase{0, 0, 2, ": DISCONNECT 1 [+++]"}, TCase{0, 0, 3, ": BREAK 1 [$01]"},
                        TCase{0, 1, 4, ": CONNECT 1 [B2]"}, TCase{0, 1, 5, ": DISCONNECT 1 [B3]"},
                        TCase{0, 1, 6, ""}, TCase{0, 1, 3, ""}, TCase{0, 2, 0, ""}, TCase{1, 0, 0, ""},
                        TCase{-1, 0, 0, ""}}) {
    std::string expected = c.Text;
    EXPECT_EQ(DescribeRouteFrame(&e, c.Route, c.Variant, c.Frame), expected)
        << c.Route << "/" << c.Variant << "/" << c.Frame;
  }
  EXPECT_EQ(DescribeRouteFrame(nullptr, 0, 0, 0), "");
}

TEST(RegStateTexts, WorkModesAndTheDeviceLine) {
  TOkv33042LKXEprom e;
  AddRoute(e);
  TRegCurrentState s;
  s.CurrentMode = 1;
  TRegStateView v = DescribeRegState(s, &e, 10);
  EXPECT_EQ(v.WorkMode, "технологический");
  // In mode 1 the view is marked cleared and the other texts stay empty, even though the image has
  // a route to describe.
  EXPECT_TRUE(v.Cleared);
  EXPECT_TRUE(v.Device.empty() && v.SenderState.empty() && v.ModemInitState.empty() && v.Adapters.empty());
  s.CurrentMode = 2;
  EXPECT_EQ(DescribeRegState(s, &e, 10).WorkMode, "аварийный");
  s.CurrentMode = 9;
  EXPECT_FALSE(DescribeRegState(s, &e, 10).WorkMode.has_value()) << "an unknown mode leaves the label";

  s.CurrentMode = 0;
  s.CurrentAdapter = 4;
  // Flag 12 lies beyond the ten adapters asked for: the list is cut to the count passed in, not to
  // the flags that are set.
  s.AdapterFlags[1] = s.AdapterFlags[12] = true;
  v = DescribeRegState(s, &e, 10);
  EXPECT_EQ(v.WorkMode, "рабочий");
  EXPECT_EQ(v.Device, "устройство №5");
  EXPECT_EQ(v.SelectedAdapter, 4);
  EXPECT_EQ(v.Adapters.size(), 10u);
  EXPECT_TRUE(v.Adapters[1]);
  EXPECT_EQ(v.SenderState, "рассылка не активна");
  EXPECT_EQ(v.ModemInitState, "не активна");

  // Zero-based 0, 1 and 4 become route 1, variant 2 and frame 5, while the frame's own text still
  // counts within its list, hence CONNECT 1.
  s.CurrentRoute = 0;
  s.RouteAction = 1;
  s.RouteVariant = 1;
  s.RouteFrame = 4;
  EXPECT_EQ(DescribeRegState(s, &e, 10).Device,
            "устройство №5; маршрут №1(открыт); вариант №2; фрейм №5: CONNECT 1 [B2]");
}

TEST(RegStateTexts, SenderAndModemInitialisation) {
  TOkv33042LKXEprom e;
  e.Sender.PeriodCount = 1;
  e.Sender.DisconnectFrames.resize(2);
  e.Sender.DisconnectFrames[1].Request = "415448";
  e.ExtendedModemInit = true;
  e.ModemInitArea = std::make_unique<TModemInitialization>();
  TModemInitFrameStore init;
  init.Request = "41545A";
  e.ModemInitArea->Frames.AddFrame(init);
  TRegCurrentState s;
  s.SenderActive = 1;
  s.SenderSection = 2;
  s.SenderFrame = 1;
  s.SenderPhase = 3;
  s.SenderBase = 2;
  // The block shown is the second value, 3; the first, 7, goes in the brackets after it, and 1000
  // is the record.
  s.BaseStates[2] = {7, 3, 1000};
  s.ModemInitActive = 1;
  s.ModemInitVariant = 0;
  s.ModemInitFrame = 0;
  s.ModemInitPhase = 6;
  const TRegStateView v = DescribeRegState(s, &e, 0);
  EXPECT_EQ(v.SenderState,
            "секция: закрытие; фрейм: 2; фаза фрейма: отработка паузы после приема ответа; рассылаемая база: 3; (ATH)");
  EXPECT_EQ(v.SenderItems[2], "База 3: блок 3 (7); запись 1000");
  EXPECT_TRUE(v.SenderChecks[2]);
  EXPECT_FALSE(v.SenderChecks[0]);
  EXPECT_EQ(v.ModemInitState, "вариант №1; фрейм №1; фаза:пауза после отключения/включение; (ATZ)");
  // The frames are still stored; a zero period count or the cleared flag alone is enough to make
  // their descriptions empty.
  e.Sender.PeriodCount = 0;
  e.ExtendedModemInit = false;
  EXPECT_EQ(DescribeSenderFrame(&e, 2, 1), "");
  EXPECT_EQ(DescribeModemInitFrame(&e, 0), "");
}

TEST(RegStateTexts, AdapterColumns) {
  // Whole columns only: 520 / 116 is 4.48, so 4. A list narrower than one column still gets 1,
  // never 0, and 232 holds exactly 2.
  EXPECT_EQ(FitAdapterColumns(520, 100 + 16), 4);  // 300 adapters, widest name 100 px
  EXPECT_EQ(FitAdapterColumns(200, 116), 1);
  EXPECT_EQ(FitAdapterColumns(100, 116), 1);
  EXPECT_EQ(FitAdapterColumns(232, 116), 2);
}

TEST(RegStateRead, FailuresAreToldAnd101HasItsOwnWords) {
  configtest::TConfigBench b;
  TRegCurrentState s;
  {
    // The simulator's state block is guarded by its mutex, so the lock is released before the read
    // that needs the simulator to answer.
    std::lock_guard lock(b.controller.LKX->Mutex);
    b.controller.LKX->StateBlock[0] = 1;
  }
  EXPECT_TRUE(ReadRegState(b.device, s));
  EXPECT_EQ(s.CurrentMode, 1);
  sim::TSimFaults faults;
  faults.Status = 1;
  b.sim.SetFaults(faults);
  EXPECT_FALSE(ReadRegState(b.device, s));
  ASSERT_EQ(b.ui.Shown.size(), 1u);
  EXPECT_EQ(b.ui.Shown[0].Text, "Команда не поддерживается данной версией устройства");
  faults.Status = 6;
  b.sim.SetFaults(faults);
  EXPECT_FALSE(ReadRegState(b.device, s));
  // Shown accumulates over both reads, so a size of 2 proves that the second failure gave exactly
  // one more message.
  ASSERT_EQ(b.ui.Shown.size(), 2u);
  EXPECT_NE(b.ui.Shown[1].Text.find("неисправность оборудования"), std::string::npos);
}

}  // namespace
