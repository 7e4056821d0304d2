/*
 * Turns the choices of the echo and transparent dialogs into controller commands. Both commands
 * first pass the gate that guards writes and send nothing when it refuses; otherwise the command
 * goes out and its result is shown.
 */
#include "service/pass_through_modes.h"

#include <algorithm>

#include "app/app_context.h"
#include "app/config_write.h"
#include "controller/failure_text.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

uint16_t EchoChannelMask(const TEchoChoice& Choice) {
  uint16_t mask = 0;
  if (Choice.Main) mask |= 0x80;
  if (Choice.Extra) mask |= 0x100;
  for (size_t k = 0; k < 3; ++k) {
    // Main with the second coprocessor gives 0x80 + 0x20 = 0xA0.
    if (Choice.Coprocessors[k]) mask |= static_cast<uint16_t>(0x10 << k);
    if (Choice.CoprocessorChannels[k]) mask |= static_cast<uint16_t>(0x01 << k);
  }
  return mask;
}

uint16_t EchoTimeOutUnits(int Seconds) {
  // The clamp must precede the product: 3276 × 20 = 65520 still fits 16 bits, while 3277 × 20 =
  // 65540 would wrap to 4.
  return static_cast<uint16_t>(std::clamp(Seconds, kMinEchoTimeOut, kMaxEchoTimeOut) * 20);
}

void SwitchEchoModeOn(TAppContext& Context, const TEchoChoice& Choice) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  if (!PassControllerGate(Context, kEchoOnRefused, TGateOwner::OwnOrNone)) return;
  device->SetEchoMode(EchoChannelMask(Choice), EchoTimeOutUnits(Choice.TimeOutSeconds));
  ShowLedError(*device, kEchoOnRefused, device->ActionText, "", mb::Ok, {0});
}

int EnterTransparentMode(TAppContext& Context, const TTransparentChoice& Choice) {
  TOkv33042LKX* device = Context.CurrentDevice();
  // The caller gets -1 here too, without any message.
  if (device == nullptr) return -1;
  {
    // The block closes the progress before the result is shown.
    TProgressScope progress(Context.Progress, device, "Работа с регистратором", 0, 2, 0);
    TControllerIdentity controller;
    if (!PassControllerGate(Context, *device, [&] { progress.Hide(); }, kTransparentRefused, controller,
                            TGateOwner::OwnOrNone))
      return -1;
    // Channel is a position in the dialog's list, not a code: item 1 is sent as 6.
    const bool known = Choice.Channel >= 0 && Choice.Channel < static_cast<int>(kTransparentChannelCodes.size());
    // A choice outside the lists sends nothing; the command itself refuses
    // values that do not fit its bytes.
    if (known)
      device->EnterTransparentMode(kTransparentChannelCodes[static_cast<size_t>(Choice.Channel)], Choice.Coprocessor,
                                   Choice.Interval, Choice.Format, Choice.Interface, Choice.Baud);
  }
  ShowLedError(*device, kTransparentRefused, "Перевод в прозрачный режим", "", mb::Ok, {0});
  return device->LastResult().Code;
}
