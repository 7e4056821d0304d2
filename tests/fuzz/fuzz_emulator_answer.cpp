// A frame's expected answer and terminator from the input, then the rest of
// the input as received chunks through the emulators' answer check: a
// complete verdict needs the terminator (sender/route: after the first byte)
// and the expected bytes; nothing else but "wait", "complete" or "no answer"
// may come out, and the buffer is never changed.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "controller/value_codec.h"
#include "scripts/emulators.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool modem = data[0] & 1;
  const int limiter = data[1];
  const size_t answerLength = data[2] % 8;
  if (size < 3 + answerLength) return 0;
  const std::string answer(reinterpret_cast<const char*>(data + 3), answerLength);
  const std::string rest(reinterpret_cast<const char*>(data + 3 + answerLength), size - 3 - answerLength);

  TSenderEmulator sender(nullptr, nullptr, nullptr);
  TModemInitEmulator modemInit(nullptr, nullptr, nullptr);
  TOkvSender script;
  script.ConnectFrames.resize(1);
  script.ConnectFrames[0].Answer = BytesToHex(answer);
  script.ConnectFrames[0].Limiter = limiter;
  sender.Sender = &script;
  sender.SetCurrentFrame(0, 0);
  TModemInitVariantArray variants(1);
  TModemInitFrameList frames;
  TModemInitFrameStore f;
  f.Answer = BytesToHex(answer);
  f.Limiter = limiter;
  variants[0].Frames = {frames.AddFrame(f)};
  modemInit.Variants = &variants;
  modemInit.Frames = &frames;
  modemInit.SetCurrentFrame(0, 0, {});
  TCustomEmulator& e = modem ? static_cast<TCustomEmulator&>(modemInit) : sender;

  std::string buffer;
  size_t k = 0;
  while (k < rest.size()) {
    const size_t piece = 1 + static_cast<uint8_t>(rest[k]) % 16;
    buffer += rest.substr(k, piece);
    k += piece;
    e.SetLastResult({3, ""});
    const std::string before = buffer;
    e.CheckReceivedData(buffer);
    if (buffer != before) std::abort();
    const int code = e.LastResult().Code;
    if (code != 0 && code != 2 && code != 3) std::abort();
    const bool hasAnswer = buffer.find(answer) != std::string::npos;
    if (code == 0 && !hasAnswer) std::abort();
    if (code == 0 && limiter != 255) {
      const size_t at = buffer.find(static_cast<char>(limiter), modem ? 0 : 1);
      if (at == std::string::npos) std::abort();
    }
    if (code == 2 && (!modem || limiter == 255)) std::abort();  // a direct port only waits on
    if (code != 3) break;
  }
  return 0;
}
