// Every type code of both registries: how its adapter looks when new, that an
// editing copy of the image object clones it whole, and that its image record
// fields come back as they went out.
#include <gtest/gtest.h>

#include "adapter_golden_rows.h"
#include "adapter_test_support.h"
#include "adapters/adapter_registry.h"
#include "common/hex_text.h"

namespace {

// Checks one golden row against both the class record and a new adapter: the name is read from the
// class, the caption from both, the remaining values from the object. A failed ASSERT_NE leaves
// only this helper, before the null class is used, and the calling loop still goes on to the next
// code.
void ExpectGolden(const TGoldenType& g, const TOkv33042SeriesAdapter& a, TAdapterClass cls) {
  SCOPED_TRACE(testing::Message() << "code " << g.Code << " " << g.ClassName);
  ASSERT_NE(cls, nullptr);
  EXPECT_EQ(cls->Name, g.ClassName);
  EXPECT_EQ(ClassCaption(cls), g.Caption);
  EXPECT_EQ(a.ClassType(), cls);
  EXPECT_EQ(a.Caption(), g.Caption);
  EXPECT_EQ(a.ParamCount, g.ParamCount);
  EXPECT_EQ(static_cast<int>(a.GetGroupMap().size()), g.GroupMapLength);
  EXPECT_EQ(a.IsArchive(), g.Archive);
  EXPECT_EQ(a.IsDescribed(), g.Described);
  const TLinkDefaults link{a.Timeout, a.Retries,  a.NetAddr, a.GatewayAddress, a.FrameFormat,
                           a.InterfaceKind, a.Speed, a.GateType, a.Route, a.Coprocessor};
  EXPECT_EQ(link, g.Link);
  EXPECT_EQ(a.Settings(), g.Settings);
  // Settings are hex text with two characters to a byte, so 42 characters are a block of 21 bytes.
  EXPECT_EQ(a.Settings().size(), 42u);
}

TEST(AdapterCatalogue, GoldenRowOfEveryCode) {
  // The table must be as long as the registry, or a code without a golden row would go unnoticed
  // by the loop.
  ASSERT_EQ(std::size(kGoldenTypes), static_cast<size_t>(kAdapterTypeCount));
  for (const TGoldenType& g : kGoldenTypes) {
    auto a = CreateAdapterOfType(g.Code, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->TypeCode(), g.Code);
    ExpectGolden(g, *a, FindAdapterClass(g.Code));
    EXPECT_EQ(AdapterTypeCaption(g.Code), g.Caption);
  }
}

TEST(AdapterCatalogue, GoldenRowOfEveryOlderCode) {
  ASSERT_EQ(std::size(kGoldenOlderTypes), static_cast<size_t>(kOlderAdapterTypeCount));
  for (const TGoldenType& g : kGoldenOlderTypes) {
    auto a = CreateOlderAdapterOfType(g.Code, nullptr);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->TypeCode(), g.Code);
    ExpectGolden(g, *a, OlderAdapterClass(g.Code));
    EXPECT_EQ(OlderAdapterTypeCaption(g.Code), g.Caption);
  }
}

// Every registered class and its ancestors state only what differs from the
// parent, and their settings patches are whole bytes inside the block.
TEST(AdapterCatalogue, NoClassRepeatsWhatItsParentGives) {
  std::vector<TAdapterClass> classes;
  for (const auto& e : AdapterRegistry) classes.push_back(e.AdapterClass);
  for (const auto& e : OlderAdapterRegistry) classes.push_back(e.AdapterClass);
  for (TAdapterClass leaf : classes) {
    // Walks up to the root, so ancestors absent from the registries are checked too; one shared by
    // several leaves is checked again for each.
    for (TAdapterClass c = leaf; c != nullptr; c = c->Parent) {
      SCOPED_TRACE(testing::Message() << c->Name);
      std::string repeated;
      for (const std::string& f : RepeatedClassFields(c)) repeated += f + " ";
      EXPECT_EQ(repeated, "");
      const TSettingsPatch& p = c->Settings;
      // Two hex digits make a byte: a patch of four digits at offset 3 covers bytes 3 and 4, and
      // its end, 5, must not pass kSettingsBytes.
      EXPECT_TRUE(hex::IsHex(p.Hex) && p.Hex.size() % 2 == 0 && p.At + p.Hex.size() / 2 <= kSettingsBytes);
      EXPECT_LE(ClassRows(c).size(), static_cast<size_t>(kMaxAdapterParameters));
    }
  }
}

// Gives every field of an adapter a value unlike its default.
void Scramble(TOkv33042SeriesAdapter& a, int seed) {
  a.Channel = static_cast<uint8_t>(seed % 8);
  a.Tag = seed * 7;
  a.Timeout = 17;
  a.Retries = 9;
  a.GatewayAddress = 5;
  a.FrameFormat = 2;
  a.InterfaceKind = 1;
  a.Speed = 11;
  a.GateType = 1;
  a.Route = 3;
  a.Coprocessor = 2;
  std::string settings;
  // The cast keeps the low eight bits, so neighbouring bytes differ: seed 1 gives 0x1F, 0x2C, 0x39
  // and so on.
  for (int k = 0; k < kSettingsBytes; ++k) settings += hex::Byte(static_cast<uint8_t>(seed * 31 + k * 13));
  ASSERT_TRUE(a.SetSettings(settings));
  // The pattern fills exactly 40 bits and the seeds are small type codes, so the XOR alters low
  // bits only and the mask stays within 40 bits.
  a.SetParameterMask(0xA5A5A5A5A5ull ^ static_cast<uint64_t>(seed));
  for (int i = 0; i < a.ParamCount; ++i) a.Parameters[static_cast<size_t>(i)].Value = TVariant(i * 1.5);
  a.SetAddress(static_cast<uint32_t>(seed));
}

// Rebuilds the given adapters inside a source image, assigns that image to an empty one and
// compares the two in order.
void CloneEveryAdapter(const std::vector<std::unique_ptr<TOkv33042SeriesAdapter>>& made) {
  TTestEprom source;
  source.PollsPerHour = 12;
  source.PollsPerHourFlag = true;
  std::vector<const TOkv33042SeriesAdapter*> originals;
  for (const auto& a : made) {
    auto copy = CreateAdapter(a->ClassType(), &source);
    ASSERT_TRUE(copy);
    copy->Assign(*a);
    // The raw pointer stays valid after the move below, since moving a unique_ptr hands over the
    // object without relocating it.
    originals.push_back(dynamic_cast<const TOkv33042SeriesAdapter*>(copy.get()));
    source.Adapters.push_back(std::move(copy));
    source.Adapters.emplace_back();  // a nil entry between any two
  }

  TTestEprom target;
  target.Assign(source);
  // The nil entries must neither be counted nor shift the indexes: two adapters make a source list
  // of four entries, and the target still reports two, at 0 and 1.
  ASSERT_EQ(target.AdapterCount(), static_cast<int>(originals.size()));
  EXPECT_EQ(target.PollsPerHour, 12);
  EXPECT_TRUE(target.PollsPerHourFlag);
  for (size_t i = 0; i < originals.size(); ++i) {
    const auto* clone = dynamic_cast<const TOkv33042SeriesAdapter*>(target.GetAdapter(static_cast<int>(i)));
    ASSERT_NE(clone, nullptr);
    SCOPED_TRACE(testing::Message() << "type " << originals[i]->TypeCode() << " " << clone->ClassType()->Name);
    EXPECT_NE(clone, originals[i]);
    // A clone must refer to the image that now holds it, not to the one it was copied from.
    EXPECT_EQ(clone->Eprom, &target);
    const TCustomAdapter& copy = *clone;
    const TCustomAdapter& original = *originals[i];
    // Taken through base references, typeid gives the dynamic C++ type, so a clone built as a
    // parent class fails even if its class record agrees.
    EXPECT_EQ(typeid(copy), typeid(original));
    ExpectSameSeriesAdapter(*clone, *originals[i]);
  }
}

TEST(AdapterCatalogue, AssignClonesEveryCodeThroughItsOwnClass) {
  std::vector<std::unique_ptr<TOkv33042SeriesAdapter>> made;
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    made.push_back(CreateAdapterOfType(code, nullptr));
    Scramble(*made.back(), code);
  }
  CloneEveryAdapter(made);
}

TEST(AdapterCatalogue, AssignClonesEveryOlderCodeThroughItsOwnClass) {
  std::vector<std::unique_ptr<TOkv33042SeriesAdapter>> made;
  for (int code = 1; code <= kOlderAdapterTypeCount; ++code) {
    made.push_back(CreateOlderAdapterOfType(code, nullptr));
    Scramble(*made.back(), code);
  }
  CloneEveryAdapter(made);
}

// The record fields an LK or LKX image keeps of an adapter: type byte,
// settings block after WriteMask and the 40-bit parameter mask.
TEST(AdapterCatalogue, RecordFieldsComeBackAsTheyWentOut) {
  for (int code = 1; code <= kAdapterTypeCount; ++code) {
    SCOPED_TRACE(testing::Message() << "code " << code);
    auto a = CreateAdapterOfType(code, nullptr);
    Scramble(*a, code);
    // Scramble has put a pattern in byte 0, yet the parse below needs the rest of an extended code
    // there, so the block is read only after both preparing calls. For code 253 the pattern is
    // 0xA3 and the parse needs 1.
    const uint8_t typeByte = a->PrepareTypeByte();
    a->WriteMask();
    const std::string settings = a->Settings();
    const uint64_t mask = a->GetParameterMask();
    EXPECT_EQ(typeByte, code > kLastPlainTypeCode ? kExtendedTypeByte : code);

    // A plain code is the type byte itself; for an extended one, byte 0 is added to the last plain
    // code, as in 252 + 4 = 256.
    const int parsedCode = typeByte == kExtendedTypeByte ? kLastPlainTypeCode + hex::ByteAt(settings, 0).value() : typeByte;
    EXPECT_EQ(parsedCode, code);
    auto b = CreateAdapterOfType(parsedCode, nullptr);
    ASSERT_TRUE(b->SetSettings(settings));
    b->SetParameterMask(mask);
    EXPECT_EQ(b->ClassType(), a->ClassType());
    EXPECT_EQ(b->GetParameterMask(), mask);
    // Preparing the parsed adapter for writing again must give the same block, so a second round
    // trip changes nothing.
    b->PrepareTypeByte();
    b->WriteMask();
    EXPECT_EQ(b->Settings(), settings);
  }
}

}  // namespace
