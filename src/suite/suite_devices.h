#pragma once
// Suite devices made from the current configuration, and the reorder of a
// device's parameter groups after the adapters of a base were only moved.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "suite/device_settings.h"
#include "suite/suite_api.h"

class TOkv33042LK;
class TOkv;
class TCustomOkv;
class TSecretStore;

// What a new suite device's settings text is made from.
struct TDeviceSettingsSource {
  int SerialNumber = 0;
  int NetNumber = 0;
  bool BinaryProtocol = false;
  int TransactionCount = 20;
  int TimeOutSeconds = 5;
  int BlockSize = 32;
  // The controller password as the program keeps it (hex digits); it is
  // stored protected, never in the clear.
  std::string PasswordHex;
  std::string PortName;
  int BaudRate = 19200;
  bool UseModem = false;
  std::string PhoneNumber;
};

// BASE_NUM 0, AUTO_OPEN_CONNECTION on, DIAL_TYPE 1; every other key keeps
// its default. Without a secret store (or when it cannot protect) the
// password is left empty rather than written in the clear.
void BuildDeviceSettings(const TDeviceSettingsSource& Source, const TSecretStore* Secrets, TOkvDeviceSettings& Out);
// Why the suite cannot keep Source's port name or (with the modem) phone
// number as its PORT_NAME and PHONE_NUMBER (a text the program's settings
// would not take either, SettingTextProblem), or its NET_NUMBER,
// TRANSACTION_COUNT and TIMEOUT in their fields, named for the user; empty
// when it can.
std::string DeviceSettingsProblem(const TDeviceSettingsSource& Source);

// The controller's current image as a raw file in a private folder (0700)
// made for it; the folder and the file go when the object goes.
class TTempImageFile {
 public:
  TTempImageFile() = default;
  ~TTempImageFile();
  TTempImageFile(const TTempImageFile&) = delete;
  TTempImageFile& operator=(const TTempImageFile&) = delete;
  const std::string& FileName() const { return file_; }
  bool Valid() const { return !file_.empty(); }

 private:
  friend std::unique_ptr<TTempImageFile> SaveImageToTempFile(TOkv& Controller);
  std::string dir_, file_;
};

// nullptr when the image could not be written; the controller's result then
// says why and nothing is left on disk.
std::unique_ptr<TTempImageFile> SaveImageToTempFile(TOkv& Controller);

// Why a device is not made: its name is taken in the suite.
inline constexpr std::string_view kDeviceNameTaken = "Имя уже занято другим устройством \"Эльмариса\".";

// A new suite device for base Base: name, type text, type identifier and
// the settings text with BASE_NUM := Base, stored. nullptr when the suite
// gives no device. A name some device of the suite has raises ESuiteError
// (kDeviceNameTaken); inside the caller's transaction that check and the new
// device are one step no other writer can come between.
std::shared_ptr<ISuiteDevice> CreateSuiteDeviceRecord(ISuiteSession& Session, TOkvDeviceSettings& Settings, int Base,
                                                       const std::string& Name);

// Adapter comments carried into the device's groups after action 2.
// Mode 1: as group names; mode 2: the `Comment` and `NET_ADR` keys of the
// group text set (each once, every other line kept). Base must be periodic,
// archive or on change.
void CarryAdapterComments(ISuiteDevice& Device, TOkv33042LK& Controller, int Base, int Mode);

enum class TReorderResult {
  Done,
  NothingChosen,   // no device chosen
  NoDevice,        // the suite has no device with that identifier
  StoredRefused,   // the stored image does not parse
  CountDiffers,    // "Количество приборов отличается"
  NoMatch,         // "Нет соответствия приборов"
  BadBase,         // the device record names a base outside the image's
  BaseRefused,     // the device's base was removed, or its image does not use it: Said tells
  BaseAsked,       // the device's base changed in place, or it would follow it elsewhere: Said asks
};

// The message a result shows (empty for those that end silently).
std::string ReorderMessage(TReorderResult Result);

// Gives the device's groups the positions their adapters now hold in the
// device's base of Current's image and stores that image in the device. The
// base is decided as the edition decides it (DecideDeviceBase): refused
// (BaseRefused) or asked (BaseAsked) with Said holding the text, and sorted
// by an asked base only once Answered is that very question. It asks only
// where the sort would then go through: a count that differs or a record
// found nowhere is said without a question. A device that
// followed its base or its adapters then counts under the new number. All
// suite writes run in one transaction: a failing call (it raises) leaves
// the suite as it was. BaseIndex numbers the bases as the built image does;
// Current's CurrentBase becomes the base its build packs there.
TReorderResult ReorderSuiteGroups(ISuiteSession& Session, TSuiteId DeviceId, int BaseIndex, TOkv33042LK& Current,
                                  std::string* Said = nullptr, std::string_view Answered = {});

struct TConfig;
class TModemSettings;
class TMemIniFileEx;

// What a chosen suite device is applied to. Modem may be null; the hooks
// may be empty.
struct TSelectionTarget {
  TOkv* Controller = nullptr;
  TConfig* Config = nullptr;
  TModemSettings* Modem = nullptr;
  const TSecretStore* Secrets = nullptr;
  std::string ServerAddress;  // the suite's database server, or empty
  std::function<void()> UpdateStatusBar;
  std::function<void()> SaveConfig;
};

struct TSelectionResult {
  int LastBase = -1;            // unchanged (the caller's) for a server device
  bool ImageAccepted = false;   // false: the controller's image stayed as it was
  // Not empty: the device's settings hold a port name or a phone number the
  // program's settings cannot keep; nothing was applied, and this says why.
  std::string Refusal;
  // Not empty: the comments taken from the groups that lost characters a
  // line may not hold (FlattenedCommentsText), for the user to be told.
  std::string Notice;
  std::shared_ptr<ISuiteDevice> Device;  // the device found again in the suite
};

// Sets the program up for the chosen device (Node: its settings text with
// [TUNEDESK] DeviceID; refreshed from the suite when the device is found).
// Comments: 0 none, 1 from group names, 2 the stored `Comment` lines.
// Every suite call comes first: when one raises ESuiteError, nothing has been
// applied and Node is as it was.
TSelectionResult ApplySelection(ISuiteSession* Session, TMemIniFileEx& Node, const TSelectionTarget& Target,
                                int LastBase, int Comments);
