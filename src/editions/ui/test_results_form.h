#pragma once
// The controller's self-test window.
//
// One command starts the controller's self-test, another, some seconds later,
// reads which checks ran and which passed. The window waits between the two
// with a seconds countdown on an LED display (longer for a larger
// configuration) and then shows eight coloured indicators: RAM, timer,
// configuration, battery, Flash memory, input/output, adapter descriptions and
// base descriptions. It works on CurrentDevice and wraps its exchanges in the
// progress window when the program has one.
//
// Exchanges pump events while they wait, so the start message, timer ticks and
// clicks can arrive in the middle of one. The engine runs one transaction at a
// time, so the window does too: a start message that arrives during an
// exchange is handled right after it, and a click then is dropped.
#include <QColor>
#include <QDialog>
#include <QEvent>

#include "controller/custom_okv.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QShowEvent;
class QStackedWidget;
class QTimer;
class TLedDisplay;

// A small filled circle with a thin dark outline.
class TShape : public QWidget {
 public:
  explicit TShape(QWidget* parent = nullptr);
  QColor BrushColor() const { return brush_; }
  void SetBrushColor(const QColor& Color);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QColor brush_;
};

class TTestResultsForm : public QDialog {
  Q_OBJECT

 public:
  // The message the program posts to start the test once the window runs:
  // QCoreApplication::postEvent(form, new QEvent(TTestResultsForm::WMStartTestEvent)).
  static constexpr QEvent::Type WMStartTestEvent = QEvent::User;
  // Posted by the show to itself: showing the window starts the test.
  static constexpr QEvent::Type FormShowEvent = static_cast<QEvent::Type>(QEvent::User + 1);

  // Notebook pages.
  static constexpr int kResultsPage = 0;
  static constexpr int kEmptyPage = 1;
  static constexpr int kWaitPage = 2;

  explicit TTestResultsForm(QWidget* parent = nullptr);
  ~TTestResultsForm() override;

  // Shows the instructions and decides from CurrentVersion whether the
  // input/output indicator uses yellow.
  void PrepareTest();
  // The posted start: the test is started (again) with a 3-second countdown.
  void WMStartTest();
  // Starts the test with a countdown that grows with the configuration.
  void RunTestButtonClick();
  void FormShow();
  void StartCountdown(int Seconds);
  void Timer1Timer();
  // Reads the result and colours the indicators; a busy controller or a
  // retried error goes back to a 3-second countdown.
  void ReadResultButtonClick();
  // Seconds between start and read for CurrentDevice's image: adapters div 38
  // + 3, plus routes div 63 + 1 when there are routes; at least 3.
  static int TestTime();

  QPushButton* RunTestButton = nullptr;
  QPushButton* ReadResultButton = nullptr;
  QPushButton* Button3 = nullptr;
  QStackedWidget* Notebook = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Label3 = nullptr;
  QLabel* Label4 = nullptr;
  QLabel* Label5 = nullptr;
  QLabel* Label6 = nullptr;
  QLabel* Label7 = nullptr;
  QLabel* Label8 = nullptr;
  QLabel* Label9 = nullptr;
  TShape* Shape1 = nullptr;
  TShape* Shape2 = nullptr;
  TShape* Shape3 = nullptr;
  TShape* Shape4 = nullptr;
  TShape* Shape5 = nullptr;
  TShape* Shape6 = nullptr;
  TShape* Shape7 = nullptr;
  TShape* Shape8 = nullptr;
  TLedDisplay* RzLEDDisplay1 = nullptr;
  QTimer* Timer1 = nullptr;

  int Countdown = 0;
  bool YellowIO = false;
  TLKSelfTestResult TestResult{};

  // The window's background colour: what an indicator of a check that did not
  // run shows.
  QColor BackgroundColor() const;

 public slots:
  void done(int result) override;

 protected:
  bool event(QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  // Runs one exchange unless one is running; false when it did not run.
  template <class F>
  bool Exchange(F&& body);
  void StartTest(int Seconds);
  void ShowResult();

  bool exchanging_ = false;
  bool startPending_ = false;
};
