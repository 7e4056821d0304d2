/*
 * Edits its own copy of a modem initialization, with variants as tabs and the current variant's
 * frames as rows of a flat table. modemInit_ and VariantIndex are the shared state: the model
 * stores no rows and looks them up there on each call. A command first ends the open cell edit,
 * then changes modemInit_ through a helper that returns the new position, then rebuilds the tabs
 * or rows and selects again. Templates, import and debugging feed the same data, and done() makes
 * the last check before the dialog closes.
 */
#include "scripts/ui/modem_init_vars_form.h"

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QTabBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <optional>
#include <vector>

#include "app/ui/form_storage.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/area_limits.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "scripts/frame_cells.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/gprs_settings_form.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/vst_editor.h"

namespace {

// A variant as the user sees it: its channel, SIM card and frames in order.
struct TShownVariant {
  int Channel = 0;
  int Sim = 0;
  // Frames are held by value, so cell edits made later in place do not alter a snapshot. An index
  // that leads to no frame becomes an empty entry and still counts as a row.
  std::vector<std::optional<TModemInitFrame>> Frames;
  bool operator==(const TShownVariant&) const = default;
};

}  // namespace

// A snapshot of the whole initialization, compared with a later one to tell whether the user has
// changed anything.
struct TModemInitVarsForm::TShown {
  std::vector<TShownVariant> Variants;
  bool operator==(const TShown&) const = default;
};

namespace {

// Follows each variant's frame indexes and copies the frames themselves, so the comparison is by
// content, not by place in the store. A variant listing frames 0 and 1 equals one listing 5 and 7
// if the frames match. Frames that no variant refers to are left out.
TModemInitVarsForm::TShown ShownOf(const TModemInitialization& Init) {
  TModemInitVarsForm::TShown out;
  for (const TModemInitVariant& v : Init.Variants) {
    TShownVariant& shown = out.Variants.emplace_back();
    shown.Channel = v.Channel;
    shown.Sim = v.Sim;
    for (int index : v.Frames) {
      const TModemInitFrameStore* f = Init.Frames.GetFrame(index);
      shown.Frames.push_back(f != nullptr ? std::optional<TModemInitFrame>(*f) : std::nullopt);
    }
  }
  return out;
}

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The order must follow the column numbers of modem_cell, since headerData() passes this array to
// be looked up by section.
const char* const kHeaders[modem_cell::kColumns] = {"Отключение", "Пауза ON", "Таймаут",  "Интерв.", "Пауза",
                                                    "Повторы",    "Огранич.", "Передача", "Прием"};
constexpr const char* kCaption = "Варианты инициализации модема";

QToolButton* SmallButton(const QString& Text, const QString& Hint, QWidget* Parent) {
  auto* b = new QToolButton(Parent);
  b->setText(Text);
  b->setToolTip(Hint);
  b->setMinimumWidth(28);
  return b;
}

}  // namespace

// ---------------------------------------------------------------- model

TModemInitFramesModel::TModemInitFramesModel(TModemInitVarsForm* Form) : QAbstractItemModel(Form), form_(Form) {}

// Nothing stands between the two calls because the model holds no data of its own: callers change
// modemInit_ first and then call this. The reset makes the view forget its current row, so a
// caller that needs the row must read it beforehand.
void TModemInitFramesModel::Rebuild() {
  beginResetModel();
  endResetModel();
}

// A row goes through two steps: the variant's list gives an index, and the store gives the frame
// at that index. With the list {4, 2}, row 1 is frame 2 of the store. Null comes back when the
// variant or the row is out of range, and the store's lookup may give null too.
TModemInitFrameStore* TModemInitFramesModel::Frame(int Row) const {
  const TModemInitialization& init = form_->ModemInit();
  const int v = form_->VariantIndex;
  if (v < 0 || v >= static_cast<int>(init.Variants.size())) return nullptr;
  const TIntArray& list = init.Variants[static_cast<size_t>(v)].Frames;
  if (Row < 0 || Row >= static_cast<int>(list.size())) return nullptr;
  return init.Frames.GetFrame(list[static_cast<size_t>(Row)]);
}

QModelIndex TModemInitFramesModel::index(int Row, int Column, const QModelIndex& Parent) const {
  // The table is flat, so a valid parent has no children. Rows are checked against the current
  // variant, which makes an outdated position yield an invalid index.
  if (Parent.isValid() || Row < 0 || Column < 0 || Column >= modem_cell::kColumns || Row >= rowCount()) return {};
  return createIndex(Row, Column);
}

QModelIndex TModemInitFramesModel::parent(const QModelIndex&) const { return {}; }

int TModemInitFramesModel::rowCount(const QModelIndex& Parent) const {
  if (Parent.isValid()) return 0;
  const TModemInitialization& init = form_->ModemInit();
  const int v = form_->VariantIndex;
  if (v < 0 || v >= static_cast<int>(init.Variants.size())) return 0;
  return static_cast<int>(init.Variants[static_cast<size_t>(v)].Frames.size());
}

int TModemInitFramesModel::columnCount(const QModelIndex&) const { return modem_cell::kColumns; }

// The display and edit roles give the same text, and setData() relies on that to recognise a cell
// that was not changed.
QVariant TModemInitFramesModel::data(const QModelIndex& Index, int Role) const {
  // A frame's bytes run to any length: the column shows what fits, the tooltip all.
  if (Role == Qt::ToolTipRole && (Index.column() == modem_cell::Request || Index.column() == modem_cell::Answer))
    Role = Qt::DisplayRole;
  if (!Index.isValid() || (Role != Qt::DisplayRole && Role != Qt::EditRole)) return {};
  return Q(ModemInitFrameCellText(Frame(Index.row()), Index.column()));
}

bool TModemInitFramesModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  // A role other than EditRole, an invalid index and a row without a frame all end up as null here
  // and are turned down together.
  TModemInitFrameStore* f = Role == Qt::EditRole && Index.isValid() ? Frame(Index.row()) : nullptr;
  if (!f) return false;
  const std::string text = S(Value.toString());
  if (text == ModemInitFrameCellText(f, Index.column())) return true;  // unchanged: nothing written
  if (SetModemInitFrameCell(*f, Index.column(), text) == TCellEntry::Refused) {
    QApplication::beep();
    return false;
  }
  // The whole row is announced, not just the edited cell, so any other column whose text depends
  // on the same frame is redrawn as well.
  emit dataChanged(Index.siblingAtColumn(0), Index.siblingAtColumn(modem_cell::kColumns - 1));
  return true;
}

Qt::ItemFlags TModemInitFramesModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant TModemInitFramesModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return ColumnCaption(kHeaders, modem_cell::kColumns, Section, Orientation, Role);
}

// ---------------------------------------------------------------- form

TModemInitVarsForm::TModemInitVarsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent)
    : QDialog(Parent), settingsFile_(SettingsFile), secrets_(Secrets) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("ModemInitVarsForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowModality(Qt::WindowModal);
  modemInit_ = std::make_unique<TModemInitialization>(0);
  // At least one variant must exist at all times: ShowVariant() indexes the list without checking
  // for an empty one. SetModemInit() and DebugClick() restore the same rule.
  modemInit_->Variants.resize(1);

  TabControl = new QTabBar(this);
  TabControl->setObjectName(QStringLiteral("TabControl"));
  TabControl->setShape(QTabBar::RoundedNorth);
  TabControl->setExpanding(false);

  ChannelCB = new QComboBox(this);
  ChannelCB->setObjectName(QStringLiteral("ChannelCB"));
  ChannelCB->addItems({QStringLiteral("Основной"), QStringLiteral("Дополн.")});
  SIMCardCB = new QComboBox(this);
  SIMCardCB->setObjectName(QStringLiteral("SIMCardCB"));
  SIMCardCB->addItems({QStringLiteral("Текущая"), QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("Следующая")});

  auto* variants = new QGroupBox(QStringLiteral("Варианты"), this);
  AddVariantButton = SmallButton(QStringLiteral("+"), QStringLiteral("Добавить"), variants);
  DelVariantButton = SmallButton(QStringLiteral("-"), QStringLiteral("Удалить"), variants);
  LeftVariantButton = SmallButton(QStringLiteral("<"), QStringLiteral("Переместить левее"), variants);
  RightVariantButton = SmallButton(QStringLiteral(">"), QStringLiteral("Переместить правее"), variants);
  auto* vl = new QHBoxLayout(variants);
  for (QToolButton* b : {AddVariantButton, DelVariantButton, LeftVariantButton, RightVariantButton}) vl->addWidget(b);

  auto* frames = new QGroupBox(QStringLiteral("Фреймы"), this);
  AddFrameButton = SmallButton(QStringLiteral("+"), QStringLiteral("Добавить"), frames);
  DelFrameButton = SmallButton(QStringLiteral("-"), QStringLiteral("Удалить"), frames);
  UpFrameButton = SmallButton(QStringLiteral("<"), QStringLiteral("Переместить выше"), frames);
  DownFrameButton = SmallButton(QStringLiteral(">"), QStringLiteral("Переместить ниже"), frames);
  auto* fl = new QHBoxLayout(frames);
  for (QToolButton* b : {AddFrameButton, DelFrameButton, UpFrameButton, DownFrameButton}) fl->addWidget(b);

  TemplatesButton = new QToolButton(this);
  TemplatesButton->setText(QStringLiteral("Шаблоны"));
  TemplatesButton->setPopupMode(QToolButton::InstantPopup);
  TemplatesMenu = new QMenu(TemplatesButton);
  const auto& items = ModemTemplateItems();
  for (size_t i = 0; i < items.size(); ++i) {
    if (!items[i].Caption) {
      TemplatesMenu->addSeparator();
      continue;
    }
    QAction* a = TemplatesMenu->addAction(QString::fromUtf8(items[i].Caption));
    a->setVisible(items[i].Visible);
    // The number handed on is the position in ModemTemplateItems(), separators included, because
    // TemplateClick() indexes the same table. If entry 1 is a separator, the action after it
    // passes 2, though it is only the second action in the menu.
    const int item = static_cast<int>(i);
    connect(a, &QAction::triggered, this, [this, item] { TemplateClick(item); });
  }
  TemplatesButton->setMenu(TemplatesMenu);
  ImportButton = new QPushButton(QStringLiteral("Импорт"), this);
  DebugButton = new QPushButton(QStringLiteral("Отладка"), this);
  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setDefault(true);

  auto* treeHost = new QWidget(this);
  tree_ = new TFramesView(treeHost);
  tree_->setAccessibleName(QStringLiteral("Фреймы инициализации"));
  model_ = new TModemInitFramesModel(this);
  delegate_ = new TVTEditDelegate(tree_);
  editor_ = new TVSTEditor(tree_);
  combo_ = new TQZComboEdit(tree_);
  // The widths stand in the order of kHeaders, so 220 belongs to "Передача" and 160 to "Прием".
  // They are the starting widths; the stored ones are applied further down.
  tree_->SetUp(treeHost, model_, delegate_, {84, 72, 64, 60, 56, 68, 72, 220, 160}, 7);
  tree_->setObjectName(QStringLiteral("FramesVSTree"));
  tree_->setRootIsDecorated(false);
  tree_->CanDrag = [](const QModelIndex&) { return false; };
  // One combo box serves every interval cell. It stays hidden until a cell edit needs it.
  combo_->hide();
  for (const char* item : kFrameIntervalItems) combo_->addItem(QString::fromLatin1(item));
  editor_->SetComboEditor(combo_);
  delegate_->OnRefusal = [](const QModelIndex& i, const QString& text) {
    return ModemInitFrameCellRefusal(i.column(), text.toStdString());
  };
  delegate_->OnCreateEditor = [this](const QModelIndex& i) -> std::shared_ptr<IVTEditLink> {
    // Only the interval column gets the combo link, started with the cell's present text; the
    // other columns return null and so ask for no special editor.
    if (i.column() != modem_cell::Interval) return nullptr;
    std::shared_ptr<IVTEditLink> link;
    editor_->CreateComboLink(link, model_->data(i, Qt::DisplayRole).toString());
    return link;
  };

  auto* top = new QHBoxLayout;
  auto* channelLabel = new QLabel(QStringLiteral("Канал №"), this);
  channelLabel->setBuddy(ChannelCB);
  top->addWidget(channelLabel);
  top->addWidget(ChannelCB);
  auto* simLabel = new QLabel(QStringLiteral("SIM карта"), this);
  simLabel->setBuddy(SIMCardCB);
  top->addWidget(simLabel);
  top->addWidget(SIMCardCB);
  top->addWidget(variants);
  top->addWidget(frames);
  top->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(TemplatesButton);
  bottom->addWidget(ImportButton);
  bottom->addWidget(DebugButton);
  bottom->addStretch();
  bottom->addWidget(OkButton);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TabControl);
  layout->addLayout(top);
  layout->addWidget(treeHost, 1);
  layout->addLayout(bottom);
  resize(920, 440);

  // Removing and adding tabs also emits currentChanged, so filling_ keeps RebuildTabs() from
  // showing variants while the tabs are half built.
  connect(TabControl, &QTabBar::currentChanged, this, [this] {
    if (!filling_) ShowVariant();
  });
  // Qt emits activated for a choice made by the user, not for setCurrentIndex(), so filling the
  // box in ShowVariant() does not write back into the variant. The box position is stored directly
  // as the channel: 0 for "Основной", 1 for "Дополн.".
  connect(ChannelCB, &QComboBox::activated, this, [this](int i) {
    if (filling_ || VariantIndex >= static_cast<int>(modemInit_->Variants.size())) return;
    modemInit_->Variants[static_cast<size_t>(VariantIndex)].Channel = std::max(i, 0);
  });
  connect(SIMCardCB, &QComboBox::activated, this, [this](int i) {
    if (filling_ || VariantIndex >= static_cast<int>(modemInit_->Variants.size())) return;
    // Unlike the channel, the SIM value is not the box position itself: SimCardValue() converts it
    // here and SimCardItem() converts it back for display.
    modemInit_->Variants[static_cast<size_t>(VariantIndex)].Sim = SimCardValue(i);
  });
  connect(AddVariantButton, &QToolButton::clicked, this, &TModemInitVarsForm::AddVariantClick);
  connect(DelVariantButton, &QToolButton::clicked, this, &TModemInitVarsForm::DelVariantClick);
  connect(LeftVariantButton, &QToolButton::clicked, this, [this] { MoveVariantClick(-1); });
  connect(RightVariantButton, &QToolButton::clicked, this, [this] { MoveVariantClick(+1); });
  connect(AddFrameButton, &QToolButton::clicked, this, &TModemInitVarsForm::AddFrameClick);
  connect(DelFrameButton, &QToolButton::clicked, this, &TModemInitVarsForm::DelFrameClick);
  connect(UpFrameButton, &QToolButton::clicked, this, [this] { MoveFrameClick(-1); });
  connect(DownFrameButton, &QToolButton::clicked, this, [this] { MoveFrameClick(+1); });
  connect(ImportButton, &QPushButton::clicked, this, &TModemInitVarsForm::ImportClick);
  connect(DebugButton, &QPushButton::clicked, this, &TModemInitVarsForm::DebugClick);
  connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);
  // Qt creates a new selection model whenever a view is given a model, so this connection must
  // come after the tree has been set up.
  connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateFrameButtons(); });

  // Held as a callable so that the file question can be replaced from outside; ImportClick() takes
  // an empty name as a cancelled choice.
  AskImportFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Файлы конфигурации (*.map)"));
  };

  storage_ = std::make_unique<TFormStorage>(this, settingsFile_, "ModemInitVarsForm");
  storage_->RestoreFormPlacement();
  RestoreColumnWidths(tree_, Q(storage_->ReadString("ColumnsWidth")));
  RebuildTabs();
  ShowVariant();
  // "Подтвердить" confirms. The boxes and the tree show one variant of
  // several: what the user holds is read from the variants themselves.
  for (QWidget* shown : {static_cast<QWidget*>(ChannelCB), static_cast<QWidget*>(SIMCardCB), static_cast<QWidget*>(tree_)})
    NotAnEdit(*shown);
  // Until SetModemInit() has taken a snapshot opened_ is null, and the dialog reports no changes.
  AskBeforeFieldsDrop(*this, [this] { return modemInit_ && opened_ && ShownOf(*modemInit_) != *opened_; });
}

TModemInitVarsForm::~TModemInitVarsForm() = default;

void TModemInitVarsForm::SetModemInit(const TModemInitialization& Init) {
  // An open edit belongs to the old data, so it is finished before modemInit_ is replaced.
  EndCellEdit();
  modemInit_ = TModemInitialization::CreateCopy(Init);
  // The empty variant is added before the snapshot is taken, so that it does not count as a change
  // made by the user.
  if (modemInit_->Variants.empty()) modemInit_->Variants.resize(1);
  opened_ = std::make_unique<TShown>(ShownOf(*modemInit_));
  VariantIndex = 0;
  RebuildTabs();
  ShowVariant();
}

void TModemInitVarsForm::RebuildTabs() {
  // Tab signals are ignored until the current tab is set; otherwise ShowVariant() would overwrite
  // VariantIndex with some passing tab position.
  filling_ = true;
  while (TabControl->count() > 0) TabControl->removeTab(0);
  for (size_t v = 0; v < modemInit_->Variants.size(); ++v)
    TabControl->addTab(QStringLiteral("Вариант %1").arg(v + 1));
  // VariantIndex may lie past the end after variants have gone: with index 4 and three tabs, tab 2
  // is chosen. The clamp needs at least one tab, or its upper bound would fall below its lower
  // one.
  TabControl->setCurrentIndex(std::clamp(VariantIndex, 0, TabControl->count() - 1));
  filling_ = false;
  // The last remaining variant cannot be deleted, which keeps the list from becoming empty.
  DelVariantButton->setEnabled(TabControl->count() > 1);
}

// Ends a cell edit in progress, keeping what was typed.
void TModemInitVarsForm::EndCellEdit() { tree_->EndEdit(); }

void TModemInitVarsForm::ShowVariant() {
  // This must run before VariantIndex changes. The model finds frames through VariantIndex, so on
  // a tab switch a late commit would put the typed text into the same row of the newly chosen
  // variant.
  EndCellEdit();
  // The tab bar decides which variant is shown. Code that sets VariantIndex itself must therefore
  // call RebuildTabs() first, which carries the index over to the tabs.
  VariantIndex = std::max(TabControl->currentIndex(), 0);
  const int count = static_cast<int>(modemInit_->Variants.size());
  if (VariantIndex >= count) VariantIndex = count - 1;
  const TModemInitVariant& v = modemInit_->Variants[static_cast<size_t>(VariantIndex)];
  filling_ = true;
  // A channel outside 0 to 1 is shown as the nearest item, while the value in the variant stays as
  // it is.
  ChannelCB->setCurrentIndex(std::clamp(v.Channel, 0, 1));
  SIMCardCB->setCurrentIndex(SimCardItem(v.Sim));
  filling_ = false;
  LeftVariantButton->setEnabled(VariantIndex > 0);
  RightVariantButton->setEnabled(VariantIndex < count - 1);
  model_->Rebuild();
  tree_->setCurrentIndex(QModelIndex());
  // Needed as an explicit call: after a model reset the current index is already invalid, so
  // clearing it emits no currentChanged to update the buttons.
  UpdateFrameButtons();
}

int TModemInitVarsForm::FocusedFrame() const {
  const QModelIndex i = tree_->currentIndex();
  return i.isValid() ? i.row() : -1;
}

// A position outside the current rows gives an invalid index, which leaves no row selected. The
// buttons are updated directly for the case where the current index does not change and no signal
// comes.
void TModemInitVarsForm::SelectFrame(int Position) {
  const QModelIndex i = model_->index(Position, 0);
  tree_->setCurrentIndex(i);
  UpdateFrameButtons();
}

void TModemInitVarsForm::UpdateFrameButtons() {
  const int rows = model_->rowCount();
  const int focused = FocusedFrame();
  DelFrameButton->setEnabled(rows > 0);
  // With four rows and row 3 focused, up is enabled and down is not; with row 0 it is the reverse.
  // With no focused row the value is -1 and both are off.
  UpFrameButton->setEnabled(focused > 0);
  DownFrameButton->setEnabled(focused >= 0 && focused < rows - 1);
}

void TModemInitVarsForm::AddVariantClick() {
  EndCellEdit();
  // The helper returns the index of the variant to show next. It is stored before the tabs are
  // rebuilt, because they take their current position from it.
  VariantIndex = AddModemInitVariant(*modemInit_, VariantIndex);
  RebuildTabs();
  ShowVariant();
}

void TModemInitVarsForm::DelVariantClick() {
  EndCellEdit();
  VariantIndex = DeleteModemInitVariant(*modemInit_, VariantIndex);
  RebuildTabs();
  ShowVariant();
}

void TModemInitVarsForm::MoveVariantClick(int Step) {
  EndCellEdit();
  VariantIndex = MoveModemInitVariant(*modemInit_, VariantIndex, Step);
  RebuildTabs();
  ShowVariant();
}

void TModemInitVarsForm::AddFrameClick() {
  EndCellEdit();
  // Asks whether one more frame reference can be added, before anything is changed, so a refusal
  // leaves the variant as it was.
  if (const std::string refusal = ModemInitReferencesRefusal(*modemInit_, 1); !refusal.empty()) {
    UserInterface().MessageBox(refusal, kCaption, mb::Ok | mb::IconWarning);
    return;
  }
  // The focused row is passed as the reference position, and -1 when no row has focus.
  const int at = AddModemInitFrame(*modemInit_, VariantIndex, FocusedFrame());
  model_->Rebuild();
  SelectFrame(at);
}

void TModemInitVarsForm::DelFrameClick() {
  // Read before the edit is ended and the model reset, because the reset clears the current row.
  const int focused = FocusedFrame();
  if (focused < 0) return;
  EndCellEdit();
  const int next = DeleteModemInitFrame(*modemInit_, VariantIndex, focused);
  model_->Rebuild();
  // A negative result means there is no row left to select, so only the buttons need updating.
  if (next >= 0)
    SelectFrame(next);
  else
    UpdateFrameButtons();
}

void TModemInitVarsForm::MoveFrameClick(int Step) {
  const int focused = FocusedFrame();
  if (focused < 0) return;
  EndCellEdit();
  // The helper gives the row where the frame now stands, so focus moves along with it and repeated
  // clicks carry the same frame further.
  const int at = MoveModemInitFrame(*modemInit_, VariantIndex, focused, Step);
  model_->Rebuild();
  SelectFrame(at);
}

TGPRSSettingsForm* TModemInitVarsForm::GetGPRSSettingsForm() {
  // Created on first use and then kept. The form is its Qt parent and deletes it.
  if (!gprs_) gprs_ = new TGPRSSettingsForm(settingsFile_, secrets_, this);
  return gprs_;
}

TModInitFrameParamForm* TModemInitVarsForm::FrameParamForm() {
  if (!frameParams_) frameParams_ = new TModInitFrameParamForm(settingsFile_, this);
  return frameParams_;
}

TModemTemplateParams TModemInitVarsForm::TemplateSettings(std::vector<TRefusedValue>& Refused) const {
  // The file is read afresh for each template, so values that a parameter dialog has stored since
  // the last one are picked up.
  IniDocument ini;
  ini.Load(settingsFile_);  // a missing file gives the defaults
  return ReadModemTemplateParams(ini, &Refused);
}

void TModemInitVarsForm::TemplateClick(int Item) {
  const auto& items = ModemTemplateItems();
  // Separators share the table with real templates but have no caption, so they are turned away
  // together with numbers out of range.
  if (Item < 0 || Item >= static_cast<int>(items.size()) || !items[static_cast<size_t>(Item)].Caption) return;
  EndCellEdit();
  std::vector<TRefusedValue> refused;
  TModemTemplateParams p = TemplateSettings(refused);
  const TTemplateDialog dialog = items[static_cast<size_t>(Item)].Dialog;
  // A dialog's values replace its section's, which the dialog itself refused and told when it restored them.
  if (dialog != TTemplateDialog::None)
    std::erase_if(refused, [](const TRefusedValue& r) { return r.Section != kModemTemplatesSection; });
  // This is a notice, not a refusal: the template goes on with the defaults already in p.
  if (!refused.empty()) {
    std::string text = "Значения из файла настроек не взяты, шаблон заполнен значениями по умолчанию:";
    for (const TRefusedValue& r : refused) text += "\r" + RefusedValueText(r);
    UserInterface().MessageBox(text, kCaption, mb::Ok | mb::IconWarning);
  }
  switch (dialog) {
    case TTemplateDialog::GprsWithIp:
    case TTemplateDialog::GprsWithoutIp: {
      TGPRSSettingsForm* g = GetGPRSSettingsForm();
      // GprsWithoutIp passes true and disables the address field; GprsWithIp passes false.
      // Cancelling returns before modemInit_ has been changed by the template.
      if (!g->Execute(items[static_cast<size_t>(Item)].Dialog == TTemplateDialog::GprsWithoutIp)) return;
      p.Ip = S(g->IPAddressLE->text());
      p.Port = g->TCPPortSE->value();
      p.ApnName = S(g->APNNameLE->text());
      p.ApnLogin = S(g->APNLoginLE->text());
      p.ApnPassword = S(g->APNPasswLE->text());
      break;
    }
    case TTemplateDialog::Yq2: {
      TModInitFrameParamForm* f = FrameParamForm();
      if (f->exec() != QDialog::Accepted) return;
      p.Yq2Subscriber = f->YQ2AbonSE->value();
      p.Yq2Ip = S(f->YQ2IPLE->text());
      p.Yq2Port = f->YQPortSE->value();
      break;
    }
    case TTemplateDialog::None:
      break;
  }
  // The parameters are checked once they are final, whether they came from the file or a dialog,
  // and before any command is built from them.
  if (const std::string refusal = PrepareModemTemplateParams(p, items[static_cast<size_t>(Item)].Dialog);
      !refusal.empty()) {
    UserInterface().MessageBox(refusal, kCaption, mb::Ok | mb::IconWarning);
    return;
  }
  const auto lists = ModemTemplateLists(Item, p);
  if (!ModemTemplateFits(lists)) {
    UserInterface().MessageBox("Команда шаблона длиннее 255 байт: сократите параметры", kCaption,
                               mb::Ok | mb::IconWarning);
    return;
  }
  // The reference check needs the total over all lists: lists of 3 and 2 frames ask for room for 5
  // more references.
  size_t adding = 0;
  for (const TModemTemplateList& list : lists) adding += list.size();
  if (const std::string refusal = ModemInitReferencesRefusal(*modemInit_, adding); !refusal.empty()) {
    UserInterface().MessageBox(refusal, kCaption, mb::Ok | mb::IconWarning);
    return;
  }
  // The first change to modemInit_ made for the template itself. Every refusal above returns
  // earlier, so a template is applied whole or not at all.
  VariantIndex = ApplyModemTemplate(*modemInit_, VariantIndex, lists);
  RebuildTabs();
  ShowVariant();
}

void TModemInitVarsForm::ImportClick() {
  const QString file = AskImportFile ? AskImportFile() : QString();
  if (file.isEmpty()) return;
  const auto bytes = ReadWholeFile(S(file));
  if (!bytes) {
    UserInterface().MessageBox("Ошибка при кодировании", kCaption, mb::Ok | mb::IconError);
    return;
  }
  // The import fills a separate object, and only a Loaded result reaches SetModemInit(). After any
  // other result the present variants stay on screen untouched.
  TModemInitialization imported(0);
  std::string message;
  switch (ImportModemInit(*bytes, imported, message)) {
    case TModemInitImport::Loaded:
      SetModemInit(imported);
      break;
    case TModemInitImport::NoExtendedInit:
      UserInterface().MessageBox("Отсутсвует ресширенная инициализация модема", kCaption, mb::Ok | mb::IconWarning);
      break;
    case TModemInitImport::ParseFailed:
      UserInterface().MessageBox(message, kCaption, mb::Ok | mb::IconError);
      break;
  }
}

void TModemInitVarsForm::DebugClick() {
  if (!EmulateModemInit) return;
  EndCellEdit();
  // The emulation works on copies, which are taken back only if it returns true. Variants refer to
  // frames by index, so the two must be copied and taken back together.
  TModemInitVariantArray variants = modemInit_->Variants;
  TModemInitFrameList frames;
  frames.Assign(modemInit_->Frames);
  if (!EmulateModemInit(variants, frames)) return;
  modemInit_->Frames.Assign(frames);
  modemInit_->Variants = variants;
  // The returned set may hold fewer variants than before, even none. One is added if needed, and
  // RebuildTabs() brings the current index into range: index 3 with two variants left becomes 1.
  if (modemInit_->Variants.empty()) modemInit_->Variants.resize(1);
  RebuildTabs();
  ShowVariant();
}

// Both accept() and reject() of QDialog end here, so this one override covers every way of closing
// the dialog by button, Escape or close box.
void TModemInitVarsForm::done(int Result) {
  // Typed text must be in modemInit_ before the check below reads it.
  EndCellEdit();
  if (Result == QDialog::Accepted && modemInit_) {
    if (const std::string refusal = LoneModemInitVariantRefusal(*modemInit_); !refusal.empty()) {
      UserInterface().MessageBox(refusal, kCaption, mb::Ok | mb::IconWarning);
      // Returning without QDialog::done() keeps the dialog open, so the user can correct the
      // variant. Cancelling skips the check.
      return;
    }
  }
  // Placement and column widths are stored on cancel as well, as they do not depend on the edited
  // data.
  storage_->SaveFormPlacement();
  storage_->WriteString("ColumnsWidth", S(SaveColumnWidths(tree_)));
  QDialog::done(Result);
}
