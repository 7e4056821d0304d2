// The service tools' rules without a controller: the daily-correction codec,
// the drift rule, the edit's time, the standard transition moments, the echo
// mask and the modem answers' parsers.
#include <gtest/gtest.h>

#include <string>

#include "controller/date_time.h"
#include "editions/okv33042_lk_eprom.h"
#include "service/modem_test.h"
#include "service/pass_through_modes.h"
#include "service/timer_core.h"
#include "service/transitions.h"
#include "service/update_journal.h"
#include "controller/moment.h"

namespace {

// Checks pure functions with tables of inputs and exact results, so no link or simulator is set up
// and the tests can run in any order. Numbers are packed into bytes and masks, moments are parsed,
// formatted and moved to Sundays, and modem answers are picked apart as raw text. Several
// functions return an optional, and the tests keep an empty result apart from a valid zero or
// false.
TEST(DailyCorrection, TwoSignedBytesOfDivAndModBy23) {
  struct Case {
    int V;
    uint8_t Div, Mod;
  };
  // Division truncates toward zero, so both bytes carry the sign of the value: 500 = 21 * 23 + 17
  // gives 15 11, and -500 gives -21 and -17, that is EB EF. Rounding down instead would turn -1
  // into -1 and 22 rather than 00 FF.
  for (const Case& c : {Case{500, 0x15, 0x11}, Case{-500, 0xEB, 0xEF}, Case{1500, 0x41, 0x05},
                        Case{-1500, 0xBF, 0xFB}, Case{22, 0x00, 0x16}, Case{-1, 0x00, 0xFF}, Case{0, 0, 0}}) {
    const auto bytes = TOkv33042LKEprom::EncodeDailyCorrection(c.V);
    EXPECT_EQ(bytes[0], c.Div) << c.V;
    EXPECT_EQ(bytes[1], c.Mod) << c.V;
    EXPECT_EQ(TOkv33042LKEprom::DecodeDailyCorrection(bytes), c.V);
  }
  // Bytes no window wrote still read as the controller would: 00 05 is 5.
  EXPECT_EQ(TOkv33042LKEprom::DecodeDailyCorrection({0x00, 0x05}), 5);
}

TEST(DailyCorrection, DriftInWholeSecondsTimes100UpTo1896) {
  const TDateTime device = Moment(2024, 6, 15, 12, 0, 0);
  struct Case {
    double Seconds;
    std::optional<int> V;
  };
  // 18 seconds give 1800, but 19 would give 1900, over the limit of 1896, and yield no value
  // rather than a clamped one. Fractions are cut toward zero before the multiplication, so 3.9
  // gives 300 and not 390.
  for (const Case& c : {Case{18, 1800}, Case{-18, -1800}, Case{19, std::nullopt}, Case{-19, std::nullopt},
                        Case{0.6, 0}, Case{3.9, 300}, Case{-3.9, -300}}) {
    EXPECT_EQ(DriftCorrection(device + c.Seconds * kOneSecond, device), c.V) << c.Seconds;
  }
}

TEST(ClockEdit, TimeFromItsFixedPositions) {
  EXPECT_EQ(ParseEditedTime("15.06.2024 12:30:05"), Moment(2024, 6, 15, 12, 30, 5));
  EXPECT_EQ(FormatDeviceTime(Moment(2024, 6, 5, 7, 8, 9)), "05.06.2024 07:08:09");
  // The PC form has two spaces between date and time, the device form one.
  EXPECT_EQ(FormatPcTime(Moment(2024, 6, 5, 7, 8, 9)), "05.06.2024  07:08:09");
  // Refused in turn: a day the month lacks, month 13, hour 24, minute 60, a letter among digits,
  // missing seconds, a space in place of a leading zero, and an empty text.
  for (const char* bad : {"31.02.2024 10:00:00", "15.13.2024 10:00:00", "15.06.2024 24:00:00", "15.06.2024 10:60:00",
                          "1a.06.2024 10:00:00", "15.06.2024 10:00:", " 5.06.2024 10:00:00", ""})
    EXPECT_FALSE(ParseEditedTime(bad)) << bad;
}

TEST(Transitions, StandardMomentsOfTheYear) {
  // The last Sundays of March and October. Both months have 31 days, so that is the first Sunday
  // on or after the 25th.
  EXPECT_EQ(YearStandardMoments(2025).Summer, Moment(2025, 3, 30, 2));
  EXPECT_EQ(YearStandardMoments(2025).Winter, Moment(2025, 10, 26, 3));
  EXPECT_EQ(YearStandardMoments(2026).Summer, Moment(2026, 3, 29, 2));
  EXPECT_EQ(YearStandardMoments(2026).Winter, Moment(2026, 10, 25, 3));
  // 25 March 2026 is a Wednesday, so the early rule does not move it to a Sunday; 25 October is a
  // Sunday already, and both rules agree on it.
  EXPECT_EQ(EarlyStandardMoments(2026).Summer, Moment(2026, 3, 25, 2));
  EXPECT_EQ(EarlyStandardMoments(2026).Winter, Moment(2026, 10, 25, 3));
  // A Sunday is its own next Sunday; the time of day is dropped.
  EXPECT_EQ(NextSundayFrom(Moment(2026, 10, 25, 13)), Moment(2026, 10, 25));
  EXPECT_EQ(NextSundayFrom(Moment(2026, 10, 26)), Moment(2026, 11, 1));
  EXPECT_EQ(NextSundayFrom(Moment(1899, 12, 30)), Moment(1899, 12, 31)) << "day 0, a Saturday";
}

// This year's record keeps one year byte: whatever it cannot hold as chosen
// is refused with the date named, never stored changed.
TEST(Transitions, WhatThisYearsRecordCanHold) {
  struct Row {
    bool SummerOn, WinterOn;
    TDateTime Summer, Winter;
    const char* Refusal;  // a part of the message; "" when the record holds them
  };
  // With both moments on, winter must fall in summer's year, which may be later than the current
  // one; winter alone must fall in the current year, 2026 here. Summer alone brings its own year,
  // within 2000 to 2099. The repeated rows look for different parts of the same message.
  const Row rows[] = {
      {true, true, Moment(2026, 3, 29, 2), Moment(2026, 10, 25, 3), ""},
      {true, true, Moment(2026, 3, 29, 2), Moment(2027, 1, 1, 3), "01.01.2027"},
      {true, true, Moment(2026, 3, 29, 2), Moment(2027, 1, 1, 3), "2026 (год перехода на летнее время)"},
      {false, true, 0, Moment(2028, 2, 29, 3), "29.02.2028"},
      {false, true, 0, Moment(2028, 2, 29, 3), "(текущий год"},
      {false, true, 0, Moment(2026, 12, 31, 3), ""},
      {true, false, Moment(2027, 3, 28, 2), 0, ""},
      {true, true, Moment(2027, 3, 28, 2), Moment(2027, 10, 31, 3), ""},
      {true, false, Moment(2100, 3, 28, 2), 0, "с 2000 по 2099"},
      {true, false, Moment(1999, 3, 28, 2), 0, "28.03.1999"},
      {false, false, 0, 0, ""},
  };
  for (const Row& row : rows) {
    const std::string refusal = YearTransitionsRefusal(row.SummerOn, row.WinterOn, row.Summer, row.Winter, 2026);
    // An empty text is found in any string, so rows that expect no refusal need an exact
    // comparison.
    if (*row.Refusal == 0)
      EXPECT_EQ(refusal, "");
    else
      EXPECT_NE(refusal.find(row.Refusal), std::string::npos) << refusal;
  }
  // With both moments off the current year is still checked, and 2100 is out of range.
  EXPECT_NE(YearTransitionsRefusal(false, false, 0, 0, 2100), "");
}

TEST(EchoMode, MaskOfTheChosenChannels) {
  TEchoChoice choice;
  EXPECT_EQ(EchoChannelMask(choice), 0x100) << "extra channel only by default";
  EXPECT_EQ(EchoTimeOutUnits(choice.TimeOutSeconds), 12000);
  choice.Extra = false;
  choice.Main = true;
  choice.Coprocessors[1] = true;
  choice.CoprocessorChannels[2] = true;
  // A4 is bits 2, 5 and 7, one for each of the three choices; bit 8 is gone with the extra
  // channel.
  EXPECT_EQ(EchoChannelMask(choice), 0xA4);
  EXPECT_EQ(EchoTimeOutUnits(0), 20);
  // There are 20 units to a second. Zero is raised to one second, and 5000 is cut to 3276, whose
  // 65520 units still fit in 16 bits; 3277 would not.
  EXPECT_EQ(EchoTimeOutUnits(5000), 3276 * 20);
}

TEST(ModemAnswers, RegistrationOperatorAndSignal) {
  EXPECT_EQ(ParseRegistration("AT+CREG?\r\r\n+CREG: 0,1\r\n\r\nOK\r\n"), true);
  EXPECT_EQ(ParseRegistration("\r\n+CREG: 0,5\r\n\r\nOK\r\n"), false) << "only state 1 counts, not roaming";
  EXPECT_EQ(ParseRegistration("\r\n+CREG: 0,0\r\n\r\nOK\r\n"), false);
  EXPECT_EQ(ParseRegistration("\r\n+CREG: 0,2\r\n"), false);
  // Without the second number the state is unknown, which is no value, not false.
  EXPECT_EQ(ParseRegistration("\r\n+CREG: 1\r\n\r\nOK\r\n"), std::nullopt);

  EXPECT_EQ(ParseOperator("\r\n+COPS: 0,0,\"MTS RUS\"\r\n\r\nOK\r\n"), "\"MTS RUS\"");
  EXPECT_EQ(ParseOperator("+COPS: 0,0,\"Tele2\""), "\"Tele2\"") << "no CR: to the end";
  EXPECT_EQ(ParseOperator("\r\n+COPS: 0\r\n"), std::nullopt);

  EXPECT_EQ(ParseSignalLevel("\r\n+CSQ: 17,99\r\n\r\nOK\r\n"), "17");
  EXPECT_EQ(ParseSignalLevel("\r\n+CSQ: 5,0\r\n"), "5");
  EXPECT_EQ(ParseSignalLevel("\r\n+CSQ: xx,99\r\n"), std::nullopt);
  // The level is taken only when a comma follows it, so a lone number is refused.
  EXPECT_EQ(ParseSignalLevel("\r\n+CSQ: 17\r\n"), std::nullopt);

  EXPECT_EQ(ModemPortBaudRate(5), 9600);
  EXPECT_EQ(ModemPortBaudRate(15), 50);
  // An index past the table's last rate gives 0, so callers can tell it from a real speed.
  EXPECT_EQ(ModemPortBaudRate(16), 0);
}

}  // namespace

// The suite keeps this line in its journal: the code in lower-case
// hexadecimal, as the journal's readers have always found it.
TEST(UpdateJournal, StartLineHasTheCodeInLowerCase) {
  // The code is padded to eight digits, and the block number is printed as passed, not counted
  // from one.
  EXPECT_EQ(UpdateStartJournalText(4321, 0xBEEF, 3),
            "Обновление кода регистратора №4321 c кодом 0000beef, начиная с блока №3");
}
