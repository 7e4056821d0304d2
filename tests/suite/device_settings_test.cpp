// Settings texts of suite devices: the text form, the defaults on read, the
// controller's constructor defaults, modem categories and the transit swap.
#include <gtest/gtest.h>

#include <string>

#include "suite/device_settings.h"
#include "suite/mem_ini_file_ex.h"

namespace {

// What a freshly constructed controller settings object writes, line by line.
const char* const kFreshOkvText =
    "[MODEM_PROPERTIES]\r\n"
    "DIAL_TYPE=0\r\n"
    "USE_MODEM=0\r\n"
    "DIRECT_CONNECT=0\r\n"
    "INIT_STRING=ATZ^M\r\n"
    "PHONE_NUMBER=\r\n"
    "SUFFIX=^M\r\n"
    "DTPHANGUPTIME=500\r\n"
    "HANGUP=~~~~~~~+++~~~~~~~ATH0^M\r\n"
    "PULSE_PREFIX=ATDP\r\n"
    "TONE_PREFIX=ATDT\r\n"
    "DTPHANGUP=1\r\n"
    "USEDCD=1\r\n"
    "DIALRETRIES=2\r\n"
    "\r\n"
    "[SERVER_PROPERTIES]\r\n"
    "USE_SERVER=0\r\n"
    "COMPUTER_NAME=\r\n"
    "LOGIN=\r\n"
    "PASSWORD=\r\n"
    "DEVICE_ID={00000000-0000-0000-00}\r\n"
    "DEVICE_NAME=\r\n"
    "\r\n"
    "[CONNECTION_PROPERTIES]\r\n"
    "PORT_NAME=COM1\r\n"
    "BAUD_RATE=19200\r\n"
    "DATA_BITS=8\r\n"
    "STOP_BITS=0\r\n"
    "PARITY=0\r\n"
    "DTR_CONTROL=1\r\n"
    "RTS_CONTROL=1\r\n"
    "BEFORE_OPEN_TIMEOUT=1000\r\n"
    "LINE_PAUSE=0\r\n"
    "\r\n"
    "[MODEM_COMMAND_0]\r\n"
    "COMMAND0_0=\r\n"
    "\r\n"
    "[COMMAND0_0]\r\n"
    "MESSAGE=CONNECT\r\n"
    "DESCRIPTION=Связь установлена\r\n"
    "\r\n"
    "[MODEM_COMMAND_1]\r\n"
    "COMMAND1_0=\r\n"
    "\r\n"
    "[COMMAND1_0]\r\n"
    "MESSAGE=OK\r\n"
    "DESCRIPTION=Команда выполнена\r\n"
    "\r\n"
    "[MODEM_COMMAND_2]\r\n"
    "COMMAND2_0=\r\n"
    "COMMAND2_1=\r\n"
    "COMMAND2_2=\r\n"
    "COMMAND2_3=\r\n"
    "\r\n"
    "[COMMAND2_0]\r\n"
    "MESSAGE=NO CARRIER\r\n"
    "DESCRIPTION=Нет связи !\r\n"
    "\r\n"
    "[COMMAND2_1]\r\n"
    "MESSAGE=NO DIALTONE\r\n"
    "DESCRIPTION=Нет тонального сигнала в линии !\r\n"
    "\r\n"
    "[COMMAND2_2]\r\n"
    "MESSAGE=NO ANSWER\r\n"
    "DESCRIPTION=Нет ответа !\r\n"
    "\r\n"
    "[COMMAND2_3]\r\n"
    "MESSAGE=BUSY\r\n"
    "DESCRIPTION=Линия занята !\r\n"
    "\r\n"
    "[MODEM_COMMAND_3]\r\n"
    "COMMAND3_0=\r\n"
    "\r\n"
    "[COMMAND3_0]\r\n"
    "MESSAGE=ERROR\r\n"
    "DESCRIPTION=Ошибка при выполнении команды !\r\n"
    "\r\n"
    "[TRANSIT_SETTINGS]\r\n"
    "USE_TRANSIT=0\r\n"
    "TRANSIT_CHANNEL=1\r\n"
    "TRANSIT_TX_RATE=9600\r\n"
    "TRANSIT_RX_RATE=9600\r\n"
    "TRANSIT_PROTOCOL=0\r\n"
    "TRANSIT_TIMEOUT=500\r\n"
    "TRANSIT_SEPARATOR=255\r\n"
    "TRANSIT_MAXBUFSIZE=249\r\n"
    "TRANSIT_OKVADDRESS=255\r\n"
    "TRANSIT_OKVPROTOCOL=1\r\n"
    "TRANSIT_LKINTERFACETYPE=0\r\n"
    "TRANSIT_USE_LK=0\r\n"
    "TRANSIT_USE_ROUTE=0\r\n"
    "TRANSIT_ROUTE_ADPTER_NUM=-1\r\n"
    "TRANSIT_BYTE_INTERVAL=1\r\n"
    "EXT_ROUTE=0\r\n"
    "TRANSIT_USE_LKX=0\r\n"
    "\r\n"
    "[PROPERTIES]\r\n"
    "SERIAL_NUMBER=0\r\n"
    "NET_NUMBER=0\r\n"
    "PROTOCOL=0\r\n"
    "TRANSACTION_COUNT=3\r\n"
    "TIMEOUT=3\r\n"
    "CONNECTION_INIT_INTERVAL=10\r\n"
    "AUTO_OPEN_CONNECTION=1\r\n"
    "BLOCK_SIZE=248\r\n"
    "PASSWORD=\r\n"
    "BASE_NUM=0\r\n"
    "USE_GSM_CONCENTRATOR=0\r\n"
    "\r\n";

// Four writes show the rules of the text: a section or key keeps the spelling and place of its
// first write, while the last value wins. Writing "2" to "b"/"X" therefore changes x under [B]
// from 1 to 2 and adds nothing. An empty value still gets its line, "z=".
TEST(MemIniFileEx, TextFormKeepsFirstWriteOrderAndEndsEachSectionWithAnEmptyLine) {
  TMemIniFileEx ini;
  ini.WriteString("B", "x", "1");
  ini.WriteString("A", "y", "a=b;c");
  ini.WriteString("b", "X", "2");  // same section and key, other case
  ini.WriteString("B", "z", "");
  EXPECT_EQ(ini.GetText(), "[B]\r\nx=2\r\nz=\r\n\r\n[A]\r\ny=a=b;c\r\n\r\n");

  TMemIniFileEx back;
  // The input mixes bare LF with CRLF, puts spaces around an equals sign and carries a comment.
  // The text written back has CRLF throughout, no such spaces and no comment.
  back.SetText("; a comment\n[B]\nx = 2\n\n[A]\r\ny=a=b;c\r\n[b]\r\nx=9\r\n");
  // The first equals sign alone splits a line, so the value keeps its own, and the lookup ignores
  // case.
  EXPECT_EQ(back.ReadString("a", "Y"), "a=b;c");
  // A repeated section reads as its first; the text names each section once.
  EXPECT_EQ(back.ReadInteger("B", "x", 0), 2);
  // The repeated [b] leaves no trace: its x=9 neither replaces x=2 nor appears as a second
  // section.
  EXPECT_EQ(back.GetText(), "[B]\r\nx=2\r\n\r\n[A]\r\ny=a=b;c\r\n\r\n");
}

TEST(OkvDeviceSettings, FreshObjectWritesTheGoldenText) {
  TOkvDeviceSettings s;
  // The whole text is compared, so a key added, renamed or moved, or a changed constructor
  // default, fails here and needs kFreshOkvText updated with it.
  EXPECT_EQ(s.GetText(), kFreshOkvText);
}

TEST(OkvDeviceSettings, EmptyTextGivesTheReadDefaultsNotTheConstructorOnes) {
  TOkvDeviceSettings s;
  // The values set here differ from the constructor's, so that the checks can tell where a result
  // came from. For TimeOut the three sources are distinct: 9 is the value held, 3 is what a fresh
  // object writes and 5 is the default on read.
  s.TransactionCount = 7;
  s.UseGsmConcentrator = true;
  s.TimeOut = 9;
  s.Port.LinePause = 40;
  s.Port.SetStopBits(TStopBits::Two);
  s.Transit.Channel = 3;
  s.SetText("");
  EXPECT_EQ(s.TimeOut, 5);
  EXPECT_EQ(s.TransactionCount, 7);  // its default on read is the value held
  // Like TransactionCount, the fields from here to the transit channel keep the value held when
  // their key is missing.
  EXPECT_TRUE(s.UseGsmConcentrator);
  EXPECT_EQ(s.Port.LinePause, 40u);
  EXPECT_EQ(s.Port.StopBits(), TStopBits::Two);
  EXPECT_EQ(s.Transit.Channel, 3);
  // These fields were not touched above, so their checks pin values on which a fresh object and an
  // empty text agree, and cannot tell a default on read from a value held.
  EXPECT_EQ(s.BlockSize, 248);
  EXPECT_EQ(s.ConnectionInitInterval, 10);
  EXPECT_TRUE(s.AutoOpenConnection);
  EXPECT_EQ(s.Port.PortName(), "COM1");
  EXPECT_EQ(s.Port.BaudRate(), 19200);
  EXPECT_EQ(s.Modem.InitString, "ATZ^M");
  EXPECT_EQ(s.Server.Login, "");  // "admin" only at construction of a bare server object
  // A text without any category sections must not empty the list: the four categories of a fresh
  // object are still there.
  EXPECT_EQ(s.Modem.Commands().Items().size(), 4u);
}

TEST(OkvDeviceSettings, EveryFieldRoundTripsThroughTheText) {
  TOkvDeviceSettings a;
  a.SerialNumber = 123456;
  a.NetNumber = 17;
  a.Protocol = 1;
  a.TransactionCount = 20;
  a.TimeOut = 12;
  a.BlockSize = 32;
  a.Password = "5813472";
  a.BaseNum = 6;
  a.AutoOpenConnection = false;
  a.UseGsmConcentrator = true;
  a.ConnectionInitInterval = 44;
  a.UseModem = true;
  a.DirectConnect = true;
  a.DialType = 1;
  a.UseServer = true;
  a.Server = {"srv", {0xDEADBEEF, 1, 2, 3}, "dev", "op", "pw"};
  a.Port.SetPortName("/dev/ttyUSB0");
  a.Port.SetBaudRate(115200);
  a.Port.SetDataBits(7);
  a.Port.SetParity(TParitys::Even);
  a.Port.SetDTRControl(TDTRControl::DTR_DISABLE);
  a.Port.SetRTSControl(TRTSControl::RTS_TOGGLE);
  a.Port.LinePause = 25;
  a.BeforeOpenTimeOut = 2500;
  a.Modem.Number = "+7 900 1234567";
  a.Modem.DialRetries = 5;
  a.Modem.UseDCD = false;
  // Set explicitly because a missing USE_TRANSIT follows USE_SERVER, which is on here; the written
  // 0 has to win on reading. It also keeps the save from exchanging the port and transit lines:
  // with transit on, two GetText calls on one object give different texts, and the comparison
  // below would fail.
  a.UseTransit = false;
  a.Transit.Channel = 2;
  a.Transit.UseLKX = true;

  TOkvDeviceSettings b;
  b.SetText(a.GetText());
  // Equal texts alone would not reveal a field missing from both, so a few fields are also checked
  // directly in the object read back.
  EXPECT_EQ(b.GetText(), a.GetText());
  EXPECT_EQ(b.Server.DeviceId, (TDeviceId{0xDEADBEEF, 1, 2, 3}));
  EXPECT_EQ(b.Port.Parity(), TParitys::Even);
  EXPECT_EQ(b.Password, "5813472");
  EXPECT_EQ(b.BaseNum, 6);
}

TEST(ConnectionSettings, ModemCategoriesKeepLineBreaksAsOneCharacter) {
  TConnectionSettings s;
  TModemCommands& c = s.Modem.Commands();
  // Removes the default categories, so the two added here take places 0 and 1.
  c.Clear();
  c.AddCommand("Первая", 0)->AddMessage("RING", "Звонок\r\nвторая строка");
  // The 5 does not name the section. This is the second category, so it is written as
  // MODEM_COMMAND_1 and comes back with Id 1.
  c.AddCommand("Вторая", 5)->AddMessage("+CME", "Ошибка");
  const std::string text = s.GetText();
  // The CR LF pair inside the description becomes the single byte 0x12, since a real line break
  // would end the value in the text; reading turns it back into CR LF. The escape stops after two
  // digits only because a Cyrillic letter follows: a Latin a to f there would be taken as part of
  // the number.
  EXPECT_NE(text.find("DESCRIPTION=Звонок\x12вторая строка\r\n"), std::string::npos);
  EXPECT_NE(text.find("[MODEM_COMMAND_1]\r\nCOMMAND1_0=\r\n"), std::string::npos);

  TConnectionSettings back;
  back.SetText(text);
  const auto items = back.Modem.Commands().Items();
  // An ASSERT, because the lines below index the list and must not run on a shorter one.
  ASSERT_EQ(items.size(), 2u);
  EXPECT_EQ(items[0]->Name, "");  // names are not part of the text
  EXPECT_EQ(items[1]->Id, 1);     // the id is the category's place
  ASSERT_EQ(items[0]->Messages().size(), 1u);
  EXPECT_EQ(items[0]->Messages()[0]->Pattern, "RING");
  EXPECT_EQ(items[0]->Messages()[0]->Text, "Звонок\r\nвторая строка");
}

TEST(ConnectionSettings, SavingOverAnOldTextDropsItsStaleCategories) {
  TConnectionSettings s;  // four default categories
  TMemIniFileEx ini;
  s.SaveToIni(ini);
  s.Modem.Commands().Clear();
  s.Modem.Commands().AddCommand("", 0)->AddMessage("X", "Y");
  // The second save goes into the same ini, now with one category against the four saved before.
  // Sections 1 to 3 and their messages have no successor to overwrite them, so the save itself has
  // to remove them.
  s.SaveToIni(ini);
  EXPECT_FALSE(ini.SectionExists("MODEM_COMMAND_2"));
  EXPECT_FALSE(ini.SectionExists("COMMAND2_3"));
  EXPECT_FALSE(ini.SectionExists("COMMAND0_1"));  // not written now: no such message
  // COMMAND0_0 exists in both saves, so its message must be the new X and not the earlier CONNECT.
  EXPECT_EQ(ini.ReadString("COMMAND0_0", "MESSAGE"), "X");
}

TEST(ConnectionSettings, TransitSwapsPortAndTransitLineOnEverySave) {
  TConnectionSettings s;
  s.UseTransit = true;
  s.Port.SetBaudRate(19200);
  s.Port.SetParity(TParitys::Odd);
  s.Transit.SetBaudRate(9600);
  s.Transit.Protocol = 2;

  TMemIniFileEx first, second;
  // The order of these two calls matters, because each save exchanges the lines in the object
  // itself. The first text has the port at 9600 and transit at 19200; the second save exchanges
  // them again and gives 19200 and 9600.
  first.SetText(s.GetText());
  second.SetText(s.GetText());
  EXPECT_EQ(first.ReadInteger("CONNECTION_PROPERTIES", "BAUD_RATE", 0), 9600);
  EXPECT_EQ(first.ReadInteger("TRANSIT_SETTINGS", "TRANSIT_TX_RATE", 0), 19200);
  // The port has a single rate, which fills both the transmit and the receive rate of the transit
  // line.
  EXPECT_EQ(first.ReadInteger("TRANSIT_SETTINGS", "TRANSIT_RX_RATE", 0), 19200);
  // Parity travels with the rate: the port's Odd is written as 1 and the transit protocol is 2, so
  // the first text holds PARITY=2 and TRANSIT_PROTOCOL=1.
  EXPECT_EQ(first.ReadInteger("CONNECTION_PROPERTIES", "PARITY", -1), 2);
  EXPECT_EQ(first.ReadInteger("TRANSIT_SETTINGS", "TRANSIT_PROTOCOL", -1), 1);
  EXPECT_EQ(second.ReadInteger("CONNECTION_PROPERTIES", "BAUD_RATE", 0), 19200);
  EXPECT_EQ(second.ReadInteger("TRANSIT_SETTINGS", "TRANSIT_TX_RATE", 0), 9600);
  EXPECT_EQ(second.ReadInteger("CONNECTION_PROPERTIES", "PARITY", -1), 1);
  EXPECT_EQ(second.ReadInteger("TRANSIT_SETTINGS", "TRANSIT_PROTOCOL", -1), 2);

  // Loading exchanges back: a text read in gives the object that wrote it.
  TConnectionSettings back;
  // The first text carries the exchanged lines, port 9600 and transit 19200, and loading must undo
  // that to reach the values set at the top.
  back.SetText(first.GetText());
  EXPECT_EQ(back.Port.BaudRate(), 19200);
  EXPECT_EQ(back.Transit.TxBaudRate, 9600);
}

TEST(ConnectionSettings, UseTransitDefaultsToUseServer) {
  struct Case {
    const char* text;
    bool useTransit;
  } cases[] = {
      {"[SERVER_PROPERTIES]\r\nUSE_SERVER=1\r\n", true},
      {"[SERVER_PROPERTIES]\r\nUSE_SERVER=0\r\n", false},
      {"[SERVER_PROPERTIES]\r\nUSE_SERVER=1\r\n[TRANSIT_SETTINGS]\r\nUSE_TRANSIT=0\r\n", false},
      {"[TRANSIT_SETTINGS]\r\nUSE_TRANSIT=5\r\n", true},  // any non-zero number is true
  };
  for (const Case& c : cases) {
    // A new object for each case, since some settings keep the value held when their key is
    // missing and one case could otherwise leak into the next.
    TConnectionSettings s;
    s.SetText(c.text);
    EXPECT_EQ(s.UseTransit, c.useTransit) << c.text;
  }
}

// Parsing goes by position: hex digits are taken from offsets 1 to 8, 10 to 13, 15 to 18 and 20 to
// 21. The characters between are not checked, which is why the text with x in place of braces and
// dashes still parses, and anything after the last part is ignored. Each part stands alone, so a
// short or bad one does not spoil the others.
TEST(DeviceId, FormatsAndParsesAtFixedPlaces) {
  EXPECT_EQ(FormatDeviceId({0x12345678, 0x9ABC, 0xDEF0, 0x11}), "{12345678-9ABC-DEF0-11}");
  struct Case {
    const char* text;
    TDeviceId id;
  } cases[] = {
      {"{12345678-9ABC-DEF0-11}", {0x12345678, 0x9ABC, 0xDEF0, 0x11}},
      {"{12345678-9abc-def0-11}", {0x12345678, 0x9ABC, 0xDEF0, 0x11}},
      {"", {}},
      {"{1234", {0x1234, 0, 0, 0}},
      {"{1234567G-9ABC-DEF0-11}", {0, 0x9ABC, 0xDEF0, 0x11}},  // one bad part reads 0
      {"{12345678-9ABC-DEF0-11}FFFF", {0x12345678, 0x9ABC, 0xDEF0, 0x11}},
      {"{12345678-9ABC-DEF0-1}", {0x12345678, 0x9ABC, 0xDEF0, 0}},  // "1}" is no number
      {"xFFFFFFFFxFFFFxFFFFxFFx", {0xFFFFFFFF, 0xFFFF, 0xFFFF, 0xFF}},
  };
  for (const Case& c : cases) EXPECT_EQ(ParseDeviceId(c.text), c.id) << c.text;
}

TEST(Action002Settings, WritesItsThreeKeysAndReadsTheirDefaults) {
  TAction002Settings a;
  a.DropDeviceGroups = true;
  a.ReadSource = 2;
  a.FileName = "/tmp/x y.map";
  // The space in the file name is written as it is, without quotes.
  EXPECT_EQ(a.GetText(), "[PROPERTIES]\r\nDROP_DEVICE_GROUPS=1\r\nREAD_SOURCE=2\r\nFILE_NAME=/tmp/x y.map\r\n\r\n");
  // Section and key are in lower case and must still be found. The value abc is no number, so
  // ReadSource falls to 0 rather than staying 2. The other two keys are missing and go back to
  // false and empty, unlike the controller settings that keep the value held.
  a.SetText("[properties]\r\nread_source=abc\r\n");
  EXPECT_FALSE(a.DropDeviceGroups);
  EXPECT_EQ(a.ReadSource, 0);
  EXPECT_EQ(a.FileName, "");
}

}  // namespace
