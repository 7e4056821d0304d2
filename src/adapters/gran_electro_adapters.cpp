// Гран-Электро СС301 meters ("СС" in Cyrillic letters, the "II" of the second
// variant in Latin ones).
#include "adapters/gran_electro_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kGranElectroRows[] = {
    {"Серийный номер", "", 3, 0, 0, 5, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент по току", "", 3, 1, 5, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент по напряжению", "", 3, 1, 9, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес младшего разряда", "", 3, 1, 13, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"E+", "", 1, 1, 15, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"E-", "", 1, 1, 19, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 23, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 27, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EA+", "", 1, 1, 31, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EA-", "", 1, 1, 35, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RA+", "", 1, 1, 39, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RA-", "", 1, 1, 43, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EB+", "", 1, 1, 47, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EB-", "", 1, 1, 51, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RB+", "", 1, 1, 55, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RB-", "", 1, 1, 59, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EC+", "", 1, 1, 63, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EC-", "", 1, 1, 67, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RC+", "", 1, 1, 71, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RC-", "", 1, 1, 75, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"ED+", "", 1, 1, 79, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"ED-", "", 1, 1, 83, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RD+", "", 1, 1, 87, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RD-", "", 1, 1, 91, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EE+", "", 1, 1, 95, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EE-", "", 1, 1, 99, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RE+", "", 1, 1, 103, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RE-", "", 1, 1, 107, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EF+", "", 1, 1, 111, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EF-", "", 1, 1, 115, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RF+", "", 1, 1, 119, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RF-", "", 1, 1, 123, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EG+", "", 1, 1, 127, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EG-", "", 1, 1, 131, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RG+", "", 1, 1, 135, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RG-", "", 1, 1, 139, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EH+", "", 1, 1, 143, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EH-", "", 1, 1, 147, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RH+", "", 1, 1, 151, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RH-", "", 1, 1, 155, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Entries match kGranElectroRows by position, 40 in both. The serial number, the two ratios and
// the weight of the lowest digit have a group each; after them every four rows, E+, E-, R+ and R-,
// make one group. Group g from 4 on starts at byte 15 + 16 * (g - 4), so the "EC" and "RC" rows in
// group 7 start at 15 + 48 = 63.
constexpr uint8_t kGranElectroGroups[] = {0, 1, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};

// Time and date are placed after the serial number, so the ratios and the four total energies lie
// 6 bytes further on than in kGranElectroRows: "E+" is at 21 and not 15. From "p+" at 37 to the
// frequency at 142 there are 22 fields of 5 bytes, and the one-byte states begin at 37 + 22 * 5 =
// 147. A change to any size in that run moves everything behind it, up to the end at byte 155.
constexpr TParameterRow kGranElectro2Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 5, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 5, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 8, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент по току", "", 3, 1, 11, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коэффициент по напряжению", "", 3, 1, 15, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Вес младшего разряда", "", 3, 1, 19, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"E+", "", 1, 1, 21, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"E-", "", 1, 1, 25, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 29, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 33, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"p+", "", 4, 2, 37, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"p-", "", 4, 2, 42, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"q+", "", 4, 2, 47, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"q-", "", 4, 2, 52, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"P", "", 0, 2, 57, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Pa", "", 0, 2, 62, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Pb", "", 0, 2, 67, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Pc", "", 0, 2, 72, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Q", "", 0, 2, 77, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Qa", "", 0, 2, 82, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Qb", "", 0, 2, 87, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Qc", "", 0, 2, 92, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ua", "", 0, 2, 97, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ub", "", 0, 2, 102, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Uc", "", 0, 2, 107, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ia", "", 0, 2, 112, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ib", "", 0, 2, 117, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ic", "", 0, 2, 122, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Ka", "", 0, 2, 127, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Kb", "", 0, 2, 132, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Kc", "", 0, 2, 137, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Частота", "", 0, 2, 142, 5, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"Квадрант", "", 0, 1, 147, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф", "", 0, 1, 148, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Сезон", "", 0, 1, 149, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Батарея", "", 0, 1, 150, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Исполнение", "", 3, 1, 151, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Доп.тарифы", "", 3, 1, 153, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Доп.направ.", "", 0, 1, 154, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The groups differ in size, so a row's group can't be worked out from its index as in the first
// variant. Powers come in fours, a sum and three phases, but voltages, currents and "Ka" to "Kc"
// in threes, and the frequency stands alone in group 12. The 39 entries must stay in step with the
// rows: one missing entry would shift all later rows into the wrong group.
constexpr uint8_t kGranElectro2Groups[] = {0, 1, 1, 2, 3, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 10, 10, 10, 11, 11, 11, 12, 13, 13, 13, 13, 14, 14, 14};

// These are the same 36 energy rows as in kGranElectroRows, but without the serial number, ratios
// and weight in front, so each offset is 15 lower: "EH+" moves from 143 to 128. The weight of the
// lowest digit is therefore not part of an archive record. Time and date come last, at 144 and
// 147, and the record ends at byte 150.
constexpr TParameterRow kGranElectroMonthRows[] = {
    {"E+", "", 1, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"E-", "", 1, 1, 4, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 8, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 12, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EA+", "", 1, 1, 16, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EA-", "", 1, 1, 20, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RA+", "", 1, 1, 24, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RA-", "", 1, 1, 28, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EB+", "", 1, 1, 32, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EB-", "", 1, 1, 36, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RB+", "", 1, 1, 40, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RB-", "", 1, 1, 44, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EC+", "", 1, 1, 48, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EC-", "", 1, 1, 52, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RC+", "", 1, 1, 56, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RC-", "", 1, 1, 60, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"ED+", "", 1, 1, 64, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"ED-", "", 1, 1, 68, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RD+", "", 1, 1, 72, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RD-", "", 1, 1, 76, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EE+", "", 1, 1, 80, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EE-", "", 1, 1, 84, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RE+", "", 1, 1, 88, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RE-", "", 1, 1, 92, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EF+", "", 1, 1, 96, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EF-", "", 1, 1, 100, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RF+", "", 1, 1, 104, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RF-", "", 1, 1, 108, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EG+", "", 1, 1, 112, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EG-", "", 1, 1, 116, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RG+", "", 1, 1, 120, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RG-", "", 1, 1, 124, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EH+", "", 1, 1, 128, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"EH-", "", 1, 1, 132, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RH+", "", 1, 1, 136, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RH-", "", 1, 1, 140, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 144, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 147, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// For the energies the group is the offset divided by 16: "EC+" at 48 is in group 3. Time and date
// then jump to 37, the number that the time rows of kGranElectroHHGroups carry as well. Group
// numbers are therefore not continuous, and code must not take the highest one as the count of
// groups.
constexpr uint8_t kGranElectroMonthGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 37, 37};

// A record is 14 bytes: four 2-byte values in bytes 0 to 7, then the time stamp. Unlike the
// monthly table, which has a 3-byte time and a 3-byte date, the stamp here is six separate
// one-byte rows running from year down to seconds. The values have format 2 and are Double, where
// the monthly energies have format 1 and are Integer.
constexpr TParameterRow kGranElectroHHRows[] = {
    {"E+", "", 2, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"E-", "", 2, 1, 2, 2, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"R+", "", 2, 1, 4, 2, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"R-", "", 2, 1, 6, 2, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 8, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минуты", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунды", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The four values form group 0 and the six parts of the time stamp share group 37, so the stamp
// stays together although it is spread over six rows.
constexpr uint8_t kGranElectroHHGroups[] = {0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

}  // namespace

// TGranElectroBaseClass points to this object and the four meter classes below name no password of
// their own, so one key covers the whole family. The pointer is kept, not a copy, so the object
// needs static lifetime; constinit also makes the compiler reject any initializer that would have
// to run at startup.
constinit const TMeterPasswordSetting GranElectroPassword = {
    .Key = "GranElectroPassword",
    .ShippedValue = "5A17C39E0B6D42F8",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TGranElectroBaseClass = {
    .Name = "TGranElectroBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TGranElectroBase>,
    .Abstract = true,
    .Link = {.Timeout = 4, .Speed = 4},
    .Settings = "01",  // clock correction
    .Password = &GranElectroPassword,
};
// Construct is left out, as in the second variant and the monthly class; the one they have in
// common is on the base info, which creates a TGranElectroBase. That is why the base has a
// Construct although it is marked Abstract. Timeout, speed, the initial settings and the password
// are also given there once, so editing them affects all four meters.
constinit const TAdapterClassInfo TGranElectroClass = {
    .Name = "TGranElectro",
    .Parent = &TGranElectroBaseClass,
    .Caption = "Эл. сч. Гран-Электро СС301",
    .Rows = kGranElectroRows,
    .Groups = kGranElectroGroups,
};
// Differs from TGranElectroClass in name, caption and the two tables. Rows and Groups have to be
// exchanged as a pair: this variant has 39 rows and the first has 40, so mixing them would leave
// the groups out of step.
constinit const TAdapterClassInfo TGranElectro2Class = {
    .Name = "TGranElectro2",
    .Parent = &TGranElectroBaseClass,
    .Caption = "Эл. сч. Гран-Электро СС301 II",
    .Rows = kGranElectro2Rows,
    .Groups = kGranElectro2Groups,
};
// Archive marks the rows as stored records and not current readings, and this table accordingly
// carries its own time and date. The flag is set here and on TGranElectroHHClass and not on the
// base, because the first two variants share that base.
constinit const TAdapterClassInfo TGranElectroMonthClass = {
    .Name = "TGranElectroMonth",
    .Parent = &TGranElectroBaseClass,
    .Caption = "Эл. сч. Гран-Электро СС301 мес.",
    .Rows = kGranElectroMonthRows,
    .Groups = kGranElectroMonthGroups,
    .Archive = true,
};
// The one class in the family with its own Construct, since it needs the C++ type TGranElectroHH
// in place of TGranElectroBase. Without that line the base's entry would be the nearest one.
// Designated initializers must follow the order in which the members are declared, so Construct
// stays before Caption and Archive after Groups.
constinit const TAdapterClassInfo TGranElectroHHClass = {
    .Name = "TGranElectroHH",
    .Parent = &TGranElectroBaseClass,
    .Construct = ConstructAdapter<TGranElectroHH>,
    .Caption = "Эл. сч. Гран-Электро СС301 срезы",
    .Rows = kGranElectroHHRows,
    .Groups = kGranElectroHHGroups,
    .Archive = true,
};
