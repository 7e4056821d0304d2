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
// manager, Qt knowing its frame: where the server has the frame.
QRect ShownFrame(QDialog& Dialog) {
  Dialog.setWindowModality(Qt::ApplicationModal);
  Dialog.show();
  QRect frame;
  const bool placed = QTest::qWaitFor(
      [&] {
        if (!Dialog.isVisible() || Dialog.windowHandle() == nullptr || !Dialog.windowHandle()->isExposed() ||
            QApplication::activeWindow() != &Dialog)
          return false;
        frame = PlacementDesktop->FrameRect(Dialog.winId());
        return frame.height() > Dialog.height() && Dialog.frameGeometry() == frame;
      },
      dialogtest::kWindowWaitMs);
  return placed ? frame : QRect();
}

// Escape, as the user closes it.
bool ClosedByEscape(QDialog& Dialog) {
  PlacementDesktop->Keys(QStringLiteral("Escape"));
  return QTest::qWaitFor([&] { return !Dialog.isVisible(); }, dialogtest::kWindowWaitMs);
}

}  // namespace

class PlacementKeptTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(PlacementDesktop); }

  void aDialogComesBackWhereItWas_data() {
    QTest::addColumn<int>("dialog");
    for (int i = 0; i < static_cast<int>(std::size(kDialogs)); ++i) QTest::newRow(kDialogs[i].Name) << i;
  }

  void aDialogComesBackWhereItWas() {
    QFETCH(int, dialog);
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
    const QRect first = ShownFrame(*form);
    QVERIFY2(first.isValid(), "the dialog was never shown framed");
    for (int showing = 2; showing <= 3; ++showing) {
      QVERIFY(ClosedByEscape(*form));
      QCOMPARE(ShownFrame(*form), first);
    }
    // Stored as it goes, and a dialog made anew from it: the same place,
    // and again when that one is shown a second time.
    QVERIFY(ClosedByEscape(*form));
    form.reset();
    form = kDialogs[dialog].Make(context, suite, &owner);
    QCOMPARE(ShownFrame(*form), first);
    QVERIFY(ClosedByEscape(*form));
    QCOMPARE(ShownFrame(*form), first);
    QVERIFY(ClosedByEscape(*form));
  }
};

TD_X_DESKTOP_MAIN(PlacementKeptTest, PlacementDesktop)

#include "placement_kept_test.moc"
