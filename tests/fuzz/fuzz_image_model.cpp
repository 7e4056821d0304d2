// The image-model property (tests/scheme/image_model_property.h) over seeds the
// fuzzer chooses: a generated configuration model edited as the scheme editor
// and the area editors do, then built and read back, is either refused with a
// message naming an area past its limit or comes back equal.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "scheme/image_model_property.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  uint32_t seed = 2166136261u;
  for (size_t i = 0; i < Size; ++i) seed = (seed ^ Data[i]) * 16777619u;
  const std::string broken = image_property::Check(seed);
  if (!broken.empty()) {
    std::fprintf(stderr, "seed %u: %s\n", static_cast<unsigned>(seed), broken.c_str());
    std::abort();
  }
  return 0;
}
