// Frame bytes through the cells of the frames trees and back, and arbitrary
// typed text through every cell's entry rule: shown bytes read back as the
// same bytes, an entry is stored or refused but never leaves a field outside
// what the image record holds, and a refused entry changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/hex_text.h"
#include "scripts/frame_cells.h"

namespace {

void CheckRoute(const TOkvRouteFrame& f) {
  if (f.Format < 0 || f.Format > 3 || f.SpeedCode < 0 || f.SpeedCode > 15 || f.IntervalCode < 0 ||
      f.IntervalCode > 3 || f.Timeout < 0 || f.Timeout > kMaxFrameTimeout || f.Pause < 0 ||
      f.Pause > kMaxFramePause || f.Repeats < 0 || f.Repeats > 255 || f.Limiter < 0 || f.Limiter > 255 ||
      f.BreakFrame < 0 || f.BreakFrame > 255 || f.Request.size() > 510 || f.Answer.size() > 510)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int column = data[0] % 13;
  const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);

  // Image bytes as a cell shows them read back unchanged (a frame that
  // begins 1B 01 is shown all in "$hh" and reads back too).
  const std::string hexText = hex::FromBytes(bytes);
  if (CellToFrameBytes(FrameBytesToCell(hexText)) != hexText) std::abort();
  if (CellToFrameBytes(hexText, true) != hexText) std::abort();

  // Typed text through the entry rules.
  for (bool hexMode : {false, true}) {
    TOkvRouteFrame route;
    route.Limiter = 255;
    const TOkvRouteFrame before = route;
    if (SetRouteFrameCell(route, column, bytes, hexMode) == TCellEntry::Refused && !(route == before)) std::abort();
    CheckRoute(route);
    (void)RouteFrameCellText(route, column, hexMode);
  }
  TOkvSenderFrame sender;
  const TOkvSenderFrame senderBefore = sender;
  if (SetSenderFrameCell(sender, column, bytes) == TCellEntry::Refused && !(sender == senderBefore)) std::abort();
  if (sender.Request.size() > 256 || sender.Answer.size() > 128 || sender.Timeout > kMaxFrameTimeout ||
      sender.Repeats > 255 || sender.Limiter > 255 || (sender.BreakFrame != 0 && (sender.BreakFrame & 0xC0) != 0xC0))
    std::abort();
  (void)SenderFrameCellText(sender, column);

  TAlarmDecodeRecord alarm;
  const TCellEntry e = SetAlarmCell(alarm, column % 4, column % 5, bytes);
  if (e == TCellEntry::Stored && column % 5 == alarm_cell::Text && !alarm.Used) std::abort();
  if (alarm.Formats[static_cast<size_t>(column % 4)] > 0x99) std::abort();
  (void)AlarmCellText(alarm, column % 4, column % 5);
  return 0;
}
