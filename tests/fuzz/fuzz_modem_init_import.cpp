// "Импорт" of the modem initialisation editor with any file bytes: either
// the raw file, or a saved image whose modem initialisation area (checksum
// made good again) is overwritten by the input. An import never leaves the
// editor's copy half changed, and what it loads can be edited and saved.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/modem_init_edit.h"

namespace {

struct TSaved {
  std::string Bytes;
  int Area = 0;
  int Length = 0;
};

// An image with two variants of extended initialisation, as a .map file holds it.
const TSaved& Saved() {
  static const TSaved saved = [] {
    TOkv33042LKX device;
    TOkv33042LKXEprom& e = *device.Eprom();
    e.ExtendedModemInit = true;
    e.ModemChannels = 1;
    e.ModemInitArea = std::make_unique<TModemInitialization>(0);
    TModemTemplateParams p;
    ApplyModemTemplate(*e.ModemInitArea, 0, ModemTemplateLists(3, p));
    std::string text;
    device.BuildImage(text);
    TSaved s;
    s.Bytes = HexToBytes(text);
    auto word = [&](int at) {
      return static_cast<uint8_t>(s.Bytes[static_cast<size_t>(at)]) |
             static_cast<uint8_t>(s.Bytes[static_cast<size_t>(at) + 1]) << 8;
    };
    s.Area = word(1478);
    s.Length = word(1480);
    return s;
  }();
  return saved;
}

std::string Describe(const TModemInitialization& m) {
  std::string d;
  for (const TModemInitVariant& v : m.Variants) {
    d += std::to_string(v.Channel) + "/" + std::to_string(v.Sim) + ":";
    for (int i : v.Frames) d += std::to_string(i) + ",";
    d += ";";
  }
  return d + std::to_string(m.Frames.Count());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  std::string file;
  if (data[0] & 1) {
    file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
  } else {
    const TSaved& s = Saved();
    file = s.Bytes;
    const size_t room = static_cast<size_t>(s.Length) - 1;
    for (size_t k = 1; k < size && k - 1 < room; ++k) file[static_cast<size_t>(s.Area) + k - 1] = static_cast<char>(data[k]);
    int sum = 0;
    for (size_t k = 0; k < room; ++k) sum += static_cast<uint8_t>(file[static_cast<size_t>(s.Area) + k]);
    file[static_cast<size_t>(s.Area) + room] = static_cast<char>((255 - sum) & 0xFF);
  }

  TModemInitialization into(0);
  into.Variants.resize(1);
  into.Frames.AddFrame(NewModemInitFrame());
  into.Variants[0].Frames.push_back(0);
  const std::string before = Describe(into);
  std::string message;
  const TModemInitImport result = ImportModemInit(file, into, message);
  if (result != TModemInitImport::Loaded) {
    if (Describe(into) != before) std::abort();
    if (result == TModemInitImport::ParseFailed && message.empty()) std::abort();
    return 0;
  }
  // What was loaded names only frames of its store and takes the editor's operations.
  for (const TModemInitVariant& v : into.Variants)
    for (int i : v.Frames)
      if (!into.Frames.GetFrame(i)) std::abort();
  if (into.Variants.empty()) into.Variants.resize(1);
  AddModemInitFrame(into, 0, 0);
  DeleteModemInitFrame(into, 0, 0);
  AddModemInitVariant(into, 0);
  std::string image(2 * 70000, '0');
  into.ImageOffset = 100;
  into.SaveToImage(image);
  return 0;
}
