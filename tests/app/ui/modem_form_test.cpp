// The modem window and the dial command against a scripted Hayes modem on a
// pseudo-terminal: the window cannot be closed, shows what the modem does,
// the dial loop retries on request, the dialled number is remembered, and
// hanging up in technological mode asks first.
#include <QApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QtTest>

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "app/app_context.h"
#include "app/ui/dial_form.h"
#include "app/ui/dialog_test_support.h"
#include "common/file_io.h"
#include "app/ui/modem_form.h"
#include "link/hayes_peer.h"
#include "link/modem.h"
#include "link/pty_pair.h"
#include "link/serial_port.h"

namespace {

struct TModemOnLine {
  TModemOnLine() {
    port.Settings().SetPortName(pty.Path());
    port.Settings().SetBaudRate(9600);
    port.SetActive(true);
    modem.SetPort(&port);
    modem.Settings().UseDCD = false;
    modem.Settings().DTRHangUpTime = 50;
    context.SettingsFile = dir.File("tunedesk.ini");
    context.AppConfig.PhoneNumbers = "111,222";
  }
  ~TModemOnLine() { modem.SetPort(nullptr); }

  dialogtest::TTempDir dir;
  PtyPair pty;
  TPort port;
  TModem modem;
  HayesPeer peer{pty.Master()};
  TAppContext context{dir.File("secret.key")};
};

QString Memo(const TModemForm& form) { return form.DescriptionMemo->toPlainText(); }

}  // namespace

class TModemFormTest : public QObject {
  Q_OBJECT

 private slots:
  void RefusesToClose() {
    TModemForm form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form, 30000));
    QVERIFY(!form.close());
    QVERIFY(form.isVisible());
    QTest::keyClick(&form, Qt::Key_Escape);
    QVERIFY(form.isVisible());
    QCOMPARE(form.windowTitle(), QStringLiteral("Модем"));
    QVERIFY(form.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(form.AbortButton->text(), QStringLiteral("Прервать"));
    form.HideStatus();
    QVERIFY(!form.isVisible());
  }

  void DialConnectsShowsAndRemembersTheNumber() {
    TModemOnLine line;
    line.peer.On("ATDP", "\r\nCONNECT 9600\r\n", 300);
    QWidget mainWindow;
    mainWindow.show();
    TModemForm form;
    bool connected = false;
    bool disabledWhileDialling = false;
    TDialCommand command{line.context, line.modem, form, connected};
    int logins = 0;
    command.ResetLogin = [&] { ++logins; };
    command.AskNumber = [&](TDialForm1& dialog) {
      // The list holds the settings' numbers; the first is selected.
      [&] {
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Набор номера"));
        QCOMPARE(dialog.NumberComboBox->count(), 2);
        QCOMPARE(dialog.NumberComboBox->currentText(), QStringLiteral("111"));
      }();
      return QStringLiteral("5557777");
    };
    line.modem.ExternalWaitProc = nullptr;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout, [&] {
      if (form.isVisible() && !mainWindow.isEnabled()) disabledWhileDialling = true;
    });
    probe.start(5);
    ModemAction(command);
    QApplication::processEvents();
    QTRY_VERIFY(Memo(form).startsWith(QStringLiteral("Соединение установлено.")));
    QVERIFY(connected);
    QCOMPARE(logins, 1);
    QVERIFY(disabledWhileDialling);
    QVERIFY(mainWindow.isEnabled());
    QVERIFY(!form.isVisible());
    QCOMPARE(Memo(form), QStringLiteral("Соединение установлено.\nНомер : 5557777\nСкорость : 9600 бод"));
    QCOMPARE(line.modem.Settings().Number, std::string("5557777"));
    QCOMPARE(line.context.AppConfig.PhoneNumbers, std::string("5557777,111,222"));
    QVERIFY(line.peer.WaitReceived("ATDP5557777\r"));
  }

  // A dialled number whose list cannot be saved is told; the call goes on.
  void ANumberListThatCannotBeSavedIsToldAndTheCallGoesOn() {
    dialogtest::TRecordingUi ui;
    TModemOnLine line;
    // A settings file under a plain file cannot be written by anyone.
    QVERIFY(WriteFileAtomic(line.dir.File("plain"), "x").ok);
    line.context.SettingsFile = line.dir.File("plain/tunedesk.ini");
    line.peer.On("ATDP", "\r\nCONNECT 9600\r\n");
    TModemForm form;
    bool connected = false;
    TDialCommand command{line.context, line.modem, form, connected};
    command.AskNumber = [](TDialForm1&) { return QStringLiteral("5557777"); };
    line.modem.ExternalWaitProc = nullptr;
    ModemAction(command);
    QTRY_VERIFY(connected);
    QCOMPARE(line.context.AppConfig.PhoneNumbers, std::string("5557777,111,222"));
    QCOMPARE(ui.Shown.size(), size_t(1));
    QCOMPARE(ui.Shown[0].Text.rfind("Не удалось сохранить настройки программы", 0), size_t(0));
  }

  void FailedDialRetriesUntilCancelled() {
    TModemOnLine line;
    line.peer.On("ATDP", "\r\nBUSY\r\n", 20);
    line.peer.On("AT+CEER", "\r\n+CEER: 17\r\n\r\nOK\r\n");
    TModemForm form;
    bool connected = false;
    TDialCommand command{line.context, line.modem, form, connected};
    line.modem.Settings().Number = "222";
    command.AskNumber = [](TDialForm1& dialog) { return dialog.NumberComboBox->currentText(); };
    QStringList asked;
    command.AskRetry = [&](const QString& text) {
      asked << text;
      return asked.size() < 2;
    };
    ModemAction(command);
    QVERIFY(!connected);
    QCOMPARE(asked.size(), 2);
    QVERIFY(asked[0].startsWith(QStringLiteral("Подключение невозможно: BUSY")));
    QTRY_VERIFY(Memo(form).startsWith(QStringLiteral("Соединение не установлено !\nBUSY")));
    // The window ends with the whole reply, the decoded cause included.
    QVERIFY(Memo(form).contains(QStringLiteral("17")));
    QVERIFY(asked[1].contains(QStringLiteral("17")));
    // The modem's number was selected; dialled, it moves to the top.
    QCOMPARE(line.context.AppConfig.PhoneNumbers, std::string("222,111"));
    int dials = 0;
    for (const std::string& l : line.peer.Lines())
      if (l.rfind("ATDP222", 0) == 0) ++dials;
    QCOMPARE(dials, 2);
  }

  void AbortWhileASilentModemDials_data() {
    QTest::addColumn<bool>("answersATH0");
    QTest::newRow("ATH0 answered") << true;
    QTest::newRow("silent to ATH0") << false;
  }

  // The modem window belongs to the main window, as the program makes it. A
  // modem that stays silent while dialling is left with "Прервать": the dial
  // ends, the modem is told ATH0, and no other try is offered. The window
  // says at once that the line is being dropped; a modem silent to ATH0 too
  // is left with a second "Прервать", which ends the wait for its answer.
  void AbortWhileASilentModemDials() {
    QFETCH(bool, answersATH0);
    TModemOnLine line;
    if (answersATH0) line.peer.On("ATH0", "\r\nOK\r\n");
    QWidget mainWindow;
    mainWindow.show();
    auto* form = new TModemForm(&mainWindow);
    bool connected = false;
    TDialCommand command{line.context, line.modem, *form, connected};
    command.AskNumber = [](TDialForm1&) { return QStringLiteral("5557777"); };
    QStringList asked;
    command.AskRetry = [&](const QString& text) {
      asked << text;
      return false;
    };
    bool abortEnabled = false;
    QString said;
    QTimer press;
    QObject::connect(&press, &QTimer::timeout, [&] {
      if (!form->isVisible() || line.peer.Received().find("ATDP5557777") == std::string::npos) return;
      if (said.isEmpty()) {
        abortEnabled = form->AbortButton->isEnabled();
        QTest::mouseClick(form->AbortButton, Qt::LeftButton);
        // A disabled button takes no click: end the dial all the same, so the
        // test fails on the button instead of waiting out the modem.
        if (!abortEnabled) form->AbortButtonClick();
        said = form->DescriptionMemo->toPlainText();
      } else if (line.peer.Received().find("ATH0") != std::string::npos) {
        press.stop();
        if (!answersATH0) QTest::mouseClick(form->AbortButton, Qt::LeftButton);
      }
    });
    press.start(5);
    ModemAction(command);
    QVERIFY(abortEnabled);
    QCOMPARE(said, QStringLiteral("Разрыв связи ..."));
    QVERIFY(!connected);
    QVERIFY(asked.isEmpty());
    QVERIFY(line.peer.WaitReceived("ATH0\r"));
    QVERIFY(!form->isVisible());
    QVERIFY(mainWindow.isEnabled());
  }

  void CancelledDialogDialsNothing() {
    TModemOnLine line;
    TModemForm form;
    bool connected = false;
    TDialCommand command{line.context, line.modem, form, connected};
    command.AskNumber = [](TDialForm1&) { return QString(); };
    ModemAction(command);
    QVERIFY(!connected);
    QTest::qWait(50);
    QVERIFY(line.peer.Received().empty());
  }

  void HangUpInServiceModeAsksFirst() {
    TModemOnLine line;
    TModemForm form;
    bool connected = true;
    TDialCommand command{line.context, line.modem, form, connected};
    command.InServiceMode = true;
    bool stay = true;
    command.ConfirmLeaveServiceMode = [&] { return !stay; };
    ModemAction(command);
    QVERIFY(connected);
    stay = false;
    ModemAction(command);
    QVERIFY(!connected);
  }

  void TextsFollowTheModem() {
    TModemForm form;
    form.ShowText(QStringLiteral("Инициализация модема ...\rКоманда : ATZ"), false);
    form.ShowText(QStringLiteral("\rИнициализация выполнена."), true);
    QCOMPARE(Memo(form), QStringLiteral("Инициализация модема ...\nКоманда : ATZ\nИнициализация выполнена."));
  }
};

QTEST_MAIN(TModemFormTest)
#include "modem_form_test.moc"
