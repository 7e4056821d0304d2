#pragma once
// What the base settings dialog shows about memory: the two occupancy charts
// as plain data (shapes, hatched areas, texts and axes, each chart in two
// bands), the storage depth of a periodic base and automatic placement of the
// dialog's working copy. A window draws the charts; nothing here knows one.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

class TBaseRules;
class TOkv33042LKEprom;

// One horizontal axis: Min .. Max in bytes, a label every Step.
struct TChartAxis {
  int64_t Min = 0;
  int64_t Max = 0;
  int64_t Step = 0;
};

// Y runs from 0 to 2: the lower band 0..1 (bottom axis), the upper band 1..2
// (top axis).
inline constexpr int kLowerBand = 0;
inline constexpr int kUpperBand = 1;

// A base or a buffer: X0 .. X1 on its band's axis, Y0 .. Y1. Tag: the base
// index (0..7) a double click selects.
struct TChartShape {
  bool Visible = false;
  int Tag = 0;
  std::string Title;
  int64_t X0 = -1;
  int64_t X1 = -1;
  double Y0 = 0;
  double Y1 = 0;
};

// A hatched stretch of one band (the whole band's height), with an optional
// label.
struct TChartArea {
  int Band = kLowerBand;
  int64_t X0 = 0;
  int64_t X1 = 0;
  std::string Label;
};

enum class TTextPlace { UpperLeft, LowerLeft, UpperAxisStart, LowerCentre };

struct TChartText {
  std::string Text;
  TTextPlace Place = TTextPlace::UpperLeft;
  bool Bold = false;
};

// One chart: its two axes, what is filled silver, the shapes (bases first,
// then buffers), the hatched areas and the texts.
struct TChart {
  TChartAxis Top;
  TChartAxis Bottom;
  bool LowerBandFilled = false;
  std::vector<TChartShape> Shapes;
  std::vector<TChartArea> Hatched;
  std::vector<TChartText> Texts;
};

// The figures the dialog keeps between redraws and both charts.
struct TMemoryCharts {
  int64_t RegisterAddress = 0;
  int64_t RegisterSize = 0;
  int64_t CounterAddress = 0;
  int64_t CounterSize = 0;
  int64_t BufferZoneEnd = 0;
  int64_t LowestBuffer = 0;
  // "Flash" over RAM: bases 1..8 (tags 0..7).
  TChart Memory;
  // EPROM over the RAM buffers: bases 1..8, then buffers 1..8.
  TChart Memory2;
};

// Both charts of Image. AllMemory: "показывать всю память"; UsedImageEnd: the
// end of the used configuration image in EPROM.
TMemoryCharts BuildMemoryCharts(const TOkv33042LKEprom& Image, bool AllMemory, int64_t UsedImageEnd);

// A horizontal axis label: hexadecimal, "0", four digits up to FFFF, six above.
std::string AxisLabel(int64_t Value);

// A shape narrower than 3 pixels is widened to 3 (Right moves).
void WidenShape(double Left, double& Right);

// The time span periodic base B covers, as "41 д. " or "1 г. 3 м."; empty for
// other types, for a base started by the analysis program or by hand, and for
// a table with no moments. Days, hours and minutes are counted in whole
// minutes of the span.
std::string StorageDepthText(const TOkv33042LKEprom& Image, int B);

// "Авторасположение": the shown base's record size recomputed, then the
// buffers, the analysis program's registers and counters and the RAM and
// Flash bases laid out one after another, and every EPROM base that lies
// below the image's end or on another area moved to a free place behind it
// (PlaceEpromBases).
void AutoPlaceBases(TBaseRules& Rules);
// The lowest start a base of memory Kind takes: behind the RAM buffers and
// the analysis program's areas, 0 in the Flash, behind the used image in
// the EPROM (PlacedImageEnd).
int64_t LowestBaseStart(const TOkv33042LKEprom& Image, int Kind);

// The end of the used image rose from Before to End: the EPROM bases in use
// that started at Before or behind it are moved up, in address order, each to
// End or right behind the one moved before it, so that they clear the new end
// and each other. Bases further up stay where they are while they are clear.
void RaiseEpromBases(TOkv33042LKEprom& Image, int64_t Before, int64_t End);
