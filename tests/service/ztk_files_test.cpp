// The radio explorer's files: the tree text both ways, the topology text read
// and written with route numbers, and the ZTK4 network configuration.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"

namespace {

using namespace ztktest;
using V = std::vector<std::string>;

struct TFilesBench {
  TFilesBench() { e.ShowMessage = [this](const std::string& t) { said.push_back(t); }; }
  std::string Write(const std::string& name, const std::string& text) {
    const std::string path = dir.File(name);
    WriteFileAtomic(path, text);
    return path;
  }
  std::string Read(const std::string& name) { return ReadWholeFile(dir.File(name)).value_or("?"); }
  std::string Tree() {
    std::string out;
    for (const TZTKNode* n = e.Tree.GetFirst(); n != nullptr; n = e.Tree.GetNext(n))
      out += (out.empty() ? "" : " ") + std::string(static_cast<size_t>(n->Level()), '.') + n->Text +
             (TZTKExplorer::IsFailedNode(n) ? "!" : "");
    return out;
  }
  apptest::TTempDir dir;
  TOkv33042LKX device;
  TZTKExplorer e{&device};
  V said;
};

TEST(ZtkTreeText, SaveAndLoad) {
  TFilesBench b;
  EXPECT_TRUE(b.e.SaveTreeText(b.dir.File("empty.txt")));
  EXPECT_EQ(b.Read("empty.txt"), "");

  AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({5, 17})});
  b.e.LoadFromRoutes();
  b.e.SetNodeImage(b.e.Tree.Root(0)->Child(0), kZTKImageFailed);
  TZTKNode* added = b.e.Tree.AddChild(*b.e.Tree.Root(0)->Child(0), "9");
  added->Data = NewNodeData(-1, -1, -1);
  b.e.Routes.AddVariant("9", "051109", *added->Data);
  ASSERT_TRUE(b.e.SaveTreeText(b.dir.File("tree.txt")));
  EXPECT_EQ(b.Read("tree.txt"), "5\r\n\t-17(1)\r\n\t\t9\r\n");

  ASSERT_TRUE(b.e.LoadTreeText(b.Write("in.txt", "5\r\n\t-17(1)\r\n\t\t9\r\n 6\r\n")));
  EXPECT_EQ(b.Tree(), "5 .17! ..9 .6");
  EXPECT_EQ(b.e.Routes.GoodVariantCount("17", -1), 0) << "the failed node's variant is marked";
  EXPECT_EQ(b.e.Routes.VariantCount("9", -1), 1);
  EXPECT_EQ(b.e.Routes.VariantCount("6", -1), 1);
  EXPECT_EQ(b.e.Tree.Root(0)->Child(0)->Data->RouteIndex, b.e.Routes.FindByImageRoute(0));
}

TEST(ZtkTreeText, ALevelSkippedKeepsTheModel) {
  TFilesBench b;
  AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({5, 17})});
  b.e.LoadFromRoutes();
  EXPECT_FALSE(b.e.LoadTreeText(b.Write("bad.txt", "5\r\n\t\t17\r\n")));
  EXPECT_EQ(b.said, V{"Присваивание неверного уровня элемента"});
  EXPECT_EQ(b.Tree(), "5 .17");
  EXPECT_EQ(b.e.Routes.VariantCount("17", -1), 1);
  EXPECT_FALSE(b.e.LoadTreeText(b.dir.File("missing.txt")));
  EXPECT_EQ(b.Tree(), "5 .17");
}

TEST(ZtkTopology, CellSplitting) {
  struct Case {
    const char* Line;
    V Cells;
  };
  const Case cases[] = {
      {"[12];;5(2);!7;", V{"[12]", "", "5(2)", "!7"}},
      {"5 6", V{"5", "6"}},
      {" 5 ; 6 ", V{"5", "6"}},
      {"\"a b\";c", V{"a b", "c"}},
      {";;", V{""}},
      {"", V{}},
      {"1;;2", V{"1", "", "2"}},
  };
  for (const Case& c : cases) EXPECT_EQ(SplitTopologyLine(c.Line), c.Cells) << c.Line;
}

TEST(ZtkTopology, LoadPlacesModemsAndSaveReadsBack) {
  TFilesBench b;
  AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({12, 3})});
  AddVariant(*b.device.Eprom(), 1, {ZtkRouteFrame({12, 5})});
  b.e.LoadFromRoutes();
  ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", "[12];;5(2);!7;\r\n\r\n3\r\n")));
  const TZTKTopology& t = b.e.Topology;
  EXPECT_TRUE(t.Loaded);
  EXPECT_EQ(t.ControllerName, "12");
  EXPECT_EQ(t.ControllerCol, 0);
  EXPECT_EQ(t.ControllerRow, 0);
  EXPECT_EQ(t.Rows(), 3);
  EXPECT_EQ(t.Columns(), 4);
  const int five = b.e.Routes.FindByImageRoute(1);
  EXPECT_EQ(t.Cell(2, 0)->Entry, five);
  EXPECT_EQ(b.e.Routes.Route(five)->Col, 2);
  const int seven = b.e.Routes.IndexOf("7");
  ASSERT_GE(seven, 0) << "a new entry for a modem not in the routes";
  EXPECT_TRUE(b.e.Routes.Route(seven)->Excluded);
  EXPECT_EQ(b.e.Routes.Route(b.e.Routes.IndexOf("3"))->Row, 2);
  EXPECT_DOUBLE_EQ(b.e.Routes.Route(five)->Distance, 2.0);
  EXPECT_DOUBLE_EQ(b.e.Tree.Root(0)->Child(0)->Data->Distance, 2.0) << "3 lies two rows below the controller";

  ASSERT_TRUE(b.e.SaveTopologyWithIndexes(b.dir.File("out.txt")));
  EXPECT_EQ(b.Read("out.txt"), "[12];;5(2);!7\r\n;;;;\r\n3(1);;;;\r\n");
  TFilesBench again;
  again.device.SetEprom(*b.device.GetEprom());
  again.e.LoadFromRoutes();
  ASSERT_TRUE(again.e.LoadTopology(b.dir.File("out.txt")));
  EXPECT_EQ(again.e.Topology.ControllerName, "12");
  EXPECT_EQ(again.e.Topology.ControllerCol, 0);
  EXPECT_TRUE(again.e.Routes.Route(again.e.Routes.IndexOf("7"))->Excluded);
}

TEST(ZtkConfig, RecordsAndTable) {
  TZTKRouteList l;
  l.Add("30", std::make_unique<TZTKRoute>(ZTKPathHex({10, 20, 30}, mtZTK4), 0));
  l.Add("8", std::make_unique<TZTKRoute>(ZTKPathHex({1, 2, 3, 4, 5, 6, 7, 8}, mtZTK4), 1));
  l.Add("x", TZTKRoute::CreatePlaced(1, -1, 1));
  V longPaths;
  const std::string bytes = ZTK4ConfigBytes(l, &longPaths);
  ASSERT_EQ(bytes.size(), 1024u + 3 * 60);
  EXPECT_EQ(hex::FromBytes(bytes.substr(0, 8)), "1E000800FFFFFFFF");
  EXPECT_EQ(hex::FromBytes(bytes.substr(1024, 15)), "0000031400FFFFFFFFFFFFFFFFFFFF");
  EXPECT_EQ(hex::FromBytes(bytes.substr(1024 + 15, 15)), "000000FFFFFFFFFFFFFFFFFFFFFFFF") << "no second variant";
  EXPECT_EQ(hex::FromBytes(bytes.substr(1084, 15)), "0000060200030004000500FFFFFFFF");
  // An entry without variants: four empty records.
  std::string empty;
  for (int k = 0; k < 4; ++k) empty += "000000" + std::string(24, 'F');
  EXPECT_EQ(hex::FromBytes(bytes.substr(1144, 60)), empty);
  EXPECT_EQ(longPaths.size(), 1u);
}

TEST(ZtkConfig, ExportRefusesMoreThan512AndNamesLongPaths) {
  TFilesBench b;
  for (int k = 0; k < 513; ++k) b.e.Routes.Add(std::to_string(k), TZTKRoute::CreatePlaced(-1, -1, -1));
  EXPECT_FALSE(b.e.ExportZTK4Config(b.dir.File("a.bin")));
  EXPECT_EQ(b.Read("a.bin"), "?");
  b.e.Routes.Delete(512);
  b.e.Routes.Route(0)->AddIfAbsent(ZTKPathHex({1, 2, 3, 4, 5, 6, 7}, mtZTK4));
  b.said.clear();
  EXPECT_TRUE(b.e.ExportZTK4Config(b.dir.File("a.bin")));
  EXPECT_EQ(b.Read("a.bin").size(), 1024u + 512 * 60);
  ASSERT_EQ(b.said.size(), 1u);
  EXPECT_NE(b.said[0].find("1-2-3-4-5-6-7"), std::string::npos);
}

}  // namespace
