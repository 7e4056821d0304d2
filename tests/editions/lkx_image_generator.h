#pragma once
// Valid 3304.2LKX configuration images for tests, fuzz seeds and benchmarks:
// the LK generator's canonical content widened to this edition (up to 1023
// adapters, 10-bit route numbers over up to 1023 routes, 128-byte base masks,
// word-sized adapter limits), with the areas that keep their own addresses
// moved behind the longest adapter list.
#include <random>
#include <string>

#include "lk_image_generator.h"
#include "common/hex_text.h"
#include "controller/area_limits.h"
#include "editions/image_areas.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"

namespace lkx_images {

// The image text the device's image object builds from its configuration.
inline std::string Build(TOkv33042LKX& device) {
  std::string text;
  device.BuildImage(text);
  return text;
}

// A sender in use with one send frame, its frames where the base settings
// place them on this image as it is: right behind the adapter list and routes.
inline void SenderBehindTheList(TOkv33042LKXEprom& e) {
  e.Sender.PeriodCount = 1;
  e.Sender.CircleFirst = e.Sender.CircleLast = e.Sender.DataFrame = 0x40;
  e.Sender.SendFrames.push_back(TOkvSenderFrame{.Timeout = 20, .Request = "41", .Answer = "42"});
  e.Sender.FramesAddress = static_cast<int>(BuiltModemInitAddress(e, kLKXAdapterListAddress));
}

struct TLKXImageShape {
  int Adapters = -1;  // negative: at random
  int Routes = -1;    // route count; negative: at random (0 when Adapters is 0)
  bool Sender = true;
  bool ExtendedModemInit = true;
  bool BlockTable = true;
  bool Program = true;
  int TypeCount = kAdapterTypeCount;  // adapter types drawn from 1..TypeCount
};

inline constexpr int kSenderFrames = 42000;
inline constexpr int kProgramAt = 62000;

inline void FillRandomLKX(TOkv33042LKXEprom& e, std::mt19937& rng, const TLKXImageShape& shape = {}) {
  lk_images::TLKImageShape lk;
  lk.Adapters = 0;
  lk.Routes = false;
  lk.Sender = false;
  lk.ExtendedModemInit = shape.ExtendedModemInit;
  lk.Asdu = false;
  lk.BlockTable = shape.BlockTable;
  lk.Program = false;
  lk_images::FillRandomLK(e, rng, lk);
  e.EpromSizeKB = 64;
  e.GateTimeout = 800;
  e.GateRetries = 3;
  e.ModemType = false;
  for (TDatabaseDesc& d : e.Bases) {
    d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
    if (d.DatabaseType == kBaseUnused) continue;
    for (uint8_t& m : d.AdapterMask) m = static_cast<uint8_t>(lk_images::Pick(rng, 0, 255));
    d.MaxAdapters = lk_images::Pick(rng, 0, kLKXMaxAdapters);
  }

  const int count = shape.Adapters >= 0 ? std::min(shape.Adapters, kLKXMaxAdapters) : lk_images::Pick(rng, 0, 60);
  int routes = shape.Routes >= 0 ? shape.Routes : count == 0 ? 0 : lk_images::Pick(rng, 1, 1023);
  e.Routes.reset();
  if (routes > 0) {
    // A few routes with frames, the rest bare: the numbers run up to 1022
    // while the area stays small enough for the image.
    e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
    area_models::RandomRoutes(rng, *e.Routes, std::min(routes, 4), 2, 2);
    while (e.Routes->Count() < routes) e.Routes->Routes.emplace_back();
    routes = e.Routes->Count();
  }
  e.ClearAdapters();
  for (int i = 0; i < count; ++i)
    lk_images::AddRandomAdapter(e, rng, lk_images::Pick(rng, 1, shape.TypeCount), routes);
  e.AdapterCount = count;

  e.Sender = TOkvSender{};
  if (shape.Sender) e.Sender = area_models::RandomSender(rng, kSenderFrames);

  e.ProgramDesc = TProgrammDesc{};
  e.ProgramDesc.MemoryKind = 0;
  if (shape.Program) {
    TProgrammDesc& p = e.ProgramDesc;
    p.MemoryKind = lk_images::Pick(rng, 0, 2);
    if (p.MemoryKind != 0) {
      p.ProgramSize = 5 * lk_images::Pick(rng, 1, 200);
      p.ProgramAddress = p.MemoryKind == kMemEprom ? kProgramAt : lk_images::Pick(rng, 0, 0xFFFFFF);
      p.MaxRegisters = lk_images::Pick(rng, 0, 255);
      p.RegisterSize = lk_images::Pick(rng, 0, 255);
      p.RegistersAddress = lk_images::Pick(rng, 0, 65535);
      p.MaxCounters = lk_images::Pick(rng, 0, 255);
      p.CountersAddress = lk_images::Pick(rng, 0, 65535);
      p.AutoStart = lk_images::Pick(rng, 0, 1) == 1;
      p.ClearEP = lk_images::Pick(rng, 0, 1) == 1;
      p.ClearDP = lk_images::Pick(rng, 0, 1) == 1;
      p.ClearM = lk_images::Pick(rng, 0, 1) == 1;
      p.ClearR = lk_images::Pick(rng, 0, 1) == 1;
      if (p.MemoryKind == kMemEprom) p.ProgramText = lk_images::RandomHexBytes(rng, p.ProgramSize);
    }
  }
  lk_images::KeepEpromBasesInside(e);
}

// Frames of their own (equal ones would share one record) make the route
// area as long as asked: the fixed part with the adapter list and the routes
// then ends exactly at End. False when the area is already longer.
inline bool GrowRouteAreaTo(TOkv33042LKEprom& e, int listAt, int64_t End) {
  if (!e.Routes) e.Routes = std::make_unique<TOkvRoutes>(listAt, listAt == kLKXAdapterListAddress);
  if (e.Routes->Count() == 0) e.Routes->AddRoute();
  if (e.Routes->Routes[0].Variants.empty()) e.Routes->Routes[0].Variants.emplace_back();
  const auto end = [&] { return BuiltAreas(e, listAt, false).front().Size; };
  int k = 0;
  // A record of 10 bytes and its data, and a 2-byte reference to it.
  const auto add = [&](int64_t data) {
    TOkvRouteFrame f;
    f.Request = hex::Byte(static_cast<uint8_t>(k)) + hex::Byte(static_cast<uint8_t>(k >> 8)) +
                std::string(2 * static_cast<size_t>(data / 2 - 2), 'A');
    f.Answer = std::string(2 * static_cast<size_t>(data - data / 2), 'B');
    ++k;
    // A route keeps 255 references: the next ones go to routes of their own.
    if (RouteFrameReferences(e.Routes->Routes.back()) >= 250) e.Routes->AddRoute();
    AddConnectFrame(e.Routes->Routes.back().Variants.back(), e.Routes->Frames.AddFrame(f));
  };
  while (End - end() > 1040) add(510);
  const int64_t rest = End - end() - 24 - 3 - 4;  // and perhaps one more route of one variant
  if (rest < 2 * 8) return false;
  add(rest / 2);
  add(rest - rest / 2);
  // What is left is made up in the last frame's answer.
  for (int pass = 0; pass < 3 && end() != End; ++pass) {
    TFrameStore* last = e.Routes->Frames.GetFrame(e.Routes->Frames.Count() - 1);
    const int64_t more = End - end();
    const int64_t answer = static_cast<int64_t>(last->Answer.size() / 2) + more;
    if (answer < 0 || answer > 255) return false;
    last->Answer = std::string(2 * static_cast<size_t>(answer), 'B');
  }
  return end() == End;
}

inline std::string RandomLKXImageText(std::mt19937& rng, const TLKXImageShape& shape = {}) {
  TOkv33042LKX device;
  FillRandomLKX(*device.Eprom(), rng, shape);
  std::string text;
  device.BuildImage(text);
  return text;
}

// The largest image the format keeps (1023 adapters and routes), the same
// every time: what the benchmarks time.
inline std::string FullLKXImageText(int TypeCount = kAdapterTypeCount) {
  std::mt19937 rng(2024);
  TLKXImageShape shape;
  shape.Adapters = 1023;
  shape.Routes = 1023;
  shape.TypeCount = TypeCount;
  return RandomLKXImageText(rng, shape);
}


// A full configuration (1023 adapters and routes, sender, modem init, block
// table, an EPROM program) as a controller would hold it, its password bytes
// Password.
inline std::string FullImage(unsigned Seed, const std::string& Password) {
  TOkv33042LKX source;
  std::mt19937 rng(Seed);
  TLKXImageShape shape;
  shape.Adapters = 1023;
  shape.Routes = 1023;
  FillRandomLKX(*source.Eprom(), rng, shape);
  TProgrammDesc& p = source.Eprom()->ProgramDesc;
  p = TProgrammDesc{};
  p.MemoryKind = kMemEprom;
  p.ProgramAddress = kProgramAt;
  p.ProgramSize = 500;
  p.ProgramText = lk_images::RandomHexBytes(rng, 500);
  source.Eprom()->DevicePassword = hex::FromBytes(Password);
  return Build(source);
}

}  // namespace lkx_images
