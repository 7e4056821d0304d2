#include "scripts/route_templates.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/hex_text.h"
#include "controller/value_codec.h"

namespace {

// One line per frame in the order the template adds them:
// section, format, speed, timeout, pause, repeats, break, terminator, interval, command | answer.
std::string Dump(const TTemplateFrames& t) {
  std::string out;
  if (!t.Error.empty()) out += "error: " + t.Error + "\n";
  for (const TTemplateFrame& f : t.Frames) {
    const TOkvRouteFrame& r = f.Frame;
    out += std::string(1, "CDB"[f.Section]) + " " + std::to_string(r.Format) + " " + std::to_string(r.SpeedCode) + " " +
           std::to_string(r.Timeout) + " " + std::to_string(r.Pause) + " " + std::to_string(r.Repeats) + " " +
           std::to_string(r.BreakFrame) + " " + std::to_string(r.Limiter) + " " + std::to_string(r.IntervalCode) +
           " " + r.Request + " | " + r.Answer + "\n";
  }
  return out;
}

std::vector<int> Breaks(const TTemplateFrames& t) {
  std::vector<int> out;
  for (const TTemplateFrame& f : t.Frames) out.push_back(f.Frame.BreakFrame);
  return out;
}

std::string Chars(const std::string& hexText) { return hex::ToBytes(hexText).value_or("?"); }

TTemplateContext Net(int n) {
  TTemplateContext c;
  c.NetNumber = n;
  return c;
}

TEST(RouteTemplates, ZtkPathOneFiveNine) {
  TTemplateValues v;
  v.Set("ZTKPathEdit", "1-5-9");
  v.SetNumber("ZTKAddrSE", 3);
  const TTemplateFrames t = BuildRouteTemplate(1, v, Net(1));
  ASSERT_EQ(t.Frames.size(), 1u);
  const TOkvRouteFrame& f = t.Frames[0].Frame;
  EXPECT_EQ(Chars(f.Request), "/03018A0100000301050" "9!A1\r\n");
  EXPECT_EQ(Chars(f.Answer), "/01030081");
  EXPECT_EQ(f.Timeout, 37);
  EXPECT_EQ(f.Limiter, 0x0A);
  EXPECT_EQ(f.Repeats, 6);
  EXPECT_EQ(f.SpeedCode, 4);  // 19200 by default
  EXPECT_EQ(f.BreakFrame, 1);
}

// The modem page's texts are taken as the ASCII cells take them ("$" and
// two hex digits one byte); a text that stands for no bytes, or holds a
// control character that would go into the command as it is, is refused as
// every template's field is: the field, its text and the character.
TEST(RouteTemplates, AModemTextThatIsNoBytesIsRefusedByFieldTextAndCharacter) {
  const std::string head = "Поля шаблона нельзя передать как байты: ";
  struct TRow {
    const char* Init;
    const char* Phone;
    std::string Refusal;
  };
  const TRow rows[] = {
      {"", "8-912 м²", head + "«номер» «8-912 м²»: знака «²» нет в кодировке Windows-1251"},
      {"", "89\t12", head + "«номер» «89 12»: управляющий знак U+0009 (TAB) в значении"},
      {"", "12$3", head + "«номер» «12$3»: после знака «$» нужны две шестнадцатеричные цифры, а стоит «3»"},
      {"ATЖ$ZZ", "12$3",
       head + "«строка инициализации» «ATЖ$ZZ»: после знака «$» нужны две шестнадцатеричные цифры, а стоит «ZZ»"},
      {"AT$", "1",
       head + "«строка инициализации» «AT$»: после знака «$» нужны две шестнадцатеричные цифры, а текст на нём кончается"},
      {"AT日", "1", head + "«строка инициализации» «AT日»: знака «日» нет в кодировке Windows-1251"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Phone);
    TTemplateValues v;
    v.Set("ModemInitEdit", row.Init);
    v.Set("ModemPhoneEdit", row.Phone);
    const TTemplateFrames built = BuildRouteTemplate(0, v, Net(1));
    EXPECT_EQ(built.Error, row.Refusal);
    EXPECT_TRUE(built.Frames.empty());
  }
  // An escaped byte is no refusal: "$09" is the TAB the user means.
  TTemplateValues v;
  v.Set("ModemPhoneEdit", "89$0912");
  const TTemplateFrames built = BuildRouteTemplate(0, v, Net(1));
  EXPECT_EQ(built.Error, "");
  EXPECT_EQ(Chars(built.Frames[0].Frame.Request), "ATD89\t12\r\n");
}

TEST(RouteTemplates, ModemBreakNumbersAndDisconnectOrder) {
  TTemplateValues v;
  v.Set("ModemPhoneEdit", "123");
  const TTemplateFrames bare = BuildRouteTemplate(0, v, Net(1));
  // Added in the order ATH0, "+++", pause; each put at the front.
  ASSERT_EQ(bare.Frames.size(), 4u);
  EXPECT_EQ(Breaks(bare), (std::vector<int>{4, 4, 3, 2}));
  EXPECT_EQ(Chars(bare.Frames[1].Frame.Request), "ATH0\r\n");
  EXPECT_EQ(Chars(bare.Frames[2].Frame.Request), "+++");
  EXPECT_EQ(bare.Frames[3].Frame.Request, "");
  EXPECT_EQ(Chars(bare.Frames[0].Frame.Request), "ATD123\r\n");
  v.Set("ModemInitEdit", "AT&F$0D");
  const TTemplateFrames init = BuildRouteTemplate(0, v, Net(1));
  ASSERT_EQ(init.Frames.size(), 5u);
  // In placed order (C, C, pause, "+++", ATH0): 5, 5, 3, 4, 5.
  EXPECT_EQ(Breaks(init), (std::vector<int>{5, 5, 5, 4, 3}));
  EXPECT_EQ(Chars(init.Frames[0].Frame.Request), "AT&F\r\r\n");
  EXPECT_EQ(init.Frames[0].Frame.Repeats, 3);
  // The format follows the variant's last Connect frame.
  TTemplateContext c = Net(1);
  c.LastConnectFormat = 2;
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Frames[0].Frame.Format, 2);
  v.Set("ModemInitEdit", "ATЖ");
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Frames[0].Frame.Request, "4154C60D0A");
  // The page has no path: a command past the frame's 255 bytes names its field.
  v.Set("ModemPhoneEdit", std::string(260, '7'));
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Error,
            "Номер слишком длинный: команда фрейма заняла бы 265 байт, а фрейм хранит не больше 255");
  // The count reads as Russian says it.
  v.Set("ModemPhoneEdit", std::string(297, '7'));
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Error,
            "Номер слишком длинный: команда фрейма заняла бы 302 байта, а фрейм хранит не больше 255");
  v.Set("ModemPhoneEdit", std::string(250, '7'));
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Frames.size(), 5u);
  v.Set("ModemInitEdit", std::string(254, 'Z'));
  EXPECT_EQ(BuildRouteTemplate(0, v, c).Error,
            "Строка инициализации слишком длинная: команда фрейма заняла бы 256 байт, а фрейм хранит не больше 255");
}

TEST(RouteTemplates, Yq3BareAnswersForNoAddress) {
  TTemplateValues v;
  v.Set("YQ3IPEdit", "10.0.0.7");
  v.SetNumber("YQ3LocalAddrSE", 4294967295LL);
  const TTemplateFrames local = BuildRouteTemplate(10, v, Net(1));
  ASSERT_EQ(local.Frames.size(), 3u);
  EXPECT_EQ(local.Frames[0].Frame.Answer, "02000000");
  EXPECT_EQ(local.Frames[2].Frame.Answer, "02000200");
  EXPECT_EQ(local.Frames[1].Frame.Answer.substr(0, 10), "8464000000");  // remote 100 keeps its address
  v.Set("YQ3RemoteAddrSE", "4294967295");  // as a settings file may hold it
  v.SetNumber("YQ3LocalAddrSE", 5);
  TTemplateValues clamped = v;
  // The field stops at 4294967294, so a stored -1 for the remote adapter reads as that.
  EXPECT_EQ(clamped.Number(10, "YQ3RemoteAddrSE"), 4294967294LL);
}

TEST(RouteTemplates, Yq3RefusalsAndGprs) {
  TTemplateValues v;
  v.Set("YQ3IPEdit", "10.0.0.7");
  v.SetNumber("YQ3LocalAddrSE", 100);
  EXPECT_EQ(BuildRouteTemplate(10, v, Net(1)).Error, "Адреса локального и удалённого адаптера должны быть разные");
  v.SetNumber("YQ3SettingsCB", 0);
  EXPECT_EQ(BuildRouteTemplate(10, v, Net(1)).Error, "");
  v.Set("YQ3IPEdit", "10.0.7");
  const TTemplateFrames bad = BuildRouteTemplate(10, v, Net(1));
  EXPECT_EQ(bad.Error, "Неправильное значение адреса");
  EXPECT_TRUE(bad.Frames.empty());
  // A typo never becomes another host's address, on page 6 nor on page 10.
  for (const char* typo : {"256.1.1.1", "192.168.1.300", "192.168.a.1"}) {
    TTemplateValues yq2;
    yq2.Set("YQ2IPEdit", typo);
    v.Set("YQ3IPEdit", typo);
    EXPECT_EQ(BuildRouteTemplate(6, yq2, Net(1)).Error, "Неправильное значение адреса") << typo;
    EXPECT_EQ(BuildRouteTemplate(10, v, Net(1)).Error, "Неправильное значение адреса") << typo;
  }
  v.Set("YQ3IPEdit", " 192.168.1.10");
  EXPECT_EQ(BuildRouteTemplate(10, v, Net(1)).Error, "");
  v.Set("YQ3IPEdit", "192.168.0.1");
  v.SetNumber("YQ3GprsCB", 1);
  v.SetNumber("YQ3SettingsCB", 1);  // no settings frame with a GPRS modem
  v.SetNumber("YQ3LocalAddrSE", 1);
  const TTemplateFrames gprs = BuildRouteTemplate(10, v, Net(1));
  ASSERT_EQ(gprs.Frames.size(), 2u);
  // 04 [1:4] 0A 00 00 80 IP(01 00 A8 C0) [5000:2] [10000:2] + CRC.
  EXPECT_EQ(gprs.Frames[0].Frame.Request.substr(0, 34), "04010000000A000080" "0100A8C0" "8813" "1027");
  EXPECT_EQ(gprs.Frames[0].Frame.Timeout, 200);
  EXPECT_EQ(gprs.Frames[1].Frame.Request.substr(0, 22), "0401000000040002" "86" "1027");
  EXPECT_EQ(Breaks(gprs), (std::vector<int>{2, 2}));
}

// The times a frame keeps in 50 ms units are read as the nearest kept value,
// as their edits show them: a stored 75 is 50, not a silent 1 of 50 ms.
TEST(RouteTemplates, TimesInFiftyMillisecondStepsAreTheirNearestStep) {
  const struct {
    const char* key;
    const char* stored;
    long long read;
  } cases[] = {
      {"VB32TimeoutSE", "75", 50},       {"VB32TimeoutSE", "76", 100},     {"VB32TimeoutSE", "99999", 12750},
      {"VB324PauseSE", "125", 100},      {"VB324PauseSE", "65535", 65500}, {"KWPDOpenTimeSE", "77", 77},
  };
  for (const auto& c : cases) {
    TTemplateValues v;
    v.Set(c.key, c.stored);
    int page = 0;
    for (const TTemplatePage& p : RouteTemplatePages())
      if (p.Field(c.key)) page = p.Number;
    EXPECT_EQ(v.Number(page, c.key), c.read) << c.key << " " << c.stored;
  }
  TTemplateValues v;
  v.Set("VB324PauseSE", "125");
  EXPECT_EQ(BuildRouteTemplate(12, v, Net(1)).Frames[0].Frame.Pause, 2);
}

TEST(RouteTemplates, Vb32ChannelBitAndGwxChannelWord) {
  struct Case {
    int channel;
    const char* byte;
  } cases[] = {{0, "04"}, {1, "05"}};
  for (const Case& c : cases) {
    TTemplateValues v;
    v.SetNumber("VB32ExtCB", 1);
    v.SetNumber("VB32ChannelRG", c.channel);
    const TTemplateFrames t = BuildRouteTemplate(3, v, Net(1));
    ASSERT_EQ(t.Frames.size(), 2u);
    // "/" 04 01 85 [channel] [8N1, 9600 = 05] [10000 / 50 = C8] "!" ...
    EXPECT_EQ(Chars(t.Frames[0].Frame.Request).substr(0, 14), std::string("/040185") + c.byte + "05C8!");
  }
  const char* words[] = {"0A00", "A000", "000A"};
  for (int channel = 0; channel < 3; ++channel) {
    TTemplateValues v;
    v.SetNumber("GWXChannelRG", channel);
    EXPECT_EQ(BuildRouteTemplate(13, v, Net(1)).Frames[0].Frame.Request.substr(14, 4), words[channel]);
  }
}

// A path short of two entries adds nothing and says what is missing; an
// entry beyond the page's limit is refused.
TEST(RouteTemplates, ShortPathsAndBigEntriesAreRefused) {
  const std::string missing = "Не задан путь: нужны адреса модемов через тире, собственный и хотя бы ещё один";
  struct Case {
    int page;
    const char* key;
    const char* path;
    size_t frames;
    bool error;
  } cases[] = {
      {11, "ZTK4PathEdit", "7", 0, true},      {11, "ZTK4PathEdit", "7-8", 2, false},
      {11, "ZTK4PathEdit", "", 0, true},       {1, "ZTKPathEdit", "", 0, true},
      {1, "ZTKPathEdit", "7", 0, true},        {2, "KWPDPathEdit", "7", 0, true},
      {2, "KWPDPathEdit", "", 0, true},        {4, "ZTK3PathEdit", "", 0, true},
      {4, "ZTK3PathEdit", "7", 0, true},       {7, "ZTK5PathEdit", "7", 0, true},
      {7, "ZTK5PathEdit", "", 0, true},        {1, "ZTKPathEdit", "1-256", 0, true},
      {4, "ZTK3PathEdit", "1-65535", 2, false}, {4, "ZTK3PathEdit", "1-65536", 0, true},
      {2, "KWPDPathEdit", "1--x-3", 0, true},
      // An entry too large to read is refused like one out of range, never taken as modem 0.
      {1, "ZTKPathEdit", "1-99999999999999999999", 0, true},
      {4, "ZTK3PathEdit", "1- 7 ", 2, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.page) + " " + c.path);
    TTemplateValues v;
    v.Set(c.key, c.path);
    const TTemplateFrames t = BuildRouteTemplate(c.page, v, Net(1));
    EXPECT_EQ(t.Frames.size(), c.frames);
    EXPECT_EQ(!t.Error.empty(), c.error);
    if (c.error && std::string(c.path).find('-') == std::string::npos) EXPECT_EQ(t.Error, missing);
  }
  EXPECT_EQ(ParseRoutePath("1--x-3"), (std::vector<long long>{1, -2, -1, 3}));  // -2: empty, -1: not a number
  // A path whose frame would pass 255 bytes is refused whole.
  std::string longPath = "1";
  for (int i = 0; i < 130; ++i) longPath += "-2";
  TTemplateValues v;
  v.Set("ZTK4PathEdit", longPath);
  EXPECT_FALSE(BuildRouteTemplate(11, v, Net(1)).Error.empty());
}

// An empty entry of a path ("1--5", "1-5-", "-1-5") is refused by name on
// every page with a path, where it was skipped and the frames went to 1-5.
TEST(RouteTemplates, PathsWithAnEmptyEntryAreRefused) {
  const std::pair<int, const char*> pages[] = {
      {1, "ZTKPathEdit"}, {2, "KWPDPathEdit"}, {4, "ZTK3PathEdit"}, {7, "ZTK5PathEdit"}, {11, "ZTK4PathEdit"}};
  const std::pair<const char*, int> paths[] = {{"1--5", 2}, {"1-5-", 3}, {"-1-5", 1}, {"1-5--9", 3}};
  for (const auto& [page, key] : pages)
    for (const auto& [path, empty] : paths) {
      SCOPED_TRACE(std::to_string(page) + " " + path);
      TTemplateValues v;
      v.Set(key, path);
      const TTemplateFrames t = BuildRouteTemplate(page, v, Net(1));
      EXPECT_TRUE(t.Frames.empty());
      EXPECT_EQ(t.Error, "Путь «" + std::string(path) + "»: адрес " + std::to_string(empty) +
                             " не задан. Адреса модемов пишутся через одно тире, без тире в начале и в конце");
      v.Set(key, "1-5");
      EXPECT_TRUE(BuildRouteTemplate(page, v, Net(1)).Error.empty());
    }
  EXPECT_EQ(EmptyPathEntryRefusal(""), "");
}

TEST(RouteTemplates, PlcIIMeterAsBcdAndCrc24) {
  const TTemplateFrames t = PlcIIRouteFrames(0x1234, 12345678, 300, 2);
  ASSERT_EQ(t.Frames.size(), 2u);
  EXPECT_TRUE(t.AppendDisconnect);
  const std::string open = Chars(t.Frames[0].Frame.Request);
  // [Crc24(Y):3] Y=FF FF 34 12 06, X=9A 78 56 34 12 00, S.
  EXPECT_EQ(BytesToHex(open.substr(3)), "FFFF3412069A7856341200AD");
  EXPECT_EQ(t.Frames[0].Frame.Timeout, 6);
  EXPECT_EQ(t.Frames[0].Frame.SpeedCode, 2);
  EXPECT_EQ(Breaks(t), (std::vector<int>{1, 2}));
  TOkvRoute variant;
  variant.ExtTimeout = 300;
  TOkvRouteFrameList frames;
  AddPlcIIRouteFrames(variant, 0x1234, 12345678, frames, 2);
  ASSERT_EQ(variant.Connect.size(), 1u);
  ASSERT_EQ(variant.Disconnect.size(), 1u);
  EXPECT_EQ(frames.GetFrame(variant.Connect[0])->Request, t.Frames[0].Frame.Request);
}

// One frame list per page with its defaults (and a path, an IP, a phone), and
// the extension pages' frames: a change to any builder shows here.
TEST(RouteTemplates, GoldenFrameLists) {
  TTemplateValues v;
  v.Set("ModemPhoneEdit", "5551234");
  for (const char* key : {"ZTKPathEdit", "KWPDPathEdit", "ZTK3PathEdit", "ZTK5PathEdit", "ZTK4PathEdit"})
    v.Set(key, "1-2-3");
  v.Set("YQ2IPEdit", "192.168.0.1");
  v.Set("YQ3IPEdit", "192.168.0.1");
  v.SetNumber("KWPDResetCB", 1);
  std::string all;
  for (int page = 0; page < kRouteTemplatePageCount; ++page)
    all += "page " + std::to_string(page) + "\n" + Dump(BuildRouteTemplate(page, v, Net(7)));
  all += "ce831x\n" + Dump(Ce831xTransparentFrames(1));
  all += "group\n" + Dump(PlcIIGroupFrames()) + "saiman\n" + Dump(SaimanFrames()) + "ce831c1\n" + Dump(Ce831c1Frames(3));
  const char* expected = R"(page 0
C 0 1 1200 2 1 4 255 2 415444353535313233340D0A | 434F4E4E454354
D 0 1 20 20 1 4 255 0 415448300D0A | 4F4B0D0A
D 0 1 30 0 1 3 255 0 2B2B2B | 4F4B0D0A
D 0 1 0 30 1 2 255 0  | 
page 1
C 0 4 37 0 6 1 10 0 2F30303037384130313030303030333031303230332139420D0A | 2F3037303030303831
page 2
C 0 5 4 30 1 3 255 0 1B010007E31B1B1B00 | 
C 0 5 44 0 5 3 255 1 1B01000712030510270501010203DF1B00 | 1B0107000004FC1B00
D 0 5 44 0 3 3 255 1 1B01000712820000681B00 | 1B0107000006FE1B00
page 3
C 0 5 6 0 3 1 255 0 2F3034303738352139300D0A | 2F3037303430302130420D0A
D 0 5 6 30 3 2 255 0 2F3034303738362139310D0A | 2F3037303430302130420D0A
page 4
C 0 4 12 0 3 1 255 0 1B0101000000800503010002000300781B00 | 1B010000010000FE1B00
D 0 4 12 6 3 2 255 0 1B0101000000857B1B00 | 1B010000010000FE1B00
page 5
C 0 5 4 0 3 5 255 0 FC00000001032E0B0200000001682A | FC000000010015B7
C 0 5 4 0 3 4 255 0 FC00000001081F0F031063 | FC0000000100000001A7F4
C 0 5 100 0 3 4 255 3 FC00000001032E00A346 | FC000000010015B7
D 0 5 4 0 3 4 255 0 FC00000001032E0B0200000001682A | FC000000010015B7
B 0 5 4 100 3 4 255 0 FC00000001032E0B0200000001682A | FC000000010015B7
page 6
C 0 2 400 0 3 1 255 0 1B0101000100800100A8C088138D1B00 | 1B010100010000FF1B00
D 0 2 2 0 3 2 255 0 1B0101000100857A1B00 | 1B010100010000FF1B00
page 7
C 0 5 2 30 1 3 255 0 1B010007E31B1B1B00 | 
C 0 5 12 0 3 2 255 0 1B01000712040510270301010203DE1B00 | 1B010700000BF31B00
D 0 5 12 0 3 3 255 0 1B010007128403010102036C1B00 | 1B0107000008F01B00
page 8
C 0 5 6 0 3 1 255 0 1B0100000000070000009633FFFFFFFF5D1B00 | 1B0107000000000000000000F81B00
D 0 5 6 0 3 2 255 0 1B010000000007000000960F611B00 | 1B01070000000000000000F81B00
page 9
C 0 5 200 0 3 2 255 1 040000000007000082FFFFFFFF052D | 84000000000200000008
D 0 5 20 10 3 2 255 1 040000000002000185D2 | 840000000002000100CC
page 10
C 0 5 120 0 3 3 255 1 04FFFFFFFF080000800100A8C08813DD | 02000000
C 0 5 4 0 3 2 255 1 0464000000030001060694 | 84640000000200010038
D 0 5 4 0 3 3 255 1 04FFFFFFFF02000285C3 | 02000200
page 11
C 0 5 40 0 3 2 255 1 02FF000B000082051E0301000200030039 | 82FF0002000000BC
D 0 5 40 0 3 2 255 1 02FF00020001855C | 82FF000200010078
page 12
C 0 5 6 0 3 1 255 0 010405000080010A00ED | 810402000000C5
D 0 5 6 0 3 2 255 0 01040200018558 | 81040200010001
page 13
C 0 5 6 0 3 2 255 0 0101050000F1020A0078 | 81010200000017
D 0 5 6 0 3 2 255 0 0101050001F102000052 | 810102000100D3
ce831x
C 0 7 0 30 1 6 255 0  | 
C 0 7 0 30 1 6 255 0 2B2B2B | 
C 0 7 30 10 3 6 255 0 41540D | 4F4B
C 0 7 30 10 1 6 255 0 41542B49544D3D310D | 4F4B
C 0 7 30 10 1 6 255 0 41542B5350493D300D | 4F4B
C 0 7 50 20 1 6 255 0 41544F0D | 434F4E4E454354
D 0 7 0 30 1 8 255 0 2B2B2B | 
D 0 7 0 30 1 7 255 0  | 
group
C 0 2 0 0 1 1 255 0  | 
saiman
C 2 7 0 0 1 1 255 0  | 
ce831c1
C 0 3 0 0 1 1 255 0  | 
)";
  EXPECT_EQ(all, expected);
}

TEST(RouteTemplates, ValuesReadDefaultsForMissingOrBadTexts) {
  TTemplateValues v;
  EXPECT_EQ(v.Number(10, "YQ3PortSE"), 5000);
  v.Set("YQ3PortSE", "abc");
  EXPECT_EQ(v.Number(10, "YQ3PortSE"), 5000);
  v.Set("YQ3PortSE", "65536");
  EXPECT_EQ(v.Number(10, "YQ3PortSE"), 65535);
  v.Set("YQ3PortSE", "-4");
  EXPECT_EQ(v.Number(10, "YQ3PortSE"), 0);
  EXPECT_EQ(v.Number(10, "NoSuchKey"), 0);
  EXPECT_EQ(RouteTemplatePages().size(), static_cast<size_t>(kRouteTemplatePageCount));
}

// A stored value past its field is refused where the window restores it,
// named by its range; a text field and a value that is no number are not.
TEST(RouteTemplates, AStoredNumberPastItsFieldIsRefused) {
  const TTemplateField* port = RouteTemplatePages()[10].Field("YQ3PortSE");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(TemplateValueProblem(*port, "70000"), "допускается от 0 до 65535");
  EXPECT_EQ(TemplateValueProblem(*port, "-1"), "допускается от 0 до 65535");
  EXPECT_EQ(TemplateValueProblem(*port, "5000"), "");
  EXPECT_EQ(TemplateValueProblem(*port, "abc"), "");
  for (const TTemplatePage& page : RouteTemplatePages())
    for (const TTemplateField& f : page.Fields) {
      SCOPED_TRACE(std::string(f.Key));
      if (f.Kind == TTemplateFieldKind::List) EXPECT_FALSE(TemplateValueProblem(f, "70000").empty());
      if (f.Kind == TTemplateFieldKind::Check) EXPECT_FALSE(TemplateValueProblem(f, "-1").empty());
      if (f.Kind == TTemplateFieldKind::Text) EXPECT_TRUE(TemplateValueProblem(f, "70000").empty());
    }
}

}  // namespace
