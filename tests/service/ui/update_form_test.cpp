// The firmware update window against the simulated controller and its boot
// loader over a pseudo-terminal: the write code it sends or refuses, the
// journal lines of a run, the block offered after a failure, the link test
// and the resumed run.
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/port_advice.h"
#include "app/service_commands.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "link/socket_port.h"
#include "common/file_io.h"
#include "controller/sim_fixture.h"
#include "editions/okv33042_lkx.h"
#include "app/connect_controller.h"
#include "service/lk_updater.h"
#include "service/ui/update_commands.h"
#include "service/ui/update_form.h"
#include "sim/sim_binary_framing.h"
#include "sim/sim_boot_loader.h"
#include "sim/sim_lk_service.h"

namespace {

class TJournal : public TNoSuite {
 public:
  void WriteJournal(const std::string& Text) override { Lines.push_back(Text); }
  std::vector<std::string> Lines;
};

}  // namespace

class UpdateFormTest : public QObject {
  Q_OBJECT

 private:
  dialogtest::TTempDir dir_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  std::shared_ptr<sim::TSimBootLoaderState> loader_;
  std::unique_ptr<TPort> port_;
  std::unique_ptr<TOkv33042LKX> device_;
  std::unique_ptr<TAppContext> context_;
  TJournal journal_;
  std::string image_;
  std::string file_;

  std::unique_ptr<TUpdateForm> OpenForm() {
    auto form = std::make_unique<TUpdateForm>(*context_, journal_);
    form->AskFileName = [this](const QString&) { return QString::fromStdString(file_); };
    form->SelectFileButton->click();
    return form;
  }
  int Requests(uint8_t Code) const {
    int n = 0;
    for (const auto& r : sim_->Requests()) n += r.Code() == Code;
    return n;
  }
  std::string Firmware() const {
    std::lock_guard lock(loader_->Mutex);
    return loader_->Firmware;
  }

 private slots:
  void init() {
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim_->SetVersionText("24.L05");
    sim::RegisterLKServiceCommands(*sim_);
    loader_ = std::make_shared<sim::TSimBootLoaderState>();
    loader_->FirmwareBinary = true;
    sim::RegisterBootLoader(*sim_, loader_);
    sim_->SetFraming(std::make_unique<sim::TSimBinaryFraming>());
    port_ = testsim::OpenSimChannel(*sim_, testsim::TLink::Pty);
    device_ = std::make_unique<TOkv33042LKX>();
    device_->SetPort(port_.get());
    device_->SetDeviceId(1);
    device_->SetBinaryProtocol(true);
    device_->SetTimeOutMs(sim::kReplyTimeOutMs);
    device_->Transactions = 2;
    // The open configuration is the controller's own.
    device_->GetEprom()->SerialNumber = 4321;
    sim_->ReplaceController(4321, sim_->ReadMemory(sim::TSimMemory::Config, 0,
                                                   sim_->MemorySize(sim::TSimMemory::Config)));
    context_ = std::make_unique<TAppContext>(dir_.File("key"));
    context_->SettingsFile = dir_.File("tunedesk.ini");
    context_->SetCurrentDevice(device_.get());
    journal_.Lines.clear();
    image_.resize(kFirmwareImageSize);
    std::mt19937 random(11);
    for (auto& c : image_) c = static_cast<char>(random());
    file_ = dir_.File("lk.fw");
    QVERIFY(WriteFileAtomic(file_, image_ + "24"));
  }
  void cleanup() {
    context_.reset();
    device_->SetPort(nullptr);
    device_.reset();
    port_.reset();
    sim_.reset();
    ui_.reset();
  }

  void ControlsFollowTheContinueBox() {
    auto form = OpenForm();
    QCOMPARE(form->windowTitle(), QStringLiteral("Обновление ПО регистратора"));
    QCOMPARE(form->FilenameLabel->text(), QString::fromStdString(file_));
    QVERIFY(!form->TestButton->isEnabled());
    QVERIFY(!form->SE_BlockNum->isEnabled());
    form->ContinueCB->setChecked(true);
    QVERIFY(form->TestButton->isEnabled());
    QVERIFY(form->SE_BlockNum->isEnabled());
    QCOMPARE(form->SE_BlockNum->maximum(), 511);
    form->ContinueCB->setChecked(false);
    QVERIFY(!form->TestButton->isEnabled());
    // The chosen file is offered again by the next window.
    form.reset();
    file_.clear();
    auto again = std::make_unique<TUpdateForm>(*context_, journal_);
    QCOMPARE(again->FilenameLabel->text(), QString::fromStdString(dir_.File("lk.fw")));
  }

  void UnusableCodesSendNothing() {
    auto form = OpenForm();
    for (const char* typed : {"1234567", "1234567G", "FFFFFFFF", ""}) {
      ui_->Shown.clear();
      form->CodeEdit->setText(QString::fromLatin1(typed));
      form->UpdateButton->click();
      QCOMPARE(ui_->Shown.size(), size_t{1});
    }
    QVERIFY(sim_->Requests().empty());
    QVERIFY(journal_.Lines.empty());
  }

  void UpdateWritesTheJournalAndCloses() {
    auto form = OpenForm();
    form->CodeEdit->setText(QStringLiteral("FF12EE34"));  // B2 = 12, B0 = 34
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string(kUpdateDoneText));
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(Firmware(), image_);
    int switches = 0;
    for (const auto& r : sim_->Requests())
      if (r.Code() == 0xF8) {
        QCOMPARE(r.CommandHex, std::string("F81234"));
        ++switches;
      }
    QCOMPARE(switches, 1);
    const std::vector<std::string> expected = {
        "Обновление кода регистратора №4321 c кодом 00001234, начиная с блока №0",
        "Обновление кода регистратора №4321 завершено успешно"};
    QCOMPARE(journal_.Lines, expected);
  }

  void FailureOffersTheBlockAndResumes() {
    loader_->RefuseBlock = 37;
    auto form = OpenForm();
    form->CodeEdit->setText(QStringLiteral("00120034"));
    form->UpdateButton->click();
    QCOMPARE(form->result(), int(QDialog::Rejected));
    QCOMPARE(form->SE_BlockNum->value(), 37);
    QVERIFY(form->ContinueCB->isChecked());
    QCOMPARE(journal_.Lines.back(), std::string("Обновление кода регистратора №4321 прервано на блоке 37"));
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка при обновлении ПО"));

    // The loader answers the link test.
    ui_->Shown.clear();
    form->TestButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string("Код: BL-2.01"));

    loader_->RefuseBlock = -1;
    sim_->ClearRequests();
    ui_->Shown.clear();
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string(kUpdateDoneText));
    QCOMPARE(Requests(0xF8), 0);
    QCOMPARE(Requests(0xE1), 512 - 37);
    QCOMPARE(Firmware(), image_);
    QCOMPARE(journal_.Lines.back(), std::string("Обновление кода регистратора №4321 завершено успешно"));
    QCOMPARE(journal_.Lines[2], std::string("Обновление кода регистратора №4321 c кодом 00000000, начиная с блока №37"));
  }

  // The program is closed while the controller waits in its boot loader and
  // started again: the version read names the loader, and the window offers
  // the block it stopped at and finishes the update with the same file.
  void RestartedProgramFinishesTheUpdate() {
    {
      std::lock_guard lock(loader_->Mutex);
      loader_->FirmwareBinary = false;
      loader_->RefuseBlock = 300;
    }
    sim_->SetFraming(std::make_unique<sim::TSimAsciiFraming>());
    device_->SetBinaryProtocol(false);
    {
      auto form = OpenForm();
      form->CodeEdit->setText(QStringLiteral("00120034"));
      form->UpdateButton->click();
      QCOMPARE(form->SE_BlockNum->value(), 300);
    }
    {
      std::lock_guard lock(loader_->Mutex);
      QVERIFY(loader_->Active);
      loader_->RefuseBlock = -1;
    }
    // The program again: its controller, its settings.
    context_->SetCurrentDevice(nullptr);
    device_->SetPort(nullptr);
    device_ = std::make_unique<TOkv33042LKX>();
    device_->SetPort(port_.get());
    device_->SetDeviceId(1);
    device_->SetTimeOutMs(sim::kReplyTimeOutMs);
    device_->Transactions = 2;
    context_->SetCurrentDevice(device_.get());
    WatchForBootLoader(*device_, *context_);
    ui_->Shown.clear();
    QVERIFY(ConnectController(*context_, false) != 0);
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, BootLoaderWaitingText("BL-2.01", ReadInterruptedUpdate(context_->SettingsFile), false,
                                                       context_->ExpertMode) + "\r");

    auto form = std::make_unique<TUpdateForm>(*context_, journal_);
    QCOMPARE(form->FilenameLabel->text(), QString::fromStdString(file_));
    QCOMPARE(form->SE_BlockNum->value(), 300);
    form->ContinueCB->setChecked(true);
    ui_->Shown.clear();
    sim_->ClearRequests();
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string(kUpdateDoneText));
    QCOMPARE(form->result(), int(QDialog::Accepted));
    QCOMPARE(Requests(0xE1), 512 - 300);
    QCOMPARE(Firmware(), image_);
    QVERIFY(!ReadInterruptedUpdate(context_->SettingsFile).has_value());
  }

  // The port closed, as a link the controller cut leaves it: "Записать" and
  // "Тест связи" send nothing, write no journal line and say how to open the
  // port; once it is open, the same resume runs to its end.
  void AClosedPortIsSaidAndOpeningItFinishesTheUpdate() {
    {
      std::lock_guard lock(loader_->Mutex);
      loader_->Active = true;
    }
    sim_->SetFraming(std::make_unique<sim::TSimAsciiFraming>());
    auto form = OpenForm();
    form->ContinueCB->setChecked(true);
    port_->SetActive(false);
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text,
             std::string("Порт закрыт: обновление не начато. Откройте порт: закройте окно «Обновление ПО "
                         "регистратора», в «Параметры связи» (Ctrl+O) отметьте «порт активен» и нажмите "
                         "«Подтвердить». Затем снова откройте \"Обновить ПО\"."));
    form->TestButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{2});
    QCOMPARE(ui_->Shown[1].Text, UpdatePortClosedText("загрузчик не опрошен"));
    QVERIFY(sim_->Requests().empty());
    QVERIFY(journal_.Lines.empty());

    port_->SetActive(true);
    ui_->Shown.clear();
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QCOMPARE(ui_->Shown[0].Text, std::string(kUpdateDoneText));
    QCOMPARE(Firmware(), image_);
  }

  // The controller closes the line at block 54. The update's box says the
  // port closed and to open it in «Параметры связи» first; opening it there
  // says the loader waits and how to resume (it asks the loader first, and
  // nothing else); the resume, as written, finishes the update. The
  // firmware speaks either framing.
  void OpeningThePortAfterACutUpdateSaysTheLoaderWaits() {
    for (const bool binary : {false, true}) {
      ui_->Shown.clear();
      sim::TOkvSimulator sim;
      sim.SetVersionText("24.L05");
      sim::RegisterLKServiceCommands(sim);
      auto loader = std::make_shared<sim::TSimBootLoaderState>();
      loader->FirmwareBinary = binary;
      loader->AnswerSwitch = true;  // no wait for a silent switch
      loader->CloseAtBlock = 54;
      sim::RegisterBootLoader(sim, loader);
      if (binary) sim.SetFraming(std::make_unique<sim::TSimBinaryFraming>());
      TAppContext context(dir_.File("reopen.key"));
      context.SettingsFile = dir_.File(binary ? "reopen-binary.ini" : "reopen-ascii.ini");
      context.ExpertMode = true;
      TMainForm form(context);
      form.Suite = &journal_;
      TOkv33042LKX& device = form.Okv33042LKX();
      context.SetCurrentDevice(&device);
      device.SetDeviceId(1);
      device.SetBinaryProtocol(binary);
      device.SetTimeOutMs(sim::kReplyTimeOutMs);
      device.Transactions = 2;
      form.CommPort().Settings().SetPortName("127.0.0.1:" + std::to_string(sim.StartTcp()));
      // «Параметры связи», «порт активен» ticked, "Подтвердить".
      form.EditPortSettings = [&form] {
        form.CommPort().SetActive(true);
        return true;
      };
      InstallFirmwareUpdateCommand(form, context);
      QVERIFY(form.EditPortSettings());
      QVERIFY(form.CommPort().Active());
      QVERIFY2(ui_->Shown.empty(), "no update kept, nothing said");

      TLKUpdater updater(device);
      updater.SetSettingsFile(context.SettingsFile);
      updater.Pause = [](int) {};
      QVERIFY(!updater.UpdateFromFile(file_, 0x1234, false, 0));
      QCOMPARE(ui_->Shown.size(), size_t{1});
      const std::string cut = ui_->Shown[0].Text;
      QVERIFY2(cut.find("порт закрыт") != std::string::npos, cut.c_str());
      // One piece of advice, the one that can be followed from the modal
      // window, and the box opens with what happened.
      QVERIFY2(cut.rfind("Обновление прервано на блоке №", 0) == 0, cut.c_str());
      QVERIFY2(cut.find("закройте окно «Обновление ПО регистратора», " + std::string(kOpenPortAdvice)) !=
                   std::string::npos,
               cut.c_str());
      QVERIFY2(cut.find(kOpenPortAdvice) == cut.rfind(kOpenPortAdvice), cut.c_str());
      QVERIFY2(cut.find("(54) и нажмите \"Записать\"") != std::string::npos, cut.c_str());
      QTRY_VERIFY(!form.CommPort().Active());

      // The advice, as written: the port opened.
      sim.ClearRequests();
      ui_->Shown.clear();
      QVERIFY(form.EditPortSettings());
      QCOMPARE(ui_->Shown.size(), size_t{1});
      const auto kept = ReadInterruptedUpdate(context.SettingsFile);
      QVERIFY(kept.has_value());
      QCOMPARE(kept->NextBlock, 54);
      QCOMPARE(ui_->Shown[0].Text, BootLoaderWaitingText("BL-2.01", kept, false, true));
      std::vector<uint8_t> codes;
      for (const auto& r : sim.Requests()) codes.push_back(r.Code());
      // Only questions: the firmware's version, then the loader's (at once
      // in the binary framing, which the loader does not speak).
      QVERIFY((codes == (binary ? std::vector<uint8_t>{0xE4} : std::vector<uint8_t>{0x0A, 0xE4})));
      {
        std::lock_guard lock(loader->Mutex);
        QVERIFY(loader->Active);
      }
      // "Рабочий режим" meanwhile meets the loader, and names it.
      if (!binary) {
        ui_->Shown.clear();
        TServiceModeState state;
        WorkModeAction(context, journal_, state);
        QCOMPARE(ui_->Shown.size(), size_t{1});
        QCOMPARE(ui_->Shown[0].Text, "Ошибка при переключении в рабочий режим: " +
                                         BootLoaderWaitingText("BL-2.01", kept, false, true));
      }
      // Then "Обновить ПО", the file and the block it names, "Записать".
      ui_->Shown.clear();
      QVERIFY(updater.UpdateFromFile(kept->File, 0, true, kept->NextBlock));
      std::lock_guard lock(loader->Mutex);
      QVERIFY(loader->Firmware == image_);
      QVERIFY(!loader->Active);
    }
  }

  void RefusedFileWritesNoJournal() {
    file_ = dir_.File("short.fw");
    QVERIFY(WriteFileAtomic(file_, image_));
    auto form = OpenForm();
    form->CodeEdit->setText(QStringLiteral("00120034"));
    form->UpdateButton->click();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    QVERIFY(journal_.Lines.empty());
    QCOMPARE(form->SE_BlockNum->value(), 0);
  }
};

QTEST_MAIN(UpdateFormTest)
#include "update_form_test.moc"
