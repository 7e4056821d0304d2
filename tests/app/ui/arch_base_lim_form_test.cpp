// The archive-limit window: the grid filled from the image, clicks on cells
// and headers, and the sequence it runs against the simulated controller on
// "Подтвердить", leaving technological mode also when a step fails.
#include "adapters/custom_adapter.h"
#include "app/ui/adapter_images.h"
#include "app/ui/arch_base_lim_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeView>
#include <QtTest>
#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/dialog_test_support.h"
#include "common/hex_text.h"
#include "editions/held_image.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

void SetMember(TDatabaseDesc& desc, int a) {
  desc.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1u << (a % 8));
}

// An LKX controller on a pseudo-terminal to the simulated one. Its image:
// adapter 0 is no archive adapter, 1..11 are; base 1 archive of all twelve,
// base 2 periodic of adapters 1 and 2, base 3 archive of adapter 3, base 4 a journal.
struct TLimitsBench {
  TLimitsBench() : context(dir.File("key")) {
    sim::RegisterBaseCommands(sim);
    lkx = sim::RegisterLKXController(sim);
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    TOkv33042LKEprom& eprom = *device.Eprom();
    eprom.SerialNumber = sim.SerialNumber();
    // The controller answers with the same number: the configuration is its own.
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500,
                    std::string{static_cast<char>(sim.SerialNumber() & 0xFF), static_cast<char>(sim.SerialNumber() >> 8)});
    eprom.Adapters.push_back(CreateAdapterOfType(1, &eprom));
    for (int a = 1; a < 12; ++a) eprom.Adapters.push_back(CreateAdapterOfType(57, &eprom));
    eprom.Bases[0].DatabaseType = kBaseArchive;
    for (int a = 0; a < 12; ++a) SetMember(eprom.Bases[0], a);
    eprom.Bases[1].DatabaseType = kBasePeriodic;
    SetMember(eprom.Bases[1], 1);
    SetMember(eprom.Bases[1], 2);
    eprom.Bases[2].DatabaseType = kBaseArchive;
    SetMember(eprom.Bases[2], 3);
    eprom.Bases[3].DatabaseType = kBaseJournal;
    context.SetCurrentDevice(&device);
    context.Progress = &progress;
  }
  // The controller holds these bases, and the program read them from it.
  bool Hold() { return HoldInController(device, sim).empty(); }
  ~TLimitsBench() {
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

QPoint CellCenter(QTreeView* view, int row, int column) {
  return view->visualRect(view->model()->index(row, column)).center();
}

void ClickCell(QTreeView* view, int row, int column) {
  QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CellCenter(view, row, column));
}

void ClickHeader(QTreeView* view, int column) {
  QHeaderView* header = view->header();
  const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
  QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

bool Ticked(TArchBaseLimForm* form, int row, int base) {
  const QModelIndex index = form->Model->index(row, TArchBaseLimModel::kFirstBaseColumn + base);
  return !form->Model->data(index, Qt::DecorationRole).isNull();
}

}  // namespace

class TArchBaseLimFormTest : public QObject {
  Q_OBJECT

 private slots:
  void WindowAndGrid();
  void ClicksOnCellsAndHeaders();
  void ConfirmSendsTheLimits();
  void FailingStepLeavesTechnologicalMode();
  void CancelSendsNothing();
  void AnotherControllerIsRefusedBeforeTheWindow();

 private:
  void CheckGrid(TArchBaseLimForm* f);
  TAppContext* context_ = nullptr;
  void CheckClicks(TArchBaseLimForm* f);
};

void TArchBaseLimFormTest::WindowAndGrid() {
  TLimitsBench bench;
  context_ = &bench.context;
  TArchBaseLimForm form(bench.context);
  QCOMPARE(form.windowTitle(), QString("Ограничение архивных баз"));
  QCOMPARE(form.RecordsSE->value(), 10);
  QCOMPARE(form.TehnoModeCB->text(), QString("перевести в технологический режим и обратно"));
  QCOMPARE(form.InitBaseReadCB->text(), QString("инициировать чтение баз"));
  QCOMPARE(form.OKButton->text(), QString("Подтвердить"));
  // Return in a field confirms the field only, as in every editing window.
  QVERIFY(!form.OKButton->isDefault());

  dialogtest::AnswerModal<TArchBaseLimForm>([this](TArchBaseLimForm* f) {
    CheckGrid(f);
    f->reject();
  });
  QCOMPARE(form.Execute(), -1);
}

// Run inside the window's loop; the caller closes the window whatever they find.
void TArchBaseLimFormTest::CheckGrid(TArchBaseLimForm* f) {
  QTreeView* view = f->AdapterTreeView;
  QAbstractItemModel* model = view->model();
  // The window's own focus child: whether the window is active is the machine's business.
  QCOMPARE(f->focusWidget(), static_cast<QWidget*>(view));
  QCOMPARE(model->rowCount(), 11);  // the archive adapters only
  QCOMPARE(model->columnCount(), 10);
  QCOMPARE(model->headerData(0, Qt::Horizontal).toString(), QString("Адаптер"));
  QCOMPARE(model->headerData(1, Qt::Horizontal).toString(), QString("№"));
  QCOMPARE(model->headerData(9, Qt::Horizontal).toString(), QString("8"));
  // At least its 210 pixels: wider where a name and its picture need it.
  QVERIFY(view->columnWidth(0) >= 210);
  QCOMPARE(view->columnWidth(1), 30);
  for (int c = 2; c < 10; ++c) QCOMPARE(view->columnWidth(c), 16);
  // Every column is in sight without scrolling sideways.
  QVERIFY(view->viewport()->width() >= 210 + 30 + 8 * 16);
  QCOMPARE(model->data(model->index(0, 1)).toInt(), 2);
  QVERIFY(!model->data(model->index(0, 0)).toString().isEmpty());
  // The name beside its type's picture, as the scheme tree draws it.
  const TCustomAdapter* second = context_->CurrentDevice()->Eprom()->GetAdapter(1);
  QCOMPARE(model->data(model->index(0, 0), Qt::DecorationRole).value<QIcon>().cacheKey(),
           AdapterImage(AdapterTypeImageIndex(second->TypeCode())).cacheKey());
  // Archive members ticked; periodic members not; other cells in the button colour.
  QVERIFY(Ticked(f, 0, 0));
  QVERIFY(!Ticked(f, 0, 1));
  QVERIFY(Ticked(f, 2, 2));
  QVERIFY(!Ticked(f, 0, 2));
  QVERIFY(model->data(model->index(0, 2), Qt::BackgroundRole).isNull());
  QVERIFY(!model->data(model->index(0, 3), Qt::BackgroundRole).isNull());
  QVERIFY(!model->data(model->index(0, 4), Qt::BackgroundRole).isNull());
  // Headers of bases that are not archive bases look disabled.
  QVERIFY(model->headerData(2, Qt::Horizontal, Qt::ForegroundRole).isNull());
  QVERIFY(!model->headerData(3, Qt::Horizontal, Qt::ForegroundRole).isNull());
}

void TArchBaseLimFormTest::ClicksOnCellsAndHeaders() {
  TLimitsBench bench;
  TArchBaseLimForm form(bench.context);
  dialogtest::AnswerModal<TArchBaseLimForm>([this](TArchBaseLimForm* f) {
    CheckClicks(f);
    f->reject();
  });
  QCOMPARE(form.Execute(), -1);
  // Filled anew on the next showing.
  form.Limits.ToggleColumn(0);
  bool ticked = false;
  dialogtest::AnswerModal<TArchBaseLimForm>([&ticked](TArchBaseLimForm* f) {
    ticked = Ticked(f, 0, 0);
    f->reject();
  });
  QCOMPARE(form.Execute(), -1);
  QVERIFY(ticked);
  QVERIFY(bench.Commands().empty());
}

void TArchBaseLimFormTest::CheckClicks(TArchBaseLimForm* f) {
  QTreeView* view = f->AdapterTreeView;
  ClickCell(view, 4, 2);  // adapter 5 in base 1
  QVERIFY(!Ticked(f, 4, 0));
  ClickCell(view, 4, 2);
  QVERIFY(Ticked(f, 4, 0));
  ClickCell(view, 0, 3);  // a periodic base: nothing
  QVERIFY(!Ticked(f, 0, 1));
  ClickCell(view, 0, 0);  // the name: nothing
  // A header click flips every member of its base.
  ClickHeader(view, 2);
  for (int row = 0; row < 11; ++row) QVERIFY(!Ticked(f, row, 0));
  ClickHeader(view, 2);
  for (int row = 0; row < 11; ++row) QVERIFY(Ticked(f, row, 0));
  ClickHeader(view, 3);
  QVERIFY(!Ticked(f, 0, 1));
}

void TArchBaseLimFormTest::ConfirmSendsTheLimits() {
  TLimitsBench bench;
  QVERIFY(bench.Hold());
  TArchBaseLimForm form(bench.context);
  dialogtest::AnswerModal<TArchBaseLimForm>([](TArchBaseLimForm* f) {
    f->RecordsSE->setValue(500);
    f->TehnoModeCB->setChecked(true);
    f->InitBaseReadCB->setChecked(true);
    ClickCell(f->AdapterTreeView, 0, 2);  // adapter 2 (position 1) of base 1 off
    QTest::mouseClick(f->OKButton, Qt::LeftButton);
  });
  QCOMPARE(form.Execute(), 0);
  const auto commands = bench.Commands();
  QCOMPARE(commands.size(), size_t(5));
  QCOMPARE(commands[0].substr(0, 2), std::string("1B"));
  QCOMPARE(commands[1], "9F00F401FC0F" + std::string(252, '0'));
  QCOMPARE(commands[2], "9F02F40101" + std::string(254, '0'));
  QCOMPARE(commands[3], std::string("16000105"));
  QCOMPARE(commands[4].substr(0, 2), std::string("1C"));
  QVERIFY(!bench.sim.ServiceMode());
  QVERIFY(bench.ui.Shown.empty());
  // The gate before the window; the bases checked with the controller, then limited.
  QCOMPARE(bench.progress.Events,
           (std::vector<std::string>{"show Работа с регистратором 0 2", "hide", "show Работа с регистратором 0 2",
                                     "hide", "show Работа с регистратором 0 2", "hide"}));
}

void TArchBaseLimFormTest::FailingStepLeavesTechnologicalMode() {
  TLimitsBench bench;
  QVERIFY(bench.Hold());
  bench.sim.RegisterCommand(0x9F, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{2, {}, false};
  });
  TArchBaseLimForm form(bench.context);
  bench.sim.ClearRequests();
  dialogtest::AnswerModal<TArchBaseLimForm>([](TArchBaseLimForm* f) {
    f->TehnoModeCB->setChecked(true);
    f->InitBaseReadCB->setChecked(true);
    QTest::mouseClick(f->OKButton, Qt::LeftButton);
  });
  QCOMPARE(form.Execute(), 102);
  const auto commands = bench.Commands();
  QCOMPARE(commands.size(), size_t(3));  // in, the first limit, out
  QCOMPARE(commands[1].substr(0, 4), std::string("9F00"));
  QCOMPARE(commands[2].substr(0, 2), std::string("1C"));
  QVERIFY(!bench.sim.ServiceMode());
  QVERIFY(bench.ui.Shown.empty());
  QCOMPARE(bench.progress.Events.size(), size_t(6));  // the gate, the check, then the limits
}

void TArchBaseLimFormTest::CancelSendsNothing() {
  TLimitsBench bench;
  TArchBaseLimForm form(bench.context);
  bench.sim.ClearRequests();
  // A choice made, then Escape: it asks before it drops the choice («Нет»
  // keeps the window), «Да» closes it and nothing is sent.
  bench.ui.Answer = mb::IdNo;
  bool kept = false;
  dialogtest::AnswerModal<TArchBaseLimForm>([&bench, &kept](TArchBaseLimForm* f) {
    f->TehnoModeCB->setChecked(true);
    QTest::keyClick(f->AdapterTreeView, Qt::Key_Escape);
    kept = f->isVisible() && f->TehnoModeCB->isChecked() && bench.ui.Shown.size() == 1;
    bench.ui.Answer = mb::IdYes;
    QTest::keyClick(f->AdapterTreeView, Qt::Key_Escape);
  });
  QCOMPARE(form.Execute(), -1);
  QVERIFY(kept);
  QCOMPARE(bench.ui.Shown.size(), size_t{2});
  QVERIFY(bench.Commands().empty());
  // Only the gate's questions before the window.
  QCOMPARE(bench.progress.Events, (std::vector<std::string>{"show Работа с регистратором 0 2", "hide"}));
}

// A controller the limits would be refused for (here controller 777,
// holding the same bases) is refused before the window fills, by the
// command's name; nothing is sent to its bases.
void TArchBaseLimFormTest::AnotherControllerIsRefusedBeforeTheWindow() {
  TLimitsBench bench;
  QVERIFY(bench.Hold());
  bench.sim.ReplaceController(777, bench.sim.ReadMemory(sim::TSimMemory::Config, 0,
                                                        bench.sim.MemorySize(sim::TSimMemory::Config)));
  TArchBaseLimForm form(bench.context);
  dialogtest::ExpectRefusedBeforeShowing(
      form, bench.ui, "Ограничение архивных баз не установлено: к порту подключён регистратор N 777");
  QVERIFY(bench.Commands().empty());
}

QTEST_MAIN(TArchBaseLimFormTest)
#include "arch_base_lim_form_test.moc"
