/*
 * Edits the recorder's own parameters held in a configuration image. Init loads the image into
 * work_, fills the controls from it and snapshots the result, so that dropped edits can be
 * noticed. Values() goes the other way, laying the controls over a copy of work_, and
 * OKButtonClick hands that to StoreOkvConfig together with the parsed network number. Memory
 * detection changes work_ and the labels, so its sizes reach the image by the same path.
 * EditControllerParameters keeps one dialog per main window and must call Init before exec; the
 * commands and the wizard step installed at the end go through it.
 */
#include "scheme/ui/okv_config_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "app/ui/spin_edit.h"
#include "controller/route_description.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lk.h"
#include "editions/okv33042_lk_service.h"
#include "editions/okv33042_lkx.h"

namespace {

const QString kAutosizeHint = QStringLiteral("Автоопределение размеров памяти регистратора");
// The LKX image has no gateway word: its read gives these values whatever is typed.
const QString kGateNotStoredText = QStringLiteral("в образе LKX не хранятся");
const QString kGateNotStoredHint =
    QStringLiteral("Таймаут и повторы шлюза в образе LKX не хранятся: при чтении образа это 800 мс и 3 повтора");
const QString kAutosizeOffHint =
    QStringLiteral("Автоопределение размеров памяти регистратора\nосуществляеся в технологическом режиме");

// Restores the cursor however the detection ends.
struct TWaitCursor {
  // Qt stacks override cursors, so this push needs exactly one matching restore, which the
  // destructor gives.
  TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
  ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
  // A copy would restore a second time and pop a cursor that someone else had set.
  TWaitCursor(const TWaitCursor&) = delete;
  TWaitCursor& operator=(const TWaitCursor&) = delete;
};

QComboBox* Combo(QWidget* Parent, const char* Name, const QStringList& Items) {
  auto* c = new QComboBox(Parent);
  c->setObjectName(QString::fromLatin1(Name));
  c->addItems(Items);
  return c;
}

// Item i of the list stands for kRouteRates[From + i]; with From = 2, item 0 is kRouteRates[2].
QStringList Speeds(int From) {
  QStringList list;
  for (size_t k = static_cast<size_t>(From); k < kRouteRates.size(); ++k) list << QString::number(kRouteRates[k]);
  return list;
}

// A group of one channel's speed, protocol and frame-format lists.
QGroupBox* ChannelGroup(QWidget* Parent, const QString& Title, QComboBox* Speed, QComboBox* Proto, QComboBox* Parity) {
  auto* box = new QGroupBox(Title, Parent);
  // The gateway group later adds rows by casting its layout to QFormLayout, so the layout type
  // made here has to stay the same.
  auto* grid = new QFormLayout(box);
  grid->addRow(QStringLiteral("скорость (бод)"), Speed);
  grid->addRow(QStringLiteral("протокол"), Proto);
  grid->addRow(QStringLiteral("паритет"), Parity);
  return box;
}

// The entries are list positions, not rates or names. A list with nothing selected gives -1, which
// is passed on for speed and format but becomes 0 for the protocol.
TOkvChannelEntries Entries(const QComboBox* Speed, const QComboBox* Proto, const QComboBox* Parity) {
  return {Speed->currentIndex(), std::max(Proto->currentIndex(), 0), Parity->currentIndex()};
}

void Show(const TOkvChannelEntries& E, QComboBox* Speed, QComboBox* Proto, QComboBox* Parity) {
  // A stored speed beyond the list leaves it blank: with 6 items, index 6 selects -1, and Entries
  // then reads -1 back.
  Speed->setCurrentIndex(E.Speed < Speed->count() ? E.Speed : -1);
  Proto->setCurrentIndex(E.Protocol);
  Parity->setCurrentIndex(E.Format);
}

}  // namespace

// Builds the controls once, with no image bound; until Init sets image_, OKButtonClick does
// nothing and the check for edits finds none.
TOkvConfigForm::TOkvConfigForm(TOkv33042LK& Device, QWidget* Parent) : QDialog(Parent), device_(Device) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  // "Подтвердить" confirms; nothing else keeps the parameters' edits.
  AskBeforeEscapeDrops(*this, [this] { return image_ != nullptr && (Values() != opened_ || NetEdit->text() != openedNet_); });
  ReturnConfirmsTheFieldOnly(*this);
  // EditControllerParameters looks the dialog up by this name; if the two differed, a new dialog
  // would be made at each call.
  setObjectName(QStringLiteral("OkvConfigForm"));
  setWindowTitle(QStringLiteral("Параметры регистратора"));
  // Replaceable from outside, since the member is public; EditKeyPress accepts an empty one.
  Beep = [] { QApplication::beep(); };
  auto* root = new QVBoxLayout(this);

  auto* top = new QHBoxLayout;
  auto* ids = new QFormLayout;
  SerialEdit = new QLineEdit(this);
  SerialEdit->setObjectName(QStringLiteral("SerialEdit"));
  SerialEdit->setReadOnly(true);
  NetEdit = new QLineEdit(this);
  NetEdit->setObjectName(QStringLiteral("NetEdit"));
  // Lets eventFilter see the key presses before the field does. Pasted text does not come as
  // printable keys, so the number is checked again on confirming.
  NetEdit->installEventFilter(this);
  SerialEdit->setMaximumWidth(120);
  NetEdit->setMaximumWidth(120);
  // Three characters hold 255 but also 999, so the range is left to ParseNetNumber in
  // OKButtonClick.
  NetEdit->setMaxLength(3);
  ids->addRow(QStringLiteral("Серийный номер"), SerialEdit);
  ids->addRow(QStringLiteral("Сетевой номер"), NetEdit);
  auto* idsColumn = new QVBoxLayout;
  idsColumn->addLayout(ids);
  idsColumn->addStretch(1);
  top->addLayout(idsColumn, 1);

  auto* memory = new QGroupBox(QStringLiteral("Ресурсы памяти (кБ)"), this);
  auto* memoryGrid = new QGridLayout(memory);
  const auto sizeLabel = [memory](const char* Name) {
    auto* l = new QLabel(memory);
    l->setObjectName(QString::fromLatin1(Name));
    l->setMinimumWidth(50);
    return l;
  };
  RamSizeLabel = sizeLabel("RamSizeLabel");
  FlashSizeLabel = sizeLabel("FlashSizeLabel");
  EPROMSizeLabel = sizeLabel("EPROMSizeLabel");
  memoryGrid->addWidget(new QLabel(QStringLiteral("RAM"), memory), 0, 0);
  memoryGrid->addWidget(RamSizeLabel, 0, 1);
  memoryGrid->addWidget(new QLabel(QStringLiteral("Flash"), memory), 1, 0);
  memoryGrid->addWidget(FlashSizeLabel, 1, 1);
  memoryGrid->addWidget(new QLabel(QStringLiteral("EPROM"), memory), 2, 0);
  memoryGrid->addWidget(EPROMSizeLabel, 2, 1);
  MemoryAutosizeButton = new QPushButton(QStringLiteral("Автоопределение"), memory);
  MemoryAutosizeButton->setObjectName(QStringLiteral("MemoryAutosizeButton"));
  memoryGrid->addWidget(MemoryAutosizeButton, 3, 0, 1, 2);
  connect(MemoryAutosizeButton, &QPushButton::clicked, this, &TOkvConfigForm::MemoryAutosizeButtonClick);
  top->addWidget(memory);
  root->addLayout(top);

  // The positions in these two lists are what Entries and Show exchange with the configuration, so
  // reordering the items changes the meaning of stored values.
  const QStringList protocols = {QStringLiteral("ASCII"), QStringLiteral("BIN")};
  const QStringList formats = {QStringLiteral("8N1"), QStringLiteral("8O1"), QStringLiteral("8E1")};
  BaudRateComboBox = Combo(this, "BaudRateComboBox", Speeds(0));
  ProtoComboBox = Combo(this, "ProtoComboBox", protocols);
  ParityComboBox = Combo(this, "ParityComboBox", formats);
  // This list leaves out the first two rates, so its positions are shifted by two against the
  // other channels: position 0 here is the rate at position 2 there. Code that turns the
  // additional channel's entry into a rate has to count the same shift.
  BaudRateComboBox1 = Combo(this, "BaudRateComboBox1", Speeds(2));
  ProtoComboBox1 = Combo(this, "ProtoComboBox1", protocols);
  ParityComboBox1 = Combo(this, "ParityComboBox1", formats);
  BaudRateComboBox2 = Combo(this, "BaudRateComboBox2", Speeds(0));
  ProtoComboBox2 = Combo(this, "ProtoComboBox2", protocols);
  ParityComboBox2 = Combo(this, "ParityComboBox2", formats);
  auto* channels = new QHBoxLayout;
  channels->addWidget(
      ChannelGroup(this, QStringLiteral("Основной канал"), BaudRateComboBox, ProtoComboBox, ParityComboBox));
  channels->addWidget(ChannelGroup(this, QStringLiteral("Дополнительный канал"), BaudRateComboBox1, ProtoComboBox1,
                                   ParityComboBox1));
  QGroupBox* gate =
      ChannelGroup(this, QStringLiteral("Настройки шлюза"), BaudRateComboBox2, ProtoComboBox2, ParityComboBox2);
  gate->setObjectName(QStringLiteral("VarnokGroupBox"));
  GateTimeoutSpinEdit = new TSpinEdit(gate);
  GateTimeoutSpinEdit->setObjectName(QStringLiteral("GateTimeoutSpinEdit"));
  // The member is declared as a plain QSpinBox for the header's sake of types, while SetKeptValues
  // belongs to TSpinEdit; the cast holds because the object was made as one just above.
  static_cast<TSpinEdit*>(GateTimeoutSpinEdit)->SetKeptValues(GateTimeoutSteps().Within(kGateTimeoutMin, kGateTimeoutMax));
  GateTimeoutSpinEdit->setValue(kGateTimeoutMin);
  GateRetriesSpinEdit = new TSpinEdit(gate);
  GateRetriesSpinEdit->setObjectName(QStringLiteral("GateRetriesSpinEdit"));
  GateRetriesSpinEdit->setRange(1, kGateRetriesMax);
  GateRetriesSpinEdit->setValue(3);
  // The unchecked cast relies on ChannelGroup giving the box a QFormLayout.
  static_cast<QFormLayout*>(gate->layout())->addRow(QStringLiteral("таймаут (мс)"), GateTimeoutSpinEdit);
  static_cast<QFormLayout*>(gate->layout())->addRow(QStringLiteral("повторы"), GateRetriesSpinEdit);
  GateNotStoredLabel = new QLabel(kGateNotStoredText, gate);
  GateNotStoredLabel->setObjectName(QStringLiteral("GateNotStoredLabel"));
  GateNotStoredLabel->setToolTip(kGateNotStoredHint);
  GateNotStoredLabel->hide();
  static_cast<QFormLayout*>(gate->layout())->addRow(GateNotStoredLabel);
  channels->addWidget(gate);
  root->addLayout(channels);

  auto* work = new QFormLayout;
  WatchDogSpinEdit = new TSpinEdit(this);
  WatchDogSpinEdit->setObjectName(QStringLiteral("WatchDogSpinEdit"));
  WatchDogSpinEdit->setRange(kWatchdogMinSeconds, kWatchdogMaxSeconds);
  WatchDogSpinEdit->setValue(kWatchdogDefaultSeconds);
  // The limits are typed out in the text, so a change to the range constants needs a change here
  // too.
  WatchDogSpinEdit->setToolTip(QStringLiteral("от 51 до 3270 секунд"));
  WatchDogSpinEdit->setMaximumWidth(100);
  work->addRow(QStringLiteral("Максимальное время выполнения процедур (сек)"), WatchDogSpinEdit);
  ComplexCommandPauseSE = new TSpinEdit(this);
  ComplexCommandPauseSE->setObjectName(QStringLiteral("ComplexCommandPauseSE"));
  // The controller keeps the pause in one byte.
  ComplexCommandPauseSE->setRange(0, kComplexCommandPauseMax);
  ComplexCommandPauseSE->setMaximumWidth(100);
  work->addRow(QStringLiteral("Пауза группированных команд (мс)"), ComplexCommandPauseSE);
  DailyRebootCB = new QCheckBox(QStringLiteral("Ежесуточный рестарт (до v ХХ.16S)"), this);
  DailyRebootCB->setObjectName(QStringLiteral("DailyRebootCB"));
  work->addRow(DailyRebootCB);
  root->addLayout(work);

  auto* commands = new QHBoxLayout;
  const auto commandButton = [this, commands](const QString& Text, const char* Name, const QString& Hint) {
    auto* b = new QPushButton(Text, this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Hint);
    // Push buttons in a dialog are auto-default in Qt and could be pressed by Return; these start
    // other commands.
    b->setAutoDefault(false);
    b->setEnabled(false);  // until bound to the main window's command
    commands->addWidget(b);
    return b;
  };
  PASButton = commandButton(QStringLiteral("ПАС"), "PASButton", QStringLiteral("Показать диалог с параметрами адаптеров"));
  SenderButton = commandButton(QStringLiteral("Рассылка"), "SenderButton", QStringLiteral("Настройка рассылки"));
  SummerWinterButton = commandButton(QStringLiteral("Летнее/зимнее время"), "SummerWinterButton", QString());
  ModemInitButton = commandButton(QStringLiteral("Настройка инициализации модема"), "ModemInitButton", QString());
  commands->addStretch(1);
  OKButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  connect(OKButton, &QPushButton::clicked, this, &TOkvConfigForm::OKButtonClick);
  commands->addWidget(OKButton);
  root->addLayout(commands);
}

// Without a button or a command nothing is connected, and a button made by the constructor stays
// disabled. Call it once per button: a second call would connect again, and one click would
// trigger the command twice.
void TOkvConfigForm::BindCommand(QPushButton* Button, QAction* Command) {
  if (Button == nullptr || Command == nullptr) return;
  Button->setEnabled(Command->isEnabled());
  connect(Button, &QPushButton::clicked, Command, &QAction::trigger);
  // With the button as context, the connection ends when either the button or the command is
  // destroyed.
  connect(Command, &QAction::changed, Button, [Button, Command] { Button->setEnabled(Command->isEnabled()); });
}

// Keeps a pointer to Image, which must therefore live until the dialog has closed. The dialog is
// reused, so every control is set afresh here and nothing carries over from the previous image.
void TOkvConfigForm::Init(TOkv33042LKEprom& Image) {
  image_ = &Image;
  work_ = LoadOkvConfig(Image);
  SerialEdit->setText(QString::number(work_.SerialNumber));
  NetEdit->setText(QString::number(work_.NetAddress));
  ShowSizes();
  Show(work_.Main, BaudRateComboBox, ProtoComboBox, ParityComboBox);
  Show(work_.Additional, BaudRateComboBox1, ProtoComboBox1, ParityComboBox1);
  Show(work_.Gateway, BaudRateComboBox2, ProtoComboBox2, ParityComboBox2);
  // Without a place in the image for the two values, the edits are disabled and explain why in
  // their hint.
  for (QSpinBox* edit : {GateTimeoutSpinEdit, GateRetriesSpinEdit}) {
    edit->setEnabled(work_.GatewayStored);
    edit->setToolTip(work_.GatewayStored ? QString() : kGateNotStoredHint);
  }
  // The text is for a stored value that the edit cannot offer; Values() later asks StoredUntouched
  // whether such a value was left alone.
  ShowStored(*GateTimeoutSpinEdit, work_.GateTimeout, QString::number(work_.GateTimeout) + QStringLiteral(" мс"));
  ShowStored(*GateRetriesSpinEdit, work_.GateRetries, QString::number(work_.GateRetries));
  GateNotStoredLabel->setVisible(!work_.GatewayStored);
  const bool technological = device_.WorkMode == 1;
  MemoryAutosizeButton->setEnabled(technological);
  MemoryAutosizeButton->setToolTip(technological ? kAutosizeHint : kAutosizeOffHint);
  // 0 is no watchdog set, shown as 60 s to be written so; any other value
  // is the image's, kept when it is no whole number of seconds the edit offers.
  const int period = Image.WatchdogPeriod;
  QLocale russian(QLocale::Russian);
  // Keeps thousands unbroken, so 3270 is not written with a space inside.
  russian.setNumberOptions(QLocale::OmitGroupSeparator);
  // The image counts the period in twentieths of a second: 1200 gives "60 с", while 1210 is 60.5
  // s, gives "60,50 с" and makes the last argument false.
  ShowStored(*WatchDogSpinEdit, work_.WatchdogSeconds,
             russian.toString(period / 20.0, 'f', period % 20 == 0 ? 0 : 2) + QStringLiteral(" с"),
             period == 0 || period % 20 == 0);
  DailyRebootCB->setChecked(work_.DailyRestart);
  ComplexCommandPauseSE->setValue(work_.ComplexCommandPause);
  // Taken last and read back from the controls, not from work_. A speed the list shows as blank is
  // thus -1 in the snapshot as well and does not count as an edit.
  opened_ = Values();
  openedNet_ = NetEdit->text();
}

void TOkvConfigForm::ShowSizes() {
  RamSizeLabel->setText(QString::number(work_.RamSizeKB));
  FlashSizeLabel->setText(QString::number(work_.FlashSizeKB));
  EPROMSizeLabel->setText(QString::number(work_.EpromSizeKB));
}

TOkvConfigValues TOkvConfigForm::Values() const {
  // Starting from work_ carries along what has no control to read, such as the serial number and
  // the memory sizes. The network address is still the loaded one; OKButtonClick replaces it.
  TOkvConfigValues v = work_;
  v.Main = Entries(BaudRateComboBox, ProtoComboBox, ParityComboBox);
  v.Additional = Entries(BaudRateComboBox1, ProtoComboBox1, ParityComboBox1);
  v.Gateway = Entries(BaudRateComboBox2, ProtoComboBox2, ParityComboBox2);
  // A stored value the edit could not show stays as the image holds it (-1).
  const auto value = [](const QSpinBox* Edit) { return StoredUntouched(*Edit) ? -1 : Edit->value(); };
  v.GateTimeout = value(GateTimeoutSpinEdit);
  v.GateRetries = value(GateRetriesSpinEdit);
  // An untouched odd period gives -1 here rather than the rounded seconds of the edit.
  v.WatchdogSeconds = value(WatchDogSpinEdit);
  v.DailyRestart = DailyRebootCB->isChecked();
  v.ComplexCommandPause = ComplexCommandPauseSE->value();
  return v;
}

// Returns true when the key is to be swallowed, false when the field should handle it.
bool TOkvConfigForm::EditKeyPress(QKeyEvent* Key) {
  const QString text = Key->text();
  if (Key->key() == Qt::Key_Backspace) return false;
  if (text.isEmpty() || !text.front().isPrint()) return false;  // arrows, Delete, Return, Tab
  // Shortcuts such as Ctrl+V pass through to the field.
  if (Key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
  const QChar c = text.front();
  // Compares with the Latin digits, so digits of other scripts are refused like letters.
  if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) return false;
  if (Beep) Beep();
  return true;
}

bool TOkvConfigForm::eventFilter(QObject* Watched, QEvent* Event) {
  // The type test has to precede the cast to QKeyEvent; returning true keeps the event from the
  // field.
  if (Watched == NetEdit && Event->type() == QEvent::KeyPress && EditKeyPress(static_cast<QKeyEvent*>(Event)))
    return true;
  return QDialog::eventFilter(Watched, Event);
}

void TOkvConfigForm::MemoryAutosizeButtonClick() {
  // While detecting_ is set, a second detection, confirming and closing are all refused, should
  // events be handled during the wait.
  if (detecting_) return;
  detecting_ = true;
  OKButton->setEnabled(false);
  MemoryAutosizeButton->setEnabled(false);
  TLKMemorySizes sizes;
  bool ok = false;
  {
    // The inner block ends the wait cursor before an error message can appear.
    TWaitCursor wait;
    ok = device_.DetectMemorySizes(sizes);
  }
  detecting_ = false;
  OKButton->setEnabled(true);
  // Reads the work mode again instead of simply enabling the button, as Init does when it fills
  // the dialog.
  MemoryAutosizeButton->setEnabled(device_.WorkMode == 1);
  // A failed detection leaves the sizes in work_ and on the labels as they were.
  if (!ok) {
    device_.ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
    return;
  }
  // The image itself is not touched yet: the new sizes are written with the other values on
  // confirming and are dropped if the dialog is cancelled.
  work_.RamSizeKB = sizes.Ram;
  work_.FlashSizeKB = sizes.Flash;
  work_.EpromSizeKB = sizes.Eprom;
  ShowSizes();
}

void TOkvConfigForm::OKButtonClick() {
  if (image_ == nullptr || detecting_) return;
  // Spaces around the number are accepted, so " 12" is parsed as "12"; the message below quotes
  // the text as typed.
  const std::optional<int> net = ParseNetNumber(NetEdit->text().trimmed().toStdString());
  if (!net) {
    UserInterface().MessageBox("'" + NetEdit->text().toStdString() + "' не является сетевым номером (0 - 255)",
                               "Ошибка", mb::Ok | mb::IconError);
    // The dialog stays open with nothing written, ready for the number to be corrected.
    NetEdit->setFocus();
    return;
  }
  TOkvConfigValues v = Values();
  v.NetAddress = *net;
  // Writes before accept(), so the image is already up to date when exec returns to the caller.
  StoreOkvConfig(v, *image_);
  accept();
}

// Escape and the close box both arrive here, as QDialog's close handling calls reject(); returning
// early leaves the dialog visible and the close is ignored.
void TOkvConfigForm::reject() {
  // The controller is being asked: the dialog closes once it has answered.
  if (detecting_) return;
  QDialog::reject();
}

// ----------------------------------------------------------------- commands

bool EditControllerParameters(TMainForm& Form, TOkv33042LKEprom& Image) {
  // The main window owns the dialog as a direct child, and its buttons are bound just once, when
  // it is made.
  auto* dialog = Form.findChild<TOkvConfigForm*>(QStringLiteral("OkvConfigForm"), Qt::FindDirectChildrenOnly);
  if (dialog == nullptr) {
    dialog = new TOkvConfigForm(Form.Okv33042LKX(), &Form);
    dialog->BindCommand(dialog->PASButton, Form.Action(QStringLiteral("PAASAction")));
    dialog->BindCommand(dialog->SenderButton, Form.Action(QStringLiteral("SenderAction")));
    dialog->BindCommand(dialog->SummerWinterButton, Form.Action(QStringLiteral("SummerWinterAction")));
    dialog->BindCommand(dialog->ModemInitButton, Form.Action(QStringLiteral("ModemSettingsAction")));
  }
  // Needed on each call, since the dialog found may still show another image or abandoned edits.
  dialog->Init(Image);
  return dialog->exec() == QDialog::Accepted;
}

void InstallOkvConfigCommands(TMainForm& Form, TAppContext& Context) {
  // Form and Context are captured by reference and have to outlive the installed commands.
  const auto run = [&Form, &Context] {
    TOkv33042LKX* device = Context.CurrentDevice() ? Context.CurrentDevice() : &Form.Okv33042LKX();
    if (device->Eprom() == nullptr) return;
    // The result is not looked at: analysis, indicators and device information are refreshed after
    // a cancel too.
    EditControllerParameters(Form, *device->Eprom());
    if (Form.AnalyseImage) Form.AnalyseImage(false);
    Form.UpdateImageIndicators();
    Form.RefreshDeviceInfo();
  };
  // Asks the main window's own device, while run prefers the context's current one; that is why
  // run tests for an image itself.
  const auto available = [&Form] { return Form.Okv33042LKX().Eprom() != nullptr; };
  Form.InstallCommand("MainPropsAction", run, available);
  Form.InstallCommand("OkvParameters", run, available);
  // The wizard step reports false both without an image and after a cancel, and refreshes the
  // device information only after confirming.
  Form.NavigatorSteps.EditControllerParameters = [&Form, &Context] {
    TOkv33042LKX* device = Context.CurrentDevice() ? Context.CurrentDevice() : &Form.Okv33042LKX();
    if (device->Eprom() == nullptr) return false;
    const bool ok = EditControllerParameters(Form, *device->Eprom());
    if (ok) Form.RefreshDeviceInfo();
    return ok;
  };
}
