#pragma once
// The configuration image of the base controller series: 4480 bytes, held as
// hex text on the wire and in files, as fields and an adapter list here.
//
// Layout (numbers unsigned, least significant byte first, unless BCD):
//   0..1     SerialNumber             8      HeaderByte8 (BCD)
//   2        NetAddress               9      bits 0..6 PollsPerHour, bit 7 its flag (0 when none)
//   3        ArchiveMemoryCode        10..11 archive record length
//   4..5     ArchiveRecordCount       12     channel 1: speed 0..3, format 4..5, protocol 7
//   6..7     0                        13     auxiliary channel, same bits
//   14       number of adapter records
//   15..254  120 poll times: hour (BCD, bit 7 = flag), minute (BCD)
//   255      checksum of 0..254
//   256+32i  adapter record i (below)
//   257+32n  modem initialisation: length L, delimiter, delay / 50 ms, L text bytes
//   4352     checksum of 256..4350
//   4353..4359  controller password, scrambled
//   4360..4365  early summer and winter transitions: month, day, hour (BCD; 13 when unset)
//   4366..4367  HeaderBcdValue (BCD; 5001..9999 stand for value - 10000)
// Adapter record (32 bytes): type code, net address, channel + gateway * 8,
// speed + format * 16 + gate type * 64, time-out (50 ms), retries,
// 21 settings bytes, 5 bytes of parameter selection mask.
// A checksum is 255 minus the byte sum of its block.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "adapters/adapter_registry.h"
#include "adapters/adapters_eprom.h"
#include "controller/result_code.h"

class TOkv33042SeriesAdapter;

inline constexpr int kBaseImageSize = 4480;
inline constexpr int kBasePollTimeCount = 120;
inline constexpr int kBaseMaxAdapters = 128;
// The early daylight-saving dates keep day, month and hour, no year: their
// moments carry this leap year, so that 29 February stands as it is typed,
// read from the controller's table and read from an image.
inline constexpr int kEarlyTableYear = 2000;

// One single field of the base image: byte offset, size and value type.
struct TBaseFieldDesc {
  int Offset = 0;
  int Size = 0;
  int ValueType = 0;
};
inline constexpr int kBaseFieldCount = 25;
extern const std::array<TBaseFieldDesc, kBaseFieldCount> BaseFieldTable;

// Reads and writes table entry `index` at `base` bytes past its offset.
long double ReadBaseField(std::string_view image, int base, int index);
void WriteBaseField(std::string& image, int base, int index, long double value);

class TOkv33042Eprom : public TAdaptersEprom {
 public:
  TOkv33042Eprom();

  // Inherited assignment; from another base image also every field below.
  void Assign(const TCustomEprom& source) override;
  int GetImageSize() const override { return kBaseImageSize; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TOkv33042Eprom>(); }
  // Date and time, status and checksum (7 bytes), the data-valid bits, and the
  // selected values of every series adapter.
  int GetRecordSize() const override;
  int GetRecordCount() const override;
  int GetArchiveSize() const override;
  int GetMaxAdapterCount() const override { return kBaseMaxAdapters; }
  int GetPollsPerDay() const override;

  // 25 March 02:00 and 25 October 03:00 of the current year.
  static TDateTime GetDefaultSummerTime();
  static TDateTime GetDefaultWinterTime();
  // The image stores the password scrambled; DevicePassword holds the plain
  // characters as hex. One scrambler serves both ways.
  static void EncodePassword(std::string_view Raw7, std::string& Hex);
  static void DecodePassword(std::string_view Hex, std::string& Raw7);

  // The adapter at Index as a series adapter; nullptr beyond the list.
  TOkv33042SeriesAdapter* GetSeriesAdapter(int Index) const;

  // Takes a hex image text into the object. A text that is not a whole base
  // image, or whose header checksum is wrong, is refused with code 1 and the
  // object stays as it was (false). A wrong checksum of the adapter area is
  // reported with code 1 but the image is taken (true).
  bool ParseImageText(std::string_view image, TResultCode& result);
  // The image as hex text. Adapters fold their selection into their settings
  // block on the way (WriteMask), and a negative HeaderBcdValue is stored as
  // value + 10000, in the object too.
  std::string BuildImageText();

  uint8_t ArchiveMemoryCode = 3;
  uint16_t ArchiveRecordCount = 0;
  uint8_t HeaderByte8 = 0;
  uint8_t Channel1Speed = 0;
  // The number of adapter records the image declared.
  int AdapterCount = 0;
  uint16_t StoredRecordLength = 0;
  // Times of day; 0 = no poll at this entry, -1.0 = undecodable.
  std::array<TDateTime, kBasePollTimeCount> PollTimes{};
  std::array<bool, kBasePollTimeCount> PollTimeFlags{};
  int PollTimeCount = 1;
  bool ModemUsed = false;
  int ModemInitDelimiter = 0;  // character code
  int ModemInitDelay = 0;      // ms
  std::string ModemInitText;   // bytes as the image holds them
  // The plain controller password as 14 hex digits.
  std::string DevicePassword;
  int HeaderBcdValue = 0;
  TDateTime WinterTime = 0;
  TDateTime SummerTime = 0;
  int Channel1Protocol = 0;
  int Channel1Format = 0;
  int AuxChannelSpeed = 3;
  int AuxChannelProtocol = 0;
  int AuxChannelFormat = 0;

  // Where the modem initialisation starts for `adapters` records, and the
  // last byte it may use: it has to end inside the adapter area's checksum
  // range and so can never reach the checksum or the password.
  static int ModemInitStart(int adapters) { return 257 + 32 * adapters; }
  static constexpr int kModemInitLastByte = 4350;
};
