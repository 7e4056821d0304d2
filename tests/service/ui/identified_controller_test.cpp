// Which controller the firmware update, the coprocessor's write and its type
// detection go to, through their windows, against the simulated controller
// with its boot loader and coprocessor: configuration 4660 open, and behind
// the link its own controller, controller 777, a 3304.2LK or a controller of
// another generation, each left in technological mode or in work mode.
// Nothing that changes a controller goes to one the user did not mean; the
// one meant is named before it is changed, the journal names the controller
// the update went to, and the panel names the controller last identified.
#include <QLabel>
#include <QLineEdit>
#include <QCheckBox>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/suite_link.h"
#include "app/ui/service_window_bench.h"
#include "common/file_io.h"
#include "controller/ui/transaction_pump.h"
#include "service/lk_updater.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/update_form.h"
#include "sim/sim_avr.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_service.h"

namespace identified {

constexpr uint16_t kOwn = 4660;

class TJournal : public TNoSuite {
 public:
  void WriteJournal(const std::string& Text) override { Lines.push_back(Text); }
  std::vector<std::string> Lines;
};

enum class TBehind { Own, OwnUnderNoConfiguration, Other, LK, OtherGeneration };

struct TBehindCase {
  const char* Name;
  TBehind Kind;
  uint16_t Serial;      // the controller's number
  const char* Version;  // as it gives it
  const char* Said;     // in the refusal; nullptr: its own, not refused
};

const TBehindCase kBehind[] = {
    {"its own controller", TBehind::Own, kOwn, "26.01a", nullptr},
    {"its own controller, configuration of no controller", TBehind::OwnUnderNoConfiguration, kOwn, "26.01a", nullptr},
    {"controller 777", TBehind::Other, 777, "26.01a",
     "к порту подключён регистратор N 777, а открыта конфигурация регистратора N 4660"},
    {"a 3304.2LK", TBehind::LK, kOwn, "24.16", "К порту подключён регистратор 3304.2LK (версия 24.16)"},
    {"another generation", TBehind::OtherGeneration, kOwn, "22.10X", "версии «22.10X»"},
};

std::string Bytes(size_t Size, unsigned Seed) {
  std::string bytes(Size, '\0');
  std::mt19937 random(Seed);
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

// Configuration 4660 open (or one of no controller), the controller of Case
// behind the link, in technological mode when asked, with its boot loader
// and its coprocessor.
struct TBench {
  TBench(const TBehindCase& Case, bool Technological) : technological(Technological) {
    loader = std::make_shared<sim::TSimBootLoaderState>();
    loader->AnswerSwitch = true;
    sim::RegisterBootLoader(b.Sim, loader);
    b.Device.GetEprom()->SerialNumber = Case.Kind == TBehind::OwnUnderNoConfiguration ? 0 : kOwn;
    b.Sim.ReplaceController(Case.Serial, b.Sim.ReadMemory(sim::TSimMemory::Config, 0,
                                                          b.Sim.MemorySize(sim::TSimMemory::Config)));
    {
      std::lock_guard lock(b.Controller.Service->Mutex);
      b.Controller.Service->Version = Case.Version;
    }
    b.Sim.SetVersionText(Case.Version);
    if (Technological) {
      b.Device.EnterServiceMode(Case.Serial);
      b.Device.SetResult(0, "OK");
    }
    firmware = Bytes(kFirmwareImageSize, 3);
    firmwareFile = b.Dir.File("lk.fw");
    WriteFileAtomic(firmwareFile, firmware + "26");
    program = Bytes(1000, 5);
    programFile = b.Dir.File("coprocessor.bin");
    WriteFileAtomic(programFile, program);
    b.Sim.ClearRequests();
  }
  int Sent(uint8_t Code) const {
    int n = 0;
    for (const auto& r : b.Sim.Requests()) n += r.Code() == Code;
    return n;
  }
  // Every request that changes the firmware, the coprocessor or the mode.
  int ChangingSent() const {
    int n = 0;
    for (const auto& r : b.Sim.Requests()) {
      const uint8_t code = r.Code();
      n += (code >= 0xE0 && code <= 0xE5 && code != 0xE4) || code == 0xF8 || code == 0xC0 || code == 0xC2 ||
           code == 0xC3 || code == 0xC7 || code == 0x1B || code == 0x1C || code == 0x99 || r.Text;
    }
    return n;
  }
  std::string Firmware() const {
    std::lock_guard lock(loader->Mutex);
    return loader->Firmware;
  }
  bool CoprocessorUntouched() const {
    std::lock_guard lock(b.Controller.Avr->Mutex);
    return b.Controller.Avr->Erases == 0 && !b.Controller.Avr->Locked && !b.Controller.Avr->Programming;
  }
  bool CoprocessorHoldsTheProgram() const {
    std::lock_guard lock(b.Controller.Avr->Mutex);
    return b.Controller.Avr->Flash.compare(0, program.size(), program) == 0 && b.Controller.Avr->Locked;
  }

  // The shell knows the mode the controller was left in.
  TServiceModeState State() const { return {technological, b.Sim.SerialNumber()}; }

  bool technological;
  uitest::TSimLKX b;
  std::shared_ptr<sim::TSimBootLoaderState> loader;
  TJournal journal;
  std::string firmware, firmwareFile, program, programFile;
};

enum class TCommand { Update, CoprocessorWrite, CoprocessorType };

void Run(TBench& B, TCommand Command) {
  switch (Command) {
    case TCommand::Update: {
      TUpdateForm form(B.b.Context, B.journal);
      form.AskFileName = [&B](const QString&) { return QString::fromStdString(B.firmwareFile); };
      form.SelectFileButton->click();
      form.Updater().Pause = [](int) {};
      form.CodeEdit->setText(QStringLiteral("00120034"));
      form.UpdateButton->click();
      // The controller updated was named in the window before its loader took over.
      if (!B.journal.Lines.empty()) {
        const auto* label = form.findChild<QLabel*>(QStringLiteral("ControllerLabel"));
        QVERIFY(label != nullptr);
        QCOMPARE(label->text(), QStringLiteral("Регистратор N %1").arg(B.b.Sim.SerialNumber()));
      }
      break;
    }
    case TCommand::CoprocessorWrite: {
      TAVRWritingForm form(B.b.Context);
      form.ServiceState = [&B] { return B.State(); };
      form.AskFileName = [&B](const QString&) { return QString::fromStdString(B.programFile); };
      form.WriteAVRButton->click();
      break;
    }
    case TCommand::CoprocessorType: {
      TAVRWritingForm form(B.b.Context);
      form.ServiceState = [&B] { return B.State(); };
      form.GetAVRTypeButton->click();
      break;
    }
  }
}

}  // namespace identified

class IdentifiedControllerTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  // Every command against every controller behind the link, in either mode:
  // the controller it did not mean gets nothing that changes it and is
  // refused by the command's name in the words of the other commands; the
  // one it meant is updated or written, and the journal names it.
  void EachCommandChangesOnlyTheControllerMeant() {
    struct TCommandCase {
      const char* Name;
      identified::TCommand Command;
      const char* Refused;
    };
    const TCommandCase commands[] = {
        {"«Обновить ПО»", identified::TCommand::Update, "Обновление ПО не выполнено: "},
        {"coprocessor «Записать»", identified::TCommand::CoprocessorWrite, "Программа сопроцессора не записана: "},
        {"«Определить тип»", identified::TCommand::CoprocessorType, "Тип сопроцессора не определён: "},
    };
    for (const TCommandCase& command : commands) {
      for (const identified::TBehindCase& behind : identified::kBehind) {
        for (const bool technological : {true, false}) {
          const std::string what = std::string(command.Name) + ", " + behind.Name +
                                   (technological ? ", technological mode" : ", work mode");
          const char* trace = what.c_str();
          identified::TBench bench(behind, technological);
          identified::Run(bench, command.Command);
          const auto& shown = bench.b.Ui.Shown;
          std::string said;
          for (const auto& m : shown) said += m.Text + "\n";
          // The panel names the controller that answered, with its own version.
          QVERIFY2(bench.b.Context.Connected.Known, trace);
          QVERIFY2(bench.b.Context.Connected.Serial == behind.Serial, trace);
          QVERIFY2(bench.b.Context.Connected.Version == behind.Version, trace);
          const bool own = behind.Said == nullptr;
          if (!own) {
            QVERIFY2(bench.ChangingSent() == 0, trace);
            QVERIFY2(bench.Firmware() == std::string(kFirmwareImageSize, '\xFF'), trace);
            QVERIFY2(bench.CoprocessorUntouched(), trace);
            QVERIFY2(bench.journal.Lines.empty(), trace);
            QVERIFY2(bench.b.Sim.ServiceMode() == technological, trace);
            // The update leaves a controller of a board its file does not
            // fit to the file's check; every other refusal names it.
            const bool byFile =
                command.Command == identified::TCommand::Update && behind.Kind != identified::TBehind::Other;
            const std::string expected = byFile ? "Непоходящая версия файла" : behind.Said;
            QVERIFY2(shown.size() == 1, (what + ": " + said).c_str());
            QVERIFY2(shown[0].Text.find(expected) != std::string::npos, (what + ": " + said).c_str());
            if (!byFile) QVERIFY2(shown[0].Text.rfind(command.Refused, 0) == 0, (what + ": " + said).c_str());
            continue;
          }
          switch (command.Command) {
            case identified::TCommand::Update: {
              QVERIFY2(bench.Firmware() == bench.firmware, (what + ": " + said).c_str());
              const std::vector<std::string> journal = {
                  "Обновление кода регистратора №4660 c кодом 00001234, начиная с блока №0",
                  "Обновление кода регистратора №4660 завершено успешно"};
              QVERIFY2(bench.journal.Lines == journal, trace);
              break;
            }
            case identified::TCommand::CoprocessorWrite:
              // Outside technological mode the controller itself refuses it.
              if (technological)
                QVERIFY2(bench.CoprocessorHoldsTheProgram(), (what + ": " + said).c_str());
              else
                QVERIFY2(bench.CoprocessorUntouched() && said.find("в данном режиме") != std::string::npos,
                         (what + ": " + said).c_str());
              QVERIFY2(bench.Sent(0x1B) == 0, trace);
              break;
            case identified::TCommand::CoprocessorType:
              QVERIFY2(bench.b.Sim.ServiceMode(), (what + ": " + said).c_str());
              QVERIFY2(bench.Sent(0x1B) == (technological ? 0 : 1), trace);
              QVERIFY2(shown.empty(), (what + ": " + said).c_str());
              break;
          }
        }
      }
    }
  }

  // A run cut at block 37 leaves the loader waiting; the resumed run, which
  // talks to the loader and cannot ask the controller, keeps the number its
  // first run identified, in the window that ran it and in the one a program
  // started again opens.
  void AResumedUpdateKeepsTheNumberItsFirstRunIdentified() {
    for (const bool again : {false, true}) {
      identified::TBench bench(identified::kBehind[1], false);  // under a configuration of no controller
      {
        std::lock_guard lock(bench.loader->Mutex);
        bench.loader->RefuseBlock = 37;
      }
      auto form = std::make_unique<TUpdateForm>(bench.b.Context, bench.journal);
      form->AskFileName = [&bench](const QString&) { return QString::fromStdString(bench.firmwareFile); };
      form->SelectFileButton->click();
      form->Updater().Pause = [](int) {};
      form->CodeEdit->setText(QStringLiteral("00120034"));
      form->UpdateButton->click();
      QVERIFY(form->ContinueCB->isChecked());
      QCOMPARE(bench.journal.Lines.back(), std::string("Обновление кода регистратора №4660 прервано на блоке 37"));
      {
        std::lock_guard lock(bench.loader->Mutex);
        bench.loader->RefuseBlock = -1;
      }
      if (again) {
        form = std::make_unique<TUpdateForm>(bench.b.Context, bench.journal);
        form->Updater().Pause = [](int) {};
        form->ContinueCB->setChecked(true);
      }
      QCOMPARE(form->SE_BlockNum->value(), 37);
      bench.b.Ui.Shown.clear();
      form->UpdateButton->click();
      QCOMPARE(bench.Firmware(), bench.firmware);
      QCOMPARE(bench.journal.Lines.back(), std::string("Обновление кода регистратора №4660 завершено успешно"));
      const auto* label = form->findChild<QLabel*>(QStringLiteral("ControllerLabel"));
      QVERIFY(label != nullptr);
      QCOMPARE(label->text(), QStringLiteral("Регистратор N 4660"));
    }
  }
};

QTEST_MAIN(IdentifiedControllerTest)
#include "identified_controller_test.moc"
