// The whole program through its start-up with the real windows, against the
// simulated LKX controller on a loopback socket: read a configuration, write
// it back, save it as a project, start again and open it; and the access
// dialog that ends the program when cancelled or after four wrong passwords.
#include <QAction>
#include <QCheckBox>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/config.h"
#include "app/secret_store.h"
#include "common/ini_document.h"
#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/access_form.h"
#include "app/ui/port_config_form.h"
#include "app/ui/controller_service_commands.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/qt_configuration_ui.h"
#include "app/ui/qt_startup_shell.h"
#include "app/ui/program_test_support.h"
#include "app/ui/set_scheme_form.h"
#include "common/file_io.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"

namespace {

using programtest::TModalAnswerer;

// Flattens the adapter list to one string per row, its texts joined with "|", so that the list
// read from the controller and the one reopened from the project compare with a single QCOMPARE,
// and size() gives the row count.
QStringList Rows(const TMainForm& Form) {
  QStringList rows;
  for (const TAdapterRow& row : Form.AdListModel()->Rows()) {
    QStringList texts;
    for (const QString& t : row.Texts) texts << t;
    rows << texts.join(QLatin1Char('|'));
  }
  return rows;
}

}  // namespace

// Each test starts the whole program through RunProgram, which returns only when the program has
// ended. Whatever acts as the user is therefore queued beforehand: a script posted to the message
// loop, or a repeating timer that looks for the modal dialog of the moment. These record what they
// see in locals and the checks follow the run, since a Qt Test macro that fails inside a lambda
// leaves only the lambda and the window would stay open.
class QtStartupShellTest : public QObject {
  Q_OBJECT

 private:
  // Settings, profile, key file and project all lie in this folder. It is new for each test, so a
  // second start within one test finds the files of the first, while tests do not see each
  // other's.
  std::unique_ptr<dialogtest::TTempDir> dir_;
  std::unique_ptr<programtest::TRecordingUi> ui_;

  TStartupOptions Options(std::vector<std::string> Arguments) const {
    return programtest::ProgramOptions(dir_->Path, std::move(Arguments));
  }
  // Runs the program; Script runs once the message loop is up.
  int Run(TAppContext& Context, TQtStartupShell& Shell, const std::vector<std::string>& Arguments,
          const std::function<void()>& Script) {
    TNoSuite suite;
    // A zero timer fires in whichever event loop runs first. When the access dialog comes up, that
    // is the dialog's loop and not the main window's, so a Script used on that path must not touch
    // the main window.
    QTimer::singleShot(0, Script);
    return RunProgram(Context, Shell, suite, Options(Arguments));
  }

  // The deployment's initial access password, so that the access dialog comes first.
  void GiveDeploymentPassword() {
    // The profile's name is derived from the settings file's, so the program started with this
    // folder's tunedesk.ini finds it.
    if (!WriteFileAtomic(GetProfileFileName(dir_->File("tunedesk.ini")), "[Tunedesk]\r\nInitialPassword=depl\r\n"))
      QFAIL("the profile cannot be written");
  }

 private slots:
  void init() {
    dir_ = std::make_unique<dialogtest::TTempDir>();
    ui_ = std::make_unique<programtest::TRecordingUi>();
    SetPasswordHashLimits(MinimalHashLimits());
  }
  void cleanup() {
    // The limits are not part of the test object, so they must be put back here. Qt Test calls
    // cleanup() after a failed test as well.
    SetPasswordHashLimits(InteractiveHashLimits());
    ui_.reset();
    dir_.reset();
  }

  void readWriteSaveAndReopenProject() {
    // The simulator is declared outside both program runs and keeps serving until the test ends;
    // lkx is the handle through which the script later counts the writes that reached the
    // controller.
    sim::TOkvSimulator sim;
    sim::TSimLKXController lkx = programtest::ServePlant(sim);
    const int port = sim.StartTcp();
    {
      IniDocument ini = programtest::SocketPortIni(port);
      // The port number is known only once the simulator listens, and the program reads its
      // settings at start-up, so the file is written between the two.
      QVERIFY(ini.Save(dir_->File("tunedesk.ini")).ok);
    }
    const std::string project = dir_->File("plant.mpx");
    QStringList readRows;
    bool portOpen = false;
    size_t writes = 0;
    {
      TAppContext context(dir_->File("key"));
      TNoSuite suite;
      TQtStartupShell shell(context, suite);
      // The write opens its confirmation inside trigger(), which would wait for good with nobody
      // to answer. The answerer must exist before that, and notes in Seen the class name of each
      // dialog it meets.
      TModalAnswerer answerer;
      const int result = Run(context, shell, {"okvexpert", "nologin"}, [&] {
        TMainForm* form = shell.MainForm();
        portOpen = form->CommPort().Active();
        form->Action("ReadAction")->trigger();
        // The rows are taken straight after trigger(), so this also relies on the read being
        // finished when the call returns.
        readRows = Rows(*form);
        form->Action("WriteAction")->trigger();
        writes = lkx.LKX->ConfigWrites.size();
        // Takes the place of the file dialog: whatever is asked, the answer is the project's path
        // in the private folder.
        form->AskFileName = [&](const QString&, const QString&, const QString&, bool) {
          return QString::fromStdString(project);
        };
        form->SaveProjectItemClick();
        // Closing the main window ends the message loop, which lets RunProgram return.
        form->close();
      });
      QCOMPARE(result, 0);
      QVERIFY(portOpen);
      QVERIFY2(readRows.size() == 30, qPrintable(QString::number(readRows.size()) + " rows; " +
                                                 QString::fromStdString(ui_->Shown.empty() ? "" : ui_->Shown.back())));
      std::string shown;
      for (const std::string& line : ui_->Shown) shown += line + "\n";
      QVERIFY2(writes > 0, qPrintable(QString::fromStdString(shown) + answerer.Seen.join(QLatin1Char(','))));
      QVERIFY(!answerer.Seen.contains(QStringLiteral("TEPROMErrorForm")));
      // Written, restarted and verified without a complaint; the confirmation was asked.
      QVERIFY2(std::none_of(ui_->Shown.begin(), ui_->Shown.end(),
                            [](const std::string& line) { return line.rfind("Ошибка", 0) == 0; }),
               qPrintable(QString::fromStdString(shown)));
      QVERIFY(answerer.Seen.contains(QStringLiteral("TSetSchemeForm")));
    }
    QVERIFY(std::filesystem::exists(project));

    // A fresh start opens the project and shows the same list.
    QStringList reopened;
    {
      // The first context, shell and window are gone by now; what carries over is the folder's
      // files, the same key file among them.
      TAppContext context(dir_->File("key"));
      TNoSuite suite;
      TQtStartupShell shell(context, suite);
      Run(context, shell, {"okvexpert", "nologin"}, [&] {
        TMainForm* form = shell.MainForm();
        form->AskFileName = [&](const QString&, const QString&, const QString&, bool) {
          return QString::fromStdString(project);
        };
        form->OpenProjectItemClick();
        reopened = Rows(*form);
        form->close();
      });
    }
    // Compares texts and order. Had the second script not run, reopened would be empty and differ
    // from the 30 rows read.
    QCOMPARE(reopened, readRows);
  }

  void installersWireTheirCommandsBeforeTheWindowShows() {
    // A subsystem's installer as the program's list hands it to the shell.
    static bool shownWhenInstalled = true;
    // Static, so that the installer below can reach them without capturing anything; for the same
    // reason they are set anew at each run. shownWhenInstalled starts as true, so an installer
    // that is never called fails the test.
    static int valueRuns = 0;
    shownWhenInstalled = true;
    valueRuns = 0;
    const TCommandInstaller valuesInstaller = [](TMainForm& Form, TAppContext&) {
      shownWhenInstalled = Form.isVisible();
      Form.InstallCommand("CurrValuesAction", [] { ++valueRuns; });
      // Only the database repair is supplied. The shell has to pass it on as OnEditDatabases and
      // leave OnEditAdapters empty, which the script checks.
      Form.ReportRepairs.EditDatabases = [](TOkv33042LKXEprom&) { return true; };
    };
    TAppContext context(dir_->File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    // Must be set before the run, because the installers are called during start-up, while the
    // window is still hidden.
    shell.Installers = {InstallControllerServiceCommands, valuesInstaller};
    // Each flag starts at the value that fails its check, so a script that never ran cannot pass.
    bool navigator = false, installed = false, repairs = false, adapters = true;
    Run(context, shell, {"okvexpert", "nologin"}, [&] {
      TMainForm* form = shell.MainForm();
      navigator = form->Action("NavigAction")->isEnabled();
      installed = form->CommandInstalled(form->Action("CurrValuesAction"));
      // The cast gives null when another implementation is registered; repairs then stays false
      // and the test fails.
      auto* windows = dynamic_cast<TQtConfigurationUi*>(ConfigurationUi());
      repairs = windows != nullptr && static_cast<bool>(windows->OnEditDatabases);
      adapters = windows != nullptr && static_cast<bool>(windows->OnEditAdapters);
      form->close();
    });
    QVERIFY(!shownWhenInstalled);
    QVERIFY(navigator);
    QVERIFY(installed);
    QVERIFY(repairs);
    QVERIFY(!adapters);  // nobody repairs the adapter list yet
  }

  void firstStartChoosesTheAccessPasswordTwiceAndGoesStraightOn() {
    TAppContext context(dir_->File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    int choices = 0;
    bool sawAccess = false;
    QTimer typist;
    typist.setInterval(20);
    connect(&typist, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* choose = qobject_cast<TNewAccessPasswordForm*>(modal)) {
        // First the two boxes disagree, then they match.
        choose->PasswordEdit->setText(QStringLiteral("Мой-пароль"));
        // At the first tick choices is 0 and the second box lacks the last letter; the dialog
        // stays open after the complaint. At the next tick choices is 1 and the boxes match, which
        // leaves the count at 2.
        choose->RepeatEdit->setText(choices++ == 0 ? QStringLiteral("Мой-парол") : QStringLiteral("Мой-пароль"));
        choose->OkButton->click();
      } else if (auto* access = qobject_cast<TAccessForm*>(modal)) {
        // Not expected to happen. The dialog is still answered with the right password, so that a
        // failing run ends and reports instead of waiting for ever.
        sawAccess = true;
        access->PasswordEdit->setText(QStringLiteral("Мой-пароль"));
        access->OkButton->click();
      } else if (modal == nullptr && shell.MainForm() != nullptr && shell.MainForm()->isVisible()) {
        shell.MainForm()->close();
      }
    });
    typist.start();
    QCOMPARE(RunProgram(context, shell, suite, Options({"nologin"})), 0);
    QCOMPARE(choices, 2);
    QVERIFY2(!sawAccess, "the password just typed twice is not asked for again");
    QVERIFY(std::count(ui_->Shown.begin(), ui_->Shown.end(), std::string("Ошибка: Пароли не совпадают")) == 1);
    QVERIFY(std::count(ui_->Shown.begin(), ui_->Shown.end(), std::string("Ошибка: Неверный пароль !")) == 0);
    // An unreadable profile becomes an empty text, which the search for "Password=" then rejects.
    const std::string profile = ReadWholeFile(GetProfileFileName(dir_->File("tunedesk.ini"))).value_or("");
    QVERIFY(profile.find("Password=") != std::string::npos);
    QVERIFY(profile.find("Мой-пароль") == std::string::npos);
  }

  // The communication dialog's "порт активен" and the setting stored on OK:
  // opened from the access dialog (the port is not open yet) it shows the
  // setting; opened from the main window it shows the port.
  void portDialogShowsWhetherThePortOpens_data() {
    QTest::addColumn<bool>("fromAccess");
    QTest::addColumn<bool>("portActive");
    QTest::newRow("access dialog, off") << true << false;
    QTest::newRow("access dialog, on") << true << true;
    QTest::newRow("main window, off") << false << false;
    QTest::newRow("main window, on") << false << true;
  }
  void portDialogShowsWhetherThePortOpens() {
    QFETCH(bool, fromAccess);
    QFETCH(bool, portActive);
    sim::TOkvSimulator sim;
    programtest::ServePlant(sim);
    IniDocument ini = programtest::SocketPortIni(sim.StartTcp());
    ini.WriteString("Config", "PortActive", portActive ? "1" : "0");
    QVERIFY(ini.Save(dir_->File("tunedesk.ini")).ok);
    if (fromAccess) GiveDeploymentPassword();
    TAppContext context(dir_->File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    int dialogs = 0;
    // Starts as the opposite of what is expected, so a port dialog that never opened cannot pass
    // for a correct one.
    bool ticked = !portActive;
    bool portOpenAtOk = false;
    QTimer answerer;
    answerer.setInterval(20);
    connect(&answerer, &QTimer::timeout, [&] {
      QWidget* modal = QApplication::activeModalWidget();
      if (auto* port = qobject_cast<TPortConfigForm*>(modal)) {
        ++dialogs;
        ticked = port->PortActivityCB->isChecked();
        portOpenAtOk = shell.MainForm()->CommPort().Active();
        port->Button1->click();
      } else if (auto* access = qobject_cast<TAccessForm*>(modal)) {
        // Later: the port dialog runs its own loop, in which this timer
        // would not fire again.
        QTimer::singleShot(0, dialogs == 0 ? access->PortButton : access->CancelButton, &QPushButton::click);
      }
    });
    answerer.start();
    const std::vector<std::string> arguments =
        fromAccess ? std::vector<std::string>{"nologin"} : std::vector<std::string>{"okvexpert", "nologin"};
    QCOMPARE(Run(context, shell, arguments, [&] {
               // On the access path this script runs inside the access dialog's loop, where the
               // timer does all the work.
               if (fromAccess) return;
               shell.MainForm()->Action("PortAction")->trigger();
               shell.MainForm()->close();
             }),
             0);
    QCOMPARE(dialogs, 1);
    QCOMPARE(ticked, portActive);
    if (!fromAccess) QCOMPARE(portOpenAtOk, portActive);
    IniDocument saved;
    QVERIFY(saved.Load(dir_->File("tunedesk.ini")).ok);
    // The default -1 is neither 0 nor 1, so a missing setting fails in both cases.
    QCOMPARE(saved.ReadInteger("Config", "PortActive", -1), portActive ? 1LL : 0LL);
  }

  void cancelledAccessEndsTheProgram() {
    GiveDeploymentPassword();
    TAppContext context(dir_->File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    bool sawAccess = false;
    QTimer closer;
    closer.setInterval(20);
    connect(&closer, &QTimer::timeout, [&] {
      if (auto* access = qobject_cast<TAccessForm*>(QApplication::activeModalWidget())) {
        sawAccess = true;
        access->CancelButton->click();
      }
    });
    closer.start();
    QCOMPARE(RunProgram(context, shell, suite, Options({"nologin"})), 0);
    QVERIFY(sawAccess);
    QVERIFY(!shell.MainForm()->isVisible());
    // The deployment's file, readable for all with its password in clear,
    // is private after the first start and holds the hash only.
    const std::string profile = GetProfileFileName(dir_->File("tunedesk.ini"));
    // Masking with perms::all keeps only the nine read, write and execute bits, which must be
    // 0600. A missing file has no bits set and fails here, before the text search below, which an
    // empty text would pass.
    QCOMPARE(std::filesystem::status(profile).permissions() & std::filesystem::perms::all,
             std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    QVERIFY(ReadWholeFile(profile).value_or("").find("InitialPassword") == std::string::npos);
  }

  void fourWrongPasswordsEndTheProgram() {
    GiveDeploymentPassword();
    TAppContext context(dir_->File("key"));
    TNoSuite suite;
    TQtStartupShell shell(context, suite);
    int tries = 0;
    QTimer typist;
    typist.setInterval(20);
    connect(&typist, &QTimer::timeout, [&] {
      if (auto* access = qobject_cast<TAccessForm*>(QApplication::activeModalWidget())) {
        access->PasswordEdit->setText(QStringLiteral("не тот"));
        // One tick is one attempt, counted before the click because that click may be the one that
        // closes the dialog.
        ++tries;
        access->OkButton->click();
      }
    });
    typist.start();
    QCOMPARE(RunProgram(context, shell, suite, Options({"nologin"})), 0);
    QCOMPARE(tries, kMaxWrongAccessEntries);
    // The literal 4 ties the limit down: a changed kMaxWrongAccessEntries would still agree with
    // tries but not with this count.
    QCOMPARE(std::count(ui_->Shown.begin(), ui_->Shown.end(), std::string("Ошибка: Неверный пароль !")), 4);
    QVERIFY(!shell.MainForm()->isVisible());
  }
};

QTEST_MAIN(QtStartupShellTest)
#include "qt_startup_shell_test.moc"
