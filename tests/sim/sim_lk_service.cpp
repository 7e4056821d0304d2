/*
 * Answers the LK edition's service commands from one shared state that a test can change between
 * requests. A common wrapper locks that state, logs the request, and then either sends a preset
 * reply or checks the length and runs the command's own body. The handlers hold the state by
 * shared pointer, so it lives on even if the caller drops the returned one.
 */
#include "sim/sim_lk_service.h"

namespace sim {

namespace {

std::string Word(uint32_t value) {
  return std::string{static_cast<char>(value & 0xFF), static_cast<char>((value >> 8) & 0xFF)};
}

std::string Byte(int value) { return std::string(1, static_cast<char>(value & 0xFF)); }

TSimReply Ok(std::string data = {}) { return TSimReply{0, std::move(data), false}; }
TSimReply BadFormat() { return TSimReply{1, {}, false}; }

}  // namespace

std::shared_ptr<TSimLKServiceState> RegisterLKServiceCommands(TOkvSimulator& sim) {
  auto state = std::make_shared<TSimLKServiceState>();
  // Every command: note its parameters, answer a replacement when one is set,
  // else check the parameter count and run the body with the state locked.
  const auto add = [&sim, state](uint8_t code, int size, auto body) {
    sim.RegisterCommand(code, [state, code, size, body](TOkvSimulator& s, const TSimRequest& r) -> TSimReply {
      // Held while the body runs, so a body must not lock Mutex again: the mutex is not recursive.
      std::lock_guard lock(state->Mutex);
      state->Received.emplace_back(code, r.Command.substr(1));
      // Looked up before the length check, so a preset reply answers malformed requests too. It is
      // sent as it stands; a length byte has to be part of it.
      if (const auto reply = state->Replies.find(code); reply != state->Replies.end()) return Ok(reply->second);
      // The size leaves out the code byte; -1 skips the check and leaves it to the body.
      if (size >= 0 && r.Command.size() != 1 + static_cast<size_t>(size)) return BadFormat();
      return body(s, r);
    });
  };
  using R = const TSimRequest&;
  add(0x8A, 0, [state](TOkvSimulator&, R) {
    if (!state->VersionKnown) return BadFormat();
    return Ok(Byte(static_cast<int>(state->Version.size())) + state->Version);
  });
  add(0x2B, 0, [](TOkvSimulator& s, R) { return Ok(Byte(s.ServiceMode() ? 1 : s.WorkMode())); });
  add(0x12, 0, [state](TOkvSimulator&, R) { return Ok(state->ServiceInfo); });
  add(0x8F, 0, [state](TOkvSimulator&, R) {
    std::string low, high;
    // Drivers 1, 5, 254 become 1, 5, 253, 2, sent after the count 4.
    for (int code : state->Drivers) (code > 252 ? high : low) += Byte(code > 252 ? code - 252 : code);
    const std::string codes = high.empty() ? low : low + Byte(253) + high;
    return Ok(Byte(static_cast<int>(codes.size())) + codes);
  });
  add(0x8E, 0, [state](TOkvSimulator&, R) {
    return Ok(Word(state->RamKB) + Word(state->EpromKB) + Word(state->FlashKB));
  });
  add(0x0E, 0, [state](TOkvSimulator&, R) {
    std::string mask;
    // Low byte first. ExtensionBytes must not exceed 4, as shifting a 32-bit mask by 32 or more is
    // undefined.
    for (int k = 0; k < state->ExtensionBytes; ++k) mask += Byte(static_cast<int>(state->ExtensionMask >> (8 * k)));
    return Ok(Byte(state->ExtensionBytes) + mask);
  });
  add(0x0B, 0, [state](TOkvSimulator&, R) {
    ++state->SelfTestsStarted;
    return Ok();
  });
  add(0x0C, 0, [state](TOkvSimulator&, R) {
    if (state->SelfTestsStarted == 0) return TSimReply{4, {}, false};
    // With BusyReads at 2, two reads get status 5 and the third gets the result.
    if (state->BusyReads > 0) {
      --state->BusyReads;
      return TSimReply{5, {}, false};
    }
    return Ok(Byte(state->SelfTestFailed) + Byte(state->SelfTestPerformed));
  });
  // Task, then "01" and the base mask for task 0, or "00".
  add(0x16, -1, [](TOkvSimulator&, R r) {
    // Also guards the access to Command[2] below.
    if (r.Command.size() < 3) return BadFormat();
    if (r.Command[2] == '\x01' ? r.Command.size() != 4 : r.Command.size() != 3) return BadFormat();
    return Ok();
  });
  add(0x17, 3, [](TOkvSimulator&, R) { return Ok(); });
  add(0xCB, 1, [](TOkvSimulator&, R) { return Ok(); });
  add(0x30, 4, [state](TOkvSimulator&, R) { return TSimReply{state->EchoStatus, {}, false}; });
  add(0x1F, 3, [state](TOkvSimulator&, R) { return TSimReply{state->TransparentStatus, {}, false}; });
  add(0x1E, 0, [state](TOkvSimulator&, R) { return Ok(state->ChannelStates); });
  return state;
}

}  // namespace sim
