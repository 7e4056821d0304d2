#include "scripts/route_editor.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/frame_helpers.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/route_description.h"

namespace {

// Variants whose sections hold the given numbers of frames; each frame's
// Request names it ("v0c1" = variant 0, Connect, frame 1) as hex text.
struct Route {
  TOkvRouteArray variants;
  TOkvRouteFrameList frames;

  explicit Route(const std::vector<std::array<int, 3>>& counts) {
    int v = 0;
    for (const auto& c : counts) {
      TOkvRoute variant;
      for (int s = 0; s < 3; ++s)
        for (int i = 0; i < c[static_cast<size_t>(s)]; ++i) {
          TOkvRouteFrame f;
          f.Request = hex::FromBytes("v" + std::to_string(v) + "cdb"[s] + std::to_string(i));
          f.Limiter = 255;
          RouteSectionList(variant, s).push_back(frames.AddFrame(f));
        }
      variants.push_back(variant);
      ++v;
    }
  }
  std::vector<TFrameStore*> Order() const {
    std::vector<TFrameStore*> out;
    for (const TOkvRoute& v : variants)
      for (int s = 0; s < 3; ++s)
        for (int i : RouteSectionList(v, s)) out.push_back(frames.GetFrame(i));
    return out;
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const TFrameStore* s : Order()) out.push_back(hex::ToBytes(s->Request).value_or("?"));
    return out;
  }
  std::vector<int> BreakNumbers() const {
    std::vector<int> out;
    for (const TFrameStore* s : Order()) out.push_back(s->BreakFrame);
    return out;
  }
  void SetBreaks(const std::vector<int>& breaks) {
    auto order = Order();
    for (size_t i = 0; i < order.size() && i < breaks.size(); ++i) order[i]->BreakFrame = breaks[i];
  }
};

TEST(RouteEditor, VariantsAddDeleteAndMoveKeepBreakTargets) {
  Route r({{2, 1, 0}, {2, 0, 1}});
  // Variant 1's frames break into their own variant (3..5), one into variant 0.
  r.SetBreaks({1, 2, 255, 4, 5, 1});
  // Deleting the first variant lowers the others by 3; a break into it becomes 255.
  {
    Route d({});
    d.frames.Assign(r.frames);
    d.variants = r.variants;
    DeleteRouteVariant(d.variants, d.frames, 0);
    EXPECT_EQ(d.Names(), (std::vector<std::string>{"v1c0", "v1c1", "v1b0"}));
    EXPECT_EQ(d.BreakNumbers(), (std::vector<int>{1, 2, 255}));
    EXPECT_TRUE(d.frames.GetFrame(0)->Deleted);
    EXPECT_FALSE(r.frames.GetFrame(0)->Deleted);
  }
  // Moving variant 2 left: its frames are numbered from 0 and breaks follow.
  const int now = MoveRouteVariant(r.variants, r.frames, 1, -1);
  EXPECT_EQ(now, 0);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"v1c0", "v1c1", "v1b0", "v0c0", "v0c1", "v0d0"}));
  EXPECT_EQ(r.BreakNumbers(), (std::vector<int>{1, 2, 4, 4, 5, 255}));
  EXPECT_EQ(MoveRouteVariant(r.variants, r.frames, 0, -1), 0);  // no neighbour: nothing
  // "+" after the first takes the first variant's channel.
  r.variants[0].Channel = 7;
  EXPECT_EQ(AddRouteVariant(r.variants, 0), 1);
  EXPECT_EQ(r.variants[1].Channel, 7);
  EXPECT_EQ(VariantFrameCount(r.variants[1]), 0);
}

TEST(RouteEditor, InsertAndDeleteFramesRouteWide) {
  Route r({{2, 0, 0}, {1, 1, 0}});
  r.SetBreaks({1, 3, 3, 255});
  // "Добавить" after the first frame of variant 0.
  const TRouteFramePlace p = InsertRouteFrame(r.variants, r.frames, {0, rsConnect, 1}, DefaultRouteFrame(), false);
  EXPECT_EQ(p, (TRouteFramePlace{0, rsConnect, 1}));
  EXPECT_EQ(r.BreakNumbers(), (std::vector<int>{2, 0, 4, 4, 255}));
  // "Копировать" of v1c0 to the start of variant 1's Disconnect: the copy keeps the target.
  TOkvRouteFrame copy = *r.frames.GetFrame(r.variants[1].Connect[0]);
  InsertRouteFrame(r.variants, r.frames, {1, rsDisconnect, 0}, copy, true);
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"v0c0", "", "v0c1", "v1c0", "v1c0", "v1d0"}));
  EXPECT_EQ(r.BreakNumbers(), (std::vector<int>{2, 0, 5, 5, 5, 255}));
  // "Удалить" of two rows adjusts like a drag removal.
  DeleteRouteFrames(r.variants, r.frames, {{0, rsConnect, 1}, {1, rsDisconnect, 0}});
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"v0c0", "v0c1", "v1c0", "v1d0"}));
  EXPECT_EQ(r.BreakNumbers(), (std::vector<int>{1, 3, 3, 255}));
}

// A route's variants together keep 255 frame references: adding past that is refused.
TEST(RouteEditor, FramesPastTheImageLimitAreRefused) {
  struct Case {
    std::vector<std::array<int, 3>> variants;
    size_t adding;
    bool refused;
  };
  for (const Case& c : {Case{{{200, 50, 4}}, 1, false}, Case{{{200, 50, 5}}, 1, true},
                        Case{{{100, 0, 0}, {150, 0, 0}}, 5, false}, Case{{{100, 0, 0}, {150, 0, 0}}, 6, true}}) {
    Route r(c.variants);
    const std::string refusal = RouteReferencesRefusal(r.variants, c.adding);
    EXPECT_EQ(refusal.empty(), !c.refused) << c.variants.size() << " + " << c.adding;
    if (c.refused) {
      EXPECT_EQ(refusal, "Во всех вариантах маршрута вместе помещается не больше 255 фреймов");
    }
  }
}

TEST(RouteEditor, TemplateFramesPlacedAndRenumbered) {
  // Variant 1 of a route whose variant 0 has 2 frames: L_C = 1, L_D = 1, L_B = 1.
  Route r({{2, 0, 0}, {1, 1, 1}, {1, 0, 0}});
  r.SetBreaks({1, 3, 4, 4, 2, 5});
  TTemplateValues v;
  v.Set("ModemPhoneEdit", "1");
  AddTemplateFrames(r.variants, r.frames, 1, BuildRouteTemplate(0, v, {}));
  // Connect: old, ATD; Disconnect: pause, "+++", ATH0, old; Break: old.
  EXPECT_EQ(r.Names(), (std::vector<std::string>{"v0c0", "v0c1", "v1c0", "ATD1\r\n", "", "+++", "ATH0\r\n", "v1d0",
                                                 "v1b0", "v2c0"}));
  // Old breaks keep their frames; the template's "after" is the old Disconnect frame.
  EXPECT_EQ(r.BreakNumbers(), (std::vector<int>{1, 7, 8, 7, 5, 6, 7, 8, 2, 9}));
  // Page 5 adds a Break frame: "after" and "the Break frame" resolve into the Break section.
  Route p({{1, 1, 1}});
  TTemplateValues none;
  AddTemplateFrames(p.variants, p.frames, 0, BuildRouteTemplate(5, none, {}));
  const std::vector<int> breaks = p.BreakNumbers();
  // C: old, 3 new; D: 1 new, old; B: 1 new, old.
  ASSERT_EQ(breaks.size(), 8u);
  EXPECT_EQ(std::vector<int>(breaks.begin() + 1, breaks.begin() + 5), (std::vector<int>{7, 6, 6, 6}));
  EXPECT_EQ(breaks[6], 6);
  // PLC-II appends its Disconnect frame after the old ones.
  Route q({{1, 1, 0}});
  AddTemplateFrames(q.variants, q.frames, 0, PlcIIRouteFrames(1, 2, 300, 2));
  EXPECT_EQ(q.BreakNumbers()[1], 3);  // open -> close, which stands after the old Disconnect frame
  EXPECT_EQ(q.BreakNumbers()[3], 4);  // close -> after
  EXPECT_EQ(q.Order()[3]->Request, PlcIIRouteFrames(1, 2, 300, 2).Frames[1].Frame.Request);
}

TEST(RouteEditor, FramePatches) {
  // VB32-4 channel: byte 6 and the CRC-8 again.
  TTemplateValues v;
  const std::string open = BuildRouteTemplate(12, v, {}).Frames[0].Frame.Request;
  EXPECT_EQ(VbChannelText(open), "1");
  const std::string three = SetVbChannel(open, 3);
  EXPECT_EQ(VbChannelText(three), "3");
  EXPECT_EQ(three, AppendCrc8Hex(*hex::ToBytes(open.substr(0, 12) + "03" + open.substr(14, 4))));
  EXPECT_EQ(VbChannelText("0201"), "");
  // IP as entered, and unchanged when confirmed as it is.
  v.Set("YQ3IPEdit", "192.168.0.1");
  v.SetNumber("YQ3SettingsCB", 0);
  const std::string yq3 = BuildRouteTemplate(10, v, {}).Frames[0].Frame.Request;
  ASSERT_EQ(yq3.size(), 32u);
  EXPECT_EQ(FrameIpText(yq3), "192.168.0.1");
  EXPECT_EQ(SetFrameIp(yq3, "192.168.0.1"), yq3);
  EXPECT_EQ(FrameIpText(SetFrameIp(yq3, "10.1.2.3")), "10.1.2.3");
  EXPECT_EQ(SetFrameIp(yq3, "10.1.2"), "");
  EXPECT_EQ(SetFrameIp(yq3, "256.1.1.1"), "");
  EXPECT_EQ(SetFrameIp(yq3, "192.168.1.300"), "");
  EXPECT_EQ(FrameIpText(SetFrameIp(yq3, " 192.168.1.10")), "192.168.1.10");
  // Saiman relays: 5, 7, 9 then the first 6.
  EXPECT_EQ(SaimanRelays({6, 7, 9, 0}), (TInt64Array{6, 7, 9}));
  EXPECT_EQ(SaimanRelays({0, 0, 0, 0}), TInt64Array{});
  EXPECT_EQ(SaimanRelays({0, 3, 0, 0}), (TInt64Array{0, 3}));
  // Channel codes 0, 1, 2, 7, 6; the others show as "1".
  EXPECT_EQ(ChannelCodeOfPosition(3), 7);
  EXPECT_EQ(ChannelPositionOfCode(6), 4);
  EXPECT_EQ(ChannelPositionOfCode(4), 0);
  EXPECT_EQ(ConcentratorAddressText(0x1A), "001A");
  EXPECT_EQ(ConcentratorAddressValue("ffff"), 0xFFFF);
  EXPECT_EQ(ConcentratorAddressValue(" 1A "), 0x1A);
  EXPECT_EQ(ConcentratorAddressValue(""), 0);
  // A typo is refused, never taken as concentrator 0.
  for (const char* typo : {"zz", "12345", "1G", "0x1A"}) EXPECT_EQ(ConcentratorAddressValue(typo), std::nullopt) << typo;
}

TEST(RouteEditor, AddressBoundAndPopupState) {
  TTemplateValues v;
  v.Set("YQ2IPEdit", "1.2.3.4");
  TFrameStore yq2;
  static_cast<TOkvRouteFrame&>(yq2) = BuildRouteTemplate(6, v, {}).Frames[0].Frame;
  EXPECT_EQ(FrameAddressBound(yq2), 65535);
  TFrameStore plain;
  plain.Request = hex::FromBytes("/0102!03\r\n");
  plain.Answer = hex::FromBytes("/0201!03\r\n");
  EXPECT_EQ(FrameAddressBound(plain), 255);
  EXPECT_TRUE(SetFramesAddress({&yq2}, 1000, true));
  EXPECT_EQ(yq2.Request.substr(4, 4), "E803");
  TFrameStore vb;
  static_cast<TOkvRouteFrame&>(vb) = BuildRouteTemplate(12, v, {}).Frames[0].Frame;
  const TRoutePopupState one = RoutePopupState({&vb}, true);
  EXPECT_TRUE(one.Address && one.Channel && one.Delete && one.Copy && one.Add);
  EXPECT_FALSE(one.Ip);
  const TRoutePopupState section = RoutePopupState({nullptr}, true);
  EXPECT_TRUE(section.Add);
  EXPECT_FALSE(section.Delete || section.Copy || section.Address);
  TFrameStore empty;
  EXPECT_TRUE(RoutePopupState({&empty, nullptr}, true).Address);
}

// "Изменить адрес" with 16-bit addresses on the request of every template
// frame whose sender word is 0 (the controller's binary framing): the
// addressee changes, and the path's first entry only where it is that same
// modem. A path that starts at another modem is the route and stays.
TEST(RouteEditor, ChangingTheAddresseeKeepsTheTemplatesPaths) {
  const auto body = [](const std::string& hexFrame) {
    const std::string bytes = hex::ToBytes(hexFrame).value_or("");
    return bytes.size() < 4 ? std::string() : UnstuffEsc(bytes.substr(2, bytes.size() - 4));
  };
  const auto valuesFor = [](long long addressee, const char* path) {
    TTemplateValues v;
    for (const char* key : {"ZTKPathEdit", "KWPDPathEdit", "ZTK3PathEdit", "ZTK5PathEdit", "ZTK4PathEdit"})
      v.Set(key, path);
    for (const char* key : {"YQ2IPEdit", "YQ3IPEdit"}) v.Set(key, "10.0.0.1");
    v.Set("VB32ProtocolRG", "1");  // binary
    v.SetNumber("ZTK3AddrSE", addressee);
    v.SetNumber("PLC3StationSE", addressee);
    return v;
  };
  TTemplateContext net;
  net.NetNumber = 0x80;  // puts $80 at byte 4 of the PLC modem's request
  // The pages whose requests carry a sender word of 0, found over all pages.
  std::vector<int> pages;
  for (int page = 0; page < kRouteTemplatePageCount; ++page)
    for (const TTemplateFrame& f : BuildRouteTemplate(page, valuesFor(9, "1-5-9"), net).Frames) {
      const std::string b = body(f.Frame.Request);
      if (f.Frame.Request.rfind("1B01", 0) == 0 && b.size() > 4 && b[2] == 0 && b[3] == 0 &&
          (pages.empty() || pages.back() != page))
        pages.push_back(page);
    }
  ASSERT_EQ(pages, (std::vector<int>{4, 8})) << "a new template frame with a sender word of 0 needs its row below";

  struct Case {
    const char* Name;
    int Page;
    long long Addressee;
    const char* Path;
    const char* PathAfter;  // the path the request holds once the addressee is 1000
  };
  const Case cases[] = {
      {"ZTK3, path from another modem", 4, 9, "1-5-9", "1-5-9"},
      {"ZTK3, path from the addressee", 4, 1, "1-5-9", "1000-5-9"},
      {"PLC modem III, $80 at byte 4", 8, 9, "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    const TTemplateFrames built = BuildRouteTemplate(c.Page, valuesFor(c.Addressee, c.Path), net);
    const TTemplateFrames wanted = BuildRouteTemplate(c.Page, valuesFor(1000, c.PathAfter), net);
    ASSERT_EQ(built.Frames.size(), wanted.Frames.size());
    for (size_t k = 0; k < built.Frames.size(); ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(SetFrameAddress(built.Frames[k].Frame.Request, 1000, 0, true), wanted.Frames[k].Frame.Request);
    }
  }
  // The editor's change of the ZTK3 frame: its description keeps the route.
  TFrameStore ztk3;
  static_cast<TOkvRouteFrame&>(ztk3) = BuildRouteTemplate(4, valuesFor(9, "1-5-9"), net).Frames[0].Frame;
  EXPECT_TRUE(SetFramesAddress({&ztk3}, 1000, FrameAddressBound(ztk3) == 65535));
  EXPECT_EQ(DescribeFrame(ztk3, 0), "Радио-модем ZTKv3:1-5-9");
  EXPECT_EQ(body(ztk3.Answer).substr(0, 4), std::string("\x00\x00\xE8\x03", 4));
}

// Random editor operations: indexes stay valid, frames out of the route are
// deleted and none deleted is referenced, each break keeps the frame it named
// (or 255 when that frame left the route), and the result saves and loads.
TEST(RouteEditor, RandomOperationsKeepTheRouteSound) {
  std::mt19937 rng(4711);
  for (int round = 0; round < 40; ++round) {
    Route r({{2, 1, 1}, {1, 1, 0}});
    auto targets = [&r] {
      std::map<const TFrameStore*, const TFrameStore*> t;
      const auto order = r.Order();
      for (const TFrameStore* s : order)
        t[s] = s->BreakFrame < static_cast<int>(order.size()) ? order[static_cast<size_t>(s->BreakFrame)] : nullptr;
      return t;
    };
    {
      auto order = r.Order();
      for (TFrameStore* s : order) s->BreakFrame = static_cast<int>(rng() % (order.size() + 1));
    }
    for (int step = 0; step < 30; ++step) {
      const auto before = targets();
      const int nv = static_cast<int>(r.variants.size());
      const int var = static_cast<int>(rng() % static_cast<unsigned>(nv));
      const int sec = static_cast<int>(rng() % 3);
      const int len = static_cast<int>(RouteSectionList(r.variants[static_cast<size_t>(var)], sec).size());
      const int op = static_cast<int>(rng() % 8);
      switch (op) {
        case 0:
          InsertRouteFrame(r.variants, r.frames, {var, sec, static_cast<int>(rng() % (len + 1))}, DefaultRouteFrame(),
                           false);
          break;
        case 1:
          if (len) DeleteRouteFrames(r.variants, r.frames, {{var, sec, static_cast<int>(rng() % len)}});
          break;
        case 2:
          if (len) {
            const int tv = static_cast<int>(rng() % static_cast<unsigned>(nv));
            const int ts = static_cast<int>(rng() % 3);
            const int tl = static_cast<int>(RouteSectionList(r.variants[static_cast<size_t>(tv)], ts).size());
            DropRouteFrame(r.variants, r.frames, {var, sec, static_cast<int>(rng() % len)},
                           {tv, ts, static_cast<int>(rng() % (tl + 1))}, rng() % 2 == 0);
          }
          break;
        case 3:
          AddRouteVariant(r.variants, var);
          break;
        case 4:
          if (nv > 1) DeleteRouteVariant(r.variants, r.frames, var);
          break;
        case 5:
          MoveRouteVariant(r.variants, r.frames, var, rng() % 2 ? 1 : -1);
          break;
        default: {
          TTemplateValues v;
          v.Set("ModemPhoneEdit", "7");
          v.Set("YQ3IPEdit", "1.2.3.4");
          v.Set("ZTK4PathEdit", "1-2");
          const int pages[] = {0, 5, 10, 11, 12};
          AddTemplateFrames(r.variants, r.frames, var, op == 6 ? BuildRouteTemplate(pages[rng() % 5], v, {})
                                                                : PlcIIRouteFrames(3, 4, 300, 2));
          break;
        }
      }
      const auto order = r.Order();
      std::map<const TFrameStore*, int> used;
      for (const TFrameStore* s : order) {
        ASSERT_NE(s, nullptr);
        EXPECT_FALSE(s->Deleted);
        ++used[s];
      }
      for (int i = 0; i < r.frames.Count(); ++i)
        if (!used.count(r.frames.GetFrame(i))) {
          EXPECT_TRUE(r.frames.GetFrame(i)->Deleted) << "op " << op;
        }
      const auto after = targets();
      for (const auto& [store, target] : before) {
        if (!after.count(store)) continue;  // the frame left the route
        // A break into a frame that left the route is not followed.
        if (target && after.count(target)) {
          EXPECT_EQ(after.at(store), target) << "op " << op << " step " << step;
        }
      }
    }
    // Saved into an image and loaded back, the route is the same.
    TOkvRoutes routes(768, false);
    TOkvRouteWithVariants route;
    route.Variants = r.variants;
    routes.Routes.push_back(route);
    routes.Frames.Assign(r.frames);
    std::string image(2 * 65536, '0');
    routes.AreaSize(true);
    if (r.Order().size() > 255) continue;
    ASSERT_TRUE(routes.SaveToImage(image));
    TOkvRoutes loaded(768, false);
    loaded.AreaLength = routes.AreaLength;
    ASSERT_TRUE(loaded.LoadFromImage(image));
    ASSERT_EQ(loaded.Routes.size(), 1u);
    Route back({});
    back.variants = loaded.Routes[0].Variants;
    back.frames.Assign(loaded.Frames);
    const auto want = r.Order();
    const auto got = back.Order();
    ASSERT_EQ(want.size(), got.size());
    for (size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(static_cast<const TOkvRouteFrame&>(*want[i]), static_cast<const TOkvRouteFrame&>(*got[i]));
    }
  }
}

}  // namespace
