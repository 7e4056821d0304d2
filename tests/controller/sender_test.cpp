/*
 * Checks how a TOkvSender record is written into a controller image held as hex text and read
 * back: byte layout, accepted ranges, damaged input and refusals. WriteOkvSender places the frames
 * block and the alarm table, then stores the resulting FramesLength, AlarmTableAddress and
 * AlarmRecordCount in the record, so tests use those fields only after a write. Reading takes two
 * calls on one record: ReadOkvSenderHeader fills in where the block lies, and ReadOkvSenderBody
 * relies on it. Many tests patch or compare single bytes by offset, which catches an error that
 * writer and reader share and a round trip would hide.
 */
#include "controller/sender.h"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "controller/area_models.h"

namespace {

using namespace area_models;

// Header offsets in the tests are relative to this base, while frame and alarm addresses stored in
// the image are absolute.
constexpr int kBase = 1424;  // header of the LKX image

// Both texts are hex digits, two per byte, so "414243" is a three-byte request.
TOkvSenderFrame SenderFrame(const std::string& request, const std::string& answer = "") {
  TOkvSenderFrame f;
  f.Request = request;
  f.Answer = answer;
  return f;
}

// A sender in use with frames at 2000 and nothing else.
TOkvSender InUse() {
  TOkvSender s;
  s.PeriodCount = 1;
  s.CircleFirst = 0x40;
  s.CircleLast = 0x40;
  // 0x40 is 64, the lowest data frame number the header reader accepts; 63 already marks the
  // sender as unused.
  s.DataFrame = 0x40;
  s.FramesAddress = 2000;
  return s;
}

// The block starts with 64 bytes of schedules, four one-byte frame counts at +64 and four two-byte
// section pointers at +68, so the first pointer table lands at +76. Two pointers take it to +80,
// and each record is 9 fixed bytes plus 3 request bytes, giving 76 + 4 + 12 + 12 = 104.
TEST(SenderArea, ConnectSectionLayout) {
  TOkvSender s = InUse();
  s.ConnectFrames = {SenderFrame("414243"), SenderFrame("444546")};
  s.ConnectFrames[1].Timeout = 0x123;
  s.ConnectFrames[1].IntervalCode = 2;
  s.ConnectFrames[1].Pause = 0x4567;
  s.ConnectFrames[1].Repeats = 3;
  s.ConnectFrames[1].Limiter = 0x0D;
  s.ConnectFrames[1].BreakFrame = 0x41;
  std::string image = BlankImage(65536);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  const int a = 2000;
  EXPECT_EQ(s.FramesLength, 104);
  EXPECT_EQ(WordOf(image, kBase + 10), 104);
  EXPECT_EQ(ByteOf(image, a + 64), 2);
  EXPECT_EQ(WordOf(image, a + 68), a + 76);
  for (int section = 1; section < 4; ++section) {
    // An empty section has both a zero count and a zero pointer.
    EXPECT_EQ(ByteOf(image, a + 64 + section), 0);
    EXPECT_EQ(WordOf(image, a + 68 + 2 * section), 0);
  }
  EXPECT_EQ(WordOf(image, a + 76), a + 80);
  EXPECT_EQ(WordOf(image, a + 78), a + 92);
  EXPECT_EQ(image.substr(2 * (a + 80), 24), "0000" "0000" "00" "00" "00" "03" "414243" "00");
  // Words are stored low byte first. Timeout 0x123 gives 23 and then 81, where the high part 1
  // shares its byte with interval code 2 in the top two bits (2 * 64 = 0x80). Pause follows as 67
  // 45, then repeats 03, limiter 0D, break frame 41, request length 03, the request and a zero
  // answer length.
  EXPECT_EQ(image.substr(2 * (a + 92), 24), "23816745030D410344454600");
  EXPECT_EQ(ByteOf(image, kBase + 6), 0x40) << "frame 1 of the cycle";
  EXPECT_EQ(WordOf(image, kBase + 12), 0);
  EXPECT_EQ(WordOf(image, kBase + 14), 0);

  TOkvSender loaded;
  ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
  ASSERT_EQ(loaded.PeriodCount, 1);
  ASSERT_TRUE(ReadOkvSenderBody(image, loaded));
  // Equality also covers the layout fields, which the write put into s and the header read took
  // from the image.
  EXPECT_EQ(loaded, s);
}

TEST(SenderArea, HeaderRangesDecideWhetherTheSenderIsUsed) {
  struct Case {
    const char* name;
    std::function<void(TOkvSender&)> change;
    bool used;
  };
  const Case cases[] = {
      {"as written", [](TOkvSender&) {}, true},
      {"frames length 79", [](TOkvSender& s) { s.FramesLength = 79; }, false},
      {"frames length 80", [](TOkvSender& s) { s.FramesLength = 80; }, true},
      {"frames length 8192", [](TOkvSender& s) { s.FramesLength = 8192; }, true},
      {"frames length 8193", [](TOkvSender& s) { s.FramesLength = 8193; }, false},
      {"frames address 767", [](TOkvSender& s) { s.FramesAddress = 767; }, false},
      {"frames address 768", [](TOkvSender& s) { s.FramesAddress = 768; }, true},
      {"data frame 63", [](TOkvSender& s) { s.DataFrame = 63; }, false},
      {"data frame 127", [](TOkvSender& s) { s.DataFrame = 127; }, true},
      {"cycle start 128", [](TOkvSender& s) { s.CircleFirst = 128; }, false},
      {"cycle end 0", [](TOkvSender& s) { s.CircleLast = 0; }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvSender s = InUse();
    s.ConnectFrames = {SenderFrame("41")};
    s.AgeLimits[3] = {2, 17};
    std::string image = BlankImage(65536);
    ASSERT_TRUE(WriteOkvSender(image, s, kBase));
    // Header fields written straight into the image.
    c.change(s);
    PutByte(image, kBase + 5, static_cast<unsigned>(s.DataFrame));
    PutByte(image, kBase + 6, static_cast<unsigned>(s.CircleFirst));
    PutByte(image, kBase + 7, static_cast<unsigned>(s.CircleLast));
    PutByte(image, kBase + 8, static_cast<unsigned>(s.FramesAddress & 255));
    PutByte(image, kBase + 9, static_cast<unsigned>(s.FramesAddress >> 8));
    PutByte(image, kBase + 10, static_cast<unsigned>(s.FramesLength & 255));
    PutByte(image, kBase + 11, static_cast<unsigned>(s.FramesLength >> 8));
    TOkvSender loaded;
    ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
    // An out-of-range field is not a read failure: the call still returns true and reports the
    // sender as unused through a zero PeriodCount.
    EXPECT_EQ(loaded.PeriodCount, c.used ? 1 : 0);
    EXPECT_EQ(loaded.AgeLimits[3], (TOkvSenderAgeLimit{2, 17})) << "age limits are read either way";
  }
}

TEST(SenderArea, PeriodCountZero) {
  // Reading: nothing but the count is taken.
  std::string image = BlankImage(4096);
  // Filling the header with 0xFF makes any field that is read by mistake differ from the values
  // preset in loaded.
  for (int i = 0; i < 27; ++i) PutByte(image, kBase + i, 0xFF);
  PutByte(image, kBase + 1, 0);
  TOkvSender loaded;
  loaded.BlockLength = 7;
  loaded.AgeLimits[0] = {1, 1};
  ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
  EXPECT_EQ(loaded.PeriodCount, 0);
  EXPECT_EQ(loaded.BlockLength, 7);
  EXPECT_EQ(loaded.AgeLimits[0], (TOkvSenderAgeLimit{1, 1}));
  EXPECT_FALSE(loaded.LogErrors);

  // Writing: all other fields still go out.
  TOkvSender s = InUse();
  s.PeriodCount = 0;
  s.BlockLength = 99;
  s.LogErrors = true;
  s.SkipAfterFail = 5;
  image = BlankImage(4096);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  EXPECT_EQ(ByteOf(image, kBase + 1), 0);
  EXPECT_EQ(ByteOf(image, kBase), 16);
  // SkipAfterFail sits one bit up in this byte, so 5 is stored as 10.
  EXPECT_EQ(ByteOf(image, kBase + 3), 10);
  EXPECT_EQ(ByteOf(image, kBase + 4), 99);
  EXPECT_EQ(WordOf(image, kBase + 8), 2000);
}

TEST(SenderArea, HeaderBitsAndAgeLimits) {
  TOkvSender s = InUse();
  s.Channel = 1;
  s.PauseAfterExchange = true;
  s.SkipUncertainAlarms = true;
  s.Protocol = 1;
  s.FillBlock = true;
  s.AgeLimits[0] = {3, 63};
  s.AgeLimits[1] = {2, 0};  // a zero count is a zero byte whatever the kind
  s.ConnectFrames = {SenderFrame("41")};
  std::string image = BlankImage(4096);
  // The marker bytes lie between the alarm record count and the age limits; the writer has to step
  // over them.
  for (int i = 16; i < 19; ++i) PutByte(image, kBase + i, 0xAA);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  EXPECT_EQ(ByteOf(image, kBase), 0x85);
  EXPECT_EQ(ByteOf(image, kBase + 3), 0x81);
  // An age limit packs its kind into the top two bits and its count into the low six: 3 * 64 + 63
  // = 0xFF.
  EXPECT_EQ(ByteOf(image, kBase + 19), 0xFF);
  EXPECT_EQ(ByteOf(image, kBase + 20), 0);
  for (int i = 16; i < 19; ++i) EXPECT_EQ(ByteOf(image, kBase + i), 0xAA) << "not the sender's bytes";
}

// Each non-empty text gets its own 64-byte record: code, text index bits, format, length, then at
// most 60 bytes of text. Records follow code order and then text index, so the two texts of code 7
// come before code 200.
TEST(SenderArea, AlarmRecords) {
  TOkvSender s = InUse();
  s.DecodeAlarms = true;
  s.ConnectFrames = {SenderFrame("41")};
  s.AlarmDecode[7].Texts[0] = "Авария";
  s.AlarmDecode[7].Formats[0] = 0x12;
  s.AlarmDecode[7].Texts[3] = "ok";
  s.AlarmDecode[7].Formats[3] = 0x34;
  s.AlarmDecode[7].Used = true;
  s.AlarmDecode[200].Texts[1] = std::string(70, 'x');  // longer than its record
  s.AlarmDecode[200].Used = true;
  std::string image = BlankImage(8192);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  // The table starts right behind the frames block, so its address is known only after the write
  // has set FramesLength.
  const int table = 2000 + s.FramesLength;
  EXPECT_EQ(s.AlarmTableAddress, table);
  EXPECT_EQ(s.AlarmRecordCount, 3);
  EXPECT_EQ(WordOf(image, kBase + 12), table);
  EXPECT_EQ(WordOf(image, kBase + 14), 3);
  // The text is stored in Windows-1251, one byte per letter, so six Cyrillic letters have length
  // 06.
  EXPECT_EQ(image.substr(2 * table, 20), "07" "00" "12" "06" "C0E2E0F0E8FF");
  // The text index is split: its low bit is bit 0 and its second bit is bit 7. Index 3 therefore
  // becomes 0x81, while index 1 below is 0x01.
  EXPECT_EQ(image.substr(2 * (table + 64), 12), "078134026F6B");
  // C8 is code 200 and 3C is 60, the length left after cutting the 70-character text.
  EXPECT_EQ(image.substr(2 * (table + 128), 8), "C801003C");
  EXPECT_EQ(ByteOf(image, table + 192), 0) << "the cut text stays inside its record";

  TOkvSender loaded;
  loaded.AlarmDecode[9].Texts[2] = "kept";
  ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
  ASSERT_TRUE(ReadOkvSenderBody(image, loaded));
  EXPECT_EQ(loaded.AlarmDecode[7], s.AlarmDecode[7]);
  EXPECT_EQ(loaded.AlarmDecode[200].Texts[1], std::string(60, 'x'));
  EXPECT_EQ(loaded.AlarmDecode[9].Texts[2], "kept") << "codes not in the table keep their texts";

  // A table that runs off the text ends at its last readable record.
  const std::string cut = image.substr(0, 2 * (table + 64 + 2));
  TOkvSender partial;
  ASSERT_TRUE(ReadOkvSenderHeader(cut, partial, kBase));
  ASSERT_TRUE(ReadOkvSenderBody(cut, partial));
  EXPECT_EQ(partial.AlarmDecode[7].Texts[0], "Авария");
  EXPECT_TRUE(partial.AlarmDecode[7].Texts[3].empty());
  EXPECT_FALSE(partial.AlarmDecode[200].Used);
}

// A frame cut short would be another command on the controller: the record's
// longest texts are written whole, a longer one refuses the area by name.
TEST(SenderArea, TextsLongerThanTheRecordAreRefusedNotCut) {
  TOkvSender s = InUse();
  s.SendFrames = {SenderFrame(std::string(2 * 128, 'A'), std::string(2 * 64, 'B'))};
  std::string image = BlankImage(4096);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  EXPECT_TRUE(SenderFrameLengthRefusals(s).empty());
  EXPECT_EQ(s.FramesLength, 76 + 2 + 9 + 128 + 64);
  // Offset 70 is the pointer of the second section, Send. It leads to that section's pointer
  // table, whose first word is the address of the record.
  const int record = WordOf(image, WordOf(image, 2000 + 70));
  EXPECT_EQ(ByteOf(image, record + 7), 128);
  EXPECT_EQ(ByteOf(image, record + 8 + 128), 64);

  s.ConnectFrames = {SenderFrame("41"), SenderFrame(std::string(2 * 137, 'C'))};
  // Two more hex digits make the answer 65 bytes, one over the limit.
  s.SendFrames[0].Answer += "BB";
  const TOkvSender before = s;
  std::string refused = BlankImage(4096);
  const std::string blank = refused;
  EXPECT_FALSE(WriteOkvSender(refused, s, kBase));
  EXPECT_EQ(s, before) << "the record is not cut";
  EXPECT_EQ(refused, blank);
  // Messages come in section order and number frames from 1, so the valid first Connect frame is
  // passed over and the second is named.
  EXPECT_EQ(SenderFrameLengthRefusals(s),
            (std::vector<std::string>{"Фрейм Connect 2: передача 137 байт, допустимо не больше 128",
                                      "Фрейм Send 1: ответ 65 байт, допустимо не больше 64"}));
}

// Times are two BCD bytes, minutes before hours, and become a fraction of a day: 0x08 and 0x30
// mean 8:30, or 510 / 1440. Invalid digits or ranges read as 0 and do not fail the body.
TEST(SenderArea, TimesOfDay) {
  struct Case {
    int hourByte, minuteByte;
    double expected;  // day fraction
  };
  const Case cases[] = {
      {0x23, 0x59, (23 * 60 + 59) / 1440.0},
      {0x00, 0x00, 0},
      {0x24, 0x00, 0},  // no such hour
      {0x12, 0x60, 0},  // no such minute
      {0x1A, 0x00, 0},  // not BCD
      {0x08, 0x30, (8 * 60 + 30) / 1440.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hourByte * 256 + c.minuteByte);
    TOkvSender s = InUse();
    s.ConnectFrames = {SenderFrame("41")};
    std::string image = BlankImage(4096);
    ASSERT_TRUE(WriteOkvSender(image, s, kBase));
    // Schedule entries are 8 bytes long; ForbidFrom has its minutes at +4 and hours at +5,
    // AllowFrom the same at +6 and +7.
    PutByte(image, 2000 + 8 * 5 + 5, static_cast<unsigned>(c.hourByte));
    PutByte(image, 2000 + 8 * 5 + 4, static_cast<unsigned>(c.minuteByte));
    TOkvSender loaded;
    ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
    ASSERT_TRUE(ReadOkvSenderBody(image, loaded));
    EXPECT_DOUBLE_EQ(loaded.Schedules[5].ForbidFrom, c.expected);
  }
  // Writing takes the time of day of any date-time.
  TOkvSender s = InUse();
  // The 45000 whole days are dropped, and 13:07 is stored as 0x13 and 0x07.
  s.Schedules[0].AllowFrom = 45000 + (13 * 60 + 7) / 1440.0;
  std::string image = BlankImage(4096);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  EXPECT_EQ(ByteOf(image, 2000 + 7), 0x13);
  EXPECT_EQ(ByteOf(image, 2000 + 6), 0x07);
}

TEST(SenderArea, RandomSendersRoundTrip) {
  std::mt19937 rng(1214);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    const TOkvSender original = RandomSender(rng, Uniform(rng, 1536, 30000));
    TOkvSender s = original;
    std::string image = BlankImage(65536);
    ASSERT_TRUE(WriteOkvSender(image, s, kBase));
    TOkvSender loaded;
    ASSERT_TRUE(ReadOkvSenderHeader(image, loaded, kBase));
    // A zero count would mean the header was judged out of range, and the comparison after the
    // body read would then fail without showing why.
    ASSERT_GT(loaded.PeriodCount, 0);
    ASSERT_TRUE(ReadOkvSenderBody(image, loaded));
    EXPECT_EQ(loaded, s);
    // Only the three layout fields are the writer's own.
    TOkvSender expected = original;
    expected.FramesLength = s.FramesLength;
    expected.AlarmTableAddress = s.AlarmTableAddress;
    expected.AlarmRecordCount = s.AlarmRecordCount;
    EXPECT_EQ(s, expected);
  }
}

TEST(SenderArea, DamagedFramesBlocksFailAndLeaveTheRecord) {
  std::mt19937 rng(99);
  TOkvSender s = RandomSender(rng, 2000);
  // Without alarm decoding the frames block alone decides the result; a broken alarm table is
  // tolerated rather than reported.
  s.DecodeAlarms = false;
  std::string image = BlankImage(16384);
  ASSERT_TRUE(WriteOkvSender(image, s, kBase));
  TOkvSender header;
  ASSERT_TRUE(ReadOkvSenderHeader(image, header, kBase));
  const TOkvSender before = header;

  // A pointer table outside the block.
  std::string damaged = image;
  // This is the high byte of the first section's pointer. The new address is at least 0x3000,
  // still inside the 16384-byte image, so it is the block's own bounds that must reject it.
  PutByte(damaged, 2000 + 69, 0x30);
  TOkvSender loaded = header;
  EXPECT_FALSE(ReadOkvSenderBody(damaged, loaded));
  EXPECT_EQ(loaded, before);

  // The block's last record claiming a request that runs past the block.
  damaged = image;
  // Walks back over empty sections to the last one with frames, then takes the last pointer of its
  // table. The search needs at least one frame in the record.
  int last = 3;
  while (ByteOf(image, 2000 + 64 + last) == 0) --last;
  const int count = ByteOf(image, 2000 + 64 + last);
  const int record = WordOf(image, WordOf(image, 2000 + 68 + 2 * last) + 2 * (count - 1));
  PutByte(damaged, static_cast<size_t>(record + 7), 0xFF);
  loaded = header;
  EXPECT_FALSE(ReadOkvSenderBody(damaged, loaded));
  EXPECT_EQ(loaded, before);

  // Every shorter text.
  for (size_t cut = 0; cut < 2 * (2000 + static_cast<size_t>(s.FramesLength)); cut += 5) {
    loaded = header;
    const std::string_view text = std::string_view(image).substr(0, cut);
    if (!ReadOkvSenderBody(text, loaded)) {
      EXPECT_EQ(loaded, before);
    }
    TOkvSender h;
    if (!ReadOkvSenderHeader(text, h, kBase)) {
      EXPECT_EQ(h, TOkvSender{});
    }
  }
  // Random damage anywhere in the block.
  for (int round = 0; round < 2000; ++round) {
    damaged = image;
    for (int k = Uniform(rng, 1, 4); k > 0; --k)
      PutByte(damaged, static_cast<size_t>(2000 + Uniform(rng, 0, s.FramesLength - 1)),
              static_cast<unsigned>(Uniform(rng, 0, 255)));
    loaded = header;
    // Changed bytes may still form a readable block, so success is accepted and only failures are
    // checked for leftovers.
    if (!ReadOkvSenderBody(damaged, loaded)) {
      EXPECT_EQ(loaded, before);
    }
  }
}

// A refused write must leave both the image and the record as they were, so every size has to be
// known to fit before the first byte or layout field is stored.
TEST(SenderArea, WriteRefusesWhatDoesNotFit) {
  struct Case {
    const char* name;
    std::function<void(TOkvSender&)> change;
    size_t imageBytes;
  };
  const Case cases[] = {
      {"256 frames in a section",
       [](TOkvSender& s) { s.SendFrames.assign(256, SenderFrame("41")); }, 65536},
      {"block beyond the text", [](TOkvSender& s) { s.FramesAddress = 4000; }, 4050},
      {"header beyond the text", [](TOkvSender&) {}, 1430},
      {"alarm table beyond the text",
       [](TOkvSender& s) {
         s.DecodeAlarms = true;
         s.AlarmDecode[1].Texts[0] = "x";
       },
       2000 + 76 + 2 + 10 + 10},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvSender s = InUse();
    s.ConnectFrames = {SenderFrame("41")};
    c.change(s);
    const TOkvSender before = s;
    std::string image = BlankImage(c.imageBytes);
    EXPECT_FALSE(WriteOkvSender(image, s, kBase));
    EXPECT_EQ(image, BlankImage(c.imageBytes));
    EXPECT_EQ(s, before);
  }
  // 255 frames still fit.
  TOkvSender s = InUse();
  // The largest count a byte holds gives a block of 76 + 255 * 2 + 255 * 10 = 3136 bytes, well
  // under the 8192 the header reader accepts.
  s.SendFrames.assign(255, SenderFrame("41"));
  std::string image = BlankImage(65536);
  EXPECT_TRUE(WriteOkvSender(image, s, kBase));
}

}  // namespace
