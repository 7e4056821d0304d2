#pragma once
// The image build against the configuration model as a property: a generated
// LKX model (every adapter type, random link settings, channels, gateways and
// coprocessors, routes, modem initialisation, sender, analysis program) goes
// through the editing operations the scheme editor offers (channel list, drop,
// retype, duplicate, delete, coprocessor) and through edits that take its
// areas to and past their limits (frame references of a route and of the
// modem initialisation, sender frames, program length in 5-byte units). Then
// it is built and read back: the build either refuses with a message, and the
// model really holds something past a limit, or every field the user sees
// comes back equal. The limits are counted here from the stored form, not
// through the program's own checks.
#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "controller/area_models.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_tree.h"

namespace image_property {

using lk_images::Pick;

// Connect references of one variant counted for a route's running byte.
inline int References(const TOkvRouteWithVariants& Route) {
  int n = 0;
  for (const TOkvRoute& v : Route.Variants)
    n += static_cast<int>(v.Connect.size() + v.Disconnect.size() + v.Break.size());
  return n;
}

inline size_t StoredBytes(const std::string& Hex, size_t Limit) { return std::min(Hex.size() / 2, Limit); }

// The frames block as a controller lays it out: 76 bytes of schedules and
// tables, then per frame a 2-byte table entry, 9 bytes of fields and the
// command (at most 128 bytes) and answer (at most 64).
inline int SenderFramesLength(const TOkvSender& S) {
  size_t n = 76;
  for (const TOkvSenderFrames* section : {&S.ConnectFrames, &S.SendFrames, &S.DisconnectFrames, &S.BreakFrames})
    for (const TOkvSenderFrame& f : *section) n += 11 + StoredBytes(f.Request, 128) + StoredBytes(f.Answer, 64);
  return static_cast<int>(n);
}

// True when the model holds what its stored form cannot.
inline bool PastALimit(const TOkv33042LKXEprom& E) {
  if (E.Routes) {
    if (E.Routes->Count() > 1024) return true;
    for (const TOkvRouteWithVariants& r : E.Routes->Routes)
      if (References(r) > 255) return true;
  }
  if (E.ExtendedModemInit && E.ModemInitArea) {
    size_t n = 0;
    for (const TModemInitVariant& v : E.ModemInitArea->Variants) n += v.Frames.size();
    if (n > 255) return true;
  }
  if (E.Sender.PeriodCount > 0 && SenderFramesLength(E.Sender) > 8192) return true;
  const TProgrammDesc& p = E.ProgramDesc;
  return (p.MemoryKind == kMemFlash || p.MemoryKind == kMemEprom) && p.ProgramSize > 0 && p.ProgramSize % 5 != 0;
}

// One editing operation of the scheme editor or of the area editors, at random.
inline void Edit(TOkv33042LKXEprom& E, std::mt19937& rng) {
  const int count = static_cast<int>(E.Adapters.size());
  const int routes = E.Routes ? E.Routes->Count() : 0;
  const int n = count > 0 ? Pick(rng, 0, count - 1) : -1;
  TOkv33042SeriesAdapter* a = n >= 0 ? E.GetSeriesAdapter(n) : nullptr;
  static constexpr int kChannels[] = {0, 1, 2, 6, 7};
  switch (Pick(rng, 0, 9)) {
    case 0: {  // "Канал №": refused for a gateway the new channel cannot keep
      const int channel = kChannels[Pick(rng, 0, 4)];
      if (a && a->Route < 0 && a->GatewayAddress <= MaxGatewayAddress(channel)) SetAdaptersChannel(E, {n}, channel);
      return;
    }
    case 1: {  // a drop on a channel, a gateway or a route node
      if (!a) return;
      TDropDestination to;
      to.Channel = kChannels[Pick(rng, 0, 4)];
      if (Pick(rng, 0, 1) == 1) to.Gateway = Pick(rng, 1, MaxGatewayAddress(to.Channel));
      if (routes > 0 && Pick(rng, 0, 2) == 0) to.Route = Pick(rng, 0, routes - 1);
      MoveAdapter(E, *a, to);
      return;
    }
    case 2:  // "номер сопроцессора", enabled off channels 6 and 7
      if (a && a->Route < 0 && a->Channel != 6 && a->Channel != 7) a->Coprocessor = Pick(rng, 0, 2);
      return;
    case 3:
      if (a) RetypeAdapter(E, n, Pick(rng, 1, kAdapterTypeCount));
      return;
    case 4:
      if (a && FreeAdapterPlaces(E) > 0) CloneAdapter(E, n, CloneStartAddress(*a) + 1, Pick(rng, 1, 3));
      return;
    case 5:
      if (a) DeleteAdapter(E, n);
      return;
    case 6: {  // a route's frame references to around the limit
      if (routes == 0) return;
      TOkvRouteWithVariants& r = E.Routes->Routes[static_cast<size_t>(Pick(rng, 0, routes - 1))];
      if (r.Variants.empty()) r.Variants.emplace_back();
      for (int target = Pick(rng, 250, 258); References(r) < target;) {
        TOkvRouteFrame f;
        f.Request = lk_images::RandomHexBytes(rng, Pick(rng, 1, 3));
        AddConnectFrame(r.Variants.back(), E.Routes->Frames.AddFrame(f));
      }
      return;
    }
    case 7: {  // modem initialisation references to around the limit
      if (!E.ExtendedModemInit || !E.ModemInitArea || E.ModemInitArea->Variants.empty()) return;
      auto& variants = E.ModemInitArea->Variants;
      size_t total = 0;
      for (const TModemInitVariant& v : variants) total += v.Frames.size();
      for (size_t target = static_cast<size_t>(Pick(rng, 250, 258)); total < target; ++total) {
        TModemInitFrameStore f;
        f.Request = "41";
        variants.back().Frames.push_back(E.ModemInitArea->Frames.AddFrame(f));
      }
      return;
    }
    case 8: {  // sender frames to around 8192 bytes
      if (E.Sender.PeriodCount == 0) return;
      E.Sender.BreakFrames.clear();
      while (SenderFramesLength(E.Sender) < 8192 - 203 * 2) {
        TOkvSenderFrame f;
        f.Request = std::string(256, 'C');
        f.Answer = std::string(128, 'D');
        E.Sender.BreakFrames.push_back(f);
      }
      for (int k = Pick(rng, 0, 4); k > 0; --k) E.Sender.BreakFrames.push_back(E.Sender.BreakFrames.back());
      return;
    }
    default: {  // a program code of any length
      TProgrammDesc& p = E.ProgramDesc;
      p.MemoryKind = Pick(rng, 1, 2);
      p.ProgramSize = Pick(rng, 1, 1500);
      p.ProgramAddress = p.MemoryKind == kMemEprom ? lkx_images::kProgramAt : Pick(rng, 0, 0xFFFF);
      p.ProgramText = p.MemoryKind == kMemEprom ? lk_images::RandomHexBytes(rng, p.ProgramSize) : std::string();
      return;
    }
  }
}

// What the user sees of adapter n, as text for a comparison that names it.
inline std::string Shown(const TOkv33042SeriesAdapter& A) {
  std::string s = "type " + std::to_string(A.TypeCode()) + " addr " + std::to_string(A.NetAddr) + " channel " +
                  std::to_string(A.Channel) + " route " + std::to_string(A.Route) + " speed " +
                  std::to_string(A.Speed) + " format " + std::to_string(A.FrameFormat) + " interface " +
                  std::to_string(A.InterfaceKind) + " retries " + std::to_string(A.Retries) + " timeout " +
                  std::to_string(A.Timeout) + " settings " + A.Settings() + " mask " +
                  std::to_string(A.GetParameterMask() & ((uint64_t{1} << 40) - 1));
  if (A.Route < 0)
    s += " gateway " + std::to_string(A.GatewayAddress) + " gate type " + std::to_string(A.GateType) +
         " coprocessor " + std::to_string(A.Channel == 6 ? 0 : A.Coprocessor);
  return s;
}

// "" when the property holds for the model of this seed, else what broke it.
inline std::string Check(uint32_t Seed) {
  std::mt19937 rng(Seed);
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  lkx_images::TLKXImageShape shape;
  shape.Adapters = Pick(rng, 0, 40);
  shape.Routes = shape.Adapters == 0 ? 0 : Pick(rng, 0, 1) == 0 ? Pick(rng, 1, 6) : Pick(rng, 1, 1024);
  lkx_images::FillRandomLKX(e, rng, shape);
  // A routed adapter stands on its route's channel, as the editor puts it.
  for (auto& entry : e.Adapters)
    if (auto* a = dynamic_cast<TOkv33042SeriesAdapter*>(entry.get()); a && a->Route >= 0)
      a->Channel = static_cast<uint8_t>(std::max(RouteChannel(e, a->Route), 0));
  for (int k = Pick(rng, 0, 10); k > 0; --k) Edit(e, rng);

  const bool past = PastALimit(e);
  std::string text;
  device.BuildImage(text);
  const std::string result = device.LastResult().Text;
  if (text.empty()) {
    if (!past) return "refused a model within every limit: " + result;
    if (result.empty() || result == "OK") return "refused without a message";
    return {};
  }
  if (past) return "built a model past a limit";

  TOkv33042LKX read;
  read.ParseImage(text, 0);
  if (read.LastResult().Code != 0) return "read back failed: " + read.LastResult().Text;
  const TOkv33042LKXEprom& b = *read.Eprom();
  if (b.Adapters.size() != e.Adapters.size())
    return "adapters " + std::to_string(e.Adapters.size()) + " came back as " + std::to_string(b.Adapters.size());
  for (size_t i = 0; i < e.Adapters.size(); ++i) {
    const auto* x = e.GetSeriesAdapter(static_cast<int>(i));
    const auto* y = b.GetSeriesAdapter(static_cast<int>(i));
    if (!x || !y) continue;
    if (Shown(*x) != Shown(*y)) return "adapter " + std::to_string(i) + ": " + Shown(*x) + " came back as " + Shown(*y);
  }
  const int routes = e.Routes ? e.Routes->Count() : 0;
  if ((b.Routes ? b.Routes->Count() : 0) != routes) return "routes did not come back";
  for (int r = 0; r < routes; ++r)
    if (References(b.Routes->Routes[static_cast<size_t>(r)]) != References(e.Routes->Routes[static_cast<size_t>(r)]))
      return "route " + std::to_string(r + 1) + " lost frame references";
  if (b.ExtendedModemInit != e.ExtendedModemInit) return "the extended modem initialisation did not come back";
  if (e.ExtendedModemInit && b.ModemInitArea->Variants.size() != e.ModemInitArea->Variants.size())
    return "modem initialisation variants did not come back";
  if ((b.Sender.PeriodCount > 0) != (e.Sender.PeriodCount > 0) ||
      b.Sender.BreakFrames.size() != e.Sender.BreakFrames.size())
    return "the sender did not come back";
  if (b.ProgramDesc.MemoryKind != e.ProgramDesc.MemoryKind || b.ProgramDesc.ProgramSize != e.ProgramDesc.ProgramSize)
    return "the analysis program descriptor did not come back";
  return {};
}

}  // namespace image_property
