// Vitotronic heating controllers: Vitotronic-100GC1, Vitotronic-333MW1 and
// Vitotronic-100KC4 on the abstract base that gives their link and keeps the
// protocol. The settings layout is in vitotronic_adapters.h. Every row is
// marked as a settings row although its offset is an answer offset; those
// past the block read -1 through GetSettingValue and write nothing.
//
// Rows one per line, columns in the order of TParametersAdapter::AddParameter
// (name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, variant type, scale, counter range), then
// the request-group maps, then the class infos and the accessors.
#include "adapters/vitotronic_adapters.h"

#include "common/hex_text.h"

namespace {

// The fields lie end to end, each offset being the previous offset plus size, up to 76 + 4 = 80
// bytes. A changed size therefore moves the offsets of all rows after it. The temperatures are of
// kind 5, unit 0 (degrees C), both as shown and as sent by the device.
constexpr TParameterRow kVitotronic100Rows[] = {
    {"Температура котла (датчик 3)", "", 3, 2, 0, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура накопителя", "", 3, 2, 4, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура накопителя 2", "", 3, 2, 8, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура отходящих газов", "", 3, 2, 12, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в обратном трубопроводе", "", 3, 2, 16, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе", "", 3, 2, 20, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла", "", 3, 2, 24, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в подающем трубопроводе", "", 3, 2, 28, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла", "", 3, 2, 32, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Актуальная ступень (статус горелки)", "", 3, 1, 36, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Актуальная производительность", "", 3, 2, 37, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Неисправность горелки", "", 3, 1, 40, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние 1-й ступени", "", 3, 1, 41, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние 2-й ступени", "", 3, 1, 42, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Расход жидкого топлива", "", 3, 2, 43, 7, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Старт горелки", "", 3, 1, 50, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время эксплуатации ступень 1", "", 3, 1, 54, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время эксплуатации ступень 2", "", 3, 1, 58, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Положение дроссельной заслонки", "", 3, 2, 62, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Общие неисправности", "", 3, 1, 65, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Производительность установки", "", 3, 2, 66, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Флаг производительности установки", "", 3, 1, 69, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Производительность котла", "", 3, 2, 70, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Флаг производительности котла", "", 3, 1, 73, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы", "", 3, 1, 74, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Разрешение горячей воды", "", 3, 1, 75, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги запросов", "", 3, 1, 76, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// One entry per row, in row order: 27 rows, 27 entries. Rows 20 and 21, the plant's output and its
// flag, share group 0x15, and rows 22 and 23, the same pair for the boiler, share 0x16, so each
// value is requested together with its flag. The request flags in the last row jump to group 0x27
// (39).
constexpr uint8_t kVitotronic100Groups[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E,
                                             0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x15, 0x16, 0x16, 0x17, 0x18, 0x27};

// 39 rows over 126 bytes, again end to end. A row's index is also its bit in the selection mask,
// so the last rows need more than 32 bits. MaskToHex below names rows 36 and 37 by index: a row
// added or removed above them means changing those constants too. The last field is 5 bytes wide
// and so takes Int64, as 40 bits do not fit a 32-bit integer.
constexpr TParameterRow kVitotronic333Rows[] = {
    {"Наружняя температура", "", 3, 2, 0, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла", "", 3, 2, 4, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура накопителя", "", 3, 2, 8, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура накопителя 2", "", 3, 2, 12, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в обратном трубопроводе", "", 3, 2, 16, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе", "", 3, 2, 20, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе установки", "", 3, 2, 24, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла 1", "", 3, 2, 28, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла 2", "", 3, 2, 32, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла 3", "", 3, 2, 36, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура котла 4", "", 3, 2, 40, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе A1M1", "", 3, 2, 44, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе M2", "", 3, 2, 48, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура в подающем трубопроводе M3", "", 3, 2, 52, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в подающем трубопроводе установки", "", 3, 2, 56, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в подающем трубопроводе A1M1", "", 3, 2, 60, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в подающем трубопроводе M2", "", 3, 2, 64, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в подающем трубопроводе M3", "", 3, 2, 68, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура в обратном трубопроводе установки", "", 3, 2, 72, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла 1", "", 3, 2, 76, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла 2", "", 3, 2, 80, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла 3", "", 3, 2, 84, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла 4", "", 3, 2, 88, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Положение смесителя M1", "", 3, 2, 92, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Положение смесителя M2", "", 3, 2, 95, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Положение смесителя M4", "", 3, 2, 98, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Общие неисправности", "", 3, 1, 101, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Производительность установки", "", 3, 2, 102, 3, 1, 0, 0, 0, 0, var_type::Double, 1, 0},
    {"Флаг производительности установки", "", 3, 1, 105, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы/экономии/вечеринки A1M1", "", 3, 1, 106, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы/экономии/вечеринки M2", "", 3, 1, 109, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы/экономии/вечеринки M3", "", 3, 1, 112, 3, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим работы", "", 3, 1, 115, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Разрешение горячей воды", "", 3, 1, 116, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Насос отопительного контура", "", 3, 1, 117, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Комнатный выключатель", "", 3, 1, 118, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Опасность замораживания", "", 3, 1, 119, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние насосов", "", 3, 1, 120, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги передаваемых запросов", "", 3, 1, 121, 5, 1, 0, 0, 0, 0, var_type::Int64, 1, 0},
};
// Groups are shared more widely here: rows 0 to 3 make up group 1, rows 4 and 5 group 2, and rows
// 27 and 28 group 0x18. The end of the map matters to MaskToHex: row 36 is in group 0x20 (32), row
// 37 in 0x21 (33) and row 38 in 0x27 (39), all of them in group byte 4.
constexpr uint8_t kVitotronic333Groups[] = {0x01, 0x01, 0x01, 0x01, 0x02, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09,
                                             0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x10, 0x11, 0x12, 0x13, 0x14, 0x15, 0x16,
                                             0x17, 0x18, 0x18, 0x19, 0x1A, 0x1B, 0x1C, 0x1D, 0x1E, 0x1F, 0x20, 0x21, 0x27};

// 16 rows over 38 bytes. The maximum boiler temperature is a single byte in encoding 1, unlike the
// other temperatures, which take 4 bytes in encoding 2; it is still handed out as a Double.
constexpr TParameterRow kVitotronic100KC4Rows[] = {
    {"Температура котла", "", 3, 2, 0, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Температура гор.воды", "", 3, 2, 4, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура котла", "", 3, 2, 8, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Заданная температура гор.воды", "", 3, 2, 12, 4, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Максимальная температура котла", "", 3, 1, 16, 1, 1, 0, 5, 0, 0, var_type::Double, 1, 0},
    {"Тип горелки", "", 3, 1, 17, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Старт горелки", "", 3, 1, 18, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время эксплуатации ступень 1", "", 3, 1, 22, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Время эксплуатации ступень 2", "", 3, 1, 26, 4, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние 1-й ступени", "", 3, 1, 30, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние 2-й ступени", "", 3, 1, 31, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние насоса отопительного контура", "", 3, 1, 32, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Режим эксплуатации", "", 3, 1, 33, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Готовность горячей воды", "", 3, 1, 34, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Состояние насоса накопителя", "", 3, 1, 35, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Флаги запросов", "", 3, 1, 36, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};
// Rows 0 to 14 each have a group of their own, the row index plus 1, and the request flags are in
// group 0x25 (37). As in the two maps above, group 0 is not used.
constexpr uint8_t kVitotronic100KC4Groups[] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                                                0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F, 0x25};

// A position in the adapter's settings block. Row 0 of each table has offset 0 as well, but that
// offset counts from the start of the controller's answer.
constexpr unsigned kProtocolByte = 0;

// Rows of the Vitotronic-333MW1 whose selection widens group byte 4.
constexpr int kFrostDangerRow = 36;
// Zero-based index into kVitotronic333Rows, and so also the bit number tested in the mask.
constexpr int kPumpStatesRow = 37;
// Each group byte covers 8 groups and takes two hex characters: group 32 falls in byte 32 / 8 = 4,
// whose text starts at character 4 * 2 = 8.
constexpr size_t kGroupByte4 = 8;  // characters of groups 32..39 in the mask text

}  // namespace

// The three controllers below set no link values of their own, so a change to the link here
// reaches all of them. Construct is given although the class is abstract, because the models that
// add no code of their own are built through it.
constinit const TAdapterClassInfo TVitotronicBaseClass = {
    .Name = "TVitotronicBase",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TVitotronicBase>,
    .Abstract = true,
    .Link = {.Timeout = 10, .Retries = 10, .FrameFormat = 2, .InterfaceKind = 1, .Speed = 6},
};
// Without a Construct of its own it takes the parent's, so its adapters are TVitotronicBase
// objects that differ by their rows and groups alone. Code must not cast them to a model's own C++
// class.
constinit const TAdapterClassInfo TVitotronic100Class = {
    .Name = "TVitotronic100",
    .Parent = &TVitotronicBaseClass,
    .Caption = "Контроллер Vitotronic-100GC1",
    .Rows = kVitotronic100Rows,
    .Groups = kVitotronic100Groups,
};
// This model names its own Construct because it overrides MaskToHex. With the inherited one its
// adapters would be plain TVitotronicBase objects, and the group byte would go out as the map
// alone gives it.
constinit const TAdapterClassInfo TVitotronic333Class = {
    .Name = "TVitotronic333",
    .Parent = &TVitotronicBaseClass,
    .Construct = ConstructAdapter<TVitotronic333>,
    .Caption = "Контроллер Vitotronic-333MW1",
    .Rows = kVitotronic333Rows,
    .Groups = kVitotronic333Groups,
};
// Built as a TVitotronicBase, like the 100GC1: its request mask follows from the group map with no
// correction.
constinit const TAdapterClassInfo TVitotronic100KC4Class = {
    .Name = "TVitotronic100KC4",
    .Parent = &TVitotronicBaseClass,
    .Caption = "Контроллер Vitotronic-100KC4",
    .Rows = kVitotronic100KC4Rows,
    .Groups = kVitotronic100KC4Groups,
};

// Returns the settings byte as stored, without checking that it names a known protocol.
int TVitotronicBase::GetProtocol() const { return GetSettingsByte(kProtocolByte); }

// Writes one byte in encoding 1. The value is not checked here, so keeping it within the field's
// range of 0 to 255 is up to the caller.
void TVitotronicBase::SetProtocol(int value) { WriteSetting(kProtocolByte, 1, 1, value); }

// Takes the text that the base makes from the group map and, if the pump states row is selected,
// overwrites group byte 4. With row 37 alone the byte becomes 0x3E, bits 1 to 5, which stand for
// groups 33 to 37; with row 36 selected too it becomes 0x3F, where bit 0 adds group 32.
std::string TVitotronic333::MaskToHex(uint64_t mask) const {
  // The qualified call is needed: an unqualified one would call this override again without end.
  std::string text = TVitotronicBase::MaskToHex(mask);
  // The frost row alone changes nothing: bit 36 is looked at only once bit 37 is found set. The
  // shift binds tighter than the &, so the test sees just the one bit.
  if ((mask >> kPumpStatesRow & 1) == 0) return text;
  // The whole byte is replaced: group 39 (row 38) is not requested with them.
  const uint8_t groups = (mask >> kFrostDangerRow & 1) != 0 ? 0x3F : 0x3E;
  // Two characters replace two, so the other group bytes keep their places. The base's text must
  // have at least 8 characters, since replace throws std::out_of_range for a start beyond the end.
  text.replace(kGroupByte4, 2, hex::Byte(groups));
  // Selections in the other group bytes go out just as the base encoded them.
  return text;
}
