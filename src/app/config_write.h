#pragma once
// Writing a configuration into the controller: the checked write, which
// first makes sure the connected controller can run the image (its type,
// drivers, route extensions, base features and memory sizes), then writes,
// restarts the controller, verifies its memory and notes the event in the
// suite's journal; and the partial write of only the bytes that differ from
// the image last read.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "controller/version.h"

class TAppContext;
class TSuiteLink;
class TCustomDevice;
class TOkv33042LK;
class TOkv33042LKEprom;
class TOkv33042LKXEprom;

inline constexpr const char* kPartialWriteRefused = "Частичная запись не выполнена: ";
inline constexpr const char* kFullWriteRefused = "Запись конфигурации не выполнена: ";

// The write command. Shift: the expert override (no analysis, no
// confirmation, no memory-size check, no verification).
void WriteCommand(TAppContext& Context, TSuiteLink& Suite, bool Shift);

// What the user must read besides the device's result when a step after the
// checks failed or was stopped: which step, what the controller is left with
// and what to do.
struct TWriteFailure {
  std::string Step;  // shown below the result's text; empty: none
};

// 0 when the write went well or when the problem has been reported here; else
// the device's last result after the write, for the caller to report, with
// Failure (when given) telling which step failed.
uint8_t WriteConfigurationChecked(TAppContext& Context, TSuiteLink& Suite, bool Checks,
                                  TWriteFailure* Failure = nullptr);
// Shows the device's result after a write that returned non-zero, with the
// failed step below it; a Stop (code 6) is shown too when a step after the
// checks was cut. True when a message was shown.
bool ShowWriteFailure(TCustomDevice& Device, const TWriteFailure& Failure);

// FindMissingDriver's answer when the driver list could not be read (the
// device's result tells why): no adapter can be blamed.
inline constexpr int kDriversUnknown = -2;
// The type code of the first adapter whose driver the controller lacks; -1
// when none lacks one (or there are no adapters).
int FindMissingDriver(TOkv33042LK& Device, const TOkv33042LKEprom& Image);
// True when the controller accepts every route extension kind the image uses.
// False with a failed device result when the command itself failed.
bool CheckRouteExtensions(TOkv33042LK& Device, const TOkv33042LKEprom& Image);
// What the firmware of Version supports. The suffix letter is compared without
// regard to case; an empty suffix is older than any letter.
bool FirmwareSupportsBasePriority(const TVersion& Version);
bool FirmwareSupportsBaseLock(const TVersion& Version);
bool CheckBasePriority(const TVersion& Version, const TOkv33042LKEprom& Image);
bool CheckBaseLock(const TVersion& Version, const TOkv33042LKXEprom& Image);
// True when the controller reports the image's RAM, EPROM and Flash sizes.
bool CheckMemorySizes(TOkv33042LK& Device, const TOkv33042LKEprom& Image);

// The partial write command: asks first, then PartialWriteConfiguration.
void PartialWriteCommand(TAppContext& Context, TSuiteLink& Suite);
// Passes the full write's gate (a controller of another serial number is
// refused by name), then reads what the controller holds over everything the
// full write sends and writes what differs from the build, so that the
// controller then holds the build whatever it held before (a write cut
// midway, another configuration written elsewhere). 0 when it went well or
// the problem was shown here; else the device's result, with Failure (when
// given) telling where a cut write stopped and what to do.
uint8_t PartialWriteConfiguration(TAppContext& Context, TSuiteLink& Suite, TWriteFailure* Failure = nullptr);
// What the refusal of another controller advises, by the command: reading
// the controller's own configuration fits every command; only a write may
// also write the whole configuration into it (kPartialWriteReadOrWrite): for
// any other command that would overwrite the controller just to reach it.
inline constexpr const char* kPartialWriteReadOrWrite =
    "Считайте конфигурацию из регистратора («Чтение из регистратора») или запишите её целиком («Запись в регистратор»).";
inline constexpr const char* kReadConfigurationAdvice =
    "Считайте конфигурацию из регистратора («Чтение из регистратора»).";
// The refusal of a command (a write, by default) into controller Connected
// while the configuration of controller Configuration is open; Refused says
// which command was not done, Advice what to do.
std::string OtherControllerText(uint16_t Connected, uint16_t Configuration,
                                const std::string& Refused = kPartialWriteRefused,
                                const std::string& Advice = kPartialWriteReadOrWrite);

// What the gate of a command that changes the controller learnt of it.
struct TControllerIdentity {
  TVersion Version;
  uint16_t Serial = 0;  // from its RAM: the one number the controller goes by
  uint8_t Address = 0;
};
// Whose configuration must be open for a command to pass the gate.
enum class TGateOwner {
  // The full write: it gives the controller it writes its own number.
  Any,
  // The controller's own: the command changes what the controller holds as
  // the configuration describes it (bases, the analysis program, the early
  // transition dates), or takes what it holds into the open configuration.
  Own,
  // The commands that change how the controller runs or what it keeps of its
  // own (its modes, clock and daily correction, password, restart, tasks):
  // the controller's own configuration, or one of no controller yet (number
  // 0), the command then going under the number the controller answered with.
  OwnOrNone,
};
// The first checks of every command that changes what the controller holds
// or how it runs, before anything that changes it is sent: the controller's
// generation and edition, then whether the open configuration is that
// controller's (as Owner asks). The panel learns which controller answered.
// False when the command must not go on: Hide was called and the reason
// shown, led by Refused (the command's name and "не выполнено: " or the
// like); nothing that changes the controller was sent. Everything is then
// said: the device's result is 0, or 6 when the user stopped a question.
// Advice ends the refusal of another controller.
bool PassControllerGate(TAppContext& Context, TOkv33042LK& Device, const std::function<void()>& Hide,
                        const char* Refused, TControllerIdentity& Identity, TGateOwner Owner = TGateOwner::Own,
                        const char* Advice = kReadConfigurationAdvice);
// The gate of the firmware update: the controller identified and its number
// read afresh, refused in the same words when the open configuration is
// another controller's (one of no controller lets any through). Its
// generation and edition are left to the firmware file's hardware code, which
// binds the file to the board.
// It runs on the current controller, under a progress window of its own.
bool PassFirmwareGate(TAppContext& Context, const char* Refused, TControllerIdentity& Identity);
// The gate under a progress window of its own, for a command that shows
// none at that point (before its dialog, or with no window at all).
bool PassControllerGate(TAppContext& Context, const char* Refused, TGateOwner Owner = TGateOwner::Own,
                        TControllerIdentity* Identity = nullptr, const char* Advice = kReadConfigurationAdvice);
// The gate's refusal of a controller of another generation: the version met
// and what to do.
std::string OtherGenerationText(const std::string& VersionText);

// A stretch of consecutive differing bytes: its first offset and its bytes.
struct TByteRun {
  int Address = 0;
  std::string Bytes;
  bool operator==(const TByteRun&) const = default;
};
// The maximal runs of bytes of New that differ from Old; bytes of New beyond
// the end of Old differ.
std::vector<TByteRun> DifferingRuns(const std::string& New, const std::string& Old);
// Writes the runs of Built (bytes for the EPROM from Address) that differ
// from Held (what the controller holds there), stopping at the first failed
// write. True when at least one run was written.
bool WriteDifferingRuns(TOkv33042LK& Device, int Address, const std::string& Built, const std::string& Held);

// Message texts.
inline constexpr const char* kWrongTypeMessage =
    "Несоответствие типов загруженной схемы\rи подключенного к компьютеру регистратора !";
inline constexpr const char* kMissingDriverMessage = "Отсутсвует драйвер для устройства ";
inline constexpr const char* kMissingExtensionMessage = "Отсутсвует необходимое расширение маршрутов";
inline constexpr const char* kPriorityMessage =
    "Приоритет архивной базы в данной версии ПО регистратора\r\nне поддерживается и должен быть установлен в 0";
inline constexpr const char* kLockMessage =
    "Блокировка базы в данной версии ПО регистратора\r\nне поддерживается и должна быть выключена";
inline constexpr const char* kMemorySizeMessage =
    "Объём памяти отличается от ожидаемого,\r\nнужно выполнить автоопределение размеров памяти";
// The controller refused the write, most likely outside technological mode;
// the text says where that mode is switched on, and that outside expert mode
// the command is not offered.
std::string NotTechnologicalMessage(bool ExpertMode);
// What a write, full or partial, cut off after its checks tells the user, by
// step: where it stopped, what the controller is left with and what to do.
// The image and program texts end with one of the three "incomplete" texts:
// only a lost link is waited for; a user's Stop or the controller's refusal
// of a block did not lose it.
inline constexpr const char* kImageWriteFailedFormat = "Запись конфигурации прервана по адресу %04Xh.";
inline constexpr const char* kProgramWriteFailed = "Конфигурация записана, программа ПАС записана не полностью.";
inline constexpr const char* kIncompleteConfiguration =
    "Конфигурация в регистраторе теперь неполная: запишите её снова, когда связь будет восстановлена "
    "(«Частичная запись на регистратор» допишет то, что отличается).";
inline constexpr const char* kIncompleteAfterStop =
    "Конфигурация в регистраторе теперь неполная: запишите её снова "
    "(«Частичная запись на регистратор» допишет то, что отличается).";
inline constexpr const char* kIncompleteAfterRefusal =
    "Регистратор отказал в записи блока. Конфигурация в регистраторе теперь неполная: запишите её снова "
    "(«Частичная запись на регистратор» допишет то, что отличается).";
// The advice that ends them after a write that skipped the memory-size check
// (Shift): the partial write and the plain write check the sizes, and would
// refuse the controller the cut write was going into.
inline constexpr const char* kShiftWriteDoor =
    "(объём памяти не проверялся, поэтому её запишет только та же команда: «Запись в регистратор» с нажатой Shift).";
inline constexpr const char* kRegenerationFailed =
    "Конфигурация записана, но регистратор не подтвердил регенерацию (перезапуск с новой конфигурацией). "
    "Выполните \"Регенерация регистратора\".";
inline constexpr const char* kRegenerationStopped =
    "Регенерация прервана: конфигурация записана, но регистратор не перезапущен с ней и не проверен. "
    "Выполните \"Регенерация регистратора\".";
inline constexpr const char* kVerificationFailed =
    "Конфигурация записана и регенерирована, но не проверена. Считайте её из регистратора, чтобы проверить.";
inline constexpr const char* kVerificationStopped =
    "Проверка прервана: конфигурация записана и регенерирована, но не проверена. "
    "Считайте её из регистратора, чтобы проверить.";
inline constexpr const char* kPartialWriteQuestion = "Будет произведена частичная запись EPROM";
