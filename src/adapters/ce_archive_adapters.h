#pragma once
// CE301, CE303 and CE102M archive readers (ce_archive_adapters.cpp): daily
// and monthly energy archives, half-hour load profiles and journals.
//
// Settings bytes: the TC6823Adapter layout (ce6823_adapters.h) with the
// password cut to 6 characters in bytes 8..13 and the archive depth in
// 14..15; every map holds group 37, so the mask takes bytes 16..20.
// NetAddr options: those of TCE30X_Base; a journal reader keeps its journal
// type 0..9 in bits 3..6.
#include <cstdint>

#include "adapters/ce30x_adapters.h"

// Abstract: the base of the CE30X archive readers.
extern const TAdapterClassInfo TCE30XBaseArchClass;

class TCE30XBaseArch : public TCE30X_Base {
 public:
  explicit TCE30XBaseArch(TAdaptersEprom* eprom, TAdapterClass cls = &TCE30XBaseArchClass)
      : TCE30X_Base(eprom, cls) {}

 protected:
  // Bytes 14..15 hold the archive depth.
  unsigned PasswordChars() const override { return 6; }
};

class TCE30XLog : public TCE30XBaseArch {
 public:
  explicit TCE30XLog(TAdaptersEprom* eprom, TAdapterClass cls = &TCE30XLogClass) : TCE30XBaseArch(eprom, cls) {}

  // The record pointer (row 0) is always requested.
  std::string MaskToHex(uint64_t mask) const override { return TCE30XBaseArch::MaskToHex(mask | 1); }

  int GetLogType() const { return NetAddr >> 3 & 15; }
  // The low four bits of `value`; bits 0..2 and 7 of NetAddr stay.
  void SetLogType(uint8_t value) { NetAddr = static_cast<uint8_t>((NetAddr & 0x87) | (value & 15) << 3); }
};
