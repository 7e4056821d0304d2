#include "suite/device_base.h"

#include <algorithm>
#include <array>
#include <tuple>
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

// How the bases of the device's image stand in the open configuration.
struct TBaseMap {
  std::array<int, kLKBaseCount> Place;     // stored base: the current base of its type and schedule it is; -1
  std::array<bool, kLKBaseCount> Changed;  // stored base: it is the current base of its number, polled otherwise
  std::array<int, kLKBaseCount> Holder;    // current base: the stored base it stands for; -1
};

// Each current base is the stored base it keeps nearest to in adapters: of
// its type and schedule under any number (under another only where it keeps
// some of its adapters), or at its own number polled otherwise (where it keeps
// some); on a tie, first of its type and schedule, then at its own number.
// So a base taken out makes the bases after it renumbered, not changed in
// place, and a base changed in place is never taken for another one renumbered.
TBaseMap MapBases(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, const TBaseAdapters& Now,
                  const TBaseAdapters& Was) {
  TBaseMap map;
  map.Place.fill(-1);
  map.Changed.fill(false);
  map.Holder.fill(-1);
  struct TPair {
    size_t Distance;
    bool Changed;     // polled otherwise, at its own number
    bool Renumbered;  // under another number
    int Now, Was;
  };
  std::vector<TPair> pairs;
  for (int s = 0; s < kLKBaseCount; ++s) {
    const TDatabaseDesc& was = Stored.Bases[static_cast<size_t>(s)];
    if (!InUse(was)) continue;
    for (int c = 0; c < kLKBaseCount; ++c) {
      const TDatabaseDesc& now = Current.Bases[static_cast<size_t>(c)];
      if (!InUse(now)) continue;
      const bool same = SameSchedule(was, now);
      const TAdapters& a = Was[static_cast<size_t>(s)];
      const TAdapters& b = Now[static_cast<size_t>(c)];
      // At its own number and schedule a base is itself whatever became of
      // its adapters; otherwise only its adapters can tell it.
      if ((c != s && !same) || ((c != s || !same) && KeptAdapters(a, b) == 0)) continue;
      pairs.push_back({Distance(a, b), !same, c != s, c, s});
    }
  }
  std::sort(pairs.begin(), pairs.end(), [](const TPair& x, const TPair& y) {
    return std::tie(x.Distance, x.Changed, x.Renumbered, x.Now, x.Was) <
           std::tie(y.Distance, y.Changed, y.Renumbered, y.Now, y.Was);
  });
  for (const TPair& p : pairs) {
    const auto was = static_cast<size_t>(p.Was);
    if (map.Place[was] >= 0 || map.Changed[was] || map.Holder[static_cast<size_t>(p.Now)] >= 0) continue;
    if (p.Changed)
      map.Changed[was] = true;
    else
      map.Place[was] = p.Now;
    map.Holder[static_cast<size_t>(p.Now)] = p.Was;
  }
  // A base found nowhere stays what stands at its number, when no other base
  // took that: it changed beyond telling by its adapters.
  for (int b = 0; b < kLKBaseCount; ++b) {
    const auto i = static_cast<size_t>(b);
    if (map.Place[i] < 0 && !map.Changed[i] && map.Holder[i] < 0 && InUse(Stored.Bases[i]) && InUse(Current.Bases[i]))
      map.Holder[i] = b;
  }
  return map;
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
  if (place == Base) {
    d.Kind = TDeviceBaseKind::Own;
    return d;
  }
  const TAdapters& own = was[base];
  const std::string device = "Устройство создано для базы " + n + " " + Described(mine) +
                             (own.empty() ? std::string() : " с приборами " + CaptionsOf(own));
  if (place >= 0) {
    d.Kind = TDeviceBaseKind::Renumbered;
    d.Base = place;
    d.Text = device + "; в открытой конфигурации эти приборы в базе " + Number(place) + " (базы перенумерованы).";
    return d;
  }
  if (map.Changed[base]) {
    d.Kind = TDeviceBaseKind::Changed;
    d.Text = device + "; база " + n + " открытой конфигурации теперь другая: " + Described(Current.Bases[base]) + ".";
    return d;
  }
  // Its adapters in a base that stands for no base of its image: the nearest.
  int into = -1;
  size_t least = 0;
  for (int c = 0; c < kLKBaseCount; ++c) {
    const auto i = static_cast<size_t>(c);
    if (!InUse(Current.Bases[i]) || map.Holder[i] >= 0 || KeptAdapters(own, now[i]) == 0) continue;
    if (const size_t distance = Distance(own, now[i]); into < 0 || distance < least) {
      into = c;
      least = distance;
    }
  }
  if (into >= 0) {
    d.Kind = TDeviceBaseKind::Moved;
    d.Base = into;
    d.Text = device + "; в открытой конфигурации эти приборы в базе " + Number(into) + " (приборы перенесены в неё).";
    return d;
  }
  const std::string gone = ". Группы устройства не изменены; верните базу в конфигурацию или удалите устройство и "
                           "добавьте его заново";
  if (map.Holder[base] == Base)
    d.Text = device + "; база " + n + " открытой конфигурации теперь другая " + Described(Current.Bases[base]) +
             " и ни одного из них не держит: база устройства удалена или заменена другой" + gone;
  else if (!InUse(Current.Bases[base]))
    d.Text = device + "; в открытой конфигурации база " + n + " не используется: база устройства удалена" + gone;
  else
    d.Text = device + "; база " + n + " открытой конфигурации — прежняя база " + Number(map.Holder[base]) + " " +
             Described(Stored.Bases[static_cast<size_t>(map.Holder[base])]) + ", а база устройства удалена" + gone;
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
