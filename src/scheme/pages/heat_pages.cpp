// The settings pages of the heat, flow and water meters and instruments.
#include <charconv>
#include <cstdio>

#include "adapters/adapter_classes.h"
#include "adapters/elf_adapters.h"
#include "adapters/magika_adapters.h"
#include "adapters/mbus_heat_adapters.h"
#include "adapters/pulsar_adapters.h"
#include "adapters/stu1_adapters.h"
#include "adapters/at_wmbus_adapters.h"
#include "adapters/analyser_adapters.h"
#include "adapters/sf_upc_adapters.h"
#include "adapters/tv7_adapters.h"
#include "adapters/us800_adapters.h"
#include "adapters/vg1_adapters.h"
#include "adapters/vist_modbus_adapters.h"
#include "adapters/vitotronic_adapters.h"
#include "adapters/vte_adapters.h"
#include "adapters/vzljot_adapters.h"
#include "adapters/zhr_adapters.h"
#include "scheme/pages/family_pages.h"
#include "scheme/pages/page_fields.h"

namespace page_fields {

// Formats with a fixed number of decimals: 0.5 with Decimals 3 gives "0.500". snprintf takes the
// decimal separator from the current C locale, so the text may hold a comma, which ParseDecimal
// accepts as well. Text longer than the buffer is cut at 63 characters, not overrun.
std::string DecimalText(double Value, int Decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", Decimals, Value);
  return buffer;
}

// Reads a number typed with either a comma or a point. Returns false for empty text, a leading
// space or plus sign, and trailing characters. Callers must check the result before using Value,
// because a partial match has already written it: "1,2,3" stores 1.2 and still returns false.
bool ParseDecimal(const std::string& Text, double& Value) {
  std::string text = Text;
  for (char& c : text)
    if (c == ',') c = '.';
  // from_chars knows only the point and ignores the locale, hence the replacement above on a local
  // copy.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), Value);
  // Comparing end with the end of the text is what rejects input such as "12abc", for which
  // from_chars itself reports success.
  return ec == std::errc() && end == text.data() + text.size();
}

}  // namespace page_fields

namespace {
using namespace page_fields;
using namespace common_control;
using K = TFieldKind;

// The largest number that fits in eight decimal digits, the upper limit for the eight-digit
// addresses and identifiers below.
constexpr int64_t kBcd8Max = 99999999;

// ---------------------------------------------------------------- Dymetic, Pulsar

bool IsSEB2BAddressClass(const TAdapter& A) {
  // Tells whether the SEB2B address field may write to this adapter. The setter asks it first, so
  // an adapter of another class keeps its address.
  return A.InheritsFrom(&TDymetic4412DAdapterClass) || As<TPulsarBase>(A) != nullptr;
}

TPageDesc MakeSEB2B() {
  TPageDesc d;
  d.Name = "SEB2B";
  // For these type codes the common network address and frame format controls are disabled; the
  // address is edited through the page's own field instead.
  d.Changes = {{.Codes = {34, 120, 168, 169, 170, 171, 172, 173, 174, 238, 248, 250},
                .Disabled = NetAddr | FrameFormat,
                .FrameFormatShown = 0}};
  // The Dymetic keeps a 2-byte address, a Pulsar an 8-digit one.
  TPageField address = AddressField(Field("SEB2BNetAddrSpinEdit", K::Spin, "Сетевой номер", 0, kBcd8Max));
  // Three outcomes: an adapter of another class is left alone and the edit still counts as
  // accepted, a value too large for type 34 is refused, and anything else is stored. For example,
  // 70000 returns false for type 34 and leaves the address as it was, while a Pulsar takes it. The
  // check is needed besides the range set in Layout because the field itself is declared with the
  // eight-digit limit.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (!IsSEB2BAddressClass(a)) return true;
    if (a.TypeCode() == 34 && v.Number > 65535) return false;
    a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  TPageField archType = Bind<TPulsarTeploArch>(
      Field("PulsarArchTypeCB", K::Combo, "тип архива", 0, 0, {"часовой", "суточный", "месячный"}),
      [](const TPulsarTeploArch& t) { return t.GetArchiveType(); },
      [](TPulsarTeploArch& t, int64_t v) { return t.SetArchiveType(static_cast<int>(v)); });
  // Choosing an archive type also proposes a matching archive depth. The number is the index of
  // the chosen item: 0 (hourly) gives 1488, 1 (daily) gives 184 and 2 (monthly) gives 60.
  // Reordering the items would therefore break this mapping. For other adapters the effects stay
  // empty.
  archType.After = [](const TAdapter& a, const TFieldValue& v) {
    TPageEffects e;
    if (As<TPulsarTeploArch>(a)) e.Depth = v.Number == 0 ? 1488 : v.Number == 1 ? 184 : 60;
    return e;
  };
  d.Fields = {
      address,
      Bind<TPulsarTeploBase>(Columns(Field("PulsarTeploVerRG", K::Radio, "Версия", 0, 0, {"<3", "=3", ">3"}), 3),
                             [](const TPulsarTeploBase& t) { return t.GetVersion(); },
                             [](TPulsarTeploBase& t, int64_t v) { return t.SetVersion(static_cast<int>(v)); }),
      archType,
      Bind<TPulsarTeploArch>(Field("PulsarArchLimitCB", K::Check, "ограничение количества записей"),
                             [](const TPulsarTeploArch& t) { return t.GetRecordLimit(); },
                             [](TPulsarTeploArch& t, int64_t v) { t.SetRecordLimit(v != 0); }),
  };
  // Fits the page to the type code. Code 250 shows all four fields, 248 shows the address and the
  // version, and the remaining codes show the address alone. Code 34 also has its address range
  // narrowed to two bytes, matching the limit in the address setter.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const int code = a.TypeCode();
    if (code == 34) e.Ranges = {{"SEB2BNetAddrSpinEdit", {0, 65535}}};
    if (code != 248 && code != 250) e.Hidden.push_back("PulsarTeploVerRG");
    if (code != 250) e.Hidden.insert(e.Hidden.end(), {"PulsarArchTypeCB", "PulsarArchLimitCB"});
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- ВЗЛЁТ ТСРВ

// The interface lives in NetAddr: below 32 the RS485 address, else RS232.
TPageDesc MakeVzljetTSRV() {
  TPageDesc d;
  d.Name = "Vzljet TSRV";
  TPageField f = Field("TSRVRadioGroup", K::Radio, "Интерфейс", 0, 0, {"RS232", "RS485"});
  // Derives the choice from the address, as no separate interface setting is read: address 20
  // gives item 1 (RS485), address 255 gives item 0 (RS232).
  f.Get = [](const TAdapter& a) { return TFieldValue{a.NetAddr < 32 ? 1 : 0, {}}; };
  // The choice is stored by the network-address edit (After).
  f.Set = [](TAdapter&, const TFieldValue&) { return true; };
  // Turns the chosen interface into a new address and its upper limit. RS485 gives address 1 with
  // a limit of 31, RS232 gives 255 for both. The two addresses must stay on opposite sides of 32,
  // or Get would read back the other interface. The previous address is not kept: choosing RS232
  // and then RS485 turns address 20 into 1.
  f.After = [](const TAdapter& a, const TFieldValue& v) {
    TPageEffects e;
    if (!a.InheritsFrom(&TVzljotTSRVClass)) return e;
    e.NetAddrMax = v.Number == 1 ? 31 : 255;
    e.NetAddr = v.Number == 1 ? 1 : 255;
    return e;
  };
  d.Fields = {f};
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The same threshold as in Get, so the limit and the radio button agree. With RS232 the
    // address control is disabled, because editing the number there could silently switch the
    // interface.
    const bool rs485 = a.NetAddr < 32;
    e.NetAddrMax = rs485 ? 31 : 255;
    e.NetAddrEnabled = rs485 ? 1 : 0;
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- single-field instruments

TPageDesc MakeTERM() {
  TPageDesc d;
  d.Name = "ТЭРМ";
  TPageField f = AddressField(FullRange("TERMSpinEdit", K::Spin, "Сетевой адрес:", 2));
  // Replaces the setter that came with the field by one that writes to a TTERM02 adapter alone.
  // For other classes the edit is accepted and has no effect.
  f.Set = [](TAdapter& a, const TFieldValue& v) {
    if (a.InheritsFrom(&TTERM02AdapterClass)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  d.Fields = {f};
  return d;
}

TPageDesc MakeVTE() {
  TPageDesc d;
  d.Name = "VTE";
  // The common network address control is disabled for these codes, since the page edits the
  // serial number as the adapter's address.
  d.Changes = {{.Codes = {99, 110, 152, 219, 220, 221}, .Disabled = NetAddr, .NetAddrShown = 0}};
  TPageField serial = AddressField(FullRange("VTESerialSE", K::Spin, "Серийный номер", 2));
  // The serial number is stored as the adapter's address, so whatever else calls SetAddress on
  // this adapter changes the serial number too. Adapters not derived from TVTEBase are skipped
  // without an error.
  serial.Set = [](TAdapter& a, const TFieldValue& v) {
    if (As<TVTEBase>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  d.Fields = {
      Bind<TVTEBase>(FullRange("VTETypeSE", K::Spin, "Тип прибора", 1), [](const TVTEBase& t) { return t.GetDeviceType(); },
                     [](TVTEBase& t, int64_t v) { t.SetDeviceType(static_cast<uint8_t>(v)); }),
      serial,
  };
  return d;
}

TPageDesc MakeUS800() {
  TPageDesc d;
  d.Name = "US800";
  // Uses Decimal where other pages use Bind, because the Bind setters here receive an int64_t,
  // which would lose the fractional part of the weight.
  d.Fields = {Decimal<TUS800>("US800RxSE", "Вес младшей единицы", 3, [](const TUS800& t) { return t.GetUnitWeight(); },
                              [](TUS800& t, double v) { t.SetUnitWeight(v); })};
  return d;
}

TPageDesc MakeTSRV24() {
  TPageDesc d;
  d.Name = "TSRV24";
  // The adapter receives the index of the chosen item, not its caption: "1" is stored as 0 and "3"
  // as 2. Code that reads the system number must expect the zero-based value.
  d.Fields = {Bind<TTSRV024>(Columns(Field("TSRVSysNumRG", K::Radio, "номер тепловой системы", 0, 0, {"1", "2", "3"}), 3),
                             [](const TTSRV024& t) { return t.GetSystemNumber(); },
                             [](TTSRV024& t, int64_t v) { t.SetSystemNumber(static_cast<uint8_t>(v)); })};
  return d;
}

TPageDesc MakeVitotronic() {
  TPageDesc d;
  d.Name = "Vitotronic";
  d.Changes = {{.Codes = {111, 112, 136}, .Disabled = NetAddr}};
  // The item order is the stored value: 0 for "300" and 1 for "KW". New protocols have to be
  // appended, or existing settings would change meaning.
  d.Fields = {Bind<TVitotronicBase>(Field("VitotronicProtokolGB", K::Radio, "Протокол", 0, 0, {"300", "KW"}),
                                    [](const TVitotronicBase& t) { return t.GetProtocol(); },
                                    [](TVitotronicBase& t, int64_t v) { t.SetProtocol(static_cast<int>(v)); })};
  return d;
}

TPageDesc MakeMagika() {
  TPageDesc d;
  d.Name = "Magika";
  d.Changes = {{.Codes = {153}, .Disabled = NetAddr}};
  TPageField f = Field("MagikaSerialE", K::Edit, "Идентификатор");
  f.MaxLength = 8;
  // This field carries text, so the number part of the value stays 0. An adapter that is not a
  // TMagikaD2 shows as empty text.
  f.Get = [](const TAdapter& a) {
    const auto* t = As<TMagikaD2>(a);
    return TFieldValue{0, t ? t->GetIdentifier() : std::string()};
  };
  // Passes on the verdict of SetIdentifier, so an identifier it refuses is reported as a failed
  // edit. For an adapter of another class there is nothing to store and the edit counts as
  // accepted.
  f.Set = [](TAdapter& a, const TFieldValue& v) {
    auto* t = As<TMagikaD2>(a);
    return !t || t->SetIdentifier(v.Text);
  };
  d.Fields = {f};
  return d;
}

TPageDesc MakeMagika232() {
  TPageDesc d;
  d.Name = "Magika232";
  // Unlike the radio and combo fields, this spin field passes the system number itself, 1 to 4,
  // with no index involved.
  d.Fields = {Bind<TMagika232>(Field("MagikaSysNumSE", K::Spin, "Номер системы", 1, 4),
                               [](const TMagika232& t) { return t.GetSystemNumber(); },
                               [](TMagika232& t, int64_t v) { t.SetSystemNumber(static_cast<int>(v)); })};
  // Adds five pipe fields. Names and captions count from 1 while the adapter counts from 0, so
  // "MagikaT1SE" edits pipe tag 0 and "MagikaT5SE" edits tag 4. The lambdas must capture tag by
  // value, because they run long after the loop variable is gone.
  for (int tag = 0; tag < 5; ++tag)
    d.Fields.push_back(Bind<TMagika232>(
        Field("MagikaT" + std::to_string(tag + 1) + "SE", K::Spin, "Труба " + std::to_string(tag + 1), 0, 10),
        [tag](const TMagika232& t) { return t.GetPipeNumber(tag); },
        [tag](TMagika232& t, int64_t v) { t.SetPipeNumber(tag, static_cast<int>(v)); }));
  return d;
}

// ---------------------------------------------------------------- secondary M-Bus addresses

// The identifier and the three codes of a meter reached by its secondary
// address (Elf, SonoSelect, Pulsar STK), named with the page's prefix.
// Editable is false for codes whose page only shows them.
std::vector<TPageField> SecondaryAddressFields(const std::string& Prefix, bool (*Editable)(const TAdapter&)) {
  using T = TMBusSecondaryAddressAdapter;
  // The identifier has to stay first, because the repaint flag below is set by position. The name
  // suffixes are repeated in HideSecondaryPanel and, for the three codes, in
  // SecondaryAddressingBox; renaming one here means renaming it there.
  std::vector<TPageField> fields = {
      Bind<T>(Field(Prefix + "SerialSE", K::Spin, "Идентификатор", 0, kBcd8Max),
              [](const T& t) { return t.GetSerialNumber(); },
              [](T& t, int64_t v) { t.SetSerialNumber(static_cast<uint32_t>(v)); }),
      Bind<T>(Field(Prefix + "ManufCodSE", K::HexSpin, "Код производителя (HEX)", 0, 0xFFFF),
              [](const T& t) { return t.GetManufacturerCode(); },
              [](T& t, int64_t v) { t.SetManufacturerCode(static_cast<int>(v)); }),
      Bind<T>(Field(Prefix + "VersionSE", K::HexSpin, "Версия прибора (HEX)", 0, 0xFF),
              [](const T& t) { return t.GetDeviceVersion(); },
              [](T& t, int64_t v) { t.SetDeviceVersion(static_cast<int>(v)); }),
      Bind<T>(Field(Prefix + "EnvirCodeSE", K::HexSpin, "Код измеряемой среды (HEX)", 0, 0xFF),
              [](const T& t) { return t.GetMediumCode(); }, [](T& t, int64_t v) { t.SetMediumCode(static_cast<int>(v)); }),
  };
  fields[0].Repaint = true;
  // Wraps each setter in a check of Editable. When the page only shows the fields, the edit is
  // dropped but reported as accepted, so no error appears.
  for (TPageField& f : fields) {
    // The old setter is copied before it is replaced. A reference to f.Set inside the new lambda
    // would make it call itself, and would also dangle once the vector is moved.
    auto set = f.Set;
    f.Set = [set, Editable](TAdapter& a, const TFieldValue& v) { return !Editable(a) || set(a, v); };
  }
  return fields;
}

// The secondary-addressing box: ticking it on a meter whose three codes are
// all 0 gives them the "any" values FFFF, FF and FF.
TPageField SecondaryAddressingBox(const std::string& Prefix, std::string Name) {
  using T = TMBusSecondaryAddressAdapter;
  TPageField f = Bind<T>(Field(std::move(Name), K::Check, "вторичная адресация"),
                         [](const T& t) { return t.GetSecondaryAddressing(); },
                         [](T& t, int64_t v) { t.SetSecondaryAddressing(v != 0); });
  f.Repaint = true;
  // Fills in the codes only when the box is being ticked and all three are still 0. With codes 0,
  // 0 and 0 the fields become FFFF, FF and FF; with 0, 1 and 0 nothing changes, so codes already
  // entered survive. Unticking leaves them as they are. Prefix is captured by value because the
  // function has returned by the time this runs.
  f.After = [Prefix](const TAdapter& a, const TFieldValue& v) {
    TPageEffects e;
    const T* t = As<T>(a);
    if (t && v.Number && t->GetManufacturerCode() == 0 && t->GetDeviceVersion() == 0 && t->GetMediumCode() == 0)
      e.Values = {{Prefix + "ManufCodSE", {0xFFFF, {}}}, {Prefix + "VersionSE", {0xFF, {}}}, {Prefix + "EnvirCodeSE", {0xFF, {}}}};
    return e;
  };
  return f;
}

// Hides the four secondary address fields but not the box that controls them, so that the user can
// tick it again.
void HideSecondaryPanel(const std::string& Prefix, TPageEffects& E) {
  for (const char* suffix : {"SerialSE", "ManufCodSE", "VersionSE", "EnvirCodeSE"}) E.Hidden.push_back(Prefix + suffix);
}

TPageDesc MakeElfArch() {
  TPageDesc d;
  d.Name = "ElfArch";
  // Stores the index of the item, 0 or 1. Layout relabels the two items for type 165, but the
  // stored values remain the same.
  TPageField cycle = Bind<TElfCircle12>(Field("ElfArchRG", K::Radio, "Цикл", 0, 0, {"1", "2"}),
                                        [](const TElfCircle12& t) { return t.GetCycle(); },
                                        [](TElfCircle12& t, int64_t v) { t.SetCycle(static_cast<int>(v)); });
  d.Fields = {
      Bind<TElf>(Field("ElfInterfRG", K::Radio, "Интерфейс", 0, 0, {"M-Bus", "RS485"}),
                 [](const TElf& t) { return t.GetMeterInterface(); },
                 [](TElf& t, int64_t v) { t.SetMeterInterface(static_cast<int>(v)); }),
      cycle,
      SecondaryAddressingBox("Elf", "ElfExtAddrCB"),
  };
  // The temporary vector lives until the loop ends, so its fields can be moved out one by one. The
  // secondary address is editable for type 162 alone; for other codes the setters ignore the edit.
  for (TPageField& f : SecondaryAddressFields("Elf", [](const TAdapter& a) { return a.TypeCode() == 162; }))
    d.Fields.push_back(std::move(f));
  d.Fields.push_back(Bind<TElf>(Field("ElfBreakLenSE", K::Spin, "Длительность Break", 0, 65535),
                                [](const TElf& t) { return t.GetBreakLength(); },
                                [](TElf& t, int64_t v) { t.SetBreakLength(static_cast<int>(v)); }));
  d.Fields.push_back(Bind<TElf>(Field("ElfBreakPauseLenSE", K::Spin, "Пауза после Break", 0, 65535),
                                [](const TElf& t) { return t.GetBreakPause(); },
                                [](TElf& t, int64_t v) { t.SetBreakPause(static_cast<int>(v)); }));
  // Works out what is visible from the type code and the interface. The secondary addressing box
  // needs type 162 on M-Bus, and the address fields also need the box ticked. The two Break fields
  // appear with RS485 alone. For example, a type 162 meter switched from M-Bus to RS485 loses the
  // box and the address fields, gains the Break fields and gets its network address control back.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const auto* elf = As<TElf>(a);
    const int code = a.TypeCode();
    const bool rs485 = elf && elf->GetMeterInterface() == 1;
    const bool boxShown = code == 162 && !rs485;
    const bool panel = boxShown && elf->GetSecondaryAddressing();
    if (code != 164 && code != 165) e.Hidden.push_back("ElfArchRG");
    // Type 165 labels its cycles 3 and 4, so cycle value 0 reads "3" there and "1" elsewhere. Both
    // branches set the captions, so that labels from a previously shown adapter do not remain.
    if (code == 165) e.Items = {{"ElfArchRG", {"3", "4"}}};
    else e.Items = {{"ElfArchRG", {"1", "2"}}};
    if (!boxShown) e.Hidden.push_back("ElfExtAddrCB");
    if (!panel) HideSecondaryPanel("Elf", e);
    if (!rs485) e.Hidden.insert(e.Hidden.end(), {"ElfBreakLenSE", "ElfBreakPauseLenSE"});
    // While the secondary address fields are shown, the network address cannot be edited.
    e.NetAddrEnabled = panel ? 0 : 1;
    return e;
  };
  return d;
}

TPageDesc MakeSonoSelect() {
  TPageDesc d;
  d.Name = "SonoSelect";
  d.Fields = {SecondaryAddressingBox("Sono", "SonoExtAddrCB")};
  // Here the codes are editable for every adapter the page is shown for, unlike on the Elf page.
  for (TPageField& f : SecondaryAddressFields("Sono", [](const TAdapter&) { return true; })) d.Fields.push_back(std::move(f));
  // The network address and the secondary address fields replace each other: ticking the box shows
  // the four fields and disables the network address. An adapter without secondary addressing is
  // treated like an unticked box.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const auto* t = As<TMBusSecondaryAddressAdapter>(a);
    const bool panel = t && t->GetSecondaryAddressing();
    if (!panel) HideSecondaryPanel("Sono", e);
    e.NetAddrEnabled = panel ? 0 : 1;
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- ЦВГ

TPageDesc MakeCVG() {
  TPageDesc d;
  d.Name = "CVG";
  d.Changes = {{.Codes = {205, 206, 207}, .Disabled = NetAddr}};
  TPageField conc = FullRange("CVGConcAdrSE", K::Spin, "адрес концентратора", 2);
  // A TCVG1 adapter holds the concentrator's address separately from its own. For any other
  // adapter the concentrator address is the adapter's own address, so that is shown.
  conc.Get = [](const TAdapter& a) {
    const auto* t = As<TCVG1>(a);
    return TFieldValue{static_cast<int64_t>(t ? t->GetConcentratorAddress() : a.GetAddress()), {}};
  };
  // Must choose between the two addresses exactly as Get does, otherwise an edit would land in one
  // place and the page would show the other.
  conc.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* t = As<TCVG1>(a)) t->SetConcentratorAddress(static_cast<uint32_t>(v.Number));
    else a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  conc.Repaint = true;
  d.Fields = {
      AddressField(FullRange("CVGCntAdrSE", K::Spin, "адрес счётчика", 2)),
      conc,
      Bind<TCVG1Concentrator>(FullRange("CVGPasswordRSE", K::HexSpin, "пароль (HEX)", 4),
                              [](const TCVG1Concentrator& t) { return t.GetPassword(); },
                              [](TCVG1Concentrator& t, int64_t v) { t.SetPassword(static_cast<uint32_t>(v)); }),
  };
  // Exactly one of the two fields is hidden: type 207 has the password and no meter address, the
  // other types the reverse. The concentrator address stays visible in both cases.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    e.Hidden.push_back(a.TypeCode() == 207 ? "CVGCntAdrSE" : "CVGPasswordRSE");
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- the others

TPageDesc MakeEmisVihr() {
  TPageDesc d;
  d.Name = "EmisVihr";
  // The prescaler is a double and may have a fraction, so it is bound through Decimal, as on the
  // US800 page.
  d.Fields = {Decimal<TEmisVihr>("EmisVihrRxSE", "Предделитель расхода", 3,
                                 [](const TEmisVihr& t) { return t.GetFlowPrescaler(); },
                                 [](TEmisVihr& t, double v) { t.SetFlowPrescaler(v); })};
  return d;
}

TPageDesc MakeSafit() {
  TPageDesc d;
  d.Name = "SafitSF_UPC";
  // Both setters narrow the value to one byte, so 256 would wrap to 0. The field ranges must not
  // be widened beyond 255 without changing the adapter's types.
  d.Fields = {
      Bind<TSafitSF_UPC>(FullRange("SafitSFNGroupSE", K::Spin, "Номер группы", 1),
                         [](const TSafitSF_UPC& t) { return t.GetGroupNumber(); },
                         [](TSafitSF_UPC& t, int64_t v) { t.SetGroupNumber(static_cast<uint8_t>(v)); }),
      Bind<TSafitSF_UPC>(FullRange("SafitSFTypeSE", K::Spin, "Тип", 1),
                         [](const TSafitSF_UPC& t) { return t.GetDeviceType(); },
                         [](TSafitSF_UPC& t, int64_t v) { t.SetDeviceType(static_cast<uint8_t>(v)); }),
  };
  return d;
}

TPageDesc MakeOkvZHR() {
  TPageDesc d;
  d.Name = "OkvZHR";
  // The inlet is stored as the item index, so inlet "1" is 0, whereas the password is passed as
  // the number itself.
  d.Fields = {
      Bind<TOkvZHRBase>(Field("OkvZHRInletNumCB", K::Combo, "Номер ввода", 0, 0, {"1", "2", "3"}),
                        [](const TOkvZHRBase& t) { return t.GetInletNumber(); },
                        [](TOkvZHRBase& t, int64_t v) { t.SetInletNumber(static_cast<int>(v)); }),
      Bind<TOkvZHRBase>(FullRange("OkvZHRPwdRxSE", K::HexSpin, "Пароль (HEX)", 4),
                        [](const TOkvZHRBase& t) { return t.GetPassword(); },
                        [](TOkvZHRBase& t, int64_t v) { t.SetPassword(static_cast<uint32_t>(v)); }),
      Bind<TOkvZHRBase>(Field("OkvZHRRecLimitCB", K::Check, "Ограничение записей"),
                        [](const TOkvZHRBase& t) { return t.GetRecordLimit(); },
                        [](TOkvZHRBase& t, int64_t v) { t.SetRecordLimit(v != 0); }),
  };
  // Type 223 gets no record limit box; the inlet and the password are shown for all types of this
  // page.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (a.TypeCode() == 223) e.Hidden.push_back("OkvZHRRecLimitCB");
    return e;
  };
  return d;
}

TPageDesc MakeTermotronic() {
  TPageDesc d;
  d.Name = "Termotronic";
  // The two fields are bound to different classes: the system number to the common base, the
  // archive period to the archive adapter, which is why Layout shows the period for one type code
  // alone.
  d.Fields = {
      Bind<TTermotronicBase>(Field("TermotronicRG", K::Radio, "Система", 0, 0, {"1", "2"}),
                             [](const TTermotronicBase& t) { return t.GetSystemNumber(); },
                             [](TTermotronicBase& t, int64_t v) { t.SetSystemNumber(static_cast<int>(v)); }),
      Bind<TTermotronicArch>(Field("TermotronicArchRG", K::Radio, "Период архива", 0, 0, {"часовой", "суточый", "месячный"}),
                             [](const TTermotronicArch& t) { return t.GetArchivePeriod(); },
                             [](TTermotronicArch& t, int64_t v) { t.SetArchivePeriod(static_cast<int>(v)); }),
  };
  // Only type 232 shows the archive period.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (a.TypeCode() != 232) e.Hidden.push_back("TermotronicArchRG");
    return e;
  };
  return d;
}

// The archive type and the record limit share one byte: the page writes the
// type and only shows the limit, so ticking it cannot change the archive.
TPageDesc MakeSTU1() {
  TPageDesc d;
  d.Name = "STU1";
  TPageField limit = Field("STURecLimitCB", K::Check, "ограничение количества записей");
  // Reads the limit for display; no setter is given to this field here. An adapter that is not a
  // TSTU1Arch shows as unticked.
  limit.Get = [](const TAdapter& a) {
    const auto* t = As<TSTU1Arch>(a);
    return TFieldValue{t && t->GetRecordLimit() ? 1 : 0, {}};
  };
  // The item index is the stored type, so the two-minute archive is 3 although it has the shortest
  // period. Sorting the list by length would change what existing values mean.
  d.Fields = {
      Bind<TSTU1Arch>(Field("STUArchTypeCB", K::Combo, "тип архива", 0, 0, {"часовой", "суточный", "месячный", "двухминутный"}),
                      [](const TSTU1Arch& t) { return t.GetArchiveType(); },
                      [](TSTU1Arch& t, int64_t v) { t.SetArchiveType(static_cast<int>(v)); }),
      limit,
  };
  // Disables the limit box whatever the adapter, which keeps the user from ticking a value the
  // page would not store.
  d.Layout = [](const TAdapter&) {
    TPageEffects e;
    e.Disabled.push_back("STURecLimitCB");
    return e;
  };
  return d;
}

TPageDesc MakeATWMBUS() {
  TPageDesc d;
  d.Name = "ATWMBUS";
  d.Changes = {{.Codes = {245}, .Disabled = NetAddr}};
  TPageField serial = Bind<TAT_WMBUS>(FullRange("ATWMBUSSerialSE", K::Spin, "Серийный номер счётчика", 4),
                                      [](const TAT_WMBUS& t) { return t.GetSerialNumber(); },
                                      [](TAT_WMBUS& t, int64_t v) { t.SetSerialNumber(static_cast<uint32_t>(v)); });
  serial.Repaint = true;
  // The page counts from 1 and the adapter from 0, so Get adds 1 and the setter subtracts it: 1 is
  // stored as 0 and 1600 as 1599. The two shifts must be changed together, or each edit would move
  // the index.
  TPageField index = Bind<TAT_WMBUS>(Field("ATWMBUSIndexSE", K::Spin, "Индекс в концентраторе (1...1600)", 1, 1600),
                                     [](const TAT_WMBUS& t) { return t.GetConcentratorIndex() + 1; },
                                     [](TAT_WMBUS& t, int64_t v) { t.SetConcentratorIndex(static_cast<int>(v - 1)); });
  d.Fields = {index, serial};
  return d;
}

TPageDesc MakeVistModbus() {
  TPageDesc d;
  d.Name = "Vist_modbus";
  // The password goes through as a number, while the system is stored as the index of its item, 0
  // to 2.
  d.Fields = {
      Bind<TVISTModbus>(FullRange("VistModbusPwdSE", K::Spin, "пароль", 3), [](const TVISTModbus& t) { return t.GetPassword(); },
                        [](TVISTModbus& t, int64_t v) { t.SetPassword(static_cast<int>(v)); }),
      Bind<TVISTModbus>(Field("VistModbusSysNumCB", K::Combo, "номер системы", 0, 0, {"1", "2", "3"}),
                        [](const TVISTModbus& t) { return t.GetSystemNumber(); },
                        [](TVISTModbus& t, int64_t v) { t.SetSystemNumber(static_cast<int>(v)); }),
  };
  return d;
}

}  // namespace

// Builds the descriptions on the first call and returns the same vector afterwards, so references
// to its elements stay valid while the program runs. Initialisation of a local static is
// thread-safe in C++. A new page has to be added to this list as well as given its Make function,
// and its Name must match the one used in the page table.
const std::vector<TPageDesc>& HeatMeterPages() {
  static const std::vector<TPageDesc> pages = {
      MakeSEB2B(),   MakeVzljetTSRV(), MakeTERM(),    MakeVTE(),    MakeUS800(),    MakeTSRV24(),
      MakeVitotronic(), MakeMagika(),  MakeMagika232(), MakeElfArch(), MakeCVG(),    MakeEmisVihr(),
      MakeSafit(),   MakeOkvZHR(),     MakeTermotronic(), MakeSTU1(), MakeATWMBUS(), MakeSonoSelect(),
      MakeVistModbus(),
  };
  return pages;
}
