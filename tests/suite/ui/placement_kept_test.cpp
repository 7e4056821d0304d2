// Where the suite's dialogs come back on a desktop with a window manager: a
// dialog closed (Escape) and shown again, and a dialog made anew from what
// the last one stored, stand where the user last saw them, their frames to
// the pixel, the first time the settings hold no placement of theirs and
// once they do.
#include <QApplication>
#include <QDialog>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "suite/suite_session.h"
#include "suite/ui/elmaris_select_dlg.h"
#include "suite/ui/sel_elmaris_dev_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* PlacementDesktop = nullptr;

using TMake = std::function<std::unique_ptr<QDialog>(TAppContext&, TElmarisSuiteLink&, QWidget*)>;

struct TDialogCase {
  const char* Name;
  TMake Make;
};

const TDialogCase kDialogs[] = {
    {"Выбор устройства",
     [](TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner) -> std::unique_ptr<QDialog> {
       return std::make_unique<TSelElmarisDevForm>(Context, Suite, Owner);
     }},
    {"the suite's device selection",
     [](TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner) -> std::unique_ptr<QDialog> {
       return std::make_unique<TElmarisSelectDlg>(Context, Suite, Owner);
     }},
};

// Dialog shown as a modal dialog is, in front and framed by the window
// manager, Qt knowing its frame: where the server has the frame. Why says
// what was missing when that never came. A late window manager is paused
// while the dialog shows and the program does all it does about it, as a
// starved one is: it then frames the window with all the program asked of
// it in at once.
QRect ShownFrame(QDialog& Dialog, bool Late, QString* Why = nullptr) {
  Dialog.setWindowModality(Qt::ApplicationModal);
  if (Late) PlacementDesktop->PauseWindowManager();
  Dialog.show();
  if (Late) {
    // Twice: what the first round posts is handled in the second.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    PlacementDesktop->ResumeWindowManager();
  }
  QRect frame;
  QString missing;
  const bool placed = QTest::qWaitFor(
      [&] {
        if (!Dialog.isVisible() || Dialog.windowHandle() == nullptr || !Dialog.windowHandle()->isExposed()) {
          missing = QStringLiteral("not exposed");
          return false;
        }
        if (QApplication::activeWindow() != &Dialog) {
          missing = QStringLiteral("not the active window: ") + PlacementDesktop->FocusState(Dialog.winId());
          return false;
        }
        frame = PlacementDesktop->FrameRect(Dialog.winId());
        // The native window's: what the placement is stored from.
        const QRect qtFrame = Dialog.windowHandle()->frameGeometry();
        missing = QStringLiteral("the server's frame %1,%2 %3x%4, Qt's %5,%6 %7x%8, the window %9x%10")
                      .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height())
                      .arg(qtFrame.x()).arg(qtFrame.y()).arg(qtFrame.width()).arg(qtFrame.height())
                      .arg(Dialog.width()).arg(Dialog.height());
        return frame.height() > Dialog.height() && qtFrame == frame;
      },
      dialogtest::kWindowWaitMs);
  if (Why != nullptr) *Why = missing;
  if (!placed) return {};
  // The user first sees the window where the frame was mapped: a frame
  // mapped elsewhere and moved after is a window that jumps.
  const QPoint mapped = PlacementDesktop->FrameMappedAt(Dialog.winId());
  if (mapped != frame.topLeft()) {
    if (Why != nullptr)
      *Why = QStringLiteral("its frame mapped at %1,%2, then moved to %3,%4")
                 .arg(mapped.x()).arg(mapped.y()).arg(frame.x()).arg(frame.y());
    return {};
  }
  return frame;
}

QString Where(const QRect& Frame) {
  return QStringLiteral("%1,%2 %3x%4").arg(Frame.x()).arg(Frame.y()).arg(Frame.width()).arg(Frame.height());
}

// Empty when Dialog, shown, stands at Expected from the moment its frame
// is mapped; else where it stood.
QString ShownAt(QDialog& Dialog, bool Late, const QRect& Expected) {
  QString why;
  const QRect frame = ShownFrame(Dialog, Late, &why);
  if (!frame.isValid()) return why;
  return frame == Expected ? QString() : QStringLiteral("shown at %1, first at %2").arg(Where(frame), Where(Expected));
}

// Escape, as the user closes it.
bool ClosedByEscape(QDialog& Dialog) {
  return PlacementDesktop->KeysSoon(QStringLiteral("Escape")) && QTest::qWaitFor([&] { return !Dialog.isVisible(); }, dialogtest::kWindowWaitMs);
}

}  // namespace

class PlacementKeptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    TD_REQUIRE_X_DESKTOP(PlacementDesktop);
    PlacementDesktop->WatchFrames();
  }

  // Each dialog with a window manager that frames a window at once, and
  // with one that frames it late (a busy machine's).
  void aDialogComesBackWhereItWas_data() {
    QTest::addColumn<int>("dialog");
    QTest::addColumn<bool>("late");
    for (int i = 0; i < static_cast<int>(std::size(kDialogs)); ++i)
      for (const bool late : {false, true})
        QTest::newRow(qPrintable(QStringLiteral("%1, the window manager %2")
                                     .arg(QString::fromUtf8(kDialogs[i].Name),
                                          late ? QStringLiteral("late") : QStringLiteral("at once"))))
            << i << late;
  }

  void aDialogComesBackWhereItWas() {
    QFETCH(int, dialog);
    QFETCH(bool, late);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TAppContext context;
    context.SettingsFile = dir.filePath(QStringLiteral("tunedesk.ini")).toStdString();
    TElmarisSuiteLink suite(context, TSuiteClassTable{});
    QWidget owner;
    owner.setWindowTitle(QStringLiteral("Tunedesk"));
    owner.resize(700, 500);
    owner.show();
    QVERIFY(QTest::qWaitForWindowActive(&owner, dialogtest::kWindowWaitMs));

    // No placement stored yet: where the program first puts it.
    auto form = kDialogs[dialog].Make(context, suite, &owner);
    QString why;
    const QRect first = ShownFrame(*form, late, &why);
    QVERIFY2(first.isValid(), qPrintable(QStringLiteral("the dialog was never shown framed: ") + why));
    for (int showing = 2; showing <= 3; ++showing) {
      QVERIFY(ClosedByEscape(*form));
      why = ShownAt(*form, late, first);
      QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("showing %1: ").arg(showing) + why));
    }
    // Stored as it goes, and a dialog made anew from it: the same place,
    // and again when that one is shown a second time.
    QVERIFY(ClosedByEscape(*form));
    form.reset();
    form = kDialogs[dialog].Make(context, suite, &owner);
    why = ShownAt(*form, late, first);
    QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("made anew: ") + why));
    QVERIFY(ClosedByEscape(*form));
    why = ShownAt(*form, late, first);
    QVERIFY2(why.isEmpty(), qPrintable(QStringLiteral("made anew, shown again: ") + why));
    QVERIFY(ClosedByEscape(*form));
  }
};

TD_X_DESKTOP_MAIN(PlacementKeptTest, PlacementDesktop)

#include "placement_kept_test.moc"
