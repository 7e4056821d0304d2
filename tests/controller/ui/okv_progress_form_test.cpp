// The progress window against the simulated controller on a pseudo-terminal:
// stopping a waiting transaction, the refused close, the disabled windows and
// the bar's counting rules.
#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

#include <memory>
#include <string>
#include <thread>

#include "editions/okv33042.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/transaction_pump.h"
#include "controller/version.h"
#include "link/serial_port.h"
#include "sim/okv_simulator.h"

namespace {

// A controller of the base series on a pseudo-terminal served by the simulator.
struct TSimController {
  TSimController() {
    port.Settings().SetPortName(sim.StartPty());
    port.Settings().SetBaudRate(115200);
    port.SetActive(true);
    device.SetPort(&port);
    device.SetDeviceId(1);
    device.SetTimeOutMs(3000);
    device.Transactions = 3;
  }
  ~TSimController() { device.SetPort(nullptr); }

  void SetSilent() {
    sim::TSimFaults faults;
    faults.Silent = true;
    sim.SetFaults(faults);
  }

  sim::TOkvSimulator sim;
  TPort port;
  TOkv33042 device;
};

}  // namespace

class TOkvProgressFormTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() { InstallTransactionPump(); }
  void cleanupTestCase() { RemoveTransactionPump(); }

  void StopAbortsWaitingTransaction_data();
  void StopAbortsWaitingTransaction();
  void CloseBoxStopsTheOperation();
  void OtherWindowsDisabledWhileShown();
  void NestedShowEnablesAllOnHide();
  void ReplyWhileShownCompletesTransaction();
  void CountsSentFrameBytes();
  void CountingRules_data();
  void CountingRules();
  void ShowProgressSetsUpWindow();
  void WaitNoticeBlinksDuringWait();
  void ReaderThreadEventsArriveQueued();
  void IdWaitIsShownBelowTheBarWhileItLasts();
};

void TOkvProgressFormTest::StopAbortsWaitingTransaction_data() {
  QTest::addColumn<int>("key");  // 0: a mouse click on the button
  QTest::newRow("Escape") << int(Qt::Key_Escape);
  QTest::newRow("Enter") << int(Qt::Key_Return);
  QTest::newRow("click on Прервать") << 0;
}

// The controller stays silent; only the user's stop can end the wait before
// the first attempt's time-out, and no further attempt may follow.
void TOkvProgressFormTest::StopAbortsWaitingTransaction() {
  QFETCH(int, key);
  TSimController controller;
  controller.SetSilent();
  // However late the press comes on a loaded machine, the first attempt is still waiting.
  controller.device.SetTimeOutMs(60000);
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Чтение версии", 0, 0, 2);
  // The button the window gives the keys to, whether or not it is active yet.
  QCOMPARE(form.focusWidget(), form.StopButton);

  bool pressed = false;
  QTimer::singleShot(300, &form, [&] {
    pressed = true;
    if (key == 0)
      QTest::mouseClick(form.StopButton, Qt::LeftButton);
    else
      QTest::keyClick(form.focusWidget(), static_cast<Qt::Key>(key));
  });
  TVersion version;
  controller.device.ReadVersion(version);

  QVERIFY(pressed);
  QCOMPARE(controller.device.LastResult().Code, 6);
  QCOMPARE(QString::fromStdString(controller.device.LastResult().Text), QString("прерывание выполнения команды"));
  QCOMPARE(controller.sim.Requests().size(), size_t(1));
  QVERIFY(form.isVisible());  // only HideProgress hides it
}

void TOkvProgressFormTest::CloseBoxStopsTheOperation() {
  TSimController controller;
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Запись", 0, 10, 2);

  // Nor can it be left minimised (where the window manager offers the button).
  QVERIFY(!(form.windowFlags() & Qt::WindowMinimizeButtonHint));
  form.setWindowState(Qt::WindowMinimized);
  QTRY_VERIFY(!(form.windowState() & Qt::WindowMinimized));
  QVERIFY(form.isVisible());
  QVERIFY(!controller.device.Aborted());

  // Its close box is "Прервать": the operation stops, and the window stays
  // until the operation has ended and HideProgress hides it.
  QVERIFY(form.windowFlags() & Qt::WindowCloseButtonHint);
  QCloseEvent fromWindowSystem;
  QApplication::sendEvent(&form, &fromWindowSystem);
  QVERIFY(!fromWindowSystem.isAccepted());
  QVERIFY(form.isVisible());
  QVERIFY(controller.device.Aborted());

  form.HideProgress();
  QVERIFY(!form.isVisible());
}

void TOkvProgressFormTest::OtherWindowsDisabledWhileShown() {
  QWidget main;
  main.show();
  QWidget disabledByProgram;
  disabledByProgram.show();
  disabledByProgram.setEnabled(false);
  QWidget neverShown;
  auto closedMeanwhile = std::make_unique<QWidget>();
  closedMeanwhile->show();

  TOkvProgressForm form;
  form.ShowProgress("Чтение", 0, 0, 2);
  QVERIFY(!main.isEnabled());
  QVERIFY(!closedMeanwhile->isEnabled());
  QVERIFY(neverShown.isEnabled());
  QVERIFY(form.isEnabled() && form.isVisible());
  closedMeanwhile.reset();

  form.HideProgress();
  QVERIFY(main.isEnabled());
  QVERIFY(!disabledByProgram.isEnabled());
  QVERIFY(neverShown.isEnabled());
  QVERIFY(!form.isVisible());

  // A window going away with the progress still shown gives its windows back.
  auto shortLived = std::make_unique<TOkvProgressForm>();
  shortLived->ShowProgress("Чтение", 0, 0, 2);
  QVERIFY(!main.isEnabled());
  shortLived.reset();
  QVERIFY(main.isEnabled());
}

// A second ShowProgress before HideProgress finds the first windows disabled
// already; they must not stay disabled for good.
void TOkvProgressFormTest::NestedShowEnablesAllOnHide() {
  QWidget main;
  main.show();
  TOkvProgressForm form;
  form.ShowProgress("Чтение конфигурации", 0, 0, 2);
  QWidget openedBetween;
  openedBetween.show();
  form.ShowProgress("Проверка", 1, 0, 2);
  QVERIFY(!main.isEnabled());
  QVERIFY(!openedBetween.isEnabled());

  form.HideProgress();
  QVERIFY(main.isEnabled());
  QVERIFY(openedBetween.isEnabled());
  QVERIFY(!form.isVisible());

  // A second HideProgress has nothing left to do.
  main.setEnabled(false);
  form.HideProgress();
  QVERIFY(!main.isEnabled());
}

// A reply that comes while the window shows ends the wait itself, long before
// the time-out, and the window follows the action.
void TOkvProgressFormTest::ReplyWhileShownCompletesTransaction() {
  TSimController controller;
  sim::TSimFaults faults;
  faults.LateReplyMs = 400;
  controller.sim.SetFaults(faults);
  controller.device.SetTimeOutMs(20000);
  controller.device.Transactions = 1;
  QWidget main;
  main.show();
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Чтение версии", 0, 0, 2);

  QElapsedTimer clock;
  clock.start();
  TVersion version;
  controller.device.ReadVersion(version);
  const qint64 elapsed = clock.elapsed();

  QCOMPARE(controller.device.LastResult().Code, 0);
  QCOMPARE(QString::fromStdString(version.Text), QString("26.01a"));
  QVERIFY2(elapsed < 20000, qPrintable(QString("ended after %1 ms, not by the reply").arg(elapsed)));
  QCOMPARE(form.StatusLabel->text(), QString("Чтение версии устройства"));
  QCOMPARE(form.ProgressBar->Max(), 12);
  QCOMPARE(form.CountMode, uint8_t(1));
  // Status byte and six version bytes, counted from the reply's hex text.
  QCOMPARE(form.ByteCount, 7);
  QCOMPARE(form.ProgressBar->Position(), 7);
  QVERIFY(form.isVisible());
  QVERIFY(!main.isEnabled());
  form.HideProgress();
  QVERIFY(main.isEnabled());
}

void TOkvProgressFormTest::CountsSentFrameBytes() {
  TSimController controller;
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Обмен", 0, 1000, 0);
  controller.device.Execute("0A", TReplyForm::Data(6), 1, 1);
  QCOMPARE(controller.device.LastResult().Code, 0);
  const int frame = static_cast<int>(controller.device.SentFrame().size());
  QVERIFY(frame > 0);
  QCOMPARE(form.ByteCount, frame);
  QCOMPARE(form.ProgressBar->Position(), frame);
  form.HideProgress();

  // After SetDevice(nullptr) the window follows nothing.
  form.SetDevice(nullptr);
  form.ShowProgress("Обмен", 0, 1000, 0);
  controller.device.Execute("0A", TReplyForm::Data(6), 1, 1);
  QCOMPARE(controller.device.LastResult().Code, 0);
  QCOMPARE(form.ByteCount, frame);
  QCOMPARE(form.ProgressBar->Position(), 0);
  form.HideProgress();
}

void TOkvProgressFormTest::CountingRules_data() {
  QTest::addColumn<int>("showMode");
  QTest::addColumn<int>("showMax");
  QTest::addColumn<bool>("announce");
  QTest::addColumn<int>("actionSize");
  QTest::addColumn<int>("actionType");
  QTest::addColumn<QByteArray>("sent");
  QTest::addColumn<QByteArray>("reply");
  QTest::addColumn<int>("byteCount");
  QTest::addColumn<int>("position");
  QTest::addColumn<int>("max");

  QTest::newRow("mode 0 counts sent bytes") << 0 << 100 << false << 0 << 0 << QByteArray("abcde") << QByteArray("0011")
                                            << 5 << 5 << 100;
  QTest::newRow("type 1 action switches to reply bytes")
      << 0 << 100 << true << 50 << 1 << QByteArray("abcde") << QByteArray("00112233445566778899") << 10 << 10 << 50;
  QTest::newRow("type 2 action counts nothing") << 1 << 100 << true << 50 << 2 << QByteArray("abc") << QByteArray("0011")
                                                << 0 << 0 << 50;
  QTest::newRow("half a byte of reply is nothing") << 1 << 100 << false << 0 << 0 << QByteArray() << QByteArray("0")
                                                   << 0 << 0 << 100;
  QTest::newRow("a bar stepped by hand keeps its steps")
      << 2 << 100 << true << 50 << 1 << QByteArray("abc") << QByteArray("00112233") << 0 << 3 << 100;
  QTest::newRow("mode 2 without a maximum takes the action's")
      << 2 << 0 << true << 50 << 1 << QByteArray("abc") << QByteArray("00112233") << 4 << 4 << 50;
  QTest::newRow("bar stops at its maximum") << 1 << 100 << true << 4 << 1 << QByteArray() << QByteArray("00112233445566778899")
                                            << 10 << 4 << 4;
}

void TOkvProgressFormTest::CountingRules() {
  QFETCH(int, showMode);
  QFETCH(int, showMax);
  QFETCH(bool, announce);
  QFETCH(int, actionSize);
  QFETCH(int, actionType);
  QFETCH(QByteArray, sent);
  QFETCH(QByteArray, reply);
  QFETCH(int, byteCount);
  QFETCH(int, position);
  QFETCH(int, max);

  TOkvProgressForm form;
  QVERIFY(form.ResetOnAction);
  form.ShowProgress("Обмен", 0, static_cast<uint16_t>(showMax), static_cast<uint8_t>(showMode));
  if (announce) {
    form.StepBy(3);  // an announcement starts the bar again, unless it is stepped by hand
    form.DeviceLinkAction(nullptr, 0, "Чтение записи № 1", actionSize, static_cast<uint8_t>(actionType));
  }
  form.OnSendData(sent.toStdString());
  form.OnReceiveData("ignored");
  form.DeviceLinkReceivePacket(nullptr, "packet", reply.toStdString());

  QCOMPARE(form.ByteCount, byteCount);
  QCOMPARE(form.ProgressBar->Position(), position);
  QCOMPARE(form.ProgressBar->Max(), max);
  if (announce) QCOMPARE(form.StatusLabel->text(), QString("Чтение записи № 1"));
  form.HideProgress();
}

void TOkvProgressFormTest::ShowProgressSetsUpWindow() {
  TOkvProgressForm form;
  QCOMPARE(form.size(), QSize(310, 88));
  QCOMPARE(form.StopButton->text(), QString("Прервать"));
  QVERIFY(form.StopButton->isDefault());
  QCOMPARE(form.RepeatButton->text(), QString("Повторить"));
  QCOMPARE(form.Label1->text(), QString("Ожидание данных от регистратора"));
  QCOMPARE(form.Timer1->interval(), 800);
  QVERIFY(!form.Timer1->isActive());

  form.ShowProgress("Чтение", 0, 20, 2);
  form.SetStatusText("старый текст");
  form.StepBy(5);
  int max = 70000;  // a Word: only the low 16 bits arrive
  form.ShowProgress("Запись конфигурации", 0, static_cast<uint16_t>(max), 2);
  QCOMPARE(form.windowTitle(), QString("Запись конфигурации"));
  QCOMPARE(form.Notebook1->currentIndex(), 0);
  QCOMPARE(form.StatusLabel->text(), QString());
  QCOMPARE(form.ProgressBar->Position(), 0);
  QCOMPARE(form.ProgressBar->Max(), 70000 - 65536);
  QVERIFY(!form.RepeatButton->isVisible());
  QVERIFY(!form.Timer1->isActive());
  form.HideProgress();
}

// The pump lets timers run while a transaction waits: the wait notice blinks.
void TOkvProgressFormTest::WaitNoticeBlinksDuringWait() {
  TSimController controller;
  controller.SetSilent();
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Ожидание", 1, 0, 2);
  QVERIFY(form.Timer1->isActive());

  int blinks = 0;
  bool shownThenHidden = false;
  // Only the stop after the first blink ends the wait: a time-out would mean the timer never ran.
  controller.device.SetTimeOutMs(30000);
  controller.device.Transactions = 1;
  connect(form.Timer1, &QTimer::timeout, &form, [&] {
    ++blinks;
    if (blinks != 1) return;
    shownThenHidden = form.Label1->isHidden();
    form.StopButton->click();
  });
  TVersion version;
  controller.device.ReadVersion(version);

  QCOMPARE(controller.device.LastResult().Code, 6);
  QVERIFY2(blinks >= 1, "the timer never ran during the wait");
  QVERIFY(shownThenHidden);
  form.HideProgress();
}

// Link events raised in another thread reach the window only through its event
// queue, in the order they were raised.
void TOkvProgressFormTest::ReaderThreadEventsArriveQueued() {
  TOkvProgressForm form;
  form.ShowProgress("Обмен", 0, 0, 2);
  std::thread reader([&] {
    form.DeviceLink.OnAction(nullptr, 0, "Чтение конфигурации устройства", 40, 0);
    form.PortLink.DoSendData("abc");
    form.PortLink.DoReceiveData("ignored");
  });
  reader.join();
  QCOMPARE(form.ByteCount, 0);
  QCOMPARE(form.StatusLabel->text(), QString());

  QTRY_COMPARE(form.ByteCount, 3);
  QCOMPARE(form.StatusLabel->text(), QString("Чтение конфигурации устройства"));
  QCOMPARE(form.ProgressBar->Max(), 40);
  QCOMPARE(form.ProgressBar->Position(), 3);
  form.HideProgress();
}

// A request that waits for a sender id says so below the bar, what for and
// how long at most, from the waiting thread or another, once the wait has
// lasted a moment; the window grows by those lines and keeps them until it
// hides, «Прервать» stays, and a hidden window is as it was. A wait over
// before that moment changes nothing.
void TOkvProgressFormTest::IdWaitIsShownBelowTheBarWhileItLasts() {
  TSimController controller;
  TOkvProgressForm form;
  form.Prepare(&controller.device);
  form.ShowProgress("Работа с регистратором", 0, 100, 2);
  form.SetStatusText("Запись конфигурации устройства");
  const std::string text = IdWaitText(1500, true);
  QCOMPARE(QString::fromStdString(text),
           QString("Ожидание: по UDP ещё может прийти копия прежнего ответа под тем же номером запроса; "
                   "следующий запрос уйдёт не позже чем через 2 с"));
  form.DeviceLink.OnIdWait(&controller.device, true, text);
  QTRY_VERIFY(form.WaitLabel->isVisible());
  QCOMPARE(form.WaitLabel->text(), QString::fromStdString(text));
  QCOMPARE(form.StatusLabel->text(), QString("Запись конфигурации устройства"));
  QVERIFY(form.height() > 88);
  QVERIFY(form.StopButton->isVisible() && form.StopButton->isEnabled());
  QTRY_VERIFY(form.StopButton->mapTo(&form, QPoint(0, form.StopButton->height())).y() <= form.height());
  QTRY_VERIFY(form.WaitLabel->mapTo(&form, QPoint(0, form.WaitLabel->height())).y() <= form.Panel1->y());
  // Paced waits come and go every few seconds: the wait's room stays while
  // the window shows, so it neither jumps nor hides «Прервать».
  const QSize grown = form.size();
  form.DeviceLink.OnIdWait(&controller.device, false, {});
  QCOMPARE(form.WaitLabel->text(), QString());
  QCOMPARE(form.size(), grown);
  form.DeviceLink.OnIdWait(&controller.device, true, text);
  QCOMPARE(form.WaitLabel->text(), QString::fromStdString(text));
  QCOMPARE(form.size(), grown);
  form.DeviceLink.OnIdWait(&controller.device, false, {});
  QCOMPARE(form.size(), grown);
  form.HideProgress();
  QVERIFY(!form.WaitLabel->isVisible());
  QCOMPARE(form.size(), QSize(310, 88));

  form.ShowProgress("Работа с регистратором", 0, 100, 2);
  form.DeviceLink.OnIdWait(&controller.device, true, text);
  form.DeviceLink.OnIdWait(&controller.device, false, {});
  QVERIFY(!form.WaitShowTimer->isActive());
  QVERIFY(!form.WaitLabel->isVisible());
  QCOMPARE(form.size(), QSize(310, 88));

  std::thread other([&] { form.DeviceLink.OnIdWait(&controller.device, true, IdWaitText(-1, false)); });
  other.join();
  QTRY_VERIFY(form.WaitLabel->isVisible());
  QCOMPARE(form.WaitLabel->text(), QString("Ожидание ответа на прежние запросы"));
  form.HideProgress();
  QVERIFY(!form.WaitLabel->isVisible());
  QCOMPARE(form.size(), QSize(310, 88));
}

QTEST_MAIN(TOkvProgressFormTest)
#include "okv_progress_form_test.moc"
