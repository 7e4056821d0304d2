// ЦЭ6823 line: the ЦЭ6823, ЦЭ6823M, ЦЭ6850, ЦЭ6850Q and ЦЭ6827И meters, which
// are addressed by their serial number and keep options in NetAddr, and the
// ЦЭ6827М1 and ЦЭ6822, addressed by NetAddr with a one-byte password.
#include "adapters/ce6823_adapters.h"

#include <charconv>

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kC6823Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия суммарная", "Es", 1, 2, 13, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тек. месяц", "EC", 1, 2, 19, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тек. месяц 1", "C1", 1, 2, 25, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тек. месяц 2", "C2", 1, 2, 31, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тек. месяц 3", "C3", 1, 2, 37, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тек. месяц 4", "C4", 1, 2, 43, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия прошл. месяц", "EP", 1, 2, 49, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия прошл. месяц 1", "P1", 1, 2, 55, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия прошл. месяц 2", "P2", 1, 2, 61, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия прошл. месяц 3", "P3", 1, 2, 67, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия прошл. месяц 4", "P4", 1, 2, 73, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
};

// Every row has a group of its own with the row's number, so here row bits and group bits match:
// row 5 asks for group 5, and the "Ki"/"Ku" rule adds groups 3 and 4.
constexpr uint8_t kC6823Groups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// After the five common rows come four blocks of six 8-wide values: A+ from 13, A- from 61, R+
// from 109 and R- from 157, each block 48 long. The A rows carry unit 9, the R rows unit 13. Row
// numbers matter outside the table too: TC6850Adapter::MaskToHex counts on "Ki" and "Ku" at 3 and
// 4 and on energy at 5..28.
constexpr TParameterRow kC6850Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 2, 13, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1+", "", 1, 2, 21, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2+", "", 1, 2, 29, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3+", "", 1, 2, 37, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4+", "", 1, 2, 45, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A5+", "", 1, 2, 53, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 2, 61, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A1-", "", 1, 2, 69, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A2-", "", 1, 2, 77, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A3-", "", 1, 2, 85, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A4-", "", 1, 2, 93, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A5-", "", 1, 2, 101, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 2, 109, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R1+", "", 1, 2, 117, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R2+", "", 1, 2, 125, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R3+", "", 1, 2, 133, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R4+", "", 1, 2, 141, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R5+", "", 1, 2, 149, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 2, 157, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R1-", "", 1, 2, 165, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R2-", "", 1, 2, 173, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R3-", "", 1, 2, 181, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R4-", "", 1, 2, 189, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R5-", "", 1, 2, 197, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
};

constexpr uint8_t kC6850Groups[] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8};

// Widths are mixed, so offsets can't be worked out from the row number: energies take 8, most of
// the other values 4, but "Cos" and "Sin" only 3, which puts "Uab" at 120 + 3 = 123. With 38 rows
// the selection does not fit in 32 bits, hence the 64-bit masks.
constexpr TParameterRow kC6850QRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "Ki", 3, 1, 9, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "Ku", 3, 1, 11, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 2, 13, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 2, 21, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 2, 29, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 2, 37, 8, 0, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Sa", "", 0, 2, 45, 4, 0, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"Sb", "", 0, 2, 49, 4, 0, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"Sc", "", 0, 2, 53, 4, 0, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"Ss", "", 0, 2, 57, 4, 0, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"Pa", "", 0, 2, 61, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pb", "", 0, 2, 65, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pc", "", 0, 2, 69, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Ps", "", 0, 2, 73, 4, 0, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Qa", "", 0, 2, 77, 4, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Qb", "", 0, 2, 81, 4, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Qc", "", 0, 2, 85, 4, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Qs", "", 0, 2, 89, 4, 0, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Ia", "", 0, 2, 93, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ib", "", 0, 2, 97, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ic", "", 0, 2, 101, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ua", "", 0, 2, 105, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ub", "", 0, 2, 109, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uc", "", 0, 2, 113, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Cos", "", 0, 2, 117, 3, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Sin", "", 0, 2, 120, 3, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Uab", "", 0, 2, 123, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Ubc", "", 0, 2, 127, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Uca", "", 0, 2, 131, 4, 0, 0, 11, 0, 0, var_type::Double, 1, 0},
    {"Iab", "", 0, 2, 135, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ibc", "", 0, 2, 139, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"Ica", "", 0, 2, 143, 4, 0, 0, 10, 0, 0, var_type::Double, 1, 0},
    {"f", "", 0, 2, 147, 4, 0, 0, 13, 0, 0, var_type::Double, 1, 0},
    {"E+", "", 1, 2, 151, 4, 0, 0, 12, 0, 0, var_type::Double, 1, 0},
    {"E-", "", 1, 2, 155, 4, 0, 0, 12, 0, 0, var_type::Double, 1, 0},
};

// The values of one quantity share a group, such as Sa, Sb, Sc and Ss (rows 9..12) in group 9,
// while each of the four energies in rows 5..8 has its own. From row 10 on, row and group numbers
// part: row 35, "f", is group 18.
constexpr uint8_t kC6850QGroups[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 13, 13, 13, 14, 15, 16, 16, 16, 17, 17, 17, 18, 19, 20};

// The state code is 3 wide here, not 2 as in the ЦЭ6823 table, so everything from "Ki" on sits one
// position later than there: "Ki" at 10, "Ku" at 12, the first energy at 14. The code "Es" stands
// on both totals, rows 5 and 11, so it does not identify a row.
constexpr TParameterRow kC6823MRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "Ki", 3, 1, 10, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "Ku", 3, 1, 12, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия суммарная I", "Es", 1, 2, 14, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1 I", "I1", 1, 2, 22, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2 I", "I2", 1, 2, 30, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3 I", "I3", 1, 2, 38, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4 I", "I4", 1, 2, 46, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 5 I", "I5", 1, 2, 54, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия суммарная E", "Es", 1, 2, 62, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1 E", "E1", 1, 2, 70, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2 E", "E2", 1, 2, 78, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 3 E", "E3", 1, 2, 86, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 4 E", "E4", 1, 2, 94, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 5 E", "E5", 1, 2, 102, 8, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Эл. сч. 1", "C1", 1, 2, 110, 8, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. 2", "C2", 1, 2, 118, 8, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. 3", "C3", 1, 2, 126, 8, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. 4", "C4", 1, 2, 134, 8, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};

// Rows 5..10 (I) share group 5, rows 11..16 (E) group 6 and the four counters, rows 17..20, group
// 7. "Ki" and "Ku" are requested only when their own rows 3 and 4 are selected.
constexpr uint8_t kC6823MGroups[] = {0, 1, 2, 3, 4, 5, 5, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7};

// This table has no "Ki" or "Ku": rows 3 and 4 are energies here, although the inherited MaskToHex
// treats these two numbers as the coefficients.
constexpr TParameterRow kC6827Rows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код сост.", "КС", 3, 1, 7, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия суммарная", "A", 1, 2, 8, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 1", "A1", 1, 2, 14, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Энергия тариф 2", "A2", 1, 2, 20, 6, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Мощность", "P", 1, 1, 26, 3, 0, 0, 8, 0, 0, var_type::Double, 1, 0},
};

// Entries for rows 3 and 4 would bring the inherited rule into play: selecting A2 (row 5) or the
// power (row 6) would then also request the groups of the two energies in those rows.
constexpr uint8_t kC6827Groups[] = {0};

// Also the table of the ЦЭ6822, whose info adds no rows. TC6822Adapter::DecodeValue relies on the
// serial number being row 0, so that row must stay first.
constexpr TParameterRow kC6827M1Rows[] = {
    {"Сер.номер", "Sn", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Аб.номер", "An", 3, 0, 4, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тип", "Tp", 3, 0, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Исполнение", "", 3, 0, 9, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Конфигурация", "Cf", 3, 1, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 14, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "Dw", 3, 0, 17, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"К деления", "Kd", 3, 1, 18, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"К умножения", "Km", 3, 1, 19, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "A1", 1, 0, 20, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 2", "A2", 1, 0, 24, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 3", "A3", 1, 0, 28, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Тариф 4", "A4", 1, 0, 32, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Мощность", "P", 1, 1, 36, 2, 0, 0, 8, 0, 0, var_type::Double, 1, 0},
};

// Neighbouring rows that share a group are requested together: type and version (rows 2 and 3) in
// group 2, date and weekday (6 and 7) in group 5, the two factors (8 and 9) in group 6. The four
// tariffs have separate groups, 7..10, and the power has group 11.
constexpr uint8_t kC6827M1Groups[] = {0, 1, 2, 2, 3, 4, 5, 5, 6, 6, 7, 8, 9, 10, 11};

// One character takes one settings byte, so the number fills bytes 0..7 and ends right where the
// password starts.
constexpr unsigned kSerialNumberChars = 8;
// The start is fixed for the whole branch; only the length varies, through PasswordChars(): bytes
// 8..15 with 8 characters, 8..13 with 6.
constexpr unsigned kPasswordByte = 8;
constexpr int kPollSurchargeMs = 550;  // per request group and attempt

// Rows whose selection brings in "Ki" and "Ku".
constexpr uint64_t RowRange(int first, int last) {
  // The number of rows gives a run of ones, which is then moved up to `first`: RowRange(5, 15) is
  // 11 ones, 0x7FF, shifted by 5, so 0xFFE0. `last` must not be below `first`, and the range must
  // stay under 64 rows, because a shift by 64 is undefined.
  return ((uint64_t{1} << (last - first + 1)) - 1) << first;
}

}  // namespace

// The shipped text is six characters long, so it fits uncut in both the 8-character field and the
// 6-character field of the archive readers. A longer one would lose its end in the latter.
constinit const TMeterPasswordSetting CEMeterPassword = {
    .Key = "CEMeterPassword",
    .ShippedValue = "615820",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TC6823AdapterClass = {
    .Name = "TC6823Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TC6823Adapter>,
    .Caption = "Эл. сч. ЦЭ6823",
    .Rows = kC6823Rows,
    .Groups = kC6823Groups,
    .Link = {.Timeout = 20, .NetAddr = 0x80},
    .Password = &CEMeterPassword,
};
// Has its own Construct because TC6850Adapter extends the "Ki"/"Ku" rule past row 15; built as a
// TC6823Adapter, a selection of R+ alone (row 17) would go out without the two coefficients.
constinit const TAdapterClassInfo TC6850AdapterClass = {
    .Name = "TC6850Adapter",
    .Parent = &TC6823AdapterClass,
    .Construct = ConstructAdapter<TC6850Adapter>,
    .Caption = "Эл. сч. ЦЭ6850",
    .Rows = kC6850Rows,
    .Groups = kC6850Groups,
};
// Names no Construct, as no C++ class goes with this meter: it differs from its parent in caption,
// rows and groups.
constinit const TAdapterClassInfo TC6850QAdapterClass = {
    .Name = "TC6850QAdapter",
    .Parent = &TC6823AdapterClass,
    .Caption = "Эл. сч. ЦЭ6850Q",
    .Rows = kC6850QRows,
    .Groups = kC6850QGroups,
};
// TC6823MAdapter is constructed here to get the plain group rule. With the time-out of 30,
// PollTime counts 30 * 50 + 550 = 2050 ms per group and attempt, against 1550 ms at the ЦЭ6823's
// 20.
constinit const TAdapterClassInfo TC6823MAdapterClass = {
    .Name = "TC6823MAdapter",
    .Parent = &TC6823AdapterClass,
    .Construct = ConstructAdapter<TC6823MAdapter>,
    .Caption = "Эл. сч. ЦЭ6823M",
    .Rows = kC6823MRows,
    .Groups = kC6823MGroups,
    .Link = {.Timeout = 30, .Speed = 8},
};
// Its map has one entry, so the "Ki"/"Ku" rule finds no group to add.
constinit const TAdapterClassInfo TC6827AdapterClass = {
    .Name = "TC6827Adapter",
    .Parent = &TC6823AdapterClass,
    .Caption = "Эл. сч. ЦЭ6827И",
    .Rows = kC6827Rows,
    .Groups = kC6827Groups,
    .Link = {.Timeout = 160},
};
constinit const TAdapterClassInfo TC6827M1AdapterClass = {
    .Name = "TC6827M1Adapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TC6827M1Adapter>,
    .Caption = "Эл. сч. ЦЭ6827М1",
    .Rows = kC6827M1Rows,
    .Groups = kC6827M1Groups,
    .Link = {.Timeout = 16, .Speed = 7},
};
// The constructor is what sets this meter apart from its parent: it brings in the DecodeValue that
// tolerates odd characters in the serial number.
constinit const TAdapterClassInfo TC6822AdapterClass = {
    .Name = "TC6822Adapter",
    .Parent = &TC6827M1AdapterClass,
    .Construct = ConstructAdapter<TC6822Adapter>,
    .Caption = "Эл. сч. ЦЭ6822",
};

// ---- TC6823Adapter ----------------------------------------------------------

uint32_t TC6823Adapter::GetAddress() const {
  const std::string text = GetSerialNumber();
  int64_t n = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), n);
  // The whole text has to be a number: "00123" gives 123, but "12A4" stops at the "A" and gives 0.
  // An address of 0 therefore can't be told from a serial number of "0". Overflow does not arise,
  // as 8 digits reach 99999999 at most.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return 0;
  return static_cast<uint32_t>(n);
}

// Goes through SetSerialNumber so the caption is refreshed too. A value above 99999999 is cut at
// the end: 1234567890 is kept as "12345678". The result can be dropped, since decimal digits have
// Windows-1251 codes.
void TC6823Adapter::SetAddress(uint32_t value) { SetSerialNumber(std::to_string(value)); }

std::string TC6823Adapter::MaskToHex(uint64_t mask) const {
  std::string text = ParamMaskToGroupHex(mask);
  // The test uses row numbers, not groups, and comes after the plain conversion because
  // AddRowGroups extends its text. Row 7 alone (mask 0x80) meets 0xFFE0 and brings in the groups
  // of rows 3 and 4; date and time alone (0x03) do not.
  if ((mask & RowRange(5, 15)) != 0) AddRowGroups(text, 3, 4);
  return text;
}

int TC6823Adapter::PollTime(uint64_t mask) const {
  // With a time-out of 20, 2 retries and 3 groups this is 200 + 3 * 2 * (1000 + 550) = 9500 ms.
  // The 200 ms are counted once per poll and remain when no group is requested.
  return 200 + RequestGroupCount(mask) * Retries * (Timeout * 50 + kPollSurchargeMs);
}

// The result of SetPassword is dropped, so a default with a character that can't be stored leaves
// the field as it was.
void TC6823Adapter::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

std::string TC6823Adapter::GetSerialNumber() const { return GetSettingsChars(0, kSerialNumberChars); }

bool TC6823Adapter::SetSerialNumber(std::string_view text) {
  // Returning here keeps number and caption in step: a refused text changes neither.
  if (!SetSettingsChars(0, kSerialNumberChars, text)) return false;
  UpdateCaption();
  return true;
}

// The length must come from the virtual PasswordChars(). A fixed 8 would make an archive reader
// return its archive depth, bytes 14..15, as the last two password characters.
std::string TC6823Adapter::GetPassword() const { return GetSettingsChars(kPasswordByte, PasswordChars()); }

bool TC6823Adapter::SetPassword(std::string_view text) {
  // The zero bytes after a short password go only as far as PasswordChars(), which keeps the
  // archive depth behind a 6-character field from being overwritten.
  return SetSettingsChars(kPasswordByte, PasswordChars(), text);
}

std::string TC6850Adapter::MaskToHex(uint64_t mask) const {
  std::string text = TC6823Adapter::MaskToHex(mask);
  // The base call has already applied the rule to rows 5..15; this test adds rows 16..28, so R-
  // alone (row 23) gets "Ki" and "Ku" as well. For rows 5..15 AddRowGroups runs twice with the
  // same rows, so it has to accept groups that are already in the text.
  if ((mask & RowRange(5, 28)) != 0) AddRowGroups(text, 3, 4);
  return text;
}

// ---- TC6822Adapter ----------------------------------------------------------

TVariant TC6822Adapter::DecodeValue(std::string_view data, uint8_t index, uint16_t offset) {
  // Only the serial number is filtered; every other row goes to the parent untouched.
  if (index != 0) return TC6827M1Adapter::DecodeValue(data, index, offset);
  // A copy is needed because the caller's data is a read-only view.
  std::string filtered(data);
  // Replacing characters in place keeps the length, so `offset` still fits: "12F4A678" becomes
  // "12040678". The size check covers data shorter than 8 characters, and what follows the first 8
  // is left alone.
  for (size_t i = 0; i < filtered.size() && i < 8; ++i)
    if (filtered[i] < '0' || filtered[i] > '9') filtered[i] = '0';
  return TC6827M1Adapter::DecodeValue(filtered, index, offset);
}
