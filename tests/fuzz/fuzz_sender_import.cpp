// Any file bytes through the sender import: it imports or refuses, a refusal
// changes nothing, and an imported sender lays out and exports again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripts/sender_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  TOkvSender sender;
  sender.SendFrames.resize(1);
  const TOkvSender before = sender;
  const std::string error = ImportSender(bytes, sender);
  if (!error.empty() && !(sender == before)) std::abort();
  if (error.empty()) {
    (void)ExportMem(sender);
    (void)RawSenderFrames(sender);
    (void)GetMaxBlockLength(sender);
  }
  return 0;
}
