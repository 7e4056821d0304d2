#include "editions/okv33042_lkx_eprom.h"

namespace {

// The LK table at the LKX places: the record fields behind the longer tail,
// the password, transitions and BCD value, the wide descriptor fields and the
// tail checksum, watchdog, restart and level bytes.
constexpr std::array<TBaseFieldDesc, kLKFieldCount> MakeLKXFieldTable() {
  std::array<TBaseFieldDesc, kLKFieldCount> t = LKFieldTable;
  // Fields 6 and 9 hold the high part and the low byte of the adapter count
  // where the LK image has its gateway word and its count byte.
  for (size_t k = 12; k <= 21; ++k) t[k].Offset += kLKXAdapterListAddress - 768;  // the adapter records
  t[22].Offset = 1456;  // device password
  t[23].Offset = 1463;  // early daylight-saving bytes
  t[24].Offset = 1469;  // BCD value at 1469
  t[34].Size = 2;       // adapter (event) positions, a word
  t[35].Offset = 272;   // one byte of the mask
  // Field 36 is not used: the slots have no checksum.
  t[37].Offset = 1455;  // checksum of 256..1454
  t[38].Offset = 1440;  // watchdog period
  t[39].Offset = 1442;  // daily-restart byte
  t[40].Offset = 1422;  // flag byte 1422
  return t;
}

}  // namespace

constinit const std::array<TBaseFieldDesc, kLKFieldCount> LKXFieldTable = MakeLKXFieldTable();

TOkv33042LKXEprom::TOkv33042LKXEprom() {
  FieldTable = LKXFieldTable;
  EpromSizeKB = 64;
  // The image stores no "none" kind of the analysis program: a descriptor
  // without one reads back as kind 0.
  ProgramDesc.MemoryKind = 0;
  for (TDatabaseDesc& desc : Bases) desc.AdapterMask.assign(kLKXBaseMaskBytes, 0);
}

void TOkv33042LKXEprom::Assign(const TCustomEprom& source) {
  TOkv33042LKEprom::Assign(source);
  if (const auto* lkx = dynamic_cast<const TOkv33042LKXEprom*>(&source)) BaseLock = lkx->BaseLock;
}
