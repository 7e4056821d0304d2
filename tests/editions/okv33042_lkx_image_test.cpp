// The 3304.2LKX configuration image: the adapter count split over bytes 14
// and 10, the 10-bit route numbers, the wide base slots, canonical images up
// to 1023 adapters that build, parse and build to the same text, the fields
// this edition reads differently or not at all, and texts refused whole.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <functional>
#include <random>
#include <unistd.h>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/file_io.h"
#include "controller/checksums.h"
#include "controller/area_limits.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lk_eprom.h"
#include "lkx_image_generator.h"

namespace {

using lk_images::ByteAt;
using lk_images::PutByte;
using lk_images::WordAt;

using lkx_images::Build;

// Where the rows below start the route areas and area placement. Tests that poke single bytes
// spell the same address as 1536.
constexpr int kList = kLKXAdapterListAddress;

// The range must include the block's own checksum byte, which brings the byte sum to 255 modulo
// 256. That is why the list of 300 adapters is checked over 32 * 300 + 1 bytes. An empty range
// sums to 0 and so fails.
bool SumIs255(const std::string& text, int at, int length) {
  int sum = 0;
  for (int k = at; k < at + length; ++k) sum += ByteAt(text, k);
  return sum % 256 == 255;
}

// The LKX checksums: header, tail area over 256..1454 and the adapter list.
void MendLKX(std::string& text) {
  // The length of 1200 runs through byte 1455, so it takes in the checksum byte behind the summed
  // bytes 256..1454.
  lk_images::MendBlock(text, 256, 1456 - 256);
  // The list length comes from the text itself, so a test that changes the count must do so before
  // mending. Byte 14 holds the low eight bits and the word at 10 the rest: 0x2C and 1 give 44 +
  // 256 = 300.
  const int count = ByteAt(text, 14) + 256 * WordAt(text, 10);
  // Without adapters there is no list and no list checksum. Byte 1536 may then belong to another
  // area, such as the block table, and mending it here would damage that area.
  if (count > 0) lk_images::MendBlock(text, 1536, 32 * count + 1);
  lk_images::MendBlock(text, 0, 256);
}

// n adapters of code 13 on channel 1, and `routes` routes with one frame each.
void FillPlain(TOkv33042LKXEprom& e, int n, int routes) {
  // A fixed seed gives the same adapters on each run, so byte expectations and failures can be
  // repeated.
  std::mt19937 rng(5);
  // Only route 700 gets a variant and a frame; the others stay empty. The fixed index means
  // `routes` must be 0 or at least 701. With 0, e.Routes is left as the caller had it.
  if (routes > 0) {
    e.Routes = std::make_unique<TOkvRoutes>(1536, true);
    for (int r = 0; r < routes; ++r) e.Routes->Routes.emplace_back();
    TOkvRouteFrame frame;
    frame.Request = "41";
    e.Routes->Routes[700].Variants.resize(1);
    // Differs on purpose from the channel 1 the adapters get below, so a test can tell a channel
    // taken from the route from one taken from the adapter.
    e.Routes->Routes[700].Variants[0].Channel = 3;
    e.Routes->Routes[700].Variants[0].Connect.push_back(e.Routes->Frames.AddFrame(frame));
  }
  for (int i = 0; i < n; ++i) {
    // The random fill comes first and the routing fields are then set to plain values. A test can
    // change one field afterwards and know that no random gateway, coprocessor or gate type has a
    // part in the bytes it checks.
    auto& a = lk_images::AddRandomAdapter(e, rng, 13, 0);
    a.Route = -1;
    a.Channel = 1;
    a.GatewayAddress = 0;
    a.Coprocessor = 0;
    a.GateType = 0;
  }
}

// Checks single bytes against hand-computed values before any round trip, because an encoder and a
// decoder that share the same mistake would still agree with each other.
TEST(LKXImageLayout, ThreeHundredAdaptersAndTenBitRoutes) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  FillPlain(e, 300, 720);
  auto* a700 = e.GetSeriesAdapter(10);
  // 700 is 10 101 11100 in bits once bit 8, which is 0, is set apart: bits 0..4 are 28, bits 5..7
  // are 5, bit 8 is clear and bit 9 is set. Byte 2 becomes 28 * 8 + 4 = 228, and byte 5 becomes 5
  // retries + 5 * 32 + 16 = 181.
  a700->Route = 700;
  a700->Retries = 5;
  auto* a300 = e.GetSeriesAdapter(11);
  // 300 is the opposite case: bits 0..4 are 12, bits 5..7 are 1, bit 8 is set and bit 9 is clear.
  // Byte 2 becomes 12 * 8 + 5 = 101 and byte 5 becomes 9 + 32 = 41. Together the two adapters
  // cover both values of bits 8 and 9.
  a300->Route = 300;
  a300->Retries = 9;
  const std::string text = Build(device);

  // 300 is 0x12C, so the low byte goes to 14 and the remaining 1 to the word at 10.
  EXPECT_EQ(ByteAt(text, 14), 0x2C);
  EXPECT_EQ(WordAt(text, 10), 1);
  EXPECT_TRUE(SumIs255(text, 1536, 32 * 300 + 1)) << "list checksum byte at 11136";
  // The checksum entry of this object's field table moves with the adapter count: 1536 + 32 * 300
  // = 11136. Code that reads the entry must therefore do so after the build has set it.
  EXPECT_EQ(e.FieldTable[kLKListChecksumField].Offset, 11136);
  EXPECT_EQ(ByteAt(text, 1536 + 32 * 10 + 2), 0xE4) << "route 700: bits 0..4 = 28, channel 4 (bit 8 clear)";
  EXPECT_EQ(ByteAt(text, 1536 + 32 * 10 + 5), 5 + 0xA0 + 16) << "bits 5..7 and bit 9 beside the retries";
  EXPECT_EQ(ByteAt(text, 1536 + 32 * 11 + 2), 101) << "route 300: bits 0..4 = 12, channel 5 (bit 8 set)";
  EXPECT_EQ(ByteAt(text, 1536 + 32 * 11 + 5), 9 + 0x20);
  // The routes were created with address 1536, yet the header names 11137. The area's place
  // follows from the end of the list and not from the constructor's argument.
  EXPECT_EQ(WordAt(text, 1451), 11137) << "routes right after the list checksum";

  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  ASSERT_EQ(loaded.Eprom()->AdapterCount, 300);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(10)->Route, 700);
  // Retries share byte 5 with four route bits, so a wrong mask on either side would show here as a
  // changed retry count.
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(10)->Retries, 5);
  // The adapter was filled with channel 1 and the route's variant with 3. For an adapter with a
  // route the read takes the channel from the route.
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(10)->Channel, 3) << "the route's first variant";
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(11)->Route, 300);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(11)->Retries, 9);
  // The texts agree although adapter 10's channel was 1 in the source and is 3 here. A routed
  // adapter's own channel leaves no trace in the image.
  EXPECT_EQ(Build(loaded), text);
}

TEST(LKXImageLayout, RouteNumberBeyondTheRoutesReadsAsNoRoute) {
  TOkv33042LKX device;
  FillPlain(*device.Eprom(), 2, 720);
  // 250 is below 256, so bits 8 and 9 are clear in the built record. Setting value 16 in byte 5
  // then adds exactly 512 and gives 762.
  device.Eprom()->GetSeriesAdapter(1)->Route = 250;
  std::string text = Build(device);
  // Bit 9 set: 250 + 512 lies beyond the 720 routes.
  PutByte(text, 1536 + 32 + 5, ByteAt(text, 1536 + 32 + 5) | 16);
  // The changed byte breaks the list checksum, and with it unmended the image would be refused
  // before the route number mattered.
  MendLKX(text);
  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  // A route number out of range is not an error: the parse ends with code 0 and the adapter falls
  // back to no route, channel 0 and coprocessor 0.
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(1)->Route, -1);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(1)->Channel, 0);
  EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(1)->Coprocessor, 0);
}

// Builds from a random model, parses into a new object and builds again. Comparing texts covers
// each byte the build writes, so fields without an expectation of their own are checked too, while
// the expectations for the largest shape pin down the split count and the high route bit.
TEST(LKXImageRoundTrip, CanonicalImagesBuildParseBuildToTheSameText) {
  struct Row {
    unsigned Seed;
    lkx_images::TLKXImageShape Shape;
  };
  std::vector<Row> rows;
  // Twelve seeds with the default shape for variety; the rows after them go to the upper and lower
  // ends of the shape.
  for (unsigned seed = 1; seed <= 12; ++seed) rows.push_back({seed, {}});
  lkx_images::TLKXImageShape full;
  // 1023 is the most adapters this edition holds, and it fills both parts of the count: 255 in
  // byte 14 and 3 in the word at 10, as 3 * 256 + 255 = 1023.
  full.Adapters = 1023;
  full.Routes = 1023;
  rows.push_back({100, full});
  rows.push_back({101, full});
  lkx_images::TLKXImageShape bare;
  bare.Adapters = 0;
  // With every optional area off as well as the adapters, nothing should follow the fixed part.
  bare.Sender = bare.ExtendedModemInit = bare.BlockTable = bare.Program = false;
  rows.push_back({102, bare});
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Seed);
    TOkv33042LKX device;
    std::mt19937 rng(row.Seed);
    lkx_images::FillRandomLKX(*device.Eprom(), rng, row.Shape);
    const std::string text = Build(device);
    // The text has two hex digits for each byte, so 65536 bytes are 131072 characters.
    ASSERT_LE(text.size(), 2u * 65536);
    TOkv33042LKX loaded;
    loaded.ParseImage(text, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    EXPECT_EQ(loaded.Eprom()->AdapterCount, device.Eprom()->AdapterCount);
    EXPECT_EQ(Build(loaded), text);
    if (row.Shape.Adapters == 1023) {
      EXPECT_EQ(ByteAt(text, 14), 255);
      EXPECT_EQ(WordAt(text, 10), 3);
      EXPECT_EQ(loaded.Eprom()->Routes->Count(), 1023);
      // Remembers the largest route number read back. If the random fill happened to stay below
      // 512, the round trip would pass without testing bit 9, and the check after the loop would
      // report that.
      int highest = -1;
      for (int i = 0; i < 1023; ++i) {
        EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(i)->Route, device.Eprom()->GetSeriesAdapter(i)->Route) << i;
        highest = std::max(highest, loaded.Eprom()->GetSeriesAdapter(i)->Route);
      }
      EXPECT_GE(highest, 512) << "route bit 9 exercised";
    }
    // A mask has one bit for each adapter number: 128 bytes give 1024 bits, enough for 0..1023.
    // Unused slots are passed over because nothing is promised about their masks.
    for (int b = 0; b < kLKBaseCount; ++b) {
      const TDatabaseDesc& d = loaded.Eprom()->Bases[static_cast<size_t>(b)];
      if (d.DatabaseType != kBaseUnused) {
        EXPECT_EQ(d.AdapterMask.size(), 128u);
      }
    }
  }
  if (bare.Adapters == 0) {
    TOkv33042LKX device;
    std::mt19937 rng(102);
    // Same seed and shape as the bare row above, built again to check the length: 1536 bytes, 3072
    // characters.
    lkx_images::FillRandomLKX(*device.Eprom(), rng, bare);
    EXPECT_EQ(Build(device).size(), 2u * 1536) << "an image without areas ends at the list address";
  }
}

// An extended variant's first frame record carries the variant's extension
// and is read as its own; every other place reads a plain record. However
// the model shares or flags its frames, the build writes what a read gives
// back, and that builds again to the same bytes.
TEST(LKXImageRoundTrip, AnExtendedVariantsFirstRecordIsItsOwn) {
  // Make fills an empty route store. Each row sets up one way in which frames and extensions can
  // disagree with the record-per-place layout of the image.
  struct Row {
    const char* Name;
    std::function<void(TOkvRoutes&)> Make;
  };
  // Returns the frame's index in the store. Variants list indices, so putting one index into two
  // lists shares one frame between them.
  const auto frame = [](TOkvRoutes& r, const char* request) {
    TOkvRouteFrame f;
    f.Request = request;
    f.Answer = "06";
    return r.Frames.AddFrame(f);
  };
  // The meter number is the one extension value that differs between rows and variants, so an
  // extension that lands on the wrong variant shows in the comparison below.
  const auto extended = [](TOkvRoute& v, int meter) {
    v.Extended = true;
    v.ExtKind = 0;
    v.ExtConcentrator = 5;
    v.ExtMeter = meter;
    v.ExtHost = 2;
    v.ExtTimeout = 1000;
  };
  const std::vector<Row> rows = {
      {"one frame at an extended first place and in a plain variant",
       [&](TOkvRoutes& r) {
         // The shared frame has to be written with the extension for route 0 and plain for route
         // 1, so one stored record cannot serve both places.
         const int f = frame(r, "4142");
         r.Routes.resize(2);
         r.Routes[0].Variants.resize(1);
         extended(r.Routes[0].Variants[0], 6);
         r.Routes[0].Variants[0].Connect = {f};
         r.Routes[1].Variants.resize(1);
         r.Routes[1].Variants[0].Connect = {frame(r, "43"), f};
         r.CopyExtensionsToFrames();
       }},
      {"one frame at the first and a later place of an extended variant",
       [&](TOkvRoutes& r) {
         // Here both uses lie in one variant: f opens Connect, where the record carries the
         // extension, and returns in Disconnect, where it is read plain.
         const int f = frame(r, "4142");
         r.Routes.resize(1);
         r.Routes[0].Variants.resize(1);
         extended(r.Routes[0].Variants[0], 7);
         r.Routes[0].Variants[0].Connect = {f, frame(r, "43")};
         r.Routes[0].Variants[0].Disconnect = {f};
         r.CopyExtensionsToFrames();
       }},
      {"one frame at the first places of two extended variants",
       [&](TOkvRoutes& r) {
         // Both variants open with the same frame but have meters 8 and 9. One record can hold one
         // extension, so the build must write one for each variant.
         const int f = frame(r, "4142");
         r.Routes.resize(1);
         r.Routes[0].Variants.resize(2);
         extended(r.Routes[0].Variants[0], 8);
         extended(r.Routes[0].Variants[1], 9);
         r.Routes[0].Variants[0].Connect = {f};
         r.Routes[0].Variants[1].Connect = {f};
         r.CopyExtensionsToFrames();
       }},
      {"an extended variant whose extension was never copied to its frame",
       [&](TOkvRoutes& r) {
         // CopyExtensionsToFrames is left out here, so the build has to take the extension from
         // the variant and cannot rely on what the frame holds.
         r.Routes.resize(1);
         r.Routes[0].Variants.resize(1);
         extended(r.Routes[0].Variants[0], 10);
         r.Routes[0].Variants[0].Connect = {frame(r, "4142")};
         r.Routes[0].Variants[0].Disconnect = {frame(r, "43")};
       }},
      {"a frame put before the first frame of an extended variant",
       [&](TOkvRoutes& r) {
         r.Routes.resize(1);
         r.Routes[0].Variants.resize(1);
         extended(r.Routes[0].Variants[0], 11);
         r.Routes[0].Variants[0].Connect = {frame(r, "4142")};
         // Copied before the insert below, so the extension stays with what then becomes the
         // second frame, while the new first frame has none. The build must go by the place in the
         // list and not by the frame's own state.
         r.CopyExtensionsToFrames();
         TIntArray& connect = r.Routes[0].Variants[0].Connect;
         connect.insert(connect.begin(), frame(r, "43"));
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKX device;
    device.Eprom()->Routes = std::make_unique<TOkvRoutes>(0, true);
    row.Make(*device.Eprom()->Routes);
    const std::string text = Build(device);
    // A refused build returns an empty text, and parsing that would only hide the reason held in
    // LastResult.
    ASSERT_FALSE(text.empty()) << device.LastResult().Text;
    TOkv33042LKX loaded;
    loaded.ParseImage(text, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
    const TOkvRoutes& model = *device.Eprom()->Routes;
    const TOkvRoutes& back = *loaded.Eprom()->Routes;
    ASSERT_EQ(back.Count(), model.Count());
    for (int i = 0; i < model.Count(); ++i)
      for (size_t v = 0; v < model.Routes[i].Variants.size(); ++v) {
        const TOkvRoute& a = model.Routes[i].Variants[v];
        const TOkvRoute& b = back.Routes[i].Variants[v];
        EXPECT_EQ(b.Extended, a.Extended) << i << "/" << v;
        // The cast limits the comparison to the extension part. The frame lists hold store
        // indices, and these may differ after a read because shared frames were written as
        // separate records.
        if (a.Extended) EXPECT_TRUE(static_cast<const TOkvRouteExtension&>(b) == a) << i << "/" << v;
      }
    const std::string again = Build(loaded);
    // EXPECT_TRUE keeps two long hex texts out of a failure report; the byte counts are printed in
    // their place, two characters to the byte.
    EXPECT_TRUE(again == text) << "built " << text.size() / 2 << " bytes, again " << again.size() / 2;
  }
}

// A slot is 144 bytes: 16 bytes of settings followed by a 128-byte adapter mask. The slots carry
// no checksum each; the one over the whole tail area covers them.
TEST(LKXImageBases, WideSlotsWithoutChecksumAndTheirMasks) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  // Bases 2 and 5 are filled and the rest left unused. The build writes the used ones without
  // gaps, so they come out as slots 0 and 1 and are read back under those numbers.
  e.Bases[2].DatabaseType = kBaseArchive;
  e.Bases[2].MaxAdapters = 1000;
  // Mask bit n lies in byte n / 8 at position n % 8: 127 * 8 + 7 = 1023.
  e.Bases[2].AdapterMask[127] = 0x80;  // adapter 1023's bit
  // Bits 0 and 2, so adapters 0 and 2 belong to the base and adapter 1 does not.
  e.Bases[2].AdapterMask[0] = 0x05;
  e.Bases[5].DatabaseType = kBasePeriodic;
  e.Bases[5].RecordLength = 0x1234;
  const std::string text = Build(device);
  EXPECT_EQ(ByteAt(text, 9), 2);
  EXPECT_EQ(ByteAt(text, 256), kBaseArchive) << "slot 0";
  EXPECT_EQ(WordAt(text, 256 + 14), 1000);
  EXPECT_EQ(ByteAt(text, 256 + 16), 0x05);
  // The last mask byte, 16 + 127 = 143, is also the last byte of slot 0, so slot 1 begins right
  // behind it at 144.
  EXPECT_EQ(ByteAt(text, 256 + 143), 0x80);
  EXPECT_EQ(ByteAt(text, 256 + 144), kBasePeriodic) << "slot 1";
  EXPECT_EQ(WordAt(text, 256 + 144 + 6), 0x1234);
  EXPECT_TRUE(SumIs255(text, 256, 1456 - 256));

  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  const TDatabaseDesc& d = loaded.Eprom()->Bases[0];
  EXPECT_EQ(d.MaxAdapters, 1000);
  ASSERT_EQ(d.AdapterMask.size(), 128u);
  EXPECT_TRUE(loaded.Eprom()->IsAdapterInBase(1023, 0));
  EXPECT_TRUE(loaded.Eprom()->IsAdapterInBase(2, 0));
  EXPECT_FALSE(loaded.Eprom()->IsAdapterInBase(1, 0));
  EXPECT_EQ(loaded.Eprom()->Bases[1].RecordLength, 0x1234);
  // The base that was at index 2 is now at 0, and its former place must read as unused.
  EXPECT_EQ(loaded.Eprom()->Bases[2].DatabaseType, kBaseUnused);
}

// One object parses an image with a block table and then one without. The highest index and the
// entries must come from the second image alone.
TEST(LKXImageBases, BlockTableIndexRangeComesFromEachParseAlone) {
  TOkv33042LKX withTable;
  TOkv33042LKXEprom& e = *withTable.Eprom();
  e.Bases[0].DatabaseType = kBasePeriodic;
  e.Bases[0].UseBlockTable = true;
  // Index 2 names the third entry, so the table below needs three entries and MaxBlockTableIndex
  // must be 2.
  e.Bases[0].BlockTableIndex = 2;
  e.MaxBlockTableIndex = 2;
  e.BlockTable = {{1, 2, 3, 4, 5}, {2, 6, 7, 8, 9}, {3, 10, 11, 12, 13}};
  const std::string tableText = Build(withTable);
  EXPECT_EQ(e.MaxBlockTableIndex, 2) << "the build takes the range as the editors left it";
  const int at = WordAt(tableText, 1531);
  // With no adapters there is no list, and the table takes the first address behind the fixed
  // part.
  EXPECT_EQ(at, 1536);
  // The third entry begins at byte 8, so an entry takes four bytes for its five numbers. Its first
  // byte packs the first two, 3 in the upper two bits and 10 in the lower six: 3 * 64 + 10 = 202.
  EXPECT_EQ(ByteAt(tableText, at + 8), 3 * 64 + 10);

  TOkv33042LKX plain;
  const std::string plainText = Build(plain);

  TOkv33042LKX device;
  device.ParseImage(tableText, 0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  EXPECT_EQ(device.Eprom()->MaxBlockTableIndex, 2);
  EXPECT_EQ(device.Eprom()->BlockTable, e.BlockTable);
  device.ParseImage(plainText, 0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  // -1 means that no base uses the table. A 2 left from the first parse would make the next build
  // write a table this image never had.
  EXPECT_EQ(device.Eprom()->MaxBlockTableIndex, -1);
  EXPECT_EQ(Build(device), plainText) << "no table of the earlier image is written";
}

TEST(LKXImageTail, FieldsThisEditionReadsItsOwnWay) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  EXPECT_EQ(e.EpromSizeKB, 64);
  e.ModemType = true;
  e.ModemChannels = 0;
  e.ExtendedModemInit = false;
  // These two gateway settings have no place in the LKX image, as the word at 10 holds the upper
  // part of the adapter count. They do not make the build refuse; the read gives 800 and 3 in
  // their place.
  e.GateTimeout = 4000;
  e.GateRetries = 9;
  e.WatchdogPeriod = 0x1234;
  e.DailyRestart = true;
  e.TechLevelLow = true;
  e.ComplexCommandPause = 77;
  e.SetDailyCorrection(-500);
  e.DevicePassword = hex::FromBytes("1234567");
  // The image keeps no modem type: an external one is refused by name.
  EXPECT_TRUE(Build(device).empty());
  EXPECT_EQ(device.LastResult().Text, "Образ конфигурации читается иначе, чем задано: тип модема «внешний», читается «встроенный»");
  // The refused build leaves the model usable: after this one change the same object builds.
  e.ModemType = false;
  std::string text = Build(device);
  EXPECT_EQ(ByteAt(text, 1472) & 1, 1) << "bit 0 always 1: the one modem kind of this edition";
  EXPECT_EQ(WordAt(text, 10), 0) << "no gateway word";
  EXPECT_EQ(WordAt(text, 1440), 0x1234);
  EXPECT_EQ(ByteAt(text, 1442), 0);
  EXPECT_EQ(ByteAt(text, 1422), 1);
  EXPECT_EQ(ByteAt(text, 1423), 77);
  // The word holds two signed bytes, 0xEB for -21 in the lower and 0xEF for -17 in the upper.
  EXPECT_EQ(WordAt(text, 1469), 0xEFEB) << "daily correction -500: -21, -17";
  EXPECT_NE(ByteAt(text, 1456) | ByteAt(text, 1457), 0) << "the password's place";

  TOkv33042LKX loaded;
  // Set to the value the image cannot express, so the check below fails if the read leaves the
  // field untouched.
  loaded.Eprom()->ModemType = true;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  const TOkv33042LKXEprom& l = *loaded.Eprom();
  EXPECT_FALSE(l.ModemType) << "the one modem kind of this edition, not the earlier object's";
  // Neither value is the 4000 and 9 set above, which shows that the read does not take them from
  // the image.
  EXPECT_EQ(l.GateTimeout, 800);
  EXPECT_EQ(l.GateRetries, 3);
  EXPECT_EQ(l.WatchdogPeriod, 0x1234);
  EXPECT_TRUE(l.DailyRestart);
  EXPECT_TRUE(l.TechLevelLow);
  EXPECT_EQ(l.ComplexCommandPause, 77);
  EXPECT_EQ(l.DailyCorrection(), -500);
  EXPECT_EQ(l.DevicePassword, e.DevicePassword);

  // Bit 5 alone asks for the extended modem init, with no modem channel in use.
  TOkv33042LKX ext;
  ext.Eprom()->ExtendedModemInit = true;
  // Zero channels, so the flag must come back from its own bit and not be worked out from the
  // modem being used.
  ext.Eprom()->ModemChannels = 0;
  ext.Eprom()->ModemInitArea = std::make_unique<TModemInitialization>(0);
  std::mt19937 rng(3);
  area_models::RandomModemInit(rng, *ext.Eprom()->ModemInitArea);
  text = Build(ext);
  // Reads into the object that still holds the first image. The rebuilt text below therefore also
  // shows that no password or correction of that image is carried over.
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  EXPECT_TRUE(loaded.Eprom()->ExtendedModemInit);
  EXPECT_FALSE(loaded.Eprom()->ModemUsed);
  EXPECT_EQ(Build(loaded), text);
}

// An extended modem initialisation without a frame (every frame deleted, or
// "extended" ticked with no variant) is stored as the empty block: no
// variants and its checksum, two bytes. It reads back as written: extended,
// with its pause and its error logging, and builds to the same text.
TEST(LKXImageTail, AnEmptyExtendedModemInitReadsBackAsWritten) {
  // Adds one more frame to a variant that must exist already; the variant keeps the index and the
  // area's store keeps the frame.
  const auto frame = [](TModemInitialization& area, int variant) {
    TModemInitFrameStore f;
    f.Request = "4154";
    area.Variants[static_cast<size_t>(variant)].Frames.push_back(area.Frames.AddFrame(f));
  };
  // Takes the LK base type, so each case can fill either edition's model.
  const struct {
    const char* name;
    std::function<void(TOkv33042LKEprom&)> make;
    size_t variants;  // read back
  } cases[] = {
      {"no area", [](TOkv33042LKEprom& e) { e.ModemInitArea.reset(); }, 0},
      {"no variant", [](TOkv33042LKEprom& e) { e.ModemInitArea = std::make_unique<TModemInitialization>(0); }, 0},
      {"one variant, every frame deleted",
       [&](TOkv33042LKEprom& e) {
         e.ModemInitArea = std::make_unique<TModemInitialization>(0);
         TModemInitialization& area = *e.ModemInitArea;
         area.Variants.resize(1);
         frame(area, 0);
         frame(area, 0);
         // The frames are released while the variant still lists their indices; clearing the list
         // first would leave nothing to release them by. The emptied variant itself stays in the
         // model, but the read gives back none.
         for (int index : area.Variants[0].Frames) area.Frames.ReleaseFrame(index);
         area.Variants[0].Frames.clear();
       },
       0},
      {"two variants without frames",
       [](TOkv33042LKEprom& e) {
         // Unlike a single emptied variant, two variants are kept with their count even when
         // neither has a frame, so the stored block is not the two-byte one.
         e.ModemInitArea = std::make_unique<TModemInitialization>(0);
         e.ModemInitArea->Variants.resize(2);
         e.ModemInitArea->Variants[1].Channel = 2;
       },
       2},
  };
  for (const auto& c : cases)
    for (bool lk : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (lk ? " (LK)" : " (LKX)"));
      // Both editions are handled through the LK type. BuildImage and ParseImage must reach the
      // LKX behaviour through that pointer for the second pass to mean anything.
      std::unique_ptr<TOkv33042LK> device = lk ? std::make_unique<TOkv33042LK>() : std::make_unique<TOkv33042LKX>();
      TOkv33042LKEprom& e = *device->Eprom();
      e.ModemChannels = 1;
      e.ModemUsed = true;
      e.ExtendedModemInit = true;
      // The pause and the error logging are the settings that would be lost if the read took the
      // empty block to mean no extended initialisation.
      e.ExtendedInitPause = 7;
      e.LogModemErrors = true;
      c.make(e);
      std::string text;
      device->BuildImage(text);
      ASSERT_EQ(device->LastResult().Code, 0) << device->LastResult().Text;
      ASSERT_FALSE(text.empty());
      // The word that holds the area's address, 710 in the LK image and 1478 in the LKX one. The
      // length word follows two bytes later in both.
      const int at = lk ? 710 : 1478;
      if (c.variants == 0) {
        EXPECT_EQ(ByteAt(text, WordAt(text, at)), 0) << "no variants";
        EXPECT_EQ(WordAt(text, at + 2), 2) << "the count and the checksum";
      }
      std::unique_ptr<TOkv33042LK> loaded = lk ? std::make_unique<TOkv33042LK>() : std::make_unique<TOkv33042LKX>();
      loaded->ParseImage(text, 0);
      ASSERT_EQ(loaded->LastResult().Code, 0) << loaded->LastResult().Text;
      const TOkv33042LKEprom& l = *loaded->Eprom();
      EXPECT_TRUE(l.ExtendedModemInit);
      EXPECT_EQ(l.ExtendedInitPause, 7);
      EXPECT_TRUE(l.LogModemErrors);
      // The read may leave the area null or give one without variants; both count as zero here.
      EXPECT_EQ(l.ModemInitArea ? l.ModemInitArea->Variants.size() : 0u, c.variants);
      std::string again;
      loaded->BuildImage(again);
      EXPECT_EQ(again, text);
    }
}

// The image has room for a program description of flash or EPROM. A RAM description without a size
// is written as zeros, one with a size is refused, and other kinds met in an image are read as
// none.
TEST(LKXImageTail, AnalysisProgramOnlyOfFlashOrEprom) {
  TOkv33042LKX device;
  TProgrammDesc& p = device.Eprom()->ProgramDesc;
  p.MemoryKind = 0;
  // Set so the loop below shows something: the value is dropped with the rest of the description,
  // and with a size of 0 that does not refuse the build.
  p.MaxRegisters = 7;
  std::string text = Build(device);
  EXPECT_EQ(ByteAt(text, 1408), 0);
  for (int k = 1409; k <= 1421; ++k) EXPECT_EQ(ByteAt(text, k), 0) << k;
  // A program of that kind the image cannot keep: refused by name.
  p.ProgramSize = 50;
  EXPECT_TRUE(Build(device).empty());
  EXPECT_EQ(device.LastResult().Text,
            "Образ конфигурации читается иначе, чем задано: программа анализа ситуаций в RAM в образе LKX не хранится");

  // Starts from a default description, so that nothing of the RAM case, such as its size of 50,
  // remains.
  p = TProgrammDesc{};
  p.MemoryKind = kMemFlash;
  // The address lies far beyond the 64 KB image, which is allowed for flash: the description is
  // stored while the code itself lies elsewhere.
  p.ProgramAddress = 0x123456;
  p.ProgramSize = 500;
  p.MaxRegisters = 7;
  p.CountersAddress = 0x4321;
  p.ClearDP = true;
  text = Build(device);
  TOkv33042LKX loaded;
  loaded.ParseImage(text, 0);
  ASSERT_EQ(loaded.LastResult().Code, 0);
  EXPECT_EQ(loaded.Eprom()->ProgramDesc, p);

  // RAM (kind 0) and IRAM (kind 3) read as no program, every field cleared.
  for (int kind : {0, 3, 255}) {
    // Changes just the kind and leaves the flash program's address, size and registers in the
    // text. The read has to clear them because of the kind, not because they are zero.
    PutByte(text, 1408, kind);
    MendLKX(text);
    loaded.ParseImage(text, 0);
    ASSERT_EQ(loaded.LastResult().Code, 0);
    TProgrammDesc none;
    none.MemoryKind = 0;
    EXPECT_EQ(loaded.Eprom()->ProgramDesc, none) << kind;
  }
}

// A refused text must leave the object exactly as the last good parse left it, shown by the
// adapter count and by a rebuild that gives the good text.
TEST(LKXImageBounds, TextsRefusedWholeLeaveTheObject) {
  std::mt19937 rng(9);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 40;
  const std::string good = lkx_images::RandomLKXImageText(rng, shape);

  std::string tooMany = good;
  PutByte(tooMany, 14, 0);
  // 4 * 256 + 0 = 1024, one more than the largest count of 1023.
  PutByte(tooMany, 10, 4);  // 1024 adapters
  MendLKX(tooMany);
  std::string tooMany2 = tooMany;
  // Pads the text with room for 1024 records, so that the list is not cut short. The size message
  // then comes from the count and not from a missing end.
  tooMany2.append(2 * 32 * 1024, '0');

  struct Row {
    const char* Name;
    std::string Text;
    const char* Message;
  };
  // The two cuts lie at different stages: 1535 bytes is one short of the fixed part, and 1536 + 32
  // * 20 ends after 20 of the 40 records the header declares.
  const Row rows[] = {
      {"not hex", good.substr(0, 3000) + "ZZ", "Некорректный формат конфигурации"},
      {"shorter than the fixed part", good.substr(0, 2 * 1535), "Неверный размер конфигурации"},
      {"cut inside the adapter list", good.substr(0, 2 * (1536 + 32 * 20)), "Неверный размер конфигурации"},
      {"more adapters than the controller holds", tooMany2, "Неверный размер конфигурации"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    TOkv33042LKX device;
    // Each row starts from a loaded good image, since an object that was empty before could not
    // show that a refusal changes nothing.
    device.ParseImage(good, 0);
    ASSERT_EQ(device.LastResult().Code, 0);
    device.ParseImage(row.Text, 0);
    EXPECT_EQ(device.LastResult().Code, 1);
    EXPECT_EQ(device.LastResult().Text, row.Message);
    EXPECT_EQ(device.Eprom()->AdapterCount, 40);
    EXPECT_EQ(Build(device), good);
  }

  std::string badList = good;
  // Flipping one bit shifts the byte sum by one, so the list checksum cannot match. It is left
  // unmended on purpose.
  PutByte(badList, 1536 + 5, ByteAt(badList, 1536 + 5) ^ 1);
  TOkv33042LKX device;
  device.ParseImage(badList, 0);
  EXPECT_EQ(device.LastResult().Code, 1);
  EXPECT_EQ(device.LastResult().Text, "Неверная контрольная сумма списка адаптеров");
  EXPECT_EQ(device.Eprom()->AdapterCount, 0);
}

// Pairs of field index and offset. The entries for bases give the place within slot 0, for example
// 270 = 256 + 14, and the place in a later slot is reached by adding a multiple of 144.
TEST(LKXImageFields, TableEntriesAtTheirLKXPlaces) {
  const std::pair<int, int> moved[] = {{12, 1536}, {17, 1541}, {20, 1563}, {21, 1536}, {22, 1456}, {23, 1463},
                                       {24, 1469}, {34, 270},  {35, 272},  {37, 1455}, {38, 1440}, {39, 1442},
                                       {40, 1422}};
  for (const auto& [index, offset] : moved) EXPECT_EQ(LKXFieldTable[static_cast<size_t>(index)].Offset, offset) << index;
  // A word, because a count of up to 1023 does not fit in one byte.
  EXPECT_EQ(LKXFieldTable[34].Size, 2);
  // Fields that stay where the LK image has them. Comparing the two tables shows that neither
  // moves without the other.
  for (int i : {0, 1, 5, 6, 9, 10, 25, 33}) {
    EXPECT_EQ(LKXFieldTable[static_cast<size_t>(i)].Offset, LKFieldTable[static_cast<size_t>(i)].Offset) << i;
    EXPECT_EQ(LKXFieldTable[static_cast<size_t>(i)].Size, LKFieldTable[static_cast<size_t>(i)].Size) << i;
  }
  TOkv33042LKX device;
  std::string text(2 * 2000, '0');
  // The second argument is a displacement added to the table's offset: 3 * 144 + 270 = 702, the
  // same place as 256 + 144 * 3 + 14 in slot 3.
  device.WriteImageField(text, 144 * 3, 34, 1000);
  EXPECT_EQ(WordAt(text, 256 + 144 * 3 + 14), 1000);
}

TEST(LKXImageObject, CreateCopyAndDefaults) {
  TOkv33042LKX device;
  EXPECT_EQ(device.Eprom()->GetImageSize(), 65536);
  EXPECT_EQ(device.Eprom()->GetMaxAdapterCount(), 1023);
  EXPECT_EQ(device.GetAdapterListAddress(), 1536);
  EXPECT_EQ(device.AdapterBaseAddr(), 1536);
  EXPECT_EQ(device.DefaultMajorVersion(), 23);
  auto copy = device.Eprom()->Create();
  // Create returns a pointer to a more general type, so the cast checks that the new object is an
  // LKX one and not an LK one with smaller limits.
  EXPECT_NE(dynamic_cast<TOkv33042LKXEprom*>(copy.get()), nullptr);

  std::mt19937 rng(4);
  lkx_images::FillRandomLKX(*device.Eprom(), rng);
  const std::string text = Build(device);
  TOkv33042LKX other;
  other.SetEprom(*device.Eprom());
  // Equal texts show that SetEprom takes over all that the image holds, areas included.
  EXPECT_EQ(Build(other), text);
}

}  // namespace

namespace {

// The one time-out setting of every edition: with the plain encoding a byte
// of 128 or more is 50 ms units, not whole seconds.
TEST(LKXImageAdapterRecords, TimeOutByteFollowsTheProgramSetting) {
  // UseOldTimeouts is a program-wide setting that other tests in the binary depend on. The loop
  // uses EXPECT and no ASSERT, so a failed check cannot return early and skip the line that puts
  // it back.
  const bool saved = UseOldTimeouts;
  for (const bool old : {false, true}) {
    UseOldTimeouts = old;
    TOkv33042LKX device;
    FillPlain(*device.Eprom(), 1, 0);
    // The model counts in 50 ms units, so 200 is 10 seconds. With the old setting the byte is 200
    // itself; with the plain one it is 128 + 10 = 138, where the high bit marks whole seconds.
    device.Eprom()->GetSeriesAdapter(0)->Timeout = 200;
    const std::string text = Build(device);
    EXPECT_EQ(ByteAt(text, 1536 + 4), old ? 200 : 128 + 10) << old;
    TOkv33042LKX loaded;
    loaded.ParseImage(text, 0);
    EXPECT_EQ(loaded.Eprom()->GetSeriesAdapter(0)->Timeout, 200) << old;
  }
  UseOldTimeouts = saved;
}

}  // namespace

namespace {

// The largest configuration goes through a save and a load, so a file format limit below the full
// image would show here.
TEST(LKXImageMapFile, FullConfigurationThroughTheMapFile) {
  std::mt19937 rng(11);
  lkx_images::TLKXImageShape shape;
  shape.Adapters = 1023;
  shape.Routes = 1023;
  TOkv33042LKX device;
  lkx_images::FillRandomLKX(*device.Eprom(), rng, shape);
  const std::string text = Build(device);
  // The process number keeps test runs working at the same time from overwriting each other's
  // file.
  const std::string path = ::testing::TempDir() + "lkx_full_" + std::to_string(::getpid()) + ".map";
  device.SaveImageToFile(path);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  TOkv33042LKX loaded;
  loaded.LoadImageFromFile(path);
  // Removed before the checks on the loaded object, so a failing one leaves no file behind.
  std::remove(path.c_str());
  ASSERT_EQ(loaded.LastResult().Code, 0) << loaded.LastResult().Text;
  EXPECT_EQ(loaded.Eprom()->AdapterCount, 1023);
  EXPECT_TRUE(Build(loaded) == text);
}

// A 3304.2LK configuration opened as a 3304.2LKX one is said to be what it
// is, with the command that takes it in, and the loaded image stays as it was.
TEST(LKXImageFile, AnLKFileIsNamedAndLeftToItsImport) {
  // A file of the 3304.2LK image's size, as that controller's configurator keeps it.
  const std::string path = ::testing::TempDir() + "lk_" + std::to_string(::getpid()) + ".map";
  // One repeated byte is no valid configuration, so nothing but the file's size can mark it as an
  // LK one.
  ASSERT_TRUE(WriteFileAtomic(path, std::string(kLKImageSize, '\x5A')).ok);
  TOkv33042LKX device;
  // A marker value: if the refused load touched the model, the last check would see another
  // number.
  device.Eprom()->SerialNumber = 0x4321;
  device.LoadImageFromFile(path);
  std::remove(path.c_str());
  EXPECT_EQ(device.LastResult().Code, 1);
  EXPECT_NE(device.LastResult().Text.find("3304.2LK"), std::string::npos) << device.LastResult().Text;
  EXPECT_NE(device.LastResult().Text.find("\"Импорт конфигурации LK\""), std::string::npos);
  EXPECT_EQ(device.Eprom()->SerialNumber, 0x4321);
}

}  // namespace

namespace {

// Two images parsed in turn into one object: the second must come out as it
// does parsed fresh, and a refused one must leave the first whole.
// Where the LKX header names the route area, the modem initialisation and
// the sender's frames: each an address word and a length word.
constexpr int kRoutesAt = 1451;
constexpr int kModemInitAt = 1478;
constexpr int kFramesAt = 1432;

// Images as a controller could hold them, written by this program and then
// changed: random bytes in the route area, the modem initialisation, the
// sender's frames or the header (where the areas are named), every checksum
// then mended. The areas lie as the base settings lay them out, one right
// behind the other. An image the read takes without a word is one the write
// and the save take; of an image the read takes with a word, whatever the
// build refuses is named by the read in the build's words, and the read
// still keeps it.
TEST(LKXImageRead, WhatTheWriteWouldRefuseIsNamedAtTheRead) {
  // One generator serves all images and mutants, so changing how often it is drawn from changes
  // all later mutants. The count of conflicts checked at the end depends on this sequence.
  std::mt19937 rng(98);
  int conflicts = 0;
  for (int image = 0; image < 6; ++image) {
    TOkv33042LKX source;
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 6;
    shape.Routes = 3;
    shape.Program = false;
    TOkv33042LKXEprom& e = *source.Eprom();
    lkx_images::FillRandomLKX(e, rng, shape);
    e.Sender.DecodeAlarms = false;
    // The result is not used here. Placement needs the sizes this build works out, and the next
    // build then writes the areas at their new places.
    Build(source);  // sizes the frames and the modem area
    PlaceOptionalAreas(e, kList, false);
    std::string clean = Build(source);
    ASSERT_FALSE(clean.empty()) << source.LastResult().Text;
    // Filled with zeros up to the full image size, so that a changed address or length in the
    // header can still point into the text and reach the overlap checks.
    clean.resize(2 * static_cast<size_t>(kLKXImageSize), '0');
    // The remainder modulo 4 picks the target, so each of the four gets 15 of the 60 mutants.
    for (int mutant = 0; mutant < 60; ++mutant) {
      std::string text = clean;
      // The area that takes the bytes: routes, modem initialisation, frames, or the header.
      const int word = std::array{kRoutesAt, kModemInitAt, kFramesAt, 0}[static_cast<size_t>(mutant % 4)];
      // For the three areas the place and length come from their header words. Target 0 stands for
      // the header fields themselves, the 112 bytes from 1424 to 1535.
      const int at = word != 0 ? WordAt(text, word) : 1424;
      const int length = word != 0 ? WordAt(text, word + 2) : 1536 - 1424;
      // An area shorter than two bytes has no content besides its checksum, and one past the image
      // has no bytes to change.
      if (length < 2 || at + length > kLKXImageSize) continue;
      const int bytes = lk_images::Pick(rng, 1, 3);
      // Stops at length - 2 to spare the last byte, which in the route and modem areas is the
      // checksum mended next.
      for (int k = 0; k < bytes; ++k) PutByte(text, at + lk_images::Pick(rng, 0, length - 2), lk_images::Pick(rng, 0, 255));
      // The routes and the modem initialisation have checksums of their own. They are mended so
      // that the read judges the changed content and does not stop at a wrong sum.
      if (word == kRoutesAt || word == kModemInitAt) lk_images::MendBlock(text, at, length);
      MendLKX(text);
      TOkv33042LKX device;
      device.ParseImage(text, 0);
      // A rejected image is not kept, so there is no model of it to build from.
      if (device.LastImageRejected()) continue;
      // Copied before the build, because BuildImage replaces LastResult with its own outcome.
      const TResultCode read = device.LastResult();
      std::string built;
      device.BuildImage(built);
      const TResultCode write = device.LastResult();
      SCOPED_TRACE("image " + std::to_string(image) + ", mutant " + std::to_string(mutant) + ", read: " + read.Text);
      // The rule runs one way. A silent read promises a working build, and a refused build must
      // have been announced by the read, but a read with a message may still build.
      if (read.Code == 0) {
        EXPECT_EQ(write.Code, 0) << write.Text;
      } else if (write.Code != 0) {
        EXPECT_NE(read.Text.find(write.Text), std::string::npos) << write.Text;
      }
      // Counted whichever way the row turned out, to prove at the end that some mutants did make
      // areas overlap.
      if (write.Text.find("Конфликт между") != std::string::npos) ++conflicts;
    }
  }
  // The mutants reach the areas' conflicts at all.
  EXPECT_GT(conflicts, 0);
}

TEST(LKXImageRead, NothingOfAnEarlierImageSurvivesARead) {
  std::mt19937 rng(31);
  lkx_images::TLKXImageShape first;
  first.Adapters = 12;
  TOkv33042LKX source;
  lkx_images::FillRandomLKX(*source.Eprom(), rng, first);
  TOkv33042LKXEprom& s = *source.Eprom();
  // Sets the modem initialisation and the block table by hand, since the test needs both present
  // whatever the random fill chose.
  s.ModemChannels = 1;
  s.ModemUsed = true;
  s.ExtendedModemInit = true;
  s.ModemInitArea = std::make_unique<TModemInitialization>(0);
  area_models::RandomModemInit(rng, *s.ModemInitArea);
  // Clears whatever table use the random fill gave the bases, so that base 0 alone decides the
  // highest index and the two entries below match it.
  for (TDatabaseDesc& d : s.Bases) {
    d.UseBlockTable = false;
    d.BlockTableIndex = -1;
  }
  s.Bases[0].DatabaseType = kBasePeriodic;
  s.Bases[0].UseBlockTable = true;
  s.Bases[0].BlockTableIndex = 1;
  s.MaxBlockTableIndex = 1;
  s.BlockTable = {{1, 2, 3, 4, 5}, {2, 6, 7, 8, 9}};
  const std::string withAll = Build(source);
  ASSERT_FALSE(withAll.empty()) << source.LastResult().Text;

  lkx_images::TLKXImageShape second;
  second.Adapters = 5;
  second.ExtendedModemInit = false;
  second.BlockTable = false;
  const std::string plain = lkx_images::RandomLKXImageText(rng, second);

  // The reference: what the second image gives in an object that has never held anything else.
  TOkv33042LKX fresh;
  fresh.ParseImage(plain, 0);
  ASSERT_EQ(fresh.LastResult().Code, 0) << fresh.LastResult().Text;

  TOkv33042LKX device;
  device.ParseImage(withAll, 0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  // Guards against an empty proof, as a table that was never loaded could not be seen to
  // disappear.
  ASSERT_FALSE(device.Eprom()->BlockTable.empty());
  device.ParseImage(plain, 0);
  ASSERT_EQ(device.LastResult().Code, 0) << device.LastResult().Text;
  EXPECT_TRUE(device.Eprom()->BlockTable.empty()) << "the block table of the earlier image";
  EXPECT_EQ(device.Eprom()->ModemInitArea, nullptr) << "the modem initialisation variants of the earlier image";
  EXPECT_EQ(Build(device), Build(fresh));

  // "Блокировка по времени" ticked after the read: one entry, the new one.
  device.Eprom()->Bases[0].DatabaseType = kBasePeriodic;
  device.Eprom()->Bases[0].UseBlockTable = true;
  device.Eprom()->Bases[0].BlockTableIndex = 0;
  device.Eprom()->MaxBlockTableIndex = 0;
  // Appends to the list as an editor would. Index 0 is right if the read left the list empty; an
  // entry kept from the earlier image would make this the second one, and base 0 would point at
  // the old.
  device.Eprom()->BlockTable.push_back({3, 1, 1, 1, 1});
  const std::string ticked = Build(device);
  TOkv33042LKX back;
  back.ParseImage(ticked, 0);
  ASSERT_EQ(back.Eprom()->BlockTable.size(), 1u);
  EXPECT_EQ(back.Eprom()->BlockTable[0].Period, 3);

  // An image refused for its adapter list leaves the earlier one whole.
  std::string badList = plain;
  PutByte(badList, 1536 + 5, ByteAt(badList, 1536 + 5) ^ 1);
  TOkv33042LKX kept;
  // Here the first image is the richer one with 12 adapters, so a refusal that had begun to
  // overwrite the object would show in the count or in the rebuilt text.
  kept.ParseImage(withAll, 0);
  kept.ParseImage(badList, 0);
  EXPECT_EQ(kept.LastResult().Text, "Неверная контрольная сумма списка адаптеров");
  EXPECT_TRUE(kept.LastImageRejected());
  EXPECT_EQ(kept.Eprom()->AdapterCount, 12);
  EXPECT_EQ(Build(kept), withAll);
}

}  // namespace

namespace {

// Wraps the generator's function of the same name so that a failure is reported by the test.
// ASSERT_TRUE needs a function returning void and leaves just this helper, not the calling test.
// End is the address behind the last byte of the route area.
void GrowRouteAreaTo(TOkv33042LKEprom& e, int listAt, int64_t End) {
  ASSERT_TRUE(lkx_images::GrowRouteAreaTo(e, listAt, End));
}

// Every area the build writes lies inside the image, the EPROM the header
// declares and the read's limits, and over no other; past that the build
// refuses naming the area, as the memory layout check does, and what it
// builds reads back whole. The shell may skip the layout check: the build is
// the last word.
// A model filled on three plain adapters: refused naming what Refusal holds
// (a piece of the message), or built "OK", read back and built again alike.
struct BuildRow {
  const char* Name;
  std::function<void(TOkv33042LKXEprom&)> Fill;
  const char* Refusal;  // nullptr: built and read back
};

// Either the build refuses with an empty text, code 1 and a message holding the given piece, or it
// says "OK" and the parsed image builds to the same text. Both outcomes are checked in full, so a
// row cannot pass by being refused for another reason.
void ExpectRefusedOrAFixedPoint(const BuildRow& row) {
  SCOPED_TRACE(row.Name);
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  // Three adapters put the list at 1536..1631 and its checksum at 1632, which leaves 1633 as the
  // first free address for the other areas.
  FillPlain(e, 3, 0);
  row.Fill(e);
  const std::string text = Build(device);
  if (row.Refusal != nullptr) {
    EXPECT_TRUE(text.empty());
    EXPECT_EQ(device.LastResult().Code, 1);
    EXPECT_NE(device.LastResult().Text.find(row.Refusal), std::string::npos) << device.LastResult().Text;
    return;
  }
  ASSERT_FALSE(text.empty()) << device.LastResult().Text;
  EXPECT_EQ(device.LastResult().Code, 0);
  EXPECT_EQ(device.LastResult().Text, "OK");
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  ASSERT_EQ(back.LastResult().Code, 0) << back.LastResult().Text;
  // An absent route store and an empty one count as the same, since an image without routes may be
  // read as either.
  EXPECT_EQ(back.Eprom()->Routes ? back.Eprom()->Routes->Count() : 0, e.Routes ? e.Routes->Count() : 0);
  EXPECT_TRUE(Build(back) == text) << "a fixed point";
}

// Each refusal names the area and, where the row gives it, the last address in hex. Ends here are
// exclusive: a route area ending at 65534 has its last byte at 65533, fffd, which is still
// allowed, while 65535 gives fffe and is refused.
TEST(LKXImageAreas, AreasAtTheAddressEndsAndOverOneAnotherAreRefusedByName) {
  using Row = BuildRow;
  const auto alarmText = [](TOkv33042LKXEprom& e) {
    e.Sender.DecodeAlarms = true;
    e.Sender.AlarmDecode[7].Texts[0] = "Авария";
  };
  // Sample addresses: code at 65500 with 100 bytes ends at 65599, 1003f. With a declared size of
  // 48 KB the limit is bfff, and 49000 + 500 - 1 = 49499 is c15b, refused although it lies inside
  // the image. The text has two digits per byte, so 200 digits make 100 bytes.
  const Row rows[] = {
      {"route area ending at 65534", [](auto& e) { GrowRouteAreaTo(e, kList, 65534); }, nullptr},
      {"route area ending at 65535", [](auto& e) { GrowRouteAreaTo(e, kList, 65535); },
       "Конечный адрес Область описания адаптеров и маршрутов (fffe) больше максимально допустимого (fffd)"},
      {"route area ending at 65536", [](auto& e) { GrowRouteAreaTo(e, kList, 65536); },
       "Конечный адрес Область описания адаптеров и маршрутов (ffff) больше максимально допустимого (fffd)"},
      {"modem initialisation behind the routes past the image",
       [](auto& e) {
         GrowRouteAreaTo(e, kList, 65530);
         lk_images::OneFrameModemInit(e);
       },
       "Конечный адрес Расширенная инициализация модема"},
      {"program code running past the image",
       [](auto& e) {
         e.ProgramDesc.MemoryKind = kMemEprom;
         e.ProgramDesc.ProgramAddress = 65500;
         e.ProgramDesc.ProgramSize = 100;
         e.ProgramDesc.ProgramText = std::string(200, '7');
       },
       "Конечный адрес Код программы анализа (1003f) больше максимально допустимого (ffff)"},
      {"program code past the header's EPROM size",
       [](auto& e) {
         e.EpromSizeKB = 48;
         e.ProgramDesc.MemoryKind = kMemEprom;
         e.ProgramDesc.ProgramAddress = 49000;
         e.ProgramDesc.ProgramSize = 500;
         e.ProgramDesc.ProgramText = std::string(1000, '7');
       },
       "Конечный адрес Код программы анализа (c15b) больше максимально допустимого (bfff)"},
      {"sender frames over the list by one byte",
       [](auto& e) {
         // The frames start at 1632, 0660 in hex, which is the list's checksum byte. The generator
         // made for the call lives to the end of the statement, and dereferencing it gives the
         // modifiable object the function draws from.
         e.Sender = area_models::RandomSender(*std::make_unique<std::mt19937>(3), 1536 + 32 * 3);
         e.Sender.DecodeAlarms = false;
       },
       "Конфликт между Фреймы рассылки (0660"},
      {"program code over the alarm table behind the frames",
       [&](auto& e) {
         e.Sender = area_models::RandomSender(*std::make_unique<std::mt19937>(4), 40000);
         alarmText(e);
         e.ProgramDesc.MemoryKind = kMemEprom;
         // The alarm table follows the frames directly, so the first address behind them is where
         // it begins. The sender must be filled before this line for the length to be right.
         e.ProgramDesc.ProgramAddress = 40000 + OkvSenderFramesLength(e.Sender);
         e.ProgramDesc.ProgramSize = 10;
         e.ProgramDesc.ProgramText = std::string(20, '7');
       },
       "и Таблица расшифровки аварий"},
      {"block table behind the last area past the image",
       [](auto& e) {
         e.Sender = area_models::RandomSender(*std::make_unique<std::mt19937>(5), 0);
         e.Sender.DecodeAlarms = false;
         // Places the frames so that they end at 65534 and leave two bytes, too few for one
         // four-byte block table entry. The length is taken after the alarm table is switched off,
         // so nothing else lies behind the frames.
         e.Sender.FramesAddress = 65536 - OkvSenderFramesLength(e.Sender) - 2;
         e.Bases[0].DatabaseType = kBasePeriodic;
         e.Bases[0].UseBlockTable = true;
         e.Bases[0].BlockTableIndex = 0;
         e.MaxBlockTableIndex = 0;
         e.BlockTable = {{1, 2, 3, 4, 5}};
       },
       "Конечный адрес Ограничение архивов"},
  };
  for (const Row& row : rows) ExpectRefusedOrAFixedPoint(row);
}

// A frame the image would keep otherwise (bytes that are no hex text, a
// time-out past its 14 bits), a sender setting past its field or an alarm text
// past its record refuses the build naming what would be lost, where the
// image used to carry zeros or a cut value to the controller.
TEST(LKXImageReadBack, FramesThatWouldReadBackOtherwiseAreRefusedByName) {
  // Builds one valid route and returns its frame inside the store, so a row can spoil a single
  // field. Its lower-case request is part of the first row: "0d0a" is accepted, because letter
  // case does not change the bytes.
  const auto oneRoute = [](TOkv33042LKXEprom& e) -> TOkvRouteFrame& {
    e.Routes = std::make_unique<TOkvRoutes>(kList, true);
    e.Routes->Routes.emplace_back().Variants.resize(1);
    e.Routes->Routes[0].Variants[0].Channel = 1;
    TOkvRouteFrame frame;
    frame.Request = "0d0a";
    frame.Answer = "4F4B";
    e.Routes->Routes[0].Variants[0].Connect.push_back(e.Routes->Frames.AddFrame(frame));
    return *e.Routes->Frames.GetFrame(0);
  };
  const auto modemInit = [](TOkv33042LKXEprom& e) -> TModemInitFrameStore& {
    lk_images::OneFrameModemInit(e);
    return *e.ModemInitArea->Frames.GetFrame(0);
  };
  // Returns the first connect frame. The address 30000 lies well away from the adapter list, so a
  // refusal comes from the frame's content and not from an overlap.
  const auto sender = [](TOkv33042LKXEprom& e) -> TOkvSenderFrame& {
    e.Sender = area_models::RandomSender(*std::make_unique<std::mt19937>(6), 30000);
    return e.Sender.ConnectFrames[0];
  };
  const char* const routeFrames = "читается иначе, чем задано: маршрут 1, вариант 1: фреймы";
  // Rows with nullptr sit at or inside a limit and those with text just past one. A time-out of
  // 16384 is 2 to the 14th, the first value 14 bits cannot hold, and 12800 ms is 256 steps of 50
  // ms, which in a byte becomes 0.
  const BuildRow rows[] = {
      {"route frame in lower case", [&](auto& e) { oneRoute(e); }, nullptr},
      {"route answer with a blank", [&](auto& e) { oneRoute(e).Answer = "4F 4B"; }, routeFrames},
      {"route request that is no hex text", [&](auto& e) { oneRoute(e).Request = "0G"; }, routeFrames},
      {"route time-out past 14 bits", [&](auto& e) { oneRoute(e).Timeout = 16384; }, routeFrames},
      {"route extension of another kind",
       [&](auto& e) {
         oneRoute(e);
         TOkvRoute& v = e.Routes->Routes[0].Variants[0];
         v.Extended = true;
         v.ExtKind = 3;
         v.ExtRemoteModem = 123456789012;
         e.Routes->CopyExtensionsToFrames();
       },
       nullptr},
      {"concentrator group's meter time-out kept in whole seconds",
       [&](auto& e) {
         oneRoute(e);
         TOkvRoute& v = e.Routes->Routes[0].Variants[0];
         v.Extended = true;
         v.ExtKind = 4;
         v.ExtMeter = 6;
         v.ExtTimeout = 300;
         v.ExtMeterTimeout = 7000;
         v.ExtConcentrators[0] = 12;
       },
       nullptr},
      {"concentrator time-out past its byte",
       [&](auto& e) {
         oneRoute(e);
         TOkvRoute& v = e.Routes->Routes[0].Variants[0];
         v.Extended = true;
         v.ExtKind = 0;
         v.ExtTimeout = 12800;
       },
       "читается иначе, чем задано: маршрут 1, вариант 1, «Инкотекс PLC-II»: «таймаут» 12800 мс записывается как 0 мс"},
      {"modem initialisation frame", [&](auto& e) { modemInit(e); }, nullptr},
      {"modem initialisation answer that is no hex text", [&](auto& e) { modemInit(e).Answer = "4"; },
       "читается иначе, чем задано: инициализация модема, вариант 1"},
      {"sender frames", [&](auto& e) { sender(e); }, nullptr},
      {"sender request that is no hex text", [&](auto& e) { sender(e).Request = "0x01"; }, "читается иначе, чем задано: фреймы рассылки"},
      {"sender skip after a failure past 5 bits", [&](auto& e) {
         // 32 needs a sixth bit; the five bits that are kept would read 0.
         sender(e);
         e.Sender.SkipAfterFail = 32;
       }, "читается иначе, чем задано: рассылка: пропуск периодов после неудачи 32, читается 0"},
      {"alarm text past the record's 60 bytes",
       [&](auto& e) {
         sender(e);
         e.Sender.DecodeAlarms = true;
         e.Sender.AlarmDecode[9].Used = true;
         e.Sender.AlarmDecode[9].Texts[1] = std::string(61, 'A');
       },
       "читается иначе, чем задано: таблица расшифровки аварий"},
      {"alarm text of 60 bytes",
       [&](auto& e) {
         sender(e);
         e.Sender.DecodeAlarms = true;
         e.Sender.AlarmDecode[9].Used = true;
         // 30 + 6 + 24 characters make exactly 60. The Cyrillic word takes 12 bytes in this
         // source's UTF-8 but counts as 6 in the record, so the limit applies after conversion and
         // not to the string's size in memory.
         e.Sender.AlarmDecode[9].Texts[1] = std::string(30, 'A') + "Авария" + std::string(24, 'B');
       },
       nullptr},
  };
  for (const BuildRow& row : rows) ExpectRefusedOrAFixedPoint(row);
}

// A number its field keeps in steps (50 ms, whole seconds, 800 ms), given
// between two steps or past the field, refuses the build in milliseconds,
// naming the window's field and where it stands, and what the field keeps;
// a kept value is built and read back. The guard used to compare after the
// same rounding encoder, or whole records in 50 ms units.
TEST(LKXImageReadBack, SteppedNumbersBetweenStepsAreRefusedInMilliseconds) {
  // One route with one variant of kind 4, which has two time-outs kept in different steps: the
  // concentrator's in 50 ms up to 12750 and the meter's like an adapter's. The single empty frame
  // gives the extension a record to be written in.
  const auto group = [](TOkv33042LKXEprom& e, int Concentrator, int Meter) {
    e.Routes = std::make_unique<TOkvRoutes>(kList, true);
    TOkvRoute& v = e.Routes->Routes.emplace_back().Variants.emplace_back();
    v.Channel = 6;
    v.Extended = true;
    v.ExtKind = 4;
    v.ExtMeter = 6;
    v.ExtTimeout = Concentrator;
    v.ExtMeterTimeout = Meter;
    v.ExtConcentrators[0] = 12;
    TOkvRouteFrame frame;
    v.Connect.push_back(e.Routes->Frames.AddFrame(frame));
  };
  // Takes milliseconds and stores the model's 50 ms units, so 7500 becomes 150. Ms is captured by
  // value because the returned function runs after this call has ended.
  const auto timeout = [](int Ms) {
    return [Ms](TOkv33042LKXEprom& e) { e.GetSeriesAdapter(1)->Timeout = Ms / 50; };
  };
  // The ranges follow from the time-out byte: 0..127 are steps of 50 ms, up to 127 * 50 = 6350,
  // and from 128 the rest counts whole seconds up to 127. The first second not reachable in the
  // finer steps is 7.
  const char* const adapterSteps = "поле хранит от 0 до 6350 мс через 50 мс и от 7000 до 127000 мс через 1000 мс";
  // The adapter rows count on the plain encoding. With UseOldTimeouts on, 150 units would fit the
  // byte unchanged and 7500 ms would not be refused. The shown kept value is rounded down, as with
  // 6400 to 6000 and 2230 to 2200.
  const BuildRow rows[] = {
      {"adapter time-out in whole seconds", timeout(7000), nullptr},
      {"adapter time-out of 50 ms steps", timeout(6350), nullptr},
      {"adapter time-out between two seconds",
       timeout(7500), "адаптер 2 «Эл. сч. Меркурий 200.02 №1406353431»: «Таймаут (мс)» 7500 мс записывается как 7000 мс; "},
      {"adapter time-out past 127 s", timeout(130000), "«Таймаут (мс)» 130000 мс записывается как 127000 мс"},
      {"adapter time-out: what the field keeps", timeout(6400), adapterSteps},
      {"meter time-out between 6.35 and 7 s", [&](auto& e) { group(e, 300, 6400); },
       "маршрут 1, вариант 1, «Группа PLC-II»: «таймаут счётчика» 6400 мс записывается как 6000 мс"},
      {"meter time-out past 127 s", [&](auto& e) { group(e, 300, 1000000); },
       "«таймаут счётчика» 1000000 мс записывается как 127000 мс"},
      {"concentrator time-out between 50 ms steps", [&](auto& e) { group(e, 320, 5000); },
       "«Группа PLC-II»: «таймаут концентратора» 320 мс записывается как 300 мс"},
      {"group time-outs kept", [&](auto& e) { group(e, 12750, 127000); }, nullptr},
      {"modem supply time between steps", [](auto& e) { e.ModemOnDelay = 2230; },
       "«Настройки модема»: «пауза после включения (мс):» 2230 мс записывается как 2200 мс; поле хранит от 0 до 12750 мс через 50 мс"},
      {"init strings' delay between steps", [](auto& e) { e.ModemInitDelay = 75; },
       "«Задержка на передачу строк (мс):» 75 мс записывается как 50 мс"},
      {"modem times kept", [](auto& e) {
         e.ModemResetDelay = 3500;
         e.ModemOffTime = 12750;
         e.ModemInitDelay = 100;
       }, nullptr},
  };
  for (const BuildRow& row : rows) ExpectRefusedOrAFixedPoint(row);
}

// Values no control offers, as a hand-made or damaged model may hold them:
// the guard names each in its window's words instead of writing another
// (a watchdog past 3270 s wrapped, a pause past 255 ms was masked).
TEST(LKXImageReadBack, WorkSettingsPastTheirFieldsAreRefusedByName) {
  // The watchdog counts twentieths of a second in a word. 3270 * 20 = 65400 fits, while 3277 * 20
  // = 65540 wraps to 4, which is 0.2 s. A pause of 300 in a byte leaves 300 - 256 = 44.
  const BuildRow rows[] = {
      {"watchdog at 3270 s", [](auto& e) { e.WatchdogPeriod = 3270 * 20; }, nullptr},
      {"watchdog past its word", [](auto& e) { e.WatchdogPeriod = 3277 * 20; },
       "«Параметры регистратора»: «Максимальное время выполнения процедур (сек)» 3277, читается 0,2"},
      {"batched-command pause of a byte", [](auto& e) { e.ComplexCommandPause = 255; }, nullptr},
      {"batched-command pause past its byte", [](auto& e) { e.ComplexCommandPause = 300; },
       "«Параметры регистратора»: «Пауза группированных команд (мс)» 300, читается 44"},
  };
  for (const BuildRow& row : rows) ExpectRefusedOrAFixedPoint(row);
}

// The LK ASDU keeps its own address: the routes growing over it are refused,
// where the build used to answer success and the next parse lost every route.
TEST(LKImageAreas, RoutesRunningOverTheAsduAreRefused) {
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  e.EpromSizeKB = 34;
  // The description holds 100 bytes from 2000 to 2099, 07d0 to 0833 in hex. Unlike the other areas
  // it is not moved to make room for the routes.
  e.AsduAddress = 2000;
  e.AsduText = std::string(2 * 100, '5');
  // Leaves ten bytes free before the description, so the first build succeeds and proves that the
  // setup itself is valid.
  GrowRouteAreaTo(e, kLKAdapterListAddress, 1990);
  std::string text;
  device.BuildImage(text);
  ASSERT_FALSE(text.empty()) << device.LastResult().Text;
  EXPECT_EQ(device.LastResult().Text, "OK") << "the LK build says OK as the LKX one does";

  TOkvRouteFrame one;
  // A request of 20 bytes is longer than the gap of ten, so one more frame is enough to push the
  // routes over address 2000.
  one.Request = std::string(2 * 20, 'E');
  e.Routes->Routes[0].Variants[0].Connect.push_back(e.Routes->Frames.AddFrame(one));
  // The text still holds the image of the successful build. The refusal has to empty it, or a
  // caller could send the old image as the new one.
  device.BuildImage(text);
  EXPECT_TRUE(text.empty());
  EXPECT_NE(device.LastResult().Text.find("Конфликт между Описание ASDU (07d0,0833) и Область описания адаптеров и маршрутов"), std::string::npos) << device.LastResult().Text;
}

}  // namespace
