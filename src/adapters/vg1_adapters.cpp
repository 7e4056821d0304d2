// VG-1 gas meters and their concentrator: the meter's current state, its
// daily archive and the concentrator's own state. The settings layout is in
// vg1_adapters.h.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group map (one group per row), then the class infos, then the
// accessors. A class info states only what differs from its parent.
#include "adapters/vg1_adapters.h"

namespace {

// The concentrator's address, clock and date form group 0, the rest group 1.
constexpr TParameterRow kCVG1Rows[] = {
    {"Адрес концентратора", "", 3, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 2, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 5, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Число сеансов связи с начала суток", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код последнего принятого пакета", "", 3, 1, 9, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата приема последнего пакета", "", 3, 0, 10, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время приема последнего пакета", "", 3, 0, 13, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Показания расходомера", "", 3, 1, 16, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счётчик защиты", "", 3, 1, 20, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус абонента", "", 3, 1, 22, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Мощность передатчика абонента", "", 3, 1, 23, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"RSSI", "", 3, 1, 24, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"LQI", "", 3, 1, 25, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kCVG1Groups[] = {0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// The record as group 0, its time stamp as group 37; the record number is
// selected from the start. "Счетчик защиты" is written without "ё" here.
constexpr TParameterRow kCVG1DayRows[] = {
    {"Номер записи", "", 3, 1, 0, 1, 0, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Идентификатор записи", "", 3, 1, 1, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Показания расходомера", "", 3, 1, 2, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Счетчик защиты", "", 3, 1, 6, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус абонента", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Число сеансов связи с начала суток", "", 3, 1, 9, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Год", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 15, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kCVG1DayGroups[] = {0, 0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

constexpr TParameterRow kCVG1ConcentratorRows[] = {
    {"Адрес концентратора", "", 3, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время", "", 3, 0, 2, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата", "", 3, 0, 5, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Количество абонентов", "", 3, 1, 8, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr uint8_t kCVG1ConcentratorGroups[] = {0, 0, 0, 1};

constexpr unsigned kConcentratorAddressByte = 0;
constexpr unsigned kPasswordByte = 2;

}  // namespace

constinit const TAdapterClassInfo TCVG1Class = {
    .Name = "TCVG1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCVG1>,
    .Caption = "Счётчик ВГ-1",
    .Rows = kCVG1Rows,
    .Groups = kCVG1Groups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Address = {.At = 2, .Size = 2},
};
constinit const TAdapterClassInfo TCVG1DayClass = {
    .Name = "TCVG1Day",
    .Parent = &TCVG1Class,
    .Caption = "Счётчик ВГ-1 сут",
    .Rows = kCVG1DayRows,
    .Groups = kCVG1DayGroups,
    .Archive = true,
};
constinit const TAdapterClassInfo TCVG1ConcentratorClass = {
    .Name = "TCVG1Concentrator",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TCVG1Concentrator>,
    .Caption = "Концентратор ВГ-1",
    .Rows = kCVG1ConcentratorRows,
    .Groups = kCVG1ConcentratorGroups,
    .Link = {.Timeout = 10, .Speed = 5},
    .Address = {.At = 0, .Size = 2},
    .Password = &DefaultMeterPassword,
};

uint32_t TCVG1::GetConcentratorAddress() const {
  return static_cast<uint32_t>(ReadSetting(kConcentratorAddressByte, 1, 2));
}

void TCVG1::SetConcentratorAddress(uint32_t value) {
  if (value <= 0xFFFF) WriteSetting(kConcentratorAddressByte, 1, 2, value);
}

void TCVG1Concentrator::ApplyDefaultPassword(std::string_view password) {
  WriteMeterPasswordNumber(*this, kPasswordByte, password);
}

uint32_t TCVG1Concentrator::GetPassword() const { return GetSettingsLongWord(kPasswordByte); }

void TCVG1Concentrator::SetPassword(uint32_t value) { WriteSetting(kPasswordByte, 1, 4, value); }
