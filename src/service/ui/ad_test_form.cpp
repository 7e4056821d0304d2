/*
 * Draws the adapter link test window and connects it to the test logic held in core_. The model
 * wraps the core's node tree for the view, with raw node pointers in its indexes, so a rebuilt
 * tree has to be followed by a model reset. Clicks go from the widgets to the core, and the core
 * answers through hooks set in the constructor: repaint a node, select a row, run the timer, post
 * the next pass. SyncControls copies the core's flags back to the buttons. Init must run before
 * the window is shown, as it opens the settings storage and builds the tree.
 */
#include "service/ui/ad_test_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/ui/adapter_images.h"
#include "app/ui/form_storage.h"
#include "app/ui/main_form.h"
#include "controller/ui/beside_modal.h"
#include "controller/ui/escape_key.h"
#include "editions/okv33042_lkx.h"

namespace {

// The bytes are read as UTF-8, so a string in another encoding would show as garbage.
QString Q(const std::string& s) { return QString::fromStdString(s); }

// Column 0's images: channels and a failed test; gateways, routes and the
// adapters' types as the other windows draw them.
QIcon NodeIcon(int Image) {
  // Images 10 and 14 come from the application's current style and so follow the desktop's look;
  // other numbers go to AdapterImage unchanged.
  QStyle* style = QApplication::style();
  switch (Image) {
    case 10:
      return style->standardIcon(QStyle::SP_DirIcon);
    case 14:
      return style->standardIcon(QStyle::SP_MessageBoxCritical);
    default:
      return AdapterImage(Image);
  }
}

// The tree's indentation, check box and icon share column 0 with the name,
// so the first columns are wider than the names and counters alone need.
constexpr int kColumnWidths[4] = {280, 36, 110, 296};

}  // namespace

// ------------------------------------------------------------------ model

TAdTestModel::TAdTestModel(TAdTestCore& Core, QObject* Parent) : QAbstractItemModel(Parent), core_(Core) {}

// Makes attached views drop their indexes, since these point straight at nodes that a rebuild may
// have freed. A reset also collapses the tree view, which is why the TreeRebuilt hook expands
// nodes again right after it.
void TAdTestModel::Reset() {
  beginResetModel();
  endResetModel();
}

// Turns an index back into its node without any lookup. The pointer is good just as long as the
// node lives, so an index must not be kept across a rebuild. An invalid index, which stands for
// the invisible root, gives null.
TTestNode* TAdTestModel::NodeAt(const QModelIndex& Index) {
  return Index.isValid() ? static_cast<TTestNode*>(Index.internalPointer()) : nullptr;
}

// Finds a node's row by searching its siblings, so the cost grows with their number: the third
// child of a gateway is found at i = 2 and gets row 2. A null node gives the invalid index, and
// parent() relies on that for top-level nodes.
QModelIndex TAdTestModel::IndexOf(const TTestNode* Node, int Column) const {
  if (Node == nullptr) return {};
  // A node without a parent lives in the tree's top list, not in some root node.
  const auto& list = Node->Parent ? Node->Parent->Children : core_.Tree.Top;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == Node) return createIndex(static_cast<int>(i), Column, const_cast<TTestNode*>(Node));
  return {};
}

// Reports the whole row, columns 0 to 3, as changed, because a node's state can show in its icon,
// check box and texts alike. A node not found in the tree is passed over.
void TAdTestModel::NodeChanged(TTestNode& Node) {
  const QModelIndex first = IndexOf(&Node, 0);
  if (first.isValid()) emit dataChanged(first, IndexOf(&Node, 3));
}

QModelIndex TAdTestModel::index(int Row, int Column, const QModelIndex& Parent) const {
  TTestNode* parent = NodeAt(Parent);
  const auto& list = parent ? parent->Children : core_.Tree.Top;
  // The range is checked before list is subscripted; the negative test comes first because the
  // cast to size_t would turn -1 into a huge number.
  if (Row < 0 || static_cast<size_t>(Row) >= list.size() || Column < 0 || Column >= 4) return {};
  return createIndex(Row, Column, list[static_cast<size_t>(Row)].get());
}

// For a top-level node Parent is null, IndexOf returns the invalid index, and the view takes that
// as the root.
QModelIndex TAdTestModel::parent(const QModelIndex& Child) const {
  const TTestNode* node = NodeAt(Child);
  return node != nullptr ? IndexOf(node->Parent) : QModelIndex();
}

int TAdTestModel::rowCount(const QModelIndex& Parent) const {
  // Children hang on column 0 alone, as Qt's tree views expect; cells of the other columns report
  // none.
  if (Parent.column() > 0) return 0;
  const TTestNode* parent = NodeAt(Parent);
  return static_cast<int>(parent ? parent->Children.size() : core_.Tree.Top.size());
}

int TAdTestModel::columnCount(const QModelIndex&) const { return 4; }

// Texts and icons are worked out from the node and the core's current image at each call and
// nothing is cached, so a changed node needs just a dataChanged signal to be redrawn correctly.
QVariant TAdTestModel::data(const QModelIndex& Index, int Role) const {
  const TTestNode* node = NodeAt(Index);
  if (node == nullptr) return {};
  const TOkv33042LKEprom* image = core_.Image();
  if (Role == Qt::DisplayRole) return Q(TestNodeText(*node, Index.column(), image));
  if (Role == Qt::CheckStateRole && Index.column() == 0) return node->Checked ? Qt::Checked : Qt::Unchecked;
  if (Role == Qt::DecorationRole && Index.column() == 0) return NodeIcon(TestNodeImage(*node, image));
  return {};
}

// A click on a check box arrives here. The new mark is handed to the core rather than written into
// the node, so the core decides what else follows from it. Roles other than the check state, and
// columns other than 0, are refused.
bool TAdTestModel::setData(const QModelIndex& Index, const QVariant& Value, int Role) {
  TTestNode* node = NodeAt(Index);
  if (node == nullptr || Role != Qt::CheckStateRole || Index.column() != 0) return false;
  core_.NodeChecked(*node, Value.toInt() == Qt::Checked);
  return true;
}

Qt::ItemFlags TAdTestModel::flags(const QModelIndex& Index) const {
  if (!Index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Without this flag the view would draw the box but ignore clicks on it.
  if (Index.column() == 0) f |= Qt::ItemIsUserCheckable;
  return f;
}

QVariant TAdTestModel::headerData(int Section, Qt::Orientation Orientation, int Role) const {
  static const char* const kHeaders[4] = {"Адаптер", "№", "Ошибки(Время)", "Описание"};
  if (Orientation != Qt::Horizontal || Role != Qt::DisplayRole || Section < 0 || Section >= 4) return {};
  return QString::fromUtf8(kHeaders[Section]);
}

// ------------------------------------------------------------------ window

TAdTestForm::TAdTestForm(TAppContext& Context, QWidget* Parent)
    : QWidget(Parent, Qt::Window), context_(Context), core_(Context, [this] { return clock_.elapsed(); }) {
  // The core measures time through clock_.elapsed(), which has no defined value until the clock is
  // started. The member order in the class matters too: clock_ stands before core_, so it exists
  // when the core is constructed.
  clock_.start();
  setObjectName(QStringLiteral("AdTestForm"));
  setWindowTitle(QStringLiteral("Проверка связи с адаптерами"));
  CloseOnEscape(*this);
  resize(840, 560);

  auto* top = new QHBoxLayout;
  auto* counters = new QVBoxLayout;
  auto* cycle = new QHBoxLayout;
  cycle->addWidget(new QLabel(QStringLiteral("Цикл:")));
  CycleLabel = new QLabel;
  CycleLabel->setObjectName(QStringLiteral("CycleLabel"));
  cycle->addWidget(CycleLabel, 1);
  auto* time = new QHBoxLayout;
  time->addWidget(new QLabel(QStringLiteral("Время опроса:")));
  TimeOutLabel = new QLabel(QStringLiteral("00:00.0"));
  TimeOutLabel->setObjectName(QStringLiteral("TimeOutLabel"));
  time->addWidget(TimeOutLabel, 1);
  counters->addLayout(cycle);
  counters->addLayout(time);
  top->addLayout(counters);

  auto* buttons = new QVBoxLayout;
  RefreshButton = new QPushButton(QStringLiteral("(&1) Тест"));
  RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  CircleCheckBox = new QCheckBox(QStringLiteral("(&2) Циклически"));
  CircleCheckBox->setObjectName(QStringLiteral("CircleCheckBox"));
  StopButton = new QPushButton(QStringLiteral("(&3) Остановить"));
  StopButton->setObjectName(QStringLiteral("StopButton"));
  StopButton->setEnabled(false);
  buttons->addWidget(RefreshButton);
  buttons->addWidget(CircleCheckBox);
  buttons->addWidget(StopButton);
  top->addLayout(buttons);

  auto* parameters = new QGroupBox(QStringLiteral("Параметры"));
  parameters->setObjectName(QStringLiteral("ParametersRG"));
  // The shared parent makes the three radio buttons exclude one another, and lets the test
  // configuration mark disable them together through parentWidget().
  auto* parameterItems = new QVBoxLayout(parameters);
  const char* const kItems[3] = {"Один", "Заданные", "Все"};
  for (int i = 0; i < 3; ++i) {
    ParametersItems[i] = new QRadioButton(QString::fromUtf8(kItems[i]));
    parameterItems->addWidget(ParametersItems[i]);
  }
  ParametersItems[1]->setChecked(true);
  top->addWidget(parameters);

  auto* marks = new QVBoxLayout;
  TestCfgCheckBox = new QCheckBox(QStringLiteral("Тестовая конфигурация"));
  TestCfgCheckBox->setObjectName(QStringLiteral("TestCfgCheckBox"));
  TestCfgCheckBox->setToolTip(QStringLiteral("Проверяемая конфигурация отличается от прошитой в регистраторе"));
  CheckAllButton = new QPushButton(QStringLiteral("Пометить все"));
  ClearAllButton = new QPushButton(QStringLiteral("Снять все метки"));
  ClrErrButton = new QPushButton(QStringLiteral("Очистить ошибки"));
  marks->addWidget(TestCfgCheckBox);
  marks->addWidget(CheckAllButton);
  marks->addWidget(ClearAllButton);
  marks->addWidget(ClrErrButton);
  top->addLayout(marks);
  top->addStretch(1);
  Button1 = new QPushButton(QStringLiteral("Закрыть"));
  top->addWidget(Button1, 0, Qt::AlignTop);

  model_ = new TAdTestModel(core_, this);
  AdapterTreeView1 = new QTreeView;
  AdapterTreeView1->setObjectName(QStringLiteral("AdapterTreeView1"));
  AdapterTreeView1->setAccessibleName(QStringLiteral("Адаптеры"));
  AdapterTreeView1->setModel(model_);
  AdapterTreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AdapterTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdapterTreeView1->setAlternatingRowColors(true);
  // A double click belongs to the core's NodeDoubleClicked; expanding on it as well would make one
  // gesture do two things.
  AdapterTreeView1->setExpandsOnDoubleClick(false);
  AdapterTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  QHeaderView* header = AdapterTreeView1->header();
  header->setStretchLastSection(true);
  for (int c = 0; c < 4; ++c) header->resizeSection(c, kColumnWidths[c]);

  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(AdapterTreeView1, 1);

  // Owned by the window and not by the popup menu, which is built anew for each right click. The
  // mark thus outlives the menu and can be saved with the settings.
  CloseRoutesItem = new QAction(QStringLiteral("Закрывать неоткрывшиеся маршруты"), this);
  CloseRoutesItem->setObjectName(QStringLiteral("CloseRoutesItem"));
  CloseRoutesItem->setCheckable(true);
  Timer1 = new QTimer(this);
  // Five ticks a second while it runs; the core starts and stops it through the StartTimer hook.
  Timer1->setInterval(200);

  // The core's hooks.
  core_.TreeRebuilt = [this] {
    // The reset has to come first: it drops the view's expansion state, and expand() needs indexes
    // made from the new tree.
    model_->Reset();
    core_.Tree.ForEach([this](TTestNode& n) {
      if (n.Expanded) AdapterTreeView1->expand(model_->IndexOf(&n));
    });
  };
  core_.NodeChanged = [this](TTestNode& n) { model_->NodeChanged(n); };
  core_.SelectNode = [this](TTestNode& n, bool Selected) {
    const QModelIndex index = model_->IndexOf(&n);
    // The Rows flag extends the change to all four columns, in keeping with the view's row
    // selection. Scrolling follows a selection but not a deselection, so clearing a row does not
    // move the view.
    AdapterTreeView1->selectionModel()->select(
        index, (Selected ? QItemSelectionModel::Select : QItemSelectionModel::Deselect) | QItemSelectionModel::Rows);
    if (Selected) AdapterTreeView1->scrollTo(index);
  };
  core_.ShowCycle = [this] { CycleLabel->setText(QString::number(core_.PassCount)); };
  core_.ShowElapsed = [this](const std::string& Text) { TimeOutLabel->setText(Q(Text)); };
  core_.StartTimer = [this](bool On) {
    if (On)
      Timer1->start();
    else
      Timer1->stop();
  };
  core_.ControlsChanged = [this] { SyncControls(); };
  // The call is queued even though it stays in the same thread. A direct call would run the next
  // pass inside the one that is ending, and the stack would grow with each cycle.
  core_.PostNextPass = [this] { QMetaObject::invokeMethod(this, &TAdTestForm::WMRunPass, Qt::QueuedConnection); };
  core_.CloseWindow = [this] { close(); };

  connect(Timer1, &QTimer::timeout, this, [this] { core_.TimerTick(); });
  connect(RefreshButton, &QPushButton::clicked, this, [this] { core_.RefreshButtonClick(); });
  // setChecked in SyncControls also emits toggled. The syncing_ guard keeps that echo from
  // reaching the core as if the user had clicked.
  connect(CircleCheckBox, &QCheckBox::toggled, this, [this](bool On) {
    if (!syncing_) core_.SetCyclic(On);
  });
  connect(StopButton, &QPushButton::clicked, this, [this] { core_.StopButtonClick(); });
  for (int i = 0; i < 3; ++i)
    connect(ParametersItems[i], &QRadioButton::toggled, this, [this, i](bool On) {
      // The button's position is the enum's value, so the order of kItems and of TTestParameters
      // must agree. When the choice moves, two buttons toggle; just the one switched on is taken.
      if (On) core_.Parameters = static_cast<TTestParameters>(i);
    });
  connect(TestCfgCheckBox, &QCheckBox::toggled, this, [this](bool On) {
    core_.TestConfiguration = On;
    // Goes through the radio button and not straight to core_.Parameters, so the button's own
    // handler sets the core and the two stay in step. Taking the mark off enables the group again
    // but leaves "Все" chosen.
    if (On) ParametersItems[2]->setChecked(true);
    for (QRadioButton* item : ParametersItems) item->parentWidget()->setEnabled(!On);
  });
  connect(CloseRoutesItem, &QAction::toggled, this, [this](bool On) { core_.CloseFailedRoutes = On; });
  connect(CheckAllButton, &QPushButton::clicked, this, [this] { core_.SetAll(true); });
  connect(ClearAllButton, &QPushButton::clicked, this, [this] { core_.SetAll(false); });
  connect(ClrErrButton, &QPushButton::clicked, this, [this] { core_.ClearErrors(); });
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
  connect(AdapterTreeView1, &QTreeView::doubleClicked, this, [this](const QModelIndex& Index) {
    if (TTestNode* node = TAdTestModel::NodeAt(Index)) core_.NodeDoubleClicked(*node);
  });
  connect(AdapterTreeView1, &QWidget::customContextMenuRequested, this, &TAdTestForm::ShowPopup);
  // Last in the constructor, when the hooks and connections are in place, so the buttons start
  // from the core's flags.
  SyncControls();
}

// core_ is destroyed after this body, while the child widgets are deleted later still, in the
// QWidget base. With the hooks emptied here, nothing the core does on its way out can call into a
// half-destroyed window.
TAdTestForm::~TAdTestForm() {
  // The window goes (after the controller, when the main window takes it
  // along): no hook may reach it any more.
  core_.TreeRebuilt = nullptr;
  core_.NodeChanged = nullptr;
  core_.SelectNode = nullptr;
  core_.ControlsChanged = nullptr;
  core_.PostNextPass = nullptr;
  core_.CloseWindow = nullptr;
  core_.ShowCycle = nullptr;
  core_.ShowElapsed = nullptr;
  core_.StartTimer = nullptr;
}

// Runs at each opening of the window. The storage is made and the settings are loaded the first
// time alone, so later openings keep the choices and column widths already on screen.
bool TAdTestForm::Init() {
  if (!storage_) {
    storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, "AdTestForm");
    LoadSettings();
  }
  const bool ok = core_.Init();
  // The test configuration needs a snapshot. When there is none, the mark is also taken off, and
  // its toggled handler then clears TestConfiguration in the core and frees the parameters group.
  TestCfgCheckBox->setEnabled(!core_.Snapshot.empty());
  if (core_.Snapshot.empty()) TestCfgCheckBox->setChecked(false);
  // While a test is running the label keeps its pass number; otherwise the count of an earlier
  // test is wiped.
  if (!core_.Running()) CycleLabel->clear();
  return ok;
}

// Sets the buttons from the core's flags. With a cyclic test on, "Тест" is off and "Остановить"
// follows StopEnabled; with neither a cycle nor a running pass, "Остановить" is off and "Тест"
// follows RefreshEnabled.
void TAdTestForm::SyncControls() {
  syncing_ = true;
  CircleCheckBox->setChecked(core_.CyclicChecked);
  CircleCheckBox->setEnabled(core_.CyclicEnabled);
  RefreshButton->setEnabled(core_.RefreshEnabled && !core_.CyclicChecked);
  StopButton->setEnabled(core_.StopEnabled && (core_.CyclicChecked || core_.Running()));
  // Marks, errors and the choice of configuration may change just between tests; the configuration
  // box needs a snapshot besides.
  const bool free = !core_.CyclicChecked && !core_.Running();
  for (QWidget* w : {static_cast<QWidget*>(TestCfgCheckBox), static_cast<QWidget*>(CheckAllButton),
                     static_cast<QWidget*>(ClearAllButton), static_cast<QWidget*>(ClrErrButton)})
    w->setEnabled(free && (w != TestCfgCheckBox || !core_.Snapshot.empty()));
  syncing_ = false;
}

// The call was queued, so the window may have been closed before it arrives. Dropping it then ends
// the chain of passes, since no new one gets posted.
void TAdTestForm::WMRunPass() {
  if (!isVisible()) return;
  core_.RunTestPass();
}

// The current row wins over the selection, and the selection helps when no row is current. Null
// means neither exists, and the menu commands then do nothing.
TTestNode* TAdTestForm::FocusedOrFirstSelected() const {
  if (TTestNode* focused = TAdTestModel::NodeAt(AdapterTreeView1->currentIndex())) return focused;
  const QModelIndexList rows = AdapterTreeView1->selectionModel()->selectedRows();
  return rows.isEmpty() ? nullptr : TAdTestModel::NodeAt(rows.first());
}

void TAdTestForm::ShowPopup(const QPoint& At) {
  QMenu menu(this);
  menu.addAction(QStringLiteral("Развернуть все"), AdapterTreeView1, &QTreeView::expandAll);
  menu.addAction(QStringLiteral("Свернуть все"), AdapterTreeView1, &QTreeView::collapseAll);
  menu.addAction(QStringLiteral("Пометить только маршруты"), this, [this] {
    if (TTestNode* n = FocusedOrFirstSelected()) core_.CheckRouteChildren(*n);
  });
  menu.addAction(QStringLiteral("Пометить только адаптеры"), this, [this] {
    if (TTestNode* n = FocusedOrFirstSelected()) core_.CheckAdapterChildren(*n);
  });
  // Writes the marks straight into the nodes, without the core's NodeChecked, so precisely the
  // selected rows change. Each one must then be announced by hand to be redrawn. selectedRows()
  // gives one index per row, so no node is handled twice.
  auto markSelected = [this](bool On) {
    for (const QModelIndex& i : AdapterTreeView1->selectionModel()->selectedRows())
      if (TTestNode* n = TAdTestModel::NodeAt(i)) {
        n->Checked = On;
        model_->NodeChanged(*n);
      }
  };
  menu.addAction(QStringLiteral("Пометить выделенные"), this, [markSelected] { markSelected(true); });
  menu.addAction(QStringLiteral("Снять пометки выделенных"), this, [markSelected] { markSelected(false); });
  // Takes its sample from the first selected row, not from the current one; with an empty
  // selection nothing happens.
  auto sameType = [this](bool On) {
    const QModelIndexList rows = AdapterTreeView1->selectionModel()->selectedRows();
    if (!rows.isEmpty())
      if (TTestNode* n = TAdTestModel::NodeAt(rows.first())) core_.CheckSameType(*n, On);
  };
  menu.addAction(QStringLiteral("Пометить однотипные"), this, [sameType] { sameType(true); });
  menu.addAction(QStringLiteral("Снять пометки с однотипных"), this, [sameType] { sameType(false); });
  menu.addSeparator();
  // addAction does not pass ownership, so the item survives the menu's destruction at the end of
  // this function.
  menu.addAction(CloseRoutesItem);
  menu.exec(AdapterTreeView1->viewport()->mapToGlobal(At));
}

// Needs storage_, so Init calls it right after making that. The connections already exist, and
// restoring a choice therefore also passes it to the core through the toggled handlers.
void TAdTestForm::LoadSettings() {
  storage_->RestoreFormPlacement();
  // The default is 1, "Заданные", and the bounds are 0 and 2, the ends of ParametersItems, as the
  // value is used as a subscript next.
  const long long item =
      storage_->ReadIntegerIn("ParametersRG_ItemIndex", 1, 0, static_cast<long long>(std::size(ParametersItems)) - 1);
  ParametersItems[static_cast<size_t>(item)]->setChecked(true);
  CloseRoutesItem->setChecked(storage_->ReadInteger("CloseRoutesItem_Checked", 0) != 0);
  QHeaderView* header = AdapterTreeView1->header();
  for (int c = 0; c < 4; ++c) {
    const long long w = storage_->ReadInteger("Column" + std::to_string(c), header->sectionSize(c));
    // Accepts 1 to 4999 pixels. A stored 0 would hide the column, and a huge number would push the
    // others out of reach, so in such cases the present width stays.
    if (w > 0 && w < 5000) header->resizeSection(c, static_cast<int>(w));
  }
  PlaceOnScreen(*this);
}

// A window closed before its first Init has no storage, and without a settings file name there is
// nowhere to write; both cases leave quietly.
void TAdTestForm::SaveSettings() {
  if (!storage_ || storage_->IniFileName().empty()) return;
  storage_->SaveFormPlacement();
  storage_->WriteInteger("ParametersRG_ItemIndex", static_cast<int>(core_.Parameters));
  storage_->WriteInteger("CloseRoutesItem_Checked", CloseRoutesItem->isChecked() ? 1 : 0);
  // Kept as the window found them: the tree is not sorted by them.
  storage_->WriteInteger("SortType", storage_->ReadInteger("SortType", 1));
  storage_->WriteString("SortDir", storage_->ReadString("SortDir", "1"));
  for (int c = 0; c < 4; ++c)
    storage_->WriteInteger("Column" + std::to_string(c), AdapterTreeView1->header()->sectionSize(c));
}

// Tells the core first, then saves. Closing merely hides the window, so the object, its tree and
// its column widths are still there for the next opening.
void TAdTestForm::closeEvent(QCloseEvent* Event) {
  core_.FormClose();
  SaveSettings();
  Event->accept();
}

// Covers the ways of hiding that do not pass through closeEvent, so no tick reaches the core for a
// hidden window.
void TAdTestForm::hideEvent(QHideEvent* Event) {
  Timer1->stop();
  QWidget::hideEvent(Event);
}

void InstallAdapterTestCommand(TMainForm& Form, TAppContext& Context) {
  // The command's closure and the main form share this pointer. QPointer turns null by itself when
  // the window is deleted, and the next command would then make a new one instead of using a dead
  // address.
  auto window = std::make_shared<QPointer<TAdTestForm>>();
  Form.KeepWithWindow(window);
  TMainForm* f = &Form;
  TAppContext* c = &Context;
  Form.InstallCommand("TestAdaptersAction", [f, c, window] {
    if (window->isNull()) {
      *window = new TAdTestForm(*c, f);
      KeepUsableBesideModalWindows(**window, f);
    }
    TAdTestForm* form = *window;
    // Before show(), so that the restored placement and the fresh tree are there when the window
    // appears; on a window already open it refreshes the tree.
    form->Init();
    form->show();
    form->raise();
    form->activateWindow();
  });
}
