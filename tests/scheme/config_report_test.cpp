/*
 * Checks the printed configuration report piece by piece: bases, poll-time table, adapter bands,
 * controller band and scheme description. Most tests fill a TOkv33042LKXEprom by hand, pass it to
 * one of the report functions and compare the words a reader would see; fields are found by their
 * printed label, so a changed label fails as a missing field. The description tests work on real
 * files in a temporary folder instead, because the text is found through the name of the scheme
 * file. No state passes from one test to another.
 */
#include "scheme/config_report.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "adapters/ce6823_adapters.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/psc_adapters.h"
#include "adapters/set4tm_adapters.h"
#include "app/app_test_support.h"
#include "common/code_page.h"
#include "controller/user_interface.h"
#include "scheme/scheme_test_support.h"

using namespace scheme_test;

namespace {

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, which ignores using-directives and so
// would not see it in the unnamed namespace; that is why the namespace is closed before it and
// opened again after.
void PrintTo(const TReportField& F, std::ostream* Out) { *Out << F.Label << "=" << F.Value << (F.Greyed ? " (grey)" : ""); }

namespace {

// Replaces the whole mask, so bits set earlier do not survive. Bit b sits in byte b / 8 at
// position b % 8, lowest bit first: {0, 2, 5} gives 0x25 in byte 0. The index is not checked, so
// each bit must lie inside the mask.
void SetMaskBits(TDatabaseDesc& Base, std::initializer_list<int> Bits) {
  std::fill(Base.AdapterMask.begin(), Base.AdapterMask.end(), 0);
  for (int b : Bits) Base.AdapterMask[static_cast<size_t>(b / 8)] |= static_cast<uint8_t>(1u << (b % 8));
}

// The pointer leads into Fields and lives only as long as that vector, so do not keep one taken
// from a temporary. With a repeated label the first field wins.
const TReportField* Field(const std::vector<TReportField>& Fields, const std::string& Label) {
  for (const TReportField& f : Fields)
    if (f.Label == Label) return &f;
  return nullptr;
}

std::string Value(const std::vector<TReportField>& Fields, const std::string& Label) {
  const TReportField* f = Field(Fields, Label);
  return f ? f->Value : "<none>";
}

// Owns one fresh directory for its lifetime; the destructor removes it with everything written
// there, also when an assertion leaves the test early.
struct TTempFolder {
  TTempFolder() {
    // mkdtemp writes the chosen name over the X's, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/td-report-XXXXXX";
    Path = ::mkdtemp(pattern);
  }
  ~TTempFolder() { std::filesystem::remove_all(Path); }
  std::string Write(const std::string& Name, const std::string& Bytes) const {
    const std::string path = Path + "/" + Name;
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before its path is handed out.
    std::ofstream(path, std::ios::binary) << Bytes;
    return path;
  }
  std::string Path;
};

TEST(ConfigReport, BasesInUsePrintWithTheirFieldsAndMembers) {
  TOkv33042LKXEprom image;
  AddAdapter(image, {.Type = 3}).Attributes.Caption = "ПСЧ №1";
  AddAdapter(image, {.Type = 92}).Attributes.Caption = "второй";
  AddAdapter(image, {.Type = 92}).Attributes.Caption = "третий";
  TDatabaseDesc& b1 = image.Bases[0];
  b1.DatabaseType = kBasePeriodic;
  b1.MemoryKind = 1;
  b1.StartAddress = 0x1A2B;
  b1.BufferAddress = 0x12;
  // Unit and code are printed apart: unit 3 reads as the hour, while code 0 reads as "by the
  // table" and not as a number.
  b1.PeriodUnit = 3;
  b1.PeriodCode = 0;
  b1.MaxRecords = 1440;
  b1.RecordLength = 37;
  b1.FirstDateField = 3;
  b1.DateFieldCount = 3;
  // Bit 5 names no adapter of the list: it counts for nothing.
  SetMaskBits(b1, {0, 2, 5});
  image.Bases[2].DatabaseType = kBaseJournal;  // after an unused base 2, under its own number

  const std::vector<TReportBase> bases = ReportBases(image);
  // ASSERT and not EXPECT, since the lines below index both elements.
  ASSERT_EQ(bases.size(), 2u);
  EXPECT_EQ(bases[1].Number, 3);
  EXPECT_TRUE(bases[1].Journal);
  const TReportBase& b = bases[0];
  EXPECT_EQ(b.Number, 1);
  EXPECT_EQ(Value(b.Fields, "Тип:"), "Периодическая");
  EXPECT_EQ(Value(b.Fields, "Тип памяти:"), "Flash");
  // Start addresses are padded to six hex digits and buffer addresses to four, so 0x12 prints as
  // 0012.
  EXPECT_EQ(Value(b.Fields, "Начальный адрес (Hex):"), "001A2B");
  EXPECT_EQ(Value(b.Fields, "Адрес буфера (Hex):"), "0012");
  EXPECT_EQ(Value(b.Fields, "Базовый период:"), "час");
  EXPECT_EQ(Value(b.Fields, "Периодичность ведения :"), "(по таблице)");
  EXPECT_EQ(Value(b.Fields, "Количество записей :"), "1440");
  EXPECT_EQ(Value(b.Fields, "Размер записи:"), "37");
  // Three fields from number 3 on: 3, 4 and 5, that is hour, minutes and seconds.
  EXPECT_EQ(Value(b.Fields, "Заголовок базы:"), "час минуты секунды");
  EXPECT_EQ(b.AdapterCount.Value, "2");
  EXPECT_FALSE(b.AdapterCount.Greyed);
  // A mask bit is an index in the adapter list: bits 0 and 2 pick the first and third captions and
  // skip the second.
  EXPECT_EQ(b.Members, (std::vector<std::string>{"ПСЧ №1", "третий"}));
}

// One mask with bits 0 and 2 is read under every listed type. Periodic and on-change bases take it
// as adapters and print captions; alarm and archive bases take it as event numbers; a journal has
// no members even though the bits are set.
TEST(ConfigReport, MembersAreNamedByTheBaseType) {
  struct Case {
    uint8_t Type;
    std::vector<std::string> Members;
    bool Greyed;
  } cases[] = {
      {kBasePeriodic, {"A", "C"}, false},
      {kBaseOnChange, {"A", "C"}, false},
      {kBaseAlarm, {"Событие 0", "Событие 2"}, false},
      {kBaseArchive, {"Событие 0", "Событие 2"}, false},
      {kBaseJournal, {}, true},
  };
  for (const Case& c : cases) {
    // A uint8_t would be streamed as a character, so it is widened to show the type as a number.
    SCOPED_TRACE(int{c.Type});
    TOkv33042LKXEprom image;
    for (const char* name : {"A", "B", "C"}) AddAdapter(image, {}).Attributes.Caption = name;
    image.Bases[0].DatabaseType = c.Type;
    SetMaskBits(image.Bases[0], {0, 2});
    // Held by value: at(0) refers into a temporary vector that is gone after this statement.
    const TReportBase b = ReportBases(image).at(0);
    EXPECT_EQ(b.Journal, c.Type == kBaseJournal);
    EXPECT_EQ(b.Members, c.Members);
    EXPECT_EQ(b.AdapterCount.Greyed, c.Greyed);
    EXPECT_EQ(b.AdapterCount.Value, c.Greyed ? "" : "2");
  }
}

// Date fields are numbered 0 (year) to 5 (seconds), and a run past the last is cut: first 4 with
// count 5 would reach field 8 but prints only 4 and 5. Each word but the last carries its own
// trailing space, so a run ending at the day ends in a space.
TEST(ConfigReport, HeaderWordsFollowTheDateFields) {
  struct Case {
    int First, Count;
    const char* Words;
  } cases[] = {
      {0, 6, "год месяц день час минуты секунды"},
      {3, 3, "час минуты секунды"},
      {0, 3, "год месяц день "},
      {4, 5, "минуты секунды"},
      {2, 0, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(BaseHeaderWords(c.First, c.Count), c.Words) << c.First << "," << c.Count;
}

TEST(ConfigReport, SevenPollMomentsMakeThreeLinesTheLastHoldingOnlyTheSeventh) {
  TOkv33042LKXEprom image;
  // Times are fractions of a day: 9:30 is 570 / 1440. The added 1e-9 day, under a tenth of a
  // millisecond, keeps a quotient rounded slightly low from falling into the second before.
  for (int i = 0; i < 7; ++i) image.PollTimes[static_cast<size_t>(i)] = (9 * 60 + 30 + i) / 1440.0 + 1e-9;
  image.PollTimes[3] = -1.0;  // an emptied entry inside the table
  image.PollTimeCount = 7;
  const std::vector<TPollLine> lines = PollTableLines(image);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], (TPollLine{"1", "9:30:00", "2", "9:31:00", "3", "9:32:00"}));
  // The emptied entry keeps its number and its place and prints dashes; the later ones are not
  // moved up, so the seventh still reads 9:36:00 under 7.
  EXPECT_EQ(lines[1][0], "4");
  EXPECT_EQ(lines[1][1], "-----");
  EXPECT_EQ(lines[2], (TPollLine{"7", "9:36:00", "", "", "", ""}));

  // The count alone decides what is printed; the moments themselves are still in PollTimes here.
  image.PollTimeCount = 0;
  EXPECT_TRUE(PollTableLines(image).empty());
}

TEST(ConfigReport, AdapterBandLinkSettingsAndHowItIsConnected) {
  TOkv33042LKXEprom image;
  // This reference is read again after two more adapters are added. The image's list holds
  // pointers to adapters, so its growth does not move them.
  TOkv33042SeriesAdapter& direct = AddAdapter(image, {.Type = 92, .Channel = 7});
  // The settings are stored as codes and the report has to translate them: speed 5 is 9600, format
  // 2 is 8E1, interface 1 is RS232, and a timeout of 20 prints as 1000 ms, 50 ms to a unit.
  direct.Speed = 5;
  direct.FrameFormat = 2;
  direct.Timeout = 20;
  direct.Retries = 4;
  direct.InterfaceKind = 1;
  direct.SetClockSync(true);
  // A gateway number makes the connection "through a modem", and the same number is printed as the
  // modem address; the direct adapter above shows 0 there.
  AddAdapter(image, {.Type = 92, .Channel = 6, .Gateway = 5});
  AddAdapter(image, {.Type = 17}).NetAddr = 3;

  // Adapters are asked for by index from 0 but printed with numbers from 1.
  const TReportAdapter a = ReportAdapter(image, 0, true);
  EXPECT_EQ(a.Number, "1");
  EXPECT_EQ(a.Channel, "на канале Основной канал");
  EXPECT_EQ(a.Type, direct.Caption());
  EXPECT_EQ(Value(a.Fields, "Скорость связи"), "9600");
  EXPECT_EQ(Value(a.Fields, "Протокол"), "8E1");
  EXPECT_EQ(Value(a.Fields, "Адрес модема"), "0");
  EXPECT_EQ(Value(a.Fields, "Коррекция часов"), "включена");
  EXPECT_EQ(Value(a.Fields, "подключен"), "непосредственно");
  EXPECT_EQ(Value(a.Fields, "Таймаут (мс)"), "1000");
  EXPECT_EQ(Value(a.Fields, "Число попыток"), "4");
  EXPECT_EQ(Value(a.Fields, "Интерфейс"), "RS232");
  // Stops the test before the next line could dereference a null pointer.
  ASSERT_NE(Field(a.Fields, "Глубина архива"), nullptr);
  EXPECT_TRUE(Field(a.Fields, "Глубина архива")->Greyed);

  const TReportAdapter gateway = ReportAdapter(image, 1, true);
  EXPECT_EQ(gateway.Channel, "на канале Дополнительный канал");
  EXPECT_EQ(Value(gateway.Fields, "подключен"), "через модем");
  EXPECT_EQ(Value(gateway.Fields, "Адрес модема"), "5");
  EXPECT_EQ(Value(gateway.Fields, "Коррекция часов"), "выключена");
  EXPECT_EQ(Value(ReportAdapter(image, 2, true).Fields, "подключен"), "через модем-контроллер");
}

TEST(ConfigReport, FamilyBandsMaskEveryPassword) {
  TOkv33042LKXEprom image;
  // The cast on a reference throws std::bad_cast when the type code yields an adapter of another
  // class, which fails the test at once.
  auto& psc = dynamic_cast<TPSC3_4Adapter&>(AddAdapter(image, {.Type = 3}));
  psc.SetNetNumber(42);
  ASSERT_TRUE(psc.SetPassword("ab1cd"));
  auto& ce = dynamic_cast<TC6823Adapter&>(AddAdapter(image, {.Type = 14}));
  ASSERT_TRUE(ce.SetSerialNumber("0123456"));
  ASSERT_TRUE(ce.SetPassword("777777"));
  auto& set = dynamic_cast<TSET2BaseAdapter&>(AddAdapter(image, {.Type = 10}));
  // Six Cyrillic letters take twelve bytes in UTF-8, yet the band below shows six stars: the mask
  // counts characters, not bytes.
  ASSERT_TRUE(set.SetPassword("Пароль"));
  set.SetProtocol(true);
  auto& ro = dynamic_cast<TRO1&>(AddAdapter(image, {.Type = 20}));
  ro.SetBufferAddress(0xBEEF);
  AddAdapter(image, {.Type = 92});

  const std::vector<TReportField> pscBand = ReportAdapter(image, 0, true).FamilyFields;
  // Whole vectors are compared, so an extra field or a changed order fails too, not only a
  // password shown in clear.
  EXPECT_EQ(pscBand, (std::vector<TReportField>{{"Сетевой номер", "42"}, {"Пароль группы", "*****"}}));
  const std::vector<TReportField> ceBand = ReportAdapter(image, 1, true).FamilyFields;
  EXPECT_EQ(ceBand, (std::vector<TReportField>{{"Серийный номер", "0123456"}, {"Пароль", "******"}}));
  const std::vector<TReportField> setBand = ReportAdapter(image, 2, true).FamilyFields;
  EXPECT_EQ(setBand, (std::vector<TReportField>{{"Пароль группы", "******"}, {"Протокол", "CRC"}}));
  EXPECT_EQ(ReportAdapter(image, 3, true).FamilyFields, (std::vector<TReportField>{{"Адрес буфера", "BEEF"}}));
  EXPECT_TRUE(ReportAdapter(image, 4, true).FamilyFields.empty());
}

TEST(ConfigReport, StoredParametersOnlyWhenSelectedAndAsked) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 3});
  // Starts from an empty selection, so that only the parameters ticked below can appear.
  a.ClearSelection();
  EXPECT_TRUE(ReportAdapter(image, 0, true).Parameters.empty());
  // Index 2 is written below, so there must be at least three parameters.
  ASSERT_GE(a.ParamCount, 3);
  a.Parameters[0].Selected = 1;
  a.Parameters[2].Selected = 1;
  EXPECT_EQ(ReportAdapter(image, 0, true).Parameters,
            (std::vector<std::string>{a.Parameters[0].Name, a.Parameters[2].Name}));
  // Parameters 0 and 2 are still selected; the last argument alone leaves them out.
  EXPECT_TRUE(ReportAdapter(image, 0, false).Parameters.empty());
}

TEST(ConfigReport, PrintOptionsChooseTheControllerAndAdapterBands) {
  TOkv33042LKXEprom image;
  image.SerialNumber = 1234;
  image.NetAddress = 5;
  image.Channel1Format = 2;
  image.Channel1Protocol = 1;
  image.Channel1Speed = 5;
  image.ImageCrc = 0x0A1B2C3D;
  image.Bases[0].DatabaseType = kBaseJournal;
  image.PollTimes[0] = 0.5 + 1e-9;
  image.PollTimeCount = 1;
  AddAdapter(image, {});

  TReportOptions options;
  options.PersonName = "Иванов";
  // The whole part counts days and the fraction is the time of day: 0.75 * 24 = 18 hours.
  options.Now = 45000.75;  // 15.03.2023 18:00:00
  const TConfigReport all = BuildConfigReport(image, options);
  EXPECT_EQ(all.Date, "15.03.2023");
  EXPECT_EQ(all.Time, "18:00:00");
  // The CRC of the image as it stands, not the one of the text last parsed.
  char crc[9];
  // Eight hex digits and the terminating zero fill the nine bytes of the buffer exactly.
  std::snprintf(crc, sizeof crc, "%08X", UsedImageCrc(image));
  EXPECT_EQ(all.Crc, crc);
  EXPECT_NE(all.Crc, "0A1B2C3D");
  EXPECT_TRUE(all.ControllerBand);
  EXPECT_EQ(Value(all.Controller, "Серийный номер"), "1234");
  EXPECT_EQ(Value(all.Controller, "Сетевой номер"), "5");
  EXPECT_EQ(Value(all.Controller, "Формат байта"), "8E1");
  EXPECT_EQ(Value(all.Controller, "Протокол связи"), "BIN");
  EXPECT_EQ(Value(all.Controller, "Рабочая скорость (бод)"), "9600");
  EXPECT_EQ(all.Adapters.size(), 1u);
  EXPECT_EQ(all.Engineer, "Иванов");
  // BuildConfigReport leaves the placeholder in the scheme file line; LoadSchemeDescription is
  // what puts a file name there.
  EXPECT_EQ(all.SchemeFile, kNoSchemeFile);

  // The same image is reported again with two options off, so any difference comes from the
  // options.
  options.PrintBaseConfig = false;
  options.PrintScheme = false;
  const TConfigReport bare = BuildConfigReport(image, options);
  EXPECT_FALSE(bare.ControllerBand);
  EXPECT_TRUE(bare.Controller.empty());
  EXPECT_FALSE(bare.SchemeBand);
  EXPECT_TRUE(bare.Adapters.empty());
  // Bases and the poll table whatever the options.
  EXPECT_EQ(bare.Bases.size(), 1u);
  EXPECT_EQ(bare.PollLines.size(), 1u);
}

TEST(ConfigReport, DescriptionsAreReadAsOemUnlessMarked) {
  const TTempFolder folder;
  // The map holds a dummy byte: the description is found from the map's name, and the upper-case
  // extension must lead to utf.txt as well.
  const std::string utfMap = folder.Write("utf.MAP", "x");
  folder.Write("utf.txt", std::string(kUtf8Mark) + "первая\nвторая");
  const std::string bare = folder.Write("bare.map", "x");

  // Only the extension of the last path component is replaced; the dot in the folder name b.c
  // stays.
  EXPECT_EQ(DescriptionFileName("/a/b.c/scheme.map"), "/a/b.c/scheme.txt");
  EXPECT_EQ(ReadSchemeDescription(utfMap), (std::vector<std::string>{"первая", "вторая"}));
  // There is no bare.txt, and that is reported as nullopt, apart from a description that was found
  // and read.
  EXPECT_EQ(ReadSchemeDescription(bare), std::nullopt);

  TConfigReport report;
  LoadSchemeDescription(report, utfMap);
  EXPECT_EQ(report.SchemeFile, "Файл схемы: utf.MAP");
  // The report's band has one element more than ReadSchemeDescription returned for the same file.
  EXPECT_EQ(report.Description, (std::vector<std::string>{"первая", "вторая", ""}));
  // The report is used a second time on purpose: the earlier description has to be replaced, not
  // added to.
  LoadSchemeDescription(report, bare);
  EXPECT_EQ(report.SchemeFile, "Файл схемы: bare.map");
  EXPECT_EQ(report.Description, (std::vector<std::string>{kNoDescription}));
  TConfigReport none;
  LoadSchemeDescription(none, "");
  EXPECT_EQ(none.SchemeFile, kNoSchemeFile);
  EXPECT_EQ(none.Description, (std::vector<std::string>{kNoDescription}));
}

// Descriptions in the OEM code page, whose bytes may happen to be valid
// UTF-8 too: the chooser and the report's band read each as written, and
// nobody is asked; UTF-8 only after the mark.
TEST(ConfigReport, EveryDescriptionReadsAsWritten) {
  struct TRow {
    const char* Name;
    bool Marked;  // UTF-8 after the mark
    std::vector<std::string> Lines;
  };
  const TRow rows[] = {
      {"OEM 866 that is valid UTF-8", false, {"тип 3; ток 10; шов 7; сад 2; чай 5", "сок 1, сом 4, сон 6"}},
      {"OEM 866 Cyrillic", false, {"Подстанция №5", "ввод 2"}},
      {"UTF-8 with the mark and «м²»", true, {"Подстанция №5", "площадь 5 м²"}},
  };
  // Lives across all rows and records what is shown to the user, so one check after the loop
  // covers every read.
  apptest::TRecordingUi ui;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    // A new folder for each row, so no scheme.txt is left over from the row before.
    const TTempFolder folder;
    // Lines end in CR LF, and the expected lines have neither character, so the reader must strip
    // both.
    const std::string text = row.Lines[0] + "\r\n" + row.Lines[1] + "\r\n";
    const std::string map = folder.Write("scheme.map", "x");
    // The conversion must be exact for its result to be dereferenced. Code page 866 has no
    // superscript two, so the row with «м²» can only be written as marked UTF-8.
    folder.Write("scheme.txt", row.Marked ? std::string(kUtf8Mark) + text : *FromUtf8Exact(text, CodePage::Oem866));
    EXPECT_EQ(ReadSchemeDescription(map), row.Lines);
    TConfigReport report;
    LoadSchemeDescription(report, map);
    EXPECT_EQ(report.Description, (std::vector<std::string>{row.Lines[0], row.Lines[1], ""}));
  }
  EXPECT_TRUE(ui.Shown.empty());
  // Proves the premise of the first row: its OEM bytes really pass as UTF-8, so a reader that
  // guessed by validity would have got it wrong.
  EXPECT_TRUE(IsValidUtf8(*FromUtf8Exact(rows[0].Lines[0], CodePage::Oem866)));
}

TEST(ConfigReport, ChooserLineShowsCaptionAndChannelCode) {
  TOkv33042LKXEprom image;
  TOkv33042SeriesAdapter& a = AddAdapter(image, {.Type = 92, .Channel = 7});
  // The chooser prints the bare channel code 7, where the report's adapter band spells the channel
  // out in words.
  EXPECT_EQ(SchemeAdapterLine(a), a.Caption() + " (7)");
}

}  // namespace
