#include <gtest/gtest.h>

#include <algorithm>

#include "editions/okv33042_lkx.h"
#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_edition.h"
#include "suite/suite_edition_apply.h"
#include "suite_edition_fixture.h"
#include "suite_fixture.h"

namespace {

// The change list read from two real images of one base (adapters 0, 2, 4, 6).
TEST(SuiteEditionImage, BaseOfTheImagesGivesTheChangeList) {
  const std::string text = suite_fixture::ImageWithBase(8, 1, 2);
  TOkv33042LKX stored, current;
  stored.ParseImage(text, 0);
  current.ParseImage(text, 0);
  ASSERT_EQ(current.LastResult().Code, 0);
  current.Eprom()->SetAdapterComment(4, "Насос");
  const std::vector<TEditionGroup> groups = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"extra", 5}};

  auto r = BuildChangeList(*current.Eprom(), *stored.Eprom(), 1, groups, false);
  EXPECT_EQ(r.CurrentAdapters, (std::vector<int>{0, 2, 4, 6}));
  ASSERT_EQ(r.CommentList.size(), 1u);
  EXPECT_EQ(r.CommentList[0], (std::pair<std::string, int>{"Насос", 2}));
  ASSERT_EQ(r.DeleteList.size(), 1u);
  EXPECT_EQ(r.DeleteList[0].second, 5);
  EXPECT_TRUE(r.AddList.empty());

  // A changed choice of parameters in adapter 2 marks group "b" changed.
  auto* a = dynamic_cast<TParametersAdapter*>(current.Eprom()->GetAdapter(2));
  ASSERT_NE(a, nullptr);
  ASSERT_GT(a->ParamCount, 0);
  a->Parameters[0].Selected = a->Parameters[0].Selected != 0 ? 0 : 1;
  r = BuildChangeList(*current.Eprom(), *stored.Eprom(), 1, groups, false);
  ASSERT_EQ(r.ChangedList.Count(), 1);
  EXPECT_EQ(r.ChangedList.GetRecord(0), (TChangedGroupRec{2, 2, 2}));
  EXPECT_EQ(r.ChangedList.Name(0), "b");

  // Adapters outside the base never count.
  EXPECT_TRUE(EditionAdaptersOfBase(*current.Eprom(), 7).empty());
}

// The user's suite: three periodic bases over ten adapters (base 1 all of
// them, base 2 the even ones, base 3 the odd ones). Base 1 is taken out of
// use ("Подтвердить" numbers the others 1 and 2, as the controller keeps
// them), devices are added for the even and the odd adapters, and a base is
// taken into use again: each device still finds its own adapters, and no
// group is offered for deletion.
TEST(SuiteEditionImage, ADeviceKeepsItsBaseWhenABaseIsTakenIntoUseAgain) {
  suite_fixture::TTempDir dir;
  const std::string db = suite_fixture::MakeDatabase(dir);
  auto session = suite_fixture::Login(db);
  ASSERT_TRUE(session);
  TOkv33042LKX current;
  edition_fixture::MakeController(current, std::vector<int>(10, 1));
  TOkv33042LKXEprom& e = *current.Eprom();
  const auto members = [&e](int B, int From, int Stride) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
    d = e.Bases[0];
    d.DatabaseType = kBasePeriodic;
    d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    for (int a = From; a < 10; a += Stride) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    d.MaxAdapters = 10 - (From == 0 && Stride == 2 ? 1 : 0);
  };
  members(1, 0, 2);
  members(2, 1, 2);
  members(0, 0, 1);

  // "Не используется" for base 1, "Подтвердить".
  e.Bases[0].DatabaseType = kBaseUnused;
  e.PackBasesInUse();
  // "Добавить устройство": the even adapters' base and the odd adapters'.
  const auto even = edition_fixture::CreateDevice(*session, current, "G2", 0);
  const auto odd = edition_fixture::CreateDevice(*session, current, "G3", 1);
  // A base taken into use again, over all ten: the first tab not in use, "Подтвердить".
  int fresh = 0;
  while (e.Bases[static_cast<size_t>(fresh)].DatabaseType != kBaseUnused) ++fresh;
  members(fresh, 0, 1);
  e.PackBasesInUse();

  for (const auto& [device, base] : {std::pair{even, 0}, std::pair{odd, 1}}) {
    SCOPED_TRACE(device->Name());
    TEditionState state;
    std::string error;
    ASSERT_EQ(LoadEditionState(session.get(), device->Id(), base, false, current, state, error), TEditionLoad::Built)
        << error;
    EXPECT_TRUE(state.Changes.DeleteList.empty());
    EXPECT_TRUE(state.Changes.AddList.empty());
    EXPECT_TRUE(state.Changes.ReplacedCurrent.empty());
    EXPECT_EQ(state.Changes.ChangedList.Count(), 0);
    EXPECT_EQ(state.Changes.CurrentAdapters.size(), 5u);
  }

  // A configuration that has the base of all ten first again (as an older
  // program left the gap to be filled): the device of the even adapters,
  // chosen by its number, is told where they are now, and nothing is listed
  // to delete or add.
  TOkv33042LKX older;
  older.Eprom()->Assign(e);
  older.Eprom()->Bases = {e.Bases[2], e.Bases[0], e.Bases[1]};
  TEditionState state;
  std::string error;
  EXPECT_EQ(LoadEditionState(session.get(), even->Id(), 0, false, older, state, error), TEditionLoad::BaseMoved);
  EXPECT_NE(error.find("в открытой конфигурации эти приборы в базе 2 (базы перенумерованы). Изменить устройство по "
                       "базе 2?"),
            std::string::npos)
      << error;
  EXPECT_EQ(state.MovedTo, 1);
  EXPECT_TRUE(state.Changes.DeleteList.empty());
  EXPECT_TRUE(state.Changes.AddList.empty());
  // Followed, the list is the base that keeps them now against the device's
  // own base: nothing to delete or add.
  const std::string asked = error;
  ASSERT_EQ(LoadEditionState(session.get(), even->Id(), 0, false, older, state, error, asked), TEditionLoad::Built)
      << error;
  EXPECT_EQ(state.BaseIndex, 1);
  EXPECT_EQ(state.StoredBase, 0);
  EXPECT_TRUE(state.Changes.DeleteList.empty());
  EXPECT_TRUE(state.Changes.AddList.empty());
  EXPECT_EQ(state.Changes.CurrentAdapters.size(), 5u);
}

// Three periodic bases, each of its own adapters and schedule, with devices
// D1, D2 and D3 for bases 1, 2 and 3. Base 1 is taken out of use: base 2
// becomes base 1 and base 3 base 2. D2 and D3 are offered the base their
// adapters are in now, and followed, keep every group (and so its data) and
// take the new base number; D1, whose base is gone, is told so and nothing
// of it is offered for deletion.
TEST(SuiteEditionImage, DevicesFollowTheirBasesWhenTheNumberingChanges) {
  suite_fixture::TTempDir dir;
  const std::string db = suite_fixture::MakeDatabase(dir);
  auto session = suite_fixture::Login(db);
  ASSERT_TRUE(session);
  TOkv33042LKX current;
  edition_fixture::MakeController(current, std::vector<int>(9, 1));
  TOkv33042LKXEprom& e = *current.Eprom();
  const TDatabaseDesc model = e.Bases[0];
  for (int b = 0; b < 3; ++b) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(b)];
    d = model;
    d.DatabaseType = kBasePeriodic;
    d.PeriodCode = static_cast<uint8_t>(b + 1);
    d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    for (int a = 3 * b; a < 3 * b + 3; ++a) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
    d.MaxAdapters = 3 * b + 3;
  }
  std::vector<std::shared_ptr<ISuiteDevice>> devices;
  for (int b = 0; b < 3; ++b)
    devices.push_back(edition_fixture::CreateDevice(*session, current, "D" + std::to_string(b + 1), b));
  const auto groupIds = [](ISuiteDevice& d) {
    std::vector<long long> ids;
    if (auto g = d.ParameterGroups())
      for (int p = 0; p < g->Count(); ++p) ids.push_back(g->GroupByIndex(p)->Id());
    return ids;
  };
  const auto baseNum = [](ISuiteDevice& d) {
    TMemIniFileEx ini;
    ini.SetText(d.SettingsText());
    return ini.ReadInteger(kPropertiesSection, "BASE_NUM", -1);
  };

  // Base 1 «Не используется», "Подтвердить": the dialog numbers the others 1 and 2.
  e.Bases[0].DatabaseType = kBaseUnused;
  e.PackBasesInUse();

  for (int b = 1; b < 3; ++b) {
    SCOPED_TRACE("D" + std::to_string(b + 1));
    ISuiteDevice& device = *devices[static_cast<size_t>(b)];
    const std::vector<long long> before = groupIds(device);
    ASSERT_EQ(before.size(), 3u);
    TEditionState state;
    std::string error;
    ASSERT_EQ(LoadEditionState(session.get(), device.Id(), b, false, current, state, error), TEditionLoad::BaseMoved);
    EXPECT_EQ(state.MovedTo, b - 1);
    EXPECT_NE(error.find("Изменить устройство по базе " + std::to_string(b)), std::string::npos) << error;
    const std::string asked = error;
    ASSERT_EQ(LoadEditionState(session.get(), device.Id(), b, false, current, state, error, asked),
              TEditionLoad::Built)
        << error;
    EXPECT_TRUE(state.Changes.DeleteList.empty());
    EXPECT_TRUE(state.Changes.AddList.empty());
    TEditionApplyInput in = edition_fixture::InputOf(*session, state, current);
    in.BaseIndex = state.BaseIndex;
    in.DeviceBase = state.BaseIndex;
    const TEditionApplyResult r = ApplyEditionChanges(in);
    ASSERT_TRUE(r.Done) << r.Message;
    device.Reload();
    EXPECT_EQ(baseNum(device), b - 1);
    EXPECT_EQ(groupIds(device), before);
    // Its own base from now on: the edition opens on it without a question.
    ASSERT_EQ(LoadEditionState(session.get(), device.Id(), b - 1, false, current, state, error), TEditionLoad::Built)
        << error;
    EXPECT_TRUE(state.Changes.DeleteList.empty());
  }

  // D1's base is gone; base 1 is D2's now, polled otherwise.
  TEditionState state;
  std::string error;
  EXPECT_EQ(LoadEditionState(session.get(), devices[0]->Id(), 0, false, current, state, error),
            TEditionLoad::BaseNotFound);
  EXPECT_NE(error.find("база 1 открытой конфигурации — прежняя база 2"), std::string::npos) << error;
  EXPECT_NE(error.find("а база устройства удалена"), std::string::npos) << error;
  EXPECT_TRUE(state.Changes.DeleteList.empty());
  EXPECT_EQ(groupIds(*devices[0]).size(), 3u);
}

// Base B of the image: periodic, polled in period code Period, over Members.
void SetBase(TOkv33042LKXEprom& E, int B, const TDatabaseDesc& Model, int Period, const std::vector<int>& Members) {
  TDatabaseDesc& d = E.Bases[static_cast<size_t>(B)];
  d = Model;
  d.DatabaseType = kBasePeriodic;
  d.PeriodCode = static_cast<uint8_t>(Period);
  d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  for (int a : Members) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << a % 8);
  d.MaxAdapters = Members.back() + 1;
}

// A device D1 made for base 1 (adapters 1-4), beside base 2 of other
// adapters; base 1 is taken out of use, so base 2 takes its number. Whatever
// base 2 keeps of D1's adapters and however it is polled, D1 is refused or
// asked, never given a list of deletions. The same base changed in place
// (another schedule) is asked about while it keeps some of D1's adapters;
// with the same schedule it is D1's own base, edited as it is.
TEST(SuiteEditionImage, ADeviceEditsOnlyAgainstItsOwnBaseOrWhenAsked) {
  struct TCase {
    const char* Name;
    std::vector<int> Other;  // the other base's adapters; D1's are 0..3
  };
  const TCase cases[] = {{"disjoint", {4, 5, 6, 7}},
                         {"half overlapping", {2, 3, 4, 5}},
                         {"a subset", {0, 1}},
                         {"a superset", {0, 1, 2, 3, 4, 5, 6, 7}}};
  for (const TCase& c : cases) {
    for (const bool sameSchedule : {true, false}) {
      SCOPED_TRACE(std::string(c.Name) + (sameSchedule ? ", same schedule" : ", another schedule"));
      suite_fixture::TTempDir dir;
      auto session = suite_fixture::Login(suite_fixture::MakeDatabase(dir));
      ASSERT_TRUE(session);
      TOkv33042LKX current;
      edition_fixture::MakeController(current, std::vector<int>(8, 1));
      TOkv33042LKXEprom& e = *current.Eprom();
      const TDatabaseDesc model = e.Bases[0];
      SetBase(e, 0, model, 1, {0, 1, 2, 3});
      SetBase(e, 1, model, sameSchedule ? 1 : 2, c.Other);
      const auto d1 = edition_fixture::CreateDevice(*session, current, "D1", 0);

      // Removed: base 2 becomes base 1.
      TOkv33042LKX removed;
      removed.Eprom()->Assign(e);
      removed.Eprom()->Bases[0].DatabaseType = kBaseUnused;
      removed.Eprom()->PackBasesInUse();
      for (const bool deletion : {false, true}) {
        TEditionState state;
        std::string error;
        const TEditionLoad r = LoadEditionState(session.get(), d1->Id(), 0, deletion, removed, state, error);
        EXPECT_EQ(r, TEditionLoad::BaseNotFound) << error;
        EXPECT_NE(error.find("прежняя база 2"), std::string::npos) << error;
        EXPECT_TRUE(state.Changes.DeleteList.empty());
        EXPECT_EQ(state.Device, nullptr);
      }

      // Changed in place: D0 was made while base 1 was the only one; base 1
      // now keeps the other adapters.
      TOkv33042LKX alone;
      alone.Eprom()->Assign(e);
      alone.Eprom()->Bases[1].DatabaseType = kBaseUnused;
      const auto d0 = edition_fixture::CreateDevice(*session, alone, "D0", 0);
      SetBase(*alone.Eprom(), 0, model, sameSchedule ? 1 : 2, c.Other);
      TEditionState state;
      std::string error;
      const TEditionLoad r = LoadEditionState(session.get(), d0->Id(), 0, false, alone, state, error);
      const bool keepsSome = std::string(c.Name) != "disjoint";
      if (sameSchedule) {
        // Its own base, edited: the list of the edition window.
        EXPECT_EQ(r, TEditionLoad::Built) << error;
      } else if (keepsSome) {
        EXPECT_EQ(r, TEditionLoad::BaseChanged) << error;
        EXPECT_NE(error.find("теперь другая"), std::string::npos) << error;
        EXPECT_NE(error.find("Изменить устройство по ней?"), std::string::npos) << error;
        EXPECT_TRUE(state.Changes.DeleteList.empty());
        const std::string asked = error;
        ASSERT_EQ(LoadEditionState(session.get(), d0->Id(), 0, false, alone, state, error, asked),
                  TEditionLoad::Built)
            << error;
      } else {
        EXPECT_EQ(r, TEditionLoad::BaseNotFound) << error;
        EXPECT_TRUE(state.Changes.DeleteList.empty());
      }
    }
  }
}

// All ten adapters every minute, the even ones hourly, the odd ones daily;
// devices D1, D2, D3. Base 1 «Не используется»: D1's base is gone (the
// hourly base has its number now) and D1 is refused without a list; D2 is
// asked to follow its base, renumbered. Adapters the user moved into another
// base that stands where it stood are no base to follow into: the device
// is edited against its own base, which stands where it stood.
TEST(SuiteEditionImage, TheQuestionSaysWhetherBasesWereRenumberedOrAdaptersMoved) {
  suite_fixture::TTempDir dir;
  auto session = suite_fixture::Login(suite_fixture::MakeDatabase(dir));
  ASSERT_TRUE(session);
  TOkv33042LKX current;
  edition_fixture::MakeController(current, std::vector<int>(10, 1));
  TOkv33042LKXEprom& e = *current.Eprom();
  const TDatabaseDesc model = e.Bases[0];
  SetBase(e, 0, model, 1, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
  SetBase(e, 1, model, 2, {0, 2, 4, 6, 8});
  SetBase(e, 2, model, 3, {1, 3, 5, 7, 9});
  const auto d1 = edition_fixture::CreateDevice(*session, current, "D1", 0);
  const auto d2 = edition_fixture::CreateDevice(*session, current, "D2", 1);
  const size_t d1Groups = d1->ParameterGroups()->Count();

  TOkv33042LKX removed;
  removed.Eprom()->Assign(e);
  removed.Eprom()->Bases[0].DatabaseType = kBaseUnused;
  removed.Eprom()->PackBasesInUse();
  TEditionState state;
  std::string error;
  EXPECT_EQ(LoadEditionState(session.get(), d1->Id(), 0, false, removed, state, error), TEditionLoad::BaseNotFound);
  EXPECT_NE(error.find("прежняя база 2"), std::string::npos) << error;
  EXPECT_TRUE(state.Changes.DeleteList.empty());
  EXPECT_EQ(static_cast<size_t>(d1->ParameterGroups()->Count()), d1Groups);
  EXPECT_EQ(LoadEditionState(session.get(), d2->Id(), 1, false, removed, state, error), TEditionLoad::BaseMoved);
  EXPECT_NE(error.find("в базе 1 (базы перенумерованы)"), std::string::npos) << error;

  // The hourly base's adapters moved into the daily base; the bases keep their numbers.
  TOkv33042LKX moved;
  moved.Eprom()->Assign(e);
  SetBase(*moved.Eprom(), 1, model, 2, {9});
  SetBase(*moved.Eprom(), 2, model, 3, {0, 1, 2, 3, 4, 5, 6, 7, 8});
  EXPECT_EQ(LoadEditionState(session.get(), d2->Id(), 1, false, moved, state, error), TEditionLoad::Built) << error;
  EXPECT_EQ(state.BaseIndex, 1);
  EXPECT_EQ(state.StoredBase, -1);
}

}  // namespace
