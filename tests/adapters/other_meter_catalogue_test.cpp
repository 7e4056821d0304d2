// The block of the other electricity meters as one catalogue: every code's
// class, base, caption, rows, archive flag, link defaults and mask width as a
// new adapter has them; the abstract bases; the hex-digit password setters.
#include <gtest/gtest.h>

#include <functional>

#include "adapters/adapter_registry.h"
#include "adapters/gran_electro_adapters.h"
#include "adapters/milur_arbitr_adapters.h"
#include "adapters/mir_puma_adapters.h"
#include "adapters/neva_mt_adapters.h"
#include "adapters/otan_rim_mks_adapters.h"
#include "mercury_test_support.h"

namespace {

// The state one type code must show right after creation, before any setting is changed. Class and
// Base are names held as text.
struct TCatalogueRow {
  int Code;
  const char* Class;
  const char* Base;
  const char* Caption;
  int Rows;
  bool Archive;
  int Timeout;
  int NetAddr;
  int Speed;
  int FrameFormat;
  int InterfaceKind;
  bool WideMask;  // the selection mask takes 5 bytes
};

// Name of the series class, given as the base of the meters that derive from it directly.
constexpr const char* kSeries = "TOkv33042SeriesAdapter";

// Rows go by ascending code. Base is the immediate parent, so longer chains are read across rows:
// 202 derives from the class of 201, which derives from the class of 199.
const TCatalogueRow kCatalogue[] = {
    {132, "TSET4TMQ2", "TSet2AdapterQ", "Эл. сч. СЭТ-4ТМ2-Q2", 40, false, 4, 1, 5, 1, 2, true},
    {137, "TCEEO", "TISKRABase", "Эл. сч. СЭЭО1/СЭЭТx", 17, false, 200, 1, 10, 0, 2, true},
    {138, "TCEA_102", kSeries, "Эл. сч. СЭА-102", 16, false, 40, 1, 10, 0, 2, false},
    {139, "TCEA_32", "TCEA_102", "Эл. сч. СЭА-32", 16, false, 40, 1, 10, 0, 2, false},
    {140, "TMirC03_1", "TMirC03Base", "Эл. сч. МИР С-03 энергия", 38, false, 6, 1, 5, 0, 2, false},
    {141, "TMirC03_2", "TMirC03Base", "Эл. сч. МИР С-03 мощность", 28, false, 6, 1, 5, 0, 2, false},
    {148, "TPuma103", kSeries, "Эл. сч. Пума-103", 10, false, 10, 1, 8, 0, 2, false},
    {149, "TMercury225", kSeries, "Концентратор Меркурий-225", 4, false, 4, 1, 2, 0, 2, false},
    {150, "TMercury233ARTArch30m", "TMercury230ARTArch30m", "Эл. сч. Меркурий 233ART срезы v.7.1", 12, true, 6, 1, 5, 0, 2, true},
    {151, "TOtan", kSeries, "Эл. сч. Отан", 36, false, 4, 1, 5, 0, 2, false},
    {159, "TRIM_MKS", kSeries, "Эл. сч. РиМ + РиМ 099.02", 17, false, 20, 1, 5, 0, 1, false},
    {161, "TSOE04", "TSET3", "Эл. сч. СОЭ-04-К", 14, false, 6, 1, 7, 0, 2, false},
    {167, "TSEB2ADay", "TPSC3_4ArchMonthPAdapter", "Эл. сч. СЭБ-2А сут. архив", 11, true, 40, 0, 7, 0, 2, true},
    {187, "TBetarESO", kSeries, "Эл. сч. ЭСО Бетар", 22, false, 10, 1, 8, 0, 2, false},
    {189, "TNevaMT1", "TNevaMTBase", "Эл. сч. Нева-MT1", 14, false, 10, 1, 5, 0, 2, false},
    {190, "TGammaDay", "TGamma3", "Эл. сч. Гамма, сутки", 12, true, 4, 1, 5, 2, 2, true},
    {199, "TMilur104", kSeries, "Эл. сч. Милур-104", 13, false, 3, 255, 5, 0, 2, false},
    {200, "TArbitrT", kSeries, "Эл. сч. Арбитр-Т", 27, false, 3, 1, 5, 0, 2, false},
    {201, "TMilur104Day", "TMilur104", "Эл. сч. Милур-104 сутки", 11, true, 3, 255, 5, 0, 2, true},
    {202, "TMilur104Month", "TMilur104Day", "Эл. сч. Милур-104 месяцы", 11, true, 3, 255, 5, 0, 2, true},
    {203, "TMilur104Srezy", "TMilur104", "Эл. сч. Милур-104 срезы", 7, true, 3, 255, 5, 0, 2, true},
    {208, "TMirtekAR", kSeries, "Эл. сч. Миртек AR", 38, false, 20, 1, 5, 0, 2, false},
    {209, "TMirtekA", "TMirtekAR", "Эл. сч. Миртек A", 15, false, 20, 1, 5, 0, 2, false},
    {236, "TMerc225Short", kSeries, "Концентратор Меркурий-225 короткие команды", 12, false, 4, 1, 4, 0, 2, false},
    {237, "TNevaMT3", "TNevaMTBase", "Эл. сч. Нева-MT3", 37, false, 10, 1, 5, 0, 2, true},
    {246, "TMerc203DayArch", "TMercury20x_Month", "Эл. сч. Меркурий 203 сут.", 11, true, 6, 0, 5, 0, 2, true},
    {251, "TMercury203_Srez", "TMercury20x_ArchBase", "Эл. сч. Меркурий 203 срезы", 8, true, 6, 0, 5, 0, 2, true},
    {261, "TLumetra_Modbus", kSeries, "Эл. сч. OKV-3304.5 Lumetra EE-1", 36, false, 4, 1, 5, 0, 2, false},
};

TEST(OtherMeterCatalogue, EveryCodeAsTheBlockListsIt) {
  PasswordsReset reset;
  // The fixed count makes a row lost from or added to the table fail here, since the loop below
  // would simply run over whatever is left.
  ASSERT_EQ(std::size(kCatalogue), 28u);
  for (const TCatalogueRow& row : kCatalogue) {
    // The trace adds the type code to a failure message inside the loop; without it the shared
    // checks would not tell which row failed.
    SCOPED_TRACE(row.Code);
    auto a = CatalogueAdapter(row.Code, row.Class, row.Base, row.Caption, row.Rows);
    // A null adapter ends the whole test here, because the checks below dereference it. The EXPECT
    // checks that follow let the loop go on to the next code.
    ASSERT_TRUE(a);
    // No row is preselected, except the memory address the 233ART slices take
    // from their Mercury 230 base.
    EXPECT_EQ(a->GetParameterMask(), row.Code == 150 ? RowMask({11}) : 0u);
    EXPECT_EQ(a->IsArchive(), row.Archive);
    EXPECT_EQ(a->Timeout, row.Timeout);
    EXPECT_EQ(a->NetAddr, row.NetAddr);
    EXPECT_EQ(a->Speed, row.Speed);
    EXPECT_EQ(a->FrameFormat, row.FrameFormat);
    EXPECT_EQ(a->InterfaceKind, row.InterfaceKind);
    // From here to Coprocessor the defaults are the same for all the codes in the table, so they
    // have no column of their own.
    EXPECT_EQ(a->Retries, 3);
    EXPECT_EQ(a->GatewayAddress, 0);
    EXPECT_EQ(a->GateType, 0);
    EXPECT_EQ(a->Route, -1);
    EXPECT_EQ(a->Coprocessor, 0);
    // Bytes 19 and 20 belong to the mask only when it takes 5 bytes, whatever is selected.
    ASSERT_TRUE(a->SetSettings(a->Settings().substr(0, 38) + "ABCD"));
    // The 38 digits kept above are bytes 0 to 18, which puts the marker ABCD into bytes 19 and 20
    // just before the mask is written.
    a->WriteMask();
    // A marker that survives means a mask of 3 bytes, ending at byte 18. A wide mask overwrites it
    // even when no row is selected, because its upper two bytes are then written as zeros.
    EXPECT_EQ(SettingsBytes(*a, 19, 2) != "ABCD", row.WideMask);
  }
  // The abstract bases have no code and are never created.
  for (TAdapterClass base : {&TMirC03BaseClass, &TNevaMTBaseClass, &TGranElectroBaseClass}) {
    // Two ways to reach a base are closed: creating it directly gives null, and the registry scan
    // below shows that no type code leads to it.
    EXPECT_EQ(CreateAdapter(base, nullptr), nullptr) << base->Name;
    for (const auto& entry : AdapterRegistry) EXPECT_NE(entry.AdapterClass, base) << base->Name;
  }
}

// With this block every electricity meter of the registry carries its rows;
// what is left undescribed are modules, instruments and heat calculators
// (the PLC switch and timer, 46 and 47, are modules listed with the meters).
TEST(OtherMeterCatalogue, EveryElectricityMeterIsDescribed) {
  int meters = 0;
  for (const auto& entry : AdapterRegistry) {
    // Codes 46 and 47 fall into the electricity category but are left out by number, so a new
    // module placed in that category would need the same exception.
    if (AdapterTypeCategory(entry.Code) != type_category::kElectricity || entry.Code == 46 || entry.Code == 47) continue;
    ++meters;
    auto a = CreateAdapterOfType(entry.Code, nullptr);
    ASSERT_TRUE(a) << entry.Code;
    // The code and class name are printed because the loop continues after a failure and may
    // report several undescribed meters in one run.
    EXPECT_TRUE(a->IsDescribed()) << entry.Code << " " << entry.AdapterClass->Name;
  }
  // The lower bound keeps the test from passing on nothing: if the category lookup stopped
  // matching, the loop would skip all entries and check no meter.
  EXPECT_GT(meters, 100);
}

TEST(OtherMeterCatalogue, RowsPastTheGroupMapRequestNothing) {
  auto otan = NewAdapter(&TOtanClass);
  // The class has 36 rows but its map has 32 entries, so rows 32 to 35 have no group to ask for.
  ASSERT_EQ(otan->GetGroupMap().size(), 32u);
  // Selecting such rows is allowed: they add no bit to the mask and no request to the count, and
  // the lookup must not run past the end of the map.
  EXPECT_EQ(otan->MaskToHex(RowMask({32, 33, 34, 35})), "0000000000");
  EXPECT_EQ(otan->RequestGroupCount(RowMask({32, 33, 34, 35})), 0);
  // Group 6 is bit 6 of the first mask byte, 0x40. Row 32, selected along with row 31, changes
  // nothing.
  EXPECT_EQ(otan->MaskToHex(RowMask({31, 32})), "4000000000") << "row 31 is still in group 6";
}

// Every setter of a password kept as hexadecimal digits: a text with any other
// character stores nothing, a text of digits is stored upper-cased.
TEST(OtherMeterCatalogue, HexPasswordSettersRefuseOtherCharacters) {
  // The password calls are reached by casting to a particular class, so each entry wraps its own
  // pair behind one common signature.
  struct Setter {
    TAdapterClass cls;
    std::function<bool(TOkv33042SeriesAdapter&, std::string_view)> set;
    std::function<std::string(const TOkv33042SeriesAdapter&)> get;
  };
  // The casts are to references, so an entry whose class does not match its cast throws
  // std::bad_cast instead of passing a null on. Several entries cast to a parent:
  // TMilur104SrezyClass is checked through TMilur104, and TMirC03_2Class through TMirC03Base.
  const Setter setters[] = {
      {&TGranElectroClass, [](auto& a, auto t) { return dynamic_cast<TGranElectroBase&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TGranElectroBase&>(a).GetPassword(); }},
      {&TMirC03_2Class, [](auto& a, auto t) { return dynamic_cast<TMirC03Base&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TMirC03Base&>(a).GetPassword(); }},
      {&TPuma103Class, [](auto& a, auto t) { return dynamic_cast<TPuma103&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TPuma103&>(a).GetPassword(); }},
      {&TRIM_MKSClass, [](auto& a, auto t) { return dynamic_cast<TRIM_MKS&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TRIM_MKS&>(a).GetPassword(); }},
      {&TMilur104SrezyClass, [](auto& a, auto t) { return dynamic_cast<TMilur104&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TMilur104&>(a).GetPassword(); }},
      {&TArbitrTClass, [](auto& a, auto t) { return dynamic_cast<TArbitrT&>(a).SetPassword(t); },
       [](const auto& a) { return dynamic_cast<const TArbitrT&>(a).GetPassword(); }},
  };
  // The bad character stands at the start, in the middle or at the end, so the whole text has to
  // be checked before anything is stored. A leading space and a 0x prefix are listed because the
  // standard hexadecimal number parsers accept them. The 17-character text has its one wrong
  // letter in the last place, after 16 good digits.
  const char* refused[] = {"12G4", " 1234", "0x12", "12-4", "ДА", "1234567890ABCDEFZ", "1\n"};
  for (const Setter& s : setters) {
    SCOPED_TRACE(s.cls->Name);
    auto a = NewAdapter(s.cls);
    // A good password goes in first, so that each refusal below has a known value to leave in
    // place.
    ASSERT_TRUE(s.set(*a, "0abc"));
    const std::string settings = a->Settings();
    // The settings are hexadecimal text themselves, so the password digits can be searched for
    // directly, without naming the offset each class keeps them at.
    EXPECT_NE(settings.find("0ABC"), std::string::npos) << "held in upper case";
    for (const char* text : refused) {
      EXPECT_FALSE(s.set(*a, text)) << text;
      // The whole settings text is compared, which also catches a setter that returns false after
      // writing some of the digits or touching other bytes.
      EXPECT_EQ(a->Settings(), settings) << text;
    }
    // An empty text is all "0".
    ASSERT_TRUE(s.set(*a, ""));
    // The expected length is taken from the getter, so the password width of each class need not
    // be listed here.
    EXPECT_EQ(s.get(*a), std::string(s.get(*a).size(), '0'));
  }
}

}  // namespace
