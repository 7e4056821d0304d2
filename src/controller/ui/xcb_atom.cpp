#include "controller/ui/xcb_atom.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include <xcb/xcb.h>

uint32_t XcbAtom(xcb_connection_t* Connection, const char* Name) {
  // An atom keeps its number for the server's life: asked once per
  // connection, not at every showing of every window.
  static std::mutex mutex;
  static std::map<std::pair<xcb_connection_t*, std::string>, xcb_atom_t> known;
  const std::pair<xcb_connection_t*, std::string> key{Connection, Name};
  {
    std::lock_guard lock(mutex);
    if (const auto at = known.find(key); at != known.end()) return at->second;
  }
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name),
                            nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  if (atom != XCB_ATOM_NONE) {
    std::lock_guard lock(mutex);
    known[key] = atom;
  }
  return atom;
}
