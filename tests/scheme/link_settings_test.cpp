/*
 * Checks the values behind the link settings dialog on adapters held in an in-memory image.
 * LoadCommonGroup returns the state to show but can also write to the adapter, so the tests
 * compare both the returned state and the adapter afterwards. PageChangeFor supplies what the
 * adapter's own page alters, and nullptr fills without it. CompareSelection takes positions in the
 * order of the AddAdapter calls, so an adapter inserted earlier shifts the numbers used later in
 * that test.
 */
#include "scheme/link_settings.h"

#include <gtest/gtest.h>

#include "app/config.h"
#include "scheme/adapter_pages.h"
#include "scheme/scheme_test_support.h"

using namespace scheme_test;

namespace {

TEST(LinkSettings, TimeoutIsStoredInWhole50MsUnits) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a = AddAdapter(image, {});
  // The remainder is dropped, not rounded: 175 ms is three and a half units and is stored as 3,
  // and 49 ms becomes 0.
  const std::pair<int, int> cases[] = {{175, 3}, {49, 0}, {50, 1}, {127000, 2540}, {0, 0}};
  for (auto [ms, units] : cases) {
    StoreTimeout(a, ms);
    EXPECT_EQ(a.Timeout, units) << ms;
  }
  // The older-series Mercury behind a gateway counts in 100 ms.
  auto mercury = CreateOlderAdapterOfType(17, &image);
  StoreTimeout(*mercury, 1000);
  EXPECT_EQ(mercury->Timeout, 20);
  // The address is the one thing changed between the two stores, so 1000 ms going from 20 units of
  // 50 ms to 10 units of 100 ms comes from the gateway.
  mercury->GatewayAddress = 2;
  StoreTimeout(*mercury, 1000);
  EXPECT_EQ(mercury->Timeout, 10);
}

TEST(LinkSettings, TypeSetsAndHexText) {
  for (int code : {1, 5, 9, 17, 22, 102, 137, 252, 258, 260}) EXPECT_TRUE(IsNoClockSyncType(code)) << code;
  for (int code : {0, 2, 10, 103, 253, 259, 261, 262, 263}) EXPECT_FALSE(IsNoClockSyncType(code)) << code;
  for (int code : {12, 20, 54, 58, 60, 66, 176}) EXPECT_TRUE(IsNoRadioModemControllerType(code)) << code;
  for (int code : {13, 53, 59, 177}) EXPECT_FALSE(IsNoRadioModemControllerType(code)) << code;
  for (int code : {20, 39, 77, 85, 113, 133, 176, 216}) EXPECT_TRUE(IsOutputDeviceType(code)) << code;
  EXPECT_FALSE(IsOutputDeviceType(21));
  // Empty text passes, so a caller that needs at least one digit has to test for that separately.
  EXPECT_TRUE(IsHexText(""));
  EXPECT_TRUE(IsHexText("09afAF"));
  EXPECT_FALSE(IsHexText("G"));
  EXPECT_FALSE(IsHexText("12 3"));
  EXPECT_FALSE(IsHexText("$12"));
}

TEST(LinkSettings, FillShowsTheAdapterAndWritesOnlyItsOwnFields) {
  TOkv33042LKXEprom image;
  TConfig config;
  config.WithGates = true;
  // A no-clock-sync adapter with the bit set: shown unticked and disabled, not written.
  TOkv33042SeriesAdapter& noSync = AddAdapter(image, {.Type = 1});
  noSync.SetClockSync(true);
  // Taken after the bit is set, so the comparison below fails if the fill clears the bit while
  // showing the box unticked.
  const std::string before = noSync.Settings();
  TCommonGroupState s = LoadCommonGroup(noSync, 0, 1023, config, PageChangeFor(noSync));
  EXPECT_FALSE(s.ClockSyncEnabled);
  EXPECT_FALSE(s.ClockSyncChecked);
  EXPECT_EQ(noSync.Settings(), before);

  // On a route the radio-modem controller flag is cleared (the filler's own write)
  // and the gateway box is off.
  TOkv33042SeriesAdapter& routed = AddAdapter(image, {.Type = 13, .Channel = 7, .Gateway = 2, .Route = 0});
  routed.SetUseRadioModemController(true);
  s = LoadCommonGroup(routed, 1, 1023, config, nullptr);
  EXPECT_FALSE(routed.GetUseRadioModemController());
  EXPECT_FALSE(s.RmcEnabled);
  EXPECT_FALSE(s.UseGatewayEnabled);
  EXPECT_FALSE(s.UseGatewayChecked);
  // "Осн." and "Доп." show coprocessor 1, disabled.
  EXPECT_FALSE(s.CoprocEnabled);
  EXPECT_EQ(s.Coproc, 0);
  EXPECT_EQ(s.ChannelItem, 3);

  // A page that puts its type on "Доп." leaves a routed one on its route's channel.
  TOkv33042SeriesAdapter& ksub = AddAdapter(image, {.Type = 76, .Channel = 1, .Route = 0});
  s = LoadCommonGroup(ksub, 1, 1023, config, PageChangeFor(ksub));
  // Route 0 is a real route, not "none": it keeps channel 1 here, while the same type without a
  // route is moved to channel 6 below.
  EXPECT_EQ(ksub.Channel, 1);
  EXPECT_EQ(s.ChannelItem, 1);
  TOkv33042SeriesAdapter& direct = AddAdapter(image, {.Type = 76, .Channel = 1});
  LoadCommonGroup(direct, 1, 1023, config, PageChangeFor(direct));
  EXPECT_EQ(direct.Channel, 6);
  // Takes the last two adapters, ksub and direct, out of the image again, so that the next two
  // stand at the positions 2 and 3 passed with them.
  image.Adapters.resize(image.Adapters.size() - 2);

  // A type without a radio-modem controller loses the flag too.
  TOkv33042SeriesAdapter& noRmc = AddAdapter(image, {.Type = 12});
  noRmc.SetUseRadioModemController(true);
  LoadCommonGroup(noRmc, 2, 1023, config, nullptr);
  EXPECT_FALSE(noRmc.GetUseRadioModemController());

  // Behind a gateway: box ticked, address shown and enabled; milliseconds shown.
  TOkv33042SeriesAdapter& behind = AddAdapter(image, {.Type = 13, .Channel = 1, .Gateway = 7});
  behind.Timeout = 3;
  behind.Coprocessor = 2;
  s = LoadCommonGroup(behind, 3, 1023, config, nullptr);
  EXPECT_TRUE(s.UseGatewayChecked && s.UseGatewayEnabled && s.GatewayEnabled);
  EXPECT_EQ(s.GatewayAddress, 7);
  // The stored 3 units of 50 ms are shown as 150 ms.
  EXPECT_EQ(s.TimeoutMs, 150);
  EXPECT_TRUE(s.CoprocEnabled);
  EXPECT_EQ(s.Coproc, 2);
  EXPECT_TRUE(s.GatewayTabVisible);
  // The adapter still holds gateway address 7; with gates switched off in the configuration that
  // address no longer enables the box.
  config.WithGates = false;
  s = LoadCommonGroup(behind, 3, 1023, config, nullptr);
  EXPECT_FALSE(s.GatewayLoaded);
  EXPECT_FALSE(s.UseGatewayEnabled);
}

TEST(LinkSettings, EmptyPagesChangeTheCommonGroup) {
  TOkv33042LKXEprom image;
  TConfig config;
  TOkv33042SeriesAdapter& ksub = AddAdapter(image, {.Type = 76, .Channel = 1});
  ksub.NetAddr = 9;
  TCommonGroupState s = LoadCommonGroup(ksub, 0, 1023, config, PageChangeFor(ksub));
  EXPECT_EQ(ksub.Channel, 6);  // the filler's own write
  EXPECT_EQ(s.ChannelItem, 4);
  // The page's zero is for display alone: the stored address 9 survives the fill, unlike the
  // channel, which is rewritten.
  EXPECT_EQ(s.NetAddr, 0);
  EXPECT_EQ(ksub.NetAddr, 9);
  using namespace common_control;
  // These names are control flags, not the adapter's fields. Comparing the whole mask also catches
  // a control disabled by mistake, whereas the single-bit test for type 61 below leaves the other
  // bits open.
  EXPECT_EQ(s.Disabled, NetAddr | Speed | Interface | Channel);

  TOkv33042SeriesAdapter& lumetra = AddAdapter(image, {.Type = 261});
  EXPECT_EQ(LoadCommonGroup(lumetra, 1, 1023, config, PageChangeFor(lumetra)).NetAddrMax, 247);
  TOkv33042SeriesAdapter& gd = AddAdapter(image, {.Type = 61});
  EXPECT_TRUE(LoadCommonGroup(gd, 2, 1023, config, PageChangeFor(gd)).Disabled & RadioModemController);
  TOkv33042SeriesAdapter& plain = AddAdapter(image, {.Type = 7});
  EXPECT_EQ(LoadCommonGroup(plain, 3, 1023, config, PageChangeFor(plain)).Disabled, 0u);
}

TEST(LinkSettings, MultipleSelectionKeepsOnlyCommonValuesEditable) {
  TOkv33042LKXEprom image;
  AddAdapter(image, {.Type = 3});
  AddAdapter(image, {.Type = 3}).Speed = 3;  // the others keep the type's 5
  AddAdapter(image, {.Type = 3});
  TMultipleSelectionState s = CompareSelection(image, {0, 1, 2}, true);
  EXPECT_FALSE(s.Speed);
  EXPECT_TRUE(s.Timeout && s.Retries && s.FrameFormat && s.Channel && s.Interface && s.ClockSync && s.UseGateway);
  EXPECT_TRUE(s.DevicePageVisible);
  EXPECT_EQ(s.IdentityFields, std::vector<std::string>{"PSCNetNumberSpinEdit"});
  // Leaves out the adapter with speed 3. The gateway fields are now closed by the last argument,
  // not by a difference: the same adapters agreed on UseGateway above.
  s = CompareSelection(image, {0, 2}, false);
  EXPECT_FALSE(s.UseGateway);
  EXPECT_FALSE(s.GatewayAddress);

  AddAdapter(image, {.Type = 1});  // another type, without clock synchronisation
  s = CompareSelection(image, {0, 3}, true);
  EXPECT_FALSE(s.SameType);
  EXPECT_FALSE(s.DevicePageVisible);
  // One adapter of a no-clock-sync type, here type 1, is enough to close the field for the whole
  // selection.
  EXPECT_FALSE(s.ClockSync);

  AddAdapter(image, {.Type = 2});
  AddAdapter(image, {.Type = 2});
  EXPECT_FALSE(CompareSelection(image, {4, 5}, true).DevicePageVisible);  // no family page for several
  AddAdapter(image, {.Type = 10});
  AddAdapter(image, {.Type = 10});
  s = CompareSelection(image, {6, 7}, true);
  EXPECT_TRUE(s.DevicePageVisible);
  // An empty identity list does not hide the page: type 10 keeps it visible with no such field,
  // while type 3 above names one.
  EXPECT_TRUE(s.IdentityFields.empty());
}

TEST(LinkSettings, DriverListFiltersByCategory) {
  for (int category : {0, 1, 2}) {
    const auto list = DriverListEntries(category);
    // Without this an empty list would pass, since the loop below would check nothing.
    ASSERT_FALSE(list.empty());
    for (const TDriverEntry& e : list) {
      EXPECT_EQ(AdapterTypeCategory(e.Code), category);
      EXPECT_EQ(e.Caption, AdapterTypeCaption(e.Code));
    }
  }
  // A category of -1 turns the filter off and lists all the types.
  EXPECT_EQ(DriverListEntries(-1).size(), static_cast<size_t>(kAdapterTypeCount));
  EXPECT_EQ(ChannelItemIndex(6), 4);
  // List positions do not follow the channel codes: code 6 is item 4 and item 3 is code 7. A code
  // with no entry, such as 3, gives -1, which must not be used as a position.
  EXPECT_EQ(ChannelItemIndex(3), -1);
  EXPECT_EQ(ChannelItemCode(3), 7);
}

}  // namespace
