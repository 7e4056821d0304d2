#pragma once
// The last guard of every write and save: the built text, parsed back into a
// fresh object, must show the user what the model holds. Whatever a build
// step could not store (a value past its field, an area the read drops, a
// record the read takes another way) then refuses the write or the save with
// its name instead of being lost on the controller or on disk.
#include <string>

class TOkv33042LKEprom;

// "" when Back (the built image read back) shows every field the user sees of
// Model alike, in the form the image stores it (an age limit of count 0 is
// no limit whatever its unit), each table of a base (its descriptor, poll-time
// range, sender row and block-table entry) with the base in the slot the build
// packs it into; else the first field that differs, named in its window's
// words and units: "база 2: количество записей 70000, читается 4464". Lk: the
// LK edition, which also keeps the gateways' time-out and retries and an ASDU.
std::string ReadBackDifference(const TOkv33042LKEprom& Model, const TOkv33042LKEprom& Back, bool Lk);

// Whether Edited holds the devices Opened holds, as the image keeps them:
// each adapter's record, its comment, and the routes with their frames. A
// window that edits a copy of the devices asks it before it drops the copy.
bool SameDevices(const TOkv33042LKEprom& Opened, const TOkv33042LKEprom& Edited);

// The refusal of a build whose image reads back otherwise.
inline std::string ReadBackRefusal(const std::string& Difference) {
  return "Образ конфигурации читается иначе, чем задано: " + Difference;
}
