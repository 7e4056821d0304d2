/*
 * Fetches a base's current record number or a single record from the device, using the adapter
 * variant for archive bases. Both reads keep the same order: select the base in the image, open
 * the progress scope, confirm that the controller holds the base, then read. They return the
 * device's last result code, or 10 when there is no image.
 */
#include "bases/viewer_reader.h"

#include <algorithm>
#include <optional>

#include "app/app_context.h"
#include "editions/okv33042_lkx.h"

namespace {

// The byte-counted progress of the viewer's reads.
constexpr uint8_t kCountReceived = 1;

}  // namespace

// The range is checked before indexing, so a base number outside the table counts as no archive.
bool TDeviceRecordReader::IsArchive(int base) const {
  const TOkv33042LKXEprom* eprom = device_.Eprom();
  return eprom != nullptr && base >= 0 && base < kLKBaseCount &&
         eprom->Bases[static_cast<size_t>(base)].DatabaseType == kBaseArchive;
}

int TDeviceRecordReader::ReadCurrentNumber(int base, int adapter, int& number) {
  number = 0;
  TOkv33042LKXEprom* eprom = device_.Eprom();
  if (eprom == nullptr) return 10;
  eprom->CurrentBase = base;
  TProgressScope progress(progress_, &device_, "Чтение текущей записи", 0, kCountReceived, 14);
  // Each showing of a base asks the controller anew; its records rely on that.
  if (!device_.ControllerHoldsBases(static_cast<uint8_t>(1u << base))) return device_.LastResult().Code;
  const int read = IsArchive(base) ? device_.ReadAdapterCurrentRecordNumber(adapter) : device_.ReadCurrentRecordNumber();
  const int result = device_.LastResult().Code;
  // On failure the number stays 0, as set at the start.
  if (result == 0) number = read;
  return result;
}

int TDeviceRecordReader::ReadRecord(int base, int adapter, int number, bool withProgress,
                                    std::unique_ptr<TOkvRecord>& record, std::string& raw) {
  TOkv33042LKXEprom* eprom = device_.Eprom();
  if (eprom == nullptr) return 10;
  eprom->CurrentBase = base;
  const bool archive = IsArchive(base);
  const int length = archive ? eprom->GetAdapterRecordSize(adapter) : eprom->Bases[static_cast<size_t>(base)].RecordLength;
  // The optional lets the progress scope exist only on request and still last until the method
  // returns. Its size is two characters per record byte plus 14, so a record of 100 bytes gives
  // 214, capped to fit 16 bits.
  std::optional<TProgressScope> progress;
  if (withProgress)
    progress.emplace(progress_, &device_, "Чтение записи из БД", 0, kCountReceived,
                     static_cast<uint16_t>(std::min(2 * length + 14, 65535)));
  if (!device_.ControllerHoldsBase(base)) {
    // Clears the outputs so that a refusal cannot leave the caller with an earlier record.
    record.reset();
    raw.clear();
    return device_.LastResult().Code;
  }
  record = archive ? device_.ReadAdapterRecord(adapter, number) : device_.ReadRecordExtended(number);
  // The reply text is taken right after the read, before another exchange can replace it, and
  // whatever the result code is.
  raw = device_.ReplyText();
  return device_.LastResult().Code;
}
