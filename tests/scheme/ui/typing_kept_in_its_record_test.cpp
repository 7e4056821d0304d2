// A window that shows one of several records in one set of fields (the route
// editor's variants): what the user types or chooses in a field goes into
// the record it was typed for, whatever shows another record next (a click
// on a tab, the wheel on the tabs, neither of which takes the focus) and
// without Return or Tab first; the record shown next keeps its own values.
// Real clicks, wheel turns and keys on an X server with a window manager.
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QTabBar>
#include <QTableWidget>
#include <QtTest>

#include <functional>
#include <memory>

#include "app/ui/dialog_test_support.h"
#include "scripts/ui/route_frame_editor_form.h"
// Last: it brings Xlib's macros.
#include "app/ui/x_desktop.h"

namespace {

xdesktop::TXDesktop* Desktop = nullptr;

// A ceiling for a hung window manager, never the time a step should take.
constexpr int kCeiling = 30000;

QPoint MiddleOf(const QWidget* Widget) { return Widget->mapToGlobal(Widget->rect().center()); }

// One field of a variant: the page it stands on (the extension kind, -1 for
// the variant's own fields), the values it has in the two variants, how the
// user changes it (keys after a click into it, a click, the wheel over it),
// and what the first variant holds afterwards.
struct TVariantField {
  const char* Caption;
  const char* Name;  // the control's object name
  int Kind;
  std::function<void(TOkvRoute&, bool First)> Fill;
  std::function<QString(const TOkvRoute&)> Holds;
  enum { Keys, Click, Wheel, Cell } How;
  const char* Typed;  // the keys (How == Keys or Cell)
  const char* Expected;
};

QString Joined(const TIntArray& Path) {
  QStringList parts;
  for (int p : Path) parts << QString::number(p);
  return parts.join(QLatin1Char('-'));
}

const TVariantField kFields[] = {
    {"«Маршрут» (text)", "CE831xPathEdit", 1,
     [](TOkvRoute& V, bool First) { V.ExtPath = First ? TIntArray{1, 2} : TIntArray{4, 5}; },
     [](const TOkvRoute& V) { return Joined(V.ExtPath); }, TVariantField::Keys, "Ctrl+A 7 minus 7 minus 7", "7-7-7"},
    {"«номер удалённого модема» (text)", "CE831C1NumberEdit", 3,
     [](TOkvRoute& V, bool First) { V.ExtRemoteModem = First ? 111 : 222; },
     [](const TOkvRoute& V) { return QString::number(V.ExtRemoteModem); }, TVariantField::Keys, "Ctrl+A 9 9 9", "999"},
    {"«адрес счетчика» (number)", "PLCMeterSE", 0, [](TOkvRoute& V, bool First) { V.ExtMeter = First ? 12 : 34; },
     [](const TOkvRoute& V) { return QString::number(V.ExtMeter); }, TVariantField::Keys, "Ctrl+A 5 6", "56"},
    {"«таймаут» (time in steps)", "PLCTimeoutSE", 0, [](TOkvRoute& V, bool First) { V.ExtTimeout = First ? 100 : 200; },
     [](const TOkvRoute& V) { return QString::number(V.ExtTimeout); }, TVariantField::Keys, "Ctrl+A 1 5 0", "150"},
    {"«адрес концентратора» (hex number)", "PLCConcSE", 0,
     [](TOkvRoute& V, bool First) { V.ExtConcentrator = First ? 0x10 : 0x20; },
     [](const TOkvRoute& V) { return QString::number(V.ExtConcentrator, 16); }, TVariantField::Keys, "Ctrl+A 3 3", "33"},
    {"Saiman «1:» (long number)", "SaimanRelay1SE", 2,
     [](TOkvRoute& V, bool First) { V.ExtRepeaters = {First ? 5 : 6}; },
     [](const TOkvRoute& V) { return V.ExtRepeaters.empty() ? QString() : QString::number(V.ExtRepeaters[0]); },
     TVariantField::Keys, "Ctrl+A 7 7", "77"},
    {"«повторы» (number)", "PLC2xRetryesSE", 4, [](TOkvRoute& V, bool First) { V.ExtRepeats = First ? 3 : 4; },
     [](const TOkvRoute& V) { return QString::number(V.ExtRepeats); }, TVariantField::Keys, "Ctrl+A 9", "9"},
    {"«адреса концентраторов HEX» (a cell)", "PLC2xAdrVLE", 4,
     [](TOkvRoute& V, bool First) { V.ExtConcentrators[0] = First ? 0x10 : 0x20; },
     [](const TOkvRoute& V) { return QString::number(V.ExtConcentrators[0], 16); }, TVariantField::Cell,
     "Ctrl+A 1 2", "12"},
    {"«Хост» (choice)", "PLC2xHostRG", 4, [](TOkvRoute& V, bool) { V.ExtHost = 1; },
     [](const TOkvRoute& V) { return QString::number(V.ExtHost); }, TVariantField::Click, nullptr, "2"},
    {"«переоткрывать вариант» (check)", "ReopenChannelCB", -1, [](TOkvRoute& V, bool) { V.Reopen = false; },
     [](const TOkvRoute& V) { return QString::number(V.Reopen ? 1 : 0); }, TVariantField::Click, nullptr, "1"},
    {"«Сопроцессор №» (choice)", "CoprocCB", -1, [](TOkvRoute& V, bool) { V.Coprocessor = 0; },
     [](const TOkvRoute& V) { return QString::number(V.Coprocessor); }, TVariantField::Wheel, nullptr, "1"},
};

// The ways another variant is shown that leave the focus where it is.
enum class TOther { TabClick, WheelOnTabs };

// The control the user reaches for: the field, or the last radio button of a group.
QWidget* Target(TRouteFrameEditorForm& Form, const TVariantField& F) {
  auto* control = Form.findChild<QWidget*>(QString::fromLatin1(F.Name));
  if (control == nullptr) return nullptr;
  if (F.How == TVariantField::Click && control->findChildren<QRadioButton*>().size() > 1)
    return control->findChildren<QRadioButton*>().last();
  return control;
}

// What a text or number field shows.
QString Shows(const QWidget* Field) {
  if (const auto* spin = qobject_cast<const QAbstractSpinBox*>(Field)) return spin->text();
  if (const auto* line = qobject_cast<const QLineEdit*>(Field)) return line->text();
  return {};
}

// The editor on Route, shown and active.
void ShowEditor(TRouteFrameEditorForm& Form, const TOkvRouteWithVariants& Route) {
  Form.SetRoute(Route, TOkvRouteFrameList());
  Form.resize(980, 600);
  Form.show();
  QTRY_VERIFY_WITH_TIMEOUT(QApplication::activeWindow() == &Form, kCeiling);
}

// Each key of Sequence (blank-separated, as Desktop::Keys names them), in
// order, once the focus has settled; the caller waits for the field to show
// them.
void TypeKeys(const QString& Sequence) { QVERIFY(Desktop->KeysSoon(Sequence)); }

}  // namespace

class TypingKeptInItsRecordTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { TD_REQUIRE_X_DESKTOP(Desktop); }

  // Every field kind of the route editor × each way of showing the other
  // variant without the focus moving: the change is the first variant's,
  // the second keeps its own value, and back on the first tab the field
  // shows the change again.
  void aChangeGoesIntoItsOwnVariant_data() {
    QTest::addColumn<int>("field");
    QTest::addColumn<int>("other");
    for (int f = 0; f < static_cast<int>(std::size(kFields)); ++f)
      for (TOther other : {TOther::TabClick, TOther::WheelOnTabs})
        QTest::newRow(qPrintable(QStringLiteral("%1, %2")
                                     .arg(QString::fromUtf8(kFields[f].Caption),
                                          other == TOther::TabClick ? "the tab clicked" : "the wheel on the tabs")))
            << f << static_cast<int>(other);
  }
  void aChangeGoesIntoItsOwnVariant() {
    QFETCH(int, field);
    QFETCH(int, other);
    const TVariantField& f = kFields[field];
    dialogtest::TTempDir dir;
    dialogtest::TRecordingUi ui;
    TRouteFrameEditorForm form(dir.File("tunedesk.ini"));
    // Hidden before it goes, whichever check ends the test.
    const auto hide = qScopeGuard([&form] { form.hide(); });
    TOkvRouteWithVariants route;
    route.Variants.resize(2);
    for (int v = 0; v < 2; ++v) {
      TOkvRoute& variant = route.Variants[static_cast<size_t>(v)];
      variant.Extended = f.Kind >= 0;
      variant.ExtKind = std::max(f.Kind, 0);
      f.Fill(variant, v == 0);
    }
    const QString second = f.Holds(route.Variants[1]);
    ShowEditor(form, route);
    if (QTest::currentTestFailed()) return;
    auto* tabs = form.findChild<QTabBar*>(QStringLiteral("TabControl"));
    QWidget* target = Target(form, f);
    QVERIFY(tabs != nullptr && target != nullptr && target->isVisible());

    switch (f.How) {
      case TVariantField::Keys:
        QVERIFY(Desktop->ClickSoon(MiddleOf(target)));
        QTRY_VERIFY_WITH_TIMEOUT(target->hasFocus() || target->isAncestorOf(QApplication::focusWidget()), kCeiling);
        TypeKeys(QString::fromLatin1(f.Typed));
        // Shown as typed (a number in its own form), no Return, no Tab.
        QTRY_VERIFY_WITH_TIMEOUT(Shows(target).contains(QString::fromLatin1(f.Expected), Qt::CaseInsensitive), kCeiling);
        break;
      case TVariantField::Cell: {
        auto* grid = static_cast<QTableWidget*>(target);
        const QPoint cell = grid->viewport()->mapToGlobal(grid->visualRect(grid->model()->index(0, 1)).center());
        QVERIFY(Desktop->ClickSoon(cell));
        QTRY_VERIFY2_WITH_TIMEOUT(QApplication::focusWidget() == grid && grid->currentRow() == 0 && grid->currentColumn() == 1,
                                  qPrintable(QStringLiteral("the focus in %1, the cell %2, %3")
                                                 .arg(QApplication::focusWidget() != nullptr
                                                          ? QApplication::focusWidget()->metaObject()->className()
                                                          : "nothing")
                                                 .arg(grid->currentRow())
                                                 .arg(grid->currentColumn())),
                                  kCeiling);
        QVERIFY(Desktop->KeysSoon(QStringLiteral("F2")));
        QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr &&
                                     grid->isAncestorOf(QApplication::focusWidget()),
                                 kCeiling);
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        TypeKeys(QString::fromLatin1(f.Typed));
        QTRY_COMPARE_WITH_TIMEOUT(editor->text(), QString::fromLatin1(f.Expected), kCeiling);
        break;
      }
      case TVariantField::Click:
        QVERIFY(Desktop->ClickSoon(MiddleOf(target)));
        QTRY_COMPARE_WITH_TIMEOUT(f.Holds(form.Variants[0]), QString::fromLatin1(f.Expected), kCeiling);
        break;
      case TVariantField::Wheel:
        QVERIFY(Desktop->ClickSoon(MiddleOf(target), 5));
        QTRY_COMPARE_WITH_TIMEOUT(f.Holds(form.Variants[0]), QString::fromLatin1(f.Expected), kCeiling);
        break;
    }
    QWidget* focus = QApplication::focusWidget();

    // «Вариант 2», and the focus stays in the field.
    if (static_cast<TOther>(other) == TOther::TabClick)
      QVERIFY(Desktop->ClickSoon(tabs->mapToGlobal(tabs->tabRect(1).center())));
    else
      QVERIFY(Desktop->ClickSoon(tabs->mapToGlobal(tabs->tabRect(0).center()), 5));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 1, kCeiling);
    // (A cell's editor closes as its typing goes in; the table keeps the focus.)
    if (f.How != TVariantField::Cell) QCOMPARE(QApplication::focusWidget(), focus);
    QCOMPARE(f.Holds(form.Variants[0]), QString::fromLatin1(f.Expected));
    QCOMPARE(f.Holds(form.Variants[1]), second);

    // Back on «Вариант 1» the field shows the change, nothing said.
    QVERIFY(Desktop->ClickSoon(tabs->mapToGlobal(tabs->tabRect(0).center())));
    QTRY_COMPARE_WITH_TIMEOUT(tabs->currentIndex(), 0, kCeiling);
    QCOMPARE(f.Holds(form.Variants[0]), QString::fromLatin1(f.Expected));
    QCOMPARE(f.Holds(form.Variants[1]), second);
    QVERIFY(ui.Shown.empty());
  }

  // A route typed in part («7-», which names no second modem yet) cannot go
  // into the variant: asked for another variant, the editor says why and
  // stays on the variant typed into, the typing in front of the user.
  void aTextTheVariantCannotTakeKeepsItsVariantShown_data() {
    QTest::addColumn<int>("other");
    QTest::newRow("the tab clicked") << static_cast<int>(TOther::TabClick);
    QTest::newRow("the wheel on the tabs") << static_cast<int>(TOther::WheelOnTabs);
  }
  void aTextTheVariantCannotTakeKeepsItsVariantShown() {
    QFETCH(int, other);
    dialogtest::TTempDir dir;
    dialogtest::TRecordingUi ui;
    TRouteFrameEditorForm form(dir.File("tunedesk.ini"));
    const auto hide = qScopeGuard([&form] { form.hide(); });
    TOkvRouteWithVariants route;
    route.Variants.resize(2);
    for (TOkvRoute& v : route.Variants) {
      v.Extended = true;
      v.ExtKind = 1;
    }
    route.Variants[1].ExtPath = {4, 5};
    ShowEditor(form, route);
    if (QTest::currentTestFailed()) return;
    auto* tabs = form.findChild<QTabBar*>(QStringLiteral("TabControl"));
    auto* path = form.findChild<QLineEdit*>(QStringLiteral("CE831xPathEdit"));
    QVERIFY(Desktop->ClickSoon(MiddleOf(path)));
    QTRY_VERIFY_WITH_TIMEOUT(path->hasFocus(), kCeiling);
    TypeKeys(QStringLiteral("Ctrl+A 7 minus"));
    QTRY_COMPARE_WITH_TIMEOUT(path->text(), QStringLiteral("7-"), kCeiling);
    if (static_cast<TOther>(other) == TOther::TabClick)
      QVERIFY(Desktop->ClickSoon(tabs->mapToGlobal(tabs->tabRect(1).center())));
    else
      QVERIFY(Desktop->ClickSoon(tabs->mapToGlobal(tabs->tabRect(0).center()), 5));
    QTRY_COMPARE_WITH_TIMEOUT(ui.Shown.size(), size_t{1}, kCeiling);
    QVERIFY2(ui.Shown[0].Text.find("7-") != std::string::npos, ui.Shown[0].Text.c_str());
    QCOMPARE(tabs->currentIndex(), 0);
    QCOMPARE(path->text(), QStringLiteral("7-"));
    QVERIFY(form.Variants[1].ExtPath == (TIntArray{4, 5}));
  }
};

TD_X_DESKTOP_MAIN(TypingKeptInItsRecordTest, Desktop)
#include "typing_kept_in_its_record_test.moc"
