/*
 * Finds the accounting suite's folder, reads and writes its settings file in that file's own code
 * page, and runs the login, journal and logout of one session. A login goes from SuiteInstallDir
 * to ReadSuiteDatabases, whose list the dialog shows; the answer picks a driver from the class
 * table, and SaveLastUserLogin then writes the user back. OpenSuiteSession has to come first: it
 * fills session_ and journal_, which WriteJournal and MenuDisabled only read and CloseSuiteSession
 * drops. Failures of the driver that derive from std::exception are caught here and become
 * messages, debug lines or a false result.
 */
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
#include "common/text_line.h"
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

// An empty path becomes "/", the root, so SuiteInstallDir passes a configured folder on only after
// IsDirectory has accepted it.
std::string WithSlash(std::string Path) {
  if (Path.empty() || Path.back() != '/') Path += '/';
  return Path;
}

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in hexadecimal digits.
bool IsClassIdText(std::string_view Text) {
  // A dot stands for one hexadecimal digit in either case; braces and hyphens must match exactly.
  // The length check before the loop keeps both indexes in range.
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
  // The name is appended to a folder path, so a slash or ".." would lead out of that folder, and a
  // NUL would cut the path short at c_str().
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
  // The fallback is built from the text alone and not checked for existence: "/a/b.ini" gives
  // "/a/suite/", and a bare "b.ini" gives "./suite/".
  const size_t slash = SettingsFile.find_last_of('/');
  const std::string folder = slash == std::string::npos ? std::string("./") : SettingsFile.substr(0, slash + 1);
  return folder + "suite/";
}

std::string SuiteConfigDir(const std::string& InstallDir) { return WithSlash(InstallDir) + "Config/"; }

std::string SuiteSettingsFile(const std::string& InstallDir) { return SuiteConfigDir(InstallDir) + "Elmaris.ini"; }

std::optional<TSuiteSettings> ReadSuiteSettings(const std::string& File, const TChooseReading& Choose,
                                                std::string* Error) {
  const std::optional<std::string> bytes = ReadWholeFile(File, Error);
  if (!bytes) return std::nullopt;
  TSuiteSettings settings;
  const std::optional<std::string> text = WindowsFileText(*bytes, CodePage::Windows1251, Choose, &settings.ReadIn);
  if (!text) {
    // An empty Error beside nullopt is how a caller tells a declined reading from a file that
    // could not be read; clearing it removes whatever the caller's string held before.
    if (Error != nullptr) Error->clear();
    return std::nullopt;
  }
  settings.Ini.Parse(*text);
  return settings;
}

std::string SuiteSettingsOutside(const TSuiteSettings& Settings, const std::string& File) {
  const std::vector<IniDocument::TOutsideText> outside = Settings.Ini.TextsOutside(Settings.ReadIn.Page);
  if (outside.empty()) return {};
  std::string text = "В кодировке " + CodePageName(Settings.ReadIn.Page) + ", в которой записан файл " + File +
                     ", нет знаков этих текстов:";
  for (const IniDocument::TOutsideText& t : outside) {
    // A control character would be invisible between the quotes, so its description is shown in
    // place of the character itself.
    const std::string control = FirstControlCharacter(t.Character);
    text += "\r[" + PlainLine(t.Section) + "]" + (t.Key.empty() ? "" : " " + PlainLine(t.Key)) + " «" +
            PlainLine(t.Text) + "»: знак " + (control.empty() ? "«" + PlainLine(t.Character) + "»" : control);
  }
  return text;
}

FileResult SaveSuiteSettings(const TSuiteSettings& Settings, const std::string& File) {
  // Checked before anything is written, so a refusal names all the texts concerned at once and
  // leaves the file as it was.
  if (std::string outside = SuiteSettingsOutside(Settings, File); !outside.empty()) return {false, std::move(outside)};
  return Settings.Ini.Save(File, Settings.ReadIn, 0600);
}

TReadingSample SuiteSettingsSample(const TTwoReadings& Readings) {
  // Labels an entry in the same form as SuiteSettingsOutside: "[section] key", or "[section]"
  // alone where there is no key.
  return FirstDifferingEntry(Readings, [](std::string_view Section, std::string_view Key) {
    return "[" + PlainLine(Section) + "]" + (Key.empty() ? std::string() : " " + PlainLine(Key));
  });
}

// An empty list and nullopt mean different things: a missing or unreadable file gives an empty
// list, with which the login dialog still opens, while nullopt makes TryLogin give up without
// showing it.
std::optional<TDBInfoArray> ReadSuiteDatabases(const std::string& InstallDir, const TChooseReading& Choose) {
  TDBInfoArray out;
  const std::string file = SuiteSettingsFile(InstallDir);
  if (!IsFile(file)) return out;
  std::string error;
  const std::optional<TSuiteSettings> settings = ReadSuiteSettings(file, Choose, &error);
  if (!settings) {
    if (error.empty()) return std::nullopt;
    DebugOutput("suite settings not read: " + error);
    return out;
  }
  const IniDocument& ini = settings->Ini;
  for (const std::string& section : ini.Keys(kSuiteDatabasesSection)) {
    // This must precede the connection path below, which is built from the section name.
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
    // A failed read leaves the connection data empty, and the database stays in the list.
    if (IsFile(connection)) rec.ConnectionData = ReadWholeFile(connection).value_or(std::string());
    out.push_back(std::move(rec));
  }
  return out;
}

// Changes one key in the whole document as read and writes it all back, so the other entries have
// to be loaded first. Without a settings file it starts from an empty document in Windows-1251.
bool SaveLastUserLogin(const std::string& InstallDir, const std::string& Section, const std::string& User,
                       TFileReadings* Readings, std::string* Refused) {
  const std::string config = SuiteConfigDir(InstallDir);
  if (!MakeDirectories(config, 0700)) return false;
  const std::string file = SuiteSettingsFile(InstallDir);
  TSuiteSettings settings;
  if (IsFile(file)) {
    std::optional<TSuiteSettings> read =
        ReadSuiteSettings(file, Readings != nullptr ? Readings->For(file, SuiteSettingsSample) : TChooseReading());
    // Stopping here keeps a file that could not be read, or that the user declined to read, from
    // being replaced by a document holding only this key. Refused stays unset, so TryLogin shows
    // no message.
    if (!read) return false;
    settings = std::move(*read);
  }
  const auto refuse = [&](const std::string& Problem) {
    if (Refused != nullptr)
      *Refused = "Пользователь «" + PlainLine(User) + "» не записан в файл " + file +
                 " как последний вошедший: " + Problem;
    return false;
  };
  if (std::string problem = PlainLineProblem(User); !problem.empty()) return refuse(problem);
  // Possible only after the read, which settles the code page. In Windows-1251 "ж" passes, while
  // "é" is refused.
  if (const std::string c = FirstCharacterOutside(User, settings.ReadIn.Page); !c.empty())
    return refuse("знака «" + PlainLine(c) + "» нет в кодировке " + CodePageName(settings.ReadIn.Page) +
                  ", в которой записан файл");
  settings.Ini.WriteString(Section, "LAST_USER_LOGIN", User);
  if (!SaveSuiteSettings(settings, file)) return false;
  // Read again in this run, the file reads as written without a question.
  if (const auto written = ReadWholeFile(file); written && Readings != nullptr && !settings.ReadIn.Marked)
    Readings->Wrote(file, *written, settings.ReadIn.Page);
  return true;
}

TSecretText& TSecretText::operator=(std::string Text) {
  // The old text is wiped first, because the assignment may release or reuse its buffer.
  Wipe();
  text_ = std::move(Text);
  return *this;
}

void TSecretText::Wipe() {
  // sodium_memzero is not optimised away as a plain memset before release may be. It needs the
  // size, so it runs before clear().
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
    // Reset for each round: TryLogin returns early on a cancel without touching it, and a stale
    // true would show the dialog again. Section keeps the last choice, so the next round
    // preselects it.
    bool busy = false;
    std::shared_ptr<ISuiteSession> driver = TryLogin(installDir, Section, DatabaseName, busy);
    if (!busy) return driver;
  }
}

std::shared_ptr<ISuiteSession> TElmarisSuiteLink::TryLogin(const std::string& InstallDir, std::string& Section,
                                                           std::string& DatabaseName, bool& Busy) {
  const TChooseReading reading = context_.Readings.For(SuiteSettingsFile(InstallDir), SuiteSettingsSample);
  // Cleared before the early returns, so a cancelled login leaves no connection data of an earlier
  // one.
  connectionData_.clear();
  if (LoginDialog == nullptr) return nullptr;
  // «Отмена» on how to read the settings file: no login, as the dialog's own.
  const std::optional<TDBInfoArray> databases = ReadSuiteDatabases(InstallDir, reading);
  if (!databases) return nullptr;
  TSuiteLoginAnswer answer;
  if (!LoginDialog->Execute(*databases, Section, answer)) return nullptr;
  // Other failures to remember the user are ignored: the login goes on.
  const auto rememberUser = [&] {
    std::string refusal;
    if (!SaveLastUserLogin(InstallDir, Section, answer.User, &context_.Readings, &refusal) && !refusal.empty())
      UserInterface().MessageBox(refusal, "Внимание", mb::Ok | mb::IconWarning);
  };
  // Assigned before the first rememberUser call, which reads Section by reference and so writes to
  // the database chosen, not the one preselected.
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
    // The inner try gives a driver that cannot be created its own message. The user is remembered
    // there, since no database has refused the name.
    try {
      driver = classes_.CreateDriver(answer.Clsid);
    } catch (const std::exception&) {
      answer.Password.Wipe();
      rememberUser();
      UserInterface().MessageBox(std::string(kDriverStartFailed), "Внимание!", mb::Ok | mb::IconError);
      return nullptr;
    }
    const int result = driver->Connect(answer.User, answer.Password.Text(), connectionData_);
    answer.Password.Wipe();
    refused = result == kSuiteConnectBadLogin;
    if (result != kSuiteConnectOk) {
      // An exception from this Disconnect must not reach the outer catch, which would replace the
      // message for the actual result with the unknown-error one.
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
  // This also runs after a busy result. The next TryLogin reads the databases afresh, so the
  // dialog then gets the name just written as LastUser.
  if (!refused) rememberUser();
  return driver;
}

// True only when the journal was obtained. If Journal() throws, the result is false but session_
// stays set until CloseSuiteSession.
bool TElmarisSuiteLink::OpenSuiteSession(std::string& Section) {
  if (!Installed()) return false;
  session_ = SuiteLogin(Section, databaseName_);
  // The old journal is dropped even when the login fails, so no line goes to an earlier session's
  // journal.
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
  // The member is emptied before Disconnect, so even if that throws the link counts as closed, and
  // a second call returns at once.
  std::shared_ptr<ISuiteSession> session = std::move(session_);
  session_.reset();
  try {
    session->Disconnect();
  } catch (const std::exception& e) {
    DebugOutput(std::string("suite logout: ") + e.what());
  }
}

// Any doubt disables the menu: no session, no user, or an exception while asking. Only rights
// equal to 0 leave it enabled.
bool TElmarisSuiteLink::MenuDisabled() const {
  if (session_ == nullptr) return true;
  try {
    const std::shared_ptr<ISuiteUser> user = session_->User();
    return user == nullptr || user->MenuRights() != 0;
  } catch (const std::exception&) {
    return true;
  }
}

// The session is closed before the data describing it is cleared. LoginDialog and the class table
// stay, so a new login remains possible; the destructor calls this too, and a repeated call finds
// nothing to close.
void TElmarisSuiteLink::Unload() {
  CloseSuiteSession();
  databaseName_.clear();
  connectionData_.clear();
  driverClsid_.clear();
}
