#pragma once
// Records that the controller copies from Mercury meters into its archive
// bases: 30-minute slices, event journals, day and month energy records. Every
// class answers true to IsArchive, and the six time-stamp rows of a record
// (one BCD byte each) sit in request group 37.
//
// Settings bytes beyond those of mercury_adapters.h (byte k = characters 2k, 2k+1):
//   TMercury230ARTArch30m      11 which slice memory: 0 "128k", 1 lower 64k (new), 2 upper 64k
//                              12 limit the number of records ("00"/"01")
//   TMercury230ARTJournalArch  11 journal code (1 when new)
//   TMercury230ARTDayArch      0 b0 records hold increments; b1 read by command, not from memory
//                              (b7 stays the clock flag); 11..13 = 11 06 A6, never changed
//   TMercury230M220DayArch     1, 2 addresses of modem 1 and modem 2
//   TMercury203_Srez           5 date of the meter's software: 0 ask the meter,
//                              1 before 18.07.2014, 2 on or after. Byte 5 lies inside
//                              the 8-byte network number: the software choice wins that
//                              byte, and the network number keeps bytes 0-4 and 6-7.
//   archive depth (records) in bytes 14-15, as every archive adapter.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/mercury_adapters.h"

// A base that no registry code names.
extern const TAdapterClassInfo TMercury20x_ArchBaseClass;

class TMercury230ARTArch30m : public TMercury230BaseLK {
 public:
  explicit TMercury230ARTArch30m(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230ARTArch30mClass)
      : TMercury230BaseLK(eprom, cls) {}

  uint8_t GetArchiveType() const;
  void SetArchiveType(uint8_t value);
  bool GetRecordLimit() const;
  void SetRecordLimit(bool value);
};

class TMercury230ARTJournalArch : public TMercury230BaseLK {
 public:
  explicit TMercury230ARTJournalArch(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230ARTJournalArchClass)
      : TMercury230BaseLK(eprom, cls) {}

  uint8_t GetJournalCode() const;
  void SetJournalCode(uint8_t value);
};

class TMercury230ARTDayArch : public TMercury230BaseLK {
 public:
  explicit TMercury230ARTDayArch(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230ARTDayArchClass)
      : TMercury230BaseLK(eprom, cls) {}

  bool GetIncrements() const;
  void SetIncrements(bool value);
  // True while the records are read from the meter's memory (bit 1 clear).
  bool GetReadFromMemory() const;
  void SetReadFromMemory(bool value);
};

class TMercury230M220DayArch : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury230M220DayArch(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury230M220DayArchClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // Modem 1 (index 0) or 2 (index 1); other indexes read 0 and store nothing.
  uint8_t GetModemAddress(int index) const;
  void SetModemAddress(int index, uint8_t value);
};

class TMercury203_Srez : public TMercury200M {
 public:
  explicit TMercury203_Srez(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury203_SrezClass)
      : TMercury200M(eprom, cls) {}

  // The network number without byte 5, which holds the software choice.
  int64_t GetNetNumber() const override;
  void SetNetNumber(int64_t value) override;

  uint8_t GetSoftwareVersion() const;
  void SetSoftwareVersion(uint8_t value);
};
