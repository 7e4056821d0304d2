#include "adapters/adapters_eprom.h"

TAdaptersEprom::~TAdaptersEprom() { ClearAdapters(); }

TCustomAdapter* TAdaptersEprom::GetAdapter(int index) const {
  if (index < 0 || index >= AdapterCount()) return nullptr;
  return Adapters[static_cast<size_t>(index)].get();
}

void TAdaptersEprom::ClearAdapters() {
  // First to last, as the list was built.
  for (auto& adapter : Adapters) adapter.reset();
  Adapters.clear();
}

void TAdaptersEprom::Assign(const TCustomEprom& source) {
  TCustomEprom::Assign(source);
  const auto* other = dynamic_cast<const TAdaptersEprom*>(&source);
  if (other == nullptr || other == this) return;
  // The copy is complete before the old list goes.
  std::vector<std::unique_ptr<TCustomAdapter>> copies;
  copies.reserve(other->Adapters.size());
  for (const auto& adapter : other->Adapters) {
    if (!adapter) continue;
    // A class that is never created itself is cloned as its nearest creatable ancestor.
    std::unique_ptr<TCustomAdapter> copy;
    for (TAdapterClass cls = adapter->ClassType(); !copy && cls != nullptr; cls = cls->Parent)
      copy = CreateAdapter(cls, this);
    if (!copy) continue;
    copy->Assign(*adapter);
    copies.push_back(std::move(copy));
  }
  ClearAdapters();
  Adapters = std::move(copies);
  PollsPerHour = other->PollsPerHour;
  PollsPerHourFlag = other->PollsPerHourFlag;
}
