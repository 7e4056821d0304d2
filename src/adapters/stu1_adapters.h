#pragma once
// STU-1 heat calculator classes (stu1_adapters.cpp).
//
// Settings byte 1 of the archive class (characters 2, 3) is its archive type,
// unsigned: 0 hourly, 1 daily, 2 monthly, 3 two-minute. The record limit is
// read from and written to the same byte as a "00"/"01" flag: it reads on for
// every type but the hourly one, and setting it changes the type. A new
// archive adapter holds 01 there (daily, limit on).
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TSTU1Arch : public TOkv33042SeriesAdapter {
 public:
  explicit TSTU1Arch(TAdaptersEprom* eprom, TAdapterClass cls = &TSTU1ArchClass) : TOkv33042SeriesAdapter(eprom, cls) {}

  int GetArchiveType() const;
  void SetArchiveType(int value);
  bool GetRecordLimit() const;
  void SetRecordLimit(bool value);
};
