#include "scheme/okv_config.h"

#include <gtest/gtest.h>

#include <memory>

#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"

namespace {

// The image as a controller would store it and give it back.
template <class Device = TOkv33042LKX>
std::unique_ptr<Device> ThroughText(const TOkv33042LKEprom& Image) {
  Device out;
  out.Eprom()->Assign(Image);
  std::string text;
  out.BuildImage(text);
  auto back = std::make_unique<Device>();
  back->ParseImage(text, 0);
  return back;
}

TEST(OkvConfig, WatchdogIsShownInSecondsAndStoredInFiftyMillisecondUnits) {
  struct Case {
    int Stored;
    int Shown;
    int Confirmed;  // what the image holds after confirming the value shown
  };
  for (const Case& c : {Case{0, 60, 1200}, Case{1200, 60, 1200}, Case{65400, 3270, 65400}, Case{1020, 51, 1020}}) {
    TOkv33042LKX device;
    TOkv33042LKXEprom& image = *device.Eprom();
    image.WatchdogPeriod = c.Stored;
    const TOkvConfigValues v = LoadOkvConfig(image);
    EXPECT_EQ(v.WatchdogSeconds, c.Shown) << c.Stored;
    StoreOkvConfig(v, image);
    EXPECT_EQ(ThroughText(image)->Eprom()->WatchdogPeriod, c.Confirmed) << c.Stored;
  }
}

TEST(OkvConfig, ChannelEntriesMapToTheStoredIndexes) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  image.Channel1Speed = 15;
  image.Channel1Protocol = 1;
  image.Channel1Format = 2;
  image.Channel2Speed = 2;  // 38400, the additional list's first entry
  image.AuxChannelSpeed = 0;
  image.AuxChannelFormat = 1;
  TOkvConfigValues v = LoadOkvConfig(image);
  EXPECT_EQ(v.Main, (TOkvChannelEntries{15, 1, 2}));
  EXPECT_EQ(v.Additional.Speed, 0);
  EXPECT_EQ(v.Gateway, (TOkvChannelEntries{0, 0, 1}));

  // The additional list's entry 0 ("38400") stores speed index 2, entry 13 ("50") 15.
  v.Additional = {13, 1, 1};
  v.Gateway = {7, 1, 2};
  StoreOkvConfig(v, image);
  const auto back = ThroughText(image);
  EXPECT_EQ(back->Eprom()->Channel2Speed, 15);
  EXPECT_EQ(back->Eprom()->Channel2Protocol, 1);
  EXPECT_EQ(back->Eprom()->Channel2Format, 1);
  EXPECT_EQ(back->Eprom()->AuxChannelSpeed, 7);
  EXPECT_EQ(back->Eprom()->AuxChannelProtocol, 1);
  EXPECT_EQ(back->Eprom()->AuxChannelFormat, 2);
  EXPECT_EQ(back->Eprom()->Channel1Speed, 15);
}

TEST(OkvConfig, StoredValuesTheListsDoNotOfferAreKept) {
  // Speed codes 0 and 1 of the additional channel and the frame formats 8M1 /
  // 8S1 have no entry: the dialog shows none and confirming keeps them.
  TOkv33042LKX device;
  TOkv33042LKXEprom& image = *device.Eprom();
  image.Channel2Speed = 1;
  image.Channel2Format = 3;
  image.Channel1Format = 3;
  const TOkvConfigValues v = LoadOkvConfig(image);
  EXPECT_EQ(v.Additional.Speed, -1);
  EXPECT_EQ(v.Additional.Format, -1);
  EXPECT_EQ(v.Main.Format, -1);
  StoreOkvConfig(v, image);
  EXPECT_EQ(image.Channel2Speed, 1);
  EXPECT_EQ(image.Channel2Format, 3);
  EXPECT_EQ(image.Channel1Format, 3);
}

TEST(OkvConfig, EveryFieldSurvivesTheImageText) {
  // The 3304.2LK image: the LKX image has no gateway word.
  TOkv33042LK device;
  TOkv33042LKEprom& image = *device.Eprom();
  TOkvConfigValues v = LoadOkvConfig(image);
  v.SerialNumber = image.SerialNumber;
  v.NetAddress = 255;
  v.RamSizeKB = 512;
  v.FlashSizeKB = 2048;
  v.EpromSizeKB = 64;
  v.Main = {3, 1, 1};
  v.Additional = {5, 0, 2};
  v.Gateway = {9, 1, 0};
  v.GateTimeout = 12000;
  v.GateRetries = 15;
  v.WatchdogSeconds = 3270;
  v.DailyRestart = true;
  v.ComplexCommandPause = 255;
  StoreOkvConfig(v, image);
  EXPECT_EQ(LoadOkvConfig(*ThroughText<TOkv33042LK>(image)->Eprom()), v);
  v.DailyRestart = false;
  StoreOkvConfig(v, image);
  EXPECT_FALSE(ThroughText<TOkv33042LK>(image)->Eprom()->DailyRestart);
}

// The gateway's time-out and retries live in the LK image's gateway word; the
// LKX image has none. What the dialog shows of them is what the image gives
// back after a write and a read, so an LKX image shows the values its read
// gives, whatever the object held before (an LK configuration moved over).
TEST(OkvConfig, GatewayValuesShownAreTheOnesTheImageGivesBack) {
  struct Case {
    bool Lkx;
    int Timeout, Retries;          // held by the image object
    int ShownTimeout, ShownRetries;
  };
  for (const Case& c : {Case{false, 2400, 7, 2400, 7}, Case{true, 2400, 7, 800, 3}, Case{true, 800, 3, 800, 3}}) {
    SCOPED_TRACE(c.Lkx ? "LKX" : "LK");
    std::unique_ptr<TOkv33042LK> device =
        c.Lkx ? std::unique_ptr<TOkv33042LK>(std::make_unique<TOkv33042LKX>()) : std::make_unique<TOkv33042LK>();
    TOkv33042LKEprom& image = *device->Eprom();
    image.GateTimeout = c.Timeout;
    image.GateRetries = c.Retries;
    TOkvConfigValues v = LoadOkvConfig(image);
    EXPECT_EQ(v.GateTimeout, c.ShownTimeout);
    EXPECT_EQ(v.GateRetries, c.ShownRetries);
    // Confirmed as shown, the image gives back what was shown.
    StoreOkvConfig(v, image);
    const TOkvConfigValues back = c.Lkx ? LoadOkvConfig(*ThroughText<TOkv33042LKX>(image)->Eprom())
                                        : LoadOkvConfig(*ThroughText<TOkv33042LK>(image)->Eprom());
    EXPECT_EQ(back, v);
    EXPECT_EQ(image.GateTimeout, c.ShownTimeout);
    EXPECT_EQ(image.GateRetries, c.ShownRetries);
  }
}

TEST(OkvConfig, NetworkNumberIsADecimalByte) {
  struct Case {
    const char* Text;
    std::optional<int> Number;
  };
  for (const Case& c : {Case{"0", 0}, Case{"255", 255}, Case{"007", 7}, Case{"256", std::nullopt},
                        Case{"99999999999999999999", std::nullopt}, Case{"", std::nullopt}, Case{"12a", std::nullopt},
                        Case{"-1", std::nullopt}, Case{"+5", std::nullopt}, Case{"0x10", std::nullopt}})
    EXPECT_EQ(ParseNetNumber(c.Text), c.Number) << c.Text;
}

}  // namespace
