/*
 * Keeps a record's blocks in owned slots: SetCount makes the slots that SetBlock then fills, and
 * GetBlock lends a pointer that dies with its block.
 */
#include "controller/data_blocks.h"

void TDataBlock::SetCount(uint16_t n) { Values.resize(n); }

TDataRecord::~TDataRecord() {
  if (!Blocks.empty()) SetCount(0);
}

void TDataRecord::SetCount(uint16_t n) {
  // Clearing first matters: resize alone would keep old blocks in the surviving slots.
  Blocks.clear();
  Blocks.resize(n);
}

bool TDataRecord::SetBlock(int index, std::unique_ptr<TDataBlock> block) {
  if (index < 0 || index >= GetCount()) return false;
  Blocks[static_cast<size_t>(index)] = std::move(block);
  return true;
}

TDataBlock* TDataRecord::GetBlock(int index) const {
  if (index < 0 || index >= GetCount()) return nullptr;
  return Blocks[static_cast<size_t>(index)].get();
}

void TCustomEprom::Assign(const TCustomEprom& source) {
  if (&source == this) return;
  SerialNumber = source.SerialNumber;
  NetAddress = source.NetAddress;
}
