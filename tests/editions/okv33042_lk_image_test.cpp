// The 3304.2LK configuration image: canonical images build, parse and build
// to the same text; every adapter type code survives its record; each checksum
// fails with its own text and stops or goes on; areas whose addresses point
// outside the text stay empty; the .map file; the image object's operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <fstream>
#include <random>
#include <string>
#include <utility>
#include <unistd.h>

#include "adapters/adapter_golden_rows.h"
#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/file_io.h"
#include "common/hex_text.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "lk_image_generator.h"

namespace {

using namespace lk_images;

// The request is hex text, two digits per byte, so "41" is one byte. The other fields of the frame
// keep their defaults.
TOkvRouteFrame RouteFrame(const std::string& request) {
  TOkvRouteFrame f;
  f.Request = request;
  return f;
}

// The string starts empty, so a refused build shows as an empty result and the reason stays in
// device.LastResult(). Tests that expect a refusal rely on both. A successful build also renews
// the ImageCrc of the device.
std::string Build(TOkv33042LK& device) {
  std::string text;
  device.BuildImage(text);
  return text;
}

// A controller whose image object holds a random canonical configuration.
struct TRandomImage {
  TOkv33042LK device;
  std::string text;
  // The generator is seeded from the argument alone, so the same seed and shape give the same
  // image again. The tests that search for a suitable seed with a probe object and then construct
  // the source anew depend on this. Building here also leaves ImageCrc matching text.
  TRandomImage(unsigned seed, const TLKImageShape& shape = {}) {
    std::mt19937 rng(seed);
    FillRandomLK(*device.Eprom(), rng, shape);
    text = Build(device);
  }
  TOkv33042LKEprom& e() { return *device.Eprom(); }
};

TEST(LKImageRoundTrip, CanonicalImagesBuildParseBuildToTheSameText) {
  for (unsigned seed = 1; seed <= 150; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    // The divisors differ, so the areas drop out in changing combinations over the 150 seeds. Seed
    // 9, for example, has routes, ASDU and a block table, but no sender (9 % 4 is 1), no extended
    // modem init (9 % 3 is 0) and no program (odd).
    TLKImageShape shape;
    shape.Routes = seed % 5 != 0;
    shape.Sender = seed % 4 != 1;
    shape.ExtendedModemInit = seed % 3 != 0;
    shape.Asdu = seed % 6 != 2;
    shape.BlockTable = seed % 7 != 3;
    shape.Program = seed % 2 == 0;
    // A multiple of 10 is also a multiple of 5, so the full list of 255 adapters is tried here
    // without routes.
    if (seed % 10 == 0) shape.Adapters = 255;
    TRandomImage source(seed, shape);
    TOkv33042LK loaded;
    loaded.ParseImage(source.text, 0);
    // Stop here on failure: the comparisons below would otherwise report the fields of an object
    // that took nothing from the text.
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    const TOkv33042LKEprom& e = *loaded.Eprom();
    // The CRC runs over the characters of the hex text, not over the bytes they stand for. A
    // change in letter case of the digits would therefore change it.
    EXPECT_EQ(e.ImageCrc, Crc32Update(0, source.text.data(), source.text.size()));
    EXPECT_EQ(e.AdapterCount, static_cast<int>(source.e().Adapters.size()));
    EXPECT_EQ(e.Bases[0].DatabaseType, source.e().Bases[0].DatabaseType);
    EXPECT_EQ(e.Sender.PeriodCount, source.e().Sender.PeriodCount);
    EXPECT_EQ(e.ExtendedModemInit, source.e().ExtendedModemInit);
    EXPECT_EQ(e.AsduText, source.e().AsduText);
    EXPECT_EQ(e.BlockTable, source.e().BlockTable);
    EXPECT_EQ(e.ProgramDesc, source.e().ProgramDesc);
    EXPECT_EQ(e.PollTimeRanges, source.e().PollTimeRanges);
    EXPECT_EQ(e.DevicePassword, source.e().DevicePassword);
    // Comparing the rebuilt text covers what the field checks above leave out: a field lost in
    // parsing would change some byte of it.
    const std::string again = Build(loaded);
    ASSERT_EQ(again, source.text);
    EXPECT_EQ(loaded.Eprom()->ImageCrc, Crc32Update(0, again.data(), again.size()));
  }
}

TEST(LKImageRoundTrip, ImageWithoutAreasEndsAfterTheListChecksum) {
  TLKImageShape bare{.Adapters = 3, .Routes = false, .Sender = false, .ExtendedModemInit = false,
                     .Asdu = false, .BlockTable = false, .Program = false};
  TRandomImage image(7, bare);
  // Two digits per byte: 768 fixed bytes, 3 records of 32 and one checksum byte make 865 bytes, or
  // 1730 characters.
  EXPECT_EQ(image.text.size(), 2u * (768 + 3 * 32 + 1));
  // The list checksum is the complement over the 96 record bytes from 768 and lies right behind
  // them, at byte 864.
  EXPECT_EQ(Complement(image.text, 768, 96), ByteAt(image.text, 768 + 96));

  TRandomImage empty(8, TLKImageShape{.Adapters = 0, .Routes = false, .Sender = false, .ExtendedModemInit = false,
                                      .Asdu = false, .BlockTable = false, .Program = false});
  EXPECT_EQ(empty.text.size(), 2u * 768) << "no adapters, no list checksum byte";

  // With no adapters the routes start at 768.
  TLKImageShape routesOnly = bare;
  routesOnly.Adapters = 0;
  routesOnly.Routes = true;
  TRandomImage routed(9, routesOnly);
  // The word at 683 is the address of the route area. With adapters it would lie behind the
  // records and their checksum byte; here neither exists, so the area directly follows the fixed
  // part.
  EXPECT_EQ(WordAt(routed.text, 683), 768);
  TOkv33042LK loaded;
  loaded.ParseImage(routed.text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0);
  EXPECT_EQ(loaded.Eprom()->Routes->Count(), routed.e().Routes->Count());
}

// Every code of the registry through one record, the codes above 252 by the
// 253 escape: the record byte, the class and golden caption, the link fields,
// the settings and the selection come back.
TEST(LKImageAdapterRecords, EveryTypeCodeSurvivesItsRecord) {
  // The loop below finds a table row as code minus one, which needs one row for each code of the
  // registry.
  ASSERT_EQ(std::size(kGoldenTypes), static_cast<size_t>(kAdapterTypeCount));
  std::mt19937 rng(262);
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  e.Routes = std::make_unique<TOkvRoutes>(768, false);
  // The routes must exist before the adapters are added, because their count is passed along as
  // the range of route numbers an adapter may get.
  area_models::RandomRoutes(rng, *e.Routes, 4, 2, 2);
  for (const TGoldenType& g : kGoldenTypes)
    if (g.Code <= kLKMaxAdapters) AddRandomAdapter(e, rng, g.Code, e.Routes->Count());
  const std::string text = Build(device);
  ASSERT_EQ(e.AdapterCount, 255) << "the image holds 255 records";

  // The image holds 255 records; the codes beyond go through a second image.
  TOkv33042LK tail;
  // Route count 0: this object has no route area, so its adapters carry their link fields
  // themselves.
  for (int code = 256; code <= kAdapterTypeCount; ++code) AddRandomAdapter(*tail.Eprom(), rng, code, 0);
  const std::string tailText = Build(tail);

  for (const auto* pair : {&device, &tail}) {
    const TOkv33042LKEprom& source = *pair->Eprom();
    // The loop variable is the device pointer itself, so comparing addresses picks the text that
    // belongs to it.
    const std::string& image = pair == &device ? text : tailText;
    TOkv33042LK loaded;
    loaded.ParseImage(image, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    const TOkv33042LKEprom& back = *loaded.Eprom();
    // ASSERT, not EXPECT: the loop below indexes both lists by the same number, and a shorter one
    // would be read past its end.
    ASSERT_EQ(back.Adapters.size(), std::min<size_t>(source.Adapters.size(), 255));
    for (size_t i = 0; i < back.Adapters.size(); ++i) {
      const auto& a = *source.GetSeriesAdapter(static_cast<int>(i));
      const auto& b = *back.GetSeriesAdapter(static_cast<int>(i));
      // The table is ordered by code from 1, so code 1 is row 0. The TypeCode check below would
      // expose a row out of place.
      const TGoldenType& g = kGoldenTypes[a.TypeCode() - 1];
      SCOPED_TRACE(testing::Message() << "code " << g.Code << " " << g.ClassName);
      // Records are 32 bytes each, starting at 768: adapter 0 is at 768, adapter 1 at 800.
      const int at = 768 + 32 * static_cast<int>(i);
      // Codes up to 252 are stored as they are. A larger one is written as 253 with the excess
      // over 252 at offset 6 of the record: code 253 gives 253 and 1, code 262 gives 253 and 10.
      EXPECT_EQ(ByteAt(image, at), g.Code > 252 ? 253 : g.Code);
      if (g.Code > 252) {
        EXPECT_EQ(ByteAt(image, at + 6), g.Code - 252);
      }
      EXPECT_EQ(b.TypeCode(), g.Code);
      EXPECT_EQ(b.ClassType(), FindAdapterClass(g.Code));
      EXPECT_EQ(b.Caption(), a.Caption());
      // rfind with position 0 tests for a prefix: the caption begins with the text of the table
      // and goes on with the number and address checked next.
      EXPECT_EQ(b.Caption().rfind(g.Caption, 0), 0u);
      EXPECT_NE(b.Caption().find("№" + std::to_string(b.GetAddress())), std::string::npos);
      EXPECT_EQ(b.NetAddr, a.NetAddr);
      EXPECT_EQ(b.Route, a.Route);
      // An adapter without a route stores its own channel, gateway and coprocessor. With a route
      // those fields are not compared to the source, since the parse takes the channel and
      // coprocessor from the route.
      if (a.Route < 0) {
        EXPECT_EQ(b.Channel, a.Channel);
        EXPECT_EQ(b.GatewayAddress, a.GatewayAddress);
        EXPECT_EQ(b.Coprocessor, a.Coprocessor);
        EXPECT_EQ(b.GateType, a.GateType);
      } else {
        // One arm is a temporary, so the conditional yields a copy whose life the reference
        // extends to the end of the block. A route without variants is compared with the default
        // field values.
        const TOkvRoute& first = back.Routes->Routes[static_cast<size_t>(a.Route)].Variants.empty()
                                     ? TOkvRoute{}
                                     : back.Routes->Routes[static_cast<size_t>(a.Route)].Variants.front();
        EXPECT_EQ(b.Channel, first.Channel);
        EXPECT_EQ(b.Coprocessor, first.Coprocessor);
      }
      EXPECT_EQ(b.Speed, a.Speed);
      EXPECT_EQ(b.FrameFormat, a.FrameFormat);
      EXPECT_EQ(b.InterfaceKind, a.InterfaceKind);
      EXPECT_EQ(b.Timeout, a.Timeout);
      EXPECT_EQ(b.Retries, a.Retries);
      EXPECT_EQ(b.Settings(), a.Settings());
      EXPECT_EQ(b.GetParameterMask(), a.GetParameterMask());
    }
    // Building from the parsed object closes the circle for whole records, including bytes that
    // none of the checks above names.
    EXPECT_EQ(Build(loaded), image);
  }
}

TEST(LKImageAdapterRecords, EscapeByteCannotBeEditedAway) {
  TOkv33042LK device;
  std::mt19937 rng(5);
  // Code 256 lies above 252, so its record uses the escape: 253 in the type byte and 256 - 252 = 4
  // at offset 6.
  auto& a = AddRandomAdapter(*device.Eprom(), rng, 256, 0);
  a.SetSettingsByte(0, 0x33);  // an edit of the settings must not change the type
  const std::string text = Build(device);
  EXPECT_EQ(ByteAt(text, 768), 253);
  // Byte 774 is offset 6 of the first record. It must still be 4 and not the 0x33 set above, or
  // the record would read back as another type.
  EXPECT_EQ(ByteAt(text, 774), 4);
  TOkv33042LK loaded;
  loaded.ParseImage(text, 0);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(0)->TypeCode(), 256);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(0)->ClassType(), FindAdapterClass(256));
}

TEST(LKImageAdapterRecords, RouteNumbersInTheChannelAndRetriesBytes) {
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  e.Routes = std::make_unique<TOkvRoutes>(768, false);
  // 200 routes make 195 a valid number that needs eight bits, so it cannot fit into one of the
  // shared bytes. AddRoute returns the index of the new route, which already has its first
  // variant; that variant gets one connect frame.
  for (int r = 0; r < 200; ++r) AddConnectFrame(e.Routes->Routes[static_cast<size_t>(e.Routes->AddRoute())].Variants[0],
                                                e.Routes->Frames.AddFrame(RouteFrame("41")));
  // Values the record itself does not show: its channel field will hold 5, the mark of a routed
  // adapter. Reading 2 and 1 back therefore proves that they came from the first variant of the
  // route.
  e.Routes->Routes[195].Variants[0].Channel = 2;
  e.Routes->Routes[195].Variants[0].Coprocessor = 1;
  std::mt19937 rng(1);
  auto& a = AddRandomAdapter(e, rng, 13, 1);
  a.Route = 195;
  a.Retries = 7;
  std::string text = Build(device);
  // 195 is 128 + 64 + 3. Its low five bits are 3, placed above the three channel bits: 3 * 8 + 5 =
  // 29.
  EXPECT_EQ(ByteAt(text, 770), 3 * 8 + 5) << "channel 5, bits 0..4 of 195";
  // 195 & 0x60 is 0x40, which shares the byte with retries 7 and gives 0x47. Bit 7 of the route
  // number is in neither of these two bytes, yet the parse below must recover it.
  EXPECT_EQ(ByteAt(text, 773), 0x40 + 7) << "bits 5..6 of 195 beside the retries";

  TOkv33042LK loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  const auto& b = *loaded.Eprom()->GetSeriesAdapter(0);
  EXPECT_EQ(b.Route, 195);
  EXPECT_EQ(b.Channel, 2);
  EXPECT_EQ(b.Coprocessor, 1);

  // A route number not below the route count: no route, channel 0.
  PutByte(text, 770, 31 * 8 + 5);
  PutByte(text, 773, 0x60 + 7);
  // Without mended sums the parse would stop at the adapter list checksum and never reach the
  // route number.
  MendChecksums(text);
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(0)->Route, -1);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(0)->Channel, 0);
}

TEST(LKImageBases, UsedBasesArePackedWithTheirPollTimeRanges) {
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  // Elements 0 and 2 are used and element 1 is left empty, so the build has to close the gap. The
  // image then has base 2 in slot 1, and the parse returns it there.
  e.Bases[0].DatabaseType = kBasePeriodic;
  e.Bases[0].RecordLength = 11;
  e.Bases[2].DatabaseType = kBaseAlarm;
  e.Bases[2].RecordLength = 22;
  e.Bases[2].UseBlockTable = true;
  e.Bases[2].BlockTableIndex = 0;
  e.BlockTable = {{2, 5, 6, 7, 8}};
  e.PollTimeRanges[0] = {0, 2};
  e.PollTimeRanges[2] = {2, 3};
  e.PollTimeRanges[3] = {5, 1};  // base 3 unused: not written
  // The ASDU is five bytes at 2000, so the block table, which is placed behind it, should start at
  // 2005.
  e.AsduAddress = 2000;
  e.AsduText = "0102030405";
  const std::string text = Build(device);
  // Byte 9 holds the number of bases in use, not the highest index in use.
  EXPECT_EQ(ByteAt(text, 9), 2);
  EXPECT_EQ(ByteAt(text, 256), kBasePeriodic);
  // Slots are 48 bytes from 256, so the second one starts at 304. The added 128 is the top bit of
  // the type byte, set because this base uses the block table.
  EXPECT_EQ(ByteAt(text, 256 + 48), kBaseAlarm + 128);
  EXPECT_EQ(ByteAt(text, 256 + 2 * 48 + 47), 255) << "an empty slot carries checksum 255";
  // Each range goes with its base to the base's slot.
  EXPECT_EQ(ByteAt(text, 239), 0);
  // A range is stored as its first and last index, not as first and count: {0, 2} becomes 0 and 1,
  // and {2, 3} becomes 2 and 4.
  EXPECT_EQ(ByteAt(text, 240), 1);
  EXPECT_EQ(ByteAt(text, 241), 2) << "base 3's range in slot 2";
  EXPECT_EQ(ByteAt(text, 242), 4);
  // These twelve bytes are the pairs of the six remaining slots. 0xFF marks a slot without a
  // range, because 0 would be a valid index.
  for (int k = 243; k <= 254; ++k) EXPECT_EQ(ByteAt(text, k), 0xFF) << k;
  // Byte 763 ends the ASDU length and starts the block-table address.
  EXPECT_EQ(ByteAt(text, 762), 5);
  // The two fields overlap in byte 763, so beside a block table the ASDU length has byte 762
  // alone. That is why an ASDU longer than 255 bytes cannot be combined with a block table.
  EXPECT_EQ(WordAt(text, 763), 2005);
  // The first two values of the entry {2, 5, 6, 7, 8} share one byte: 2 in the top two bits and 5
  // below them, together 133.
  EXPECT_EQ(ByteAt(text, 2005), 2 * 64 + 5);

  TOkv33042LK loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  const TOkv33042LKEprom& back = *loaded.Eprom();
  EXPECT_EQ(back.Bases[1].DatabaseType, kBaseAlarm) << "base 2 comes back as element 1";
  EXPECT_EQ(back.Bases[1].RecordLength, 22);
  // The range moved along with its base from element 2 to element 1, while its indices into
  // PollTimes stayed the same.
  EXPECT_EQ(back.PollTimeRanges[1], (TPollTimeRange{2, 3}));
  EXPECT_EQ(back.Bases[2].DatabaseType, kBaseUnused);
  EXPECT_EQ(back.MaxBlockTableIndex, 0);
  EXPECT_EQ(back.BlockTable, e.BlockTable);
  EXPECT_EQ(back.AsduText, "0102030405") << "both the ASDU and the block table stay readable";
}

TEST(LKImagePollTimes, PairsAndTheirDayFractions) {
  TRandomImage image(3, TLKImageShape{.Adapters = 0, .Routes = false, .Sender = false});
  std::string text = image.text;
  // The bytes are binary-coded decimal, so 0x12, 0x30 is 12:30, or 750 / 1440 of a day. 0x1A has a
  // digit above 9 and 0xFF, 0xFF is an unset pair; both read as -1. The times after midnight carry
  // a small 1e-9 on top, while 00:00 is exactly 0.
  const struct {
    int hour, minute;
    double expected;
  } rows[] = {{0x00, 0x00, 0.0}, {0xFF, 0xFF, -1.0}, {0x12, 0x30, (12 * 60 + 30) / 1440.0 + 1e-9}, {0x1A, 0x00, -1.0},
              {0x23, 0x59, (23 * 60 + 59) / 1440.0 + 1e-9}};
  for (int i = 0; i < 5; ++i) {
    // Pairs start at byte 15, hour first: pair 0 takes bytes 15 and 16, pair 4 takes 23 and 24.
    PutByte(text, 15 + 2 * i, rows[i].hour);
    PutByte(text, 16 + 2 * i, rows[i].minute);
  }
  // The remaining pairs are cleared so that random times from the generator cannot influence the
  // count checked below.
  for (int i = 5; i < kLKPollTimeCount; ++i) PutWord(text, 15 + 2 * i, 0xFFFF);
  MendChecksums(text);
  TOkv33042LK loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0);
  for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(loaded.Eprom()->PollTimes[static_cast<size_t>(i)], rows[i].expected) << i;
  // The count is 5 although two of the five pairs read as -1: gaps between valid times are
  // included, the unset tail is not.
  EXPECT_EQ(loaded.Eprom()->PollTimeCount, 5);
}

// ------------------------------------------------------------- checksums

struct TChecksumRow {
  const char* name;
  // Changes the hex text in place. It gets the object behind the text as well, for rows that need
  // to know what the image holds.
  std::function<void(std::string&, const TOkv33042LKEprom&)> damage;
  // The whole expected result text, compared for equality.
  std::string text;
  // True when the parse must reject the image and keep the previous content; false when it drops
  // just the affected area and reads on.
  bool stops;
};

// One row per checksum: the damage, the exact text and whether the parse goes on.
TEST(LKImageChecksums, EachChecksumFailsWithItsTextAndStopsOrGoesOn) {
  TLKImageShape shape{.Adapters = 6, .Routes = true, .Sender = true, .ExtendedModemInit = true};
  unsigned seed = 11;
  // A seed whose image has a modem-init area and at least two bases.
  for (;; ++seed) {
    TRandomImage probe(seed, shape);
    if (probe.e().ExtendedModemInit && ByteAt(probe.text, 9) >= 2 && probe.e().HasRoutes()) break;
  }
  TRandomImage source(seed, shape);
  const TChecksumRow rows[] = {
      {"header", [](std::string& t, const TOkv33042LKEprom&) { PutByte(t, 2, ByteAt(t, 2) ^ 1); },
       "Неверная контрольная сумма конфигурации", true},
      {"adapter list", [](std::string& t, const TOkv33042LKEprom&) { PutByte(t, 769, ByteAt(t, 769) ^ 1); },
       "Неверная контрольная сумма списка приборов", true},
      {"base area", [](std::string& t, const TOkv33042LKEprom&) { PutByte(t, 671, ByteAt(t, 671) ^ 1); },
       "Неверная контрольная сумма описателей баз", true},
      // The second slot is base 2 to the user, as every window numbers it.
      {"descriptor of base 2",
       [](std::string& t, const TOkv33042LKEprom&) {
         // Byte 310 lies inside the second slot, so this breaks the sum of that descriptor. The
         // row before it uses byte 671 instead, which is behind the eight slots ending at 639, and
         // so touches no descriptor.
         PutByte(t, 256 + 48 + 6, ByteAt(t, 256 + 48 + 6) ^ 1);
         // The sum over bytes 256 to 687 covers the descriptors too. Unless it is renewed here,
         // the parse would stop at the base area and never check the single descriptor.
         MendBlock(t, 256, 687 - 256 + 1);
       },
       "Неверная контрольная сумма описателя базы №2", false},
      {"route area",
       [](std::string& t, const TOkv33042LKEprom&) {
         // The area has no fixed place, so its address is taken from the word at 683. Just its
         // content is changed; the address and length fields in the fixed part keep their valid
         // sums.
         const int a = WordAt(t, 683);
         PutByte(t, a + 1, ByteAt(t, a + 1) ^ 1);
       },
       "Неверная контрольная сумма описателей маршрутов", false},
      {"modem-init area",
       [](std::string& t, const TOkv33042LKEprom&) {
         // With the extended form the word at 710 is the address of the modem-init area.
         const int a = WordAt(t, 710);
         PutByte(t, a, ByteAt(t, a) ^ 1);
       },
       "Неверная контрольная сумма описателя инициализации модема", false},
  };
  for (const TChecksumRow& row : rows) {
    SCOPED_TRACE(row.name);
    std::string damaged = source.text;
    row.damage(damaged, source.e());
    // The object holds another image first, so that what the parse kept shows.
    TRandomImage earlier(seed + 1000, TLKImageShape{.Adapters = 9});
    const std::string before = Build(earlier.device);
    earlier.device.ParseImage(damaged, 0);
    EXPECT_EQ(earlier.device.LastResult().Code, 1);
    // Taken right after the parse, because the Build below writes a result of its own.
    EXPECT_EQ(earlier.device.LastResult().Text, row.text);
    const TOkv33042LKEprom& e = *earlier.device.Eprom();
    if (row.stops) {
      // A refused image leaves no mix of its header and the earlier list.
      EXPECT_TRUE(earlier.device.LastImageRejected());
      EXPECT_EQ(Build(earlier.device), before) << "the object keeps its earlier content whole";
      continue;
    }
    // An image accepted with a dropped area still counts as the loaded one, so the CRC is that of
    // the damaged text as received.
    EXPECT_EQ(e.ImageCrc, Crc32Update(0, damaged.data(), damaged.size()));
    EXPECT_EQ(e.SerialNumber, source.e().SerialNumber) << "the header was taken";
    EXPECT_EQ(e.Adapters.size(), source.e().Adapters.size());
    EXPECT_EQ(e.DevicePassword, source.e().DevicePassword) << "the parse went on to the end";
  }
  // What the going-on rows leave empty.
  std::string damaged = source.text;
  // Rows are picked by position from here on: 3 is the descriptor of base 2, 4 the route area and
  // 5 the modem-init area. Inserting or reordering rows above means changing these numbers too.
  rows[3].damage(damaged, source.e());
  TOkv33042LK loaded;
  loaded.ParseImage(damaged, 0);
  // A descriptor with a bad sum empties its own element; the neighbour in slot 0 is still taken.
  EXPECT_EQ(loaded.Eprom()->Bases[1].DatabaseType, kBaseUnused);
  EXPECT_EQ(loaded.Eprom()->Bases[0].DatabaseType, source.e().Bases[0].DatabaseType);
  damaged = source.text;
  rows[4].damage(damaged, source.e());
  loaded.ParseImage(damaged, 0);
  EXPECT_FALSE(loaded.Eprom()->HasRoutes());
  // Without a route area a route number refers to nothing, so the adapters must fall back to no
  // route instead of keeping an index into an empty list.
  for (const auto& a : loaded.Eprom()->Adapters)
    EXPECT_EQ(dynamic_cast<const TOkv33042SeriesAdapter&>(*a).Route, -1);
  damaged = source.text;
  rows[5].damage(damaged, source.e());
  loaded.ParseImage(damaged, 0);
  EXPECT_FALSE(loaded.Eprom()->ExtendedModemInit);
}

// An image whose list or base area is refused leaves the earlier one whole:
// its header, adapters and routes, which still build as they did.
TEST(LKImageChecksums, RefusedListKeepsTheEarlierImageWhole) {
  // Two digits per byte over the full image size, so the text passes the size and format checks
  // and fails on a checksum.
  std::string zeros(2 * static_cast<size_t>(kLKImageSize), '0');
  std::string listDamaged = zeros;  // a declared adapter whose list sum fails, no memory pages
  // Byte 14 is the adapter count, so one all-zero record at 768 now belongs to the list.
  PutByte(listDamaged, 14, 1);
  MendChecksums(listDamaged);
  // Done after mending, so the header sum stays right and the list sum alone is wrong. In the
  // other order the damage would be covered by the new sum.
  PutByte(listDamaged, 769, ByteAt(listDamaged, 769) ^ 1);
  std::string basesDamaged = zeros;  // no adapters, base area sum wrong
  // The complement over zeros is 255, as in an empty base slot. With 0xFF here the header agrees
  // with its sum, while the base area still stores 0 for its own.
  PutByte(basesDamaged, 2, 0xFF);
  for (const std::string* damaged : {&listDamaged, &basesDamaged}) {
    TRandomImage earlier(8, TLKImageShape{.Adapters = 12});
    ASSERT_TRUE(earlier.e().HasRoutes());
    const std::string before = Build(earlier.device);
    earlier.device.ParseImage(*damaged, 0);
    ASSERT_EQ(earlier.device.LastResult().Code, 1);
    ASSERT_TRUE(earlier.device.LastImageRejected());
    EXPECT_TRUE(earlier.e().HasRoutes());
    EXPECT_EQ(earlier.e().Adapters.size(), 12u);
    // The build walks the header, list and areas, so an equal text means that nothing of the
    // refused image got mixed in.
    EXPECT_EQ(Build(earlier.device), before);
  }
}

// Addresses and lengths that the text carries but cannot hold: the area stays
// empty and the result says which, nothing outside the text is touched, the
// rest of the image is taken.
TEST(LKImageBounds, AreasPointingOutsideTheTextStayEmpty) {
  unsigned seed = 21;
  // Whether the image has a modem-init area, a sender and an analysis program depends on the
  // random filling. The rows below overwrite the address and length fields of those areas, which
  // needs them to be present.
  for (;; ++seed) {
    TRandomImage probe(seed, TLKImageShape{.Adapters = 4});
    if (probe.e().ExtendedModemInit && probe.e().HasSender() && probe.e().HasAnalysisProgram()) break;
  }
  TRandomImage source(seed, TLKImageShape{.Adapters = 4});
  const std::string& good = source.text;
  // Size in bytes, half the number of characters. One row points the block table at the last byte,
  // where its data can no longer fit.
  const int size = static_cast<int>(good.size() / 2);
  const struct {
    const char* name;
    // Offset of the word to overwrite in the fixed part. Some rows replace an address and some a
    // length, as either can push an area over the end of the text.
    int at;
    int word;
    // The messages name the area start in hex. In the route length row it is the true one: 768 + 4
    // * 32 + 1 = 897, or 0381. In the address rows it is the value written.
    const char* message;  // how the message begins; nullptr: no message, result 0
  } rows[] = {
      {"route length", 685, 0xFFFF, "Маршруты не прочитаны: область (0381,"},
      {"route address", 683, 0xFFF0, "Маршруты не прочитаны: область (fff0,"},
      {"modem-init length", 712, 0xFFFF, "Инициализация модема не прочитана: область ("},
      {"asdu length", 762, 0xFFFF, "Описание ASDU не прочитано: область ("},
      {"asdu address", 760, 0xFFFE, "Описание ASDU не прочитано: область (fffe,"},
      {"program size", 644, 0xFFFF, nullptr},
      {"sender frames", 656 + 8, 0xFFF0, "Рассылка не прочитана: область (fff0,"},
      {"sender frames below the list", 656 + 8, 0x0100, "Рассылка не прочитана: область (0100,"},
      {"sender frames length", 656 + 10, 0xFFFF, "Рассылка не прочитана: длина описания фреймов 65535, допустимо от 80 до 8192"},
      {"block table address", 763, size - 1, "Ограничение архивов не прочитано: область ("},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    std::string text = good;
    PutWord(text, row.at, row.word);
    // The fields lie in summed parts of the image, so without new sums the parse would report a
    // checksum and never test the bounds.
    MendChecksums(text);
    TOkv33042LK loaded;
    loaded.ParseImage(text, 0);
    EXPECT_EQ(loaded.LastResult().Code, row.message ? 1 : 0) << loaded.LastResult().Text;
    if (row.message) {
      EXPECT_EQ(loaded.LastResult().Text.rfind(row.message, 0), 0u) << loaded.LastResult().Text;
    }
    // The adapter list is read whatever happens to the area behind it.
    EXPECT_EQ(loaded.Eprom()->Adapters.size(), 4u);
    std::string rebuilt;
    loaded.BuildImage(rebuilt);
    // An object left with emptied areas must still be usable for a build. The bound also holds for
    // an empty text, so a refusal is accepted here as well.
    EXPECT_LE(rebuilt.size(), 2u * kLKImageSize);
  }
}

TEST(LKImageBounds, ShortOrMalformedTextsAreRefusedWhole) {
  TRandomImage earlier(31, TLKImageShape{.Adapters = 5});
  const std::string before = Build(earlier.device);
  const uint32_t crc = earlier.e().ImageCrc;  // of the text just built
  // 200 adapters put the end of the list at 768 + 6400 = 7168 and its checksum byte there, far
  // behind the fixed part. That leaves room for cuts in different places.
  TRandomImage other(32, TLKImageShape{.Adapters = 200});
  // The four texts are one shorter than the fixed part, one that lacks just the list checksum
  // byte, one with an odd number of digits and one with a character that is no hex digit.
  const struct {
    std::string text;
    const char* message;
  } rows[] = {
      {other.text.substr(0, 2 * 700), "Неверный размер конфигурации"},
      {other.text.substr(0, 2 * (768 + 200 * 32)), "Неверный размер конфигурации"},
      {other.text.substr(0, 2 * 768 + 1), "Некорректный формат конфигурации"},
      {"G" + other.text.substr(1), "Некорректный формат конфигурации"},
  };
  for (const auto& row : rows) {
    earlier.device.ParseImage(row.text, 0);
    EXPECT_EQ(earlier.device.LastResult().Code, 1);
    EXPECT_EQ(earlier.device.LastResult().Text, row.message);
    // Checked before the next Build, which would renew the CRC itself and hide a change made by
    // the refused parse.
    EXPECT_EQ(earlier.e().ImageCrc, crc);
  }
  EXPECT_EQ(Build(earlier.device), before) << "nothing of the object changed";
  // Cut right after the list checksum the text holds the whole list; only
  // the areas behind it are lost.
  earlier.device.ParseImage(other.text.substr(0, 2 * (768 + 200 * 32 + 1)), 0);
  EXPECT_NE(earlier.device.LastResult().Text, "Неверный размер конфигурации");
  EXPECT_EQ(earlier.e().Adapters.size(), 200u);
}

// ------------------------------------------------------------- .map file

std::string TempPath(const std::string& name) {
  // The process id keeps test processes running at the same time from writing to each other's
  // files.
  return (std::filesystem::temp_directory_path() / ("lk_map_" + std::to_string(getpid()) + "_" + name)).string();
}

TEST(LKImageMapFile, SaveAndLoadGiveTheSameImage) {
  TRandomImage source(41);
  const std::string path = TempPath("a.map");
  source.device.SaveImageToFile(path);
  ASSERT_EQ(source.device.LastResult().Code, 0);
  const auto bytes = ReadWholeFile(path);
  ASSERT_TRUE(bytes);
  // The file holds the raw bytes of the image, half as long as the text, and not the hex digits.
  EXPECT_EQ(*bytes, HexToBytes(source.text));

  TOkv33042LK loaded;
  loaded.LoadImageFromFile(path);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  EXPECT_EQ(Build(loaded), source.text);

  // A file of the wrong size leaves the image as it was.
  const std::string shortPath = TempPath("short.map");
  // 500 bytes are fewer than the 768 of the fixed part.
  ASSERT_TRUE(WriteFileAtomic(shortPath, bytes->substr(0, 500)));
  loaded.LoadImageFromFile(shortPath);
  EXPECT_EQ(loaded.LastResult().Code, 1);
  EXPECT_EQ(loaded.LastResult().Text, "Неверный размер конфигурации");
  EXPECT_EQ(Build(loaded), source.text);
  EXPECT_EQ(loaded.Eprom()->ImageCrc, Crc32Update(0, source.text.data(), source.text.size()));

  // A file that cannot be written: the old file stays whole.
  source.device.SaveImageToFile(TempPath("missing-dir") + "/x.map");
  EXPECT_EQ(source.device.LastResult().Code, 1);
  EXPECT_EQ(source.device.LastResult().Text, "Ошибка записи в файл!");
  std::remove(path.c_str());
  std::remove(shortPath.c_str());
}

// ------------------------------------------------------------- object operations

TEST(LKImageObject, AssignCopiesEveryAreaDeeply) {
  TRandomImage source(51);
  // Comments are not part of the text comparison at the end, so they are checked on their own.
  source.e().SetAdapterComment(2, "щит 2");
  TOkv33042LK copy;
  copy.Eprom()->Assign(source.e());
  // The source is changed after the copy: a mask bit flip, cleared routes and a new comment. A
  // copy that shared the route object or the comments would change with it.
  source.e().Bases[0].AdapterMask[0] ^= 0xFF;
  if (source.e().Routes) source.e().Routes->Clear();
  source.e().SetAdapterComment(2, "changed");
  EXPECT_EQ(copy.Eprom()->GetAdapterComment(2), "щит 2");
  EXPECT_EQ(copy.Eprom()->GetAdapterComment(1), "");
  // This has to stand before the Build below, which sets ImageCrc itself. Here it shows that
  // Assign carried the value over.
  EXPECT_EQ(copy.Eprom()->ImageCrc, Crc32Update(0, source.text.data(), source.text.size()));
  EXPECT_EQ(Build(copy), source.text);
}

TEST(LKImageObject, BaseSizesAndRecordAddresses) {
  TOkv33042LKEprom e;
  std::mt19937 rng(3);
  for (int i = 0; i < 3; ++i) {
    auto& a = AddRandomAdapter(e, rng, 13, 0);  // 16 parameters
    // Adapter 1 has no parameter selected, so it should add no data to a record. The other two
    // select the same two parameters and so have the same data size.
    a.SetParameterMask(i == 1 ? 0 : 0x3);
  }
  // The count is otherwise set by building or parsing; here neither runs, so the test sets it by
  // hand.
  e.AdapterCount = 3;
  const int size0 = e.GetSeriesAdapter(0)->DataSize(true);
  TDatabaseDesc& archive = e.Bases[1];
  archive.DatabaseType = kBaseArchive;
  archive.StartAddress = 1000;
  archive.DateFieldCount = 4;
  archive.MaxRecords = 10;
  archive.MaxAdapters = 100;
  // Adapters 0 and 2 are selected and adapter 1 is skipped.
  archive.AdapterMask[0] = 0b101;
  EXPECT_EQ(e.GetBaseBufferSize(1), 1280);
  // An archive keeps separate records for each selected adapter: 2 adapters, 10 records each, and
  // per record 4 date bytes, 1 more byte and the data.
  EXPECT_EQ(e.GetBaseMemorySize(1), 2 * (4 + 1 + size0) * 10);
  int recordSize = 0;
  // Adapter 2 is the second one selected, so a single block of 10 records lies before its own, not
  // two. Record 3 is then three records further in, 13 record lengths past the start at 1000.
  EXPECT_EQ(e.GetRecordAddress(1, 2, 3, recordSize), 1000 + (5 + size0) * 10 + 3 * (5 + size0));
  EXPECT_EQ(recordSize, 5 + size0);
  TDatabaseDesc& periodic = e.Bases[0];
  periodic.DatabaseType = kBasePeriodic;
  periodic.StartAddress = 50;
  periodic.RecordLength = 20;
  periodic.MaxRecords = 7;
  periodic.MaxAdapters = 9;
  periodic.DateFieldCount = 3;
  periodic.AdapterMask[0] = 0b111;
  // A periodic record covers the adapters together, so the address depends on the record number
  // alone: 50 + 4 * 20 = 130.
  EXPECT_EQ(e.GetRecordAddress(0, 0, 4, recordSize), 50 + 80);
  // 7 records of the stored length 20. MaxAdapters, set to 9, must not enter the product.
  EXPECT_EQ(e.GetBaseMemorySize(0), 140);
  // The computed length is independent of the stored RecordLength of 20. All three adapters are
  // selected, but the one with an empty parameter mask adds nothing, which leaves two data sizes.
  EXPECT_EQ(e.CalcBaseRecordLength(0), 2 + 3 + 2 + 2 * size0);
  // Valid base indices are 0 to 7; 8 here and -1 below must give 0 without indexing the array.
  EXPECT_EQ(e.GetRecordAddress(8, 0, 4, recordSize), 0);
  EXPECT_EQ(e.GetBaseRecordCount(-1, 0), 0);
  e.CurrentBase = 5;
  EXPECT_EQ(e.GetRecordCount(), 0) << "an unused base has no records and no division by zero";
}

TEST(LKImageObject, PollTimeSortingAndBaseRanges) {
  TOkv33042LKEprom e;
  // Covers a value out of order, an unset time and a duplicate: 0.25 occurs twice and must be kept
  // once, so three of the five remain.
  const double t[] = {0.5, 0.25, -1.0, 0.25, 0.75};
  for (int i = 0; i < 5; ++i) e.PollTimes[static_cast<size_t>(i)] = t[i];
  e.SortPollTimes();
  EXPECT_EQ(e.PollTimeCount, 3);
  EXPECT_DOUBLE_EQ(e.PollTimes[0], 0.25);
  EXPECT_DOUBLE_EQ(e.PollTimes[1], 0.5);
  EXPECT_DOUBLE_EQ(e.PollTimes[2], 0.75);
  // The freed entries must become negative, since 0 would mean midnight.
  for (int i = 3; i < kLKPollTimeCount; ++i) EXPECT_LT(e.PollTimes[static_cast<size_t>(i)], 0) << i;

  TOkv33042LKEprom r;
  const double u[] = {0.3, 0.1, 0.2, 0.9, 0.8};
  for (int i = 0; i < 5; ++i) r.PollTimes[static_cast<size_t>(i)] = u[i];
  // Base 0 owns entries 0 to 2 and base 4 owns entries 3 and 4. Sorting has to stay within each
  // range, or times would pass from one base to another.
  r.PollTimeRanges[0] = {0, 3};
  r.PollTimeRanges[4] = {3, 2};
  // Must run before the sort: it derives from the ranges whether times belong to bases, and the
  // sort then works range by range.
  r.UpdatePerBasePollTimes();
  r.SortPollTimes();
  // The common count is 0 while the times belong to bases; the number per base comes from
  // GetPollTimeCount.
  EXPECT_EQ(r.PollTimeCount, 0);
  EXPECT_DOUBLE_EQ(r.PollTimes[0], 0.1);
  EXPECT_DOUBLE_EQ(r.PollTimes[2], 0.3);
  EXPECT_DOUBLE_EQ(r.PollTimes[3], 0.8);
  EXPECT_EQ(r.GetPollTimeCount(4), 2);
  // Removing the three times of base 0 closes the gap, so the times of base 4 move from entries 3
  // and 4 to 0 and 1. Its range has to move with them, from First 3 to First 0.
  r.DeleteBasePollTimes(0);
  EXPECT_DOUBLE_EQ(r.PollTimes[0], 0.8);
  EXPECT_DOUBLE_EQ(r.PollTimes[1], 0.9);
  EXPECT_LT(r.PollTimes[2], 0);
  EXPECT_EQ(r.PollTimeRanges[4].First, 0);
  EXPECT_EQ(r.PollTimeRanges[0].Count, 0);
  EXPECT_TRUE(r.PerBasePollTimes);
  // With the last range gone no base owns a time any more, and the flag goes back to false.
  r.DeleteBasePollTimes(4);
  EXPECT_FALSE(r.PerBasePollTimes);
}

TEST(LKImageObject, PhoneNumberFromTheRoutesDialFrame) {
  TOkv33042LKEprom e;
  e.Routes = std::make_unique<TOkvRoutes>(768, false);
  const int r = e.Routes->AddRoute();
  TOkvRoute& v = e.Routes->Routes[static_cast<size_t>(r)].Variants[0];
  // A modem command without a number comes first, so the search has to go on to the dial frame
  // behind it.
  AddConnectFrame(v, e.Routes->Frames.AddFrame(RouteFrame(StringToHex("AT\r"))));
  // Lower-case letters, a blank on either side of the number and the closing carriage return: none
  // of them may end up in the result "8123".
  AddConnectFrame(v, e.Routes->Frames.AddFrame(RouteFrame(StringToHex("atd 8123 \r"))));
  std::mt19937 rng(1);
  AddRandomAdapter(e, rng, 13, 0).Route = 0;
  AddRandomAdapter(e, rng, 13, 0).Route = -1;
  EXPECT_EQ(e.GetAdapterPhoneNumber(0), "8123");
  EXPECT_EQ(e.GetAdapterPhoneNumber(1), "");
  // An index past the two adapters gives an empty string, the same as an adapter without a route.
  EXPECT_EQ(e.GetAdapterPhoneNumber(7), "");
}

TEST(LKImageObject, MemorySizePages) {
  // The argument is the number of the highest page, counted from 0, with four pages to a kilobyte:
  // (511 + 1) / 4 = 128, and back 128 * 4 - 1 = 511.
  EXPECT_EQ(TopPageToKBytes(511), 128);
  EXPECT_EQ(KBytesToTopPage(128), 511);
  // The same formula would give -1 here, so zero needs its own case.
  EXPECT_EQ(KBytesToTopPage(0), 0);
  EXPECT_EQ(TopPageToKBytes(0), 0);
}

}  // namespace

namespace {

TEST(LKImageTail, InlineModemTextStopsBeforeTheAsduFields) {
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  e.ModemChannels = 1;
  e.ModemUsed = true;
  e.ModemInitDelimiter = 13;
  e.ModemInitDelay = 250;
  // The inline text has bytes 712 to 759, 48 characters, because the ASDU address starts at 760.
  // Twelve of these 60 do not fit.
  e.ModemInitText = std::string(60, 'Z');
  e.AsduAddress = 900;
  e.AsduText = "AABB";
  // Cut at the room it has, the text would read back otherwise: refused.
  EXPECT_TRUE(Build(device).empty());
  EXPECT_EQ(device.LastResult().Text, "Образ конфигурации читается иначе, чем задано: строки инициализации модема «" +
                                          std::string(60, 'Z') + "», читается «" + std::string(48, 'Z') + "»");
  e.ModemInitText = std::string(48, 'Z');
  const std::string text = Build(device);
  EXPECT_EQ(ByteAt(text, 709), 13);
  // The delay is stored in steps of 50: 250 / 50 = 5. In the extended form the same bytes would
  // hold the address of the modem-init area.
  EXPECT_EQ(ByteAt(text, 710), 5);
  EXPECT_EQ(ByteAt(text, 711), 48);
  // Byte 759 is the last one of the text, 711 + 48, directly before the ASDU address.
  EXPECT_EQ(ByteAt(text, 759), 'Z');
  EXPECT_EQ(WordAt(text, 760), 900) << "the text ends before the ASDU fields";
  TOkv33042LK loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0);
  EXPECT_EQ(loaded.Eprom()->ModemInitText, std::string(48, 'Z'));
  EXPECT_EQ(loaded.Eprom()->AsduText, "AABB");

  // Channel 3 marked as not configured reads as speed 5, ASCII, 8N1.
  std::string marked = text;
  PutByte(marked, 703, 0x40 | 0x80 | 0x20 | 3);
  MendChecksums(marked);
  loaded.ParseImage(marked, 0);
  EXPECT_EQ(loaded.Eprom()->AuxChannelSpeed, 5);
  EXPECT_EQ(loaded.Eprom()->AuxChannelProtocol, 0);
  EXPECT_EQ(loaded.Eprom()->AuxChannelFormat, 0);
}

}  // namespace

// What the LK image cannot hold is refused whole, never cut: a list past 255
// adapters, and an ASDU past 255 bytes when byte 763 belongs to the block table.
TEST(LKImageBuild, WhatTheImageCannotHoldIsRefusedAndNothingIsSaved) {
  struct Case {
    const char* name;
    int adapters;
    int asduBytes;
    bool blockTable;
    const char* refusal;  // nullptr: builds and reads back whole
  };
  const Case cases[] = {
      {"255 adapters", 255, 0, false, nullptr},
      {"256 adapters", 256, 0, false, "Количество адаптеров больше 255"},
      {"300 adapters", 300, 0, false, "Количество адаптеров больше 255"},
      {"ASDU of 300 bytes, no block table", 1, 300, false, nullptr},
      {"ASDU of 255 bytes and a block table", 1, 255, true, nullptr},
      {"ASDU of 256 bytes and a block table", 1, 256, true,
       "Описание ASDU длиннее 255 байт не помещается в образ с таблицей блоков"},
  };
  const std::string file = std::filesystem::temp_directory_path() / ("td-lk-refuse-" + std::to_string(getpid()) + ".map");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkv33042LK device;
    TOkv33042LKEprom& e = *device.Eprom();
    e.EpromSizeKB = 34;  // the whole image: the ASDU at 20000 lies inside the EPROM
    // The object itself takes more adapters than an image can hold; the limit is enforced by the
    // build.
    for (int i = 0; i < c.adapters; ++i) e.Adapters.push_back(CreateAdapterOfType(1, &e));
    // The table needs a base that refers to it, so one alarm base is set up to use entry 0.
    if (c.blockTable) {
      e.Bases[0].DatabaseType = kBaseAlarm;
      e.Bases[0].RecordLength = 22;
      e.Bases[0].UseBlockTable = true;
      e.Bases[0].BlockTableIndex = 0;
      e.BlockTable = {{2, 5, 6, 7, 8}};
    }
    if (c.asduBytes > 0) {
      e.AsduAddress = 20000;
      e.AsduText.clear();
      // The cast wraps after 255, so byte 256 is 00 again; the content is arbitrary, the length is
      // what counts.
      for (int k = 0; k < c.asduBytes; ++k) e.AsduText += hex::Byte(static_cast<uint8_t>(k));
    }
    // A known content put in place first, so that a save which opened or truncated the file before
    // its check would show.
    ASSERT_TRUE(WriteFileAtomic(file, "kept"));
    const std::string text = Build(device);
    if (c.refusal == nullptr) {
      ASSERT_FALSE(text.empty());
      TOkv33042LK loaded;
      loaded.ParseImage(text, 0);
      ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
      // The derived class has a data member of the same name that hides this method. The qualified
      // call counts the adapters of the list rather than reading the stored number.
      EXPECT_EQ(loaded.Eprom()->TAdaptersEprom::AdapterCount(), c.adapters);
      EXPECT_EQ(loaded.Eprom()->AsduText, e.AsduText);
      continue;
    }
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(device.LastResult().Code, 1);
    EXPECT_EQ(device.LastResult().Text, c.refusal);
    // The save builds the image again for itself, so it must meet the same refusal before it
    // touches the file.
    device.SaveImageToFile(file);
    EXPECT_NE(device.LastResult().Code, 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
  }
  std::filesystem::remove(file);
}

// The gateways' time-out is kept in 800 ms steps: one between two of them
// refuses the build in milliseconds, where the guard compared it after the
// same division and the controller got 800 for 1000.
// An analysis program in Flash or EPROM without code (size 0) is no program
// to the read: the build writes it as the read gives it back, so the next
// build of the image read back is the same text (bytes 641..653 used to
// carry the descriptor once and zeros the next time).
TEST(LKImageBuild, AProgramWithoutCodeBuildsAFixedPoint) {
  for (int kind : {kMemFlash, kMemEprom}) {
    SCOPED_TRACE(kind);
    TOkv33042LK device;
    // ProgramSize is left at its default and the other fields are filled, which makes a descriptor
    // that describes registers and counters but no code.
    TProgrammDesc& p = device.Eprom()->ProgramDesc;
    p.MemoryKind = kind;
    p.ProgramAddress = 0x2000;
    p.MaxRegisters = 255;
    p.RegisterSize = 8;
    p.RegistersAddress = 0x1300;
    p.MaxCounters = 255;
    p.CountersAddress = 0x1400;
    p.AutoStart = true;
    const std::string first = Build(device);
    ASSERT_FALSE(first.empty()) << device.LastResult().Text;
    TOkv33042LK loaded;
    loaded.ParseImage(first, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    const std::string second = Build(loaded);
    // Equal lengths are required first, since the loop takes its byte positions from the first
    // text.
    ASSERT_EQ(second.size(), first.size());
    // Compared byte by byte so that a failure names the offset instead of printing two whole
    // images.
    for (size_t at = 0; at < first.size() / 2; ++at)
      EXPECT_EQ(second.substr(2 * at, 2), first.substr(2 * at, 2)) << "byte " << at;
  }
}

// The gateway's time-out keeps 800 ms steps and its retries four bits: a
// value past them is refused by name (retries 16 used to be written as 0).
TEST(LKImageBuild, GatewayTimeOutBetweenItsStepsIsRefusedInMilliseconds) {
  // 1600 is two steps of 800 and survives. 1000 / 800 is 1 in whole steps and would read back as
  // 800. The upper bound in the text is 4095 steps, 4095 * 800 = 3276000. Retries 15 fill the four
  // bits, and 16 would read as 0.
  const struct {
    int Timeout, Retries;
    const char* Refusal;
  } rows[] = {
      {1600, 5, nullptr},
      {1000, 5,
       "«Параметры регистратора», «Настройки шлюза»: «таймаут (мс)» 1000 мс записывается как 800 мс; поле хранит от 0 "
       "до 3276000 мс через 800 мс"},
      {1600, 15, nullptr},
      {1600, 16, "«Параметры регистратора», «Настройки шлюза»: повторы 16, читается 0"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(std::to_string(row.Timeout) + " " + std::to_string(row.Retries));
    TOkv33042LK device;
    TOkv33042LKEprom& e = *device.Eprom();
    e.Adapters.push_back(CreateAdapterOfType(1, &e));
    e.GateTimeout = row.Timeout;
    e.GateRetries = row.Retries;
    const std::string text = Build(device);
    if (row.Refusal != nullptr) {
      EXPECT_TRUE(text.empty());
      // Searched for rather than compared whole, as the refusal text may have more around the part
      // that names the field.
      EXPECT_NE(device.LastResult().Text.find(row.Refusal), std::string::npos) << device.LastResult().Text;
      continue;
    }
    TOkv33042LK loaded;
    loaded.ParseImage(text, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    EXPECT_EQ(loaded.Eprom()->GateTimeout, row.Timeout);
    EXPECT_EQ(loaded.Eprom()->GateRetries, row.Retries);
  }
}

namespace {

// n small route frames referenced in turn by the connect list of `variant` of route `route`.
void ReferenceRouteFrames(TOkv33042LKEprom& e, int route, int variant, int n) {
  // Areas, routes and variants are created just when missing, so repeated calls add to one object.
  // The 400-reference row uses this to fill two variants of the same route.
  if (!e.Routes) e.Routes = std::make_unique<TOkvRoutes>(768, false);
  while (e.Routes->Count() <= route) e.Routes->AddRoute();
  auto& variants = e.Routes->Routes[static_cast<size_t>(route)].Variants;
  while (static_cast<int>(variants.size()) <= variant) variants.emplace_back();
  for (int k = 0; k < n; ++k) {
    TOkvRouteFrame frame;
    frame.Request = hex::Byte(static_cast<uint8_t>(k));
    AddConnectFrame(variants[static_cast<size_t>(variant)], e.Routes->Frames.AddFrame(frame));
  }
}

void ReferenceModemInitFrames(TOkv33042LKEprom& e, int variant, int n) {
  // The modem channel, the use flag and the extended form are switched on together with the area,
  // so that the area becomes part of the image.
  e.ModemChannels = 1;
  e.ModemUsed = true;
  e.ExtendedModemInit = true;
  if (!e.ModemInitArea) e.ModemInitArea = std::make_unique<TModemInitialization>(0);
  auto& variants = e.ModemInitArea->Variants;
  while (static_cast<int>(variants.size()) <= variant) variants.emplace_back();
  for (int k = 0; k < n; ++k) {
    TModemInitFrameStore frame;
    frame.Request = "41";
    // The frames go into the store of the area, and the variant keeps what AddFrame returns. The
    // requests are identical, since the limit under test is on references summed over the
    // variants.
    variants[static_cast<size_t>(variant)].Frames.push_back(e.ModemInitArea->Frames.AddFrame(frame));
  }
}

// A sender in use with n send frames of the longest request and answer.
void LongSendFrames(TOkv33042LKEprom& e, int n) {
  e.Sender.PeriodCount = 1;
  e.Sender.FramesAddress = 14000;
  e.Sender.CircleFirst = e.Sender.DataFrame = 0x40;
  // Identifiers run on from 0x40, one per frame: 40 frames end at 0x67.
  e.Sender.CircleLast = 0x40 + n - 1;
  for (int k = 0; k < n; ++k) {
    TOkvSenderFrame frame;
    // The longest request, 128 bytes, and below it the longest answer, 64 bytes, at two digits per
    // byte. By the sizes the tests expect, each such frame adds 203 bytes to a base of 76: 39
    // frames take 7993 bytes and 40 take 8196, just over 8192.
    frame.Request = std::string(2 * 128, 'A');
    frame.Answer = std::string(2 * 64, 'B');
    e.Sender.SendFrames.push_back(frame);
  }
}

int References(const TOkvRoutes& routes, int route) {
  int n = 0;
  // The stored limit applies to a route as a whole, so the references of its variants are added
  // up.
  for (const TOkvRoute& v : routes.Routes[static_cast<size_t>(route)].Variants) n += VariantFrameCount(v);
  return n;
}

void ProgramOfBytes(TOkv33042LKEprom& e, int bytes) {
  TProgrammDesc& p = e.ProgramDesc;
  p.MemoryKind = kMemEprom;
  p.ProgramAddress = 20000;
  p.ProgramSize = bytes;
  // The text must be twice the byte count long to agree with ProgramSize; the digit itself does
  // not matter.
  p.ProgramText = std::string(2 * static_cast<size_t>(bytes), '7');
}

}  // namespace

namespace {

// The image a build gave, read back by a fresh object of the edition built.
std::unique_ptr<TOkv33042LK> ReadBack(const TOkv33042LK& Built, const std::string& Text) {
  // A pointer cast gives null for the plain edition instead of throwing. The edition has to match,
  // because limits such as the EPROM size differ between the two.
  std::unique_ptr<TOkv33042LK> loaded = dynamic_cast<const TOkv33042LKX*>(&Built) != nullptr
                                            ? std::make_unique<TOkv33042LKX>()
                                            : std::unique_ptr<TOkv33042LK>(new TOkv33042LK);
  loaded->ParseImage(Text, 0);
  return loaded;
}

// A refused build gives no image, and its save leaves the file as it was.
void ExpectRefusedAndFileKept(TOkv33042LK& Device, const std::string& Text, const std::string& Refusal,
                              const std::string& File) {
  EXPECT_TRUE(Text.empty());
  EXPECT_EQ(Device.LastResult().Code, 1);
  EXPECT_EQ(Device.LastResult().Text, Refusal);
  // This replaces the result of the build with that of the save, so the text has to be compared
  // before it. Callers that look at LastResult afterwards see the refusal of the save.
  Device.SaveImageToFile(File);
  EXPECT_NE(Device.LastResult().Code, 0);
  std::ifstream in(File, std::ios::binary);
  // The caller must have written "kept" to the file beforehand, as BuildAndReadBack does.
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "kept");
}

// Builds Device over a file holding "kept": refused with Refusal (when
// given), the image and the file as the check above says, and nullptr; else
// the image built and read back without a word.
std::unique_ptr<TOkv33042LK> BuildAndReadBack(TOkv33042LK& Device, const char* Refusal, const std::string& File) {
  EXPECT_TRUE(WriteFileAtomic(File, "kept"));
  const std::string text = Build(Device);
  if (Refusal != nullptr) {
    ExpectRefusedAndFileKept(Device, text, Refusal, File);
    // The null pointer lets a caller put the comparison of the read-back object into an if and
    // skip it for refused rows.
    return nullptr;
  }
  EXPECT_FALSE(text.empty()) << Device.LastResult().Text;
  std::unique_ptr<TOkv33042LK> loaded = ReadBack(Device, text);
  EXPECT_EQ(loaded->LastResult().Code, 0) << loaded->LastResult().Text;
  return loaded;
}

}  // namespace

// An area past what its stored form keeps (255 frame references in a route or
// in the modem initialisation, 8192 bytes of sender frames, a program in
// 5-byte units) is refused by name on write and save in both editions; at the
// limit it reads back whole.
TEST(LKImageBuild, AreasPastTheirLimitsAreRefusedByName) {
  struct Case {
    const char* name;
    std::function<void(TOkv33042LKEprom&)> fill;
    const char* refusal;  // nullptr: builds and reads back whole
  };
  const Case cases[] = {
      {"route of 255 references", [](auto& e) { ReferenceRouteFrames(e, 0, 0, 255); }, nullptr},
      {"route of 256 references", [](auto& e) { ReferenceRouteFrames(e, 0, 0, 256); },
       "Маршрут 1: ссылок на фреймы 256, в описании маршрута помещается не больше 255"},
      {"second route, two variants of 200",
       [](auto& e) {
         // The first route is small and valid, so the message has to name the one at fault. Routes
         // are counted from 1 in the text, which makes index 1 route 2, with 200 + 200 references
         // over its two variants.
         ReferenceRouteFrames(e, 0, 0, 3);
         ReferenceRouteFrames(e, 1, 0, 200);
         ReferenceRouteFrames(e, 1, 1, 200);
       },
       "Маршрут 2: ссылок на фреймы 400, в описании маршрута помещается не больше 255"},
      {"modem initialisation of 255 references",
       [](auto& e) {
         // 200 + 55 is exactly 255: the limit applies to the variants together, not to each one.
         ReferenceModemInitFrames(e, 0, 200);
         ReferenceModemInitFrames(e, 1, 55);
       },
       nullptr},
      {"modem initialisation of 256 references",
       [](auto& e) {
         // One reference more than the row above. The first variant fits alone, so the refusal
         // names the second, where the sum passes 255.
         ReferenceModemInitFrames(e, 0, 200);
         ReferenceModemInitFrames(e, 1, 56);
       },
       "Инициализация модема: вариант 2 не помещается, во всех вариантах вместе не больше 255 ссылок на фреймы"},
      {"sender frames of 8196 bytes", [](auto& e) { LongSendFrames(e, 40); },
       "Описание фреймов рассылки занимает 8196 байт, допустимо не больше 8192"},
      {"sender frames of 7993 bytes", [](auto& e) { LongSendFrames(e, 39); }, nullptr},
      {"sender request of 129 bytes",
       [](auto& e) {
         LongSendFrames(e, 2);
         // Two more digits are one more byte, 129 in all. With two frames the area is far below
         // 8192 bytes, so the limit of the single request is what refuses it.
         e.Sender.SendFrames[1].Request += "41";
       },
       "Рассылка: Фрейм Send 2: передача 129 байт, допустимо не больше 128"},
      {"program of 5000 bytes", [](auto& e) { ProgramOfBytes(e, 5000); }, nullptr},
      {"program of 5001 bytes", [](auto& e) { ProgramOfBytes(e, 5001); },
       "Программа анализа ситуаций: размер 5001 байт не кратен 5"},
      {"program of 5004 bytes", [](auto& e) { ProgramOfBytes(e, 5004); },
       "Программа анализа ситуаций: размер 5004 байта не кратен 5"},
  };
  const std::string file = std::filesystem::temp_directory_path() / ("td-lk-areas-" + std::to_string(getpid()) + ".map");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkv33042LK lk;
    TOkv33042LKX lkx;
    // The cast gives both list elements the same pointer type, without which the list could not be
    // deduced.
    for (TOkv33042LK* device : {&lk, static_cast<TOkv33042LK*>(&lkx)}) {
      TOkv33042LKEprom& e = *device->Eprom();
      // Raises the smaller EPROM of LK to 34 KB and leaves a larger one as it is. Otherwise areas
      // at 14000 and 20000 could be refused for their place rather than for the limit under test.
      e.EpromSizeKB = std::max(e.EpromSizeKB, 34);  // the LK areas lie inside its EPROM
      e.Adapters.push_back(CreateAdapterOfType(1, &e));
      c.fill(e);
      if (std::unique_ptr<TOkv33042LK> loaded = BuildAndReadBack(*device, c.refusal, file)) {
        const TOkv33042LKEprom& back = *loaded->Eprom();
        EXPECT_EQ(back.Routes ? back.Routes->Count() : 0, e.Routes ? e.Routes->Count() : 0);
        // Compares the references summed per route, so frames lost in one variant would show even
        // though the route count agrees.
        for (int r = 0; e.Routes && r < e.Routes->Count(); ++r)
          EXPECT_EQ(References(*back.Routes, r), References(*e.Routes, r));
        EXPECT_EQ(back.ExtendedModemInit, e.ExtendedModemInit);
        // ModemInitArea may be null while the extended form is off, so it is not touched then.
        if (e.ExtendedModemInit) {
          EXPECT_EQ(back.ModemInitArea->Variants.size(), e.ModemInitArea->Variants.size());
        }
        EXPECT_EQ(back.Sender.SendFrames.size(), e.Sender.SendFrames.size());
        EXPECT_EQ(back.ProgramDesc.ProgramSize, e.ProgramDesc.ProgramSize);
      }
    }
  }
  std::filesystem::remove(file);
}

namespace {

// Base B periodic in Memory at Start: nine-byte records, Records of them.
void PeriodicBaseAt(TOkv33042LKEprom& e, int B, uint8_t Memory, int Start, int Records) {
  TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
  d.DatabaseType = kBasePeriodic;
  d.MemoryKind = Memory;
  d.StartAddress = Start;
  d.DateFieldCount = 6;
  d.PeriodCode = 1;
  // The last byte of the base is Start + 9 * Records - 1. From FF00 with 100 records that is FF00
  // + 899 = 10283 in hex, the end address the refusal names.
  d.RecordLength = 9;
  d.MaxRecords = Records;
  // Each base gets its own 0x100 bytes of buffer, so that two bases in one image do not overlap
  // there.
  d.BufferAddress = 0x1400 + 0x100 * B;
}

}  // namespace

// A base the controller keeps in its EPROM lies inside the EPROM the header
// declares (18 KB on LK, 64 KB on LKX), whatever path leads to the build: past
// its end the build and the save are refused naming the base and its
// addresses in the memory layout check's words, since a write that skipped
// the check would have the controller's records run past the memory's end.
// Bases in other memories, bases without records and unused ones are not
// measured so.
TEST(LKImageBuild, EpromBasesPastTheEpromsEndAreRefusedByName) {
  struct Case {
    const char* name;
    bool lkx;
    std::function<void(TOkv33042LKEprom&)> fill;
    const char* refusal;  // nullptr: builds and reads back whole
  };
  const Case cases[] = {
      {"LKX base 2 at FF00 of 900 bytes", true, [](auto& e) { PeriodicBaseAt(e, 1, kMemEprom, 0xFF00, 100); },
       "Конечный адрес База 2 (10283) больше максимально допустимого (ffff)\n"
       "База 2 хранится в EPROM, которая кончается на ffff: уменьшите «Количество записей:» базы 2 или выберите для "
       "неё другую «Память:» в настройках баз данных"},
      {"LKX base ending on the EPROM's last byte", true,
       [](auto& e) { PeriodicBaseAt(e, 1, kMemEprom, 0x10000 - 900, 100); }, nullptr},
      {"LKX base starting past the EPROM", true, [](auto& e) { PeriodicBaseAt(e, 0, kMemEprom, 0x12000, 2); },
       "Начальный адрес База 1 (12000) больше максимально допустимого (ffff)\n"
       "Конечный адрес База 1 (12011) больше максимально допустимого (ffff)\n"
       "База 1 хранится в EPROM, которая кончается на ffff: уменьшите «Количество записей:» базы 1 или выберите для "
       "неё другую «Память:» в настройках баз данных"},
      {"LKX base past the header's 48 KB, another inside",
       true,
       [](auto& e) {
         // The limit comes from the header value, not from the edition: 48 KB end at BFFF. Base 1
         // at 8000 fits, while base 4 runs from BF00 to C283, so the message must name the second
         // of the two.
         e.EpromSizeKB = 48;
         PeriodicBaseAt(e, 0, kMemEprom, 0x8000, 10);
         PeriodicBaseAt(e, 3, kMemEprom, 0xBF00, 100);
       },
       "Конечный адрес База 4 (c283) больше максимально допустимого (bfff)\n"
       "База 4 хранится в EPROM, которая кончается на bfff: уменьшите «Количество записей:» базы 4 или выберите для "
       "неё другую «Память:» в настройках баз данных"},
      {"LK base past its 18 KB", false, [](auto& e) { PeriodicBaseAt(e, 0, kMemEprom, 0x4700, 100); },
       "Конечный адрес База 1 (4a83) больше максимально допустимого (47ff)\n"
       "База 1 хранится в EPROM, которая кончается на 47ff: уменьшите «Количество записей:» базы 1 или выберите для "
       "неё другую «Память:» в настройках баз данных"},
      {"LK base ending on its 18 KB", false, [](auto& e) { PeriodicBaseAt(e, 0, kMemEprom, 0x4800 - 900, 100); },
       nullptr},
      {"LKX base in Flash at FF00 of 900 bytes", true, [](auto& e) { PeriodicBaseAt(e, 1, kMemFlash, 0xFF00, 100); },
       nullptr},
      {"LKX EPROM base without records past the EPROM", true,
       [](auto& e) { PeriodicBaseAt(e, 1, kMemEprom, 0x20000, 0); }, nullptr},
  };
  const std::string file =
      std::filesystem::temp_directory_path() / ("td-lk-eprom-base-" + std::to_string(getpid()) + ".map");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Both arms must have one type, so the plain device is wrapped in the base pointer explicitly.
    std::unique_ptr<TOkv33042LK> device =
        c.lkx ? std::make_unique<TOkv33042LKX>() : std::unique_ptr<TOkv33042LK>(new TOkv33042LK);
    TOkv33042LKEprom& e = *device->Eprom();
    e.Adapters.push_back(CreateAdapterOfType(1, &e));
    c.fill(e);
    if (std::unique_ptr<TOkv33042LK> loaded = BuildAndReadBack(*device, c.refusal, file)) {
      // Used bases are packed on writing, so the first one in use comes back as element 0 even
      // when it was element 1 here. The loop finds it, compares its start address and ends.
      for (size_t b = 0; b < e.Bases.size(); ++b)
        if (e.Bases[b].DatabaseType != kBaseUnused) {
          EXPECT_EQ(loaded->Eprom()->Bases[0].StartAddress, e.Bases[b].StartAddress);
          break;
        }
    } else {
      // The helper has already compared the text of the build. The last operation on the device
      // was the save, so this checks that the save gives the same words.
      EXPECT_EQ(device->LastResult().Text, c.refusal) << "the save's refusal";
    }
  }
  std::filesystem::remove(file);
}
