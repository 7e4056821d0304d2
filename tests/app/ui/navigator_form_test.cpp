// The navigator, the print options dialog, the about box and the list view
// with a stretched column: steps walked forward and back, a failing step
// shown and kept, the last step's message; options stored; the stretch.
#include <QButtonGroup>
#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QStandardItemModel>
#include <QtTest>

#include "app/ui/about_form.h"
#include "app/ui/list_view_cr.h"
#include "app/ui/navigator_form.h"
#include "app/ui/print_options_form.h"
#include "app/ui/service_window_bench.h"
#include "app/config.h"
#include "app/config_read.h"

// Drives the widgets directly through their public members, with no modal loop. The navigator and
// print options tests each build their own bench, which supplies the context and collects shown
// messages in bench.Ui.Shown. In the navigator tests, callbacks placed in form.Actions replace the
// real operations, and their return values decide whether a step advances. Shown accumulates
// within a test, so the message counts depend on the order of the clicks.
class TNavigatorFormTest : public QObject {
  Q_OBJECT

 private slots:
  void WalksTheSteps() {
    uitest::TSimLKX bench;
    TNavigatorForm form(bench.Context);
    QCOMPARE(form.CurrentStep(), 1);
    // On step 1 there is nothing to go back to, choice 2 of step 2 is disabled and the scheme
    // button is enabled; running step 1 flips the last two.
    QVERIFY(!form.BackButton->isEnabled());
    QCOMPARE(form.RunButton->text(), QStringLiteral("Далее"));
    QVERIFY(!form.Choices[2]->button(2)->isEnabled());
    QVERIFY(form.SchemeButton->isEnabled());
    int portDialogs = 0;
    form.Actions.EditPortSettings = [&] { ++portDialogs; return true; };
    // Captured by reference, so changing it to 0 later makes the same callback succeed.
    int connectCode = 2;
    // As the program's connection: it shows its own failure.
    form.Actions.ConnectController = [&] {
      // ShowError runs on both attempts, but only code 2 leaves a message: the next entry,
      // Shown[1], is already the closing message of the last step.
      bench.Device.SetResult(connectCode, connectCode ? "Нет ответа" : "OK");
      bench.Device.ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
      return connectCode;
    };
    form.RunButton->click();
    QCOMPARE(portDialogs, 1);
    QCOMPARE(form.CurrentStep(), 2);
    // Notebook pages count from 0 and steps from 1, so step 2 is page 1.
    QCOMPARE(form.StepsNotebook->currentIndex(), 1);
    QVERIFY(form.Choices[2]->button(2)->isEnabled());
    QVERIFY(!form.SchemeButton->isEnabled());
    // A failing step shows its error and stays.
    form.RunButton->click();
    QCOMPARE(form.CurrentStep(), 2);
    // Exactly one entry: the callback has shown the failure itself, and the form must not add a
    // second box.
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    QCOMPARE(bench.Ui.Shown[0].Text, std::string("Нет ответа\r"));
    QCOMPARE(bench.Ui.Shown[0].Caption, std::string("Ошибка"));
    connectCode = 0;
    form.RunButton->click();
    QCOMPARE(form.CurrentStep(), 3);
    form.BackButton->click();
    QCOMPARE(form.CurrentStep(), 2);
    // Jumps straight to the last step; the steps between are not run, so they need no callbacks.
    form.GoToStep(9);
    QCOMPARE(form.RunButton->text(), QStringLiteral("Закончить"));
    form.SetChoice(9, 2);
    form.show();
    form.RunButton->click();
    QCOMPARE(bench.Ui.Shown.size(), size_t{2});
    QCOMPARE(bench.Ui.Shown[1].Text, std::string("Программирование регистратора выполнено успешно !"));
    QCOMPARE(bench.Ui.Shown[1].Caption, std::string("Сообщение"));
    QCOMPARE(form.result(), int(QDialog::Accepted));
    // Home returns to step 1 even after the dialog has been accepted.
    form.HomeButton->click();
    QCOMPARE(form.CurrentStep(), 1);
  }

  // A controller that does not answer: reading the scheme from it fails the
  // step, which stays where it is, and its error is shown once.
  void ReadingTheSchemeFromASilentControllerStays() {
    uitest::TSimLKX bench;
    bench.SetSilent(true);
    TNavigatorForm form(bench.Context);
    form.Actions.ReadControllerConfiguration = [&] { return static_cast<int>(ReadControllerConfiguration(bench.Context)); };
    form.GoToStep(3);
    form.SetChoice(3, 1);
    form.RunButton->click();
    QCOMPARE(form.CurrentStep(), 3);
    QCOMPARE(bench.Ui.Shown.size(), size_t{1});
    // A prefix test, since the message may go on after these words.
    QCOMPARE(bench.Ui.Shown[0].Text.rfind("нет ответа от устройства", 0), size_t{0});
    // Requests did reach the simulator, so the failure comes from the missing answer and not from
    // a refusal before the exchange.
    QVERIFY(!bench.Sim.Requests().empty());
  }

  void PrintOptionsAreStored() {
    uitest::TSimLKX bench;
    // Set before the form is built, because its boxes are filled from the context; mixed values
    // show that each box follows its own option.
    bench.Context.AppConfig.PrintScheme = false;
    bench.Context.AppConfig.PrintBaseConfig = true;
    bench.Context.AppConfig.PrintDBParams = false;
    bench.Context.SchemeFileName = "/some/where/scheme.map";
    TPrintOptionsForm form(bench.Context);
    QVERIFY(!form.SchemeCheck->isChecked());
    QVERIFY(form.BaseCheck->isChecked());
    // The edit shows the bare file name, while the context holds the full path.
    QCOMPARE(form.FileEdit->text(), QStringLiteral("scheme.map"));
    QVERIFY(!form.FileEdit->isEnabled());
    form.SchemeCheck->setChecked(true);
    QVERIFY(form.SelectButton->isEnabled());
    form.ChooseSchemeFile = [](std::string& path) {
      path = "/other/next.map";
      return true;
    };
    form.SelectButtonClick();
    // The chosen path is in the context at once, before OK is clicked.
    QCOMPARE(bench.Context.SchemeFileName, std::string("/other/next.map"));
    QCOMPARE(form.FileEdit->text(), QStringLiteral("next.map"));
    form.DBParamsCheckBox->setChecked(true);
    form.OkButton->click();
    QVERIFY(bench.Context.AppConfig.PrintScheme);
    QVERIFY(bench.Context.AppConfig.PrintDBParams);
    // Read back from the settings file, which proves the options were saved and not just changed
    // in memory. PrintBaseConfig was never touched and must survive too.
    const TConfig saved = LoadConfig(bench.Context.SettingsFile, bench.Context.Secrets());
    QVERIFY(saved.PrintScheme);
    QVERIFY(saved.PrintDBParams);
    QVERIFY(saved.PrintBaseConfig);
  }

  void AboutBoxLinks() {
    TAboutForm form;
    QVERIFY(form.VersionLabel->text().startsWith(QStringLiteral("Версия : ")));
    QVERIFY(form.EMailLabel->text().contains(QStringLiteral("mailto:")));
  }

  void ListViewStretchesItsColumn() {
    QStandardItemModel model(0, 3);
    TListViewCR view(nullptr, 1);
    view.setModel(&model);
    // The fixed columns take 50 + 60 = 110 pixels; column 1 gets the rest.
    view.header()->resizeSection(0, 50);
    view.header()->resizeSection(2, 60);
    view.resize(400, 200);
    view.show();
    QVERIFY(QTest::qWaitForWindowExposed(&view, 30000));
    const int bar = view.style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // With no rows, room for a scroll bar is held back: a viewport of 398 and a bar of 16 would
    // give 398 - 16 - 110 = 272. The check retries because the layout settles through events.
    QTRY_COMPARE(view.header()->sectionSize(1), view.viewport()->width() - bar - 110);
    model.appendRow({new QStandardItem("a"), new QStandardItem("b"), new QStandardItem("c")});
    // Once there is a row, the explicit call gives the column the full remainder, with nothing
    // kept for the bar: 288 in the same example.
    view.StretchColumn();
    QCOMPARE(view.header()->sectionSize(1), view.viewport()->width() - 110);
  }
};

QTEST_MAIN(TNavigatorFormTest)
#include "navigator_form_test.moc"
