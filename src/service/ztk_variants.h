#pragma once
// Route frames made from the radio explorer's paths: the Connect frame that
// has the controller send a path request and check its answer, and for KWPD,
// ZTKv3 and ZTK4 the Disconnect frame that closes the path. Requests and
// answers are hex text of the frame bytes (of the characters for ZTK).
//   ZTK    "/" P0 "00" "8A010000" N path "!" sum CR LF   answer "/00" P0 "0081"
//   KWPD   P0 D 12 03 05 A8 61 05 N-2 path (escaped)      answer D P0 00 04
//          close P0 D 12 82 00 00                          answer D P0 00 06
//   ZTKv3  P0 00 00 80 05 N path (escaped)                 answer 00 00 P0 00
//          close P0 00 00 85                               answer 00 00 P0 00
//   ZTK4   02 P0 B+5 00 00 82 05 1E N path CRC            answer 82 P0 02 00 00 00 CRC
//          close 02 P0 02 00 01 85 CRC                     answer 82 P0 02 00 01 00 CRC
// N modems, B path bytes; numbers of ZTKv3 and ZTK4 are two bytes, low first.
#include <string>
#include <vector>

#include "controller/routes.h"

// The path's numbers from its hex text (two or four digits per modem).
std::vector<int> PathNumbers(const std::string& PathHex, int ModemType);

// The model frame a route made from nothing starts with.
TOkvRouteFrame ZTKModelFrame(int ModemType);

void MakeZtkPathFrame(const std::string& PathHex, TOkvRouteFrame& Connect);
void MakeKwpdPathFrames(const std::string& PathHex, int DeviceId, bool OpenRootMode, TOkvRouteFrame& Connect,
                        TOkvRouteFrame& Disconnect);
void MakeZtk3PathFrames(const std::string& PathHex, TOkvRouteFrame& Connect, TOkvRouteFrame& Disconnect);
void MakeZtk4PathFrames(const std::string& PathHex, TOkvRouteFrame& Connect, TOkvRouteFrame& Disconnect);

// The positions in the variant's Connect and Disconnect lists of its path
// frames (-1 when none matches).
struct TZTKPathFrames {
  int Connect = -1;
  int Disconnect = -1;
};
TZTKPathFrames FindPathFrames(const TOkvRoute& Variant, const TOkvRouteFrameList& Frames, int ModemType);
