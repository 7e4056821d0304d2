#pragma once
// The 3304.2LK edition as a whole controller for the simulator (the LKX
// edition's is RegisterLKXController), the configuration memory a controller
// of either edition holds once it was cleared, and archive records of the
// kind a base keeps.
#include <cstdint>
#include <memory>
#include <string>

#include "sim/okv_simulator.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_commands.h"
#include "sim/sim_lk_service.h"

namespace sim {

// The LK service, archive and memory commands over the base commands
// already registered (register those first).
struct TSimLKController {
  std::shared_ptr<TSimLKServiceState> Service;
  std::shared_ptr<TSimArchiveState> Archive;
  std::shared_ptr<TSimLKState> LK;
};
TSimLKController RegisterLKController(TOkvSimulator& sim);

// Configuration image sizes of the two editions.
inline constexpr size_t kLKConfigurationSize = 34816;
inline constexpr size_t kLKXConfigurationSize = 65536;

struct TSimIdentity {
  uint16_t SerialNumber = 0x1234;
  uint8_t Address = 1;
  uint16_t RamKB = 128, EpromKB = 32, FlashKB = 1024;
};

// A cleared configuration: no base and no adapter described, everything
// zero but the header's serial number, address and memory sizes (each the
// number of its top 256-byte page), the header's checksum (byte 255) and
// the checksum of the base descriptors (LK: byte 687 over 256..686; LKX:
// byte 1455 over 256..1454), each 255 minus the byte sum of its block.
std::string ClearedConfiguration(bool LKX, const TSimIdentity& Identity);

// Count sound records of Length bytes (7 to 30208) for a base: the date
// first (year to second in BCD, an hour apart from record to record), zeros,
// and the block checksum last; the last written is record Count.
void FillArchiveRecords(TSimArchive& Base, int Count, int Length);

}  // namespace sim
