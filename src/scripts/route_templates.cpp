/*
 * Turns the values of the route template pages into ready frames for a route's Connect, Disconnect
 * and Break sections. MakePages describes the fields, ReadTemplateValues collects their texts by
 * key, and BuildRouteTemplate hands them to the builder of the page, which reads checked numbers
 * through TTemplateValues::Number and adds frames with a TBuilder. Break numbers count within the
 * template (Connect, Disconnect, Break, as the frames stand after insertion) and must be made
 * route-wide when the frames are put into a route. A problem comes back as a text in Error with no
 * frames. Other functions here make frames for particular meters without a page.
 */
#include "scripts/route_templates.h"

#include <algorithm>
#include <charconv>
#include <utility>

#include "app/frame_helpers.h"
#include "common/count_text.h"
#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/checksums.h"
#include "controller/route_description.h"
#include "controller/value_codec.h"
#include "scripts/frame_cells.h"
#include "scripts/typed_bytes.h"

namespace {

using K = TTemplateFieldKind;

// A position in this list is used directly as the frame's SpeedCode, so items cannot be moved or
// dropped without changing the builders: position 5, "9600", is code 5.
const std::vector<std::string_view> kSpeeds16 = {"115200", "57600", "38400", "28800", "19200", "9600",
                                                 "4800",   "2400",  "1200",  "600",   "300",   "150",
                                                 "110",    "100",   "75",    "50"};
const std::vector<std::string_view> kSpeeds115To300 = {"115200", "57600", "38400", "28800", "19200", "9600",
                                                       "4800",   "2400",  "1200",  "600",   "300"};
// This list starts one rate later than kSpeeds16, so its users add 1 to the position: "9600"
// stands at 4 and has code 5.
const std::vector<std::string_view> kSpeeds57To300 = {"57600", "38400", "28800", "19200", "9600",
                                                      "4800",  "2400",  "1200",  "600",   "300"};
// Without 28800 the positions from 3 on lie one below the speed code; Page2 adds the 1 back, so
// "9600" at position 4 gives code 5.
const std::vector<std::string_view> kSpeedsNo28800 = {"115200", "57600", "38400", "19200", "9600", "4800", "2400",
                                                      "1200",   "600",   "300",   "150",   "110",  "100",  "75",
                                                      "50"};
const std::vector<std::string_view> kKwpdRemote = {"115200", "57600", "38400", "19200", "9600", "4800", "2400",
                                                   "1200",   "600",   "300",   "150",   "100",  "50"};
// The position itself goes into the open command, with 0 for no change; the frame's own speed is
// found from the item's text instead.
const std::vector<std::string_view> kZtk5Speeds = {"не менять", "115200", "57600", "38400", "19200",
                                                   "9600",      "4800",   "2400",  "1200",  "600",
                                                   "300",       "150",    "100",   "50"};

// A blank entry differs from an unreadable one, which is -1. A typed entry cannot be negative,
// since '-' separates entries, so neither mark can clash with an address.
constexpr long long kEmptyPathEntry = -2;
constexpr std::string_view kPathHint = "Список адресов модемов через тире в десятичном виде (включая собственный адрес)";
constexpr long long kMaxU32 = 4294967295LL;

// These helpers fill TTemplateField by position, so their braces must follow the order of its
// members.
TTemplateField Num(std::string_view key, std::string_view caption, long long def, long long min, long long max,
                   int step = 1, std::string_view group = {}) {
  return {key, caption, K::Number, def, min, max, step, {}, group, {}, {}};
}
TTemplateField List(std::string_view key, std::string_view caption, std::vector<std::string_view> items,
                    long long def, std::string_view group = {}) {
  // A list's value is the position of the item, not its text, so its range ends at the item count
  // less one.
  const long long max = static_cast<long long>(items.size()) - 1;
  return {key, caption, K::List, def, 0, max, 1, std::move(items), group, {}, {}};
}
TTemplateField Check(std::string_view key, std::string_view caption, bool def, std::string_view group = {}) {
  return {key, caption, K::Check, def ? 1 : 0, 0, 1, 1, {}, group, {}, {}};
}
TTemplateField Text(std::string_view key, std::string_view caption, std::string_view hint = {},
                    std::string_view group = {}) {
  return {key, caption, K::Text, 0, 0, 0, 1, {}, group, hint, {}};
}
TTemplateField Path(std::string_view key) { return Text(key, "путь (собственный адрес-адр1-адр2)", kPathHint); }
// A time the frames keep in 50 ms units, offered Min..Max in those steps.
TTemplateField Time(std::string_view key, std::string_view caption, long long def, const TStoredSteps& steps,
                    long long max, std::string_view group = {}) {
  TTemplateField f = Num(key, caption, def, 0, max, 50, group);
  // Max is taken from the limited steps, not from the argument, so the bound shown is a time the
  // frames can really keep.
  f.Steps = steps.Within(0, max);
  f.Max = f.Steps.Maximum();
  return f;
}

// The VB32 extended command carries its time-out in a byte of 50 ms units;
// the VB32-4 pause is the frames' Pause.
TStoredSteps Vb32TimeoutSteps() { return TStoredSteps::Units(255); }
TStoredSteps FramePauseSteps() { return TStoredSteps::Units(kMaxFramePause); }

// The page's index, its number and the case in BuildRouteTemplate must agree. The builders look
// fields up by these key strings, and Number gives 0 for a key its page does not have. Defaults of
// lists are positions: 5 in kSpeeds16 is 9600.
std::vector<TTemplatePage> MakePages() {
  std::vector<TTemplatePage> p(kRouteTemplatePageCount);
  p[0] = {0, "Модем",
          {Text("ModemInitEdit", "строка инициализации"), Text("ModemPhoneEdit", "номер"),
           List("ModemSpeedCB", "скорость порта", kSpeeds16, 1)}};
  p[1] = {1, "Радио-модем ZTK",
          {Num("ZTKAddrSE", "номер абонента", 0, 0, 255), List("ZTKSpeedCB", "скорость связи", kSpeeds16, 4),
           Path("ZTKPathEdit")}};
  p[2] = {2, "Радио-модем KWPD",
          {Num("KWPDAddrSE", "номер абонента", 0, 0, 255),
           List("KWPDLocalSpeedCB", "скорость локальная", kSpeedsNo28800, 4),
           List("KWPDRemoteSpeedCB", "скорость удаленная", kKwpdRemote, 4),
           Num("KWPDOpenTimeSE", "время открытия канала, мс", 10000, 1, 32000, 50),
           Num("KWPDRetriesSE", "повторы соединения", 5, 1, 10), Check("KWPDResetCB", "сброс модема", false),
           Path("KWPDPathEdit")}};
  constexpr std::string_view ext = "параметры расширенной команды";
  p[3] = {3, "ОКВ 3304.9 VB32",
          {Num("VB32AddrSE", "номер абонента", 4, 0, 255), List("VB32SpeedCB", "скорость связи", kSpeeds16, 5),
           List("VB32ProtocolRG", "протокол", {"ASCII", "BIN"}, 0),
           Check("VB32ExtCB", "расширенная команда", false),
           Time("VB32TimeoutSE", "таймаут (мс)", 10000, Vb32TimeoutSteps(), 12750, ext),
           List("VB32ChannelSpeedCB", "скорость в канале", kSpeeds16, 5, ext),
           List("VB32ChannelRG", "канал", {"1", "2"}, 0, ext),
           List("VB32FormatCB", "формат", {"8N1", "8O1", "8E1"}, 0, ext)}};
  p[4] = {4, "Радио-модем ZTK3",
          {Num("ZTK3AddrSE", "номер абонента", 1, 0, 65534),
           List("ZTK3LocalSpeedCB", "скорость локальная", kSpeeds57To300, 3),
           List("ZTK3RemoteSpeedCB", "скорость удаленная", kSpeeds57To300, 4),
           List("ZTK3FormatCB", "формат байта", {"8N1", "8O1", "8E1", "8N2"}, 0), Path("ZTK3PathEdit")}};
  p[5] = {5, "PLC-модем (4-байтные адреса)",
          {Num("PLC4StationSE", "адрес базовой станции", 1, 0, kMaxU32),
           Num("PLC4ModemSE", "адрес удалённого модема", 1, 0, kMaxU32),
           List("PLC4SpeedCB", "скорость локального модема", kSpeeds115To300, 5),
           List("PLC4FormatCB", "формат байта", {"8N1", "8O1"}, 0)}};
  constexpr std::string_view local = "локальный адаптер";
  constexpr std::string_view remote = "удалённый адаптер";
  p[6] = {6, "Ethernet адаптер YQ2",
          {List("YQ2SpeedCB", "скорость порта", kSpeeds16, 2, local),
           Num("YQ2AddrSE", "номер абонента", 1, 0, 65535, 1, local),
           Num("YQ2PortSE", "номер порта", 5000, 0, 65535, 1, remote), Text("YQ2IPEdit", "IP адрес", {}, remote)}};
  p[7] = {7, "Радио-модем ZTK5(VQS)",
          {Num("ZTK5AddrSE", "номер абонента", 0, 0, 255), List("ZTK5SpeedCB", "скорость", kZtk5Speeds, 5),
           Num("ZTK5OpenTimeSE", "время открытия канала, мс", 10000, 0, 32000, 50),
           Num("ZTK5RetriesSE", "повторы", 3, 0, 255), Path("ZTK5PathEdit")}};
  p[8] = {8, "PLC-модем III(VQS)",
          {Num("PLC3StationSE", "адрес базовой станции", 0, 0, kMaxU32),
           Num("PLC3ModemSE", "адрес удалённого PLC-модема", kMaxU32, 0, kMaxU32),
           List("PLC3SpeedCB", "скорость", kSpeeds16, 5)}};
  p[9] = {9, "PLC-модем (идентификаторы пакетов)",
          {Num("PLCIDStationSE", "адрес базовой станции", 0, 0, kMaxU32),
           Num("PLCIDModemSE", "адрес удалённого PLC-модема", kMaxU32, 0, kMaxU32),
           List("PLCIDStationSpeedCB", "скорость базовой станции", kSpeeds115To300, 5),
           List("PLCIDModemSpeedCB", "скорость удалённого PLC-модема", kSpeeds115To300, 5),
           List("PLCIDFormatCB", "формат байта", {"8N1", "8O1", "8E1", "8N2"}, 0),
           Check("PLCIDOtherMakerCB", "удалённый модем другого изготовителя", false),
           Check("PLCIDPacketIdCB", "использовать идентификатор пакетов (для модемов версии от 4.4)", true)}};
  p[10] = {10, "Ethernet адаптер YQ3",
           {List("YQ3LocalSpeedCB", "скорость порта", kSpeeds115To300, 5, local),
            Num("YQ3LocalAddrSE", "номер абонента", kMaxU32, 0, kMaxU32, 1, local),
            Num("YQ3PortSE", "TCP порт", 5000, 0, 65535, 1, remote), Text("YQ3IPEdit", "IP адрес", {}, remote),
            List("YQ3RemoteSpeedCB", "скорость порта",
                 {"по-умолчанию", "115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400", "1200", "600",
                  "300"},
                 6, remote),
            List("YQ3FormatCB", "формат байта", {"8N1", "8O1", "8E1", "7O1", "7E1"}, 0, remote),
            Num("YQ3RemoteAddrSE", "номер абонента", 100, 0, kMaxU32 - 1, 1, remote),
            Check("YQ3OpenCB", "открывать соединение", true), Check("YQ3SettingsCB", "передавать настройки связи", true),
            Check("YQ3CloseCB", "закрывать соединение", true), Check("YQ3GprsCB", "подключение к GPRS-модему", false),
            Num("YQ3OpenTimeoutSE", "таймаут открытия, с", 10, 6, 65),
            Num("YQ3CloseTimeoutSE", "таймаут закрытия, с", 10, 0, 65)}};
  p[11] = {11, "Радио-модем ZTK4",
           {Num("ZTK4AddrSE", "номер абонента", 255, 0, 65535),
            List("ZTK4LocalSpeedCB", "скорость локальная", kSpeeds57To300, 4),
            List("ZTK4RemoteSpeedCB", "скорость удаленная", kSpeeds57To300, 4),
            Num("ZTK4OpenTimeSE", "время открытия канала", 30, 1, 255),
            List("ZTK4FormatCB", "формат байта", {"8N1", "8O1", "8E1", "8N2", "7O1", "7E1", "7N1"}, 0),
            Check("ZTK4PacketIdCB", "использовать идентификатор пакетов", true), Path("ZTK4PathEdit")}};
  p[12] = {12, "ОКВ 3304.9 VB32-4",
           {List("VB324ChannelCB", "канал", {"1", "2", "3", "4"}, 0),
            Num("VB324TimeoutSE", "таймаут (с)", 10, 0, 65535), Num("VB324AddrSE", "номер абонента", 4, 0, 255),
            List("VB324SpeedCB", "скорость связи", kSpeeds16, 5),
            Time("VB324PauseSE", "пауза после команд открытия/закрытия (мс)", 0, FramePauseSteps(), 65535)}};
  p[13] = {13, "GWX",
           {Num("GWXAddrSE", "номер абонента", 1, 0, 255),
            List("GWXSpeedCB", "скорость связи", {"57600", "38400", "28800", "19200", "9600", "4800", "2400"}, 4),
            List("GWXChannelRG", "Канал", {"1", "2", "3"}, 0)}};
  return p;
}

std::optional<long long> ParseDecimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // std::from_chars refuses a leading plus, so one is removed here.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  long long value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end check refuses trailing characters such as "12x", and a number too large for long long
  // comes back as an error; both give nothing, not a partial value.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// ---------------------------------------------------------------- frame building

std::string B(int v) { return std::string(1, static_cast<char>(v & 0xFF)); }
// Low byte first: Le(300, 2) is 2C 01. Bytes above size are dropped silently, so the field ranges
// have to keep the value within it.
std::string Le(long long v, int size) {
  std::string s;
  for (int k = 0; k < size; ++k) s += static_cast<char>((static_cast<unsigned long long>(v) >> (8 * k)) & 0xFF);
  return s;
}
std::string Be(long long v, int size) {
  std::string s = Le(v, size);
  std::reverse(s.begin(), s.end());
  return s;
}
std::string Crc8Hex(std::string_view body) { return AppendCrc8Hex(body); }
std::string CharsHex(std::string_view chars) { return hex::FromBytes(chars); }

// A frame builder: fields not set keep the previous frame's values.
struct TBuilder {
  // The result being collected; AppendDisconnect may be set on it directly.
  TTemplateFrames Out;
  // The settings the next Add will use. A value changed for one frame must be set back before the
  // next if that one should not have it.
  TOkvRouteFrame Current;
  TBuilder(int format, int speed, int timeout, int pause, int retries, int brk, int terminator, int interval) {
    Current.Format = format;
    Current.SpeedCode = speed;
    Current.Timeout = timeout;
    Current.Pause = pause;
    Current.Repeats = retries;
    Current.BreakFrame = brk;
    Current.Limiter = terminator;
    Current.IntervalCode = interval;
  }
  // A copy of Current is stored, so later changes do not reach frames already added. The break
  // number is given with each call and replaces the one from the constructor.
  void Add(int section, std::string command, std::string answer, int brk) {
    Current.Request = std::move(command);
    Current.Answer = std::move(answer);
    Current.BreakFrame = brk;
    Out.Frames.push_back({section, Current});
  }
};

// Path entries with their limit; an error text when one does not fit.
// A template's path: at least two entries (its own address and the far
// modem's), each within the limit; else the error says what is wrong.
bool PathEntries(std::string_view text, long long limit, std::vector<long long>& entries, std::string& error) {
  // Skipped, an empty entry would give another path than the one typed.
  error = EmptyPathEntryRefusal(text);
  if (!error.empty()) return false;
  // An unreadable entry comes back as -1 and fails the range check below like an address above the
  // limit.
  entries = ParseRoutePath(text);
  for (long long e : entries)
    if (e < 0 || e > limit) {
      error = "Адрес модема в пути должен быть от 0 до " + std::to_string(limit);
      return false;
    }
  // The builders send the entry count less 2 or size time-outs by the count, so fewer than two
  // entries must not get past this point.
  if (entries.size() < 2) {
    error = "Не задан путь: нужны адреса модемов через тире, собственный и хотя бы ещё один";
    return false;
  }
  return true;
}

// The code is the rate's index among the first 16 of kRouteRates; a rate not found there gives 5.
int RateCode(long long rate) {
  for (int i = 0; i < 16; ++i)
    if (kRouteRates[static_cast<size_t>(i)] == rate) return i;
  return 5;
}

long long ListRate(const std::vector<std::string_view>& items, long long position) {
  if (position < 0 || position >= static_cast<long long>(items.size())) return 0;
  // An item that is not a number, such as the "не менять" of kZtk5Speeds, gives 0, as does a
  // position outside the list.
  return ParseDecimal(items[static_cast<size_t>(position)]).value_or(0);
}

constexpr const char* kBadIp = "Неправильное значение адреса";
// Commands are kept as hex text, two digits for a byte: 255 bytes are 510 characters.
constexpr size_t kMaxFrameHex = 2 * 255;

TTemplateFrames Page0(const TTemplateValues& v, const TTemplateContext& c) {
  TBuilder b(0, 5, 20, 2, 1, 0, 255, 0);
  // The modem frames take over the byte format of the last Connect frame when the context has one;
  // otherwise 0 stays.
  if (c.LastConnectFormat) b.Current.Format = *c.LastConnectFormat;
  b.Current.SpeedCode = static_cast<int>(v.Number(0, "ModemSpeedCB"));
  const std::string init = v.Text(0, "ModemInitEdit");
  const std::string phone = v.Text(0, "ModemPhoneEdit");
  // Typed as the ASCII cells take it: "$" and two hex digits are one byte;
  // a control character typed in would go into the command as it is.
  if (std::string refusal =
          FieldsBytesRefusal("Поля шаблона", {{&init, "«строка инициализации»", false, TTypedForm::Escaped},
                                              {&phone, "«номер»", false, TTypedForm::Escaped}});
      !refusal.empty()) {
    TTemplateFrames refused;
    refused.Error = std::move(refusal);
    return refused;
  }
  const std::optional<std::string> initHex = CellToFrameBytes(init);
  const std::optional<std::string> phoneHex = CellToFrameBytes(phone);
  if (!initHex || !phoneHex) return TTemplateFrames{.Error = "Поля шаблона нельзя передать как байты"};
  const std::string crlf = "0D0A";
  // A frame's command is stored with one length byte: name the field that overran it.
  for (const auto& [field, command] :
       {std::pair<const char*, std::string>{"Строка инициализации слишком длинная", *initHex + crlf},
        {"Номер слишком длинный", CharsHex("ATD") + *phoneHex + crlf}})
    if (command.size() > kMaxFrameHex) {
      // Caught here because the check in BuildRouteTemplate would blame the path, which this page
      // does not have. "ATD" and the line end take 5 bytes, so the number may fill 250.
      TTemplateFrames refused;
      refused.Error = std::string(field) + ": команда фрейма заняла бы " +
                      CountOfBytes(static_cast<long long>(command.size() / 2)) + ", а фрейм хранит не больше " +
                      std::to_string(kMaxFrameHex / 2);
      return refused;
    }
  // The initialising frame is left out when its text is empty. With it the numbers are 0 and 1 for
  // Connect and 2 to 4 for Disconnect, so after is 5, the first number past the template.
  const int nc = init.empty() ? 1 : 2;
  const int after = nc + 3;
  if (!init.empty()) {
    b.Current.Repeats = 3;
    b.Add(0, *initHex + crlf, CharsHex("OK\r\n"), after);
  }
  // 1200 units of 50 ms give the call a minute to answer; the repeat count of 3 set for the
  // initialising frame goes back to 1 below.
  b.Current.Timeout = 1200;
  b.Current.Pause = 2;
  b.Current.IntervalCode = 2;
  b.Current.Repeats = 1;
  b.Add(0, CharsHex("ATD") + *phoneHex + crlf, CharsHex("CONNECT"), after);
  // Disconnect frames are put at the front: ATH0 ends up third, the pause first.
  b.Current.Timeout = 20;
  b.Current.Pause = 20;
  b.Current.IntervalCode = 0;
  b.Add(1, CharsHex("ATH0\r\n"), CharsHex("OK\r\n"), after);
  b.Current.Timeout = 30;
  b.Current.Pause = 0;
  // nc + 2 is where ATH0 stands once the three frames have been put in front one after another, so
  // this frame breaks to the one after it.
  b.Add(1, CharsHex("+++"), CharsHex("OK\r\n"), nc + 2);
  b.Current.Timeout = 0;
  b.Current.Pause = 30;
  // An empty command with no answer and no time-out serves as a pause: 30 units are 1.5 s, ahead
  // of "+++".
  b.Add(1, "", "", nc + 1);
  return b.Out;
}

TTemplateFrames Page1(const TTemplateValues& v, const TTemplateContext& c) {
  TTemplateFrames none;
  std::vector<long long> path;
  // The limit is 255 because the command holds one byte for an address.
  if (!PathEntries(v.Text(1, "ZTKPathEdit"), 255, path, none.Error)) return none;
  const int a = static_cast<int>(v.Number(1, "ZTKAddrSE"));
  const int n = static_cast<int>(path.size());
  TBuilder b(0, 4, 30, 0, 6, 0, 10, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(1, "ZTKSpeedCB"));
  std::string h = hex::Byte(static_cast<uint8_t>(a)) + hex::Byte(static_cast<uint8_t>(c.NetNumber)) + "8A0100" + "00" +
                  hex::Byte(static_cast<uint8_t>(n));
  for (long long e : path) h += hex::Byte(static_cast<uint8_t>(e));
  // The time-out grows with the path: two entries give 32 units, or 1.6 s.
  b.Current.Timeout = 5 * n + 22;
  // 0x0A is the last character AsciiFramedHex puts at the end of a frame.
  b.Current.Limiter = 0x0A;
  b.Current.Repeats = 6;
  b.Add(0, AsciiFramedHex(h),
        CharsHex("/" + hex::Byte(static_cast<uint8_t>(c.NetNumber)) + hex::Byte(static_cast<uint8_t>(a)) + "0081"), 1);
  return b.Out;
}

TTemplateFrames Page2(const TTemplateValues& v, const TTemplateContext& c) {
  TTemplateFrames none;
  std::vector<long long> path;
  if (!PathEntries(v.Text(2, "KWPDPathEdit"), 255, path, none.Error)) return none;
  const int n = static_cast<int>(path.size());
  // Requests carry the modem's address before the net number and answers the other way round,
  // hence the two prefixes.
  const std::string an = B(static_cast<int>(v.Number(2, "KWPDAddrSE"))) + B(c.NetNumber);
  const std::string na = B(c.NetNumber) + B(static_cast<int>(v.Number(2, "KWPDAddrSE")));
  const bool reset = v.Number(2, "KWPDResetCB") != 0;
  // With the reset frame the template has three frames and without it two, so after is the first
  // number past the close frame in both cases.
  const int after = reset ? 3 : 2;
  TBuilder b(0, 5, 4, 0, 3, 1, 255, 0);
  const long long local = v.Number(2, "KWPDLocalSpeedCB");
  // The local speed list has no 28800, so positions from 3 on move up by 1 to become speed codes.
  b.Current.SpeedCode = static_cast<int>(local + (local >= 3 ? 1 : 0));
  if (reset) {
    // The reset has no expected answer, so it is sent once with a pause of 30 units; pause and
    // repeats are set anew for the open command.
    b.Current.Pause = 30;
    b.Current.Repeats = 1;
    b.Add(0, EscFramedHex(an + B(0xE3)), "", after);
  }
  const long long remote = v.Number(2, "KWPDRemoteSpeedCB");
  // B(n - 2) counts the path's entries other than the first and the last; PathEntries has made
  // sure there are at least two, so it is not negative.
  std::string open = an + B(0x12) + B(0x03) + B(static_cast<int>(remote + (remote >= 3 ? 1 : 0))) +
                     Le(v.Number(2, "KWPDOpenTimeSE"), 2) + B(static_cast<int>(v.Number(2, "KWPDRetriesSE"))) + B(n - 2);
  for (long long e : path) open += B(static_cast<int>(e));
  b.Current.Pause = 0;
  b.Current.Repeats = 5;
  b.Current.Timeout = 8 * n + 20;
  b.Current.IntervalCode = 1;
  b.Add(0, EscFramedHex(open), EscFramedHex(na + B(0) + B(4)), after);
  b.Current.Repeats = 3;
  b.Add(1, EscFramedHex(an + B(0x12) + B(0x82) + B(0) + B(0)), EscFramedHex(na + B(0) + B(6)), after);
  return b.Out;
}

TTemplateFrames Page3(const TTemplateValues& v, const TTemplateContext& c) {
  const int d = static_cast<int>(v.Number(3, "VB32AddrSE"));
  const bool binary = v.Number(3, "VB32ProtocolRG") == 1;
  // Both protocols start from the same hex digits: the binary one turns them into bytes first, the
  // other sends the digits themselves as characters.
  const auto frame = [binary](const std::string& h) {
    return binary ? EscFramedHex(hex::ToBytes(h).value_or(std::string())) : AsciiFramedHex(h);
  };
  const std::string dn = hex::Byte(static_cast<uint8_t>(d)) + hex::Byte(static_cast<uint8_t>(c.NetNumber));
  const std::string nd = hex::Byte(static_cast<uint8_t>(c.NetNumber)) + hex::Byte(static_cast<uint8_t>(d));
  std::string open = dn + "85";
  if (v.Number(3, "VB32ExtCB") != 0) {
    // The channel is the lowest bit of the address byte: for address 4, channel 1 sends 04 and
    // channel 2 sends 05.
    const int channel = v.Number(3, "VB32ChannelRG") == 1 ? (d | 1) : (d & ~1);
    // The format is the high hex digit and the speed the low one: 8E1 (2) at 9600 (5) is 25.
    const int line = static_cast<int>(v.Number(3, "VB32FormatCB") * 16 + v.Number(3, "VB32ChannelSpeedCB"));
    // The time-out is sent in units of 50 ms: 10000 ms is 200, hex C8. The field's steps end at
    // 255 units, so it fits the byte.
    open += hex::Byte(static_cast<uint8_t>(channel)) + hex::Byte(static_cast<uint8_t>(line)) +
            hex::Byte(static_cast<uint8_t>(v.Number(3, "VB32TimeoutSE") / 50));
  }
  TBuilder b(0, 5, 6, 0, 3, 1, 255, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(3, "VB32SpeedCB"));
  b.Add(0, frame(open), frame(nd + "00"), 1);
  // Set after the open frame was added, so the pause of 1.5 s belongs to the close frame alone.
  b.Current.Pause = 30;
  b.Add(1, frame(dn + "86"), frame(nd + "00"), 2);
  return b.Out;
}

TTemplateFrames Page4(const TTemplateValues& v, const TTemplateContext&) {
  TTemplateFrames none;
  std::vector<long long> path;
  if (!PathEntries(v.Text(4, "ZTK3PathEdit"), 65535, path, none.Error)) return none;
  const int n = static_cast<int>(path.size());
  const std::string a = Le(v.Number(4, "ZTK3AddrSE"), 2);
  // Speed position plus 1 in the low digit, format in the high one: 9600 at position 4 with 8O1
  // gives hex 15.
  const int r = static_cast<int>(v.Number(4, "ZTK3RemoteSpeedCB") + 1 + 16 * v.Number(4, "ZTK3FormatCB"));
  // The count goes first, then two bytes for an address, low byte first; that is why the path's
  // limit on this page is 65535.
  std::string p = B(n);
  for (long long e : path) p += Le(e, 2);
  TBuilder b(0, 4, 30, 0, 3, 1, 255, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(4, "ZTK3LocalSpeedCB") + 1);
  b.Current.Timeout = 4 * n;
  // The open and the close command expect the same answer, so it is built once.
  const std::string answer = EscFramedHex(B(0) + B(0) + a + B(0));
  b.Add(0, EscFramedHex(a + B(0) + B(0) + B(0x80) + B(r) + p), answer, 1);
  b.Current.Pause = 6;
  b.Add(1, EscFramedHex(a + B(0) + B(0) + B(0x85)), answer, 2);
  return b.Out;
}

TTemplateFrames Page5(const TTemplateValues& v, const TTemplateContext&) {
  // This page sends addresses high byte first, unlike the other pages with 4-byte addresses.
  const std::string s = Be(v.Number(5, "PLC4StationSE"), 4);
  const std::string m = Be(v.Number(5, "PLC4ModemSE"), 4);
  const std::string fc = B(0xFC);
  TBuilder b(0, 5, 4, 0, 3, 5, 255, 0);
  b.Current.Format = static_cast<int>(v.Number(5, "PLC4FormatCB"));
  b.Current.SpeedCode = static_cast<int>(v.Number(5, "PLC4SpeedCB"));
  // Ends in the station's own address where the first Connect command has the modem's. The
  // Disconnect and the Break frame both send it.
  const std::string closing = Crc16FramedHex(fc + s + B(3) + B(0x2E) + B(0x0B) + B(2) + s);
  b.Add(0, Crc16FramedHex(fc + s + B(3) + B(0x2E) + B(0x0B) + B(2) + m), Crc16FramedHex(fc + s + B(0)), 5);
  // Connect frames are 0 to 2, Disconnect is 3 and Break 4. This frame and the next break to the
  // Break frame, while the first one breaks to 5, past the template.
  b.Add(0, Crc16FramedHex(fc + s + B(8) + B(0x1F) + B(0x0F) + B(3)), Crc16FramedHex(fc + s + m), 4);
  // The one command here addressed to the far modem gets 100 units, 5 s, and its own interval
  // code; both are set back before the closing frames.
  b.Current.Timeout = 100;
  b.Current.IntervalCode = 3;
  b.Add(0, Crc16FramedHex(fc + m + B(3) + B(0x2E) + B(0)), Crc16FramedHex(fc + m + B(0)), 4);
  b.Current.Timeout = 4;
  b.Current.IntervalCode = 0;
  b.Add(1, closing, Crc16FramedHex(fc + s + B(0)), 4);
  // Of the two closing frames, the Break one alone carries a pause, 100 units or 5 s.
  b.Current.Pause = 100;
  b.Add(2, closing, Crc16FramedHex(fc + s + B(0)), 4);
  return b.Out;
}

TTemplateFrames Page6(const TTemplateValues& v, const TTemplateContext&) {
  TTemplateFrames none;
  const std::string ip = ParseIPv4(v.Text(6, "YQ2IPEdit"));
  // A text that ParseIPv4 does not turn into exactly 4 bytes refuses the whole template.
  if (ip.size() != 4) {
    none.Error = kBadIp;
    return none;
  }
  const std::string a = Le(v.Number(6, "YQ2AddrSE"), 2);
  const std::string answer = EscFramedHex(B(1) + B(0) + a + B(0));
  TBuilder b(0, 5, 400, 0, 3, 1, 255, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(6, "YQ2SpeedCB"));
  b.Add(0, EscFramedHex(a + B(1) + B(0) + B(0x80) + ip + Le(v.Number(6, "YQ2PortSE"), 2)), answer, 1);
  // The open frame keeps the 400 units (20 s) from the constructor; closing is given 2, or 100 ms.
  b.Current.Timeout = 2;
  b.Add(1, EscFramedHex(a + B(1) + B(0) + B(0x85)), answer, 2);
  return b.Out;
}

TTemplateFrames Page7(const TTemplateValues& v, const TTemplateContext& c) {
  TTemplateFrames none;
  std::vector<long long> path;
  if (!PathEntries(v.Text(7, "ZTK5PathEdit"), 255, path, none.Error)) return none;
  const int n = static_cast<int>(path.size());
  const int a = static_cast<int>(v.Number(7, "ZTK5AddrSE"));
  const std::string an = B(a) + B(c.NetNumber);
  const std::string na = B(c.NetNumber) + B(a);
  // Used twice: raw as the speed byte of the open command, and through ListRate and RateCode for
  // the frame's own speed.
  const long long position = v.Number(7, "ZTK5SpeedCB");
  const int retries = static_cast<int>(v.Number(7, "ZTK5RetriesSE"));
  // The inner entry count and the full path, shared by the open and the close command, so that
  // both name the same route.
  std::string q = B(n - 2);
  for (long long e : path) q += B(static_cast<int>(e));
  TBuilder b(0, 5, 2, 0, 3, 1, 255, 0);
  // The frame's speed follows the chosen rate; "не менять" keeps 9600.
  if (position > 0) b.Current.SpeedCode = RateCode(ListRate(kZtk5Speeds, position));
  b.Current.Pause = 30;
  b.Current.Repeats = 1;
  // Sent once and without an expected answer. Its break number 3 lies past the template, while the
  // open frame below breaks to 2, the close frame.
  b.Add(0, EscFramedHex(an + B(0xE3)), "", 3);
  b.Current.Pause = 0;
  b.Current.Repeats = 3;
  // Four units for an entry of the path: two entries give 8 units, or 400 ms.
  b.Current.Timeout = 4 * n;
  b.Add(0,
        EscFramedHex(an + B(0x12) + B(0x04) + B(static_cast<int>(position)) + Le(v.Number(7, "ZTK5OpenTimeSE"), 2) +
                     B(retries) + q),
        EscFramedHex(na + B(0) + B(0x0B)), 2);
  b.Add(1, EscFramedHex(an + B(0x12) + B(0x84) + B(retries) + q), EscFramedHex(na + B(0) + B(8)), 3);
  return b.Out;
}

TTemplateFrames Page8(const TTemplateValues& v, const TTemplateContext& c) {
  const std::string s = Le(v.Number(8, "PLC3StationSE"), 4);
  const std::string r = Le(v.Number(8, "PLC3ModemSE"), 4);
  // The net number is widened to 4 bytes like the addresses. Requests put the station first and
  // the net number second, answers the reverse.
  const std::string n = Le(c.NetNumber, 4);
  TBuilder b(0, 5, 6, 0, 3, 1, 255, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(8, "PLC3SpeedCB"));
  b.Add(0, EscFramedHex(s + n + B(0x96) + B(0x33) + r), EscFramedHex(n + s + B(0) + B(0)), 1);
  b.Add(1, EscFramedHex(s + n + B(0x96) + B(0x0F)), EscFramedHex(n + s + B(0)), 2);
  return b.Out;
}

TTemplateFrames Page9(const TTemplateValues& v, const TTemplateContext&) {
  const std::string s = Le(v.Number(9, "PLCIDStationSE"), 4);
  const std::string r = Le(v.Number(9, "PLCIDModemSE"), 4);
  // The packet identifier wins: with both boxes set, the command for another maker's modem is not
  // used.
  const bool maker = v.Number(9, "PLCIDOtherMakerCB") != 0 && v.Number(9, "PLCIDPacketIdCB") == 0;
  const int i = v.Number(9, "PLCIDPacketIdCB") != 0 ? 0x82 : 0x80;
  // Speed position in the low hex digit, format in the high one, as on the other pages.
  const int line = static_cast<int>(v.Number(9, "PLCIDModemSpeedCB") + 16 * v.Number(9, "PLCIDFormatCB"));
  TBuilder b(0, 4, 400, 0, 3, 2, 255, 1);
  b.Current.SpeedCode = static_cast<int>(v.Number(9, "PLCIDStationSpeedCB"));
  b.Current.Pause = 0;
  // 20 units are 1 s and 200 are 10 s; this replaces the 400 given to the constructor.
  b.Current.Timeout = maker ? 20 : 200;
  // The byte after the address, here 7, is one less than the number of bytes between it and the
  // CRC: 0, 0, the code, 4 address bytes and the last byte make 8. The CRC-8 frames of pages 10 to
  // 13 follow the same rule, so adding a byte means raising this one.
  const std::string open = maker ? B(0x04) + s + B(7) + B(0) + B(0) + B(0x81) + r + B(0)
                                 : B(0x04) + s + B(7) + B(0) + B(0) + B(i) + r + B(line);
  b.Add(0, Crc8Hex(open), Crc8Hex(B(0x84) + s + B(2) + B(0) + B(0) + B(0)), 2);
  b.Current.Pause = 10;
  b.Current.Timeout = 20;
  // The code of the closing command must match the kind of opening: 0x86 goes with 0x81, and 0x85
  // with the other two.
  b.Add(1, Crc8Hex(B(0x04) + s + B(2) + B(0) + B(1) + B(maker ? 0x86 : 0x85)),
        Crc8Hex(B(0x84) + s + B(2) + B(0) + B(1) + B(0)), 2);
  return b.Out;
}

TTemplateFrames Page10(const TTemplateValues& v, const TTemplateContext&) {
  TTemplateFrames none;
  const bool open = v.Number(10, "YQ3OpenCB") != 0;
  const bool gprs = v.Number(10, "YQ3GprsCB") != 0;
  // The settings frame is left out for a GPRS connection, even with its box set.
  const bool settings = v.Number(10, "YQ3SettingsCB") != 0 && !gprs;
  const bool close = v.Number(10, "YQ3CloseCB") != 0;
  const long long l = v.Number(10, "YQ3LocalAddrSE");
  const long long rm = v.Number(10, "YQ3RemoteAddrSE");
  if (v.Number(10, "YQ3SettingsCB") != 0 && l == rm) {
    none.Error = "Адреса локального и удалённого адаптера должны быть разные";
    return none;
  }
  const std::string ip = ParseIPv4(v.Text(10, "YQ3IPEdit"));
  // The IP address is needed for the open command alone, so a bad one is ignored when that frame
  // is not made.
  if (open && ip.size() != 4) {
    none.Error = kBadIp;
    return none;
  }
  const std::string ls = Le(l, 4);
  const std::string rs = Le(rm, 4);
  const bool bareLocal = l == kMaxU32;
  // When the address is the highest 32-bit value, the expected answer is the bare tail, with no
  // leading 0x84, no address and no CRC.
  const auto reply = [](bool bare, const std::string& address, const std::string& tail) {
    return bare ? hex::FromBytes(tail) : Crc8Hex(B(0x84) + address + tail);
  };
  // Frames are optional, so their numbers are counted: with open, settings and close, nc is 2 and
  // after 3. With none chosen the template comes back empty and without an error.
  const int nc = (open ? 1 : 0) + (settings ? 1 : 0);
  const int after = nc + (close ? 1 : 0);
  TBuilder b(0, 5, 120, 0, 3, 3, 255, 1);
  const long long speed = v.Number(10, "YQ3LocalSpeedCB");
  b.Current.SpeedCode = static_cast<int>(speed);
  // Positions 0 and 1, 115200 and 57600, take interval code 2; slower speeds take 1.
  b.Current.IntervalCode = speed <= 1 ? 2 : 1;
  const std::string port = Le(v.Number(10, "YQ3PortSE"), 2);
  if (open) {
    std::string command;
    if (gprs) {
      // The field ends at 65 s because the milliseconds go into two bytes: 65000 fits, 66000 would
      // not. The frame waits equally long: 10 s is 10000 ms, or 200 units.
      const long long w = v.Number(10, "YQ3OpenTimeoutSE") * 1000;
      command = B(0x04) + ls + B(0x0A) + B(0) + B(0) + B(0x80) + ip + port + Le(w, 2);
      b.Current.Timeout = static_cast<int>(w / 50);
    } else {
      command = B(0x04) + ls + B(0x08) + B(0) + B(0) + B(0x80) + ip + port;
    }
    b.Add(0, Crc8Hex(command), reply(bareLocal, ls, B(2) + B(0) + B(0) + B(0)), after);
  }
  if (settings) {
    // Code for the format at the same list position; 7O1 and 7E1 are 5 and 6, so the position
    // cannot be sent itself. The clamp below keeps the index inside the array.
    constexpr int kFormatCodes[5] = {0, 1, 2, 5, 6};
    // 8E1 with position 6, "9600", gives hex 26: format code in the high digit, speed position in
    // the low one.
    const int x = static_cast<int>(16 * kFormatCodes[std::clamp<long long>(v.Number(10, "YQ3FormatCB"), 0, 4)] +
                                   v.Number(10, "YQ3RemoteSpeedCB"));
    // Sets back the time-out a preceding open frame used. The frame's break number, the count so
    // far plus 1, is the number right after it, which is the close frame when there is one.
    b.Current.Timeout = 4;
    b.Add(0, Crc8Hex(B(0x04) + rs + B(3) + B(0) + B(1) + B(6) + B(x)),
          reply(rm == kMaxU32, rs, B(2) + B(0) + B(1) + B(0)), static_cast<int>(b.Out.Frames.size()) + 1);
  }
  if (close) {
    std::string command;
    if (gprs) {
      // As for opening, the same time goes into the command in milliseconds and into the frame in
      // units of 50 ms.
      const long long w = v.Number(10, "YQ3CloseTimeoutSE") * 1000;
      command = B(0x04) + ls + B(4) + B(0) + B(2) + B(0x86) + Le(w, 2);
      b.Current.Timeout = static_cast<int>(w / 50);
    } else {
      b.Current.Timeout = 4;
      command = B(0x04) + ls + B(2) + B(0) + B(2) + B(0x85);
    }
    b.Add(1, Crc8Hex(command), reply(bareLocal, ls, B(2) + B(0) + B(2) + B(0)), after);
  }
  return b.Out;
}

TTemplateFrames Page11(const TTemplateValues& v, const TTemplateContext&) {
  TTemplateFrames none;
  std::vector<long long> path;
  if (!PathEntries(v.Text(11, "ZTK4PathEdit"), 65535, path, none.Error)) return none;
  const int n = static_cast<int>(path.size());
  const std::string a = Le(v.Number(11, "ZTK4AddrSE"), 2);
  const long long format = v.Number(11, "ZTK4FormatCB");
  // Positions 0 to 4 are sent as they are, 5 becomes 8 and 6 becomes 12; shifted into the high
  // digit, 12 still fits the byte.
  const int f = format < 5 ? static_cast<int>(format) : format == 5 ? 8 : 12;
  const int line = static_cast<int>(v.Number(11, "ZTK4RemoteSpeedCB") + 1 + 16 * f);
  const int i = v.Number(11, "ZTK4PacketIdCB") != 0 ? 0x82 : 0x80;
  std::string p = B(n);
  for (long long e : path) p += Le(e, 2);
  TBuilder b(0, 5, 10, 0, 3, 2, 255, 1);
  b.Current.SpeedCode = static_cast<int>(v.Number(11, "ZTK4LocalSpeedCB") + 1);
  // One second for an entry after the first: two entries give 20 units, three give 40.
  b.Current.Timeout = 20 * n - 20;
  b.Add(0,
        Crc8Hex(B(0x02) + a + B(2 * n + 5) + B(0) + B(0) + B(i) + B(line) +
                B(static_cast<int>(v.Number(11, "ZTK4OpenTimeSE"))) + p),
        Crc8Hex(B(0x82) + a + B(2) + B(0) + B(0) + B(0)), 2);
  b.Add(1, Crc8Hex(B(0x02) + a + B(2) + B(0) + B(1) + B(0x85)), Crc8Hex(B(0x82) + a + B(2) + B(0) + B(1) + B(0)), 2);
  return b.Out;
}

TTemplateFrames Page12(const TTemplateValues& v, const TTemplateContext& c) {
  const int d = static_cast<int>(v.Number(12, "VB324AddrSE"));
  const int k = static_cast<int>(v.Number(12, "VB324ChannelCB") + 1);
  TBuilder b(0, 5, 6, 0, 3, 1, 255, 0);
  b.Current.SpeedCode = static_cast<int>(v.Number(12, "VB324SpeedCB"));
  // Set before both Add calls, so the pause applies to the open and the close frame alike.
  b.Current.Pause = static_cast<int>(v.Number(12, "VB324PauseSE") / 50);
  // The close frame is number 1 and the first number past the template is 2. In a variant that
  // already has Connect frames the break skips this template's close frame; otherwise it leads to
  // it.
  b.Add(0, Crc8Hex(B(1) + B(d) + B(5) + B(0) + B(0) + B(0x80) + B(k) + Le(v.Number(12, "VB324TimeoutSE"), 2)),
        Crc8Hex(B(0x81) + B(d) + B(2) + B(0) + B(0) + B(0)), c.VariantHasConnect ? 2 : 1);
  b.Add(1, Crc8Hex(B(1) + B(d) + B(2) + B(0) + B(1) + B(0x85)), Crc8Hex(B(0x81) + B(d) + B(2) + B(0) + B(1) + B(0)), 2);
  return b.Out;
}

TTemplateFrames Page13(const TTemplateValues& v, const TTemplateContext&) {
  const int d = static_cast<int>(v.Number(13, "GWXAddrSE"));
  const int channel = static_cast<int>(v.Number(13, "GWXChannelRG"));
  TBuilder b(0, 5, 6, 0, 3, 1, 255, 0);
  // The page's speed list starts at 57600, so the position is one below the speed code.
  b.Current.SpeedCode = static_cast<int>(v.Number(13, "GWXSpeedCB") + 1);
  // The channel chooses which hex digit holds the A: 000A, 00A0 or 0A00 for the three positions,
  // sent low byte first. The close command sends two zero bytes in the same place.
  b.Add(0, Crc8Hex(B(1) + B(d) + B(5) + B(0) + B(0) + B(0xF1) + B(2) + Le(10LL << (4 * channel), 2)),
        Crc8Hex(B(0x81) + B(d) + B(2) + B(0) + B(0) + B(0)), 2);
  b.Add(1, Crc8Hex(B(1) + B(d) + B(5) + B(0) + B(1) + B(0xF1) + B(2) + B(0) + B(0)),
        Crc8Hex(B(0x81) + B(d) + B(2) + B(0) + B(1) + B(0)), 2);
  return b.Out;
}

// One Connect frame with no command and no answer, whose break number 1 is the place right after
// it.
TTemplateFrames OneConnectFrame(int format, int speed) {
  TBuilder b(format, speed, 0, 0, 1, 1, 255, 0);
  b.Add(0, "", "", 1);
  return b.Out;
}

}  // namespace

// The pointer leads into this page's own Fields and is good as long as the page exists.
const TTemplateField* TTemplatePage::Field(std::string_view Key) const {
  for (const TTemplateField& f : Fields)
    if (f.Key == Key) return &f;
  return nullptr;
}

const std::vector<TTemplatePage>& RouteTemplatePages() {
  // Built on the first call and shared afterwards, so pointers from Field stay valid. MakePages
  // copies the speed lists above, which therefore have to be initialised before that call.
  static const std::vector<TTemplatePage> pages = MakePages();
  return pages;
}

std::string TemplateValueProblem(const TTemplateField& Field, std::string_view Text) {
  const std::optional<long long> value = ParseDecimal(Text);
  // A text that is no number is not reported here; Number takes the field's default for it.
  if (!value) return {};
  long long min = Field.Min, max = Field.Max;
  switch (Field.Kind) {
    case TTemplateFieldKind::Text: return {};
    case TTemplateFieldKind::List: min = 0, max = static_cast<long long>(Field.Items.size()) - 1; break;
    case TTemplateFieldKind::Check: min = 0, max = 1; break;
    case TTemplateFieldKind::Number:
      // A field of steps takes the nearest it keeps.
      if (!Field.Steps.Empty()) return {};
      break;
  }
  if (*value >= min && *value <= max) return {};
  return "допускается от " + std::to_string(min) + " до " + std::to_string(max);
}

// The page serves to find the field, while the typed text is found by key alone, so a key must not
// be used on two pages. A missing or unreadable text gives the default, a field with steps the
// nearest step, and other values are clamped: 300 in a 0 to 255 field becomes 255.
long long TTemplateValues::Number(int Page, std::string_view Key) const {
  const auto& pages = RouteTemplatePages();
  const TTemplateField* field =
      Page >= 0 && Page < static_cast<int>(pages.size()) ? pages[static_cast<size_t>(Page)].Field(Key) : nullptr;
  if (!field) return 0;
  const auto it = values_.find(Key);
  if (it == values_.end()) return field->Default;
  const auto value = ParseDecimal(it->second);
  if (!value) return field->Default;
  if (!field->Steps.Empty()) return field->Steps.Nearest(*value);
  return std::clamp(*value, field->Min, field->Max);
}

// The page is ignored, and a key that was not set gives an empty text.
std::string TTemplateValues::Text(int, std::string_view Key) const {
  const auto it = values_.find(Key);
  return it == values_.end() ? std::string() : it->second;
}

TTemplateValues ReadTemplateValues(const std::function<std::optional<std::string>(std::string_view Key)>& Read) {
  // Keys for which Read gives nothing stay unset, so Number later uses their defaults.
  TTemplateValues values;
  for (const TTemplatePage& page : RouteTemplatePages())
    for (const TTemplateField& field : page.Fields)
      if (auto text = Read(field.Key)) values.Set(field.Key, std::move(*text));
  return values;
}

std::vector<long long> ParseRoutePath(std::string_view Text) {
  std::vector<long long> entries;
  // An empty text has no entries at all, which lets PathEntries say that the path is missing
  // instead of pointing at a blank address.
  if (Text.empty()) return entries;
  size_t start = 0;
  for (;;) {
    const size_t dash = Text.find('-', start);
    const std::string_view part =
        Text.substr(start, dash == std::string_view::npos ? std::string_view::npos : dash - start);
    // "1--3" gives 1, -2, 3 and "5-x" gives 5, -1. A dash at the end adds a last blank entry,
    // since the loop stops after the part that has no dash behind it.
    entries.push_back(part.empty() ? kEmptyPathEntry : ParseDecimal(part).value_or(-1));
    if (dash == std::string_view::npos) break;
    start = dash + 1;
  }
  return entries;
}

std::string EmptyPathEntryRefusal(std::string_view Text) {
  const std::vector<long long> entries = ParseRoutePath(Text);
  for (size_t i = 0; i < entries.size(); ++i)
    if (entries[i] == kEmptyPathEntry)
      return "Путь «" + std::string(Text) + "»: адрес " + std::to_string(i + 1) +
             " не задан. Адреса модемов пишутся через одно тире, без тире в начале и в конце";
  return {};
}

std::string EscFramedHex(std::string_view Body) { return Body.empty() ? std::string() : hex::FromBytes(FrameBinaryRequest(Body)); }

// The body is sent as its hex digits, so a byte takes two characters on the line. The sum is taken
// over half as many bytes as there are digits, and the result is the whole frame as hex once more.
std::string AsciiFramedHex(std::string_view HexBody) {
  const std::string body(HexBody);
  return hex::FromBytes("/" + body + "!" + hex::Byte(SumHexBytes(body, static_cast<unsigned>(body.size() / 2))) +
                        "\r\n");
}

std::string Crc16FramedHex(std::string_view Body) {
  const uint16_t crc = Crc16Modbus(Body);
  // The CRC goes low byte first, after the body.
  return hex::FromBytes(std::string(Body) + static_cast<char>(crc & 0xFF) + static_cast<char>(crc >> 8));
}

TTemplateFrames BuildRouteTemplate(int Page, const TTemplateValues& Values, const TTemplateContext& Context) {
  // An unknown page leaves this empty: no frames and no error text.
  TTemplateFrames out;
  switch (Page) {
    case 0: out = Page0(Values, Context); break;
    case 1: out = Page1(Values, Context); break;
    case 2: out = Page2(Values, Context); break;
    case 3: out = Page3(Values, Context); break;
    case 4: out = Page4(Values, Context); break;
    case 5: out = Page5(Values, Context); break;
    case 6: out = Page6(Values, Context); break;
    case 7: out = Page7(Values, Context); break;
    case 8: out = Page8(Values, Context); break;
    case 9: out = Page9(Values, Context); break;
    case 10: out = Page10(Values, Context); break;
    case 11: out = Page11(Values, Context); break;
    case 12: out = Page12(Values, Context); break;
    case 13: out = Page13(Values, Context); break;
    default: break;
  }
  // A frame's command and answer are stored with one length byte each.
  for (const TTemplateFrame& f : out.Frames)
    if (f.Frame.Request.size() > kMaxFrameHex || f.Frame.Answer.size() > kMaxFrameHex) {
      // One oversized frame refuses the whole template, so a part of it is not handed on. Page0
      // has checked its own fields before this.
      TTemplateFrames refused;
      refused.Error = "Путь слишком длинный: фрейм не может быть длиннее 255 байт";
      return refused;
    }
  return out;
}

TTemplateFrames Ce831xTransparentFrames(int Itm) {
  // Connect frames take numbers 0 to 5, so their break number 6 is the first Disconnect frame.
  TBuilder b(0, 7, 0, 30, 1, 6, 255, 0);
  b.Add(0, "", "", 6);
  b.Add(0, CharsHex("+++"), "", 6);
  // The two frames before this expect no answer and have no time-out, just a pause of 30 units;
  // from here on the modem's replies are awaited.
  b.Current.Timeout = 30;
  b.Current.Pause = 10;
  b.Current.Repeats = 3;
  b.Add(0, CharsHex("AT\r"), CharsHex("OK"), 6);
  b.Current.Repeats = 1;
  b.Add(0, CharsHex("AT+ITM=" + std::to_string(Itm) + "\r"), CharsHex("OK"), 6);
  b.Add(0, CharsHex("AT+SPI=0\r"), CharsHex("OK"), 6);
  b.Current.Timeout = 50;
  b.Current.Pause = 20;
  b.Add(0, CharsHex("ATO\r"), CharsHex("CONNECT"), 6);
  b.Current.Timeout = 0;
  b.Current.Pause = 30;
  b.Current.Repeats = 1;
  // Added first but put at the front first too, so it ends up second, as number 7, with the empty
  // pause frame at 6. Hence 8 here, past the template, and 7 on the pause frame.
  b.Add(1, CharsHex("+++"), "", 8);
  b.Add(1, "", "", 7);
  return b.Out;
}

TTemplateFrames PlcIIRouteFrames(int Concentrator, int Meter, int TimeoutMs, int Speed) {
  const std::string c = Le(Concentrator, 2);
  std::string m;
  // The meter number goes as 4 bytes of two decimal digits, lowest pair first: 12345678 becomes 78
  // 56 34 12. Adding 100 before the second remainder keeps a negative number's pairs within 0 to
  // 99.
  for (int k = 0, rest = Meter; k < 4; ++k, rest /= 100) m += static_cast<char>(ByteToBcd(((rest % 100) + 100) % 100));
  // Three bytes, low byte first; the frames put them in front of the part they cover.
  const auto crc24 = [](const std::string& bytes) { return Le(Crc24(bytes), 3); };
  // The request has FF FF before the concentrator's address and the answer, y2 below, has them
  // after it.
  const std::string y = B(0xFF) + B(0xFF) + c + B(6);
  const std::string x = B(0x9A) + m + B(0);
  // The sum starts from 0xFF and runs over x; B keeps its low byte. It closes the request and is
  // not part of the expected answer.
  int sum = 0xFF;
  for (char ch : x) sum += static_cast<uint8_t>(ch);
  const std::string y2 = c + B(0xFF) + B(0xFF) + B(0x0A);
  const std::string z = B(0xFF) + B(0xFF) + c + B(1);
  const std::string z2 = c + B(0xFF) + B(0xFF) + B(1);
  TBuilder b(0, Speed, TimeoutMs / 50, 2, 2, 1, 255, 0);
  // Tells AddTemplateFrames to put the Disconnect frame after the variant's old ones instead of
  // before them.
  b.Out.AppendDisconnect = true;
  b.Add(0, BytesToHex(crc24(y) + y + x + B(sum)), BytesToHex(crc24(y2) + y2 + x), 1);
  b.Add(1, BytesToHex(crc24(z) + z + B(0x1D) + B(0x1C)), BytesToHex(crc24(z2) + z2 + B(0x1D) + B(0x1C)), 2);
  return b.Out;
}

TTemplateFrames PlcIIGroupFrames() { return OneConnectFrame(0, 2); }
TTemplateFrames SaimanFrames() { return OneConnectFrame(2, 7); }
TTemplateFrames Ce831c1Frames(int Speed) { return OneConnectFrame(0, Speed); }

void AddPlcIIRouteFrames(TOkvRoute& AVariant, int AConcentrator, int AMeter, TOkvRouteFrameList& AFrames, int ASpeed) {
  // The variant's ExtTimeout is passed as milliseconds and divided by 50 for the frame.
  const TTemplateFrames t = PlcIIRouteFrames(AConcentrator, AMeter, AVariant.ExtTimeout, ASpeed);
  for (const TTemplateFrame& f : t.Frames) {
    // The break numbers 1 and 2 are stored as the template has them, without the conversion
    // AddTemplateFrames does, so they name this route's frames when the variant is its first and
    // starts empty.
    const int index = AFrames.AddFrame(f.Frame);
    if (f.Section == 0)
      AddConnectFrame(AVariant, index);
    else
      AVariant.Disconnect.push_back(index);
  }
}
