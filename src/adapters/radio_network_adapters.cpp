// Drivers of the radio-modem line and the street-lighting network: what they
// answer, how the controller reaches them and what they keep in the settings
// block (layout in radio_network_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors.
#include "adapters/radio_network_adapters.h"

#include "adapters/numbered_rows.h"

namespace {

constexpr TParameterRow kZTK4ASUNORows[] = {
    {"Время обращения к драйверу", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата обращения к драйверу", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Both rows sit in request group 1, so selecting either or both marks one group: mask 3 becomes
// groups value 2, and the mask text starts with 02.
constexpr uint8_t kZTK4ASUNOGroups[] = {1, 1};

constexpr TParameterRow kZTK4ASUNOSlaveRows[] = {
    {"Время приема пакета", "Tm", 3, 0, 0, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Дата приема пакета", "Dt", 3, 0, 3, 3, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Статус", "", 3, 1, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура", "", 0, 3, 7, 1, 1, 0, 5, 0, 0, var_type::Integer, 1, 0},
};

constexpr TParameterRow kZTKTimerRows[] = {
    {"Результат операции", "", 3, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
constexpr TParameterRow kTemperatureZTK4Rows[] = {
    {"Температура", "", 0, 2, 0, 4, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
};
constexpr TParameterRow kZTK4SwitchRows[] = {
    {"Регистр", "", 3, 1, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// Starts at byte 1 because byte 0 takes the rest of the type code for types above 252. The network
// controller and the luminaire controller share this field as their address.
constexpr TSettingsField kNetworkAddressField{.At = 1, .Size = 2};
constexpr unsigned kPasswordByte = 3;
constexpr TSettingsField kPasswordField{.At = kPasswordByte, .Size = 4};
constexpr TSettingsField kFirstLuminaireField{.At = 7, .Size = 2};
constexpr TSettingsField kLastLuminaireField{.At = 9, .Size = 2};
constexpr TSettingsField kPauseField{.At = 11, .Size = 2};
// One stored unit of the pause; getter and setter must use the same value or times stop reading
// back as written.
constexpr unsigned kUnitMilliseconds = 50;

constexpr TSettingsField kControllerAddressField{.At = 3, .Size = 2};
// Index of the temperature in kZTK4ASUNOSlaveRows. A row inserted above it must move this number
// too, or DecodeValue tests the wrong value.
constexpr uint8_t kTemperatureRow = 3;
constexpr int kNoTemperature = -128;

// Covers byte 0, so it suits only types whose code stays within the plain range: for a larger code
// the series class writes that byte itself and would overwrite the low half of the address.
constexpr TSettingsField kWordAddressField{.At = 0, .Size = 2};
constexpr unsigned kProtocolByte = 2;
// Shares byte 2 with kProtocolByte without a clash, because the switch and the timer are different
// types with separate settings blocks.
constexpr TSettingsField kSwitchBufferField{.At = 2, .Size = 2};
constexpr unsigned kSwitchMaskByte = 4;

}  // namespace

// The patch runs from byte 1 to byte 12 and leaves byte 0 to the type code. Words are stored low
// byte first, so the closing C800 is 200 units of 50 ms.
constinit const TAdapterClassInfo TZTK4ASUNOClass = {
    .Name = "TZTK4ASUNO",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TZTK4ASUNO>,
    .Caption = "Контроллер сети ZTK4-АСУНО",
    .Rows = kZTK4ASUNORows,
    .Groups = kZTK4ASUNOGroups,
    .Link = {.Timeout = 10, .Speed = 5},
    // address 1, the password's bytes (the setting comes next), luminaires 2..3, pause 10000 ms
    .Settings = {kNetworkAddressField.At, "01000000000002000300C800"},
    .Address = kNetworkAddressField,
    .Password = &DefaultMeterPassword,
};
// The group map is sized from the row table, so an added row gets its entry by itself; a row
// without one would be ignored when the request mask is built.
constinit const TAdapterClassInfo TZTK4ASUNOSlaveClass = {
    .Name = "TZTK4ASUNOSlave",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TZTK4ASUNOSlave>,
    .Caption = "Контроллер светильника ZTK4-АСУНО",
    .Rows = kZTK4ASUNOSlaveRows,
    .Groups = kAllGroupZero<std::size(kZTK4ASUNOSlaveRows)>,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kNetworkAddressField.At, "02000100"},  // luminaire 2 of controller 1
    .Address = kNetworkAddressField,
};
constinit const TAdapterClassInfo TZTKTimerClass = {
    .Name = "TZTKTimer",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TZTKTimer>,
    .Caption = "Таймер радиомодема",
    .Rows = kZTKTimerRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 10, .Speed = 4},
    .Address = kWordAddressField,
};
constinit const TAdapterClassInfo TTemperatureZTK4Class = {
    .Name = "TTemperatureZTK4",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Датчик температуры ZTK-4",
    .Rows = kTemperatureZTK4Rows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 16, .Speed = 5},
    .Address = kWordAddressField,
};
// The patch starts at byte 2, past the address: 00 10 is the buffer word, low byte first, and 03
// the mask byte.
constinit const TAdapterClassInfo TZTK4SwitchClass = {
    .Name = "TZTK4Switch",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TZTK4Switch>,
    .Caption = "Управляемый ключ ZTK-4",
    .Rows = kZTK4SwitchRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 6, .Speed = 4},
    .Settings = {kSwitchBufferField.At, "001003"},  // buffer $1000, mask 3
    .Address = kWordAddressField,
};

// ---- TZTK4ASUNO -------------------------------------------------------------

void TZTK4ASUNO::ApplyDefaultPassword(std::string_view password) {
  // Called by ApplyClassChain after the settings patch, so the default number replaces the zeros
  // the patch left in the password bytes.
  WriteMeterPasswordNumber(*this, kPasswordByte, password);
}

// SetAddress writes the same field and then renews the caption; after this call the caption keeps
// its former number until UpdateCaption runs.
void TZTK4ASUNO::SetNetworkAddress(uint16_t value) { WriteSettingsNumber(kNetworkAddressField, value); }
uint32_t TZTK4ASUNO::GetPassword() const { return static_cast<uint32_t>(ReadSettingsNumber(kPasswordField)); }
void TZTK4ASUNO::SetPassword(uint32_t value) { WriteSettingsNumber(kPasswordField, value); }
uint16_t TZTK4ASUNO::GetFirstLuminaire() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kFirstLuminaireField));
}
void TZTK4ASUNO::SetFirstLuminaire(uint16_t value) { WriteSettingsNumber(kFirstLuminaireField, value); }
uint16_t TZTK4ASUNO::GetLastLuminaire() const { return static_cast<uint16_t>(ReadSettingsNumber(kLastLuminaireField)); }
void TZTK4ASUNO::SetLastLuminaire(uint16_t value) { WriteSettingsNumber(kLastLuminaireField, value); }

int TZTK4ASUNO::GetPauseAfterSend() const {
  // The largest word, 65535, gives 3276750, which still fits an int.
  return static_cast<int>(ReadSettingsNumber(kPauseField) * kUnitMilliseconds);
}

bool TZTK4ASUNO::SetPauseAfterSend(int milliseconds) {
  // The division drops the remainder: 120 ms is stored as 2 units and reads back as 100. 3276799
  // ms is the last time accepted; 3276800 makes 65536 units, which two bytes cannot hold, and the
  // stored pause stays as it was.
  return milliseconds >= 0 && WriteSettingsNumber(kPauseField, static_cast<unsigned>(milliseconds) / kUnitMilliseconds);
}

// ---- TZTK4ASUNOSlave --------------------------------------------------------

TVariant TZTK4ASUNOSlave::DecodeValue(std::string_view data, uint8_t index, uint16_t offset) {
  TVariant value = TOkv33042SeriesAdapter::DecodeValue(data, index, offset);
  // The emptiness test comes first, so a value that did not decode is passed on without being read
  // as a number. Both ParseAnswer and ParseSelected decode through this method, so neither reports
  // -128 as a temperature.
  if (index == kTemperatureRow && !value.IsEmpty() && value.AsNumber() == kNoTemperature) return TVariant();
  return value;
}

void TZTK4ASUNOSlave::SetLuminaireAddress(uint16_t value) { WriteSettingsNumber(kNetworkAddressField, value); }
uint16_t TZTK4ASUNOSlave::GetControllerAddress() const {
  return static_cast<uint16_t>(ReadSettingsNumber(kControllerAddressField));
}
// Independent of the luminaire's own address in bytes 1..2; the caption shows that one, so it
// needs no refresh here.
void TZTK4ASUNOSlave::SetControllerAddress(uint16_t value) { WriteSettingsNumber(kControllerAddressField, value); }

// ---- TZTKTimer, TZTK4Switch -------------------------------------------------

uint8_t TZTKTimer::GetProtocol() const { return GetSettingsByte(kProtocolByte); }
// Stores whatever byte it is given; values other than 0 and 1 are not refused.
void TZTKTimer::SetProtocol(uint8_t value) { SetSettingsByte(kProtocolByte, value); }
uint16_t TZTK4Switch::GetBufferAddress() const { return static_cast<uint16_t>(ReadSettingsNumber(kSwitchBufferField)); }
void TZTK4Switch::SetBufferAddress(uint16_t value) { WriteSettingsNumber(kSwitchBufferField, value); }
uint8_t TZTK4Switch::GetMask() const { return GetSettingsByte(kSwitchMaskByte); }
void TZTK4Switch::SetMask(uint8_t value) { SetSettingsByte(kSwitchMaskByte, value); }
