// Analysers and flow meters: the dissolved-oxygen analyser Mark-409, the
// water hardness analyser AKMS-1, the Emis-Vihr 200 flow meter in its two
// protocol versions and the Irga-2 flow computer. The settings layout is in
// analyser_adapters.h. Mark-409 gives each row a group of its own and keeps
// its channel B 28 answer bytes after channel A; Irga-2 keeps four channels
// alike, 37 bytes apart, one group each.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/analyser_adapters.h"

#include "common/hex_text.h"

namespace {

// Rows 0..3 are common to the device and take answer bytes 0..4. Channel A is rows 4..16 from byte
// 5 and channel B is rows 17..29 from byte 33, so a channel A row has its twin 13 rows and 28
// bytes later: temperature is row 6 at byte 11 for A and row 19 at byte 39 for B. The answer is 61
// bytes. A raw temperature of 215 with scale 0.1 stands for 21.5. Row order matters beyond
// display, because the group map and kMasterServiceRow both refer to rows by index.
constexpr TParameterRow kMark409Rows[] = {
    {"Код типа устройства", "", 3, 1, 0, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Режим индикации", "", 3, 1, 1, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Служебные master-процессора", "", 3, 1, 2, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Служебные slave-процессора", "", 3, 1, 4, 1, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"Слово состояния канала A", "", 3, 1, 5, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"КРК канала A", "", 3, 2, 7, 4, 1, 0, 9, 2, 0, var_type::Double, 1, 0},
    {"Температура канала A", "", 3, 3, 11, 2, 1, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Атмосферное давление канала A", "", 3, 3, 13, 2, 1, 0, 7, 1, 0, var_type::Double, 0.1, 0},
    {"Максимум диапазона канала A", "", 3, 3, 15, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Максимум уставки канала A", "", 3, 3, 17, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минимум уставки канала A", "", 3, 3, 19, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Солесодержание канала A", "", 3, 3, 21, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Удлинение кабеля канала A", "", 3, 3, 23, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Смещение КРК канала A", "", 3, 3, 25, 2, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Ток датчика на воздухе канала A", "", 3, 3, 27, 2, 1, 0, 10, 3, 0, var_type::Double, 0.1, 0},
    {"Смещение термоканала канала A", "", 3, 3, 29, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Крутизна термоканала канала A", "", 3, 3, 31, 2, 1, 0, 0, 0, 0, var_type::Double, 0.001, 0},
    {"Слово состояния канала B", "", 3, 1, 33, 2, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"КРК канала B", "", 3, 2, 35, 4, 1, 0, 9, 2, 0, var_type::Double, 1, 0},
    {"Температура канала B", "", 3, 3, 39, 2, 1, 0, 5, 0, 0, var_type::Double, 0.1, 0},
    {"Атмосферное давление канала B", "", 3, 3, 41, 2, 1, 0, 7, 1, 0, var_type::Double, 0.1, 0},
    {"Максимум диапазона канала B", "", 3, 3, 43, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Максимум уставки канала B", "", 3, 3, 45, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минимум уставки канала B", "", 3, 3, 47, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Солесодержание канала B", "", 3, 3, 49, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Удлинение кабеля канала B", "", 3, 3, 51, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Смещение КРК канала B", "", 3, 3, 53, 2, 1, 0, 0, 0, 0, var_type::Double, 0.1, 0},
    {"Ток датчика на воздухе канала B", "", 3, 3, 55, 2, 1, 0, 10, 3, 0, var_type::Double, 0.1, 0},
    {"Смещение термоканала канала B", "", 3, 3, 57, 2, 1, 0, 0, 0, 0, var_type::Double, 0.01, 0},
    {"Крутизна термоканала канала B", "", 3, 3, 59, 2, 1, 0, 0, 0, 0, var_type::Double, 0.001, 0},
};
// Row i is group i for rows 0..2 and group i + 1 from row 3 on.
constexpr uint8_t kMark409Groups[] = {0x00, 0x01, 0x02, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A,
                                      0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14,
                                      0x15, 0x16, 0x17, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E};

// A single value fills the whole five-byte answer, so there is nothing to select between.
constexpr TParameterRow kAMKS1Rows[] = {
    {"Суммарная концентрация кальция и магния", "", 3, 2, 0, 5, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// One entry for the one row; a row added above needs its own entry here at the same index.
constexpr uint8_t kAMKS1Groups[] = {0};

// The fields follow each other without gaps: five small ones in bytes 0..5 would be one too many,
// so the four there are 2, 1, 1 and 2 bytes long, then come two six-byte values at 6 and 12, which
// makes an 18-byte answer. An offset is the previous offset plus the previous size, so changing
// one size moves the rows below it.
constexpr TParameterRow kEmisVihrRows[] = {
    {"Серийный номер", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код измеряемой среды", "", 3, 1, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код времени демпфирования", "", 3, 1, 3, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Отсечка по силе сигнала", "", 3, 1, 4, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Накопленный объем", "", 3, 2, 6, 6, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Мгновенный расход", "", 3, 2, 12, 6, 1, 0, 6, 1, 0, var_type::Integer, 1, 0},
};
// Parallel to the rows by index. The serial number and medium code share group 0, damping and
// signal cut-off share group 1, and the volume and flow have groups 2 and 3. Selecting either row
// of a pair therefore asks for the same group.
constexpr uint8_t kEmisVihrGroups[] = {0, 0, 1, 1, 2, 3};

// Bytes 0..4 hold three whole-number fields, bytes 5..34 six five-byte values, bytes 35..74 five
// eight-byte totals, and bytes 75..79 a last five-byte flow, 80 bytes in all. The wider totals are
// why offsets step by 5 up to byte 35 and by 8 from there to byte 75.
constexpr TParameterRow kEmisVihr2Rows[] = {
    {"Серийный номер", "", 3, 1, 0, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код измеряемой среды", "", 3, 1, 2, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Диагностический регистр", "", 3, 1, 3, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Температура измеряемой среды", "", 4, 2, 5, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура плат блока электроники", "", 4, 2, 10, 5, 0, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Давление измеряемой среды", "", 0, 2, 15, 5, 0, 0, 7, 2, 2, var_type::Double, 1, 0},
    {"Плотность", "", 3, 2, 20, 5, 1, 0, 9, 0, 0, var_type::Double, 1, 0},
    {"Объемный расход", "", 0, 2, 25, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
    {"Массовый расход", "", 0, 2, 30, 5, 0, 0, 6, 3, 3, var_type::Double, 1, 0},
    {"Накопленный объем при РУ", "", 1, 2, 35, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Накопленная масса", "", 1, 2, 43, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Обнуляемый сумматор объема при РУ", "", 1, 2, 51, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Обнуляемый сумматор массы", "", 1, 2, 59, 8, 0, 0, 4, 1, 1, var_type::Double, 1, 0},
    {"Обнуляемый сумматор объема альтернативной среды при РУ", "", 1, 2, 67, 8, 1, 0, 3, 0, 0, var_type::Double, 1, 0},
    {"Объемный расход, приведенный к НУ", "", 0, 2, 75, 5, 0, 0, 6, 1, 1, var_type::Double, 1, 0},
};
// Fourteen entries: the last row has no group.
constexpr uint8_t kEmisVihr2Groups[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1};

// Channel n (1..4) starts at byte 4 + 37 * (n - 1) and at row 1 + 9 * (n - 1). Its 37 bytes are
// two single-byte codes and seven five-byte values, so channel 3 starts at byte 78 and row 19. The
// channel flags follow at 4 + 4 * 37 = 152, the last of 153 bytes. Pressure and temperature are
// the rows whose device unit differs from the unit shown, 4 against 0 and 1 against 0.
constexpr TParameterRow kIrga2Rows[] = {
    {"Серийный номер", "", 3, 0, 0, 4, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Код нештатной ситуации 1", "", 3, 1, 4, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Битовые флаги 1", "", 3, 1, 5, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Давление 1", "", 0, 2, 6, 5, 0, 0, 7, 0, 4, var_type::Double, 1, 0},
    {"Температура 1", "", 0, 2, 11, 5, 0, 0, 5, 0, 1, var_type::Double, 1, 0},
    {"Параметр 1(1)", "", 0, 2, 16, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 2(1)", "", 0, 2, 21, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 3(1)", "", 0, 2, 26, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 4(1)", "", 0, 2, 31, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 5(1)", "", 0, 2, 36, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Код нештатной ситуации 2", "", 3, 1, 41, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Битовые флаги 2", "", 3, 1, 42, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Давление 2", "", 0, 2, 43, 5, 0, 0, 7, 0, 4, var_type::Double, 1, 0},
    {"Температура 2", "", 0, 2, 48, 5, 0, 0, 5, 0, 1, var_type::Double, 1, 0},
    {"Параметр 1(2)", "", 0, 2, 53, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 2(2)", "", 0, 2, 58, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 3(2)", "", 0, 2, 63, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 4(2)", "", 0, 2, 68, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 5(2)", "", 0, 2, 73, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Код нештатной ситуации 3", "", 3, 1, 78, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Битовые флаги 3", "", 3, 1, 79, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Давление 3", "", 0, 2, 80, 5, 0, 0, 7, 0, 4, var_type::Double, 1, 0},
    {"Температура 3", "", 0, 2, 85, 5, 0, 0, 5, 0, 1, var_type::Double, 1, 0},
    {"Параметр 1(3)", "", 0, 2, 90, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 2(3)", "", 0, 2, 95, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 3(3)", "", 0, 2, 100, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 4(3)", "", 0, 2, 105, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 5(3)", "", 0, 2, 110, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Код нештатной ситуации 4", "", 3, 1, 115, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Битовые флаги 4", "", 3, 1, 116, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Давление 4", "", 0, 2, 117, 5, 0, 0, 7, 0, 4, var_type::Double, 1, 0},
    {"Температура 4", "", 0, 2, 122, 5, 0, 0, 5, 0, 1, var_type::Double, 1, 0},
    {"Параметр 1(4)", "", 0, 2, 127, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 2(4)", "", 0, 2, 132, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 3(4)", "", 0, 2, 137, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 4(4)", "", 0, 2, 142, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Параметр 5(4)", "", 0, 2, 147, 5, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Флаги каналов", "", 3, 1, 152, 1, 0, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// The serial number, then one group per channel, then the channel flags.
constexpr uint8_t kIrga2Groups[] = {0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2, 2, 2,
                                    3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 5};

// An index into kMark409Rows, not a group number, though row 2 is also mapped to group 2. It has
// to follow the master processor's row if rows are inserted before it.
constexpr int kMasterServiceRow = 2;
// Group g of the first mask byte is bit g, so group 3 is 0x08. The constant is meant for byte 0
// alone, which covers groups 0..7.
constexpr uint8_t kMasterServiceGroups = 1 << 3;

// Counted in bytes of the settings text, so the field starts at character 0.
constexpr unsigned kPrescalerByte = 0;
// Six bytes are twelve hex characters, 0..11; another setting of this class could start no earlier
// than byte 6.
constexpr unsigned kPrescalerSize = 6;
// The value type handed to ReadSetting and WriteSetting. It selects how the bytes are coded, so
// reading and writing must use the same one.
constexpr int kDeviceFloat = 2;
// Written into the settings of a new adapter by the Finish step of TEmisVihrClass.
constexpr double kShippedPrescaler = 1.0;

}  // namespace

// Construct is needed because TMark409 overrides MaskToHex; a plain series object would have the
// same rows but would not request group 3 along with row 2.
constinit const TAdapterClassInfo TMark409Class = {
    .Name = "TMark409",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TMark409>,
    .Caption = "Анализатор растворенного кислорода Марк-409",
    .Rows = kMark409Rows,
    .Groups = kMark409Groups,
    .Link = {.Timeout = 4, .Speed = 4},
};
// Data alone, with no class of its own and hence no Construct. It presets a network address,
// unlike the Mark-409 entry above.
constinit const TAdapterClassInfo TAMKS1Class = {
    .Name = "TAMKS1",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Анализатор жесткости воды АКМС-1",
    .Rows = kAMKS1Rows,
    .Groups = kAMKS1Groups,
    .Link = {.Timeout = 20, .NetAddr = 112, .Speed = 8},
};
// Finish casts the adapter to TEmisVihr without a check, which holds because Construct builds
// exactly that class. The two belong together: removing Construct or pointing it at an unrelated
// class would make the cast invalid.
constinit const TAdapterClassInfo TEmisVihrClass = {
    .Name = "TEmisVihr",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TEmisVihr>,
    .Caption = "Расходомер Эмис-Вихрь 200 v.1",
    .Rows = kEmisVihrRows,
    .Groups = kEmisVihrGroups,
    .Link = {.Timeout = 6, .NetAddr = 36, .Speed = 5},
    .Finish = [](TOkv33042SeriesAdapter& adapter) { static_cast<TEmisVihr&>(adapter).SetFlowPrescaler(kShippedPrescaler); },
};
// Separate from TEmisVihrClass rather than derived from it: it has its own rows and no prescaler,
// so neither Construct nor Finish appears here, and no network address is preset.
constinit const TAdapterClassInfo TEmisVihr2Class = {
    .Name = "TEmisVihr2",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Расходомер Эмис-Вихрь 200 v.2",
    .Rows = kEmisVihr2Rows,
    .Groups = kEmisVihr2Groups,
    .Link = {.Timeout = 6, .Speed = 5},
};
// Described by its tables alone. The timeout of 80 is the longest in this group of devices,
// against 4 to 20 for the others.
constinit const TAdapterClassInfo TIrga2Class = {
    .Name = "TIrga2",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Caption = "Вычислитель Ирга-2",
    .Rows = kIrga2Rows,
    .Groups = kIrga2Groups,
    .Link = {.Timeout = 80, .Speed = 5},
};

// The group map gives a row one group, which cannot express that row 2 needs groups 2 and 3. The
// base class therefore converts the row mask first, and the extra group is added to the finished
// hex text. With mask 0x4, a base text whose first byte is 0x04 comes back with 0x0C there and the
// rest unchanged.
std::string TMark409::MaskToHex(uint64_t mask) const {
  std::string text = TOkv33042SeriesAdapter::MaskToHex(mask);
  // The shift binds tighter than the &, so this tests bit 2 of the row mask. Without row 2 the
  // base text is returned as it is.
  if ((mask >> kMasterServiceRow & 1) == 0) return text;
  // An unreadable first byte counts as 0, so the result still carries the group 3 bit.
  const uint8_t byte0 = hex::ByteAt(text, 0).value_or(0);
  // OR keeps the groups the base class has already set in this byte; assigning the constant would
  // drop groups 0..2 and 4..7. Replacing from position 0 cannot throw for a short text, since
  // std::string cuts the count to what is there.
  text.replace(0, 2, hex::Byte(byte0 | kMasterServiceGroups));
  return text;
}

// Decoded from the settings text at each call, so it reflects whatever the settings hold at that
// moment, including changes made without SetFlowPrescaler.
double TEmisVihr::GetFlowPrescaler() const {
  return static_cast<double>(ReadSetting(kPrescalerByte, kDeviceFloat, kPrescalerSize));
}

// Must keep the same byte, type and size as GetFlowPrescaler, or a stored value would be read back
// as a different number. The value is passed on without a range check here.
void TEmisVihr::SetFlowPrescaler(double value) { WriteSetting(kPrescalerByte, kDeviceFloat, kPrescalerSize, value); }
