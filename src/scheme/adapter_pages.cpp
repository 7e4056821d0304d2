/*
 * Chooses the settings page for an adapter from its type code and class, and supplies the page
 * descriptions that are not built elsewhere. A table built on first use ties page names to type
 * codes and guard class names, and its rows are then joined by name to the descriptions from the
 * family page lists. A lookup goes from type code to row, then through the guard check, and ends
 * in a description or null. The generic page differs from the others here: its fields are produced
 * per adapter from that adapter's own parameter list. Descriptions and table live in function
 * statics, so the pointers handed out stay valid until the program ends.
 */
#include "scheme/adapter_pages.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <deque>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "scheme/pages/family_pages.h"

namespace {
using namespace common_control;

// Codes from single codes and {first, last} ranges.
std::vector<int> Codes(std::initializer_list<std::pair<int, int>> Ranges) {
  // Both ends of a range are included, so {7, 9} gives 7, 8, 9 and {19, 19} gives just 19; a range
  // whose last is below its first adds nothing.
  std::vector<int> out;
  for (auto [first, last] : Ranges)
    for (int c = first; c <= last; ++c) out.push_back(c);
  return out;
}

// ------------------------------------------------------------------ "Standart"

constexpr int kStandartEdits = 3;

// Index counts the adapter's parameters, not the fields on the page, and is not checked here, so
// it must be below ParamCount.
std::string StandartText(const TOkv33042SeriesAdapter& A, int Index) {
  const TAdapterParameter& p = A.Parameters[static_cast<size_t>(Index)];
  const auto value = static_cast<int64_t>(A.GetSettingValue(static_cast<uint8_t>(Index)));
  if (p.Encoding == 0) return std::to_string(value);
  if (p.Encoding == 1) {
    char buffer[32];
    // Size is used as the least number of digits: with Size 4 the value 31 becomes "001F". A
    // longer value is not cut to that width, and a negative one shows as its 64-bit two's
    // complement.
    std::snprintf(buffer, sizeof buffer, "%0*llX", static_cast<int>(p.Size), static_cast<unsigned long long>(value));
    return buffer;
  }
  // An encoding other than 0 and 1 has no text form; StandartValue refuses it as well, so such a
  // field shows empty and never writes.
  return {};
}

// The text as the parameter's number; false for an empty or non-numeric text.
bool StandartValue(const TAdapterParameter& P, std::string_view Text, uint64_t& Value) {
  if (Text.empty() || (P.Encoding != 0 && P.Encoding != 1)) return false;
  const int base = P.Encoding == 0 ? 10 : 16;
  const auto [end, ec] = std::from_chars(Text.data(), Text.data() + Text.size(), Value, base);
  // The whole text has to be consumed: "12x" stops at the x and fails although Value already holds
  // 12, so callers must not use Value after false. A minus sign, a leading blank, a "0x" prefix
  // and a number beyond 64 bits fail too.
  return ec == std::errc() && end == Text.data() + Text.size();
}

// Builds the fields from the first kStandartEdits parameters that are kept in the settings. Field
// numbers and parameter indexes can differ: if parameter 0 is not in the settings and parameter 1
// is, "Param1" edits parameter 1.
std::vector<TPageField> StandartFields(const TOkv33042SeriesAdapter& A) {
  std::vector<TPageField> fields;
  for (int i = 0; i < A.ParamCount && static_cast<int>(fields.size()) < kStandartEdits; ++i) {
    const TAdapterParameter& p = A.Parameters[static_cast<size_t>(i)];
    if (!p.InSettings) continue;
    TPageField f;
    f.Name = "Param" + std::to_string(fields.size() + 1);
    f.Kind = TFieldKind::Edit;
    f.Caption = p.Name;
    f.MaxLength = 2 * p.Size;
    f.Rule = p.Encoding == 0 ? TTextRule::Decimal : p.Encoding == 1 ? TTextRule::Hex : TTextRule::None;
    // The index is captured by value and the adapter arrives as an argument, so the field outlives
    // this loop. It must only be used with an adapter that has the same parameter list as A, since
    // the index is applied to whatever adapter is passed.
    f.Get = [i](const TOkv33042SeriesAdapter& a) { return TFieldValue{0, StandartText(a, i)}; };
    f.Set = [i](TOkv33042SeriesAdapter& a, const TFieldValue& v) {
      uint64_t value = 0;
      // An empty or non-numeric text writes nothing (it is not a refusal).
      if (!StandartValue(a.Parameters[static_cast<size_t>(i)], v.Text, value)) return true;
      a.SetSettingValue(static_cast<uint8_t>(i), static_cast<long double>(value));
      return true;
    };
    fields.push_back(std::move(f));
  }
  return fields;
}

TPageDesc MakeStandart() {
  TPageDesc d;
  d.Name = "Standart";
  // Fields cannot be fixed in the description because captions, encodings and number of parameters
  // belong to the adapter, so they are built on request.
  d.FieldsFor = StandartFields;
  return d;
}

TPageDesc MakeSEB2A() {
  TPageDesc d;
  d.Name = "SEB2A";
  // Only the types listed here alter the common controls; for another type of this page, such as
  // 32, ChangeFor returns null.
  d.Changes = {
      {.Codes = {28}, .Disabled = NetAddr},
      {.Codes = {41}, .Disabled = FrameFormat},
      {.Codes = {211}, .NetAddrMax = 65535, .NetAddrFromAddress = true},
  };
  return d;
}

TPageDesc MakeLM24x3() {
  TPageDesc d;
  d.Name = "LM24x3";
  // Each type has at most one entry, because ChangeFor stops at the first match; everything a type
  // needs must be combined in that entry, as for 76, which disables controls, sets a shown address
  // and forces the channel.
  d.Changes = {
      {.Codes = {222}, .Disabled = NetAddr},
      {.Codes = {50}, .Disabled = Speed},
      {.Codes = {61, 116},
       .Disabled = Channel | Speed | NetAddr | FrameFormat | UseGateway | GatewayAddress | Interface |
                   RadioModemController},
      {.Codes = {76}, .Disabled = NetAddr | Speed | Interface | Channel, .NetAddrShown = 0, .ForcedChannel = 6},
      {.Codes = {261}, .NetAddrMax = 247},
  };
  return d;
}

// The columns are page name, type codes, guard classes, codes exempt from the guard, and a
// description where it is already known. The first row must stay "Standart", because PageRowOfCode
// falls back to it. In the LM24x3 row only 50, 76 and 222 are missing from the exempt list, so
// only these are checked by class.
std::vector<TPageTableRow> MakeTable() {
  // Page, codes, guard classes (the order of the notebook's pages is free).
  std::vector<TPageTableRow> t = {
      {"Standart", Codes({{7, 9}, {19, 19}, {26, 26}, {33, 33}, {72, 72}, {81, 81}, {98, 98}, {101, 102},
                          {115, 115}, {130, 131}, {156, 157}}),
       {}, {}, &StandartPage()},
      {"SEB2A", {28, 32, 37, 41, 48, 211}, {"TECLComfort300", "TUPSC", "TSOET_MAdapter", "TERSV", "TTemperatureZTK4"},
       {}, &EmptySEB2APage()},
      {"LM24x3", {1, 5, 49, 50, 53, 61, 76, 109, 116, 166, 175, 191, 204, 212, 214, 215, 222, 228, 229, 242, 247, 249, 252, 261},
       {"TRSC", "TKSUB", "TIrga2"},
       {1, 5, 49, 53, 61, 109, 116, 166, 175, 191, 204, 212, 214, 215, 228, 229, 242, 247, 249, 252, 261},
       &EmptyLM24x3Page()},
      {"SEB2B", Codes({{34, 34}, {120, 120}, {168, 174}, {238, 238}, {248, 248}, {250, 250}}),
       {"TDymetic4412DAdapter", "TPulsarBase"}},
      {"SET4TM", Codes({{10, 12}, {42, 42}, {55, 56}, {62, 63}, {122, 122}, {127, 128}, {132, 132}}), {"TSET2BaseAdapter"}},
      {"PSC", Codes({{2, 4}, {52, 52}, {54, 54}, {59, 59}, {64, 64}, {66, 66}, {84, 84}, {87, 87}, {167, 167}}),
       {"TPSC3_4Adapter"}},
      {"Mercury200M", {13, 18, 21, 123, 246, 251}, {"TMercury200M_LK", "TLM1", "TLM2"}},
      {"СЕ68**",
       Codes({{14, 16}, {23, 23}, {93, 97}, {142, 147}, {160, 160}, {178, 178}, {183, 186}, {192, 198}, {239, 241}}),
       {"TC6823Adapter"}},
      {"Mercury230", {17, 24, 25, 40, 57, 58, 60, 129}, {"TMercury230BaseLK"}},
      {"PC6806", {22}, {"TPC6806"}},
      {"RO", {20, 176}, {"TRO1", "TLEDController"}},
      {"KVR81", {6, 68}, {}},
      {"Mercury201PLC", {27, 29, 30, 75, 114}, {"TMercuryPLCBase"}},
      {"Vzljet TSRV", {31}, {"TVzljotTSRV"}},
      {"MZQ_T", {35}, {"TMZQ_TAdapter"}},
      {"MZQ_DI", {36, 39, 216}, {"TMZQ_DIAdapter", "TMZQ_DOAdapter", "TZTK4Switch"}},
      {"CE6827M1", {38, 51}, {"TC6827M1Adapter"}},
      {"Group PLC", {43, 44, 45}, {"TMercuryPLCGroupBase"}},
      {"PLCComutator", {46}, {"TPLCComutatorAdapter"}},
      {"PLCTimer", {47}, {"TPLCTimerAdapter"}},
      {"Merc230M220Days", {65}, {"TMercury230M220DayArch"}},
      {"EMPS D210S4", {67, 69, 70}, {"TEMPS_D210S4Adapter", "TEMPS_X_4XXX1Adapter"}},
      {"ТЭРМ", {71}, {"TTERM02Adapter"}},
      {"ЭЭ-8005", {73, 82}, {"TEE8005"}},
      {"САЭ1", Codes({{74, 74}, {79, 80}, {83, 83}, {103, 105}, {119, 119}, {121, 121}, {161, 161}, {190, 190}}),
       {"TSAE1", "TSEO6605", "TSET1_4A", "TSET3", "TGamma3", "TLeineEl"}},
      {"VB33", {77}, {"TVB33"}},
      {"IUVV", {78}, {"TIUVV"}},
      {"DIO16", {85, 113, 133}, {"TMZQ_DIO16"}},
      {"JV", {86}, {"TJV"}},
      {"GPS_NMEA", {88}, {"TGPS_NMEA"}},
      {"GranElectro", {89, 90, 91, 118}, {"TGranElectroBase"}},
      {"CE102", {92, 107, 126, 134, 187, 208, 209, 262}, {"TCE102", "TBars", "TBetarESO", "TMirtekAR", "TCE102R5_1"}},
      {"VTE", Codes({{99, 99}, {110, 110}, {152, 152}, {219, 221}}), {"TVTEBase"}},
      {"JVT", {100}, {"TJVT"}},
      {"MS1000", {106}, {"TMS1000"}},
      {"RIM", {108}, {"TRimLK"}},
      {"US800", {117}, {"TUS800"}},
      {"TSRV24", {124}, {"TTSRV024"}},
      {"MZQ_CTArch", {125}, {"TMZQ_CTArch"}},
      {"ISKRAEMECO", {135}, {"TISKRAEMECO_ME163"}},
      {"Vitotronic", {111, 112, 136}, {"TVitotronicBase"}},
      {"CEEO", {137}, {"TCEEO"}},
      {"CEA", {138, 139}, {"TCEA_102"}},
      {"Mir", Codes({{140, 141}, {148, 148}, {199, 199}, {201, 203}}), {"TMirC03Base", "TPuma103", "TMilur104"}},
      {"Mercury225", {149}, {"TMercury225"}},
      {"Otan", {151}, {"TOtan"}},
      {"Magika", {153}, {"TMagikaD2"}},
      {"Magika232", {154}, {"TMagika232"}},
      {"GSM", {155, 188}, {"TGSMModem", "TTermoSIM900"}},
      {"ZTKTimer", {158}, {"TZTKTimer"}},
      {"Mercury233", {150}, {"TMercury233ARTArch30m"}},
      {"RIM_MKS", {159}, {"TRIM_MKS"}},
      {"ElfArch", Codes({{162, 165}}), {"TElf", "TElfCircle12"}},
      {"CE208", Codes({{177, 177}, {179, 182}}), {"TCE208Base"}},
      {"Neva", {189, 237}, {"TNevaMTBase"}},
      {"ArbitrT", {200}, {"TArbitrT"}},
      {"CVG", Codes({{205, 207}}), {"TCVG1", "TCVG1Concentrator"}},
      {"Adam40XX", {210, 258}, {"TAdam4000", "TDI_NL16"}},
      {"SimcomTime", {213}, {"TSIMCOMTime"}},
      {"EmisVihr", {217}, {"TEmisVihr"}},
      {"SafitSF_UPC", {218}, {"TSafitSF_UPC"}},
      {"OkvZHR", Codes({{223, 227}}), {"TOkvZHRBase"}},
      {"KVR8_2DI", {230}, {"TKVR8_2DIAdapter"}},
      {"Termotronic", Codes({{231, 233}}), {"TTermotronicBase"}},
      {"DriverSum", {234}, {"TDriverSum"}},
      {"DriverAverage", {235}, {"TDriverAverage"}},
      {"Merc225Short", {236}, {"TMerc225Short"}},
      {"STU1", {243}, {"TSTU1Arch"}},
      {"ATWMBUS", {245}, {"TAT_WMBUS"}},
      {"SonoSelect", {244, 254}, {"TSoloSelect", "TPulsSTK"}},
      {"Vist_modbus", {253}, {"TVISTModbus"}},
      {"KVR_U_CE272x", Codes({{255, 257}}), {"TKVR_U", "TCE2726"}},
      {"ZTK4ASUNO", {259}, {"TZTK4ASUNO"}},
      {"ZTK4ASUNOClient", {260}, {"TZTK4ASUNOSlave"}},
  };
  // Joins by exact name, so a spelling difference leaves the row to the empty-page step below.
  // Rows that already have a description keep it, and the first family page of a name wins. The
  // rows store addresses of elements, so the family lists must not grow or be reordered
  // afterwards.
  for (const std::vector<TPageDesc>* family : {&HeatMeterPages(), &MeterPages(), &CEPages(), &ModulePages()})
    for (const TPageDesc& page : *family)
      for (TPageTableRow& row : t)
        if (!row.Desc && row.Name == page.Name) row.Desc = &page;
  // A family page not described yet is an empty page of its name: its types
  // show no settings field rather than another page's.
  static std::deque<TPageDesc> pending;
  for (TPageTableRow& row : t)
    if (!row.Desc) {
      // A deque keeps its existing elements in place when it grows at the end, which the stored
      // pointers rely on; a vector could move them.
      pending.emplace_back().Name = std::string(row.Name);
      row.Desc = &pending.back();
    }
  return t;
}
}  // namespace

int64_t FieldMinimum(const TPageField& F) { return F.Min; }

int64_t FieldMaximum(const TPageField& F) {
  // Min and Max both 0 mean that no range was given, and the limit then comes from the stored
  // width: 1 byte gives 255, 2 bytes give 65535. From 8 bytes on the result is capped, since a
  // shift by 64 is undefined and the unsigned maximum does not fit int64_t.
  if (F.Min == 0 && F.Max == 0 && F.FieldBytes > 0)
    return F.FieldBytes >= 8 ? INT64_MAX : static_cast<int64_t>((uint64_t{1} << (8 * F.FieldBytes)) - 1);
  return F.Max;
}

const TCommonChange* TPageDesc::ChangeFor(int Code) const {
  for (const TCommonChange& c : Changes)
    if (std::find(c.Codes.begin(), c.Codes.end(), Code) != c.Codes.end()) return &c;
  return nullptr;
}

const TPageDesc& StandartPage() {
  static const TPageDesc page = MakeStandart();
  return page;
}
const TPageDesc& EmptySEB2APage() {
  static const TPageDesc page = MakeSEB2A();
  return page;
}
const TPageDesc& EmptyLM24x3Page() {
  static const TPageDesc page = MakeLM24x3();
  return page;
}

const std::vector<TPageTableRow>& AdapterPageTable() {
  // Built on the first call, which also fetches the family pages. Code that builds those pages
  // must not call this function, because re-entering the initialisation of a static is undefined.
  static const std::vector<TPageTableRow> table = MakeTable();
  return table;
}

const TPageTableRow& PageRowOfCode(int Code) {
  // Turns the table into a direct lookup by code, once. Codes outside 1..kAdapterTypeCount are
  // skipped, and if two rows list the same code the later row wins.
  static const auto index = [] {
    std::array<const TPageTableRow*, kAdapterTypeCount + 1> byCode{};
    for (const TPageTableRow& row : AdapterPageTable())
      for (int c : row.Codes)
        if (c > 0 && c <= kAdapterTypeCount) byCode[static_cast<size_t>(c)] = &row;
    return byCode;
  }();
  const TPageTableRow* row = Code > 0 && Code <= kAdapterTypeCount ? index[static_cast<size_t>(Code)] : nullptr;
  // A code that is out of range or in no row, such as 0, gets the first row, so the result is
  // always a valid reference.
  return row ? *row : AdapterPageTable().front();
}

// A type code alone does not prove the adapter's class, so a row may demand one. The check passes
// for a row without guards, for an exempt code, or when the adapter's class or one of its
// ancestors has a guard name; derived classes therefore need no entry of their own.
bool PassesGuard(const TPageTableRow& Row, const TCustomAdapter& Adapter) {
  if (Row.Guards.empty()) return true;
  if (std::find(Row.Unguarded.begin(), Row.Unguarded.end(), Adapter.TypeCode()) != Row.Unguarded.end()) return true;
  for (TAdapterClass c = Adapter.ClassType(); c; c = c->Parent)
    if (std::find(Row.Guards.begin(), Row.Guards.end(), c->Name) != Row.Guards.end()) return true;
  return false;
}

// Null means that the adapter's class failed the guard of its row, not that the type is unknown:
// unknown types land on the unguarded first row. Callers must test for it.
const TPageDesc* PageForAdapter(const TCustomAdapter& Adapter) {
  const TPageTableRow& row = PageRowOfCode(Adapter.TypeCode());
  return PassesGuard(row, Adapter) ? row.Desc : nullptr;
}

const TCommonChange* PageChangeFor(const TCustomAdapter& Adapter) {
  const TPageDesc* page = PageForAdapter(Adapter);
  // Null has two causes that callers cannot tell apart: no page for the adapter, or a page that
  // leaves the common controls of this type unchanged.
  return page ? page->ChangeFor(Adapter.TypeCode()) : nullptr;
}

// Changes the adapter itself, through the page's optional hook; without a page or a hook the
// adapter is left as it was.
void ApplyPageFillerWrites(TOkv33042SeriesAdapter& Adapter) {
  const TPageDesc* page = PageForAdapter(Adapter);
  if (page && page->FillerWrites) page->FillerWrites(Adapter);
}
