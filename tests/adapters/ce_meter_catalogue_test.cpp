// The CE and ЦЭ meter block as one catalogue: every code's class, base,
// caption, rows, request-group map, archive flag, link and settings as a new
// adapter has them, and the options its NetAddr byte carries.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/ce208_adapters.h"
#include "adapters/ce2726_adapters.h"
#include "adapters/ce304_archive_adapters.h"
#include "adapters/ce_archive_adapters.h"
#include "adapters/iskra_adapters.h"
#include "mercury_test_support.h"

namespace {

// "1x6 37 2x3" -> 1 1 1 1 1 1 37 2 2 2
std::vector<uint8_t> Runs(std::string_view runs) {
  std::vector<uint8_t> map;
  std::istringstream in{std::string(runs)};
  std::string run;
  while (in >> run) {
    // The x is a repeat sign, not a hexadecimal prefix: "0x10" is value 0 with count 10, which
    // gives ten zeros. The part before the x is read in base ten.
    const size_t x = run.find('x');
    const int value = std::stoi(run.substr(0, x));
    // Without an x, find returns npos, so substr(0, npos) was the whole word and the count is one,
    // as for "37".
    const int count = x == std::string::npos ? 1 : std::stoi(run.substr(x + 1));
    map.insert(map.end(), static_cast<size_t>(count), static_cast<uint8_t>(value));
  }
  return map;
}

// Settings of a new adapter: the ЦЭ6823 line's password from byte 8 (its six
// characters fill 8 bytes padded with zeros, or 6 bytes before the archive
// depth), or the bytes its constructor writes.
constexpr const char* kCEPassword = "000000000000000036313538323000000000000000";
constexpr const char* kZeros = "000000000000000000000000000000000000000000";

// One expected adapter, filled by position in the table below. The four numbers from Timeout to
// NetAddr are all int, so two of them swapped in a row still compile and show only as a failed
// comparison.
struct TCatalogueRow {
  int Code;
  const char* Class;
  const char* Base;
  const char* Caption;
  // Equals the sum of the run lengths in Groups, since the map holds one group per row: code 177
  // has 4 single groups, 5 + 5, then 7 single ones, which makes 21.
  int Rows;
  const char* Groups;
  // Not the same as having group 37 in the map: code 135 has that group in its last row and is no
  // archive.
  bool Archive;
  int Timeout;
  int Speed;
  int FrameFormat;
  // The start state of the option bits tested further down. For code 142, 0x80 means time
  // correction on (bit 7) and two directions on, because bit 2 is stored inverted and is clear.
  int NetAddr;
  const char* Settings;
};

// Codes 240 and 241 differ in settings byte 14, which follows the six password characters and
// holds the archive depth: 2D is 45 for the days, 0D is 13 for the months. A new row needs runs
// that add up to Rows and a filled last column, as an omitted Settings would be a null pointer.
const TCatalogueRow kCatalogue[] = {
    {134, "TCE301M", "TCE102", "Эл. сч. CE301M", 18, "0 1 2 3x3 4 5 6 7 8 9 10 11 12 13 14 15", false, 12, 7, 0, 1, kZeros},
    {135, "TISKRAEMECO_ME163", "TISKRABase", "Эл. сч. ISKRAEMECO ME163", 11, "0x10 37", false, 100, 5, 0, 1, kZeros},
    {142, "TCE303Day", "TCE30XBaseArch", "Эл. сч. CE303 сут.", 30, "1x6 2x6 3x6 4x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {143, "TCE303HH", "TCE30XBaseArch", "Эл. сч. CE303 срезы", 11, "37 1 2 3 4 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {144, "TCE303Month", "TCE303Day", "Эл. сч. CE303 месяц", 30, "1x6 2x6 3x6 4x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {145, "TCE301Day", "TCE30XBaseArch", "Эл. сч. CE301 сут.", 18, "1x6 2x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {146, "TCE301HH", "TCE30XBaseArch", "Эл. сч. CE301 срезы", 9, "37 1 2 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {147, "TCE301Month", "TCE301Day", "Эл. сч. CE301 месяц", 18, "1x6 2x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {160, "TCE6827I", "TC6823Adapter", "Эл. сч. ЦЭ6827И", 7, "0x7", false, 100, 10, 0, 0, kCEPassword},
    {177, "TCE208", "TCE208Base", "Эл. сч. CE208", 21, "0 1 2 3 4x5 5x5 6 7 8 9 10 11 12", false, 40, 7, 2, 1, kZeros},
    {178, "TCE303_2", "TCE303", "Эл. сч. CE303-2", 36, "0 1 2 3 4 5 6 7 8 9x3 10x3 11x2 12x2 13x3 14x3 15x3 16x3 17x4 18", false, 20, 5, 0, 0x80, kCEPassword},
    {179, "TCE208Log", "TCE208Base", "Эл. сч. CE208 журналы", 11, "0x5 37x6", true, 40, 7, 2, 1, kZeros},
    {180, "TCE208Month", "TCE208Base", "Эл. сч. CE208 месяцы", 16, "0x5 1x5 37x6", true, 40, 7, 2, 1, kZeros},
    {181, "TCE208Day", "TCE208Month", "Эл. сч. CE208 сутки", 16, "0x5 1x5 37x6", true, 40, 7, 2, 1, kZeros},
    {182, "TCE208Arch", "TCE208Base", "Эл. сч. CE208 срезы", 8, "0x2 37x6", true, 40, 7, 2, 1, kZeros},
    {183, "TCE30XLog", "TCE30XBaseArch", "Эл. сч. CE301/303 журналы", 10, "0 1x3 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {184, "TCE304Month", "TCE304Arch_Base", "Эл. сч. CE304 месяцы", 15, "0x9 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {185, "TCE304Day", "TCE304Arch_Base", "Эл. сч. CE304 сутки", 15, "0x9 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {186, "TCE304Srez", "TCE304Arch_Base", "Эл. сч. CE304 срезы", 8, "0x2 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {192, "TCE301GroupCmd", "TCE30X_Base", "Эл. сч. CE301 групповое чтение", 35, "0x3 1 2x6 3x6 4x3 5x3 6x4 7 8x3 9x4 10", false, 20, 5, 0, 0x80, kCEPassword},
    {193, "TCE303GroupCmd", "TCE30X_Base", "Эл. сч. CE303 групповое чтение", 35, "0x3 1 2x6 3x6 4x6 5x6 6x3 7x3 8", false, 20, 5, 0, 0x80, kCEPassword},
    {194, "TCE303_2GroupCmd", "TCE30X_Base", "Эл. сч. CE303-2 групповое чтение", 35, "0x3 1 2 3 4 5 6x3 7x3 8x4 9 10x5 11x3 12x3 13x4 14", false, 20, 5, 0, 0x80, kCEPassword},
    {195, "TCE301MonthGroupCmd", "TCE301Month", "Эл. сч. CE301 месяц групповое чтение", 18, "0x6 1x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {196, "TCK142OeiTkdsrFhu", "TCE301Day", "Эл. сч. CE301 сут. групповое чтение", 18, "0x6 1x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {197, "TCE303MonthGroupCmd", "TCE303Month", "Эл. сч. CE303 месяц групповое чтение", 30, "0x6 1x6 2x6 3x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {198, "TCK383DjbDgqyjYkx", "TCE303Day", "Эл. сч. CE303 сут. групповое чтение", 30, "0x6 1x6 2x6 3x6 37x6", true, 20, 5, 0, 0x80, kCEPassword},
    {239, "TCE102M_Base", "TCE30X_Base", "Эл. сч. CE102M/CE201", 18, "0 1 5 6 7 8x6 9 10 11 12 13 14 15", false, 20, 5, 0, 0x80, kCEPassword},
    {240, "TCE102M_Days", "TCE30XBaseArch", "Эл. сч. CE102M сутки", 12, "1x6 37x6", true, 20, 5, 0, 0x80, "00000000000000003631353832302D000000000000"},
    {241, "TCE102M_Monthes", "TCE102M_Days", "Эл. сч. CE102M месяцы", 12, "1x6 37x6", true, 20, 5, 0, 0x80, "00000000000000003631353832300D000000000000"},
    {256, "TCE2726", "TOkv33042SeriesAdapter", "Эл. сч. ЦЭ2726А", 24, "0x10 1x4 2x6 3x3 4", false, 6, 5, 2, 1, "040100000000000000000000000000000000000000"},
    {257, "TCE2727", "TCE2726", "Эл. сч. ЦЭ2727А", 27, "0x10 1x4 2x6 3x3 4x4", false, 6, 5, 2, 1, "050100000000000000000000000000000000000000"},
    {262, "TCE102R5_1", "TOkv33042SeriesAdapter", "Эл. сч. CE102R5.1", 29, "0 1 2x6 3x10 4x3 5x2 6 7 8 9 10 11", false, 0, 5, 0, 1, "0A0000000000000000000000000000000000000000"},
};

// Each code is created, compared untouched with its table row, and then given other settings for
// the mask check. The order matters: SetSettings replaces the block, so the defaults have to be
// compared first.
TEST(CEMeterCatalogue, EveryCodeAsTheBlockListsIt) {
  PasswordsReset reset;
  for (const TCatalogueRow& row : kCatalogue) {
    SCOPED_TRACE(row.Code);
    auto a = CatalogueAdapter(row.Code, row.Class, row.Base, row.Caption, row.Rows);
    // A fatal check returns from the whole test, so the codes after a missing adapter are not
    // examined in that run.
    ASSERT_TRUE(a);
    const std::string map = a->GetGroupMap();
    EXPECT_EQ(std::vector<uint8_t>(map.begin(), map.end()), Runs(row.Groups));
    EXPECT_EQ(a->IsArchive(), row.Archive);
    EXPECT_EQ(a->Timeout, row.Timeout);
    EXPECT_EQ(a->Speed, row.Speed);
    EXPECT_EQ(a->FrameFormat, row.FrameFormat);
    EXPECT_EQ(a->NetAddr, row.NetAddr);
    EXPECT_EQ(a->Retries, 3);
    EXPECT_EQ(a->InterfaceKind, 2);
    EXPECT_EQ(a->GatewayAddress, 0);
    EXPECT_EQ(a->Route, -1);
    EXPECT_EQ(a->Settings(), row.Settings);
    // Every map holding group 37 writes the 5-byte mask, even with nothing selected.
    ASSERT_TRUE(a->SetSettings(std::string(38, '0') + "ABCD"));
    // The block just set ends in the marker ABCD: 38 zeros fill bytes 0 to 18, which leaves bytes
    // 19 and 20 for it, the end of the mask.
    a->WriteMask();
    // Both sides are booleans, so the check works in both directions: a map with group 37 (0x25)
    // must lose the marker and a map without it must keep it.
    EXPECT_EQ(SettingsBytes(*a, 19, 2) != "ABCD", map.find('\x25') != std::string::npos);
  }
  // The abstract bases of the block are never created.
  for (TAdapterClass base : {&TCE30XBaseArchClass, &TCE304Arch_BaseClass, &TCE208BaseClass, &TISKRABaseClass})
    EXPECT_EQ(CreateAdapter(base, nullptr), nullptr) << base->Name;
}

TEST(CEMeterCatalogue, ClassesThatDifferOnlyInTheirCaption) {
  struct Case {
    int code;
    // The code compared with, which is not necessarily the parent class: 185 is paired with 184,
    // and both derive from TCE304Arch_Base.
    int base;
  };
  for (const Case& c : {Case{144, 142}, Case{147, 145}, Case{181, 180}, Case{184, 185}, Case{241, 240}, Case{134, 92}}) {
    SCOPED_TRACE(c.code);
    const TAdapterClass cls = FindAdapterClass(c.code);
    const TAdapterClass base = FindAdapterClass(c.base);
    // Comparing data() compares addresses, so two separate tables with equal contents would fail:
    // both classes have to refer to the very same rows. An edit to the rows of code 142 therefore
    // changes code 144 as well.
    EXPECT_EQ(ClassRows(cls).data(), ClassRows(base).data());
    EXPECT_EQ(ClassGroups(cls).data(), ClassGroups(base).data());
    auto a = CreateAdapter(cls, nullptr);
    auto b = CreateAdapter(base, nullptr);
    auto* sa = dynamic_cast<TOkv33042SeriesAdapter*>(a.get());
    auto* sb = dynamic_cast<TOkv33042SeriesAdapter*>(b.get());
    EXPECT_NE(sa->Caption(), sb->Caption());
    EXPECT_EQ(sa->Timeout, sb->Timeout);
    EXPECT_EQ(sa->NetAddr, sb->NetAddr);
    // The depth may differ just for the pair 241 and 240, 13 against 45; for the other pairs the
    // expected value is false, meaning equal depths.
    EXPECT_EQ(sa->GetArchiveDepth() != sb->GetArchiveDepth(), c.code == 241) << "CE102M months keep 13";
  }
  // A tag passed with three characters keeps two.
  auto ce303 = CreateAdapterOfType(93, nullptr);
  EXPECT_EQ(ce303->Parameters[6].Code, "AE");
}

TEST(CEMeterCatalogue, OptionBitsOfNetAddr) {
  struct Case {
    int code;
    unsigned bit;
    void (*set)(TOkv33042SeriesAdapter&, bool);
    bool (*get)(const TOkv33042SeriesAdapter&);
    // True where the option is stored inverted, so that a zero bit means on; two directions in bit
    // 2 is the one such case here.
    bool setMeansClear;
  };
  // A bit changes its meaning with the class. Bit 0 is password sending for code 142 but the
  // record limit for code 181, and bit 1 is tested as record limit on code 143 and as short read
  // on code 195, both through TCE30X_Base. A NetAddr value can therefore be read only together
  // with its type code.
  const Case cases[] = {
      {142, 0, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE30X_Base&>(a).SetPasswordSend(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE30X_Base&>(a).GetPasswordSend(); }, false},
      {181, 0, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE208Base&>(a).SetRecordLimit(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE208Base&>(a).GetRecordLimit(); }, false},
      {143, 1, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE30X_Base&>(a).SetRecordLimit(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE30X_Base&>(a).GetRecordLimit(); }, false},
      {195, 1, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE30X_Base&>(a).SetShortRead(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE30X_Base&>(a).GetShortRead(); }, false},
      {180, 1, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE208Month&>(a).SetShortRead(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE208Month&>(a).GetShortRead(); }, false},
      {142, 2, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TC6823Adapter&>(a).SetTwoDirections(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TC6823Adapter&>(a).GetTwoDirections(); }, true},
      {186, 3, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE30X_Base&>(a).SetSkipEmptyRecords(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE30X_Base&>(a).GetSkipEmptyRecords(); }, false},
      {241, 4, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE30X_Base&>(a).SetSkipDates(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE30X_Base&>(a).GetSkipDates(); }, false},
      {198, 7, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TC6823Adapter&>(a).SetTimeCorrection(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TC6823Adapter&>(a).GetTimeCorrection(); }, false},
      {257, 7, [](TOkv33042SeriesAdapter& a, bool v) { dynamic_cast<TCE2726&>(a).SetTimeCorrection(v); },
       [](const TOkv33042SeriesAdapter& a) { return dynamic_cast<const TCE2726&>(a).GetTimeCorrection(); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "code " << c.code << " bit " << c.bit);
    auto a = CreateAdapterOfType(c.code, nullptr);
    ASSERT_TRUE(a);
    // Starting from 0x00 reveals a setter that sets too many bits, starting from 0xFF one that
    // clears or overwrites its neighbours.
    for (const uint8_t start : {uint8_t{0x00}, uint8_t{0xFF}}) {
      for (const bool value : {true, false}) {
        a->NetAddr = start;
        c.set(*a, value);
        const uint8_t bit = static_cast<uint8_t>(1u << c.bit);
        EXPECT_EQ(a->NetAddr & ~bit, start & ~bit) << "the other bits stay";
        // For code 142 with its inverted bit 2, start 0xFF and value true give 0xFB, while start
        // 0x00 and false give 0x04. For code 198, start 0x00 and true give 0x80.
        EXPECT_EQ((a->NetAddr & bit) != 0, value != c.setMeansClear);
        EXPECT_EQ(c.get(*a), value);
      }
    }
  }
  // The journal type of code 183 takes bits 3 to 6.
  auto log = NewAdapter<TCE30XLog>(FindAdapterClass(183));
  // 0x87 has bits 0, 1, 2 and 7 set, the ones outside the journal field, so a lost neighbour
  // shows. Type 9 is binary 1001 and touches both ends of the field: 9 << 3 is 0x48 and the byte
  // becomes 0xCF.
  log->NetAddr = 0x87;
  log->SetLogType(9);
  EXPECT_EQ(log->NetAddr, 0x87 | 9 << 3);
  EXPECT_EQ(log->GetLogType(), 9);
}

}  // namespace
