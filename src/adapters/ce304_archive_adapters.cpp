// CE304 archive readers: month and day energy of one channel, and one load
// profile.
#include "adapters/ce304_archive_adapters.h"

namespace {

// name, code, format, encoding, offset, size, in settings, selected,
// quantity, unit shown, unit device, var type, scale, counter range
constexpr TParameterRow kCE304ArchRows[] = {
    {"Статус", "", 3, 1, 0, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Энергия 1", "E1", 1, 2, 1, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 2", "E2", 1, 2, 9, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 3", "E3", 1, 2, 17, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 4", "E4", 1, 2, 25, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 5", "E5", 1, 2, 33, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 6", "E6", 1, 2, 41, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 7", "E7", 1, 2, 49, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Энергия 8", "E8", 1, 2, 57, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 65, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 66, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 67, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 68, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 69, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 70, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

// One entry per row, at the row's index: the status and eight energies (rows 0..8) share group 0,
// the time stamp (rows 9..14) has group 37. Picking E3 alone thus requests the same group as
// picking all eight energies.
constexpr uint8_t kCE304ArchGroups[] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 37, 37, 37, 37, 37, 37};

// Each offset is the previous offset plus the previous size: status at 0, the value at 1..8, the
// time stamp at 9..14. A changed size moves every row after it.
constexpr TParameterRow kCE304SrezRows[] = {
    {"Статус", "", 3, 1, 0, 1, 1, 1, 0, 0, 0, var_type::Integer, 1, 0},
    {"Значение", "", 2, 2, 1, 8, 0, 0, 17, 0, 0, var_type::Double, 1, 0},
    {"Год", "", 3, 0, 9, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Месяц", "", 3, 0, 10, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"День", "", 3, 0, 11, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Час", "", 3, 0, 12, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Минута", "", 3, 0, 13, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"Секунда", "", 3, 0, 14, 1, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
};

constexpr uint8_t kCE304SrezGroups[] = {0, 0, 37, 37, 37, 37, 37, 37};

// The profile reader always requests its status row (row 0).
class TCE304Srez : public TCE304Arch_Base {
 public:
  explicit TCE304Srez(TAdaptersEprom* eprom, TAdapterClass cls = &TCE304SrezClass) : TCE304Arch_Base(eprom, cls) {}
  // Setting bit 0 adds group 0, which the status shares with the value. A mask with just the year,
  // 0x04, becomes 0x05 and requests groups 0 and 37 instead of 37 alone.
  std::string MaskToHex(uint64_t mask) const override { return TCE304Arch_Base::MaskToHex(mask | 1); }
};

}  // namespace

constinit const TAdapterClassInfo TCE304Arch_BaseClass = {
    .Name = "TCE304Arch_Base",
    .Parent = &TCE30X_BaseClass,
    .Construct = ConstructAdapter<TCE304Arch_Base>,
    .Abstract = true,
    .Rows = kCE304ArchRows,
    .Groups = kCE304ArchGroups,
    .Archive = true,
};
// The registry code alone tells the month archive from the day archive.
constinit const TAdapterClassInfo TCE304MonthClass = {
    .Name = "TCE304Month",
    .Parent = &TCE304Arch_BaseClass,
    .Caption = "Эл. сч. CE304 месяцы",
};
constinit const TAdapterClassInfo TCE304DayClass = {
    .Name = "TCE304Day",
    .Parent = &TCE304Arch_BaseClass,
    .Caption = "Эл. сч. CE304 сутки",
};
// Needs its own Construct: the parent's would build a plain TCE304Arch_Base, whose MaskToHex does
// not force row 0.
constinit const TAdapterClassInfo TCE304SrezClass = {
    .Name = "TCE304Srez",
    .Parent = &TCE304Arch_BaseClass,
    .Construct = ConstructAdapter<TCE304Srez>,
    .Caption = "Эл. сч. CE304 срезы",
    .Rows = kCE304SrezRows,
    .Groups = kCE304SrezGroups,
};

void TCE304Arch_Base::WriteMask() {
  // Must be read before the base call, which rebuilds the mask bytes and with them the low nibble
  // of byte 20.
  const int channel = GetChannel();
  TCE30X_Base::WriteMask();
  // The cast loses nothing, since GetChannel returns 0..15. Channel 3 is held as 2, and that 2
  // goes back under whatever high nibble the new mask left.
  SetChannel(static_cast<uint8_t>(channel));
}
