// The password dialog: only hexadecimal digits are typed, the panels follow
// the entry, "Установить" refuses a short or malformed entry and keeps the
// dialog open; and the service windows' input box and password dialog as the
// service commands use them.
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/service_commands.h"
#include "app/ui/passwords_form.h"
#include "app/ui/service_dialogs.h"
#include "dialog_test_support.h"

using dialogtest::TRecordingUi;

// Exercises the password dialog first on its own, through typed keys and directly set text, and
// then through the TServiceWindows callbacks that open it modally. Error boxes are collected by a
// TRecordingUi that lives as long as the test needing it. For modal windows the answer is queued
// with AnswerModal before the call that opens the window, because that call does not return until
// the window closes.
class TPasswordsFormTest : public QObject {
  Q_OBJECT

 private slots:
  void Appearance() {
    TPasswordsForm form;
    form.PasswEdit->setText(QStringLiteral("31323334353637"));
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    QCOMPARE(form.windowTitle(), QStringLiteral("Установка паролей"));
    QCOMPARE(form.PasswEdit->maxLength(), 14);
    QCOMPARE(form.OkButton->text(), QStringLiteral("Установить"));
    QCOMPARE(form.CancelButton->text(), QStringLiteral("Отменить"));
    // The read password is the first 6 digits of the entry, and the write password is all 14.
    QCOMPARE(form.ReadPasswordPanel->text(), QStringLiteral("313233"));
    QCOMPARE(form.WritePasswordPanel->text(), QStringLiteral("31323334353637"));
    // A picture is saved only when the variable names a directory; ordinary runs write nothing.
    if (qEnvironmentVariableIsSet("TD_SCREENSHOTS"))
      form.grab().save(qEnvironmentVariable("TD_SCREENSHOTS") + QStringLiteral("/passwords_form.png"));
  }

  void TypingTakesOnlyHexDigits() {
    TPasswordsForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    form.PasswEdit->setFocus();
    // G, the hyphen, z and the space are dropped, leaving a1F9 with its letter case as typed.
    QTest::keyClicks(form.PasswEdit, QStringLiteral("a1G-z F9"));
    QCOMPARE(form.PasswEdit->text(), QStringLiteral("a1F9"));
    QTest::keyClick(form.PasswEdit, Qt::Key_Backspace);
    QCOMPARE(form.PasswEdit->text(), QStringLiteral("a1F9"));  // Backspace is refused too
    // 4 digits are present and 16 more are typed, but the limit of 14 lets in just the first 10 of
    // them.
    QTest::keyClicks(form.PasswEdit, QStringLiteral("0123456789abcdef"));
    QCOMPARE(form.PasswEdit->text().size(), 14);
    QCOMPARE(form.ReadPasswordPanel->text(), form.PasswEdit->text().left(6));
    QCOMPARE(form.WritePasswordPanel->text(), form.PasswEdit->text());
  }

  void SetChecksTheEntry_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("message");
    QTest::newRow("13 digits") << QStringLiteral("1234567890ABC") << QStringLiteral("Длинна пароля - 7 символов");
    QTest::newRow("empty") << QString() << QStringLiteral("Длинна пароля - 7 символов");
    // 14 characters long, so it passes the length check and reaches the check for characters.
    QTest::newRow("pasted letters") << QStringLiteral("1234567890ABCG")
                                    << QStringLiteral("Пароль содержит недопустимые символы");
    // An empty message marks an entry that must be accepted; lower-case digits are allowed.
    QTest::newRow("14 digits") << QStringLiteral("1234567890abcd") << QString();
  }
  void SetChecksTheEntry() {
    QFETCH(QString, entry);
    QFETCH(QString, message);
    TRecordingUi ui;
    TPasswordsForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, dialogtest::kWindowWaitMs));
    form.PasswEdit->setText(entry);  // as pasted: the filter sees typed keys only
    form.OkButton->click();
    if (message.isEmpty()) {
      QVERIFY(ui.Shown.empty());
      QCOMPARE(form.result(), int(QDialog::Accepted));
      QVERIFY(!form.isVisible());
    } else {
      // One message, and the dialog stays open so the entry can be corrected.
      QCOMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(QString::fromStdString(ui.Shown[0].Text), message);
      QVERIFY(form.isVisible());
    }
  }

  void ServiceWindowsPasswordRoundTrip() {
    TServiceWindows windows = MakeServiceWindows(nullptr);
    // The checks inside the answer confirm that the dialog opens with the caller's current
    // password.
    dialogtest::AnswerModal<TPasswordsForm>([](TPasswordsForm* form) {
      QCOMPARE(form->PasswEdit->text(), QStringLiteral("31323334353637"));
      form->PasswEdit->setText(QStringLiteral("A1B2C3D4E5F607"));
      form->OkButton->click();
    });
    // Passed by reference: it is both the text offered and the place where the new password is
    // returned.
    std::string password = "31323334353637";
    QVERIFY(windows.EditPassword(password));
    QCOMPARE(password, std::string("A1B2C3D4E5F607"));

    // Cancel gives false and leaves the caller's string as the previous round set it.
    dialogtest::AnswerModal<TPasswordsForm>([](TPasswordsForm* form) { form->CancelButton->click(); });
    QVERIFY(!windows.EditPassword(password));
    QCOMPARE(password, std::string("A1B2C3D4E5F607"));
  }

  // The record-number box asks again after a bad entry, showing what was typed.
  void RecordNumberBoxKeepsTheLastEntry() {
    TRecordingUi ui;
    TServiceWindows windows = MakeServiceWindows(nullptr);
    QStringList offered;
    int round = 0;
    // Declared before it is assigned, so that the lambda can queue itself again through the
    // captured reference.
    std::function<void(QInputDialog*)> answer;
    answer = [&](QInputDialog* dialog) {
      offered << dialog->textValue();
      QCOMPARE(dialog->windowTitle(), QStringLiteral("Для рассылки базы № 2"));
      QCOMPARE(dialog->labelText(), QStringLiteral("Введите номер записи (от 1 до 40)"));
      // Round 1 enters 41, above the limit of 40, and is refused; round 2 enters 40, the highest
      // number allowed.
      dialog->setTextValue(++round == 1 ? QStringLiteral("41") : QStringLiteral("40"));
      // Queued again before accept, since the second box opens inside the same
      // AskSenderRecordNumber call and would otherwise wait with nobody to answer it.
      if (round == 1) dialogtest::AnswerModal<QInputDialog>(answer);
      dialog->accept();
    };
    dialogtest::AnswerModal<QInputDialog>(answer);
    int value = 0;
    QVERIFY(AskSenderRecordNumber(windows, 2, 40, value));
    QCOMPARE(value, 40);
    // The first box offers the initial value 0, the second the refused 41 and not the old value.
    QCOMPARE(offered, (QStringList{QStringLiteral("0"), QStringLiteral("41")}));
    QCOMPARE(ui.Shown.size(), size_t{1});
    QCOMPARE(ui.Shown[0].Text, std::string("Недопустимый ввод"));
  }
};

QTEST_MAIN(TPasswordsFormTest)
#include "passwords_form_test.moc"
