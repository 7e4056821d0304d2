// The base configuration image: layout, parse and build, edge cases, the
// bounds that keep the adapter area and the modem text off the checksum and
// the password, and the password scrambling.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <span>
#include <string>

#include "adapters/ce6823_adapters.h"
#include "adapters/further_meter_adapters.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/custom_okv.h"
#include "controller/date_time.h"
#include "editions/okv33042.h"
#include "editions/okv33042_eprom.h"

namespace {

// Byte k of an image text.
int At(const std::string& image, int k) { return *hex::ByteAt(image, static_cast<size_t>(k)); }

// A byte is two hex digits, so byte k starts at character 2k. Just the low eight bits of value are
// kept, and the text keeps its length, which leaves the other offsets valid.
void Put(std::string& image, int k, int value) {
  const std::string digits = hex::Byte(static_cast<uint8_t>(value));
  image.replace(2 * static_cast<size_t>(k), 2, digits);
}

// Both ends are included. The result is the number that brings the sum of the range to 255 modulo
// 256: a sum of 291 leaves 35, so the checksum is 220.
int ComplementOfRange(const std::string& image, int from, int to) {
  int sum = 0;
  for (int k = from; k <= to; ++k) sum += At(image, k);
  return (255 - sum % 256 + 256) % 256;
}

// The two checksums as a controller computes them.
void FixChecksums(std::string& image) {
  // The header is bytes 0 to 254, its checksum the byte right behind them.
  Put(image, 255, ComplementOfRange(image, 0, 254));
  // The adapter area is summed from 256 to 4350 and byte 4351 is left out. The password from 4353
  // on, the clock transitions and the BCD value lie behind this checksum, so patching them changes
  // neither sum.
  Put(image, 4352, ComplementOfRange(image, 256, 4350));
}

// Recomputes both sums from the image's own bytes and changes nothing, so it can judge a freshly
// built image before any mending.
bool ChecksumsHold(const std::string& image) {
  return At(image, 255) == ComplementOfRange(image, 0, 254) && At(image, 4352) == ComplementOfRange(image, 256, 4350);
}

// Appends an adapter of an older code, owned by the image object, and returns a reference for
// setting it up. The reference outlives later additions, since a growing vector moves the pointers
// and not the adapters.
TOkv33042SeriesAdapter& AddAdapter(TOkv33042Eprom& eprom, int code) {
  auto adapter = CreateOlderAdapterOfType(code, &eprom);
  // Taken before the move, which leaves the local pointer null.
  TOkv33042SeriesAdapter& ref = *adapter;
  eprom.Adapters.push_back(std::move(adapter));
  return ref;
}

// A base image object with every field and adapter chosen at random within
// what the image can hold.
void FillRandom(TOkv33042Eprom& e, std::mt19937& random) {
  // Both limits are included: pick(-4999, 5000) has a width of 10000 and gives -4999 to 5000. The
  // draws come from one generator, so adding or reordering a call changes the values that follow
  // for the same seed.
  const auto pick = [&random](int from, int to) {
    return from + static_cast<int>(random() % static_cast<unsigned>(to - from + 1));
  };
  e.SerialNumber = static_cast<uint16_t>(pick(0, 65535));
  e.NetAddress = static_cast<uint8_t>(pick(0, 255));
  e.ArchiveMemoryCode = static_cast<uint8_t>(pick(0, 255));
  e.ArchiveRecordCount = static_cast<uint16_t>(pick(0, 65535));
  e.HeaderByte8 = static_cast<uint8_t>(pick(0, 99));
  // Seven bits at most, because bit 7 of the same image byte holds the flag. For 0 polls the build
  // drops the flag, which is why the round trip compares images rather than this field.
  e.PollsPerHour = static_cast<uint8_t>(pick(0, 127));
  e.PollsPerHourFlag = pick(0, 1) == 1;
  e.Channel1Speed = static_cast<uint8_t>(pick(0, 15));
  e.Channel1Format = pick(0, 3);
  e.Channel1Protocol = pick(0, 1);
  // Never 0: a stored speed of 0 is read back as 3, and the second build would then differ from
  // the first.
  e.AuxChannelSpeed = pick(1, 15);
  e.AuxChannelFormat = pick(0, 3);
  e.AuxChannelProtocol = pick(0, 1);
  // One time in four the transition stays unset. Days stop at 28 so that the date exists in any
  // month and the optional can be dereferenced. The image holds month, day and hour but no year,
  // so the year chosen here is not expected back.
  e.SummerTime = pick(0, 3) == 0 ? 0 : *TryEncodeDate(2020, pick(1, 12), pick(1, 28)) + *TryEncodeTime(pick(0, 23), 0, 0, 0);
  e.WinterTime = pick(0, 3) == 0 ? 0 : *TryEncodeDate(2021, pick(1, 12), pick(1, 28)) + *TryEncodeTime(pick(0, 23), 0, 0, 0);
  for (int i = 0; i < kBasePollTimeCount; ++i) {
    // About two entries in three stay unused. A used one gets whole minutes, as its two bytes hold
    // just the hour with the flag and the minute.
    if (pick(0, 2) != 0) continue;
    e.PollTimes[static_cast<size_t>(i)] = *TryEncodeTime(pick(0, 23), pick(0, 59), 0, 0);
    e.PollTimeFlags[static_cast<size_t>(i)] = pick(0, 1) == 1;
  }
  // The four BCD digits have 10000 combinations, shared between -4999 and 5000; anything wider
  // would give two values the same digits.
  e.HeaderBcdValue = pick(-4999, 5000);
  std::string password;
  // Seven raw bytes of any value, kept in the object as 14 hex digits.
  for (int k = 0; k < 7; ++k) password += static_cast<char>(pick(0, 255));
  e.DevicePassword = hex::FromBytes(password);
  const int adapters = pick(0, 24);
  for (int i = 0; i < adapters; ++i) {
    // Codes of the older registry, and now and then one it does not know.
    TOkv33042SeriesAdapter& a = AddAdapter(e, pick(0, 5) == 0 ? pick(38, 252) : pick(1, kOlderAdapterTypeCount));
    a.NetAddr = static_cast<uint8_t>(pick(0, 255));
    // Channel and gateway address share one byte of the record, three bits for the first and five
    // for the second, hence the limits 7 and 31.
    a.Channel = static_cast<uint8_t>(pick(0, 7));
    a.GatewayAddress = pick(0, 31);
    // Speed, frame format and gate type share the next byte: four bits, then two, then one.
    a.Speed = static_cast<uint8_t>(pick(0, 15));
    a.FrameFormat = pick(0, 3);
    a.GateType = static_cast<uint8_t>(pick(0, 1));
    a.Timeout = pick(0, 255);
    a.Retries = static_cast<uint8_t>(pick(0, 255));
    std::string settings;
    // The settings are the 21 bytes at offsets 6 to 26 of a 32-byte record; the five bytes of the
    // parameter mask follow at offset 27.
    for (int k = 0; k < 21; ++k) settings += static_cast<char>(pick(0, 255));
    a.SetSettings(hex::FromBytes(settings));
    // Cut to 40 bits, the width of the mask's five bytes in the record.
    a.SetParameterMask((static_cast<uint64_t>(random()) << 32 | random()) & ((uint64_t{1} << 40) - 1));
  }
  e.ModemUsed = pick(0, 1) == 1;
  e.ModemInitDelimiter = pick(0, 255);
  // The delay is stored in one byte as a count of 50s, so a value between two multiples would not
  // survive.
  e.ModemInitDelay = pick(0, 255) * 50;
  e.ModemInitText.clear();
  // At least one character, because a stored length of 0 reads back as no modem in use. With 24
  // adapters at most, 40 characters fit well inside the adapter area.
  for (int k = pick(1, 40); k > 0; --k) e.ModemInitText += static_cast<char>(pick(0, 255));
}

TEST(BaseImage, BuildParseBuildIsIdenticalOnGeneratedImages) {
  // One generator runs through the 60 rounds, so each round gets a different image and a failing
  // round can be reproduced from the fixed seed.
  std::mt19937 random(2024);
  for (int round = 0; round < 60; ++round) {
    TOkv33042Eprom original;
    FillRandom(original, random);
    const std::string first = original.BuildImageText();
    ASSERT_EQ(first.size(), 2u * kBaseImageSize);
    EXPECT_TRUE(ChecksumsHold(first));

    TOkv33042Eprom parsed;
    TResultCode result;
    ASSERT_TRUE(parsed.ParseImageText(first, result));
    EXPECT_EQ(result.Code, 0) << result.Text;
    EXPECT_EQ(parsed.Adapters.size(), original.Adapters.size());
    EXPECT_EQ(parsed.DevicePassword, original.DevicePassword);
    // Stored values above 5000 stand for negative numbers: 9999 is read as -1.
    EXPECT_EQ(parsed.HeaderBcdValue, original.HeaderBcdValue > 5000 ? original.HeaderBcdValue - 10000
                                                                    : original.HeaderBcdValue);
    // The image is the measure, since parsing may normalise a field, such as the year of a
    // transition, without changing a byte.
    EXPECT_EQ(parsed.BuildImageText(), first) << "round " << round;

    // A copy made through Assign builds the same image.
    TOkv33042Eprom copy;
    copy.Assign(parsed);
    EXPECT_EQ(copy.BuildImageText(), first);
  }
}

// Adds one adapter per older code, each with its own address and selection.
void AddOlderAdapters(TOkv33042Eprom& eprom, std::span<const int> codes, uint32_t firstAddress) {
  int n = 0;
  for (const int code : codes) {
    TOkv33042SeriesAdapter& a = AddAdapter(eprom, code);
    // A failed assertion leaves just this helper; the calling test goes on with fewer adapters,
    // and the size check in ExpectComesBackWhole then stops the comparison.
    ASSERT_TRUE(a.IsDescribed()) << code;
    a.SetAddress(firstAddress + static_cast<uint32_t>(n));
    // The pattern moves with the position: rows 0 and 2, then 1 and 3, then 2 and 4, then again
    // from the start. Neighbouring adapters thus differ, and an exchanged mask is noticed.
    a.SetParameterMask(uint64_t{0b101} << (n % 3));
    // Brings the adapter in line with its new selection before the comparison, as the image build
    // does.
    a.WriteMask();
    ++n;
  }
}

// Build, parse and build again: the same image, and every adapter back as its
// own class with its address, link, settings and selection.
void ExpectComesBackWhole(TOkv33042Eprom& original, std::span<const int> codes, TOkv33042Eprom& parsed) {
  // The build comes first, so the comparison below sees the original in its state after building.
  // The parsed object belongs to the caller, who can check class-specific fields on it afterwards.
  const std::string first = original.BuildImageText();
  TResultCode result;
  ASSERT_TRUE(parsed.ParseImageText(first, result));
  EXPECT_EQ(result.Code, 0) << result.Text;
  // Must hold before the loop, which indexes both adapter lists by the position in codes.
  ASSERT_EQ(parsed.Adapters.size(), codes.size());
  EXPECT_EQ(parsed.BuildImageText(), first);
  for (size_t i = 0; i < codes.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "older code " << codes[i]);
    const auto& a = dynamic_cast<const TOkv33042SeriesAdapter&>(*parsed.Adapters[i]);
    const auto& b = dynamic_cast<const TOkv33042SeriesAdapter&>(*original.Adapters[i]);
    // Compares the exact class; a cast would also accept a derived one.
    EXPECT_EQ(a.ClassType(), OlderAdapterClass(codes[i]));
    EXPECT_EQ(a.GetAddress(), b.GetAddress());
    // Checked apart from the address, because it may be only a part of it: for TC6827M1Adapter it
    // is the low byte.
    EXPECT_EQ(a.NetAddr, b.NetAddr);
    EXPECT_EQ(a.Settings(), b.Settings());
    EXPECT_EQ(a.GetParameterMask(), b.GetParameterMask());
  }
}

// The older codes of the instruments and the further meters, each with its
// own address, selection and settings, through build, parse and build.
TEST(BaseImage, OlderInstrumentAndMeterTypesComeBackWhole) {
  // The positions in this table are used as indexes below: 7 is code 14, 10 is code 25 and 15 is
  // code 37. A code inserted before them shifts both the indexes and the addresses.
  const int codes[] = {1, 4, 5, 6, 7, 12, 13, 14, 19, 22, 25, 28, 30, 34, 35, 37};
  TOkv33042Eprom original;
  AddOlderAdapters(original, codes, 100);
  ASSERT_TRUE(dynamic_cast<TKVR8_2Adapter&>(*original.Adapters[7]).SetSerialNumber(4321));
  // Text outside ASCII must pass through the setter, the image and the getter unchanged.
  ASSERT_TRUE(dynamic_cast<TEMPSD210S4Adapter&>(*original.Adapters[15]).SetPassword("Пароль"));
  TOkv33042Eprom parsed;
  ExpectComesBackWhole(original, codes, parsed);
  // Repeated here because a fatal failure inside the helper returns only from the helper, and the
  // indexes below need a full list.
  ASSERT_EQ(parsed.Adapters.size(), std::size(codes));
  EXPECT_EQ(dynamic_cast<const TKVR8_2Adapter&>(*parsed.Adapters[7]).GetSerialNumber(), 4321);
  EXPECT_EQ(dynamic_cast<const TEMPSD210S4Adapter&>(*parsed.Adapters[15]).GetPassword(), "Пароль");
  // First address 100 plus position 10.
  EXPECT_EQ(dynamic_cast<const TLM1&>(*parsed.Adapters[10]).GetNetNumber(), 110u);
}

// The ЦЭ6823 line with serial numbers, passwords and option bits.
TEST(BaseImage, CE6823LineComesBackWhole) {
  // Addresses run from 1000 to 1005 by position; the casts below rely on code 18 being first, 23
  // second and 36 last.
  const int codes[] = {18, 23, 24, 32, 33, 36};
  TOkv33042Eprom original;
  AddOlderAdapters(original, codes, 1000);
  auto& c6823 = dynamic_cast<TC6823Adapter&>(*original.Adapters[0]);
  // Replaces the address 1000 given by AddOlderAdapters: the serial number is the address of this
  // class, and its leading zeros are not kept, so 42 comes back.
  ASSERT_TRUE(c6823.SetSerialNumber("0042"));
  ASSERT_TRUE(c6823.SetPassword("Пароль"));
  c6823.SetTwoDirections(false);
  auto& m1 = dynamic_cast<TC6827M1Adapter&>(*original.Adapters[5]);
  m1.SetPassword(77);
  m1.SetVersion6(true);
  TOkv33042Eprom parsed;
  ExpectComesBackWhole(original, codes, parsed);
  ASSERT_EQ(parsed.Adapters.size(), std::size(codes));
  const auto& back = dynamic_cast<const TC6823Adapter&>(*parsed.Adapters[0]);
  EXPECT_EQ(back.GetAddress(), 42u);
  EXPECT_EQ(back.GetPassword(), "Пароль");
  EXPECT_FALSE(back.GetTwoDirections());
  // The neighbour of the changed adapter keeps the address from its position, 1000 + 1.
  EXPECT_EQ(dynamic_cast<const TC6823Adapter&>(*parsed.Adapters[1]).GetAddress(), 1001u);
  const auto& m1Back = dynamic_cast<const TC6827M1Adapter&>(*parsed.Adapters[5]);
  EXPECT_EQ(m1Back.GetPassword(), 77);
  EXPECT_TRUE(m1Back.GetVersion6());
  // 1005 is 0x3ED, so 0xED, or 237, is expected.
  EXPECT_EQ(m1Back.NetAddr, static_cast<uint8_t>(1005)) << "the low byte of the address";
}

// One row per case: prepare the object, patch the built image (checksums are
// mended afterwards), then check the image and the object parsed from it.
struct ImageCase {
  // Becomes the name of the generated test, so it must be unique in the table and made of letters,
  // digits and underscores.
  const char* name;
  // May be null, and the image is then built from a default object.
  std::function<void(TOkv33042Eprom&)> prepare;
  // May be null, and the image is then parsed exactly as built.
  std::function<void(std::string&)> patch;
  // Required in each row: it is called without a test for null. It receives the image after
  // patching.
  std::function<void(const std::string& image, const TOkv33042Eprom& parsed)> expect;
};

class BaseImageEdgeCases : public ::testing::TestWithParam<ImageCase> {};

TEST_P(BaseImageEdgeCases, Hold) {
  const ImageCase& c = GetParam();
  TOkv33042Eprom source;
  // An empty std::function, made from the nullptr in a row, converts to false.
  if (c.prepare) c.prepare(source);
  std::string image = source.BuildImageText();
  if (c.patch) {
    c.patch(image);
    // Without this a patched header would be refused and a patched adapter area would give code 1.
    // It runs only after a patch, so in the other rows the checksums written by the build itself
    // are put to the test.
    FixChecksums(image);
  }
  TOkv33042Eprom parsed;
  TResultCode result;
  ASSERT_TRUE(parsed.ParseImageText(image, result)) << result.Text;
  EXPECT_EQ(result.Code, 0) << result.Text;
  c.expect(image, parsed);
}

// With this single entry in use PollTimeCount becomes 2; with none it is 1.
const auto kOnlyEntry0 = [](TOkv33042Eprom& e) { e.PollTimes[0] = *TryEncodeTime(1, 0, 0, 0); };

INSTANTIATE_TEST_SUITE_P(
    Table, BaseImageEdgeCases,
    ::testing::Values(
        ImageCase{"PollEntryWithFlag", nullptr,
                  [](std::string& image) {
                    // Entry 7 takes bytes 29 and 30. 0x85 is the flag in bit 7 with hour 05, and
                    // 0x30 is minute 30, both in BCD: 05:30 with its flag.
                    Put(image, 15 + 2 * 7, 0x85);
                    Put(image, 16 + 2 * 7, 0x30);
                  },
                  [](const std::string&, const TOkv33042Eprom& e) {
                    EXPECT_DOUBLE_EQ(e.PollTimes[7], *TryEncodeTime(5, 30, 0, 0));
                    EXPECT_TRUE(e.PollTimeFlags[7]);
                    // The parsed object is const in a check, so the image is rebuilt from a copy.
                    TOkv33042Eprom again;
                    again.Assign(e);
                    const std::string rebuilt = again.BuildImageText();
                    EXPECT_EQ(At(rebuilt, 15 + 2 * 7), 0x85);
                    EXPECT_EQ(At(rebuilt, 16 + 2 * 7), 0x30);
                  }},
        ImageCase{"OnlyEntry0InUse", kOnlyEntry0, nullptr,
                  [](const std::string&, const TOkv33042Eprom& e) { EXPECT_EQ(e.PollTimeCount, 2); }},
        ImageCase{"NoEntryInUse", nullptr, nullptr,
                  [](const std::string&, const TOkv33042Eprom& e) {
                    EXPECT_EQ(e.PollTimeCount, 1);
                    // With no poll times and no polls per hour there is still one poll a day.
                    EXPECT_EQ(e.GetPollsPerDay(), 1);
                  }},
        ImageCase{"UndecodablePollTime", nullptr, [](std::string& image) { Put(image, 16 + 2 * 3, 0x7A); },
                  [](const std::string&, const TOkv33042Eprom& e) { EXPECT_DOUBLE_EQ(e.PollTimes[3], -1.0); }},
        ImageCase{"AuxChannelBit6", nullptr, [](std::string& image) { Put(image, 13, 0x45); },
                  [](const std::string&, const TOkv33042Eprom& e) {
                    // In 0x45 the low digit would be speed 5, but bit 6 is set and the whole byte
                    // is disregarded: speed 3, protocol 0 and format 0 take its place.
                    EXPECT_EQ(e.AuxChannelSpeed, 3);
                    EXPECT_EQ(e.AuxChannelProtocol, 0);
                    EXPECT_EQ(e.AuxChannelFormat, 0);
                  }},
        ImageCase{"AuxChannelSpeedZero", nullptr, [](std::string& image) { Put(image, 13, 0xB0); },
                  [](const std::string&, const TOkv33042Eprom& e) { EXPECT_EQ(e.AuxChannelSpeed, 3); }},
        ImageCase{"AuxChannelKept", nullptr, [](std::string& image) { Put(image, 13, 0xA5); },
                  [](const std::string&, const TOkv33042Eprom& e) {
                    // 0xA5 splits into speed 5 in bits 0 to 3, format 2 in bits 4 and 5, and
                    // protocol 1 in bit 7; bit 6 is clear, so the byte is accepted.
                    EXPECT_EQ(e.AuxChannelSpeed, 5);
                    EXPECT_EQ(e.AuxChannelFormat, 2);
                    EXPECT_EQ(e.AuxChannelProtocol, 1);
                  }},
        ImageCase{"HeaderBcdValueMinusOne", [](TOkv33042Eprom& e) { e.HeaderBcdValue = -1; }, nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // -1 is stored as 10000 - 1, the digits 9999 in two BCD bytes.
                    EXPECT_EQ(At(image, 4366), 0x99);
                    EXPECT_EQ(At(image, 4367), 0x99);
                    EXPECT_EQ(e.HeaderBcdValue, -1);
                  }},
        ImageCase{"HeaderBcdValue5000", [](TOkv33042Eprom& e) { e.HeaderBcdValue = 5000; }, nullptr,
                  [](const std::string&, const TOkv33042Eprom& e) { EXPECT_EQ(e.HeaderBcdValue, 5000); }},
        ImageCase{"NoPollsPerHourClearsTheFlag",
                  [](TOkv33042Eprom& e) {
                    e.PollsPerHour = 0;
                    e.PollsPerHourFlag = true;
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // The flag alone would have given 0x80; without polls the whole byte is 0.
                    EXPECT_EQ(At(image, 9), 0);
                    EXPECT_FALSE(e.PollsPerHourFlag);
                  }},
        ImageCase{"PollsPerHourWithFlag",
                  [](TOkv33042Eprom& e) {
                    e.PollsPerHour = 4;
                    e.PollsPerHourFlag = true;
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // 4 polls plus 0x80 for the flag.
                    EXPECT_EQ(At(image, 9), 0x84);
                    EXPECT_EQ(e.PollsPerHour, 4);
                    EXPECT_TRUE(e.PollsPerHourFlag);
                    // 4 polls an hour over 24 hours.
                    EXPECT_EQ(e.GetPollsPerDay(), 96);
                  }},
        ImageCase{"RecordSizeOfNineAdapters",
                  [](TOkv33042Eprom& e) {
                    for (int i = 0; i < 9; ++i) AddAdapter(e, 1);
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // Seven bytes without adapters, plus one byte for each group of eight begun:
                    // nine adapters need two, even with no value selected.
                    EXPECT_EQ(e.GetRecordSize(), 9);
                    // The length is stored low byte first.
                    EXPECT_EQ(At(image, 10) | At(image, 11) << 8, 9);
                    // This value comes from the image, whereas GetRecordSize computes its own from
                    // the adapters.
                    EXPECT_EQ(e.StoredRecordLength, 9);
                  }},
        ImageCase{"UnsetTransitions",
                  [](TOkv33042Eprom& e) {
                    e.SummerTime = 0;
                    e.WinterTime = 0;
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // The filler reads as month 13 in BCD, which is no date, so both transitions
                    // come back as 0.
                    for (int k = 4360; k < 4366; ++k) EXPECT_EQ(At(image, k), 0x13) << k;
                    EXPECT_EQ(e.SummerTime, 0);
                    EXPECT_EQ(e.WinterTime, 0);
                  }},
        ImageCase{"TransitionsOfTheTableYear",
                  [](TOkv33042Eprom& e) {
                    e.SummerTime = *TryEncodeDate(2030, 3, 28) + *TryEncodeTime(2, 0, 0, 0);
                    e.WinterTime = *TryEncodeDate(2030, 10, 31) + *TryEncodeTime(3, 0, 0, 0);
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // Month, day and hour take one BCD byte each, summer from 4360 and winter from
                    // 4363: 28 March at 2 is 03 28 02.
                    EXPECT_EQ(At(image, 4360), 0x03);
                    EXPECT_EQ(At(image, 4361), 0x28);
                    EXPECT_EQ(At(image, 4362), 0x02);
                    EXPECT_EQ(At(image, 4363), 0x10);
                    EXPECT_EQ(At(image, 4364), 0x31);
                    // The year 2030 is lost in the image, and parsing puts the date in
                    // kEarlyTableYear.
                    EXPECT_DOUBLE_EQ(e.SummerTime, *TryEncodeDate(kEarlyTableYear, 3, 28) + *TryEncodeTime(2, 0, 0, 0));
                    EXPECT_DOUBLE_EQ(e.WinterTime, *TryEncodeDate(kEarlyTableYear, 10, 31) + *TryEncodeTime(3, 0, 0, 0));
                  }},
        ImageCase{"InvalidTransitionIsZero", nullptr,
                  [](std::string& image) {
                    // Each byte is valid BCD by itself; it is the combination that makes no date.
                    Put(image, 4360, 0x02);
                    Put(image, 4361, 0x30);  // 30 February
                    Put(image, 4362, 0x02);
                  },
                  [](const std::string&, const TOkv33042Eprom& e) { EXPECT_EQ(e.SummerTime, 0); }},
        ImageCase{"AdapterRecordFields",
                  [](TOkv33042Eprom& e) {
                    // СЭТ-4ТМ-I: its address is NetAddr and its 40 rows keep the whole mask.
                    TOkv33042SeriesAdapter& a = AddAdapter(e, 10);
                    a.NetAddr = 0x21;
                    a.Channel = 5;
                    a.GatewayAddress = 3;
                    a.Speed = 9;
                    a.FrameFormat = 2;
                    a.GateType = 1;
                    a.Timeout = 40;
                    a.Retries = 4;
                    // Five different bytes, so the check of the image can tell their order.
                    a.SetParameterMask(0x0102030405);
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    EXPECT_EQ(At(image, 14), 1);
                    EXPECT_EQ(At(image, 256), 10);
                    EXPECT_EQ(At(image, 257), 0x21);
                    // The channel is in the low three bits and the gateway address above them: 5 +
                    // 24 = 29.
                    EXPECT_EQ(At(image, 258), 5 + 3 * 8);
                    // Speed 9, format 2 from bit 4 and gate type 1 in bit 6: 9 + 32 + 64 = 105.
                    EXPECT_EQ(At(image, 259), 9 + 2 * 16 + 64);
                    EXPECT_EQ(At(image, 260), 40);
                    EXPECT_EQ(At(image, 261), 4);
                    // The mask begins at offset 27 of the record, its lowest byte first, so
                    // 0x0102030405 appears reversed.
                    EXPECT_EQ(image.substr(2 * 283, 10), "0504030201");
                    const TOkv33042SeriesAdapter* a = e.GetSeriesAdapter(0);
                    ASSERT_NE(a, nullptr);
                    EXPECT_EQ(a->Channel, 5);
                    EXPECT_EQ(a->GatewayAddress, 3);
                    EXPECT_EQ(a->GateType, 1);
                    EXPECT_EQ(a->GetParameterMask(), 0x0102030405u);
                    // The caption shows the address in decimal: 0x21 is 33.
                    EXPECT_NE(a->Caption().find("№33"), std::string::npos) << a->Caption();
                    // An index past the last adapter gives null.
                    EXPECT_EQ(e.GetSeriesAdapter(1), nullptr);
                  }},
        ImageCase{"UnknownTypeCodeKeepsItsRecord", nullptr,
                  [](std::string& image) {
                    // The adapter count must be patched too, or the record at 256 would not be
                    // read.
                    Put(image, 14, 1);
                    Put(image, 256, 200);
                    // One byte in the settings and one in the mask, to show that both parts of an
                    // unknown record are carried along.
                    Put(image, 256 + 6, 0xAB);
                    Put(image, 256 + 27, 0x0F);
                  },
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    ASSERT_EQ(e.Adapters.size(), 1u);
                    TOkv33042Eprom again;
                    again.Assign(e);
                    const std::string rebuilt = again.BuildImageText();
                    // All 32 bytes of the record, 64 digits, must match although no class
                    // describes code 200.
                    EXPECT_EQ(rebuilt.substr(2 * 256, 64), image.substr(2 * 256, 64));
                  }},
        ImageCase{"ModemInitialisation",
                  [](TOkv33042Eprom& e) {
                    AddAdapter(e, 1);
                    e.ModemUsed = true;
                    e.ModemInitDelimiter = '\r';
                    e.ModemInitDelay = 1500;
                    e.ModemInitText = "AT&F\xE9";
                  },
                  nullptr,
                  [](const std::string& image, const TOkv33042Eprom& e) {
                    // The modem block follows the adapter records with one byte between: 256 + 32
                    // for the single adapter, plus 1. It holds the length, the delimiter, the
                    // delay and then the text.
                    const int s = 257 + 32;
                    EXPECT_EQ(At(image, s), 5);
                    EXPECT_EQ(At(image, s + 1), 0x0D);
                    // 1500 / 50.
                    EXPECT_EQ(At(image, s + 2), 30);
                    EXPECT_EQ(image.substr(2 * (s + 3), 10), "41542646E9");
                    EXPECT_TRUE(e.ModemUsed);
                    EXPECT_EQ(e.ModemInitText, "AT&F\xE9");
                    EXPECT_EQ(e.ModemInitDelay, 1500);
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

// The object as an image text, for comparing whole states.
std::string Snapshot(TOkv33042Eprom& e) {
  // The build runs on a copy, so taking a snapshot does not alter the object being compared.
  TOkv33042Eprom copy;
  copy.Assign(e);
  return copy.BuildImageText() + "|" + std::to_string(e.Adapters.size()) + "|" + e.DevicePassword;
}

TEST(BaseImage, RefusedTextLeavesTheObjectAsItWas) {
  std::mt19937 random(5);
  TOkv33042Eprom good;
  FillRandom(good, random);
  const std::string goodImage = good.BuildImageText();

  TOkv33042Eprom other;
  FillRandom(other, random);
  std::string badHeader = other.BuildImageText();
  // Flipping one bit guarantees a wrong checksum whatever its value was. The rest is a valid image
  // of another object, so taking it in spite of the checksum would change the snapshot.
  Put(badHeader, 255, At(badHeader, 255) ^ 0x01);

  struct Refusal {
    const char* name;
    std::string text;
    const char* message;
  };
  // Each text has one defect: a wrong header checksum, one byte missing, nothing at all, or one
  // character that is no hex digit. The length is reported differently from the content, so the
  // messages are compared exactly.
  const Refusal refusals[] = {
      {"HeaderChecksum", badHeader, "Неверная контрольная сумма конфигурации"},
      {"ShortText", goodImage.substr(0, goodImage.size() - 2), "Неверный размер конфигурации"},
      {"Empty", std::string(), "Неверный размер конфигурации"},
      {"NotHex", std::string(goodImage).replace(100, 1, "G"), "Некорректный формат конфигурации"},
  };
  for (const Refusal& r : refusals) {
    TOkv33042Eprom target;
    TResultCode result;
    // The target is filled first; on an empty object, fields cleared by a refused parse could go
    // unnoticed.
    ASSERT_TRUE(target.ParseImageText(goodImage, result));
    const std::string before = Snapshot(target);
    EXPECT_FALSE(target.ParseImageText(r.text, result)) << r.name;
    EXPECT_EQ(result.Code, 1) << r.name;
    EXPECT_EQ(result.Text, r.message) << r.name;
    EXPECT_EQ(Snapshot(target), before) << r.name;
  }
}

TEST(BaseImage, BadAdapterChecksumIsReportedButTaken) {
  TOkv33042Eprom source;
  AddAdapter(source, 3).NetAddr = 7;
  std::string image = source.BuildImageText();
  // A wrong checksum of the adapter area is milder than one of the header: the parse returns true
  // and takes the adapters, but leaves code 1 and a message for the caller.
  Put(image, 4352, At(image, 4352) ^ 0x10);
  TOkv33042Eprom parsed;
  TResultCode result;
  EXPECT_TRUE(parsed.ParseImageText(image, result));
  EXPECT_EQ(result.Code, 1);
  EXPECT_EQ(result.Text, "Неверная контрольная сумма конфигурации!");
  ASSERT_EQ(parsed.Adapters.size(), 1u);
  EXPECT_EQ(parsed.GetSeriesAdapter(0)->NetAddr, 7);
}

// The modem text and the adapter records stay inside the adapter area: the
// checksum and the password bytes are never overwritten.
TEST(BaseImage, ModemTextAndRecordsNeverReachChecksumOrPassword) {
  // Without a zero byte, as a string built from a literal ends at the first one.
  const std::string password = "\x01\x02\x03\x04\x05\x06\x07";
  struct Bound {
    int adapters;
    size_t modemText;
    int storedLength;  // -1: no room for the modem header at all
  };
  // The text must end by byte 4350. With 127 adapters the block starts at 257 + 4064 = 4321 and
  // its text at 4324, which leaves 27 bytes: 255 characters are cut to 27, while 20 fit. With 128
  // the block would start at 4353, on the password, so none is written. 140 adapters are first cut
  // to 128.
  for (const Bound& b : {Bound{100, 255, 255}, Bound{127, 255, 27}, Bound{127, 20, 20}, Bound{128, 10, -1},
                         Bound{140, 10, -1}}) {
    TOkv33042Eprom e;
    // Goes through the 37 older codes in turn and fills the 21 settings bytes with FF, so the
    // records are not empty when the area is full.
    for (int i = 0; i < b.adapters; ++i) AddAdapter(e, 1 + i % 37).SetSettings(std::string(42, 'F'));
    e.ModemUsed = true;
    e.ModemInitText = std::string(b.modemText, '\xFF');
    e.DevicePassword = hex::FromBytes(password);
    const std::string image = e.BuildImageText();
    EXPECT_TRUE(ChecksumsHold(image)) << b.adapters;
    EXPECT_EQ(At(image, 14), std::min(b.adapters, 128));
    // DecodePassword turns the readable hex into the scrambled bytes, the form in which the image
    // keeps the password.
    std::string raw;
    TOkv33042Eprom::DecodePassword(hex::FromBytes(password), raw);
    EXPECT_EQ(image.substr(2 * 4353, 14), hex::FromBytes(raw)) << b.adapters;
    const int s = 257 + 32 * std::min(b.adapters, 128);
    // With no room for the block, s is the first password byte and holds no length.
    if (b.storedLength >= 0) {
      EXPECT_EQ(At(image, s), b.storedLength) << b.adapters;
    }

    TOkv33042Eprom parsed;
    TResultCode result;
    ASSERT_TRUE(parsed.ParseImageText(image, result));
    EXPECT_EQ(result.Code, 0) << result.Text;
    EXPECT_EQ(parsed.Adapters.size(), static_cast<size_t>(std::min(b.adapters, 128)));
    // A modem that was in use but did not fit comes back as not in use.
    EXPECT_EQ(parsed.ModemUsed, b.storedLength > 0);
    if (b.storedLength > 0) {
      EXPECT_EQ(parsed.ModemInitText.size(), static_cast<size_t>(b.storedLength));
    }
    EXPECT_EQ(parsed.DevicePassword, hex::FromBytes(password));
  }
}

TEST(BaseImage, ForeignModemLengthIsReadOnlyUpToTheAdapterArea) {
  TOkv33042Eprom source;
  for (int i = 0; i < 127; ++i) AddAdapter(source, 1);
  std::string image = source.BuildImageText();
  const int s = 257 + 32 * 127;
  // The claimed 200 characters would run from 4324 over the checksum and the password. Such a
  // length is none the build would write here, so it has to be patched in.
  Put(image, s, 200);
  Put(image, s + 1, ';');
  // The modem block lies in the summed adapter area, so the patch has broken its checksum.
  FixChecksums(image);
  TOkv33042Eprom parsed;
  TResultCode result;
  ASSERT_TRUE(parsed.ParseImageText(image, result));
  EXPECT_TRUE(parsed.ModemUsed);
  // From the first text byte, 4324, through 4350: 27 characters.
  EXPECT_EQ(parsed.ModemInitText.size(), 4350u - (s + 3) + 1);
}

TEST(BaseImage, PasswordIsScrambledInTheImage) {
  TOkv33042Eprom e;
  EXPECT_EQ(e.DevicePassword, "35383133343732");  // the factory password "5813472" as hex
  const std::string image = e.BuildImageText();
  // Each character: halves swapped, both xored with 5.
  std::string expected;
  // For '5', 0x35 becomes 0x53 and then 0x06. The unsigned char keeps the right shift free of sign
  // bits, and the cast drops what the left shift pushes above the byte.
  for (unsigned char c : std::string("5813472"))
    expected += hex::Byte(static_cast<uint8_t>(((c << 4) | (c >> 4)) ^ 0x55));
  EXPECT_EQ(image.substr(2 * 4353, 14), expected);

  std::string hexText;
  // The way back, from image bytes to readable hex. 0x55 has equal halves, so the same swap and
  // xor undo themselves: 0x06 becomes 0x60 and then 0x35.
  TOkv33042Eprom::EncodePassword(*hex::ToBytes(expected), hexText);
  EXPECT_EQ(hexText, "35383133343732");
  std::string raw;
  TOkv33042Eprom::DecodePassword(hexText, raw);
  EXPECT_EQ(hex::FromBytes(raw), expected);
}

TEST(BaseImage, DefaultPasswordIsASetting) {
  // The default is shared by the whole process, and other tests expect the factory value, so it is
  // saved here and put back.
  const std::string saved = DefaultControllerPassword();
  SetDefaultControllerPassword("7654321");
  TOkv33042Eprom e;
  // Restored right after the construction: the object took its password when it was made and keeps
  // it.
  SetDefaultControllerPassword(saved);
  EXPECT_EQ(e.DevicePassword, "37363534333231");
}

TEST(BaseImage, Defaults) {
  TOkv33042Eprom e;
  EXPECT_EQ(e.GetImageSize(), 4480);
  EXPECT_EQ(e.GetMaxAdapterCount(), 128);
  EXPECT_EQ(e.ArchiveMemoryCode, 3);
  EXPECT_EQ(e.PollTimeCount, 1);
  EXPECT_EQ(e.AuxChannelSpeed, 3);
  // 98304 + 27136 = 125440 bytes.
  EXPECT_EQ(e.GetArchiveSize(), 3 * 32768 + 27136);
  EXPECT_EQ(e.GetRecordSize(), 7);
  // Records of 7 bytes fit 17920 times with nothing left over.
  EXPECT_EQ(e.GetRecordCount(), (3 * 32768 + 27136) / 7);
  const TDateParts summer = DecodeDateTime(e.SummerTime);
  const TDateParts winter = DecodeDateTime(e.WinterTime);
  EXPECT_EQ(summer.Year, DecodeDateTime(DateTimeNow()).Year);
  // Month and day in one number: 325 is 25 March, and 1025 below is 25 October.
  EXPECT_EQ(summer.Month * 100 + summer.Day, 325);
  EXPECT_EQ(summer.Hour, 2);
  EXPECT_EQ(winter.Month * 100 + winter.Day, 1025);
  EXPECT_EQ(winter.Hour, 3);
  // Create returns a new object through a more general pointer; the cast shows that it is of this
  // edition's class.
  const auto created = e.Create();
  EXPECT_NE(dynamic_cast<TOkv33042Eprom*>(created.get()), nullptr);
}

TEST(BaseImage, RecordSizeCountsSelectedValues) {
  TOkv33042Eprom e;
  TOkv33042SeriesAdapter& a = AddAdapter(e, 1);
  a.AppendParameter(TParameterRow{.Name = "A", .Code = "AA", .Size = 4, .Selected = 1});
  // Not selected, so its two bytes must not be counted.
  a.AppendParameter(TParameterRow{.Name = "B", .Code = "BB", .Size = 2, .Selected = 0});
  a.AppendParameter(TParameterRow{.Name = "C", .Code = "CC", .Size = 3, .Selected = 1});
  AddAdapter(e, 2);
  // Seven fixed bytes, one byte for the two adapters, and the selected sizes 4 and 3: 15.
  EXPECT_EQ(e.GetRecordSize(), 7 + 1 + 4 + 3);
}

TEST(BaseImage, FieldTableAddressesByBaseOffset) {
  std::string image(2 * kBaseImageSize, '0');
  // The first number is an offset added to the field's own base address, the second picks the
  // field. Field 12 counts from byte 15, so offset 11 reaches byte 26, the minute of entry 5.
  WriteBaseField(image, 2 * 5 + 1, 12, 45);  // minute of poll entry 5, BCD
  EXPECT_EQ(At(image, 16 + 2 * 5), 0x45);
  EXPECT_EQ(ReadBaseField(image, 2 * 5 + 1, 12), 45);
  // Field 14 is stored as it is, without BCD. Its base is 257, and records are 32 bytes apart.
  WriteBaseField(image, 32 * 2, 14, 0x77);  // net address of record 2
  EXPECT_EQ(At(image, 256 + 64 + 1), 0x77);
  // Offset 3 steps from the summer transition at 4360 to the winter one, as both have the same
  // layout.
  WriteBaseField(image, 3, 24, 10);  // month of the winter transition
  EXPECT_EQ(At(image, 4363), 0x10);
}

TEST(BaseController, OlderAdapterRegistry) {
  TOkv33042 controller;
  ASSERT_EQ(controller.GetAdapterTypeCount(), 37);
  for (int i = 0; i < controller.GetAdapterTypeCount(); ++i) {
    TAdapterRegistryEntry entry;
    controller.GetAdapterType(i, entry);
    // Indexes start at 0 and codes at 1, without gaps.
    EXPECT_EQ(entry.Code, i + 1);
    EXPECT_EQ(controller.GetAdapterClass(i), OlderAdapterClass(i + 1));
    EXPECT_NE(entry.AdapterClass, nullptr);
  }
  // One past the end and below zero both give null instead of a class.
  EXPECT_EQ(controller.GetAdapterClass(37), nullptr);
  EXPECT_EQ(controller.GetAdapterClass(-1), nullptr);
  EXPECT_EQ(controller.DefaultMajorVersion(), 15);
  ASSERT_NE(controller.Eprom(), nullptr);
}

}  // namespace
