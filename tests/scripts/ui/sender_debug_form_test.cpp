// The emulation window over a scripted byte peer on a pseudo-terminal and
// the simulated controller: a sender run logged in colour with the
// emulators' texts, Step without a focused node, Stop during a pause,
// emulation mode answering the controller's request, the modem and route
// trees, OK handing back the edits, and the watch window reading "F9".
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimer>
#include <QTreeWidget>
#include <QtTest>

#include "app/ui/dialog_test_support.h"
#include "controller/sim_fixture.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "link/byte_peer.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "link/socket_port.h"
#include "link/socket_test_server.h"
#include "link/wait_pump.h"
#include "scripts/emulators.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/route_edit_frame.h"
#include "scripts/ui/sender_debug_form.h"
#include "sim/sim_lk_archive.h"

namespace {

TOkvSenderFrame ExchangeFrame(const std::string& request, const std::string& answer, int pause = 0) {
  TOkvSenderFrame f;
  f.Request = BytesToHex(request);
  f.Answer = BytesToHex(answer);
  f.Limiter = 255;
  f.Timeout = 400;
  f.Repeats = 1;
  f.Pause = pause;
  return f;
}

// The window on a pseudo-terminal whose far end is a scripted byte peer.
struct OnLine {
  QTemporaryDir dir;
  PtyPair pty;
  TPort port;
  BytePeer peer{pty.Master()};
  TOkv33042LKX device;
  TSenderDebugForm form{OpenPort(port, pty), device, (dir.path() + "/s.ini").toStdString()};

  static TPort& OpenPort(TPort& Port, const PtyPair& Pty) {
    Port.Settings().SetPortName(Pty.Path());
    Port.SetActive(true);
    return Port;
  }
};

}  // namespace

class TSenderDebugFormTest : public QObject {
  Q_OBJECT

 private slots:
  void init() { SetWaitPumpHook([] { QCoreApplication::processEvents(); }); }
  void cleanup() { SetWaitPumpHook({}); }

  void senderRunIsLoggedAndEditsComeBack() {
    OnLine line;
    BytePeer& peer = line.peer;
    TSenderDebugForm& form = line.form;
    peer.On("C1;", "ok\r\n");
    peer.On("D1;", "ok\r\n");
    QCOMPARE(form.windowTitle(), QStringLiteral("Эмуляция"));
    TOkvSender sender;
    sender.ConnectFrames = {ExchangeFrame("C1;", "ok")};
    sender.DisconnectFrames = {ExchangeFrame("D1;", "ok")};
    form.SetSender(sender);
    QVERIFY(form.Button("SpyButton")->isEnabled());
    QVERIFY(!form.Button("StopButton")->isEnabled());

    form.RunButtonClick();
    QCOMPARE(peer.Received(), std::string("C1;D1;"));
    QTRY_VERIFY(form.LogModel().PlainText().find("D1;") != std::string::npos);
    QTRY_VERIFY(BytePeer::Count(form.LogModel().PlainText(), "ok") == 2);
    const std::string text = form.LogModel().PlainText();
    QVERIFY2(text.find("Секция 1, фрейм 1") != std::string::npos, text.c_str());
    QVERIFY(text.find("Секция 3, фрейм 1") != std::string::npos);
    // Sent in blue on its own line; received in green.
    bool blue = false, green = false;
    for (const auto& line : form.LogModel().Lines())
      for (const auto& run : line) {
        blue |= run.Colour == 0x0000FF && run.Text == "C1;";
        green |= run.Colour == 0x008000 && run.Text.find("ok") == 0;
      }
    QVERIFY(blue && green);
    QVERIFY(form.LogRichEdit()->toPlainText().contains(QStringLiteral("C1;")));
    QVERIFY(form.Button("RunButton")->isEnabled());

    // Step with no focused node does nothing.
    form.FramesTreeFrame1()->FramesVSTree()->setCurrentIndex(QModelIndex());
    form.StepButtonClick();
    QCOMPARE(peer.Received(), std::string("C1;D1;"));

    // Edits of the window's copy come back only through Sender().
    form.FramesTreeFrame1()->GetSectionFrames(0)->at(0).Repeats = 7;
    QCOMPARE(form.Sender().ConnectFrames[0].Repeats, 7);
    QCOMPARE(sender.ConnectFrames[0].Repeats, 1);

    // Saved as RTF with the colours.
    const QString file = line.dir.path() + "/log.rtf";
    form.AskSaveFileName = [&] { return file; };
    form.SaveLogButtonClick();
    QFile rtf(file);
    QVERIFY(rtf.open(QIODevice::ReadOnly));
    const QByteArray body = rtf.readAll();
    QVERIFY(body.startsWith("{\\rtf1"));
    QVERIFY(body.contains("\\red0\\green0\\blue255;"));
    QVERIFY(body.contains("C1;"));
  }

  void stopEndsAPauseAndEmulationModeAnswers() {
    OnLine line;
    BytePeer& peer = line.peer;
    TSenderDebugForm& form = line.form;
    TOkvSender sender;
    sender.SendFrames = {ExchangeFrame("S1;", "", 60000), ExchangeFrame("S2;", "")};
    form.SetSender(sender);
    // "Прервать" while the first frame's 50-minute pause runs.
    // Once the pause is under way (the frame has gone out); checked from the
    // window's own event processing, never waiting inside it.
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &form, [&] {
      if (form.StatusText()->text().contains(QStringLiteral("пауза"))) {
        watch.stop();
        form.Button("StopButton")->click();
      }
    });
    watch.start();
    form.FramesTreeFrame1()->FramesVSTree()->setCurrentIndex(
        form.FramesTreeFrame1()->Model()->index(0, 0, form.FramesTreeFrame1()->Model()->index(1, 0)));
    form.ResumeButtonClick();
    QCOMPARE(form.ActiveEmulator()->LastResult().Code, 6);
    QVERIFY(peer.WaitReceived("S1;"));
    QCOMPARE(peer.Received(), std::string("S1;"));
    QVERIFY(form.Button("RunButton")->isEnabled());
    QVERIFY(form.StatusText()->text().contains(QStringLiteral("пауза")));

    // Emulation mode: the empty sender runs at once, then the request is answered.
    form.SetSender(TOkvSender{});
    form.EmulationPeriod = [](int& base, int& count) {
      base = 3;
      count = 4;
    };
    form.EmuButtonClick();
    QVERIFY(form.EmulationOn());
    QTRY_VERIFY(form.LogModel().PlainText().find("Старт эмуляции ") != std::string::npos);
    peer.Say(std::string("\x1B\x01\xFF\x00\x09\x00\x05\x00\x03\x0F\x1B\x00", 12));
    const std::string answer("\x1B\x01\x00\xFF\x00\x03\xFF\xFF\xFF\xFC\x1B\x00", 12);
    QTRY_VERIFY(peer.Received().find(answer) != std::string::npos);
    form.StopButtonClick();
    QVERIFY(!form.EmulationOn());
  }

  // Replies as fast as the line allows, no pauses: each frame still logs its
  // header, what went out, what came back and its time, in that order.
  void modemInitRunLogsEachFrameInOrder() {
    OnLine line;
    BytePeer& peer = line.peer;
    TSenderDebugForm& form = line.form;
    TModemInitVariantArray variants(1);
    TModemInitFrameList frames;
    for (const char* command : {"AT", "ATE0", "TEST"}) {
      peer.On(std::string(command) + "\r", "OK\r\n");
      TModemInitFrameStore f;
      f.Request = BytesToHex(std::string(command) + "\r");
      f.Answer = BytesToHex("OK");
      f.Limiter = '\n';
      f.Timeout = 400;
      f.Repeats = 1;
      variants[0].Frames.push_back(frames.AddFrame(f));
    }
    form.SetModemInit(variants, frames);
    form.RunButtonClick();
    QCOMPARE(peer.Received(), std::string("AT\rATE0\rTEST\r"));
    QTRY_VERIFY(BytePeer::Count(form.LogModel().PlainText(), "Время выполнения") == 3);
    QStringList lines;
    for (size_t k = 0; k < form.LogModel().Lines().size(); ++k) {
      const QString line = QString::fromStdString(form.LogModel().LineText(k)).trimmed();
      if (!line.isEmpty()) lines << (line.startsWith(QStringLiteral("Время выполнения")) ? QStringLiteral("время") : line);
    }
    const QStringList expected = {"Вариант 1, фрейм 1", "AT", "OK", "время", "Вариант 1, фрейм 2", "ATE0", "OK",
                                  "время", "Вариант 1, фрейм 3", "TEST", "OK", "время"};
    QCOMPARE(lines, expected);
  }

  // Enter in the log sends its last line as the device's bytes, one a
  // character in Windows-1251; a line with a character that has none sends nothing.
  void enterInTheLogSendsTheLinesBytes() {
    OnLine line;
    TSenderDebugForm& form = line.form;
    form.LogRichEdit()->setPlainText(QStringLiteral("ATЖ"));
    QTest::keyClick(form.LogRichEdit(), Qt::Key_Return);
    QVERIFY(line.peer.WaitReceived("AT\xC6\r"));
    form.LogRichEdit()->setPlainText(QStringLiteral("AT日本"));
    QTest::keyClick(form.LogRichEdit(), Qt::Key_Return);
    form.LogRichEdit()->setPlainText(QStringLiteral("Z"));
    QTest::keyClick(form.LogRichEdit(), Qt::Key_Return);
    QVERIFY(line.peer.WaitReceived("Z\r"));
    QCOMPARE(QByteArray::fromStdString(line.peer.Received()), QByteArray("AT\xC6\rZ\r"));
  }

  // A socket port whose peer has closed the connection carries nothing: the
  // run says so in the log, not only its times.
  void aRunOnAPortThePeerClosedSaysSo() {
    QTemporaryDir dir;
    sockettest::LoopbackSocketLine line;
    QVERIFY(line.Connect());
    TSocketPort& port = line.port;
    std::unique_ptr<sockettest::TestPeer>& peer = line.peer;
    TOkv33042LKX device;
    TSenderDebugForm form(port, device, (dir.path() + "/s.ini").toStdString());
    peer->Close();
    QTRY_VERIFY(!port.Active());
    TModemInitVariantArray variants(1);
    TModemInitFrameList frames;
    TModemInitFrameStore f;
    f.Request = BytesToHex("AT\r");
    f.Answer = BytesToHex("OK");
    f.Limiter = '\n';
    f.Timeout = 400;
    f.Repeats = 1;
    variants[0].Frames = {frames.AddFrame(f)};
    form.SetModemInit(variants, frames);
    form.RunButtonClick();
    QTRY_VERIFY(form.LogModel().PlainText().find("Время выполнения") != std::string::npos);
    QTRY_VERIFY2(form.LogModel().PlainText().find("ошибка канала передачи данных: порт закрыт") != std::string::npos,
                 form.LogModel().PlainText().c_str());
  }

  // Emulation mode shows while it waits for its next run, "Прервать" ends
  // it there, and so does every way of closing the window.
  void emulationModeShowsAndEnds() {
    OnLine line;
    TSenderDebugForm& form = line.form;
    form.SetSender(TOkvSender{});
    form.EmulationPeriod = [](int& base, int& count) {
      base = 3;
      count = 4;
    };
    QPushButton* emu = form.Button("EmuButton");
    QPushButton* stop = form.Button("StopButton");
    const std::vector<std::pair<const char*, std::function<void()>>> endings = {
        {"Прервать", [stop] { stop->click(); }},
        {"Escape", [&form] { QTest::keyClick(&form, Qt::Key_Escape); }},
        {"Закрыть и сохранить изменеия", [&form] { form.Button("OKButton")->click(); }},
        {"the close box", [&form] { form.close(); }},
    };
    for (const auto& [name, end] : endings) {
      form.show();
      QVERIFY(!stop->isEnabled());
      emu->click();
      QVERIFY2(form.EmulationOn(), name);
      // Its first run is over: the mode waits for the next one.
      QTRY_VERIFY(form.LogModel().PlainText().find("Старт эмуляции ") != std::string::npos);
      QVERIFY(form.Button("RunButton")->isEnabled());
      QVERIFY2(emu->isChecked() && !emu->isEnabled(), name);
      QVERIFY2(stop->isEnabled(), name);
      end();
      QVERIFY2(!form.EmulationOn(), name);
      QVERIFY2(!emu->isChecked() && emu->isEnabled() && !stop->isEnabled(), name);
      form.ClearButtonClick();
    }
  }

  void modemAndRouteTrees() {
    QTemporaryDir dir;
    TPort port;
    TOkv33042LKX device;
    TSenderDebugForm form(port, device, (dir.path() + "/s.ini").toStdString());
    TModemInitVariantArray variants(2);
    TModemInitFrameList frames;
    TModemInitFrameStore f;
    f.Request = BytesToHex("AT\r");
    f.Timeout = 20;
    variants[0].Frames = {frames.AddFrame(f)};
    form.SetModemInit(variants, frames);
    QVERIFY(!form.Button("SpyButton")->isEnabled());
    QTreeWidget* tree = form.ModemInitFrm()->FramesVSTree();
    QCOMPARE(tree->topLevelItemCount(), 2);
    QCOMPARE(tree->topLevelItem(0)->text(0), QStringLiteral("Вариант 1"));
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(2), QStringLiteral("1000"));
    QCOMPARE(tree->topLevelItem(0)->child(0)->text(7), QStringLiteral("AT$0D"));
    // Typed cells: milliseconds div 50, interval by value, terminator in hex.
    QVERIFY(form.ModemInitFrm()->NewText(0, 0, 2, "2600"));
    QVERIFY(form.ModemInitFrm()->NewText(0, 0, 3, "50"));
    QVERIFY(form.ModemInitFrm()->NewText(0, 0, 6, "0d"));
    const TModemInitFrameStore* edited = form.ModemInitFrm()->Frames()->GetFrame(0);
    QCOMPARE(edited->Timeout, 52);
    QCOMPARE(edited->IntervalCode, 2);
    QCOMPARE(edited->Limiter, 0x0D);
    QCOMPARE(frames.GetFrame(0)->Timeout, 20);  // the caller's list is untouched
    // A time typed into a cell goes to the nearest 50 ms step; one that is no
    // number is refused with the reason and the stored time is shown again.
    {
      dialogtest::TRecordingUi ui;
      QTreeWidgetItem* row = tree->topLevelItem(0)->child(0);
      row->setText(2, QStringLiteral("2630"));
      QCOMPARE(form.ModemInitFrm()->Frames()->GetFrame(0)->Timeout, 53);
      row = tree->topLevelItem(0)->child(0);
      row->setText(2, QStringLiteral("abc"));
      QCOMPARE(form.ModemInitFrm()->Frames()->GetFrame(0)->Timeout, 53);
      QCOMPARE(tree->topLevelItem(0)->child(0)->text(2), QStringLiteral("2650"));
      QCOMPARE(ui.Shown.size(), size_t{1});
      QCOMPARE(ui.Shown[0].Text, std::string("«Таймаут»: «abc» не число; поле хранит от 0 до 819150 мс через 50 мс"));
    }
    QVERIFY(!form.ModemInitFrm()->SetColumnWidths("70;x;"));

    TOkvRouteArray route(1);
    TOkvRouteFrameList routeFrames;
    TOkvRouteFrame rf;
    rf.Request = "0102";
    route[0].Connect = {routeFrames.AddFrame(rf)};
    form.SetRoute(route, routeFrames);
    QVERIFY(form.RouteEditFrame()->isVisibleTo(&form));
    QVERIFY(!form.ModemInitFrm()->isVisibleTo(&form));
  }

  void watchWindowReadsTheControllersSender() {
    QTemporaryDir dir;
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    {
      std::lock_guard lock(archive->Mutex);
      archive->SenderState[44] = 1;  // Connect, frame 2
      archive->SenderState[48] = 1;  // one attempt left
      archive->SenderState[51] = 3;
    }
    TSenderDebugForm form(bench.port, bench.device, (dir.path() + "/s.ini").toStdString());
    TOkvSender sender;
    sender.ConnectFrames = {ExchangeFrame("A", ""), ExchangeFrame("B", "")};
    sender.ConnectFrames[1].Repeats = 3;
    form.SetSender(sender);
    // Closed once the controller's frame is shown, checked from the window's
    // own event processing.
    bool wasActive = false;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &form, [&] {
      TSenderSpyForm* spy = form.SpyForm();
      if (!spy || !spy->isVisible()) return;
      if (spy->Label("SenderEnabledLabel")->text() != QStringLiteral("разрешена, активна")) return;
      if (form.LogModel().PlainText().find("(повтор 2)") == std::string::npos) return;
      wasActive = form.SpyActive;
      watch.stop();
      spy->close();
    });
    watch.start();
    form.SpyButtonClick();
    QVERIFY(wasActive);
    QVERIFY(!form.SpyActive);
    QCOMPARE(form.SpyForm()->Label("FaseLabel")->text(),
             QStringLiteral("Секция Connect, фрейм 2, фаза \"инициализация\", осталось попыток: 1"));
    QVERIFY(!form.ActiveEmulator()->Running);
  }

  // A controller that refuses "F9" is asked once: the watch window says why
  // and polls no more while it stays open.
  void watchWindowStopsAtARefusal() {
    QTemporaryDir dir;
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    {
      std::lock_guard lock(archive->Mutex);
      archive->RefuseSenderState = true;
    }
    const auto requests = [&archive] {
      std::lock_guard lock(archive->Mutex);
      return archive->Received[0xF9].size();
    };
    TSenderDebugForm form(bench.port, bench.device, (dir.path() + "/s.ini").toStdString());
    form.SetSender(TOkvSender{});
    // Once the refusal shows, the window's own event processing runs on for
    // a while (counted in turns of the event loop) before it is closed.
    QString shown;
    int turnsAfter = 0;
    QTimer watch;
    watch.setInterval(5);
    connect(&watch, &QTimer::timeout, &form, [&] {
      TSenderSpyForm* spy = form.SpyForm();
      if (!spy || !spy->isVisible()) return;
      shown = spy->Label("SenderEnabledLabel")->text();
      // A window that floods the controller is closed as soon as that shows.
      if (requests() < 20 && (shown.isEmpty() || ++turnsAfter < 50)) return;
      watch.stop();
      spy->close();
    });
    watch.start();
    form.SpyButtonClick();
    QCOMPARE(shown, QStringLiteral("неизвестная команда или неверный формат команды"));
    QCOMPARE(requests(), size_t{1});
  }
};

QTEST_MAIN(TSenderDebugFormTest)
#include "sender_debug_form_test.moc"
