/*
 * Steps through the records of a base for one adapter and helps to interpret what was read.
 * TViewerRecord carries the position, the last result and the record between calls;
 * ReadViewerRecord fills it from the reader, while StepViewerRecord and TestViewerBase move Number
 * first and take it back if the result cannot be shown. The other functions find an adapter's
 * base, locate its first value and keep a number for each base and adapter.
 */
#include "bases/base_viewer.h"

#include "editions/okv33042_lk_eprom.h"
#include "adapters/custom_adapter.h"

namespace {
bool MaskHas(const TDatabaseDesc& base, int adapter) {
  if (adapter < 0 || static_cast<size_t>(adapter / 8) >= base.AdapterMask.size()) return false;
  return ((base.AdapterMask[static_cast<size_t>(adapter / 8)] >> (adapter % 8)) & 1) != 0;
}
}  // namespace

// Leaving either end lands on the opposite one, whatever the distance: with 10 records, -1 gives
// 9, and both 10 and 15 give 0.
int WrapRecordNumber(int number, int count) {
  if (count <= 0) return 0;
  if (number > count - 1) return 0;
  if (number < 0) return count - 1;
  return number;
}

int FindViewerBase(const TOkv33042LKEprom& image, int adapter, int& position) {
  position = 0;
  for (int b = 0; b < static_cast<int>(image.Bases.size()); ++b) {
    const TDatabaseDesc& base = image.Bases[static_cast<size_t>(b)];
    if (base.DatabaseType != 1 && base.DatabaseType != 4 && base.DatabaseType != 5) continue;
    if (!MaskHas(base, adapter)) continue;
    int members = 0;
    for (int a = 0; a <= adapter; ++a)
      if (MaskHas(base, a)) ++members;
    // The position counts the members below the adapter: in a base with members 2, 5 and 9,
    // adapter 5 has position 1. The first fitting base wins.
    position = members - 1;
    return b;
  }
  return -1;
}

int FirstValueOffset(const TOkv33042LKEprom& image, int base, int adapter) {
  if (base < 0 || base >= static_cast<int>(image.Bases.size())) return 0;
  const TDatabaseDesc& desc = image.Bases[static_cast<size_t>(base)];
  if (desc.DatabaseType == 4) return desc.DateFieldCount;
  // Six date fields and MaxAdapters 11 give 1 + 6 + 2 = 9, before the data of the members ahead of
  // the adapter is added. Members that are not a TParametersAdapter add nothing.
  int offset = 1 + desc.DateFieldCount + (desc.MaxAdapters + 7) / 8;
  for (int a = 0; a < adapter && a < image.TAdaptersEprom::AdapterCount(); ++a) {
    if (!MaskHas(desc, a)) continue;
    if (const auto* p = dynamic_cast<const TParametersAdapter*>(image.GetAdapter(a))) offset += p->DataSize(true);
  }
  return offset;
}

std::string RawRecordView(std::string_view raw) {
  std::string out;
  for (size_t i = 0; i < raw.size(); i += 32) {
    if (i > 0) out += "\r\n";
    out += raw.substr(i, 32);
  }
  return out;
}

bool RecordHasLinkFailure(const TOkvRecord& record) {
  for (int i = 0; i < record.GetCount(); ++i)
    if (const TOkvDataBlock* b = record.GetBlock(i); b != nullptr && BlockLinkFailed(*b)) return true;
  return false;
}

void TRememberedNumbers::Clear() {
  // -1 marks an empty place because 0 is a valid record number; Get returns it for numbers out of
  // range too.
  for (auto& row : numbers_) row.fill(-1);
}

int TRememberedNumbers::Get(int base, int adapter) const {
  if (base < 0 || base >= 8 || adapter < 0 || adapter >= 1024) return -1;
  return numbers_[static_cast<size_t>(base)][static_cast<size_t>(adapter)];
}

void TRememberedNumbers::Set(int base, int adapter, int number) {
  if (base < 0 || base >= 8 || adapter < 0 || adapter >= 1024) return;
  numbers_[static_cast<size_t>(base)][static_cast<size_t>(adapter)] = number;
}

int ReadViewerRecord(TBaseRecordReader& reader, TViewerRecord& state, bool withProgress) {
  std::unique_ptr<TOkvRecord> record;
  std::string raw;
  state.LastResult = reader.ReadRecord(state.Base, state.Adapter, state.Number, withProgress, record, raw);
  state.Raw = std::move(raw);
  // After any other result, or without a record, the previous Record stays, although Raw and
  // LastResult already belong to the new read.
  if ((state.LastResult == 0 || state.LastResult == kViewerBadDate) && record) state.Record = std::move(record);
  return state.LastResult;
}

int StepViewerRecord(TBaseRecordReader& reader, TViewerRecord& state, int delta) {
  const int before = state.Number;
  state.Number = WrapRecordNumber(state.Number + delta, state.Count);
  const int result = ReadViewerRecord(reader, state, true);
  if (!ViewerShowsResult(result)) state.Number = before;
  return result;
}

int TestViewerBase(TBaseRecordReader& reader, TViewerRecord& state, const TBaseTestOptions& options,
                   const std::function<void(const TViewerRecord&)>& shown, const std::function<bool()>& advance) {
  int result = 0;
  // Begins beside the current record and ends on it: with 3 records and Number 1 the order is 2,
  // 0, 1.
  for (int i = 0; i < state.Count; ++i) {
    const int before = state.Number;
    state.Number = WrapRecordNumber(state.Number + (options.Reverse ? -1 : 1), state.Count);
    result = ReadViewerRecord(reader, state, false);
    if (ViewerShowsResult(result) && shown) shown(state);
    // Called after every read, a failed one included, before the result decides whether to stop.
    const bool goOn = advance ? advance() : true;
    if (result != 0) {
      // A bad checksum or date is the record's, which is shown: the number stays on it.
      if (!ViewerShowsResult(result)) state.Number = before;
      break;
    }
    // A link failure ends the test with result 0 and Number on that record.
    if (options.TestLinks && state.Record && RecordHasLinkFailure(*state.Record)) break;
    if (!goOn) break;
  }
  return result;
}
