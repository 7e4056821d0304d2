// Arbitrary bytes as an LK archive record under an arbitrary base descriptor.
// The first bytes shape the descriptor (type, date fields, first date field,
// adapter count, operand length, record length, adapter mask) and the
// adapters' rows; the rest is the record. The decoders must never read past
// the record, must answer only with their own result codes, return no record
// where the length is wrong, and put no more blocks into a record than the
// base has adapters (one for alarm and journal records).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "adapters/series_adapter.h"
#include "common/hex_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

constexpr size_t kShape = 12;

void Check(TOkv33042LK& device, const std::unique_ptr<TOkvRecord>& record, int blocks) {
  const int code = device.LastResult().Code;
  if (code != 0 && code != 8 && code != 201 && code != 202 && code != 203) std::abort();
  if ((code == 8 || code == 203) && record) std::abort();
  if (code == 0 && !record) std::abort();
  if (record && record->GetCount() > blocks) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < kShape) return 0;
  TOkv33042LK device;
  TOkv33042LKEprom& e = *device.Eprom();
  TDatabaseDesc& d = e.Bases[0];
  d.DatabaseType = data[0] % 6;
  d.DateFieldCount = data[1] % 9;
  d.FirstDateField = (data[2] & 0x80) != 0 ? data[2] % 4 : 0;
  d.MaxAdapters = data[3];
  d.OperandLength = data[4] % 12;
  d.RecordLength = data[5] | (data[6] & 1) << 8;
  for (size_t k = 0; k < 4; ++k) d.AdapterMask[k] = data[7 + k];
  // Up to 8 adapters of up to 6 rows; bit r of the shape byte selects row r.
  const int adapters = data[11] % 9;
  for (int a = 0; a < adapters; ++a) {
    auto adapter = std::make_unique<TOkv33042SeriesAdapter>(&e);
    adapter->Attributes.TypeCode = a % 2 == 0 ? 29 : 1;
    const uint8_t shape = data[(11 + static_cast<size_t>(a)) % size];
    for (int r = 0; r < 6; ++r) {
      TParametersAdapter::AddParameter("p", "P", 0, static_cast<uint8_t>((shape + r) % 9), 0,
                                       static_cast<uint8_t>(1 + (shape >> r) % 4), 0, (shape >> r) & 1, 0, 0, 0,
                                       var_type::Int64, 1, 0, adapter->Parameters[static_cast<size_t>(r)]);
      ++adapter->ParamCount;
    }
    e.Adapters.push_back(std::move(adapter));
  }
  e.AdapterCount = adapters;
  const std::string bytes(reinterpret_cast<const char*>(data + kShape), size - kShape);
  // The record as the controller sends it, and, from the same bytes, a text
  // that need not be hex at all.
  for (const std::string& text : {hex::FromBytes(bytes), bytes}) {
    const int blocks = device.CountAdaptersInBase();
    auto record = device.ParseRecord(text);
    // Alarm and journal records hold their one block whatever the base's adapters.
    Check(device, record, d.DatabaseType == kBaseAlarm || d.DatabaseType == kBaseJournal ? 1 : blocks);
    for (int a = 0; a < adapters; ++a) {
      auto adapterRecord = device.ParseAdapterRecord(a, text);
      Check(device, adapterRecord, blocks);
    }
  }
  return 0;
}
