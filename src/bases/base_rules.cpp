/*
 * Edits base descriptors in a private copy of an image so that fields depending on each other
 * change together. TBaseRules holds the copy, the number of the shown base and the state of the
 * date list, which is kept apart from the descriptor until UpdateRecordSize writes it there. A
 * date click or a type change runs through UpdateRecordSize, which derives the date range, the
 * highest adapter and the record length. Bases refer to block table entries by index, so entries
 * are added and removed only together with those indexes. The source image stays unchanged; the
 * result is read from Image().
 */
#include "bases/base_rules.h"

#include <algorithm>

#include "bases/layouts.h"
#include "bases/memory_charts.h"
#include "editions/okv33042_lk.h"

namespace {

constexpr std::array<int, 5> kPeriodicLimits = {12, 30, 24, 60, 60};  // per year .. minute
constexpr int kOtherModesLimit = 255;

TDatabaseDesc& DescOf(TOkv33042LKEprom& Image, int B) { return Image.Bases[static_cast<size_t>(B)]; }

bool ValidBase(int B) { return B >= 0 && B < kLKBaseCount; }

// 1 + the highest set bit of the mask at or below byte FromByte, 0 when none.
int HighestMember(const std::vector<uint8_t>& Mask, int FromByte) {
  // Walks down from FromByte, cut to the mask's size, and skips zero bytes, so the bit search
  // below surely finds a set bit and ends.
  for (int k = std::min(FromByte, static_cast<int>(Mask.size()) - 1); k >= 0; --k) {
    const uint8_t byte = Mask[static_cast<size_t>(k)];
    if (byte == 0) continue;
    int bit = 7;
    while ((byte >> bit & 1) == 0) --bit;
    // With adapter 10 as the highest member, k is 1 and bit is 2: 8 + 2 + 1 = 11, the form
    // MaxAdapters uses.
    return 8 * k + bit + 1;
  }
  return 0;
}

}  // namespace

void AppendBlockTableEntry(TOkv33042LKEprom& Image, int B) {
  if (!ValidBase(B)) return;
  // Entries the indexes name but the table lacks are stored as zeros anyway;
  // filling them keeps every other base on its own entry. Entries past the
  // last one a base names belong to no base: the new one comes right behind.
  Image.BlockTable.resize(static_cast<size_t>(Image.UsedBlockTableIndex() + 1));
  // If entry 2 is the last one named, the table has just been cut or filled to 3 entries and the
  // new one gets index 3, which also becomes MaxBlockTableIndex.
  Image.BlockTable.emplace_back();
  TDatabaseDesc& desc = DescOf(Image, B);
  desc.UseBlockTable = true;
  desc.BlockTableIndex = static_cast<int>(Image.BlockTable.size()) - 1;
  Image.MaxBlockTableIndex = desc.BlockTableIndex;
}

void RemoveBlockTableEntry(TOkv33042LKEprom& Image, int B) {
  if (!ValidBase(B)) return;
  TDatabaseDesc& desc = DescOf(Image, B);
  // Saved before the descriptor is cleared, as the steps below still need it. Clearing comes first
  // so that B no longer counts as a user of the entry when the table's end is worked out.
  const int removed = desc.BlockTableIndex;
  desc.UseBlockTable = false;
  desc.BlockTableIndex = -1;
  // An entry another base in use still names stays as it is.
  const auto usedByOther = [&](int Index) {
    // Unused bases are passed over: an index left in one neither keeps an entry alive nor gets
    // moved.
    for (int b = 0; b < kLKBaseCount; ++b) {
      const TDatabaseDesc& other = DescOf(Image, b);
      if (b != B && other.DatabaseType != kBaseUnused && other.UseBlockTable && other.BlockTableIndex == Index)
        return true;
    }
    return false;
  };
  if (removed >= 0 && removed < static_cast<int>(Image.BlockTable.size()) && !usedByOther(removed)) {
    // Erasing entry 1 of 0, 1, 2 moves entry 2 to place 1, so a base that named 2 must name 1
    // afterwards. Without the loop below it would point at a foreign entry or past the end.
    Image.BlockTable.erase(Image.BlockTable.begin() + removed);
    for (int b = 0; b < kLKBaseCount; ++b) {
      TDatabaseDesc& other = DescOf(Image, b);
      if (b != B && other.DatabaseType != kBaseUnused && other.UseBlockTable && other.BlockTableIndex > removed)
        --other.BlockTableIndex;
    }
  }
  // The table ends at the last entry a base in use names.
  Image.MaxBlockTableIndex = Image.UsedBlockTableIndex();
  // The smaller size is taken so that this can only shorten the table, never add entries.
  Image.BlockTable.resize(std::min(Image.BlockTable.size(), static_cast<size_t>(Image.MaxBlockTableIndex + 1)));
}

std::string UnkeptEventCodesText(const TOkv33042LKEprom& Image) {
  const int kept = std::min(Image.EventCodeCount(), kEventCodes);
  std::string text;
  for (int b = 0; b < kLKBaseCount; ++b) {
    if (Image.Bases[static_cast<size_t>(b)].DatabaseType != kBaseAlarm) continue;
    // Alarm bases use the adapter mask for event codes, hence the IsAdapterInBase test on a code.
    for (int code = kept; code < kEventCodes; ++code) {
      if (!Image.IsAdapterInBase(code, b)) continue;
      const std::string n = std::to_string(b + 1);
      const std::string c = std::to_string(code);
      text += (text.empty() ? "" : "\n") + ("База " + n + ": событие " + c +
                                          " регистратор не хранит, он хранит события 0.." + std::to_string(kept - 1) +
                                          ". Снимите отметку события " + c + " в списке событий базы " + n);
      // One line per base: only its lowest unkept code is named, and a further one shows up once
      // that is cleared.
      break;
    }
  }
  return text;
}

std::unique_ptr<TOkv33042LKEprom> CopyOfImage(const TOkv33042LKEprom& Image) {
  std::unique_ptr<TCustomEprom> made = Image.Create();
  std::unique_ptr<TOkv33042LKEprom> copy;
  if (auto* lk = dynamic_cast<TOkv33042LKEprom*>(made.get())) {
    // Ownership is released only after the cast has succeeded, so exactly one pointer owns the
    // object. If Create gives another kind of image, made frees it and a plain TOkv33042LKEprom
    // takes its place.
    made.release();
    copy.reset(lk);
  } else {
    copy = std::make_unique<TOkv33042LKEprom>();
  }
  copy->Assign(Image);
  return copy;
}

bool SameBaseSettings(const TOkv33042LKEprom& A, const TOkv33042LKEprom& B) {
  return A.Bases == B.Bases && A.ProgramDesc == B.ProgramDesc && A.PollTimes == B.PollTimes &&
         A.PerBasePollTimes == B.PerBasePollTimes && A.PollTimeRanges == B.PollTimeRanges &&
         A.BlockTable == B.BlockTable && A.MaxBlockTableIndex == B.MaxBlockTableIndex &&
         A.BlockTableAddress == B.BlockTableAddress;
}

TBaseRules::TBaseRules(const TOkv33042LKEprom& Source) : image_(CopyOfImage(Source)) {
  // Until a used base is shown the list offers the full format, year..second.
  dateChecked_.fill(true);
  dateEnabled_.fill(false);
  dateEnabled_[kDateFields - 1] = true;
  SelectBase(0);
}

void TBaseRules::SelectBase(int B) {
  if (!ValidBase(B)) return;
  base_ = B;
  // An unused base leaves the date list as the previously shown base had it; SetBaseType then
  // takes the dates from that list.
  if (Desc().DatabaseType != kBaseUnused) LoadDateList();
  // Showing a base can already change its descriptor: even with both switches off, MaxAdapters is
  // recomputed for adapter bases and a record that is too short is raised to the minimum.
  UpdateRecordSize(false, false);
}

void TBaseRules::LoadDateList() {
  const TDatabaseDesc& d = Desc();
  const int first = d.FirstDateField;
  const int end = first + d.DateFieldCount;
  // First 0 and count 4 check fields 0 to 3, of which only 3 can be clicked off, and leave 4 and 5
  // unchecked but clickable. Fields before the first one are shown checked and greyed.
  for (int i = 0; i < kDateFields; ++i) {
    const auto k = static_cast<size_t>(i);
    if (i < first) {
      dateChecked_[k] = true;
      dateEnabled_[k] = false;
    } else if (i < end) {
      dateChecked_[k] = true;
      dateEnabled_[k] = i == end - 1;
    } else {
      dateChecked_[k] = false;
      dateEnabled_[k] = true;
    }
  }
}

void TBaseRules::ClickDateField(int Field) {
  if (!InRange(Field) || Field == 0 || !dateEnabled_[static_cast<size_t>(Field)]) return;
  // The toggle may leave a hole, which the steps below close. With 0 to 3 checked, a click on 5
  // makes 5 the last field, so 4 is checked too and 1 to 4 are greyed. A click on 3 instead makes
  // 2 the last field, and 2 becomes clickable.
  dateChecked_[static_cast<size_t>(Field)] = !dateChecked_[static_cast<size_t>(Field)];
  int last = 0;
  for (int i = kDateFields - 1; i > 0; --i)
    if (dateChecked_[static_cast<size_t>(i)]) {
      last = i;
      break;
    }
  dateEnabled_[0] = false;
  for (int i = 1; i < kDateFields; ++i) {
    const auto k = static_cast<size_t>(i);
    if (i < last) {
      dateChecked_[k] = true;
      dateEnabled_[k] = false;
    } else {
      dateEnabled_[k] = true;
    }
  }
  UpdateRecordSize(true, true);
}

int TBaseRules::ItemCount() const {
  switch (Desc().DatabaseType) {
    case kBasePeriodic:
    case kBaseArchive:
    case kBaseOnChange:
      return image_->TAdaptersEprom::AdapterCount();
    case kBaseAlarm:
      return std::min(image_->EventCodeCount(), kEventCodes);
    default:
      return 0;
  }
}

// The date range and MaxAdapters are stored before the image is asked for the minimum, so that the
// answer can rest on the new values. The record length comes last because it depends on that
// minimum.
void TBaseRules::UpdateRecordSize(bool Dates, bool Size) {
  TDatabaseDesc& d = Desc();
  if (Dates) {
    int first = 0;
    while (first < kDateFields && !dateChecked_[static_cast<size_t>(first)]) ++first;
    // With nothing checked, first falls back to 0 here and last to 5 below, which gives the full
    // six fields.
    if (first == kDateFields) first = 0;
    int last = kDateFields - 1;
    while (last > first && !dateChecked_[static_cast<size_t>(last)]) --last;
    if (!dateChecked_[static_cast<size_t>(last)]) last = kDateFields - 1;
    d.FirstDateField = static_cast<uint8_t>(first);
    d.DateFieldCount = static_cast<uint8_t>(last - first + 1);
  }
  const uint8_t type = d.DatabaseType;
  // Alarm bases are left out: in this class their MaxAdapters is kept by SetMaskBit and reset by a
  // type change.
  if (type == kBaseArchive || type == kBasePeriodic || type == kBaseOnChange) {
    // The highest adapter of the list in the mask; 0 for an empty mask, not
    // a value left from the mask before a type change.
    int highest = 0;
    for (int i = 0; i < ItemCount(); ++i)
      if (ItemChecked(i)) highest = i + 1;
    d.MaxAdapters = highest;
  }
  // An unused or archive base keeps the previous minimum: its records are not
  // of one length.
  if (type != kBaseUnused && type != kBaseArchive) minRecordSize_ = image_->GetBaseMinRecordSize(base_);
  if (type == kBaseJournal) {
    d.RecordLength = minRecordSize_;
    return;
  }
  if (type == kBaseArchive) {
    d.RecordLength = 1;
    return;
  }
  // A record shorter than its minimum (an image read so) is never kept: the
  // field shows the minimum, and the base keeps what the field shows.
  if (Size || (type != kBaseUnused && d.RecordLength < minRecordSize_)) d.RecordLength = minRecordSize_;
}

// Changes only the mask and MaxAdapters. The record length does not follow until UpdateRecordSize
// runs.
void TBaseRules::SetMaskBit(int Item, bool Checked) {
  TDatabaseDesc& d = Desc();
  if (Item < 0 || Item / 8 >= static_cast<int>(d.AdapterMask.size())) return;
  if (Checked && d.DatabaseType == kBaseAlarm && Item >= ItemCount()) return;
  uint8_t& byte = d.AdapterMask[static_cast<size_t>(Item / 8)];
  const auto bit = static_cast<uint8_t>(1u << (Item % 8));
  if (Checked) {
    byte = static_cast<uint8_t>(byte | bit);
    d.MaxAdapters = std::max(d.MaxAdapters, Item + 1);
  } else {
    byte = static_cast<uint8_t>(byte & ~bit);
    // Only losing the highest member calls for a search. With members 2 and 10, clearing 10 leaves
    // byte 1 empty, the search goes on to byte 0 and MaxAdapters falls from 11 to 3. No higher
    // byte can hold a member, so the search starts at the item's own byte.
    if (Item == d.MaxAdapters - 1) d.MaxAdapters = HighestMember(d.AdapterMask, Item / 8);
  }
}

void TBaseRules::SetBaseDefaults() {
  // A base still holding a block-table entry gives it back first, so no other
  // base's index is left pointing past the table.
  if (Desc().UseBlockTable) RemoveBlockTableEntry(*image_, base_);
  TDatabaseDesc& d = Desc();
  // Under SetBaseType these are partly starting values: UpdateRecordSize rewrites the date range
  // and record length, and PlaceTakenBase moves the addresses where it finds room. Type, mask,
  // period unit and priority are not touched here.
  d.DateFieldCount = 6;
  d.BufferAddress = 0x1000;
  d.StartAddress = 0x1800;
  d.PeriodCode = 1;
  d.RecordLength = 1;
  d.MaxRecords = 1;
  d.UseBlockTable = false;
  d.BlockTableIndex = -1;
}

void TBaseRules::SetBaseType(int Type) {
  if (Type < kBaseUnused || Type > kBaseOnChange || Type == Desc().DatabaseType) return;
  const uint8_t old = Desc().DatabaseType;
  if (old == kBaseUnused) SetBaseDefaults();
  TDatabaseDesc& d = Desc();
  // The test needs the old type and the period code as they were, so it comes before the new type
  // is stored.
  if ((old == kBasePeriodic || old == kBaseOnChange) && d.PeriodCode == kPollByTable && Type == kBaseUnused)
    image_->DeleteBasePollTimes(base_);
  d.DatabaseType = static_cast<uint8_t>(Type);
  if (Type == kBaseArchive) d.MaxRecords = 1;
  // The same bits stand for adapters in one type and event codes in another, so a mask must not
  // outlive the type it was made for.
  std::fill(d.AdapterMask.begin(), d.AdapterMask.end(), uint8_t{0});
  d.MaxAdapters = 0;
  UpdateRecordSize(true, true);
  // Runs last, when the type and record length that the search for free memory may depend on are
  // already set.
  if (old == kBaseUnused) PlaceTakenBase();
}

// A search that returns a negative number leaves its address as it was.
void TBaseRules::PlaceTakenBase() {
  // The defaults' buffer lies on the system area and their start may lie on
  // any area: a base taken into use goes where its memory is free.
  if (const int64_t buffer = FreeBufferStart(*image_, base_); buffer >= 0)
    Desc().BufferAddress = static_cast<int>(buffer);
  // In RAM a page behind the buffers, so that a record that grows leaves
  // its buffer clear of the base.
  int64_t from = LowestBaseStart(*image_, Desc().MemoryKind);
  // Rounds up to the next 0x100 boundary: 0x1234 becomes 0x1300, while 0x1300 stays.
  if (Desc().MemoryKind == kMemRam) from = (from + 0xFF) / 0x100 * 0x100;
  if (const int64_t start = FreeBaseStart(*image_, base_, from); start >= 0) Desc().StartAddress = static_cast<int>(start);
}

void TBaseRules::Confirm() {
  const std::array<int, kLKBaseCount> numbers = image_->PackBasesInUse();
  // Packing may give the shown base another number. Without this step base_ would point at a
  // different base's descriptor.
  base_ = numbers[static_cast<size_t>(base_)];
}

// The mode is not stored apart but read from PeriodCode. Periodic counts set by this class lie in
// 1..60, so they never meet 0 or 0x80, the codes of the other two modes.
TScheduleMode TBaseRules::ScheduleMode() const {
  const uint8_t period = Desc().PeriodCode;
  if (period == 0) return TScheduleMode::Paas;
  if (period == kPollByTable) return TScheduleMode::Table;
  return TScheduleMode::Periodic;
}

bool TBaseRules::PaasModeAllowed() const {
  const uint8_t type = Desc().DatabaseType;
  return type == kBasePeriodic || type == kBaseArchive || type == kBaseOnChange;
}

void TBaseRules::SetScheduleMode(TScheduleMode Mode, int PeriodValue, bool ByUser) {
  if (Mode == TScheduleMode::Paas && !PaasModeAllowed()) return;
  TDatabaseDesc& d = Desc();
  // Has to come before the switch, which overwrites the code that shows the base was in table
  // mode.
  if (ByUser && Mode != TScheduleMode::Table && d.PeriodCode == kPollByTable) image_->DeleteBasePollTimes(base_);
  switch (Mode) {
    case TScheduleMode::Periodic: {
      // A unit beyond the table, as an image might hold, takes the last limit instead of reading
      // past the array. With unit 2, a value of 40 is cut to 24 below.
      const int limit = kPeriodicLimits[std::min<size_t>(d.PeriodUnit, kPeriodicLimits.size() - 1)];
      d.PeriodCode = static_cast<uint8_t>(std::clamp(PeriodValue, 1, limit));
      break;
    }
    case TScheduleMode::Table:
      // Table mode offers units 0 to 3 only, so unit 4 moves to 3.
      if (d.PeriodUnit == 4) d.PeriodUnit = 3;
      d.PeriodCode = kPollByTable;
      break;
    case TScheduleMode::Paas:
      d.PeriodCode = 0;
      break;
  }
}

int TBaseRules::PeriodLimit() const {
  if (ScheduleMode() != TScheduleMode::Periodic) return kOtherModesLimit;
  return kPeriodicLimits[std::min<size_t>(Desc().PeriodUnit, kPeriodicLimits.size() - 1)];
}

int TBaseRules::ShownPeriod() const {
  switch (ScheduleMode()) {
    case TScheduleMode::Table:
      return image_->GetPollTimeCount(base_);
    case TScheduleMode::Paas:
      return 1;
    default:
      // The top bit is masked off, so a stored code of 0x85 shows as 5.
      return Desc().PeriodCode & 0x7F;
  }
}

// Outside periodic mode nothing is stored: 300 comes back as 255 and PeriodCode, which holds the
// mode, stays intact.
int TBaseRules::SetPeriod(int Value) {
  const int value = std::clamp(Value, 1, PeriodLimit());
  if (ScheduleMode() == TScheduleMode::Periodic) Desc().PeriodCode = static_cast<uint8_t>(value);
  return value;
}

void TBaseRules::SetPeriodUnit(int Unit) {
  if (Unit < 0 || Unit >= UnitCount()) return;
  TDatabaseDesc& d = Desc();
  d.PeriodUnit = static_cast<uint8_t>(Unit);
  // The limit is read after the new unit is stored. Going from unit 1 to unit 2 lowers a period of
  // 30 to 24.
  if (ScheduleMode() == TScheduleMode::Periodic && d.PeriodCode > PeriodLimit())
    d.PeriodCode = static_cast<uint8_t>(PeriodLimit());
}

bool TBaseRules::PriorityEditable() const {
  const uint8_t type = Desc().DatabaseType;
  return type == kBasePeriodic || type == kBaseAlarm || type == kBaseOnChange;
}

void TBaseRules::SetPriority(int Priority) {
  if (PriorityEditable()) Desc().Priority = Priority != 0 ? 1 : 0;
}

void TBaseRules::SetBlockByPeriod(bool On) {
  if (!On)
    Desc().BlockPeriod = 0;
  else if (Desc().DatabaseType == kBaseArchive)
    Desc().BlockPeriod = 3;  // "день"
}

void TBaseRules::SetBlockPeriodIndex(int Index) {
  // The stored value is the index plus one, since 0 means no blocking: index 2 is stored as 3, the
  // same "день" that SetBlockByPeriod sets.
  if (Desc().DatabaseType == kBaseArchive && Index >= 0 && Index <= 3) Desc().BlockPeriod = Index + 1;
}

bool TBaseRules::BlockTableAllowed() const {
  const uint8_t type = Desc().DatabaseType;
  return type != kBaseUnused && type != kBaseJournal;
}

void TBaseRules::SetBlockByTable(bool On) {
  // Keeps a base from taking a second entry while it still holds one, which would lose the index
  // of the first.
  if (On == Desc().UseBlockTable) return;
  if (On) {
    if (BlockTableAllowed()) AppendBlockTableEntry(*image_, base_);
  } else {
    RemoveBlockTableEntry(*image_, base_);
  }
}
