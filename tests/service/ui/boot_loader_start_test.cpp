// The whole program started while the controller waits in its boot loader (an
// update was cut before the program's last run ended): the start-up read
// names the loader and how to finish the update, and the controller panel
// shows nothing it did not read.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/config.h"
#include "app/secret_store.h"
#include "app/startup.h"
#include "app/suite_link.h"
#include "app/ui/access_form.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "app/ui/qt_startup_shell.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "service/lk_updater.h"
#include "service/ui/service_commands.h"
#include "sim/okv_simulator.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_service.h"

class BootLoaderStartTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { SetPasswordHashLimits(MinimalHashLimits()); }
  void cleanup() { SetPasswordHashLimits(InteractiveHashLimits()); }

  void startWithTheLoaderWaiting() {
    const std::string head =
        "Ошибка: Регистратор ждёт свою программу: отвечает его загрузчик (код: BL-2.01), обновление ПО не завершено.\r";
    // Outside expert mode "Обновить ПО" is hidden: the text says how to reach it.
    const std::string open =
        "запустите программу с параметром okvexpert (команда \"Обновить ПО\" видна только в экспертном режиме), "
        "откройте в меню \"Регистратор\", \"Сервис\" пункт \"Обновить ПО\", ";
    const struct {
      const char* Name;
      bool Kept;  // the settings keep the interrupted update
      std::string Text;
    } cases[] = {
        {"update kept", true,
         "Чтобы завершить его, " + open +
             "выберите файл \"/data/fw/lk.fw\", отметьте \"продолжить с блока №\" (144) и нажмите \"Записать\".\r"},
        {"nothing kept", false,
         "Прерванное обновление программе не известно. Чтобы записать программу с начала, " + open +
             "выберите её файл, отметьте \"продолжить с блока №\" (0) и нажмите \"Записать\".\r"},
    };
    for (const auto& c : cases) {
      programtest::TRecordingUi ui;
      const dialogtest::TTempDir dir;
      sim::TOkvSimulator sim;
      sim.SetVersionText("24.L05");
      sim::RegisterLKServiceCommands(sim);
      auto loader = std::make_shared<sim::TSimBootLoaderState>();
      loader->Active = true;
      sim::RegisterBootLoader(sim, loader);
      const std::string settings = dir.File("tunedesk.ini");
      QVERIFY(programtest::SocketPortIni(sim.StartTcp()).Save(settings).ok);
      if (c.Kept) QVERIFY(WriteInterruptedUpdate(settings, TInterruptedUpdate{"/data/fw/lk.fw", 65538, 1, 144, 24}));
      // The access dialog comes first, and its "connect" starts the read.
      QVERIFY(WriteFileAtomic(GetProfileFileName(settings), "[Tunedesk]\r\nInitialPassword=depl\r\n"));

      TAppContext context(dir.File("key"));
      TNoSuite suite;
      TQtStartupShell shell(context, suite);
      shell.Installers = {InstallServiceCommands};
      QStringList panel;
      QTimer driver;
      driver.setInterval(20);
      connect(&driver, &QTimer::timeout, [&] {
        if (auto* access = qobject_cast<TAccessForm*>(QApplication::activeModalWidget())) {
          access->PasswordEdit->setText(QStringLiteral("depl"));
          access->OkvConnectCheckBox->setChecked(true);
          access->OkButton->click();
          return;
        }
        TMainForm* form = shell.MainForm();
        if (!panel.isEmpty() || form == nullptr || !form->isVisible() || QApplication::activeModalWidget() != nullptr)
          return;
        for (const char* name : {"VersionLabel", "SerialLabel", "NetLabel", "CRCLabel"})
          panel << form->findChild<QLabel*>(QLatin1String(name))->text();
        form->close();
      });
      driver.start();
      RunProgram(context, shell, suite, programtest::ProgramOptions(dir.Path, {"nologin"}));
      driver.stop();

      // The loader's message, then only the question on closing the window.
      QVERIFY2(ui.Shown.size() == 2, c.Name);
      QCOMPARE(ui.Shown[0], head + c.Text);
      QCOMPARE(ui.Shown[1], std::string("Предупреждение: Выйти из программы ?"));
      QCOMPARE(panel, QStringList({QString(), QString(), QString(), QString()}));
    }
  }
};

QTEST_MAIN(BootLoaderStartTest)
#include "boot_loader_start_test.moc"
