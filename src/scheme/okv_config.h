#pragma once
// The controller's own parameters as the dialog "Параметры регистратора" edits
// them: the header fields of a configuration image in the units and list
// positions the dialog shows, read from an image and written back to it.
#include <optional>
#include <string>

class TOkv33042LKEprom;

// One channel's speed, protocol and frame-format entries. An entry of -1 is a
// stored value the dialog's list does not offer: writing keeps the stored one.
struct TOkvChannelEntries {
  int Speed = -1;
  int Protocol = 0;
  int Format = -1;
  bool operator==(const TOkvChannelEntries&) const = default;
};

struct TOkvConfigValues {
  int SerialNumber = 0;
  int NetAddress = 0;
  int RamSizeKB = 0;
  int FlashSizeKB = 0;
  int EpromSizeKB = 0;
  TOkvChannelEntries Main;        // speed entry = speed index 0..15
  TOkvChannelEntries Additional;  // speed entry = speed index - 2 (its list starts at 38400)
  TOkvChannelEntries Gateway;     // speed entry = speed index 0..15
  int GateTimeout = 800;          // ms
  int GateRetries = 3;
  // The image keeps the gateway's time-out and retries (the LK edition's
  // gateway word). The LKX image has no place for them: the values are then
  // the ones a read of it gives and the controller works with, not an edit.
  bool GatewayStored = true;
  int WatchdogSeconds = 60;
  bool DailyRestart = false;
  int ComplexCommandPause = 0;  // ms, one byte in the image
  bool operator==(const TOkvConfigValues&) const = default;
};

inline constexpr int kOkvSpeedEntries = 16;
inline constexpr int kOkvAdditionalSpeedEntries = 14;
inline constexpr int kOkvFormatEntries = 3;  // "8N1", "8O1", "8E1"
inline constexpr int kWatchdogMinSeconds = 51;
inline constexpr int kWatchdogMaxSeconds = 3270;
inline constexpr int kWatchdogDefaultSeconds = 60;
// The gateway time-outs the dialog offers, in the steps the header keeps (GateTimeoutSteps).
inline constexpr int kGateTimeoutMin = 800;
inline constexpr int kGateTimeoutMax = 12000;
inline constexpr int kGateRetriesMax = 15;
// What an LKX image reads back as the gateway's time-out and retries.
inline constexpr int kLkxGateTimeout = 800;
inline constexpr int kLkxGateRetries = 3;
inline constexpr int kComplexCommandPauseMax = 255;

// The dialog's values of Image. A watchdog of 0 (never set) shows 60 s. An
// LKX image shows the gateway values it reads back, not stored.
TOkvConfigValues LoadOkvConfig(const TOkv33042LKEprom& Image);
// Writes Values into Image: the watchdog as seconds x 20 (50 ms units), the
// additional channel's speed as its entry + 2. A -1 entry, or a -1 gateway
// time-out, retries or watchdog (a stored value the dialog could not show,
// left as it was), keeps the stored value.
// An LKX image takes the gateway values it reads back, whatever Values holds.
void StoreOkvConfig(const TOkvConfigValues& Values, TOkv33042LKEprom& Image);

// The network number typed: a decimal number 0..255 (it is stored in one
// byte), or nothing for any other text.
std::optional<int> ParseNetNumber(const std::string& Text);
