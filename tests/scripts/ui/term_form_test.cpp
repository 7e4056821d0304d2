// The terminal against a scripted byte peer on a pseudo-terminal (sent and
// received bytes in the log, sent ones marked), against the simulated
// controller's transit commands "19" and "1A" (their parameters as sent),
// test frames, the checksum catalogue inserting into the input line, format
// switches, macros, the log's commands and the stored settings.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "app/suite_link.h"
#include "app/ui/dialog_test_support.h"
#include "app/ui/form_storage.h"
#include "app/ui/hex_view.h"
#include "app/ui/main_form.h"
#include "app/ui/qt_startup_shell.h"
#include "app/ui/simulated_form_support.h"
#include "app/ui/window_check.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/sim_fixture.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/ui/transaction_pump.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "link/byte_peer.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"
#include "link/socket_test_server.h"
#include "scripts/ui/scripts_commands.h"
#include "scripts/ui/term_form.h"
#include "sim/sim_lk_archive.h"
#include "sim/sim_lkx_commands.h"

namespace {

QByteArray B(const std::string& s) { return QByteArray(s.data(), static_cast<qsizetype>(s.size())); }
std::string Hex(const QString& s) { return s.toStdString(); }

}  // namespace

class TTermFormTest : public QObject {
  Q_OBJECT

 private slots:
  void sendsAndLogsOverTheLine() {
    QTemporaryDir dir;
    PtyPair pty;
    TPort port;
    port.Settings().SetPortName(pty.Path());
    port.SetActive(true);
    BytePeer peer(pty.Master());
    peer.On("AT\r\n", "OK\r\n");
    TTermForm form(port, nullptr, (dir.path() + "/s.ini").toStdString());
    QCOMPARE(form.windowTitle(), QStringLiteral("Терминал"));
    QVERIFY(form.parent() == nullptr);

    form.ToSendEdit()->setText("AT");
    form.SendButtonClick();
    QVERIFY(peer.WaitReceived("AT\r\n"));
    QTRY_COMPARE(form.Log()->Data(), QByteArray("AT\r\nOK\r\n"));
    for (int i = 0; i < 8; ++i) QCOMPARE(form.Log()->IsMarked(i), i < 4);

    // BIN with 7E1: 31 goes out as B1, 33 as 33.
    form.FormatButton(true)->setChecked(true);
    form.Make7E1CB()->setChecked(true);
    form.ToSendEdit()->setText("31 33");
    form.SendButtonClick();
    QVERIFY(peer.WaitReceived("\xB1\x33"));
    QTRY_COMPARE(form.Log()->Data().right(2), QByteArray("\xB1\x33"));

    // The log's selection: to the input line as hex, then as characters.
    form.Log()->SetSelection(4, 2);
    form.CopyItemClick();
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("4F4B"));
    form.FormatButton(false)->setChecked(true);
    form.FormatRadioGroupClick();
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("OK"));
    form.FormatButton(true)->setChecked(true);
    form.FormatRadioGroupClick();
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("4F4B"));

    // Saved as raw bytes.
    const QString file = dir.path() + "/log.bin";
    form.AskSaveFileName = [&] { return file; };
    form.SaveToFileItemClick();
    QCOMPARE(B(*ReadWholeFile(file.toStdString())), form.Log()->Data());
    form.ClearItemClick();
    QCOMPARE(form.Log()->Data().size(), 0);
  }

  // One character of the line is one byte (Windows-1251), both ways: what a
  // loopback TCP peer receives is what the line shows, through format
  // switches and "Копировать для отправки"; a line that is no byte string is
  // refused with a message and sends nothing.
  void theLinesCharactersAreTheBytesOnTheWire() {
    QTemporaryDir dir;
    sockettest::LoopbackSocketLine line;
    QVERIFY(line.Connect());
    sockettest::TestPeer* peer = line.peer.get();
    TTermForm form(line.port, nullptr, (dir.path() + "/s.ini").toStdString());
    QString shown;
    form.ShowMessage = [&](const QString& t) { shown = t; };
    const auto sendsAs = [&](const QString& line, const std::string& hex) {
      form.ToSendEdit()->setText(line);
      form.SendButtonClick();
      return BytesToHex(peer->ReadExactly(hex.size() / 2)) == hex;
    };
    const auto switchTo = [&](bool binary) {
      form.FormatButton(binary)->setChecked(true);
      form.FormatRadioGroupClick();
      return form.ToSendEdit()->text();
    };

    form.FormatButton(false)->setChecked(true);
    QVERIFY(sendsAs(QStringLiteral("AB Привет"), "414220CFF0E8E2E5F20D0A"));

    // BIN -> ASCII -> BIN keeps every byte, control bytes and 98 (no letter in Windows-1251) too.
    form.FormatButton(true)->setChecked(true);
    form.ToSendEdit()->setText(QStringLiteral("41 B1 FF 42"));
    switchTo(false);
    QVERIFY(sendsAs(form.ToSendEdit()->text(), "41B1FF420D0A"));
    QCOMPARE(switchTo(true), QStringLiteral("41B1FF42"));
    form.ToSendEdit()->setText(QStringLiteral("00 1B 0D 98 7F 41"));
    switchTo(false);
    QCOMPARE(switchTo(true), QStringLiteral("001B0D987F41"));
    switchTo(false);
    QVERIFY(sendsAs(form.ToSendEdit()->text(), "001B0D987F410D0A"));

    // Received bytes copied for sending as characters go out as they came.
    QVERIFY(peer->Send(std::string("\xB1\xFF\x98\x00\xC0", 5)));
    QTRY_VERIFY(form.Log()->Data().endsWith(QByteArray("\xB1\xFF\x98\x00\xC0", 5)));
    form.Log()->SetSelection(form.Log()->Data().size() - 5, 5);
    form.CopyItemClick();
    QVERIFY(sendsAs(form.ToSendEdit()->text(), "B1FF9800C00D0A"));

    // Refused: characters with no Windows-1251 byte, hex that does not pair.
    QVERIFY(shown.isEmpty());
    form.ToSendEdit()->setText(QStringLiteral("日本"));
    form.SendButtonClick();
    QVERIFY(!shown.isEmpty());
    shown.clear();
    form.FormatButton(true)->setChecked(true);
    for (const char* bad : {"31 33 zz 35", "313", "0x31"}) {
      form.ToSendEdit()->setText(QString::fromLatin1(bad));
      form.SendButtonClick();
      QVERIFY2(!shown.isEmpty(), bad);
      shown.clear();
    }
    // Nothing of them went out: the next bytes are the next line's.
    QVERIFY(sendsAs(QStringLiteral(" 4f 4B "), "4F4B"));
  }

  void logStartsAgainPastItsLimit() {
    QTemporaryDir dir;
    TPort port;
    TTermForm form(port, nullptr, (dir.path() + "/s.ini").toStdString());
    TPortLink sender;
    sender.SetPort(&port);
    // A piece arrives when the log holds more than its limit: the log starts again.
    form.Log()->SetData(QByteArray(static_cast<qsizetype>(1048577), 'x'));
    port.DoReceive("new");
    QTRY_COMPARE(form.Log()->Data(), QByteArray("new"));
  }

  void testFramesAndChecksums() {
    QTemporaryDir dir;
    TPort port;
    TTermForm form(port, nullptr, (dir.path() + "/s.ini").toStdString());
    int asked = -1;
    int answer = 0;
    form.AskAddress = [&](int kind) {
      asked = kind;
      return answer;
    };
    form.TestFrameClick(2);  // "Тест Меркурий 230", address 0
    QCOMPARE(asked, 2);
    QVERIFY(form.FormatButton(true)->isChecked());
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("000001B0"));
    answer = 5;
    form.TestFrameClick(3);  // "Тест ПСЧ"
    QCOMPARE(Hex(form.ToSendEdit()->text()), BytesToHex("#00548157R13\r"));
    form.FormatButton(false)->setChecked(true);
    answer = 1;
    form.TestFrameClick(0);  // "Тест ОКВ" in ASCII
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("/01000A!0B"));
    answer = -1;
    form.TestFrameClick(6);  // cancelled: nothing changes
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("/01000A!0B"));

    // ASCII: a message with the controller's ASCII sum, no catalogue.
    QString shown;
    form.ShowMessage = [&](const QString& t) { shown = t; };
    form.ToSendEdit()->setText("01000A");
    form.CSItemClick();
    QCOMPARE(shown, QStringLiteral("CS Okv ASCII 0b"));
    QVERIFY(form.CRCForm() == nullptr);

    // BIN: the catalogue of the line; a button inserts its value and closes.
    form.FormatButton(true)->setChecked(true);
    form.ToSendEdit()->setText("31 32 33 34 35 36 37 38 39");
    form.CSItemClick();
    TCRCForm* crc = form.CRCForm();
    QVERIFY(crc && crc->isVisible());
    QCOMPARE(crc->windowTitle(), QStringLiteral("Контрольные суммы"));
    QCOMPARE(crc->Label(1)->text(), QStringLiteral("4b37"));
    QCOMPARE(crc->Label(6)->text(), QStringLiteral("21cf02"));
    crc->MBLBCheckBox()->setChecked(true);
    crc->Button(1)->click();
    QVERIFY(!crc->isVisible());
    QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("31 32 33 34 35 36 37 38 39 37 4b"));
    // Nothing readable: no catalogue.
    QVERIFY(!form.ShowChecksums("zz"));
  }

  void macrosAndStoredSettings() {
    QTemporaryDir dir;
    const std::string ini = (dir.path() + "/s.ini").toStdString();
    TPort port;
    {
      TTermForm form(port, nullptr, ini);
      QCOMPARE(form.MarkerRxSpinEdit()->value(), 255);
      QCOMPARE(form.MarkerRxSpinEdit()->text(), QStringLiteral("FF"));
      QCOMPARE(form.TimeOutSpinEdit()->value(), 300);
      QCOMPARE(form.InterfaceComboBox()->currentText(), QStringLiteral("RS485"));
      QCOMPARE(form.IntevalCB()->currentText(), QStringLiteral("10"));
      QVERIFY(!form.CalcButton()->isVisibleTo(&form));  // no calculator set
      form.ToSendEdit()->setText("AT&F");
      form.SaveMacro(3);
      QCOMPARE(form.Macros()[2], std::string("AT&F"));
      form.ToSendEdit()->clear();
      form.ChooseMacro(3);
      QCOMPARE(form.ToSendEdit()->text(), QStringLiteral("AT&F"));
      form.TransitCheckBox()->setChecked(true);
      form.TimeOutSpinEdit()->setValue(1500);
    }
    TTermForm again(port, nullptr, ini);
    QCOMPARE(again.Macros()[2], std::string("AT&F"));
    QVERIFY(again.TransitCheckBox()->isChecked());
    QCOMPARE(again.TimeOutSpinEdit()->value(), 1500);
    QCOMPARE(again.ToSendEdit()->text(), QStringLiteral("AT&F"));
    // Alt+3 chooses macro 3.
    again.ToSendEdit()->clear();
    bool found = false;
    for (QAction* a : again.actions())
      if (a->shortcut() == QKeySequence("Alt+3")) {
        a->trigger();
        found = true;
      }
    QVERIFY(found);
    QCOMPARE(again.ToSendEdit()->text(), QStringLiteral("AT&F"));
  }

  // The terminal opens whole within the screen's free area: centred when no
  // place is stored, brought in from a stored place past the screen's edges
  // or a stored size larger than the screen.
  void opensWholeOnTheScreen_data() {
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<bool>("centred");
    QTest::newRow("no place stored") << QRect() << true;
    QTest::newRow("at the lower right corner") << QRect(1100, 700, 820, 560) << false;
    QTest::newRow("larger than the screen") << QRect(-50, -50, 1600, 1000) << false;
  }
  void opensWholeOnTheScreen() {
    QFETCH(QRect, stored);
    QFETCH(bool, centred);
    QTemporaryDir dir;
    const std::string ini = (dir.path() + "/s.ini").toStdString();
    if (stored.isValid()) {
      IniDocument doc;
      for (const auto& [key, value] : {std::pair{"Left", stored.x()}, {"Top", stored.y()}, {"Width", stored.width()},
                                       {"Height", stored.height()}})
        doc.WriteInteger("TermForm", key, value);
      QVERIFY(doc.Save(ini).ok);
    }
    TPort port;
    TTermForm form(port, nullptr, ini);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QRect area = form.screen()->availableGeometry();
    // The frame a window manager puts around it, from where the window was placed.
    const QRect frame(form.pos(), form.size().grownBy(FrameAllowance()));
    QVERIFY2(area.contains(frame), qPrintable(QStringLiteral("%1,%2 %3x%4").arg(frame.x()).arg(frame.y())
                                                  .arg(frame.width()).arg(frame.height())));
    if (centred) QVERIFY(qAbs(frame.center().x() - area.center().x()) <= 1 && qAbs(frame.center().y() - area.center().y()) <= 1);
  }

  // Ctrl+Alt+J, "BIN", "Транзит", 9600/9600 and 010203 sent while the
  // controller's answer comes 12.5 s late: the exchange shows the progress
  // window with its action and «Прервать», which stops it with nothing said;
  // run to its end (its waits on a clock that leaps), the exchange says that
  // it failed and why, and the answer stays empty.
  void aLongTransitExchangeShowsItsProgressAndSaysHowItEnded() {
    // As the program's start does: the windows stay live while a command waits.
    struct TPump {
      TPump() { InstallTransactionPump(); }
      ~TPump() { RemoveTransactionPump(); }
    } pump;
    dialogtest::TTempDir dir;
    TAppContext context(dir.File("key"));
    context.SettingsFile = dir.File("tunedesk.ini");
    context.ExpertMode = true;
    dialogtest::TRecordingUi ui;
    sim::TOkvSimulator sim;
    const sim::TSimLKXController controller = sim::RegisterLKXController(sim);
    {
      std::lock_guard lock(controller.Archive->Mutex);
      controller.Archive->TransitDevice = [](const std::string&) { return std::string("\x04\x05", 2); };
    }
    TNoSuite suite;
    auto form = simformtest::OpenSimulatedForm(context, sim, &suite, [&](TMainForm& Form) {
      InstallScriptsCommands(Form, context);
    });
    QTRY_VERIFY(form->CommPort().Active());
    TOkvProgressForm progressForm(form.get());
    progressForm.Prepare(&form->Okv33042LKX());
    TQtAppProgress progress(progressForm);
    context.Progress = &progress;

    auto* key = form->findChild<QShortcut*>("TermShortcut");
    QVERIFY(key);
    emit key->activated();
    TTermForm* term = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* t = qobject_cast<TTermForm*>(w); t && t->isVisible()) term = t;
    QVERIFY(term);
    term->FormatButton(true)->setChecked(true);
    term->TransitCheckBox()->setChecked(true);
    term->ChannelComboBox()->setCurrentIndex(3);
    term->OutSpeedComboBox()->setCurrentText("9600");
    term->InSpeedComboBox()->setCurrentText("9600");
    term->ToSendEdit()->setText("010203");
    sim::TSimFaults faults;
    faults.LateReplyMs = 12500;
    sim.SetFaults(faults);
    QPushButton* send = nullptr;
    for (QPushButton* b : term->findChildren<QPushButton*>())
      if (b->text() == QStringLiteral("Отправить")) send = b;
    QVERIFY(send);

    // Stopped: the progress window stands while the controller is silent.
    QString caption, action, stop;
    QTimer watch;
    watch.setInterval(10);
    connect(&watch, &QTimer::timeout, [&] {
      if (!progressForm.isVisible() || !caption.isEmpty()) return;
      caption = progressForm.windowTitle();
      action = progressForm.StatusLabel->text();
      stop = progressForm.StopButton->text();
      QTest::mouseClick(progressForm.StopButton, Qt::LeftButton);
    });
    watch.start();
    QTest::mouseClick(send, Qt::LeftButton);
    watch.stop();
    QCOMPARE(caption, QStringLiteral("Работа с регистратором"));
    QCOMPARE(action, QStringLiteral("Транзитная команда"));
    QCOMPARE(stop, QStringLiteral("Прервать"));
    QVERIFY(!progressForm.isVisible());
    QCOMPARE(ui.Shown.size(), size_t{0});
    QVERIFY(term->TransitAnswerLabel()->text().isEmpty());

    // Run to its end: said, once.
    form->Okv33042LKX().WaitClock = [at = std::chrono::steady_clock::now()]() mutable {
      return at += std::chrono::minutes(1);
    };
    QTest::mouseClick(send, Qt::LeftButton);
    form->Okv33042LKX().WaitClock = nullptr;
    QVERIFY(!progressForm.isVisible());
    QCOMPARE(ui.Shown.size(), size_t{1});
    // Led by the exchange's name, under the window's, the silent one named
    // as the controller (a silent meter would have been answered for), with
    // what to check.
    QCOMPARE(ui.Shown[0].Caption, std::string("Терминал"));
    const std::string& said = ui.Shown[0].Text;
    QVERIFY2(said.starts_with("Транзитная передача не выполнена: регистратор не ответил (нет ответа от устройства): "
                              "молчит сам регистратор, а не счётчик за ним.\rПроверьте, что регистратор включён"),
             said.c_str());
    QVERIFY2(said.ends_with("параметры связи (Ctrl+O)."), said.c_str());
    QVERIFY(term->TransitAnswerLabel()->text().isEmpty());
    context.Progress = nullptr;
    term->close();
  }

  void transitThroughTheController() {
    QTemporaryDir dir;
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    {
      std::lock_guard lock(archive->Mutex);
      archive->TransitDevice = [](const std::string& data) {
        return data == std::string("\x00\x00", 2) ? std::string("\x00\x00\x01\xB0", 4) : std::string();
      };
    }
    TTermForm form(bench.port, &bench.device, (dir.path() + "/s.ini").toStdString());
    QString shown;
    form.ShowMessage = [&](const QString& t) { shown = t; };
    form.FormatButton(true)->setChecked(true);
    form.ToSendEdit()->setText("0000");
    form.TransitCheckBox()->setChecked(true);
    // No channel chosen: refused with a message, nothing sent.
    form.SendButtonClick();
    QVERIFY(!shown.isEmpty());
    QCOMPARE(archive->Received.count(0x19), size_t{0});

    form.ChannelComboBox()->setCurrentIndex(3);  // "Осн." = 7
    form.CoprCB()->setCurrentIndex(1);
    form.OutSpeedComboBox()->setCurrentText("9600");
    form.InSpeedComboBox()->setCurrentText("9600");
    form.FormatComboBox()->setCurrentIndex(2);
    form.TimeOutSpinEdit()->setValue(500);
    form.MarkerRxSpinEdit()->setValue(0x0D);
    form.LenSpinEdit()->setValue(100);
    form.SendButtonClick();
    QCOMPARE(form.TransitAnswerLabel()->text(), QStringLiteral("000001B0"));
    std::string p;
    {
      std::lock_guard lock(archive->Mutex);
      QCOMPARE(archive->Received[0x19].size(), size_t{1});
      p = archive->Received[0x19][0];
    }
    QCOMPARE(static_cast<uint8_t>(p[0]), uint8_t{7 | 0x40});
    QCOMPARE(static_cast<uint8_t>(p[1]), uint8_t{5});  // 9600
    QCOMPARE(static_cast<uint8_t>(p[3]), uint8_t{2 * 64 + 2 + 1 * 4});  // RS485, 8E1, interval 10
    QCOMPARE(static_cast<uint8_t>(p[4]), uint8_t{10});                 // 500 ms
    QCOMPARE(static_cast<uint8_t>(p[5]), uint8_t{0x0D});
    QCOMPARE(static_cast<uint8_t>(p[6]), uint8_t{100});
    QCOMPARE(p.substr(8), std::string("\x00\x00", 2));
    // The controller's own frames pass through the port and are logged.
    QTRY_VERIFY(form.Log()->Data().size() > 0);

    // Through an adapter's settings ("1A"): adapter and maximum length as sent.
    form.IncapsCB()->setChecked(true);
    form.IncapsAdaptNumSE()->setValue(12);
    form.ToSendEdit()->setText("0101");
    form.SendButtonClick();
    QVERIFY(form.TransitAnswerLabel()->text().isEmpty());  // the device stayed silent
    std::lock_guard lock(archive->Mutex);
    QCOMPARE(archive->Received[0x1A].size(), size_t{1});
    QCOMPARE(archive->Received[0x1A][0].substr(archive->Received[0x1A][0].size() - 2), std::string("\x01\x01", 2));
  }

  // A transit time-out an earlier version saved between the byte's steps:
  // the field shows the nearest the byte keeps, and that is what goes out
  // (6400 used to go as 86h, six seconds, without a word).
  void restoredTransitTimeOutIsTheOneSent() {
    QTemporaryDir dir;
    const std::string ini = (dir.path() + "/s.ini").toStdString();
    IniDocument doc;
    doc.WriteInteger("TermForm", "TimeOutSpinEdit.Value", 6400);
    doc.WriteInteger("TermForm", "ChannelComboBox.ItemIndex", 3);
    doc.WriteInteger("TermForm", "OutSpeedComboBox.ItemIndex", 5);
    doc.WriteInteger("TermForm", "InSpeedComboBox.ItemIndex", 5);
    QVERIFY(doc.Save(ini).ok);
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    TTermForm form(bench.port, &bench.device, ini);
    QString shown;
    form.ShowMessage = [&](const QString& t) { shown = t; };
    QCOMPARE(form.TimeOutSpinEdit()->value(), 6350);
    form.FormatButton(false)->setChecked(true);
    form.ToSendEdit()->setText("ABC");
    form.TransitCheckBox()->setChecked(true);
    form.SendButtonClick();
    std::lock_guard lock(archive->Mutex);
    QVERIFY2(archive->Received[0x19].size() == 1, qPrintable(shown));
    QCOMPARE(static_cast<uint8_t>(archive->Received[0x19][0][4]), uint8_t{127});  // 6350 ms in 50 ms units
  }

  // "Длина" offers what the transit command carries (1..249); a stored 255 or
  // 0 is refused by its key when the window shows, and the edit keeps and
  // sends its default, 249. Encapsulated, the whole byte is carried.
  void theTransitLengthIsTheOneTheCommandCarries() {
    for (const auto& [stored, kept] : {std::pair{255, 249}, std::pair{0, 249}, std::pair{100, 100}}) {
      dialogtest::TRecordingUi ui;
      QTemporaryDir dir;
      const std::string ini = (dir.path() + "/s.ini").toStdString();
      IniDocument doc;
      doc.WriteInteger("TermForm", "LenSpinEdit.Value", stored);
      doc.WriteInteger("TermForm", "ChannelComboBox.ItemIndex", 3);
      doc.WriteInteger("TermForm", "OutSpeedComboBox.ItemIndex", 5);
      doc.WriteInteger("TermForm", "InSpeedComboBox.ItemIndex", 5);
      QVERIFY(doc.Save(ini).ok);
      testsim::TSimBench<TOkv33042LKX> bench;
      auto archive = sim::RegisterLKArchiveCommands(bench.sim);
      TTermForm form(bench.port, &bench.device, ini);
      form.ShowMessage = [](const QString&) {};
      QCOMPARE(form.LenSpinEdit()->minimum(), 1);
      QCOMPARE(form.LenSpinEdit()->maximum(), 249);
      QCOMPARE(form.LenSpinEdit()->value(), kept);
      form.show();
      QCoreApplication::processEvents();
      QCOMPARE(ui.Shown.size(), size_t{stored == kept ? 0u : 1u});
      if (stored != kept)
        QVERIFY(ui.Shown[0].Text.find("[TermForm] LenSpinEdit.Value «" + std::to_string(stored) +
                                      "»: допускается от 1 до 249") != std::string::npos);
      form.hide();
      form.FormatButton(false)->setChecked(true);
      form.ToSendEdit()->setText("ABC");
      form.TransitCheckBox()->setChecked(true);
      form.SendButtonClick();
      {
        std::lock_guard lock(archive->Mutex);
        QCOMPARE(archive->Received[0x19].size(), size_t{1});
        QCOMPARE(static_cast<uint8_t>(archive->Received[0x19][0][6]), static_cast<uint8_t>(kept));
      }
      form.IncapsCB()->setChecked(true);
      QCOMPARE(form.LenSpinEdit()->minimum(), 0);
      QCOMPARE(form.LenSpinEdit()->maximum(), 255);
    }
  }

  // The terminal lives on while "таймауты 50 мс" is switched: its transit
  // time-out then offers the new steps, and one they do not keep goes to the
  // nearest, visibly, before it is sent.
  void theTransitTimeOutFollowsTheFiftyMillisecondSetting() {
    QTemporaryDir dir;
    testsim::TSimBench<TOkv33042LKX> bench;
    auto archive = sim::RegisterLKArchiveCommands(bench.sim);
    UseOldTimeouts = false;
    TTermForm form(bench.port, &bench.device, (dir.path() + "/s.ini").toStdString());
    form.ShowMessage = [](const QString&) {};
    form.ChannelComboBox()->setCurrentIndex(3);
    form.OutSpeedComboBox()->setCurrentText("9600");
    form.InSpeedComboBox()->setCurrentText("9600");
    form.TimeOutSpinEdit()->setValue(127000);
    form.FormatButton(false)->setChecked(true);
    form.ToSendEdit()->setText("ABC");
    form.TransitCheckBox()->setChecked(true);
    UseOldTimeouts = true;  // the settings dialog switched it
    form.SendButtonClick();
    UseOldTimeouts = false;
    QCOMPARE(form.TimeOutSpinEdit()->value(), 12750);
    std::lock_guard lock(archive->Mutex);
    QCOMPARE(archive->Received[0x19].size(), size_t{1});
    QCOMPARE(static_cast<uint8_t>(archive->Received[0x19][0][4]), uint8_t{255});  // 12750 ms in 50 ms units
  }
};

TD_QTEST_MAIN_1280X800(TTermFormTest)
#include "term_form_test.moc"
