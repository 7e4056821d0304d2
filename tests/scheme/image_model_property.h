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
//
// The edits include those of the base settings dialog, the sender's base grid
// and the modem settings that once refused sound configurations or changed
// them unseen: a base set to "Не используется" between bases in use (the
// build moves the later ones up, each with its poll-time range, sender row
// and block-table entry), "Блокировка по времени" ticked and unticked on
// images with gaps in the block table and entries two bases share (as a read
// gives them), age limits of count 0 with a unit, and the extended modem
// initialisation switched off.
//
// Three more classes of loss are generated beside it: two images parsed in
// turn into one object (the second must come out as it does parsed fresh, a
// refused one must leave the first whole); areas grown to every address end,
// past the header's EPROM size and over one another by one byte (refused
// naming an area, or read back equal); and random edits, the route editor's
// among them (frames put in, deleted, dragged or copied anywhere, variants
// added, moved or deleted, extensions given or taken, copied to the frames
// or not), built, parsed and built again: the same routes and modem
// initialisation, frame by frame, and the same bytes (the build is a fixed
// point).
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "bases/base_rules.h"
#include "controller/area_models.h"
#include "editions/image_areas.h"
#include "editions/image_readback.h"
#include "editions/lkx_image_generator.h"
#include "editions/okv33042_lkx.h"
#include "scheme/adapter_ops.h"
#include "scheme/scheme_tree.h"
#include "scripts/frame_trees.h"
#include "scripts/modem_settings.h"
#include "scripts/route_editor.h"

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
  // A base kept in the EPROM ends inside it: a clone or a retype that adds
  // to an archive base there can take it past the end.
  const int64_t eprom = int64_t{E.EpromSizeKB} * 1024;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& d = E.Bases[static_cast<size_t>(b)];
    if (d.DatabaseType == kBaseUnused || d.MemoryKind != kMemEprom || d.MaxRecords <= 0) continue;
    if (d.StartAddress < 0 || d.StartAddress >= eprom || d.StartAddress + E.GetBaseMemorySize(b) > eprom) return true;
  }
  const TProgrammDesc& p = E.ProgramDesc;
  return (p.MemoryKind == kMemFlash || p.MemoryKind == kMemEprom) && p.ProgramSize > 0 && p.ProgramSize % 5 != 0;
}

// A base in use at random, -1 when none is; Later: one with a base in use after it.
inline int UsedBase(const TOkv33042LKEprom& E, std::mt19937& rng, bool Later = false) {
  std::vector<int> used;
  for (int b = 0; b < kLKBaseCount; ++b)
    if (E.Bases[static_cast<size_t>(b)].DatabaseType != kBaseUnused) used.push_back(b);
  if (Later && !used.empty()) used.pop_back();
  return used.empty() ? -1 : used[static_cast<size_t>(Pick(rng, 0, static_cast<int>(used.size()) - 1))];
}

// One edit of the base settings dialog on base B, through its rules on a copy
// that then becomes the image, as "Подтвердить" leaves it (its bases packed).
inline void EditBase(TOkv33042LKXEprom& E, int B, const std::function<void(TBaseRules&)>& Act) {
  TBaseRules rules(E);
  rules.SelectBase(B);
  Act(rules);
  rules.Confirm();
  E.Assign(rules.Image());
}

// Block-table entries as a read may give them: an entry no base uses before
// the one a base names, or one entry two bases share.
inline void ReadBlockTableShapes(TOkv33042LKXEprom& E, std::mt19937& rng) {
  const int b = UsedBase(E, rng);
  if (b < 0) return;
  TDatabaseDesc& d = E.Bases[static_cast<size_t>(b)];
  const int other = UsedBase(E, rng);
  if (Pick(rng, 0, 1) == 0 && other >= 0 && other != b && E.Bases[static_cast<size_t>(other)].UseBlockTable) {
    d.UseBlockTable = true;
    d.BlockTableIndex = E.Bases[static_cast<size_t>(other)].BlockTableIndex;
  } else if (E.MaxBlockTableIndex < 6) {
    E.BlockTable.resize(static_cast<size_t>(E.MaxBlockTableIndex + 3));
    E.BlockTable.back() = {Pick(rng, 0, 3), static_cast<uint8_t>(Pick(rng, 0, 63)), static_cast<uint8_t>(Pick(rng, 0, 255)),
                           static_cast<uint8_t>(Pick(rng, 0, 255)), static_cast<uint8_t>(Pick(rng, 0, 255))};
    d.UseBlockTable = true;
    d.BlockTableIndex = static_cast<int>(E.BlockTable.size()) - 1;
  }
  E.MaxBlockTableIndex = std::max(E.MaxBlockTableIndex, d.UseBlockTable ? d.BlockTableIndex : -1);
}

// One edit of the dialogs that keep the bases' tables, at random.
inline void EditBaseTables(TOkv33042LKXEprom& E, std::mt19937& rng) {
  switch (Pick(rng, 0, 4)) {
    case 0:  // "Не используется" for a base with a base in use after it
      if (const int b = UsedBase(E, rng, true); b >= 0) EditBase(E, b, [](TBaseRules& r) { r.SetBaseType(kBaseUnused); });
      return;
    case 1:  // "Блокировка по времени" ticked or unticked
      if (const int b = UsedBase(E, rng); b >= 0)
        EditBase(E, b, [](TBaseRules& r) { r.SetBlockByTable(!r.Desc().UseBlockTable); });
      return;
    case 2:
      ReadBlockTableShapes(E, rng);
      return;
    case 3: {  // "Огр" 0 under any "период", typed or a limit taken back
      TOkvSenderAgeLimit& limit = E.Sender.AgeLimits[static_cast<size_t>(Pick(rng, 0, kLKBaseCount - 1))];
      limit.Kind = Pick(rng, 0, 3);
      limit.Count = 0;
      return;
    }
    default: {  // "простая" confirmed in the modem settings, a line typed
      TModemSettingsValues v = ModemSettingsFromImage(E);
      v.ExtendedInit = false;
      v.Lines = {"AT"};
      std::string message;
      StoreModemSettings(v, E, message);
      return;
    }
  }
}

// One editing operation of the scheme editor or of the area editors, at random.
inline void Edit(TOkv33042LKXEprom& E, std::mt19937& rng) {
  const int count = static_cast<int>(E.Adapters.size());
  const int routes = E.Routes ? E.Routes->Count() : 0;
  const int n = count > 0 ? Pick(rng, 0, count - 1) : -1;
  TOkv33042SeriesAdapter* a = n >= 0 ? E.GetSeriesAdapter(n) : nullptr;
  static constexpr int kChannels[] = {0, 1, 2, 6, 7};
  switch (Pick(rng, 0, 11)) {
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
    case 10:
    case 11:
      EditBaseTables(E, rng);
      return;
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

// The extension fields a variant's kind stores; the others mean nothing.
inline TOkvRouteExtension KindFields(const TOkvRouteExtension& E) {
  TOkvRouteExtension k;
  k.ExtKind = E.ExtKind;
  switch (E.ExtKind) {
    case 0:
      k.ExtConcentrator = E.ExtConcentrator;
      k.ExtMeter = E.ExtMeter;
      k.ExtHost = E.ExtHost;
      k.ExtTimeout = E.ExtTimeout;
      break;
    case 1:
      k.ExtPath = E.ExtPath;
      break;
    case 2:
      k.ExtRepeaters = E.ExtRepeaters;
      k.ExtReceiver = E.ExtReceiver;
      break;
    case 3:
      k.ExtRemoteModem = E.ExtRemoteModem;
      break;
    default:
      k.ExtMeter = E.ExtMeter;
      k.ExtHost = E.ExtHost;
      k.ExtRepeats = E.ExtRepeats;
      k.ExtTimeout = E.ExtTimeout;
      k.ExtMeterTimeout = E.ExtMeterTimeout;
      k.ExtConcentrators = E.ExtConcentrators;
      break;
  }
  return k;
}

// "" when the routes read back hold every variant as the model has it: its
// channel, extension and the frame at each of its places.
inline std::string RoutesDifference(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  const int routes = M.Routes ? M.Routes->Count() : 0;
  if ((B.Routes ? B.Routes->Count() : 0) != routes) return "routes did not come back";
  for (int r = 0; r < routes; ++r) {
    const TOkvRouteWithVariants& x = M.Routes->Routes[static_cast<size_t>(r)];
    const TOkvRouteWithVariants& y = B.Routes->Routes[static_cast<size_t>(r)];
    const std::string route = "route " + std::to_string(r + 1);
    if (x.Variants.size() != y.Variants.size() || References(x) != References(y))
      return route + " lost variants or frame references";
    for (size_t v = 0; v < x.Variants.size(); ++v) {
      const TOkvRoute& a = x.Variants[v];
      const TOkvRoute& b = y.Variants[v];
      const std::string variant = route + " variant " + std::to_string(v + 1);
      if (a.Channel != b.Channel || a.Coprocessor != b.Coprocessor || a.Reopen != b.Reopen)
        return variant + " came back otherwise";
      // The extension is kept behind the variant's first frame: a variant
      // without frames has no place for it.
      if (a.Extended != b.Extended || (a.Extended && VariantFrameCount(a) > 0 && !(KindFields(a) == KindFields(b))))
        return variant + " came back with another extension";
      const TIntArray* mine[] = {&a.Connect, &a.Disconnect, &a.Break};
      const TIntArray* back[] = {&b.Connect, &b.Disconnect, &b.Break};
      for (size_t l = 0; l < 3; ++l) {
        if (mine[l]->size() != back[l]->size()) return variant + " came back with other lists";
        for (size_t k = 0; k < mine[l]->size(); ++k) {
          const TFrameStore* f = M.Routes->Frames.GetFrame((*mine[l])[k]);
          const TFrameStore* g = B.Routes->Frames.GetFrame((*back[l])[k]);
          if (!f || !g || !(static_cast<const TOkvRouteFrame&>(*f) == static_cast<const TOkvRouteFrame&>(*g)))
            return variant + " came back with another frame at place " + std::to_string(k + 1);
        }
      }
    }
  }
  return {};
}

// "" when the extended modem initialisation read back holds the model's
// frames in the model's places.
inline std::string ModemInitDifference(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  if (B.ExtendedModemInit != M.ExtendedModemInit) return "the extended modem initialisation did not come back";
  if (!M.ExtendedModemInit) return {};
  const auto& x = M.ModemInitArea->Variants;
  const auto& y = B.ModemInitArea->Variants;
  if (x.size() != y.size()) return "modem initialisation variants did not come back";
  for (size_t v = 0; v < x.size(); ++v) {
    const std::string variant = "modem initialisation variant " + std::to_string(v + 1);
    if (x[v].Channel != y[v].Channel || x[v].Sim != y[v].Sim || x[v].Frames.size() != y[v].Frames.size())
      return variant + " came back otherwise";
    for (size_t k = 0; k < x[v].Frames.size(); ++k) {
      const TModemInitFrameStore* f = M.ModemInitArea->Frames.GetFrame(x[v].Frames[k]);
      const TModemInitFrameStore* g = B.ModemInitArea->Frames.GetFrame(y[v].Frames[k]);
      if (!f || !g || !(static_cast<const TModemInitFrame&>(*f) == static_cast<const TModemInitFrame&>(*g)))
        return variant + " came back with another frame at place " + std::to_string(k + 1);
    }
  }
  return {};
}

// A time of day in whole minutes, as the sender's schedule keeps it.
inline long long DayMinutes(TDateTime T) { return std::llround(T * 1440) % 1440; }

// "" when every base in use comes back in the slot the packing gives it (the
// bases in use first, in order) with its poll-time range, its sender row and
// its block-table entry.
inline std::string BaseTablesDifference(const TOkv33042LKEprom& M, const TOkv33042LKEprom& B) {
  size_t slot = 0;
  for (size_t b = 0; b < M.Bases.size(); ++b) {
    const TDatabaseDesc& d = M.Bases[b];
    if (d.DatabaseType == kBaseUnused) continue;
    const size_t s = slot++;
    const std::string base = "base " + std::to_string(b + 1);
    if (B.Bases[s].DatabaseType != d.DatabaseType) return base + " came back as another type";
    const TPollTimeRange& r = M.PollTimeRanges[b];
    const bool ranged = d.DatabaseType != kBaseJournal && r.First <= 112 && r.Count >= 1 && r.Count <= 112;
    if (ranged ? !(B.PollTimeRanges[s] == r) : B.PollTimeRanges[s].Count != 0)
      return base + " came back with another poll-time range";
    if (M.Sender.PeriodCount > 0) {
      const TOkvSenderSchedule& x = M.Sender.Schedules[b];
      const TOkvSenderSchedule& y = B.Sender.Schedules[s];
      if (x.MinCount != y.MinCount || x.MaxCount != y.MaxCount || DayMinutes(x.ForbidFrom) != DayMinutes(y.ForbidFrom) ||
          DayMinutes(x.AllowFrom) != DayMinutes(y.AllowFrom))
        return base + " came back with another sender schedule";
      const auto stored = [](const TOkvSenderAgeLimit& l) { return l.Count == 0 ? 0 : l.Kind * 64 + l.Count; };
      if (stored(M.Sender.AgeLimits[b]) != stored(B.Sender.AgeLimits[s])) return base + " came back with another age limit";
    }
    if (d.UseBlockTable != B.Bases[s].UseBlockTable) return base + " came back with its time blocking otherwise";
    if (!d.UseBlockTable) continue;
    const auto entry = [](const TOkv33042LKEprom& E, int i) {
      return i >= 0 && static_cast<size_t>(i) < E.BlockTable.size() ? E.BlockTable[static_cast<size_t>(i)] : TBlockTableEntry{};
    };
    if (!(entry(M, d.BlockTableIndex) == entry(B, B.Bases[s].BlockTableIndex)))
      return base + " came back with another block-table entry";
  }
  return {};
}

// "" when the property holds for the model of this seed, else what broke it.
inline std::string CheckModel(uint32_t Seed) {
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
  if (std::string routes = RoutesDifference(e, b); !routes.empty()) return routes;
  if (std::string init = ModemInitDifference(e, b); !init.empty()) return init;
  if (std::string bases = BaseTablesDifference(e, b); !bases.empty()) return bases;
  if (b.LogModemErrors != e.LogModemErrors) return "the modem's journal flag did not come back";
  if ((b.Sender.PeriodCount > 0) != (e.Sender.PeriodCount > 0) ||
      b.Sender.BreakFrames.size() != e.Sender.BreakFrames.size())
    return "the sender did not come back";
  if (b.ProgramDesc.MemoryKind != e.ProgramDesc.MemoryKind || b.ProgramDesc.ProgramSize != e.ProgramDesc.ProgramSize)
    return "the analysis program descriptor did not come back";
  return {};
}

// A random shape of a whole LKX image.
inline lkx_images::TLKXImageShape RandomShape(std::mt19937& rng) {
  lkx_images::TLKXImageShape shape;
  shape.Adapters = Pick(rng, 0, 30);
  shape.Routes = shape.Adapters == 0 ? 0 : Pick(rng, 0, 8);
  shape.Sender = Pick(rng, 0, 1) == 1;
  shape.ExtendedModemInit = Pick(rng, 0, 1) == 1;
  shape.BlockTable = Pick(rng, 0, 1) == 1;
  shape.Program = Pick(rng, 0, 1) == 1;
  return shape;
}

inline std::string Built(TOkv33042LKX& device) {
  std::string text;
  device.BuildImage(text);
  return text;
}

// Two images parsed in turn into one object.
inline std::string CheckTwoImages(std::mt19937& rng) {
  const std::string first = lkx_images::RandomLKXImageText(rng, RandomShape(rng));
  std::string second = lkx_images::RandomLKXImageText(rng, RandomShape(rng));
  if (first.empty() || second.empty()) return "a generated image was refused";
  TOkv33042LKX fresh;
  fresh.ParseImage(second, 0);
  TOkv33042LKX one;
  one.ParseImage(first, 0);
  one.ParseImage(second, 0);
  if (one.LastResult().Code != fresh.LastResult().Code) return "the second image read otherwise after the first";
  if (Built(one) != Built(fresh)) return "the second image kept something of the first";
  // One byte of the adapter list changed: refused, and the first stays whole.
  const int count = lk_images::ByteAt(second, 14) + 256 * lk_images::WordAt(second, 10);
  if (count == 0) return {};
  const int at = kLKXAdapterListAddress + Pick(rng, 0, 32 * count - 1);
  lk_images::PutByte(second, at, lk_images::ByteAt(second, at) ^ (1 << Pick(rng, 0, 7)));
  TOkv33042LKX kept;
  kept.ParseImage(first, 0);
  const std::string before = Built(kept);
  kept.ParseImage(second, 0);
  if (!kept.LastImageRejected()) return "a damaged adapter list was taken";
  if (Built(kept) != before) return "a refused image left a mix with the earlier one";
  return {};
}

// True when Text names one of the areas the build writes.
inline bool NamesAnArea(const std::string& Text) {
  for (const char* name : {kFixedAreaName, kModemInitAreaName, kSenderAreaName, kAlarmTableAreaName, kBlockTableAreaName,
                           kProgramAreaName})
    if (Text.find(name) != std::string::npos) return true;
  return false;
}

// Refused naming an area, or read back equal and built again to the same bytes.
inline std::string RefusedByNameOrEqual(TOkv33042LKX& device, const char* what) {
  const std::string text = Built(device);
  if (text.empty()) {
    if (!NamesAnArea(device.LastResult().Text)) return std::string(what) + ": refused without naming an area: " + device.LastResult().Text;
    return {};
  }
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  if (back.LastResult().Code != 0) return std::string(what) + ": built, then read back " + back.LastResult().Text;
  if (const std::string lost = ReadBackDifference(*device.Eprom(), *back.Eprom(), false); !lost.empty())
    return std::string(what) + ": read back otherwise: " + lost;
  if (Built(back) != text) return std::string(what) + ": not a fixed point";
  return {};
}

// An area grown or moved to an address end (the read's route limit, the
// image's end, the header's EPROM size, each one byte either side), or
// placed one byte over the area before it.
inline std::string CheckAreaEnds(std::mt19937& rng) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  lkx_images::TLKXImageShape shape = RandomShape(rng);
  shape.Sender = shape.Program = false;
  shape.Routes = 0;
  lkx_images::FillRandomLKX(e, rng, shape);
  e.EpromSizeKB = Pick(rng, 0, 1) == 0 ? 64 : Pick(rng, 40, 63);
  const int64_t eprom = int64_t{e.EpromSizeKB} * 1024;
  const int64_t ends[] = {kRouteAreaReadLimit, 65536, eprom};
  const int64_t end = std::min<int64_t>(ends[Pick(rng, 0, 2)] + Pick(rng, -1, 1), 65537);
  const int fixed = static_cast<int>(BuiltAreas(e, kLKXAdapterListAddress, false).front().Size);
  switch (Pick(rng, 0, 4)) {
    case 0:  // the routes
      if (!lkx_images::GrowRouteAreaTo(e, kLKXAdapterListAddress, end)) return {};
      return RefusedByNameOrEqual(device, "routes to an address end");
    case 1: {  // the sender's frames (and its alarm table) ending there
      e.Sender = area_models::RandomSender(rng, 0);
      const int64_t length = OkvSenderFramesLength(e.Sender) + OkvSenderAlarmTableLength(e.Sender);
      e.Sender.FramesAddress = static_cast<int>(std::max<int64_t>(end - length, fixed));
      return RefusedByNameOrEqual(device, "sender to an address end");
    }
    case 2: {  // the analysis program's code ending there
      TProgrammDesc& p = e.ProgramDesc;
      p.MemoryKind = kMemEprom;
      p.ProgramSize = 5 * Pick(rng, 1, 100);
      p.ProgramAddress = static_cast<int>(end - p.ProgramSize);
      p.ProgramText = lk_images::RandomHexBytes(rng, p.ProgramSize);
      return RefusedByNameOrEqual(device, "program to an address end");
    }
    case 3: {  // the sender one byte over the list and the areas behind it
      e.Sender = area_models::RandomSender(rng, 0);
      const int64_t behind = BuiltAreas(e, kLKXAdapterListAddress, false).back().Start;
      const int64_t last = BuiltAreas(e, kLKXAdapterListAddress, false).back().Size;
      e.Sender.FramesAddress = static_cast<int>(std::max<int64_t>(behind + last - Pick(rng, 0, 1), 0));
      return RefusedByNameOrEqual(device, "sender over the area before it");
    }
    default: {  // the program one byte over the sender's frames or its alarm table
      e.Sender = area_models::RandomSender(rng, 40000);
      TProgrammDesc& p = e.ProgramDesc;
      p.MemoryKind = kMemEprom;
      p.ProgramSize = 5 * Pick(rng, 1, 100);
      const int64_t frames = OkvSenderFramesLength(e.Sender);
      const int64_t alarms = OkvSenderAlarmTableLength(e.Sender);
      p.ProgramAddress = static_cast<int>(40000 + frames + (Pick(rng, 0, 1) == 1 ? alarms : 0) - Pick(rng, 0, 1));
      p.ProgramText = lk_images::RandomHexBytes(rng, p.ProgramSize);
      return RefusedByNameOrEqual(device, "program over the sender");
    }
  }
}

// A place of a variant's frame lists at random: a frame there when Existing.
inline TRouteFramePlace RandomPlace(const TOkvRouteArray& Variants, std::mt19937& rng, bool Existing) {
  TRouteFramePlace place;
  place.Variant = Pick(rng, 0, static_cast<int>(Variants.size()) - 1);
  place.Section = Pick(rng, rsConnect, rsBreak);
  const int size = static_cast<int>(RouteSectionList(Variants[static_cast<size_t>(place.Variant)], place.Section).size());
  if (Existing && size == 0) return {-1, rsConnect, 0};
  place.Index = Pick(rng, 0, Existing ? size - 1 : size);
  return place;
}

// One operation of the route editor on a route at random: a frame put in,
// deleted, moved or copied anywhere, a variant added, moved or deleted, an
// extension given or taken. The editor copies the extensions to the frames
// when it closes; other makers of routes (an import) may not.
inline void EditRoute(TOkvRoutes& Routes, std::mt19937& rng) {
  TOkvRouteArray& variants = Routes.Routes[static_cast<size_t>(Pick(rng, 0, Routes.Count() - 1))].Variants;
  if (variants.empty()) AddRouteVariant(variants, 0);
  if (RouteReferencesRefusal(variants, 1).empty()) {
    switch (Pick(rng, 0, 6)) {
      case 0: {  // "add frame", anywhere
        TOkvRouteFrame f = DefaultRouteFrame();
        f.Request = lk_images::RandomHexBytes(rng, Pick(rng, 1, 6));
        InsertRouteFrame(variants, Routes.Frames, RandomPlace(variants, rng, false), f, false);
        break;
      }
      case 1:
        if (const TRouteFramePlace from = RandomPlace(variants, rng, true); from.Variant >= 0)
          DeleteRouteFrame(variants, Routes.Frames, from);
        break;
      case 2:
      case 3:  // a frame dragged, or dragged with Ctrl (a copy)
        if (const TRouteFramePlace from = RandomPlace(variants, rng, true); from.Variant >= 0)
          DropRouteFrame(variants, Routes.Frames, from, RandomPlace(variants, rng, false), Pick(rng, 0, 1) == 1);
        break;
      case 4: {  // "add variant" with a frame
        const int at = AddRouteVariant(variants, Pick(rng, -1, static_cast<int>(variants.size()) - 1));
        AddRouteFrame(variants, Routes.Frames, at, rsConnect);
        break;
      }
      case 5:
        MoveRouteVariant(variants, Routes.Frames, Pick(rng, 0, static_cast<int>(variants.size()) - 1),
                         Pick(rng, 0, 1) == 0 ? -1 : 1);
        break;
      default: {  // a variant's extension set or cleared
        TOkvRoute& v = variants[static_cast<size_t>(Pick(rng, 0, static_cast<int>(variants.size()) - 1))];
        v.Extended = VariantFrameCount(v) > 0 && Pick(rng, 0, 1) == 1;
        if (v.Extended) area_models::RandomExtension(rng, v);
        break;
      }
    }
  }
  if (variants.size() > 1 && Pick(rng, 0, 5) == 0)
    DeleteRouteVariant(variants, Routes.Frames, Pick(rng, 0, static_cast<int>(variants.size()) - 1));
  if (Pick(rng, 0, 1) == 0) Routes.CopyExtensionsToFrames();
}

// Random edits of the scheme editor and the area editors, with references
// put before others (the order the user sees is the reference order), then
// build, parse and build: the same bytes.
inline std::string CheckFixedPoint(std::mt19937& rng) {
  TOkv33042LKX device;
  TOkv33042LKXEprom& e = *device.Eprom();
  lkx_images::FillRandomLKX(e, rng, RandomShape(rng));
  for (auto& entry : e.Adapters)
    if (auto* a = dynamic_cast<TOkv33042SeriesAdapter*>(entry.get()); a && a->Route >= 0)
      a->Channel = static_cast<uint8_t>(std::max(RouteChannel(e, a->Route), 0));
  for (int k = Pick(rng, 0, 6); k > 0; --k) {
    if (e.HasRoutes() && Pick(rng, 0, 1) == 0) {
      EditRoute(*e.Routes, rng);
    } else if (e.ExtendedModemInit && e.ModemInitArea && !e.ModemInitArea->Variants.empty()) {  // "+" not at the end
      TIntArray& frames = e.ModemInitArea->Variants.front().Frames;
      TModemInitFrameStore f;
      f.Request = lk_images::RandomHexBytes(rng, Pick(rng, 1, 6));
      frames.insert(frames.begin() + Pick(rng, 0, static_cast<int>(frames.size())), e.ModemInitArea->Frames.AddFrame(f));
    } else {
      Edit(e, rng);
    }
  }
  const std::string text = Built(device);
  if (text.empty()) return {};  // refused: the model class checks the refusals
  TOkv33042LKX back;
  back.ParseImage(text, 0);
  if (back.LastResult().Code != 0) return "edited, built, then read back " + back.LastResult().Text;
  if (std::string routes = RoutesDifference(e, *back.Eprom()); !routes.empty()) return "edited, built: " + routes;
  if (std::string init = ModemInitDifference(e, *back.Eprom()); !init.empty()) return "edited, built: " + init;
  const std::string again = Built(back);
  if (again != text) {
    size_t at = 0;
    while (at < std::min(again.size(), text.size()) && again[at] == text[at]) ++at;
    std::string where;
    for (const TImageArea& a : BuiltAreas(e, kLKXAdapterListAddress, false))
      if (static_cast<int64_t>(at / 2) >= a.Start && static_cast<int64_t>(at / 2) < a.Start + a.Size) where = a.Name;
    return "edited, built, parsed and built again: other bytes from " + std::to_string(at / 2) + " (" + where + ")";
  }
  return {};
}

// Every class for one seed.
inline std::string Check(uint32_t Seed) {
  if (std::string broken = CheckModel(Seed); !broken.empty()) return broken;
  std::mt19937 rng(Seed ^ 0x9E3779B9u);
  if (std::string broken = CheckTwoImages(rng); !broken.empty()) return "two images: " + broken;
  if (std::string broken = CheckAreaEnds(rng); !broken.empty()) return "areas: " + broken;
  if (std::string broken = CheckFixedPoint(rng); !broken.empty()) return "fixed point: " + broken;
  return {};
}

}  // namespace image_property
