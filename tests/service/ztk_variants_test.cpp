// Route variants made from the explorer's paths: frames byte for byte, the
// routes made from nothing, copied or rewritten in place, and the round trip
// through the image back into the explorer's model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "editions/lkx_image_generator.h"
#include "editions/image_readback.h"
#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"
#include "service/ztk_variants.h"

namespace {

using namespace ztktest;

std::string RequestOf(const TOkvRoutes& r, int route, int variant, int k = 0, bool connect = true) {
  const TOkvRoute& v = r.Routes[static_cast<size_t>(route)].Variants[static_cast<size_t>(variant)];
  return r.Frames.GetFrame((connect ? v.Connect : v.Disconnect)[static_cast<size_t>(k)])->Request;
}

// Paths as the tree shows them: every node's path hex, tree order.
std::string Paths(TZTKExplorer& e) {
  std::string out;
  for (const TZTKNode* n = e.Tree.GetFirst(); n != nullptr; n = e.Tree.GetNext(n))
    out += (out.empty() ? "" : " ") + e.PathHex(n);
  return out;
}

TEST(ZtkPathFrames, BuildersByteForByte) {
  TOkvRouteFrame connect, disconnect;
  MakeZtk4PathFrames("01000200", connect, disconnect);
  const std::string body = "0201000900008205 1E0201000200";
  std::string plain;
  for (char c : body)
    if (c != ' ') plain += c;
  EXPECT_EQ(connect.Request, plain + hex::Byte(Crc8Update(HexToBytes(plain), 0)));
  EXPECT_EQ(connect.Timeout, 90);
  EXPECT_EQ(connect.IntervalCode, 1);
  EXPECT_EQ(disconnect.Request.substr(0, 14), "02010002000185");
  EXPECT_EQ(disconnect.Timeout, 90);

  MakeKwpdPathFrames("050709", 1, true, connect, disconnect);
  EXPECT_EQ(connect.Timeout, 84);
  EXPECT_EQ(connect.Request, hex::FromBytes(KwpdRouteFrame({5, 7, 9})));
  EXPECT_EQ(disconnect.Request, hex::FromBytes(FrameBinaryRequest(std::string("\x05\x01\x12\x82\x00\x00", 6))));

  TOkvRouteFrame ztk;
  MakeZtkPathFrame("0C2238", ztk);
  EXPECT_EQ(HexToBytes(ztk.Request), ZtkRouteFrame({12, 34, 56}));
  EXPECT_EQ(HexToBytes(ztk.Answer), "/000C0081");
  EXPECT_EQ(ztk.Timeout, (250 * 3 + 1100) / 50);
}

TEST(ZtkCreateVariants, FromNothingCopiedAndInPlace) {
  TOkv33042LKX device;
  TZTKExplorer e(&device);
  e.ModemType = mtZTK;
  e.Routes.Add("9", std::make_unique<TZTKRoute>("050709", -1));
  e.Routes.Route(0)->AddIfAbsent("0609");
  e.Routes.Add("8", std::make_unique<TZTKRoute>("0508", -1));
  int changed = 0;
  e.OnImageChanged = [&] { ++changed; };
  const TZTKVariantsOutcome out = e.CreateVariants();
  EXPECT_TRUE(out.Applied);
  EXPECT_EQ(out.Skipped, 0);
  EXPECT_EQ(changed, 1);
  const TOkvRoutes& r = *device.Eprom()->Routes;
  ASSERT_EQ(r.Count(), 2);
  ASSERT_EQ(r.Routes[0].Variants.size(), 2u);
  EXPECT_EQ(r.Routes[0].Variants[0].Channel, 6);
  EXPECT_EQ(r.Routes[0].Variants[0].Connect, TIntArray{0}) << "the model frame filled in place";
  EXPECT_NE(r.Routes[0].Variants[1].Connect, TIntArray{0}) << "a new frame";
  EXPECT_EQ(HexToBytes(RequestOf(r, 0, 0)), ZtkRouteFrame({5, 7, 9}));
  EXPECT_EQ(HexToBytes(RequestOf(r, 0, 1)), ZtkRouteFrame({6, 9}));
  const TFrameStore* model = r.Frames.GetFrame(0);
  EXPECT_EQ(model->SpeedCode, 4);
  EXPECT_EQ(model->Repeats, 6);
  EXPECT_EQ(model->Limiter, 10);
  EXPECT_EQ(HexToBytes(RequestOf(r, 1, 0)), ZtkRouteFrame({5, 8})) << "route 1 starts as a copy of route 0";
  EXPECT_EQ(e.Routes.ImageRouteAt(0), 0);
  EXPECT_EQ(e.Routes.ImageRouteAt(1), 1);

  // In place: the path frame of an existing route is rewritten, its other frames stay.
  device.Eprom()->Routes->Routes[1].Variants[0].Connect.insert(
      device.Eprom()->Routes->Routes[1].Variants[0].Connect.begin(),
      device.Eprom()->Routes->Frames.AddFrame(TOkvRouteFrame{0, 5, 3, 0, 0, 0, 255, "41540D0A", "", 0}));
  e.Routes.Route(1)->Variants[0].Path = "0608";
  e.CreateVariants();
  const TOkvRoutes& again = *device.Eprom()->Routes;
  EXPECT_EQ(RequestOf(again, 1, 0, 0), "41540D0A");
  EXPECT_EQ(HexToBytes(RequestOf(again, 1, 0, 1)), ZtkRouteFrame({6, 8}));
}

TEST(ZtkCreateVariants, RoundTripThroughTheImage) {
  for (int type : {mtZTK, mtKWPD, mtZTKv3, mtZTK4}) {
    TOkv33042LKX device;
    TZTKExplorer e(&device);
    e.ModemType = type;
    TZTKNode* root = e.Tree.AddRoot("1");
    TZTKNode* a = e.Tree.AddChild(*root, "2");
    TZTKNode* b = e.Tree.AddChild(*a, "3");
    TZTKNode* c = e.Tree.AddChild(*root, "3");
    for (TZTKNode* n : {a, b, c}) {
      n->Data = NewNodeData(-1, -1, -1);
      e.Routes.AddVariant(n->Text, e.PathHex(n), *n->Data);
    }
    ASSERT_TRUE(e.CreateVariants().Applied) << type;
    std::string image;
    device.BuildImage(image);
    TOkv33042LKX reread;
    reread.ParseImage(image, 0);
    TZTKExplorer back(&reread);
    back.LoadFromRoutes();
    EXPECT_EQ(back.ModemType, type);
    EXPECT_EQ(Paths(back), Paths(e)) << type;
    if (type != mtZTK) {
      const auto& v = reread.Eprom()->Routes->Routes[1].Variants;  // modem 3: two paths
      ASSERT_EQ(v.size(), 2u);
      // The second variant's frames jump past the first's.
      EXPECT_EQ(reread.Eprom()->Routes->Frames.GetFrame(v[1].Connect[0])->BreakFrame,
                ZTKModelFrame(type).BreakFrame + 2)
          << type;
    }
  }
}

TEST(ZtkCreateVariants, APathWithoutAPathFrameIsSkippedAndSaid) {
  TOkv33042LKX device;
  AddVariant(*device.Eprom(), 0, std::vector<std::string>{"AT+X\r\n"});
  TZTKExplorer e(&device);
  std::vector<std::string> said;
  e.ShowMessage = [&](const std::string& t) { said.push_back(t); };
  e.ModemType = mtKWPD;
  e.Routes.Add("7", std::make_unique<TZTKRoute>("0507", 0));
  e.Routes.Route(0)->AddIfAbsent("0607");
  const TZTKVariantsOutcome out = e.CreateVariants();
  EXPECT_TRUE(out.Applied);
  EXPECT_EQ(out.Skipped, 2);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0], "Пропущено путей: 2 (в варианте маршрута нет подходящего кадра пути)");
  EXPECT_EQ(device.Eprom()->Routes->Routes[0].Variants.size(), 1u);
  EXPECT_EQ(RequestOf(*device.Eprom()->Routes, 0, 0), hex::FromBytes("AT+X\r\n"));
}

// A root whose number holds the byte 1B is doubled in the stored frame: a
// second run still finds the path frame and rewrites it in place.
TEST(ZtkCreateVariants, ASecondRunFindsPathFramesWhoseRootHoldsAnEscape) {
  for (const auto& [type, root] : {std::pair{mtKWPD, 27}, std::pair{mtZTKv3, 283}}) {
    TOkv33042LKX device;
    TZTKExplorer e(&device);
    std::vector<std::string> said;
    e.ShowMessage = [&](const std::string& t) { said.push_back(t); };
    e.ModemType = type;
    e.Routes.Add("9", std::make_unique<TZTKRoute>(ZTKPathHex({root, 9}, type), -1));
    ASSERT_TRUE(e.CreateVariants().Applied) << type;
    ASSERT_NE(HexToBytes(RequestOf(*device.Eprom()->Routes, 0, 0)).find("\x1B\x1B"), std::string::npos)
        << type << ": the root's 1B is doubled where it is stored";

    const std::string path = ZTKPathHex({root, 5, 9}, type);
    e.Routes.Route(0)->Variants[0].Path = path;
    const TZTKVariantsOutcome again = e.CreateVariants();
    EXPECT_EQ(again.Skipped, 0) << type;
    EXPECT_TRUE(said.empty()) << type << ": " << (said.empty() ? "" : said[0]);
    TOkvRouteFrame connect, disconnect;
    if (type == mtKWPD)
      MakeKwpdPathFrames(path, device.DeviceId(), false, connect, disconnect);
    else
      MakeZtk3PathFrames(path, connect, disconnect);
    const TOkvRoutes& r = *device.Eprom()->Routes;
    ASSERT_EQ(r.Routes[0].Variants.size(), 1u) << type << ": rewritten in place, not appended";
    EXPECT_EQ(RequestOf(r, 0, 0), connect.Request) << type;
    EXPECT_EQ(RequestOf(r, 0, 0, 0, false), disconnect.Request) << type;
  }
}

// A route the new variants would take past the 255 frame references its
// descriptor numbers is named, with the limit in the route editor's words;
// the image's routes stay as they were.
TEST(ZtkCreateVariants, ARouteTakenPastTheFrameLimitIsNamed) {
  TOkv33042LKX device;
  TZTKExplorer e(&device);
  std::vector<std::string> said;
  e.ShowMessage = [&](const std::string& t) { said.push_back(t); };
  e.ModemType = mtKWPD;  // two frames a variant: Connect and Disconnect
  e.Routes.Add("9", std::make_unique<TZTKRoute>(ZTKPathHex({1, 9}, mtKWPD), -1));
  ASSERT_TRUE(e.CreateVariants().Applied);
  e.Routes.Add("8", std::make_unique<TZTKRoute>(ZTKPathHex({1, 8}, mtKWPD), -1));
  for (int k = 2; k < 129; ++k) e.Routes.Route(1)->AddIfAbsent(ZTKPathHex({1, k, 8}, mtKWPD));
  said.clear();
  const TZTKVariantsOutcome out = e.CreateVariants();
  EXPECT_FALSE(out.Applied);
  EXPECT_FALSE(out.Fits);
  ASSERT_EQ(said.size(), 1u);
  EXPECT_EQ(said[0],
            "Маршрут 2 с новыми вариантами не помещается в образ конфигурации: варианты не созданы. "
            "Во всех вариантах маршрута вместе помещается не больше 255 фреймов");
  ASSERT_EQ(device.Eprom()->Routes->Count(), 1);
  EXPECT_EQ(device.Eprom()->Routes->Routes[0].Variants.size(), 1u);
}

// Routes made on an image that had none take the room the image's optional
// areas had behind the adapter list: those are placed behind the routes, as
// the base settings place them, so the image builds and reads back as it is.
TEST(ZtkCreateVariants, TheAreasBehindTheRoutesArePlacedAnew) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  lkx_images::SenderBehindTheList(image);
  {
    std::string text;
    device.BuildImage(text);
    ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  }

  TZTKExplorer e(&device);
  e.ModemType = mtZTK;
  e.Routes.Add("9", std::make_unique<TZTKRoute>(ZTKPathHex({1, 9}, mtZTK), -1));
  for (int k = 2; k < 60; ++k) e.Routes.Route(0)->AddIfAbsent(ZTKPathHex({1, k, 9}, mtZTK));
  ASSERT_TRUE(e.CreateVariants().Applied);

  std::string text;
  device.BuildImage(text);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  ASSERT_EQ(back.LastResult().Code, 0) << back.LastResult().Text;
  EXPECT_EQ(ReadBackDifference(image, *back.Eprom(), false), "");
  EXPECT_EQ(back.Eprom()->Routes->Routes[0].Variants.size(), 59u);
  EXPECT_EQ(back.Eprom()->Sender, image.Sender);
}

}  // namespace
