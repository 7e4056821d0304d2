#pragma once
// The memory layout check: the areas each of the controller's three memories
// (RAM, EPROM, Flash) must hold for an image, each checked against the bounds
// of its memory and against every area placed before it, every violation a
// message. On request (Place) the optional EPROM areas of the image - the
// extended modem initialisation, the sender's frames and the block table -
// are laid out one after another behind the adapter and route area, and an
// analysis program in EPROM is kept from starting below them.
// The EPROM areas are the ones the image build writes (editions/image_areas.h),
// where the build puts them.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/memory_layout.h"
#include "editions/image_areas.h"

class TOkv33042LKEprom;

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

// The end of the used configuration image in EPROM: where its areas end now
// or once "Подтвердить" lays the optional ones out behind the list, whichever
// lies further. No EPROM base starts below it.
int64_t PlacedImageEnd(const TOkv33042LKEprom& Image);

// Placing base B: the first start from From on where its memory size lies
// clear of every other area the layout check puts in the base's memory (the
// image's areas as "Подтвердить" lays them out, the system area, the buffers,
// the analysis program's areas and the other bases) and inside that memory;
// -1 when there is none. The bases in Ignore (bit b for base b) do not count.
int64_t FreeBaseStart(const TOkv33042LKEprom& Image, int B, int64_t From, uint8_t Ignore = 0);
// The first 256-byte page from 0x1400 on where base B's buffer lies clear of
// every other RAM area and ends below 0x8000; -1 when there is none.
int64_t FreeBufferStart(const TOkv33042LKEprom& Image, int B);
// Base B in use lies inside its memory and clear of every other area there
// (the bases in Ignore, bit b for base b, aside).
bool BaseLiesClear(const TOkv33042LKEprom& Image, int B, uint8_t Ignore = 0);
// A base PlaceEpromBases moved: its index and its start before and after.
struct TBaseMove {
  int Base = 0;
  int From = 0;
  int To = 0;
};
// The EPROM bases in use, lowest first: one that lies below the image's end,
// on one of its areas or on a base kept before it moves to the first free
// start behind the image's end; the others stay. Returns the moves made.
std::vector<TBaseMove> PlaceEpromBases(TOkv33042LKEprom& Image);
// What the user is told of bases moved for him: from where to where, and
// that the records the controller keeps in them are lost with the next
// write. "" for no move.
std::string BaseMovesText(const std::vector<TBaseMove>& Moves);

// Checks Image's layout. With Messages the messages are appended to it;
// without, they are shown in one message box, one per line. True when no
// memory has a message.
bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>* Messages, bool Place);

// The check the shell runs through its interface (installed by the start-up).
// Placing, it also moves the EPROM bases as automatic placement does
// (PlaceEpromBases) before it lays the optional areas out.
class TLayoutsCheck : public TMemoryLayoutCheck {
 public:
  bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) override;
};
