#pragma once
// Shared pieces of the tests that run the whole program with its real windows
// against the simulated LKX controller: a plant's configuration image and an
// answerer for the modal windows that come up while the program runs.
#include <QApplication>
#include <QDialog>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/ui/set_scheme_form.h"
#include "common/hex_text.h"
#include "controller/value_codec.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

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
