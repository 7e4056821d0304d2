#pragma once
// Which base of the open configuration a suite device stands for. A device
// keeps the configuration image it was made from and one group per adapter of
// its base there; the configuration edition (both operations) and the group
// reorder decide by this one rule which base they carry its groups to, and
// ask or refuse before anything of the device is touched.
#include <string>

class TOkv33042LKEprom;
struct TChangeList;

enum class TDeviceBaseKind {
  Own,         // its base is in place: same number, type and schedule
  Changed,     // its base changed its type or schedule at its number: asked
  Renumbered,  // its base, of the same type and schedule, stands under another number: asked to follow it
  Moved,       // its base stands under another number and is polled otherwise: asked, naming both
  Refused,     // its base was removed, or its image does not use that base
};

struct TDeviceBase {
  TDeviceBaseKind Kind = TDeviceBaseKind::Own;
  // The base of the open configuration the device goes by (for Refused, its own number).
  int Base = -1;
  // Refused: why, in full. Asked: what changed, before the question itself.
  std::string Text;
  bool Asks() const {
    return Kind == TDeviceBaseKind::Changed || Kind == TDeviceBaseKind::Renumbered || Kind == TDeviceBaseKind::Moved;
  }
  bool Follows() const { return Kind == TDeviceBaseKind::Renumbered || Kind == TDeviceBaseKind::Moved; }
};

// The device made for base Base of Stored (the image it keeps) against
// Current. Every base of Stored is paired with a base of Current at once,
// the pairing that explains the new layout at the least cost (adapters
// gained or lost, a number, a schedule, a type; a base removed or inserted):
// a base is itself at its own number, polled alike, whatever became of its
// adapters, and anywhere else only where it keeps some of them. So a base
// renumbered and polled otherwise at once is still the base it was, and a
// removed base is paired with nothing: its device is refused, naming its
// base and what now stands at that number; it never follows into a base
// another stored base stands for. A device without groups has nothing to
// lose and goes by its own number.
TDeviceBase DecideDeviceBase(const TOkv33042LKEprom& Current, const TOkv33042LKEprom& Stored, int Base,
                             bool HasGroups);

// The question asked before a device is carried to D's base: what changed,
// whether to go on, and what it does to the device's groups. The edition
// tells that from the change list it built for that base (Changes); the
// reorder (Changes null) only moves groups, so they keep their data.
std::string DeviceBaseQuestion(const TDeviceBase& D, const TChangeList* Changes);
