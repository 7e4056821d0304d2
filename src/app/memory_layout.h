#pragma once
// The memory layout check of the archive bases: whether the bases, buffers
// and optional areas of an image fit the controller's RAM, EPROM and Flash
// without overlapping. The check itself belongs to the archive base tools;
// the shell reaches it only through this interface, so it runs the same way
// whichever checker the program installs.
#include <string>
#include <vector>

class TOkv33042LKEprom;

class TMemoryLayoutCheck {
 public:
  virtual ~TMemoryLayoutCheck() = default;
  // Adds the messages of the RAM, EPROM and Flash layouts, in that order, to
  // Messages; true when no memory has a message. With Place set the check also
  // places the optional EPROM areas of Image itself, and moves the EPROM
  // bases that lie below them or over them behind them.
  virtual bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) = 0;
};

// Runs the installed checker. Without one (the archive base tools are not part
// of this build) no memory has a message and the image is left as it is.
bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place);
// Installs the checker; nullptr removes it. The caller keeps ownership.
void SetMemoryLayoutCheck(TMemoryLayoutCheck* Check);
TMemoryLayoutCheck* MemoryLayoutCheck();
