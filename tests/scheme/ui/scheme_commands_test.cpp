// The scheme editor reached from the main window: "Подключенные устройства"
// is off until the installer ran, preselects the focused adapter and, on
// "Подтвердить", analyses the image with placement and refreshes the list.
#include <QAction>
#include <QComboBox>
#include <QPushButton>
#include <QTableView>
#include <QtTest>

#include "app/config_read.h"
#include "app/ui/main_form.h"
#include "bases/eprom_base_fixture.h"
#include "scheme/ui/scheme_form.h"
#include "scheme/ui/scheme_commands.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

// The analysis report, recorded and left with "Отмена".
class TRecordedReports : public TConfigurationUi {
 public:
  TRecordedReports() { SetConfigurationUi(this); }
  ~TRecordedReports() override { SetConfigurationUi(nullptr); }
  TReportChoice ShowAnalysisReport(const std::vector<std::string>& Messages, bool, bool) override {
    Reports.push_back(Messages);
    return TReportChoice::Cancel;
  }
  bool EditAdapters(TOkv33042LKXEprom&) override { return false; }
  bool EditDatabases(TOkv33042LKXEprom&) override { return false; }
  void EditPAAS() override {}
  void EditSender() override {}
  bool ConfirmSchemeWrite() override { return false; }
  void UpdateCrcLabel() override {}
  std::vector<std::vector<std::string>> Reports;
};

}  // namespace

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

  // One adapter added where an EPROM base lies right behind the sender's
  // frames: the list grows by a record, the frames move on over the base,
  // and the placement after "Подтвердить" moves the base on behind them as
  // "Авторасположение" would. No conflict is reported.
  void addingAnAdapterMovesTheEpromBaseBehindTheSender() {
    TFixture fx;
    TMainForm form(fx.Context);
    fx.Context.SetCurrentDevice(&form.Okv33042LKX());
    basestest::EpromBaseBehindTheImage(form.Okv33042LKX(), true, false);
    TOkv33042LKXEprom& image = *form.Okv33042LKX().Eprom();
    TLayoutsCheck check;
    SetMemoryLayoutCheck(&check);
    TRecordedReports reports;
    form.AnalyseImage = [&fx](bool Place) { return AnalyseImage(fx.Context, Place); };
    InstallSchemeCommands(form, fx.Context);
    form.FillAdapterList();
    const size_t before = image.Adapters.size();
    const int start = image.Bases[1].StartAddress;

    QTimer::singleShot(0, &form, [&] {
      auto* editor = form.findChild<TSchemeForm*>();
      QVERIFY(editor);
      SelectAdapters(*editor, {1});
      editor->AddAction->trigger();
      QTRY_COMPARE(editor->WorkImage->Adapters.size(), before + 1);
      editor->OKButton->click();
    });
    form.Action("AdaptersFormAction")->trigger();
    QCOMPARE(image.Adapters.size(), before + 1);
    std::string reported;
    for (const auto& report : reports.Reports)
      for (const std::string& line : report) reported += line + "\n";
    QVERIFY2(reports.Reports.empty(), reported.c_str());
    std::vector<std::string> messages;
    QVERIFY2(CheckMemoryLayout(image, &messages, false), messages.empty() ? "" : messages.front().c_str());
    QVERIFY(image.Bases[1].StartAddress > start);
    QCOMPARE(image.Bases[1].StartAddress, static_cast<int>(PlacedImageEnd(image)));
    SetMemoryLayoutCheck(nullptr);
    fx.Context.SetCurrentDevice(nullptr);
  }
};

QTEST_MAIN(SchemeCommandsTest)
#include "scheme_commands_test.moc"
