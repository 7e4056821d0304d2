// The analysis report window: its controls, the result each button closes it
// with, plain-text messages, the window kept between checks, and a whole
// analysis with a repair made from it.
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "app/config_read.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/eprom_error_form.h"
#include "app/ui/qt_configuration_ui.h"
#include "editions/okv33042_lkx.h"

// Tests the analysis report window at three levels: the bare form,
// TQtConfigurationUi::ShowAnalysisReport, which runs it modally and turns the way it was closed
// into a TReportChoice, and AnalyseImage, which acts on that choice. ShowAnalysisReport blocks
// until the window closes, so each modal test first arms dialogtest::AnswerModal with what to do
// in the window and then makes the call. The On... handlers of the ui decide, together with the
// two flags passed in, which repair buttons are enabled.
class TEPROMErrorFormTest : public QObject {
  Q_OBJECT

 private slots:
  void ControlsAndCaptions() {
    TEPROMErrorForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Результаты анализа EPROM"));
    QVERIFY(form.RepMemo->isReadOnly());
    QCOMPARE(form.EditAdaptersButton->text(), QStringLiteral("Список адаптеров"));
    QCOMPARE(form.EditDBButton->text(), QStringLiteral("Базы данных"));
    QCOMPARE(form.PASButton->text(), QStringLiteral("ПАС"));
    QCOMPARE(form.SenderButton->text(), QStringLiteral("Рассылка"));
    QCOMPARE(form.CanselButton->text(), QStringLiteral("Отмена"));
    // The first flag governs the ПАС button and the second the Рассылка button; the two calls swap
    // them to show that neither follows the other.
    form.UpdateButtons(false, true);
    QVERIFY(!form.PASButton->isEnabled());
    QVERIFY(form.SenderButton->isEnabled());
    form.UpdateButtons(true, false);
    QVERIFY(form.PASButton->isEnabled());
    QVERIFY(!form.SenderButton->isEnabled());
  }

  void MessagesArePlainTextOnePerLine() {
    TEPROMErrorForm form;
    // The tags in the second message would vanish from the text if the memo took it as rich text.
    form.SetMessages({"База 1: адрес буфера должен быть кратен 100H", "Выключен обязательный параметр \"<b>A</b>\""});
    QCOMPARE(form.RepMemo->toPlainText(),
             QStringLiteral("База 1: адрес буфера должен быть кратен 100H\n"
                            "Выключен обязательный параметр \"<b>A</b>\""));
    // An empty list must clear the memo, since the same window is filled again for later reports.
    form.SetMessages({});
    QCOMPARE(form.RepMemo->toPlainText(), QString());
  }

  // Each repair's button is offered only with a dialog to repair with.
  static void GiveEveryRepair(TQtConfigurationUi& ui) {
    // These handlers are here for their presence, which enables the buttons; the tests that use
    // them check the returned choice and not a repair.
    ui.OnEditAdapters = [](TOkv33042LKXEprom&) { return false; };
    ui.OnEditDatabases = [](TOkv33042LKXEprom&) { return false; };
    ui.OnEditPAAS = [] {};
    ui.OnEditSender = [] {};
  }

  void RepairsWithoutTheirDialogAreNotOffered() {
    TQtConfigurationUi ui;
    ui.OnEditDatabases = [](TOkv33042LKXEprom&) { return false; };
    ui.OnEditSender = [] {};
    dialogtest::AnswerModal<TEPROMErrorForm>([](TEPROMErrorForm* form) {
      QVERIFY(!form->EditAdaptersButton->isEnabled());
      QVERIFY(form->EditDBButton->isEnabled());
      QVERIFY(!form->PASButton->isEnabled());  // the image has a program, nothing edits it
      QVERIFY(form->SenderButton->isEnabled());
      QVERIFY(form->CanselButton->isEnabled());
      form->CanselButton->click();
    });
    // Both flags are true, so the disabled ПАС button comes from the missing OnEditPAAS alone.
    QCOMPARE(ui.ShowAnalysisReport({"x"}, true, true), TReportChoice::Cancel);
  }

  void EachButtonClosesWithItsChoice() {
    TQtConfigurationUi ui;
    GiveEveryRepair(ui);
    struct Case {
      // A pointer to member names the button before any form exists; it is applied to the live
      // form inside the answer.
      QPushButton* TEPROMErrorForm::*button;
      TReportChoice choice;
    };
    const Case cases[] = {
        {&TEPROMErrorForm::EditAdaptersButton, TReportChoice::EditAdapters},
        {&TEPROMErrorForm::EditDBButton, TReportChoice::EditDatabases},
        {&TEPROMErrorForm::PASButton, TReportChoice::EditPAAS},
        {&TEPROMErrorForm::SenderButton, TReportChoice::EditSender},
        {&TEPROMErrorForm::CanselButton, TReportChoice::Cancel},
    };
    for (const Case& c : cases) {
      dialogtest::AnswerModal<TEPROMErrorForm>([c](TEPROMErrorForm* form) { (form->*c.button)->click(); });
      QCOMPARE(ui.ShowAnalysisReport({"x"}, true, true), c.choice);
    }
    // Escape and closing the window press no button, yet must both come back as Cancel.
    dialogtest::AnswerModal<TEPROMErrorForm>(
        [](TEPROMErrorForm* form) { QTest::keyClick(form, Qt::Key_Escape); });
    QCOMPARE(ui.ShowAnalysisReport({"x"}, true, true), TReportChoice::Cancel);
    dialogtest::AnswerModal<TEPROMErrorForm>([](TEPROMErrorForm* form) { form->close(); });
    QCOMPARE(ui.ShowAnalysisReport({"x"}, true, true), TReportChoice::Cancel);
  }

  void TheWindowIsKeptAndRefilled() {
    // Declared before ui, so the parent widget outlives the object that was given it.
    QWidget owner;
    TQtConfigurationUi ui(&owner);
    GiveEveryRepair(ui);
    TEPROMErrorForm* first = nullptr;
    dialogtest::AnswerModal<TEPROMErrorForm>([&](TEPROMErrorForm* form) {
      first = form;
      QCOMPARE(form->RepMemo->toPlainText(), QStringLiteral("one"));
      QVERIFY(!form->PASButton->isEnabled());
      form->CanselButton->click();
    });
    ui.ShowAnalysisReport({"one"}, false, true);
    dialogtest::AnswerModal<TEPROMErrorForm>([&](TEPROMErrorForm* form) {
      // The same address in the second call shows that the window was reused, while its text and
      // buttons follow the new arguments.
      QCOMPARE(form, first);
      QCOMPARE(form->RepMemo->toPlainText(), QStringLiteral("two\nthree"));
      QVERIFY(form->PASButton->isEnabled());
      form->CanselButton->click();
    });
    ui.ShowAnalysisReport({"two", "three"}, true, true);
    QCOMPARE(first->parentWidget(), &owner);
  }

  void AnalysisRepairsThroughTheDatabaseDialog() {
    dialogtest::TTempDir dir;
    TAppContext context(dir.File("key"));
    TOkv33042LKX device;
    context.SetCurrentDevice(&device);
    // 0x1234 leaves a remainder of 0x34 when divided by 0x100, which breaks the alignment rule.
    // Index 2 is reported as base 3, as the messages count from 1.
    device.Eprom()->Bases[2].BufferAddress = 0x1234;
    TQtConfigurationUi ui;
    SetConfigurationUi(&ui);
    int dialogs = 0;
    ui.OnEditDatabases = [&](TOkv33042LKXEprom& copy) {
      ++dialogs;
      // The handler edits the image it is handed, and its true result lets the change reach the
      // device: 0x1200 is a multiple of 0x100 and is found in the device's own image below.
      copy.Bases[2].BufferAddress = 0x1200;
      return true;
    };
    int shown = 0;
    dialogtest::AnswerModal<TEPROMErrorForm>([&](TEPROMErrorForm* form) {
      ++shown;
      QCOMPARE(form->RepMemo->toPlainText(), QStringLiteral("База 3: адрес буфера должен быть кратен 100H"));
      form->EditDBButton->click();
    });
    QVERIFY(AnalyseImage(context, false));
    QCOMPARE(shown, 1);
    QCOMPARE(dialogs, 1);
    QCOMPARE(device.Eprom()->Bases[2].BufferAddress, 0x1200);
    QVERIFY(!QApplication::activeModalWidget());
    // Both registrations point at locals of this test, so they are withdrawn before those locals
    // are destroyed.
    SetConfigurationUi(nullptr);
    context.SetCurrentDevice(nullptr);
  }
};

QTEST_MAIN(TEPROMErrorFormTest)
#include "eprom_error_form_test.moc"
