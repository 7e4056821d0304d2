/*
 * Shows the communication settings in a modal dialog and carries an accepted change out. LoadFrom
 * fills the boxes from a TConfig, accept keeps the dialog open until the password, the port name
 * and the socket address pass, and StoreTo reads the boxes back into a copy. EditPortSettings
 * drives that path, then replaces the live settings, saves them and reconfigures the port, in that
 * order. The channel choice enables one group of boxes, but the values of both channels are
 * checked and stored either way.
 */
#include "app/ui/port_config_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QStyle>
#include <QStyleOption>
#include <QTimer>
#include <QVBoxLayout>

#include <vector>

#include "app/app_context.h"
#include "app/apply_config.h"
#include "app/ui/one_line_edit.h"
#include "app/ui/spin_edit.h"
#include "common/text_line.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/ui/opener_window.h"
#include "controller/user_interface.h"
#include "link/serial_port.h"
#include "link/socket_port.h"

namespace {

// Suggestions only: the box is editable, and ParseSpeed decides what is taken.
const char* const kBaudRates[] = {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400",
                                  "1200",   "600",   "300",   "150",   "110",   "100",   "75",   "50"};

// The history's addresses; an entry that is no address (a blank in it, from
// an older file) is left out, so the list never offers it again.
std::vector<std::string> SplitHosts(const std::string& Hosts) {
  std::vector<std::string> list;
  size_t start = 0;
  // Start may equal the size, where substr still gives an empty item: an empty history or a
  // trailing comma ends there and adds nothing. In "x,,y" the middle item is empty and is skipped
  // too.
  while (start <= Hosts.size()) {
    const size_t comma = Hosts.find(',', start);
    const std::string item = Hosts.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    if (!item.empty() && SettingTextProblem("SocketAddr", item).empty()) list.push_back(item);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return list;
}

bool IsHexDigit(QChar c) {
  return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'F') || (c >= u'a' && c <= u'f');
}

// A speed as typed: decimal digits only, within the range of the setting.
bool ParseSpeed(const QString& Text, int32_t& Speed) {
  // Ten digits are enough for the largest accepted value, 2147483647, and always fit a qlonglong.
  // 9999999999 therefore converts and is refused by the range test below. Speed is written only on
  // success.
  if (Text.isEmpty() || Text.size() > 10) return false;
  for (QChar c : Text)
    if (c < u'0' || c > u'9') return false;
  bool ok = false;
  const qlonglong value = Text.toLongLong(&ok);
  if (!ok || value > 0x7FFFFFFF) return false;
  Speed = static_cast<int32_t>(value);
  return true;
}

}  // namespace

// The search goes through all levels, so every nested widget gets the same state, whatever it had
// before. A control that needs another state must be set after this call.
void EnableGroupControls(QGroupBox* Group, bool Enabled) {
  if (Group == nullptr) return;
  for (QWidget* w : Group->findChildren<QWidget*>()) w->setEnabled(Enabled);
}

std::string AddToHosts(const std::string& Hosts, const std::string& Address) {
  std::vector<std::string> list = SplitHosts(Hosts);
  if (!Address.empty() && SettingTextProblem("SocketAddr", Address).empty()) {
    // Every equal copy goes before the insertion, so the address stands in the list once: "a,b,c"
    // with "c" becomes "c,a,b", provided the settings accept these entries. The match is exact,
    // letter case included.
    std::erase(list, Address);
    list.insert(list.begin(), Address);
  }
  // Cut after the insertion, so it is the entries at the end that fall out and not the new
  // address.
  if (list.size() > static_cast<size_t>(kMaxHosts)) list.resize(kMaxHosts);
  std::string out;
  for (size_t i = 0; i < list.size(); ++i) {
    if (i > 0) out += ',';
    out += list[i];
  }
  return out;
}

// The length is judged before the characters: "12G" gives 2, while "12345G", having a good length,
// gives 1.
int CheckControllerPasswordText(const QString& Text) {
  if (Text.isEmpty()) return 0;
  if (Text.size() != 6 && Text.size() != 14) return 2;
  for (QChar c : Text)
    if (!IsHexDigit(c)) return 1;
  return 0;
}

// Builds the controls, lays them out and connects them last, so the initial values set on the way
// run none of the handlers here.
TPortConfigForm::TPortConfigForm(QWidget* parent, bool ExpertMode) : QDialog(parent), expertMode_(ExpertMode) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName("PortConfigForm");
  setWindowTitle(QStringLiteral("Параметры связи"));

  ChannelTypeRG = new QGroupBox(this);
  ChannelTypeRG->setObjectName("ChannelTypeRG");
  ChannelSerial = new QRadioButton(QStringLiteral("порт"), ChannelTypeRG);
  ChannelSerial->setObjectName("ChannelSerial");
  ChannelSocket = new QRadioButton(QStringLiteral("сокет"), ChannelTypeRG);
  ChannelSocket->setObjectName("ChannelSocket");
  auto* channelLayout = new QHBoxLayout(ChannelTypeRG);
  channelLayout->addWidget(ChannelSerial, 1);
  channelLayout->addWidget(ChannelSocket, 1);
  // The two buttons share a parent, so Qt keeps them exclusive: checking one unchecks the other.
  ChannelSerial->setChecked(true);

  PortGroupBox = new QGroupBox(QStringLiteral("COM-порт"), this);
  PortGroupBox->setObjectName("PortGroupBox");
  PortComboBox = new QComboBox(PortGroupBox);
  PortComboBox->setObjectName("PortComboBox");
  PortComboBox->setEditable(true);
  {
    std::vector<std::string> ports;
    ListSerialPorts(ports);
    for (const std::string& name : ports) PortComboBox->addItem(QString::fromStdString(name));
  }
  BaudRateComboBox = new QComboBox(PortGroupBox);
  BaudRateComboBox->setObjectName("BaudRateComboBox");
  BaudRateComboBox->setEditable(true);
  for (const char* rate : kBaudRates) BaudRateComboBox->addItem(QString::fromLatin1(rate));
  ParityComboBox = new QComboBox(PortGroupBox);
  ParityComboBox->setObjectName("ParityComboBox");
  // The row number is the stored Parity value: 0 for 8N1, 1 for 8O1, 2 for 8E1. Reordering the
  // rows would change the meaning of saved settings.
  ParityComboBox->addItems({"8N1", "8O1", "8E1"});
  auto* portLayout = new QFormLayout(PortGroupBox);
  // Named in their own right: on Linux a list's name is otherwise its current text.
  PortComboBox->setAccessibleName(QStringLiteral("Порт"));
  BaudRateComboBox->setAccessibleName(QStringLiteral("Скорость"));
  portLayout->addRow(QStringLiteral("Порт"), PortComboBox);
  portLayout->addRow(QStringLiteral("Скорость"), BaudRateComboBox);
  portLayout->addRow(QStringLiteral("Четность"), ParityComboBox);

  OKVGroupBox = new QGroupBox(QStringLiteral("Регистратор"), this);
  OKVGroupBox->setObjectName("OKVGroupBox");
  BlockSizeSpinEdit = new TSpinEdit(OKVGroupBox);
  BlockSizeSpinEdit->setObjectName("BlockSizeSpinEdit");
  BlockSizeSpinEdit->setRange(kMinBlockSize, kMaxBlockSize);
  AbonentSpinEdit = new TSpinEdit(OKVGroupBox);
  AbonentSpinEdit->setObjectName("AbonentSpinEdit");
  AbonentSpinEdit->setRange(0, 255);
  AbonentSpinEdit->setValue(255);
  TimeOutSpinEdit = new TSpinEdit(OKVGroupBox);
  TimeOutSpinEdit->setObjectName("TimeOutSpinEdit");
  TimeOutSpinEdit->setRange(0, 255);
  PasswordEdit = new QLineEdit(OKVGroupBox);
  PasswordEdit->setObjectName("PasswordEdit");
  // The longest accepted password; the lengths in between are refused by
  // CheckControllerPasswordText.
  PasswordEdit->setMaxLength(14);
  PasswordEdit->setEchoMode(QLineEdit::Password);
  // Key presses and the loss of focus pass through eventFilter before the box sees them.
  PasswordEdit->installEventFilter(this);
  ProtocolComboBox = new QComboBox(OKVGroupBox);
  ProtocolComboBox->setObjectName("ProtocolComboBox");
  // Here too the row number is what is stored: 0 for ASCII, 1 for BIN.
  ProtocolComboBox->addItems({"ASCII", "BIN"});
  auto* okvLayout = new QFormLayout(OKVGroupBox);
  okvLayout->addRow(QStringLiteral("Размер блока"), BlockSizeSpinEdit);
  okvLayout->addRow(QStringLiteral("Абонент"), AbonentSpinEdit);
  okvLayout->addRow(QStringLiteral("Таймаут, с"), TimeOutSpinEdit);
  okvLayout->addRow(QStringLiteral("Пароль (HEX)"), PasswordEdit);
  okvLayout->addRow(QStringLiteral("Протокол"), ProtocolComboBox);

  ModemGroupBox = new QGroupBox(QStringLiteral("Модем"), this);
  ModemGroupBox->setObjectName("ModemGroupBox");
  CheckBoxDTR = new QCheckBox(QStringLiteral("использовать DTR"), ModemGroupBox);
  CheckBoxDTR->setObjectName("CheckBoxDTR");
  CheckBoxDTR->setToolTip(QStringLiteral("Использовать DTR для разрыва соединения"));
  CDCheckBox = new QCheckBox(QStringLiteral("использовать CD"), ModemGroupBox);
  CDCheckBox->setObjectName("CDCheckBox");
  CDCheckBox->setToolTip(QStringLiteral("Использовать CD для определения состояния модема"));
  auto* modemLayout = new QVBoxLayout(ModemGroupBox);
  modemLayout->addWidget(CheckBoxDTR);
  modemLayout->addWidget(CDCheckBox);

  SocketGB = new QGroupBox(QStringLiteral("Сокет"), this);
  SocketGB->setObjectName("SocketGB");
  auto* addressLabel = new QLabel(QStringLiteral("адрес (имя DNS), порт 5000"), SocketGB);
  SocketAddressCB = new QComboBox(SocketGB);
  SocketAddressCB->setObjectName("SocketAddressCB");
  SocketAddressCB->setEditable(true);
  SocketAddressCB->setMaxVisibleItems(kMaxHosts);
  // Enter would otherwise add the typed text to the list, and StoreTo joins the list into the
  // history. New addresses get there through AddToHosts alone.
  SocketAddressCB->setInsertPolicy(QComboBox::NoInsert);
  SocketAddressCB->setMinimumContentsLength(24);
  addressLabel->setBuddy(SocketAddressCB);
  SocketAddressCB->setAccessibleName(addressLabel->text());
  // The text typed into a list is a field of its own to a screen reader:
  // it takes the list's name.
  for (QComboBox* typed : {PortComboBox, BaudRateComboBox, SocketAddressCB})
    typed->lineEdit()->setAccessibleName(typed->accessibleName());
  // The field takes a host with its port after a colon; the hint that says
  // so is read whole (its edit line keeps 2 px beside the text on either side).
  const QString hint = QStringLiteral("адрес:порт, например 192.168.0.10:5000");
  SocketAddressCB->lineEdit()->setPlaceholderText(hint);
  // The text width alone is not the width of the box: the style adds its frame and the drop-down
  // arrow, so it is asked for the whole size of an editable box around the hint.
  QStyleOptionComboBox fieldOption;
  fieldOption.initFrom(SocketAddressCB);
  fieldOption.editable = true;
  const QSize hintSize(SocketAddressCB->fontMetrics().horizontalAdvance(hint) + 4, SocketAddressCB->fontMetrics().height());
  SocketAddressCB->setMinimumWidth(
      SocketAddressCB->style()->sizeFromContents(QStyle::CT_ComboBox, &fieldOption, hintSize, SocketAddressCB).width());
  SocketPwdLE = new QLineEdit(SocketGB);
  SocketPwdLE->setObjectName("SocketPwdLE");
  SocketPwdLE->setEchoMode(QLineEdit::Password);
  UseProxyCB = new QCheckBox(QStringLiteral("через прокси"), SocketGB);
  UseProxyCB->setObjectName("UseProxyCB");
  auto* socketLayout = new QGridLayout(SocketGB);
  socketLayout->addWidget(addressLabel, 0, 0, 1, 2);
  socketLayout->addWidget(SocketAddressCB, 1, 0, 1, 2);
  auto* passwordLabel = new QLabel(QStringLiteral("пароль"), SocketGB);
  passwordLabel->setBuddy(SocketPwdLE);
  socketLayout->addWidget(passwordLabel, 2, 0);
  socketLayout->addWidget(SocketPwdLE, 2, 1);
  socketLayout->addWidget(UseProxyCB, 3, 0, 1, 2);

  PortActivityCB = new QCheckBox(QStringLiteral("порт активен"), this);
  PortActivityCB->setObjectName("PortActivityCB");

  Button1 = new QPushButton(QStringLiteral("Подтвердить"), this);
  Button1->setObjectName("Button1");
  Button1->setDefault(true);
  Button2 = new QPushButton(QStringLiteral("Отменить"), this);
  Button2->setObjectName("Button2");
  Button2->hide();
  Button3 = new QPushButton(QStringLiteral("Проверить связь"), this);
  Button3->setObjectName("Button3");
  Button3->setToolTip(QStringLiteral("Чтение версии регистратора"));
  Button3->hide();

  auto* grid = new QGridLayout;
  // The groups overlap in rows so that the columns can break at different heights: on the left the
  // port takes row 0 and the socket rows 1 and 2, on the right the controller takes rows 0 and 1
  // and the modem row 2.
  grid->addWidget(PortGroupBox, 0, 0);
  grid->addWidget(OKVGroupBox, 0, 1, 2, 1);
  grid->addWidget(SocketGB, 1, 0, 2, 1);
  grid->addWidget(ModemGroupBox, 2, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(PortActivityCB);
  buttons->addStretch(1);
  buttons->addWidget(Button3);
  buttons->addWidget(Button1);
  buttons->addWidget(Button2);
  auto* main = new QVBoxLayout(this);
  main->addWidget(ChannelTypeRG);
  main->addLayout(grid);
  main->addLayout(buttons);

  // A name and an address are one line: a pasted line break shows as a
  // blank, and "Подтвердить" then says what is wrong with the address.
  KeepOneLine(*PortComboBox->lineEdit());
  KeepOneLine(*SocketAddressCB->lineEdit());

  // Tab goes as the dialog reads: the left column (the port, then the
  // socket), then the right one (the controller, then the modem).
  const QWidget* const order[] = {ChannelSerial,  ChannelSocket,     PortComboBox,    BaudRateComboBox, ParityComboBox,
                                  SocketAddressCB, SocketPwdLE,      UseProxyCB,      BlockSizeSpinEdit, AbonentSpinEdit,
                                  TimeOutSpinEdit, PasswordEdit,     ProtocolComboBox, CheckBoxDTR,      CDCheckBox,
                                  PortActivityCB,  Button3,          Button1,         Button2};
  // Qt takes the order a pair at a time, putting the second widget after the first, so the calls
  // must run from the head of the list to its end for the chain to hold.
  for (size_t i = 1; i < std::size(order); ++i)
    setTabOrder(const_cast<QWidget*>(order[i - 1]), const_cast<QWidget*>(order[i]));

  // One button is enough to watch: as the pair is exclusive, any change of channel toggles this
  // one as well.
  connect(ChannelSerial, &QRadioButton::toggled, this, [this] { EnableChannelGroups(); });
  connect(PortActivityCB, &QCheckBox::toggled, this, [this](bool on) { portActive_ = on; });
  // Choosing or typing a port ticks the activity box, which updates portActive_ through the
  // connection above. Both signals come from the user's actions only, so LoadFrom can set the port
  // text without ticking it.
  connect(PortComboBox, &QComboBox::activated, this, [this] { PortActivityCB->setChecked(true); });
  connect(PortComboBox->lineEdit(), &QLineEdit::textEdited, this, [this] { PortActivityCB->setChecked(true); });
  connect(Button1, &QPushButton::clicked, this, &TPortConfigForm::accept);
  connect(Button2, &QPushButton::clicked, this, &TPortConfigForm::reject);
  // No toggled signal has reached the handler yet, so the first state is set by hand.
  EnableChannelGroups();
  AskBeforeFieldsDrop(*this);
}

// Brings both groups in line with the channel buttons. It runs on a change of channel and after
// loading, and can be repeated freely, since it works from the buttons alone.
void TPortConfigForm::EnableChannelGroups() {
  const bool serial = !ChannelSocket->isChecked();
  EnableGroupControls(PortGroupBox, serial);
  EnableGroupControls(SocketGB, !serial);
  // Must come after the socket group is set, which has just enabled this box with the rest.
  // Disabled, it still shows the loaded value, and StoreTo writes that value back.
  if (!expertMode_) UseProxyCB->setEnabled(false);
}

// Fills every box from Config, whichever channel is chosen. Spin boxes hold values to their range,
// so a time-out of 300 shows as 255.
void TPortConfigForm::LoadFrom(bool PortActive, const TConfig& Config) {
  // An unknown protocol number leaves no row selected, and StoreTo then keeps the setting as it
  // was.
  ProtocolComboBox->setCurrentIndex(Config.Okv2Protocol == 0 || Config.Okv2Protocol == 1 ? Config.Okv2Protocol : -1);
  AbonentSpinEdit->setValue(Config.Abonent);
  TimeOutSpinEdit->setValue(Config.TimeOut);
  BlockSizeSpinEdit->setValue(Config.BlockSize);
  PasswordEdit->setText(QString::fromStdString(Config.OkvPassword));
  CheckBoxDTR->setChecked(Config.UseDTR);
  CDCheckBox->setChecked(Config.UseCD);
  SocketPwdLE->setText(QString::fromStdString(Config.SocketPwd));
  (Config.PortType != 0 ? ChannelSocket : ChannelSerial)->setChecked(true);
  // Needed although toggled is connected: when the wanted button is already checked, no signal
  // comes.
  EnableChannelGroups();
  // The shipped default is a Windows name: where the machine lists its own
  // ports, the first of them is offered instead.
  const bool shippedDefault = Config.Port == TConfig().Port;
  // Set as text and not by row, so a saved name the machine does not list at the moment still
  // shows and is stored again.
  PortComboBox->setEditText(shippedDefault && PortComboBox->count() > 0 ? PortComboBox->itemText(0)
                                                                         : QString::fromStdString(Config.Port));
  BaudRateComboBox->setEditText(QString::number(Config.Speed));
  // With three rows, 0 to 2 select a row; a 3 gives -1, which StoreTo takes as "leave alone".
  ParityComboBox->setCurrentIndex(Config.Parity < ParityComboBox->count() ? Config.Parity : -1);
  PortActivityCB->setChecked(PortActive);
  // Set directly as well, since the box sends no signal when its state does not change.
  portActive_ = PortActive;
  SocketAddressCB->clear();
  for (const std::string& host : SplitHosts(Config.Hosts)) SocketAddressCB->addItem(QString::fromStdString(host));
  // Must follow the filling of the list: the first item added to an empty list becomes current and
  // puts its own text into the field.
  SocketAddressCB->setEditText(QString::fromStdString(Config.SocketAddr));
  UseProxyCB->setChecked(Config.UseProxy);
}

// The speed is parsed before anything is written, which is what leaves Config whole on failure.
// Disabled boxes are read like the others, so the settings of the channel not in use survive.
bool TPortConfigForm::StoreTo(TConfig& Config) {
  int32_t speed = 0;
  const QString speedText = BaudRateComboBox->currentText().trimmed();
  if (!ParseSpeed(speedText, speed)) {
    UserInterface().MessageBox("'" + speedText.toStdString() + "' не является целым числом", "Ошибка",
                               mb::Ok | mb::IconError);
    return false;
  }
  Config.PortType = ChannelSocket->isChecked() ? 1 : 0;
  if (ProtocolComboBox->currentIndex() >= 0) Config.Okv2Protocol = ProtocolComboBox->currentIndex();
  Config.Abonent = AbonentSpinEdit->value();
  // The box is limited to 0..255, so the narrowing loses nothing.
  Config.TimeOut = static_cast<uint16_t>(TimeOutSpinEdit->value());
  Config.BlockSize = BlockSizeSpinEdit->value();
  Config.OkvPassword = PasswordEdit->text().toStdString();
  Config.UseDTR = CheckBoxDTR->isChecked();
  Config.UseCD = CDCheckBox->isChecked();
  Config.SocketPwd = SocketPwdLE->text().toStdString();
  Config.Port = PortComboBox->currentText().trimmed().toStdString();
  Config.Speed = speed;
  // A frame the list does not offer (mark or space from the file) stays as it was.
  if (ParityComboBox->currentIndex() >= 0) Config.Parity = static_cast<uint8_t>(ParityComboBox->currentIndex());
  Config.SocketAddr = SocketAddressCB->currentText().trimmed().toStdString();
  std::string hosts;
  // The list still holds the history as loaded. Joined with commas again, it goes to AddToHosts,
  // which moves the current address to the front; an empty address leaves the order alone.
  for (int i = 0; i < SocketAddressCB->count(); ++i) {
    if (i > 0) hosts += ',';
    hosts += SocketAddressCB->itemText(i).toStdString();
  }
  Config.Hosts = AddToHosts(hosts, Config.SocketAddr);
  Config.UseProxy = UseProxyCB->isChecked();
  Config.PortActive = PortActivityCB->isChecked();
  return true;
}

// Called by accept and, after the focus has left the box, by the check eventFilter queues. The
// text is read anew on each call.
bool TPortConfigForm::PasswordEditExit() {
  const int problem = CheckControllerPasswordText(PasswordEdit->text());
  if (problem == 0) return true;
  // Up until the focus is back in the box: the focus changes caused by the message must not make
  // eventFilter start a second check.
  checkingPassword_ = true;
  UserInterface().MessageBox(problem == 1 ? "Пароль содержит недопустимые символы"
                                          : "Длина пароля должна быть 6 или 14 знаков",
                             "Ошибка", mb::Ok | mb::IconError);
  activateWindow();
  PasswordEdit->setFocus(Qt::OtherFocusReason);
  // After a bad character the whole entry is selected, so typing replaces it; after a wrong length
  // the caret goes to the end, so digits can be added.
  if (problem == 1)
    PasswordEdit->selectAll();
  else
    PasswordEdit->end(false);
  checkingPassword_ = false;
  return false;
}

// Both fields are checked whichever channel is chosen, since StoreTo stores both. The first
// refusal ends the loop, so one message is shown at a time.
bool TPortConfigForm::TextFieldsExit() {
  struct TField {
    const char* Key;
    const char* Caption;
    QComboBox* Box;
  };
  const TField fields[] = {{"Port", "Порт", PortComboBox}, {"SocketAddr", "Адрес сокета", SocketAddressCB}};
  for (const TField& f : fields) {
    // Trimmed just as StoreTo trims it, so the text checked is the text stored.
    const std::string text = f.Box->currentText().trimmed().toStdString();
    const std::string problem = SettingTextProblem(f.Key, text);
    if (problem.empty()) continue;
    // Kept, it would go into the settings and the address history, and
    // every later save of the settings would fail on it.
    std::string message = std::string(f.Caption) + " «" + PlainLine(text) + "» не принят: " + problem + ".";
    if (f.Box == SocketAddressCB)
      message += "\rАдрес пишется одним словом: имя или IP-адрес, двоеточие и порт, например 192.168.0.10:5000.";
    UserInterface().MessageBox(message, "Ошибка", mb::Ok | mb::IconError);
    activateWindow();
    f.Box->setFocus(Qt::OtherFocusReason);
    f.Box->lineEdit()->selectAll();
    return false;
  }
  return true;
}

// The password comes first, and a refusal there skips the other check, so two messages never
// follow each other. The speed is not checked here but in StoreTo.
void TPortConfigForm::accept() {
  if (!PasswordEditExit() || !TextFieldsExit()) return;
  QDialog::accept();
}

// True means the key is swallowed, false that it goes on to the box.
bool TPortConfigForm::PasswordEditKeyPress(QKeyEvent* event) {
  // These keys are let through first because several carry a control character as their text,
  // which the digit test below would refuse; Enter, Esc and Tab would then no longer reach the
  // dialog.
  switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Delete:
      return false;
    default:
      break;
  }
  const QString text = event->text();
  if (event->key() != Qt::Key_Backspace && text.isEmpty()) return false;  // caret keys and the like
  // So "a" goes on to the box, while "g" beeps and is dropped.
  if (text.size() == 1 && IsHexDigit(text[0])) return false;
  QApplication::beep();
  return true;
}

// Filters the keys of the password box and checks its entry when the focus leaves. The loss of
// focus itself is never swallowed, only followed by a queued check.
bool TPortConfigForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == PasswordEdit) {
    if (event->type() == QEvent::KeyPress) return PasswordEditKeyPress(static_cast<QKeyEvent*>(event));
    if (event->type() == QEvent::FocusOut && !checkingPassword_) {
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      // Only a move to another control of the dialog leaves the box.
      if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && isVisible() &&
          !isHidden()) {
        // Refused once the focus has moved, so the box's own focus handling
        // cannot undo the selection it gets back.
        if (CheckControllerPasswordText(PasswordEdit->text()) != 0)
          QTimer::singleShot(0, this, [this] {
            // Things may have changed since this was queued: the dialog may be closed, a message
            // may be showing already, or the focus may be back in the box. In those cases nothing
            // is shown.
            if (isVisible() && !checkingPassword_ && !PasswordEdit->hasFocus()) PasswordEditExit();
          });
      }
    }
  }
  return QDialog::eventFilter(watched, event);
}

// Works on a copy, so a cancelled dialog or a refused speed leaves the program's settings, the
// file and the port untouched.
bool EditPortSettings(TAppContext& Context, TSocketPort& Port, TModem* Modem, TOkv33042LKX* Controller,
                      QWidget* Owner, const std::function<void()>& Refresh, bool ActiveFromSettings) {
  // One dialog at a time edits the settings: asked again (the terminal's
  // "Порт" beside the main window's), the one open comes forward.
  for (QWidget* w : QApplication::topLevelWidgets())
    if (qobject_cast<TPortConfigForm*>(w) != nullptr && w->isVisible()) {
      // This can happen because exec below runs an event loop of its own, in which a second
      // request arrives while the first call still waits. The second call changes nothing; the
      // first goes on.
      w->raise();
      w->activateWindow();
      return false;
    }
  TPortConfigForm form(Owner, Context.ExpertMode);
  // Over the window that asks for it (the terminal's "Порт"), owned by the main window.
  StandOver(form, OpeningWindow(Owner));
  form.LoadFrom(ActiveFromSettings ? Context.AppConfig.PortActive : Port.Active(), Context.AppConfig);
  if (form.exec() != QDialog::Accepted) return false;
  // Copied after the dialog closes, so settings without a box here keep the values they have at
  // that moment.
  TConfig next = Context.AppConfig;
  if (!form.StoreTo(next)) return false;
  // The new settings must be in place first, as the reconfiguring below reads them from Context.
  // It goes ahead without looking at how the save went.
  Context.AppConfig = next;
  Context.SaveSettingsOrTell();
  ReconfigurePort(Context.AppConfig, form.PortActive(), Port, Modem, Controller);
  // Refresh may be empty, as it is by default, and calling an empty std::function throws.
  if (Refresh) Refresh();
  return true;
}
