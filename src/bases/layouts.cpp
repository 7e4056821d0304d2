#include "bases/layouts.h"

#include <cinttypes>
#include <cstdio>

#include "controller/user_interface.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

constexpr int64_t kSystemAreaSize = 4863;  // RAM 0..0x12FE
constexpr int64_t kBufferPage = 0x100;
constexpr int64_t kBufferTop = 0x7FFF;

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
    Messages.push_back(
        Fill("Конечный адрес %s (%.4x) больше максимально допустимого (%.4x)", {Name, Hex(end), Hex(High)}));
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

TLayouts::TLayouts() : Ram(0, 0x1FFFF), Eprom(0, 0xFFFF), Flash(0, 0xFFFFF) {
  Ram.AddArea("Системная область", 0, kSystemAreaSize);
}

bool TLayouts::Build(TOkv33042LKEprom& Image, bool Place) {
  Ram.High = int64_t{Image.RamSizeKB} * 1024 - 1;
  Eprom.High = int64_t{Image.EpromSizeKB} * 1024 - 1;
  Flash.High = int64_t{Image.FlashSizeKB} * 1024 - 1;

  int64_t a = Image.UsedImageEnd(AdapterListAddress(Image), false, false, false, false);
  Eprom.AddArea("Область описания адаптеров и маршрутов", 0, a);

  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& desc = Image.Bases[static_cast<size_t>(b)];
    if (desc.DatabaseType == kBaseUnused) continue;
    const std::string n = std::to_string(b + 1);
    Ram.AddBuffer("Буфер базы " + n, desc.BufferAddress, Image.GetBaseBufferSize(b));
    if (desc.MaxRecords > 0)
      if (TLayout* layout = LayoutOf(*this, desc.MemoryKind))
        layout->AddArea("База " + n, desc.StartAddress, Image.GetBaseMemorySize(b));
  }

  if (Image.ExtendedModemInit && Image.ModemInitArea) {
    const int size = Image.ModemInitArea->GetSize();
    if (Place) {
      Image.SetModemInitAddress(static_cast<int>(a));
      a += size;
    }
    Eprom.AddArea("Расширенная инициализация модема", Image.ModemInitArea->ImageOffset, size);
  }
  if (Image.HasSender()) {
    if (Place) {
      Image.Sender.FramesAddress = static_cast<int>(a);
      a += Image.Sender.FramesLength;
    }
    Eprom.AddArea("Фреймы рассылки", Image.Sender.FramesAddress, Image.Sender.FramesLength);
  }
  if (Image.MaxBlockTableIndex >= 0) {
    if (Place) {
      Image.BlockTableAddress = static_cast<int>(a);
      a += Image.GetBlockTableSize();
    }
    Eprom.AddArea("Ограничение архивов", Image.BlockTableAddress, Image.GetBlockTableSize());
  }
  if (Image.HasAnalysisProgram()) {
    TProgrammDesc& p = Image.ProgramDesc;
    if (TLayout* layout = LayoutOf(*this, p.MemoryKind)) {
      if (Place && p.MemoryKind == kMemEprom && p.ProgramAddress < a) p.ProgramAddress = static_cast<int>(a);
      layout->AddArea("Код программы анализа", p.ProgramAddress, p.ProgramSize);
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

bool CheckMemoryLayout(TOkv33042LKEprom& Image, std::vector<std::string>* Messages, bool Place) {
  TLayouts layouts;
  if (layouts.Build(Image, Place)) return true;
  layouts.GetMessages(layouts.Messages);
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
  return ::CheckMemoryLayout(Image, &Messages, Place);
}
