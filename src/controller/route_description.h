#pragma once
// Readable texts of routes, variants and frames for the editors and tools:
// TOkvRoutes::DescribeRoute, TOkvRoutes::DescribeVariant (declared with the
// route model) and DescribeFrame, which recognises the request formats of the
// modems, switches, radio modems, Ethernet adapters and concentrators that
// routes talk to. Lines are separated by '\n'.
#include <array>
#include <string>

#include "controller/routes.h"

// Bit rates by speed code, bit/s.
inline constexpr std::array<int, 16> kRouteRates = {115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400,
                                                    1200,   600,   300,   150,   110,   100,  75,   50};
inline constexpr std::array<const char*, 4> kRouteFormatNames = {"8N1", "8O1", "8E1", "???"};
inline constexpr std::array<const char*, 3> kRouteHostNames = {"std", "M20x", "M23x"};

// Description of one frame's request. Quiet != 0 gives an empty text for a
// request that is not recognised (the editor's comment column), Quiet = 0
// its display text. A request that breaks off inside a field gives "???".
std::string DescribeFrame(const TFrameStore& Store, int Quiet);
