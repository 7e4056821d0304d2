// The settings pages of the I/O modules, switches, timers and service drivers.
#include <string>

#include "adapters/adapter_classes.h"
#include "adapters/adapters_eprom.h"
#include "adapters/analog_module_adapters.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "adapters/io_driver_adapters.h"
#include "adapters/kvr_counter_adapters.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/outside_module_adapters.h"
#include "adapters/radio_network_adapters.h"
#include "adapters/service_driver_adapters.h"
#include "scheme/link_settings.h"
#include "scheme/pages/family_pages.h"
#include "scheme/pages/page_fields.h"

namespace {
using namespace page_fields;
using namespace common_control;
using K = TFieldKind;

// A one-byte adapter reference cannot name adapter 255 or above (255 is
// "none" or the controller's own output): lists for such a byte stop there.
constexpr int kOneByteReferences = 255;

// ---------------------------------------------------------------- lists built from the image

struct TListItem {
  // The adapter caption or fixed text shown to the user. Lookups go by Number, so two items with
  // equal captions stay distinct.
  std::string Caption;
  // The value stored in the image for this item: an adapter index, a parameter index, or one of
  // the special values -1 and 255. It is not the item's position in the list, because skipped
  // adapters leave gaps between numbers.
  int Number = 0;
};
using TItems = std::vector<TListItem>;

// Adapters of the adapter's own image, in adapter order, that pass Keep,
// numbered below Limit.
template <class F>
TItems ImageAdapters(const TAdapter& A, int Limit, F Keep) {
  // An adapter without an image yields an empty list, so its drop-down has only the fixed entries,
  // if the caller adds them.
  TItems items;
  if (!A.Eprom) return items;
  const auto& adapters = A.Eprom->Adapters;
  // The index n keeps counting over empty slots and rejected adapters, so the number stays the
  // adapter's true index in the image. With slots 0, 1 and 2 where 1 is empty, the list has two
  // items, numbered 0 and 2. With Limit 255 the last index that can be offered is 254.
  for (size_t n = 0; n < adapters.size() && static_cast<int>(n) < Limit; ++n)
    if (adapters[n] && Keep(*adapters[n])) items.push_back({adapters[n]->Caption(), static_cast<int>(n)});
  return items;
}

// Offers adapters of whatever type, including A itself when it sits in the image below Limit. The
// caller picks Limit to suit the width of the reference it will store.
TItems EveryAdapter(const TAdapter& A, int Limit) {
  return ImageAdapters(A, Limit, [](const TCustomAdapter&) { return true; });
}
// Stops at 255 like the other lists for one-byte references, which leaves 255 free for the
// controller's own output that WithControllerOutput appends.
TItems OutputDevices(const TAdapter& A) {
  return ImageAdapters(A, kOneByteReferences, [](const TCustomAdapter& a) { return IsOutputDeviceType(a.TypeCode()); });
}

// Keeps the order of Items, so that position i in the drop-down and position i in the item list
// mean the same entry.
std::vector<std::string> Captions(const TItems& Items) {
  std::vector<std::string> out;
  for (const TListItem& i : Items) out.push_back(i.Caption);
  return out;
}

// The item carrying Number; -1 (no selection) when none does.
int64_t ItemOf(const TItems& Items, int Number) {
  // The first match wins, so a number should occur once in a list. A stored reference to an
  // adapter that has been filtered out, or that lies past the image's end, also ends in -1 and
  // shows as no selection.
  for (size_t i = 0; i < Items.size(); ++i)
    if (Items[i].Number == Number) return static_cast<int64_t>(i);
  return -1;
}
// The number the item carries; Fallback when nothing is chosen.
int NumberOf(const TItems& Items, int64_t Item, int Fallback) {
  // The negative test must come first, as the cast to size_t would turn -1 into a huge index. A
  // position past the end of the list gives Fallback too.
  return Item >= 0 && Item < static_cast<int64_t>(Items.size()) ? Items[static_cast<size_t>(Item)].Number : Fallback;
}

// A drop-down list of image items: List gives the items, Get the stored
// number, Set stores the chosen item's number.
template <class T, class L, class G, class S>
TPageField ImageList(std::string Name, std::string Caption, L List, G Get, S Set) {
  // The field's value is the position in the list, while the image holds the number. The captions
  // are not set here: the page's Layout must supply them from the same list function, or positions
  // and numbers drift apart.
  TPageField f = Field(std::move(Name), K::Combo, std::move(Caption));
  // List runs again at each read, so the position follows the image as it is now. With items
  // numbered 0, 2 and 5, a stored 5 reads as position 2.
  f.Get = [List, Get](const TAdapter& a) {
    const T* t = As<T>(a);
    return TFieldValue{t ? ItemOf(List(a), Get(*t)) : -1, {}};
  };
  // The list is rebuilt here as well, so v.Number is looked up in the present image. A position
  // taken before adapters were added or removed could name another adapter.
  f.Set = [List, Set](TAdapter& a, const TFieldValue& v) {
    T* t = As<T>(a);
    // An adapter of another type has nothing to store and counts as success. Otherwise the result
    // of Set decides whether the value is accepted. Set gets the raw position and must itself
    // handle -1.
    return !t || Set(*t, List(a), v.Number);
  };
  return f;
}

// ---------------------------------------------------------------- pages

TPageDesc MakeRO() {
  TPageDesc d;
  d.Name = "RO";
  d.Changes = {{.Codes = {176}, .NetAddrMax = 65535, .NetAddrFromAddress = true}};
  TPageField f = Field("RO1RxSpinEdit", K::HexSpin, "Адрес буфера (HEX)", 0x1000, 0xFFFF);
  // The page serves two adapter classes that have the buffer address in common, so the getter
  // tries one after the other and falls back to an empty value. A class added here needs a branch
  // in the setter below too.
  f.Get = [](const TAdapter& a) {
    if (const auto* t = As<TRO1>(a)) return TFieldValue{t->GetBufferAddress(), {}};
    if (const auto* t = As<TLEDController>(a)) return TFieldValue{t->GetBufferAddress(), {}};
    return TFieldValue{};
  };
  // The two setters get different integer widths. The field's upper bound of 0xFFFF fits both
  // casts, so neither cuts a value that is within the range.
  f.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* t = As<TRO1>(a)) t->SetBufferAddress(static_cast<uint32_t>(v.Number));
    else if (auto* t = As<TLEDController>(a)) t->SetBufferAddress(static_cast<uint16_t>(v.Number));
    return true;
  };
  d.Fields = {f};
  return d;
}

TPageDesc MakeKVR81() {
  TPageDesc d;
  d.Name = "KVR81";
  TPageField f = Field("KVR81Serial", K::Edit, "Серийный номер");
  f.Rule = TTextRule::Decimal;
  // Five digits are enough for 65535 but also admit up to 99999, so the length alone does not keep
  // the number within 16 bits and the setter has to check it.
  f.MaxLength = 5;
  f.Get = [](const TAdapter& a) {
    const auto* t = As<TKVR8_2Adapter>(a);
    if (!t) return TFieldValue{};
    // Four packed decimal digits from the first byte.
    return TFieldValue{0, std::to_string(t->GetSerialNumber()), !StoredNumber(a, 0, 0, 2)};
  };
  // An empty text is 0; a number beyond 16 bits is refused.
  f.Set = [](TAdapter& a, const TFieldValue& v) {
    auto* t = As<TKVR8_2Adapter>(a);
    if (!t) return true;
    // std::stol throws on text without digits, so the empty text is handled first and the field's
    // Decimal rule must keep other characters out. Five digits fit a long on the common platforms.
    const long value = v.Text.empty() ? 0 : std::stol(v.Text);
    // The test must come before the cast to 16 bits: 65535 passes, whereas 65536 would wrap to 0
    // and be stored as a different serial number.
    if (value > 65535) return false;
    return t->SetSerialNumber(static_cast<uint16_t>(value));
  };
  d.Fields = {f};
  return d;
}

TPageDesc MakeMZQ_T() {
  TPageDesc d;
  d.Name = "MZQ_T";
  d.Changes = {{.Codes = {35}, .Disabled = Channel | NetAddr | FrameFormat | UseGateway | GatewayAddress | Interface}};
  // Both thresholds are signed bytes. The range -128 to 127 is exactly that of int8_t, so the
  // casts in the setters lose nothing for a value within it.
  d.Fields = {
      Bind<TMZQ_TAdapter>(Field("MZQT_HighSpinEdit", K::Spin, "Верхний порог температуры:", -128, 127),
                          [](const TMZQ_TAdapter& t) { return t.GetHighThreshold(); },
                          [](TMZQ_TAdapter& t, int64_t v) { t.SetHighThreshold(static_cast<int8_t>(v)); }),
      Bind<TMZQ_TAdapter>(Field("MZQT_LowSpinEdit", K::Spin, "Нижний порог температуры:", -128, 127),
                          [](const TMZQ_TAdapter& t) { return t.GetLowThreshold(); },
                          [](TMZQ_TAdapter& t, int64_t v) { t.SetLowThreshold(static_cast<int8_t>(v)); }),
  };
  return d;
}

TPageDesc MakeMZQ_DI() {
  TPageDesc d;
  d.Name = "MZQ_DI";
  // The settings that codes 36 and 39 both disable. Each adds Speed, and code 36 adds
  // RadioModemController as well; code 216 does not use this set.
  const uint32_t module = Channel | NetAddr | FrameFormat | UseGateway | GatewayAddress | Interface;
  d.Changes = {
      {.Codes = {36}, .Disabled = module | Speed | RadioModemController},
      {.Codes = {39}, .Disabled = module | Speed},
      {.Codes = {216}, .NetAddrMax = 65535, .NetAddrFromAddress = true},
  };
  // Declared with the full byte range; Layout below narrows it according to the adapter's type
  // code.
  TPageField mask = Field("MZQ_DIRxSpinEdit", K::HexSpin, "Маска (HEX):", 0, 255);
  mask.Get = [](const TAdapter& a) {
    if (const auto* t = As<TMZQ_DIAdapter>(a)) return TFieldValue{t->GetMask(), {}};
    if (const auto* t = As<TMZQ_DOAdapter>(a)) return TFieldValue{t->GetMask(), {}};
    if (const auto* t = As<TZTK4Switch>(a)) return TFieldValue{t->GetMask(), {}};
    return TFieldValue{};
  };
  mask.Set = [](TAdapter& a, const TFieldValue& v) {
    // One cast serves all three classes, because the declared maximum of 255 fits a byte.
    const auto value = static_cast<uint8_t>(v.Number);
    if (auto* t = As<TMZQ_DIAdapter>(a)) t->SetMask(value);
    else if (auto* t = As<TMZQ_DOAdapter>(a)) t->SetMask(value);
    else if (auto* t = As<TZTK4Switch>(a)) t->SetMask(value);
    return true;
  };
  TPageField buffer = Field("MZQ_DORxSpinEdit", K::HexSpin, "Адрес буфера (HEX):", 0x1000, 0xFFFF);
  // Only two of the mask's three classes have a buffer address. For TMZQ_DIAdapter the getter
  // gives an empty value and the setter below does nothing.
  buffer.Get = [](const TAdapter& a) {
    if (const auto* t = As<TMZQ_DOAdapter>(a)) return TFieldValue{t->GetBufferAddress(), {}};
    if (const auto* t = As<TZTK4Switch>(a)) return TFieldValue{t->GetBufferAddress(), {}};
    return TFieldValue{};
  };
  buffer.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* t = As<TMZQ_DOAdapter>(a)) t->SetBufferAddress(static_cast<uint16_t>(v.Number));
    else if (auto* t = As<TZTK4Switch>(a)) t->SetBufferAddress(static_cast<uint16_t>(v.Number));
    return true;
  };
  d.Fields = {mask, buffer};
  // One page stands for several type codes, so what differs between them is worked out from the
  // adapter at hand and not fixed in the field descriptions.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const bool output = a.TypeCode() == 39;
    // Code 39 allows masks from 4 to 255, the other codes from 0 to 3. The pair type is spelled
    // out because braced lists cannot be operands of the conditional operator.
    e.Ranges = {{"MZQ_DIRxSpinEdit", output ? std::pair<int64_t, int64_t>{4, 255} : std::pair<int64_t, int64_t>{0, 3}}};
    // Code 36 shows no buffer address; the field remains part of the page and is only hidden, by
    // its name, so the two strings must match.
    if (a.TypeCode() == 36) e.Hidden.push_back("MZQ_DORxSpinEdit");
    return e;
  };
  return d;
}

TPageDesc MakePLCComutator() {
  TPageDesc d;
  d.Name = "PLCComutator";
  d.Changes = {{.Codes = {46}, .Disabled = NetAddr}};
  using T = TPLCComutatorAdapter;
  // The tag counts from 0 while the field names count from 1: tag 0 is PLCComAdrRSEdit1 and tag 3
  // is PLCComAdrRSEdit4. Only the first field has a caption, which stands for all four. The
  // lambdas copy tag, since they run long after the loop has ended.
  for (int tag = 0; tag < 4; ++tag) {
    TPageField f = Bind<T>(Field("PLCComAdrRSEdit" + std::to_string(tag + 1), K::HexSpin,
                                 tag == 0 ? "Адреса концентраторов (HEX):" : "", 0x2000, 0x2FFF),
                           [tag](const T& t) { return t.GetConcentratorAddress(tag); },
                           [tag](T& t, int64_t v) { return t.SetConcentratorAddress(tag, static_cast<uint16_t>(v)); });
    f.Repaint = true;
    // The field is moved into the page, so changes to f such as the Repaint flag must be made
    // before this line.
    d.Fields.push_back(std::move(f));
  }
  d.Fields.push_back(Bind<T>(Field("PlcComBufAdrRSEdit", K::HexSpin, "Адрес буфера (HEX):", 0x900, 0x7FFF),
                             [](const T& t) { return t.GetBufferAddress(); },
                             [](T& t, int64_t v) { t.SetBufferAddress(static_cast<uint16_t>(v)); }));
  d.Fields.push_back(Bind<T>(Field("PlcComFlagCheckBox", K::Check, "признак автосдвига тетрады управления"),
                             [](const T& t) { return t.GetAutoShiftFlag(); }, [](T& t, int64_t v) { t.SetAutoShiftFlag(v != 0); }));
  return d;
}

TPageDesc MakePLCTimer() {
  TPageDesc d;
  d.Name = "PLCTimer";
  d.Changes = {{.Codes = {47}, .Disabled = NetAddr}};
  using T = TPLCTimerAdapter;
  TPageField address = Bind<T>(Field("PLCTimerAddressRxSpinEdit", K::HexSpin, "Адрес концентратора (HEX):", 0x2001, 0x2FFF),
                               [](const T& t) { return t.GetConcentratorAddress(); },
                               [](T& t, int64_t v) { t.SetConcentratorAddress(static_cast<uint16_t>(v)); });
  address.Repaint = true;
  // The button has no getter or setter here, as it opens no value of its own; the concentrator
  // address is the page's only stored field.
  d.Fields = {address, Field("PLCTimerIntervButton", K::Button, "Редактировать интервалы")};
  return d;
}

// ---------------------------------------------------------------- VB33

// Each channel's code byte: 255 off; channel 1: 0 on, 16 on and combined;
// channel 2: 1; channel 3: 2 on, 17 on and combined; channel 4: 3.
struct TVB33Boxes {
  // Indexed from 0, whereas the TVB33 calls number the channels from 1: Chan[0] belongs to channel
  // 1.
  bool Chan[4] = {};
  // Comb1 refines channel 1 and Comb3 refines channel 3. Each makes sense only while its channel
  // is on, and each excludes the channel after it; VB33Store enforces this.
  bool Comb1 = false, Comb3 = false;
};

TVB33Boxes VB33BoxesOf(const TVB33& t) {
  TVB33Boxes b;
  // Channels 1 and 3 have two "on" codes each, so their codes are read once and tested both for
  // the channel box and for the combined box. Code 16 on channel 1 sets both Chan[0] and Comb1. An
  // unlisted code reads as off.
  const int c1 = t.GetChannelCode(1), c3 = t.GetChannelCode(3);
  b.Chan[0] = c1 == 0 || c1 == 16;
  b.Chan[1] = t.GetChannelCode(2) == 1;
  b.Chan[2] = c3 == 2 || c3 == 17;
  b.Chan[3] = t.GetChannelCode(4) == 3;
  b.Comb1 = c1 == 16;
  b.Comb3 = c3 == 17;
  return b;
}

// The boxes' rules, then their four codes stored.
bool VB33Store(TVB33& t, TVB33Boxes b) {
  // The boxes come by value, so these corrections stay local until the codes are stored. A
  // combined channel takes its neighbour out: with Comb1 set, ticking channel 2 leaves channel 2
  // off.
  if (b.Comb1) b.Chan[1] = false;
  if (b.Comb3) b.Chan[3] = false;
  // Without its channel a combined flag has no code of its own, so it is dropped. Unticking
  // channel 1 while it is combined therefore gives 255, and ticking it again later gives plain 0,
  // not 16.
  if (!b.Chan[0]) b.Comb1 = false;
  if (!b.Chan[2]) b.Comb3 = false;
  // All four codes go to the adapter in one call, so the stored set matches the rules as a whole.
  // Example: channel 1 on and combined, channel 2 off, channel 3 on, channel 4 on gives 16, 255,
  // 2, 3.
  return t.SetChannelFlags(b.Chan[0] ? (b.Comb1 ? 16 : 0) : 255, b.Chan[1] ? 1 : 255, b.Chan[2] ? (b.Comb3 ? 17 : 2) : 255,
                           b.Chan[3] ? 3 : 255);
}

// One builder for both kinds of box. A Flag pointer selects Comb1 or Comb3 and Channel is then
// ignored; a null Flag selects Chan[Channel], with Channel from 0 to 3.
TPageField VB33Box(std::string Name, std::string Caption, bool TVB33Boxes::*Flag, int Channel) {
  return Bind<TVB33>(Field(std::move(Name), K::Check, std::move(Caption)),
                     [Flag, Channel](const TVB33& t) {
                       // The box is not stored as such: it is decoded from the channel codes at
                       // each read, so a change made through one box shows in the others at their
                       // next read.
                       const TVB33Boxes b = VB33BoxesOf(t);
                       return Flag ? b.*Flag : b.Chan[Channel];
                     },
                     [Flag, Channel](TVB33& t, int64_t v) {
                       // Read, change one flag, write back. Starting from the decoded state keeps
                       // the other boxes as they are, apart from what the rules in VB33Store
                       // force.
                       TVB33Boxes b = VB33BoxesOf(t);
                       (Flag ? b.*Flag : b.Chan[Channel]) = v != 0;
                       // The stored state may differ from the box just set, as the rules can
                       // override it; reading the field again gives the real state.
                       return VB33Store(t, b);
                     });
}

TPageDesc MakeVB33() {
  TPageDesc d;
  d.Name = "VB33";
  for (int c = 0; c < 4; ++c) {
    d.Fields.push_back(VB33Box("VB33Chan" + std::to_string(c + 1) + "CB", "канал " + std::to_string(c + 1), nullptr, c));
    // The combined box directly follows the channel it belongs to.
    if (c == 0) d.Fields.push_back(VB33Box("VB33Comb1CB", "комбинированный", &TVB33Boxes::Comb1, 0));
    // The 2 in this field's name counts the combined boxes, not the channels: it is bound to
    // Comb3, the flag of channel 3. Layout uses the same name.
    if (c == 2) d.Fields.push_back(VB33Box("VB33Comb2CB", "комбинированный", &TVB33Boxes::Comb3, 2));
  }
  // The adapter counts the pause in units of 50 ms and the field shows milliseconds. The maximum
  // of 12750 is 255 units. The division drops a remainder: 120 becomes 2 units and reads back as
  // 100.
  d.Fields.push_back(Bind<TVB33>(Stepped(Field("VB33TimeOutSE", K::Spin, "пауза (мс)", 0, 12750), TVB33::PauseSteps()),
                                 [](const TVB33& t) { return t.GetPause() * 50; },
                                 [](TVB33& t, int64_t v) { return t.SetPause(static_cast<int>(v / 50)); }));
  d.Fields.push_back(Bind<TVB33>(Field("VB33BufAdrRSE", K::HexSpin, "адрес буфера (hex)", 0x1000, 0x7FFF),
                                 [](const TVB33& t) { return t.GetBufferAddress(); },
                                 [](TVB33& t, int64_t v) { return t.SetBufferAddress(static_cast<int>(v)); }));
  // Shows the rules of VB33Store on the page: a combined channel locks its neighbour's box, and a
  // channel that is off locks its combined box. When the rules there change, these conditions must
  // follow.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (const auto* t = As<TVB33>(a)) {
      const TVB33Boxes b = VB33BoxesOf(*t);
      if (b.Comb1) e.Disabled.push_back("VB33Chan2CB");
      if (b.Comb3) e.Disabled.push_back("VB33Chan4CB");
      if (!b.Chan[0]) e.Disabled.push_back("VB33Comb1CB");
      if (!b.Chan[2]) e.Disabled.push_back("VB33Comb2CB");
    }
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- IUVV, JV, JVT

TItems IUVVInputs(const TAdapter& A) {
  // The "none" entry comes first, so it has position 0 and the adapters start at position 1. Its
  // number -1 is what the reference getters give for an unset reference, so an unset input shows
  // as this entry and not as an empty list.
  TItems items{{"Нет", -1}};
  for (TListItem& i : EveryAdapter(A, kOneByteReferences)) items.push_back(std::move(i));
  return items;
}
TItems IUVVOutputs(const TAdapter& A) {
  // Same layout as the inputs, with the "none" entry at position 0, but only output devices follow
  // it.
  TItems items{{"Нет", -1}};
  for (TListItem& i : OutputDevices(A)) items.push_back(std::move(i));
  return items;
}
TItems WithControllerOutput(TItems Items) {
  // Appended last, so the adapters' positions do not move. The number 255 cannot clash with an
  // adapter, as the list passed in by JVOutputs ends at 254 or below.
  Items.push_back({"Выход регистратора", 255});
  return Items;
}
TItems JVOutputs(const TAdapter& A) { return WithControllerOutput(OutputDevices(A)); }
TItems JVTInputs(const TAdapter& A) { return EveryAdapter(A, kOneByteReferences); }

// The one-byte reference getters give -1 for 255.
int OutputNumber(int Stored) { return Stored < 0 ? 255 : Stored; }

TPageDesc MakeIUVV() {
  TPageDesc d;
  d.Name = "IUVV";
  // A stored 0 is shown as 8, a value within the 2 to 63 range, whereas 0 itself is not. Reading
  // does not alter the stored 0. The field is built here but added after the adapter lists, which
  // sets its place in the page.
  TPageField maxSwitch = Bind<TIUVV>(Field("IUVVMaxSwitchSE", K::Spin, "количество переключений в сутки:", 2, 63),
                                     [](const TIUVV& t) { return t.GetMaxSwitchCount() == 0 ? 8 : t.GetMaxSwitchCount(); },
                                     [](TIUVV& t, int64_t v) { return t.SetMaxSwitchCount(static_cast<int>(v)); });
  d.Fields = {
      Bind<TIUVV>(Field("IUVVMemTypeCB", K::Combo, "тип памяти", 0, 0, {"RAM", "Flash", "EPROM"}),
                  [](const TIUVV& t) { return t.GetMemoryType(); },
                  [](TIUVV& t, int64_t v) { return t.SetMemoryType(static_cast<int>(v)); }),
      Bind<TIUVV>(Field("IUVVMemAdrRSE", K::HexSpin, "адрес на год", 0, 0xF42400),
                  [](const TIUVV& t) { return t.GetMemoryAddress(); },
                  [](TIUVV& t, int64_t v) { return t.SetMemoryAddress(static_cast<int>(v)); }),
      Bind<TIUVV>(FullRange("IUVVDayMemAdrRSE", K::HexSpin, "адрес на сутки", 2),
                  [](const TIUVV& t) { return t.GetDayMemoryAddress(); },
                  [](TIUVV& t, int64_t v) { return t.SetDayMemoryAddress(static_cast<int>(v)); }),
      Bind<TIUVV>(Field("IUVVAutoModeCB", K::Check, "автоматический режим работы"),
                  [](const TIUVV& t) { return t.GetAutoMode(); }, [](TIUVV& t, int64_t v) { t.SetAutoMode(v != 0); }),
  };
  // Fields IUVVIn1CB to IUVVIn4CB, with k matching the adapter's own input numbering from 1. Only
  // the first carries a caption.
  for (int k = 1; k <= 4; ++k)
    d.Fields.push_back(ImageList<TIUVV>(
        "IUVVIn" + std::to_string(k) + "CB", k == 1 ? "Ввод" : "", IUVVInputs,
        [k](const TIUVV& t) { return t.GetInputAdapter(k); },
        [k](TIUVV& t, const TItems& items, int64_t item) {
          // The adapter takes its four inputs in one call, so the other three are read first and
          // passed back unchanged. Element 0 is a filler that lets k index directly. With inputs
          // 5, -1, -1, -1 and adapter 3 chosen for k = 2, the call gets 5, 3, -1, -1.
          int in[5] = {0, t.GetInputAdapter(1), t.GetInputAdapter(2), t.GetInputAdapter(3), t.GetInputAdapter(4)};
          // No selection gives -1, the same as the "none" entry, so clearing the box clears the
          // reference. The JV and JVT lists behave differently and keep the stored value.
          in[k] = NumberOf(items, item, -1);
          return t.SetInputAdapters(in[1], in[2], in[3], in[4]);
        }));
  for (int k = 1; k <= 2; ++k)
    d.Fields.push_back(ImageList<TIUVV>(
        "IUVVOut" + std::to_string(k) + "CB", k == 1 ? "Вывод" : "", IUVVOutputs,
        [k](const TIUVV& t) { return t.GetOutputAdapter(k); },
        [k](TIUVV& t, const TItems& items, int64_t item) {
          // The two outputs are also set together, so the one not being edited is read and passed
          // back.
          int out[3] = {0, t.GetOutputAdapter(1), t.GetOutputAdapter(2)};
          out[k] = NumberOf(items, item, -1);
          return t.SetOutputAdapters(out[1], out[2]);
        }));
  d.Fields.push_back(maxSwitch);
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // Built from the same functions as the fields use, so that positions agree. Each list is made
    // once and shared by its four or two drop-downs.
    const auto in = Captions(IUVVInputs(a)), out = Captions(IUVVOutputs(a));
    for (int k = 1; k <= 4; ++k) e.Items.emplace_back("IUVVIn" + std::to_string(k) + "CB", in);
    for (int k = 1; k <= 2; ++k) e.Items.emplace_back("IUVVOut" + std::to_string(k) + "CB", out);
    return e;
  };
  return d;
}

TPageDesc MakeJV() {
  TPageDesc d;
  d.Name = "JV";
  d.Changes = {{.Codes = {86}, .Disabled = Speed | NetAddr | FrameFormat | UseGateway | GatewayAddress | Interface}};
  // The month lists cover half a year each, so the position is offset: on-months run from 7 to 12,
  // off-months from 1 to 6. A stored on-month 10 is position 3, October; a stored off-month 4 is
  // position 3, April. A negative position is accepted without storing anything.
  d.Fields = {
      ImageList<TJV>("JVTargetCB", "Устройство вывода", JVOutputs, [](const TJV& t) { return OutputNumber(t.GetOutputAdapter()); },
                     [](TJV& t, const TItems& items, int64_t item) {
                       // With no selection the stored output stays as it is and the edit counts as
                       // accepted. The short circuit matters, since NumberOf would otherwise turn
                       // -1 into 255, the controller's output.
                       return item < 0 || t.SetOutputAdapter(NumberOf(items, item, 255));
                     }),
      Bind<TJV>(Field("JVOnCB", K::Combo, "Месяц включения", 0, 0, {"Июль", "Август", "Сентябрь", "Октябрь", "Ноябрь", "Декабрь"}),
                [](const TJV& t) { return t.GetOnMonth() - 7; },
                [](TJV& t, int64_t v) { return v < 0 || t.SetOnMonth(static_cast<int>(v) + 7); }),
      Bind<TJV>(Field("JVOffCB", K::Combo, "Месяц выключения", 0, 0, {"Январь", "Февраль", "Март", "Апрель", "Май", "Июнь"}),
                [](const TJV& t) { return t.GetOffMonth() - 1; },
                [](TJV& t, int64_t v) { return v < 0 || t.SetOffMonth(static_cast<int>(v) + 1); }),
  };
  // The target list depends on the image, so it is made anew for each layout instead of being
  // fixed in the field.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    e.Items = {{"JVTargetCB", Captions(JVOutputs(a))}};
    return e;
  };
  return d;
}

TPageDesc MakeJVT() {
  TPageDesc d;
  d.Name = "JVT";
  d.Changes = {{.Codes = {100},
                .Disabled = Speed | NetAddr | FrameFormat | UseGateway | GatewayAddress | Interface | Retries | Timeout}};
  // The input list has no "none" or controller entry, unlike the output list. The radio button
  // works inverted: position 0 is heating, so a true flag reads as 0 and storing tests for v == 0.
  d.Fields = {
      ImageList<TJVT>("JVTInCB", "Ввод:", JVTInputs, [](const TJVT& t) { return t.GetInputAdapter(); },
                      [](TJVT& t, const TItems& items, int64_t item) {
                        // An unset input matches no item and shows as no selection; leaving it so
                        // must not overwrite the reference, hence the early true.
                        return item < 0 || t.SetInputAdapter(NumberOf(items, item, -1));
                      }),
      ImageList<TJVT>("JVTOutCB", "Вывод:", JVOutputs, [](const TJVT& t) { return OutputNumber(t.GetOutputAdapter()); },
                      [](TJVT& t, const TItems& items, int64_t item) {
                        // Choosing the last item passes 255, the controller's own output; the
                        // getter side turns the -1 read for it back into 255 through OutputNumber,
                        // so the item is found again.
                        return item < 0 || t.SetOutputAdapter(NumberOf(items, item, 255));
                      }),
      Bind<TJVT>(Field("JVTWarmRB", K::Radio, "", 0, 0, {"нагревание", "охлаждение"}),
                 [](const TJVT& t) { return t.GetHeating() ? 0 : 1; }, [](TJVT& t, int64_t v) { t.SetHeating(v == 0); }),
      Bind<TJVT>(Field("JVTInversCB", K::Check, "инверсное управление"), [](const TJVT& t) { return t.GetInverseControl(); },
                 [](TJVT& t, int64_t v) { t.SetInverseControl(v != 0); }),
      Bind<TJVT>(FullRange("JVTONSE", K::Spin, "включение", 4), [](const TJVT& t) { return t.GetOnThreshold(); },
                 [](TJVT& t, int64_t v) { t.SetOnThreshold(static_cast<uint32_t>(v)); }),
      Bind<TJVT>(FullRange("JVTOFFSE", K::Spin, "отключение", 4), [](const TJVT& t) { return t.GetOffThreshold(); },
                 [](TJVT& t, int64_t v) { t.SetOffThreshold(static_cast<uint32_t>(v)); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    e.Items = {{"JVTInCB", Captions(JVTInputs(a))}, {"JVTOutCB", Captions(JVOutputs(a))}};
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- DIO16, GPS, MZQ archive

TPageDesc MakeDIO16() {
  TPageDesc d;
  d.Name = "DIO16";
  // Code 85 loses the channel, speed and address settings as well as the gateway ones; codes 113
  // and 133 lose only the gateway ones.
  d.Changes = {
      {.Codes = {85}, .Disabled = UseGateway | GatewayAddress | Channel | Speed | NetAddr | FrameFormat | Interface},
      {.Codes = {113, 133}, .Disabled = UseGateway | GatewayAddress},
  };
  d.Fields = {Field("DIO16Button", K::Button, "Настроить")};
  return d;
}

TPageDesc MakeGPS() {
  TPageDesc d;
  d.Name = "GPS_NMEA";
  using T = TGPS_NMEA;
  // The radio position is itself the stored receiver type, so the order of its captions is part of
  // the data format: swapping them would change what existing images mean.
  d.Fields = {
      Bind<T>(FullRange("GPSNMEASE", K::Spin, "Часовой пояс:", 1), [](const T& t) { return t.GetTimeZone(); },
              [](T& t, int64_t v) { t.SetTimeZone(static_cast<uint8_t>(v)); }),
      Bind<T>(Field("GPSNMEACB", K::Check, "Чтение по запросу"), [](const T& t) { return t.GetReadOnRequest(); },
              [](T& t, int64_t v) { t.SetReadOnRequest(v != 0); }),
      Bind<T>(Field("GPSTypeRG", K::Radio, "производитель и тип модуля", 0, 0,
                    {"GlobalSat ET***", "Transystem EB***, Simcom SIM68"}),
              [](const T& t) { return t.GetReceiverType(); }, [](T& t, int64_t v) { t.SetReceiverType(static_cast<uint8_t>(v)); }),
      Bind<T>(Field("NMEASave2LogCB", K::Check, "Сохранять в журнале"), [](const T& t) { return t.GetSaveToLog(); },
              [](T& t, int64_t v) { t.SetSaveToLog(v != 0); }),
  };
  return d;
}

TPageDesc MakeMZQ_CTArch() {
  TPageDesc d;
  d.Name = "MZQ_CTArch";
  d.Fields = {Bind<TMZQ_CTArch>(Field("MZQ_CTArchBaseCB", K::Check, "ограничение количества записей"),
                                [](const TMZQ_CTArch& t) { return t.GetRecordLimit(); },
                                [](TMZQ_CTArch& t, int64_t v) { t.SetRecordLimit(v != 0); })};
  return d;
}

// ---------------------------------------------------------------- GSM, timers, outside modules

TPageDesc MakeGSM() {
  TPageDesc d;
  d.Name = "GSM";
  d.Changes = {{.Codes = {155, 188}, .Disabled = NetAddr}};
  TPageField disconnect = Field("GSMDisconnectCB", K::Check,
                                "разрывать соединение (до v16S), переходить в командный режим (с v16S)");
  // Two modem classes have this flag, and it is the one field of the page that applies to both.
  disconnect.Get = [](const TAdapter& a) {
    if (const auto* t = As<TGSMModem>(a)) return TFieldValue{t->GetDisconnect(), {}};
    if (const auto* t = As<TTermoSIM900>(a)) return TFieldValue{t->GetDisconnect(), {}};
    return TFieldValue{};
  };
  disconnect.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* t = As<TGSMModem>(a)) t->SetDisconnect(v.Number != 0);
    else if (auto* t = As<TTermoSIM900>(a)) t->SetDisconnect(v.Number != 0);
    return true;
  };
  TPageField command = Field("GSMUSSDcmdE", K::Edit, "Команда USSD");
  command.MaxLength = 12;
  command.Get = [](const TAdapter& a) {
    const auto* t = As<TGSMModem>(a);
    // For an adapter that is not a TGSMModem the text is empty, and the setter below accepts
    // without storing.
    return TFieldValue{0, t ? t->GetUssdCommand() : std::string()};
  };
  command.Set = [](TAdapter& a, const TFieldValue& v) {
    auto* t = As<TGSMModem>(a);
    // The setter's own result is passed on, so the adapter class decides whether a command text
    // can be stored.
    return !t || t->SetUssdCommand(v.Text);
  };
  d.Fields = {
      disconnect,
      Bind<TGSMModem>(Stepped(Field("USSDTimeoutSE", K::Spin, "Таймаут USSD, мс", 100, 30000), TGSMModem::UssdTimeoutSteps()),
                      [](const TGSMModem& t) { return t.GetUssdTimeout(); },
                      [](TGSMModem& t, int64_t v) { return t.SetUssdTimeout(static_cast<int>(v)); }),
      command,
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The USSD fields are bound to TGSMModem alone, so for other adapters they are hidden and only
    // the disconnect box is left.
    if (!As<TGSMModem>(a)) e.Hidden = {"USSDTimeoutSE", "GSMUSSDcmdE"};
    return e;
  };
  return d;
}

TPageDesc MakeZTKTimer() {
  TPageDesc d;
  d.Name = "ZTKTimer";
  d.Changes = {{.Codes = {158}, .Disabled = NetAddr}};
  TPageField address = AddressField(FullRange("ZTKTimerAdrSE", K::Spin, "сетевой адрес", 2));
  // Overrides the flag on the finished field, whatever AddressField put there, so it must stay
  // after that call.
  address.Repaint = false;
  d.Fields = {address, Bind<TZTKTimer>(Field("ZTKTimerProtoRG", K::Radio, "протокол", 0, 0, {"ASCII", "BIN"}),
                                       [](const TZTKTimer& t) { return t.GetProtocol(); },
                                       [](TZTKTimer& t, int64_t v) { t.SetProtocol(static_cast<uint8_t>(v)); })};
  return d;
}

TPageDesc MakeAdam() {
  TPageDesc d;
  d.Name = "Adam40XX";
  TPageField checksum = Field("AdamUseCSCB", K::Check, "Использовать контрольную сумму");
  // Shared by both classes of the page, which is why it is written out by hand while the
  // neighbouring fields are bound to one class each.
  checksum.Get = [](const TAdapter& a) {
    if (const auto* t = As<TAdam4000>(a)) return TFieldValue{t->GetUseChecksum(), {}};
    if (const auto* t = As<TDI_NL16>(a)) return TFieldValue{t->GetUseChecksum(), {}};
    return TFieldValue{};
  };
  checksum.Set = [](TAdapter& a, const TFieldValue& v) {
    if (auto* t = As<TAdam4000>(a)) t->SetUseChecksum(v.Number != 0);
    else if (auto* t = As<TDI_NL16>(a)) t->SetUseChecksum(v.Number != 0);
    return true;
  };
  // The channel count is stored one lower than shown: the range 1 to 8 becomes 0 to 7, so a stored
  // 7 reads as 8. The lower bound of 1 keeps v - 1 from going below 0 before the cast. The data
  // format is stored as the position in its list.
  d.Fields = {
      Bind<TAdam4000>(Field("AdamChanNumSE", K::Spin, "Количество каналов", 1, 8),
                      [](const TAdam4000& t) { return t.GetChannelCount() + 1; },
                      [](TAdam4000& t, int64_t v) { t.SetChannelCount(static_cast<uint8_t>(v - 1)); }),
      Bind<TAdam4000>(Field("AdamDataFormatCB", K::Combo, "Формат данных", 0, 0,
                            {"инженерные единицы", "%", "двоичный дополнительный код", "Ом"}),
                      [](const TAdam4000& t) { return t.GetDataFormat(); },
                      [](TAdam4000& t, int64_t v) { t.SetDataFormat(static_cast<uint8_t>(v)); }),
      checksum,
      Bind<TDI_NL16>(Field("NL16_RxSE", K::HexSpin, "Маска (HEX)", 0, 0xFFFF), [](const TDI_NL16& t) { return t.GetMask(); },
                     [](TDI_NL16& t, int64_t v) { t.SetMask(static_cast<uint16_t>(v)); }),
  };
  // The two classes have different fields, so each hides those of the other; the checksum box
  // stays visible for both.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (As<TDI_NL16>(a)) e.Hidden = {"AdamChanNumSE", "AdamDataFormatCB"};
    else e.Hidden = {"NL16_RxSE"};
    return e;
  };
  return d;
}

TPageDesc MakeSimcomTime() {
  TPageDesc d;
  d.Name = "SimcomTime";
  using T = TSIMCOMTime;
  // The network timeout is stored in twentieths of a second: 40 s is stored as 800. Reading
  // divides as integers, so a stored 815 shows as 40, and storing that 40 writes 800. The time
  // zone is signed and fits int8_t with room to spare.
  d.Fields = {
      Bind<T>(Field("SimcomTimeDisconnectCB", K::Check, "разрывать соединение"), [](const T& t) { return t.GetDisconnect(); },
              [](T& t, int64_t v) { t.SetDisconnect(v != 0); }),
      Bind<T>(Field("SimcomTimeTimeoutSE", K::Spin, "Таймаут подключениея к сети (сек)", 0, 40),
              [](const T& t) { return t.GetNetworkTimeout() / 20; },
              [](T& t, int64_t v) { t.SetNetworkTimeout(static_cast<uint16_t>(v * 20)); }),
      Bind<T>(Field("SimcomTimeZoneSE", K::Spin, "Часовой пояс", -12, 12), [](const T& t) { return t.GetTimeZone(); },
              [](T& t, int64_t v) { t.SetTimeZone(static_cast<int8_t>(v)); }),
      Bind<T>(Field("SimcomTimeMaxDiffSE", K::Spin, "Максимальное расхожение (сек)", 1, 65535),
              [](const T& t) { return t.GetMaxDifference(); }, [](T& t, int64_t v) { t.SetMaxDifference(static_cast<uint16_t>(v)); }),
      Bind<T>(Field("SimcomTimeWriteToLogCB", K::Check, "Сохранять в журнале"), [](const T& t) { return t.GetSaveToLog(); },
              [](T& t, int64_t v) { t.SetSaveToLog(v != 0); }),
  };
  return d;
}

TPageDesc MakeKVR8_2DI() {
  TPageDesc d;
  d.Name = "KVR8_2DI";
  using T = TKVR8_2DIAdapter;
  // One row describes eight check boxes over one byte. The member pointers let a single loop serve
  // three different getter and setter pairs.
  struct TRow {
    const char* Prefix;
    // The number of the row's first box, used in both its name and its caption; it does not affect
    // which bit is meant.
    int First;
    const char* Caption;
    uint8_t (T::*Get)() const;
    void (T::*Set)(uint8_t);
  };
  // The first and third rows share a prefix but start at 1 and 9, so their names run on from
  // KVR_DI_FlMask1CB to KVR_DI_FlMask16CB without a clash, although they address two separate
  // bytes.
  const TRow rows[] = {
      {"KVR_DI_FlMask", 1, "Маска входов (номера каналов)", &T::GetInputMask, &T::SetInputMask},
      {"KVR_DI_InvMask", 1, "Маска инверсии (помеченные инвертируются)", &T::GetInversionMask, &T::SetInversionMask},
      {"KVR_DI_FlMask", 9, "Маска битов состояния", &T::GetStatusBitMask, &T::SetStatusBitMask},
  };
  // Box k of a row is bit k - 1 of the row's byte; the first box carries the row's caption.
  for (const TRow& row : rows)
    for (int bit = 0; bit < 8; ++bit) {
      // For the third row and bit 3 this is 12, giving the field KVR_DI_FlMask12CB, which stands
      // for mask 0x08 of the status byte.
      const std::string number = std::to_string(row.First + bit);
      const std::string caption = bit == 0 ? std::string(row.Caption) + ": " + number : number;
      // The getter, setter and bit are captured by value, because row and rows are locals that are
      // gone by the time the field is used.
      d.Fields.push_back(Bind<T>(Field(row.Prefix + number + "CB", K::Check, caption),
                                 [get = row.Get, bit](const T& t) { return ((t.*get)() >> bit) & 1; },
                                 [get = row.Get, set = row.Set, bit](T& t, int64_t v) {
                                   // Only this bit changes and the other seven are written back as
                                   // read. With the byte at 0x05, ticking bit 1 gives 0x07 and
                                   // unticking bit 0 gives 0x04. The cast back to a byte is needed
                                   // because the bit operators work on int.
                                   const auto mask = static_cast<uint8_t>(1u << bit);
                                   (t.*set)(static_cast<uint8_t>(v ? (t.*get)() | mask : (t.*get)() & ~mask));
                                 }));
    }
  return d;
}

// ---------------------------------------------------------------- sum and average drivers

TItems SumSources(const TAdapter& A) { return EveryAdapter(A, 65536); }

// The parameter names of the adapter a sum driver reads.
TItems SumParameters(const TAdapter& A) {
  TItems items;
  // The result depends on the source adapter stored at the moment, so the same driver gives
  // another list after its source changes.
  const auto* sum = As<TDriverSum>(A);
  // The index is checked against the image before use, as a stored reference may point past its
  // end. An adapter of another type or one without an image also gets an empty list.
  if (!sum || !A.Eprom || sum->GetSourceAdapter() >= A.Eprom->Adapters.size()) return items;
  const auto* source = dynamic_cast<const TOkv33042SeriesAdapter*>(A.Eprom->Adapters[sum->GetSourceAdapter()].get());
  // Covers two cases: an empty slot, since dynamic_cast of a null pointer gives null, and a source
  // that is not of this series and so has no parameter table to offer.
  if (!source) return items;
  // Only the first ParamCount entries of the table are taken. No entry is skipped, so here an
  // item's number equals its position.
  for (int i = 0; i < source->ParamCount; ++i) items.push_back({source->Parameters[static_cast<size_t>(i)].Name, i});
  return items;
}

TItems AverageSources(const TAdapter& A) {
  // Only adapters with type code 234 can be the source of an average. The limit of 65536 admits
  // indexes up to 65535, which just fit the 16-bit reference that the page stores.
  return ImageAdapters(A, 65536, [](const TCustomAdapter& a) { return a.TypeCode() == 234; });
}

TPageDesc MakeDriverSum() {
  TPageDesc d;
  d.Name = "DriverSum";
  using T = TDriverSum;
  d.Fields = {
      ImageList<T>("DriverSumAdCB", "Прибор", SumSources, [](const T& t) { return t.GetSourceAdapter(); },
                   [](T& t, const TItems& items, int64_t item) {
                     // No selection leaves the stored source alone. Without this test NumberOf
                     // would give its fallback 0 and silently switch the driver to adapter 0.
                     if (item >= 0) t.SetSourceAdapter(static_cast<uint16_t>(NumberOf(items, item, 0)));
                     return true;
                   }),
      ImageList<T>("DriverSumParamCB", "Параметр", SumParameters, [](const T& t) { return t.GetSourceParameter(); },
                   [](T& t, const TItems& items, int64_t item) {
                     // Parameter numbers go into one byte, and as above an empty selection keeps
                     // the old one. A stored number that the present source does not have matches
                     // no item and shows as no selection.
                     if (item >= 0) t.SetSourceParameter(static_cast<uint8_t>(NumberOf(items, item, 0)));
                     return true;
                   }),
      Bind<T>(Field("DriverSumAdrRSE", K::HexSpin, "Адрес (HEX)", 0, 0x7FFF), [](const T& t) { return t.GetSourceAddress(); },
              [](T& t, int64_t v) { t.SetSourceAddress(static_cast<uint16_t>(v)); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The parameter captions are taken from the stored source, so the layout has to be worked out
    // again after the source changes; otherwise the shown names would belong to the previous
    // adapter.
    e.Items = {{"DriverSumAdCB", Captions(SumSources(a))}, {"DriverSumParamCB", Captions(SumParameters(a))}};
    return e;
  };
  return d;
}

TPageDesc MakeDriverAverage() {
  TPageDesc d;
  d.Name = "DriverAverage";
  using T = TDriverAverage;
  d.Fields = {ImageList<T>("DriverAverageCB", "Источник суммы:", AverageSources, [](const T& t) { return t.GetSourceAdapter(); },
                           [](T& t, const TItems& items, int64_t item) {
                             // As on the sum page, an empty selection must not fall through to the
                             // fallback 0.
                             if (item >= 0) t.SetSourceAdapter(static_cast<uint16_t>(NumberOf(items, item, 0)));
                             return true;
                           })};
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // Uses the same filtered list as the field, so a shown position leads back to the right
    // adapter index.
    e.Items = {{"DriverAverageCB", Captions(AverageSources(a))}};
    return e;
  };
  return d;
}

// ---------------------------------------------------------------- street lighting

TPageDesc MakeZTK4ASUNO() {
  TPageDesc d;
  d.Name = "ZTK4ASUNO";
  d.Changes = {{.Codes = {259}, .Disabled = NetAddr}};
  using T = TZTK4ASUNO;
  TPageField address = AddressField(FullRange("ZTK4ASUNONetAdrSE", K::Spin, "сетевой адрес", 2));
  // Replaces the setter that came with AddressField: the address is written only when the adapter
  // is a TZTK4ASUNO, and the edit is accepted in either case.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (As<T>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  // The pause is passed to and from the adapter in milliseconds, without the factor of 50 that the
  // VB33 page applies itself. Its maximum, 65535 * 50, is 3276750 ms, which needs more than 16
  // bits and so goes through int.
  d.Fields = {
      address,
      Bind<T>(FullRange("ZTK4ASUNOPwdRxSE", K::HexSpin, "пароль (HEX)", 4), [](const T& t) { return t.GetPassword(); },
              [](T& t, int64_t v) { t.SetPassword(static_cast<uint32_t>(v)); }),
      Bind<T>(FullRange("ZTK4AsunoFSSE", K::Spin, "первый светильник", 2), [](const T& t) { return t.GetFirstLuminaire(); },
              [](T& t, int64_t v) { t.SetFirstLuminaire(static_cast<uint16_t>(v)); }),
      Bind<T>(FullRange("ZTK4AsunoLSSE", K::Spin, "последний светильник", 2), [](const T& t) { return t.GetLastLuminaire(); },
              [](T& t, int64_t v) { t.SetLastLuminaire(static_cast<uint16_t>(v)); }),
      Bind<T>(Stepped(Field("ZTK4AsunoPauseSE", K::Spin, "пауза после передачи (мс)", 0, 65535 * 50), T::PauseAfterSendSteps()),
              [](const T& t) { return t.GetPauseAfterSend(); },
              [](T& t, int64_t v) { return t.SetPauseAfterSend(static_cast<int>(v)); }),
  };
  return d;
}

TPageDesc MakeZTK4ASUNOClient() {
  TPageDesc d;
  d.Name = "ZTK4ASUNOClient";
  d.Changes = {{.Codes = {260}, .Disabled = NetAddr}};
  using T = TZTK4ASUNOSlave;
  TPageField address = AddressField(FullRange("ZTK4ASUNOSlaveAdrSE", K::Spin, "адрес светильника", 2));
  // Same replacement as on the ZTK4ASUNO page, tied to TZTK4ASUNOSlave. This is the adapter's own
  // address; the controller's address is a separate field below.
  address.Set = [](TAdapter& a, const TFieldValue& v) {
    if (As<T>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  d.Fields = {address, Bind<T>(FullRange("ZTK4ASUNOSlaveContAdrSE", K::Spin, "адрес контроллера", 2),
                               [](const T& t) { return t.GetControllerAddress(); },
                               [](T& t, int64_t v) { t.SetControllerAddress(static_cast<uint16_t>(v)); })};
  return d;
}

}  // namespace

const std::vector<TPageDesc>& ModulePages() {
  // Built on the first call and kept until the program ends, so the returned reference stays valid
  // and later calls cost nothing. The pages hold no adapter: their functions receive it at each
  // call, which lets one set of pages serve all adapters. A new page must be added here to be part
  // of the result.
  static const std::vector<TPageDesc> pages = {
      MakeRO(),       MakeKVR81(),     MakeMZQ_T(),      MakeMZQ_DI(),        MakePLCComutator(), MakePLCTimer(),
      MakeVB33(),     MakeIUVV(),      MakeDIO16(),      MakeJV(),            MakeGPS(),          MakeJVT(),
      MakeMZQ_CTArch(), MakeGSM(),     MakeZTKTimer(),   MakeAdam(),          MakeSimcomTime(),   MakeKVR8_2DI(),
      MakeDriverSum(), MakeDriverAverage(), MakeZTK4ASUNO(), MakeZTK4ASUNOClient(),
  };
  return pages;
}
