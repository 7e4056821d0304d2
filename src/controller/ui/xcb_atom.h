#pragma once
// The X server's number for an atom's name, asked of the window system's
// connection (the windows' own X11 talk: modal frames, close requests).
#include <cstdint>

struct xcb_connection_t;

// XCB_ATOM_NONE (0) when the server does not answer.
uint32_t XcbAtom(xcb_connection_t* Connection, const char* Name);
