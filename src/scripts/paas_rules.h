#pragma once
// The analysis program dialog's rules: the descriptor's entries as typed
// (hexadecimal addresses, decimal counts) read into the descriptor, and the
// program code taken from a .cod file.
#include <string>
#include <string_view>

#include "editions/okv33042_lk_eprom.h"

// Memory kinds the dialog offers: "----" 0, "Flash" 1, "EPROM" 2.
int PaasMemoryItem(int MemoryKind);  // any other kind shows "----"

// The highest RAM address of registers and counters the dialog takes.
inline constexpr int kMaxPaasRamAddress = 35565;
inline constexpr int kMaxPaasCodeAddress = 0xFFFFFF;
// The descriptor keeps the size in 5-byte units in one word.
inline constexpr int kMaxProgramBytes = 65535 * 5;

struct TPaasEntries {
  int MemoryItem = 0;
  std::string CodeAddress;      // hex
  std::string RegisterAddress;  // hex
  std::string CounterAddress;   // hex
  bool AutoStart = false;
  bool ClearEP = false;
  bool ClearDP = false;
  bool ClearM = false;
  bool ClearR = false;
  int MaxRegister = 255;
  int RegisterSize = 8;
  int MaxCounter = 255;
  // A code was loaded from a file in this dialog.
  bool CodeLoaded = false;
};

TPaasEntries PaasEntriesFromDesc(const TProgrammDesc& Desc);
// Reads the entries into Desc. A value that does not read or is out of range
// refuses the whole entry (false, Desc unchanged, Message names the field),
// unless Desc holds it already (the dialog gives back a stored value it could
// not show). So does a code loaded with "----" chosen: it would be a program
// in RAM, which the user never chose.
bool ReadPaasEntries(const TPaasEntries& Entries, TProgrammDesc& Desc, std::string& Message);
// "Загрузить код": the file's bytes as the program code and its size.
// Refuses an empty file and one larger than the descriptor can hold.
bool LoadProgramCode(std::string_view Bytes, TProgrammDesc& Desc, std::string& Message);
// What the user must know on OK when the program was switched to the EPROM
// (from KindBefore) without its code: the image then holds no program, so a
// write leaves the controller's own. Empty when there is nothing to say.
std::string NoProgramCodeNotice(int KindBefore, const TProgrammDesc& Desc);
inline constexpr const char* kNoProgramCodeNotice =
    "Код программы не загружен: при записи схемы программа ПАС в EPROM регистратора останется прежней.";
// What "Подтвердить" says of a code loaded while the memory is "----".
inline constexpr const char* kLoadedCodeWithoutMemory =
    "Код программы загружен, а тип памяти не выбран: выберите Flash или EPROM.";
