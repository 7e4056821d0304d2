/*
 * Checks how a change list is worked out from the current adapters and the ones stored in a suite
 * device's groups, then the containers, bindings, scales and load results that go with it. Short
 * spellings are turned into adapter lists by Base and into groups by Groups. BuildChangeList
 * compares them, and Summary flattens its result into one string, so a whole outcome is compared
 * at once. The later tests call the smaller functions directly on adapters made by type number or
 * on plain text. The last one uses a session whose device list throws, to reach the failure
 * results without a database.
 */
#include "suite/suite_edition.h"

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "suite/suite_device_lists.h"

#include <string>
#include <vector>

namespace {

// An adapter spelt as "Type:Caption[:selection][#comment]"; its number is its
// place in the list plus `first`.
std::vector<TEditionAdapter> Base(const std::vector<std::string>& spelt, int first = 0) {
  std::vector<TEditionAdapter> out;
  for (const std::string& text : spelt) {
    TEditionAdapter a;
    // The size is read before the push, so with `first` = 10 the first adapter gets 10 and the
    // second 11.
    a.Index = first + static_cast<int>(out.size());
    std::string body = text;
    // The comment is cut off before the colons are looked for, so a colon inside it cannot be
    // taken for a separator.
    if (auto hash = body.find('#'); hash != std::string::npos) {
      a.Comment = body.substr(hash + 1);
      body.resize(hash);
    }
    const size_t c1 = body.find(':');
    a.TypeCode = std::stoi(body.substr(0, c1));
    // Without a second colon the caption runs to the end and Selected stays empty. For "1:A:10"
    // the colons are at 1 and 3, so the caption is 3 - 1 - 1 = 1 character, "A", and Selected
    // becomes {true, false}.
    const size_t c2 = body.find(':', c1 + 1);
    a.Caption = body.substr(c1 + 1, c2 == std::string::npos ? std::string::npos : c2 - c1 - 1);
    if (c2 != std::string::npos)
      for (char ch : body.substr(c2 + 1)) a.Selected.push_back(ch == '1');
    out.push_back(a);
  }
  return out;
}

// The group at place i belongs to the stored adapter at place i, so stored adapter 1 shows up in
// the summaries as group 101.
std::vector<TEditionGroup> Groups(int n) {
  std::vector<TEditionGroup> out;
  for (int i = 0; i < n; ++i) out.push_back(TEditionGroup{"g" + std::to_string(i), 100 + i});
  return out;
}

// The change list in one line: A<cur> add, D<id> delete, C<cur>/<id>/<stored>
// changed, R<cur>/<stored> replaced, M<pos>=<comment>.
std::string Summary(const TChangeList& r) {
  // The kinds are written in a fixed order, A D C R M, and in list order within a kind, so the
  // expected strings must follow it whatever the order of the adapters.
  std::string s;
  for (const auto& [caption, cur] : r.AddList) s += "A" + std::to_string(cur) + " ";
  for (const auto& [name, id] : r.DeleteList) s += "D" + std::to_string(id) + " ";
  for (int i = 0; i < r.ChangedList.Count(); ++i) {
    const auto& c = r.ChangedList.GetRecord(i);
    s += "C" + std::to_string(c.CurrentIndex) + "/" + std::to_string(c.GroupId) + "/" + std::to_string(c.StoredIndex) + " ";
  }
  // ReplacedCurrent and ReplacedStored are parallel: entry i of both describes one replacement,
  // and the second must be at least as long as the first.
  for (size_t i = 0; i < r.ReplacedCurrent.size(); ++i)
    s += "R" + std::to_string(r.ReplacedCurrent[i]) + "/" + std::to_string(r.ReplacedStored[i]) + " ";
  // The number here is a position counted from 0, not an adapter number: the comment of current
  // adapter 12 comes out as M2.
  for (const auto& [text, pos] : r.CommentList) s += "M" + std::to_string(pos) + "=" + text + " ";
  if (!s.empty()) s.pop_back();
  return s;
}

// The modes part where types stop matching. With A B C D stored and A D current, replacing puts D
// in the place of B (R11/1) and deletes the two groups left over, 102 and 103. Deleting drops B
// and C (101 and 102) until the stored D meets the current one.
TEST(SuiteEdition, ChangeListInBothModes) {
  struct Case {
    const char* name;
    std::vector<std::string> stored, current;
    int groups;
    std::string replacing, deleting;
  };
  // Current adapters are numbered from 10, stored ones from 0, groups have IDs 100+.
  const std::vector<Case> cases = {
      {"identical, comments carried", {"1:A:10", "2:B:1", "3:C"}, {"1:A:10#first", "2:B:1", "3:C#third"}, 3,
       "M0=first M2=third", "M0=first M2=third"},
      {"nothing stored", {}, {"1:A", "2:B"}, 2, "A10 A11 D100 D101", "A10 A11 D100 D101"},
      {"middle one removed, its neighbour unchecked", {"1:A:1", "2:B", "3:C:1"}, {"1:A:1", "3:C:0#c"}, 3, "D101",
       "D101"},
      {"replaced by another type", {"1:A", "2:B"}, {"1:A", "9:X"}, 2, "R11/1", "R11/1"},
      {"caption changed, same type", {"1:A", "2:B"}, {"1:A", "2:B2"}, 2, "R11/1", "R11/1"},
      {"selection changed", {"1:A:10", "2:B:01"}, {"1:A:11", "2:B:01"}, 2, "C10/100/0", "C10/100/0"},
      {"more groups than stored adapters", {"1:A"}, {"1:A"}, 3, "D101 D102", "D101 D102"},
      {"added at the end", {"1:A"}, {"1:A", "2:B"}, 1, "A11", "A11"},
      // Deletion mode: the next pair differs in type, so stored ones go until one matches.
      {"two removed before a match", {"1:A", "2:B", "3:C", "4:D"}, {"1:A", "4:D"}, 4, "D102 D103 R11/1",
       "D101 D102"},
      {"an unknown adapter takes every group after it", {"1:A", "2:B", "3:C", "4:D"}, {"1:A", "9:X", "4:D"}, 4,
       "D102 R11/1", "A11 A12 D101 D102 D103"},
      {"nothing matches", {"1:A", "2:B", "3:C", "4:D"}, {"9:X", "4:D"}, 4, "D102 D103 R10/0 R11/1",
       "A10 A11 D100 D101 D102 D103"},
      {"next pair of the same type", {"1:A", "2:B", "3:C"}, {"9:X", "2:B2", "3:C"}, 3, "R10/0 R11/1",
       "R10/0 R11/1"},
      {"last current against further stored", {"1:A", "2:B", "3:C"}, {"1:A", "9:X"}, 3, "D102 R11/1",
       "A11 D101 D102"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto current = Base(c.current, 10), stored = Base(c.stored);
    // The last argument picks the mode: false replaces in place, true deletes. Both run on the
    // same input, so a row shows directly where they differ.
    EXPECT_EQ(Summary(BuildChangeList(current, stored, Groups(c.groups), false)), c.replacing);
    EXPECT_EQ(Summary(BuildChangeList(current, stored, Groups(c.groups), true)), c.deleting);
  }
}

TEST(SuiteEdition, ReplacementsStartUnboundAtUnitScale) {
  const auto r = BuildChangeList(Base({"1:A", "9:X"}, 10), Base({"1:A", "2:B"}), Groups(2), false);
  // The size checks must stop the test, since entry 0 is read right after them. There is one table
  // per replacement, not per adapter, while CurrentAdapters also lists the unchanged adapter 10.
  ASSERT_EQ(r.Bindings.size(), 1u);
  ASSERT_EQ(r.Coefficients.size(), 1u);
  for (int b : r.Bindings[0]) EXPECT_EQ(b, -1);
  for (double k : r.Coefficients[0]) EXPECT_EQ(k, 1.0);
  EXPECT_EQ(r.CurrentAdapters, (std::vector<int>{10, 11}));
}

TEST(SuiteEdition, MissingGroupsAreNotInvented) {
  // The suite holds fewer groups than the stored base has adapters.
  const auto r = BuildChangeList(Base({"1:A:0", "3:C"}, 10), Base({"1:A:1", "2:B", "3:C"}), Groups(1), false);
  // Only group 100 exists, so just the first pair is reported. Adapter 11 differs in type from
  // stored adapter 1 yet gives no R entry, and stored adapter 2 gives no D entry.
  EXPECT_EQ(Summary(r), "C10/100/0");
}

TEST(SuiteEdition, IntListReadsMinusOneWhereEmpty) {
  TIntList l;
  EXPECT_EQ(l.GetItem(0), -1);
  // Writing past the end grows the list to 4 and leaves the gap at -1. A stored -1 therefore reads
  // the same as an empty or out-of-range place, while 0 is a real value.
  l.SetItem(3, 2000);
  EXPECT_EQ(l.Count(), 4);
  EXPECT_EQ(l.GetItem(3), 2000);
  EXPECT_EQ(l.GetItem(1), -1);
  l.SetItem(1, 0);
  EXPECT_EQ(l.GetItem(1), 0);
  l.SetItem(3, -1);
  EXPECT_EQ(l.GetItem(3), -1);
  EXPECT_EQ(l.GetItem(-1), -1);
  EXPECT_EQ(l.GetItem(4), -1);
}

TEST(SuiteEdition, InsertListFindsFirstEntryOfAnAdapter) {
  TInsertList l;
  l.Add("a", 5, 100, 0);
  l.Add("b", 7, 101, 1);
  l.Add("c", 7, 102, 2);
  // Adapter 7 is entered at 1 and 2; the search gives the first, and the later record stays
  // readable by its own index.
  EXPECT_EQ(IndexOfAdapter(l, 7), 1);
  EXPECT_EQ(IndexOfAdapter(l, 6), -1);
  EXPECT_EQ(l.GetRecord(2), (TChangedGroupRec{7, 102, 2}));
  EXPECT_EQ(l.Name(0), "a");
}

}  // namespace

namespace {

TEST(SuiteEdition, TemplateBindsOnlyKnownPairsAndSelectedParameters) {
  auto meter = CreateAdapterOfType(114, nullptr), series = CreateAdapterOfType(29, nullptr),
       counter = CreateAdapterOfType(27, nullptr);
  ASSERT_TRUE(meter && series && counter);
  // Guards the indices used below, the highest being 12.
  ASSERT_GT(meter->ParamCount, 12);
  for (int i = 0; i < meter->ParamCount; ++i) meter->Parameters[static_cast<size_t>(i)].Selected = 1;
  meter->Parameters[6].Selected = 0;

  TBindingTable t;
  // The caller must fill the table with -1 first: entries without a binding are expected to keep
  // that value.
  t.fill(-1);
  EXPECT_TRUE(TemplateBinding(*meter, *series, t));
  EXPECT_EQ(t[0], 2);
  // Two parameters may share one target: 0 and 3 both bind to 2.
  EXPECT_EQ(t[3], 2);
  EXPECT_EQ(t[6], -1);  // not selected
  EXPECT_EQ(t[9], 14);
  EXPECT_EQ(t[12], 20);
  EXPECT_EQ(t[1], -1);

  t.fill(-1);
  EXPECT_TRUE(TemplateBinding(*meter, *counter, t));
  EXPECT_EQ(t[0], 2);
  // Parameter 3 is still selected and was bound to 2 for the series adapter, so what gets bound
  // depends on the pair. Without the refill above, that earlier 2 could show here.
  EXPECT_EQ(t[3], -1);

  t.fill(-1);
  // The order of the pair matters: swapped, it is unknown, and the table must come back untouched.
  EXPECT_FALSE(TemplateBinding(*series, *meter, t));
  for (int b : t) EXPECT_EQ(b, -1);
}

TEST(SuiteEdition, ScalesFollowTheParameters) {
  auto meter = CreateAdapterOfType(114, nullptr);
  ASSERT_TRUE(meter);
  meter->Parameters[1].Scale = 0.001;
  TScaleTable k;
  k.fill(1.0);
  CopyScales(*meter, k);
  EXPECT_EQ(k[1], 0.001);
  EXPECT_EQ(k[0], meter->Parameters[0].Scale);
}

// A number outside the limits is refused (nullopt), never replaced by the
// nearer limit; a text that is no number gives 1.
TEST(SuiteEdition, TypedScalesAreNumbersWithinTheLimitsOrOne) {
  const std::optional<double> refused;
  // A comma works as the decimal point and blanks around the number are ignored, but trailing
  // letters make the whole text no number, so "1.5x" gives 1 and not 1.5. Numbers too large or too
  // small for a double are refused, while 5e-324, the smallest positive one, is accepted.
  const std::vector<std::pair<std::string, std::optional<double>>> cases = {
      {"abc", 1.0},    {"", 1.0},         {"2,5", 2.5},        {" 0.125 ", 0.125}, {"1.5x", 1.0},
      {"0", refused},  {"-3", refused},   {"2e308", refused},  {"1e400", refused}, {"1e999", refused},
      {"1e-400", refused}, {"nan", 1.0},  {"1e-3", 0.001},     {"5e-324", 5e-324}, {"1.7e308", 1.7e308},
  };
  for (const auto& [text, scale] : cases) EXPECT_EQ(ParseScaleText(text), scale) << text;
}

// A scale is shown whole: its text reads back as the same double.
TEST(SuiteEdition, ScaleTextsReadBackAsTheSameScale) {
  // 0.1 + 0.2 is not the double nearest to 0.3, so a text rounded to fewer digits would read back
  // as another scale.
  for (const double scale : {1.0, 0.001, 0.1 + 0.2, 5e-324, 1.7e308, 123456.789, 1.0 / 3})
    EXPECT_EQ(ParseScaleText(ScaleToText(scale)), scale) << ScaleToText(scale);
  EXPECT_EQ(ScaleToText(5e-324), "5e-324");
  EXPECT_EQ(ScaleToText(0.001), "0.001");
}

// A suite whose every call fails.
class TBrokenSession : public ISuiteSession {
 public:
  // The one override that throws; the others do nothing, return null or, for Connect, report
  // success.
  std::shared_ptr<ISuiteDeviceCollection> Devices() override { throw ESuiteError("нет связи с базой"); }
  std::shared_ptr<ISuiteJournal> Journal() override { return nullptr; }
  int Connect(const std::string&, const std::string&, const std::string&) override { return kSuiteConnectOk; }
  void Disconnect() override {}
  std::shared_ptr<ISuiteUser> User() override { return nullptr; }
  void ChangeNotice() override {}
  std::shared_ptr<ISuiteFastDeviceList> FastDeviceList() override { return nullptr; }
  void BeginTransaction() override {}
  void CommitTransaction() override {}
  void RollbackTransaction() override {}
};

TEST(SuiteEdition, LoadingSaysWhyItCannotBuildTheList) {
  TOkv33042LKX current;
  TEditionState state;
  std::string error;
  TBrokenSession broken;
  // No device (-1) is answered first, even though base 0 is valid. This result and BadBase come
  // back in spite of the throwing session, so neither depends on reading the device list.
  EXPECT_EQ(LoadEditionState(&broken, -1, 0, false, current, state, error), TEditionLoad::NothingChosen);
  EXPECT_EQ(EditionLoadMessage(TEditionLoad::NothingChosen, error), "");
  // A device whose record names a base outside the image's eight.
  for (int base : {-1, 8})
    EXPECT_EQ(LoadEditionState(&broken, 5, base, false, current, state, error), TEditionLoad::BadBase) << base;
  EXPECT_EQ(EditionLoadMessage(TEditionLoad::BadBase, error), kBadBaseMessage);
  // The exception does not leave the call: it becomes a result code, with its text in `error`.
  EXPECT_EQ(LoadEditionState(&broken, 5, 2, true, current, state, error), TEditionLoad::SuiteError);
  EXPECT_EQ(error, "нет связи с базой");
  EXPECT_EQ(EditionLoadMessage(TEditionLoad::SuiteError, error), "Список изменений не составлен.\nнет связи с базой");
  // The chosen base and mode are kept after a failure, while the device and the changes stay
  // empty.
  EXPECT_EQ(state.BaseIndex, 2);
  EXPECT_TRUE(state.DeletionMode);
  EXPECT_FALSE(state.Device);
  EXPECT_TRUE(state.Changes.CurrentAdapters.empty());
}

}  // namespace
