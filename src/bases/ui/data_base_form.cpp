/*
 * Shows the records of a controller's eight archive bases, one tab per base, as parameter values,
 * alarm event states, journal text or raw bytes. A tab change rebuilds the adapter list and grid,
 * asks for the current record number and reads that record; list clicks and navigation then change
 * the adapter or number kept in state_ and read again. Reads go through a TBaseRecordReader into
 * state_, and ShowRecord draws from state_ according to the base type and the last result. Lists
 * are filled under the filling_ flag so that their signals do not start reads. Record numbers
 * count from 0 inside and from 1 on screen.
 */
#include "bases/ui/data_base_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QTabBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

#include "adapters/custom_adapter.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/database_description.h"
#include "app/ui/form_storage.h"
#include "app/ui/spin_edit.h"
#include "app/ui/view_columns.h"
#include "bases/journal_texts.h"
#include "bases/text_format.h"
#include "bases/viewer_reader.h"
#include "controller/date_time.h"
#include "controller/routes.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/user_interface.h"
#include "controller/value_codec.h"
#include "editions/okv33042_lkx.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// The texts carry the controller's own line breaks ("\r", "\r\n").
QString LabelText(const std::string& s) {
  // The pair is replaced before the lone "\r": in the other order "\r\n" would become two line
  // breaks.
  QString t = Q(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return t;
}

// Short date and long time; the time is left out at exactly midnight.
std::string DateTimeText(TDateTime Moment) {
  // 5 March 2024 at 00:00:00 gives "05.03.2024"; one second later it gives "05.03.2024 00:00:01".
  const TDateParts d = DecodeDateTime(Moment);
  std::string text = Printf("%02d.%02d.%04d", d.Day, d.Month, d.Year);
  if (d.Hour != 0 || d.Minute != 0 || d.Second != 0) text += Printf(" %02d:%02d:%02d", d.Hour, d.Minute, d.Second);
  return text;
}

// The periodic, archive and journal shows test this before they put a record's contents on screen.
bool RecordSound(const TOkvRecord& Record) { return Record.StoredChecksum == Record.ComputedChecksum; }

// An index past the block's values reads as 0, so in a short block the missing state bits show as
// clear.
long long ValueBits(const TOkvDataBlock& Block, size_t Index) {
  if (Index >= Block.Values.size()) return 0;
  return static_cast<long long>(Block.Values[Index].Value.AsNumber());
}

// Error boxes of the viewer: the controller's result text, not for Skip.
void ShowReadError(TOkv33042LKX* Device, std::initializer_list<int> Skip) {
  // Codes in Skip open no box. Without a device there is no result to report and nothing is shown.
  if (Device != nullptr) Device->ShowError("Ошибка", "", mb::Ok | mb::IconError, Skip);
}

const QColor kLinkFailureColour(Qt::red);

}  // namespace

// ------------------------------------------------------------ go to record

TRecordNumberForm::TRecordNumberForm(QWidget* Parent) : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Переход к записи"));
  auto* label = new QLabel(QStringLiteral("Номер записи в БД"), this);
  RecordSpinEdit = new TSpinEdit(this);
  RecordSpinEdit->setObjectName("RecordSpinEdit");
  label->setBuddy(RecordSpinEdit);
  OKButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  CurrentButton = new QPushButton(QStringLiteral("Текущая"), this);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  connect(CurrentButton, &QPushButton::clicked, this, [this] {
    int number = 0;
    // ReadCurrent gives a number counted from 0, the field counts from 1. When the callback is
    // unset or fails, the field keeps what was typed.
    if (ReadCurrent && ReadCurrent(number)) RecordSpinEdit->setValue(number + 1);
  });
  auto* row = new QHBoxLayout;
  row->addWidget(label);
  row->addWidget(RecordSpinEdit, 1);
  row->addWidget(CurrentButton);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(row);
  layout->addLayout(buttons);
}

void TRecordNumberForm::Setup(int Count, int Value) {
  // The range comes before the value, because a spin box cuts a value to the range it has at that
  // moment. An empty base still gets the range 1 to 1, so the field holds a valid number.
  RecordSpinEdit->setRange(1, std::max(Count, 1));
  RecordSpinEdit->setValue(Count <= 0 ? 1 : Value);
  RecordSpinEdit->selectAll();
  RecordSpinEdit->setFocus();
}

// ------------------------------------------------------------------ viewer

TDataBaseForm::TDataBaseForm(TAppContext& Context, QWidget* Parent) : QDialog(Parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName("DataBaseForm");
  setWindowTitle(QStringLiteral("База данных регистратора"));
  remembered_.Clear();

  BaseNumTabControl = new QTabBar(this);
  BaseNumTabControl->setObjectName("BaseNumTabControl");
  // The tab index doubles as the base number: "База 1" is base 0.
  for (int n = 1; n <= 8; ++n) BaseNumTabControl->addTab(QStringLiteral("База %1").arg(n));
  BaseNumTabControl->setExpanding(true);
  // Connected after the tabs are added, since adding the first tab makes it current and emits this
  // signal while the other widgets do not exist yet.
  connect(BaseNumTabControl, &QTabBar::currentChanged, this, [this] {
    if (!filling_) BaseNumTabControlChange();
  });
  // A base whose read was cut is read again by a click on its own tab.
  connect(BaseNumTabControl, &QTabBar::tabBarClicked, this, [this](int Index) {
    // A click on the tab already shown emits no currentChanged, so a repeated read has to start
    // here. A click on another tab fails the index test and is left to currentChanged, which keeps
    // the base from being read twice.
    if (!filling_ && readCut_ && Index == BaseNumTabControl->currentIndex()) BaseNumTabControlChange();
  });

  AllRecordsLabel = new QLabel(this);
  AllRecordsLabel->setObjectName("AllRecordsLabel");
  RecordLabel = new QLabel(this);
  RecordLabel->setObjectName("RecordLabel");
  RecordLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Room for two lines, because the alarm text breaks after the date; a one-line header then takes
  // the same height and the widgets below do not jump.
  RecordLabel->setMinimumHeight(RecordLabel->fontMetrics().height() * 2 + 4);
  RecordLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);

  AdListBox = new QListWidget(this);
  AdListBox->setObjectName("AdListBox");
  AdListBox->setAccessibleName(QStringLiteral("Адаптеры"));
  AdListBox->setContextMenuPolicy(Qt::CustomContextMenu);
  AdaptersPopupMenu = new QMenu(this);
  ClearCurNumCashItem = AdaptersPopupMenu->addAction(QStringLiteral("Обнулить номера текущих записей"));
  connect(ClearCurNumCashItem, &QAction::triggered, this, &TDataBaseForm::ClearCurNumCashItemClick);
  connect(AdListBox, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { AdaptersPopupMenu->popup(AdListBox->viewport()->mapToGlobal(At)); });
  // Mouse selection is handled here and keyboard selection by the connection below.
  connect(AdListBox, &QListWidget::itemClicked, this, [this] { AdListBoxClick(); });
  connect(AdListBox, &QListWidget::currentRowChanged, this, [this] {
    // While a mouse button is down the row change belongs to a click, which itemClicked reports by
    // itself; handling both would read the record twice. Changes made by code under filling_ are
    // ignored too.
    if (!filling_ && QApplication::mouseButtons() == Qt::NoButton) AdListBoxClick();
  });

  AdGridPanel = new QFrame(this);
  AdGridPanel->setObjectName("AdGridPanel");
  AdGridCaption = new QLabel(AdGridPanel);
  AdGridCaption->setObjectName("AdGridCaption");
  // A fixed-width font for the raw view, which ShowRawView puts into this label in place of the
  // grid.
  AdGridCaption->setFont(QFont(QStringLiteral("Monospace")));
  AdGridCaption->setTextInteractionFlags(Qt::TextSelectableByMouse);
  AdGridCaption->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  AdGridCaption->setVisible(false);
  ParamGrid = new QTableWidget(0, 2, AdGridPanel);
  ParamGrid->setObjectName("ParamGrid");
  ParamGrid->setAccessibleName(QStringLiteral("Параметры записи"));
  ParamGrid->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
  ParamGrid->verticalHeader()->setVisible(false);
  ParamGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ParamGrid->setSelectionMode(QAbstractItemView::SingleSelection);
  ParamGrid->setWordWrap(false);
  auto* gridLayout = new QVBoxLayout(AdGridPanel);
  gridLayout->setContentsMargins(0, 0, 0, 0);
  gridLayout->addWidget(AdGridCaption);
  gridLayout->addWidget(ParamGrid, 1);

  JournalRecLabel = new QLabel(this);
  JournalRecLabel->setObjectName("JournalRecLabel");
  JournalRecLabel->setWordWrap(true);
  JournalRecLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  JournalRecLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  JournalRecLabel->setVisible(false);

  // The grid panel and the journal label share this side of the splitter; ShowAdapterPanel shows
  // one and hides the other.
  auto* right = new QWidget(this);
  auto* rightLayout = new QVBoxLayout(right);
  rightLayout->setContentsMargins(0, 0, 0, 0);
  rightLayout->addWidget(AdGridPanel, 1);
  rightLayout->addWidget(JournalRecLabel, 1);
  Splitter = new QSplitter(Qt::Horizontal, this);
  Splitter->addWidget(AdListBox);
  Splitter->addWidget(right);
  Splitter->setStretchFactor(1, 1);
  Splitter->setChildrenCollapsible(false);
  Splitter->setSizes({220, 420});

  ViewTypeRG = new QGroupBox(QStringLiteral("отображать в"), this);
  ViewTypeRG->setObjectName("ViewTypeRG");
  auto* viewLayout = new QHBoxLayout(ViewTypeRG);
  // The order matters: ShowAdapterValues takes button 1 as hex, button 2 as bin and anything else
  // as dec.
  const char* views[] = {"dec", "hex", "bin"};
  for (size_t i = 0; i < 3; ++i) {
    ViewTypeButtons[i] = new QRadioButton(QString::fromLatin1(views[i]), ViewTypeRG);
    viewLayout->addWidget(ViewTypeButtons[i]);
    connect(ViewTypeButtons[i], &QRadioButton::clicked, this, &TDataBaseForm::ViewTypeRGClick);
  }
  ViewTypeButtons[0]->setChecked(true);

  // The actions carry the keys; the buttons are their faces.
  const auto makeAction = [this](const char* Name, const QString& Text, const QString& Keys, const QString& Hint) {
    auto* a = new QAction(Text, this);
    a->setObjectName(QString::fromLatin1(Name));
    a->setShortcut(QKeySequence(Keys));
    a->setShortcutContext(Qt::WindowShortcut);
    a->setToolTip(Hint);
    a->setStatusTip(Hint);
    // A shortcut works only for an action that belongs to a widget, so each one is added to the
    // window itself.
    addAction(a);
    return a;
  };
  ForwardAction = makeAction("ForwardAction", QStringLiteral("Вперед"), QStringLiteral("Ctrl+Up"),
                             QStringLiteral("Следующая запись"));
  BackwardAction = makeAction("BackwardAction", QStringLiteral("Назад"), QStringLiteral("Ctrl+Down"),
                              QStringLiteral("Предыдущая запись"));
  // The steps of ten records get no button below and are reached by their keys.
  FFAction = makeAction("FFAction", QStringLiteral(">>"), QStringLiteral("Ctrl+PgUp"), QString());
  BBAction = makeAction("BBAction", QStringLiteral("<<"), QStringLiteral("Ctrl+PgDown"), QString());
  NAction = makeAction("NAction", QStringLiteral("Запись №"), QStringLiteral("Ctrl+N"),
                       QStringLiteral("Переход к записи с указанным номером"));
  TestAction = makeAction("TestAction", QStringLiteral("Тестировать"), QStringLiteral("Ctrl+T"),
                          QStringLiteral("Последовательная проверка контрольных сумм записей"));
  connect(ForwardAction, &QAction::triggered, this, [this] { RecNoClick(1); });
  connect(BackwardAction, &QAction::triggered, this, [this] { RecNoClick(-1); });
  connect(FFAction, &QAction::triggered, this, [this] { RecNoClick(10); });
  connect(BBAction, &QAction::triggered, this, [this] { RecNoClick(-10); });
  connect(NAction, &QAction::triggered, this, &TDataBaseForm::BitBtn4Click);
  connect(TestAction, &QAction::triggered, this, &TDataBaseForm::TestBitBtnClick);

  const auto face = [this](const char* Name, QAction* Action) {
    auto* b = new QPushButton(Action->text(), this);
    b->setObjectName(QString::fromLatin1(Name));
    b->setToolTip(Action->toolTip());
    // Keeps Enter from pressing a button that merely has the focus nearby; QDialog makes its push
    // buttons auto-default otherwise.
    b->setAutoDefault(false);
    connect(b, &QPushButton::clicked, Action, &QAction::trigger);
    // The button follows its action's state, so SetNavigation has only the actions to switch.
    connect(Action, &QAction::enabledChanged, b, &QWidget::setEnabled);
    return b;
  };
  BitBtn1 = face("BitBtn1", BackwardAction);
  BitBtn2 = face("BitBtn2", ForwardAction);
  BitBtn4 = face("BitBtn4", NAction);
  TestBitBtn = face("TestBitBtn", TestAction);
  ReverseCB = new QCheckBox(QStringLiteral("обратный тест"), this);
  ReverseCB->setObjectName("ReverseCB");
  TestLinksCB = new QCheckBox(QStringLiteral("проверять связь"), this);
  TestLinksCB->setObjectName("TestLinksCB");
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  CloseButton->setObjectName("CloseButton");
  CloseButton->setAutoDefault(false);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BitBtn1);
  buttons->addWidget(BitBtn2);
  buttons->addWidget(BitBtn4);
  buttons->addSpacing(12);
  buttons->addWidget(TestBitBtn);
  auto* testOptions = new QVBoxLayout;
  testOptions->addWidget(ReverseCB);
  testOptions->addWidget(TestLinksCB);
  buttons->addLayout(testOptions);
  buttons->addStretch(1);
  buttons->addWidget(ViewTypeRG);
  buttons->addWidget(CloseButton);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BaseNumTabControl);
  layout->addWidget(AllRecordsLabel);
  layout->addWidget(RecordLabel);
  layout->addWidget(Splitter, 1);
  layout->addLayout(buttons);

  RecordNumberForm = new TRecordNumberForm(this);
  RecordNumberForm->ReadCurrent = [this](int& Number) {
    // Number reaches the dialog counted from 0. A failure is reported here, and the false result
    // tells the dialog to leave its field alone.
    const int result = ReadCurrentNumber(Number);
    if (result != 0) ShowReadError(Device(), {0, 6});
    return result == 0;
  };
  resize(760, 520);
  // Done after the buttons are tied to the actions, so that both start disabled. Navigation is
  // enabled once a base has given its current number.
  SetNavigation(false);
  // Comes last: restoring needs the finished widgets, and a stored placement has to override the
  // default size set above.
  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, "DataBaseForm");
  RestoreStorage();
}

TDataBaseForm::~TDataBaseForm() = default;

void TDataBaseForm::SetReader(std::unique_ptr<TBaseRecordReader> Reader) {
  // From here on Reader() returns this object and no longer makes one for the current device. With
  // a null Reader the read methods return 10.
  reader_ = std::move(Reader);
  ownReader_ = false;
}

TBaseRecordReader* TDataBaseForm::Reader() {
  // The context's controller can change between two uses of a kept window.
  if (ownReader_) {
    if (Device() == nullptr) return nullptr;
    // Each call replaces the previous reader, so a pointer obtained earlier is dead after the next
    // call. Take it afresh for each operation and do not keep it.
    reader_ = std::make_unique<TDeviceRecordReader>(*Device(), context_.Progress);
  }
  return reader_.get();
}

TOkv33042LKX* TDataBaseForm::Device() const { return context_.CurrentDevice(); }

TOkv33042LKXEprom* TDataBaseForm::Image() const { return Device() != nullptr ? Device()->Eprom() : nullptr; }

int TDataBaseForm::BaseType() const {
  const TOkv33042LKXEprom* image = Image();
  // Type 0 stands for "no image or no such base", which lets callers compare types without
  // checking the image first.
  if (image == nullptr || state_.Base < 0 || state_.Base >= kLKBaseCount) return 0;
  return image->Bases[static_cast<size_t>(state_.Base)].DatabaseType;
}

bool TDataBaseForm::LinkFailure(int Item) const {
  // Items outside the flags count as linked, so callers may pass a row without checking it.
  return Item >= 0 && static_cast<size_t>(Item) < linkFlags_.size() && linkFlags_[static_cast<size_t>(Item)];
}

int TDataBaseForm::SelectedAdapter() const {
  const int type = BaseType();
  // Alarm and journal bases have no adapter choice and use 0, as does an empty list.
  if (type == kBaseAlarm || type == kBaseJournal || adapters_.empty()) return 0;
  const int row = AdListBox->currentRow();
  // Turns a list row into an adapter number: with adapters 2, 5 and 7 listed, row 1 gives 5. With
  // no row selected, or one out of range, the first listed adapter is taken.
  return adapters_[static_cast<size_t>(row >= 0 && static_cast<size_t>(row) < adapters_.size() ? row : 0)];
}

// -------------------------------------------------------------- settings

void TDataBaseForm::RestoreStorage() {
  // Without a settings file nothing is restored, and SaveStorage likewise writes nothing.
  if (storage_->IniFileName().empty()) return;
  storage_->RestoreFormPlacement();
  ReverseCB->setChecked(storage_->ReadInteger("ReverseCB_Checked", 0) != 0);
  TestLinksCB->setChecked(storage_->ReadInteger("TestLinksCB_Checked", 0) != 0);
  const long long width = storage_->ReadInteger("AdListBox_Width", 0);
  // A missing or zero width keeps the sizes set in the constructor.
  if (width > 0) {
    // The splitter may not have been laid out yet, so at least 640 is assumed for its width. A
    // stored 200 is then divided as 200 and 440.
    const int total = std::max(Splitter->width(), 640);
    Splitter->setSizes({static_cast<int>(std::min<long long>(width, total - 100)), total - static_cast<int>(width)});
  }
}

void TDataBaseForm::SaveStorage() {
  if (storage_->IniFileName().empty()) return;
  storage_->SaveFormPlacement();
  storage_->WriteInteger("ReverseCB_Checked", ReverseCB->isChecked() ? 1 : 0);
  storage_->WriteInteger("TestLinksCB_Checked", TestLinksCB->isChecked() ? 1 : 0);
  storage_->WriteInteger("AdListBox_Width", AdListBox->width());
}

void TDataBaseForm::done(int Result) {
  // Accepting, rejecting and the close box all end in done(), which makes this the one place where
  // the settings have to be saved.
  SaveStorage();
  QDialog::done(Result);
}

void TDataBaseForm::resizeEvent(QResizeEvent* Event) {
  QDialog::resizeEvent(Event);
  // The first column of an alarm base has a computed width, so it is worked out again for the new
  // size.
  SizeColumns();
}

// ------------------------------------------------------------------- reads

int TDataBaseForm::ReadCurrentNumber(int& Number) {
  TBaseRecordReader* reader = Reader();
  // 10 is the window's own answer when there is no reader, so callers treat it like any failed
  // read.
  if (reader == nullptr) return 10;
  const int result = reader->ReadCurrentNumber(state_.Base, SelectedAdapter(), Number);
  // Only archive bases have their numbers remembered for each adapter; AdListBoxClick uses them to
  // return to an adapter without asking the controller again.
  if (result == 0 && IsArchive()) remembered_.Set(state_.Base, SelectedAdapter(), Number);
  return result;
}

int TDataBaseForm::ReadRecord(bool WithProgress) {
  TBaseRecordReader* reader = Reader();
  if (reader == nullptr) return 10;
  // ReadViewerRecord takes base, adapter and number from state_, so the adapter has to be brought
  // up to date with the list before the call.
  state_.Adapter = SelectedAdapter();
  const int result = ReadViewerRecord(*reader, state_, WithProgress);
  // No box for an abort, which SayReadCut explains on a tab change, nor for results ShowRecord can
  // draw itself, such as a bad checksum. Callers go on to ShowRecord only when ViewerShowsResult
  // accepts the returned code.
  if (result != 0 && result != kViewerAborted && !ViewerShowsResult(result)) ShowReadError(Device(), {0, 6, 201, 202});
  return result;
}

// ------------------------------------------------------------------ layout

void TDataBaseForm::SetNavigation(bool On) {
  // The buttons and the shortcuts obey the same switch, as both work through these actions.
  for (QAction* a : {ForwardAction, BackwardAction, FFAction, BBAction, NAction, TestAction}) a->setEnabled(On);
}

void TDataBaseForm::ClearTexts() {
  // The parameter grid keeps its contents; callers hide the panel or empty the rows themselves
  // where old values must not stay visible.
  RecordLabel->clear();
  JournalRecLabel->clear();
  AdGridCaption->clear();
  AdGridCaption->setVisible(false);
}

void TDataBaseForm::ShowAdapterPanel(bool On) {
  AdGridPanel->setVisible(On);
  JournalRecLabel->setVisible(!On);
}

void TDataBaseForm::SizeColumns() {
  if (ParamGrid == nullptr) return;
  // The columns follow the panel: an alarm base's event column is as narrow
  // as its longest caption ("Событие 255" at most) lets it be.
  QHeaderView* header = ParamGrid->horizontalHeader();
  if (BaseType() == kBaseAlarm) {
    // The mode changes before the width is set, because a stretched section does not accept a
    // width from code.
    header->setSectionResizeMode(0, QHeaderView::Fixed);
    const int gridLine = ParamGrid->showGrid() ? 1 : 0;
    // Takes the widest of the header and the captions, with one pixel added to a cell for the grid
    // line: a header of 60 and a longest cell of 75 give 76.
    int width = header->sectionSizeHint(0);
    for (int r = 0; r < ParamGrid->rowCount(); ++r)
      width = std::max(width, ParamGrid->sizeHintForIndex(ParamGrid->model()->index(r, 0)).width() + gridLine);
    ParamGrid->setColumnWidth(0, width);
  } else {
    // Undoes the fixed mode left by an alarm base shown earlier.
    header->setSectionResizeMode(0, QHeaderView::Stretch);
  }
  header->setSectionResizeMode(1, QHeaderView::Stretch);
}

void TDataBaseForm::FillParamGrid() {
  const TOkv33042LKXEprom* image = Image();
  // An adapter that is missing or not a TParametersAdapter gives no parameter rows.
  const auto* adapter = image ? dynamic_cast<const TParametersAdapter*>(image->GetAdapter(SelectedAdapter())) : nullptr;
  const int selected = adapter ? adapter->CountEnabledParameters() : 0;
  const bool archive = IsArchive();
  // The header row is the table's own; the rows below it are the parameters.
  const int rows = archive ? std::max(selected, 1) : selected + 1;
  ParamGrid->clearContents();
  ParamGrid->setRowCount(rows);
  int row = 0;
  if (adapter != nullptr) {
    for (int p = 0; p < adapter->ParamCount && p < kMaxAdapterParameters; ++p) {
      const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(p)];
      // ShowAdapterValues skips parameters by the same test on Selected and Size. The two loops
      // must stay alike, or values would land beside the wrong names.
      if (parameter.Selected == 0 || parameter.Size == 0 || row >= rows) continue;
      ParamGrid->setItem(row++, 0, new QTableWidgetItem(Q(parameter.Name)));
    }
  }
  if (!archive) ParamGrid->setItem(rows - 1, 0, new QTableWidgetItem(QStringLiteral("Состояние связи")));
  // The show methods write to column 1 without a null check, so every row needs an item there,
  // including rows that got no name.
  for (int r = 0; r < rows; ++r)
    if (ParamGrid->item(r, 1) == nullptr) ParamGrid->setItem(r, 1, new QTableWidgetItem);
  SizeColumns();
}

void TDataBaseForm::FillEventGrid() {
  const TOkv33042LKXEprom* image = Image();
  eventCodes_.clear();
  if (image != nullptr) {
    // For an alarm base the AdapterMask bytes are read as a set of event codes, not of adapters.
    const TDatabaseDesc& desc = image->Bases[static_cast<size_t>(state_.Base)];
    // Bit code % 8 of byte code / 8 marks an event: code 10 is bit 2 of byte 1. A mask shorter
    // than 32 bytes ends the search early.
    for (int code = 0; code < 256 && static_cast<size_t>(code / 8) < desc.AdapterMask.size(); ++code)
      if ((desc.AdapterMask[static_cast<size_t>(code / 8)] >> (code % 8)) & 1) eventCodes_.push_back(code);
  }
  ParamGrid->clearContents();
  ParamGrid->setRowCount(static_cast<int>(eventCodes_.size()));
  for (size_t r = 0; r < eventCodes_.size(); ++r) {
    // Row r stands for eventCodes_[r]; ShowAlarmRecord relies on this order when it fills in the
    // states.
    ParamGrid->setItem(static_cast<int>(r), 0, new QTableWidgetItem(QStringLiteral("Событие %1").arg(eventCodes_[r])));
    ParamGrid->setItem(static_cast<int>(r), 1, new QTableWidgetItem);
  }
  SizeColumns();
}

void TDataBaseForm::SetCaption() {
  setWindowTitle(Q(Printf("База данных регистратора %d (%s)", state_.Base + 1, BaseTypeName(BaseType()).c_str())));
}

void TDataBaseForm::RefreshTotals() {
  AllRecordsLabel->setText(Q(Printf("Всего записей %d, номер последней записи: %d", state_.Count, state_.Number + 1)));
}

void TDataBaseForm::PaintLinkFlags() {
  // An empty brush gives an item its default colour back, so items marked earlier lose the red.
  for (int i = 0; i < AdListBox->count(); ++i)
    AdListBox->item(i)->setForeground(LinkFailure(i) ? QBrush(kLinkFailureColour) : QBrush());
}

// ------------------------------------------------------------- tab change

bool TDataBaseForm::Init(int Adapter) {
  // Opens the window on a base. A non-negative Adapter picks the base through FindViewerBase
  // together with the adapter's row in that base's list; a negative one, or an adapter found in no
  // base, stays with the image's CurrentBase.
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr) return false;
  int position = 0;
  if (Adapter >= 0) {
    const int base = FindViewerBase(*image, Adapter, position);
    if (base >= 0)
      image->CurrentBase = base;
    else
      position = 0;
  }
  // The tab is set silently and the handler called by hand. Relying on the signal would read
  // nothing when the tab is current already, since no change is emitted then.
  filling_ = true;
  BaseNumTabControl->setCurrentIndex(std::clamp(image->CurrentBase, 0, kLKBaseCount - 1));
  filling_ = false;
  BaseNumTabControlChange();
  // The tab change has read the record for its own row. Going to another row takes the click
  // handler as well, because the row signal is silenced here.
  if (position > 0 && position < AdListBox->count()) {
    filling_ = true;
    AdListBox->setCurrentRow(position);
    filling_ = false;
    AdListBoxClick();
  }
  // True when the device's last result is 0. The device exists at this point, as Image() has
  // returned its image.
  return Device()->LastResult().Code == 0;
}

void TDataBaseForm::SayReadCut(int Result) {
  // Other failures have said what to do in their own box.
  if (Result != kViewerAborted) return;
  // Arms the click on the current tab, see the tabBarClicked connection; the next
  // BaseNumTabControlChange clears it.
  readCut_ = true;
  AllRecordsLabel->setText(
      Q(Printf("Чтение базы %d прервано: щёлкните её вкладку, чтобы прочитать её снова", state_.Base + 1)));
}

// Shows the base of the current tab from scratch: resets the state, builds the list and grid for
// the base type, then reads the current number and its record. The steps depend on each other,
// since the record count and the reads use SelectedAdapter(), which needs the list and adapters_
// filled. The method returns early for an unused base, a base without adapters, a failed number
// read and an archive base without records.
void TDataBaseForm::BaseNumTabControlChange() {
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr) return;
  readCut_ = false;
  // 1.
  ViewTypeButtons[0]->setChecked(true);
  // The choice of dec, hex or bin applies to adapter parameters, so it is enabled again only once
  // a list of adapters has been built.
  ViewTypeRG->setEnabled(false);
  state_.Base = BaseNumTabControl->currentIndex();
  image->CurrentBase = state_.Base;
  // Clearing the list moves its current row and would otherwise start a read through
  // currentRowChanged.
  filling_ = true;
  AdListBox->clear();
  filling_ = false;
  adapters_.clear();
  // Stays off on every early return below, so no step can be made in a base whose number is
  // unknown.
  SetNavigation(false);
  // Drops the previous base's record, or ViewTypeRGClick could draw it into the new base's grid.
  state_.Record.reset();
  state_.Raw.clear();
  state_.LastResult = 0;
  const TDatabaseDesc& desc = image->Bases[static_cast<size_t>(state_.Base)];
  const int type = desc.DatabaseType;
  AdListBox->setEnabled(true);
  AdListBox->setVisible(true);
  ShowAdapterPanel(true);
  // 2.
  if (type == kBaseUnused) {
    AllRecordsLabel->setText(QStringLiteral("База данных не задействована"));
    setWindowTitle(Q(Printf("База данных регистратора %d не используется", state_.Base + 1)));
    ClearTexts();
    ShowAdapterPanel(false);
    return;
  }
  // 3.
  if (type == kBaseAlarm) {
    // A disabled list also makes AdListBoxClick return at once, and its rows do not matter for an
    // alarm base.
    AdListBox->setEnabled(false);
    AdListBox->setVisible(false);
    FillEventGrid();
  } else if (type == kBaseJournal) {
    AdListBox->setEnabled(false);
    ShowAdapterPanel(false);
  } else {
    // 4.
    if (desc.MaxAdapters == 0) {
      AllRecordsLabel->setText(QStringLiteral("База данных не содержит устройств"));
      setWindowTitle(Q(Printf("База данных регистратора %d", state_.Base + 1)));
      ClearTexts();
      // The panel stays visible here, so the rows of the previous base have to go.
      ParamGrid->setRowCount(0);
      return;
    }
    filling_ = true;
    // The qualified call takes the count of TAdaptersEprom itself, whatever a derived class
    // declares under that name.
    const int count = image->TAdaptersEprom::AdapterCount();
    for (int a = 0; a < count; ++a) {
      if (!image->IsAdapterInBase(a, state_.Base)) continue;
      const TCustomAdapter* adapter = image->GetAdapter(a);
      // Adapter numbers are shown from 1: adapter 0 appears as "[1]".
      std::string text = Printf("[%d] ", a + 1) + (adapter ? adapter->Caption() : std::string());
      const auto* series = dynamic_cast<const TOkv33042SeriesAdapter*>(adapter);
      // Only a series adapter with a route, in an image that has routes, gets the route text
      // added.
      if (series != nullptr && series->Route >= 0 && image->Routes)
        text += " -> Маршрут " + std::to_string(series->Route + 1) + " " +
                image->Routes->DescribeVariant(series->Route, 0, true);
      AdListBox->addItem(Q(text));
      // Goes together with addItem: adapters_[row] must be the adapter shown in that row, as
      // SelectedAdapter() looks it up by row.
      adapters_.push_back(a);
    }
    // The names and routes whole: the numbers and routes tell the adapters apart.
    KeepListTextsWhole(*AdListBox);
    // A reference, so that a row no longer in the list is reset to 0 in the stored positions too.
    int& remembered = positions_[static_cast<size_t>(state_.Base)];
    if (remembered >= AdListBox->count()) remembered = 0;
    if (AdListBox->count() > 0) AdListBox->setCurrentRow(remembered);
    filling_ = false;
    // Runs after the row is set, because the grid is built for the selected adapter.
    FillParamGrid();
    ViewTypeRG->setEnabled(true);
  }
  // 5.
  SizeColumns();
  // One flag for each list row, all clear; ShowPeriodicRecord writes to them by row without
  // checking the size.
  linkFlags_.assign(static_cast<size_t>(AdListBox->count()), false);
  linkFailureSeen_ = false;
  PaintLinkFlags();
  // 6.
  state_.Count = image->GetBaseRecordCount(state_.Base, SelectedAdapter());
  state_.Number = 0;
  SetCaption();
  if (state_.Count != 0) {
    int number = 0;
    // For an archive base this also stores the number in remembered_.
    const int result = ReadCurrentNumber(number);
    if (result != 0) {
      // The totals of the base shown before are not this one's.
      AllRecordsLabel->clear();
      ClearTexts();
      ShowReadError(Device(), {0, 6});
      SayReadCut(result);
      return;
    }
    state_.Number = number;
    RefreshTotals();
    // The number is known now, so navigation is allowed even if the read of the record below
    // fails.
    SetNavigation(true);
  } else if (type == kBaseArchive) {
    // 7.
    AllRecordsLabel->setText(QStringLiteral("Архивная база данных не содержит записей по выбранному прибору"));
    ClearTexts();
    // With the panel hidden the old grid values cannot be taken for records of this adapter.
    ShowAdapterPanel(false);
    return;
  } else {
    // A base of another type is read at record 0 even when it counts no records, which shows the
    // buffer. Navigation stays off, since there is nothing to step through.
    AllRecordsLabel->setText(QStringLiteral("База данных не содержит записей, просмотр буфера:"));
    ClearTexts();
    state_.Number = 0;
  }
  // 8.
  if (const int result = ReadRecord(true); ViewerShowsResult(result))
    ShowRecord();
  else
    SayReadCut(result);
}

// Redraws for the adapter now selected. In periodic and on-change bases one record holds blocks
// for the listed adapters, so the record in state_ is drawn again without a read. In an archive
// base each adapter has its own count and current number, so those are looked up and a record is
// read.
void TDataBaseForm::AdListBoxClick() {
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr || !AdListBox->isEnabled() || AdListBox->count() == 0) return;
  FillParamGrid();
  if (IsArchive()) {
    const int adapter = SelectedAdapter();
    state_.Count = image->GetBaseRecordCount(state_.Base, adapter);
    // Set from the count of this adapter, as the previously selected one may have had records
    // where this one has none.
    SetNavigation(state_.Count > 0);
    if (state_.Count <= 0) {
      AllRecordsLabel->setText(QStringLiteral("Архивная база данных не содержит записей по выбранному прибору"));
      ClearTexts();
      ShowAdapterPanel(false);
      // The row is remembered here too, so that coming back to the base selects the same adapter
      // though it has nothing to show.
      positions_[static_cast<size_t>(state_.Base)] = AdListBox->currentRow();
      return;
    }
    ShowAdapterPanel(true);
    // A negative number means none is remembered. Asking the controller then also stores the
    // answer through ReadCurrentNumber, so a later click on this adapter skips that request.
    int number = remembered_.Get(state_.Base, adapter);
    if (number < 0) {
      const int result = ReadCurrentNumber(number);
      if (result != 0) {
        ShowReadError(Device(), {0, 6});
        SetNavigation(false);
        return;
      }
    }
    state_.Number = number;
    RefreshTotals();
    if (!ViewerShowsResult(ReadRecord(true))) return;
  }
  ShowRecord();
  // Reached after a drawn record. A failed read returns earlier and leaves the previously
  // remembered row in place.
  positions_[static_cast<size_t>(state_.Base)] = AdListBox->isEnabled() ? std::max(AdListBox->currentRow(), 0) : 0;
}

// -------------------------------------------------------------- navigation

void TDataBaseForm::RecNoClick(int Delta) {
  const int before = state_.Number;
  // WrapRecordNumber brings the sum back into the base's range by the record count, so a step of
  // ten may be asked for near either end.
  state_.Number = WrapRecordNumber(state_.Number + Delta, state_.Count);
  const int result = ReadRecord(true);
  if (!ViewerShowsResult(result)) {
    // The old record is still on screen, and the next step has to start from it.
    state_.Number = before;
    return;
  }
  ShowRecord();
}

void TDataBaseForm::BitBtn4Click() {
  // The dialog counts records from 1: number 0 is offered as 1, and the answer is lowered by 1
  // again below.
  RecordNumberForm->Setup(state_.Count, state_.Number + 1);
  if (RecordNumberForm->exec() != QDialog::Accepted) return;
  state_.Number = RecordNumberForm->RecordSpinEdit->value() - 1;
  if (ViewerShowsResult(ReadRecord(true))) ShowRecord();
}

void TDataBaseForm::TestBitBtnClick() {
  TOkv33042LKX* device = Device();
  TBaseRecordReader* reader = Reader();
  // Both are used without further checks during the test.
  if (device == nullptr || reader == nullptr) return;
  // The test's own reads show no progress of theirs: the window counts the
  // records tested of the base's count.
  TOkvProgressForm* progress = OkvProgressForm;
  if (progress != nullptr) {
    progress->Prepare(device);
    // ShowProgress takes a 16-bit count, so a larger record count is cut to 65535 and would not
    // wrap to a small number.
    progress->ShowProgress(QStringLiteral("Проверка БД"), 0, static_cast<uint16_t>(std::clamp(state_.Count, 0, 65535)), 2);
  }
  // Reads report their errors like every other read of the window.
  struct TShownReader : TBaseRecordReader {
    TDataBaseForm* Form;
    TBaseRecordReader* Inner;
    // Passed straight on: errors of this call get no box here, unlike those of ReadRecord.
    int ReadCurrentNumber(int B, int A, int& N) override { return Inner->ReadCurrentNumber(B, A, N); }
    int ReadRecord(int B, int A, int N, bool P, std::unique_ptr<TOkvRecord>& R, std::string& Raw) override {
      // Adds the error box that TDataBaseForm::ReadRecord would show, because TestViewerBase calls
      // the reader directly and bypasses that method.
      const int result = Inner->ReadRecord(B, A, N, P, R, Raw);
      if (result != 0 && result != kViewerAborted && !ViewerShowsResult(result))
        ShowReadError(Form->Device(), {0, 6, 201, 202});
      return result;
    }
  } shown;
  shown.Form = this;
  shown.Inner = reader;
  // The window's own ReadRecord normally sets this; the test works on state_ without it.
  state_.Adapter = SelectedAdapter();
  TBaseTestOptions options;
  options.Reverse = ReverseCB->isChecked();
  options.TestLinks = TestLinksCB->isChecked();
  TestViewerBase(
      shown, state_, options, [this](const TViewerRecord&) { ShowRecord(); },
      [progress, device] {
        // The progress form is optional and may be null. The test itself does not depend on it.
        if (progress != nullptr) progress->StepBy(1);
        // The Stop button is pressed between two reads as often as during one.
        QCoreApplication::processEvents();
        // False once the device has been aborted, which is how the Stop button reaches the test.
        return !device->Aborted();
      });
  if (progress != nullptr) progress->HideProgress();
}

void TDataBaseForm::ViewTypeRGClick() {
  // Draws the values again from the record in memory, with no read. After a bad checksum or date
  // the raw view is shown, which has no such formats, so nothing changes.
  if (state_.Record && state_.LastResult == 0) ShowAdapterValues();
}

// The next click on an archive adapter then asks the controller for the current number; the record
// on screen stays.
void TDataBaseForm::ClearCurNumCashItemClick() { remembered_.Clear(); }

// ------------------------------------------------------------------- shows

void TDataBaseForm::ShowRawView() {
  // An archive base shows the raw bytes in the label above its hidden grid, the others in the
  // journal label that replaces the whole panel.
  if (IsArchive()) {
    ShowAdapterPanel(true);
    // ShowRecord makes the grid visible again when the next good record comes.
    ParamGrid->setVisible(false);
    AdGridCaption->setText(LabelText(RawRecordView(state_.Raw)));
    AdGridCaption->setVisible(true);
  } else {
    ShowAdapterPanel(false);
    JournalRecLabel->setText(LabelText(RawRecordView(state_.Raw)));
  }
}

// Draws what state_ holds and reads nothing. A bad checksum or date leads to the raw view under a
// header naming the reason; any other result goes to the method for the base type, and each of
// those checks the result and the record itself.
void TDataBaseForm::ShowRecord() {
  const int result = state_.LastResult;
  if (result == kViewerBadChecksum || result == kViewerBadDate) {
    RecordLabel->setText(Q(Printf(result == kViewerBadChecksum ? "Запись № %d, неверная контрольная сумма"
                                                               : "Запись № %d, неверная дата/время записи",
                                  state_.Number + 1)));
    ShowRawView();
    return;
  }
  // Undoes what ShowRawView may have done for the record before this one.
  ParamGrid->setVisible(true);
  AdGridCaption->setVisible(false);
  // Clears the marks but keeps one flag per list row. Only periodic and on-change records set them
  // again, so in an archive base LinkFailure() stays false.
  linkFlags_.assign(linkFlags_.size(), false);
  linkFailureSeen_ = false;
  switch (BaseType()) {
    case kBasePeriodic:
    case kBaseOnChange:
      ShowPeriodicRecord();
      break;
    case kBaseAlarm:
      ShowAlarmRecord();
      break;
    case kBaseJournal:
      ShowJournalRecord();
      break;
    case kBaseArchive:
      ShowArchiveRecord();
      break;
    default:
      break;
  }
}

void TDataBaseForm::ShowPeriodicRecord() {
  if (state_.LastResult != 0 || !state_.Record) return;
  ShowAdapterPanel(true);
  // Dashes replace the previous record's values first, so a record that turns out unsound leaves
  // no old numbers beside the names.
  for (int r = 0; r < ParamGrid->rowCount(); ++r) ParamGrid->item(r, 1)->setText(QStringLiteral("-----"));
  const TOkvRecord& record = *state_.Record;
  if (!RecordSound(record)) return;
  RecordLabel->setText(LabelText(RecordHeaderText(state_.Number, record.DateTime, record.Status)));
  // Block i of the record belongs to list row i. The loop ends at the shorter of the two, and a
  // missing block does not count as a link failure.
  for (int i = 0; i < AdListBox->count() && i < record.GetCount(); ++i) {
    const TOkvDataBlock* block = record.GetBlock(i);
    const bool failed = block != nullptr && BlockLinkFailed(*block);
    linkFlags_[static_cast<size_t>(i)] = failed;
    if (failed) linkFailureSeen_ = true;
  }
  // Follows the loop, since the colours are taken from the flags just set.
  PaintLinkFlags();
  const int row = std::max(AdListBox->currentRow(), 0);
  // The last row is the link state that FillParamGrid adds for bases that are not archives.
  ParamGrid->item(ParamGrid->rowCount() - 1, 1)->setText(LinkFailure(row) ? QStringLiteral("cбой !")
                                                                            : QStringLiteral("в норме"));
  // Needs the flags as well: values of an adapter whose link failed are drawn in red.
  ShowAdapterValues();
}

void TDataBaseForm::ShowArchiveRecord() {
  if (state_.LastResult != 0 || !state_.Record || !RecordSound(*state_.Record)) return;
  ShowAdapterPanel(true);
  for (int r = 0; r < ParamGrid->rowCount(); ++r) ParamGrid->item(r, 1)->setText(QStringLiteral("-----"));
  // One line with number and date; the status that RecordHeaderText receives for periodic records
  // is not shown here.
  RecordLabel->setText(Q(Printf("Запись № %d за %s", state_.Number + 1, DateTimeText(state_.Record->DateTime).c_str())));
  ShowAdapterValues();
}

void TDataBaseForm::ShowAlarmRecord() {
  if (state_.LastResult != 0 || !state_.Record) return;
  ShowAdapterPanel(true);
  // An alarm record is drawn from its first block alone. Values 0 to 2 are the event, its state
  // and its validity, 3 to 10 the state bits of 256 events, 11 to 18 their validity bits, and 19
  // the parameter.
  const TOkvDataBlock* block = state_.Record->GetBlock(0);
  if (block == nullptr) return;
  // A block with fewer than 20 values has no parameter, and 0 is shown for it.
  const double operand = block->Values.size() > 19 ? static_cast<double>(block->Values[19].Value.AsNumber()) : 0;
  RecordLabel->setText(LabelText(Printf("Запись № %d за %s\rсобытие %d состояние %d, достоверность %d, параметр: %.2f",
                                        state_.Number + 1, DateTimeText(block->DateTime).c_str(),
                                        static_cast<int>(ValueBits(*block, 0)), static_cast<int>(ValueBits(*block, 1)),
                                        static_cast<int>(ValueBits(*block, 2)), operand)));
  for (size_t r = 0; r < eventCodes_.size() && static_cast<int>(r) < ParamGrid->rowCount(); ++r) {
    const int code = eventCodes_[r];
    // Each value carries 32 events. Event 70 is bit 6 of word 2, so its state comes from value 5
    // and its validity from value 13. The shift binds tighter than the "&", which leaves the
    // single bit.
    const int state = static_cast<int>(ValueBits(*block, static_cast<size_t>(3 + code / 32)) >> (code % 32) & 1);
    const int valid = static_cast<int>(ValueBits(*block, static_cast<size_t>(11 + code / 32)) >> (code % 32) & 1);
    ParamGrid->item(static_cast<int>(r), 1)->setText(Q(Printf("состояние %d, достоверность %d", state, valid)));
  }
}

void TDataBaseForm::ShowJournalRecord() {
  ShowAdapterPanel(false);
  // Both labels are emptied for a record that cannot be decoded, so the text of the previous event
  // does not stay.
  if (state_.LastResult != 0 || !state_.Record || !RecordSound(*state_.Record)) {
    RecordLabel->clear();
    JournalRecLabel->clear();
    return;
  }
  const TOkv33042LKXEprom* image = Image();
  TJournalContext context;
  // Six date fields are assumed when there is no image to tell the number.
  context.DateFieldCount = image ? image->Bases[static_cast<size_t>(state_.Base)].DateFieldCount : 6;
  context.RawText = state_.Raw;
  context.ModemInit = image ? image->ModemInitArea.get() : nullptr;
  // The decoder writes dates inside an event in the same form as the window's headers.
  context.FormatDate = DateTimeText;
  RecordLabel->setText(Q(Printf("Запись № %d за %s", state_.Number + 1, DateTimeText(state_.Record->DateTime).c_str())));
  JournalRecLabel->setText(LabelText(DecodeJournalEvent(*state_.Record, context)));
}

// Fills column 1 for the selected adapter in the chosen format. Dec values come from the decoded
// block, hex and bin from the raw text at a running byte offset, so the loop keeps three positions
// in step: the parameter index, the grid row and the offset.
void TDataBaseForm::ShowAdapterValues() {
  const TOkv33042LKXEprom* image = Image();
  if (image == nullptr || !state_.Record) return;
  const int adapterNumber = SelectedAdapter();
  const auto* adapter = dynamic_cast<const TParametersAdapter*>(image->GetAdapter(adapterNumber));
  if (adapter == nullptr) return;
  // The list row also serves as the index of the adapter's block in the record.
  const int item = std::max(AdListBox->currentRow(), 0);
  const TOkvDataBlock* block = state_.Record->GetBlock(item);
  const int view = ViewTypeButtons[1]->isChecked() ? 1 : ViewTypeButtons[2]->isChecked() ? 2 : 0;
  const bool failed = LinkFailure(item);
  int offset = FirstValueOffset(*image, state_.Base, adapterNumber);
  int row = 0;
  // Leaves out the link state row, which is written by ShowPeriodicRecord.
  const int valueRows = IsArchive() ? ParamGrid->rowCount() : ParamGrid->rowCount() - 1;
  for (int p = 0; p < adapter->ParamCount && p < kMaxAdapterParameters && row < valueRows; ++p) {
    const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(p)];
    // A skipped parameter takes neither a row nor any bytes: the offset moves on only for the ones
    // shown.
    if (parameter.Selected == 0 || parameter.Size == 0) continue;
    QString text;
    if (view == 0) {
      // Decoded values are indexed by p, which counts skipped parameters too, and not by grid row.
      // A missing block, a short one or an empty value shows "null".
      const TVariant* value = block && static_cast<size_t>(p) < block->Values.size()
                                  ? &block->Values[static_cast<size_t>(p)].Value
                                  : nullptr;
      text = value == nullptr || value->IsEmpty()
                 ? QStringLiteral("null")
                 : Q(TVariant(static_cast<double>(value->AsNumber() * static_cast<long double>(parameter.Scale))).AsString());
    } else {
      // The raw text has two hex digits per byte: with offset 5 and size 2 the value is the 4
      // characters from position 10.
      const size_t from = 2 * static_cast<size_t>(offset);
      // An offset past the end gives an empty text; the check matters because substr throws for a
      // start beyond the string.
      const std::string bytes = from < state_.Raw.size() ? state_.Raw.substr(from, 2 * static_cast<size_t>(parameter.Size)) : std::string();
      text = Q(view == 1 ? bytes : HexToBitString(bytes));
    }
    // The size is added in dec view too, so the offset does not depend on the view. With sizes 2
    // and 4 the second value starts 2 bytes after the first.
    offset += parameter.Size;
    QTableWidgetItem* cell = ParamGrid->item(row++, 1);
    cell->setText(text);
    // The default brush takes off the red left by an earlier record whose link had failed.
    cell->setForeground(failed ? QBrush(kLinkFailureColour) : QBrush());
  }
}
