// The settings as the controller component takes them: at start-up, after
// the program settings dialog and after the communication dialog.
#include <gtest/gtest.h>

#include "app/app_test_support.h"
#include "app/apply_config.h"
#include "editions/okv33042_lkx.h"
#include "controller/value_codec.h"
#include "link/socket_port.h"

namespace {

// Checks which settings reach the controller by each of three routes. ApplyAppConfig carries
// everything at start-up, ApplyProgramSettings the timeouts and command grouping, and
// ReconfigurePort the communication values. Command grouping is a field of the controller, but the
// old-timeouts switch is a global, so it outlives the objects of a test.
TEST(ApplyConfig, StartUpAndProgramSettingsReachTheController) {
  apptest::TTempDir dir;
  TAppContext context(dir.File("key"));
  context.AppConfig.Okv2Protocol = 1;
  context.AppConfig.Abonent = 17;
  context.AppConfig.TimeOut = 9;
  context.AppConfig.BlockSize = 64;
  context.AppConfig.OkvPassword = "ABCDEF";
  context.AppConfig.ComplexCommand = true;
  context.AppConfig.OldTimeouts = true;
  context.AppConfig.Port = "/dev/ttyS5";
  TSocketPort port;
  TOkv33042LKX controller;
  ApplyAppConfig(context, port, nullptr, controller);
  EXPECT_TRUE(controller.BinaryProtocol());
  EXPECT_EQ(controller.DeviceId(), 17);
  EXPECT_EQ(controller.TimeOut(), 9);
  EXPECT_EQ(controller.BlockSize(), 64);
  // Six hex digits give three bytes, and zeros fill the rest of the seven. The explicit length
  // keeps those zeros, at which a plain C string would stop.
  EXPECT_EQ(controller.ControllerPassword(), std::string("\xAB\xCD\xEF\0\0\0\0", 7));
  EXPECT_TRUE(controller.UseComplexCommand);
  EXPECT_TRUE(UseOldTimeouts);
  EXPECT_EQ(port.Settings().PortName(), "/dev/ttyS5");

  TConfig changed = context.AppConfig;
  changed.OldTimeouts = false;
  changed.ComplexCommand = false;
  ApplyProgramSettings(changed, &controller);
  EXPECT_FALSE(UseOldTimeouts);
  EXPECT_FALSE(controller.UseComplexCommand);
  // Without a controller the global switch must still be set.
  ApplyProgramSettings(context.AppConfig, nullptr);
  EXPECT_TRUE(UseOldTimeouts);
  // Puts the global back for the tests that run after this one in the same process.
  UseOldTimeouts = false;
}

TEST(ReconfigurePort, ControllerTakesTheDialogsValues) {
  apptest::TRecordingUi ui;
  TSocketPort port;
  TOkv33042LKX controller;
  // Set beforehand, while next.ComplexCommand is left unassigned, so a change would show that this
  // route touches grouping.
  controller.UseComplexCommand = true;
  TConfig next;
  next.Port = "/dev/td-no-such-port";
  next.Okv2Protocol = 1;
  next.Abonent = 3;
  next.TimeOut = 12;
  next.BlockSize = 128;
  next.OkvPassword = "01020304050607";
  // With false the port is not to be opened, so a name that does not exist still succeeds and
  // shows no failure.
  EXPECT_TRUE(ReconfigurePort(next, false, port, nullptr, &controller));
  EXPECT_TRUE(controller.BinaryProtocol());
  EXPECT_EQ(controller.DeviceId(), 3);
  EXPECT_EQ(controller.TimeOut(), 12);
  EXPECT_EQ(controller.BlockSize(), 128);
  EXPECT_EQ(controller.ControllerPassword(), std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  EXPECT_TRUE(controller.UseComplexCommand) << "grouping belongs to the program settings";
  EXPECT_EQ(port.Settings().PortName(), "/dev/td-no-such-port") << "kept for the next opening";
}

}  // namespace
