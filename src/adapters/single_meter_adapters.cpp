// Single meters of no larger family: СОЭТ.М-3/1 (and СЭТАМ-М3, which differs
// only in its caption), СЭТ1-4А, СЭТ3 and Лейне Электро-01М. The settings
// layout is in single_meter_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/single_meter_adapters.h"

namespace {

// The password starts right behind the three address bytes 0..2, so this start must move if the
// address size in TLeineElClass changes.
constexpr unsigned kLeinePasswordByte = 3;
// Width of the field in bytes, one per character, so the password takes bytes 3..10, which are
// settings characters 6..21.
constexpr unsigned kLeinePasswordChars = 8;

// Offsets run without gaps: each row starts where the one before ends, from the serial number at 0
// to the last register at 23..26, 27 bytes in all. A change of one size shifts the rows after it.
constexpr TParameterRow kSOETMRows[] = {
    {"Серийный номер", "", 3, 1, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 0, 0, 3, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 0, 0, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 0, 0, 7, 3, 0, 0, 14, 0, 0, var_type::Integer, 1, 0},
    {"Текущий тариф", "", 0, 0, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 0, 11, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 2", "", 1, 0, 15, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 3", "", 1, 0, 19, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф 4", "", 1, 0, 23, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
};
// One entry per row, matched by position. Clock, weekday, date and current tariff share group 1,
// while the four tariff registers have groups 2 to 5 of their own, so a single tariff can be asked
// for without the others.
constexpr uint8_t kSOETMGroups[] = {0, 1, 1, 1, 1, 2, 3, 4, 5};

// The rows fill 20 bytes. The tariff registers are three bytes wide here, not four as in the other
// tables of this file, so they start at 7, 10, 13 and 16.
constexpr TParameterRow kSET1_4ARows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тарифный регистр 0", "", 1, 1, 7, 3, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тарифный регистр 1", "", 1, 1, 10, 3, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тарифный регистр 2", "", 1, 1, 13, 3, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тарифный регистр 3", "", 1, 1, 16, 3, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Регистр неисправностей", "", 0, 1, 19, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Numbering starts at 1: clock rows 1, the four registers 2, the fault register 3. No row uses
// group 0.
constexpr uint8_t kSET1_4AGroups[] = {1, 1, 1, 2, 2, 2, 2, 3};

// The rows fill 45 bytes. Active and reactive registers have the same layout and scale and differ
// in unit, 9 against 13.
constexpr TParameterRow kSET3Rows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Модель", "", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия платы", "", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия 1", "", 1, 1, 13, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 2", "", 1, 1, 17, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 3", "", 1, 1, 21, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Активная энергия 4", "", 1, 1, 25, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Реактивная энергия 1", "", 1, 1, 29, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 2", "", 1, 1, 33, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 3", "", 1, 1, 37, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
    {"Реактивная энергия 4", "", 1, 1, 41, 4, 0, 0, 2, 13, 13, var_type::Double, 0.01, 0},
};
// Four groups in table order: clock, model and versions, active energy, reactive energy. A row
// inserted above needs its entry at the same position here.
constexpr uint8_t kSET3Groups[] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3};

// The rows fill 42 bytes. The running registers have format 1 and the monthly ones format 2,
// though size, unit and scale are the same. Unlike in the two tables above, the date comes before
// the weekday.
constexpr TParameterRow kLeineRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 1, 6, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия по 1 тарифу", "", 1, 0, 7, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 2 тарифу", "", 1, 0, 11, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 3 тарифу", "", 1, 0, 15, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 4 тарифу", "", 1, 0, 19, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 1 тарифу за месяц", "", 2, 0, 23, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 2 тарифу за месяц", "", 2, 0, 27, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 3 тарифу за месяц", "", 2, 0, 31, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Энергия по 4 тарифу за месяц", "", 2, 0, 35, 4, 1, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Текущая средняя мощность", "", 0, 0, 39, 3, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
};
// The eight energy rows, running and monthly, form one group, so choosing one tariff still
// involves the request that serves them all.
constexpr uint8_t kLeineGroups[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2};

}  // namespace

// No Address entry, because the meter is addressed by NetAddr and keeps nothing in the settings
// block.
constinit const TAdapterClassInfo TSOET_MAdapterClass = {
    .Name = "TSOET_MAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Эл. сч. СОЭТ.М-3/1",
    .Rows = kSOETMRows,
    .Groups = kSOETMGroups,
    .Link = {.Timeout = 12, .Speed = 6},
};
// Only the name and caption are given. Rows, groups and link come from the parent, so an edit to
// the СОЭТ.М tables changes this meter too.
constinit const TAdapterClassInfo TSETAM_MAdapterClass = {
    .Name = "TSETAM_MAdapter",
    .Parent = &TSOET_MAdapterClass,
    .Caption = "Эл. сч. СЭТАМ-М3",
};
// The four address bytes end at 3, and the password accessors of TSET1_4A use a fixed offset of 4.
// Size and offset must change together.
constinit const TAdapterClassInfo TSET1_4AClass = {
    .Name = "TSET1_4A",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSET1_4A>,
    .Caption = "Эл. сч. СЭТ1-4А",
    .Rows = kSET1_4ARows,
    .Groups = kSET1_4AGroups,
    .Link = {.Timeout = 40, .Speed = 7},
    .Address = {.At = 0, .Size = 4},
};
// The address is one byte shorter than that of СЭТ1-4А, so the password of TSET3 starts at byte 3.
// Derived meters rely on the same layout.
constinit const TAdapterClassInfo TSET3Class = {
    .Name = "TSET3",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSET3>,
    .Caption = "Эл. сч. СЭТ3",
    .Rows = kSET3Rows,
    .Groups = kSET3Groups,
    .Link = {.Timeout = 6, .Speed = 7},
    .Address = {.At = 0, .Size = 3},
};
// Address size 3 fixes the start of the password, kLeinePasswordByte.
constinit const TAdapterClassInfo TLeineElClass = {
    .Name = "TLeineEl",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TLeineEl>,
    .Caption = "Эл. сч. Лейне Электро-01М",
    .Rows = kLeineRows,
    .Groups = kLeineGroups,
    .Link = {.Timeout = 4, .Speed = 6},
    .Address = {.At = 0, .Size = 3},
};

// Reading stops at the first zero byte, which undoes the padding SetPassword leaves: a stored
// "abc" comes back as three characters, not eight.
std::string TLeineEl::GetPassword() const { return GetSettingsChars(kLeinePasswordByte, kLeinePasswordChars); }

// The result has to be checked, since a refused text leaves the old password in place.
bool TLeineEl::SetPassword(std::string_view text) {
  // "abc" fills bytes 3..5 and puts zeros in 6..10, so no tail of a longer earlier password
  // remains.
  return SetSettingsChars(kLeinePasswordByte, kLeinePasswordChars, text);
}
