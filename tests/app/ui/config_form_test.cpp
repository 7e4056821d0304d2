// The program settings dialog: what it shows, a new access password stored as
// its hash, an empty box keeping the password in force, cancel, a profile that
// cannot be written, and what follows the settings in every case.
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

#include "adapters/adapter_registry.h"
#include "app/ui/config_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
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
    // Return in a field confirms the field only, as in every editing window.
    QVERIFY(!form.OkButton->isDefault());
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

  // "таймауты 50 мс" switched over an image with time-outs its steps cannot
  // keep: the question names each one and what it becomes. "Да" moves them,
  // the setting goes in force and the image writes; "Нет" leaves the setting
  // and the image as they were, the dialog open; so does "Да" with a password
  // that cannot be stored. (The switch used to leave 127000 ms in the image,
  // which the write then refused as 11800 ms.)
  void TheFiftyMillisecondSwitchMovesWhatItsStepsCannotKeep() {
    TDialogContext dc;
    TOkv33042LKX device;
    TOkv33042LKXEprom& e = *device.Eprom();
    for (int k = 0; k < 2; ++k) e.Adapters.push_back(CreateAdapterOfType(13, &e));
    e.GetSeriesAdapter(0)->Timeout = 127000 / 50;
    e.GetSeriesAdapter(1)->Timeout = 6000 / 50;
    e.Routes = std::make_unique<TOkvRoutes>(kLKXAdapterListAddress, true);
    TOkvRoute& v = e.Routes->Routes.emplace_back().Variants.emplace_back();
    v.Channel = 6;
    v.Extended = true;
    v.ExtKind = 4;
    v.ExtMeter = 6;
    v.ExtTimeout = 300;
    v.ExtMeterTimeout = 127000;
    v.ExtConcentrators[0] = 12;
    v.Connect.push_back(e.Routes->Frames.AddFrame(TOkvRouteFrame{}));
    e.Routes->CopyExtensionsToFrames();
    dc.context.SetCurrentDevice(&device);
    UseOldTimeouts = false;

    struct TRow {
      int Answer;
      bool PasswordFails;
    };
    for (const TRow row : {TRow{mb::IdNo, false}, TRow{mb::IdYes, true}, TRow{mb::IdYes, false}}) {
      // A password that fails leaves everything as "Нет" does.
      const int answer = row.PasswordFails ? mb::IdNo : row.Answer;
      // No profile to keep a password in: it cannot be stored.
      if (row.PasswordFails) dc.context.Access.reset();
      TRecordingUi ui;
      ui.Answer = row.Answer;
      bool stayed = false;
      dialogtest::AnswerModal<TConfigForm>([&](TConfigForm* form) {
        form->OldTimeoutsCB->setChecked(true);
        if (row.PasswordFails) form->PasswordEdit->setText("new-one");
        form->OkButton->click();
        stayed = form->isVisible();
        if (stayed) form->CancelButton->click();
      });
      const bool ok = EditProgramSettings(dc.context, &device, nullptr);
      QCOMPARE(ui.Shown.size(), size_t(row.PasswordFails ? 2 : 1));
      const std::string& asked = ui.Shown[0].Text;
      QVERIFY2(asked.find("адаптер 1 «") != std::string::npos, asked.c_str());
      QVERIFY2(asked.find("«Таймаут (мс)» 127000 мс → 12750 мс") != std::string::npos, asked.c_str());
      QVERIFY2(asked.find("маршрут 1, вариант 1, «Группа PLC-II»: «таймаут счётчика» 127000 мс → 12750 мс") !=
                   std::string::npos,
               asked.c_str());
      QVERIFY2(asked.find("адаптер 2") == std::string::npos, asked.c_str());  // 6000 ms is kept by both
      if (answer == mb::IdNo) {
        QVERIFY(stayed && !ok);
        QVERIFY(!dc.context.AppConfig.OldTimeouts && !UseOldTimeouts);
        QCOMPARE(e.GetSeriesAdapter(0)->Timeout, 127000 / 50);
        QCOMPARE(e.Routes->Routes[0].Variants[0].ExtMeterTimeout, 127000);
        continue;
      }
      QVERIFY(ok && dc.context.AppConfig.OldTimeouts && UseOldTimeouts);
      QCOMPARE(e.GetSeriesAdapter(0)->Timeout, 12750 / 50);
      QCOMPARE(e.GetSeriesAdapter(1)->Timeout, 6000 / 50);
      QCOMPARE(e.Routes->Routes[0].Variants[0].ExtMeterTimeout, 12750);
      std::string text;
      device.BuildImage(text);
      QVERIFY2(!text.empty(), device.LastResult().Text.c_str());
    }
    dc.context.SetCurrentDevice(nullptr);
    UseOldTimeouts = false;
  }
};

QTEST_MAIN(TConfigFormTest)
#include "config_form_test.moc"
