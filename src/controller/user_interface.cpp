#include "controller/user_interface.h"

#include <atomic>

#include "common/debug_log.h"

namespace {

// Without a screen nobody can agree to anything: the default takes the
// refusing button of the box (Cancel, or No where there is no Cancel).
class TDefaultUserInterface final : public TUserInterface {
 public:
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override {
    DebugOutput(caption.empty() ? text : caption + ": " + text);
    switch (flags & 0xF) {
      case mb::Ok:
        return mb::IdOk;
      case mb::YesNo:
        return mb::IdNo;
      default:
        return mb::IdCancel;
    }
  }
};

TDefaultUserInterface gDefaultUserInterface;
std::atomic<TUserInterface*> gUserInterface{nullptr};

}  // namespace

TUserInterface& UserInterface() {
  TUserInterface* ui = gUserInterface.load(std::memory_order_acquire);
  return ui ? *ui : gDefaultUserInterface;
}

void SetUserInterface(TUserInterface* ui) { gUserInterface.store(ui, std::memory_order_release); }
