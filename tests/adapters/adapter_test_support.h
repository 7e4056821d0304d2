/*
 * Gives tests an image that can own adapters without any stored layout, its size being 0, and a
 * comparison that reports each differing field on its own.
 */
#pragma once
// Shared pieces of the adapter tests: a concrete image object to own adapters,
// and a field-by-field comparison of two adapters.
#include <gtest/gtest.h>

#include <memory>

#include "adapters/adapters_eprom.h"
#include "adapters/series_adapter.h"

class TTestEprom : public TAdaptersEprom {
 public:
  int GetImageSize() const override { return 0; }
  std::unique_ptr<TCustomEprom> Create() const override { return std::make_unique<TTestEprom>(); }
};

// The owning Eprom is left out, because a clone belongs to another image. EXPECT checks go on
// after a mismatch, so one run shows every field that differs.
inline void ExpectSameSeriesAdapter(const TOkv33042SeriesAdapter& a, const TOkv33042SeriesAdapter& b) {
  EXPECT_EQ(a.ClassType(), b.ClassType());
  EXPECT_EQ(a.Attributes, b.Attributes);
  EXPECT_EQ(a.Channel, b.Channel);
  EXPECT_EQ(a.Tag, b.Tag);
  EXPECT_EQ(a.ParamCount, b.ParamCount);
  // Goes through all the rows, not just the first ParamCount, so differences in unused rows show
  // too.
  for (int i = 0; i < kMaxAdapterParameters; ++i)
    EXPECT_EQ(a.Parameters[static_cast<size_t>(i)], b.Parameters[static_cast<size_t>(i)]) << "row " << i;
  EXPECT_EQ(a.Timeout, b.Timeout);
  EXPECT_EQ(a.Retries, b.Retries);
  EXPECT_EQ(a.NetAddr, b.NetAddr);
  EXPECT_EQ(a.GatewayAddress, b.GatewayAddress);
  EXPECT_EQ(a.FrameFormat, b.FrameFormat);
  EXPECT_EQ(a.InterfaceKind, b.InterfaceKind);
  EXPECT_EQ(a.Speed, b.Speed);
  EXPECT_EQ(a.GateType, b.GateType);
  EXPECT_EQ(a.Route, b.Route);
  EXPECT_EQ(a.Coprocessor, b.Coprocessor);
  EXPECT_EQ(a.Settings(), b.Settings());
  EXPECT_EQ(a.GetParameterMask(), b.GetParameterMask());
}
