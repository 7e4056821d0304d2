#pragma once
// CE102 and the CE30X readers (ce30x_adapters.cpp): CE303, CE304 (three value
// sets), CE301, and the base every further CE30X reader derives from.
//
// Settings bytes of TCE102 (byte k = characters 2k, 2k+1):
//   0..1    meter network address, 16-bit, least significant byte first
//           (the class info's address field)
//   2..5    meter password, 32-bit, least significant byte first
//   6       tariffs: 1 four, 0 eight (four whenever it is not 0)
// The CE30X classes keep the TC6823Adapter layout (ce6823_adapters.h) with
// the "Ki"/"Ku" rule off, and NetAddr bit 0: send the password with every read.
#include <cstdint>

#include "adapters/ce6823_adapters.h"

// Abstract: the base of every CE30X reader.
extern const TAdapterClassInfo TCE30X_BaseClass;

class TCE102 : public TOkv33042SeriesAdapter {
 public:
  explicit TCE102(TAdaptersEprom* eprom, TAdapterClass cls = &TCE102Class) : TOkv33042SeriesAdapter(eprom, cls) {}

  uint32_t GetPassword() const { return GetSettingsLongWord(2); }
  void SetPassword(uint32_t value) { WriteSetting(2, 1, 4, value); }
  bool GetFourTariffs() const { return GetSettingsFlag(6); }
  void SetFourTariffs(bool value) { SetSettingsFlag(6, value); }
};

class TCE30X_Base : public TC6823Adapter {
 public:
  explicit TCE30X_Base(TAdaptersEprom* eprom, TAdapterClass cls = &TCE30X_BaseClass) : TC6823Adapter(eprom, cls) {}

  // The plain group rule: energy rows bring no "Ki"/"Ku".
  std::string MaskToHex(uint64_t mask) const override { return ParamMaskToGroupHex(mask); }

  bool GetPasswordSend() const { return GetOption(0); }
  void SetPasswordSend(bool value) { SetOption(0, value); }

  // Options of the archive readers. Bit 1 is the record limit of the load
  // profiles (codes 143, 146, 186) and the reading by the controller clock of
  // the group readers (195..198); bits 3 and 4 also carry the journal type of
  // code 183. The settings page offers each only where it applies.
  bool GetRecordLimit() const { return GetOption(1); }
  void SetRecordLimit(bool value) { SetOption(1, value); }
  bool GetShortRead() const { return GetOption(1); }
  void SetShortRead(bool value) { SetOption(1, value); }
  bool GetSkipEmptyRecords() const { return GetOption(3); }
  void SetSkipEmptyRecords(bool value) { SetOption(3, value); }
  bool GetSkipDates() const { return GetOption(4); }
  void SetSkipDates(bool value) { SetOption(4, value); }
};
