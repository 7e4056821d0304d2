#pragma once
// Clearing selection and the archive record test without a window: the bit
// string of the chosen adapters, the presence rows read from the controller
// in requests of 1024 records, and the layout of the red/green result grid.
#include <string>
#include <vector>

class TAppContext;
class TOkv33042LKX;

// ceil(N / 8) bytes for N adapters; bit n mod 8 of byte n div 8 for every chosen n.
std::string SelectionBitString(int adapterCount, const std::vector<int>& chosen);

// The progress window as the test drives it.
class TArchiveTestProgress {
 public:
  virtual ~TArchiveTestProgress() = default;
  virtual void Open(const std::string& caption, int steps) = 0;
  virtual void Step() = 0;
  virtual void Status(const std::string& text) = 0;
  virtual void Close() = 0;
};

struct TArchiveTestResult {
  std::vector<std::vector<bool>> Rows;
  // True: each row is one adapter of an archive base (in base order).
  bool PerAdapter = false;
};

inline constexpr int kPresenceChunk = 1024;

// One row of presence flags for base B: adapter A's archive depth when
// Archive, else the base's MaxRecords; requests of at most 1024 records.
// False at the first failed request (the flags read so far stay).
bool ReadRecordPresence(TOkv33042LKX& device, int base, int adapter, bool archive, bool perAdapter,
                        std::vector<bool>& row, TArchiveTestProgress* progress);

// Runs the test of base B; the controller's last result tells how it ended.
TArchiveTestResult TestArchive(TOkv33042LKX& device, int base, TArchiveTestProgress* progress);
// The test as the base menu runs it on the context's controller: first the
// controller is named as the base viewer names it (another controller than
// the open configuration's is said, a 3304.2LK or another generation
// refused, nothing of the test sent to it). False when that refused or
// failed (said); else the test ran and the controller's last result tells
// how it ended.
bool TestConnectedArchive(TAppContext& context, int base, TArchiveTestProgress* progress, TArchiveTestResult& result);

// Where record Record of result row Row lies in the controller's memory:
// "Прибор ..." with the adapter at that row's position (per-adapter mode) or
// "Запись №..." for the whole base; with ReadBytes the first min(size, 32)
// bytes read from there are appended as hex text.
std::string ArchiveCellDetails(TOkv33042LKX& device, int base, const TArchiveTestResult& result, int row, int record,
                               bool readBytes);

// The result grid: rows of the results laid out in `columns` cells, each
// followed by one empty grid row except the last.
class TArchiveGridLayout {
 public:
  void Build(const TArchiveTestResult& result, int columns);
  int Columns() const { return columns_; }
  int GridRows() const { return gridRows_; }
  // The record at a cell: Row and Record set and true, or false for a gap
  // or a cell beyond the results.
  bool CellAt(int gridRow, int column, int& row, int& record) const;

 private:
  int columns_ = 1;
  int gridRows_ = 0;
  std::vector<long long> firstGridRow_;  // first grid row of each result row
  std::vector<int> lengths_;
};
