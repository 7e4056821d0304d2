/*
 * Edits an image's adapter tree in a modal window: Init makes a private copy of the caller's
 * image, the controls write into that copy, and the confirm button assigns it back. A selection
 * change refills the tab pages from the copy with Updating set, because the same change handlers
 * that store the user's input also fire when a control is loaded. Settings pages are built from
 * their descriptions on first use and then kept for the window's life. Changes that move nodes end
 * in a rebuild of the tree, which finds the selection again by node data instead of by pointer.
 * Init has to run before the window is shown, as the working copy does not exist until then.
 */
#include "scheme/ui/scheme_form.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <unordered_set>

#include "adapters/adapter_classes.h"
#include "adapters/adapter_registry.h"
#include "adapters/discrete_io_adapters.h"
#include "adapters/driver_plc_adapters.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "scheme/ui/intervals_frame.h"
#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/one_line_edit.h"
#include "controller/ui/escape_key.h"
#include "controller/ui/held_edits.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/routes.h"
#include "controller/value_codec.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/image_readback.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scheme/adapter_ops.h"
#include "scheme/adapter_values.h"
#include "scheme/ui/rx_spin_edit.h"
#include "scheme/ui/scheme_tree_model.h"
#include "scheme/ui/value_hold.h"

namespace {
// The settings file section that holds the window's placement and the comment column's width.
// Under another name the stored values would no longer be found.
const char* const kSection = "SchemeForm";
// The narrowest "Прибор" column; it grows into the room the others leave.
constexpr int kNameColumnWidth = 268;
// The position in this list, not the baud rate, is what SpeedComboBoxChange stores in an adapter's
// Speed: 115200 is 0, 9600 is 5. Inserting or reordering entries would change the meaning of
// images already stored.
const char* const kSpeeds[] = {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400",
                               "1200",   "600",   "300",   "150",   "110",   "100",  "75",   "50"};

// std::string text is taken as UTF-8 in both directions, which is what Qt's std::string
// conversions use, so Cyrillic captions and comments survive the round trip.
QString Q(const std::string& Text) { return QString::fromStdString(Text); }
std::string S(const QString& Text) { return Text.toStdString(); }

// Runs F with the widget's signals blocked (a handler "detached" while loading).
template <class W, class F>
void Quiet(W* Widget, F&& Fn) {
  // blockSignals returns the former state and that state is put back, so a Quiet call inside
  // another one on the same widget does not lift the outer block early.
  const bool blocked = Widget->blockSignals(true);
  Fn();
  Widget->blockSignals(blocked);
}

// Takes only the keys an edit's text rule allows; a refused key beeps.
class TKeyRule : public QObject {
 public:
  // The parent passed in is the edit being filtered, so the filter goes away together with its
  // edit and nobody deletes it by hand.
  TKeyRule(TTextRule Rule, std::function<void()> Beep, QObject* parent)
      : QObject(parent), rule_(Rule), beep_(std::move(Beep)) {}
  // Open to change from outside: FillPage sets a new rule when a slot of a dynamic page is handed
  // to a field of another adapter.
  TTextRule rule_;

 protected:
  // Returning true swallows the key before the edit sees it, and returning false lets it through.
  // Fields with a Free rule and events other than key presses skip the test altogether.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress || rule_ == TTextRule::Free) return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    const QString text = key->text();
    // Arrows and function keys carry no text. Backspace does carry a control character, so it has
    // to be named or the digit test below would refuse it.
    if (text.isEmpty() || key->key() == Qt::Key_Backspace) return false;  // navigation, backspace
    // Ctrl+C and Ctrl+V also arrive with a control character as their text. Without this line the
    // shortcuts would be refused with a beep.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
    const QChar c = text.front();
    const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
    const bool hex = digit || (c >= QLatin1Char('a') && c <= QLatin1Char('f')) ||
                     (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
    // The key "7" passes under both rules, "b" or "B" passes under Hex and beeps under Decimal.
    // Free has already returned above.
    const bool ok = (rule_ == TTextRule::Decimal && digit) || (rule_ == TTextRule::Hex && hex);
    if (ok) return false;
    if (beep_) beep_();
    return true;
  }

 private:
  std::function<void()> beep_;
};
}  // namespace

// ------------------------------------------------------------------ pages

struct TSchemeForm::TFieldControl : TValueHold {
  // A copy of the description's field, not a pointer to it, since FillPage replaces it when a
  // dynamic page shows another adapter. Handlers therefore have to read the rules from here at the
  // moment of use.
  TPageField Field;
  // Null for checks, radio groups, buttons and plain texts, which carry their caption themselves.
  // Code that changes captions or visibility tests it first.
  QLabel* Label = nullptr;
  // Set for edits alone. The edit owns the filter, so this pointer is valid as long as the edit
  // is.
  TKeyRule* Keys = nullptr;
  bool Used = true;  // dynamic pages: the slot holds a field of the shown adapter

  // A line edit answers with its text and the number 0, any other control with its number and an
  // empty text. A field's Set, Validate and LeaveCheck receive this pair and have to read the half
  // that fits their kind.
  TFieldValue Value() const {
    if (qobject_cast<QLineEdit*>(Widget)) return TFieldValue{0, S(Text())};
    return TFieldValue{Number(), {}};
  }
  void Show(const TFieldValue& v) { TValueHold::Show(v.Number, Q(v.Text)); }
  // For values read from the image: it also passes on that the stored bytes are not a number. Show
  // above is for values that come from the page itself, such as the reset value.
  void ShowStored(const TFieldValue& v) { TValueHold::ShowStored(v.Number, Q(v.Text), v.NotANumber); }
};

// A settings page built from one description. Desc is also the key by which PageView finds the
// page again, compared by address, so a description has to stay in place for as long as the window
// lives. Signal handlers hold plain addresses of the view and of its controls, and for that reason
// both are kept through unique_ptr: a growing vector moves the owning pointers, not the objects.
struct TSchemeForm::TPageView {
  const TPageDesc* Desc = nullptr;
  QWidget* Page = nullptr;
  QFormLayout* Layout = nullptr;
  std::vector<std::unique_ptr<TFieldControl>> Controls;
  // Rows holding two boxes or groups side by side: shown while either is.
  std::vector<QWidget*> SharedRows;
};

// ------------------------------------------------------------------ creation

TSchemeForm::TSchemeForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  // The close box drops the copy as it always did.
  AskBeforeEscapeDrops(*this, [this] { return Edited(); });
  ReturnConfirmsTheFieldOnly(*this);
  setObjectName(QStringLiteral("SchemeForm"));
  setWindowTitle(QStringLiteral("Схема подключения приборов"));
  setMinimumSize(500, 600);
  // Taller where the screen allows, so a page of several groups shows without scrolling.
  int height = 720;
  // Leaves 80 pixels for frame and taskbar and keeps the result between 720 and 900. An available
  // height of 900 gives 820, one of 1040 gives 900, and one of 768 still gives 720.
  if (const QScreen* screen = QGuiApplication::primaryScreen())
    height = std::clamp(screen->availableGeometry().height() - 80, 720, 900);
  resize(1200, height);
  // Default for a hook. Beep, AskComment and PageButton are tested for being set wherever they are
  // called, so one can be replaced or cleared without touching the callers.
  Beep = [] { QApplication::beep(); };
  // Returns false when the dialog is dismissed and leaves Text untouched. The double-click handler
  // writes the comment into the working copy on true alone.
  AskComment = [this](QString& Text) {
    QInputDialog dialog(this);
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setWindowTitle(QStringLiteral("Комментарий"));
    dialog.setLabelText(QStringLiteral("Новый комментарий"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(Text);
    if (auto* edit = dialog.findChild<QLineEdit*>()) KeepOneLine(*edit);
    if (dialog.exec() != QDialog::Accepted) return false;
    Text = dialog.textValue();
    return true;
  };
  // Button is the field's name from the page description. Both the name and the adapter's class
  // have to match, otherwise the press does nothing. The two dialogs are made on first use, belong
  // to this window and are reused. The timer's mask is edited as a local copy and written back on
  // acceptance, while the other dialog is given the adapter itself.
  PageButton = [this](const std::string& Button, TOkv33042SeriesAdapter& Adapter) {
    if (auto* timer = dynamic_cast<TPLCTimerAdapter*>(&Adapter); timer && Button == "PLCTimerIntervButton") {
      if (!IntervalsForm) IntervalsForm = new TPLCTimerIntervalsForm(this);
      uint64_t mask = timer->GetIntervalMask();
      if (IntervalsForm->Execute(mask)) timer->SetIntervalMask(mask);
    } else if (auto* dio = dynamic_cast<TMZQ_DIO16*>(&Adapter); dio && Button == "DIO16Button") {
      if (!DIO16Form) DIO16Form = new TDIO16Form(this);
      DIO16Form->Execute(*dio);
    }
  };
  // The settings pages are built when an adapter first needs one: opening the
  // editor does not wait for the widgets of some seventy pages it may never show.
  CreateControls();
  // FormCreate: driver list, empty selection, radio-modem controller controls as the settings say.
  FillDriverList();
  // From here on a change in a control counts as the user's. It comes after the controls and the
  // driver list have been filled, so that their starting values are not taken for input.
  Updating = false;
  RadioContrCB->setVisible(context_.AppConfig.WithRMC);
  RadioModemContrSE->setVisible(context_.AppConfig.WithRMC);
}

TSchemeForm::~TSchemeForm() = default;

// Gives column 0 what the other columns leave of the viewport, but at least kNameColumnWidth. With
// a viewport of 500 and other columns totalling 200 it becomes 300. With the others at 350 it
// stays at 268, and the tree scrolls sideways instead.
void TSchemeForm::FitNameColumn() {
  QHeaderView* header = AdapterTreeView1->header();
  int others = 0;
  for (int c = 1; c < header->count(); ++c) others += header->sectionSize(c);
  const int width = std::max(kNameColumnWidth, AdapterTreeView1->viewport()->width() - others);
  if (header->sectionSize(0) != width) header->resizeSection(0, width);
}

// Serves two watched objects: the tree's viewport for resizes, which are passed on, and the tree
// itself for the Delete key. That key is swallowed even while the action is disabled, so the tree
// never handles it in its own way.
bool TSchemeForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == AdapterTreeView1->viewport() && Event->type() == QEvent::Resize) FitNameColumn();
  if (Watched == AdapterTreeView1 && Event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Delete) {
    if (DelAction->isEnabled()) DelAction->trigger();
    return true;
  }
  return QDialog::eventFilter(Watched, Event);
}

// The order of construction matters. The tree and its model come first, then the actions, then the
// tabs, whose buttons take their texts and states from the actions. The selection handler is
// connected at the very end, since it works on the page control and the tabs.
void TSchemeForm::CreateControls() {
  auto* root = new QVBoxLayout(this);
  auto* body = new QSplitter(Qt::Horizontal, this);
  body->setChildrenCollapsible(false);
  root->addWidget(body, 1);

  AdapterTreeView1 = new QTreeView(this);
  AdapterTreeView1->setObjectName(QStringLiteral("AdapterTreeView1"));
  AdapterTreeView1->setAccessibleName(QStringLiteral("Схема подключения"));
  TreeModel = new TSchemeTreeModel(tree_, this);
  AdapterTreeView1->setModel(TreeModel);
  AdapterTreeView1->setSelectionMode(QAbstractItemView::ExtendedSelection);
  AdapterTreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdapterTreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdapterTreeView1->setUniformRowHeights(true);
  AdapterTreeView1->setDragEnabled(true);
  AdapterTreeView1->setAcceptDrops(true);
  AdapterTreeView1->setDropIndicatorShown(true);
  AdapterTreeView1->setDragDropMode(QAbstractItemView::DragDrop);
  AdapterTreeView1->setDragDropOverwriteMode(true);
  AdapterTreeView1->setDefaultDropAction(Qt::MoveAction);
  AdapterTreeView1->setExpandsOnDoubleClick(true);
  AdapterTreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  AdapterTreeView1->setIconSize(QSize(16, 16));
  QHeaderView* header = AdapterTreeView1->header();
  // Otherwise the last column would take the spare width and FitNameColumn would find none left
  // for the name.
  header->setStretchLastSection(false);
  // The columns from the fourth on are 16 pixels wide. A larger minimum from the style would widen
  // them.
  header->setMinimumSectionSize(16);
  AdapterTreeView1->setColumnWidth(0, kNameColumnWidth);
  AdapterTreeView1->setColumnWidth(1, 80);
  AdapterTreeView1->setColumnWidth(2, 30);
  for (int c = 3; c < kSchemeTreeColumns; ++c) AdapterTreeView1->setColumnWidth(c, 16);
  body->addWidget(AdapterTreeView1);
  // "Прибор" takes the room the other columns leave.
  AdapterTreeView1->viewport()->installEventFilter(this);
  // Column 0 is left out because FitNameColumn resizes it itself. Reacting to that would call the
  // method again from within its own change.
  connect(header, &QHeaderView::sectionResized, this, [this](int Section) {
    if (Section != 0) FitNameColumn();
  });
  // While the mouse moves, the target is tested against the first selected node alone, or against
  // null when nothing is selected. The drop handler then checks each selected node for itself
  // before it moves one.
  TreeModel->CanDrop = [this](const TSchemeNode& Target) {
    const auto nodes = SelectedNodes();
    return CanDropOn(Target, nodes.empty() ? nullptr : nodes.front());
  };
  TreeModel->OnDrop = [this](const TSchemeNode& Target) { AdapterTreeView1DragDrop(Target); };
  connect(AdapterTreeView1, &QTreeView::doubleClicked, this, &TSchemeForm::AdapterTreeView1DblClick);

  // Actions; their operations come with the adapter and route steps.
  auto action = [this](const char* Name, const char* Caption, const char* Hint = nullptr) {
    auto* a = new QAction(QString::fromUtf8(Caption), this);
    a->setObjectName(QString::fromLatin1(Name));
    if (Hint) a->setToolTip(QString::fromUtf8(Hint));
    // Stays off until InstallAction connects a handler and sets the "installed" property. The
    // methods that compute the states test that property, so an action without a handler cannot
    // light up.
    a->setEnabled(false);
    addAction(a);
    return a;
  };
  AddAction = action("AddAction", "Добавить прибор");
  DelAction = action("DelAction", "Удалить прибор");
  CopyAction = action("CopyAction", "Копировать прибор");
  AddRouteAction = action("AddRouteAction", "Добавить маршрут");
  EditRouteAction = action("EditRouteAction", "Редактировать маршрут");
  CopyRouteAction = action("CopyRouteAction", "Копировать маршрут");
  OpenRouteAction = action("OpenRouteAction", "Открыть", "Открыть маршрут, сохранённый в регистраторе");
  CloseRouteAction = action("CloseRouteAction", "Закрыть", "Закрыть маршрут, сохранённый в регистраторе");
  // Delete on the tree runs "Удалить прибор".
  AdapterTreeView1->installEventFilter(this);

  PopupMenu1 = new QMenu(this);
  PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
  QAction* collapse = PopupMenu1->addAction(QStringLiteral("Свернуть все"));
  collapse->setObjectName(QStringLiteral("CollapseAllItem"));
  connect(collapse, &QAction::triggered, AdapterTreeView1, &QTreeView::collapseAll);
  QAction* expand = PopupMenu1->addAction(QStringLiteral("Развернуть все"));
  expand->setObjectName(QStringLiteral("ExpandAllItem"));
  connect(expand, &QAction::triggered, AdapterTreeView1, &QTreeView::expandAll);
  QAction* same = PopupMenu1->addAction(QStringLiteral("Выделить однотипные"));
  same->setObjectName(QStringLiteral("SelectSameTypeItem"));
  connect(same, &QAction::triggered, this, &TSchemeForm::SelectSameTypeItemClick);
  CopyExtParamsItem = action("CopyExtParamsItem", "Скопировать параметры устройств для всех однотипных");
  PopupMenu1->addAction(CopyExtParamsItem);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(AddAction);
  PopupMenu1->addAction(CopyAction);
  PopupMenu1->addAction(DelAction);
  PopupMenu1->addSeparator();
  PopupMenu1->addAction(AddRouteAction);
  PopupMenu1->addAction(CopyRouteAction);
  // A second caption for DelAction and not an operation of its own: it triggers that action, which
  // ignores the call while disabled. It never gets the "installed" mark, so ApplyRouteStates looks
  // at DelAction's mark instead.
  DelRouteItem = action("DelRouteItem", "Удалить маршрут");
  connect(DelRouteItem, &QAction::triggered, DelAction, &QAction::trigger);
  PopupMenu1->addAction(DelRouteItem);
  connect(PopupMenu1, &QMenu::aboutToShow, this, &TSchemeForm::PopupMenu1Popup);
  // A scroll area reports the click in viewport coordinates. Mapping them through the tree itself
  // would place the menu too high by the height of the header.
  connect(AdapterTreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& p) { PopupMenu1->popup(AdapterTreeView1->viewport()->mapToGlobal(p)); });

  PageControl = new QTabWidget(this);
  PageControl->setObjectName(QStringLiteral("PageControl"));
  AdapterTab = CreateAdapterTab();
  GatewayTab = CreateGatewayTab();
  ChannelTab = CreateChannelTab();
  RouteTab = CreateRouteTab();
  PageControl->addTab(AdapterTab, QStringLiteral("Прибор"));
  PageControl->addTab(GatewayTab, QStringLiteral("Шлюз"));
  PageControl->addTab(ChannelTab, QStringLiteral("Канал"));
  PageControl->addTab(RouteTab, QStringLiteral("Маршрут"));
  // At least what its widest page's controls need (the adapter page's buttons).
  PageControl->setMinimumWidth(std::max(470, PageControl->minimumSizeHint().width()));
  body->addWidget(PageControl);
  // Extra window width goes to the tree, while the pages keep theirs.
  body->setStretchFactor(0, 1);
  body->setStretchFactor(1, 0);
  body->setSizes({560, 600});
  connect(PageControl, &QTabWidget::currentChanged, this, &TSchemeForm::PageControlChange);

  auto* bottom = new QHBoxLayout;
  SortButton = new QPushButton(QStringLiteral("Сортировать приборы по подключению"), this);
  SortButton->setObjectName(QStringLiteral("SortButton"));
  SortButton->setEnabled(false);
  OKButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  bottom->addWidget(SortButton);
  bottom->addStretch(1);
  bottom->addWidget(OKButton);
  root->addLayout(bottom);
  connect(OKButton, &QPushButton::clicked, this, &TSchemeForm::OKButtonClick);

  connect(AdapterTreeView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
          [this] { AdapterTreeView1Change(); });
}

// Builds the link settings, the device group with the stacked settings pages, the driver list and
// the button row, and connects the link controls to their handlers. No settings page is made here:
// the stack stays empty until PageView adds the first one.
QWidget* TSchemeForm::CreateAdapterTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("AdapterTab"));
  auto* layout = new QVBoxLayout(tab);

  LinkGroup = new QGroupBox(QStringLiteral("Параметры связи"), tab);
  LinkGroup->setObjectName(QStringLiteral("LinkGroup"));
  auto* grid = new QGridLayout(LinkGroup);
  auto spin = [this](const char* Name, int Min, int Max, int Step = 1) {
    auto* s = new TSpinEdit(this);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(Min, Max);
    s->setSingleStep(Step);
    // valueChanged fires on each keystroke, so a value is stored while it is typed: entering 127
    // passes through 1 and 12. The handlers therefore have to accept intermediate values.
    s->setKeyboardTracking(true);
    return s;
  };
  auto combo = [this](const char* Name, std::initializer_list<const char*> Items) {
    auto* c = new QComboBox(this);
    c->setObjectName(QString::fromLatin1(Name));
    for (const char* item : Items) c->addItem(QString::fromUtf8(item));
    return c;
  };
  auto label = [LinkGroup = LinkGroup](const char* Text) { return new QLabel(QString::fromUtf8(Text), LinkGroup); };
  TimeOutSpinEdit = spin("TimeOutSpinEdit", 0, 127000);  // the steps with the settings, at Init
  TimeOutSpinEdit->setValue(50);
  IntSpinEdit = spin("IntSpinEdit", 0, 15);
  IntSpinEdit->setValue(1);
  NetAddrSpinEdit = spin("NetAddrSpinEdit", 0, 255);
  NetAddrSpinEdit->setValue(1);
  SpeedComboBox = new QComboBox(this);
  SpeedComboBox->setObjectName(QStringLiteral("SpeedComboBox"));
  for (const char* s : kSpeeds) SpeedComboBox->addItem(QString::fromLatin1(s));
  // For the protocol, interface and coprocessor lists the item's position is the stored value: 8E1
  // is FrameFormat 2 and coprocessor "1" is 0. New items can go at the end alone. The channel list
  // differs, as its position is translated by ChannelItemCode.
  ProtocolComboBox = combo("ProtocolComboBox", {"8N1", "8O1", "8E1"});
  ChannelComboBox = combo("ChannelComboBox", {"1", "2", "3", "Осн.", "Доп."});
  InterfTypeComboBox = combo("InterfTypeComboBox", {"RS232TTL", "RS232", "RS485", "RS232TTL-Multical"});
  UseModemCheckBox = new QCheckBox(QStringLiteral("использовать шлюз"), this);
  UseModemCheckBox->setObjectName(QStringLiteral("UseModemCheckBox"));
  ModemAddrSpinEdit = spin("ModemAddrSpinEdit", 0, 127);
  ModemAddrLabel = label("Адрес шлюза");
  BaseDepthSpinEdit = spin("BaseDepthSpinEdit", 0, 65535);
  BaseDepthLabel = label("Глубина архива");
  RadioContrCB = new QCheckBox(QStringLiteral("радиомодем-контроллер №"), this);
  RadioContrCB->setObjectName(QStringLiteral("RadioContrCB"));
  RadioContrCB->setToolTip(QStringLiteral("для версий старше XX.13p"));
  RadioModemContrSE = spin("RadioModemContrSE", 0, 255);
  CoprocLabel = label("номер сопроцессора (v.21.14h):");
  CoprocCB = combo("CoprocCB", {"1", "2", "3"});
  AutoCorrCheckBox = new QCheckBox(QStringLiteral("синхронизация часов"), this);
  AutoCorrCheckBox->setObjectName(QStringLiteral("AutoCorrCheckBox"));

  int row = 0;
  // Each field is named by its label (as an accessibility tool reads it).
  auto pair = [&](const char* Caption, QWidget* W, int Column) {
    QLabel* caption = label(Caption);
    caption->setBuddy(W);
    grid->addWidget(caption, row, Column);
    grid->addWidget(W, row, Column + 1);
  };
  pair("Таймаут (мс)", TimeOutSpinEdit, 0);
  pair("Скорость связи", SpeedComboBox, 2);
  ++row;
  pair("Число попыток", IntSpinEdit, 0);
  pair("Протокол", ProtocolComboBox, 2);
  ++row;
  pair("Сетевой адрес", NetAddrSpinEdit, 0);
  pair("Канал №", ChannelComboBox, 2);
  ++row;
  grid->addWidget(UseModemCheckBox, row, 0, 1, 2);
  pair("Тип интерфейса", InterfTypeComboBox, 2);
  ++row;
  ModemAddrLabel->setBuddy(ModemAddrSpinEdit);
  BaseDepthLabel->setBuddy(BaseDepthSpinEdit);
  CoprocLabel->setBuddy(CoprocCB);
  grid->addWidget(ModemAddrLabel, row, 0);
  grid->addWidget(ModemAddrSpinEdit, row, 1);
  grid->addWidget(BaseDepthLabel, row, 2);
  grid->addWidget(BaseDepthSpinEdit, row, 3);
  ++row;
  // The radio-modem controller's row stands alone: without it (the settings
  // hide it) the row takes no height from the device settings below.
  grid->addWidget(RadioContrCB, row, 0, 1, 2);
  grid->addWidget(RadioModemContrSE, row, 2);
  ++row;
  grid->addWidget(CoprocLabel, row, 0, 1, 2);
  grid->addWidget(CoprocCB, row, 2);
  grid->addWidget(AutoCorrCheckBox, row, 3);
  ++row;
  GatesWarningLabel = new QLabel(
      QStringLiteral("Для использования шлюзов в версиях регистраторов до 19.14f необходимо в \"настройках "
                     "программы\" пометить \"использовать шлюзы\""),
      LinkGroup);
  GatesWarningLabel->setObjectName(QStringLiteral("GatesWarningLabel"));
  GatesWarningLabel->setStyleSheet(QStringLiteral("color: red"));
  GatesWarningLabel->setWordWrap(true);
  GatesWarningLabel->setTextFormat(Qt::PlainText);
  GatesWarningLabel->hide();
  grid->addWidget(GatesWarningLabel, row, 0, 1, 4);
  layout->addWidget(LinkGroup);

  DeviceGroup = new QGroupBox(QStringLiteral("Параметры устройства"), tab);
  DeviceGroup->setObjectName(QStringLiteral("DeviceGroup"));
  auto* deviceLayout = new QVBoxLayout(DeviceGroup);
  Notebook = new QStackedWidget(DeviceGroup);
  Notebook->setObjectName(QStringLiteral("Notebook"));
  deviceLayout->addWidget(Notebook);
  // With 100 against the 1 of the stretch below, the device group gets nearly all the spare height
  // while it is visible.
  layout->addWidget(DeviceGroup, 100);

  DriverGroup = new QGroupBox(QStringLiteral("Драйвер устройства"), tab);
  DriverGroup->setObjectName(QStringLiteral("DriverGroup"));
  auto* driver = new QVBoxLayout(DriverGroup);
  TypeComboBox = new QComboBox(DriverGroup);
  TypeComboBox->setObjectName(QStringLiteral("TypeComboBox"));
  driver->addWidget(TypeComboBox);
  auto* filters = new QHBoxLayout;
  auto radio = [&](const char* Name, const char* Caption) {
    auto* b = new QRadioButton(QString::fromUtf8(Caption), DriverGroup);
    b->setObjectName(QString::fromLatin1(Name));
    filters->addWidget(b);
    // clicked comes from the user and not from setChecked. SelectTypeInList, which checks a button
    // from code, therefore refills the list itself.
    connect(b, &QRadioButton::clicked, this, &TSchemeForm::AllDrvRBClick);
    return b;
  };
  ElDrvRB = radio("ElDrvRB", "электро");
  TermoDrvRB = radio("TermoDrvRB", "тепло");
  OtherDrvRB = radio("OtherDrvRB", "другое");
  AllDrvRB = radio("AllDrvRB", "все");
  AllDrvRB->setChecked(true);
  driver->addLayout(filters);
  layout->addWidget(DriverGroup);
  layout->addStretch(1);  // takes the room of a hidden device group

  auto* buttons = new QHBoxLayout;
  ParametersButton = new QPushButton(QStringLiteral("Параметры в базе данных"), tab);
  ParametersButton->setObjectName(QStringLiteral("ParametersButton"));
  ParametersButton->setEnabled(false);
  CurrDataButton = new QPushButton(QStringLiteral("Мгновенные значения"), tab);
  CurrDataButton->setObjectName(QStringLiteral("CurrDataButton"));
  CurrDataButton->setEnabled(false);
  CurrDataButton->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(ParametersButton, &QPushButton::clicked, this, &TSchemeForm::ParametersButtonClick);
  connect(CurrDataButton, &QPushButton::clicked, this, &TSchemeForm::CurrDataButtonClick);
  connect(CurrDataButton, &QWidget::customContextMenuRequested, this, &TSchemeForm::ReadCurrPopupMenuPopup);
  auto* clone = new QPushButton(CopyAction ? CopyAction->text() : QStringLiteral("Копировать прибор"), tab);
  auto* del = new QPushButton(QStringLiteral("Удалить прибор"), tab);
  clone->setObjectName(QStringLiteral("CloneButton"));
  del->setObjectName(QStringLiteral("DelButton"));
  buttons->addWidget(ParametersButton);
  buttons->addWidget(CurrDataButton);
  buttons->addWidget(clone);
  buttons->addWidget(del);
  layout->addLayout(buttons);
  // The buttons follow their actions.
  QTimer::singleShot(0, this, [this, clone, del] {
    for (const auto& pair : {std::pair{clone, CopyAction}, std::pair{del, DelAction}}) {
      QPushButton* button = pair.first;
      QAction* act = pair.second;
      // The changed signal tells of later changes only, so the present state is copied once at the
      // start.
      button->setEnabled(act->isEnabled());
      connect(act, &QAction::changed, button, [button, act] { button->setEnabled(act->isEnabled()); });
      connect(button, &QPushButton::clicked, act, &QAction::trigger);
    }
  });

  // The link controls whose range or list is narrower than the record's field.
  netAddrHold_ = std::make_unique<TValueHold>(NetAddrSpinEdit);
  // Starting limits. For a shown adapter ApplyCommonState sets the address limit and the lowest
  // depth, and a page's effects may narrow the address again.
  netAddrHold_->SetRule(0, 255);
  depthHold_ = std::make_unique<TValueHold>(BaseDepthSpinEdit);
  depthHold_->SetRule(0, 65535);
  formatHold_ = std::make_unique<TValueHold>(ProtocolComboBox);
  coprocHold_ = std::make_unique<TValueHold>(CoprocCB);
  channelHold_ = std::make_unique<TValueHold>(ChannelComboBox);
  for (TValueHold* hold : {netAddrHold_.get(), depthHold_.get()})
    connect(static_cast<QSpinBox*>(hold->Widget), &QSpinBox::editingFinished, this, [this, hold] {
      // A number typed over a marked value that the edit does not take was not
      // written yet: it goes into the range now, and is written.
      if (Updating || !hold->TakeWhenLeft()) return;
      if (hold == netAddrHold_.get())
        NetAddrSpinEditChange();
      else
        BaseDepthSpinEditChange();
    });
  connect(TimeOutSpinEdit, &QSpinBox::valueChanged, this, &TSchemeForm::TimeOutSpinEditChange);
  connect(IntSpinEdit, &QSpinBox::valueChanged, this, &TSchemeForm::IntSpinEditChange);
  connect(NetAddrSpinEdit, &QSpinBox::valueChanged, this, &TSchemeForm::NetAddrSpinEditChange);
  connect(ModemAddrSpinEdit, &QSpinBox::valueChanged, this, &TSchemeForm::ModemAddrSpinEditChange);
  // The check boxes use clicked, which setChecked does not emit. Spin edits and lists also signal
  // when code sets them, so their handlers depend on Updating or on Quiet to tell loading from
  // input.
  connect(UseModemCheckBox, &QCheckBox::clicked, this, &TSchemeForm::UseModemCheckBoxClick);
  connect(SpeedComboBox, &QComboBox::currentIndexChanged, this, &TSchemeForm::SpeedComboBoxChange);
  connect(ProtocolComboBox, &QComboBox::currentIndexChanged, this, &TSchemeForm::ProtocolComboBoxChange);
  connect(InterfTypeComboBox, &QComboBox::currentIndexChanged, this, &TSchemeForm::InterfTypeComboBoxChange);
  connect(BaseDepthSpinEdit, &QSpinBox::valueChanged, this, &TSchemeForm::BaseDepthSpinEditChange);
  connect(RadioContrCB, &QCheckBox::clicked, this, &TSchemeForm::RadioContrCBClick);
  connect(RadioModemContrSE, &QSpinBox::valueChanged, this, &TSchemeForm::RadioModemContrSEChange);
  connect(CoprocCB, &QComboBox::currentIndexChanged, this, &TSchemeForm::CoprocCBChange);
  connect(AutoCorrCheckBox, &QCheckBox::clicked, this, &TSchemeForm::AutoCorrCheckBoxClick);
  // Moving an adapter to another channel is left to the hook OnChannelChange. Without it the list
  // changes nothing, and FillAdapterPage keeps it disabled. An index of -1 means that no item is
  // chosen and is ignored.
  connect(ChannelComboBox, &QComboBox::currentIndexChanged, this, [this](int Item) {
    if (Updating || !OnChannelChange || Item < 0) return;
    channelHold_->TakeUsersValue();
    OnChannelChange(ChannelItemCode(Item));
  });
  // The driver's type code travels as item data, because the position in this list changes with
  // the filter and the sorting.
  connect(TypeComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!Updating && OnTypeChange) OnTypeChange(TypeComboBox->currentData().toInt());
  });
  return tab;
}

QWidget* TSchemeForm::CreateGatewayTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("GatewayTab"));
  auto* layout = new QVBoxLayout(tab);
  auto* line = new QHBoxLayout;
  line->addWidget(new QLabel(QStringLiteral("Адрес шлюза"), tab));
  GateAddrSpinEdit = new TSpinEdit(tab);
  GateAddrSpinEdit->setObjectName(QStringLiteral("GateAddrSpinEdit"));
  // The limit of the control. What a particular channel can keep may be lower, which GatewayFits
  // checks before anything is written.
  GateAddrSpinEdit->setRange(0, 31);
  line->addWidget(GateAddrSpinEdit);
  SetModemAddrButton = new QPushButton(QStringLiteral("Изменить"), tab);
  SetModemAddrButton->setObjectName(QStringLiteral("SetModemAddrButton"));
  line->addWidget(SetModemAddrButton);
  line->addStretch(1);
  layout->addLayout(line);
  auto* types = new QGroupBox(QStringLiteral("Тип шлюза"), tab);
  types->setObjectName(QStringLiteral("GateTypeRadioGroup"));
  auto* typeLayout = new QVBoxLayout(types);
  GateTypeRadioGroup = new QButtonGroup(tab);
  // The button ids are the stored GateType: 0 for the first caption, 1 for the second. Changing
  // the order of the captions would change what stored images mean.
  int id = 0;
  for (const char* caption : {"ретранслятор", "коммутатор"}) {
    auto* b = new QRadioButton(QString::fromUtf8(caption), types);
    GateTypeRadioGroup->addButton(b, id++);
    typeLayout->addWidget(b);
  }
  layout->addWidget(types);
  auto* add = new QPushButton(AddAction->text(), tab);
  add->setObjectName(QStringLiteral("GateAddButton"));
  add->setEnabled(false);
  connect(AddAction, &QAction::changed, add, [this, add] { add->setEnabled(AddAction->isEnabled()); });
  connect(add, &QPushButton::clicked, AddAction, &QAction::trigger);
  layout->addWidget(add, 0, Qt::AlignLeft);
  layout->addStretch(1);
  connect(SetModemAddrButton, &QPushButton::clicked, this, &TSchemeForm::SetModemAddrButtonClick);
  connect(GateTypeRadioGroup, &QButtonGroup::idClicked, this, &TSchemeForm::GateTypeRadioGroupClick);
  return tab;
}

QWidget* TSchemeForm::CreateChannelTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("ChannelTab"));
  auto* layout = new QVBoxLayout(tab);
  layout->addWidget(new QLabel(QStringLiteral("Маршруты введены в версии XX.13g"), tab));
  for (QAction* a : {AddAction, AddRouteAction}) {
    auto* b = new QPushButton(a->text(), tab);
    b->setObjectName(a->objectName() + QStringLiteral("Button"));
    b->setEnabled(false);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    layout->addWidget(b, 0, Qt::AlignLeft);
  }
  layout->addStretch(1);
  return tab;
}

QWidget* TSchemeForm::CreateRouteTab() {
  auto* tab = new QWidget(this);
  tab->setObjectName(QStringLiteral("RouteTab"));
  auto* layout = new QVBoxLayout(tab);
  // The description fills the tab, wrapped; a long one scrolls.
  RouteDescLabel = new QLabel(tab);
  RouteDescLabel->setObjectName(QStringLiteral("RouteDescLabel"));
  RouteDescLabel->setTextFormat(Qt::PlainText);
  RouteDescLabel->setWordWrap(true);
  RouteDescLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  RouteDescLabel->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* scroll = new QScrollArea(tab);
  scroll->setWidgetResizable(true);
  scroll->setWidget(RouteDescLabel);
  layout->addWidget(scroll, 1);
  auto* buttons = new QHBoxLayout;
  for (QAction* a : {EditRouteAction, AddAction, OpenRouteAction, CloseRouteAction}) {
    auto* b = new QPushButton(a->text(), tab);
    // The suffix differs from the channel tab's, because AddAction has a button on both:
    // "AddActionButton" there, "AddActionRouteButton" here.
    b->setObjectName(a->objectName() + QStringLiteral("RouteButton"));
    b->setToolTip(a->toolTip());
    b->setEnabled(false);
    connect(a, &QAction::changed, b, [a, b] { b->setEnabled(a->isEnabled()); });
    connect(b, &QPushButton::clicked, a, &QAction::trigger);
    buttons->addWidget(b);
  }
  // Has no action behind it, unlike its neighbours. ApplyRouteStates looks for the "installed"
  // property on the button itself, so whoever connects a handler also has to set that.
  DebugRouteButton = new QPushButton(QStringLiteral("Отладка"), tab);
  DebugRouteButton->setObjectName(QStringLiteral("DebugRouteButton"));
  DebugRouteButton->setEnabled(false);
  buttons->addWidget(DebugRouteButton);
  layout->addLayout(buttons);
  return tab;
}

// Returns the page for Desc and builds it on the first request: one control per field with its
// signals connected, then a scroll area around it and a place in the tab order. The reference
// stays valid when further pages are added. No adapter's values are loaded here, which is
// FillPage's work.
TSchemeForm::TPageView& TSchemeForm::PageView(const TPageDesc* Desc) {
  for (auto& built : pages_)
    if (built->Desc == Desc) return *built;
  auto view = std::make_unique<TPageView>();
  view->Desc = Desc;
  view->Page = new QWidget(Notebook);
  view->Page->setObjectName(Q(Desc->Name));
  view->Layout = new QFormLayout(view->Page);
  // The group around the notebook keeps the margin; a page of its own would
  // take that height again from its rows.
  view->Layout->setContentsMargins(0, 0, 0, 0);
  // A page whose fields follow the adapter keeps three edit slots.
  std::vector<TPageField> fields = Desc->Fields;
  // The real fields are known only per adapter, so three edits named Param1 to Param3 are made and
  // FillPage assigns fields to them. A fourth field from FieldsFor would have no slot to appear
  // in.
  if (Desc->FieldsFor) {
    fields.clear();
    for (int i = 1; i <= 3; ++i) {
      TPageField f;
      f.Name = "Param" + std::to_string(i);
      f.Kind = TFieldKind::Edit;
      fields.push_back(f);
    }
  }
  QWidget* wideBefore = nullptr;  // the row's box or group a Beside field may join
  for (const TPageField& field : fields) {
    auto control = std::make_unique<TFieldControl>();
    control->Field = field;
    TFieldControl* c = control.get();
    TPageView* v = view.get();
    const QString caption = Q(field.Caption);
    QWidget* widget = nullptr;
    switch (field.Kind) {
      case TFieldKind::Check: {
        auto* box = new QCheckBox(caption, view->Page);
        connect(box, &QCheckBox::clicked, this, [this, v, c] { FieldChanged(*v, *c); });
        widget = box;
        break;
      }
      case TFieldKind::Combo: {
        auto* box = new QComboBox(view->Page);
        // A long item does not widen the page past its group; the list shows it whole.
        box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        box->setMinimumContentsLength(12);
        for (const std::string& item : field.Items) box->addItem(Q(item));
        // Connected after the items are in, because the first item added moves the index from -1
        // to 0 and would report a choice nobody made. The tooltip is updated even during a fill,
        // when FieldChanged returns at once.
        connect(box, &QComboBox::currentIndexChanged, this, [this, v, c, box] {
          if (c->Field.HintFromText) box->setToolTip(box->currentText());
          FieldChanged(*v, *c);
        });
        widget = box;
        break;
      }
      case TFieldKind::Radio: {
        auto* group = new QGroupBox(caption, view->Page);
        // Two columns unless the group says otherwise: a page of several groups keeps its height.
        auto* layout = new QGridLayout(group);
        c->Group = new QButtonGroup(group);
        // At least one column, since the value is a divisor below. With two columns the button
        // with id 3 lands in row 1, column 1.
        const int columns = std::max(1, field.Columns);
        int id = 0;
        for (const std::string& item : field.Items) {
          auto* b = new QRadioButton(Q(item), group);
          layout->addWidget(b, id / columns, id % columns);
          c->Group->addButton(b, id++);
        }
        connect(c->Group, &QButtonGroup::idClicked, this, [this, v, c] { FieldChanged(*v, *c); });
        widget = group;
        break;
      }
      case TFieldKind::Spin:
        // QSpinBox works with int. A field whose limits do not fit, such as an unsigned 32-bit one
        // up to 4294967295, falls through to the wider TRxSpinEdit.
        if (FieldMinimum(field) >= INT_MIN && FieldMaximum(field) <= INT_MAX) {
          auto* spin = new TSpinEdit(view->Page);
          spin->setRange(static_cast<int>(FieldMinimum(field)), static_cast<int>(FieldMaximum(field)));
          spin->SetKeptValues(field.Steps);
          connect(spin, &QSpinBox::valueChanged, this, [this, v, c] { FieldChanged(*v, *c); });
          connect(spin, &QSpinBox::editingFinished, this, [this, v, c] { SpinLeft(*v, *c); });
          widget = spin;
          break;
        }
        [[fallthrough]];
      case TFieldKind::HexSpin:
      case TFieldKind::Int64Spin: {
        auto* spin = new TRxSpinEdit(view->Page);
        spin->SetHex(field.Kind == TFieldKind::HexSpin);
        spin->SetRange(FieldMinimum(field), FieldMaximum(field));
        connect(spin, &TRxSpinEdit::valueChanged, this, [this, v, c] { FieldChanged(*v, *c); });
        connect(spin, &TRxSpinEdit::editingFinished, this, [this, v, c] { SpinLeft(*v, *c); });
        widget = spin;
        break;
      }
      case TFieldKind::Button: {
        auto* button = new QPushButton(caption, view->Page);
        // Copied for the handler, because the field belongs to a list that ends with this method.
        // The adapter is looked up at the moment of the press, as the page is shared by adapters
        // of the same description.
        const std::string name = field.Name;
        connect(button, &QPushButton::clicked, this, [this, name] {
          TOkv33042SeriesAdapter* a = Current();
          if (a && PageButton) PageButton(name, *a);
        });
        widget = button;
        break;
      }
      case TFieldKind::Label: {
        auto* label = new QLabel(caption, view->Page);
        label->setWordWrap(true);
        widget = label;
        break;
      }
      case TFieldKind::Edit: {
        auto* edit = new QLineEdit(view->Page);
        // A MaxLength of 0 means that the description sets no limit.
        if (field.MaxLength > 0) edit->setMaxLength(field.MaxLength);
        c->Keys = new TKeyRule(field.Rule, [this] { if (Beep) Beep(); }, edit);
        edit->installEventFilter(c->Keys);
        // textEdited reports the user's typing and not a text set by code. A field marked OnLeave
        // waits for editingFinished, so a half-typed text is not stored.
        connect(edit, &QLineEdit::textEdited, this, [this, v, c] {
          if (!c->Field.OnLeave) FieldChanged(*v, *c);
        });
        // The check on leaving comes before the storing, but it only shows a message: an OnLeave
        // field is handed to FieldChanged whatever the check said.
        connect(edit, &QLineEdit::editingFinished, this, [this, v, c] {
          FieldLeft(*c);
          if (c->Field.OnLeave) FieldChanged(*v, *c);
        });
        widget = edit;
        break;
      }
    }
    widget->setObjectName(Q(field.Name));
    if (!field.Hint.empty()) widget->setToolTip(Q(field.Hint));
    c->Widget = widget;
    c->Caption = caption;
    c->Hint = Q(field.Hint);
    c->HintFromText = field.HintFromText;
    c->SetRule(FieldMinimum(field), FieldMaximum(field));
    c->SetLength(field.MaxLength);
    // Controls that bring their own caption take the full width of the form, and of these alone
    // two may share a row.
    const bool wide = field.Kind == TFieldKind::Check || field.Kind == TFieldKind::Radio || field.Kind == TFieldKind::Button;
    if (wide && field.Beside && wideBefore != nullptr) {
      auto* row = new QWidget(view->Page);
      auto* pair = new QHBoxLayout(row);
      pair->setContentsMargins(0, 0, 0, 0);
      // Puts the shared row where the earlier box stood. replaceWidget returns the old layout item
      // to the caller, which has to delete it, while the box itself lives on and moves into the
      // row. Both boxes become direct children of the row, and ApplyPageEffects counts on that
      // when it decides whether the row is shown.
      delete view->Layout->replaceWidget(wideBefore, row);
      pair->addWidget(wideBefore, 1);
      pair->addWidget(widget, 1);
      view->SharedRows.push_back(row);
      // The pair is complete: a third field marked Beside starts a row of its own.
      wideBefore = nullptr;
    } else if (wide) {
      view->Layout->addRow(widget);
      wideBefore = widget;
    } else if (field.Kind == TFieldKind::Label) {
      view->Layout->addRow(static_cast<QWidget*>(nullptr), widget);  // under the control before it
    } else {
      c->Label = new QLabel(caption, view->Page);
      // The field's name for screen readers.
      c->Label->setBuddy(widget);
      // Drops the five letters of "Param", so the label of Param2 is named "ParamLabel2".
      if (Desc->FieldsFor) c->Label->setObjectName(QStringLiteral("ParamLabel") + Q(field.Name.substr(5)));
      view->Layout->addRow(c->Label, widget);
    }
    if (!wide) wideBefore = nullptr;
    view->Controls.push_back(std::move(control));
  }
  // A page taller than the group (IUVV, KVR8-2DI) scrolls instead of squeezing its rows.
  auto* scroll = new QScrollArea(Notebook);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(view->Page);
  Notebook->addWidget(scroll);
  // The page is made after the window's last buttons: Tab reaches its fields
  // before them (an order is set between controls that take the focus).
  QWidget* last = previousInFocusChain();
  // Walks backwards from the end of the focus chain, past the two bottom buttons and whatever
  // takes no focus, to the last real control. Arriving back at the window means there is none, and
  // the order is left as it is.
  while (last != this && (last == OKButton || last == SortButton || last->focusPolicy() == Qt::NoFocus))
    last = last->previousInFocusChain();
  if (last != this) {
    setTabOrder(last, SortButton);
    setTabOrder(SortButton, OKButton);
  }
  pages_.push_back(std::move(view));
  return *pages_.back();
}

// ------------------------------------------------------------------ Init and closing

int TSchemeForm::MaxAdapterCount() const {
  // The connected device decides the limit, and without one the constant applies. The same number
  // also serves as the limit for routes.
  if (const TOkv33042LKX* device = context_.CurrentDevice()) return device->Eprom()->GetMaxAdapterCount();
  return kLKXMaxAdapters;
}

// Prepares the window for one image and has to be called before it is shown. Image is kept by
// pointer and written on confirmation, so it must outlive the dialog. Number is the adapter to
// select. If the tree has no such node nothing is selected, and the pages stay hidden.
void TSchemeForm::Init(int Number, TOkv33042LKXEprom& Image) {
  // The time-outs the adapter record keeps, with the time-out setting in force.
  static_cast<TSpinEdit*>(TimeOutSpinEdit)->SetKeptValues(AdapterTimeoutSteps(context_.AppConfig.OldTimeouts));
  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, kSection);
  // Centred on the screen until a placement is stored.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  // Comes after the centring above, so that a stored placement wins over it.
  storage_->RestoreFormPlacement();
  commentWidth_ = static_cast<int>(storage_->ReadInteger("CommentWidth", 80));
  AdapterTreeView1->setColumnWidth(kSchemeCommentColumn, commentWidth_);
  SourceImage = &Image;
  CurrentAdapter = Number;
  WorkImage = std::make_unique<TOkv33042LKXEprom>();
  WorkImage->Assign(Image);
  // The routed adapters as the controller reads them: on their route's channel
  // and coprocessor, without a gateway.
  FollowRoutes(*WorkImage);
  // The state that Edited compares with. It is taken after FollowRoutes, so the adjustments made
  // by that call do not count as the user's edits.
  opened_ = std::make_unique<TOkv33042LKXEprom>();
  opened_->Assign(*WorkImage);
  TreeModel->SetImage(WorkImage.get());
  RebuildTree(Number, SchemeNodeKind::Adapter);
  if (!context_.AppConfig.WithGates) {
    // The controls are cleared for display alone. Without Updating, setValue(0) would run on into
    // ApplyGatewayAddress and take the gateway away from the selected adapter.
    Updating = true;
    UseModemCheckBox->setEnabled(false);
    UseModemCheckBox->setChecked(false);
    ModemAddrSpinEdit->setEnabled(false);
    ModemAddrSpinEdit->setValue(0);
    GatewayTab->setEnabled(false);
    GatesWarningLabel->show();
    ModemAddrLabel->setEnabled(false);
    Updating = false;
  }
}

int TSchemeForm::CommentWidth() const { return AdapterTreeView1->columnWidth(kSchemeCommentColumn); }

// Accepting and rejecting both end here, so placement and column width are kept either way.
// storage_ is null when Init was never called, and then there is nothing to save.
void TSchemeForm::done(int Result) {
  if (storage_) {
    storage_->WriteInteger("CommentWidth", CommentWidth());
    storage_->SaveFormPlacement();
  }
  QDialog::done(Result);
}

// Compares the contents of two images instead of keeping a flag, so an edit that was taken back by
// hand no longer counts. False before Init.
bool TSchemeForm::Edited() const { return WorkImage && opened_ && !SameDevices(*opened_, *WorkImage); }

// The routes are placed while the data is still in the working copy, so the caller's image
// receives the final layout in a single assignment. The list's base address comes from the
// connected device, or from the constant when there is none.
void TSchemeForm::OKButtonClick() {
  const TOkv33042LKX* device = context_.CurrentDevice();
  PlaceRoutesBehindList(*WorkImage, device ? device->AdapterBaseAddr() : kLKXAdapterListAddress);
  SourceImage->Assign(*WorkImage);
  accept();
}

// ------------------------------------------------------------------ tree

std::vector<TSchemeNode*> TSchemeForm::SelectedNodes() const {
  // Straight from the selection's ranges (whole rows): asking the selection
  // model for its rows costs far more with a thousand separate ranges.
  std::vector<TSchemeNode*> nodes;
  // Ranges may overlap, and a node must not come out twice: the callers count the result and move
  // nodes by it.
  std::unordered_set<const TSchemeNode*> seen;
  for (const QItemSelectionRange& range : AdapterTreeView1->selectionModel()->selection()) {
    // Only ranges that begin at the first column count, so a row split into several column ranges
    // is taken once. The result follows the order of the ranges, not that of the tree, and callers
    // that use front() get the first of those.
    if (range.left() != 0) continue;
    for (int row = range.top(); row <= range.bottom(); ++row)
      if (TSchemeNode* node = TreeModel->Node(TreeModel->index(row, 0, range.parent())); node && seen.insert(node).second)
        nodes.push_back(node);
  }
  return nodes;
}

TSchemeNode* TSchemeForm::FocusedNode() const { return TreeModel->Node(AdapterTreeView1->currentIndex()); }

// Replaces the whole selection with the given rows. It is applied in one step, so the selection
// handler fills the page once and not once for each node. With Focus null the focus stays where it
// is.
void TSchemeForm::SelectNodes(const std::vector<const TSchemeNode*>& Nodes, const TSchemeNode* Focus) {
  QItemSelection selection;
  for (const TSchemeNode* node : Nodes) {
    const QModelIndex first = TreeModel->IndexOf(node, 0);
    selection.select(first, TreeModel->IndexOf(node, kSchemeTreeColumns - 1));
  }
  QItemSelectionModel* model = AdapterTreeView1->selectionModel();
  // Moving the focus alone changes no selection, so it runs no selection handler.
  if (Focus) model->setCurrentIndex(TreeModel->IndexOf(Focus), QItemSelectionModel::NoUpdate);
  model->select(selection, QItemSelectionModel::ClearAndSelect);
  if (selection.isEmpty()) AdapterTreeView1Change();  // an empty selection changes nothing the model reports
}

// Works in two ways. With -1 it keeps the selection across the rebuild and falls back to the first
// root when none of the old nodes is found. With another Index it selects the single node of that
// kind and index, or nothing if it does not exist.
void TSchemeForm::RebuildTree(int Index, SchemeNodeKind Kind) {
  if (Index == -1) {
    SavedSelection.clear();
    // Kind and index are saved instead of the pointers, because the nodes are looked up afresh
    // after Rebuild.
    for (const TSchemeNode* node : SelectedNodes()) SavedSelection.push_back(node->Data);
  }
  AdapterTreeView1->setUpdatesEnabled(false);
  TreeModel->Rebuild();
  AdapterTreeView1->expandAll();
  AdapterTreeView1->setUpdatesEnabled(true);
  std::vector<const TSchemeNode*> select;
  const TSchemeNode* focus = nullptr;
  if (Index == -1) {
    for (const SchemeNodeData& data : SavedSelection)
      if (const TSchemeNode* node = tree_.Find(data)) select.push_back(node);
    // Sorted by address merely so that unique can drop a node that two saved entries both led to.
    // The resulting order says nothing about positions in the tree.
    std::sort(select.begin(), select.end());
    select.erase(std::unique(select.begin(), select.end()), select.end());
    if (select.empty() && !tree_.Roots().empty()) select.push_back(tree_.Roots().front().get());
    if (!select.empty()) focus = select.front();
  } else if (const TSchemeNode* node = tree_.Find({Kind, Index})) {
    select.push_back(node);
    focus = node;
  }
  SelectNodes(select, focus);
  if (focus) AdapterTreeView1->scrollTo(TreeModel->IndexOf(focus));
  ApplyActionStates();
}

// Rebuilds from the event loop instead of at once. Callers are in the middle of a drop or of
// filling a page, where the nodes in use must not be replaced under them.
void TSchemeForm::PostRebuildTree(int Index, SchemeNodeKind Kind) {
  QMetaObject::invokeMethod(
      this, [this, Index, Kind] { WMRebuildTree(Index, static_cast<int>(Kind)); }, Qt::QueuedConnection);
}

void TSchemeForm::WMRebuildTree(int WParam, int LParam) { RebuildTree(WParam, static_cast<SchemeNodeKind>(LParam)); }

void TSchemeForm::ApplyActionStates() {
  // The adapter and route operations come with their own steps: until a
  // handler is connected to an action it stays disabled.
  const auto hasHandler = [](QAction* a) { return a->property("installed").toBool(); };
  // Before Init there is no image: the count is then 0, and deleting and copying stay off.
  const int count = static_cast<int>(WorkImage ? WorkImage->Adapters.size() : 0);
  const bool room = count < MaxAdapterCount();
  const bool routes = WorkImage && WorkImage->Routes && WorkImage->Routes->Count() > 0;
  // The same action deletes routes, so a list without adapters still allows it as long as there is
  // a route.
  DelAction->setEnabled(hasHandler(DelAction) && (count > 0 || routes));
  AddAction->setEnabled(hasHandler(AddAction) && room);
  CopyAction->setEnabled(hasHandler(CopyAction) && count > 0 && room);
  // Comes last because it refines the states of adding and deleting by what is selected.
  ApplyRouteStates();
}

// Gives an action its operation and lets it become enabled. The mark is set before the states are
// computed, as they depend on it. Call it once per action: a second call adds another handler, and
// both would run.
void TSchemeForm::InstallAction(QAction* Action, std::function<void()> Handler) {
  Action->setProperty("installed", true);
  connect(Action, &QAction::triggered, this, [Handler = std::move(Handler)] { Handler(); });
  ApplyActionStates();
}

// Channels, gateways and routes in the selection are passed over. The numbers are sorted, so
// front() is the lowest one, whose values ShowMultipleSelection puts on the page.
void TSchemeForm::CollectSelectedAdapters() {
  SelectedAdapters.clear();
  for (const TSchemeNode* node : SelectedNodes())
    if (node->Is(SchemeNodeKind::Adapter)) SelectedAdapters.push_back(node->Data.Index);
  std::sort(SelectedAdapters.begin(), SelectedAdapters.end());
}

// The adapter whose values the page shows, or null before Init and where the number leads to no
// series adapter. Callers have to test the result.
TOkv33042SeriesAdapter* TSchemeForm::Current() const {
  return WorkImage ? WorkImage->GetSeriesAdapter(CurrentAdapter) : nullptr;
}

// The targets of a setting that applies to the whole selection. Numbers without a series adapter
// are left out. The image is not tested for null, which holds because SelectedAdapters is empty
// until a tree has been built.
std::vector<TOkv33042SeriesAdapter*> TSchemeForm::Selection() const {
  std::vector<TOkv33042SeriesAdapter*> list;
  for (int n : SelectedAdapters)
    if (TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(n)) list.push_back(a);
  return list;
}

void TSchemeForm::RepaintCurrentNode() {
  // The focused node and the shown adapter can differ when several nodes are selected, so both
  // rows are refreshed.
  TreeModel->Refresh(FocusedNode());
  TreeModel->Refresh(tree_.AdapterNode(CurrentAdapter));
}

void TSchemeForm::SetTabShown(QWidget* Tab, bool Shown) { PageControl->setTabVisible(PageControl->indexOf(Tab), Shown); }

void TSchemeForm::ActivateTab(QWidget* Tab) {
  // The former state is restored instead of false: within AdapterTreeView1Change the suspension
  // has to last beyond this call, or PageControlChange would change the selection while it is
  // being handled.
  const bool suspended = tabChangeSuspended_;
  tabChangeSuspended_ = true;
  SetTabShown(Tab, true);
  PageControl->setCurrentWidget(Tab);
  tabChangeSuspended_ = suspended;
}

// Brings the pages in line with the selection. A single node gets the tab of its kind, several
// nodes share the adapter page, and an empty selection hides the pages. The list of selected
// adapters is emptied first, so after an empty selection the link handlers that write to the
// selection find no target.
void TSchemeForm::AdapterTreeView1Change() {
  SelectedAdapters.clear();
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  if (nodes.empty()) {
    PageControl->hide();
    return;
  }
  PageControl->show();
  // Hiding a tab can make another one current. Without the suspension PageControlChange would take
  // that for a click by the user and select a different node.
  tabChangeSuspended_ = true;
  CurrDataButton->setEnabled(nodes.size() == 1 && PortOpen());
  ParametersButton->setEnabled(false);
  ReadCurrPopupTag = -1;
  CollectSelectedAdapters();
  // Both are hidden first and shown again by the branch that needs them, so no tab is left over
  // from the previous node.
  SetTabShown(GatewayTab, false);
  SetTabShown(RouteTab, false);
  const bool room = static_cast<int>(WorkImage->Adapters.size()) < MaxAdapterCount();
  if (nodes.size() == 1) {
    const TSchemeNode& node = *nodes.front();
    switch (node.Data.Kind) {
      case SchemeNodeKind::Channel:
        ActivateTab(ChannelTab);
        DelAction->setEnabled(false);
        CopyAction->setEnabled(false);
        SetTabShown(AdapterTab, false);
        break;
      case SchemeNodeKind::Gateway:
        ShowGatewayPage(node);
        break;
      case SchemeNodeKind::Adapter:
        SetTabShown(AdapterTab, true);
        ActivateTab(AdapterTab);
        ApplyActionStates();
        (void)room;
        ParametersButton->setEnabled(true);
        ReadCurrPopupTag = node.Data.Index;
        FillAdapterPage(node.Data.Index);
        break;
      case SchemeNodeKind::Route:
        ShowRouteDescription(node.Data.Index);
        ActivateTab(RouteTab);
        break;
      case SchemeNodeKind::None:
        break;
    }
  } else {
    ShowMultipleSelection();
  }
  tabChangeSuspended_ = false;
  ApplyRouteStates();
}

void TSchemeForm::ShowGatewayPage(const TSchemeNode& Node) {
  ActivateTab(GatewayTab);
  Quiet(GateAddrSpinEdit, [&] { GateAddrSpinEdit->setValue(Node.Data.Index); });
  // The type is kept in the adapters behind the gateway, so the first of them is asked.
  // GateTypeRadioGroupClick writes it to all children, which keeps them alike.
  int type = 0;
  for (const auto& child : Node.Children)
    if (const TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(child->Data.Index)) {
      type = a->GateType;
      break;
    }
  // The page shows the stored type, so setting the button must not be reported as a change.
  if (QAbstractButton* b = GateTypeRadioGroup->button(type)) Quiet(b, [&] { b->setChecked(true); });
  DelAction->setEnabled(false);
  CopyAction->setEnabled(false);
  SetTabShown(AdapterTab, true);
}

// Fills the page from the lowest-numbered adapter and then takes away what cannot be set for the
// whole group. Controls are only ever switched off here: each keeps its state from the fill unless
// the comparison forbids it.
void TSchemeForm::ShowMultipleSelection() {
  if (SelectedAdapters.empty()) {
    SetTabShown(AdapterTab, false);
    return;
  }
  SetTabShown(AdapterTab, true);
  ActivateTab(AdapterTab);
  FillAdapterPage(SelectedAdapters.front());
  const TMultipleSelectionState s = CompareSelection(*WorkImage, SelectedAdapters, context_.AppConfig.WithGates);
  const int firstType = WorkImage->GetAdapter(SelectedAdapters.front())->TypeCode();
  // The database parameters are offered only when the selected adapters share one type code.
  ParametersButton->setEnabled(std::all_of(SelectedAdapters.begin(), SelectedAdapters.end(),
                                           [&](int n) { return WorkImage->GetAdapter(n)->TypeCode() == firstType; }));
  UseModemCheckBox->setEnabled(UseModemCheckBox->isEnabled() && s.UseGateway);
  ModemAddrSpinEdit->setEnabled(ModemAddrSpinEdit->isEnabled() && s.GatewayAddress);
  TimeOutSpinEdit->setEnabled(TimeOutSpinEdit->isEnabled() && s.Timeout);
  IntSpinEdit->setEnabled(IntSpinEdit->isEnabled() && s.Retries);
  ProtocolComboBox->setEnabled(ProtocolComboBox->isEnabled() && s.FrameFormat);
  SpeedComboBox->setEnabled(SpeedComboBox->isEnabled() && s.Speed);
  ChannelComboBox->setEnabled(ChannelComboBox->isEnabled() && s.Channel);
  InterfTypeComboBox->setEnabled(InterfTypeComboBox->isEnabled() && s.Interface);
  // The address belongs to one device, and its handler writes to the shown adapter alone.
  NetAddrSpinEdit->setEnabled(false);
  AutoCorrCheckBox->setEnabled(AutoCorrCheckBox->isEnabled() && s.ClockSync);
  DeviceGroup->setVisible(s.DevicePageVisible);
  // Remembered, because later page effects enable controls anew and would free these fields. It
  // has to follow FillAdapterPage, which clears the list.
  identityLocked_ = s.IdentityFields;
  for (const std::string& name : s.IdentityFields)
    if (QWidget* w = FieldWidget(name)) w->setEnabled(false);
}

void TSchemeForm::AdapterTreeView1DragDrop(const TSchemeNode& Target) {
  // No destination means that the target takes no nodes, and the drop ends without a message.
  const auto to = DropDestination(Target, *WorkImage);
  if (!to) return;
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  // A gateway the record cannot keep would show in the tree and be cut when
  // written: such a drop moves nothing.
  for (const TSchemeNode* node : nodes)
    if (const TGatewayPlace bad = UnstorableGateway(*WorkImage, *node, *to); bad.Gateway != 0) {
      RefuseGateway(bad.Gateway, bad.Channel);
      return;
    }
  for (const TSchemeNode* node : nodes) MoveNode(*WorkImage, *node, *to);
  // The view is still handling the drop at this point, so the rebuild is posted. It keeps the
  // selection, and the moved nodes are selected again in their new places.
  PostRebuildTree(-1, SchemeNodeKind::Adapter);
}

void TSchemeForm::RefuseGateway(int Gateway, int Channel) {
  UserInterface().MessageBox(GatewayRangeText(Gateway, Channel), "Ошибка", mb::Ok | mb::IconError);
}

// Stops at the first adapter whose channel cannot keep the address, shows one message and returns
// false. Adapters on a route are not tested. Callers ask before they write, so a refusal leaves
// every adapter unchanged.
bool TSchemeForm::GatewayFits(const std::vector<TOkv33042SeriesAdapter*>& Adapters, int Gateway) {
  for (const TOkv33042SeriesAdapter* a : Adapters)
    if (a->Route < 0 && Gateway > MaxGatewayAddress(a->Channel)) {
      RefuseGateway(Gateway, a->Channel);
      return false;
    }
  return true;
}

// On an adapter the comment column opens the comment and the other columns press the parameters
// button, if it is enabled. On a route the edit action is triggered, which does nothing while
// disabled.
void TSchemeForm::AdapterTreeView1DblClick(const QModelIndex& Index) {
  const TSchemeNode* node = TreeModel->Node(Index);
  if (!node) return;
  if (node->Is(SchemeNodeKind::Adapter) && Index.column() == kSchemeCommentColumn) {
    QString text = Q(WorkImage->GetAdapterComment(node->Data.Index));
    if (AskComment && AskComment(text)) {
      WorkImage->SetAdapterComment(node->Data.Index, S(text));
      TreeModel->Refresh(node);
    }
    return;
  }
  if (node->Is(SchemeNodeKind::Adapter) && ParametersButton->isEnabled()) ParametersButton->click();
  if (node->Is(SchemeNodeKind::Route)) EditRouteAction->trigger();
}

// Works from the focused node and changes no selection unless that is an adapter. Selected nodes
// of other kinds are kept, and the selected adapters are replaced by all those with the focused
// one's type code.
void TSchemeForm::SelectSameTypeItemClick() {
  AdapterTreeView1->setUpdatesEnabled(false);
  AdapterTreeView1->expandAll();
  const TSchemeNode* focus = FocusedNode();
  if (focus && focus->Is(SchemeNodeKind::Adapter)) {
    const int type = WorkImage->GetAdapter(focus->Data.Index)->TypeCode();
    std::vector<const TSchemeNode*> select;
    for (const TSchemeNode* node : SelectedNodes())
      if (!node->Is(SchemeNodeKind::Adapter)) select.push_back(node);
    for (const TSchemeNode* node : tree_.AllNodes())
      if (node->Is(SchemeNodeKind::Adapter))
        if (const TCustomAdapter* a = WorkImage->GetAdapter(node->Data.Index); a && a->TypeCode() == type)
          select.push_back(node);
    SelectNodes(select, nullptr);
  }
  AdapterTreeView1->setUpdatesEnabled(true);
}

// The counterpart of AdapterTreeView1Change: a tab clicked by the user moves the selection to a
// node that fits the tab. Selecting that node runs the selection handler, which then fills the
// page.
void TSchemeForm::PageControlChange(int) {
  if (tabChangeSuspended_) return;
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  if (nodes.empty()) return;
  TSchemeNode* first = nodes.front();
  QWidget* tab = PageControl->currentWidget();
  const auto selectOne = [this](const TSchemeNode* node) { SelectNodes({node}, node); };
  if (tab == AdapterTab) {
    if (first->Is(SchemeNodeKind::Channel)) {
      // A channel without children has nothing to show on this tab, so the channel tab comes back.
      if (first->Children.empty()) {
        ActivateTab(ChannelTab);
        return;
      }
      const TSchemeNode* child = first->Children.front().get();
      // The first child may be a gateway or a route, which has no settings of an adapter. Going
      // one level down reaches the first adapter behind it.
      if ((child->Is(SchemeNodeKind::Gateway) || child->Is(SchemeNodeKind::Route)) && !child->Children.empty())
        child = child->Children.front().get();
      selectOne(child);
    } else if (first->Is(SchemeNodeKind::Gateway) && !first->Children.empty()) {
      selectOne(first->Children.front().get());
    }
    ApplyActionStates();
  } else if (tab == GatewayTab) {
    if (first->Is(SchemeNodeKind::Channel)) {
      if (first->Children.empty()) {
        ActivateTab(ChannelTab);
        return;
      }
      selectOne(first->Children.front().get());
    } else if (first->Is(SchemeNodeKind::Adapter) && first->Parent) {
      selectOne(first->Parent);
    }
    // Set after the node is selected, because the selection handler computes these states too and
    // would overwrite them.
    DelAction->setEnabled(false);
    CopyAction->setEnabled(false);
  } else if (tab == ChannelTab) {
    // Climbs from any depth to the root above the node, which is the channel.
    const TSchemeNode* channel = first;
    while (channel->Parent) channel = channel->Parent;
    selectOne(channel);
    DelAction->setEnabled(false);
    CopyAction->setEnabled(false);
  }
}

// ------------------------------------------------------------------ the adapter page

QWidget* TSchemeForm::PageWidget(const std::string& Name) const {
  // Null also for a page that exists but has not been built, as pages are made on first use.
  for (const auto& view : pages_)
    if (view->Desc->Name == Name) return view->Page;
  return nullptr;
}

QWidget* TSchemeForm::FieldWidget(const std::string& Name) const {
  // Searches the shown page alone, so the same field name on two pages causes no confusion. Null
  // before the first page is shown.
  if (!shownPage_) return nullptr;
  for (const auto& c : shownPage_->Controls)
    if (c->Field.Name == Name) return c->Widget;
  return nullptr;
}

std::string TSchemeForm::CurrentPageName() const { return shownPage_ ? shownPage_->Desc->Name : std::string(); }

// Loads the link controls from a prepared state. The caller has to keep Updating set, or the
// values would be stored back through the handlers. Limits are set before the values they apply
// to, and the Disabled bits come last because they overrule what was enabled before them.
void TSchemeForm::ApplyCommonState(const TCommonGroupState& s) {
  using namespace common_control;
  TimeOutSpinEdit->setValue(s.TimeoutMs);
  IntSpinEdit->setValue(s.Retries);
  SpeedComboBox->setCurrentIndex(s.Speed);
  netAddrHold_->SetRule(0, s.NetAddrMax);
  netAddrHold_->ShowStored(s.NetAddr);
  formatHold_->ShowStored(s.FrameFormat);
  if (s.GatewayLoaded) {
    Quiet(ModemAddrSpinEdit, [&] {
      // UseModemCheckBoxClick leaves the minimum at 1 while a gateway is in use. Without this
      // reset, an adapter with address 0 would be shown with 1.
      ModemAddrSpinEdit->setMinimum(0);
      ModemAddrSpinEdit->setValue(s.GatewayAddress);
    });
    ModemAddrSpinEdit->setEnabled(s.GatewayEnabled);
  }
  CoprocLabel->setEnabled(s.CoprocEnabled);
  CoprocCB->setEnabled(s.CoprocEnabled);
  coprocHold_->ShowStored(s.Coproc);
  UseModemCheckBox->setChecked(s.UseGatewayChecked);
  UseModemCheckBox->setEnabled(s.UseGatewayEnabled);
  AutoCorrCheckBox->setEnabled(s.ClockSyncEnabled);
  AutoCorrCheckBox->setChecked(s.ClockSyncChecked);
  BaseDepthLabel->setEnabled(s.DepthEnabled);
  BaseDepthSpinEdit->setEnabled(s.DepthEnabled);
  depthHold_->SetRule(s.DepthMin, 65535);
  depthHold_->ShowStored(s.Depth);
  Quiet(InterfTypeComboBox, [&] { InterfTypeComboBox->setCurrentIndex(s.Interface); });
  InterfTypeComboBox->setEnabled(true);
  RadioContrCB->setEnabled(s.RmcEnabled);
  RadioModemContrSE->setEnabled(s.RmcEnabled);
  RadioContrCB->setChecked(s.RmcChecked);
  RadioModemContrSE->setValue(s.RmcNumber);
  // From here on controls are only switched off. The address, speed, format, channel, retry and
  // time-out controls are never enabled in this method: FillAdapterPage does that before calling
  // it.
  if (s.Disabled & NetAddr) NetAddrSpinEdit->setEnabled(false);
  if (s.Disabled & FrameFormat) ProtocolComboBox->setEnabled(false);
  if (s.Disabled & Speed) SpeedComboBox->setEnabled(false);
  if (s.Disabled & Channel) ChannelComboBox->setEnabled(false);
  if (s.Disabled & UseGateway) UseModemCheckBox->setEnabled(false);
  if (s.Disabled & GatewayAddress) ModemAddrSpinEdit->setEnabled(false);
  if (s.Disabled & Interface) InterfTypeComboBox->setEnabled(false);
  if (s.Disabled & RadioModemController) {
    RadioContrCB->setEnabled(false);
    RadioModemContrSE->setEnabled(false);
  }
  if (s.Disabled & Retries) IntSpinEdit->setEnabled(false);
  if (s.Disabled & Timeout) TimeOutSpinEdit->setEnabled(false);
}

// Clears what the previous adapter left behind, including disabled controls. It runs with Updating
// set, so the reset values reach no adapter.
void TSchemeForm::ResetPage(TPageView& View) {
  for (auto& c : View.Controls) {
    c->Show(c->Field.Reset);
    c->Widget->setEnabled(true);
  }
}

// Loads one adapter's values into its page. A dynamic page assigns the adapter's fields to its
// slots and is done. Other pages apply their layout, show the values and apply the layout a second
// time. The caller holds Updating, which keeps the loading from storing anything.
void TSchemeForm::FillPage(TPageView& View, TOkv33042SeriesAdapter& Adapter) {
  ResetPage(View);
  if (View.Desc->FieldsFor) {
    const std::vector<TPageField> fields = View.Desc->FieldsFor(Adapter);
    for (size_t i = 0; i < View.Controls.size(); ++i) {
      TFieldControl& c = *View.Controls[i];
      // With two fields the first two slots are shown and the third is hidden and marked unused.
      // FieldChanged, SpinLeft and FieldLeft ignore unused slots.
      c.Used = i < fields.size();
      c.Widget->setVisible(c.Used);
      if (c.Label) c.Label->setVisible(c.Used);
      if (!c.Used) continue;
      c.Field = fields[i];
      // The slot keeps its fixed name, so FieldWidget finds it whatever field it stands for at the
      // moment.
      c.Field.Name = "Param" + std::to_string(i + 1);
      if (c.Label) c.Label->setText(Q(c.Field.Caption));
      c.SetLength(c.Field.MaxLength);
      if (c.Keys) c.Keys->rule_ = c.Field.Rule;
      if (c.Field.Get) c.ShowStored(c.Field.Get(Adapter));
    }
    return;
  }
  // The adapter's ranges and number formats first, so no value shows clamped
  // or formatted by the previous adapter's; then again for what the values decide.
  const TPageEffects layout = View.Desc->Layout ? View.Desc->Layout(Adapter) : TPageEffects{};
  if (View.Desc->Layout) ApplyPageEffects(View, layout);
  for (auto& c : View.Controls)
    if (c->Field.Get) c->ShowStored(c->Field.Get(Adapter));
  if (View.Desc->Layout) ApplyPageEffects(View, layout);
  UpdateClockSyncFields();
}

// Carries out what a page's Layout or a field's After asks for. On a page with a Layout,
// visibility, ranges and lengths that E does not mention go back to the description. On other
// pages just what E names is changed. Values come last, since each one runs FieldChanged, which
// can lead back into this method.
void TSchemeForm::ApplyPageEffects(TPageView& View, const TPageEffects& E) {
  const auto named = [](const std::vector<std::string>& Names, const std::string& Name) {
    return std::find(Names.begin(), Names.end(), Name) != Names.end();
  };
  if (View.Desc->Layout)
    for (auto& c : View.Controls) {
      const bool shown = !named(E.Hidden, c->Field.Name);
      c->Widget->setVisible(shown);
      if (c->Label) c->Label->setVisible(shown);
      // The fields that identify one device stay disabled while several are selected.
      c->Widget->setEnabled(shown && !named(E.Disabled, c->Field.Name) && !named(identityLocked_, c->Field.Name));
    }
  for (QWidget* row : View.SharedRows) {
    // isHidden is asked instead of isVisible because the page may not be on screen yet, and then
    // none of its children counts as visible.
    const QList<QWidget*> pair = row->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    row->setVisible(std::any_of(pair.begin(), pair.end(), [](const QWidget* w) { return !w->isHidden(); }));
  }
  for (const auto& [name, items] : E.Items)
    for (auto& c : View.Controls) {
      if (c->Field.Name != name) continue;
      if (auto* box = qobject_cast<QComboBox*>(c->Widget)) {
        // A list whose length follows the adapter is filled anew; choosing in it stores nothing.
        bool renamed = false;
        if (box->count() != static_cast<int>(items.size())) {
          renamed = true;
          const QSignalBlocker quiet(box);
          // The old position is kept if the new list is long enough: position 4 in a list of three
          // items becomes 2, and an empty list gives -1.
          const int index = box->currentIndex();
          box->clear();
          for (const std::string& item : items) box->addItem(Q(item));
          box->setCurrentIndex(std::min(index, box->count() - 1));
        }
        for (int i = 0; i < box->count() && i < static_cast<int>(items.size()); ++i)
          if (box->itemText(i) != Q(items[static_cast<size_t>(i)])) {
            box->setItemText(i, Q(items[static_cast<size_t>(i)]));
            renamed = true;
          }
        // A list built from the image (no items of its own) shows its stored value again.
        if (renamed && c->Field.Items.empty())
          if (TOkv33042SeriesAdapter* a = Current(); a && c->Field.Get) c->ShowStored(c->Field.Get(*a));
        if (c->Field.HintFromText) box->setToolTip(box->currentText());
      }
      if (c->Group)
        for (int i = 0; i < static_cast<int>(items.size()); ++i)
          if (QAbstractButton* b = c->Group->button(i)) b->setText(Q(items[static_cast<size_t>(i)]));
    }
  for (auto& c : View.Controls) {
    // A range the adapter does not narrow is the description's.
    std::pair<int64_t, int64_t> range{FieldMinimum(c->Field), FieldMaximum(c->Field)};
    bool narrowed = false;
    for (const auto& [name, r] : E.Ranges)
      if (name == c->Field.Name) range = r, narrowed = true;
    // Without a Layout a range set earlier stays in force until another effect changes it.
    if (!narrowed && !View.Desc->Layout) continue;
    c->SetRule(range.first, range.second);
  }
  for (const auto& [name, caption] : E.Captions)
    for (auto& c : View.Controls)
      if (c->Field.Name == name) {
        if (c->Label) c->Label->setText(Q(caption));
        else if (auto* b = qobject_cast<QAbstractButton*>(c->Widget)) b->setText(Q(caption));
        else if (auto* l = qobject_cast<QLabel*>(c->Widget)) l->setText(Q(caption));
      }
  for (auto& c : View.Controls) {
    auto* edit = qobject_cast<QLineEdit*>(c->Widget);
    if (!edit || !View.Desc->Layout) continue;
    // A length the adapter does not set is the description's.
    int length = c->Field.MaxLength;
    for (const auto& [name, n] : E.Lengths)
      if (name == c->Field.Name) length = n;
    c->SetLength(length);
  }
  // Switched just where the format differs, and quietly, since a change of notation is not a
  // change of value.
  for (const auto& format : E.HexFormat)
    for (auto& c : View.Controls)
      if (auto* spin = qobject_cast<TRxSpinEdit*>(c->Widget); spin && c->Field.Name == format.first && spin->Hex() != format.second)
        Quiet(spin, [&] { spin->SetHex(format.second); });
  // For display alone: signals are blocked and FieldChanged is not called, so the adapter keeps
  // what it has. Values further down are both shown and stored.
  for (const auto& [name, value] : E.Shown)
    for (auto& c : View.Controls)
      if (c->Field.Name == name) {
        const QSignalBlocker quiet(c->Widget);
        c->Show(value);
        if (auto* box = qobject_cast<QComboBox*>(c->Widget); box && c->Field.HintFromText) box->setToolTip(box->currentText());
      }
  // Negative numbers in these members mean that E makes no demand. The limit is set before the
  // address, so the new address is judged by the new limit.
  if (E.NetAddrMax >= 0) netAddrHold_->SetRule(0, E.NetAddrMax);
  if (E.NetAddrEnabled >= 0) NetAddrSpinEdit->setEnabled(E.NetAddrEnabled != 0);
  // Outside a fill these run the common edits' own handlers, which store them.
  if (E.NetAddr >= 0) {
    // Worked out before Show overwrites the edit. The handler is then called directly, and called
    // only for a real change.
    const bool changed = NetAddrSpinEdit->value() != E.NetAddr;
    netAddrHold_->Show(E.NetAddr);
    if (changed) NetAddrSpinEditChange();
  }
  if (E.Depth >= 0) {
    const bool changed = BaseDepthSpinEdit->value() != E.Depth;
    depthHold_->Show(E.Depth);
    if (changed) BaseDepthSpinEditChange();
  }
  // Handled as if the user had entered them: shown, then passed to FieldChanged with its checks
  // and its targets. During a fill that call returns at once because of Updating.
  for (const auto& [name, value] : E.Values)
    for (auto& c : View.Controls)
      if (c->Field.Name == name) {
        c->Show(value);
        FieldChanged(View, *c);
      }
}

// Fields tied to the clock check box are usable while it is checked. It is called after a fill and
// after each click on the box.
void TSchemeForm::UpdateClockSyncFields() {
  if (!shownPage_) return;
  for (auto& c : shownPage_->Controls)
    if (c->Field.FollowsClockSync) c->Widget->setEnabled(AutoCorrCheckBox->isChecked());
}

// Shows one adapter on the page: link settings first, then the settings page for its class, then
// channel and driver. Updating is held throughout, so nothing loaded is taken for input. A number
// without a series adapter hides the three groups.
void TSchemeForm::FillAdapterPage(int Number) {
  Updating = true;
  identityLocked_.clear();
  CurrentAdapter = Number;
  DeviceGroup->show();
  // ApplyCommonState can only disable these six, so without this step they would stay off after an
  // adapter that had them disabled.
  for (QWidget* w : std::initializer_list<QWidget*>{ChannelComboBox, SpeedComboBox, ProtocolComboBox, NetAddrSpinEdit,
                                                    IntSpinEdit, TimeOutSpinEdit})
    w->setEnabled(true);
  TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(Number);
  TCommonGroupState state;
  if (a) {
    // Kept because loading can change the adapter's channel through the page's own rule. The tree
    // then has to move the node, and the rebuild is posted since this method may itself be running
    // from a selection change.
    const uint8_t channel = a->Channel;
    state = LoadCommonGroup(*a, Number, MaxAdapterCount(), context_.AppConfig, PageChangeFor(*a));
    // A page that puts its adapter on another channel moves its node too.
    if (a->Channel != channel) PostRebuildTree(-1, SchemeNodeKind::Adapter);
    ApplyPageFillerWrites(*a);
    ApplyCommonState(state);
    if (const TPageDesc* page = PageForAdapter(*a)) {
      TPageView& view = PageView(page);
      // Set before the fill, because the clock fields updated at its end are looked up through
      // shownPage_.
      shownPage_ = &view;
      // The stack holds the scroll area and not the page: the page's parent is the viewport, and
      // the viewport's parent is the scroll area.
      Notebook->setCurrentWidget(view.Page->parentWidget()->parentWidget());
      FillPage(view, *a);
    } else if (shownPage_) {
      // The notebook keeps its page, but shows no other adapter's values.
      ResetPage(*shownPage_);
      for (auto& c : shownPage_->Controls) c->Widget->setEnabled(false);
    }
    channelHold_->ShowStored(state.ChannelItem, QString::number(a->Channel));
    SelectTypeInList(a->TypeCode());
  }
  Updating = false;
  LinkGroup->setVisible(a != nullptr);
  DeviceGroup->setVisible(a != nullptr);
  DriverGroup->setVisible(a != nullptr);
  if (a) {
    // Changing type or channel needs a hook from outside. Without one the lists show the value but
    // cannot be used.
    TypeComboBox->setEnabled(state.TypeEnabled && OnTypeChange != nullptr);
    if (ChannelComboBox->isEnabled()) ChannelComboBox->setEnabled(state.TypeEnabled && OnChannelChange != nullptr);
    SetTabShown(GatewayTab, state.GatewayTabVisible);
  }
}

// Stores a change made by the user, first checking it, then writing it to the adapters concerned
// and finally bringing the rest of the page up to date. It does nothing during a fill, for an
// unused slot, for a field without a setter, or when the control holds no value to take.
void TSchemeForm::FieldChanged(TPageView& View, TFieldControl& Control) {
  if (Updating || !Control.Used || !Control.Field.Set) return;
  if (!Control.TakeUsersValue()) return;
  const TFieldValue value = Control.Value();
  if (Control.Field.Validate && Current()) {
    // A message means refusal: it is shown, nothing is stored, and the control keeps what was
    // entered.
    const std::string message = Control.Field.Validate(*Current(), value);
    if (!message.empty()) {
      UserInterface().MessageBox(message, "Ошибка", mb::Ok | mb::IconError);
      return;
    }
  }
  std::vector<TOkv33042SeriesAdapter*> targets;
  // Fields for the whole selection go to each selected adapter, the others to the shown one alone.
  if (Control.Field.Target == TFieldTarget::AllSelected)
    targets = Selection();
  else if (TOkv33042SeriesAdapter* a = Current())
    targets.push_back(a);
  bool refused = false;
  for (TOkv33042SeriesAdapter* a : targets) {
    if (PageForAdapter(*a) != View.Desc) continue;  // another class: its setter is not for it
    // One adapter's refusal does not stop the rest, and however many refuse, there is a single
    // beep at the end.
    if (!Control.Field.Set(*a, value)) refused = true;
  }
  if (refused && Beep) Beep();
  if (TOkv33042SeriesAdapter* a = Current(); a && PageForAdapter(*a) == View.Desc) {
    // The field's own consequences come first, then the stored values are shown again, and the
    // Layout is computed last from the adapter as it now stands.
    if (Control.Field.After) ApplyPageEffects(View, Control.Field.After(*a, value));
    // A field that is only shown, or a box or list whose bytes the change
    // may have rewritten, shows what is stored now. Spin edits and edits are
    // left alone: the user may still be typing into one.
    for (auto& c : View.Controls) {
      if (!c->Used || !c->Field.Get || c.get() == &Control) continue;
      const TFieldKind kind = c->Field.Kind;
      if (c->Field.Set && kind != TFieldKind::Check && kind != TFieldKind::Radio && kind != TFieldKind::Combo) continue;
      c->ShowStored(c->Field.Get(*a));
    }
    if (View.Desc->Layout) ApplyPageEffects(View, View.Desc->Layout(*a));
  }
  if (Control.Field.Repaint) RepaintCurrentNode();
}

void TSchemeForm::SpinLeft(TPageView& View, TFieldControl& Control) {
  // A number typed over a marked value that the control does not take was
  // not written yet: it goes into the range now, and is written.
  if (Updating || !Control.Used || !Current()) return;
  if (Control.TakeWhenLeft()) FieldChanged(View, Control);
}

// Shows a message about a finished entry but holds nothing back: storing is up to FieldChanged,
// whatever this check found.
void TSchemeForm::FieldLeft(TFieldControl& Control) {
  if (Updating || !Control.Used || !Control.Field.LeaveCheck) return;
  const std::string message = Control.Field.LeaveCheck(Control.Value());
  if (!message.empty()) UserInterface().MessageBox(message, "Ошибка", mb::Ok | mb::IconError);
}

// ------------------------------------------------------------------ driver list

void TSchemeForm::FillDriverList() {
  // -1 stands for all categories and applies when none of the three narrower buttons is checked.
  const int category = OtherDrvRB->isChecked()   ? type_category::kOther
                       : TermoDrvRB->isChecked() ? type_category::kHeat
                       : ElDrvRB->isChecked()    ? type_category::kElectricity
                                                 : -1;
  std::vector<TDriverEntry> entries = DriverListEntries(category);
  std::vector<std::pair<QString, int>> items;
  items.reserve(entries.size());
  for (const TDriverEntry& e : entries) items.emplace_back(Q(e.Caption), e.Code);
  // Sorted without regard to case. Captions that compare equal keep the order in which
  // DriverListEntries gave them.
  std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) {
    return QString::compare(a.first, b.first, Qt::CaseInsensitive) < 0;
  });
  // Clearing and refilling moves the current index several times. Each move would otherwise reach
  // OnTypeChange as a new driver for the adapter.
  Quiet(TypeComboBox, [&] {
    TypeComboBox->clear();
    for (const auto& [text, code] : items) TypeComboBox->addItem(text, code);
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The list may drop down as far as the screen's lower edge. With 1040 pixels available, the
      // box at 600 and 24 high, and items of 20, that is (1040 - 600 - 24 - 2) / 20 = 20 items. It
      // is never fewer than 8.
      const int itemHeight = std::max(TypeComboBox->fontMetrics().height() + 4, 1);
      const int top = TypeComboBox->mapToGlobal(QPoint(0, 0)).y();
      TypeComboBox->setMaxVisibleItems(
          std::max(8, (screen->availableGeometry().height() - top - TypeComboBox->height() - 2) / itemHeight));
    }
    // A starting position only, set quietly, so no adapter gets this type. SelectTypeInList moves
    // the list to the shown adapter's type afterwards.
    TypeComboBox->setCurrentIndex(TypeComboBox->count() > 0 ? 0 : -1);
  });
}

void TSchemeForm::AllDrvRBClick() { FillDriverList(); }

// If a filter hides the adapter's category, the filter is switched to that category first. A code
// that is missing even then gives a beep and leaves the list where it was.
void TSchemeForm::SelectTypeInList(int Code) {
  if (!AllDrvRB->isChecked()) {
    QRadioButton* wanted = nullptr;
    switch (AdapterTypeCategory(Code)) {
      case type_category::kElectricity:
        wanted = ElDrvRB;
        break;
      case type_category::kHeat:
        wanted = TermoDrvRB;
        break;
      default:
        wanted = OtherDrvRB;
        break;
    }
    if (!wanted->isChecked()) {
      // setChecked emits no clicked, hence the refill by hand on the next line.
      wanted->setChecked(true);
      FillDriverList();
    }
  }
  const int item = TypeComboBox->findData(Code);
  if (item < 0) {
    if (Beep) Beep();
    return;
  }
  Quiet(TypeComboBox, [&] { TypeComboBox->setCurrentIndex(item); });
}

// ------------------------------------------------------------------ link settings

void TSchemeForm::TimeOutSpinEditChange() {
  if (Updating) return;
  for (TOkv33042SeriesAdapter* a : Selection()) StoreTimeout(*a, TimeOutSpinEdit->value());
}

void TSchemeForm::IntSpinEditChange() {
  if (Updating) return;
  // The cast loses nothing, as the edit is limited to 0 to 15.
  for (TOkv33042SeriesAdapter* a : Selection()) a->Retries = static_cast<uint8_t>(IntSpinEdit->value());
}

void TSchemeForm::NetAddrSpinEditChange() {
  // An edit emptied while typing is no address yet. TakeUsersValue returning false likewise means
  // that there is nothing to store.
  if (Updating || NetAddrSpinEdit->text().isEmpty() || !netAddrHold_->TakeUsersValue()) return;
  TOkv33042SeriesAdapter* a = Current();
  if (!a) return;
  const int value = NetAddrSpinEdit->value();
  // For these two classes the number goes straight into the NetAddr byte, while other adapters
  // receive it through SetAddress.
  if (a->InheritsFrom(&TLM1Class) || a->InheritsFrom(&TLM2Class))
    a->NetAddr = static_cast<uint8_t>(value);
  else
    a->SetAddress(static_cast<uint32_t>(value));
  RepaintCurrentNode();
}

// Sets the gateway for the shown adapter, or for the selected adapters when several nodes are
// selected. A Value of 0 means no gateway. The address is tested for all targets before the first
// is written, and the tree is rebuilt at once, because the adapters now belong under another node.
void TSchemeForm::ApplyGatewayAddress(int Value) {
  const bool one = SelectedNodes().size() <= 1;
  std::vector<TOkv33042SeriesAdapter*> targets = Selection();
  if (one) {
    targets.clear();
    if (TOkv33042SeriesAdapter* a = Current()) targets.push_back(a);
  }
  if (!GatewayFits(targets, Value)) {
    // The controls show what the adapter keeps.
    const int kept = targets.empty() ? 0 : targets.front()->GatewayAddress;
    Quiet(ModemAddrSpinEdit, [&] {
      if (kept == 0) ModemAddrSpinEdit->setMinimum(0);
      ModemAddrSpinEdit->setValue(kept);
      ModemAddrSpinEdit->setEnabled(kept != 0);
    });
    Quiet(UseModemCheckBox, [&] { UseModemCheckBox->setChecked(kept != 0); });
    return;
  }
  Quiet(UseModemCheckBox, [&] { UseModemCheckBox->setChecked(Value != 0); });
  if (one) {
    if (TOkv33042SeriesAdapter* a = Current()) a->GatewayAddress = Value;
    RebuildTree(CurrentAdapter, SchemeNodeKind::Adapter);
  } else {
    for (TOkv33042SeriesAdapter* a : Selection()) a->GatewayAddress = Value;
    // Rebuilding with -1 keeps the whole selection, where the single case names its one adapter.
    RebuildTree(-1, SchemeNodeKind::Adapter);
  }
}

void TSchemeForm::ModemAddrSpinEditChange() {
  if (Updating) return;
  bool ok = false;
  // An empty or unfinished text gives no number and is ignored, so the tree is not rebuilt for it.
  const int value = ModemAddrSpinEdit->cleanText().toInt(&ok);
  if (!ok) return;
  ApplyGatewayAddress(value);
}

// Switches the gateway on or off through the address edit. While on, the edit's minimum is 1,
// since 0 would mean none. The minimum therefore has to drop to 0 before the value can be cleared.
void TSchemeForm::UseModemCheckBoxClick() {
  if (Updating || !UseModemCheckBox->isEnabled()) return;
  if (!UseModemCheckBox->isChecked()) {
    ModemAddrSpinEdit->setEnabled(false);
    ModemAddrSpinEdit->setMinimum(0);
    // setValue signals only a real change. With the edit already at 0 no handler would run, so the
    // address is applied directly in the other branch.
    if (ModemAddrSpinEdit->value() != 0)
      ModemAddrSpinEdit->setValue(0);  // the gateway address handler takes the gateways away
    else
      ApplyGatewayAddress(0);
    return;
  }
  // Adapters of this class are refused a gateway: the box is cleared again with a beep, and
  // nothing is stored.
  if (TOkv33042SeriesAdapter* a = Current(); a && a->InheritsFrom(&TMercuryClass)) {
    UseModemCheckBox->setChecked(false);
    if (Beep) Beep();
    return;
  }
  // Quiet, because both the value and the minimum can trigger the handler. The address is applied
  // once below: an edit at 0 starts at 1, any other number is kept.
  Quiet(ModemAddrSpinEdit, [&] {
    ModemAddrSpinEdit->setEnabled(true);
    if (ModemAddrSpinEdit->value() == 0) ModemAddrSpinEdit->setValue(1);
    ModemAddrSpinEdit->setMinimum(1);
  });
  ApplyGatewayAddress(ModemAddrSpinEdit->value());
}

void TSchemeForm::SpeedComboBoxChange() {
  if (Updating || SpeedComboBox->currentIndex() < 0) return;
  for (TOkv33042SeriesAdapter* a : Selection()) a->Speed = static_cast<uint8_t>(SpeedComboBox->currentIndex());
}

void TSchemeForm::ProtocolComboBoxChange() {
  if (Updating || ProtocolComboBox->currentIndex() < 0) return;
  // The user's choice replaces a stored format that the list could not show.
  formatHold_->TakeUsersValue();
  for (TOkv33042SeriesAdapter* a : Selection()) a->FrameFormat = ProtocolComboBox->currentIndex();
}

void TSchemeForm::InterfTypeComboBoxChange() {
  if (Updating || InterfTypeComboBox->currentIndex() < 0) return;
  // Goes to the shown adapter alone, unlike speed and format, which go to the whole selection.
  if (TOkv33042SeriesAdapter* a = Current()) a->InterfaceKind = InterfTypeComboBox->currentIndex();
}

void TSchemeForm::BaseDepthSpinEditChange() {
  if (Updating || BaseDepthSpinEdit->text().isEmpty() || !depthHold_->TakeUsersValue()) return;
  // Selected adapters that keep no archive are passed over.
  for (TOkv33042SeriesAdapter* a : Selection())
    if (a->IsArchive()) a->SetArchiveDepth(BaseDepthSpinEdit->value());
}

void TSchemeForm::RadioContrCBClick() {
  if (Updating) return;
  TOkv33042SeriesAdapter* a = Current();
  if (!a) return;
  a->SetUseRadioModemController(RadioContrCB->isChecked());
  RadioModemContrSE->setEnabled(true);
  // The number is read back from the adapter after the switch, so the edit shows what the adapter
  // now holds.
  RadioModemContrSE->setValue(a->GetRadioModemControllerNumber());
}

void TSchemeForm::RadioModemContrSEChange() {
  if (Updating) return;
  if (TOkv33042SeriesAdapter* a = Current())
    a->SetRadioModemControllerNumber(static_cast<int16_t>(RadioModemContrSE->value()));
}

void TSchemeForm::CoprocCBChange() {
  if (Updating || CoprocCB->currentIndex() < 0) return;
  coprocHold_->TakeUsersValue();
  if (TOkv33042SeriesAdapter* a = Current()) a->Coprocessor = CoprocCB->currentIndex();
}

void TSchemeForm::AutoCorrCheckBoxClick() {
  if (Updating) return;
  for (TOkv33042SeriesAdapter* a : Selection()) a->SetClockSync(AutoCorrCheckBox->isChecked());
  // Fields that depend on the clock setting are enabled or disabled at once, without a new fill of
  // the page.
  UpdateClockSyncFields();
}

// ------------------------------------------------------------------ gateway tab

void TSchemeForm::SetModemAddrButtonClick() {
  // The text is read directly and limited to the edit's range. A text that is no number leaves ok
  // false, and the method ends before anything is written.
  bool ok = false;
  const int value = std::clamp(GateAddrSpinEdit->cleanText().toInt(&ok), GateAddrSpinEdit->minimum(),
                               GateAddrSpinEdit->maximum());
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  if (!ok || nodes.empty()) return;
  const TSchemeNode* gateway = nodes.front();
  std::vector<TOkv33042SeriesAdapter*> adapters;
  for (const auto& child : gateway->Children)
    if (TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(child->Data.Index)) adapters.push_back(a);
  // All adapters behind the gateway are tested first. On refusal the edit returns to the gateway's
  // present address.
  if (!GatewayFits(adapters, value)) {
    Quiet(GateAddrSpinEdit, [&] { GateAddrSpinEdit->setValue(gateway->Data.Index); });
    return;
  }
  for (const auto& child : gateway->Children)
    if (TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(child->Data.Index)) a->GatewayAddress = value;
  // The node to select is given under its new address. RebuildTree(-1) would save the current
  // selection instead, which still has the old address and would not be found.
  SavedSelection = {{SchemeNodeKind::Gateway, value}};
  AdapterTreeView1->selectionModel()->clearSelection();
  // Keep the selection: the gateway under its new address.
  const std::vector<SchemeNodeData> keep = SavedSelection;
  TreeModel->Rebuild();
  AdapterTreeView1->expandAll();
  std::vector<const TSchemeNode*> select;
  for (const SchemeNodeData& d : keep)
    if (const TSchemeNode* n = tree_.Find(d)) select.push_back(n);
  SelectNodes(select, select.empty() ? nullptr : select.front());
  ApplyActionStates();
}

void TSchemeForm::GateTypeRadioGroupClick() {
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  if (nodes.empty()) return;
  // -1 means that no button is checked. Otherwise the id is the stored type, and it goes to each
  // adapter behind the gateway so that they agree.
  const int type = GateTypeRadioGroup->checkedId();
  if (type < 0) return;
  for (const auto& child : nodes.front()->Children)
    if (TOkv33042SeriesAdapter* a = WorkImage->GetSeriesAdapter(child->Data.Index))
      a->GateType = static_cast<uint8_t>(type);
}

// ------------------------------------------------------------------ routes and the tree menu

void TSchemeForm::ShowRouteDescription(int Route) {
  // A missing route list or an index outside 0 to Count - 1 leaves the label as it was.
  if (!WorkImage->Routes || Route < 0 || Route >= WorkImage->Routes->Count()) return;
  try {
    const std::string text = WorkImage->Routes->DescribeRoute(Route) + "\r\nРазмер описателя: " +
                             std::to_string(WorkImage->Routes->RouteSize(Route));
    RouteDescLabel->setText(MessageText(text));
  } catch (const std::exception&) {
    // The label keeps what it showed.
  }
}

// Computes the states that depend on the selection, where the first selected node decides. It is
// called after selection changes, from ApplyActionStates and before the menu opens, and it may
// overrule the general states of adding and deleting.
void TSchemeForm::ApplyRouteStates() {
  const auto installed = [](QAction* a) { return a->property("installed").toBool(); };
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  const TSchemeNode* first = nodes.empty() ? nullptr : nodes.front();
  const int routes = WorkImage && WorkImage->Routes ? WorkImage->Routes->Count() : 0;
  const bool room = routes < MaxAdapterCount();
  const bool route = first && first->Is(SchemeNodeKind::Route);
  // A channel or an adapter offers a new route even at the limit, which then says so.
  AddRouteAction->setEnabled(installed(AddRouteAction) && first && !first->Is(SchemeNodeKind::Gateway) &&
                             (!route || room));
  // Copying needs exactly one route selected and room for one more, whereas editing, opening and
  // closing look at the first node alone.
  CopyRouteAction->setEnabled(installed(CopyRouteAction) && route && nodes.size() == 1 && room);
  for (QAction* a : {EditRouteAction, OpenRouteAction, CloseRouteAction}) a->setEnabled(installed(a) && route);
  DebugRouteButton->setEnabled(DebugRouteButton->property("installed").toBool() && route);
  // This item runs DelAction, so it is DelAction's handler that has to be installed.
  DelRouteItem->setEnabled(installed(DelAction) && route && routes > 0);
  // The shown adapter is what is copied: one of another family would spoil
  // the others' settings, so it has to be of the family too.
  const int selected = static_cast<int>(nodes.size());
  CopyExtParamsItem->setEnabled(installed(CopyExtParamsItem) && first && first->Is(SchemeNodeKind::Adapter) &&
                                CanCopyExtParams(*WorkImage, first->Data.Index, selected) &&
                                CanCopyExtParams(*WorkImage, CurrentAdapter, selected));
  if (first) {
    // What an empty selection took from the menu comes back with a node.
    AddAction->setEnabled(installed(AddAction) && static_cast<int>(WorkImage->Adapters.size()) < MaxAdapterCount());
    // With a route in front, deleting depends on the number of routes, not of adapters.
    if (route) DelAction->setEnabled(installed(DelAction) && routes > 0);
  }
}

void TSchemeForm::PopupMenu1Popup() {
  // Computed first, since the empty-selection rule below has to override it.
  ApplyRouteStates();
  // The general rules would allow these three without a selection. In the menu they would then
  // have no node to act on.
  if (SelectedNodes().empty())
    for (QAction* a : {AddAction, DelAction, CopyAction}) a->setEnabled(false);
}
