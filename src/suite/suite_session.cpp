#include "suite/suite_session.h"

#include <sodium.h>
#include <sys/stat.h>

#include <cctype>

#include "app/app_context.h"
#include "app/secret_store.h"
#include "common/code_page.h"
#include "common/debug_log.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/date_time.h"
#include "controller/user_interface.h"

namespace {

bool IsDirectory(const std::string& Path) {
  struct stat st {};
  return !Path.empty() && ::stat(Path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& Path) {
  struct stat st {};
  return ::stat(Path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string WithSlash(std::string Path) {
  if (Path.empty() || Path.back() != '/') Path += '/';
  return Path;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in hexadecimal digits.
bool IsClassIdText(std::string_view Text) {
  static constexpr std::string_view kShape = "{........-....-....-....-............}";
  if (Text.size() != kShape.size()) return false;
  for (size_t i = 0; i < Text.size(); ++i) {
    const char c = Text[i];
    if (kShape[i] == '.' ? !std::isxdigit(static_cast<unsigned char>(c)) : c != kShape[i]) return false;
  }
  return true;
}

// A section name also names a file in the Databases folder.
bool IsPlainFileName(std::string_view Name) {
  return !Name.empty() && Name != "." && Name != ".." && Name.find('/') == std::string_view::npos &&
         Name.find('\0') == std::string_view::npos;
}

}  // namespace

std::string SuiteInstallDir(const std::string& SettingsFile) {
  IniDocument ini;
  if (IsFile(SettingsFile) && ini.Load(SettingsFile)) {
    const std::string dir = ini.ReadString(kSuiteSettingsSection, kSuiteInstallDirKey);
    if (IsDirectory(dir)) return WithSlash(dir);
  }
  const size_t slash = SettingsFile.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : SettingsFile.substr(0, slash + 1);
  return folder + "suite/";
}

std::string SuiteConfigDir(const std::string& InstallDir) { return WithSlash(InstallDir) + "Config/"; }

std::string SuiteSettingsFile(const std::string& InstallDir) { return SuiteConfigDir(InstallDir) + "Elmaris.ini"; }

TDBInfoArray ReadSuiteDatabases(const std::string& InstallDir) {
  TDBInfoArray out;
  const std::string file = SuiteSettingsFile(InstallDir);
  if (!IsFile(file)) return out;
  const std::optional<std::string> bytes = ReadWholeFile(file);
  if (!bytes) return out;
  // The suite's own file, in the code page it was written in (see SaveLastUserLogin).
  IniDocument ini;
  ini.Parse(DecodeFileText(*bytes, CodePage::Windows1251));
  for (const std::string& section : ini.Keys(kSuiteDatabasesSection)) {
    if (!IsPlainFileName(section)) {
      DebugOutput("suite database skipped: section name is no file name");
      continue;
    }
    TDBInfoRec rec;
    rec.Section = section;
    rec.Name = ini.ReadString(section, "NAME_DATABASE", kDefaultDatabaseName);
    rec.Clsid = ini.ReadString(section, "CLSID");
    rec.LastUser = ini.ReadString(section, "LAST_USER_LOGIN", kDefaultLastUser);
    if (!IsClassIdText(rec.Clsid)) {
      DebugOutput("suite database " + section + " skipped: CLSID is no class identifier");
      continue;
    }
    const std::string connection = SuiteConfigDir(InstallDir) + "Databases/" + section;
    if (IsFile(connection)) rec.ConnectionData = ReadWholeFile(connection).value_or(std::string());
    out.push_back(std::move(rec));
  }
  return out;
}

bool SaveLastUserLogin(const std::string& InstallDir, const std::string& Section, const std::string& User) {
  const std::string config = SuiteConfigDir(InstallDir);
  if (!MakeDirectories(config, 0700)) return false;
  const std::string file = SuiteSettingsFile(InstallDir);
  // The file keeps its code page: UTF-8 when it is valid UTF-8, else Windows-1251.
  CodePage page = CodePage::Utf8;
  IniDocument ini;
  if (IsFile(file)) {
    const std::optional<std::string> bytes = ReadWholeFile(file);
    if (!bytes) return false;
    if (!IsValidUtf8(*bytes)) page = CodePage::Windows1251;
    ini.Parse(DecodeFileText(*bytes, CodePage::Windows1251));
  }
  ini.WriteString(Section, "LAST_USER_LOGIN", User);
  return ini.Save(file, page, 0600).ok;
}

TSecretText& TSecretText::operator=(std::string Text) {
  Wipe();
  text_ = std::move(Text);
  return *this;
}

void TSecretText::Wipe() {
  if (!text_.empty()) sodium_memzero(text_.data(), text_.size());
  text_.clear();
}

// ------------------------------------------------------------------ the link

TElmarisSuiteLink::TElmarisSuiteLink(TAppContext& Context, TSuiteClassTable Classes)
    : context_(Context), classes_(std::move(Classes)) {}

TElmarisSuiteLink::~TElmarisSuiteLink() { Unload(); }

std::string TElmarisSuiteLink::InstallDir() const { return SuiteInstallDir(context_.SettingsFile); }

bool TElmarisSuiteLink::Installed() const { return IsFile(SuiteSettingsFile(InstallDir())); }

std::shared_ptr<ISuiteSession> TElmarisSuiteLink::SuiteLogin(std::string& Section, std::string& DatabaseName) {
  const std::string installDir = InstallDir();
  // A database another program holds refuses the login for now only: the
  // dialog comes back, so that the user can log in once it is free.
  for (;;) {
    bool busy = false;
    std::shared_ptr<ISuiteSession> driver = TryLogin(installDir, Section, DatabaseName, busy);
    if (!busy) return driver;
  }
}

std::shared_ptr<ISuiteSession> TElmarisSuiteLink::TryLogin(const std::string& InstallDir, std::string& Section,
                                                           std::string& DatabaseName, bool& Busy) {
  const TDBInfoArray databases = ReadSuiteDatabases(InstallDir);
  connectionData_.clear();
  if (LoginDialog == nullptr) return nullptr;
  TSuiteLoginAnswer answer;
  if (!LoginDialog->Execute(databases, Section, answer)) return nullptr;
  Section = answer.Section;
  connectionData_ = answer.ConnectionData;
  driverClsid_ = answer.Clsid;

  std::shared_ptr<ISuiteSession> driver;
  // The user typed is remembered for the next start, unless the database
  // refused it with its password: a password typed into the user's box would
  // then be kept in clear in a file others read.
  bool refused = false;
  try {
    DatabaseName = answer.DatabaseName;
    try {
      driver = classes_.CreateDriver(answer.Clsid);
    } catch (const std::exception&) {
      answer.Password.Wipe();
      SaveLastUserLogin(InstallDir, Section, answer.User);
      UserInterface().MessageBox(std::string(kDriverStartFailed), "Внимание!", mb::Ok | mb::IconError);
      return nullptr;
    }
    const int result = driver->Connect(answer.User, answer.Password.Text(), connectionData_);
    answer.Password.Wipe();
    refused = result == kSuiteConnectBadLogin;
    if (result != kSuiteConnectOk) {
      try {
        driver->Disconnect();
      } catch (...) {
        // The connection never came up; there is nothing left to close.
      }
      driver.reset();
    }
    if (result == kSuiteConnectUnreachable)
      UserInterface().MessageBox(std::string(kServerUnreachable), "Ошибка", mb::Ok | mb::IconError);
    else if (result == kSuiteConnectBadLogin)
      UserInterface().MessageBox(std::string(kBadLogin), "Внимание!", mb::Ok | mb::IconWarning);
    else if (result == kSuiteConnectBusy)
      UserInterface().MessageBox(std::string(kDatabaseHeld), "Ошибка", mb::Ok | mb::IconError);
    Busy = result == kSuiteConnectBusy;
  } catch (const std::exception& e) {
    answer.Password.Wipe();
    DebugOutput(std::string("suite login: ") + e.what());
    UserInterface().MessageBox(std::string(kUnknownLoginError), "Внимание!", mb::Ok | mb::IconError);
    driver.reset();
  }
  if (!refused) SaveLastUserLogin(InstallDir, Section, answer.User);
  return driver;
}

bool TElmarisSuiteLink::OpenSuiteSession(std::string& Section) {
  if (!Installed()) return false;
  session_ = SuiteLogin(Section, databaseName_);
  journal_.reset();
  if (session_ != nullptr) {
    try {
      journal_ = session_->Journal();
    } catch (const std::exception& e) {
      DebugOutput(std::string("suite journal: ") + e.what());
    }
  }
  return journal_ != nullptr;
}

void TElmarisSuiteLink::WriteJournal(const std::string& Text) {
  if (journal_ == nullptr) return;
  // A journal that refuses a line must not turn the controller operation it
  // records into a failure, but the user learns that the line is missing.
  try {
    journal_->Write(Text, 0, DateTimeNow());
  } catch (const std::exception& e) {
    DebugOutput(std::string("suite journal line not written: ") + e.what());
    UserInterface().MessageBox(std::string(kJournalNotWritten) + "\n" + e.what(), "Внимание", mb::Ok | mb::IconWarning);
  }
}

void TElmarisSuiteLink::CloseSuiteSession() {
  journal_.reset();
  if (session_ == nullptr) return;
  std::shared_ptr<ISuiteSession> session = std::move(session_);
  session_.reset();
  try {
    session->Disconnect();
  } catch (const std::exception& e) {
    DebugOutput(std::string("suite logout: ") + e.what());
  }
}

bool TElmarisSuiteLink::MenuDisabled() const {
  if (session_ == nullptr) return true;
  try {
    const std::shared_ptr<ISuiteUser> user = session_->User();
    return user == nullptr || user->MenuRights() != 0;
  } catch (const std::exception&) {
    return true;
  }
}

void TElmarisSuiteLink::Unload() {
  CloseSuiteSession();
  databaseName_.clear();
  connectionData_.clear();
  driverClsid_.clear();
}
