// Which base a suite device stands for, over generated layouts: every
// history of up to two changes of the bases (one removed, one inserted, one
// moved to another number, one polled otherwise, one of another type, half
// of one base's adapters moved into another), applied to three bases and to
// two bases over the same adapters. The history says what became of each
// base; every device is then tried through the edition (both operations) and
// the sort. Where two histories give the same layout, nothing can tell them
// apart, and the program may take either, as long as it takes one whole.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <map>
#include <set>

#include "app/database_description.h"
#include "editions/lk_image_generator.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/device_base.h"
#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_devices.h"
#include "suite/suite_edition.h"
#include "suite_edition_fixture.h"
#include "suite_fixture.h"

namespace generated_layouts {

constexpr uint8_t kDay = 2, kHour = 3, kMinute = 4;

struct TBase {
  uint8_t Type = kBasePeriodic;
  uint8_t Code = 1;  // polls per period
  uint8_t Unit = kMinute;
  std::vector<int> Members;
  int Was = -1;  // the base of the first layout it is; -1 for one inserted
  bool SameSchedule(const TBase& B) const { return Type == B.Type && Code == B.Code && Unit == B.Unit; }
  bool operator==(const TBase& B) const { return SameSchedule(B) && Members == B.Members; }
};
using TLayout = std::vector<TBase>;

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<int> kEven = {0, 2, 4, 6, 8};
const std::vector<int> kOdd = {1, 3, 5, 7, 9};

struct TStart {
  const char* Name;
  TLayout Bases;
};

std::vector<TStart> Starts() {
  return {
      {"ThreeBases",
       {{kBasePeriodic, 1, kMinute, kAll, 0}, {kBasePeriodic, 1, kHour, kEven, 1}, {kBasePeriodic, 1, kDay, kOdd, 2}}},
      {"TwoBasesOverTheSameAdapters", {{kBasePeriodic, 1, kHour, kAll, 0}, {kBasePeriodic, 1, kDay, kAll, 1}}},
  };
}

// One change of a layout; false where it does not apply.
struct TOp {
  std::string Name;
  std::function<bool(TLayout&)> Apply;
};

std::string N(size_t I) { return std::to_string(I + 1); }

std::vector<TOp> Ops() {
  std::vector<TOp> ops;
  for (size_t i = 0; i < 4; ++i) {
    ops.push_back({"base " + N(i) + " removed", [i](TLayout& L) {
                     if (i >= L.size()) return false;
                     L.erase(L.begin() + static_cast<std::ptrdiff_t>(i));
                     return !L.empty();
                   }});
    ops.push_back({"a base of the even adapters every 10 minutes inserted as " + N(i), [i](TLayout& L) {
                     if (i > L.size()) return false;
                     L.insert(L.begin() + static_cast<std::ptrdiff_t>(i), TBase{kBasePeriodic, 10, kMinute, kEven, -1});
                     return true;
                   }});
    for (size_t j = 0; j < 4; ++j) {
      if (j == i) continue;
      ops.push_back({"base " + N(i) + " moved to number " + N(j), [i, j](TLayout& L) {
                       if (i >= L.size() || j >= L.size()) return false;
                       const TBase b = L[i];
                       L.erase(L.begin() + static_cast<std::ptrdiff_t>(i));
                       L.insert(L.begin() + static_cast<std::ptrdiff_t>(j), b);
                       return true;
                     }});
      ops.push_back({"half the adapters of base " + N(i) + " moved into base " + N(j), [i, j](TLayout& L) {
                       if (i >= L.size() || j >= L.size() || L[i].Members.size() < 2) return false;
                       std::vector<int>& from = L[i].Members;
                       const std::vector<int> moved(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(from.size() / 2));
                       from.erase(from.begin(), from.begin() + static_cast<std::ptrdiff_t>(moved.size()));
                       std::vector<int>& to = L[j].Members;
                       for (int a : moved)
                         if (std::find(to.begin(), to.end(), a) == to.end()) to.push_back(a);
                       std::sort(to.begin(), to.end());
                       return true;
                     }});
    }
    ops.push_back({"base " + N(i) + " polled as the next base", [i](TLayout& L) {
                     if (i >= L.size() || L.size() < 2) return false;
                     const TBase& next = L[(i + 1) % L.size()];
                     if (next.Code == L[i].Code && next.Unit == L[i].Unit) return false;
                     L[i].Code = next.Code;
                     L[i].Unit = next.Unit;
                     return true;
                   }});
    ops.push_back({"base " + N(i) + " polled every 10 minutes", [i](TLayout& L) {
                     if (i >= L.size() || (L[i].Code == 10 && L[i].Unit == kMinute)) return false;
                     L[i].Code = 10;
                     L[i].Unit = kMinute;
                     return true;
                   }});
    ops.push_back({"base " + N(i) + " of the other type", [i](TLayout& L) {
                     if (i >= L.size()) return false;
                     L[i].Type = L[i].Type == kBasePeriodic ? kBaseArchive : kBasePeriodic;
                     return true;
                   }});
  }
  return ops;
}

// What became of one base of the first layout.
enum class TFate { Own, Changed, Renumbered, Moved, Removed };

struct TOutcome {
  TFate Fate = TFate::Own;
  int Base = -1;  // the base of the new layout it is now; -1 removed
  bool operator==(const TOutcome&) const = default;
  auto operator<=>(const TOutcome&) const = default;
};
using TTruth = std::vector<TOutcome>;

TTruth TruthOf(const TLayout& First, const TLayout& Now) {
  TTruth t;
  for (size_t s = 0; s < First.size(); ++s) {
    TOutcome o{TFate::Removed, -1};
    for (size_t c = 0; c < Now.size(); ++c)
      if (Now[c].Was == static_cast<int>(s)) {
        const bool same = Now[c].SameSchedule(First[s]);
        o.Base = static_cast<int>(c);
        o.Fate = c == s ? (same ? TFate::Own : TFate::Changed) : (same ? TFate::Renumbered : TFate::Moved);
      }
    t.push_back(o);
  }
  return t;
}

// The fewest changes that make Now out of First with the bases paired as
// Taken says (each base of First to the base of Now it is, or none): a base
// removed or inserted, polled otherwise or of another type is one change;
// one move of adapters changes at most two bases; a base moved to another
// number is one change, while those that only shift with it are none.
// -1 where Taken pairs two bases of First with one base of Now.
int ChangesOf(const TLayout& First, const TLayout& Now, const TTruth& Taken) {
  std::vector<bool> claimed(Now.size(), false);
  int changes = 0, members = 0;
  std::vector<int> order;  // the new numbers, in the old order
  for (size_t s = 0; s < First.size(); ++s) {
    const int c = Taken[s].Base;
    if (c < 0) {
      ++changes;
      continue;
    }
    if (claimed[static_cast<size_t>(c)]) return -1;
    claimed[static_cast<size_t>(c)] = true;
    const TBase& was = First[s];
    const TBase& now = Now[static_cast<size_t>(c)];
    changes += (was.Type != now.Type) + (was.Code != now.Code || was.Unit != now.Unit);
    members += was.Members != now.Members;
    order.push_back(c);
  }
  changes += static_cast<int>(std::count(claimed.begin(), claimed.end(), false));
  changes += (members + 1) / 2;
  // Bases outside the longest run already in order were moved.
  std::vector<int> run(order.size(), 1);
  int longest = 0;
  for (size_t i = 0; i < order.size(); ++i) {
    for (size_t j = 0; j < i; ++j)
      if (order[j] < order[i]) run[i] = std::max(run[i], run[j] + 1);
    longest = std::max(longest, run[i]);
  }
  return changes + static_cast<int>(order.size()) - longest;
}

// The layout as the controller sees it: no history in it.
std::string Seen(const TLayout& L) {
  std::string s;
  for (const TBase& b : L) {
    s += std::to_string(b.Type) + "/" + std::to_string(b.Code) + "/" + std::to_string(b.Unit) + ":";
    for (int a : b.Members) s += std::to_string(a) + ",";
    s += ";";
  }
  return s;
}

struct THistory {
  std::string Name;
  TLayout Now;
  int Changes = 0;
};

// Every history of up to two changes that leaves a layout the controller
// can hold (at most 8 bases, none empty).
std::vector<THistory> Histories(const TLayout& First) {
  const std::vector<TOp> ops = Ops();
  std::vector<THistory> out;
  for (size_t a = 0; a < ops.size(); ++a) {
    TLayout one = First;
    if (!ops[a].Apply(one)) continue;
    out.push_back({ops[a].Name, one, 1});
    for (size_t b = 0; b < ops.size(); ++b) {
      TLayout two = one;
      if (!ops[b].Apply(two) || two.size() > kLKBaseCount) continue;
      out.push_back({ops[a].Name + ", then " + ops[b].Name, two, 2});
    }
  }
  return out;
}

void Lay(TOkv33042LKEprom& E, const TDatabaseDesc& Model, const TLayout& Bases) {
  const size_t maskBytes = Model.AdapterMask.size();
  for (size_t b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& d = E.Bases[b];
    d = Model;
    if (b >= Bases.size()) {
      d.DatabaseType = kBaseUnused;
      continue;
    }
    d.DatabaseType = Bases[b].Type;
    d.PeriodCode = Bases[b].Code;
    d.PeriodUnit = Bases[b].Unit;
    d.AdapterMask.assign(maskBytes, 0);
    for (int a : Bases[b].Members) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    d.MaxAdapters = Bases[b].Members.back() + 1;
  }
}

std::string CopyOf(const std::string& Path, const std::string& To) {
  std::filesystem::remove(To);
  if (!suite_fixture::ExecOnFile(Path, "VACUUM INTO '" + To + "'")) throw std::runtime_error("copy");
  return To;
}

int BaseNumOf(ISuiteSession& Session, TSuiteId Device) {
  TMemIniFileEx ini;
  ini.SetText(Session.Devices()->DeviceById(Device)->SettingsText());
  return static_cast<int>(ini.ReadInteger(kPropertiesSection, "BASE_NUM", -1));
}

std::string Quoted(const TDatabaseDesc& D) { return "«" + DescribeDatabase(D, 0) + "»"; }

bool Has(const std::string& Text, const std::string& Part) { return Text.find(Part) != std::string::npos; }

std::string FateName(const TOutcome& O) {
  switch (O.Fate) {
    case TFate::Own: return "own";
    case TFate::Changed: return "changed in place";
    case TFate::Renumbered: return "renumbered to " + N(static_cast<size_t>(O.Base));
    case TFate::Moved: return "renumbered and polled otherwise, to " + N(static_cast<size_t>(O.Base));
    case TFate::Removed: return "removed";
  }
  return {};
}

std::string TruthName(const TTruth& T) {
  std::string s;
  for (size_t d = 0; d < T.size(); ++d) s += (d ? ", D" : "D") + N(d) + " " + FateName(T[d]);
  return s;
}

struct TParam {
  int Start = 0;
  std::string First;  // the first change of the histories this test tries; empty: the histories of none
};

class DeviceBaseLayouts : public ::testing::TestWithParam<TParam> {};

// What the edition told of one device, read back as an outcome, with its
// words checked against the layouts they name; nullopt where the words are
// wrong (the failure says which).
std::optional<TOutcome> ReadEdition(TEditionLoad R, const std::string& Said, const TEditionState& State, int Base,
                                    const TOkv33042LKXEprom& Stored, const TOkv33042LKXEprom& Current) {
  const std::string n = N(static_cast<size_t>(Base));
  const std::string mine = "Устройство создано для базы " + n + " " + Quoted(Stored.Bases[static_cast<size_t>(Base)]);
  switch (R) {
    case TEditionLoad::Built:
      if (State.BaseIndex != Base || State.StoredBase != -1) {
        ADD_FAILURE() << "built against base " << State.BaseIndex + 1;
        return std::nullopt;
      }
      return TOutcome{TFate::Own, Base};
    case TEditionLoad::BaseChanged: {
      const std::string now = Quoted(Current.Bases[static_cast<size_t>(Base)]);
      if (!Has(Said, mine) || !Has(Said, "база " + n + " открытой конфигурации теперь другая: " + now) ||
          !Has(Said, "Изменить устройство по ней?")) {
        ADD_FAILURE() << "the words of a base changed in place: " << Said;
        return std::nullopt;
      }
      return TOutcome{TFate::Changed, Base};
    }
    case TEditionLoad::BaseMoved: {
      const int to = State.MovedTo;
      if (to < 0 || to >= kLKBaseCount || to == Base) {
        ADD_FAILURE() << "follows into base " << to + 1;
        return std::nullopt;
      }
      const std::string k = N(static_cast<size_t>(to));
      const TDatabaseDesc& into = Current.Bases[static_cast<size_t>(to)];
      const TDatabaseDesc& was = Stored.Bases[static_cast<size_t>(Base)];
      const bool same = into.DatabaseType == was.DatabaseType && into.PeriodCode == was.PeriodCode &&
                        into.PeriodUnit == was.PeriodUnit;
      const bool tellsHow = Has(Said, "теперь другая: " + Quoted(into));
      if (!Has(Said, mine) || !Has(Said, "в открытой конфигурации эти приборы в базе " + k) ||
          !Has(Said, "Изменить устройство по базе " + k + "?") ||
          !Has(Said, "устройство будет числиться за базой " + k + ".") || tellsHow == same) {
        ADD_FAILURE() << "the words of a follow into base " << k << (same ? ", polled alike: " : ", polled otherwise: ")
                      << Said;
        return std::nullopt;
      }
      return TOutcome{same ? TFate::Renumbered : TFate::Moved, to};
    }
    case TEditionLoad::BaseNotFound: {
      const TDatabaseDesc& at = Current.Bases[static_cast<size_t>(Base)];
      const std::string there = at.DatabaseType == kBaseUnused
                                    ? "в открытой конфигурации база " + n + " не используется"
                                    : "база " + n + " открытой конфигурации — ";
      if (!Has(Said, mine) || !Has(Said, there) || !Has(Said, "база устройства удалена") ||
          (at.DatabaseType != kBaseUnused && !Has(Said, Quoted(at)))) {
        ADD_FAILURE() << "the words of a refusal: " << Said;
        return std::nullopt;
      }
      return TOutcome{TFate::Removed, -1};
    }
    default:
      ADD_FAILURE() << "edition result " << static_cast<int>(R) << ": " << Said;
      return std::nullopt;
  }
}

TEST_P(DeviceBaseLayouts, EveryDeviceFollowsOnlyItsOwnBaseInWordsThatNameWhatChanged) {
  const TStart start = Starts()[static_cast<size_t>(GetParam().Start)];
  const TLayout& first = start.Bases;
  // What every layout may stand for: the truths of all histories that give it.
  std::map<std::string, std::set<TTruth>> meanings;
  const std::vector<THistory> all = Histories(first);
  meanings[Seen(first)].insert(TruthOf(first, first));
  for (const THistory& h : all) meanings[Seen(h.Now)].insert(TruthOf(first, h.Now));
  std::vector<THistory> mine;
  if (GetParam().First.empty())
    mine.push_back({"nothing changed", first, 0});
  else
    for (const THistory& h : all)
      if (h.Name.rfind(GetParam().First, 0) == 0 &&
          (h.Name.size() == GetParam().First.size() || h.Name.compare(GetParam().First.size(), 7, ", then ") == 0))
        mine.push_back(h);
  ASSERT_FALSE(mine.empty());

  suite_fixture::TTempDir dir;
  const std::string path = suite_fixture::MakeDatabase(dir);
  auto session = suite_fixture::Login(path);
  TOkv33042LKX before;
  edition_fixture::MakeController(before, std::vector<int>(10, 1));
  const TDatabaseDesc model = before.Eprom()->Bases[0];
  Lay(*before.Eprom(), model, first);
  std::vector<TSuiteId> devices;
  for (size_t b = 0; b < first.size(); ++b)
    devices.push_back(
        edition_fixture::CreateDevice(*session, before, "D" + N(b), static_cast<int>(b))->Id());

  for (const THistory& h : mine) {
    SCOPED_TRACE(h.Name);
    TOkv33042LKX current;
    current.Eprom()->Assign(*before.Eprom());
    Lay(*current.Eprom(), model, h.Now);
    const std::set<TTruth>& truths = meanings[Seen(h.Now)];
    std::string may;
    for (const TTruth& t : truths) may += "\n  " + TruthName(t);

    TTruth taken(devices.size());
    std::vector<std::string> questions(devices.size()), told(devices.size());
    bool readable = true;
    const suite_fixture::TSuiteFileBytes file = suite_fixture::SuiteFileBytes(path);
    for (size_t d = 0; d < devices.size(); ++d) {
      const int base = static_cast<int>(d);
      SCOPED_TRACE("D" + N(d));
      std::optional<TOutcome> seen;
      for (const bool deletion : {false, true}) {
        SCOPED_TRACE(deletion ? "«удаление»" : "«замена и добавление»");
        TEditionState state;
        std::string said;
        const TEditionLoad r = LoadEditionState(session.get(), devices[d], base, deletion, current, state, said);
        EXPECT_TRUE(suite_fixture::SuiteFileHolds(path, file)) << "the suite file changed";
        const std::optional<TOutcome> o = ReadEdition(r, said, state, base, *before.Eprom(), *current.Eprom());
        if (!o) {
          readable = false;
          continue;
        }
        if (seen) EXPECT_EQ(*seen, *o) << "the two operations decided otherwise";
        seen = o;
        if (r == TEditionLoad::BaseChanged || r == TEditionLoad::BaseMoved) {
          questions[d] = said;
          // «Да»: the list is built against the base the question named.
          TEditionState yes;
          std::string again;
          const TEditionLoad built =
              LoadEditionState(session.get(), devices[d], base, deletion, current, yes, again, said);
          EXPECT_TRUE(suite_fixture::SuiteFileHolds(path, file)) << "the suite file changed";
          EXPECT_EQ(built, TEditionLoad::Built) << again;
          EXPECT_EQ(yes.BaseIndex, o->Base);
        }
        if (r != TEditionLoad::Built) told[d] = said.substr(0, said.find(" Изменить устройство"));
      }
      if (seen) taken[d] = *seen;
    }
    // What the history did; or, where the layout cannot tell it, another
    // pairing of the bases that explains it with no more changes.
    if (readable && truths.count(taken) == 0) {
      const int changes = ChangesOf(first, h.Now, taken);
      EXPECT_TRUE(changes >= 0 && changes <= h.Changes)
          << "taken: " << TruthName(taken) << " (" << changes << " changes)\nthe layout may stand for:" << may;
      if (changes >= 0 && changes <= h.Changes)
        std::printf("cannot tell apart: %s | %s | taken: %s | history: %s\n", start.Name, h.Name.c_str(),
                    TruthName(taken).c_str(), may.c_str());
    }

    // "Сортировать адаптеры", on a copy: the same decision in the same
    // words, asked only where the sort would go through on «Да».
    SCOPED_TRACE("«Сортировать адаптеры»");
    const std::string copy = CopyOf(path, dir / "sort.db");
    auto sorting = suite_fixture::Login(copy);
    for (size_t d = 0; d < devices.size(); ++d) {
      SCOPED_TRACE("D" + N(d));
      const int base = static_cast<int>(d);
      const suite_fixture::TSuiteFileBytes file = suite_fixture::SuiteFileBytes(copy);
      std::string said;
      const TReorderResult r = ReorderSuiteGroups(*sorting, devices[d], base, current, &said);
      if (r == TReorderResult::Done) {
        EXPECT_EQ(taken[d].Fate, TFate::Own);
        continue;
      }
      EXPECT_TRUE(suite_fixture::SuiteFileHolds(copy, file)) << "the suite file changed";
      switch (taken[d].Fate) {
        case TFate::Own:
          EXPECT_TRUE(r == TReorderResult::CountDiffers || r == TReorderResult::NoMatch) << static_cast<int>(r);
          break;
        case TFate::Removed:
          EXPECT_EQ(r, TReorderResult::BaseRefused);
          EXPECT_EQ(said, told[d]);
          break;
        default:
          if (r == TReorderResult::CountDiffers || r == TReorderResult::NoMatch) break;  // refused before asking
          EXPECT_EQ(r, TReorderResult::BaseAsked);
          EXPECT_EQ(said.substr(0, said.find(" Сортировать группы устройства")), told[d]);
          // «Да» goes through.
          EXPECT_EQ(ReorderSuiteGroups(*sorting, devices[d], base, current, nullptr, said), TReorderResult::Done);
          EXPECT_EQ(BaseNumOf(*sorting, devices[d]), taken[d].Base);
          break;
      }
    }
  }
}

// A 3304.2LK image with ten adapters, laid out as First.
void MakeLKImage(TOkv33042LKEprom& E, const TLayout& First) {
  std::mt19937 rng(7);
  lk_images::TLKImageShape shape;
  shape.Adapters = 0;
  lk_images::FillRandomLK(E, rng, shape);
  E.ClearAdapters();
  for (int i = 0; i < 10; ++i) {
    TOkv33042SeriesAdapter& a = lk_images::AddRandomAdapter(E, rng, 1, 0);
    a.SetAddress(static_cast<uint32_t>(10 + i));
    a.UpdateCaption();
  }
  E.AdapterCount = 10;
  const TDatabaseDesc model = E.Bases[0];
  Lay(E, model, First);
}

// The matching reads nothing of the edition but the bases and their
// adapters: a 3304.2LK image is decided as the 3304.2LKX image of the same
// layout (whose decisions the table above holds against every history).
TEST(DeviceBaseLayoutsLK, ALKImageIsDecidedAsTheLKXImageOfTheSameLayout) {
  for (const TStart& start : Starts()) {
    TOkv33042LKEprom lkBefore;
    MakeLKImage(lkBefore, start.Bases);
    TOkv33042LKX lkx;
    edition_fixture::MakeController(lkx, std::vector<int>(10, 1));
    const TDatabaseDesc model = lkx.Eprom()->Bases[0];
    Lay(*lkx.Eprom(), model, start.Bases);
    // Every single change, and every second change after the first base
    // was removed (the issue's own layouts are among them).
    std::vector<THistory> some = {{"nothing changed", start.Bases, 0}};
    for (const THistory& h : Histories(start.Bases))
      if (h.Changes == 1 || h.Name.rfind("base 1 removed, then ", 0) == 0) some.push_back(h);
    TOkv33042LKEprom lkNow;
    lkNow.Assign(lkBefore);
    TOkv33042LKXEprom lkxNow;
    lkxNow.Assign(*lkx.Eprom());
    for (const THistory& h : some) {
      SCOPED_TRACE(std::string(start.Name) + ": " + h.Name);
      Lay(lkNow, lkBefore.Bases[0], h.Now);
      Lay(lkxNow, model, h.Now);
      for (int d = 0; d < static_cast<int>(start.Bases.size()); ++d) {
        const TDeviceBase lk = DecideDeviceBase(lkNow, lkBefore, d, true);
        const TDeviceBase x = DecideDeviceBase(lkxNow, *lkx.Eprom(), d, true);
        EXPECT_EQ(lk.Kind, x.Kind) << "D" << d + 1 << ": " << lk.Text << "\n" << x.Text;
        EXPECT_EQ(lk.Base, x.Base) << "D" << d + 1;
      }
    }
  }
}

std::vector<TParam> Params() {
  std::vector<TParam> out;
  const std::vector<TStart> starts = Starts();
  for (size_t s = 0; s < starts.size(); ++s) {
    out.push_back({static_cast<int>(s), ""});
    for (const TOp& op : Ops()) {
      TLayout l = starts[s].Bases;
      if (op.Apply(l)) out.push_back({static_cast<int>(s), op.Name});
    }
  }
  return out;
}

INSTANTIATE_TEST_SUITE_P(Generated, DeviceBaseLayouts, ::testing::ValuesIn(Params()), [](const auto& Info) {
  std::string name = std::string(Starts()[static_cast<size_t>(Info.param.Start)].Name) + "_" +
                     (Info.param.First.empty() ? std::string("nothing changed") : Info.param.First);
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace generated_layouts
