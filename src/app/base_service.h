#pragma once
// Where the controller's bases live in its memory, and the service commands
// that act on the bases of a connected controller: clearing them (whole or
// selected adapters), clearing the RAM of every base, forming records,
// selective collection from archive bases, archive base limits and the
// controller's restart (regeneration).
//
// The operations run on the context's current controller, show the context's
// progress window around their commands and talk to the user only through
// UserInterface() and TBaseCommandsUi. Every command that changes what the
// controller holds passes the writes' gate (PassControllerGate) before it
// sends anything that changes it.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "editions/okv33042_lk_eprom.h"

class TAppContext;
class TOkv33042;
class TOkv33042LK;
class TOkv33042LKX;

// The first byte of RAM the base buffers may take.
inline constexpr int kBaseBuffersStart = 0x1400;

// How the refusal of each base command by the writes' gate begins.
inline constexpr const char* kClearingRefused = "Обнуление баз данных не выполнено: ";
inline constexpr const char* kRamClearingRefused = "Обнуление RAM не выполнено: ";
inline constexpr const char* kLimitsRefused = "Ограничение архивных баз не установлено: ";
inline constexpr const char* kCollectionRefused = "Выборочный сбор данных не запущен: ";
inline constexpr const char* kRecordsRefused = "Записи в базах данных не сформированы: ";
inline constexpr const char* kRegenerationRefused = "Регенерация не выполнена: ";

// Whether the controller passes the writes' gate (PassControllerGate: its
// edition, and whether the open configuration is its own, refused in the
// writes' words after Refused, which names the command) and keeps the bases
// of Mask (bit b for base b) as the image describes them
// (TOkv33042LK::ControllerHoldsBases), asked under the progress window. A
// refusal of the gate has been shown (the device's result 0); any other is
// the device's result, for the caller to show.
bool ControllerHoldsBases(TAppContext& Context, TOkv33042LKX& Device, uint8_t Mask, const char* Refused);

// The send of a base command, right where its first byte would go: under
// one progress window ("Работа с регистратором", page 0, CountMode) the
// writes' gate (as ControllerHoldsBases), then the check that the controller
// holds the bases of Mask, then Send, whatever the command asked the user
// before (another controller may have come behind the link while a dialog
// stood open). False when the gate stopped the command: said there, nothing
// sent (GateStopped-like: the device's result 0, or 6 for a Stop). True
// otherwise; Send ran only when the controller holds the bases, else the
// device's result says why, to be shown as Send's would be.
bool SendToHeldBases(TAppContext& Context, TOkv33042LKX& Device, uint8_t Mask, const char* Refused, uint8_t CountMode,
                     const std::function<void()>& Send);

// Assigns the buffer addresses of the bases in use, the analysis program's
// register and counter areas and the start addresses of the bases in RAM and
// in Flash, one after another.
void LayoutBaseMemory(TOkv33042LKEprom& Eprom);

// Passes the writes' gate (a configuration of no controller yet passes too)
// and restarts the controller under the number it answered with (waiting up
// to 45 s). A refusal or failure is shown to the user; true when it went through.
bool RegenerateController(TAppContext& Context);

// Repeats the version command while the controller gives no answer (a
// controller that is restarting or erasing). The user's Stop ends it with 6.
// Returns the last result code.
int WaitUntilReady(TOkv33042& Device);

// Clears every base in use (command "B2" under the key the gate let
// through), then waits until the controller answers again. 0 only when every base was cleared; -1 when the
// writes' gate refused (said here); otherwise the code of the first base that
// failed (or of the gate's failed question, shown), which is also left as the
// device's result.
int ClearBasesRam(TAppContext& Context);

// What the archive clearing dialog answered.
enum class TAdapterChoice { Cancelled, Chosen, All };

// The windows the base menu commands open. The program implements it with
// its dialogs, tests with scripted answers.
class TBaseCommandsUi {
 public:
  virtual ~TBaseCommandsUi() = default;
  virtual void Beep() = 0;
  // The archive clearing dialog (kept for the program's life): which adapters
  // of base B to clear. With Chosen, Mask holds bit a of byte a div 8 for adapter a.
  virtual TAdapterChoice ChooseAdaptersToClear(int B, std::string& Mask) = 0;
  // A new archive clearing dialog titled "Выбор приборов": which adapters of
  // base B to collect selectively. False when cancelled.
  virtual bool ChooseAdaptersToCollect(int B, std::string& Mask) = 0;
};

// The menu "Обнуление баз данных": Item 0 "Все" (asks first), 1..8 that base.
// Journals and unused bases are never cleared this way. Returns the result
// code shown, or -1 when nothing was sent (an unused base, a refusal, a cancel).
int ClearDatabases(TAppContext& Context, int Item, TBaseCommandsUi& Ui);

// "Инициализация выборочного сбора данных по архивной базе", base B (0..7).
// Returns the result code, -1 when the writes' gate refused (said there) or
// the dialog was cancelled.
int StartSelectiveCollection(TAppContext& Context, int B, TBaseCommandsUi& Ui);

// Forms records now in the bases of Mask (bit N-1 for base N). Returns the
// result code (shown), -1 when the writes' gate refused (said there).
int MakeNewRecords(TAppContext& Context, uint8_t Mask);

// The caption of base box N (1..8) of the record forming window; Enabled:
// the base can form records (neither unused nor a journal).
std::string BaseChoiceCaption(const TOkv33042LKEprom& Eprom, int N, bool& Enabled);

// The archive-limit window's data: per adapter and base whether the adapter
// belongs to the base and whether its records are to be limited.
class TArchBaseLimits {
 public:
  static constexpr int kAdapters = 1024;
  static constexpr int kBases = kLKBaseCount;
  // Cells can be clicked only for adapters up to this index.
  static constexpr int kLastClickableAdapter = 255;

  // Rows for the archive adapters of the image; member for periodic, archive
  // and on-change bases holding the adapter; selected for the archive ones.
  void Fill(const TOkv33042LKEprom& Eprom);
  const std::vector<int>& Rows() const { return rows_; }
  bool Member(int A, int B) const;
  bool Selected(int A, int B) const;
  void SetSelected(int A, int B, bool Value);
  // Columns of archive bases are the ones the user works with.
  bool IsArchiveColumn(int B) const;
  // A click on the cell of adapter A, base B; true when it changed something.
  bool ToggleCell(int A, int B);
  // A click on the header of base B: every member adapter flips.
  bool ToggleColumn(int B);
  // The 128-byte mask of base B: bit p mod 8 of byte p div 8 for the position p
  // of every selected adapter among the base's adapters.
  std::string BaseMask(const TOkv33042LK& Device, int B) const;

 private:
  std::vector<int> rows_;
  std::array<uint8_t, kBases> types_{};
  std::vector<std::array<bool, kBases>> member_ = std::vector<std::array<bool, kBases>>(kAdapters);
  std::vector<std::array<bool, kBases>> selected_ = std::vector<std::array<bool, kBases>>(kAdapters);
};

// Closing the archive-limit window with OK: limits every base with selected
// adapters to Records records, in technological mode when TehnoMode (left
// again whatever happened), then starts the reading of those bases when
// InitBaseRead. 0 on success, -1 when no base was marked or the writes' gate
// refused (said there), else the code of the step that failed, not shown.
int ApplyArchBaseLimits(TAppContext& Context, const TArchBaseLimits& Limits, int Records, bool TehnoMode,
                        bool InitBaseRead);
