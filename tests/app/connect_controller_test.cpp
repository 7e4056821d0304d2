// The version record and the connection to a controller, against the
// simulated controller over a pseudo-terminal: "8A", the fall-back to "0A",
// the generations accepted, and what the user is shown when it fails.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/config_write.h"
#include "app/connect_controller.h"
#include "editions/current_device.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"

namespace {

TEST(Version, Parsing) {
  struct Row {
    const char* Text;
    TVersion Expected;
  };
  const Row rows[] = {
      {"24.16X", {"24.16X", 24, 16, "X"}},
      {"24-07", {"24-07", 24, 7, ""}},
      {"26 01 build 7", {"26 01 build 7", 26, 1, " build 7"}},
      {"23.5", {"23.5", 23, 5, ""}},
      {"2416X", {}},
      {"2a.16", {}},
      {"24.1a", {}},
      {"24.", {}},
      {"24", {}},
      {"24:16", {}},
      {"", {}},
  };
  for (const Row& row : rows) EXPECT_EQ(ParseVersion(row.Text), row.Expected) << row.Text;
  EXPECT_TRUE(IsSupportedVersion(ParseVersion("23.01")));
  EXPECT_TRUE(IsSupportedVersion(ParseVersion("24.16X")));
  EXPECT_TRUE(IsSupportedVersion(ParseVersion("26.01")));
  EXPECT_FALSE(IsSupportedVersion(ParseVersion("25.01")));
  EXPECT_FALSE(IsSupportedVersion(ParseVersion("19.15t")));
  EXPECT_FALSE(IsSupportedVersion(ParseVersion("2a.16")));
}

class TCountingProgress : public TAppProgress {
 public:
  void SetDevice(TCustomDevice* Device) override { Devices.push_back(Device); }
  void ShowProgress(const std::string& Caption, uint8_t, uint8_t, uint16_t) override {
    Captions.push_back(Caption);
    ++Shown;
  }
  void HideProgress() override { ++Hidden; }
  std::vector<TCustomDevice*> Devices;
  std::vector<std::string> Captions;
  int Shown = 0;
  int Hidden = 0;
};

class Connect : public ::testing::Test {
 protected:
  Connect() {
    bench.device.SetTimeOutMs(sim::kReplyTimeOutMs);
    bench.sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x07", 3));
    context.SetCurrentDevice(&bench.device);
    context.Progress = &progress;
    context.RefreshDeviceInfo = [this] { ++refreshed; };
    bench.sim.ClearRequests();
  }
  std::vector<std::string> Codes() const {
    std::vector<std::string> codes;
    for (const auto& request : bench.sim.Requests()) codes.push_back(request.CommandHex.substr(0, 2));
    return codes;
  }
  void ExpectProgressClosed() {
    EXPECT_EQ(progress.Shown, 1);
    EXPECT_EQ(progress.Hidden, 1);
    ASSERT_EQ(progress.Captions.size(), 1u);
    EXPECT_EQ(progress.Captions[0], "Работа с регистратором");
  }

  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  TCountingProgress progress;
  TAppContext context{dir.File("secret.key")};
  testsim::TSimBench<TOkv33042LKX> bench;
  int refreshed = 0;
};

TEST_F(Connect, LongVersionCommand) {
  bench.sim.SetVersionText("24.16X");
  EXPECT_EQ(ConnectController(context, true), 0);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"8A", "09", "2B"}));
  EXPECT_EQ(bench.sim.Requests()[1].CommandHex, "0900050003");
  EXPECT_EQ(context.VersionText, "24.16X");
  EXPECT_EQ(context.ControllerVersion(), (TVersion{"24.16X", 24, 16, "X"}));
  EXPECT_EQ(CurrentVersion, context.ControllerVersion());
  EXPECT_EQ(CurrentDevice, &bench.device);
  // The controller that answered; the open configuration is not its.
  EXPECT_TRUE(context.Connected.Known);
  EXPECT_EQ(context.Connected.Serial, 0x1234);
  EXPECT_EQ(context.Connected.Address, 7);
  EXPECT_EQ(bench.device.Eprom()->SerialNumber, 0);
  EXPECT_EQ(bench.device.Eprom()->NetAddress, 0);
  EXPECT_EQ(bench.device.LastResult(), (TResultCode{0, "OK"}));
  EXPECT_EQ(refreshed, 1);
  EXPECT_TRUE(ui.Shown.empty());
  ExpectProgressClosed();

  // Without the refresh the main window is left alone.
  EXPECT_EQ(ConnectController(context, false), 0);
  EXPECT_EQ(refreshed, 1);
}

TEST_F(Connect, OlderControllerAnswersTheShortVersionCommand) {
  bench.sim.SetSupportsLongVersion(false);
  bench.sim.SetVersionText("23.05a");
  context.VersionText = "stale";
  EXPECT_EQ(ConnectController(context, true), 0);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"8A", "0A", "09", "2B"}));
  EXPECT_EQ(context.VersionText, "");
  EXPECT_EQ(context.ControllerVersion().Major, 23);
  EXPECT_EQ(context.ControllerVersion().Minor, 5);
  EXPECT_TRUE(ui.Shown.empty());
  ExpectProgressClosed();
}

TEST_F(Connect, OtherGenerationIsRefusedWith50) {
  bench.sim.SetVersionText("24.16X");
  ASSERT_EQ(ConnectController(context, true), 0);
  bench.device.Eprom()->SerialNumber = 0x4321;
  bench.sim.SetVersionText("25.01X");
  progress = {};
  EXPECT_EQ(ConnectController(context, true), kUnsupportedVersion);
  ASSERT_EQ(ui.Shown.size(), 1u);
  // The verdict, the version the controller gave and what to do, under «Ошибка».
  EXPECT_EQ(ui.Shown[0].Text, "Неизвестная версия устройства !\r" + OtherGenerationText("25.01X"));
  EXPECT_EQ(ui.Shown[0].Caption, "Ошибка");
  EXPECT_EQ(ui.Shown[0].Flags & mb::IconError, mb::IconError);
  // The last accepted controller stays what the program works with.
  EXPECT_EQ(context.ControllerVersion().Text, "24.16X");
  EXPECT_EQ(bench.device.Eprom()->SerialNumber, 0x4321);
  // The panel shows the version of the controller last identified, refused or not.
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(context.Connected.Version, "25.01X");
  ExpectProgressClosed();
}

// A connect never changes whose configuration is open: another controller
// is said (except to a read, which replaces the configuration).
TEST_F(Connect, AnotherControllerIsSaidAndTheConfigurationKeepsItsOwn) {
  bench.sim.SetVersionText("24.16X");
  bench.device.Eprom()->SerialNumber = 0x4321;
  bench.device.Eprom()->NetAddress = 3;
  EXPECT_EQ(ConnectController(context, true), 0);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, OtherControllerNotice(0x1234, 0x4321));
  EXPECT_NE(ui.Shown[0].Text.find("N 4660"), std::string::npos);
  EXPECT_NE(ui.Shown[0].Text.find("N 17185"), std::string::npos);
  EXPECT_EQ(ui.Shown[0].Caption, "Внимание");
  EXPECT_EQ(bench.device.Eprom()->SerialNumber, 0x4321);
  EXPECT_EQ(bench.device.Eprom()->NetAddress, 3);
  EXPECT_EQ(context.Connected.Serial, 0x1234);

  ui.Shown.clear();
  EXPECT_EQ(ConnectController(context, true, TConnectPurpose::ReadConfiguration), 0);
  EXPECT_TRUE(ui.Shown.empty());
  // Its own controller: nothing to say.
  bench.device.Eprom()->SerialNumber = 0x1234;
  EXPECT_EQ(ConnectController(context, true), 0);
  EXPECT_TRUE(ui.Shown.empty());
}

// A 3304.2LK controller is named with what the program does with it, by its
// version with or without the edition's mark; nothing of it is taken but
// which controller answered, for the panel.
TEST_F(Connect, AnLKControllerIsNamedByItsEdition) {
  for (const char* version : {"24.16", "24.L05"}) {
    SCOPED_TRACE(version);
    ui.Shown.clear();
    bench.sim.SetVersionText(version);
    EXPECT_EQ(ConnectController(context, true), kOtherEdition);
    ASSERT_EQ(ui.Shown.size(), 1u);
    EXPECT_EQ(ui.Shown[0].Text.rfind(std::string("К порту подключён регистратор 3304.2LK (версия ") + version + ")", 0),
              0u)
        << ui.Shown[0].Text;
    EXPECT_NE(ui.Shown[0].Text.find("\"Импорт конфигурации LK\""), std::string::npos);
    EXPECT_EQ(context.ControllerVersion(), TVersion{});
    EXPECT_TRUE(context.Connected.Known);
    EXPECT_EQ(context.Connected.Serial, 0x1234);
    EXPECT_EQ(bench.device.LastResult().Code, kOtherEdition);
  }
  // Once for each version: the panel shows the version of the controller last identified.
  EXPECT_EQ(refreshed, 2);
  EXPECT_EQ(context.Connected.Version, "24.L05");
}

TEST_F(Connect, FailedIdentificationNamesLinkOrPassword) {
  bench.sim.SetVersionText("24.16X");
  bench.sim.RegisterCommand(0x09, [](sim::TOkvSimulator&, const sim::TSimRequest&) {
    return sim::TSimReply{0, std::string("\x02\x34\x12", 3), false};
  });
  bench.device.SetTimeOutMs(1000);
  const int code = ConnectController(context, true);
  EXPECT_NE(code, 0);
  EXPECT_EQ(code, bench.device.LastResult().Code);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Text, "Ошибка связи или установлен пароль");
  // A reply too short for the read is dropped as no answer of its, so every
  // try of the identification goes out before the request gives up.
  EXPECT_EQ(Codes(), (std::vector<std::string>{"8A", "09", "09", "09"}));
  EXPECT_EQ(context.ControllerVersion(), TVersion{});
  EXPECT_EQ(refreshed, 0);
  ExpectProgressClosed();
}

TEST_F(Connect, NoAnswerIsShownButStopIsNot) {
  sim::TSimFaults silent;
  silent.Silent = true;
  bench.sim.SetFaults(silent);
  bench.device.SetTimeOutMs(100);
  EXPECT_EQ(ConnectController(context, true), 2);
  ASSERT_EQ(ui.Shown.size(), 1u);
  EXPECT_EQ(ui.Shown[0].Caption, "Ошибка");
  EXPECT_NE(ui.Shown[0].Text.find(bench.device.LastResult().Text), std::string::npos);
  EXPECT_EQ(Codes(), (std::vector<std::string>{"8A", "8A", "8A"}));

  ui.Shown.clear();
  bench.device.SetTimeOutMs(1000);
  bench.device.ExternalWaitProc = [](TCustomDevice* device, int, uint8_t) { device->Abort(); };
  EXPECT_EQ(ConnectController(context, true), 6);
  EXPECT_TRUE(ui.Shown.empty());
  EXPECT_EQ(progress.Shown, progress.Hidden);
}

}  // namespace
