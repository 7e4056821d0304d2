#pragma once
// Shared pieces of the service windows' tests: a private folder, a user
// interface that records the messages, and an LKX controller on a
// pseudo-terminal served by the simulator, set up as the program's controller.
#include <stdlib.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"
#include "sim/reply_wait.h"
#include "sim/sim_lkx_commands.h"

namespace uitest {

struct TTempDir {
  TTempDir() {
    char pattern[] = "/tmp/td-svc-XXXXXX";
    Path = ::mkdtemp(pattern);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Path;
};

struct TShown {
  std::string Text, Caption;
  unsigned Flags = 0;
};

class TRecordingUi : public TUserInterface {
 public:
  TRecordingUi() { SetUserInterface(this); }
  ~TRecordingUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    Shown.push_back({text, caption, flags});
    return Answer;
  }
  std::vector<TShown> Shown;
  int Answer = mb::IdOk;
};

struct TSimLKX {
  // On a pseudo-terminal, or on a loopback TCP connection, which comes back
  // when the port is opened again after the controller closed it.
  explicit TSimLKX(bool Tcp = false) : Controller(sim::RegisterLKXController(Sim)) {
    Port.Settings().SetPortName(Tcp ? "127.0.0.1:" + std::to_string(Sim.StartTcp()) : Sim.StartPty());
    Port.Settings().SetBaudRate(115200);
    Port.SetActive(true);
    Device.SetPort(&Port);
    Device.SetDeviceId(1);
    Device.SetTimeOutMs(sim::kReplyTimeOutMs);
    Device.Transactions = 2;
    Context.SettingsFile = Dir.File("tunedesk.ini");
    Context.SetCurrentDevice(&Device);
  }
  ~TSimLKX() {
    Context.SetCurrentDevice(nullptr);
    Device.SetPort(nullptr);
  }
  void SetSilent(bool silent) {
    sim::TSimFaults faults;
    faults.Silent = silent;
    Sim.SetFaults(faults);
  }

  TTempDir Dir;
  TRecordingUi Ui;
  sim::TOkvSimulator Sim;
  sim::TSimLKXController Controller;
  TSocketPort Port;
  TOkv33042LKX Device;
  TAppContext Context{Dir.File("secret.key")};
};

}  // namespace uitest
