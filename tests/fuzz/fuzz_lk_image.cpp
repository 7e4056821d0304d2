// Arbitrary bytes as a 3304.2LK configuration image of 34816 bytes, parsed
// into an object that held another image before (a refused text leaves it
// whole). The first byte chooses
// whether the header, descriptor, base-area and adapter-list checksums are
// mended first (so that the fuzzer reaches the areas behind them) and whether
// the rest is the image itself or (offset high, offset low, value) patches
// over a valid generated image, so that short inputs reach every area with
// its addresses intact. Whatever the parse takes, the object builds an image
// inside the image size whose checksums hold, and that image parses without
// a failure of the header or base-area checksum and builds again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "editions/lk_image_generator.h"

namespace {

const std::string& SeedImage() {
  static const std::string image = [] {
    std::mt19937 rng(4);
    std::string text = lk_images::RandomLKImageText(rng, lk_images::TLKImageShape{.Adapters = 12});
    text.resize(2 * static_cast<size_t>(kLKImageSize), '0');
    return *hex::ToBytes(text);
  }();
  return image;
}

bool HeaderHolds(const std::string& text) {
  return lk_images::ByteAt(text, 255) == lk_images::Complement(text, 0, 255) &&
         lk_images::ByteAt(text, 687) == lk_images::Complement(text, 256, 687 - 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 2) != 0) {
    std::string image = SeedImage();
    for (size_t k = 0; k + 3 <= bytes.size(); k += 3) {
      const size_t offset = (static_cast<uint8_t>(bytes[k]) << 8 | static_cast<uint8_t>(bytes[k + 1])) * 3 % image.size();
      image[offset] = bytes[k + 2];
    }
    bytes = image;
  }
  bytes.resize(static_cast<size_t>(kLKImageSize), '\0');
  std::string text = hex::FromBytes(bytes);
  if ((data[0] & 1) != 0) lk_images::MendChecksums(text);

  std::mt19937 rng(data[0]);
  TOkv33042LK device;
  lk_images::FillRandomLK(*device.Eprom(), rng);
  const uint32_t earlierCrc = device.Eprom()->ImageCrc;
  device.ParseImage(text, 0);
  const TResultCode parsed = device.LastResult();
  if (parsed.Code != 0 && parsed.Code != 1) std::abort();
  // A refused text leaves the earlier image whole, its CRC too; a taken one
  // gives the CRC of the text.
  const uint32_t crc = device.LastImageRejected() ? earlierCrc : Crc32Update(0, text.data(), text.size());
  if (device.Eprom()->ImageCrc != crc) std::abort();
  if (device.Eprom()->Adapters.size() > static_cast<size_t>(kLKMaxAdapters)) std::abort();

  std::string first;
  device.BuildImage(first);
  if (first.size() < 2 * 768 || first.size() > 2 * static_cast<size_t>(kLKImageSize) || !hex::IsHex(first)) std::abort();
  if (!HeaderHolds(first)) std::abort();

  TOkv33042LK again;
  again.ParseImage(first, 0);
  const std::string& message = again.LastResult().Text;
  // Areas at addresses of their own (sender frames, ASDU, analysis program)
  // may lie over a grown adapter list; the layout check before a write is the
  // shell's. The fixed blocks below 768 always hold.
  if (message.find("контрольная сумма конфигурации") != std::string::npos ||
      message.find("описателей баз") != std::string::npos)
    std::abort();
  std::string second;
  again.BuildImage(second);
  if (!HeaderHolds(second)) std::abort();
  return 0;
}
