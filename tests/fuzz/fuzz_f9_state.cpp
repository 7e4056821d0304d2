// Any "F9" reply through the watch window's reading: short replies are
// refused, every field stays within its bits, and the label texts are built
// for any state and any sender copy.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "scripts/emulation_rules.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string reply(reinterpret_cast<const char*>(data), size);
  const auto state = DecodeF9(reply);
  if (size < kF9ReplyBytes) {
    if (state) std::abort();
    return 0;
  }
  if (!state) std::abort();
  if (state->Section < 0 || state->Section > 3 || state->Frame < 0 || state->Frame > 63 || state->Phase < 0 ||
      state->Phase > 3)
    std::abort();
  std::array<int, 8> max{};
  for (size_t i = 0; i < 8; ++i) max[i] = static_cast<int>(data[i]);
  const TSenderSpyTexts t = SenderSpyTexts(*state, max);
  if (t.Enabled.empty() || t.Fase.empty() || t.LastData.empty()) std::abort();
  TOkvSender sender;
  sender.ConnectFrames.resize(data[0] % 4);
  for (auto& f : sender.ConnectFrames) f.Repeats = data[1];
  (void)SpyRetryNumber(sender, state->Section, state->Frame, state->AttemptsLeft);
  return 0;
}
