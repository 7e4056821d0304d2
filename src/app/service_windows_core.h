#pragma once
// What the service windows decide, without the windows: the memory window's
// read, the modem window's texts, the navigator's steps, the rows of the
// service information and driver windows, the dial dialog's number list and
// the record-number input of the sender commands.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "editions/okv33042_lk_service.h"

class TAppProgress;
class TCustomDevice;
class TOkv33042LK;

// ---- Memory window ---------------------------------------------------------

// The radio items of "Тип" in their order: "RAM", "IRAM", "Flash", "EPROM".
inline constexpr int kDumpTypeCount = 4;
struct TDumpKind {
  const char* Caption;
  uint8_t Mode;          // the controller's memory kind
  int SizeAddress;       // EPROM address of the kind's 2-byte size (-1: fixed)
  uint32_t DefaultSize;  // when the size read is no number
  const char* ActionText;
  uint64_t AddressEnd;   // the first address the kind's read command cannot carry
};
const TDumpKind& DumpKind(int TypeIndex);

// One read command of the memory window: Count bytes at Address.
struct TMemoryChunk {
  uint32_t Address = 0;
  uint32_t Count = 0;
  bool operator==(const TMemoryChunk&) const = default;
};
// Sizes above $FFFF go in pieces of at most 64 KiB, smaller ones at once.
std::vector<TMemoryChunk> MemoryReadPlan(uint32_t Address, uint32_t Size);
// A size read from the controller: the hex digits as read, big-endian; Default
// when they form no number.
uint32_t MemorySizeFromHex(const std::string& Hex, uint32_t Default);

struct TDumpRequest {
  int TypeIndex = 0;
  uint32_t Address = 0;
  uint32_t Size = 0x80;
  bool Whole = false;  // "полностью"
};
// Reads the memory the window asks for into Bytes (raw bytes, what was read
// before a failure included), with the progress window around it. False when
// the size could not be read: the command ends without a message. Otherwise
// the device's last result is the outcome to show; a range the read command's
// address cannot carry is refused (result 10) before anything is sent.
bool ReadMemoryDump(TOkv33042LK& Device, TAppProgress* Progress, const TDumpRequest& Request, std::string& Bytes);

// ---- Modem window ------------------------------------------------------------

// A text for the modem window's memo ("\r" separates lines).
struct TModemText {
  bool Append = false;
  std::string Text;
  bool operator==(const TModemText&) const = default;
};
// The text of an action announcement; nothing for other actions.
std::optional<TModemText> ModemActionText(int Action, const std::string& Number, int BaudRate,
                                          const std::string& InitString);
// The text of a classified answer. The driver reports a modem that does not
// answer as a time-out or as a port it could not open.
std::optional<TModemText> ModemCommandText(int Category, int Action, const std::string& Number, int BaudRate,
                                           const std::string& Reply);
// Reply without its leading CR and LF characters.
std::string StripLeadingLineEnds(const std::string& Reply);
// "Подключение невозможно: " + the reply without leading line ends, or,
// when the modem said nothing, why by the dial's category.
std::string DialFailureText(int Category, const std::string& Reply);

// ---- Dial dialog's numbers ---------------------------------------------------

// A list as comma text: items separated by ",", items with spaces, commas or
// quotes quoted with '"' (a quote doubled).
std::string ListToCommaText(const std::vector<std::string>& Items);
// The reverse; unquoted spaces separate items as commas do.
std::vector<std::string> CommaTextToList(const std::string& Text);
// The dialog's list and the entry selected: the modem's number first
// (inserted at the top when missing), else the first entry (-1: empty list).
std::vector<std::string> DialNumberList(const std::string& PhoneNumbers, const std::string& ModemNumber,
                                        int& Selected);
// After a number was dialled: it moves to the top of List. When the list's
// comma text then differs from PhoneNumbers, empty entries among the first ten
// are removed and PhoneNumbers takes the list: true (the settings are saved).
bool RememberDialledNumber(std::vector<std::string>& List, const std::string& Number, std::string& PhoneNumbers);

// ---- Navigator -------------------------------------------------------------------

inline constexpr int kNavigatorSteps = 9;
extern const std::array<const char*, kNavigatorSteps> kNavigatorStepNames;
enum class TStepMark { Checked, Arrow, Unchecked };
struct TNavigatorView {
  int Page = 0;
  std::array<TStepMark, kNavigatorSteps> Marks{};
  bool BackEnabled = false;
  std::string RunCaption;
};
// How the window looks at step Step (1..10).
TNavigatorView NavigatorView(int Step);

// What the steps call; an unset one counts as cancelled or failed.
struct TNavigatorActions {
  std::function<bool()> EditPortSettings;
  std::function<int()> ConnectController;           // result code; a failure is shown by it
  std::function<bool()> ChooseSchemeFile;           // image and scheme file taken on OK
  std::function<int()> ReadControllerConfiguration;  // result code
  std::function<bool()> EditScheme;                 // the scheme editor on the image
  std::function<bool()> EditDatabases;              // OK: the image takes the dialog's copy
  std::function<bool()> ReadClock;                  // false: failed (the device's result tells)
  std::function<void()> ShowClock;
  std::function<bool()> EditControllerParameters;
  std::function<bool(const std::string& Text, const std::string& Caption)> AskYesNo;
  std::function<int()> WriteConfigurationChecked;  // result code
  std::function<int()> ClearBasesRam;              // result code
  std::function<void()> RunSelfTest;
  std::function<bool()> EditPrintOptions;
  std::function<void(int Choice)> ProduceReport;  // 0 preview, 1 print
};
// Runs step Step with the page's choice (0 the first). The device's result is
// reset to (0, "OK") first, and holds the failure when there is one still to
// show (a failed connection has shown its own). True when the step succeeded.
bool RunNavigatorStep(int Step, int Choice, TNavigatorActions& Actions, TCustomDevice& Device);

// ---- Service information -------------------------------------------------------

inline constexpr int kServiceInfoRows = 18;
extern const std::array<const char*, kServiceInfoRows> kServiceInfoNames;
// The values of the rows; the coprocessor version when it could be read, the
// route extension mask when it could be read (else those rows stay empty).
std::array<std::string, kServiceInfoRows> ServiceInfoValues(const TOkvServiceInfo& Info,
                                                            const std::optional<std::string>& CoprocessorVersion,
                                                            std::optional<int> ExtensionMask);
// "dd.mm.yyyy hh:nn:ss"; empty for 0.
std::string FormatServiceDateTime(TDateTime Value);

// ---- Drivers ---------------------------------------------------------------------

// One line per code: the adapter type's name, "Неизвестное устройство (код N)" for others.
std::vector<std::string> DriverListLines(const std::vector<int>& Codes);

// ---- Sender record number --------------------------------------------------------

// "Введите номер записи (от 1 до M)".
std::string RecordNumberPrompt(int Max);
// The number when Text is a whole number from 1 to Max.
std::optional<int> ParseRecordNumber(const std::string& Text, int Max);
