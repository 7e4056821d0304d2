#include "bases/layouts.h"

#include <algorithm>
#include <cstdio>
#include <memory>

#include "app/base_service.h"
#include "controller/area_limits.h"
#include "controller/user_interface.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

constexpr int64_t kSystemAreaSize = 4863;  // RAM 0..0x12FE

TLayout* LayoutOf(TLayouts& L, int MemoryKind) {
  switch (MemoryKind) {
    case kMemRam:
      return &L.Ram;
    case kMemFlash:
      return &L.Flash;
    case kMemEprom:
      return &L.Eprom;
    default:
      return nullptr;
  }
}

}  // namespace

int AdapterListAddress(const TOkv33042LKEprom& Image) {
  return dynamic_cast<const TOkv33042LKXEprom*>(&Image) != nullptr ? kLKXAdapterListAddress : kLKAdapterListAddress;
}

TLayouts::TLayouts() : Ram(0, 0x1FFFF), Eprom(0, 0xFFFF), Flash(0, 0xFFFFF) {
  Ram.AddArea("Системная область", 0, kSystemAreaSize);
}

namespace {

// Every area the layout check puts into memory Kind for Image as
// "Подтвердить" lays it out, with base B's own area left out (and, without
// WithBuffer, its buffer too), and the areas of the bases in Ignore.
std::vector<TInterval> AreasBesides(const TOkv33042LKEprom& Image, int B, int Kind, bool WithBuffer, TLayouts& L,
                                    uint8_t Ignore = 0) {
  std::unique_ptr<TCustomEprom> copy = Image.Create();
  copy->Assign(Image);
  auto& e = dynamic_cast<TOkv33042LKEprom&>(*copy);
  if (B >= 0 && B < kLKBaseCount) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
    if (WithBuffer)
      d.MaxRecords = 0;  // the base's area goes, its buffer stays
    else
      d.DatabaseType = kBaseUnused;
  }
  L.Build(e, true);
  TLayout* layout = LayoutOf(L, Kind);
  if (layout == nullptr) return {};
  std::vector<TInterval> areas = layout->Areas;
  std::erase_if(areas, [Ignore](const TInterval& a) {
    for (int o = 0; o < kLKBaseCount; ++o)
      if ((Ignore >> o & 1) != 0 && a.Name == BaseAreaName(o)) return true;
    return false;
  });
  return areas;
}

// The first start from From (rounded up to Align) where Size bytes clear
// every area and end at High at most; -1 when none.
int64_t FirstFit(std::vector<TInterval> Areas, int64_t From, int64_t Size, int64_t High, int64_t Align) {
  const auto up = [Align](int64_t v) { return (v + Align - 1) / Align * Align; };
  std::sort(Areas.begin(), Areas.end(), [](const TInterval& x, const TInterval& y) { return x.Start < y.Start; });
  int64_t start = up(std::max<int64_t>(From, 0));
  for (const TInterval& a : Areas) {
    if (a.End < a.Start || a.End < start) continue;  // an area of no bytes, or behind
    if (a.Start >= start + Size) break;
    start = up(a.End + 1);
  }
  return start + Size - 1 <= High ? start : -1;
}

}  // namespace

int64_t PlacedImageEnd(const TOkv33042LKEprom& Image) {
  std::unique_ptr<TCustomEprom> copy = Image.Create();
  copy->Assign(Image);
  auto& placed = dynamic_cast<TOkv33042LKEprom&>(*copy);
  TLayouts().Build(placed, true);
  const int listAt = AdapterListAddress(Image);
  return std::max(Image.UsedImageEnd(listAt, true, true, true, true),
                  placed.UsedImageEnd(listAt, true, true, true, true));
}

int64_t FreeBaseStart(const TOkv33042LKEprom& Image, int B, int64_t From, uint8_t Ignore) {
  if (B < 0 || B >= kLKBaseCount) return -1;
  const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(B)];
  TLayouts layouts;
  std::vector<TInterval> areas = AreasBesides(Image, B, d.MemoryKind, true, layouts, Ignore);
  const TLayout* layout = LayoutOf(layouts, d.MemoryKind);
  if (layout == nullptr) return -1;
  // The descriptor keeps the start in three bytes.
  const int64_t high = std::min<int64_t>(layout->High, kMaxBaseStartAddress + std::max<int64_t>(Image.GetBaseMemorySize(B), 1) - 1);
  return FirstFit(std::move(areas), From, std::max<int64_t>(Image.GetBaseMemorySize(B), 1), high, 1);
}

int64_t FreeBufferStart(const TOkv33042LKEprom& Image, int B) {
  if (B < 0 || B >= kLKBaseCount) return -1;
  TLayouts layouts;
  std::vector<TInterval> areas = AreasBesides(Image, B, kMemRam, false, layouts);
  return FirstFit(std::move(areas), kBaseBuffersStart, std::max(Image.GetBaseBufferSize(B), 1), kBufferTop - 1, 256);
}

bool BaseLiesClear(const TOkv33042LKEprom& Image, int B, uint8_t Ignore) {
  if (B < 0 || B >= kLKBaseCount) return false;
  const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(B)];
  TLayouts layouts;
  const std::vector<TInterval> areas = AreasBesides(Image, B, d.MemoryKind, true, layouts, Ignore);
  const TLayout* layout = LayoutOf(layouts, d.MemoryKind);
  if (layout == nullptr) return true;
  const int64_t start = d.StartAddress;
  const int64_t end = start + Image.GetBaseMemorySize(B) - 1;
  if (start < layout->Low || end > layout->High) return false;
  return std::none_of(areas.begin(), areas.end(),
                      [&](const TInterval& a) { return a.End >= a.Start && a.Start <= end && start <= a.End; });
}

std::vector<TBaseMove> PlaceEpromBases(TOkv33042LKEprom& Image) {
  std::vector<TBaseMove> moves;
  const int64_t from = PlacedImageEnd(Image);
  std::vector<int> bases;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    if (d.DatabaseType != kBaseUnused && d.MemoryKind == kMemEprom && d.MaxRecords > 0) bases.push_back(b);
  }
  std::stable_sort(bases.begin(), bases.end(), [&Image](int x, int y) {
    return Image.Bases[static_cast<size_t>(x)].StartAddress < Image.Bases[static_cast<size_t>(y)].StartAddress;
  });
  // A base is measured against the image's areas and the bases placed before
  // it: the later ones follow it up when it lands on them.
  uint8_t later = 0;
  for (int b : bases) later = static_cast<uint8_t>(later | 1u << b);
  for (int b : bases) {
    later = static_cast<uint8_t>(later & ~(1u << b));
    TDatabaseDesc& d = Image.Bases[static_cast<size_t>(b)];
    if (d.StartAddress >= from && BaseLiesClear(Image, b, later)) continue;
    if (const int64_t start = FreeBaseStart(Image, b, from, later); start >= 0 && start != d.StartAddress) {
      moves.push_back({b, d.StartAddress, static_cast<int>(start)});
      d.StartAddress = static_cast<int>(start);
    }
  }
  return moves;
}

std::string BaseMovesText(const std::vector<TBaseMove>& Moves) {
  std::string text;
  for (const TBaseMove& m : Moves) {
    char line[160];
    std::snprintf(line, sizeof line, "База %d в EPROM перенесена с %04Xh на %04Xh", m.Base + 1,
                  static_cast<unsigned>(m.From), static_cast<unsigned>(m.To));
    text += (text.empty() ? "" : "\n") + std::string(line);
  }
  if (text.empty()) return text;
  return text + "\nНа прежнем месте теперь лежат выросшие области конфигурации. Записи, которые регистратор хранит в "
                "перенесённых базах, будут потеряны при записи конфигурации.";
}

bool TLayouts::Build(TOkv33042LKEprom& Image, bool Place) {
  Ram.High = int64_t{Image.RamSizeKB} * 1024 - 1;
  Eprom.High = int64_t{Image.EpromSizeKB} * 1024 - 1;
  Flash.High = int64_t{Image.FlashSizeKB} * 1024 - 1;

  const int listAt = AdapterListAddress(Image);
  const bool withAsdu = dynamic_cast<const TOkv33042LKXEprom*>(&Image) == nullptr;
  if (Place) PlaceOptionalAreas(Image, listAt, withAsdu);
  std::vector<TImageArea> areas = BuiltAreas(Image, listAt, withAsdu);
  // The program's code is added below in whichever memory keeps it.
  std::erase_if(areas, [](const TImageArea& area) { return area.Name == kProgramAreaName; });
  AddImageAreas(Eprom, {areas.front()});

  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& desc = Image.Bases[static_cast<size_t>(b)];
    if (desc.DatabaseType == kBaseUnused) continue;
    Ram.AddBuffer("Буфер базы " + std::to_string(b + 1), desc.BufferAddress, Image.GetBaseBufferSize(b));
    if (desc.MaxRecords > 0)
      if (TLayout* layout = LayoutOf(*this, desc.MemoryKind))
        layout->AddArea(BaseAreaName(b), desc.StartAddress, Image.GetBaseMemorySize(b));
  }

  AddImageAreas(Eprom, std::vector<TImageArea>(areas.begin() + 1, areas.end()));
  if (Image.HasAnalysisProgram()) {
    TProgrammDesc& p = Image.ProgramDesc;
    if (TLayout* layout = LayoutOf(*this, p.MemoryKind)) {
      layout->AddArea(kProgramAreaName, p.ProgramAddress, p.ProgramSize);
    }
    // The sizes automatic placement reserves: two bytes a counter, RegisterSize a register.
    if (p.MaxCounters > 0) Ram.AddArea("Счетчики программы анализа", p.CountersAddress, int64_t{2} * p.MaxCounters);
    if (p.MaxRegisters > 0)
      Ram.AddArea("Регистры программы анализа", p.RegistersAddress, int64_t{p.MaxRegisters} * p.RegisterSize);
  }
  return !Ram.HasErrors() && !Eprom.HasErrors() && !Flash.HasErrors();
}

void TLayouts::GetMessages(std::vector<std::string>& List) const {
  for (const TLayout* layout : {&Ram, &Eprom, &Flash})
    List.insert(List.end(), layout->Messages.begin(), layout->Messages.end());
}

namespace {

// Whether placing would move the analysis program's code, kept in EPROM,
// from over the configuration's areas to behind them.
bool PlacingMovesTheProgram(const TOkv33042LKEprom& Image) {
  if (!Image.HasAnalysisProgram() || Image.ProgramDesc.MemoryKind != kMemEprom) return false;
  std::unique_ptr<TCustomEprom> copy = Image.Create();
  copy->Assign(Image);
  auto* placed = dynamic_cast<TOkv33042LKEprom*>(copy.get());
  if (placed == nullptr) return false;
  PlaceOptionalAreas(*placed, AdapterListAddress(*placed), dynamic_cast<const TOkv33042LKXEprom*>(&Image) == nullptr);
  return placed->ProgramDesc.ProgramAddress != Image.ProgramDesc.ProgramAddress;
}

}  // namespace

bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>* Messages, bool Place) {
  TLayouts layouts;
  if (layouts.Build(Image, Place)) return true;
  layouts.GetMessages(layouts.Messages);
  // What to change, wherever the check is shown: a base past the EPROM's end,
  // a program loaded without an address over the configuration's areas.
  for (std::string& advice : EpromBasesEndAdvice(Image)) layouts.Messages.push_back(std::move(advice));
  if (!Place && PlacingMovesTheProgram(Image))
    layouts.Messages.push_back(std::string(kProgramAreaName) +
                               " лежит на областях конфигурации: «Базы данных» → «Подтвердить» располагает его за ними");
  if (Messages != nullptr) {
    Messages->insert(Messages->end(), layouts.Messages.begin(), layouts.Messages.end());
  } else {
    std::string text;
    for (const std::string& line : layouts.Messages) text += (text.empty() ? "" : "\n") + line;
    UserInterface().MessageBox(text, "Ошибка", mb::Ok | mb::IconError);
  }
  return false;
}

bool TLayoutsCheck::CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>& Messages, bool Place) {
  // The shell places after an edit that grew the list or an area behind it
  // (the scheme editor, the modem initialisation, an import): the EPROM bases
  // those areas now reach move on as "Авторасположение" moves them, rather
  // than stand in a conflict only that button would clear.
  if (Place) {
    // Said, not refused: the move is what the user's edit needs, but it
    // costs the records the base keeps.
    if (const std::string moved = BaseMovesText(PlaceEpromBases(Image)); !moved.empty())
      UserInterface().MessageBox(moved, "Внимание", mb::Ok | mb::IconWarning);
  }
  return ::CheckMemoryLayout(Image, &Messages, Place);
}
