// Which base of the open configuration a suite device stands for, as the
// configuration edition (both operations) and the group reorder decide it:
// one table of base layouts, each changed the ways a user changes bases,
// against every device made from the layout before the change.
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>

#include "app/database_description.h"
#include "common/file_io.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_devices.h"
#include "suite/suite_edition.h"
#include "suite/suite_edition_apply.h"
#include "suite_edition_fixture.h"
#include "suite_fixture.h"

namespace {

// Period units of a base polled once per unit.
constexpr uint8_t kMonth = 1, kDay = 2, kHour = 3, kMinute = 4;

struct TBase {
  uint8_t Unit = 0;
  std::vector<int> Members;
};

// The bases in use from base 1 on, packed as the controller keeps them; the
// others out of use.
void Lay(TOkv33042LKXEprom& E, const TDatabaseDesc& Model, const std::vector<TBase>& Bases) {
  for (size_t b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& d = E.Bases[b];
    d = Model;
    if (b >= Bases.size()) {
      d.DatabaseType = kBaseUnused;
      continue;
    }
    d.DatabaseType = kBasePeriodic;
    d.PeriodCode = 1;
    d.PeriodUnit = Bases[b].Unit;
    d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    for (int a : Bases[b].Members) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    d.MaxAdapters = Bases[b].Members.back() + 1;
  }
}

// What the user meets for one device.
enum class TWant {
  Own,         // edited against its own base, as it is
  Changed,     // its base changed its schedule in place: asked
  Renumbered,  // its base stands under another number: asked to follow it
  Moved,       // its base stands under another number, polled otherwise: asked, naming how
  Removed,     // another base took its number: refused naming both
  Unused,      // its number is out of use: refused
};

struct TExpect {
  TWant Want = TWant::Own;
  int Base = -1;  // Renumbered, Moved: the base followed into; Removed: the stored base now under its number
  size_t Deletes = 0;  // asked: the groups whose adapters the base no longer has
};

struct TChange {
  const char* Name;
  std::vector<TBase> Now;
  std::vector<TExpect> Devices;  // one per base of the layout, in base order
};

struct TLayout {
  const char* Name;
  std::vector<TBase> Bases;
  std::vector<TChange> Changes;
};

const std::vector<int> kAll = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
const std::vector<int> kEven = {0, 2, 4, 6, 8};
const std::vector<int> kOdd = {1, 3, 5, 7, 9};

const TExpect kOwn{TWant::Own};
const TExpect kChanged{TWant::Changed};
TExpect Renumbered(int B) { return {TWant::Renumbered, B}; }
TExpect Moved(int B, size_t Deletes = 0) { return {TWant::Moved, B, Deletes}; }
TExpect ChangedLosing(size_t Deletes) { return {TWant::Changed, -1, Deletes}; }
TExpect RemovedFor(int B) { return {TWant::Removed, B}; }
const TExpect kUnused{TWant::Unused};

std::vector<TLayout> Layouts() {
  return {
      {"three bases: all every minute, the even hourly, the odd daily",
       {{kMinute, kAll}, {kHour, kEven}, {kDay, kOdd}},
       {
           {"base 1 removed", {{kHour, kEven}, {kDay, kOdd}}, {RemovedFor(1), Renumbered(0), Renumbered(1)}},
           {"base 2 removed", {{kMinute, kAll}, {kDay, kOdd}}, {kOwn, RemovedFor(2), Renumbered(1)}},
           // Base 2's adapters are all in base 1, polled as base 2 was: base 1
           // changed in place all the same, and base 2 is gone.
           {"base 1 polled hourly and base 2 removed", {{kHour, kAll}, {kDay, kOdd}},
            {kChanged, RemovedFor(2), Renumbered(1)}},
           {"base 3 removed", {{kMinute, kAll}, {kHour, kEven}}, {kOwn, kOwn, kUnused}},
           {"base 1 polled hourly as base 2", {{kHour, kAll}, {kHour, kEven}, {kDay, kOdd}}, {kChanged, kOwn, kOwn}},
           {"base 2 polled daily as base 3", {{kMinute, kAll}, {kDay, kEven}, {kDay, kOdd}}, {kOwn, kChanged, kOwn}},
           {"base 1 polled monthly", {{kMonth, kAll}, {kHour, kEven}, {kDay, kOdd}}, {kChanged, kOwn, kOwn}},
           {"base 1 polled monthly without adapters 9 and 10",
            {{kMonth, {0, 1, 2, 3, 4, 5, 6, 7}}, {kHour, kEven}, {kDay, kOdd}},
            {ChangedLosing(2), kOwn, kOwn}},
           {"base 1 taken out and into use again", {{kHour, kEven}, {kDay, kOdd}, {kMinute, kAll}},
            {Renumbered(2), Renumbered(0), Renumbered(1)}},
           {"adapter 2 moved from base 3 to base 2",
            {{kMinute, kAll}, {kHour, {0, 1, 2, 4, 6, 8}}, {kDay, {3, 5, 7, 9}}},
            {kOwn, kOwn, kOwn}},
           {"the hourly adapters moved into the daily base",
            {{kMinute, kAll}, {kHour, {9}}, {kDay, {0, 1, 2, 3, 4, 5, 6, 7, 8}}},
            {kOwn, kOwn, kOwn}},
           {"base 2 removed, its adapters in a new monthly base", {{kMinute, kAll}, {kDay, kOdd}, {kMonth, kEven}},
            {kOwn, Moved(2), Renumbered(1)}},
           // Moved, polled otherwise and short of an adapter is three changes
           // where a base removed and another put in is two: refused.
           {"base 2 removed, its adapters but one in a new monthly base",
            {{kMinute, kAll}, {kDay, kOdd}, {kMonth, {0, 2, 4, 6}}},
            {kOwn, RemovedFor(2), Renumbered(1)}},
       }},
      {"two bases over the same adapters: hourly and daily",
       {{kHour, kAll}, {kDay, kAll}},
       {
           {"the hourly base removed", {{kDay, kAll}}, {RemovedFor(1), Renumbered(0)}},
           {"the daily base removed", {{kHour, kAll}}, {kOwn, kUnused}},
           {"base 1 polled daily as base 2", {{kDay, kAll}, {kDay, kAll}}, {kChanged, kOwn}},
           {"base 2 polled hourly as base 1", {{kHour, kAll}, {kHour, kAll}}, {kOwn, kChanged}},
           {"base 1 polled monthly", {{kMonth, kAll}, {kDay, kAll}}, {kChanged, kOwn}},
           {"the two bases swapped", {{kDay, kAll}, {kHour, kAll}}, {Renumbered(1), Renumbered(0)}},
           {"adapters 6-10 moved from base 1 into a new monthly base",
            {{kHour, {0, 1, 2, 3, 4}}, {kDay, kAll}, {kMonth, {5, 6, 7, 8, 9}}},
            {kOwn, kOwn}},
       }},
  };
}

struct TGroupRow {
  TSuiteId Id;
  std::string Name;
  int Params;
  bool operator==(const TGroupRow&) const = default;
};

std::vector<TGroupRow> GroupsOf(ISuiteSession& Session, TSuiteId Device) {
  std::vector<TGroupRow> out;
  auto d = Session.Devices()->DeviceById(Device);
  auto g = d->ParameterGroups();
  for (int p = 0; p < g->Count(); ++p) {
    auto group = g->GroupByIndex(p);
    out.push_back({group->Id(), group->Name(), group->Parameters()->Count()});
  }
  return out;
}

int BaseNumOf(ISuiteSession& Session, TSuiteId Device) {
  TMemIniFileEx ini;
  ini.SetText(Session.Devices()->DeviceById(Device)->SettingsText());
  return static_cast<int>(ini.ReadInteger(kPropertiesSection, "BASE_NUM", -1));
}

// A copy of the suite file, as a second database the user's "Да" may change.
std::string CopyOf(const std::string& Path, const std::string& To) {
  std::filesystem::remove(To);
  if (!suite_fixture::ExecOnFile(Path, "VACUUM INTO '" + To + "'")) throw std::runtime_error("copy");
  return To;
}

bool Asks(TWant W) { return W == TWant::Changed || W == TWant::Renumbered || W == TWant::Moved; }

// One row of the table: a layout and one change of it.
struct TCell {
  int Layout = 0;
  int Change = 0;
};

std::vector<TCell> Cells() {
  std::vector<TCell> out;
  const std::vector<TLayout> layouts = Layouts();
  for (size_t l = 0; l < layouts.size(); ++l)
    for (size_t c = 0; c < layouts[l].Changes.size(); ++c) out.push_back({static_cast<int>(l), static_cast<int>(c)});
  return out;
}

class DeviceBase : public ::testing::TestWithParam<TCell> {};

// Every device of every layout, every change, through the edition in both
// operations and through the reorder: refused naming both bases, asked in
// true words, or edited against its own base; never a follow into a base
// another stored base still holds, never a deletion after a question that
// says the groups keep their data; the suite file byte for byte as it was
// wherever the user did not say yes.
TEST_P(DeviceBase, EveryDeviceIsEditedAgainstItsOwnBaseAskedOrRefused) {
  const std::vector<TLayout> layouts = Layouts();
  const TLayout& layout = layouts[static_cast<size_t>(GetParam().Layout)];
  const TChange& change = layout.Changes[static_cast<size_t>(GetParam().Change)];
  SCOPED_TRACE(std::string(layout.Name) + " / " + change.Name);
  suite_fixture::TTempDir dir;
  const std::string path = suite_fixture::MakeDatabase(dir);
  auto session = suite_fixture::Login(path);
  TOkv33042LKX before;
  edition_fixture::MakeController(before, std::vector<int>(10, 1));
  const TDatabaseDesc model = before.Eprom()->Bases[0];
  Lay(*before.Eprom(), model, layout.Bases);
  std::vector<TSuiteId> devices;
  for (size_t b = 0; b < layout.Bases.size(); ++b) {
    const auto device = edition_fixture::CreateDevice(*session, before, "D" + std::to_string(b + 1), static_cast<int>(b));
    devices.push_back(device->Id());
  }
  TOkv33042LKX current;
  current.Eprom()->Assign(*before.Eprom());
  Lay(*current.Eprom(), model, change.Now);

  for (size_t b = 0; b < devices.size(); ++b) {
    const TExpect want = change.Devices[b];
    const int base = static_cast<int>(b);
    const std::string n = std::to_string(base + 1);
    SCOPED_TRACE("D" + n);
    const std::vector<TGroupRow> groups = GroupsOf(*session, devices[b]);
    const int target = want.Want == TWant::Changed ? base : want.Base;
    std::string told;  // what the edition told, up to its question

    for (const bool deletion : {false, true}) {
      SCOPED_TRACE(deletion ? "«удаление»" : "«замена и добавление»");
      const suite_fixture::TSuiteFileBytes file = suite_fixture::SuiteFileBytes(path);
      TEditionState state;
      std::string said;
      const TEditionLoad r = LoadEditionState(session.get(), devices[b], base, deletion, current, state, said);
      EXPECT_TRUE(suite_fixture::SuiteFileHolds(path, file)) << "the suite file changed";
      switch (want.Want) {
        case TWant::Own:
          EXPECT_EQ(r, TEditionLoad::Built) << said;
          EXPECT_EQ(state.BaseIndex, base);
          EXPECT_EQ(state.StoredBase, -1);
          break;
        case TWant::Changed:
          EXPECT_EQ(r, TEditionLoad::BaseChanged) << said;
          EXPECT_NE(said.find("база " + n + " открытой конфигурации теперь другая"), std::string::npos) << said;
          EXPECT_NE(said.find("Изменить устройство по ней?"), std::string::npos) << said;
          break;
        case TWant::Renumbered:
        case TWant::Moved: {
          EXPECT_EQ(r, TEditionLoad::BaseMoved) << said;
          const std::string to = std::to_string(want.Base + 1);
          // A base that moved and is polled otherwise is named as it is polled now.
          const std::string how =
              want.Want == TWant::Renumbered
                  ? " (базы перенумерованы)"
                  : ", и она теперь другая: «" + DescribeDatabase(current.Eprom()->Bases[static_cast<size_t>(want.Base)], 0) + "»";
          EXPECT_NE(said.find("в базе " + to + how + ". Изменить устройство по базе " + to + "?"),
                    std::string::npos)
              << said;
          EXPECT_NE(said.find("устройство будет числиться за базой " + to + "."), std::string::npos) << said;
          EXPECT_EQ(state.MovedTo, want.Base);
          break;
        }
        case TWant::Removed:
          EXPECT_EQ(r, TEditionLoad::BaseNotFound) << said;
          EXPECT_NE(said.find("база " + n + " открытой конфигурации — прежняя база " + std::to_string(want.Base + 1)),
                    std::string::npos)
              << said;
          EXPECT_NE(said.find("база устройства удалена"), std::string::npos) << said;
          break;
        case TWant::Unused:
          EXPECT_EQ(r, TEditionLoad::BaseNotFound) << said;
          EXPECT_NE(said.find("в открытой конфигурации база " + n + " не используется"), std::string::npos)
              << said;
          break;
      }
      if (want.Want != TWant::Own) {
        EXPECT_EQ(state.Device, nullptr);
        EXPECT_TRUE(state.Changes.DeleteList.empty());
        EXPECT_TRUE(state.Changes.ReplacedCurrent.empty());
        told = said.substr(0, said.find(" Изменить устройство"));
      }
      if (!Asks(want.Want)) continue;
      // The question tells what its list does to the groups, and nothing else.
      if (want.Deletes == 0) {
        EXPECT_NE(said.find("Его группы сохранят свои данные"), std::string::npos) << said;
      } else {
        EXPECT_EQ(said.find("сохранят"), std::string::npos) << said;
        EXPECT_NE(said.find("Группы приборов, которых в ней нет, будут предложены к удалению вместе с их данными"),
                  std::string::npos)
            << said;
      }

      // A yes to another question builds nothing.
      const std::string question = said;
      EXPECT_EQ(LoadEditionState(session.get(), devices[b], base, deletion, current, state, said, question + " "), r);
      EXPECT_EQ(said, question);
      EXPECT_TRUE(state.Changes.DeleteList.empty());

      // «Да», on a copy of the suite: the list is the one the question told of.
      const std::string copy = CopyOf(path, dir / ("yes" + n + (deletion ? "d" : "r") + ".db"));
      auto yes = suite_fixture::Login(copy);
      const TEditionLoad confirmed =
          LoadEditionState(yes.get(), devices[b], base, deletion, current, state, said, question);
      EXPECT_EQ(confirmed, TEditionLoad::Built) << said;
      if (confirmed != TEditionLoad::Built) continue;
      EXPECT_EQ(state.BaseIndex, target);
      EXPECT_EQ(state.Changes.DeleteList.size(), want.Deletes);
      EXPECT_TRUE(state.Changes.ReplacedCurrent.empty());
      EXPECT_TRUE(state.Changes.AddList.empty());
      TEditionApplyInput in = edition_fixture::InputOf(*yes, state, current);
      in.BaseIndex = state.BaseIndex;
      if (state.StoredBase >= 0) in.DeviceBase = state.BaseIndex;
      const TEditionApplyResult applied = ApplyEditionChanges(in);
      EXPECT_TRUE(applied.Done) << applied.Message;
      // The groups of the adapters it keeps, with their parameters.
      const std::vector<TGroupRow> kept(groups.begin(), groups.end() - static_cast<std::ptrdiff_t>(want.Deletes));
      EXPECT_EQ(GroupsOf(*yes, devices[b]), kept);
      EXPECT_EQ(BaseNumOf(*yes, devices[b]), target);
      // The other devices as they were.
      for (size_t o = 0; o < devices.size(); ++o)
        if (o != b) {
          EXPECT_EQ(GroupsOf(*yes, devices[o]), GroupsOf(*session, devices[o]));
          EXPECT_EQ(yes->Devices()->DeviceById(devices[o])->SettingsText(),
                    session->Devices()->DeviceById(devices[o])->SettingsText());
        }
    }

    // "Сортировать адаптеры" by the same rule, in the same words.
    SCOPED_TRACE("«Сортировать адаптеры»");
    const std::string copy = CopyOf(path, dir / ("sort" + n + ".db"));
    const suite_fixture::TSuiteFileBytes file = suite_fixture::SuiteFileBytes(path);
    std::string said;
    const TReorderResult r = ReorderSuiteGroups(*session, devices[b], base, current, &said);
    if (want.Want == TWant::Own) {
      EXPECT_TRUE(r == TReorderResult::Done || r == TReorderResult::CountDiffers || r == TReorderResult::NoMatch)
          << said;
      continue;
    }
    EXPECT_TRUE(suite_fixture::SuiteFileHolds(path, file)) << "the suite file changed";
    if (!Asks(want.Want)) {
      EXPECT_EQ(r, TReorderResult::BaseRefused);
      EXPECT_EQ(said, told);
      continue;
    }
    // A sort that could not go through says so without asking first.
    if (want.Deletes != 0) {
      EXPECT_EQ(r, TReorderResult::CountDiffers) << said;
      continue;
    }
    EXPECT_EQ(r, TReorderResult::BaseAsked);
    const std::string to = std::to_string(target + 1);
    EXPECT_EQ(said, told + " Сортировать группы устройства " +
                        (want.Want == TWant::Changed ? std::string("по ней") : "по базе " + to) +
                        "? Его группы сохранят свои данные" +
                        (want.Want == TWant::Changed ? "" : ", а устройство будет числиться за базой " + to) + ".");
    // «Да», on the copy: sorted by that base, where it counts from then on.
    auto yes = suite_fixture::Login(copy);
    const TReorderResult sorted = ReorderSuiteGroups(*yes, devices[b], base, current, nullptr, said);
    EXPECT_EQ(sorted, TReorderResult::Done);
    if (sorted != TReorderResult::Done) continue;
    EXPECT_EQ(GroupsOf(*yes, devices[b]), groups);
    EXPECT_EQ(BaseNumOf(*yes, devices[b]), target);
  }
}

// Each row its own test, named after its layout and change.
INSTANTIATE_TEST_SUITE_P(Table, DeviceBase, ::testing::ValuesIn(Cells()), [](const auto& Info) {
  const std::vector<TLayout> layouts = Layouts();
  const TLayout& layout = layouts[static_cast<size_t>(Info.param.Layout)];
  std::string name = std::string(layout.Bases.size() == 3 ? "ThreeBases_" : "TwoBases_") +
                     layout.Changes[static_cast<size_t>(Info.param.Change)].Name;
  for (char& c : name)
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  return name;
});

}  // namespace
