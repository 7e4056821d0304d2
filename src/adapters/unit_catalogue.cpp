/*
 * Holds a constant table of quantity kinds with their units and factors, built at compile time,
 * and answers lookups by kind and unit number. The lookups go by position, not by the stored Id,
 * so a kind's place in the table must equal its Id. Unit names and ratios pass through one checked
 * helper; the kind name and the unit list check the kind themselves. Numbers outside the table
 * give an empty result, not an error. Returned views point into the constant table, so callers may
 * keep them.
 */
#include "adapters/unit_catalogue.h"

namespace {

// Runs only at compile time, so a list of more than 16 units, which would index past the array,
// stops the build. Kind 2 already fills all 16 places.
consteval TMeasureGroup Kind(uint8_t id, std::string_view name, std::initializer_list<TMeasure> units) {
  TMeasureGroup group;
  group.Id = id;
  group.Name = name;
  // Factor -1 marks a place as free. An empty name could not serve as the mark, because kind 1 has
  // a real unit without a name.
  for (auto& m : group.Measures) m = TMeasure{};
  size_t i = 0;
  // The place in the list becomes the unit number that parameter rows store, so a unit inserted in
  // the middle would renumber those after it.
  for (const TMeasure& m : units) group.Measures[i++] = m;
  return group;
}

}  // namespace

// kind (id, name), then its units: name, short name (blanks as stored), factor to unit 0
constinit const std::array<TMeasureGroup, kQuantityKindCount> UnitCatalogue = {{
    Kind(0, "Нет", {
        {"Нет", "!   ", 1},
    }),
    Kind(1, "Счетный", {
        {"", "", 1},
    }),
    Kind(2, "Энергия", {
        {"Дж", "  Дж", 1},
        {"КДж", " КДж", 1000},
        {"МДж", " МДж", 1E6},
        {"ГДж", " ГДж", 1E9},
        {"Кал", " Кал", 4.1868},
        {"ККал", "ККал", 4186.8},
        {"МКал", "МКал", 4186800},
        {"ГКал", "ГКал", 4.1868E9},
        {"Втч", " Втч", 3600},
        {"КВтч", "КВтч", 3.6E6},
        {"МВтч", "МВтч", 3.6E9},
        {"ГВтч", "ГВтч", 3.6E12},
        {"Варч", "Варч", 3600},
        {"КВарч", "КВрч", 3.6E6},
        {"МВарч", "МВрч", 3.6E9},
        {"ГВарч", "ГВрч", 3.6E12},
    }),
    Kind(3, "Объем", {
        {"куб.м", "  м3", 1},
        {"л", "   л", 0.001},
    }),
    Kind(4, "Масса", {
        {"кг", "  кг", 1},
        {"т", "   т", 1000},
    }),
    Kind(5, "Температура", {
        {"град. С", "   С", 1},
        {"град. К", " К", 1},
    }),
    Kind(6, "Расход", {
        {"куб.м/c", "м3/c", 1},
        {"куб.м/ч", "м3/ч", 0.00027778},
        {"л/ч", " л/ч", 2.7778E-7},
        {"т/ч", " т/ч", 0.00027778},
        {"кг/ч", "кг/ч", 2.7778E-7},
        {"т/с", "т/с", 1},
        {"кг/с", "", 0.001},
        {"ГКал/ч", "Гк/ч", 1},
        {"ГДж/ч", "ГДж/ч", 1 / 4.1868},
        {"кг/мин", "кг/мин", 1.0 / 60000},
        {"л/мин", "л/мин", 2.7778E-7 / 60},
    }),
    Kind(7, "Давление", {
        {"Па", "  Па", 1},
        {"кПа", " кПа", 1000},
        {"МПа", " МПа", 1E6},
        {"атм.", " атм", 98066.5},
        {"кг/см2", "к/с2", 98066.5},
        {"Bar", "Bar", 1E5},
    }),
    Kind(8, "Мощность", {
        {"Вт", "  Вт", 1},
        {"КВт", " КВт", 1000},
        {"МВт", " МВт", 1E6},
        {"ГВт", " ГВт", 1E9},
        {"Bар", "Bар", 1},
        {"кВар", "кВар", 1000},
        {"МВар", "МВар", 1E6},
        {"ГВар", "ГВар", 1E9},
        {"ВА", "ВА", 1},
        {"кВА", "кВА", 1000},
        {"МВА", "МВА", 1E6},
        {"ГВА", "ГВА", 1E9},
        {"ГДж/ч", "ГДж/ч", 1},
        {"ГКал/ч", "ГКал/ч", 1},
        {"ГКал/сек", "ГКал/сек", 1},
    }),
    Kind(9, "Плотность", {
        {"кг/куб.м", "кг/м3", 1},
        {"т/куб.м", "", 1000},
        {"мкг/дм3", "мкг/дм3", 1E-6},
        {"мг/дм3", "мг/дм3", 0.001},
    }),
    Kind(10, "Ток", {
        {"А", "А", 1},
        {"кА", "кА", 1000},
        {"мА", "мА", 0.001},
        {"мкА", "мкА", 1E-6},
    }),
    Kind(11, "Напряжение", {
        {"В", "В", 1},
        {"кВ", "кВ", 1000},
        {"мВ", "мВ", 0.001},
    }),
    Kind(12, "Энергия потерь", {
        {"A^2*ч", "A2ч", 1},
    }),
    Kind(13, "Частота", {
        {"Гц", "Гц", 1},
        {"кГц", "кГц", 1000},
        {"МГц", "МГц", 1E6},
    }),
    Kind(14, "Время", {
        {"сек", "сек", 1},
        {"мин", "мин", 60},
        {"час", "час", 3600},
        {"сут", "сут", 86400},
    }),
    Kind(15, "Уд.об.тепл.сгорания", {
        {"Дж/куб.м", "Дж/куб.м", 1},
        {"кДж/куб.м", "кДж/куб.м", 1000},
        {"МДж/куб.м", "МДж/куб.м", 1E6},
        {"ГДж/куб.м", "ГДж/куб.м", 1E9},
        {"кал/куб.м", "кал/куб.м", 1},
        {"ккал/куб.м", "ккал/куб.м", 1000},
        {"Мкал/куб.м", "Мкал/куб.м", 1E6},
        {"Гкал/куб.м", "Гкал/куб.м", 1E9},
    }),
    Kind(16, "Усиление", {
        {"dB", "dB", 1},
    }),
    Kind(17, "Смешанные", {
        {"кВт/кВар", "кВт/кВар", 1},
    }),
    Kind(18, "Энтальпия", {
        {"кДж/кг", "кДж/кг", 1},
        {"Дж/кг", "Дж/кг", 0.001},
    }),
    Kind(19, "Скорость", {
        {"м/с", "м/с", 1},
    }),
    Kind(20, "Уровень", {
        {"м", "м", 1},
    }),
}};

namespace {
// Null stands for both a number out of range and a free place: (3, 1) finds the litre, (3, 2) is
// free and gives null.
const TMeasure* Measure(int quantity, int unit) {
  // The signed checks must come before the casts below, which would turn -1 into a huge index.
  if (quantity < 0 || quantity >= kQuantityKindCount || unit < 0 || unit >= kMeasuresPerKind) return nullptr;
  const TMeasure& m = UnitCatalogue[static_cast<size_t>(quantity)].Measures[static_cast<size_t>(unit)];
  return m.Factor == -1 ? nullptr : &m;
}
}  // namespace

std::string_view UnitName(int quantity, int unit) {
  // The table does hold a unit for kind 0, named "Нет"; without this return it would appear as a
  // unit after the value.
  if (quantity == 0) return {};
  const TMeasure* m = Measure(quantity, unit);
  return m != nullptr ? m->Name : std::string_view();
}

// Kind 0 gets no special treatment here, unlike in UnitName, and gives "Нет".
std::string_view QuantityName(int quantity) {
  if (quantity < 0 || quantity >= kQuantityKindCount) return {};
  return UnitCatalogue[static_cast<size_t>(quantity)].Name;
}

std::span<const TMeasure> QuantityUnits(int quantity) {
  if (quantity < 0 || quantity >= kQuantityKindCount) return {};
  const auto& measures = UnitCatalogue[static_cast<size_t>(quantity)].Measures;
  // The size check ends the count for kind 2, which has no free place to stop at; kind 3 stops at
  // 2.
  size_t n = 0;
  while (n < measures.size() && measures[n].Factor != -1) ++n;
  return std::span<const TMeasure>(measures.data(), n);
}

// Hours to minutes, (14, 2, 1), give 3600 / 60 = 60, the number to multiply a value in hours by.
std::optional<double> UnitConversionRatio(int quantity, int from, int to) {
  const TMeasure* a = Measure(quantity, from);
  const TMeasure* b = Measure(quantity, to);
  // The zero test guards the division, should a unit ever be entered with factor 0.
  if (a == nullptr || b == nullptr || b->Factor == 0) return std::nullopt;
  return a->Factor / b->Factor;
}
