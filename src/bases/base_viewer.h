#pragma once
// The rules of the base viewer that need no window: which base shows an
// adapter, where an adapter's values lie in a record, how record numbers
// wrap, the remembered current numbers of archive bases, and stepping and the
// record-by-record test over a reader the window (or a test) supplies.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "controller/data_blocks.h"

class TOkv33042LKEprom;

// Controller results the viewer treats specially.
inline constexpr int kViewerAborted = 6;
inline constexpr int kViewerBadChecksum = 201;
inline constexpr int kViewerBadDate = 202;

// True for the results whose record is shown (sound, bad checksum, bad date).
inline bool ViewerShowsResult(int result) {
  return result == 0 || result == kViewerBadChecksum || result == kViewerBadDate;
}

// Above count - 1 wraps to 0, below 0 to count - 1.
int WrapRecordNumber(int number, int count);

// The first periodic, archive or on-change base whose mask holds adapter N
// (-1 when none); Position gets N's place among that base's adapters.
int FindViewerBase(const TOkv33042LKEprom& image, int adapter, int& position);

// Byte offset in the record of the first shown value of the adapter.
int FirstValueOffset(const TOkv33042LKEprom& image, int base, int adapter);

// The raw record text with a line break after every 32 characters.
std::string RawRecordView(std::string_view raw);

// True when the adapter of this block did not answer at that record.
inline bool BlockLinkFailed(const TOkvDataBlock& block) { return block.BlockKind != 0; }
// True when any block of the record has a link failure.
bool RecordHasLinkFailure(const TOkvRecord& record);

// Current record numbers the controller reported for archive adapters,
// 8 bases x 1024 adapter numbers; -1 = not asked yet.
class TRememberedNumbers {
 public:
  TRememberedNumbers() { Clear(); }
  void Clear();
  int Get(int base, int adapter) const;
  void Set(int base, int adapter, int number);

 private:
  std::array<std::array<int, 1024>, 8> numbers_{};
};

// Record reads of the connected controller, as the viewer needs them.
class TBaseRecordReader {
 public:
  virtual ~TBaseRecordReader() = default;
  // The controller's result; Number is 0 on an error.
  virtual int ReadCurrentNumber(int base, int adapter, int& number) = 0;
  // The controller's result; Record is set for results 0 and 202, Raw always.
  virtual int ReadRecord(int base, int adapter, int number, bool withProgress,
                         std::unique_ptr<TOkvRecord>& record, std::string& raw) = 0;
};

// What the viewer shows: the current number and the last record read.
struct TViewerRecord {
  int Base = 0;
  int Adapter = 0;
  int Number = 0;
  int Count = 0;
  int LastResult = 0;
  std::unique_ptr<TOkvRecord> Record;
  std::string Raw;
};

// Reads the record at State.Number: the new record replaces the shown one
// only for results 0 and 202; the raw text is always kept.
int ReadViewerRecord(TBaseRecordReader& reader, TViewerRecord& state, bool withProgress);

// Moves by Delta with wrapping and reads; for a result that is not shown
// the number moves back.
int StepViewerRecord(TBaseRecordReader& reader, TViewerRecord& state, int delta);

struct TBaseTestOptions {
  bool Reverse = false;     // "обратный тест"
  bool TestLinks = false;   // "проверять связь"
};

// The record-by-record test: up to Count steps; Shown is called for each
// record read with a shown result, Advance after each step (false = Stop
// pressed). Stops at the first result other than 0, at the first record with
// a link failure when asked, or when Advance says so. When the controller
// failed at the stop (not a bad checksum or date of a record it gave) the
// number returns to where that step started.
int TestViewerBase(TBaseRecordReader& reader, TViewerRecord& state, const TBaseTestOptions& options,
                   const std::function<void(const TViewerRecord&)>& shown, const std::function<bool()>& advance);
