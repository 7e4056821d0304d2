// The terminal's and the emulation window's rules: test frames, the checksum
// catalogue, inserting a checksum, the input line's bytes and format switch,
// 7E1, macro captions, log text and placement, emulation-mode requests and
// period, and the watch window's reading of an "F9" reply.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controller/value_codec.h"
#include "scripts/emulation_rules.h"
#include "scripts/terminal_rules.h"

namespace {

std::string H(const std::string& bytes) { return BytesToHex(bytes); }

TEST(TerminalTestFrames, EveryItemBuildsItsFrame) {
  struct Case {
    TTestFrameKind kind;
    long long address;
    bool okvBinary;
    bool binary;
    std::string data;  // hex for BIN, the text for ASCII
  };
  const std::vector<Case> cases = {
      {TTestFrameKind::Okv, 1, false, false, "/01000A!0B"},
      {TTestFrameKind::Okv, 27, true, true, "1B011B1B000AEE1B00"},
      {TTestFrameKind::Mercury230, 0, false, true, "000001B0"},
      {TTestFrameKind::Mercury200, 0x01020304, false, true, "0102030428" + H(std::string("\x04\x72", 0))},
      {TTestFrameKind::Psc, 5, false, true, H("#00548157R13\r")},
      {TTestFrameKind::SetCs, 0x12, false, true, "1200ED"},
      {TTestFrameKind::Ce68, 42, false, false, "/?42!"},
  };
  for (const Case& c : cases) {
    const TTestFrame f = MakeTestFrame(c.kind, c.address, c.okvBinary, "48157");
    EXPECT_EQ(f.Binary, c.binary) << c.data;
    if (c.kind == TTestFrameKind::Mercury200) {
      EXPECT_EQ(H(f.Data).substr(0, 10), "0102030428");
      EXPECT_EQ(f.Data.size(), 7u);
    } else {
      EXPECT_EQ(f.Binary ? H(f.Data) : f.Data, c.data);
    }
  }
  // The CRC variant of the SET test carries the same CRC as Mercury 230.
  EXPECT_EQ(H(MakeTestFrame(TTestFrameKind::SetCrc, 0, false, "").Data), "000001B0");
  EXPECT_EQ(NetNumMaximum(0), 255);
  EXPECT_EQ(NetNumMaximum(3), 999);
  EXPECT_EQ(NetNumMaximum(1), 2147483647);
}

TEST(TerminalChecksums, CatalogueOfTheCheckString) {
  const std::vector<TChecksumRow> rows = ChecksumCatalogue("123456789");
  // Lower case as the catalogue prints them ("%.2x"); only the PSC sum is upper case.
  const std::vector<std::string> expected = {"ce", "4b37", "73", "31c3", "a1", "c7", "21cf02", "DD"};
  ASSERT_EQ(rows.size(), expected.size());
  for (size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(rows[k].Text, expected[k]) << rows[k].Caption;
  EXPECT_EQ(ChecksumCatalogue("ab")[2].Text, "00");  // fewer than 3 bytes
  EXPECT_EQ(ReverseDigitPairs("4B37"), "374B");
  EXPECT_EQ(ReverseDigitPairs("21CF02"), "02CF21");
  EXPECT_EQ(ReverseDigitPairs("CE"), "CE");
  EXPECT_EQ(OkvAsciiChecksumMessage("01000A"), "CS Okv ASCII 0b");
}

TEST(TerminalChecksums, InsertingIntoTheInputLine) {
  struct Case {
    std::string line;
    int selStart, selLength;
    std::string cs;
    std::string text;
  };
  const std::vector<Case> cases = {
      {"0102", 0, 0, "4b37", "01024b37"},            // appended
      {"01 02", 0, 0, "4b37", "01 02 4b 37"},        // spaced line: spaced checksum after a space
      {"01 02 ", 0, 0, "ce", "01 02 ce"},            // already ends in a space
      {"01 02 03", 0, 3, "ce", "01 ce 02 03"},       // selection ends in a space: trailing space
      {"01 02 03", 0, 2, "ce", "01 ce 02 03"},       // a space follows: leading space
      {"010203", 0, 2, "ce", "01ce0203"},            // inserted after the selection
  };
  for (const Case& c : cases) {
    const TLineEdit e = InsertChecksumText(c.line, c.selStart, c.selLength, c.cs);
    EXPECT_EQ(e.Text, c.text) << c.line << " " << c.selLength;
    if (c.selLength > 0) {
      EXPECT_EQ(e.SelStart, c.selStart);
      EXPECT_EQ(e.SelLength, c.selLength);
    }
  }
}

TEST(TerminalInput, BytesFormatsParityAndMacros) {
  EXPECT_EQ(TerminalSendBytes("AT", false), "AT\r\n");
  EXPECT_EQ(TerminalSendBytes("Ок", false), "\xCE\xEA\r\n");  // one byte a character, Windows-1251
  EXPECT_EQ(TerminalSendBytes(" 01 02\t03 ", true), std::string("\x01\x02\x03", 3));
  // No byte string: refused whole, never cut at the first bad pair or given stand-in bytes.
  EXPECT_EQ(TerminalSendBytes(" 01 02 zz 03 ", true), std::nullopt);
  EXPECT_EQ(TerminalSendBytes("010", true), std::nullopt);
  EXPECT_EQ(TerminalSendBytes("日本", false), std::nullopt);
  // All 256 bytes keep their values through the line's text.
  std::string all;
  for (int b = 0; b < 256; ++b) all.push_back(static_cast<char>(b));
  EXPECT_EQ(TerminalLineBytes(TerminalLineText(all, false), false), all);
  EXPECT_EQ(ConvertTerminalInput(ConvertTerminalInput(H(all), false), true), H(all));
  EXPECT_EQ(H(Make7E1(std::string("\x31\x33\xB1", 3))), "B133B1");
  EXPECT_EQ(Strip7E1("\xB1\x33"), "13");
  EXPECT_EQ(TerminalChannelByte(3, 2), 7 | 0x80);
  EXPECT_EQ(TerminalChannelByte(4, 0), 6);
  EXPECT_EQ(ConvertTerminalInput("AT", true), "4154");
  EXPECT_EQ(ConvertTerminalInput("41 54", false), "AT");
  EXPECT_EQ(ConvertTerminalInput("zz", false), "zz");  // no bytes: unchanged
  EXPECT_EQ(ConvertTerminalInput("41 4", false), "41 4");
  EXPECT_EQ(ConvertTerminalInput("41 B1 FF 42", false), "A\u00B1\u044F" "B");
  EXPECT_EQ(ConvertTerminalInput("A\u00B1\u044F" "B", true), "41B1FF42");
  EXPECT_EQ(MacroCaption(3, "R&D"), "3 R&&D");
  EXPECT_EQ(MacroTextFromCaption("3 R&&D 1"), "R&D 1");
  EXPECT_EQ(MacroTextFromCaption(MacroCaption(10, "")), "");
}

// A line that is no byte string is refused in the words of every typed byte
// field: the line, its text and the character at fault; a line the terminal
// sends is refused by none.
TEST(TerminalInput, ARefusalNamesTheLineItsTextAndTheCharacter) {
  const std::string head = "Строку нельзя передать как байты: «Отправка» ";
  const std::string pairs = " (нужны пары шестнадцатеричных цифр, пробелы допускаются)";
  struct TRow {
    const char* Line;
    bool Binary;
    std::string Refusal;
  };
  const TRow rows[] = {
      {"Отчёт м²", false, head + "«Отчёт м²»: знака «²» нет в кодировке Windows-1251"},
      {"AT+CSTT=\"日本\"", false, head + "«AT+CSTT=\"日本\"»: знака «日» нет в кодировке Windows-1251"},
      {"01 02 zz 03", true, head + "«01 02 zz 03»: знак «z» не шестнадцатеричная цифра" + pairs},
      {"01 Ж2", true, head + "«01 Ж2»: знак «Ж» не шестнадцатеричная цифра" + pairs},
      {"010", true, head + "«010»: нечётное число шестнадцатеричных цифр" + pairs},
      {"Ок\t$1", false, ""},
      {" 01 02\t03 ", true, ""},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Line);
    EXPECT_EQ(TerminalLineRefusal(row.Line, row.Binary), row.Refusal);
    EXPECT_EQ(TerminalSendBytes(row.Line, row.Binary).has_value(), row.Refusal.empty());
  }
}

// ------------------------------------------------------------------ emulation window

TEST(EmulationLog, PortDataTextAndLinePlacement) {
  EXPECT_EQ(PortDataText(std::string("ab\x01\r\n", 5), false, false), "ab$01\r\n");
  EXPECT_EQ(PortDataText("ab\r\n", false, true), "ab$0D$0A");
  EXPECT_EQ(PortDataText("\x0D\x1B", true, false), "0D1B");
  EXPECT_EQ(PortDataText("\xCE\xEA", false, false), "Ок");

  // Two letters and CR LF end the line; the next piece starts a new one.
  TEmulationLog log;
  log.Append("AT", 0x0000FF, true, false);
  log.Append(PortDataText("ok\r\n", false, false), 0x008000, false, false);
  log.Append("next", 0x008000, false, false);
  EXPECT_EQ(log.PlainText(), "AT\nok\nnext");
  // Shown as "$0D$0A", they continue the line.
  log.Clear();
  log.Append("AT", 0x0000FF, true, false);
  log.Append(PortDataText("ok\r\n", false, true), 0x008000, false, false);
  log.Append("next", 0x008000, false, false);
  EXPECT_EQ(log.PlainText(), "AT\nok$0D$0Anext");
  ASSERT_EQ(log.Lines().size(), 2u);
  EXPECT_EQ(log.Lines()[0][0].Colour, 0x0000FFu);
  EXPECT_EQ(log.Lines()[1].size(), 2u);

  // Empty lines of port data are dropped when asked.
  log.Clear();
  log.Append("a\r\n\r\n\r\nb", 0x008000, true, true);
  EXPECT_EQ(log.PlainText(), "a\nb");
}

TEST(EmulationRequests, AnswersAndBounds) {
  TEmulationRequests r;
  const std::string now("\x1B\x01\xFF\x00\x09\x00\x05\x00\x03\x0F\x1B\x00", 12);
  EXPECT_EQ(r.Add(now), TEmulationAnswer::Now);  // one whole piece: at once
  EXPECT_FALSE(r.Collecting());
  EXPECT_EQ(r.Add("noise"), TEmulationAnswer::None);
  EXPECT_FALSE(r.Collecting());
  const std::string later("\x1B\x01\xFF\x00\x2B\x2B\x1B\x00", 8);
  EXPECT_EQ(r.Add(later.substr(0, 3)), TEmulationAnswer::None);
  EXPECT_TRUE(r.Collecting());
  EXPECT_EQ(r.Add(later.substr(3)), TEmulationAnswer::Delayed);
  EXPECT_EQ(r.Add(std::string("\x1B\x01\x02\x1B\x00", 5)), TEmulationAnswer::None);  // unknown: cleared
  EXPECT_EQ(r.Size(), 0u);
  r.Add("\x1B");
  for (int k = 0; k < 100; ++k) r.Add(std::string(100, 'x'));
  EXPECT_LE(r.Size(), kEmulationRequestLimit + 100);
  EXPECT_EQ(H(EmulationAnswerNow()), "1B0100FF0003FFFFFFFC1B00");

  EXPECT_EQ(EmulationPeriodMinutes(2, 5), 60);
  EXPECT_EQ(EmulationPeriodMinutes(3, 4), 15);
  EXPECT_EQ(EmulationPeriodMinutes(3, 0), 0);
  const double day = 45000.0;
  EXPECT_TRUE(EmulationRunDue(day + 10.0 / 1440, 0, 15));
  EXPECT_FALSE(EmulationRunDue(day + 20.0 / 1440, day + 16.0 / 1440, 15));  // started in this period
  EXPECT_TRUE(EmulationRunDue(day + 31.0 / 1440, day + 16.0 / 1440, 15));
}

TEST(SenderWatch, F9ReplyReadsIntoTheLabels) {
  std::string reply(52, '\0');
  reply[2] = 9;  // base 1: 9 blocks, block 3, record 7
  reply[3] = 3;
  reply[4] = 7;
  const char start[6] = {0x26, 0x12, 0x14, 0x09, 0x30, 0x05};
  for (int k = 0; k < 6; ++k) reply[static_cast<size_t>(36 + k)] = start[k];
  reply[44] = static_cast<char>(0x00 | 1);  // Connect, frame index 1
  reply[45] = 2;
  reply[46] = 1;
  reply[48] = 1;
  reply[49] = static_cast<char>(0xC0 | 2);
  reply[51] = 3;
  EXPECT_FALSE(DecodeF9(reply.substr(0, 51)));  // short replies count as failed
  const auto state = DecodeF9(reply);
  ASSERT_TRUE(state);
  std::array<int, 8> max{};
  max[0] = 100;
  const TSenderSpyTexts t = SenderSpyTexts(*state, max);
  EXPECT_EQ(t.Enabled, "разрешена, активна");
  EXPECT_EQ(t.Fase, "Секция Connect, фрейм 2, фаза \"прием ответа\", осталось попыток: 1");
  EXPECT_EQ(t.LastData, "Дата/время начала последней рассылки: 14.12.26 09:30:05");
  EXPECT_EQ(t.LastError, "Последняя ошибка во фрейме 3 секции \"Break\"");
  EXPECT_EQ(t.Bases[0], "БД 1: запись 7 из 100, блок 3 из 9");
  EXPECT_EQ(t.Bases[7], "БД 8 не рассылается");

  // Connect frame 2 with 3 attempts and 1 left: retry 2.
  TOkvSender sender;
  sender.ConnectFrames.resize(2);
  sender.ConnectFrames[1].Repeats = 3;
  EXPECT_EQ(SpyRetryNumber(sender, state->Section, state->Frame, state->AttemptsLeft), 2);
  EXPECT_EQ(SpyRetryNumber(sender, 1, 0, 4), 4);  // the copy lacks the frame
}

// The controller reports the sender's bases by slot: slot 0 is base 1.
TEST(SenderWatch, EachBaseShowsTheFiguresOfItsSlot) {
  std::string reply(52, '\0');
  reply[2] = 9;  // slot 0: 9 blocks, block 3, record 7
  reply[3] = 3;
  reply[4] = 7;
  reply[46] = 0x01;  // slot 0 is being sent
  const auto state = DecodeF9(reply);
  ASSERT_TRUE(state);
  std::array<int, 8> max{};
  max[0] = 100;
  const TSenderSpyTexts t = SenderSpyTexts(*state, max);
  EXPECT_EQ(t.Bases[0], "БД 1: запись 7 из 100, блок 3 из 9");
  EXPECT_EQ(t.Bases[1], "БД 2 не рассылается");
}

}  // namespace
