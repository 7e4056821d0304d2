// Arbitrary bytes as a 3304.2LKX configuration image of 65536 bytes, parsed
// into an object that held another image before. The first byte chooses
// whether the header, tail-area and adapter-list checksums are mended first
// (so that the fuzzer reaches the areas behind them), whether the rest is the
// image itself or (offset high, offset low, value) patches over a valid
// generated image, and whether the text is cut short. Whatever the parse
// takes, the object never holds more than 1023 adapters and builds an image
// inside the image size whose header and tail checksums hold, and that image
// parses without a failure of either and builds again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>

#include "common/hex_text.h"
#include "controller/checksums.h"
#include "editions/lkx_image_generator.h"

namespace {

const std::string& SeedImage() {
  static const std::string image = [] {
    std::mt19937 rng(4);
    lkx_images::TLKXImageShape shape;
    shape.Adapters = 40;
    shape.Routes = 600;
    std::string text = lkx_images::RandomLKXImageText(rng, shape);
    text.resize(2 * static_cast<size_t>(kLKXImageSize), '0');
    return *hex::ToBytes(text);
  }();
  return image;
}

int Complement(const std::string& text, int at, int length) { return lk_images::Complement(text, at, length); }

void Mend(std::string& text) {
  lk_images::MendBlock(text, 256, 1456 - 256);
  const int count = lk_images::ByteAt(text, 14) + 256 * lk_images::WordAt(text, 10);
  if (count > 0 && count <= kLKXMaxAdapters) lk_images::MendBlock(text, 1536, 32 * count + 1);
  lk_images::MendBlock(text, 0, 256);
}

bool FixedBlocksHold(const std::string& text) {
  return lk_images::ByteAt(text, 255) == Complement(text, 0, 255) &&
         lk_images::ByteAt(text, 1455) == Complement(text, 256, 1455 - 256);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  if ((data[0] & 2) != 0) {
    std::string image = SeedImage();
    for (size_t k = 0; k + 3 <= bytes.size(); k += 3) {
      const size_t offset = (static_cast<uint8_t>(bytes[k]) << 8 | static_cast<uint8_t>(bytes[k + 1])) % image.size();
      image[offset] = bytes[k + 2];
    }
    bytes = image;
  }
  if ((data[0] & 4) == 0) bytes.resize(static_cast<size_t>(kLKXImageSize), '\0');
  std::string text = hex::FromBytes(bytes);
  if ((data[0] & 1) != 0 && text.size() >= 2 * 1536) Mend(text);

  std::mt19937 rng(data[0]);
  TOkv33042LKX device;
  lkx_images::TLKXImageShape earlier;
  earlier.Adapters = 8;
  earlier.Routes = 8;
  lkx_images::FillRandomLKX(*device.Eprom(), rng, earlier);
  device.ParseImage(text, 0);
  const TResultCode parsed = device.LastResult();
  if (parsed.Code != 0 && parsed.Code != 1) std::abort();
  if (device.Eprom()->Adapters.size() > static_cast<size_t>(kLKXMaxAdapters)) std::abort();

  std::string first;
  device.BuildImage(first);
  if (first.size() < 2 * 1536 || first.size() > 2 * static_cast<size_t>(kLKXImageSize) || !hex::IsHex(first)) std::abort();
  if (!FixedBlocksHold(first)) std::abort();

  TOkv33042LKX again;
  again.ParseImage(first, 0);
  const std::string& message = again.LastResult().Text;
  if (message.find("контрольная сумма конфигурации") != std::string::npos ||
      message.find("описателей баз") != std::string::npos)
    std::abort();
  std::string second;
  again.BuildImage(second);
  if (!FixedBlocksHold(second)) std::abort();
  return 0;
}
