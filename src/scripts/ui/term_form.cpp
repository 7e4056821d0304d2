/*
 * Runs a terminal window over a serial port. A typed line, read as ASCII or BIN, becomes bytes
 * that go either straight to the port or, with transit on, through the controller, whose reply is
 * shown beside the transit fields. Port traffic reaches the log through link_ as queued calls, so
 * widgets are touched on the window's own thread. Test frames, macros, log selections and
 * checksums end up in the input line, which is sent only on request. The constructor must create
 * the storage, build the widgets, restore the settings and attach the port in that order; the
 * destructor detaches the port first.
 */
#include "scripts/ui/term_form.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "adapters/meter_passwords.h"
#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/hex_view.h"
#include "app/ui/spin_edit.h"
#include "common/file_io.h"
#include "controller/failure_text.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "scripts/terminal_rules.h"

namespace {

// Both helpers convert through UTF-8, so Cyrillic text passes unchanged between the widgets and
// the std::string functions.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

constexpr const char* kSection = "TermForm";
// The item text is parsed back into a number for the transit command, while the settings keep only
// the index. Index 5 means "9600", so inserting or reordering entries changes what a stored choice
// selects.
const char* const kRates[16] = {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400",
                                "1200",   "600",   "300",   "150",   "110",   "100",  "75",   "50"};
// Parallel to kTestKinds: the menu position is the index into both, and Build and TestFrameClick
// use the literal 7. Adding an entry means changing both tables and both limits.
const char* const kTestItems[7] = {"Тест ОКВ",           "Тест Меркурий 200.02", "Тест Меркурий 230",
                                   "Тест ПСЧ",           "Тест СЭТ-4ТМ (CS)",    "Тест СЭТ-4ТМ (CRC)",
                                   "Тест ЦЭ68**"};
const TTestFrameKind kTestKinds[7] = {TTestFrameKind::Okv,   TTestFrameKind::Mercury200, TTestFrameKind::Mercury230,
                                      TTestFrameKind::Psc,   TTestFrameKind::SetCs,      TTestFrameKind::SetCrc,
                                      TTestFrameKind::Ce68};

}  // namespace

const TMeterPasswordSetting kPscTestPasswordSetting{"PscTestPassword", "48157"};

// ------------------------------------------------------------------ TNetNumForm

TNetNumForm::TNetNumForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Сетевой номер"));
  setWindowModality(Qt::WindowModal);
  spin_ = new TSpinEdit(this);
  spin_->setObjectName(QStringLiteral("SpinEdit"));
  spin_->setRange(0, 255);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setDefault(true);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(ok);
  buttons->addWidget(cancel);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(spin_);
  layout->addLayout(buttons);
}

// Returns the number, or -1 when the dialog is dismissed; the spin box starts at 0, so -1 can't be
// mistaken for an entered address. The upper limit depends on the kind and is set anew on each
// call, because TTermForm keeps one form for all kinds.
int TNetNumForm::Ask(int Kind) {
  spin_->setMaximum(NetNumMaximum(Kind));
  spin_->selectAll();
  return exec() == QDialog::Accepted ? spin_->value() : -1;
}

// ------------------------------------------------------------------ TCRCForm

TCRCForm::TCRCForm(QWidget* parent) : QDialog(parent) {
  setWindowTitle(QStringLiteral("Контрольные суммы"));
  setModal(false);
  auto* grid = new QGridLayout(this);
  // The catalogue of an empty input is taken only for its captions and Swappable flags. Fill later
  // matches texts to these labels by position, so the catalogue must give at least eight rows, in
  // the same order whatever the data.
  const std::vector<TChecksumRow> rows = ChecksumCatalogue({});
  for (int i = 0; i < 8; ++i) {
    buttons_[static_cast<size_t>(i)] = new QPushButton(Q(rows[static_cast<size_t>(i)].Caption), this);
    labels_[static_cast<size_t>(i)] = new QLabel(QStringLiteral("____"), this);
    labels_[static_cast<size_t>(i)]->setTextInteractionFlags(Qt::TextSelectableByMouse);
    swappable_[static_cast<size_t>(i)] = rows[static_cast<size_t>(i)].Swappable;
    grid->addWidget(buttons_[static_cast<size_t>(i)], i, 0);
    grid->addWidget(labels_[static_cast<size_t>(i)], i, 1);
    connect(buttons_[static_cast<size_t>(i)], &QPushButton::clicked, this, [this, i] { ButtonClick(i); });
  }
  swap_ = new QCheckBox(QStringLiteral("вставлять младший/старший"), this);
  swap_->setObjectName(QStringLiteral("MBLBCheckBox"));
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  grid->addWidget(swap_, 8, 0, 1, 2);
  grid->addWidget(cancel, 9, 1, Qt::AlignRight);
}

// Reads the argument as a BIN line. Text that can't be parsed, or that gives no bytes, returns
// false and leaves the labels as they were.
bool TCRCForm::Fill(const std::string& Hex) {
  const std::optional<std::string> bytes = TerminalLineBytes(Hex, true);
  if (!bytes || bytes->empty()) return false;
  const std::vector<TChecksumRow> rows = ChecksumCatalogue(*bytes);
  for (size_t i = 0; i < 8; ++i) labels_[i]->setText(Q(rows[i].Text));
  return true;
}

// Inserts what the label shows, so the sums are not computed again. The swap touches only rows
// marked swappable and only the inserted text; the label keeps its order, and unticking the box
// gives the plain form next time.
void TCRCForm::ButtonClick(int I) {
  std::string text = S(labels_[static_cast<size_t>(I)]->text());
  if (swappable_[static_cast<size_t>(I)] && swap_->isChecked()) text = ReverseDigitPairs(text);
  if (OnInsert) OnInsert(text);
  accept();
}

// ------------------------------------------------------------------ TTermForm

TTermForm::TTermForm(TCustomPort& Port, TOkv33042LKX* Device, const std::string& SettingsFile, QWidget* CRCParent)
    : QWidget(nullptr, Qt::Window), port_(Port), device_(Device), crcParent_(CRCParent) {
  setWindowTitle(QStringLiteral("Терминал"));
  CloseOnEscape(*this);
  setObjectName(QStringLiteral("TermForm"));
  // Needed before RestoreSettings, which reads through it, just as Build must have created the
  // widgets that RestoreSettings fills.
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, kSection);
  Build();
  RestoreSettings();
  // Whole on the screen at its first showing, centred unless a place was
  // stored, and never against the screen's edges with its lower rows out of view.
  layout()->activate();
  PlaceOnScreen(*this);
  // The port's reader thread only copies and posts; the log is written here.
  link_.OnSendData = [this](const std::string& d) {
    // This constructor copies the bytes. The queued call runs after the callback has returned,
    // when the string behind the reference may be gone. With this form as the context object,
    // calls still pending when it is destroyed are dropped.
    const QByteArray bytes(d.data(), static_cast<qsizetype>(d.size()));
    QMetaObject::invokeMethod(this, [this, bytes] { AppendLog(bytes, true); }, Qt::QueuedConnection);
  };
  link_.OnReceiveData = [this](const std::string& d) {
    if (d.empty()) return;
    const QByteArray bytes(d.data(), static_cast<qsizetype>(d.size()));
    QMetaObject::invokeMethod(this, [this, bytes] { AppendLog(bytes, false); }, Qt::QueuedConnection);
  };
  // Attached last: from here on traffic can arrive, and both callbacks and the log they write to
  // must already exist.
  link_.SetPort(&port_);
}

TTermForm::~TTermForm() {
  // Detached before anything else, so that no callback is left pointing at a form being torn down.
  // The port is held by reference and must outlive the form. The child widgets are still alive
  // here, which SaveSettings relies on.
  link_.SetPort(nullptr);
  SaveSettings();
}

void TTermForm::Build() {
  log_ = new THexView(this);
  log_->setObjectName(QStringLiteral("MPHexEditorEx1"));
  log_->SetShowRuler(true);
  log_->setContextMenuPolicy(Qt::CustomContextMenu);
  logMenu_ = new QMenu(this);
  connect(logMenu_->addAction(QStringLiteral("Очистить")), &QAction::triggered, this, &TTermForm::ClearItemClick);
  connect(logMenu_->addAction(QStringLiteral("Копировать для отправки")), &QAction::triggered, this,
          &TTermForm::CopyItemClick);
  connect(logMenu_->addAction(QStringLiteral("Контрольная сумма")), &QAction::triggered, this, &TTermForm::TermCSClick);
  connect(logMenu_->addAction(QStringLiteral("Сохранить в файле")), &QAction::triggered, this,
          &TTermForm::SaveToFileItemClick);
  connect(log_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { logMenu_->popup(log_->mapToGlobal(p)); });

  auto* formatBox = new QGroupBox(QStringLiteral("Формат"), this);
  ascii_ = new QRadioButton(QStringLiteral("ASCII"), formatBox);
  bin_ = new QRadioButton(QStringLiteral("BIN"), formatBox);
  ascii_->setChecked(true);
  auto* group = new QButtonGroup(this);
  group->addButton(ascii_);
  group->addButton(bin_);
  auto* fl = new QHBoxLayout(formatBox);
  fl->addWidget(ascii_);
  fl->addWidget(bin_);
  // buttonClicked comes from a user's click, not from setChecked. RestoreSettings, SetSendBytes
  // and TestFrameClick can therefore switch the format without the current line being converted.
  connect(group, &QButtonGroup::buttonClicked, this, [this] { FormatRadioGroupClick(); });

  toSend_ = new QLineEdit(this);
  toSend_->setObjectName(QStringLiteral("ToSendEdit"));
  toSend_->setContextMenuPolicy(Qt::CustomContextMenu);
  send_ = new QPushButton(QStringLiteral("Отправить"), this);
  send_->setDefault(true);
  connect(send_, &QPushButton::clicked, this, &TTermForm::SendButtonClick);
  // The window is a plain QWidget, and Qt acts on a default button only inside a QDialog, so Enter
  // in the input line needs its own connection.
  connect(toSend_, &QLineEdit::returnPressed, this, &TTermForm::SendButtonClick);

  // The input line's menu: test frames, macros, checksum.
  outBuf_ = new QMenu(this);
  for (int i = 0; i < 7; ++i)
    connect(outBuf_->addAction(QString::fromUtf8(kTestItems[i])), &QAction::triggered, this,
            [this, i] { TestFrameClick(i); });
  QMenu* choose = outBuf_->addMenu(QStringLiteral("Выбрать макрос"));
  QMenu* save = outBuf_->addMenu(QStringLiteral("Сохранить макрос"));
  for (int n = 1; n <= 10; ++n) {
    // Created without text; UpdateMacroCaptions fills in the captions once the macros have been
    // read from the settings.
    chooseItems_[static_cast<size_t>(n - 1)] = choose->addAction(QString());
    // The remainder puts the tenth macro on the zero key: n = 1 gives Alt+1, n = 9 gives Alt+9 and
    // n = 10 gives Alt+0.
    chooseItems_[static_cast<size_t>(n - 1)]->setShortcut(QKeySequence(QStringLiteral("Alt+%1").arg(n % 10)));
    chooseItems_[static_cast<size_t>(n - 1)]->setShortcutContext(Qt::WindowShortcut);
    // A menu that is only popped up does not make its shortcuts live. Adding the action to the
    // window as well lets Alt+digit work while the menu is closed.
    addAction(chooseItems_[static_cast<size_t>(n - 1)]);
    connect(chooseItems_[static_cast<size_t>(n - 1)], &QAction::triggered, this, [this, n] { ChooseMacro(n); });
    saveItems_[static_cast<size_t>(n - 1)] = save->addAction(QString());
    connect(saveItems_[static_cast<size_t>(n - 1)], &QAction::triggered, this, [this, n] { SaveMacro(n); });
  }
  outBuf_->addSeparator();
  QAction* cs = outBuf_->addAction(QStringLiteral("Контрольная сумма"));
  cs->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+Z")));
  cs->setShortcutContext(Qt::WindowShortcut);
  addAction(cs);
  connect(cs, &QAction::triggered, this, &TTermForm::CSItemClick);
  connect(toSend_, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { outBuf_->popup(toSend_->mapToGlobal(p)); });

  transit_ = new QCheckBox(QStringLiteral("Транзит"), this);
  transit_->setObjectName(QStringLiteral("TransitCheckBox"));
  transitPanel_ = new QWidget(this);
  auto* tp = new QGridLayout(transitPanel_);
  tp->setContentsMargins(0, 0, 0, 0);
  auto combo = [this](const QStringList& items, int index) {
    auto* c = new QComboBox(transitPanel_);
    c->addItems(items);
    c->setCurrentIndex(index);
    return c;
  };
  QStringList rates;
  for (const char* r : kRates) rates << QString::fromLatin1(r);
  // Index -1 leaves the channel and both speeds unchosen. TransitSend refuses a plain transit
  // until all three are picked, so no default can go out unnoticed.
  channel_ = combo({"1", "2", "3", "Осн.", "Доп."}, -1);
  outSpeed_ = combo(rates, -1);
  inSpeed_ = combo(rates, -1);
  frameFormat_ = combo({"8N1", "8O1", "8E1"}, 0);
  interface_ = combo({"RS232TTL", "RS232", "RS485", "RS232TTL-Multical"}, 2);
  copr_ = combo({"1", "2", "3"}, 0);
  interval_ = combo({"0", "10", "50", "100"}, 1);
  marker_ = new TSpinEdit(transitPanel_);
  marker_->setObjectName(QStringLiteral("MarkerRxSpinEdit"));
  // Shown and typed in hexadecimal, so the initial 255 reads as FF; value() and the stored setting
  // are still plain integers.
  marker_->setDisplayIntegerBase(16);
  marker_->setRange(0, 255);
  marker_->setValue(255);
  len_ = new TSpinEdit(transitPanel_);
  len_->setObjectName(QStringLiteral("LenSpinEdit"));
  len_->setRange(kTransitReplyMin, kTransitReplyMax);
  len_->setValue(kTransitReplyMax);
  auto* timeout = new TSpinEdit(transitPanel_);
  timeout->setObjectName(QStringLiteral("TimeOutSpinEdit"));
  // The transit command carries its time-out in the adapters' time-out byte.
  timeout->SetKeptValues(AdapterTimeoutSteps());
  timeout->setValue(300);
  timeout_ = timeout;
  incaps_ = new QCheckBox(QStringLiteral("инкапсуляция для адаптера №"), transitPanel_);
  // The transit command lets the controller collect kTransitReplyMin..Max
  // bytes; the encapsulated exchange carries the whole byte.
  connect(incaps_, &QCheckBox::toggled, this, [this](bool Encapsulated) {
    // Changing the range also pulls a value outside it to the nearest limit, so unticking the box
    // can alter the length shown.
    if (Encapsulated)
      len_->setRange(0, 255);
    else
      len_->setRange(kTransitReplyMin, kTransitReplyMax);
  });
  incapsAdapter_ = new TSpinEdit(transitPanel_);
  incapsAdapter_->setObjectName(QStringLiteral("IncapsAdaptNumSE"));
  incapsAdapter_->setRange(0, 1023);
  incapsAdapter_->setValue(255);
  answer_ = new QLabel(transitPanel_);
  answer_->setTextInteractionFlags(Qt::TextSelectableByMouse);
  const std::pair<const char*, QWidget*> cells[] = {
      {"Канал", channel_},     {"Передача", outSpeed_}, {"Прием", inSpeed_},    {"Разд.", marker_},
      {"Длина", len_},         {"Формат", frameFormat_}, {"Таймаут", timeout_}, {"Интерфейс", interface_},
      {"Сопроц", copr_},       {"Интерв", interval_}};
  // Each pair takes one column, caption in row 0 and control in row 1. The ten pairs fill columns
  // 0 to 9.
  int column = 0;
  for (const auto& [caption, widget] : cells) {
    tp->addWidget(new QLabel(QString::fromUtf8(caption), transitPanel_), 0, column);
    tp->addWidget(widget, 1, column);
    ++column;
  }
  tp->addWidget(incaps_, 2, 0, 1, 3);
  tp->addWidget(incapsAdapter_, 2, 3);
  tp->addWidget(new QLabel(QStringLiteral("Ответ :"), transitPanel_), 2, 4);
  // Spans columns 5 to 9, the rest of the ten-column row, to leave room for a long reply.
  tp->addWidget(answer_, 2, 5, 1, 5);
  // Matches the unticked transit box, since toggled is emitted only on a change. Everything
  // transit needs, encapsulation included, is a child of this panel and is enabled together with
  // it.
  transitPanel_->setEnabled(false);
  connect(transit_, &QCheckBox::toggled, transitPanel_, &QWidget::setEnabled);

  make7E1_ = new QCheckBox(QStringLiteral("7E1"), this);
  portButton_ = new QPushButton(QStringLiteral("Порт"), this);
  connect(portButton_, &QPushButton::clicked, this, [this] {
    if (EditPortSettings) EditPortSettings();
  });
  calc_ = new QPushButton(QStringLiteral("Калькулятор"), this);
  connect(calc_, &QPushButton::clicked, this, [this] {
    // The whole setting is taken as the program name with an empty argument list, so a path with
    // spaces needs no quotes, but arguments can't be given in it.
    if (!calculator_.empty()) QProcess::startDetached(Q(calculator_), {});
  });
  macroButton_ = new QPushButton(QStringLiteral("Макро"), this);
  connect(macroButton_, &QPushButton::clicked, this, [this] { outBuf_->popup(QCursor::pos()); });

  auto* sendRow = new QHBoxLayout;
  sendRow->addWidget(formatBox);
  auto* sendLabel = new QLabel(QStringLiteral("Отправка"), this);
  sendLabel->setBuddy(toSend_);
  sendRow->addWidget(sendLabel);
  sendRow->addWidget(toSend_, 1);
  sendRow->addWidget(send_);
  auto* toolRow = new QHBoxLayout;
  toolRow->addWidget(transit_);
  toolRow->addWidget(make7E1_);
  toolRow->addStretch();
  toolRow->addWidget(macroButton_);
  toolRow->addWidget(calc_);
  toolRow->addWidget(portButton_);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(log_, 1);
  layout->addLayout(sendRow);
  layout->addLayout(toolRow);
  layout->addWidget(transitPanel_);
  resize(820, 560);
}

void TTermForm::RestoreSettings() {
  storage_->RestoreFormPlacement();
  storage_->RestoreIndex(*channel_, "ChannelComboBox.ItemIndex");
  // "FormatComboBox" holds the serial frame format such as 8N1; the ASCII/BIN choice has its own
  // key, "FormatRadioGroup".
  storage_->RestoreIndex(*frameFormat_, "FormatComboBox.ItemIndex");
  storage_->RestoreIndex(*inSpeed_, "InSpeedComboBox.ItemIndex");
  storage_->RestoreIndex(*outSpeed_, "OutSpeedComboBox.ItemIndex");
  storage_->RestoreIndex(*interface_, "InterfaceComboBox.ItemIndex");
  storage_->RestoreIndex(*interval_, "IntevalCB.ItemIndex");
  (storage_->ReadIntegerIn("FormatRadioGroup.ItemIndex", 0, 0, 1) == 1 ? bin_ : ascii_)->setChecked(true);
  // Restored before the length: ticking the box widens the length range to 0..255, and a stored
  // length that only encapsulation permits would otherwise be cut to the transit limits.
  incaps_->setChecked(storage_->ReadInteger("IncapsCB.Checked", 0) != 0);
  storage_->RestoreValue(*len_, "LenSpinEdit.Value", len_->value());
  storage_->RestoreValue(*marker_, "MarkerRxSpinEdit.Value", marker_->value());
  storage_->RestoreValue(*timeout_, "TimeOutSpinEdit.Value", timeout_->value());
  storage_->RestoreValue(*incapsAdapter_, "IncapsAdaptNumSE.Value", incapsAdapter_->value());
  toSend_->setText(Q(storage_->ReadString("ToSendEdit.Text")));
  transit_->setChecked(storage_->ReadInteger("TransitCheckBox.Checked", 0) != 0);
  incaps_->setChecked(storage_->ReadInteger("IncapsCB.Checked", 0) != 0);
  saveDir_ = storage_->ReadString("SaveDialog.InitialDir");
  calculator_ = storage_->ReadString("Calculator");
  // The button appears only when the settings name a program. SaveSettings does not write this
  // key, so the window never changes it.
  calc_->setVisible(!calculator_.empty());
  // Macros are stored under the bare keys "1" to "10" and held at indexes 0 to 9.
  for (int n = 1; n <= 10; ++n) macros_[static_cast<size_t>(n - 1)] = storage_->ReadString(std::to_string(n));
  UpdateMacroCaptions();
}

// Runs at each close and again in the destructor. The keys must stay the same as in
// RestoreSettings, or a choice is lost at the next start.
void TTermForm::SaveSettings() {
  storage_->SaveFormPlacement();
  storage_->WriteInteger("ChannelComboBox.ItemIndex", channel_->currentIndex());
  storage_->WriteInteger("FormatComboBox.ItemIndex", frameFormat_->currentIndex());
  storage_->WriteInteger("FormatRadioGroup.ItemIndex", Binary() ? 1 : 0);
  storage_->WriteInteger("InSpeedComboBox.ItemIndex", inSpeed_->currentIndex());
  storage_->WriteInteger("OutSpeedComboBox.ItemIndex", outSpeed_->currentIndex());
  storage_->WriteInteger("InterfaceComboBox.ItemIndex", interface_->currentIndex());
  storage_->WriteInteger("IntevalCB.ItemIndex", interval_->currentIndex());
  storage_->WriteInteger("LenSpinEdit.Value", len_->value());
  storage_->WriteInteger("MarkerRxSpinEdit.Value", marker_->value());
  storage_->WriteInteger("TimeOutSpinEdit.Value", timeout_->value());
  storage_->WriteInteger("IncapsAdaptNumSE.Value", incapsAdapter_->value());
  storage_->WriteString("ToSendEdit.Text", S(toSend_->text()));
  storage_->WriteInteger("TransitCheckBox.Checked", transit_->isChecked() ? 1 : 0);
  storage_->WriteInteger("IncapsCB.Checked", incaps_->isChecked() ? 1 : 0);
  storage_->WriteString("SaveDialog.InitialDir", saveDir_);
  for (int n = 1; n <= 10; ++n) storage_->WriteString(std::to_string(n), macros_[static_cast<size_t>(n - 1)]);
}

void TTermForm::closeEvent(QCloseEvent* event) {
  // Kept for the program's life: closing hides it.
  SaveSettings();
  hide();
  // The window is already hidden; ignoring the event stops Qt from carrying on with the close
  // itself.
  event->ignore();
}

bool TTermForm::Binary() const { return bin_->isChecked(); }

QRadioButton* TTermForm::FormatButton(bool Binary) const { return Binary ? bin_ : ascii_; }

std::string TTermForm::PscTestPassword() const { return MeterDefaultPassword(kPscTestPasswordSetting); }

// A ShowMessage handler, when set, replaces the modal box, so callers must not count on execution
// pausing here.
void TTermForm::Message(const QString& Text) {
  if (ShowMessage)
    ShowMessage(Text);
  else
    QMessageBox::information(this, windowTitle(), Text);
}

void TTermForm::AppendLog(const QByteArray& Bytes, bool Sent) {
  // The size is tested before the new bytes are added, so the log may pass the limit by one
  // portion. The next portion then clears the whole log, not just its oldest part.
  if (static_cast<size_t>(log_->Data().size()) > kTerminalLogLimit) log_->Clear();
  log_->Append(Bytes, Sent);
}

// The format is switched along with the text, because the line now holds hex digits and would be
// sent as literal characters in ASCII mode.
void TTermForm::SetSendBytes(const std::string& Bytes) {
  bin_->setChecked(true);
  toSend_->setText(Q(BytesToHex(Bytes)));
}

void TTermForm::SendButtonClick() {
  const std::string line = S(toSend_->text());
  std::optional<std::string> typed = TerminalSendBytes(line, Binary());
  // No value means the line can't be read in the current format, which differs from an empty line:
  // that one parses to zero bytes and gets past this check.
  if (!typed) {
    Message(Q(TerminalLineRefusal(line, Binary())));
    return;
  }
  std::string bytes = std::move(*typed);
  // Applied before the paths split, so direct and transit sending put the same bytes on the line.
  // TransitSend undoes it on the reply.
  if (make7E1_->isChecked()) bytes = Make7E1(bytes);
  if (!transit_->isChecked()) {
    // An empty line sends nothing directly, whereas the transit path below is entered even without
    // bytes.
    if (!bytes.empty()) port_.Send(bytes);
    return;
  }
  TransitSend(bytes);
}

// The cast holds because Build puts a TSpinEdit into timeout_.
void TTermForm::FollowTimeoutSetting() { static_cast<TSpinEdit*>(timeout_)->SetKeptValues(AdapterTimeoutSteps()); }

void TTermForm::changeEvent(QEvent* event) {
  // ActivationChange comes both on gaining and on losing focus; the second test keeps only the
  // gain, the moment when the user may be returning from changing the time-out setting elsewhere.
  if (event->type() == QEvent::ActivationChange && isActiveWindow()) FollowTimeoutSetting();
  QWidget::changeEvent(event);
}

void TTermForm::TransitSend(const std::string& Bytes) {
  // Repeated here because the steps may have changed without the window being activated again; the
  // time-out is read further down.
  FollowTimeoutSetting();
  // Tested before anything else uses the device: the exchange and the failure report both
  // dereference it.
  if (!device_) {
    Message(QStringLiteral("Нет регистратора для транзитной передачи"));
    return;
  }
  const bool encapsulated = incaps_->isChecked();
  // Encapsulation sends neither channel nor speeds, so an empty choice matters only for the plain
  // transit.
  if (!encapsulated &&
      (channel_->currentIndex() < 0 || outSpeed_->currentIndex() < 0 || inSpeed_->currentIndex() < 0)) {
    Message(QStringLiteral("Для транзита выберите канал и скорости передачи и приема"));
    return;
  }
  // Declared outside the inner block, whose end closes the progress scope before the reply and any
  // failure are shown.
  TTransitCmdResult result;
  {
    // The meter's answer may take the controller a while, and a late answer
    // of the controller's is asked for again: the exchange shows in the
    // progress window, whose «Прервать» ends it.
    TProgressScope progress(ProgressWindow ? ProgressWindow() : nullptr, device_, "Работа с регистратором", 0, 2, 0);
    // The plain branch names the class in the call, which selects TOkv33042LK's own
    // TransitExchange even if a derived class has another. Speeds go as numbers, but the interval,
    // format and interface go as list positions: interval "10" is passed as 1 and "RS485" as 2.
    if (encapsulated)
      device_->ExtendedTransitExchange(incapsAdapter_->value(), static_cast<uint8_t>(len_->value()), result, Bytes);
    else
      device_->TOkv33042LK::TransitExchange(
          TerminalChannelByte(channel_->currentIndex(), copr_->currentIndex()), outSpeed_->currentText().toInt(),
          inSpeed_->currentText().toInt(), static_cast<uint8_t>(interval_->currentIndex()),
          static_cast<uint8_t>(frameFormat_->currentIndex()), static_cast<uint8_t>(interface_->currentIndex()),
          timeout_->value(), static_cast<uint8_t>(marker_->value()), len_->value(), Bytes, result);
  }
  // Without data the label and its tooltip are both cleared, so an earlier reply can't be taken
  // for the answer to this request.
  if (result.Data.empty()) {
    answer_->clear();
    answer_->setToolTip(QString());
  } else {
    std::string reply = result.Data;
    if (make7E1_->isChecked()) reply = Strip7E1(reply);
    answer_->setText(Q(BytesToHex(reply)));
    // The label shows the reply in hex; the tooltip gives the same bytes as an ASCII-mode line.
    answer_->setToolTip(Q(TerminalLineText(reply, false)));
  }
  // A stop is the user's own; any other failure is said, the exchange named.
  ShowTransitFailure(*device_, "Терминал", mb::Ok | mb::IconError, {0, 6});
}

// By the time of the click the new button is already checked, so Binary() gives the target format
// and the line still holds text in the old one.
void TTermForm::FormatRadioGroupClick() {
  const std::string line = S(toSend_->text());
  if (line.empty()) return;
  toSend_->setText(Q(ConvertTerminalInput(line, Binary())));
}

// Only prepares the input line; sending stays a separate step. The address comes from the
// AskAddress handler if set, otherwise from a dialog created at first use and then kept.
void TTermForm::TestFrameClick(int Item) {
  if (Item < 0 || Item >= 7) return;
  const TTestFrameKind kind = kTestKinds[Item];
  const int kindCode = TestFrameAddressKind(kind);
  int address = -1;
  if (AskAddress) {
    address = AskAddress(kindCode);
  } else {
    if (!netNum_) netNum_ = new TNetNumForm(this);
    address = netNum_->Ask(kindCode);
  }
  // A negative address means the question was cancelled, and the input line stays untouched.
  if (address < 0) return;
  const TTestFrame frame = MakeTestFrame(kind, address, Binary(), PscTestPassword());
  // The frame's own flag decides the format, not the radio button: a frame of the other kind
  // switches the button to match its data.
  if (frame.Binary) {
    SetSendBytes(frame.Data);
  } else {
    ascii_->setChecked(true);
    toSend_->setText(Q(frame.Data));
  }
}

// One checksum window is created on first use and reused, with this form as its parent when
// crcParent_ is empty. Input that Fill rejects returns false without showing or raising it.
bool TTermForm::ShowChecksums(const std::string& Hex) {
  if (!crcForm_) {
    crcForm_ = new TCRCForm(crcParent_ ? crcParent_.data() : this);
    crcForm_->setWindowFlag(Qt::Window);
    crcForm_->OnInsert = [this](const std::string& Text) { InsertChecksum(Text); };
  }
  if (!crcForm_->Fill(Hex)) return false;
  crcForm_->show();
  crcForm_->raise();
  return true;
}

void TTermForm::InsertChecksum(const std::string& Text) {
  const std::string line = S(toSend_->text());
  // The selection is read before setText, which discards it. With nothing selected both numbers
  // are 0, whatever the cursor position.
  const int start = toSend_->hasSelectedText() ? toSend_->selectionStart() : 0;
  const int length = toSend_->hasSelectedText() ? static_cast<int>(toSend_->selectedText().size()) : 0;
  const TLineEdit e = InsertChecksumText(line, start, length, Text);
  toSend_->setText(Q(e.Text));
  if (e.SelLength > 0)
    toSend_->setSelection(e.SelStart, e.SelLength);
  else
    toSend_->setCursorPosition(e.SelStart);
}

void TTermForm::CSItemClick() {
  const QString text = toSend_->hasSelectedText() ? toSend_->selectedText() : toSend_->text();
  if (text.isEmpty()) return;
  if (Binary()) {
    // Spaces are dropped so that a spaced line becomes one run of digits: "01 03" is passed on as
    // "0103". An unreadable line opens no window, as the result is not checked here.
    ShowChecksums(S(text.trimmed().remove(QLatin1Char(' '))));
  } else {
    Message(Q(OkvAsciiChecksumMessage(S(text))));
  }
}

// Renders the selected log bytes in the format the input line currently uses, so the copied text
// can be sent as it stands.
std::string TTermForm::SelectionAsInput() const {
  const QByteArray bytes = log_->SelectedBytes();
  return TerminalLineText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), Binary());
}

void TTermForm::ClearItemClick() { log_->Clear(); }

void TTermForm::CopyItemClick() {
  toSend_->setText(Q(SelectionAsInput()));
}

void TTermForm::TermCSClick() {
  const QByteArray bytes = log_->SelectedBytes();
  if (bytes.isEmpty()) return;
  const std::string raw(bytes.constData(), static_cast<size_t>(bytes.size()));
  // The log holds raw bytes while ShowChecksums expects hex text, hence the conversion. The ASCII
  // message takes the bytes directly.
  if (Binary())
    ShowChecksums(BytesToHex(raw));
  else
    Message(Q(OkvAsciiChecksumMessage(raw)));
}

// Writes the whole log as raw bytes, whatever is selected. An empty name, from the handler or a
// cancelled dialog, ends the method without a message.
void TTermForm::SaveToFileItemClick() {
  QString name;
  if (AskSaveFileName) {
    name = AskSaveFileName();
  } else {
    QFileDialog dialog(this, QString(), Q(saveDir_), QStringLiteral("Log (*.bin);;Все (*.*)"));
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
  }
  if (name.isEmpty()) return;
  const QByteArray& data = log_->Data();
  const FileResult r = WriteFileAtomic(S(name), std::string_view(data.constData(), static_cast<size_t>(data.size())));
  if (!r.ok) {
    Message(QStringLiteral("Не удалось сохранить файл %1: %2").arg(name, Q(r.error)));
    return;
  }
  // The folder is remembered only after a successful write: "/data/logs/a.bin" leaves "/data/logs"
  // for the next dialog. Qt's file dialog returns forward slashes on each platform.
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) saveDir_ = S(name.left(slash));
}

void TTermForm::UpdateMacroCaptions() {
  for (int n = 1; n <= 10; ++n) {
    const QString caption = Q(MacroCaption(n, macros_[static_cast<size_t>(n - 1)]));
    chooseItems_[static_cast<size_t>(n - 1)]->setText(caption);
    saveItems_[static_cast<size_t>(n - 1)]->setText(caption);
  }
}

void TTermForm::ChooseMacro(int N) {
  if (N < 1 || N > 10) return;
  // The text is recovered from the menu caption, not from macros_, so MacroTextFromCaption must
  // stay the exact reverse of MacroCaption.
  toSend_->setText(Q(MacroTextFromCaption(S(chooseItems_[static_cast<size_t>(N - 1)]->text()))));
}

// Overwrites the slot without asking. The macro lives in memory until SaveSettings writes it, when
// the window closes or is destroyed.
void TTermForm::SaveMacro(int N) {
  if (N < 1 || N > 10) return;
  macros_[static_cast<size_t>(N - 1)] = S(toSend_->text());
  UpdateMacroCaptions();
}
