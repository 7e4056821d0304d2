#include "controller/ui/xcb_atom.h"

#include <cstdlib>
#include <cstring>

#include <xcb/xcb.h>

uint32_t XcbAtom(xcb_connection_t* Connection, const char* Name) {
  xcb_intern_atom_reply_t* reply =
      xcb_intern_atom_reply(Connection, xcb_intern_atom(Connection, 0, static_cast<uint16_t>(std::strlen(Name)), Name),
                            nullptr);
  const xcb_atom_t atom = reply != nullptr ? reply->atom : XCB_ATOM_NONE;
  std::free(reply);
  return atom;
}
