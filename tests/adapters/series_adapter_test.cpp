/*
 * Checks the series adapter against small class descriptions made up here, so that each rule can
 * be seen apart from a real meter's table. CreateAdapter builds an object from such a description
 * and applies its Parent chain. From then on the settings block, 21 bytes handled as 42 hex
 * digits, is the shared state: setters, default password, archive depth and request mask all write
 * into it. One path leads from selected rows through the group map to the mask bytes; the other
 * leads from answer bytes through the rows to a block of values.
 */
#include "adapters/series_adapter.h"

#include <gtest/gtest.h>

#include "adapter_test_support.h"
#include "adapters/adapter_registry.h"
#include "adapters/meter_passwords.h"

namespace {

// Rows of sizes 4, 2, 3 (type 1) and small maps, as classes described by data alone.
constexpr TParameterRow kRows[] = {
    {"a", "A", 1, 1, 0, 4, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"b", "B", 1, 1, 4, 2, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"c", "C", 1, 1, 6, 3, 1, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"d", "D", 3, 0, 9, 2, 1, 0, 0, 0, 0, var_type::Integer, 1, 0},
    {"e", "E", 3, 1, 19, 4, 1, 0, 0, 0, 0, var_type::LongWord, 1, 0},
    {"f", "F", 1, 1, 11, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
    {"g", "G", 1, 1, 15, 4, 0, 0, 2, 9, 9, var_type::Double, 1, 0},
};
// Rows 0 and 1 share group 0. The highest group, 32, lies in the fifth mask byte, so WriteMask
// writes five bytes for this map.
constexpr uint8_t kWideGroups[] = {0, 0, 2, 8, 16, 24, 32};
// The highest group is 2, and for this map WriteMask writes three bytes, which end before settings
// byte 19.
constexpr uint8_t kNarrowGroups[] = {0, 0, 1, 2};
// Group 37 is bit 5 of the fifth mask byte, which is settings byte 20, the byte that also holds
// the clock synchronisation bit.
constexpr uint8_t kArchiveGroups[] = {0, 1, 37};

constinit const TAdapterClassInfo kWideClass = {
    .Name = "TWideTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
    .Caption = "Широкий",
    .Rows = kRows,
    .Groups = kWideGroups,
};
// Takes the first four rows, matching the four entries of its group map.
constinit const TAdapterClassInfo kNarrowClass = {
    .Name = "TNarrowTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
    .Caption = "Узкий",
    .Rows = std::span(kRows, 4),
    .Groups = kNarrowGroups,
};
// Settings states the first two bytes, and the others stay zero apart from the depth: 1440 is
// 0x05A0, stored as A0 05 in bytes 14 and 15.
constinit const TAdapterClassInfo kArchiveClass = {
    .Name = "TArchiveTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
    .Caption = "Архив",
    .Rows = std::span(kRows, 3),
    .Groups = kArchiveGroups,
    .Link = {.Timeout = 20, .Retries = 2, .Speed = 5},
    .Settings = "0102",
    .ArchiveDepth = 1440,
    .Archive = true,
};

// A chain: the child states only what differs, the grandchild only a caption.
constexpr TParameterRow kChildRows[] = {
    {"x", "X", 1, 1, 0, 2, 0, 0, 0, 0, 0, var_type::Double, 1, 0},
};
// Counts Finish calls. It lives outside the tests because the Finish lambda captures nothing and
// can reach just static data; a test that checks it must set it to zero first.
int finishCalls = 0;
class TChainAdapter : public TOkv33042SeriesAdapter {
 public:
  using TOkv33042SeriesAdapter::TOkv33042SeriesAdapter;
  void ApplyDefaultPassword(std::string_view password) override {
    // The derived setter runs, and sees what the chain set before it.
    Seen = std::string(password) + "@" + Settings().substr(0, 4);
    // Byte 3 lies beyond the bytes the classes state, so 77 in the final settings shows that this
    // override ran.
    SetSettingsByte(3, 0x77);
  }
  std::string Seen;
};
constinit const TMeterPasswordSetting kChainPassword{"ChainTestPassword", "42"};
// The caption and the group map are left out here and come from kArchiveClass. Settings starts at
// byte 1, so AB replaces the parent's 02 and the parent's 01 stays. Archive is stated as false,
// which has to count as a statement and not as a missing value, because the parent says true.
constinit const TAdapterClassInfo kChildClass = {
    .Name = "TChildTest",
    .Parent = &kArchiveClass,
    .Construct = ConstructAdapter<TChainAdapter>,
    .Rows = kChildRows,
    .Link = {.Retries = 7, .Route = 4},
    .Settings = {1, "AB"},
    .Archive = false,
    .Password = &kChainPassword,
    .Finish = [](TOkv33042SeriesAdapter& a) {
      ++finishCalls;
      // Storing the row count proves that the rows were in place before Finish ran: one row gives
      // 01 in byte 4.
      a.SetSettingsByte(4, static_cast<uint8_t>(a.ParamCount));
    },
};
// States no Construct, so the object is still a TChainAdapter, taken from the nearest ancestor
// that names one.
constinit const TAdapterClassInfo kGrandchildClass = {
    .Name = "TGrandchildTest",
    .Parent = &kChildClass,
    .Caption = "Внук",
};
// States what its parent already gives, field by field.
constinit const TAdapterClassInfo kRepeatingClass = {
    .Name = "TRepeatingTest",
    .Parent = &kChildClass,
    .Construct = ConstructAdapter<TChainAdapter>,
    .Caption = "Архив",
    .Rows = kChildRows,
    .Groups = kArchiveGroups,
    .Link = {.Timeout = 20, .Retries = 7, .NetAddr = 1, .Speed = 6},
    .Settings = "01AB",
    .ArchiveDepth = 1440,
    .Archive = false,
    .Password = &kChainPassword,
};

// Moves ownership from the TCustomAdapter pointer to one of the series type, so that the tests can
// reach the series methods. If CreateAdapter gives null, the cast gives null too.
std::unique_ptr<TOkv33042SeriesAdapter> Make(TAdapterClass cls) {
  std::unique_ptr<TCustomAdapter> made = CreateAdapter(cls, nullptr);
  return std::unique_ptr<TOkv33042SeriesAdapter>(dynamic_cast<TOkv33042SeriesAdapter*>(made.release()));
}

uint64_t Bits(std::initializer_list<int> bits) {
  uint64_t m = 0;
  // The 1 has to be 64 bits wide, since tests pass bits up to 63 and shifting a plain int that far
  // is undefined.
  for (int b : bits) m |= uint64_t{1} << b;
  return m;
}

void Select(TOkv33042SeriesAdapter& a, uint64_t mask) {
  // Sets or clears the mark of each row in the table, so nothing of an earlier selection survives.
  // Mask bits past ParamCount are not looked at.
  for (int i = 0; i < a.ParamCount; ++i) a.Parameters[static_cast<size_t>(i)].Selected = (mask >> i & 1) ? 1 : 0;
}

// An adapter built directly, without CreateAdapter, has no class data applied. These values are
// therefore the starting point that a class description changes, and a class that omits a link
// field ends up with the one listed here.
TEST(SeriesAdapter, NewAdapterHasTheSeriesDefaults) {
  TOkv33042SeriesAdapter a(nullptr);
  EXPECT_EQ(a.Timeout, 0);
  EXPECT_EQ(a.Retries, 3);
  EXPECT_EQ(a.NetAddr, 1);
  EXPECT_EQ(a.GatewayAddress, 0);
  EXPECT_EQ(a.FrameFormat, 0);
  EXPECT_EQ(a.InterfaceKind, 2);
  EXPECT_EQ(a.Speed, 0);
  EXPECT_EQ(a.GateType, 0);
  EXPECT_EQ(a.Route, -1);
  EXPECT_EQ(a.Coprocessor, 0);
  EXPECT_EQ(a.Settings(), std::string(42, '0'));
  EXPECT_EQ(a.ParamCount, 0);
  EXPECT_EQ(a.GetGroupMap(), "");
  EXPECT_FALSE(a.IsArchive());
  EXPECT_FALSE(a.IsDescribed());
}

TEST(SeriesAdapter, ClassDataIsAppliedAfterConstruction) {
  auto a = Make(&kArchiveClass);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->Caption(), "Архив");
  EXPECT_EQ(a->TypeCode(), 0) << "the creator sets the type code";
  EXPECT_EQ(a->ParamCount, 3);
  EXPECT_EQ(a->Parameters[2].Name, "c");
  EXPECT_EQ(a->Timeout, 20);
  EXPECT_EQ(a->Retries, 2);
  EXPECT_EQ(a->Speed, 5);
  // kArchiveClass does not state NetAddr, so the series default of 1 remains.
  EXPECT_EQ(a->NetAddr, 1);
  EXPECT_EQ(a->GetArchiveDepth(), 1440);
  EXPECT_EQ(a->Settings(), "0102000000000000000000000000A0050000000000");
  EXPECT_TRUE(a->IsArchive());
  EXPECT_TRUE(a->IsDescribed());
  // The length 3 is passed because the map starts with a zero byte, at which a plain C string
  // would end. 0x25 is group 37.
  EXPECT_EQ(a->GetGroupMap(), std::string("\x00\x01\x25", 3));
}

TEST(SeriesAdapter, ChainAppliesRootToLeafWhatEachClassStates) {
  // Clears calls counted by other tests that built a child class, so the 1 expected below does not
  // depend on test order.
  finishCalls = 0;
  auto a = Make(&kGrandchildClass);
  ASSERT_TRUE(a);
  // typeid on a reference to a polymorphic class gives the type of the actual object, not that of
  // the reference.
  const TCustomAdapter& made = *a;
  EXPECT_EQ(typeid(made), typeid(TChainAdapter)) << "the C++ type is inherited";
  EXPECT_EQ(a->ClassType(), &kGrandchildClass);
  EXPECT_EQ(a->Caption(), "Внук");
  ASSERT_EQ(a->ParamCount, 1) << "the child's rows replace the inherited";
  EXPECT_EQ(a->Parameters[0].Name, "x");
  // Row 1 is past ParamCount but still readable; it held "b" from kArchiveClass until the child's
  // single row replaced the table.
  EXPECT_EQ(a->Parameters[1].Name, "") << "nothing of the replaced rows is left";
  EXPECT_EQ(a->GetGroupMap(), std::string("\x00\x01\x25", 3)) << "the map is inherited";
  const TLinkDefaults link{a->Timeout, a->Retries, a->NetAddr, a->GatewayAddress, a->FrameFormat,
                           a->InterfaceKind, a->Speed, a->GateType, a->Route, a->Coprocessor};
  // Each field is settled separately: Timeout and Speed come from kArchiveClass, Retries goes from
  // 2 to 7 and Route from -1 to 4 in the child, and the others keep the series defaults.
  EXPECT_EQ(link, (TLinkDefaults{.Timeout = 20, .Retries = 7, .Speed = 5, .Route = 4}));
  EXPECT_EQ(dynamic_cast<TChainAdapter&>(*a).Seen, "42@01AB") << "password after the class's settings bytes";
  // Read by bytes: 01 from kArchiveClass, AB from the child, 00, 77 from the password override, 01
  // from Finish, nine zero bytes, the depth 1440 as A0 05, and five zero bytes.
  EXPECT_EQ(a->Settings(), "01AB007701" "000000000000000000" "A005" "0000000000");
  EXPECT_EQ(a->GetArchiveDepth(), 1440);
  EXPECT_FALSE(a->IsArchive()) << "a stated false overrides the inherited true";
  // The grandchild states no Finish, and the child's must not run a second time on its behalf.
  EXPECT_EQ(finishCalls, 1) << "each class's Finish runs once";
  EXPECT_EQ(ClassCaption(&kChildClass), "Архив");
  EXPECT_EQ(ClassLink(&kGrandchildClass), link);
  // Without a constructor in the chain there is nothing to build, so CreateAdapter returns null.
  EXPECT_EQ(ClassConstructor(&TParametersAdapterClass), nullptr);
  EXPECT_EQ(CreateAdapter(&TParametersAdapterClass, nullptr), nullptr);
}

TEST(SeriesAdapter, RepeatedClassFieldsNamesEveryRepeat) {
  EXPECT_TRUE(RepeatedClassFields(&kChildClass).empty());
  EXPECT_TRUE(RepeatedClassFields(&kGrandchildClass).empty());
  // Each stated field is compared with what the whole chain above gives, not just with the direct
  // parent. The caption comes from two levels up, and NetAddr 1 equals the series default.
  // Settings counts as a repeat because 01AB is the merged result, although the child wrote just
  // AB at byte 1. Link.Speed is not in the list, as 6 differs from the inherited 5.
  const std::vector<std::string> expected = {"Construct", "Caption",      "Rows",    "Groups",  "Link.Timeout",
                                             "Link.Retries", "Link.NetAddr", "Settings", "ArchiveDepth", "Archive",
                                             "Password"};
  EXPECT_EQ(RepeatedClassFields(&kRepeatingClass), expected);
}

// An address kept in the settings block, as a class info states it: eight BCD
// digits at byte 0 here; a child inherits it, and stating it again is a repeat.
constinit const TAdapterClassInfo kBcdAddressClass = {
    .Name = "TBcdAddressTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
    .Caption = "Счётчик",
    .Address = {.At = 0, .Size = 4, .Encoding = 0},
};
constinit const TAdapterClassInfo kBcdAddressChildClass = {
    .Name = "TBcdAddressChildTest",
    .Parent = &kBcdAddressClass,
    .Caption = "Счётчик 2",
    .Address = {.At = 0, .Size = 4, .Encoding = 0},
};

TEST(SeriesAdapter, AddressInTheSettingsBlockIsStatedOnceAndRefusesWiderNumbers) {
  EXPECT_EQ(RepeatedClassFields(&kBcdAddressChildClass), std::vector<std::string>{"Address"});
  EXPECT_EQ(ClassAddressField(&kBcdAddressChildClass), kBcdAddressClass.Address);
  // A size of 0 means that the class keeps no address in the settings block.
  EXPECT_EQ(ClassAddressField(&kChildClass).Size, 0) << "NetAddr";
  for (TAdapterClass cls : {&kBcdAddressClass, &kBcdAddressChildClass}) {
    SCOPED_TRACE(cls->Name);
    auto a = Make(cls);
    ASSERT_TRUE(a);
    a->SetAddress(12345678);
    EXPECT_EQ(a->Settings().substr(0, 8), "78563412");
    EXPECT_EQ(a->GetAddress(), 12345678u);
    EXPECT_EQ(a->NetAddr, 1) << "untouched";
    const std::string settings = a->Settings();
    const std::string caption = a->Caption();
    // Four BCD bytes hold at most 99999999, so this number must change neither the block nor the
    // caption.
    a->SetAddress(100000000);  // nine digits
    EXPECT_EQ(a->Settings(), settings);
    EXPECT_EQ(a->Caption(), caption);
    // Valid as hex text and therefore stored, but the nibble A is not a decimal digit, so the
    // address reads as 0.
    ASSERT_TRUE(a->SetSettings("1A000000"));
    EXPECT_EQ(a->GetAddress(), 0u) << "digits that are no BCD number";
  }
}

// The last byte of the answer is its status. An empty text and a single digit hold no whole byte
// and are refused with the same code, 105, as a wrong status.
TEST(SeriesAdapter, ParseAnswerAcceptsStatusZeroAndTwoOnly) {
  struct Case {
    const char* answer;
    bool accepted;
    int status;
  } cases[] = {
      {"78563412AAAA02", true, 2},
      {"78563412AAAA00", true, 0},
      {"78563412AAAA01", false, 0},
      {"", false, 0},
      {"0", false, 0},
  };
  for (const auto& c : cases) {
    auto a = Make(&kNarrowClass);
    // Starts without an error, because ParseAnswer refuses whatever arrives once the code is
    // nonzero, as the next test shows.
    TResultCode result{0, "OK"};
    auto block = a->ParseAnswer(c.answer, result);
    if (c.accepted) {
      ASSERT_TRUE(block) << c.answer;
      EXPECT_EQ(result.Code, 0);
      EXPECT_EQ(block->Status, c.status);
      // The answer carries data for rows a and b alone, yet the block has an entry for each of the
      // four rows.
      ASSERT_EQ(block->Values.size(), 4u);
      EXPECT_EQ(block->Values[0].Name, "a");
      // The low byte comes first: 78 56 34 12 is 0x12345678.
      EXPECT_EQ(block->Values[0].Value, TVariant(double{0x12345678}));
      EXPECT_EQ(block->Values[1].Value, TVariant(double{0xAAAA}));
    } else {
      EXPECT_FALSE(block) << c.answer;
      EXPECT_EQ(result.Code, 105);
      EXPECT_EQ(result.Text, "нет ответа от адаптера");
    }
  }
}

TEST(SeriesAdapter, ParseAnswerKeepsAnEarlierError) {
  auto a = Make(&kNarrowClass);
  // The answer itself ends in status 00, so the refusal comes from code 2, which must not be
  // replaced by 105.
  TResultCode result{2, "нет ответа"};
  EXPECT_FALSE(a->ParseAnswer("0000000000000000", result));
  EXPECT_EQ(result.Code, 2);
}

TEST(SeriesAdapter, ParseAnswerOfAnAdapterWithoutRowsGivesAnEmptyBlock) {
  TOkv33042SeriesAdapter a(nullptr);
  TResultCode result{0, "OK"};
  // A lone status byte is a complete answer when there are no rows, so the result is an empty
  // block and not null.
  auto block = a.ParseAnswer("00", result);
  ASSERT_TRUE(block);
  EXPECT_TRUE(block->Values.empty());
}

TEST(SeriesAdapter, ParseSelectedPacksTheSelectedRows) {
  auto a = Make(&kNarrowClass);
  Select(*a, Bits({0, 2}));
  // Puts an old value into the row that is not selected, to show that parsing clears it.
  a->Parameters[1].Value = TVariant(5.0);
  // Selected rows lie one after another with no gaps and no status byte. Row 0 takes four bytes,
  // so row 2 is read at byte 4 and not at its table offset 6; 33 22 11 gives 0x112233.
  auto block = a->ParseSelected("78563412" "332211");
  ASSERT_TRUE(block);
  ASSERT_EQ(block->Values.size(), 4u);
  EXPECT_EQ(block->Status, 0);
  EXPECT_EQ(block->Values[0].Value, TVariant(double{0x12345678}));
  EXPECT_TRUE(block->Values[1].Value.IsEmpty()) << "an unselected row is Null";
  EXPECT_TRUE(a->Parameters[1].Value.IsEmpty());
  EXPECT_EQ(block->Values[2].Value, TVariant(double{0x112233})) << "row 2 is read at byte 4";
}

// In these cases pollTime is 200 plus 1500 for each different group: six groups give 9200, two
// give 3200 and none gives 200. Rows that share a group count once. written is the number of hex
// digits WriteMask replaces; it follows from the class's map and not from the selection, so an
// empty mask still writes all of them.
struct GroupCase {
  TAdapterClass cls;
  uint64_t mask;
  const char* groupHex;
  int pollTime;  // Timeout 10, Retries 3
  size_t written;
};

TEST(SeriesAdapter, RequestGroupMaskPollTimeAndMaskLength) {
  const GroupCase cases[] = {
      {&kWideClass, Bits({0, 1, 2, 3, 4, 5, 6}), "0501010101", 9200, 10},
      {&kNarrowClass, Bits({0, 1, 3}), "0500000000", 3200, 6},
      {&kWideClass, 0, "0000000000", 200, 10},
      {&kNarrowClass, 0, "0000000000", 200, 6},
      // Bits beyond the map are ignored.
      {&kNarrowClass, Bits({3, 40, 63}), "0400000000", 1700, 6},
  };
  for (const auto& c : cases) {
    auto a = Make(c.cls);
    a->Timeout = 10;
    a->Retries = 3;
    EXPECT_EQ(a->ParamMaskToGroupHex(c.mask), c.groupHex) << c.cls->Name;
    EXPECT_EQ(a->MaskToHex(c.mask), c.groupHex);
    EXPECT_EQ(a->PollTime(c.mask), c.pollTime) << c.cls->Name;

    // WriteMask writes the selected rows' groups over settings byte 16 onward.
    a->SetSettings(std::string(42, '7'));  // clock synchronisation off
    // WriteMask takes its groups from these marks, while the three calls above received the mask
    // as an argument.
    Select(*a, c.mask);
    a->WriteMask();
    // The block is filled with 7s so that each digit WriteMask touches stands out. The first 32
    // digits, bytes 0 to 15, must survive, and so must those after the written part.
    const std::string expected =
        std::string(32, '7') + std::string(c.groupHex).substr(0, c.written) + std::string(10 - c.written, '7');
    EXPECT_EQ(a->Settings(), expected) << c.cls->Name;
  }
}

// A five-byte mask covers bytes 16 to 20, where the radio modem number and its flag are also kept,
// so writing it clears both. The clock bit in byte 20 is kept: 0x80 with group 37's 0x20 gives
// 0xA0.
TEST(SeriesAdapter, WideMaskOverwritesRadioModemFieldsButNotClockSync) {
  for (bool clockSync : {false, true}) {
    auto a = Make(&kArchiveClass);
    a->SetUseRadioModemController(true);
    a->SetRadioModemControllerNumber(0x5A);
    a->SetClockSync(clockSync);
    Select(*a, Bits({2}));  // group 37: byte 20 bit 5
    a->WriteMask();
    EXPECT_EQ(a->GetSettingsByte(16), 0);
    EXPECT_EQ(a->GetSettingsByte(19), 0);
    EXPECT_EQ(a->GetSettingsByte(20), clockSync ? 0xA0 : 0x20);
    EXPECT_FALSE(a->GetUseRadioModemController());
    EXPECT_EQ(a->GetRadioModemControllerNumber(), 0);
    EXPECT_EQ(a->GetClockSync(), clockSync);
  }
}

TEST(SeriesAdapter, NarrowMaskLeavesBytes19And20) {
  auto a = Make(&kNarrowClass);
  a->SetUseRadioModemController(true);
  a->SetRadioModemControllerNumber(0x5A);
  a->SetClockSync(true);
  // Digits from 38 on are bytes 19 and 20, which a three-byte mask at bytes 16 to 18 must not
  // reach.
  const std::string before = a->Settings().substr(38);
  Select(*a, Bits({0, 2, 3}));
  a->WriteMask();
  // Rows 0, 2 and 3 are groups 0, 1 and 2, so the first mask byte is 01 + 02 + 04 = 07.
  EXPECT_EQ(a->Settings().substr(32, 6), "070000");
  EXPECT_EQ(a->Settings().substr(38), before);
  EXPECT_EQ(a->GetRadioModemControllerNumber(), 0x5A);
}

TEST(SeriesAdapter, UpdateCaptionAppendsTheNumberOnceThenReplacesIt) {
  TOkv33042SeriesAdapter a(nullptr);
  a.Attributes.Caption = "Расходомер РСЦ";
  a.SetAddress(3);
  EXPECT_EQ(a.Caption(), "Расходомер РСЦ №3");
  // The number after № has to be replaced; if it were appended again, the caption would end in "№3
  // №12".
  a.SetAddress(12);
  EXPECT_EQ(a.Caption(), "Расходомер РСЦ №12");
  // 0x1FF is 511; its low 8 bits are 255, and the caption shows that kept number, not the one
  // passed in.
  a.SetAddress(0x1FF);
  EXPECT_EQ(a.NetAddr, 0xFF) << "the address keeps its low 8 bits";
  EXPECT_EQ(a.Caption(), "Расходомер РСЦ №255");
}

TEST(SeriesAdapter, RadioModemControllerNumberSpansTwoNibbles) {
  TOkv33042SeriesAdapter a(nullptr);
  a.SetSettingsByte(19, 0x03);
  a.SetSettingsByte(20, 0x90);
  // The low digit A goes into the high nibble of byte 19 and the high digit 5 into the low nibble
  // of byte 20. The nibbles already there, 3 and 9, stay, so the bytes become A3 and 95.
  a.SetRadioModemControllerNumber(0x5A);
  EXPECT_EQ(a.GetSettingsByte(19), 0xA3);
  EXPECT_EQ(a.GetSettingsByte(20), 0x95);
  EXPECT_EQ(a.GetRadioModemControllerNumber(), 90);
  a.SetUseRadioModemController(true);
  EXPECT_EQ(a.GetSettingsByte(20), 0x95 | 0x10);
  EXPECT_EQ(a.GetRadioModemControllerNumber(), 90);
}

TEST(SeriesAdapter, ClockSyncArchiveDepthAndBcdNumberKeepTheirNeighbours) {
  TOkv33042SeriesAdapter a(nullptr);
  // All bytes are nonzero, so damage to a neighbour would show. Byte 20 is 15, and the clock bit
  // 0x80 makes it 95; bytes 14 and 15 are 77 88, read low byte first as 0x8877.
  ASSERT_TRUE(a.SetSettings("1032547698BADCFE112233445566778899AABBCC15"));
  a.SetClockSync(true);
  EXPECT_EQ(a.GetSettingsByte(20), 0x95);
  a.SetClockSync(false);
  EXPECT_EQ(a.GetSettingsByte(20), 0x15);
  EXPECT_EQ(a.GetArchiveDepth(), 0x8877);
  a.SetArchiveDepth(1440);
  // Digits 26 to 31 are bytes 13 to 15: the neighbour 66 stays, and the depth follows as A0 05.
  EXPECT_EQ(a.Settings().substr(26, 6), "66A005");
  EXPECT_EQ(a.GetArchiveDepth(), 1440);
  ASSERT_TRUE(a.SetSettings("1032547698103254" + std::string(26, '0')));
  // Bytes 0 to 7 are read as sixteen BCD digits from the last byte back to the first, 54 32 10 98
  // and so on.
  EXPECT_EQ(a.GetSettingsBcdNumber(), 5432109876543210LL);
}

TEST(SeriesAdapter, SettingValuesOnlyForSettingsRowsInsideTheBlock) {
  auto a = Make(&kWideClass);
  // Row 0: settings row, type 1, size 4 at byte 0; row 1: not a settings row;
  // row 4: a settings row reaching past byte 20.
  a->SetSettingValue(0, 0x12345678);
  EXPECT_EQ(a->Settings().substr(0, 8), "78563412");
  EXPECT_EQ(a->GetSettingValue(0), 0x12345678);
  EXPECT_EQ(a->GetSettingValue(1), -1);
  a->SetSettingValue(1, 7);
  EXPECT_EQ(a->Settings().substr(8, 4), "0000");
  const std::string before = a->Settings();
  // Row 4 would take bytes 19 to 22, but the block ends at byte 20. Nothing is written, not even
  // the part that would fit, and reading it gives -1.
  a->SetSettingValue(4, 0xFFFFFFFF);
  EXPECT_EQ(a->Settings(), before);
  EXPECT_EQ(a->GetSettingValue(4), -1);
  // Row 3: packed BCD; a negative value has no form and leaves the block alone.
  a->SetSettingValue(3, 1234);
  EXPECT_EQ(a->Settings().substr(18, 4), "3412");
  a->SetSettingValue(3, -5);
  EXPECT_EQ(a->Settings().substr(18, 4), "3412");
  // An index far past the table gives -1, the same result as a row that is not a setting.
  EXPECT_EQ(a->GetSettingValue(200), -1);
}

TEST(SeriesAdapter, SettingsTextHoldsOnlyHexDigits) {
  TOkv33042SeriesAdapter a(nullptr);
  EXPECT_TRUE(a.SetSettings("abcdef"));
  EXPECT_EQ(a.Settings(), "ABCDEF" + std::string(36, '0'));
  // A text with one bad character is refused as a whole, so its valid digits are not stored
  // either.
  EXPECT_FALSE(a.SetSettings("0G"));
  EXPECT_FALSE(a.SetSettings("01 02"));
  EXPECT_EQ(a.Settings(), "ABCDEF" + std::string(36, '0'));
  // 44 digits are accepted, but the block takes the first 42.
  EXPECT_TRUE(a.SetSettings(std::string(44, '1')));
  EXPECT_EQ(a.Settings(), std::string(42, '1'));
  // Two bytes from byte 20 would run past the end, and in the next line a size of 0 is refused as
  // well.
  EXPECT_FALSE(a.WriteSetting(20, 1, 2, 1));
  EXPECT_FALSE(a.WriteSetting(0, 1, 0, 1));
  EXPECT_FALSE(a.WriteSetting(0, 7, 2, 1)) << "type 7 has no written form";
  EXPECT_EQ(a.ReadSetting(20, 1, 2), kUndecodableValue);
  EXPECT_EQ(a.Settings(), std::string(42, '1'));
  EXPECT_EQ(a.GetSettingsByte(21), 0);
  // Byte 21 is one past the end: reading it gives 0, and writing it changes nothing.
  a.SetSettingsByte(21, 5);
  EXPECT_EQ(a.Settings(), std::string(42, '1'));
}

TEST(SeriesAdapter, FlagBytesReadFalseOnlyForTwoZeros) {
  TOkv33042SeriesAdapter a(nullptr);
  // The third byte is 10 and still reads as true, so the whole byte counts and not just its lowest
  // bit. The setters store 01 and 00.
  ASSERT_TRUE(a.SetSettings("0001100000"));
  EXPECT_FALSE(a.GetSettingsFlag(0));
  EXPECT_TRUE(a.GetSettingsFlag(1));
  EXPECT_TRUE(a.GetSettingsFlag(2));
  a.SetSettingsFlag(0, true);
  a.SetSettingsFlag(2, false);
  EXPECT_EQ(a.Settings().substr(0, 6), "010100");
}

TEST(SeriesAdapter, SelectedMaskAndImageMask) {
  auto a = Make(&kWideClass);
  // The table has rows 0 to 6, so bits 7, 39 and 45 match no row and are gone when the mask is
  // read back.
  a->SetParameterMask(Bits({0, 3, 6, 7, 39, 45}));
  EXPECT_EQ(a->GetSelectedParamsMask(), Bits({0, 3, 6})) << "rows beyond the table are dropped";
  EXPECT_EQ(a->GetParameterMask(), Bits({0, 3, 6}));
  EXPECT_EQ(a->CountEnabledParameters(), 3);
}

// A type whose family is not written yet, as the placeholder table makes them.
constinit const TAdapterClassInfo kUndescribedClass = {
    .Name = "TUndescribedTest",
    .Parent = &TOkv33042SeriesAdapterClass,
    .Construct = ConstructAdapter<TOkv33042SeriesAdapter>,
    .Caption = "Без описания",
    .Described = false,
};

TEST(SeriesAdapter, AnUndescribedAdapterKeepsItsRawMaskAndGroupBytes) {
  auto a = Make(&kUndescribedClass);
  ASSERT_TRUE(a);
  ASSERT_FALSE(a->IsDescribed());
  // No byte is zero, so a mask written over bytes 16 to 20 would show.
  const std::string settings = "0102030405060708090A0B0C0D0E0F1011121314FF";
  ASSERT_TRUE(a->SetSettings(settings));
  // Without rows there is nothing to check the bits against, so even bit 39 is kept, unlike in the
  // test above.
  a->SetParameterMask(Bits({1, 5, 39}));
  a->WriteMask();
  EXPECT_EQ(a->Settings(), settings);
  EXPECT_EQ(a->GetParameterMask(), Bits({1, 5, 39}));

  auto copy = Make(&kUndescribedClass);
  // Assign has to carry the raw mask itself, since this class has no row marks it could be rebuilt
  // from.
  copy->Assign(*a);
  EXPECT_EQ(copy->GetParameterMask(), Bits({1, 5, 39}));
}

TEST(SeriesAdapter, TypeByteOfExtendedCodesComesFromTheClass) {
  auto a = CreateAdapterOfType(256, nullptr);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetSettingsByte(0), 4) << "the constructor writes code - 252";
  // Read as an extension, 7 would mean code 252 + 7 = 259, but the type comes from the class, and
  // PrepareTypeByte puts 256 - 252 = 4 back.
  a->SetSettingsByte(0, 7);
  EXPECT_EQ(a->StoredTypeCode(), 256);
  EXPECT_EQ(a->PrepareTypeByte(), kExtendedTypeByte);
  EXPECT_EQ(a->GetSettingsByte(0), 4) << "an edit of byte 0 cannot retype the adapter";

  auto plain = CreateAdapterOfType(100, nullptr);
  plain->SetSettingsByte(0, 7);
  // Code 100 fits in one byte and is returned as it is. Byte 0 is then an ordinary settings byte,
  // so the 7 stays.
  EXPECT_EQ(plain->PrepareTypeByte(), 100);
  EXPECT_EQ(plain->GetSettingsByte(0), 7);

  // A code without a class (253 with an unknown extension) keeps its TypeCode.
  auto unknown = CreateAdapterOfType(263, nullptr);
  // The object falls back to the series class, which has no code of its own to offer, so 263 has
  // to come from the adapter's TypeCode; byte 0 becomes 263 - 252 = 11.
  EXPECT_EQ(unknown->ClassType(), &TOkv33042SeriesAdapterClass);
  EXPECT_EQ(unknown->TypeCode(), 263);
  EXPECT_EQ(unknown->PrepareTypeByte(), kExtendedTypeByte);
  EXPECT_EQ(unknown->GetSettingsByte(0), 11);
}

}  // namespace
