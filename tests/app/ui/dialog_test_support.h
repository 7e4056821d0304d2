#pragma once
// Shared pieces of the dialog tests: a private folder holding the settings,
// the profile and the key; a context on it; a user interface that records the
// messages it is shown; a progress window that records its steps; and a way
// to answer a modal dialog from inside its loop.
#include <QApplication>
#include <QDialog>
#include <QTimer>
#include <QWidget>
#include <QtTest>

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/app_context.h"
#include "app/config.h"
#include "app/recording_progress.h"
#include "app/secret_store.h"
#include "common/file_io.h"
#include "controller/user_interface.h"

namespace dialogtest {

struct TTempDir {
  TTempDir() {
    char pattern[] = "/tmp/td-dlg-XXXXXX";
    Path = ::mkdtemp(pattern);
  }
  ~TTempDir() {
    std::error_code ec;
    std::filesystem::remove_all(Path, ec);
  }
  std::string File(const std::string& name) const { return Path + "/" + name; }
  std::string Path;
};

struct TShownMessage {
  std::string Text;
  std::string Caption;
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
  std::vector<TShownMessage> Shown;
  int Answer = mb::IdOk;  // the button every message is answered with
};

// True when a message holding Part was shown, as "caption: text".
inline bool Saw(const TRecordingUi& Ui, const std::string& Part) {
  for (const auto& m : Ui.Shown)
    if ((m.Caption + ": " + m.Text).find(Part) != std::string::npos) return true;
  return false;
}

using apptest::TRecordingProgress;

// A context whose settings file, profile and key live in a private folder,
// with quick password hashes and an access password in force.
struct TDialogContext {
  explicit TDialogContext(const std::string& AccessPassword = "Secret-1") : context(dir.File("key")) {
    SetPasswordHashLimits(MinimalHashLimits());
    context.SettingsFile = dir.File("tunedesk.ini");
    context.Access = std::make_unique<TAccessPassword>(GetProfileFileName(context.SettingsFile), context.Secrets());
    context.Access->Read();
    context.Access->Write(AccessPassword);
  }
  ~TDialogContext() { SetPasswordHashLimits(InteractiveHashLimits()); }
  TConfig Saved() const { return LoadConfig(context.SettingsFile, context.Secrets()); }
  bool SettingsFileExists() const { return std::filesystem::exists(context.SettingsFile); }

  TTempDir dir;
  TAppContext context;
};

// How long a test waits for a window to become active or exposed: the wait
// ends as soon as it happens, and a loaded machine may need seconds.
inline constexpr int kWindowWaitMs = 30000;

// Runs Answer on the modal dialog of class T as soon as it is up.
template <class T>
void AnswerModal(std::function<void(T*)> Answer) {
  auto* timer = new QTimer(qApp);
  timer->setInterval(10);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, Answer] {
    if (auto* dialog = qobject_cast<T*>(QApplication::activeModalWidget())) {
      timer->stop();
      timer->deleteLater();
      Answer(dialog);
    }
  });
  timer->start();
}

// Runs Run and tells whether Window came up as the modal window meanwhile;
// if it did, it was closed at once, so that Run cannot hang on it.
inline bool ShownWhile(QDialog& Window, const std::function<void()>& Run) {
  bool shown = false;
  QTimer closer;
  closer.setInterval(10);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QApplication::activeModalWidget() != &Window) return;
    shown = true;
    Window.reject();
  });
  closer.start();
  Run();
  closer.stop();
  return shown;
}

// Form's Execute where its command's gate refuses the controller: -1 before
// Form ever shows, and one message, beginning with Said.
template <class TForm>
void ExpectRefusedBeforeShowing(TForm& Form, const TRecordingUi& Ui, const std::string& Said) {
  int code = 0;
  QVERIFY(!ShownWhile(Form, [&] { code = Form.Execute(); }));
  QCOMPARE(code, -1);
  QCOMPARE(Ui.Shown.size(), size_t(1));
  QVERIFY2(Ui.Shown[0].Text.rfind(Said, 0) == 0, Ui.Shown[0].Text.c_str());
}

}  // namespace dialogtest
