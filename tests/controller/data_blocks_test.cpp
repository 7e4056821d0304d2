// Data blocks, archive records and the image root.
#include <gtest/gtest.h>

#include "controller/data_blocks.h"

namespace {

// Test block that raises an outside counter when made and lowers it when destroyed, so a test can
// read how many blocks are still held. The counter must outlive each block, since the destructor
// writes through the pointer.
struct Counted : TOkvDataBlock {
  explicit Counted(int* alive) : alive_(alive) { ++*alive_; }
  ~Counted() override { --*alive_; }
  int* alive_;
};

TEST(DataBlock, NewOkvBlockIsKindOneWithoutValues) {
  TOkvDataBlock block;
  EXPECT_EQ(block.BlockKind, 1);
  EXPECT_EQ(block.Status, 0);
  EXPECT_TRUE(block.Values.empty());
  // Growing fills the new places with empty values. Shrinking to 1 further down cuts from the end,
  // so value 0 survives.
  block.SetCount(3);
  ASSERT_EQ(block.Values.size(), 3u);
  EXPECT_TRUE(block.Values[2].Value.IsEmpty());
  block.Values[0] = {TVariant(int32_t{5}), "P"};
  block.SetCount(1);
  EXPECT_EQ(block.Values[0], (TDataValue{TVariant(int32_t{5}), "P"}));
}

TEST(DataRecord, SetCountFreesTheBlocksHeldAndLeavesEmptySlots) {
  int alive = 0;
  TOkvRecord record;
  record.SetCount(3);
  EXPECT_TRUE(record.SetBlock(0, std::make_unique<Counted>(&alive)));
  EXPECT_TRUE(record.SetBlock(2, std::make_unique<Counted>(&alive)));
  EXPECT_EQ(alive, 2);
  // Unlike a block's values, a record's slots don't survive a resize: going from 3 to 5 frees both
  // blocks held.
  record.SetCount(5);
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(record.GetCount(), 5);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(record.GetBlock(i), nullptr);
}

TEST(DataRecord, SlotAccessOutsideTheRecordIsHarmless) {
  int alive = 0;
  TOkvRecord record;
  record.SetCount(2);
  // Two slots mean indexes 0 and 1. The refused block is destroyed by the end of the statement, so
  // the count is back at 0.
  EXPECT_FALSE(record.SetBlock(2, std::make_unique<Counted>(&alive)));
  EXPECT_FALSE(record.SetBlock(-1, std::make_unique<Counted>(&alive)));
  EXPECT_EQ(alive, 0);
  EXPECT_EQ(record.GetBlock(2), nullptr);
  EXPECT_EQ(record.GetBlock(-1), nullptr);
  // Replacing a block frees the old one.
  record.SetBlock(1, std::make_unique<Counted>(&alive));
  record.SetBlock(1, std::make_unique<Counted>(&alive));
  EXPECT_EQ(alive, 1);
  EXPECT_NE(record.GetBlock(1), nullptr);
  EXPECT_EQ(record.Number, 0);
}

TEST(DataRecord, DestroyingARecordFreesItsBlocks) {
  int alive = 0;
  {
    TDataRecord record;
    record.SetCount(1);
    record.SetBlock(0, std::make_unique<Counted>(&alive));
  }
  EXPECT_EQ(alive, 0);
}

TEST(DataRecord, TypedAccessSkipsBlocksOfAnotherKind) {
  TOkvRecord record;
  record.SetCount(2);
  // The qualified call goes past the typed setter, which is how a plain TDataBlock gets into slot
  // 0. The typed getter then answers null, while the base getter still finds the block.
  record.TDataRecord::SetBlock(0, std::make_unique<TDataBlock>());
  record.SetBlock(1, std::make_unique<TOkvDataBlock>());
  EXPECT_EQ(record.GetBlock(0), nullptr);
  EXPECT_NE(record.TDataRecord::GetBlock(0), nullptr);
  EXPECT_NE(record.GetBlock(1), nullptr);
}

class TTinyEprom : public TCustomEprom {
 public:
  int GetImageSize() const override { return 16; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TTinyEprom>(); }
  int Extra = 0;
};

TEST(CustomEprom, AssignCopiesTheIdentityFields) {
  TTinyEprom source;
  source.SerialNumber = 0xBEEF;
  source.NetAddress = 17;
  source.Extra = 9;
  auto copy = source.Create();
  ASSERT_NE(dynamic_cast<TTinyEprom*>(copy.get()), nullptr);
  EXPECT_EQ(copy->SerialNumber, 0);
  copy->Assign(source);
  EXPECT_EQ(copy->SerialNumber, 0xBEEF);
  EXPECT_EQ(copy->NetAddress, 17);
  // Assign copies what TCustomEprom holds. Extra belongs to the derived class and keeps its
  // initial 0.
  EXPECT_EQ(static_cast<TTinyEprom*>(copy.get())->Extra, 0);
  copy->Assign(*copy);
  EXPECT_EQ(copy->SerialNumber, 0xBEEF);
}

}  // namespace
