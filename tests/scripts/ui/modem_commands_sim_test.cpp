// The main window's "Настройка инициализации модема" and "ПАС" against the
// simulated controller: the dialogs edit the current image, OK takes the
// copy back, and the checked write puts it into the controller, where a read
// finds it again.
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QtTest>

#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "scripts/ui/modem_settings_form.h"
#include "scripts/ui/paas_form.h"
#include "scripts/ui/scripts_commands.h"

using dialogtest::AnswerModal;

namespace {

// The variants as channel, SIM and the request bytes of their frames.
std::vector<std::string> Describe(const TModemInitialization& init) {
  // Frames are looked up and spelled out instead of compared by number, so two areas whose frame
  // lists are numbered differently still give equal text. A variant on channel 0 with SIM 15 and
  // one frame reads like "0/15: 41=42@2". Repeats, limiter and the switch-off time are left out of
  // the text.
  std::vector<std::string> out;
  for (const TModemInitVariant& v : init.Variants) {
    std::string line = std::to_string(v.Channel) + "/" + std::to_string(v.Sim) + ":";
    for (int index : v.Frames) {
      const TModemInitFrameStore* f = init.Frames.GetFrame(index);
      // GetFrame gives null for a number the list does not hold. Such a reference becomes " error"
      // in the line, so a broken area fails the comparison without crashing the test.
      line += f ? " " + f->Request + "=" + f->Answer + "@" + std::to_string(f->Timeout) : " error";
    }
    out.push_back(line);
  }
  return out;
}

// The base class holds the context and the simulated device, so they exist before the form that is
// built on them. The image is filled before the device is installed, and HooksChanged comes last,
// after the commands and the AnalyseImage hook are in place.
struct TCommandsBench : configtest::TConfigBench {
  TCommandsBench() : form(context) {
    configtest::FillCleanImage(*device.Eprom());
    Install(device);
    InstallScriptsCommands(form, context);
    form.AnalyseImage = [this](bool Place) { return ::AnalyseImage(context, Place); };
    form.HooksChanged();
  }
  TMainForm form;
};

}  // namespace

class TModemCommandsSimTest : public QObject {
  Q_OBJECT

 private slots:
  void modemSettingsWithTheExtendedEditorAreWrittenAndReadBack() {
    TCommandsBench bench;
    QAction* action = bench.form.Action("ModemSettingsAction");
    QVERIFY(action && bench.form.CommandInstalled(action));

    // The answer is prepared before the action is triggered: the dialog is modal, so trigger()
    // does not return until the dialog has been closed.
    AnswerModal<TModemSettingsForm>([](TModemSettingsForm* dialog) {
      dialog->SecondChannelCB->click();
      dialog->InitExtended->click();
      // Going to level control and then back to pulse makes the second click a real change
      // whatever the image held before. That change loads the pulse defaults, and the reset delay
      // of 3500 checked below is one of them.
      dialog->CtrlLevel->click();
      dialog->CtrlPulse->click();
      AnswerModal<TModemInitVarsForm>([](TModemInitVarsForm* editor) {
        // The template is found by its caption. If no caption matched, the editor would keep its
        // single empty variant and the check for three variants further down would fail.
        for (QAction* a : editor->TemplatesMenu->actions())
          if (a->text() == "Подключение к TCP-серверу через Wavecom 4xx") a->trigger();
        editor->TabControl->setCurrentIndex(2);
        editor->SIMCardCB->setCurrentIndex(3);
        // QComboBox emits activated only for a user's choice, not for setCurrentIndex, so the
        // signal is sent by hand. Item 3 is stored as SIM 15, which the last check of this test
        // looks for.
        emit editor->SIMCardCB->activated(3);
        editor->OkButton->click();
      });
      // Clicking a disabled button does nothing, so "расширенная" has to be chosen before this
      // click. The pause and the journal flag are also set after that choice, as "простая" resets
      // both.
      dialog->ExtInitButton->click();
      dialog->ExPauseCircleSE->setValue(5);
      dialog->WriteToJornalCB->setChecked(true);
      dialog->OkButton->click();
    });
    action->trigger();

    TOkv33042LKXEprom& image = *bench.device.Eprom();
    QVERIFY(image.ExtendedModemInit);
    QCOMPARE(image.ModemChannels, 1);  // the editor's variants are all on the main channel
    QCOMPARE(image.ModemResetDelay, 3500);
    QVERIFY(image.ModemInitArea);
    // The text is taken before the write, because the area it describes is thrown away before the
    // read.
    const std::vector<std::string> expected = Describe(*image.ModemInitArea);
    QCOMPARE(expected.size(), size_t{3});

    WriteCommand(bench.context, bench.suite, false);
    QCOMPARE(bench.windows.Confirmations, 1);
    QVERIFY2(bench.Texts().empty(), bench.Texts().empty() ? "" : bench.Texts().front().c_str());
    QCOMPARE(bench.suite.Journal.size(), size_t{1});

    // Three of the values are wiped from the image in memory, so the checks after the read can
    // pass only with what came back from the controller.
    image.ModemInitArea.reset();
    image.ExtendedModemInit = false;
    image.ModemResetDelay = 0;
    QCOMPARE(static_cast<int>(ReadControllerConfiguration(bench.context)), 0);
    // The image is fetched again after the read, so the checks do not rely on the read having kept
    // the same object.
    TOkv33042LKXEprom& read = *bench.device.Eprom();
    QVERIFY(read.ExtendedModemInit);
    QVERIFY(read.LogModemErrors);
    QCOMPARE(read.ExtendedInitPause, 5);
    QCOMPARE(read.ModemResetDelay, 3500);
    QVERIFY(read.ModemInitArea);
    QCOMPARE(Describe(*read.ModemInitArea), expected);
    QCOMPARE(read.ModemInitArea->Variants[2].Sim, 15);
  }

  // Two controls are changed, then the dialog is cancelled. Both values in the device's image must
  // stay as the bench filled them, as the edits went to the dialog's copy.
  void cancelledModemSettingsChangeNothing() {
    TCommandsBench bench;
    AnswerModal<TModemSettingsForm>([](TModemSettingsForm* dialog) {
      dialog->SecondChannelCB->click();
      dialog->TechIsLowCB->setChecked(true);
      dialog->CancelButton->click();
    });
    bench.form.Action("ModemSettingsAction")->trigger();
    QCOMPARE(bench.device.Eprom()->ModemChannels, 0);
    QVERIFY(!bench.device.Eprom()->TechLevelLow);
  }

  void analysisProgramIsLoadedAndWritten() {
    TCommandsBench bench;
    const std::string codeFile = bench.dir.File("program.cod");
    std::string code;
    // The bytes step by 7 modulo 256: 0, 7, 14, and at k = 37 the value 259 wraps to 3. As 7 is
    // odd, the first 256 bytes contain each byte value once, zero included, so a transfer that
    // stopped at or altered some value would show.
    for (int k = 0; k < 500; ++k) code += static_cast<char>(k * 7);
    QVERIFY(WriteFileAtomic(codeFile, code));

    // Loaded and then closed without OK: the image keeps its descriptor.
    const TProgrammDesc before = bench.device.Eprom()->ProgramDesc;
    AnswerModal<TPAASForm>([codeFile](TPAASForm* dialog) {
      // The hook stands in for the file selection dialog, which would otherwise wait for a user.
      dialog->AskCodeFile = [codeFile] { return QString::fromStdString(codeFile); };
      dialog->LoadCodeButton->click();
      QCOMPARE(dialog->ProgSizeLabel->text(), QString("500"));
      dialog->reject();
    });
    bench.form.Action("PAASAction")->trigger();
    QVERIFY(bench.device.Eprom()->ProgramDesc == before);

    AnswerModal<TPAASForm>([codeFile](TPAASForm* dialog) {
      dialog->AskCodeFile = [codeFile] { return QString::fromStdString(codeFile); };
      dialog->LoadCodeButton->click();
      dialog->MemTypeComboBox->setCurrentIndex(2);  // EPROM
      dialog->CodeAddrRxSpinEdit->setValue(0xC000);
      dialog->RegAddrRxSpinEdit->setValue(0x1000);
      dialog->CounterAddrRxSpinEdit->setValue(0x1200);
      dialog->AutoStartCheckBox->setChecked(true);
      dialog->OkButton->click();
    });
    bench.form.Action("PAASAction")->trigger();
    const TProgrammDesc& p = bench.device.Eprom()->ProgramDesc;
    QCOMPARE(p.MemoryKind, 2);
    QCOMPARE(p.ProgramAddress, 0xC000);
    QCOMPARE(p.ProgramSize, 500);
    QVERIFY(p.AutoStart);

    WriteCommand(bench.context, bench.suite, false);
    QVERIFY2(bench.Texts().empty(), bench.Texts().empty() ? "" : bench.Texts().front().c_str());
    // The check goes to the simulated controller's memory, not to the image. 500 bytes from C000
    // are the addresses C000 to C1F3.
    QCOMPARE(bench.sim.ReadMemory(sim::TSimMemory::Config, 0xC000, 500), code);
  }
};

QTEST_MAIN(TModemCommandsSimTest)
#include "modem_commands_sim_test.moc"
