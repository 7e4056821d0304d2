// The archive base commands in the main window: "Настройка баз данных" is
// offered once installed; OK changes the controller's image and its base
// menus (the record check only for used bases), and analyses the image
// without placing; any other close leaves the
// image byte-identical; the report's repair and the navigator's step open
// the same dialog.
#include <QAction>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <memory>
#include <string>

#include "app/app_context.h"
#include "app/config_read.h"
#include "app/database_description.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/eprom_error_form.h"
#include "app/ui/main_form.h"
#include "app/ui/qt_configuration_ui.h"
#include "bases/ui/bases_commands.h"
#include "bases/ui/db_conf_form.h"
#include "editions/okv33042_lkx.h"

namespace {

// The user makes base 1 periodic, places the bases and confirms, or cancels.
void AnswerBaseSettings(bool Confirm) {
  dialogtest::AnswerModal<TDBConfForm>([Confirm](TDBConfForm* form) {
    form->DBTypeComboBox->setCurrentIndex(1);
    if (!Confirm) {
      form->reject();
      return;
    }
    form->AutoPlaceButton->click();
    form->OKButton->click();
  });
}

std::string Built(TOkv33042LKX& Device) {
  std::string image;
  Device.BuildImage(image);
  return image;
}

}  // namespace

class BasesCommandsTest : public QObject {
  Q_OBJECT

 private:
  dialogtest::TTempDir dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<dialogtest::TRecordingUi> ui_;
  std::vector<bool> analysed_;

  std::unique_ptr<TMainForm> OpenForm(bool Install = true) {
    auto form = std::make_unique<TMainForm>(*context_);
    context_->SetCurrentDevice(&form->Okv33042LKX());
    form->AnalyseImage = [this](bool Place) {
      analysed_.push_back(Place);
      return true;
    };
    form->HooksChanged();
    if (Install) InstallBasesCommands(*form, *context_);
    form->Prepare(false, false);
    return form;
  }

 private slots:
  void init() {
    context_ = std::make_unique<TAppContext>(dir_.File("key"));
    context_->SettingsFile = dir_.File("tunedesk.ini");
    ui_ = std::make_unique<dialogtest::TRecordingUi>();
    analysed_.clear();
  }
  void cleanup() {
    context_->SetCurrentDevice(nullptr);
    ui_.reset();
    context_.reset();
  }

  void offeredOnlyOnceInstalled() {
    auto bare = OpenForm(false);
    QVERIFY(!bare->Action("ConfigDBAction")->isEnabled());
    QVERIFY(!bare->ReportRepairs.EditDatabases);
    bare.reset();
    auto form = OpenForm();
    QAction* action = form->Action("ConfigDBAction");
    QVERIFY(action->isEnabled());
    QCOMPARE(action->text(), QString("Настройка баз данных"));
    QCOMPARE(action->shortcut(), QKeySequence("Ctrl+D"));
    QVERIFY(form->ReportRepairs.EditDatabases);
    QVERIFY(form->NavigatorSteps.EditDatabases);
  }

  void okChangesTheImageAndTheBaseMenus() {
    auto form = OpenForm();
    TOkv33042LKX& device = form->Okv33042LKX();
    const QString before = form->MenuItem("ViewBase1")->text();
    // The record check of an unused base has nothing to check.
    QVERIFY(!form->MenuItem("CheckBase1")->isEnabled());
    AnswerBaseSettings(true);
    form->Action("ConfigDBAction")->trigger();
    const TDatabaseDesc& d = device.Eprom()->Bases[0];
    QCOMPARE(int(d.DatabaseType), 1);
    QCOMPARE(d.BufferAddress, 0x1400);  // placed
    QCOMPARE(analysed_, std::vector<bool>{false});
    QVERIFY(form->MenuItem("ViewBase1")->text() != before);
    QVERIFY(form->MenuItem("ClearBase1")->text().startsWith("1 "));
    QCOMPARE(form->MenuItem("ClearBase1")->text(), form->MenuItem("ViewBase1")->text());
    QVERIFY(form->MenuItem("CheckBase1")->isEnabled());
    QVERIFY(!form->MenuItem("CheckBase2")->isEnabled());
    QVERIFY(ui_->Shown.empty());
  }

  void anyOtherCloseLeavesTheImageByteIdentical() {
    auto form = OpenForm();
    TOkv33042LKX& device = form->Okv33042LKX();
    device.Eprom()->Bases[3].DatabaseType = 3;
    device.Eprom()->Bases[3].RecordLength = 16;
    const std::string before = Built(device);
    AnswerBaseSettings(false);
    form->Action("ConfigDBAction")->trigger();
    QCOMPARE(Built(device), before);
    QVERIFY(analysed_.empty());
    // The navigator's step: cancelled, false, nothing changed.
    AnswerBaseSettings(false);
    QVERIFY(!form->NavigatorSteps.EditDatabases());
    QCOMPARE(Built(device), before);
    AnswerBaseSettings(true);
    QVERIFY(form->NavigatorSteps.EditDatabases());
    QCOMPARE(int(device.Eprom()->Bases[0].DatabaseType), 1);
  }

  void theReportsRepairEditsTheCopyItIsGiven() {
    auto form = OpenForm();
    TOkv33042LKXEprom copy;
    AnswerBaseSettings(true);
    QVERIFY(form->ReportRepairs.EditDatabases(copy));
    QCOMPARE(int(copy.Bases[0].DatabaseType), 1);
    QCOMPARE(int(form->Okv33042LKX().Eprom()->Bases[0].DatabaseType), 0);
    AnswerBaseSettings(false);
    QVERIFY(!form->ReportRepairs.EditDatabases(copy));
  }

  // A journal base that the analysis report's repair turns into another type
  // (the analysis runs before a write, a save and after the scheme editor):
  // the base's menu items name the new type. They kept the name "Журнал"
  // while their state followed the new type, so with the port open
  // "Обнуление баз данных → 1 Журнал" stood enabled.
  void theReportsRepairRenamesTheBaseMenus() {
    auto form = OpenForm();
    TOkv33042LKXEprom& image = *form->Okv33042LKX().Eprom();
    image.Bases[0].DatabaseType = kBaseJournal;
    image.Bases[0].RecordLength = 16;
    image.Bases[0].BufferAddress = 0x1234;  // what the analysis reports
    form->RefreshBaseMenus();
    QCOMPARE(form->MenuItem("ClearBase1")->text(), QString("1 Журнал"));
    QVERIFY(!form->MenuItem("ClearBase1")->isEnabled());

    TQtConfigurationUi ui(form.get());
    ui.OnEditDatabases = form->ReportRepairs.EditDatabases;
    SetConfigurationUi(&ui);
    QString reported;
    dialogtest::AnswerModal<TEPROMErrorForm>([&reported](TEPROMErrorForm* report) {
      reported = report->RepMemo->toPlainText();
      report->EditDBButton->click();
    });
    AnswerBaseSettings(true);
    const bool analysed = AnalyseImage(*context_, false);
    SetConfigurationUi(nullptr);
    QVERIFY(analysed);
    QCOMPARE(reported, QStringLiteral("База 1: адрес буфера должен быть кратен 100H"));

    QCOMPARE(int(image.Bases[0].DatabaseType), int(kBasePeriodic));
    for (const char* kind : {"ViewBase", "SenderRecBase", "SelectiveBase", "ClearBase"})
      QCOMPARE(form->MenuItem(QString("%1%2").arg(kind).arg(1))->text(),
               QString::fromStdString("1 " + DescribeDatabase(image.Bases[0], 0)));
  }
};

QTEST_MAIN(BasesCommandsTest)
#include "bases_commands_test.moc"
