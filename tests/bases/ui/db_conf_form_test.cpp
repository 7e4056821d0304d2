// The base settings dialog offscreen on generated images: the layout check
// keeping it open, automatic placement, what showing a base writes and what
// it must not, the bulk checks, the controls applying the descriptor rules,
// and the charts' double click.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "bases/bases_fixture.h"
#include "bases/layouts.h"
#include "bases/poll_table.h"
#include "bases/ui/int_table_form.h"
#include "bases/ui/db_conf_form.h"
#include "bases/ui/memory_chart.h"
#include "editions/okv33042_lk.h"

namespace {

using basestest::AddAdapters;
using basestest::SetMask;
using basestest::UseBase;

// Two periodic RAM bases of 9-byte records (one adapter) that overlap.
void Overlapping(TOkv33042LKXEprom& e) {
  AddAdapters(e, 1, 1);
  for (int b : {0, 1}) {
    TDatabaseDesc& d = UseBase(e, b, kBasePeriodic, kMemRam, 100);
    SetMask(d, {0});
    d.MaxAdapters = 1;
    d.RecordLength = 10;  // 6 + 2 + 1 + 1
    d.BufferAddress = 0x1400 + 0x100 * b;
  }
  e.Bases[0].StartAddress = 0x2000;
  e.Bases[1].StartAddress = 0x2100;
}

void ClickTab(TDBConfForm& form, int Index) { form.TabControl1->setCurrentIndex(Index); }

// "Подтвердить" closes the dialog accepted with no message; else the message is said.
bool ConfirmCloses(TDBConfForm& form, const dialogtest::TRecordingUi& ui) {
  form.OKButton->click();
  if (!ui.Shown.empty()) qWarning("%s", ui.Shown[0].Text.c_str());
  return ui.Shown.empty() && form.result() == QDialog::Accepted;
}

}  // namespace

class TDBConfFormTest : public QObject {
  Q_OBJECT

 private slots:
  void ConfirmStaysOpenOnConflictsUntilPlaced() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    Overlapping(e);
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    QCOMPARE(form.windowTitle(), QString("Настройки баз данных"));
    form.OKButton->click();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(QString::fromStdString(ui.Shown[0].Text),
             QString("Конфликт между База 2 (2100,24e7) и База 1 (2000,23e7)"));
    QVERIFY(form.isVisible());
    QCOMPARE(form.result(), int(QDialog::Rejected));

    form.AutoPlaceButton->click();
    QCOMPARE(ui.Shown.size(), size_t{1});  // nothing left to report
    // Buffers 0x1400 and 0x1500 of 10 bytes, then the bases of 1000 bytes each.
    QCOMPARE(form.Eprom().Bases[1].BufferAddress, 0x1500);
    QCOMPARE(form.Eprom().Bases[0].StartAddress, 0x150A);
    QCOMPARE(form.Eprom().Bases[1].StartAddress, 0x150A + 1000);
    QCOMPARE(form.BaseAddrRxSpinEdit->text(), QString("00150A"));
    QCOMPARE(form.NextFreeAddressLabel->text(), QString("0018F2"));
    form.OKButton->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QVERIFY(!form.isVisible());
    // The caller's image is the caller's to change.
    QCOMPARE(e.Bases[0].StartAddress, 0x2000);
  }

  void ShowingAJournalBaseDropsItsTableBlockingOnly() {
    TOkv33042LKXEprom e;
    UseBase(e, 0, kBasePeriodic, kMemRam);
    TDatabaseDesc& journal = UseBase(e, 2, kBaseJournal, kMemRam);
    journal.UseBlockTable = true;
    journal.BlockTableIndex = 0;
    TDatabaseDesc& periodic = UseBase(e, 4, kBasePeriodic, kMemRam);
    periodic.UseBlockTable = true;
    periodic.BlockTableIndex = 1;
    e.BlockTable.resize(2);
    e.BlockTable[1].EndMajor = 7;
    e.MaxBlockTableIndex = 1;
    const auto before = e.Bases;
    TDBConfForm form;
    form.Init(e);
    QVERIFY(form.BlockTableButton->isEnabled() == false);  // base 1 has none
    ClickTab(form, 2);
    QVERIFY(!form.BlockTableCB->isChecked());
    QVERIFY(!form.BlockTableCB->isEnabled());
    const TOkv33042LKEprom& copy = form.Eprom();
    QVERIFY(!copy.Bases[2].UseBlockTable);
    QCOMPARE(copy.Bases[2].BlockTableIndex, -1);
    QCOMPARE(copy.Bases[4].BlockTableIndex, 0);
    QCOMPARE(copy.BlockTable.size(), size_t{1});
    QCOMPARE(int(copy.BlockTable[0].EndMajor), 7);
    QCOMPARE(copy.MaxBlockTableIndex, 0);
    ClickTab(form, 4);
    QVERIFY(form.BlockTableCB->isChecked());
    QVERIFY(form.BlockTableButton->isEnabled());
    QVERIFY(copy.Bases[4].UseBlockTable);
    // The caller's image keeps its entries.
    QVERIFY(e.Bases[2].UseBlockTable);
    QCOMPARE(e.BlockTable.size(), size_t{2});
    QVERIFY(e.Bases == before);
  }

  void InvertAllOnAlarmCodesReachesTheLastCode() {
    TOkv33042LKXEprom e;
    TDatabaseDesc& alarm = UseBase(e, 1, kBaseAlarm, kMemRam);
    SetMask(alarm, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    alarm.MaxAdapters = 10;
    alarm.OperandLength = 2;
    TDBConfForm form;
    form.Init(e);
    form.show();
    ClickTab(form, 1);
    QVERIFY(form.AlarmsListView->isVisible());
    QVERIFY(!form.AdaptersListView->isVisible());
    QCOMPARE(form.AdapterCountLabel->text(), QString("События:"));
    QCOMPARE(form.AlarmsListView->item(9)->checkState(), Qt::Checked);
    form.BulkCheck(2, true);
    const TDatabaseDesc& d = form.Eprom().Bases[1];
    QCOMPARE(d.MaxAdapters, 256);
    for (int code : {0, 9}) QCOMPARE(form.AlarmsListView->item(code)->checkState(), Qt::Unchecked);
    for (int code : {10, 255}) QCOMPARE(form.AlarmsListView->item(code)->checkState(), Qt::Checked);
    // 6 dates + operand 2 + 3 + 2 x 32 mask bytes
    QCOMPARE(d.RecordLength, 6 + 2 + 3 + 64);
    QCOMPARE(form.MinRecordSizeLabel->text(), QString("(>=75)"));
    // Clear the selected ones: codes 250..255.
    for (int code = 250; code < 256; ++code) form.AlarmsListView->item(code)->setSelected(true);
    form.BulkCheck(0, false);
    QCOMPARE(form.Eprom().Bases[1].MaxAdapters, 250);
    // No list on a journal base: nothing changes.
    ClickTab(form, 0);
    form.BulkCheck(1, true);
    QCOMPARE(form.Eprom().Bases[0].MaxAdapters, 0);
  }

  // The LK descriptor keeps an alarm base's highest event + 1 in one byte:
  // the list offers 0..254 there, and the image built from what the dialog
  // confirms is one the write and the save take.
  void AnLKAlarmBaseOffersTheCodesItsDescriptorKeeps() {
    dialogtest::TRecordingUi ui;
    TOkv33042LK device;
    TOkv33042LKEprom& e = *device.Eprom();
    TDatabaseDesc& alarm = UseBase(e, 0, kBaseAlarm, kMemRam);
    alarm.BufferAddress = 0x1400;
    alarm.StartAddress = 0x2000;
    SetMask(alarm, {3});
    alarm.MaxAdapters = 4;
    TDBConfForm form;
    form.Init(e);
    form.show();
    ClickTab(form, 0);
    const auto shown = [&] {
      int n = 0;
      for (int i = 0; i < form.AlarmsListView->count(); ++i) n += form.AlarmsListView->item(i)->isHidden() ? 0 : 1;
      return n;
    };
    QCOMPARE(shown(), 255);
    form.BulkCheck(1, true);
    QCOMPARE(form.Eprom().Bases[0].MaxAdapters, 255);
    QCOMPARE(form.AdaptersCountLabel->text(), QString("255"));
    QVERIFY(!form.UnkeptEventsLabel->isVisible());
    QVERIFY(ConfirmCloses(form, ui));
    e.Assign(form.Eprom());
    std::string text;
    device.BuildImage(text);
    QCOMPARE(QString::fromStdString(device.LastResult().Text), QString("OK"));

    // The LKX descriptor keeps a word: every code is offered.
    TOkv33042LKXEprom x;
    UseBase(x, 0, kBaseAlarm, kMemRam);
    TDBConfForm wide;
    wide.Init(x);
    wide.show();
    wide.BulkCheck(1, true);
    QCOMPARE(wide.Eprom().Bases[0].MaxAdapters, 256);
  }

  // A configuration that already marks event 255 on an LK base (a file, or
  // an earlier dialog) keeps it until the user takes it off, is told so in
  // the window, and "Подтвердить" names it rather than let every write and
  // save be refused later.
  void AnLKAlarmBaseHoldingAnEventItCannotKeepIsNamed() {
    for (const int declared : {256, 0}) {
      dialogtest::TRecordingUi ui;
      TOkv33042LKEprom e;
      TDatabaseDesc& periodic = UseBase(e, 0, kBasePeriodic, kMemRam);
      periodic.BufferAddress = 0x1400;
      periodic.StartAddress = 0x2000;
      TDatabaseDesc& alarm = UseBase(e, 2, kBaseAlarm, kMemRam);
      alarm.BufferAddress = 0x1500;
      alarm.StartAddress = 0x4000;
      SetMask(alarm, {1, 255});
      alarm.MaxAdapters = declared;
      TDBConfForm form;
      form.Init(e);
      form.show();
      const QString said = "База 3: событие 255 регистратор не хранит, он хранит события 0..254. "
                           "Снимите отметку события 255 в списке событий базы 3";
      QVERIFY(form.UnkeptEventsLabel->isVisible());
      QCOMPARE(form.UnkeptEventsLabel->text(), said);
      form.OKButton->click();
      QCOMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(QString::fromStdString(ui.Shown[0].Text), said);
      QCOMPARE(form.result(), int(QDialog::Rejected));
      // Nothing was changed behind the user's back.
      QVERIFY(form.Eprom().IsAdapterInBase(255, 2));
      QCOMPARE(form.Eprom().Bases[2].MaxAdapters, declared);

      ClickTab(form, 2);
      QListWidgetItem* last = form.AlarmsListView->item(255);
      QVERIFY(!last->isHidden());
      QCOMPARE(last->checkState(), Qt::Checked);
      // Marking all cannot mark it again; taking it off hides it.
      form.BulkCheck(2, true);
      QVERIFY(!form.Eprom().IsAdapterInBase(255, 2));
      QVERIFY(last->isHidden());
      form.BulkCheck(1, true);
      QVERIFY(!form.Eprom().IsAdapterInBase(255, 2));
      QVERIFY(!form.UnkeptEventsLabel->isVisible());
      ui.Shown.clear();
      QVERIFY(ConfirmCloses(form, ui));
    }
  }

  void ShowingNeverWritesPriorityOrBlockPeriod() {
    TOkv33042LKXEprom e;
    TDatabaseDesc& archive = UseBase(e, 0, kBaseArchive, kMemFlash);
    archive.Priority = 1;
    archive.BlockPeriod = 2;  // "месяц"
    TDatabaseDesc& periodic = UseBase(e, 1, kBasePeriodic, kMemRam);
    periodic.Priority = 1;
    periodic.BlockPeriod = 4;  // left from an archive past: dropped once shown after one
    TDBConfForm form;
    form.Init(e);
    QCOMPARE(form.PriorityCB->currentIndex(), 0);  // shown "низкий", not editable
    QVERIFY(!form.PriorityCB->isEnabled());
    QVERIFY(form.BlockByPeriodCB->isChecked());
    QCOMPARE(form.BlockPeriodCB->currentText(), QString("месяц"));
    ClickTab(form, 1);
    QCOMPARE(form.PriorityCB->currentIndex(), 1);
    QVERIFY(form.PriorityCB->isEnabled());
    QCOMPARE(form.Eprom().Bases[1].BlockPeriod, 0);
    QVERIFY(!form.BlockByPeriodCB->isEnabled());
    ClickTab(form, 0);
    ClickTab(form, 1);
    ClickTab(form, 0);
    QCOMPARE(form.Eprom().Bases[0].Priority, 1);
    QCOMPARE(form.Eprom().Bases[0].BlockPeriod, 2);
    QCOMPARE(form.Eprom().Bases[1].Priority, 1);
    // The user's choices do write.
    form.BlockByPeriodCB->click();
    QCOMPARE(form.Eprom().Bases[0].BlockPeriod, 0);
    QVERIFY(!form.BlockPeriodCB->isEnabled());
    form.BlockByPeriodCB->click();
    QCOMPARE(form.Eprom().Bases[0].BlockPeriod, 3);
    QCOMPARE(form.BlockPeriodCB->currentText(), QString("день"));
    ClickTab(form, 1);
    form.PriorityCB->setCurrentIndex(0);
    emit form.PriorityCB->activated(0);
    QCOMPARE(form.Eprom().Bases[1].Priority, 0);
  }

  void ControlsApplyTheRules() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    AddAdapters(e, 3, 2);
    TDBConfForm form;
    form.Init(e);
    form.show();
    // An unused base: the controls wait for a type.
    QVERIFY(!form.PeriodGroupBox->isEnabled());
    QVERIFY(!form.RecordSizeSpinEdit->isEnabled());
    form.DBTypeComboBox->setCurrentIndex(kBasePeriodic);
    const TDatabaseDesc& d = form.Eprom().Bases[0];
    // Placed where RAM is free: the first page past the system area, and
    // the start on the page behind the buffer.
    QCOMPARE(d.BufferAddress, 0x1400);
    QCOMPARE(d.StartAddress, 0x1500);
    QCOMPARE(d.RecordLength, 9);
    QVERIFY(form.AdaptersListView->isVisible());
    QCOMPARE(form.AdaptersListView->count(), 3);
    // Adapter 2 checked: 6 + 2 + 2 bytes + 1 mask byte.
    form.AdaptersListView->item(2)->setCheckState(Qt::Checked);
    QCOMPARE(d.MaxAdapters, 3);
    QCOMPARE(d.RecordLength, 11);
    QCOMPARE(form.AdaptersCountLabel->text(), QString("3"));
    // The record size cannot go below the minimum; a larger one stays.
    form.RecordSizeSpinEdit->setValue(4);
    QCOMPARE(d.RecordLength, 11);
    form.RecordSizeSpinEdit->setValue(40);
    QCOMPARE(d.RecordLength, 40);
    // Unchecking "секунда" shortens the date run and the record.
    QListWidgetItem* second = form.DateListBox->item(5);
    second->setCheckState(Qt::Unchecked);
    QCOMPARE(int(d.DateFieldCount), 5);
    QCOMPARE(d.RecordLength, 10);
    QVERIFY(!(form.DateListBox->item(3)->flags() & Qt::ItemIsEnabled));
    QVERIFY(form.DateListBox->item(4)->flags() & Qt::ItemIsEnabled);
    // Table mode: four units, the period shows the moments; back to periodic,
    // the fifth unit is put back as "минута".
    QCOMPARE(form.BasePeriodComboBox->itemText(4), QString("минуту"));
    form.BasePeriodComboBox->setCurrentIndex(4);
    emit form.BasePeriodComboBox->activated(4);
    QCOMPARE(int(d.PeriodUnit), 4);
    form.TableBaseStartRB->click();
    QCOMPARE(int(d.PeriodCode), 0x80);
    QCOMPARE(int(d.PeriodUnit), 3);
    QCOMPARE(form.BasePeriodComboBox->count(), 4);
    QVERIFY(form.IntButton->isEnabled());
    QVERIFY(!form.PeriodSpinEdit->isEnabled());
    form.PeriodBaseStartRB->click();
    form.PeriodSpinEdit->setValue(99);
    QCOMPARE(int(d.PeriodCode), 60);  // hourly now: at most 60
    QCOMPARE(form.PeriodSpinEdit->value(), 60);
    QCOMPARE(form.BasePeriodComboBox->count(), 5);
    QCOMPARE(form.BasePeriodComboBox->itemText(4), QString("минута"));
    // Storage depth: 48 records at 60 an hour.
    form.MaxRecordsSpinEdit->setValue(48);
    QCOMPARE(d.MaxRecords, 48);
    QCOMPARE(form.ArchDepthLabel->text(), QString("48 мин."));
    form.BasePeriodComboBox->setCurrentIndex(2);
    emit form.BasePeriodComboBox->activated(2);
    QCOMPARE(int(d.PeriodCode), 24);  // a day: at most 24
    QCOMPARE(form.ArchDepthLabel->text(), QString("2 д. "));
    // RAM starts no lower than the buffer zone's end, Flash from 0.
    QCOMPARE(form.BaseAddrRxSpinEdit->minimum(), 0x1400 + 10);
    form.MemTypeComboBox->setCurrentIndex(kMemFlash);
    QCOMPARE(int(d.MemoryKind), int(kMemFlash));
    QCOMPARE(form.BaseAddrRxSpinEdit->minimum(), 0);
    QCOMPARE(form.BaseAddrRxSpinEdit->maximum(), 1024 * 1024);
    form.BaseAddrRxSpinEdit->setValue(0x100);
    QCOMPARE(d.StartAddress, 0x100);
    QVERIFY(form.Charts().Memory.Shapes[0].Visible);
    QCOMPARE(form.Charts().Memory.Shapes[0].X0, 0x100);
    // The minimum on a double click of its label.
    QTest::mouseDClick(form.MinRecordSizeLabel, Qt::LeftButton);
    QCOMPARE(d.RecordLength, 10);
    QVERIFY(ui.Shown.empty());
  }

  // The adapter list shows each name whole at the dialog's opening size: two
  // adapters of one type differ only in the number at the name's end.
  void AdapterNamesShowWholeWithTheirNumbers() {
    TOkv33042LKXEprom e;
    for (int i = 0; i < 30; ++i) {
      e.Adapters.push_back(CreateAdapterOfType(253, &e));  // "Тепловычислитель ВИС.Т (Modbus)"
      e.GetSeriesAdapter(i)->SetAddress(static_cast<uint32_t>(i + 1));
    }
    e.AdapterCount = e.TAdaptersEprom::AdapterCount();
    UseBase(e, 0, kBasePeriodic, kMemRam, 10);
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    QVERIFY(form.AdaptersListView->isVisible());
    QVERIFY(form.AdaptersListView->item(5)->text() != form.AdaptersListView->item(23)->text());
    const int need = form.AdaptersListView->sizeHintForColumn(0);
    QVERIFY2(form.AdaptersListView->viewport()->width() >= need,
             qPrintable(QString("%1 px for names of %2 px").arg(form.AdaptersListView->viewport()->width()).arg(need)));
  }

  // A base moved to another memory starts within it: in the EPROM not below
  // the end of the used image, in RAM not inside the buffer zone; a start
  // already within the new memory and clear of its areas stays.
  void MovingABaseStartsItWithinTheNewMemory() {
    TOkv33042LKXEprom e;
    AddAdapters(e, 3, 2);
    TDatabaseDesc& d = UseBase(e, 0, kBasePeriodic, kMemFlash, 10);
    SetMask(d, {0});
    d.BufferAddress = 0x1400;
    TDBConfForm form;
    form.Init(e);
    const TDatabaseDesc& shown = form.Eprom().Bases[0];
    const int imageEnd = form.Eprom().UsedImageEnd(AdapterListAddress(form.Eprom()), true, true, true, true);
    QVERIFY(imageEnd > kLKXAdapterListAddress);
    const int bufferEnd = 0x1400 + shown.RecordLength;
    struct TCase {
      int From;
      uint8_t To;
      int Start;
    };
    for (const TCase& c : {TCase{0, kMemEprom, imageEnd}, TCase{0x100, kMemEprom, imageEnd},
                           TCase{0x3000, kMemEprom, 0x3000}, TCase{0x100, kMemRam, bufferEnd},
                           TCase{0x3000, kMemRam, 0x3000}}) {
      form.MemTypeComboBox->setCurrentIndex(kMemFlash);
      form.BaseAddrRxSpinEdit->setValue(c.From);
      QCOMPARE(shown.StartAddress, c.From);
      form.MemTypeComboBox->setCurrentIndex(c.To);
      QCOMPARE(int(shown.MemoryKind), int(c.To));
      QCOMPARE(shown.StartAddress, c.Start);
      QCOMPARE(form.BaseAddrRxSpinEdit->value(), c.Start);
      QVERIFY(form.BaseAddrRxSpinEdit->minimum() > 0);
    }
  }

  // The descriptor keeps a start of three bytes: in a memory of 16384 KiB
  // the start goes no further than FFFFFF, typed or taken on a move.
  void StartStaysWithinItsThreeBytes() {
    TOkv33042LKXEprom e;
    e.RamSizeKB = e.FlashSizeKB = 16384;
    AddAdapters(e, 3, 2);
    TDatabaseDesc& source = UseBase(e, 0, kBasePeriodic, kMemFlash, 10);
    SetMask(source, {0});
    source.BufferAddress = 0x1000;
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    const TDatabaseDesc& d = form.Eprom().Bases[0];
    QCOMPARE(form.BaseAddrRxSpinEdit->maximum(), 0xFFFFFF);
    form.BaseAddrRxSpinEdit->setFocus();
    form.BaseAddrRxSpinEdit->selectAll();
    QTest::keyClicks(form.BaseAddrRxSpinEdit, "1000000");
    QTest::keyClick(form.BaseAddrRxSpinEdit, Qt::Key_Return);
    QVERIFY2(d.StartAddress <= 0xFFFFFF, qPrintable(QString::number(d.StartAddress, 16)));
    form.BaseAddrRxSpinEdit->setValue(0xFFFFFF);
    QCOMPARE(d.StartAddress, 0xFFFFFF);
    form.MemTypeComboBox->setCurrentIndex(kMemRam);
    QCOMPARE(form.BaseAddrRxSpinEdit->maximum(), 0xFFFFFF);
    QVERIFY2(d.StartAddress <= 0xFFFFFF, qPrintable(QString::number(d.StartAddress, 16)));
  }

  // A start typed below the EPROM minimum takes the minimum, not the value it
  // had; the minimum follows the block table that "Блокировка по времени"
  // adds, so that the base the dialog placed there is no conflict.
  void EpromStartKeepsBehindTheImagesAreas() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    AddAdapters(e, 3, 2);
    TDatabaseDesc& source = UseBase(e, 0, kBasePeriodic, kMemEprom, 10);
    SetMask(source, {0});
    source.MaxAdapters = 1;
    source.RecordLength = 9;
    source.BufferAddress = 0x1400;
    source.StartAddress = 0x3000;
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    const TDatabaseDesc& d = form.Eprom().Bases[0];
    const int imageEnd = form.Eprom().UsedImageEnd(AdapterListAddress(form.Eprom()), true, true, true, true);
    QCOMPARE(form.BaseAddrRxSpinEdit->minimum(), imageEnd);
    form.BaseAddrRxSpinEdit->setFocus();
    form.BaseAddrRxSpinEdit->selectAll();
    QTest::keyClicks(form.BaseAddrRxSpinEdit, "100");
    QTest::keyClick(form.BaseAddrRxSpinEdit, Qt::Key_Return);
    QCOMPARE(form.BaseAddrRxSpinEdit->value(), imageEnd);
    QCOMPARE(d.StartAddress, imageEnd);

    // The block table of one entry (4 bytes) lies where the base started.
    form.BlockTableCB->click();
    QVERIFY(form.BlockTableCB->isChecked());
    QCOMPARE(form.Eprom().GetBlockTableSize(), 4);
    QCOMPARE(form.BaseAddrRxSpinEdit->minimum(), imageEnd + 4);
    QCOMPARE(d.StartAddress, imageEnd + 4);
    QCOMPARE(form.BaseAddrRxSpinEdit->value(), imageEnd + 4);
    QVERIFY(ConfirmCloses(form, ui));
    QCOMPARE(form.Eprom().BlockTableAddress, imageEnd);
    // Off again: the minimum goes back, the base stays where it is.
    form.BlockTableCB->click();
    QCOMPARE(form.BaseAddrRxSpinEdit->minimum(), imageEnd);
    QCOMPARE(d.StartAddress, imageEnd + 4);
  }

  // Two bases taken into the EPROM, where the dialog places them, then a block
  // table that raises the EPROM minimum: every base the dialog placed clears
  // the new minimum and the others, and "Подтвердить" finds no conflict.
  void EpromBasesTheDialogPlacesClearTheMinimumAndEachOther() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    AddAdapters(e, 3, 2);
    for (int b : {0, 1}) {
      TDatabaseDesc& d = UseBase(e, b, kBasePeriodic, kMemFlash, 100);
      SetMask(d, {0});
      d.MaxAdapters = 1;
      d.RecordLength = 11;  // the dates, the status, 2 bytes of values, 1 mask byte
      d.BufferAddress = 0x1400 + 0x100 * b;
      d.StartAddress = 0;
    }
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    const TDatabaseDesc& first = form.Eprom().Bases[0];
    const TDatabaseDesc& second = form.Eprom().Bases[1];
    const int imageEnd = form.Eprom().UsedImageEnd(AdapterListAddress(form.Eprom()), true, true, true, true);
    form.MemTypeComboBox->setCurrentIndex(kMemEprom);
    QCOMPARE(first.StartAddress, imageEnd);
    ClickTab(form, 1);
    form.MemTypeComboBox->setCurrentIndex(kMemEprom);
    QCOMPARE(second.StartAddress, imageEnd + 1100);
    QCOMPARE(form.BaseAddrRxSpinEdit->value(), imageEnd + 1100);

    form.BlockTableCB->click();
    QCOMPARE(first.StartAddress, imageEnd + 4);
    QCOMPARE(second.StartAddress, imageEnd + 1104);
    QCOMPARE(form.BaseAddrRxSpinEdit->value(), imageEnd + 1104);
    QVERIFY(ConfirmCloses(form, ui));
  }

  // Base 2 taken into the EPROM, where the dialog places it behind the image,
  // then base 1, whose RAM start lies inside base 2 there: base 1 lands
  // clear of base 2 and of every area, and "Подтвердить" closes.
  void ABaseTakenIntoTheEpromClearsTheBaseThere() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    AddAdapters(e, 10, 2);
    for (int b : {0, 1}) {
      TDatabaseDesc& d = UseBase(e, b, kBasePeriodic, kMemRam, b == 0 ? 10 : 174);
      SetMask(d, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
      d.MaxAdapters = 10;
      d.RecordLength = e.GetBaseMinRecordSize(b);
      d.BufferAddress = 0x1400 + 0x100 * b;
    }
    e.Bases[0].StartAddress = 0x1700;
    e.Bases[1].StartAddress = 0x100;
    TDBConfForm form;
    form.Init(e);
    const int imageEnd = static_cast<int>(PlacedImageEnd(form.Eprom()));
    const int length = e.Bases[1].RecordLength * 174;
    ClickTab(form, 1);
    form.MemTypeComboBox->setCurrentIndex(kMemEprom);
    const TDatabaseDesc& second = form.Eprom().Bases[1];
    QCOMPARE(second.StartAddress, imageEnd);
    QVERIFY(second.StartAddress < 0x1700 && 0x1700 < second.StartAddress + length);
    ClickTab(form, 0);
    form.MemTypeComboBox->setCurrentIndex(kMemEprom);
    const TDatabaseDesc& first = form.Eprom().Bases[0];
    QCOMPARE(first.StartAddress, imageEnd + length);
    QVERIFY(BaseLiesClear(form.Eprom(), 0));
    QVERIFY(ConfirmCloses(form, ui));
  }

  // An image read with base 1's records 3 bytes long, below the 9 its date
  // fields and mask need: the field shows 9 and the base keeps 9, its size
  // with it; "Подтвердить" leaves 9.
  void ARecordBelowItsMinimumShowsAndKeepsTheMinimum() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    TDatabaseDesc& d = UseBase(e, 0, kBasePeriodic, kMemRam, 100);
    d.RecordLength = 3;
    d.BufferAddress = 0x1400;
    d.StartAddress = 0x1500;
    TDBConfForm form;
    form.Init(e);
    QCOMPARE(form.RecordSizeSpinEdit->value(), 9);
    QCOMPARE(form.MinRecordSizeLabel->text(), QString("(>=9)"));
    QCOMPARE(form.Eprom().Bases[0].RecordLength, 9);
    QCOMPARE(form.BaseSizeLabel->text(), QString("0 кб (900 б)"));
    QVERIFY(ConfirmCloses(form, ui));
    QCOMPARE(form.Eprom().Bases[0].RecordLength, 9);
  }

  // Base 1 taken out of use between bases in use: a line says how
  // "Подтвердить" numbers them, and the confirmed copy keeps them packed,
  // each with its own settings.
  void TakingABaseOutOfUseSaysHowTheOthersAreNumbered() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    AddAdapters(e, 1, 1);
    for (int b : {0, 1, 2}) {
      TDatabaseDesc& d = UseBase(e, b, kBasePeriodic, kMemRam, 10 * (b + 1));
      SetMask(d, {0});
      d.MaxAdapters = 1;
      d.RecordLength = 10;
      d.BufferAddress = 0x1400 + 0x100 * b;
      d.StartAddress = 0x2000 + 0x100 * b;
    }
    TDBConfForm form;
    form.Init(e);
    QVERIFY(!form.RenumberLabel->isVisibleTo(&form));
    form.DBTypeComboBox->setCurrentIndex(kBaseUnused);
    QVERIFY(form.RenumberLabel->isVisibleTo(&form));
    QCOMPARE(form.RenumberLabel->text(),
             QString("При подтверждении база 2 станет базой 1, база 3 — базой 2: регистратор хранит используемые базы "
                     "подряд, с первой"));
    // Taken into use again before "Подтвердить": nothing moves.
    form.DBTypeComboBox->setCurrentIndex(kBasePeriodic);
    QVERIFY(!form.RenumberLabel->isVisibleTo(&form));
    form.DBTypeComboBox->setCurrentIndex(kBaseUnused);
    QVERIFY(ConfirmCloses(form, ui));
    QVERIFY(form.Eprom().BasesPacked());
    QCOMPARE(form.Eprom().Bases[0].MaxRecords, 20);
    QCOMPARE(form.Eprom().Bases[1].MaxRecords, 30);
    QCOMPARE(int(form.Eprom().Bases[2].DatabaseType), int(kBaseUnused));
  }

  // Whatever a base shows or hides, the groups and the charts keep their places.
  void TabsKeepGroupsAndChartsInPlace() {
    TOkv33042LKXEprom e;
    AddAdapters(e, 2, 1);
    for (auto [b, type] : {std::pair{0, kBasePeriodic}, {1, kBaseAlarm}, {2, kBaseJournal}, {3, kBaseArchive}}) {
      TDatabaseDesc& d = UseBase(e, b, type, kMemRam, 10);
      if (type != kBaseJournal) SetMask(d, {0});
      d.StartAddress = 0x2000 + 0x400 * b;
      d.BufferAddress = 0x1000 + 0x40 * b;
    }
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    const auto places = [&form] {
      form.layout()->activate();
      return QList<QRect>{form.PeriodGroupBox->geometry(), form.MemoryChart->geometry(),
                          form.MemoryChart2->geometry()};
    };
    const QList<QRect> first = places();
    for (int tab : {1, 2, 3, 7, 0}) {
      ClickTab(form, tab);
      QCOMPARE(places(), first);
    }
  }

  void PollTableOpensOnTheWorkingCopy() {
    TOkv33042LKXEprom e;
    TDatabaseDesc& d = UseBase(e, 0, kBasePeriodic, kMemRam, 30);
    d.PeriodCode = kPollByTable;
    d.PeriodUnit = 2;
    TDBConfForm form;
    form.Init(e);
    QVERIFY(form.TableBaseStartRB->isChecked());
    QVERIFY(form.IntButton->isEnabled());
    QCOMPARE(form.PeriodSpinEdit->value(), 0);
    QCOMPARE(form.ArchDepthLabel->text(), QString());
    // Two moments a day, confirmed: 30 records cover 15 days.
    dialogtest::AnswerModal<TIntTableForm>([](TIntTableForm* table) {
      table->Eprom().PollTimes[0] = EncodeMoment(12, 0);
      table->Eprom().PollTimes[1] = EncodeMoment(6, 0);
      table->Eprom().PollTimeCount = 2;
      table->OKButton->click();
    });
    form.IntButton->click();
    QCOMPARE(form.Eprom().GetPollTimeCount(0), 2);
    QCOMPARE(form.PeriodSpinEdit->value(), 2);
    QCOMPARE(form.ArchDepthLabel->text(), QString("15 д. "));
    QCOMPARE(e.GetPollTimeCount(0), 0);
    // Cancelled: the copy keeps its moments.
    dialogtest::AnswerModal<TIntTableForm>([](TIntTableForm* table) {
      table->Eprom().PollTimeCount = 0;
      table->reject();
    });
    form.IntButton->click();
    QCOMPARE(form.Eprom().GetPollTimeCount(0), 2);
  }

  void ChartDoubleClickSelectsTheBase() {
    TOkv33042LKXEprom e;
    TDatabaseDesc& d = UseBase(e, 5, kBaseJournal, kMemRam, 100);
    d.RecordLength = 16;
    d.BufferAddress = 0x1400;
    d.StartAddress = 0x1500;
    TDBConfForm form;
    form.Init(e);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    const QRectF shape = form.MemoryChart->ShapeRect(5);
    QVERIFY(!shape.isEmpty());
    QTest::mouseDClick(form.MemoryChart, Qt::LeftButton, {}, shape.center().toPoint());
    QCOMPARE(form.TabControl1->currentIndex(), 5);
    QCOMPARE(form.DBTypeComboBox->currentIndex(), int(kBaseJournal));
    QCOMPARE(form.BaseSizeLabel->text(), QString("1 кб (1600 б)"));
    // The buffer in the second chart names the base too.
    ClickTab(form, 0);
    const QRectF buffer = form.MemoryChart2->ShapeRect(8 + 5);
    QVERIFY(buffer.width() >= 3);
    QTest::mouseDClick(form.MemoryChart2, Qt::LeftButton, {}, buffer.center().toPoint());
    QCOMPARE(form.TabControl1->currentIndex(), 5);
    // "показывать всю память": the RAM axis runs to the RAM size.
    QCOMPARE(form.MemoryChart->Chart().Bottom.Max, 0x1C00);  // 0x1500 + 1600 rounded up
    form.AllMemCheckBox->click();
    QCOMPARE(form.MemoryChart->Chart().Bottom.Max, 128 * 1024);
  }
};

QTEST_MAIN(TDBConfFormTest)
#include "db_conf_form_test.moc"
