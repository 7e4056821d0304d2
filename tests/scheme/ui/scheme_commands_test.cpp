// The scheme editor reached from the main window: "Подключенные устройства"
// is off until the installer ran, preselects the focused adapter and, on
// "Подтвердить", analyses the image with placement and refreshes the list.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/ui/main_form.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

class SchemeCommandsTest : public QObject {
  Q_OBJECT

 private slots:
  void adaptersFormActionEditsTheControllersImage() {
    TFixture fx;
    TMainForm form(fx.Context);
    fx.Context.SetCurrentDevice(&form.Okv33042LKX());
    TOkv33042LKXEprom& image = *form.Okv33042LKX().Eprom();
    AddAdapter(image, {.Type = 92});
    AddAdapter(image, {.Type = 13, .Channel = 1});
    std::vector<bool> analysed;
    form.AnalyseImage = [&analysed](bool Place) {
      analysed.push_back(Place);
      return true;
    };
    form.HooksChanged();
    form.Prepare(false, false);
    QVERIFY(!form.Action("AdaptersFormAction")->isEnabled());
    QVERIFY(!form.ReportRepairs.EditAdapters);
    QVERIFY(!form.NavigatorSteps.EditScheme);

    InstallSchemeCommands(form, fx.Context);
    form.UpdateActions();
    QVERIFY(form.Action("AdaptersFormAction")->isEnabled());
    QVERIFY(form.ReportRepairs.EditAdapters);
    QVERIFY(form.NavigatorSteps.EditScheme);

    // Adapter 1 focused in the list: the editor opens on it; a speed edit, confirmed.
    form.FillAdapterList();
    for (int row = 0; row < form.AdListModel()->rowCount(); ++row)
      if (form.AdListModel()->Rows()[static_cast<size_t>(row)].Index == 1)
        form.AdListView()->setCurrentIndex(form.AdListModel()->index(row, 0));
    int shownAdapter = -2;
    QTimer::singleShot(0, &form, [&] {
      auto* editor = form.findChild<TSchemeForm*>();
      QVERIFY(editor);
      shownAdapter = editor->CurrentAdapter;
      editor->SpeedComboBox->setCurrentIndex(8);
      editor->OKButton->click();
    });
    form.Action("AdaptersFormAction")->trigger();
    QCOMPARE(shownAdapter, 1);
    QCOMPARE(image.GetSeriesAdapter(1)->Speed, 8);
    QCOMPARE(analysed, std::vector<bool>{true});

    // Closed without "Подтвердить": nothing analysed, nothing changed.
    QTimer::singleShot(0, &form, [&] {
      auto* editor = form.findChild<TSchemeForm*>();
      QVERIFY(editor);
      editor->SpeedComboBox->setCurrentIndex(2);
      editor->reject();
    });
    form.Action("AdaptersFormAction")->trigger();
    QCOMPARE(image.GetSeriesAdapter(1)->Speed, 8);
    QCOMPARE(analysed.size(), size_t{1});
    fx.Context.SetCurrentDevice(nullptr);
  }
};

QTEST_MAIN(SchemeCommandsTest)
#include "scheme_commands_test.moc"
