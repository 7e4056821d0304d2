#pragma once
// The configuration image of the 3304.2LK controller: 34816 bytes of its
// EPROM, held as hex text on the wire and in files, as fields, descriptors,
// an adapter list and decoded areas here. The controller class turns the text
// into this object and back (okv33042_lk_image.cpp).
//
// Layout (numbers unsigned, least significant byte first, unless BCD). Every
// stored block ends in 255 minus the byte sum of the block.
//   0..1     SerialNumber           9      number of descriptors in use
//   2        NetAddress             10..11 GateTimeout / 800 << 4 | GateRetries
//   3..8     RAM, EPROM, Flash top 256-byte page (words)
//   12, 13   channel 1, 2: speed 0..3, format 4..5, protocol 7
//   14       adapter count
//   15..238  112 poll times: hour, minute (BCD); FF FF = empty
//   239..254 per base: first and last poll-time index; FF FF = none
//   255      checksum of 0..254
//   256+48i  base descriptor i (below), its byte 47 the checksum of the first 47
//   640..655 analysis program: kind (255 none), address (3), size / 5 (2),
//            registers (count, size, address), counters (count, address),
//            flags; 654 bit 0 technological level low; 655 batch pause
//   656..670 sender header          672..673 watchdog (50 ms)
//   674      0 = daily restart      683..686 route area address and length
//   687      checksum of 256..686   688..694 password, scrambled
//   695..700 early transitions: month, day, hour (BCD; 13 1 0 when unset)
//   701..702 HeaderBcdValue (BCD)   703 channel 3 (bit 6: not configured)
//   704      modem flags            705, 706 modem period and unit
//   707, 708 modem off time, on delay (50 ms)
//   709..759 inline modem init: delimiter, delay / 50 ms, length, text (48 max)
//   710..714 extended init instead: area address, area length, pause
//   760..761 ASDU address           762..763 ASDU length
//   763..764 block table address (shares byte 763 with the ASDU length)
//   765..767 modem reset delay, on pulse, off pulse (50 ms)
//   768+32i  adapter record i; one checksum byte after the last record
//   then     route area, modem-init area, block table; sender frames, alarm
//            table, ASDU text and analysis program where their headers say
// Descriptor (48 bytes): type | block table index << 4 | uses table << 7,
//   memory kind | operand length << 4, start address (3), date fields,
//   record length, max records, buffer address (words), period code,
//   unit | block period << 4 | priority << 7, max adapters, 32-byte mask.
// Adapter record (32 bytes): type code (253: 252 + settings byte 0), net
//   address, channel byte, speed | format << 4 | interface << 6, time-out,
//   retries byte, 21 settings bytes, 5 bytes of parameter selection mask.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "common/stored_steps.h"
#include "editions/okv33042_eprom.h"
#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"

inline constexpr int kLKImageSize = 34816;
inline constexpr int kLKMaxAdapters = 255;
// The event codes an LK alarm base keeps: its descriptor holds the highest
// marked code + 1 in one byte, so code 255 cannot be among them.
inline constexpr int kLKEventCodes = 255;
inline constexpr int kLKAdapterListAddress = 768;
inline constexpr int kLKPollTimeCount = 112;
inline constexpr int kLKBaseCount = 8;
inline constexpr int kLKBaseMaskBytes = 32;
inline constexpr int kLKFieldCount = 41;

// The modem's supply and reset times and the init strings' delay (ms) as the
// header keeps them: a byte of 50 ms units each.
inline TStoredSteps ModemTimeSteps() { return TStoredSteps::Units(255); }
// The gateways' time-out (ms) as the LK header keeps it: twelve bits of 800 ms.
inline TStoredSteps GateTimeoutSteps() { return TStoredSteps::Units(4095, 800); }
// The entry whose offset follows the adapter count: the adapter-list checksum.
inline constexpr int kLKListChecksumField = 21;

// The LK image's field table; entry 21 holds 768 here and is moved per image.
inline constexpr std::array<TBaseFieldDesc, kLKFieldCount> LKFieldTable = {{
    {0, 2, 1},     // serial number
    {2, 1, 1},     // network address
    {3, 2, 1},     // RAM top page
    {5, 2, 1},     // EPROM top page
    {7, 2, 1},     // Flash top page
    {9, 1, 1},     // number of bases described
    {10, 2, 1},    // gateway time-out and retries
    {12, 1, 1},    // channel 1
    {13, 1, 1},    // channel 2
    {14, 1, 1},    // adapter count
    {255, 1, 1},   // header checksum
    {15, 1, 0},    // first poll-time byte
    {768, 1, 1},   // record byte 0: type code
    {769, 1, 1},   // record byte 1: network address
    {770, 1, 1},   // record byte 2: channel byte
    {771, 1, 1},   // record byte 3: speed byte
    {772, 1, 1},   // record byte 4: time-out
    {773, 1, 1},   // record byte 5: retries byte
    {774, 16, 9},  // settings bytes 0..15, copied as text
    {790, 5, 1},   // settings bytes 16..20
    {795, 5, 1},   // selection mask
    {768, 1, 1},   // adapter-list checksum (moves with the count)
    {688, 7, 1},   // device password
    {695, 1, 0},   // early daylight-saving bytes
    {701, 2, 0},   // BCD value at 701
    {256, 1, 1},   // descriptor byte 0: type and block table
    {257, 1, 1},   // descriptor byte 1: memory kind and operand length
    {258, 3, 1},   // descriptor start address
    {261, 1, 1},   // descriptor date fields
    {262, 2, 1},   // record length
    {264, 2, 1},   // maximum records
    {266, 2, 1},   // buffer address
    {268, 1, 1},   // period code
    {269, 1, 1},   // period unit, priority, block period
    {270, 1, 1},   // adapter (event) positions
    {271, 1, 1},   // one byte of the mask
    {303, 1, 1},   // descriptor checksum
    {687, 1, 1},   // checksum of 256..686
    {672, 2, 1},   // watchdog period
    {674, 1, 1},   // daily-restart byte
    {654, 1, 1},   // flag byte 654
}};

// Memory size in KiB from the number of the highest 256-byte page, and back.
int TopPageToKBytes(int Page);
int KBytesToTopPage(int KBytes);

// Archive base types and period units, as the descriptors store them.
inline constexpr uint8_t kBaseUnused = 0;
inline constexpr uint8_t kBasePeriodic = 1;
inline constexpr uint8_t kBaseAlarm = 2;
inline constexpr uint8_t kBaseJournal = 3;
inline constexpr uint8_t kBaseArchive = 4;
inline constexpr uint8_t kBaseOnChange = 5;
// "Не используется", "Периодическая", ... by base type ("" beyond 5).
std::string BaseTypeName(int Type);

struct TDatabaseDesc {
  uint8_t DatabaseType = 0;  // 0 "Не используется" .. 5 "По изменению"
  uint8_t MemoryKind = 0;    // 0 RAM, 1 Flash, 2 EPROM
  int StartAddress = 0;
  uint8_t DateFieldCount = 0;
  uint8_t FirstDateField = 0;
  int RecordLength = 0;
  int MaxRecords = 0;
  int BufferAddress = 0;
  uint8_t PeriodCode = 0;
  uint8_t PeriodUnit = 0;    // 0 "год", 1 "месяц", 2 "сутки", 3 "час", 4 "минута"
  int MaxAdapters = 0;
  int OperandLength = 0;
  std::vector<uint8_t> AdapterMask = std::vector<uint8_t>(kLKBaseMaskBytes, 0);
  int Priority = 0;
  int BlockPeriod = 0;
  bool UseBlockTable = false;
  int BlockTableIndex = -1;  // -1 when the block table is not used
  bool operator==(const TDatabaseDesc&) const = default;
};

struct TProgrammDesc {
  int MemoryKind = 255;  // 0..2; 255 = no program
  int ProgramAddress = 0;
  int ProgramSize = 0;   // bytes
  int MaxRegisters = 0;
  int RegisterSize = 0;
  int RegistersAddress = 0;
  int MaxCounters = 0;
  int CountersAddress = 0;
  bool AutoStart = false;
  bool ClearEP = false;
  bool ClearDP = false;
  bool ClearM = false;
  bool ClearR = false;
  std::string ProgramText;  // hex
  bool operator==(const TProgrammDesc&) const = default;
};

struct TBlockTableEntry {
  int Period = 0;  // 0 "год", 1 "месяц", 2 "день", 3 "час"
  uint8_t BeginMinor = 0;
  uint8_t BeginMajor = 0;
  uint8_t EndMinor = 0;
  uint8_t EndMajor = 0;
  bool operator==(const TBlockTableEntry&) const = default;
};
using TBlockTable = std::vector<TBlockTableEntry>;

struct TPollTimeRange {
  int First = 0;
  int Count = 0;
  bool operator==(const TPollTimeRange&) const = default;
};

class TOkv33042LKEprom : public TOkv33042Eprom {
 public:
  TOkv33042LKEprom();
  ~TOkv33042LKEprom() override;

  // Inherited assignment; from another LK image also every field below, with
  // copies of the masks, routes, modem initialisation, block table and comments.
  void Assign(const TCustomEprom& source) override;
  int GetImageSize() const override { return kLKImageSize; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TOkv33042LKEprom>(); }
  // RecordLength of the current base.
  int GetRecordSize() const override;
  // MaxRecords of the current base (the inherited quotient would divide by a
  // zero record length of an unused base).
  int GetRecordCount() const override;
  // RecordLength * MaxRecords of the current base.
  int GetArchiveSize() const override;
  int GetMaxAdapterCount() const override { return kLKMaxAdapters; }
  // The event codes 0 .. EventCodeCount() - 1 an alarm base of this edition keeps.
  virtual int EventCodeCount() const { return kLKEventCodes; }

  // Archive depth of adapter A in base B (its own depth in an archive base
  // when it is an archive adapter, else MaxRecords); 0 for B outside 0..7.
  int GetBaseRecordCount(int B, int A) const;
  // Record size of adapter A in the current base.
  int GetAdapterRecordSize(int A) const;
  int64_t GetBaseMemorySize(int B) const;
  int GetBaseBufferSize(int B) const;
  // The record length a periodic base B needs for its adapters.
  int CalcBaseRecordLength(int B) const;
  // The shortest record base B can have: its date fields and, by type, the
  // fixed part, the selected values of the adapters of the list in its mask
  // (periodic, on change), the operand and the state bits of its event codes
  // (alarm); the mask bytes count up to the last member. 0 for an unused or
  // archive base, whose records are not of one length.
  int GetBaseMinRecordSize(int B) const;
  bool IsAdapterInBase(int A, int B) const;
  // Memory address of record N (of adapter A in an archive base).
  int GetRecordAddress(int B, int A, int N, int& RecordSize) const;
  // The end of the image's used part: Start, the adapter list and the routes,
  // and as asked the modem-init area, block table, ASDU and sender areas.
  int UsedImageEnd(int Start, bool WithModemInit, bool WithBlockTable, bool WithAsdu, bool WithSender) const;
  bool HasRoutes() const;
  bool HasSender() const;
  bool HasAnalysisProgram() const;
  // An EPROM program whose code the image holds. A descriptor without its code
  // (read from a file that ends before the program, or switched to the EPROM
  // without loading a code file) leaves the controller's program as it is:
  // nothing is built, saved or written over it.
  bool HoldsProgramCode() const;
  void SetModemInitAddress(int Address);
  int GetBlockTableSize() const;
  // The largest block-table index a base in use names, -1 when none does:
  // the entries past it belong to no base.
  int UsedBlockTableIndex() const;
  // The descriptor slot the build gives each base: the bases in use in their
  // order, then the unused ones in theirs. The tables that belong to a base
  // (its poll-time range, its sender row) go with it to that slot. An image
  // that keeps its bases packed (BasesPacked) is built base b into slot b.
  std::array<int, kLKBaseCount> BaseSlots() const;
  // Every base in use comes before every unused one: base b is the base the
  // controller keeps in its slot b once the image is written, which is the
  // one number the program shows and sends for it.
  bool BasesPacked() const;
  // Moves the bases in use up over the unused ones (BaseSlots), each with its
  // poll-time range and its sender row; the current base follows its base.
  // Returns the new number of each base.
  std::array<int, kLKBaseCount> PackBasesInUse();

  void SortPollTimes();
  void DeleteBasePollTimes(int B);
  int GetPollTimeCount(int B) const;

  bool HasAdapterComments() const;
  std::string GetAdapterComment(int I) const;
  // Kept as one line of plain text: each line break, control character, line
  // separator or invisible format character of Text becomes a blank
  // (PlainLine). False when one did, for the caller to say so
  // (TFlattenedComments).
  bool SetAdapterComment(int I, const std::string& Text);

  // The number dialled by the first "ATD" frame of adapter A's route.
  std::string GetAdapterPhoneNumber(int A) const;

  // The field table of this image: the constant table with entry 21 at the
  // adapter-list checksum of the last count parsed or built.
  std::array<TBaseFieldDesc, kLKFieldCount> FieldTable = LKFieldTable;
  void SetListChecksumOffset(int Count) {
    FieldTable[kLKListChecksumField].Offset = kLKAdapterListAddress + 32 * Count;
  }

  int CurrentBase = 0;
  std::array<TDatabaseDesc, kLKBaseCount> Bases{};
  int RamSizeKB = 128;
  int EpromSizeKB = 18;
  int FlashSizeKB = 1024;
  TProgrammDesc ProgramDesc;
  int Channel2Speed = 2;
  int Channel2Protocol = 0;
  int Channel2Format = 0;
  int ModemPeriod = 0;
  int ModemPeriodUnit = 0;
  int ModemOffTime = 0;   // ms
  int ModemOnDelay = 0;   // ms
  int ModemChannels = 0;  // bit 0 main channel, bit 1 additional channel
  bool SkipInitWithCD = false;
  bool ExtendedModemInit = false;
  bool LogModemErrors = false;
  int ExtendedInitPause = 0;
  bool ModemControlType = false;
  bool ModemSignalActive = false;
  int ModemResetDelay = 0;  // ms
  int ModemOnPulse = 0;     // ms
  int ModemOffPulse = 0;    // ms
  bool ModemType = false;
  TOkvSender Sender;
  int WatchdogPeriod = 0;  // 50 ms units
  bool DailyRestart = false;
  int GateTimeout = 0;     // ms
  int GateRetries = 0;
  std::unique_ptr<TOkvRoutes> Routes;
  bool TechLevelLow = false;
  int ComplexCommandPause = 0;
  // The controller's daily clock correction V, in hundredths of a second a
  // day, as its two bytes in the header: V div 23 and V mod 23, each a signed
  // byte (the division truncates toward zero, the remainder keeps V's sign).
  // The image keeps the bytes exactly as read and writes them back, so a
  // configuration read and write never changes what the clock window set.
  std::array<uint8_t, 2> DailyCorrectionBytes{};
  // Where this edition keeps the yearly table of early transitions (field 23).
  int EarlyTransitionsAddress() const { return FieldTable[23].Offset; }
  // The largest |V| the two bytes hold exactly.
  static constexpr int kMaxDailyCorrection = 127 * 23 + 22;
  // V clamped to +-kMaxDailyCorrection.
  static std::array<uint8_t, 2> EncodeDailyCorrection(int V);
  static int DecodeDailyCorrection(const std::array<uint8_t, 2>& Bytes);
  int DailyCorrection() const { return DecodeDailyCorrection(DailyCorrectionBytes); }
  void SetDailyCorrection(int V) { DailyCorrectionBytes = EncodeDailyCorrection(V); }
  std::unique_ptr<TModemInitialization> ModemInitArea;
  int AsduAddress = 0;
  std::string AsduText;  // hex
  std::array<TPollTimeRange, kLKBaseCount> PollTimeRanges{};
  bool PerBasePollTimes = false;
  int MaxBlockTableIndex = -1;
  int BlockTableAddress = -1;
  TBlockTable BlockTable;
  uint32_t ImageCrc = 0;
  std::unique_ptr<std::vector<std::string>> AdapterComments;

  // A range that names entries of the table: First <= 112, 1 <= Count <= 112.
  static bool IsValidRange(const TPollTimeRange& Range) {
    return Range.First <= kLKPollTimeCount && Range.Count >= 1 && Range.Count <= kLKPollTimeCount;
  }
  void UpdatePerBasePollTimes();

 private:
  const TDatabaseDesc* Base(int B) const { return B >= 0 && B < kLKBaseCount ? &Bases[static_cast<size_t>(B)] : nullptr; }
  // Record size of adapter A under base B's date fields; 0 without a series adapter.
  int AdapterRecordSizeIn(const TDatabaseDesc& Desc, int A) const;
  // Records adapter A keeps in archive base Desc.
  int AdapterDepthIn(const TDatabaseDesc& Desc, int A) const;
};

// What packing Image (PackBasesInUse) does to the numbers of its bases in
// use, in words: "база 2 станет базой 1, база 3 — базой 2"; "" when no base
// in use moves.
std::string BaseMovesText(const TOkv33042LKEprom& Image);
// "" when the bases in use are packed; else what the write, the save and
// every file that names the bases by number say of the gap: that the
// controller keeps them packed, the moves, and where to confirm them.
std::string BasesGapMessage(const TOkv33042LKEprom& Image);

// Puts an image object's analysis program description back when it goes out
// of scope, unless Keep was set: a configuration read that fails half way
// leaves the description as it was.
struct TProgramDescGuard {
  TOkv33042LKEprom* Eprom;
  TProgrammDesc Saved;
  bool Keep = false;
  explicit TProgramDescGuard(TOkv33042LKEprom* eprom) : Eprom(eprom), Saved(eprom->ProgramDesc) {}
  ~TProgramDescGuard() {
    if (!Keep) Eprom->ProgramDesc = Saved;
  }
  TProgramDescGuard(const TProgramDescGuard&) = delete;
  TProgramDescGuard& operator=(const TProgramDescGuard&) = delete;
};

// Comment I as the user finds it: "адаптер 5", or, for a comment past the
// image's adapters (a project another program wrote may hold more), one
// that says there is no such adapter.
std::string AdapterCommentName(const TOkv33042LKEprom& Image, int I);

// Comments set from a file or another program, and what SetAdapterComment
// replaced in them by blanks, named for the user: the character, not a kind.
class TFlattenedComments {
 public:
  // Sets comment I of Image; a character replaced is noted.
  void Set(TOkv33042LKEprom& Image, int I, const std::string& Text);
  bool Empty() const { return said_.empty(); }
  // "В комментариях заменены пробелами знаки, которых не может быть в
  // строке: адаптер 1 — U+00AD (SHY), адаптер 4 — перевод строки."
  std::string Text() const;

 private:
  std::vector<std::string> said_;
};
