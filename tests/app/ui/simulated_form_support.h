#pragma once
// The main window of the window tests on a simulated controller: a real serial
// port on the simulator's pseudo-terminal, opened as the user opens it; and
// a user interface that records the messages the window shows.
#include <QByteArray>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/suite_link.h"
#include "app/ui/main_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "sim/okv_simulator.h"

namespace simformtest {

// Takes the core's messages as "caption: text" and answers each with Answer.
class TRecordingUi : public TUserInterface {
 public:
  TRecordingUi() { SetUserInterface(this); }
  ~TRecordingUi() override { SetUserInterface(nullptr); }
  int MessageBox(const std::string& text, const std::string& caption, unsigned) override {
    Shown.push_back(caption + ": " + text);
    return Answer;
  }
  QByteArray All() const {
    std::string all;
    for (const std::string& s : Shown) all += s + " | ";
    return QByteArray::fromStdString(all);
  }
  bool Saw(const std::string& part) const {
    for (const std::string& s : Shown)
      if (s.find(part) != std::string::npos) return true;
    return false;
  }
  std::vector<std::string> Shown;
  int Answer = mb::IdYes;
};

// The main window on Sim's pseudo-terminal as the context's current device,
// serial number 0x1234 at address 1, with Suite as its suite link. Install
// sets up the image and runs the installers the test wants before the window
// is prepared; then the port is opened.
inline std::unique_ptr<TMainForm> OpenSimulatedForm(TAppContext& Context, sim::TOkvSimulator& Sim, TSuiteLink* Suite,
                                                    const std::function<void(TMainForm&)>& Install,
                                                    bool Tcp = false) {
  auto form = std::make_unique<TMainForm>(Context);
  form->Suite = Suite;
  Context.SetCurrentDevice(&form->Okv33042LKX());
  form->Okv33042LKX().Eprom()->SerialNumber = 0x1234;
  // The controller answers with the same number: the configuration is its own.
  Sim.WriteMemory(sim::TSimMemory::Ram, 0x500, std::string("\x34\x12\x01", 3));
  form->Okv33042LKX().SetDeviceId(1);
  form->CommPort().Settings().SetPortName(Tcp ? "127.0.0.1:" + std::to_string(Sim.StartTcp()) : Sim.StartPty());
  form->HooksChanged();
  if (Install) Install(*form);
  form->Prepare(false, false);
  form->PortActiveItemClick();
  return form;
}

}  // namespace simformtest
