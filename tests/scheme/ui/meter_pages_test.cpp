// The Mercury, SET-4TM, PSC and PLC meter pages where a control does more than
// write its own field: passwords checked as typed or on leaving, the journal
// codes that do not exist, the alternative concentrators, the argument list
// that follows the command, and several meters edited at once.
#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QScreen>
#include <QSpinBox>
#include <QtTest>

#include "adapters/mercury_adapters.h"
#include "adapters/mercury_archive_adapters.h"
#include "adapters/mercury_plc_adapters.h"
#include "adapters/psc_adapters.h"
#include "adapters/set4tm_adapters.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/scheme_ui_support.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {

// A form on an image of adapters of these codes (numbers 1.. in order, after
// one of code 92), the first of them selected.
struct TMeterPageForm {
  TFixture Fx;
  TOkv33042LKXEprom Image;
  std::unique_ptr<TSchemeForm> Form;
  int Beeps = 0;
  explicit TMeterPageForm(std::vector<int> Codes, const std::function<void(TOkv33042SeriesAdapter&, int)>& Prepare = {}) {
    AddAdapter(Image, {.Type = 92});
    for (size_t i = 0; i < Codes.size(); ++i) {
      TOkv33042SeriesAdapter& a = AddAdapter(Image, {.Type = Codes[i], .Channel = 1});
      if (Prepare) Prepare(a, static_cast<int>(i));
    }
    Form = std::make_unique<TSchemeForm>(Fx.Context);
    Form->Beep = [this] { ++Beeps; };
    Form->Init(0, Image);
    SelectAdapters(*Form, {1});
  }
  TOkv33042SeriesAdapter& Adapter(int Number = 1) const { return *Form->WorkImage->GetSeriesAdapter(Number); }
  template <class T>
  T& As(int Number = 1) const {
    return dynamic_cast<T&>(Adapter(Number));
  }
  template <class W = QWidget>
  W* Field(const char* Name) const {
    auto* w = qobject_cast<W*>(Form->FieldWidget(Name));
    if (!w) qFatal("no field %s", Name);
    return w;
  }
  void Type(const char* Name, const QString& Keys) const {
    auto* edit = Field<QLineEdit>(Name);
    edit->setFocus();
    QTest::keyClicks(edit, Keys);
  }
  std::string Text() const { return ImageText(*Form->WorkImage); }
};

}  // namespace

class MeterPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // The Mercury 230 and 233 passwords: each key hands the text over as typed
  // to every selected meter; a key that breaks the rule beeps and keeps it.
  void mercuryPasswordBeepsAndKeeps_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("edit");
    QTest::newRow("230") << 24 << "Merc230PasswEdit";
    QTest::newRow("233") << 150 << "Merc233PasswEdit";
  }
  void mercuryPasswordBeepsAndKeeps() {
    QFETCH(int, code);
    QFETCH(QString, edit);
    const std::string name = edit.toStdString();
    TMeterPageForm p({code});
    auto* line = p.Field<QLineEdit>(name.c_str());
    line->selectAll();
    QTest::keyClick(line, Qt::Key_Backspace);  // an empty text: beep, nothing stored
    QCOMPARE(p.Beeps, 1);
    p.Type(name.c_str(), "ABCDEF123456");
    QCOMPARE(p.As<TMercury230BaseLK>().GetPassword(), std::string("ABCDEF123456"));
    QCOMPARE(p.Beeps, 1);
    QTest::keyClick(line, Qt::Key_Backspace);
    p.Type(name.c_str(), "G");
    QCOMPARE(p.Beeps, 2);
    // The last good text, "ABCDEF12345", is what stays stored.
    TMercury230BaseLK& a = p.As<TMercury230BaseLK>();
    const std::string kept = a.GetPassword();
    QVERIFY(kept.rfind("ABCDEF12345", 0) == 0);
    p.Type(name.c_str(), "7");  // 13 characters: refused too
    QCOMPARE(a.GetPassword(), kept);
  }

  // Journal codes 23-31 do not exist: a step over them lands on the other side.
  void journalCodeSkipsTheGap_data() {
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("step");
    QTest::addColumn<int>("stored");
    QTest::newRow("22 up") << 22 << 1 << 32;
    QTest::newRow("32 down") << 32 << -1 << 22;
    QTest::newRow("21 up") << 21 << 1 << 22;
    QTest::newRow("33 down") << 33 << -1 << 32;
  }
  void journalCodeSkipsTheGap() {
    QFETCH(int, from);
    QFETCH(int, step);
    QFETCH(int, stored);
    TMeterPageForm p({58}, [&](TOkv33042SeriesAdapter& a, int) {
      dynamic_cast<TMercury230ARTJournalArch&>(a).SetJournalCode(static_cast<uint8_t>(from));
    });
    auto* spin = p.Field<QSpinBox>("Merc230JourCodeSE");
    QCOMPARE(spin->value(), from);
    spin->stepBy(step);
    QCOMPARE(int(p.As<TMercury230ARTJournalArch>().GetJournalCode()), stored);
    QCOMPARE(spin->value(), stored);
  }

  // Ticking the alternative concentrator puts the two alternatives after the
  // concentrator; unticking stores 0 as the first and keeps the second.
  void alternativeConcentrator() {
    TMeterPageForm p({29});
    auto* conc = p.Field<TRxSpinEdit>("PLCAddressRxSpinEdit");
    auto* alt = p.Field<TRxSpinEdit>("PLCAltAddrRxSpinEdit");
    auto* alt2 = p.Field<TRxSpinEdit>("PLCAlt3AddrRxSpinEdit");
    auto* box = p.Field<QCheckBox>("PLCUseAltConcCheckBox");
    conc->SetValue(0x2001);
    if (box->isChecked()) box->click();
    QVERIFY(!alt->isEnabled());
    box->click();
    TMercuryPLCBase& a = p.As<TMercuryPLCBase>();
    QCOMPARE(int(a.GetConcentratorAddress()), 0x2001);
    QCOMPARE(int(a.GetAltAddress()), 0x2002);
    QCOMPARE(int(a.GetAltAddress2()), 0x2003);
    QVERIFY(alt->isEnabled() && alt2->isEnabled());
    box->click();
    QCOMPARE(int(a.GetAltAddress()), 0);
    QCOMPARE(int(a.GetAltAddress2()), 0x2003);
    QVERIFY(!alt->isEnabled() && !alt2->isEnabled());
  }

  // The group adapter's first alternative is its concentrator's own field:
  // shown, never written; the box sets and clears only the second.
  void groupAlternativeTouchesOnlyTheSecond() {
    TMeterPageForm p({44});
    TMercuryPLCGroupBase& a = p.As<TMercuryPLCGroupBase>();
    auto* conc = p.Field<TRxSpinEdit>("GroupPLCAddressRxSpinEdit");
    auto* first = p.Field<TRxSpinEdit>("GroupPLCAltAddrRxSpinEdit");
    auto* box = p.Field<QCheckBox>("GroupPLCUseAltConcCheckBox");
    conc->SetValue(0x2100);
    QVERIFY(!first->isEnabled());
    QCOMPARE(first->Value(), 0x2100);
    if (box->isChecked()) box->click();
    box->click();
    QCOMPARE(int(a.GetConcentratorAddress()), 0x2100);
    QCOMPARE(int(a.GetAltAddress2()), 0x2102);
    box->click();
    QCOMPARE(int(a.GetConcentratorAddress()), 0x2100);
    QCOMPARE(int(a.GetAltAddress2()), 0);
  }

  // Showing a PC6806 again, or any of these meters in turn, stores nothing.
  void showingAgainStoresNothing() {
    TMeterPageForm p({22, 22, 17, 55, 236});
    const std::string before = p.Text();
    for (int n : {2, 1, 2, 1, 4, 5, 1}) SelectAdapters(*p.Form, {n});
    // Code 17's page stores modem type 0 when shown (the filler's own write).
    p.As<TMercury230M220>(3).SetModemType(0);
    QCOMPARE(p.Text(), before);
  }

  // The argument list follows the meter type and the command; the stored byte
  // is the item's, and the list is chosen by it when the page is shown.
  void merc225ShortArguments() {
    TMeterPageForm p({236}, [](TOkv33042SeriesAdapter& a, int) {
      auto& m = dynamic_cast<TMerc225Short&>(a);
      m.SetMeterType(0);
      m.SetCommand(0);
      m.SetArgument(0);
    });
    auto* args = p.Field<QComboBox>("Merc225ShortArgCB");
    auto* command = p.Field<QComboBox>("Merc225ShortCmdCB");
    QCOMPARE(args->count(), 1);
    QCOMPARE(args->itemText(0), QString("сумма тарифных регистров"));
    p.Field("Merc225ShortCntrTypeRG")->findChildren<QAbstractButton*>().at(1)->click();
    QCOMPARE(args->count(), 4);
    args->setCurrentIndex(3);
    TMerc225Short& m = p.As<TMerc225Short>();
    QCOMPARE(int(m.GetArgument()), 48);
    QCOMPARE(args->toolTip(), QString("фаза C"));
    command->setCurrentIndex(1);
    QCOMPARE(args->count(), 2);
    command->setCurrentIndex(2);
    QCOMPARE(args->count(), 10);
    args->setCurrentIndex(8);
    QCOMPARE(int(m.GetArgument()), 254);
    // Shown again: the item of byte 254, not the one at position 254.
    SelectAdapters(*p.Form, {0});
    SelectAdapters(*p.Form, {1});
    QCOMPARE(args->currentIndex(), 8);
  }

  // The PSC password is stored when the edit is left; the SET-4TM one at each key.
  void passwordWrittenOnLeavingOrAtEachKey() {
    TMeterPageForm psc({2});
    const std::string old = psc.As<TPSC3_4Adapter>().GetPassword();
    auto* edit = psc.Field<QLineEdit>("PSCPasswordEdit");
    edit->selectAll();
    psc.Type("PSCPasswordEdit", "12345");
    QCOMPARE(psc.As<TPSC3_4Adapter>().GetPassword(), old);
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(psc.As<TPSC3_4Adapter>().GetPassword(), std::string("12345"));

    TMeterPageForm set({10});
    auto* setEdit = set.Field<QLineEdit>("SET4PasswordEdit");
    setEdit->selectAll();
    set.Type("SET4PasswordEdit", "9");
    QCOMPARE(set.As<TSETBaseAdapter>().GetPassword().substr(0, 1), std::string("9"));
  }

  // Three SET-4TM meters with their own passwords and protocols selected
  // together: the selection changes nothing; a typed password goes to all three.
  void severalSetMetersAtOnce() {
    TMeterPageForm p({10, 10, 10}, [](TOkv33042SeriesAdapter& a, int i) {
      auto& s = dynamic_cast<TSET2BaseAdapter&>(a);
      s.SetPassword(std::string(6, static_cast<char>('1' + i)));
      s.SetProtocol(i % 2 != 0);
    });
    const std::string before = p.Text();
    SelectAdapters(*p.Form, {1, 2, 3});
    QCOMPARE(p.Form->SelectedAdapters, (std::vector<int>{1, 2, 3}));
    QCOMPARE(p.Text(), before);
    auto* edit = p.Field<QLineEdit>("SET4PasswordEdit");
    edit->selectAll();
    p.Type("SET4PasswordEdit", "654321");
    for (int n : {1, 2, 3}) QCOMPARE(p.As<TSETBaseAdapter>(n).GetPassword(), std::string("654321"));
    // The protocols stay each meter's own.
    QCOMPARE(p.As<TSET2BaseAdapter>(1).GetProtocol(), false);
    QCOMPARE(p.As<TSET2BaseAdapter>(2).GetProtocol(), true);
  }

  // Controls that only some codes of a page have.
  void controlsFollowTheCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QStringList>("hidden");
    QTest::newRow("SET 10") << 10 << QStringList{"SetQOpenChannelCB"}
                            << QStringList{"SETRecordLimitCB", "SETArchNumSE", "SetQFixedParamsCommandCB"};
    QTest::newRow("SET 55") << 55 << QStringList{"SETRecordLimitCB", "SETArchNumSE", "SETMemSizeRG"}
                            << QStringList{"SETExQueryCB", "SetQOpenChannelCB"};
    QTest::newRow("SET 56") << 56 << QStringList{"SETExQueryCB", "SETArchNumSE"} << QStringList{"SETMemSizeRG"};
    QTest::newRow("Mercury 17") << 17 << QStringList{"M230M220Modem1SE"}
                                << QStringList{"MercSetTime", "Merc230NotOpenCB", "Merc230JourCodeSE"};
    QTest::newRow("Mercury 57") << 57 << QStringList{"Merc230ArchTypeCB", "Merc230RecLimitCB"}
                                << QStringList{"M230M220Modem1SE", "MercDataTypeRG"};
    QTest::newRow("PLC 27") << 27 << QStringList{"PLCAltAddrRxSpinEdit"} << QStringList{"PLCTariffModeCB", "PLCDay2TarifCB"};
    QTest::newRow("PLC 114") << 114 << QStringList{"PLCDay2TarifCB"} << QStringList{"PLCTariffModeCB"};
    QTest::newRow("Mercury 203") << 251 << QStringList{"Merc203VersionRG"} << QStringList{};
    QTest::newRow("Mercury 200") << 13 << QStringList{} << QStringList{"Merc203VersionRG"};
  }
  void controlsFollowTheCode() {
    QFETCH(int, code);
    QFETCH(QStringList, shown);
    QFETCH(QStringList, hidden);
    TMeterPageForm p({code});
    for (const QString& n : shown) QVERIFY2(!p.Field(n.toStdString().c_str())->isHidden(), qPrintable(n));
    for (const QString& n : hidden) QVERIFY2(p.Field(n.toStdString().c_str())->isHidden(), qPrintable(n));
  }

  // The SET archive number's range and label follow the code.
  void setArchiveNumberRange() {
    TMeterPageForm p({55, 56});
    auto* spin = p.Field<QSpinBox>("SETArchNumSE");
    QCOMPARE(spin->maximum(), 3);
    SelectAdapters(*p.Form, {2});
    QCOMPARE(spin->minimum(), 1);
    QCOMPARE(spin->maximum(), 81);
    // The network address of the pages that own it is not the common edit's.
    TMeterPageForm psc({3});
    QVERIFY(!psc.Form->NetAddrSpinEdit->isEnabled());
  }

  // Pictures of each meter page for a person to look at: run with
  // TD_SCHEME_SHOTS naming a folder (and a real display); skipped otherwise.
  void pictures() {
    const QByteArray folder = qgetenv("TD_SCHEME_SHOTS");
    if (folder.isEmpty()) QSKIP("TD_SCHEME_SHOTS names no folder");
    const std::vector<int> codes = {10, 55, 56, 62, 87, 13, 251, 17, 57, 58, 60, 22, 29, 75, 114, 44, 65, 149, 150, 236};
    TMeterPageForm p(codes);
    p.Form->show();
    QVERIFY(QTest::qWaitForWindowExposed(p.Form.get()));
    for (size_t i = 0; i < codes.size(); ++i) {
      SelectAdapters(*p.Form, {static_cast<int>(i) + 1});
      QTest::qWait(200);
      QPixmap picture = p.Form->screen()->grabWindow(0);
      if (picture.isNull() || picture.width() < 10) picture = p.Form->grab();
      QVERIFY(picture.save(QString::fromUtf8(folder) + QStringLiteral("/meter-%1.png").arg(codes[i])));
    }
  }
};

QTEST_MAIN(MeterPagesTest)
#include "meter_pages_test.moc"
