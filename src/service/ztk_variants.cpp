/*
 * Turns the modem paths collected by the explorer into request and answer frames inside the route
 * variants of a controller image. The Make functions write the frames, FindPathFrames tells which
 * stored frames of a variant are path frames, and FillVariant joins the two by rewriting those
 * frames in place. CreateVariants runs this over the explorer's routes on a copy, adding routes
 * and variants where there are more paths than places. The copy takes the image's place after the
 * reference and size checks pass, so a refusal leaves the image's routes as they were.
 */
#include "service/ztk_variants.h"

#include <algorithm>
#include <memory>

#include "common/hex_text.h"
#include "controller/user_interface.h"
#include "controller/binary_framing.h"
#include "controller/value_codec.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "service/ztk_explorer.h"
#include "service/ztk_frames.h"

namespace {

std::string Lo(int n) { return std::string(1, static_cast<char>(n & 0xFF)); }
// Low byte first: 300 is 0x012C and becomes 2C 01.
std::string Wide(int n) { return std::string{static_cast<char>(n & 0xFF), static_cast<char>((n >> 8) & 0xFF)}; }

// Overwrites three fields and leaves the rest, so a frame taken from an existing variant keeps its
// speed, repeats and break settings.
void Fill(TOkvRouteFrame& Frame, const std::string& Request, const std::string& Answer, int Timeout) {
  Frame.Request = hex::FromBytes(Request);
  Frame.Answer = hex::FromBytes(Answer);
  Frame.Timeout = Timeout;
}

}  // namespace

std::vector<int> PathNumbers(const std::string& PathHex, int ModemType) {
  const std::string bytes = HexToBytes(PathHex);
  std::vector<int> path;
  const size_t width = TwoByteNumbers(ModemType) ? 2 : 1;
  // A leftover byte that cannot fill a number is dropped. 2C010500 reads as 300 and 5 with
  // two-byte numbers, and as 44, 1, 5 and 0 with one-byte numbers.
  for (size_t k = 0; k + width <= bytes.size(); k += width)
    path.push_back(width == 1 ? static_cast<uint8_t>(bytes[k])
                              : static_cast<uint8_t>(bytes[k]) | static_cast<uint8_t>(bytes[k + 1]) << 8);
  return path;
}

TOkvRouteFrame ZTKModelFrame(int ModemType) {
  struct TModel {
    int Speed, Timeout, Repeats, Break, Limiter, Interval;
  };
  static const TModel kModels[] = {{4, 30, 6, 0, 10, 0}, {5, 4, 3, 1, 255, 0}, {4, 30, 3, 1, 255, 0},
                                   {5, 10, 3, 2, 255, 1}};
  // The modem type is the row number, so the rows must stay in the order of the mt constants. A
  // type outside 0 to 3 takes the nearest end row.
  const TModel& m = kModels[std::clamp(ModemType, 0, 3)];
  TOkvRouteFrame frame;
  frame.SpeedCode = m.Speed;
  frame.Timeout = m.Timeout;
  frame.Repeats = m.Repeats;
  frame.BreakFrame = m.Break;
  frame.Limiter = m.Limiter;
  frame.IntervalCode = m.Interval;
  return frame;
}

// An empty path leaves the frame untouched. Path 0105 has two modems: the text is 01, 008A010000,
// 02, 0105, the answer /00010081 and the timeout (500 + 1100) / 50 = 32.
void MakeZtkPathFrame(const std::string& PathHex, TOkvRouteFrame& Connect) {
  const std::vector<int> path = PathNumbers(PathHex, mtZTK);
  if (path.empty()) return;
  const int n = static_cast<int>(path.size());
  const std::string p0 = hex::Byte(static_cast<uint8_t>(path.front()));
  Fill(Connect, ZtkTextFrame(p0 + "008A010000" + hex::Byte(static_cast<uint8_t>(n)) + PathHex), "/00" + p0 + "0081",
       (250 * n + 1100) / 50);
}

void MakeKwpdPathFrames(const std::string& PathHex, int DeviceId, bool OpenRootMode, TOkvRouteFrame& Connect,
                        TOkvRouteFrame& Disconnect) {
  const std::vector<int> path = PathNumbers(PathHex, mtKWPD);
  if (path.empty()) return;
  const int n = static_cast<int>(path.size());
  const std::string p0 = Lo(path.front()), d = Lo(DeviceId);
  // Three modems give (1200 + 1000) / 50 = 44, or 84 in open root mode.
  const int timeout = (400 * n + 1000) / 50 + (OpenRootMode ? 40 : 0);
  Fill(Connect, FrameBinaryRequest(p0 + d + std::string("\x12\x03\x05\xA8\x61\x05", 6) + Lo(n - 2) + HexToBytes(PathHex)),
       FrameBinaryRequest(d + p0 + std::string("\x00\x04", 2)), timeout);
  // The explicit lengths keep the zero bytes, at which a plain literal would end.
  Fill(Disconnect, FrameBinaryRequest(p0 + d + std::string("\x12\x82\x00\x00", 4)),
       FrameBinaryRequest(d + p0 + std::string("\x00\x06", 2)), timeout);
  Connect.IntervalCode = Disconnect.IntervalCode = 1;
}

// Two modems, 2C010500, give the lead number 2C 01, a count byte of 2 (modems, not bytes) and a
// timeout of (1600 + 1000) / 50 = 52. Opening and closing expect the same answer.
void MakeZtk3PathFrames(const std::string& PathHex, TOkvRouteFrame& Connect, TOkvRouteFrame& Disconnect) {
  const std::vector<int> path = PathNumbers(PathHex, mtZTKv3);
  if (path.empty()) return;
  const int n = static_cast<int>(path.size());
  const std::string p0 = Wide(path.front());
  const int timeout = (400 * 2 * n + 1000) / 50;
  const std::string answer = FrameBinaryRequest(std::string(2, '\0') + p0 + std::string(1, '\0'));
  Fill(Connect, FrameBinaryRequest(p0 + std::string("\x00\x00\x80\x05", 4) + Lo(n) + HexToBytes(PathHex)), answer,
       timeout);
  Fill(Disconnect, FrameBinaryRequest(p0 + std::string("\x00\x00\x85", 3)), answer, timeout);
  Connect.IntervalCode = Disconnect.IntervalCode = 1;
}

void MakeZtk4PathFrames(const std::string& PathHex, TOkvRouteFrame& Connect, TOkvRouteFrame& Disconnect) {
  const std::vector<int> path = PathNumbers(PathHex, mtZTK4);
  if (path.empty()) return;
  const int n = static_cast<int>(path.size());
  const int b = 2 * n;
  const std::string p0 = Wide(path.front());
  const int timeout = ((b - 1) * 1000 + 1500) / 50;
  // The length word covers the five bytes 00 82 05 1E N and the path. Two modems make b = 4, so it
  // is 9, sent as 09 00, and the timeout is (3 * 1000 + 1500) / 50 = 90.
  Fill(Connect, Ztk4Frame("\x02" + p0 + Wide(b + 5) + std::string("\x00\x82\x05\x1E", 4) + Lo(n) + HexToBytes(PathHex)),
       Ztk4Frame("\x82" + p0 + std::string("\x02\x00\x00\x00", 4)), timeout);
  Fill(Disconnect, Ztk4Frame("\x02" + p0 + std::string("\x02\x00\x01\x85", 4)),
       Ztk4Frame("\x82" + p0 + std::string("\x02\x00\x01\x00", 4)), timeout);
  Connect.IntervalCode = Disconnect.IntervalCode = 1;
}

namespace {

// Positions count from the start of the frame, with 1B 01 at 0 and 1 for the binary types, so a
// KWPD body has its modem number at 2, the device id at 3 and the command at 4. The size tests
// come first and keep the indexing in range.
bool IsConnectFrame(const std::string& b, int ModemType) {
  switch (ModemType) {
    case mtZTK: return b.size() > 23 && b[0] == '/' && b.compare(5, 2, "8A") == 0;
    case mtKWPD: return b.size() > 5 && b[0] == '\x1B' && b[4] == '\x12' && b[5] == '\x03';
    case mtZTKv3: return b.size() > 4 && b[0] == '\x1B' && b[4] == '\0';
    default: return !b.empty() && b[0] == '\x02';
  }
}

// For ZTK4 this is the same test as for Connect, so the list being searched is what tells an
// opening frame from a closing one.
bool IsDisconnectFrame(const std::string& b, int ModemType) {
  switch (ModemType) {
    case mtKWPD: return b.size() > 6 && b[0] == '\x1B' && b[4] == '\x12' && b[5] == '\x82';
    case mtZTKv3: return b.size() > 6 && b[0] == '\x1B' && b[6] == '\x85';
    case mtZTK4: return !b.empty() && b[0] == '\x02';
    default: return false;
  }
}

// The bytes whose positions tell a path frame: a framed binary request
// counts on its body with the escapes undone, since a doubled 1B in a modem
// number or the controller's id would shift every byte after it.
std::string MatchedBytes(const std::string& Stored) {
  // The two lead bytes are put back so that positions stay those of the stored frame. With modem
  // number 1B the stored KWPD frame runs 1B 01 1B 1B D 12, with 12 at 5; undone, it is at 4 as
  // expected. A frame that does not decode is matched as stored.
  if (Stored.rfind("\x1B\x01", 0) == 0)
    if (const auto frame = DecodeBinaryFrameAt(Stored, 0)) return Stored.substr(0, 2) + frame->Bytes;
  return Stored;
}

// Returns the place within List, not the frame's index in Frames. The first match wins, and an
// index without a frame is passed over.
int FindIn(const TIntArray& List, const TOkvRouteFrameList& Frames, int ModemType, bool Connect) {
  for (size_t k = 0; k < List.size(); ++k) {
    const TFrameStore* frame = Frames.GetFrame(List[k]);
    if (frame == nullptr) continue;
    const std::string bytes = MatchedBytes(HexToBytes(frame->Request));
    if (Connect ? IsConnectFrame(bytes, ModemType) : IsDisconnectFrame(bytes, ModemType)) return static_cast<int>(k);
  }
  return -1;
}

}  // namespace

TZTKPathFrames FindPathFrames(const TOkvRoute& Variant, const TOkvRouteFrameList& Frames, int ModemType) {
  TZTKPathFrames found;
  found.Connect = FindIn(Variant.Connect, Frames, ModemType, true);
  // ZTK has no closing frame, so its Disconnect stays -1.
  if (ModemType != mtZTK) found.Disconnect = FindIn(Variant.Disconnect, Frames, ModemType, false);
  return found;
}

// ------------------------------------------------------------ the variants

namespace {

void BuildFrames(int ModemType, const std::string& PathHex, int DeviceId, bool OpenRoot, TOkvRouteFrame& Connect,
                 TOkvRouteFrame& Disconnect) {
  switch (ModemType) {
    case mtZTK: MakeZtkPathFrame(PathHex, Connect); break;
    case mtKWPD: MakeKwpdPathFrames(PathHex, DeviceId, OpenRoot, Connect, Disconnect); break;
    case mtZTKv3: MakeZtk3PathFrames(PathHex, Connect, Disconnect); break;
    default: MakeZtk4PathFrames(PathHex, Connect, Disconnect); break;
  }
}

// Fills the path frames of a variant in place: those found, or the frames at
// the given positions of a variant made from the model frame. False without
// a Connect path frame.
bool FillVariant(TOkvRoute& Variant, TOkvRouteFrameList& Frames, int ModemType, const std::string& PathHex,
                 int DeviceId, bool OpenRoot, bool FromModel) {
  TZTKPathFrames at = FindPathFrames(Variant, Frames, ModemType);
  // A model frame is given no request to recognise it by, so its place is taken as the first of
  // each list.
  if (FromModel) at = {Variant.Connect.empty() ? -1 : 0, Variant.Disconnect.empty() ? -1 : 0};
  if (at.Connect < 0) return false;
  TFrameStore* connect = Frames.GetFrame(Variant.Connect[static_cast<size_t>(at.Connect)]);
  TFrameStore* disconnect =
      at.Disconnect >= 0 ? Frames.GetFrame(Variant.Disconnect[static_cast<size_t>(at.Disconnect)]) : nullptr;
  if (connect == nullptr) return false;
  TOkvRouteFrame opening = *connect;
  TOkvRouteFrame closing = disconnect != nullptr ? static_cast<TOkvRouteFrame>(*disconnect) : TOkvRouteFrame{};
  BuildFrames(ModemType, PathHex, DeviceId, OpenRoot, opening, closing);
  // Assigns the TOkvRouteFrame part alone, leaving what TFrameStore adds to it unchanged.
  static_cast<TOkvRouteFrame&>(*connect) = opening;
  if (disconnect != nullptr) static_cast<TOkvRouteFrame&>(*disconnect) = closing;
  return true;
}

// A variant on the extra port with the model frame as Connect (and Disconnect) frame.
TOkvRoute ModelVariant(TOkvRouteFrameList& Frames, int ModemType) {
  TOkvRoute variant;
  variant.Channel = 6;
  AddConnectFrame(variant, Frames.AddFrame(ZTKModelFrame(ModemType)));
  // A second AddFrame, not the same index twice, because opening and closing get different
  // requests.
  if (ModemType != mtZTK) variant.Disconnect.push_back(Frames.AddFrame(ZTKModelFrame(ModemType)));
  return variant;
}

}  // namespace

// Without an image nothing is done and the default outcome is returned. The explorer's entries and
// the image's routes change together near the end, after the checks.
TZTKVariantsOutcome TZTKExplorer::CreateVariants() {
  TZTKVariantsOutcome outcome;
  TOkv33042LKXEprom* eprom = device_ != nullptr ? device_->Eprom() : nullptr;
  if (eprom == nullptr) return outcome;
  // The routes are filled on a copy that replaces the image's only when it fits.
  std::unique_ptr<TOkvRoutes> routes =
      eprom->Routes ? TOkvRoutes::CreateCopy(*eprom->Routes) : std::make_unique<TOkvRoutes>(0x8000, true);
  std::vector<int> imageRoutes;
  const int deviceId = device_->DeviceId();
  for (int e = 0; e < Routes.Count(); ++e) {
    const TZTKRoute& entry = *Routes.Route(e);
    int r = entry.ImageRoute;
    // Pushed before the entry can be skipped, so that position e here stays the position of the
    // entry in Routes.
    imageRoutes.push_back(r);
    // -1 marks an entry with no image route yet; a number past the copy's routes points nowhere
    // and is passed over.
    if (entry.Count() == 0 || r < -1 || r >= routes->Count()) continue;
    bool fromNothing = false;
    if (r == -1) {
      r = routes->AddRoute();
      imageRoutes.back() = r;
      TOkvRoute& first = routes->Routes[static_cast<size_t>(r)].Variants.front();
      // The very first route has nothing to copy from and starts from the model frame. Later ones
      // copy the first variant of route 0, which brings its channel and other frames along.
      if (r == 0) {
        first = ModelVariant(routes->Frames, ModemType);
        fromNothing = true;
      } else {
        CopyRouteVariant(routes->Routes[0].Variants.front(), first, &routes->Frames);
      }
    }
    auto& variants = routes->Routes[static_cast<size_t>(r)].Variants;
    for (int k = 0; k < entry.Count(); ++k) {
      const std::string& path = entry.Variants[static_cast<size_t>(k)].Path;
      // Path k goes into variant k while there is one. With two variants and four paths, 0 and 1
      // are refilled and 2 and 3 are added; variants beyond the paths stay as they are.
      if (k < static_cast<int>(variants.size())) {
        if (!FillVariant(variants[static_cast<size_t>(k)], routes->Frames, ModemType, path, deviceId, OpenRootMode,
                         fromNothing && k == 0))
          ++outcome.Skipped;
        continue;
      }
      const bool fromModel = variants.empty();
      TOkvRoute added;
      if (fromModel)
        added = ModelVariant(routes->Frames, ModemType);
      else
        CopyRouteVariant(variants.back(), added, &routes->Frames);
      if (!FillVariant(added, routes->Frames, ModemType, path, deviceId, OpenRootMode, fromModel)) {
        // The copied frames go with the variant that is not made.
        for (const TIntArray* list : {&added.Connect, &added.Disconnect, &added.Break})
          for (int index : *list) routes->Frames.MarkDeleted(index);
        ++outcome.Skipped;
        continue;
      }
      // Must run before push_back, while variants.back() is still the preceding variant whose
      // frame count gives the shift.
      if (ModemType != mtZTK && !variants.empty())
        ShiftBreakNumbers(added, VariantFrameCount(variants.back()), routes->Frames);
      variants.push_back(std::move(added));
    }
  }
  // The area must fit behind the adapter list of the 64 KiB image.
  routes->WideCount = true;
  // Existing routes keep their address. Otherwise the area starts one byte past the 32-byte
  // adapter records: three adapters put it at the list address + 97.
  routes->BaseAddress = eprom->Routes ? eprom->Routes->BaseAddress
                                      : kLKXAdapterListAddress + 32 * static_cast<int>(eprom->Adapters.size()) + 1;
  routes->AreaSize(true);
  // Two hex digits per image byte. The trial save writes here, so a failure part way leaves the
  // image alone.
  std::string scratch(2 * static_cast<size_t>(kLKXImageSize), '0');
  const auto message = [this](const std::string& text) { Message(text); };
  // A route past the frame references its descriptor numbers is named, with
  // the limit as the route editor states it.
  for (int r = 0; r < routes->Count(); ++r) {
    const std::string refusal = RouteReferencesRefusal(routes->Routes[static_cast<size_t>(r)].Variants, 0);
    if (refusal.empty()) continue;
    outcome.Fits = false;
    message("Маршрут " + std::to_string(r + 1) +
            " с новыми вариантами не помещается в образ конфигурации: варианты не созданы. " + refusal);
    return outcome;
  }
  if (routes->Count() > 0 && !routes->SaveToImage(scratch)) {
    outcome.Fits = false;
    message("Маршруты с новыми вариантами не помещаются в образ конфигурации: варианты не созданы");
    return outcome;
  }
  // The point of no return: earlier exits drop the copy, and after the move routes is empty and
  // must not be used.
  eprom->Routes = std::move(routes);
  // The route area grew over where the optional areas lay.
  PlaceOptionalAreas(*eprom, kLKXAdapterListAddress, false);
  for (int e = 0; e < Routes.Count(); ++e) Routes.Route(e)->ImageRoute = imageRoutes[static_cast<size_t>(e)];
  outcome.Applied = true;
  if (OnImageChanged) OnImageChanged();
  if (outcome.Skipped > 0)
    message("Пропущено путей: " + std::to_string(outcome.Skipped) +
            " (в варианте маршрута нет подходящего кадра пути)");
  return outcome;
}
