/*
 * Images are strings of hex digits, two per byte, while offsets count bytes, so the helpers double
 * them to reach the text. The generators draw from the caller's std::mt19937, so one seed and one
 * order of calls repeats the same model; adding, dropping or moving a draw changes what is drawn
 * after it. Small generators make one frame each, and the larger ones gather such frames into
 * routes, a sender or a modem initialisation block. Fields that a drawn kind or flag does not use
 * keep their defaults, so a model has the form a load gives.
 */
#pragma once
// Images and randomly generated models for the tests and benchmarks of the
// route, sender and modem-initialisation codecs.
#include <cstdint>
#include <random>
#include <string>

#include "common/hex_text.h"
#include "controller/modem_init.h"
#include "controller/routes.h"
#include "controller/sender.h"
#include "controller/value_codec.h"

namespace area_models {

inline std::string BlankImage(size_t bytes) { return std::string(2 * bytes, '0'); }

// -1 stands for a byte that hex::ByteAt does not give. No real byte has that value, so a
// comparison with an expected byte fails instead of matching by chance.
inline int ByteOf(const std::string& image, size_t offset) {
  auto b = hex::ByteAt(image, offset);
  return b ? *b : -1;
}
// The low byte comes first: bytes 34 12 read as 0x1234.
inline int WordOf(const std::string& image, size_t offset) {
  return ByteOf(image, offset) | (ByteOf(image, offset + 1) << 8);
}
// Overwrites two digits in place: offset 3 replaces characters 6 and 7. The image must already
// hold that byte, since a replace at the very end would append and one further out would throw.
// Only the low eight bits of b are kept, so 0x1FF writes FF.
inline void PutByte(std::string& image, size_t offset, unsigned b) { image.replace(2 * offset, 2, hex::Byte(b & 255)); }

// Both ends are included, and lo must not exceed hi.
inline int Uniform(std::mt19937& rng, int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
inline int64_t Uniform64(std::mt19937& rng, int64_t lo, int64_t hi) {
  return std::uniform_int_distribution<int64_t>(lo, hi)(rng);
}

// The result has twice as many characters as bytes drawn, and is empty when the length comes out
// as 0.
inline std::string RandomHex(std::mt19937& rng, int minBytes, int maxBytes) {
  std::string bytes(static_cast<size_t>(Uniform(rng, minBytes, maxBytes)), '\0');
  for (char& c : bytes) c = static_cast<char>(Uniform(rng, 0, 255));
  return hex::FromBytes(bytes);
}

// maxRequest counts bytes, not digits, and the answer gets at most half of it: 12 bytes for the
// default 24.
inline TOkvRouteFrame RandomRouteFrame(std::mt19937& rng, int maxRequest = 24) {
  TOkvRouteFrame f;
  f.Format = Uniform(rng, 0, 3);
  f.SpeedCode = Uniform(rng, 0, 15);
  f.Timeout = Uniform(rng, 0, 16383);
  f.Pause = Uniform(rng, 0, 65535);
  f.Repeats = Uniform(rng, 0, 255);
  f.BreakFrame = Uniform(rng, 0, 255);
  f.Limiter = Uniform(rng, 0, 255);
  f.Request = RandomHex(rng, 0, maxRequest);
  f.Answer = RandomHex(rng, 0, maxRequest / 2);
  f.IntervalCode = Uniform(rng, 0, 3);
  return f;
}

// Only the fields of the kind, in the ranges the stored form holds.
inline void RandomExtension(std::mt19937& rng, TOkvRouteExtension& e) {
  // Drops what an earlier kind left behind. Called with a route variant, this replaces only its
  // extension part, not its channel or frame lists.
  e = TOkvRouteExtension{};
  e.ExtKind = Uniform(rng, 0, 4);
  switch (e.ExtKind) {
    case 0:
      e.ExtConcentrator = Uniform(rng, 0, 65535);
      e.ExtMeter = Uniform(rng, 0, 99999999);
      e.ExtHost = Uniform(rng, 0, 255);
      // Multiples of 50 up to 12750, so that the value divides into a count of 0 to 255.
      e.ExtTimeout = 50 * Uniform(rng, 0, 255);
      break;
    case 1:
      e.ExtPath.resize(static_cast<size_t>(Uniform(rng, 0, 6)));
      for (int& p : e.ExtPath) p = Uniform(rng, 0, 65535);
      break;
    case 2:
      e.ExtRepeaters.resize(static_cast<size_t>(Uniform(rng, 0, 4)));
      // Needs the 64-bit draw: the largest value is 48 bits of ones.
      for (int64_t& r : e.ExtRepeaters) r = Uniform64(rng, 0, (int64_t{1} << 48) - 1);
      e.ExtReceiver = Uniform64(rng, 0, (int64_t{1} << 48) - 1);
      break;
    case 3:
      e.ExtRemoteModem = Uniform64(rng, 0, 999999999999);
      break;
    case 4: {
      e.ExtMeter = Uniform(rng, 0, 99999999);
      e.ExtHost = Uniform(rng, 0, 3);
      e.ExtRepeats = Uniform(rng, 0, 63);
      e.ExtTimeout = 50 * Uniform(rng, 0, 255);
      // Drawn as a code and decoded, so that only time-outs a code can express appear.
      e.ExtMeterTimeout = 50 * DecodeAdapterTimeout(Uniform(rng, 0, 255));
      const int n = Uniform(rng, 0, 6);
      // The entries are written by index without a resize, so the container must have room for
      // six. About a quarter of them are 0, which leaves gaps between used ones.
      for (int i = 0; i < n; ++i) e.ExtConcentrators[i] = Uniform(rng, 0, 3) == 0 ? 0 : Uniform(rng, 1, 65535);
      break;
    }
  }
}

// A route model in the form a load gives: every reference has a store of its
// own, in reference order, some of them equal to earlier ones so that records
// are shared in the image; extensions sit on the first frame of their variant.
inline void RandomRoutes(std::mt19937& rng, TOkvRoutes& routes, int maxRoutes, int maxVariants, int maxPerList,
                         int maxRequest = 24) {
  routes.Clear();
  const int n = Uniform(rng, 1, maxRoutes);
  // Holds a copy of each frame used so far, across variants and routes, as the source of repeats.
  std::vector<TOkvRouteFrame> pool;
  for (int i = 0; i < n; ++i) {
    TOkvRouteWithVariants route;
    route.Variants.resize(static_cast<size_t>(Uniform(rng, 0, maxVariants)));
    for (TOkvRoute& v : route.Variants) {
      v.Channel = Uniform(rng, 0, 7);
      v.Coprocessor = Uniform(rng, 0, 3);
      v.Reopen = Uniform(rng, 0, 1) == 1;
      for (TIntArray* list : {&v.Connect, &v.Disconnect, &v.Break}) {
        const int count = Uniform(rng, 0, maxPerList);
        for (int k = 0; k < count; ++k) {
          TOkvRouteFrame f;
          // The empty check must come first: with no frames the upper bound of the draw would be
          // -1.
          if (!pool.empty() && Uniform(rng, 0, 3) == 0)
            f = pool[static_cast<size_t>(Uniform(rng, 0, static_cast<int>(pool.size()) - 1))];
          else
            f = RandomRouteFrame(rng, maxRequest);
          // Repeats go in as well, so a frame already used twice is more likely to be picked
          // again.
          pool.push_back(f);
          list->push_back(routes.Frames.AddFrame(f));
        }
      }
      // The extension sits on a frame, so a variant without frames cannot carry one. About a third
      // of the others get it.
      if (VariantFrameCount(v) > 0 && Uniform(rng, 0, 2) == 0) {
        v.Extended = true;
        RandomExtension(rng, v);
      }
    }
    routes.Routes.push_back(std::move(route));
  }
  // Runs last, when the variants have their frames and extensions.
  routes.CopyExtensionsToFrames();
}

inline TOkvSenderFrame RandomSenderFrame(std::mt19937& rng) {
  TOkvSenderFrame f;
  f.Timeout = Uniform(rng, 0, 16383);
  f.Pause = Uniform(rng, 0, 65535);
  f.Repeats = Uniform(rng, 0, 255);
  f.BreakFrame = Uniform(rng, 0, 255);
  f.Limiter = Uniform(rng, 0, 255);
  f.Request = RandomHex(rng, 0, 128);
  f.Answer = RandomHex(rng, 0, 64);
  f.IntervalCode = Uniform(rng, 0, 3);
  return f;
}

// A sender in use, in the form a load gives.
inline TOkvSender RandomSender(std::mt19937& rng, int framesAddress) {
  TOkvSender s;
  s.Channel = Uniform(rng, 0, 1);
  s.PeriodCount = Uniform(rng, 1, 255);
  s.BasePeriod = Uniform(rng, 0, 4);
  s.Protocol = Uniform(rng, 0, 1);
  s.SkipAfterFail = Uniform(rng, 0, 31);
  s.CircleFirst = Uniform(rng, 64, 127);
  s.CircleLast = Uniform(rng, 64, 127);
  s.DecodeAlarms = Uniform(rng, 0, 1) == 1;
  s.FillBlock = Uniform(rng, 0, 1) == 1;
  s.BlockLength = Uniform(rng, 0, 255);
  s.DataFrame = Uniform(rng, 64, 127);
  s.FramesAddress = framesAddress;
  s.PauseAfterExchange = Uniform(rng, 0, 1) == 1;
  s.BlockOnInitFailure = Uniform(rng, 0, 1) == 1;
  s.BlockOnPassiveDcd = Uniform(rng, 0, 1) == 1;
  s.ActivateOnNewRecords = Uniform(rng, 0, 1) == 1;
  s.LogErrors = Uniform(rng, 0, 1) == 1;
  s.SkipUncertainAlarms = Uniform(rng, 0, 1) == 1;
  s.SkipZeroStatusAlarms = Uniform(rng, 0, 1) == 1;
  for (TOkvSenderSchedule& schedule : s.Schedules) {
    schedule.MinCount = Uniform(rng, 0, 65535);
    schedule.MaxCount = Uniform(rng, 0, 65535);
    // A time of day as a fraction of a day in whole minutes: 720 gives 0.5, which is noon.
    schedule.ForbidFrom = Uniform(rng, 0, 1439) / 1440.0;
    schedule.AllowFrom = Uniform(rng, 0, 1439) / 1440.0;
  }
  // At least one frame, so that the block is long enough to read as in use.
  s.ConnectFrames.push_back(RandomSenderFrame(rng));
  // The connect list already has one frame, so it ends with 1 to 5 and the other sections with 0
  // to 4.
  for (TOkvSenderFrames* section : {&s.ConnectFrames, &s.SendFrames, &s.DisconnectFrames, &s.BreakFrames}) {
    const int count = Uniform(rng, 0, 4);
    for (int k = 0; k < count; ++k) section->push_back(RandomSenderFrame(rng));
  }
  for (TOkvSenderAgeLimit& limit : s.AgeLimits) {
    limit.Count = Uniform(rng, 0, 63);
    // A limit with no count has no kind either, so the kind is left at 0.
    limit.Kind = limit.Count == 0 ? 0 : Uniform(rng, 0, 3);
  }
  if (s.DecodeAlarms) {
    static const char* const kTexts[] = {"Авария ввода", "Дверь открыта", "Power fail", "Сбой питания №2"};
    const int codes = Uniform(rng, 0, 6);
    for (int k = 0; k < codes; ++k) {
      // The same code may be drawn twice; the record then gains a second text or has its first one
      // replaced.
      TAlarmDecodeRecord& record = s.AlarmDecode[static_cast<size_t>(Uniform(rng, 0, 255))];
      record.Used = true;
      const int j = Uniform(rng, 0, 3);
      record.Texts[j] = kTexts[Uniform(rng, 0, 3)];
      record.Formats[j] = Uniform(rng, 0, 255);
    }
  }
  return s;
}

inline TModemInitFrameStore RandomModemInitFrame(std::mt19937& rng) {
  TModemInitFrameStore f;
  f.OffTime = Uniform(rng, 0, 255);
  f.OnPause = Uniform(rng, 0, 255);
  f.Timeout = Uniform(rng, 0, 16383);
  f.Pause = Uniform(rng, 0, 65535);
  f.Repeats = Uniform(rng, 0, 255);
  f.Limiter = Uniform(rng, 0, 255);
  f.Request = RandomHex(rng, 0, 40);
  f.Answer = RandomHex(rng, 0, 20);
  f.IntervalCode = Uniform(rng, 0, 3);
  return f;
}

// A block in the form a load gives: V >= 1 (one empty variant alone is
// written as no variants), a record per reference in reference order.
inline void RandomModemInit(std::mt19937& rng, TModemInitialization& init) {
  init.Clear();
  const int v = Uniform(rng, 1, 6);
  for (int i = 0; i < v; ++i) {
    TModemInitVariant variant;
    variant.Channel = Uniform(rng, 0, 15);
    variant.Sim = Uniform(rng, 0, 15);
    const int n = (v == 1 ? Uniform(rng, 1, 5) : Uniform(rng, 0, 5));
    // AddFrame is called for each reference, so no two references in the block share a store.
    for (int k = 0; k < n; ++k) variant.Frames.push_back(init.Frames.AddFrame(RandomModemInitFrame(rng)));
    init.Variants.push_back(std::move(variant));
  }
}

}  // namespace area_models
