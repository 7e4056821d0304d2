#pragma once
// Shared pieces of the tests that run the whole program with its real windows
// against the simulated LKX controller: a plant's configuration image and an
// answerer for the modal windows that come up while the program runs.
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/set_scheme_form.h"
#include "common/hex_text.h"
#include "common/ini_document.h"
#include "controller/value_codec.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "sim/okv_simulator.h"
#include "sim/sim_lk_service.h"
#include "sim/sim_lkx_commands.h"

namespace programtest {

// Takes the core's messages while the program runs: each is kept as
// "caption: text"; questions are answered "Да", the rest "OK".
class TRecordingUi : public TUserInterface {
 public:
  TRecordingUi() { SetUserInterface(this); }
  ~TRecordingUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    Shown.push_back(caption + ": " + text);
    if ((flags & 0xF) == mb::YesNo || (flags & 0xF) == mb::YesNoCancel) return mb::IdYes;
    return mb::IdOk;
  }
  std::vector<std::string> Shown;
};

// A plant's controller: Adapters adapters of five installed types, some
// reached through modems, serial number 0x1234 at address 1.
inline std::string PlantImage(int Adapters = 30) {
  TOkv33042LKX device;
  device.Eprom()->SerialNumber = 0x1234;
  device.Eprom()->NetAddress = 1;
  const int codes[] = {1, 5, 12, 20, 33};
  for (int i = 0; i < Adapters; ++i) {
    auto adapter = CreateAdapterOfType(codes[i % 5], device.Eprom());
    adapter->Channel = static_cast<uint8_t>(i % 2 == 0 ? 7 : 0);
    adapter->GatewayAddress = i % 6 == 0 ? 1 + i / 6 : 0;
    adapter->Speed = static_cast<uint8_t>(i % 9);
    adapter->SetAddress(static_cast<uint32_t>(i + 1));
    device.Eprom()->Adapters.push_back(std::move(adapter));
  }
  std::string text;
  device.BuildImage(text);
  return HexToBytes(text);
}

// The plant's controller served by Sim: an LKX controller with the plant's
// five installed types and the memory sizes an image holds unless told
// otherwise, holding PlantImage(Adapters) and, where the program identifies
// it, its serial number 0x1234 and address 1.
inline sim::TSimLKXController ServePlant(sim::TOkvSimulator& Sim, int Adapters = 30) {
  sim::TSimLKXController controller = sim::RegisterLKXController(Sim);
  {
    std::lock_guard lock(controller.Service->Mutex);
    controller.Service->Version = "23.05X";
    controller.Service->Drivers = {1, 5, 12, 20, 33};
    const TOkv33042LKXEprom image;
    controller.Service->RamKB = static_cast<uint16_t>(image.RamSizeKB);
    controller.Service->EpromKB = static_cast<uint16_t>(image.EpromSizeKB);
    controller.Service->FlashKB = static_cast<uint16_t>(image.FlashSizeKB);
  }
  Sim.WriteMemory(sim::TSimMemory::Config, 0, PlantImage(Adapters));
  Sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));
  return controller;
}

// Settings that make the program open a socket to the simulator's loopback
// Port at start-up, waiting TimeOut seconds for an answer.
inline IniDocument SocketPortIni(int Port, const std::string& TimeOut = "2") {
  IniDocument ini;
  ini.WriteString("Config", "PortType", "1");
  ini.WriteString("Config", "SocketAddr", "127.0.0.1:" + std::to_string(Port));
  ini.WriteString("Config", "PortActive", "1");
  ini.WriteString("Config", "TimeOut", TimeOut);
  return ini;
}

// Answers every modal window that comes up while the program runs: the write
// confirmation with "Записать", anything else by closing it. The progress
// window is left alone: closing it would stop the operation.
class TModalAnswerer : public QObject {
 public:
  TModalAnswerer() {
    timer_.setInterval(20);
    connect(&timer_, &QTimer::timeout, this, [this] {
      QWidget* modal = QApplication::activeModalWidget();
      if (modal == nullptr || !modal->isVisible() || qobject_cast<TOkvProgressForm*>(modal) != nullptr) return;
      Seen << QString::fromLatin1(modal->metaObject()->className());
      if (auto* confirm = qobject_cast<TSetSchemeForm*>(modal))
        confirm->OKButton->click();
      else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
    });
    timer_.start();
  }
  QStringList Seen;

 private:
  QTimer timer_;
};

}  // namespace programtest
