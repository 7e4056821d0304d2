/*
 * Checks the stored form of the routes area and the editing operations on the model behind it. A
 * route holds variants, and a variant holds three lists of indexes into one common frame list.
 * Saving takes three steps in order: CopyExtensionsToFrames moves extension fields onto frames
 * where variants are extended, AreaSize(true) assigns the addresses, and SaveToImage writes hex
 * text, two characters to a byte. Loading needs the base address, length and count width from
 * outside and rebuilds one frame store per reference. Damaged input must fail without touching the
 * loaded model, and a model that does not fit must be refused before anything is written.
 */
#include "controller/routes.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "controller/area_models.h"
#include "controller/checksums.h"
#include "controller/value_codec.h"

namespace {

using namespace area_models;

// Limiter is set to 255 explicitly; it appears as the FF byte in the expected records below.
TOkvRouteFrame Frame(const std::string& request, const std::string& answer = "", int breakFrame = 0) {
  TOkvRouteFrame f;
  f.Request = request;
  f.Answer = answer;
  f.BreakFrame = breakFrame;
  f.Limiter = 255;
  return f;
}

// Variants and frame lists of two route objects, the way a load rebuilds them.
void ExpectSameModel(const TOkvRoutes& expected, const TOkvRoutes& actual) {
  // Fatal, because the loop indexes both objects up to this count. It ends the helper only; the
  // calling test goes on.
  ASSERT_EQ(expected.Count(), actual.Count());
  for (int i = 0; i < expected.Count(); ++i) {
    SCOPED_TRACE("route " + std::to_string(i));
    // The variants hold frame indexes, so equality also requires the same numbering. That works
    // for models whose frames were added in the order in which a load meets the references: by
    // route, by variant, then connect, disconnect, break.
    EXPECT_EQ(expected.Routes[i].Variants, actual.Routes[i].Variants);
    EXPECT_EQ(expected.Routes[i].DescriptorAddress, actual.Routes[i].DescriptorAddress);
  }
  ASSERT_EQ(expected.Frames.Count(), actual.Frames.Count());
  for (int i = 0; i < expected.Frames.Count(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(*expected.Frames.GetFrame(i), *actual.Frames.GetFrame(i));
  }
}

// Lays out and writes the area into a blank image of `imageBytes`.
std::string Build(TOkvRoutes& routes, size_t imageBytes = 4096) {
  // The layout has to come first: AreaSize(true) sets the area length and the addresses that
  // SaveToImage writes by.
  std::string image = BlankImage(imageBytes);
  routes.AreaSize(true);
  EXPECT_TRUE(routes.SaveToImage(image));
  return image;
}

// Base address, length and count width are not part of the area's bytes, so a load works only
// after they are carried over from the writer.
bool Reload(const TOkvRoutes& written, const std::string& image, TOkvRoutes& loaded) {
  loaded.BaseAddress = written.BaseAddress;
  loaded.AreaLength = written.AreaLength;
  loaded.WideCount = written.WideCount;
  return loaded.LoadFromImage(image);
}

TEST(RoutesArea, SmallestAreaNarrowAndWide) {
  struct Case {
    bool wide;
    int length;
    const char* bytes;  // the area from 768 on, checksum excluded
  };
  // Addresses are absolute and stored low byte first. In the narrow case count and table take 3
  // bytes, so the descriptor is at 771 = 0303h ("0303"). It takes 7 bytes, which puts the frame at
  // 778 = 030Ah ("0A03"). The record has 10 fixed bytes plus the request, here 12, and the
  // checksum brings the area to 3 + 7 + 12 + 1 = 23. A wide count takes one more byte and moves
  // both addresses up by one.
  const Case cases[] = {
      // count, table word, descriptor (V, mode, E1..E3, frame address), frame record
      {false, 23, "01" "0303" "01" "02" "000000" "0A03" "25" "0A00" "0300" "05" "FF" "00" "02" "00" "AB01"},
      {true, 24, "0100" "0403" "01" "02" "000000" "0B03" "25" "0A00" "0300" "05" "FF" "00" "02" "00" "AB01"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wide ? "wide" : "narrow");
    TOkvRoutes routes(768, c.wide);
    const int r = routes.AddRoute();
    TOkvRoute& v = routes.Routes[r].Variants[0];
    v.Channel = 2;
    TOkvRouteFrame f = Frame("AB01");
    // Speed and format share the first byte of the record: 5 in the low half and 2 in the high
    // half give 25h.
    f.SpeedCode = 5;
    f.Format = 2;
    f.Timeout = 10;
    f.Pause = 3;
    f.Repeats = 5;
    AddConnectFrame(v, routes.Frames.AddFrame(f));
    EXPECT_EQ(routes.AreaSize(true), c.length);
    std::string image = Build(routes);
    // The last byte is the checksum, so the compared text stops one byte before the end of the
    // area.
    const std::string area = image.substr(2 * 768, 2 * (c.length - 1));
    EXPECT_EQ(area, c.bytes);
    EXPECT_EQ(ByteOf(image, 768 + c.length - 1), BlockChecksumHex(area, c.length - 1));
    EXPECT_EQ(ByteOf(image, 768 + c.length), 0) << "nothing written behind the area";

    TOkvRoutes loaded;
    ASSERT_TRUE(Reload(routes, image, loaded));
    ExpectSameModel(routes, loaded);
  }
}

TEST(RoutesArea, EqualPlainFramesShareOneRecord) {
  TOkvRoutes routes(768, false);
  for (int i = 0; i < 2; ++i) {
    routes.AddRoute();
    AddConnectFrame(routes.Routes[i].Variants[0], routes.Frames.AddFrame(Frame("41542B")));
  }
  // The same frame as the first frame of an extended variant is never shared.
  const int third = routes.AddRoute();
  TOkvRoute& extended = routes.Routes[third].Variants[0];
  AddConnectFrame(extended, routes.Frames.AddFrame(Frame("41542B")));
  extended.Extended = true;
  extended.ExtKind = 3;
  extended.ExtRemoteModem = 123456789012;
  // The layout looks at the frame stores, not at the variants. Without this call the third frame
  // would still look plain, share the record of the first and get no room for its extension.
  routes.CopyExtensionsToFrames();

  std::string image = Build(routes);
  const int a0 = routes.Frames.GetFrame(0)->Address;
  EXPECT_EQ(routes.Frames.GetFrame(1)->Address, a0);
  EXPECT_NE(routes.Frames.GetFrame(2)->Address, a0);
  // Descriptor sizes 7 each, table 1 + 6: one plain record of 13 bytes, one
  // extended of 13 + 8, then the checksum.
  EXPECT_EQ(routes.AreaLength, 7 + 21 + 13 + 21 + 1);
  // The table begins behind the one-byte count, one word per route. In a descriptor with one
  // variant the first frame reference follows the variant count, the mode byte and three E bytes,
  // hence offset 5.
  const int d0 = WordOf(image, 769), d1 = WordOf(image, 771);
  EXPECT_EQ(WordOf(image, d0 + 5), a0);
  EXPECT_EQ(WordOf(image, d1 + 5), a0);

  TOkvRoutes loaded;
  ASSERT_TRUE(Reload(routes, image, loaded));
  // Sharing exists in the stored bytes alone: two references to one record load as two stores, so
  // editing one route cannot change another.
  ASSERT_EQ(loaded.Frames.Count(), 3);
  EXPECT_NE(loaded.Routes[0].Variants[0].Connect[0], loaded.Routes[1].Variants[0].Connect[0]);
  ExpectSameModel(routes, loaded);
  EXPECT_TRUE(loaded.Routes[2].Variants[0].Extended);
  EXPECT_EQ(loaded.Routes[2].Variants[0].ExtRemoteModem, 123456789012);
}

TEST(RoutesArea, EmptyFirstVariantStoresE255AndNextVariantReadsBack) {
  TOkvRoutes routes(768, false);
  routes.AddRoute();
  TOkvRouteArray& variants = routes.Routes[0].Variants;
  variants.resize(3);
  variants[1].Channel = 1;
  AddConnectFrame(variants[1], routes.Frames.AddFrame(Frame("01")));
  variants[1].Break.push_back(routes.Frames.AddFrame(Frame("02")));
  variants[2].Disconnect.push_back(routes.Frames.AddFrame(Frame("03")));
  std::string image = Build(routes);
  const int d = WordOf(image, 769);
  ASSERT_EQ(ByteOf(image, d), 3);
  struct Cumulative {
    int variant, e1, e2, e3;
  };
  // An E byte is the index of the last reference used so far, counted through the whole route, and
  // 255 while there is none. Variant 1 has one connect frame (0), no disconnect frame (still 0)
  // and one break frame (1). Variant 2 has a single disconnect frame, which raises the number to 2
  // from its second byte on.
  for (const Cumulative& c : {Cumulative{0, 255, 255, 255}, Cumulative{1, 0, 0, 1}, Cumulative{2, 1, 2, 2}}) {
    SCOPED_TRACE(c.variant);
    EXPECT_EQ(ByteOf(image, d + 4 + 3 * c.variant), c.e1);
    EXPECT_EQ(ByteOf(image, d + 5 + 3 * c.variant), c.e2);
    EXPECT_EQ(ByteOf(image, d + 6 + 3 * c.variant), c.e3);
  }
  TOkvRoutes loaded;
  ASSERT_TRUE(Reload(routes, image, loaded));
  ExpectSameModel(routes, loaded);
}

TEST(RoutesArea, HandWrittenCumulativeBytesDecode) {
  // One route, the given variants' E bytes, two-frame reference lists at most.
  struct Case {
    const char* name;
    std::vector<std::array<int, 3>> e;
    std::vector<std::array<size_t, 3>> lists;  // C, Dc, B expected
  };
  // List lengths are the differences between neighbouring E bytes, with 255 standing for -1. So
  // {255, 1, 1} gives 0 connect, 1 - (-1) = 2 disconnect and 0 break frames, and the next variant
  // goes on from its predecessor's last byte.
  const Case cases[] = {
      {"empty start then two", {{255, 255, 255}, {0, 1, 1}}, {{0, 0, 0}, {1, 1, 0}}},
      {"two empties then one break", {{255, 255, 255}, {255, 255, 0}}, {{0, 0, 0}, {0, 0, 1}}},
      {"disconnect only first", {{255, 1, 1}}, {{0, 2, 0}}},
      {"three lists", {{0, 1, 2}, {2, 2, 3}}, {{1, 1, 1}, {0, 0, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = BlankImage(1024);
    const size_t base = 768, d = 771;
    PutByte(image, base, 1);
    PutByte(image, base + 1, d & 255);
    PutByte(image, base + 2, d >> 8);
    const size_t v = c.e.size();
    PutByte(image, d, static_cast<unsigned>(v));
    size_t references = 0;
    for (const auto& l : c.lists) references += l[0] + l[1] + l[2];
    for (size_t j = 0; j < v; ++j)
      for (size_t k = 0; k < 3; ++k) PutByte(image, d + 1 + v + 3 * j + k, static_cast<unsigned>(c.e[j][k]));
    // The frame record lies behind the count, one mode byte and three E bytes per variant, and two
    // bytes per reference. For the first case, with 2 variants and 2 references, that is 771 + 1 +
    // 8 + 4 = 784.
    const size_t frame = d + 1 + 4 * v + 2 * references;
    // Every reference names the same address, so a single blank record serves them.
    for (size_t k = 0; k < references; ++k) {
      PutByte(image, d + 1 + 4 * v + 2 * k, frame & 255);
      PutByte(image, d + 2 + 4 * v + 2 * k, static_cast<unsigned>(frame >> 8));
    }
    TOkvRoutes routes(768, false);
    // A record of blank bytes has zero lengths and therefore just its 10 fixed bytes; one more
    // byte is counted for the checksum.
    routes.AreaLength = static_cast<int>(frame + 10 + 1 - base);
    ASSERT_TRUE(routes.LoadFromImage(image));
    ASSERT_EQ(routes.Routes[0].Variants.size(), v);
    for (size_t j = 0; j < v; ++j) {
      EXPECT_EQ(routes.Routes[0].Variants[j].Connect.size(), c.lists[j][0]);
      EXPECT_EQ(routes.Routes[0].Variants[j].Disconnect.size(), c.lists[j][1]);
      EXPECT_EQ(routes.Routes[0].Variants[j].Break.size(), c.lists[j][2]);
    }
    EXPECT_EQ(routes.Frames.Count(), static_cast<int>(references)) << "a store per reference";
  }
}

TEST(RoutesArea, ExtensionKindsLayoutAndReadBack) {
  struct Case {
    const char* name;
    TOkvRouteExtension ext;
    int space;
    const char* bytes;  // written extension bytes, kind first
  };
  auto ext = [](int kind) {
    TOkvRouteExtension e;
    e.ExtKind = kind;
    return e;
  };
  TOkvRouteExtension k0 = ext(0);
  k0.ExtConcentrator = 0x1234;
  k0.ExtMeter = 12345678;
  k0.ExtHost = 2;
  k0.ExtTimeout = 1500;
  TOkvRouteExtension k1 = ext(1);
  k1.ExtPath = {1, 0x0203};
  TOkvRouteExtension k2 = ext(2);
  k2.ExtRepeaters = {0x010203040506};
  k2.ExtReceiver = 0xA1A2A3A4A5A6;
  TOkvRouteExtension k3 = ext(3);
  k3.ExtRemoteModem = 123456789012;
  TOkvRouteExtension k4 = ext(4);
  k4.ExtMeter = 42;
  k4.ExtHost = 1;
  k4.ExtRepeats = 5;
  k4.ExtTimeout = 500;
  k4.ExtMeterTimeout = 10000;  // 200 units: byte 8Ah in the seconds form
  k4.ExtConcentrators = {1, 0, 5, 0, 0, 0};
  // Meter and modem numbers are stored as decimal digits, low pair first: 12345678 becomes 78 56
  // 34 12. Concentrators, path entries and the numbers of kind 2 are binary, low byte first.
  // Timeouts count 50 ms units, so 1500 gives 30 = 1Eh. Kind 4 stores concentrators up to the last
  // one that is not zero, here 3 of 6. For kinds 1 and 3 the space is one byte larger than the
  // bytes listed.
  const Case cases[] = {
      {"kind 0", k0, 9, "00" "3412" "78563412" "02" "1E"},
      {"kind 1", k1, 7, "01" "02" "0100" "0302"},
      {"kind 2", k2, 14, "02" "01" "060504030201" "A6A5A4A3A2A1"},
      {"kind 3", k3, 8, "03" "129078563412"},
      {"kind 4", k4, 15, "04" "42000000" "15" "0A" "8A" "03" "0100" "0000" "0500"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvRoutes routes(768, true);
    routes.AddRoute();
    TOkvRoute& v = routes.Routes[0].Variants[0];
    // Copies the extension fields alone, so the variant's channel and frame lists are not
    // disturbed.
    static_cast<TOkvRouteExtension&>(v) = c.ext;
    v.Extended = true;
    AddConnectFrame(v, routes.Frames.AddFrame(Frame("55")));
    // A second frame shows that the extension belongs to the first one, and that the next record
    // starts behind the whole reserved space.
    AddConnectFrame(v, routes.Frames.AddFrame(Frame("66")));
    routes.CopyExtensionsToFrames();
    // The 11 is the plain record: 10 fixed bytes and a request of one byte. The extension starts
    // right behind it.
    EXPECT_EQ(FrameStoreSize(*routes.Frames.GetFrame(0)), 11 + c.space);
    std::string image = Build(routes);
    const TFrameStore& first = *routes.Frames.GetFrame(0);
    const std::string written = c.bytes;
    EXPECT_EQ(image.substr(2 * (first.Address + 11), written.size()), written);
    EXPECT_EQ(routes.Frames.GetFrame(1)->Address, first.Address + 11 + c.space);
    TOkvRoutes loaded;
    ASSERT_TRUE(Reload(routes, image, loaded));
    ExpectSameModel(routes, loaded);
    // The result is a bit mask with bit number ExtKind set for each kind in use.
    EXPECT_EQ(loaded.UsedExtensionKinds(), 1 << c.ext.ExtKind);
  }
}

TEST(RoutesArea, MeterTimeoutFollowsOldTimeoutsSetting) {
  // The setting is global, so it is put back at the end for the tests that run later.
  const bool saved = UseOldTimeouts;
  for (bool old : {false, true}) {
    UseOldTimeouts = old;
    TOkvRoutes routes(768, false);
    routes.AddRoute();
    TOkvRoute& v = routes.Routes[0].Variants[0];
    v.Extended = true;
    v.ExtKind = 4;
    v.ExtMeterTimeout = 10000;
    AddConnectFrame(v, routes.Frames.AddFrame(Frame("55")));
    routes.CopyExtensionsToFrames();
    std::string image = Build(routes);
    // Byte 7 of the extension follows the kind, four meter bytes, the byte for host and repeats,
    // and the other timeout. 10000 ms is 200 units of 50 ms. The old form stores 200 itself, the
    // other form stores 10 seconds with the top bit set, 8Ah. Reading back under the same setting
    // must give 10000 either way.
    EXPECT_EQ(ByteOf(image, routes.Frames.GetFrame(0)->Address + 11 + 7), old ? 200 : 0x8A);
    TOkvRoutes loaded;
    ASSERT_TRUE(Reload(routes, image, loaded));
    EXPECT_EQ(loaded.Routes[0].Variants[0].ExtMeterTimeout, 10000);
  }
  UseOldTimeouts = saved;
}

TEST(RoutesArea, KindByteAboveFourOrNoRoomMeansPlain) {
  TOkvRoutes routes(768, false);
  routes.AddRoute();
  TOkvRoute& v = routes.Routes[0].Variants[0];
  AddConnectFrame(v, routes.Frames.AddFrame(Frame("55")));
  std::string image = Build(routes);
  // Mark the variant extended without an extension behind the frame: the byte
  // after the answer is the checksum byte.
  const int d = WordOf(image, 769);
  for (int kind : {5, 0xFF}) {
    SCOPED_TRACE(kind);
    std::string copy = image;
    // Bit 32 of the mode byte marks a variant as extended. With one variant the mode byte follows
    // the count directly.
    PutByte(copy, d + 1, ByteOf(copy, d + 1) | 32);
    // This overwrites the checksum, and the load is still expected to succeed: it does not compare
    // the checksum, so a caller that needs the check has to make it separately.
    PutByte(copy, 768 + routes.AreaLength - 1, static_cast<unsigned>(kind));
    TOkvRoutes loaded;
    ASSERT_TRUE(Reload(routes, copy, loaded));
    // The load clears the mark on both the variant and its frame; a later save then writes them as
    // plain.
    EXPECT_FALSE(loaded.Routes[0].Variants[0].Extended);
    EXPECT_FALSE(loaded.Frames.GetFrame(0)->Extended);
  }
  // One byte shorter: the kind byte would lie outside the area.
  std::string copy = image;
  PutByte(copy, d + 1, ByteOf(copy, d + 1) | 32);
  TOkvRoutes loaded(768, false);
  loaded.AreaLength = routes.AreaLength - 1;
  ASSERT_TRUE(loaded.LoadFromImage(copy));
  EXPECT_FALSE(loaded.Routes[0].Variants[0].Extended);
}

TEST(RoutesArea, RandomModelsRoundTrip) {
  // A fixed seed makes a failing round repeatable; SCOPED_TRACE names the round.
  std::mt19937 rng(20261214);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    TOkvRoutes routes(Uniform(rng, 768, 2000), Uniform(rng, 0, 1) == 1);
    RandomRoutes(rng, routes, 6, 4, 3);
    std::string image = Build(routes, 32768);
    TOkvRoutes loaded;
    ASSERT_TRUE(Reload(routes, image, loaded));
    ExpectSameModel(routes, loaded);
    // Writing the loaded model again gives the same bytes.
    std::string again = BlankImage(32768);
    // The loaded model has to be laid out anew. Equal length and equal bytes show that record
    // sharing and address order follow from the model alone and not from how it was built.
    loaded.AreaSize(true);
    EXPECT_EQ(loaded.AreaLength, routes.AreaLength);
    ASSERT_TRUE(loaded.SaveToImage(again));
    EXPECT_EQ(again, image);
  }
}

TEST(RoutesArea, TruncatedOrDamagedAreasFailAndLeaveTheModel) {
  std::mt19937 rng(7);
  TOkvRoutes routes(768, true);
  RandomRoutes(rng, routes, 4, 3, 3);
  const std::string image = Build(routes);
  // Loading into a filled object is what makes a partly applied load visible; an empty one would
  // hide leftovers.
  TOkvRoutes previous(768, true);
  RandomRoutes(rng, previous, 2, 2, 2);
  auto expectUnchanged = [&](TOkvRoutes& loaded, const TOkvRoutes& before) { ExpectSameModel(before, loaded); };

  // Every shorter image text ends inside the area: never a crash, and a failure leaves the model.
  for (size_t cut = 0; cut < 2 * (768 + static_cast<size_t>(routes.AreaLength)); cut += 3) {
    TOkvRoutes loaded;
    loaded.Assign(previous);
    // Set after Assign, so that the load works on the damaged area and not on values taken over
    // from the earlier model.
    loaded.BaseAddress = 768;
    loaded.AreaLength = routes.AreaLength;
    // A success is accepted, since a cut that touches nothing but the checksum can still decode.
    // What is required is that a failure leaves the model as it was.
    if (!loaded.LoadFromImage(std::string_view(image).substr(0, cut))) expectUnchanged(loaded, previous);
  }
  // Every shorter area length.
  for (int length = 0; length < routes.AreaLength - 1; ++length) {
    TOkvRoutes loaded;
    loaded.Assign(previous);
    loaded.BaseAddress = 768;
    loaded.AreaLength = length;
    if (!loaded.LoadFromImage(image)) expectUnchanged(loaded, previous);
  }
  // Random byte damage.
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = image;
    // One to four bytes anywhere in the area, checksum included. Some damage still decodes to a
    // valid model, so again only failures are compared.
    for (int k = Uniform(rng, 1, 4); k > 0; --k)
      PutByte(damaged, static_cast<size_t>(768 + Uniform(rng, 0, routes.AreaLength - 1)),
              static_cast<unsigned>(Uniform(rng, 0, 255)));
    TOkvRoutes loaded;
    loaded.Assign(previous);
    loaded.BaseAddress = 768;
    loaded.AreaLength = routes.AreaLength;
    if (!loaded.LoadFromImage(damaged)) expectUnchanged(loaded, previous);
  }
}

TEST(RoutesArea, HostileAreasFailCleanly) {
  struct Case {
    const char* name;
    const char* area;  // hex from 768 on
    bool wide;
  };
  // The address words point to the byte behind count and table, so "0303" is 771, and each row
  // breaks one rule beyond that. "FFF0" is the address F0FFh, far outside the area. In "request
  // runs off" the record declares 255 request bytes. In "counts go backwards" the E bytes fall
  // from 2 to 0, which would make a negative list length. The last row has mode 20h, extended, and
  // a kind 4 extension that claims 7 concentrators where there is room for 6.
  const Case cases[] = {
      {"zero routes", "00" "FF", false},
      {"zero routes, wide", "0000" "FF", true},
      {"table runs off", "05" "0303", false},
      {"descriptor outside", "01" "FFFF" "00", false},
      {"reference runs off", "01" "0303" "01" "00" "000000", false},
      {"frame outside the area", "01" "0303" "01" "00" "000000" "FFF0", false},
      {"request runs off", "01" "0303" "01" "00" "000000" "0A03" "0000000000000000" "FF00", false},
      {"counts go backwards", "01" "0303" "02" "0000" "020202" "000000" "1203" "1203" "1203"
                              "00000000000000000000", false},
      {"not hex", "01" "0303" "0Z" "00", false},
      {"group of seven concentrators", "01" "0303" "01" "20" "000000" "0A03"
                                      "00000000000000000000" "04" "00000000" "00" "00" "00" "07", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string image = BlankImage(1024);
    const std::string area = c.area;
    image.replace(2 * 768, area.size(), area);
    TOkvRoutes routes(768, c.wide);
    // Adds the checksum byte, so that the area ends exactly one byte behind the given data.
    routes.AreaLength = static_cast<int>(area.size() / 2) + 1;
    EXPECT_FALSE(routes.LoadFromImage(image));
    // The object started empty and must stay so, with no routes or frames left from the part that
    // was read before the failure.
    EXPECT_EQ(routes.Count(), 0);
    EXPECT_EQ(routes.Frames.Count(), 0);
  }
}

TEST(RoutesArea, ManyRoutesSharingOneDescriptorAreRefused) {
  // 20000 routes pointing at one descriptor with 255 references each would
  // ask for five million stores; the area cannot hold that many descriptors.
  const int n = 20000;
  std::string image = BlankImage(65536);
  // The descriptor follows the wide count and 20000 table words: 1536 + 2 + 40000 = 41538.
  const size_t base = 1536, d = base + 2 + 2 * n;
  PutByte(image, base, n & 255);
  PutByte(image, base + 1, n >> 8);
  for (int i = 0; i < n; ++i) {
    PutByte(image, base + 2 + 2 * i, d & 255);
    PutByte(image, base + 3 + 2 * i, static_cast<unsigned>(d >> 8));
  }
  // One variant whose three E bytes are 254, which means 255 connect references and empty
  // disconnect and break lists. Its mode byte is left blank.
  PutByte(image, d, 1);
  PutByte(image, d + 2, 254);
  PutByte(image, d + 3, 254);
  PutByte(image, d + 4, 254);
  const size_t frame = d + 5 + 2 * 255;
  for (int k = 0; k < 255; ++k) {
    PutByte(image, d + 5 + 2 * k, frame & 255);
    PutByte(image, d + 6 + 2 * k, static_cast<unsigned>(frame >> 8));
  }
  TOkvRoutes routes(static_cast<int>(base), true);
  // Each address and count taken alone is in range. Just 526 bytes remain behind the table, far
  // too few for 20000 separate descriptors, and that is the ground for refusing before any store
  // is made.
  routes.AreaLength = static_cast<int>(frame + 11 - base);
  EXPECT_FALSE(routes.LoadFromImage(image));
}

TEST(RoutesArea, SaveRefusesWhatTheStoredFormCannotHold) {
  struct Case {
    const char* name;
    std::function<void(TOkvRoutes&)> spoil;
    size_t imageBytes;
  };
  // The last two rows move the limit instead of the model. The area takes 22 bytes, so a text of
  // 770 bytes ends inside it, and from base 65530 it would reach past 65535. The 70000-byte image
  // there is large enough to leave the 16-bit address as the sole reason.
  const Case cases[] = {
      {"256 references in one route",
       [](TOkvRoutes& r) {
         // One reference exists already, so 255 more make 256. The last index would be 255, the
         // value that stands for no reference.
         for (int k = 0; k < 255; ++k) AddConnectFrame(r.Routes[0].Variants[0], r.Frames.AddFrame(Frame("01")));
       },
       4096},
      {"reference to a deleted frame", [](TOkvRoutes& r) { r.Frames.MarkDeleted(0); }, 4096},
      {"reference to a missing frame", [](TOkvRoutes& r) { AddConnectFrame(r.Routes[0].Variants[0], 99); }, 4096},
      {"256 routes with a narrow count",
       [](TOkvRoutes& r) {
         // Together with the first route that makes 256, one more than a one-byte count can hold.
         for (int k = 0; k < 255; ++k) r.AddRoute();
       },
       4096},
      {"area beyond the text", [](TOkvRoutes&) {}, 770},
      {"area beyond 16-bit addresses", [](TOkvRoutes& r) { r.BaseAddress = 65530; }, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvRoutes routes(768, false);
    routes.AddRoute();
    AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(Frame("01")));
    c.spoil(routes);
    std::string image = BlankImage(c.imageBytes);
    // Laid out after the change, so the refusal comes from the limit under test and not from an
    // outdated layout.
    routes.AreaSize(true);
    EXPECT_FALSE(routes.SaveToImage(image));
    EXPECT_EQ(image, BlankImage(c.imageBytes)) << "nothing written";
  }
  // 255 references still fit.
  TOkvRoutes routes(768, false);
  routes.AddRoute();
  // The last index is 254, the highest an E byte can express. The equal frames share one record,
  // so the area still fits the default image.
  for (int k = 0; k < 255; ++k) AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(Frame("01")));
  std::string image = Build(routes);
  TOkvRoutes loaded;
  ASSERT_TRUE(Reload(routes, image, loaded));
  EXPECT_EQ(loaded.Routes[0].Variants[0].Connect.size(), 255u);
}

TEST(RoutesArea, SaveRefusesALayoutThatNoLongerMatches) {
  TOkvRoutes routes(768, false);
  routes.AddRoute();
  AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(Frame("01")));
  routes.AreaSize(true);
  // A frame added after the layout would be written over the checksum.
  AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(Frame("0102030405")));
  std::string image = BlankImage(2048);
  // The stored length covers one frame of 11 bytes and one reference. The second frame needs 15
  // bytes and 2 more for its reference, so saving must notice the mismatch instead of running past
  // the reserved area.
  EXPECT_FALSE(routes.SaveToImage(image));
  // A new layout is all that is needed after an edit; the model itself was valid.
  routes.AreaSize(true);
  EXPECT_TRUE(routes.SaveToImage(image));
}

TEST(RouteBreakNumbers, ShiftAndAdjust) {
  struct Case {
    const char* name;
    int start;
    std::function<void(TOkvRoute&, TOkvRouteFrameList&)> op;
    int expected;
  };
  // ShiftBreakNumbers adds an amount: a result below 0 becomes 255 (1 - 3 = -2), 0 stays valid,
  // and 255 is also the upper limit. AdjustBreakNumbers takes a position: 0 or more means a frame
  // was inserted there and numbers from that position on rise by one, a negative value means one
  // was deleted there and higher numbers drop by one. In both, 255 is lowered like an ordinary
  // number.
  const Case cases[] = {
      {"shift -3 below 0", 1, [](TOkvRoute& v, TOkvRouteFrameList& f) { ShiftBreakNumbers(v, -3, f); }, 255},
      {"shift +2", 5, [](TOkvRoute& v, TOkvRouteFrameList& f) { ShiftBreakNumbers(v, 2, f); }, 7},
      {"shift to 0", 3, [](TOkvRoute& v, TOkvRouteFrameList& f) { ShiftBreakNumbers(v, -3, f); }, 0},
      {"shift 255 down", 255, [](TOkvRoute& v, TOkvRouteFrameList& f) { ShiftBreakNumbers(v, -1, f); }, 254},
      {"shift above 255 stays 255", 254, [](TOkvRoute& v, TOkvRouteFrameList& f) { ShiftBreakNumbers(v, 5, f); },
       255},
      {"insert at 2 moves 2", 2, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, 2, f); }, 3},
      {"insert at 2 keeps 1", 1, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, 2, f); }, 1},
      {"insert at 0 moves 0", 0, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, 0, f); }, 1},
      {"insert moves 255 nowhere", 255, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, 4, f); },
       255},
      {"delete at 2 keeps 2", 2, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, -2, f); }, 2},
      {"delete at 2 lowers 3", 3, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, -2, f); }, 2},
      {"delete lowers 255", 255, [](TOkvRoute& v, TOkvRouteFrameList& f) { AdjustBreakNumbers(v, -1, f); }, 254},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvRouteFrameList frames;
    TOkvRoute v;
    AddConnectFrame(v, frames.AddFrame(Frame("01", "", c.start)));
    // The same start number sits in a second list, to show that the operation covers more than the
    // connect frames.
    PrependBreakFrame(v, frames.AddFrame(Frame("02", "", c.start)));
    c.op(v, frames);
    EXPECT_EQ(frames.GetFrame(0)->BreakFrame, c.expected);
    EXPECT_EQ(frames.GetFrame(1)->BreakFrame, c.expected);
  }
}

TEST(RouteVariants, SwapRenumbersBreakFrames) {
  TOkvRouteFrameList frames;
  TOkvRouteArray variants(3);
  // Variant 0: frames 0, 1 (break to 1); variant 1: frames 2..4 (break to 4); variant 2 untouched.
  AddConnectFrame(variants[0], frames.AddFrame(Frame("A0", "", 1)));
  PrependBreakFrame(variants[0], frames.AddFrame(Frame("A1", "", 1)));
  AddConnectFrame(variants[1], frames.AddFrame(Frame("B0", "", 4)));
  AddConnectFrame(variants[1], frames.AddFrame(Frame("B1", "", 4)));
  PrependDisconnectFrame(variants[1], frames.AddFrame(Frame("B2", "", 4)));
  AddConnectFrame(variants[2], frames.AddFrame(Frame("C0", "", 6)));
  // Break numbers count frames through the whole route, so a swap must move them by the size of
  // the other variant. Variant 1 passes 2 frames (4 - 2 = 2), variant 0 passes 3 (1 + 3 = 4), and
  // variant 2 keeps 6 because the sum before it is unchanged. The stores keep their places in the
  // frame list.
  SwapRouteVariants(variants, 0, frames);
  EXPECT_EQ(frames.GetFrame(variants[0].Connect[0])->Request, "B0");
  EXPECT_EQ(frames.GetFrame(2)->BreakFrame, 2);  // former variant 1 moved 2 places up
  EXPECT_EQ(frames.GetFrame(4)->BreakFrame, 2);
  EXPECT_EQ(frames.GetFrame(0)->BreakFrame, 4);  // former variant 0 moved 3 places down
  EXPECT_EQ(frames.GetFrame(5)->BreakFrame, 6);
  // Out of range: nothing.
  const TOkvRouteArray before = variants;
  // The index names the upper one of two neighbours, so 2, the last variant, has no partner.
  SwapRouteVariants(variants, 2, frames);
  SwapRouteVariants(variants, -1, frames);
  EXPECT_EQ(variants, before);
}

TEST(RouteVariants, EditorOperations) {
  TOkvRoutes routes(768, false);
  EXPECT_EQ(routes.AddRoute(), 0);
  ASSERT_EQ(routes.Routes[0].Variants.size(), 1u);
  EXPECT_EQ(routes.Routes[0].Variants[0], TOkvRoute{});
  // Valid only until a route is added, which may move the routes in memory. The code below
  // DuplicateRoute therefore goes through routes.Routes again.
  TOkvRoute& v = routes.Routes[0].Variants[0];
  AddConnectFrame(v, routes.Frames.AddFrame(Frame("01")));
  AddConnectFrame(v, routes.Frames.AddFrame(Frame("02")));
  PrependDisconnectFrame(v, routes.Frames.AddFrame(Frame("03")));
  PrependDisconnectFrame(v, routes.Frames.AddFrame(Frame("04")));
  // Connect frames are appended, disconnect frames are put in front, so stores 2 and 3 end up as
  // 3, 2.
  EXPECT_EQ(v.Connect, (TIntArray{0, 1}));
  EXPECT_EQ(v.Disconnect, (TIntArray{3, 2}));
  EXPECT_EQ(VariantFrameCount(v), 4);
  // One count byte, 4 bytes for the variant (mode and three E bytes) and 2 for each of 4
  // references.
  EXPECT_EQ(routes.RouteDescriptorSize(0), 1 + 4 + 8);
  // Counts each frame in full, 11 bytes apiece, without regard to records that could be shared.
  EXPECT_EQ(routes.RouteSize(0), 13 + 4 * 11);
  // The 3 bytes are the narrow count and one table word.
  EXPECT_EQ(routes.DescriptorsSize(), 3 + 13);

  // Duplicate: own copies of the frames, same order.
  EXPECT_EQ(routes.DuplicateRoute(0), 1);
  EXPECT_EQ(routes.DuplicateRoute(5), -1);
  const TOkvRoute& copy = routes.Routes[1].Variants[0];
  // New stores are added in the order of the lists, so the copy is numbered 4 to 7. The original
  // disconnect list 3, 2 becomes 6, 7, which is why store 7 holds "03".
  EXPECT_EQ(copy.Connect, (TIntArray{4, 5}));
  EXPECT_EQ(copy.Disconnect, (TIntArray{6, 7}));
  EXPECT_EQ(routes.Frames.GetFrame(7)->Request, "03");

  // A variant copy without a frame list shares the indexes.
  TOkvRoute shared;
  CopyRouteVariant(routes.Routes[0].Variants[0], shared, nullptr);
  EXPECT_EQ(shared.Connect, routes.Routes[0].Variants[0].Connect);

  // Delete: the route's frames become dead and take no space.
  const int before = routes.AreaSize(true);
  routes.DeleteRoute(0);
  routes.DeleteRoute(3);
  EXPECT_EQ(routes.Count(), 1);
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(routes.Frames.GetFrame(i)->Deleted);
  // Only the table word and the descriptor are saved. The four records remain, since the
  // duplicate's equal frames were sharing them.
  EXPECT_EQ(routes.AreaSize(true), before - 2 - 13);
  routes.Frames.GetFrame(0)->Address = routes.Frames.GetFrame(4)->Address;  // dead stores are skipped
  EXPECT_EQ(routes.Frames.FindByAddress(routes.Frames.GetFrame(4)->Address), routes.Frames.GetFrame(4));

  // Marking a variant's frames.
  MarkVariantFramesDeleted(0, routes.Frames, routes.Routes[0].Variants);
  MarkVariantFramesDeleted(9, routes.Frames, routes.Routes[0].Variants);
  // Marking sets a flag and leaves the stores in the list, so indexes held by other variants stay
  // correct.
  for (int i = 4; i < 8; ++i) EXPECT_TRUE(routes.Frames.GetFrame(i)->Deleted);
  EXPECT_EQ(routes.Frames.GetFrame(8), nullptr);
  EXPECT_EQ(routes.Frames.GetFrame(-1), nullptr);

  // Deep copies.
  auto copied = TOkvRoutes::CreateCopy(routes);
  ExpectSameModel(routes, *copied);
  // Different objects behind equal content: clearing the source below must not reach the copy.
  EXPECT_NE(copied->Frames.GetFrame(0), routes.Frames.GetFrame(0));
  routes.Clear();
  EXPECT_EQ(routes.Count(), 0);
  EXPECT_EQ(routes.Frames.Count(), 0);
  EXPECT_EQ(copied->Count(), 1);
}

TEST(RouteVariants, ExtensionGoesToTheFirstFrame) {
  struct Case {
    const char* name;
    bool connect, disconnect, brk;
    int expectedStore;  // -1: none
  };
  const Case cases[] = {
      {"connect first", true, true, true, 0},
      {"disconnect when no connect", false, true, true, 1},
      {"break when only break", false, false, true, 2},
      {"no frames", false, false, false, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvRoutes routes;
    routes.AddRoute();
    TOkvRoute& v = routes.Routes[0].Variants[0];
    // All three stores exist in every case and differ only in whether a list refers to them, so
    // the store index tells which list was chosen.
    const int f0 = routes.Frames.AddFrame(Frame("01")), f1 = routes.Frames.AddFrame(Frame("02")),
              f2 = routes.Frames.AddFrame(Frame("03"));
    if (c.connect) AddConnectFrame(v, f0);
    if (c.disconnect) PrependDisconnectFrame(v, f1);
    if (c.brk) PrependBreakFrame(v, f2);
    v.Extended = true;
    v.ExtKind = 1;
    v.ExtPath = {7, 8};
    routes.Frames.GetFrame(2)->Extended = true;  // a stale flag is cleared first
    // The extension goes to the first frame of the variant in stored order: connect, then
    // disconnect, then break. A variant without frames has nowhere to keep it.
    routes.CopyExtensionsToFrames();
    for (int i = 0; i < 3; ++i) {
      const TFrameStore& s = *routes.Frames.GetFrame(i);
      EXPECT_EQ(s.Extended, i == c.expectedStore) << i;
      if (i == c.expectedStore) {
        EXPECT_EQ(s.ExtPath, (TIntArray{7, 8}));
      }
    }
  }
}

TEST(RouteVariants, OpeningWaitTimeAndExtensionKinds) {
  TOkvRoutes routes;
  routes.AddRoute();
  routes.Routes[0].Variants.resize(2);
  TOkvRouteFrame f = Frame("01");
  f.Timeout = 20;
  f.Repeats = 3;
  AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(f));
  f.Timeout = 7;
  f.Repeats = 2;
  AddConnectFrame(routes.Routes[0].Variants[1], routes.Frames.AddFrame(f));
  PrependBreakFrame(routes.Routes[0].Variants[1], routes.Frames.AddFrame(f));  // not counted
  // 20 * 3 = 60 and 7 * 2 = 14, times 50 ms, gives 3700. The break frame has the same values and
  // would add another 14 if it were counted.
  EXPECT_EQ(routes.OpeningWaitTime(0), 50 * (60 + 14));
  EXPECT_EQ(routes.OpeningWaitTime(1), 0);
  EXPECT_EQ(routes.OpeningWaitTime(-1), 0);
  routes.Routes[0].Variants[0].Extended = true;
  routes.Routes[0].Variants[0].ExtKind = 4;
  routes.Routes[0].Variants[1].ExtKind = 2;  // not extended: not counted
  EXPECT_EQ(routes.UsedExtensionKinds(), 16);
  routes.Routes[0].Variants[1].Extended = true;
  // Kinds 4 and 2 give the bits 16 and 4.
  EXPECT_EQ(routes.UsedExtensionKinds(), 20);
}

TEST(RouteFrameList, SharingByAddressAndLayout) {
  TOkvRouteFrameList frames;
  frames.AddFrame(Frame("0102"));
  frames.AddFrame(Frame("03"));
  frames.AddFrame(Frame("0102"));  // equal to store 0
  frames.AddFrame(Frame("03"));    // equal to store 1 but deleted
  frames.MarkDeleted(3);
  // A copy, so that setting the extension fields does not change store 0 itself.
  TFrameStore extended = *frames.GetFrame(0);
  extended.Extended = true;
  extended.ExtKind = 3;
  frames.AddStore(extended);  // equal fields, but extended: never shared
  // Store 0 takes 12 bytes and store 1 takes 11. Store 2 reuses address 1000 and the deleted store
  // takes no room, so the extended one follows at 1000 + 12 + 11 = 1023.
  AssignFrameAddresses(frames, 1000);
  EXPECT_EQ(frames.GetFrame(0)->Address, 1000);
  EXPECT_EQ(frames.GetFrame(1)->Address, 1012);
  EXPECT_EQ(frames.GetFrame(2)->Address, 1000);
  EXPECT_EQ(frames.GetFrame(4)->Address, 1023);
  // The shared record is counted once. The extended one adds its own 12 bytes and 8 for the
  // extension of kind 3.
  EXPECT_EQ(FramesAreaSize(frames), 12 + 11 + 12 + 8);
  // Stores 0 and 2 both carry address 1000; the first of them is returned.
  EXPECT_EQ(frames.FindByAddress(1000), frames.GetFrame(0));
  EXPECT_EQ(frames.FindByAddress(1), nullptr);

  TOkvRouteFrameList copy;
  copy.Assign(frames);
  ASSERT_EQ(copy.Count(), 5);
  EXPECT_TRUE(copy.GetFrame(3)->Deleted);
  EXPECT_EQ(*copy.GetFrame(4), *frames.GetFrame(4));
  copy.ClearExtensionFlags();
  EXPECT_FALSE(copy.GetFrame(4)->Extended);
  EXPECT_TRUE(frames.GetFrame(4)->Extended);
}

TEST(RouteHexReaders, ByteAndWord) {
  // Three valid bytes and a fourth that is not hex, so positions 0 to 3 exist and 4 is the first
  // one past the end.
  const std::string image = "0102FFzz";
  EXPECT_EQ(HexByteAt(image, 0), 1);
  EXPECT_EQ(HexWordAt(image, 0), 0x0201);
  EXPECT_EQ(HexWordAt(image, 1), 0xFF02);
  EXPECT_EQ(HexByteAt(image, 3), -1);
  // A word fails as soon as one of its bytes does: byte 2 is FF but byte 3 cannot be read. The -1
  // cannot be confused with data, as valid results are not negative.
  EXPECT_EQ(HexWordAt(image, 2), -1);
  EXPECT_EQ(HexByteAt(image, 4), -1);
  EXPECT_EQ(HexByteAt(image, -1), -1);
}

}  // namespace
