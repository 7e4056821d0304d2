#include "editions/image_areas.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <memory>
#include <unordered_map>

#include "controller/area_limits.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

constexpr int64_t kBufferPage = 0x100;

// Lower-case hexadecimal of at least four digits, as the controller's
// documentation writes the areas; a negative 32-bit address
// reads as the controller's unsigned one.
std::string Hex(int64_t Value) {
  const uint64_t v = Value < 0 && Value >= INT32_MIN ? static_cast<uint32_t>(Value) : static_cast<uint64_t>(Value);
  char text[24];
  std::snprintf(text, sizeof text, "%.4" PRIx64, v);
  return text;
}

// The patterns hold only "%s" for the name and "%.4x" for addresses; the
// name comes from here, never used as a pattern itself.
std::string Fill(const std::string& Pattern, const std::vector<std::string>& Args) {
  std::string result;
  size_t from = 0;
  size_t n = 0;
  for (;;) {
    const size_t at = Pattern.find('%', from);
    if (at == std::string::npos) break;
    result += Pattern.substr(from, at - from);
    const size_t skip = Pattern.compare(at, 4, "%.4x") == 0 ? 4 : 2;
    if (n < Args.size()) result += Args[n++];
    from = at + skip;
  }
  return result + Pattern.substr(from);
}

const char kEndAbove[] = "Конечный адрес %s (%.4x) больше максимально допустимого (%.4x)";

// The route area as the build recalculates it (a read keeps the stored length,
// which a damaged record may make differ).
int64_t RouteAreaSize(const TOkv33042LKEprom& Image) {
  if (!Image.HasRoutes()) return 0;
  return RoutesInReferenceOrder(*Image.Routes)->AreaSize(true);
}

int64_t ModemInitSize(const TOkv33042LKEprom& Image) {
  return Image.ModemInitArea ? ModemInitInReferenceOrder(*Image.ModemInitArea)->GetSize() : 0;
}

int64_t FixedEnd(const TOkv33042LKEprom& Image, int ListAt) {
  const int64_t count = static_cast<int64_t>(Image.Adapters.size());
  return ListAt + (count > 0 ? 32 * count + 1 : 0) + RouteAreaSize(Image);
}

}  // namespace

std::unique_ptr<TOkvRoutes> RoutesInReferenceOrder(const TOkvRoutes& Routes) {
  auto copy = std::make_unique<TOkvRoutes>(Routes.BaseAddress, Routes.WideCount);
  copy->AreaLength = Routes.AreaLength;
  copy->Routes = Routes.Routes;
  // A read gives the first place of an extended variant a record of its own
  // with the variant's extension behind it, and every other place a plain
  // record: so does the copy, whatever the model shares between places or
  // has left flagged on its frames (the route editor copies the extensions
  // to the frames when it closes, an import need not). `moved`: the plain
  // record of each frame of the model.
  std::unordered_map<int, int> moved;
  for (TOkvRouteWithVariants& route : copy->Routes)
    for (TOkvRoute& variant : route.Variants) {
      bool first = true;
      for (TIntArray* list : {&variant.Connect, &variant.Disconnect, &variant.Break})
        for (int& index : *list) {
          const TFrameStore* store = Routes.Frames.GetFrame(index);
          if (first && variant.Extended && store != nullptr) {
            TFrameStore own = *store;
            static_cast<TOkvRouteExtension&>(own) = variant;
            own.Extended = true;
            index = copy->Frames.AddStore(own);
          } else {
            auto it = moved.find(index);
            if (it == moved.end()) {
              // A reference to no record stays one: the save refuses it.
              int plain = -1;
              if (store != nullptr) {
                TFrameStore own = *store;
                static_cast<TOkvRouteExtension&>(own) = TOkvRouteExtension{};
                own.Extended = false;
                plain = copy->Frames.AddStore(own);
              }
              it = moved.emplace(index, plain).first;
            }
            index = it->second;
          }
          first = false;
        }
    }
  return copy;
}

std::unique_ptr<TModemInitialization> ModemInitInReferenceOrder(const TModemInitialization& Init) {
  auto copy = std::make_unique<TModemInitialization>(Init.ImageOffset);
  copy->Variants = Init.Variants;
  // A lone variant without frames is written as the block without variants:
  // measured so too.
  if (copy->Variants.size() == 1 && copy->Variants.front().Frames.empty()) copy->Variants.clear();
  std::unordered_map<int, int> moved;
  for (TModemInitVariant& variant : copy->Variants)
    for (int& index : variant.Frames) {
      auto it = moved.find(index);
      if (it == moved.end()) {
        const TModemInitFrameStore* store = Init.Frames.GetFrame(index);
        it = moved.emplace(index, store != nullptr ? copy->Frames.AddFrame(*store) : -1).first;
      }
      index = it->second;
    }
  return copy;
}

void TLayout::AddArea(const std::string& Name, int64_t Start, int64_t Size) {
  const int64_t end = Start + Size - 1;
  if (Start < Low)
    Messages.push_back(
        Fill("Начальный адрес %s (%.4x) меньше минимально допустимого (%.4x)", {Name, Hex(Start), Hex(Low)}));
  else if (Start > High)
    Messages.push_back(
        Fill("Начальный адрес %s (%.4x) больше максимально допустимого (%.4x)", {Name, Hex(Start), Hex(High)}));
  if (Size <= 0) return;
  if (end < Low)
    Messages.push_back(
        Fill("Конечный адрес %s (%.4x) меньше минимально допустимого (%.4x)", {Name, Hex(end), Hex(Low)}));
  else if (end > High)
    Messages.push_back(Fill(kEndAbove, {Name, Hex(end), Hex(High)}));
  for (const TInterval& old : Areas)
    if (old.End >= Start && old.Start <= end)
      Messages.push_back(Fill("Конфликт между %s (%.4x,%.4x) и %s (%.4x,%.4x)",
                              {Name, Hex(Start), Hex(end), old.Name, Hex(old.Start), Hex(old.End)}));
  TInterval area;
  area.Init(Name, Start, end);
  Areas.push_back(std::move(area));
}

void TLayout::AddBuffer(const std::string& Name, int64_t Start, int64_t Size) {
  if (Start % kBufferPage != 0) Messages.push_back(Fill("Начальный адрес %s не кратен 100H", {Name}));
  if (Start > kBufferTop) Messages.push_back(Fill("Начальный адрес %s больше допустимого", {Name}));
  if (Start + Size > kBufferTop) Messages.push_back(Fill("%s выходит за верхнюю границу", {Name}));
  AddArea(Name, Start, Size);
}

int64_t BuiltModemInitAddress(const TOkv33042LKEprom& Image, int ListAt) { return FixedEnd(Image, ListAt); }

std::vector<TImageArea> BuiltAreas(const TOkv33042LKEprom& Image, int ListAt, bool WithAsdu) {
  std::vector<TImageArea> areas;
  const int64_t fixedEnd = FixedEnd(Image, ListAt);
  areas.push_back({kFixedAreaName, 0, fixedEnd, Image.HasRoutes() ? kRouteAreaReadLimit : 0});
  if (Image.ExtendedModemInit) {
    areas.push_back({kModemInitAreaName, fixedEnd, ModemInitSize(Image), 0});
  }
  if (Image.HasSender()) {
    const int64_t frames = OkvSenderFramesLength(Image.Sender);
    areas.push_back({kSenderAreaName, Image.Sender.FramesAddress, frames, 0});
    if (const int alarms = OkvSenderAlarmTableLength(Image.Sender); alarms > 0)
      areas.push_back({kAlarmTableAreaName, Image.Sender.FramesAddress + frames, alarms, 0});
  }
  if (WithAsdu && !Image.AsduText.empty())
    areas.push_back({kAsduAreaName, Image.AsduAddress, static_cast<int64_t>(Image.AsduText.size() / 2), 0});
  if (Image.MaxBlockTableIndex >= 0) {
    int64_t end = 0;
    for (const TImageArea& a : areas) end = std::max(end, a.Start + a.Size);
    areas.push_back({kBlockTableAreaName, end, Image.GetBlockTableSize(), 0});
  }
  if (Image.HoldsProgramCode())
    areas.push_back({kProgramAreaName, Image.ProgramDesc.ProgramAddress, Image.ProgramDesc.ProgramSize, 0});
  return areas;
}

int64_t BuiltBlockTableAddress(const TOkv33042LKEprom& Image, int ListAt, bool WithAsdu) {
  for (const TImageArea& a : BuiltAreas(Image, ListAt, WithAsdu))
    if (a.Name == kBlockTableAreaName) return a.Start;
  return -1;
}

void PlaceOptionalAreas(TOkv33042LKEprom& Image, int ListAt, bool WithAsdu) {
  int64_t a = BuiltModemInitAddress(Image, ListAt);
  if (Image.ExtendedModemInit && Image.ModemInitArea) {
    Image.SetModemInitAddress(static_cast<int>(a));
    a += Image.ModemInitArea->GetSize();
  }
  if (Image.HasSender()) {
    // The alarm table follows the frames: the next area comes behind both.
    Image.Sender.FramesAddress = static_cast<int>(a);
    a += OkvSenderFramesLength(Image.Sender) + OkvSenderAlarmTableLength(Image.Sender);
  }
  if (Image.MaxBlockTableIndex >= 0) {
    Image.BlockTableAddress = static_cast<int>(BuiltBlockTableAddress(Image, ListAt, WithAsdu));
    a = std::max<int64_t>(a, Image.BlockTableAddress + Image.GetBlockTableSize());
  }
  TProgrammDesc& p = Image.ProgramDesc;
  if (Image.HasAnalysisProgram() && p.MemoryKind == kMemEprom && p.ProgramAddress < a)
    p.ProgramAddress = static_cast<int>(a);
}

std::string AreaDroppedMessage(const std::string& What, int64_t Address, int64_t Length) {
  return Fill("%s: область (%.4x,%.4x) лежит вне образа конфигурации",
              {What, Hex(Address), Hex(Address + Length - 1)});
}

std::string AreaOverMessage(const std::string& What, int64_t Address, int64_t Length, const std::string& Other,
                            int64_t OtherAddress, int64_t OtherLength) {
  return Fill("%s: область (%.4x,%.4x) заходит на %s (%.4x,%.4x)",
              {What, Hex(Address), Hex(Address + Length - 1), Other, Hex(OtherAddress), Hex(OtherAddress + OtherLength - 1)});
}

std::string AreaNotReadMessage(const std::string& What, int64_t Address, int64_t Length, int64_t ListEnd,
                               int64_t EpromEnd) {
  const std::string area = Fill("%s: область (%.4x,%.4x) ", {What, Hex(Address), Hex(Address + Length - 1)});
  if (Address < ListEnd) return Fill("%sзаходит на заголовок или список адаптеров (до %.4x)", {area, Hex(ListEnd)});
  if (EpromEnd >= 0 && Address > EpromEnd) return Fill("%sначинается за концом EPROM (%.4x)", {area, Hex(EpromEnd)});
  return area + "лежит вне образа конфигурации";
}

void AddImageAreas(TLayout& Eprom, const std::vector<TImageArea>& Areas) {
  for (const TImageArea& a : Areas) {
    Eprom.AddArea(a.Name, a.Start, a.Size);
    if (a.ReadLimit > 0 && a.Start + a.Size > a.ReadLimit && a.Start + a.Size - 1 <= Eprom.High)
      Eprom.Messages.push_back(Fill(kEndAbove, {a.Name, Hex(a.Start + a.Size - 1), Hex(a.ReadLimit - 1)}));
  }
}

std::string BuiltAreasRefusal(const TOkv33042LKEprom& Image, int ListAt, int ImageSize, bool WithAsdu) {
  const std::vector<TImageArea> areas = BuiltAreas(Image, ListAt, WithAsdu);
  // An EPROM size below the adapter list is a header's value no area can
  // meet; the routes behind the list are measured against it as every other area.
  const int64_t count = static_cast<int64_t>(Image.Adapters.size());
  const int64_t listEnd = ListAt + (count > 0 ? 32 * count + 1 : 0);
  const int64_t eprom = std::max<int64_t>(int64_t{Image.EpromSizeKB} * 1024, std::min<int64_t>(listEnd, ImageSize));
  TLayout layout(0, std::min<int64_t>(eprom, ImageSize) - 1);
  AddImageAreas(layout, areas);
  std::string text;
  for (const std::string& line : layout.Messages) text += (text.empty() ? "" : "\n") + line;
  return text;
}

std::string BaseAreaName(int B) { return "База " + std::to_string(B + 1); }

std::string EpromBasesRefusal(const TOkv33042LKEprom& Image) {
  std::string text;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    // As the layout check counts them: a base without records has no area.
    if (d.DatabaseType == kBaseUnused || d.MemoryKind != kMemEprom || d.MaxRecords <= 0) continue;
    // Each base on a layout of its own: only the memory's bounds are measured.
    TLayout eprom(0, int64_t{Image.EpromSizeKB} * 1024 - 1);
    eprom.AddArea(BaseAreaName(b), d.StartAddress, Image.GetBaseMemorySize(b));
    if (eprom.Messages.empty()) continue;
    for (const std::string& line : eprom.Messages) text += (text.empty() ? "" : "\n") + line;
    text += "\n" + EpromBaseEndAdvice(Image, b);
  }
  return text;
}

std::string EpromBaseEndAdvice(const TOkv33042LKEprom& Image, int B) {
  // Where the base is and what the user can change, in the dialog's words.
  const std::string n = std::to_string(B + 1);
  return "База " + n + " хранится в EPROM, которая кончается на " + Hex(int64_t{Image.EpromSizeKB} * 1024 - 1) +
         ": уменьшите «Количество записей:» базы " + n + " или выберите для неё другую «Память:» в настройках баз данных";
}

std::vector<std::string> EpromBasesEndAdvice(const TOkv33042LKEprom& Image) {
  std::vector<std::string> advice;
  const int64_t end = int64_t{Image.EpromSizeKB} * 1024;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    if (d.DatabaseType == kBaseUnused || d.MemoryKind != kMemEprom || d.MaxRecords <= 0) continue;
    if (int64_t{d.StartAddress} + Image.GetBaseMemorySize(b) > end) advice.push_back(EpromBaseEndAdvice(Image, b));
  }
  return advice;
}
