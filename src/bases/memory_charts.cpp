/*
 * Turns the addresses and sizes held in an image into two occupancy charts of plain data and
 * answers the placement questions that go with them. The builder walks the bases once to set the
 * shapes and collect how far each memory is used, then adds the program's and sender's areas,
 * derives the axes from those ends and last hatches the stretches, which are cut to the axes. The
 * axes must therefore be set before anything is hatched. The remaining functions format axis
 * labels and storage spans or move bases in the image passed in, and the lowest RAM start is taken
 * from the charts' own figures.
 */
#include "bases/memory_charts.h"

#include <algorithm>
#include <cstdio>

#include "app/base_service.h"
#include "bases/base_rules.h"
#include "bases/layouts.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// The lowest buffer address starts from this value, so buffers can only pull it down, not push it
// up.
constexpr int64_t kSystemAreaEnd = 0x1400;
constexpr int64_t kShortSystemAreaEnd = 0xA00;
// Shapes start up to 7/14 = 0.5 above their band's floor, so with this height the top one ends at
// 0.9 and stays inside its band of height 1.
constexpr double kShapeHeight = 0.4;

// For values from 0 up: 0x1401 in units of 0x100 gives 0x1500, while an exact multiple such as
// 0x1400 stays as it is.
int64_t RoundUp(int64_t Value, int64_t Unit) { return (Value + Unit - 1) / Unit * Unit; }

// The axis of a memory of Size bytes whose used part ends at End: that end
// rounded up, or the whole memory when asked, when nothing is used or when
// the used part runs past the memory.
TChartAxis MemoryAxis(int64_t End, int64_t Size, int64_t Unit, bool All) {
  TChartAxis axis;
  // With a used end of 5000 and a unit of 4096 the axis ends at 8192 and is labelled every 1024.
  // The units passed in and the memory sizes are multiples of 8, so the eight steps come out
  // whole.
  axis.Max = All || End == 0 || End > Size ? Size : RoundUp(End, Unit);
  axis.Step = axis.Max / 8;
  return axis;
}

// A hatched stretch cut to its axis; nothing when none of it lies on the axis.
void Hatch(TChart& Chart, int Band, int64_t X0, int64_t X1, const std::string& Label = {}) {
  // The band picks the axis to cut against, so the chart's Top and Bottom must be filled in before
  // the first call.
  const TChartAxis& axis = Band == kUpperBand ? Chart.Top : Chart.Bottom;
  X0 = std::max(X0, axis.Min);
  X1 = std::min(X1, axis.Max);
  // This also drops areas of size 0, so callers can pass registers or counters that take no room
  // without testing them first.
  if (X1 <= X0) return;
  Chart.Hatched.push_back({Band, X0, X1, Label});
}

void Place(TChartShape& Shape, const std::string& Title, int64_t X0, int64_t X1, double Y0) {
  Shape.Visible = true;
  Shape.Title = Title;
  Shape.X0 = X0;
  Shape.X1 = X1;
  Shape.Y0 = Y0;
  Shape.Y1 = Y0 + kShapeHeight;
}

}  // namespace

TMemoryCharts BuildMemoryCharts(const TOkv33042LKEprom& Image, bool AllMemory, int64_t UsedImageEnd) {
  TMemoryCharts c;
  const int64_t ramSize = int64_t{Image.RamSizeKB} * 1024;
  const int64_t flashSize = int64_t{Image.FlashSizeKB} * 1024;
  const int64_t epromSize = int64_t{Image.EpromSizeKB} * 1024;
  // Both lists get their full size up front because the loop addresses shapes by position: base i
  // at i in either chart, its buffer at kLKBaseCount + i in the second. The references taken in
  // the loop would dangle if the lists grew meanwhile.
  c.Memory.Shapes.resize(kLKBaseCount);
  c.Memory2.Shapes.resize(2 * kLKBaseCount);

  int64_t ramEnd = 0;
  int64_t flashEnd = 0;
  int64_t epromEnd = 0;
  int64_t bufferEnd = 0;
  c.LowestBuffer = kSystemAreaEnd;
  for (int i = 0; i < kLKBaseCount; ++i) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(i)];
    TChartShape& inMemory = c.Memory.Shapes[static_cast<size_t>(i)];
    TChartShape& inMemory2 = c.Memory2.Shapes[static_cast<size_t>(i)];
    TChartShape& buffer = c.Memory2.Shapes[static_cast<size_t>(kLKBaseCount + i)];
    // The tag is set before unused bases are skipped, so a hidden shape carries its base index
    // too.
    inMemory.Tag = inMemory2.Tag = buffer.Tag = i;
    if (d.DatabaseType == kBaseUnused) continue;
    const std::string n = std::to_string(i + 1);
    // Each base sits 1/14 higher than the one before it, so shapes that share addresses do not
    // cover each other completely. Base 1 starts at the band's floor, base 8 at 0.5.
    const double e = i / 14.0;
    const int64_t size = Image.GetBaseMemorySize(i);
    const int64_t start = d.StartAddress;
    // A base without memory size gets no shape and does not lengthen an axis, but its buffer below
    // is still placed.
    if (size > 0) {
      const std::string title = "База " + n;
      switch (d.MemoryKind) {
        case kMemRam:
          Place(inMemory, title, start, start + size, kLowerBand + e);
          ramEnd = std::max(ramEnd, start + size);
          break;
        case kMemFlash:
          Place(inMemory, title, start, start + size, kUpperBand + e);
          flashEnd = std::max(flashEnd, start + size);
          break;
        case kMemEprom:
          Place(inMemory2, title, start, start + size, kUpperBand + e);
          epromEnd = std::max(epromEnd, start + size);
          break;
        default:
          break;
      }
    }
    const int64_t bufferStart = d.BufferAddress;
    const int64_t bufferStop = bufferStart + Image.GetBaseBufferSize(i);
    Place(buffer, "Буф. " + n, bufferStart, bufferStop, kLowerBand + e);
    c.LowestBuffer = std::min(c.LowestBuffer, bufferStart);
    bufferEnd = std::max(bufferEnd, bufferStop);
  }

  // The analysis program's registers and counters, with the sizes automatic
  // placement reserves and the layout check tests.
  const bool program = Image.HasAnalysisProgram();
  const TProgrammDesc& p = Image.ProgramDesc;
  if (program) {
    c.RegisterAddress = p.RegistersAddress;
    c.RegisterSize = int64_t{p.MaxRegisters} * p.RegisterSize;
    c.CounterAddress = p.CountersAddress;
    c.CounterSize = int64_t{2} * p.MaxCounters;
    // An area of size 0 is left out, so an address that was set without any registers or counters
    // does not stretch the buffer zone.
    if (c.RegisterSize > 0) bufferEnd = std::max(bufferEnd, c.RegisterAddress + c.RegisterSize);
    if (c.CounterSize > 0) bufferEnd = std::max(bufferEnd, c.CounterAddress + c.CounterSize);
    const int64_t codeEnd = int64_t{p.ProgramAddress} + p.ProgramSize;
    if (p.MemoryKind == kMemFlash) flashEnd = std::max(flashEnd, codeEnd);
    if (p.MemoryKind == kMemEprom) epromEnd = std::max(epromEnd, codeEnd);
  }
  const bool sender = Image.HasSender();
  if (sender) epromEnd = std::max(epromEnd, int64_t{Image.Sender.FramesAddress} + Image.Sender.FramesLength);

  // With no buffer and no program area the zone still needs a length: 2 * 0x1400 gives an axis
  // from 0x1400 to 0x2800 with a step of 0x280.
  c.BufferZoneEnd = bufferEnd > 0 ? bufferEnd : 2 * c.LowestBuffer;
  TChartAxis buffers;
  buffers.Min = c.LowestBuffer;
  buffers.Max = RoundUp(c.BufferZoneEnd, 0x100);
  buffers.Step = (buffers.Max - buffers.Min) / 8;

  TChart& m = c.Memory;
  m.Top = MemoryAxis(flashEnd, flashSize, 4096, AllMemory);
  m.Bottom = MemoryAxis(ramEnd, ramSize, 256, AllMemory);
  m.LowerBandFilled = true;
  m.Texts = {{"Flash", TTextPlace::UpperLeft, true}, {"RAM", TTextPlace::LowerLeft, false}};
  // A lowest buffer from 0xA00 to 0x13FF, say 0xC00, shortens the hatched system area to 0xA00, as
  // the buffer would otherwise lie under it. Below 0xA00 the full area up to 0x1400 is hatched
  // again.
  const bool shortSystemArea = c.LowestBuffer >= kShortSystemAreaEnd && c.LowestBuffer < kSystemAreaEnd;
  Hatch(m, kLowerBand, 0, shortSystemArea ? kShortSystemAreaEnd : kSystemAreaEnd);
  // The buffer zone is hatched only when it fits on the RAM axis as a whole; otherwise it is left
  // out rather than cut.
  if (c.BufferZoneEnd <= m.Bottom.Max) Hatch(m, kLowerBand, buffers.Min, c.BufferZoneEnd);
  const int64_t codeStart = p.ProgramAddress;
  const int64_t codeEnd = codeStart + p.ProgramSize;
  if (program && p.MemoryKind == kMemRam) Hatch(m, kLowerBand, codeStart, codeEnd, "ПАС");
  if (program && p.MemoryKind == kMemFlash) Hatch(m, kUpperBand, codeStart, codeEnd, "ПАС");
  if (program) {
    Hatch(m, kLowerBand, c.RegisterAddress, c.RegisterAddress + c.RegisterSize);
    Hatch(m, kLowerBand, c.CounterAddress, c.CounterAddress + c.CounterSize);
  }

  TChart& m2 = c.Memory2;
  m2.Top = MemoryAxis(epromEnd, epromSize, 256, AllMemory);
  m2.Bottom = buffers;
  m2.LowerBandFilled = true;
  m2.Texts = {{"EPROM", TTextPlace::UpperAxisStart, false}, {"Буферы в RAM", TTextPlace::LowerCentre, false}};
  Hatch(m2, kUpperBand, 0, UsedImageEnd);
  if (sender)
    Hatch(m2, kUpperBand, Image.Sender.FramesAddress,
          int64_t{Image.Sender.FramesAddress} + Image.Sender.FramesLength, "РАС");
  if (program && p.MemoryKind == kMemEprom) Hatch(m2, kUpperBand, codeStart, codeEnd, "ПАС");
  // For a program in RAM the registers and counters are hatched in the first chart only. Otherwise
  // they are repeated here, but just when they lie wholly on the buffer axis, so a labelled area
  // is not shown cut off.
  if (program && p.MemoryKind != kMemRam) {
    auto inside = [&](int64_t Start, int64_t Size) {
      return Size > 0 && Start >= buffers.Min && Start + Size <= buffers.Max;
    };
    if (inside(c.RegisterAddress, c.RegisterSize))
      Hatch(m2, kLowerBand, c.RegisterAddress, c.RegisterAddress + c.RegisterSize, "REGS");
    if (inside(c.CounterAddress, c.CounterSize))
      Hatch(m2, kLowerBand, c.CounterAddress, c.CounterAddress + c.CounterSize, "CNTS");
  }
  return c;
}

std::string AxisLabel(int64_t Value) {
  if (Value == 0) return "0";
  char text[24];
  // 0x1400 becomes "1400" and 0x10000 becomes "010000".
  std::snprintf(text, sizeof text, Value <= 0xFFFF ? "%.4llX" : "%.6llX", static_cast<long long>(Value));
  return text;
}

void WidenShape(double Left, double& Right) {
  if (Right - Left < 3) Right = Left + 3;
}

std::string StorageDepthText(const TOkv33042LKEprom& Image, int B) {
  if (B < 0 || B >= kLKBaseCount) return {};
  const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(B)];
  if (d.DatabaseType != kBasePeriodic || d.PeriodCode == 0) return {};
  // Polls per period unit: counted from the moment table for a base polled by table, else the low
  // seven bits of the code. Zero polls leave here, which also protects the divisions below.
  const int64_t polls = d.PeriodCode == kPollByTable ? Image.GetPollTimeCount(B) : d.PeriodCode & 0x7F;
  if (polls <= 0) return {};
  const int64_t records = std::max(d.MaxRecords, 0);
  // Years and months use whole units only: 15 records at one a month give 15, shown as "1 г. 3
  // м.".
  const int64_t n = records / polls;
  std::string text;
  switch (d.PeriodUnit) {
    case 0:
      if (n > 0) text = std::to_string(n) + " г. ";
      return text;
    case 1:
      if (n >= 12) text = std::to_string(n / 12) + " г. ";
      if (n % 12 > 0) text += std::to_string(n % 12) + " м.";
      return text;
    default:
      break;
  }
  // The span in whole minutes: counting by fractions of a day in floating
  // point would lose a minute here and there (50 hourly records would span
  // 2 days and 1 hour).
  static constexpr std::array<int64_t, 3> kMinutesPerUnit = {1440, 60, 1};  // day, hour, minute
  // Multiplying before dividing keeps the fraction of a unit: 100 records at 3 an hour give 100 *
  // 60 / 3 = 2000 minutes, that is 1 day, 9 hours and 20 minutes. Units 0 and 1 have returned
  // above, so the index does not wrap below zero, and units past 4 count as minutes.
  const int64_t minutes = records * kMinutesPerUnit[std::min<size_t>(d.PeriodUnit - 2u, 2)] / polls;
  const int64_t days = minutes / 1440;
  const int64_t hours = minutes % 1440 / 60;
  const int64_t rest = minutes % 60;
  if (days > 0) text = std::to_string(days) + " д. ";
  // Smaller parts are dropped once a larger one exceeds 3: the 2000 minutes above read "1 д. 9 ч.
  // " without the 20 minutes.
  if (days > 3) return text;
  if (hours > 0) text += std::to_string(hours) + " ч. ";
  if (hours > 3) return text;
  if (rest > 0) text += std::to_string(rest) + " мин.";
  return text;
}

// Record sizes come first because the room a base needs depends on them. The list of moved EPROM
// bases is discarded here, so a caller that wants to report the moves has to find them itself.
void AutoPlaceBases(TBaseRules& Rules) {
  Rules.UpdateRecordSize(true, true);
  LayoutBaseMemory(Rules.Image());
  PlaceEpromBases(Rules.Image());
}

int64_t LowestBaseStart(const TOkv33042LKEprom& Image, int Kind) {
  switch (Kind) {
    case kMemRam:
      // The charts are built just for the end of the buffer zone. The two other arguments affect
      // only axes and hatching, so false and 0 do not change the result.
      return BuildMemoryCharts(Image, false, 0).BufferZoneEnd;
    case kMemFlash:
      return 0;
    default:
      return PlacedImageEnd(Image);
  }
}

namespace {

bool InEprom(const TDatabaseDesc& D) { return D.DatabaseType != kBaseUnused && D.MemoryKind == kMemEprom; }

}  // namespace

// Starts are only ever raised, and bases that begin below Before are not looked at.
void RaiseEpromBases(TOkv33042LKEprom& Image, int64_t Before, int64_t End) {
  std::vector<int> raised;
  for (int b = 0; b < kLKBaseCount; ++b)
    if (InEprom(Image.Bases[static_cast<size_t>(b)]) && Image.Bases[static_cast<size_t>(b)].StartAddress >= Before)
      raised.push_back(b);
  // Address order lets one pass settle every base, and bases with equal starts keep their index
  // order.
  std::stable_sort(raised.begin(), raised.end(), [&Image](int x, int y) {
    return Image.Bases[static_cast<size_t>(x)].StartAddress < Image.Bases[static_cast<size_t>(y)].StartAddress;
  });
  // With End 0x2300, a base of 0x400 bytes at 0x2000 moves to 0x2300 and the floor becomes 0x2700.
  // One of 0x200 bytes at 0x2400 then moves to 0x2700, and one at 0x3000 is already clear of
  // 0x2900 and stays.
  int64_t floor = End;
  for (int b : raised) {
    TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    if (d.StartAddress < floor) d.StartAddress = static_cast<int>(floor);
    floor = std::max<int64_t>(floor, d.StartAddress + Image.GetBaseMemorySize(b));
  }
}
