/*
 * Turns stored request frames and whole routes into the text an operator reads, and pins that text
 * exactly. A frame's request is hex text; its leading bytes select a device family, whose fields
 * are then cut out and formatted. Route descriptions build on this: they walk the variants, put
 * the channel in front and describe the frames of the connect list, while an extended variant is
 * described from its extension fields instead. Input that is too short or malformed, and indexes
 * out of range, must give a fixed placeholder or an empty string.
 */
#include "controller/route_description.h"

#include <gtest/gtest.h>

#include <string>

#include "common/hex_text.h"

namespace {

// Fills the request alone, so the expected texts cannot depend on timeouts or other frame fields.
TFrameStore Store(const std::string& requestHex) {
  TFrameStore s;
  s.Request = requestHex;
  return s;
}

// Requests are held as hex, so a modem command has to be converted before it is stored.
std::string Ascii(const std::string& text) { return hex::FromBytes(text); }

TEST(DescribeFrame, RecognisedRequests) {
  struct Case {
    const char* name;
    std::string request;  // hex
    const char* text;
  };
  const Case cases[] = {
      {"PLC-II meter", "0000000000" "3412" "069A" "78563412" "00" "FF", "Концентратор PLC-II №1234 счётчик №12345678"},
      {"PLC-II off", "0000000000" "CDAB" "011D1C", "Концентратор PLC-II №ABCD: отключение"},
      {"VB32-4 channel", "01050000008003", "VB32-4 №5 канал 3"},
      {"VB32-4 close", "010500000085", "VB32-4 №5 закрытие канала"},
      {"GWX channel 1", "01070000" "00F1" "00" "0200", "GWX №7 канал 1"},
      {"GWX channel 2", "01070000" "00F1" "00" "2000", "GWX №7 канал 2"},
      {"GWX channel 3", "01070000" "00F1" "00" "0002", "GWX №7 канал 3"},
      {"GWX close", "01070000" "00F1" "00" "0D00", "GWX №7 закрытие канала"},
      {"ZTK4 plain", "02000000000080000000" "0100" "0201", "Радио-модем ZTK4:1-258 без идентификаторов пакетов"},
      {"ZTK4", "02000000000082000000" "0100" "0201", "Радио-модем ZTK4:1-258"},
      {"ZTK4 close", "02000000000085", "Радио-модем ZTK4: закрытие соединения"},
      {"YQ3 line 9600 8E1", "040000000000000006" "26", "YQ3: 9600 8E1"},
      {"YQ3 line 7N1", "040000000000000006" "41", "YQ3: 115200 7N1"},
      {"YQ3 line default", "040000000000000006" "30", "YQ3: по-умолчанию "},
      {"YQ3 line out of table", "040000000000000006" "75", "YQ3: 19200 "},
      {"YQ3 socket", "04" "01000000" "08" "0000" "80" "0102A8C0" "5000", "YQ3 №1: 192.168.2.1:80"},
      {"YQ3 socket timeout", "04" "01000000" "0A" "0000" "80" "0102A8C0" "5000" "E803",
       "YQ3 №1: 192.168.2.1:80 таймаут:1000 мс"},
      {"YQ3 PLC modem", "04" "0A000000" "000000" "81" "14000000", "PLC-модем: модем 20 через 10"},
      {"YQ3 PLC close", "04" "00000000" "000000" "85", "YQ3/PLC-модем: закрытие соединения"},
      {"YQ3 socket close", "04" "00000000" "000000" "86" "F401", "YQ3: закрытие сокета, таймаут 500 мс"},
      {"YQ3 unknown", "04" "00000000" "000000" "07", "?"},
      {"VQS close", "1B00" "4E61BC00" "00000000" "960F" "000000", "PLC III (VQS) модем 12345678 - закрытие канала"},
      {"VQS through, 15 bytes", "1B00" "4E61BC00" "00000000" "9633" "010000",
       "PLC III (VQS) модем 1 через 12345678"},
      {"ZTKv3", "1B01000000000000" "00" "05000600" "AABBCC", "Радио-модем ZTKv3:5-6"},
      {"YQ2", "1B010300" "01" "00" "80" "0100A8C0" "901F" "AABBCC", "Ethernet адаптер YQ2 №3 -> 192.168.0.1:8080"},
      {"YQ2 collapsed ESC", "1B1B010300" "01" "00" "80" "0100A8C0" "901F" "AABBCC",
       "Ethernet адаптер YQ2 №3 -> 192.168.0.1:8080"},
      {"YQ2 close", "1B010000" "01" "00" "85", "Ethernet адаптер YQ2: закрытие канала"},
      {"KWPD", "1B010000" "12" "03" "0000000000" "0708" "AABBCC", "Радио-модем KWPD:7-8"},
      {"VQS radio", "1B010000" "12" "04" "0000000000" "0708" "AABBCC", "Радио-модем VQS:7-8"},
      {"KWPD close", "1B010000" "12" "82", "Радио-модем KWPD: закрытие соединения"},
      {"VQS radio close", "1B010000" "12" "84", "Радио-модем VQS: закрытие соединения"},
      {"VB32 channel", "1B0109" "00" "85" "012504" "AABBCC", "VB32 №9: канал: 2, время: 200, скорость: 9600, формат: 8E1"},
      {"VB32 open", "1B0109" "00" "85" "AABBCC", "VB32 №9: открытие канала"},
      {"VB32 close", "1B0109" "00" "86" "AABBCC", "VB32 №9: закрытие канала"},
      {"radio reset", "1B0100" "00" "E3" "00", "Сброс радиомодема"},
      {"AT command", Ascii("ATD12345\r "), "модем:ATD12345"},
      {"escape to command mode", Ascii("+++"), "модем:+++"},
      {"lower-case at", Ascii("at&f"), "модем:at&f"},
      {"ASCII switch", Ascii("/0A0015" "012504" "ABCDE"), "VB32 №10: канал: 2, время: 200, скорость: 9600, формат: 8E1"},
      {"ASCII switch open", Ascii("/0A0015" "ABCDE"), "VB32 №10: открытие канала"},
      {"ASCII ZTK", Ascii("/01000A" "00000000" "0A14" "XXXXX"), "Радио-модем ZTK:10-20"},
      {"PLC modem write address", "FC00000001" "03" "00" "05" "00" "00000002", "PLC-модем. Запись адреса 2 в модем 1"},
      {"PLC modem link test", "FC00000001" "03" "00" "00", "PLC-модем. Тест связи с 1"},
      {"PLC modem read address", "FC00000001" "08", "PLC-модем. Чтение адреса с модема 1"},
      {"PLC modem other", "FC00000001" "09", "PLC-модем. ?"},
      {"field past the end", "04" "01000000" "08" "0000" "80", "???"},
      {"bad ASCII switch number", Ascii("/0G0015" "ABCDE"), "???"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The second argument matters only for frames that are not recognised, so both values must
    // give the same text here.
    EXPECT_EQ(DescribeFrame(Store(c.request), 0), c.text);
    EXPECT_EQ(DescribeFrame(Store(c.request), 1), c.text);
  }
}

TEST(DescribeFrame, RequestsNotRecognised) {
  struct Case {
    const char* name;
    const char* request;
    const char* display;
  };
  // With 0 as second argument an unknown frame is shown byte by byte, printable ones as characters
  // and the others as $ and two hex digits. "102041FF" becomes $10, a space, A and я, since FF is
  // я in Windows-1251. With 1 the result is empty, so a caller can tell that nothing was
  // recognised.
  const Case cases[] = {
      {"empty", "", ""},
      {"four bytes of nothing known", "102041FF", "$10 Aя"},
      {"short ESC frame", "1B0102", "$1B$01$02"},
      {"ESC frame of no known kind", "1B0100007700", "$1B$01$00$00$77$00"},
      {"binary frame start", "01020304", "$01$02$03$04"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeFrame(Store(c.request), 0), c.display);
    EXPECT_EQ(DescribeFrame(Store(c.request), 1), "");
  }
}

void TwoModemVariants(TOkvRoutes& routes) {
  routes.AddRoute();
  // Resized before the references below are taken, because growing the vector may move its
  // elements.
  routes.Routes[0].Variants.resize(2);
  TOkvRoute& v0 = routes.Routes[0].Variants[0];
  TOkvRoute& v1 = routes.Routes[0].Variants[1];
  v0.Channel = 7;
  v0.Coprocessor = 3;  // not shown for the main channel
  // Channel and coprocessor count from 0 here but from 1 in the text: 0 and 1 are shown as channel
  // 1, coprocessor № 2.
  v1.Channel = 0;
  v1.Coprocessor = 1;
  TOkvRouteFrame f;
  f.Request = Ascii("ATD123\r");
  f.Timeout = 20;
  f.Repeats = 2;
  AddConnectFrame(v0, routes.Frames.AddFrame(f));
  // The spaces and the carriage return at the end must not reach the description.
  f.Request = Ascii("ATD456   \r");
  f.Timeout = 10;
  f.Repeats = 1;
  AddConnectFrame(v1, routes.Frames.AddFrame(f));
  f.Request = Ascii("ATH\r");
  PrependDisconnectFrame(v1, routes.Frames.AddFrame(f));  // only Connect frames are described
}

TEST(DescribeRoute, VariantsChannelsFramesAndWaitTime) {
  TOkvRoutes routes;
  TwoModemVariants(routes);
  // The wait time is 50 ms times the sum of timeout by repeats over the connect frames of both
  // variants: 50 * (20 * 2 + 10 * 1) = 2500.
  EXPECT_EQ(routes.DescribeRoute(0),
            "Вариант 1:\n"
            "Осн. канал\n"
            "модем:ATD123\n"
            "Вариант 2:\n"
            "1 канал, сопроцессор № 2\n"
            "модем:ATD456\n"
            "\n"
            "Время ожидания открытия: 2500 мс");
  EXPECT_EQ(routes.DescribeRoute(1), "");
  EXPECT_EQ(routes.DescribeRoute(-1), "");
}

TEST(DescribeRoute, OneLineVariantHasNoTrailingSeparator) {
  TOkvRoutes routes;
  TwoModemVariants(routes);
  TOkvRoute& v0 = routes.Routes[0].Variants[0];
  TOkvRouteFrame f;
  f.Request = Ascii("ATH\r");
  AddConnectFrame(v0, routes.Frames.AddFrame(f));
  // The one-line form puts semicolons between frames, whereas the other form ends each frame with
  // a line break, the last one included.
  EXPECT_EQ(routes.DescribeVariant(0, 0, true), "модем:ATD123;модем:ATH");
  EXPECT_EQ(routes.DescribeVariant(0, 0, false), "модем:ATD123\nмодем:ATH\n");
  EXPECT_EQ(routes.DescribeVariant(0, 2, true), "");
  EXPECT_EQ(routes.DescribeVariant(3, 0, true), "");
  // This leaves the variant with its disconnect frame alone, which is not described.
  routes.Routes[0].Variants[1].Connect.clear();
  EXPECT_EQ(routes.DescribeVariant(0, 1, true), "");
}

TEST(DescribeRoute, ExtendedVariants) {
  struct Case {
    const char* name;
    TOkvRouteExtension ext;
    const char* text;
  };
  auto kind = [](int k) {
    TOkvRouteExtension e;
    e.ExtKind = k;
    return e;
  };
  TOkvRouteExtension k0 = kind(0);
  k0.ExtConcentrator = 0x1A2B;
  k0.ExtMeter = 42;
  k0.ExtHost = 4;
  TOkvRouteExtension k2 = kind(2);
  k2.ExtReceiver = 123;
  TOkvRouteExtension k3 = kind(3);
  k3.ExtRemoteModem = 987654321098;
  TOkvRouteExtension k4 = kind(4);
  k4.ExtMeter = 5;
  k4.ExtHost = 2;
  // Trailing zeros are dropped but a zero between used entries is kept, so these six print as 0001
  // 0000 05AB.
  k4.ExtConcentrators = {1, 0, 0x5AB, 0, 0, 0};
  const Case cases[] = {
      {"PLC-II", k0, "Инкотекс PLC II:концентратор 0x1A2B счётчик 42 тип M20x"},
      {"CE831x", kind(1), "радиомодем Энергомера CE831x:"},
      {"Saiman", k2, "Saiman PLC: приёмник 123"},
      {"CE831C1", k3, "радиомодем Энергомера CE831C1: МАК 987654321098"},
      {"PLC-II group", k4, "Группа концентраторов Инкотекс PLC II:счётчик 5 тип 2 : 0001 0000 05AB"},
      {"unknown kind", kind(9), "расширенный маршрут"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TOkvRoutes routes;
    TwoModemVariants(routes);
    TOkvRoute& v = routes.Routes[0].Variants[1];
    // Assigns the extension part alone; channel and frame lists of the variant stay as they were.
    static_cast<TOkvRouteExtension&>(v) = c.ext;
    v.Extended = true;
    // The variant still has its ATD456 connect frame, yet the extension text replaces it. Kind 9
    // shows the general text used for a kind that is not known.
    EXPECT_EQ(routes.DescribeVariant(0, 1, true), c.text);
    EXPECT_EQ(routes.DescribeVariant(0, 1, false), std::string(c.text) + "\n");
  }
}

}  // namespace
