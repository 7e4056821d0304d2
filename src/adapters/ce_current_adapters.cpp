// CE303-2, CE102M/CE201 and ЦЭ6827И readers of current values.
#include "adapters/ce30x_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE303_2Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная потребленная энергия", "AE", 1, 2, 13, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная потребленная энергия", "RE", 1, 2, 21, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Активная отпущенная энергия", "AI", 1, 2, 29, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Реактивная отпущенная энергия", "RI", 1, 2, 37, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Напряжение фазы А", "Ua", 0, 2, 45, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы B", "Ub", 0, 2, 50, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Напряжение фазы C", "Uc", 0, 2, 55, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы А", "Ia", 0, 2, 60, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы B", "Ib", 0, 2, 65, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ток фазы C", "Ic", 0, 2, 70, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Активная потребленная мощность", "", 0, 2, 75, 5, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная потребленная мощность", "", 0, 2, 80, 5, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Активная отпущенная мощность", "", 0, 2, 85, 5, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная отпущенная мощность", "", 0, 2, 90, 5, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Активная мощность фаза A", "", 0, 2, 95, 5, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность фаза B", "", 0, 2, 100, 5, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Активная мощность фаза C", "", 0, 2, 105, 5, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Реактивная мощность фаза A", "", 0, 2, 110, 5, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность фаза B", "", 0, 2, 115, 5, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Реактивная мощность фаза C", "", 0, 2, 120, 5, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз AB", "", 0, 2, 125, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз BC", "", 0, 2, 129, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжений фаз CA", "", 0, 2, 133, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжения и тока фазы A", "", 0, 2, 137, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжения и тока фазы B", "", 0, 2, 141, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Угол между векторами напряжения и тока фазы C", "", 0, 2, 145, 4, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Kоэффициент мощности", "", 0, 0, 149, 4, 1, 0, 1, 1, 1, var_type::Double, 1, 0},
    {"Kоэффициент мощности фаза A", "", 0, 0, 153, 4, 1, 0, 1, 1, 1, var_type::Double, 1, 0},
    {"Kоэффициент мощности фаза B", "", 0, 0, 157, 4, 1, 0, 1, 1, 1, var_type::Double, 1, 0},
    {"Kоэффициент мощности фаза C", "", 0, 0, 161, 4, 1, 0, 1, 1, 1, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 165, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
};

// Entry i is the request group of row i in kCE303_2Rows, so both tables must keep the same 36
// entries in the same order; a row inserted there without an entry here shifts the group of every
// later row. Rows with one number belong to one request: the phase voltages, rows 9..11, share
// group 9. The four summary powers are split by direction, with consumed active and reactive in
// group 11 and the delivered pair in group 12.
constexpr uint8_t kCE303_2Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 10, 10, 10, 11, 11, 12, 12, 13, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 17, 18};

// Offsets run without gaps: a row starts at the previous offset plus the previous size, and the
// record ends at 89 + 4 = 93 bytes, so changing one size moves all later offsets. Tariff n starts
// at 14 + 8 * n, for example tariff 3 at 38, with the total at n = 0. The status code takes 4
// bytes here but 2 in the CE303-2 table, so rows cannot be copied between the two unchanged.
constexpr TParameterRow kCE102M_BaseRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "КС", 3, 1, 7, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы", "", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Исполнение счетчика", "", 3, 1, 13, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия суммарная", "Es", 1, 2, 14, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1", "T1", 1, 2, 22, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2", "T2", 1, 2, 30, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3", "T3", 1, 2, 38, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4", "T4", 1, 2, 46, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 5", "T5", 1, 2, 54, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Напряжение", "", 0, 2, 62, 5, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ток", "I", 0, 2, 67, 5, 1, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 72, 5, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Частота", "f", 0, 2, 77, 4, 1, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"Коэффициент мощности", "", 0, 2, 81, 4, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Верхняя граница рабочего диапазона напряжений", "", 0, 2, 85, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Нижняя граница рабочего диапазона напряжений", "", 0, 2, 89, 4, 1, 0, 11, 0, 0, var_type::Double, 1, 0},
};

// The numbers jump from 1 to 5 after the time row and no row lies in groups 2..4, so a group
// number is not a row index: row 2, the status code, is group 5. The six energy rows 5..10 share
// group 8, which means one selected tariff brings in the group of the total and the other tariffs
// too. From the voltage on, each row has a group to itself, 9..15.
constexpr uint8_t kCE102M_BaseGroups[] = {0, 1, 5, 6, 7, 8, 8, 8, 8, 8, 8, 9, 10, 11, 12, 13, 14, 15};

// The record is 30 bytes long, since the last row starts at 26 and takes 4. Energy fields are 6
// bytes wide here, not 8 as in the two tables above, which puts them at 8, 14 and 20. The one-byte
// status code at 7 is what lets the first of them start at 8.
constexpr TParameterRow kCE6827IRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "", 1, 2, 8, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия 1", "", 1, 2, 14, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия 2", "", 1, 2, 20, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Мощность", "", 0, 2, 26, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
};

// One zero for each of the seven rows. The entries are written out because the map is matched to
// the rows by position; a new row needs its own entry even though the number would be the same.
constexpr uint8_t kCE6827IGroups[] = {0, 0, 0, 0, 0, 0, 0};

// ЦЭ6827И: every row lies in group 0; the plain group rule.
class TCE6827I : public TC6823Adapter {
 public:
  // A derived class can pass its own info in `cls`. The default refers to TCE6827IClass before its
  // definition further down, which works because the included header declares it and only its
  // address is taken here.
  explicit TCE6827I(TAdaptersEprom* eprom, TAdapterClass cls = &TCE6827IClass) : TC6823Adapter(eprom, cls) {}
  // Replaces the conversion inherited from TC6823Adapter, so the row mask goes through the group
  // map alone. For this map the choice of rows makes no difference to the group: bit 0 (date) and
  // bit 6 (power) both lead to group 0.
  std::string MaskToHex(uint64_t mask) const override { return ParamMaskToGroupHex(mask); }
};

}  // namespace

// Rows and Groups are replaced together because the map is read by row position; giving only one
// of them would pair it with a table of another length or order. Construct and Link are not set,
// so they keep their member defaults in this entry. With constinit the compiler rejects an
// initializer that needs run-time code, so the entry is complete before any dynamic
// initialization.
constinit const TAdapterClassInfo TCE303_2Class = {
    .Name = "TCE303_2",
    .Parent = &TCE303Class,
    .Caption = "Эл. сч. CE303-2",
    .Rows = kCE303_2Rows,
    .Groups = kCE303_2Groups,
};
// Derives straight from the CE30X base, not from the CE303 reader, and one entry serves both meter
// types named in the caption. Parent is only an address, so the order in which source files are
// initialized does not matter.
constinit const TAdapterClassInfo TCE102M_BaseClass = {
    .Name = "TCE102M_Base",
    .Parent = &TCE30X_BaseClass,
    .Caption = "Эл. сч. CE102M/CE201",
    .Rows = kCE102M_BaseRows,
    .Groups = kCE102M_BaseGroups,
};
// 300 baud; the controller sets the meter clock (NetAddr bit 7 clear).
constinit const TAdapterClassInfo TCE6827IClass = {
    .Name = "TCE6827I",
    .Parent = &TC6823AdapterClass,
    .Construct = ConstructAdapter<TCE6827I>,
    .Caption = "Эл. сч. ЦЭ6827И",
    .Rows = kCE6827IRows,
    .Groups = kCE6827IGroups,
    .Link = {.Timeout = 100, .NetAddr = 0, .Speed = 10},
};
