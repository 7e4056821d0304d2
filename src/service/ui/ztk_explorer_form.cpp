/*
 * Shows a TZTKExplorer's modem tree and topology grid in one window and turns buttons and menus
 * into its commands. A command usually copies the controls into the explorer's Settings, runs, and
 * then rebuilds the view it changed; during a run the explorer calls back to update single nodes,
 * the tree or the grid. Tree items hold the addresses of explorer nodes, so the view must be
 * rebuilt whenever nodes come or go. updating_ marks selection and modem type changes made by the
 * code, so that they are not written back as the user's.
 */
#include "service/ui/ztk_explorer_form.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include <unordered_map>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/service_dialogs.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "service/ui/ztk_graf_form.h"
#include "suite/ui/progress_form.h"

// The suite's progress window as the explorer's: its bar, "Прервать" that
// aborts the controller's exchange, and Aborted polled between tests.
class TZTKProgressAdapter : public TZTKProgress {
 public:
  explicit TZTKProgressAdapter(QWidget* Owner) : owner_(Owner) {}
  // The device is given to the form before it shows, so that its abort button has an exchange to
  // act on. The maximum is at least 1, because a QProgressBar with the range 0 to 0 turns into an
  // endless busy bar.
  void Show(int Max, TOkv33042LKX* Device) override {
    TProgressForm& form = EnsureProgressForm(owner_);
    form.Device = Device;
    form.ProgressBar->setRange(0, std::max(Max, 1));
    form.ProgressBar->setValue(0);
    form.show();
    form.raise();
  }
  void SetMax(int Max) override { EnsureProgressForm(owner_).ProgressBar->setMaximum(std::max(Max, 1)); }
  void SetPosition(int Position) override { EnsureProgressForm(owner_).ProgressBar->setValue(Position); }
  void StepIt() override { EnsureProgressForm(owner_).StepIt(); }
  void Hide() override {
    // The global pointer is tested instead of calling EnsureProgressForm, so hiding never creates
    // a window.
    if (ProgressForm != nullptr) ProgressForm->hide();
  }
  // With no progress window yet, nothing can have been aborted.
  bool Aborted() const override { return ProgressForm != nullptr && ProgressForm->Aborted != 0; }

 private:
  QWidget* owner_;
};

namespace {

// The item data role under which RefreshTree stores a node's address and SelectedNode reads it
// back.
constexpr int kNodeRole = Qt::UserRole + 1;
const QString kTextFilter = QStringLiteral("Текстовый файл (*.txt)");

// The node states as small discs: read, found, failed, adapter failed.
QIcon StateIcon(int Image) {
  // An icon is drawn the first time its state is met and then reused, since a test run asks for
  // the same few states many times. A state not listed in the switch is grey.
  static std::unordered_map<int, QIcon> icons;
  if (const auto it = icons.find(Image); it != icons.end()) return it->second;
  QColor colour(Qt::gray);
  switch (Image) {
    case kZTKImageRead: colour = QColor(40, 110, 200); break;
    case kZTKImageFound: colour = QColor(40, 160, 60); break;
    case kZTKImageFailed: colour = QColor(210, 40, 40); break;
    case kZTKImageAdapterFailed: colour = QColor(230, 150, 20); break;
    default: break;
  }
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(colour);
  p.setPen(colour.darker());
  p.drawEllipse(2, 2, 10, 10);
  // The cross sets a failed node apart for those who cannot tell the colours.
  if (Image == kZTKImageFailed) {
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(5, 5, 9, 9);
    p.drawLine(9, 5, 5, 9);
  }
  // The painter must let go of the pixmap before the icon takes a copy of it.
  p.end();
  return icons.emplace(Image, QIcon(pixmap)).first->second;
}

// Draws a topology cell as the explorer styles it.
class TTopologyDelegate : public QStyledItemDelegate {
 public:
  TTopologyDelegate(TZTKExplorer& Explorer, QObject* Parent) : QStyledItemDelegate(Parent), explorer_(Explorer) {}
  // The style is asked from the explorer at each paint and not kept in the cells, so a viewport
  // update is enough to show new results or a new path. Empty cells, and all cells while no
  // topology is loaded, get the standard look.
  void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
    const QString text = index.data().toString();
    if (!explorer_.Topology.Loaded || text.isEmpty()) {
      QStyledItemDelegate::paint(p, option, index);
      return;
    }
    // CellStyle takes the column first, the other way round from the table's own row and column
    // order.
    const TZTKCellStyle style = explorer_.CellStyle(index.column(), index.row());
    p->save();
    // A Shade of 200 gives the grey 200, 200, 200; 0 or less means no shade, drawn as white.
    p->fillRect(option.rect, style.Shade > 0 ? QColor(style.Shade, style.Shade, style.Shade) : QColor(Qt::white));
    static const QColor colours[] = {Qt::black, QColor(0, 140, 0), Qt::blue, Qt::red};
    // Colour is used as an index without a check, so it must be 0 to 3: black, green, blue, red.
    p->setPen(colours[style.Colour]);
    QFont font = option.font;
    font.setStrikeOut(style.StrikeOut);
    font.setUnderline(style.Underline);
    p->setFont(font);
    p->drawText(option.rect.adjusted(2, 2, 0, 0), Qt::AlignLeft | Qt::AlignTop, text);
    if (option.state & QStyle::State_HasFocus) {
      p->setPen(QPen(option.palette.highlight(), 1));
      // The base paint is skipped for these cells, so the focus frame is drawn by hand. drawRect
      // reaches one pixel beyond the given width and height, hence the -1, which keeps the frame
      // within the cell.
      p->drawRect(option.rect.adjusted(0, 0, -1, -1));
    }
    p->restore();
  }

 private:
  TZTKExplorer& explorer_;
};

// Reads a whole number of 0 or more, with blanks around it allowed: " 12 " gives 12. Empty text,
// "-3", "12a" and a number too large for int give nothing, so callers handle a cancelled prompt
// and a bad entry in the same way.
std::optional<int> NumberOf(const QString& text) {
  bool ok = false;
  const int n = text.trimmed().toInt(&ok);
  return ok && n >= 0 ? std::optional<int>(n) : std::nullopt;
}

QPushButton* Button(const QString& name, const QString& caption, QWidget* parent) {
  auto* b = new QPushButton(caption, parent);
  b->setObjectName(name);
  return b;
}

}  // namespace

// The explorer's hooks are set first but use widgets made further down, so no explorer command may
// run before the constructor is through.
TZTKExplorerForm::TZTKExplorerForm(TAppContext& Context, QWidget* Owner)
    : QWidget(Owner, Qt::Window), context_(Context), explorer_(std::make_unique<TZTKExplorer>(Context.CurrentDevice())),
      progress_(std::make_unique<TZTKProgressAdapter>(Owner)) {
  setObjectName(QStringLiteral("ZTKExplorerForm"));
  setWindowTitle(QStringLiteral("Поиск ZTK"));
  CloseOnEscape(*this);
  TZTKExplorer& e = *explorer_;
  e.Progress = progress_.get();
  e.ShowMessage = [](const std::string& text) {
    UserInterface().MessageBox(text, "Поиск ZTK", mb::Ok | mb::IconInformation);
  };
  // Files the explorer reads and files it writes are both referred to context_.Readings, so one
  // store knows of either.
  e.ReadingOf = [this](const std::string& file) { return context_.Readings.For(file); };
  e.OnFileWritten = [this](const std::string& file, std::string_view bytes, CodePage page) {
    context_.Readings.Wrote(file, bytes, page);
  };
  e.OnNodeChanged = [this](TZTKNode* node) { NodeChanged(node); };
  e.OnTreeChanged = [this] { RefreshTree(); };
  e.OnResultsRecorded = [this] {
    // New results can change how cells are styled but not their text, so the grid is repainted,
    // not refilled.
    if (explorer_->Topology.Loaded) TopologyStringGrid->viewport()->update();
  };

  // ---- tree
  ZTKTreeView = new QTreeView(this);
  ZTKTreeView->setObjectName(QStringLiteral("ZTKTreeView"));
  ZTKTreeView->setAccessibleName(QStringLiteral("Пути ZTK"));
  ZTKTreeView->setHeaderHidden(true);
  ZTKTreeView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ZTKTreeView->setContextMenuPolicy(Qt::CustomContextMenu);
  model_ = new QStandardItemModel(this);
  ZTKTreeView->setModel(model_);
  // The selection model comes with setModel, so this connection has to follow it. A later setModel
  // would bring another selection model and leave this handler behind.
  connect(ZTKTreeView->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { SelectionChanged(); });

  // ---- controls
  auto* controls = new QWidget(this);
  auto* grid = new QGridLayout(controls);
  MaximumSE = new TSpinEdit(controls);
  MaximumSE->setObjectName(QStringLiteral("MaximumSE"));
  MaximumSE->setRange(0, 100);
  MaximumSE->setValue(3);
  // Every test makes at least one exchange.
  RetriesSE = new TSpinEdit(controls);
  RetriesSE->setObjectName(QStringLiteral("RetriesSE"));
  RetriesSE->setRange(1, 100);
  RetriesSE->setValue(1);
  auto* depthLabel = new QLabel(QStringLiteral("глубина маршрута"), controls);
  depthLabel->setBuddy(MaximumSE);
  grid->addWidget(depthLabel, 0, 0);
  grid->addWidget(MaximumSE, 0, 1);
  auto* retriesLabel = new QLabel(QStringLiteral("повторы"), controls);
  retriesLabel->setBuddy(RetriesSE);
  grid->addWidget(retriesLabel, 1, 0);
  grid->addWidget(RetriesSE, 1, 1);
  TestAdaperCB = new QCheckBox(QStringLiteral("тест адаптера"), controls);
  TestAdaperCB->setObjectName(QStringLiteral("TestAdaperCB"));
  grid->addWidget(TestAdaperCB, 2, 0, 1, 2);
  auto* typeBox = new QGroupBox(QStringLiteral("Тип модемов"), controls);
  typeBox->setObjectName(QStringLiteral("ModemTypeRG"));
  ModemTypeRG = typeBox;
  auto* typeLayout = new QGridLayout(typeBox);
  // The order matters: a button's index is the value written to explorer_->ModemType and read back
  // in ApplyModemType.
  const char* types[] = {"ZTK", "KWPD", "ZTKv3", "ZTK4"};
  for (int k = 0; k < 4; ++k) {
    ModemTypeRB[k] = new QRadioButton(QString::fromLatin1(types[k]), typeBox);
    // Two to a row: index 2 goes to row 1, column 0.
    typeLayout->addWidget(ModemTypeRB[k], k / 2, k % 2);
    connect(ModemTypeRB[k], &QRadioButton::toggled, this, [this, k](bool on) {
      // toggled fires for the button that goes off as well as the one that goes on; just the
      // latter sets the type. updating_ shuts out ticks made by ApplyModemType.
      if (on && !updating_) explorer_->ModemType = k;
    });
  }
  // The handler is already connected, so this tick passes through it too.
  ModemTypeRB[0]->setChecked(true);
  // Stays disabled until ApplyModemType finds ModemTypeEnabled set in the explorer.
  typeBox->setEnabled(false);
  grid->addWidget(typeBox, 3, 0, 1, 2);
  VariantLimitCB = new QCheckBox(QStringLiteral("поиск вариантов не более"), controls);
  VariantLimitCB->setObjectName(QStringLiteral("VariantLimitCB"));
  VarianLimitSE = new TSpinEdit(controls);
  VarianLimitSE->setObjectName(QStringLiteral("VarianLimitSE"));
  VarianLimitSE->setRange(0, 100);
  VarianLimitSE->setValue(3);
  // Named by the check box beside it, which takes no buddy.
  VarianLimitSE->setAccessibleName(VariantLimitCB->text());
  grid->addWidget(VariantLimitCB, 4, 0);
  grid->addWidget(VarianLimitSE, 4, 1);
  UseTestCB = new QCheckBox(QStringLiteral("учитывать результаты теста"), controls);
  UseTestCB->setObjectName(QStringLiteral("UseTestCB"));
  grid->addWidget(UseTestCB, 5, 0, 1, 2);
  CloseRouteCB = new QCheckBox(QStringLiteral("закрывать маршрут"), controls);
  CloseRouteCB->setObjectName(QStringLiteral("CloseRouteCB"));
  grid->addWidget(CloseRouteCB, 6, 0, 1, 2);
  for (QCheckBox* box : {VariantLimitCB, UseTestCB})
    connect(box, &QCheckBox::toggled, this, [this] {
      // These settings are applied at once and the grid repainted, whereas the retries, depth,
      // adapter and route controls wait for the next command to call ApplySettings.
      ApplySettings();
      TopologyStringGrid->viewport()->update();
    });
  // Connected after the default value is set, because the handler uses TopologyStringGrid, which
  // does not exist yet. The stored value is restored near the end of the constructor, when it
  // does.
  connect(VarianLimitSE, &QSpinBox::valueChanged, this, [this] {
    ApplySettings();
    TopologyStringGrid->viewport()->update();
  });

  // The command buttons two abreast, so the column keeps to a short screen.
  auto* testBox = new QGroupBox(QStringLiteral("Проверка"), controls);
  testBox->setObjectName(QStringLiteral("TestGroupBox"));
  auto* testLayout = new QGridLayout(testBox);
  TestButton = Button(QStringLiteral("TestButton"), QStringLiteral("выделенный (&1)"), testBox);
  TestBranchButton = Button(QStringLiteral("TestBranchButton"), QStringLiteral(" ветвь (&2)"), testBox);
  TestAllButton = Button(QStringLiteral("TestAllButton"), QStringLiteral("все (&3)"), testBox);
  TestAllPathesToButton = Button(QStringLiteral("TestAllPathesToButton"), QStringLiteral("все пути к ... (&4)"), testBox);
  ContinueTestButton = Button(QStringLiteral("ContinueTestButton"), QStringLiteral("продолжить (&9)"), testBox);
  int at = 0;
  for (QPushButton* b : {TestButton, TestBranchButton, TestAllButton, TestAllPathesToButton, ContinueTestButton}) {
    // The fifth button has index 4 and lands in row 2, column 0.
    testLayout->addWidget(b, at / 2, at % 2);
    ++at;
  }
  grid->addWidget(testBox, 7, 0, 1, 2);
  auto* searchBox = new QGroupBox(QStringLiteral("Поиск"), controls);
  searchBox->setObjectName(QStringLiteral("SearchGroupBox"));
  auto* searchLayout = new QGridLayout(searchBox);
  SearchButton = Button(QStringLiteral("SearchButton"), QStringLiteral("от выделенного (&5)"), searchBox);
  SearchButton->setToolTip(QStringLiteral("Поиск от выделенного узла"));
  SearchAllButton = Button(QStringLiteral("SearchAllButton"), QStringLiteral("всех возможных (&6)"), searchBox);
  SearchOneButton = Button(QStringLiteral("SearchOneButton"), QStringLiteral("заданного (&7)"), searchBox);
  searchLayout->addWidget(SearchButton, 0, 0);
  searchLayout->addWidget(SearchAllButton, 0, 1);
  searchLayout->addWidget(SearchOneButton, 1, 0);
  grid->addWidget(searchBox, 8, 0, 1, 2);
  CreateVarsButton = Button(QStringLiteral("CreateVarsButton"), QStringLiteral("Создать варианты (&8)"), controls);
  ExportCfgButton = Button(QStringLiteral("ExportCfgButton"), QStringLiteral("Конфигурация ZTK4"), controls);
  auto* variants = new QHBoxLayout;
  variants->addWidget(CreateVarsButton);
  variants->addWidget(ExportCfgButton);
  grid->addLayout(variants, 9, 0, 1, 2);
  // The selected node's route and meter, each under its caption; a meter's
  // caption may be long and wraps within the column.
  grid->addWidget(new QLabel(QStringLiteral("Маршрут"), controls), 10, 0, 1, 2);
  RouteNumberLabel = new QLabel(QStringLiteral("-"), controls);
  RouteNumberLabel->setObjectName(QStringLiteral("RouteNumberLabel"));
  RouteNumberLabel->setIndent(12);
  grid->addWidget(RouteNumberLabel, 11, 0, 1, 2);
  grid->addWidget(new QLabel(QStringLiteral("Счётчик"), controls), 12, 0, 1, 2);
  DeviceNameLabel = new QLabel(QStringLiteral("-"), controls);
  DeviceNameLabel->setObjectName(QStringLiteral("DeviceNameLabel"));
  DeviceNameLabel->setIndent(12);
  DeviceNameLabel->setWordWrap(true);
  grid->addWidget(DeviceNameLabel, 13, 0, 1, 2);
  // The empty row 14 takes up the spare height, so the controls stay together at the top.
  grid->setRowStretch(14, 1);

  connect(TestButton, &QPushButton::clicked, this, [this] { TestButtonClick(); });
  connect(TestBranchButton, &QPushButton::clicked, this, [this] { TestBranchButtonClick(); });
  connect(TestAllButton, &QPushButton::clicked, this, [this] { TestAllButtonClick(); });
  connect(ContinueTestButton, &QPushButton::clicked, this, [this] { ContinueTestButtonClick(); });
  connect(TestAllPathesToButton, &QPushButton::clicked, this, [this] { TestAllPathesToButtonClick(); });
  connect(SearchButton, &QPushButton::clicked, this, [this] { SearchButtonClick(); });
  connect(SearchAllButton, &QPushButton::clicked, this, [this] { SearchAllButtonClick(); });
  connect(SearchOneButton, &QPushButton::clicked, this, [this] { SearchOneButtonClick(); });
  connect(CreateVarsButton, &QPushButton::clicked, this, [this] { CreateVarsButtonClick(); });
  connect(ExportCfgButton, &QPushButton::clicked, this, [this] { ExportCfgButtonClick(); });

  // ---- topology
  TopologyPanel = new QWidget(this);
  TopologyPanel->setObjectName(QStringLiteral("TopologyPanel"));
  auto* topologyLayout = new QVBoxLayout(TopologyPanel);
  topologyLayout->setContentsMargins(0, 0, 0, 0);
  TopologyStringGrid = new QTableWidget(0, 4, TopologyPanel);
  TopologyStringGrid->setObjectName(QStringLiteral("TopologyStringGrid"));
  TopologyStringGrid->setAccessibleName(QStringLiteral("Топология"));
  TopologyStringGrid->horizontalHeader()->hide();
  TopologyStringGrid->verticalHeader()->hide();
  TopologyStringGrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // The grid is the delegate's parent and deletes it; setItemDelegate alone does not take
  // ownership.
  TopologyStringGrid->setItemDelegate(new TTopologyDelegate(e, TopologyStringGrid));
  TopologyStringGrid->setContextMenuPolicy(Qt::CustomContextMenu);
  topologyLayout->addWidget(TopologyStringGrid);

  // The tree above the topology on the left, the controls on the right at
  // the window's full height: none of them is ever out of sight.
  controls->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
  splitter_ = new QSplitter(Qt::Vertical, this);
  splitter_->setChildrenCollapsible(false);
  splitter_->addWidget(ZTKTreeView);
  splitter_->addWidget(TopologyPanel);
  auto* layout = new QHBoxLayout(this);
  layout->addWidget(splitter_, 1);
  layout->addWidget(controls);

  // ---- menus
  TreePopupMenu = new QMenu(this);
  TreePopupMenu->addAction(QStringLiteral("Добавить"), this, [this] { AddItemClick(); });
  TreePopupMenu->addAction(QStringLiteral("Удалить"), this, [this] { DelItemClick(); });
  TreePopupMenu->addAction(QStringLiteral("Выделить заданный..."), this, [this] { FindItemClick(); });
  TreePopupMenu->addAction(QStringLiteral("Выделить следующий"), this, [this] { FindNextItemClick(); });
  TreePopupMenu->addSeparator();
  TreePopupMenu->addAction(QStringLiteral("Сохранить"), this, [this] { SaveItemClick(); });
  TreePopupMenu->addAction(QStringLiteral("Загрузить"), this, [this] { LoadItemClick(); });
  TreePopupMenu->addSeparator();
  ModemResetItem = TreePopupMenu->addAction(QStringLiteral("Сброс модема"), this, [this] { ModemResetItemClick(); });
  ModemResetItem->setObjectName(QStringLiteral("ModemResetItem"));
  // Shown by ApplyModemType when the explorer sets ModemResetVisible.
  ModemResetItem->setVisible(false);
  connect(ZTKTreeView, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& at) { TreePopupMenu->popup(ZTKTreeView->viewport()->mapToGlobal(at)); });
  TopologyPopupMenu = new QMenu(this);
  TopologyPopupMenu->addAction(QStringLiteral("Загрузить"), this, [this] { LoadTopologyClick(); });
  QAction* testPaths =
      TopologyPopupMenu->addAction(QStringLiteral("Проверить все пути"), this, [this] { TestAllPathesItemClick(); });
  TopologyPopupMenu->addAction(QStringLiteral("Найти в дереве"), this, [this] { FindInTreeItemClick(); });
  QAction* search = TopologyPopupMenu->addAction(QStringLiteral("Искать"), this, [this] { SearchItemClick(); });
  TopologyPopupMenu->addAction(QStringLiteral("Искать все"), this, [this] { SearchAllItemClick(); });
  QAction* graph = TopologyPopupMenu->addAction(QStringLiteral("Показать граф"), this, [this] { ShowGrafItemClick(); });
  TopologyPopupMenu->addAction(QStringLiteral("Сохранить с индексами маршрутов"), this,
                               [this] { SaveWIndexesItemClick(); });
  connect(TopologyStringGrid, &QWidget::customContextMenuRequested, this,
          [this, testPaths, search, graph](const QPoint& at) {
    // Testing paths and searching need a number from the current cell, and the graph needs a
    // loaded topology, so the menu is fitted to both each time it opens.
    const bool text = !CurrentCellText().isEmpty();
    testPaths->setVisible(text);
    search->setVisible(text);
    graph->setVisible(explorer_->Topology.Loaded);
    TopologyPopupMenu->popup(TopologyStringGrid->viewport()->mapToGlobal(at));
  });

  // A cancelled prompt returns an empty string, which NumberOf turns down just like a wrong entry.
  AskNumber = [this](const QString& caption, const QString& value) {
    QString text = value;
    return InputQuery(this, caption, caption, text) ? text : QString();
  };
  AskFileName = [this](bool save, const QString& filter, const QString& suffix) {
    QFileDialog dialog(this);
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setNameFilter(filter);
    dialog.setDefaultSuffix(suffix);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // Opening and saving share one remembered folder, which lasts as long as the window and
    // changes only when a file is chosen.
    if (!lastFolder_.isEmpty()) dialog.setDirectory(lastFolder_);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return QString();
    const QString file = dialog.selectedFiles().front();
    lastFolder_ = QFileInfo(file).absolutePath();
    return file;
  };

  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "ZTKExplorerForm");
  int topology = 200;
  // Without a settings file the defaults set above stay. The current value of each spin box is
  // passed as the default, so a missing key changes nothing.
  if (!Context.SettingsFile.empty()) {
    storage_->RestoreFormPlacement();
    storage_->RestoreValue(*MaximumSE, "MaximumSE_Value", MaximumSE->value());
    storage_->RestoreValue(*RetriesSE, "RetriesSE_Value", RetriesSE->value());
    storage_->RestoreValue(*VarianLimitSE, "VarianLimitSE_Value", VarianLimitSE->value());
    for (QCheckBox* box : {TestAdaperCB, VariantLimitCB, UseTestCB, CloseRouteCB})
      box->setChecked(storage_->ReadInteger(box->objectName().toStdString() + "_Checked", 0) != 0);
    // A stored height below 120 is raised to 120, so the grid cannot come back as a sliver.
    topology = std::max(120, static_cast<int>(storage_->ReadInteger("TopologyPanel_Height", topology)));
  }
  // A width under 200 is taken to mean that no stored size was applied; the window then gets at
  // least 900 by 680.
  if (width() < 200) resize(std::max(900, sizeHint().width()), std::max(680, minimumSizeHint().height()));
  PlaceOnScreen(*this);
  // The height left for tree and grid is the window's less its margins, and the grid may take at
  // most half of it. With 662 to share, a grid of 200 leaves the tree 462, while a grid of 400 is
  // cut to 331. This is done after PlaceOnScreen, which may change the height.
  const int split = height() - layout->contentsMargins().top() - layout->contentsMargins().bottom();
  topology = std::min(topology, split / 2);
  splitter_->setSizes({split - topology, topology});
}

TZTKExplorerForm::~TZTKExplorerForm() {
  // The explorer's hooks point into this window.
  explorer_->OnNodeChanged = nullptr;
  explorer_->OnTreeChanged = nullptr;
  explorer_->OnResultsRecorded = nullptr;
}

void TZTKExplorerForm::SaveSettings() {
  // With no settings file there is nowhere to save to.
  if (!storage_ || context_.SettingsFile.empty()) return;
  // The keys here must match those the constructor reads. The check boxes build theirs from the
  // object name, as in "UseTestCB_Checked", so renaming such an object loses its stored state.
  storage_->SaveFormPlacement();
  storage_->WriteInteger("MaximumSE_Value", MaximumSE->value());
  storage_->WriteInteger("RetriesSE_Value", RetriesSE->value());
  storage_->WriteInteger("VarianLimitSE_Value", VarianLimitSE->value());
  for (QCheckBox* box : {TestAdaperCB, VariantLimitCB, UseTestCB, CloseRouteCB})
    storage_->WriteInteger(box->objectName().toStdString() + "_Checked", box->isChecked() ? 1 : 0);
  storage_->WriteInteger("TopologyPanel_Height", TopologyPanel->height());
}

// Copies the controls into the explorer, which works from Settings and knows nothing of the
// widgets. The test and search handlers call it first; without that a run would use the values of
// an earlier command.
void TZTKExplorerForm::ApplySettings() {
  TZTKTestSettings& s = explorer_->Settings;
  s.Retries = RetriesSE->value();
  s.TestAdapter = TestAdaperCB->isChecked();
  s.CloseRoute = CloseRouteCB->isChecked();
  s.MaxDepth = MaximumSE->value();
  s.LimitVariants = VariantLimitCB->isChecked();
  s.VariantLimit = VarianLimitSE->value();
  s.UseTestResults = UseTestCB->isChecked();
}

void TZTKExplorerForm::showEvent(QShowEvent* event) {
  explorer_->ForgetOpenedRoot();
  // The progress window is shared and may have been left pointing at another device, so it is set
  // to the explorer's when this window shows.
  if (ProgressForm != nullptr) ProgressForm->Device = explorer_->Device();
  QWidget::showEvent(event);
}

void TZTKExplorerForm::closeEvent(QCloseEvent* event) {
  SaveSettings();
  QWidget::closeEvent(event);
}

// Only keys that the focused control did not use arrive here. An arrow, plus or minus moves the
// focus to the tree and is then spent; the next press acts on the tree.
void TZTKExplorerForm::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Up: case Qt::Key_Down: case Qt::Key_Left: case Qt::Key_Right: case Qt::Key_Plus: case Qt::Key_Minus:
      ZTKTreeView->setFocus();
      return;
    default: QWidget::keyPressEvent(event);
  }
}

// -------------------------------------------------------------- the model

void TZTKExplorerForm::LoadFromRoutes() {
  // The explorer is filled first, since the three refreshes below only copy its state into the
  // widgets.
  explorer_->LoadFromRoutes();
  ApplyModemType();
  RefreshTree();
  RefreshTopology();
}

void TZTKExplorerForm::ApplyModemType() {
  updating_ = true;
  // A type outside the four buttons ticks the nearest one: 7 ticks the last, -1 the first.
  // updating_ is set, so the explorer keeps its own value.
  ModemTypeRB[std::clamp(explorer_->ModemType, 0, 3)]->setChecked(true);
  ModemTypeRG->setEnabled(explorer_->ModemTypeEnabled);
  ModemResetItem->setVisible(explorer_->ModemResetVisible);
  updating_ = false;
}

// Throws the whole model away and builds it again from the explorer's tree, so item pointers and
// model indexes taken earlier are no longer valid.
void TZTKExplorerForm::RefreshTree() {
  // While the flag is up, SelectionChanged leaves Tree.Selected alone; otherwise emptying the
  // model could lose the selection that is put back below.
  updating_ = true;
  model_->clear();
  // Adds a node, then its children in order, so an item's row equals the node's index among its
  // siblings. ItemOf depends on this.
  std::function<void(QStandardItem*, TZTKNode*)> add = [&](QStandardItem* parent, TZTKNode* node) {
    auto* item = new QStandardItem(StateIcon(node->ImageIndex), QString::fromStdString(node->Text));
    // A bare address, valid only while the node lives. Any change that deletes nodes must be
    // followed by a rebuild before SelectedNode is used.
    item->setData(QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(node)), kNodeRole);
    parent->appendRow(item);
    for (int k = 0; k < node->Count(); ++k) add(item, node->Child(k));
  };
  for (int k = 0; k < explorer_->Tree.RootCount(); ++k) add(model_->invisibleRootItem(), explorer_->Tree.Root(k));
  ZTKTreeView->expandAll();
  if (TZTKNode* selected = explorer_->Tree.Selected)
    if (QStandardItem* item = ItemOf(selected)) ZTKTreeView->setCurrentIndex(item->index());
  updating_ = false;
  // Called after the flag is lowered, because ApplyModemType raises and clears the same flag and
  // does not restore an earlier state.
  ApplyModemType();
}

// Finds a node's item by its path of row numbers, gathered from the node up to its root and
// followed down again. The third child of the second root gives the rows 1, 2. The result is null
// for a null node or when the model has no such row.
QStandardItem* TZTKExplorerForm::ItemOf(const TZTKNode* Node) const {
  if (Node == nullptr) return nullptr;
  std::vector<int> rows;
  for (const TZTKNode* n = Node; n != nullptr; n = n->Parent()) rows.insert(rows.begin(), n->Index());
  QStandardItem* item = model_->item(rows.front());
  for (size_t k = 1; item != nullptr && k < rows.size(); ++k) item = item->child(rows[k]);
  return item;
}

TZTKNode* TZTKExplorerForm::SelectedNode() const {
  const QModelIndex index = ZTKTreeView->currentIndex();
  // Nothing is current in an empty tree or before a first choice, so callers must expect null.
  if (!index.isValid()) return nullptr;
  return reinterpret_cast<TZTKNode*>(index.data(kNodeRole).value<quintptr>());
}

// Updates a single icon, which spares a full rebuild after every tested node. The text is not
// refreshed here; a changed text or shape needs RefreshTree.
void TZTKExplorerForm::NodeChanged(TZTKNode* Node) {
  QStandardItem* item = ItemOf(Node);
  if (item == nullptr) return;
  item->setIcon(StateIcon(Node->ImageIndex));
  // The view follows the explorer's selection, so a search hit or the node under test scrolls into
  // sight. The flag is raised because the explorer already holds this selection.
  if (explorer_->Tree.Selected == Node) {
    updating_ = true;
    ZTKTreeView->setCurrentIndex(item->index());
    ZTKTreeView->scrollTo(item->index());
    updating_ = false;
  }
}

// Runs for the user's choice and for the code's. Tree.Selected is written only for the user's, but
// the shaded path and both labels follow in either case. node may be null and is passed on as
// such.
void TZTKExplorerForm::SelectionChanged() {
  TZTKNode* node = SelectedNode();
  if (!updating_) explorer_->Tree.Selected = node;
  if (explorer_->Topology.Loaded) {
    explorer_->ShadePath(node);
    TopologyStringGrid->viewport()->update();
  }
  RouteNumberLabel->setText(QString::fromStdString(explorer_->RouteLabel(node)));
  DeviceNameLabel->setText(QString::fromStdString(explorer_->DeviceLabel(node)));
}

void TZTKExplorerForm::RefreshTopology() {
  const TZTKTopology& t = explorer_->Topology;
  // With no topology loaded the grid is left as it is.
  if (!t.Loaded) return;
  TopologyStringGrid->setColumnCount(t.Columns());
  TopologyStringGrid->setRowCount(t.Rows());
  int widest = 0;
  const QFontMetrics metrics(TopologyStringGrid->font());
  for (int r = 0; r < t.Rows(); ++r)
    for (int c = 0; c < t.Columns(); ++c) {
      const QString text = QString::fromStdString(t.Cell(c, r)->Text);
      // setItem takes the row first while Cell takes the column first. The table owns the new item
      // and deletes the one it replaces.
      TopologyStringGrid->setItem(r, c, new QTableWidgetItem(text));
      // One extra digit is measured with each text to leave some air beside it.
      widest = std::max(widest, metrics.horizontalAdvance(text + QStringLiteral("0")));
    }
  // All columns share one width, that of the widest text plus 6 and at least 24: a widest of 50
  // gives 56, a widest of 10 gives 24.
  TopologyStringGrid->horizontalHeader()->setDefaultSectionSize(std::max(widest + 6, 24));
  // No cell stays current after loading, so CurrentCellText is empty until the user picks one, and
  // the menu hides the commands that need a number.
  TopologyStringGrid->setCurrentCell(-1, -1);
}

QString TZTKExplorerForm::CurrentCellText() const {
  const QTableWidgetItem* item = TopologyStringGrid->currentItem();
  return item != nullptr ? item->text() : QString();
}

// -------------------------------------------------------------- commands

void TZTKExplorerForm::TestButtonClick() {
  if (TZTKNode* node = SelectedNode()) {
    ApplySettings();
    explorer_->TestNode(node, true);
  }
}

void TZTKExplorerForm::TestBranchButtonClick() {
  if (TZTKNode* node = SelectedNode()) {
    ApplySettings();
    explorer_->TestBranch(node);
  }
}

void TZTKExplorerForm::TestAllButtonClick() {
  ApplySettings();
  explorer_->TestAll();
}

void TZTKExplorerForm::ContinueTestButtonClick() {
  if (TZTKNode* node = SelectedNode()) {
    ApplySettings();
    explorer_->ContinueTest(node);
  }
}

void TZTKExplorerForm::TestAllPathesToButtonClick() {
  const QString text = AskNumber(QStringLiteral("Ввод номера ZTK"), lastNumber_);
  const auto number = NumberOf(text);
  if (!number) return;
  // Remembered only once it has proved to be a number. The prompts for testing, searching, adding
  // and finding share it as their first suggestion.
  lastNumber_ = text;
  ApplySettings();
  explorer_->TestAllPathsTo(*number);
}

void TZTKExplorerForm::SearchButtonClick() {
  if (TZTKNode* node = SelectedNode()) {
    ApplySettings();
    explorer_->SearchFromNode(node);
    // A search can add nodes, so the tree is rebuilt whatever the outcome.
    RefreshTree();
  }
}

void TZTKExplorerForm::SearchAllButtonClick() {
  // -1 is passed when no level was asked for. With Ctrl held the level is prompted for, and a
  // cancelled or wrong entry gives up the search instead of falling back to -1.
  int from = -1;
  if (QApplication::keyboardModifiers() & Qt::ControlModifier) {
    const auto level = NumberOf(AskNumber(QStringLiteral("от уровня"), QStringLiteral("1")));
    if (!level) return;
    from = *level;
  }
  ApplySettings();
  explorer_->SearchAll(from);
  RefreshTree();
}

void TZTKExplorerForm::SearchOneButtonClick() {
  const QString text = AskNumber(QStringLiteral("Ввод номера ZTK"), lastNumber_);
  const auto number = NumberOf(text);
  if (!number) return;
  lastNumber_ = text;
  ApplySettings();
  // The selection may be empty; the explorer then gets null as the starting node.
  explorer_->SearchOne(*number, SelectedNode());
  RefreshTree();
}

void TZTKExplorerForm::CreateVarsButtonClick() {
  ApplySettings();
  explorer_->CreateVariants();
}

void TZTKExplorerForm::ExportCfgButtonClick() {
  FileCommand(true, QStringLiteral("BIN-файл (*.bin)"), QStringLiteral("bin"),
              [this](const std::string& name) { explorer_->ExportZTK4Config(name); });
}

void TZTKExplorerForm::FileCommand(bool Save, const QString& Filter, const QString& Suffix,
                                   const std::function<void(const std::string&)>& Command) {
  const QString name = AskFileName(Save, Filter, Suffix);
  // An empty name means the dialog was cancelled.
  if (name.isEmpty()) return;
  // An exception must not pass through Qt's event loop, so it ends here as a message naming the
  // file. bad_alloc derives from std::exception, so its handler has to stand first to give the
  // memory text.
  try {
    Command(name.toStdString());
  } catch (const std::bad_alloc&) {
    explorer_->Message("Файл \"" + name.toStdString() + "\": не хватило памяти.");
  } catch (const std::exception& e) {
    explorer_->Message("Файл \"" + name.toStdString() + "\": " + e.what());
  }
}

void TZTKExplorerForm::AddItemClick() {
  const QString text = AskNumber(QStringLiteral("Ввод номера модема"), lastNumber_);
  const auto number = NumberOf(text);
  if (!number) return;
  lastNumber_ = text;
  TZTKNode* node = explorer_->AddModem(*number, SelectedNode());
  RefreshTree();
  // The tree is rebuilt before the new node's item is looked up, as it had none until then.
  // updating_ is down, so making it current also sets Tree.Selected. A null node gives no item,
  // and the selection stays.
  if (QStandardItem* item = ItemOf(node)) ZTKTreeView->setCurrentIndex(item->index());
}

void TZTKExplorerForm::DelItemClick() {
  if (TZTKNode* node = SelectedNode()) {
    // node is not to be used after this call, and the items still hold its address until the
    // rebuild on the next line.
    explorer_->DeleteModem(node);
    RefreshTree();
  }
}

void TZTKExplorerForm::FindItemClick() {
  const QString text = AskNumber(QStringLiteral("Ввод номера ZTK"), lastNumber_);
  if (!NumberOf(text) || explorer_->Tree.Count() == 0) return;
  lastNumber_ = text;
  // The number check only filters the entry; the search compares text, so "007" is looked for as
  // typed and not as 7.
  explorer_->SelectNext(text.trimmed().toStdString(), explorer_->Tree.GetFirst());
}

void TZTKExplorerForm::FindNextItemClick() {
  TZTKNode* selected = SelectedNode();
  if (selected == nullptr) return;
  // Starting from the node after the selected one keeps the search from finding the same node
  // again.
  TZTKNode* next = explorer_->Tree.GetNext(selected);
  // The comma expression shows the message and yields null, so the end of the tree and a failed
  // search share one branch. That branch puts the selection back on the node the search started
  // from.
  if ((next == nullptr ? (explorer_->Message("Не найдено"), nullptr) : explorer_->SelectNext(selected->Text, next)) ==
      nullptr) {
    explorer_->Tree.Selected = selected;
    NodeChanged(selected);
  }
}

void TZTKExplorerForm::FindInTreeItemClick() {
  const QString text = CurrentCellText();
  if (text.isEmpty() || explorer_->Tree.Count() == 0) return;
  explorer_->SelectNext(text.toStdString(), explorer_->Tree.GetFirst());
}

void TZTKExplorerForm::SaveItemClick() {
  FileCommand(true, kTextFilter, QStringLiteral("txt"),
              [this](const std::string& name) { explorer_->SaveTreeText(name); });
}

void TZTKExplorerForm::LoadItemClick() {
  FileCommand(false, kTextFilter, QStringLiteral("txt"), [this](const std::string& name) {
    // A failed load skips the rebuild.
    if (explorer_->LoadTreeText(name)) RefreshTree();
  });
}

void TZTKExplorerForm::ModemResetItemClick() {
  if (TZTKNode* node = SelectedNode()) {
    ApplySettings();
    explorer_->ModemReset(node);
  }
}

void TZTKExplorerForm::LoadTopologyClick() {
  FileCommand(false, kTextFilter, QStringLiteral("txt"), [this](const std::string& name) {
    if (explorer_->LoadTopology(name)) RefreshTopology();
  });
}

void TZTKExplorerForm::SaveWIndexesItemClick() {
  FileCommand(true, kTextFilter, QStringLiteral("txt"),
              [this](const std::string& name) { explorer_->SaveTopologyWithIndexes(name); });
}

void TZTKExplorerForm::TestAllPathesItemClick() {
  // The number comes from the current cell without a prompt, and lastNumber_ is left alone. A cell
  // that holds no number starts nothing.
  const auto number = NumberOf(CurrentCellText());
  if (!number) return;
  ApplySettings();
  explorer_->TestAllPathsTo(*number);
}

void TZTKExplorerForm::SearchItemClick() {
  const auto number = NumberOf(CurrentCellText());
  if (!number || explorer_->Tree.Count() == 0) return;
  // Unlike SearchOneButtonClick, which starts at the user's selection, this search starts at the
  // tree's first node and selects it. An empty tree has been turned away above, so there is a
  // first node to take.
  explorer_->Tree.Selected = explorer_->Tree.GetFirst();
  ApplySettings();
  explorer_->SearchOne(*number, explorer_->Tree.GetFirst());
  RefreshTree();
}

void TZTKExplorerForm::SearchAllItemClick() {
  ApplySettings();
  explorer_->SearchAllFromController();
  RefreshTree();
}

void TZTKExplorerForm::ShowGrafItemClick() {
  ApplySettings();
  // Made on first use, owned by the main window, kept for the program's run.
  if (graf_.isNull()) graf_ = new TZTKGrafForm(parentWidget());
  // The graph is built anew for each command, so a graph window that is already open gets the
  // explorer's present state too.
  graf_->SetGraph(explorer_->BuildGraph());
  graf_->show();
  graf_->raise();
}
