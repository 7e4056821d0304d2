/*
 * Forwards the layout check to one program-wide checker held by plain pointer, so its owner must
 * remove it here before destroying it.
 */
#include "app/memory_layout.h"

namespace {
TMemoryLayoutCheck* installedCheck = nullptr;
}  // namespace

bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) {
  if (installedCheck == nullptr) return true;
  return installedCheck->CheckMemoryLayout(Image, Messages, Place);
}

void SetMemoryLayoutCheck(TMemoryLayoutCheck* Check) { installedCheck = Check; }

TMemoryLayoutCheck* MemoryLayoutCheck() { return installedCheck; }
