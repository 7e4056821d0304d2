#pragma once
// Mercury meters reached over the mains wiring (PLC) through a concentrator,
// the group readers of up to four such meters, and the Mercury-225
// concentrator itself. The addresses live in the settings block, not in NetAddr.
//
// Settings bytes (byte k = characters 2k, 2k+1; two-byte values LSB first):
//   TMercuryPLCBase       0-1 concentrator address (8193 = 2001h when new)
//                         2-3 the meter's PLC address, also the adapter's address
//                         4-5 alternative concentrator address
//                         6   single-tariff mode (TMercury225Day: three-phase meter), 1/0
//                         8-9 second alternative address
//   TMercury225Day2       NetAddr bits 0-1: what the meter transmits (default 2)
//   TMercuryPLCGroupBase  2-3 concentrator address and alternative address: ONE field.
//                             Both accessors read and write these bytes, so the
//                             last one written wins; a settings page should
//                             offer the concentrator address only.
//                         4-11 PLC addresses of meters 1..4 (meter 1 is the adapter's address)
//                         12  single-tariff mode, 1/0
//                         14-15 second alternative address
//   TMercury225           0-1 PLC address of the concentrator; 2 seasonal time ("00"/"01")
//   TMerc225Short         0-1 concentrator address (2001h); 2-3 meter address (1);
//                         4 meter type; 5 command; 6 argument code of the command
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

// Bases that no registry code names.
extern const TAdapterClassInfo TMercuryPLCBaseClass;
extern const TAdapterClassInfo TMercuryPLCGroupBaseClass;

// One PLC meter per adapter.
class TMercuryPLCBase : public TOkv33042SeriesAdapter {
 public:
  explicit TMercuryPLCBase(TAdaptersEprom* eprom, TAdapterClass cls = &TMercuryPLCBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The meter's PLC address.
  uint32_t GetAddress() const override;
  void SetAddress(uint32_t value) override;

  uint16_t GetConcentratorAddress() const;
  void SetConcentratorAddress(uint16_t value);
  uint16_t GetMeterAddress() const;
  // Also puts the address after the caption's " №".
  void SetMeterAddress(uint16_t value);
  uint16_t GetAltAddress() const;
  void SetAltAddress(uint16_t value);
  bool GetSingleTariff() const;
  void SetSingleTariff(bool value);
  uint16_t GetAltAddress2() const;
  void SetAltAddress2(uint16_t value);
};

// Day records of a PLC meter with full energy values.
class TMercury225Day2 : public TMercuryPLCBase {
 public:
  explicit TMercury225Day2(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury225Day2Class)
      : TMercuryPLCBase(eprom, cls) {}

  // 0 nothing, 1 full data of the current tariff, 2 full data of the tariff sum.
  uint8_t GetTariffCommand() const;
  void SetTariffCommand(uint8_t value);
};

// Up to four PLC meters behind one concentrator.
class TMercuryPLCGroupBase : public TOkv33042SeriesAdapter {
 public:
  explicit TMercuryPLCGroupBase(TAdaptersEprom* eprom, TAdapterClass cls = &TMercuryPLCGroupBaseClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The PLC address of meter 1.
  uint32_t GetAddress() const override;

  uint16_t GetConcentratorAddress() const;
  void SetConcentratorAddress(uint16_t value);
  uint16_t GetAltAddress() const;
  void SetAltAddress(uint16_t value);
  // Meter 1..4 as index 0..3; other indexes read 0 and store nothing. The setter
  // also puts the adapter's address after the caption's " №".
  uint16_t GetMeterAddress(int index) const;
  void SetMeterAddress(int index, uint16_t value);
  bool GetSingleTariff() const;
  void SetSingleTariff(bool value);
  uint16_t GetAltAddress2() const;
  void SetAltAddress2(uint16_t value);
};

// The Mercury-225 concentrator.
class TMercury225 : public TOkv33042SeriesAdapter {
 public:
  explicit TMercury225(TAdaptersEprom* eprom, TAdapterClass cls = &TMercury225Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetPLCAddress() const;
  void SetPLCAddress(uint16_t value);
  bool GetSeasonTime() const;
  void SetSeasonTime(bool value);
};

// The Mercury-225 concentrator with short commands.
class TMerc225Short : public TOkv33042SeriesAdapter {
 public:
  explicit TMerc225Short(TAdaptersEprom* eprom, TAdapterClass cls = &TMerc225ShortClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint16_t GetConcentratorAddress() const;
  void SetConcentratorAddress(uint16_t value);
  uint16_t GetMeterAddress() const;
  void SetMeterAddress(uint16_t value);
  // 0 single-phase, 1 three-phase.
  uint8_t GetMeterType() const;
  void SetMeterType(uint8_t value);
  // 0 exact slice, 1 load control, 2 choice of the transmitted parameter.
  uint8_t GetCommand() const;
  void SetCommand(uint8_t value);
  // The argument code itself (0, 16, 32, 48 for command 0; 64..79, 254, 255 for command 2).
  uint8_t GetArgument() const;
  void SetArgument(uint8_t value);
};
