// The login dialog: what it offers with and without databases, the database
// of the last login preselected with its last user, the focus, and what a
// typed answer gives back.
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QtTest>

#include "suite/ui/login_form.h"

namespace {

// The order fixes the combo box indexes 0 to 2. Each entry gives the section, the displayed name,
// the class ID, the last user and the connection data; the third has no last user, which moves the
// initial focus.
const TDBInfoArray kDatabases = {
    {"DB1", "Котельные", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "Administrator", "[SQLITE]\r\nFILE=/a.db\r\n"},
    {"DB2", "Насосные", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "Оператор", "[SQLITE]\r\nFILE=/b.db\r\n"},
    {"DB3", "Пустой пользователь", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "", ""},
};

}  // namespace

// Most checks call Prepare() on a form that is never shown. Only the last test runs the dialog
// through Execute(), which fills the form itself.
class LoginFormTest : public QObject {
  Q_OBJECT

 private slots:
  void withoutDatabasesOnlyCancelIsUsable() {
    TFLogin form;
    // The remembered section cannot match anything in an empty list. The box then gets a single
    // row that holds the notice, which is why the count below is 1 and not 0.
    form.Prepare({}, "DB1");
    QCOMPARE(form.windowTitle(), QStringLiteral("Авторизация"));
    QCOMPARE(form.CB_DB->count(), 1);
    QCOMPARE(form.CB_DB->currentText(), QStringLiteral("Не зарегистрировано ни одной БД!"));
    QVERIFY(!form.CB_DB->isEnabled());
    QVERIFY(!form.E_User->isEnabled());
    QVERIFY(!form.E_Pwd->isEnabled());
    QVERIFY(!form.OkButton->isEnabled());
    QVERIFY(form.CancelButton->isEnabled());
    // A form's focusWidget() gives the child that would take the focus, so this works without
    // showing the window.
    QCOMPARE(form.focusWidget(), form.CancelButton);
    QCOMPARE(form.OkButton->text(), QStringLiteral("Применить"));
    QCOMPARE(form.CancelButton->text(), QStringLiteral("Отмена"));
  }

  void theRememberedDatabaseIsPreselectedWithItsLastUser_data() {
    QTest::addColumn<QString>("section");
    QTest::addColumn<int>("selected");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("focus");
    QTest::newRow("remembered") << "DB2" << 1 << "Оператор" << "E_Pwd";
    // A section that is not in the list falls back to index 0, with that entry's user and the
    // focus in the password box.
    QTest::newRow("unknown section: the first") << "DB9" << 0 << "Administrator" << "E_Pwd";
    QTest::newRow("no last user: the user box") << "DB3" << 2 << "" << "E_User";
  }
  void theRememberedDatabaseIsPreselectedWithItsLastUser() {
    QFETCH(QString, section);
    QFETCH(int, selected);
    QFETCH(QString, user);
    QFETCH(QString, focus);
    TFLogin form;
    form.Prepare(kDatabases, section.toStdString());
    QCOMPARE(form.CB_DB->count(), 3);
    QCOMPARE(form.CB_DB->maxVisibleItems(), 32);
    QCOMPARE(form.CB_DB->currentIndex(), selected);
    QCOMPARE(form.E_User->text(), user);
    QVERIFY(form.E_User->isEnabled() && form.E_Pwd->isEnabled() && form.OkButton->isEnabled());
    // The focus is compared by object name, so renaming E_User or E_Pwd in the form breaks this
    // check.
    QCOMPARE(form.focusWidget()->objectName(), focus);
    QCOMPARE(form.E_Pwd->echoMode(), QLineEdit::Password);
  }

  void choosingAnotherDatabaseProposesItsLastUser() {
    TFLogin form;
    form.Prepare(kDatabases, "DB1");
    // A user typed by hand is overwritten when another database is chosen.
    form.E_User->setText(QStringLiteral("кто-то"));
    form.CB_DB->setCurrentIndex(1);
    QCOMPARE(form.E_User->text(), QStringLiteral("Оператор"));
  }

  void okGivesTheChosenDatabaseAndTheTypedLogin() {
    for (const bool accept : {true, false}) {
      TFLogin form;
      QTimer typist;
      typist.setInterval(20);
      // Execute() blocks until the dialog closes, so the input has to come from a timer inside its
      // event loop. It polls every 20 ms until the form is the active modal window, then stops
      // itself so that the text is typed once.
      connect(&typist, &QTimer::timeout, &form, [&] {
        if (QApplication::activeModalWidget() != &form) return;
        typist.stop();
        // Moving from DB1 to DB2 also fills in the user, so the answer's user below comes from the
        // entry and not from typing.
        form.CB_DB->setCurrentIndex(1);
        QTest::keyClicks(form.E_Pwd, QStringLiteral("secret 1"));
        (accept ? form.OkButton : form.CancelButton)->click();
      });
      typist.start();
      TSuiteLoginAnswer answer;
      QCOMPARE(form.Execute(kDatabases, "DB1", answer), accept);
      QVERIFY(form.E_Pwd->text().isEmpty());  // the typed password does not stay in the box
      // A cancelled dialog must not hand over the password that was typed before the cancel.
      if (!accept) {
        QVERIFY(answer.Password.Text().empty());
        continue;
      }
      QCOMPARE(answer.Section, std::string("DB2"));
      QCOMPARE(answer.DatabaseName, std::string("Насосные"));
      QCOMPARE(answer.User, std::string("Оператор"));
      QCOMPARE(answer.Password.Text(), std::string("secret 1"));
      QCOMPARE(answer.ConnectionData, kDatabases[1].ConnectionData);
      QCOMPARE(answer.Clsid, kDatabases[1].Clsid);
    }
  }
};

QTEST_MAIN(LoginFormTest)
#include "login_form_test.moc"
