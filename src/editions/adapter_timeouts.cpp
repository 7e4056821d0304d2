/*
 * Finds the time-outs in an image that a given set of steps cannot keep, and moves them to the
 * nearest that it can. One walk over adapters and route variants serves both the listing, on a
 * const image, and the moving, on a mutable one, so the two visit the same values in the same
 * order. The walk hands each value over in milliseconds and writes back what the visitor changed.
 * The text functions turn the list of moves into a message for the user.
 */
#include "editions/adapter_timeouts.h"

#include <type_traits>

#include "adapters/series_adapter.h"
#include "controller/routes.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

constexpr int kGroupExtension = 4;  // "Группа PLC-II"

std::string Number(size_t i) { return std::to_string(i + 1); }

// Calls Visit(where, ms, of a variant) for every such time-out; a Visit of a
// mutable image may change the ms.
template <class Image, class Visit>
void ForEachTimeout(Image& E, const Visit& visit) {
  for (size_t i = 0; i < E.Adapters.size(); ++i) {
    // The cast carries the constness of Image, so a const image yields a const adapter. Adapters
    // of other kinds give null and are skipped, yet they still count in the number shown to the
    // user.
    auto* a = dynamic_cast<std::conditional_t<std::is_const_v<Image>, const TOkv33042SeriesAdapter,
                                              TOkv33042SeriesAdapter>*>(E.Adapters[i].get());
    if (a == nullptr) continue;
    // Timeout counts 50 ms units, so 140 is visited as 7000 ms; the write-back below divides by 50
    // again.
    int64_t ms = int64_t{a->Timeout} * 50;
    const int64_t before = ms;
    visit("адаптер " + Number(i) + " «" + a->Caption() + "»: «Таймаут (мс)»", ms, false);
    if constexpr (!std::is_const_v<Image>)
      if (ms != before) a->Timeout = static_cast<int>(ms / 50);
  }
  if (!E.Routes) return;
  for (size_t r = 0; r < E.Routes->Routes.size(); ++r) {
    auto& variants = E.Routes->Routes[r].Variants;
    for (size_t v = 0; v < variants.size(); ++v) {
      auto& variant = variants[v];
      if (!variant.Extended || variant.ExtKind != kGroupExtension) continue;
      // Unlike the adapter's Timeout, this field is already in milliseconds and is written back
      // without conversion.
      int64_t ms = variant.ExtMeterTimeout;
      const int64_t before = ms;
      visit("маршрут " + Number(r) + ", вариант " + Number(v) + ", «Группа PLC-II»: «таймаут счётчика»", ms, true);
      if constexpr (!std::is_const_v<Image>)
        if (ms != before) variant.ExtMeterTimeout = static_cast<int>(ms);
    }
  }
}

}  // namespace

std::vector<TTimeoutMove> TimeoutsToMove(const TOkv33042LKEprom& Image, bool OldTimeouts) {
  const TStoredSteps steps = AdapterTimeoutSteps(OldTimeouts);
  std::vector<TTimeoutMove> moves;
  // With new time-outs, 7050 ms lies between the whole seconds and is listed as 7050 to 7000. Ms
  // is a reference only to suit the walk; nothing is changed here.
  ForEachTimeout(Image, [&](const std::string& Where, int64_t& Ms, bool) {
    if (!steps.Keeps(Ms)) moves.push_back({Where, Ms, steps.Nearest(Ms)});
  });
  return moves;
}

void MoveTimeouts(TOkv33042LKEprom& Image, bool OldTimeouts) {
  const TStoredSteps steps = AdapterTimeoutSteps(OldTimeouts);
  // Set only by a moved variant, which the walk reaches only when Routes exists, so the
  // dereference below needs no null check of its own.
  bool variants = false;
  ForEachTimeout(Image, [&](const std::string&, int64_t& Ms, bool Variant) {
    if (steps.Keeps(Ms)) return;
    Ms = steps.Nearest(Ms);
    variants = variants || Variant;
  });
  if (variants) Image.Routes->CopyExtensionsToFrames();
}

std::string TimeoutMovesText(const std::vector<TTimeoutMove>& Moves) {
  std::string text;
  for (const TTimeoutMove& m : Moves)
    text += (text.empty() ? "" : "\n") + m.Where + " " + std::to_string(m.From) + " мс → " + std::to_string(m.To) +
            " мс";
  return text;
}

std::string TimeoutStepsText(bool OldTimeouts) {
  return std::string(OldTimeouts ? "С таймаутами 50 мс" : "Без таймаутов 50 мс") + " регистратор хранит таймауты " +
         AdapterTimeoutSteps(OldTimeouts).Text("мс");
}

std::string KeepTimeoutsInSteps(TOkv33042LKEprom& Image, bool OldTimeouts) {
  // The list has to be taken before the move: afterwards the old values are gone and no time-out
  // would be found outside the steps.
  const std::vector<TTimeoutMove> moves = TimeoutsToMove(Image, OldTimeouts);
  if (moves.empty()) return {};
  MoveTimeouts(Image, OldTimeouts);
  return TimeoutStepsText(OldTimeouts) + "; таймауты, которые он так не хранит (" +
         std::to_string(moves.size()) + "), приняты ближайшими, которые он хранит:\n" + TimeoutMovesText(moves);
}
