/*
 * Checks how a modem initialization model is written into a hex-text image and read back. The
 * model keeps frames in one list, and its variants refer to them by index; saving lays out a count
 * byte, a pair of bytes per variant, a two-byte address per frame reference, the frame records and
 * a check byte. The tests compare exact bytes for small models, then rely on save, load and
 * compare for random ones. Damaged blocks and models that don't fit must be refused without
 * changing the target. ImageOffset has to be set before each load or save, because it says where
 * the block starts.
 */
#include "controller/modem_init.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>

#include "controller/area_models.h"
#include "controller/checksums.h"

namespace {

using namespace area_models;

// Counted in bytes. The image text has two hex characters per byte, so the block starts at
// character 2 * kOffset. Stored frame addresses count from the start of the image, so this value
// shows up in the expected bytes.
constexpr int kOffset = 3000;

// Request and answer are hex text. A record takes ten fixed bytes plus both texts' bytes, so the
// request "41" with no answer makes 11.
TModemInitFrameStore InitFrame(const std::string& request, const std::string& answer = "") {
  TModemInitFrameStore f;
  f.Request = request;
  f.Answer = answer;
  return f;
}

// Compares frames by position, so it suits only models without released frames, which a save
// drops. ImageOffset isn't compared; tests that care check it themselves.
void ExpectSameModel(const TModemInitialization& expected, const TModemInitialization& actual) {
  EXPECT_EQ(expected.Variants, actual.Variants);
  ASSERT_EQ(expected.Frames.Count(), actual.Frames.Count());
  for (int i = 0; i < expected.Frames.Count(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    EXPECT_EQ(*expected.Frames.GetFrame(i), *actual.Frames.GetFrame(i));
  }
}

bool Reload(const std::string& image, TModemInitialization& loaded, int length = -1) {
  loaded.Clear();
  loaded.ImageOffset = kOffset;
  return loaded.LoadFromImage(image, length);
}

TEST(ModemInitBlock, CumulativeBytesAndLengths) {
  struct Case {
    const char* name;
    std::vector<int> framesPerVariant;
    int length;
    std::vector<int> cumulative;  // one byte per variant
    int variantsRead;             // V as stored
  };
  // The second byte of a variant's pair is the index of the last frame reference used so far, that
  // is the running total minus one. Two frames then none give 1, 1. None then one gives 255, 0,
  // because minus one is stored as 255. The length of the second case is 1 + 4 + 4 + 22 + 1 = 32.
  const Case cases[] = {
      {"one empty variant is no variant", {0}, 2, {}, 0},
      {"two frames then none", {2, 0}, 1 + 4 + 4 + 2 * 11 + 1, {1, 1}, 2},
      {"none then one", {0, 1}, 1 + 4 + 2 + 11 + 1, {255, 0}, 2},
      {"two empty variants", {0, 0}, 1 + 4 + 1, {255, 255}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModemInitialization init(kOffset);
    for (int n : c.framesPerVariant) {
      TModemInitVariant v;
      for (int k = 0; k < n; ++k) v.Frames.push_back(init.Frames.AddFrame(InitFrame("41")));
      init.Variants.push_back(v);
    }
    std::string image = BlankImage(8192);
    ASSERT_TRUE(init.SaveToImage(image));
    EXPECT_EQ(init.GetSize(0), c.length);
    EXPECT_EQ(ByteOf(image, kOffset), c.variantsRead);
    for (size_t i = 0; i < c.cumulative.size(); ++i) EXPECT_EQ(ByteOf(image, kOffset + 2 + 2 * i), c.cumulative[i]);
    // The check byte comes last and covers all bytes of the block before it, the count byte
    // included.
    EXPECT_EQ(ByteOf(image, kOffset + c.length - 1),
              BlockChecksumHex(std::string_view(image).substr(2 * kOffset), c.length - 1));
    TModemInitialization loaded;
    if (c.variantsRead == 0) {
      EXPECT_FALSE(Reload(image, loaded)) << "V = 0 reads as false";
      continue;
    }
    ASSERT_TRUE(Reload(image, loaded, c.length));
    ASSERT_EQ(loaded.Variants.size(), c.framesPerVariant.size());
    for (size_t i = 0; i < c.framesPerVariant.size(); ++i)
      EXPECT_EQ(loaded.Variants[i].Frames.size(), static_cast<size_t>(c.framesPerVariant[i]));
    ExpectSameModel(init, loaded);
  }
}

// Both records are 10 + 4 + 2 = 16 bytes long. The count, two pairs and two addresses take 9, so
// the records start at 3009 (0BC1, stored low byte first as C10B) and 3025 (D10B), and 9 + 32 + 1
// gives 42. In 6440 the low byte is the time-out of 100 and the interval code 1 sits at bit 14.
TEST(ModemInitBlock, TwoVariantsOfOneFrameEach) {
  TModemInitialization init(kOffset);
  for (int i = 0; i < 2; ++i) {
    TModemInitFrameStore f = InitFrame(i == 0 ? "41542B43" : "41545A0D", "4F4B");
    f.OffTime = 20;
    f.OnPause = 40;
    f.Timeout = 100;
    f.IntervalCode = 1;
    f.Pause = 300;
    f.Repeats = 3;
    f.Limiter = 0x0A;
    TModemInitVariant v;
    v.Channel = 1 + i;
    v.Sim = 2;
    v.Frames.push_back(init.Frames.AddFrame(f));
    init.Variants.push_back(v);
  }
  std::string image = BlankImage(8192);
  ASSERT_TRUE(init.SaveToImage(image));
  EXPECT_EQ(init.GetVariantsSize(), 9);
  EXPECT_EQ(init.GetSize(), 42);
  const std::string block = image.substr(2 * kOffset, 2 * 41);
  EXPECT_EQ(block,
            "02" "2100" "2201" "C10B" "D10B"
            "14" "28" "6440" "2C01" "03" "0A" "04" "02" "41542B43" "4F4B"
            "14" "28" "6440" "2C01" "03" "0A" "04" "02" "41545A0D" "4F4B");
  EXPECT_EQ(ByteOf(image, kOffset + 41), BlockChecksumHex(block, 41));
  TModemInitialization loaded;
  ASSERT_TRUE(Reload(image, loaded, 42));
  ExpectSameModel(init, loaded);
}

TEST(ModemInitBlock, ReleasedFramesTakeNoSpace) {
  TModemInitialization init(kOffset);
  TModemInitVariant v0, v1;
  v0.Frames.push_back(init.Frames.AddFrame(InitFrame("A1B2C3")));
  v1.Frames.push_back(init.Frames.AddFrame(InitFrame("030405")));
  v1.Frames.push_back(init.Frames.AddFrame(InitFrame("06")));
  init.Variants = {v0, v1};
  // Deleting a variant marks its frame as released but leaves it in the list, so the indexes held
  // by the other variant stay valid. Variant 5 doesn't exist and the call changes nothing.
  init.DeleteVariant(0);
  init.DeleteVariant(5);
  EXPECT_TRUE(init.Frames.GetFrame(0)->Released);
  EXPECT_EQ(init.Frames.GetUsedSize(), 13 + 11);
  std::string image = BlankImage(8192);
  ASSERT_TRUE(init.SaveToImage(image));
  EXPECT_EQ(init.GetSize(), 1 + 2 + 4 + 24 + 1);
  EXPECT_EQ(init.Frames.GetFrame(1)->Offset, kOffset + 7);
  EXPECT_EQ(init.Frames.GetFrame(2)->Offset, kOffset + 20);
  EXPECT_EQ(image.find("A1B2C3"), std::string::npos) << "the released record is not written";
  // Loading rebuilds the list from the written records alone, so indexes move down: the frame "06"
  // was number 2 and is now number 1.
  TModemInitialization loaded;
  ASSERT_TRUE(Reload(image, loaded, init.GetSize()));
  ASSERT_EQ(loaded.Frames.Count(), 2);
  EXPECT_EQ(loaded.Frames.GetFrame(1)->Request, "06");
}

TEST(ModemInitBlock, ChannelAndSimStayInTheirNibbles) {
  TModemInitialization init(kOffset);
  TModemInitVariant v;
  v.Channel = 0x13;
  v.Sim = 0x25;
  v.Frames.push_back(init.Frames.AddFrame(InitFrame("41")));
  init.Variants = {v};
  std::string image = BlankImage(8192);
  ASSERT_TRUE(init.SaveToImage(image));
  // Only the low four bits of each are kept: channel 0x13 gives 3, SIM 0x25 gives 5, and the SIM
  // goes into the high half.
  EXPECT_EQ(ByteOf(image, kOffset + 1), 0x53);
}

TEST(ModemInitBlock, RandomBlocksRoundTrip) {
  // The fixed seed makes a failing round repeatable.
  std::mt19937 rng(42);
  for (int round = 0; round < 300; ++round) {
    SCOPED_TRACE(round);
    TModemInitialization init(Uniform(rng, 1536, 40000));
    RandomModemInit(rng, init);
    std::string image = BlankImage(65536);
    ASSERT_TRUE(init.SaveToImage(image));
    TModemInitialization loaded;
    loaded.ImageOffset = init.ImageOffset;
    ASSERT_TRUE(loaded.LoadFromImage(image, init.GetSize()));
    ExpectSameModel(init, loaded);
    auto copy = TModemInitialization::CreateCopy(loaded);
    EXPECT_EQ(copy->ImageOffset, init.ImageOffset);
    ExpectSameModel(loaded, *copy);
  }
}

TEST(ModemInitBlock, DamagedBlocksFailAndLeaveTheModel) {
  std::mt19937 rng(5);
  TModemInitialization init(kOffset);
  RandomModemInit(rng, init);
  while (init.Variants.size() < 2) RandomModemInit(rng, init);
  std::string image = BlankImage(8192);
  ASSERT_TRUE(init.SaveToImage(image));
  const int length = init.GetSize();

  TModemInitialization previous(kOffset);
  RandomModemInit(rng, previous);
  // A load may still succeed, since a random byte can equal the one it replaces. What counts is
  // that a failed load leaves the earlier model as it was, so the target is filled with another
  // model first.
  auto tryLoad = [&](std::string_view text, int areaLength) {
    TModemInitialization loaded;
    loaded.Assign(previous);
    loaded.ImageOffset = kOffset;
    if (!loaded.LoadFromImage(text, areaLength)) ExpectSameModel(previous, loaded);
  };
  // The cut is in characters and moves by three, so the text ends both between bytes and in the
  // middle of one.
  for (size_t cut = 0; cut < 2 * static_cast<size_t>(kOffset + length); cut += 3) tryLoad(std::string_view(image).substr(0, cut), length);
  for (int l = 0; l < length; ++l) tryLoad(image, l);
  for (int round = 0; round < 2000; ++round) {
    std::string damaged = image;
    for (int k = Uniform(rng, 1, 4); k > 0; --k)
      PutByte(damaged, static_cast<size_t>(kOffset + Uniform(rng, 0, length - 1)),
              static_cast<unsigned>(Uniform(rng, 0, 255)));
    tryLoad(damaged, length);
    tryLoad(damaged, -1);
  }

  struct Case {
    const char* name;
    const char* block;
  };
  // BD0B is address 3005, right behind the count, pair and address (1 + 2 + 2). The ninth byte of
  // that record, FF, announces a request of 255 bytes that the area can't contain.
  const Case cases[] = {
      {"no variants", "00"},
      {"counts go backwards", "02" "0003" "0001"},
      {"address outside the block", "01" "0000" "FFFF"},
      {"record cut short", "01" "0000" "BD0B" "0000000000000000" "FF"},
      {"not hex", "01" "0Q"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string hostile = BlankImage(8192);
    const std::string block = c.block;
    hostile.replace(2 * kOffset, block.size(), block);
    TModemInitialization loaded;
    loaded.ImageOffset = kOffset;
    // The extra byte leaves room for the check byte, which these blocks don't spell out.
    EXPECT_FALSE(loaded.LoadFromImage(hostile, static_cast<int>(block.size() / 2) + 1));
    EXPECT_TRUE(loaded.Variants.empty());
    EXPECT_EQ(loaded.Frames.Count(), 0);
  }
}

TEST(ModemInitBlock, SaveRefusesWhatTheBlockCannotHold) {
  struct Case {
    const char* name;
    std::function<void(TModemInitialization&)> spoil;
    size_t imageBytes;
  };
  // Each case spoils a valid one-frame model of 17 bytes. With 256 references the last index would
  // be 255, the byte that already stands for no frames so far. From 65530 the block would end past
  // 65536, and the 70000-byte image makes sure that the address limit is what refuses it.
  const Case cases[] = {
      {"256 references",
       [](TModemInitialization& m) {
         for (int k = 0; k < 255; ++k) m.Variants[0].Frames.push_back(0);
       },
       65536},
      {"released frame in use", [](TModemInitialization& m) { m.Frames.ReleaseFrame(0); }, 8192},
      {"missing frame", [](TModemInitialization& m) { m.Variants[0].Frames.push_back(7); }, 8192},
      {"block beyond the text", [](TModemInitialization&) {}, kOffset + 10},
      {"block beyond 16-bit addresses", [](TModemInitialization& m) { m.ImageOffset = 65530; }, 70000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TModemInitialization init(kOffset);
    TModemInitVariant v;
    v.Frames.push_back(init.Frames.AddFrame(InitFrame("41")));
    init.Variants = {v};
    c.spoil(init);
    std::string image = BlankImage(c.imageBytes);
    EXPECT_FALSE(init.SaveToImage(image));
    // A refused save must leave the image untouched, not half written.
    EXPECT_EQ(image, BlankImage(c.imageBytes));
  }
}

TEST(ModemInitFrameList, ListOperations) {
  TModemInitFrameList frames;
  EXPECT_EQ(frames.AddFrame(InitFrame("0102", "03")), 0);
  EXPECT_EQ(frames.AddFrame(InitFrame("04")), 1);
  EXPECT_EQ(TModemInitFrameList::GetFrameSize(*frames.GetFrame(0)), 13);
  frames.ReleaseFrame(0);
  frames.ReleaseFrame(9);
  // Released frames are passed over, so frame 1 gets the first address. The release of frame 9
  // before this had no effect.
  frames.AssignOffsets(100);
  EXPECT_EQ(frames.GetFrame(1)->Offset, 100);
  EXPECT_EQ(frames.GetUsedSize(), 11);
  EXPECT_EQ(frames.GetFrame(2), nullptr);
  TModemInitFrameList copy;
  copy.Assign(frames);
  ASSERT_EQ(copy.Count(), 2);
  EXPECT_TRUE(copy.GetFrame(0)->Released);
  // The copy owns frames of its own, so later changes to one list don't reach the other.
  EXPECT_NE(copy.GetFrame(0), frames.GetFrame(0));

  TModemInitialization init(kOffset);
  TModemInitFrameStore read;
  std::string image = BlankImage(32);
  image.replace(2 * 10, 24, "0102" "0300" "0400" "05" "06" "01" "00" "07");
  ASSERT_TRUE(init.ReadFrame(image, 10, read));
  EXPECT_EQ(read.OffTime, 1);
  EXPECT_EQ(read.OnPause, 2);
  EXPECT_EQ(read.Timeout, 3);
  EXPECT_EQ(read.Pause, 4);
  EXPECT_EQ(read.Request, "07");
  EXPECT_EQ(read.Offset, 10);
  // Fewer than the ten fixed bytes of a record remain from byte 25 on.
  EXPECT_FALSE(init.ReadFrame(image, 25, read));
  init.WriteFrame(image, nullptr);  // nothing to do
}

}  // namespace
