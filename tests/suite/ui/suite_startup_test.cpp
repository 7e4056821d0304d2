// The whole program's start-up with the suite, as a user meets it: a
// database made and registered by the suite's tool, the login dialog at the
// start, the suite menu after the login (disabled by the user's rights),
// none with "nologin", and the journal lines of a checked write against the
// simulated controller landing in the database.
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/secret_store.h"
#include "app/startup.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "common/ini_document.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite/sqlite/suite_fixture.h"
#include "suite/suite_session.h"
#include "suite/tool/suite_tool.h"
#include "suite/ui/login_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/suite_commands.h"

namespace {

using programtest::TRecordingUi;
using suite_fixture::TTempDir;

// The suite's tool as its administrator runs it; Input goes to its standard input.
int Tool(const std::vector<std::string>& Args, const std::string& Input = "") {
  int fds[2];
  if (::pipe(fds) != 0) return -1;
  if (!Input.empty() && ::write(fds[1], Input.data(), Input.size()) != static_cast<ssize_t>(Input.size())) return -1;
  ::close(fds[1]);
  std::ostringstream out, err;
  const int code = RunSuiteTool(Args, fds[0], out, err);
  ::close(fds[0]);
  return code;
}

// What one run of the program saw.
struct TRun {
  int Logins = 0;           // login dialogs that came up
  QString OfferedDatabase;  // the database the dialog proposed
  QString OfferedUser;
  bool MenuVisible = false;
  bool MenuEnabled = false;
};

}  // namespace

class SuiteStartupTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<TRecordingUi> ui_;
  std::string db_;

  // The program, logged in as the operator, reads the simulated plant's
  // controller and writes its configuration back; the configuration writes
  // the controller took. Messages shown meanwhile stay in ui_.
  size_t ReadAndWriteThePlant() {
    sim::TOkvSimulator sim;
    sim::TSimLKXController lkx = programtest::ServePlant(sim);
    const int port = sim.StartTcp();
    if (!programtest::SocketPortIni(port).Save(*dir_ / "tunedesk.ini").ok) return 0;
    size_t writes = 0;
    const TRun run = Run({"okvexpert"}, "operator", "Пароль-1", [&](TMainForm& form) {
      programtest::TModalAnswerer answerer;
      form.Action("ReadAction")->trigger();
      form.Action("WriteAction")->trigger();
      writes = lkx.LKX->ConfigWrites.size();
    });
    return run.MenuVisible ? writes : 0;
  }

  // Runs the program with the suite; the login is answered with User and
  // Password (an empty user cancels it); Script runs once the main window shows.
  TRun Run(const std::vector<std::string>& Arguments, const std::string& User, const std::string& Password,
           const std::function<void(TMainForm&)>& Script = {}) {
    TRun run;
    TAppContext context(*dir_ / "key");
    TElmarisSuiteLink suite(context, SqliteSuiteClasses());
    TQtStartupShell shell(context, suite);
    shell.Installers = {InstallSuiteCommands};
    bool scripted = false;
    QTimer driver;
    driver.setInterval(20);
    connect(&driver, &QTimer::timeout, [&] {
      if (auto* login = qobject_cast<TFLogin*>(QApplication::activeModalWidget())) {
        ++run.Logins;
        run.OfferedDatabase = login->CB_DB->currentText();
        run.OfferedUser = login->E_User->text();
        if (User.empty()) {
          login->CancelButton->click();
          return;
        }
        login->E_User->setText(QString::fromStdString(User));
        login->E_Pwd->setText(QString::fromStdString(Password));
        login->OkButton->click();
        return;
      }
      TMainForm* form = shell.MainForm();
      if (scripted || form == nullptr || !form->isVisible() || QApplication::activeModalWidget() != nullptr) return;
      scripted = true;
      run.MenuVisible = form->MenuItem("ElmarisItem")->isVisible();
      run.MenuEnabled = form->MenuItem("ElmarisItem")->isEnabled();
      if (Script) Script(*form);
      form->close();
    });
    driver.start();
    const TStartupOptions options = programtest::ProgramOptions(dir_->Path(), Arguments);
    RunProgram(context, shell, suite, options);
    return run;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TTempDir>();
    ui_ = std::make_unique<TRecordingUi>();
    SetPasswordHashLimits(MinimalHashLimits());
    // As the README tells an administrator: the suite folder beside the program's settings.
    db_ = *dir_ / "plant.db";
    QCOMPARE(Tool({"init", "--suite-dir", *dir_ / "suite", "--database", db_, "--name", "Котельные"}), 0);
    QCOMPARE(Tool({"user", "add", db_, "operator"}, "Пароль-1\n"), 0);
    QCOMPARE(Tool({"user", "add", db_, "guest"}, "гость\n"), 0);
    QCOMPARE(Tool({"user", "deny-menu", db_, "guest"}), 0);
  }
  void cleanup() {
    SetPasswordHashLimits(InteractiveHashLimits());
    ui_.reset();
    dir_.reset();
  }

  void loginShowsTheSuiteMenuAndRemembersTheDatabaseAndUser() {
    const TRun first = Run({"okvexpert"}, "operator", "Пароль-1");
    QCOMPARE(first.Logins, 1);
    QCOMPARE(first.OfferedDatabase, QStringLiteral("Котельные"));
    QCOMPARE(first.OfferedUser, QStringLiteral("Administrator"));
    QVERIFY(first.MenuVisible);
    QVERIFY(first.MenuEnabled);
    QVERIFY(ui_->Shown.empty());
    // The section chosen is kept in the program's settings, the user in the suite's.
    IniDocument settings;
    QVERIFY(settings.Load(*dir_ / "tunedesk.ini").ok);
    QCOMPARE(settings.ReadString("Config", "LastDBName"), std::string("DB1"));
    QCOMPARE(ReadSuiteDatabases(*dir_ / "suite").value().at(0).LastUser, std::string("operator"));

    // The next start proposes them; the user whose rights deny the commands sees the menu disabled.
    const TRun second = Run({"okvexpert"}, "guest", "гость");
    QCOMPARE(second.OfferedUser, QStringLiteral("operator"));
    QVERIFY(second.MenuVisible);
    QVERIFY(!second.MenuEnabled);
  }

  void aFailedOrSkippedLoginLeavesNoMenu() {
    const TRun wrong = Run({"okvexpert"}, "operator", "не тот");
    QCOMPARE(wrong.Logins, 1);
    QVERIFY(!wrong.MenuVisible);
    QCOMPARE(ui_->Shown, std::vector<std::string>{"Внимание!: Некорректное имя пользователя или пароль"});

    const TRun cancelled = Run({"okvexpert"}, "", "");
    QCOMPARE(cancelled.Logins, 1);
    QVERIFY(!cancelled.MenuVisible);

    const TRun skipped = Run({"okvexpert", "nologin"}, "operator", "Пароль-1");
    QCOMPARE(skipped.Logins, 0);
    QVERIFY(!skipped.MenuVisible);

    // Without the suite's settings there is no suite: no dialog either.
    std::filesystem::remove(*dir_ / "suite/Config/Elmaris.ini");
    const TRun none = Run({"okvexpert"}, "operator", "Пароль-1");
    QCOMPARE(none.Logins, 0);
    QVERIFY(!none.MenuVisible);
    QVERIFY(TSqliteSuiteAdmin(db_).Journal().empty());
  }

  void aCheckedWriteRecordsItsJournalLineInTheDatabase() {
    QVERIFY(ReadAndWriteThePlant() > 0);
    QVERIFY(ui_->Shown.empty());
    const std::vector<TSuiteJournalEntry> journal = TSqliteSuiteAdmin(db_).Journal();
    QCOMPARE(journal.size(), size_t(1));
    QCOMPARE(journal[0].Text, std::string("В регистратор N 4660 загружен образ EPROM"));
    QCOMPARE(journal[0].User, std::string("operator"));
  }

  void aJournalLineThatCannotBeWrittenIsToldAndTheWriteStands() {
    // Another program holds the database's write lock all the while.
    suite_fixture::THeldWriteLock lock(db_);
    QVERIFY(ReadAndWriteThePlant() > 0);
    QCOMPARE(ui_->Shown, std::vector<std::string>{
                             "Внимание: Событие не записано в журнал \"Эльмариса\".\nБаза данных комплекса занята другой программой."});
    lock.Release();
    QVERIFY(TSqliteSuiteAdmin(db_).Journal().empty());
  }

  void theInstallerMakesTheSuiteProgressWindow() {
    Run({"okvexpert", "nologin"}, "", "", [](TMainForm& form) {
      QVERIFY(ProgressForm != nullptr);
      QCOMPARE(ProgressForm->parent(), &form);
      QCOMPARE(ProgressForm->windowTitle(), QStringLiteral("Процесс выполнения"));
    });
    QVERIFY(ProgressForm == nullptr);  // gone with the main window
  }
};

QTEST_MAIN(SuiteStartupTest)
#include "suite_startup_test.moc"
