/*
 * Holds the two fixed tables of result codes with their user texts and the lookups into them. Rows
 * can be fetched by position, which falls back to the generic error row, or by code, which gives
 * nullptr when there is no match. A separate helper decides whether a result has a text worth
 * showing.
 */
#include "controller/result_code.h"

#include <algorithm>
#include <array>

namespace {

// Row order matters: the engine and the controller classes copy rows by position,
// and code 1 appears twice with different texts.
const std::array<TResultCode, kStandardResultCount> kStandardTable = {{
    {0, "OK"},
    {1, "ошибка"},
    {2, "нет ответа от устройства"},
    {3, ""},
    {4, "ошибка инициализации канала связи"},
    {6, "прерывание выполнения команды"},
    {7, "команда от модема"},
    {8, "ошибка идентификации устройства"},
    {9, "некорректное значение даты/времени"},
    {10, "некорректные значения входных параметров"},
    {11, "некорректный формат значения"},
    {12, "переполнен буфер приема"},
    {13, "ошибка контрольной суммы"},
    {14, "нет записи"},
    {15, "невозможно выполнить команду сейчас"},
    {16, "неисправность оборудования"},
    {17, "ошибка выполнения команды"},
    {18, "неверный номер устройства"},
    {19, "неизвестный пакет"},
    {20, "ошибка контрольной суммы записи"},
    {21, "неверная команда"},
    {22, "не открыт сеанс связи"},
    {25, "неправильная длина ответа"},
    {26, "ошибка канала передачи данных"},
    {1, "недопустимый тип счетчика"},
    {1001, "тарифное расписание не совпадает"},
    {23, "P OK"},
    {24, "команда отклонена"},
    {27, "Коррекция времени уже проводилась"},
    {28, "не достаточен уровень доступа"},
    {29, "запрошенный функционал не поддерживается"},
    {30, "ошибка расширенного чтения памяти"},
    {31, "в ответет присутствуют последние данные"},
}};

// The first seven rows answer a non-zero status byte of a reply; the last three
// come from the archive record parse.
const std::array<TResultCode, kControllerStatusCount> kControllerStatusTable = {{
    {101, "неизвестная команда или неверный формат команды"},
    {102, "некорректные параметры команды"},
    {103, "невозможно выполнить команду в данном режиме"},
    {104, "данные отсутствуют"},
    {105, "нет ответа от адаптера"},
    {15, "невозможно выполнить команду сейчас"},
    {16, "неисправность оборудования"},
    {203, "некорректная длина записи"},
    {202, "некорректная дата записи"},
    {201, "некорректная КС записи"},
}};

}  // namespace

// A row outside the table gives the generic error row rather than touching
// memory past the table.
const TResultCode& StandardResult(int row) {
  // A row is a position, not a code: row 5 holds code 6, since the table has no code 5.
  if (row < 0 || row >= kStandardResultCount) return kStandardTable[1];
  return kStandardTable[static_cast<size_t>(row)];
}

const TResultCode& ControllerStatusResult(int row) {
  // The fallback comes from the standard table, so the caller sees code 1, which no controller
  // status row carries.
  if (row < 0 || row >= kControllerStatusCount) return kStandardTable[1];
  return kControllerStatusTable[static_cast<size_t>(row)];
}

// The search stops at the first match, so code 1 gives row 1 and the later row with code 1 can be
// reached only by position. The pointer refers to a static table and stays valid while the program
// runs.
const TResultCode* FindStandardResult(int code) {
  auto it = std::find_if(kStandardTable.begin(), kStandardTable.end(),
                         [code](const TResultCode& r) { return r.Code == code; });
  return it == kStandardTable.end() ? nullptr : &*it;
}

// Codes 15 and 16 are in both tables; this returns the controller table's own row.
const TResultCode* FindControllerStatus(int code) {
  auto it = std::find_if(kControllerStatusTable.begin(), kControllerStatusTable.end(),
                         [code](const TResultCode& r) { return r.Code == code; });
  return it == kControllerStatusTable.end() ? nullptr : &*it;
}

void MakeResultCode(int code, const std::string& text, TResultCode& result) {
  result.Code = code;
  result.Text = text;
}

// Code 0 gets no special treatment: "OK" is a text like any other, so a caller that wants silence
// on success must list 0 in except.
std::optional<std::string> ErrorTextToShow(const TResultCode& result, const std::string& extra,
                                           std::initializer_list<int> except) {
  if (std::find(except.begin(), except.end(), result.Code) != except.end()) return std::nullopt;
  // The standard row for code 3 ends here because it has no text.
  if (result.Text.empty()) return std::nullopt;
  // The break is added even when extra is empty, so the text then ends in "\r".
  return result.Text + "\r" + extra;
}
