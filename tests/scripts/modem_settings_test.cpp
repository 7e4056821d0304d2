/*
 * Checks how the modem settings travel between a controller image and the values a dialog edits.
 * ModemSettingsFromImage reads an image into a TModemSettingsValues, a test changes some of it,
 * and StoreModemSettings writes it back or returns false with a message and leaves the image as it
 * was. SplitInitStrings, JoinInitStrings and MemoLines are also checked alone, since they turn the
 * stored bytes and the memo text into lines and back. One test goes on through BuildImage and
 * ParseImage to show that a stored result survives a full rebuild.
 */
#include "scripts/modem_settings.h"

#include <gtest/gtest.h>

#include <string>

#include "editions/lk_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// On an LK image these values can be stored again as read: the times are multiples of 50 ms and
// period 12 is within the 24 of unit 2. The journal flag and the pause of 7 are set although the
// extended initialisation is off, so tests can see how such leftovers are treated.
void SampleImage(TOkv33042LKEprom& e) {
  e.ModemChannels = 1;
  e.ModemType = true;
  e.ModemPeriodUnit = 2;
  e.ModemPeriod = 12;
  e.SkipInitWithCD = true;
  e.ModemControlType = false;
  e.ModemSignalActive = true;
  e.TechLevelLow = true;
  e.ModemOffTime = 950;
  e.ModemOnDelay = 1000;
  e.ModemResetDelay = 150;
  e.ModemOffPulse = 200;
  e.ModemOnPulse = 250;
  e.ModemInitDelimiter = 0x0D;
  e.ModemInitDelay = 100;
  e.ModemInitText = "ATZ\rAT&F\r";
  e.ExtendedModemInit = false;
  e.LogModemErrors = true;
  e.ExtendedInitPause = 7;
}

}  // namespace

// Each default is a multiple of 50 no greater than 12750, so it also passes the range check
// StoreModemSettings makes.
TEST(ModemSettings, ControlTypeDefaults) {
  EXPECT_EQ(ControlTypeDefaults(false), (TModemTimes{3500, 10000, 2200, 1500, 2000}));
  EXPECT_EQ(ControlTypeDefaults(true), (TModemTimes{0, 4000, 2200, 0, 0}));
}

TEST(ModemSettings, PeriodMaximumOfEachKind) {
  const int expected[4] = {12, 30, 24, 60};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(ModemPeriodMaximum(k), expected[k]) << kModemPeriodKinds[static_cast<size_t>(k)];
  TOkv33042LKEprom e;
  SampleImage(e);
  e.ModemPeriodUnit = 2;  // "сутки"
  // Reading clamps where storing refuses: 30 is over the 24 of unit 2 and comes out as 24, while a
  // count too large in the values makes StoreModemSettings fail.
  e.ModemPeriod = 30;
  EXPECT_EQ(ModemSettingsFromImage(e).PeriodCount, 24);
}

// The terminator ends a string rather than separating two, so "\r\r" is two empty lines and an
// unended tail still counts as a line. Blanks, quotes and commas stay in the text, and
// Windows-1251 bytes come out as UTF-8.
TEST(ModemSettings, InitStringsSplitAtTheTerminatorOnly) {
  struct Case {
    std::string bytes;
    int terminator;
    std::vector<std::string> lines;
  } cases[] = {
      {"ATZ\rAT&F\r", 0x0D, {"ATZ", "AT&F"}},
      {"", 0x0D, {}},
      {"AT+CSTT=\"my apn\",,\n", 0x0A, {"AT+CSTT=\"my apn\",,"}},
      {"AT E0\rtail", 0x0D, {"AT E0", "tail"}},
      {"\r\r", 0x0D, {"", ""}},
      {"\xcf\xd0\xc8\n", 0x0A, {"ПРИ"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SplitInitStrings(c.bytes, c.terminator), c.lines) << c.bytes;
    // Joining puts a terminator after every line, so only bytes that already end in one come back
    // the same; "AT E0\rtail" would gain a 0x0D. The empty check comes first because back() on an
    // empty string is undefined.
    if (!c.bytes.empty() && c.bytes.back() == static_cast<char>(c.terminator)) {
      EXPECT_EQ(JoinInitStrings(c.lines, c.terminator), c.bytes);
    }
  }
  EXPECT_EQ(JoinInitStrings({"ATZ", "AT&F"}, 0x0D), "ATZ\rAT&F\r");
  EXPECT_EQ(JoinInitStrings({}, 0x0D), "");
  // A character with no Windows-1251 byte is refused, never sent as "?".
  EXPECT_EQ(JoinInitStrings({"ATZ", "AT+CSTT=\"日本\""}, 0x0D), std::nullopt);
  TOkv33042LKEprom image;
  SampleImage(image);
  TModemSettingsValues v = ModemSettingsFromImage(image);
  // With no channel the strings are not stored, so one must be chosen for the bad line to matter.
  v.Channels = 1;
  v.Lines = {"ATZ", "AT+CSTT=\"日本\""};
  std::string message;
  EXPECT_FALSE(StoreModemSettings(v, image, message));
  // The message counts lines from 1 and names only the first character that cannot be encoded.
  EXPECT_EQ(message,
            "Строки инициализации модема нельзя передать как байты: строка 2 «AT+CSTT=\"日本\"»: знака «日» нет "
            "в кодировке Windows-1251");
  TOkv33042LKEprom untouched;
  SampleImage(untouched);
  EXPECT_EQ(ModemSettingsFromImage(image), ModemSettingsFromImage(untouched));
}

// The memo's lines: a break at the end of the text ends the last line, it
// begins no empty one, so "ATZ" and a break store one terminator, not two.
TEST(ModemSettings, AFinalLineBreakOfTheMemoIsNoLine) {
  const struct {
    const char* text;
    std::vector<std::string> lines;
  } cases[] = {
      {"", {}},
      {"ATZ", {"ATZ"}},
      {"ATZ\n", {"ATZ"}},
      {"ATZ\nAT&F", {"ATZ", "AT&F"}},
      {"ATZ\n\nAT&F\n", {"ATZ", "", "AT&F"}},
      {"\n", {""}},
  };
  // Only the final break is dropped: a blank line in the middle stays as an empty string, and "\n"
  // is one empty line where "" is none.
  for (const auto& c : cases) EXPECT_EQ(MemoLines(c.text), c.lines) << c.text;
  EXPECT_EQ(JoinInitStrings(MemoLines("ATZ\n"), 0x0A), "ATZ\n");
}

TEST(ModemSettings, RoundTripStoresEveryField) {
  TOkv33042LKEprom e;
  SampleImage(e);
  const TModemSettingsValues v = ModemSettingsFromImage(e);
  EXPECT_EQ(v.Lines, (std::vector<std::string>{"ATZ", "AT&F"}));
  EXPECT_FALSE(v.LogErrors) << "the journal box reads unchecked without the extended initialisation";
  EXPECT_EQ(v.SkipCycles, 0);
  TOkv33042LKEprom out;
  // Set beforehand so that the last two checks prove the store clears them, not that they were
  // never set.
  out.LogModemErrors = true;
  out.ExtendedInitPause = 7;
  std::string message;
  ASSERT_TRUE(StoreModemSettings(v, out, message)) << message;
  EXPECT_EQ(out.ModemChannels, 1);
  // SampleImage does not set this flag; it follows the channels, on here for 1 and off when 0 is
  // stored.
  EXPECT_TRUE(out.ModemUsed);
  EXPECT_TRUE(out.ModemType);
  EXPECT_EQ(out.ModemPeriodUnit, 2);
  EXPECT_EQ(out.ModemPeriod, 12);
  EXPECT_TRUE(out.SkipInitWithCD);
  EXPECT_FALSE(out.ModemControlType);
  EXPECT_TRUE(out.ModemSignalActive);
  EXPECT_TRUE(out.TechLevelLow);
  EXPECT_EQ(out.ModemOffTime, 950);
  EXPECT_EQ(out.ModemOnDelay, 1000);
  EXPECT_EQ(out.ModemResetDelay, 150);
  EXPECT_EQ(out.ModemOffPulse, 200);
  EXPECT_EQ(out.ModemOnPulse, 250);
  EXPECT_EQ(out.ModemInitDelimiter, 0x0D);
  EXPECT_EQ(out.ModemInitDelay, 100);
  EXPECT_EQ(out.ModemInitText, "ATZ\rAT&F\r");
  EXPECT_FALSE(out.LogModemErrors) << "\"простая\" clears the journal flag the image keeps with \"расширенная\" only";
  EXPECT_EQ(out.ExtendedInitPause, 0) << "and the skip count";
}

// "простая" confirmed over an extended initialisation that logged its errors,
// a line typed: the flag the image keeps with the extended one only goes off
// with it, so the image reads back as written and builds to the same bytes.
TEST(ModemSettings, TheSimpleInitialisationBuildsAFixedPoint) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  lk_images::OneFrameModemInit(e);
  e.LogModemErrors = true;
  e.ExtendedInitPause = 4;
  TModemSettingsValues v = ModemSettingsFromImage(e);
  EXPECT_TRUE(v.LogErrors);
  // LogErrors stays true in the values, so it is the store that has to drop the flag.
  v.ExtendedInit = false;
  v.Lines = {"ATZ"};
  std::string message;
  ASSERT_TRUE(StoreModemSettings(v, e, message)) << message;
  std::string text;
  device.BuildImage(text);
  ASSERT_EQ(device.LastResult().Text, "OK");
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  ASSERT_EQ(back.LastResult().Text, "OK");
  std::string again;
  back.BuildImage(again);
  // The image is hex text with two characters a byte, so byte 1472 begins at character 2944. It is
  // compared first to name the likely culprit; the whole images are compared as a bool, which
  // keeps them out of the failure output.
  EXPECT_EQ(again.substr(2 * 1472, 2), text.substr(2 * 1472, 2)) << "the modem flags byte";
  EXPECT_TRUE(again == text);
}

// The LKX image keeps no modem type: "внешний" is refused there, kept on the LK one.
TEST(ModemSettings, AnExternalModemIsRefusedOnTheLkxImage) {
  TOkv33042LKXEprom lkx;
  TOkv33042LKEprom lk;
  // The cast gives both list elements one pointer type, without which the braced list could not be
  // deduced.
  for (TOkv33042LKEprom* e : {static_cast<TOkv33042LKEprom*>(&lkx), &lk}) {
    SampleImage(*e);
    // Starts as false so that a stored external modem shows as true and a refused one leaves
    // false.
    e->ModemType = false;
    TModemSettingsValues v = ModemSettingsFromImage(*e);
    v.ExternalModem = true;
    std::string message;
    const bool stored = StoreModemSettings(v, *e, message);
    EXPECT_EQ(stored, e == &lk);
    EXPECT_EQ(e->ModemType, e == &lk);
    EXPECT_EQ(message, e == &lk ? "" : kExternalModemNotKept);
  }
}

TEST(ModemSettings, BothChannelBitsAreKeptUntilChanged) {
  TOkv33042LKEprom e;
  SampleImage(e);
  e.ModemChannels = 3;
  const TModemSettingsValues v = ModemSettingsFromImage(e);
  EXPECT_EQ(v.Channels, 3);
  std::string message;
  ASSERT_TRUE(StoreModemSettings(v, e, message));
  EXPECT_EQ(e.ModemChannels, 3);
}

// Succeeds although the modem type, strings and times were changed too: with channel 0 those edits
// are ignored and the image keeps its former values.
TEST(ModemSettings, NoChannelStoresOnlyChannelsAndTec) {
  TOkv33042LKEprom e;
  SampleImage(e);
  TModemSettingsValues v = ModemSettingsFromImage(e);
  v.Channels = 0;
  v.TecLow = false;
  v.ExternalModem = false;
  v.Lines = {"ATH"};
  v.Times = ControlTypeDefaults(true);
  std::string message;
  ASSERT_TRUE(StoreModemSettings(v, e, message));
  EXPECT_EQ(e.ModemChannels, 0);
  EXPECT_FALSE(e.ModemUsed);
  EXPECT_FALSE(e.TechLevelLow);
  EXPECT_TRUE(e.ModemType);
  EXPECT_EQ(e.ModemInitText, "ATZ\rAT&F\r");
  EXPECT_EQ(e.ModemOffTime, 950);
}

// Both values differ from the sample's true and 7, so they must come from the edited settings and
// not from what the image held.
TEST(ModemSettings, ExtendedStoresJournalAndSkipCount) {
  TOkv33042LKEprom e;
  SampleImage(e);
  TModemSettingsValues v = ModemSettingsFromImage(e);
  v.ExtendedInit = true;
  v.LogErrors = false;
  v.SkipCycles = 3;
  std::string message;
  ASSERT_TRUE(StoreModemSettings(v, e, message));
  EXPECT_TRUE(e.ExtendedModemInit);
  EXPECT_FALSE(e.LogModemErrors);
  EXPECT_EQ(e.ExtendedInitPause, 3);
}

TEST(ModemSettings, RefusalsLeaveTheImageAlone) {
  TOkv33042LKEprom original;
  SampleImage(original);
  // Each case breaks one rule: 48 letters and a terminator make 49 bytes for a room of 48, 12800
  // is one step past 12750, 2230 lies between 2200 and 2250, 75 between 50 and 100, and 13 exceeds
  // the 12 of kind 0.
  struct Case {
    const char* what;
    void (*change)(TModemSettingsValues&);
  } cases[] = {
      {"49 bytes of strings", [](TModemSettingsValues& v) { v.Lines = {std::string(48, 'A')}; }},
      {"time above 12750", [](TModemSettingsValues& v) { v.Times.OffTime = 12800; }},
      {"negative delay", [](TModemSettingsValues& v) { v.StringDelay = -50; }},
      {"time between two steps", [](TModemSettingsValues& v) { v.Times.OnDelay = 2230; }},
      {"delay between two steps", [](TModemSettingsValues& v) { v.StringDelay = 75; }},
      {"count beyond the kind", [](TModemSettingsValues& v) { v.PeriodKind = 0, v.PeriodCount = 13; }},
  };
  for (const auto& c : cases) {
    TOkv33042LKEprom e;
    SampleImage(e);
    TModemSettingsValues v = ModemSettingsFromImage(e);
    // A valid change beside the bad one: a store that wrote fields while still checking would
    // leave TechLevelLow false.
    v.TecLow = false;
    c.change(v);
    std::string message;
    EXPECT_FALSE(StoreModemSettings(v, e, message)) << c.what;
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_TRUE(e.TechLevelLow) << c.what;
    EXPECT_EQ(e.ModemInitText, original.ModemInitText) << c.what;
    EXPECT_EQ(e.ModemOffTime, original.ModemOffTime) << c.what;
  }
  // A time is named as the dialog names it, in milliseconds, with its steps.
  {
    TOkv33042LKXEprom e;
    SampleImage(e);
    TModemSettingsValues v = ModemSettingsFromImage(e);
    v.ExternalModem = false;  // the LKX image keeps no external modem, which would be refused first
    v.Times.OnDelay = 2230;
    std::string message;
    EXPECT_FALSE(StoreModemSettings(v, e, message));
    EXPECT_EQ(message, "«пауза после включения (мс):» 2230 мс не хранится: допустимо от 0 до 12750 мс через 50 мс");
  }
  // 47 characters and the terminator fill the room exactly.
  TOkv33042LKEprom e;
  SampleImage(e);
  TModemSettingsValues v = ModemSettingsFromImage(e);
  v.Lines = {std::string(47, 'A')};
  std::string message;
  EXPECT_TRUE(StoreModemSettings(v, e, message)) << message;
  EXPECT_EQ(e.ModemInitText.size(), 48u);
  // Cyrillic counts in bytes of the controller's code page, not UTF-8 bytes.
  v.Lines = {std::string("ПРИВЕТ") + std::string(41, 'A')};
  // Six Cyrillic letters and 41 Latin ones are 47 bytes, 48 with the terminator; counted in UTF-8
  // they would be 54 and be refused.
  EXPECT_TRUE(StoreModemSettings(v, e, message)) << message;
}
