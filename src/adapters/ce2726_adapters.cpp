// ЦЭ2726А and ЦЭ2727А meters: identification, error and state codes, clock,
// tariff energies, relay state and mean power (ЦЭ2727А: also per phase).
#include "adapters/ce2726_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE2726Rows[] = {
    {"Заводской номер", "", 3, 1, 0, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Сетевой  номер", "", 3, 1, 4, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Версия ПО", "", 3, 1, 8, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки 1", "", 3, 1, 10, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки 2", "", 3, 1, 12, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ошибки 3", "", 3, 1, 14, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Коды состояния", "", 3, 1, 16, 4, 0, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Версия электронного модуля", "", 3, 0, 20, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Версия параметризации", "", 3, 0, 21, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 3, 1, 22, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "Tm", 3, 0, 24, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "Dt", 3, 0, 27, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День недели", "", 3, 0, 30, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаг разрешения перехода на сезонное время", "", 3, 1, 31, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Суммарный тариф", "", 1, 1, 32, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 1", "", 1, 1, 36, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 2", "", 1, 1, 40, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 3", "", 1, 1, 44, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Тариф 4", "", 1, 1, 48, 4, 0, 0, 2, 9, 9, var_type::Double, 0.001, 0},
    {"Номер действующего тарифа", "", 3, 1, 52, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время последнего изменения состояния реле", "", 3, 0, 53, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата последнего изменения состояния реле", "", 3, 0, 56, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код состояния реле", "", 3, 1, 59, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Средняя активная мощность", "P", 0, 1, 60, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
};

// 24 entries, one per row by position, in runs of neighbouring bytes: group 0 is bytes 0..23, the
// clock 24..31, the energies with the tariff number 32..52, the relay 53..59 and the mean power
// 60..63.
constexpr uint8_t kCE2726Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4};

// ЦЭ2727А: the rows of ЦЭ2726А and the three phase powers.
constexpr TParameterRow kCE2727PhaseRows[] = {
    {"Мощность по фазе A", "", 0, 1, 64, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Мощность по фазе B", "", 0, 1, 68, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
    {"Мощность по фазе C", "", 0, 1, 72, 4, 1, 0, 8, 0, 0, var_type::Double, 1, 0},
};
// 27 rows in 76 bytes. The phase rows carry offsets counted from the start of the whole record, 64
// being the first byte after the mean power at 60..63. A row added to kCE2726Rows or resized there
// means new offsets in kCE2727PhaseRows as well.
constexpr auto kCE2727Rows = JoinRows(kCE2726Rows, kCE2727PhaseRows);

// The first 24 entries repeat kCE2726Groups by hand and must follow its changes. The three phase
// powers join the mean power in group 4, which makes it 16 bytes, 60..75.
constexpr uint8_t kCE2727Groups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 4, 4, 4, 4};
}  // namespace

// Serves both meters: TCE2726Class points to it and TCE2727Class leaves its password to that
// parent.
constinit const TMeterPasswordSetting CE2726Password = {
    .Key = "CE2726Password",
    .ShippedValue = "",
};

// ---- Class infos ------------------------------------------------------------

constinit const TAdapterClassInfo TCE2726Class = {
    .Name = "TCE2726",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCE2726>,
    .Caption = "Эл. сч. ЦЭ2726А",
    .Rows = kCE2726Rows,
    .Groups = kCE2726Groups,
    .Link = {.Timeout = 6, .FrameFormat = 2, .Speed = 5},
    .Settings = {1, "01"},  // address 1
    .Address = {.At = 1, .Size = 4},
    .Password = &CE2726Password,
};
// Replaces the rows and, to match their number, the groups. C++ type, link, starting address and
// address field are left to TCE2726Class, so both meters share one settings layout apart from the
// sub-driver digit in byte 0.
constinit const TAdapterClassInfo TCE2727Class = {
    .Name = "TCE2727",
    .Parent = &TCE2726Class,
    .Caption = "Эл. сч. ЦЭ2727А",
    .Rows = kCE2727Rows,
    .Groups = kCE2727Groups,
};

// Passing kPassword confines the write to settings bytes 5..8, behind the address. The text is a
// decimal number, not hex digits: "1234" is 0x4D2 and, least significant byte first, is kept as D2
// 04 00 00.
void TCE2726::ApplyDefaultPassword(std::string_view password) { WriteMeterPasswordDecimal(*this, kPassword, password); }
