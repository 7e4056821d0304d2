// The CE/ЦЭ and other electricity-meter pages where a control does more than
// write its own field: hexadecimal texts with a default or a refusal, controls
// and ranges that follow the type, the CE2726 time group's order.
#include <QAbstractButton>
#include <QComboBox>
#include <QSpinBox>
#include <QtTest>

#include "adapters/betar_mirtek_adapters.h"
#include "adapters/ce208_adapters.h"
#include "adapters/ce2726_adapters.h"
#include "adapters/ce304_archive_adapters.h"
#include "adapters/ce6823_adapters.h"
#include <QLineEdit>
#include "adapters/further_meter_adapters.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/otan_rim_mks_adapters.h"
#include "adapters/single_meter_adapters.h"
#include "scheme/link_settings.h"
#include "scheme/adapter_pages.h"
#include "scheme/ui/page_form_support.h"
#include "scheme/ui/rx_spin_edit.h"

using namespace scheme_test;
using namespace scheme_ui_test;

namespace {
const TPageField& PageField(const TOkv33042SeriesAdapter& Adapter, const std::string& Name) {
  static std::vector<TPageField> fields;
  fields = PageForAdapter(Adapter)->FieldsOf(Adapter);
  for (const TPageField& f : fields)
    if (f.Name == Name) return f;
  qFatal("no field %s", Name.c_str());
}
}  // namespace

class CEPagesTest : public QObject {
  Q_OBJECT

 private slots:
  // The CE208 network address: a text that is not a hexadecimal number
  // stores 0; a number is stored and shown with twelve digits.
  void ce208AddressDefaultsToZero_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qulonglong>("stored");
    QTest::newRow("ZZ") << "ZZ" << 0ULL;
    QTest::newRow("empty") << "" << 0ULL;
    QTest::newRow("1A2B") << "1A2B" << 0x1A2BULL;
  }
  void ce208AddressDefaultsToZero() {
    QFETCH(QString, text);
    QFETCH(qulonglong, stored);
    TPageForm p(177, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TCE208Base&>(a).SetNetAddress(0x777); });
    const TPageField& f = PageField(p.Adapter(), "CE208NetAdrEdit");
    QVERIFY(f.Set(p.Adapter(), {0, text.toStdString()}));
    QCOMPARE(qulonglong(dynamic_cast<TCE208Base&>(p.Adapter()).GetNetAddress()), stored);
    QCOMPARE(f.Get(p.Adapter()).Text.size(), size_t(12));
  }

  // Which CE208 controls each code shows.
  void ce208ControlsPerCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("log");
    QTest::addColumn<bool>("limit");
    QTest::addColumn<bool>("shortRead");
    QTest::newRow("177") << 177 << false << false << false;
    QTest::newRow("179 journal") << 179 << true << false << false;
    QTest::newRow("180") << 180 << false << false << true;
    QTest::newRow("181") << 181 << false << true << true;
    QTest::newRow("182") << 182 << false << true << false;
  }
  void ce208ControlsPerCode() {
    QFETCH(int, code);
    QFETCH(bool, log);
    QFETCH(bool, limit);
    QFETCH(bool, shortRead);
    TPageForm p(code);
    QCOMPARE(!p.Hidden("CE208LogTypeCB"), log);
    QCOMPARE(!p.Hidden("CE208RecLimitCB"), limit);
    QCOMPARE(!p.Hidden("CE208ShortReadCB"), shortRead);
  }

  // The password level list: item 2 stores 0, the others item + 1.
  void ce208PasswordLevel() {
    TPageForm p(177);
    auto* list = p.Field<QComboBox>("CE208PwdLevelCB");
    auto& a = dynamic_cast<TCE208Base&>(p.Adapter());
    list->setCurrentIndex(2);
    QCOMPARE(a.GetSettingsByte(10), 0);
    list->setCurrentIndex(0);
    QCOMPARE(a.GetSettingsByte(10), 1);
  }

  // The CE2726 time group lists "установка" first; the KVR U has none, and
  // its address stops at 65535.
  void kvrUAndCE2726() {
    TPageForm kvr(255);
    QVERIFY(kvr.Hidden("CE272xSetTime"));
    QCOMPARE(kvr.Field<TRxSpinEdit>("KVRuAdrSE")->Maximum(), 65535);

    TPageForm ce(256);
    QVERIFY(!ce.Hidden("CE272xSetTime"));
    QCOMPARE(ce.Field<TRxSpinEdit>("KVRuAdrSE")->Maximum(), 2147483647);
    const auto items = ce.Field("CE272xSetTime")->findChildren<QAbstractButton*>();
    QCOMPARE(items.at(0)->text(), QString("установка"));
    ce.Click("CE272xSetTime", 1);
    QVERIFY(dynamic_cast<TCE2726&>(ce.Adapter()).GetTimeCorrection());
    ce.Click("CE272xSetTime", 0);
    QVERIFY(!dynamic_cast<TCE2726&>(ce.Adapter()).GetTimeCorrection());
  }

  // The RIM password: a text that is not a hexadecimal number (or none) is
  // refused with the rule's message and keeps the stored password.
  void rimPasswordRefusesBadText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    QTest::newRow("12G") << "12G" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("ABC") << "ABC" << false;
  }
  void rimPasswordRefusesBadText() {
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TPageForm p(108, [](TOkv33042SeriesAdapter& a) { dynamic_cast<TRimLK&>(a).SetPassword(0x55); });
    const TPageField& f = PageField(p.Adapter(), "RimPassEdit");
    const TFieldValue v{0, text.toStdString()};
    QCOMPARE(f.Validate(p.Adapter(), v), std::string(refused ? "Недопустимый символ" : ""));
    if (!refused) f.Set(p.Adapter(), v);
    QCOMPARE(qulonglong(dynamic_cast<TRimLK&>(p.Adapter()).GetPassword()), refused ? 0x55ULL : 0xABCULL);
  }
  // An EMPS password of seven characters is stored as typed; leaving the
  // edit then warns that it needs eight.
  void empsPasswordOfSevenCharacters_data() {
    QTest::addColumn<int>("code");
    QTest::newRow("D210S4") << 67;
    QTest::newRow("X 4XXX") << 69;
  }
  void empsPasswordOfSevenCharacters() {
    QFETCH(int, code);
    TPageForm p(code, [](TOkv33042SeriesAdapter& a) { a.FrameFormat = 2; });
    // The D210S4 shows "8N1", disabled, and keeps its own frame format.
    QCOMPARE(p.Form->ProtocolComboBox->currentIndex(), code == 67 ? 0 : 2);
    QCOMPARE(int(p.Adapter().FrameFormat), 2);
    const TPageField& f = PageField(p.Adapter(), "EMPSPwdEdit");
    const TFieldValue seven{0, "1234567"};
    QVERIFY(f.Set(p.Adapter(), seven));
    QCOMPARE(f.Get(p.Adapter()).Text, std::string("1234567"));
    QCOMPARE(f.LeaveCheck(seven), std::string("Пароль должен содержать 8 знаков"));
    QCOMPARE(f.LeaveCheck({0, "12345678"}), std::string());
    // Only the D210S4 has the radio-modem settings, enabled by its box.
    QCOMPARE(p.Field("MPSuseradioCB")->isEnabled(), code == 67);
    QVERIFY(!p.Field("MPSModemAdrSE")->isEnabled());
    QCOMPARE(p.Hidden("EMPSIDEdit"), code != 67);
    if (code == 67) {
      p.Field<QAbstractButton>("MPSuseradioCB")->click();
      QVERIFY(p.Field("MPSModemAdrSE")->isEnabled());
      QVERIFY(p.Field("MPSMarNumSE")->isEnabled());
    }
  }

  // A Mir, Puma or Milur password that is not a hexadecimal number (an empty
  // text too) is refused with "Недопустимый символ".
  void mirPasswordRule_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    for (int code : {140, 148, 199}) {
      const QByteArray c = QByteArray::number(code);
      QTest::newRow(c + " 12G") << code << "12G" << true;
      QTest::newRow(c + " empty") << code << "" << true;
      QTest::newRow(c + " ABC1") << code << "ABC1" << false;
    }
  }
  void mirPasswordRule() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    TPageForm p(code);
    const TPageField& f = PageField(p.Adapter(), "MirPwdEdit");
    QCOMPARE(f.Validate(p.Adapter(), {0, text.toStdString()}).empty(), !refused);
    // MIR C-03 passwords take 16 digits, Puma and Milur passwords 12.
    QCOMPARE(p.Field<QLineEdit>("MirPwdEdit")->maxLength(), code == 140 ? 16 : 12);
    QCOMPARE(p.Hidden("MirPwdLvlRG"), code != 140);
    QCOMPARE(p.Hidden("MilurPassLevelRG"), code != 199);
  }

  // An odd Otan request length is stored even, and the edit shows it.
  void otanRequestLengthEven() {
    TPageForm p(151);
    auto* spin = p.Field<QSpinBox>("OtanReqLenSE");
    spin->setValue(7);
    QCOMPARE(dynamic_cast<TOtan&>(p.Adapter()).GetRequestLength(), 6);
    QCOMPARE(spin->value(), 6);
  }
  // A CE password typed with three characters is stored, padded with zero
  // bytes to eight, in every selected CE meter.
  void cePasswordPaddedInAllSelected() {
    TPageForm p(15, {15, 15});
    SelectAdapters(*p.Form, {0, 1, 2});
    auto* edit = p.Field<QLineEdit>("CEPasswordEdit");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, "abc");
    for (int n = 0; n < 3; ++n) {
      auto& a = dynamic_cast<TC6823Adapter&>(*p.Form->WorkImage->GetSeriesAdapter(n));
      QCOMPARE(a.GetPassword(), std::string("abc"));
      for (unsigned k = 11; k < 16; ++k) QCOMPARE(int(a.GetSettingsByte(k)), 0);
    }
  }

  // CE304 channels: a profile meter offers 1-16, a channel meter 1-6; the
  // number minus one goes to the low nibble of byte 20.
  void ce304ChannelOrProfile_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("maximum");
    QTest::addColumn<QString>("caption");
    QTest::newRow("profile 186") << 186 << 16 << "Номер профиля:";
    QTest::newRow("channel 184") << 184 << 6 << "Номер канала:";
  }
  void ce304ChannelOrProfile() {
    QFETCH(int, code);
    QFETCH(int, maximum);
    TPageForm p(code, [](TOkv33042SeriesAdapter& a) { a.SetSettingsByte(20, 0xA0); });
    auto* spin = p.Field<QSpinBox>("CE304CanalSE");
    QCOMPARE(spin->maximum(), maximum);
    QCOMPARE(spin->value(), 1);
    spin->setValue(maximum);
    QCOMPARE(int(p.Adapter().GetSettingsByte(20)), 0xA0 | (maximum - 1));
  }

  // The CE68** controls of some codes.
  void ce68ControlsPerCode_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QStringList>("shown");
    QTest::newRow("14") << 14 << QStringList{"CESerNumEdit", "CEPasswordEdit"};
    QTest::newRow("15") << 15 << QStringList{"CESetTime", "CEDirectionsRG"};
    QTest::newRow("143") << 143
                         << QStringList{"CESetTime", "CEPasswordSendCB", "CEDirectionsRG", "CE30XSkipDatesCB",
                                        "CE303HHRecLimitCB", "CE30XKeepVoidCB"};
    QTest::newRow("183") << 183 << QStringList{"CESetTime", "CEPasswordSendCB", "CE30XLogTypeCB"};
    QTest::newRow("195") << 195 << QStringList{"CESetTime", "CE30XShortReadCB"};
  }
  void ce68ControlsPerCode() {
    QFETCH(int, code);
    QFETCH(QStringList, shown);
    TPageForm p(code);
    for (const char* name : {"CESetTime", "CEPasswordSendCB", "CEDirectionsRG", "CE30XSkipDatesCB", "CE303HHRecLimitCB",
                             "CE30XKeepVoidCB", "CE30XLogTypeCB", "CE304CanalSE", "CE30XShortReadCB"})
      QVERIFY2(p.Hidden(name) != shown.contains(name), name);
    // "коррекция" comes first here.
    QCOMPARE(p.Field("CESetTime")->findChildren<QAbstractButton*>().at(0)->text(), QString("коррекция"));
  }
  // "САЭ1" serves six kinds of meter: which label shows, how long a password
  // may be, and how a typed one is stored and shown again.
  void sae1PerType_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("label");
    QTest::addColumn<int>("length");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("САЭ1 74") << 74 << "" << 8 << "pass1" << "pass1";
    QTest::newRow("СЭО-6605 83") << 83 << "HEX" << 16 << "12AB" << "12AB000000000000";
    QTest::newRow("SET1-4A 103") << 103 << "HEX" << 8 << "1a2b3c4d" << "1A2B3C4D";
    QTest::newRow("SET3 161") << 161 << "HEX" << 8 << "FF" << "000000FF";
    QTest::newRow("Gamma 190") << 190 << "HEX" << 8 << "DEADBEEF" << "DEADBEEF";
    QTest::newRow("Leine 121") << 121 << "SPZ" << 8 << "abcdefghij" << "abcdefgh";
  }
  void sae1PerType() {
    QFETCH(int, code);
    QFETCH(QString, label);
    QFETCH(int, length);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    TPageForm p(code, {83});  // the longest password shown before
    QCOMPARE(p.Hidden("SAE1HexLabel"), label != "HEX");
    QCOMPARE(p.Hidden("SAE1SPZLabel"), label != "SPZ");
    auto* edit = p.Field<QLineEdit>("SAE1PassEdit");
    QCOMPARE(edit->maxLength(), length);
    QVERIFY(!p.Form->NetAddrSpinEdit->isEnabled());
    edit->setFocus();
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, typed);
    TSchemeForm again(p.Fx.Context);
    again.Init(p.Number, *p.Form->WorkImage);
    QCOMPARE(qobject_cast<QLineEdit*>(again.FieldWidget("SAE1PassEdit"))->text(), shown);
  }

  // A SET1-4A, SET3 or Gamma password that is no hexadecimal number shows the
  // rule's message and keeps the stored password; an САЭ1 takes any text.
  void sae1NumericPasswordRefusesBadText_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("refused");
    for (int code : {103, 104, 105}) {
      const QByteArray c = QByteArray::number(code);
      QTest::newRow(c + " 12G") << code << "12G" << true;
      QTest::newRow(c + " empty") << code << "" << true;
      QTest::newRow(c + " 0C") << code << "0C" << false;
    }
    QTest::newRow("74 12G") << 74 << "12G" << false;
  }
  void sae1NumericPasswordRefusesBadText() {
    QFETCH(int, code);
    QFETCH(QString, text);
    QFETCH(bool, refused);
    dialogtest::TRecordingUi ui;
    TPageForm p(code, [](TOkv33042SeriesAdapter& a) {
      if (auto* s = dynamic_cast<TSET3*>(&a)) s->SetPassword(0x55);
      if (auto* s = dynamic_cast<TSET1_4A*>(&a)) s->SetPassword(0x55);
      if (auto* s = dynamic_cast<TGamma3*>(&a)) s->SetPassword(0x55);
    });
    const std::string before = p.Adapter().Settings();
    auto* edit = p.Field<QLineEdit>("SAE1PassEdit");
    edit->setText(text);
    emit edit->textEdited(text);
    QCOMPARE(ui.Shown.size(), size_t(refused ? 1 : 0));
    if (refused) {
      QCOMPARE(ui.Shown[0].Text, std::string("Недопустимый символ"));
      QCOMPARE(p.Adapter().Settings(), before);
    } else {
      QVERIFY(p.Adapter().Settings() != before);
    }
  }

  // "CE102" per meter: the address label and range, the password's number
  // format and range, the tariff group. Each is shown after a meter of
  // another kind, so nothing of the previous one is left (a Bars serial above
  // the Betar's range shows whole).
  void ce102PerType_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<int>("before");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("addressMax");
    QTest::addColumn<bool>("hex");
    QTest::addColumn<qlonglong>("passwordMax");
    QTest::addColumn<bool>("tariffs");
    QTest::newRow("CE102 92") << 92 << 107 << "Сетевой адрес" << 65525 << false << 4294967295LL << true;
    QTest::newRow("Bars 107") << 107 << 187 << "Серийный номер" << 999999 << true << 16777215LL << false;
    QTest::newRow("Betar 187") << 187 << 107 << "Серийный номер" << 65535 << false << 65535LL << false;
    QTest::newRow("Mirtek 208") << 208 << 107 << "Сетевой адрес" << 65535 << false << 4294967295LL << false;
    QTest::newRow("CE102 R5.1 262") << 262 << 107 << "Сетевой адрес" << 65525 << false << 4294967295LL << false;
  }
  void ce102PerType() {
    QFETCH(int, code);
    QFETCH(int, before);
    QFETCH(QString, caption);
    QFETCH(int, addressMax);
    QFETCH(bool, hex);
    QFETCH(qlonglong, passwordMax);
    QFETCH(bool, tariffs);
    TPageForm p(code, {before}, [&](TOkv33042SeriesAdapter& a) { a.SetAddress(static_cast<uint32_t>(addressMax)); });
    auto* address = p.Field<QSpinBox>("CE102AdrSE");
    QCOMPARE(address->maximum(), addressMax);
    QCOMPARE(address->value(), addressMax);
    QCOMPARE(p.Caption("CE102AdrSE"), caption);
    auto* password = p.Field<TRxSpinEdit>("CE102PwSE");
    QCOMPARE(password->Hex(), hex);
    QCOMPARE(qlonglong(password->Maximum()), passwordMax);
    QCOMPARE(p.Hidden("CE102RG"), !tariffs);
    QVERIFY(!p.Form->NetAddrSpinEdit->isEnabled());
    QCOMPARE(p.Form->NetAddrSpinEdit->value(), 0);
    // The greatest password goes to the meter's own setter and reads back.
    password->SetValue(passwordMax);
    QCOMPARE(qlonglong(PageField(p.Adapter(), "CE102PwSE").Get(p.Adapter()).Number), passwordMax);
    if (hex) QCOMPARE(password->text(), QString::number(passwordMax, 16).toUpper());
    if (tariffs) {
      p.Click("CE102RG", 1);
      QVERIFY(dynamic_cast<TCE102&>(p.Adapter()).GetFourTariffs());
    }
  }

  // Several adapters of one type selected together: the fields that identify
  // one device are disabled, and stay so after another field of the page is
  // changed (which lays the page out again).
  void identityFieldsOfASelection_data() {
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("change");
    for (int code : {3, 4, 13, 123, 14, 15, 16, 23, 22, 180, 181, 195, 196, 197, 198})
      QTest::newRow(QByteArray::number(code)) << code << QString();
    QTest::newRow("180 after the short-read box") << 180 << "CE208ShortReadCB";
    QTest::newRow("15 after the password") << 15 << "CEPasswordEdit";
  }
  void identityFieldsOfASelection() {
    QFETCH(int, code);
    QFETCH(QString, change);
    TPageForm p(code, {code, code});
    SelectAdapters(*p.Form, {0, 1, 2});
    const TMultipleSelectionState s = CompareSelection(*p.Form->WorkImage, {0, 1, 2}, true);
    QVERIFY(!s.IdentityFields.empty());
    if (auto* box = p.Field<QAbstractButton>(change.toUtf8().constData())) box->click();
    if (auto* edit = p.Field<QLineEdit>(change.toUtf8().constData())) {
      edit->setFocus();
      QTest::keyClicks(edit, "x");
    }
    for (const std::string& name : s.IdentityFields) {
      QWidget* w = p.Form->FieldWidget(name);
      QVERIFY2(w, name.c_str());
      QVERIFY2(!w->isEnabled(), name.c_str());
    }
    // One adapter of them shown alone has them enabled again (those its type shows).
    SelectAdapters(*p.Form, {1});
    for (const std::string& name : s.IdentityFields) {
      const QWidget* w = p.Form->FieldWidget(name);
      QVERIFY2(w->isEnabled() || w->isHidden(), name.c_str());
    }
  }
};

QTEST_MAIN(CEPagesTest)
#include "ce_pages_test.moc"
