// The route editor and the emulation window live as long as the main window
// and open over whichever window asks for them: the scheme editor (made for
// one use and gone when it closes), the route editor, the sender, the main
// window. Every sequence here runs through the real installers, closes its
// windows, and ends with the main window's destruction, which saves what the
// kept windows store in the settings file.
#include <QAction>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <string>
#include <vector>

#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "app/ui/program_test_support.h"
#include "common/ini_document.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_ui_support.h"
#include "scripts/ui/route_frame_editor_form.h"
#include "scripts/ui/scripts_commands.h"
#include "scripts/ui/sender_debug_form.h"
#include "scripts/ui/sender_form.h"

using namespace scheme_test;
using namespace scheme_ui_test;
using programtest::TModalScript;
using TStep = TModalScript::TStep;

// Lets a vector of steps travel in a QVariant, which addColumn and QFETCH rely on. The macro has
// to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(std::vector<TModalScript::TStep>)

namespace {

// Steps addressed with kMain run on the main window, and their entry in the expected lists reads
// "main". The other constants are class names of the windows a step waits for.
const QString kMain;
const QString kScheme = QStringLiteral("TSchemeForm");
const QString kRouteEditor = QStringLiteral("TRouteFrameEditorForm");
const QString kEmulation = QStringLiteral("TSenderDebugForm");
const QString kSender = QStringLiteral("TSenderForm");

// The rows are built in sequences_data(), before any form exists, so their steps reach the form
// through this pointer when they run. It is valid only between the form's creation in sequences()
// and its destruction there.
TMainForm* g_form = nullptr;

// The action is looked up when the step runs, not when the row is built. The step keeps the bare
// pointer, so Action must be a string literal or something else that outlives the row.
TStep Trigger(const char* Action) {
  return {kMain, [Action](QWidget*) { g_form->Action(QString::fromLatin1(Action))->trigger(); }};
}
TStep Reject(const QString& Modal) {
  return {Modal, [](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); }};
}
// Button is the object name of the button, not its caption, and must belong to a child of the
// window named by Modal.
TStep ClickButton(const QString& Modal, const char* Button) {
  return {Modal, [Button](QWidget* w) { w->findChild<QPushButton*>(QString::fromLatin1(Button))->click(); }};
}
// On the scheme editor: select route 0, then run the route command.
TStep OnRoute(const std::function<void(TSchemeForm&)>& Do) {
  return {kScheme, [Do](QWidget* w) {
            auto& scheme = *qobject_cast<TSchemeForm*>(w);
            // Route 0 exists because sequences() adds it to the image before the commands are
            // installed.
            scheme.RebuildTree(0, SchemeNodeKind::Route);
            Do(scheme);
          }};
}

}  // namespace

// Each row pairs its steps with the windows they must meet, one entry per step. A window that is
// uncovered again gets a new entry: in the first row the scheme editor is entry 2, the route
// editor over it entry 3, and the scheme editor once more entry 4.
class KeptWindowsOpenersTest : public QObject {
  Q_OBJECT

 private slots:
  void sequences_data() {
    QTest::addColumn<std::vector<TStep>>("steps");
    QTest::addColumn<QStringList>("seen");
    const auto editRoute = [](TSchemeForm& f) { f.EditRouteAction->trigger(); };
    const auto debugRoute = [](TSchemeForm& f) { f.DebugRouteButton->click(); };
    // An entry names the window the step ran on and the one it stands over, so a kept window
    // attached to the wrong opener fails the comparison even if it opens.
    const QString schemeOverMain = kScheme + " over TMainForm";
    const QString editorOverScheme = kRouteEditor + " over " + kScheme;

    // The scheme editor is closed between the two rounds, so entries 3 and 7 show the same kept
    // route editor over two different scheme editors. The first is closed by its OK button, the
    // second by rejecting it.
    QTest::newRow("route editor again from a new scheme editor")
        << std::vector<TStep>{Trigger("AdaptersFormAction"), OnRoute(editRoute), Reject(kRouteEditor),
                              ClickButton(kScheme, "OKButton"), Trigger("AdaptersFormAction"), OnRoute(editRoute),
                              Reject(kRouteEditor), Reject(kScheme)}
        << QStringList{"main", schemeOverMain, editorOverScheme, schemeOverMain,
                       "main", schemeOverMain, editorOverScheme, schemeOverMain};
    QTest::newRow("route added on a channel, then the exit")
        << std::vector<TStep>{Trigger("AdaptersFormAction"),
                              {kScheme,
                               [](QWidget* w) {
                                 auto& f = *qobject_cast<TSchemeForm*>(w);
                                 // The channel's index is read from the first top-level node
                                 // rather than assumed.
                                 f.RebuildTree(f.TreeModel->Node(f.TreeModel->index(0, 0))->Data.Index,
                                               SchemeNodeKind::Channel);
                                 f.AddRouteAction->trigger();
                               }},
                              Reject(kRouteEditor), Reject(kScheme)}
        << QStringList{"main", schemeOverMain, editorOverScheme, schemeOverMain};
    // Here the emulation window opens straight from the scheme editor, with no route editor in
    // between.
    QTest::newRow("route debugged, confirmed, then the exit")
        << std::vector<TStep>{Trigger("AdaptersFormAction"), OnRoute(debugRoute), Reject(kEmulation),
                              ClickButton(kScheme, "OKButton")}
        << QStringList{"main", schemeOverMain, kEmulation + " over " + kScheme, schemeOverMain};
    // The emulation window gets two openers in one run: the route editor (entry 4), then the
    // sender (entry 9). The word "sender" in this row's name also turns on the settings check at
    // the end of sequences(), so keep it when renaming.
    QTest::newRow("route editor's debugging, then the sender's")
        << std::vector<TStep>{Trigger("AdaptersFormAction"), OnRoute(editRoute), ClickButton(kRouteEditor, "EmulButton"),
                              Reject(kEmulation), Reject(kRouteEditor), Reject(kScheme), Trigger("SenderAction"),
                              {kSender,
                               [](QWidget* w) {
                                 // This text must turn up in the settings file after the exit,
                                 // although the sender is closed by rejecting it.
                                 w->findChild<QLineEdit*>(QStringLiteral("ReceiverEdit"))->setText("op@plant.example");
                                 w->findChild<QPushButton*>(QStringLiteral("EmulButton"))->click();
                               }},
                              Reject(kEmulation), Reject(kSender)}
        << QStringList{"main", schemeOverMain, editorOverScheme, kEmulation + " over " + kRouteEditor,
                       editorOverScheme, schemeOverMain, "main", kSender + " over TMainForm",
                       kEmulation + " over " + kSender, kSender + " over TMainForm"};
    // The first scheme editor comes from the report's repair call instead of the menu action; the
    // second round uses the action, so both ways in share one kept route editor.
    QTest::newRow("route node double click from the report's scheme editor")
        << std::vector<TStep>{{kMain, [](QWidget*) { g_form->ReportRepairs.EditAdapters(*g_form->Okv33042LKX().Eprom()); }},
                              {kScheme,
                               [](QWidget* w) {
                                 auto& f = *qobject_cast<TSchemeForm*>(w);
                                 f.RebuildTree(0, SchemeNodeKind::Route);
                                 // The handler is called directly with the current index, which
                                 // the rebuild has just put on the route.
                                 f.AdapterTreeView1DblClick(f.AdapterTreeView1->currentIndex());
                               }},
                              Reject(kRouteEditor), Reject(kScheme), Trigger("AdaptersFormAction"),
                              OnRoute(editRoute), Reject(kRouteEditor), Reject(kScheme)}
        << QStringList{"main", schemeOverMain, editorOverScheme, schemeOverMain,
                       "main", schemeOverMain, editorOverScheme, schemeOverMain};
  }

  void sequences() {
    QFETCH(std::vector<TStep>, steps);
    QFETCH(QStringList, seen);
    // Declared before the form, so that the context outlives it even when a failed check returns
    // early.
    TFixture fx;
    dialogtest::TRecordingUi ui;
    auto form = std::make_unique<TMainForm>(fx.Context);
    g_form = form.get();
    fx.Context.SetCurrentDevice(&form->Okv33042LKX());
    TOkv33042LKXEprom& image = *form->Okv33042LKX().Eprom();
    AddAdapter(image, {.Type = 92});
    AddRoute(image, 0);
    // The hook always answers true, so the outcome does not depend on analysing this tiny image.
    // HooksChanged() follows the assignment.
    form->AnalyseImage = [](bool) { return true; };
    form->HooksChanged();
    InstallScriptsCommands(*form, fx.Context);
    InstallSchemeCommands(*form, fx.Context);
    form->Prepare(false, false);

    TModalScript script(steps);
    // The script's own failure text is checked before the lists are compared, so a step that could
    // not run is reported as such and not as a mere difference in entries.
    const bool played = script.Run();
    QVERIFY2(played, qPrintable(script.Failure));
    QCOMPARE(script.Seen, seen);

    // The program's exit: the kept windows go with the main window and store their fields.
    form.reset();
    g_form = nullptr;
    // The current device was taken from the form, so the context must not go on pointing at it
    // once the form is gone.
    fx.Context.SetCurrentDevice(nullptr);
    IniDocument ini;
    // Read only after the form's destruction, since that is what writes the kept windows' fields.
    QVERIFY(ini.Load(fx.Context.SettingsFile));
    if (QString(QTest::currentDataTag()).contains("sender"))
      QCOMPARE(ini.ReadString("SenderCfgForm", "ReceiverEdit.Text"), std::string("op@plant.example"));
  }
};

QTEST_MAIN(KeptWindowsOpenersTest)
#include "kept_windows_openers_test.moc"
