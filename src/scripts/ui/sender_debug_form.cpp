/*
 * Plays a script of frames over a port and logs the traffic. SetSender, SetModemInit or SetRoute
 * copies a script in, picks its emulator and tree and binds the port; the run buttons then drive
 * the emulator, which reports back through OnFrame and OnWait. Bytes seen by link_ and the form's
 * own texts reach the log by queued calls, which keeps them in order. Emulation mode repeats runs
 * by a timer and answers incoming requests. TMdmInitFrameForm edits modem frames; TSenderSpyForm
 * polls the controller instead of running the script and shows its state in the same tree and log.
 */
#include "scripts/ui/sender_debug_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDateTime>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

#include "app/ui/form_storage.h"
#include "common/column_widths.h"
#include "common/file_io.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"
#include "editions/transit_port.h"
#include "scripts/emulators.h"
#include "scripts/frame_cells.h"
#include "scripts/typed_bytes.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/route_edit_frame.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// Colours are 0xRRGGBB, the layout that both QColor::fromRgb and the shifts in LogToRtf expect:
// kGreen is red 0, green 128, blue 0.
constexpr uint32_t kBlue = 0x0000FF;
constexpr uint32_t kGreen = 0x008000;
constexpr uint32_t kSilver = 0xC0C0C0;
constexpr uint32_t kBlack = 0x000000;

// The date-time as days since 1899-12-30, the controller's and the settings' epoch.
double NowDays() {
  // Local time is used. A day has 86400000 ms, so the fraction is the time of day: six in the
  // morning adds 0.25.
  const QDateTime now = QDateTime::currentDateTime();
  const QDateTime epoch(QDate(1899, 12, 30), QTime(0, 0));
  return static_cast<double>(epoch.msecsTo(now)) / 86400000.0;
}

// The log as RTF: a colour table of the runs' colours, one paragraph a line.
std::string LogToRtf(const TEmulationLog& Log) {
  // The colour table stands ahead of the text in the file but is known only after all runs have
  // been passed, so the body is built first and the header put before it.
  std::vector<uint32_t> colours;
  auto colourIndex = [&](uint32_t c) {
    for (size_t k = 0; k < colours.size(); ++k)
      if (colours[k] == c) return k + 1;
    // Numbers start at 1 because the table opens with a bare ";", entry 0, the reader's default
    // colour. The first new colour makes size() 1, which is its number.
    colours.push_back(c);
    return colours.size();
  };
  std::string body;
  for (const auto& line : Log.Lines()) {
    for (const auto& run : line) {
      body += "\\cf" + std::to_string(colourIndex(run.Colour)) + " ";
      const QString text = Q(run.Text);
      for (const QChar ch : text) {
        const ushort u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
          body += '\\';
          body += static_cast<char>(u);
        } else if (u < 128) {
          body += static_cast<char>(u);
        } else {
          body += "\\u" + std::to_string(static_cast<int16_t>(u)) + "?";
        }
      }
    }
    body += "\\par\n";
  }
  std::string rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fmodern Courier New;}}{\\colortbl;";
  for (uint32_t c : colours)
    rtf += "\\red" + std::to_string((c >> 16) & 255) + "\\green" + std::to_string((c >> 8) & 255) + "\\blue" +
           std::to_string(c & 255) + ";";
  rtf += "}\n\\f0\\fs18 " + body + "}";
  return rtf;
}

}  // namespace

// ------------------------------------------------------------------ TMdmInitFrameForm

TMdmInitFrameForm::TMdmInitFrameForm(QWidget* parent) : QWidget(parent) {
  frames_ = std::make_unique<TModemInitFrameList>();
  tree_ = new QTreeWidget(this);
  tree_->setObjectName(QStringLiteral("FramesVSTree"));
  tree_->setAccessibleName(QStringLiteral("Фреймы инициализации"));
  tree_->setColumnCount(9);
  tree_->setHeaderLabels({"Отключение", "Пауза ON", "Таймаут", "Интерв.", "Пауза", "Повторы", "Огранич.", "Передача",
                          "Прием"});
  const int widths[9] = {70, 64, 48, 32, 40, 50, 50, 160, 138};
  for (int c = 0; c < 9; ++c) tree_->setColumnWidth(c, widths[c]);
  tree_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
  connect(tree_, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
    // itemChanged also comes for texts set by Refresh, which filling_ shuts out; variant rows have
    // no parent and hold no cells to store.
    if (filling_ || !item->parent()) return;
    // The place and the text are taken out first: Refresh clears the tree and deletes this item,
    // so the item pointer must not be used after it.
    const int v = tree_->indexOfTopLevelItem(item->parent());
    const int f = item->parent()->indexOfChild(item);
    const std::string text = S(item->text(column));
    const bool stored = NewText(v, f, column, text);
    Refresh();
    Select(v, f);
    // A text the cell refuses shows the stored value again, with the reason.
    if (const std::string refusal = stored ? std::string() : ModemInitFrameCellRefusal(column, text); !refusal.empty())
      UserInterface().MessageBox(refusal, "", mb::Ok | mb::IconWarning);
  });
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(tree_);
}

TMdmInitFrameForm::~TMdmInitFrameForm() = default;

void TMdmInitFrameForm::LoadVariants(const TModemInitVariantArray& AVariants, const TModemInitFrameList& AFrames) {
  // The list is refilled in place and not replaced, so the pointer an emulator holds to it stays
  // valid over a new load.
  frames_->Assign(AFrames);
  Variants = AVariants;
  Refresh();
  if (tree_->topLevelItemCount() > 0) tree_->setCurrentItem(tree_->topLevelItem(0));
}

void TMdmInitFrameForm::Refresh() {
  filling_ = true;
  tree_->clear();
  QFont bold = tree_->font();
  bold.setBold(true);
  for (size_t v = 0; v < Variants.size(); ++v) {
    auto* node = new QTreeWidgetItem(tree_);
    node->setText(0, QStringLiteral("Вариант %1").arg(v + 1));
    node->setFirstColumnSpanned(true);
    node->setFont(0, bold);
    node->setBackground(0, tree_->palette().button());
    // A variant lists frames by index into the common list, so two variants may show the same
    // frame; an edit of it appears in both after the rebuild.
    for (int index : Variants[v].Frames) {
      auto* item = new QTreeWidgetItem(node);
      item->setFlags(item->flags() | Qt::ItemIsEditable);
      const TModemInitFrameStore* f = frames_->GetFrame(index);
      for (int c = 0; c < modem_cell::kColumns; ++c) item->setText(c, Q(ModemInitFrameCellText(f, c)));
      // The bytes run to any length: the column shows what fits, the tooltip all.
      for (int c : {int{modem_cell::Request}, int{modem_cell::Answer}}) item->setToolTip(c, item->text(c));
    }
  }
  tree_->expandAll();
  // The frame's settings whole ("1…" is no time-out); its bytes take what is left.
  WidenColumnsToTexts(*tree_, 7);
  filling_ = false;
}

bool TMdmInitFrameForm::NewText(int Variant, int Frame, int Column, const std::string& Text) {
  // False covers a place outside the lists, a missing frame and a refused text alike; the
  // itemChanged handler tells the last apart by asking for a refusal text.
  if (Variant < 0 || Variant >= static_cast<int>(Variants.size())) return false;
  const TIntArray& list = Variants[static_cast<size_t>(Variant)].Frames;
  if (Frame < 0 || Frame >= static_cast<int>(list.size())) return false;
  TModemInitFrameStore* f = frames_->GetFrame(list[static_cast<size_t>(Frame)]);
  return f != nullptr && SetModemInitFrameCell(*f, Column, Text) == TCellEntry::Stored;
}

QString TMdmInitFrameForm::GetColumnWidths() const {
  QString text;
  for (int c = 0; c < tree_->columnCount(); ++c) text += QString::number(tree_->columnWidth(c)) + ";";
  return text;
}

bool TMdmInitFrameForm::SetColumnWidths(const QString& Text) {
  const QStringList parts = Text.split(QLatin1Char(';'), Qt::SkipEmptyParts);
  // All parts are read before a column is touched, so "70;x;48" returns false and leaves the
  // widths as they were. An empty text returns true and changes nothing, which suits a start with
  // no stored widths. Parts after the ninth are ignored.
  std::vector<int> widths;
  for (const QString& p : parts) {
    bool ok = false;
    const int w = p.trimmed().toInt(&ok);
    if (!ok) return false;
    widths.push_back(w);
  }
  for (size_t c = 0; c < widths.size() && c < 9; ++c) tree_->setColumnWidth(static_cast<int>(c), widths[c]);
  return true;
}

void TMdmInitFrameForm::Select(int Variant, int Frame) {
  QTreeWidgetItem* v = tree_->topLevelItem(Variant);
  if (!v) return;
  QTreeWidgetItem* f = v->child(Frame);
  tree_->setCurrentItem(f ? f : v);
}

// ------------------------------------------------------------------ TSenderDebugForm

TSenderDebugForm::TSenderDebugForm(TCustomPort& Port, TOkv33042LKX& Device, const std::string& SettingsFile,
                                   QWidget* parent)
    : QDialog(parent), port_(Port), device_(Device) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Эмуляция"));
  setObjectName(QStringLiteral("SenderDebugForm"));
  // Modal over the editor that opened it; the terminal stays usable.
  setWindowModality(Qt::WindowModal);
  // Storage comes before Build, which reads the stored boxes, sizes and widths from it.
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, "SenderDebugForm");
  Build();
  // The bytes are copied into the queued call, as the reference may be gone by the time it runs.
  // SpyActive is tested when the bytes pass, not when they are shown, so traffic passing while the
  // spy window is open stays out of the log.
  link_.OnSendData = [this](const std::string& d) {
    if (SpyActive) return;
    QMetaObject::invokeMethod(this, [this, d] { PortData(d, true); }, Qt::QueuedConnection);
  };
  link_.OnReceiveData = [this](const std::string& d) {
    if (SpyActive || d.empty()) return;
    QMetaObject::invokeMethod(this, [this, d] { PortData(d, false); }, Qt::QueuedConnection);
  };
  // Restoring the transit box in Build emits no clicked, so the link starts on the real port;
  // Prepare moves it when a script is set.
  link_.SetPort(&port_);
  emulatorTimer_.setInterval(1000);
  answerTimer_.setInterval(1000);
  answerTimer_.setSingleShot(true);
  connect(&emulatorTimer_, &QTimer::timeout, this, &TSenderDebugForm::EmulatorTimerTimer);
  // The port is looked up when the timer fires, so an answer goes out where the transit box points
  // by then. A second delayed request within the second restarts the timer, and the two get one
  // answer.
  connect(&answerTimer_, &QTimer::timeout, this, [this] {
    if (TCustomPort* p = WindowPort()) p->Send(EmulationAnswerDelayed());
  });
}

TSenderDebugForm::~TSenderDebugForm() {
  SaveSettings();
  link_.SetPort(nullptr);
  // The emulators leave the transit port before it goes.
  senderEmulator_.reset();
  modemEmulator_.reset();
  routeEmulator_.reset();
}

void TSenderDebugForm::Build() {
  auto button = [this](const char* name, const char* caption) {
    auto* b = new QPushButton(QString::fromUtf8(caption), this);
    b->setObjectName(QString::fromLatin1(name));
    // Otherwise a QPushButton in a dialog is auto-default, and Enter in another control could
    // press it.
    b->setAutoDefault(false);
    return b;
  };
  auto check = [this](const char* name, const char* caption) {
    auto* c = new QCheckBox(QString::fromUtf8(caption), this);
    c->setObjectName(QString::fromLatin1(name));
    return c;
  };
  QPushButton* run = button("RunButton", "Выполнить");
  QPushButton* step = button("StepButton", "Шаг");
  QPushButton* resume = button("ResumeButton", "Продолжить");
  resume->setToolTip(QStringLiteral("Продолжить выполнение от выделенного"));
  QPushButton* stop = button("StopButton", "Прервать");
  stop->setEnabled(false);
  QPushButton* portButton = button("PortButton", "Порт");
  QPushButton* saveLog = button("SaveLogButton", "Лог в файл");
  QPushButton* clear = button("ClearButton", "Очистить");
  QPushButton* spy = button("SpyButton", "Слежение");
  QPushButton* emu = button("EmuButton", "Эмуляция");
  // Held down while emulation mode is on; "Прервать" ends it.
  emu->setCheckable(true);
  QPushButton* ok = button("OKButton", "Закрыть и сохранить изменеия");
  QCheckBox* noSpaces = check("NoSpacesCB", "убирать пустые строки");
  QCheckBox* da = check("DACB", "показать 0D 0A");
  QCheckBox* transit = check("TransitCB", "транзит");
  QCheckBox* hex = check("HEXCB", "HEX");
  connect(run, &QPushButton::clicked, this, &TSenderDebugForm::RunButtonClick);
  connect(step, &QPushButton::clicked, this, &TSenderDebugForm::StepButtonClick);
  connect(resume, &QPushButton::clicked, this, &TSenderDebugForm::ResumeButtonClick);
  connect(stop, &QPushButton::clicked, this, &TSenderDebugForm::StopButtonClick);
  connect(portButton, &QPushButton::clicked, this, [this] {
    if (EditPortSettings) EditPortSettings();
  });
  connect(saveLog, &QPushButton::clicked, this, &TSenderDebugForm::SaveLogButtonClick);
  connect(clear, &QPushButton::clicked, this, &TSenderDebugForm::ClearButtonClick);
  connect(spy, &QPushButton::clicked, this, &TSenderDebugForm::SpyButtonClick);
  connect(emu, &QPushButton::clicked, this, &TSenderDebugForm::EmuButtonClick);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  // clicked comes from the user and not from setChecked, so restoring the boxes at the end of
  // Build does not switch ports.
  connect(transit, &QCheckBox::clicked, this, &TSenderDebugForm::TransitCBClick);
  connect(hex, &QCheckBox::clicked, this, &TSenderDebugForm::HEXCBClick);

  senderTree_ = new TFramesTreeFrame(this);
  senderTree_->setObjectName(QStringLiteral("FramesTreeFrame1"));
  senderTree_->SenderData = &sender_;
  modemTree_ = new TMdmInitFrameForm(this);
  modemTree_->setObjectName(QStringLiteral("ModemInitFrm"));
  routeTree_ = new TRouteEditFrame(this);
  routeTree_->setObjectName(QStringLiteral("RouteEditFrame"));
  auto* trees = new QWidget(this);
  trees->setObjectName(QStringLiteral("Panel2"));
  auto* tl = new QVBoxLayout(trees);
  tl->setContentsMargins(0, 0, 0, 0);
  tl->addWidget(senderTree_);
  tl->addWidget(modemTree_);
  tl->addWidget(routeTree_);
  modemTree_->hide();
  routeTree_->hide();
  activeTree_ = senderTree_;

  log_ = new QTextEdit(this);
  log_->setObjectName(QStringLiteral("LogRichEdit"));
  log_->setLineWrapMode(QTextEdit::NoWrap);
  log_->setAcceptRichText(false);
  // A line typed here is bytes for the port: Tab goes on to the next control.
  log_->setTabChangesFocus(true);
  log_->setFont(QFont(QStringLiteral("Monospace")));
  // The filter lets LogKey take Enter before the editor turns it into a line break.
  log_->installEventFilter(this);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->addWidget(trees);
  splitter_->addWidget(log_);
  status_ = new QLabel(this);
  status_->setObjectName(QStringLiteral("StatusBar"));
  status_->setFrameShape(QFrame::StyledPanel);

  auto* row1 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{run, step, resume, stop, portButton, saveLog, clear})
    row1->addWidget(w);
  row1->addStretch();
  row1->addWidget(ok);
  auto* row2 = new QHBoxLayout;
  for (QWidget* w : std::initializer_list<QWidget*>{noSpaces, da, hex, transit, spy, emu}) row2->addWidget(w);
  row2->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row1);
  layout->addLayout(row2);
  layout->addWidget(splitter_, 1);
  layout->addWidget(status_);
  resize(900, 640);

  storage_->RestoreFormPlacement();
  saveDir_ = storage_->ReadString("SaveDialog.InitialDir");
  noSpaces->setChecked(storage_->ReadInteger("NoSpacesCB.Checked", 0) != 0);
  da->setChecked(storage_->ReadInteger("DACB.Checked", 0) != 0);
  transit->setChecked(storage_->ReadInteger("TransitCB.Checked", 0) != 0);
  hex->setChecked(storage_->ReadInteger("HEXCB.Checked", 0) != 0);
  const int panel = static_cast<int>(storage_->ReadInteger("Panel2.Height", 0));
  // A 0, stored or by default, leaves the splitter alone. The log is given at least 100: in a
  // window 640 high a stored 600 asks for 600 and 100, not 40.
  if (panel > 0) splitter_->setSizes({panel, std::max(100, height() - panel)});
  senderTree_->SetColumnWidths(Q(storage_->ReadString("ColumnsWidth")));
  modemTree_->SetColumnWidths(Q(storage_->ReadString("ModemColumnsWidth")));
  routeTree_->SetColumnWidths(Q(storage_->ReadString("RouteColumnsWidth")));
  routeTree_->SetHexMode(hex->isChecked());
}

void TSenderDebugForm::SaveSettings() {
  storage_->SaveFormPlacement();
  storage_->WriteString("SaveDialog.InitialDir", saveDir_);
  storage_->WriteInteger("NoSpacesCB.Checked", CheckBox("NoSpacesCB")->isChecked());
  storage_->WriteInteger("DACB.Checked", CheckBox("DACB")->isChecked());
  storage_->WriteInteger("TransitCB.Checked", CheckBox("TransitCB")->isChecked());
  storage_->WriteInteger("HEXCB.Checked", CheckBox("HEXCB")->isChecked());
  storage_->WriteInteger("Panel2.Height", splitter_->sizes().value(0));
  storage_->WriteString("ColumnsWidth", S(senderTree_->GetColumnWidths()));
  storage_->WriteString("ModemColumnsWidth", S(modemTree_->GetColumnWidths()));
  storage_->WriteString("RouteColumnsWidth", S(routeTree_->GetColumnWidths()));
}

// Gives null for an unknown name, and the callers use the result unchecked, so the object names
// given in Build have to stay in step with the names asked for.
QPushButton* TSenderDebugForm::Button(const QString& Name) const { return findChild<QPushButton*>(Name); }
QCheckBox* TSenderDebugForm::CheckBox(const QString& Name) const { return findChild<QCheckBox*>(Name); }

TCustomPort* TSenderDebugForm::WindowPort() const {
  // The transit port is made by TransitCBClick. Until then a checked box still yields the real
  // port, so the result is not null.
  return CheckBox("TransitCB")->isChecked() && transitPort_ ? static_cast<TCustomPort*>(transitPort_.get()) : &port_;
}

void TSenderDebugForm::ShowTree(QWidget* Tree) {
  for (QWidget* t : std::initializer_list<QWidget*>{senderTree_, modemTree_, routeTree_}) t->setVisible(t == Tree);
  // activeTree_ decides where OnFrame moves the selection and where FocusedPosition reads it, so
  // it must name the tree of the active emulator.
  activeTree_ = Tree;
}

void TSenderDebugForm::Prepare(TCustomEmulator* Emulator) {
  active_ = Emulator;
  // The form's hook is looked up at call time, so an owner may set it after the script; without it
  // the answer is false.
  active_->ChannelLine = [this](int c, int& s, int& f) { return ChannelLine && ChannelLine(c, s, f); };
  // Binds the new emulator to the port in use; it was created with the real port, whatever the
  // transit box says.
  TransitCBClick();
}

void TSenderDebugForm::SetSender(const TOkvSender& ASender) {
  // The form works on a copy. The caller fetches it back through Sender() when the dialog is
  // accepted, and closing otherwise leaves the original untouched.
  AssignOkvSender(sender_, ASender);
  if (!senderEmulator_) {
    senderEmulator_ = std::make_unique<TSenderEmulator>(
        &port_, [this](int s, int f, const std::string& t) { OnFrame(s, f, t); },
        [this](int s, int f, int e, int p) { OnWait(s, f, e, p); });
  }
  senderEmulator_->Sender = &sender_;
  senderEmulator_->ConfiguredChannel = [this] { return ConfiguredSenderChannel ? ConfiguredSenderChannel() : 0; };
  senderEmulator_->Running = false;
  Prepare(senderEmulator_.get());
  senderEmulator_->SetTransitChannel();
  senderTree_->RebuildTree();
  ShowTree(senderTree_);
  Button("SpyButton")->setEnabled(true);
}

void TSenderDebugForm::SetModemInit(const TModemInitVariantArray& AVariants, const TModemInitFrameList& AFrames) {
  if (!modemEmulator_) {
    modemEmulator_ = std::make_unique<TModemInitEmulator>(
        &port_, [this](int s, int f, const std::string& t) { OnFrame(s, f, t); },
        [this](int s, int f, int e, int p) { OnWait(s, f, e, p); });
  }
  modemTree_->LoadVariants(AVariants, AFrames);
  // The emulator reads the tree's own lists, so a cell edited between runs counts in the next one,
  // and the caller takes the same lists after OK.
  modemEmulator_->Variants = &modemTree_->Variants;
  modemEmulator_->Frames = modemTree_->Frames();
  Prepare(modemEmulator_.get());
  ShowTree(modemTree_);
  Button("SpyButton")->setEnabled(false);
}

void TSenderDebugForm::SetRoute(const TOkvRouteArray& AVariants, const TOkvRouteFrameList& AFrames) {
  if (!routeEmulator_) {
    routeEmulator_ = std::make_unique<TRouteEmulator>(
        &port_, [this](int s, int f, const std::string& t) { OnFrame(s, f, t); },
        [this](int s, int f, int e, int p) { OnWait(s, f, e, p); });
  }
  routeTree_->SetRoute(AVariants, AFrames);
  routeEmulator_->Variants = &routeTree_->Variants;
  routeEmulator_->Frames = routeTree_->Frames();
  Prepare(routeEmulator_.get());
  ShowTree(routeTree_);
  Button("SpyButton")->setEnabled(false);
}

void TSenderDebugForm::TransitCBClick() {
  if (CheckBox("TransitCB")->isChecked()) {
    if (!transitPort_) transitPort_ = std::make_unique<TTransitPort>(&device_);
    // Refreshed on each call and not just at creation: the device's protocol, address or time-out
    // may have changed since the port was made.
    transitPort_->Settings.DeviceProtocol = device_.BinaryProtocol() ? 1 : 0;
    transitPort_->Settings.DeviceAddress = device_.DeviceId();
    transitPort_->Settings.DeviceTimeOut = device_.TimeOut();
  }
  // The log's link joins the port before the emulator, so that received data
  // is queued for the log before the emulator can end its wait on it.
  TCustomPort* p = WindowPort();
  // The emulator lets go first, so that it joins anew behind the link even when the port stays the
  // same.
  if (active_) active_->BindPort(nullptr);
  link_.SetPort(p);
  if (active_) active_->BindPort(p);
}

void TSenderDebugForm::HEXCBClick() {
  routeTree_->SetHexMode(CheckBox("HEXCB")->isChecked());
  if (routeTree_->isVisible()) routeTree_->update();
}

void TSenderDebugForm::Lock(bool On) {
  // running_ also turns away a start by the timer or a button while Run has not returned.
  // "Прервать" is missing from the list below because it has to work during a run.
  running_ = On;
  senderTree_->setEnabled(!On);
  for (const char* name : {"RunButton", "StepButton", "PortButton", "OKButton", "ResumeButton"})
    Button(QString::fromLatin1(name))->setEnabled(!On);
  log_->setReadOnly(On);
  ShowStopState();
}

// "Прервать" ends a run, and emulation mode, which lasts between its runs.
void TSenderDebugForm::ShowStopState() {
  Button("StopButton")->setEnabled(running_ || emulationOn_);
  QPushButton* emu = Button("EmuButton");
  // A click flips a checkable button by itself, so the state is set back here when the mode did
  // not start.
  emu->setChecked(emulationOn_);
  emu->setEnabled(!emulationOn_);
}

// A port that cannot carry the script (closed, its link dropped) is told in
// the log: the emulators' own texts give only positions and times.
void TSenderDebugForm::ReportPortFailure() {
  const TResultCode result = active_->LastResult();
  if (result.Code == 26) PostLog(result.Text, kBlack);
}

bool TSenderDebugForm::FocusedPosition(int& Section, int& Frame) {
  // Gives the selected row as zero-based Section and Frame, or false when nothing is selected. For
  // a route it also sets the emulator's CurrentVariant, so it must not be called in mid-run.
  if (activeTree_ == routeTree_) {
    const QModelIndex index = routeTree_->FramesVSTree()->currentIndex();
    if (!index.isValid()) return false;
    const TRouteFramesModel::Node node = TRouteFramesModel::NodeOf(index);
    if (node.Level < 0) return false;
    routeEmulator_->CurrentVariant = node.Variant;
    // A variant's row gives section 0, frame 0; a section's row, its own number and frame 0; a
    // frame's row, both numbers.
    Section = node.Level >= 1 ? node.Section : 0;
    Frame = node.Level == 2 ? node.Index : 0;
    return true;
  }
  QModelIndex index;
  if (activeTree_ == senderTree_) {
    index = senderTree_->FramesVSTree()->currentIndex();
  } else {
    QTreeWidget* tree = modemTree_->FramesVSTree();
    QTreeWidgetItem* item = tree->currentItem();
    if (!item) return false;
    if (item->parent()) {
      // Here Section carries the variant's number: the second frame under the third variant gives
      // Section 2, Frame 1.
      Section = tree->indexOfTopLevelItem(item->parent());
      Frame = item->parent()->indexOfChild(item);
    } else {
      Section = tree->indexOfTopLevelItem(item);
      Frame = 0;
    }
    return true;
  }
  if (!index.isValid()) return false;
  index = index.siblingAtColumn(0);
  if (index.parent().isValid()) {
    Section = index.parent().row();
    Frame = index.row();
  } else {
    Section = index.row();
    Frame = 0;
  }
  return true;
}

void TSenderDebugForm::RunButtonClick() {
  if (!active_ || running_) return;
  Lock(true);
  logModel_.NewLinePending = true;
  log_->setFocus();
  // FocusedPosition or an earlier run may have left another variant, and a full run starts at the
  // first.
  if (active_ == routeEmulator_.get()) routeEmulator_->CurrentVariant = 0;
  active_->Run(0, 0);
  Lock(false);
  ReportPortFailure();
}

void TSenderDebugForm::StepButtonClick() {
  int s = 0;
  int f = 0;
  // running_ is tested before FocusedPosition, which would otherwise switch the variant under a
  // run in progress.
  if (!active_ || running_ || !FocusedPosition(s, f)) return;
  Lock(true);
  log_->setFocus();
  active_->Step(s, f);
  Lock(false);
  ReportPortFailure();
}

void TSenderDebugForm::ResumeButtonClick() {
  int s = 0;
  int f = 0;
  if (!active_ || running_ || !FocusedPosition(s, f)) return;
  Lock(true);
  logModel_.NewLinePending = true;
  log_->setFocus();
  active_->Run(s, f);
  Lock(false);
  ReportPortFailure();
}

void TSenderDebugForm::StopButtonClick() {
  // The flag falls before Stop: EmulatorTimerTimer may be waiting for the run to return, and it
  // restarts the timer if the mode is still on then.
  emulationOn_ = false;
  emulatorTimer_.stop();
  ShowStopState();
  if (active_) active_->Stop();
}

void TSenderDebugForm::ClearButtonClick() {
  // Model and editor are emptied together, because RenderLog takes block k of the editor for line
  // k of the model.
  logModel_.Clear();
  log_->clear();
}

void TSenderDebugForm::SaveLogButtonClick() {
  QString name;
  if (AskSaveFileName) {
    name = AskSaveFileName();
  } else {
    QFileDialog dialog(this, QString(), Q(saveDir_), QStringLiteral("Файл RTF (*.rtf);;Все (*.*)"));
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QStringLiteral("rtf"));
    dialog.setWindowModality(Qt::WindowModal);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) name = dialog.selectedFiles().first();
  }
  if (name.isEmpty()) return;
  const FileResult r = WriteFileAtomic(S(name), LogToRtf(logModel_));
  if (!r.ok) {
    QMessageBox::warning(this, windowTitle(), QStringLiteral("Не удалось сохранить файл %1: %2").arg(name, Q(r.error)));
    return;
  }
  // The folder is remembered after a successful write alone: "/logs/run.rtf" makes "/logs" the one
  // offered next time.
  const qsizetype slash = name.lastIndexOf(QLatin1Char('/'));
  if (slash >= 0) saveDir_ = S(name.left(slash));
}

void TSenderDebugForm::OnFrame(int Section, int Frame, const std::string& Text) {
  if (activeTree_ == senderTree_) {
    const QModelIndex index = senderTree_->Model()->index(Frame, 0, senderTree_->Model()->index(Section, 0));
    if (index.isValid()) senderTree_->FramesVSTree()->setCurrentIndex(index);
  } else if (activeTree_ == modemTree_) {
    modemTree_->Select(Section, Frame);
  } else if (routeEmulator_) {
    // The callback carries no variant, so a route's row is found with the one the emulator is in.
    const QModelIndex index =
        routeTree_->Model()->FrameIndex(TRouteFramePlace{routeEmulator_->CurrentVariant, Section, Frame});
    if (index.isValid()) routeTree_->FramesVSTree()->setCurrentIndex(index);
  }
  if (!Text.empty() || activeTree_ == senderTree_) PostLog(Text, kSilver);
}

// Port data reaches the log through the window's event queue; the emulators'
// and the window's own texts take the same way, so that every frame logs its
// header, what was sent, what came back and its time in that order.
void TSenderDebugForm::PostLog(const std::string& Text, uint32_t Colour) {
  QMetaObject::invokeMethod(this, [this, Text, Colour] { AppendLog(Text, Colour, true, false); }, Qt::QueuedConnection);
}

void TSenderDebugForm::OnWait(int Section, int Frame, int Elapsed, int Pause) {
  // Numbers shown count from 1: Section 0, Frame 2, Elapsed 300 and Pause 0 read "Секция 1, фрейм
  // 3: ожидание 300 мс".
  status_->setText(QStringLiteral("Секция %1, фрейм %2: %3 %4 мс")
                       .arg(Section + 1)
                       .arg(Frame + 1)
                       .arg(Pause != 0 ? QStringLiteral("пауза") : QStringLiteral("ожидание"))
                       .arg(Elapsed));
}

void TSenderDebugForm::AppendLog(const std::string& Text, uint32_t Colour, bool NewLine, bool PortData) {
  // Dropping of blank lines is limited to port data; frame headers and the window's own messages
  // are not subject to the box.
  logModel_.Append(Text, Colour, NewLine, PortData && CheckBox("NoSpacesCB")->isChecked());
  RenderLog();
}

void TSenderDebugForm::RenderLog() {
  QTextDocument* doc = log_->document();
  const auto& lines = logModel_.Lines();
  const int first = static_cast<int>(logModel_.FirstChanged());
  QTextCursor cursor(doc);
  cursor.beginEditBlock();
  if (first < doc->blockCount() && !(doc->blockCount() == 1 && doc->firstBlock().length() <= 1 && first == 0)) {
    const QTextBlock block = doc->findBlockByNumber(first);
    cursor.setPosition(block.position());
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
  } else {
    cursor.movePosition(QTextCursor::End);
    // With 5 blocks and a first of 5 the line has no block yet, so one is added.
    if (first > 0 && first >= doc->blockCount()) cursor.insertBlock();
  }
  for (size_t k = static_cast<size_t>(first); k < lines.size(); ++k) {
    if (k > static_cast<size_t>(first)) cursor.insertBlock();
    for (const auto& run : lines[k]) {
      QTextCharFormat format;
      format.setForeground(QColor::fromRgb(run.Colour));
      cursor.insertText(Q(run.Text), format);
    }
  }
  cursor.endEditBlock();
  log_->moveCursor(QTextCursor::End);
}

void TSenderDebugForm::PortData(const std::string& Bytes, bool Sent) {
  // Sent bytes ask for a new line and received ones do not, so an answer that arrives in pieces is
  // joined up in the log.
  AppendLog(PortDataText(Bytes, CheckBox("HEXCB")->isChecked(), CheckBox("DACB")->isChecked()), Sent ? kBlue : kGreen,
            Sent, true);
  // In emulation mode the received bytes also go to requests_, whose verdict picks an immediate
  // answer, one after the timer, or none.
  if (!emulationOn_ || Sent) return;
  Answer(requests_.Add(Bytes));
}

void TSenderDebugForm::Answer(TEmulationAnswer What) {
  if (What == TEmulationAnswer::Now)
    WindowPort()->Send(EmulationAnswerNow());
  else if (What == TEmulationAnswer::Delayed)
    answerTimer_.start();
}

void TSenderDebugForm::EmuButtonClick() {
  // These values stand when there is no callback or when it leaves them as they are, as it does
  // without a device image.
  int base = 2;
  int count = 1;
  if (EmulationPeriod) EmulationPeriod(base, count);
  const int period = EmulationPeriodMinutes(base, count);
  emulationOn_ = period > 0;
  ShowStopState();
  if (!emulationOn_) return;
  emulationPeriod_ = period;
  lastEmulationStart_ = 0;
  requests_.Clear();
  EmulatorTimerTimer();
}

void TSenderDebugForm::EmulatorTimerTimer() {
  if (!emulationOn_ || running_) return;
  const double now = NowDays();
  if (!EmulationRunDue(now, lastEmulationStart_, emulationPeriod_)) {
    if (!emulatorTimer_.isActive()) emulatorTimer_.start();
    return;
  }
  // The timer rests during the run, for RunButtonClick returns only when the run is over. The
  // start is noted before it, so the period is counted from start to start.
  emulatorTimer_.stop();
  lastEmulationStart_ = now;
  PostLog("Старт эмуляции " + S(QDateTime::currentDateTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"))),
          kBlack);
  RunButtonClick();
  if (emulationOn_) emulatorTimer_.start();
}

// Enter in the log sends its last line and CR through the window's port
// (transit too), without logging it a second time.
bool TSenderDebugForm::LogKey(QKeyEvent* Event) {
  if (Event->key() != Qt::Key_Return && Event->key() != Qt::Key_Enter) return false;
  // Enter is swallowed here and below, so the editor adds no line break of its own; during a run
  // nothing is sent.
  if (log_->isReadOnly()) return true;
  const std::optional<std::string> bytes = TypedBytes(S(log_->document()->lastBlock().text()), TTypedForm::Text);
  if (!bytes) {
    QApplication::beep();  // a character with no Windows-1251 byte: nothing is sent
    return true;
  }
  TCustomPort* port = WindowPort();
  // The line already stands in the log as typed. Off the port, the link does not report it as
  // sent; it is put back right after.
  link_.SetPort(nullptr);
  port->Send(*bytes + "\r");
  link_.SetPort(port);
  return true;
}

bool TSenderDebugForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == log_ && Event->type() == QEvent::KeyPress && LogKey(static_cast<QKeyEvent*>(Event))) return true;
  return QDialog::eventFilter(Watched, Event);
}

void TSenderDebugForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  if (activeTree_ != routeTree_) return;
  if (layout()) layout()->activate();
  routeTree_->ShowFromLeftEdge();
}

// Every way of closing (the close box, Escape, "Закрыть и сохранить
// изменеия") ends emulation mode and a run: neither goes on in a hidden window.
void TSenderDebugForm::done(int Result) {
  // As in StopButtonClick, the mode goes off before the run is stopped, so EmulatorTimerTimer does
  // not start the timer again behind a closed window.
  emulationOn_ = false;
  emulatorTimer_.stop();
  ShowStopState();
  if (running_ && active_) active_->Stop();
  QDialog::done(Result);
}

void TSenderDebugForm::SpyButtonClick() {
  SpyActive = true;
  if (!spy_) spy_ = new TSenderSpyForm(*this);
  spy_->exec();
  SpyActive = false;
}

// ------------------------------------------------------------------ TSenderSpyForm

TSenderSpyForm::TSenderSpyForm(TSenderDebugForm& Owner) : QDialog(&Owner), owner_(Owner) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Наблюдение за рассылкой"));
  setWindowModality(Qt::WindowModal);
  auto* layout = new QGridLayout(this);
  layout->addWidget(new QLabel(QStringLiteral("Рассылка"), this), 0, 0);
  int row = 0;
  // Fill and PollOnce find the labels by these names, and findChild minds case: "db7Label" and
  // "db8Label" are spelt in small letters in both places.
  for (const char* name : {"SenderEnabledLabel", "FaseLabel", "LastDataLabel", "LastErrorLabel", "DB1Label", "DB2Label",
                           "DB3Label", "DB4Label", "DB5Label", "DB6Label", "db7Label", "db8Label"}) {
    auto* label = new QLabel(this);
    label->setObjectName(QString::fromLatin1(name));
    layout->addWidget(label, row++, 1);
  }
  resize(520, 300);
}

QLabel* TSenderSpyForm::Label(const QString& Name) const { return findChild<QLabel*>(Name); }

void TSenderSpyForm::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // No frame has the number -1, so the first active state after showing is logged.
  LastShownFrame = -1;
  if (TCustomEmulator* e = owner_.ActiveEmulator()) {
    e->StartTick = e->Tick();
    e->Running = true;
  }
  Closing = false;
  // One chain of polls at a time: a chain still running from an earlier
  // showing goes on serving this one.
  if (polling_) return;
  polling_ = true;
  QMetaObject::invokeMethod(this, &TSenderSpyForm::Poll, Qt::QueuedConnection);
}

void TSenderSpyForm::Poll() {
  // Each poll queues the next instead of looping, so clicks and repaints get their turn between
  // requests. polling_ falls with the last one, and the next showing may then start a new chain.
  const bool goOn = PollOnce();
  polling_ = goOn;
  if (goOn) QMetaObject::invokeMethod(this, &TSenderSpyForm::Poll, Qt::QueuedConnection);
}

bool TSenderSpyForm::PollOnce() {
  if (Closing || !isVisible()) return false;
  TOkv33042LKX& device = owner_.Device();
  device.Execute("F9", TReplyForm::Data(static_cast<int>(kF9ReplyBytes)), 1, 1);
  const TResultCode result = device.LastResult();
  // Closing is asked again because the window can be closed while Execute waits for the reply,
  // which must then not be shown.
  if (result.Code == 6 || Closing) return false;
  if (result.Code == 0) {
    // The size is tested below since substr(1) throws on an empty string; a reply with no data
    // gives DecodeF9 an empty one.
    const std::string reply = HexToBytes(device.ReplyText());
    // The reply's data after its status byte.
    if (auto state = DecodeF9(reply.size() > 1 ? reply.substr(1) : std::string())) Fill(*state);
  } else if (SenderStateRefused(result.Code)) {
    // A controller that refuses the request answers every repeat at once the
    // same way: the window says why and asks no more.
    Label("SenderEnabledLabel")->setText(Q(result.Text));
    return false;
  }
  // Reached after other errors as well: the labels keep the last state and the request is
  // repeated.
  return true;
}

void TSenderSpyForm::Fill(const TSenderLiveState& State) {
  std::array<int, 8> max{};
  if (owner_.BaseRecordCounts) max = owner_.BaseRecordCounts();
  const TSenderSpyTexts t = SenderSpyTexts(State, max);
  Label("SenderEnabledLabel")->setText(Q(t.Enabled));
  Label("FaseLabel")->setText(Q(t.Fase));
  Label("LastDataLabel")->setText(Q(t.LastData));
  Label("LastErrorLabel")->setText(Q(t.LastError));
  const char* names[8] = {"DB1Label", "DB2Label", "DB3Label", "DB4Label", "DB5Label", "DB6Label", "db7Label", "db8Label"};
  for (int i = 0; i < 8; ++i) Label(QString::fromLatin1(names[i]))->setText(Q(t.Bases[static_cast<size_t>(i)]));
  // One number for section and frame, unique while frames stay below 64: section 2, frame 5 gives
  // 133. A repeated report of the same frame is not logged again.
  const int frame = State.Section * 64 + State.Frame;
  if (!State.Active || frame == LastShownFrame) return;
  TSenderEmulator* emulator = owner_.SenderEmulator();
  if (!emulator) return;
  const int retry = SpyRetryNumber(owner_.Sender(), State.Section, State.Frame, State.AttemptsLeft);
  const std::string text = emulator->StatusText(State.Section, State.Frame, retry);
  // OnFrame is the callback given in SetSender, so the row is selected and the line logged as in a
  // run.
  if (emulator->OnFrame) emulator->OnFrame(State.Section, State.Frame, text);
  LastShownFrame = frame;
  emulator->StartTick = emulator->Tick();
}

void TSenderSpyForm::closeEvent(QCloseEvent* event) {
  // The close box goes the way of Escape: reject ends the polling and hides the window, and the
  // event is ignored because nothing is left for it to do.
  reject();
  event->ignore();
}

void TSenderSpyForm::reject() {
  // Closing is set before Abort, so a PollOnce that comes back from Execute sees it and ends its
  // chain.
  Closing = true;
  owner_.Device().Abort();
  if (TCustomEmulator* e = owner_.ActiveEmulator()) e->Running = false;
  QDialog::reject();
}
