#pragma once
// The LK edition's service commands for the simulated controller: the long
// version "8A", work mode "2B", service information "12", installed drivers
// "8F", memory sizes "8E", route extensions "0E", self-test "0B"/"0C" with its
// two result bytes, tasks "16", sender record number "17", active coprocessor
// "CB", echo "30", transparent mode "1F" and channel states "1E".
//
// Registering them makes "8A" answer from this state (not from the
// simulator's version text) and replaces the base series' one-byte "0C". The
// clock commands are the base series' (RegisterBaseCommands); register those
// first when both are used. Regeneration is the simulator's own "99" with
// mode 0x26; a late answer of it is a TSimFaults switch.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "sim/okv_simulator.h"

namespace sim {

// Lock Mutex to read or change it while the simulator runs.
struct TSimLKServiceState {
  std::mutex Mutex;

  // "8A": a length byte and these characters; not known: status 1.
  std::string Version = "24.L05";
  bool VersionKnown = true;
  // Installed driver codes; codes above 252 go after a 253 byte as code - 252.
  std::vector<int> Drivers = {1, 5, 17};
  // "8E" answers RAM, EPROM, Flash (KiB).
  uint16_t RamKB = 128;
  uint16_t EpromKB = 32;
  uint16_t FlashKB = 1024;
  // "0E": a byte count, then the mask in that many bytes.
  uint32_t ExtensionMask = 0x1F;
  uint8_t ExtensionBytes = 1;
  // "12": the 15 bytes after the status.
  std::string ServiceInfo = std::string("\x16\x03\x02\x34\x12\x78\x56\x34\x12\x15\x03\x24\x10\x20\x30", 15);
  // "0C": failed checks (bit set = failed) and checks performed. Before any
  // "0B" the controller has nothing to report (status 4); for BusyReads more
  // reads after a start it is still testing (status 5).
  uint8_t SelfTestFailed = 0;
  uint8_t SelfTestPerformed = 0xFF;
  int SelfTestsStarted = 0;
  int BusyReads = 0;
  // "1E": echo/transparent bits, then the channel word.
  std::string ChannelStates = std::string(3, '\0');
  // "30" answers this status (5: echo switched on from another channel).
  uint8_t EchoStatus = 0;
  // "1F" answers this status (3: not in service mode, 6: slave fault).
  uint8_t TransparentStatus = 0;

  // Data bytes that replace the answer of a command above (status 0), by code.
  std::map<uint8_t, std::string> Replies;
  // Parameters (bytes after the code) of every command above, in order.
  std::vector<std::pair<uint8_t, std::string>> Received;
};

std::shared_ptr<TSimLKServiceState> RegisterLKServiceCommands(TOkvSimulator& sim);

}  // namespace sim
