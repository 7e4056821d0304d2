// The heat, flow and water meter pages where a control does more than write
// its own field: archive depths, the interface kept in the network address,
// secondary addresses, panels that follow the adapter, shared bytes.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QtTest>

#include "adapters/at_wmbus_adapters.h"
#include "adapters/elf_adapters.h"
#include "adapters/stu1_adapters.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/page_form_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;


// Drives single meter pages through TPageForm and checks what a control changes beyond its own
// field. A test builds the form for an adapter type code, in some cases presets the adapter with a
// lambda that runs before the page is shown, then works widgets found by name. Results are read
// from the adapter or from the visibility, limits and enabled state of other widgets. Slots ending
// in _data supply rows, and QtTest runs the matching test once per row, so no form carries over.
class HeatPagesTest : public QObject {
  Q_OBJECT

 private slots:
  void pulsarArchiveTypeSetsTheDepth_data() {
    QTest::addColumn<int>("item");
    QTest::addColumn<int>("depth");
    QTest::newRow("часовой") << 0 << 1488;
    QTest::newRow("суточный") << 1 << 184;
    QTest::newRow("месячный") << 2 << 60;
  }
  void pulsarArchiveTypeSetsTheDepth() {
    QFETCH(int, item);
    QFETCH(int, depth);
    TPageForm p(250);
    auto* box = qobject_cast<QComboBox*>(p.Field("PulsarArchTypeCB"));
    // Start from another type, so the choice is a change.
    box->setCurrentIndex(item == 0 ? 1 : 0);
    box->setCurrentIndex(item);
    // The depth has to reach both the shared edit and the adapter; checking only one would miss a
    // page that shows a depth it does not store.
    QCOMPARE(p.Form->BaseDepthSpinEdit->value(), depth);
    QCOMPARE(p.Adapter().GetArchiveDepth(), depth);
  }

  void pulsarControlsFollowTheCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("version");
    QTest::addColumn<bool>("archive");
    // The three rows step up: 168 shows neither control, 248 adds the version group, 250 adds the
    // archive type and limit as well.
    QTest::newRow("Pulsar 168") << 168 << false << false;
    QTest::newRow("heat 248") << 248 << true << false;
    QTest::newRow("heat archive 250") << 250 << true << true;
  }
  void pulsarControlsFollowTheCode() {
    QFETCH(int, code);
    QFETCH(bool, version);
    QFETCH(bool, archive);
    TPageForm p(code);
    QCOMPARE(!p.Hidden("PulsarTeploVerRG"), version);
    QCOMPARE(!p.Hidden("PulsarArchTypeCB"), archive);
    QCOMPARE(!p.Hidden("PulsarArchLimitCB"), archive);
    // Holds for all three codes: the shared network address edit stays locked on these pages.
    QVERIFY(!p.Form->NetAddrSpinEdit->isEnabled());
  }

  // The Dymetic's address has two bytes: its edit stops at 65535; a Pulsar's
  // eight digits go further.
  void dymeticAddressStopsAtTwoBytes() {
    TPageForm dymetic(34);
    QCOMPARE(qobject_cast<QSpinBox*>(dymetic.Field("SEB2BNetAddrSpinEdit"))->maximum(), 65535);
    TPageForm pulsar(168);
    auto* spin = qobject_cast<QSpinBox*>(pulsar.Field("SEB2BNetAddrSpinEdit"));
    QCOMPARE(spin->maximum(), 99999999);
    // The value needs more than two bytes: cut to 16 bits, 12345678 would come back as 24910.
    spin->setValue(12345678);
    QCOMPARE(pulsar.Adapter().GetAddress(), 12345678u);
  }

  // Network address 255 stands for RS232 and locks the edit. Choosing RS485 replaces it with 1 and
  // opens the edit up to 31; going back restores 255.
  void tsrvInterfaceIsTheNetworkAddress() {
    TPageForm p(31, [](TOkv33042SeriesAdapter& a) { a.NetAddr = 255; });
    QSpinBox* net = p.Form->NetAddrSpinEdit;
    QVERIFY(!net->isEnabled());
    QCOMPARE(net->value(), 255);
    p.Click("TSRVRadioGroup", 1);  // RS485
    QCOMPARE(p.Adapter().NetAddr, 1);
    QVERIFY(net->isEnabled());
    QCOMPARE(net->maximum(), 31);
    p.Click("TSRVRadioGroup", 0);  // RS232
    // 255 lies above the RS485 maximum of 31, and QSpinBox clamps to its maximum, so a limit left
    // over from RS485 must not reach the adapter.
    QCOMPARE(p.Adapter().NetAddr, 255);
    QVERIFY(!net->isEnabled());
  }

  // Ticking secondary addressing on a meter without codes gives the "any"
  // codes; codes already set are kept.
  void secondaryAddressingFillsEmptyCodes_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("prefix");
    QTest::addColumn<int>("manufacturer");
    QTest::addColumn<int>("expectManufacturer");
    QTest::addColumn<int>("expectVersion");
    QTest::newRow("Elf, zero codes") << 162 << "Elf" << 0 << 0xFFFF << 0xFF;
    // One code that is not zero is enough to keep the whole set: version and medium stay 0 instead
    // of becoming 0xFF.
    QTest::newRow("Elf, a code set") << 162 << "Elf" << 0x1234 << 0x1234 << 0;
    QTest::newRow("SonoSelect, zero codes") << 244 << "Sono" << 0 << 0xFFFF << 0xFF;
  }
  void secondaryAddressingFillsEmptyCodes() {
    QFETCH(int, code);
    QFETCH(QString, prefix);
    QFETCH(int, manufacturer);
    QFETCH(int, expectManufacturer);
    QFETCH(int, expectVersion);
    TPageForm p(code, [&](TOkv33042SeriesAdapter& a) {
      auto& m = dynamic_cast<TMBusSecondaryAddressAdapter&>(a);
      // Starts switched off, because click() toggles the box and would otherwise clear it.
      m.SetSecondaryAddressing(false);
      m.SetManufacturerCode(manufacturer);
      m.SetDeviceVersion(0);
      m.SetMediumCode(0);
    });
    const std::string pre = prefix.toStdString();
    QVERIFY(p.Hidden((pre + "SerialSE").c_str()));
    QVERIFY(p.Form->NetAddrSpinEdit->isEnabled());
    qobject_cast<QCheckBox*>(p.Field((pre + "ExtAddrCB").c_str()))->click();
    const auto& m = dynamic_cast<const TMBusSecondaryAddressAdapter&>(p.Adapter());
    QVERIFY(m.GetSecondaryAddressing());
    QCOMPARE(m.GetManufacturerCode(), expectManufacturer);
    QCOMPARE(m.GetDeviceVersion(), expectVersion);
    // The medium code has no column of its own: it is expected to equal the version, 0xFF when
    // filled and 0 when kept.
    QCOMPARE(m.GetMediumCode(), expectVersion);
    QVERIFY(!p.Hidden((pre + "ManufCodSE").c_str()));
    QVERIFY(!p.Form->NetAddrSpinEdit->isEnabled());
  }

  void elfPanelsFollowTheInterfaceAndCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("interface");
    QTest::addColumn<bool>("box");
    QTest::addColumn<bool>("breakPanel");
    QTest::addColumn<bool>("cycle");
    // The box needs both code 162 and M-Bus (0). The Break fields come with RS485 (1), and of
    // these rows only 164 has the cycle group.
    QTest::newRow("162 M-Bus") << 162 << 0 << true << false << false;
    QTest::newRow("162 RS485") << 162 << 1 << false << true << false;
    QTest::newRow("163 M-Bus") << 163 << 0 << false << false << false;
    QTest::newRow("164 RS485") << 164 << 1 << false << true << true;
  }
  void elfPanelsFollowTheInterfaceAndCode() {
    QFETCH(int, code);
    QFETCH(int, interface);
    QFETCH(bool, box);
    QFETCH(bool, breakPanel);
    QFETCH(bool, cycle);
    TPageForm p(code, [&](TOkv33042SeriesAdapter& a) {
      dynamic_cast<TElf&>(a).SetMeterInterface(interface);
      // Set for every row, so 163 on M-Bus shows that a stored flag without its box neither opens
      // the serial panel nor locks the network address.
      dynamic_cast<TElf&>(a).SetSecondaryAddressing(true);
    });
    QCOMPARE(!p.Hidden("ElfExtAddrCB"), box);
    QCOMPARE(!p.Hidden("ElfSerialSE"), box);  // ticked: the panel follows the box
    QCOMPARE(!p.Hidden("ElfBreakLenSE"), breakPanel);
    QCOMPARE(!p.Hidden("ElfBreakPauseLenSE"), breakPanel);
    QCOMPARE(!p.Hidden("ElfArchRG"), cycle);
    QCOMPARE(p.Form->NetAddrSpinEdit->isEnabled(), !box);
  }

  // Switching an Elf to RS485 on its page shows the Break timing at once.
  void elfSwitchToRs485() {
    TPageForm p(162, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TElf&>(a).SetMeterInterface(0); });
    QVERIFY(p.Hidden("ElfBreakLenSE"));
    p.Click("ElfInterfRG", 1);
    QCOMPARE(dynamic_cast<const TElf&>(p.Adapter()).GetMeterInterface(), 1);
    QVERIFY(!p.Hidden("ElfBreakLenSE"));
    // The switch must also take away the M-Bus side, the box and the code fields under it.
    QVERIFY(p.Hidden("ElfExtAddrCB"));
    QVERIFY(p.Hidden("ElfManufCodSE"));
  }

  void elfCycleItemsFollowTheCode() {
    TPageForm p(165);
    // Buttons are picked by their place among the group's children, so the order in which the page
    // creates them matters here.
    const auto buttons = p.Field("ElfArchRG")->findChildren<QAbstractButton*>();
    QCOMPARE(buttons.at(0)->text(), QStringLiteral("3"));
    TPageForm q(164);
    QCOMPARE(q.Field("ElfArchRG")->findChildren<QAbstractButton*>().at(1)->text(), QStringLiteral("2"));
  }

  void wmbusIndexCountsFromOne() {
    TPageForm p(245, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TAT_WMBUS&>(a).SetConcentratorIndex(0); });
    auto* spin = qobject_cast<QSpinBox*>(p.Field("ATWMBUSIndexSE"));
    // The page shows the stored index plus one: 0 appears as 1, and 1600 is stored as 1599.
    QCOMPARE(spin->value(), 1);
    spin->setValue(1600);
    QCOMPARE(dynamic_cast<const TAT_WMBUS&>(p.Adapter()).GetConcentratorIndex(), 1599);
  }

  void cvgMeterAndConcentrator_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("meterAddress");
    QTest::addColumn<bool>("password");
    QTest::newRow("concentrator 207") << 207 << false << true;
    QTest::newRow("meter 205") << 205 << true << false;
  }
  void cvgMeterAndConcentrator() {
    QFETCH(int, code);
    QFETCH(bool, meterAddress);
    QFETCH(bool, password);
    TPageForm p(code);
    QCOMPARE(!p.Hidden("CVGCntAdrSE"), meterAddress);
    QVERIFY(!p.Hidden("CVGConcAdrSE"));
    QCOMPARE(!p.Hidden("CVGPasswordRSE"), password);
    // The concentrator's address of a concentrator is its own address.
    qobject_cast<QSpinBox*>(p.Field("CVGConcAdrSE"))->setValue(4321);
    // On meter 205 the same edit must leave the adapter's own address alone.
    if (code == 207) QCOMPARE(p.Adapter().GetAddress(), 4321u);
    else QVERIFY(p.Adapter().GetAddress() != 4321u);
  }

  // Type and limit share one byte: the limit is shown, never written.
  void stu1LimitIsShownOnly() {
    TPageForm p(243);
    auto* limit = qobject_cast<QCheckBox*>(p.Field("STURecLimitCB"));
    QVERIFY(!limit->isEnabled());
    qobject_cast<QComboBox*>(p.Field("STUArchTypeCB"))->setCurrentIndex(0);
    const auto& stu = dynamic_cast<const TSTU1Arch&>(p.Adapter());
    QCOMPARE(stu.GetArchiveType(), 0);
    // Compared with the adapter, not with a constant: whatever the shared byte holds after the
    // type change, the disabled box must show it.
    QCOMPARE(limit->isChecked(), stu.GetRecordLimit());
  }

  // A real number: point or comma, refused with a beep when it is none.
  void decimalEditsTakePointOrComma() {
    TPageForm p(117);
    int beeps = 0;
    // Replaces the form's beep with a counter, so a refusal can be checked without sound.
    p.Form->Beep = [&] { ++beeps; };
    auto* edit = qobject_cast<QLineEdit*>(p.Field("US800RxSE"));
    for (const char* text : {"0,125", "x1"}) {
      edit->setFocus();
      edit->selectAll();
      // Empties the edit first, so the second text replaces "0,125" instead of being added to it.
      QTest::keyClick(edit, Qt::Key_Backspace);
      QTest::keyClicks(edit, QString::fromLatin1(text));
    }
    // The refused text stays in the edit; only the adapter's value is protected.
    QCOMPARE(edit->text(), QStringLiteral("x1"));
    QVERIFY(beeps >= 1);
    p.Form->OKButton->click();
    TSchemeForm again(p.Fx.Context);
    auto device = Reparsed(p.Image);
    // A second form on the reparsed image shows what was really stored: the comma entry survives
    // as 0.125 and "x1" has not overwritten it.
    again.Init(1, *device->Eprom());
    QCOMPARE(qobject_cast<QLineEdit*>(again.FieldWidget("US800RxSE"))->text(), QStringLiteral("0.125"));
  }
};

// Supplies main() with the application object the widgets need. The .moc include has to follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(HeatPagesTest)
#include "heat_pages_test.moc"
