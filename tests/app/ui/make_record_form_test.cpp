// The record forming window: the base boxes as the image describes them, the
// mask of the ticked ones, and the command it sends to the simulated
// controller on OK, with a failure shown and the progress window paired.
#include "app/ui/make_record_form.h"

#include <QCheckBox>
#include <QPushButton>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "app/ui/dialog_test_support.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"
#include "editions/held_image.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

TDatabaseDesc Base(uint8_t type, uint8_t unit, uint8_t polls) {
  TDatabaseDesc desc;
  desc.DatabaseType = type;
  desc.PeriodUnit = unit;
  desc.PeriodCode = polls;
  return desc;
}

// An LKX controller on a pseudo-terminal to the simulated one, as the context's controller.
struct TRecordBench {
  TRecordBench() : context(dir.File("key")) {
    sim::RegisterBaseCommands(sim);
    lkx = sim::RegisterLKXController(sim);
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    device.Eprom()->SerialNumber = sim.SerialNumber();
    // The controller answers with the same number: the configuration is its own.
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                    std::string{static_cast<char>(sim.SerialNumber() & 0xFF), static_cast<char>(sim.SerialNumber() >> 8)});
    auto& bases = device.Eprom()->Bases;
    bases[0] = Base(kBasePeriodic, 3, 2);
    bases[1] = Base(kBaseJournal, 0, 0);
    bases[2] = Base(kBaseArchive, 2, 1);
    bases[3] = Base(kBaseAlarm, 0, 0);
    bases[4] = Base(kBaseOnChange, 4, 15);
    context.SetCurrentDevice(&device);
    context.Progress = &progress;
  }
  // The controller holds these bases, and the program read them from it.
  bool Hold() { return HoldInController(device, sim).empty(); }
  ~TRecordBench() {
    context.SetCurrentDevice(nullptr);
    device.SetPort(nullptr);
  }
  // What was sent to the bases, without the EPROM reads that check them first.
  std::vector<std::string> Commands() const {
    std::vector<std::string> out;
    for (const sim::TSimRequest& r : sim.Requests())
      if (r.Code() != 0xFF && r.Code() != 0x07 && r.Code() != 0x0A && r.Code() != 0x09) out.push_back(r.CommandHex);
    return out;
  }

  dialogtest::TTempDir dir;
  TAppContext context;
  dialogtest::TRecordingUi ui;
  dialogtest::TRecordingProgress progress;
  sim::TOkvSimulator sim;
  sim::TSimLKXController lkx;
  TPort port;
  TOkv33042LKX device;
};

std::vector<QCheckBox*> BoxesOf(TMakeRecordForm& form) {
  return {form.CheckBox1, form.CheckBox2, form.CheckBox3, form.CheckBox4,
          form.CheckBox5, form.CheckBox6, form.CheckBox7, form.CheckBox8};
}

}  // namespace

class TMakeRecordFormTest : public QObject {
  Q_OBJECT

 private slots:
  void BoxesDescribeTheBases();
  void MaskOfTheTickedBoxes();
  void OkFormsTheRecords();
  void CancelAndNothingTickedSendNothing();
  void FailureIsShown();
  void AnotherControllerIsRefusedBeforeTheWindow();
};

void TMakeRecordFormTest::BoxesDescribeTheBases() {
  TRecordBench bench;
  TMakeRecordForm form(bench.context);
  QCOMPARE(form.windowTitle(), QString("Выбор баз данных"));
  QCOMPARE(form.OKButton->text(), QString("OK"));
  // Return in a field confirms the field only, as in every editing window.
  QVERIFY(!form.OKButton->isDefault());
  QCOMPARE(form.CancelButton->text(), QString("Cancel"));
  // A box ticked before stays ticked only while its base can form records.
  form.CheckBox1->setChecked(true);
  form.CheckBox2->setChecked(true);
  form.show();
  const auto boxes = BoxesOf(form);
  QCOMPARE(boxes[0]->text(), QString("1 Периодическая, период: час, кол-во: 2"));
  QCOMPARE(boxes[1]->text(), QString("2 Журнал, период: год, кол-во: 0"));
  QCOMPARE(boxes[2]->text(), QString("3 Архивная, период: сутки, кол-во: 1"));
  QCOMPARE(boxes[4]->text(), QString("5 По изменению, период: минута, кол-во: 15"));
  const bool enabled[] = {true, false, true, true, true, false, false, false};
  for (int n = 0; n < 8; ++n) QCOMPARE(boxes[static_cast<size_t>(n)]->isEnabled(), enabled[n]);
  QVERIFY(form.CheckBox1->isChecked());
  QVERIFY(!form.CheckBox2->isChecked());
  // Every caption fits its box.
  for (QCheckBox* box : boxes) QVERIFY(box->width() >= box->sizeHint().width());
}

void TMakeRecordFormTest::MaskOfTheTickedBoxes() {
  TRecordBench bench;
  TMakeRecordForm form(bench.context);
  form.show();
  QCOMPARE(form.GetBaseMask(), uint8_t(0));
  form.CheckBox1->setChecked(true);
  form.CheckBox8->setChecked(true);
  QCOMPARE(form.GetBaseMask(), uint8_t(0x81));
  form.CheckBox4->setChecked(true);
  QCOMPARE(form.GetBaseMask(), uint8_t(0x89));
}

void TMakeRecordFormTest::OkFormsTheRecords() {
  TRecordBench bench;
  QVERIFY(bench.Hold());
  TMakeRecordForm form(bench.context);
  dialogtest::AnswerModal<TMakeRecordForm>([](TMakeRecordForm* f) {
    QTest::mouseClick(f->CheckBox3, Qt::LeftButton);
    QTest::mouseClick(f->CheckBox4, Qt::LeftButton);
    QTest::mouseClick(f->CheckBox2, Qt::LeftButton);  // disabled: no effect
    QTest::mouseClick(f->OKButton, Qt::LeftButton);
  });
  QCOMPARE(form.Execute(), 0);
  QCOMPARE(bench.Commands(), (std::vector<std::string>{"1600010C"}));
  QVERIFY(bench.ui.Shown.empty());
  // The gate before the window, then the command's own.
  QCOMPARE(bench.progress.Events, (std::vector<std::string>{"show Работа с регистратором 0 2", "hide",
                                                            "show Работа с регистратором 0 5", "hide"}));
}

void TMakeRecordFormTest::CancelAndNothingTickedSendNothing() {
  TRecordBench bench;
  TMakeRecordForm form(bench.context);
  bench.sim.ClearRequests();
  // A base ticked, then Escape: it asks before it drops the tick («Нет»
  // keeps the window), «Да» closes it and nothing is sent.
  bench.ui.Answer = mb::IdNo;
  bool kept = false;
  dialogtest::AnswerModal<TMakeRecordForm>([&bench, &kept](TMakeRecordForm* f) {
    f->CheckBox1->setChecked(true);
    QTest::keyClick(f, Qt::Key_Escape);
    kept = f->isVisible() && f->CheckBox1->isChecked() && bench.ui.Shown.size() == 1;
    bench.ui.Answer = mb::IdYes;
    QTest::keyClick(f, Qt::Key_Escape);
  });
  QCOMPARE(form.Execute(), -1);
  QVERIFY(kept);
  QCOMPARE(bench.ui.Shown.size(), size_t{2});
  QVERIFY(bench.ui.Shown[0].Flags & mb::DefButton2);
  bench.ui.Shown.clear();
  dialogtest::AnswerModal<TMakeRecordForm>([](TMakeRecordForm* f) {
    f->CheckBox1->setChecked(false);
    QTest::keyClick(f->OKButton, Qt::Key_Return);
  });
  QCOMPARE(form.Execute(), -1);
  QVERIFY(bench.Commands().empty());
  // Only the gate's questions before each showing of the window.
  QCOMPARE(bench.progress.Events, (std::vector<std::string>{"show Работа с регистратором 0 2", "hide",
                                                            "show Работа с регистратором 0 2", "hide"}));
}

void TMakeRecordFormTest::FailureIsShown() {
  TRecordBench bench;
  QVERIFY(bench.Hold());
  bench.sim.RegisterCommand(0x16, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{3, {}, false};
  });
  TMakeRecordForm form(bench.context);
  dialogtest::AnswerModal<TMakeRecordForm>([](TMakeRecordForm* f) {
    f->CheckBox1->setChecked(true);
    QTest::mouseClick(f->OKButton, Qt::LeftButton);
  });
  QCOMPARE(form.Execute(), 103);
  QCOMPARE(bench.ui.Shown.size(), size_t(1));
  QCOMPARE(bench.ui.Shown[0].Text, bench.device.LastResult().Text + "\r");
  QCOMPARE(bench.ui.Shown[0].Caption, std::string("Ошибка"));
  QCOMPARE(bench.ui.Shown[0].Flags, mb::Ok | mb::IconError);
  QCOMPARE(bench.progress.Events.size(), size_t(4));
}

// A controller the command would be refused for (here controller 777,
// holding the same bases) is refused before the window asks anything, by
// the command's name; nothing is sent to its bases.
void TMakeRecordFormTest::AnotherControllerIsRefusedBeforeTheWindow() {
  TRecordBench bench;
  QVERIFY(bench.Hold());
  bench.sim.ReplaceController(777, bench.sim.ReadMemory(sim::TSimMemory::Config, 0,
                                                        bench.sim.MemorySize(sim::TSimMemory::Config)));
  TMakeRecordForm form(bench.context);
  dialogtest::ExpectRefusedBeforeShowing(form, bench.ui,
                                         "Записи в базах данных не сформированы: к порту подключён регистратор N 777");
  QVERIFY(bench.Commands().empty());
  QVERIFY(!form.isVisible());
}

QTEST_MAIN(TMakeRecordFormTest)
#include "make_record_form_test.moc"
