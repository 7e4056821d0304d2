/*
 * Checks the rules between a program descriptor and the entries a user edits. PaasEntriesFromDesc
 * turns the descriptor into entries, and ReadPaasEntries puts them back or refuses them with a
 * message, leaving the descriptor unchanged. LoadProgramCode replaces the code under the same
 * all-or-nothing rule. The tests start from Sample and compare whole descriptors.
 */
#include "scripts/paas_rules.h"

#include <gtest/gtest.h>

namespace {

TProgrammDesc Sample() {
  TProgrammDesc d;
  d.MemoryKind = 1;
  d.ProgramAddress = 0x12345;
  d.ProgramSize = 500;
  d.RegistersAddress = 0x1000;
  d.MaxRegisters = 100;
  d.RegisterSize = 4;
  d.CountersAddress = 0x2000;
  d.MaxCounters = 50;
  d.ClearDP = true;
  d.ProgramText = "00";
  return d;
}

}  // namespace

TEST(PaasRules, EntriesRoundTrip) {
  const TProgrammDesc d = Sample();
  const TPaasEntries e = PaasEntriesFromDesc(d);
  // The code address is padded to six hex digits, so 0x12345 gains a leading zero.
  EXPECT_EQ(e.CodeAddress, "012345");
  EXPECT_EQ(e.RegisterAddress, "1000");
  TProgrammDesc out;
  // Size and text are preset because the descriptors are compared whole and the code itself is not
  // typed into the entries.
  out.ProgramSize = 500;
  out.ProgramText = "00";
  std::string message;
  ASSERT_TRUE(ReadPaasEntries(e, out, message)) << message;
  EXPECT_EQ(out, d);
}

TEST(PaasRules, MemoryKindsOutsideTheListShowNoProgram) {
  const int kinds[] = {0, 1, 2, 3, 255};
  const int items[] = {0, 1, 2, 0, 0};
  for (size_t k = 0; k < 5; ++k) EXPECT_EQ(PaasMemoryItem(kinds[k]), items[k]);
  // "----" kept on a kind 255 image leaves it as it was; chosen over Flash it
  // turns the program off: no code is left, which the LK image would keep as a
  // program in RAM and the LKX image not at all.
  TProgrammDesc d = Sample();
  d.MemoryKind = 255;
  // These entries hold item 0, which stands for kind 0 and for kinds outside the list alike.
  // ReadPaasEntries therefore depends on the kind already in d: 255 stays, while 1 becomes 0 and
  // loses its code.
  TPaasEntries e = PaasEntriesFromDesc(d);
  std::string message;
  ASSERT_TRUE(ReadPaasEntries(e, d, message));
  EXPECT_EQ(d.MemoryKind, 255);
  d.MemoryKind = 1;
  ASSERT_TRUE(ReadPaasEntries(e, d, message));
  EXPECT_EQ(d.MemoryKind, 0);
  EXPECT_EQ(d.ProgramSize, 0);
  EXPECT_EQ(d.ProgramText, "");
}

TEST(PaasRules, UnreadableEntriesAreRefusedWholly) {
  struct Case {
    const char* what;
    void (*change)(TPaasEntries&);
  } cases[] = {
      {"code address not hex", [](TPaasEntries& e) { e.CodeAddress = "12G4"; }},
      {"code address empty", [](TPaasEntries& e) { e.CodeAddress = ""; }},
      {"code address past 6 digits", [](TPaasEntries& e) { e.CodeAddress = "1000000"; }},
      {"register address above 35565", [](TPaasEntries& e) { e.RegisterAddress = "8AEE"; }},
      {"counter address not hex", [](TPaasEntries& e) { e.CounterAddress = "zz"; }},
      {"register size 9", [](TPaasEntries& e) { e.RegisterSize = 9; }},
      {"counter 256", [](TPaasEntries& e) { e.MaxCounter = 256; }},
  };
  for (const auto& c : cases) {
    TProgrammDesc d = Sample();
    TPaasEntries e = PaasEntriesFromDesc(d);
    // Valid edits made beside the bad one, so a partial write would show in the comparison with
    // Sample.
    e.MemoryItem = 2;
    e.AutoStart = true;
    c.change(e);
    std::string message;
    EXPECT_FALSE(ReadPaasEntries(e, d, message)) << c.what;
    EXPECT_FALSE(message.empty()) << c.what;
    EXPECT_EQ(d, Sample()) << c.what;
  }
  TProgrammDesc d = Sample();
  TPaasEntries e = PaasEntriesFromDesc(d);
  // 0x8AED is 35565, the highest address accepted, while 8AEE above is one too many. Lower-case
  // digits are read as well.
  e.RegisterAddress = "8aed";
  std::string message;
  EXPECT_TRUE(ReadPaasEntries(e, d, message)) << message;
  EXPECT_EQ(d.RegistersAddress, 35565);
}

TEST(PaasRules, LoadProgramCode) {
  TProgrammDesc d = Sample();
  std::string message;
  const std::string code(5000, '\x5A');
  ASSERT_TRUE(LoadProgramCode(code, d, message));
  EXPECT_EQ(d.ProgramSize, 5000);
  // The text holds two upper-case hex digits for each byte, while ProgramSize counts bytes.
  EXPECT_EQ(d.ProgramText.size(), 10000u);
  EXPECT_EQ(d.ProgramText.substr(0, 4), "5A5A");

  // Taken after the successful load, so each refusal must keep that program.
  const TProgrammDesc before = d;
  EXPECT_FALSE(LoadProgramCode("", d, message));
  EXPECT_EQ(message, "Файл нулевой длинны");
  EXPECT_FALSE(LoadProgramCode(std::string(kMaxProgramBytes + 1, '\0'), d, message));
  EXPECT_EQ(d, before);
  // The descriptor counts 5-byte units: a code whose tail would be cut is refused whole.
  for (const auto& [size, words] : {std::pair<size_t, const char*>{5001u, "5001 байт"}, {5003u, "5003 байта"},
                                     {5004u, "5004 байта"}, {5006u, "5006 байт"}}) {
    SCOPED_TRACE(size);
    EXPECT_FALSE(LoadProgramCode(std::string(size, '\x5A'), d, message));
    // The noun follows Russian number agreement: 5001 and 5006 take "байт", 5003 and 5004 "байта".
    EXPECT_EQ(message, std::string("Программа анализа ситуаций: размер ") + words + " не кратен 5");
    EXPECT_EQ(d, before);
  }
  // The maximum itself is allowed, and zero bytes count as code like any others.
  EXPECT_TRUE(LoadProgramCode(std::string(kMaxProgramBytes, '\0'), d, message));
}
