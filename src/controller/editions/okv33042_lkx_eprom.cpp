#include "controller/editions/okv33042_lkx_eprom.h"

// The LK table at the LKX places: the record fields behind the longer tail,
// the password, transitions and BCD value, the wide descriptor fields and the
// tail checksum, watchdog, restart and level bytes.
constinit const std::array<TBaseFieldDesc, kLKFieldCount> LKXFieldTable = {{
    {0, 2, 1},      // serial number
    {2, 1, 1},      // network address
    {3, 2, 1},      // RAM top page
    {5, 2, 1},      // EPROM top page
    {7, 2, 1},      // Flash top page
    {9, 1, 1},      // number of bases described
    {10, 2, 1},     // high part of the adapter count
    {12, 1, 1},     // channel 1
    {13, 1, 1},     // channel 2
    {14, 1, 1},     // low byte of the adapter count
    {255, 1, 1},    // header checksum
    {15, 1, 0},     // first poll-time byte
    {1536, 1, 1},   // record byte 0: type code
    {1537, 1, 1},   // record byte 1: network address
    {1538, 1, 1},   // record byte 2: channel byte
    {1539, 1, 1},   // record byte 3: speed byte
    {1540, 1, 1},   // record byte 4: time-out
    {1541, 1, 1},   // record byte 5: retries byte
    {1542, 16, 9},  // settings bytes 0..15, copied as text
    {1558, 5, 1},   // settings bytes 16..20
    {1563, 5, 1},   // selection mask
    {1536, 1, 1},   // adapter-list checksum (moves with the count)
    {1456, 7, 1},   // device password
    {1463, 1, 0},   // early daylight-saving bytes
    {1469, 2, 0},   // BCD value at 1469
    {256, 1, 1},    // descriptor byte 0: type and block table
    {257, 1, 1},    // descriptor byte 1: memory kind and operand length
    {258, 3, 1},    // descriptor start address
    {261, 1, 1},    // descriptor date fields
    {262, 2, 1},    // record length
    {264, 2, 1},    // maximum records
    {266, 2, 1},    // buffer address
    {268, 1, 1},    // period code
    {269, 1, 1},    // period unit, priority, block period
    {270, 2, 1},    // adapter (event) positions, a word
    {272, 1, 1},    // one byte of the mask
    {303, 1, 1},    // not used: the slots have no checksum
    {1455, 1, 1},   // checksum of 256..1454
    {1440, 2, 1},   // watchdog period
    {1442, 1, 1},   // daily-restart byte
    {1422, 1, 1},   // flag byte 1422
}};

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
