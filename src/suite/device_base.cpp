#include "suite/device_base.h"

#include <algorithm>
#include <array>
#include <bit>
#include <optional>
#include <unordered_map>
#include <vector>

#include "app/database_description.h"
#include "editions/okv33042_lk_eprom.h"
#include "suite/suite_edition.h"

namespace {

using TAdapters = std::vector<TEditionAdapter>;
using TBaseAdapters = std::array<TAdapters, kLKBaseCount>;

bool InUse(const TDatabaseDesc& D) { return D.DatabaseType != kBaseUnused; }

// Whether two descriptors describe the same kind of base, polled alike.
bool SameSchedule(const TDatabaseDesc& A, const TDatabaseDesc& B) {
  return A.DatabaseType == B.DatabaseType && A.PeriodCode == B.PeriodCode && A.PeriodUnit == B.PeriodUnit;
}

TBaseAdapters AdaptersOfBases(const TOkv33042LKEprom& Eprom) {
  TBaseAdapters out;
  for (int b = 0; b < kLKBaseCount; ++b)
    if (InUse(Eprom.Bases[static_cast<size_t>(b)])) out[static_cast<size_t>(b)] = EditionAdaptersOfBase(Eprom, b);
  return out;
}

// How many of Was's adapters Now keeps (each matched once).
size_t KeptAdapters(const TAdapters& Was, const TAdapters& Now) {
  std::vector<bool> taken(Now.size(), false);
  size_t kept = 0;
  for (const TEditionAdapter& s : Was)
    for (size_t c = 0; c < Now.size(); ++c)
      if (!taken[c] && SameAdapter(s, Now[c])) {
        taken[c] = true;
        ++kept;
        break;
      }
  return kept;
}

// How far Now is from Was: the adapters it lacks and those it has besides.
size_t Distance(const TAdapters& Was, const TAdapters& Now) {
  const size_t kept = KeptAdapters(Was, Now);
  return Was.size() - kept + Now.size() - kept;
}

// How the bases of the device's image stand in the open configuration: each
// stored base paired with at most one current base, each current base with
// at most one stored base.
struct TBaseMap {
  std::array<int, kLKBaseCount> Place;   // stored base: the current base it is now; -1 removed
  std::array<int, kLKBaseCount> Holder;  // current base: the stored base it is; -1 new
};

// An explanation of the new layout is a pairing of the stored bases with the
// current ones; it costs the changes it takes, each kChange: a base removed
// or inserted; a base polled otherwise, or of another type; a base moved to
// another number (those that only shift as a base is taken out or put in
// before them keep their order and cost nothing); and adapters moved from
// one base into another, which change two bases at once, so every two bases
// holding other adapters cost one change. Between explanations of as many
// changes, the one that keeps more bases of the device's image comes first
// (its device is then asked, in words that say what changed, rather than
// refused), then the one that keeps bases at their numbers and adapters in
// their bases: a little more for each base lost, each base under another
// number and each adapter more or less. The little costs of all 8 bases
// together stay below one change.
constexpr size_t kChange = 10000;
constexpr size_t kLostCost = 1000;
constexpr size_t kNumberCost = 10;
constexpr size_t kMostAdapterCost = 99;

// Whether Now may be Was at all: at its number and polled alike whatever
// became of its adapters; anywhere else only while it keeps some of them.
bool MayPair(const TDatabaseDesc& Was, const TDatabaseDesc& Now, bool SameNumber, const TAdapters& A,
             const TAdapters& B) {
  return (SameNumber && SameSchedule(Was, Now)) || KeptAdapters(A, B) > 0;
}

struct TPairCost {
  size_t Cost = 0;       // its changes of type and schedule, and the little costs
  bool Members = false;  // it holds other adapters
};

TPairCost PairCost(const TDatabaseDesc& Was, const TDatabaseDesc& Now, bool SameNumber, const TAdapters& A,
                   const TAdapters& B) {
  const size_t distance = Distance(A, B);
  return {std::min(distance, kMostAdapterCost) + (SameNumber ? 0 : kNumberCost) +
              (Was.DatabaseType != Now.DatabaseType ? kChange : 0) +
              (Was.PeriodCode != Now.PeriodCode || Was.PeriodUnit != Now.PeriodUnit ? kChange : 0),
          distance != 0};
}

// All the bases at once: the explanation of the fewest changes, every
// pairing tried (there are at most 8 bases a side). Deciding one base at a
// time lets a base lost from view take another's place; taken together, a
// base renumbered and polled otherwise is still found, and a removed base
// finds nothing. On equal cost a base stays itself at its own number rather
// than be taken for one removed and another inserted.
class TBaseMatcher {
 public:
  TBaseMatcher(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, const TBaseAdapters& Now,
               const TBaseAdapters& Was) {
    for (int s = 0; s < kLKBaseCount; ++s) {
      stored_[static_cast<size_t>(s)] = InUse(Stored.Bases[static_cast<size_t>(s)]);
      for (int c = 0; c < kLKBaseCount; ++c) {
        const TDatabaseDesc& was = Stored.Bases[static_cast<size_t>(s)];
        const TDatabaseDesc& now = Current.Bases[static_cast<size_t>(c)];
        const TAdapters& a = Was[static_cast<size_t>(s)];
        const TAdapters& b = Now[static_cast<size_t>(c)];
        if (InUse(was) && InUse(now) && MayPair(was, now, s == c, a, b))
          pairs_[Pair(s, c)] = PairCost(was, now, s == c, a, b);
      }
    }
    for (int c = 0; c < kLKBaseCount; ++c)
      if (InUse(Current.Bases[static_cast<size_t>(c)])) current_ |= 1 << c;
  }

  TBaseMap Map() {
    TBaseMap map;
    map.Place.fill(-1);
    map.Holder.fill(-1);
    TState at;
    for (int s = 0; s < kLKBaseCount; ++s) {
      Best(s, at);
      const TStep step = known_.at(Index(s, at)).Step;
      if (step.Base >= 0) {
        map.Place[static_cast<size_t>(s)] = step.Base;
        map.Holder[static_cast<size_t>(step.Base)] = s;
      }
      at = step.Next;
    }
    return map;
  }

 private:
  static constexpr int kMasks = 1 << kLKBaseCount;
  // Stored bases before s: the current bases they took, whether an odd
  // number of them hold other adapters, and the last current base of those
  // kept in order (+1; 0 for none).
  struct TState {
    int Taken = 0;
    int Odd = 0;
    int Last = 0;
  };
  struct TStep {
    int Base = -1;  // the current base stored base s is; -1 none
    TState Next;
  };
  static size_t Pair(int S, int C) { return static_cast<size_t>(S * kLKBaseCount + C); }
  static size_t Index(int S, const TState& T) {
    return ((static_cast<size_t>(S) * kMasks + static_cast<size_t>(T.Taken)) * 2 + static_cast<size_t>(T.Odd)) *
               (kLKBaseCount + 1) +
           static_cast<size_t>(T.Last);
  }

  // The least cost of stored bases S.. from state T.
  size_t Best(int S, const TState& T) {
    if (S == kLKBaseCount)
      return kChange * static_cast<size_t>(std::popcount(static_cast<unsigned>(current_ & ~T.Taken)));
    const size_t at = Index(S, T);
    if (const auto known = known_.find(at); known != known_.end()) return known->second.Best;
    // Not paired: removed, when it was in use.
    size_t best = Best(S + 1, T) + (stored_[static_cast<size_t>(S)] ? kChange + kLostCost : 0);
    TStep step{-1, T};
    const auto consider = [&](int C, bool InOrder) {
      const std::optional<TPairCost>& pair = pairs_[Pair(S, C)];
      TState next{T.Taken | 1 << C, T.Odd, InOrder ? C + 1 : T.Last};
      size_t cost = pair->Cost + (InOrder ? 0 : kChange);
      if (pair->Members) {
        cost += T.Odd != 0 ? 0 : kChange;
        next.Odd = 1 - T.Odd;
      }
      cost += Best(S + 1, next);
      // On a tie the first tried stays: its own number before the others.
      if (cost < best || (cost == best && step.Base < 0 && C == S)) {
        best = cost;
        step = {C, next};
      }
    };
    for (int i = 0; i < kLKBaseCount; ++i) {
      const int c = i == 0 ? S : (i <= S ? i - 1 : i);  // its own number first
      if (!pairs_[Pair(S, c)] || (T.Taken & 1 << c) != 0) continue;
      if (c + 1 > T.Last) consider(c, true);
      consider(c, false);
    }
    known_[at] = {best, step};
    return best;
  }

  std::array<bool, kLKBaseCount> stored_{};
  int current_ = 0;
  std::array<std::optional<TPairCost>, kLKBaseCount * kLKBaseCount> pairs_{};
  // The states the search has reached, by Index. Only bases in use lead
  // anywhere, so it reaches few of the states a table would hold room for,
  // and a table of them all cost more to clear than the search itself.
  struct TKnown {
    size_t Best = 0;
    TStep Step;
  };
  std::unordered_map<size_t, TKnown> known_;
};

TBaseMap MapBases(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, const TBaseAdapters& Now,
                  const TBaseAdapters& Was) {
  return TBaseMatcher(Current, Stored, Now, Was).Map();
}

std::string CaptionsOf(const TAdapters& Adapters) {
  std::string text;
  const size_t shown = std::min<size_t>(Adapters.size(), 3);
  for (size_t i = 0; i < shown; ++i) text += (i == 0 ? "«" : ", «") + Adapters[i].Caption + "»";
  if (Adapters.size() > shown) text += " и ещё " + std::to_string(Adapters.size() - shown);
  return text;
}

std::string Described(const TDatabaseDesc& Desc) { return "«" + DescribeDatabase(Desc, 0) + "»"; }

std::string Number(int Base) { return std::to_string(Base + 1); }

}  // namespace

TDeviceBase DecideDeviceBase(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, int Base,
                             bool HasGroups) {
  TDeviceBase d;
  d.Base = Base;
  if (!HasGroups || Base < 0 || Base >= kLKBaseCount) return d;
  const auto base = static_cast<size_t>(Base);
  const std::string n = Number(Base);
  const TDatabaseDesc& mine = Stored.Bases[base];
  d.Kind = TDeviceBaseKind::Refused;
  if (!InUse(mine)) {
    d.Text = "В конфигурации, сохранённой в устройстве, база " + n +
             " не используется: устройство создано не для неё. Группы устройства не изменены; выберите базу, для "
             "которой оно создано, или удалите устройство и добавьте его заново";
    return d;
  }
  const TBaseAdapters now = AdaptersOfBases(Current);
  const TBaseAdapters was = AdaptersOfBases(Stored);
  const TBaseMap map = MapBases(Current, Stored, now, was);
  const int place = map.Place[base];
  const bool same = place >= 0 && SameSchedule(mine, Current.Bases[static_cast<size_t>(place)]);
  if (place == Base && same) {
    d.Kind = TDeviceBaseKind::Own;
    return d;
  }
  const TAdapters& own = was[base];
  const std::string device = "Устройство создано для базы " + n + " " + Described(mine) +
                             (own.empty() ? std::string() : " с приборами " + CaptionsOf(own));
  if (place == Base) {
    d.Kind = TDeviceBaseKind::Changed;
    d.Text = device + "; база " + n + " открытой конфигурации теперь другая: " + Described(Current.Bases[base]) + ".";
    return d;
  }
  if (place >= 0) {
    d.Kind = same ? TDeviceBaseKind::Renumbered : TDeviceBaseKind::Moved;
    d.Base = place;
    d.Text = device + "; в открытой конфигурации эти приборы в базе " + Number(place) +
             (same ? " (базы перенумерованы)"
                   : ", и она теперь другая: " + Described(Current.Bases[static_cast<size_t>(place)])) +
             ".";
    return d;
  }
  const std::string gone = ". Группы устройства не изменены; верните базу в конфигурацию или удалите устройство и "
                           "добавьте его заново";
  const int holder = map.Holder[base];
  if (!InUse(Current.Bases[base]))
    d.Text = device + "; в открытой конфигурации база " + n + " не используется: база устройства удалена" + gone;
  else
    d.Text = device + "; база " + n + " открытой конфигурации — " +
             (holder >= 0 ? "прежняя база " + Number(holder) : std::string("новая база")) + " " +
             Described(Current.Bases[base]) + ", а база устройства удалена" + gone;
  return d;
}

std::string DeviceBaseQuestion(const TDeviceBase& D, const TChangeList* Changes) {
  const std::string to = Number(D.Base);
  std::string q = D.Text + (Changes != nullptr ? " Изменить устройство" : " Сортировать группы устройства") +
                  (D.Follows() ? " по базе " + to : std::string(" по ней")) + "? ";
  const bool deletes = Changes != nullptr && !Changes->DeleteList.empty();
  const bool replaces = Changes != nullptr && !Changes->ReplacedCurrent.empty();
  if (!deletes && !replaces)
    q += "Его группы сохранят свои данные";
  else
    q += std::string("Группы приборов, которых в ней нет, будут предложены ") +
         (deletes ? "к удалению вместе с их данными" : "") + (deletes && replaces ? " или " : "") +
         (replaces ? "к замене на другие приборы" : "");
  if (D.Follows()) q += (deletes || replaces ? "; устройство будет числиться за базой " : ", а устройство будет числиться за базой ") + to;
  return q + ".";
}
