#pragma once
// The suite's controller devices as the two choice windows list them: every
// device of the controller type for the selection, and the devices matching
// the current image (serial number, network address, base) for the edition
// and the group reorder. Also what the selection shows of a device and the
// suite database server's address.
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "suite/mem_ini_file_ex.h"
#include "suite/suite_api.h"

// One controller device: its name as one line of plain text (PlainLine: a
// name another program stored with a line break or a control character is
// shown on one row) and its settings text with [TUNEDESK] DeviceID added.
struct TSuiteDeviceEntry {
  TSuiteId Id = 0;
  std::string Name;
  std::string SettingsText;
};

// The suite's fast list when it offers one, else its device collection
// (reloaded first); devices whose type identifier is the controller type, in
// the suite's order. Step (may be empty) is called once per device looked at,
// with the count as the first call's maximum.
std::vector<TSuiteDeviceEntry> ListSuiteControllerDevices(ISuiteSession& Session,
                                                          const std::function<void(int Index, int Count)>& Step = {});

// The IPv4 address of the suite's database server: empty unless the session's
// driver is the server-database driver ServerDriverClsid and its connection
// data names a remote server by digits and dots only.
std::string ReadServerAddress(const std::string& DriverClsid, const std::string& ConnectionData,
                              const std::string& ServerDriverClsid);

// How the chosen device is reached, in two lines (ServerName: the suite's
// transport server, for a device reached through it).
std::string SelectionDetails(const TMemIniFileEx& Node, const std::string& ServerName);

struct TMatchFilter {
  bool BySerial = false;
  bool ByAddress = false;
  bool ByBase = false;
  int Serial = 0;   // the current image's
  int Address = 0;  // the current image's network number
  int Base = 0;     // the chosen base
};

struct TMatchingDevice {
  TSuiteId Id = 0;
  std::string Name;
  int Serial = 0;
  int Address = 255;  // the stored image's network address; 255 when it cannot be read
  int Base = 0;
  // The "База" column: the base as the user counts them (1..8), or, for a
  // record whose BASE_NUM names none, that key as the record holds it.
  std::string BaseText;
};

// Devices whose type text names the controller model, by the collection's
// index, without those the filter's checks refuse.
std::vector<TMatchingDevice> ListMatchingDevices(ISuiteSession& Session, const TMatchFilter& Filter);

// True for base types whose adapters have parameter groups (periodic,
// archive, on change).
bool IsGroupBaseType(int Type);

// Whether «Выбрать» takes a number of a device's [PROPERTIES] that the
// controller keeps in one byte (NET_NUMBER, TRANSACTION_COUNT, TIMEOUT):
// false for a stored number past 0..255, which it refuses quoting the text
// stored; a key that is missing or no number gives its default, as profile
// files read, and is taken.
bool StoredByteFits(const TMemIniFileEx& Settings, const char* Key);

// BASE_NUM of a device's settings text. A value beyond what an int holds
// reads as one that is still outside the image's bases.
int DeviceBaseNumber(const TMemIniFileEx& Settings);

// What the user is told when a chosen device record names a base outside
// the image's eight: the device is not changed.
inline constexpr std::string_view kBadBaseMessage =
    "Номер базы устройства в \"Эльмарисе\" вне пределов 1..8; устройство не изменено";
