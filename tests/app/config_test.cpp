// Program settings: every key's default and file form, the rules for
// malformed values, where the file lives, protected passwords, the
// controller password setting and the access password.
#include <filesystem>
#include <functional>

#include <grp.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/app_test_support.h"
#include "adapters/adapter_registry.h"
#include "adapters/ce30x_adapters.h"
#include "adapters/further_meter_adapters.h"
#include "adapters/vg1_adapters.h"
#include "app/config.h"
#include "common/code_page.h"
#include "common/debug_log.h"
#include "common/ini_document.h"
#include "plain_line_characters.h"
#include "controller/custom_okv.h"

namespace {

using apptest::Mode;
using apptest::Read;
using apptest::TTempDir;

class Settings : public ::testing::Test {
 protected:
  TTempDir dir;
  TSecretStore secrets{dir.File("keys/secret.key")};
  std::string file = dir.File("tunedesk.ini");

  void Write(const std::string& text) { ASSERT_TRUE(WriteFileAtomic(file, text)); }
  IniDocument Saved() {
    IniDocument ini;
    EXPECT_TRUE(ini.Load(file));
    return ini;
  }
};

TEST_F(Settings, MissingFileGivesEveryDefault) {
  const TConfig config = LoadConfig(file, secrets);
  EXPECT_EQ(config, TConfig{});
  EXPECT_EQ(config.Port, "COM1");
  EXPECT_EQ(config.Speed, 19200);
  EXPECT_EQ(config.DataBits, 8);
  EXPECT_EQ(config.StopBits, 0);
  EXPECT_EQ(config.Parity, 0);
  EXPECT_EQ(config.TimeOut, 3);
  EXPECT_EQ(config.TransactionCount, 3);
  EXPECT_TRUE(config.PrintBaseConfig && config.PrintScheme && config.PrintDBParams);
  EXPECT_EQ(config.Okv2Protocol, 0);
  EXPECT_EQ(config.Abonent, 255);
  EXPECT_EQ(config.BlockSize, 248);
  EXPECT_TRUE(config.UseDTR && config.UseCD);
  EXPECT_EQ(config.PortType, 0);
  EXPECT_FALSE(config.WithGates || config.UseProxy || config.PortActive || config.WithRMC || config.OldTimeouts ||
               config.ComplexCommand);
  EXPECT_TRUE(config.PersonName.empty() && config.PhoneNumbers.empty() && config.LastDBName.empty() &&
              config.OkvPassword.empty() && config.SocketAddr.empty() && config.SocketPwd.empty() &&
              config.Hosts.empty());
}

TEST_F(Settings, StoredValuesAndTheirLimits) {
  struct Row {
    const char* Name;
    const char* Line;
    std::function<bool(const TConfig&)> Check;
  };
  const Row rows[] = {
      {"malformed integer gives the default", "Speed=9600x", [](const TConfig& c) { return c.Speed == 19200; }},
      {"empty integer gives the default", "Abonent=", [](const TConfig& c) { return c.Abonent == 255; }},
      {"integer read in decimal", "Abonent=17", [](const TConfig& c) { return c.Abonent == 17; }},
      {"byte out of range gives the default", "DataBits=300", [](const TConfig& c) { return c.DataBits == 8; }},
      {"negative time-out gives the default", "TimeOut=-1", [](const TConfig& c) { return c.TimeOut == 3; }},
      {"BlockSize 4 loads as 16", "BlockSize=4", [](const TConfig& c) { return c.BlockSize == 16; }},
      {"BlockSize 500 loads as 248", "BlockSize=500", [](const TConfig& c) { return c.BlockSize == 248; }},
      {"BlockSize inside the range", "BlockSize=64", [](const TConfig& c) { return c.BlockSize == 64; }},
      {"Boolean 2 is true", "UseDTR=2", [](const TConfig& c) { return c.UseDTR; }},
      {"Boolean 0 is false", "UseCD=0", [](const TConfig& c) { return !c.UseCD; }},
      {"Boolean -1 is true", "PortActive=-1", [](const TConfig& c) { return c.PortActive; }},
      {"malformed Boolean gives the default", "PrintScheme=yes", [](const TConfig& c) { return c.PrintScheme; }},
      {"string as written", "PersonName=Иванов И.И.; цех=2", [](const TConfig& c) {
         return c.PersonName == "Иванов И.И.; цех=2";
       }},
      {"keys compare without case", "port=/dev/ttyUSB0", [](const TConfig& c) { return c.Port == "/dev/ttyUSB0"; }},
      {"plain old password still read", "OkvPassword=313233", [](const TConfig& c) {
         return c.OkvPassword == "313233";
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    Write(std::string("[Config]\r\n") + row.Line + "\r\n");
    EXPECT_TRUE(row.Check(LoadConfig(file, secrets)));
  }
}

TEST_F(Settings, SaveWritesEveryKeyKeepsOtherSectionsAndProtectsPasswords) {
  Write("[MainForm]\r\nSortType=2\r\n[Config]\r\nUseDTR=2\r\nUnknownKey=kept\r\n");
  TConfig config = LoadConfig(file, secrets);
  EXPECT_TRUE(config.UseDTR);
  config.OkvPassword = "31323334353637";
  config.SocketPwd = "секрет";
  ASSERT_TRUE(SaveConfig(file, secrets, config));

  const IniDocument ini = Saved();
  EXPECT_EQ(ini.ReadString("MainForm", "SortType"), "2");
  EXPECT_EQ(ini.ReadString("Config", "UnknownKey"), "kept");
  EXPECT_EQ(ini.ReadString("Config", "UseDTR"), "1");
  EXPECT_EQ(ini.ReadString("Config", "WithGates"), "0");
  EXPECT_EQ(ini.ReadString("Config", "BlockSize"), "248");
  EXPECT_EQ(ini.Keys("Config").size(), 30u);  // 29 keys and the unknown one
  const std::string text = Read(file);
  EXPECT_EQ(text.find("31323334353637"), std::string::npos);
  EXPECT_EQ(text.find("секрет"), std::string::npos);
  EXPECT_TRUE(TSecretStore::IsProtected(ini.ReadString("Config", "OkvPassword")));
  EXPECT_EQ(LoadConfig(file, secrets), config);
  EXPECT_EQ(Mode(secrets.KeyFile()), 0600u);
}

// What each text setting keeps: one line of plain text, and an address of
// the socket one word without a comma (the history parts its entries by them).
TEST(SettingText, OneLineAndAnAddressOneWord) {
  struct TRow {
    const char* Key;
    std::string Value;
    bool Kept;
  };
  const TRow rows[] = {
      {"SocketAddr", "192.168.0.10:5000", true},
      {"SocketAddr", "tcp:\\\\plant.example:5000", true},
      {"SocketAddr", "127.0.0.1:47701 [PROPERTIES]", false},
      {"SocketAddr", "a,b", false},
      {"SocketAddr", "127.0.0.1:47701\r\nNET_NUMBER=99", false},
      {"Port", "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0", true},
      {"Port", "/dev/ttyS0\rX", false},
      {"PhoneNumber", "8 (900) 123-45-67", true},
      {"PhoneNumber", "9,5551234", true},
      {"PhoneNumber", "555\r[PROPERTIES]", false},
      {"PersonName", "Иванов И. И.", true},
      {"PersonName", std::string("Иванов\0", 13), false},
      {"LastDBName", "Учёт\xC0", false},
  };
  for (const TRow& row : rows) {
    const std::string problem = SettingTextProblem(row.Key, row.Value);
    EXPECT_EQ(problem.empty(), row.Kept) << row.Key << " " << row.Value << ": " << problem;
  }
}

// A text setting with a line break (a file edited by hand) is not taken:
// kept, it would fail every later save of the whole file. The save that
// follows works; a break that still reaches the writer is refused by the
// name of its key, and the file stays.
TEST_F(Settings, ATextWithABreakIsLeftOutAndTheNextSaveWorks) {
  Write("[Config]\r\nPort=/dev/ttyS1\rX\r\nSpeed=9600\r\nSocketAddr=127.0.0.1:47701\r[PROPERTIES]\r\n"
        "PhoneNumbers=555\rNET_NUMBER=99,777\r\nPersonName=Иванов\r\n");
  std::vector<std::string> refused;
  TConfig config = LoadConfig(file, secrets, nullptr, &refused);
  EXPECT_EQ(config.Port, "COM1");
  EXPECT_EQ(config.SocketAddr, "");
  EXPECT_EQ(config.PhoneNumbers, "");
  EXPECT_EQ(config.Speed, 9600);
  EXPECT_EQ(config.PersonName, "Иванов");
  ASSERT_EQ(refused.size(), 3u);
  EXPECT_EQ(refused[0], "порт (Port) «/dev/ttyS1 X»: перевод строки внутри значения");
  EXPECT_NE(refused[1].find("(PhoneNumbers)"), std::string::npos);
  EXPECT_NE(refused[2].find("(SocketAddr)"), std::string::npos);
  EXPECT_TRUE(SaveConfig(file, secrets, config));
  EXPECT_EQ(LoadConfig(file, secrets), config);

  const std::string saved = Read(file);
  config.SocketAddr = "127.0.0.1:47701\r\n[PROPERTIES]";
  const FileResult r = SaveConfig(file, secrets, config);
  EXPECT_FALSE(r);
  EXPECT_EQ(r.error, file + ": перевод строки внутри значения ключа SocketAddr раздела [Config] разбил бы файл");
  EXPECT_EQ(Read(file), saved);
}

// The control characters a paste or another program can bring: each, in any
// text setting of the file, leaves that setting as it was and is named; the
// settings then save and read back without it.
TEST_F(Settings, AControlCharacterInATextIsLeftOutAndSaid) {
  struct TKey {
    const char* Key;
    const char* Value;  // the character goes into its middle
    std::string TConfig::*Field;
  };
  const TKey keys[] = {{"SocketAddr", "127.0.0.1:47702", &TConfig::SocketAddr},
                       {"Port", "/dev/ttyS1", &TConfig::Port},
                       {"PhoneNumbers", "8900,555", &TConfig::PhoneNumbers},
                       {"Hosts", "127.0.0.1:47702,plant:5000", &TConfig::Hosts},
                       {"PersonName", "Иванов", &TConfig::PersonName}};
  for (const auto& c : plainline::kForbiddenCharacters) {
    for (const TKey& k : keys) {
      SCOPED_TRACE(std::string(c.Name) + " in " + k.Key);
      const std::string value = std::string(k.Value).insert(4, c.Utf8);  // after "Ив" in a name
      Write("[Config]\r\n" + std::string(k.Key) + "=" + value + "\r\nSpeed=4800\r\n");
      std::vector<std::string> refused;
      TConfig config = LoadConfig(file, secrets, nullptr, &refused);
      EXPECT_EQ(config.*k.Field, TConfig{}.*k.Field);
      EXPECT_EQ(config.Speed, 4800);
      ASSERT_EQ(refused.size(), 1u);
      EXPECT_NE(refused[0].find(std::string("(") + k.Key + ")"), std::string::npos) << refused[0];
      EXPECT_NE(refused[0].find("управляющий знак " + std::string(c.Name)), std::string::npos) << refused[0];
      EXPECT_TRUE(IsPlainText(refused[0])) << refused[0];
      ASSERT_TRUE(SaveConfig(file, secrets, config));
      EXPECT_EQ(Read(file).find(c.Utf8), std::string::npos);
    }
  }
}

// Two copies on one settings file each add an address in «Параметры
// связи»: whichever saves last, the history keeps both, its own first; a
// key neither changed stays as the file has it.
TEST_F(Settings, TwoCopiesEachAddingAnAddressKeepBoth) {
  for (const bool firstSavesFirst : {true, false}) {
    SCOPED_TRACE(firstSavesFirst ? "first saves first" : "second saves first");
    TConfig start;
    start.Hosts = "old1,old2";
    ASSERT_TRUE(SaveConfig(file, secrets, start));
    const TConfig readA = LoadConfig(file, secrets), readB = LoadConfig(file, secrets);
    TConfig a = readA, b = readB;
    a.Hosts = "a1," + a.Hosts;
    a.SocketAddr = "a1";
    b.Hosts = "b1," + b.Hosts;
    b.SocketAddr = "b1";
    if (firstSavesFirst) {
      ASSERT_TRUE(SaveConfig(file, secrets, a, &readA));
      ASSERT_TRUE(SaveConfig(file, secrets, b, &readB));
      EXPECT_EQ(LoadConfig(file, secrets).Hosts, "b1,a1,old1,old2");
    } else {
      ASSERT_TRUE(SaveConfig(file, secrets, b, &readB));
      ASSERT_TRUE(SaveConfig(file, secrets, a, &readA));
      EXPECT_EQ(LoadConfig(file, secrets).Hosts, "a1,b1,old1,old2");
    }
  }
}

TEST_F(Settings, NewFileIsPrivateAndEmptyPasswordsStayEmpty) {
  ASSERT_TRUE(SaveConfig(file, secrets, TConfig{}));
  EXPECT_EQ(Mode(file), 0600u);
  EXPECT_EQ(Saved().ReadString("Config", "SocketPwd", "absent"), "");
}

TEST_F(Settings, PasswordOfAnotherUserCountsAsAbsent) {
  TConfig config;
  config.SocketPwd = "pw";
  config.OkvPassword = "AABBCC";
  ASSERT_TRUE(SaveConfig(file, secrets, config));
  const TSecretStore other(dir.File("other/secret.key"));
  ASSERT_TRUE(other.Protect("x"));  // a key of its own
  const TConfig seen = LoadConfig(file, other);
  EXPECT_EQ(seen.SocketPwd, "");
  EXPECT_EQ(seen.OkvPassword, "");
  // A damaged protected value is absent too, and reading never creates a key.
  const TSecretStore none(dir.File("none/secret.key"));
  EXPECT_EQ(none.Unprotect(std::string(kProtectedMarker) + "!!"), std::nullopt);
  EXPECT_EQ(LoadConfig(file, none).SocketPwd, "");
  EXPECT_EQ(Mode(none.KeyFile()), 0u);
}

TEST_F(Settings, UnreadableFileIsNeverOverwritten) {
  // A folder where the file should be: it exists but cannot be read as a file.
  ASSERT_EQ(::mkdir(file.c_str(), 0700), 0);
  ASSERT_TRUE(WriteFileAtomic(file + "/inside", "kept"));
  std::string error;
  EXPECT_EQ(LoadConfig(file, secrets, &error), TConfig{});
  EXPECT_FALSE(error.empty());
  EXPECT_FALSE(SaveConfig(file, secrets, TConfig{}));
  EXPECT_EQ(Read(file + "/inside"), "kept");
}

TEST_F(Settings, SettingsFileLocation) {
  const std::string exe = dir.File("tunedesk");
  const char* oldXdg = ::getenv("XDG_CONFIG_HOME");
  const std::string saved = oldXdg ? oldXdg : "";
  ::setenv("XDG_CONFIG_HOME", dir.File("xdg").c_str(), 1);
  EXPECT_EQ(GetSettingsFileName("/some/where.ini", exe), "/some/where.ini");
  EXPECT_EQ(GetSettingsFileName("", exe), dir.File("xdg/tunedesk/tunedesk.ini"));
  ASSERT_TRUE(WriteFileAtomic(exe + ".ini", ""));
  EXPECT_EQ(GetSettingsFileName("", exe), exe + ".ini");
  ::chmod((exe + ".ini").c_str(), 0400);
  if (::access((exe + ".ini").c_str(), W_OK) != 0) {
    EXPECT_EQ(GetSettingsFileName("", exe), dir.File("xdg/tunedesk/tunedesk.ini"));
  }
  EXPECT_EQ(GetProfileFileName(dir.File("xdg/tunedesk/tunedesk.ini")), dir.File("xdg/tunedesk/win.ini"));
  EXPECT_EQ(GetSecretKeyFileName(), dir.File("xdg/tunedesk/secret.key"));
  // A long path is used whole.
  const std::string longName = "/" + std::string(300, 'a') + ".ini";
  EXPECT_EQ(GetSettingsFileName(longName, exe), longName);
  if (oldXdg)
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ControllerPasswordSetting, Decoding) {
  struct Row {
    const char* Name;
    const char* Setting;
    std::string Bytes;
  };
  const Row rows[] = {
      {"empty: the component's default", "", ""},
      {"6 digits: three bytes and four zero bytes", "313233", std::string("123\0\0\0\0", 7)},
      {"14 digits", "35383133343732", "5813472"},
      {"lower-case digits", "abcdef", std::string("\xAB\xCD\xEF\0\0\0\0", 7)},
      {"a bad second pair: the first byte alone", "31G2", "1"},
      {"a bad first pair: nothing", "X1", ""},
      {"longer than 14 digits: 7 bytes", "3132333435363738", "1234567"},
      {"odd length padded", "313", std::string("1\x30\0\0\0\0\0", 7)},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.Name);
    EXPECT_EQ(DecodeControllerPasswordSetting(row.Setting), row.Bytes);
  }
}

TEST(ControllerPasswordSetting, AppliedToTheComponentWithANewLogin) {
  class TBareOkv : public TCustomOkv {
   public:
    void ReadBlock(int, int, std::string&, uint8_t) override {}
    void WriteBlock(int, const std::string&, uint8_t, int) override {}
  } device;
  device.SetLoginState(4);
  ApplyControllerPassword(device, "313233");
  EXPECT_EQ(device.ControllerPassword(), std::string("123\0\0\0\0", 7));
  EXPECT_EQ(device.LoginState(), 0);
  ApplyControllerPassword(device, "");
  EXPECT_EQ(device.ControllerPassword(), "");
}

TEST_F(Settings, DefaultPasswordsReachNewMeterAdapters) {
  ResetMeterDefaultPasswords();
  IniDocument ini;
  ini.Parse("[DefaultPasswords]\r\nEMPSPassword=" + secrets.Protect("1q2w3e4r").value() +
            "\r\nEE8005ReadPassword=135\r\n");
  ApplyBuiltInPasswords(ini, secrets);
  auto emps = CreateAdapterOfType(69, nullptr);
  EXPECT_EQ(dynamic_cast<TEMPS_X_4XXX1Adapter&>(*emps).GetPassword(), "1q2w3e4r");
  auto older = CreateOlderAdapterOfType(37, nullptr);
  EXPECT_EQ(dynamic_cast<TEMPSD210S4Adapter&>(*older).GetPassword(), "1q2w3e4r");
  auto ee = CreateAdapterOfType(73, nullptr);
  EXPECT_EQ(dynamic_cast<TEE8005&>(*ee).GetReadPassword(), 135);
  EXPECT_EQ(dynamic_cast<TEE8005&>(*ee).GetWritePassword(), 281937) << "not in the file: the shipped value";
  ResetMeterDefaultPasswords();
}

// The default password of the 4-byte meter passwords: a protected value of the
// settings file reaches the adapters created afterwards; a value that is no
// number of 1 to 8 hex digits leaves the shipped one; the value never reaches
// the diagnostics.
TEST_F(Settings, DefaultMeterPasswordFromTheSettingsFile) {
  ResetMeterDefaultPasswords();
  std::vector<std::string> lines;
  SetDebugSink([&](std::string_view line) { lines.emplace_back(line); });
  const auto concentratorPassword = [] {
    auto a = CreateAdapterOfType(207, nullptr);
    return dynamic_cast<TCVG1Concentrator&>(*a).GetPassword();
  };
  const auto before = CreateAdapterOfType(207, nullptr);
  struct Case {
    std::string stored;
    uint32_t password;
  };
  const Case cases[] = {
      {secrets.Protect("5A6B7C8D").value(), 0x5A6B7C8D},
      {"00C0FFEE", 0x00C0FFEE},
      {secrets.Protect("C0FFEE42X").value(), 0x02040703},
      {"", 0x02040703},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    ResetMeterDefaultPasswords();
    IniDocument ini;
    ini.Parse("[DefaultPasswords]\r\nDefaultMeterPassword=" + c.stored + "\r\n");
    ApplyBuiltInPasswords(ini, secrets);
    EXPECT_EQ(concentratorPassword(), c.password);
  }
  EXPECT_EQ(dynamic_cast<TCVG1Concentrator&>(*before).GetPassword(), 0x02040703u) << "made before: unchanged";
  SetDebugSink({});
  for (const std::string& line : lines)
    for (const char* secret : {"5A6B7C8D", "5a6b7c8d", "C0FFEE", "c0ffee"})
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
  ResetMeterDefaultPasswords();
}

// The CE meters keep 8 characters of their password, the CE archive readers 6.
TEST_F(Settings, DefaultCEPasswordReachesNewCEAdaptersInBothForms) {
  ResetMeterDefaultPasswords();
  IniDocument ini;
  ini.Parse("[DefaultPasswords]\r\nCEMeterPassword=" + secrets.Protect("Ключ1234").value() + "\r\n");
  ApplyBuiltInPasswords(ini, secrets);
  auto meter = CreateAdapterOfType(93, nullptr);
  EXPECT_EQ(dynamic_cast<TC6823Adapter&>(*meter).GetPassword(), "Ключ1234");
  auto older = CreateOlderAdapterOfType(18, nullptr);
  EXPECT_EQ(dynamic_cast<TC6823Adapter&>(*older).GetPassword(), "Ключ1234");
  EXPECT_EQ(dynamic_cast<TC6823Adapter&>(*older).Settings().substr(16, 16), "CAEBFEF731323334");
  auto archive = CreateAdapterOfType(142, nullptr);
  EXPECT_EQ(dynamic_cast<TC6823Adapter&>(*archive).GetPassword(), "Ключ12");
  EXPECT_EQ(dynamic_cast<TC6823Adapter&>(*archive).Settings().substr(16, 16), "CAEBFEF731320000");
  ResetMeterDefaultPasswords();
}

// The ЦЭ2726 and СЭА passwords ship empty: a deployment's decimal numbers
// reach new adapters as their 4 and 3 bytes; without them the bytes stay zero.
TEST_F(Settings, DeployedDecimalMeterPasswordsReachNewAdapters) {
  ResetMeterDefaultPasswords();
  EXPECT_EQ(CreateAdapterOfType(256, nullptr)->Settings().substr(10, 8), "00000000");
  EXPECT_EQ(CreateAdapterOfType(138, nullptr)->Settings().substr(0, 6), "000000");
  IniDocument ini;
  ini.Parse("[DefaultPasswords]\r\nCE2726Password=" + secrets.Protect("654321").value() +
            "\r\nCEA102Password=" + secrets.Protect("777").value() + "\r\n");
  ApplyBuiltInPasswords(ini, secrets);
  EXPECT_EQ(CreateAdapterOfType(257, nullptr)->Settings().substr(10, 8), "F1FB0900");
  EXPECT_EQ(CreateAdapterOfType(139, nullptr)->Settings().substr(0, 6), "090300");
  ResetMeterDefaultPasswords();
}

// The hexadecimal and character passwords of the other electricity meters:
// each family's own key reaches only its new adapters.
TEST_F(Settings, DeployedPasswordsOfTheOtherMetersReachTheirNewAdapters) {
  ResetMeterDefaultPasswords();
  IniDocument ini;
  ini.Parse("[DefaultPasswords]\r\nGranElectroPassword=" + secrets.Protect("abcd").value() +
            "\r\nMirC03Password=" + secrets.Protect("1234").value() + "\r\nOtanPassword=" +
            secrets.Protect("777").value() + "\r\nNevaMTPassword=" + secrets.Protect("пароль").value() +
            "\r\nMilur104Password=" + secrets.Protect("FF").value() + "\r\n");
  ApplyBuiltInPasswords(ini, secrets);
  EXPECT_EQ(CreateAdapterOfType(89, nullptr)->Settings().substr(0, 18), "01000000000000ABCD");
  EXPECT_EQ(CreateAdapterOfType(141, nullptr)->Settings().substr(0, 18), "000000000000001234");
  EXPECT_EQ(CreateAdapterOfType(151, nullptr)->Settings().substr(0, 16), "01373737000000F8");
  EXPECT_EQ(CreateAdapterOfType(237, nullptr)->Settings().substr(16, 16), "EFE0F0EEEBFC0000");
  EXPECT_EQ(CreateAdapterOfType(203, nullptr)->Settings().substr(0, 14), "000000000000FF");
  ResetMeterDefaultPasswords();
}

// ------------------------------------------------------------ access password

// Root reads a file whatever its mode: a check that must meet a file the
// process cannot read runs in a child that has given up its privileges
// (becoming "nobody"). The child's exit code is the body's.
int RunUnprivileged(const std::function<int()>& Body) {
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      ::_exit(99);
    ::_exit(Body());
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class AccessPassword : public ::testing::Test {
 protected:
  apptest::TQuickHashes quick;
  TTempDir dir;
  TSecretStore secrets{dir.File("secret.key")};
  std::string profile = dir.File("win.ini");
};

TEST_F(AccessPassword, WithNoKeyAndNoDeploymentValueNothingIsInForceUntilTheUserChooses) {
  TAccessPassword access(profile, secrets);
  access.Read();
  EXPECT_TRUE(access.NeedsChoice());
  for (const char* typed : {"", "guess", "wrong"}) EXPECT_FALSE(access.Check(typed)) << typed;
  EXPECT_FALSE(std::filesystem::exists(profile)) << "nothing is invented and written";

  ASSERT_TRUE(access.Choose("my-choice"));
  EXPECT_FALSE(access.NeedsChoice());
  EXPECT_TRUE(access.Check("my-choice"));
  IniDocument ini;
  ASSERT_TRUE(ini.Load(profile));
  const std::string stored = ini.ReadString("Tunedesk", "Password");
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(Read(profile).find("my-choice"), std::string::npos);
  EXPECT_EQ(Mode(profile), 0600u);
  TAccessPassword again(profile, secrets);
  again.Read();
  EXPECT_TRUE(again.Check("my-choice"));
}

TEST_F(AccessPassword, DeploymentInitialPasswordAndOldPlainValue) {
  ASSERT_TRUE(WriteFileAtomic(profile, "[Tunedesk]\r\nInitialPassword=depl\r\n"));
  TAccessPassword access(profile, secrets);
  access.Read();
  EXPECT_TRUE(access.Check("depl"));
  EXPECT_FALSE(access.NeedsChoice());
  IniDocument ini;
  ASSERT_TRUE(ini.Load(profile));
  EXPECT_TRUE(IsPasswordHash(ini.ReadString("Tunedesk", "Password")));

  // A plain value written before hashing is taken and replaced by its hash.
  ASSERT_TRUE(WriteFileAtomic(profile, "[Tunedesk]\r\nPassword=старый\r\n[Other]\r\nX=1\r\n"));
  access.Read();
  EXPECT_TRUE(access.Check("старый"));
  const std::string text = Read(profile);
  EXPECT_EQ(text.find("старый"), std::string::npos);
  EXPECT_NE(text.find("[Other]"), std::string::npos);
}

// A profile a deployment wrote readable for all, with its password in clear:
// after the first start it is private and holds the hash only; one where an
// older start left the clear password beside the hash is cleaned the same way.
TEST_F(AccessPassword, TheProfileIsPrivateAndKeepsNoPasswordInClear) {
  struct Case {
    const char* name;
    std::string text;
  };
  TAccessPassword hashed(dir.File("hashed.ini"), secrets);
  ASSERT_TRUE(hashed.Write("depl"));
  const Case cases[] = {
      {"deployed", "[Tunedesk]\r\nInitialPassword=depl\r\n[Other]\r\nX=1\r\n"},
      {"hash beside it", "[Tunedesk]\r\nPassword=" + hashed.Hash() + "\r\nInitialPassword=depl\r\n[Other]\r\nX=1\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(WriteFileAtomic(profile, c.text, 0644, ExistingMode::Replace));
    ASSERT_EQ(Mode(profile), 0644u);
    TAccessPassword access(profile, secrets);
    access.Read();
    EXPECT_TRUE(access.Check("depl"));
    EXPECT_EQ(Mode(profile), 0600u);
    const std::string text = Read(profile);
    EXPECT_EQ(text.find("InitialPassword"), std::string::npos) << text;
    EXPECT_EQ(text.find("depl"), std::string::npos) << text;
    EXPECT_NE(text.find("[Other]"), std::string::npos) << text;
    TAccessPassword again(profile, secrets);
    again.Read();
    EXPECT_TRUE(again.Check("depl"));
  }
}

TEST_F(AccessPassword, WriteCutsTo15CharactersAndUnreadableProfileIsLeftAlone) {
  TAccessPassword access(profile, secrets);
  access.Read();
  ASSERT_TRUE(access.Write("абвгдежзийклмнопрст"));
  TAccessPassword again(profile, secrets);
  again.Read();
  EXPECT_TRUE(again.Check("абвгдежзийклмно"));
  EXPECT_TRUE(again.Check("абвгдежзийклмноXYZ"));
  EXPECT_FALSE(again.Check("абвгдежзийклмн"));

  // A profile that cannot be written: the deployment's password holds for
  // this run only, and stays in the file for the next start to store.
  const std::string readOnly = dir.File("ro/win.ini");
  ASSERT_TRUE(MakeDirectories(dir.File("ro")));
  ASSERT_TRUE(WriteFileAtomic(readOnly, "[Tunedesk]\r\nInitialPassword=abcd\r\n", 0644));
  ASSERT_EQ(::chmod(dir.Path.c_str(), 0711), 0);
  ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0555), 0);
  EXPECT_EQ(RunUnprivileged([&] {
              TAccessPassword access(readOnly, secrets);
              access.Read();
              return access.Check("abcd") && !access.NeedsChoice() ? 0 : 1;
            }),
            0);
  ASSERT_EQ(::chmod(dir.File("ro").c_str(), 0700), 0);
  ASSERT_EQ(::chmod(dir.Path.c_str(), 0700), 0);
  EXPECT_EQ(Read(readOnly), "[Tunedesk]\r\nInitialPassword=abcd\r\n");
}

// A profile that is there but cannot be read leaves no password in force and
// none to choose: the start must refuse entry, naming the file and why. The
// file stays as it was, and a start that can read it finds the password.
TEST_F(AccessPassword, AProfileThatCannotBeReadOffersNoChoiceAndLetsNoOneIn) {
  TAccessPassword writer(profile, secrets);
  ASSERT_TRUE(writer.Write("secret-1"));
  const std::string stored = Read(profile);
  // Bits of the exit code: what did not hold.
  const auto refused = [&](const std::string& path) {
    TAccessPassword access(path, secrets);
    access.Read();
    int failed = 0;
    if (access.NeedsChoice()) failed |= 1;
    if (access.ProfileError().find(path) == std::string::npos) failed |= 2;
    if (access.Check("secret-1") || access.Check("")) failed |= 4;
    if (access.Choose("mine") || access.Check("mine")) failed |= 8;
    if (access.Write("mine")) failed |= 16;
    return failed;
  };

  // A folder of that name: no process can read it.
  const std::string folder = dir.File("folder.ini");
  ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
  EXPECT_EQ(refused(folder), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder));

  // The file with mode 000, and then the folder it lies in closed.
  struct Case {
    const char* name;
    unsigned fileMode, dirMode;
  };
  for (const Case& c : {Case{"file of mode 000", 0000, 0711}, Case{"folder that cannot be searched", 0600, 0600}}) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(::chmod(profile.c_str(), c.fileMode), 0);
    ASSERT_EQ(::chmod(dir.Path.c_str(), c.dirMode), 0);
    EXPECT_EQ(RunUnprivileged([&] { return refused(profile); }), 0);
    ASSERT_EQ(::chmod(dir.Path.c_str(), 0700), 0);
    ASSERT_EQ(::chmod(profile.c_str(), 0600), 0);
    EXPECT_EQ(Read(profile), stored);
  }
  TAccessPassword later(profile, secrets);
  later.Read();
  EXPECT_TRUE(later.ProfileError().empty());
  EXPECT_TRUE(later.Check("secret-1"));
}

// A stored hash cut short (a write cut off, a hand edit) is no password: it
// counts as absent, and says so once. The deployment's initial password
// beside it is taken, stored and used, and leaves the file only once its own
// hash is there; without one the user chooses.
TEST_F(AccessPassword, ACutHashCountsAsAbsentAndTheInitialPasswordBesideItTakesOver) {
  TAccessPassword hashed(dir.File("hashed.ini"), secrets);
  ASSERT_TRUE(hashed.Write("old-one"));
  const std::string whole = hashed.Hash();
  for (const size_t keep : {whole.size() - 1, whole.size() - 2, whole.size() - 12, whole.size() - 30,
                            whole.size() / 2, size_t{10}, size_t{7}}) {
    const std::string cut = whole.substr(0, keep);
    SCOPED_TRACE(cut);
    ASSERT_TRUE(WriteFileAtomic(profile, "[Tunedesk]\r\nPassword=" + cut + "\r\nInitialPassword=abcd\r\n", 0600,
                                ExistingMode::Replace));
    TAccessPassword access(profile, secrets);
    access.Read();
    EXPECT_NE(access.Notice().find(profile), std::string::npos);
    EXPECT_FALSE(access.NeedsChoice());
    EXPECT_TRUE(access.Check("abcd"));
    EXPECT_FALSE(access.Check("old-one"));
    EXPECT_FALSE(access.Check(cut));
    const std::string text = Read(profile);
    EXPECT_EQ(text.find("InitialPassword"), std::string::npos) << text;
    EXPECT_EQ(text.find(cut + "\r\n"), std::string::npos) << text;
    TAccessPassword again(profile, secrets);
    again.Read();
    EXPECT_TRUE(again.Notice().empty());
    EXPECT_TRUE(again.Check("abcd"));
  }
  // Nor is a deployment's password that this user's key cannot open.
  const TSecretStore other(dir.File("other.key"));
  ASSERT_TRUE(WriteFileAtomic(profile,
                              "[Tunedesk]\r\nPassword=" + whole.substr(0, whole.size() - 3) +
                                  "\r\nInitialPassword=" + other.Protect("чужой").value() + "\r\n",
                              0600, ExistingMode::Replace));
  TAccessPassword alone(profile, secrets);
  alone.Read();
  EXPECT_NE(alone.Notice().find("\r"), std::string::npos) << "both are told";
  EXPECT_TRUE(alone.NeedsChoice());
  ASSERT_TRUE(alone.Choose("fresh"));
  TAccessPassword after(profile, secrets);
  after.Read();
  EXPECT_TRUE(after.Notice().empty());
  EXPECT_TRUE(after.Check("fresh"));
}

}  // namespace

namespace {

TEST_F(Settings, WithoutAKeyPasswordsAreNeverWrittenInClear) {
  Write("[Config]\r\nSocketPwd=старый\r\n");
  // The key's folder is a file: no key can be made.
  ASSERT_TRUE(WriteFileAtomic(dir.File("keys"), ""));
  TConfig config;
  config.Port = "COM7";
  config.SocketPwd = "новый";
  const FileResult r = SaveConfig(file, secrets, config);
  EXPECT_FALSE(r);
  EXPECT_FALSE(r.error.empty());
  const IniDocument ini = Saved();
  EXPECT_EQ(ini.ReadString("Config", "Port"), "COM7");
  EXPECT_EQ(ini.ReadString("Config", "SocketPwd"), "старый");
  EXPECT_EQ(Read(file).find("новый"), std::string::npos);
}

}  // namespace

namespace {

TEST(SecretStore, ProtectedValues) {
  TTempDir dir;
  const TSecretStore store(dir.File("cfg/secret.key"));
  EXPECT_EQ(store.Protect(""), std::string());
  EXPECT_EQ(store.Unprotect("plain old value"), "plain old value");
  const std::string a = *store.Protect("пароль;=x");
  const std::string b = *store.Protect("пароль;=x");
  EXPECT_NE(a, b);  // a fresh nonce every time
  EXPECT_TRUE(TSecretStore::IsProtected(a));
  EXPECT_EQ(a.find("пароль"), std::string::npos);
  EXPECT_EQ(store.Unprotect(a), "пароль;=x");
  EXPECT_EQ(store.Unprotect(b), "пароль;=x");
  EXPECT_EQ(Mode(store.KeyFile()), 0600u);
  EXPECT_EQ(Mode(dir.File("cfg")), 0700u);
  // A changed character makes the value unreadable, never a wrong password.
  std::string damaged = a;
  damaged[damaged.size() - 3] = damaged[damaged.size() - 3] == 'A' ? 'B' : 'A';
  EXPECT_EQ(store.Unprotect(damaged), std::nullopt);
  EXPECT_EQ(store.Unprotect(std::string(kProtectedMarker)), std::nullopt);
}

}  // namespace
