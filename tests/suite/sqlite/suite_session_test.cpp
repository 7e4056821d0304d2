// The program's session with the suite on real files: the databases the
// suite's settings register, the login with scripted answers against real
// SQLite databases, the journal and the rights flag; and the worker thread of
// a suite action.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/app_test_support.h"
#include "app/file_readings.h"
#include "common/code_page.h"
#include "common/debug_log.h"
#include "common/file_io.h"
#include "controller/user_interface.h"
#include "suite/action_execute_thread.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/suite_session.h"
#include "suite_fixture.h"

namespace {

using suite_fixture::kPassword;
using suite_fixture::kUser;
using suite_fixture::MakeDatabase;
using suite_fixture::TTempDir;

constexpr const char* kSqlite = "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}";

// A suite folder beside the program's settings file, written by hand.
struct TSuiteFolder {
  TSuiteFolder() {
    EXPECT_TRUE(MakeDirectories(dir / "suite/Config/Databases", 0700));
    context.SettingsFile = dir / "tunedesk.ini";
  }
  std::string InstallDir() const { return dir / "suite/"; }
  void WriteSettings(const std::string& Text, CodePage Page = CodePage::Windows1251) {
    ASSERT_TRUE(WriteFileAtomic(dir / "suite/Config/Elmaris.ini", FromUtf8(Text, Page)).ok);
  }
  void WriteConnection(const std::string& Section, const std::string& Text) {
    ASSERT_TRUE(WriteFileAtomic(dir / ("suite/Config/Databases/" + Section), Text).ok);
  }
  std::string Settings() const { return ReadWholeFile(dir / "suite/Config/Elmaris.ini").value_or(""); }

  TTempDir dir;
  TAppContext context{dir / "key"};
};

class TScriptedUi : public TUserInterface {
 public:
  TScriptedUi() { SetUserInterface(this); }
  ~TScriptedUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    if (OnMessage) OnMessage();
    Shown.push_back(caption + ": " + text + " /" + std::to_string(flags));
    return Answer;
  }
  int Answer = mb::IdOk;
  std::function<void()> OnMessage;
  std::vector<std::string> Shown;
};

// Answers the login as a user would: chooses a section and types the user and password.
class TScriptedLogin : public TSuiteLoginDialog {
 public:
  bool Execute(const TDBInfoArray& Databases, const std::string& Section, TSuiteLoginAnswer& Answer) override {
    Offered = Databases;
    Preselected = Section;
    Seen = &Answer;
    if (++Showings > CancelAfter) return false;
    if (Cancel) return false;
    for (const TDBInfoRec& db : Databases) {
      if (db.Section != Choose) continue;
      Answer.Section = db.Section;
      Answer.DatabaseName = db.Name;
      Answer.ConnectionData = db.ConnectionData;
      Answer.Clsid = db.Clsid;
    }
    Answer.User = User;
    Answer.Password = Password;
    return true;
  }
  bool Cancel = false;
  int Showings = 0, CancelAfter = 1 << 30;  // cancelled from showing CancelAfter + 1 on
  std::string Choose, User = kUser, Password = kPassword;
  TDBInfoArray Offered;
  std::string Preselected;
  TSuiteLoginAnswer* Seen = nullptr;
};

// A driver that answers Connect with a fixed code, or throws.
class TFixedDriver : public ISuiteSession {
 public:
  explicit TFixedDriver(int Answer) : answer_(Answer) {}
  std::shared_ptr<ISuiteDeviceCollection> Devices() override { return nullptr; }
  std::shared_ptr<ISuiteJournal> Journal() override { return nullptr; }
  int Connect(const std::string&, const std::string&, const std::string&) override {
    if (answer_ < 0) throw ESuiteError("broken pipe");
    return answer_;
  }
  void Disconnect() override { ++Disconnects; }
  std::shared_ptr<ISuiteUser> User() override { return nullptr; }
  void ChangeNotice() override {}
  std::shared_ptr<ISuiteFastDeviceList> FastDeviceList() override { return nullptr; }
  void BeginTransaction() override {}
  void CommitTransaction() override {}
  void RollbackTransaction() override {}
  static inline int Disconnects = 0;

 private:
  int answer_;
};

constexpr const char* kAnswersOther = "{11111111-2222-3333-4444-555555555553}";
constexpr const char* kThrows = "{11111111-2222-3333-4444-55555555555F}";

TSuiteClassTable Classes() {
  TSuiteClassTable table = SqliteSuiteClasses();
  table.Add({kAnswersOther, [] { return std::make_shared<TFixedDriver>(7); }, {}});
  table.Add({kThrows, [] { return std::make_shared<TFixedDriver>(-1); }, {}});
  return table;
}

}  // namespace

TEST(SuiteDatabases, TheSettingsFileGivesOneRecordPerReadableDatabase) {
  TSuiteFolder suite;
  EXPECT_EQ(ReadSuiteDatabases(suite.InstallDir()), TDBInfoArray());  // no settings file yet

  suite.WriteSettings(
      "[DATABASES]\r\nMain=\r\nBadId=\r\n..=\r\nup/../x=\r\nNoFile=\r\nBare=\r\nNoId=\r\n\r\n"
      "[Main]\r\nNAME_DATABASE=Котельные\r\nCLSID=" + std::string(kSqlite) + "\r\nLAST_USER_LOGIN=Оператор\r\n"
      "[BadId]\r\nNAME_DATABASE=Кривая\r\nCLSID={0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F94}\r\n"
      "[..]\r\nCLSID=" + kSqlite + "\r\n"
      "[up/../x]\r\nCLSID=" + kSqlite + "\r\n"
      "[NoFile]\r\nNAME_DATABASE=Без файла\r\nCLSID=" + kSqlite + "\r\n"
      "[Bare]\r\nCLSID=" + kSqlite + "\r\n"
      "[NoId]\r\nNAME_DATABASE=Без класса\r\n",
      CodePage::Windows1251);
  suite.WriteConnection("Main", "[SQLITE]\r\nFILE=/data/main.db\r\n");
  suite.WriteConnection("Bare", "[SQLITE]\r\nFILE=/data/bare.db\r\n");

  const std::optional<TDBInfoArray> databases = ReadSuiteDatabases(suite.InstallDir());
  const TDBInfoArray expected = {
      {"Main", "Котельные", kSqlite, "Оператор", "[SQLITE]\r\nFILE=/data/main.db\r\n"},
      {"NoFile", "Без файла", kSqlite, "Administrator", ""},
      {"Bare", "БД без имени", kSqlite, "Administrator", "[SQLITE]\r\nFILE=/data/bare.db\r\n"},
  };
  EXPECT_EQ(databases, expected);
}

// The settings file is read once as a whole as its bytes say: Windows-1251
// whose bytes happen to read as UTF-8 too («Д№5») is asked about, showing
// the entry both ways, and the answer decides; without one to ask it is
// Windows-1251; «Отмена» reads nothing.
TEST(SuiteDatabases, TheSettingsFileReadsAsWrittenOrAsAnswered) {
  TSuiteFolder suite;
  suite.WriteSettings(std::string("[DATABASES]\r\nMain=\r\n[Main]\r\nNAME_DATABASE=Д№5\r\nCLSID=") + kSqlite + "\r\n");
  ASSERT_TRUE(IsValidUtf8(suite.Settings()));
  EXPECT_EQ(ReadSuiteDatabases(suite.InstallDir()).value().at(0).Name, "Д№5");
  struct TRow {
    std::optional<CodePage> Answer;
    std::optional<std::string> Name;
  };
  const TRow rows[] = {{CodePage::Windows1251, "Д№5"}, {CodePage::Utf8, "Ĺ5"}, {std::nullopt, std::nullopt}};
  for (const TRow& row : rows) {
    std::vector<TReadingSample> asked;
    const std::optional<TDBInfoArray> read = ReadSuiteDatabases(suite.InstallDir(), [&](const TTwoReadings& R) {
      asked.push_back(SuiteSettingsSample(R));
      return row.Answer;
    });
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Where, "[Main] NAME_DATABASE");
    EXPECT_EQ(asked[0].InPage, "Д№5");
    EXPECT_EQ(asked[0].InUtf8, "Ĺ5");
    EXPECT_EQ(read.has_value(), row.Name.has_value());
    if (read && row.Name) EXPECT_EQ(read->at(0).Name, *row.Name);
  }
}

// A settings file an earlier tool wrote in UTF-8 without the mark is asked
// about once: the answer holds at the next start (kept in the program's own
// settings), until the file's bytes change.
TEST(SuiteDatabases, AnAnswerHoldsFromStartToStartWhileTheFileStaysTheSame) {
  TSuiteFolder suite;
  const std::string settings = "[DATABASES]\r\nMain=\r\n[Main]\r\nNAME_DATABASE=Учёт ТП-2 «Восточная»\r\nCLSID=";
  suite.WriteSettings(settings + kSqlite + "\r\n", CodePage::Utf8);
  TScriptedUi ui;
  const std::string file = SuiteSettingsFile(suite.InstallDir());
  const auto start = [&](int Answer) {
    ui.Shown.clear();
    ui.Answer = Answer;
    TFileReadings readings;  // a new start
    readings.KeptIn = suite.context.SettingsFile;
    const std::optional<TDBInfoArray> read =
        ReadSuiteDatabases(suite.InstallDir(), readings.For(file, SuiteSettingsSample));
    return read && !read->empty() ? read->at(0).Name : std::string("-");
  };
  EXPECT_EQ(start(mb::IdNo), "Учёт ТП-2 «Восточная»");
  EXPECT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(start(mb::IdCancel), "Учёт ТП-2 «Восточная»");
  EXPECT_TRUE(ui.Shown.empty());
  // Another file at the same place is asked about again.
  suite.WriteSettings(settings + kSqlite + "\r\nLAST_USER_LOGIN=Оператор\r\n", CodePage::Utf8);
  EXPECT_EQ(start(mb::IdCancel), "-");
  EXPECT_EQ(ui.Shown.size(), 1u);
}

TEST(SuiteDatabases, TheFolderComesFromTheSettingsOrSitsBesideThem) {
  TSuiteFolder suite;
  EXPECT_EQ(SuiteInstallDir(suite.context.SettingsFile), suite.dir / "suite/");
  IniDocument ini;
  ini.WriteString("Suite", "InstallDir", suite.dir / "elsewhere");
  ASSERT_TRUE(ini.Save(suite.context.SettingsFile).ok);
  EXPECT_EQ(SuiteInstallDir(suite.context.SettingsFile), suite.dir / "suite/");  // no such folder
  ASSERT_TRUE(MakeDirectories(suite.dir / "elsewhere"));
  EXPECT_EQ(SuiteInstallDir(suite.context.SettingsFile), suite.dir / "elsewhere/");
}

// The last user goes into the file in the code page the file was read in,
// and nothing else of it changes: one encoding in one file. A login that
// page cannot hold is named and the file stays as it was.
TEST(SuiteDatabases, TheLastUserIsWrittenInTheFilesOwnCodePage) {
  const std::string head = "; comment\r\n[DATABASES]\r\nMain=\r\n\r\n[Main]\r\nNAME_DATABASE=";
  const auto w1251 = [](const std::string& Text) { return *FromUtf8Exact(Text, CodePage::Windows1251); };
  struct TRow {
    const char* Name;
    std::string Before;
    const char* User;
    std::optional<CodePage> Answer;  // to the reading question, when asked
    std::string After;               // empty: refused, the file unchanged
    const char* Refusal;
  };
  const TRow rows[] = {
      {"Windows-1251", w1251(head + "Котельные\r\n"), "Иванов", {},
       w1251(head + "Котельные\r\nLAST_USER_LOGIN=Иванов\r\n"), ""},
      {"Windows-1251 that reads as UTF-8 too, answered so", w1251(head + "Д№5\r\n"), "Иванов", CodePage::Windows1251,
       w1251(head + "Д№5\r\nLAST_USER_LOGIN=Иванов\r\n"), ""},
      {"UTF-8 answered so", head + "Котельные\r\n", "Оператор", CodePage::Utf8,
       head + "Котельные\r\nLAST_USER_LOGIN=Оператор\r\n", ""},
      {"UTF-8 proven by «И»", head + "Ивановка\r\n", "Оператор", {},
       head + "Ивановка\r\nLAST_USER_LOGIN=Оператор\r\n", ""},
      {"UTF-8 after the mark", std::string(kUtf8Mark) + head + "м²\r\n", "Jürgen", {},
       std::string(kUtf8Mark) + head + "м²\r\nLAST_USER_LOGIN=Jürgen\r\n", ""},
      {"a login Windows-1251 lacks", w1251(head + "Котельные\r\n"), "Jürgen", {}, "",
       "знака «ü» нет в кодировке Windows-1251, в которой записан файл"},
      {"a control character in a login", w1251(head + "Котельные\r\n"), "Jü\x1b", {}, "", "U+001B (ESC)"},
      // C2 97: «В—» in Windows-1251 is valid UTF-8 of a control character.
      {"Windows-1251 with «В» before a dash", w1251(head + "В—1 Г—4\r\n"), "Иванов", {},
       w1251(head + "В—1 Г—4\r\nLAST_USER_LOGIN=Иванов\r\n"), ""},
      {"UTF-8 without the mark, a Return", head + "Учёт ТП-2 «Восточная»\r\n", "Оператор Ёжиков", CodePage::Utf8,
       head + "Учёт ТП-2 «Восточная»\r\nLAST_USER_LOGIN=Оператор Ёжиков\r\n", ""},
  };
  apptest::TRecordingUi ui;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TSuiteFolder suite;
    ASSERT_TRUE(WriteFileAtomic(suite.dir / "suite/Config/Elmaris.ini", row.Before).ok);
    ui.Shown.clear();
    ui.Respond = [&row](const apptest::TShownMessage&) {
      return row.Answer == CodePage::Utf8 ? mb::IdNo : mb::IdYes;
    };
    TFileReadings readings;
    std::string refusal;
    EXPECT_EQ(SaveLastUserLogin(suite.InstallDir(), "Main", row.User, &readings, &refusal), !row.After.empty());
    EXPECT_EQ(ui.Shown.size(), row.Answer ? 1u : 0u);
    EXPECT_EQ(suite.Settings(), row.After.empty() ? row.Before : row.After);
    EXPECT_NE(refusal.find(row.Refusal), std::string::npos) << refusal;
    if (row.After.empty()) continue;
    // Read again in this run: as written, without a question.
    ui.Shown.clear();
    ASSERT_TRUE(ReadSuiteDatabases(suite.InstallDir(), readings.For(suite.dir / "suite/Config/Elmaris.ini")));
    EXPECT_TRUE(ui.Shown.empty());
  }
}

// Every answer of the login, each against real files.
TEST(SuiteLogin, EachAnswerGivesItsMessageAndKeepsTheLastUser) {
  struct TCase {
    const char* name;
    const char* section;  // chosen in the dialog; "" cancels
    const char* password;
    bool connected;
    const char* message;  // "" none
  };
  const TCase cases[] = {
      {"connected", "Main", kPassword, true, ""},
      {"unreachable", "Gone", kPassword, false,
       "Ошибка: Ошибка при подключении к БД. Проверьте настройки, запущен ли сервер БД /16"},
      {"wrong password", "Main", "wrong", false, "Внимание!: Некорректное имя пользователя или пароль /48"},
      {"unknown driver", "Alien", kPassword, false, "Внимание!: Ошибка при запуске драйвера /16"},
      {"other answer", "Three", kPassword, false, ""},
      {"driver fails", "Throws", kPassword, false, "Внимание!: Неизвестная ошибка при подключении к БД. /16"},
      {"cancelled", "", kPassword, false, ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.name);
    TSuiteFolder suite;
    const std::string db = MakeDatabase(suite.dir);
    suite.WriteSettings(std::string("[DATABASES]\r\nMain=\r\nGone=\r\nAlien=\r\nThree=\r\nThrows=\r\n") +
                        "[Main]\r\nNAME_DATABASE=Котельные\r\nCLSID=" + kSqlite + "\r\n" +
                        "[Gone]\r\nCLSID=" + kSqlite + "\r\n" +
                        "[Alien]\r\nCLSID={99999999-2222-3333-4444-555555555555}\r\n" +
                        "[Three]\r\nCLSID=" + kAnswersOther + "\r\n" + "[Throws]\r\nCLSID=" + kThrows + "\r\n");
    suite.WriteConnection("Main", SqliteConnectionData(db));
    suite.WriteConnection("Gone", SqliteConnectionData(suite.dir / "missing.db"));

    TScriptedUi ui;
    std::vector<std::string> lines;
    SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
    TElmarisSuiteLink link(suite.context, Classes());
    auto login = std::make_shared<TScriptedLogin>();
    login->Cancel = *c.section == 0;
    login->Choose = c.section;
    login->User = "Оператор";
    login->Password = c.password;
    link.LoginDialog = login;
    // The password is wiped before anything is shown.
    bool wiped = true;
    ui.OnMessage = [&] { wiped = wiped && login->Seen->Password.Text().empty(); };
    TSqliteSuiteAdmin(db).AddUser("Оператор", kPassword);

    std::string section = "Gone";
    EXPECT_TRUE(link.Installed());
    EXPECT_EQ(link.OpenSuiteSession(section), c.connected);
    SetDebugSink({});
    EXPECT_EQ(login->Preselected, "Gone");
    EXPECT_EQ(login->Offered.size(), 5u);
    EXPECT_TRUE(wiped);
    EXPECT_EQ(ui.Shown, *c.message ? std::vector<std::string>{c.message} : std::vector<std::string>{});
    EXPECT_EQ(link.SuiteSession() != nullptr, c.connected);
    EXPECT_EQ(link.MenuDisabled(), !c.connected);
    for (const std::string& line : lines) EXPECT_EQ(line.find(kPassword), std::string::npos) << line;
    if (login->Cancel) {
      EXPECT_EQ(section, "Gone");
      EXPECT_EQ(suite.Settings().find("LAST_USER_LOGIN"), std::string::npos);
      continue;
    }
    // The section chosen comes back, and its last user is the one typed,
    // whatever the connect said, unless the database refused the user with
    // its password (the box may hold a password typed into it).
    EXPECT_EQ(section, c.section);
    // In the file's code page: Windows-1251.
    ASSERT_FALSE(IsValidUtf8(suite.Settings()));
    const IniDocument ini = ReadSuiteSettings(suite.dir / "suite/Config/Elmaris.ini", {}).value().Ini;
    EXPECT_EQ(ini.ReadString(section, "LAST_USER_LOGIN", "none"),
              std::string_view(c.password) == "wrong" ? "none" : "Оператор");
    if (c.connected) {
      EXPECT_EQ(link.SuiteDatabaseName(), "Котельные");
    }
  }
}

// Another program holds the database while the user logs in: the message
// says so, and the dialog comes back. The next login, once the database is
// free, opens the session and with it the suite's menu; a cancel there
// leaves the program without one.
TEST(SuiteLogin, ADatabaseHeldByAnotherProgramIsSaidAndALaterLoginConnects) {
  for (bool cancelled : {false, true}) {
    SCOPED_TRACE(cancelled);
    TSuiteFolder suite;
    const std::string db = MakeDatabase(suite.dir);
    // Kept with a rollback journal, a database held exclusively refuses readers too.
    ASSERT_TRUE(suite_fixture::ExecOnFile(db, "PRAGMA journal_mode = DELETE"));
    suite.WriteSettings(std::string("[DATABASES]\r\nMain=\r\n[Main]\r\nNAME_DATABASE=Котельные\r\nCLSID=") + kSqlite +
                        "\r\n");
    suite.WriteConnection("Main", SqliteConnectionData(db));
    auto held = std::make_unique<suite_fixture::THeldWriteLock>(db, "BEGIN EXCLUSIVE");
    TScriptedUi ui;
    ui.OnMessage = [&] { held.reset(); };
    TElmarisSuiteLink link(suite.context, Classes());
    auto login = std::make_shared<TScriptedLogin>();
    login->Choose = "Main";
    if (cancelled) login->CancelAfter = 1;
    link.LoginDialog = login;

    std::string section = "Main";
    EXPECT_EQ(link.OpenSuiteSession(section), !cancelled);
    EXPECT_EQ(ui.Shown, std::vector<std::string>{"Ошибка: " + std::string(kDatabaseHeld) + " /16"});
    EXPECT_EQ(login->Showings, 2);
    EXPECT_EQ(link.SuiteSession() != nullptr, !cancelled);
    EXPECT_EQ(link.MenuDisabled(), cancelled);
  }
}

TEST(SuiteLogin, NoSettingsFileMeansNoSuiteAndNoDialog) {
  TSuiteFolder suite;
  TElmarisSuiteLink link(suite.context, Classes());
  auto login = std::make_shared<TScriptedLogin>();
  link.LoginDialog = login;
  std::string section;
  EXPECT_FALSE(link.Installed());
  EXPECT_FALSE(link.OpenSuiteSession(section));
  EXPECT_EQ(login->Seen, nullptr);
  EXPECT_FALSE(std::filesystem::exists(suite.dir / "suite/Config/Elmaris.ini"));
}

TEST(SuiteJournal, LinesLandOnlyWhileASessionIsHeldAndTheRightsFlagFollowsTheUser) {
  TSuiteFolder suite;
  const std::string db = MakeDatabase(suite.dir);
  TSqliteSuiteAdmin(db).AddUser("guest", "g");
  TSqliteSuiteAdmin(db).SetMenuDenied("guest", true);
  suite.WriteSettings(std::string("[DATABASES]\r\nMain=\r\n[Main]\r\nCLSID=") + kSqlite + "\r\n");
  suite.WriteConnection("Main", SqliteConnectionData(db));
  TScriptedUi ui;
  TElmarisSuiteLink link(suite.context, Classes());
  auto login = std::make_shared<TScriptedLogin>();
  login->Choose = "Main";
  link.LoginDialog = login;

  link.WriteJournal("до входа");
  login->Password = "wrong";
  std::string section;
  EXPECT_FALSE(link.OpenSuiteSession(section));
  link.WriteJournal("после неудачного входа");
  EXPECT_TRUE(TSqliteSuiteAdmin(db).Journal().empty());

  login->Password = kPassword;
  ASSERT_TRUE(link.OpenSuiteSession(section));
  EXPECT_FALSE(link.MenuDisabled());
  link.WriteJournal("В регистратор N 4660 загружен образ EPROM");
  link.CloseSuiteSession();
  link.WriteJournal("после выхода");
  EXPECT_TRUE(link.MenuDisabled());

  login->User = "guest";
  login->Password = "g";
  ASSERT_TRUE(link.OpenSuiteSession(section));
  EXPECT_TRUE(link.MenuDisabled());
  link.WriteJournal("гость");
  link.Unload();

  const auto journal = TSqliteSuiteAdmin(db).Journal();
  ASSERT_EQ(journal.size(), 2u);
  EXPECT_EQ(journal[0].Text, "В регистратор N 4660 загружен образ EPROM");
  EXPECT_EQ(journal[0].User, kUser);
  EXPECT_EQ(journal[1].User, "guest");
  EXPECT_TRUE(ui.Shown.size() == 1);  // the wrong password only
}

// ------------------------------------------------------------------ worker

namespace {

using suite_fixture::TGatedAction;

}  // namespace

TEST(ActionExecuteThread, RunsTheActionAndTellsItsEndAndError) {
  for (const bool fail : {false, true}) {
    auto action = std::make_shared<TGatedAction>();
    action->FailAtOnce = fail;
    TActionExecuteThread thread(2, true, action, "[PROPERTIES]\r\n");
    EXPECT_FALSE(thread.Finished());  // suspended
    thread.Start();
    if (!fail) {
      EXPECT_FALSE(thread.Finished());
      action->Release();
    }
    thread.WaitFor();
    EXPECT_TRUE(thread.Finished());
    EXPECT_EQ(action->Seen, "2:[PROPERTIES]\r\n");
    EXPECT_EQ(thread.Failed(), fail);
    EXPECT_EQ(thread.Error(), fail ? "Устройство не найдено в базе" : "");
    if (!fail) {
      EXPECT_EQ(thread.Result(), kSuiteActionDone);
    }
    // The thread let its reference go: the caller's is the last.
    EXPECT_EQ(action.use_count(), 1);
  }
}

TEST(ActionExecuteThread, AStoppedActionEndsAndTheOwnerJoinsIt) {
  auto action = std::make_shared<TGatedAction>();
  {
    TActionExecuteThread thread(2, false, action, "");
    action->Stop();
    thread.WaitFor();
    EXPECT_EQ(thread.Result(), kSuiteActionStopped);
  }
  // Destroyed while running: the destructor waits for the action to end.
  auto running = std::make_shared<TGatedAction>();
  {
    TActionExecuteThread thread(2, false, running, "");
    running->Stop();
  }
  EXPECT_EQ(running.use_count(), 1);
}
