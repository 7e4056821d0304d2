#pragma once

namespace sim {

// How long a device under test waits for a reply the test expects. A reply
// that comes costs none of it, and on a loaded machine it may come seconds
// late; a test of a silence sets a short wait of its own right before it.
inline constexpr int kReplyTimeOutMs = 10000;

}  // namespace sim
