// The settings pages of the Mercury, SET-4TM, PSC and PLC meter families.
#include <algorithm>
#include <array>

#include "adapters/further_meter_adapters.h"
#include "adapters/mercury_adapters.h"
#include "adapters/mercury_archive_adapters.h"
#include "adapters/mercury_plc_adapters.h"
#include "adapters/older_instrument_adapters.h"
#include "adapters/psc_adapters.h"
#include "adapters/set4tm_adapters.h"
#include "adapters/set4tm_archive_adapters.h"
#include "scheme/pages/family_pages.h"
#include "scheme/pages/page_fields.h"

namespace {
using namespace page_fields;
using namespace common_control;
using K = TFieldKind;

// The layouts use this where a control depends on a list of type codes and not on one adapter
// class. The match is exact, so a new type code must be added to each list that should cover it.
bool CodeIn(const TAdapter& A, std::initializer_list<int> Codes) {
  return std::find(Codes.begin(), Codes.end(), A.TypeCode()) != Codes.end();
}

// Concentrator addresses of the PLC meters: 2001-2FFF hexadecimal.
constexpr int64_t kConcFirst = 8193;
constexpr int64_t kConcLast = 12287;
// Both ends count as valid. Zero lies outside the range, and the PLC pages rely on that: an
// alternative address of 0 reads as "no alternative", which unticks the box and disables the
// address fields.
bool IsConcentrator(int64_t Address) { return Address >= kConcFirst && Address <= kConcLast; }

// ------------------------------------------------------------------ SET4TM

TPageDesc MakeSET4TM() {
  // One page serves adapters of several classes. Each field is bound to the class that holds its
  // setting, and the layout at the end then decides by type code which of the controls are shown.
  TPageDesc d;
  d.Name = "SET4TM";
  TPageField password = Text<TSETBaseAdapter>(
      Field("SET4PasswordEdit", K::Edit, "Пароль"), [](const TSETBaseAdapter& a) { return a.GetPassword(); },
      [](TSETBaseAdapter& a, const std::string& t) {
        // The setter reports success for any text, so this page sets no length or character rule
        // of its own, unlike the PSC and Mercury 230 password fields.
        a.SetPassword(t);
        return true;
      });
  password.Target = TFieldTarget::AllSelected;
  // The protocol is a yes/no setting shown as two radio items: item 0 (CS) stores false and item 1
  // (CRC) stores true. The item order must therefore stay as it is.
  TPageField protocol = Bind<TSET2BaseAdapter>(
      Field("SET4ProtocolRadioGroup", K::Radio, "Протокол", 0, 0, {"CS", "CRC"}),
      [](const TSET2BaseAdapter& a) { return a.GetProtocol(); },
      [](TSET2BaseAdapter& a, int64_t v) { a.SetProtocol(v != 0); });
  protocol.Target = TFieldTarget::AllSelected;
  // Item 0 is correction and item 1 is setting. The adapter's flag is true for setting, so
  // swapping the captions would invert what is stored.
  TPageField time = Bind<TSET2BaseAdapter>(
      Field("SETTimeSet", K::Radio, "Время (v. XX.15G)", 0, 0, {"коррекция", "установка"}),
      [](const TSET2BaseAdapter& a) { return a.GetTimeSetting(); },
      [](TSET2BaseAdapter& a, int64_t v) { a.SetTimeSetting(v == 1); });
  time.Target = TFieldTarget::AllSelected;
  time.FollowsClockSync = true;
  // The archive fields are bound to the common archive base even where one or two derived classes
  // hold the value. Their getters and setters then find the real class by dynamic_cast and fall
  // back to a neutral value for the rest.
  d.Fields = {
      password,
      protocol,
      time,
      Bind<TSET4TMArchBaseAdapter>(
          Field("SETRecordLimitCB", K::Check, "ограничение количества записей"),
          [](const TSET4TMArchBaseAdapter& a) { return a.GetRecordLimit(); },
          [](TSET4TMArchBaseAdapter& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      // Code 55: the slice array number (0-3); code 56: the journal code (1-81).
      Bind<TSET4TMArchBaseAdapter>(
          Field("SETArchNumSE", K::Spin, "Номер массива срезов:", 0, 81),
          [](const TSET4TMArchBaseAdapter& a) -> int {
            // One spin box stands for two different settings, so the adapter's class picks the one
            // to read. An archive adapter of neither class gives 0, and the layout hides the box
            // for codes other than 55 and 56.
            if (auto* s = dynamic_cast<const TSET4TMArch30mAdapter*>(&a)) return s->GetArchiveNumber();
            if (auto* j = dynamic_cast<const TSET4TMJournalArchAdapter*>(&a)) return j->GetJournalCode();
            return 0;
          },
          [](TSET4TMArchBaseAdapter& a, int64_t v) {
            // The adapter's own result is passed back, so it can refuse a number. For other
            // archive classes the value is dropped and reported as accepted, since they have
            // nowhere to keep it.
            if (auto* s = dynamic_cast<TSET4TMArch30mAdapter*>(&a)) return s->SetArchiveNumber(static_cast<int>(v));
            if (auto* j = dynamic_cast<TSET4TMJournalArchAdapter*>(&a)) return j->SetJournalCode(static_cast<int>(v));
            return true;
          }),
      Bind<TSET4TMArch30mAdapter>(
          Field("SETMemSizeRG", K::Radio, "Размер архива счётчика (кБ)", 0, 0, {"32", "64"}),
          [](const TSET4TMArch30mAdapter& a) { return a.GetMemory64K(); },
          [](TSET4TMArch30mAdapter& a, int64_t v) { a.SetMemory64K(v == 1); }),
      Bind<TSET4TMJournalArchAdapter>(
          Field("SETExQueryCB", K::Check, "расширенный запрос"),
          [](const TSET4TMJournalArchAdapter& a) { return a.GetExtendedQuery(); },
          [](TSET4TMJournalArchAdapter& a, int64_t v) { a.SetExtendedQuery(v != 0); }),
      Bind<TSET4TMArchBaseAdapter>(
          Field("SETMonthDataTypeRG", K::Radio, "Тип данных", 0, 0, {"показания", "приращения"}),
          [](const TSET4TMArchBaseAdapter& a) -> bool {
            // The day and month archives each have their own increments flag, so both classes are
            // tried in turn. Any other archive reads as false, which is item 0, readings.
            if (auto* day = dynamic_cast<const TPSC4TMArchDayAdapter*>(&a)) return day->GetIncrements();
            if (auto* month = dynamic_cast<const TPSC4TMArchMonthAdapter*>(&a)) return month->GetIncrements();
            return false;
          },
          [](TSET4TMArchBaseAdapter& a, int64_t v) {
            // The two tests are independent, and an adapter of neither class is left unchanged.
            // Item 0 stores false for readings and item 1 stores true for increments.
            if (auto* day = dynamic_cast<TPSC4TMArchDayAdapter*>(&a)) day->SetIncrements(v != 0);
            if (auto* month = dynamic_cast<TPSC4TMArchMonthAdapter*>(&a)) month->SetIncrements(v != 0);
          }),
      Bind<TSET2BaseAdapter>(Field("SetQOpenChannelCB", K::Check, "не открывать канал"),
                             [](const TSET2BaseAdapter& a) { return a.GetNoChannelOpen(); },
                             [](TSET2BaseAdapter& a, int64_t v) { a.SetNoChannelOpen(v != 0); }),
      Bind<TSET2BaseAdapter>(Field("SetQCloseChanelCB", K::Check, "не закрывать канал"),
                             [](const TSET2BaseAdapter& a) { return a.GetNoChannelClose(); },
                             [](TSET2BaseAdapter& a, int64_t v) { a.SetNoChannelClose(v != 0); }),
      Bind<TSET2BaseAdapter>(Field("SetQFixedParamsCommandCB", K::Check, "не передавать команду фиксации данных"),
                             [](const TSET2BaseAdapter& a) { return a.GetNoFixCommand(); },
                             [](TSET2BaseAdapter& a, int64_t v) { a.SetNoFixCommand(v != 0); }),
  };
  // The layout starts from empty effects and adds what differs for this type code, so a control
  // not named here keeps its declared state. It reads the adapter and changes nothing in it.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const int code = a.TypeCode();
    // The record limit and the memory size belong to code 55 alone, and the extended query on the
    // next line to code 56 alone. Any third code hides all three.
    if (code != 55) e.Hidden.insert(e.Hidden.end(), {"SETRecordLimitCB", "SETMemSizeRG"});
    if (code != 56) e.Hidden.push_back("SETExQueryCB");
    // The field is declared with 0 to 81, which covers both uses; here it is narrowed to the
    // meaning of the current code. Caption and range are set together in both branches, because
    // the same control goes from slice array (0 to 3) to journal code (1 to 81) and back.
    if (code == 55) {
      e.Captions.emplace_back("SETArchNumSE", "Номер массива срезов:");
      e.Ranges.emplace_back("SETArchNumSE", std::pair<int64_t, int64_t>{0, 3});
    } else if (code == 56) {
      e.Captions.emplace_back("SETArchNumSE", "Код журнала:");
      e.Ranges.emplace_back("SETArchNumSE", std::pair<int64_t, int64_t>{1, 81});
    } else {
      // With neither code the number has no meaning: the getter would give 0 and the setter would
      // drop the input, so the box is hidden.
      e.Hidden.push_back("SETArchNumSE");
    }
    // The field is bound to the whole archive base, so the class alone would not keep it away from
    // archives without an increments flag. The code list does that.
    if (!CodeIn(a, {62, 63, 127, 128})) e.Hidden.push_back("SETMonthDataTypeRG");
    // The list on the next line is a subset of this one. Codes 10 and 11 get the two channel boxes
    // without the fix command box, while 12, 42, 122 and 132 get all three.
    if (!CodeIn(a, {10, 11, 12, 42, 122, 132})) e.Hidden.insert(e.Hidden.end(), {"SetQOpenChannelCB", "SetQCloseChanelCB"});
    if (!CodeIn(a, {12, 42, 122, 132})) e.Hidden.push_back("SetQFixedParamsCommandCB");
    return e;
  };
  return d;
}

// ------------------------------------------------------------------ PSC

TPageDesc MakePSC() {
  // The page replaces the common network address control with its own field of 0 to 999 for the
  // listed type codes. A new PSC type code needs an entry in that list too, or both address
  // controls stay enabled.
  TPageDesc d;
  d.Name = "PSC";
  d.Changes = {{.Codes = {2, 3, 4, 52, 54, 59, 64, 66, 84, 87, 167}, .Disabled = NetAddr}};
  TPageField number = AddressField(Field("PSCNetNumberSpinEdit", K::Spin, "Сетевой номер", 0, 999));
  // Three digit characters from the first byte.
  number.Get = [](const TAdapter& a) {
    // Adapters outside the TPSC3_4Adapter class have no digit rule here, so their address is shown
    // in the common way.
    if (!As<TPSC3_4Adapter>(a)) return AddressValue(a);
    const std::string digits = a.GetSettingsChars(0, 3);
    // The size test is needed as well as the digit test: all_of is true for an empty string, so a
    // missing setting would otherwise pass as a number.
    const bool isNumber = digits.size() == 3 && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
    // The number itself comes from GetAddress; the characters decide just the flag in the third
    // member. With "042" the flag is false, with "4A2" or a two-character string it is true.
    return TFieldValue{static_cast<int64_t>(a.GetAddress()), {}, !isNumber};
  };
  TPageField password = Text<TPSC3_4Adapter>(
      Field("PSCPasswordEdit", K::Edit, "Пароль"), [](const TPSC3_4Adapter& a) { return a.GetPassword(); },
      [](TPSC3_4Adapter& a, const std::string& t) { return a.SetPassword(t); });
  password.MaxLength = 5;
  password.Target = TFieldTarget::AllSelected;
  password.OnLeave = true;
  // An empty text is accepted without calling SetWritePassword, so clearing the box leaves the
  // stored write password as it was. Any other text goes to the adapter, whose result decides
  // whether it is accepted.
  TPageField write = Text<TPSC3_4Adapter>(
      Field("PSCWritePasswordRxSE", K::Edit, "Пароль на запись"),
      [](const TPSC3_4Adapter& a) { return a.GetWritePassword(); },
      [](TPSC3_4Adapter& a, const std::string& t) { return t.empty() || a.SetWritePassword(t); });
  write.MaxLength = 6;
  // The write password is typed as hexadecimal digits, at most 6 of them, while the ordinary
  // password above is plain text of at most 5 characters.
  write.Rule = TTextRule::Hex;
  write.Target = TFieldTarget::AllSelected;
  d.Fields = {
      number,
      password,
      Bind<TPSC3_4Arch30mAdapter>(Field("PSCRecordLimitCB", K::Check, "ограничение количества записей"),
                                  [](const TPSC3_4Arch30mAdapter& a) { return a.GetRecordLimit(); },
                                  [](TPSC3_4Arch30mAdapter& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      Bind<TPSC3_4_07Arch30mAdapter>(Field("PSC07HourSE", K::Spin, "Час перехода на зимнее время", 1, 4),
                                     [](const TPSC3_4_07Arch30mAdapter& a) { return a.GetWinterTimeHour(); },
                                     [](TPSC3_4_07Arch30mAdapter& a, int64_t v) { a.SetWinterTimeHour(static_cast<int>(v)); }),
      write,
  };
  // Visibility follows the adapter class here and not the type code, so it matches the classes the
  // two fields are bound to. A new type derived from one of these classes gets the right boxes
  // without a change to this layout.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (!As<TPSC3_4Arch30mAdapter>(a)) e.Hidden.push_back("PSCRecordLimitCB");
    if (!As<TPSC3_4_07Arch30mAdapter>(a)) e.Hidden.push_back("PSC07HourSE");
    return e;
  };
  return d;
}

// ------------------------------------------------------------------ Mercury 200

TPageDesc MakeMercury200M() {
  // The common address control is disabled for the listed codes and the page's own field takes its
  // place, with the wider range of eight decimal digits.
  TPageDesc d;
  d.Name = "Mercury200M";
  d.Changes = {{.Codes = {13, 123, 246, 251}, .Disabled = NetAddr}};
  // Kept in four bytes: a 64-bit edit shows whatever they hold.
  TPageField number = AddressField(Field("Mercury200MSpinEdit", K::Int64Spin, "Сетевой номер", 0, 99999999));
  // Only the Mercury 200 classes and the pulse counters take it.
  number.Set = [](TAdapter& a, const TFieldValue& v) {
    // For an adapter of another class the input is dropped but still reported as accepted. The
    // cast loses nothing within the field's range, as 99999999 fits in 32 bits.
    if (As<TMercury200M>(a) || As<TLM1>(a)) a.SetAddress(static_cast<uint32_t>(v.Number));
    return true;
  };
  d.Fields = {
      number,
      Bind<TMercury203_Srez>(Field("Merc203VersionRG", K::Radio, "дата версии ПО", 0, 0,
                                   {"определить", "до 18.07.2014", "18.07.2014 и позже"}),
                             [](const TMercury203_Srez& a) { return a.GetSoftwareVersion(); },
                             [](TMercury203_Srez& a, int64_t v) { a.SetSoftwareVersion(static_cast<uint8_t>(v)); }),
  };
  // The version choice is stored as the plain item index, 0 to 2, with 0 meaning that the version
  // is to be determined. It exists in one class, so the group is hidden for the rest of the page's
  // meters.
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    if (!As<TMercury203_Srez>(a)) e.Hidden.push_back("Merc203VersionRG");
    return e;
  };
  return d;
}

// ------------------------------------------------------------------ Mercury 230 / 233

// Each change of the text: 1 to 12 hexadecimal digits go to every selected
// meter as typed; any other text beeps and keeps the stored password.
TPageField Merc23xPassword(std::string Name) {
  // The Mercury 230 and 233 pages share this builder and differ in the control name they pass, so
  // a change here affects both pages.
  TPageField f = Text<TMercury230BaseLK>(
      Field(std::move(Name), K::Edit, "Пароль :"), [](const TMercury230BaseLK& a) { return a.GetPassword(); },
      [](TMercury230BaseLK& a, const std::string& t) {
        // The test comes before SetPassword, so a rejected text never reaches the adapter. An
        // empty text, 13 digits or "12G4" return false, while "0a1B" goes on. The limit of 12 must
        // agree with MaxLength below.
        if (t.empty() || t.size() > 12 || !IsHexText(t)) return false;
        return a.SetPassword(t);
      });
  f.MaxLength = 12;
  f.Target = TFieldTarget::AllSelected;
  return f;
}

// Levels count from 1 and radio items from 0, hence the shift by one: item 1 stores level 2. On
// reading, a stored 0 shows as level 1 and a stored 3 as level 2, so the index stays within the
// two items.
TPageField Merc23xAccessLevel(std::string Name) {
  return Bind<TMercury230BaseLK>(Field(std::move(Name), K::Radio, "Уровень доступа", 0, 0, {"1", "2"}),
                                 [](const TMercury230BaseLK& a) { return a.GetAccessLevel() >= 2 ? 1 : 0; },
                                 [](TMercury230BaseLK& a, int64_t v) { a.SetAccessLevel(static_cast<uint8_t>(v + 1)); });
}

// The flag is true for item 1, setting, and false for item 0, correction. The item order must stay
// the same as in the SET-4TM time group, which uses the same two captions.
TPageField Merc23xTimeSet(std::string Name) {
  // Beside the access level: the 230ART page of four such groups then shows
  // whole at the editor's opening size.
  TPageField f = Bind<TMercury230BaseLK>(
      Beside(Field(std::move(Name), K::Radio, "Время (v. XX.15G)", 0, 0, {"коррекция", "установка"})),
      [](const TMercury230BaseLK& a) { return a.GetTimeSetting(); },
      [](TMercury230BaseLK& a, int64_t v) { a.SetTimeSetting(v == 1); });
  f.FollowsClockSync = true;
  return f;
}

// One builder makes both session boxes, and Close picks the flag, the caption and the hint. The
// lambdas capture Close by value because they are called after this function has returned. A
// ticked box means that the step is left out.
TPageField Merc23xSession(std::string Name, bool Close) {
  TPageField f = Bind<TMercury230BaseLK>(
      Field(std::move(Name), K::Check, Close ? "не закрывать" : "не открывать"),
      [Close](const TMercury230BaseLK& a) { return Close ? a.GetNoSessionClose() : a.GetNoSessionOpen(); },
      [Close](TMercury230BaseLK& a, int64_t v) {
        if (Close)
          a.SetNoSessionClose(v != 0);
        else
          a.SetNoSessionOpen(v != 0);
      });
  f.Hint = Close ? "Не закрывать сеанс" : "Не открывать сеанс";
  f.Beside = Close;  // the session's two boxes share a row
  return f;
}

// The Mercury 230 page and the separate day archive page both use this. The two modem classes are
// handled through a common base, so each accessor has to find the real class itself. Index is 0
// for the first modem and 1 for the second, and is captured by value because the lambdas outlive
// the call.
TPageField ModemAddress(std::string Name, std::string Caption, int Index) {
  // The first modem starts at 1 while the second may be 0. Both end at 255, the largest value that
  // fits the byte stored by the setter.
  const int64_t first = Index == 0 ? 1 : 0;
  return Bind<TOkv33042SeriesAdapter>(
      Field(std::move(Name), K::Spin, std::move(Caption), first, 255),
      [Index](const TAdapter& a) -> int {
        // Both classes offer the same call but are tested one by one. Any other series adapter
        // reads as 0, and the setter below leaves it unchanged.
        if (auto* m = As<TMercury230M220>(a)) return m->GetModemAddress(Index);
        if (auto* m = As<TMercury230M220DayArch>(a)) return m->GetModemAddress(Index);
        return 0;
      },
      [Index](TAdapter& a, int64_t v) {
        if (auto* m = As<TMercury230M220>(a)) m->SetModemAddress(Index, static_cast<uint8_t>(v));
        if (auto* m = As<TMercury230M220DayArch>(a)) m->SetModemAddress(Index, static_cast<uint8_t>(v));
      });
}

// Journal codes 23-31 do not exist: a step onto 23 goes on to 32, a step onto 31 back to 22.
int64_t SkipJournalGap(int64_t Code) { return Code == 23 ? 32 : Code == 31 ? 22 : Code; }

// The page covers instantaneous, day archive, 30-minute archive, journal and modem adapters at
// once. Each field is bound to the class that has its setting, and the layout hides those that the
// current adapter lacks.
TPageDesc MakeMercury230() {
  TPageDesc d;
  d.Name = "Mercury230";
  TPageField dataType = Bind<TMercury230ARTDayArch>(
      Field("MercDataTypeRG", K::Radio, "Тип данных (для версий > XX.14U)", 0, 0, {"показания", "приращения"}),
      [](const TMercury230ARTDayArch& a) { return a.GetIncrements(); },
      [](TMercury230ARTDayArch& a, int64_t v) { a.SetIncrements(v > 0); });
  // The setter passes the value through SkipJournalGap, so the stored code can differ from the one
  // entered. Stepping up from 22 gives 23 and stores 32; stepping down from 32 gives 31 and stores
  // 22.
  TPageField journal = Bind<TMercury230ARTJournalArch>(
      Field("Merc230JourCodeSE", K::Spin, "Код журнала:", 1, 47),
      [](const TMercury230ARTJournalArch& a) { return a.GetJournalCode(); },
      [](TMercury230ARTJournalArch& a, int64_t v) { a.SetJournalCode(static_cast<uint8_t>(SkipJournalGap(v))); });
  // The control shows the code it stored.
  journal.After = [](const TAdapter&, const TFieldValue& v) {
    TPageEffects e;
    // The value here is the one entered, not the one stored, so the same mapping is applied again.
    // For 23 the control is set to 32; without this it would go on showing 23 while the adapter
    // holds 32. Codes that map to themselves need no effect.
    if (SkipJournalGap(v.Number) != v.Number) e.Shown.emplace_back("Merc230JourCodeSE", TFieldValue{SkipJournalGap(v.Number), {}});
    return e;
  };
  // The read type group is inverted against its flag: item 0, from memory, stands for
  // GetReadFromMemory being true. Its getter negates the flag and its setter compares with 0, so
  // both must be changed together.
  d.Fields = {
      Merc23xPassword("Merc230PasswEdit"),
      Merc23xAccessLevel("Merc230PassLevelRadioGroup"),
      Merc23xTimeSet("MercSetTime"),
      dataType,
      Bind<TMercury230ARTDayArch>(Beside(Field("Merc23xReadTypeRG", K::Radio, "Способ чтения", 0, 0, {"из памяти", "командой"})),
                                  [](const TMercury230ARTDayArch& a) { return !a.GetReadFromMemory(); },
                                  [](TMercury230ARTDayArch& a, int64_t v) { a.SetReadFromMemory(v == 0); }),
      Bind<TMercury230BaseLK>(Field("Merc230Trf1QryCB", K::Check, "тарифы одним запросом (v.16U)"),
                              [](const TMercury230BaseLK& a) { return a.GetTariffsInOneQuery(); },
                              [](TMercury230BaseLK& a, int64_t v) { a.SetTariffsInOneQuery(v != 0); }),
      Merc23xSession("Merc230NotOpenCB", false),
      Merc23xSession("Merc230NotCloseCB", true),
      Bind<TMercury230ARTArch30m>(Field("Merc230RecLimitCB", K::Check, "ограничение количества записей"),
                                  [](const TMercury230ARTArch30m& a) { return a.GetRecordLimit(); },
                                  [](TMercury230ARTArch30m& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      Bind<TMercury230ARTArch30m>(Field("Merc230ArchTypeCB", K::Combo, "Архив:", 0, 0, {"128k", "младшие 64k", "старшие  64k"}),
                                  [](const TMercury230ARTArch30m& a) { return a.GetArchiveType(); },
                                  [](TMercury230ARTArch30m& a, int64_t v) { a.SetArchiveType(static_cast<uint8_t>(v)); }),
      journal,
      ModemAddress("M230M220Modem1SE", "Модем 1:", 0),
      ModemAddress("M230M220Modem2SE", "Модем 2:", 1),
  };
  // The modem type has no control: the page always stores modem type 0.
  d.FillerWrites = [](TAdapter& a) {
    // Adapters of other classes are left untouched, including the day archive with modems, which
    // has its own page.
    if (auto* m = As<TMercury230M220>(a)) m->SetModemType(0);
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const int code = a.TypeCode();
    // Code 17 has neither a time setting nor session boxes on this page, though its fields are
    // bound to the common Mercury 230 base. The class alone would therefore not hide them.
    if (code == 17) e.Hidden.insert(e.Hidden.end(), {"MercSetTime", "Merc230NotOpenCB", "Merc230NotCloseCB"});
    const auto* day = As<TMercury230ARTDayArch>(a);
    if (!day) e.Hidden.push_back("MercDataTypeRG");
    // The null test comes first, so GetIncrements is not called when the adapter is no day
    // archive. The choice between memory and command applies to readings, so the group disappears
    // once increments are chosen.
    if (!day || day->GetIncrements()) e.Hidden.push_back("Merc23xReadTypeRG");
    // The flag is kept in the common base, so it can be read for any Mercury 230 adapter, but the
    // box is offered for these type codes alone.
    if (!CodeIn(a, {24, 25, 40, 60, 129})) e.Hidden.push_back("Merc230Trf1QryCB");
    if (!As<TMercury230ARTArch30m>(a)) e.Hidden.insert(e.Hidden.end(), {"Merc230RecLimitCB", "Merc230ArchTypeCB"});
    if (!As<TMercury230ARTJournalArch>(a)) e.Hidden.push_back("Merc230JourCodeSE");
    // The test names the one class on purpose: ModemAddress also handles TMercury230M220DayArch,
    // but that class gets its two modem fields on the Merc230M220Days page.
    if (!As<TMercury230M220>(a)) e.Hidden.insert(e.Hidden.end(), {"M230M220Modem1SE", "M230M220Modem2SE"});
    return e;
  };
  return d;
}

// This page reuses the Mercury 230 builders under other control names. It has no layout, so its
// fields keep the state they are declared with.
TPageDesc MakeMercury233() {
  TPageDesc d;
  d.Name = "Mercury233";
  // The archive type is the same stored field as on the Mercury 230 page, where items 0 to 2 are
  // stored as they are. Here the two items stand for 1 and 2, hence the shift: item 1 stores 2. A
  // stored 0 would give -1, so the getter raises it to item 0.
  d.Fields = {
      Merc23xPassword("Merc233PasswEdit"),
      Merc23xAccessLevel("Merc233PassLevelRadioGroup"),
      Merc23xTimeSet("Merc233SetTime"),
      Bind<TMercury230ARTArch30m>(Field("Merc233RecLimitCB", K::Check, "ограничение количества записей"),
                                  [](const TMercury230ARTArch30m& a) { return a.GetRecordLimit(); },
                                  [](TMercury230ARTArch30m& a, int64_t v) { a.SetRecordLimit(v != 0); }),
      Bind<TMercury230ARTArch30m>(Field("Merc233ArchTypeCB", K::Combo, "Тип архива", 0, 0, {"основной", "дополнительный"}),
                                  [](const TMercury230ARTArch30m& a) { return std::max(0, a.GetArchiveType() - 1); },
                                  [](TMercury230ARTArch30m& a, int64_t v) { a.SetArchiveType(static_cast<uint8_t>(v + 1)); }),
      Merc23xSession("Merc230NotOpenCB2", false),
      Merc23xSession("Merc230NotCloseCB2", true),
  };
  return d;
}

// ------------------------------------------------------------------ PC6806

TPageDesc MakePC6806() {
  // The address field replaces the common one for code 22. Its limit is the largest signed 32-bit
  // value, so a stored address above it lies outside the range but is still shown by the 64-bit
  // edit.
  TPageDesc d;
  d.Name = "PC6806";
  d.Changes = {{.Codes = {22}, .Disabled = NetAddr}};
  // Kept in four bytes: a 64-bit edit shows whatever they hold.
  TPageField number = AddressField(Field("PC6806SpinEdit", K::Int64Spin, "Сетевой номер", 0, 2147483647));
  // Unlike the address, this flag is written to all the selected meters, as the target below says.
  TPageField compatible = Bind<TPC6806>(
      Field("PC6806CheckBox", K::Check, "Режим совместимости с моделями 03(04) (чтение даты/времени)"),
      [](const TPC6806& a) { return a.GetCompatibilityMode(); },
      [](TPC6806& a, int64_t v) { a.SetCompatibilityMode(v != 0); });
  compatible.Target = TFieldTarget::AllSelected;
  d.Fields = {number, compatible};
  return d;
}

// ------------------------------------------------------------------ PLC

TPageDesc MakeMercury201PLC() {
  // A PLC meter is addressed by a concentrator and a meter number, so the common network address
  // is disabled. The alternative addresses, the box that switches them and the layout all depend
  // on the same IsConcentrator test and must stay in step.
  TPageDesc d;
  d.Name = "Mercury201PLC";
  d.Changes = {{.Codes = {27, 29, 30, 75, 114}, .Disabled = NetAddr}};
  TPageField conc = Bind<TMercuryPLCBase>(
      Field("PLCAddressRxSpinEdit", K::HexSpin, "Адрес концентратора (HEX):", kConcFirst, kConcLast),
      [](const TMercuryPLCBase& a) { return a.GetConcentratorAddress(); },
      [](TMercuryPLCBase& a, int64_t v) { a.SetConcentratorAddress(static_cast<uint16_t>(v)); });
  conc.Repaint = true;
  TPageField meter = Bind<TMercuryPLCBase>(
      Field("PLCModemRxSpinEdit", K::Spin, "PLC-адрес счетчика:", 1, 1023),
      [](const TMercuryPLCBase& a) { return a.GetMeterAddress(); },
      [](TMercuryPLCBase& a, int64_t v) { a.SetMeterAddress(static_cast<uint16_t>(v)); });
  meter.Repaint = true;
  // The box has no stored flag of its own. Its tick is worked out from the first alternative
  // address, and its setter is empty, so a click takes effect through the address values that
  // After returns.
  TPageField useAlt = Bind<TMercuryPLCBase>(
      Field("PLCUseAltConcCheckBox", K::Check, "Использовать альтернативный концентратор"),
      [](const TMercuryPLCBase& a) { return IsConcentrator(a.GetAltAddress()); }, [](TMercuryPLCBase&, int64_t) {});
  // Ticked: the two alternatives follow the concentrator; unticked: the first is 0.
  useAlt.After = [](const TAdapter& a, const TFieldValue& v) {
    TPageEffects e;
    const auto* plc = As<TMercuryPLCBase>(a);
    // An adapter of another class gives no effects, which leaves the address fields as they are.
    if (!plc) return e;
    // With concentrator 8193 (2001 hexadecimal) the alternatives become 8194 and 8195. The cap
    // keeps them in range at the top end: with 12286 both become 12287.
    if (v.Number) {
      e.Values.emplace_back("PLCAltAddrRxSpinEdit", TFieldValue{std::min<int64_t>(plc->GetConcentratorAddress() + 1, kConcLast), {}});
      e.Values.emplace_back("PLCAlt3AddrRxSpinEdit", TFieldValue{std::min<int64_t>(plc->GetConcentratorAddress() + 2, kConcLast), {}});
    } else {
      // Zero is outside the concentrator range, so the box then reads as unticked and the layout
      // disables both address fields. The second alternative keeps its value.
      e.Values.emplace_back("PLCAltAddrRxSpinEdit", TFieldValue{0, {}});
    }
    return e;
  };
  // The alternative addresses start at 0 and not at the first concentrator address, because 0 is
  // how the page marks that none is used. With a lower limit of 8193 the box could not be
  // unticked.
  d.Fields = {
      conc,
      meter,
      useAlt,
      Bind<TMercuryPLCBase>(Field("PLCAltAddrRxSpinEdit", K::HexSpin, "Альтернативный адрес (HEX):", 0, kConcLast),
                            [](const TMercuryPLCBase& a) { return a.GetAltAddress(); },
                            [](TMercuryPLCBase& a, int64_t v) { a.SetAltAddress(static_cast<uint16_t>(v)); }),
      Bind<TMercuryPLCBase>(Field("PLCAlt3AddrRxSpinEdit", K::HexSpin, "Альтернативный адрес 2 (HEX):", 0, kConcLast),
                            [](const TMercuryPLCBase& a) { return a.GetAltAddress2(); },
                            [](TMercuryPLCBase& a, int64_t v) { a.SetAltAddress2(static_cast<uint16_t>(v)); }),
      Bind<TMercuryPLCBase>(Field("PLCTariffModeCB", K::Check, "Однотарифный режим"),
                            [](const TMercuryPLCBase& a) { return a.GetSingleTariff(); },
                            [](TMercuryPLCBase& a, int64_t v) { a.SetSingleTariff(v != 0); }),
      Bind<TMercury225Day2>(Field("PLCDay2TarifCB", K::Combo, "Команда выбора передаваемых параметров", 0, 0,
                                  {"не передавать", "полные данные по текущему тарифу", "полные данные по сумме тарифов"}),
                            [](const TMercury225Day2& a) { return a.GetTariffCommand(); },
                            [](TMercury225Day2& a, int64_t v) { a.SetTariffCommand(static_cast<uint8_t>(v)); }),
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    const auto* plc = As<TMercuryPLCBase>(a);
    // The null test must come first, as the second half uses the pointer. Both fields follow the
    // first alternative address, which is the same value that ticks the box.
    if (!plc || !IsConcentrator(plc->GetAltAddress()))
      e.Disabled.insert(e.Disabled.end(), {"PLCAltAddrRxSpinEdit", "PLCAlt3AddrRxSpinEdit"});
    if (CodeIn(a, {27, 114})) e.Hidden.push_back("PLCTariffModeCB");
    // The caption is set in both cases, so it does not depend on the type shown before. For code
    // 75 the same stored flag means a three-phase meter, not the single-tariff mode.
    e.Captions.emplace_back("PLCTariffModeCB", a.TypeCode() == 75 ? "Трехфазный счетчик" : "Однотарифный режим");
    if (a.TypeCode() != 114) e.Hidden.push_back("PLCDay2TarifCB");
    return e;
  };
  return d;
}

// The group adapter keeps its concentrator and its first alternative address
// in one stored field: the page shows that alternative read-only, and the box
// ticks from and sets only the second.
TPageDesc MakeGroupPLC() {
  // The fields are added one at a time and not as one list, because the four meter addresses come
  // from a loop and one field is altered after it has been added.
  TPageDesc d;
  d.Name = "Group PLC";
  d.Changes = {{.Codes = {43, 44, 45}, .Disabled = NetAddr}};
  d.Fields.push_back(Bind<TMercuryPLCGroupBase>(
      Field("GroupPLCAddressRxSpinEdit", K::HexSpin, "Адрес концентратора (HEX):", kConcFirst, kConcLast),
      [](const TMercuryPLCGroupBase& a) { return a.GetConcentratorAddress(); },
      [](TMercuryPLCGroupBase& a, int64_t v) { a.SetConcentratorAddress(static_cast<uint16_t>(v)); }));
  // The four boxes get the names GroupPLCModemRxSpinEdit0 to 3, and the first one carries the
  // caption for the whole group. The tag is captured by value, since the loop variable is gone
  // when the accessors run. Here 0 is allowed, while the single meter page starts at 1.
  for (int tag = 0; tag < 4; ++tag) {
    TPageField f = Bind<TMercuryPLCGroupBase>(
        Field("GroupPLCModemRxSpinEdit" + std::to_string(tag), K::Spin, tag == 0 ? "PLC-адреса счетчиков:" : "", 0, 1023),
        [tag](const TMercuryPLCGroupBase& a) { return a.GetMeterAddress(tag); },
        [tag](TMercuryPLCGroupBase& a, int64_t v) { a.SetMeterAddress(tag, static_cast<uint16_t>(v)); });
    f.Repaint = true;
    d.Fields.push_back(std::move(f));
  }
  // As on the single meter page the box stores nothing itself, but here its tick comes from the
  // second alternative address.
  TPageField useAlt = Bind<TMercuryPLCGroupBase>(
      Field("GroupPLCUseAltConcCheckBox", K::Check, "Использовать альтернативный концентратор"),
      [](const TMercuryPLCGroupBase& a) { return IsConcentrator(a.GetAltAddress2()); },
      [](TMercuryPLCGroupBase&, int64_t) {});
  useAlt.After = [](const TAdapter& a, const TFieldValue& v) {
    TPageEffects e;
    const auto* plc = As<TMercuryPLCGroupBase>(a);
    if (!plc) return e;
    // Ticking gives the concentrator plus 2, so 8193 leads to 8195, capped at 12287. Unticking
    // gives 0, which IsConcentrator rejects, so the box reads as unticked again.
    e.Values.emplace_back("GroupPLCAlt3AddrRxSpinEdit",
                          TFieldValue{v.Number ? std::min<int64_t>(plc->GetConcentratorAddress() + 2, kConcLast) : 0, {}});
    return e;
  };
  d.Fields.push_back(useAlt);
  d.Fields.push_back(Bind<TMercuryPLCGroupBase>(
      Field("GroupPLCAltAddrRxSpinEdit", K::HexSpin, "Альтернативный адрес (HEX):", 0, kConcLast),
      [](const TMercuryPLCGroupBase& a) { return a.GetAltAddress(); }, [](TMercuryPLCGroupBase&, int64_t) {}));
  d.Fields.back().Set = nullptr;  // the concentrator's own field: shown, never written here
  d.Fields.push_back(Bind<TMercuryPLCGroupBase>(
      Field("GroupPLCAlt3AddrRxSpinEdit", K::HexSpin, "Альтернативный адрес 2 (HEX):", 0, kConcLast),
      [](const TMercuryPLCGroupBase& a) { return a.GetAltAddress2(); },
      [](TMercuryPLCGroupBase& a, int64_t v) { a.SetAltAddress2(static_cast<uint16_t>(v)); }));
  d.Fields.push_back(Bind<TMercuryPLCGroupBase>(
      Field("GroupPLCTariffModeCB", K::Check, "Однотарифный режим"),
      [](const TMercuryPLCGroupBase& a) { return a.GetSingleTariff(); },
      [](TMercuryPLCGroupBase& a, int64_t v) { a.SetSingleTariff(v != 0); }));
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The first alternative is disabled whatever the adapter holds. The second is open for editing
    // while it holds a concentrator address, the same test that ticks the box.
    e.Disabled.push_back("GroupPLCAltAddrRxSpinEdit");
    const auto* plc = As<TMercuryPLCGroupBase>(a);
    if (!plc || !IsConcentrator(plc->GetAltAddress2())) e.Disabled.push_back("GroupPLCAlt3AddrRxSpinEdit");
    if (a.TypeCode() == 43) e.Hidden.push_back("GroupPLCTariffModeCB");
    return e;
  };
  return d;
}

// The day archive with modems has nothing else to set, so the page is the two modem fields under
// their own control names.
TPageDesc MakeMerc230M220Days() {
  TPageDesc d;
  d.Name = "Merc230M220Days";
  d.Fields = {ModemAddress("M230M220DModem1SE", "Модем 1:", 0), ModemAddress("M230M220DModem2SE", "Модем 2:", 1)};
  return d;
}

// The PLC address is declared without a range. Its size of two bytes is given separately and
// agrees with the 16-bit cast in the setter, so the two must change together.
TPageDesc MakeMercury225() {
  TPageDesc d;
  d.Name = "Mercury225";
  TPageField address = Bind<TMercury225>(Field("PLCAddr225RxSE", K::HexSpin, "Адрес PLC (HEX)"),
                                         [](const TMercury225& a) { return a.GetPLCAddress(); },
                                         [](TMercury225& a, int64_t v) { a.SetPLCAddress(static_cast<uint16_t>(v)); });
  address.FieldBytes = 2;
  d.Fields = {address, Bind<TMercury225>(Field("PLC225SeasonTimeCB", K::Check, "переход на сезонное время"),
                                         [](const TMercury225& a) { return a.GetSeasonTime(); },
                                         [](TMercury225& a, int64_t v) { a.SetSeasonTime(v != 0); })};
  return d;
}

// ------------------------------------------------------------------ Merc225Short

struct TArgument {
  const char* Text;
  uint8_t Byte;
};

// The order matters in this table: a single-phase meter gets just the first entry, so the sum must
// stay at the front.
constexpr std::array kSliceArguments = {TArgument{"сумма тарифных регистров", 0}, TArgument{"фаза А", 16},
                                        TArgument{"фаза B", 32}, TArgument{"фаза C", 48}};
constexpr std::array kLoadArguments = {TArgument{"отключить нагрузку", 0}, TArgument{"включить нагрузку", 1}};
// The bytes have gaps, for example from 68 to 72 and from 79 to 254, so an item's position and its
// byte are different things here. Code that stores or shows an argument has to go through the
// table.
constexpr std::array kParameterArguments = {
    TArgument{"полные показания на начало суток по т 1", 64},
    TArgument{"полные показания на начало суток по т 2", 65},
    TArgument{"полные показания на начало суток по т 3", 66},
    TArgument{"полные показания на начало суток по т 4", 67},
    TArgument{"\"получасовка\" - показания интегрированной за последние целые 30 мин активной мощности А+", 68},
    TArgument{"серийный номер", 72},
    TArgument{"слово состояния за текущие и предыдущие сутки", 73},
    TArgument{"полные показания на начало суток по всем тарифам", 79},
    TArgument{"полные показания на начало суток по текущему тарифу", 254},
    TArgument{"вернуться в режим передачи \"по умолчанию\"", 255},
};

}  // namespace

// The argument items of the meter's command; a single-phase meter's slice has no phases.
std::vector<std::pair<std::string, uint8_t>> Merc225ShortArguments(int Command, int MeterType) {
  // For a command other than 0, 1 or 2 the list stays empty, and callers must allow for that.
  std::vector<std::pair<std::string, uint8_t>> items;
  // The list parameter is auto because the three tables are arrays of different lengths and so of
  // different types. The second bound keeps the loop inside the table if count is larger.
  const auto add = [&](auto& list, size_t count) {
    for (size_t i = 0; i < count && i < list.size(); ++i) items.emplace_back(list[i].Text, list[i].Byte);
  };
  if (Command == 0)
    add(kSliceArguments, MeterType == 1 ? kSliceArguments.size() : 1);
  else if (Command == 1)
    add(kLoadArguments, kLoadArguments.size());
  else if (Command == 2)
    add(kParameterArguments, kParameterArguments.size());
  return items;
}

// The item shown for the stored argument: the one of its byte; else the item
// at the byte's position; else the first.
int Merc225ShortArgumentItem(int Command, int MeterType, uint8_t Argument) {
  // The search runs on the list for this command and meter type, so the same byte can give
  // different items. For a three-phase slice 32 is item 2. Byte 2 matches nothing there and is
  // taken as position 2, also item 2, while 100 gives item 0. For an empty list the result is 0 as
  // well.
  const auto items = Merc225ShortArguments(Command, MeterType);
  for (size_t i = 0; i < items.size(); ++i)
    if (items[i].second == Argument) return static_cast<int>(i);
  return Argument < items.size() ? Argument : 0;
}

namespace {

// The texts keep the order of Merc225ShortArguments, so an index in the combo box is also an index
// in that list. The argument setter depends on this when it turns the chosen item back into a
// byte.
std::vector<std::string> ArgumentTexts(const TMerc225Short& a) {
  std::vector<std::string> texts;
  for (auto& [text, byte] : Merc225ShortArguments(a.GetCommand(), a.GetMeterType())) texts.push_back(text);
  return texts;
}

// The argument list depends on two other fields, the command and the meter type. Both are read
// from the adapter, so they must be stored there before the list and the shown item are worked out
// again.
TPageDesc MakeMerc225Short() {
  TPageDesc d;
  d.Name = "Merc225Short";
  TPageField type = Bind<TMerc225Short>(Field("Merc225ShortCntrTypeRG", K::Radio, "тип счётчика", 0, 0, {"однофазный", "трёхфазный"}),
                                        [](const TMerc225Short& a) { return a.GetMeterType(); },
                                        [](TMerc225Short& a, int64_t v) { a.SetMeterType(static_cast<uint8_t>(v)); });
  TPageField command = Bind<TMerc225Short>(
      Field("Merc225ShortCmdCB", K::Combo, "команда", 0, 0, {"точный срез", "управление нагрузкой", "выбор передаваемого параметра"}),
      [](const TMerc225Short& a) { return a.GetCommand(); },
      [](TMerc225Short& a, int64_t v) { a.SetCommand(static_cast<uint8_t>(v)); });
  // The argument list is rebuilt for the new command or meter type; selecting
  // in it stores nothing.
  const auto rebuild = [](const TAdapter& a, const TFieldValue&) {
    TPageEffects e;
    if (const auto* m = As<TMerc225Short>(a))
      e.Shown.emplace_back("Merc225ShortArgCB",
                           TFieldValue{std::min<int64_t>(m->GetArgument(), std::max<int64_t>(0, static_cast<int64_t>(ArgumentTexts(*m).size()) - 1)), {}});
    return e;
  };
  // Both fields share one handler because either can change the list: the command picks the table,
  // and the meter type decides how many slice items there are.
  type.After = rebuild;
  command.After = rebuild;
  // The combo box is declared with the ten parameter texts, the longest of the three lists. The
  // layout then replaces them with the items that fit the adapter's command and meter type.
  std::vector<std::string> all;
  for (const TArgument& arg : kParameterArguments) all.emplace_back(arg.Text);
  TPageField argument = Field("Merc225ShortArgCB", K::Combo, "аргумент", 0, 0, all);
  // The accessors are assigned by hand because the control holds an item index while the adapter
  // holds a byte. An adapter of another class shows item 0.
  argument.Get = [](const TAdapter& a) {
    const auto* m = As<TMerc225Short>(a);
    return TFieldValue{m ? Merc225ShortArgumentItem(m->GetCommand(), m->GetMeterType(), m->GetArgument()) : 0, {}};
  };
  argument.Set = [](TAdapter& a, const TFieldValue& v) {
    auto* m = As<TMerc225Short>(a);
    if (!m) return true;
    const auto items = Merc225ShortArguments(m->GetCommand(), m->GetMeterType());
    // An index outside the current list, such as -1 for no selection, is ignored and the stored
    // byte stays. With command 2, item 5 stores 72, the byte of the serial number.
    if (v.Number >= 0 && v.Number < static_cast<int64_t>(items.size())) m->SetArgument(items[static_cast<size_t>(v.Number)].second);
    return true;
  };
  argument.HintFromText = true;
  d.Fields = {
      Bind<TMerc225Short>(Field("Merc225ShortPLCAdrRSE", K::HexSpin, "адрес концентратора (HEX)", kConcFirst, kConcLast),
                          [](const TMerc225Short& a) { return a.GetConcentratorAddress(); },
                          [](TMerc225Short& a, int64_t v) { a.SetConcentratorAddress(static_cast<uint16_t>(v)); }),
      Bind<TMerc225Short>(Field("Merc225ShortCntrAdrSE", K::Spin, "адрес счётчика", 1, 4095),
                          [](const TMerc225Short& a) { return a.GetMeterAddress(); },
                          [](TMerc225Short& a, int64_t v) { a.SetMeterAddress(static_cast<uint16_t>(v)); }),
      type,
      command,
      argument,
  };
  d.Layout = [](const TAdapter& a) {
    TPageEffects e;
    // The items come from the same list that the getter and setter index, so the visible texts and
    // the stored bytes stay matched. The control would otherwise keep the parameter texts for the
    // slice and load commands.
    if (const auto* m = As<TMerc225Short>(a)) e.Items.emplace_back("Merc225ShortArgCB", ArgumentTexts(*m));
    return e;
  };
  return d;
}

}  // namespace

const std::vector<TPageDesc>& MeterPages() {
  // The pages are built once, on the first call, and the static vector then lives until the
  // program ends, so callers may keep the reference. A new page takes effect only when its builder
  // is added to this list.
  static const std::vector<TPageDesc> pages = {
      MakeSET4TM(),     MakePSC(),          MakeMercury200M(),     MakeMercury230(),   MakePC6806(),
      MakeMercury201PLC(), MakeGroupPLC(), MakeMerc230M220Days(), MakeMercury225(), MakeMercury233(),
      MakeMerc225Short(),
  };
  return pages;
}
