// The archive base menus of the main window against the simulated controller:
// "Проверка записей архивов" shows the red/green grid (a record cell names
// its place, a gap nothing), or the "not supported" message for 101; the
// clearing and the selective collection of an archive base ask which
// adapters and send them as bits; "Просмотр базы данных" opens the viewer.
#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/ui/controller_service_commands.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/simulated_form_support.h"
#include "bases/bases_fixture.h"
#include "bases/ui/arch_db_clr_form.h"
#include "bases/ui/bases_commands.h"
#include "bases/ui/data_base_form.h"
#include "bases/ui/test_db_result_form.h"
#include "common/hex_text.h"
#include "link/socket_port.h"
#include "editions/held_image.h"
#include "editions/okv33042_lkx.h"
#include "sim/okv_simulator.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"

using namespace basestest;

class TestDBResultFormTest : public QObject {
  Q_OBJECT

  std::unique_ptr<dialogtest::TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  sim::TSimLKXController lkx_;

  // The main window on the simulated controller, port open, both installers run.
  std::unique_ptr<TMainForm> OpenForm() {
    return simformtest::OpenSimulatedForm(*context_, *sim_, nullptr, [this](TMainForm& form) {
      InstallControllerServiceCommands(form, *context_);
      InstallBasesCommands(form, *context_);
    });
  }
  // Base 1 periodic (2500 records), base 2 archive with adapters 0 and 2 of 3.
  static void Bases(TOkv33042LKXEprom& e) {
    AddAdapters(e, 3);
    TDatabaseDesc& periodic = UseBase(e, 0, 1, 1, 2500);
    SetMask(periodic, {0, 1, 2});
    periodic.MaxAdapters = 3;
    periodic.RecordLength = 12;
    periodic.StartAddress = 0x10000;
    TDatabaseDesc& archive = UseBase(e, 1, 4, 0, 100);
    SetMask(archive, {0, 2});
    archive.MaxAdapters = 3;
  }
  std::vector<std::string> Sent(uint8_t Code) {
    std::lock_guard lock(lkx_.Archive->Mutex);
    std::vector<std::string> out;
    for (const std::string& p : lkx_.Archive->Received[Code]) out.push_back(hex::FromBytes(p));
    return out;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<dialogtest::TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim::RegisterBaseCommands(*sim_);
    lkx_ = sim::RegisterLKXController(*sim_);
    lkx_.Service->Version = "24.16X";
  }
  void cleanup() {
    context_->SetCurrentDevice(nullptr);
    sim_.reset();
    ui_.reset();
    context_.reset();
    dir_.reset();
  }

  void archiveCheckShowsTheGridAndCellDetails() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    Bases(*form->Okv33042LKX().Eprom());
    QCOMPARE(HoldInController(form->Okv33042LKX(), *sim_), std::string());
    {
      std::lock_guard lock(lkx_.Archive->Mutex);
      lkx_.Archive->Bases[0].Present.assign(2500, false);
      lkx_.Archive->Bases[0].Present[1] = true;
    }
    form->RefreshBaseMenus();
    QVERIFY(form->MenuItem("CheckBase1")->isEnabled());
    form->MenuItem("CheckBase1")->trigger();
    QVERIFY(ui_->Shown.empty());
    auto* result = form->findChild<TTestDBResultForm*>();
    QVERIFY(result != nullptr);
    QVERIFY(result->isVisible());
    QCOMPARE(result->windowTitle(), QString("Результаты теста архива"));
    QCOMPARE(result->Results().Rows.size(), size_t(1));
    QCOMPARE(result->Results().Rows[0].size(), size_t(2500));
    QCOMPARE(result->CellDetails(0, 1, false), QString("Запись №2\nадрес: 01000Ch, размер: 12"));
    // Ctrl held: the record's first bytes follow from the base's memory.
    const QString withBytes = result->CellDetails(0, 1, true);
    QVERIFY(withBytes.startsWith("Запись №2\nадрес: 01000Ch, размер: 12\n"));
    QCOMPARE(withBytes.section('\n', 2).size(), 24);
    // A cell beyond the last record is a gap: nothing to show.
    const int columns = result->DrawGrid->Layout().Columns();
    const int lastRow = (2500 + columns - 1) / columns - 1;
    if (2500 % columns != 0) QCOMPARE(result->CellDetails(lastRow, columns - 1, false), QString());
    QCOMPARE(result->CellDetails(lastRow + 1, 0, false), QString());
    // A click on a record cell shows the details in a box.
    result->DrawGridSelectCell(0, 1, false);
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QVERIFY(ui_->Shown[0].Text.find("Запись №2") == 0);
    result->close();
  }

  void unsupportedCheckSaysSo() {
    sim_->RegisterCommand(0x92, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{1, {}, false};
    });
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    Bases(*form->Okv33042LKX().Eprom());
    QCOMPARE(HoldInController(form->Okv33042LKX(), *sim_), std::string());
    form->RefreshBaseMenus();
    form->MenuItem("CheckBase1")->trigger();
    QCOMPARE(ui_->Shown.size(), size_t(1));
    QCOMPARE(ui_->Shown[0].Text, std::string("Команда не поддерживается данной версией устройства"));
    QVERIFY(form->findChild<TTestDBResultForm*>() == nullptr || !form->findChild<TTestDBResultForm*>()->isVisible());
  }

  void archiveClearingAndCollectionAskWhichAdapters() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    Bases(*form->Okv33042LKX().Eprom());
    QCOMPARE(HoldInController(form->Okv33042LKX(), *sim_), std::string());
    form->RefreshBaseMenus();
    QTRY_VERIFY(form->MenuItem("ClearBase2")->isEnabled());
    QVERIFY(form->MenuItem("SelectiveBase2")->isEnabled());
    QVERIFY(!form->MenuItem("SelectiveBase1")->isEnabled());

    // Clearing: the third adapter chosen gives B3 with the bits 04.
    dialogtest::AnswerModal<TArchDBClrForm>([](TArchDBClrForm* f) {
      QCOMPARE(f->CheckListBox1->count(), 2);
      f->CheckListBox1->item(1)->setCheckState(Qt::Checked);
      f->OKButton->click();
    });
    form->MenuItem("ClearBase2")->trigger();
    QCOMPARE(Sent(0xB3).size(), size_t(1));
    QVERIFY(Sent(0xB3)[0].ends_with("0104"));
    // "Для всех" clears the whole base (B2) with the same kept dialog.
    TArchDBClrForm* kept = nullptr;
    dialogtest::AnswerModal<TArchDBClrForm>([&kept](TArchDBClrForm* f) {
      kept = f;
      f->AllButton->click();
    });
    form->MenuItem("ClearBase2")->trigger();
    QCOMPARE(Sent(0xB2).size(), size_t(1));
    QCOMPARE(form->findChildren<TArchDBClrForm*>().size(), qsizetype(1));
    QCOMPARE(form->findChild<TArchDBClrForm*>(), kept);

    // Selective collection: its own dialog, "15" with the chosen bits.
    dialogtest::AnswerModal<TArchDBClrForm>([](TArchDBClrForm* f) {
      QCOMPARE(f->windowTitle(), QString("Выбор приборов"));
      f->CheckListBox1->item(0)->setCheckState(Qt::Checked);
      f->OKButton->click();
    });
    form->MenuItem("SelectiveBase2")->trigger();
    QCOMPARE(Sent(0x15), (std::vector<std::string>{"010101"}));
    // Cancelled: nothing sent.
    dialogtest::AnswerModal<TArchDBClrForm>([](TArchDBClrForm* f) { f->reject(); });
    form->MenuItem("SelectiveBase2")->trigger();
    QCOMPARE(Sent(0x15).size(), size_t(1));
    QVERIFY(ui_->Shown.size() <= 2);  // the clearing's own messages only
  }

  void viewerOpensFromTheBaseMenu() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    Bases(*form->Okv33042LKX().Eprom());
    QCOMPARE(HoldInController(form->Okv33042LKX(), *sim_), std::string());
    {
      std::lock_guard lock(lkx_.Archive->Mutex);
      lkx_.Archive->Bases[0].CurrentRecord = 9;
    }
    form->RefreshBaseMenus();
    QVERIFY(form->MenuItem("ViewBase1")->isEnabled());
    QVERIFY(form->Action("DataBaseAction")->isEnabled());
    QString caption;
    QString totals;
    dialogtest::AnswerModal<TDataBaseForm>([&](TDataBaseForm* f) {
      caption = f->windowTitle();
      totals = f->AllRecordsLabel->text();
      f->CloseButton->click();
    });
    form->MenuItem("ViewBase1")->trigger();
    QCOMPARE(caption, QString("База данных регистратора 1 (Периодическая)"));
    QCOMPARE(totals, QString("Всего записей 2500, номер последней записи: 10"));
    // The base menu's window is kept.
    QCOMPARE(form->findChildren<TDataBaseForm*>().size(), qsizetype(1));
  }
};

QTEST_MAIN(TestDBResultFormTest)
#include "test_db_result_form_test.moc"
