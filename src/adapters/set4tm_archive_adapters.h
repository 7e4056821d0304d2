#pragma once
// Archives of the СЭТ-4ТМ family meters (set4tm_archive_adapters.cpp): 30-minute
// slices, event journals, day and month energies. Bytes 0 and 4..9 are those
// of set4tm_adapters.h; the archive bytes:
//   1   "01" the archive holds increments, "00" readings (day and month classes)
//   10  slice array number 0..3 (slices) / journal code 1..81 (journals)
//   11  "01" the meter's slice archive is 64 kB (slices) / extended journal query
//   12  "01" limit the number of records (every member)
#include "adapters/set4tm_adapters.h"

extern const TAdapterClassInfo TSET4TMArchBaseAdapterClass;

class TSET4TMArchBaseAdapter : public TSET2BaseAdapter {
 public:
  explicit TSET4TMArchBaseAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TSET4TMArchBaseAdapterClass)
      : TSET2BaseAdapter(eprom, cls) {}

  bool GetRecordLimit() const { return GetSettingsFlag(12); }
  void SetRecordLimit(bool value) { SetSettingsFlag(12, value); }

 protected:
  // Settings byte k := value; false, nothing stored, outside 0..255.
  bool SetByte(unsigned k, int value) {
    if (value < 0 || value > 255) return false;
    SetSettingsByte(k, static_cast<uint8_t>(value));
    return true;
  }
};

class TSET4TMArch30mAdapter : public TSET4TMArchBaseAdapter {
 public:
  explicit TSET4TMArch30mAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TSET4TMArch30mAdapterClass)
      : TSET4TMArchBaseAdapter(eprom, cls) {}

  int GetArchiveNumber() const { return GetSettingsByte(10); }
  // False, nothing stored, for a number outside 0..255.
  bool SetArchiveNumber(int value) { return SetByte(10, value); }
  bool GetMemory64K() const { return GetSettingsFlag(11); }
  void SetMemory64K(bool value) { SetSettingsFlag(11, value); }
};

class TSET4TMJournalArchAdapter : public TSET4TMArchBaseAdapter {
 public:
  explicit TSET4TMJournalArchAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TSET4TMJournalArchAdapterClass)
      : TSET4TMArchBaseAdapter(eprom, cls) {}

  int GetJournalCode() const { return GetSettingsByte(10); }
  // False, nothing stored, for a number outside 0..255.
  bool SetJournalCode(int value) { return SetByte(10, value); }
  bool GetExtendedQuery() const { return GetSettingsFlag(11); }
  void SetExtendedQuery(bool value) { SetSettingsFlag(11, value); }
};

// The day archive of ПСЧ-4ТМ; СЭТ-4ТМ's derives from it.
class TPSC4TMArchDayAdapter : public TSET4TMArchBaseAdapter {
 public:
  explicit TPSC4TMArchDayAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC4TMArchDayAdapterClass)
      : TSET4TMArchBaseAdapter(eprom, cls) {}

  // True: the archive holds increments; false: readings.
  bool GetIncrements() const { return GetSettingsFlag(1); }
  void SetIncrements(bool value) { SetSettingsFlag(1, value); }
};

// The month archive of ПСЧ-4ТМ; СЭТ-4ТМ's derives from it.
class TPSC4TMArchMonthAdapter : public TSET4TMArchBaseAdapter {
 public:
  explicit TPSC4TMArchMonthAdapter(TAdaptersEprom* eprom, TAdapterClass cls = &TPSC4TMArchMonthAdapterClass)
      : TSET4TMArchBaseAdapter(eprom, cls) {}

  bool GetIncrements() const { return GetSettingsFlag(1); }
  void SetIncrements(bool value) { SetSettingsFlag(1, value); }
};
