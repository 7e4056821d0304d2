/*
 * Checks what happens when typed text goes into one cell of a frame table and is read back. A
 * setter for route, sender, modem or alarm records turns the text into a stored field and answers
 * Stored or Refused, and the matching text function shows that field again. A refusal has to leave
 * the record as it was, and time cells also have functions that word the reason. The later tests
 * send a typed command through the image writer and reader, so the bytes in the image are compared
 * with the text, not just the field in memory.
 */
#include "scripts/frame_cells.h"

#include <gtest/gtest.h>

#include <string>

#include "common/hex_text.h"
#include "controller/area_models.h"

namespace {

// One row: the text typed into a column, the answer expected from the setter and the text the cell
// then shows. In a refused row shown is the value held before the typing, so a setter that refuses
// but still writes fails the test.
struct EntryCase {
  int column;
  const char* typed;
  TCellEntry entry;
  const char* shown;  // the cell afterwards
};

}  // namespace

TEST(RouteFrameCells, EntryAndDisplay) {
  // Times are stored in steps of 50 ms. 819150 / 50 = 16383 is the largest number 14 bits hold and
  // 3276750 / 50 = 65535 the largest 16 bits hold, hence the two ceilings. Text that is no number
  // is refused in a time cell but becomes 0 in Repeats and Limiter. Limiter is read as hex, so
  // "100" means 256 and does not fit its byte.
  const EntryCase cases[] = {
      {route_cell::Timeout, "125", TCellEntry::Stored, "100"},  // midway: the lower 50 ms step
      {route_cell::Timeout, "149", TCellEntry::Stored, "150"},  // the nearest step, as a spin edit takes it
      {route_cell::Timeout, "abc", TCellEntry::Refused, "100"},  // no number: refused, never 0
      {route_cell::Timeout, "-50", TCellEntry::Refused, "100"},
      {route_cell::Timeout, "819150", TCellEntry::Stored, "819150"},
      {route_cell::Timeout, "819200", TCellEntry::Refused, "100"},  // 16384 units do not fit 14 bits
      {route_cell::Pause, "3276750", TCellEntry::Stored, "3276750"},
      {route_cell::Pause, "3276800", TCellEntry::Refused, "100"},
      {route_cell::Repeats, "255", TCellEntry::Stored, "255"},
      {route_cell::Repeats, "256", TCellEntry::Refused, "1"},
      {route_cell::Repeats, "x", TCellEntry::Stored, "0"},
      {route_cell::Limiter, "0d", TCellEntry::Stored, "0D"},
      {route_cell::Limiter, "zz", TCellEntry::Stored, "00"},
      {route_cell::Limiter, "100", TCellEntry::Refused, "FF"},
      {route_cell::Break, "0", TCellEntry::Stored, "1"},
      {route_cell::Break, "1", TCellEntry::Stored, "1"},
      {route_cell::Break, "text", TCellEntry::Stored, "1"},
      {route_cell::Break, "7", TCellEntry::Stored, "7"},
      {route_cell::Break, "256", TCellEntry::Stored, "256"},  // stores 255, no jump
      {route_cell::Break, "257", TCellEntry::Refused, "1"},
      {route_cell::Format, "8E1", TCellEntry::Stored, "8E1"},
      {route_cell::Format, "8S1", TCellEntry::Refused, "8N1"},  // two bits in the record
      {route_cell::Speed, "38400", TCellEntry::Stored, "38400"},
      {route_cell::Speed, "12345", TCellEntry::Refused, "9600"},
      {route_cell::Interval, "50", TCellEntry::Stored, "50"},
      {route_cell::Request, "AT$0D", TCellEntry::Stored, "AT$0D"},
      {route_cell::Answer, "Ок$0D", TCellEntry::Stored, "Ок$0D"},  // Cyrillic travels as Windows-1251
      {route_cell::Comment, "x", TCellEntry::Refused, ""},
  };
  // The Break cell counts from 1 while the field counts from 0: "256" is stored as 255, "257"
  // would need 256 and is refused, and both "0" and plain text end up as frame 1.
  for (const EntryCase& c : cases) {
    TOkvRouteFrame f;
    // These are the values the refused rows expect to see again: format 0 reads 8N1, speed code 5
    // reads 9600, 2 steps read 100 ms and limiter 255 reads FF. A new frame for each row keeps the
    // rows independent of their order.
    f.Format = 0;
    f.SpeedCode = 5;
    f.Timeout = 2;
    f.Pause = 2;
    f.Repeats = 1;
    f.Limiter = 255;
    EXPECT_EQ(SetRouteFrameCell(f, c.column, c.typed, false), c.entry) << c.column << " " << c.typed;
    EXPECT_EQ(RouteFrameCellText(f, c.column, false), c.shown) << c.column << " " << c.typed;
  }
}

TEST(RouteFrameCells, BytesFollowTheHexSwitchAndTheirLimit) {
  TOkvRouteFrame f;
  // The final false turns the hex switch off, so the text is read as characters with $XX escapes.
  // The field itself holds hex digits, two to a byte, whichever way the switch stands.
  ASSERT_EQ(SetRouteFrameCell(f, route_cell::Request, "AT$0D", false), TCellEntry::Stored);
  EXPECT_EQ(f.Request, "41540D");
  EXPECT_EQ(RouteFrameCellText(f, route_cell::Request, true), "41540D");
  ASSERT_EQ(SetRouteFrameCell(f, route_cell::Answer, "Ок", false), TCellEntry::Stored);
  EXPECT_EQ(f.Answer, "CEEA");  // the bytes the device reads
  ASSERT_EQ(SetRouteFrameCell(f, route_cell::Answer, "1b01ff", true), TCellEntry::Stored);
  EXPECT_EQ(f.Answer, "1B01FF");  // the bytes typed, in the hex text's own upper case
  // Byte FF comes back as an escape although Windows-1251 has a letter for it, unlike CE and EA,
  // which the table in the test above expects as letters.
  EXPECT_EQ(RouteFrameCellText(f, route_cell::Answer, false), "$1B$01$FF");
  f.Answer = "2431";  // a "$" byte: shown escaped so that an edit keeps it
  // An escape takes exactly two digits, so "$241" is byte 24 followed by the character 1, which is
  // byte 31.
  EXPECT_EQ(RouteFrameCellText(f, route_cell::Answer, false), "$241");
  // Feeds the shown text straight back, as an edit that changes nothing would; the stored bytes
  // must come out the same.
  ASSERT_EQ(SetRouteFrameCell(f, route_cell::Answer, RouteFrameCellText(f, route_cell::Answer, false), false),
            TCellEntry::Stored);
  EXPECT_EQ(f.Answer, "2431");
  EXPECT_EQ(SetRouteFrameCell(f, route_cell::Request, std::string(255, 'A'), false), TCellEntry::Stored);
  EXPECT_EQ(SetRouteFrameCell(f, route_cell::Request, std::string(256, 'A'), false), TCellEntry::Refused);
  // The refused 256 characters have not replaced the 255 stored before them: 255 bytes are 510 hex
  // digits.
  EXPECT_EQ(f.Request.size(), 510u);
  // The limit counts bytes, not typed characters: 512 hex digits make 256 bytes, one too many.
  EXPECT_EQ(SetRouteFrameCell(f, route_cell::Request, std::string(512, '0'), true), TCellEntry::Refused);
}

// A time cell refused says why, in the cell's own words: the text is no
// number, or the time lies past what the frame's field keeps.
TEST(FrameCells, TimeCellsRefusedSayWhy) {
  // The refusal functions take a column and a text but no frame, and an empty answer means the
  // text would be stored. The ceiling of 12750 ms is 255 steps of 50 ms, the most a byte holds.
  // "-1" is a number, so it gets the wording about the range, while an empty text gets the wording
  // for no number.
  const struct {
    std::string said;
    const char* expected;
  } rows[] = {
      {RouteFrameCellRefusal(route_cell::Timeout, "abc", false),
       "«Таймаут»: «abc» не число; поле хранит от 0 до 819150 мс через 50 мс"},
      {RouteFrameCellRefusal(route_cell::Pause, "3276800", false),
       "«Пауза»: 3276800 мс; поле хранит от 0 до 3276750 мс через 50 мс"},
      {RouteFrameCellRefusal(route_cell::Timeout, "149", false), ""},
      {SenderFrameCellRefusal(sender_cell::Timeout, ""), "«Таймаут»: «» не число; поле хранит от 0 до 819150 мс через 50 мс"},
      {SenderFrameCellRefusal(sender_cell::Pause, "1274"), ""},
      {ModemInitFrameCellRefusal(modem_cell::OffTime, "13000"),
       "«Отключение»: 13000 мс; поле хранит от 0 до 12750 мс через 50 мс"},
      {ModemInitFrameCellRefusal(modem_cell::PauseOn, "x"), "«Пауза ON»: «x» не число; поле хранит от 0 до 12750 мс через 50 мс"},
      {ModemInitFrameCellRefusal(modem_cell::Timeout, "-1"), "«Таймаут»: -1 мс; поле хранит от 0 до 819150 мс через 50 мс"},
      {ModemInitFrameCellRefusal(modem_cell::Pause, "100"), ""},
  };
  for (const auto& row : rows) EXPECT_EQ(row.said, row.expected);
}

TEST(SenderFrameCells, EntryAndDisplay) {
  // The Break index has 6 bits and counts from 0: "65" gives 64, which wraps to 0 and shows as 1,
  // while "64" gives 63 and shows as 64. "1274" is 25.48 steps, kept as 25 and shown as 1250.
  // Interval does not round as the times do: 100 is taken, 20 is refused.
  const EntryCase cases[] = {
      {sender_cell::Break, "0", TCellEntry::Stored, "1"},
      {sender_cell::Break, "1", TCellEntry::Stored, "1"},
      {sender_cell::Break, "65", TCellEntry::Stored, "1"},  // the index wraps at 64
      {sender_cell::Break, "64", TCellEntry::Stored, "64"},
      {sender_cell::Break, "no", TCellEntry::Stored, "1"},
      {sender_cell::Timeout, "120", TCellEntry::Stored, "100"},
      {sender_cell::Timeout, "819200", TCellEntry::Refused, "0"},
      {sender_cell::Pause, "x", TCellEntry::Refused, "0"},
      {sender_cell::Pause, "1274", TCellEntry::Stored, "1250"},
      {sender_cell::Interval, "100", TCellEntry::Stored, "100"},
      {sender_cell::Interval, "20", TCellEntry::Refused, "0"},
      {sender_cell::Repeats, "300", TCellEntry::Refused, "0"},
      {sender_cell::Limiter, "fe", TCellEntry::Stored, "FE"},
      {sender_cell::Request, "AT$0D", TCellEntry::Stored, "AT$0D"},
  };
  for (const EntryCase& c : cases) {
    // The frame keeps its defaults here, which is why the refused rows expect "0".
    TOkvSenderFrame f;
    EXPECT_EQ(SetSenderFrameCell(f, c.column, c.typed), c.entry) << c.column << " " << c.typed;
    EXPECT_EQ(SenderFrameCellText(f, c.column), c.shown) << c.column << " " << c.typed;
  }
  TOkvSenderFrame f;
  SetSenderFrameCell(f, sender_cell::Break, "65");
  // The low 6 bits hold the index and the top two stay set: "65" leaves C0 + 0, and "3" below
  // leaves C0 + 2.
  EXPECT_EQ(f.BreakFrame, 0xC0);
  SetSenderFrameCell(f, sender_cell::Break, "3");
  EXPECT_EQ(f.BreakFrame, 0xC2);
  // Request takes up to 128 bytes and Answer up to 64, less than the 255 of a route frame's
  // Request; each limit is tried at its last good length and one past it.
  EXPECT_EQ(SetSenderFrameCell(f, sender_cell::Request, std::string(128, 'x')), TCellEntry::Stored);
  EXPECT_EQ(SetSenderFrameCell(f, sender_cell::Request, std::string(129, 'x')), TCellEntry::Refused);
  EXPECT_EQ(SetSenderFrameCell(f, sender_cell::Answer, std::string(64, 'x')), TCellEntry::Stored);
  EXPECT_EQ(SetSenderFrameCell(f, sender_cell::Answer, std::string(65, 'x')), TCellEntry::Refused);
  EXPECT_EQ(f.Answer.size(), 128u);
}

TEST(AlarmCells, TextAndFormat) {
  TAlarmDecodeRecord r;
  // The digit before the point goes into the high half of the byte and the one after it into the
  // low half, so "3.2" becomes 32 hex.
  EXPECT_EQ(SetAlarmCell(r, 2, alarm_cell::Format, "3.2"), TCellEntry::Stored);
  EXPECT_EQ(r.Formats[2], 0x32);
  EXPECT_EQ(AlarmCellText(r, 2, alarm_cell::Format), "3.2");
  EXPECT_FALSE(r.Used);  // a format alone does not define the code
  // Letters in place of digits count as 0 and clear the format; this cell does not refuse them.
  EXPECT_EQ(SetAlarmCell(r, 2, alarm_cell::Format, "x.y"), TCellEntry::Stored);
  EXPECT_EQ(r.Formats[2], 0);
  // Without a point the digit is still the high half, and the low half is 0.
  SetAlarmCell(r, 1, alarm_cell::Format, "7");
  EXPECT_EQ(r.Formats[1], 0x70);

  EXPECT_EQ(SetAlarmCell(r, 3, alarm_cell::Text, "Авария"), TCellEntry::Stored);
  EXPECT_TRUE(r.Used);
  EXPECT_EQ(AlarmCellText(r, 3, alarm_cell::Text), "Авария");
  // The limit counts Windows-1251 bytes. In UTF-8 these 60 letters take 120 bytes, so a check on
  // the size of the string itself would wrongly refuse them.
  std::string sixty;
  for (int i = 0; i < 60; ++i) sixty += "ж";  // 60 characters, 60 bytes in Windows-1251
  EXPECT_EQ(SetAlarmCell(r, 0, alarm_cell::Text, sixty), TCellEntry::Stored);
  EXPECT_EQ(SetAlarmCell(r, 0, alarm_cell::Text, sixty + "!"), TCellEntry::Refused);
  EXPECT_EQ(r.Texts[0], sixty);
  EXPECT_EQ(AlarmCellText(r, 4, alarm_cell::Text), "");  // no such variant: an empty cell
  EXPECT_EQ(SetAlarmCell(r, 0, alarm_cell::Code, "1"), TCellEntry::Refused);
}

namespace {

// The command bytes each kind of cell leaves in the image, through the
// image's own writer and reader: what the controller will send.
std::string RouteImageCommand(const TOkvRouteFrame& Frame) {
  TOkvRoutes routes(768, false);
  routes.AddRoute();
  // The frame goes into the shared store first, because the variant refers to it by the index
  // AddFrame returns.
  AddConnectFrame(routes.Routes[0].Variants[0], routes.Frames.AddFrame(Frame));
  std::string image = area_models::BlankImage(4096);
  routes.AreaSize(true);
  // The texts in parentheses can never equal a hex command, so a failed write or read shows up as
  // a mismatch in the caller's comparison.
  if (!routes.SaveToImage(image)) return "(refused)";
  TOkvRoutes loaded(768, false);
  // A fresh object does the reading, so nothing but the image and this length can carry the frame
  // over.
  loaded.AreaLength = routes.AreaLength;
  if (!loaded.LoadFromImage(image)) return "(unreadable)";
  return loaded.Frames.GetFrame(0)->Request;
}

std::string SenderImageCommand(const TOkvSenderFrame& Frame) {
  TOkvSender s;
  s.PeriodCount = 1;
  s.CircleFirst = s.CircleLast = s.DataFrame = 0x40;
  s.FramesAddress = 2000;
  s.ConnectFrames = {Frame};
  std::string image = area_models::BlankImage(65536);
  if (!WriteOkvSender(image, s, 1424)) return "(refused)";
  TOkvSender loaded;
  // The header has to be read before the body: the body reader gets no offset of its own, just the
  // image and what the header left in loaded. The header offset must be the one given to the
  // writer.
  if (!ReadOkvSenderHeader(image, loaded, 1424) || !ReadOkvSenderBody(image, loaded)) return "(unreadable)";
  // With at(), an image read back without a Connect frame throws instead of reading past the end.
  return loaded.ConnectFrames.at(0).Request;
}

std::string ModemImageCommand(const TModemInitFrame& Frame) {
  TModemInitialization init(0);
  TModemInitFrameStore store;
  // Copies the plain frame part alone; whatever the store type adds keeps its defaults.
  static_cast<TModemInitFrame&>(store) = Frame;
  std::string image = area_models::BlankImage(1024);
  init.WriteFrame(image, &store);
  TModemInitFrameStore loaded;
  if (!init.ReadFrame(image, 0, loaded)) return "(unreadable)";
  return loaded.Request;
}

// RouteAscii and RouteHex use the same frame type and differ in the hex switch; the sender and
// modem setters take no such switch.
enum class CellKind { RouteAscii, RouteHex, Sender, Modem };

// Types Text into the "Передача" cell of a frame whose command is "OK"; the
// command the image then holds ("4F4B" when the text was refused).
std::string TypedCommand(CellKind Kind, std::string_view Text, TCellEntry& Entry) {
  switch (Kind) {
    case CellKind::RouteAscii:
    case CellKind::RouteHex: {
      TOkvRouteFrame f;
      f.Request = "4F4B";
      f.Limiter = 255;
      Entry = SetRouteFrameCell(f, route_cell::Request, Text, Kind == CellKind::RouteHex);
      return RouteImageCommand(f);
    }
    case CellKind::Sender: {
      TOkvSenderFrame f;
      f.Request = "4F4B";
      Entry = SetSenderFrameCell(f, sender_cell::Request, Text);
      return SenderImageCommand(f);
    }
    case CellKind::Modem: {
      TModemInitFrame f;
      f.Request = "4F4B";
      Entry = SetModemInitFrameCell(f, modem_cell::Request, Text);
      return ModemImageCommand(f);
    }
  }
  // Each enumerator returns above, so this covers a value outside the enum.
  return {};
}

}  // namespace

// What a cell takes is what the image holds: a text that is no byte string
// ("$" without two hex digits after it, a character with no Windows-1251
// byte, hex digits that do not pair) is refused and the frame keeps its bytes.
TEST(FrameCells, TypedTextIsTheImagesBytesOrRefused) {
  struct Case {
    const char* typed;
    const char* command;  // hex the image holds; nullptr: refused, "4F4B" kept
  };
  // An empty text is a valid, empty command, which is why a refusal needs nullptr and not "". In
  // "$$41" the second $ stands where a hex digit must be, so doubling is no way to write a $;
  // "$24" is. Letters keep their case, but escape digits may be in either.
  const Case ascii[] = {
      {"$ZZ", nullptr},
      {"$$41", nullptr},
      {"$G1B", nullptr},
      {"A$4", nullptr},
      {"A$", nullptr},
      {"$", nullptr},
      {"日本", nullptr},  // no Windows-1251 bytes for these
      {"AT$0D", "41540D"},
      {"at$0d$0a", "6174 0D0A"},
      {"$24$41", "2441"},
      {"Привет", "CFF0E8E2E5F2"},
      {"№ё", "B9B8"},
      {"", ""},
  };
  // Blanks between or around the pairs are skipped, but a 0x prefix, a dash or an odd number of
  // digits is refused.
  const Case hex[] = {
      {"41 42 43", "414243"},
      {" 0d0a ", "0D0A"},
      {"414", nullptr},
      {"ZZ41", nullptr},
      {"0x41", nullptr},
      {"41-42", nullptr},
      {"Привет", nullptr},
      {"", ""},
  };
  const auto check = [](CellKind kind, const Case& c, const char* name) {
    TCellEntry entry = TCellEntry::Stored;
    const std::string image = TypedCommand(kind, c.typed, entry);
    // After a refusal the image must still hold the command from before the typing, so both the
    // answer and the kept bytes are checked. The blanks in the table are for reading and are
    // dropped first.
    std::string expected = c.command ? c.command : "4F4B";
    std::erase(expected, ' ');
    EXPECT_EQ(entry, c.command ? TCellEntry::Stored : TCellEntry::Refused) << name << " \"" << c.typed << "\"";
    EXPECT_EQ(image, expected) << name << " \"" << c.typed << "\"";
  };
  for (const Case& c : ascii) {
    check(CellKind::RouteAscii, c, "route ASCII");
    check(CellKind::Sender, c, "sender");
    check(CellKind::Modem, c, "modem initialisation");
  }
  for (const Case& c : hex) check(CellKind::RouteHex, c, "route HEX");
}

// Every byte reads back through its cell, in both modes.
TEST(FrameCells, EveryByteRoundTripsThroughTheCells) {
  for (int b = 0; b < 256; ++b) {
    TOkvRouteFrame f;
    // The added 41 is the letter A, itself a hex digit. An escape that took more than two digits,
    // or a $ shown bare, would swallow it: byte 24 must show as "$24A", not "$A".
    f.Request = hex::Byte(static_cast<uint8_t>(b)) + "41";
    for (bool hexMode : {false, true}) {
      const std::string shown = RouteFrameCellText(f, route_cell::Request, hexMode);
      // An empty second frame, so the bytes compared can have come from the shown text alone.
      TOkvRouteFrame g;
      ASSERT_EQ(SetRouteFrameCell(g, route_cell::Request, shown, hexMode), TCellEntry::Stored) << b << shown;
      EXPECT_EQ(g.Request, f.Request) << b;
    }
  }
}
