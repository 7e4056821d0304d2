// A program that updates the firmware of the controller on a serial device,
// and dies by SIGKILL right after a given block was written,
// as it would on a crash or a power loss: no failure is reported and nothing
// is tidied up.
//   lk_update_child DEVICE SETTINGS FILE BLOCK
// The controller speaks the binary framing; the write code is 1234.
#include <csignal>
#include <cstdlib>
#include <string>

#include "link/serial_port.h"
#include "service/lk_updater.h"

namespace {

class TCutUpdater : public TLKUpdater {
 public:
  TCutUpdater(const TCustomOkv& From, int Cut) : TLKUpdater(From), cut_(Cut) {}
  void WriteBlock(int Address, const std::string& Data, uint8_t Mode, int Count) override {
    TLKUpdater::WriteBlock(Address, Data, Mode, Count);
    if (LastWrittenBlock == cut_) std::raise(SIGKILL);
  }

 private:
  int cut_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  TPort port;
  port.Settings().SetPortName(argv[1]);
  port.Settings().SetBaudRate(115200);
  port.SetActive(true);
  if (!port.GetActive()) return 3;
  TOkv33042LK device;
  device.SetPort(&port);
  device.SetDeviceId(1);
  device.SetBinaryProtocol(true);
  device.SetTimeOutMs(1000);
  device.Transactions = 3;
  TCutUpdater updater(device, std::atoi(argv[4]));
  updater.Pause = [](int) {};
  updater.SetSettingsFile(argv[2]);
  const bool done = updater.UpdateFromFile(argv[3], 0x1234, false, 0);
  updater.SetPort(nullptr);
  device.SetPort(nullptr);
  return done ? 0 : 1;
}
