// Not a test: shows one of the suite's windows for a look on a real display.
//   suite_windows_harness login      the login dialog with two databases
//   suite_windows_harness empty      the login dialog with none
//   suite_windows_harness progress   the progress window over a running action, owned by a main window
#include <QApplication>
#include <QProgressBar>
#include <QString>
#include <QWidget>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "app/suite_link.h"
#include "suite/ui/login_form.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/suite_action.h"

namespace {

// An action that advances by itself until it reaches 100 or is stopped.
class TSlowAction : public ISuiteDeviceObject {
 public:
  int RunAction(int, const std::string&) override {
    while (!stop_ && progress_ < 100) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      ++progress_;
    }
    return stop_ ? kSuiteActionStopped : kSuiteActionDone;
  }
  void Stop() override { stop_ = true; }
  void AttachDevice(std::shared_ptr<ISuiteDevice>) override {}
  int Progress() override { return progress_; }
  void Prepare() override {}

 private:
  std::atomic<bool> stop_{false};
  std::atomic<int> progress_{0};
};

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const QString what = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("login");
  if (what == QStringLiteral("progress")) {
    // Over a main window that owns it, as in the program.
    QWidget main;
    main.setWindowTitle(QStringLiteral("Главное окно"));
    main.resize(800, 600);
    main.show();
    TProgressForm form(&main);
    ExecuteSuiteAction(form, QStringLiteral("Создание устройства \"Котельная №3\""), std::make_shared<TSlowAction>(),
                       2, "");
    return 0;
  }
  TDBInfoArray databases;
  if (what == QStringLiteral("login")) {
    databases = {{"DB1", "Котельные", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "Administrator", ""},
                 {"DB2", "Насосные станции", "{0B7E5D3A-92C4-4F1E-A8D6-5C3B71E0F942}", "Оператор", ""}};
  }
  TFLogin form;
  TSuiteLoginAnswer answer;
  form.Execute(databases, "DB2", answer);
  return 0;
}
