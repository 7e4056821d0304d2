// The notice that a pasted text lost its control characters, with real
// clicks on an X server with a window manager: while it shows, the click the
// user aims right after the paste at the field or the button below the edit
// reaches it, the first time. In "Авторизация" the password then goes into
// the password box, never into the user's.
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QWindow>
#include <QtTest>

#include "app/ui/dial_form.h"
#include "app/ui/dialog_test_support.h"
#include "suite/ui/login_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* NoticeDesktop = nullptr;

QPoint Centre(const QWidget* Widget) { return Widget->mapToGlobal(Widget->rect().center()); }

// The notice window on the screen (any tool-tip window the program shows),
// exposed by the server, so that a click meets it wherever it lies.
bool NoticeOnScreen() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->isVisible() && (w->windowFlags() & Qt::WindowType_Mask) == Qt::ToolTip && w->windowHandle() != nullptr &&
        w->windowHandle()->isExposed())
      return true;
  return false;
}

// Focus into Edit by a click, then Text pasted over all of it, as the user does.
bool PasteInto(QLineEdit& Edit, const QString& Text, const QString& Kept) {
  if (!NoticeDesktop->ClickSoon(Centre(&Edit))) return false;
  if (!QTest::qWaitFor([&] { return Edit.hasFocus(); }, dialogtest::kWindowWaitMs)) return false;
  QGuiApplication::clipboard()->setText(Text);
  if (!NoticeDesktop->KeysSoon(QStringLiteral("Ctrl+a Ctrl+v"))) return false;
  return QTest::qWaitFor([&] { return Edit.text() == Kept && NoticeOnScreen(); }, dialogtest::kWindowWaitMs);
}

}  // namespace

class NoticeUnderClickTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(NoticeDesktop); }

  void thePasswordBoxTakesTheClickRightAfterAPastedUser() {
    TFLogin form;
    form.Prepare({{"DB1", "Котельные", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "", ""}}, "DB1");
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form, dialogtest::kWindowWaitMs));
    QVERIFY2(PasteInto(*form.E_User, QStringLiteral("oper\tator"), QStringLiteral("oper ator")),
             qPrintable(QStringLiteral("pasted: «%1», notice shown: %2").arg(form.E_User->text()).arg(NoticeOnScreen())));
    QVERIFY(NoticeDesktop->ClickSoon(Centre(form.E_Pwd)));
    QVERIFY2(QTest::qWaitFor([&] { return form.E_Pwd->hasFocus(); }, dialogtest::kWindowWaitMs),
             "the click on the password box did not reach it");
    QVERIFY(NoticeDesktop->KeysSoon(QStringLiteral("p")));
    QVERIFY(QTest::qWaitFor([&] { return form.E_Pwd->text() == QStringLiteral("p"); }, dialogtest::kWindowWaitMs));
    QCOMPARE(form.E_User->text(), QStringLiteral("oper ator"));
  }

  void theDialButtonTakesItsFirstClickRightAfterAPastedNumber() {
    TDialForm1 dial;
    dial.NumberComboBox->addItem(QStringLiteral("111"));
    dial.show();
    QVERIFY(QTest::qWaitForWindowActive(&dial, dialogtest::kWindowWaitMs));
    QVERIFY2(PasteInto(*dial.NumberComboBox->lineEdit(), QStringLiteral("8900\t123"), QStringLiteral("8900 123")),
             qPrintable(QStringLiteral("pasted: «%1», notice shown: %2")
                            .arg(dial.NumberComboBox->lineEdit()->text())
                            .arg(NoticeOnScreen())));
    QPushButton* button = nullptr;
    for (QPushButton* b : dial.findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Набрать")) button = b;
    QVERIFY(button != nullptr);
    QVERIFY(NoticeDesktop->ClickSoon(Centre(button)));
    QVERIFY2(QTest::qWaitFor([&] { return !dial.isVisible(); }, dialogtest::kWindowWaitMs),
             "the first click on «Набрать» did not reach it");
    QCOMPARE(dial.result(), int(QDialog::Accepted));
  }
};

TD_X_DESKTOP_MAIN(NoticeUnderClickTest, NoticeDesktop)

#include "notice_under_click_test.moc"
