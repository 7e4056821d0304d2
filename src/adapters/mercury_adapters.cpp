// Mercury meters polled directly on a serial line: the Mercury 200 of the older
// series, the Mercury 200.02 line and the Mercury 230 (older series and LK
// edition).
//
// The file reads top down: the parameter rows of each class, one row per line,
// then its request-group map (one group per row), then the class infos with
// caption, link defaults and settings defaults, and last the few accessors that
// are code. The settings layout is in mercury_adapters.h.
//
// Columns of every row table, in the order of TParametersAdapter::AddParameter:
//   name, code, format, encoding, offset, size, in settings, selected,
//   quantity, unit shown, unit device, variant type, scale, counter range
// A class info states only what differs from its parent (adapter_class.h).
#include "adapters/mercury_adapters.h"

#include <array>
#include <cmath>

#include "common/hex_text.h"

namespace {

// Takes the sizes N and M from the arguments, so the length of the result follows when rows are
// added to either table. Being constexpr, the joined tables are compile-time constants. For
// TMercury230M220 it is called once for the rows and once for the group map, and both calls must
// put their parts in the same order.
template <class T, size_t N, size_t M>
constexpr std::array<T, N + M> Join(const T (&head)[N], const T (&tail)[M]) {
  // The braces give each element a defined value before the loops assign it, so T has to be
  // default-constructible and assignable. With N = 38 and M = 1, as for TMercury230M220, the array
  // has 39 elements.
  std::array<T, N + M> out{};
  for (size_t i = 0; i < N; ++i) out[i] = head[i];
  // Tail element i lands at N + i, right behind the head: with N = 38 the single extra row gets
  // index 38.
  for (size_t i = 0; i < M; ++i) out[N + i] = tail[i];
  return out;
}

// `head`, then the rows of `tail` from row Skip on.
template <size_t Skip, class T, size_t N, size_t M>
constexpr std::array<T, N + M - Skip> JoinFrom(const T (&head)[N], const T (&tail)[M]) {
  // Skip == M is allowed and leaves just the head. A larger Skip would make the array shorter than
  // the head, and the first loop would then write past its end, so such a call is refused at
  // compile time.
  static_assert(Skip <= M);
  std::array<T, N + M - Skip> out{};
  for (size_t i = 0; i < N; ++i) out[i] = head[i];
  // The first tail row taken, i = Skip, lands at index N, so no gap is left. With N = 3 and Skip =
  // 3, tail row 3 goes to index 3 and tail row 39 to index 39.
  for (size_t i = Skip; i < M; ++i) out[N + i - Skip] = tail[i];
  return out;
}

// ---- Mercury 200 of the older series ----------------------------------------

constexpr TParameterRow kMercuryRows[] = {
    {"Дата", "Dt", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф №1", "T1", 1, 1, 7, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №2", "T2", 1, 1, 11, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №3", "T3", 1, 1, 15, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №4", "T4", 1, 1, 19, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф суммарный", "TS", 1, 1, 23, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
};
// Entry i belongs to row i of kMercuryRows, so both tables must be edited together. Date and time
// share group 4, and the four tariffs have groups 0 to 3. The sum has no group of its own and
// carries 0, the group of tariff 1; TMercury::MaskToHex adds the groups of the other tariffs when
// the sum is selected.
constexpr uint8_t kMercuryGroups[] = {4, 4, 0, 1, 2, 3, 0};

// ---- Mercury 200.02 ---------------------------------------------------------

// TMercury200M and TMercury200M_LK; the LK edition numbers the groups one
// higher, except the serial number, which comes first.
constexpr TParameterRow kMercury200MRows[] = {
    {"Серийный номер", "SN", 3, 1, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "V", 3, 0, 4, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Время", "Tm", 3, 0, 6, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 9, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "Dn", 3, 0, 12, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф №1", "T1", 1, 0, 13, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №2", "T2", 1, 0, 17, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №3", "T3", 1, 0, 21, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф №4", "T4", 1, 0, 25, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Тариф суммарный", "TS", 1, 0, 29, 4, 0, 0, 2, 9, 9, var_type::Double, 0.01, 0},
    {"Мощность", "PW", 0, 0, 33, 2, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Лимит энергии", "El", 3, 0, 35, 2, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"Лимит мощности", "Wl", 3, 0, 37, 2, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Флаг коррекции", "Fc", 3, 1, 39, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг перехода", "Fp", 3, 1, 40, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Напряжение батареи", "Ub", 3, 0, 41, 2, 0, 0, 11, 0, 0, var_type::Double, 0.01, 0},
};
// The first entry is 9 because the serial number, although it is row 0 and first in the data,
// belongs to the last group. The clock rows (time, date, weekday) share group 1, the five energy
// rows share group 2, and each remaining row has a group to itself.
constexpr uint8_t kMercury200MGroups[] = {9, 0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 4, 5, 6, 7, 8};
// Used with the same 16 rows as kMercury200MGroups. Version 0 becomes 1, clock 1 becomes 2 and
// battery voltage 8 becomes 9, while the serial number goes from 9 to 0. A row added to
// kMercury200MRows needs an entry in both maps.
constexpr uint8_t kMercury200M_LKGroups[] = {0, 1, 2, 2, 2, 3, 3, 3, 3, 3, 4, 5, 6, 7, 8, 9};

// TMercury200W: the clock, then 29 energy registers (this month and the eleven before).
constexpr TParameterRow kMercury200WRows[] = {
    {"Серийный номер", "", 3, 1, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 4, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 7, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 10, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Тариф 1", "", 1, 0, 11, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тариф 2", "", 1, 0, 15, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тариф 3", "", 1, 0, 19, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тариф 4", "", 1, 0, 23, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Суммарный", "", 1, 0, 27, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 тек. мес.", "", 1, 0, 31, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 тек. мес.", "", 1, 0, 35, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -1 мес.", "", 1, 0, 39, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -1 мес.", "", 1, 0, 43, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -2 мес.", "", 1, 0, 47, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -2 мес.", "", 1, 0, 51, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -3 мес.", "", 1, 0, 55, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -3 мес.", "", 1, 0, 59, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -4 мес.", "", 1, 0, 63, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -4 мес.", "", 1, 0, 67, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -5 мес.", "", 1, 0, 71, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -5 мес.", "", 1, 0, 75, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -6 мес.", "", 1, 0, 79, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -6 мес.", "", 1, 0, 83, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -7 мес.", "", 1, 0, 87, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -7 мес.", "", 1, 0, 91, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -8 мес.", "", 1, 0, 95, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -8 мес.", "", 1, 0, 99, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -9 мес.", "", 1, 0, 103, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -9 мес.", "", 1, 0, 107, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -10 мес.", "", 1, 0, 111, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -10 мес.", "", 1, 0, 115, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 1 -11 мес.", "", 1, 0, 119, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
    {"Тар. 2 -11 мес.", "", 1, 0, 123, 4, 0, 0, 8, 1, 1, var_type::Double, 0.01, 0},
};
// The present tariffs and their sum share group 2. From row 9 on, each month is a pair of rows
// with one group: the month k back has group 3 + k and starts at offset 31 + 8k. For k = 11 that
// gives group 14 and offset 119, as in the last two rows.
constexpr uint8_t kMercury200WGroups[] = {0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                          7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};

// ---- Mercury 230, LK edition ------------------------------------------------

// TMercury230AR: 123 bytes of answer, the rows end to end.
constexpr TParameterRow kMercury230ARRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес", "A", 3, 1, 4, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "KC", 3, 1, 5, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Активная энергия", "A", 1, 1, 10, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия", "R", 1, 1, 14, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 1", "A1", 1, 1, 18, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 22, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 2", "A2", 1, 1, 26, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 30, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 3", "A3", 1, 1, 34, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 38, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 4", "A4", 1, 1, 42, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 46, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Вариант исполнения", "V", 0, 1, 50, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния тарификатора", "", 0, 1, 53, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "P", 0, 3, 54, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 1", "P1", 0, 3, 57, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 2", "P2", 0, 3, 60, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 3", "P3", 0, 3, 63, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Реактивная мощность", "Q", 0, 3, 66, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 69, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 72, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 75, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Полная мощность", "S", 0, 1, 78, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 1", "S1", 0, 1, 81, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 2", "S2", 0, 1, 84, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 3", "S3", 0, 1, 87, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Напряжение фазы 1", "U1", 0, 1, 90, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 2", "U2", 0, 1, 93, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 3", "U3", 0, 1, 96, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы 1", "I1", 0, 1, 99, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 2", "I2", 0, 1, 102, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 3", "I3", 0, 1, 105, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности", "K", 0, 1, 108, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 1", "K1", 0, 1, 111, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 2", "K2", 0, 1, 114, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 3", "K3", 0, 1, 117, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота сети", "f", 0, 1, 120, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// The total energies share group 4 and each tariff has a group for its active and reactive pair, 5
// to 8. Power, voltage, current and power factor go by quantity, a total together with its phases.
// Numbering starts at 1, which leaves group 0 free for the reception flags of TMercury230M220.
constexpr uint8_t kMercury230ARGroups[] = {1,  2,  3,  4,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,  10, 11, 11, 11, 11,
                                           12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14, 15, 15, 15, 16, 16, 16, 16, 17};

// TMercury230M220: the rows of TMercury230AR and the reception flags.
constexpr TParameterRow kMercury230M220ExtraRows[] = {
    {"Флаги приема", "", 3, 1, 123, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Group 0 is not used in kMercury230ARGroups, so the flags are selected apart from the rows before
// them, although they come last both in the table and in the data.
constexpr uint8_t kMercury230M220ExtraGroups[] = {0};
// The extra row has offset 123, which is where the last row of kMercury230ARRows ends (120 + 3). A
// change to the length of that table has to move this offset too.
constexpr auto kMercury230M220Rows = Join(kMercury230ARRows, kMercury230M220ExtraRows);
// Joined in the same order as the rows, so entry 38, the extra group, meets row 38, the reception
// flags.
constexpr auto kMercury230M220Groups = Join(kMercury230ARGroups, kMercury230M220ExtraGroups);

// TMercury230ART_LK: the meter's clock, then the rows of TMercury230AR seven bytes on.
constexpr TParameterRow kMercury230ART_LKRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Серийный номер", "SN", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес", "A", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "KC", 3, 1, 12, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Активная энергия", "A", 1, 1, 17, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия", "R", 1, 1, 21, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 1", "A1", 1, 1, 25, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 29, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 2", "A2", 1, 1, 33, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 37, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 3", "A3", 1, 1, 41, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 45, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 4", "A4", 1, 1, 49, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 53, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Вариант исполнения", "V", 0, 1, 57, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния тарификатора", "", 0, 1, 60, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "P", 0, 3, 61, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 1", "P1", 0, 3, 64, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 2", "P2", 0, 3, 67, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 3", "P3", 0, 3, 70, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Реактивная мощность", "Q", 0, 3, 73, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 76, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 79, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 82, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Полная мощность", "S", 0, 1, 85, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 1", "S1", 0, 1, 88, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 2", "S2", 0, 1, 91, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 3", "S3", 0, 1, 94, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Напряжение фазы 1", "U1", 0, 1, 97, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 2", "U2", 0, 1, 100, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 3", "U3", 0, 1, 103, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы 1", "I1", 0, 1, 106, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 2", "I2", 0, 1, 109, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 3", "I3", 0, 1, 112, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности", "K", 0, 1, 115, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 1", "K1", 0, 1, 118, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 2", "K2", 0, 1, 121, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 3", "K3", 0, 1, 124, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота сети", "f", 0, 1, 127, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// Entry i stands for row i, 40 in all. TMercury230 uses this map as well, with a different row
// table: its rows from the address on come in the same order, and its first three rows fit the
// pattern 1, 1, 2. A change here therefore affects both classes.
constexpr uint8_t kMercury230ART_LKGroups[] = {1,  1,  2,  3,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,
                                               9,  10, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14,
                                               14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 17, 18};

// TMercury230ART2_LK: energy in both directions. The tariff codes are passed
// with three characters and keep two; the meter delivers "A-" of tariff 3 after
// its "R+" (offsets 73 and 69).
constexpr TParameterRow kMercury230ART2_LKRows[] = {
    {"Время", "Tm", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 3, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Серийный номер", "SN", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес", "A", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "KC", 3, 1, 12, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
    {"Активная энергия +", "A+", 1, 1, 17, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия -", "A-", 1, 1, 21, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия +", "R+", 1, 1, 25, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия -", "R-", 1, 1, 29, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия +, тариф 1", "A+1", 1, 1, 33, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия -, тариф 1", "A-1", 1, 1, 37, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия +, тариф 1", "R+1", 1, 1, 41, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия - , тариф 1", "R-1", 1, 1, 45, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия +, тариф 2", "A+2", 1, 1, 49, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия -, тариф 2", "A-2", 1, 1, 53, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия +, тариф 2", "R+2", 1, 1, 57, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия - , тариф 2", "R-2", 1, 1, 61, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия +, тариф 3", "A+3", 1, 1, 65, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия -, тариф 3", "A-3", 1, 1, 73, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия +, тариф 3", "R+3", 1, 1, 69, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия - , тариф 3", "R-3", 1, 1, 77, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия +, тариф 4", "A+4", 1, 1, 81, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Активная энергия -, тариф 4", "A-4", 1, 1, 85, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия +, тариф 4", "R+4", 1, 1, 89, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Реактивная энергия - , тариф 4", "R-4", 1, 1, 93, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Вариант исполнения", "V", 0, 1, 97, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния тарификатора", "", 0, 1, 100, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "P", 0, 3, 101, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Реактивная мощность", "Q", 0, 3, 104, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Полная мощность", "S", 0, 1, 107, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Напряжение фазы 1", "U1", 0, 1, 110, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 2", "U2", 0, 1, 113, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 3", "U3", 0, 1, 116, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы 1", "I1", 0, 1, 119, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 2", "I2", 0, 1, 122, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 3", "I3", 0, 1, 125, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности", "K", 0, 1, 128, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота сети", "f", 0, 1, 131, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// Each set of four energies (A+, A-, R+, R-) shares a group: 5 for the totals, 6 to 9 for tariffs
// 1 to 4. The swapped offsets in tariff 3 do not matter here, since all four of its rows are in
// group 8. Active, reactive and apparent power are single rows with a group each, 12 to 14.
constexpr uint8_t kMercury230ART2_LKGroups[] = {1, 1, 2, 3, 4, 5,  5,  5,  5,  6,  6,  6,  6,  7,  7,  7,  7,  8,  8,
                                                8, 8, 9, 9, 9, 9, 10, 11, 12, 13, 14, 15, 15, 15, 16, 16, 16, 17, 18};

// ---- Mercury 230 of the older series ----------------------------------------

// TMercury230ART2: serial number first, then rows 3 to 39 of TMercury230ART_LK unchanged.
constexpr TParameterRow kMercury230ART2HeadRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The replacement works because the three head rows fill the same 11 bytes as the three rows they
// stand in for: the date ends at 7 + 4 = 11, and row 3 of the other table, the address, starts at
// offset 11. The result has 3 + 40 - 3 = 40 rows. An edit to kMercury230ART_LKRows from row 3 on
// changes this table as well.
constexpr auto kMercury230ART2Rows = JoinFrom<3>(kMercury230ART2HeadRows, kMercury230ART_LKRows);

// TMercury230ART: a status code of four bytes, so every later row sits one byte earlier.
constexpr TParameterRow kMercury230ARTRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 7, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Адрес", "A", 3, 1, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "KC", 3, 1, 12, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия", "A", 1, 1, 16, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия", "R", 1, 1, 20, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 1", "A1", 1, 1, 24, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 28, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 2", "A2", 1, 1, 32, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 36, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 3", "A3", 1, 1, 40, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 44, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 4", "A4", 1, 1, 48, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 52, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Вариант исполнения", "V", 0, 1, 56, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния тарификатора", "", 0, 1, 59, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "P", 0, 3, 60, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 1", "P1", 0, 3, 63, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 2", "P2", 0, 3, 66, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 3", "P3", 0, 3, 69, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Реактивная мощность", "Q", 0, 3, 72, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 75, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 78, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 81, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Полная мощность", "S", 0, 1, 84, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 1", "S1", 0, 1, 87, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 2", "S2", 0, 1, 90, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 3", "S3", 0, 1, 93, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Напряжение фазы 1", "U1", 0, 1, 96, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 2", "U2", 0, 1, 99, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 3", "U3", 0, 1, 102, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы 1", "I1", 0, 1, 105, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 2", "I2", 0, 1, 108, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 3", "I3", 0, 1, 111, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности", "K", 0, 1, 114, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 1", "K1", 0, 1, 117, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 2", "K2", 0, 1, 120, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 3", "K3", 0, 1, 123, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота сети", "f", 0, 1, 126, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};
// Differs from kMercury230ART_LKGroups only in the first entries: the serial number comes first
// with group 1, and time and date share group 2. TMercury230ART and TMercury230ART2 both use it.
// That is possible because the map follows the order of the rows and not their offsets, which
// differ by one byte after the status code.
constexpr uint8_t kMercury230ARTGroups[] = {1,  2,  2,  3,  4,  5,  5,  6,  6,  7,  7,  8,  8,  9,
                                            9,  10, 11, 12, 12, 12, 12, 13, 13, 13, 13, 14, 14, 14,
                                            14, 15, 15, 15, 16, 16, 16, 17, 17, 17, 17, 18};
// TMercury230: release date and firmware version in place of the clock, rows
// two bytes earlier; the device unit of the apparent power is 0.
constexpr TParameterRow kMercury230Rows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата выпуска", "Dt", 3, 0, 4, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия ПО", "V", 3, 0, 7, 3, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Адрес", "A", 3, 1, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния", "KC", 3, 1, 11, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная энергия", "A", 1, 1, 15, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия", "R", 1, 1, 19, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 1", "A1", 1, 1, 23, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 1", "R1", 1, 1, 27, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 2", "A2", 1, 1, 31, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 2", "R2", 1, 1, 35, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 3", "A3", 1, 1, 39, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 3", "R3", 1, 1, 43, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Активная энергия, тариф 4", "A4", 1, 1, 47, 4, 1, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Реактивная энергия, тариф 4", "R4", 1, 1, 51, 4, 1, 0, 2, 13, 13, var_type::Double, 0.001, 0},
    {"Вариант исполнения", "V", 0, 1, 55, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния тарификатора", "", 0, 1, 58, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Активная мощность", "P", 0, 3, 59, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 1", "P1", 0, 3, 62, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 2", "P2", 0, 3, 65, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Активная мощность по фазе 3", "P3", 0, 3, 68, 3, 1, 0, 8, 0, 0, var_type::Double, 0.01, 0},
    {"Реактивная мощность", "Q", 0, 3, 71, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 1", "Q1", 0, 3, 74, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 2", "Q2", 0, 3, 77, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Реактивная мощность по фазе 3", "Q3", 0, 3, 80, 3, 1, 0, 8, 4, 4, var_type::Double, 0.01, 0},
    {"Полная мощность", "S", 0, 1, 83, 3, 1, 0, 8, 8, 0, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 1", "S1", 0, 1, 86, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 2", "S2", 0, 1, 89, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Полная мощность по фазе 3", "S3", 0, 1, 92, 3, 1, 0, 8, 8, 8, var_type::Double, 0.01, 0},
    {"Напряжение фазы 1", "U1", 0, 1, 95, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 2", "U2", 0, 1, 98, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Напряжение фазы 3", "U3", 0, 1, 101, 3, 1, 0, 11, 0, 0, var_type::Double, 0.01, 0},
    {"Ток фазы 1", "I1", 0, 1, 104, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 2", "I2", 0, 1, 107, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Ток фазы 3", "I3", 0, 1, 110, 3, 1, 0, 10, 0, 0, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности", "K", 0, 1, 113, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 1", "K1", 0, 1, 116, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 2", "K2", 0, 1, 119, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Kоэффициент мощности 3", "K3", 0, 1, 122, 3, 1, 0, 1, 1, 1, var_type::Double, 0.001, 0},
    {"Частота сети", "f", 0, 1, 125, 3, 1, 0, 13, 0, 0, var_type::Double, 0.01, 0},
};

// ---- Link defaults ----------------------------------------------------------

constexpr TLinkPatch kMercuryLink{.Timeout = 6, .Retries = 30, .NetAddr = 0, .Speed = 3};
// Retries is not stated, so it stays as the parent has it, unlike kMercuryLink, which sets it.
// NetAddr = 0 also means that reading the serial number is off at first, because
// TMercury200M::SetReadSerialNumber keeps its flag in NetAddr.
constexpr TLinkPatch kMercury200MLink{.Timeout = 10, .NetAddr = 0, .Speed = 3};
// Retries and NetAddr are left to the parent class. The LK edition does not use this patch:
// TMercury230BaseLKClass states its own link with the same timeout but speed 5.
constexpr TLinkPatch kMercury230Link{.Timeout = 6, .Speed = 3};

// Settings defaults, from byte 0: network number 1. The Mercury 230 classes get
// their password through ApplyDefaultPassword.
constexpr std::string_view kMercurySettings = "01";

// Settings places.
constexpr unsigned kMercuryNumberSize = 6;
// Counted from 0 in settings bytes, two hex characters each, so byte 14 is characters 28 and 29 of
// the block.
constexpr unsigned kCheckTimeByte = 14;
constexpr unsigned kCheckTimeBit = 6;
// Index of the row "TS" in kMercuryRows, counted from 0, and also its bit in the parameter mask.
// If rows are inserted or moved there, this constant and the row range 2 to 5 in
// TMercury::MaskToHex must follow.
constexpr int kTariffSumRow = 6;
// The place of the TMercury200M network number is wider than the 6 used for TMercury. The reader
// and the writer both pass this constant, which keeps them on the same part of the settings.
constexpr unsigned kNetNumberSize = 8;
// The clock flag of TMercury230BaseLK is the top bit of byte 0. TMercury230M220 keeps its modem
// type in the same byte, so its setter has to leave this bit out.
constexpr unsigned kTimeSettingByte = 0;
constexpr unsigned kTimeSettingBit = 7;
// One byte shared by four settings of TMercury230BaseLK: bits 0 and 1 are the access level, and
// bits 5, 6 and 7 are the flags below. Each setter must change its own bits and keep the rest.
constexpr unsigned kAccessByte = 4;
constexpr unsigned kTariffsInOneQueryBit = 5;
constexpr unsigned kNoSessionOpenBit = 6;
constexpr unsigned kNoSessionCloseBit = 7;
// Counted in characters, not bytes: two hex digits for each of the six password bytes. The two
// positions below are character positions too, whereas the other places in this list are byte and
// bit numbers.
constexpr size_t kPasswordChars = 12;
// Character 8 is the start of byte 4, so the password of the older series fills bytes 4 to 9. In
// the LK edition byte 4 holds the access level and flags, so the two layouts cannot be exchanged.
constexpr size_t kOlderPasswordAt = 8;
// Character 10 is the start of byte 5, right behind the access byte, so the LK password fills
// bytes 5 to 10.
constexpr size_t kPasswordAt = 10;
constexpr unsigned kModemTypeByte = 0;
// First of two consecutive bytes: modem address 0 is in byte 1 and modem address 1 in byte 2.
constexpr unsigned kModemAddressByte = 1;

}  // namespace

// One object serves both Mercury 230 families: TMercury230BaseClass and TMercury230BaseLKClass
// point to it, and the classes below them inherit the pointer. The value has the full 12 hex
// digits, so Mercury230PasswordText passes it on without padding.
constinit const TMeterPasswordSetting Mercury230Password = {
    .Key = "Mercury230Password",
    .ShippedValue = "070309040608",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TMercuryClass = {
    .Name = "TMercury",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury>,
    .Caption = "Эл. сч. Меркурий 200",
    .Rows = kMercuryRows,
    .Groups = kMercuryGroups,
    .Link = kMercuryLink,
    .Settings = kMercurySettings,
};

// Root of the 200.02 line: the W, LK and archive classes take from here whatever they do not
// state. A changed caption, row or link default therefore reaches them as well, except where they
// override it. The infos refer to each other by address, and constinit guarantees that they are
// ready before any dynamic initialisation runs.
constinit const TAdapterClassInfo TMercury200MClass = {
    .Name = "TMercury200M",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury200M>,
    .Caption = "Эл. сч. Меркурий 200.02",
    .Rows = kMercury200MRows,
    .Groups = kMercury200MGroups,
    .Link = kMercury200MLink,
};
// Construct is inherited, so the accessors are those of TMercury200M and only the data differ.
// Rows and groups are replaced together because the map must have one entry per row, here 33
// against 16. The link patch changes the timeout from 10 to 20 and leaves speed 3 and NetAddr 0 as
// they are.
constinit const TAdapterClassInfo TMercury200WClass = {
    .Name = "TMercury200W",
    .Parent = &TMercury200MClass,
    .Caption = "Эл. сч. Меркурий 200.02W",
    .Rows = kMercury200WRows,
    .Groups = kMercury200WGroups,
    .Link = {.Timeout = 20},
};
// Rows and caption come from TMercury200MClass; just the group numbering and the speed differ. The
// timeout stays 10.
constinit const TAdapterClassInfo TMercury200M_LKClass = {
    .Name = "TMercury200M_LK",
    .Parent = &TMercury200MClass,
    .Groups = kMercury200M_LKGroups,
    .Link = {.Speed = 5},
};

// Gets its rows from TMercury200MClass, two levels up, and its groups and speed 5 from
// TMercury200M_LKClass. The shorter timeout of 6 replaces the inherited 10.
constinit const TAdapterClassInfo TMercury20x_ArchBaseClass = {
    .Name = "TMercury20x_ArchBase",
    .Parent = &TMercury200M_LKClass,
    .Link = {.Timeout = 6},
    .Archive = true,
};

// Holds what the older Mercury 230 classes have in common: object type, link and password. It
// states no caption, rows or groups of its own; each of the three classes below supplies them.
constinit const TAdapterClassInfo TMercury230BaseClass = {
    .Name = "TMercury230Base",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury230Base>,
    .Link = kMercury230Link,
    .Password = &Mercury230Password,
};
// The group map is borrowed from the LK edition and fits by position. Serial number and release
// date are in group 1 and the firmware version in group 2, where TMercury230ART_LK has time and
// date, then the serial number. Both tables have 40 rows and agree in order from row 3, the
// address, on. The caption is the same as that of TMercury230ARClass, so it does not identify the
// class; Name does.
constinit const TAdapterClassInfo TMercury230Class = {
    .Name = "TMercury230",
    .Parent = &TMercury230BaseClass,
    .Caption = "Эл. сч. Меркурий 230AR",
    .Rows = kMercury230Rows,
    .Groups = kMercury230ART_LKGroups,
};
// Pairs its rows with kMercury230ARTGroups and not with the map of TMercury230Class: here the
// second row is the time, which is requested with the date and not with the serial number.
constinit const TAdapterClassInfo TMercury230ARTClass = {
    .Name = "TMercury230ART",
    .Parent = &TMercury230BaseClass,
    .Caption = "Эл. сч. Меркурий 230ART",
    .Rows = kMercury230ARTRows,
    .Groups = kMercury230ARTGroups,
};
// Shares its group map with TMercury230ARTClass because the rows come in the same order. The
// tables differ in the status code, which has five bytes here and four there, and so in the
// offsets after it: the total active energy is at 17 instead of 16.
constinit const TAdapterClassInfo TMercury230ART2Class = {
    .Name = "TMercury230ART2",
    .Parent = &TMercury230BaseClass,
    .Caption = "Эл. сч. Меркурий 230ART(V>1.5.2)",
    .Rows = kMercury230ART2Rows,
    .Groups = kMercury230ARTGroups,
};

// A second root beside TMercury230BaseClass, not derived from it, because the password sits
// elsewhere in the settings and there are flags the older series lacks. In the settings default
// the first four bytes are zero, so the clock flag is off. Byte 4 is 01, which sets the level and
// leaves its three flags off.
constinit const TAdapterClassInfo TMercury230BaseLKClass = {
    .Name = "TMercury230BaseLK",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMercury230BaseLK>,
    .Link = {.Timeout = 6, .Speed = 5},
    .Settings = "0000000001",  // access level 1
    .Password = &Mercury230Password,
};
// The object is a TMercury230BaseLK, as Construct is inherited. This class is also the parent of
// TMercury230M220Class, so a change to its rows or groups reaches that class through the joined
// tables.
constinit const TAdapterClassInfo TMercury230ARClass = {
    .Name = "TMercury230AR",
    .Parent = &TMercury230BaseLKClass,
    .Caption = "Эл. сч. Меркурий 230AR",
    .Rows = kMercury230ARRows,
    .Groups = kMercury230ARGroups,
};
// States its own Construct because the modem accessors exist only in TMercury230M220. Link,
// settings default and password setting still come from TMercury230BaseLKClass by way of
// TMercury230ARClass, so access level 1 applies here too.
constinit const TAdapterClassInfo TMercury230M220Class = {
    .Name = "TMercury230M220",
    .Parent = &TMercury230ARClass,
    .Construct = ConstructAdapter<TMercury230M220>,
    .Caption = "Эл. сч. Меркурий 230 M220",
    .Rows = kMercury230M220Rows,
    .Groups = kMercury230M220Groups,
};
// The caption is the same as that of TMercury230ARTClass, although the rows begin in a different
// order, the status code is longer and the speed is 5 instead of 3. Code that must tell the two
// apart has to go by Name or by the class info itself.
constinit const TAdapterClassInfo TMercury230ART_LKClass = {
    .Name = "TMercury230ART_LK",
    .Parent = &TMercury230BaseLKClass,
    .Caption = "Эл. сч. Меркурий 230ART",
    .Rows = kMercury230ART_LKRows,
    .Groups = kMercury230ART_LKGroups,
};
// Overrides rows and groups as a pair: it has 38 rows against 40 in the parent, so the inherited
// map would not fit. Everything else, from the object type to the password setting, comes down
// through TMercury230ART_LKClass.
constinit const TAdapterClassInfo TMercury230ART2_LKClass = {
    .Name = "TMercury230ART2_LK",
    .Parent = &TMercury230ART_LKClass,
    .Caption = "Эл. сч. Меркурий 230ART2",
    .Rows = kMercury230ART2_LKRows,
    .Groups = kMercury230ART2_LKGroups,
};

// ---- TMercury ---------------------------------------------------------------

uint32_t TMercury::GetAddress() const {
  // Reads the network number with the same place and size that SetAddress writes.
  const long double number = ReadSetting(0, 1, kMercuryNumberSize);
  // The comparison also fails for a value that is not a number, so both that and a negative
  // reading give 0. The cast goes through 64 bits because converting a floating value too large
  // for 32 bits directly is undefined. This way the upper bits are dropped in a defined manner:
  // 4294967297 becomes 1.
  return number >= 0 ? static_cast<uint32_t>(static_cast<uint64_t>(number)) : 0;
}

// Stores the number first and refreshes the caption second, so a caption that shows the address is
// built from the new value. The number is passed on as it is, with no range check here.
void TMercury::SetAddress(uint32_t value) {
  WriteSetting(0, 1, kMercuryNumberSize, value);
  UpdateCaption();
}

// Extends the inherited conversion of a row mask to request groups for one special row. With just
// the sum selected, the mask is 40h (bit 6) and the inherited call sees only group 0 from
// kMercuryGroups; the groups of all four tariffs must then be in the text.
std::string TMercury::MaskToHex(uint64_t mask) const {
  std::string text = TOkv33042SeriesAdapter::MaskToHex(mask);
  // The shift binds tighter than the &, so this tests bit 6 of the mask. When the sum is not
  // selected, the inherited text is returned unchanged.
  if ((mask >> kTariffSumRow & 1) == 0) return text;
  // The meter has no request for the sum: the controller adds up the four tariffs.
  AddRowGroups(text, 2, 5);
  return text;
}

// The flag lies in byte 14, well behind the network number at the start of the settings.
void TMercury::SetCheckTime(bool value) { SetSettingsBit(kCheckTimeByte, kCheckTimeBit, value); }

// ---- TMercury200M -----------------------------------------------------------

uint32_t TMercury200M::GetAddress() const { return static_cast<uint32_t>(GetNetNumber()); }

// Goes through SetNetNumber, so the address and the network number are one stored value.
// GetAddress returns its low 32 bits: a network number of 4294967297 would read as address 1.
void TMercury200M::SetAddress(uint32_t value) {
  SetNetNumber(value);
  UpdateCaption();
}

// Returns the full 64-bit number, where GetAddress keeps only 32 bits.
int64_t TMercury200M::GetNetNumber() const {
  const long double number = ReadSetting(0, 1, kNetNumberSize);
  // Infinity or a value that is not a number gives 0, as converting it to an integer is undefined.
  // A negative number is passed on here, while TMercury::GetAddress turns it into 0.
  return std::isfinite(number) ? static_cast<int64_t>(number) : 0;
}

// Writes the settings only and does not refresh the caption. SetAddress is the way to change the
// number and have the caption follow.
void TMercury200M::SetNetNumber(int64_t value) {
  WriteSetting(0, 1, kNetNumberSize, static_cast<long double>(value));
}

// NetAddr serves as a flag here and not as an address: the address of this meter is the network
// number in the settings, and GetAddress never looks at NetAddr. Whatever NetAddr held before is
// replaced by 0 or 1.
void TMercury200M::SetReadSerialNumber(bool value) { NetAddr = value ? 1 : 0; }

// ---- Mercury 230 passwords --------------------------------------------------

namespace {

// The password text as the Mercury 230 setters store it: 12 hex digits (the
// meter's six password bytes), or empty when the text is not hexadecimal.
std::string Mercury230PasswordText(std::string_view text) {
  // Text beyond 12 characters is cut off without an error, so the later steps work on at most 12.
  std::string digits(text.substr(0, kPasswordChars));
  // A text shorter than six digits is taken as a number and filled with zeros on the left up to
  // six: "123" becomes "000123". This must come before the resize, which would otherwise turn it
  // into "123000000000".
  if (digits.size() < 6) digits.insert(0, 6 - digits.size(), '0');
  // Fills the right-hand side with zeros up to 12: "000123" becomes "000123000000" and "1234567"
  // becomes "123456700000". It never shortens, since the text is already at most 12 long. An empty
  // text ends up as twelve zeros and is accepted.
  digits.resize(kPasswordChars, '0');
  // Checked after the padding, which adds only zeros and so cannot hide a wrong character. A valid
  // text always has 12 digits at this point, so an empty result can only mean refusal, and
  // StorePassword relies on that.
  if (!hex::IsHex(digits)) return {};
  return digits;  // the settings block takes it in upper case
}

// Shared by both Mercury 230 families, which differ only in the character position `at`. Returns
// false with the settings untouched when the text is not hexadecimal; otherwise the result is that
// of SetSettings.
bool StorePassword(TOkv33042SeriesAdapter& adapter, size_t at, std::string_view text) {
  const std::string digits = Mercury230PasswordText(text);
  if (digits.empty()) return false;
  // Works on a copy, so the adapter sees the change only through SetSettings, as one complete
  // block.
  std::string block = adapter.Settings();
  // Replaces 12 characters by 12, so the length and the neighbouring settings stay as they are.
  // The block must reach at least to `at`, because std::string::replace throws std::out_of_range
  // for a start beyond the end.
  block.replace(at, kPasswordChars, digits);
  return adapter.SetSettings(block);
}

// Two requests more than the groups: the session is opened and closed around them.
int SessionPollTime(const TOkv33042SeriesAdapter& adapter, int groupsTime) {
  // The factor 2 stands for the opening and closing requests, each counted with the full number of
  // retries. With Timeout 6 and Retries 3 the addition is 6 * 2 * 3 * 50 = 1800, whatever the
  // groups take.
  return groupsTime + adapter.Timeout * 2 * adapter.Retries * 50;
}

}  // namespace

// ---- TMercury230Base --------------------------------------------------------

int TMercury230Base::PollTime(uint64_t mask) const {
  // The qualified call gets the time for the selected groups from the base class; calling PollTime
  // unqualified would recurse into this override.
  return SessionPollTime(*this, TOkv33042SeriesAdapter::PollTime(mask));
}

// The result of SetPassword is dropped: a default that is not hexadecimal leaves the settings as
// they were, and the caller is not told.
void TMercury230Base::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

// Writes bytes 4 to 9, the place used by the older series. The text may be shorter than 12 digits;
// Mercury230PasswordText describes how it is filled up.
bool TMercury230Base::SetPassword(std::string_view text) { return StorePassword(*this, kOlderPasswordAt, text); }

// ---- TMercury230BaseLK ------------------------------------------------------

int TMercury230BaseLK::PollTime(uint64_t mask) const {
  // Same allowance as in TMercury230Base, repeated because the two classes have no common Mercury
  // 230 parent. The flags NoSessionOpen and NoSessionClose are not read here, so they do not
  // change the estimate.
  return SessionPollTime(*this, TOkv33042SeriesAdapter::PollTime(mask));
}

// Calls this class's own SetPassword, which writes two characters further on than that of
// TMercury230Base. As there, a refused text is silently ignored.
void TMercury230BaseLK::ApplyDefaultPassword(std::string_view password) { SetPassword(password); }

// Byte 0 is otherwise unused by the accessors of this class, but TMercury230M220 has its modem
// type in the lower seven bits.
bool TMercury230BaseLK::GetTimeSetting() const { return GetSettingsBit(kTimeSettingByte, kTimeSettingBit); }

void TMercury230BaseLK::SetTimeSetting(bool value) { SetSettingsBit(kTimeSettingByte, kTimeSettingBit, value); }

// The mask removes the three flags that share the byte: E1h, with all of them set, still reads as
// level 1. The result is 0 to 3.
uint8_t TMercury230BaseLK::GetAccessLevel() const { return GetSettingsByte(kAccessByte) & 3; }

void TMercury230BaseLK::SetAccessLevel(uint8_t level) {
  // Keeps bits 2 to 7 and replaces the two low bits: A1h with level 2 becomes A2h. Only the low
  // bits of the argument count, so level 6 is stored as 2 and cannot spill into the flags. The
  // cast is needed because the operands are promoted to int.
  SetSettingsByte(kAccessByte, static_cast<uint8_t>((GetSettingsByte(kAccessByte) & 0xFC) | (level & 3)));
}

// Bit 5 of the access byte, value 20h; it is off in the settings default of the class.
bool TMercury230BaseLK::GetTariffsInOneQuery() const { return GetSettingsBit(kAccessByte, kTariffsInOneQueryBit); }

// Changes a single bit, so it can be called before or after SetAccessLevel, which in turn
// preserves bit 5.
void TMercury230BaseLK::SetTariffsInOneQuery(bool value) {
  SetSettingsBit(kAccessByte, kTariffsInOneQueryBit, value);
}

// The sense is negative: false, the default, is the ordinary case.
bool TMercury230BaseLK::GetNoSessionOpen() const { return GetSettingsBit(kAccessByte, kNoSessionOpenBit); }

void TMercury230BaseLK::SetNoSessionOpen(bool value) { SetSettingsBit(kAccessByte, kNoSessionOpenBit, value); }

// Independent of the flag for opening: each has its own bit, so either can be set without the
// other.
bool TMercury230BaseLK::GetNoSessionClose() const { return GetSettingsBit(kAccessByte, kNoSessionCloseBit); }

void TMercury230BaseLK::SetNoSessionClose(bool value) { SetSettingsBit(kAccessByte, kNoSessionCloseBit, value); }

// Returns the stored form and not the text given to SetPassword: after "123" it reads
// "000123000000". The settings must have at least 10 characters, since substr throws
// std::out_of_range for a start beyond the end.
std::string TMercury230BaseLK::GetPassword() const { return Settings().substr(kPasswordAt, kPasswordChars); }

// Writes characters 10 to 21, which leaves the access byte in characters 8 and 9 untouched. False
// means that the text was refused or that SetSettings did not take the block.
bool TMercury230BaseLK::SetPassword(std::string_view text) { return StorePassword(*this, kPasswordAt, text); }

// ---- TMercury230M220 --------------------------------------------------------

uint8_t TMercury230M220::GetModemType() const { return GetSettingsByte(kModemTypeByte); }

// Bit 7 of the byte is the clock flag of the other Mercury 230 adapters: a modem
// link never sets the meter's clock.
void TMercury230M220::SetModemType(uint8_t value) { SetSettingsByte(kModemTypeByte, value & 0x7F); }

// Index 0 reads byte 1 and index 1 reads byte 2. Any other index gives 0, which cannot be told
// from a stored 0.
uint8_t TMercury230M220::GetModemAddress(int index) const {
  return index == 0 || index == 1 ? GetSettingsByte(kModemAddressByte + static_cast<unsigned>(index)) : 0;
}

void TMercury230M220::SetModemAddress(int index, uint8_t value) {
  // Other indexes are ignored without an error. The test has to come before the cast: an index of
  // -1 would become the largest unsigned value, the sum would wrap to 0, and the write would hit
  // the modem type in byte 0.
  if (index == 0 || index == 1) SetSettingsByte(kModemAddressByte + static_cast<unsigned>(index), value);
}
