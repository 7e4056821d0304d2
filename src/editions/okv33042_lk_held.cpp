// What the program believes the controller's EPROM holds, and the checks that
// put that belief to the controller before a partial write or a base command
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
constexpr int kDescriptorArea = 256;

const char kWriteFirst[] = "запишите в него конфигурацию, затем повторите команду";
const char kReadOrWrite[] =
    ". Считайте конфигурацию из регистратора или запишите в него открытую, затем повторите команду";

// The bytes of Text (hex) at [At, At + Count) in upper case, or "" when Text
// ends before.
std::string HexBytes(const std::string& Text, int At, int Count) {
  const auto from = 2 * static_cast<size_t>(At);
  const auto size = 2 * static_cast<size_t>(Count);
  if (At < 0 || Text.size() < from + size) return {};
  std::string bytes = Text.substr(from, size);
  for (char& c : bytes) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return bytes;
}

// Byte At of Text (hex); -1 when Text ends before or holds no hex there.
int ByteOf(const std::string& Text, int At) {
  const auto byte = hex::ByteAt(Text, static_cast<size_t>(At));
  return byte ? *byte : -1;
}

std::string Records(int Count) { return CountWord(Count, "запись", "записи", "записей"); }

// What the controller's descriptor of base B (Held) says otherwise than the
// image's (Mine), in words; "" when they agree on everything a base command
// and its reader rely on.
std::string BaseDifference(int B, const TDatabaseDesc& Held, const TDatabaseDesc& Mine) {
  const std::string n = std::to_string(B + 1);
  if (Held.DatabaseType != Mine.DatabaseType)
    return "база " + n + " в регистраторе — «" + BaseTypeName(Held.DatabaseType) + "», в открытой конфигурации — «" +
           BaseTypeName(Mine.DatabaseType) + "»";
  if (Held.MaxRecords != Mine.MaxRecords)
    return "у базы " + n + " в регистраторе " + Records(Held.MaxRecords) + ", в открытой конфигурации — " +
           std::to_string(Mine.MaxRecords);
  if (Mine.DatabaseType != kBaseArchive && Held.RecordLength != Mine.RecordLength)
    return "длина записи базы " + n + " в регистраторе " + CountOfBytes(Held.RecordLength) +
           ", в открытой конфигурации — " + std::to_string(Mine.RecordLength);
  if (Held.FirstDateField != Mine.FirstDateField || Held.DateFieldCount != Mine.DateFieldCount)
    return "дата в записях базы " + n + " в регистраторе другая";
  if (Held.OperandLength != Mine.OperandLength && Mine.DatabaseType == kBaseAlarm)
    return "операнд базы " + n + " в регистраторе " + CountOfBytes(Held.OperandLength) +
           ", в открытой конфигурации — " + std::to_string(Mine.OperandLength);
  const size_t bytes = std::min(Held.AdapterMask.size(), Mine.AdapterMask.size());
  if (Held.MaxAdapters != Mine.MaxAdapters ||
      !std::equal(Held.AdapterMask.begin(), Held.AdapterMask.begin() + static_cast<std::ptrdiff_t>(bytes),
                  Mine.AdapterMask.begin()))
    return (Mine.DatabaseType == kBaseAlarm ? "события базы " : "приборы базы ") + n + " в регистраторе другие";
  return {};
}

}  // namespace

std::string TOkv33042LK::LinkKey() const { return PortName() + "#" + std::to_string(DeviceId()); }

bool TOkv33042LK::HeldImageSure() const { return heldSure_ && !heldImage_.empty() && heldLink_ == LinkKey(); }

void TOkv33042LK::DoubtHeldImage() {
  heldSure_ = false;
  checkedSlots_.clear();
}

void TOkv33042LK::HoldImage(const std::string& Text, bool KeepPassword) {
  std::string text = Text;
  // A write that leaves the controller's password bytes alone leaves them as
  // they were known.
  const auto [first, end] = PasswordBytes();
  const std::string kept = KeepPassword ? HexBytes(heldImage_, first, end - first) : std::string();
  if (!kept.empty() && text.size() >= 2 * static_cast<size_t>(end))
    text.replace(2 * static_cast<size_t>(first), kept.size(), kept);
  heldImage_ = std::move(text);
  heldLink_ = LinkKey();
  heldSure_ = true;
  checkedSlots_.clear();
}

void TOkv33042LK::NoteEpromWrite(int Address, const std::string& Data, bool Written) {
  checkedSlots_.clear();
  // A block written over another link went to another controller.
  if (heldImage_.empty() || heldLink_ != LinkKey()) return;
  if (!Written) {
    // The block may have gone in, in part or whole: nothing is known any more.
    heldImage_.clear();
    heldSure_ = false;
    return;
  }
  const auto at = 2 * static_cast<size_t>(Address);
  if (heldImage_.size() < at + Data.size()) heldImage_.resize(at + Data.size(), '0');
  heldImage_.replace(at, Data.size(), Data);
}

void TOkv33042LK::SetEprom(const TCustomEprom& Source) {
  TOkv33042::SetEprom(Source);
  DoubtHeldImage();
}

bool TOkv33042LK::ProbeHeldImage(const std::string& Candidate, bool& Agrees) {
  Agrees = false;
  const int header = GetAdapterListAddress();
  std::string read;
  ReadData(0, static_cast<uint32_t>(header), kMemEprom, read);
  if (LastResult().Code != 0) return false;
  // Only the password command changes the password bytes: they say nothing
  // of the configuration.
  const std::pair<int, int> password = PasswordBytes();
  const auto outsidePassword = [header, password](const std::string& Text) {
    std::string t = HexBytes(Text, 0, header);
    const auto at = 2 * static_cast<size_t>(password.first);
    const auto size = 2 * static_cast<size_t>(password.second - password.first);
    if (t.size() >= at + size) t.replace(at, size, size, '0');
    return t;
  };
  const std::string mine = outsidePassword(Candidate);
  if (mine.empty() || outsidePassword(read) != mine) return true;
  // The header agrees, so the areas lie where the candidate has them: the
  // checksums that close them tell whether they hold what it holds.
  for (const int offset : AreaChecksumOffsets(Candidate)) {
    const std::string want = HexBytes(Candidate, offset, 1);
    if (want.empty()) return true;
    std::string got;
    ReadData(offset, 1, kMemEprom, got);
    if (LastResult().Code != 0) return false;
    if (got != want) return true;
  }
  Agrees = true;
  HoldImage(Candidate);
  return true;
}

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
  if (HeldImageSure()) {
    used = std::max(ByteOf(heldImage_, kBasesUsedAt), 0);
    if (B < used) ReadDescriptorSlot(heldImage_, B, held);
  } else if (const auto it = checkedSlots_.find(B); it != checkedSlots_.end() && checkedLink_ == LinkKey()) {
    used = it->second.first;
    held = it->second.second;
  } else {
    // Only what the check needs: the count and this slot's descriptor.
    std::string count, slot;
    ReadData(kBasesUsedAt, 1, kMemEprom, count);
    if (LastResult().Code == 0) ReadData(slotAt, static_cast<uint32_t>(size), kMemEprom, slot);
    if (LastResult().Code != 0) return false;
    used = ByteOf(count, 0);
    if (used < 0 || slot.size() != 2 * static_cast<size_t>(size)) {
      SetLastResult(StandardResultOf(25));
      return false;
    }
    std::string text(2 * static_cast<size_t>(slotAt), '0');
    text += slot;
    ReadDescriptorSlot(text, B, held);
    if (checkedLink_ != LinkKey()) checkedSlots_.clear();
    checkedLink_ = LinkKey();
    checkedSlots_[B] = {used, held};
  }
  const std::string n = std::to_string(B + 1);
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

bool TOkv33042LK::ControllerHoldsBases(uint8_t Mask) {
  SetResult(0, "OK");
  for (int b = 0; b < kLKBaseCount; ++b)
    if ((Mask >> b & 1) != 0 && !ControllerHoldsBase(b)) return false;
  return true;
}
