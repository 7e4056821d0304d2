#pragma once
// Route frames in the layouts the route variants of the radio explorer are
// written in, and a helper that puts them into an image's routes: the input
// of the explorer's model and path tests.
#include <memory>
#include <string>
#include <vector>

#include "common/hex_text.h"
#include "controller/binary_framing.h"
#include "controller/routes.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "service/ztk_frames.h"

namespace ztktest {

inline std::string Lo(int n) { return std::string(1, static_cast<char>(n & 0xFF)); }
inline std::string Wide(int n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)}; }

// "/" P0 "00" "8A010000" N path "!" sum CR LF, as characters.
inline std::string ZtkRouteFrame(const std::vector<int>& Path) {
  return ZtkTextFrame(hex::Byte(static_cast<uint8_t>(Path.front())) + "008A010000" +
                      hex::Byte(static_cast<uint8_t>(Path.size())) + hex::FromBytes(PathBytes(Path, false)));
}
inline std::string KwpdRouteFrame(const std::vector<int>& Path, int D = 1) {
  return FrameBinaryRequest(Lo(Path.front()) + Lo(D) + std::string("\x12\x03\x05\xA8\x61\x05", 6) +
                            Lo(static_cast<int>(Path.size()) - 2) + PathBytes(Path, false));
}
inline std::string Ztk3RouteFrame(const std::vector<int>& Path) {
  return FrameBinaryRequest(Wide(Path.front()) + std::string("\x00\x00\x80\x05", 4) +
                            Lo(static_cast<int>(Path.size())) + PathBytes(Path, true));
}
inline std::string Ztk4RouteFrame(const std::vector<int>& Path) {
  const int b = 2 * static_cast<int>(Path.size());
  return Ztk4Frame("\x02" + Wide(Path.front()) + Wide(b + 5) + std::string("\x00\x82\x05\x1E", 4) +
                   Lo(static_cast<int>(Path.size())) + PathBytes(Path, true));
}
inline std::string KwpdResetFrame(int Modem, int S = 1) { return FrameBinaryRequest(Lo(Modem) + Lo(S) + "\xE3"); }

// A frame of a route: its request and expected answer as bytes.
struct TFrameBytes {
  std::string Request;
  std::string Answer;
  int Timeout = 20;
};

// Appends a variant to route R of the image (routes and route made as needed).
inline void AddVariant(TOkv33042LKXEprom& Eprom, int R, const std::vector<TFrameBytes>& Connect, int Channel = 6,
                       int SpeedCode = 5) {
  if (!Eprom.Routes) Eprom.Routes = std::make_unique<TOkvRoutes>(0x8000, true);
  TOkvRoutes& routes = *Eprom.Routes;
  while (routes.Count() <= R) {
    routes.AddRoute();
    routes.Routes.back().Variants.clear();
  }
  TOkvRoute variant;
  variant.Channel = Channel;
  for (const TFrameBytes& bytes : Connect) {
    TOkvRouteFrame frame;
    frame.SpeedCode = SpeedCode;
    frame.Timeout = bytes.Timeout;
    frame.Limiter = 255;
    frame.Request = hex::FromBytes(bytes.Request);
    frame.Answer = hex::FromBytes(bytes.Answer);
    AddConnectFrame(variant, routes.Frames.AddFrame(frame));
  }
  routes.Routes[static_cast<size_t>(R)].Variants.push_back(variant);
}

inline void AddVariant(TOkv33042LKXEprom& Eprom, int R, const std::vector<std::string>& Requests, int Channel = 6,
                       int SpeedCode = 5) {
  std::vector<TFrameBytes> frames;
  for (const std::string& r : Requests) frames.push_back({r, "", 20});
  AddVariant(Eprom, R, frames, Channel, SpeedCode);
}

}  // namespace ztktest
