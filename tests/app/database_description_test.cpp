// The base description file: field lines of every base type in 61 columns of
// OEM 866 text followed by base, offset and size code; and the one-line
// description of a base.
#include <gtest/gtest.h>

#include <filesystem>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_test_support.h"
#include "app/database_description.h"
#include "common/code_page.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// A golden line: the name in OEM 866 padded to 61 columns, then the numbers as written.
std::string L(const std::string& name, const std::string& numbers) {
  std::string text = FromUtf8(name, CodePage::Oem866);
  text.resize(61, ' ');
  return text + numbers;
}

TAdapterParameter Parameter(const std::string& name, uint8_t size, uint8_t encoding, bool selected) {
  TAdapterParameter p;
  p.Name = name;
  p.Size = size;
  p.Encoding = encoding;
  p.Selected = selected ? 1 : 0;
  return p;
}

void AddAdapter(TOkv33042LKXEprom& eprom, const std::string& caption, std::vector<TAdapterParameter> parameters) {
  auto adapter = CreateAdapterOfType(1, &eprom);
  adapter->Attributes.Caption = caption;
  adapter->ParamCount = static_cast<int>(parameters.size());
  for (size_t i = 0; i < parameters.size(); ++i) adapter->Parameters[i] = parameters[i];
  eprom.Adapters.push_back(std::move(adapter));
}

TDatabaseDesc Base(uint8_t type, int first, int count, int adapters, std::initializer_list<int> members) {
  TDatabaseDesc d;
  d.DatabaseType = type;
  d.FirstDateField = static_cast<uint8_t>(first);
  d.DateFieldCount = static_cast<uint8_t>(count);
  d.MaxAdapters = adapters;
  d.AdapterMask.assign(kLKXBaseMaskBytes, 0);
  for (int a : members) d.AdapterMask[static_cast<size_t>(a / 8)] |= static_cast<uint8_t>(1 << (a % 8));
  return d;
}

TEST(DatabaseDescription, GoldenLinesOfEveryBaseType) {
  TOkv33042LKXEprom eprom;
  AddAdapter(eprom, "Меркурий 230",
             {Parameter("Энергия A+", 4, 1, true), Parameter("Мощность/сумма", 3, 2, true),
              Parameter("Не выбран", 2, 1, false)});
  AddAdapter(eprom, std::string(70, 'x'), {Parameter("P", 1, 1, true)});
  AddAdapter(eprom, "Счётчик/вода", {Parameter("V", 2, 0, true)});
  eprom.Bases[0] = Base(kBasePeriodic, 0, 5, 9, {0, 2});
  eprom.Bases[1] = Base(kBasePeriodic, 0, 0, 8, {});
  eprom.Bases[2] = Base(kBaseAlarm, 0, 6, 8, {});
  eprom.Bases[2].OperandLength = 4;
  eprom.Bases[3] = Base(kBaseJournal, 3, 5, 0, {});
  eprom.Bases[4] = Base(kBaseArchive, 1, 3, 3, {0, 2});
  eprom.Bases[5] = Base(kBaseOnChange, 0, 0, 0, {1});
  eprom.Bases[6] = Base(kBaseUnused, 0, 6, 9, {0, 1, 2});

  const std::vector<std::string> expected = {
      L("A0/Year", "0    0  1"), L("A0/Month", "0    1  1"), L("A0/Day", "0    2  1"), L("A0/Hour", "0    3  1"),
      L("A0/Min", "0    4  1"), L("A0/StatusOKV", "0    5 41"),
      // 9 adapters: two bytes of receive flags.
      L("A0/RxFlags0", "0    6 41"), L("A0/RxFlags1", "0    7 41"),
      L("A0/A0/Меркурий_230/Энергия_A+", "0    8 44"), L("A0/A0/Меркурий_230/Мощность_сумма", "0    C 83"),
      L("A0/A2/Счётчик_вода/V", "0    F  2"), L("A0/CS", "0   11 41"),
      // 8 adapters: one.
      L("A1/StatusOKV", "1    0 41"), L("A1/RxFlags0", "1    1 41"), L("A1/CS", "1    2 41"),
      L("B2/Year", "2    0  1"), L("B2/Month", "2    1  1"), L("B2/Day", "2    2  1"), L("B2/Hour", "2    3  1"),
      L("B2/Min", "2    4  1"), L("B2/Sec", "2    5  1"), L("B2/AlarmCode", "2    6 42"),
      L("B2/CurrentStatus", "2    8 41"), L("B2/CurrentDefine", "2    9 41"), L("B2/Value", "2    A 84"),
      L("B2/CS", "2    E 41"),
      L("C3/Hour", "3    0  1"), L("C3/Min", "3    1  1"), L("C3/Event_code", "3    2 41"),
      L("C3/Param_1", "3    3 41"), L("C3/Param_2", "3    4 41"), L("C3/Param_3", "3    5 41"),
      L("C3/Param_4", "3    6 41"), L("C3/Param_5", "3    7 41"), L("C3/Param_6", "3    8 41"),
      L("C3/Param_7", "3    9 41"), L("C3/Param_8", "3    A 41"), L("C3/CS", "3    B 41"),
      // Archive: offsets start again for every adapter.
      L("D4/A0/Month", "4    0  1"), L("D4/A0/Day", "4    1  1"), L("D4/A0/Меркурий_230/Энергия_A+", "4    2 44"),
      L("D4/A0/Меркурий_230/Мощность_сумма", "4    6 83"), L("D4/A0/CS", "4    9 41"),
      L("D4/A2/Month", "4    0  1"), L("D4/A2/Day", "4    1  1"), L("D4/A2/Счётчик_вода/V", "4    2  2"),
      L("D4/A2/CS", "4    4 41"),
      // No adapters counted: no receive flags; a long name is cut at column 61.
      L("E5/StatusOKV", "5    0 41"), L("E5/A1/" + std::string(55, 'x'), "5    1 41"), L("E5/CS", "5    2 41"),
  };
  const std::vector<std::string> lines = BuildDatabaseDescription(eprom);
  ASSERT_EQ(lines.size(), expected.size());
  for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i], expected[i]) << "line " << i;
  // OEM 866 bytes: "М" is 0x8C; every line has its numbers from column 62 on.
  EXPECT_EQ(lines[8].substr(6, 1), "\x8C");
  for (const std::string& line : lines) EXPECT_EQ(line.size(), 61u + 9u) << line;

  apptest::TTempDir dir;
  const std::string file = dir.File("bases.bas");
  ASSERT_TRUE(SaveDatabaseDescription(eprom, file));
  const std::string text = apptest::Read(file);
  EXPECT_EQ(text.substr(0, lines[0].size() + 2), lines[0] + "\r\n");
  EXPECT_EQ(text.size(), lines.size() * (61 + 9 + 2));
}

// The configuration numbers its bases as the controller keeps them, and the
// analysis program reads each by that number: every base's fields restart.
TEST(DatabaseDescription, BasesAreNumberedAsTheControllerKeepsThem) {
  TOkv33042LKXEprom eprom;
  eprom.Bases[0] = Base(kBaseJournal, 5, 6, 0, {});
  eprom.Bases[1] = Base(kBaseJournal, 5, 6, 0, {});
  const std::vector<std::string> lines = BuildDatabaseDescription(eprom);
  ASSERT_EQ(lines.size(), 22u);
  EXPECT_EQ(lines[0], L("C0/Sec", "0    0  1"));
  EXPECT_EQ(lines[10], L("C0/CS", "0    A 41"));
  EXPECT_EQ(lines[11], L("C1/Sec", "1    0  1"));
}

// With an unused base between bases in use the controller would keep them
// under other numbers than the file names: the file is not made, and the
// refusal names the gap as the write and the save do.
TEST(DatabaseDescription, AGapBetweenTheBasesIsNamedAndNoFileIsMade) {
  TOkv33042LKXEprom eprom;
  eprom.Bases[0] = Base(kBaseJournal, 5, 6, 0, {});
  eprom.Bases[2] = Base(kBaseJournal, 5, 6, 0, {});
  const std::string gap = BasesGapMessage(eprom);
  EXPECT_EQ(gap,
            "Между используемыми базами есть неиспользуемая: регистратор хранит базы подряд, и при записи база 3 "
            "станет базой 2. Подтвердите новые номера в настройке баз данных");
  EXPECT_EQ(DatabaseDescriptionRefusal(eprom), gap);
  apptest::TTempDir dir;
  const std::string file = dir.File("bases.bas");
  const FileResult result = SaveDatabaseDescription(eprom, file);
  EXPECT_FALSE(result);
  EXPECT_EQ(result.error, gap);
  EXPECT_FALSE(std::filesystem::exists(file));

  eprom.PackBasesInUse();
  EXPECT_EQ(DatabaseDescriptionRefusal(eprom), "");
  EXPECT_TRUE(SaveDatabaseDescription(eprom, file));
}

TEST(DatabaseDescription, DescribeDatabase) {
  struct Row {
    uint8_t Type;
    int Polls;
    uint8_t Unit;
    int Flags;
    const char* Text;
  };
  const Row rows[] = {
      {kBasePeriodic, 0, 3, 3, "Периодическая, опрос из ПАС, записей: 1000"},
      {kBasePeriodic, 128, 3, 1, "Периодическая, опрос по таблице"},
      {kBasePeriodic, 4, 3, 0, "Периодическая, период: час, опросов: 4"},
      {kBasePeriodic, 4, 3, 1, "Периодическая, период: час, опросов: 4, адаптеров: 5"},
      {kBasePeriodic, 4, 3, 3, "Периодическая, период: час, опросов: 4, адаптеров: 5, записей: 1000"},
      {kBaseArchive, 1, 2, 3, "Архивная, период: сутки, опросов: 1, адаптеров: 5"},
      {kBaseOnChange, 2, 4, 0, "По изменению, период: минута, опросов: 2"},
      {kBaseAlarm, 4, 3, 3, "Аварийная, записей: 1000"},
      {kBaseJournal, 4, 3, 1, "Журнал"},
      {kBaseUnused, 4, 3, 0, "Не используется"},
      {kBasePeriodic, 5, 9, 0, "Периодическая, период: , опросов: 5"},
  };
  for (const Row& row : rows) {
    TDatabaseDesc d;
    d.DatabaseType = row.Type;
    d.PeriodCode = static_cast<uint8_t>(row.Polls);
    d.PeriodUnit = row.Unit;
    // The second of two bases of 5 adapters each: its highest position is
    // 10, the count it names 5.
    d.MaxAdapters = 10;
    d.AdapterMask[0] = 0xE0;
    d.AdapterMask[1] = 0x03;
    d.MaxRecords = 1000;
    EXPECT_EQ(DescribeDatabase(d, row.Flags), row.Text);
  }
}

}  // namespace
