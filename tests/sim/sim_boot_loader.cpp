/*
 * Lays a boot loader over a simulated controller by registering its command codes anew, with
 * handlers that choose between loader and firmware by the shared state's Active flag. "F8" sets
 * the flag and swaps the framing, "E0" opens the way for "E1" to fill the flash image and mark
 * blocks, "E2" checks those marks, and "E3" clears the flag and restores the framing. The handlers
 * share one state and take its mutex on each call.
 */
#include "sim/sim_boot_loader.h"

#include <map>

#include "common/hex_text.h"
#include "sim/sim_binary_framing.h"

namespace sim {

namespace {
constexpr uint8_t kUnknown = 1;
constexpr uint8_t kRefused = 2;
}  // namespace

void RegisterBootLoader(TOkvSimulator& Sim, std::shared_ptr<TSimBootLoaderState> State) {
  // While the firmware runs, the loader's codes are the firmware's own commands
  // (the LKX controller has an "E0" of its own).
  std::map<uint8_t, TOkvSimulator::THandler> Firmware;
  // Fetched before the registrations below replace these entries, so the firmware's handlers stay
  // reachable.
  for (uint8_t Code : {0xE0, 0xE1, 0xE2, 0xE3, 0xE4, 0xE5}) Firmware[Code] = Sim.Handler(Code);
  // Called with State->Mutex held, so a firmware handler reached through here must not lock it
  // again.
  auto Unknown = [Firmware](TOkvSimulator& S, const TSimRequest& R) {
    const auto& Handler = Firmware.at(R.Code());
    return Handler ? Handler(S, R) : TSimReply{kUnknown, {}, false};
  };
  // While the loader runs, the firmware's commands are unknown to it.
  for (int Code = 0; Code < 256; ++Code) {
    if (Code == 0xF8 || (Code >= 0xE0 && Code <= 0xE5)) continue;  // below
    Sim.RegisterCommand(static_cast<uint8_t>(Code), [State, Handler = Sim.Handler(static_cast<uint8_t>(Code))](
                                                        TOkvSimulator& S, const TSimRequest& R) {
      {
        // The lock ends with this block, so the wrapped handler runs without it.
        std::lock_guard lock(State->Mutex);
        if (State->Active) return TSimReply{kUnknown, {}, false};
      }
      return Handler ? Handler(S, R) : TSimReply{kUnknown, {}, false};
    });
  }
  Sim.RegisterCommand(0xF8, [State](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (State->Active) return TSimReply{kUnknown, {}, false};
    if (R.Command.size() < 3) return TSimReply{kRefused, {}, false};
    // High byte first, unlike the block number of "E1": F8 12 34 gives 0x1234.
    const uint16_t Code = static_cast<uint16_t>(static_cast<uint8_t>(R.Command[1]) << 8 | static_cast<uint8_t>(R.Command[2]));
    if (Code != State->WriteCode) return TSimReply{kRefused, {}, false};
    // The controller restarts into its loader, answering first or not.
    if (State->AnswerSwitch) S.SendInFront(S.FrameReply(R.Sender, S.Address(), 0, {}));
    State->Active = true;
    State->Started = false;
    // Only the marks are cleared; the old image stays, but each block must be written again before
    // "E2" is accepted.
    State->Written.reset();
    // Swapped after the optional answer above was framed, so that answer still has the firmware's
    // framing.
    S.SetFraming(std::make_unique<TSimAsciiFraming>());
    return TSimReply{0, {}, true};
  });
  Sim.RegisterCommand(0xE4, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    return TSimReply{0, std::string(1, static_cast<char>(State->Version.size())) + State->Version, false};
  });
  Sim.RegisterCommand(0xE0, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    if (State->RefuseStart || R.Command.size() < 2) return TSimReply{kRefused, {}, false};
    const size_t Length = static_cast<uint8_t>(R.Command[1]);
    // A refused start leaves the earlier Trailer and Started as they were.
    if (Length == 0 || Length > 10 || R.Command.size() != 2 + Length) return TSimReply{kRefused, {}, false};
    State->Trailer = R.Command.substr(2);
    State->Started = true;
    return TSimReply{};
  });
  Sim.RegisterCommand(0xE1, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    if (R.Command.size() < 4) return TSimReply{kRefused, {}, false};
    const int Block = static_cast<uint8_t>(R.Command[1]) | static_cast<uint8_t>(R.Command[2]) << 8;
    const size_t Length = static_cast<uint8_t>(R.Command[3]);
    // Both one-time faults come before the checks on start and length, and reset to -1, which no
    // block number equals, so the same block sent again is handled normally.
    if (Block == State->CloseAtBlock) {
      State->CloseAtBlock = -1;
      S.CloseChannel();
      return TSimReply{0, {}, true};
    }
    if (Block == State->RestartAtBlock) {
      State->RestartAtBlock = -1;
      // Written and Firmware are kept, so after a new "E0" the client can go on with the blocks
      // still lacking.
      State->Started = false;
      if (State->RestartDropsLink) S.CloseChannel();
      return TSimReply{0, {}, true};
    }
    if (!State->Started || Block >= 512 || Length != 128 || R.Command.size() != 4 + Length || Block == State->RefuseBlock)
      return TSimReply{kRefused, {}, false};
    // 512 blocks of 128 bytes fill the 65536-byte image exactly; block 511 starts at 65408.
    // Replacing 128 bytes by 128 keeps the string's size.
    State->Firmware.replace(static_cast<size_t>(Block) * 128, 128, R.Command.substr(4));
    State->Written.set(static_cast<size_t>(Block));
    // A block sent twice counts twice here but sets one bit in Written.
    ++State->BlocksReceived;
    return TSimReply{};
  });
  Sim.RegisterCommand(0xE5, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    // Skips the two hex digits of the command code.
    State->Stamp = R.CommandHex.substr(2);
    return TSimReply{};
  });
  Sim.RegisterCommand(0xE2, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    // Success leaves the loader running; only "E3" returns to the firmware, whether or not "E2"
    // came first.
    if (!State->Written.all()) return TSimReply{kRefused, {}, false};
    ++State->Finished;
    return TSimReply{};
  });
  Sim.RegisterCommand(0xE3, [State, Unknown](TOkvSimulator& S, const TSimRequest& R) {
    std::lock_guard lock(State->Mutex);
    if (!State->Active) return Unknown(S, R);
    State->Active = false;
    State->Started = false;
    ++State->Exits;
    if (State->FirmwareBinary)
      S.SetFraming(std::make_unique<TSimBinaryFraming>());
    else
      S.SetFraming(std::make_unique<TSimAsciiFraming>());
    return TSimReply{0, {}, true};
  });
}

}  // namespace sim
