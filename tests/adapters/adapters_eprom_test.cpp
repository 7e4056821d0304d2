/*
 * Exercises an eprom object as the owner of a list of adapters: index lookup, copying between
 * eproms and clearing. The cases push adapters straight into Adapters, passing the eprom's own
 * address to the factory, and read them back through AdapterCount and GetAdapter.
 */
#include "adapters/adapters_eprom.h"

#include <gtest/gtest.h>

#include "adapter_test_support.h"
#include "adapters/adapter_registry.h"

namespace {

// A second concrete kind beside TTestEprom, so that Assign can be given a source of another class.
class TOtherEprom : public TCustomEprom {
 public:
  int GetImageSize() const override { return 1; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TOtherEprom>(); }
};

TEST(AdaptersEprom, NewObjectIsEmpty) {
  TTestEprom e;
  EXPECT_EQ(e.PollsPerHour, 0);
  EXPECT_FALSE(e.PollsPerHourFlag);
  EXPECT_EQ(e.AdapterCount(), 0);
  EXPECT_EQ(e.GetRecordSize(), 0);
  EXPECT_EQ(e.GetRecordCount(), 0);
  EXPECT_EQ(e.GetArchiveSize(), 0);
  EXPECT_EQ(e.GetMaxAdapterCount(), 0);
  e.PollsPerHour = 4;
  // 4 polls an hour over 24 hours make 96.
  EXPECT_EQ(e.GetPollsPerDay(), 96);
}

TEST(AdaptersEprom, GetAdapterOutsideTheListIsNil) {
  TTestEprom e;
  e.Adapters.push_back(CreateAdapterOfType(2, &e));
  EXPECT_NE(e.GetAdapter(0), nullptr);
  EXPECT_EQ(e.GetAdapter(1), nullptr);
  EXPECT_EQ(e.GetAdapter(-1), nullptr);
}

TEST(AdaptersEprom, AssignDropsNilEntriesAndClonesTheRest) {
  TTestEprom source;
  source.SerialNumber = 1234;
  source.NetAddress = 7;
  source.Adapters.push_back(CreateAdapterOfType(2, &source));
  source.Adapters.emplace_back();
  source.Adapters.push_back(CreateAdapterOfType(256, &source));
  source.Adapters.push_back(std::make_unique<TCustomAdapter>(&source));

  TTestEprom target;
  // This adapter must be gone after Assign: the count expected is 3, not 4.
  target.Adapters.push_back(CreateAdapterOfType(5, &target));
  target.Assign(source);
  EXPECT_EQ(target.SerialNumber, 1234);
  EXPECT_EQ(target.NetAddress, 7);
  ASSERT_EQ(target.AdapterCount(), 3);
  EXPECT_EQ(target.GetAdapter(0)->ClassType(), FindAdapterClass(2));
  EXPECT_EQ(target.GetAdapter(1)->ClassType(), FindAdapterClass(256));
  EXPECT_EQ(target.GetAdapter(2)->ClassType(), &TCustomAdapterClass);
  // A clone still pointing at source would dangle once source is destroyed.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(target.GetAdapter(i)->Eprom, &target);
}

TEST(AdaptersEprom, AssignFromItselfOrAnotherKindKeepsTheAdapters) {
  TTestEprom e;
  e.Adapters.push_back(CreateAdapterOfType(2, &e));
  e.PollsPerHour = 3;
  // Emptying the list before copying from the source would lose the adapter here.
  e.Assign(e);
  EXPECT_EQ(e.AdapterCount(), 1);

  TOtherEprom other;
  other.SerialNumber = 99;
  // Shared fields such as SerialNumber are taken over; the adapters and PollsPerHour stay.
  e.Assign(other);
  EXPECT_EQ(e.SerialNumber, 99);
  EXPECT_EQ(e.AdapterCount(), 1);
  EXPECT_EQ(e.PollsPerHour, 3);
}

TEST(AdaptersEprom, ClearAdaptersEmptiesTheList) {
  TTestEprom e;
  e.Adapters.push_back(CreateAdapterOfType(2, &e));
  e.Adapters.push_back(CreateAdapterOfType(3, &e));
  e.ClearAdapters();
  EXPECT_EQ(e.AdapterCount(), 0);
}

}  // namespace
