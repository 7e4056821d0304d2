#include <gtest/gtest.h>

#include <algorithm>

#include "editions/okv33042_lkx.h"
#include "suite/suite_edition.h"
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

// The configuration's base 1 unused and base 2 in use: the stored image,
// built from it, holds base 2 first, and the change list of the stored
// image's first base takes the configuration's base 2 for it.
TEST(SuiteEditionImage, TheStoredImagesFirstBaseIsTheConfigurationsSecondAfterAnUnusedOne) {
  const std::string text = suite_fixture::ImageWithBase(8, 0, 2);
  TOkv33042LKX stored, current;
  stored.ParseImage(text, 0);
  current.ParseImage(text, 0);
  ASSERT_EQ(current.LastResult().Code, 0);
  TOkv33042LKXEprom& e = *current.Eprom();
  e.Bases[1] = e.Bases[0];
  e.Bases[0].DatabaseType = kBaseUnused;
  std::fill(e.Bases[0].AdapterMask.begin(), e.Bases[0].AdapterMask.end(), 0);
  const std::vector<TEditionGroup> groups = {{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}};

  const auto r = BuildChangeList(e, *stored.Eprom(), 0, groups, false);
  EXPECT_EQ(r.CurrentAdapters, (std::vector<int>{0, 2, 4, 6}));
  EXPECT_TRUE(r.DeleteList.empty());
  EXPECT_TRUE(r.AddList.empty());
  EXPECT_EQ(r.ChangedList.Count(), 0);
}

}  // namespace
