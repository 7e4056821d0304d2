/*
 * Edits the variants and frames of a modem initialization, fills them from ready-made command
 * templates and loads them from a saved device configuration. A variant holds indices into a
 * shared frame store, so adding or removing a frame touches both the store and the variant's list.
 * A template goes from parameters to lists of frames in milliseconds, then to stored frames in 50
 * ms units with hex text. The steps that write do not check sizes, so ModemTemplateFits and
 * ModemInitReferencesRefusal have to be asked before ApplyModemTemplate.
 */
#include "scripts/modem_init_edit.h"

#include <algorithm>
#include <utility>

#include "app/frame_helpers.h"
#include "common/code_page.h"
#include "common/ini_document.h"
#include "common/text_line.h"
#include "controller/area_limits.h"
#include "controller/binary_framing.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/typed_bytes.h"

// Codes 0 to 2 are list items of the same number, and each code from 3 up shows as item 3; a
// negative one becomes 0. SimCardValue goes back, giving kSimNext for item 3, so the two must
// change together.
int SimCardItem(int Sim) { return Sim >= 3 ? 3 : std::max(Sim, 0); }
int SimCardValue(int Item) { return Item >= 3 ? kSimNext : std::max(Item, 0); }

namespace {

bool ValidVariant(const TModemInitialization& Init, int V) {
  return V >= 0 && V < static_cast<int>(Init.Variants.size());
}

}  // namespace

// Puts the new variant right after Current; -1 puts it first. Channel and Sim come from the first
// variant, not from the neighbour, and no frames are copied.
int AddModemInitVariant(TModemInitialization& Init, int Current) {
  TModemInitVariant v;
  if (!Init.Variants.empty()) {
    v.Channel = Init.Variants.front().Channel;
    v.Sim = Init.Variants.front().Sim;
  }
  const int at = std::clamp(Current + 1, 0, static_cast<int>(Init.Variants.size()));
  Init.Variants.insert(Init.Variants.begin() + at, v);
  return at;
}

// The last remaining variant is never removed, and a wrong index changes nothing. After a removal
// the same index names the next variant; deleting index 2 of three gives min(2, 1) = 1, the new
// last one.
int DeleteModemInitVariant(TModemInitialization& Init, int Current) {
  if (Init.Variants.size() < 2 || !ValidVariant(Init, Current)) return std::max(Current, 0);
  Init.DeleteVariant(Current);
  return std::min(Current, static_cast<int>(Init.Variants.size()) - 1);
}

int MoveModemInitVariant(TModemInitialization& Init, int Current, int Step) {
  const int to = Current + Step;
  if (!ValidVariant(Init, Current) || !ValidVariant(Init, to)) return Current;
  std::swap(Init.Variants[static_cast<size_t>(Current)], Init.Variants[static_cast<size_t>(to)]);
  return to;
}

TModemInitFrameStore NewModemInitFrame() {
  TModemInitFrameStore f;
  f.Timeout = 2;
  f.Repeats = 1;
  f.Limiter = 0xFF;
  return f;
}

// Counts list entries, not distinct frames, over the whole initialization plus the Adding ones
// about to come. Exactly kMaxModemInitReferences still passes, with an empty text as the answer.
// The functions that add frames do not check this limit themselves.
std::string ModemInitReferencesRefusal(const TModemInitialization& Init, size_t Adding) {
  size_t references = Adding;
  for (const TModemInitVariant& v : Init.Variants) references += v.Frames.size();
  if (references <= static_cast<size_t>(kMaxModemInitReferences)) return {};
  return "Во всех вариантах инициализации модема вместе помещается не больше " +
         std::to_string(kMaxModemInitReferences) + " фреймов";
}

int AddModemInitFrame(TModemInitialization& Init, int Variant, int Focused) {
  if (!ValidVariant(Init, Variant)) return -1;
  TIntArray& list = Init.Variants[static_cast<size_t>(Variant)].Frames;
  const int index = Init.Frames.AddFrame(NewModemInitFrame());
  const int at = Focused >= 0 && Focused < static_cast<int>(list.size()) ? Focused + 1 : static_cast<int>(list.size());
  list.insert(list.begin() + at, index);
  return at;
}

int DeleteModemInitFrame(TModemInitialization& Init, int Variant, int Position) {
  if (!ValidVariant(Init, Variant)) return -1;
  TIntArray& list = Init.Variants[static_cast<size_t>(Variant)].Frames;
  if (Position < 0 || Position >= static_cast<int>(list.size())) return -1;
  Init.Frames.ReleaseFrame(list[static_cast<size_t>(Position)]);
  list.erase(list.begin() + Position);
  if (list.empty()) return -1;
  return std::min(Position, static_cast<int>(list.size()) - 1);
}

// Only the two list entries change places; the stored frames and their indices stay as they are. A
// move past either end returns Position unchanged.
int MoveModemInitFrame(TModemInitialization& Init, int Variant, int Position, int Step) {
  if (!ValidVariant(Init, Variant)) return Position;
  TIntArray& list = Init.Variants[static_cast<size_t>(Variant)].Frames;
  const int to = Position + Step;
  const int n = static_cast<int>(list.size());
  if (Position < 0 || Position >= n || to < 0 || to >= n) return Position;
  std::swap(list[static_cast<size_t>(Position)], list[static_cast<size_t>(to)]);
  return to;
}

// ------------------------------------------------------------------ templates

namespace {

using F = TModemTemplateFrame;
constexpr int kNone = 0xFF;

// An empty value gives nothing at all, not a pair of quotes: an APN without login and password
// makes AT+CSTT="apn",, which is the form lists 20 and 21 write out.
std::string Quoted(const std::string& s) { return s.empty() ? std::string() : "\"" + s + "\""; }

}  // namespace

// Builds 11 bytes and wraps them with FrameBinaryRequest: subscriber, 01 00 80, address, port.
// Two-byte numbers go low byte first, so subscriber 300 (012C hex) is 2C 01 and port 7001 (1B59
// hex) is 59 1B. The zero is appended as a single character, because a string literal would end at
// it.
std::string Yq2Request(int Subscriber, std::string_view Ip, int Port) {
  std::string p;
  p += static_cast<char>(Subscriber & 0xFF);
  p += static_cast<char>(Subscriber >> 8 & 0xFF);
  p += '\x01';
  p += '\x00';
  p += '\x80';
  std::string ip = ParseIPv4(Ip);
  // An address that does not parse is sent as FF FF FF FF, which keeps the length at 11 bytes. For
  // the Yq2 dialog PrepareModemTemplateParams refuses such an address beforehand.
  if (ip.size() != 4) ip.assign(4, '\xFF');
  p += ip;
  p += static_cast<char>(Port & 0xFF);
  p += static_cast<char>(Port >> 8 & 0xFF);
  return FrameBinaryRequest(p);
}

std::string Yq2Reply(int Subscriber) {
  std::string p = {'\x01', '\x00', static_cast<char>(Subscriber & 0xFF), static_cast<char>(Subscriber >> 8 & 0xFF),
                   '\x00'};
  return FrameBinaryRequest(p);
}

// The list numbers are used by the table in ModemTemplateLists, so they must keep their meaning.
// Times are in milliseconds here: AddTemplateFrames divides them by 50 and turns 75000 into 1500.
// An unknown number gives an empty list, which adds no frames.
TModemTemplateList ModemTemplateList(int Number, const TModemTemplateParams& P) {
  const std::string ip = P.Ip;
  const std::string port = std::to_string(P.Port);
  const std::string& name = P.ApnName;
  const std::string cstt = "AT+CSTT=" + Quoted(P.ApnName) + "," + Quoted(P.ApnLogin) + "," + Quoted(P.ApnPassword) + "\r";
  const std::string cipstart = "AT+CIPSTART=\"TCP\",\"" + ip + "\"," + port + "\r";
  const std::string sockcont = "AT+CGSOCKCONT=1,\"IP\",\"" + name + "\"\r";
  const std::string cipopen = "AT+CIPOPEN=0,\"TCP\",\"" + ip + "\"," + port + "\r";
  // Two sets of addresses are in use: lists 2 to 5 connect to Ip and Port, lists 6 to 10 to
  // ServerIp and ServerPort. Lists 17, 18, 20 and 21 take Port as the port to listen on.
  const std::string server = P.ServerIp;
  const std::string serverPort = std::to_string(P.ServerPort);
  const std::string wipcreate = "AT+WIPCREATE=2,1,\"" + server + "\"," + serverPort + "\r";
  switch (Number) {
    case 1:
      return {F{"TEST\r\n", "OK\r\n", 0, 0, 10000, 0, 100, 1, kNone}};
    case 2:
      // The +++ escape takes a modem from data to command mode; it goes without \r and needs
      // silence around it, hence the long pause. Steps whose reply can differ, such as closing a
      // connection that may not be open, have an empty answer and a line feed (0x0A) as
      // terminator.
      return {F{"+++", "", 0, 0, 0, 0, 2500, 1, kNone},
              F{"AT+CIPCLOSE=1\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{"AT+CIPMODE=1\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{cstt, "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{"AT+CIICR\r", "", 0, 0, 40000, 10, 100, 1, 0x0A},
              F{"AT+CIFSR\r", ".", 0, 0, 3000, 0, 100, 1, kNone},
              F{cipstart, "CONNECT\r", 0, 0, 75000, 0, 0, 1, kNone}};
    case 3:
      return {F{"AT+CIPMODE=1\r", "OK\r\n", 10000, 12000, 1000, 0, 12000, 1, kNone},
              F{cstt, "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+CIICR\r", "OK\r\n", 0, 0, 40000, 0, 100, 1, kNone},
              F{"AT+CIFSR\r", ".", 0, 0, 3000, 0, 100, 1, kNone},
              F{cipstart, "CONNECT\r", 0, 0, 75000, 0, 0, 1, kNone}};
    case 4:
      return {F{"+++", "", 0, 0, 0, 0, 2500, 1, kNone},
              F{"AT+CIPCLOSE=0\r", "+CIPCLOSE:", 0, 0, 60000, 0, 100, 1, kNone},
              F{"AT+CIPMODE=1\r", "", 0, 0, 1000, 0, 100, 1, 0x0A},
              F{sockcont, "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+NETOPEN\r", "\n+", 0, 0, 120000, 0, 1000, 1, kNone},
              F{cipopen, "CONNECT", 0, 0, 120000, 0, 0, 3, kNone}};
    case 5:
      // AT+CFUN=1,1 restarts the module, so READY is awaited before the next command, which could
      // otherwise reach a module still starting.
      return {F{"AT+CFUN=1,1\r", "READY", 0, 0, 60000, 0, 10000, 1, kNone},
              F{"AT+CIPMODE=1\r", "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{sockcont, "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+NETOPEN\r", "+NETOPEN: 0\r\n", 0, 0, 120000, 0, 100, 1, kNone},
              F{cipopen, "CONNECT", 0, 0, 120000, 0, 0, 3, kNone}};
    case 6:
      return {F{"AT+CIPMODE=1\r", "OK\r\n", 4000, 10000, 1000, 0, 100, 1, kNone},
              F{"AT+CSTT=\"" + P.H1 + "\",\"" + P.W1 + "\",\"" + P.W1 + "\"\r", "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+CDNSORIP=0\r", "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+CIICR\r", "OK\r\n", 0, 0, 30000, 0, 100, 1, kNone},
              F{"AT+CIFSR\r", ".", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT+CIPSTART=\"TCP\",\"" + server + "\",\"" + serverPort + "\"\r", "CONNECT\r\n", 0, 0, 8000, 0, 0, 1,
                kNone}};
    case 7:
      return {F{"AT+WIPCLOSE=2,1\r", "OK\r\n", 0, 0, 1000, 0, 1000, 1, kNone},
              F{wipcreate, "OK\r\n", 0, 0, 12000, 0, 100, 1, kNone},
              F{"AT+WIPDATA=2,1,2\r", "CONNECT\r\n", 0, 0, 12000, 0, 0, 1, kNone}};
    case 8:
      return {F{"", "", 3000, 0, 0, 0, 30000, 1, kNone},
              F{"AT+IFC=0,0\r", "OK\r\n", 0, 0, 100, 0, 0, 1, kNone},
              F{"AT+WIPCFG=1\r", "", 0, 0, 2000, 0, 100, 1, 0x0A},
              F{"AT+WIPBR=1,6\r", "", 0, 0, 2000, 0, 100, 1, 0x0A},
              F{"AT+WIPBR=2,6,12,1\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,11,\"" + P.H1 + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,0,\"" + P.W1 + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,1,\"" + P.W1 + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=4,6,0\r", "", 0, 0, 12000, 0, 100, 1, 0x0A},
              F{wipcreate, "OK\r\n", 0, 0, 12000, 0, 100, 1, kNone},
              F{"AT+WIPDATA=2,1,2\r", "CONNECT\r\n", 0, 0, 12000, 0, 0, 1, kNone}};
    case 9:
      return {F{"AT+WOPEN=1\r", "OK\r\n", 0, 0, 5000, 0, 100, 1, kNone},
              F{"AT#DLEMODE=0\r", "OK\r\n", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT#TCPSERV=\"" + server + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT#TCPPORT=" + serverPort + "\r", "OK\r\n", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT#APNSERV=\"" + P.H0 + "\"\r", "OK\r\n", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT#APNUN=\"\"\r", "OK\r\n", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT#APNPW=\"\"\r", "OK\r\n", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT+CGREG=1\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+CGATT=1\r", "OK\r\n", 0, 0, 20000, 0, 100, 1, kNone},
              F{"AT#CONNECTIONSTART\r", "", 0, 0, 100, 0, 10000, 1, kNone},
              F{"AT#OTCP\r", "Ok_", 0, 0, 10000, 0, 100, 1, kNone}};
    case 10:
      return {F{"ATZ\r\n", "OK", 0, 0, 2000, 0, 0, 1, kNone},
              F{"AT+CGDCONT=1,\"IP\",\"" + P.H1 + "\"\r\n", "OK\r\n", 0, 0, 2000, 0, 0, 1, kNone},
              F{"AT*E2IPA=1,1\r\n", "OK\r\n", 0, 0, 20000, 0, 0, 1, kNone},
              F{"AT*E2IPO=1,\"" + server + "\"," + serverPort + "\r\n", "OK\r\n", 0, 0, 60000, 0, 0, 1, kNone}};
    case 11:
      return {F{Yq2Request(P.Yq2Subscriber, P.Yq2Ip, P.Yq2Port), Yq2Reply(P.Yq2Subscriber), 0, 0, 20000, 0, 0, 3,
                kNone}};
    case 12:
      // The command is empty: the frame only waits for +WIND: 4, the modem's own report that it is
      // ready for commands.
      return {F{"", "+WIND: 4\r\n", 3000, 0, 30000, 0, 500, 1, kNone}};
    case 13:
      return {F{"AT#LTCPSTART\r", "OK\r\n", 0, 0, 1000, 0, 500, 1, kNone}};
    case 14:
      // Port 7001 is fixed here and in list 15; Port and ServerPort of the parameters have no
      // effect on these two.
      return {F{"AT+WOPEN=1\r", "OK\r\n", 0, 0, 5000, 0, 100, 1, kNone},
              F{"AT#DLEMODE=0\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT#TCPSERV=\"255.255.255.255\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT#TCPPORT=7001\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT#APNSERV=\"" + P.H2 + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+CGREG=1\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+CGATT=1\r", "OK\r\n", 0, 0, 20000, 0, 100, 1, kNone},
              F{"AT#CONNECTIONSTART\r", "", 0, 0, 100, 0, 10000, 1, kNone},
              F{"AT#LTCPSTART\r", "OK", 0, 0, 6000, 0, 100, 1, kNone}};
    case 15:
      return {F{"AT+WIPCFG=1\r", "", 0, 0, 2000, 0, 100, 1, 0x0A},
              F{"AT+WIPBR=1,6\r", "", 0, 0, 2000, 0, 100, 1, 0x0A},
              F{"AT+WIPBR=2,6,12,1\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,11,\"" + P.H2 + "\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,0,\"\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=2,6,1,\"\"\r", "OK\r\n", 0, 0, 2000, 0, 100, 1, kNone},
              F{"AT+WIPBR=4,6,0\r", "", 0, 0, 12000, 0, 100, 1, 0x0A},
              F{"AT+WIPCREATE=3,1,7001,1,1\r", "OK\r\n", 0, 0, 10000, 0, 100, 1, kNone},
              F{"AT+WIPDATA=2,1,2\r", "CONNECT\r\n", 0, 0, 10000, 0, 0, 1, kNone}};
    case 16:
      return {F{"AT+SERVERSTART?\r", "+SERVERSTART: 0", 0, 0, 1000, 0, 0, 1, kNone}};
    case 17:
      return {F{"+++", "", 0, 0, 0, 0, 2500, 1, kNone},
              F{"AT+CIPCLOSE=0\r", "+CIPCLOSE:", 0, 0, 20000, 0, 100, 1, kNone},
              F{"AT+SERVERSTOP=0\r", "", 0, 0, 1000, 10, 1000, 1, 0x0A},
              F{"AT+CIPMODE=1\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{sockcont, "", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+NETOPEN\r", "\n+", 0, 0, 120000, 0, 1000, 1, kNone},
              F{"AT+SERVERSTART=" + port + ",0\r", "OK", 0, 0, 3000, 0, 0, 1, kNone}};
    case 18:
      return {F{"AT+CIPMODE=1\r", "OK\r\n", 10000, 12000, 1000, 0, 12000, 1, kNone},
              F{sockcont, "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+NETOPEN\r", "+NETOPEN: 0\r\n", 0, 0, 120000, 0, 100, 1, kNone},
              F{"AT+SERVERSTART=" + port + ",0\r", "OK", 0, 0, 3000, 0, 0, 1, kNone}};
    case 19:
      return {F{"AT+CIPSERVER?\r", "+CIPSERVER: 1", 0, 0, 1000, 0, 0, 1, kNone}};
    case 20:
      // Lists 20 and 21 leave login and password empty and ignore ApnLogin and ApnPassword, unlike
      // lists 2 and 3. This one first closes the connection and stops the server; 21 skips both.
      return {F{"+++", "", 0, 0, 0, 0, 2500, 1, kNone},
              F{"AT+CIPCLOSE=1\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{"AT+CIPSERVER=0\r", "", 0, 0, 1000, 10, 1000, 1, 0x0A},
              F{"AT+CIPMODE=1\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{"AT+CSTT=\"" + name + "\",,\r", "", 0, 0, 1000, 10, 100, 1, 0x0A},
              F{"AT+CIICR\r", "", 0, 0, 40000, 10, 100, 1, 0x0A},
              F{"AT+CIFSR\r", ".", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT+CIPSERVER=1," + port + "\r", "SERVER OK", 0, 0, 3000, 0, 100, 1, kNone}};
    case 21:
      return {F{"AT+CIPMODE=1\r", "OK\r\n", 10000, 12000, 1000, 0, 12000, 1, kNone},
              F{"AT+CSTT=\"" + name + "\",,\r", "OK\r\n", 0, 0, 1000, 0, 100, 1, kNone},
              F{"AT+CIICR\r", "OK\r\n", 0, 0, 40000, 0, 100, 1, kNone},
              F{"AT+CIFSR\r", ".", 0, 0, 3000, 0, 100, 1, kNone},
              F{"AT+CIPSERVER=1," + port + "\r", "SERVER OK", 0, 0, 3000, 0, 100, 1, kNone}};
    default:
      return {};
  }
}

// The position of an item is the Item that ModemTemplateLists expects, so both tables keep the
// same 15 entries in the same order. Entries 7 and 10 have no caption and answer to empty lists
// there. The vector is static, which keeps the returned reference valid.
const std::vector<TModemTemplateItem>& ModemTemplateItems() {
  static const std::vector<TModemTemplateItem> items = {
      {"Подключение к TCP-серверу через Simcom 900", TTemplateDialog::GprsWithIp, true},
      {"Подключение к TCP-серверу через Simcom 5xxx (3G)", TTemplateDialog::GprsWithIp, true},
      {"Подключение к TCP-серверу через Simcom 300C", TTemplateDialog::None, true},
      {"Подключение к TCP-серверу через Wavecom 4xx", TTemplateDialog::None, true},
      {"Подключение к TCP-серверу через Fargo Maestro (OpenAT 2.10)", TTemplateDialog::None, true},
      {"Подключение к TCP-серверу через Sony-Ericsson", TTemplateDialog::None, true},
      {"Подключение к TCP-серверу через YQ 2", TTemplateDialog::Yq2, true},
      {nullptr, TTemplateDialog::None, true},
      {"Проверка связи с GPRS-сервером", TTemplateDialog::None, true},
      {"Аппаратный сброс модема (Wavecom)", TTemplateDialog::None, true},
      {nullptr, TTemplateDialog::None, true},
      {"Инициализация TCP-сервера для Fargo Maestro (OpenAT 2.10)", TTemplateDialog::None, true},
      {"Инициализация TCP-сервера для Wavecom 4xx", TTemplateDialog::None, false},
      {"Инициализация TCP-сервера для Simcom 5ххх (3G)", TTemplateDialog::GprsWithoutIp, true},
      {"Инициализация TCP-сервера для Simcom 900", TTemplateDialog::GprsWithoutIp, true},
  };
  return items;
}

// Each number in a row becomes one list, and ApplyModemTemplate puts each list in a variant of its
// own: item 1 gives lists 1, 4 and 5, so three variants. An item out of range or without lists
// gives an empty result.
std::vector<TModemTemplateList> ModemTemplateLists(int Item, const TModemTemplateParams& Params) {
  static const std::vector<std::vector<int>> lists = {
      {1, 2, 3}, {1, 4, 5}, {1, 6}, {1, 7, 8}, {1, 9}, {1, 10}, {1, 11}, {},
      {1},       {12},      {},     {13, 14},  {1, 15}, {16, 17, 18}, {19, 20, 21}};
  std::vector<TModemTemplateList> result;
  if (Item < 0 || Item >= static_cast<int>(lists.size())) return result;
  for (int n : lists[static_cast<size_t>(Item)]) result.push_back(ModemTemplateList(n, Params));
  return result;
}

// Each member's starting value goes in as the third argument and is replaced by the result.
// ApnPassword is not read and keeps its starting value.
TModemTemplateParams ReadModemTemplateParams(const IniDocument& Ini, std::vector<TRefusedValue>* Refused) {
  TModemTemplateParams p;
  const auto text = [&](const char* section, const char* key, std::string& value) {
    value = Ini.ReadPlainString(section, key, value, Refused);
  };
  const auto number = [&](const char* section, const char* key, int& value, int max = 65535) {
    value = static_cast<int>(Ini.ReadIntegerIn(section, key, value, 0, max, Refused));
  };
  text(kModemTemplatesSection, "H0", p.H0);
  text(kModemTemplatesSection, "H1", p.H1);
  text(kModemTemplatesSection, "W1", p.W1);
  text(kModemTemplatesSection, "H2", p.H2);
  text(kModemTemplatesSection, "ServerAddress", p.ServerIp);
  number(kModemTemplatesSection, "ServerPort", p.ServerPort);
  text(kGprsSettingsSection, "IPAddress", p.Ip);
  number(kGprsSettingsSection, "TCPPort", p.Port);
  text(kGprsSettingsSection, "APNName", p.ApnName);
  text(kGprsSettingsSection, "APNLogin", p.ApnLogin);
  number(kFrameParamSection, "Subscriber", p.Yq2Subscriber, kYq2MaxSubscriber);
  text(kFrameParamSection, "IPAddress", p.Yq2Ip);
  number(kFrameParamSection, "Port", p.Yq2Port);
  return p;
}

// Turns the typed texts of P into the bytes the templates need; the result says why that is
// impossible, or is empty. The ten texts are checked together before the loop changes the first of
// them, so a refused character does not leave P half converted.
std::string PrepareModemTemplateParams(TModemTemplateParams& P, TTemplateDialog Dialog) {
  // The labels below pick entries of this array by position, so a field added or moved here needs
  // its label changed too.
  std::string* const texts[] = {&P.Ip, &P.ApnName, &P.ApnLogin, &P.ApnPassword, &P.Yq2Ip,
                                &P.H0, &P.H1,      &P.W1,       &P.H2,          &P.ServerIp};
  // The field and the character are named, the password never shown.
  if (std::string refusal = FieldsBytesRefusal("Параметры шаблона", {{texts[0], "«IP или DNS адрес»"},
                                                                     {texts[1], "«Имя:» (APN)"},
                                                                     {texts[2], "«Логин:» (APN)"},
                                                                     {texts[3], "«Пароль:» (APN)", true},
                                                                     {texts[4], "«IP адрес»"},
                                                                     {texts[5], "[ModemInitTemplates] H0"},
                                                                     {texts[6], "[ModemInitTemplates] H1"},
                                                                     {texts[7], "[ModemInitTemplates] W1"},
                                                                     {texts[8], "[ModemInitTemplates] H2"},
                                                                     {texts[9], "[ModemInitTemplates] ServerAddress"}});
      !refusal.empty())
    return refusal;
  // The result is dereferenced without a test, which relies on the check above having passed the
  // same ten texts.
  for (std::string* text : texts) *text = *TypedBytes(*text, TTypedForm::Text);
  // A typo in the address would connect the adapter to another host, or to none.
  if (Dialog == TTemplateDialog::Yq2 && ParseIPv4(P.Yq2Ip).size() != 4) return "Неправильное значение адреса";
  return {};
}

// Counts the bytes themselves, not the hex text made later; a command or answer of exactly 255
// still fits. Long typed names can push a command over the limit, and AddTemplateFrames does not
// repeat the check.
bool ModemTemplateFits(const std::vector<TModemTemplateList>& Lists) {
  for (const TModemTemplateList& list : Lists)
    for (const TModemTemplateFrame& f : list)
      if (f.Command.size() > 255 || f.Answer.size() > 255) return false;
  return true;
}

void AddTemplateFrames(TModemInitialization& Init, int Variant, const TModemTemplateList& List) {
  if (!ValidVariant(Init, Variant)) return;
  TIntArray& list = Init.Variants[static_cast<size_t>(Variant)].Frames;
  for (const TModemTemplateFrame& t : List) {
    TModemInitFrameStore f;
    f.Request = BytesToHex(t.Command);
    f.Answer = BytesToHex(t.Answer);
    // The division drops a remainder, so template times should be multiples of 50: 2500 becomes
    // 50, and 120 would become 2.
    f.OffTime = t.OffMs / 50;
    f.OnPause = t.PauseOnMs / 50;
    f.Timeout = t.TimeoutMs / 50;
    f.Pause = t.PauseMs / 50;
    f.Repeats = t.Retries;
    f.Limiter = t.Terminator;
    // The code is the position in the list 0, 10, 50, 100 ms: 10 gives 1 and 100 gives 3. An
    // interval outside that list becomes 0 without notice.
    f.IntervalCode = t.IntervalMs == 10 ? 1 : t.IntervalMs == 50 ? 2 : t.IntervalMs == 100 ? 3 : 0;
    list.push_back(Init.Frames.AddFrame(f));
  }
}

// The first list is appended to the Current variant and each further one goes into a new variant
// right behind the last. Three lists with Current 0 fill variants 0, 1 and 2, push the later ones
// back by two, and return 2. Current must exist, or the first list is lost.
int ApplyModemTemplate(TModemInitialization& Init, int Current, const std::vector<TModemTemplateList>& Lists) {
  int variant = Current;
  for (size_t k = 0; k < Lists.size(); ++k) {
    if (k > 0) variant = AddModemInitVariant(Init, variant);
    AddTemplateFrames(Init, variant, Lists[k]);
  }
  return variant;
}

// Parses a whole device configuration into a temporary device and takes over just its modem
// initialization. Into changes in the Loaded case alone, so a failed import leaves the present
// data in place. Message is filled for ParseFailed; for NoExtendedInit it stays empty and the
// caller has to word it.
TModemInitImport ImportModemInit(std::string_view FileBytes, TModemInitialization& Into, std::string& Message) {
  Message.clear();
  TOkv33042LKX device;
  device.ParseImage(BytesToHex(FileBytes), 0);
  if (device.LastImageRejected() || device.Eprom() == nullptr) {
    Message = device.LastResult().Text.empty() ? "Конфигурация неверная!" : device.LastResult().Text;
    return TModemInitImport::ParseFailed;
  }
  const TOkv33042LKXEprom& image = *device.Eprom();
  if (!image.ExtendedModemInit || !image.ModemInitArea) return TModemInitImport::NoExtendedInit;
  // The image belongs to the local device, so its contents must be taken over before the return
  // destroys it.
  Into.Assign(*image.ModemInitArea);
  return TModemInitImport::Loaded;
}
