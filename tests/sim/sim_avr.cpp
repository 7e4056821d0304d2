/*
 * Answers the programming commands from one TSimAvrState, which the handlers and the caller share
 * through a shared_ptr. "C0" must come first and needs service mode; it sets Programming, and "C5"
 * clears it again. Commands registered through the local helper check that flag before their own
 * code runs. Erasing and page writes change Flash in place, so a test can compare its contents
 * afterwards under Mutex.
 */
#include "sim/sim_avr.h"

namespace sim {

namespace {

TSimReply Status(uint8_t status, std::string data = {}) { return TSimReply{status, std::move(data), false}; }

}  // namespace

std::shared_ptr<TSimAvrState> RegisterAvr(TOkvSimulator& Sim) {
  auto state = std::make_shared<TSimAvrState>();
  // Every command of the programming interface needs programming switched on.
  const auto add = [&Sim, state](uint8_t code, auto body) {
    // The lock is held while body runs, so a body must not lock Mutex again: std::mutex is not
    // recursive.
    Sim.RegisterCommand(code, [state, body](TOkvSimulator& s, const TSimRequest& r) -> TSimReply {
      std::lock_guard lock(state->Mutex);
      if (!state->Programming) return Status(3);
      return body(s, r);
    });
  };
  using R = const TSimRequest&;
  Sim.RegisterCommand(0xC0, [state](TOkvSimulator& s, R r) {
    if (r.Command.size() != 1) return Status(1);
    if (!s.ServiceMode()) return Status(3);
    std::lock_guard lock(state->Mutex);
    state->Programming = true;
    return Status(0);
  });
  Sim.RegisterCommand(0xC5, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 1) return Status(1);
    std::lock_guard lock(state->Mutex);
    state->Programming = false;
    return Status(0);
  });
  Sim.RegisterCommand(0xC8, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 1) return Status(1);
    std::lock_guard lock(state->Mutex);
    // A length byte goes ahead of the text: "2.07" is sent as 04 32 2E 30 37.
    return Status(0, std::string(1, static_cast<char>(state->Version.size())) + state->Version);
  });
  add(0xC1, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 1) return Status(1);
    return Status(0, state->Signature);
  });
  add(0xC2, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 1) return Status(1);
    // Filling to the current size keeps the flash size that SetProcessor chose.
    state->Flash.assign(state->Flash.size(), '\xFF');
    ++state->Erases;
    return Status(0);
  });
  add(0xC3, [state](TOkvSimulator&, R r) {
    const std::string& p = r.Command;
    if (p.size() < 4) return Status(1);
    const size_t address = static_cast<uint8_t>(p[1]) | static_cast<size_t>(static_cast<uint8_t>(p[2])) << 8;
    const size_t length = static_cast<uint8_t>(p[3]);
    // The length must match the bytes that follow: a 128-byte page makes a command of 132 bytes.
    // An empty page is refused.
    if (p.size() != 4 + length || length == 0) return Status(1);
    if (address + length > state->Flash.size()) return Status(2);
    // The default of -1 matches no address, so no page is refused until a test sets one.
    if (static_cast<int>(address) == state->RefusePageAt) return Status(2);
    state->Flash.replace(address, length, p.substr(4));
    return Status(0);
  });
  add(0xC7, [state](TOkvSimulator&, R r) {
    if (r.Command.size() != 3) return Status(1);
    state->Fuses = r.Command.substr(1);
    return Status(0);
  });
  // The lock arrives only as the text command of the ASCII framing.
  add('J', [state](TOkvSimulator&, R r) {
    if (!r.Text || r.Command != "J9ME") return Status(1);
    state->Locked = true;
    return Status(0);
  });
  return state;
}

}  // namespace sim
