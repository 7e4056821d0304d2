// Arbitrary bytes as a base configuration image (a .map file's content). The
// first byte chooses whether the two checksums are mended first, so that the
// fuzzer reaches the fields behind them, and whether the rest is the image
// itself or (offset high, offset low, value) patches over an image of zeros,
// so that short inputs reach every area. A refused image leaves the object as
// it was; a taken one builds an image whose checksums hold and which parses
// and builds again to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "editions/okv33042_eprom.h"

namespace {

void Mend(std::string& bytes, int at, int from, int to) {
  unsigned sum = 0;
  for (int k = from; k <= to; ++k) sum += static_cast<uint8_t>(bytes[static_cast<size_t>(k)]);
  bytes[static_cast<size_t>(at)] = static_cast<char>(255 - sum % 256);
}

bool ChecksumsHold(const std::string& image) {
  const std::string bytes = *hex::ToBytes(image);
  std::string mended = bytes;
  Mend(mended, 255, 0, 254);
  Mend(mended, 4352, 256, 4350);
  return mended == bytes;
}

std::string Snapshot(TOkv33042Eprom& e) {
  TOkv33042Eprom copy;
  copy.Assign(e);
  return copy.BuildImageText() + "|" + std::to_string(e.Adapters.size()) + "|" + e.DevicePassword + "|" +
         std::to_string(e.AdapterCount);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 2) != 0) {
    std::string image(4480, '\0');
    for (size_t k = 0; k + 3 <= bytes.size(); k += 3) {
      const size_t offset = (static_cast<uint8_t>(bytes[k]) << 8 | static_cast<uint8_t>(bytes[k + 1])) % image.size();
      image[offset] = bytes[k + 2];
    }
    bytes = image;
  }
  if ((data[0] & 1) != 0 && bytes.size() >= 4480) {
    Mend(bytes, 255, 0, 254);
    Mend(bytes, 4352, 256, 4350);
  }
  TOkv33042Eprom e;
  const std::string before = Snapshot(e);
  TResultCode result;
  if (!e.ParseImageText(hex::FromBytes(bytes), result)) {
    if (result.Code != 1 || Snapshot(e) != before) std::abort();
    return 0;
  }
  if (result.Code != 0 && result.Code != 1) std::abort();
  if (e.Adapters.size() > 128) std::abort();
  const std::string first = e.BuildImageText();
  if (first.size() != 2 * 4480 || !ChecksumsHold(first)) std::abort();
  TOkv33042Eprom again;
  if (!again.ParseImageText(first, result) || result.Code != 0) std::abort();
  if (again.BuildImageText() != first) std::abort();
  return 0;
}
