/*
 * Checks the editing of a modem's initialisation: variants that hold indexes into one shared frame
 * store, the cells of a frame, and templates that add ready-made frames. Template parameters come
 * from dialogs or a settings file, are checked and converted, and are then built into lists of
 * commands, which are applied to the variants or compared with a golden file. Deleting releases a
 * frame but leaves it in the store, so the indexes in other variants stay good. The last parts
 * load an initialisation from a saved image and try values and lengths that must be turned down.
 */
#include "scripts/modem_init_edit.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/binary_framing.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/frame_cells.h"

namespace {

// Variants of the given frame counts; each frame's Request names it (the bytes "v1f0").
void Fill(TModemInitialization& init, const std::vector<int>& counts) {
  int v = 0;
  for (int n : counts) {
    TModemInitVariant variant;
    // Channel and Sim differ between variants, so a test can tell which one a new variant copied
    // or an import restored.
    variant.Channel = v;
    variant.Sim = v + 1;
    for (int i = 0; i < n; ++i) {
      TModemInitFrameStore f;
      // Request holds hex digits, so the name is stored as its bytes in hex, and Names turns it
      // back.
      f.Request = BytesToHex("v" + std::to_string(v) + "f" + std::to_string(i));
      variant.Frames.push_back(init.Frames.AddFrame(f));
    }
    init.Variants.push_back(variant);
    ++v;
  }
}

std::vector<std::string> Names(const TModemInitialization& init, int v) {
  std::vector<std::string> names;
  for (int index : init.Variants[static_cast<size_t>(v)].Frames) {
    const TModemInitFrameStore* f = init.Frames.GetFrame(index);
    // An index the store does not know shows as "error" in the comparison instead of crashing the
    // test.
    names.push_back(f ? HexToBytes(f->Request) : "error");
  }
  return names;
}

std::string Hex(std::string_view bytes) { return BytesToHex(bytes); }

}  // namespace

TEST(ModemInitEdit, SimCardItems) {
  // The list has four items, and stored values from 3 up all show as the last one. Choosing that
  // item writes 15, so a stored 7 that is picked again becomes 15.
  const int stored[] = {0, 1, 2, 3, 7, 15};
  const int items[] = {0, 1, 2, 3, 3, 3};
  for (size_t k = 0; k < 6; ++k) EXPECT_EQ(SimCardItem(stored[k]), items[k]) << stored[k];
  EXPECT_EQ(SimCardValue(3), 15);
  EXPECT_EQ(SimCardValue(2), 2);
}

TEST(ModemInitEdit, VariantOperations) {
  TModemInitialization init;
  // Starts as v0 with one frame, v1 with two and v2 with one, four frames in the store.
  Fill(init, {1, 2, 1});
  // "+" on the second of three: the new one is third and copies the first's channel and SIM.
  EXPECT_EQ(AddModemInitVariant(init, 1), 2);
  ASSERT_EQ(init.Variants.size(), 4u);
  EXPECT_TRUE(init.Variants[2].Frames.empty());
  EXPECT_EQ(init.Variants[2].Channel, 0);
  EXPECT_EQ(init.Variants[2].Sim, 1);
  // The old third variant has moved to index 3 to make room.
  EXPECT_EQ(Names(init, 3), (std::vector<std::string>{"v2f0"}));

  // The move returns where the variant ended up, and at either edge, as the next calls show, its
  // unchanged index.
  EXPECT_EQ(MoveModemInitVariant(init, 1, -1), 0);
  EXPECT_EQ(Names(init, 0), (std::vector<std::string>{"v1f0", "v1f1"}));
  EXPECT_EQ(MoveModemInitVariant(init, 0, -1), 0) << "the first has no left neighbour";
  EXPECT_EQ(MoveModemInitVariant(init, 3, +1), 3);

  // "-" releases the variant's frames; the store keeps them so indexes stay valid.
  const int released = init.Variants[0].Frames[0];
  // Returns the index to select next: 0 again, because the following variant has moved into the
  // gap.
  EXPECT_EQ(DeleteModemInitVariant(init, 0), 0);
  EXPECT_TRUE(init.Frames.GetFrame(released)->Released);
  // Still the 1 + 2 + 1 frames from Fill; the delete has not shrunk the store.
  EXPECT_EQ(init.Frames.Count(), 4);
  EXPECT_EQ(DeleteModemInitVariant(init, 2), 1) << "the last one deleted selects the new last";
  EXPECT_EQ(DeleteModemInitVariant(init, 1), 0);
  EXPECT_EQ(DeleteModemInitVariant(init, 0), 0) << "one variant always stays";
  EXPECT_EQ(init.Variants.size(), 1u);
}

TEST(ModemInitEdit, FrameOperations) {
  TModemInitialization init;
  // Writing N for a new frame, the variant goes from f0 f1 f2 to f0 N f1 f2, then with the add at
  // the end to f0 N f1 f2 N.
  Fill(init, {3});
  EXPECT_EQ(AddModemInitFrame(init, 0, 0), 1);
  EXPECT_EQ(AddModemInitFrame(init, 0, -1), 4) << "nothing focused: at the end";
  const TModemInitFrameStore* added = init.Frames.GetFrame(init.Variants[0].Frames[1]);
  EXPECT_EQ(*added, NewModemInitFrame());
  // Two steps of 50 ms, shown in the cell as 100.
  EXPECT_EQ(added->Timeout, 2);
  EXPECT_EQ(added->Repeats, 1);
  EXPECT_EQ(added->Limiter, 0xFF);

  // Now N f0 f1 f2 N. The two deletes further down take out both new frames and leave the original
  // three in order.
  EXPECT_EQ(MoveModemInitFrame(init, 0, 0, +1), 1);
  EXPECT_EQ(Names(init, 0)[1], "v0f0");
  EXPECT_EQ(MoveModemInitFrame(init, 0, 4, +1), 4);

  EXPECT_EQ(DeleteModemInitFrame(init, 0, 4), 3) << "no next sibling: the previous one";
  EXPECT_EQ(DeleteModemInitFrame(init, 0, 0), 0) << "the next sibling takes its place";
  EXPECT_EQ(Names(init, 0), (std::vector<std::string>{"v0f0", "v0f1", "v0f2"}));
  // Three frames from Fill and two added.
  EXPECT_EQ(init.Frames.Count(), 5) << "released frames stay in the store";
  DeleteModemInitFrame(init, 0, 0);
  DeleteModemInitFrame(init, 0, 0);
  // The last frame goes and nothing is left to select.
  EXPECT_EQ(DeleteModemInitFrame(init, 0, 0), -1);
}

// All variants together keep 255 frame references: adding past that is refused.
TEST(ModemInitEdit, FramesPastTheImageLimitAreRefused) {
  struct Case {
    std::vector<int> frames;
    size_t adding;
    bool refused;
  };
  // The sum over the variants plus the frames to be added decides: 200 + 54 + 1 = 255 still fits,
  // 200 + 55 + 1 = 256 does not. An empty refusal text means they may be added.
  for (const Case& c : {Case{{200, 54}, 1, false}, Case{{200, 55}, 1, true}, Case{{250}, 5, false},
                        Case{{250}, 6, true}, Case{{0}, 256, true}}) {
    TModemInitialization init;
    Fill(init, c.frames);
    const std::string refusal = ModemInitReferencesRefusal(init, c.adding);
    EXPECT_EQ(refusal.empty(), !c.refused) << c.frames.front() << " + " << c.adding;
    if (c.refused) {
      EXPECT_EQ(refusal, "Во всех вариантах инициализации модема вместе помещается не больше 255 фреймов");
    }
  }
}

TEST(ModemInitEdit, FrameCells) {
  // One frame serves the whole table, so a refused row expects what an earlier row stored and the
  // order of the rows matters. OffTime is a byte of 50 ms steps: 12800 / 50 = 256 is one too many.
  TModemInitFrame f;
  struct Case {
    int column;
    const char* text;
    TCellEntry entry;
    const char* shown;
  } cases[] = {
      {modem_cell::OffTime, "120", TCellEntry::Stored, "100"},
      {modem_cell::OffTime, "x", TCellEntry::Refused, "100"},  // no number: refused, never 0
      {modem_cell::OffTime, "12800", TCellEntry::Refused, "100"},
      {modem_cell::Timeout, "819150", TCellEntry::Stored, "819150"},
      {modem_cell::Timeout, "819200", TCellEntry::Refused, "819150"},
      {modem_cell::Interval, "50", TCellEntry::Stored, "50"},
      {modem_cell::Interval, "20", TCellEntry::Refused, "50"},
      {modem_cell::Repeats, "3", TCellEntry::Stored, "3"},
      {modem_cell::Limiter, "0d", TCellEntry::Stored, "0D"},
      {modem_cell::Limiter, "100", TCellEntry::Refused, "0D"},
      {modem_cell::Request, "ATZ$0D", TCellEntry::Stored, "ATZ$0D"},
      {modem_cell::Answer, "ОК", TCellEntry::Stored, "ОК"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetModemInitFrameCell(f, c.column, c.text), c.entry) << c.column << " " << c.text;
    EXPECT_EQ(ModemInitFrameCellText(&f, c.column), c.shown) << c.column << " " << c.text;
  }
  EXPECT_EQ(f.OffTime, 2);
  // An interval is kept as a code, not in steps: "50" becomes code 2.
  EXPECT_EQ(f.IntervalCode, 2);
  EXPECT_EQ(f.Request, "41545A0D");
  // Without a frame each column shows "error", so a bad index stays visible in the table.
  for (int c = 0; c < modem_cell::kColumns; ++c) EXPECT_EQ(ModemInitFrameCellText(nullptr, c), "error");
}

TEST(ModemInitEdit, Yq2FrameAndFraming) {
  EXPECT_EQ(Hex(Yq2Request(1, "127.0.0.1", 10001)),
            "1B01" "0100010080" "0100007F" "1127" + hex::Byte(static_cast<uint8_t>(
                                                   0xFF ^ 0x01 ^ 0x01 ^ 0x80 ^ 0x01 ^ 0x7F ^ 0x11 ^ 0x27)) +
                "1B00");
  // The payload's two 01 bytes cancel out, which leaves the check byte at FF.
  EXPECT_EQ(Hex(Yq2Reply(1)), "1B01" "0100010000" "FF" "1B00");
  // 65536 keeps its low 16 bits; a 1B byte of the payload is doubled.
  EXPECT_EQ(Hex(Yq2Reply(65536)), Hex(Yq2Reply(0)));
  // Doubling keeps a 1B in the payload from being taken for the start of a mark. The 14 digits
  // compared are the first 7 bytes, so the check byte is left out.
  EXPECT_EQ(Hex(Yq2Reply(0x1B)).substr(0, 14), "1B010100" "1B1B00");
  const TModemTemplateList l11 = ModemTemplateList(11, TModemTemplateParams{});
  ASSERT_EQ(l11.size(), 1u);
  EXPECT_EQ(l11[0].Command, Yq2Request(1, "127.0.0.1", 10001));
  EXPECT_EQ(l11[0].TimeoutMs, 20000);
  EXPECT_EQ(l11[0].Retries, 3);
}

// The dialogs' texts reach the frames as the device's bytes; a YQ 2 address
// with a typo would connect to another host: both are refused.
TEST(ModemInitEdit, TemplateParamsBecomeTheDevicesBytes) {
  TModemTemplateParams p;
  p.ApnName = "интернет";
  // Converts the parameters in place and returns an error text, empty when they can be used.
  ASSERT_EQ(PrepareModemTemplateParams(p, TTemplateDialog::GprsWithIp), "");
  // The same word in Windows-1251, one byte a letter.
  EXPECT_EQ(p.ApnName, "\xE8\xED\xF2\xE5\xF0\xED\xE5\xF2");
  // Two numbers above 255, in the first and last place, and a letter.
  for (const char* typo : {"256.1.1.1", "192.168.1.300", "10.a.0.1"}) {
    TModemTemplateParams yq2;
    yq2.Yq2Ip = typo;
    EXPECT_EQ(PrepareModemTemplateParams(yq2, TTemplateDialog::Yq2), "Неправильное значение адреса") << typo;
    EXPECT_EQ(PrepareModemTemplateParams(yq2, TTemplateDialog::GprsWithIp), "") << typo;  // not used there
  }
  // These characters have no Windows-1251 bytes, so the login cannot be sent and a message must
  // come back.
  TModemTemplateParams foreign;
  foreign.ApnLogin = "日本";
  EXPECT_NE(PrepareModemTemplateParams(foreign, TTemplateDialog::GprsWithIp), "");
}

TEST(ModemInitEdit, GprsValuesInTheSimcomLists) {
  TModemTemplateParams p;
  p.Ip = "srv.example";
  p.Port = 7000;
  p.ApnName = "name";
  // Login and password are still empty, so their commas stay with nothing between them; once set,
  // as in list 3 below, each gets its own quotes. The port goes in without quotes.
  EXPECT_EQ(ModemTemplateList(20, p)[4].Command, "AT+CSTT=\"name\",,\r");
  EXPECT_EQ(ModemTemplateList(2, p)[3].Command, "AT+CSTT=\"name\",,\r") << "empty login and password: no quotes";
  p.ApnLogin = "u";
  p.ApnPassword = "pw";
  EXPECT_EQ(ModemTemplateList(3, p)[1].Command, "AT+CSTT=\"name\",\"u\",\"pw\"\r");
  EXPECT_EQ(ModemTemplateList(3, p)[4].Command, "AT+CIPSTART=\"TCP\",\"srv.example\",7000\r");
  EXPECT_EQ(ModemTemplateList(17, p)[6].Command, "AT+SERVERSTART=7000,0\r");
}

// Every template's frames as text, compared with a reviewed golden file.
TEST(ModemInitEdit, GoldenTemplateLists) {
  TModemTemplateParams p;
  p.Ip = "10.0.0.2";
  p.Port = 5001;
  p.ApnName = "apn";
  p.ApnLogin = "login";
  p.ApnPassword = "pass";
  std::ostringstream out;
  const auto& items = ModemTemplateItems();
  for (size_t i = 0; i < items.size(); ++i) {
    // An entry without a caption is a separator. It still takes up an index, so i remains the
    // number by which ModemTemplateLists knows the item.
    if (!items[i].Caption) {
      out << "----\n";
      continue;
    }
    out << "# " << items[i].Caption << (items[i].Visible ? "" : " (hidden)") << "\n";
    int n = 0;
    for (const TModemTemplateList& list : ModemTemplateLists(static_cast<int>(i), p)) {
      out << "list " << ++n << "\n";
      for (const TModemTemplateFrame& f : list)
        out << HexToDisplayText(Hex(f.Command)) << " | " << HexToDisplayText(Hex(f.Answer)) << " | " << f.OffMs << " "
            << f.PauseOnMs << " " << f.TimeoutMs << " " << f.IntervalMs << " " << f.PauseMs << " " << f.Retries << " "
            << hex::Byte(static_cast<uint8_t>(f.Terminator)) << "\n";
    }
  }
  const std::string golden = std::string(TD_SOURCE_DIR) + "/tests/scripts/data/modem_templates.txt";
  // Setting TD_WRITE_GOLDEN overwrites the golden file with the present output before it is read,
  // so such a run passes by itself and the file's changes must be looked at by hand. The unnamed
  // stream closes at the end of this statement, so the text is on disk before it is opened again.
  // Binary mode on both sides keeps line ends as they are.
  if (std::getenv("TD_WRITE_GOLDEN")) std::ofstream(golden, std::ios::binary) << out.str();
  std::ifstream in(golden, std::ios::binary);
  ASSERT_TRUE(in) << golden;
  std::stringstream expected;
  expected << in.rdbuf();
  EXPECT_EQ(out.str(), expected.str());
}

TEST(ModemInitEdit, TemplatesFillTheCurrentVariantThenNewOnes) {
  TModemInitialization init;
  Fill(init, {1, 1});
  const auto lists = ModemTemplateLists(0, TModemTemplateParams{});  // L1; L2; L3
  ASSERT_EQ(lists.size(), 3u);
  // The first list is added to the variant given, after its own frame, making 1 + 1. The other two
  // lists become new variants right behind it, which pushes the old second variant from index 1 to
  // 3. The result is the index of the last variant filled.
  EXPECT_EQ(ApplyModemTemplate(init, 0, lists), 2);
  ASSERT_EQ(init.Variants.size(), 4u);
  EXPECT_EQ(init.Variants[0].Frames.size(), 2u);
  EXPECT_EQ(init.Variants[1].Frames.size(), 7u);
  EXPECT_EQ(init.Variants[2].Frames.size(), 5u);
  EXPECT_EQ(Names(init, 3), (std::vector<std::string>{"v1f0"}));
  const TModemInitFrameStore* test = init.Frames.GetFrame(init.Variants[0].Frames[1]);
  EXPECT_EQ(test->Request, Hex("TEST\r\n"));
  // 200 steps of 50 ms are 10 seconds.
  EXPECT_EQ(test->Timeout, 200);
  EXPECT_EQ(test->Pause, 2);
  EXPECT_EQ(test->Limiter, 0xFF);
  const TModemInitFrameStore* close = init.Frames.GetFrame(init.Variants[1].Frames[1]);
  EXPECT_EQ(close->IntervalCode, 1);
  EXPECT_EQ(close->Limiter, 0x0A);
  // Every frame the templates add fits the stored record.
  std::string image(2 * 8192, '0');
  init.ImageOffset = 100;
  EXPECT_TRUE(init.SaveToImage(image));
}

TEST(ModemInitEdit, ImportFromASavedImage) {
  TOkv33042LKX device;
  // A reference into the device, so what is set here goes into each later BuildImage.
  TOkv33042LKXEprom& e = *device.Eprom();
  e.ExtendedModemInit = true;
  e.ModemChannels = 2;
  e.ModemInitArea = std::make_unique<TModemInitialization>(0);
  Fill(*e.ModemInitArea, {2, 1});
  std::string text;
  device.BuildImage(text);
  ASSERT_FALSE(text.empty());
  // The import takes the bytes of the file, while BuildImage gives hex text.
  const std::string file = HexToBytes(text);

  TModemInitialization into;
  std::string message;
  EXPECT_EQ(ImportModemInit(file, into, message), TModemInitImport::Loaded);
  ASSERT_EQ(into.Variants.size(), 2u);
  EXPECT_EQ(Names(into, 0), (std::vector<std::string>{"v0f0", "v0f1"}));
  EXPECT_EQ(into.Variants[1].Sim, 2);

  e.ExtendedModemInit = false;
  device.BuildImage(text);
  TModemInitialization none;
  // The target already holds a variant, so the checks below can show that a failed import leaves
  // it alone.
  Fill(none, {1});
  EXPECT_EQ(ImportModemInit(HexToBytes(text), none, message), TModemInitImport::NoExtendedInit);
  EXPECT_EQ(Names(none, 0), (std::vector<std::string>{"v0f0"}));

  EXPECT_EQ(ImportModemInit("not an image", none, message), TModemInitImport::ParseFailed);
  EXPECT_FALSE(message.empty());
  EXPECT_EQ(Names(none, 0), (std::vector<std::string>{"v0f0"}));
}

TEST(ModemInitEdit, TemplateValuesFromTheSettingsFile) {
  IniDocument ini;
  ini.Parse(
      "[ModemInitTemplates]\nH1=apn.host\nW1=word\nServerAddress=10.1.1.1\nServerPort=5006\n"
      "[GPRSSettingsForm]\nIPAddress=srv\nTCPPort=7001\nAPNName=n\n"
      "[TModInitFrameParamForm]\nSubscriber=65535\nPort=x\n");
  std::vector<TRefusedValue> refused;
  const TModemTemplateParams p = ReadModemTemplateParams(ini, &refused);
  // Port=x below is not reported: a text that is no number quietly gives the default, unlike a
  // number outside the range, which is refused by name.
  EXPECT_TRUE(refused.empty());
  EXPECT_EQ(p.H1, "apn.host");
  // H0 is not in the file, so it keeps its default.
  EXPECT_EQ(p.H0, TModemTemplateParams{}.H0);
  EXPECT_EQ(p.ServerIp, "10.1.1.1");
  EXPECT_EQ(p.ServerPort, 5006);
  EXPECT_EQ(p.Ip, "srv");
  EXPECT_EQ(p.Port, 7001);
  EXPECT_EQ(p.Yq2Subscriber, 65535);  // the most its two bytes keep
  EXPECT_EQ(p.Yq2Port, 10001);        // no number: the default, as profile files read
  EXPECT_EQ(ModemTemplateList(7, p)[1].Command, "AT+WIPCREATE=2,1,\"10.1.1.1\",5006\r");
  // W1 goes into both quoted fields after the address.
  EXPECT_EQ(ModemTemplateList(6, p)[1].Command, "AT+CSTT=\"apn.host\",\"word\",\"word\"\r");
}

// Every key the templates restore, holding what its field does not take: a
// control, invisible or direction character in a text, a number past
// 0..65535. Each is refused by section and key, the default stays, and no
// frame of any template carries it.
TEST(ModemInitEdit, EveryRestoredTemplateValueMeetsItsFieldsRule) {
  const std::pair<const char*, const char*> texts[] = {
      {"ModemInitTemplates", "H0"},        {"ModemInitTemplates", "H1"},       {"ModemInitTemplates", "W1"},
      {"ModemInitTemplates", "H2"},        {"ModemInitTemplates", "ServerAddress"}, {"GPRSSettingsForm", "IPAddress"},
      {"GPRSSettingsForm", "APNName"},     {"GPRSSettingsForm", "APNLogin"},   {"TModInitFrameParamForm", "IPAddress"}};
  const std::pair<const char*, const char*> numbers[] = {{"ModemInitTemplates", "ServerPort"},
                                                         {"GPRSSettingsForm", "TCPPort"},
                                                         {"TModInitFrameParamForm", "Subscriber"},
                                                         {"TModInitFrameParamForm", "Port"}};
  // The names are the ones the refusal must use, and the bytes are the same characters in UTF-8.
  const std::pair<const char*, const char*> badTexts[] = {
      {"U+001B (ESC)", "\x1B"}, {"U+200B (ZWSP)", "\xE2\x80\x8B"}, {"U+202E (RLO)", "\xE2\x80\xAE"}};
  // Joins the commands and answers of all templates into one text, so a value that slipped into
  // any of them changes the result.
  const auto frames = [](const TModemTemplateParams& p) {
    std::string all;
    for (int item = 0; item < static_cast<int>(ModemTemplateItems().size()); ++item)
      for (const TModemTemplateList& list : ModemTemplateLists(item, p))
        for (const TModemTemplateFrame& f : list) all += f.Command + "\n" + f.Answer + "\n";
    return all;
  };
  const std::string defaults = frames(TModemTemplateParams{});
  // Each call writes a single bad value into an otherwise empty document, so exactly one refusal
  // is expected. A failed ASSERT leaves just this lambda, and the loops below go on to the next
  // key.
  const auto check = [&](const char* section, const char* key, const std::string& value, const std::string& why) {
    SCOPED_TRACE(std::string(section) + " " + key + " " + why);
    IniDocument ini;
    ini.WriteString(section, key, value);
    std::vector<TRefusedValue> refused;
    const TModemTemplateParams p = ReadModemTemplateParams(ini, &refused);
    ASSERT_EQ(refused.size(), 1u);
    EXPECT_EQ(refused[0].Section, section);
    EXPECT_EQ(refused[0].Key, key);
    EXPECT_EQ(refused[0].Value, value);
    EXPECT_NE(RefusedValueText(refused[0]).find(std::string("[") + section + "] " + key + " «"), std::string::npos);
    EXPECT_NE(refused[0].Problem.find(why), std::string::npos) << refused[0].Problem;
    EXPECT_EQ(frames(p), defaults);
  };
  // The bad character sits inside the text, where trimming the ends would not remove it.
  for (const auto& [section, key] : texts)
    for (const auto& [name, bytes] : badTexts) check(section, key, std::string("10.0.0.1") + bytes + "x", name);
  // One number above the range and one below it.
  for (const auto& [section, key] : numbers)
    for (const char* number : {"70000", "-1"}) check(section, key, number, "допускается от 0 до 65535");
}

TEST(ModemInitEdit, TemplatesLongerThanARecordDoNotFit) {
  TModemTemplateParams p;
  // The fit is judged on the finished lists, where the command text around the name counts too:
  // 230 characters leave room for it, 250 do not.
  p.ApnName = std::string(230, 'a');
  EXPECT_TRUE(ModemTemplateFits(ModemTemplateLists(0, p)));
  p.ApnName = std::string(250, 'a');
  EXPECT_FALSE(ModemTemplateFits(ModemTemplateLists(0, p)));
  EXPECT_TRUE(ModemTemplateFits(ModemTemplateLists(2, p))) << "Simcom 300C takes no APN name";
}
