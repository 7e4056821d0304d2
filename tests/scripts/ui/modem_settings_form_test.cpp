// "Настройки модема" over an image copy: the controls as the image holds
// them, the channel boxes, enabling by initialisation method and control
// type, the control-type defaults, the period clamp, refusals that keep the
// dialog open, and the extended editor's result taken back.
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QApplication>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "app/ui/spin_edit.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/ui/modem_init_vars_form.h"
#include "scripts/ui/modem_settings_form.h"

using dialogtest::AnswerModal;

namespace {

void SampleModems(TOkv33042LKXEprom& e) {
  // The channels are a set of bits: 1 is the first channel, 2 the second, 3 both and 0 none.
  e.ModemChannels = 1;
  e.ModemPeriodUnit = 1;
  e.ModemPeriod = 10;
  e.ModemControlType = false;
  e.ModemSignalActive = false;
  // None of the five times equals a default of either control type, so a test can tell whether the
  // image's values were kept or replaced by defaults.
  e.ModemOffTime = 950;
  e.ModemOnDelay = 1000;
  e.ModemResetDelay = 150;
  e.ModemOffPulse = 200;
  e.ModemOnPulse = 250;
  e.ModemInitDelimiter = 0x0D;
  e.ModemInitDelay = 100;
  e.ModemInitText = "AT E0\rAT+CSTT=\"x y\"\r";
  // The journal flag and the pause are set although extended initialisation is not switched on
  // here. The tests use this to see that "простая" drops both.
  e.LogModemErrors = true;
  e.ExtendedInitPause = 4;
}

std::vector<int> Times(const TModemSettingsForm& f) {
  // The order is reset delay, switch-off time, switch-on delay, off pulse, on pulse. The expected
  // lists in the tests follow it.
  return {f.DelayBeforeResetSE->value(), f.OffTimeSpinEdit->value(), f.OnDelaySpinEdit->value(),
          f.OffImpulsTimeSE->value(), f.OmImpulsTimeSE->value()};
}

}  // namespace

class TModemSettingsFormTest : public QObject {
  Q_OBJECT

 private:
  dialogtest::TTempDir dir;

 private slots:
  void showsTheImageAndKeepsItsTimes() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    QVERIFY(f.FirstChannelCB->isChecked() && !f.SecondChannelCB->isChecked());
    QVERIFY(f.CtrlPulse->isChecked() && f.SignalOne->isChecked());
    QCOMPARE(Times(f), (std::vector<int>{150, 950, 1000, 200, 250}));
    QCOMPARE(f.CodeSpinEdit->value(), 0x0D);
    // Carriage returns in the image become line breaks in the memo, and the last one ends its line
    // without adding an empty one. Storing puts the terminators back, so the text checked below
    // equals the original.
    QCOMPARE(f.ModemStringsMemo->toPlainText(), QString("AT E0\nAT+CSTT=\"x y\""));
    QVERIFY(f.InitSimple->isChecked());
    QVERIFY(!f.WriteToJornalCB->isEnabled() && !f.WriteToJornalCB->isChecked());
    QVERIFY(!f.ExtInitButton->isEnabled());
    // The reset delay can be edited because the sample uses pulse control. Under level control it
    // is disabled.
    QVERIFY(f.DelayBeforeResetSE->isEnabled());
    QVERIFY2(!f.ModemTypeExternal->isEnabled(), "the LKX image keeps no modem type");
    // Nothing changed: the copy stores what the image holds; the journal flag
    // and skip count go with "простая", as the image keeps them with "расширенная" only.
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemInitText, e.ModemInitText);
    QVERIFY(!f.ImageCopy().LogModemErrors);
    QCOMPARE(f.ImageCopy().ExtendedInitPause, 0);
    QCOMPARE(f.ImageCopy().ModemResetDelay, 150);
    QCOMPARE(e.ModemOffTime, 950);
  }

  // Return in a field confirms the field and no more: 7 typed over the
  // period's 5 stays in the window, nothing stored, until «Подтвердить».
  void returnInAFieldLeavesTheWindowOpen() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    e.ModemPeriod = 5;
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    f.show();
    // Keyboard focus needs an active window. Without the wait the keys below could go to no widget
    // at all.
    QVERIFY(QTest::qWaitForWindowActive(&f));
    // Arriving by Tab makes a spin box select its text, so the typed 7 replaces the 5. Without the
    // selection the digit would be added to it.
    f.PeriodSpinEdit->setFocus(Qt::TabFocusReason);
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QVERIFY(f.isVisible());
    // Rejected is also the result of a dialog that has not finished yet, so together with
    // isVisible() this shows that Return has not closed it.
    QCOMPARE(f.result(), int(QDialog::Rejected));
    QCOMPARE(f.PeriodSpinEdit->value(), 7);
    QCOMPARE(f.ImageCopy().ModemPeriod, 5);
    QCOMPARE(e.ModemPeriod, 5);
    f.hide();
  }

  void channelBoxes() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    e.ModemChannels = 3;
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    QVERIFY(f.FirstChannelCB->isChecked() && f.SecondChannelCB->isChecked());
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemChannels, 3);
    f.SecondChannelCB->click();  // unchecked: the first stays
    QVERIFY(f.FirstChannelCB->isChecked());
    // Before this click only the first channel is on. Switching on the second then switches off
    // the first, so the boxes go to the second channel alone and the value stored is 2.
    f.SecondChannelCB->click();
    QVERIFY(!f.FirstChannelCB->isChecked());
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemChannels, 2);

    // No channel: only the channels and the Tec level are stored.
    f.SecondChannelCB->click();
    f.TechIsLowCB->setChecked(true);
    // The strings and the control type are changed on purpose while no channel is chosen. The copy
    // must still hold the old text and the 950 of the sample.
    f.ModemStringsMemo->setPlainText("ATH");
    f.CtrlLevel->setChecked(true);
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemChannels, 0);
    QVERIFY(!f.ImageCopy().ModemUsed);
    QVERIFY(f.ImageCopy().TechLevelLow);
    QCOMPARE(f.ImageCopy().ModemInitText, e.ModemInitText);
    QCOMPARE(f.ImageCopy().ModemOffTime, 950);
  }

  void controlTypeLoadsItsDefaults() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    f.CtrlLevel->click();
    // Level control uses just the switch-off time and the switch-on delay. The other three are set
    // to 0 and their fields disabled.
    QCOMPARE(Times(f), (std::vector<int>{0, 4000, 2200, 0, 0}));
    QVERIFY(!f.DelayBeforeResetSE->isEnabled() && !f.OffImpulsTimeSE->isEnabled() && !f.OmImpulsTimeSE->isEnabled());
    f.CtrlPulse->click();
    // Returning to pulse control loads its defaults. The image's own 150, 950, 1000, 200 and 250
    // do not come back.
    QCOMPARE(Times(f), (std::vector<int>{3500, 10000, 2200, 1500, 2000}));
    QVERIFY(f.DelayBeforeResetSE->isEnabled() && f.OffImpulsTimeSE->isEnabled());
  }

  void periodAndMethod() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    e.ModemPeriod = 30;
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    QCOMPARE(f.PeriodSpinEdit->value(), 30);
    // The upper limit of the count depends on the unit. 30 was allowed with the sample's unit 1,
    // but this unit stops at 24, so the shown value is cut to 24, and that is what gets stored.
    f.BasePeriodComboBox->setCurrentIndex(2);  // "сутки"
    QCOMPARE(f.PeriodSpinEdit->value(), 24);
    QCOMPARE(f.PeriodSpinEdit->maximum(), 24);

    f.InitExtended->click();
    // Extended initialisation brings its own switching times, so the simple group and the
    // switch-off time are closed while the editor button opens.
    QVERIFY(f.ExtInitButton->isEnabled() && !f.SimpleGroup->isEnabled() && !f.OffTimeSpinEdit->isEnabled());
    f.WriteToJornalCB->setChecked(true);
    f.ExPauseCircleSE->setValue(9);
    // Returning to "простая" clears the flag and sets the pause to 0 in the window at once, before
    // anything is stored.
    f.InitSimple->click();
    QVERIFY(!f.WriteToJornalCB->isChecked());
    QCOMPARE(f.ExPauseCircleSE->value(), 0);
    QVERIFY(f.Button1Click());
    QVERIFY(!f.ImageCopy().LogModemErrors);  // "простая" keeps neither
    QCOMPARE(f.ImageCopy().ExtendedInitPause, 0);
    QCOMPARE(f.ImageCopy().ModemPeriod, 24);
    QCOMPARE(f.ImageCopy().ModemPeriodUnit, 2);
  }

  // A period count of 0 and a unit of 5 the lists do not offer: shown marked,
  // and "Подтвердить" with no edit keeps both bytes; what the user chooses
  // instead is written.
  void aStoredPeriodTheListsCannotShowIsKept() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    e.ModemPeriod = 0;
    e.ModemPeriodUnit = 5;
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    // The spin box cannot go below 1, so it shows 1 for the stored 0. StoredUntouched tells this
    // apart from a 1 the user entered, and the 0 is written back.
    QCOMPARE(f.PeriodSpinEdit->value(), 1);
    QVERIFY(StoredUntouched(*f.PeriodSpinEdit));
    QCOMPARE(f.BasePeriodComboBox->currentText(), QStringLiteral("код 5"));
    QVERIFY(StoredUntouched(*f.BasePeriodComboBox));
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemPeriod, 0);
    QCOMPARE(f.ImageCopy().ModemPeriodUnit, 5);

    // A second Init on the same form must not add the stored unit again: four regular items and
    // one "код 5" make five.
    f.Init(e);
    QCOMPARE(f.BasePeriodComboBox->count(), 5);  // the stored item once, not twice
    f.BasePeriodComboBox->setCurrentIndex(3);
    // The signal marks a choice made by the user. The extra item is then no longer needed and
    // leaves the list, which goes back to four.
    emit f.BasePeriodComboBox->activated(3);  // "час", as the user picks it
    QCOMPARE(f.BasePeriodComboBox->count(), 4);
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemPeriodUnit, 3);
    QCOMPARE(f.ImageCopy().ModemPeriod, 0);  // the count is still untouched
    // A changed value counts as an edit, so from here on the spin box is stored in place of the
    // kept 0. Count and unit are tracked separately.
    f.PeriodSpinEdit->setValue(7);
    QVERIFY(f.Button1Click());
    QCOMPARE(f.ImageCopy().ModemPeriod, 7);
  }

  void stringsAndRefusal() {
    dialogtest::TRecordingUi ui;
    TOkv33042LKXEprom e;
    SampleModems(e);
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    f.Init(e);
    f.ModemStringsMemo->setPlainText("ATZ\nAT&F");
    QVERIFY(f.Button1Click());
    // Each line gets its own terminator, the last one too, though the memo text has no line break
    // at its end.
    QCOMPARE(f.ImageCopy().ModemInitText, std::string("ATZ\rAT&F\r"));
    f.ModemStringsMemo->setPlainText(QString(30, 'A') + "\n" + QString(17, 'B'));  // 49 bytes with terminators
    // The form is shown so that isVisible() can tell a dialog that stayed open from one that
    // closed.
    f.show();
    f.OkButton->click();
    QCOMPARE(ui.Shown.size(), size_t{1});
    QVERIFY(f.isVisible());
    // The refused text does not reach the copy, which keeps the lines from the last accepted
    // click.
    QCOMPARE(f.ImageCopy().ModemInitText, std::string("ATZ\rAT&F\r"));
    f.ModemStringsMemo->setPlainText("");
    QVERIFY(f.Button1Click());
    // An empty memo is stored as an empty text, not as a lone terminator.
    QCOMPARE(f.ImageCopy().ModemInitText, std::string());
  }

  void extendedEditorResultIsTakenBack() {
    TOkv33042LKXEprom e;
    SampleModems(e);
    e.AdapterCount = 0;
    TModemSettingsForm f(dir.File("s.ini"), nullptr);
    // With no adapters the list takes no room, so the initialisation area starts at this very
    // address. The ImageOffset check below expects the same 1536.
    f.AdapterListAddress = 1536;
    f.Init(e);
    f.InitExtended->click();
    AnswerModal<TModemInitVarsForm>([](TModemInitVarsForm* editor) {
      QCOMPARE(editor->TabControl->count(), 1);
      editor->AddFrameButton->click();
      editor->AddVariantButton->click();
      editor->ChannelCB->setCurrentIndex(1);
      // The new variant is the current one after it is added, so the channel chosen here goes to
      // index 1, as the check on Variants[1] confirms.
      emit editor->ChannelCB->activated(1);
      editor->AddFrameButton->click();
      editor->OkButton->click();
    });
    f.ExtInitButton->click();
    // The boxes are set from the editor's result. The sample had the first channel chosen, and the
    // stored value goes from 1 to 2.
    QVERIFY(!f.FirstChannelCB->isChecked() && f.SecondChannelCB->isChecked());
    const TModemInitialization& area = *f.ImageCopy().ModemInitArea;
    QCOMPARE(area.ImageOffset, 1536);
    QCOMPARE(area.Variants.size(), size_t{2});
    QCOMPARE(area.Variants[1].Channel, 1);
    QVERIFY(f.Button1Click());
    QVERIFY(f.ImageCopy().ExtendedModemInit);
    QCOMPARE(f.ImageCopy().ModemChannels, 2);
    // The image given to Init still has no area: the editor's result went to the form's copy, and
    // the caller takes it from there.
    QVERIFY(!e.ModemInitArea);
  }
};

QTEST_MAIN(TModemSettingsFormTest)
#include "modem_settings_form_test.moc"
