// The service tools' commands in the main window: "Обновить ПО" is offered to
// an expert with the port open once installed, and opens the one update
// window, which lives as long as the main window.
#include <QAction>
#include <QLineEdit>
#include <QtTest>

#include <memory>

#include "app/app_context.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/main_form.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"
#include "service/ui/service_commands.h"
#include "service/ui/update_form.h"
#include "sim/okv_simulator.h"

// Runs a main window against a simulated controller on a pseudo-terminal and checks the state of
// its SoftUpdateAction. Before each test, init makes a fresh context, settings directory and
// simulator; OpenForm then ties a window to them and opens the port. The form is a local of the
// test, so it is gone before cleanup takes down the context it refers to.
class ServiceCommandsTest : public QObject {
  Q_OBJECT

 private:
  std::unique_ptr<dialogtest::TTempDir> dir_;
  std::unique_ptr<TAppContext> context_;
  std::unique_ptr<sim::TOkvSimulator> sim_;

  std::unique_ptr<TMainForm> OpenForm(bool Install) {
    auto form = std::make_unique<TMainForm>(*context_);
    context_->SetCurrentDevice(&form->Okv33042LKX());
    form->CommPort().Settings().SetPortName(sim_->StartPty());
    form->HooksChanged();
    // The only step that differs between the two cases, so an action left disabled without it
    // shows that the installer is what enables it.
    if (Install) InstallServiceCommands(*form, *context_);
    form->Prepare(false, false);
    form->PortActiveItemClick();
    return form;
  }

 private slots:
  void init() {
    dir_ = std::make_unique<dialogtest::TTempDir>();
    context_ = std::make_unique<TAppContext>(dir_->File("key"));
    context_->SettingsFile = dir_->File("tunedesk.ini");
    context_->ExpertMode = true;
    sim_ = std::make_unique<sim::TOkvSimulator>();
  }
  void cleanup() {
    // The device came from the test's form, already destroyed here, so the pointer is dropped
    // first.
    context_->SetCurrentDevice(nullptr);
    sim_.reset();
    context_.reset();
    dir_.reset();
  }

  void UpdateOfferedToAnExpertWithThePortOpen() {
    auto form = OpenForm(true);
    QAction* update = form->Action("SoftUpdateAction");
    QTRY_VERIFY(form->CommPort().Active());
    QTRY_VERIFY(update->isEnabled());
    form->PortActiveItemClick();  // closed
    QTRY_VERIFY(!form->CommPort().Active());
    // Checked without waiting: the action must already be off once the port reads as closed.
    QVERIFY(!update->isEnabled());
  }

  void NotOfferedUninstalledOrOutsideExpertMode() {
    {
      // The block destroys this form before its simulator is replaced.
      auto form = OpenForm(false);
      QTRY_VERIFY(form->CommPort().Active());
      QVERIFY(!form->Action("SoftUpdateAction")->isEnabled());
    }
    sim_ = std::make_unique<sim::TOkvSimulator>();
    context_->ExpertMode = false;
    auto form = OpenForm(true);
    QTRY_VERIFY(form->CommPort().Active());
    QVERIFY(!form->Action("SoftUpdateAction")->isVisible() || !form->Action("SoftUpdateAction")->isEnabled());
  }

  void OneWindowKeptForTheMainWindowsLife() {
    auto form = OpenForm(true);
    QTRY_VERIFY(form->Action("SoftUpdateAction")->isEnabled());
    TUpdateForm* first = nullptr;
    // Set up before the trigger, which opens the window modally.
    dialogtest::AnswerModal<TUpdateForm>([&first](TUpdateForm* window) {
      first = window;
      window->CodeEdit->setText(QStringLiteral("00120034"));
      window->reject();
    });
    form->Action("SoftUpdateAction")->trigger();
    QVERIFY(first != nullptr);
    QCOMPARE(first->windowTitle(), QStringLiteral("Обновление ПО регистратора"));
    TUpdateForm* second = nullptr;
    dialogtest::AnswerModal<TUpdateForm>([&second](TUpdateForm* window) {
      second = window;
      window->reject();
    });
    form->Action("SoftUpdateAction")->trigger();
    QCOMPARE(second, first);
    // An equal pointer could be a new window at a reused address; the code typed earlier shows it
    // is the same one.
    QCOMPARE(second->CodeEdit->text(), QStringLiteral("00120034"));
  }
};

QTEST_MAIN(ServiceCommandsTest)
#include "service_commands_test.moc"
