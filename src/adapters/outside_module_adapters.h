#pragma once
// Input modules of other makers and the GPS time receiver
// (outside_module_adapters.cpp): Adam-401X and I-7017 analog inputs, the
// NL-16HV discrete inputs and the NMEA GPS receiver.
//
// Settings bytes (byte k = characters 2k, 2k+1):
//   TGPS_NMEA  0      time zone in hours, unsigned (3 in a new adapter)
//              1      read on request: "00" off, anything else on
//              2      receiver maker and type: 0 GlobalSat ET***, 1 Transystem EB***,
//                     Simcom SIM68 (1 in a new adapter)
//              6      save to the controller's journal: bit 0 (written as 1 or 0)
//              20 bit 7 clock synchronisation, on in a new adapter
//   TAdam4000  0 bits 0..2 number of channels minus 1
//               bits 3..4 data format: 0 engineering units, 1 %, 2 two's complement, 3 ohms
//               bit 5    use the module's checksum
//   TDI_NL16   0      type code 258 - 252: "06" (written by the framework)
//              1      use the module's checksum: not 0 is on (written as 1 or 0)
//              2..3   input mask, unsigned word (FFFF in a new adapter)
// The request-group maps are all group 0: the mask takes bytes 16..18.
#include <cstdint>

#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

class TGPS_NMEA : public TOkv33042SeriesAdapter {
 public:
  explicit TGPS_NMEA(TAdaptersEprom* eprom, TAdapterClass cls = &TGPS_NMEAClass)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  uint8_t GetTimeZone() const;
  void SetTimeZone(uint8_t value);
  bool GetReadOnRequest() const;
  void SetReadOnRequest(bool value);
  uint8_t GetReceiverType() const;
  void SetReceiverType(uint8_t value);
  bool GetSaveToLog() const;
  void SetSaveToLog(bool value);
};

// Each setter writes only its own bits of byte 0; a value wider than its
// field keeps its low bits (three for the channel count, two for the format).
class TAdam4000 : public TOkv33042SeriesAdapter {
 public:
  explicit TAdam4000(TAdaptersEprom* eprom, TAdapterClass cls = &TAdam4000Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  // The stored number of channels minus 1 (0..7); the settings page shows it + 1.
  uint8_t GetChannelCount() const;
  void SetChannelCount(uint8_t value);
  uint8_t GetDataFormat() const;
  void SetDataFormat(uint8_t value);
  bool GetUseChecksum() const;
  void SetUseChecksum(bool value);
};

class TDI_NL16 : public TOkv33042SeriesAdapter {
 public:
  explicit TDI_NL16(TAdaptersEprom* eprom, TAdapterClass cls = &TDI_NL16Class)
      : TOkv33042SeriesAdapter(eprom, cls) {}

  bool GetUseChecksum() const;
  void SetUseChecksum(bool value);
  uint16_t GetMask() const;
  void SetMask(uint16_t value);
};
