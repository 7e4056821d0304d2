// A window that closes gives the keys back to the window the user sees
// active, on a real X server with a window manager, however late the window
// manager and the program hear of each other: the window manager may focus
// the closing window before the program has handled anything, and the
// program may hear of that focus only once the window has gone. That lateness
// is made, not waited for: the program's own events are held while the window
// manager works.
#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QVBoxLayout>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "controller/ui/opener_window.h"
#include <xcb/xcb.h>
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* InputDesktop = nullptr;

// When the closing window goes, against what the window manager has done.
enum class TWhen {
  // The window manager focused it and has already given the focus back to
  // the window below before the program handles a single event.
  FocusedAndBackBeforeProgram,
  // The window manager focused it before the program heard of that.
  FocusedBeforeProgram,
};

// Waits on the server alone: the program's events stay queued meanwhile.
bool ServerSoon(const std::function<bool()>& Done) {
  for (int i = 0; i < xdesktop::TXDesktop::kCeilingMs / 10; ++i) {
    if (Done()) return true;
    usleep(10000);
  }
  return Done();
}

// What the program asked of the server goes now, its events left unread.
void SendToServer() {
  if (auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()) xcb_flush(x11->connection());
}

}  // namespace

class InputAfterCloseTest : public QObject {
  Q_OBJECT
 private slots:
  void initTestCase() {
    TD_REQUIRE_X_DESKTOP(InputDesktop);
    GiveInputBackOnClose();
  }

  void theWindowBelowTakesTheKeys_data() {
    // The window below: an application-modal dialog or a plain window; the
    // closing one: a modal question (activated as it shows) or a plain window.
    QTest::addColumn<bool>("modalBelow");
    QTest::addColumn<bool>("modalClosing");
    QTest::addColumn<int>("when");
    const struct {
      const char* Name;
      TWhen When;
    } whens[] = {
        {"focused and given back before the program looked", TWhen::FocusedAndBackBeforeProgram},
        {"focused before the program looked", TWhen::FocusedBeforeProgram},
    };
    for (const bool modalBelow : {true, false})
      for (const bool modalClosing : {true, false})
        for (const auto& when : whens)
          QTest::newRow(qPrintable(QStringLiteral("%1 under %2: %3")
                                       .arg(modalClosing ? "question" : "window")
                                       .arg(modalBelow ? "modal dialog" : "window")
                                       .arg(when.Name)))
              << modalBelow << modalClosing << static_cast<int>(when.When);
  }

  void theWindowBelowTakesTheKeys() {
    QFETCH(bool, modalBelow);
    QFETCH(bool, modalClosing);
    QFETCH(int, when);
    xdesktop::TXDesktop& desktop = *InputDesktop;

    QWidget owner;
    owner.resize(600, 400);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner, xdesktop::TXDesktop::kCeilingMs));

    QDialog below(&owner);
    auto* edit = new QLineEdit(&below);
    (new QVBoxLayout(&below))->addWidget(edit);
    below.resize(300, 200);
    if (modalBelow) below.setWindowModality(Qt::ApplicationModal);
    below.show();
    QVERIFY(QTest::qWaitFor([&] { return QApplication::activeWindow() == &below && desktop.TakesKeys(below.winId()); },
                            xdesktop::TXDesktop::kCeilingMs));
    edit->setFocus();

    std::unique_ptr<QWidget> closing;
    if (modalClosing) {
      auto box = std::make_unique<QMessageBox>(QMessageBox::Question, "q", "q?", QMessageBox::Yes | QMessageBox::No,
                                               &below);
      box->setWindowModality(Qt::ApplicationModal);
      closing = std::move(box);
    } else {
      closing = std::make_unique<QDialog>(&below);
      closing->resize(200, 100);
    }

    closing->show();
    SendToServer();
    QVERIFY2(ServerSoon([&] { return desktop.TakesKeys(closing->winId()); }),
             qPrintable(desktop.FocusState(closing->winId())));
    closing->hide();
    SendToServer();
    if (static_cast<TWhen>(when) == TWhen::FocusedAndBackBeforeProgram)
      QVERIFY2(ServerSoon([&] { return desktop.TakesKeys(below.winId()); }), qPrintable(desktop.FocusState(below.winId())));

    // What the user sees: the window below is the window manager's active
    // one and holds the server's focus. Then it must take what is typed.
    QVERIFY2(QTest::qWaitFor([&] { return desktop.TakesKeys(below.winId()); }, xdesktop::TXDesktop::kCeilingMs),
             qPrintable(desktop.FocusState(below.winId())));
    QVERIFY(desktop.KeysSoon(QStringLiteral("4 2")));
    const bool typed = QTest::qWaitFor([&] { return edit->text() == QLatin1String("42"); }, xdesktop::TXDesktop::kCeilingMs);
    const auto state = [&] {
      const QWidget* active = QApplication::activeWindow();
      const QWindow* focus = QGuiApplication::focusWindow();
      return QStringLiteral("typed «%1»; Qt's active window %2 (%3), focus window %4; %5")
          .arg(edit->text())
          .arg(active == nullptr ? "none" : active == &below ? "the window below" : active->metaObject()->className())
          .arg(active != nullptr && active->isVisible() ? "shown" : "not shown")
          .arg(focus == nullptr ? QStringLiteral("none") : QStringLiteral("0x%1").arg(focus->winId(), 0, 16))
          .arg(desktop.FocusState(below.winId()));
    };
    QVERIFY2(typed, qPrintable(state()));
    // Its window keys (shortcuts) work only while it is Qt's active window too.
    QVERIFY2(QApplication::activeWindow() == &below, qPrintable(state()));
  }
};

TD_X_DESKTOP_MAIN(InputAfterCloseTest, InputDesktop)
#include "input_after_close_test.moc"
