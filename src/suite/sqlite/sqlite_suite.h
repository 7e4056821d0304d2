#pragma once
// A stand-in accounting suite kept in one SQLite database file: users (login,
// password hash, menu rights), the event journal, devices, their parameter
// groups, parameters and measures. It answers the suite interfaces, including
// the optional fast device list and measures interface (which its connection
// data can hide), and its controller device object runs the configuration-
// reading action.
//
// Connection data is ini text: [SQLITE] FILE=<database path>, and
// OPTIONAL_INTERFACES=0 to hide the optional interfaces.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "suite/suite_api.h"

// The class of the SQLite database driver.
inline constexpr std::string_view kSqliteDriverId = "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}";

// The driver and the controller device class of this suite.
TSuiteClassTable SqliteSuiteClasses();
std::shared_ptr<ISuiteSession> CreateSqliteSession();
// OnProgress, when set, is called in the action's thread after each group
// the action adds, with the percentage reached.
std::shared_ptr<ISuiteDeviceObject> CreateSqliteOkvDeviceObject(std::function<void(int Percent)> OnProgress = {});

std::string SqliteConnectionData(const std::string& DatabasePath, bool OptionalInterfaces = true);

struct TSuiteJournalEntry {
  TSuiteId Id = 0;
  TDateTime Time = 0;
  int Kind = 0;
  std::string User;
  std::string Text;
};

// How many rows each kind of stored object has.
struct TSuiteCounts {
  int Users = 0;
  int Journal = 0;
  int Devices = 0;
  int Groups = 0;
  int Parameters = 0;
  int Measures = 0;
  long long Changes = 0;  // change notices sent
};

struct TSuiteUserInfo {
  std::string Login;
  bool MenuDenied = false;
};

// Whether a text the administrator gives can be kept: plain UTF-8 (no
// control characters), not blank, at most MaxCharacters characters. Empty
// when it can; else the reason, beginning with What ("Пароль", say).
std::string CheckSuiteText(std::string_view What, std::string_view Text, size_t MaxCharacters);

// The longest login and password a user may have.
inline constexpr size_t kMaxLoginLength = 64;
inline constexpr size_t kMaxPasswordLength = 256;

// What the suite's administrator does with a database file, without a login:
// whoever may write the file may administer it.
class TSqliteSuiteAdmin {
 public:
  // Creates a new database (mode 0600; an existing file is never touched)
  // and throws ESuiteError when that fails.
  static void CreateDatabase(const std::string& Path);
  // Opens an existing suite database; throws ESuiteError when the file is
  // missing, locked or not a suite database.
  explicit TSqliteSuiteAdmin(const std::string& Path);
  ~TSqliteSuiteAdmin();

  // Passwords are kept only as Argon2id hashes. AddUser throws for an
  // existing login, SetPassword and SetMenuDenied for an unknown one. A
  // login or password that CheckSuiteText refuses, or a login with a space
  // at either end, is refused (ESuiteError with the reason).
  void AddUser(const std::string& Login, const std::string& Password);
  void SetPassword(const std::string& Login, const std::string& Password);
  void SetMenuDenied(const std::string& Login, bool Denied);
  std::vector<TSuiteUserInfo> Users();
  std::vector<TSuiteJournalEntry> Journal();
  TSuiteCounts Counts();
  // A session over the file for reading and editing devices.
  std::shared_ptr<ISuiteSession> Session();

 private:
  struct TImpl;
  std::unique_ptr<TImpl> impl_;
};
