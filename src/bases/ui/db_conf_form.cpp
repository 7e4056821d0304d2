/*
 * Edits the settings of the controller's databases, one base per tab, in a working image held by
 * rules_. Init has to run first: until it has built rules_, the handlers have no settings to act
 * on and return. A change of a control goes through its handler to the rules or the shown base's
 * descriptor, and then ShowBase or a narrower Show method reads the outcome back into the
 * controls. While controls are being filled updating_ is raised, so that the handlers testing it
 * do not take a shown value for an edit. usedImageEnd_ and charts_ are shared state that also
 * supplies the lowest start addresses, so they must be current before the address bounds are set.
 */
#include "bases/ui/db_conf_form.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTabBar>
#include <QVBoxLayout>

#include <algorithm>

#include "adapters/series_adapter.h"
#include "app/ui/spin_edit.h"
#include "app/ui/view_columns.h"
#include "bases/layouts.h"
#include "bases/ui/block_table_form.h"
#include "bases/ui/int_table_form.h"
#include "bases/ui/memory_chart.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/user_interface.h"
#include "editions/image_limits.h"
#include "editions/okv33042_lk.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Pads to six upper-case digits, so 0x1F00 gives "001F00". A value needing more than six digits is
// not cut.
QString Hex6(int64_t Value) { return QString::number(static_cast<qlonglong>(Value), 16).toUpper().rightJustified(6, QLatin1Char('0')); }

// Refills the box with its signals blocked, so a handler never sees the moment when it is empty.
// Afterwards the first item is current, or index -1 when Items is empty.
void SetItems(QComboBox* Box, const QStringList& Items) {
  const QSignalBlocker block(Box);
  Box->clear();
  Box->addItems(Items);
}

}  // namespace

TDBConfForm::TDBConfForm(QWidget* parent) : QDialog(parent) {
  // The question before Escape is asked through a function evaluated later, so it may refer to
  // rules_ and opened_ although both are still null here. Before Init it answers false, and there
  // is nothing to lose.
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  // "Подтвердить" confirms; nothing else keeps the bases' edits.
  AskBeforeEscapeDrops(*this, [this] { return rules_ && opened_ && !SameBaseSettings(*opened_, rules_->Image()); });
  setObjectName(QStringLiteral("DBConfForm"));
  setWindowTitle(QStringLiteral("Настройки баз данных"));
  CreateControls();
}

TDBConfForm::~TDBConfForm() {
  // The lists' change events go with the dialog, before the working copy.
  AdaptersListView->disconnect(this);
  AlarmsListView->disconnect(this);
}

// Builds the controls first and connects most of them at the end, so that setting up ranges and
// items here does not run their handlers. The two lists on the right are the exception: they are
// connected before they are filled.
void TDBConfForm::CreateControls() {
  auto* outer = new QVBoxLayout(this);
  TabControl1 = new QTabBar(this);
  TabControl1->setObjectName(QStringLiteral("TabControl1"));
  for (int n = 1; n <= kLKBaseCount; ++n) TabControl1->addTab(QStringLiteral("База %1").arg(n));
  outer->addWidget(TabControl1);
  RenumberLabel = new QLabel(this);
  RenumberLabel->setObjectName(QStringLiteral("RenumberLabel"));
  RenumberLabel->setWordWrap(true);
  RenumberLabel->hide();
  outer->addWidget(RenumberLabel);
  UnkeptEventsLabel = new QLabel(this);
  UnkeptEventsLabel->setObjectName(QStringLiteral("UnkeptEventsLabel"));
  UnkeptEventsLabel->setWordWrap(true);
  UnkeptEventsLabel->hide();
  outer->addWidget(UnkeptEventsLabel);

  auto* top = new QHBoxLayout;
  outer->addLayout(top);

  // Left: the descriptor's figures.
  auto* fields = new QGridLayout;
  top->addLayout(fields);
  int row = 0;
  // Adds one captioned row and remembers the label with its control in captions_, from which
  // ShowBase greys the label. It advances row through the reference, so the rows added by hand
  // further down must advance row themselves.
  auto caption = [this, fields, &row](const QString& Text, QWidget* Control, QWidget* Extra = nullptr) {
    auto* label = new QLabel(Text, this);
    // The field's name for screen readers.
    label->setBuddy(Control);
    captions_.push_back({label, Control});
    fields->addWidget(label, row, 0);
    fields->addWidget(Control, row, 1);
    if (Extra != nullptr) fields->addWidget(Extra, row, 2);
    ++row;
    return label;
  };
  DBTypeComboBox = new QComboBox(this);
  DBTypeComboBox->addItems({QStringLiteral("Не используется"), QStringLiteral("Периодическая"),
                            QStringLiteral("Аварийная"), QStringLiteral("Журнал"), QStringLiteral("Архивная"),
                            QStringLiteral("По изменению (v.XX.13q)")});
  caption(QStringLiteral("Тип базы:"), DBTypeComboBox);
  MemTypeComboBox = new QComboBox(this);
  MemTypeComboBox->addItems({QStringLiteral("RAM"), QStringLiteral("Flash"), QStringLiteral("EPROM")});
  caption(QStringLiteral("Память:"), MemTypeComboBox);
  BaseAddrRxSpinEdit = TSpinEdit::Hex(6, this);
  BaseAddrRxSpinEdit->setRange(0, 0xFFFFFF);
  NextFreeAddressLabel = new QLabel(this);
  NextFreeAddressLabel->setToolTip(QStringLiteral("Следующий свободный адрес"));
  caption(QStringLiteral("Начальный адрес:"), BaseAddrRxSpinEdit, NextFreeAddressLabel);
  BufferAddrRxSpinEdit = TSpinEdit::Hex(4, this);
  BufferAddrRxSpinEdit->setObjectName(QStringLiteral("BufferAddrRxSpinEdit"));
  BufferAddrRxSpinEdit->setRange(0, 0xFFFF);
  BufferAddrRxSpinEdit->setSingleStep(0x100);
  caption(QStringLiteral("Адрес буфера:"), BufferAddrRxSpinEdit);
  RecordSizeSpinEdit = new TSpinEdit(this);
  // The upper limit matters in two more places: ShowBase caps the minimum record size to it, and
  // the width of the third column is measured from the text "(>=30208)".
  RecordSizeSpinEdit->setRange(0, 30208);
  MinRecordSizeLabel = new QLabel(this);
  MinRecordSizeLabel->setToolTip(QStringLiteral("Двойной щелчок: минимальный размер записи"));
  MinRecordSizeLabel->installEventFilter(this);
  RecordSizeLabel = caption(QStringLiteral("Размер записи:"), RecordSizeSpinEdit, MinRecordSizeLabel);
  MaxRecordsSpinEdit = new TSpinEdit(this);
  MaxRecordsSpinEdit->setObjectName(QStringLiteral("MaxRecordsSpinEdit"));
  MaxRecordsSpinEdit->setRange(0, 65535);
  caption(QStringLiteral("Количество записей:"), MaxRecordsSpinEdit);
  BaseSizeLabel = new QLabel(this);
  BaseSizeLabel->setObjectName(QStringLiteral("BaseSizeLabel"));
  caption(QStringLiteral("Размер базы:"), BaseSizeLabel);
  OperandSpinEdit = new TSpinEdit(this);
  OperandSpinEdit->setRange(0, 8);
  OperandLabel = caption(QStringLiteral("Длина операнда:"), OperandSpinEdit);
  ArchDepthLabel = new QLabel(this);
  ArchDepthLabel->setObjectName(QStringLiteral("ArchDepthLabel"));
  ArchDepthCaption = caption(QStringLiteral("Глубина хранения:"), ArchDepthLabel);
  PriorityCB = new QComboBox(this);
  PriorityCB->addItems({QStringLiteral("низкий"), QStringLiteral("высокий")});
  PriorityLabel = caption(QStringLiteral("Приоритет (v.16U):"), PriorityCB);
  BlockByPeriodCB = new QCheckBox(QStringLiteral("Блокировка по периоду (v.16X):"), this);
  BlockPeriodCB = new QComboBox(this);
  // The check box and its combo box share a grid row, so row is advanced only in the second call.
  // Neither goes through caption, which is why neither gets an entry in captions_.
  fields->addWidget(BlockByPeriodCB, row, 0);
  fields->addWidget(BlockPeriodCB, row++, 1);
  BlockTableCB = new QCheckBox(QStringLiteral("Блокировка по времени"), this);
  BlockTableCB->setToolTip(QStringLiteral("Включение блокировки архива по времени (v.16X)"));
  BlockTableButton = new QPushButton(QStringLiteral("Ограничения"), this);
  BlockTableButton->setToolTip(QStringLiteral("Блокировка архива по времени (v.16X)"));
  fields->addWidget(BlockTableCB, row, 0);
  fields->addWidget(BlockTableButton, row++, 1);
  fields->setRowStretch(row, 1);
  // What a base shows or hides never moves the groups beside and the charts
  // below: the storage depth keeps its row, the third column its widest text.
  for (QLabel* label : {ArchDepthCaption, ArchDepthLabel}) {
    QSizePolicy keep = label->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    label->setSizePolicy(keep);
  }
  // In a proportional font the digits may differ in width, so the widest of the sixteen is taken.
  // Six of them are the room Hex6 needs in the label of the next free address.
  int hexDigit = 0;
  for (QChar c : QStringLiteral("0123456789ABCDEF")) hexDigit = std::max(hexDigit, fontMetrics().horizontalAdvance(c));
  fields->setColumnMinimumWidth(2, std::max(fontMetrics().horizontalAdvance(QStringLiteral("(>=30208)")), 6 * hexDigit));

  // Middle: the date format and the schedule.
  auto* middle = new QVBoxLayout;
  top->addLayout(middle);
  auto* dates = new QGroupBox(QStringLiteral("Формат даты"), this);
  auto* datesLayout = new QVBoxLayout(dates);
  DateListBox = new QListWidget(dates);
  DateListBox->setAccessibleName(QStringLiteral("Формат даты"));
  for (const char* text : {"год", "месяц", "день", "час", "минута", "секунда"}) {
    auto* item = new QListWidgetItem(QString::fromUtf8(text), DateListBox);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
    item->setCheckState(Qt::Unchecked);
  }
  // Room for exactly the six rows, the frame and a small margin, so the list needs no scrolling.
  // The items must already be there, because the row height is taken from row 0.
  DateListBox->setFixedHeight(DateListBox->sizeHintForRow(0) * 6 + 2 * DateListBox->frameWidth() + 4);
  datesLayout->addWidget(DateListBox);
  middle->addWidget(dates);
  PeriodGroupBox = new QGroupBox(QStringLiteral("Опросы"), this);
  auto* period = new QGridLayout(PeriodGroupBox);
  PeriodBaseStartRB = new QRadioButton(QStringLiteral("периодически:"), PeriodGroupBox);
  PeriodSpinEdit = new TSpinEdit(PeriodGroupBox);
  PeriodSpinEdit->setObjectName(QStringLiteral("PeriodSpinEdit"));
  PeriodSpinEdit->setAccessibleName(QStringLiteral("число опросов"));
  PeriodSpinEdit->setRange(1, 60);
  BasePeriodComboBox = new QComboBox(PeriodGroupBox);
  BasePeriodComboBox->addItems({QStringLiteral("год"), QStringLiteral("месяц"), QStringLiteral("сутки"),
                                QStringLiteral("час"), QStringLiteral("минуту")});
  TableBaseStartRB = new QRadioButton(QStringLiteral("по таблице"), PeriodGroupBox);
  IntButton = new QPushButton(QStringLiteral("Таблица опроса устройств"), PeriodGroupBox);
  PAASBaseStartRB = new QRadioButton(QStringLiteral("запуск из ПАС или вручную"), PeriodGroupBox);
  period->addWidget(PeriodBaseStartRB, 0, 0);
  period->addWidget(PeriodSpinEdit, 0, 1);
  auto* unitLabel = new QLabel(QStringLiteral("раз в"), PeriodGroupBox);
  unitLabel->setBuddy(BasePeriodComboBox);
  period->addWidget(unitLabel, 0, 2);
  period->addWidget(BasePeriodComboBox, 0, 3);
  period->addWidget(TableBaseStartRB, 1, 0);
  period->addWidget(IntButton, 1, 1, 1, 3);
  period->addWidget(PAASBaseStartRB, 2, 0, 1, 4);
  middle->addWidget(PeriodGroupBox);
  middle->addStretch(1);

  // Right: the adapters or event codes of the base.
  auto* right = new QVBoxLayout;
  top->addLayout(right, 1);
  auto* counts = new QHBoxLayout;
  AdapterCountLabel = new QLabel(QStringLiteral("Макс. прибор:"), this);
  AdaptersCountLabel = new QLabel(this);
  counts->addWidget(AdapterCountLabel);
  counts->addWidget(AdaptersCountLabel);
  counts->addStretch(1);
  right->addLayout(counts);
  ListCheckPopupMenu = new QMenu(this);
  // The first number is the operation given to BulkCheck: 0 clears, 1 marks, 2 inverts. The flag
  // tells whether it applies to all rows or to the selected ones.
  const std::pair<const char*, std::pair<int, bool>> bulk[] = {
      {"Пометить все", {1, true}},          {"Очистить все", {0, true}},
      {"Инвертировать все", {2, true}},     {"Пометить выделенное", {1, false}},
      {"Очистить выделенное", {0, false}}, {"Инвертировать выделенное", {2, false}}};
  for (const auto& [text, op] : bulk) {
    const int code = op.first;
    const bool all = op.second;
    ListCheckPopupMenu->addAction(QString::fromUtf8(text), this, [this, code, all] { BulkCheck(code, all); });
  }
  // Both lists are built alike and share the menu and the change handler. The loop runs over the
  // addresses of the members, so that the new widget is stored in the member itself. ShowBase
  // shows at most one of them, by the type of the base.
  for (QListWidget** list : {&AdaptersListView, &AlarmsListView}) {
    *list = new QListWidget(this);
    (*list)->setSelectionMode(QAbstractItemView::ExtendedSelection);
    (*list)->setContextMenuPolicy(Qt::CustomContextMenu);
    QListWidget* l = *list;
    // Init reads this width back from the alarm list as the lower limit for the adapter list.
    l->setMinimumWidth(fontMetrics().averageCharWidth() * 30);
    connect(l, &QWidget::customContextMenuRequested, this,
            [this, l](const QPoint& At) { ListCheckPopupMenu->popup(l->viewport()->mapToGlobal(At)); });
    connect(l, &QListWidget::itemChanged, this, &TDBConfForm::AdaptersListViewChange);
    right->addWidget(l);
  }
  AdaptersListView->setObjectName(QStringLiteral("AdaptersListView"));
  AlarmsListView->setObjectName(QStringLiteral("AlarmsListView"));
  AdaptersListView->setAccessibleName(QStringLiteral("Адаптеры базы"));
  AlarmsListView->setAccessibleName(QStringLiteral("События базы"));
  // The rows are added in code order, so a row's number is its event code; ShowList and the change
  // handler rely on that. Setting the check state already raises itemChanged here, but the handler
  // returns because rules_ is still null.
  for (int code = 0; code < kEventCodes; ++code) {
    auto* item = new QListWidgetItem(QString::number(code), AlarmsListView);
    item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    item->setCheckState(Qt::Unchecked);
  }

  // The charts and the buttons.
  MemoryChart = new TMemoryChart(this);
  MemoryChart->setObjectName(QStringLiteral("MemoryChart"));
  MemoryChart2 = new TMemoryChart(this);
  MemoryChart2->setObjectName(QStringLiteral("MemoryChart2"));
  outer->addWidget(MemoryChart, 1);
  outer->addWidget(MemoryChart2, 1);
  auto* buttons = new QHBoxLayout;
  AllMemCheckBox = new QCheckBox(QStringLiteral("показывать всю память"), this);
  ApplyButton = new QPushButton(QStringLiteral("Применить"), this);
  AutoPlaceButton = new QPushButton(QStringLiteral("Авторасположение"), this);
  OKButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  // Otherwise Qt could make one of these three the dialog's default button, and Enter pressed in a
  // field would apply, re-place or confirm the settings.
  for (QPushButton* b : {ApplyButton, AutoPlaceButton, OKButton}) b->setAutoDefault(false);
  buttons->addWidget(AllMemCheckBox);
  buttons->addStretch(1);
  buttons->addWidget(ApplyButton);
  buttons->addWidget(AutoPlaceButton);
  buttons->addWidget(OKButton);
  outer->addLayout(buttons);

  connect(TabControl1, &QTabBar::currentChanged, this, &TDBConfForm::TabControl1Change);
  connect(DBTypeComboBox, &QComboBox::currentIndexChanged, this, &TDBConfForm::DBTypeComboBoxChange);
  connect(MemTypeComboBox, &QComboBox::currentIndexChanged, this, &TDBConfForm::MemTypeComboBoxChange);
  connect(BaseAddrRxSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::BaseAddrRxSpinEditChange);
  connect(BufferAddrRxSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::BufferAddrRxSpinEditChange);
  connect(RecordSizeSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::RecordSizeSpinEditChange);
  connect(MaxRecordsSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::MaxRecordsSpinEditChange);
  connect(OperandSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::OperandSpinEditChange);
  connect(DateListBox, &QListWidget::itemChanged, this, &TDBConfForm::DateListBoxClickCheck);
  // The radio buttons are connected by clicked, not toggled, so ShowPeriodControls can check the
  // button of the current mode without setting that mode again.
  connect(PeriodBaseStartRB, &QRadioButton::clicked, this, [this] { StartRBClick(TScheduleMode::Periodic); });
  connect(TableBaseStartRB, &QRadioButton::clicked, this, [this] { StartRBClick(TScheduleMode::Table); });
  connect(PAASBaseStartRB, &QRadioButton::clicked, this, [this] { StartRBClick(TScheduleMode::Paas); });
  connect(BasePeriodComboBox, &QComboBox::activated, this, &TDBConfForm::BasePeriodComboBoxChange);
  connect(PeriodSpinEdit, &QSpinBox::valueChanged, this, &TDBConfForm::PeriodSpinEditChange);
  // The user's choice only: showing a base never writes its priority or period.
  connect(PriorityCB, &QComboBox::activated, this, &TDBConfForm::PriorityCBChange);
  connect(BlockPeriodCB, &QComboBox::activated, this, &TDBConfForm::BlockPeriodCBChange);
  // Any change of these boxes, the dialog's own included, acts on the shown base.
  connect(BlockByPeriodCB, &QCheckBox::toggled, this, &TDBConfForm::BlockByPeriodCBClick);
  connect(BlockTableCB, &QCheckBox::toggled, this, &TDBConfForm::BlockTableCBClick);
  connect(IntButton, &QPushButton::clicked, this, &TDBConfForm::IntButtonClick);
  connect(BlockTableButton, &QPushButton::clicked, this, &TDBConfForm::BlockTableButtonClick);
  connect(ApplyButton, &QPushButton::clicked, this, &TDBConfForm::ApplyButtonClick);
  connect(AutoPlaceButton, &QPushButton::clicked, this, &TDBConfForm::AutoPlaceButtonClick);
  connect(OKButton, &QPushButton::clicked, this, &TDBConfForm::OKButtonClick);
  connect(AllMemCheckBox, &QCheckBox::toggled, this, [this] { RefreshCharts(); });
  connect(MemoryChart, &TMemoryChart::ShapeDoubleClicked, this, &TDBConfForm::ChartDblClick);
  connect(MemoryChart2, &TMemoryChart::ShapeDoubleClicked, this, &TDBConfForm::ChartDblClick);
  resize(1000, 740);
}

// Starts the editing of Image, which is itself left untouched as it comes in by const reference.
// It may be called again: the lists, the charts and the rules are then rebuilt, while the tab bar
// keeps its index and so selects the base to show.
void TDBConfForm::Init(const TOkv33042LKEprom& Image) {
  updating_ = true;
  charts_ = TMemoryCharts();
  rules_ = std::make_unique<TBaseRules>(Image);
  TOkv33042LKEprom& e = rules_->Image();
  {
    const QSignalBlocker block(AdaptersListView);
    AdaptersListView->clear();
    // The rows follow the adapter slots from 0, since a row's number is later used as the bit in
    // the base's mask. A slot without an adapter keeps its row and shows its number from 1, so
    // slot 4 reads "5".
    for (int a = 0; a < e.TAdaptersEprom::AdapterCount(); ++a) {
      const TCustomAdapter* adapter = e.GetAdapter(a);
      auto* item = new QListWidgetItem(adapter != nullptr ? Q(adapter->Caption()) : QString::number(a + 1),
                                       AdaptersListView);
      item->setFlags(Qt::ItemIsUserCheckable | Qt::ItemIsEnabled | Qt::ItemIsSelectable);
      item->setCheckState(Qt::Unchecked);
    }
  }
  // The names end in the adapter's number, which tells two of one type apart.
  KeepListTextsWhole(*AdaptersListView, AlarmsListView->minimumWidth());
  // Needed before ShowBase, which uses it both for the charts and for the lowest start of a base
  // in EPROM.
  usedImageEnd_ = ImageEnd();
  rules_->SelectBase(TabControl1->currentIndex());
  ShowBase();
  updating_ = false;
  RefreshCharts();
  // Taken last, because showing a base can itself change the image, for example when ShowBase
  // makes a journal give up its table blocking. Taken earlier, the copy would differ from the
  // image and Escape would ask about edits the user never made.
  opened_ = CopyOfImage(rules_->Image());
}

bool TDBConfForm::eventFilter(QObject* watched, QEvent* event) {
  // The double click counts only while the size can be edited, so it does nothing for an archive
  // or an unused base. Setting the value runs RecordSizeSpinEditChange, which stores it in the
  // descriptor.
  if (watched == MinRecordSizeLabel && event->type() == QEvent::MouseButtonDblClick && rules_ &&
      RecordSizeSpinEdit->isEnabled()) {
    RecordSizeSpinEdit->setValue(rules_->MinRecordSize());
    return true;
  }
  return QDialog::eventFilter(watched, event);
}

// ------------------------------------------------------------------ showing a base

void TDBConfForm::ShowBase() {
  // Copies the selected base into the controls and sets what is enabled and visible for its type.
  // It is also called from handlers after an edit, so the former value of updating_ is saved and
  // put back rather than cleared, which keeps an outer call protected.
  if (!rules_) return;
  const bool was = updating_;
  updating_ = true;
  TOkv33042LKEprom& e = rules_->Image();
  const int b = rules_->Base();
  const TDatabaseDesc& d = rules_->Desc();
  const int type = d.DatabaseType;
  const bool used = type != kBaseUnused;

  DBTypeComboBox->setCurrentIndex(type);
  // The priority starts out disabled and at "низкий"; further down it is enabled and set from the
  // descriptor where the rules let it be edited.
  PriorityCB->setEnabled(false);
  PriorityCB->setCurrentIndex(0);
  // BlockByPeriodCBClick does not test updating_, so unchecking the box here also reaches the
  // rules. On going from an archive with period blocking to a periodic base, toggled fires and
  // SetBlockByPeriod(false) is called for the periodic base, which is already the selected one.
  if (type != kBaseArchive) BlockByPeriodCB->setChecked(false);
  BlockByPeriodCB->setEnabled(false);
  BlockTableCB->setEnabled(true);
  // If the box changes, BlockTableCBClick runs in spite of updating_ and hands the rules the flag
  // the descriptor already holds.
  BlockTableCB->setChecked(d.UseBlockTable);

  const bool adapters = type == kBasePeriodic || type == kBaseArchive || type == kBaseOnChange;
  const bool alarm = type == kBaseAlarm;
  AdaptersListView->setVisible(adapters);
  AlarmsListView->setVisible(alarm);
  AdapterCountLabel->setVisible(adapters || alarm);
  AdaptersCountLabel->setVisible(adapters || alarm);
  AdapterCountLabel->setText(alarm ? QStringLiteral("События:") : QStringLiteral("Макс. прибор:"));
  OperandSpinEdit->setEnabled(alarm);
  // For other types the field is disabled and keeps the number last shown, which is then not the
  // base's own.
  if (alarm) OperandSpinEdit->setValue(d.OperandLength);
  const bool depth = type == kBasePeriodic || type == kBaseOnChange;
  ArchDepthLabel->setVisible(depth || type == kBaseArchive);
  ArchDepthCaption->setVisible(depth || type == kBaseArchive);
  // An archive shows its storage depth greyed; for a periodic or on-change base it is enabled.
  ArchDepthLabel->setEnabled(depth);
  PeriodGroupBox->setEnabled(used && type != kBaseJournal);
  PeriodGroupBox->setTitle(alarm ? QStringLiteral("Запуск ПАС") : QStringLiteral("Опросы"));
  const bool recordSize = used && type != kBaseArchive;
  RecordSizeSpinEdit->setEnabled(recordSize);
  MinRecordSizeLabel->setEnabled(recordSize);
  if (rules_->PriorityEditable()) {
    PriorityCB->setEnabled(true);
    PriorityCB->setCurrentIndex(d.Priority != 0 ? 1 : 0);
  }
  if (type == kBaseJournal || type == kBaseUnused) {
    // Unchecking acts as the user's click: the base gives up its table blocking.
    BlockTableCB->setChecked(false);
    BlockTableCB->setEnabled(false);
  }
  if (type == kBaseArchive) {
    {
      // Without the blocker, checking the box would run BlockByPeriodCBClick, which preselects
      // "день" and calls SetBlockByPeriod as if the user had just turned the blocking on.
      const QSignalBlocker block(BlockByPeriodCB);
      BlockByPeriodCB->setChecked(d.BlockPeriod != 0);
    }
    BlockByPeriodCB->setEnabled(true);
  }
  SetItems(BlockPeriodCB, rules_->Desc().BlockPeriod != 0 && type == kBaseArchive
                              ? QStringList{QStringLiteral("год"), QStringLiteral("месяц"), QStringLiteral("день"),
                                            QStringLiteral("час")}
                              : QStringList{});
  BlockPeriodCB->setEnabled(type == kBaseArchive && rules_->Desc().BlockPeriod != 0);
  // The descriptor counts the units from 1 and uses 0 for no blocking, so BlockPeriod 3 selects
  // index 2, "день". A number above 4 is shown as the last unit, "час".
  if (BlockPeriodCB->isEnabled()) BlockPeriodCB->setCurrentIndex(std::clamp(rules_->Desc().BlockPeriod - 1, 0, 3));

  MemTypeComboBox->setEnabled(used);
  BaseAddrRxSpinEdit->setEnabled(used);
  BufferAddrRxSpinEdit->setEnabled(used);
  MaxRecordsSpinEdit->setEnabled(used);
  BaseSizeLabel->setEnabled(used);
  DateListBox->setEnabled(used);
  // Built after the table blocking box has been set, since that may have moved usedImageEnd_, and
  // before SetAddressBounds, which takes the lowest RAM start from charts_.BufferZoneEnd.
  charts_ = BuildMemoryCharts(e, AllMemCheckBox->isChecked(), usedImageEnd_);
  if (used) {
    const TDatabaseDesc& desc = rules_->Desc();
    // A memory kind above 2 is shown as EPROM, just as AddressBounds treats it.
    MemTypeComboBox->setCurrentIndex(std::min<int>(desc.MemoryKind, 2));
    // The range must be set before the value, or the spin box would cut the start address to the
    // bounds of the base shown before.
    SetAddressBounds();
    BaseAddrRxSpinEdit->setValue(desc.StartAddress);
    MaxRecordsSpinEdit->setValue(type == kBaseArchive ? std::max(desc.MaxRecords, 1) : desc.MaxRecords);
    BufferAddrRxSpinEdit->setValue(desc.BufferAddress);
    AdaptersCountLabel->setText(QString::number(desc.MaxAdapters));
    const int64_t size = e.GetBaseMemorySize(b);
    // An archive's size comes from GetBaseMemorySize and not from length times count, so the
    // record size is only a fixed 1 in a disabled field. The minimum is lowered first, or the 1
    // would be raised to the minimum of the previous base.
    if (type == kBaseArchive) {
      MinRecordSizeLabel->clear();
      NextFreeAddressLabel->setText(Hex6(desc.StartAddress + size));
      RecordSizeSpinEdit->setMinimum(0);
      RecordSizeSpinEdit->setValue(1);
    } else {
      MinRecordSizeLabel->setText(QStringLiteral("(>=%1)").arg(rules_->MinRecordSize()));
      // The first address behind the base: 100 records of 64 bytes from 0x1000 take 0x1900 bytes,
      // and the label reads 002900.
      NextFreeAddressLabel->setText(Hex6(int64_t{desc.RecordLength} * desc.MaxRecords + desc.StartAddress));
      // A stored length below the minimum is shown as the minimum but stays as it was in the
      // descriptor, because updating_ keeps RecordSizeSpinEditChange from storing it. With a
      // minimum of 40 and a stored 32 the field shows 40.
      RecordSizeSpinEdit->setMinimum(std::min(rules_->MinRecordSize(), RecordSizeSpinEdit->maximum()));
      RecordSizeSpinEdit->setValue(desc.RecordLength);
    }
    const auto low = static_cast<uint32_t>(size);
    // The kilobytes are rounded down, so 2560 bytes read "2 кб (2560 б)"; the exact figure stands
    // in the brackets.
    BaseSizeLabel->setText(QStringLiteral("%1 кб (%2 б)").arg(low / 1024).arg(low));
  } else {
    MinRecordSizeLabel->clear();
    NextFreeAddressLabel->clear();
    BaseSizeLabel->clear();
  }
  // Set here for every base, because BlockTableCBClick runs only when the box really changes. Two
  // bases in a row with the same state would otherwise leave the button as it was.
  if (!BlockTableCB->isEnabled()) BlockTableButton->setEnabled(false);
  else BlockTableButton->setEnabled(BlockTableCB->isChecked());
  // A caption greys with its control.
  for (const auto& [label, control] : captions_) label->setEnabled(control->isEnabled());
  ShowDateList();
  ShowList();
  ShowPeriodControls();
  ShowStorageDepth();
  MemoryChart->SetChart(charts_.Memory);
  MemoryChart2->SetChart(charts_.Memory2);
  // A non-empty text tells which bases will be moved on confirming; the line is hidden while
  // nothing would move.
  const std::string moves = rules_->PendingMoves();
  RenumberLabel->setText(moves.empty() ? QString()
                                       : Q("При подтверждении " + moves +
                                           ": регистратор хранит используемые базы подряд, с первой"));
  RenumberLabel->setVisible(!moves.empty());
  // The same text makes OKButtonClick refuse to confirm, so as long as this line is visible the
  // dialog cannot be accepted.
  const std::string unkept = UnkeptEventCodesText(e);
  UnkeptEventsLabel->setText(Q(unkept));
  UnkeptEventsLabel->setVisible(!unkept.empty());
  updating_ = was;
}

void TDBConfForm::ShowDateList() {
  // Both setCheckState and setFlags raise itemChanged. Blocking it here keeps the refill from
  // being taken for clicks, even if the caller has not raised updating_.
  const QSignalBlocker block(DateListBox);
  for (int i = 0; i < kDateFields; ++i) {
    QListWidgetItem* item = DateListBox->item(i);
    item->setCheckState(rules_->DateChecked(i) ? Qt::Checked : Qt::Unchecked);
    item->setFlags(rules_->DateEnabled(i) ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
  }
}

void TDBConfForm::ShowList() {
  const int type = rules_->Desc().DatabaseType;
  QListWidget* list = type == kBaseAlarm ? AlarmsListView : AdaptersListView;
  // isVisibleTo asks whether the list would show once the dialog does. Plain isVisible would be
  // false during an Init made before the dialog opens, and the checks would stay empty. A journal
  // or unused base ends here, as ShowBase has hidden both lists.
  if (!list->isVisibleTo(this)) return;
  const QSignalBlocker block(list);
  // The event codes the edition does not keep are offered only to be taken
  // off, where a configuration marks one.
  for (int i = 0; i < list->count(); ++i) {
    const bool checked = rules_->ItemChecked(i);
    list->item(i)->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    // With an ItemCount of 32, code 40 is hidden unless the base marks it. Once unmarked, it
    // disappears at the next showing.
    if (list == AlarmsListView) list->item(i)->setHidden(i >= rules_->ItemCount() && !checked);
  }
}

// Shows the schedule of the selected base: its mode, unit and number. StartRBClick and
// BasePeriodComboBoxChange call it instead of the full ShowBase, so it guards its own changes and
// does not rely on the caller's updating_.
void TDBConfForm::ShowPeriodControls() {
  const TDatabaseDesc& d = rules_->Desc();
  const TScheduleMode mode = rules_->ScheduleMode();
  PAASBaseStartRB->setEnabled(rules_->PaasModeAllowed());
  (mode == TScheduleMode::Paas ? PAASBaseStartRB : mode == TScheduleMode::Table ? TableBaseStartRB : PeriodBaseStartRB)
      ->setChecked(true);
  IntButton->setEnabled(mode == TScheduleMode::Table);
  {
    // Table mode takes the fifth unit away; put back, it reads "минута".
    const QSignalBlocker block(BasePeriodComboBox);
    while (BasePeriodComboBox->count() > rules_->UnitCount()) BasePeriodComboBox->removeItem(BasePeriodComboBox->count() - 1);
    if (BasePeriodComboBox->count() < rules_->UnitCount()) BasePeriodComboBox->addItem(QStringLiteral("минута"));
    // If the stored unit has no item in the present mode, the last one is shown; unit 4 with four
    // items gives index 3. The descriptor is not changed by this.
    BasePeriodComboBox->setCurrentIndex(std::min<int>(d.PeriodUnit, BasePeriodComboBox->count() - 1));
  }
  const bool was = updating_;
  updating_ = true;
  // A table without moments shows 0; a period is at least 1.
  PeriodSpinEdit->setRange(mode == TScheduleMode::Periodic ? 1 : 0, rules_->PeriodLimit());
  PeriodSpinEdit->setValue(rules_->ShownPeriod());
  PeriodSpinEdit->setEnabled(mode == TScheduleMode::Periodic);
  updating_ = was;
}

// Gives the lowest and highest start for the base's memory kind. RAM begins behind the buffer
// zone, flash at 0 and EPROM behind the image's own areas. The upper bound is the size of the
// memory in bytes, so 512 KB gives 0x80000, cut to what the descriptor can hold. In a small or
// full memory low may exceed high, which callers must expect.
std::pair<int64_t, int64_t> TDBConfForm::AddressBounds() const {
  const TOkv33042LKEprom& e = rules_->Image();
  // The descriptor keeps the start in three bytes, whatever the memory's size.
  const auto kept = [](int64_t High) { return std::min<int64_t>(High, kMaxBaseStartAddress); };
  switch (rules_->Desc().MemoryKind) {
    case 0:
      return {charts_.BufferZoneEnd, kept(int64_t{e.RamSizeKB} * 1024)};
    case 1:
      return {0, kept(int64_t{e.FlashSizeKB} * 1024)};
    default:
      return {usedImageEnd_, kept(int64_t{e.EpromSizeKB} * 1024)};
  }
}

void TDBConfForm::SetAddressBounds() {
  const auto [low, high] = AddressBounds();
  // A start outside the bounds (an older image) still shows as it is.
  const int64_t start = rules_->Desc().StartAddress;
  // With bounds from 0x2000 and a start at 0x1800 the range begins at 0x1800. Left at 0x2000, the
  // spin box would show an address the base does not have.
  BaseAddrRxSpinEdit->setRange(static_cast<int>(std::min(low, start)), static_cast<int>(std::max(high, start)));
}

void TDBConfForm::ShowStorageDepth() {
  if (rules_) ArchDepthLabel->setText(Q(StorageDepthText(rules_->Image(), rules_->Base())));
}

// Also renews charts_.BufferZoneEnd, from which AddressBounds takes the lowest RAM start, so it
// does more than repaint.
void TDBConfForm::RefreshCharts() {
  if (!rules_) return;
  charts_ = BuildMemoryCharts(rules_->Image(), AllMemCheckBox->isChecked(), usedImageEnd_);
  MemoryChart->SetChart(charts_.Memory);
  MemoryChart2->SetChart(charts_.Memory2);
}

// ------------------------------------------------------------------ control events

void TDBConfForm::TabControl1Change(int Index) {
  if (!rules_) return;
  // The base is selected first, because ShowBase and the handlers it may set off act on whichever
  // base the rules hold as current.
  rules_->SelectBase(Index);
  ShowBase();
}

void TDBConfForm::DBTypeComboBoxChange(int Index) {
  if (updating_ || !rules_) return;
  // The box's index is the type's number itself, so the order of its items in CreateControls must
  // match the kBase constants.
  rules_->SetBaseType(Index);
  ShowBase();
}

void TDBConfForm::MemTypeComboBoxChange(int Index) {
  if (updating_ || !rules_) return;
  TDatabaseDesc& d = rules_->Desc();
  // Stored before AddressBounds is asked, since that reads the memory kind from the descriptor and
  // must answer for the new memory.
  d.MemoryKind = static_cast<uint8_t>(Index);
  // A start from another memory means nothing in this one: the base keeps it
  // only where it lies within this memory's bounds and clear of every area
  // there, else it takes the first free place from the lowest start allowed.
  const auto [low, high] = AddressBounds();
  if (d.StartAddress < low || d.StartAddress > high || !BaseLiesClear(rules_->Image(), rules_->Base())) {
    // A negative result means that no free place was found; the start is then moved to the nearer
    // bound. A start already within the bounds stays, although it overlaps something, and the
    // layout check decides on confirming. The test high >= low avoids choosing an upper bound that
    // lies below the lowest start.
    if (const int64_t start = FreeBaseStart(rules_->Image(), rules_->Base(), low); start >= 0)
      d.StartAddress = static_cast<int>(start);
    else if (d.StartAddress < low)
      d.StartAddress = static_cast<int>(low);
    else if (d.StartAddress > high && high >= low)
      d.StartAddress = static_cast<int>(high);
  }
  ShowBase();
}

// Updates just what depends on the start, the next free address and the charts, instead of showing
// the whole base again. ImageEndChanged also calls it directly.
void TDBConfForm::BaseAddrRxSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->Desc().StartAddress = Value;
  const TDatabaseDesc& d = rules_->Desc();
  NextFreeAddressLabel->setText(Hex6(d.StartAddress + (d.DatabaseType == kBaseArchive
                                                           ? rules_->Image().GetBaseMemorySize(rules_->Base())
                                                           : int64_t{d.RecordLength} * d.MaxRecords)));
  RefreshCharts();
}

void TDBConfForm::BufferAddrRxSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->Desc().BufferAddress = Value;
  RefreshCharts();
}

void TDBConfForm::RecordSizeSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->Desc().RecordLength = Value;
  // The size, next free address and depth all follow from the length, so the whole base is shown
  // again. The same holds for the number of records.
  ShowBase();
}

void TDBConfForm::MaxRecordsSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->Desc().MaxRecords = Value;
  ShowBase();
}

void TDBConfForm::OperandSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->Desc().OperandLength = Value;
  // The rules work out the record size before ShowBase displays it; in the other order the fields
  // would lag one edit behind.
  rules_->UpdateRecordSize(true, true);
  ShowBase();
}

void TDBConfForm::DateListBoxClickCheck(QListWidgetItem* Item) {
  if (updating_ || !rules_) return;
  // The rules keep the run; the list shows it again.
  rules_->ClickDateField(DateListBox->row(Item));
  ShowBase();
}

// Serves both lists: the row is an adapter slot in one and an event code in the other, and the
// rules apply it to the mask of the selected base.
void TDBConfForm::AdaptersListViewChange(QListWidgetItem* Item) {
  if (updating_ || !rules_) return;
  QListWidget* list = Item->listWidget();
  const int i = list->row(Item);
  const bool checked = Item->checkState() == Qt::Checked;
  if (checked == rules_->ItemChecked(i)) return;  // not a change of the check state
  rules_->SetMaskBit(i, checked);
  rules_->UpdateRecordSize(true, true);
  ShowBase();
}

// Changes the mask through the rules and not through the items, so itemChanged stays silent. The
// record size is worked out once after the loop, and ShowBase then sets the check marks.
void TDBConfForm::BulkCheck(int Op, bool All) {
  if (!rules_) return;
  const int type = rules_->Desc().DatabaseType;
  if (type == kBaseUnused || type == kBaseJournal) {
    QApplication::beep();
    return;
  }
  QListWidget* list = type == kBaseAlarm ? AlarmsListView : AdaptersListView;
  for (int i = 0; i < list->count(); ++i) {
    // Hidden rows are left out, so "Пометить все" cannot mark an event code that the edition does
    // not keep.
    if (list->item(i)->isHidden() || (!All && !list->item(i)->isSelected())) continue;
    const bool checked = Op == 2 ? !rules_->ItemChecked(i) : Op == 1;
    rules_->SetMaskBit(i, checked);
  }
  rules_->UpdateRecordSize(true, true);
  ShowBase();
}

void TDBConfForm::StartRBClick(TScheduleMode Mode) {
  if (updating_ || !rules_) return;
  // The number in the field is passed along with the mode. It still belongs to the mode being
  // left, since ShowPeriodControls replaces it only afterwards.
  rules_->SetScheduleMode(Mode, PeriodSpinEdit->value(), true);
  ShowPeriodControls();
  ShowStorageDepth();
}

void TDBConfForm::BasePeriodComboBoxChange(int Index) {
  if (updating_ || !rules_) return;
  rules_->SetPeriodUnit(Index);
  // A new unit can bring a new limit, so the range and number are set again before the depth is
  // worked out.
  ShowPeriodControls();
  ShowStorageDepth();
}

void TDBConfForm::PeriodSpinEditChange(int Value) {
  if (updating_ || !rules_) return;
  rules_->SetPeriod(Value);
  ShowStorageDepth();
}

void TDBConfForm::PriorityCBChange(int Index) {
  if (rules_) rules_->SetPriority(Index);
}

void TDBConfForm::BlockByPeriodCBClick(bool Checked) {
  if (!rules_) return;
  BlockPeriodCB->setEnabled(Checked);
  if (Checked) {
    SetItems(BlockPeriodCB, {QStringLiteral("год"), QStringLiteral("месяц"), QStringLiteral("день"), QStringLiteral("час")});
    // This only preselects "день" on the screen. BlockPeriodCBChange is connected to activated,
    // which a change made by code does not raise, so the rules learn of the choice through
    // SetBlockByPeriod below.
    BlockPeriodCB->setCurrentIndex(2);
  } else {
    SetItems(BlockPeriodCB, {});
  }
  rules_->SetBlockByPeriod(Checked);
}

void TDBConfForm::BlockPeriodCBChange(int Index) {
  if (rules_) rules_->SetBlockPeriodIndex(Index);
}

void TDBConfForm::BlockTableCBClick(bool Checked) {
  if (!rules_) return;
  BlockTableButton->setEnabled(Checked);
  // The entry count is compared before and after the call, because turning the blocking on or off
  // can add or remove table entries and so move the end of the image.
  const int entries = rules_->Image().MaxBlockTableIndex;
  rules_->SetBlockByTable(Checked);
  if (rules_->Image().MaxBlockTableIndex != entries) ImageEndChanged();
  // When ShowBase is what changed the box, it builds the charts itself a little later.
  if (!updating_) RefreshCharts();
}

int64_t TDBConfForm::ImageEnd() const { return PlacedImageEnd(rules_->Image()); }

// Brings the EPROM bases and the start field in line with a moved image end. Bases are raised only
// when the end grows, say from 0x2000 to 0x2400; when it shrinks they stay where they are and only
// the lowest allowed start drops.
void TDBConfForm::ImageEndChanged() {
  const int64_t before = usedImageEnd_;
  usedImageEnd_ = ImageEnd();
  // The bases that started behind the image's areas start behind them still,
  // not where an area now lies, nor over one another.
  if (usedImageEnd_ > before) RaiseEpromBases(rules_->Image(), before, usedImageEnd_);
  TDatabaseDesc& d = rules_->Desc();
  // Only a used base in EPROM has its lowest start at the image's end, so for others the field
  // needs no change.
  if (d.DatabaseType == kBaseUnused || d.MemoryKind != kMemEprom) return;
  const bool was = updating_;
  updating_ = true;
  SetAddressBounds();
  BaseAddrRxSpinEdit->setValue(d.StartAddress);
  updating_ = was;
  // Called directly because the change of the field was muted, and an unchanged value would raise
  // no signal anyway. Within ShowBase updating_ is still raised here, so the call returns and
  // ShowBase does the refreshing.
  BaseAddrRxSpinEditChange(d.StartAddress);
}

// ------------------------------------------------------------------ buttons

bool TDBConfForm::CheckLayouts() { return rules_ && CheckMemoryLayout(rules_->Image(), nullptr, true); }

// Recalculates and checks the working image but neither confirms nor closes. The result of the
// check is not used, so the edits stay whatever it finds.
void TDBConfForm::ApplyButtonClick() {
  if (!rules_) return;
  rules_->UpdateRecordSize(true, true);
  ShowBase();
  CheckLayouts();
  RefreshCharts();
}

void TDBConfForm::AutoPlaceButtonClick() {
  if (!rules_) return;
  AutoPlaceBases(*rules_);
  // The placing works on the rules directly, so the fields of the shown base are out of date until
  // this call.
  ShowBase();
  CheckLayouts();
  RefreshCharts();
}

void TDBConfForm::OKButtonClick() {
  if (!rules_) return;
  // Tested before the layout, so marked event codes that would not be kept stop the confirmation
  // at once and the dialog stays open.
  if (const std::string unkept = UnkeptEventCodesText(rules_->Image()); !unkept.empty()) {
    UserInterface().MessageBox(unkept, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  if (CheckLayouts()) {
    // Confirm has to come before accept, so that the working image is in its final state when the
    // dialog closes as accepted. If the layout check fails, neither runs and editing goes on.
    rules_->Confirm();
    accept();
    return;
  }
  RefreshCharts();
}

void TDBConfForm::IntButtonClick() {
  if (!rules_) return;
  TIntTableForm form(this);
  form.Init(rules_->Image(), rules_->Base());
  if (form.exec() == QDialog::Accepted) {
    // The table form edits an image of its own, so a cancelled form changes nothing here. On
    // acceptance its whole image is taken over, and the schedule controls are read again from it.
    rules_->Image().Assign(form.Eprom());
    ShowPeriodControls();
  }
  ShowStorageDepth();
}

void TDBConfForm::BlockTableButtonClick() {
  if (rules_) BlockTableForm(this)->Execute(rules_->Image(), rules_->Desc().BlockTableIndex);
}

void TDBConfForm::ChartDblClick(int Tag) {
  // The tag of a chart shape is used as the index of a base; a tag outside the range of bases is
  // ignored.
  if (Tag < 0 || Tag >= kLKBaseCount) return;
  // Setting the tab bar to the index it already has raises no signal, so the base is shown by a
  // direct call. For another base the change of tab leads to the same handler.
  if (TabControl1->currentIndex() == Tag)
    TabControl1Change(Tag);
  else
    TabControl1->setCurrentIndex(Tag);
}
