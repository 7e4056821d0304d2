/*
 * Translates between a configuration image's header fields and the values a dialog edits, in both
 * directions, and parses a typed network number. Loading turns a speed or format outside its list
 * into -1, and storing leaves the image's own value alone when it meets -1, so such a setting
 * survives a load and store. Both directions ask the image's dynamic type whether it holds the
 * gateway's time-out and retries, and use fixed values when it does not.
 */
#include "scheme/okv_config.h"

#include <algorithm>
#include <cctype>

#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// Entries 0..2 pass; a stored 3 becomes -1, which StoreOkvConfig takes as "leave it alone".
int FormatEntry(int Format) { return Format >= 0 && Format < kOkvFormatEntries ? Format : -1; }

bool KeepsGateway(const TOkv33042LKEprom& Image) { return dynamic_cast<const TOkv33042LKXEprom*>(&Image) == nullptr; }

}  // namespace

TOkvConfigValues LoadOkvConfig(const TOkv33042LKEprom& Image) {
  TOkvConfigValues v;
  v.SerialNumber = Image.SerialNumber;
  v.NetAddress = Image.NetAddress;
  v.RamSizeKB = Image.RamSizeKB;
  v.FlashSizeKB = Image.FlashSizeKB;
  v.EpromSizeKB = Image.EpromSizeKB;
  v.Main = {Image.Channel1Speed, Image.Channel1Protocol & 1, FormatEntry(Image.Channel1Format)};
  // Index 2 becomes entry 0 and index 15 entry 13; index 1 gives -1.
  const int additional = Image.Channel2Speed - 2;
  v.Additional = {additional >= 0 && additional < kOkvAdditionalSpeedEntries ? additional : -1,
                  Image.Channel2Protocol & 1, FormatEntry(Image.Channel2Format)};
  v.Gateway = {Image.AuxChannelSpeed, Image.AuxChannelProtocol & 1, FormatEntry(Image.AuxChannelFormat)};
  v.GatewayStored = KeepsGateway(Image);
  v.GateTimeout = v.GatewayStored ? Image.GateTimeout : kLkxGateTimeout;
  v.GateRetries = v.GatewayStored ? Image.GateRetries : kLkxGateRetries;
  v.WatchdogSeconds = Image.WatchdogPeriod == 0 ? kWatchdogDefaultSeconds : Image.WatchdogPeriod / 20;
  v.DailyRestart = Image.DailyRestart;
  v.ComplexCommandPause = Image.ComplexCommandPause;
  return v;
}

void StoreOkvConfig(const TOkvConfigValues& Values, TOkv33042LKEprom& Image) {
  Image.SerialNumber = static_cast<uint16_t>(Values.SerialNumber);
  Image.NetAddress = static_cast<uint8_t>(Values.NetAddress);
  // Stored is the old content of the field about to be assigned, so each call passes that same
  // field.
  const auto keep = [](int Entry, int Stored) { return Entry >= 0 ? Entry : Stored; };
  Image.Channel1Speed = static_cast<uint8_t>(keep(Values.Main.Speed, Image.Channel1Speed));
  Image.Channel1Protocol = Values.Main.Protocol;
  Image.Channel1Format = keep(Values.Main.Format, Image.Channel1Format);
  Image.Channel2Speed = Values.Additional.Speed >= 0 ? Values.Additional.Speed + 2 : Image.Channel2Speed;
  Image.Channel2Protocol = Values.Additional.Protocol;
  Image.Channel2Format = keep(Values.Additional.Format, Image.Channel2Format);
  Image.AuxChannelSpeed = keep(Values.Gateway.Speed, Image.AuxChannelSpeed);
  Image.AuxChannelProtocol = Values.Gateway.Protocol;
  Image.AuxChannelFormat = keep(Values.Gateway.Format, Image.AuxChannelFormat);
  const bool kept = KeepsGateway(Image);
  // An LKX image is written even when Values holds -1, since its values are fixed.
  if (!kept || Values.GateTimeout >= 0) Image.GateTimeout = kept ? Values.GateTimeout : kLkxGateTimeout;
  if (!kept || Values.GateRetries >= 0) Image.GateRetries = kept ? Values.GateRetries : kLkxGateRetries;
  if (Values.WatchdogSeconds >= 0) Image.WatchdogPeriod = Values.WatchdogSeconds * 20;
  Image.DailyRestart = Values.DailyRestart;
  Image.ComplexCommandPause = std::clamp(Values.ComplexCommandPause, 0, kComplexCommandPauseMax);
  Image.RamSizeKB = Values.RamSizeKB;
  Image.EpromSizeKB = Values.EpromSizeKB;
  Image.FlashSizeKB = Values.FlashSizeKB;
}

std::optional<int> ParseNetNumber(const std::string& Text) {
  if (Text.empty()) return std::nullopt;
  int n = 0;
  for (char c : Text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    n = std::min(n * 10 + (c - '0'), 1000);  // large enough to refuse, small enough not to overflow
  }
  // Leading zeros do no harm: "007" gives 7, while "256" is refused.
  if (n > 255) return std::nullopt;
  return n;
}
