// The write confirmation: its captions, "Записать" as the default button, and
// the answer each way of closing it gives.
#include <QPushButton>
#include <QTest>

#include "app/ui/dialog_test_support.h"
#include "app/ui/qt_configuration_ui.h"
#include "app/ui/set_scheme_form.h"

// Checks the dialog alone, then through TQtConfigurationUi, whose ConfirmSchemeWrite() waits for
// the user. Each answer is therefore arranged with AnswerModal before the call it is meant for.
// Accepting gives true, by button or Return; refusing gives false, by button or Escape.
class TSetSchemeFormTest : public QObject {
  Q_OBJECT

 private slots:
  void Captions() {
    TSetSchemeForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Запись схемы на регистратор"));
    QCOMPARE(form.OKButton->text(), QStringLiteral("Записать"));
    QCOMPARE(form.CancelButton->text(), QStringLiteral("Отмена"));
    QVERIFY(form.OKButton->isDefault());
  }

  void AnswersOfTheConfirmation() {
    QWidget owner;
    TQtConfigurationUi ui(&owner);
    TSetSchemeForm* first = nullptr;
    dialogtest::AnswerModal<TSetSchemeForm>([&](TSetSchemeForm* form) {
      first = form;
      form->OKButton->click();
    });
    QVERIFY(ui.ConfirmSchemeWrite());
    dialogtest::AnswerModal<TSetSchemeForm>([&](TSetSchemeForm* form) {
      QCOMPARE(form, first);  // created once and kept
      // Sent to the form and not to a button, so it is accepted only through the default button.
      QTest::keyClick(form, Qt::Key_Return);
    });
    QVERIFY(ui.ConfirmSchemeWrite());
    dialogtest::AnswerModal<TSetSchemeForm>([](TSetSchemeForm* form) { form->CancelButton->click(); });
    QVERIFY(!ui.ConfirmSchemeWrite());
    dialogtest::AnswerModal<TSetSchemeForm>([](TSetSchemeForm* form) { QTest::keyClick(form, Qt::Key_Escape); });
    QVERIFY(!ui.ConfirmSchemeWrite());
    // The kept dialog belongs to the owner widget, which deletes it as its child.
    QCOMPARE(first->parentWidget(), &owner);
  }
};

QTEST_MAIN(TSetSchemeFormTest)
#include "set_scheme_form_test.moc"
