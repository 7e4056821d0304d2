// The suite's controller devices as the choice windows list them, against a
// real suite database file: the fast list and the collection give the same
// entries, the matching filters, what the selection shows of a device and
// the database server's address.
#include "suite/suite_device_lists.h"

#include <gtest/gtest.h>

#include "suite/device_settings.h"
#include "suite/sqlite/sqlite_suite.h"
#include "suite_fixture.h"

using namespace suite_fixture;

namespace {

// One row of the fixture's device table. Eeprom is the image text put into the settings as it
// stands, and a TypeId of "lower" is a marker that SetUp replaces with the controller's identifier
// in small letters.
struct TStored {
  std::string Name;
  std::string TypeText;
  std::string TypeId;
  int Serial;
  int Base;
  const char* Eeprom;
};

class SuiteDeviceLists : public ::testing::Test {
 protected:
  // The five devices are stored in table order, and the tests rely on that order when they index
  // the lists. The session here is local, so each test logs in for itself and reads from the file.
  void SetUp() override {
    path = MakeDatabase(dir);
    auto s = Login(path);
    const std::vector<TStored> stored = {
        {"Котельная", std::string(kOkvDeviceTypeText), std::string(kOkvDeviceTypeId), 4660, 0, "0000110000"},
        {"Счётчик воды", "Водомер", "{00000000-0000-0000-0000-000000000001}", 4660, 0, "001111"},
        // The identifier in other case is still the controller type.
        {"Насосная", std::string(kOkvDeviceTypeText), "lower", 4660, 1, "00001100"},
        {"Склад", "OKV-3304.2LKX", std::string(kOkvDeviceTypeId), 77, 1, "0000"},
        {"Цех", "OKV-3304.2LK (Регистратор)", std::string(kOkvDeviceTypeId), 4660, 2, "0000ZZ00"},
    };
    for (const TStored& d : stored) {
      auto device = s->Devices()->NewDevice();
      device->SetName(d.Name);
      device->SetTypeText(d.TypeText);
      std::string id = d.TypeId;
      // The assignment in the loop header yields id itself, so the loop changes id in place. The
      // cast to unsigned char is needed because std::tolower is undefined for negative char
      // values.
      if (id == "lower")
        for (char& c : id = std::string(kOkvDeviceTypeId)) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      device->SetTypeId(id);
      TOkvDeviceSettings settings;
      settings.SerialNumber = d.Serial;
      settings.BaseNum = d.Base;
      TMemIniFileEx ini;
      ini.SetText(settings.GetText());
      // The image is written after the settings have been rendered to text, so short or non-hex
      // values such as "0000" and "0000ZZ00" reach the database unchanged.
      ini.WriteString(kOkvSettingsSection, kEepromKey, d.Eeprom);
      device->SetSettingsText(ini.GetText());
      device->Store();
    }
  }

  TTempDir dir;
  std::string path;
};

TEST_F(SuiteDeviceLists, FastAndSlowListsGiveTheSameControllerDevices) {
  auto fast = Login(path, true);
  auto slow = Login(path, false);
  ASSERT_TRUE(fast->FastDeviceList());
  ASSERT_FALSE(slow->FastDeviceList());
  // Collects the progress calls as pairs of index and total. The index starts at 0, so the last of
  // five devices reports {4, 5}.
  std::vector<std::pair<int, int>> steps;
  const auto a = ListSuiteControllerDevices(*fast, [&](int i, int n) { steps.emplace_back(i, n); });
  const auto b = ListSuiteControllerDevices(*slow);
  // Every device is a step, whether it is listed or not.
  EXPECT_EQ(steps, (std::vector<std::pair<int, int>>{{0, 5}, {1, 5}, {2, 5}, {3, 5}, {4, 5}}));
  // Four of five: «Счётчик воды» has another type identifier. «Цех» is listed here, because
  // neither its type text nor its unreadable image counts for this list.
  ASSERT_EQ(a.size(), 4u);
  ASSERT_EQ(b.size(), a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].Id, b[i].Id);
    EXPECT_EQ(a[i].Name, b[i].Name);
    EXPECT_EQ(a[i].SettingsText, b[i].SettingsText);
    TMemIniFileEx node;
    node.SetText(a[i].SettingsText);
    // The listed settings text carries the device's own id, which a later selection needs to find
    // the device again. The default -1 makes a missing key fail the comparison.
    EXPECT_EQ(node.ReadInteger(kTunedeskSection, kDeviceIdKey, -1), a[i].Id);
  }
  EXPECT_EQ(a[0].Name, "Котельная");
  EXPECT_EQ(a[1].Name, "Насосная");
}

// A filter is three switches followed by the serial number, address and base they switch on. In
// {true, false, false, 4660, 0, 0} the zeros are ignored, so «Насосная» with base 1 still matches.
TEST_F(SuiteDeviceLists, MatchingFiltersChooseBySerialAddressAndBase) {
  auto s = Login(path);
  struct Case {
    const char* what;
    TMatchFilter filter;
    std::vector<std::string> names;
  };
  // The address is the third hex pair of the image: "0000110000" gives 0x11, while "0000" ends
  // before it and counts as 255. «Цех» appears in no row, though its serial number is 4660.
  const std::vector<Case> cases = {
      {"no filter lists every device of the model", {}, {"Котельная", "Насосная", "Склад"}},
      {"serial number", {true, false, false, 4660, 0, 0}, {"Котельная", "Насосная"}},
      {"network address from the stored image", {false, true, false, 0, 0x11, 0}, {"Котельная", "Насосная"}},
      {"a short stored image reads as 255", {false, true, false, 0, 255, 0}, {"Склад"}},
      {"base", {false, false, true, 0, 0, 1}, {"Насосная", "Склад"}},
      {"all three", {true, true, true, 4660, 0x11, 1}, {"Насосная"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> names;
    for (const TMatchingDevice& d : ListMatchingDevices(*s, c.filter)) names.push_back(d.Name);
    EXPECT_EQ(names, c.names);
  }
  const auto all = ListMatchingDevices(*s, {});
  // Index 2 is «Склад», whose serial number and base come from the settings and whose address
  // comes from the image.
  EXPECT_EQ(all[2].Serial, 77);
  EXPECT_EQ(all[2].Base, 1);
  EXPECT_EQ(all[2].Address, 255);
}

TEST(SuiteSelectionTexts, DetailsSayHowTheDeviceIsReached) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> keys;
    std::string want;
  };
  // Keys are written as SECTION/KEY. The empty first row fixes the defaults, and a leading $ means
  // hexadecimal: $101 is 257 and is refused, $FF is 255 and is accepted. With USE_SERVER set,
  // port, speed and address are left out of the text.
  const std::vector<Case> cases = {
      {{}, "Порт ?.\nСкорость: 19200, номер абонента: 255, протокол: ASCII."},
      {{{"CONNECTION_PROPERTIES/PORT_NAME", "/dev/ttyS0"}, {"CONNECTION_PROPERTIES/BAUD_RATE", "9600"},
        {"PROPERTIES/NET_NUMBER", "17"}, {"PROPERTIES/PROTOCOL", "1"}},
       "Порт /dev/ttyS0.\nСкорость: 9600, номер абонента: 17, протокол: BIN."},
      {{{"MODEM_PROPERTIES/USE_MODEM", "1"}, {"MODEM_PROPERTIES/PHONE_NUMBER", "84951234567"}},
       "Порт ?, модем по номеру 84951234567.\nСкорость: 19200, номер абонента: 255, протокол: ASCII."},
      {{{"MODEM_PROPERTIES/USE_MODEM", "1"}, {"MODEM_PROPERTIES/DIRECT_CONNECT", "1"}},
       "Порт ?, модем  по выделенной линии.\nСкорость: 19200, номер абонента: 255, протокол: ASCII."},
      {{{"SERVER_PROPERTIES/USE_SERVER", "1"}}, "через сервер"},
      // A number «Выбрать» refuses is shown as stored, and said to be refused.
      {{{"PROPERTIES/NET_NUMBER", "$101"}},
       "Порт ?.\nСкорость: 19200, номер абонента: «$101» (допускается от 0 до 255: прибор не будет выбран), "
       "протокол: ASCII."},
      {{{"PROPERTIES/NET_NUMBER", "-1"}},
       "Порт ?.\nСкорость: 19200, номер абонента: «-1» (допускается от 0 до 255: прибор не будет выбран), "
       "протокол: ASCII."},
      // One it takes is shown as the number it takes.
      {{{"PROPERTIES/NET_NUMBER", "$FF"}}, "Порт ?.\nСкорость: 19200, номер абонента: 255, протокол: ASCII."},
  };
  for (const Case& c : cases) {
    TMemIniFileEx node;
    for (const auto& [key, value] : c.keys) {
      // Splits at the first slash of the key. The value is kept apart, so slashes in a port name
      // such as /dev/ttyS0 do no harm.
      const auto slash = key.find('/');
      node.WriteString(key.substr(0, slash), key.substr(slash + 1), value);
    }
    EXPECT_EQ(SelectionDetails(node, "сервер"), c.want);
  }
}

TEST(SuiteSelectionTexts, ServerAddressOnlyFromARemoteServerGivenByItsAddress) {
  const std::string server = "{ABCDEF01-2222-3333-4444-555555555555}";
  // Builds the server's properties as INI text, with the two values that decide whether an address
  // is returned.
  const auto data = [](const std::string& local, const std::string& name) {
    return "[Interbase properties]\r\nIs local server=" + local + "\r\nRemote server name=" + name + "\r\n";
  };
  EXPECT_EQ(ReadServerAddress(server, data("0", "10.1.2.3"), server), "10.1.2.3");
  // Identifiers are compared without regard to case.
  EXPECT_EQ(ReadServerAddress("{abcdef01-2222-3333-4444-555555555555}", data("0", "10.1.2.3"), server), "10.1.2.3");
  // From here each call spoils one condition of the successful one: the server is local, its name
  // is not a numeric address, the identifier differs, or the identifier to compare with is empty.
  // Each gives an empty string instead of an error.
  EXPECT_EQ(ReadServerAddress(server, data("1", "10.1.2.3"), server), "");
  EXPECT_EQ(ReadServerAddress(server, data("0", "db.plant.local"), server), "");
  EXPECT_EQ(ReadServerAddress("{0B7E5D3A-0000-0000-0000-000000000000}", data("0", "10.1.2.3"), server), "");
  EXPECT_EQ(ReadServerAddress(server, data("0", "10.1.2.3"), ""), "");
}

}  // namespace
