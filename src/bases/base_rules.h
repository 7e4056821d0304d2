#pragma once
// The rules that keep an archive base descriptor consistent while the base
// settings dialog edits it: the date format, the minimum record size, the
// adapter or event mask and its highest member, the defaults of a base taken
// into use, the type change, the schedule modes and period limits, priority,
// blocking by period and the base's entry in the image's block table.
//
// The model owns the dialog's working copy of the image and knows which base
// is shown; the dialog calls one method per user action and fills its controls
// from the descriptor and the getters below. Nothing here shows a window.
#include <array>
#include <memory>

#include "editions/okv33042_lk_eprom.h"

inline constexpr int kDateFields = 6;         // "год" .. "секунда"
inline constexpr uint8_t kPollByTable = 0x80;  // Period: by the poll-moment table
inline constexpr int kEventCodes = 256;       // the codes an event may have; an edition keeps fewer

enum class TScheduleMode {
  Periodic,  // "периодически:", Period = polls per unit
  Table,     // "по таблице", Period = 0x80
  Paas,      // "запуск из ПАС или вручную", Period = 0
};

// Block table upkeep on an image: base B takes a new entry behind the last one
// a base names (AppendBlockTableEntry), or gives its entry back, the entries
// behind it and the indexes that name them moving down by one, unless another
// base in use shares that entry (RemoveBlockTableEntry). Either way the table
// then ends at the last entry a base in use names, MaxBlockTableIndex with it.
void AppendBlockTableEntry(TOkv33042LKEprom& Image, int B);
void RemoveBlockTableEntry(TOkv33042LKEprom& Image, int B);

// "" when every alarm base in use marks only event codes the edition keeps;
// else, for each base that marks one it cannot keep, a line naming the base
// and the code ("База 3: событие 255 ..."), as the base settings say it.
std::string UnkeptEventCodesText(const TOkv33042LKEprom& Image);

// A copy of Image of its own edition.
std::unique_ptr<TOkv33042LKEprom> CopyOfImage(const TOkv33042LKEprom& Image);

// Whether A and B hold the same base settings: the descriptors, the poll
// moments and their ranges, the block table and what the placement moves
// beside the bases (the analysis program's registers and counters).
bool SameBaseSettings(const TOkv33042LKEprom& A, const TOkv33042LKEprom& B);

class TBaseRules {
 public:
  // Works on a copy of Source of Source's own edition; shows base 1.
  explicit TBaseRules(const TOkv33042LKEprom& Source);

  TOkv33042LKEprom& Image() { return *image_; }
  const TOkv33042LKEprom& Image() const { return *image_; }
  int Base() const { return base_; }
  TDatabaseDesc& Desc() { return image_->Bases[static_cast<size_t>(base_)]; }
  const TDatabaseDesc& Desc() const { return image_->Bases[static_cast<size_t>(base_)]; }

  // Another tab: the date list follows a used base, the minimum is recomputed
  // with neither switch (a journal base's record size still follows it).
  void SelectBase(int B);

  // The minimum record size of the shown base, as last computed.
  int MinRecordSize() const { return minRecordSize_; }
  // Dates: the date fields come from the date list; Size: RecordLength takes
  // the minimum. A journal base always takes it, an archive base always 1,
  // and no other base keeps a record shorter than it.
  void UpdateRecordSize(bool Dates, bool Size);

  // The date list: checked and enabled state of "год" .. "секунда".
  bool DateChecked(int Field) const { return InRange(Field) && dateChecked_[static_cast<size_t>(Field)]; }
  bool DateEnabled(int Field) const { return InRange(Field) && dateEnabled_[static_cast<size_t>(Field)]; }
  // A click on a date field: the format stays a run from its first field,
  // only its last field can be taken off, a later field extends it; then the
  // record size follows. Year and greyed fields do not change.
  void ClickDateField(int Field);

  // The list of the shown base: its adapters (periodic, archive, on change)
  // or the event codes the edition keeps (alarm); empty for other types.
  int ItemCount() const;
  bool ItemChecked(int Item) const { return image_->IsAdapterInBase(Item, base_); }
  // Sets or clears the item's mask bit; MaxAdapters stays the highest member + 1.
  // An event code the edition does not keep can be cleared, never set.
  void SetMaskBit(int Item, bool Checked);

  // The defaults of a base that leaves "Не используется".
  void SetBaseDefaults();
  // A new type: defaults for a base taken into use, its buffer and start
  // then placed where its memory is free (FreeBufferStart, FreeBaseStart),
  // the poll moments of a table-mode base that goes out of use dropped, an
  // empty mask, the record size recomputed from the date list.
  void SetBaseType(int Type);

  TScheduleMode ScheduleMode() const;
  // "запуск из ПАС или вручную" is offered for periodic, archive and on-change bases.
  bool PaasModeAllowed() const;
  // PeriodValue: what the period field shows (periodic mode takes it, within
  // its limits). ByUser: leaving table mode drops the base's poll moments.
  void SetScheduleMode(TScheduleMode Mode, int PeriodValue, bool ByUser);
  // The units offered: four in table mode (no minutes), five otherwise.
  int UnitCount() const { return ScheduleMode() == TScheduleMode::Table ? 4 : 5; }
  // Polls per unit at most: 12, 30, 24, 60, 60 per year .. minute in periodic
  // mode, 255 in the other modes.
  int PeriodLimit() const;
  // What the period field shows: the polls, the table's moment count or 1.
  int ShownPeriod() const;
  // The value within 1..PeriodLimit(); in periodic mode it becomes Period.
  int SetPeriod(int Value);
  // Another unit (minutes are refused in table mode); a period above the
  // unit's limit is lowered to it.
  void SetPeriodUnit(int Unit);

  // Priority is edited for periodic, alarm and on-change bases; the others
  // show "низкий" and keep theirs.
  bool PriorityEditable() const;
  int ShownPriority() const { return PriorityEditable() ? Desc().Priority : 0; }
  void SetPriority(int Priority);

  // Blocking by period, archive bases: on blocks by "день"; Index 0..3 picks
  // "год" .. "час"; off clears it for any base.
  void SetBlockByPeriod(bool On);
  void SetBlockPeriodIndex(int Index);

  // Time blocking by the block table (not for unused and journal bases, which
  // can only lose it): on appends an entry for the base, off removes it.
  bool BlockTableAllowed() const;
  void SetBlockByTable(bool On);

  // "Подтвердить": the bases in use are packed (PackBasesInUse) and the shown
  // base follows its base. What that does to their numbers, in words ("база
  // 3 станет базой 2"), "" when nothing moves.
  std::string PendingMoves() const { return BaseMovesText(*image_); }
  void Confirm();

 private:
  static bool InRange(int Field) { return Field >= 0 && Field < kDateFields; }
  void LoadDateList();
  void PlaceTakenBase();

  std::unique_ptr<TOkv33042LKEprom> image_;
  int base_ = 0;
  int minRecordSize_ = 0;
  std::array<bool, kDateFields> dateChecked_{};
  std::array<bool, kDateFields> dateEnabled_{};
};
