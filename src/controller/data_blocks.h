#pragma once
// Decoded values and the roots of the configuration-image objects.
//
// A data block is one adapter's answer (named values with a time stamp); a data
// record is one archive record of the controller, one block per adapter.
// TCustomEprom is the root of every image object; the adapter-owning layer
// above it lives with the adapter framework.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controller/value_codec.h"

// Days since 30 December 1899, the fraction being the time of day; the day
// numbers match the files and the suite that exchange them.
using TDateTime = double;

struct TDataValue {
  TVariant Value;
  std::string Name;
  bool operator==(const TDataValue&) const = default;
};
using TDataValues = std::vector<TDataValue>;

class TDataBlock {
 public:
  TDataBlock() = default;
  TDataBlock(const TDataBlock&) = delete;
  TDataBlock& operator=(const TDataBlock&) = delete;
  virtual ~TDataBlock() = default;

  // Resizes Values to n entries (new entries are empty).
  void SetCount(uint16_t n);

  TDateTime DateTime = 0;
  TDataValues Values;
};

class TOkvDataBlock : public TDataBlock {
 public:
  TOkvDataBlock() = default;

  // An adapter's answer: its status byte; an archive record: the adapter's data-valid bit.
  int Status = 0;
  int BlockKind = 1;
};

using TDataBlocks = std::vector<std::unique_ptr<TDataBlock>>;

class TDataRecord {
 public:
  TDataRecord() = default;
  TDataRecord(const TDataRecord&) = delete;
  TDataRecord& operator=(const TDataRecord&) = delete;
  virtual ~TDataRecord();

  // Frees every block held, then gives n empty slots.
  void SetCount(uint16_t n);
  int GetCount() const { return static_cast<int>(Blocks.size()); }
  // Puts a block into a slot, freeing the one it replaces; false (block freed)
  // when the index is outside the record.
  bool SetBlock(int index, std::unique_ptr<TDataBlock> block);
  // The block in a slot; nullptr for an empty slot or an index outside the record.
  TDataBlock* GetBlock(int index) const;

  TDataBlocks Blocks;
  TDateTime DateTime = 0;
};

class TOkvRecord : public TDataRecord {
 public:
  TOkvRecord() = default;

  bool SetBlock(int index, std::unique_ptr<TOkvDataBlock> block) {
    return TDataRecord::SetBlock(index, std::move(block));
  }
  // nullptr also when the slot holds a block that is not a TOkvDataBlock.
  TOkvDataBlock* GetBlock(int index) const {
    return dynamic_cast<TOkvDataBlock*>(TDataRecord::GetBlock(index));
  }

  uint8_t Status = 0;
  uint8_t ComputedChecksum = 0;
  uint8_t StoredChecksum = 0;
  int Number = 0;
};

// Root of every configuration-image object: the two identity fields that every
// controller edition keeps at the start of its image.
class TCustomEprom {
 public:
  TCustomEprom() = default;
  TCustomEprom(const TCustomEprom&) = delete;
  TCustomEprom& operator=(const TCustomEprom&) = delete;
  virtual ~TCustomEprom() = default;

  // Copies SerialNumber and NetAddress. Derived classes extend it and copy
  // their own fields only when the source is of their kind.
  virtual void Assign(const TCustomEprom& source);

  // The image size in bytes.
  virtual int GetImageSize() const = 0;
  // The virtual constructor: a new object of this object's own class, with
  // that class's defaults (what a class reference creates).
  virtual std::unique_ptr<TCustomEprom> Create() const = 0;

  // Image bytes 0..1 on every edition; also the key word of the service-mode commands.
  uint16_t SerialNumber = 0;
  // Image byte 2.
  uint8_t NetAddress = 0;
};
