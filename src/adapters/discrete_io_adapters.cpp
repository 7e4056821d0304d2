// Discrete input and output modules: what each module answers (its rows), how
// the controller reaches it (link fields) and the masks and buffer addresses
// it keeps in its settings block (layout in discrete_io_adapters.h).
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos, then the accessors. A class
// info states only what differs from its parent.
#include "adapters/discrete_io_adapters.h"

#include "adapters/numbered_rows.h"

namespace {

// The input register, both trigger registers and the transaction counter.
constexpr TParameterRow kRegisterTriggerRows[] = {
    {"Регистр", "", 0, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Триггер 1", "", 0, 1, 2, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Триггер 2", "", 0, 1, 4, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Транзакция", "", 0, 1, 6, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// A one-byte register (IO8, RO1, MZQ-DO).
constexpr TParameterRow kRegisterByteRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// The same four rows as kRegisterTriggerRows but with one-byte registers, so the offsets run 0, 1,
// 2, 3 and the data take 4 bytes instead of 7.
constexpr TParameterRow kMZQ_DIRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Триггер 1", "", 0, 1, 1, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Триггер 2", "", 0, 1, 2, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Транзакция", "", 0, 1, 3, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr TParameterRow kMZQ_GDRows[] = {
    {"Регистр", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код ID", "", 0, 1, 1, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// DI256: the transaction counter, then registers 1..32 at offsets 1..32.
constexpr int kDI256Registers = 32;
constexpr auto kDI256RegisterNames = NumberedTexts<kDI256Registers>("Регистр ");
// Built at compile time by a lambda called on the spot. Row index and byte offset are the same
// number here: register 32 is row 32 at offset 32, and all rows together take 33 bytes. The 33
// rows fit the table of 42; a larger register count has to respect that limit.
constexpr auto kDI256Rows = [] {
  std::array<TParameterRow, kDI256Registers + 1> rows{};
  rows[0] = {"Транзакция", "", 0, 1, 0, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0};
  // Names are counted from 0 and registers from 1, hence n - 1 for the name beside n for the row
  // and the offset.
  for (int n = 1; n <= kDI256Registers; ++n)
    rows[static_cast<size_t>(n)] = {kDI256RegisterNames[static_cast<size_t>(n - 1)], "", 0, 1, n, 1, 0, 0, 0, 0, 0,
                                    var_type::Integer, 1, 0};
  return rows;
}();

// KVR8.2DI: the input register alone, in place of the counter module's rows.
constexpr TParameterRow kKVR8_2DIRows[] = {
    {"Регистр", "", 3, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// These are byte positions in the settings block, not character positions. Fields of two bytes
// follow one another at even positions; the one-byte timeout at 6 is followed by byte 7, which no
// accessor here uses.
constexpr unsigned kDIO16OutputMaskByte = 0;
constexpr unsigned kDIO16BufferAddressByte = 2;
constexpr unsigned kDIO16TriggerMaskByte = 4;
constexpr unsigned kDIO16TriggerTimeoutByte = 6;
constexpr unsigned kDIO16UsedMaskByte = 8;
constexpr unsigned kDIO16InversionMaskByte = 10;
constexpr unsigned kRO1BufferAddressByte = 0;
// One constant for two modules, so moving the mask of one would move the other's too.
constexpr unsigned kMaskByte = 0;  // MZQ-DI, MZQ-DO
// The address follows the one-byte mask directly and so starts at an odd position.
constexpr unsigned kDOBufferAddressByte = 1;
constexpr unsigned kKVR8_2DIInputMaskByte = 0;
constexpr unsigned kKVR8_2DIInversionMaskByte = 1;
constexpr unsigned kKVR8_2DIStatusBitMaskByte = 2;

}  // namespace

// The preset text is placed from byte 2 on, low byte first: 00 then 20 reads as 0x2000, which is
// 8192. The group map has one entry for each of the four rows; rows and map have to change
// together.
constinit const TAdapterClassInfo TMZQ_DIO16Class = {
    .Name = "TMZQ_DIO16",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMZQ_DIO16>,
    .Caption = "ОКВ 3304.2LK MZQ-DIO16",
    .Rows = kRegisterTriggerRows,
    .Groups = kAllGroupZero<4>,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kDIO16BufferAddressByte, "0020"},  // buffer address 8192
};
// Rows, groups, speed, construction and the buffer address preset come from TMZQ_DIO16Class; a
// change there reaches this module as well.
constinit const TAdapterClassInfo TDIO12Class = {
    .Name = "TDIO12",
    .Parent = &TMZQ_DIO16Class,
    .Caption = "ОКВ 3304.5 DIO12",
    .Link = {.Timeout = 6},
};
// Differs from TDIO12Class in the caption alone, so the timeout of 6 comes from there and the rest
// from TMZQ_DIO16Class.
constinit const TAdapterClassInfo TDIO12VQSClass = {
    .Name = "TDIO12VQS",
    .Parent = &TDIO12Class,
    .Caption = "ОКВ 3304.5 DIO12VQS",
};
constinit const TAdapterClassInfo TIO8Class = {
    .Name = "TIO8",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 IO8",
    .Rows = kRegisterByteRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 10, .Speed = 5},
};
// Takes the rows with two-byte registers, so its data are 7 bytes long, as for MZQ-DIO16, although
// no settings preset is given.
constinit const TAdapterClassInfo TDI8Class = {
    .Name = "TDI8",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 DI8",
    .Rows = kRegisterTriggerRows,
    .Groups = kAllGroupZero<4>,
    .Link = {.Timeout = 10, .Speed = 7},
};
// The address field is four bytes wide here, so the preset needs eight hex digits: 00 10 00 00,
// low byte first, is 0x00001000 = 4096.
constinit const TAdapterClassInfo TRO1Class = {
    .Name = "TRO1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TRO1>,
    .Caption = "Релейный выход RO1",
    .Rows = kRegisterByteRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kRO1BufferAddressByte, "00100000"},  // buffer address 4096
};
// Mask 03 has bits 0 and 1 set, which selects channels 1 and 2.
constinit const TAdapterClassInfo TMZQ_DIAdapterClass = {
    .Name = "TMZQ_DIAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMZQ_DIAdapter>,
    .Caption = "ОКВ 3304.2LK MZQ-DI",
    .Rows = kMZQ_DIRows,
    .Groups = kAllGroupZero<4>,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kMaskByte, "03"},
};
// One preset fills two neighbouring fields. FC sets bits 2 to 7, that is channels 3 to 8, and the
// bytes 00 10 after it give the address 0x1000.
constinit const TAdapterClassInfo TMZQ_DOAdapterClass = {
    .Name = "TMZQ_DOAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMZQ_DOAdapter>,
    .Caption = "ОКВ 3304.2LK MZQ-DO",
    .Rows = kRegisterByteRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Timeout = 10, .Speed = 5},
    .Settings = {kMaskByte, "FC0010"},  // mask FC, buffer address 4096
};
constinit const TAdapterClassInfo TMZQ_GDAdapterClass = {
    .Name = "TMZQ_GDAdapter",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.2LK MZQ-GD",
    .Rows = kMZQ_GDRows,
    .Groups = kAllGroupZero<2>,
    .Link = {.Timeout = 10, .Speed = 5},
};
// The map is sized from the register count plus one for the transaction counter, so it follows
// kDI256Registers just as the rows do.
constinit const TAdapterClassInfo TDI256Class = {
    .Name = "TDI256",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "ОКВ 3304.5 DI256",
    .Rows = kDI256Rows,
    .Groups = kAllGroupZero<kDI256Registers + 1>,
    .Link = {.Timeout = 4, .InterfaceKind = 1, .Speed = 4},
};
// Derived from the counter module, not from the series class, so whatever is not stated here, such
// as the timeout, is that module's.
constinit const TAdapterClassInfo TKVR8_2DIAdapterClass = {
    .Name = "TKVR8_2DIAdapter",
    .Parent = &TKVR8_2AdapterClass,
    .Construct = ConstructAdapter<TKVR8_2DIAdapter>,
    .Caption = "ОКВ 3304.5 KVR8.2DI",
    .Rows = kKVR8_2DIRows,
    .Groups = kAllGroupZero<1>,
    .Link = {.Speed = 7},
};

// ---- TMZQ_DIO16 -------------------------------------------------------------

uint16_t TMZQ_DIO16::GetOutputMask() const { return static_cast<uint16_t>(ReadSetting(kDIO16OutputMaskByte, 1, 2)); }
// A value is stored low byte first: 0x0005 makes channels 1 and 3 outputs and is kept as the bytes
// 05 00.
void TMZQ_DIO16::SetOutputMask(uint16_t value) { WriteSetting(kDIO16OutputMaskByte, 1, 2, value); }
// The field is two bytes long, so the narrowing cast loses nothing.
uint16_t TMZQ_DIO16::GetBufferAddress() const {
  return static_cast<uint16_t>(ReadSetting(kDIO16BufferAddressByte, 1, 2));
}
void TMZQ_DIO16::SetBufferAddress(uint16_t value) { WriteSetting(kDIO16BufferAddressByte, 1, 2, value); }
uint16_t TMZQ_DIO16::GetTriggerMask() const { return static_cast<uint16_t>(ReadSetting(kDIO16TriggerMaskByte, 1, 2)); }
void TMZQ_DIO16::SetTriggerMask(uint16_t value) { WriteSetting(kDIO16TriggerMaskByte, 1, 2, value); }
// The raw byte is returned without scaling: 20 stands for 1000 ms, and the largest value, 255, for
// 12750 ms.
uint8_t TMZQ_DIO16::GetTriggerTimeout() const { return GetSettingsByte(kDIO16TriggerTimeoutByte); }
void TMZQ_DIO16::SetTriggerTimeout(uint8_t value) { SetSettingsByte(kDIO16TriggerTimeoutByte, value); }
uint16_t TMZQ_DIO16::GetUsedMask() const { return static_cast<uint16_t>(ReadSetting(kDIO16UsedMaskByte, 1, 2)); }
// Bytes 8 and 9, past the unused byte 7; writing straight after the timeout would put both halves
// of the mask in the wrong place.
void TMZQ_DIO16::SetUsedMask(uint16_t value) { WriteSetting(kDIO16UsedMaskByte, 1, 2, value); }
uint16_t TMZQ_DIO16::GetInversionMask() const {
  return static_cast<uint16_t>(ReadSetting(kDIO16InversionMaskByte, 1, 2));
}
// Bytes 10 and 11, the last field of this layout.
void TMZQ_DIO16::SetInversionMask(uint16_t value) { WriteSetting(kDIO16InversionMaskByte, 1, 2, value); }

// ---- TRO1, TMZQ_DIAdapter, TMZQ_DOAdapter -----------------------------------

uint32_t TRO1::GetBufferAddress() const { return GetSettingsLongWord(kRO1BufferAddressByte); }
// Writes all four bytes, matching the long word that GetBufferAddress reads; a two-byte write
// would leave old upper bytes in the address.
void TRO1::SetBufferAddress(uint32_t value) { WriteSetting(kRO1BufferAddressByte, 1, 4, value); }

uint8_t TMZQ_DIAdapter::GetMask() const { return GetSettingsByte(kMaskByte); }
// The whole byte is replaced, so to change one channel a caller reads the mask, alters its bit and
// writes it back.
void TMZQ_DIAdapter::SetMask(uint8_t value) { SetSettingsByte(kMaskByte, value); }

// The same byte as in TMZQ_DIAdapter, but here its bits mark outputs.
uint8_t TMZQ_DOAdapter::GetMask() const { return GetSettingsByte(kMaskByte); }
void TMZQ_DOAdapter::SetMask(uint8_t value) { SetSettingsByte(kMaskByte, value); }
uint16_t TMZQ_DOAdapter::GetBufferAddress() const {
  return static_cast<uint16_t>(ReadSetting(kDOBufferAddressByte, 1, 2));
}
// Covers bytes 1 and 2 only, so the output mask in byte 0 is kept.
void TMZQ_DOAdapter::SetBufferAddress(uint16_t value) { WriteSetting(kDOBufferAddressByte, 1, 2, value); }

// ---- TKVR8_2DIAdapter -------------------------------------------------------

uint8_t TKVR8_2DIAdapter::GetInputMask() const { return GetSettingsByte(kKVR8_2DIInputMaskByte); }
// The three masks take one byte each at positions 0, 1 and 2, so each can be set without
// disturbing the others.
void TKVR8_2DIAdapter::SetInputMask(uint8_t value) { SetSettingsByte(kKVR8_2DIInputMaskByte, value); }
uint8_t TKVR8_2DIAdapter::GetInversionMask() const { return GetSettingsByte(kKVR8_2DIInversionMaskByte); }
// Bit i inverts channel i + 1: 0x81 marks channels 1 and 8.
void TKVR8_2DIAdapter::SetInversionMask(uint8_t value) { SetSettingsByte(kKVR8_2DIInversionMaskByte, value); }
uint8_t TKVR8_2DIAdapter::GetStatusBitMask() const { return GetSettingsByte(kKVR8_2DIStatusBitMaskByte); }
void TKVR8_2DIAdapter::SetStatusBitMask(uint8_t value) { SetSettingsByte(kKVR8_2DIStatusBitMaskByte, value); }
