// The radio explorer's model: the route list's operations and the model
// read from the route frames of the image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"

namespace {

using namespace ztktest;

// Every node in tree order: number, level, and its data's entry and variant
// ("-" without data); the image when it is not 11.
std::string DumpTree(const TZTKExplorer& e) {
  std::string out;
  for (const TZTKNode* n = e.Tree.GetFirst(); n != nullptr; n = e.Tree.GetNext(n)) {
    if (!out.empty()) out += " ";
    // One dot stands for one level: "5:-1/-1 .7:0/0" is root 5 without an entry and its child 7 at
    // entry 0, variant 0.
    out += std::string(static_cast<size_t>(n->Level()), '.') + n->Text;
    out += n->Data ? ":" + std::to_string(n->Data->RouteIndex) + "/" + std::to_string(n->Data->VariantIndex) : ":-";
    if (n->ImageIndex != kZTKImageRead) out += "#" + std::to_string(n->ImageIndex);
  }
  return out;
}

// Every entry: name, image route and variants.
std::string DumpRoutes(const TZTKRouteList& l) {
  std::string out;
  for (int k = 0; k < l.Count(); ++k) {
    out += (k ? " " : "") + l.Name(k) + "@" + std::to_string(l.Route(k)->ImageRoute) + "=";
    for (int v = 0; v < l.Route(k)->Count(); ++v)
      out += (v ? "," : "") + l.Route(k)->Variants[static_cast<size_t>(v)].Path;
  }
  return out;
}

// "5:0/0/2" reads: root 5 is opened by replaying the first two frames of route 0, variant 0.
std::string DumpRoots(const TZTKRootList& l) {
  std::string out;
  for (int k = 0; k < l.Count(); ++k)
    out += (k ? " " : "") + l.Name(k) + ":" + std::to_string(l.Record(k).Route) + "/" +
           std::to_string(l.Record(k).Variant) + "/" + std::to_string(l.Record(k).FrameCount);
  return out;
}

const std::string kOther = "AT+OPEN\r";  // a frame of no radio kind

// A pair appends one variant, so naming a route twice gives it two variants. Tree, Routes and
// Roots are compared with the three dumps above.
struct LoadCase {
  const char* Name;
  std::vector<std::pair<int, std::vector<std::string>>> Variants;  // route, Connect requests
  std::string Tree;
  std::string Routes;
  std::string Roots;
  int Type;
  bool OpenRoot;
  int Messages;
};

TEST(ZtkLoadFromRoutes, EdgeCaseTable) {
  // The last number of a root is the count of frames to replay: those before the reset, or before
  // the path frame when there is no reset. With a reset at index 1 and the path frame at 3 it is
  // 1; without a reset and the path frame at 2 it is 2. OpenRoot is expected exactly where that
  // count is above zero. An entry that comes from a hop and not from a target has image route -1.
  const LoadCase cases[] = {
      {"no routes", {}, "", "", "", mtZTK, false, 0},
      {"ZTK 5-7-9: every hop carries the target's entry",
       {{0, {ZtkRouteFrame({5, 7, 9})}}},
       "5:-1/-1 .7:0/0 ..9:0/0", "9@0=050709", "5:0/0/0", mtZTK, false, 0},
      {"KWPD 5-7-9: only the target, the hop gets its own entry",
       {{0, {KwpdRouteFrame({5, 7, 9})}}},
       "5:-1/-1 .7:1/0 ..9:0/0", "9@0=050709 7@-1=0507", "5:0/0/0", mtKWPD, false, 0},
      {"two routes from one root: one root node, the first variant's record",
       {{0, {kOther, KwpdRouteFrame({5, 7})}}, {1, {KwpdRouteFrame({5, 8})}}},
       "5:-1/-1 .7:0/0 .8:1/0", "7@0=0507 8@1=0508", "5:0/0/1", mtKWPD, true, 0},
      {"path frame third, no reset: two frames to replay",
       {{0, {kOther, kOther, KwpdRouteFrame({5, 7})}}},
       "5:-1/-1 .7:0/0", "7@0=0507", "5:0/0/2", mtKWPD, true, 0},
      {"reset at 1 before the path frame: one frame",
       {{0, {kOther, KwpdResetFrame(5), kOther, KwpdRouteFrame({5, 7})}}},
       "5:-1/-1 .7:0/0", "7@0=0507", "5:0/0/1", mtKWPD, true, 0},
      {"reset first: nothing to replay",
       {{0, {KwpdResetFrame(5), KwpdRouteFrame({5, 7})}}},
       "5:-1/-1 .7:0/0", "7@0=0507", "5:0/0/0", mtKWPD, false, 0},
      {"ZTKv3 of one modem adds only the root",
       {{0, {Ztk3RouteFrame({258})}}},
       "258:-1/-1", "258@0=0201", "258:0/0/0", mtZTKv3, false, 0},
      {"ZTKv3 two variants of one target",
       {{0, {Ztk3RouteFrame({1, 2, 300})}}, {0, {Ztk3RouteFrame({1, 300})}}},
       "1:-1/-1 .2:1/0 ..300:0/0 .300:0/1", "300@0=010002002C01,01002C01 2@-1=01000200", "1:0/0/0", mtZTKv3,
       false, 0},
      {"ZTK4: every frame of a variant is read",
       {{0, {Ztk4RouteFrame({1, 2}), Ztk4RouteFrame({1, 3})}}},
       "1:-1/-1 .2:0/0 .3:1/0", "2@0=01000200 3@0=01000300", "1:0/0/0", mtZTK4, false, 0},
      {"another kind later: a message, nodes added anyway",
       {{0, {ZtkRouteFrame({5, 7})}}, {1, {KwpdRouteFrame({6, 8})}}},
       "5:-1/-1 .7:0/0 6:-1/-1 .8:1/0", "7@0=0507 8@1=0608", "5:0/0/0 6:1/0/0", mtZTK, false, 1},
      {"a deleted or short frame is skipped, a bad ASCII frame ignored",
       {{0, {std::string("/0500"), "/05008A01000002GG07!00\r\n", ZtkRouteFrame({5, 7})}}},
       "5:-1/-1 .7:0/0", "7@0=0507", "5:0/0/2", mtZTK, true, 0},
  };
  for (const LoadCase& c : cases) {
    TOkv33042LKX device;
    for (const auto& [r, requests] : c.Variants) AddVariant(*device.Eprom(), r, requests);
    TZTKExplorer explorer(&device);
    int messages = 0;
    // The text means "different modem types". Counting the calls shows that a mixed image is
    // reported once and a uniform one not at all.
    explorer.ShowMessage = [&](const std::string& text) {
      EXPECT_EQ(text, "Разные типы модемов");
      ++messages;
    };
    explorer.LoadFromRoutes();
    EXPECT_EQ(DumpTree(explorer), c.Tree) << c.Name;
    EXPECT_EQ(DumpRoutes(explorer.Routes), c.Routes) << c.Name;
    EXPECT_EQ(DumpRoots(explorer.Roots), c.Roots) << c.Name;
    EXPECT_EQ(explorer.ModemType, c.Type) << c.Name;
    EXPECT_EQ(explorer.OpenRootMode, c.OpenRoot) << c.Name;
    // The type can be chosen by hand only while the image has no variants to read it from.
    EXPECT_EQ(explorer.ModemTypeEnabled, c.Variants.empty()) << c.Name;
    EXPECT_EQ(explorer.ModemResetVisible, c.Type == mtKWPD) << c.Name;
    EXPECT_EQ(messages, c.Messages) << c.Name;
    for (int k = 0; k < explorer.Tree.RootCount(); ++k) EXPECT_TRUE(explorer.Tree.Root(k)->Expanded) << c.Name;
  }
}

TEST(ZtkLoadFromRoutes, ReloadStartsAfresh) {
  TOkv33042LKX device;
  AddVariant(*device.Eprom(), 0, {KwpdRouteFrame({5, 7})});
  TZTKExplorer explorer(&device);
  explorer.LoadFromRoutes();
  // The second load must replace the first one's tree, entries and root records, so every count
  // stays at one.
  explorer.LoadFromRoutes();
  EXPECT_EQ(DumpTree(explorer), "5:-1/-1 .7:0/0");
  EXPECT_EQ(explorer.Routes.Count(), 1);
  EXPECT_EQ(explorer.Roots.Count(), 1);
}

TEST(ZtkModel, PathsTreeOrderAndIndexes) {
  TOkv33042LKX device;
  TZTKExplorer e(&device);
  TZTKNode* root = e.Tree.AddRoot("258");
  TZTKNode* a = e.Tree.AddChild(*root, "3");
  TZTKNode* b = e.Tree.AddChild(*a, "4");
  TZTKNode* c = e.Tree.AddChild(*root, "5");
  TZTKNode* other = e.Tree.AddRoot("9");
  // A path runs from the root down to the node, both included.
  EXPECT_EQ(e.NodePath(b), (std::vector<int>{258, 3, 4}));
  e.ModemType = mtZTK4;
  // This type writes two bytes per modem, low byte first: 258 is 0x0102 and becomes 02 01.
  EXPECT_EQ(e.PathHex(b), "020103000400");
  e.ModemType = mtKWPD;
  // One number that does not fit makes the whole path empty, so no shortened path can be sent to a
  // wrong modem.
  EXPECT_EQ(e.PathHex(b), "") << "258 does not fit one byte";
  EXPECT_EQ(e.PathHex(c->Parent()->Child(0)->Child(0)), "");
  EXPECT_EQ(e.Tree.Count(), 5);
  EXPECT_EQ(e.Tree.AbsoluteIndex(c), 3);
  EXPECT_EQ(e.Tree.AbsoluteIndex(other), 4);
  // After the deepest node the walk climbs to the parent's next sibling, and from the last child
  // on to the next root.
  EXPECT_EQ(e.Tree.GetNext(b), c);
  EXPECT_EQ(e.Tree.GetNext(c), other);
  EXPECT_EQ(b->Level(), 2);
  e.Tree.Selected = b;
  // Deleting 3 takes its child 4 along. The selection pointed at 4 and must be cleared, or it
  // would dangle; the later nodes move up, so 9 goes from index 4 to 2. The pointers a and b must
  // not be used from here on.
  e.Tree.Delete(a);
  EXPECT_EQ(e.Tree.Selected, nullptr);
  EXPECT_EQ(e.Tree.Count(), 3);
  EXPECT_EQ(c->Index(), 0);
  EXPECT_EQ(e.Tree.AbsoluteIndex(other), 2);
}

TEST(ZtkRouteList, Operations) {
  TZTKRouteList l;
  // The last modem of the path names the entry, here "7", and the result is the entry's index, or
  // -1 for text that is not hex.
  EXPECT_EQ(l.AddPath8("0507", 0), 0);
  EXPECT_EQ(l.AddPath8("0607", 0), 0) << "same image route: a second variant";
  // Repeating a known path adds no variant: the count below is 2 after three calls.
  EXPECT_EQ(l.AddPath8("0507", 0), 0);
  EXPECT_EQ(l.AddPath8("05GG", 1), -1);
  EXPECT_EQ(l.AddPath16("01000201", 1), 1);
  EXPECT_EQ(l.Name(1), "258");
  EXPECT_EQ(l.AddPath16("03000201", 2), 1) << "looked up by name";
  // With -1 the entry is looked up by name; with another number the number decides and the name is
  // not used, as IsExcluded("7", 9) shows further down.
  EXPECT_EQ(l.VariantCount("7", -1), 2);
  EXPECT_EQ(l.VariantCount("", 1), 2);
  l.SetVariantResult(0, 1, false);
  // An unknown variant or entry is ignored, so one of the two variants still counts as good.
  l.SetVariantResult(0, 9, false);
  l.SetVariantResult(7, 0, false);
  EXPECT_EQ(l.GoodVariantCount("7", -1), 1);
  EXPECT_EQ(l.GoodVariantCount("x", 5), 0);
  EXPECT_EQ(l.ImageRouteAt(1), 1);
  EXPECT_EQ(l.ImageRouteAt(2), -1);
  // Route 2 came with the second variant of "258". It is found although ImageRouteAt gives 1, the
  // route the entry was created with. Name and route must both fit.
  EXPECT_EQ(l.FindByRouteNumber("258", 2), 1);
  EXPECT_EQ(l.FindByRouteNumber("7", 2), -1) << "route 2 is another modem's";
  EXPECT_EQ(l.FindByRouteNumber("258", 6), -1);

  TZTKNodeData data;
  data.RouteIndex = 1;  // names "258", not "9"
  // The index is trusted only if its entry has the given name. Entry 1 is "258", so a new entry 2
  // is made and both indexes are written back into data.
  l.AddVariant("9", "0409", data);
  EXPECT_EQ(data.RouteIndex, 2);
  EXPECT_EQ(data.VariantIndex, 0);
  data.RouteIndex = 0;
  // Here entry 0 is "7" indeed, so the path becomes its third variant, index 2.
  l.AddVariant("7", "0807", data);
  EXPECT_EQ(data.RouteIndex, 0);
  EXPECT_EQ(data.VariantIndex, 2);
  l.DeleteVariant("9", "0409");
  EXPECT_EQ(l.IndexOf("9"), -1) << "an entry without variants goes";
  l.Route(0)->Excluded = true;
  EXPECT_TRUE(l.IsExcluded("7", -1));
  EXPECT_FALSE(l.IsExcluded("7", 9));
  // Unlike DeleteVariant, this keeps the entries that it empties.
  l.ClearVariants();
  EXPECT_EQ(l.Count(), 2);
  EXPECT_EQ(l.VariantCount("7", -1), 0);
}

}  // namespace
