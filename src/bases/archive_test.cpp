/*
 * Reads which records of a base the controller holds and lays the flags out as a grid.
 * TestConnectedArchive connects and hands over to TestArchive, which chooses between one row for
 * the whole base and one per member adapter; ReadRecordPresence fills each row piece by piece.
 * TArchiveGridLayout folds the rows into cells: Build has to run before CellAt, whose row and
 * record are what ArchiveCellDetails turns into an address. TestArchive and ArchiveCellDetails
 * both switch the image's CurrentBase.
 */
#include "bases/archive_test.h"

#include <algorithm>

#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/connect_controller.h"
#include "bases/text_format.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

std::string SelectionBitString(int adapterCount, const std::vector<int>& chosen) {
  std::string bits(static_cast<size_t>(std::max(0, (adapterCount + 7) / 8)), '\0');
  // Rounds up to whole bytes: 10 adapters give (10 + 7) / 8 = 2. A count of zero or less gives an
  // empty string.
  for (int n : chosen) {
    if (n < 0 || n >= adapterCount) continue;
    // Adapter 10 sets bit 2 of byte 1. OR makes a repeated number harmless.
    bits[static_cast<size_t>(n / 8)] = static_cast<char>(static_cast<uint8_t>(bits[static_cast<size_t>(n / 8)]) | (1u << (n % 8)));
  }
  return bits;
}

// The device must already have an image, as it is used here unchecked; TestArchive makes sure of
// that. When no depth or base is found, the total stays 0: the row is empty, nothing is requested
// and the result is true.
bool ReadRecordPresence(TOkv33042LKX& device, int base, int adapter, bool archive, bool perAdapter,
                        std::vector<bool>& row, TArchiveTestProgress* progress) {
  const TOkv33042LKXEprom* image = device.Eprom();
  int total = 0;
  if (archive) {
    if (const TOkv33042SeriesAdapter* a = image->GetSeriesAdapter(adapter)) total = a->GetArchiveDepth();
  } else if (base >= 0 && base < static_cast<int>(image->Bases.size())) {
    total = image->Bases[static_cast<size_t>(base)].MaxRecords;
  }
  total = std::max(0, total);
  row.assign(static_cast<size_t>(total), false);
  // 2500 records take (2500 + 1023) / 1024 = 3 requests, of 1024, 1024 and 452 records.
  const int requests = (total + kPresenceChunk - 1) / kPresenceChunk;
  // In per-adapter mode TestArchive has the progress open and steps it by adapter, so this method
  // must not open or close it again.
  const bool ownProgress = !perAdapter && requests > 1 && progress != nullptr;
  if (ownProgress) {
    progress->Status(std::to_string(total) + " записей");
    progress->Open("Тестирование архива " + std::to_string(base + 1), requests);
  }
  bool ok = true;
  for (int first = 0; first < total; first += kPresenceChunk) {
    const int count = std::min(kPresenceChunk, total - first);
    bool any = false;
    std::vector<bool> part;
    // Flags after a failed request stay false, just like absent records; only the return value
    // tells the two apart. Leaving by break still reaches Close below.
    if (!device.ReadRecordPresenceMap(base, first, any, part, count, adapter)) {
      ok = false;
      break;
    }
    // The reply may hold more or fewer flags than asked for. The smaller count keeps the copy
    // inside the row, and flags not delivered stay false.
    std::copy(part.begin(), part.begin() + std::min<size_t>(part.size(), static_cast<size_t>(count)),
              row.begin() + first);
    if (ownProgress) progress->Step();
  }
  if (ownProgress) progress->Close();
  return ok;
}

TArchiveTestResult TestArchive(TOkv33042LKX& device, int base, TArchiveTestProgress* progress) {
  TArchiveTestResult result;
  TOkv33042LKXEprom* image = device.Eprom();
  if (image == nullptr || base < 0 || base >= static_cast<int>(image->Bases.size())) return result;
  const int type = image->Bases[static_cast<size_t>(base)].DatabaseType;
  // The controller is asked about a single base by its bit: base 3 gives 0x08.
  if (type == 0 || !device.ControllerHoldsBases(static_cast<uint8_t>(1u << base))) return result;
  image->CurrentBase = base;
  // Other types get one row for the whole base, kept even if reading broke off. In the per-adapter
  // loop below a row that failed is dropped and ends the test, so Rows then holds just the
  // adapters read before it.
  if (type != 4) {
    std::vector<bool> row;
    ReadRecordPresence(device, base, 0, false, false, row, progress);
    result.Rows.push_back(std::move(row));
    return result;
  }
  result.PerAdapter = true;
  if (progress) progress->Open("Тестирование архива " + std::to_string(base + 1), device.CountAdaptersInBase());
  for (int a = 0; a < image->TAdaptersEprom::AdapterCount(); ++a) {
    if (!image->IsAdapterInBase(a, base)) continue;
    const TOkv33042SeriesAdapter* adapter = image->GetSeriesAdapter(a);
    if (progress) {
      progress->Step();
      progress->Status(adapter ? adapter->Caption() : std::string());
    }
    std::vector<bool> row;
    const bool ok = ReadRecordPresence(device, base, a, adapter != nullptr && adapter->IsArchive(), true, row, progress);
    if (!ok) break;
    result.Rows.push_back(std::move(row));
  }
  if (progress) progress->Close();
  return result;
}

// On false, result is left untouched. True means only that the test was started on a connected
// controller.
bool TestConnectedArchive(TAppContext& context, int base, TArchiveTestProgress* progress, TArchiveTestResult& result) {
  TOkv33042LKX* device = context.CurrentDevice();
  if (device == nullptr || ConnectController(context, true) != 0) return false;
  result = TestArchive(*device, base, progress);
  return true;
}

void TArchiveGridLayout::Build(const TArchiveTestResult& result, int columns) {
  columns_ = std::max(1, columns);
  lengths_.clear();
  firstGridRow_.clear();
  long long next = 0;
  for (size_t k = 0; k < result.Rows.size(); ++k) {
    const int length = static_cast<int>(result.Rows[k].size());
    lengths_.push_back(length);
    firstGridRow_.push_back(next);
    // With 10 columns, rows of 25 and 5 records start at grid rows 0 and 4: three rows for the
    // first, one gap, then one for the second, 5 in all.
    next += (length + columns_ - 1) / columns_;
    if (k + 1 < result.Rows.size()) next += 1;  // the empty row between blocks
  }
  gridRows_ = static_cast<int>(std::min<long long>(next, 0x7FFFFFFF));
}

bool TArchiveGridLayout::CellAt(int gridRow, int column, int& row, int& record) const {
  if (gridRow < 0 || column < 0 || column >= columns_ || firstGridRow_.empty()) return false;
  // The last block starting at or before the grid row.
  const auto it = std::upper_bound(firstGridRow_.begin(), firstGridRow_.end(), static_cast<long long>(gridRow));
  if (it == firstGridRow_.begin()) return false;
  const size_t k = static_cast<size_t>(it - firstGridRow_.begin() - 1);
  // In that layout grid row 4, column 3 is record 3 of row 1. Grid row 2, column 7 gives 27 and
  // gap row 3 gives 30 or more, both past the 25 records of row 0, so the length check below
  // refuses them.
  const long long index = (gridRow - firstGridRow_[k]) * columns_ + column;
  if (index >= lengths_[k]) return false;
  row = static_cast<int>(k);
  record = static_cast<int>(index);
  return true;
}

std::string ArchiveCellDetails(TOkv33042LKX& device, int base, const TArchiveTestResult& result, int row, int record,
                               bool readBytes) {
  TOkv33042LKXEprom* eprom = device.Eprom();
  if (eprom == nullptr || base < 0 || base >= kLKBaseCount) return {};
  eprom->CurrentBase = base;
  int size = 0;
  std::string text;
  int address = 0;
  if (result.PerAdapter) {
    // Result rows count only the members of the base, so the row number has to be turned back into
    // an adapter number.
    const int adapter = device.AdapterAtBasePosition(row);
    address = eprom->GetRecordAddress(base, adapter, record, size);
    const TCustomAdapter* a = eprom->GetAdapter(adapter);
    text = Printf("Прибор \"%s\". Запись №%d\r\nадрес: %.06xh размер: %d", a != nullptr ? a->Caption().c_str() : "",
                  record + 1, address, size);
  } else {
    address = eprom->GetRecordAddress(base, 0, record, size);
    text = "Запись №" + std::to_string(record + 1) + "\r\nадрес: " + Printf("%06X", address) +
           "h, размер: " + std::to_string(size);
  }
  if (readBytes && size > 0) {
    std::string data;
    device.ReadData(address, static_cast<uint32_t>(std::min(size, 32)),
                    eprom->Bases[static_cast<size_t>(base)].MemoryKind, data);
    text += "\r\n" + data;
  }
  return text;
}
