// The checks that ask the controller what it holds before a base command
// relies on it.
#include <algorithm>
#include <cctype>
#include <utility>

#include "common/count_text.h"
#include "common/hex_text.h"
#include "controller/command_text.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// The controller keeps the count of descriptors in use in header byte 9.
constexpr int kBasesUsedAt = 9;
// Start of the base descriptors: slot B begins at this address plus B times the slot size.
constexpr int kDescriptorArea = 256;

const char kWriteFirst[] = "запишите в него конфигурацию, затем повторите команду";
// Opens with a full stop because it is glued to the end of a difference sentence, while
// kWriteFirst continues a phrase after a colon.
const char kReadOrWrite[] =
    ". Считайте конфигурацию из регистратора или запишите в него открытую, затем повторите команду";

// Byte At of Text (hex); -1 when Text ends before or holds no hex there.
int ByteOf(const std::string& Text, int At) {
  const auto byte = hex::ByteAt(Text, static_cast<size_t>(At));
  return byte ? *byte : -1;
}

// A base's schedule in the words of the base settings dialog.
std::string ScheduleText(const TDatabaseDesc& D) {
  static const char* const kUnits[] = {"год", "месяц", "сутки", "час", "минута"};
  // Code 0 must be caught before the last line, which would report it as zero polls. The same goes
  // for 0x80, whose low seven bits are zero. Otherwise those bits are the number of polls: 0x83
  // gives 3.
  if (D.PeriodCode == 0) return "«запуск из ПАС или вручную»";
  const std::string unit = D.PeriodUnit < std::size(kUnits) ? kUnits[D.PeriodUnit] : std::to_string(D.PeriodUnit);
  if (D.PeriodCode == 0x80) return "«по таблице», период: " + unit;
  return "период: " + unit + ", опросов: " + std::to_string(D.PeriodCode & 0x7F);
}

std::string Records(int Count) { return CountWord(Count, "запись", "записи", "записей"); }

// What the controller's descriptor of base B (Held) says otherwise than the
// image's (Mine), in words; "" when they agree on everything a base command
// and its reader rely on.
std::string BaseDifference(int B, const TDatabaseDesc& Held, const TDatabaseDesc& Mine) {
  const std::string n = std::to_string(B + 1);
  // Only the first difference is reported. The type goes first because the later tests look at
  // Mine.DatabaseType alone and rely on both sides having the same type.
  if (Held.DatabaseType != Mine.DatabaseType)
    return "база " + n + " в регистраторе — «" + BaseTypeName(Held.DatabaseType) + "», в открытой конфигурации — «" +
           BaseTypeName(Mine.DatabaseType) + "»";
  if (Held.MaxRecords != Mine.MaxRecords)
    return "у базы " + n + " в регистраторе " + Records(Held.MaxRecords) + ", в открытой конфигурации — " +
           std::to_string(Mine.MaxRecords);
  // Records of an archive base are not of one length, so the field is not compared there.
  if (Mine.DatabaseType != kBaseArchive && Held.RecordLength != Mine.RecordLength)
    return "длина записи базы " + n + " в регистраторе " + CountOfBytes(Held.RecordLength) +
           ", в открытой конфигурации — " + std::to_string(Mine.RecordLength);
  if (Held.PeriodCode != Mine.PeriodCode || Held.PeriodUnit != Mine.PeriodUnit)
    return "расписание базы " + n + " в регистраторе другое: " + ScheduleText(Held) + ", в открытой конфигурации — " +
           ScheduleText(Mine);
  if (Held.FirstDateField != Mine.FirstDateField || Held.DateFieldCount != Mine.DateFieldCount)
    return "дата в записях базы " + n + " в регистраторе другая";
  if (Held.OperandLength != Mine.OperandLength && Mine.DatabaseType == kBaseAlarm)
    return "операнд базы " + n + " в регистраторе " + CountOfBytes(Held.OperandLength) +
           ", в открытой конфигурации — " + std::to_string(Mine.OperandLength);
  // Comparing only the bytes both masks have keeps std::equal from reading past the end of the
  // shorter one.
  const size_t bytes = std::min(Held.AdapterMask.size(), Mine.AdapterMask.size());
  if (Held.MaxAdapters != Mine.MaxAdapters ||
      !std::equal(Held.AdapterMask.begin(), Held.AdapterMask.begin() + static_cast<std::ptrdiff_t>(bytes),
                  Mine.AdapterMask.begin()))
    return (Mine.DatabaseType == kBaseAlarm ? "события базы " : "приборы базы ") + n + " в регистраторе другие";
  return {};
}

}  // namespace

// Names the port and device the remembered descriptors came from, so that they are not used for
// another controller.
std::string TOkv33042LK::LinkKey() const { return PortName() + "#" + std::to_string(DeviceId()); }

void TOkv33042LK::ForgetCheckedBases() { checkedSlots_.clear(); }

void TOkv33042LK::SetEprom(const TCustomEprom& Source) {
  TOkv33042::SetEprom(Source);
  ForgetCheckedBases();
}

// Compares slot B of the controller with base B of the open image. True leaves result 0; false
// leaves a result that tells why. The slot comes from checkedSlots_ if it was read over the same
// link, otherwise from the controller, and a failed or short read is not remembered.
bool TOkv33042LK::ControllerHoldsBase(int B) {
  const TOkv33042LKEprom* eprom = Eprom();
  if (eprom == nullptr || B < 0 || B >= kLKBaseCount) {
    SetLastResult(StandardResultOf(10));
    return false;
  }
  const TDatabaseDesc& mine = eprom->Bases[static_cast<size_t>(B)];
  const int size = DescriptorSlotSize();
  const int slotAt = kDescriptorArea + size * B;
  int used = -1;
  TDatabaseDesc held;
  if (const auto it = checkedSlots_.find(B); it != checkedSlots_.end() && checkedLink_ == LinkKey()) {
    used = it->second.first;
    held = it->second.second;
  } else {
    // Only what the check needs: the count of bases and this slot's descriptor.
    std::string count, slot;
    ReadData(kBasesUsedAt, 1, kMemEprom, count);
    if (LastResult().Code == 0) ReadData(slotAt, static_cast<uint32_t>(size), kMemEprom, slot);
    if (LastResult().Code != 0) return false;
    used = ByteOf(count, 0);
    // The data is hex text, two characters a byte, so a complete slot has twice its size in
    // characters.
    if (used < 0 || slot.size() != 2 * static_cast<size_t>(size)) {
      SetLastResult(StandardResultOf(25));
      return false;
    }
    // ReadDescriptorSlot gets the text of an image from address 0, so zeros stand in for
    // everything before the slot. With 48-byte slots, base 2 starts at 256 + 96 = 352, which takes
    // 704 characters.
    std::string text(2 * static_cast<size_t>(slotAt), '0');
    text += slot;
    ReadDescriptorSlot(text, B, held);
    // Slots of another link must go before the key changes, or they would pass for this
    // controller's.
    if (checkedLink_ != LinkKey()) checkedSlots_.clear();
    checkedLink_ = LinkKey();
    checkedSlots_[B] = {used, held};
  }
  const std::string n = std::to_string(B + 1);
  // Slots at or past the count are not in use whatever their bytes say: with a count of 3, only
  // bases 0 to 2 can pass.
  if (B >= used || held.DatabaseType == kBaseUnused) {
    if (mine.DatabaseType == kBaseUnused) {
      SetResult(1, "База " + n + " не используется ни в регистраторе, ни в открытой конфигурации");
      return false;
    }
    SetResult(1, "База " + n + " в регистратор не записана: " + kWriteFirst);
    return false;
  }
  if (const std::string what = BaseDifference(B, held, mine); !what.empty()) {
    SetResult(1, "Регистратор хранит другую конфигурацию баз: " + what + kReadOrWrite);
    return false;
  }
  SetResult(0, "OK");
  return true;
}

// Starts from an empty memory, so each marked base is read afresh. Bit b stands for base b: mask 5
// checks bases 0 and 2. The first failure ends the loop and its result stays for the caller; an
// empty mask gives true without any exchange.
bool TOkv33042LK::ControllerHoldsBases(uint8_t Mask) {
  ForgetCheckedBases();
  SetResult(0, "OK");
  for (int b = 0; b < kLKBaseCount; ++b)
    if ((Mask >> b & 1) != 0 && !ControllerHoldsBase(b)) return false;
  return true;
}
