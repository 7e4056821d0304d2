// The administrator's tool on real files and a real terminal: creation and
// registration with their file rights, users with passwords from a pipe or a
// terminal without echo, and the listings.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <functional>
#include <map>
#include <sstream>
#include <thread>

#include "common/ini_document.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/sqlite/suite_fixture.h"

namespace {

using namespace suite_fixture;

unsigned Mode(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

// The suite's settings file as the program reads it, with no one to ask.
IniDocument SettingsOf(const std::string& File) {
  const std::optional<TSuiteSettings> settings = ReadSuiteSettings(File, {});
  EXPECT_TRUE(settings) << File;
  return settings ? settings->Ini : IniDocument();
}

struct TRun {
  int code;
  std::string out, err;
};

// Runs the tool with `input` as its standard input (a file that is not a
// terminal, as a pipe would be, of any length).
TRun RunTool(const std::vector<std::string>& args, const std::string& input = "") {
  char name[] = "/tmp/tdsuite-input-XXXXXX";
  const int fd = ::mkstemp(name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  ::unlink(name);
  if (!input.empty() && ::write(fd, input.data(), input.size()) != static_cast<ssize_t>(input.size()))
    throw std::runtime_error("write");
  ::lseek(fd, 0, SEEK_SET);
  std::ostringstream out, err;
  const int code = RunSuiteTool(args, fd, out, err);
  ::close(fd);
  return {code, out.str(), err.str()};
}

TEST(SuiteTool, InitCreatesAPrivateDatabaseAndRegistersIt) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string suite = dir / "suite";
  const TRun r = RunTool({"init", "--suite-dir", suite, "--database", dir / "a.db", "--name", "Учёт тепла"});
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(Mode(dir / "a.db"), 0600u);
  EXPECT_EQ(Mode(suite + "/Config"), 0700u);
  EXPECT_EQ(Mode(suite + "/Config/Databases"), 0700u);
  EXPECT_EQ(Mode(suite + "/Config/Elmaris.ini"), 0600u);
  EXPECT_EQ(Mode(suite + "/Config/Databases/DB1"), 0600u);

  IniDocument ini;
  ini = SettingsOf(suite + "/Config/Elmaris.ini");
  EXPECT_TRUE(ini.ValueExists("DATABASES", "DB1"));
  EXPECT_EQ(ini.ReadString("DB1", "NAME_DATABASE"), "Учёт тепла");
  EXPECT_EQ(ini.ReadString("DB1", "CLSID"), kSqliteDriverId);
  const auto connection = ReadWholeFile(suite + "/Config/Databases/DB1");
  ASSERT_TRUE(connection);
  EXPECT_EQ(*connection, SqliteConnectionData(dir / "a.db"));

  // A second database gets the next section; the first stays registered.
  ASSERT_EQ(RunTool({"init", "--suite-dir", suite, "--database", dir / "b.db", "--plain"}).code, 0);
  ini = SettingsOf(suite + "/Config/Elmaris.ini");
  EXPECT_EQ(ini.Keys("DATABASES"), (std::vector<std::string>{"DB1", "DB2"}));
  EXPECT_EQ(ini.ReadString("DB2", "NAME_DATABASE"), "b");
  EXPECT_EQ(*ReadWholeFile(suite + "/Config/Databases/DB2"), SqliteConnectionData(dir / "b.db", false));
}

// The suite's settings file keeps the code page it was written in: a new one
// is Windows-1251; one in Windows-1251 whose bytes read as UTF-8 too is taken
// so, as the tool says, and keeps every earlier byte; UTF-8 after the mark,
// or proven by its bytes, stays UTF-8. A name the file's code page cannot
// hold is refused by name before anything is made.
TEST(SuiteTool, TheSettingsFileKeepsItsCodePage) {
  const auto w1251 = [](const std::string& Text) { return *FromUtf8Exact(Text, CodePage::Windows1251); };
  const std::string main = "[DATABASES]\r\nMain=\r\n\r\n";
  const std::string section = "[Main]\r\nNAME_DATABASE=";
  struct TRow {
    const char* Name;
    std::string Before;   // the file before; empty: none
    const char* DbName;
    bool Made;
    std::vector<std::string> Holds;  // bytes the file holds afterwards
    bool Marked;
    std::string Said;  // in the output, or in the refusal
    std::vector<std::string> Told = {};  // --codepage
  };
  // Written by an earlier tool in UTF-8 without the mark, and with no byte
  // that proves it.
  const std::string earlier = main + section + "Учёт ТП-2 «Восточная»\r\nLAST_USER_LOGIN=Оператор Ёжиков\r\n";
  const std::string bothWays = "[Main] NAME_DATABASE: «Д№5» или «Ĺ5»): неизвестно, в какой кодировке дописать";
  const TRow rows[] = {
      {"a new file", "", "Учёт тепла", true, {w1251("NAME_DATABASE=Учёт тепла\r\n")}, false, ""},
      {"Windows-1251 that reads as UTF-8, not told", w1251(main + section + "Д№5\r\n"), "Котельные", false, {},
       false, bothWays},
      {"Windows-1251 that reads as UTF-8, told so", w1251(main + section + "Д№5\r\n"), "Котельные", true,
       {w1251(section + "Д№5\r\n"), w1251("NAME_DATABASE=Котельные\r\n")}, false, "", {"--codepage", "windows-1251"}},
      {"UTF-8 without the mark, not told", earlier, "Котельная", false, {}, false, "--codepage utf-8"},
      {"UTF-8 without the mark, told so", earlier, "Котельная", true,
       {section + "Учёт ТП-2 «Восточная»\r\nLAST_USER_LOGIN=Оператор Ёжиков\r\n", "NAME_DATABASE=Котельная\r\n"},
       false, "", {"--codepage", "utf-8"}},
      {"UTF-8 after the mark", std::string(kUtf8Mark) + main + section + "Площадь м²\r\n", "Котельные", true,
       {section + "Площадь м²\r\n", "NAME_DATABASE=Котельные\r\n"}, true, ""},
      {"UTF-8 proven by «И»", main + section + "Ивановка\r\n", "Котельные", true,
       {section + "Ивановка\r\n", "NAME_DATABASE=Котельные\r\n"}, false, ""},
      {"a name Windows-1251 lacks", w1251(main + section + "Котельные\r\n"), "Учёт м²", false, {},
       false, "[DB1] NAME_DATABASE «Учёт м²»: знак «²»"},
      {"a name a new file lacks", "", "Учёт м²", false, {}, false, "[DB1] NAME_DATABASE «Учёт м²»: знак «²»"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    TTempDir dir;
    const std::string suite = dir / "suite";
    const std::string file = suite + "/Config/Elmaris.ini";
    if (!row.Before.empty()) {
      ASSERT_TRUE(MakeDirectories(suite + "/Config", 0700));
      ASSERT_TRUE(WriteFileAtomic(file, row.Before).ok);
    }
    std::vector<std::string> args = {"init", "--suite-dir", suite, "--database", dir / "a.db", "--name", row.DbName};
    args.insert(args.end(), row.Told.begin(), row.Told.end());
    const TRun r = RunTool(args);
    EXPECT_EQ(r.code, row.Made ? 0 : 1) << r.err;
    const std::string bytes = ReadWholeFile(file).value_or("");
    for (const std::string& held : row.Holds) EXPECT_NE(bytes.find(held), std::string::npos) << bytes;
    EXPECT_EQ(bytes.starts_with(kUtf8Mark), row.Marked);
    EXPECT_NE((row.Made ? r.out : r.err).find(row.Said), std::string::npos) << r.out << r.err;
    if (row.Made) continue;
    EXPECT_EQ(bytes, row.Before);
    EXPECT_FALSE(std::filesystem::exists(dir / "a.db"));
    EXPECT_FALSE(std::filesystem::exists(suite + "/Config/Databases"));
  }
}

TEST(SuiteTool, InitRefusesWhatWouldOverwriteOrEscape) {
  TTempDir dir;
  const std::string suite = dir / "suite";
  ASSERT_EQ(RunTool({"init", "--suite-dir", suite, "--database", dir / "a.db", "--section", "MAIN"}).code, 0);
  const auto settings = ReadWholeFile(suite + "/Config/Elmaris.ini");
  const auto database = ReadWholeFile(dir / "a.db");
  struct Case {
    std::vector<std::string> args;
  } cases[] = {
      {{"init", "--suite-dir", suite, "--database", dir / "c.db", "--section", "MAIN"}},
      {{"init", "--suite-dir", suite, "--database", dir / "c.db", "--section", "../../x"}},
      {{"init", "--suite-dir", suite, "--database", dir / "a.db", "--section", "OTHER"}},
      {{"init", "--suite-dir", suite}},
      {{"init", "--database", dir / "c.db"}},
  };
  for (const Case& c : cases) {
    const TRun r = RunTool(c.args);
    EXPECT_EQ(r.code, 1) << c.args.back();
    EXPECT_FALSE(r.err.empty());
  }
  EXPECT_EQ(ReadWholeFile(suite + "/Config/Elmaris.ini"), settings);
  EXPECT_EQ(ReadWholeFile(dir / "a.db"), database);
  EXPECT_FALSE(std::filesystem::exists(dir / "c.db"));
  EXPECT_FALSE(std::filesystem::exists(dir / "x"));
}

// Every file and folder under Root, each with its contents.
std::map<std::string, std::string> Tree(const std::string& Root) {
  std::map<std::string, std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(Root))
    out[e.path().string()] = e.is_regular_file() ? ReadWholeFile(e.path().string()).value_or("?") : "/";
  return out;
}

// An "init" that cannot be done leaves no trace: no database, no settings,
// no folder of its own, whether it is refused at once (a section that is
// empty or is the list of the databases) or fails midway.
TEST(SuiteTool, AFailedInitLeavesNothingBehind) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Suite)> Before;  // what is there already
    std::vector<std::string> Args;  // after "--suite-dir SUITE"; file names lie in the test's folder
  };
  const auto none = [](const std::string&) {};
  const std::vector<TCase> cases = {
      {"an empty section", none, {"--database", "a.db", "--section", ""}},
      {"the list's own section", none, {"--database", "a.db", "--section", "DATABASES"}},
      {"the list's own section in other letters", none, {"--database", "a.db", "--section", "Databases"}},
      {"the list's own section in a registered suite",
       [](const std::string& suite) { ASSERT_EQ(RunTool({"init", "--suite-dir", suite, "--database", suite + "/0.db"}).code, 0); },
       {"--database", "a.db", "--section", "DATABASES"}},
      {"a database in a folder that is not there", none, {"--database", "missing/a.db"}},
      {"an empty suite folder, a database that cannot be made",
       [](const std::string& suite) { std::filesystem::create_directory(suite); },
       {"--database", "missing/a.db"}},
      {"a section's connection file that cannot be written",
       [](const std::string& suite) { std::filesystem::create_directories(suite + "/Config/Databases/DB1/x"); },
       {"--database", "a.db"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string suite = dir / "suite";
    c.Before(suite);
    const auto before = Tree(dir.Path());
    std::vector<std::string> args = {"init", "--suite-dir", suite};
    for (const std::string& a : c.Args) args.push_back(a.ends_with(".db") ? dir / a : a);
    const TRun r = RunTool(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.empty());
    EXPECT_EQ(Tree(dir.Path()), before);
  }
}

// A failed init names what it could not make once, with the reason in the
// program's words.
TEST(SuiteTool, AFailedInitSaysWhatAndWhyOnce) {
  struct TCase {
    const char* Name;
    std::function<void(const std::string& Suite)> Before;
    std::string Path;  // under the suite folder
    std::string Expect;  // the message, with "{}" for the path
  };
  const std::vector<TCase> cases = {
      {"a file where the Config folder goes",
       [](const std::string& suite) {
         std::filesystem::create_directory(suite);
         ASSERT_TRUE(WriteFileAtomic(suite + "/Config", "x", 0600));
       },
       "/Config/Databases", "Не удалось создать папку {}: это не каталог\n"},
      {"a folder where the connection file goes",
       [](const std::string& suite) { std::filesystem::create_directories(suite + "/Config/Databases/DB1/x"); },
       "/Config/Databases/DB1", "Не удалось записать {}: это каталог\n"},
      {"a folder where the settings file goes",
       [](const std::string& suite) { std::filesystem::create_directories(suite + "/Config/Elmaris.ini/x"); },
       "/Config/Elmaris.ini", "Не удалось прочитать {}: это каталог\n"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string suite = dir / "suite";
    c.Before(suite);
    const TRun r = RunTool({"init", "--suite-dir", suite, "--database", dir / "a.db"});
    EXPECT_EQ(r.code, 1);
    std::string expect = c.Expect;
    expect.replace(expect.find("{}"), 2, suite + c.Path);
    EXPECT_EQ(r.err, expect);
  }
}

// What the administrator types is refused with a message or stored exactly
// as typed; the suite's settings file keeps every section whole.
TEST(SuiteTool, InputIsRefusedOrStoredExactly) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string suite = dir / "suite";
  const std::string db = dir / "a.db";
  ASSERT_EQ(RunTool({"init", "--suite-dir", suite, "--database", db, "--name", "Котельные"}).code, 0);
  const std::string settingsFile = suite + "/Config/Elmaris.ini";
  const std::string huge(100000, 'x');
  std::string longest;  // the longest name taken: 100 characters
  for (int i = 0; i < 100; ++i) longest += "Ж";
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;   // the password lines
    const char* Stored;  // nullptr: refused; otherwise the name or login that must be stored
  };
  const std::vector<TCase> cases = {
      {"a newline in a name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "Б\n[DB1]\nCLSID=x"}, "", nullptr},
      {"a carriage return in a name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "Б\rВ"}, "", nullptr},
      {"a tab in a name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "Б\tВ"}, "", nullptr},
      {"a C1 control in a name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "Б\xC2\x85"}, "", nullptr},
      {"invalid UTF-8 in a name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "\xC3\x28"}, "", nullptr},
      {"100,000 characters of name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", huge}, "", nullptr},
      {"a blank name", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "  "}, "", nullptr},
      {"a newline in the database's path", {"init", "--suite-dir", suite, "--database", dir / "b\n[DB1].db"}, "", nullptr},
      {"invalid UTF-8 in the database's path", {"init", "--suite-dir", suite, "--database", dir / "b\xFF.db"}, "", nullptr},
      {"an unknown option", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--nmae", "Б"}, "", nullptr},
      {"an option given twice", {"init", "--suite-dir", suite, "--database", dir / "b.db", "--name", "Б", "--name", "В"}, "", nullptr},
      {"a name beginning with --", {"init", "--suite-dir", suite, "--database", dir / "c.db", "--name", "--Насосные"}, "", "--Насосные"},
      {"the longest name", {"init", "--suite-dir", suite, "--database", dir / "d.db", "--name", longest}, "", longest.c_str()},
      {"a newline in a login", {"user", "add", db, "a\nb"}, "pass\n", nullptr},
      {"a lone space for a login", {"user", "add", db, " "}, "pass\n", nullptr},
      {"a login with a space at its end", {"user", "add", db, "admin "}, "pass\n", nullptr},
      {"100,000 characters of login", {"user", "add", db, huge}, "pass\n", nullptr},
      {"invalid UTF-8 in a login", {"user", "add", db, "op\xFF"}, "pass\n", nullptr},
      {"a login beginning with -- and no --", {"user", "add", db, "--x"}, "pass\n", nullptr},
      {"a login beginning with -- after --", {"user", "add", "--", db, "--x"}, "pass\n", "--x"},
      {"a control character in a password", {"user", "add", db, "p1"}, "pa\x01ss\n", nullptr},
      {"invalid UTF-8 in a password", {"user", "add", db, "p2"}, "pa\xFFss\n", nullptr},
      {"100,000 characters of password", {"user", "add", db, "p3"}, huge + "\n", nullptr},
      {"a Cyrillic login", {"user", "add", db, "оператор"}, "пароль 1\n", "оператор"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const auto before = ReadWholeFile(settingsFile);
    const auto users = TSqliteSuiteAdmin(db).Users();
    const TRun r = RunTool(c.Args, c.Input);
    if (c.Stored == nullptr) {
      EXPECT_EQ(r.code, 1);
      EXPECT_FALSE(r.err.empty());
      EXPECT_TRUE(IsValidUtf8(r.err)) << r.err;
      EXPECT_EQ(ReadWholeFile(settingsFile), before);
      EXPECT_EQ(TSqliteSuiteAdmin(db).Users().size(), users.size());
    } else {
      EXPECT_EQ(r.code, 0) << r.err;
    }
    IniDocument ini;
    ini = SettingsOf(settingsFile);
    EXPECT_EQ(ini.ReadString("DB1", "CLSID"), kSqliteDriverId);
    EXPECT_EQ(ini.Sections().size(), 1 + ini.Keys("DATABASES").size());
  }
  IniDocument ini;
  ini = SettingsOf(settingsFile);
  EXPECT_EQ(ini.Keys("DATABASES"), (std::vector<std::string>{"DB1", "DB2", "DB3"}));
  EXPECT_EQ(ini.ReadString("DB2", "NAME_DATABASE"), "--Насосные");
  EXPECT_EQ(ini.ReadString("DB3", "NAME_DATABASE"), longest);
  auto s = CreateSqliteSession();
  EXPECT_EQ(s->Connect("--x", "pass", SqliteConnectionData(db)), kSuiteConnectOk);
  EXPECT_EQ(s->Connect("оператор", "пароль 1", SqliteConnectionData(db)), kSuiteConnectOk);
  std::vector<std::string> logins;
  for (const auto& u : TSqliteSuiteAdmin(db).Users()) logins.push_back(u.Login);
  EXPECT_EQ(logins, (std::vector<std::string>{"--x", "оператор"}));
  EXPECT_FALSE(std::filesystem::exists(dir / "b.db"));
}

TEST(SuiteTool, UsersFromAPipeLogInAndLoseTheirMenu) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string db = dir / "a.db";
  TSqliteSuiteAdmin::CreateDatabase(db);
  ASSERT_EQ(RunTool({"user", "add", db, "operator"}, "pass one\n").code, 0);
  EXPECT_EQ(RunTool({"user", "add", db, "operator"}, "again\n").code, 1);
  EXPECT_EQ(RunTool({"user", "add", db, "empty"}, "\n").code, 1);
  EXPECT_EQ(RunTool({"user", "add", db, "none"}, "").code, 1);
  auto s = CreateSqliteSession();
  EXPECT_EQ(s->Connect("operator", "pass one", SqliteConnectionData(db)), kSuiteConnectOk);
  EXPECT_EQ(s->User()->MenuRights(), 0);

  ASSERT_EQ(RunTool({"user", "passwd", db, "operator"}, "pass two\r\n").code, 0);
  EXPECT_EQ(s->Connect("operator", "pass one", SqliteConnectionData(db)), kSuiteConnectBadLogin);
  EXPECT_EQ(s->Connect("operator", "pass two", SqliteConnectionData(db)), kSuiteConnectOk);
  EXPECT_EQ(RunTool({"user", "passwd", db, "ghost"}, "x\n").code, 1);

  ASSERT_EQ(RunTool({"user", "deny-menu", db, "operator"}).code, 0);
  EXPECT_NE(s->User()->MenuRights(), 0);
  EXPECT_EQ(RunTool({"users", db}).out, "operator\tкоманды запрещены\n");
  ASSERT_EQ(RunTool({"user", "deny-menu", db, "operator", "--allow"}).code, 0);
  EXPECT_EQ(s->User()->MenuRights(), 0);
  EXPECT_EQ(RunTool({"users", db}).out, "operator\n");
}

// A login another program stored with NUL or a tab is taken as it shows, as
// the device names are: the same login typed is that user, never a second
// one beside it; where two stored logins show alike, none of them is changed
// or let in by the shared text, since nobody can tell which is meant.
TEST(SuiteTool, ALoginIsTakenAsItShows) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string db = dir / "a.db";
  TSqliteSuiteAdmin::CreateDatabase(db);
  const auto renameRaw = [&db](const std::string& From, const std::string& ToSql) {
    return ExecOnFile(db, "UPDATE users SET login = " + ToSql + " WHERE login = '" + From + "'");
  };
  const auto count = [&db] { return TSqliteSuiteAdmin(db).Users().size(); };
  ASSERT_EQ(RunTool({"user", "add", db, "abXc"}, "first pass\n").code, 0);
  ASSERT_TRUE(renameRaw("abXc", "'ab' || char(0) || 'c'"));
  EXPECT_EQ(RunTool({"users", db}).out, "ab c\n");

  const TRun again = RunTool({"user", "add", db, "ab c"}, "second pass\n");
  EXPECT_EQ(again.code, 1);
  EXPECT_EQ(again.err, "Пользователь уже есть: ab c\n");
  EXPECT_EQ(count(), 1u);

  // The user shown is the one changed, and logs in by what the list shows.
  ASSERT_EQ(RunTool({"user", "passwd", db, "ab c"}, "new pass\n").code, 0);
  ASSERT_EQ(RunTool({"user", "deny-menu", db, "ab c"}).code, 0);
  EXPECT_EQ(RunTool({"users", db}).out, "ab c\tкоманды запрещены\n");
  auto s = CreateSqliteSession();
  EXPECT_EQ(s->Connect("ab c", "new pass", SqliteConnectionData(db)), kSuiteConnectOk);
  EXPECT_NE(s->User()->MenuRights(), 0);

  // A second one that shows alike, with a tab.
  ASSERT_EQ(RunTool({"user", "add", db, "abYc"}, "other pass\n").code, 0);
  ASSERT_TRUE(renameRaw("abYc", "'ab' || char(9) || 'c'"));
  EXPECT_EQ(RunTool({"users", db}).out, "ab c\tкоманды запрещены\nab c\n");
  const auto onDisk = [&db] { return ReadWholeFile(db).value_or("") + "|" + ReadWholeFile(db + "-wal").value_or(""); };
  const std::string file = onDisk();
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"user", "passwd", db, "ab c"}, std::vector<std::string>{"user", "deny-menu", db, "ab c"},
        std::vector<std::string>{"user", "add", db, "ab c"}}) {
    SCOPED_TRACE(args[1]);
    const TRun r = RunTool(args, "third pass\n");
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("ab c"), std::string::npos) << r.err;
    EXPECT_TRUE(onDisk() == file) << "the suite file changed";
  }
  EXPECT_EQ(s->Connect("ab c", "new pass", SqliteConnectionData(db)), kSuiteConnectBadLogin);
  EXPECT_EQ(s->Connect("ab c", "other pass", SqliteConnectionData(db)), kSuiteConnectBadLogin);
}

TEST(SuiteTool, PasswordsFromATerminalAreNotEchoedAndMustMatch) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string db = dir / "a.db";
  TSqliteSuiteAdmin::CreateDatabase(db);
  for (const bool match : {true, false}) {
    int master = -1, slave = -1;
    ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    std::ostringstream out, err;
    int code = -1;
    const std::string login = match ? "tty-user" : "tty-typo";
    std::thread tool([&] { code = RunSuiteTool({"user", "add", db, login}, slave, out, err); });
    // Type only once the tool has turned the echo off.
    for (;;) {
      termios t{};
      ASSERT_EQ(::tcgetattr(slave, &t), 0);
      if ((t.c_lflag & ECHO) == 0) break;
      std::this_thread::yield();
    }
    const std::string typed = match ? "Hidden-Pass-1\nHidden-Pass-1\n" : "Hidden-Pass-1\nHidden-Pass-2\n";
    ASSERT_EQ(::write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    tool.join();
    ::fcntl(master, F_SETFL, O_NONBLOCK);
    char echoed[256];
    const ssize_t n = ::read(master, echoed, sizeof echoed);
    EXPECT_EQ(std::string(echoed, n > 0 ? static_cast<size_t>(n) : 0).find("Hidden"), std::string::npos);
    termios after{};
    ASSERT_EQ(::tcgetattr(slave, &after), 0);
    EXPECT_NE(after.c_lflag & ECHO, 0u);  // the echo is back
    ::close(master);
    ::close(slave);
    EXPECT_EQ(code, match ? 0 : 1) << err.str();
    EXPECT_NE(err.str().find("Пароль: "), std::string::npos);
    auto s = CreateSqliteSession();
    EXPECT_EQ(s->Connect(login, "Hidden-Pass-1", SqliteConnectionData(db)),
              match ? kSuiteConnectOk : kSuiteConnectBadLogin);
  }
}

TEST(SuiteTool, ListsDevicesGroupsAndTheJournal) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string db = MakeDatabase(dir);
  auto s = Login(db);
  auto d = s->Devices()->NewDevice();
  d->SetName("Узел\r\nвторой");
  d->SetTypeText("OKV");
  d->Store();
  auto g = d->ParameterGroups()->NewGroup();
  g->SetName("Счётчик");
  g->SetText("AdapterCode=7\r\n");
  g->SetPosition(3);
  g->Store();
  s->Journal()->Write("Запись конфигурации", 0, 46000.25);

  const TRun devices = RunTool({"devices", db});
  EXPECT_EQ(devices.out, std::to_string(d->Id()) + "\tУзел второй\tOKV\t1\n");
  const TRun groups = RunTool({"groups", db, std::to_string(d->Id())});
  EXPECT_EQ(groups.out, std::to_string(g->Id()) + "\t3\tСчётчик\t0\tAdapterCode=7 \n");
  // A name another program stored with a tab, an escape, NUL or a direction
  // override stays in its own column, one line that reads as stored.
  d->SetName(std::string("Z\tU\x1BL\0M\xE2\x80\xAEN", 11));
  d->Store();
  EXPECT_EQ(RunTool({"devices", db}).out, std::to_string(d->Id()) + "\tZ U L M N\tOKV\t1\n");
  EXPECT_EQ(RunTool({"groups", db, "99"}).code, 1);
  EXPECT_EQ(RunTool({"groups", db, "1x"}).code, 1);
  const TRun journal = RunTool({"journal", db});
  EXPECT_EQ(journal.out, "1\t2025-12-09 06:00:00\tAdministrator\tЗапись конфигурации\n");
  // A login another program stored with a tab or a direction override stays
  // in its column, in the journal and in the list of users.
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &raw), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(raw,
                         "UPDATE journal SET login = 'op' || char(9) || 'x' || char(8238) || 'y';"
                         "INSERT INTO users(login, hash) VALUES ('u' || char(9) || 'v' || char(8238) || 'w', '-');",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(raw);
  EXPECT_EQ(RunTool({"journal", db}).out, "1\t2025-12-09 06:00:00\top x y\tЗапись конфигурации\n");
  EXPECT_NE(RunTool({"users", db}).out.find("u v w\n"), std::string::npos) << RunTool({"users", db}).out;
  EXPECT_EQ(RunTool({"devices", dir / "missing.db"}).code, 1);
  EXPECT_EQ(RunTool({}).code, 1);
  const TRun help = RunTool({"--help"});
  EXPECT_EQ(help.code, 0);
  EXPECT_NE(help.out.find("tunedesk-suite init"), std::string::npos);
}

}  // namespace

namespace {

// A refused user name or database name says which character it cannot take:
// a tab or a soft hyphen is not to be found by looking at the text. A
// refused password names the character without the password.
TEST(SuiteTool, ARefusedTextNamesTheCharacter) {
  SetPasswordHashLimits(MinimalHashLimits());
  TTempDir dir;
  const std::string db = dir / "a.db";
  TSqliteSuiteAdmin::CreateDatabase(db);
  struct TCase {
    const char* Name;
    std::vector<std::string> Args;
    std::string Input;
    const char* Named;
  };
  const TCase cases[] = {
      {"a tab in a user name", {"user", "add", db, "Иван\tПетров"}, "pass word\n", "U+0009 (TAB)"},
      {"a soft hyphen in a user name", {"user", "add", db, "Иван\u00ADПетров"}, "pass word\n", "U+00AD (SHY)"},
      {"a soft hyphen in a password", {"user", "add", db, "Иван"}, "пар\u00ADоль\n", "U+00AD (SHY)"},
      {"a tab in a database's name",
       {"init", "--suite-dir", dir / "suite", "--database", dir / "b.db", "--name", "Учёт\tТП"}, "", "U+0009 (TAB)"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRun r = RunTool(c.Args, c.Input);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find(c.Named), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("пар"), std::string::npos) << r.err;
  }
  EXPECT_TRUE(TSqliteSuiteAdmin(db).Users().empty());
}

}  // namespace
