#pragma once
// The program's session with the accounting suite: the databases the suite's
// settings register, the login to one of them, the session's event journal
// and the user's rights flag.
//
// Where the suite lives: key InstallDir of section [Suite] of the program's
// settings file; when it is missing or names no folder, the folder "suite"
// beside the settings file. The suite counts as installed when its settings
// file Config/Elmaris.ini exists there. Section [DATABASES] of that file names
// one section per database (NAME_DATABASE, CLSID, LAST_USER_LOGIN), and
// Config/Databases/<section> holds the database's connection data.
//
// The program writes nothing of the suite's but LAST_USER_LOGIN. A password
// typed at the login is wiped once the connection is made and never logged.
//
// The settings file is a Windows ini file, in Windows-1251. It is read once
// as a whole as its bytes say (WindowsFileText: UTF-8 after the mark or where
// a byte proves it; where both readings stand, as the user answers, or, with
// no one to ask, in Windows-1251), and written back in the code page it was
// read in: a text that page cannot hold is named, never written otherwise.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/file_readings.h"
#include "app/suite_link.h"
#include "common/code_page.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "suite/suite_api.h"

class TAppContext;

inline constexpr std::string_view kSuiteSettingsSection = "Suite";
inline constexpr std::string_view kSuiteInstallDirKey = "InstallDir";
inline constexpr std::string_view kSuiteDatabasesSection = "DATABASES";
inline constexpr std::string_view kDefaultDatabaseName = "БД без имени";
inline constexpr std::string_view kDefaultLastUser = "Administrator";

// One database the suite's settings register.
struct TDBInfoRec {
  std::string Section;
  std::string Name;
  std::string Clsid;
  std::string LastUser;
  std::string ConnectionData;  // empty when the file is missing, empty or unreadable
  bool operator==(const TDBInfoRec&) const = default;
};
using TDBInfoArray = std::vector<TDBInfoRec>;

// The suite's folder for a program whose settings live in SettingsFile (with a trailing "/").
std::string SuiteInstallDir(const std::string& SettingsFile);
// Its Config folder (with a trailing "/") and settings file.
std::string SuiteConfigDir(const std::string& InstallDir);
std::string SuiteSettingsFile(const std::string& InstallDir);

// The suite's settings file as read, and how it goes back: the code page it
// was read in, and the UTF-8 mark when it had one.
struct TSuiteSettings {
  IniDocument Ini;
  TFileCodePage ReadIn = NewFileIn(CodePage::Windows1251);
};
// The settings file File as its bytes say, Choose answering where both
// readings stand (none: Windows-1251). nullopt when it cannot be read (Error,
// when given, gets why) or Choose said not to read it (Error empty).
std::optional<TSuiteSettings> ReadSuiteSettings(const std::string& File, const TChooseReading& Choose,
                                                std::string* Error = nullptr);
// Each text of Settings its code page cannot hold, by section and key, with
// its character, in one text; "" when the page holds them all.
std::string SuiteSettingsOutside(const TSuiteSettings& Settings, const std::string& File);
// Writes Settings to File in its code page (after the mark when it had one),
// through a temporary file, a new file with mode 0600. Refused, the file
// untouched: a text the page cannot hold (SuiteSettingsOutside), a line
// break inside a text.
FileResult SaveSuiteSettings(const TSuiteSettings& Settings, const std::string& File);
// How the settings file File is asked about where it reads both ways: its
// first differing entry, by section and key.
TReadingSample SuiteSettingsSample(const TTwoReadings& Readings);

// The registered databases in the settings file's order. A database whose
// section cannot be read (a CLSID that is no class identifier, a section name
// that is no plain file name) is left out. No settings file: none. nullopt:
// the user chose not to read the file (Choose).
std::optional<TDBInfoArray> ReadSuiteDatabases(const std::string& InstallDir, const TChooseReading& Choose = {});
// LAST_USER_LOGIN of the section := User, in the code page the file was
// read in (as Readings answers where it reads both ways, and then knows the
// file it wrote; none: Windows-1251), through a temporary file; false when
// not written. Refused, when given, gets why the file cannot hold User (a
// character its code page lacks, a control character), the one failure
// worth telling the user; the others are ignored.
bool SaveLastUserLogin(const std::string& InstallDir, const std::string& Section, const std::string& User,
                       TFileReadings* Readings = nullptr, std::string* Refused = nullptr);

// A text that holds a password: wiped before its memory is let go.
class TSecretText {
 public:
  TSecretText() = default;
  explicit TSecretText(std::string Text) : text_(std::move(Text)) {}
  ~TSecretText() { Wipe(); }
  TSecretText(const TSecretText&) = delete;
  TSecretText& operator=(const TSecretText&) = delete;
  TSecretText& operator=(std::string Text);
  const std::string& Text() const { return text_; }
  void Wipe();

 private:
  std::string text_;
};

// What the login dialog gives back on OK.
struct TSuiteLoginAnswer {
  std::string Section;
  std::string DatabaseName;
  std::string User;
  TSecretText Password;
  std::string ConnectionData;
  std::string Clsid;
};

// The login dialog as the session asks it: the program shows a window, tests
// answer from a script. Section: the database to preselect. False: cancelled.
class TSuiteLoginDialog {
 public:
  virtual ~TSuiteLoginDialog() = default;
  virtual bool Execute(const TDBInfoArray& Databases, const std::string& Section, TSuiteLoginAnswer& Answer) = 0;
};

// Messages of the login.
inline constexpr std::string_view kDriverStartFailed = "Ошибка при запуске драйвера";
inline constexpr std::string_view kServerUnreachable =
    "Ошибка при подключении к БД. Проверьте настройки, запущен ли сервер БД";
inline constexpr std::string_view kBadLogin = "Некорректное имя пользователя или пароль";
inline constexpr std::string_view kUnknownLoginError = "Неизвестная ошибка при подключении к БД.";
// The database is held by another program; the login dialog comes back.
inline constexpr std::string_view kDatabaseHeld =
    "База данных занята другой программой. Повторите вход, когда она освободит базу.";
// The first line of the message when a journal line cannot be written; the
// reason follows on the next.
inline constexpr std::string_view kJournalNotWritten = "Событие не записано в журнал \"Эльмариса\".";

// The suite the program logs in to: TSuiteLink over the suite's settings and
// the drivers of a class table.
class TElmarisSuiteLink : public TSuiteLink {
 public:
  TElmarisSuiteLink(TAppContext& Context, TSuiteClassTable Classes);
  ~TElmarisSuiteLink() override;

  // The dialog SuiteLogin shows; without one no login can happen.
  std::shared_ptr<TSuiteLoginDialog> LoginDialog;

  std::string InstallDir() const;
  bool Installed() const override;
  bool OpenSuiteSession(std::string& Section) override;
  void WriteJournal(const std::string& Text) override;
  void CloseSuiteSession() override;
  bool MenuDisabled() const override;
  void Unload() override;

  // Login to a database: the driver connected, or nullptr (cancelled or
  // failed, the reason told to the user). Section in/out; DatabaseName out.
  // A database held by another program is told and the dialog shown again.
  std::shared_ptr<ISuiteSession> SuiteLogin(std::string& Section, std::string& DatabaseName);

  // The session and what it was opened with.
  const std::shared_ptr<ISuiteSession>& SuiteSession() const { return session_; }
  const std::shared_ptr<ISuiteJournal>& SuiteJournal() const { return journal_; }
  const std::string& SuiteDatabaseName() const { return databaseName_; }
  const std::string& SuiteConnectionData() const { return connectionData_; }
  const std::string& SuiteDriverClsid() const { return driverClsid_; }
  const TSuiteClassTable& Classes() const { return classes_; }

 private:
  // One showing of the login dialog and one connect; Busy: refused because
  // another program holds the database.
  std::shared_ptr<ISuiteSession> TryLogin(const std::string& InstallDir, std::string& Section,
                                          std::string& DatabaseName, bool& Busy);

  TAppContext& context_;
  TSuiteClassTable classes_;
  std::shared_ptr<ISuiteSession> session_;
  std::shared_ptr<ISuiteJournal> journal_;
  std::string databaseName_;
  std::string connectionData_;
  std::string driverClsid_;
};
