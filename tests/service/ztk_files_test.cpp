// The radio explorer's files: the tree text both ways, the topology text read
// and written with route numbers, and the ZTK4 network configuration.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "app/app_test_support.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "service/ztk_explorer.h"
#include "service/ztk_fixture.h"

namespace {

using namespace ztktest;
using V = std::vector<std::string>;

std::string Repeat(const std::string& text, int times) {
  std::string out;
  for (int k = 0; k < times; ++k) out += text;
  return out;
}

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
  EXPECT_EQ(b.e.Tree.Root(0)->Child(0)->Data->RouteIndex, b.e.Routes.FindByRouteNumber("17", 1));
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

// A route number in brackets that is no number leaves the modem without an
// image route; the line still loads.
TEST(ZtkTreeText, BracketsWithoutANumberGiveNoImageRoute) {
  const struct {
    const char* Line;
    const char* Modem;
    int ImageRoute;
  } cases[] = {
      {"\t3(x)", "3", -1},  {"3()", "3", -1},     {"\t3(-1)", "3", -1}, {"\t3(99999999999)", "3", -1},
      {"\t-3(x)", "3", -1}, {"\t17(1)", "17", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Line);
    TFilesBench b;
    AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({5, 17})});
    b.e.LoadFromRoutes();
    const bool child = c.Line[0] == '\t';
    ASSERT_TRUE(b.e.LoadTreeText(b.Write("in.txt", (child ? "5\r\n" : "") + std::string(c.Line) + "\r\n")));
    EXPECT_TRUE(b.said.empty());
    const TZTKNode* node = child ? b.e.Tree.Root(0)->Child(0) : b.e.Tree.Root(0);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->Text, c.Modem);
    ASSERT_TRUE(node->Data);
    EXPECT_EQ(b.e.Routes.ImageRouteAt(node->Data->RouteIndex), c.ImageRoute);
    if (child) {
      EXPECT_EQ(b.e.Routes.VariantCount(c.Modem, -1), 1);
    }
  }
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
  const int five = b.e.Routes.FindByRouteNumber("5", 2);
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

// Everything a file can change: the tree, the route list and the topology.
std::string ModelState(const TZTKExplorer& e) {
  std::string out;
  for (const TZTKNode* n = e.Tree.GetFirst(); n != nullptr; n = e.Tree.GetNext(n))
    out += std::to_string(n->Level()) + ":" + n->Text + (TZTKExplorer::IsFailedNode(n) ? "!" : "") + "@" +
           (n->Data ? std::to_string(n->Data->RouteIndex) : "-") + " ";
  out += "|";
  for (int k = 0; k < e.Routes.Count(); ++k) {
    const TZTKRoute& r = *e.Routes.Route(k);
    out += e.Routes.Name(k) + "/" + std::to_string(r.ImageRoute) + "/" + std::to_string(r.Col) + "," +
           std::to_string(r.Row) + (r.Excluded ? "x" : "");
    for (const TZTKVariant& v : r.Variants) out += "[" + v.Path + (v.Failed ? "-" : "") + "]";
    out += " ";
  }
  const TZTKTopology& t = e.Topology;
  out += "|" + std::to_string(t.Loaded) + " [" + t.ControllerName + "]" + std::to_string(t.ControllerCol) + "," +
         std::to_string(t.ControllerRow) + " ";
  for (int r = 0; r < t.Rows(); ++r) {
    for (int c = 0; c < t.Columns(); ++c) {
      const TZTKTopologyCell& cell = *t.Cell(c, r);
      out += cell.Text + "#" + std::to_string(cell.Entry) + (cell.Excluded ? "x" : "") + ";";
    }
    out += "/";
  }
  return out;
}

// Sound files come back the same after load, save and load; damaged ones are
// refused with a message and leave the tree, the route list and the grid as
// they were.
TEST(ZtkExplorerFiles, SoundFilesReadBackAndDamagedOnesChangeNothing) {
  enum TKind { Tree, Topology };
  std::string randomBytes(3000, '\0');
  std::mt19937 random(5);
  for (char& c : randomBytes) c = static_cast<char>(random());
  struct Case {
    const char* Name;
    TKind Kind;
    std::string Text;
    bool Sound;
  };
  const Case cases[] = {
      {"tree", Tree, "5\r\n\t17(1)\r\n\t\t9\r\n6\r\n", true},
      {"failed nodes", Tree, "5\r\n\t-17(1)\r\n\t\t-9\r\n", true},
      {"blanks for tabs, a trailing blank, no line end", Tree, "5\n 17(2) \n  9", true},
      {"empty", Tree, "", true},
      {"a level skipped", Tree, "5\r\n\t\t17\r\n", false},
      {"random bytes", Tree, randomBytes, false},
      {"a cut line", Tree, "5\r\n\t-17(1", false},
      {"a name that is no number", Tree, "5\r\n\tмодем\r\n", false},
      {"a number too big", Tree, "5\r\n\t65536\r\n", false},
      {"text after the route", Tree, "5\r\n\t17(1)x\r\n", false},
      {"a signed number", Tree, "5\r\n\t+17\r\n", false},
      {"topology", Topology, "[12];;3(2);!7;\r\n\r\n5\r\n", true},
      {"quotes and blanks", Topology, "\"[12]\" ; \"!5\" 6\r\n \"17(1)\";;8\r\n", true},
      {"random bytes", Topology, randomBytes, false},
      {"a cut line", Topology, "[12];;5(2\r\n", false},
      {"a quote left open", Topology, "[12];\"5;6\r\n", false},
      {"a name that is no number", Topology, "[12];Котельная;5\r\n", false},
      {"a controller named by a word", Topology, "[ЦТП];5\r\n", true},
      {"a controller without a name", Topology, "[];5\r\n", false},
      {"a grid past the bound", Topology, Repeat("1;", 300) + Repeat("\r\n", 299), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TFilesBench b;
    AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({5, 17})});
    AddVariant(*b.device.Eprom(), 1, {ZtkRouteFrame({12, 3})});
    b.e.LoadFromRoutes();
    ASSERT_TRUE(b.e.LoadTopology(b.Write("before.txt", "[12];3\r\n")));
    const std::string before = ModelState(b.e);
    const std::string path = b.Write("in.txt", c.Text);
    const auto load = [&](const std::string& file) {
      return c.Kind == Tree ? b.e.LoadTreeText(file) : b.e.LoadTopology(file);
    };
    if (!c.Sound) {
      EXPECT_FALSE(load(path));
      ASSERT_EQ(b.said.size(), 1u);
      EXPECT_EQ(ModelState(b.e), before);
      continue;
    }
    ASSERT_TRUE(load(path));
    EXPECT_TRUE(b.said.empty());
    const std::string first = ModelState(b.e);
    const std::string saved = b.dir.File("saved.txt");
    ASSERT_TRUE(c.Kind == Tree ? b.e.SaveTreeText(saved) : b.e.SaveTopologyWithIndexes(saved));
    ASSERT_TRUE(load(saved));
    EXPECT_EQ(ModelState(b.e), first);
    EXPECT_TRUE(b.said.empty());
  }
}

TEST(ZtkExplorerFiles, RefusalsSayWhere) {
  TFilesBench b;
  EXPECT_FALSE(b.e.LoadTreeText(b.Write("t.txt", "5\r\n\tмодем\r\n")));
  EXPECT_FALSE(b.e.LoadTopology(b.Write("g.txt", "[12];5\r\n1;x(2)\r\n")));
  EXPECT_FALSE(b.e.LoadTopology(b.Write("q.txt", "\"5")));
  EXPECT_FALSE(b.e.LoadTopology(b.Write("c.txt", "5;[]\r\n")));
  EXPECT_FALSE(b.e.LoadTopology(b.Write("big.txt", Repeat("1;", 300) + Repeat("\r\n", 299))));
  EXPECT_EQ(b.said, (V{"Файл \"" + b.dir.File("t.txt") + "\" не читается как дерево модемов: в строке 2 не номер модема.",
                       "Файл \"" + b.dir.File("g.txt") + "\" не читается как топология: в строке 2, ячейке 2 не номер модема.",
                       "Файл \"" + b.dir.File("q.txt") + "\" не читается как топология: в строке 1 не закрыты кавычки.",
                       "Файл \"" + b.dir.File("c.txt") + "\" не читается как топология: в строке 1, ячейке 2 нет имени регистратора.",
                       "Файл \"" + b.dir.File("big.txt") +
                           "\" не читается как топология: сетка больше 65536 ячеек (строк × столбцов)."}));
}

// A file of 60 KB that asks for a grid of 20,001 × 20,000 cells is refused by
// its size before the grid is made: run where memory is short, as a user's
// machine may be, it ends with the message, never with the program.
TEST(ZtkTopology, AGridNoNetworkCanHaveIsRefusedBeforeItIsMade) {
  TFilesBench b;
  const std::string path = b.Write("huge.txt", Repeat("1;", 19999) + "1" + Repeat("\n", 20000));
  ASSERT_EQ(b.Read("huge.txt").size(), 59999u);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Two gigabytes more than the process holds: the grid would need nineteen.
    long long held = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.rfind("VmSize:", 0) == 0) held = std::stoll(line.substr(7)) * 1024;
    const rlimit limit{static_cast<rlim_t>(held) + (2ull << 30), static_cast<rlim_t>(held) + (2ull << 30)};
    setrlimit(RLIMIT_AS, &limit);
    const bool loaded = b.e.LoadTopology(path);
    const bool said = b.said.size() == 1 && b.said[0].find("сетка больше 65536 ячеек") != std::string::npos;
    _exit(!loaded && said && b.e.Topology.Rows() == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "status " << status;
}

// The bound is the file's own grid. After one wide topology (a line of
// 32,768 cells) a 3 x 3 one is taken, which the wide one's columns would take
// past the bound; and a tall one too, over which those columns would make a
// grid of 134 million cells: the grid keeps the wider column count only as far
// as the bound allows.
TEST(ZtkTopology, AFileWithinTheBoundIsTakenWhateverCameBefore) {
  TFilesBench b;
  ASSERT_TRUE(b.e.LoadTopology(b.Write("wide.txt", Repeat("1;", 32767) + "1\r\n")));
  EXPECT_EQ(b.e.Topology.Columns(), 32768);
  const struct {
    const char* Name;
    std::string Text;
    int Rows;
    int LastColumn;  // of the file's last cell, which holds 8
  } files[] = {
      {"a 3 x 3 grid", "[0];1;2\r\n3;4;5\r\n6;7;8\r\n", 3, 2},
      {"one column of 4,096 rows", Repeat("9\r\n", 4095) + "8\r\n", 4096, 0},
  };
  for (const auto& f : files) {
    SCOPED_TRACE(f.Name);
    ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", f.Text)));
    EXPECT_TRUE(b.said.empty()) << (b.said.empty() ? "" : b.said.back());
    EXPECT_EQ(b.e.Topology.Rows(), f.Rows);
    EXPECT_LE(static_cast<long long>(b.e.Topology.Rows()) * b.e.Topology.Columns(), kMaxTopologyCells);
    EXPECT_EQ(b.e.Topology.Cell(f.LastColumn, f.Rows - 1)->Text, "8");
  }
  // A file past the bound itself is refused and leaves the grid as it was.
  EXPECT_FALSE(b.e.LoadTopology(b.Write("big.txt", Repeat("1;2\r\n", 32769))));
  EXPECT_EQ(b.e.Topology.Rows(), 4096);
}

// A modem's name places it on the first entry of that name, in the route
// list's order, that stands on its cell or on none yet; only when there is
// none does it get an entry of its own.
TEST(ZtkTopology, ANameTakesTheFirstEntryOnItsCellOrOnNone) {
  const struct {
    const char* Name;
    std::vector<std::pair<int, int>> Entries;  // cells of the entries named "5" before the file
    int Taken;                                 // the entry cell (1, 0) takes; -1: a new one
  } cases[] = {
      {"none yet", {}, -1},
      {"one on no cell", {{-1, -1}}, 0},
      {"one elsewhere", {{3, 3}}, -1},
      {"elsewhere, then on none", {{3, 3}, {-1, -1}}, 1},
      {"on none, then on its cell", {{-1, -1}, {1, 0}}, 0},
      {"on its cell, then on none", {{1, 0}, {-1, -1}}, 0},
      {"elsewhere, then on its cell", {{3, 3}, {1, 0}}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TFilesBench b;
    for (const auto& [col, row] : c.Entries) b.e.Routes.Add("5", TZTKRoute::CreatePlaced(col, -1, row));
    const int before = b.e.Routes.Count();
    ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", "[0];5;5\r\n")));
    const int taken = b.e.Topology.Cell(1, 0)->Entry;
    EXPECT_EQ(taken, c.Taken < 0 ? before : c.Taken);
    EXPECT_EQ(b.e.Routes.Route(taken)->Col, 1);
    EXPECT_EQ(b.e.Routes.Route(taken)->Row, 0);
    // The second cell of the name never shares an entry with the first.
    EXPECT_NE(b.e.Topology.Cell(2, 0)->Entry, taken);
  }
}

// A route number ties a cell only to the entry of its own modem, and numbers
// count from 1: "(0)" and another modem's route take no entry's place.
TEST(ZtkTopology, ARouteNumberTiesOnlyItsOwnModem) {
  TFilesBench b;
  AddVariant(*b.device.Eprom(), 0, {ZtkRouteFrame({12, 3})});
  b.e.LoadFromRoutes();
  b.e.Routes.Add("8", TZTKRoute::CreatePlaced(-1, -1, -1));  // a modem still without a route
  const int three = b.e.Routes.IndexOf("3");
  const int eight = b.e.Routes.IndexOf("8");
  ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", "[12];4(1);5(0)\r\n")));
  EXPECT_TRUE(b.said.empty());
  EXPECT_EQ(b.e.Topology.Cell(1, 0)->Entry, -1) << "route 1 is modem 3's";
  EXPECT_EQ(b.e.Topology.Cell(2, 0)->Entry, -1) << "no route 0";
  EXPECT_EQ(b.e.Routes.Route(three)->Col, -1) << "modem 3 keeps its own place";
  EXPECT_EQ(b.e.Routes.Route(eight)->Col, -1) << "modem 8 keeps its own place";
  EXPECT_EQ(b.e.Routes.IndexOf("4"), -1);
  EXPECT_EQ(b.e.Routes.IndexOf("5"), -1);
}

// The controller's cell is a name, whatever it holds.
TEST(ZtkTopology, TheControllerCellTakesAnyName) {
  TFilesBench b;
  ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", "[\xD3\xD1\xCF\xC4];5;7\r\n")));
  EXPECT_TRUE(b.said.empty());
  EXPECT_EQ(b.e.Topology.ControllerName, "УСПД");
  EXPECT_EQ(b.e.Topology.Cell(0, 0)->Text, "УСПД");
  EXPECT_DOUBLE_EQ(b.e.Routes.Route(b.e.Routes.IndexOf("7"))->Distance, 2.0);
  ASSERT_TRUE(b.e.SaveTopologyWithIndexes(b.dir.File("out.txt")));
  EXPECT_EQ(b.Read("out.txt"), "[\xD3\xD1\xCF\xC4];5;7;;\r\n") << "Windows-1251, as the program writes files";
}

// Names in Windows-1251 that are valid UTF-8 by chance read as written; a
// name Windows-1251 lacks sends the file to UTF-8 after the mark, said with
// its line, never a "?", and the file reads back the same.
TEST(ZtkTopology, TheCodePageKeepsEveryName) {
  for (const char* name : {"Д№5", "В«1»", "ЖЁ"}) {
    SCOPED_TRACE(name);
    TFilesBench b;
    const std::string bytes = "[" + FromUtf8(name, CodePage::Windows1251) + "];5;7;;\r\n";
    ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", bytes)));
    EXPECT_EQ(b.e.Topology.ControllerName, name);
    ASSERT_TRUE(b.e.SaveTopologyWithIndexes(b.dir.File("out.txt")));
    EXPECT_EQ(b.Read("out.txt"), bytes);
    EXPECT_TRUE(b.said.empty());
  }
  TFilesBench b;
  ASSERT_TRUE(b.e.LoadTopology(b.Write("t.txt", std::string(kUtf8Mark) + "[УзелØ2];5;7\r\n")));
  EXPECT_EQ(b.e.Topology.ControllerName, "УзелØ2");
  ASSERT_TRUE(b.e.SaveTopologyWithIndexes(b.dir.File("out.txt")));
  EXPECT_EQ(b.Read("out.txt"), std::string(kUtf8Mark) + "[УзелØ2];5;7;;\r\n");
  ASSERT_EQ(b.said.size(), 1u);
  EXPECT_NE(b.said[0].find("в кодировке Windows-1251 нет знаков этих строк:\rстрока 1 «[УзелØ2];5;7;;»: знак «Ø»"),
            std::string::npos)
      << b.said[0];
  ASSERT_TRUE(b.e.LoadTopology(b.dir.File("out.txt")));
  EXPECT_EQ(b.e.Topology.ControllerName, "УзелØ2");
}

// The explorer's own topology loads again whatever its names hold: a name
// with a blank, a quote or a ";" is written quoted. A topology saved over
// the file it was read from goes back in the reading it was read in, over
// five files × every answer to the reading question, and reads back as it
// was; «Отмена» loads nothing.
TEST(ZtkTopology, EverySavedTopologyLoadsAgainAsItWasRead) {
  const auto w1251 = [](const std::string& text) { return *FromUtf8Exact(text, CodePage::Windows1251); };
  struct TFile {
    const char* Name;
    std::string Bytes;
    bool Asked;
    std::string Controller;  // the controller cell's name as the file's own reading gives it
    std::string Other;       // as the other reading gives it, where asked
    CodePage WrittenIn;
  };
  const std::string cells = "\"[Котельная №5]\";12345;\"!7(2)\";;\r\n;5;\r\n";
  const TFile files[] = {
      {"Windows-1251", w1251(cells), false, "Котельная №5", "", CodePage::Windows1251},
      {"UTF-8 without the mark", cells, true, "Котельная №5", Windows1251ToText("Котельная №5"), CodePage::Utf8},
      {"UTF-8 with the mark", std::string(kUtf8Mark) + cells, false, "Котельная №5", "", CodePage::Utf8},
      {"Windows-1251 valid as UTF-8", w1251("\"[Д№5 ЖЁ]\";12345\r\n"), true, "Д№5 ЖЁ", "Ĺ5 ƨ",
       CodePage::Windows1251},
      {"Windows-1251 with «В» before a dash", w1251("\"[В—1 \"\"Г—4\"\"]\";12345\r\n"), false, "В—1 \"Г—4\"", "",
       CodePage::Windows1251},
  };
  const std::pair<const char*, std::optional<CodePage>> answers[] = {
      {"Return", std::nullopt}, {"«Да»", CodePage::Windows1251}, {"«Нет»", CodePage::Utf8}, {"«Отмена»", std::nullopt}};
  for (const TFile& f : files)
    for (const auto& [answerName, given] : answers) {
      SCOPED_TRACE(std::string(f.Name) + ", " + answerName);
      const std::optional<CodePage> answer = given;
      const bool cancel = std::string(answerName) == "«Отмена»";
      TFilesBench b;
      int asked = 0;
      b.e.ReadingOf = [&](const std::string&) -> TChooseReading {
        return [&](const TTwoReadings& r) -> std::optional<CodePage> {
          ++asked;
          if (cancel) return std::nullopt;
          return answer.value_or(r.Default);
        };
      };
      const std::string path = b.Write("t.txt", f.Bytes);
      const bool loaded = b.e.LoadTopology(path);
      EXPECT_EQ(asked, f.Asked ? 1 : 0);
      if (f.Asked && cancel) {
        EXPECT_FALSE(loaded);
        EXPECT_FALSE(b.e.Topology.Loaded);
        continue;
      }
      ASSERT_TRUE(loaded) << (b.said.empty() ? "" : b.said.back());
      const CodePage taken = answer.value_or(CodePage::Utf8);
      const std::string name = f.Asked && taken != f.WrittenIn ? f.Other : f.Controller;
      EXPECT_EQ(b.e.Topology.ControllerName, name);
      ASSERT_TRUE(b.e.SaveTopologyWithIndexes(path));
      const std::string saved = b.Read("t.txt");
      EXPECT_EQ(saved.starts_with(kUtf8Mark), f.Bytes.starts_with(kUtf8Mark));
      EXPECT_TRUE(b.said.empty()) << b.said.front();
      // Loaded again (its reading kept): the same grid.
      const int columns = b.e.Topology.Columns();
      const std::vector<std::string> before = [&] {
        std::vector<std::string> texts;
        for (int r = 0; r < b.e.Topology.Rows(); ++r)
          for (int c = 0; c < columns; ++c) texts.push_back(b.e.Topology.Cell(c, r)->Text);
        return texts;
      }();
      asked = 0;
      ASSERT_TRUE(b.e.LoadTopology(path)) << (b.said.empty() ? "" : b.said.back());
      EXPECT_EQ(b.e.Topology.ControllerName, name);
      EXPECT_EQ(b.e.Topology.ControllerCol, 0);
      EXPECT_EQ(b.e.Topology.ControllerRow, 0);
      std::vector<std::string> after;
      for (int r = 0; r < b.e.Topology.Rows(); ++r)
        for (int c = 0; c < columns; ++c) after.push_back(b.e.Topology.Cell(c, r)->Text);
      EXPECT_EQ(after, before);
    }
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
