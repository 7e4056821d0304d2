#pragma once
// Shared pieces of the tests that run the whole program with its real windows
// against the simulated LKX controller: a plant's configuration image and an
// answerer for the modal windows that come up while the program runs.
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QWindow>

#include <functional>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/startup.h"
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
    if ((flags & 0xF) == mb::YesNo || (flags & 0xF) == mb::YesNoCancel) return YesNoAnswer;
    return mb::IdOk;
  }
  std::vector<std::string> Shown;
  // The answer to every yes-or-no question.
  int YesNoAnswer = mb::IdYes;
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
    // A channel-7 record keeps gateways 1..7 (the byte's other bits hold the coprocessor).
    adapter->GatewayAddress = i % 6 == 0 ? 1 + i / 6 % 7 : 0;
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

// How a test starts the whole program: as if installed in Folder, with its
// settings file there, and the command line's Arguments.
inline TStartupOptions ProgramOptions(const std::string& Folder, std::vector<std::string> Arguments) {
  TStartupOptions options;
  options.Executable = Folder + "/tunedesk";
  options.SettingsFile = Folder + "/tunedesk.ini";
  options.Arguments = std::move(Arguments);
  return options;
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

// Plays a user's steps through nested modal windows. Each step waits until the
// modal window of the class it names stands open ("" for none: the main
// window's turn), then runs its action from the event loop, so that an action
// opening a window does not hold up the steps that answer that window. Each
// step notes which window the modal window stood over ("TSchemeForm over
// TMainForm"), so a test can check that a window opened over its opener.
class TModalScript : public QObject {
 public:
  struct TStep {
    QString Modal;
    std::function<void(QWidget* Modal)> Do;
  };

  explicit TModalScript(std::vector<TStep> Steps) : steps_(std::move(Steps)) {
    timer_.setInterval(10);
    connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
  }

  // Plays every step; false (with Failure saying where) when a step's window
  // did not come up within TimeoutMs, or a modal window stayed open after the
  // last step. Modal windows left open are then closed.
  bool Run(int TimeoutMs = 30000) {
    clock_.start();
    timeoutMs_ = TimeoutMs;
    timer_.start();
    loop_.exec();
    timer_.stop();
    return Failure.isEmpty();
  }

  // The class of the window a modal window stands over, through its
  // transient parent (where the window manager keeps it) or its parent.
  static QString Over(const QWidget* Modal) {
    if (Modal == nullptr) return {};
    const QWindow* handle = Modal->windowHandle();
    const QWindow* over = handle ? handle->transientParent() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (over != nullptr && w->windowHandle() == over) return QString::fromLatin1(w->metaObject()->className());
    const QWidget* parent = Modal->parentWidget();
    return parent ? QString::fromLatin1(parent->window()->metaObject()->className()) : QString();
  }

  QStringList Seen;  // "class over class" of each step's modal window
  QString Failure;

 private:
  void Tick() {
    if (pending_) return;
    QWidget* modal = QApplication::activeModalWidget();
    if (qobject_cast<TOkvProgressForm*>(modal) != nullptr) return;
    const QString name = modal ? QString::fromLatin1(modal->metaObject()->className()) : QString();
    if (next_ == steps_.size() && modal == nullptr) {
      loop_.quit();
      return;
    }
    if (next_ == steps_.size() || name != steps_[next_].Modal || (modal != nullptr && !modal->isVisible())) {
      if (clock_.elapsed() > timeoutMs_) Fail(name);
      return;
    }
    const TStep& step = steps_[next_];
    Seen << (modal ? name + QStringLiteral(" over ") + Over(modal) : QStringLiteral("main"));
    ++next_;
    clock_.restart();
    pending_ = true;
    QMetaObject::invokeMethod(
        this, [this, modal, run = step.Do] {
          pending_ = false;
          if (run) run(modal);
        },
        Qt::QueuedConnection);
  }

  void Fail(const QString& Shown) {
    const QString wanted = next_ < steps_.size() ? steps_[next_].Modal : QStringLiteral("the end");
    Failure = QStringLiteral("step %1 waited for \"%2\", \"%3\" stood open")
                  .arg(next_)
                  .arg(wanted, Shown.isEmpty() ? QStringLiteral("no modal window") : Shown);
    next_ = steps_.size();
    while (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
  }

  std::vector<TStep> steps_;
  size_t next_ = 0;
  bool pending_ = false;
  QTimer timer_;
  QEventLoop loop_;
  QElapsedTimer clock_;
  int timeoutMs_ = 30000;
};

}  // namespace programtest
