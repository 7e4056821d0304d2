/*
 * Carries a caller's bytes to a meter behind the controller by wrapping them in the controller's
 * transit commands, and hands back what the meter answered. Send lends the controller the transit
 * settings, opens a route first if the settings ask for one, picks the exchange command of the
 * chosen edition and passes the answer to DoReceive. The opened route is remembered in RouteOpened
 * and serves later sends until SetActive(false) closes it ahead of the port. The settings are kept
 * in one section of an ini document.
 */
#include "editions/transit_port.h"

#include <algorithm>
#include <bit>
#include <limits>

#include "editions/okv33042_lkx.h"
#include "link/serial_port.h"

// ---------------------------------------------------------------- settings

namespace {

constexpr const char* S = kTransitSettingsSection;

// Reads through long long and clamps, so an out-of-range entry saturates instead of wrapping:
// 3000000000 becomes 2147483647.
int ReadInt(const IniDocument& ini, const char* key, int current) {
  const long long value = ini.ReadInteger(S, key, current);
  return static_cast<int>(std::clamp<long long>(value, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// Saturates rather than truncates: 300 gives 255, where a plain cast would give 44, and -1 gives
// 0.
uint8_t ToByte(int value) { return static_cast<uint8_t>(std::clamp(value, 0, 255)); }

}  // namespace

void TTransitPortSettings::SaveToIni(IniDocument& Ini) const {
  Ini.WriteInteger(S, "TRANSIT_CHANNEL", Channel);
  Ini.WriteInteger(S, "TRANSIT_TX_RATE", TxBaudRate);
  Ini.WriteInteger(S, "TRANSIT_RX_RATE", RxBaudRate);
  Ini.WriteInteger(S, "TRANSIT_PROTOCOL", Protocol);
  Ini.WriteInteger(S, "TRANSIT_TIMEOUT", TimeOut);
  Ini.WriteInteger(S, "TRANSIT_SEPARATOR", Separator);
  Ini.WriteInteger(S, "TRANSIT_MAXBUFSIZE", MaxBufSize);
  Ini.WriteInteger(S, "TRANSIT_OKVADDRESS", DeviceAddress);
  Ini.WriteInteger(S, "TRANSIT_OKVPROTOCOL", DeviceProtocol);
  Ini.WriteInteger(S, "TRANSIT_LKINTERFACETYPE", InterfaceType);
  Ini.WriteBool(S, "TRANSIT_USE_LK", UseLK);
  Ini.WriteBool(S, "TRANSIT_USE_ROUTE", UseRoute);
  // The key spellings are the stored format. LoadFromIni repeats them letter for letter, so
  // changing one on one side only would lose that setting.
  Ini.WriteInteger(S, "TRANSIT_ROUTE_ADPTER_NUM", RouteAdapterNum);
  Ini.WriteInteger(S, "TRANSIT_BYTE_INTERVAL", ByteInterval);
  Ini.WriteBool(S, "EXT_ROUTE", ExtRoute);
  Ini.WriteBool(S, "TRANSIT_USE_LKX", UseLKX);
}

// Each field's present value is passed as the default for its key, so a missing key leaves the
// field as it was.
void TTransitPortSettings::LoadFromIni(const IniDocument& Ini) {
  Channel = ReadInt(Ini, "TRANSIT_CHANNEL", Channel);
  TxBaudRate = ReadInt(Ini, "TRANSIT_TX_RATE", TxBaudRate);
  RxBaudRate = ReadInt(Ini, "TRANSIT_RX_RATE", RxBaudRate);
  Protocol = ReadInt(Ini, "TRANSIT_PROTOCOL", Protocol);
  TimeOut = ReadInt(Ini, "TRANSIT_TIMEOUT", TimeOut);
  Separator = ReadInt(Ini, "TRANSIT_SEPARATOR", Separator);
  MaxBufSize = ReadInt(Ini, "TRANSIT_MAXBUFSIZE", MaxBufSize);
  DeviceAddress = ReadInt(Ini, "TRANSIT_OKVADDRESS", DeviceAddress);
  DeviceProtocol = ReadInt(Ini, "TRANSIT_OKVPROTOCOL", DeviceProtocol);
  InterfaceType = ReadInt(Ini, "TRANSIT_LKINTERFACETYPE", InterfaceType);
  UseLK = Ini.ReadBool(S, "TRANSIT_USE_LK", UseLK);
  UseRoute = Ini.ReadBool(S, "TRANSIT_USE_ROUTE", UseRoute);
  RouteAdapterNum = ReadInt(Ini, "TRANSIT_ROUTE_ADPTER_NUM", RouteAdapterNum);
  ByteInterval = ReadInt(Ini, "TRANSIT_BYTE_INTERVAL", ByteInterval);
  ExtRoute = Ini.ReadBool(S, "EXT_ROUTE", ExtRoute);
  UseLKX = Ini.ReadBool(S, "TRANSIT_USE_LKX", UseLKX);
}

// -------------------------------------------------------------------- port

namespace {

// Lends the controller object the transit time-out and framing for one
// exchange and gives it its own back afterwards.
class TBorrowedController {
 public:
  // The controller's own time-out and framing are captured in the initializer list, before the
  // body replaces them. The transit time-out is limited to a byte; protocol 1 selects binary
  // framing and other values switch it off.
  TBorrowedController(TOkv33042LKX& device, const TTransitPortSettings& settings)
      : device_(device), timeOutMs_(device.TimeOutMs()), binary_(device.BinaryProtocol()) {
    device.SetTimeOut(ToByte(settings.DeviceTimeOut));
    device.SetBinaryProtocol(settings.DeviceProtocol == 1);
  }
  ~TBorrowedController() { Restore(); }
  TBorrowedController(const TBorrowedController&) = delete;
  TBorrowedController& operator=(const TBorrowedController&) = delete;

  // Runs once. After an early call the destructor does nothing, so settings changed in between by
  // whoever received the answer are not overwritten.
  void Restore() {
    if (restored_) return;
    restored_ = true;
    device_.SetTimeOutMs(timeOutMs_);
    device_.SetBinaryProtocol(binary_);
  }

 private:
  TOkv33042LKX& device_;
  int timeOutMs_;
  bool binary_;
  bool restored_ = false;
};

}  // namespace

TTransitPort::TTransitPort() : TTransitPort(nullptr) {}

// Without a controller from the caller the port creates and owns one. A controller passed in stays
// the caller's and must outlive this port, which keeps only the pointer.
TTransitPort::TTransitPort(TOkv33042LKX* Device) {
  if (Device == nullptr) {
    ownedDevice_ = std::make_unique<TOkv33042LKX>();
    ownedDevice_->SetDeviceId(255);
    ownedDevice_->Transactions = 1;
    Device = ownedDevice_.get();
  }
  device_ = Device;
  Settings.UseLK = true;
}

TTransitPort::~TTransitPort() = default;

bool TTransitPort::GetActive() const {
  const TCustomPort* port = device_ != nullptr ? device_->Port() : nullptr;
  return port != nullptr && port->Active();
}

void TTransitPort::SetActive(bool Value) {
  TCustomPort* port = device_ != nullptr ? device_->Port() : nullptr;
  if (port == nullptr) return;
  if (Value && !port->Active()) {
    port->SetActive(true);
  } else if (!Value && port->Active()) {
    // The route goes first because its closing command needs the port still active. The port is
    // shut whether or not that command succeeds.
    if (Settings.UseRoute && RouteOpened) CloseRoute();
    port->SetActive(false);
  }
}

void TTransitPort::SetHandle(int H) {
  if (TCustomPort* port = device_ != nullptr ? device_->Port() : nullptr) port->SetHandle(H);
}

TResultCode TTransitPort::CarrierResult() const {
  return device_ != nullptr ? device_->LastResult() : Result.Result;
}

// Sets bit 7 so that the whole byte has the requested parity. 0x31 has three one bits: Even gives
// 0xB1, Odd leaves 0x31. A parity outside the four cases returns the byte untouched, bit 7
// included.
uint8_t TTransitPort::AddParityBit(uint8_t Byte, uint8_t Parity) {
  // On a 7-bit line bit 7 is where the parity bit goes: whatever the caller
  // left there is not data and must not decide the parity.
  const uint8_t data = Byte & 0x7F;
  const bool oddCount = std::popcount(data) % 2 != 0;
  switch (static_cast<TParitys>(Parity)) {
    case TParitys::Odd:
      return oddCount ? data : static_cast<uint8_t>(data | 0x80);
    case TParitys::Even:
      return oddCount ? static_cast<uint8_t>(data | 0x80) : data;
    case TParitys::Mark:
      return static_cast<uint8_t>(data | 0x80);
    case TParitys::Space:
      return data;
    default:
      return Byte;
  }
}

void TTransitPort::Send(const std::string& Data) {
  // The meter behind the controller is answered only within an exchange:
  // what the exchange did not bring back can never come.
  struct TExchangeEnd {
    TSenderIds& Ids;
    // Declared first in Send, this object is destroyed last: after DoReceive has delivered the
    // answer, and on the early returns too.
    ~TExchangeEnd() { Ids.GiveUpOwed(); }
  } exchangeEnd{SenderIds()};
  NotifySend(Data);
  Result = TTransitCmdResult{};
  if (device_ == nullptr) {
    Result.Result = TResultCode{1, "нет контроллера"};
    return;
  }
  TOkv33042LKX& device = *device_;
  const TTransitPortSettings& s = Settings;

  std::string data = Data;
  uint8_t parity = Parity;
  if (DataBits < 8) {
    for (char& c : data) c = static_cast<char>(AddParityBit(static_cast<uint8_t>(c), Parity));
    // Bit 7 now carries the parity, so the transit command is given 0 instead of the caller's
    // parity.
    parity = 0;
  }

  // Must precede OpenRoute, so that the opening command already runs with the transit time-out and
  // framing. If opening fails, the destructor restores the controller's own.
  TBorrowedController borrowed(device, s);
  if (s.UseRoute && !s.ExtRoute && !RouteOpened && !OpenRoute()) return;

  TTransitCmdResult reply;
  // The setting counts from 1, the commands from 0: number 1 is adapter 0.
  const int adapter = s.RouteAdapterNum - 1;
  // The class-qualified calls bypass virtual dispatch. The object is an LKX controller whatever
  // the settings say, so a plain call would reach the LKX override even when the LK form is
  // wanted. UseLKX without ExtRoute falls through to the LK exchange in the last branch.
  if (s.UseLKX && s.ExtRoute) {
    device.TOkv33042LKX::ExtendedTransitExchange(adapter, 255, reply, data);
  } else if (!s.UseLKX && !s.UseLK) {
    // This command takes the buffer size as a byte, so a setting of 1024 is sent as 255; the LK
    // exchange below gets it in full.
    device.TOkv33042::TransitExchange(ToByte(s.Channel), s.TxBaudRate, s.RxBaudRate, parity, s.TimeOut,
                                      ToByte(s.Separator), ToByte(s.MaxBufSize), data, reply);
  } else if (!s.UseLKX && s.ExtRoute) {
    device.TOkv33042LK::ExtendedTransitExchange(adapter, 255, reply, data);
  } else {
    // The inter-byte interval code travels in the mode byte's protocol field.
    device.TOkv33042LK::TransitExchange(ToByte(s.Channel), s.TxBaudRate, s.RxBaudRate, ToByte(s.ByteInterval),
                                        parity, ToByte(s.InterfaceType), s.TimeOut, ToByte(s.Separator),
                                        s.MaxBufSize, data, reply);
  }
  Result = reply;
  // Whoever the answer goes to may use the controller again: with its own settings.
  borrowed.Restore();

  // Removes the line's parity bit from the answer, so 0xB1 reaches the receiver as 0x31.
  if (DataBits < 8)
    for (char& c : Result.Data) c = static_cast<char>(static_cast<uint8_t>(c) & 0x7F);
  if (!Result.Data.empty()) DoReceive(Result.Data);
}

// Needs a non-null device_ and the transit settings already lent, both of which Send sees to.
// Success takes result code 0 and a true return; with code 0 alone, the frame and variant reached
// go into the error text. A nonzero code keeps the controller's own message.
bool TTransitPort::OpenRoute() {
  TOkv33042LKX& device = *device_;
  const TTransitPortSettings& s = Settings;
  int frame = 0;
  int variant = 0;
  const int route = s.RouteAdapterNum - 1;
  const bool opened = s.UseLKX
                          ? device.TOkv33042LKX::ExecuteRoute(route, 255, 0, s.InterfaceType, frame, variant)
                          : device.TOkv33042LK::ExecuteRoute(route, 255, 0, s.InterfaceType, frame, variant);
  bool ok = false;
  if (device.LastResult().Code == 0) {
    if (opened) {
      RouteOpened = true;
      ok = true;
    } else {
      device.SetResult(1, "ошибка открытия маршрута (фрейм: " + std::to_string(frame + 2) +
                              ", вариант: " + std::to_string(variant) + ")");
    }
  }
  // Copied after SetResult, so the caller of a failed Send finds the route error in Result.
  Result.Result = device.LastResult();
  return ok;
}

// Mirrors OpenRoute with action 1 instead of 0. Its outcome stays in the controller's last result,
// which CarrierResult returns; Result is not touched. RouteOpened is cleared only when the command
// reports the route closed.
void TTransitPort::CloseRoute() {
  TOkv33042LKX& device = *device_;
  const TTransitPortSettings& s = Settings;
  // The route was opened with the transit settings; it is closed with them.
  TBorrowedController borrowed(device, s);
  int frame = 0;
  int variant = 0;
  const int route = s.RouteAdapterNum - 1;
  const bool closed = s.UseLKX
                          ? device.TOkv33042LKX::ExecuteRoute(route, 255, 1, s.InterfaceType, frame, variant)
                          : device.TOkv33042LK::ExecuteRoute(route, 255, 1, s.InterfaceType, frame, variant);
  if (device.LastResult().Code == 0 && !closed)
    device.SetResult(1, "ошибка закрытия маршрута (фрейм: " + std::to_string(frame + 2) +
                            ", вариант: " + std::to_string(variant) + ")");
  if (closed) RouteOpened = false;
}
