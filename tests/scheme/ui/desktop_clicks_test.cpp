// The desktop's hand (x_desktop.h): a step that clicks a window again,
// because its first click has not done its work yet, makes two single
// clicks, never a double click, however soon it clicks again and however
// late the window manager handles both. A double click on a title bar
// maximises the window, and every window opened over it then stands where
// no step expects it.
#include <QApplication>
#include <QWidget>
#include <QtTest>

// Last: it brings Xlib's macros.
#include "x_script.h"

namespace {

using namespace xscript;

bool Maximised(const QWidget& Window) {
  const QStringList state = Desktop->AtomNames(Window.winId(), "_NET_WM_STATE");
  return state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_VERT")) ||
         state.contains(QStringLiteral("_NET_WM_STATE_MAXIMIZED_HORZ"));
}

// A point of Window's title bar, clear of its icon.
QPoint TitlePoint(const QWidget& Window) {
  const QRect frame = Desktop->FrameRect(Window.winId());
  return {frame.left() + 40, (frame.top() + Desktop->RootPosition(Window.winId()).y()) / 2};
}

// The presses and double clicks the program had on a window.
class TPresses : public QObject {
 public:
  int Presses = 0;
  int DoubleClicks = 0;
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::MouseButtonPress) ++Presses;
    if (Event->type() == QEvent::MouseButtonDblClick) ++DoubleClicks;
    return false;
  }
};

}  // namespace

class DesktopClicksTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // The window manager's double click (the title bar, handled at once or
  // both clicks only after the second) and the program's own (inside).
  void aStepsSecondClickIsNoDoubleClick_data() {
    QTest::addColumn<bool>("title");
    QTest::addColumn<bool>("late");
    QTest::newRow("the title bar, the window manager at once") << true << false;
    QTest::newRow("the title bar, the window manager late") << true << true;
    QTest::newRow("inside the window") << false << false;
  }

  void aStepsSecondClickIsNoDoubleClick() {
    QFETCH(bool, title);
    QFETCH(bool, late);
    QWidget window;
    window.setWindowTitle(QStringLiteral("clicked twice"));
    window.resize(400, 300);
    window.move(200, 150);
    TPresses presses;
    window.installEventFilter(&presses);
    window.show();
    // Framed, placed and active: a title bar to click.
    QVERIFY(QTest::qWaitFor(
        [&] {
          return QApplication::activeWindow() == &window && Desktop->PlaceSettled(&window) &&
                 Desktop->RootPosition(window.winId()).y() - Desktop->FrameRect(window.winId()).top() > 8;
        },
        xdesktop::TXDesktop::kCeilingMs));
    const QPoint at = title ? TitlePoint(window) : MiddleOf(&window);
    if (late) Desktop->PauseWindowManager();
    const bool first = Desktop->ClickSoon(at);
    const bool second = Desktop->ClickSoon(at);
    Desktop->ResumeWindowManager();
    QVERIFY(first && second);
    if (title) {
      // The window manager handles what it is sent in turn: once it has
      // moved the window, it has handled both clicks. A maximised window
      // stays put.
      const QPoint was = Desktop->RootPosition(window.winId());
      Desktop->AskMoveBy(window.winId(), 10);
      QVERIFY(QTest::qWaitFor([&] { return Desktop->RootPosition(window.winId()) != was || Maximised(window); },
                              xdesktop::TXDesktop::kCeilingMs));
      QVERIFY2(!Maximised(window), qPrintable(QStringLiteral("maximised: %1")
                                                  .arg(Desktop->AtomNames(window.winId(), "_NET_WM_STATE")
                                                           .join(QLatin1Char(' ')))));
    } else {
      // A second press within the program's double click time comes as a
      // double click, in place of a press.
      QVERIFY(QTest::qWaitFor([&] { return presses.Presses + presses.DoubleClicks >= 2; },
                              xdesktop::TXDesktop::kCeilingMs));
      QCOMPARE(presses.DoubleClicks, 0);
    }
  }
};

TD_X_DESKTOP_MAIN(DesktopClicksTest, xscript::Desktop)

#include "desktop_clicks_test.moc"
