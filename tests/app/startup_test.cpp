// The program's start and end over scripted windows and suites: the order of
// the steps, what the access dialog's answer does, the settings applied, the
// file named on the command line, the port, and the close question.
#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_test_support.h"
#include "app/startup.h"
#include "editions/current_device.h"
#include "editions/okv33042_lkx.h"
#include "controller/value_codec.h"
#include "link/serial_port.h"
#include "sim/okv_simulator.h"

namespace {

class TScriptedShell : public TStartupShell {
 public:
  void CreateForms() override { Steps.push_back("forms"); }
  TOkv33042LKX& Controller() override { return controller; }
  TPort& CommPort() override { return port; }
  void ApplyConfig(const TConfig& Config) override {
    Steps.push_back("apply");
    port.Settings().SetPortName(Config.PortType != 0 ? Config.SocketAddr : Config.Port);
  }
  bool ShowAccessDialog(bool& ConnectAtStart) override {
    Steps.push_back("access");
    ConnectAtStart = ConnectBox;
    return AccessOk;
  }
  bool AskNewAccessPassword(std::string& Password) override {
    Steps.push_back("choose");
    Password = NewPassword;
    return !NewPassword.empty();
  }
  void SetFileLabel(const std::string& FileName) override { Label = FileName; }
  void CreateProgressForm() override { Steps.push_back("progress"); }
  void Prepare(bool ConnectAtStart, bool SuiteSession, bool SuiteInstalled) override {
    Steps.push_back(std::string("prepare ") + (ConnectAtStart ? "1" : "0") + (SuiteSession ? "1" : "0") +
                    (SuiteInstalled ? "1" : "0"));
  }
  void UpdatePortActions() override { Steps.push_back("ports"); }
  void OpenTerminal() override { Steps.push_back("terminal"); }
  void RunMessageLoop() override {
    Steps.push_back("loop");
    PortOpenInLoop = port.Active();
    CurrentInLoop = CurrentDevice;
  }

  std::vector<std::string> Steps;
  bool AccessOk = true;
  bool ConnectBox = false;
  std::string NewPassword = "chosen-1";  // empty: the choice is cancelled
  std::string Label;
  bool PortOpenInLoop = false;
  TOkv33042LK* CurrentInLoop = nullptr;
  TOkv33042LKX controller;
  TPort port;
};

class TScriptedSuite : public TSuiteLink {
 public:
  bool Installed() const override { return true; }
  bool OpenSuiteSession(std::string& DatabaseName) override {
    Calls.push_back("open " + DatabaseName);
    DatabaseName = "db2";
    return SessionOk;
  }
  void WriteJournal(const std::string&) override {}
  void CloseSuiteSession() override { Calls.push_back("close"); }
  bool MenuDisabled() const override { return false; }
  void Unload() override { Calls.push_back("unload"); }
  std::vector<std::string> Calls;
  bool SessionOk = true;
};

class Startup : public ::testing::Test {
 protected:
  Startup() {
    options.Executable = dir.File("tunedesk");
    options.SettingsFile = dir.File("tunedesk.ini");
    // The deployment's initial access password: no choice is asked for.
    Profile("[Tunedesk]\r\nInitialPassword=depl\r\n");
  }
  void Profile(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(GetProfileFileName(options.SettingsFile), text)); }
  ~Startup() override { UseOldTimeouts = false; }
  void Settings(const std::string& config) {
    ASSERT_TRUE(WriteFileAtomic(options.SettingsFile, "[Config]\r\n" + config));
  }
  int Run(TSuiteLink& suite) { return RunProgram(context, shell, suite, options); }

  apptest::TQuickHashes quick;
  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  TAppContext context{dir.File("secret.key")};
  TScriptedShell shell;
  TStartupOptions options;
  TNoSuite noSuite;
  TScriptedSuite suite;
};

TEST_F(Startup, StepsInOrderAndSuiteSession) {
  Settings("LastDBName=db1\r\n");
  shell.ConnectBox = true;
  options.Arguments = {"TERM"};
  EXPECT_EQ(Run(suite), 0);
  EXPECT_EQ(shell.Steps, (std::vector<std::string>{"forms", "apply", "access", "progress", "prepare 111", "ports",
                                                   "terminal", "loop"}));
  EXPECT_EQ(suite.Calls, (std::vector<std::string>{"open db1", "close", "unload"}));
  EXPECT_EQ(context.AppConfig.LastDBName, "db2");
  IniDocument saved;
  ASSERT_TRUE(saved.Load(options.SettingsFile));
  EXPECT_EQ(saved.ReadString("Config", "LastDBName"), "db2");
  EXPECT_EQ(shell.CurrentInLoop, &shell.controller);
  EXPECT_EQ(context.ProgramDir, dir.Path + "/");
  EXPECT_TRUE(context.ConnectAtStart);
  EXPECT_TRUE(ui.Shown.empty());
}

TEST_F(Startup, CancelledAccessEndsBeforeAnyLogin) {
  shell.AccessOk = false;
  options.Arguments = {"term", "x.map"};
  EXPECT_EQ(Run(suite), 0);
  EXPECT_EQ(shell.Steps, (std::vector<std::string>{"forms", "apply", "access"}));
  EXPECT_TRUE(suite.Calls.empty());
  EXPECT_EQ(CurrentDevice == &shell.controller, false);
}

TEST_F(Startup, WithoutAnyAccessPasswordTheFirstStartAsksForOne) {
  const std::string profile = GetProfileFileName(options.SettingsFile);
  ASSERT_TRUE(std::filesystem::remove(profile));
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_EQ(shell.Steps, (std::vector<std::string>{"forms", "apply", "choose", "progress", "prepare 000", "ports",
                                                   "loop"}))
      << "the password just typed twice is not asked for again";
  EXPECT_TRUE(context.Access->Check("chosen-1"));
  const std::string stored = ReadWholeFile(profile).value_or("");
  EXPECT_NE(stored.find("Password="), std::string::npos);
  EXPECT_EQ(stored.find("chosen-1"), std::string::npos) << "only its hash is kept";
  EXPECT_TRUE(ui.Shown.empty());

  // The next start finds it and does not ask again.
  TAppContext next(dir.File("secret.key"));
  TScriptedShell again;
  EXPECT_EQ(RunProgram(next, again, noSuite, options), 0);
  EXPECT_EQ(std::count(again.Steps.begin(), again.Steps.end(), "choose"), 0);
  EXPECT_EQ(std::count(again.Steps.begin(), again.Steps.end(), "access"), 1) << "the next start asks for it";
  EXPECT_TRUE(next.Access->Check("chosen-1"));
}

TEST_F(Startup, ACancelledChoiceEndsTheProgramAndExpertModeDoesNotAsk) {
  ASSERT_TRUE(std::filesystem::remove(GetProfileFileName(options.SettingsFile)));
  shell.NewPassword.clear();
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_EQ(shell.Steps, (std::vector<std::string>{"forms", "apply", "choose"}));
  EXPECT_TRUE(context.Access->NeedsChoice());

  TAppContext expert(dir.File("secret.key"));
  TScriptedShell other;
  options.Arguments = {"okvexpert"};
  EXPECT_EQ(RunProgram(expert, other, noSuite, options), 0);
  EXPECT_EQ(std::count(other.Steps.begin(), other.Steps.end(), "choose"), 0);
}

// A win.ini that is there but cannot be read ends the start with a message
// naming it: no new password is offered and no access dialog lets anyone in.
// A folder of that name no process can read; a FIFO would hold the start
// until some other process wrote to it.
TEST_F(Startup, AnUnreadableProfileRefusesEntryWithoutOfferingAChoice) {
  const std::string profile = GetProfileFileName(options.SettingsFile);
  const struct {
    const char* Kind;
    int (*Make)(const char* Path);
    std::filesystem::file_type Type;
  } cases[] = {
      {"a folder", [](const char* Path) { return ::mkdir(Path, 0700); }, std::filesystem::file_type::directory},
      {"a FIFO", [](const char* Path) { return ::mkfifo(Path, 0600); }, std::filesystem::file_type::fifo},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Kind);
    std::filesystem::remove_all(profile);
    ASSERT_EQ(c.Make(profile.c_str()), 0);
    ui.Shown.clear();
    TAppContext fresh(dir.File("secret.key"));
    TScriptedShell freshShell;
    TScriptedSuite freshSuite;
    EXPECT_NE(RunProgram(fresh, freshShell, freshSuite, options), 0);
    EXPECT_EQ(freshShell.Steps, (std::vector<std::string>{"forms", "apply"}));
    EXPECT_TRUE(freshSuite.Calls.empty());
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].Text.find(profile), std::string::npos) << ui.Shown[0].Text;
    EXPECT_EQ(ui.Shown[0].Caption, "Ошибка");
    EXPECT_EQ(std::filesystem::symlink_status(profile).type(), c.Type);
  }
}

// A stored hash cut short is said once; the deployment's initial password
// beside it is taken without asking, and the next start finds its hash.
TEST_F(Startup, ADamagedStoredPasswordIsSaidOnceAndTheInitialOneTakesOver) {
  Profile("[Tunedesk]\r\nPassword=$argon2id$v=19$m=8,t=1,p=1$c2FsdHNhbHRzYWx0\r\nInitialPassword=abcd\r\n");
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_EQ(std::count(shell.Steps.begin(), shell.Steps.end(), "choose"), 0);
  EXPECT_EQ(std::count(shell.Steps.begin(), shell.Steps.end(), "access"), 1);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_NE(ui.Shown[0].Text.find(GetProfileFileName(options.SettingsFile)), std::string::npos);
  EXPECT_TRUE(context.Access->Check("abcd"));

  TAppContext next(dir.File("secret.key"));
  TScriptedShell again;
  EXPECT_EQ(RunProgram(next, again, noSuite, options), 0);
  EXPECT_EQ(ui.Shown.size(), 1u);
  EXPECT_TRUE(next.Access->Check("abcd"));
}

TEST_F(Startup, TheDeploymentsInitialPasswordIsTakenWithoutAsking) {
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_EQ(std::count(shell.Steps.begin(), shell.Steps.end(), "choose"), 0);
  EXPECT_TRUE(context.Access->Check("depl"));
}

TEST_F(Startup, ExpertModeNoLoginAndNoSuite) {
  options.Arguments = {"OkvExpert", "nologin"};
  EXPECT_EQ(Run(suite), 0);
  EXPECT_EQ(shell.Steps, (std::vector<std::string>{"forms", "apply", "progress", "prepare 001", "ports", "loop"}));
  EXPECT_EQ(suite.Calls, (std::vector<std::string>{"unload"}));
  EXPECT_TRUE(shell.controller.KeepLoadedImage);

  // Without a suite installed: no login, and the main window hides the suite menu.
  TScriptedShell other;
  TAppContext second(dir.File("secret.key"));
  EXPECT_EQ(RunProgram(second, other, noSuite, options), 0);
  EXPECT_EQ(other.Steps[3], "prepare 000");
}

TEST_F(Startup, SettingsReachTheControllerAndGatewaysStayOff) {
  Settings("WithGates=1\r\nTransactionCount=9\r\nOkv2Protocol=1\r\nAbonent=17\r\nTimeOut=7\r\nBlockSize=64\r\nOkvPassword=313233\r\n"
           "ComplexCommand=1\r\nOldTimeouts=1\r\n");
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_FALSE(context.AppConfig.WithGates);
  const TOkv33042LKX& c = shell.controller;
  EXPECT_TRUE(c.BinaryProtocol());
  EXPECT_EQ(c.DeviceId(), 17);
  EXPECT_EQ(c.TimeOut(), 7);
  EXPECT_EQ(c.BlockSize(), 64);
  EXPECT_EQ(c.Transactions, 3);
  EXPECT_EQ(context.AppConfig.TransactionCount, 9);
  EXPECT_EQ(c.ControllerPassword(), std::string("123\0\0\0\0", 7));
  EXPECT_TRUE(c.UseComplexCommand);
  EXPECT_FALSE(c.KeepLoadedImage);
  EXPECT_TRUE(UseOldTimeouts);
  // The close saves the settings: the gateway flag as off.
  MainWindowClosing(context);
  IniDocument saved;
  ASSERT_TRUE(saved.Load(options.SettingsFile));
  EXPECT_EQ(saved.ReadString("Config", "WithGates"), "0");
  EXPECT_TRUE(TSecretStore::IsProtected(saved.ReadString("Config", "OkvPassword")));
}

TEST_F(Startup, FileFromTheCommandLine) {
  TOkv33042LKX source;
  source.Eprom()->Adapters.push_back(CreateAdapterOfType(1, source.Eprom()));
  const std::string map = dir.File("Obj.MAP");
  source.SaveImageToFile(map);
  const std::string project = dir.File("obj.mpx");
  ASSERT_TRUE(WriteFileAtomic(project, "[COMMON]\r\nDEV_TYPE=LK\r\n"));

  options.Arguments = {project, map};
  EXPECT_EQ(Run(noSuite), 0);
  EXPECT_EQ(shell.Label, map);
  EXPECT_EQ(shell.controller.Eprom()->Adapters.size(), 1u);
  EXPECT_TRUE(ui.Shown.empty());  // the project was never opened

  // Missing image file: the project is tried instead, and its refusal is reported.
  TScriptedShell second;
  TAppContext context2(dir.File("secret.key"));
  options.Arguments = {project, dir.File("missing.map")};
  EXPECT_EQ(RunProgram(context2, second, noSuite, options), 0);
  EXPECT_EQ(second.Label, "");
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Недопустимый тип устройства !");

  // A broken image file is reported and loads nothing.
  ui.Shown.clear();
  const std::string broken = dir.File("broken.map");
  ASSERT_TRUE(WriteFileAtomic(broken, "xy"));
  TScriptedShell third;
  TAppContext context3(dir.File("secret.key"));
  options.Arguments = {broken};
  EXPECT_EQ(RunProgram(context3, third, noSuite, options), 0);
  EXPECT_EQ(third.Label, "");
  EXPECT_EQ(ui.Shown.size(), 1u);
  EXPECT_TRUE(third.controller.Eprom()->Adapters.empty());
}

TEST_F(Startup, PortOpenedAsAtTheLastExit) {
  Settings("PortActive=1\r\nPort=" + dir.File("no-such-tty") + "\r\n");
  EXPECT_EQ(Run(noSuite), 0);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Невозможно открыть порт " + dir.File("no-such-tty"));
  EXPECT_EQ(shell.Steps.back(), "loop");

  sim::TOkvSimulator controller;
  const std::string tty = controller.StartPty();
  Settings("PortActive=1\r\nPort=" + tty + "\r\n");
  TScriptedShell second;
  TAppContext context2(dir.File("secret.key"));
  ui.Shown.clear();
  EXPECT_EQ(RunProgram(context2, second, noSuite, options), 0);
  EXPECT_TRUE(second.PortOpenInLoop);
  EXPECT_TRUE(ui.Shown.empty());
  second.port.SetActive(false);
}

// Two copies of the program on one settings file, each confirming another
// key, ending in either order, and a third started meanwhile that changes
// nothing: on disk both confirmed values stay, and a value the file holds
// that no copy took in stays too.
TEST_F(Startup, EveryCopyWritesOnlyWhatItsUserChanged) {
  for (const bool aEndsFirst : {true, false}) {
    SCOPED_TRACE(aEndsFirst ? "A ends first" : "B ends first");
    Settings("TimeOut=3\r\nAbonent=255\r\nSpeed=9600\r\nParity=9\r\n");
    TScriptedShell shellA, shellB, shellC;
    TAppContext a(dir.File("secret.key")), b(dir.File("secret.key")), c(dir.File("secret.key"));
    ASSERT_EQ(RunProgram(a, shellA, noSuite, options), 0);
    ASSERT_EQ(RunProgram(b, shellB, noSuite, options), 0);
    // "Параметры связи", "Подтвердить": A's time-out, B's address.
    a.AppConfig.TimeOut = 5;
    ASSERT_TRUE(a.SaveSettingsOrTell());
    ASSERT_EQ(RunProgram(c, shellC, noSuite, options), 0);
    b.AppConfig.Abonent = 7;
    ASSERT_TRUE(b.SaveSettingsOrTell());
    MainWindowClosing(aEndsFirst ? a : b);
    MainWindowClosing(aEndsFirst ? b : a);
    MainWindowClosing(c);
    IniDocument saved;
    ASSERT_TRUE(saved.Load(options.SettingsFile));
    EXPECT_EQ(saved.ReadString("Config", "TimeOut"), "5");
    EXPECT_EQ(saved.ReadString("Config", "Abonent"), "7");
    EXPECT_EQ(saved.ReadString("Config", "Speed"), "9600");
    EXPECT_EQ(saved.ReadString("Config", "Parity"), "9");
    // Every key is on disk all the same.
    EXPECT_EQ(saved.Keys("Config").size(), 29u);
    // What B confirms now goes over what A wrote before.
    b.AppConfig.TimeOut = 4;
    MainWindowClosing(b);
    ASSERT_TRUE(saved.Load(options.SettingsFile));
    EXPECT_EQ(saved.ReadString("Config", "TimeOut"), "4");
  }
}

// A number past the field it drives is refused by its name at the start: the
// controller keeps the default address, not the stored one cut to a byte,
// and the file keeps what it holds until the user changes it.
TEST_F(Startup, ANumberPastItsFieldIsRefusedByName) {
  struct TRow {
    const char* Line;
    const char* Said;
  };
  const TRow rows[] = {
      {"Abonent=257", "абонент (Abonent) «257»: допускается от 0 до 255"},
      {"Abonent=300", "абонент (Abonent) «300»: допускается от 0 до 255"},
      {"TimeOut=300", "таймаут, с (TimeOut) «300»: допускается от 0 до 255"},
      {"Okv2Protocol=2", "протокол (Okv2Protocol) «2»: допускается от 0 до 1"},
  };
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Line);
    Settings(std::string(row.Line) + "\r\nSpeed=4800\r\n");
    TScriptedShell shell1;
    TAppContext context1(dir.File("secret.key"));
    ui.Shown.clear();
    ASSERT_EQ(RunProgram(context1, shell1, noSuite, options), 0);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_NE(ui.Shown[0].Text.find(row.Said), std::string::npos) << ui.Shown[0].Text;
    EXPECT_EQ(context1.AppConfig.Speed, 4800);
    EXPECT_EQ(shell1.controller.DeviceId(), 255);
    EXPECT_EQ(shell1.controller.TimeOut(), 3);
    EXPECT_FALSE(shell1.controller.BinaryProtocol());
    MainWindowClosing(context1);
    EXPECT_NE(apptest::Read(options.SettingsFile).find(std::string(row.Line) + "\r\n"), std::string::npos);
  }
}

// The file's socket address refused, the port to open at the start has no
// name: the message says so instead of ending on a blank.
TEST_F(Startup, APortWithoutANameIsSaidSo) {
  Settings("PortActive=1\r\nPortType=1\r\nSocketAddr=127.0.0.1:44070\xE2\x80\x8Bx\r\n");
  EXPECT_EQ(Run(noSuite), 0);
  ASSERT_EQ(ui.Shown.size(), 2u);
  EXPECT_NE(ui.Shown[0].Text.find("(SocketAddr) «127.0.0.1:44070 x»: управляющий знак U+200B (ZWSP)"),
            std::string::npos)
      << ui.Shown[0].Text;
  EXPECT_EQ(ui.Shown[1].Text, "Невозможно открыть порт: не задано имя порта или адрес сокета");
}

TEST_F(Startup, CloseQuestion) {
  ui.Answer = mb::IdNo;
  EXPECT_FALSE(ConfirmExit(context, false, nullptr));
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Выйти из программы ?");
  EXPECT_EQ(ui.Shown[0].Caption, "Предупреждение");
  ui.Answer = mb::IdYes;
  EXPECT_TRUE(ConfirmExit(context, true, [] { return false; }));
  context.ExpertMode = true;
  ui.Shown.clear();
  EXPECT_TRUE(ConfirmExit(context, false, [] { return false; }));
  EXPECT_FALSE(ConfirmExit(context, true, [] { return false; }));
  EXPECT_TRUE(ConfirmExit(context, true, [] { return true; }));
  EXPECT_TRUE(ui.Shown.empty());
}

}  // namespace
