#pragma once
// The image objects' layer that owns adapters: the adapter list in image order
// and its deep copy, which clones every adapter through its own class.
#include <cstdint>
#include <memory>
#include <vector>

#include "adapters/custom_adapter.h"
#include "controller/data_blocks.h"

class TAdaptersEprom : public TCustomEprom {
 public:
  TAdaptersEprom() = default;
  ~TAdaptersEprom() override;

  // Inherited Assign; from another adapters image also a clone of every
  // adapter (nil entries dropped) and the polls-per-hour fields.
  void Assign(const TCustomEprom& source) override;

  virtual int GetRecordSize() const { return 0; }
  virtual int GetRecordCount() const { return 0; }
  virtual int GetArchiveSize() const { return 0; }
  virtual int GetMaxAdapterCount() const { return 0; }
  virtual int GetPollsPerDay() const { return PollsPerHour * 24; }

  // The adapter at `index`; nullptr outside the list or for a nil entry.
  TCustomAdapter* GetAdapter(int index) const;
  int AdapterCount() const { return static_cast<int>(Adapters.size()); }
  void ClearAdapters();

  uint8_t PollsPerHour = 0;
  bool PollsPerHourFlag = false;
  // In image order; an entry may be empty where a record had no class.
  std::vector<std::unique_ptr<TCustomAdapter>> Adapters;
};
