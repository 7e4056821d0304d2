// The main window's plain keys right after one short "Чтение из регистратора"
// of a freshly started program, with real key events on an X server with a
// window manager: Down moves the adapter list from its first row to the
// second, Tab to the next cell of that row and End to the last row.
// Shortcuts are no proof here: they follow Qt's active window, while a plain
// key goes to the window the window system last focused, which after a quick
// read may be the progress window that has hidden already. Every run is a new
// program, since any window opened and closed afterwards would hand the focus
// back and hide the fault.
#include <QAction>
#include <QApplication>
#include <QGuiApplication>
#include <QTableView>
#include <QWindow>
#include <QtTest>

#include "plant_program.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* KeysDesktop = nullptr;

// A read of 10 adapters over a loopback socket: some tenths of a second.
constexpr int kQuickReadAdapters = 10;

QString WindowName(const QWindow* Window) {
  if (Window == nullptr) return QStringLiteral("none");
  return Window->objectName().isEmpty() ? Window->title() : Window->objectName();
}

// Fresh programs tried: each is a new chance for the window system's answers
// to arrive in another order. A run takes some tenths of a second.
constexpr int kRuns = 20;

}  // namespace

class PlainKeysAfterReadTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(KeysDesktop); }

  void downTabAndEndAfterOneShortRead() {
    QStringList failures;
    for (int run = 1; run <= kRuns && failures.isEmpty(); ++run) {
      programtest::TRecordingUi ui;
      const QString trial = QStringLiteral("run %1: ").arg(run);
      const int code = programtest::RunPlantProgram(
          [&](TMainForm& Form) {
            TMainForm* form = &Form;
            QTableView* list = form->AdListView();
            const auto fail = [&](const QString& Why) {
              failures << trial + Why + QStringLiteral(" (focused window: ") +
                              WindowName(QGuiApplication::focusWindow()) + QLatin1Char(')');
              form->close();
            };
            if (!QTest::qWaitFor([&] { return QApplication::activeWindow() == form; }, dialogtest::kWindowWaitMs))
              return fail(QStringLiteral("the main window never became active"));
            int reads = 0;
            QObject::connect(form->Action(QStringLiteral("ReadAction")), &QAction::triggered, form, [&] { ++reads; });
            if (!KeysDesktop->KeysSoon(QStringLiteral("Ctrl+R")))
              return fail(QStringLiteral("the focus never settled: ") + KeysDesktop->FocusState(form->winId()));
            // Over once the handler has returned and the progress window has gone.
            if (!QTest::qWaitFor(
                    [&] { return reads > 0 && OkvProgressForm != nullptr && !OkvProgressForm->isVisible(); },
                    dialogtest::kWindowWaitMs) ||
                form->Okv33042LKX().Eprom()->Adapters.size() != kQuickReadAdapters)
              return fail(QStringLiteral("the read did not end with the controller's rows"));
            // The read leaves the list focused on the image's first adapter,
            // which the default order shows first; the user clicks nothing.
            if (QApplication::focusWidget() != list || list->currentIndex().row() != 0)
              return fail(QStringLiteral("the read left the focus on %1 and the list on row %2")
                              .arg(QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className()
                                                               : "nothing")
                              .arg(list->currentIndex().row()));
            // Each key from a known cell to the one it leads to: a key that
            // got through by chance once does not pass for the next.
            const int last = list->model()->rowCount() - 1;
            const struct {
              const char* Key;
              int Row;
              int Column;  // -1: any
            } keys[] = {
                {"Down", 1, 0},
                // The list is the main window's only control that takes the
                // focus: Tab moves its cursor on to the next cell of the row.
                {"Tab", 1, 1},
                {"End", last, -1},
            };
            for (const auto& k : keys) {
              if (!KeysDesktop->KeysSoon(QString::fromLatin1(k.Key)))
                return fail(QStringLiteral("the focus never settled: ") + KeysDesktop->FocusState(form->winId()));
              const auto there = [&] {
                const QModelIndex at = list->currentIndex();
                return at.row() == k.Row && (k.Column < 0 || at.column() == k.Column);
              };
              if (!QTest::qWaitFor(there, dialogtest::kWindowWaitMs) || QApplication::focusWidget() != list)
                return fail(QStringLiteral("%1 left the list on row %2, column %3")
                                .arg(QLatin1String(k.Key))
                                .arg(list->currentIndex().row())
                                .arg(list->currentIndex().column()));
            }
            if (QGuiApplication::focusWindow() != form->windowHandle())
              return fail(QStringLiteral("the main window's own window is not the focused one"));
            form->close();
          },
          kQuickReadAdapters);
      if (code != 0) failures << trial + QStringLiteral("the program ended with %1").arg(code);
    }
    QVERIFY2(failures.isEmpty(), qPrintable(failures.join(QLatin1Char('\n'))));
  }
};

TD_X_DESKTOP_MAIN(PlainKeysAfterReadTest, KeysDesktop)

#include "plain_keys_after_read_test.moc"
