#include "scheme/image_model_property.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A fixed run of seeds in every test run (TD_PROPERTY_SEED=n adds one more,
// to replay a seed the fuzz target or a failure named).
// Each seed also parses two images in turn into one object, takes an area to
// an address end or over another, and builds an edited model, parses and
// builds it again. The seeds run in three tests of their own, so that a busy
// machine runs them side by side rather than one after another.
void CheckSeeds(uint32_t First, uint32_t Last) {
  for (uint32_t seed = First; seed <= Last; ++seed) EXPECT_EQ(image_property::Check(seed), "") << "seed " << seed;
}

TEST(ImageModelProperty, RefusedWithAMessageOrReadBackEqual) {
  CheckSeeds(1, 50);
  if (const char* extra = std::getenv("TD_PROPERTY_SEED")) {
    const auto seed = static_cast<uint32_t>(std::strtoul(extra, nullptr, 10));
    CheckSeeds(seed, seed);
  }
}

TEST(ImageModelProperty, RefusedWithAMessageOrReadBackEqualSeeds51To100) { CheckSeeds(51, 100); }

TEST(ImageModelProperty, RefusedWithAMessageOrReadBackEqualSeeds101To150) { CheckSeeds(101, 150); }

}  // namespace
