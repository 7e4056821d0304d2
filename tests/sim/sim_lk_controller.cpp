/*
 * Puts the LK edition's simulated controller together from three command groups and builds byte
 * images for its memory. Registration hands back the shared states through which a test steers the
 * handlers. The image and record builders fill in their fields first and close each block with the
 * same checksum, so a field changed afterwards needs its checksum worked out anew.
 */
#include "sim/sim_lk_controller.h"

namespace sim {

namespace {

constexpr size_t kHeaderChecksum = 255;
constexpr size_t kDescriptorArea = 256;

uint8_t BlockChecksum(const std::string& Bytes, size_t From, size_t To) {
  unsigned sum = 0;
  for (size_t i = From; i < To; ++i) sum += static_cast<uint8_t>(Bytes[i]);
  return static_cast<uint8_t>(255 - sum % 256);
}

void PutWord(std::string& Bytes, size_t At, unsigned Value) {
  Bytes[At] = static_cast<char>(Value & 0xFF);
  Bytes[At + 1] = static_cast<char>(Value >> 8 & 0xFF);
}

// Four 256-byte pages per KiB, numbered from 0: 128 gives 511, 1024 gives 4095. Zero is kept apart
// because the unsigned subtraction would wrap.
unsigned TopPage(unsigned KBytes) { return KBytes == 0 ? 0 : KBytes * 4 - 1; }

char Bcd(int V) { return static_cast<char>((V / 10 % 10) << 4 | V % 10); }

}  // namespace

TSimLKController RegisterLKController(TOkvSimulator& sim) {
  TSimLKController controller;
  controller.Service = RegisterLKServiceCommands(sim);
  controller.Archive = RegisterLKArchiveCommands(sim);
  controller.LK = RegisterLKCommands(sim);
  return controller;
}

std::string ClearedConfiguration(bool LKX, const TSimIdentity& Identity) {
  std::string image(LKX ? kLKXConfigurationSize : kLKConfigurationSize, '\0');
  PutWord(image, 0, Identity.SerialNumber);
  image[2] = static_cast<char>(Identity.Address);
  PutWord(image, 3, TopPage(Identity.RamKB));
  PutWord(image, 5, TopPage(Identity.EpromKB));
  PutWord(image, 7, TopPage(Identity.FlashKB));
  image[kHeaderChecksum] = static_cast<char>(BlockChecksum(image, 0, kHeaderChecksum));
  const size_t descriptorsChecksum = LKX ? 1455 : 687;
  image[descriptorsChecksum] = static_cast<char>(BlockChecksum(image, kDescriptorArea, descriptorsChecksum));
  return image;
}

void FillArchiveRecords(TSimArchive& Base, int Count, int Length) {
  Base.Records.clear();
  for (int n = 0; n < Count; ++n) {
    // Months of 28 days keep the dates valid: n = 700 is day 29, hour 4, written as month 2, day
    // 2. The year stays 24, so dates repeat after 8064 records.
    const int day = n / 24;
    std::string record{Bcd(24), Bcd(1 + day / 28 % 12), Bcd(1 + day % 28), Bcd(n % 24), Bcd(0), Bcd(0)};
    record.resize(static_cast<size_t>(Length - 1), '\0');
    record += static_cast<char>(BlockChecksum(record, 0, record.size()));
    Base.Records.push_back(std::move(record));
  }
  Base.MaxRecords = static_cast<uint16_t>(Count);
  // Counted from 0, so Count must be at least 1; 0 would give 65535.
  Base.CurrentRecord = static_cast<uint16_t>(Count - 1);
}

}  // namespace sim
