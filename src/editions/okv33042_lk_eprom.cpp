/*
 * Holds the LK controller's configuration image and derives from it the sizes and addresses of the
 * archive bases, the end of the occupied image, poll times and adapter comments. Size methods look
 * up a base descriptor by number and answer 0 where there is none. Archive bases are the special
 * case: their adapters have records and depths of their own, laid end to end in adapter order.
 * Data indexed by base number moves together when bases are packed. Poll times share one array
 * that per-base ranges divide, so array and ranges must change in step.
 */
#include "editions/okv33042_lk_eprom.h"

#include <algorithm>
#include <cctype>

#include "adapters/series_adapter.h"
#include "common/text_line.h"
#include "editions/okv33042_lk.h"
#include "controller/value_codec.h"

// Type is the index into the names, 0 to 5, so their order must follow the type constants. Outside
// that range the name is empty.
std::string BaseTypeName(int Type) {
  static constexpr std::array<const char*, 6> kNames = {"Не используется", "Периодическая", "Аварийная",
                                                      "Журнал",          "Архивная",      "По изменению"};
  return Type >= 0 && Type < static_cast<int>(kNames.size()) ? kNames[static_cast<size_t>(Type)] : "";
}

// Page is the index of the last 256-byte page, hence the + 1: page 127 gives 32.
int TopPageToKBytes(int Page) { return (Page + 1) * 256 / 1024; }

// The reverse of TopPageToKBytes: 32 gives 127. Zero is set apart because the formula would give
// -1; page 0 converts back to 0.
int KBytesToTopPage(int KBytes) { return KBytes == 0 ? 0 : KBytes * 4 - 1; }

TOkv33042LKEprom::TOkv33042LKEprom() {
  // An empty poll-time entry is negative here; 0.0 would be a poll at midnight.
  PollTimes.fill(-1.0);
  PollTimeCount = 0;
  AuxChannelSpeed = 5;
}

TOkv33042LKEprom::~TOkv33042LKEprom() = default;

// The common part is copied first; the LK fields follow if the source is an LK image other than
// this one. A field added to the class has to be added here too, or copies lose it.
void TOkv33042LKEprom::Assign(const TCustomEprom& source) {
  TOkv33042Eprom::Assign(source);
  const auto* other = dynamic_cast<const TOkv33042LKEprom*>(&source);
  if (other == nullptr || other == this) return;
  FieldTable = other->FieldTable;
  RamSizeKB = other->RamSizeKB;
  EpromSizeKB = other->EpromSizeKB;
  FlashSizeKB = other->FlashSizeKB;
  CurrentBase = other->CurrentBase;
  Bases = other->Bases;  // the masks are vectors: deep copies
  ProgramDesc = other->ProgramDesc;
  Channel2Speed = other->Channel2Speed;
  Channel2Protocol = other->Channel2Protocol;
  Channel2Format = other->Channel2Format;
  ModemPeriod = other->ModemPeriod;
  ModemPeriodUnit = other->ModemPeriodUnit;
  ModemOffTime = other->ModemOffTime;
  ModemOnDelay = other->ModemOnDelay;
  ModemChannels = other->ModemChannels;
  SkipInitWithCD = other->SkipInitWithCD;
  ExtendedModemInit = other->ExtendedModemInit;
  LogModemErrors = other->LogModemErrors;
  ExtendedInitPause = other->ExtendedInitPause;
  ModemControlType = other->ModemControlType;
  ModemSignalActive = other->ModemSignalActive;
  ModemResetDelay = other->ModemResetDelay;
  ModemOnPulse = other->ModemOnPulse;
  ModemOffPulse = other->ModemOffPulse;
  ModemType = other->ModemType;
  AssignOkvSender(Sender, other->Sender);
  WatchdogPeriod = other->WatchdogPeriod;
  DailyRestart = other->DailyRestart;
  GateTimeout = other->GateTimeout;
  GateRetries = other->GateRetries;
  // The two images must not share the object: an existing one is refilled in place, a missing one
  // is created, and one the source lacks is dropped. ModemInitArea below follows the same rule.
  if (other->Routes) {
    if (Routes)
      Routes->Assign(*other->Routes);
    else
      Routes = TOkvRoutes::CreateCopy(*other->Routes);
  } else {
    Routes.reset();
  }
  TechLevelLow = other->TechLevelLow;
  DailyCorrectionBytes = other->DailyCorrectionBytes;
  ComplexCommandPause = other->ComplexCommandPause;
  if (other->ModemInitArea) {
    if (ModemInitArea)
      ModemInitArea->Assign(*other->ModemInitArea);
    else
      ModemInitArea = TModemInitialization::CreateCopy(*other->ModemInitArea);
  } else {
    ModemInitArea.reset();
  }
  AsduAddress = other->AsduAddress;
  AsduText = other->AsduText;
  PollTimeRanges = other->PollTimeRanges;
  PerBasePollTimes = other->PerBasePollTimes;
  MaxBlockTableIndex = other->MaxBlockTableIndex;
  BlockTableAddress = other->BlockTableAddress;
  BlockTable = other->BlockTable;
  ImageCrc = other->ImageCrc;
  // A source without comments leaves an empty list here, not a null pointer; HasAdapterComments
  // treats the two alike.
  if (other->AdapterComments) {
    if (!AdapterComments) AdapterComments = std::make_unique<std::vector<std::string>>();
    *AdapterComments = *other->AdapterComments;
  } else if (AdapterComments) {
    AdapterComments->clear();
  }
}

int TOkv33042LKEprom::GetRecordSize() const {
  const TDatabaseDesc* desc = Base(CurrentBase);
  return desc != nullptr ? desc->RecordLength : 0;
}

int TOkv33042LKEprom::GetRecordCount() const {
  const TDatabaseDesc* desc = Base(CurrentBase);
  return desc != nullptr && desc->RecordLength > 0 ? desc->MaxRecords : 0;
}

int TOkv33042LKEprom::GetArchiveSize() const {
  const TDatabaseDesc* desc = Base(CurrentBase);
  return desc != nullptr ? desc->RecordLength * desc->MaxRecords : 0;
}

// Date bytes, selected values and the checksum: 5 date bytes and 40 bytes of values make 46.
// Without an adapter, date and checksum remain.
int TOkv33042LKEprom::AdapterRecordSizeIn(const TDatabaseDesc& Desc, int A) const {
  const TOkv33042SeriesAdapter* adapter = GetSeriesAdapter(A);
  return Desc.DateFieldCount + 1 + (adapter != nullptr ? adapter->DataSize(true) : 0);
}

// An adapter's own depth applies when both the base and the adapter are of the archive kind;
// otherwise the base's MaxRecords does.
int TOkv33042LKEprom::AdapterDepthIn(const TDatabaseDesc& Desc, int A) const {
  const TOkv33042SeriesAdapter* adapter = GetSeriesAdapter(A);
  if (Desc.DatabaseType == kBaseArchive && adapter != nullptr && adapter->IsArchive()) return adapter->GetArchiveDepth();
  return Desc.MaxRecords;
}

int TOkv33042LKEprom::GetBaseRecordCount(int B, int A) const {
  const TDatabaseDesc* desc = Base(B);
  return desc != nullptr ? AdapterDepthIn(*desc, A) : 0;
}

int TOkv33042LKEprom::GetAdapterRecordSize(int A) const {
  const TDatabaseDesc* desc = Base(CurrentBase);
  return desc != nullptr ? AdapterRecordSizeIn(*desc, A) : 0;
}

// Number 10 is bit 2 of mask byte 1. Numbers beyond the mask are simply not in the base, so a
// short mask is no error. For alarm bases GetBaseMinRecordSize passes event codes here instead of
// adapters.
bool TOkv33042LKEprom::IsAdapterInBase(int A, int B) const {
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr || A < 0 || A / 8 >= static_cast<int>(desc->AdapterMask.size())) return false;
  return (desc->AdapterMask[static_cast<size_t>(A / 8)] >> (A % 8) & 1) != 0;
}

int64_t TOkv33042LKEprom::GetBaseMemorySize(int B) const {
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr) return 0;
  switch (desc->DatabaseType) {
    case kBasePeriodic:
    case kBaseAlarm:
    case kBaseJournal:
    case kBaseOnChange:
      // One factor is widened before multiplying, because the product may not fit into 32 bits.
      return static_cast<int64_t>(desc->RecordLength) * desc->MaxRecords;
    case kBaseArchive: {
      int64_t size = 0;
      // The list as edited, not the count the last image declared.
      for (int a = 0; a < TAdaptersEprom::AdapterCount(); ++a)
        if (IsAdapterInBase(a, B))
          size += static_cast<int64_t>(AdapterRecordSizeIn(*desc, a)) * AdapterDepthIn(*desc, a);
      return size;
    }
    default:
      return 0;
  }
}

int TOkv33042LKEprom::GetBaseBufferSize(int B) const {
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr) return 0;
  if (desc->DatabaseType == kBaseArchive) {
    // Eight bytes per adapter plus 257, cut down to a multiple of 256, then 256 more: 32 adapters
    // give 513, then 512 + 256 = 768.
    const int x = desc->MaxAdapters * 8 + 257;
    return x / 256 * 256 + 256;
  }
  return desc->RecordLength;
}

int TOkv33042LKEprom::CalcBaseRecordLength(int B) const {
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr) return 0;
  // Mask, date, and 2 for header and checksum: 20 adapters and 5 date bytes give 3 + 5 + 2 = 10,
  // the sum ParseRecord demands of a periodic record before its values.
  int length = (desc->MaxAdapters + 7) / 8 + desc->DateFieldCount + 2;
  for (int a = 0; a < desc->MaxAdapters; ++a) {
    if (!IsAdapterInBase(a, B)) continue;
    if (const TOkv33042SeriesAdapter* adapter = GetSeriesAdapter(a)) length += adapter->DataSize(true);
  }
  return length;
}

// The least a record must hold for the present selection. Unlike CalcBaseRecordLength it counts
// mask bytes up to the last selected member, not up to MaxAdapters.
int TOkv33042LKEprom::GetBaseMinRecordSize(int B) const {
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr) return 0;
  // Members are the adapters of the list, or the event codes 0..255.
  const auto lastMember = [&](int items, int& selected) {
    int last = 0;
    for (int i = 0; i < items && i / 8 < static_cast<int>(desc->AdapterMask.size()); ++i) {
      if (!IsAdapterInBase(i, B)) continue;
      last = i;
      if (desc->DatabaseType == kBaseAlarm) continue;
      if (const TOkv33042SeriesAdapter* adapter = GetSeriesAdapter(i)) selected += adapter->DataSize(true);
    }
    return last;
  };
  int selected = 0;
  switch (desc->DatabaseType) {
    case kBasePeriodic:
    case kBaseOnChange: {
      // Kept apart from the sum below, because lastMember also fills selected and C++ does not fix
      // the order in which operands of a sum are evaluated. With last = 9 the mask takes (9 + 8) /
      // 8 = 2 bytes; an empty mask still counts as 1.
      const int last = lastMember(TAdaptersEprom::AdapterCount(), selected);
      return desc->DateFieldCount + 2 + selected + (last + 8) / 8;
    }
    case kBaseAlarm: {
      const int last = lastMember(256, selected);
      // The 3 stands for event, flags and checksum. With 5 date bytes, a 4-byte operand and last =
      // 20 the sum is 5 + 4 + 3 + 2 * 3 = 18.
      return desc->DateFieldCount + desc->OperandLength + 3 + 2 * ((last + 8) / 8);
    }
    case kBaseJournal:
      return desc->DateFieldCount + 10;
    default:
      return 0;
  }
}

int TOkv33042LKEprom::GetRecordAddress(int B, int A, int N, int& RecordSize) const {
  RecordSize = 0;
  const TDatabaseDesc* desc = Base(B);
  if (desc == nullptr || desc->DatabaseType == kBaseUnused) return 0;
  switch (desc->DatabaseType) {
    case kBasePeriodic:
    case kBaseAlarm:
    case kBaseJournal:
    case kBaseOnChange:
      RecordSize = desc->RecordLength;
      return desc->StartAddress + N * desc->RecordLength;
    case kBaseArchive: {
      // The areas of the adapters in the base follow one another by number. From address 1000,
      // with adapter 0 holding 10 records of 46 bytes, record 2 of adapter 1 at 30 bytes each lies
      // at 1000 + 460 + 60 = 1520.
      int address = desc->StartAddress;
      for (int a = 0; a < A && a < TAdaptersEprom::AdapterCount(); ++a)
        if (IsAdapterInBase(a, B)) address += AdapterRecordSizeIn(*desc, a) * AdapterDepthIn(*desc, a);
      RecordSize = AdapterRecordSizeIn(*desc, A);
      return address + N * RecordSize;
    }
    default:
      return desc->StartAddress;
  }
}

bool TOkv33042LKEprom::HasRoutes() const { return Routes != nullptr && Routes->Count() > 0; }

bool TOkv33042LKEprom::HasSender() const { return Sender.PeriodCount > 0; }

bool TOkv33042LKEprom::HasAnalysisProgram() const {
  return ProgramDesc.MemoryKind >= 0 && ProgramDesc.MemoryKind <= 3 && ProgramDesc.ProgramSize > 0;
}

bool TOkv33042LKEprom::HoldsProgramCode() const {
  return HasAnalysisProgram() && ProgramDesc.MemoryKind == kMemEprom && !ProgramDesc.ProgramText.empty();
}

int TOkv33042LKEprom::UsedImageEnd(int Start, bool WithModemInit, bool WithBlockTable, bool WithAsdu,
                                   bool WithSender) const {
  int end = Start;
  // Adapters and routes lie one behind the other from Start, so their sizes add up: ten adapters
  // add 321. The areas below have addresses of their own and move the end if they reach further.
  if (AdapterCount > 0) end += 32 * AdapterCount + 1;
  if (HasRoutes()) end += Routes->AreaSize(false);
  if (WithModemInit && ExtendedModemInit && ModemInitArea)
    end = std::max(end, ModemInitArea->ImageOffset + ModemInitArea->GetSize());
  if (WithSender && HasSender()) {
    end = std::max(end, Sender.FramesAddress + Sender.FramesLength);
    if (Sender.DecodeAlarms) end = std::max(end, Sender.AlarmTableAddress + 64 * Sender.AlarmRecordCount);
  }
  // AsduText is hex text, two digits to a byte, hence half its length.
  if (WithAsdu && !AsduText.empty()) end = std::max(end, AsduAddress + static_cast<int>(AsduText.size() / 2));
  if (WithBlockTable && MaxBlockTableIndex >= 0) end = std::max(end, BlockTableAddress + GetBlockTableSize());
  return end;
}

void TOkv33042LKEprom::SetModemInitAddress(int Address) {
  if (ModemInitArea)
    ModemInitArea->ImageOffset = Address;
  else
    ModemInitArea = std::make_unique<TModemInitialization>(Address);
}

int TOkv33042LKEprom::GetBlockTableSize() const { return MaxBlockTableIndex < 0 ? 0 : (MaxBlockTableIndex + 1) * 4; }

// Unused bases are passed over even if they still carry an index. With no table in use the answer
// is -1, the value GetBlockTableSize takes as an empty table.
int TOkv33042LKEprom::UsedBlockTableIndex() const {
  int last = -1;
  for (const TDatabaseDesc& d : Bases)
    if (d.DatabaseType != kBaseUnused && d.UseBlockTable) last = std::max(last, d.BlockTableIndex);
  return last;
}

// Two passes number the used bases first and the unused after them, both in their old order. With
// bases 0 and 2 in use out of the first three and the rest used, base 1 goes to the last slot.
std::array<int, kLKBaseCount> TOkv33042LKEprom::BaseSlots() const {
  std::array<int, kLKBaseCount> slots{};
  int next = 0;
  for (const bool used : {true, false})
    for (size_t b = 0; b < Bases.size(); ++b)
      if ((Bases[b].DatabaseType != kBaseUnused) == used) slots[b] = next++;
  return slots;
}

// Unused bases at the end are no gap; a used base behind an unused one is.
bool TOkv33042LKEprom::BasesPacked() const {
  bool gap = false;
  for (const TDatabaseDesc& d : Bases) {
    if (d.DatabaseType == kBaseUnused)
      gap = true;
    else if (gap)
      return false;
  }
  return true;
}

std::array<int, kLKBaseCount> TOkv33042LKEprom::PackBasesInUse() {
  const std::array<int, kLKBaseCount> slots = BaseSlots();
  // Copies of the four arrays are needed, as writing in place would overwrite entries that have
  // yet to move. A further array indexed by base number would have to move here too.
  const auto bases = Bases;
  const auto ranges = PollTimeRanges;
  const auto schedules = Sender.Schedules;
  const auto limits = Sender.AgeLimits;
  for (size_t b = 0; b < kLKBaseCount; ++b) {
    const auto s = static_cast<size_t>(slots[b]);
    Bases[s] = bases[b];
    PollTimeRanges[s] = ranges[b];
    Sender.Schedules[s] = schedules[b];
    Sender.AgeLimits[s] = limits[b];
  }
  // The selection follows its base to the new slot. The mapping is returned so that a caller can
  // renumber its own references.
  if (CurrentBase >= 0 && CurrentBase < kLKBaseCount) CurrentBase = slots[static_cast<size_t>(CurrentBase)];
  return slots;
}

// Uses the same slots as PackBasesInUse, so the text foretells what packing will do. Unused bases
// that shift are left out, and the verb appears in the first move alone.
std::string BaseMovesText(const TOkv33042LKEprom& Image) {
  const std::array<int, kLKBaseCount> slots = Image.BaseSlots();
  std::string text;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const int to = slots[static_cast<size_t>(b)];
    if (Image.Bases[static_cast<size_t>(b)].DatabaseType == kBaseUnused || to == b) continue;
    const std::string from = "база " + std::to_string(b + 1);
    const std::string into = "базой " + std::to_string(to + 1);
    text += text.empty() ? from + " станет " + into : ", " + from + " — " + into;
  }
  return text;
}

std::string BasesGapMessage(const TOkv33042LKEprom& Image) {
  if (Image.BasesPacked()) return {};
  return "Между используемыми базами есть неиспользуемая: регистратор хранит базы подряд, и при записи " +
         BaseMovesText(Image) + ". Подтвердите новые номера в настройке баз данных";
}

// One valid range switches the whole image to per-base poll times. The flag is derived, so this
// has to run after the ranges change.
void TOkv33042LKEprom::UpdatePerBasePollTimes() {
  PerBasePollTimes = std::any_of(PollTimeRanges.begin(), PollTimeRanges.end(), IsValidRange);
}

void TOkv33042LKEprom::SortPollTimes() {
  PollTimeCount = 0;
  auto& t = PollTimes;
  if (PerBasePollTimes) {
    // Sorts inside each range and leaves its bounds alone. Empty entries sink to the range's end:
    // 0.5, empty, 0.25 becomes 0.25, 0.5, empty. Equal times are kept, and PollTimeCount stays 0
    // because the ranges carry the counts.
    for (const TPollTimeRange& range : PollTimeRanges) {
      if (!IsValidRange(range) || range.Count < 2) continue;
      const int last = std::min(range.First + range.Count, kLKPollTimeCount);
      for (int k = range.First + 1; k < last; ++k) {
        if (t[static_cast<size_t>(k)] < 0) continue;
        for (int j = k; j > range.First; --j) {
          const TDateTime prev = t[static_cast<size_t>(j - 1)], cur = t[static_cast<size_t>(j)];
          if (!(cur <= prev || prev < 0)) break;
          std::swap(t[static_cast<size_t>(j - 1)], t[static_cast<size_t>(j)]);
        }
      }
    }
    return;
  }
  // An insertion sort that steps over empty entries: 0.5, empty, 0.25, 0.5 becomes 0.25, 0.5 and
  // two empties, with PollTimeCount 2. Entries below i are already sorted, so an equal time can
  // stand only directly before the insertion point.
  for (int i = 0; i < kLKPollTimeCount; ++i) {
    const TDateTime value = t[static_cast<size_t>(i)];
    if (value < 0) continue;
    int j = i;
    while (j > 0 && (t[static_cast<size_t>(j - 1)] > value || t[static_cast<size_t>(j - 1)] < 0)) --j;
    if (j > 0 && t[static_cast<size_t>(j - 1)] == value) {
      // A duplicate: it stays where it was, emptied.
      t[static_cast<size_t>(i)] = -1.0;
      continue;
    }
    std::rotate(t.begin() + j, t.begin() + i, t.begin() + i + 1);
    ++PollTimeCount;
  }
}

void TOkv33042LKEprom::DeleteBasePollTimes(int B) {
  if (!PerBasePollTimes || B < 0 || B >= kLKBaseCount) return;
  TPollTimeRange& range = PollTimeRanges[static_cast<size_t>(B)];
  if (!IsValidRange(range)) return;
  // First and length are clamped to the array, so a range that reaches past its end removes just
  // the entries that exist.
  const int first = std::min(range.First, kLKPollTimeCount);
  const int length = std::min(range.Count, kLKPollTimeCount - first);
  auto& t = PollTimes;
  for (int k = first; k + length < kLKPollTimeCount; ++k) t[static_cast<size_t>(k)] = t[static_cast<size_t>(k + length)];
  for (int k = kLKPollTimeCount - length; k < kLKPollTimeCount; ++k) t[static_cast<size_t>(k)] = -1.0;
  const int removedFirst = range.First;
  range.Count = 0;
  // Ranges behind the removed one follow their times: with ranges of 3 entries at 0 and 2 at 3,
  // deleting the first moves the second to 0. The flag is then derived anew, as no range may be
  // left.
  for (TPollTimeRange& other : PollTimeRanges)
    if (&other != &range && IsValidRange(other) && other.First > removedFirst) other.First -= length;
  UpdatePerBasePollTimes();
}

int TOkv33042LKEprom::GetPollTimeCount(int B) const {
  if (PerBasePollTimes) return B >= 0 && B < kLKBaseCount ? PollTimeRanges[static_cast<size_t>(B)].Count : 0;
  return PollTimeCount;
}

bool TOkv33042LKEprom::HasAdapterComments() const { return AdapterComments && !AdapterComments->empty(); }

std::string TOkv33042LKEprom::GetAdapterComment(int I) const {
  if (!AdapterComments || I < 0 || I >= static_cast<int>(AdapterComments->size())) return {};
  return (*AdapterComments)[static_cast<size_t>(I)];
}

bool TOkv33042LKEprom::SetAdapterComment(int I, const std::string& Text) {
  if (I < 0) return true;
  if (!AdapterComments) AdapterComments = std::make_unique<std::vector<std::string>>();
  if (I >= static_cast<int>(AdapterComments->size())) AdapterComments->resize(static_cast<size_t>(I) + 1);
  // A comment is one line of plain text wherever it goes: a project's line,
  // a key of a suite group's text (whose lines DC2 marks), a cell of a list.
  std::string& comment = (*AdapterComments)[static_cast<size_t>(I)];
  comment = PlainLine(Text);
  return comment == Text;
}

std::string AdapterCommentName(const TOkv33042LKEprom& Image, int I) {
  const std::string number = std::to_string(I + 1);
  if (I < static_cast<int>(Image.Adapters.size())) return "адаптер " + number;
  return "комментарий " + number + " (адаптера " + number + " в конфигурации нет, их " +
         std::to_string(Image.Adapters.size()) + ")";
}

void TFlattenedComments::Set(TOkv33042LKEprom& Image, int I, const std::string& Text) {
  if (!Image.SetAdapterComment(I, Text))
    said_.push_back(AdapterCommentName(Image, I) + " — " + PlainLineReplaced(Text));
}

std::string TFlattenedComments::Text() const {
  std::string text = "В комментариях заменены пробелами знаки, которых не может быть в строке: ";
  for (size_t i = 0; i < said_.size(); ++i) text += (i == 0 ? "" : ", ") + said_[i];
  return text + ".";
}

// Takes the first connect frame of the route's first variant that starts with ATD in upper or
// lower case. Frames are hex text and are decoded before the test.
std::string TOkv33042LKEprom::GetAdapterPhoneNumber(int A) const {
  const TOkv33042SeriesAdapter* adapter = GetSeriesAdapter(A);
  if (adapter == nullptr || !Routes || adapter->Route < 0 || adapter->Route >= Routes->Count()) return {};
  const auto& variants = Routes->Routes[static_cast<size_t>(adapter->Route)].Variants;
  if (variants.empty()) return {};
  for (int index : variants.front().Connect) {
    const TFrameStore* frame = Routes->Frames.GetFrame(index);
    if (frame == nullptr) continue;
    std::string command = HexToBytes(frame->Request);
    std::string upper = command;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (upper.rfind("ATD", 0) != 0) continue;
    std::string rest = command.substr(3);
    // The last byte closes the command and is dropped before the blanks are trimmed: "ATD 12 " and
    // a carriage return leave "12".
    if (!rest.empty()) rest.pop_back();
    const size_t from = rest.find_first_not_of(' ');
    if (from == std::string::npos) return {};
    const size_t to = rest.find_last_not_of(' ');
    return rest.substr(from, to - from + 1);
  }
  return {};
}

std::array<uint8_t, 2> TOkv33042LKEprom::EncodeDailyCorrection(int V) {
  // Quotient and remainder by 23 go out as signed bytes: 100 gives 4 and 8, -100 gives -4 and -8.
  V = std::clamp(V, -kMaxDailyCorrection, kMaxDailyCorrection);
  // C++ division truncates toward zero and the remainder keeps the sign.
  return {static_cast<uint8_t>(static_cast<int8_t>(V / 23)), static_cast<uint8_t>(static_cast<int8_t>(V % 23))};
}

int TOkv33042LKEprom::DecodeDailyCorrection(const std::array<uint8_t, 2>& Bytes) {
  // The casts bring the signs back: FC and F8 are -4 and -8, and -4 * 23 - 8 = -100.
  return static_cast<int8_t>(Bytes[0]) * 23 + static_cast<int8_t>(Bytes[1]);
}
