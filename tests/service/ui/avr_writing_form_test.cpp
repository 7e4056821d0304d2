// The coprocessor programming window against the simulated controller and its
// AVR: the file choice before a write, a whole write, the files and
// processors refused, the controller outside technological mode, type and
// version in and outside technological mode, the coprocessor switch, and the
// window reached from the main window's command.
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QtTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/service_window_bench.h"
#include "common/file_io.h"
#include "controller/ui/transaction_pump.h"
#include "link/socket_port.h"
#include "service/ui/avr_writing_form.h"
#include "service/ui/service_commands.h"
#include "app/port_advice.h"
#include "sim/sim_avr.h"
#include "sim/sim_binary_framing.h"

namespace {

// The window on the bench, with the shell's technological-mode state kept here.
struct TAvrWindow {
  explicit TAvrWindow(uitest::TSimLKX& Bench) : form(Bench.Context) {
    // The number the controller goes by, where it keeps it.
    const uint16_t serial = Bench.Sim.SerialNumber();
    Bench.Sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                          std::string{static_cast<char>(serial & 0xFF), static_cast<char>(serial >> 8)});
    // The panel already names it, with its version: only a change of mode refreshes it.
    Bench.Context.Connected = {true, serial, 0, "26.01a"};
    form.ServiceState = [this] { return state; };
    form.TakeServiceState = [this](const TServiceModeState& State) {
      state = State;
      ++taken;
    };
    Bench.Context.RefreshDeviceInfo = [this] { ++refreshed; };
  }
  TAVRWritingForm form;
  TServiceModeState state;
  int taken = 0;
  int refreshed = 0;
};

int Count(const sim::TOkvSimulator& Sim, uint8_t Code) {
  int n = 0;
  for (const auto& r : Sim.Requests()) n += r.Code() == Code && !r.Text;
  return n;
}

std::string Program(size_t Size) {
  std::string bytes(Size, '\0');
  std::mt19937 random(5);
  for (auto& c : bytes) c = static_cast<char>(random());
  return bytes;
}

}  // namespace

class AVRWritingFormTest : public QObject {
  Q_OBJECT

 private:
  static void EnterTechnologicalMode(uitest::TSimLKX& Bench) {
    Bench.Device.GetEprom()->SerialNumber = Bench.Sim.SerialNumber();
    QVERIFY(Bench.Device.EnterServiceMode());
    Bench.Sim.ClearRequests();
  }

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void WriteAsksForTheFileFirst() {
    uitest::TSimLKX bench;
    EnterTechnologicalMode(bench);
    TAvrWindow w(bench);
    QCOMPARE(w.form.windowTitle(), QStringLiteral("Загрузка программы сопроцессора"));
    QCOMPARE(w.form.AVRTypeLabel->text(), QStringLiteral("?"));
    QVERIFY(w.form.Copr1RB->isChecked());
    QVERIFY(!w.form.Copr1RB->isEnabled() && !w.form.Copr2RB->isEnabled() && !w.form.Copr3RB->isEnabled());
    int asked = 0;
    w.form.AskFileName = [&asked](const QString&) {
      ++asked;
      return QString();
    };
    w.form.WriteAVRButton->click();
    QCOMPARE(asked, 1);
    QVERIFY(bench.Sim.Requests().empty());
    QVERIFY(bench.Ui.Shown.empty());
    QVERIFY(w.form.AVRBINFileNameEdit->text().isEmpty());

    // Chosen: the program goes to the coprocessor, and success shows nothing.
    const std::string program = Program(1000);
    const std::string file = bench.Dir.File("coprocessor.bin");
    QVERIFY(WriteFileAtomic(file, program));
    w.form.AskFileName = [&](const QString&) { return QString::fromStdString(file); };
    w.form.WriteAVRButton->click();
    QCOMPARE(w.form.AVRBINFileNameEdit->text(), QString::fromStdString(file));
    QVERIFY(bench.Ui.Shown.empty());
    {
      std::lock_guard lock(bench.Controller.Avr->Mutex);
      QVERIFY(bench.Controller.Avr->Flash.substr(0, program.size()) == program);
      QVERIFY(bench.Controller.Avr->Locked);
      QVERIFY(!bench.Controller.Avr->Programming);
    }
    QCOMPARE(Count(bench.Sim, 0x1B), 0);  // the write never enters technological mode itself

    // The next window offers the same file.
    w.form.accept();
    TAVRWritingForm again(bench.Context);
    QCOMPARE(again.AVRBINFileNameEdit->text(), QString::fromStdString(file));
  }

  void RefusalsAndFailuresAreShown() {
    struct TCase {
      const char* What;
      size_t FileBytes;  // 0: an empty file
      bool Technological;
      std::string Signature;
      QString Text;  // what the one message says (contains)
      QString Caption;
    };
    const std::vector<TCase> cases = {
        {"unknown processor", 100, true, std::string("\x1E\x95\x02", 3), "Неизвестный процессор", ""},
        {"too large", 16385, true, std::string("\x1E\x94\x03", 3), "больше памяти программ ATmega16", "Ошибка"},
        {"empty file", 0, true, std::string("\x1E\x94\x03", 3), "пуст", "Ошибка"},
        {"outside technological mode", 100, false, std::string("\x1E\x94\x03", 3),
         "невозможно выполнить команду в данном режиме", "Ошибка"},
    };
    for (const TCase& c : cases) {
      uitest::TSimLKX bench;
      if (c.Technological) EnterTechnologicalMode(bench);
      {
        std::lock_guard lock(bench.Controller.Avr->Mutex);
        bench.Controller.Avr->SetProcessor(c.Signature, 16384);
      }
      TAvrWindow w(bench);
      const std::string file = bench.Dir.File("p.bin");
      QVERIFY(WriteFileAtomic(file, Program(c.FileBytes)));
      w.form.AskFileName = [&](const QString&) { return QString::fromStdString(file); };
      w.form.SelectFileButton->click();
      w.form.WriteAVRButton->click();
      QVERIFY2(bench.Ui.Shown.size() == 1, c.What);
      QVERIFY2(QString::fromStdString(bench.Ui.Shown[0].Text).contains(c.Text), bench.Ui.Shown[0].Text.c_str());
      QCOMPARE(QString::fromStdString(bench.Ui.Shown[0].Caption), c.Caption);
      std::lock_guard lock(bench.Controller.Avr->Mutex);
      QCOMPARE(bench.Controller.Avr->Erases, 0);
    }
  }

  // A write that ends after the erase with pages still to go, stopped by
  // the user or refused by the coprocessor: a box says where it stopped and
  // what to do, the version of the erased program is no longer shown, and
  // doing what the box says writes the whole program.
  void AWriteCutAfterTheEraseSaysSoAndTheErasedVersionGoes() {
    for (const bool stopped : {true, false}) {
      uitest::TSimLKX bench;
      EnterTechnologicalMode(bench);
      TAvrWindow w(bench);
      const std::string program = Program(96 * 128);  // 96 pages of an ATmega16
      const std::string file = bench.Dir.File("coprocessor.bin");
      QVERIFY(WriteFileAtomic(file, program));
      w.form.AVRBINFileNameEdit->setText(QString::fromStdString(file));
      w.form.GetAVRSignButton->click();
      QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("2.07"));
      if (stopped) {
        // Page 58 is not answered at once the first time: "Прервать" is
        // pressed while the program waits for it.
        auto page = bench.Sim.Handler(0xC3);
        auto held = std::make_shared<bool>(false);
        bench.Sim.RegisterCommand(0xC3, [page, held](sim::TOkvSimulator& S, const sim::TSimRequest& R) {
          const bool whole = R.Command.size() >= 3;
          const int address = whole ? static_cast<uint8_t>(R.Command[1]) | static_cast<uint8_t>(R.Command[2]) << 8 : -1;
          if (address == 57 * 128 && !*held) {
            *held = true;
            return sim::TSimReply{0, {}, true};
          }
          return page(S, R);
        });
        SetTransactionPumpHook([&bench] {
          if (Count(bench.Sim, 0xC3) >= 58) bench.Device.Abort();
        });
      } else {
        bench.Controller.Avr->RefusePageAt = 57 * 128;
      }
      w.form.WriteAVRButton->click();
      SetTransactionPumpHook({});
      QCOMPARE(bench.Ui.Shown.size(), size_t{1});
      const std::string text = bench.Ui.Shown[0].Text;
      QCOMPARE(QString::fromStdString(bench.Ui.Shown[0].Caption),
               stopped ? QStringLiteral("Загрузка программы сопроцессора") : QStringLiteral("Ошибка"));
      const std::string said = "(записано страниц: ";
      const size_t at = text.find(said);
      QVERIFY2(at != std::string::npos, text.c_str());
      const int written = std::stoi(text.substr(at + said.size()));
      // What happened leads, before any words of the controller's.
      QVERIFY2(text.rfind("Запись программы сопроцессора прервана на странице №" + std::to_string(written + 1) +
                              " из 96",
                          0) == 0,
               text.c_str());
      QVERIFY2(text.find("сопроцессор стёрт") != std::string::npos, text.c_str());
      QCOMPARE(written, 57);
      {
        std::lock_guard lock(bench.Controller.Avr->Mutex);
        const size_t bytes = static_cast<size_t>(written) * 128;
        QVERIFY(bench.Controller.Avr->Flash.substr(0, bytes) == program.substr(0, bytes));
        QVERIFY(bench.Controller.Avr->Flash.substr(bytes + 128, 128) == std::string(128, '\xFF'));
        QVERIFY(!bench.Controller.Avr->Locked);
        bench.Controller.Avr->RefusePageAt = -1;
      }
      QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("?"));

      // "Записать" again, as the box says.
      QVERIFY(text.find("нажмите \"Записать\"") != std::string::npos);
      bench.Ui.Shown.clear();
      w.form.WriteAVRButton->click();
      QVERIFY(bench.Ui.Shown.empty());
      std::lock_guard lock(bench.Controller.Avr->Mutex);
      QVERIFY(bench.Controller.Avr->Flash.substr(0, program.size()) == program);
      QVERIFY(bench.Controller.Avr->Locked);
    }
  }

  // "Прервать" while the coprocessor erases ("Стирание AVR"): the erase went
  // out and was done, its answer is not in. The erase counts as done: the box
  // says the coprocessor is probably erased, programming was switched off (the
  // only command after the Stop), the erased program's version is no longer
  // shown, and "Записать", as the box says, writes the whole program.
  void AStopDuringTheEraseSaysTheCoprocessorMayBeErased() {
    uitest::TSimLKX bench;
    EnterTechnologicalMode(bench);
    TAvrWindow w(bench);
    w.state = {true, 77};
    const std::string program = Program(96 * 128);
    const std::string file = bench.Dir.File("coprocessor.bin");
    QVERIFY(WriteFileAtomic(file, program));
    w.form.AVRBINFileNameEdit->setText(QString::fromStdString(file));
    w.form.GetAVRTypeButton->click();
    QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("2.07"));
    auto erase = bench.Sim.Handler(0xC2);
    auto held = std::make_shared<bool>(false);
    bench.Sim.RegisterCommand(0xC2, [erase, held](sim::TOkvSimulator& S, const sim::TSimRequest& R) {
      const sim::TSimReply done = erase(S, R);
      if (*held) return done;
      *held = true;
      return sim::TSimReply{0, {}, true};
    });
    // One press: the command after it, switching programming off, runs its course.
    bool pressed = false;
    SetTransactionPumpHook([&bench, &pressed] {
      if (!pressed && Count(bench.Sim, 0xC2) >= 1) {
        pressed = true;
        bench.Device.Abort();
      }
    });
    bench.Ui.Shown.clear();
    const size_t before = bench.Sim.Requests().size();
    w.form.WriteAVRButton->click();
    SetTransactionPumpHook({});
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    const std::string text = bench.Ui.Shown[0].Text;
    QCOMPARE(QString::fromStdString(bench.Ui.Shown[0].Caption), QStringLiteral("Загрузка программы сопроцессора"));
    QVERIFY2(text.find("прервана при стирании") != std::string::npos, text.c_str());
    QVERIFY2(text.find("вероятно, стёрт") != std::string::npos, text.c_str());
    QVERIFY2(text.find("Программирование сопроцессора выключено.") != std::string::npos, text.c_str());
    QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("?"));
    // The controller identified, then after the erase only programming off, which the box names.
    std::vector<uint8_t> codes;
    const auto requests = bench.Sim.Requests();
    for (size_t k = before; k < requests.size(); ++k) codes.push_back(requests[k].Code());
    QVERIFY((codes == std::vector<uint8_t>{0x0A, 0x09, 0xC0, 0xC1, 0xC2, 0xC5}));
    {
      std::lock_guard lock(bench.Controller.Avr->Mutex);
      QCOMPARE(bench.Controller.Avr->Erases, 1);
    }

    // "Записать" again, as the box says.
    QVERIFY(text.find("нажмите \"Записать\"") != std::string::npos);
    bench.Ui.Shown.clear();
    w.form.WriteAVRButton->click();
    QVERIFY(bench.Ui.Shown.empty());
    std::lock_guard lock(bench.Controller.Avr->Mutex);
    QVERIFY(bench.Controller.Avr->Flash.substr(0, program.size()) == program);
    QVERIFY(bench.Controller.Avr->Locked);
  }

  // The controller closes the link while the erase is answered, or at the
  // first page, in either framing: the box says the port is closed and how
  // to open it before writing again (nothing goes out meanwhile), and its
  // advice, done as written, writes the whole program.
  void ALinkCutAtTheEraseSaysThePortIsClosedAndHowToWriteAgain() {
    for (const bool binary : {false, true}) {
      for (const uint8_t cutOn : {uint8_t{0xC2}, uint8_t{0xC3}}) {
        const QString name = QStringLiteral("%1, cut on %2").arg(binary ? "binary" : "ASCII").arg(cutOn, 0, 16);
        uitest::TSimLKX bench(true);
        if (binary) {
          bench.Device.SetBinaryProtocol(true);
          bench.Sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
        }
        EnterTechnologicalMode(bench);
        TAvrWindow w(bench);
        const std::string program = Program(96 * 128);
        const std::string file = bench.Dir.File("coprocessor.bin");
        QVERIFY(WriteFileAtomic(file, program));
        w.form.AVRBINFileNameEdit->setText(QString::fromStdString(file));
        // The erase is done and the link closed before its answer; the
        // first page closes the link instead of being written.
        auto handler = bench.Sim.Handler(cutOn);
        auto cut = std::make_shared<bool>(false);
        bench.Sim.RegisterCommand(cutOn, [handler, cut, cutOn](sim::TOkvSimulator& S, const sim::TSimRequest& R) {
          if (*cut) return handler(S, R);
          *cut = true;
          if (cutOn == 0xC2) handler(S, R);
          S.CloseChannel();
          return sim::TSimReply{0, {}, true};
        });
        w.form.WriteAVRButton->click();
        QVERIFY2(bench.Ui.Shown.size() == 1, qPrintable(name));
        const std::string text = bench.Ui.Shown[0].Text;
        QVERIFY2(!bench.Port.Active(), qPrintable(name));
        QVERIFY2(text.find("порт закрыт") != std::string::npos, text.c_str());
        // One piece of advice, the one that can be followed from the modal
        // window, and the box opens with what happened.
        QVERIFY2(text.rfind("Запись программы сопроцессора прервана", 0) == 0, text.c_str());
        QVERIFY2(text.find("закройте окно «Загрузка программы сопроцессора», " + std::string(kOpenPortAdvice)) !=
                     std::string::npos,
                 text.c_str());
        QVERIFY2(text.find(kOpenPortAdvice) == text.rfind(kOpenPortAdvice), text.c_str());
        QVERIFY2(text.find("Запишите программу снова") == std::string::npos, text.c_str());
        QVERIFY2(text.find(cutOn == 0xC2 ? "вероятно, стёрт" : "записано страниц: 0") != std::string::npos, text.c_str());
        // Nothing went out after the cut.
        const auto requests = bench.Sim.Requests();
        QVERIFY2(!requests.empty() && requests.back().Code() == cutOn, qPrintable(name));

        // The advice, as written: the port opened, then "Записать".
        QVERIFY2(text.find("нажмите \"Записать\"") != std::string::npos, text.c_str());
        bench.Port.SetActive(true);
        QVERIFY(bench.Port.Active());
        bench.Ui.Shown.clear();
        w.form.WriteAVRButton->click();
        std::lock_guard lock(bench.Controller.Avr->Mutex);
        QVERIFY2(bench.Controller.Avr->Flash.substr(0, program.size()) == program, qPrintable(name));
        // The binary framing cannot carry the lock command, which is said.
        QCOMPARE(bench.Controller.Avr->Locked, !binary);
        QCOMPARE(bench.Ui.Shown.size(), size_t{binary ? 1u : 0u});
      }
    }
  }

  void TypeInTechnologicalModeSendsNoServiceCommand() {
    uitest::TSimLKX bench;
    EnterTechnologicalMode(bench);
    TAvrWindow w(bench);
    w.state = {true, 77};
    w.form.GetAVRTypeButton->click();
    QCOMPARE(Count(bench.Sim, 0x1B), 0);
    QCOMPARE(w.form.AVRTypeLabel->text(), QStringLiteral("ATmega16"));
    QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("2.07"));
    QCOMPARE(w.state.ServiceModeSerial, bench.Device.GetEprom()->SerialNumber);
    QCOMPARE(bench.Device.WorkMode, 1);
    QCOMPARE(w.refreshed, 0);
    QVERIFY(bench.Ui.Shown.empty());
  }

  void TypeOutsideTechnologicalModeEntersIt() {
    uitest::TSimLKX bench;
    bench.Device.GetEprom()->SerialNumber = bench.Sim.SerialNumber();
    TAvrWindow w(bench);
    w.form.GetAVRTypeButton->click();
    QCOMPARE(Count(bench.Sim, 0x1B), 1);
    QVERIFY(bench.Sim.ServiceMode());
    QVERIFY(w.state.InServiceMode);
    QCOMPARE(w.state.ServiceModeSerial, bench.Sim.SerialNumber());
    QCOMPARE(w.refreshed, 1);
    QCOMPARE(w.form.AVRTypeLabel->text(), QStringLiteral("ATmega16"));

    // Refused: the flag stays off, the labels say "?" and the refusal is shown.
    uitest::TSimLKX refused;
    refused.Device.GetEprom()->SerialNumber = 1;  // not the controller's
    TAvrWindow r(refused);
    r.form.GetAVRTypeButton->click();
    QVERIFY(!r.state.InServiceMode);
    QCOMPARE(r.taken, 0);
    QCOMPARE(r.refreshed, 0);
    QCOMPARE(r.form.AVRTypeLabel->text(), QStringLiteral("?"));
    QCOMPARE(Count(refused.Sim, 0xC0), 0);
    QCOMPARE(refused.Ui.Shown.size(), size_t{1});
    QCOMPARE(refused.Ui.Shown[0].Caption, std::string("Ошибка"));
  }

  // Before any configuration is read (its number 0), identifying the type
  // enters technological mode under the number the controller answers with.
  void TypeBeforeAReadGoesUnderTheControllersNumber() {
    uitest::TSimLKX bench;
    bench.Device.GetEprom()->SerialNumber = 0;
    TAvrWindow w(bench);
    w.form.GetAVRTypeButton->click();
    QCOMPARE(Count(bench.Sim, 0x1B), 1);
    QVERIFY(bench.Sim.ServiceMode());
    QCOMPARE(w.state.ServiceModeSerial, bench.Sim.SerialNumber());
    QCOMPARE(w.form.AVRTypeLabel->text(), QStringLiteral("ATmega16"));
    QVERIFY(bench.Ui.Shown.empty());
  }

  void SignatureButtonReadsTheVersionOnly() {
    uitest::TSimLKX bench;
    TAvrWindow w(bench);
    {
      std::lock_guard lock(bench.Controller.Avr->Mutex);
      bench.Controller.Avr->Version = "AVR 3.1";
    }
    w.form.GetAVRSignButton->click();
    QCOMPARE(w.form.AVRVersionEdit->text(), QStringLiteral("AVR 3.1"));
    QCOMPARE(static_cast<int>(bench.Sim.Requests().size()), Count(bench.Sim, 0xC8) + Count(bench.Sim, 0xFF));
  }

  void CoprocessorSwitch() {
    uitest::TSimLKX bench;
    TAvrWindow w(bench);
    w.form.Copr3RB->setChecked(true);
    QVERIFY(w.form.SwithCoprocessor());
    QCOMPARE(bench.Sim.Requests().back().CommandHex, std::string("CB02"));
    bench.Sim.RegisterCommand(0xCB, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{1, {}, false};
    });
    QVERIFY(!w.form.SwithCoprocessor());
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(bench.Ui.Shown[0].Text, std::string("В данном регистраторе переключение сопроцессоров не поддерживается"));
  }

  void MainWindowCommandKeepsOneWindowAndShowsTheMode() {
    dialogtest::TTempDir dir;
    dialogtest::TRecordingUi ui;
    TAppContext context(dir.File("key"));
    context.SettingsFile = dir.File("tunedesk.ini");
    context.ExpertMode = true;
    sim::TOkvSimulator simulator;
    const auto controller = sim::RegisterLKXController(simulator);
    {
      TMainForm form(context);
      context.SetCurrentDevice(&form.Okv33042LKX());
      simulator.SetSerialNumber(form.Okv33042LKX().Eprom()->SerialNumber);
      form.CommPort().Settings().SetPortName(simulator.StartPty());
      form.HooksChanged();
      InstallServiceCommands(form, context);
      form.Prepare(false, false);
      form.PortActiveItemClick();
      QTRY_VERIFY(form.CommPort().Active());
      form.Okv33042LKX().SetDeviceId(simulator.Address());
      QAction* action = form.Action("WriteAVRAction");
      QVERIFY(action->isEnabled());
      QCOMPARE(action->shortcut(), QKeySequence(QStringLiteral("Ctrl+Alt+V")));

      TAVRWritingForm* first = nullptr;
      dialogtest::AnswerModal<TAVRWritingForm>([&first](TAVRWritingForm* window) {
        first = window;
        window->GetAVRTypeButton->click();
        window->reject();
      });
      action->trigger();
      QVERIFY(first != nullptr);
      QCOMPARE(first->AVRTypeLabel->text(), QStringLiteral("ATmega16"));
      QVERIFY(ui.Shown.empty());
      QVERIFY(form.InServiceMode);
      QVERIFY(!form.WorkModeLabel()->isHidden());
      TAVRWritingForm* second = nullptr;
      dialogtest::AnswerModal<TAVRWritingForm>([&second](TAVRWritingForm* window) {
        second = window;
        window->reject();
      });
      action->trigger();
      QCOMPARE(second, first);
      context.SetCurrentDevice(nullptr);
    }
  }
};

QTEST_MAIN(AVRWritingFormTest)
#include "avr_writing_form_test.moc"
