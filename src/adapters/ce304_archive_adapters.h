#pragma once
// CE304 archive readers (ce304_archive_adapters.cpp): month and day energy
// archives of one channel and the load profile of one profile number.
//
// Settings bytes: the TC6823Adapter layout with the password cut to 6
// characters in bytes 8..13 and the archive depth in 14..15; the mask takes
// bytes 16..20, and the low nibble of byte 20 is the channel (or profile)
// number minus one, kept across every rebuild of the mask. Where other
// adapters keep the radio-modem controller's upper bits, a CE304 reader keeps
// its channel.
#include <cstdint>

#include "adapters/ce30x_adapters.h"

// Abstract: the base of the CE304 archive readers.
extern const TAdapterClassInfo TCE304Arch_BaseClass;

class TCE304Arch_Base : public TCE30X_Base {
 public:
  explicit TCE304Arch_Base(TAdaptersEprom* eprom, TAdapterClass cls = &TCE304Arch_BaseClass)
      : TCE30X_Base(eprom, cls) {}

  // The channel survives the new mask.
  void WriteMask() override;

  int GetChannel() const { return GetSettingsByte(kChannelByte) & 15; }
  // The low four bits of `value` into the low nibble; the high nibble stays.
  void SetChannel(uint8_t value) {
    SetSettingsByte(kChannelByte, static_cast<uint8_t>((GetSettingsByte(kChannelByte) & 0xF0) | (value & 15)));
  }

 protected:
  unsigned PasswordChars() const override { return 6; }

 private:
  static constexpr unsigned kChannelByte = 20;
};
