// The service tools' windows on the main window over the simulated LKX
// controller on a pseudo-terminal: the installer's commands, the clock
// window (its polls, a wrong typed time, the correction written on close),
// both clock-change dialogs, and the echo and transparent-mode dialogs.
#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QtTest>

#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/ui/dialog_test_support.h"
#include "common/ini_document.h"
#include "app/ui/controller_service_commands.h"
#include "app/ui/main_form.h"
#include "app/ui/simulated_form_support.h"
#include "common/hex_text.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lk_service.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "service/ui/pass_through_forms.h"
#include "service/ui/service_commands.h"
#include "service/ui/summer_winter_form.h"
#include "service/ui/timer_form.h"
#include "sim/okv_simulator.h"
#include "sim/reply_wait.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace {

using dialogtest::Saw;
using dialogtest::TRecordingUi;
using dialogtest::TTempDir;

TDateTime At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0) {
  return *TryEncodeDate(y, mo, d) + *TryEncodeTime(h, mi, s, 0);
}

}  // namespace

class ServiceFormsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<TRecordingUi> ui_;
  std::unique_ptr<sim::TOkvSimulator> sim_;
  sim::TSimLKXController lkx_;
  TNoSuite suite_;

  std::unique_ptr<TMainForm> OpenForm() {
    return simformtest::OpenSimulatedForm(*context_, *sim_, &suite_, [this](TMainForm& form) {
      InstallControllerServiceCommands(form, *context_);
      InstallServiceCommands(form, *context_);
    });
  }
  std::string Codes() const {
    std::string codes;
    for (const auto& r : sim_->Requests()) codes += hex::Byte(r.Code()) + " ";
    return codes;
  }
  std::vector<std::string> ServiceParameters(uint8_t code) const {
    std::vector<std::string> out;
    std::lock_guard lock(lkx_.Service->Mutex);
    for (const auto& [c, p] : lkx_.Service->Received)
      if (c == code) out.push_back(hex::FromBytes(p));
    return out;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    ui_ = std::make_unique<TRecordingUi>();
    sim_ = std::make_unique<sim::TOkvSimulator>();
    sim::RegisterBaseCommands(*sim_);
    lkx_ = sim::RegisterLKXController(*sim_);
    sim_->SetVersionText("24.16X");
  }
  void cleanup() {
    context_->SetCurrentDevice(nullptr);
    sim_.reset();
    ui_.reset();
    context_.reset();
    dir_.reset();
  }

  void theInstallerFillsTheWindowsAndOffersTheCommands() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    QVERIFY(form->ServiceWindows.ShowClock && form->ServiceWindows.EditYearTransitions &&
            form->ServiceWindows.ShowEchoModeOn && form->ServiceWindows.ShowTransOptions);
    QVERIFY(form->NavigatorSteps.ShowClock);
    QTRY_VERIFY(form->Action("TimeAction")->isEnabled());
    for (const char* name : {"SummerWinterYearItem", "SummerWinterItem", "EchoOnItem", "TransparentOnItem"})
      QVERIFY2(form->MenuItem(QString::fromLatin1(name))->isEnabled(), name);
    for (const char* name : {"SummerWinterAction", "ModemTestAction"})
      QVERIFY2(form->Action(QString::fromLatin1(name))->isEnabled(), name);
    // Without a modem in the configuration the test says so and sends nothing.
    sim_->ClearRequests();
    form->Action("ModemTestAction")->trigger();
    QVERIFY(Saw(*ui_, "Модем отсутствует в конфигурации"));
    QCOMPARE(Codes(), std::string());
    // The clock needs the port.
    form->PortActiveItemClick();
    QTRY_VERIFY(!form->Action("TimeAction")->isEnabled());
    form->hide();
  }

  // The controller's time reads whole, its zeros too, as the field holds it
  // and as an accessibility tool reads it.
  void theClockTimeReadsWithItsZeros() {
    auto form = OpenForm();
    TTimerForm timer(*context_, form.get(), [] { return At(2026, 12, 16, 12, 27, 40); });
    // As the window shows a time read.
    timer.OkvDateTimeEdit->setText(QStringLiteral("16.12.2026 12:27:37"));
    QCOMPARE(timer.OkvDateTimeEdit->displayText(), QStringLiteral("16.12.2026 12:27:37"));
    QCOMPARE(timer.OkvDateTimeEdit->text(), QStringLiteral("16.12.2026 12:27:37"));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(timer.OkvDateTimeEdit);
    QVERIFY(field != nullptr);
    QCOMPARE(field->text(QAccessible::Value), QStringLiteral("16.12.2026 12:27:37"));
  }

  void theClockWindowPollsAndRefusesAWrongTime() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    sim_->WriteMemory(sim::TSimMemory::Config, 1469, std::string("\x15\x11", 2));
    TTimerForm timer(*context_, form.get(), [] { return At(2024, 6, 15, 12, 30, 10); });
    timer.Init(At(2024, 6, 15, 12, 0));
    QCOMPARE(timer.SpinEdit1->value(), 500);
    QVERIFY(!timer.Button1->isEnabled());
    QCOMPARE(timer.OkvDateTimeEdit->displayText(), QStringLiteral("15.06.2024 12:30:00"));
    QCOMPARE(timer.DateTimeLabel->text(), QStringLiteral("15.06.2024  12:30:10"));
    timer.show();
    QVERIFY(!timer.FixButton->isEnabled());
    QVERIFY(!timer.SetTimerButton->isEnabled());
    // Polls go on by the timer, one read at a time.
    sim_->ClearRequests();
    QTRY_VERIFY(sim_->Requests().size() >= 2);
    QTRY_VERIFY(timer.FixButton->isEnabled());
    QTest::mouseClick(timer.CancelTimerButton, Qt::LeftButton);
    QVERIFY(timer.SetTimerButton->isEnabled());
    QVERIFY(!timer.CancelTimerButton->isEnabled());
    sim_->ClearRequests();
    timer.OkvDateTimeEdit->setFocus();
    timer.OkvDateTimeEdit->setText(QStringLiteral("31.02.2024 10:00:00"));
    QTest::keyClick(timer.OkvDateTimeEdit, Qt::Key_Return);
    QVERIFY(Saw(*ui_, "Ошибка: Некорректное значение таймера!"));
    QVERIFY2(timer.isVisible(), "Enter in the edit does not close");
    QTest::qWait(600);
    QCOMPARE(Codes(), std::string());
    // Esc in the edit starts polling again.
    QTest::keyClick(timer.OkvDateTimeEdit, Qt::Key_Escape);
    QVERIFY(timer.isVisible());
    QVERIFY(timer.CancelTimerButton->isEnabled());
    // A changed correction is written when the close is answered OK.
    timer.SpinEdit1->setValue(-500);
    QVERIFY(timer.Button1->isEnabled());
    QTest::mouseClick(timer.OKButton, Qt::LeftButton);
    QTRY_VERIFY(!timer.isVisible());
    QVERIFY(Saw(*ui_, "Установить суточную коррекцию таймера ?"));
    QCOMPARE(hex::FromBytes(sim_->ReadMemory(sim::TSimMemory::Config, 1469, 2)), std::string("EBEF"));
    QCOMPARE(form->Okv33042LKX().Eprom()->DailyCorrection(), -500);
    form->hide();
  }

  // A controller behind a slow link answers every read of its clock after the
  // read's time-out: the edit drops the time it showed, which is no longer
  // the controller's time now, and the window says why none is read; the
  // time comes back once the controller answers in time again.
  void aSlowControllersClockIsSaidNotReadInsteadOfShownStale() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TOkv33042LKX& device = form->Okv33042LKX();
    TTimerForm timer(*context_, form.get(), [] { return At(2024, 6, 15, 12, 30, 10); });
    timer.Init(At(2024, 6, 15, 12, 0));
    timer.show();
    QTRY_VERIFY(timer.FixButton->isEnabled());
    const QString read = timer.OkvDateTimeEdit->displayText();
    QCOMPARE(read, QStringLiteral("15.06.2024 12:30:00"));
    device.SetTimeOutMs(200);
    device.Transactions = 1;
    sim::TSimFaults slow;
    slow.BusyReplyMs = 600;
    sim_->SetFaults(slow);
    QTRY_VERIFY(timer.OkvDateTimeEdit->displayText() != read);
    QVERIFY(timer.NotReadLabel->isVisible());
    QVERIFY2(timer.NotReadLabel->text().startsWith(QStringLiteral("Время регистратора не ")),
             qPrintable(timer.NotReadLabel->text()));
    // The reason came after the window showed: the window makes room for all of it.
    QApplication::processEvents();
    QVERIFY2(timer.NotReadLabel->height() >= timer.NotReadLabel->heightForWidth(timer.NotReadLabel->width()),
             qPrintable(QStringLiteral("%1 of %2").arg(timer.NotReadLabel->height())
                            .arg(timer.NotReadLabel->heightForWidth(timer.NotReadLabel->width()))));
    const int high = timer.height();
    QVERIFY(!timer.FixButton->isEnabled());
    sim_->SetFaults({});
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    QTRY_COMPARE(timer.OkvDateTimeEdit->displayText(), read);
    QTRY_VERIFY(!timer.NotReadLabel->isVisible());
    QVERIFY(timer.FixButton->isEnabled());
    // ...and gives it back once the time is read again.
    QApplication::processEvents();
    QVERIFY2(timer.height() < high, qPrintable(QStringLiteral("%1 of %2").arg(timer.height()).arg(high)));
    QTest::mouseClick(timer.OKButton, Qt::LeftButton);
    QTRY_VERIFY(!timer.isVisible());
    form->hide();
  }

  void theYearlyDialogShowsUnsetMomentsAsStandardUnticked() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TOkv33042LKXEprom& image = *form->Okv33042LKX().Eprom();
    image.SummerTime = At(2000, 3, 28, 2);
    image.WinterTime = 0;
    const auto now = [] { return At(2026, 5, 1); };
    {
      TSummerWinterForm dialog(*context_, form.get(), now);
      dialog.Init(image.SummerTime, image.WinterTime);
      QVERIFY(dialog.SummerCheckBox->isChecked());
      QCOMPARE(dialog.SummerDatePicker->date(), QDate(2000, 3, 28));
      QVERIFY(!dialog.WinterCheckBox->isChecked());
      QVERIFY(!dialog.WinterDatePicker->isEnabled());
      QCOMPARE(dialog.WinterDatePicker->date(), QDate(kEarlyTableYear, 10, 25));
      QCOMPARE(dialog.WinterTimePicker->time().hour(), 3);
      // The controller's table unset on both: the standard moments, unticked.
      sim_->WriteMemory(sim::TSimMemory::Config, image.EarlyTransitionsAddress(),
                        std::string("\x13\x01\x00\x13\x01\x00", 6));
      QTest::mouseClick(dialog.ReadButton, Qt::LeftButton);
      QVERIFY(!dialog.SummerCheckBox->isChecked());
      QVERIFY(!dialog.WinterCheckBox->isChecked());
      QCOMPARE(dialog.SummerDatePicker->date(), QDate(kEarlyTableYear, 3, 25));
      dialog.reject();
    }
    // Cancel leaves the image as the read left it.
    QCOMPARE(image.SummerTime, TDateTime{0});
    {
      TSummerWinterForm dialog(*context_, form.get(), now);
      dialog.Init(0, 0);
      QTest::mouseClick(dialog.StandartButton, Qt::LeftButton);
      QVERIFY(dialog.SummerCheckBox->isChecked() && dialog.WinterCheckBox->isChecked());
      dialog.WinterCheckBox->setChecked(false);
      QTest::mouseClick(dialog.WriteButton, Qt::LeftButton);
      QCOMPARE(hex::FromBytes(sim_->ReadMemory(sim::TSimMemory::Config, image.EarlyTransitionsAddress(), 6)),
               std::string("032502130100"));
      QCOMPARE(image.SummerTime, At(kEarlyTableYear, 3, 25, 2));
      QCOMPARE(image.WinterTime, TDateTime{0});
    }
    form->hide();
  }

  // The record keeps the years 2000 to 2099: a year typed past them is
  // refused where it is typed, with a message naming them, and the date stays.
  void aYearTypedPastTheRecordsYearsIsRefusedWithAMessage() {
    for (const QString& typed : {QStringLiteral("2100"), QStringLiteral("1999")}) {
      dialogtest::TRecordingUi ui;
      TSummerWinterForm1 dialog(nullptr, [] { return At(2026, 1, 10); });
      dialog.Init(true, true, At(2026, 3, 29, 2), At(2026, 10, 25, 3));
      dialog.show();
      QVERIFY(QTest::qWaitForWindowExposed(&dialog));
      dialog.SummerDatePicker->setFocus();
      dialog.SummerDatePicker->setSelectedSection(QDateTimeEdit::YearSection);
      QTest::keyClicks(dialog.SummerDatePicker, typed);
      QTest::keyClick(dialog.SummerDatePicker, Qt::Key_Tab);
      QTRY_COMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(ui.Shown[0].Text, std::string("Год перехода — от 2000 до 2099: другие годы регистратор не хранит"));
      QVERIFY2(dialog.SummerDatePicker->date().year() != typed.toInt(), qPrintable(typed));
      QVERIFY(dialog.SummerDatePicker->date().year() >= 2000 && dialog.SummerDatePicker->date().year() <= 2099);
    }
  }

  void theCurrentYearDialogGivesTheSundays() {
    TSummerWinterForm1 dialog(nullptr, [] { return At(2026, 1, 10); });
    dialog.Init(true, false, At(2026, 3, 29, 3), 0);
    QVERIFY(dialog.SummerCheckBox->isChecked());
    QCOMPARE(dialog.SummerTimePicker->time().hour(), 3);
    QVERIFY(!dialog.WinterCheckBox->isChecked());
    QCOMPARE(dialog.WinterDatePicker->date(), QDate(2026, 10, 25));
    QCOMPARE(dialog.SummerMoment(), At(2026, 3, 29, 3));
    QCOMPARE(dialog.WinterMoment(), TDateTime{0});
    QTest::mouseClick(dialog.StandartButton, Qt::LeftButton);
    QCOMPARE(dialog.SummerMoment(), At(2026, 3, 29, 2));
    QCOMPARE(dialog.WinterMoment(), At(2026, 10, 25, 3));
    TSummerWinterForm1 earlier(nullptr, [] { return At(2025, 7, 1); });
    earlier.Init(false, false, 0, 0);
    QTest::mouseClick(earlier.StandartButton, Qt::LeftButton);
    QCOMPARE(earlier.SummerMoment(), At(2025, 3, 30, 2));
    QCOMPARE(earlier.WinterMoment(), At(2025, 10, 26, 3));
  }

  // The record holds one year byte, that of the summer date (the current
  // year when summer is off): a winter date of another year is refused at OK
  // with its date named and nothing written; a transition read back with an
  // impossible date shows as unset and marked, never as a date of 1899.
  void theCurrentYearDialogKeepsToTheRecordsOneYear() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    const int year = YearOf(DateTimeNow());
    int leap = year + 1;
    while (!QDate::isLeapYear(leap)) ++leap;
    const QString nextJanuary = QStringLiteral("01.01.%1").arg(year + 1);
    const QString leapDay = QStringLiteral("29.02.%1").arg(leap);
    const std::string before = sim_->ReadMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, kYearTransitionsSize);
    bool refusedOpen = false;
    dialogtest::AnswerModal<TSummerWinterForm1>([&](TSummerWinterForm1* d) {
      d->SummerCheckBox->setChecked(true);
      d->SummerDatePicker->setDate(QDate(year, 3, 29));
      d->SummerTimePicker->setTime(QTime(2, 0));
      d->WinterCheckBox->setChecked(true);
      d->WinterDatePicker->setDate(QDate(year + 1, 1, 1));
      d->WinterTimePicker->setTime(QTime(3, 0));
      QTest::mouseClick(d->OKButton, Qt::LeftButton);
      refusedOpen = d->isVisible() && Saw(*ui_, nextJanuary.toStdString());
      d->SummerCheckBox->setChecked(false);
      d->WinterDatePicker->setDate(QDate(leap, 2, 29));
      QTest::mouseClick(d->OKButton, Qt::LeftButton);
      refusedOpen = refusedOpen && d->isVisible() && Saw(*ui_, leapDay.toStdString());
      d->reject();
    });
    form->MenuItem(QStringLiteral("SummerWinterYearItem"))->trigger();
    QVERIFY(refusedOpen);
    QCOMPARE(hex::FromBytes(sim_->ReadMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, kYearTransitionsSize)),
             hex::FromBytes(before));

    // The same dates within the record's year are written as they stand.
    dialogtest::AnswerModal<TSummerWinterForm1>([&](TSummerWinterForm1* d) {
      d->SummerCheckBox->setChecked(true);
      d->SummerDatePicker->setDate(QDate(year, 3, 29));
      d->SummerTimePicker->setTime(QTime(2, 0));
      d->WinterCheckBox->setChecked(true);
      d->WinterDatePicker->setDate(QDate(year, 10, 25));
      d->WinterTimePicker->setTime(QTime(3, 0));
      QTest::mouseClick(d->OKButton, Qt::LeftButton);
    });
    form->MenuItem(QStringLiteral("SummerWinterYearItem"))->trigger();
    QCOMPARE(hex::FromBytes(sim_->ReadMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, kYearTransitionsSize)),
             BuildYearTransitions(true, true, At(year, 3, 29, 2), At(year, 10, 25, 3), year));

    // A record whose winter transition is on with a day the month has not
    // (as an earlier program wrote a leap day with the current year).
    std::string record = HexToBytes(BuildYearTransitions(false, true, 0, At(2028, 2, 29, 3), year));
    record[6] = 0x02;
    record[7] = 0x30;
    int sum = 0;
    for (int k = 0; k < 9; ++k) sum += static_cast<uint8_t>(record[static_cast<size_t>(k)]);
    record[9] = static_cast<char>(255 - sum % 256);
    sim_->WriteMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, record);
    bool unsetMarked = false;
    QString shown;
    QString note;
    dialogtest::AnswerModal<TSummerWinterForm1>([&](TSummerWinterForm1* d) {
      shown = d->WinterDatePicker->date().toString(QStringLiteral("dd.MM.yyyy"));
      unsetMarked = !d->WinterCheckBox->isChecked() && d->ImpossibleLabel->isVisible();
      note = d->ImpossibleLabel->text();
      d->reject();
    });
    form->MenuItem(QStringLiteral("SummerWinterYearItem"))->trigger();
    QVERIFY2(unsetMarked, qPrintable(shown));
    QVERIFY(shown != QStringLiteral("30.12.1899"));
    // The note names the transition and shows what the controller holds.
    const QString yy = QStringLiteral("%1").arg(year % 100, 2, 10, QLatin1Char('0'));
    QCOMPARE(note, QStringLiteral("В регистраторе записана невозможная дата перехода на зимнее время (30.02.20%1, 03 ч): "
                                  "переход показан как не заданный")
                       .arg(yy));
    // Both transitions impossible: the note speaks of both.
    record = HexToBytes(BuildYearTransitions(true, true, At(year, 4, 30, 2), At(year, 10, 25, 3), year));
    record[3] = 0x31;  // 31 April
    record[7] = 0x32;  // 32 October
    sum = 0;
    for (int k = 0; k < 9; ++k) sum += static_cast<uint8_t>(record[static_cast<size_t>(k)]);
    record[9] = static_cast<char>(255 - sum % 256);
    sim_->WriteMemory(sim::TSimMemory::Ram, kYearTransitionsAddress, record);
    dialogtest::AnswerModal<TSummerWinterForm1>([&](TSummerWinterForm1* d) {
      note = d->ImpossibleLabel->isVisible() ? d->ImpossibleLabel->text() : QString();
      d->reject();
    });
    form->MenuItem(QStringLiteral("SummerWinterYearItem"))->trigger();
    QCOMPARE(note, QStringLiteral("В регистраторе записаны невозможные даты переходов на летнее время (31.04.20%1, 02 ч) "
                                  "и на зимнее время (32.10.20%1, 03 ч): переходы показаны как не заданные")
                       .arg(yy));
    form->hide();
  }

  // The yearly table has no year: a leap day is typed as it is read, and
  // written as typed.
  void theYearlyDialogTakesATypedLeapDay() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TSummerWinterForm dialog(*context_, form.get(), [] { return At(2026, 5, 1); });
    dialog.Init(At(2026, 3, 25, 2), 0);
    dialog.show();
    dialog.SummerDatePicker->setFocus();
    dialog.SummerDatePicker->setSelectedSection(QDateTimeEdit::DaySection);
    QTest::keyClicks(dialog.SummerDatePicker, QStringLiteral("29.02"));
    QTest::keyClick(dialog.SummerDatePicker, Qt::Key_Tab);
    const TDateParts typed = DecodeDateTime(dialog.SummerMoment());
    QCOMPARE(typed.Month, 2);
    QCOMPARE(typed.Day, 29);
    QTest::mouseClick(dialog.WriteButton, Qt::LeftButton);
    QCOMPARE(hex::FromBytes(sim_->ReadMemory(sim::TSimMemory::Config,
                                             form->Okv33042LKX().Eprom()->EarlyTransitionsAddress(), 3)),
             std::string("022902"));
    // In work mode the controller refuses the write: the message says which mode it needs.
    const auto write = sim_->Handler(0x08);
    sim_->RegisterCommand(0x08, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
      return sim::TSimReply{3, {}, false};
    });
    QTest::mouseClick(dialog.WriteButton, Qt::LeftButton);
    QVERIFY(Saw(*ui_, "невозможно выполнить команду в данном режиме"));
    QVERIFY(Saw(*ui_, "только в технологическом режиме"));
    sim_->RegisterCommand(0x08, write);
    dialog.reject();
    form->hide();
  }

  // Every date the yearly dialog offers is one the image keeps: 28 and 29
  // February chosen there build and read back as chosen (29 February used to
  // read back as no transition, and every write and save was refused).
  void theYearlyDialogsDatesBuildAndReadBack() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TOkv33042LKX& device = form->Okv33042LKX();
    for (int day : {28, 29}) {
      TSummerWinterForm dialog(*context_, form.get(), [] { return At(2026, 5, 1); });
      dialog.Init(device.Eprom()->SummerTime, device.Eprom()->WinterTime);
      dialog.show();
      dialog.SummerCheckBox->setChecked(true);
      dialog.SummerDatePicker->setFocus();
      dialog.SummerDatePicker->setSelectedSection(QDateTimeEdit::DaySection);
      QTest::keyClicks(dialog.SummerDatePicker, QStringLiteral("%1.02").arg(day));
      QTest::keyClick(dialog.SummerDatePicker, Qt::Key_Tab);
      QTest::mouseClick(dialog.OKButton, Qt::LeftButton);
      QCOMPARE(DecodeDateTime(device.Eprom()->SummerTime).Day, day);
      std::string text;
      device.BuildImage(text);
      QVERIFY2(!text.empty(), device.LastResult().Text.c_str());
      TOkv33042LKX back;
      back.ParseImage(text, 0);
      const TDateParts read = DecodeDateTime(back.Eprom()->SummerTime);
      QCOMPARE(read.Month, 2);
      QCOMPARE(read.Day, day);
      QCOMPARE(read.Hour, DecodeDateTime(device.Eprom()->SummerTime).Hour);
    }
    form->hide();
  }

  void theEchoDialogSendsOnOkOnlyAndKeepsItsChoice() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    {
      TEchoModeOnForm echo(*context_, form.get());
      QVERIFY(echo.DopCB->isChecked());
      QCOMPARE(echo.TimeOutSE->value(), 600);
      echo.show();
      echo.close();  // the close box
      QVERIFY(ServiceParameters(0x30).empty());
      echo.MainCB->setChecked(true);
      echo.DopCB->setChecked(false);
      echo.CoprCB[1]->setChecked(true);
      echo.CoprChCB[2]->setChecked(true);
      echo.TimeOutSE->setValue(30);
      echo.show();
      QTest::mouseClick(echo.OKButton, Qt::LeftButton);
      QCOMPARE(ServiceParameters(0x30), std::vector<std::string>{"A4005802"});
    }
    TEchoModeOnForm again(*context_, form.get());
    QVERIFY(again.MainCB->isChecked() && !again.DopCB->isChecked() && again.CoprChCB[2]->isChecked());
    QCOMPARE(again.TimeOutSE->value(), 30);
    form->hide();
  }

  void theTransparentDialogStaysOpenOnWrongParameters() {
    auto form = OpenForm();
    QTRY_VERIFY(form->CommPort().Active());
    TTransOptionsForm options(*context_, form.get());
    options.show();
    {
      std::lock_guard lock(lkx_.Service->Mutex);
      lkx_.Service->TransparentStatus = 2;  // result 102
    }
    QTest::mouseClick(options.OKButton, Qt::LeftButton);
    QVERIFY(options.isVisible());
    QVERIFY(Saw(*ui_, "некорректные параметры команды"));
    QCOMPARE(ServiceParameters(0x1F), std::vector<std::string>{"06850A"});
    {
      std::lock_guard lock(lkx_.Service->Mutex);
      lkx_.Service->TransparentStatus = 0;
    }
    options.ChannelCB->setCurrentIndex(3);
    options.CoprCB->setCurrentIndex(2);
    options.BaudRateCB->setCurrentIndex(0);
    options.FormatCB->setCurrentIndex(2);
    options.InterfaceTypeCB->setCurrentIndex(1);
    QTest::mouseClick(options.OKButton, Qt::LeftButton);
    QVERIFY(!options.isVisible());
    QCOMPARE(ServiceParameters(0x1F).back(), std::string("81600A"));
    TTransOptionsForm again(*context_, form.get());
    QCOMPARE(again.ChannelCB->currentIndex(), 3);
    QCOMPARE(again.InterfaceTypeCB->currentIndex(), 1);
    form->hide();
  }

  // The transit options stored past their fields: refused, the defaults
  // kept, each named by its key when the dialog shows.
  void storedTransitOptionsPastTheirFieldsAreNamed() {
    IniDocument ini;
    ini.WriteString("TransOptionsForm", "ChannelCB", "9");
    ini.WriteString("TransOptionsForm", "IntervalSE_Value", "70000");
    QVERIFY(ini.Save(context_->SettingsFile).ok);
    TTransOptionsForm options(*context_, nullptr);
    QCOMPARE(options.ChannelCB->currentIndex(), 1);
    options.show();
    QCoreApplication::processEvents();
    QCOMPARE(ui_->Shown.size(), size_t{1});
    const std::string& said = ui_->Shown[0].Text;
    QVERIFY2(said.find("[TransOptionsForm] ChannelCB «9»: допускается от 0 до") != std::string::npos, said.c_str());
    QVERIFY2(said.find("[TransOptionsForm] IntervalSE_Value «70000»: допускается от") != std::string::npos,
             said.c_str());
    options.hide();
  }
};

QTEST_MAIN(ServiceFormsTest)
#include "service_forms_test.moc"
