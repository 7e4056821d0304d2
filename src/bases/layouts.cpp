#include "bases/layouts.h"

#include <algorithm>

#include "controller/area_limits.h"
#include "controller/user_interface.h"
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
    const std::string n = std::to_string(b + 1);
    Ram.AddBuffer("Буфер базы " + n, desc.BufferAddress, Image.GetBaseBufferSize(b));
    if (desc.MaxRecords > 0)
      if (TLayout* layout = LayoutOf(*this, desc.MemoryKind))
        layout->AddArea("База " + n, desc.StartAddress, Image.GetBaseMemorySize(b));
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
