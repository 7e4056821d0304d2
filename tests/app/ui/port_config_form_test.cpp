// The communication settings dialog: filling and storing, the refused speed,
// the address history, the channel groups, the controller password box, and
// the whole command on a pseudo-terminal (frame re-applied, port reopened,
// closed, the port that cannot open).
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QSpinBox>
#include <QtTest>

#include <termios.h>

#include "app/apply_config.h"
#include "app/ui/port_config_form.h"
#include "dialog_test_support.h"
#include "link/pty_pair.h"
#include "link/socket_port.h"
#include "window_check.h"

using dialogtest::TDialogContext;
using dialogtest::TRecordingUi;

namespace {

// SocketAddr is also the first entry of Hosts. Storing moves the current address to the front of
// that list, so the list comes back unchanged and LoadAndStoreRoundTrip can compare the whole
// configuration with ==.
TConfig SampleConfig() {
  TConfig c;
  c.Port = "/dev/ttyUSB1";
  c.Speed = 38400;
  // Parity 2 is the even one: the round trip expects the list to show 8E1 for it.
  // ParityOnlyReappliesTheFrame uses 1 for odd.
  c.Parity = 2;
  c.TimeOut = 7;
  c.Okv2Protocol = 1;
  c.Abonent = 12;
  // Keep this between 16 and 248, the limits of the dialog's box. A spin box pulls a value outside
  // its range to the nearest limit, and the round trip would then differ.
  c.BlockSize = 100;
  c.OkvPassword = "A1B2C3";
  c.UseDTR = false;
  c.UseCD = true;
  c.SocketAddr = "plant.example:5000";
  c.SocketPwd = "greeting";
  c.PortType = 1;
  c.Hosts = "plant.example:5000,10.1.1.1";
  c.UseProxy = true;
  c.PortActive = true;
  return c;
}

// A port on a pseudo-terminal with its opens and closes counted.
struct TWatchedPort {
  // Config is rewritten as well as applied, so a dialog opened on it afterwards starts from the
  // port's real state. The handlers capture this, so the object must stay where it was built.
  explicit TWatchedPort(TConfig& Config) {
    link.OnOpen = [this](TCustomPort*) { ++Opens; };
    link.OnClose = [this](TCustomPort*) { ++Closes; };
    // The link is attached before the port opens, so the first open is counted too. Every test
    // therefore starts at Opens 1 and Closes 0: Opens still at 1 means no reopening, 2 means one.
    link.SetPort(&port);
    Config.Port = line.Path();
    Config.PortType = 0;
    Config.Speed = 19200;
    Config.Parity = 0;
    Config.PortActive = true;
    ApplyConfig(port, nullptr, Config);
    port.SetActive(true);
  }
  ~TWatchedPort() {
    // Closed here while the link and the counters its handlers write to still exist. Members are
    // destroyed in reverse order, which would take the counters and the link away before the port.
    port.SetActive(false);
    link.SetPort(nullptr);
  }
  PtyPair line;
  TSocketPort port;
  TPortLink link;
  int Opens = 0;
  int Closes = 0;
};

}  // namespace

// Some tests drive the form alone through LoadFrom and StoreTo; the others run the whole command
// through EditPortSettings. That call returns only once its modal dialog has closed, so the answer
// must be handed to AnswerModal beforehand. A slot whose name ends in _data supplies the rows for
// the test of the same name, which runs once for each row.
class TPortConfigFormTest : public QObject {
  Q_OBJECT

 private slots:
  void TextsAndLimits() {
    TPortConfigForm form;
    QCOMPARE(form.windowTitle(), QStringLiteral("Параметры связи"));
    QCOMPARE(form.ChannelSerial->text(), QStringLiteral("порт"));
    QCOMPARE(form.ChannelSocket->text(), QStringLiteral("сокет"));
    QCOMPARE(form.PortGroupBox->title(), QStringLiteral("COM-порт"));
    QCOMPARE(form.OKVGroupBox->title(), QStringLiteral("Регистратор"));
    QCOMPARE(form.ModemGroupBox->title(), QStringLiteral("Модем"));
    QCOMPARE(form.SocketGB->title(), QStringLiteral("Сокет"));
    QCOMPARE(form.BaudRateComboBox->count(), 16);
    QCOMPARE(form.BaudRateComboBox->itemText(0), QStringLiteral("115200"));
    QCOMPARE(form.BaudRateComboBox->itemText(15), QStringLiteral("50"));
    QCOMPARE(form.ParityComboBox->count(), 3);
    QCOMPARE(form.BlockSizeSpinEdit->minimum(), 16);
    QCOMPARE(form.BlockSizeSpinEdit->maximum(), 248);
    QCOMPARE(form.AbonentSpinEdit->value(), 255);
    // 14 is the longer of the two password lengths accepted on leaving the box; the other is 6.
    QCOMPARE(form.PasswordEdit->maxLength(), 14);
    QCOMPARE(form.PasswordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(form.SocketPwdLE->echoMode(), QLineEdit::Password);
    QCOMPARE(form.SocketAddressCB->maxVisibleItems(), 32);
    QCOMPARE(form.Button1->text(), QStringLiteral("Подтвердить"));
    // Return in a field confirms the field only, as in every editing window.
    QVERIFY(!form.Button1->isDefault());
    // The form has not been shown, so isVisible would be false for every control. isHidden is true
    // only for a button that was hidden explicitly.
    QVERIFY(form.Button2->isHidden());
    QVERIFY(form.Button3->isHidden());
    QCOMPARE(form.CheckBoxDTR->toolTip(), QStringLiteral("Использовать DTR для разрыва соединения"));
  }

  // The shipped "COM1" is a Windows name: the machine's first listed port is
  // offered in its place (the name itself where none is listed), a port the
  // user chose is shown as chosen; the socket field shows the form it takes.
  void PortOfferedAtFirstAndSocketHint() {
    TPortConfigForm form;
    QCOMPARE(form.SocketAddressCB->lineEdit()->placeholderText(),
             QStringLiteral("адрес:порт, например 192.168.0.10:5000"));
    // Shown whole in the empty field as the dialog opens.
    form.LoadFrom(false, TConfig());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    std::vector<windowcheck::TFinding> cut;
    windowcheck::CheckPlaceholder(form.SocketAddressCB->lineEdit(), cut, QStringLiteral("TPortConfigForm"));
    QVERIFY2(cut.empty(), cut.empty() ? "" : qPrintable(cut.front().Line()));
    form.hide();
    // The ports found on the machine running the test are removed, so the result depends only on
    // the items added below.
    form.PortComboBox->clear();
    form.LoadFrom(false, TConfig());
    QCOMPARE(form.PortComboBox->currentText(), QStringLiteral("COM1"));
    // The two names are added out of alphabetical order, which shows that the first item is taken
    // and not the lowest name.
    form.PortComboBox->addItem(QStringLiteral("/dev/ttyUSB7"));
    form.PortComboBox->addItem(QStringLiteral("/dev/ttyS0"));
    form.LoadFrom(false, TConfig());
    QCOMPARE(form.PortComboBox->currentText(), QStringLiteral("/dev/ttyUSB7"));
    TConfig chosen;
    // The second item is chosen on purpose: the first would be shown even if the configured name
    // were ignored.
    chosen.Port = "/dev/ttyS0";
    form.LoadFrom(false, chosen);
    QCOMPARE(form.PortComboBox->currentText(), QStringLiteral("/dev/ttyS0"));
  }

  // Tab goes through the dialog as it reads, column by column (the port or
  // the socket, then the controller and the modem), to every control open to
  // the chosen channel, the relay box included; a field is named by its label.
  void KeyboardGoesInReadingOrder_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<QStringList>("order");
    // The nine controls both channels share. Each row puts its own four in front, so a full walk
    // has 13 names, and the other channel's controls must not turn up in it.
    const QStringList right = {"BlockSizeSpinEdit", "AbonentSpinEdit", "TimeOutSpinEdit", "PasswordEdit",
                               "ProtocolComboBox", "CheckBoxDTR", "CDCheckBox", "PortActivityCB", "Button1"};
    QTest::newRow("порт") << 0 << QStringList({"ChannelSerial", "PortComboBox", "BaudRateComboBox", "ParityComboBox"}) + right;
    QTest::newRow("сокет") << 1 << QStringList({"ChannelSocket", "SocketAddressCB", "SocketPwdLE", "UseProxyCB"}) + right;
  }
  void KeyboardGoesInReadingOrder() {
    QFETCH(int, channel);
    QFETCH(QStringList, order);
    // Expert mode is needed here because UseProxyCB is part of the socket order, and outside that
    // mode it stays disabled and Tab would skip it.
    TPortConfigForm form(nullptr, true);
    TConfig config = SampleConfig();
    config.PortType = static_cast<uint8_t>(channel);
    form.LoadFrom(true, config);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QWidget* first = channel == 0 ? static_cast<QWidget*>(form.ChannelSerial) : form.ChannelSocket;
    // The walk reports the controls reached after the starting one, so the starting name is put in
    // front by hand.
    QStringList walked = {first->objectName()};
    for (QWidget* w : windowcheck::WalkTab(form, first, 40).Visited) walked << w->objectName();
    QCOMPARE(walked, order);
    QCOMPARE(windowcheck::AccessibleName(form.SocketPwdLE), QStringLiteral("пароль"));
    QCOMPARE(windowcheck::AccessibleName(form.PasswordEdit), QStringLiteral("Пароль (HEX)"));
    QCOMPARE(windowcheck::AccessibleName(form.TimeOutSpinEdit), QStringLiteral("Таймаут, с"));
    QCOMPARE(windowcheck::FieldName(form.PortComboBox), QStringLiteral("Порт"));
    QCOMPARE(windowcheck::FieldName(form.BaudRateComboBox), QStringLiteral("Скорость"));
    QCOMPARE(windowcheck::FieldName(form.SocketAddressCB), QStringLiteral("адрес (имя DNS), порт 5000"));
  }

  void LoadAndStoreRoundTrip() {
    const TConfig sample = SampleConfig();
    TPortConfigForm form(nullptr, true);
    form.LoadFrom(true, sample);
    QVERIFY(form.PortActive());
    // Hosts is split at its comma into two entries, the first being the current address.
    QCOMPARE(form.SocketAddressCB->count(), 2);
    QCOMPARE(form.BaudRateComboBox->currentText(), QStringLiteral("38400"));
    QCOMPARE(form.ParityComboBox->currentText(), QStringLiteral("8E1"));
    // This starts from defaults and not from the sample, so a field the form fails to carry over
    // shows up wherever the sample differs from the default.
    TConfig stored;
    QVERIFY(form.StoreTo(stored));
    TConfig expected = sample;
    // The likeliest fields are compared singly first, because the comparison of whole
    // configurations below can only report that something differs.
    QCOMPARE(stored.Port, expected.Port);
    QCOMPARE(stored.SocketAddr, expected.SocketAddr);
    QCOMPARE(stored.Hosts, std::string("plant.example:5000,10.1.1.1"));  // the dialog's history
    QVERIFY(stored == expected);
    // This address is already in the history, so it moves to the front and the list keeps two
    // entries.
    form.SocketAddressCB->setEditText("10.1.1.1");
    QVERIFY(form.StoreTo(stored));
    QCOMPARE(stored.Hosts, std::string("10.1.1.1,plant.example:5000"));
  }

  void RefusedSpeedStoresNothing_data() {
    QTest::addColumn<QString>("speed");
    QTest::newRow("letters") << "fast";
    QTest::newRow("empty") << "";
    QTest::newRow("sign") << "-9600";
    // A conversion that stopped at the first character that is no digit would accept this as 9600.
    QTest::newRow("trailing") << "9600x";
    // 99999999999 is all digits but does not fit in 32 bits, whose unsigned maximum is 4294967295.
    QTest::newRow("too large") << "99999999999";
  }
  void RefusedSpeedStoresNothing() {
    QFETCH(QString, speed);
    TRecordingUi ui;
    TPortConfigForm form;
    form.LoadFrom(false, TConfig{});
    // The port name is valid and differs from the target's. A store that wrote fields before
    // checking the speed would leave it behind, and the comparison with the earlier copy would
    // fail.
    form.PortComboBox->setEditText("/dev/ttyS3");
    form.BaudRateComboBox->setEditText(speed);
    TConfig target = SampleConfig();
    const TConfig before = target;
    QVERIFY(!form.StoreTo(target));
    QVERIFY(target == before);
    QCOMPARE(ui.Shown.size(), size_t(1));
    QCOMPARE(ui.Shown[0].Caption, std::string("Ошибка"));
  }

  void ParityTheListDoesNotOfferIsKept() {
    TConfig c;
    c.Parity = 3;  // mark, from the file
    TPortConfigForm form;
    form.LoadFrom(false, c);
    // The list has three items, so parity 3 selects none of them and the index is -1. StoreTo must
    // then leave the parity it was given and not write the index.
    QCOMPARE(form.ParityComboBox->currentIndex(), -1);
    TConfig stored = c;
    QVERIFY(form.StoreTo(stored));
    QCOMPARE(int(stored.Parity), 3);
  }

  void HostsHistory() {
    QCOMPARE(AddToHosts("a,b,c", "b"), std::string("b,a,c"));
    QCOMPARE(AddToHosts("a,b,c", "d"), std::string("d,a,b,c"));
    // An empty address adds nothing, and an empty list gains no stray comma in the next case.
    QCOMPARE(AddToHosts("a,b", ""), std::string("a,b"));
    QCOMPARE(AddToHosts("", "x"), std::string("x"));
    std::string hosts;
    // Each new name goes to the front, so the list ends up running from h32 down to h1: 32
    // entries, 31 commas. That is the full length, and the next new name pushes out the last
    // entry.
    for (int i = 1; i <= 32; ++i) hosts = AddToHosts(hosts, "h" + std::to_string(i));
    QCOMPARE(std::count(hosts.begin(), hosts.end(), ','), 31L);
    hosts = AddToHosts(hosts, "h33");
    QCOMPARE(std::count(hosts.begin(), hosts.end(), ','), 31L);
    QVERIFY(hosts.starts_with("h33,h32,"));
    QVERIFY(hosts.ends_with(",h2"));  // the oldest, h1, dropped
    // h10 is already listed, so it is taken from its place and put first. Nothing falls off the
    // end and the count stays at 32.
    hosts = AddToHosts(hosts, "h10");
    QVERIFY(hosts.starts_with("h10,h33,"));
    QCOMPARE(std::count(hosts.begin(), hosts.end(), ','), 31L);
    // An entry that is no address (an older file's) is dropped; one is never added.
    QCOMPARE(AddToHosts("a,b c,d", "x"), std::string("x,a,d"));
    QCOMPARE(AddToHosts("a,b", "x y"), std::string("a,b"));
  }

  // The address the user pasted, three lines, into "Параметры связи":
  // it shows as one line, "Подтвердить" names the field and keeps the dialog
  // open; the address typed right then is kept, and so is every later save.
  void aPastedAddressNeverBreaksTheSettings() {
    TRecordingUi ui;
    TDialogContext dc;
    TSocketPort port;
    dc.context.AppConfig.Hosts = "plant.example:5000";
    // The second and third lines have the form of an INI section and key, the format of a settings
    // file, so line breaks kept in the address would be read back as settings of their own. This
    // replaces whatever the clipboard held.
    QGuiApplication::clipboard()->setText(QStringLiteral("127.0.0.1:47701\r\n[PROPERTIES]\r\nNET_NUMBER=99"));
    // Each CR LF pair becomes a single space, so the two breaks give two spaces.
    const QString line = QStringLiteral("127.0.0.1:47701 [PROPERTIES] NET_NUMBER=99");
    // Set inside the answer and checked at the end, so the test cannot pass without the dialog
    // having come up.
    bool asked = false;
    dialogtest::AnswerModal<TPortConfigForm>([&](TPortConfigForm* form) {
      asked = true;
      // A failed QCOMPARE or QVERIFY returns from the lambda at once. Without this guard the
      // dialog would stay open and EditPortSettings would not return.
      const auto close = qScopeGuard([form] {
        if (form->isVisible()) form->reject();
      });
      form->ChannelSocket->setChecked(true);
      form->PortActivityCB->setChecked(false);
      QLineEdit* edit = form->SocketAddressCB->lineEdit();
      edit->setFocus();
      edit->selectAll();
      QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
      QCOMPARE(edit->text(), line);
      form->Button1->click();
      QVERIFY(form->isVisible());
      QCOMPARE(ui.Shown.size(), size_t(1));
      QVERIFY2(ui.Shown[0].Text.starts_with("Адрес сокета «" + line.toStdString() + "» не принят: пробел в адресе."),
               ui.Shown[0].Text.c_str());
      // The refused text is left selected, so the next key typed replaces it.
      QCOMPARE(edit->selectedText(), line);
      QVERIFY(!dc.SettingsFileExists());
      edit->selectAll();
      QTest::keyClicks(edit, QStringLiteral("127.0.0.1:47701"));
      form->Button1->click();
      QVERIFY(!form->isVisible());
    });
    QVERIFY(EditPortSettings(dc.context, port, nullptr, nullptr, nullptr));
    QVERIFY(asked);
    // Still the one message from the refused attempt: confirming the corrected address raised no
    // other.
    QCOMPARE(ui.Shown.size(), size_t(1));
    const TConfig saved = dc.Saved();
    QCOMPARE(saved.SocketAddr, std::string("127.0.0.1:47701"));
    // The corrected address goes in front of the earlier host, and the refused text has left no
    // entry.
    QCOMPARE(saved.Hosts, std::string("127.0.0.1:47701,plant.example:5000"));
    QVERIFY(dc.context.SaveSettingsOrTell());
    QCOMPARE(ui.Shown.size(), size_t(1));
  }

  void ChannelGroupsAndRelayBox() {
    TPortConfigForm form;
    TConfig c;
    form.LoadFrom(false, c);
    QVERIFY(form.PortComboBox->isEnabled());
    QVERIFY(!form.SocketAddressCB->isEnabled());
    form.ChannelSocket->setChecked(true);
    QVERIFY(!form.PortComboBox->isEnabled());
    QVERIFY(!form.BaudRateComboBox->isEnabled());
    QVERIFY(form.SocketAddressCB->isEnabled());
    QVERIFY(form.SocketPwdLE->isEnabled());
    QVERIFY(!form.UseProxyCB->isEnabled());  // expert mode only
    // The proxy box needs both conditions, expert mode and the socket channel, so going back to
    // the serial port disables it again.
    TPortConfigForm expert(nullptr, true);
    expert.ChannelSocket->setChecked(true);
    QVERIFY(expert.UseProxyCB->isEnabled());
    expert.ChannelSerial->setChecked(true);
    QVERIFY(!expert.UseProxyCB->isEnabled());
  }

  void EditingThePortTicksActive() {
    TPortConfigForm form;
    form.LoadFrom(false, TConfig{});
    form.show();
    QVERIFY(!form.PortActive());
    // The characters arrive as key events, as from a user. LoadFrom filled the same box a moment
    // ago and left the port inactive, so only an edit sets the tick.
    QTest::keyClicks(form.PortComboBox->lineEdit(), "2");
    QVERIFY(form.PortActivityCB->isChecked());
    QVERIFY(form.PortActive());
    form.PortActivityCB->setChecked(false);
    QVERIFY(!form.PortActive());
  }

  void PasswordBoxTakesHexDigitsOnly() {
    TRecordingUi ui;
    TPortConfigForm form;
    form.LoadFrom(false, TConfig{});
    form.show();
    form.PasswordEdit->setFocus();
    // Of the eight characters, z, the hyphen, G and the space are dropped, which leaves 1, 2, a
    // and F. The case of the letters is kept.
    QTest::keyClicks(form.PasswordEdit, "1z2-aG F");
    QCOMPARE(form.PasswordEdit->text(), QStringLiteral("12aF"));
    // The key filter swallows Backspace too, so the text stays as it was.
    QTest::keyClick(form.PasswordEdit, Qt::Key_Backspace);
    QCOMPARE(form.PasswordEdit->text(), QStringLiteral("12aF"));
    QVERIFY(ui.Shown.empty());
  }

  void PasswordBoxOnLeaving_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("six") << "0a1B2c" << "";
    QTest::newRow("fourteen") << "0123456789abcd" << "";
    QTest::newRow("ten") << "0123456789" << "Длина пароля должна быть 6 или 14 знаков";
    QTest::newRow("one") << "1" << "Длина пароля должна быть 6 или 14 знаков";
    // The length is a valid 6, so it is the character check that refuses this text and not the
    // length check.
    QTest::newRow("six, not hex") << "12345Z" << "Пароль содержит недопустимые символы";
  }
  void PasswordBoxOnLeaving() {
    QFETCH(QString, text);
    QFETCH(QString, message);
    TRecordingUi ui;
    TPortConfigForm form;
    form.LoadFrom(false, TConfig{});
    form.show();
    // Leaving the box by Tab needs the window active: wait for it as long as a loaded machine needs.
    QVERIFY(QTest::qWaitForWindowActive(&form, dialogtest::kWindowWaitMs));
    form.PasswordEdit->setText(text);  // pasted text passes the key filter
    form.PasswordEdit->setFocus();
    QTest::keyClick(form.PasswordEdit, Qt::Key_Tab);
    // Runs whatever the focus change has queued before the messages and the focus are looked at.
    QCoreApplication::processEvents();
    if (message.isEmpty()) {
      QVERIFY(ui.Shown.empty());
      QVERIFY(!form.PasswordEdit->hasFocus());
    } else {
      QCOMPARE(ui.Shown.size(), size_t(1));
      QCOMPARE(QString::fromStdString(ui.Shown[0].Text), message);
      QVERIFY(form.PasswordEdit->hasFocus());
      // Only the message about wrong characters begins with this word. It selects the whole text
      // for retyping, while the length message leaves the cursor at the end so that typing can go
      // on.
      if (message.startsWith(QStringLiteral("Пароль")))
        QCOMPARE(form.PasswordEdit->selectedText(), text);
      else
        QCOMPARE(form.PasswordEdit->cursorPosition(), int(text.size()));
      // Confirming is refused too.
      ui.Shown.clear();
      form.Button1->click();
      QVERIFY(form.isVisible());
      // click() does not move the focus, so this message comes from confirming and not from
      // leaving the box a second time.
      QCOMPARE(ui.Shown.size(), size_t(1));
    }
  }

  void ParityOnlyReappliesTheFrame() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    dialogtest::AnswerModal<TPortConfigForm>([](TPortConfigForm* form) {
      QVERIFY(form->PortActivityCB->isChecked());
      // Index 1 is odd parity, and TWatchedPort began with 0, so the parity is the only setting
      // that changes.
      form->ParityComboBox->setCurrentIndex(1);
      form->Button1->click();
    });
    int refreshed = 0;
    QVERIFY(EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr, [&] { ++refreshed; }));
    QCOMPARE(refreshed, 1);
    // The open counted here is the one from TWatchedPort. The new frame has to reach the line
    // without closing it.
    QCOMPARE(w.Opens, 1);
    QCOMPARE(w.Closes, 0);
    QVERIFY(w.port.Active());
    // Zeroed first, so if tcgetattr failed the flag would read as clear and the test would fail.
    termios t{};
    tcgetattr(w.line.Device(), &t);
    // A Linux pseudo-terminal clears PARENB whatever is asked of it, but keeps PARODD, so this is
    // the bit that shows the new parity.
    QVERIFY((t.c_cflag & PARODD) != 0);
    QCOMPARE(int(dc.context.AppConfig.Parity), 1);
    QCOMPARE(int(dc.Saved().Parity), 1);
    QVERIFY(ui.Shown.empty());
  }

  void NewNameReopens() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    PtyPair second;
    const QString path = QString::fromStdString(second.Path());
    dialogtest::AnswerModal<TPortConfigForm>([path](TPortConfigForm* form) {
      form->PortComboBox->setEditText(path);
      form->Button1->click();
    });
    QVERIFY(EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr));
    QCOMPARE(w.Closes, 1);
    // One open from TWatchedPort and one under the new name, with the old port closed in between.
    QCOMPARE(w.Opens, 2);
    QCOMPARE(w.port.Settings().PortName(), second.Path());
    QCOMPARE(dc.Saved().Port, second.Path());
    QVERIFY(ui.Shown.empty());
  }

  void UntickedCloses() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    dialogtest::AnswerModal<TPortConfigForm>([](TPortConfigForm* form) {
      form->PortActivityCB->setChecked(false);
      form->Button1->click();
    });
    // The result is true although the port ends up closed: it tells that the settings were
    // confirmed, not that a port is open.
    QVERIFY(EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr));
    QVERIFY(!w.port.Active());
    QCOMPARE(w.Closes, 1);
    QVERIFY(!dc.Saved().PortActive);
  }

  void PortThatCannotOpen() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    dialogtest::AnswerModal<TPortConfigForm>([](TPortConfigForm* form) {
      form->PortComboBox->setEditText("/dev/td-no-such-port");
      form->Button1->click();
    });
    QVERIFY(EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr));
    // The old port does not stay open as a fallback when the new one fails.
    QVERIFY(!w.port.Active());
    QCOMPARE(ui.Shown.size(), size_t(1));
    QCOMPARE(ui.Shown[0].Text, std::string("Невозможно открыть порт /dev/td-no-such-port"));
    QCOMPARE(dc.Saved().Port, std::string("/dev/td-no-such-port"));  // the settings stay saved
  }

  void BadSpeedLeavesEverything() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    const TConfig before = dc.context.AppConfig;
    dialogtest::AnswerModal<TPortConfigForm>([](TPortConfigForm* form) {
      form->PortComboBox->setEditText("/dev/ttyS9");
      // Port and parity are changed along with the bad speed, so the checks below would notice if
      // either were applied on its own.
      form->ParityComboBox->setCurrentIndex(2);
      // The last two characters are capital letters O, not zeros, so the speed is refused.
      form->BaudRateComboBox->setEditText("96OO");
      form->Button1->click();
    });
    QVERIFY(!EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr));
    QCOMPARE(ui.Shown.size(), size_t(1));
    QVERIFY(dc.context.AppConfig == before);
    QVERIFY(!dc.SettingsFileExists());
    QVERIFY(w.port.Active());
    QCOMPARE(w.Opens, 1);
    QCOMPARE(w.Closes, 0);
    QCOMPARE(w.port.Settings().PortName(), w.line.Path());
  }

  void CancelChangesNothing() {
    TRecordingUi ui;
    TDialogContext dc;
    TWatchedPort w(dc.context.AppConfig);
    const TConfig before = dc.context.AppConfig;
    dialogtest::AnswerModal<TPortConfigForm>([](TPortConfigForm* form) {
      // Something is changed before leaving: if it were applied, the port would close, as in
      // UntickedCloses.
      form->PortActivityCB->setChecked(false);
      form->reject();
    });
    QVERIFY(!EditPortSettings(dc.context, w.port, nullptr, nullptr, nullptr));
    QVERIFY(dc.context.AppConfig == before);
    QVERIFY(w.port.Active());
    QVERIFY(!dc.SettingsFileExists());
  }

  // Fresh settings, the dialog left by Tab through any number of its fields
  // with nothing typed, then Escape: it closes unasked (the speed list picks
  // the item its text names as the focus leaves it, which is no edit). A
  // speed typed over is asked about.
  void tabbingThroughAsksNothing_data() {
    QTest::addColumn<int>("channel");
    QTest::addColumn<int>("tabs");
    QTest::addColumn<bool>("typed");
    // The full reading order has 13 controls, so 14 presses of Tab go past its end and round
    // again. With two channels that makes 28 rows, and the typed one below is the 29th.
    for (int channel = 0; channel < 2; ++channel)
      for (int tabs = 1; tabs <= 14; ++tabs)
        QTest::newRow(qPrintable(QStringLiteral("%1, %2 Tab").arg(channel == 0 ? "порт" : "сокет").arg(tabs)))
            << channel << tabs << false;
    QTest::newRow("порт, a speed typed, 3 Tab") << 0 << 3 << true;
  }
  void tabbingThroughAsksNothing() {
    QFETCH(int, channel);
    QFETCH(int, tabs);
    QFETCH(bool, typed);
    TRecordingUi ui;
    // Answering No to the question keeps the dialog open, which is why its visibility at the end
    // equals typed.
    ui.Answer = mb::IdNo;
    TPortConfigForm form;
    TConfig config;
    config.PortType = static_cast<uint8_t>(channel);
    form.LoadFrom(false, config);
    form.show();
    // Without an active window there may be no focus widget, and the key presses below would have
    // nothing to go to.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QWidget* first = channel == 0 ? static_cast<QWidget*>(form.ChannelSerial) : form.ChannelSocket;
    first->setFocus(Qt::TabFocusReason);
    for (int i = 0; i < tabs; ++i) {
      // An editable combo box is the focus proxy of its line edit, so the box itself is reported
      // as focused. In the typed row the first Tab reaches the port list and the second the speed
      // list; the speed is typed there, and the third Tab leaves it.
      if (typed && QApplication::focusWidget() == form.BaudRateComboBox)
        QTest::keyClicks(form.BaudRateComboBox->lineEdit(), QStringLiteral("57600"));
      QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QCOMPARE(ui.Shown.size(), size_t{typed ? 1u : 0u});
    QCOMPARE(form.isVisible(), typed);
  }
};

// Supplies main with a QApplication and runs the slots above. The moc output is included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TPortConfigFormTest)
#include "port_config_form_test.moc"
