// The program's small windows that are answered or closed, never put aside
// nor enlarged ("Доступ", "Пароль доступа", «Выполнение приложения...», its
// message boxes and the suite's "Процесс выполнения"), as a window manager
// frames them: a close box and neither minimise nor maximise, read from what
// the window manager itself allows on the window; and each still comes up in
// front, the modal ones taking the keyboard.
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/ui/access_form.h"
#include "app/ui/dialog_test_support.h"
#include "controller/ui/qt_user_interface.h"
#include "link/socket_port.h"
#include "service/ui/ext_cfg_run_form.h"
#include "suite/ui/progress_form.h"
// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

// What the window manager allows on Window once it has taken it: empty while
// it has not said yet.
QStringList Allowed(QWidget* Window) { return Desktop->AtomNames(Window->winId(), "_NET_WM_ALLOWED_ACTIONS"); }

// Empty when Window, up and framed, has a close box and neither minimise nor
// maximise; else what is wrong.
QString CloseBoxOnly(QWidget* Window) {
  const QStringList allowed = Allowed(Window);
  QStringList wrong;
  if (!allowed.contains(QStringLiteral("_NET_WM_ACTION_CLOSE"))) wrong << QStringLiteral("no close box");
  for (const char* action : {"_NET_WM_ACTION_MINIMIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"})
    if (allowed.contains(QLatin1String(action))) wrong << QString::fromLatin1(action);
  return wrong.join(QStringLiteral(", "));
}

// Window shown and framed: what the window manager allows on it, and
// whether it stands in front (and, when Modal, takes the keyboard).
QString Judge(QWidget* Window, bool Modal) {
  if (!QTest::qWaitFor([&] { return Window->isVisible() && !Allowed(Window).isEmpty() && InFront(Window).isEmpty(); },
                       dialogtest::kWindowWaitMs))
    return QStringLiteral("not framed in front: ") + InFront(Window);
  if (Modal && !QTest::qWaitFor([&] { return QApplication::activeWindow() == Window; }, dialogtest::kWindowWaitMs))
    return QStringLiteral("not active");
  return CloseBoxOnly(Window);
}

}  // namespace

class WindowButtonsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  void closeBoxOnly_data() {
    QTest::addColumn<QString>("window");
    for (const char* w : {"Доступ", "Пароль доступа", "Выполнение приложения...", "Процесс выполнения"})
      QTest::newRow(w) << QString::fromUtf8(w);
  }
  void closeBoxOnly() {
    QFETCH(QString, window);
    dialogtest::TDialogContext dc;
    TSocketPort port;
    std::unique_ptr<QDialog> dialog;
    if (window == QStringLiteral("Доступ"))
      dialog = std::make_unique<TAccessForm>(dc.context);
    else if (window == QStringLiteral("Пароль доступа"))
      dialog = std::make_unique<TNewAccessPasswordForm>();
    else if (window == QStringLiteral("Выполнение приложения..."))
      dialog = std::make_unique<TExtCfgRunForm>(port);
    else
      dialog = std::make_unique<TProgressForm>(nullptr);
    // The modal ones as the program shows them: from their own loop.
    const bool modal = window != QStringLiteral("Выполнение приложения...");
    QString verdict;
    if (modal) {
      QTimer::singleShot(0, dialog.get(), [&] {
        verdict = Judge(dialog.get(), true);
        dialog->reject();
      });
      dialog->exec();
    } else {
      dialog->show();
      verdict = Judge(dialog.get(), false);
      dialog->hide();
    }
    QVERIFY2(verdict.isEmpty(), qPrintable(window + QStringLiteral(": ") + verdict));
  }

  // The program's message box, as it asks the user.
  void messageBoxes() {
    TQtUserInterface boxes;
    QString verdict = QStringLiteral("no box");
    QTimer::singleShot(0, [&] {
      static_cast<void>(
          QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, dialogtest::kWindowWaitMs));
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr) return;
      verdict = Judge(box, true);
      box->reject();
    });
    boxes.MessageBox("Порт не открыт", "Ошибка", mb::Ok | mb::IconError);
    QVERIFY2(verdict.isEmpty(), qPrintable(verdict));
  }
};

TD_X_DESKTOP_MAIN(WindowButtonsTest, xscript::Desktop)

#include "window_buttons_test.moc"
