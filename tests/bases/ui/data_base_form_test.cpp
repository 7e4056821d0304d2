// The base viewer against the simulated controller over a pseudo-terminal:
// the tab change reads the current record, stepping wraps, the link failures
// colour the list, the hex view of a later adapter starts at its offset,
// bad checksums and dates show the raw record, errors show a box and leave
// the number, the test stops at a link failure, at a bad record and at Stop,
// and archive adapters remember their current numbers.
#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QSpinBox>
#include <QStyle>
#include <QTabBar>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTableWidget>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "bases/bases_fixture.h"
#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "bases/ui/data_base_form.h"
#include "controller/checksums.h"
#include "controller/sim_fixture.h"
#include "controller/ui/okv_progress_form.h"
#include "editions/held_image.h"
#include "editions/okv33042_lkx.h"
#include "link/wait_pump.h"
#include "scheme/scheme_test_support.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lk_controller.h"
#include "sim/sim_lkx_commands.h"

namespace {

using namespace basestest;

// Record bytes with their checksum; Month 13 makes the date impossible.
std::string Sealed(std::vector<int> Bytes, bool BadChecksum = false) {
  std::string s;
  for (int b : Bytes) s += static_cast<char>(b);
  uint8_t sum = BlockChecksum(s);
  if (BadChecksum) sum = static_cast<uint8_t>(sum + 1);
  return s + static_cast<char>(sum);
}

// A periodic record n of base 1: adapters 0 (2 bytes) and 1 (1 byte).
std::string PeriodicRecord(int N, int LinkMask = 0, int Month = 5, bool BadChecksum = false) {
  return Sealed({0x24, Bcd(Month), Bcd(N + 1), 0x12, 0x30, 0x00, 0x00, LinkMask, 0xA0 + N, 0xB0 + N, 0xC0 + N},
                BadChecksum);
}

}  // namespace

class DataBaseFormTest : public QObject {
  Q_OBJECT

  dialogtest::TTempDir dir_;
  std::unique_ptr<testsim::TSimBench<TOkv33042LKX>> bench_;
  sim::TSimLKXController controller_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;

  TOkv33042LKXEprom& e() { return *bench_->device.Eprom(); }
  // The controller holds the configuration as it is now, and the program
  // read it from there.
  void Hold() {
    const std::string why = HoldInController(bench_->device, bench_->sim);
    QVERIFY2(why.empty(), why.c_str());
  }

  // Base 1 periodic with adapters 0 and 1, five records, the last written 4,
  // held by the controller.
  void PeriodicBase(std::vector<std::string> Records) {
    AddAdapters(e(), 2);
    SetSelectedBytes(e(), 0, 2);
    SetSelectedBytes(e(), 1, 1);
    TDatabaseDesc& d = UseBase(e(), 0, 1, 0, static_cast<int>(Records.size()));
    SetMask(d, {0, 1});
    d.MaxAdapters = 2;
    d.RecordLength = 12;
    Hold();
    std::lock_guard lock(controller_.Archive->Mutex);
    controller_.Archive->Bases[0].Records = std::move(Records);
    controller_.Archive->Bases[0].CurrentRecord = 4;
  }
  std::vector<std::string> FiveRecords() {
    return {PeriodicRecord(0, 0x02), PeriodicRecord(1), PeriodicRecord(2, 0, 5, true), PeriodicRecord(3, 0, 13),
            PeriodicRecord(4)};
  }
  QString Cell(TDataBaseForm& Form, int Row) { return Form.ParamGrid->item(Row, 1)->text(); }

 private slots:
  void init() {
    bench_ = std::make_unique<testsim::TSimBench<TOkv33042LKX>>();
    controller_ = sim::RegisterLKXController(bench_->sim);
    bench_->device.SetTimeOutMs(2000);
    context_ = std::make_unique<TAppContext>(dir_.File("key"));
    context_->SettingsFile = dir_.File("tunedesk.ini");
    context_->SetCurrentDevice(&bench_->device);
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
  }
  void cleanup() {
    SetWaitPumpHook({});
    context_->SetCurrentDevice(nullptr);
    ui_.reset();
    context_.reset();
    bench_.reset();
  }

  // A base's read stopped (Escape, Прервать) says so on the page, and a
  // click on the base's own tab reads it again.
  void aStoppedReadIsSaidAndItsTabReadsAgain() {
    PeriodicBase(FiveRecords());
    TDataBaseForm form(*context_);
    QVERIFY(form.Init(-1));
    // Nothing answers now; the user stops the wait.
    sim::TSimFaults silent;
    silent.Silent = true;
    bench_->sim.SetFaults(silent);
    SetTransactionPumpHook([this] { bench_->device.Abort(); });
    form.BaseNumTabControlChange();
    SetTransactionPumpHook({});
    QCOMPARE(form.AllRecordsLabel->text(),
             QString("Чтение базы 1 прервано: щёлкните её вкладку, чтобы прочитать её снова"));
    QVERIFY(!form.ForwardAction->isEnabled());
    QVERIFY(ui_->Shown.empty());

    QVERIFY(bench_->sim.WaitQuiet());
    bench_->sim.SetFaults(sim::TSimFaults{});
    QTest::mouseClick(form.BaseNumTabControl, Qt::LeftButton, {}, form.BaseNumTabControl->tabRect(0).center());
    QCOMPARE(form.AllRecordsLabel->text(), QString("Всего записей 5, номер последней записи: 5"));
    QVERIFY(form.ForwardAction->isEnabled());
    QVERIFY(ui_->Shown.empty());
  }

  void tabChangeShowsTheLastRecordAndSteppingWraps() {
    PeriodicBase(FiveRecords());
    TDataBaseForm form(*context_);
    QVERIFY(form.Init(-1));
    QCOMPARE(form.windowTitle(), QString("База данных регистратора 1 (Периодическая)"));
    QCOMPARE(form.AllRecordsLabel->text(), QString("Всего записей 5, номер последней записи: 5"));
    QVERIFY(form.RecordLabel->text().startsWith("Запись № 5 за 12:30:00 05.05.2024, батарея: в норме"));
    QCOMPARE(form.AdListBox->count(), 2);
    QVERIFY(form.AdListBox->item(0)->text().startsWith("[1] "));
    QCOMPARE(form.ParamGrid->rowCount(), 2);  // one value and "Состояние связи"
    QCOMPARE(form.ParamGrid->item(1, 0)->text(), QString("Состояние связи"));
    QCOMPARE(Cell(form, 1), QString("в норме"));
    QVERIFY(form.BitBtn2->isEnabled());

    // Forward from the last record wraps to the first, which has adapter 2 failing.
    form.ForwardAction->trigger();
    QCOMPARE(form.Viewer().Number, 0);
    QVERIFY(form.RecordLabel->text().startsWith("Запись № 1 за"));
    QVERIFY(!form.LinkFailure(0));
    QVERIFY(form.LinkFailure(1));
    QCOMPARE(form.AdListBox->item(1)->foreground().color(), QColor(Qt::red));
    form.BackwardAction->trigger();
    QCOMPARE(form.Viewer().Number, 4);
    form.BBAction->trigger();  // 4 - 10 is below 0
    QCOMPARE(form.Viewer().Number, 4);
    form.BackwardAction->trigger();
    form.FFAction->trigger();  // 3 + 10 is above 4
    QCOMPARE(form.Viewer().Number, 0);

    // The second adapter: its link row and its byte in hex and in binary
    // (the byte after 1 + 6 dates + 1 mask byte + 2 bytes of the first).
    form.AdListBox->setCurrentRow(1);  // a list click
    QCOMPARE(Cell(form, 1), QString("cбой !"));
    QCOMPARE(form.ParamGrid->item(0, 1)->foreground().color(), QColor(Qt::red));
    form.ViewTypeButtons[1]->click();
    QCOMPARE(Cell(form, 0), QString("C0"));
    form.ViewTypeButtons[2]->click();
    QCOMPARE(Cell(form, 0), QString("11000000"));
    QVERIFY(ui_->Shown.empty());
  }

  // A 3304.2LK controller, as the simulator plays it without --lkx, with
  // the records its --records switch stores: the viewer reads them through
  // the LK edition's archive commands and shows the last one whole.
  void anLKControllersRecordsShow() {
    testsim::TSimBench<TOkv33042LKX> lk;
    const sim::TSimLKController controller = sim::RegisterLKController(lk.sim);
    lk.device.SetTimeOutMs(2000);
    TOkv33042LKXEprom& image = *lk.device.Eprom();
    AddAdapters(image, 1);
    SetSelectedBytes(image, 0, 4);
    TDatabaseDesc& d = UseBase(image, 0, 1, 0, 30);
    SetMask(d, {0});
    d.MaxAdapters = 1;
    d.RecordLength = 12;
    {
      const std::string why = HoldInController(lk.device, lk.sim);
      QVERIFY2(why.empty(), why.c_str());
    }
    {
      std::lock_guard lock(controller.Archive->Mutex);
      sim::FillArchiveRecords(controller.Archive->Bases[0], 30, 12);
    }
    context_->SetCurrentDevice(&lk.device);
    const auto back = qScopeGuard([this] { context_->SetCurrentDevice(&bench_->device); });
    TDataBaseForm form(*context_);
    QVERIFY(form.Init(-1));
    QCOMPARE(form.AllRecordsLabel->text(), QString("Всего записей 30, номер последней записи: 30"));
    // Record 30 is written 29 hours after the first, at 00:00:00 01.01.2024.
    QVERIFY2(form.RecordLabel->text().startsWith("Запись № 30 за 05:00:00 02.01.2024"),
             qPrintable(form.RecordLabel->text()));
    form.BackwardAction->trigger();
    QVERIFY2(form.RecordLabel->text().startsWith("Запись № 29 за 04:00:00 02.01.2024"),
             qPrintable(form.RecordLabel->text()));
    QVERIFY(ui_->Shown.empty());
  }

  void badRecordsShowTheRawTextAndErrorsKeepTheNumber() {
    PeriodicBase(FiveRecords());
    TDataBaseForm form(*context_);
    form.Init(-1);
    form.RecordNumberForm->Setup(5, 3);
    dialogtest::AnswerModal<TRecordNumberForm>([](TRecordNumberForm* f) {
      QCOMPARE(f->RecordSpinEdit->maximum(), 5);
      f->RecordSpinEdit->setValue(3);
      f->OKButton->click();
    });
    form.BitBtn4Click();
    QCOMPARE(form.Viewer().Number, 2);
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 3, неверная контрольная сумма"));
    QVERIFY(!form.AdGridPanel->isVisibleTo(&form));
    const std::string raw = hex::FromBytes(PeriodicRecord(2, 0, 5, true));
    QCOMPARE(form.JournalRecLabel->text(), QString::fromStdString(raw));  // 24 characters: one line
    form.ForwardAction->trigger();
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 4, неверная дата/время записи"));
    QVERIFY(ui_->Shown.empty());

    // The controller loses record 0: a box with its result, the number stays.
    {
      std::lock_guard lock(controller_.Archive->Mutex);
      controller_.Archive->Bases[0].Records[0].clear();
    }
    form.ForwardAction->trigger();
    form.ForwardAction->trigger();
    QCOMPARE(form.Viewer().Number, 4);
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QCOMPARE(ui_->Shown[0].Caption, std::string("Ошибка"));
  }

  void testStopsAtLinkFailuresBadRecordsAndStop() {
    PeriodicBase(FiveRecords());
    TDataBaseForm form(*context_);
    form.Init(-1);
    // From the last record on, "проверять связь": record 1 has a link failure.
    form.TestLinksCB->setChecked(true);
    form.TestBitBtnClick();
    QCOMPARE(form.Viewer().Number, 0);
    QCOMPARE(form.Viewer().LastResult, 0);
    // Without it the test goes on to the bad checksum and stays on the record it shows.
    form.TestLinksCB->setChecked(false);
    form.TestBitBtnClick();
    QCOMPARE(form.Viewer().LastResult, 201);
    QCOMPARE(form.Viewer().Number, 2);
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 3, неверная контрольная сумма"));
    // "Назад" and "Вперед" step one record from the one shown.
    form.BackwardAction->trigger();
    QCOMPARE(form.Viewer().Number, 1);
    form.ForwardAction->trigger();
    QCOMPARE(form.Viewer().Number, 2);
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 3, неверная контрольная сумма"));
    // Backwards from record 3: records 2, 1 and 5, then 4 has a bad date.
    form.ReverseCB->setChecked(true);
    form.TestBitBtnClick();
    QCOMPARE(form.Viewer().LastResult, 202);
    QCOMPARE(form.Viewer().Number, 3);

    // Stop pressed while the controller is slow to answer: the read ends
    // with 6, no box, and the number returns to where the step began.
    TOkvProgressForm progress;
    OkvProgressForm = &progress;
    SetWaitPumpHook([] { QCoreApplication::processEvents(); });
    sim::TSimFaults faults = bench_->sim.Faults();
    faults.LateReplyMs = 3000;
    bench_->sim.SetFaults(faults);
    bench_->device.SetTimeOutMs(60000);
    // Stop is pressed once the controller has the request.
    const size_t before = bench_->sim.Requests().size();
    QTimer poll;
    connect(&poll, &QTimer::timeout, &progress, [&] {
      if (bench_->sim.Requests().size() > before && progress.isVisible()) {
        poll.stop();
        progress.StopButton->click();
      }
    });
    poll.start(5);
    form.TestBitBtnClick();
    OkvProgressForm = nullptr;
    QCOMPARE(form.Viewer().LastResult, 6);
    QCOMPARE(form.Viewer().Number, 3);
    QVERIFY(!progress.isVisible());
    QVERIFY(ui_->Shown.empty());
  }

  // The test's bar counts the records tested, one step per record read, of
  // the base's count; the reads' own announcements leave it alone.
  void testBarCountsTheRecordsTested_data() {
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("bad");  // a record with a bad checksum, -1: none
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("tested");
    QTest::newRow("the whole base") << 12 << -1 << false << 12;
    QTest::newRow("stopped by a bad record") << 12 << 7 << false << 3;
    QTest::newRow("backwards over the wrap") << 12 << 9 << true << 7;
  }
  void testBarCountsTheRecordsTested() {
    QFETCH(int, count);
    QFETCH(int, bad);
    QFETCH(bool, reverse);
    QFETCH(int, tested);
    std::vector<std::string> records;
    for (int n = 0; n < count; ++n) records.push_back(PeriodicRecord(n % 28, 0, 5, n == bad));
    PeriodicBase(records);  // the last written is record 4
    TDataBaseForm form(*context_);
    QVERIFY(form.Init(-1));
    TOkvProgressForm progress;
    OkvProgressForm = &progress;
    std::vector<int> steps;
    connect(progress.ProgressBar, &QProgressBar::valueChanged, &progress, [&](int At) {
      if (progress.isVisible()) steps.push_back(At);
    });
    const size_t before = bench_->sim.Requests().size();
    form.ReverseCB->setChecked(reverse);
    form.TestLinksCB->setChecked(false);
    form.TestBitBtnClick();
    OkvProgressForm = nullptr;

    QCOMPARE(static_cast<int>(bench_->sim.Requests().size() - before), tested);
    QCOMPARE(progress.windowTitle(), QString("Проверка БД"));
    QCOMPARE(progress.ProgressBar->Max(), count);
    QCOMPARE(progress.ProgressBar->Position(), tested);
    std::vector<int> expected;
    for (int n = 1; n <= tested; ++n) expected.push_back(n);
    QCOMPARE(steps, expected);
    QVERIFY(!progress.isVisible());
  }

  // Base 2 taken into use and not written: "База 2" says so before anything
  // is sent, rather than ask the controller for a base it does not keep.
  void aBaseNotWrittenYetIsRefusedBeforeAnythingIsSent() {
    PeriodicBase(FiveRecords());
    e().Bases[1] = e().Bases[0];
    e().CurrentBase = 1;
    TDataBaseForm form(*context_);
    QVERIFY(!form.Init(-1));
    // The controller is asked what it holds; nothing is asked of its base.
    for (const auto& r : bench_->sim.Requests()) QCOMPARE(r.Code(), uint8_t{0x07});
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QVERIFY2(ui_->Shown[0].Text.rfind("База 2 в регистратор не записана: запишите в него конфигурацию", 0) == 0,
             ui_->Shown[0].Text.c_str());
    QVERIFY(!form.BitBtn2->isEnabled());
    // The kept window showed base 1 before: base 2 refused shows none of its figures.
    e().CurrentBase = 0;
    ui_->Shown.clear();
    QVERIFY(form.Init(-1));
    QVERIFY(form.AllRecordsLabel->text().startsWith(QStringLiteral("Всего записей")));
    e().CurrentBase = 1;
    QVERIFY(!form.Init(-1));
    QVERIFY(form.windowTitle().startsWith(QStringLiteral("База данных регистратора 2")));
    QCOMPARE(form.AllRecordsLabel->text(), QString());
    form.reject();
  }

  // The event column of an alarm base is as wide as its longest caption.
  void alarmEventColumnFitsItsCaptions() {
    AddAdapters(e(), 1);
    TDatabaseDesc& d = UseBase(e(), 1, kBaseAlarm, 0, 0);
    SetMask(d, {1, 10, 255});
    d.MaxAdapters = 256;
    e().CurrentBase = 1;
    TDataBaseForm form(*context_);
    form.resize(form.sizeHint());
    form.Init(-1);
    QCOMPARE(form.ParamGrid->rowCount(), 3);
    QCOMPARE(form.ParamGrid->item(2, 0)->text(), QString("Событие 255"));
    // An item's text keeps the focus frame's margin and one pixel on each side.
    const int margin = form.ParamGrid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, form.ParamGrid) + 1;
    const int room = form.ParamGrid->columnWidth(0) - 2 * margin - (form.ParamGrid->showGrid() ? 1 : 0);
    const QFontMetrics metrics(form.ParamGrid->font());
    QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Событие 255")) <= room,
             qPrintable(QStringLiteral("%1 px of room").arg(room)));
  }

  void archiveAdaptersKeepTheirOwnCurrentNumbers() {
    const int code = ArchiveTypeCode();
    QVERIFY(code > 0);
    for (int i = 0; i < 3; ++i) e().Adapters.push_back(CreateAdapterOfType(code, &e()));
    e().AdapterCount = 3;
    for (int a = 0; a < 3; ++a) SetSelectedBytes(e(), a, 1);
    e().GetSeriesAdapter(0)->SetArchiveDepth(10);
    e().GetSeriesAdapter(1)->SetArchiveDepth(0);
    e().GetSeriesAdapter(2)->SetArchiveDepth(20);
    UseBase(e(), 0, kBaseJournal, 0, 10).RecordLength = 16;
    UseBase(e(), 1, kBaseJournal, 0, 10).RecordLength = 16;
    TDatabaseDesc& d = UseBase(e(), 2, 4, 0, 10);
    SetMask(d, {0, 1, 2});
    d.MaxAdapters = 3;
    Hold();
    {
      std::lock_guard lock(controller_.LKX->Mutex);
      controller_.LKX->CurrentRecords[0] = 7;
      controller_.LKX->CurrentRecords[2] = 15;
      controller_.LKX->Records[{0, 7}] = Sealed({0x24, 0x05, 0x01, 0x10, 0x00, 0x00, 0x42});
      controller_.LKX->Records[{2, 15}] = Sealed({0x24, 0x05, 0x02, 0x11, 0x00, 0x00, 0x43});
    }
    e().CurrentBase = 2;
    TDataBaseForm form(*context_);
    form.Init(-1);
    QCOMPARE(form.windowTitle(), QString("База данных регистратора 3 (Архивная)"));
    QCOMPARE(form.AllRecordsLabel->text(), QString("Всего записей 10, номер последней записи: 8"));
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 8 за 01.05.2024 10:00:00"));
    QCOMPARE(form.ParamGrid->rowCount(), 1);  // no link row in an archive base
    form.ViewTypeButtons[1]->click();
    QCOMPARE(Cell(form, 0), QString("42"));

    // The adapter without records offers no navigation.
    form.AdListBox->setCurrentRow(1);  // a list click
    QCOMPARE(form.AllRecordsLabel->text(), QString("Архивная база данных не содержит записей по выбранному прибору"));
    QVERIFY(!form.BitBtn2->isEnabled());
    // The third asks for its own number once; later clicks use the remembered one.
    form.AdListBox->setCurrentRow(2);  // a list click
    QCOMPARE(form.RecordLabel->text(), QString("Запись № 16 за 02.05.2024 11:00:00"));
    // Counted without the reads that ask the controller what it holds.
    const auto asked = [this] {
      size_t n = 0;
      for (const auto& r : bench_->sim.Requests()) n += r.Code() != 0x07;
      return n;
    };
    const size_t before = asked();
    form.AdListBox->setCurrentRow(0);  // a list click
    form.AdListBox->setCurrentRow(2);  // a list click
    QCOMPARE(asked(), before + 2);  // two record reads, no "93"
    form.ClearCurNumCashItem->trigger();
    form.AdListBoxClick();
    QCOMPARE(asked(), before + 4);

    // Opened for an adapter, the viewer shows the base holding it at its place.
    TDataBaseForm forAdapter(*context_);
    e().CurrentBase = 0;
    forAdapter.Init(2);
    QCOMPARE(forAdapter.BaseNumTabControl->currentIndex(), 2);
    QCOMPARE(forAdapter.AdListBox->currentRow(), 2);
    // An adapter in no viewable base leaves the tab as it was.
    d.DatabaseType = 2;
    e().CurrentBase = 5;
    TDataBaseForm none(*context_);
    none.Init(0);
    QCOMPARE(none.BaseNumTabControl->currentIndex(), 5);
    QCOMPARE(none.AllRecordsLabel->text(), QString("База данных не задействована"));
  }

  // The adapter list shows each name and the route after it whole at the
  // window's opening size.
  void adapterListShowsNamesAndRoutesWhole() {
    PeriodicBase(FiveRecords());
    e().GetSeriesAdapter(1)->Route = scheme_test::AddRoute(e(), 1);
    Hold();
    TDataBaseForm form(*context_);
    form.Init(-1);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.AdListBox->item(1)->text().contains(QStringLiteral(" -> Маршрут 1")));
    const int need = form.AdListBox->sizeHintForColumn(0);
    QVERIFY2(form.AdListBox->viewport()->width() >= need,
             qPrintable(QString("%1 px for lines of %2 px").arg(form.AdListBox->viewport()->width()).arg(need)));
    form.reject();
  }

  void emptyPeriodicBaseShowsTheBufferAndSettingsPersist() {
    PeriodicBase({PeriodicRecord(0)});
    e().Bases[0].MaxRecords = 0;
    Hold();
    {
      TDataBaseForm form(*context_);
      form.Init(-1);
      QCOMPARE(form.AllRecordsLabel->text(), QString("База данных не содержит записей, просмотр буфера:"));
      QVERIFY(form.RecordLabel->text().startsWith("Запись № 1 за"));
      QVERIFY(!form.BitBtn2->isEnabled());
      form.ReverseCB->setChecked(true);
      form.reject();
    }
    TDataBaseForm again(*context_);
    QVERIFY(again.ReverseCB->isChecked());
    QVERIFY(!again.TestLinksCB->isChecked());
  }
};

QTEST_MAIN(DataBaseFormTest)
#include "data_base_form_test.moc"
