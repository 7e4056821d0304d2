// "Параметры регистратора" from the main window: the commands open the kept
// dialog on the controller's image, "Подтвердить" writes the header fields
// and the image is analysed afterwards; a network number that is no byte is
// refused and nothing is written; the command buttons follow the main
// window's commands; memory sizes are detected on the simulated controller
// in technological mode only.
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/controller_service_commands.h"
#include "app/ui/main_form.h"
#include "link/socket_port.h"
#include "scheme/ui/okv_config_form.h"
#include "scheme/ui/scheme_ui_support.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"

using namespace scheme_ui_test;

namespace {

// Runs Answer on the dialog once it is shown modally.
void OnDialog(TMainForm& Form, std::function<void(TOkvConfigForm&)> Answer) {
  QTimer::singleShot(0, &Form, [&Form, Answer] {
    auto* dialog = Form.findChild<TOkvConfigForm*>();
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    Answer(*dialog);
  });
}

}  // namespace

class OkvConfigFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<TFixture> fx_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<TMainForm> form_;
  std::vector<bool> analysed_;

  TOkv33042LKXEprom& Image() { return *form_->Okv33042LKX().Eprom(); }

  void OpenForm(bool Install = true) {
    form_ = std::make_unique<TMainForm>(fx_->Context);
    fx_->Context.SetCurrentDevice(&form_->Okv33042LKX());
    form_->AnalyseImage = [this](bool Place) {
      analysed_.push_back(Place);
      return true;
    };
    form_->HooksChanged();
    if (Install) InstallOkvConfigCommands(*form_, fx_->Context);
    form_->Prepare(false, false);
  }

 private slots:
  void init() {
    fx_ = std::make_unique<TFixture>();
    fx_->Context.ExpertMode = true;
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    analysed_.clear();
  }
  void cleanup() {
    fx_->Context.SetCurrentDevice(nullptr);
    form_.reset();
    ui_.reset();
    fx_.reset();
  }

  void commandsEditTheHeaderOfTheControllersImage() {
    OpenForm(false);
    QVERIFY(!form_->Action("MainPropsAction")->isEnabled());
    QVERIFY(!form_->NavigatorSteps.EditControllerParameters);
    InstallOkvConfigCommands(*form_, fx_->Context);
    form_->UpdateActions();
    QVERIFY(form_->Action("MainPropsAction")->isEnabled());
    QVERIFY(form_->Action("OkvParameters")->isEnabled());

    Image().WatchdogPeriod = 0;
    Image().NetAddress = 7;
    Image().Channel2Speed = 5;
    int beeps = 0;
    TOkvConfigForm* shown = nullptr;
    OnDialog(*form_, [&](TOkvConfigForm& d) {
      shown = &d;
      d.Beep = [&beeps] { ++beeps; };
      QCOMPARE(d.WatchDogSpinEdit->value(), 60);
      QCOMPARE(d.NetEdit->text(), QStringLiteral("7"));
      QCOMPARE(d.BaudRateComboBox1->currentText(), QStringLiteral("9600"));
      QCOMPARE(d.BaudRateComboBox->count(), 16);
      QCOMPARE(d.BaudRateComboBox1->count(), 14);
      QCOMPARE(d.BaudRateComboBox1->itemText(0), QStringLiteral("38400"));
      // Work mode: no detection, and the hint says where it is done.
      QVERIFY(!d.MemoryAutosizeButton->isEnabled());
      QVERIFY(d.MemoryAutosizeButton->toolTip().contains(QStringLiteral("в технологическом режиме")));
      // A letter beeps and leaves the text; digits are typed.
      QTest::keyClick(d.NetEdit, Qt::Key_End);
      QTest::keyClick(d.NetEdit, Qt::Key_A);
      QCOMPARE(beeps, 1);
      QCOMPARE(d.NetEdit->text(), QStringLiteral("7"));
      QTest::keyClicks(d.NetEdit, QStringLiteral("5"));
      QCOMPARE(beeps, 1);
      d.BaudRateComboBox1->setCurrentIndex(0);
      d.DailyRebootCB->setChecked(true);
      d.OKButton->click();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(Image().WatchdogPeriod, 1200);
    QCOMPARE(int(Image().NetAddress), 75);
    QCOMPARE(Image().Channel2Speed, 2);
    QVERIFY(Image().DailyRestart);
    QCOMPARE(analysed_, std::vector<bool>{false});

    // The toolbar's command opens the same dialog; a watchdog of 3270 s is
    // stored as 65400; closed without "Подтвердить" nothing is written.
    OnDialog(*form_, [&](TOkvConfigForm& d) {
      QCOMPARE(&d, shown);
      QCOMPARE(d.WatchDogSpinEdit->value(), 60);
      d.WatchDogSpinEdit->setValue(3270);
      d.OKButton->click();
    });
    form_->Action("OkvParameters")->trigger();
    QCOMPARE(Image().WatchdogPeriod, 65400);
    OnDialog(*form_, [](TOkvConfigForm& d) {
      d.WatchDogSpinEdit->setValue(100);
      d.NetEdit->setText(QStringLiteral("1"));
      d.reject();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(Image().WatchdogPeriod, 65400);
    QCOMPARE(int(Image().NetAddress), 75);
    QCOMPARE(analysed_.size(), size_t{3});

    // The set-up wizard's step tells whether the user confirmed.
    OnDialog(*form_, [](TOkvConfigForm& d) { d.reject(); });
    QVERIFY(!form_->NavigatorSteps.EditControllerParameters());
    OnDialog(*form_, [](TOkvConfigForm& d) {
      d.ComplexCommandPauseSE->setValue(40);
      d.OKButton->click();
    });
    QVERIFY(form_->NavigatorSteps.EditControllerParameters());
    QCOMPARE(Image().ComplexCommandPause, 40);
    QCOMPARE(form_->findChildren<TOkvConfigForm*>().size(), 1);
    QVERIFY(ui_->Shown.empty());
  }

  // Enter in a field confirms that field and no more, in a number field and
  // in the text field alike: the window stays with the value; "Подтвердить"
  // with the focus takes Enter itself.
  void enterConfirmsTheFieldOnly() {
    OpenForm();
    Image().NetAddress = 7;
    bool stayed = false;
    OnDialog(*form_, [&](TOkvConfigForm& d) {
      QVERIFY(!d.OKButton->isDefault());
      d.WatchDogSpinEdit->setFocus();
      d.WatchDogSpinEdit->selectAll();
      QTest::keyClicks(d.WatchDogSpinEdit, QStringLiteral("120"));
      QTest::keyClick(d.WatchDogSpinEdit, Qt::Key_Return);
      d.NetEdit->setFocus();
      d.NetEdit->selectAll();
      QTest::keyClicks(d.NetEdit, QStringLiteral("9"));
      QTest::keyClick(d.NetEdit, Qt::Key_Enter, Qt::KeypadModifier);
      stayed = d.isVisible() && d.WatchDogSpinEdit->value() == 120 && d.NetEdit->text() == QStringLiteral("9");
      d.OKButton->setFocus();
      QTest::keyClick(d.OKButton, Qt::Key_Return);
    });
    form_->Action("MainPropsAction")->trigger();
    QVERIFY(stayed);
    QCOMPARE(Image().WatchdogPeriod, 2400);
    QCOMPARE(int(Image().NetAddress), 9);
  }

  void networkNumberThatIsNoByteIsRefused() {
    OpenForm();
    Image().NetAddress = 9;
    Image().WatchdogPeriod = 2000;
    for (const QString& text : {QStringLiteral("256"), QStringLiteral(""), QStringLiteral("1x")}) {
      ui_->Shown.clear();
      bool stillOpen = false;
      OnDialog(*form_, [&](TOkvConfigForm& d) {
        d.NetEdit->setText(text);  // as pasted: no key filter on the way
        d.WatchDogSpinEdit->setValue(70);
        d.OKButton->click();
        stillOpen = d.isVisible();
        d.reject();
      });
      form_->Action("MainPropsAction")->trigger();
      QVERIFY2(stillOpen, qPrintable(text));
      QCOMPARE(ui_->Shown.size(), size_t{1});
      QVERIFY2(QString::fromStdString(ui_->Shown[0].Text).contains(QStringLiteral("не является сетевым номером")),
               ui_->Shown[0].Text.c_str());
      QCOMPARE(int(Image().NetAddress), 9);
      QCOMPARE(Image().WatchdogPeriod, 2000);
    }
  }

  // The LKX image has no place for the gateway's time-out and retries: the
  // dialog shows the values its read gives, not to be edited, and says so;
  // what an LK configuration brought along is not shown as kept. The LK
  // image keeps them, and there they are edited and read back.
  void gatewayValuesAreEditableOnlyWhereTheImageKeepsThem() {
    OpenForm();
    Image().GateTimeout = 2400;  // as an LK configuration brings it
    Image().GateRetries = 7;
    // What the dialog shows is taken down there and looked at once it closed.
    int timeout = 0, retries = 0;
    bool editable = true, marked = false;
    QString marker;
    OnDialog(*form_, [&](TOkvConfigForm& d) {
      timeout = d.GateTimeoutSpinEdit->value();
      retries = d.GateRetriesSpinEdit->value();
      editable = d.GateTimeoutSpinEdit->isEnabled() || d.GateRetriesSpinEdit->isEnabled();
      if (auto* label = d.findChild<QLabel*>(QStringLiteral("GateNotStoredLabel"))) {
        marked = !label->isHidden();
        marker = label->text();
      }
      d.OKButton->click();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(timeout, 800);
    QCOMPARE(retries, 3);
    QVERIFY(!editable);
    QVERIFY(marked);
    QVERIFY2(marker.contains(QStringLiteral("LKX")), qPrintable(marker));
    // Written and read back, the dialog shows what it showed.
    {
      TOkv33042LKX out;
      out.Eprom()->Assign(Image());
      std::string text;
      out.BuildImage(text);
      QCOMPARE(out.LastResult().Code, 0);
      form_->Okv33042LKX().ParseImage(text, 0);
      QCOMPARE(form_->Okv33042LKX().LastResult().Code, 0);
    }
    QCOMPARE(Image().GateTimeout, 800);
    QCOMPARE(Image().GateRetries, 3);

    TOkv33042LK lk;
    lk.Eprom()->GateTimeout = 1600;
    lk.Eprom()->GateRetries = 5;
    TOkvConfigForm d(lk);
    d.Init(*lk.Eprom());
    QVERIFY(d.GateTimeoutSpinEdit->isEnabled());
    QVERIFY(d.GateRetriesSpinEdit->isEnabled());
    QVERIFY(d.findChild<QLabel*>(QStringLiteral("GateNotStoredLabel"))->isHidden());
    QCOMPARE(d.GateTimeoutSpinEdit->value(), 1600);
    d.GateTimeoutSpinEdit->setValue(4000);
    d.GateRetriesSpinEdit->setValue(9);
    d.OKButton->click();
    std::string text;
    lk.BuildImage(text);
    QCOMPARE(lk.LastResult().Code, 0);
    TOkv33042LK back;
    back.ParseImage(text, 0);
    QCOMPARE(back.LastResult().Code, 0);
    QCOMPARE(back.Eprom()->GateTimeout, 4000);
    QCOMPARE(back.Eprom()->GateRetries, 9);
    d.Init(*back.Eprom());
    QCOMPARE(d.GateTimeoutSpinEdit->value(), 4000);
  }

  // Stored values the dialog's edits cannot show (a watchdog of 65535, 3276.75
  // s; of 1, 0.05 s; of 1221, 61.05 s; a gateway time-out of 0; 0 retries):
  // shown at the nearest the edit takes, marked, and "Подтвердить" with no
  // edit leaves the image's bytes as they were; a value the user sets goes in.
  void storedValuesTheEditsCannotShowAreKeptUnlessChanged() {
    struct TRow {
      const char* Name;
      int Watchdog, GateTimeout, GateRetries;
      int ShownSeconds, ShownTimeout, ShownRetries;
    };
    const TRow rows[] = {{"watchdog 65535", 65535, 1600, 5, 3270, 1600, 5},
                         {"watchdog 1", 1, 1600, 5, 51, 1600, 5},
                         {"watchdog 1221", 1221, 1600, 5, 61, 1600, 5},
                         {"gateway 0 ms, 0 retries", 1200, 0, 0, 60, 800, 1}};
    for (const TRow& row : rows) {
      TOkv33042LK lk;
      TOkv33042LKEprom& e = *lk.Eprom();
      e.WatchdogPeriod = row.Watchdog;
      e.GateTimeout = row.GateTimeout;
      e.GateRetries = row.GateRetries;
      TOkvConfigForm d(lk);
      d.Init(e);
      QCOMPARE(d.WatchDogSpinEdit->value(), row.ShownSeconds);
      QCOMPARE(d.GateTimeoutSpinEdit->value(), row.ShownTimeout);
      QCOMPARE(d.GateRetriesSpinEdit->value(), row.ShownRetries);
      const bool watchdogMarked = row.Watchdog != 1200;
      QCOMPARE(d.WatchDogSpinEdit->palette().color(QPalette::Text) == QColor(Qt::red), watchdogMarked);
      if (row.Watchdog == 65535)
        QVERIFY2(d.WatchDogSpinEdit->toolTip().contains(QStringLiteral("3276,75 с")),
                 qPrintable(d.WatchDogSpinEdit->toolTip()));
      d.OKButton->click();
      QVERIFY2(ui_->Shown.empty(), row.Name);
      QCOMPARE(e.WatchdogPeriod, row.Watchdog);
      QCOMPARE(e.GateTimeout, row.GateTimeout);
      QCOMPARE(e.GateRetries, row.GateRetries);

      // Set by the user, the edits' values are written.
      d.Init(e);
      d.WatchDogSpinEdit->setValue(100);
      d.GateTimeoutSpinEdit->setValue(2400);
      d.GateRetriesSpinEdit->setValue(2);
      QVERIFY(d.WatchDogSpinEdit->palette().color(QPalette::Text) != QColor(Qt::red));
      d.OKButton->click();
      QCOMPARE(e.WatchdogPeriod, 2000);
      QCOMPARE(e.GateTimeout, 2400);
      QCOMPARE(e.GateRetries, 2);
    }
  }

  // The dialog on an LKX and on an LK image, for a person to look at: run
  // with TD_SCHEME_SHOTS naming a folder (and a real display).
  void pictures() {
    const QByteArray folder = qgetenv("TD_SCHEME_SHOTS");
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    TOkv33042LKX lkx;
    TOkv33042LK lk;
    for (TOkv33042LK* device : {static_cast<TOkv33042LK*>(&lkx), &lk}) {
      TOkvConfigForm d(*device);
      d.Init(*device->Eprom());
      d.show();
      QVERIFY(QTest::qWaitForWindowExposed(&d, dialogtest::kWindowWaitMs));
      d.grab().save(QString::fromUtf8(folder) + (device == &lk ? "/okv-config-lk.png" : "/okv-config-lkx.png"));
    }
  }

  void commandButtonsFollowTheMainWindowsCommands() {
    OpenForm();
    int paas = 0;
    int sender = 0;
    int modem = 0;
    bool senderReady = true;
    form_->InstallCommand("PAASAction", [&paas] { ++paas; });
    form_->InstallCommand("SenderAction", [&sender] { ++sender; }, [&senderReady] { return senderReady; });
    form_->InstallCommand("ModemSettingsAction", [&modem] { ++modem; });
    OnDialog(*form_, [&](TOkvConfigForm& d) {
      QCOMPARE(d.PASButton->text(), QStringLiteral("ПАС"));
      QCOMPARE(d.SummerWinterButton->text(), QStringLiteral("Летнее/зимнее время"));
      QVERIFY(d.PASButton->isEnabled());
      QVERIFY(d.SenderButton->isEnabled());
      QVERIFY(d.ModemInitButton->isEnabled());
      // Not installed: the button is off like the command.
      QVERIFY(!d.SummerWinterButton->isEnabled());
      d.PASButton->click();
      d.SenderButton->click();
      d.ModemInitButton->click();
      senderReady = false;
      form_->UpdateActions();
      QVERIFY(!d.SenderButton->isEnabled());
      d.reject();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(paas, 1);
    QCOMPARE(sender, 1);
    QCOMPARE(modem, 1);
  }

  // Memory detection on the simulated controller: offered in technological mode only.
  void memorySizesAreDetectedInTechnologicalMode() {
    sim::TOkvSimulator simulator;
    sim::RegisterBaseCommands(simulator);
    const sim::TSimLKXController lkx = sim::RegisterLKXController(simulator);
    simulator.SetVersionText("24.16X");
    // The controller's number where it keeps it: the configuration below is its own.
    simulator.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12", 2));
    {
      std::lock_guard lock(lkx.Service->Mutex);
      lkx.Service->RamKB = 512;
      lkx.Service->EpromKB = 64;
      lkx.Service->FlashKB = 4096;
    }
    OpenForm();
    InstallControllerServiceCommands(*form_, fx_->Context);
    form_->Okv33042LKX().Eprom()->SerialNumber = 0x1234;
    form_->Okv33042LKX().SetDeviceId(1);
    form_->CommPort().Settings().SetPortName(simulator.StartPty());
    form_->PortActiveItemClick();
    QTRY_VERIFY(form_->CommPort().Active());
    Image().RamSizeKB = 128;
    Image().FlashSizeKB = 1024;
    Image().EpromSizeKB = 32;

    // Work mode: the button is off.
    OnDialog(*form_, [](TOkvConfigForm& d) {
      QVERIFY(!d.MemoryAutosizeButton->isEnabled());
      d.reject();
    });
    form_->Action("MainPropsAction")->trigger();

    QTRY_VERIFY(form_->Action("TehnoModeAction")->isEnabled());
    form_->MenuItem("TehnoModeItem")->trigger();
    QVERIFY(form_->InServiceMode);
    QCOMPARE(form_->Okv33042LKX().WorkMode, 1);
    ui_->Shown.clear();

    // The sizes shown come from the controller; closing without
    // "Подтвердить" keeps the image's.
    OnDialog(*form_, [](TOkvConfigForm& d) {
      QVERIFY(d.MemoryAutosizeButton->isEnabled());
      QCOMPARE(d.MemoryAutosizeButton->toolTip(), QStringLiteral("Автоопределение размеров памяти регистратора"));
      QCOMPARE(d.RamSizeLabel->text(), QStringLiteral("128"));
      d.MemoryAutosizeButton->click();
      QCOMPARE(d.RamSizeLabel->text(), QStringLiteral("512"));
      QCOMPARE(d.FlashSizeLabel->text(), QStringLiteral("4096"));
      QCOMPARE(d.EPROMSizeLabel->text(), QStringLiteral("64"));
      QVERIFY(d.OKButton->isEnabled());
      d.reject();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(Image().RamSizeKB, 128);
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    OnDialog(*form_, [](TOkvConfigForm& d) {
      QCOMPARE(d.RamSizeLabel->text(), QStringLiteral("128"));
      d.MemoryAutosizeButton->click();
      d.OKButton->click();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(Image().RamSizeKB, 512);
    QCOMPARE(Image().FlashSizeKB, 4096);
    QCOMPARE(Image().EpromSizeKB, 64);
    QVERIFY(ui_->Shown.empty());

    // A refusal is shown with the controller's text; the sizes stay.
    simulator.RegisterCommand(0x8E, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{3, {}, false};
    });
    QString shownRam;
    OnDialog(*form_, [&shownRam](TOkvConfigForm& d) {
      d.MemoryAutosizeButton->click();
      shownRam = d.RamSizeLabel->text();
      d.reject();
    });
    form_->Action("MainPropsAction")->trigger();
    QCOMPARE(shownRam, QStringLiteral("512"));
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка"));
    QVERIFY(!ui_->Shown[0].Text.empty());
    QVERIFY(QGuiApplication::overrideCursor() == nullptr);

    form_->Action("RestartAction")->trigger();
    QVERIFY(!form_->InServiceMode);
    form_.reset();
  }
};

QTEST_MAIN(OkvConfigFormTest)
#include "okv_config_form_test.moc"
