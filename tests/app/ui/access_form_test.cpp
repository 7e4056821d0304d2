// The access dialog: the right password (checked against its hash) lets the
// program on and saves the user's name; wrong ones are refused, four of them
// close the dialog; cancel; the "Порт" button; the connect box.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/ui/access_form.h"
#include "dialog_test_support.h"
#include "window_check.h"

using dialogtest::TDialogContext;
using dialogtest::TRecordingUi;

class TAccessFormTest : public QObject {
  Q_OBJECT

 private slots:
  void Appearance() {
    TDialogContext dc;
    dc.context.AppConfig.PersonName = "Иванов";
    TAccessForm form(dc.context);
    form.show();
    QCOMPARE(form.windowTitle(), QStringLiteral("Доступ"));
    QCOMPARE(form.NameEdit->text(), QStringLiteral("Иванов"));
    QVERIFY(form.PasswordEdit->text().isEmpty());
    // The box the window gives the focus to, whether or not it is active yet.
    QCOMPARE(form.focusWidget(), form.PasswordEdit);
    QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(form.PasswordEdit->maxLength(), 15);
    QCOMPARE(form.OkvConnectCheckBox->text(), QStringLiteral("подключить регистратор"));
    QVERIFY(form.OkButton->isDefault());
  }

  // Shown before the main window, the dialogs cannot be lost by minimising:
  // on a desktop without a panel nothing would bring them back. Nor do they
  // offer it: the window manager is asked for a close box only ("Отменить").
  void MinimisedTheyComeBack() {
    TDialogContext dc;
    TAccessForm access(dc.context);
    TNewAccessPasswordForm newPassword;
    for (QDialog* form : {static_cast<QDialog*>(&access), static_cast<QDialog*>(&newPassword)}) {
      QVERIFY2(windowcheck::AsksForCloseButtonOnly(*form), qPrintable(form->windowTitle()));
      form->show();
      QVERIFY(QTest::qWaitForWindowExposed(form));
      form->setWindowState(Qt::WindowMinimized);
      QTRY_VERIFY(!(form->windowState() & Qt::WindowMinimized));
      QVERIFY(form->isVisible());
    }
  }

  void RightPasswordOpensAndSavesTheName() {
    TRecordingUi ui;
    TDialogContext dc("Right-1");
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) {
      form->NameEdit->setText("Петров");
      form->PasswordEdit->setText("Right-1");
      form->OkvConnectCheckBox->setChecked(true);
      QTest::keyClick(form->PasswordEdit, Qt::Key_Return);
    });
    bool connect = false;
    QVERIFY(TAccessForm::Execute(dc.context, connect, {}));
    QVERIFY(connect);
    QVERIFY(ui.Shown.empty());
    QCOMPARE(dc.Saved().PersonName, std::string("Петров"));
  }

  void SettingsThatCannotBeSavedAreReported() {
    TRecordingUi ui;
    TDialogContext dc("Right-1");
    // A settings file under a plain file cannot be written by anyone.
    WriteFileAtomic(dc.dir.File("plain"), "x");
    dc.context.SettingsFile = dc.dir.File("plain/tunedesk.ini");
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) {
      form->PasswordEdit->setText("Right-1");
      form->OkButton->click();
    });
    bool connect = false;
    QVERIFY(TAccessForm::Execute(dc.context, connect, {}));  // the access is granted all the same
    QCOMPARE(ui.Shown.size(), size_t(1));
    QCOMPARE(ui.Shown[0].Text.rfind("Не удалось сохранить настройки программы", 0), size_t(0));
    QCOMPARE(ui.Shown[0].Caption, std::string("Ошибка"));
  }

  void WrongPasswords_data() {
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<bool>("open");
    QTest::newRow("case counts") << QStringList{"right-1"} << true;
    QTest::newRow("three wrong") << QStringList{"a", "", "Right-1 "} << true;
    QTest::newRow("four wrong") << QStringList{"a", "b", "c", "d"} << false;
  }
  void WrongPasswords() {
    QFETCH(QStringList, typed);
    QFETCH(bool, open);
    TRecordingUi ui;
    TDialogContext dc("Right-1");
    TAccessForm form(dc.context);
    form.show();
    for (const QString& text : typed) {
      form.PasswordEdit->setText(text);
      form.OkButton->click();
    }
    QCOMPARE(ui.Shown.size(), size_t(typed.size()));
    for (const auto& shown : ui.Shown) {
      QCOMPARE(shown.Text, std::string("Неверный пароль !"));
      QCOMPARE(shown.Caption, std::string("Ошибка"));
      QCOMPARE(shown.Flags & 0xF0u, unsigned(mb::IconError));
    }
    QCOMPARE(form.WrongEntries(), int(typed.size()));
    QCOMPARE(form.isVisible(), open);
    if (open) {
      QCOMPARE(form.result(), 0);
      QVERIFY(!dc.SettingsFileExists());
      // The right one still opens after wrong ones.
      form.PasswordEdit->setText("Right-1");
      form.OkButton->click();
      QCOMPARE(form.result(), int(QDialog::Accepted));
    } else {
      QCOMPARE(form.result(), int(QDialog::Rejected));
      QVERIFY(!dc.SettingsFileExists());
    }
  }

  void FourWrongEndTheModalRun() {
    TRecordingUi ui;
    TDialogContext dc("Right-1");
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) {
      for (int i = 0; i < 4 && form->isVisible(); ++i) {
        form->PasswordEdit->setText("wrong");
        form->OkButton->click();
      }
    });
    bool connect = true;
    QVERIFY(!TAccessForm::Execute(dc.context, connect, {}));
    QCOMPARE(ui.Shown.size(), size_t(4));
  }

  void CancelAndEscape() {
    TDialogContext dc;
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) { form->CancelButton->click(); });
    bool connect = false;
    QVERIFY(!TAccessForm::Execute(dc.context, connect, {}));
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) { QTest::keyClick(form, Qt::Key_Escape); });
    QVERIFY(!TAccessForm::Execute(dc.context, connect, {}));
    QVERIFY(!dc.SettingsFileExists());
  }

  void PortButtonRunsThePortSettings() {
    TDialogContext dc;
    int runs = 0;
    dialogtest::AnswerModal<TAccessForm>([](TAccessForm* form) {
      form->PortButton->click();
      form->CancelButton->click();
    });
    bool connect = false;
    TAccessForm::Execute(dc.context, connect, [&] { ++runs; });
    QCOMPARE(runs, 1);
  }
};

QTEST_MAIN(TAccessFormTest)
#include "access_form_test.moc"
