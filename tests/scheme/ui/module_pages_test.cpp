// The module, switch, timer and service-driver pages where a control does
// more than write its own field: VB33 channel boxes, lists built from the
// image, ranges and link controls that follow the type, scaled values.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "adapters/radio_network_adapters.h"
#include "adapters/service_driver_adapters.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/page_form_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;


class ModulePagesTest : public QObject {
  Q_OBJECT

 private slots:
  // Combined channel 1 takes channel 2: it is unticked and disabled, and the
  // codes read 16 and 255.
  void vb33CombinedChannelOne() {
    TPageForm p(77, {}, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TVB33&>(a).SetChannelFlags(0, 1, 255, 255); });
    auto* chan2 = p.Field<QCheckBox>("VB33Chan2CB");
    QVERIFY(chan2->isChecked());
    p.Field<QCheckBox>("VB33Comb1CB")->click();
    const auto& vb = dynamic_cast<const TVB33&>(p.Adapter());
    QCOMPARE(vb.GetChannelCode(1), 16);
    QCOMPARE(vb.GetChannelCode(2), 255);
    QVERIFY(!chan2->isChecked());
    QVERIFY(!chan2->isEnabled());
    // Unticking channel 1 clears and disables its "комбинированный".
    p.Field<QCheckBox>("VB33Chan1CB")->click();
    QCOMPARE(vb.GetChannelCode(1), 255);
    QVERIFY(!p.Field<QCheckBox>("VB33Comb1CB")->isChecked());
    QVERIFY(!p.Field<QCheckBox>("VB33Comb1CB")->isEnabled());
    QVERIFY(chan2->isEnabled());
  }

  void iuvvSwitchCountZeroShowsEight() {
    TPageForm p(78, {}, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TIUVV&>(a).SetMaxSwitchCount(0); });
    QCOMPARE(p.Field<QSpinBox>("IUVVMaxSwitchSE")->value(), 8);
    QCOMPARE(dynamic_cast<const TIUVV&>(p.Adapter()).GetMaxSwitchCount(), 0);
  }

  // Output lists offer output devices only: an output naming another adapter
  // shows no selection; inputs offer every adapter.
  void iuvvListsFollowTheImage() {
    // 0: a meter (92), 1: an RO1 relay (20, an output device).
    TPageForm p(78, {92, 20}, [](TOkv33042SeriesAdapter& a) {
      auto& t = dynamic_cast<TIUVV&>(a);
      t.SetOutputAdapters(0, 1);
      t.SetInputAdapters(0, -1, -1, -1);
    });
    auto* out1 = p.Field<QComboBox>("IUVVOut1CB");
    auto* out2 = p.Field<QComboBox>("IUVVOut2CB");
    QCOMPARE(out1->count(), 2);  // "Нет", the relay
    QCOMPARE(out1->currentIndex(), -1);
    QCOMPARE(out2->currentIndex(), 1);
    auto* in1 = p.Field<QComboBox>("IUVVIn1CB");
    QCOMPARE(in1->count(), 4);  // "Нет", both adapters and the IUVV itself
    QCOMPARE(in1->currentIndex(), 1);
    QCOMPARE(p.Field<QComboBox>("IUVVIn2CB")->currentIndex(), 0);
    in1->setCurrentIndex(2);
    QCOMPARE(dynamic_cast<const TIUVV&>(p.Adapter()).GetInputAdapter(1), 1);
    out1->setCurrentIndex(0);  // "Нет"
    QCOMPARE(dynamic_cast<const TIUVV&>(p.Adapter()).GetOutputAdapter(1), -1);
    QCOMPARE(dynamic_cast<const TIUVV&>(p.Adapter()).GetOutputAdapter(2), 1);
  }

  // One-byte references: on a 300-adapter image the lists stop below 255.
  void oneByteReferenceListsStopBelow255_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("list");
    QTest::addColumn<int>("count");
    QTest::newRow("IUVV input") << 78 << "IUVVIn1CB" << 256;
    QTest::newRow("JVT input") << 100 << "JVTInCB" << 255;
    QTest::newRow("JV output") << 86 << "JVTargetCB" << 256;  // 255 relays, then "Выход регистратора"
    QTest::newRow("DriverSum source") << 234 << "DriverSumAdCB" << 301;
  }
  void oneByteReferenceListsStopBelow255() {
    QFETCH(int, code);
    QFETCH(QString, list);
    QFETCH(int, count);
    TPageForm p(code, std::vector<int>(300, 20));
    auto* box = p.Field<QComboBox>(list.toLatin1().constData());
    QCOMPARE(box->count(), count);
    if (code == 78) QCOMPARE(box->itemText(0), QStringLiteral("Нет"));
    if (code == 86) QCOMPARE(box->itemText(255), QStringLiteral("Выход регистратора"));
  }

  void dioLinkControls_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("DIO16") << 85 << false;
    QTest::newRow("DIO12") << 113 << true;
  }
  void dioLinkControls() {
    QFETCH(int, code);
    QFETCH(bool, enabled);
    TPageForm p(code);
    QCOMPARE(p.Form->SpeedComboBox->isEnabled(), enabled);
    QCOMPARE(p.Form->NetAddrSpinEdit->isEnabled(), enabled);
    QCOMPARE(p.Form->ProtocolComboBox->isEnabled(), enabled);
    QCOMPARE(p.Form->InterfTypeComboBox->isEnabled(), enabled);
    QVERIFY(!p.Form->UseModemCheckBox->isEnabled());
  }

  void mzqMaskRanges_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    QTest::addColumn<bool>("buffer");
    QTest::newRow("DI") << 36 << 0 << 3 << false;
    QTest::newRow("DO") << 39 << 4 << 255 << true;
    QTest::newRow("ZTK4 switch") << 216 << 0 << 3 << true;
  }
  void mzqMaskRanges() {
    QFETCH(int, code);
    QFETCH(int, min);
    QFETCH(int, max);
    QFETCH(bool, buffer);
    TPageForm p(code);
    auto* mask = p.Field<TRxSpinEdit>("MZQ_DIRxSpinEdit");
    QCOMPARE(mask->Minimum(), min);
    QCOMPARE(mask->Maximum(), max);
    QCOMPARE(!p.Form->FieldWidget("MZQ_DORxSpinEdit")->isHidden(), buffer);
  }

  // A time its settings keep in 50 ms units: the page's edit offers those
  // steps only, so what it shows after Enter is what the adapter stores.
  void timesIn50msStepsShowWhatTheAdapterKeeps_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("shown");
    QTest::newRow("VB33 pause") << 77 << "VB33TimeOutSE" << "175" << 150;
    QTest::newRow("VB33 pause past its byte") << 77 << "VB33TimeOutSE" << "20000" << 12750;
    QTest::newRow("USSD time-out") << 155 << "USSDTimeoutSE" << "1230" << 1250;
    QTest::newRow("USSD time-out below the page's range") << 155 << "USSDTimeoutSE" << "60" << 100;
    QTest::newRow("ASUNO pause") << 259 << "ZTK4AsunoPauseSE" << "77" << 100;
  }
  void timesIn50msStepsShowWhatTheAdapterKeeps() {
    QFETCH(int, code);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(int, shown);
    TPageForm p(code);
    auto* edit = p.Field<QSpinBox>(field.toLatin1().constData());
    QVERIFY(edit != nullptr);
    edit->selectAll();
    QTest::keyClicks(edit, typed);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(edit->value(), shown);
    const TOkv33042SeriesAdapter& a = p.Adapter();
    const int stored = code == 77    ? dynamic_cast<const TVB33&>(a).GetPause() * 50
                       : code == 155 ? dynamic_cast<const TGSMModem&>(a).GetUssdTimeout()
                                     : dynamic_cast<const TZTK4ASUNO&>(a).GetPauseAfterSend();
    QCOMPARE(stored, shown);
  }

  void simcomTimeoutIsStoredIn50msUnits() {
    TPageForm p(213);
    p.Field<QSpinBox>("SimcomTimeTimeoutSE")->setValue(40);
    QCOMPARE(dynamic_cast<const TSIMCOMTime&>(p.Adapter()).GetNetworkTimeout(), 800);
  }

  // Another device rebuilds the parameter list; the stored index stays until
  // a parameter is chosen.
  void driverSumDeviceRebuildsParameters() {
    TPageForm p(234, {92, 20}, [](TOkv33042SeriesAdapter& a) {
      auto& s = dynamic_cast<TDriverSum&>(a);
      s.SetSourceAdapter(0);
      s.SetSourceParameter(3);
    });
    auto* params = p.Field<QComboBox>("DriverSumParamCB");
    const int meterParams = params->count();
    QCOMPARE(params->currentIndex(), 3);
    p.Field<QComboBox>("DriverSumAdCB")->setCurrentIndex(1);
    const auto& sum = dynamic_cast<const TDriverSum&>(p.Adapter());
    QCOMPARE(sum.GetSourceAdapter(), 1);
    QCOMPARE(sum.GetSourceParameter(), 3);
    QVERIFY(params->count() != meterParams);
    QCOMPARE(params->itemText(0), QString::fromStdString(p.Form->WorkImage->GetSeriesAdapter(1)->Parameters[0].Name));
  }
};

QTEST_MAIN(ModulePagesTest)
#include "module_pages_test.moc"
