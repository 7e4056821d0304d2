// Multical heat meters on their own "RS232TTL-Multical" line: Multical-III C,
// D and E (D and E are C under another caption), Multical-401 and
// Multical-III 66R. The meter's serial number, program code and configuration
// code are settings rows (BCD at settings bytes 0..7), reached through
// GetSettingValue / SetSettingValue; every other row is a value of the answer.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/adapter_classes.h"
#include "adapters/series_adapter.h"

namespace {

// The names "Т1", "Т3", "Т2" begin with a Cyrillic letter, their codes with a Latin one.
constexpr TParameterRow kMultical3CRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "H ", 3, 0, 14, 3, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Неисправности", "Dm", 3, 0, 17, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия", "E ", 1, 0, 20, 4, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Энергия охл.", "Ec", 1, 0, 24, 4, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем под.", "V1", 1, 0, 28, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обр.", "V2", 1, 0, 32, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса под.", "M1", 1, 0, 36, 4, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса обр.", "M2", 1, 0, 40, 4, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Расход под.", "F1", 1, 0, 44, 4, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Расход обр.", "F2", 1, 0, 48, 4, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Давление под.", "p1", 1, 0, 52, 2, 0, 0, 7, 0, 2, var_type::Double, 0.01, 0},
    {"Давление обр.", "p2", 1, 0, 54, 2, 0, 0, 7, 0, 2, var_type::Double, 0.01, 0},
    {"Эл. сч. А", "Va", 1, 0, 56, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 0, 60, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Т1", "t1", 0, 0, 64, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Т3", "t3", 0, 0, 67, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Т2", "t2", 0, 0, 70, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Код ошибки MC-3", "Er", 3, 1, 73, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kMultical3CGroups[] = {2, 2, 2, 2, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 3};

constexpr TParameterRow kMultical401DRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "H ", 3, 0, 11, 3, 0, 0, 14, 2, 0, var_type::Double, 1, 0},
    {"Энергия", "E ", 1, 0, 14, 4, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем", "V1", 1, 0, 18, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мощность", "M1", 0, 0, 22, 4, 0, 0, 8, 0, 1, var_type::Double, 1, 0},
    {"Расход", "F1", 1, 0, 26, 4, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Эл. сч. А", "Va", 1, 0, 30, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Эл. сч. Б", "Vb", 1, 0, 34, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Температура под.", "t1", 0, 0, 38, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Температура обр.", "t3", 0, 0, 41, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Код ошибки", "Er", 3, 1, 44, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kMultical401DGroups[] = {0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1, 1};

// The first letter of "Cчетчик А" is a Latin C, as the meter's tool writes it.
constexpr TParameterRow kMultical3_66RRows[] = {
    {"Серийный номер", "SN", 3, 0, 0, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код программы", "Pr", 3, 0, 3, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код конфигурации FF-GG", "C ", 3, 0, 6, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 8, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Наработка", "H ", 3, 0, 11, 3, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Энергия", "E ", 1, 0, 14, 4, 0, 0, 2, 0, 3, var_type::Double, 1, 0},
    {"Объем под.", "V1", 1, 0, 18, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объем обр.", "V2", 1, 0, 22, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Масса под.", "M1", 1, 0, 26, 4, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Масса обр.", "M2", 1, 0, 30, 4, 0, 0, 4, 0, 1, var_type::Double, 1, 0},
    {"Мощность", "P", 1, 0, 34, 4, 0, 0, 8, 0, 1, var_type::Double, 1, 0},
    {"Расход", "F", 1, 0, 38, 4, 0, 0, 6, 0, 1, var_type::Double, 1, 0},
    {"Cчетчик А", "Va", 1, 0, 42, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Счетчик Б", "Vb", 1, 0, 46, 4, 0, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Темп. под.", "t1", 0, 0, 50, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Темп. обр.", "t2", 0, 0, 53, 3, 0, 0, 5, 0, 0, var_type::Double, 0.01, 0},
    {"Код ошибки", "Er", 3, 1, 56, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kMultical3_66RGroups[] = {0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1};

// Six seconds, five attempts, the Multical line interface.
constexpr TLinkPatch kMulticalLink = {.Timeout = 120, .Retries = 5, .InterfaceKind = 3};

}  // namespace

constinit const TAdapterClassInfo TMultical3CAdapterClass = {
    .Name = "TMultical3CAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-III C",
    .Rows = kMultical3CRows,
    .Groups = kMultical3CGroups,
    .Link = kMulticalLink,
};
constinit const TAdapterClassInfo TMultical3DAdapterClass = {
    .Name = "TMultical3DAdapter",
    .Parent = &TMultical3CAdapterClass,
    .Caption = "Multical-III D",
};
constinit const TAdapterClassInfo TMultical3EAdapterClass = {
    .Name = "TMultical3EAdapter",
    .Parent = &TMultical3CAdapterClass,
    .Caption = "Multical-III E",
};
constinit const TAdapterClassInfo TMultical401DAdapterClass = {
    .Name = "TMultical401DAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-401",
    .Rows = kMultical401DRows,
    .Groups = kMultical401DGroups,
    .Link = kMulticalLink,
};
constinit const TAdapterClassInfo TMultical3_66RAdapterClass = {
    .Name = "TMultical3_66RAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Multical-III 66R",
    .Rows = kMultical3_66RRows,
    .Groups = kMultical3_66RGroups,
    .Link = kMulticalLink,
};
