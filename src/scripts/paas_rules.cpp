/*
 * Moves the analysis program's settings between the descriptor and the dialog's entries, and takes
 * program code from a file's bytes. PaasEntriesFromDesc makes the entries and ReadPaasEntries
 * reads them back, with its checks done before its first write to the descriptor. LoadProgramCode
 * writes the code and its size straight into the descriptor it is given, and a later
 * ReadPaasEntries without a chosen memory kind can clear both again. Nothing is kept between
 * calls; the descriptor passed in carries the state.
 */
#include "scripts/paas_rules.h"

#include <optional>

#include "common/hex_text.h"
#include "controller/value_codec.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk.h"

int PaasMemoryItem(int MemoryKind) { return MemoryKind == 1 || MemoryKind == 2 ? MemoryKind : 0; }

TPaasEntries PaasEntriesFromDesc(const TProgrammDesc& D) {
  TPaasEntries e;
  e.MemoryItem = PaasMemoryItem(D.MemoryKind);
  // A negative address is shown as 0: cast to unsigned as it is, it would turn into a huge number.
  e.CodeAddress = hex::Number(static_cast<uint64_t>(std::max(D.ProgramAddress, 0)), 6);
  e.RegisterAddress = hex::Number(static_cast<uint64_t>(std::max(D.RegistersAddress, 0)), 4);
  e.CounterAddress = hex::Number(static_cast<uint64_t>(std::max(D.CountersAddress, 0)), 4);
  e.AutoStart = D.AutoStart;
  e.ClearEP = D.ClearEP;
  e.ClearDP = D.ClearDP;
  e.ClearM = D.ClearM;
  e.ClearR = D.ClearR;
  e.MaxRegister = D.MaxRegisters;
  e.RegisterSize = D.RegisterSize;
  e.MaxCounter = D.MaxCounters;
  return e;
}

namespace {

// Blanks around the digits are dropped, and more than 8 digits are refused before the loop, so the
// 64-bit sum cannot overflow. Max is compared before the cast to int: against kMaxPaasRamAddress
// "8AED" gives 35565 and passes, "8AEE" does not.
std::optional<int> ReadHex(std::string_view s, int Max) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  if (s.empty() || s.size() > 8) return std::nullopt;
  int64_t v = 0;
  for (char c : s) {
    const int d = hex::DigitValue(c);
    if (d < 0) return std::nullopt;
    v = v * 16 + d;
  }
  if (v > Max) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

bool ReadPaasEntries(const TPaasEntries& E, TProgrammDesc& Desc, std::string& Message) {
  Message.clear();
  const auto code = ReadHex(E.CodeAddress, kMaxPaasCodeAddress);
  if (!code) {
    Message = "Неверный начальный адрес программы: " + E.CodeAddress;
    return false;
  }
  const auto registers = ReadHex(E.RegisterAddress, kMaxPaasRamAddress);
  if (!registers) {
    Message = "Неверный адрес регистров в ОЗУ: " + E.RegisterAddress;
    return false;
  }
  const auto counters = ReadHex(E.CounterAddress, kMaxPaasRamAddress);
  if (!counters) {
    Message = "Неверный адрес счетчиков в ОЗУ: " + E.CounterAddress;
    return false;
  }
  if (E.CodeLoaded && E.MemoryItem != 1 && E.MemoryItem != 2) {
    Message = kLoadedCodeWithoutMemory;
    return false;
  }
  // A value outside the dialog's range that the descriptor already holds
  // stays as it is: the user did not set it here.
  const auto within = [](int Entry, int Stored, int Min, int Max) {
    // A stored register size of 9 passes when it is left at 9, but is refused when changed to 10.
    return Entry == Stored || (Entry >= Min && Entry <= Max);
  };
  if (!within(E.MaxRegister, Desc.MaxRegisters, 0, 255) || !within(E.RegisterSize, Desc.RegisterSize, 2, 8) ||
      !within(E.MaxCounter, Desc.MaxCounters, 0, 255)) {
    Message = "Номера регистров и счетчиков должны быть от 0 до 255, размер регистра от 2 до 8";
    return false;
  }
  // "----" keeps a kind the dialog does not offer; over a program in Flash or
  // EPROM it is no program, not one of kind 0 with the old size, which the LK
  // image would keep as a program in RAM and the LKX image not at all.
  if (E.MemoryItem == 1 || E.MemoryItem == 2) {
    Desc.MemoryKind = E.MemoryItem;
  } else if (Desc.MemoryKind == 1 || Desc.MemoryKind == 2) {
    Desc.MemoryKind = 0;
    // Size and text are cleared together with the kind, so no size is left without its program.
    Desc.ProgramSize = 0;
    Desc.ProgramText.clear();
  }
  Desc.ProgramAddress = *code;
  Desc.RegistersAddress = *registers;
  Desc.CountersAddress = *counters;
  Desc.AutoStart = E.AutoStart;
  Desc.ClearEP = E.ClearEP;
  Desc.ClearDP = E.ClearDP;
  Desc.ClearM = E.ClearM;
  Desc.ClearR = E.ClearR;
  Desc.MaxRegisters = E.MaxRegister;
  Desc.RegisterSize = E.RegisterSize;
  Desc.MaxCounters = E.MaxCounter;
  return true;
}

bool LoadProgramCode(std::string_view Bytes, TProgrammDesc& Desc, std::string& Message) {
  Message.clear();
  if (Bytes.empty()) {
    Message = "Файл нулевой длинны";
    return false;
  }
  if (Bytes.size() > static_cast<size_t>(kMaxProgramBytes)) {
    Message = "Файл кода больше " + std::to_string(kMaxProgramBytes) + " байт: программа не поместится в описатель";
    return false;
  }
  // Checked before Desc is touched, so a refusal keeps the code loaded earlier.
  Message = ProgramSizeRefusal(static_cast<int64_t>(Bytes.size()));
  if (!Message.empty()) return false;
  Desc.ProgramText = BytesToHex(Bytes);
  Desc.ProgramSize = static_cast<int>(Bytes.size());
  return true;
}

std::string NoProgramCodeNotice(int KindBefore, const TProgrammDesc& Desc) {
  // The notice needs a switch to EPROM from another kind, a size above 0 and no code text; a
  // descriptor that was EPROM before gets none.
  if (KindBefore == kMemEprom || Desc.MemoryKind != kMemEprom || Desc.ProgramSize <= 0 || !Desc.ProgramText.empty()) return {};
  return kNoProgramCodeNotice;
}
