#pragma once
// A progress window that records its showing and hiding, in order, for the
// application core's tests and its window tests alike.
#include <cstdint>
#include <string>
#include <vector>

#include "app/app_context.h"

namespace apptest {

class TRecordingProgress : public TAppProgress {
 public:
  void SetDevice(TCustomDevice*) override {}
  void ShowProgress(const std::string& Caption, uint8_t Page, uint8_t CountMode, uint16_t) override {
    Events.push_back("show " + Caption + " " + std::to_string(Page) + " " + std::to_string(CountMode));
  }
  void HideProgress() override { Events.push_back("hide"); }
  // Every show has its hide before the next show, and the window ends hidden.
  bool Paired() const {
    bool shown = false;
    for (const std::string& e : Events) {
      const bool show = e.rfind("show ", 0) == 0;
      if (show == shown) return false;
      shown = show;
    }
    return !shown;
  }
  std::vector<std::string> Shows() const {
    std::vector<std::string> shows;
    for (const std::string& e : Events)
      if (e != "hide") shows.push_back(e.substr(5));
    return shows;
  }
  std::vector<std::string> Events;
};

}  // namespace apptest
