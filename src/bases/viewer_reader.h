#pragma once
// The base viewer's reads from the connected controller: the current record
// number (an archive adapter's own, or the base's) and single records, each
// inside the progress window counted by the bytes received.
#include <memory>
#include <string>

#include "bases/base_viewer.h"

class TAppProgress;
class TOkv33042LKX;

class TDeviceRecordReader : public TBaseRecordReader {
 public:
  TDeviceRecordReader(TOkv33042LKX& device, TAppProgress* progress) : device_(device), progress_(progress) {}
  // Each read first makes sure the controller keeps `base` as the image
  // describes it (ControllerHoldsBase); its refusal is the read's result.
  // Makes `base` the image's current base, then "93" (archive) or "83".
  int ReadCurrentNumber(int base, int adapter, int& number) override;
  // Makes `base` the image's current base, then "95" (archive) or the
  // extended record read; Raw is the record's bytes as hex text.
  int ReadRecord(int base, int adapter, int number, bool withProgress, std::unique_ptr<TOkvRecord>& record,
                 std::string& raw) override;

 private:
  bool IsArchive(int base) const;
  TOkv33042LKX& device_;
  TAppProgress* progress_;
};
