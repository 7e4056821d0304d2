/*
 * Edits a route as a row of variants, where the chosen one shows its channel settings, its
 * protocol extension page and a tree of three frame sections. The form works on its own copies,
 * Variants and frames_: SetRoute fills them and the controls write into them at once. The sections
 * hold references into the shared frame list, so structural changes go through the route helper
 * functions, then RebuildTabs if the variants changed, then ShowVariant, which refills controls
 * and tree. muting_ is set while code fills controls, so that their signals do not write back. An
 * open cell edit must be finished before the lists under it change.
 */
#include "scripts/ui/route_frame_editor_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFont>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <charconv>

#include "app/frame_helpers.h"
#include "app/ui/form_storage.h"
#include "app/ui/service_dialogs.h"
#include "app/ui/spin_edit.h"
#include "common/column_widths.h"
#include "controller/route_description.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "scripts/frame_cells.h"
#include "scripts/route_editor.h"
#include "scripts/ui/frames_view.h"
#include "scripts/ui/qz_edit.h"
#include "scripts/ui/route_template_form.h"
#include "scripts/ui/vst_editor.h"

namespace {

// One caption per column, in the order of the route_cell constants. A list one entry short would
// still compile and leave a null pointer as the last caption.
const char* const kHeaders[route_cell::kColumns] = {"Секция",  "Формат",   "Скорость", "Таймаут",  "Интерв.", "Пауза",
                                                    "Повторы", "Огранич.", "Break",    "Передача", "Прием",   "Комментарий"};
// The position is the tab index, and the tab index less one is the stored ExtKind: tab 3, "Saiman
// PLC", is kept as kind 2. Tab 0 stands for a variant that is not extended, so reordering the
// captions alone would mislabel the pages.
constexpr const char* kPageCaptions[6] = {"без протокола",      "Инкотекс PLC-II",    "Радиомодем CE831x",
                                          "Saiman PLC",         "Радиомодем CE831C1", "Группа PLC-II"};
constexpr quintptr kFrameTag = 1;  // internal id of frame rows: section + 1; section rows 0
// 2^48 - 1. A double holds whole numbers exactly up to 2^53, so a value of this size passes
// through a QDoubleSpinBox and back without loss.
constexpr long long kMax48 = 281474976710655LL;
constexpr int kMaxMeter = 99999999;  // 8 BCD digits

// Decodes the text as UTF-8, the encoding toStdString produces on the way back, so Cyrillic text
// survives the round trip.
QString Q(const std::string& s) { return QString::fromStdString(s); }

void Warn(const std::string& text) { UserInterface().MessageBox(text, "", mb::Ok | mb::IconWarning); }

// QSpinBox keeps an int, which ends at 2147483647 and cannot hold a 48-bit value. A double box
// with no decimals takes its place.
QDoubleSpinBox* BigSpin(QWidget* parent, const char* name, double max) {
  auto* spin = new TDoubleSpinEdit(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setDecimals(0);
  spin->setRange(0, max);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

// The range is set before the value because QSpinBox clamps setValue to the range in force at that
// moment.
QSpinBox* Spin(QWidget* parent, const char* name, int min, int max, int step, int value) {
  auto* spin = new TSpinEdit(parent);
  spin->setObjectName(QString::fromLatin1(name));
  spin->setRange(min, max);
  spin->setSingleStep(step);
  spin->setValue(value);
  spin->setAlignment(Qt::AlignRight);
  return spin;
}

// A time its extension field keeps in steps: the edit offers only those.
QSpinBox* TimeSpin(QWidget* parent, const char* name, const TStoredSteps& steps, int value) {
  // The cast holds because Spin creates a TSpinEdit. The 0 to 0 range is a placeholder:
  // SetKeptValues has to run before setValue, or a start value such as 300 would be clamped to 0.
  auto* spin = static_cast<TSpinEdit*>(Spin(parent, name, 0, 0, 1, 0));
  spin->SetKeptValues(steps);
  spin->setValue(value);
  return spin;
}

// The button id is the item's position, and that id is what the variant keeps as ExtHost. The row
// widget takes the given name and the group the same name with "Group" added, so lookups of the
// choice ask for "PLCHostRGGroup", not "PLCHostRG".
QButtonGroup* Radios(QWidget* parent, QFormLayout* form, const char* name, const QStringList& items, int checked) {
  auto* box = new QWidget(parent);
  box->setObjectName(QString::fromLatin1(name));
  auto* row = new QHBoxLayout(box);
  row->setContentsMargins(0, 0, 0, 0);
  auto* group = new QButtonGroup(box);
  group->setObjectName(QString::fromLatin1(name) + QStringLiteral("Group"));
  for (int i = 0; i < items.size(); ++i) {
    auto* radio = new QRadioButton(items[i], box);
    group->addButton(radio, i);
    row->addWidget(radio);
  }
  // A position outside the items leaves no button checked. checkedId then gives -1, which
  // StoreExtensionPage turns into 0.
  if (QAbstractButton* b = group->button(checked)) b->setChecked(true);
  form->addRow(QStringLiteral("Хост"), box);
  return group;
}

QStringList Speeds() {
  QStringList list;
  for (const std::string& s : FrameSpeedItems()) list << Q(s);
  return list;
}

}  // namespace

// ---------------------------------------------------------------- model

TRouteVariantModel::TRouteVariantModel(TRouteFrameEditorForm* Form) : QAbstractItemModel(Form), form_(Form) {}

// Decodes an index made by index() below. An invalid index gives section -1, a section row gives
// frame index -1, and a frame row carries its section plus one in the internal id: id 2 on row 4
// is frame 4 of section 1. The variant is not part of the index, so the caller supplies it.
TRouteFramePlace TRouteVariantModel::PlaceOf(const QModelIndex& Index, int Variant) {
  if (!Index.isValid()) return {Variant, -1, -1};
  if (Index.internalId() == 0) return {Variant, Index.row(), -1};
  return {Variant, static_cast<int>(Index.internalId() - kFrameTag), Index.row()};
}

// Section rows carry id 0 and frame rows 1 to 3, so a non-zero id is enough to tell them apart.
// This is why the section is stored with one added.
bool TRouteVariantModel::IsFrameRow(const QModelIndex& Index) { return Index.isValid() && Index.internalId() != 0; }

QModelIndex TRouteVariantModel::SectionIndex(int Section) const { return index(Section, 0); }

QModelIndex TRouteVariantModel::FrameIndex(int Section, int Frame, int Column) const {
  return index(Frame, Column, SectionIndex(Section));
}

// The model keeps no rows of its own, so an empty reset is enough to make the view ask again. The
// reset also makes old indexes invalid and drops the view's expansion, spanning and selection,
// which callers have to restore.
void TRouteVariantModel::Rebuild() {
  beginResetModel();
  endResetModel();
}

// The parent's row goes into the id, since a frame's own row says nothing about its section.
// Requests outside the current lists get an invalid index, so FrameIndex with a place that no
// longer exists does not point at a wrong row.
QModelIndex TRouteVariantModel::index(int Row, int Column, const QModelIndex& Parent) const {
  if (Row < 0 || Column < 0 || Column >= route_cell::kColumns || Row >= rowCount(Parent)) return {};
  if (!Parent.isValid()) return createIndex(Row, Column, quintptr{0});
  return createIndex(Row, Column, static_cast<quintptr>(Parent.row()) + kFrameTag);
}

// Undoes the addition made in index(): id 3 leads to section row 2. The parent is always given in
// column 0, because rowCount reports children for that column alone.
QModelIndex TRouteVariantModel::parent(const QModelIndex& Child) const {
  if (!IsFrameRow(Child)) return {};
  return createIndex(static_cast<int>(Child.internalId() - kFrameTag), 0, quintptr{0});
}

// The three sections exist even when they are empty. Frames are leaves, and their number is read
// from the live variant at each call, so a change in a section's length without Rebuild would
// leave the view with stale rows.
int TRouteVariantModel::rowCount(const QModelIndex& Parent) const {
  if (!Parent.isValid()) return 3;
  if (Parent.column() != 0 || IsFrameRow(Parent)) return 0;
  const int v = form_->current_;
  // While the window is being built there are no variants yet, so current_ can lie outside the
  // array. The sections then show as empty.
  if (v < 0 || v >= static_cast<int>(form_->Variants.size())) return 0;
  return static_cast<int>(RouteSectionList(form_->Variants[static_cast<size_t>(v)], Parent.row()).size());
}

int TRouteVariantModel::columnCount(const QModelIndex&) const { return route_cell::kColumns; }

// Null for a section row and for a place outside the variant's lists. data and setData both depend
// on this null instead of checking the place themselves.
TFrameStore* TRouteVariantModel::Store(const QModelIndex& Index) const {
  if (!IsFrameRow(Index)) return nullptr;
  return form_->StoreAt(PlaceOf(Index, form_->current_));
}

QVariant TRouteVariantModel::data(const QModelIndex& Index, int Role) const {
  if (!Index.isValid()) return {};
  if (!IsFrameRow(Index)) {
    if (Role == Qt::FontRole) {
      QFont bold;
      bold.setBold(true);
      return bold;
    }
    if (Role == Qt::DisplayRole && Index.column() == 0) return QString::fromLatin1(kRouteSectionNames[Index.row()]);
    return {};
  }
  // A frame's bytes run to any length: the column shows what fits, the tooltip all.
  if (Role == Qt::ToolTipRole && (Index.column() == route_cell::Request || Index.column() == route_cell::Answer))
    Role = Qt::DisplayRole;
  // The tooltip of the two byte columns was turned into the display role just above. Tooltips of
  // the other columns end here with nothing.
  if (Role != Qt::DisplayRole && Role != Qt::EditRole) return {};
  const TRouteFramePlace place = PlaceOf(Index, form_->current_);
  const TFrameStore* store = Store(Index);
  if (!store) return {};  // an index outside the frame list shows nothing
  const int column = Index.column();
  // Shown from 1. The number is worked out from the whole variant array at each call, so it
  // follows insertions, moves and deletions with nothing stored in the frame.
  if (column == route_cell::Number) return RouteFrameNumber(form_->Variants, place) + 1;
  if (column == route_cell::Comment) return Q(DescribeFrame(*store, -1));
  return Q(RouteFrameCellText(*store, column, form_->HexMode()));
}

// Writes the typed text straight into the live frame, in the notation the ASCII or HEX choice
// sets. A refused text leaves a beep and false.
bool TRouteVariantModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  TFrameStore* store = Store(Index);
  if (Role != Qt::EditRole || !store) return false;
  const std::string text = Value.toString().toStdString();
  // Compares with the text as the cell shows it now, so closing an editor without typing neither
  // parses the value again nor touches the frame.
  if (text == RouteFrameCellText(*store, Index.column(), form_->HexMode())) return true;  // unchanged
  if (SetRouteFrameCell(*store, Index.column(), text, form_->HexMode()) == TCellEntry::Refused) {
    QApplication::beep();
    return false;
  }
  // The whole row is announced, not just the edited cell, because the comment column is derived
  // from the frame's other fields and changes with them.
  emit dataChanged(Index.siblingAtColumn(0), Index.siblingAtColumn(route_cell::kColumns - 1));
  return true;
}

// The range test relies on the route_cell constants being in column order. The number and the
// comment are computed in data(), so they stay outside the columns marked as editable.
Qt::ItemFlags TRouteVariantModel::flags(const QModelIndex& Index) const {
  return FrameTreeFlags(Index.isValid(), IsFrameRow(Index),
                        Index.column() >= route_cell::Format && Index.column() <= route_cell::Answer);
}

QVariant TRouteVariantModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  return ColumnCaption(kHeaders, route_cell::kColumns, Section, Orientation, Role);
}

// ---------------------------------------------------------------- window

TRouteFrameEditorForm::TRouteFrameEditorForm(const std::string& SettingsFile, QWidget* Parent)
    : QDialog(Parent), frames_(std::make_unique<TOkvRouteFrameList>()), settingsFile_(SettingsFile) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  // "Применить" confirms; nothing else keeps the variants' edits (a cell
  // being typed in is one too).
  AskBeforeEscapeDrops(*this, [this] {
    // No modified flag is kept. The live copies are compared with the ones SetRoute put aside, so
    // a new way of editing needs no extra bookkeeping to be noticed here.
    return tree_->IsEditing() || Variants != openedVariants_ || !frames_->SameFrames(openedFrames_);
  });
  setObjectName(QStringLiteral("RouteFrameEditorForm"));
  setWindowTitle(QStringLiteral("Редактирование маршрута"));
  resize(980, 600);
  auto* layout = new QVBoxLayout(this);

  // Variant tabs and their buttons.
  auto* tabRow = new QHBoxLayout;
  tabs_ = new QTabBar(this);
  tabs_->setObjectName(QStringLiteral("TabControl"));
  tabs_->setExpanding(false);
  tabRow->addWidget(tabs_, 1);
  const auto button = [this, tabRow](const char* name, const QString& text, const QString& hint) {
    auto* b = new QPushButton(text, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setFixedWidth(32);
    tabRow->addWidget(b);
    return b;
  };
  addVariant_ = button("AddVariantButton", QStringLiteral("+"), QStringLiteral("Добавить вариант"));
  delVariant_ = button("DelVariantButton", QStringLiteral("-"), QStringLiteral("Удалить вариант"));
  left_ = button("VarLeftButton", QStringLiteral("<"), QStringLiteral("Переместить вариант влево"));
  right_ = button("VarRightButton", QStringLiteral(">"), QStringLiteral("Переместить вариант вправо"));
  layout->addLayout(tabRow);

  // The variant's settings and the extension pages.
  auto* top = new QHBoxLayout;
  auto* settings = new QFormLayout;
  channel_ = new QComboBox(this);
  channel_->setObjectName(QStringLiteral("ChannelComboBox"));
  // The variant stores a channel code, not this position. ChannelCodeOfPosition and
  // ChannelPositionOfCode translate between them, so the items must keep the order those two
  // expect.
  channel_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"), QStringLiteral("Осн."),
                      QStringLiteral("Доп.")});
  settings->addRow(QStringLiteral("Канал №"), channel_);
  coproc_ = new QComboBox(this);
  coproc_->setObjectName(QStringLiteral("CoprocCB"));
  coproc_->addItems({QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")});
  settings->addRow(QStringLiteral("Сопроцессор №"), coproc_);
  reopen_ = new QCheckBox(QStringLiteral("переоткрывать вариант"), this);
  reopen_->setObjectName(QStringLiteral("ReopenChannelCB"));
  reopen_->setToolTip(QStringLiteral("переоткрывать вариант маршрута для каждого устройства"));
  settings->addRow(reopen_);
  auto* mode = new QHBoxLayout;
  ascii_ = new QRadioButton(QStringLiteral("ASCII"), this);
  ascii_->setObjectName(QStringLiteral("ASCII_RB"));
  hex_ = new QRadioButton(QStringLiteral("HEX"), this);
  hex_->setObjectName(QStringLiteral("HEX_RB"));
  // ascii_ and hex_ share one parent, which makes them exclude each other without a button group.
  // Any further radio button placed directly on this window would join the same choice.
  ascii_->setChecked(true);
  mode->addWidget(ascii_);
  mode->addWidget(hex_);
  mode->addStretch(1);
  settings->addRow(mode);
  top->addLayout(settings);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("ProtoExPC"));
  // The loop value becomes the tab index, so the order of the cases in MakeExtensionPage, the
  // captions and the switch in StoreExtensionPage must agree.
  for (int kind = 0; kind < 6; ++kind) pages_->addTab(MakeExtensionPage(kind), QString::fromUtf8(kPageCaptions[kind]));
  top->addWidget(pages_, 1);
  layout->addLayout(top);

  // The frames tree.
  auto* treeBox = new QWidget(this);
  tree_ = new TFramesView(treeBox);
  tree_->setObjectName(QStringLiteral("FramesVSTree"));
  tree_->setAccessibleName(QStringLiteral("Фреймы маршрута"));
  model_ = new TRouteVariantModel(this);
  delegate_ = new TVTEditDelegate(tree_);
  editor_ = new TVSTEditor(tree_);
  // Twelve starting widths in column order. The stored widths are applied further down, so they
  // must be restored after this call.
  tree_->SetUp(treeBox, model_, delegate_, {90, 50, 64, 60, 56, 56, 60, 60, 48, 150, 150, 220}, 9);
  tree_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  delegate_->OnCreateEditor = [this](const QModelIndex& i) { return CreateEditor(i); };
  // Mirrors whether a cell editor is open. The context menu and the add, copy and delete commands
  // do nothing while it is set, since they would change the lists under the editor.
  delegate_->OnEditing = [this](bool on) { editing_ = on; };
  delegate_->OnRefusal = [this](const QModelIndex& i, const QString& text) {
    return RouteFrameCellRefusal(i.column(), text.toStdString(), HexMode());
  };
  tree_->CanDrag = [](const QModelIndex& i) { return TRouteVariantModel::IsFrameRow(i); };
  tree_->OnDrop = [this](const QModelIndex& s, const QModelIndex& t, bool copy) { FramesVSTreeDragDrop(s, t, copy); };
  // The three drop-down editors: formats, speeds and intervals, hidden until used.
  for (size_t slot = 0; slot < combos_.size(); ++slot) {
    // The slot numbers are a contract with CreateEditor: 0 holds the formats, 1 the speeds, 2 the
    // intervals. The boxes belong to the tree and are reused from cell to cell.
    auto* combo = new TQZComboEdit(tree_);
    combo->hide();
    if (slot == 0)
      for (const char* item : kFrameFormatItems) combo->addItem(QString::fromLatin1(item));
    else if (slot == 1)
      combo->addItems(Speeds());
    else
      for (const char* item : kFrameIntervalItems) combo->addItem(QString::fromLatin1(item));
    combos_[slot] = combo;
  }
  layout->addWidget(treeBox, 1);

  popup_ = new QMenu(this);
  popup_->setObjectName(QStringLiteral("FramesPopupMenu"));
  addItem_ = popup_->addAction(QStringLiteral("Добавить"), this, &TRouteFrameEditorForm::AddItemClick);
  addItem_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Insert));
  delItem_ = popup_->addAction(QStringLiteral("Удалить"), this, &TRouteFrameEditorForm::DelItemClick);
  delItem_->setShortcut(QKeySequence(Qt::ALT | Qt::Key_Delete));
  copyItem_ = popup_->addAction(QStringLiteral("Копировать"), this, &TRouteFrameEditorForm::CopyItemClick);
  popup_->addSeparator();
  addressItem_ = popup_->addAction(QStringLiteral("Изменить адрес"), this, &TRouteFrameEditorForm::ChangeAddressItemClick);
  channelItem_ =
      popup_->addAction(QStringLiteral("Именить номер канала"), this, &TRouteFrameEditorForm::ChangeChannelItemClick);
  ipItem_ = popup_->addAction(QStringLiteral("Изменить IP-адрес"), this, &TRouteFrameEditorForm::ChangeIpItemClick);
  // An action that sits just in a popup menu does not react to its keys while the focus is in the
  // tree. Adding these two to the tree makes Alt+Insert and Alt+Delete work there, and the
  // shortcut context limits them to the tree and its children.
  for (QAction* a : {addItem_, delItem_}) {
    a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    tree_->addAction(a);
  }
  connect(popup_, &QMenu::aboutToShow, this, &TRouteFrameEditorForm::FramesPopupMenuPopup);
  connect(tree_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
    if (!editing_) popup_->popup(tree_->viewport()->mapToGlobal(at));
  });

  // Bottom buttons.
  auto* bottom = new QHBoxLayout;
  templates_ = new QToolButton(this);
  templates_->setObjectName(QStringLiteral("TemplateRzMB"));
  templates_->setText(QStringLiteral("Шаблоны"));
  // Splits the button in two: the arrow opens the menu, while a press on the rest emits clicked
  // and opens the template window without naming a page.
  templates_->setPopupMode(QToolButton::MenuButtonPopup);
  templateMenu_ = new QMenu(templates_);
  templateMenu_->setObjectName(QStringLiteral("TemplatePopupMenu"));
  // The number is the page passed to OpenTemplates. The menu has its own order, so an entry can be
  // moved freely as long as it keeps its number.
  const std::pair<const char*, int> items[] = {
      {"Модем", 0},
      {"Радио-модем ZTK", 1},
      {"Радио-модем KWPD", 2},
      {"Радио-модем ZTK3", 4},
      {"Радио-модем ZTK4", 11},
      {"Радио-модем ZTK5(VQS)", 7},
      {"ОКВ 3304.9 VB32", 3},
      {"ОКВ 3304.9 VB32-4", 12},
      {"PLC-модем (4-байтные адреса)", 5},
      {"PLC-модем III(VQS)", 8},
      {"PLC-модем (идентификаторы пакетов)", 9},
      {"Ethernet адаптер YQ2", 6},
      {"Ethernet адаптер YQ3", 10},
      {"GWX", 13},
  };
  for (const auto& [caption, page] : items) {
    // A structured binding cannot be captured by a lambda before C++20, hence the plain copy.
    const int p = page;
    templateMenu_->addAction(QString::fromUtf8(caption), this, [this, p] { OpenTemplates(p); });
  }
  templateMenu_->addSeparator();
  templateMenu_->addAction(QStringLiteral("Радиомодем Энергомера CE831x (прозрачный режим)"), this,
                           [this] { AddFrames(Ce831xTransparentFrames(1)); });
  templates_->setMenu(templateMenu_);
  connect(templates_, &QToolButton::clicked, this, [this] { OpenTemplates(-1); });
  bottom->addWidget(templates_);
  bottom->addStretch(1);
  emul_ = new QPushButton(QStringLiteral("Отладка"), this);
  emul_->setObjectName(QStringLiteral("EmulButton"));
  apply_ = new QPushButton(QStringLiteral("Применить"), this);
  apply_->setObjectName(QStringLiteral("Button1"));
  apply_->setDefault(false);
  apply_->setAutoDefault(false);
  bottom->addWidget(emul_);
  bottom->addWidget(apply_);
  layout->addLayout(bottom);

  // The handlers are connected after the controls are filled. addItems on an empty combo box
  // selects its first entry and emits currentIndexChanged, which would otherwise reach the
  // handlers during construction.
  connect(tabs_, &QTabBar::currentChanged, this, &TRouteFrameEditorForm::TabControlChange);
  connect(addVariant_, &QPushButton::clicked, this, &TRouteFrameEditorForm::AddVariantButtonClick);
  connect(delVariant_, &QPushButton::clicked, this, &TRouteFrameEditorForm::DelVariantButtonClick);
  connect(left_, &QPushButton::clicked, this, [this] { MoveVariant(-1); });
  connect(right_, &QPushButton::clicked, this, [this] { MoveVariant(1); });
  // The two buttons exclude each other, so watching one covers both directions. A repaint is
  // enough: data() formats the text anew by HexMode and the rows stay the same.
  connect(ascii_, &QRadioButton::toggled, this, [this] { tree_->viewport()->update(); });
  connect(channel_, &QComboBox::currentIndexChanged, this, &TRouteFrameEditorForm::ChannelComboBoxChange);
  // An index of -1 is the emptied box shown for channel codes 6 and 7, and it must not replace the
  // coprocessor the variant remembers.
  connect(coproc_, &QComboBox::currentIndexChanged, this, [this](int i) {
    if (!muting_ && current_ < static_cast<int>(Variants.size()) && i >= 0)
      Variants[static_cast<size_t>(current_)].Coprocessor = i;
  });
  connect(reopen_, &QCheckBox::toggled, this, [this](bool on) {
    if (!muting_ && current_ < static_cast<int>(Variants.size())) Variants[static_cast<size_t>(current_)].Reopen = on;
  });
  connect(pages_, &QTabWidget::currentChanged, this, &TRouteFrameEditorForm::ProtoExPCChange);
  connect(emul_, &QPushButton::clicked, this, &TRouteFrameEditorForm::EmulButtonClick);
  connect(apply_, &QPushButton::clicked, this, &TRouteFrameEditorForm::ApplyButtonClick);
  // The prompt is a replaceable function. Code that sets AskText to its own can drive the address,
  // channel and IP commands without a dialog on the screen.
  AskText = [this](const QString& caption, const QString& prompt, QString& value) {
    return InputQuery(this, caption, prompt, value);
  };

  // Stored settings, restored with the change handlers muted.
  muting_ = true;
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, "RouteFrameEditorForm");
  storage_->RestoreFormPlacement();
  RestoreColumnWidths(tree_, Q(storage_->ReadString("ColumnsWidth")));
  // HEX is restored first, and ASCII falls back to the opposite of what HEX just got when its own
  // key is absent. If both were stored as 1, the later call wins and the mode is ASCII.
  hex_->setChecked(storage_->ReadInteger("HEX_RB.Checked", 0) != 0);
  ascii_->setChecked(storage_->ReadInteger("ASCII_RB.Checked", hex_->isChecked() ? 0 : 1) != 0);
  // The addresses are looked up under two keys, the second one when the first gives nothing. The
  // destructor writes the same text to both.
  std::string stored = storage_->ReadString("PCL2AdrArray");
  if (stored.empty()) stored = storage_->ReadString("PLC2xAdrVLE.Strings");
  const std::vector<std::string> addresses = ConcentratorAddressTexts(stored);
  auto* grid = PageControl<QTableWidget>("PLC2xAdrVLE");
  // The grid has six rows and item() returns null past them, so the list of address texts must not
  // be longer than that.
  for (size_t i = 0; i < addresses.size(); ++i) grid->item(static_cast<int>(i), 1)->setText(Q(addresses[i]));
  storage_->RestoreValue(*PageControl<QSpinBox>("PLC2xCntTimeoutSE"), "PLC2xCntTimeoutSE.Value", 5000);
  storage_->RestoreValue(*PageControl<QSpinBox>("PLC2xConcTimeouSE"), "PLC2xConcTimeouSE.Value", 300);
  storage_->RestoreValue(*PageControl<QSpinBox>("PLC2xRetryesSE"), "PLC2xRetryesSE.Value", 3);
  storage_->RestoreIndex(*PageControl<QButtonGroup>("PLC2xHostRGGroup"), "PLC2xHostRG.ItemIndex", 1);
  muting_ = false;
  // Opens with one empty variant, so the handlers have an entry at current_ even before a caller
  // passes a route. muting_ is cleared first because SetRoute sets and clears it itself.
  SetRoute({}, TOkvRouteFrameList());
}

// Saves the settings while the controls still exist: child widgets are deleted by the base class
// destructor, after this body has run.
TRouteFrameEditorForm::~TRouteFrameEditorForm() {
  storage_->SaveFormPlacement();
  storage_->WriteString("ColumnsWidth", SaveColumnWidths(tree_).toStdString());
  storage_->WriteInteger("ASCII_RB.Checked", ascii_->isChecked() ? 1 : 0);
  storage_->WriteInteger("HEX_RB.Checked", hex_->isChecked() ? 1 : 0);
  std::string addresses;
  auto* grid = PageControl<QTableWidget>("PLC2xAdrVLE");
  // Each address is followed by a semicolon, the last one too, so an untouched grid is saved as
  // "0;0;0;0;0;0;". The items are there to read because MakeExtensionPage creates one for each
  // row.
  for (int row = 0; row < grid->rowCount(); ++row) addresses += grid->item(row, 1)->text().toStdString() + ";";
  storage_->WriteString("PCL2AdrArray", addresses);
  storage_->WriteString("PLC2xAdrVLE.Strings", addresses);
  storage_->WriteInteger("PLC2xCntTimeoutSE.Value", PageControl<QSpinBox>("PLC2xCntTimeoutSE")->value());
  storage_->WriteInteger("PLC2xConcTimeouSE.Value", PageControl<QSpinBox>("PLC2xConcTimeouSE")->value());
  storage_->WriteInteger("PLC2xHostRG.ItemIndex", PageControl<QButtonGroup>("PLC2xHostRGGroup")->checkedId());
  storage_->WriteInteger("PLC2xRetryesSE.Value", PageControl<QSpinBox>("PLC2xRetryesSE")->value());
  // The template window saves its own settings first.
  templateForm_.reset();
}

// Builds the page for tab position Kind and connects its fields to StoreExtensionPage once they
// have their start values. The other methods find the fields by object name, so a renamed field
// must be renamed there and in the stored settings as well.
QWidget* TRouteFrameEditorForm::MakeExtensionPage(int Kind) {
  auto* page = new QWidget(this);
  auto* outer = new QHBoxLayout(page);
  auto* form = new QFormLayout;
  outer->addLayout(form, 1);
  const auto store = [this] { StoreExtensionPage(); };
  // "Фреймы": the page's frames, added with the route's break numbers kept on their frames.
  const auto frames = [this, page, outer](std::function<TTemplateFrames()> build) {
    auto* b = new QPushButton(QStringLiteral("Фреймы"), page);
    b->setObjectName(QStringLiteral("FramesButton"));
    auto* column = new QVBoxLayout;
    column->addStretch(1);
    column->addWidget(b);
    outer->addLayout(column);
    // build runs at the click, not when the page is made. It captures pointers to the fields, so
    // the frames come from what the fields show at that moment.
    connect(b, &QPushButton::clicked, this, [this, build] { AddFrames(build()); });
  };
  switch (Kind) {
    case 0:
      form->addRow(new QLabel(QStringLiteral("Вариант работает без протокола"), page));
      break;
    case 1: {
      QSpinBox* conc = TSpinEdit::Hex(0, page);
      conc->setObjectName(QStringLiteral("PLCConcSE"));
      conc->setRange(0, 0xFFFF);
      conc->setAlignment(Qt::AlignRight);
      form->addRow(QStringLiteral("адрес концентратора"), conc);
      auto* meter = Spin(page, "PLCMeterSE", 0, kMaxMeter, 1, 0);
      form->addRow(QStringLiteral("адрес счетчика"), meter);
      QButtonGroup* host = Radios(page, form, "PLCHostRG",
                                  {QStringLiteral("Std"), QStringLiteral("M20x"), QStringLiteral("M23x")}, 0);
      auto* timeout = TimeSpin(page, "PLCTimeoutSE", ExtTimeoutSteps(), 0);
      form->addRow(QStringLiteral("таймаут"), timeout);
      for (QSpinBox* s : {conc, meter, timeout}) connect(s, &QSpinBox::valueChanged, this, store);
      connect(host, &QButtonGroup::idToggled, this, store);
      frames(
          [conc, meter, timeout] { return PlcIIRouteFrames(conc->value(), meter->value(), timeout->value(), 2); });
      break;
    }
    case 2: {
      auto* path = new QLineEdit(page);
      path->setObjectName(QStringLiteral("CE831xPathEdit"));
      form->addRow(QStringLiteral("Маршрут"), path);
      // Text can be half typed and invalid, which a spin box value cannot, so this field goes
      // through StoreAsTyped instead of the plain store connection.
      StoreAsTyped(*path);
      frames([] { return Ce831xTransparentFrames(0); });
      break;
    }
    case 3: {
      for (int i = 1; i <= 4; ++i) {
        const std::string name = "SaimanRelay" + std::to_string(i) + "SE";
        auto* relay = BigSpin(page, name.c_str(), static_cast<double>(kMax48));
        form->addRow(QStringLiteral("%1:").arg(i), relay);
        connect(relay, &QDoubleSpinBox::valueChanged, this, store);
      }
      auto* receiver = BigSpin(page, "SaimanReceiverSE", static_cast<double>(kMax48));
      form->addRow(QStringLiteral("получатель:"), receiver);
      connect(receiver, &QDoubleSpinBox::valueChanged, this, store);
      frames([] { return SaimanFrames(); });
      break;
    }
    case 4: {
      auto* number = new QLineEdit(page);
      number->setObjectName(QStringLiteral("CE831C1NumberEdit"));
      number->setMaxLength(12);
      number->setToolTip(QStringLiteral("Десятичное число до 12 знаков"));
      form->addRow(QStringLiteral("номер удалённого модема"), number);
      StoreAsTyped(*number);
      // The speed is not part of the variant. It has no connection to the store step and is read
      // just when the page's frames are built.
      auto* speed = new QComboBox(page);
      speed->setObjectName(QStringLiteral("CE831C1SpeedCB"));
      speed->addItems(Speeds());
      speed->setCurrentIndex(5);
      form->addRow(QStringLiteral("скорость"), speed);
      frames([speed] { return Ce831c1Frames(speed->currentIndex()); });
      break;
    }
    default: {
      auto* meter = Spin(page, "PLC2xMeterSE", 0, kMaxMeter, 1, 0);
      form->addRow(QStringLiteral("адрес счетчика"), meter);
      auto* conc = TimeSpin(page, "PLC2xConcTimeouSE", ExtTimeoutSteps(), 300);
      form->addRow(QStringLiteral("таймаут\nконцентр."), conc);
      auto* count = TimeSpin(page, "PLC2xCntTimeoutSE", ExtMeterTimeoutSteps(), 5000);
      form->addRow(QStringLiteral("таймаут\nсчётчика"), count);
      auto* retries = Spin(page, "PLC2xRetryesSE", 0, 63, 1, 3);
      form->addRow(QStringLiteral("повторы"), retries);
      QButtonGroup* host =
          Radios(page, form, "PLC2xHostRG", {QStringLiteral("Std"), QStringLiteral("20x"), QStringLiteral("23x")}, 1);
      auto* grid = new QTableWidget(6, 2, page);
      grid->setObjectName(QStringLiteral("PLC2xAdrVLE"));
      grid->setAccessibleName(QStringLiteral("Адреса концентраторов"));
      grid->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("адреса концентраторов HEX")});
      grid->verticalHeader()->hide();
      grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
      grid->horizontalHeader()->setStretchLastSection(true);
      // An item is created for each cell up front, since QTableWidget returns null for a cell that
      // has none and the code that reads or fills the addresses uses the pointer directly.
      for (int row = 0; row < 6; ++row) {
        auto* key = new QTableWidgetItem(QString::number(row + 1));
        // Leaves out the editable and selectable flags, so the row number cannot be typed over.
        key->setFlags(Qt::ItemIsEnabled);
        grid->setItem(row, 0, key);
        grid->setItem(row, 1, new QTableWidgetItem(QStringLiteral("0")));
      }
      grid->setColumnWidth(0, 30);
      outer->addWidget(grid, 1);
      for (QSpinBox* s : {meter, conc, count, retries}) connect(s, &QSpinBox::valueChanged, this, store);
      connect(host, &QButtonGroup::idToggled, this, store);
      connect(grid, &QTableWidget::itemChanged, this, store);
      frames([] { return PlcIIGroupFrames(); });
      break;
    }
  }
  return page;
}

// A text field stores itself key by key, as the number fields do: another
// variant shown (a tab clicked, the wheel on the tabs, neither of which takes
// the focus) would otherwise put its text over the typing. A text the variant
// cannot take ("7-") is said when the field is left; asked for another
// variant before that, the window says it and stays on the variant typed
// into, so the typing is never overwritten unsaid.
void TRouteFrameEditorForm::StoreAsTyped(QLineEdit& Field) {
  // textEdited is emitted for the user's typing but not for setText, so filling the field for
  // another variant does not come through here.
  connect(&Field, &QLineEdit::textEdited, this, [this] { typedRefused_ = !StoreExtensionPage(false); });
  connect(&Field, &QLineEdit::editingFinished, this, [this] {
    StoreExtensionPage();
    typedRefused_ = false;  // said, if refused
  });
}

bool TRouteFrameEditorForm::HexMode() const { return hex_->isChecked(); }

// Goes from a place to the section's entry, which is a reference into the frame list, and from
// there to the frame. The pointer leads to the live frame: writing through it changes the route
// being edited.
TFrameStore* TRouteFrameEditorForm::StoreAt(const TRouteFramePlace& Place) const {
  if (!IsRouteFramePlace(Variants, Place)) return nullptr;
  return frames_->GetFrame(
      RouteSectionList(Variants[static_cast<size_t>(Place.Variant)], Place.Section)[static_cast<size_t>(Place.Index)]);
}

void TRouteFrameEditorForm::SetRoute(const TOkvRouteWithVariants& ARoute, const TOkvRouteFrameList& AFrames) {
  // An open editor still belongs to the old route, so it is closed before the lists under it are
  // replaced.
  tree_->EndEdit();
  // The meter time-out's steps follow the time-out setting in force.
  muting_ = true;
  PageControl<TSpinEdit>("PLC2xCntTimeoutSE")->SetKeptValues(ExtMeterTimeoutSteps());
  muting_ = false;
  Variants = ARoute.Variants;
  frames_->Assign(AFrames);
  // The rest of the form indexes Variants by current_ and clamps against the last position, so
  // there must be at least one variant.
  if (Variants.empty()) Variants.emplace_back();
  // Taken after the empty variant was added, so that opening an empty route and pressing Escape at
  // once does not count as an edit.
  openedVariants_ = Variants;
  openedFrames_.Assign(*frames_);
  current_ = 0;
  // RebuildTabs blocks the tab bar's signals, so the variant does not appear by itself.
  // ShowVariant has to follow.
  RebuildTabs();
  ShowVariant();
}

// The window lives on between uses: each opening starts at the left edge of
// the frames, with the columns within the view.
void TRouteFrameEditorForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Brings the layout up to date now, so that the tree has its real width when the columns are
  // fitted to it.
  if (layout()) layout()->activate();
  FitColumnsToView(*tree_, {route_cell::Request, route_cell::Answer});
  tree_->horizontalScrollBar()->setValue(0);
}

// Every field writes at once, so Enter in one has nothing more to do: it
// reaches the window once the field has taken its value (a time its nearest
// step), and must not press a button for it, as it would press "+" and add a
// variant. A focused button still takes Enter itself.
void TRouteFrameEditorForm::keyPressEvent(QKeyEvent* Event) {
  if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
    Event->accept();
    return;
  }
  QDialog::keyPressEvent(Event);
}

// Adds or removes just the tabs that differ in number and then renames them by position. Variants
// must not be empty here: the upper bound of the clamp would be -1, below the lower one.
void TRouteFrameEditorForm::RebuildTabs() {
  const QSignalBlocker block(tabs_);
  while (tabs_->count() > static_cast<int>(Variants.size())) tabs_->removeTab(tabs_->count() - 1);
  while (tabs_->count() < static_cast<int>(Variants.size())) tabs_->addTab(QString());
  for (int i = 0; i < tabs_->count(); ++i) tabs_->setTabText(i, QStringLiteral("Вариант %1").arg(i + 1));
  // Keeps the position where it still exists and otherwise falls back to the last one. With three
  // variants and current_ at 2, deleting one gives 1.
  current_ = std::clamp(current_, 0, static_cast<int>(Variants.size()) - 1);
  tabs_->setCurrentIndex(current_);
  delVariant_->setEnabled(Variants.size() > 1);
}

// Shows the variant of the selected tab. Open edits are ended first, while current_ still names
// the variant they were typed for, and just then is current_ moved to the tab bar's position.
void TRouteFrameEditorForm::ShowVariant() {
  tree_->EndEdit();
  // The address being typed goes into the variant it was typed for.
  EndCellEdit(*PageControl<QTableWidget>("PLC2xAdrVLE"));
  typedRefused_ = false;
  current_ = std::clamp(tabs_->currentIndex(), 0, static_cast<int>(Variants.size()) - 1);
  const TOkvRoute& v = Variants[static_cast<size_t>(current_)];
  // From here until it is cleared the controls hold a mixture of two variants. A change handler
  // that ran now would write the old variant's fields into the new one.
  muting_ = true;
  pages_->setCurrentIndex(v.Extended ? std::clamp(v.ExtKind + 1, 1, 5) : 0);
  FillExtensionPage(v);
  reopen_->setChecked(v.Reopen);
  channel_->setCurrentIndex(ChannelPositionOfCode(v.Channel));
  // For channel codes 6 and 7 the coprocessor box is emptied and disabled, but the stored
  // Coprocessor is left alone, so choosing another channel brings it back.
  const bool main = v.Channel == 6 || v.Channel == 7;
  coproc_->setEnabled(!main);
  coproc_->setCurrentIndex(main ? -1 : std::clamp(v.Coprocessor, 0, 2));
  muting_ = false;
  model_->Rebuild();
  // The reset in Rebuild collapses the tree and forgets the spanned section rows, so both are set
  // again after it.
  tree_->expandAll();
  for (int s = 0; s < 3; ++s) tree_->setFirstColumnSpanned(s, QModelIndex(), true);
}

// Fills the page of the variant's own kind and leaves the others as they are. Those keep the
// values last shown or restored from the settings, and these become the start values when the user
// switches to such a page.
void TRouteFrameEditorForm::FillExtensionPage(const TOkvRoute& v) {
  switch (v.Extended ? v.ExtKind : -1) {
    case 0:
      PageControl<QSpinBox>("PLCConcSE")->setValue(v.ExtConcentrator);
      PageControl<QSpinBox>("PLCMeterSE")->setValue(std::clamp(v.ExtMeter, 0, kMaxMeter));
      if (QAbstractButton* b = PageControl<QButtonGroup>("PLCHostRGGroup")->button(std::clamp(v.ExtHost, 0, 2)))
        b->setChecked(true);
      PageControl<QSpinBox>("PLCTimeoutSE")->setValue(v.ExtTimeout);
      break;
    case 1: {
      // The path is shown as its numbers joined by dashes, {1, 20, 300} as "1-20-300".
      // StoreExtensionPage splits it on the same character.
      QStringList parts;
      for (int p : v.ExtPath) parts << QString::number(p);
      PageControl<QLineEdit>("CE831xPathEdit")->setText(parts.join(QLatin1Char('-')));
      break;
    }
    case 2:
      for (int i = 0; i < 4; ++i) {
        const std::string name = "SaimanRelay" + std::to_string(i + 1) + "SE";
        PageControl<QDoubleSpinBox>(name.c_str())
            ->setValue(i < static_cast<int>(v.ExtRepeaters.size()) ? static_cast<double>(v.ExtRepeaters[static_cast<size_t>(i)])
                                                                    : 0.0);
      }
      PageControl<QDoubleSpinBox>("SaimanReceiverSE")->setValue(static_cast<double>(v.ExtReceiver));
      break;
    case 3:
      PageControl<QLineEdit>("CE831C1NumberEdit")->setText(QString::number(v.ExtRemoteModem));
      break;
    case 4: {
      PageControl<QSpinBox>("PLC2xMeterSE")->setValue(std::clamp(v.ExtMeter, 0, kMaxMeter));
      PageControl<QSpinBox>("PLC2xConcTimeouSE")->setValue(v.ExtTimeout);
      PageControl<QSpinBox>("PLC2xCntTimeoutSE")->setValue(v.ExtMeterTimeout);
      PageControl<QSpinBox>("PLC2xRetryesSE")->setValue(v.ExtRepeats);
      if (QAbstractButton* b = PageControl<QButtonGroup>("PLC2xHostRGGroup")->button(std::clamp(v.ExtHost, 0, 2)))
        b->setChecked(true);
      auto* grid = PageControl<QTableWidget>("PLC2xAdrVLE");
      for (int row = 0; row < 6; ++row)
        grid->item(row, 1)->setText(Q(ConcentratorAddressText(v.ExtConcentrators[static_cast<size_t>(row)])));
      break;
    }
    default:
      break;
  }
}

// Copies the shown page into the current variant. False means a text was refused. With Tell off
// the refusal is silent, which lets a field be checked at every key without a message for each
// half-typed text.
bool TRouteFrameEditorForm::StoreExtensionPage(bool Tell) {
  // Does nothing while code fills the controls, or while there is no variant at current_, as
  // during construction. It answers true because nothing was refused.
  if (muting_ || current_ >= static_cast<int>(Variants.size())) return true;
  const auto warn = [Tell](const std::string& Text) {
    if (Tell) Warn(Text);
  };
  TOkvRoute& v = Variants[static_cast<size_t>(current_)];
  const int page = pages_->currentIndex();
  // Page 5 is stored as kind 4, and page 0 as not extended with kind 0. The kind is written before
  // the fields are read.
  v.Extended = page > 0;
  v.ExtKind = page > 0 ? page - 1 : 0;
  switch (page) {
    case 1:
      v.ExtConcentrator = PageControl<QSpinBox>("PLCConcSE")->value();
      v.ExtMeter = PageControl<QSpinBox>("PLCMeterSE")->value();
      // checkedId is -1 when no button is checked, and 0 is stored instead.
      v.ExtHost = std::max(PageControl<QButtonGroup>("PLCHostRGGroup")->checkedId(), 0);
      v.ExtTimeout = PageControl<QSpinBox>("PLCTimeoutSE")->value();
      break;
    case 2: {
      // Collected apart and assigned after the last entry has passed, so a bad entry in the middle
      // does not leave half a path in the variant.
      TIntArray path;
      const std::string text = PageControl<QLineEdit>("CE831xPathEdit")->text().toStdString();
      if (const std::string refusal = EmptyPathEntryRefusal(text); !refusal.empty()) {
        warn(refusal);
        return false;  // nothing stored
      }
      // Cuts the text at the dashes. "7-12" gives "7" with the next start at 2, then "12", where
      // no dash is found and the loop ends. An empty text gives one empty part and so an empty
      // path.
      size_t start = 0;
      for (;;) {
        const size_t dash = text.find('-', start);
        const std::string part = text.substr(start, dash == std::string::npos ? std::string::npos : dash - start);
        if (!part.empty()) {  // only an empty text has an empty part here
          int value = 0;
          const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), value);
          // from_chars stops at the first character it cannot use, so the end pointer must be
          // checked too: "12a" reads as 12 but stops early and is refused. So is 70000, which is
          // above 0xFFFF.
          if (ec != std::errc() || end != part.data() + part.size() || value < 0 || value > 0xFFFF) {
            warn("'" + part + "' - неверное целое значение");
            return false;  // nothing stored
          }
          path.push_back(value);
        }
        if (dash == std::string::npos) break;
        start = dash + 1;
      }
      v.ExtPath = path;
      break;
    }
    case 3: {
      std::array<int64_t, 4> relays{};
      for (int i = 0; i < 4; ++i) {
        const std::string name = "SaimanRelay" + std::to_string(i + 1) + "SE";
        // The boxes show no decimals and stop at 2^48 - 1, so the conversion to a 64-bit integer
        // loses nothing.
        relays[static_cast<size_t>(i)] = static_cast<int64_t>(PageControl<QDoubleSpinBox>(name.c_str())->value());
      }
      v.ExtRepeaters = SaimanRelays(relays);
      v.ExtReceiver = static_cast<int64_t>(PageControl<QDoubleSpinBox>("SaimanReceiverSE")->value());
      break;
    }
    case 4: {
      // The stored number has 12 decimal digits: a text that is no number is refused.
      const QString text = PageControl<QLineEdit>("CE831C1NumberEdit")->text().trimmed();
      bool ok = false;
      // Twelve digits reach 999999999999, far beyond a 32-bit integer. toLongLong also reports
      // empty text as no number, so a cleared field is refused and the former number stays.
      const qlonglong value = text.toLongLong(&ok);
      if (!ok || value < 0) {
        if (Tell) QApplication::beep();
        return false;
      }
      v.ExtRemoteModem = value;
      break;
    }
    case 5: {
      // The meter, time-out and host fields are shared with page 1. Each holds what the page
      // stored last put there.
      v.ExtMeter = PageControl<QSpinBox>("PLC2xMeterSE")->value();
      v.ExtTimeout = PageControl<QSpinBox>("PLC2xConcTimeouSE")->value();
      v.ExtMeterTimeout = PageControl<QSpinBox>("PLC2xCntTimeoutSE")->value();
      v.ExtRepeats = PageControl<QSpinBox>("PLC2xRetryesSE")->value();
      v.ExtHost = std::max(PageControl<QButtonGroup>("PLC2xHostRGGroup")->checkedId(), 0);
      auto* grid = PageControl<QTableWidget>("PLC2xAdrVLE");
      for (int row = 0; row < 6; ++row) {
        const std::string text = grid->item(row, 1)->text().toStdString();
        const std::optional<int> address = ConcentratorAddressValue(text);
        if (!address) {
          warn("'" + text + "' - неверный адрес концентратора: нужно шестнадцатеричное число от 0 до FFFF");
          return false;  // the addresses stay as they were
        }
        v.ExtConcentrators[static_cast<size_t>(row)] = *address;
      }
      break;
    }
    default:
      break;
  }
  return true;
}

// Turning to another page is an edit in itself: it sets the variant's kind and stores the values
// that page is showing at once.
void TRouteFrameEditorForm::ProtoExPCChange(int) { StoreExtensionPage(); }

// current_ changes in ShowVariant, not here, so until then it names the variant that was typed
// into and the refused text is tried against that one. A text that has become valid is stored and
// the switch goes on.
void TRouteFrameEditorForm::TabControlChange(int Index) {
  if (typedRefused_ && Index != current_ && !StoreExtensionPage()) {
    // Without the blocker, putting the old tab back would call this handler again and show the
    // message a second time.
    const QSignalBlocker block(tabs_);
    tabs_->setCurrentIndex(current_);
    return;
  }
  ShowVariant();
}

void TRouteFrameEditorForm::ChannelComboBoxChange() {
  if (muting_ || current_ >= static_cast<int>(Variants.size())) return;
  TOkvRoute& v = Variants[static_cast<size_t>(current_)];
  v.Channel = ChannelCodeOfPosition(channel_->currentIndex());
  const bool main = v.Channel == 6 || v.Channel == 7;
  coproc_->setEnabled(!main);
  // The box shows a clamped copy. Unmuted, a stored coprocessor of 5 would be shown as 2 and
  // written back as 2.
  muting_ = true;
  coproc_->setCurrentIndex(main ? -1 : std::clamp(v.Coprocessor, 0, 2));
  muting_ = false;
}

void TRouteFrameEditorForm::AddVariantButtonClick() {
  tree_->EndEdit();
  current_ = AddRouteVariant(Variants, current_);
  // RebuildTabs must run before ShowVariant, because ShowVariant takes the position from the tab
  // bar and would otherwise return to the old variant.
  RebuildTabs();
  ShowVariant();
}

void TRouteFrameEditorForm::DelVariantButtonClick() {
  // One variant always remains. The button is disabled in that state as well, and this check
  // covers a direct call.
  if (Variants.size() <= 1) return;
  tree_->EndEdit();
  DeleteRouteVariant(Variants, *frames_, current_);
  RebuildTabs();  // the same position, or the last one
  ShowVariant();
}

void TRouteFrameEditorForm::MoveVariant(int Delta) {
  tree_->EndEdit();
  // The helper returns where the variant now stands, and RebuildTabs selects that tab, so the
  // selection travels with the variant.
  current_ = MoveRouteVariant(Variants, *frames_, current_, Delta);
  RebuildTabs();
  ShowVariant();
}

// Lends one of the three shared combo boxes to the cell. Columns without a list get null, and
// among the list columns whatever is neither format nor speed gets the interval box.
std::shared_ptr<IVTEditLink> TRouteFrameEditorForm::CreateEditor(const QModelIndex& Index) {
  const int column = Index.column();
  if (!IsRouteListColumn(column)) return nullptr;
  editor_->SetComboEditor(combos_[column == route_cell::Format ? 0 : column == route_cell::Speed ? 1 : 2]);
  std::shared_ptr<IVTEditLink> link;
  editor_->CreateComboLink(link, model_->data(Index, Qt::DisplayRole).toString());
  return link;
}

// Puts the focused frame first if it is selected, because the address, channel and IP commands
// take their limits, start text or target from the front entry. Selected section rows are left
// out, so the result can be empty with a selection present.
std::vector<TRouteFramePlace> TRouteFrameEditorForm::SelectedFrames() const {
  std::vector<TRouteFramePlace> places;
  QModelIndexList rows = tree_->selectionModel() ? tree_->selectionModel()->selectedRows() : QModelIndexList();
  // The focused row first.
  const QModelIndex focused = tree_->currentIndex().siblingAtColumn(0);
  if (rows.contains(focused)) {
    rows.removeAll(focused);
    rows.prepend(focused);
  }
  for (const QModelIndex& row : rows)
    if (TRouteVariantModel::IsFrameRow(row)) places.push_back(TRouteVariantModel::PlaceOf(row, current_));
  return places;
}

void TRouteFrameEditorForm::FramesPopupMenuPopup() {
  const QModelIndexList rows = tree_->selectionModel()->selectedRows();
  std::vector<const TFrameStore*> selected;
  QModelIndex first = tree_->currentIndex().siblingAtColumn(0);
  if (!rows.contains(first) && !rows.isEmpty()) first = rows.first();
  // The focused row, or else the first selected one, leads the list. For a section row the place
  // has frame index -1, which is no frame.
  if (first.isValid()) selected.push_back(StoreAt(TRouteVariantModel::PlaceOf(first, current_)));
  for (const QModelIndex& row : rows)
    if (row != first) selected.push_back(StoreAt(TRouteVariantModel::PlaceOf(row, current_)));
  const TRoutePopupState st = RoutePopupState(selected, first.isValid());
  if (rows.size() >= 2) {
    addressItem_->setEnabled(true);
    delItem_->setEnabled(true);
    return;
  }
  addItem_->setEnabled(st.Add);
  delItem_->setEnabled(st.Delete);
  copyItem_->setEnabled(st.Copy);
  addressItem_->setEnabled(st.Address);
  channelItem_->setEnabled(st.Channel);
  ipItem_->setEnabled(st.Ip);
}

// Call it after ShowVariant, whose reset drops earlier indexes and the selection. It leaves one
// row both focused and selected, so the next command works on the frame just placed.
void TRouteFrameEditorForm::Select(const TRouteFramePlace& Place) {
  const QModelIndex at = model_->FrameIndex(Place.Section, Place.Index);
  tree_->setCurrentIndex(at);
  tree_->selectionModel()->select(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TRouteFrameEditorForm::AddItemClick() {
  if (editing_) return;
  const TRouteFramePlace focused = TRouteVariantModel::PlaceOf(tree_->currentIndex(), current_);
  if (focused.Section < 0) return;
  // Asked before anything changes, with the number of references about to be added, so a refusal
  // leaves the route untouched.
  if (const std::string refusal = RouteReferencesRefusal(Variants, 1); !refusal.empty()) return Warn(refusal);
  // The new frame goes below the focused one: with frame 2 focused it becomes index 3. With a
  // section row focused it goes to the top of that section.
  const TRouteFramePlace at{current_, focused.Section, focused.Index < 0 ? 0 : focused.Index + 1};
  const TRouteFramePlace placed = InsertRouteFrame(Variants, *frames_, at, DefaultRouteFrame(), false);
  ShowVariant();
  Select(placed);
}

void TRouteFrameEditorForm::CopyItemClick() {
  if (editing_) return;
  const TRouteFramePlace focused = TRouteVariantModel::PlaceOf(tree_->currentIndex(), current_);
  if (focused.Section < 0) return;
  const TFrameStore* source = focused.Index < 0 ? nullptr : StoreAt(focused);
  // A copy of the frame, not a reference to it, because the insertion below changes the very list
  // the source lives in. On a section row there is no source and a default frame is used.
  const TOkvRouteFrame frame = source ? static_cast<const TOkvRouteFrame&>(*source) : DefaultRouteFrame();
  if (const std::string refusal = RouteReferencesRefusal(Variants, 1); !refusal.empty()) return Warn(refusal);
  const TRouteFramePlace at{current_, focused.Section, focused.Index < 0 ? 0 : focused.Index + 1};
  const TRouteFramePlace placed = InsertRouteFrame(Variants, *frames_, at, frame, source != nullptr);
  ShowVariant();
  Select(placed);
}

void TRouteFrameEditorForm::DelItemClick() {
  if (editing_) return;
  const std::vector<TRouteFramePlace> places = SelectedFrames();
  if (places.empty()) return;
  // The places are collected first and handed over together. Deleted one at a time, the first
  // removal would shift the positions of the frames after it.
  DeleteRouteFrames(Variants, *frames_, places);
  ShowVariant();
}

bool TRouteFrameEditorForm::Ask(const QString& Caption, const QString& Prompt, QString& Value) {
  // An unset prompt counts as a cancelled one, so callers have a single case to handle.
  return AskText && AskText(Caption, Prompt, Value);
}

void TRouteFrameEditorForm::ChangeAddressItemClick() {
  const std::vector<TRouteFramePlace> places = SelectedFrames();
  if (places.empty()) return;
  const TFrameStore* first = StoreAt(places.front());
  if (!first) return;
  // The front frame's bound limits the entry for the whole selection, and also decides the last
  // argument of SetFramesAddress for the others.
  const int bound = FrameAddressBound(*first);
  std::string text = addressText_.toStdString();
  const std::optional<int> value = AskFramesAddress(
      bound, text,
      [this](std::string& t) {
        QString typed = Q(t);
        const bool ok = Ask(QStringLiteral("Изменение сетевого адреса"), QStringLiteral("Введите новое значение (dec): "),
                            typed);
        t = typed.toStdString();
        return ok;
      },
      Warn);
  // Kept before the result is tested, so the next prompt starts from this text even if no address
  // came out of this one.
  addressText_ = Q(text);
  if (!value) return;
  std::vector<TFrameStore*> stores;
  for (const TRouteFramePlace& p : places) stores.push_back(StoreAt(p));
  SetFramesAddress(stores, *value, bound == 65535);
  // The frames changed in place and no row moved, so a repaint is enough. A rebuild would lose the
  // selection.
  tree_->viewport()->update();
}

void TRouteFrameEditorForm::ChangeChannelItemClick() {
  const std::vector<TRouteFramePlace> places = SelectedFrames();
  TFrameStore* store = places.empty() ? nullptr : StoreAt(places.front());
  if (!store) return;
  QString text = channelText_.isEmpty() ? Q(VbChannelText(store->Request)) : channelText_;
  int value = 0;
  // Cancelling or typing something that is no number ends the command. "5" gets a message and
  // another prompt, "0" another prompt without one, and 1 to 4 leave the loop. A number is
  // remembered even when it is out of range.
  for (;;) {
    if (!Ask(QStringLiteral("Изменение номера канала VB"), QStringLiteral("Введите новое значение (1-4): "), text))
      return;
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    if (!ok) return;
    channelText_ = text;
    if (value > 4) {
      Warn("Канал должен быть не больше 4");
      continue;
    }
    if (value >= 1) break;
  }
  const std::string command = SetVbChannel(store->Request, value);
  // An empty result means there is no new command, and the request keeps its bytes.
  if (!command.empty()) store->Request = command;
  tree_->viewport()->update();
}

void TRouteFrameEditorForm::ChangeIpItemClick() {
  const std::vector<TRouteFramePlace> places = SelectedFrames();
  TFrameStore* store = places.empty() ? nullptr : StoreAt(places.front());
  if (!store) return;
  QString text = ipText_.isEmpty() ? Q(FrameIpText(store->Request)) : ipText_;
  std::string command;
  for (;;) {
    if (!Ask(QStringLiteral("Изменение IP-адреса YQ"), QStringLiteral("Введите новое значение: "), text)) return;
    ipText_ = text;
    // The result goes into a separate string and replaces the request after the loop, so a refused
    // address or a cancelled prompt leaves the frame as it was.
    command = SetFrameIp(store->Request, text.trimmed().toStdString());
    if (!command.empty()) break;
    Warn("Неправильное значение адреса");
  }
  store->Request = command;
  tree_->viewport()->update();
}

void TRouteFrameEditorForm::FramesVSTreeDragDrop(const QModelIndex& Source, const QModelIndex& Target, bool Copy) {
  // Rows are compared by their first column, so a drop on another cell of the dragged row counts
  // as a drop on itself and is ignored.
  if (!TRouteVariantModel::IsFrameRow(Source) || !Target.isValid() ||
      Source.siblingAtColumn(0) == Target.siblingAtColumn(0))
    return;
  // Just a copy adds a reference. A move takes one away and puts one in, so it needs no check.
  if (Copy)
    if (const std::string refusal = RouteReferencesRefusal(Variants, 1); !refusal.empty()) return Warn(refusal);
  // The indexes are turned into places before the lists change, since ShowVariant resets the model
  // and makes them invalid. A drop on frame 1 asks for position 2, counted before the move. The
  // helper returns where the frame ended up.
  const TRouteFramePlace s = TRouteVariantModel::PlaceOf(Source, current_);
  const TRouteFramePlace t = TRouteVariantModel::PlaceOf(Target, current_);
  const TRouteFramePlace placed =
      DropRouteFrame(Variants, *frames_, s, {current_, t.Section, t.Index < 0 ? 0 : t.Index + 1}, Copy);
  ShowVariant();
  Select(placed);
}

// The common way in for the extension pages, the template menu and the template window. Both
// refusals come before the first change, so the frames are added together or not at all.
void TRouteFrameEditorForm::AddFrames(const TTemplateFrames& Template) {
  tree_->EndEdit();
  if (!Template.Error.empty()) {
    Warn(Template.Error);
    return;
  }
  if (const std::string refusal = RouteReferencesRefusal(Variants, Template.Frames.size()); !refusal.empty())
    return Warn(refusal);
  AddTemplateFrames(Variants, *frames_, current_, Template);
  ShowVariant();
}

void TRouteFrameEditorForm::OpenTemplates(int Page) {
  tree_->EndEdit();
  // Made on first use and kept, so the template window holds its state between openings. It is
  // reset in the destructor, before this window's children are deleted.
  if (!templateForm_) {
    templateForm_ = std::make_unique<TRouteTemplateForm>(settingsFile_, this);
    templateForm_->setWindowModality(Qt::WindowModal);
    // Reads the current variant when it is called, not when it is set, so one template window
    // serves whichever variant is shown. NetNumber is optional and counts as 0 when unset.
    templateForm_->Build = [this](int page, const TTemplateValues& values) {
      TTemplateContext context;
      context.NetNumber = NetNumber ? NetNumber() : 0;
      const TOkvRoute& v = Variants[static_cast<size_t>(current_)];
      // The last connect frame is looked up just when the section has one, since back() on an
      // empty list is undefined. The lookup itself may also give null, and the context then keeps
      // its default format.
      context.VariantHasConnect = !v.Connect.empty();
      if (!v.Connect.empty())
        if (const TFrameStore* last = frames_->GetFrame(v.Connect.back())) context.LastConnectFormat = last->Format;
      return BuildRouteTemplate(page, values, context);
    };
  }
  if (templateForm_->Execute(Page)) AddFrames(templateForm_->Result);
}

void TRouteFrameEditorForm::EmulButtonClick() {
  tree_->EndEdit();
  // The debugging window may hand back a different set of variants, even an empty one, so the rule
  // of at least one variant is restored and the tabs are rebuilt. ShowVariant runs in either case
  // because the cell edit was ended above.
  if (Emulate && Emulate(Variants, *frames_)) {
    if (Variants.empty()) Variants.emplace_back();
    RebuildTabs();
  }
  ShowVariant();
}

void TRouteFrameEditorForm::ApplyButtonClick() { accept(); }

// QDialog sends both accept and reject through here, so this one override covers the Apply button,
// Escape and the close box.
void TRouteFrameEditorForm::done(int Result) {
  // A cell being edited keeps what was typed.
  tree_->EndEdit();
  QDialog::done(Result);
}
