// СЭТ-4ТМ family meters polled for current values: СЭТ-4ТМ (I, II), СЭТ-4ТМ2
// (I, II, Q), ПСЧ-4ТМ and СЭБ-1ТМ. The settings layout is in set4tm_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/set4tm_adapters.h"

#include "controller/value_codec.h"

namespace {

// Holds the tables for seven meter types and the code that keeps their password in the settings
// block. A row and its request group are matched by index, so a row table and its map must have
// equal length and order; two maps serve two tables each. Class infos form a chain from the common
// base through the second-generation base to the leaf types, and link values and settings presets
// come down that chain. Decoding is left to the base classes except for the full-power rows of
// TSet2AdapterQ, whose numbers are narrower than their fields.
constexpr unsigned kPasswordByte = 4;
// The password takes settings bytes 4..9, one byte per character. That keeps it clear of byte 0,
// which TSET2BaseAdapterClass presets, and of the request-group mask from byte 16.
constexpr unsigned kPasswordChars = 6;
// The full-power rows of TSet2AdapterQ and the width of their numbers.
constexpr uint8_t kFirstPowerRow = 12;
// Both bounds are zero-based indexes into kSET2QRows, and rows 12..15 there are S, S1, S2 and S3.
// Inserting or removing a row above them means moving both bounds, or DecodeValue treats the wrong
// rows as full power.
constexpr uint8_t kLastPowerRow = 15;
// The rows in question state a size of 4, which keeps the next offset right (S at 40, S1 at 44),
// but only 3 of those bytes are read as the number.
constexpr unsigned kPowerSize = 3;

// 40 rows, as many as the 40-bit parameter mask of an image record has bits, so no further row
// could be stored as selected. Stored masks select rows by position, which makes the order part of
// the image format. Offsets run without gaps: each is the previous offset plus the previous size,
// 159 bytes in all. The four-byte state code is a LongWord so that its top bit does not turn it
// negative.
constexpr TParameterRow kSETRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"A+", "", 1, 1, 15, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A-", "", 1, 1, 19, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 23, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 27, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A1+", "", 1, 1, 31, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A1-", "", 1, 1, 35, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R1+", "", 1, 1, 39, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R1-", "", 1, 1, 43, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A2+", "", 1, 1, 47, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A2-", "", 1, 1, 51, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R2+", "", 1, 1, 55, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R2-", "", 1, 1, 59, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A3+", "", 1, 1, 63, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A3-", "", 1, 1, 67, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R3+", "", 1, 1, 71, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R3-", "", 1, 1, 75, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A4+", "", 1, 1, 79, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A4-", "", 1, 1, 83, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R4+", "", 1, 1, 87, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R4-", "", 1, 1, 91, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A5+", "", 1, 1, 95, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A5-", "", 1, 1, 99, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R5+", "", 1, 1, 103, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R5-", "", 1, 1, 107, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A6+", "", 1, 1, 111, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A6-", "", 1, 1, 115, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R6+", "", 1, 1, 119, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R6-", "", 1, 1, 123, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A7+", "", 1, 1, 127, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A7-", "", 1, 1, 131, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R7+", "", 1, 1, 135, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R7-", "", 1, 1, 139, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"A8+", "", 1, 1, 143, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"A8-", "", 1, 1, 147, 4, 1, 0, 2, 9, 9, var_type::Integer, 1, 0},
    {"R8+", "", 1, 1, 151, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
    {"R8-", "", 1, 1, 155, 4, 1, 0, 2, 13, 13, var_type::Integer, 1, 0},
};
// Same rows in the same order as kSETRows, which is why both share kSETGroups. The state code is 5
// bytes here, too wide for 32 bits, hence Int64, and every energy row sits one byte later: A+ at
// 16 instead of 15. The energy rows carry no quantity or units, unlike those of kSETRows.
constexpr TParameterRow kSET2Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"A+", "", 1, 1, 16, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A-", "", 1, 1, 20, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 24, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 28, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A1+", "", 1, 1, 32, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A1-", "", 1, 1, 36, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R1+", "", 1, 1, 40, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R1-", "", 1, 1, 44, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A2+", "", 1, 1, 48, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A2-", "", 1, 1, 52, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R2+", "", 1, 1, 56, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R2-", "", 1, 1, 60, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A3+", "", 1, 1, 64, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A3-", "", 1, 1, 68, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R3+", "", 1, 1, 72, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R3-", "", 1, 1, 76, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A4+", "", 1, 1, 80, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A4-", "", 1, 1, 84, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R4+", "", 1, 1, 88, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R4-", "", 1, 1, 92, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A5+", "", 1, 1, 96, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A5-", "", 1, 1, 100, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R5+", "", 1, 1, 104, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R5-", "", 1, 1, 108, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A6+", "", 1, 1, 112, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A6-", "", 1, 1, 116, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R6+", "", 1, 1, 120, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R6-", "", 1, 1, 124, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A7+", "", 1, 1, 128, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A7-", "", 1, 1, 132, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R7+", "", 1, 1, 136, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R7-", "", 1, 1, 140, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A8+", "", 1, 1, 144, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A8-", "", 1, 1, 148, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R8+", "", 1, 1, 152, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R8-", "", 1, 1, 156, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One number per row for two tables of 40 rows. Time and date share group 2, and each set of four
// energies shares one group, from 4 for the totals to 12 for tariff 8. Selecting A+ and R-
// therefore counts as one request group, A+ and A1+ as two. The highest group is 12, so the mask
// needs only settings bytes 16..18.
constexpr uint8_t kSETGroups[] = {1, 2, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 9, 9, 10, 10, 10, 10, 11, 11, 11, 11, 12, 12, 12, 12};
// 24 rows over 71 bytes without gaps. Names that differ only in case are separate rows: a+, a-,
// r+, r- are rows 12..15 in group 8, while A+, A-, R+, R- are rows 20..23 in group 12. The
// frequency is a two-byte number with scale 0.01, so a raw 5000 means 50 Hz.
constexpr TParameterRow kSET1Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Прогр. флаги", "", 3, 1, 15, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Длит. среза", "", 3, 1, 17, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "", 3, 1, 18, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "", 3, 1, 20, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Pa+", "", 1, 1, 22, 2, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pa-", "", 1, 1, 24, 2, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pr+", "", 1, 1, 26, 2, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Pr-", "", 1, 1, 28, 2, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"a+", "", 1, 1, 30, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"a-", "", 1, 1, 34, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"r+", "", 1, 1, 38, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"r-", "", 1, 1, 42, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Тек. тариф", "", 3, 1, 46, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Частота (Гц)", "", 0, 1, 47, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"P", "", 0, 3, 49, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Q", "", 0, 3, 52, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"A+", "", 1, 1, 55, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 59, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 63, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 67, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
};
// The rows of kSET1Rows in the same order, so kSET1Groups fits both. The state code has 5 bytes
// instead of 4, which moves every later offset up by one: the flags from 15 to 16, the last row
// from 67 to 68. A change to the order in one table has to be made in the other as well.
constexpr TParameterRow kSET2_1Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Прогр. флаги", "", 3, 1, 16, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Длит. среза", "", 3, 1, 18, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "", 3, 1, 19, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "", 3, 1, 21, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Pa+", "", 1, 1, 23, 2, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pa-", "", 1, 1, 25, 2, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Pr+", "", 1, 1, 27, 2, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Pr-", "", 1, 1, 29, 2, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"a+", "", 1, 1, 31, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"a-", "", 1, 1, 35, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"r+", "", 1, 1, 39, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"r-", "", 1, 1, 43, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Тек. тариф", "", 3, 1, 47, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Частота (Гц)", "", 0, 1, 48, 2, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"P", "", 0, 3, 50, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Q", "", 0, 3, 53, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"A+", "", 1, 1, 56, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 60, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 64, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 68, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
};
// Shared by two tables of 24 rows. Ki and Ku come together in group 6, the four powers in 7, the
// energies in 8 and 12, and P with Q in 11; flags, slice length, tariff and frequency each have a
// group of their own.
constexpr uint8_t kSET1Groups[] = {1, 2, 2, 3, 4, 5, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 10, 11, 11, 12, 12, 12, 12};
// 36 rows over 122 bytes without gaps. S to S3 are 4 bytes wide in this layout although
// DecodeValue takes 3 of them; shortening their size to 3 would put U1 and everything after it out
// of step with the offsets. Their position, rows 12..15, is fixed by kFirstPowerRow and
// kLastPowerRow.
constexpr TParameterRow kSET2QRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "K", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"P", "", 0, 3, 16, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"P1", "", 0, 3, 19, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"P2", "", 0, 3, 22, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"P3", "", 0, 3, 25, 3, 1, 0, 8, 1, 1, var_type::Double, 1, 0},
    {"Q", "", 0, 3, 28, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Q1", "", 0, 3, 31, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Q2", "", 0, 3, 34, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"Q3", "", 0, 3, 37, 3, 1, 0, 8, 5, 5, var_type::Double, 1, 0},
    {"S", "", 0, 1, 40, 4, 1, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"S1", "", 0, 1, 44, 4, 1, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"S2", "", 0, 1, 48, 4, 1, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"S3", "", 0, 1, 52, 4, 1, 0, 8, 9, 9, var_type::Double, 1, 0},
    {"U1", "", 0, 1, 56, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"U2", "", 0, 1, 59, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"U3", "", 0, 1, 62, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"I1", "", 0, 1, 65, 3, 1, 0, 10, 0, 0, var_type::Double, 0.01, 0},
    {"I2", "", 0, 1, 68, 3, 1, 0, 10, 0, 0, var_type::Double, 0.01, 0},
    {"I3", "", 0, 1, 71, 3, 1, 0, 10, 0, 0, var_type::Double, 0.01, 0},
    {"Cos", "", 0, 1, 74, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Cos1", "", 0, 1, 77, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Cos2", "", 0, 1, 80, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Cos3", "", 0, 1, 83, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Частота (Гц/100)", "f", 0, 1, 86, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
    {"Ku1", "", 0, 1, 89, 3, 1, 0, 0, 0, 0, var_type::Integer, 0.01, 0},
    {"Ku2", "", 0, 1, 92, 3, 1, 0, 0, 0, 0, var_type::Integer, 0.01, 0},
    {"Ku3", "", 0, 1, 95, 3, 1, 0, 0, 0, 0, var_type::Integer, 0.01, 0},
    {"Время фикс.", "", 3, 0, 98, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A+", "", 1, 1, 101, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"A-", "", 1, 1, 105, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"R+", "", 1, 1, 109, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"R-", "", 1, 1, 113, 4, 1, 0, 2, 13, 13, var_type::Double, 1, 0},
    {"Флаги корректности принятых данных", "", 0, 1, 117, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
};
constexpr uint8_t kSET2QGroups[] = {1, 2, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 32, 32, 32, 37};
// 39 rows over 135 bytes without gaps, one short of what the 40-bit image mask can hold. Energies
// go up to tariff 4 only. The currents have scale 0.0001, against 0.01 in kSET2QRows: a raw 50000
// is 5 here and would be 500 there.
constexpr TParameterRow kPSC4TMRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"A+", "", 1, 1, 16, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A-", "", 1, 1, 20, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R+", "", 1, 1, 24, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R-", "", 1, 1, 28, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A1+", "", 1, 1, 32, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A1-", "", 1, 1, 36, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R1+", "", 1, 1, 40, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R1-", "", 1, 1, 44, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A2+", "", 1, 1, 48, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A2-", "", 1, 1, 52, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R2+", "", 1, 1, 56, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R2-", "", 1, 1, 60, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A3+", "", 1, 1, 64, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A3-", "", 1, 1, 68, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R3+", "", 1, 1, 72, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R3-", "", 1, 1, 76, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A4+", "", 1, 1, 80, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"A4-", "", 1, 1, 84, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R4+", "", 1, 1, 88, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"R4-", "", 1, 1, 92, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ki", "", 3, 1, 96, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Ku", "", 3, 1, 98, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тек. тариф", "", 3, 1, 100, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"P", "", 0, 3, 101, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Q", "", 0, 3, 104, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"S", "", 0, 1, 107, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Квадрант полной энергии", "", 0, 1, 110, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"U1", "", 0, 1, 111, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"U2", "", 0, 1, 114, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"U3", "", 0, 1, 117, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"I1", "", 0, 1, 120, 3, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"I2", "", 0, 1, 123, 3, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"I3", "", 0, 1, 126, 3, 1, 0, 0, 0, 0, var_type::Double, 0.0001, 0},
    {"Cos", "", 0, 1, 129, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Частота (Гц)", "", 0, 1, 132, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// 39 entries, one per row. S (3 bytes at 107) and the quadrant (1 byte at 110) share group 14, so
// selecting both adds one request group, not two; Ki and Ku likewise share 9. P and Q are apart,
// in 12 and 13. Group 11 is skipped, and the highest is 22, which still fits the short mask of
// groups 0..23.
constexpr uint8_t kPSC4TMGroups[] = {1, 2, 2, 3, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 7, 7, 7, 7, 8, 8, 8, 8, 9, 9, 10, 12, 13, 14, 14, 15, 16, 17, 18, 19, 20, 21, 22};
// 25 rows over 94 bytes without gaps. The 15 energy rows are three runs of five, each a sum
// followed by tariffs 1..4: since reset (rows 4..8), at the start of the month (9..13) and at the
// start of the day (14..18).
constexpr TParameterRow kSEB1TMRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "", 3, 1, 11, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Энергия от сброса по сумме тарифов", "", 1, 1, 16, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия от сброса по тарифу 1", "", 1, 1, 20, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия от сброса по тарифу 2", "", 1, 1, 24, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия от сброса по тарифу 3", "", 1, 1, 28, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия от сброса по тарифу 4", "", 1, 1, 32, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало месяца по сумме тарифов", "", 1, 1, 36, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало месяца 1", "", 1, 1, 40, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало месяца 2", "", 1, 1, 44, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало месяца 3", "", 1, 1, 48, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало месяца 4", "", 1, 1, 52, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало суток по сумме тарифов", "", 1, 1, 56, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало суток 1", "", 1, 1, 60, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало суток 2", "", 1, 1, 64, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало суток 3", "", 1, 1, 68, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия на начало суток 4", "", 1, 1, 72, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "", 0, 3, 76, 3, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Реактивная мощность", "", 0, 3, 79, 3, 1, 0, 8, 4, 4, var_type::Double, 1, 0},
    {"Полная мощность", "", 0, 1, 82, 3, 1, 0, 8, 8, 8, var_type::Double, 1, 0},
    {"Напряжение", "U", 0, 1, 85, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток", "I", 0, 1, 88, 3, 1, 0, 10, 0, 0, var_type::Double, 0.01, 0},
    {"Частота сети", "f", 0, 1, 91, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// Apart from time and date, every row has its own group, so five tariffs of one run count as five
// groups. Rows 4..18 have the group of their own number; 19 is skipped, so rows 19..24 have
// 20..25. Groups 24 and 25 lie above 23, which makes the mask five bytes long.
constexpr uint8_t kSEB1TMGroups[] = {1, 2, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 20, 21, 22, 23, 24, 25};

}  // namespace

// One setting serves the whole family, since only the common base class names it. The shipped
// value has exactly the six characters the password field holds; a longer one would be cut when
// stored.
constinit const TMeterPasswordSetting SET4TMPassword = {
    .Key = "SET4TMPassword",
    .ShippedValue = "739146",
};

// Root of the family: the link values and the password setting stated here reach each meter type
// below through the class chain. Timeout counts units of 50 ms, so 4 is 200 ms. It has no rows of
// its own; the leaf classes bring them.
constinit const TAdapterClassInfo TSETBaseAdapterClass = {
    .Name = "TSETBaseAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TSETBaseAdapter>,
    .Abstract = true,
    .Link = {.Timeout = 4, .FrameFormat = 1, .Speed = 5},
    .Password = &SET4TMPassword,
};
constinit const TAdapterClassInfo TSET2BaseAdapterClass = {
    .Name = "TSET2BaseAdapter",
    .Parent = &TSETBaseAdapterClass,
    .Construct = ConstructAdapter<TSET2BaseAdapter>,
    .Abstract = true,
    .Settings = "01",  // CRC
};
// Differs from its parent only in caption, rows and groups, so it names no Construct of its own.
// Being under TSETBaseAdapterClass, it does not get the 01 preset in byte 0.
constinit const TAdapterClassInfo TSETAdapterClass = {
    .Name = "TSETAdapter",
    .Parent = &TSETBaseAdapterClass,
    .Caption = "Эл. сч. СЭT-4ТМ-I",
    .Rows = kSETRows,
    .Groups = kSETGroups,
};
// Pairs kSET1Rows with the map it shares with TSET2Adapter1Class; an added row needs an entry in
// that map, and thereby a row in the other table.
constinit const TAdapterClassInfo TSETAdapter1Class = {
    .Name = "TSETAdapter1",
    .Parent = &TSETBaseAdapterClass,
    .Caption = "Эл. сч. СЭT-4ТМ-II",
    .Rows = kSET1Rows,
    .Groups = kSET1Groups,
};
// Reuses kSETGroups, because kSET2Rows keeps the row order of kSETRows and differs in widths,
// offsets and units only.
constinit const TAdapterClassInfo TSET2AdapterClass = {
    .Name = "TSET2Adapter",
    .Parent = &TSET2BaseAdapterClass,
    .Caption = "Эл. сч. СЭТ-4ТМ2-I",
    .Rows = kSET2Rows,
    .Groups = kSETGroups,
};
// Takes the 5-byte state code layout with the groups of the first-generation table. Using
// kSET1Rows here would read all values after the state code one byte too early.
constinit const TAdapterClassInfo TSET2Adapter1Class = {
    .Name = "TSET2Adapter1",
    .Parent = &TSET2BaseAdapterClass,
    .Caption = "Эл. сч. СЭТ-4ТМ2-II",
    .Rows = kSET2_1Rows,
    .Groups = kSET1Groups,
};
// The only leaf here with its own Construct: the object must be a TSet2AdapterQ for its
// DecodeValue to run. With a plain base object the full-power rows would be decoded over all 4
// bytes.
constinit const TAdapterClassInfo TSet2AdapterQClass = {
    .Name = "TSet2AdapterQ",
    .Parent = &TSET2BaseAdapterClass,
    .Construct = ConstructAdapter<TSet2AdapterQ>,
    .Caption = "Эл. сч. СЭТ-4ТМ2-Q",
    .Rows = kSET2QRows,
    .Groups = kSET2QGroups,
};
// Sits under the second-generation base and so starts with byte 0 = 01 as well as the family's
// link values and password setting.
constinit const TAdapterClassInfo TPSC_4TMClass = {
    .Name = "TPSC_4TM",
    .Parent = &TSET2BaseAdapterClass,
    .Caption = "Эл. сч. ПСЧ-4ТМ",
    .Rows = kPSC4TMRows,
    .Groups = kPSC4TMGroups,
};
// Like TPSC_4TMClass, it is told apart by its tables alone; no method in this code checks for the
// type.
constinit const TAdapterClassInfo TSEB_1TMClass = {
    .Name = "TSEB_1TM",
    .Parent = &TSET2BaseAdapterClass,
    .Caption = "Эл. сч. СЭБ-1ТМ",
    .Rows = kSEB1TMRows,
    .Groups = kSEB1TMGroups,
};

// Passes the default to the same setter an edit uses, so both are stored alike. The result is
// dropped: a default with a character that has no Windows-1251 code leaves the earlier password
// bytes in place.
void TSETBaseAdapter::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

// Reads up to the first zero byte, so a password shorter than six characters comes back without
// padding, and a field of zeros gives an empty text.
std::string TSETBaseAdapter::GetPassword() const { return GetSettingsChars(kPasswordByte, kPasswordChars); }

// Always covers the whole field: "12" is stored as 31 32 00 00 00 00, so nothing of a longer
// earlier password remains. Of a text above six characters the first six are kept and the result
// is still true; false means a character could not be stored and the block is unchanged.
bool TSETBaseAdapter::SetPassword(std::string_view text) {
  return SetSettingsChars(kPasswordByte, kPasswordChars, text);
}

// Replaces the inherited decoding for the full-power rows only. Their number is the first 3 bytes
// of a 4-byte field: with bytes 10 27 00 and any fourth byte the result is 10000, where a 4-byte
// read would add the fourth byte times 16777216.
TVariant TSet2AdapterQ::DecodeValue(std::string_view data, uint8_t index, uint16_t offset) {
  // Both bounds are inclusive, so rows 11 (Q3) and 16 (U1) still take the inherited path.
  if (index < kFirstPowerRow || index > kLastPowerRow) return TSET2BaseAdapter::DecodeValue(data, index, offset);
  // `offset` is used as passed in, not taken from the row, while the encoding comes from the row
  // and the size from kPowerSize. The row's scale is not applied on this path; that changes
  // nothing while it is 1 for all four rows, but another scale in the table would have no effect
  // here.
  return TVariant(static_cast<double>(ReadHexValue(data, offset, Parameters[index].Encoding, kPowerSize)));
}
