#pragma once
// Valid 3304.2LK configuration images for tests, fuzz seeds and benchmarks: an
// image object filled at random with values the stored form holds exactly
// (adapters of every kind of type code, packed bases, routes, sender, modem
// initialisation, ASDU, block table, analysis program), so that building it,
// parsing the text and building again gives the same text. Plus byte helpers
// over image texts and the checksums a controller computes.
#include <algorithm>
#include <cstdint>
#include <random>
#include <string>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "controller/area_models.h"
#include "controller/date_time.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace lk_images {

// What a generated image holds; a negative adapter count picks one at random.
struct TLKImageShape {
  int Adapters = -1;
  bool Routes = true;
  bool Sender = true;
  bool ExtendedModemInit = true;
  bool Asdu = true;
  bool BlockTable = true;
  bool Program = true;
};

// Where the generator puts the areas that keep their own addresses: behind
// the largest adapter list with routes and modem initialisation, apart from
// each other.
inline constexpr int kSenderFrames = 14000;
inline constexpr int kAsduAt = 21000;
inline constexpr int kProgramAt = 26000;

inline int ByteAt(const std::string& text, int k) { return area_models::ByteOf(text, static_cast<size_t>(k)); }
inline int WordAt(const std::string& text, int k) { return area_models::WordOf(text, static_cast<size_t>(k)); }
inline void PutByte(std::string& text, int k, int value) {
  area_models::PutByte(text, static_cast<size_t>(k), static_cast<unsigned>(value));
}
inline void PutWord(std::string& text, int k, int value) {
  PutByte(text, k, value & 255);
  PutByte(text, k + 1, value >> 8 & 255);
}

// 255 minus the byte sum of `length` bytes from `at`.
inline int Complement(const std::string& text, int at, int length) {
  int sum = 0;
  for (int k = at; k < at + length; ++k) sum += ByteAt(text, k);
  return (255 - sum % 256 + 256) % 256;
}
// Sets the last byte of the block at `at` of `length` bytes.
inline void MendBlock(std::string& text, int at, int length) { PutByte(text, at + length - 1, Complement(text, at, length - 1)); }

// The checksums of the header, the descriptors in use, the base area and the
// adapter list, in the order a controller would compute them.
inline void MendChecksums(std::string& text) {
  const int used = std::min(ByteAt(text, 9), 8);
  for (int i = 0; i < used; ++i) MendBlock(text, 256 + 48 * i, 48);
  MendBlock(text, 256, 687 - 256 + 1);
  const int count = ByteAt(text, 14);
  if (count > 0 && static_cast<int>(text.size()) / 2 >= 768 + 32 * count + 1) MendBlock(text, 768, 32 * count + 1);
  MendBlock(text, 0, 256);
}

inline int Pick(std::mt19937& rng, int from, int to) { return area_models::Uniform(rng, from, to); }

inline std::string RandomHexBytes(std::mt19937& rng, int bytes) {
  std::string raw(static_cast<size_t>(bytes), '\0');
  for (char& c : raw) c = static_cast<char>(Pick(rng, 0, 255));
  return hex::FromBytes(raw);
}

// A time-out the record's byte stores exactly: 50 ms units below 128, whole seconds above.
inline int RandomTimeout(std::mt19937& rng) { return Pick(rng, 0, 1) == 0 ? Pick(rng, 0, 127) : 20 * Pick(rng, 7, 127); }

// One adapter of `code`, its link fields, settings and selection at random.
// Route adapters need `routes` routes.
inline TOkv33042SeriesAdapter& AddRandomAdapter(TOkv33042LKEprom& e, std::mt19937& rng, int code, int routes) {
  auto adapter = CreateAdapterOfType(code, &e);
  TOkv33042SeriesAdapter& a = *adapter;
  a.NetAddr = static_cast<uint8_t>(Pick(rng, 0, 255));
  a.Speed = static_cast<uint8_t>(Pick(rng, 0, 15));
  a.FrameFormat = Pick(rng, 0, 3);
  a.InterfaceKind = Pick(rng, 0, 3);
  a.Timeout = RandomTimeout(rng);
  a.Retries = static_cast<uint8_t>(Pick(rng, 0, 15));
  a.Route = -1;
  const int link = Pick(rng, 0, routes > 0 ? 3 : 2);
  if (link == 3) {
    a.Route = Pick(rng, 0, routes - 1);
  } else if (link == 2) {
    a.Channel = 6;
    a.GatewayAddress = Pick(rng, 0, 31);
    a.GateType = static_cast<uint8_t>(Pick(rng, 0, 1));
  } else {
    static constexpr int kChannels[] = {0, 1, 2, 3, 7};
    a.Channel = static_cast<uint8_t>(kChannels[Pick(rng, 0, 4)]);
    a.GatewayAddress = Pick(rng, 0, 7);
    a.Coprocessor = Pick(rng, 0, 3);
    a.GateType = static_cast<uint8_t>(Pick(rng, 0, 1));
  }
  a.SetSettings(RandomHexBytes(rng, kSettingsBytes));
  a.SetParameterMask(static_cast<uint64_t>(area_models::Uniform64(rng, 0, (int64_t{1} << 40) - 1)));
  a.UpdateCaption();
  e.Adapters.push_back(std::move(adapter));
  return a;
}

// The extended modem initialisation on the main channel: one variant of one frame.
inline void OneFrameModemInit(TOkv33042LKEprom& e) {
  e.ModemChannels = 1;
  e.ModemUsed = true;
  e.ExtendedModemInit = true;
  e.ModemInitArea = std::make_unique<TModemInitialization>(0);
  e.ModemInitArea->Variants.resize(1);
  TModemInitFrameStore frame;
  frame.Request = "415443";
  e.ModemInitArea->Variants[0].Frames.push_back(e.ModemInitArea->Frames.AddFrame(frame));
}

// A base the controller keeps in its EPROM lies inside the EPROM the header
// declares, as the build demands: one that fits gets a start inside, taken
// from the one picked; a larger one goes to Flash. Nothing more is picked,
// so an image of a seed keeps everything else.
inline void KeepEpromBasesInside(TOkv33042LKEprom& e) {
  const int64_t eprom = int64_t{e.EpromSizeKB} * 1024;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(b)];
    if (d.DatabaseType == kBaseUnused || d.MemoryKind != kMemEprom || d.MaxRecords <= 0) continue;
    const int64_t size = std::max<int64_t>(e.GetBaseMemorySize(b), 1);
    if (size > eprom)
      d.MemoryKind = kMemFlash;
    else
      d.StartAddress = static_cast<int>(d.StartAddress % (eprom - size + 1));
  }
}

// Fills a fresh LK image object with a canonical configuration.
inline void FillRandomLK(TOkv33042LKEprom& e, std::mt19937& rng, const TLKImageShape& shape = {}) {
  e.SerialNumber = static_cast<uint16_t>(Pick(rng, 0, 65535));
  e.NetAddress = static_cast<uint8_t>(Pick(rng, 0, 255));
  e.RamSizeKB = Pick(rng, 0, 3) == 0 ? 0 : Pick(rng, 1, 16384);
  e.EpromSizeKB = 34;
  e.FlashSizeKB = Pick(rng, 1, 16384);
  e.Channel1Speed = static_cast<uint8_t>(Pick(rng, 0, 15));
  e.Channel1Format = Pick(rng, 0, 3);
  e.Channel1Protocol = Pick(rng, 0, 1);
  e.Channel2Speed = Pick(rng, 0, 15);
  e.Channel2Format = Pick(rng, 0, 3);
  e.Channel2Protocol = Pick(rng, 0, 1);
  e.AuxChannelSpeed = Pick(rng, 0, 15);
  e.AuxChannelFormat = Pick(rng, 0, 3);
  e.AuxChannelProtocol = Pick(rng, 0, 1);
  const auto transition = [&rng]() -> TDateTime {
    if (Pick(rng, 0, 3) == 0) return 0;
    // Any day of the table's year: 29 February too.
    return *TryEncodeDate(kEarlyTableYear, Pick(rng, 1, 12), Pick(rng, 1, 29)) + *TryEncodeTime(Pick(rng, 0, 23), 0, 0, 0);
  };
  e.SummerTime = transition();
  e.WinterTime = transition();
  e.GateTimeout = 800 * Pick(rng, 0, 4095);
  e.GateRetries = Pick(rng, 0, 15);
  e.WatchdogPeriod = Pick(rng, 0, 65535);
  e.DailyRestart = Pick(rng, 0, 1) == 1;
  e.TechLevelLow = Pick(rng, 0, 1) == 1;
  e.ComplexCommandPause = Pick(rng, 0, 255);
  e.HeaderBcdValue = Pick(rng, 0, 9999);
  e.DevicePassword = RandomHexBytes(rng, 7);

  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const int kind = Pick(rng, 0, 9);
    e.PollTimes[static_cast<size_t>(i)] =
        kind < 4 ? -1.0 : kind == 4 ? 0.0 : (Pick(rng, 0, 23) * 60 + Pick(rng, 0, 59)) / 1440.0 + 1e-9;
  }

  // Bases in use come first: the build packs them, and the poll-time ranges
  // stay with the base index.
  const int usedBases = Pick(rng, 0, kLKBaseCount);
  int blockIndex = -1;
  for (int b = 0; b < kLKBaseCount; ++b) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(b)];
    d = TDatabaseDesc{};
    TPollTimeRange& range = e.PollTimeRanges[static_cast<size_t>(b)];
    range = {};
    if (b >= usedBases) continue;
    d.DatabaseType = static_cast<uint8_t>(Pick(rng, 1, 5));
    d.MemoryKind = static_cast<uint8_t>(Pick(rng, 0, 2));
    d.OperandLength = Pick(rng, 0, 15);
    d.StartAddress = Pick(rng, 0, 0xFFFFFF);
    d.DateFieldCount = static_cast<uint8_t>(Pick(rng, 0, 15));
    d.FirstDateField = static_cast<uint8_t>(Pick(rng, 0, 15));
    d.RecordLength = Pick(rng, 0, 65535);
    d.MaxRecords = Pick(rng, 0, 65535);
    d.BufferAddress = Pick(rng, 0, 65535);
    d.PeriodCode = static_cast<uint8_t>(Pick(rng, 0, 255));
    d.PeriodUnit = static_cast<uint8_t>(Pick(rng, 0, 4));
    d.BlockPeriod = Pick(rng, 0, 7);
    d.Priority = Pick(rng, 0, 1);
    d.MaxAdapters = Pick(rng, 0, 255);
    for (uint8_t& m : d.AdapterMask) m = static_cast<uint8_t>(Pick(rng, 0, 255));
    if (shape.BlockTable && blockIndex < 7 && Pick(rng, 0, 1) == 1) {
      d.UseBlockTable = true;
      d.BlockTableIndex = ++blockIndex;
    }
    if (d.DatabaseType != kBaseJournal && Pick(rng, 0, 2) != 0) {
      range.First = Pick(rng, 0, kLKPollTimeCount);
      range.Count = Pick(rng, 1, kLKPollTimeCount);
    }
  }
  e.UpdatePerBasePollTimes();
  e.MaxBlockTableIndex = blockIndex;
  e.BlockTable.clear();
  for (int i = 0; i <= blockIndex; ++i)
    e.BlockTable.push_back({Pick(rng, 0, 3), static_cast<uint8_t>(Pick(rng, 0, 63)), static_cast<uint8_t>(Pick(rng, 0, 255)),
                            static_cast<uint8_t>(Pick(rng, 0, 255)), static_cast<uint8_t>(Pick(rng, 0, 255))});

  e.Routes.reset();
  if (shape.Routes) {
    e.Routes = std::make_unique<TOkvRoutes>(768, false);
    area_models::RandomRoutes(rng, *e.Routes, 6, 3, 3);
  }
  const int routes = e.Routes ? e.Routes->Count() : 0;

  e.ClearAdapters();
  const int count = shape.Adapters >= 0 ? std::min(shape.Adapters, kLKMaxAdapters) : Pick(rng, 0, 40);
  for (int i = 0; i < count; ++i) AddRandomAdapter(e, rng, Pick(rng, 1, kAdapterTypeCount), routes);
  e.AdapterCount = count;

  e.ModemChannels = Pick(rng, 0, 3);
  e.ModemUsed = e.ModemChannels != 0;
  e.ModemType = Pick(rng, 0, 1) == 1;
  e.ModemControlType = Pick(rng, 0, 1) == 1;
  e.ModemSignalActive = Pick(rng, 0, 1) == 1;
  e.SkipInitWithCD = Pick(rng, 0, 1) == 1;
  e.ModemPeriod = Pick(rng, 0, 255);
  e.ModemPeriodUnit = Pick(rng, 0, 255);
  e.ModemOffTime = 50 * Pick(rng, 0, 255);
  e.ModemOnDelay = 50 * Pick(rng, 0, 255);
  e.ModemResetDelay = 50 * Pick(rng, 0, 255);
  e.ModemOnPulse = 50 * Pick(rng, 0, 255);
  e.ModemOffPulse = 50 * Pick(rng, 0, 255);
  e.ModemInitArea.reset();
  e.ExtendedModemInit = shape.ExtendedModemInit && e.ModemUsed;
  if (e.ExtendedModemInit) {
    e.ModemInitArea = std::make_unique<TModemInitialization>(0);
    area_models::RandomModemInit(rng, *e.ModemInitArea);
    e.LogModemErrors = Pick(rng, 0, 1) == 1;
    e.ExtendedInitPause = Pick(rng, 0, 255);
    e.ModemInitDelimiter = 10;
    e.ModemInitDelay = 50;
    e.ModemInitText.clear();
  } else {
    e.LogModemErrors = false;
    e.ExtendedInitPause = 0;
    e.ModemInitDelimiter = Pick(rng, 0, 255);
    e.ModemInitDelay = 50 * Pick(rng, 0, 255);
    e.ModemInitText = HexToBytes(RandomHexBytes(rng, Pick(rng, 0, 48)));
  }

  e.Sender = TOkvSender{};
  if (shape.Sender) e.Sender = area_models::RandomSender(rng, kSenderFrames);

  e.AsduText.clear();
  e.AsduAddress = 0;
  if (shape.Asdu) {
    e.AsduAddress = kAsduAt;
    // Below 256 bytes: with a block table the length keeps its low byte only.
    e.AsduText = RandomHexBytes(rng, Pick(rng, 1, 255));
  }

  e.ProgramDesc = TProgrammDesc{};
  if (shape.Program) {
    TProgrammDesc& p = e.ProgramDesc;
    p.MemoryKind = Pick(rng, 0, 3);
    p.ProgramSize = 5 * Pick(rng, 1, 200);
    p.ProgramAddress = p.MemoryKind == kMemEprom ? kProgramAt : Pick(rng, 0, 0xFFFFFF);
    p.MaxRegisters = Pick(rng, 0, 255);
    p.RegisterSize = Pick(rng, 0, 255);
    p.RegistersAddress = Pick(rng, 0, 65535);
    p.MaxCounters = Pick(rng, 0, 255);
    p.CountersAddress = Pick(rng, 0, 65535);
    p.AutoStart = Pick(rng, 0, 1) == 1;
    p.ClearEP = Pick(rng, 0, 1) == 1;
    p.ClearDP = Pick(rng, 0, 1) == 1;
    p.ClearM = Pick(rng, 0, 1) == 1;
    p.ClearR = Pick(rng, 0, 1) == 1;
    if (p.MemoryKind == kMemEprom) p.ProgramText = RandomHexBytes(rng, p.ProgramSize);
  }
  KeepEpromBasesInside(e);
}

// The text of a random canonical image (built through a controller of its own).
inline std::string RandomLKImageText(std::mt19937& rng, const TLKImageShape& shape = {}) {
  TOkv33042LK device;
  FillRandomLK(*device.Eprom(), rng, shape);
  std::string text;
  device.BuildImage(text);
  return text;
}

}  // namespace lk_images
