// The settings pages of the CE/ЦЭ and the other electricity meters.
#include <algorithm>
#include <charconv>
#include <cstdio>

#include "adapters/adapter_class.h"
#include "adapters/betar_mirtek_adapters.h"
#include "adapters/ce208_adapters.h"
#include "adapters/ce2726_adapters.h"
#include "adapters/ce304_archive_adapters.h"
#include "adapters/ce30x_adapters.h"
#include "adapters/ce_archive_adapters.h"
#include "adapters/ce6823_adapters.h"
#include "adapters/ceeo_cea_adapters.h"
#include "adapters/further_meter_adapters.h"
#include "adapters/gamma_bars_rim_adapters.h"
#include "adapters/gran_electro_adapters.h"
#include "adapters/iskra_adapters.h"
#include "adapters/kvr_counter_adapters.h"
#include "adapters/mir_puma_adapters.h"
#include "adapters/milur_arbitr_adapters.h"
#include "adapters/neva_mt_adapters.h"
#include "adapters/otan_rim_mks_adapters.h"
#include "adapters/single_meter_adapters.h"
#include "scheme/pages/family_pages.h"
#include "scheme/pages/page_fields.h"

namespace {
using namespace page_fields;
using namespace common_control;
using K = TFieldKind;

// A text of hexadecimal digits as a 64-bit number; false for anything else
// (an empty text too).
bool HexNumber(const std::string& Text, uint64_t& Value) {
  // from_chars takes no blanks, sign or "0x" prefix, and p == end refuses a tail: "1F" gives 31,
  // while "0x1F" stops at the x and fails. More than 16 significant digits overflow and fail too.
  // A refused text such as "12G" still leaves 0x12 in Value, so a caller must look at the result
  // before using the number.
  if (Text.empty()) return false;
  const char* end = Text.data() + Text.size();
  auto [p, ec] = std::from_chars(Text.data(), end, Value, 16);
  return ec == std::errc() && p == end;
}

// Pads with zeros on the left and does not cut: 0xAB with 8 digits gives "000000AB", while a
// number longer than MinDigits comes out whole. The buffer holds 31 characters, enough for the 16
// digits of a 64-bit number and for the widths of 6, 8 and 12 asked for on these pages.
std::string HexDigits(uint64_t Value, int MinDigits) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%0*llX", MinDigits, static_cast<unsigned long long>(Value));
  return buf;
}

constexpr const char* kBadChar = "Недопустимый символ";

// A hexadecimal number typed as text: shown with at least MinDigits digits;
// a text that is not one is refused with the rule's message.
template <class T, class G, class S>
TPageField HexText(TPageField F, int MinDigits, G Get, S Set) {
  // F arrives by value with its name, kind and caption already set. This adds the text rule and
  // the three callbacks, and a caller may still replace any of them afterwards, as MakeMS1000 does
  // with Validate.
  F.Rule = TTextRule::Hex;
  F.Get = [Get, MinDigits](const TAdapter& a) {
    // An adapter of another class shows an empty text.
    const T* t = As<T>(a);
    return TFieldValue{0, t ? HexDigits(Get(*t), MinDigits) : std::string()};
  };
  F.Validate = [](const TAdapter&, const TFieldValue& v) {
    uint64_t n = 0;
    return HexNumber(v.Text, n) ? std::string() : std::string(kBadChar);
  };
  // The text is parsed again here because Validate hands no number on. A text that does not parse
  // leaves the stored value as it was, and the result is true either way.
  F.Set = [Set](TAdapter& a, const TFieldValue& v) {
    T* t = As<T>(a);
    uint64_t n = 0;
    if (t && HexNumber(v.Text, n)) Set(*t, n);
    return true;
  };
  return F;
}

// The greatest address an adapter's address field holds: its class's field
// (BCD digits or an unsigned number), or 32 bits where the class keeps its
// own.
int64_t AddressMaximum(const TAdapter& A) {
  const TSettingsField f = ClassAddressField(A.ClassType());
  if (f.Size == 0) return UINT32_MAX;
  uint64_t max = 1;
  // Each BCD byte multiplies the count by 100 and each binary byte by 256: three BCD bytes give
  // 1000000 - 1 = 999999, two binary bytes 65536 - 1 = 65535.
  for (unsigned i = 0; i < f.Size; ++i) max *= f.Encoding == 0 ? 100 : 256;
  // Five BCD bytes would allow 9999999999, which the cap brings down to 4294967295. Eight binary
  // bytes wrap max to 0, and 0 - 1 is then the greatest 64-bit number, so the cap still gives
  // 4294967295.
  return static_cast<int64_t>(std::min<uint64_t>(max - 1, UINT32_MAX));
}

// The numeric passwords of SET1-4A, SET3 and Gamma, edited as 8 hexadecimal
// digits; false for the text passwords of the page's other meters.
bool NumericPassword(const TAdapter& A, uint32_t& Value) {
  // The class test and the read are one step, so callers also use the result just to tell the two
  // sorts of password apart. Value is written only when the result is true.
  if (const auto* t = As<TSET1_4A>(A)) Value = t->GetPassword();
  else if (const auto* t = As<TSET3>(A)) Value = t->GetPassword();
  else if (const auto* t = As<TGamma3>(A)) Value = t->GetPassword();
  else return false;
  return true;
}

// One page for six meter classes: the password is a 32-bit number shown in hexadecimal for three
// of them and a text for the other three. Get and Set walk the same classes, so a further meter
// has to be added to both, and to Layout if its label or length differs.
TPageDesc MakeSAE1() {
  TPageDesc d;
  d.Name = "САЭ1";
  d.Changes = {{.Codes = {74, 79, 80, 83, 103, 104, 105, 119, 121, 161, 190}, .Disabled = NetAddr, .NetAddrShown = 0}};
  TPageField address = AddressField(Field("SAE1AdrSE", K::Int64Spin, "Сетевой адрес:", 0, UINT32_MAX));
  TPageField password = Field("SAE1PassEdit", K::Edit, "Пароль:");
  // The numeric classes are asked first through NumericPassword, and their number is always shown
  // with 8 digits. An adapter of none of the six classes gets the default value.
  password.Get = [](const TAdapter& a) {
    uint32_t n = 0;
    if (NumericPassword(a, n)) return TFieldValue{0, HexDigits(n, 8)};
    if (const auto* t = As<TSAE1>(a)) return TFieldValue{0, t->GetPassword()};
    if (const auto* t = As<TSEO6605>(a)) return TFieldValue{0, t->GetPassword()};
    if (const auto* t = As<TLeineEl>(a)) return TFieldValue{0, t->GetPassword()};
    return TFieldValue{};
  };
  // The numeric passwords take only a 32-bit hexadecimal number; the others
  // are texts their setters cut, pad or refuse.
  password.Validate = [](const TAdapter& a, const TFieldValue& v) {
    // old is there only to be passed: the call serves as the test for a numeric password, and the
    // stored number plays no part in the check.
    uint32_t old = 0;
    uint64_t n = 0;
    if (!NumericPassword(a, old)) return std::string();
    return HexNumber(v.Text, n) && n <= UINT32_MAX ? std::string() : std::string(kBadChar);
  };
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    uint64_t n = 0;
    // The limit keeps the casts below from dropping digits: "1FFFFFFFF" fits 64 bits but is not
    // taken, so it cannot end up stored as FFFFFFFF.
    const bool number = HexNumber(v.Text, n) && n <= UINT32_MAX;
    // The numeric classes skip a text that is no such number and still report true; the text
    // classes hand back their setter's own result.
    if (auto* t = As<TSET1_4A>(a)) {
      if (number) t->SetPassword(static_cast<uint32_t>(n));
    } else if (auto* t = As<TSET3>(a)) {
      if (number) t->SetPassword(static_cast<uint32_t>(n));
    } else if (auto* t = As<TGamma3>(a)) {
      if (number) t->SetPassword(static_cast<uint32_t>(n));
    } else if (auto* t = As<TSAE1>(a)) {
      return t->SetPassword(v.Text);
    } else if (auto* t = As<TSEO6605>(a)) {
      return t->SetPassword(v.Text);
    } else if (auto* t = As<TLeineEl>(a)) {
      return t->SetPassword(v.Text);
    }
    return true;
  };
  d.Fields = {
      address,
      password,
      Field("SAE1HexLabel", K::Label, "HEX"),
      Field("SAE1SPZLabel", K::Label, "SPZ"),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    uint32_t n = 0;
    const bool seo = As<TSEO6605>(a) != nullptr;
    // The HEX mark stays for the numeric passwords and for TSEO6605, which is tested apart because
    // its password is kept as a text.
    if (!seo && !NumericPassword(a, n)) e.Hidden.push_back("SAE1HexLabel");
    if (!As<TLeineEl>(a)) e.Hidden.push_back("SAE1SPZLabel");
    // Eight characters are the full width of a 32-bit number in hexadecimal, and also the limit
    // for the text passwords other than that of TSEO6605.
    e.Lengths.emplace_back("SAE1PassEdit", seo ? 16 : 8);
    // Replaces the field's initial 32-bit range with what this adapter's class can hold.
    e.Ranges.emplace_back("SAE1AdrSE", std::pair<int64_t, int64_t>{0, AddressMaximum(a)});
    return e;
  };
  return d;
}

// The CE102 page's meters, in the order their password setters are tried.
struct TCE102Kind {
  // Points to a string literal, so the struct can be copied and returned without anyone owning the
  // text.
  const char* AddressCaption;
  int64_t AddressMax;
  // Concerns only how the password spin shows its number; the value passed to the setters is the
  // same number either way.
  bool HexPassword;
  int64_t PasswordMax;
};

// Tests the classes one by one and ends in the CE102 R5.1 values, which therefore also apply to an
// adapter of none of the classes named above them.
TCE102Kind CE102KindOf(const TAdapter& A) {
  if (As<TCE102>(A)) return {"Сетевой адрес", 65525, false, UINT32_MAX};
  // Six decimal digits for the serial number and six hexadecimal digits for the password, the only
  // one of the kinds edited in hexadecimal.
  if (As<TBars>(A)) return {"Серийный номер", 999999, true, 0xFFFFFF};
  if (As<TBetarESO>(A)) return {"Серийный номер", 65535, false, 65535};
  // Mirtek: a 16-bit network address and a 32-bit decimal password.
  if (As<TMirtekAR>(A)) return {"Сетевой адрес", 65535, false, UINT32_MAX};
  return {"Сетевой адрес", 65525, false, UINT32_MAX};  // CE102 R5.1
}

// The address and password ranges given to the fields here are the widest among the kinds, 999999
// and 4294967295. Layout narrows them to those of the adapter shown, using CE102KindOf.
TPageDesc MakeCE102() {
  TPageDesc d;
  d.Name = "CE102";
  d.Changes = {{.Codes = {92, 107, 126, 134, 187, 208, 209, 262}, .Disabled = NetAddr, .NetAddrShown = 0}};
  TPageField address = AddressField(Field("CE102AdrSE", K::Spin, "Сетевой адрес", 0, 999999));
  TPageField password = Field("CE102PwSE", K::Int64Spin, "Пароль:", 0, UINT32_MAX);
  password.Get = [](const TAdapter& a) {
    // Held in 64 bits because a password may go up to 4294967295, beyond a signed 32-bit number.
    int64_t n = 0;
    if (const auto* t = As<TCE102>(a)) n = t->GetPassword();
    else if (const auto* t = As<TBars>(a)) n = t->GetPassword();
    else if (const auto* t = As<TBetarESO>(a)) n = t->GetPassword();
    else if (const auto* t = As<TMirtekAR>(a)) n = t->GetPassword();
    else if (const auto* t = As<TCE102R5_1>(a)) n = t->GetPassword();
    return TFieldValue{n, {}};
  };
  // The spin's upper limit is the greatest 32-bit number, so the cast keeps any value within the
  // range. Only TBetarESO's setter has its result passed on; the other branches end in the common
  // true.
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    const auto n = static_cast<uint32_t>(v.Number);
    if (auto* t = As<TCE102>(a)) t->SetPassword(n);
    else if (auto* t = As<TBars>(a)) t->SetPassword(n);
    else if (auto* t = As<TBetarESO>(a)) return t->SetPassword(n);
    else if (auto* t = As<TMirtekAR>(a)) t->SetPassword(n);
    else if (auto* t = As<TCE102R5_1>(a)) t->SetPassword(n);
    return true;
  };
  // The tariff choice is a flag behind two captions: entry 0 ("8") clears four-tariff mode and
  // entry 1 ("4") sets it.
  d.Fields = {
      address,
      password,
      Bind<TCE102>(Field("CE102RG", K::Radio, "Тарифы", 0, 0, {"8", "4"}), [](const TCE102& a) { return a.GetFourTariffs(); },
                   [](TCE102& a, int64_t v) { a.SetFourTariffs(v == 1); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // Caption, ranges and number format are given for every kind, also where they equal the
    // field's initial ones, so the outcome does not depend on which meter was shown before.
    const TCE102Kind kind = CE102KindOf(a);
    e.Captions.emplace_back("CE102AdrSE", kind.AddressCaption);
    e.Ranges.emplace_back("CE102AdrSE", std::pair<int64_t, int64_t>{0, kind.AddressMax});
    e.Ranges.emplace_back("CE102PwSE", std::pair<int64_t, int64_t>{0, kind.PasswordMax});
    e.HexFormat.emplace_back("CE102PwSE", kind.HexPassword);
    if (!As<TCE102>(a)) e.Hidden.push_back("CE102RG");
    return e;
  };
  return d;
}

// Both fields belong to one class, so the page needs no Layout. The spin's range of 0..255 is what
// lets the cast to uint8_t keep the number: 256 would turn into 0.
TPageDesc MakeCE6827M1() {
  TPageDesc d;
  d.Name = "CE6827M1";
  d.Fields = {
      Bind<TC6827M1Adapter>(Field("CE6827M1SpinEdit", K::Spin, "Пароль:", 0, 255),
                            [](const TC6827M1Adapter& a) { return a.GetPassword(); },
                            [](TC6827M1Adapter& a, int64_t v) { a.SetPassword(static_cast<uint8_t>(v)); }),
      Bind<TC6827M1Adapter>(Field("CE6827M1CheckB", K::Check, "6 версия"),
                            [](const TC6827M1Adapter& a) { return a.GetVersion6(); },
                            [](TC6827M1Adapter& a, int64_t v) { a.SetVersion6(v != 0); }),
  };
  return d;
}

TPageDesc MakeEE8005() {
  TPageDesc d;
  d.Name = "ЭЭ-8005";
  d.Changes = {{.Codes = {73, 82}, .Disabled = NetAddr, .NetAddrShown = 0}};
  // Three-byte BCD numbers: six decimal digits.
  TPageField address = AddressField(Field("EE8005AdrSE", K::Spin, "Сетевой адрес:", 0, 999999));
  // Assigned after AddressField has returned, so this setter is the one in force. It writes
  // through the general SetAddress, but only for a TEE8005; any other adapter is left untouched
  // and reported as true.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (As<TEE8005>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  // The two password lambdas return what their setters return, so a refusal by the adapter reaches
  // the caller.
  d.Fields = {
      address,
      Bind<TEE8005>(Field("EE8005PwdRSE", K::Spin, "Пароль счетчика (чтение):", 0, 999999),
                    [](const TEE8005& a) { return a.GetReadPassword(); },
                    [](TEE8005& a, int64_t v) { return a.SetReadPassword(static_cast<int>(v)); }),
      Bind<TEE8005>(Field("EE8005PwdWSE", K::Spin, "Пароль счетчика (запись):", 0, 999999),
                    [](const TEE8005& a) { return a.GetWritePassword(); },
                    [](TEE8005& a, int64_t v) { return a.SetWritePassword(static_cast<int>(v)); }),
  };
  return d;
}

// The password and the time choice are bound to the base class, while the record limit is bound to
// TGranElectroHH. Layout hides that box for the other meters, where it would have nothing to act
// on.
TPageDesc MakeGranElectro() {
  TPageDesc d;
  d.Name = "GranElectro";
  TPageField password = Text<TGranElectroBase>(
      Field("GranElectroEdit", K::Edit, "Пароль: (HEX до 16 символов)"),
      [](const TGranElectroBase& a) { return a.GetPassword(); },
      [](TGranElectroBase& a, const std::string& t) { return a.SetPassword(t); });
  // Sixteen characters, as the caption promises. The password goes to the adapter as a text and is
  // not turned into a number on this page.
  password.MaxLength = 16;
  password.Rule = TTextRule::Hex;
  // Entry 0 sets the clock and entry 1 corrects it, so here the entry number equals the flag. The
  // time choice in MakeCE68 runs the other way round.
  d.Fields = {
      password,
      Bind<TGranElectroBase>(
          Field("GranElectroRG", K::Radio, "Синхронизация", 0, 0, {"установка даты/времени", "коррекция (до 30 мин)"}),
          [](const TGranElectroBase& a) { return a.GetTimeCorrection(); },
          [](TGranElectroBase& a, int64_t v) { a.SetTimeCorrection(v > 0); }),
      Bind<TGranElectroHH>(Field("GranRecLimitCB", K::Check, "ограничение количества записей"),
                           [](const TGranElectroHH& a) { return a.GetRecordLimit(); },
                           [](TGranElectroHH& a, int64_t v) { a.SetRecordLimit(v != 0); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The same class test as in the field's Bind; if one of them changes, the other has to follow.
    if (!As<TGranElectroHH>(a)) e.Hidden.push_back("GranRecLimitCB");
    return e;
  };
  return d;
}

// Builds the text address that MakeIskra and MakeCEEO share. The two pages differ in the field's
// name and pass the same length limit, so a change to the rule or the accessors here reaches both.
TPageField IskraAddress(std::string Name, int MaxLength) {
  TPageField f = Text<TISKRABase>(Field(std::move(Name), K::Edit, "Сетевой адрес"),
                                  [](const TISKRABase& a) { return a.GetAddressText(); },
                                  [](TISKRABase& a, const std::string& t) { return a.SetAddressText(t); });
  f.MaxLength = MaxLength;
  f.Rule = TTextRule::Hex;
  f.Repaint = true;
  return f;
}

TPageDesc MakeIskra() {
  TPageDesc d;
  d.Name = "ISKRAEMECO";
  d.Changes = {{.Codes = {135}, .Disabled = NetAddr}};
  d.Fields = {IskraAddress("ISKRAEMECO_AdrEdit", static_cast<int>(TISKRABase::kMaxAddressChars))};
  return d;
}

// Entry 1 ("стартовая") sets the start-speed flag and entry 0 clears it. The address is bound to
// TISKRABase and the speed to TCEEO.
TPageDesc MakeCEEO() {
  TPageDesc d;
  d.Name = "CEEO";
  d.Changes = {{.Codes = {137}, .Disabled = NetAddr}};
  d.Fields = {
      IskraAddress("CEEO_AdrEdit", static_cast<int>(TISKRABase::kMaxAddressChars)),
      Bind<TCEEO>(Field("CEEORG", K::Radio, "Скорость опроса", 0, 0, {"рабочая", "стартовая"}),
                  [](const TCEEO& a) { return a.GetStartSpeed(); },
                  [](TCEEO& a, int64_t v) { a.SetStartSpeed(v > 0); }),
  };
  return d;
}

TPageDesc MakeCEA() {
  TPageDesc d;
  d.Name = "CEA";
  d.Fields = {Bind<TCEA_102>(FullRange("CEAPasswSE", K::Spin, "Пароль", 3),
                             [](const TCEA_102& a) { return a.GetPassword(); },
                             [](TCEA_102& a, int64_t v) { a.SetPassword(static_cast<uint32_t>(v)); })};
  return d;
}

// Every field is bound to TRimLK and nothing depends on the type code, so the page has no Layout.
TPageDesc MakeRIM() {
  TPageDesc d;
  d.Name = "RIM";
  // Four of the settings are single bytes that differ only in name, caption and accessors. Each
  // setter passed in casts to uint8_t, which matches the one-byte range asked for here.
  auto byte = [](const char* name, const char* caption, auto get, auto set) {
    return Bind<TRimLK>(FullRange(name, K::Spin, caption, 1), get, set);
  };
  // The password comes from HexText, so it shows at least 12 digits and an empty text is refused.
  // The radios store the entry number itself: for the phase, 0 is the sum and 1..3 are phases A, B
  // and C.
  d.Fields = {
      HexText<TRimLK>(Field("RimPassEdit", K::Edit, "пароль (HEX)"), 12,
                      [](const TRimLK& a) { return a.GetPassword(); },
                      [](TRimLK& a, uint64_t v) { a.SetPassword(v); }),
      byte("RimRetrCntSE", "счетчик ретранслятора", [](const TRimLK& a) { return a.GetRetranslatorCount(); },
           [](TRimLK& a, int64_t v) { a.SetRetranslatorCount(static_cast<uint8_t>(v)); }),
      byte("RimGroupAddrSE", "групповой адрес", [](const TRimLK& a) { return a.GetGroupAddress(); },
           [](TRimLK& a, int64_t v) { a.SetGroupAddress(static_cast<uint8_t>(v)); }),
      byte("RimRetrAdrSE", "адрес ретранслятора", [](const TRimLK& a) { return a.GetRetranslatorAddress(); },
           [](TRimLK& a, int64_t v) { a.SetRetranslatorAddress(static_cast<uint8_t>(v)); }),
      Bind<TRimLK>(Field("RimDataTypeRG", K::Radio, "Тип данных", 0, 0, {"мгновенные", "расчетные"}),
                   [](const TRimLK& a) { return a.GetDataType(); },
                   [](TRimLK& a, int64_t v) { a.SetDataType(static_cast<int>(v)); }),
      Bind<TRimLK>(Field("RimPhaseRG", K::Radio, "Фаза", 0, 0, {"Сумма", "Фаза A", "Фаза B", "Фаза C"}),
                   [](const TRimLK& a) { return a.GetPhase(); },
                   [](TRimLK& a, int64_t v) { a.SetPhase(static_cast<int>(v)); }),
      byte("RimConvAdrSE", "адрес конвертера", [](const TRimLK& a) { return a.GetConverterAddress(); },
           [](TRimLK& a, int64_t v) { a.SetConverterAddress(static_cast<uint8_t>(v)); }),
  };
  return d;
}

TPageDesc MakeRIM_MKS() {
  TPageDesc d;
  d.Name = "RIM_MKS";
  // 16777215 is 2^24 - 1, the greatest number three bytes hold.
  TPageField address = AddressField(Field("RIMAdrSE", K::Spin, "Сетевой адрес", 0, 16777215));
  // Set after AddressField has returned the finished field, so this value is final whatever the
  // helper chose.
  address.Repaint = false;
  TPageField password = Text<TRIM_MKS>(Field("RIMPassE", K::Edit, "Пароль (hex)"),
                                       [](const TRIM_MKS& a) { return a.GetPassword(); },
                                       [](TRIM_MKS& a, const std::string& t) { return a.SetPassword(t); });
  // The adapter takes this password as a text, unlike the one in MakeRIM, which is converted to a
  // number; twelve hexadecimal characters make six bytes.
  password.MaxLength = 12;
  password.Rule = TTextRule::Hex;
  // The captions come from the RimMksValueTypeTexts table and the entry number is stored as the
  // value type, so reordering that table changes what a stored number shows as.
  std::vector<std::string> kinds(std::begin(RimMksValueTypeTexts), std::end(RimMksValueTypeTexts));
  // Phase entry 0 is A here, with no entry for the sum as in MakeRIM. The tariff spin starts at 1
  // and its number is passed on without a shift, together with SetTariff's own result.
  d.Fields = {
      address,
      password,
      Bind<TRIM_MKS>(Field("RIMTypeSE", K::Spin, "Код типа", 0, 255), [](const TRIM_MKS& a) { return a.GetTypeCode(); },
                     [](TRIM_MKS& a, int64_t v) { a.SetTypeCode(static_cast<uint8_t>(v)); }),
      Bind<TRIM_MKS>(Field("RIMTariffSE", K::Spin, "номер тарифа", 1, 8), [](const TRIM_MKS& a) { return a.GetTariff(); },
                     [](TRIM_MKS& a, int64_t v) { return a.SetTariff(static_cast<int>(v)); }),
      Bind<TRIM_MKS>(Field("RIMValTypeCB", K::Combo, "тип показаний", 0, 0, kinds),
                     [](const TRIM_MKS& a) { return a.GetValueType(); },
                     [](TRIM_MKS& a, int64_t v) { a.SetValueType(static_cast<int>(v)); }),
      Bind<TRIM_MKS>(Columns(Field("RIM_MKSPhaseRG", K::Radio, "Фаза", 0, 0, {"A", "B", "C"}), 3),
                     [](const TRIM_MKS& a) { return a.GetPhase(); },
                     [](TRIM_MKS& a, int64_t v) { a.SetPhase(static_cast<int>(v)); }),
  };
  return d;
}

// Used by the clock checkbox of both MakeCE208 and MakeCE68, so an edit changes the hint on two
// pages.
constexpr const char* kShortReadHint =
    "Использовать таймер регистратора при проверке наличия новых данных\nдля версий ПО от XX.16Q";

// The address and password edits here have no Validate of their own. Their setters turn a text
// that does not parse into 0, whereas a HexText field refuses it and keeps the stored value.
TPageDesc MakeCE208() {
  TPageDesc d;
  d.Name = "CE208";
  d.Changes = {{.Codes = {177, 179, 180, 181, 182}, .Disabled = NetAddr}};
  TPageField address = Field("CE208NetAdrEdit", K::Edit, "сетевой адрес (HEX)");
  address.MaxLength = 12;
  address.Rule = TTextRule::Hex;
  address.Repaint = true;
  // Shows all twelve digits, leading zeros included: 0x1A2B appears as "000000001A2B".
  address.Get = [](const TAdapter& a) {
    const TCE208Base* t = As<TCE208Base>(a);
    return TFieldValue{0, t ? HexDigits(t->GetNetAddress(), 12) : std::string()};
  };
  // A text that is not a hexadecimal number stores 0.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (TCE208Base* t = As<TCE208Base>(a)) {
      uint64_t n = 0;
      // The reset is needed because HexNumber can leave leading digits behind when it fails:
      // without it "12G" would store 0x12.
      if (!HexNumber(v.Text, n)) n = 0;
      t->SetNetAddress(n);
      // Comes after the store, so the caption is refreshed with the new address already in place.
      t->UpdateCaption();
    }
    return true;
  };
  TPageField password = Field("CE208PwdEdit", K::Edit, "пароль (HEX)");
  password.MaxLength = 6;
  password.Rule = TTextRule::Hex;
  password.Get = [](const TAdapter& a) {
    const TCE208Base* t = As<TCE208Base>(a);
    return TFieldValue{0, t ? HexDigits(t->GetPassword(), 6) : std::string()};
  };
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    if (TCE208Base* t = As<TCE208Base>(a)) {
      uint64_t n = 0;
      // The same rule as for the address: a text that does not parse gives 0. With at most six
      // digits typed the number stays within FFFFFF, so the cast below loses nothing.
      if (!HexNumber(v.Text, n)) n = 0;
      t->SetPassword(static_cast<uint32_t>(n));
    }
    return true;
  };
  // The captions "0", "1" and "2" equal their entry numbers, so the entry is the level and needs
  // no shift.
  TPageField level = Bind<TCE208Base>(Field("CE208PwdLevelCB", K::Combo, "уровень пароля:", 0, 0, {"0", "1", "2"}),
                                      [](const TCE208Base& a) { return a.GetPasswordLevel(); },
                                      [](TCE208Base& a, int64_t v) { a.SetPasswordLevel(static_cast<int>(v)); });
  level.Hint = "Для счётчиков, МАК которых начинается с 1 и 2 - уровень 2,\nс 3 - уровень 0.\nДля версии 2.1.1 - уровень 0.";
  TPageField shortRead = Bind<TCE208Month>(Field("CE208ShortReadCB", K::Check, "по часам регистратора"),
                                           [](const TCE208Month& a) { return a.GetShortRead(); },
                                           [](TCE208Month& a, int64_t v) { a.SetShortRead(v != 0); });
  shortRead.Hint = kShortReadHint;
  // Makes an edit apply to every selected adapter; the other fields of this page keep the default
  // target.
  shortRead.Target = TFieldTarget::AllSelected;
  d.Fields = {
      address,
      password,
      level,
      Bind<TCE208Log>(Field("CE208LogTypeCB", K::Combo, "тип журнала", 0, 0,
                            {"превышение лимита мощности", "интервал небаланса токов", "срабатьвание реле"}),
                      [](const TCE208Log& a) { return a.GetLogType(); },
                      [](TCE208Log& a, int64_t v) { a.SetLogType(static_cast<int>(v)); }),
      Bind<TCE208Base>(Field("CE208RecLimitCB", K::Check, "ограничение количества записей"),
                       [](const TCE208Base& a) { return a.GetRecordLimit(); },
                       [](TCE208Base& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      shortRead,
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // Visibility goes by type code while the fields are bound by class, so the two have to agree
    // when a type is added. Type 181 shows both the record limit and the clock box, 180 only the
    // clock box, and 177 none of the three.
    const int code = a.TypeCode();
    if (code != 179) e.Hidden.push_back("CE208LogTypeCB");
    if (code != 181 && code != 182) e.Hidden.push_back("CE208RecLimitCB");
    if (code != 180 && code != 181) e.Hidden.push_back("CE208ShortReadCB");
    return e;
  };
  return d;
}

// All three fields are bound to TNevaMTBase. The password and the flag for sending it are separate
// settings: the checkbox calls SetSendPassword alone and passes no password.
TPageDesc MakeNeva() {
  TPageDesc d;
  d.Name = "Neva";
  TPageField serial = Text<TNevaMTBase>(Field("NevaSNEdit", K::Edit, "Серийный номер"),
                                        [](const TNevaMTBase& a) { return a.GetSerialNumber(); },
                                        [](TNevaMTBase& a, const std::string& t) { return a.SetSerialNumber(t); });
  serial.Repaint = true;
  d.Fields = {
      serial,
      Text<TNevaMTBase>(Field("NevaPWDEdit", K::Edit, "Пароль"), [](const TNevaMTBase& a) { return a.GetPassword(); },
                        [](TNevaMTBase& a, const std::string& t) { return a.SetPassword(t); }),
      Bind<TNevaMTBase>(Field("NevaPWDCB", K::Check, "передавать пароль"),
                        [](const TNevaMTBase& a) { return a.GetSendPassword(); },
                        [](TNevaMTBase& a, int64_t v) { a.SetSendPassword(v != 0); }),
  };
  return d;
}

TPageDesc MakeArbitrT() {
  TPageDesc d;
  d.Name = "ArbitrT";
  d.Changes = {{.Codes = {200}, .Disabled = NetAddr}};
  TPageField id = AddressField(FullRange("ArbitrTIDSE", K::Spin, "идентификатор", 4));
  TPageField password = Text<TArbitrT>(Field("ArbitrTPwdE", K::Edit, "пароль (HEX)"),
                                       [](const TArbitrT& a) { return a.GetPassword(); },
                                       [](TArbitrT& a, const std::string& t) { return a.SetPassword(t); });
  password.MaxLength = 16;
  password.Rule = TTextRule::Hex;
  // Both radios store the entry number counted from 0, so access level "1" goes to the adapter as
  // 0 and "2" as 1. MakeOtan, by contrast, shifts its levels by 1.
  d.Fields = {
      Bind<TArbitrT>(Field("ArbitrTIDTypeRG", K::Radio, "тип идентификатора", 0, 0, {"серийный номер", "системный номер"}),
                     [](const TArbitrT& a) { return a.GetIdType(); },
                     [](TArbitrT& a, int64_t v) { a.SetIdType(static_cast<uint8_t>(v)); }),
      id,
      Bind<TArbitrT>(Field("ArbitrTPwdLevelRG", K::Radio, "уровень доступа", 0, 0, {"1", "2"}),
                     [](const TArbitrT& a) { return a.GetAccessLevel(); },
                     [](TArbitrT& a, int64_t v) { a.SetAccessLevel(static_cast<uint8_t>(v)); }),
      password,
  };
  return d;
}

// Serves TKVR_U and TCE2726 with one address and one password field. The password accessors are
// reached through the concrete class, so Get and Set each test for both, and a further class has
// to be added to each of them.
TPageDesc MakeKVR_U_CE272x() {
  TPageDesc d;
  d.Name = "KVR_U_CE272x";
  d.Changes = {{.Codes = {255, 256, 257}, .Disabled = NetAddr}};
  // Kept in four bytes: a 64-bit edit shows whatever they hold.
  TPageField address = AddressField(Field("KVRuAdrSE", K::Int64Spin, "Адрес:", 0, 2147483647));
  // Only the two classes of this page are written; for any other adapter the call changes nothing
  // and still returns true.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (As<TKVR_U>(a) || As<TCE2726>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  // The upper limit needs a 64-bit number, as 4294967295 does not fit a signed 32-bit one; the
  // setters cast it back to uint32_t.
  TPageField password = Field("KVRuPwdRSE", K::HexSpin, "Пароль (Hex):", 0, 4294967295LL);
  password.Get = [](const TAdapter& a) {
    if (const TKVR_U* k = As<TKVR_U>(a)) return TFieldValue{k->GetPassword(), {}};
    if (const TCE2726* c = As<TCE2726>(a)) return TFieldValue{c->GetPassword(), {}};
    return TFieldValue{};
  };
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    if (TKVR_U* k = As<TKVR_U>(a)) k->SetPassword(static_cast<uint32_t>(v.Number));
    if (TCE2726* c = As<TCE2726>(a)) c->SetPassword(static_cast<uint32_t>(v.Number));
    return true;
  };
  // Entry 1 is correction, so v == 1 is the flag itself. The field is bound to TCE2726, and Layout
  // hides it for a TKVR_U.
  TPageField time = Bind<TCE2726>(Field("CE272xSetTime", K::Radio, "Способ синхронизации", 0, 0, {"установка", "коррекция"}),
                                  [](const TCE2726& a) { return a.GetTimeCorrection(); },
                                  [](TCE2726& a, int64_t v) { a.SetTimeCorrection(v == 1); });
  d.Fields = {address, password, time};
  // Both branches give a range, so moving from a TKVR_U to another meter widens the limit from
  // 65535 back to 2147483647.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (As<TKVR_U>(a)) {
      e.Ranges.emplace_back("KVRuAdrSE", std::pair<int64_t, int64_t>{0, 65535});
      e.Hidden.push_back("CE272xSetTime");
    } else {
      e.Ranges.emplace_back("KVRuAdrSE", std::pair<int64_t, int64_t>{0, 2147483647});
    }
    return e;
  };
  return d;
}

// The password is common to TEMPS_X_4XXX1Adapter and TEMPS_D210S4Adapter, while the identifier and
// the radio modem settings are bound to the second alone. Layout hides or disables those where
// they do not apply.
TPageDesc MakeEMPS() {
  TPageDesc d;
  d.Name = "EMPS D210S4";
  d.Changes = {{.Codes = {67}, .Disabled = NetAddr | FrameFormat, .NetAddrShown = 0, .FrameFormatShown = 0}};
  TPageField id = Text<TEMPS_D210S4Adapter>(Field("EMPSIDEdit", K::Edit, "Идентификатор (до 8 знаков)"),
                                            [](const TEMPS_D210S4Adapter& a) { return a.GetIdentifier(); },
                                            [](TEMPS_D210S4Adapter& a, const std::string& t) { return a.SetIdentifier(t); });
  id.MaxLength = 8;
  id.Repaint = true;
  // Replaces the getter supplied for the field above in order to fill the third member of the
  // value, a mark that the stored length is out of range.
  id.Get = [](const TAdapter& a) {
    const auto* t = As<TEMPS_D210S4Adapter>(a);
    if (!t) return TFieldValue{};
    // The first byte holds the identifier's length, 0..8, as two decimal digits.
    const std::string length = a.GetSettingsDigits(0, 2);
    // Comparing texts works because both sides have two characters: "05" lies between "00" and
    // "08", while "09" or "12" sets the mark. The identifier is handed over in either case.
    return TFieldValue{0, t->GetIdentifier(), length < "00" || length > "08"};
  };
  TPageField password = Field("EMPSPwdEdit", K::Edit, "Пароль (ровно 8 знаков)");
  password.MaxLength = 8;
  password.Get = [](const TAdapter& a) {
    if (const auto* x = As<TEMPS_X_4XXX1Adapter>(a)) return TFieldValue{0, x->GetPassword()};
    if (const auto* e = As<TEMPS_D210S4Adapter>(a)) return TFieldValue{0, e->GetPassword()};
    return TFieldValue{};
  };
  // Returns the setter's own result, so the adapter decides about the text. An adapter of neither
  // class stores nothing and reports true.
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* x = As<TEMPS_X_4XXX1Adapter>(a)) return x->SetPassword(v.Text);
    if (auto* e = As<TEMPS_D210S4Adapter>(a)) return e->SetPassword(v.Text);
    return true;
  };
  // Stored as typed all the same; the message only warns.
  password.LeaveCheck = [](const TFieldValue& v) {
    return v.Text.size() == 8 ? std::string() : std::string("Пароль должен содержать 8 знаков");
  };
  d.Fields = {
      id,
      password,
      Bind<TEMPS_D210S4Adapter>(Field("MPSuseradioCB", K::Check, "Использовать радиомодем"),
                                [](const TEMPS_D210S4Adapter& a) { return a.GetUseRadioModem(); },
                                [](TEMPS_D210S4Adapter& a, int64_t v) { a.SetUseRadioModem(v != 0); }),
      Bind<TEMPS_D210S4Adapter>(Field("MPSModemAdrSE", K::Spin, "Адрес модема", 0, 254),
                                [](const TEMPS_D210S4Adapter& a) { return a.GetModemAddress(); },
                                [](TEMPS_D210S4Adapter& a, int64_t v) { a.SetModemAddress(static_cast<uint8_t>(v)); }),
      Bind<TEMPS_D210S4Adapter>(Field("MPSMarNumSE", K::Spin, "Номер маршрута", 0, 254),
                                [](const TEMPS_D210S4Adapter& a) { return a.GetRouteNumber(); },
                                [](TEMPS_D210S4Adapter& a, int64_t v) { a.SetRouteNumber(static_cast<uint8_t>(v)); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const auto* emps = As<TEMPS_D210S4Adapter>(a);
    if (a.TypeCode() != 67) e.Hidden.push_back("EMPSIDEdit");
    // The EMPS X types have no radio modem settings: their box stores nothing.
    if (!emps) e.Disabled.push_back("MPSuseradioCB");
    // The null test has to come first: the short circuit keeps GetUseRadioModem from being called
    // through a null pointer. With the modem switched off its address and route are disabled, but
    // the checkbox itself stays usable so that it can be switched on again.
    if (!emps || !emps->GetUseRadioModem()) e.Disabled.insert(e.Disabled.end(), {"MPSModemAdrSE", "MPSMarNumSE"});
    return e;
  };
  return d;
}

// A decimal number of at most 19 digits; false for anything else.
bool DecimalNumber(const std::string& Text, uint64_t& Value) {
  // Follows the same pattern as HexNumber with base 10: no sign, no blanks, no tail, and a number
  // beyond 64 bits fails. "0012" gives 12, while "12a" fails yet leaves 12 in Value.
  if (Text.empty()) return false;
  const char* end = Text.data() + Text.size();
  auto [p, ec] = std::from_chars(Text.data(), end, Value, 10);
  return ec == std::errc() && p == end;
}

// Both text fields take an empty text as no change: Validate accepts it, and Set finds no number
// in it and leaves the stored value alone.
TPageDesc MakeMS1000() {
  TPageDesc d;
  d.Name = "MS1000";
  d.Changes = {{.Codes = {106}, .Disabled = NetAddr, .NetAddrShown = 0}};
  // An empty text writes nothing; a text that is no number is refused with the rule.
  TPageField id = Field("MS1000IDE", K::Edit, "Идентификатор");
  id.MaxLength = 12;
  id.Rule = TTextRule::Decimal;
  id.Repaint = true;
  id.Get = [](const TAdapter& a) {
    const TMS1000* t = As<TMS1000>(a);
    if (!t) return TFieldValue{};
    // Twelve packed decimal digits from the first byte.
    const std::string digits = a.GetSettingsDigits(0, 12);
    // The raw digits are checked because the converted number alone cannot tell that a stored
    // digit was not decimal. "000000001234" passes and a stored 1234 is shown without its leading
    // zeros; a character outside 0..9 sets the mark, and the number is shown all the same.
    const bool isNumber = std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    return TFieldValue{0, std::to_string(t->GetIdentifier()), !isNumber};
  };
  id.Validate = [](const TAdapter&, const TFieldValue& v) {
    uint64_t n = 0;
    return v.Text.empty() || DecimalNumber(v.Text, n) ? std::string() : std::string(kBadChar);
  };
  id.Set = [](TAdapter& a, const TFieldValue& v) {
    TMS1000* t = As<TMS1000>(a);
    uint64_t n = 0;
    // An adapter of another class and a text without a number end here alike, with nothing
    // written. Otherwise the adapter's own result is returned.
    if (!t || !DecimalNumber(v.Text, n)) return true;
    return t->SetIdentifier(n);
  };
  TPageField password = HexText<TMS1000>(Field("MS1000PWE", K::Edit, "Пароль (HEX)"), 12,
                                         [](const TMS1000& a) { return a.GetPassword(); },
                                         [](TMS1000& a, uint64_t v) { a.SetPassword(v); });
  // At least 12 digits are shown, but up to 16 may be typed, the full width of a 64-bit number.
  password.MaxLength = 16;
  // Replaces the check HexText installed, which would refuse an empty text. The setter from
  // HexText stays in place and skips an empty text, so the password is kept.
  password.Validate = [](const TAdapter&, const TFieldValue& v) {
    uint64_t n = 0;
    return v.Text.empty() || HexNumber(v.Text, n) ? std::string() : std::string(kBadChar);
  };
  d.Fields = {
      id,
      password,
      Bind<TMS1000>(Field("MS1000PWCB", K::Check, "пароль на запись"),
                    [](const TMS1000& a) { return a.GetUseWritePassword(); },
                    [](TMS1000& a, int64_t v) { a.SetUseWritePassword(v != 0); }),
      Bind<TMS1000>(Field("MS1000CPCB", K::Check, "закрытый пароль"),
                    [](const TMS1000& a) { return a.GetClosedPassword(); },
                    [](TMS1000& a, int64_t v) { a.SetClosedPassword(v != 0); }),
  };
  return d;
}

// One password edit serves TMirC03Base, TPuma103 and TMilur104. Two level radios stand beside it
// with different captions and classes, and Layout shows at most one of them, since their type
// codes do not overlap.
TPageDesc MakeMir() {
  TPageDesc d;
  d.Name = "Mir";
  TPageField password = Field("MirPwdEdit", K::Edit, "Пароль (hex):");
  password.MaxLength = 16;
  password.Rule = TTextRule::Hex;
  password.Get = [](const TAdapter& a) {
    if (const auto* m = As<TMirC03Base>(a)) return TFieldValue{0, m->GetPassword()};
    if (const auto* p = As<TPuma103>(a)) return TFieldValue{0, p->GetPassword()};
    if (const auto* l = As<TMilur104>(a)) return TFieldValue{0, l->GetPassword()};
    return TFieldValue{};
  };
  // Only tests that the text is a hexadecimal number; the parsed number is dropped, and Set gives
  // the adapter the text itself. An empty text is refused here, unlike on the MS1000 page.
  password.Validate = [](const TAdapter&, const TFieldValue& v) {
    uint64_t n = 0;
    return HexNumber(v.Text, n) ? std::string() : std::string(kBadChar);
  };
  password.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* m = As<TMirC03Base>(a)) return m->SetPassword(v.Text);
    if (auto* p = As<TPuma103>(a)) return p->SetPassword(v.Text);
    if (auto* l = As<TMilur104>(a)) return l->SetPassword(v.Text);
    return true;
  };
  // Both radios store the entry number counted from 0, so "1" in the first and "пользователь" in
  // the second are each stored as 0.
  d.Fields = {
      password,
      Bind<TMirC03Base>(Field("MirPwdLvlRG", K::Radio, "Уровень пароля", 0, 0, {"1", "2"}),
                        [](const TMirC03Base& a) { return a.GetPasswordLevel(); },
                        [](TMirC03Base& a, int64_t v) { a.SetPasswordLevel(static_cast<uint8_t>(v)); }),
      Bind<TMilur104>(Field("MilurPassLevelRG", K::Radio, "Уровень пароля", 0, 0, {"пользователь", "администратор", "разработчик"}),
                      [](const TMilur104& a) { return a.GetPasswordLevel(); },
                      [](TMilur104& a, int64_t v) { a.SetPasswordLevel(static_cast<uint8_t>(v)); }),
      Bind<TMilur104Srezy>(Field("Milur104RecLimCB", K::Check, "ограничение количества записей"),
                           [](const TMilur104Srezy& a) { return a.GetRecordLimit(); },
                           [](TMilur104Srezy& a, int64_t v) { a.SetRecordLimit(v != 0); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // Types 140 and 141 get the two-level radio and a password of up to 16 characters; the rest
    // get 12. The three-level radio is for 199 and 201..203, which leaves out 200, a code listed
    // by MakeArbitrT. Type 203 alone also shows the record limit.
    const int code = a.TypeCode();
    if (code != 140 && code != 141) e.Hidden.push_back("MirPwdLvlRG");
    if (code != 199 && (code < 201 || code > 203)) e.Hidden.push_back("MilurPassLevelRG");
    if (code != 203) e.Hidden.push_back("Milur104RecLimCB");
    e.Lengths.emplace_back("MirPwdEdit", code == 140 || code == 141 ? 16 : 12);
    return e;
  };
  return d;
}

TPageDesc MakeOtan() {
  TPageDesc d;
  d.Name = "Otan";
  TPageField length = Bind<TOtan>(Field("OtanReqLenSE", K::Spin, "длина запроса (чётное)", 2, 248),
                                  [](const TOtan& a) { return a.GetRequestLength(); },
                                  [](TOtan& a, int64_t v) { return a.SetRequestLength(static_cast<int>(v)); });
  // An odd length is stored even: the edit shows what is stored.
  length.After = [](const TAdapter& a, const TFieldValue&) {
    TPageEffects e;
    if (const TOtan* t = As<TOtan>(a)) e.Shown.emplace_back("OtanReqLenSE", TFieldValue{t->GetRequestLength(), {}});
    return e;
  };
  // Levels run from 1 in the adapter and entries from 0 in the radio: level 3 shows as entry 2,
  // and entry 2 is stored as 3. The getter and the setter must keep the same shift.
  d.Fields = {
      Text<TOtan>(Field("OtanPasswEdit", K::Edit, "пароль"), [](const TOtan& a) { return a.GetPassword(); },
                  [](TOtan& a, const std::string& t) { return a.SetPassword(t); }),
      Bind<TOtan>(Columns(Field("OtanAccLevelRG", K::Radio, "Уровень доступа", 0, 0, {"1", "2", "3"}), 3),
                  [](const TOtan& a) { return a.GetAccessLevel() - 1; },
                  [](TOtan& a, int64_t v) { a.SetAccessLevel(static_cast<uint8_t>(v + 1)); }),
      Field("OtanNoteLabel", K::Label, "для коррекции времени требуется уровень доступа 2 или 3"),
      length,
  };
  return d;
}

bool CodeIn(int Code, std::initializer_list<std::pair<int, int>> Ranges) {
  // Both ends belong to a range, so a single code is written as a pair such as {23, 23}.
  for (auto [from, to] : Ranges)
    if (Code >= from && Code <= to) return true;
  return false;
}

// One field list covers several adapter classes. The serial number and the password stay visible
// for every type, and Layout switches the rest by type code, so the class a field is bound to and
// the codes that show it have to agree.
TPageDesc MakeCE68() {
  TPageDesc d;
  d.Name = "СЕ68**";
  d.Changes = {{.Codes = {14, 15, 16, 23, 93, 94, 95, 96, 97, 142, 143, 144, 145, 146, 147, 160, 178, 183, 184, 185, 186,
                          192, 193, 194, 195, 196, 197, 198, 239, 240, 241},
                .Disabled = NetAddr}};
  TPageField serial = Text<TC6823Adapter>(Field("CESerNumEdit", K::Edit, "Сетевой номер:"),
                                          [](const TC6823Adapter& a) { return a.GetSerialNumber(); },
                                          [](TC6823Adapter& a, const std::string& t) { return a.SetSerialNumber(t); });
  serial.MaxLength = 8;
  serial.Repaint = true;
  // Cut or padded to the type's length by each adapter, in every selected one.
  TPageField password = Text<TC6823Adapter>(Field("CEPasswordEdit", K::Edit, "Пароль:"),
                                            [](const TC6823Adapter& a) { return a.GetPassword(); },
                                            [](TC6823Adapter& a, const std::string& t) { return a.SetPassword(t); });
  password.Target = TFieldTarget::AllSelected;
  // The flag means correction, but correction is entry 0, so both lambdas invert: a set flag shows
  // entry 0, and choosing entry 1 clears it.
  TPageField time = Bind<TC6823Adapter>(Field("CESetTime", K::Radio, "Время", 0, 0, {"коррекция", "установка"}),
                                        [](const TC6823Adapter& a) { return a.GetTimeCorrection() ? 0 : 1; },
                                        [](TC6823Adapter& a, int64_t v) { a.SetTimeCorrection(v == 0); });
  time.Target = TFieldTarget::AllSelected;
  time.FollowsClockSync = true;
  // Fixes the class and the kind of field for the checkboxes of TCE30X_Base, leaving only the
  // name, caption and accessors to each use.
  auto option = [](const char* name, const char* caption, auto get, auto set) {
    return Bind<TCE30X_Base>(Field(name, K::Check, caption), get, set);
  };
  // Kept in a variable of its own because the hint has to be added before it goes into the list.
  // Its target is left at the default, unlike that of the similar box in MakeCE208.
  TPageField shortRead = option("CE30XShortReadCB", "по часам регистратора",
                                [](const TCE30X_Base& a) { return a.GetShortRead(); },
                                [](TCE30X_Base& a, int64_t v) { a.SetShortRead(v != 0); });
  shortRead.Hint = kShortReadHint;
  // CE30XKeepVoidCB follows its caption and not its name: a tick turns skipping of empty records
  // on. The channel is shown from 1 and stored from 0, so 1 becomes 0 and 16 becomes 15. Entry 1
  // of the direction radio sets the two-direction flag.
  d.Fields = {
      serial,
      password,
      time,
      option("CEPasswordSendCB", "передача пароля при чтении данных", [](const TCE30X_Base& a) { return a.GetPasswordSend(); },
             [](TCE30X_Base& a, int64_t v) { a.SetPasswordSend(v != 0); }),
      Bind<TC6823Adapter>(Field("CEDirectionsRG", K::Radio, "Направления", 0, 0, {"1", "2"}),
                          [](const TC6823Adapter& a) { return a.GetTwoDirections(); },
                          [](TC6823Adapter& a, int64_t v) { a.SetTwoDirections(v == 1); }),
      option("CE30XSkipDatesCB", "пропускать чтение массива дат", [](const TCE30X_Base& a) { return a.GetSkipDates(); },
             [](TCE30X_Base& a, int64_t v) { a.SetSkipDates(v != 0); }),
      option("CE303HHRecLimitCB", "ограничение количества записей", [](const TCE30X_Base& a) { return a.GetRecordLimit(); },
             [](TCE30X_Base& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      option("CE30XKeepVoidCB", "не сохранять пустые  записи", [](const TCE30X_Base& a) { return a.GetSkipEmptyRecords(); },
             [](TCE30X_Base& a, int64_t v) { a.SetSkipEmptyRecords(v != 0); }),
      Bind<TCE30XLog>(Field("CE30XLogTypeCB", K::Combo, "Тип журнала", 0, 0,
                            {"Журнал программирования счетчика", "Журнал фиксации отказов в доступе",
                             "Журнал событий GSM модуля", "Журнал состояния фаз счетчика",
                             "Журнал отклонения напряжений фаз счетчика",
                             "Журнал 1 фиксации вскрытий электронной пломбы",
                             "Журнал 2 фиксации вскрытий электронной пломбы",
                             "Журнал фиксации событий коррекции времени",
                             "Журнал фиксации событий управления и сигнализации",
                             "Журнал наступления событий и состояния счетчика"}),
                      [](const TCE30XLog& a) { return a.GetLogType(); },
                      [](TCE30XLog& a, int64_t v) { a.SetLogType(static_cast<uint8_t>(v)); }),
      Bind<TCE304Arch_Base>(Field("CE304CanalSE", K::Spin, "Номер канала:", 1, 16),
                            [](const TCE304Arch_Base& a) { return a.GetChannel() + 1; },
                            [](TCE304Arch_Base& a, int64_t v) { a.SetChannel(static_cast<uint8_t>(v - 1)); }),
      shortRead,
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const int c = a.TypeCode();
    // Adds a field to the hidden list unless the condition holds. A name that is not passed
    // through it stays visible, as the serial number and the password do.
    auto hideUnless = [&](const char* name, bool shown) {
      if (!shown) e.Hidden.push_back(name);
    };
    // For type 186 the time, password sending, record limit, empty records and channel fields
    // stay, and the other four are hidden. Type 14 matches none of the ranges and is left with the
    // serial number and the password.
    hideUnless("CESetTime", CodeIn(c, {{15, 16}, {93, 97}, {142, 147}, {178, 178}, {183, 186}, {192, 198}, {239, 241}}));
    hideUnless("CEPasswordSendCB", CodeIn(c, {{93, 97}, {142, 147}, {178, 178}, {183, 186}, {239, 241}}));
    hideUnless("CEDirectionsRG", CodeIn(c, {{15, 16}, {23, 23}, {93, 93}, {97, 97}, {142, 147}, {178, 178}}));
    hideUnless("CE30XSkipDatesCB", CodeIn(c, {{142, 147}, {240, 241}}));
    hideUnless("CE303HHRecLimitCB", CodeIn(c, {{143, 143}, {146, 146}, {186, 186}}));
    hideUnless("CE30XKeepVoidCB", CodeIn(c, {{143, 143}, {146, 146}, {186, 186}}));
    hideUnless("CE30XLogTypeCB", c == 183);
    hideUnless("CE304CanalSE", CodeIn(c, {{184, 186}}));
    hideUnless("CE30XShortReadCB", CodeIn(c, {{195, 198}}));
    // Type 186 counts profiles 1..16, while the others count channels 1..6. Both branches set
    // caption and range, so the field is put back when the adapter changes from 186 to 184 or 185.
    if (c == 186) {
      e.Captions.emplace_back("CE304CanalSE", "Номер профиля:");
      e.Ranges.emplace_back("CE304CanalSE", std::pair<int64_t, int64_t>{1, 16});
    } else {
      e.Captions.emplace_back("CE304CanalSE", "Номер канала:");
      e.Ranges.emplace_back("CE304CanalSE", std::pair<int64_t, int64_t>{1, 6});
    }
    return e;
  };
  return d;
}

}  // namespace

// Builds the pages on the first call and keeps them until the program ends, so the reference stays
// valid and later calls return the same list. The language makes this initialization happen once
// even if several threads call together. The callbacks store no adapter but receive it as an
// argument, which lets one list serve them all. A new page has to be added here to be returned.
const std::vector<TPageDesc>& CEPages() {
  static const std::vector<TPageDesc> pages = {
      MakeCE6827M1(), MakeEE8005(), MakeGranElectro(), MakeIskra(), MakeCEEO(),   MakeCEA(),
      MakeRIM(),      MakeRIM_MKS(), MakeCE208(),      MakeNeva(),  MakeArbitrT(), MakeKVR_U_CE272x(),
      MakeEMPS(),     MakeMS1000(),  MakeMir(),        MakeOtan(),
      MakeCE68(),     MakeSAE1(),    MakeCE102(),
  };
  return pages;
}
