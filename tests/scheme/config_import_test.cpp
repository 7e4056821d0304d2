#include "scheme/config_import.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "adapters/at_wmbus_adapters.h"
#include "app/app_test_support.h"
#include "app/project_file.h"
#include "common/code_page.h"
#include "controller/user_interface.h"
#include "common/file_io.h"
#include "controller/value_codec.h"
#include "editions/adapter_timeouts.h"
#include "editions/lkx_image_generator.h"
#include "editions/lk_image_generator.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lkx.h"
#include "scheme/scheme_test_support.h"

using namespace scheme_test;
using apptest::TTempDir;

namespace {

const std::string kData = std::string(TD_SOURCE_DIR) + "/tests/scheme/data/";

std::vector<int> SelectedRows(const TOkv33042SeriesAdapter& A) {
  std::vector<int> rows;
  for (int i = 0; i < A.ParamCount; ++i)
    if (A.Parameters[static_cast<size_t>(i)].Selected != 0) rows.push_back(i);
  return rows;
}

void Fill(TOkv33042LKXEprom& Image, int Count) {
  for (int i = 0; i < Count; ++i) AddAdapter(Image, {.Type = 92});
}

// ---------------------------------------------------------------- task files

TEST(ConfigImport, TaskFileLinesFollowTheConcentratorInForce) {
  struct Case {
    const char* Name;
    std::string Text;
    std::vector<TPlcTaskMeter> Meters;
  };
  const Case cases[] = {
      {"numbers count the meter lines with an address, NUM where it is a number",
       "PLC_II_CONCENTRATOR;ADDR=ff\nMAILBOX;ADDR=1;PROTOCOL=M-230;NUM=9\nMAILBOX;ADDR=x;PROTOCOL=M-230\n"
       "MAILBOX;ADDR=2;PROTOCOL=M-300\nMAILBOX;ADDR=3;PROTOCOL=M-200;NUM=n\n",
       {{255, 1, 9, "M-230", 2}, {255, 2, 2, "M-300", 4}, {255, 3, 3, "M-200", 5}}},
      {"a concentrator that is not hexadecimal hides its lines, a LOG among them too",
       "PLC_II_CONCENTRATOR;ADDR=10\nMAILBOX;ADDR=1;PROTOCOL=M-200\nPLC_II_CONCENTRATOR;ADDR=XZ\n"
       "MAILBOX;ADDR=2;PROTOCOL=M-200\nLOG\nPLC_II_CONCENTRATOR;ADDR=20\nMAILBOX;ADDR=3;PROTOCOL=M-200\n",
       {{16, 1, 1, "M-200", 2}, {32, 3, 2, "M-200", 7}}},
      {"a concentrator line without ADDR keeps the one in force",
       "PLC_II_CONCENTRATOR;ADDR=10\nPLC_II_CONCENTRATOR;NAME=x\nMAILBOX;ADDR=1;PROTOCOL=M-200\n",
       {{16, 1, 1, "M-200", 3}}},
      {"before a valid concentrator LOG and INTERFACE end nothing, and meters are not meters",
       "LOG\nINTERFACE=1\nMAILBOX;ADDR=1;PROTOCOL=M-200\nPLC_II_CONCENTRATOR;ADDR=$1A\r\nMAILBOX;ADDR=2;PROTOCOL=M-200\r\n"
       "INTERFACE;PORT=2\rMAILBOX;ADDR=3;PROTOCOL=M-200\r",
       {{26, 2, 1, "M-200", 5}}},
      {"addresses wider than their fields are not addresses",
       "PLC_II_CONCENTRATOR;ADDR=10000\nMAILBOX;ADDR=1;PROTOCOL=M-200\nPLC_II_CONCENTRATOR;ADDR=FFFF\n"
       "MAILBOX;ADDR=100000000;PROTOCOL=M-200\nMAILBOX;ADDR=99999999;PROTOCOL=M-200\nMAILBOX;ADDR=-1;PROTOCOL=M-200\n",
       {{0xFFFF, 99999999, 1, "M-200", 5}}},
      {"blanks separate fields unless quoted; names are read without case",
       "PLC_II_CONCENTRATOR NAME=\"ADDR=77 LOG\" addr=2\nMAILBOX Addr=4 PROTOCOL=M-230 NAME=\"a b\"\n",
       {{2, 4, 1, "M-230", 2}}},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadPlcTaskText(c.Text), c.Meters) << c.Name;
}

// A task file written in lower case, or with blanks around "=", imports its
// meters; every line that gives none is named with its reason, in file
// order, where such lines were left out without a word.
TEST(ConfigImport, EveryTaskLineNotTakenIsNamed) {
  const std::string task =
      "mailbox;addr=9;protocol=m-230\n"                // 1: before any concentrator
      "plc_ii_concentrator;addr=1a\n"                  // 2
      "mailbox;addr=5;protocol=m-230\n"                // 3: taken
      "MAILBOX;ADDR=6;PROTOCOL= M-230\n"               // 4: taken
      "MAILBOX ADDR = 7 PROTOCOL = m-200\n"            // 5: taken
      "MAILBOX;ADDR=123456789;PROTOCOL=M-230\n"        // 6: nine digits
      "MAILBOX;ADDR=8;PROTOCOL=M-300\n"                // 7: a kind not imported
      "PLC_II_CONCENTRATOR;ADDR=10000\n"               // 8: past 16 bits
      "MAILBOX;ADDR=10;PROTOCOL=M-230\n"               // 9
      "MAILBOX;ADDR=11;PROTOCOL=M-230\n"               // 10
      "PLC_II_CONCENTRATOR;ADDR=2\n"                   // 11
      "MAILBOX;PROTOCOL=M-230\n"                       // 12: no address
      "MAILBOX;ADDR=12;PROTOCOL=\"M-230\"\n"            // 13: taken, a value in double quotes
      "MAILBOX ADDR=\"13\" PROTOCOL=\"m-200\"\n";         // 14: taken
  TOkv33042LKXEprom image;
  std::vector<std::string> notes;
  EXPECT_EQ(ImportPlcTaskText(image, task, {}, &notes), TImportStatus::Done);
  ASSERT_EQ(image.Adapters.size(), 5u);
  EXPECT_EQ(image.GetSeriesAdapter(0)->TypeCode(), 25);
  EXPECT_EQ(image.GetSeriesAdapter(2)->TypeCode(), 13);
  EXPECT_EQ(image.GetSeriesAdapter(3)->TypeCode(), 25);
  EXPECT_EQ(image.GetSeriesAdapter(4)->TypeCode(), 13);
  EXPECT_EQ(image.Routes->Routes[3].Variants.front().ExtMeter, 12);
  EXPECT_EQ(image.Routes->Routes[4].Variants.front().ExtConcentrator, 2);
  EXPECT_EQ(image.Routes->Routes[1].Variants.front().ExtMeter, 6);
  EXPECT_EQ(image.Routes->Routes[2].Variants.front().ExtConcentrator, 0x1A);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "До первого концентратора (PLC_II_CONCENTRATOR) счётчик строки 1 не импортирован.",
                       "Строка 6: адрес счётчика «123456789» не десятичное число до 8 цифр, счётчик не импортирован.",
                       "Строка 7: протокол «M-300» не импортируется (только M-200 и M-230), счётчик не импортирован.",
                       "Строка 8: адрес концентратора «10000» не шестнадцатеричное число от 0 до FFFF; счётчики строк "
                       "9, 10 не импортированы.",
                       "Строка 12: не задан адрес счётчика (ADDR), счётчик не импортирован."}));
}

// wM-Bus meters past 256 have no network address left: the import stops
// there and says which meter it stopped at and how many it took.
TEST(ConfigImport, RadioMetersPastTheLastNetworkAddressAreNamed) {
  TOkv33042LKXEprom radio;
  std::string csv = "header\n";
  for (int i = 0; i < 300; ++i) csv += "Group;m" + std::to_string(i) + ";;;;;" + std::to_string(1000 + i) + "\n";
  std::string note;
  EXPECT_EQ(ImportApatorText(radio, csv, kLKXAdapterListAddress, &note), TImportStatus::Full);
  EXPECT_EQ(radio.Adapters.size(), 256u);
  EXPECT_EQ(note,
            "счётчик 257 (строка 258) и следующие не получают сетевого адреса: он хранится в одном байте, от 0 до 255; "
            "импортировано счётчиков: 256 из 300.");
}

// A meter's description with a tab or an escape becomes its adapter's
// comment as one line, and the import says which.
TEST(ConfigImport, RadioMeterDescriptionsWithControlCharactersAreSaid) {
  TOkv33042LKXEprom radio;
  std::string note;
  const std::string csv = "header\nGroup;Насос\t1;;;;;4\nGroup;м² Ø;;;;;5\nGroup;Щит\x1B" "2;;;;;6\n";
  ASSERT_EQ(ImportApatorText(radio, csv, kLKXAdapterListAddress, &note), TImportStatus::Done);
  ASSERT_EQ(radio.Adapters.size(), 3u);
  EXPECT_EQ(radio.GetAdapterComment(0), "Насос 1");
  EXPECT_EQ(radio.GetAdapterComment(1), "м² Ø");
  EXPECT_EQ(radio.GetAdapterComment(2), "Щит 2");
  EXPECT_EQ(note,
            "В комментариях заменены пробелами знаки, которых не может быть в строке: адаптер 1 — U+0009 (TAB), "
            "адаптер 3 — U+001B (ESC).");
}

TEST(ConfigImport, TwoMercury230BehindConcentrator1A) {
  TOkv33042LKXEprom image;
  const TPlcImportOptions options{.PeriodicBase = 0, .ArchiveBase = 1, .Speed = 4};
  ASSERT_EQ(ImportPlcTaskFile(image, kData + "plc_two_m230.dat", options, {}), TImportStatus::Done);
  PlacePlcBases(image, options);
  ReaddressImportedRoutes(image, kLKXAdapterListAddress);

  ASSERT_EQ(image.Adapters.size(), 2u);
  EXPECT_EQ(image.AdapterCount, 2);
  ASSERT_TRUE(image.Routes);
  ASSERT_EQ(image.Routes->Count(), 2);
  EXPECT_TRUE(image.Routes->WideCount);
  for (int i = 0; i < 2; ++i) {
    const TOkv33042SeriesAdapter& a = *image.GetSeriesAdapter(i);
    EXPECT_EQ(a.TypeCode(), 25);
    EXPECT_EQ(a.GetAddress(), static_cast<uint32_t>(i + 1));
    EXPECT_EQ(a.Channel, 6);
    EXPECT_EQ(a.Route, i);
    EXPECT_EQ(a.Speed, 4);
    EXPECT_EQ(a.Timeout, 480);
    EXPECT_EQ(SelectedRows(a), (std::vector<int>{5, 6, 7, 8, 9, 10}));
    const TOkvRoute& v = image.Routes->Routes[static_cast<size_t>(i)].Variants.front();
    EXPECT_EQ(v.Channel, 6);
    EXPECT_TRUE(v.Extended);
    EXPECT_EQ(v.ExtKind, 0);
    EXPECT_EQ(v.ExtConcentrator, 26);
    EXPECT_EQ(v.ExtMeter, i == 0 ? 5 : 7);
    EXPECT_EQ(v.ExtHost, 2);
    EXPECT_EQ(v.ExtTimeout, 300);
    EXPECT_EQ(v.Connect.size(), 1u);
    EXPECT_EQ(v.Disconnect.size(), 1u);
    EXPECT_EQ(image.Routes->Frames.GetFrame(v.Connect.front())->SpeedCode, 4);
  }
  const TDatabaseDesc& p = image.Bases[0];
  EXPECT_EQ(p.DatabaseType, kBasePeriodic);
  EXPECT_EQ(p.MemoryKind, 1);
  EXPECT_EQ(p.DateFieldCount, 6);
  EXPECT_EQ(p.MaxRecords, 45);
  EXPECT_EQ(p.PeriodCode, 1);
  EXPECT_EQ(p.PeriodUnit, 3);
  EXPECT_EQ(MaskBits(p), (std::vector<int>{0, 1}));
  EXPECT_EQ(p.MaxAdapters, 2);
  EXPECT_EQ(p.BufferAddress, 0x1400);
  EXPECT_EQ(p.RecordLength, image.CalcBaseRecordLength(0));
  EXPECT_EQ(image.Bases[1].DatabaseType, kBaseUnused);
  EXPECT_EQ(image.Routes->BaseAddress, kLKXAdapterListAddress + 2 * 32 + 1);

  // What the controller gets reads back the same routes and route numbers.
  const auto back = Reparsed(image);
  TOkv33042LKXEprom& b = *back->Eprom();
  ASSERT_EQ(b.Adapters.size(), 2u);
  ASSERT_TRUE(b.Routes);
  ASSERT_EQ(b.Routes->Count(), 2);
  EXPECT_EQ(b.GetSeriesAdapter(1)->Route, 1);
  EXPECT_EQ(b.Routes->Routes[1].Variants.front().ExtMeter, 7);
  EXPECT_EQ(b.Routes->Routes[1].Variants.front().ExtConcentrator, 26);
}

TEST(ConfigImport, Mercury200WithArchivesAndALogLineThatEndsTheFile) {
  TOkv33042LKXEprom image;
  Fill(image, 1);  // an adapter already there: the meters go after it
  const TPlcImportOptions options{.PeriodicBase = 2, .ArchiveBase = 4, .Speed = 2, .CreateArchive = true};
  ASSERT_EQ(ImportPlcTaskFile(image, kData + "plc_m200_log.dat", options, {}), TImportStatus::Done);
  PlacePlcBases(image, options);

  // Two meters before "LOG", each with its month archive; the third is not read.
  ASSERT_EQ(image.Adapters.size(), 5u);
  const int types[] = {92, 13, 123, 13, 123};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(image.GetSeriesAdapter(i)->TypeCode(), types[i]) << i;
  EXPECT_EQ(image.GetSeriesAdapter(1)->GetAddress(), 40u);  // NUM
  EXPECT_EQ(image.GetSeriesAdapter(3)->GetAddress(), 2u);   // the second meter line
  for (int i : {1, 2}) EXPECT_EQ(image.GetSeriesAdapter(i)->Route, 0);
  for (int i : {3, 4}) EXPECT_EQ(image.GetSeriesAdapter(i)->Route, 1);
  const TOkv33042SeriesAdapter& archive = *image.GetSeriesAdapter(2);
  EXPECT_EQ(archive.GetArchiveDepth(), 12);
  EXPECT_EQ(SelectedRows(archive), (std::vector<int>{0, 1, 4}));
  EXPECT_EQ(SelectedRows(*image.GetSeriesAdapter(1)), (std::vector<int>{5, 6, 9}));
  EXPECT_EQ(image.Routes->Routes[0].Variants.front().ExtHost, 1);
  EXPECT_EQ(image.Routes->Routes[1].Variants.front().ExtMeter, 10002);

  const TDatabaseDesc& p = image.Bases[2];
  const TDatabaseDesc& a = image.Bases[4];
  EXPECT_EQ(MaskBits(p), (std::vector<int>{1, 3}));
  EXPECT_EQ(p.MaxAdapters, 4);
  EXPECT_EQ(MaskBits(a), (std::vector<int>{2, 4}));
  EXPECT_EQ(a.MaxAdapters, 5);
  EXPECT_EQ(a.DatabaseType, kBaseArchive);
  EXPECT_EQ(a.MaxRecords, 1);
  EXPECT_EQ(a.PeriodUnit, 3);
  // Base 3 (P) follows base 2 (P - 1), which is unused: it starts where that one does.
  EXPECT_EQ(p.BufferAddress, 0);
  EXPECT_EQ(p.RecordLength, image.CalcBaseRecordLength(2));
  EXPECT_EQ(a.StartAddress, p.RecordLength * 45);
  EXPECT_EQ(a.BufferAddress, 0x1500 + p.RecordLength / 256 * 256);
}

TEST(ConfigImport, PeriodicBaseBehindTheBaseBeforeIt) {
  TOkv33042LKXEprom image;
  Fill(image, 2);
  TDatabaseDesc& before = image.Bases[0];
  before.DatabaseType = kBasePeriodic;
  before.MemoryKind = 1;
  before.RecordLength = 300;  // its buffer ends off a page boundary
  before.MaxRecords = 10;
  before.BufferAddress = 0x1400;
  before.StartAddress = 1000;
  const TPlcImportOptions options{.PeriodicBase = 1};
  ASSERT_TRUE(AddPlcMeter(image, 1, 2, 3, "M-230", options));
  EXPECT_FALSE(AddPlcMeter(image, 1, 2, 3, "M-231", options));
  PlacePlcBases(image, options);
  EXPECT_EQ(image.Bases[1].BufferAddress, 0x1600);
  EXPECT_EQ(image.Bases[1].StartAddress, 1000 + 3000);
  EXPECT_EQ(image.Adapters.size(), 3u);
}

TEST(ConfigImport, AFullListTakesNoMoreMeters) {
  TTempDir dir;
  const std::string three = dir.File("three.dat");
  ASSERT_TRUE(WriteFileAtomic(three,
                              "PLC_II_CONCENTRATOR;ADDR=1\nMAILBOX;ADDR=1;PROTOCOL=M-200\n"
                              "MAILBOX;ADDR=2;PROTOCOL=M-200\nMAILBOX;ADDR=3;PROTOCOL=M-200\n"));
  {
    // 1022 adapters: one meter goes in (without its archive), then the list is full.
    TOkv33042LKXEprom image;
    Fill(image, 1022);
    const TPlcImportOptions options{.CreateArchive = true};
    EXPECT_EQ(ImportPlcTaskFile(image, three, options, {}), TImportStatus::Full);
    EXPECT_EQ(image.Adapters.size(), 1023u);
    EXPECT_EQ(image.AdapterCount, 1023);
    EXPECT_EQ(image.GetSeriesAdapter(1022)->TypeCode(), 13);
    EXPECT_EQ(image.Routes->Count(), 1);
    EXPECT_EQ(image.Bases[1].DatabaseType, kBaseUnused);
    EXPECT_EQ(MaskBits(image.Bases[0]), std::vector<int>{1022});
  }
  {
    // Every route number taken: no meter, no route.
    TOkv33042LKXEprom image;
    for (int r = 0; r < 1024; ++r) AddRoute(image, 6);
    EXPECT_EQ(ImportPlcTaskFile(image, three, {}, {}), TImportStatus::Full);
    EXPECT_TRUE(image.Adapters.empty());
    EXPECT_EQ(image.Routes->Count(), 1024);
  }
  {
    const std::string csv = dir.File("two.csv");
    ASSERT_TRUE(WriteFileAtomic(csv, "h\nGroup;a;;;;;1\nGroup;b;;;;;2\n"));
    TOkv33042LKXEprom image;
    Fill(image, 1022);
    EXPECT_EQ(ImportApatorFile(image, csv, kLKXAdapterListAddress, {}), TImportStatus::Full);
    EXPECT_EQ(image.Adapters.size(), 1023u);
    EXPECT_EQ(image.GetSeriesAdapter(1022)->TypeCode(), 245);
    EXPECT_EQ(image.GetAdapterComment(1022), "a");
  }
}

// A meter whose number its address cannot keep is not imported (it would be
// another meter's number), "CATALOGUE" ends nothing, and a radio meter past
// the last network address is not taken. Written and read back.
TEST(ConfigImport, NumbersAndAddressesTheMetersCannotKeepAreNotTaken) {
  TOkv33042LKXEprom image;
  const std::string task =
      "PLC_II_CONCENTRATOR;ADDR=5\n"
      "MAILBOX;ADDR=5;PROTOCOL=M-230;NUM=300\n"
      "CATALOGUE;NAME=a\n"
      "MAILBOX;ADDR=6;PROTOCOL=M-230;NUM=44\n"
      "LOG\n"
      "MAILBOX;ADDR=7;PROTOCOL=M-230;NUM=45\n";
  std::vector<std::string> notes;
  EXPECT_EQ(ImportPlcTaskText(image, task, {}, &notes), TImportStatus::Done);
  // As the command leaves it: the routes behind the list, extensions in their frames.
  ReaddressImportedRoutes(image, kLKXAdapterListAddress);
  ASSERT_EQ(image.Adapters.size(), 1u);
  const auto read = Reparsed(image);
  ASSERT_EQ(read->LastResult().Code, 0) << read->LastResult().Text;
  ASSERT_EQ(read->Eprom()->Adapters.size(), 1u);
  EXPECT_EQ(read->Eprom()->GetSeriesAdapter(0)->GetAddress(), 44u);
  EXPECT_EQ(image.Routes->Count(), 1);
  EXPECT_EQ(image.Routes->Routes[0].Variants.front().ExtMeter, 6);
  ASSERT_TRUE(read->Eprom()->HasRoutes());
  EXPECT_EQ(read->Eprom()->Routes->Routes[0].Variants.front().ExtMeter, 6);
  EXPECT_EQ(notes, (std::vector<std::string>{
                       "Строка 2: сетевой номер 300 не помещается в адрес счётчика «Эл. сч. Меркурий 230ART» "
                       "(от 0 до 255), счётчик не импортирован.",
                       "Строка 5 («LOG») завершает список счётчиков: строка 6 не импортирована."}));

  TOkv33042LKXEprom radio;
  std::string csv = "header\n";
  for (int i = 0; i < 258; ++i) csv += "Group;m" + std::to_string(i) + ";;;;;" + std::to_string(1000 + i) + "\n";
  EXPECT_EQ(ImportApatorText(radio, csv, kLKXAdapterListAddress), TImportStatus::Full);
  ASSERT_EQ(radio.Adapters.size(), 256u);
  const auto back = Reparsed(radio);
  std::vector<int> addresses;
  for (int i = 0; i < 256; ++i) addresses.push_back(back->Eprom()->GetSeriesAdapter(i)->NetAddr);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(addresses[static_cast<size_t>(i)], i);
}

TEST(ConfigImport, AnUnreadableFileAddsNothing) {
  TOkv33042LKXEprom image;
  EXPECT_EQ(ImportPlcTaskFile(image, kData + "missing.dat", {}, {}), TImportStatus::Unreadable);
  EXPECT_EQ(ImportApatorFile(image, kData + "missing.csv", kLKXAdapterListAddress, {}), TImportStatus::Unreadable);
  EXPECT_TRUE(image.Adapters.empty());
  EXPECT_FALSE(image.Routes);
}

// ---------------------------------------------------------------- wM-Bus list

TEST(ConfigImport, ListRowsAreGroupRowsOfSevenFieldsWithASerial) {
  const std::string text =
      "Group;header;;;;;1\n"    // the header line, whatever it holds
      "Group;a;;;;;12345\r\n"   // index 0
      "Group;;;;;;\n"           // no serial
      "Group;b;;;;\n"           // six fields
      "group;c;;;;;5\n"         // not "Group"
      "Group; d ;x;;;; 4294967295 \n"
      "Group;e;;;;;4294967296\n"
      "\n"
      "Group;f;;;;;7;8;9";      // index 7, no line break at the end
  EXPECT_EQ(ReadApatorText(text), (std::vector<TApatorMeter>{
                                      {"a", 12345, 0}, {" d ", 4294967295u, 4}, {"f", 7, 7}}));
  EXPECT_TRUE(ReadApatorText("").empty());
  EXPECT_TRUE(ReadApatorText("Group;a;;;;;1").empty());
}

TEST(ConfigImport, ListFileMakesRadioMetersInBase0) {
  TOkv33042LKXEprom image;
  Fill(image, 1);
  image.SetAdapterComment(2, "left from an earlier list");
  ASSERT_EQ(ImportApatorFile(image, kData + "wmbus_meters.csv", kLKXAdapterListAddress, {}), TImportStatus::Done);
  ASSERT_EQ(image.Adapters.size(), 3u);
  const auto* first = dynamic_cast<TAT_WMBUS*>(image.GetSeriesAdapter(1));
  const auto* second = dynamic_cast<TAT_WMBUS*>(image.GetSeriesAdapter(2));
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->GetSerialNumber(), 12345);
  EXPECT_EQ(first->GetConcentratorIndex(), 0);
  EXPECT_EQ(first->NetAddr, 0);
  EXPECT_EQ(first->Channel, 6);
  EXPECT_EQ(SelectedRows(*first), (std::vector<int>{4, 5}));
  EXPECT_EQ(second->GetSerialNumber(), 67890);
  EXPECT_EQ(second->GetConcentratorIndex(), 2);
  EXPECT_EQ(second->NetAddr, 1);
  EXPECT_EQ(image.GetAdapterComment(1), "Кв. 12, холодная вода");
  EXPECT_EQ(image.GetAdapterComment(2), "");
  const TDatabaseDesc& base = image.Bases[0];
  EXPECT_EQ(base.DatabaseType, kBasePeriodic);
  EXPECT_EQ(base.PeriodUnit, 2);
  EXPECT_EQ(base.MaxRecords, 45);
  EXPECT_EQ(MaskBits(base), (std::vector<int>{1, 2}));
  EXPECT_EQ(base.MaxAdapters, 3);
  EXPECT_EQ(base.BufferAddress, 0x1400);
  EXPECT_EQ(base.RecordLength, image.CalcBaseRecordLength(0));
  EXPECT_FALSE(image.Routes);
}

// Meter lists of a wireless M-Bus concentrator in UTF-8 without the mark (a
// spreadsheet's) and in Windows-1251, whose bytes may happen to be valid
// UTF-8 or hold a soft hyphen: the list is read once as a whole, as written
// where its bytes prove how, else after a question that shows one of its
// texts in both readings; the comments it gives are saved in the project
// unedited without a question about a letter nobody typed, and open again
// as they were.
TEST(ConfigImport, EveryMeterListReadsAsWritten) {
  struct TRow {
    const char* Name;
    bool Utf8;
    bool Asked;
    std::vector<std::string> Descriptions;
    std::vector<std::string> Read;  // the comments as imported
    const char* Named;              // what the import's note names
  };
  const TRow rows[] = {
      {"UTF-8 with «м²» and «И»", true, false, {"Кв. 5, И-1", "Площадь 5 м²"}, {}, nullptr},
      {"UTF-8 Cyrillic without the mark", true, true, {"Кв. 5", "Счётчик «Ёж»"}, {}, nullptr},
      {"«Д№5» among Windows-1251 texts", false, false, {"Кв. 5", "Д№5", "Счётчик «Ёж»", "ЖЁ"}, {}, nullptr},
      {"Windows-1251 that is valid UTF-8", false, true, {"Д№5", "ЖЁ"}, {}, nullptr},
      {"Windows-1251 with a soft hyphen",
       false,
       false,
       {"Тепло\u00ADсчётчик", "Узел"},
       {"Тепло счётчик", "Узел"},
       "U+00AD (SHY)"},
  };
  const TTempDir dir;
  apptest::TRecordingUi ui;
  for (const TRow& row : rows) {
    SCOPED_TRACE(row.Name);
    const std::vector<std::string>& read = row.Read.empty() ? row.Descriptions : row.Read;
    std::string text = "Type;Description;Address;Manufacturer;Version;Medium;Serial\r\n";
    for (size_t i = 0; i < row.Descriptions.size(); ++i)
      text += "Group;" + row.Descriptions[i] + ";1;APA;1;7;" + std::to_string(100 + i) + "\r\n";
    const std::string bytes = row.Utf8 ? text : *FromUtf8Exact(text, CodePage::Windows1251);
    ASSERT_EQ(IsValidUtf8(bytes), row.Utf8 || row.Asked);
    const std::string csv = dir.File(std::string("list") + std::to_string(&row - rows) + ".csv");
    ASSERT_TRUE(WriteFileAtomic(csv, bytes));
    bool utf8 = row.Utf8;
    ui.Respond = [&utf8](const apptest::TShownMessage& m) {
      if ((m.Flags & 0xF) == mb::YesNoCancel) return utf8 ? mb::IdNo : mb::IdYes;
      return (m.Flags & 0xF) == mb::YesNo ? mb::IdYes : mb::IdOk;
    };
    const auto count = [&](unsigned Buttons) {
      return std::count_if(ui.Shown.begin(), ui.Shown.end(),
                           [Buttons](const apptest::TShownMessage& m) { return (m.Flags & 0xF) == Buttons; });
    };

    TAppContext context(dir.File("secret.key"));
    TOkv33042LKX device;
    context.SetCurrentDevice(&device);
    ui.Shown.clear();
    std::string note;
    ASSERT_EQ(ImportApatorFile(*device.Eprom(), csv, kLKXAdapterListAddress,
                               context.Readings.For(csv, ApatorReadingSample), &note),
              TImportStatus::Done);
    EXPECT_EQ(count(mb::YesNoCancel), row.Asked ? 1 : 0);
    for (const apptest::TShownMessage& m : ui.Shown) {
      if ((m.Flags & 0xF) != mb::YesNoCancel) continue;
      // The first description, as written and as the other reading gives it.
      const std::string& d = row.Descriptions[0];
      const std::string other = row.Utf8 ? Windows1251ToText(d) : *FromUtf8Exact(d, CodePage::Windows1251);
      EXPECT_NE(m.Text.find("«" + d + "»"), std::string::npos) << m.Text;
      EXPECT_NE(m.Text.find("«" + other + "»"), std::string::npos) << m.Text;
    }
    ASSERT_EQ(device.Eprom()->Adapters.size(), read.size());
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), read[i]);
    if (row.Named) {
      EXPECT_NE(note.find(row.Named), std::string::npos) << note;
      EXPECT_EQ(note.find("управляющие знаки"), std::string::npos) << note;
    } else {
      EXPECT_EQ(note, "");
    }

    // The project saved unedited asks about no letter the list did not hold.
    const std::string project = csv + ".mpx";
    ui.Shown.clear();
    ASSERT_TRUE(SaveProject(context, project));
    const bool outside = std::any_of(read.begin(), read.end(), [](const std::string& t) {
      return !FirstCharacterOutside(t, CodePage::Windows1251).empty();
    });
    EXPECT_EQ(count(mb::YesNo), outside ? 1 : 0);
    utf8 = apptest::Read(project).starts_with(kUtf8Mark);
    for (size_t i = 0; i < read.size(); ++i) device.Eprom()->SetAdapterComment(static_cast<int>(i), "");
    ASSERT_TRUE(LoadProject(context, project));
    for (size_t i = 0; i < read.size(); ++i) EXPECT_EQ(device.Eprom()->GetAdapterComment(static_cast<int>(i)), read[i]);
  }
}

// Meters imported behind the list push the list and the routes over where
// the optional areas lay: those move behind them, so the image still builds
// and reads back the sender where it now lies.
TEST(ConfigImport, TheAreasBehindTheImportedListAndRoutesArePlacedAnew) {
  for (const bool plc : {true, false}) {
    SCOPED_TRACE(plc ? "PLC-II" : "wM-Bus");
    TOkv33042LKXEprom image;
    lkx_images::SenderBehindTheList(image);
    if (plc) {
      ASSERT_EQ(ImportPlcTaskText(image, "PLC_II_CONCENTRATOR;ADDR=5\nMAILBOX;ADDR=5;PROTOCOL=M-230\n"
                                         "MAILBOX;ADDR=6;PROTOCOL=M-230\n", {}),
                TImportStatus::Done);
      ReaddressImportedRoutes(image, kLKXAdapterListAddress);  // as the command does
    } else {
      ASSERT_EQ(ImportApatorText(image, "h\nGroup;a;;;;;1\nGroup;b;;;;;2\n", kLKXAdapterListAddress),
                TImportStatus::Done);
    }
    const auto back = Reparsed(image);
    ASSERT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
    EXPECT_EQ(back->Eprom()->Adapters.size(), 2u);
    EXPECT_EQ(back->Eprom()->Sender.FramesAddress, image.Sender.FramesAddress);
    EXPECT_EQ(back->Eprom()->Sender.SendFrames, image.Sender.SendFrames);
  }
}

// ---------------------------------------------------------------- LK image

// An LK image file: five adapters, three bases, a route; memory of 32, 32
// and 512 KiB, and an analysis program of the given kind.
void WriteLkImage(const std::string& File, int ProgramKind = 255) {
  TOkv33042LK lk;
  TOkv33042LKEprom& e = *lk.Eprom();
  e.RamSizeKB = 32;
  e.EpromSizeKB = 32;
  e.FlashSizeKB = 512;
  e.ProgramDesc.MemoryKind = ProgramKind;
  if (ProgramKind != 255) {
    e.ProgramDesc.ProgramAddress = 0x2000;
    e.ProgramDesc.ProgramSize = 500;
    e.ProgramDesc.MaxRegisters = 12;
  }
  for (int i = 0; i < 5; ++i) AddAdapter(e, {.Type = 92, .Channel = 0});
  e.Routes = std::make_unique<TOkvRoutes>(0, false);  // an LK image counts its routes in one byte
  AddRoute(e, 6);
  TOkvRoute& variant = e.Routes->Routes[0].Variants.front();
  AddConnectFrame(variant, e.Routes->Frames.AddFrame({.Request = "0102", .Answer = "03"}));
  e.GetSeriesAdapter(4)->Route = 0;
  e.GetSeriesAdapter(4)->Channel = 6;
  e.Routes->BaseAddress = kLKAdapterListAddress + 32 * 5 + 1;
  e.Routes->AreaSize(true);
  const auto base = [&e](int B, uint8_t Type, std::initializer_list<int> Members) {
    TDatabaseDesc& d = e.Bases[static_cast<size_t>(B)];
    d.DatabaseType = Type;
    d.MemoryKind = 1;
    d.DateFieldCount = 5;
    d.MaxRecords = 100;
    for (int m : Members) d.AdapterMask[static_cast<size_t>(m / 8)] |= static_cast<uint8_t>(1u << (m % 8));
    d.MaxAdapters = *std::max_element(Members.begin(), Members.end()) + 1;
    d.RecordLength = e.CalcBaseRecordLength(B);
  };
  // An LK image keeps the bases in use in its first slots.
  base(0, kBasePeriodic, {0, 1});
  base(1, kBasePeriodic, {2, 3, 4});
  base(2, kBaseOnChange, {4});
  lk.SaveImageToFile(File);
  ASSERT_EQ(lk.LastResult().Code, 0);
}

TEST(ConfigImport, LkImageBecomesTheLkxConfiguration) {
  TTempDir dir;
  const std::string file = dir.File("lk.map");
  WriteLkImage(file);

  TOkv33042LKXEprom image;
  Fill(image, 7);
  image.RamSizeKB = 128;
  image.EpromSizeKB = 64;
  image.FlashSizeKB = 1024;
  std::string error;
  ASSERT_TRUE(ImportLkConfiguration(image, file, kLKXAdapterListAddress, error)) << error;
  EXPECT_EQ(image.Adapters.size(), 5u);
  EXPECT_EQ(image.AdapterCount, 5);
  // The LK image is the configuration; the memory sizes stay the controller's
  // that was open before, as its memory check on writing wants them.
  EXPECT_EQ(image.RamSizeKB, 128);
  EXPECT_EQ(image.EpromSizeKB, 64);
  EXPECT_EQ(image.FlashSizeKB, 1024);
  for (const TDatabaseDesc& d : image.Bases) EXPECT_EQ(d.AdapterMask.size(), 128u);
  EXPECT_EQ(MaskBits(image.Bases[1]), (std::vector<int>{2, 3, 4}));
  // The buffers one after another from 0x1400, each on a page of its own.
  EXPECT_EQ(image.Bases[0].BufferAddress, 0x1400);
  for (int b : {1, 2}) {
    EXPECT_GT(image.Bases[b].BufferAddress, image.Bases[b - 1].BufferAddress + image.GetBaseBufferSize(b - 1) - 1);
    EXPECT_EQ(image.Bases[b].BufferAddress % 256, 0);
    EXPECT_EQ(image.Bases[b].StartAddress, image.Bases[b - 1].StartAddress + image.GetBaseMemorySize(b - 1));
  }
  ASSERT_TRUE(image.Routes);
  EXPECT_TRUE(image.Routes->WideCount);
  EXPECT_EQ(image.Routes->BaseAddress, kLKXAdapterListAddress + 5 * 32 + 1);

  // The LKX image it builds reads back as the same configuration.
  const auto back = Reparsed(image);
  EXPECT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
  TOkv33042LKXEprom& b = *back->Eprom();
  ASSERT_EQ(b.Adapters.size(), 5u);
  EXPECT_EQ(b.GetSeriesAdapter(4)->Route, 0);
  EXPECT_EQ(b.Bases[2].DatabaseType, kBaseOnChange);
  EXPECT_EQ(MaskBits(b.Bases[1]), (std::vector<int>{2, 3, 4}));
  ASSERT_TRUE(b.Routes);
  EXPECT_EQ(b.Routes->Count(), 1);
  EXPECT_EQ(b.RamSizeKB, 128);
  EXPECT_EQ(b.EpromSizeKB, 64);
  EXPECT_EQ(b.FlashSizeKB, 1024);
}

// The analysis program descriptor is taken as the LKX image keeps it: a kind
// it has no program for (none, RAM) comes in as the cleared descriptor a read
// gives back, never as a value the next read would change.
TEST(ConfigImport, LkAnalysisProgramKindIsTheOneTheLkxImageReadsBack) {
  struct Case {
    int lkKind;
    int kind;
    int registers;
  };
  for (const Case c : {Case{255, 0, 0}, Case{kMemRam, 0, 0}, Case{kMemFlash, kMemFlash, 12}}) {
    SCOPED_TRACE(c.lkKind);
    TTempDir dir;
    const std::string file = dir.File("lk.map");
    WriteLkImage(file, c.lkKind);
    TOkv33042LKXEprom image;
    Fill(image, 2);
    std::string error;
    ASSERT_TRUE(ImportLkConfiguration(image, file, kLKXAdapterListAddress, error)) << error;
    EXPECT_EQ(image.ProgramDesc.MemoryKind, c.kind);
    EXPECT_EQ(image.ProgramDesc.MaxRegisters, c.registers);
    EXPECT_EQ(Reparsed(image)->Eprom()->ProgramDesc, image.ProgramDesc);
  }
}

// What of an LK configuration the LKX image has no place for comes in as the
// LKX image reads it back, and the import names it: the gateway's time-out
// and retries (no gateway word), an external modem, the ASDU description, an
// analysis program in RAM. What the LKX image gives back anyway needs no word.
TEST(ConfigImport, WhatTheLkxImageDoesNotKeepIsNamed) {
  const std::string gateway = " в образе LKX не хранятся: приняты 800 мс и 3 повтора";
  struct Case {
    const char* Name;
    std::function<void(TOkv33042LKEprom&)> Set;
    std::string Notice;
  };
  const auto program = [](uint8_t Kind) {
    return [Kind](TOkv33042LKEprom& e) {
      e.ProgramDesc.MemoryKind = Kind;
      e.ProgramDesc.ProgramAddress = 0x2000;
      e.ProgramDesc.ProgramSize = 500;
    };
  };
  const std::vector<Case> cases = {
      {"gateway", [](TOkv33042LKEprom& e) { e.GateTimeout = 2400, e.GateRetries = 7; },
       "Таймаут шлюза 2400 мс и повторы 7" + gateway},
      {"retries alone", [](TOkv33042LKEprom& e) { e.GateRetries = 5; }, "Таймаут шлюза 800 мс и повторы 5" + gateway},
      {"nothing lost", [](TOkv33042LKEprom&) {}, ""},
      {"external modem", [](TOkv33042LKEprom& e) { e.ModemType = true; },
       "Тип модема «внешний» в образе LKX не хранится: принят «встроенный»"},
      {"ASDU",
       [](TOkv33042LKEprom& e) {
         e.AsduAddress = 2000;
         e.AsduText = "0102030405";
       },
       "Описание ASDU в образе LKX не хранится и не перенесено"},
      {"program in RAM", program(kMemRam),
       "Программа анализа в RAM в образе LKX не хранится и не перенесена"},
      {"program in Flash", program(kMemFlash),
       ""},
      {"alarm event 255",
       [](TOkv33042LKEprom& e) {
         // Events 1, 5 and 255: the count, the highest code + 1, is 0 in its byte.
         TDatabaseDesc& d = e.Bases[0];
         d.DatabaseType = kBaseAlarm;
         d.MemoryKind = kMemRam;
         d.RecordLength = 12;
         d.MaxRecords = 10;
         d.BufferAddress = 0x1400;
         d.AdapterMask.assign(32, 0);
         d.AdapterMask[0] = 0x22;
         d.AdapterMask[31] = 0x80;
         d.MaxAdapters = 0;
       },
       "База 1: событие 255 регистратор 3304.2LK не хранит (в файле «События:» 0): отметка снята, «События:» 6"},
      {"all of it",
       [](TOkv33042LKEprom& e) {
         e.GateTimeout = 1600;
         e.AsduAddress = 2000;
         e.AsduText = "01";
       },
       "Таймаут шлюза 1600 мс и повторы 3" + gateway + "\nОписание ASDU в образе LKX не хранится и не перенесено"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    TTempDir dir;
    const std::string file = dir.File("lk.map");
    {
      TOkv33042LK lk;
      AddAdapter(*lk.Eprom(), {.Type = 92, .Channel = 0});
      lk.Eprom()->GateTimeout = 800;
      lk.Eprom()->GateRetries = 3;
      c.Set(*lk.Eprom());
      lk.SaveImageToFile(file);
      ASSERT_EQ(lk.LastResult().Code, 0) << lk.LastResult().Text;
    }
    TOkv33042LKXEprom image;
    std::string error;
    std::string notice;
    ASSERT_TRUE(ImportLkConfiguration(image, file, kLKXAdapterListAddress, error, &notice)) << error;
    EXPECT_EQ(notice, c.Notice);
    EXPECT_EQ(image.GateTimeout, 800);
    EXPECT_EQ(image.GateRetries, 3);
    EXPECT_EQ(image.AsduText, "");
    EXPECT_FALSE(image.ModemType);
    const auto back = Reparsed(image);
    ASSERT_EQ(back->LastResult().Code, 0) << back->LastResult().Text;
    EXPECT_EQ(back->Eprom()->ProgramDesc, image.ProgramDesc);
    if (image.Bases[0].DatabaseType == kBaseAlarm) {
      EXPECT_FALSE(image.IsAdapterInBase(255, 0));
      EXPECT_TRUE(image.IsAdapterInBase(5, 0));
      EXPECT_EQ(image.Bases[0].MaxAdapters, 6);
      // The record the file gives still holds the marked events: nothing raises it.
      EXPECT_EQ(image.Bases[0].RecordLength, 12);
      EXPECT_LE(image.GetBaseMinRecordSize(0), 12);
    }
  }
}

TEST(ConfigImport, ADamagedLkImageLeavesTheImageAsItWas) {
  TTempDir dir;
  const std::string file = dir.File("lk.map");
  WriteLkImage(file);
  std::string bytes = *ReadWholeFile(file);
  bytes[2] = static_cast<char>(bytes[2] ^ 0x55);  // the header's checksum no longer holds
  ASSERT_TRUE(WriteFileAtomic(file, bytes));

  TOkv33042LKXEprom image;
  Fill(image, 3);
  image.Bases[0].DatabaseType = kBasePeriodic;
  image.Bases[0].AdapterMask[0] = 7;
  image.Bases[0].MaxAdapters = 3;
  const std::string before = ImageText(image);
  for (const std::string& f : {file, dir.File("missing.map")}) {
    std::string error;
    EXPECT_FALSE(ImportLkConfiguration(image, f, kLKXAdapterListAddress, error)) << f;
    EXPECT_FALSE(error.empty()) << f;
    EXPECT_EQ(ImageText(image), before) << f;
  }
}

// A byte changed inside the route descriptors or the modem initialisation: a
// plain load names the broken checksum, and the import refuses with the same
// words instead of taking the image without that area.
TEST(ConfigImport, AnLkImageWithADamagedAreaIsRefusedWithTheLoadsMessage) {
  std::mt19937 rng(88);
  TOkv33042LK source;
  lk_images::TLKImageShape shape;
  shape.Adapters = 6;
  for (int tries = 0; tries < 50; ++tries) {
    lk_images::FillRandomLK(*source.Eprom(), rng, shape);
    const TOkv33042LKEprom& e = *source.Eprom();
    if (e.Routes && e.Routes->Count() > 0 && e.ExtendedModemInit) break;
  }
  std::string text;
  source.BuildImage(text);
  TOkv33042LK parsed;
  parsed.ParseImage(text, 0);
  ASSERT_EQ(parsed.LastResult().Code, 0) << parsed.LastResult().Text;
  const TOkv33042LKEprom& e = *parsed.Eprom();
  ASSERT_TRUE(e.Routes && e.ExtendedModemInit && e.ModemInitArea);
  struct Area {
    const char* Name;
    int At;
  };
  const Area areas[] = {{"route descriptors", e.Routes->BaseAddress + 1},
                        {"modem initialisation", e.ModemInitArea->ImageOffset + 1}};
  TTempDir dir;
  for (const Area& area : areas) {
    SCOPED_TRACE(area.Name);
    std::string bytes = HexToBytes(text);
    bytes[static_cast<size_t>(area.At)] = static_cast<char>(bytes[static_cast<size_t>(area.At)] ^ 0x5A);
    const std::string file = dir.File("lk.map");
    ASSERT_TRUE(WriteFileAtomic(file, bytes));
    TOkv33042LK plain;
    plain.LoadImageFromFile(file);
    ASSERT_NE(plain.LastResult().Code, 0) << "a plain load takes this byte: choose another";

    TOkv33042LKXEprom image;
    Fill(image, 3);
    image.SetAdapterComment(1, "щит");
    const std::string before = ImageText(image);
    std::string error;
    EXPECT_FALSE(ImportLkConfiguration(image, file, kLKXAdapterListAddress, error));
    EXPECT_EQ(error, plain.LastResult().Text);
    EXPECT_TRUE(ImageText(image) == before);
    EXPECT_EQ(image.GetAdapterComment(1), "щит");
  }
}

}  // namespace

// ---------------------------------------------------------------- time-outs

namespace {

// Every import brings time-outs of its own (a PLC-II meter waits 24 s behind
// its concentrator); under either setting of "таймауты 50 мс" each one left in
// the image is one the steps in force keep, and any taken as the nearest is
// named for the user.
enum class TImportKind { Plc, Wmbus, Lk };

struct TTimeoutImportRow {
  TImportKind Kind;
  bool OldTimeouts;
};

class ImportedTimeouts : public testing::TestWithParam<TTimeoutImportRow> {
 protected:
  void TearDown() override { UseOldTimeouts = false; }
};

TEST_P(ImportedTimeouts, AreTheOnesTheStepsInForceKeep) {
  const TTimeoutImportRow row = GetParam();
  TTempDir dir;
  const std::string lkFile = dir.File("lk.map");
  if (row.Kind == TImportKind::Lk) {
    UseOldTimeouts = false;
    WriteLkImage(lkFile);
  }
  UseOldTimeouts = row.OldTimeouts;
  TOkv33042LKXEprom image;
  std::string said;
  switch (row.Kind) {
    case TImportKind::Plc: {
      std::vector<std::string> notes;
      const TPlcImportOptions options{.PeriodicBase = 0, .ArchiveBase = 1, .Speed = 4};
      ASSERT_EQ(ImportPlcTaskFile(image, kData + "plc_two_m230.dat", options, {}, &notes), TImportStatus::Done);
      ASSERT_EQ(image.Adapters.size(), 2u);
      for (const std::string& n : notes) said += n + "\n";
      break;
    }
    case TImportKind::Wmbus:
      ASSERT_EQ(ImportApatorFile(image, kData + "wmbus_meters.csv", kLKXAdapterListAddress, {}, &said),
                TImportStatus::Done);
      ASSERT_EQ(image.Adapters.size(), 2u);
      break;
    case TImportKind::Lk: {
      std::string error;
      ASSERT_TRUE(ImportLkConfiguration(image, lkFile, kLKXAdapterListAddress, error, &said)) << error;
      ASSERT_EQ(image.Adapters.size(), 5u);
      break;
    }
  }
  const TStoredSteps steps = AdapterTimeoutSteps(row.OldTimeouts);
  for (size_t i = 0; i < image.Adapters.size(); ++i) {
    const int64_t ms = int64_t{image.GetSeriesAdapter(static_cast<int>(i))->Timeout} * 50;
    EXPECT_TRUE(steps.Keeps(ms)) << "adapter " << i + 1 << ": " << ms << " ms";
  }
  EXPECT_TRUE(TimeoutsToMove(image, row.OldTimeouts).empty());
  // The PLC-II meter's 24 s is past what the 50 ms steps keep: taken as
  // 12750 ms and said, adapter by adapter.
  if (row.Kind == TImportKind::Plc && row.OldTimeouts) {
    EXPECT_NE(said.find("С таймаутами 50 мс регистратор хранит таймауты от 0 до 12750 мс через 50 мс"),
              std::string::npos)
        << said;
    EXPECT_NE(said.find("адаптер 2 «"), std::string::npos) << said;
    EXPECT_NE(said.find("«Таймаут (мс)» 24000 мс → 12750 мс"), std::string::npos) << said;
  } else {
    EXPECT_EQ(said.find("Таймаут (мс)"), std::string::npos) << said;
  }
  // What was built reads back as it was imported.
  TOkv33042LKX built;
  built.Eprom()->Assign(image);
  std::string text;
  built.BuildImage(text);
  TOkv33042LKX parsed;
  parsed.ParseImage(text, 0);
  ASSERT_EQ(parsed.LastResult().Code, 0) << parsed.LastResult().Text;
  for (size_t i = 0; i < image.Adapters.size(); ++i)
    EXPECT_EQ(parsed.Eprom()->GetSeriesAdapter(static_cast<int>(i))->Timeout,
              image.GetSeriesAdapter(static_cast<int>(i))->Timeout)
        << "adapter " << i + 1;
}

std::string ImportRowName(const testing::TestParamInfo<TTimeoutImportRow>& Info) {
  const char* kind[] = {"PlcII", "WmBus", "Lk"};
  return std::string(kind[static_cast<int>(Info.param.Kind)]) + (Info.param.OldTimeouts ? "Old" : "New");
}

INSTANTIATE_TEST_SUITE_P(
    EveryImport, ImportedTimeouts,
    testing::Values(TTimeoutImportRow{TImportKind::Plc, true}, TTimeoutImportRow{TImportKind::Plc, false},
                    TTimeoutImportRow{TImportKind::Wmbus, true}, TTimeoutImportRow{TImportKind::Wmbus, false},
                    TTimeoutImportRow{TImportKind::Lk, true}, TTimeoutImportRow{TImportKind::Lk, false}),
    ImportRowName);

}  // namespace
