#pragma once
// An image whose EPROM base lies right behind the areas the configuration
// keeps in the EPROM: what a grown adapter list pushes those areas over.
#include <string>
#include <vector>

#include "app/base_service.h"
#include "bases/bases_fixture.h"
#include "bases/layouts.h"

namespace basestest {

// An image of 10 adapters with routes, the modem initialisation and, unless
// Sender is false, the sender, laid out as "Подтвердить" leaves it: base 1
// periodic in RAM over the first two adapters, base 2 periodic in the EPROM
// right behind the image's last area, and with AnotherBase base 3 in the
// EPROM right behind base 2.
inline void EpromBaseBehindTheImage(TOkv33042LKX& Device, bool Sender, bool AnotherBase) {
  TenAdaptersWithAreas(Device, 107, Sender);
  TOkv33042LKXEprom& e = *Device.Eprom();
  const auto periodic = [&e](int B, int Kind, int Records) -> TDatabaseDesc& {
    TDatabaseDesc& d = UseBase(e, B, kBasePeriodic, static_cast<uint8_t>(Kind), Records);
    SetMask(d, {0, 1});
    d.MaxAdapters = 2;
    d.RecordLength = e.GetBaseMinRecordSize(B);
    return d;
  };
  periodic(0, kMemRam, 30);
  periodic(1, kMemEprom, 174);
  if (AnotherBase) periodic(2, kMemEprom, 50);
  LayoutBaseMemory(e);
  std::vector<std::string> messages;
  CheckMemoryLayout(e, &messages, true);  // the areas behind the list
  e.Bases[1].StartAddress = static_cast<int>(PlacedImageEnd(e));
  if (AnotherBase) e.Bases[2].StartAddress = e.Bases[1].StartAddress + static_cast<int>(e.GetBaseMemorySize(1));
}

// What the EPROM base lies right behind, and the adapters the list grows by
// (as the scheme editor adds them), for the tests that grow the list over it.
struct TBaseBehind {
  const char* Behind;
  bool Sender;
  bool AnotherBase;
};
inline const std::vector<TBaseBehind> kBasesBehind = {
    {"the sender", true, false}, {"the modem initialisation", false, false}, {"another EPROM base", true, true}};
inline const std::vector<int> kAdaptersGrown = {1, 10};

}  // namespace basestest
