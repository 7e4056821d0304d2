// The configuration edition carried into a real suite database file: groups
// updated, deleted, added and replaced, parameters rebound, comments and
// GSM numbers, the stored image; failures and a killed process leave the
// file as it was.
#include "suite/suite_edition_apply.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <map>

#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/unit_catalogue.h"
#include "common/code_page.h"
#include "common/text_line.h"
#include "suite/suite_groups.h"
#include "suite_edition_fixture.h"

using namespace suite_fixture;
using namespace edition_fixture;

namespace {

// Records what the apply shows; a hook runs at each step.
class TRecordingProgress : public TEditionProgress {
 public:
  void Show() override { Log.push_back("show"); }
  void StartStage(const std::string& Caption, int Maximum) override {
    Log.push_back(Caption + "/" + std::to_string(Maximum));
    Stage = Caption;
  }
  void Restart(int) override {}
  void StepIt() override {
    ++Steps;
    if (OnStep) OnStep(Stage, Steps);
  }
  void Hide() override { Log.push_back("hide"); }
  std::vector<std::string> Log;
  std::string Stage;
  int Steps = 0;
  std::function<void(const std::string&, int)> OnStep;
};

struct TParam {
  TSuiteId Id;
  int Number;
  std::string Name;
};

struct TGroupView {
  TSuiteId Id;
  std::string Name, Text;
  int Position, Number;
  std::vector<TParam> Params;  // by number
};

int ParamCountOfType(int Code) { return CreateAdapterOfType(Code, nullptr)->ParamCount; }

int ChangeCount(const std::string& Path) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT count FROM changes", -1, &st, nullptr);
  const int n = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(db);
  return n;
}

class SuiteEditionApply : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }
  // A new database (each case of a table gets its own).
  void Fresh(bool optional = true) {
    session.reset();
    device.reset();
    state.reset();
    progress = TRecordingProgress();
    dir = std::make_unique<TTempDir>();
    path = MakeDatabase(*dir);
    session = Login(path, optional);
  }

  // The device made from a stored controller of these types.
  void Make(const std::vector<int>& codes) {
    MakeController(stored, codes);
    device = CreateDevice(*session, stored, "Регистратор");
    MakeController(current, codes);
  }

  // A new database whose device holds one adapter of type 29; the current
  // configuration adds one of type 27 at address 30, each on a route of its
  // own that dials First and Second.
  TOkv33042LKXEprom& MakeTwoDialling(const std::string& First, const std::string& Second) {
    Fresh();
    Make({29});
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters.push_back(MakeAdapter(e, 27, 30));
    PutAllInBase0(current);
    GiveDialNumber(current, 0, First);
    GiveDialNumber(current, 1, Second);
    return e;
  }

  std::vector<TGroupView> Groups() {
    std::vector<TGroupView> out;
    auto d = Login(path)->Devices()->DeviceById(device->Id());
    auto g = d->ParameterGroups();
    for (int i = 0; i < g->Count(); ++i) {
      auto x = g->GroupByIndex(i);
      TGroupView v{x->Id(), x->Name(), x->Text(), x->Position(), x->Number(), {}};
      auto p = x->Parameters();
      for (int k = 0; k < p->Count(); ++k) {
        auto q = p->ParameterByIndex(k);
        v.Params.push_back({q->Id(), q->Number(), q->Name()});
      }
      std::sort(v.Params.begin(), v.Params.end(), [](auto& a, auto& b) { return a.Number < b.Number; });
      out.push_back(v);
    }
    return out;
  }

  std::vector<int> Numbers(const TGroupView& g) {
    std::vector<int> out;
    for (const auto& p : g.Params) out.push_back(p.Number);
    return out;
  }

  TEditionApplyResult Apply(const TEditionChoices& choices = {}, bool deletionMode = false,
                            const std::function<void(TChangeList&)>& bind = {}) {
    state = ReadEdition(*session, device->Id(), current, deletionMode);
    if (bind) bind(state->Changes);
    TEditionApplyInput in = InputOf(*session, *state, current);
    in.Choices = choices;
    in.Progress = &progress;
    return ApplyEditionChanges(in);
  }

  void RenameGroup(int index, const std::string& name) {
    auto g = device->ParameterGroups()->GroupByIndex(index);
    g->SetName(name);
    g->Store();
  }

  std::string StoredImage() {
    auto d = Login(path)->Devices()->DeviceById(device->Id());
    TMemIniFileEx ini;
    ini.SetText(d->SettingsText());
    return ini.ReadString(kOkvSettingsSection, kEepromKey, "");
  }

  std::string CurrentImage() {
    std::string text;
    current.BuildImage(text);
    return text;
  }

  // The apply of the edition in `state`, refused because the device changed
  // in the suite since its list was built: the file and the window's
  // settings text stay as they were, and the progress window goes.
  void ExpectRefusedAsStale() {
    const std::string before = DumpSuite(path);
    const std::string settings = state->Settings.GetText();
    TEditionApplyInput in = InputOf(*session, *state, current);
    in.Progress = &progress;
    const auto r = ApplyEditionChanges(in);
    EXPECT_FALSE(r.Done);
    EXPECT_TRUE(r.Stale);
    EXPECT_EQ(r.Message.rfind("Изменения в \"Эльмарис\" не внесены", 0), 0u) << r.Message;
    EXPECT_NE(r.Message.find("изменено"), std::string::npos) << r.Message;
    EXPECT_EQ(DumpSuite(path), before);
    EXPECT_EQ(state->Settings.GetText(), settings);
    EXPECT_EQ(progress.Log.back(), "hide");
  }

  std::unique_ptr<TTempDir> dir;
  std::string path;
  std::shared_ptr<ISuiteSession> session;
  TOkv33042LKX stored, current;
  std::shared_ptr<ISuiteDevice> device;
  std::unique_ptr<TEditionState> state;
  TRecordingProgress progress;
};

// An adapter added at the end: its group with parameters, the two service
// parameters, the stored image replaced (in the suite and in the window's
// settings), other clients told, and the progress window hidden.
TEST_F(SuiteEditionApply, AddedAdapterGetsItsGroupAndTheImageIsStored) {
  Make({29, 27});
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters.push_back(MakeAdapter(e, 114, 40));
  PutAllInBase0(current);
  const int before = ChangeCount(path);
  ASSERT_NE(StoredImage(), CurrentImage());

  const auto r = Apply();
  ASSERT_TRUE(r.Done) << r.Message;
  EXPECT_EQ(StoredImage(), CurrentImage());
  EXPECT_EQ(state->Settings.ReadString(kOkvSettingsSection, kEepromKey, ""), CurrentImage());
  const auto g = Groups();
  ASSERT_EQ(g.size(), 3u);
  EXPECT_EQ(g[2].Name, e.GetAdapter(2)->Caption());
  EXPECT_EQ(g[2].Position, 2);
  EXPECT_EQ(TextValue(g[2].Text, kGroupAdapterCodeKey), "114");
  EXPECT_EQ(TextValue(g[2].Text, kGroupNetAddressKey), "40");
  EXPECT_EQ(dynamic_cast<TOkv33042SeriesAdapter*>(e.GetAdapter(2))->GetAddress(), 40u);
  std::vector<int> want;
  for (int i = 0; i < ParamCountOfType(114); ++i) want.push_back(i);
  want.push_back(1001);
  want.push_back(1002);
  EXPECT_EQ(Numbers(g[2]), want);
  EXPECT_EQ(progress.Log, (std::vector<std::string>{"show", "Добавление групп параметров/1", "hide"}));
  EXPECT_EQ(ChangeCount(path), before + 1);
}

// Deleting groups 1 and 3 of 5 lowers the positions of 2, 4 and 5 by 1, 2
// and 2; a group the user keeps stays, after the base's groups.
TEST_F(SuiteEditionApply, DeletedGroupsMoveTheRestUp) {
  struct TCase {
    const char* Name;
    bool KeepThird;
  };
  for (const TCase& c : {TCase{"all deleted", false}, TCase{"third kept", true}}) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Make({29, 27, 29, 27, 29});
    const auto old = Groups();
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters.erase(e.Adapters.begin() + 2);
    e.Adapters.erase(e.Adapters.begin());
    PutAllInBase0(current);
    TEditionChoices choices;
    if (c.KeepThird) choices.KeptGroups = {old[2].Id};

    const auto r = Apply(choices);
    ASSERT_TRUE(r.Done) << r.Message;
    ASSERT_EQ(state->Changes.DeleteList.size(), 2u);
    const auto g = Groups();
    ASSERT_EQ(g.size(), c.KeepThird ? 4u : 3u);
    EXPECT_EQ(g[0].Id, old[1].Id);
    EXPECT_EQ(g[0].Position, 0);
    EXPECT_EQ(g[1].Id, old[3].Id);
    EXPECT_EQ(g[1].Position, 1);
    EXPECT_EQ(g[2].Id, old[4].Id);
    EXPECT_EQ(g[2].Position, 2);
    if (c.KeepThird) {
      EXPECT_EQ(g[3].Id, old[2].Id);
      EXPECT_EQ(g[3].Position, 3);
      EXPECT_EQ(g[3].Params.size(), old[2].Params.size());
    }
  }
}

// Whatever the user does to a device ("Добавить устройство", editions that
// add, delete, replace, move or keep groups, "Сортировать адаптеры", the
// suite's own action keeping the groups it has), afterwards every group's
// number is its place, so no two groups of the device share one.
TEST_F(SuiteEditionApply, EveryActionNumbersEachGroupByItsPlace) {
  using TGroups = std::vector<TGroupView>;
  // One action of the user on the device; Kept collects the groups an
  // edition keeps with "сохранение без обновления данных".
  using TAction = std::function<void(TOkv33042LKXEprom&, std::vector<TSuiteId>& Kept, const TGroups&)>;
  const auto edition = [this](TAction Edit) {
    return TAction([this, Edit](TOkv33042LKXEprom& e, std::vector<TSuiteId>& kept, const TGroups& g) {
      Edit(e, kept, g);
      PutAllInBase0(current);
      TEditionChoices choices;
      choices.KeptGroups = kept;
      const auto r = Apply(choices, false, [](TChangeList& l) {
        for (auto& b : l.Bindings) b.fill(-1);
      });
      ASSERT_TRUE(r.Done) << r.Message;
    });
  };
  // "Сортировать адаптеры" after the adapters at these places changed places.
  const auto sort = [this](std::vector<std::pair<int, int>> Swaps) {
    return TAction([this, Swaps](TOkv33042LKXEprom& e, std::vector<TSuiteId>&, const TGroups&) {
      for (const auto& [a, b] : Swaps) std::swap(e.Adapters[static_cast<size_t>(a)], e.Adapters[static_cast<size_t>(b)]);
      PutAllInBase0(current);
      ASSERT_EQ(ReorderSuiteGroups(*session, device->Id(), 0, current), TReorderResult::Done);
    });
  };
  // The suite's action run again on the current image without dropping the
  // device's groups.
  const TAction suiteAction = [this](TOkv33042LKXEprom&, std::vector<TSuiteId>&, const TGroups&) {
    auto image = SaveImageToTempFile(current);
    ASSERT_TRUE(image);
    ASSERT_EQ(suite_fixture::RunReadAction(device, image->FileName(), false), kSuiteActionDone);
  };
  const auto erase = [](TOkv33042LKXEprom& e, int at) { e.Adapters.erase(e.Adapters.begin() + at); };
  const auto append = [](TOkv33042LKXEprom& e, int code, int address) {
    e.Adapters.push_back(MakeAdapter(e, code, address));
  };
  struct TCase {
    const char* Name;
    std::vector<TAction> Actions;
  };
  const std::vector<TCase> cases = {
      {"two editions keep two groups, then a sort and two more editions",
       {edition([&](auto& e, auto& kept, const auto& g) { kept.push_back(g[1].Id); erase(e, 1); append(e, 27, 40); }),
        edition([&](auto& e, auto& kept, const auto& g) { kept.push_back(g[7].Id); erase(e, 7); append(e, 114, 41); }),
        sort({{0, 3}, {2, 8}}),
        edition([&](auto& e, auto&, auto&) { append(e, 29, 42); }),
        edition([&](auto& e, auto&, auto&) { erase(e, 4); })}},
      {"swapping two adapters, then deleting between them",
       {sort({{1, 9}}), edition([&](auto& e, auto&, auto&) { erase(e, 5); }), sort({{0, 8}})}},
      {"a deletion and an addition in one edition, twice",
       {edition([&](auto& e, auto&, auto&) { erase(e, 0); append(e, 27, 40); }),
        edition([&](auto& e, auto&, auto&) { erase(e, 2); append(e, 29, 41); })}},
      {"a replacement behind a deletion moves its group",
       {edition([&](auto& e, auto&, auto&) { erase(e, 1); e.Adapters[2] = MakeAdapter(e, 114, 13); }),
        sort({{2, 3}})}},
      {"a kept group, then the suite's action keeping the groups",
       {edition([&](auto& e, auto& kept, const auto& g) { kept.push_back(g[0].Id); erase(e, 0); }), suiteAction}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Make({29, 27, 29, 27, 29, 27, 29, 27, 29, 27, 29});
    std::vector<TSuiteId> kept;
    for (size_t n = 0; n < c.Actions.size(); ++n) {
      SCOPED_TRACE("action " + std::to_string(n + 1));
      c.Actions[n](*current.Eprom(), kept, Groups());
      if (HasFatalFailure()) return;
      std::map<int, TSuiteId> owners;
      for (const auto& g : Groups()) {
        const auto [at, fresh] = owners.emplace(g.Number, g.Id);
        EXPECT_TRUE(fresh) << "groups " << at->second << " and " << g.Id << " both carry number " << g.Number;
        EXPECT_EQ(g.Number, g.Position) << g.Name;
      }
    }
  }
}

// A replaced group's name: the old adapter's caption inside it becomes the
// new one's, the other words stay; a name without it stays as it is.
TEST_F(SuiteEditionApply, ReplacementRenamesTheCaptionInsideTheName) {
  Make({29, 29, 29});
  TOkv33042LKXEprom& e = *current.Eprom();
  const std::string oldCaption = stored.Eprom()->GetAdapter(1)->Caption();
  RenameGroup(1, "Котельная 3: " + oldCaption + " (ввод)");
  RenameGroup(2, "Насосная");
  e.Adapters[1] = MakeAdapter(e, 114, 11);  // another type
  e.Adapters[2] = MakeAdapter(e, 29, 55);   // same type, another address
  PutAllInBase0(current);

  const auto r = Apply({}, false, [](TChangeList& c) {
    for (auto& t : c.Bindings) t.fill(-1);
  });
  ASSERT_TRUE(r.Done) << r.Message;
  ASSERT_EQ(state->Changes.ReplacedCurrent, (std::vector<int>{1, 2}));
  const auto g = Groups();
  EXPECT_EQ(g[1].Name, "Котельная 3: " + e.GetAdapter(1)->Caption() + " (ввод)");
  EXPECT_EQ(g[2].Name, "Насосная");
  EXPECT_EQ(TextValue(g[1].Text, kGroupAdapterCodeKey), "114");
  EXPECT_EQ(TextValue(g[2].Text, kGroupNetAddressKey), "55");
}

// Replacements and comments name groups by their stored positions: a group
// deleted before them must not shift them onto the next group.
TEST_F(SuiteEditionApply, StoredPositionsStillNameTheirGroupsAfterADeletion) {
  Make({29, 27, 29, 27, 29});
  const auto old = Groups();
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters.erase(e.Adapters.begin() + 1);
  e.Adapters[2] = MakeAdapter(e, 114, 13);
  PutAllInBase0(current);
  e.SetAdapterComment(3, "Насос 5");
  TEditionChoices choices;
  choices.Comments = TEditionComments::IntoNames;

  const auto r = Apply(choices);
  ASSERT_TRUE(r.Done) << r.Message;
  ASSERT_EQ(state->Changes.ReplacedStored, (std::vector<int>{3}));
  ASSERT_EQ(state->Changes.CommentList, (std::vector<std::pair<std::string, int>>{{"Насос 5", 4}}));
  const auto g = Groups();
  ASSERT_EQ(g.size(), 4u);
  EXPECT_EQ(g[2].Id, old[3].Id);
  EXPECT_EQ(TextValue(g[2].Text, kGroupAdapterCodeKey), "114");
  EXPECT_EQ(g[2].Position, 2);
  EXPECT_EQ(g[3].Id, old[4].Id);
  EXPECT_EQ(g[3].Name, "Насос 5");
  EXPECT_EQ(TextValue(g[3].Text, kGroupAdapterCodeKey), "29");
}

// New parameter 0 bound to old parameter 2, old 0 unbound: old 0 waits at
// number 2000, old 2 becomes number 0 with its data, and 2000 goes at the end.
TEST_F(SuiteEditionApply, RebindingMovesTheOldParameterThroughTheTemporaryNumbers) {
  Make({29, 29});
  const auto old = Groups();
  const TSuiteId old0 = old[1].Params[0].Id, old2 = old[1].Params[2].Id;
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters[1] = MakeAdapter(e, 114, 11);
  PutAllInBase0(current);

  std::vector<std::pair<int, TSuiteId>> seen;
  auto groups = device->ParameterGroups();
  // After the rebinding's first step (new parameter 0), read through the
  // apply's own connection: nothing is committed yet.
  progress.OnStep = [&](const std::string& stage, int) {
    if (stage != "Замена" || !seen.empty()) return;
    auto params = groups->GroupById(old[1].Id)->Parameters();
    for (int n : {0, 2000})
      if (auto p = params->ParameterByNumber(n)) seen.emplace_back(n, p->Id());
  };

  const auto r = Apply({}, false, [](TChangeList& c) {
    c.Bindings[0].fill(-1);
    c.Bindings[0][0] = 2;
  });
  ASSERT_TRUE(r.Done) << r.Message;
  EXPECT_EQ(seen, (std::vector<std::pair<int, TSuiteId>>{{0, old2}, {2000, old0}}));
  const auto g = Groups();
  ASSERT_FALSE(g[1].Params.empty());
  EXPECT_EQ(g[1].Params[0].Number, 0);
  EXPECT_EQ(g[1].Params[0].Id, old2);
  for (const auto& p : g[1].Params) {
    EXPECT_NE(p.Id, old0);
    EXPECT_LT(p.Number, 2000) << p.Name;
  }
  EXPECT_EQ(g[1].Params.size(), static_cast<size_t>(ParamCountOfType(114)) + 2);
}

// The measures' names of the group's parameter of that number, as stored.
std::vector<std::string> MeasureNames(const std::string& Path, TSuiteId Group, int Number) {
  sqlite3* db = nullptr;
  sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db,
                     "SELECT m.name FROM measures m JOIN parameters p ON m.parameter_id = p.id "
                     "WHERE p.group_id = ? AND p.number = ? ORDER BY m.name",
                     -1, &st, nullptr);
  sqlite3_bind_int64(st, 1, Group);
  sqlite3_bind_int(st, 2, Number);
  std::vector<std::string> out;
  while (sqlite3_step(st) == SQLITE_ROW) out.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return out;
}

// A suite that refuses the update giving an old parameter its new number:
// the whole apply is undone with the reason, and the bound data stays.
TEST_F(SuiteEditionApply, ARefusedRebindingUndoesTheWholeApply) {
  Make({29, 29});
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters[1] = MakeAdapter(e, 114, 11);
  PutAllInBase0(current);
  ASSERT_TRUE(ExecOnFile(path, "CREATE TRIGGER t BEFORE UPDATE OF number ON parameters "
                               "WHEN OLD.number = 2 AND NEW.number = 0 BEGIN SELECT RAISE(ABORT, 'planted'); END"));
  const std::string before = DumpSuite(path);
  const auto r = Apply({}, false, [](TChangeList& c) {
    c.Bindings[0].fill(-1);
    c.Bindings[0][0] = 2;
  });
  EXPECT_FALSE(r.Done);
  EXPECT_EQ(r.Message.rfind("Изменения в \"Эльмарис\" не внесены", 0), 0u) << r.Message;
  EXPECT_EQ(DumpSuite(path), before);
}

// A rebound parameter takes the new parameter's measures: none when the new
// parameter has no unit kind, else its own kind's units, whatever the old
// parameter's were.
TEST_F(SuiteEditionApply, ARebindingGivesTheNewParametersMeasures) {
  const auto oldRows = CreateAdapterOfType(29, nullptr);
  const auto find = [](const TParametersAdapter& A, const std::function<bool(int)>& Kind) {
    for (int i = 0; i < A.ParamCount && i < kMaxAdapterParameters; ++i)
      if (Kind(A.Parameters[static_cast<size_t>(i)].Quantity)) return i;
    return -1;
  };
  const int withUnits = find(*oldRows, [](int q) { return q > 1; });
  ASSERT_GE(withUnits, 0);
  const int oldKind = oldRows->Parameters[static_cast<size_t>(withUnits)].Quantity;
  // A new adapter type with a parameter without a unit kind and one with
  // units of another kind than the old parameter's.
  int code = 0, unitless = -1, otherKind = -1;
  for (int c = 1; c <= 262 && code == 0; ++c) {
    const auto rows = CreateAdapterOfType(c, nullptr);
    if (!rows || c == 29) continue;
    unitless = find(*rows, [](int q) { return q <= 1; });
    otherKind = find(*rows, [&](int q) { return q > 1 && q != oldKind; });
    if (unitless >= 0 && otherKind >= 0) code = c;
  }
  ASSERT_NE(code, 0);
  const auto newRows = CreateAdapterOfType(code, nullptr);
  // Each continues the old parameter with units; with and without the
  // suite's measures interface.
  for (const bool optional : {true, false}) {
    for (const int s : {unitless, otherKind}) {
      SCOPED_TRACE(std::to_string(s) + (optional ? " through the measures interface" : " measure by measure"));
      Fresh(optional);
      Make({29, 29});
      const TSuiteId group = Groups()[1].Id;
      ASSERT_FALSE(MeasureNames(path, group, withUnits).empty());
      TOkv33042LKXEprom& e = *current.Eprom();
      e.Adapters[1] = MakeAdapter(e, code, 11);
      PutAllInBase0(current);
      const auto r = Apply({}, false, [&](TChangeList& c) {
        c.Bindings[0].fill(-1);
        c.Bindings[0][static_cast<size_t>(s)] = withUnits;
      });
      ASSERT_TRUE(r.Done) << r.Message;
      std::vector<std::string> want;
      const int kind = newRows->Parameters[static_cast<size_t>(s)].Quantity;
      if (kind > 1)
        for (const TMeasure& u : QuantityUnits(kind)) want.emplace_back(u.Name);
      std::sort(want.begin(), want.end());
      want.erase(std::unique(want.begin(), want.end()), want.end());
      EXPECT_EQ(MeasureNames(path, group, s), want);
    }
  }
}

// A new adapter with fewer parameters than the group holds: the surplus
// goes, the service parameters stay; numbers stay unique when a parameter
// claimed through a temporary number lands on a number still in use.
TEST_F(SuiteEditionApply, SurplusParametersGoButTheServiceOnesStay) {
  const int big = 114, small = 27;
  ASSERT_LT(ParamCountOfType(small), ParamCountOfType(big));
  Make({big});
  const auto old = Groups();
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters[0] = MakeAdapter(e, small, 10);
  PutAllInBase0(current);

  const auto r = Apply({}, false, [&](TChangeList& c) {
    c.Bindings[0].fill(-1);
    // Old 0 moves to 2000 at s = 0 and is claimed again at s = 1, whose own
    // old parameter still carries number 1 then.
    if (ParamCountOfType(small) > 1) c.Bindings[0][1] = 0;
  });
  ASSERT_TRUE(r.Done) << r.Message;
  const auto g = Groups();
  std::vector<int> want;
  for (int i = 0; i < ParamCountOfType(small); ++i) want.push_back(i);
  want.push_back(1001);
  want.push_back(1002);
  EXPECT_EQ(Numbers(g[0]), want);
  if (ParamCountOfType(small) > 1) {
    EXPECT_EQ(g[0].Params[1].Id, old[0].Params[0].Id);
  }
}

// Comments: into names, into texts, or nowhere.
TEST_F(SuiteEditionApply, CommentsGoWhereTheUserChose) {
  struct TCase {
    TEditionComments Mode;
    const char* Name0;    // the unchanged adapter's group
    const char* Name1;    // the added adapter's group
    bool Texts;           // Comment lines in both texts
  };
  for (const TCase& c : {TCase{TEditionComments::Ignore, "", "", false},
                         TCase{TEditionComments::IntoNames, "Котёл 1", "Насос 2", false},
                         TCase{TEditionComments::IntoTexts, "", "", true}}) {
    SCOPED_TRACE(static_cast<int>(c.Mode));
    Fresh();
    Make({29});
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters.push_back(MakeAdapter(e, 27, 30));
    PutAllInBase0(current);
    e.SetAdapterComment(0, "Котёл 1");
    e.SetAdapterComment(1, "Насос 2");
    TEditionChoices choices;
    choices.Comments = c.Mode;

    const auto r = Apply(choices);
    ASSERT_TRUE(r.Done) << r.Message;
    const auto g = Groups();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(g[0].Name, *c.Name0 ? c.Name0 : e.GetAdapter(0)->Caption());
    EXPECT_EQ(g[1].Name, *c.Name1 ? c.Name1 : e.GetAdapter(1)->Caption());
    if (c.Texts) {
      EXPECT_EQ(TextValue(g[0].Text, kGroupCommentKey), "Котёл 1");
      EXPECT_EQ(TextValue(g[1].Text, kGroupCommentKey), "Насос 2");
    } else {
      for (const auto& x : g) EXPECT_EQ(x.Text.find("Comment="), std::string::npos) << x.Text;
    }
  }
}

// The lines of a group text, each ended by CR LF: a CR or LF left inside a
// line would make another line for a reader that splits on it.
std::vector<std::string> TextLinesOf(const std::string& Text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < Text.size()) {
    const size_t end = Text.find("\r\n", at);
    const std::string line = Text.substr(at, end == std::string::npos ? std::string::npos : end - at);
    EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << Text;
    lines.push_back(line);
    if (end == std::string::npos) break;
    at = end + 2;
  }
  return lines;
}

// The values of Key in a group text, line by line.
std::vector<std::string> KeyValues(const std::string& Text, const std::string& Key) {
  std::vector<std::string> values;
  for (const std::string& line : TextLinesOf(Text))
    if (line.rfind(Key + "=", 0) == 0) values.push_back(line.substr(Key.size() + 1));
  return values;
}

// A comment with line breaks, or with lines that read like keys, goes into
// a group text as one line, whether the image took it from the scheme
// editor or holds it as an older program left it: after the add ("сохранять
// в базе") and after the edition (an unchanged adapter and an added one),
// each text has one NET_ADR, the adapter's, and one Comment.
TEST_F(SuiteEditionApply, ACommentIsOneLineOfTheGroupText) {
  struct TCase {
    const char* Name;
    const char* Comment;
    const char* Line;  // the Comment value every text gets
  };
  const TCase cases[] = {
      {"CR LF", "Котёл\r\nNET_ADR=999", "Котёл NET_ADR=999"},
      {"LF", "Котёл\nNET_ADR=999", "Котёл NET_ADR=999"},
      {"CR", "Котёл\rNET_ADR=999", "Котёл NET_ADR=999"},
      {"key lines", "X=1\r\nAdapterCode=7\nComment=2\r", "X=1 AdapterCode=7 Comment=2 "},
  };
  for (const TCase& c : cases) {
    for (bool typed : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (typed ? ", typed" : ", as left in the image"));
      Fresh();
      Make({29});
      TOkv33042LKXEprom& e = *current.Eprom();
      e.Adapters.push_back(MakeAdapter(e, 27, 30));
      PutAllInBase0(current);
      for (int a : {0, 1}) {
        if (typed) {
          e.SetAdapterComment(a, c.Comment);
          EXPECT_EQ(e.GetAdapterComment(a), c.Line);
        } else {
          e.SetAdapterComment(a, "");
          (*e.AdapterComments)[static_cast<size_t>(a)] = c.Comment;
        }
      }

      // The add: the device's one group gets the comment of its adapter.
      {
        auto d = session->Devices()->DeviceById(device->Id());
        CarryAdapterComments(*d, current, 0, 2);
      }
      auto g = Groups();
      ASSERT_EQ(g.size(), 1u);
      EXPECT_EQ(KeyValues(g[0].Text, kGroupNetAddressKey), std::vector<std::string>{"10"});
      EXPECT_EQ(KeyValues(g[0].Text, kGroupCommentKey), std::vector<std::string>{c.Line});

      // The edition: the unchanged adapter's group and the added one's.
      TEditionChoices choices;
      choices.Comments = TEditionComments::IntoTexts;
      const auto r = Apply(choices);
      ASSERT_TRUE(r.Done) << r.Message;
      g = Groups();
      ASSERT_EQ(g.size(), 2u);
      for (size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(KeyValues(g[i].Text, kGroupNetAddressKey), std::vector<std::string>{i == 0 ? "10" : "30"});
        EXPECT_EQ(KeyValues(g[i].Text, kGroupCommentKey), std::vector<std::string>{c.Line});
        EXPECT_EQ(KeyValues(g[i].Text, kGroupAdapterCodeKey).size(), 1u);
      }
    }
  }
}

// The texts of every group as the database file holds them, byte for byte,
// by device and position: what the sqlite3 shell or another reader gets.
std::vector<std::string> RawGroupTexts(const std::string& Path) {
  std::vector<std::string> texts;
  sqlite3* db = nullptr;
  sqlite3_open_v2(Path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "SELECT CAST(text AS BLOB) FROM parameter_groups ORDER BY device_id, position", -1, &st,
                     nullptr);
  while (sqlite3_step(st) == SQLITE_ROW) {
    const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, 0));
    texts.emplace_back(bytes == nullptr ? "" : std::string(bytes, static_cast<size_t>(sqlite3_column_bytes(st, 0))));
  }
  sqlite3_finalize(st);
  sqlite3_close(db);
  return texts;
}

// Route 2's dial frame holds a NUL and a byte that is no text, and the
// comments hold bytes 00, 80..FF and CR LF, typed or as an older program
// left them in the image: after the add ("сохранять в базе") and the edition
// (with the GSM numbers), every group text in the file is valid UTF-8 on
// lines of their own, with one Comment each; the number that is no dial
// string is left out and said, the good one beside it is written.
TEST_F(SuiteEditionApply, EveryKeyTextIsOneLineOfValidUtf8) {
  std::string high;
  for (int b = 0x80; b <= 0xFF; ++b) high += static_cast<char>(b);
  const std::string comment = std::string("Узел\0 7", 11) + high + "\r\nNET_ADR=999";
  const std::string badNumber("55\0" "55\xC0", 6);
  for (bool typed : {true, false}) {
    SCOPED_TRACE(typed ? "typed" : "as left in the image");
    TOkv33042LKXEprom& e = MakeTwoDialling("89001234567", badNumber);
    for (int a : {0, 1}) {
      e.SetAdapterComment(a, typed ? comment : "");
      if (!typed) (*e.AdapterComments)[static_cast<size_t>(a)] = comment;
    }
    CarryAdapterComments(*session->Devices()->DeviceById(device->Id()), current, 0, 2);
    TEditionChoices choices;
    choices.Comments = TEditionComments::IntoTexts;
    choices.SaveGsmNumbers = true;
    const auto r = Apply(choices);
    ASSERT_TRUE(r.Done) << r.Message;
    EXPECT_EQ(r.GsmNumbers, (std::vector<std::string>{"89001234567", ""}));
    EXPECT_EQ(r.Notice, "Номера GSM-модемов, которые модем не наберёт, в \"Эльмарис\" не записаны:\nадаптер 2 «" +
                            e.GetAdapter(1)->Caption() + "»: после ATD байты 35 35 00 35 35 C0");
    const std::vector<std::string> texts = RawGroupTexts(path);
    ASSERT_EQ(texts.size(), 2u);
    for (size_t i = 0; i < texts.size(); ++i) {
      const std::string& text = texts[i];
      EXPECT_TRUE(IsValidUtf8(text)) << i;
      EXPECT_EQ(text.find('\0'), std::string::npos) << i;
      for (const std::string& line : TextLinesOf(text)) EXPECT_TRUE(IsPlainText(line)) << i << ": " << line;
      const std::vector<std::string> comments = KeyValues(text, kGroupCommentKey);
      ASSERT_EQ(comments.size(), 1u) << text;
      EXPECT_EQ(comments[0], OneLine(comment));
      EXPECT_EQ(KeyValues(text, kGroupNetAddressKey), std::vector<std::string>{i == 0 ? "10" : "30"});
      EXPECT_EQ(KeyValues(text, kGroupSimKey), i == 0 ? std::vector<std::string>{"89001234567"}
                                                      : std::vector<std::string>{});
    }
  }
}

// Group texts an earlier program damaged (a second NET_ADR, a section line,
// a second Comment and SIM) are mended by an edition that rewrites them:
// each key the program writes stands once, the section line goes, and the
// suite's own lines stay. Here an unchanged adapter gets its comment and a
// renamed one (a replacement by its own type) its keys.
TEST_F(SuiteEditionApply, ARewrittenGroupTextHoldsEachOfItsKeysOnce) {
  Make({29, 27});
  const std::string damaged =
      "AdapterCode=29\r\nNET_ADR=10\r\nComment=Котёл\r\n[PROPERTIES]\r\nNET_NUMBER=99\r\nNET_ADR=999\r\n"
      "Comment=старый\r\nSIM=1\r\nSIM=2\r\nX=1\r\n";
  for (int i : {0, 1}) {
    auto g = device->ParameterGroups()->GroupByIndex(i);
    g->SetText(damaged);
    g->Store();
  }
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters[1] = MakeAdapter(e, 27, 50);
  e.SetAdapterComment(0, "Котёл");
  TEditionChoices choices;
  choices.Comments = TEditionComments::IntoTexts;
  const auto r = Apply(choices);
  ASSERT_TRUE(r.Done) << r.Message;
  ASSERT_EQ(state->Changes.ReplacedCurrent.size(), 1u);
  const std::vector<std::string> texts = RawGroupTexts(path);
  ASSERT_EQ(texts.size(), 2u);
  for (size_t i = 0; i < texts.size(); ++i) {
    SCOPED_TRACE(i);
    const std::string& text = texts[i];
    EXPECT_EQ(KeyValues(text, kGroupNetAddressKey), std::vector<std::string>{i == 0 ? "10" : "50"});
    EXPECT_EQ(KeyValues(text, kGroupAdapterCodeKey).size(), 1u);
    EXPECT_EQ(KeyValues(text, kGroupCommentKey), std::vector<std::string>{i == 0 ? "Котёл" : ""});
    EXPECT_EQ(KeyValues(text, kGroupSimKey), std::vector<std::string>{"1"});
    EXPECT_EQ(KeyValues(text, "NET_NUMBER"), std::vector<std::string>{"99"});
    EXPECT_EQ(KeyValues(text, "X"), std::vector<std::string>{"1"});
    EXPECT_EQ(text.find('['), std::string::npos) << text;
  }
}

// GSM modem numbers go into SIM lines only with the box ticked.
TEST_F(SuiteEditionApply, SimOnlyWithTheBox) {
  for (bool box : {false, true}) {
    SCOPED_TRACE(box);
    MakeTwoDialling("89001234567", "8123");
    TEditionChoices choices;
    choices.SaveGsmNumbers = box;

    const auto r = Apply(choices);
    ASSERT_TRUE(r.Done) << r.Message;
    const auto g = Groups();
    ASSERT_EQ(g.size(), 2u);
    EXPECT_EQ(TextValue(g[0].Text, kGroupSimKey), box ? "89001234567" : "");
    EXPECT_EQ(TextValue(g[1].Text, kGroupSimKey), box ? "8123" : "");
    if (box) {
      EXPECT_EQ(r.GsmNumbers, (std::vector<std::string>{"89001234567", ""}));
    } else {
      for (const auto& x : g) EXPECT_EQ(x.Text.find("SIM="), std::string::npos);
    }
  }
}

// Two applies in a row (the parameter choice toggled each time) keep one
// measure per unit, with and without the suite's measures interface.
TEST_F(SuiteEditionApply, TwoAppliesKeepOneMeasurePerUnit) {
  for (bool optional : {true, false}) {
    SCOPED_TRACE(optional);
    Fresh(optional);
    Make({114});
    const auto measures = [&] { return TSqliteSuiteAdmin(path).Counts().Measures; };
    const auto first = measures();
    ASSERT_GT(first, 0);
    for (int round = 0; round < 2; ++round) {
      auto* a = dynamic_cast<TParametersAdapter*>(current.Eprom()->GetAdapter(0));
      a->Parameters[0].Selected = a->Parameters[0].Selected ? 0 : 1;
      const auto r = Apply();
      ASSERT_TRUE(r.Done) << r.Message;
      EXPECT_EQ(state->Changes.ChangedList.Count(), 1);
      EXPECT_EQ(measures(), first);
    }
  }
}

// A suite call failing midway (here the last one, the device's store), a
// replacement whose adapter lost its place or an image the build refuses:
// nothing stays, the stored image is the old one, the window's settings too,
// and the user is told why.
TEST_F(SuiteEditionApply, FailureMidwayLeavesTheSuiteAsItWas) {
  struct TCase {
    const char* Name;
    const char* Expect;
  };
  for (const TCase& c : {TCase{"suite error", "База данных комплекса отвергла изменение."},
                         TCase{"lost position", "не найдено место прибора"},
                         TCase{"refused build", "Образ конфигурации не построен: Образ конфигурации читается иначе, "
                                                "чем задано: база 1: количество записей 70000, читается 4464"}}) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Make({29, 27, 29, 27});
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters.erase(e.Adapters.begin() + 1);    // a deletion
    e.Adapters[2] = MakeAdapter(e, 114, 13);     // a replacement
    e.Adapters.push_back(MakeAdapter(e, 27, 50));  // an addition
    PutAllInBase0(current);
    if (std::string(c.Name) == "suite error") {
      ASSERT_TRUE(ExecOnFile(path, "CREATE TRIGGER t BEFORE UPDATE ON devices BEGIN SELECT RAISE(ABORT, 'planted'); END"));
    }
    const std::string before = DumpSuite(path);

    state = ReadEdition(*session, device->Id(), current);
    const std::string settings = state->Settings.GetText();
    ASSERT_EQ(state->Changes.ReplacedCurrent.size(), 1u);
    ASSERT_EQ(state->Changes.AddList.size(), 1u);
    ASSERT_EQ(state->Changes.DeleteList.size(), 1u);
    if (std::string(c.Name) == "lost position") {
      // The replaced adapter left the base after the list was made.
      TDatabaseDesc& d = current.Eprom()->Bases[0];
      d.AdapterMask[0] = static_cast<uint8_t>(d.AdapterMask[0] & ~(1 << 2));
    }
    if (std::string(c.Name) == "refused build") current.Eprom()->Bases[0].MaxRecords = 70000;
    TEditionApplyInput in = InputOf(*session, *state, current);
    in.Progress = &progress;
    progress.Log.clear();
    const auto r = ApplyEditionChanges(in);
    EXPECT_FALSE(r.Done);
    EXPECT_NE(r.Message.find(c.Expect), std::string::npos) << r.Message;
    EXPECT_EQ(r.Message.rfind("Изменения в \"Эльмарис\" не внесены", 0), 0u) << r.Message;
    EXPECT_EQ(DumpSuite(path), before);
    EXPECT_EQ(state->Settings.GetText(), settings);
    EXPECT_EQ(progress.Log.back(), "hide");
    // The session is usable afterwards.
    EXPECT_NO_THROW(session->Devices()->DeviceById(device->Id())->Reload());
  }
}

// Two copies of the program on one database file, each with its own
// connection, both read the same edition (six groups kept, a seventh adapter
// added). The copy that applies second finds the device changed since its
// list was built and is refused with that reason: the device stays as the
// first copy left it, with one group for the added adapter. The same when
// another program changed the device in between.
TEST_F(SuiteEditionApply, AnEditionOfADeviceChangedSinceItsListWasBuiltIsRefused) {
  struct TCase {
    const char* Name;
    std::function<void(TSuiteId)> Meanwhile;  // through a connection of its own
  };
  std::unique_ptr<TEditionState> other;
  const std::vector<TCase> cases = {
      {"another copy applied the same edition",
       [&](TSuiteId) {
         auto b = Login(path);
         other = ReadEdition(*b, device->Id(), current);
         const auto done = ApplyEditionChanges(InputOf(*b, *other, current));
         ASSERT_TRUE(done.Done) << done.Message;
       }},
      {"another program renamed a group",
       [&](TSuiteId id) {
         auto g = Login(path)->Devices()->DeviceById(id)->ParameterGroups()->GroupByIndex(2);
         g->SetName("Котёл 3");
         g->Store();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Make({29, 27, 29, 27, 29, 27});
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters.push_back(MakeAdapter(e, 27, 9));
    PutAllInBase0(current);
    state = ReadEdition(*session, device->Id(), current);
    ASSERT_EQ(state->Changes.AddList.size(), 1u);

    c.Meanwhile(device->Id());
    ExpectRefusedAsStale();
    if (other) {
      // The other copy's edition stands: seven groups, one per adapter, and
      // a fresh list finds nothing left to add or delete.
      const auto g = Groups();
      ASSERT_EQ(g.size(), 7u);
      for (int i = 0; i < 7; ++i) EXPECT_EQ(g[static_cast<size_t>(i)].Position, i);
      EXPECT_EQ(StoredImage(), CurrentImage());
      state = ReadEdition(*session, device->Id(), current);
      EXPECT_TRUE(state->Changes.AddList.empty());
      EXPECT_TRUE(state->Changes.DeleteList.empty());
      other.reset();
    }
  }
}

// An adapter replaced by another type, its new parameter 0 bound to old
// parameter 2; another program then deletes or renames the suite parameter
// that carries old parameter 2 before the apply. The binding the user
// confirmed can no longer be carried out as confirmed: the apply is refused
// as for any other change of the device, and the file stays as it was.
TEST_F(SuiteEditionApply, AnEditionWhoseBoundParameterChangedMeanwhileIsRefused) {
  struct TCase {
    const char* Name;
    std::function<void(ISuiteParameter&)> Meanwhile;  // through a connection of its own
  };
  const std::vector<TCase> cases = {
      {"deleted", [](ISuiteParameter& p) { p.Delete(); }},
      {"renamed",
       [](ISuiteParameter& p) {
         p.SetName("Тепло, ГДж");
         p.Store();
       }},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Fresh();
    Make({29, 29});
    const TSuiteId group = Groups()[1].Id;
    TOkv33042LKXEprom& e = *current.Eprom();
    e.Adapters[1] = MakeAdapter(e, 114, 11);
    PutAllInBase0(current);
    state = ReadEdition(*session, device->Id(), current);
    ASSERT_EQ(state->Changes.ReplacedCurrent.size(), 1u);
    state->Changes.Bindings[0].fill(-1);
    state->Changes.Bindings[0][0] = 2;

    {
      auto other = Login(path);
      auto p = other->Devices()->DeviceById(device->Id())->ParameterGroups()->GroupById(group)->Parameters()->ParameterByNumber(2);
      ASSERT_TRUE(p);
      c.Meanwhile(*p);
    }
    ExpectRefusedAsStale();
  }
}

// A process killed between two suite calls in the middle of an apply leaves
// the file exactly as it was before, and sound.
TEST_F(SuiteEditionApply, KilledMidwayLeavesTheFileAsItWas) {
  Make({29, 27, 29, 27, 29});
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Adapters.erase(e.Adapters.begin() + 1);
  e.Adapters[1] = MakeAdapter(e, 114, 12);
  e.Adapters.push_back(MakeAdapter(e, 27, 50));
  PutAllInBase0(current);
  const std::string before = DumpSuite(path);
  session.reset();

  int pipe_[2];
  ASSERT_EQ(pipe(pipe_), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_[0]);
    try {
      auto s = Login(path);
      auto st = ReadEdition(*s, device->Id(), current);
      TRecordingProgress p;
      // Stop for good after a group was added, with deletions done.
      p.OnStep = [&](const std::string& stage, int) {
        if (stage != "Добавление групп параметров") return;
        const char byte = 1;
        if (write(pipe_[1], &byte, 1) != 1) _exit(3);
        for (;;) pause();
      };
      TEditionApplyInput in = InputOf(*s, *st, current);
      in.Progress = &p;
      ApplyEditionChanges(in);
    } catch (...) {
    }
    _exit(2);
  }
  close(pipe_[1]);
  char byte = 0;
  ASSERT_EQ(read(pipe_[0], &byte, 1), 1) << "the child ended before the stop";
  close(pipe_[0]);
  ASSERT_EQ(kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(IntegrityCheck(path), "ok");
  EXPECT_EQ(DumpSuite(path), before);
  // And the same apply goes through afterwards.
  session = Login(path);
  device = session->Devices()->DeviceById(device->Id());
  const auto r = Apply({}, false, [](TChangeList& c) {
    for (auto& t : c.Bindings) t.fill(-1);
  });
  EXPECT_TRUE(r.Done) << r.Message;
  EXPECT_EQ(Groups().size(), 5u);
  EXPECT_EQ(StoredImage(), CurrentImage());
}

}  // namespace
