// The program settings dialog: what it shows, a new access password stored as
// its hash, an empty box keeping the password in force, cancel, a profile that
// cannot be written, and what follows the settings in every case.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "app/ui/config_form.h"
#include "controller/value_codec.h"
#include "dialog_test_support.h"

using dialogtest::TDialogContext;
using dialogtest::TRecordingUi;

class TConfigFormTest : public QObject {
  Q_OBJECT

 private slots:
  void ShowsTheSettings() {
    TDialogContext dc;
    dc.context.AppConfig.PersonName = "Иванов";
    dc.context.AppConfig.WithRMC = true;
    dc.context.AppConfig.ComplexCommand = true;
    TConfigForm form(dc.context);
    QCOMPARE(form.windowTitle(), QStringLiteral("Настройка конфигуратора"));
    QCOMPARE(form.PersonEdit->text(), QStringLiteral("Иванов"));
    QVERIFY(form.PasswordEdit->text().isEmpty());
    QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(form.PasswordEdit->maxLength(), 15);
    QVERIFY(form.WithGatesCB->isHidden());
    QVERIFY(form.WithRMCCB->isChecked());
    QVERIFY(!form.OldTimeoutsCB->isChecked());
    QVERIFY(form.GroupCommandCB->isChecked());
    QCOMPARE(form.OldTimeoutsCB->text(), QStringLiteral("таймауты 50 мс (для версий регистраторов до 19.15t)"));
    QVERIFY(form.OkButton->isDefault());
  }

  void ConfirmStoresAndSaves() {
    TRecordingUi ui;
    TDialogContext dc("old-pass");
    dc.context.AppConfig.WithGates = true;
    dialogtest::AnswerModal<TConfigForm>([](TConfigForm* form) {
      form->PersonEdit->setText("Петров");
      form->PasswordEdit->setText("New-Pass-123");
      form->OldTimeoutsCB->setChecked(true);
      form->GroupCommandCB->setChecked(true);
      form->WithRMCCB->setChecked(true);
      form->OkButton->click();
    });
    QVERIFY(EditProgramSettings(dc.context, nullptr, nullptr));
    QVERIFY(dc.context.Access->Check("New-Pass-123"));
    QVERIFY(!dc.context.Access->Check("old-pass"));
    const TConfig saved = dc.Saved();
    QCOMPARE(saved.PersonName, std::string("Петров"));
    QVERIFY(saved.OldTimeouts && saved.ComplexCommand && saved.WithRMC);
    QVERIFY(!saved.WithGates);
    QVERIFY(UseOldTimeouts);
    UseOldTimeouts = false;
    // The profile holds the hash only.
    const std::string profile = ReadWholeFile(GetProfileFileName(dc.context.SettingsFile)).value_or("");
    QVERIFY(profile.find("New-Pass-123") == std::string::npos);
    QVERIFY(ui.Shown.empty());
  }

  void EmptyBoxKeepsThePassword() {
    TDialogContext dc("keep-me");
    const std::string hash = dc.context.Access->Hash();
    TConfigForm form(dc.context);
    form.PersonEdit->setText("Сидоров");
    form.OkButton->click();
    QCOMPARE(form.result(), int(QDialog::Accepted));
    QCOMPARE(dc.context.Access->Hash(), hash);
    QVERIFY(dc.context.Access->Check("keep-me"));
    QCOMPARE(dc.context.AppConfig.PersonName, std::string("Сидоров"));
  }

  void CancelLeavesTheSettingsButAppliesThem() {
    TDialogContext dc("keep-me");
    dc.context.AppConfig.OldTimeouts = true;
    const TConfig before = dc.context.AppConfig;
    UseOldTimeouts = false;
    dialogtest::AnswerModal<TConfigForm>([](TConfigForm* form) {
      form->PersonEdit->setText("x");
      form->PasswordEdit->setText("other");
      form->OldTimeoutsCB->setChecked(false);
      form->CancelButton->click();
    });
    QVERIFY(!EditProgramSettings(dc.context, nullptr, nullptr));
    QVERIFY(dc.context.AppConfig == before);
    QVERIFY(dc.context.Access->Check("keep-me"));
    QVERIFY(!dc.SettingsFileExists());
    QVERIFY(UseOldTimeouts);  // follows the settings in every case
    UseOldTimeouts = false;
  }

  void SettingsThatCannotBeSavedAreReported() {
    TRecordingUi ui;
    TDialogContext dc;
    WriteFileAtomic(dc.dir.File("plain"), "x");
    dc.context.SettingsFile = dc.dir.File("plain/tunedesk.ini");
    dialogtest::AnswerModal<TConfigForm>([](TConfigForm* form) {
      form->PersonEdit->setText("Петров");
      form->OkButton->click();
    });
    QVERIFY(EditProgramSettings(dc.context, nullptr, nullptr));
    QCOMPARE(dc.context.AppConfig.PersonName, std::string("Петров"));  // in force for this run
    QCOMPARE(ui.Shown.size(), size_t(1));
    QCOMPARE(ui.Shown[0].Text.rfind("Не удалось сохранить настройки программы", 0), size_t(0));
  }

  void ProfileThatCannotBeWritten() {
    TRecordingUi ui;
    TDialogContext dc;
    // A profile under a plain file: no one can write it, not even root.
    WriteFileAtomic(dc.dir.File("plain"), "x");
    dc.context.Access = std::make_unique<TAccessPassword>(dc.dir.File("plain/win.ini"), dc.context.Secrets());
    dc.context.Access->Read();
    const std::string hash = dc.context.Access->Hash();
    const TConfig before = dc.context.AppConfig;
    TConfigForm form(dc.context);
    form.show();
    form.PersonEdit->setText("Сидоров");
    form.PasswordEdit->setText("new-one");
    form.OkButton->click();
    QVERIFY(form.isVisible());  // still open, nothing taken
    QCOMPARE(ui.Shown.size(), size_t(1));
    QVERIFY(dc.context.AppConfig == before);
    QCOMPARE(dc.context.Access->Hash(), hash);
    QVERIFY(!dc.context.Access->Check("new-one"));
  }
};

QTEST_MAIN(TConfigFormTest)
#include "config_form_test.moc"
