#pragma once
// A program context wired to a simulated LKX controller over a pseudo-terminal,
// with recording stand-ins for everything the configuration commands show or
// note: the message boxes, the progress window, the report and confirmation
// windows and the suite's journal.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/app_test_support.h"
#include "app/config_read.h"
#include "app/suite_link.h"
#include "common/hex_text.h"
#include "editions/okv33042_lkx.h"
#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "sim/sim_base_commands.h"
#include "sim/sim_lkx_commands.h"

namespace configtest {

// Shown and hidden must come in pairs, never two shows in a row.
class TRecordingProgress : public TAppProgress {
 public:
  void SetDevice(TCustomDevice*) override {}
  void ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t) override {
    if (Open) Nested = true;
    Open = true;
    Events.push_back("show " + Caption + " " + std::to_string(Page) + "/" + std::to_string(CountMode));
  }
  void HideProgress() override {
    if (!Open) Unbalanced = true;
    Open = false;
    Events.push_back("hide");
  }
  // Every show was hidden once, and nothing was left open.
  bool Paired() const { return !Open && !Nested && !Unbalanced && Events.size() % 2 == 0 && !Events.empty(); }
  std::vector<std::string> Events;
  bool Open = false;
  bool Nested = false;
  bool Unbalanced = false;
};

class TRecordingSuite : public TNoSuite {
 public:
  void WriteJournal(const std::string& Text) override { Journal.push_back(Text); }
  std::vector<std::string> Journal;
};

// Scripted answers of the report window; each repair runs the hook given.
class TScriptedConfigurationUi : public TConfigurationUi {
 public:
  TScriptedConfigurationUi() { SetConfigurationUi(this); }
  ~TScriptedConfigurationUi() override { SetConfigurationUi(nullptr); }
  TReportChoice ShowAnalysisReport(const std::vector<std::string>& Messages, bool PasEnabled,
                                   bool SenderEnabled) override {
    Reports.push_back(Messages);
    LastPas = PasEnabled;
    LastSender = SenderEnabled;
    if (Choices.empty()) return TReportChoice::Cancel;
    const TReportChoice c = Choices.front();
    Choices.erase(Choices.begin());
    return c;
  }
  bool EditAdapters(TOkv33042LKXEprom& Image) override { return OnEditAdapters && OnEditAdapters(Image); }
  bool EditDatabases(TOkv33042LKXEprom& Copy) override {
    EditedCopy = &Copy;
    return OnEditDatabases ? OnEditDatabases(Copy) : false;
  }
  void EditPAAS() override { ++PaasEdits; }
  void EditSender() override { ++SenderEdits; }
  bool ConfirmSchemeWrite() override {
    ++Confirmations;
    return Confirm;
  }
  void UpdateCrcLabel() override { ++CrcUpdates; }

  std::vector<TReportChoice> Choices;
  std::vector<std::vector<std::string>> Reports;
  bool LastPas = false;
  bool LastSender = false;
  std::function<bool(TOkv33042LKXEprom&)> OnEditAdapters;
  std::function<bool(TOkv33042LKXEprom&)> OnEditDatabases;
  const TOkv33042LKXEprom* EditedCopy = nullptr;
  int PaasEdits = 0;
  int SenderEdits = 0;
  bool Confirm = true;
  int Confirmations = 0;
  int CrcUpdates = 0;
};

inline constexpr uint16_t kSerial = 0x1234;

// Two adapters of an installed type in a periodic base 1: a clean image.
inline void FillCleanImage(TOkv33042LKXEprom& e) {
  e.ClearAdapters();
  for (int i = 0; i < 2; ++i) e.Adapters.push_back(CreateAdapterOfType(1, &e));
  TDatabaseDesc& d = e.Bases[0];
  d.DatabaseType = kBasePeriodic;
  d.DateFieldCount = 6;
  d.AdapterMask[0] = 0x03;
  d.MaxAdapters = 2;
  d.RecordLength = 400;
  d.MaxRecords = 100;
  d.BufferAddress = 0x1400;
  e.SerialNumber = kSerial;
  e.NetAddress = 1;
}

struct TConfigBench {
  TConfigBench() : context(dir.File("key")) {
    sim::RegisterBaseCommands(sim);
    RegisterController();
    // The serial number and address where the controller keeps them.
    sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));
    sim.WriteMemory(sim::TSimMemory::Config, 0, std::string("\x34\x12\x01", 3));
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
    device.Transactions = 2;
    device.SetBlockSize(248);
    context.SetCurrentDevice(&device);
    context.Progress = &progress;
    context.RefreshDeviceInfo = [this] { ++refreshes; };
  }
  ~TConfigBench() {
    context.SetCurrentDevice(nullptr);
    device.SetPort(nullptr);
  }

  // A sound 3304.2LKX controller of version 24.16X answers every command
  // (again, after a test's faults).
  void RegisterController() {
    controller = sim::RegisterLKXController(sim);
    {
      std::lock_guard lock(controller.Service->Mutex);
      controller.Service->Version = "24.16X";
      controller.Service->EpromKB = 64;
    }
    sim.SetVersionText("24.16X");
    sim.SetFaults(sim::TSimFaults{});
    device.SetTimeOutMs(sim::kReplyTimeOutMs);
  }

  // The image of `source` in the simulated controller's configuration memory.
  void Install(TOkv33042LKX& source) {
    std::string text;
    source.BuildImage(text);
    sim.WriteMemory(sim::TSimMemory::Config, 0, HexToBytes(text));
  }
  std::vector<uint8_t> RequestCodes() const {
    std::vector<uint8_t> codes;
    for (const auto& r : sim.Requests()) codes.push_back(r.Code());
    return codes;
  }
  bool Requested(uint8_t code) const {
    for (uint8_t c : RequestCodes())
      if (c == code) return true;
    return false;
  }
  std::vector<std::string> Texts() const {
    std::vector<std::string> texts;
    for (const auto& m : ui.Shown) texts.push_back(m.Text);
    return texts;
  }

  apptest::TTempDir dir;
  apptest::TRecordingUi ui;
  TScriptedConfigurationUi windows;
  TRecordingProgress progress;
  TRecordingSuite suite;
  sim::TOkvSimulator sim;
  sim::TSimLKXController controller;
  TPort port;
  TOkv33042LKX device;
  TAppContext context;
  int refreshes = 0;
};

}  // namespace configtest
