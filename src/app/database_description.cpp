/*
 * Walks the bases of a controller image and turns the layout of their records into fixed-column
 * text lines. Describe gives each base a fresh writer, whose running offset makes the order of the
 * Field calls the record layout itself. That one walk serves both the file text and the question
 * about characters, so the two cannot disagree on names. Saving asks for the refusal first and
 * builds the text only when there is none. DescribeDatabase stands apart and words a single base
 * descriptor for display.
 */
#include "app/database_description.h"

#include <bit>

#include <array>
#include <cstdio>
#include <string_view>
#include <utility>

#include "adapters/custom_adapter.h"
#include "common/code_page.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

constexpr std::array<std::string_view, 5> kPeriodNames = {"год", "месяц", "сутки", "час", "минута"};
constexpr std::array<std::string_view, 6> kTimeFieldNames = {"Year", "Month", "Day", "Hour", "Min", "Sec"};

std::string Replace(std::string text, char from, char to) {
  for (char& c : text)
    if (c == from) c = to;
  return text;
}

class TDescriptionWriter {
 public:
  // The type letter is counted on from "@", so type 1 gives "A" and type 2 gives "B"; base 3 of
  // type 1 starts its names with "A3/".
  TDescriptionWriter(int base, uint8_t type) : base_(base), prefix_(1, static_cast<char>('@' + type)) {
    prefix_ += std::to_string(base) + "/";
  }

  void Field(const std::string& name, int size, int encoding) {
    const std::string field = prefix_ + Replace(name, ' ', '_');
    // Checked on the UTF-8 text before conversion, since afterwards a replaced character could not
    // be told from a real "?".
    if (std::string c = FirstCharacterOutside(field, CodePage::Oem866); !c.empty())
      Outside.push_back(field + ": знак «" + c + "»");
    std::string text = FromUtf8(field, CodePage::Oem866);
    // Cut and padded only after conversion: in OEM 866 a Cyrillic letter is one byte, in UTF-8
    // two, and the numbers would lose their column.
    text.resize(kDescriptionNameColumns, ' ');
    char numbers[48];
    // Encoding sits above the low six bits, which hold sizes up to 63. Size 2 with encoding 2
    // gives 2 + 128 = 130, printed as 82; size 1 with encoding 1 gives 65, printed as 41.
    std::snprintf(numbers, sizeof numbers, "%d %4X %2X", base_, static_cast<unsigned>(offset_),
                  static_cast<unsigned>(size + 64 * (encoding & 3)));
    Lines.push_back(text + numbers);
    offset_ += size;
  }
  void Restart() { offset_ = 0; }
  void TimeFields(const TDatabaseDesc& desc, const std::string& namePrefix) {
    // DateFieldCount acts as the end index, not as a number of fields: from 1 to 6 gives Month to
    // Sec, five fields. An index past Sec is named by its number.
    for (int k = desc.FirstDateField; k < desc.DateFieldCount; ++k)
      Field(namePrefix + (k < 6 ? std::string(kTimeFieldNames[static_cast<size_t>(k)]) : std::to_string(k)), 1, 0);
  }
  // Every selected parameter of adapter A, named after the adapter and the parameter.
  void Parameters(const TOkv33042LKEprom& eprom, int a) {
    const auto* adapter = dynamic_cast<const TParametersAdapter*>(eprom.GetAdapter(a));
    // An empty slot or an adapter of another class adds no field and leaves the offset where it
    // was.
    if (adapter == nullptr) return;
    // The slash separates the parts of a field name, so one inside a caption or parameter name
    // becomes "_".
    const std::string head = "A" + std::to_string(a) + "/" + Replace(adapter->Caption(), '/', '_') + "/";
    for (int p = 0; p < adapter->ParamCount && p < kMaxAdapterParameters; ++p) {
      const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(p)];
      // An unselected parameter takes no room: the next selected one follows directly at the
      // current offset.
      if (parameter.Selected == 0) continue;
      Field(head + Replace(parameter.Name, '/', '_'), parameter.Size, parameter.Encoding);
    }
  }

  std::vector<std::string> Lines;
  // The field names OEM 866 cannot hold whole, each with its first such character.
  std::vector<std::string> Outside;

 private:
  int base_;
  std::string prefix_;
  int offset_ = 0;
};

// One bit per adapter, rounded up to whole bytes: 8 adapters take 1 byte, 9 take 2.
int Bytes(int adapters) { return adapters > 0 ? (adapters + 7) / 8 : 0; }

}  // namespace

std::string PeriodName(int Unit) {
  return Unit >= 0 && Unit < static_cast<int>(kPeriodNames.size()) ? std::string(kPeriodNames[static_cast<size_t>(Unit)])
                                                                  : std::string();
}

namespace {

std::vector<std::string> Describe(const TOkv33042LKEprom& Eprom, std::vector<std::string>* Outside) {
  std::vector<std::string> lines;
  for (int b = 0; b < kLKBaseCount; ++b) {
    const TDatabaseDesc& desc = Eprom.Bases[static_cast<size_t>(b)];
    TDescriptionWriter w(b, desc.DatabaseType);
    switch (desc.DatabaseType) {
      case kBasePeriodic:
      case kBaseOnChange:
        w.TimeFields(desc, "");
        w.Field("StatusOKV", 1, 1);
        for (int k = 0; k < Bytes(desc.MaxAdapters); ++k) w.Field("RxFlags" + std::to_string(k), 1, 1);
        // Adapters go in index order after the flag bytes; changing this order would shift every
        // later offset.
        for (int a = 0; a < static_cast<int>(Eprom.Adapters.size()); ++a)
          if (Eprom.IsAdapterInBase(a, b)) w.Parameters(Eprom, a);
        w.Field("CS", 1, 1);
        break;
      case kBaseAlarm:
        w.TimeFields(desc, "");
        w.Field("AlarmCode", 2, 1);
        if (const int c = Bytes(desc.MaxAdapters); c > 0) {
          w.Field("CurrentStatus", c, 1);
          w.Field("CurrentDefine", c, 1);
        }
        if (desc.OperandLength > 0) w.Field("Value", desc.OperandLength, 2);
        w.Field("CS", 1, 1);
        break;
      case kBaseJournal:
        w.TimeFields(desc, "");
        w.Field("Event code", 1, 1);
        for (int k = 1; k <= 8; ++k) w.Field("Param " + std::to_string(k), 1, 1);
        w.Field("CS", 1, 1);
        break;
      case kBaseArchive:
        for (int a = 0; a < static_cast<int>(Eprom.Adapters.size()); ++a) {
          if (!Eprom.IsAdapterInBase(a, b)) continue;
          const std::string head = "A" + std::to_string(a) + "/";
          // In this base type each adapter has a record of its own, with its own time fields and
          // CS, so offsets start again from 0.
          w.Restart();
          w.TimeFields(desc, head);
          w.Parameters(Eprom, a);
          w.Field(head + "CS", 1, 1);
        }
        break;
      // A base of any other type adds no lines, but the bases after it keep their own numbers.
      default:
        break;
    }
    lines.insert(lines.end(), w.Lines.begin(), w.Lines.end());
    if (Outside != nullptr) Outside->insert(Outside->end(), w.Outside.begin(), w.Outside.end());
  }
  return lines;
}

}  // namespace

std::vector<std::string> BuildDatabaseDescription(const TOkv33042LKEprom& Eprom) { return Describe(Eprom, nullptr); }

std::string DatabaseDescriptionQuestion(const TOkv33042LKEprom& Eprom) {
  std::vector<std::string> outside;
  // Run only for the names it collects; the lines are dropped.
  Describe(Eprom, &outside);
  if (outside.empty()) return {};
  constexpr size_t kShown = 10;
  std::string text = "В кодировке OEM 866, в которой записывается файл описания баз, нет знаков этих имён полей:";
  for (size_t i = 0; i < outside.size() && i < kShown; ++i) text += "\r" + outside[i];
  // With 12 such names, ten are listed and the remaining 2 are given as a number.
  if (outside.size() > kShown) text += "\rи ещё " + std::to_string(outside.size() - kShown);
  return text + "\rВ файле на месте каждого такого знака будет «?». Записать файл?";
}

std::string DatabaseDescriptionText(const TOkv33042LKEprom& Eprom) {
  std::string text;
  for (const std::string& line : BuildDatabaseDescription(Eprom)) text += line + "\r\n";
  return text;
}

std::string DatabaseDescriptionRefusal(const TOkv33042LKEprom& Eprom) { return BasesGapMessage(Eprom); }

FileResult SaveDatabaseDescription(const TOkv33042LKEprom& Eprom, const std::string& FileName) {
  if (std::string refusal = DatabaseDescriptionRefusal(Eprom); !refusal.empty()) return {false, std::move(refusal)};
  return WriteFileAtomic(FileName, DatabaseDescriptionText(Eprom));
}

std::string DescribeDatabase(const TDatabaseDesc& Desc, int Flags) {
  std::string text = BaseTypeName(Desc.DatabaseType);
  if (Desc.DatabaseType == kBasePeriodic || Desc.DatabaseType == kBaseArchive || Desc.DatabaseType == kBaseOnChange) {
    const int polls = Desc.PeriodCode;
    std::string detail;
    // 0 and 128 are special codes, for which neither period nor adapter count is given, whatever
    // the flags. Any other value is itself the number of polls.
    if (polls == 0) {
      detail = "опрос из ПАС";
    } else if (polls == 128) {
      detail = "опрос по таблице";
    } else {
      detail = "период: " + PeriodName(Desc.PeriodUnit) + ", опросов: " + std::to_string(polls);
      // The adapters the base holds, not the highest position among them.
      if (Flags & kDescribeAdapterCount) {
        int count = 0;
        // Counts the set bits over the whole mask: bytes 05 and 01 give 3 adapters.
        for (const uint8_t byte : Desc.AdapterMask) count += std::popcount(byte);
        detail += ", адаптеров: " + std::to_string(count);
      }
    }
    text += ", " + detail;
  }
  // An archive base never shows a record count, even when the flag asks for it.
  if ((Flags & kDescribeRecordCount) && Desc.DatabaseType != kBaseArchive)
    text += ", записей: " + std::to_string(Desc.MaxRecords);
  return text;
}
