// Frame checksums and helpers: the published check values, ESC stuffing,
// the address rewrite of the three frame kinds, route frame kinds, dotted
// addresses and the adapter of a route.
#include <gtest/gtest.h>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/frame_helpers.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx_eprom.h"

namespace {

// Builds byte strings from numbers: each value is cast to char, so 0x80 to 0xFF fit without a
// narrowing error, and push_back keeps zero bytes that would end a C string literal.
std::string B(std::initializer_list<int> values) {
  std::string s;
  for (int v : values) s.push_back(static_cast<char>(v));
  return s;
}

TEST(FrameChecksums, CheckValuesOfTheCatalogues) {
  // The customary input for CRC check values: one result pins polynomial, start value and bit
  // order together. The string and buffer forms must agree on it.
  const std::string check = "123456789";
  EXPECT_EQ(Crc16Modbus(check), 0x4B37);
  EXPECT_EQ(Crc16ModbusBuf(check.data(), check.size()), 0x4B37);
  EXPECT_EQ(Crc24(check), 0x21CF02u);
  EXPECT_EQ(Crc8Maxim(check, 0), 0xA1);
  EXPECT_EQ(Crc8MaximFromZero(check.data(), check.size()), 0xA1);
  // Empty input gives the start values.
  EXPECT_EQ(Crc16Modbus(""), 0xFFFF);
  EXPECT_EQ(Crc24(""), 0xB704CEu);
  // The second argument is the running CRC, so empty input hands it back unchanged; the chained
  // call below relies on the same rule.
  EXPECT_EQ(Crc8Maxim("", 0x5A), 0x5A);
  // Continuing from a start value is the same as one run over both parts.
  EXPECT_EQ(Crc8Maxim("6789", Crc8Maxim("12345", 0)), 0xA1);
  // Takes raw bytes but returns hex text with the CRC as the last two digits. The same packet,
  // 010510C9, is the starting frame of a SetFrameAddress row.
  EXPECT_EQ(AppendCrc8Hex(B({0x01, 0x05, 0x10})), "010510C9");
}

// A doubled ESC (27) becomes one, and a single ESC is dropped while the byte after it stays. In 1
// 27 27 27 0 2 the first two collapse into one 27 and the third vanishes, giving 1 27 0 2.
TEST(FrameChecksums, UnstuffEsc) {
  struct Row {
    std::string In, Out;
  };
  const Row rows[] = {
      {B({27, 27, 'x'}), B({27, 'x'})}, {B({27}), ""}, {"abc", "abc"}, {B({27, 'a', 27}), "a"},
      {B({1, 27, 27, 27, 0, 2}), B({1, 27, 0, 2})}, {"", ""},
  };
  for (const Row& row : rows) EXPECT_EQ(UnstuffEsc(row.In), row.Out) << hex::FromBytes(row.In);
}

// An address part that is not a number 0..255 would send the adapter to
// another host: the whole text is refused, never wrapped or taken as 255.
TEST(FrameHelpers, ParseIPv4) {
  const struct {
    const char* text;
    std::string bytes;  // "" refused
  } rows[] = {
      {"10.0.0.1", B({1, 0, 0, 10})},
      {" 192.168.1.10", B({10, 1, 168, 192})},  // blanks around parts are trimmed
      {"192. 168 .1.10 ", B({10, 1, 168, 192})},
      {"255.255.255.255", B({255, 255, 255, 255})},
      {"010.0.0.1", B({1, 0, 0, 10})},
      {"10.0.1", ""},
      {"10.0.0.1.5", ""},
      {"256.1.1.1", ""},
      {"192.168.1.300", ""},
      {"10.a.0.1", ""},
      {"192.168.300.-1", ""},
      {"1.2.+3.4", ""},
      {"1.2.3.99999999999999999999", ""},
      {"1.2 3.4.5", ""},
      {"...", ""},
      {"", ""},
  };
  for (const auto& row : rows) EXPECT_EQ(ParseIPv4(row.text), row.bytes) << row.text;
}

// Takes and returns hex text. An empty result means the frame was refused, either because its kind
// is unknown or because the address does not fit where it should stand.
TEST(FrameHelpers, SetFrameAddress) {
  struct Row {
    const char* Name;
    const char* Frame;
    int Address;
    // 0 selects the addressee, 1 the sender.
    int Position;
    // Two-byte addresses stand low byte first: 1000 is 0x03E8 and is written E803.
    bool TwoBytes;
    const char* Result;
  };
  // The check byte of the first row is FF xor the data bytes: 01^02^0A = 09 gives F6, and with
  // address 5, 05^02^0A = 0D gives F2. An address of 1B is doubled in the frame but counted once.
  // In the first ZTKv3 row the check byte stays 71 because the address changes in two places and
  // the xor cancels out.
  const Row rows[] = {
      {"binary: addressee and check byte", "1B0101020AF61B00", 5, 0, false, "1B0105020AF21B00"},
      {"binary: sender", "1B0101020AF61B00", 3, 1, false, "1B0101030AF71B00"},
      {"binary: an address that needs stuffing", "1B0101020AF61B00", 0x1B, 0, false, "1B011B1B020AEC1B00"},
      {"binary: already that address, returned as given", "1B011B1B020AEC1B00", 0x1B, 0, false,
       "1B011B1B020AEC1B00"},
      {"ZTKv3 open frame: addressee and the first path address", "1B013412000080050234120900711B00", 0x0102, 0,
       true, "1B010201000080050202010900711B00"},
      {"ZTKv3 open frame whose path starts at another modem: the path untouched",
       "1B01090000008005030100050009007D1B00", 1000, 0, true, "1B01E80300008005030100050009009F1B00"},
      {"ZTKv3 open frame: sender, the path untouched", "1B013412000080050234120900711B00", 0x0005, 1, true,
       "1B013412050080050234120900741B00"},
      {"YQ2 open frame: addressee, the IP address untouched", "1B0101000100800100000A8813EF1B00", 1000, 0, true,
       "1B01E8030100800100000A8813051B00"},
      {"YQ2 open frame: already that address", "1B01E8030100800100000A8813051B00", 1000, 0, true,
       "1B01E8030100800100000A8813051B00"},
      {"binary: too short for the address", "1B01011B00", 5, 1, true, ""},
      {"ASCII without '!': addressee digits", "2F30313032", 0xAB, 0, false, "2F41423032"},
      {"ASCII without '!': sender digits", "2F30313032", 0xAB, 1, false, "2F30314142"},
      {"ASCII: addressee with a new sum", "2F303130324135213030" "0D0A", 7, 0, false,
       "2F303730324135214145" "0D0A"},
      {"ASCII: sender with a new sum", "2F303130324135213030" "0D0A", 0x33, 1, false,
       "2F303133334135214439" "0D0A"},
      {"ASCII: a '$' byte stays one byte", "2F303124", 0xAB, 0, false, "2F414224"},
      {"ASCII: a control byte after the address stays", "2F3031303207", 0xAB, 1, false, "2F3031414207"},
      {"ASCII: '!' too early", "2F3031213030", 7, 0, false, ""},
      {"packet 01: address and CRC-8", "010510C9", 0x22, 0, false, "01221066"},
      {"packet 81: low 8 bits of the address", "810510C9", 0x122, 0, false, "81221004"},
      {"unknown kind", "55AA", 1, 0, false, ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(SetFrameAddress(row.Frame, row.Address, row.Position, row.TwoBytes), row.Result);
  }
}

// The command's first byte picks the kind, and 0 means none fits. An empty answer is accepted, and
// so is one cut short, such as "8" for 0203, but a contradicting one gives 0: 0102 goes with 8102,
// not 8202.
TEST(FrameHelpers, ClassifyRouteFrame) {
  struct Row {
    const char* Command;
    const char* Answer;
    int Kind;
  };
  const Row rows[] = {
      {"0102", "", 3},       {"0102", "8102", 3},     {"0102", "8202", 0},   {"0203", "8", 4},
      {"0203", "8203", 4},   {"0203", "8103", 0},     {"0405", "8405", 5},   {"0305", "", 0},
      {"1B0102", "", 2},     {"1B0102", "1B0", 2},    {"1B0102", "1B01AA", 2}, {"1B0102", "2F30", 0},
      {"1B01", "", 0},       {"2F3031", "", 1},       {"2F3031", "2F31", 1}, {"2F3031", "3031", 0},
      {"0", "", 0},          {"", "", 0},             {"AA55", "", 0},
  };
  for (const Row& row : rows)
    EXPECT_EQ(ClassifyRouteFrame(row.Command, row.Answer), row.Kind) << row.Command << " / " << row.Answer;
}

TEST(FrameHelpers, FindAdapterByRoute) {
  TOkv33042LKXEprom eprom;
  // Route 4 occurs twice to show that the first match wins: the result is list position 1, not 3.
  for (int route : {-1, 4, 2, 4}) {
    auto adapter = CreateAdapterOfType(1, &eprom);
    adapter->Route = route;
    eprom.Adapters.push_back(std::move(adapter));
  }
  EXPECT_EQ(FindAdapterByRoute(eprom, 4), 1);
  EXPECT_EQ(FindAdapterByRoute(eprom, 2), 2);
  EXPECT_EQ(FindAdapterByRoute(eprom, 7), -1);
  // An image without adapters gives -1, the same result as a route that no adapter uses.
  EXPECT_EQ(FindAdapterByRoute(TOkv33042LKXEprom(), 0), -1);
}

}  // namespace
