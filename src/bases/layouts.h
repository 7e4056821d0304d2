#pragma once
// The memory layout check: the areas each of the controller's three memories
// (RAM, EPROM, Flash) must hold for an image, each checked against the bounds
// of its memory and against every area placed before it, every violation a
// message. On request (Place) the optional EPROM areas of the image - the
// extended modem initialisation, the sender's frames and the block table -
// are laid out one after another behind the adapter and route area, and an
// analysis program in EPROM is kept from starting below them.
//
// Addresses and sizes are 64-bit: an archive base sums its adapters' areas and
// may be far larger than any memory, which must show as such.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/memory_layout.h"

class TOkv33042LKEprom;

struct TInterval {
  std::string Name;
  int64_t Start = 0;
  int64_t End = 0;  // inclusive
  void Init(const std::string& AName, int64_t AStart, int64_t AEnd) {
    Name = AName;
    Start = AStart;
    End = AEnd;
  }
};

// The areas of one memory in the order added, its bounds and its messages.
class TLayout {
 public:
  TLayout(int64_t Low, int64_t High) : Low(Low), High(High) {}

  // The area Start .. Start + Size - 1: its bounds, then a conflict with every
  // area added before it; it is added whatever was found. An area of no bytes
  // has only its start checked: it cannot overlap anything.
  void AddArea(const std::string& Name, int64_t Start, int64_t Size);
  // A base buffer: a start on a 256-byte page, below 0x8000 with its end; then
  // the area.
  void AddBuffer(const std::string& Name, int64_t Start, int64_t Size);
  bool HasErrors() const { return !Messages.empty(); }

  int64_t Low;
  int64_t High;
  std::vector<TInterval> Areas;
  std::vector<std::string> Messages;
};

class TLayouts {
 public:
  // RAM 0..0x1FFFF holding the system area, EPROM 0..0xFFFF, Flash 0..0xFFFFF.
  TLayouts();
  // Fills and checks the three layouts from Image; with Place also lays out
  // the optional EPROM areas of Image. True when no memory has a message.
  bool Build(TOkv33042LKEprom& Image, bool Place);
  // Appends the RAM, EPROM and Flash messages, in that order.
  void GetMessages(std::vector<std::string>& List) const;

  TLayout Ram;
  TLayout Eprom;
  TLayout Flash;
  std::vector<std::string> Messages;
};

// Where Image's edition keeps its adapter list: 1536 on LKX, 768 on LK.
int AdapterListAddress(const TOkv33042LKEprom& Image);

// Checks Image's layout. With Messages the messages are appended to it;
// without, they are shown in one message box, one per line. True when no
// memory has a message.
bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>* Messages, bool Place);

// The check the shell runs through its interface (installed by the start-up).
class TLayoutsCheck : public TMemoryLayoutCheck {
 public:
  bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) override;
};
