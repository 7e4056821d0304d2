#include "scheme/image_model_property.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace {

// A fixed run of seeds in every test run (TD_PROPERTY_SEED=n adds one more,
// to replay a seed the fuzz target or a failure named).
// Each seed also parses two images in turn into one object, takes an area to
// an address end or over another, and builds an edited model, parses and
// builds it again.
TEST(ImageModelProperty, RefusedWithAMessageOrReadBackEqual) {
  std::vector<uint32_t> seeds;
  for (uint32_t s = 1; s <= 150; ++s) seeds.push_back(s);
  if (const char* extra = std::getenv("TD_PROPERTY_SEED")) seeds.push_back(static_cast<uint32_t>(std::strtoul(extra, nullptr, 10)));
  for (uint32_t seed : seeds) EXPECT_EQ(image_property::Check(seed), "") << "seed " << seed;
}

}  // namespace
