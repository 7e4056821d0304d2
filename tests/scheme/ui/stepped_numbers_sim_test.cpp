// What the user types is what the controller keeps: numbers whose fields
// keep steps (the adapter time-out in 50 ms steps and whole seconds, the
// concentrator group's time-outs, the modem's times in 50 ms steps) typed
// between two steps and past their fields in the windows that edit them, as
// a user types them, show the value the field keeps once Enter is pressed;
// written to the simulated controller and read back, that value comes back.
#include <QCheckBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QSpinBox>
#include <QtTest>

#include "app/config_sim_bench.h"
#include "app/config_write.h"
#include "scheme/ui/page_form_support.h"
#include "scripts/ui/modem_settings_form.h"
#include "scripts/ui/route_frame_editor_form.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

// Typed as a user types it, then Enter: what the edit shows then.
int TypeAndEnter(QSpinBox* Edit, const char* Typed) {
  Edit->setFocus();
  Edit->selectAll();
  QTest::keyClicks(Edit, QString::fromLatin1(Typed));
  QTest::keyClick(Edit, Qt::Key_Return);
  return Edit->value();
}

}  // namespace

class SteppedNumbersSimTest : public QObject {
  Q_OBJECT

 private slots:
  void whatTheControlShowsIsWhatComesBack() {
    configtest::TConfigBench bench;
    TOkv33042LKXEprom& image = *bench.device.Eprom();
    configtest::FillCleanImage(image);
    const int route = AddRoute(image, 6);
    image.GetSeriesAdapter(1)->Route = route;

    // "Прибор": "Таймаут (мс)".
    int adapterShown = 0;
    {
      TSchemeForm form(bench.context);
      form.Beep = [] {};
      form.Init(0, image);
      SelectAdapters(form, {0});
      QCOMPARE(TypeAndEnter(form.TimeOutSpinEdit, "7500"), 7000);   // between 7 and 8 s: the lower
      QCOMPARE(TypeAndEnter(form.TimeOutSpinEdit, "999999"), 127000);  // past the field
      adapterShown = TypeAndEnter(form.TimeOutSpinEdit, "6400");       // between 6350 and 7 s
      QCOMPARE(adapterShown, 6350);
      form.OKButton->click();
    }

    // The route editor's "Группа PLC-II": the concentrator's and the meter's time-outs.
    int meterShown = 0, concentratorShown = 0;
    {
      TRouteFrameEditorForm editor(bench.context.SettingsFile);
      TOkvRouteWithVariants& r = image.Routes->Routes[static_cast<size_t>(route)];
      editor.SetRoute(r, image.Routes->Frames);
      editor.show();  // its buttons as the user has them, "+" the window's first
      QVERIFY(QTest::qWaitForWindowExposed(&editor));
      auto* pages = editor.findChild<QTabWidget*>(QStringLiteral("ProtoExPC"));
      QVERIFY(pages != nullptr);
      pages->setCurrentIndex(5);
      // The page's own frame, which carries the extension.
      QPushButton* frames = nullptr;
      for (QPushButton* b : pages->widget(5)->findChildren<QPushButton*>())
        if (b->objectName() == QLatin1String("FramesButton")) frames = b;
      QVERIFY(frames != nullptr);
      frames->click();
      auto* meter = editor.findChild<QSpinBox*>(QStringLiteral("PLC2xCntTimeoutSE"));
      auto* concentrator = editor.findChild<QSpinBox*>(QStringLiteral("PLC2xConcTimeouSE"));
      QCOMPARE(TypeAndEnter(meter, "1000000"), 127000);
      meterShown = TypeAndEnter(meter, "6400");
      QCOMPARE(meterShown, 6350);
      concentratorShown = TypeAndEnter(concentrator, "320");
      QCOMPARE(concentratorShown, 300);
      QCOMPARE(editor.Variants.size(), size_t{1});  // Enter pressed no button ("+" added a variant)
      r.Variants = editor.Variants;
      image.Routes->Frames.Assign(*editor.Frames());
      image.Routes->CopyExtensionsToFrames();
      QCOMPARE(r.Variants.front().ExtMeterTimeout, 6350);
    }

    // "Настройки модема": a supply time, a pulse and the strings' delay.
    int onDelayShown = 0, onPulseShown = 0, delayShown = 0;
    {
      TModemSettingsForm dialog(bench.context.SettingsFile, nullptr);
      dialog.Init(image);
      dialog.FirstChannelCB->click();
      dialog.CtrlPulse->click();  // the pulse edits enabled
      onDelayShown = TypeAndEnter(dialog.OnDelaySpinEdit, "2230");
      QCOMPARE(onDelayShown, 2250);
      onPulseShown = TypeAndEnter(dialog.OmImpulsTimeSE, "125");
      QCOMPARE(onPulseShown, 100);
      delayShown = TypeAndEnter(dialog.DelaySpinEdit, "76");
      QCOMPARE(delayShown, 100);
      QVERIFY(dialog.Button1Click());
      image.Assign(dialog.ImageCopy());
    }

    QCOMPARE(WriteConfigurationChecked(bench.context, bench.suite, true), uint8_t{0});
    QVERIFY2(bench.ui.Shown.empty(), bench.ui.Shown.empty() ? "" : bench.ui.Shown.front().Text.c_str());
    image.ClearAdapters();
    image.Routes.reset();
    bench.device.ReadConfiguration();
    QCOMPARE(bench.device.LastResult().Code, uint8_t{0});
    QCOMPARE(image.GetSeriesAdapter(0)->Timeout * 50, adapterShown);
    const TOkvRoute& back = image.Routes->Routes[static_cast<size_t>(route)].Variants.front();
    QCOMPARE(back.ExtMeterTimeout, meterShown);
    QCOMPARE(back.ExtTimeout, concentratorShown);
    QCOMPARE(image.ModemOnDelay, onDelayShown);
    QCOMPARE(image.ModemOnPulse, onPulseShown);
    QCOMPARE(image.ModemInitDelay, delayShown);
  }
};

QTEST_MAIN(SteppedNumbersSimTest)
#include "stepped_numbers_sim_test.moc"
