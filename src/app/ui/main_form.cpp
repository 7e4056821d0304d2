/*
 * Builds the program's main window and ties it to the controller, its port and its modem. Actions
 * and menu items are registered by name in actions_ and items_; other parts attach handlers to
 * them by InstallCommand or by assigning hooks and calling HooksChanged. UpdateActions works out
 * afresh which commands are enabled, from what is installed and from the state of the port, expert
 * mode and the configuration image. After the image changes, RefreshDeviceInfo refills the panel,
 * the adapter list and the base menus. Prepare sets the current device and shows the window, so it
 * follows construction.
 */
#include "app/ui/main_form.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCollator>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QToolBar>
#include <QTableView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

#include "adapters/adapter_registry.h"
#include "adapters/series_adapter.h"
#include "app/apply_config.h"
#include "app/app_context.h"
#include "app/config.h"
#include "app/ui/adapter_images.h"
#include "app/connect_controller.h"
#include "app/database_description.h"
#include "app/project_file.h"
#include "app/base_service.h"
#include "app/config_read.h"
#include "app/config_write.h"
#include "app/suite_link.h"
#include "common/column_widths.h"
#include "app/ui/about_form.h"
#include "app/ui/arch_base_lim_form.h"
#include "app/ui/form_storage.h"
#include "app/ui/make_record_form.h"
#include "app/ui/print_options_form.h"
#include "app/startup.h"
#include "common/ini_document.h"
#include "controller/ui/dialog_frame.h"
#include "editions/okv33042_lkx.h"
#include "editions/ui/test_results_form.h"
#include "controller/command_text.h"
#include "controller/ui/blocked_window.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/user_interface.h"
#include "link/modem.h"
#include "link/socket_port.h"

namespace {

// The settings section that RestorePlacement, SavePlacement and the MakerSite lookup share;
// another name here would lose the users' stored placement.
constexpr const char* kSection = "TMainForm";
// AskFile cuts the default suffix for saving out of a filter's first "*." pattern, so the pattern
// that names the file type must stand first.
const QString kMapFilter = QStringLiteral("Файлы конфигурации (*.map)");
const QString kOpenProjectFilter = QStringLiteral("Проекты(*.mpx)");
const QString kSaveProjectFilter = QStringLiteral("Проекты (*.mpx)");
const QString kBasFilter = QStringLiteral("bas (*.bas);;все (*.*)");
constexpr std::array<int, kAdapterListColumns> kDefaultWidths = {170, 36, 43, 41, 232, 120};
// An adapter's Speed is an index into this table, so the order is part of the data's meaning: code
// 4 reads as 19200.
constexpr std::array<int, 16> kAdapterSpeeds = {115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400,
                                                1200,   600,   300,   150,   110,   100,   75,   50};
constexpr std::array<int, 9> kPopupSpeeds = {115200, 57600, 38400, 28800, 19200, 9600, 4800, 2400, 1200};

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The adapter list reads by rows, as a list: Home and End go to its first and
// last adapter, not to the first and last column of the row.
class TAdapterListView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  QModelIndex moveCursor(CursorAction Action, Qt::KeyboardModifiers Modifiers) override {
    // Without Ctrl a table view moves within the row on these two keys; with it the move also goes
    // to the first or last row.
    if (Action == MoveHome || Action == MoveEnd) Modifiers |= Qt::ControlModifier;
    return QTableView::moveCursor(Action, Modifiers);
  }
};

// Compares by the locale's rules without regard to case. Texts that differ in case alone come out
// equal, and the stable sort then leaves their rows in the order they had.
int CompareTexts(const QString& a, const QString& b) {
  QCollator collator;
  collator.setCaseSensitivity(Qt::CaseInsensitive);
  return collator.compare(a, b);
}

}  // namespace

// ------------------------------------------------------------------ list rows

TAdapterRow MakeAdapterRow(const TOkv33042SeriesAdapter& Adapter, int I, const std::string& Comment) {
  // Indexed by the channel code. Codes 3 to 5 have an empty name, and a code past the table gives
  // an empty text below.
  static const std::array<const char*, 8> kChannels = {"1", "2", "3", "", "", "", "Доп.", "Осн."};
  TAdapterRow row;
  // The adapter's position in the image, counted from 0. It travels with the row through every
  // sort, so it, and not the row number, leads back to the adapter; the list shows it counted from
  // 1.
  row.Index = I;
  row.GatewayAddress = Adapter.GatewayAddress;
  row.ImageIndex = AdapterTypeImageIndex(Adapter.TypeCode());
  row.Texts[0] = Q(Adapter.Caption());
  row.Texts[1] = QString::number(I + 1);
  row.Texts[2] = Adapter.Channel < kChannels.size() ? QString::fromUtf8(kChannels[Adapter.Channel]) : QString();
  // A gateway address of 1 or more wins over a route. Routes count from 0 and are shown from 1, so
  // Route 0 reads "Марш. 1"; a negative route without a gateway gives the dashes.
  if (Adapter.GatewayAddress >= 1)
    row.Texts[3] = QStringLiteral("Модем ") + QString::number(Adapter.GatewayAddress);
  else if (Adapter.Route >= 0)
    row.Texts[3] = QStringLiteral("Марш. ") + QString::number(Adapter.Route + 1);
  else
    row.Texts[3] = QStringLiteral("---");
  // A speed code outside the table is shown as 0 instead of reading past its end.
  const int speed = Adapter.Speed < kAdapterSpeeds.size() ? kAdapterSpeeds[Adapter.Speed] : 0;
  row.Texts[4] = QStringLiteral("Скорость: %1, таймаут: %2, повторы: %3, %4")
                     .arg(speed)
                     .arg(Adapter.Timeout * 50)
                     .arg(Adapter.Retries)
                     .arg(Adapter.GetClockSync() ? QStringLiteral("с коррекцией") : QStringLiteral("без коррекции"));
  row.Texts[5] = Q(Comment);
  return row;
}

// Returns a negative number, zero or a positive one, as a text comparison does. Number and path
// compare by value: as texts, 10 would come before 2. The path column looks at the gateway address
// alone, so rows with equal addresses compare equal whatever their routes are.
int CompareAdapterRows(const TAdapterRow& A, const TAdapterRow& B, int Column) {
  switch (Column) {
    case 0:
      return CompareTexts(A.Texts[0], B.Texts[0]);
    case 1:
      return A.Index < B.Index ? -1 : A.Index > B.Index ? 1 : 0;
    case 3:
      return A.GatewayAddress < B.GatewayAddress ? -1 : A.GatewayAddress > B.GatewayAddress ? 1 : 0;
    default:
      // An unknown column makes all rows equal, which leaves the order as it was instead of
      // indexing past the texts.
      if (Column < 0 || Column >= kAdapterListColumns) return 0;
      return CompareTexts(A.Texts[static_cast<size_t>(Column)], B.Texts[static_cast<size_t>(Column)]);
  }
}

// The code picks a whole frame text in which 8 data bits and 1 stop bit are fixed; code 2 gives
// "8E1". A code outside 0..4 gives an empty text.
QString FrameText(int ParityCode) {
  static const std::array<const char*, 5> kFrames = {"8N1", "8O1", "8E1", "8M1", "8S1"};
  return ParityCode >= 0 && ParityCode < 5 ? QString::fromLatin1(kFrames[static_cast<size_t>(ParityCode)]) : QString();
}

TAdapterListModel::TAdapterListModel(QObject* parent) : QAbstractTableModel(parent) {}

int TAdapterListModel::rowCount(const QModelIndex& parent) const {
  // In a table model a cell has no children, so a valid parent must report 0 rows; the same holds
  // for the columns.
  return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TAdapterListModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kAdapterListColumns; }

QVariant TAdapterListModel::data(const QModelIndex& index, int role) const {
  if (!index.isValid() || index.row() >= rowCount()) return {};
  const TAdapterRow& row = rows_[static_cast<size_t>(index.row())];
  // The tool tip repeats the cell's text, so a text cut off by a narrow column can still be read
  // whole.
  if (role == Qt::DisplayRole || role == Qt::ToolTipRole) return row.Texts[static_cast<size_t>(index.column())];
  if (role == Qt::TextAlignmentRole) {
    if (index.column() == 1) return int(Qt::AlignCenter);
    if (index.column() == 2 || index.column() == 3) return int(Qt::AlignRight | Qt::AlignVCenter);
    return int(Qt::AlignLeft | Qt::AlignVCenter);
  }
  if (role == Qt::DecorationRole && index.column() == 0) return AdapterImage(row.ImageIndex);
  // Gives the adapter's position in the image, which stays right however the rows are sorted.
  if (role == Qt::UserRole) return row.Index;
  return {};
}

QVariant TAdapterListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  static const std::array<const char*, kAdapterListColumns> kTitles = {"Название", "N",        "Канал",
                                                                       "Путь",     "Описание", "Коммент"};
  if (orientation != Qt::Horizontal || section < 0 || section >= kAdapterListColumns) return {};
  if (role == Qt::DisplayRole) return QString::fromUtf8(kTitles[static_cast<size_t>(section)]);
  if (role == Qt::TextAlignmentRole) {
    if (section == 1) return int(Qt::AlignCenter);
    if (section == 2 || section == 3) return int(Qt::AlignRight | Qt::AlignVCenter);
  }
  // For the remaining columns the alignment is left open, and the header's default alignment, set
  // in CreateCentral, applies.
  return {};
}

void TAdapterListModel::SetRows(std::vector<TAdapterRow> Rows) {
  // A model reset makes the view drop its current row and selection; FillAdapterList chooses a row
  // again after it.
  beginResetModel();
  rows_ = std::move(Rows);
  endResetModel();
}

void TAdapterListModel::Sort(int Column, bool Ascending) {
  emit layoutAboutToBeChanged();
  // Descending order turns the comparison round instead of reversing the result, so rows that
  // compare equal keep their relative order in both directions.
  std::stable_sort(rows_.begin(), rows_.end(), [&](const TAdapterRow& a, const TAdapterRow& b) {
    const int c = CompareAdapterRows(a, b, Column);
    return Ascending ? c < 0 : c > 0;
  });
  emit layoutChanged();
}

// ------------------------------------------------------------------ the window

TMainForm::TMainForm(TAppContext& Context, QWidget* parent)
    : QMainWindow(parent),
      context_(Context),
      commPort_(std::make_unique<TSocketPort>()),
      okv_(std::make_unique<TOkv33042LKX>()),
      modem_(nullptr) {
  setObjectName(QStringLiteral("MainForm"));
  // The port as the window starts it: closed, 19200 8N1, DTR and RTS on.
  TPortSettings& ps = commPort_->Settings();
  ps.SetPortName("COM1");
  ps.SetBaudRate(19200);
  ps.SetDataBits(8);
  ps.SetStopBits(TStopBits::One);
  ps.SetParity(TParitys::None);
  // Line converters powered from the port's control lines need both held on.
  ps.SetDTRControl(TDTRControl::DTR_ENABLE);
  ps.SetRTSControl(TRTSControl::RTS_ENABLE);
  commPort_->SetPriority(TThreadPriority::tpHigher);
  okv_->SetPort(commPort_.get());
  okv_->SetTimeOut(5);
  okv_->Transactions = 3;
  okv_->SetBlockSize(32);
  okv_->SetDeviceId(0);
  okv_->SetSenderId(0);
  okv_->SetSenderIDCount(5);
  // The modem is made on the port, so the port must exist before it and outlive it; the destructor
  // takes them down in that order.
  modem_ = CreateMainModem(commPort_.get());
  // The modem reports a dropped call from the port's reader.
  modemLink_ = std::make_unique<TModemLink>();
  // Passes on a change to the unconnected state alone. The call is queued because the notice does
  // not come from the window's thread, and widgets may be touched in that thread only.
  modemLink_->OnChangeState = [this](TModem* Modem) {
    if (Modem->Connected() == 0)
      QMetaObject::invokeMethod(this, [this] { ModemConnectionLost(); }, Qt::QueuedConnection);
  };
  modemLink_->SetModem(modem_.get());

  // Open and close come from any thread; the window learns of them queued.
  QPointer<TMainForm> self(this);
  portLink_.OnOpen = [this](TCustomPort*) {
    QMetaObject::invokeMethod(this, [this] { OnPortOpenClose(); }, Qt::QueuedConnection);
  };
  // One handler serves both events, since OnPortOpenClose asks the port itself whether it is open
  // when the queued call runs.
  portLink_.OnClose = portLink_.OnOpen;
  portLink_.SetPort(commPort_.get());
  // Writes to the wide status panel, which CreateStatusBar makes further down, so no controller
  // operation may start before the constructor is through.
  deviceLink_.OnAction = [this](TCustomDevice*, uint8_t, const std::string& text, int, uint8_t) {
    const QString t = Q(text);
    // At once in the window's thread, so that nothing stale is still queued
    // when the operation ends (OperationEnded).
    if (QThread::currentThread() == thread())
      statusPanels_[5]->setText(t);
    else
      QMetaObject::invokeMethod(this, [this, t] { statusPanels_[5]->setText(t); }, Qt::QueuedConnection);
  };
  deviceLink_.SetDevice(okv_.get());

  // The actions come first, because the menus, the toolbar and the list look them up by name. The
  // toolbar must exist before DefaultWidth measures it, and the list before RestorePlacement sets
  // its columns.
  CreateActions();
  CreateMenus();
  CreateToolBar();
  CreateCentral();
  CreateStatusBar();
  // While a modal window is open the close box and "Выход" cannot end the
  // program; the user is told why instead of hearing nothing.
  WatchBlockedWindow(*this, [this](bool Close, const QPoint& At) {
    // The toolbar may have no button for the action, and the press may land on a child of the
    // button; hence the null tests and the ancestor test below.
    QWidget* exit = toolBar_->widgetForAction(Action(QStringLiteral("ExitAction")));
    QWidget* pressed = childAt(At);
    if (Close || (exit != nullptr && pressed != nullptr && (pressed == exit || exit->isAncestorOf(pressed))))
      TellExitWaitsForModalWindow();
  });

  QString caption = QStringLiteral("OKV 2LKX - Конфигуратор");
  caption += QStringLiteral(" (V ") + QCoreApplication::applicationVersion() + QStringLiteral(") ") +
             QCoreApplication::organizationName();
  setWindowTitle(caption.trimmed());
  setMinimumSize(550, 460);
  setMaximumSize(2000, 2000);
  int width = DefaultWidth();
  // Keeps the default width within the primary screen's free area. A stored size, if there is one,
  // replaces it in RestorePlacement.
  if (QScreen* screen = QGuiApplication::primaryScreen()) width = std::min(width, screen->availableGeometry().width());
  resize(width, 640);
  RestorePlacement();
}

TMainForm::~TMainForm() {
  // The installers' objects may watch the port or the controller: they go first, newest first.
  while (!kept_.empty()) kept_.pop_back();
  // Each link is cut before the object it watches goes away, so no notice reaches a window that is
  // half taken down. The modem is released while its port still exists, and the port is closed
  // last.
  deviceLink_.SetDevice(nullptr);
  portLink_.SetPort(nullptr);
  okv_->SetPort(nullptr);
  modemLink_.reset();
  modem_.reset();
  commPort_->SetActive(false);
}

// Makes an action, files it under its name and adds it to the window, so that its key works even
// when no menu holds it. The status tip is more than a hint: ShortHelpActionExecute lists this
// text beside the key.
QAction* TMainForm::AddAction(const char* Name, const QString& Caption, const QKeySequence& Shortcut) {
  auto* action = new QAction(Caption, this);
  action->setObjectName(QString::fromLatin1(Name));
  action->setShortcut(Shortcut);
  action->setStatusTip(Caption);
  action->setEnabled(false);  // until a handler is connected
  // Connected before any handler of the command, and Qt calls slots in the order of connection, so
  // commandText_ already names the command when its handler runs. The marks for menu letters are
  // taken out first.
  connect(action, &QAction::triggered, this, [this, action] { commandText_ = action->text().remove(QLatin1Char('&')); });
  actions_[action->objectName()] = action;
  addAction(action);
  return action;
}

// Returns null for a name that is not registered. Callers that use the result directly depend on
// the name standing in the table of CreateActions, so renaming an entry there means changing those
// calls too.
QAction* TMainForm::Action(const QString& Name) const {
  const auto it = actions_.find(Name);
  return it == actions_.end() ? nullptr : it->second;
}

// Besides plain items this finds the titles of some submenus, which are registered in the same
// map; null means an unknown name.
QAction* TMainForm::MenuItem(const QString& Name) const {
  const auto it = items_.find(Name);
  return it == items_.end() ? nullptr : it->second;
}

// Looks among the actions first, so if an action and a menu item had the same name, the action
// would be the one found.
QAction* TMainForm::Command(const QString& Name) const {
  QAction* action = Action(Name);
  return action != nullptr ? action : MenuItem(Name);
}

// Attaches a handler to a command made earlier and lets UpdateActions decide at once whether it
// can be used. An unknown name returns null and connects nothing. The handler is added to those
// already connected, so a command is to be installed once.
QAction* TMainForm::InstallCommand(const QString& Name, std::function<void()> Handler,
                                   std::function<bool()> Available) {
  QAction* command = Command(Name);
  if (command == nullptr) return nullptr;
  command->setProperty("built", true);
  // An empty test removes the one of an earlier installation, so the command then counts as
  // available whenever the window's own rules allow it.
  if (Available)
    available_[command] = std::move(Available);
  else
    available_.erase(command);
  connect(command, &QAction::triggered, this, [Handler = std::move(Handler)] { Handler(); });
  UpdateActions();
  return command;
}

// Answers whether there is something to run: the command must be marked as built, and its own
// availability test, if it has one, must agree. That test runs at every UpdateActions, so it
// should be quick and must not itself call UpdateActions.
bool TMainForm::CommandInstalled(const QAction* Command) const {
  if (Command == nullptr || !Command->property("built").toBool()) return false;
  const auto it = available_.find(Command);
  return it == available_.end() || it->second();
}

// Shares ownership of an installer's object of whatever type, so that it lives as long as the
// window. The destructor releases these objects in the reverse order, a later one being free to
// use an earlier one.
void TMainForm::KeepWithWindow(std::shared_ptr<void> Object) { kept_.push_back(std::move(Object)); }

void TMainForm::CreateActions() {
  struct TRow {
    const char* Name;
    const char* Caption;
    const char* Keys;
  };
  // The command list in its order. Ctrl+Alt+S belongs to the state monitor
  // only: a key held by two actions would fire neither.
  static const TRow kRows[] = {
      {"ReadVerAction", "Прочитать версию", "Alt+V"},
      {"AdaptersFormAction", "Подключенные устройства", "Ctrl+A"},
      {"CurrValuesAction", "Мгновенные значения", "Ctrl+Alt+C"},
      {"ReadAction", "Чтение из регистратора", "Ctrl+R"},
      {"WriteAction", "Запись в регистратор", "Ctrl+W"},
      {"LoadAction", "Чтение с диска", "Ctrl+L"},
      {"SaveAction", "Запись на диск", "Ctrl+S"},
      {"TimeAction", "Часы", "Ctrl+T"},
      {"ModemAction", "Прозвонка", "Ctrl+M"},
      {"PrintAction", "Печать", "Ctrl+P"},
      {"ExitAction", "Выход", "Alt+X"},
      {"NavigAction", "Навигатор", "Ctrl+N"},
      {"PortAction", "Параметры связи", "Ctrl+O"},
      {"SelListAction", "Выбор из списка", "Ctrl+Q"},
      {"MainPropsAction", "Параметры регистратора", "Ctrl+E"},
      {"DataBaseAction", "База данных", "Ctrl+B"},
      {"TermAction", "Терминал", "Ctrl+Alt+J"},
      {"MemAction", "Память", "Ctrl+Y"},
      {"ShortHelpAction", "Список горячих клавиш", "Ctrl+H"},
      {"SenderAction", "Рассылка", "Ctrl+U"},
      {"PAASAction", "ПАС", "Ctrl+Alt+P"},
      {"ReadPAAS", "Считать программу", "Ctrl+Alt+R"},
      {"WritePAAS", "Записать программу", "Ctrl+Alt+W"},
      {"TehnoModeAction", "Технологический режим", "Ctrl+Alt+T"},
      {"WorkModeAction", "Рабочий режим", "Ctrl+Alt+O"},
      {"RestartAction", "Перевод в рабочий режиv", "Ctrl+Alt+B"},
      {"ConfigDBAction", "Настройка баз данных", "Ctrl+D"},
      {"ModemSettingsAction", "Настройка инициализации модема", "Ctrl+I"},
      {"SummerWinterAction", "Летнее/зимнее время", ""},
      {"OkvParameters", "Парамнтры регистратора", ""},
      {"StartTestAction", "Запуск теста", ""},
      {"SoftUpdateAction", "Обновить ПО", "Ctrl+Alt+U"},
      {"WriteAVRAction", "Запись программы сопроцессора связи", "Ctrl+Alt+V"},
      {"MakeNewRecordAction", "Сформировать записи в базах данных", "Ctrl+Alt+D"},
      {"MakeSendingAction", "Запустить рассылку", "Ctrl+Alt+E"},
      {"MakeModemInitAction", "Запустить инициализацию модема", "Ctrl+Alt+I"},
      {"TestWatchDogAction", kWatchDogCaption, ""},
      {"ExploreZTKAction", "Поиск ZTK", "Ctrl+Alt+Z"},
      {"TestAdaptersAction", "Связь с адаптерами", "Ctrl+Alt+A"},
      {"MakeDBDescrAction", "Создать файл описания баз", ""},
      {"SetArchBaseLimit", "Установить ограничение архивных баз", "Ctrl+Alt+L"},
      {"ExtCfgAction", "Конфигуратор DIO12", ""},
      {"PLC2ImportAction", "Импорт конфигурации PLCII", ""},
      {"ImportLKAction", "Импорт конфигурации LK", ""},
      {"RegenerateAction", "Регенерация регистратора", "Ctrl+Alt+G"},
      {"ModemTestAction", "Тест модема", "Ctrl+Alt+M"},
      {"RegStateAction", "Состояние регистратора", "Ctrl+Alt+S"},
  };
  for (const TRow& row : kRows)
    AddAction(row.Name, QString::fromUtf8(row.Caption), QKeySequence(QString::fromLatin1(row.Keys)));
  Action("TermAction")->setVisible(false);

  // The shell's own commands; the other subsystems' installers connect theirs.
  auto on = [this](const char* name, void (TMainForm::*handler)()) {
    // Marks the command by hand instead of calling InstallCommand, which ends in UpdateActions;
    // the menu items and the adapter model that UpdateActions reads do not exist yet.
    QAction* action = Action(QString::fromLatin1(name));
    action->setProperty("built", true);
    action->setEnabled(true);
    connect(action, &QAction::triggered, this, handler);
  };
  on("ReadVerAction", &TMainForm::ReadVerActionExecute);
  on("LoadAction", &TMainForm::LoadActionExecute);
  on("SaveAction", &TMainForm::SaveActionExecute);
  on("ShortHelpAction", &TMainForm::ShortHelpActionExecute);
  on("MakeDBDescrAction", &TMainForm::MakeDBDescrActionExecute);
  on("StartTestAction", &TMainForm::StartTestActionExecute);
  on("RegenerateAction", &TMainForm::RegenerateActionExecute);
  on("MakeNewRecordAction", &TMainForm::MakeNewRecordActionExecute);
  on("SetArchBaseLimit", &TMainForm::SetArchBaseLimitExecute);
  on("PrintAction", &TMainForm::PrintActionExecute);
  // Goes through closeEvent like the close box does, so the confirmation there applies and may
  // keep the window open.
  connect(Action("ExitAction"), &QAction::triggered, this, [this] { close(); });
  Action("ExitAction")->setProperty("built", true);
  Action("ExitAction")->setEnabled(true);
  // Connected but not marked as built: both stay disabled until HooksChanged finds that
  // ReadCommand and WriteCommand are assigned.
  connect(Action("ReadAction"), &QAction::triggered, this, &TMainForm::ReadActionExecute);
  connect(Action("WriteAction"), &QAction::triggered, this, &TMainForm::WriteActionExecute);
  QAction* port = Action("PortAction");
  // The hook is looked up when the command runs, so it may be assigned after this connection. The
  // status bar is brought up to date whatever the hook did with the settings.
  connect(port, &QAction::triggered, this, [this] {
    if (EditPortSettings) EditPortSettings();
    UpdateStatusBar();
  });
}

// Makes an item that belongs to the window's menus and not to the shared actions, and files it in
// items_, where MenuItem, InstallCommand and UpdateActions find it by name.
QAction* TMainForm::AddItem(QMenu* Menu, const QString& Name, const QString& Caption, bool Available) {
  QAction* item = Menu->addAction(Caption);
  item->setObjectName(Name);
  // Available: the window's own item, carried out here; the others wait for an installer.
  item->setProperty("built", Available);
  item->setEnabled(Available);
  // Notes the caption given here, not the item's present text, which RefreshBaseMenus may have
  // replaced since.
  connect(item, &QAction::triggered, this, [this, Caption] { commandText_ = Caption; });
  items_[item->objectName()] = item;
  return item;
}

void TMainForm::CreateMenus() {
  QMenuBar* bar = menuBar();
  auto a = [this](const char* name) { return Action(QString::fromLatin1(name)); };

  // Alt and a title's marked letter open its menu; F10 opens the first one.
  QMenu* conf = bar->addMenu(QStringLiteral("&Конфигуратор"));
  auto* f10 = new QShortcut(QKeySequence(Qt::Key_F10), this);
  connect(f10, &QShortcut::activated, this, [bar] {
    // Titles that are hidden or disabled are passed over, so the key opens the first menu the user
    // could open with the mouse.
    for (QAction* title : bar->actions())
      if (title->isVisible() && title->isEnabled()) return bar->setActiveAction(title);
  });
  conf->addAction(a("PortAction"));
  QAction* settings = AddItem(conf, QStringLiteral("ConfigItem"), QStringLiteral("Настройки программы"), false);
  connect(settings, &QAction::triggered, this, [this] {
    // The settings may have moved the adapters' time-outs to the steps of "таймауты 50 мс".
    if (EditProgramSettings && EditProgramSettings()) FillAdapterList();
  });
  conf->addAction(a("PrintAction"));
  conf->addAction(a("PLC2ImportAction"));
  conf->addAction(a("ImportLKAction"));
  AddItem(conf, QStringLiteral("WMBusImportItem"), QStringLiteral("Импорт конфигурации Apator WMBUS"), false);
  AddItem(conf, QStringLiteral("ImportFragmentItem"), QStringLiteral("Импорт описаний адаптеров и маршрутов"), false);
  connect(AddItem(conf, QStringLiteral("OpenProjectItem"), QStringLiteral("Открыть проект"), true), &QAction::triggered, this,
          &TMainForm::OpenProjectItemClick);
  connect(AddItem(conf, QStringLiteral("SaveProjectItem"), QStringLiteral("Сохранить проект"), true), &QAction::triggered, this,
          &TMainForm::SaveProjectItemClick);
  conf->addSeparator();
  conf->addAction(a("NavigAction"));
  conf->addSeparator();
  conf->addAction(a("ExitAction"));

  QMenu* scheme = bar->addMenu(QStringLiteral("&Схема"));
  scheme->addAction(a("ReadAction"));
  scheme->addAction(a("LoadAction"));
  QAction* selList = scheme->addAction(QStringLiteral("Выбор из базы данных"));
  selList->setObjectName(QStringLiteral("SelListItem"));
  selList->setEnabled(false);
  items_[selList->objectName()] = selList;
  // The item hands its click to the action, so there is one handler to install. Its enabled state
  // is copied from the action in UpdateActions.
  connect(selList, &QAction::triggered, a("SelListAction"), &QAction::trigger);
  scheme->addSeparator();
  scheme->addAction(a("WriteAction"));
  connect(AddItem(scheme, QStringLiteral("SetSchemeDiffItem"), QStringLiteral("Частичная запись на регистратор"), true),
          &QAction::triggered, this, &TMainForm::SetSchemeDiffItemClick);
  scheme->addAction(a("SaveAction"));
  scheme->addSeparator();
  scheme->addAction(a("MainPropsAction"));
  scheme->addAction(a("AdaptersFormAction"));
  AddItem(scheme, QStringLiteral("SummerWinterItem"), QStringLiteral("Летнее/Зимнее время"), false);
  scheme->addAction(a("ConfigDBAction"));
  scheme->addAction(a("ModemSettingsAction"));
  scheme->addAction(a("SenderAction"));
  scheme->addAction(a("PAASAction"));

  QMenu* reg = bar->addMenu(QStringLiteral("&Регистратор"));
  reg->addAction(a("ReadVerAction"));
  viewerMenu_ = reg->addMenu(QStringLiteral("Просмотр базы данных"));
  // The names matter: WindowRule takes the kind and the base number out of them, and
  // RefreshBaseMenus builds them again to set the captions. Until it runs, the items show bare
  // numbers.
  for (int n = 1; n <= 8; ++n) AddItem(viewerMenu_, QStringLiteral("ViewBase%1").arg(n), QString::number(n), false);
  reg->addSeparator();
  QMenu* setup = reg->addMenu(QStringLiteral("Настройка"));
  setup->menuAction()->setObjectName(QStringLiteral("OkvConfigItem"));
  // The submenu's title is registered so that UpdateActions can disable the whole submenu while
  // the port is closed.
  items_[QStringLiteral("OkvConfigItem")] = setup->menuAction();
  setup->addAction(a("TimeAction"));
  AddItem(setup, QStringLiteral("SummerWinterYearItem"), QStringLiteral("Летнее/Зимнее время"), false);
  AddItem(setup, QStringLiteral("PasswordMenuItem"), QStringLiteral("Пароли"), false);
  QMenu* service = reg->addMenu(QStringLiteral("Сервис"));
  clearMenu_ = service->addMenu(QStringLiteral("Обнуление баз данных"));
  items_[QStringLiteral("ClearRAMItem")] = clearMenu_->menuAction();
  AddItem(clearMenu_, QStringLiteral("ClearAllItem"), QStringLiteral("Все"), false);
  for (int n = 1; n <= 8; ++n) AddItem(clearMenu_, QStringLiteral("ClearBase%1").arg(n), QString::number(n), false);
  AddItem(service, QStringLiteral("DriversItem"), QStringLiteral("Драйверы"), false);
  QAction* tehno = service->addAction(a("TehnoModeAction")->text());
  tehno->setObjectName(QStringLiteral("TehnoModeItem"));
  items_[tehno->objectName()] = tehno;
  connect(tehno, &QAction::triggered, a("TehnoModeAction"), &QAction::trigger);
  QAction* work = service->addAction(a("WorkModeAction")->text());
  work->setObjectName(QStringLiteral("WorkModeItem"));
  items_[work->objectName()] = work;
  connect(work, &QAction::triggered, a("WorkModeAction"), &QAction::trigger);
  tehno->setEnabled(false);
  work->setEnabled(false);
  AddItem(service, QStringLiteral("ServiceInfoItem"), QStringLiteral("Служебная информация"), false);
  QMenu* pas = service->addMenu(QStringLiteral("ПАС"));
  pas->addAction(a("ReadPAAS"));
  pas->addAction(a("WritePAAS"));
  service->addAction(a("SoftUpdateAction"));
  service->addAction(a("MakeNewRecordAction"));
  service->addAction(a("MakeSendingAction"));
  service->addAction(a("MakeModemInitAction"));
  senderRecMenu_ = service->addMenu(QStringLiteral("Установка номера отправленной записи"));
  items_[QStringLiteral("SetSenderRecNumItems")] = senderRecMenu_->menuAction();
  for (int n = 1; n <= 8; ++n)
    AddItem(senderRecMenu_, QStringLiteral("SenderRecBase%1").arg(n), QStringLiteral("База %1").arg(n), false);
  service->addAction(a("MakeDBDescrAction"));
  service->addAction(a("SetArchBaseLimit"));
  selectiveMenu_ = service->addMenu(QStringLiteral("Инициализация выборочного сбора данных по архивной базе"));
  for (int n = 1; n <= 8; ++n) AddItem(selectiveMenu_, QStringLiteral("SelectiveBase%1").arg(n), QString::number(n), false);
  AddItem(service, QStringLiteral("TransparentOnItem"), QStringLiteral("Перевод в прозрачный режим"), false);
  AddItem(service, QStringLiteral("TransparentOffItem"), QStringLiteral("Выход из прозрачного режима"), false);
  AddItem(service, QStringLiteral("TransparentStateItem"), QStringLiteral("Состояние прозрачного режима"), false);
  AddItem(service, QStringLiteral("ChannelStateItem"), QStringLiteral("Чтение состояния каналов"), false);
  QMenu* test = reg->addMenu(QStringLiteral("Тест"));
  QAction* standard = AddItem(test, QStringLiteral("StandardTestItem"), QStringLiteral("Стандартный"), true);
  standard->setShortcut(QKeySequence(Qt::Key_F5));
  connect(standard, &QAction::triggered, this, &TMainForm::StandardTestItemClick);
  test->addAction(a("TestAdaptersAction"));
  test->addAction(a("TestWatchDogAction"));
  test->addAction(a("ExploreZTKAction"));
  test->addAction(a("ModemTestAction"));
  archiveCheckMenu_ = test->addMenu(QStringLiteral("Проверка записей архивов"));
  for (int n = 1; n <= 8; ++n) AddItem(archiveCheckMenu_, QStringLiteral("CheckBase%1").arg(n), QString::number(n), false);
  test->addAction(a("RegStateAction"));
  AddItem(test, QStringLiteral("EchoOnItem"), QStringLiteral("Включение эхо-режима"), false)->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+K")));
  AddItem(test, QStringLiteral("EchoOffItem"), QStringLiteral("Выключение эхо-режима"), false)
      ->setShortcut(QKeySequence(QStringLiteral("Ctrl+Alt+H")));

  QMenu* extra = bar->addMenu(QStringLiteral("&Дополнительно"));
  extra->addAction(a("TermAction"));
  extra->addAction(a("MemAction"));
  QAction* ext = extra->addAction(QStringLiteral("Конфигуратор дополнительных устройств"));
  ext->setObjectName(QStringLiteral("ExtCfgItem"));
  ext->setEnabled(false);
  items_[ext->objectName()] = ext;

  elmarisMenu_ = bar->addMenu(QStringLiteral("&Эльмарис"));
  elmarisMenu_->menuAction()->setObjectName(QStringLiteral("ElmarisItem"));
  items_[QStringLiteral("ElmarisItem")] = elmarisMenu_->menuAction();
  AddItem(elmarisMenu_, QStringLiteral("AddSuiteDeviceItem"), QStringLiteral("Добавить устройство"), false);
  AddItem(elmarisMenu_, QStringLiteral("EditSuiteConfigItem"), QStringLiteral("Изменить конфигурацию"), false);
  AddItem(elmarisMenu_, QStringLiteral("SortSuiteAdaptersItem"), QStringLiteral("Сортировать адаптеры"), false);
  // Stays hidden until Prepare learns that a suite session is open.
  elmarisMenu_->menuAction()->setVisible(false);

  // The maker's site is a setting of the deployment (key MakerSite); without one the menu is not offered.
  QMenu* web = bar->addMenu(QStringLiteral("&Ивра в сети"));
  web->menuAction()->setObjectName(QStringLiteral("WebItem"));
  items_[QStringLiteral("WebItem")] = web->menuAction();
  {
    IniDocument ini;
    // Without a settings file, or when it cannot be loaded, no item is added and the title is
    // hidden below.
    if (!context_.SettingsFile.empty() && ini.Load(context_.SettingsFile)) {
      const QString url = Q(ini.ReadString(kSection, "MakerSite"));
      if (!url.isEmpty()) {
        QAction* open = web->addAction(QStringLiteral("Ивра в сети"));
        connect(open, &QAction::triggered, this, [url] { QDesktopServices::openUrl(QUrl(url)); });
      }
    }
  }
  web->menuAction()->setVisible(!web->actions().isEmpty());

  QMenu* help = bar->addMenu(QStringLiteral("&?"));
  QAction* helpItem = AddItem(help, QStringLiteral("HelpItem"), QStringLiteral("Справка"), false);
  helpItem->setVisible(false);
  help->addAction(a("ShortHelpAction"));
  connect(AddItem(help, QStringLiteral("AboutItem"), QStringLiteral("О программе"), true), &QAction::triggered, this,
          [this] {
            TAboutForm about(this);
            about.exec();
          });

  // Actions bound to no menu item keep their keys through the window.
  for (const char* name : {"RestartAction", "StartTestAction", "WriteAVRAction", "RegenerateAction",
                           "SummerWinterAction", "OkvParameters", "SelListAction", "CurrValuesAction"})
    addAction(a(name));
}

void TMainForm::CreateToolBar() {
  toolBar_ = addToolBar(QStringLiteral("Панель"));
  toolBar_->setObjectName(QStringLiteral("ToolBar1"));
  toolBar_->setMovable(false);
  toolBar_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  // The long captions take two lines on their buttons, so that every command
  // finds room in one row at the window's default width.
  const auto twoLines = [](QAction* action) {
    const QString text = action->text();
    const int middle = static_cast<int>(text.size() / 2);
    int best = -1;
    // Finds the space nearest the middle. "Чтение из регистратора" has 22 characters and spaces at
    // 6 and 9; 9 is nearer to 11, so the break falls after "Чтение из".
    for (int k = 0; k < text.size(); ++k)
      if (text[k] == QLatin1Char(' ') && (best < 0 || std::abs(k - middle) < std::abs(best - middle))) best = k;
    // Captions of 10 characters or fewer and those without a space stay on one line. Only the icon
    // text changes, so the menus, commandText_ and the help list keep the plain caption.
    if (text.size() > 10 && best > 0) action->setIconText(text.left(best) + QLatin1Char('\n') + text.mid(best + 1));
  };
  for (const char* name : {"ReadAction", "WriteAction", "AdaptersFormAction", "OkvParameters", "TimeAction",
                           "LoadAction", "SaveAction", "NavigAction", "ModemAction", "ConfigDBAction",
                           "SelListAction"}) {
    twoLines(Action(QString::fromLatin1(name)));
    toolBar_->addAction(Action(QString::fromLatin1(name)));
  }
  // The button stays pressed to show a call that is up; ModemConnectionLost releases it when the
  // call drops.
  Action("ModemAction")->setCheckable(true);
  // An empty widget that takes all spare width, which pushes the print and exit buttons to the
  // right end.
  auto* spacer = new QWidget(toolBar_);
  spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  toolBar_->addWidget(spacer);
  toolBar_->addAction(Action("PrintAction"));
  toolBar_->addAction(Action("ExitAction"));
}

int TMainForm::DefaultWidth() const {
  // Wide enough for every toolbar command in one row.
  return std::max(1000, toolBar_->sizeHint().width() + 24);
}

int TMainForm::DefaultColumnWidth(int Column) const {
  // The designed widths suit a font about 4 pixels a character wide; a larger
  // desktop font widens them alike, so that "Модем 12" still fits.
  const double scale = std::max(1.0, fontMetrics().averageCharWidth() / 4.0);
  // Adding 0.5 before the cut rounds to the nearest pixel: with characters 6 wide the scale is
  // 1.5, and the width 43 becomes 64.5 and then 65.
  return static_cast<int>(kDefaultWidths[static_cast<size_t>(Column)] * scale + 0.5);
}

void TMainForm::CreateCentral() {
  auto* central = new QWidget(this);
  auto* outer = new QVBoxLayout(central);
  outer->setContentsMargins(4, 4, 4, 4);

  panel5_ = new QFrame(central);
  panel5_->setObjectName(QStringLiteral("Panel5"));
  panel5_->setFrameShape(QFrame::StyledPanel);
  auto* grid = new QGridLayout(panel5_);
  auto label = [this](const QString& text, const char* name) {
    auto* l = new QLabel(text, panel5_);
    l->setObjectName(QString::fromLatin1(name));
    // Without this a label guesses the format, and a name or file path that looks like markup
    // would be shown as formatted text.
    l->setTextFormat(Qt::PlainText);
    return l;
  };
  grid->addWidget(label(QStringLiteral("Версия"), "VersionCaption"), 0, 0);
  versionLabel_ = label(QString(), "VersionLabel");
  grid->addWidget(versionLabel_, 0, 1);
  serialLabel_ = label(QString(), "SerialLabel");
  grid->addWidget(serialLabel_, 0, 2);
  netLabel_ = label(QString(), "NetLabel");
  grid->addWidget(netLabel_, 0, 3);
  crcLabel_ = label(QString(), "CRCLabel");
  grid->addWidget(crcLabel_, 0, 4);
  workModeLabel_ = label(QStringLiteral("Технологический режим"), "WorkModeLabel");
  workModeLabel_->setStyleSheet(QStringLiteral("QLabel { background: palette(mid); padding: 0 4px; }"));
  workModeLabel_->setVisible(false);
  grid->addWidget(workModeLabel_, 1, 0, 1, 2);
  elmarisNameLabel_ = label(QStringLiteral("_"), "ElmarisNameLabel");
  grid->addWidget(elmarisNameLabel_, 1, 2, 1, 2);
  senderLabel_ = label(QStringLiteral("+рассылка"), "SenderLabel");
  senderLabel_->setVisible(false);
  grid->addWidget(senderLabel_, 1, 4);
  pasLabel_ = label(QStringLiteral("+ПАС"), "PASLabel");
  pasLabel_->setVisible(false);
  grid->addWidget(pasLabel_, 1, 5);
  grid->setHorizontalSpacing(16);
  // Kept centred in its parent whatever the window's width.
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(panel5_);
  row->addStretch(1);
  outer->addLayout(row);

  adListModel_ = new TAdapterListModel(this);
  adListView_ = new TAdapterListView(central);
  adListView_->setObjectName(QStringLiteral("AdListView"));
  adListView_->setAccessibleName(QStringLiteral("Список адаптеров"));
  adListView_->setModel(adListModel_);
  adListView_->setShowGrid(true);
  adListView_->setWordWrap(false);
  adListView_->verticalHeader()->hide();
  adListView_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
  adListView_->horizontalHeader()->setHighlightSections(false);
  adListView_->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  adListView_->setSelectionBehavior(QAbstractItemView::SelectRows);
  adListView_->setSelectionMode(QAbstractItemView::SingleSelection);
  adListView_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  adListView_->horizontalHeader()->setSectionsClickable(true);
  // The comment column takes whatever width is left, which is why FitListColumns reserves room for
  // it but sets no width.
  adListView_->horizontalHeader()->setStretchLastSection(true);
  adListView_->horizontalHeader()->setSortIndicatorShown(true);
  for (int c = 0; c < kAdapterListColumns; ++c) adListView_->setColumnWidth(c, DefaultColumnWidth(c));
  connect(adListView_->horizontalHeader(), &QHeaderView::sectionClicked, this, &TMainForm::ListColumnClick);
  connect(adListView_, &QTableView::doubleClicked, Action("AdaptersFormAction"), &QAction::trigger);
  // Enter on a row opens it as a double click does.
  adListView_->installEventFilter(this);
  adListView_->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(adListView_, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
    QMenu menu(this);
    QAction* list = menu.addAction(QStringLiteral("Список"));
    QAction* table = menu.addAction(QStringLiteral("Таблица"));
    list->setCheckable(true);
    table->setCheckable(true);
    list->setChecked(!reportView_);
    table->setChecked(reportView_);
    menu.addSeparator();
    // These are the window's own actions and run their handlers themselves; after the menu closes,
    // only the two choices of view remain to be dealt with.
    menu.addAction(Action("AdaptersFormAction"));
    menu.addAction(Action("CurrValuesAction"));
    menu.addAction(Action("DataBaseAction"));
    QAction* chosen = menu.exec(adListView_->viewport()->mapToGlobal(pos));
    if (chosen == list || chosen == table) {
      reportView_ = chosen == table;
      // The plain list is the same table with its header and every column but the name hidden.
      // RestorePlacement repeats these two steps for the stored view, so they must stay alike.
      adListView_->horizontalHeader()->setVisible(reportView_);
      for (int c = 1; c < kAdapterListColumns; ++c) adListView_->setColumnHidden(c, !reportView_);
    }
  });
  outer->addWidget(adListView_, 1);
  setCentralWidget(central);
}

void TMainForm::CreateStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setObjectName(QStringLiteral("StatusBar"));
  for (size_t i = 0; i < statusPanels_.size(); ++i) {
    auto* panel = new QLabel(bar);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setTextFormat(Qt::PlainText);
    panel->setFrameShape(QFrame::Panel);
    panel->setFrameShadow(QFrame::Sunken);
    // Panels 0 to 4 hold the link settings and get their widths in UpdateStatusBar. Panel 5 takes
    // the rest of the bar and carries progress texts, tips and the reason why the port is closed.
    bar->addWidget(panel, i == 5 ? 1 : 0);
    statusPanels_[i] = panel;
    // Mouse events go to the label under the pointer, so a filter on the bar alone would not catch
    // clicks on the panels.
    panel->installEventFilter(this);
  }
  bar->installEventFilter(this);
  bar->setContextMenuPolicy(Qt::CustomContextMenu);
  connect(bar, &QWidget::customContextMenuRequested, this, [this, bar](const QPoint& pos) {
    // The caller owns the menu it gets, and it is deleted here once a choice has been made.
    std::unique_ptr<QMenu> menu(BuildPortPopupMenu());
    menu->exec(bar->mapToGlobal(pos));
  });
}

// Puts status tips into panel 5 instead of letting the status bar show them, since its temporary
// messages hide the ordinary panels while they are up.
bool TMainForm::event(QEvent* event) {
  if (event->type() != QEvent::StatusTip) return QMainWindow::event(event);
  const QString tip = static_cast<QStatusTipEvent*>(event)->tip();
  QLabel* panel = statusPanels_[5];
  if (!tip.isEmpty()) {
    // Saved for the first tip in a row alone. Moving from one menu item to the next brings a new
    // tip without an empty one between, and saving again would keep the first tip as the text to
    // put back.
    if (!beforeTip_) beforeTip_ = panel->text();
    panel->setText(tip);
  } else if (beforeTip_) {
    panel->setText(*beforeTip_);
    beforeTip_.reset();
  }
  return true;
}

// Handles Enter in the adapter list and the mouse on the status bar. Returning true stops the
// event there; everything else goes on to the base class.
bool TMainForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == adListView_ && event->type() == QEvent::KeyPress) {
    const auto* key = static_cast<QKeyEvent*>(event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && adListView_->currentIndex().isValid()) {
      // The key is consumed even when the action is disabled, so the table does not handle it in
      // its own way.
      if (QAction* open = Action("AdaptersFormAction"); open->isEnabled()) open->trigger();
      return true;
    }
  }
  const bool onBar = watched == statusBar() || std::find(statusPanels_.begin(), statusPanels_.end(), watched) != statusPanels_.end();
  if (onBar && event->type() == QEvent::MouseButtonDblClick) {
    Action("PortAction")->trigger();
    return true;
  }
  // The middle button opens or closes the port directly, without the popup menu.
  if (onBar && event->type() == QEvent::MouseButtonRelease &&
      static_cast<QMouseEvent*>(event)->button() == Qt::MiddleButton) {
    PortActiveItemClick();
    return true;
  }
  // Covers the panels; a request on the bar itself arrives through its customContextMenuRequested
  // signal, and handling it here too would open the menu twice.
  if (onBar && watched != statusBar() && event->type() == QEvent::ContextMenu) {
    std::unique_ptr<QMenu> menu(BuildPortPopupMenu());
    menu->exec(static_cast<QContextMenuEvent*>(event)->globalPos());
    return true;
  }
  return QMainWindow::eventFilter(watched, event);
}

// ------------------------------------------------------------------ start-up

void TMainForm::HooksChanged() {
  // To be called after the hooks have been assigned or cleared: assigning one does not change the
  // window by itself. An empty hook leaves its command disabled, and the last call carries the
  // result to the actions and items.
  Action("ReadAction")->setProperty("built", static_cast<bool>(ReadCommand));
  Action("WriteAction")->setProperty("built", static_cast<bool>(WriteCommand));
  Action("PortAction")->setProperty("built", static_cast<bool>(EditPortSettings));
  MenuItem("ConfigItem")->setProperty("built", static_cast<bool>(EditProgramSettings));
  EnablePortActions();
}

namespace {

// The commands that talk to the controller and wait for an open port.
const QStringList kPortCommands = {"ReadVerAction", "CurrValuesAction", "ReadAction",         "WriteAction",
                                   "TimeAction",    "ModemAction",      "StartTestAction",    "SoftUpdateAction",
                                   "ReadPAAS",      "WritePAAS",        "SetSchemeDiffItem",  "SummerWinterYearItem",
                                   "PasswordMenuItem", "DriversItem"};
// The commands offered in expert mode only.
const QStringList kExpertCommands = {"TehnoModeAction",     "WorkModeAction",    "RestartAction",
                                     "TermAction",          "MemAction",         "WriteAVRAction",
                                     "MakeNewRecordAction", "MakeSendingAction", "MakeModemInitAction",
                                     "SoftUpdateAction"};

}  // namespace

// The window's half of the decision whether a command is enabled, judged by name from the present
// state; CommandInstalled is the other half. A name that no rule mentions is allowed. It remembers
// nothing, so whoever changes the port, the mode, the image or the list must see that
// UpdateActions runs afterwards.
bool TMainForm::WindowRule(const QAction* Command) const {
  const QString name = Command->objectName();
  if (kPortCommands.contains(name) && !commPort_->Active()) return false;
  // A name may stand in both lists: SoftUpdateAction needs an open port and expert mode together.
  if (kExpertCommands.contains(name) && !context_.ExpertMode) return false;
  TOkv33042LKXEprom* image = okv_->Eprom();
  // Reading or writing the program makes sense only while the image holds one; without an image
  // both commands are off.
  if ((name == QStringLiteral("ReadPAAS") || name == QStringLiteral("WritePAAS")) &&
      (image == nullptr || !image->HasAnalysisProgram()))
    return false;
  // Depends on the number of rows in the list, which is why FillAdapterList ends by calling
  // UpdateActions.
  if (name == QStringLiteral("CurrValuesAction") && adListModel_->rowCount() == 0) return false;
  // The base items follow the type of their base.
  static const QRegularExpression kBaseItem(
      QStringLiteral("^(ViewBase|SenderRecBase|SelectiveBase|ClearBase|CheckBase)([1-8])$"));
  const QRegularExpressionMatch base = kBaseItem.match(name);
  if (base.hasMatch()) {
    if (image == nullptr) return false;
    // The pattern lets through the digits 1 to 8 alone, so the index is 0..7: "ViewBase3" looks at
    // Bases[2]. Changing the pattern's range would need the array to match.
    const int type = image->Bases[static_cast<size_t>(base.captured(2).toInt() - 1)].DatabaseType;
    const QString kind = base.captured(1);
    if (kind == QStringLiteral("ViewBase") || kind == QStringLiteral("CheckBase")) return type != 0;
    // A base of type 0 is refused by each of these kinds. Here type 4 is refused as well.
    if (kind == QStringLiteral("SenderRecBase")) return type != 0 && type != 4;
    // Offered for an archive base alone, and only if the dialog that chooses its adapters has been
    // supplied; without that hook the command could not ask its question.
    if (kind == QStringLiteral("SelectiveBase")) return type == kBaseArchive && BaseChoices.ChooseAdaptersToCollect;
    // Clearing an archive base asks which adapters, in a dialog of the base windows.
    return type != 0 && type != 3 && (type != kBaseArchive || BaseChoices.ChooseAdaptersToClear);
  }
  return true;
}

// Sets the enabled state of every registered command from scratch, so it can be called at any time
// after construction and as often as needed, and no caller has to know what was enabled before.
void TMainForm::UpdateActions() {
  for (const auto& [name, action] : actions_) action->setEnabled(CommandInstalled(action) && WindowRule(action));
  for (const auto& [name, item] : items_) {
    // A submenu's title has no handler and would be disabled as not installed, closing the whole
    // submenu. Its state is set below or in Prepare.
    if (item->menu() != nullptr) continue;
    item->setEnabled(CommandInstalled(item) && WindowRule(item));
  }
  // The menu items that stand for an action follow it; the submenus of
  // controller commands follow the port.
  MenuItem("TehnoModeItem")->setEnabled(Action("TehnoModeAction")->isEnabled());
  // These forwarding items are not marked as built, so the loop above has just disabled them. The
  // copying must therefore come after the loop.
  MenuItem("WorkModeItem")->setEnabled(Action("WorkModeAction")->isEnabled());
  MenuItem("SelListItem")->setEnabled(Action("SelListAction")->isEnabled());
  MenuItem("ExtCfgItem")->setEnabled(Action("ExtCfgAction")->isEnabled());
  // These two submenus are shut as a whole while the port is closed, whatever the state of the
  // items in them.
  const bool active = commPort_->Active();
  MenuItem("OkvConfigItem")->setEnabled(active);
  MenuItem("ClearRAMItem")->setEnabled(active);
}

void TMainForm::Prepare(bool Connect, bool SuiteSession, bool SuiteMenuEnabled) {
  SuiteSessionOpen = SuiteSession;
  ModemConnected = false;
  // UpdateStatusBar does nothing until a current device is set, so this comes before everything
  // that shows the controller's state.
  context_.SetCurrentDevice(okv_.get());
  context_.RefreshDeviceInfo = [this] { RefreshDeviceInfo(); };
  // The start-up read happens before the panel and the list are filled, so the window appears with
  // what the read brought. Without the hook it is skipped.
  if (Connect && ReadConfiguration) {
    const int code = ReadConfiguration();
    if (code != 0) okv_->ShowError("Ошибка", "", mb::IconError, {0, 6});
  }
  // A start-up read that reached no firmware (nothing answered, or only the
  // boot loader) leaves the panel empty: it shows no version or numbers that
  // were never read.
  if (!Connect || context_.ControllerVersion().Major != 0) RefreshDeviceInfo();
  UpdateImageIndicators();
  RefreshBaseMenus();

  // The suite's menu shows the session; its items wait for the suite's installer.
  MenuItem("ElmarisItem")->setVisible(SuiteSessionOpen);
  MenuItem("ElmarisItem")->setEnabled(SuiteSessionOpen && SuiteMenuEnabled);

  // Expert mode acts twice: here it decides what is seen, while WindowRule decides what is
  // enabled. A command must be listed in both places to disappear and to lose its key.
  const bool expert = context_.ExpertMode;
  for (const char* name : {"MakeNewRecordAction", "MakeSendingAction", "MakeModemInitAction", "SoftUpdateAction"})
    Action(QString::fromLatin1(name))->setVisible(expert);
  MenuItem("WorkModeItem")->setVisible(expert);
  MenuItem("TehnoModeItem")->setVisible(expert);
  MenuItem("SetSenderRecNumItems")->setVisible(expert);
  UpdateActions();
  Action("ExtCfgAction")->setVisible(expert);
  MenuItem("ExtCfgItem")->setVisible(expert);
  okv_->KeepLoadedImage = expert;

  if (elmarisNameLabel_->text() == QStringLiteral("_")) elmarisNameLabel_->clear();
  UpdateStatusBar();
  // Shown last, when texts, menus and enabled states are settled, so the user does not watch them
  // change.
  show();
}

// ------------------------------------------------------------------ refreshing

void TMainForm::OnPortOpenClose() {
  // A closed port leaves no controller connected: the panel stops naming
  // the one the last connect found, and the next connect measures anew.
  if (!commPort_->Active()) ForgetConnectedController();
  // The enabled states and the reason text are renewed before the signal, so a listener finds the
  // window already in step with the port.
  UpdatePortActions();
  UpdateStatusBar();
  emit PortStateChanged();
}

void TMainForm::ModemConnectionLost() {
  // The notice arrives queued, so the call may have been ended or already reported by now. A
  // second notice finds the flag cleared and does nothing.
  if (!ModemConnected) return;
  // A dropped call is a lost link, not the user's choice: the operation
  // running over it ends now, saying so, instead of waiting out every
  // command's time-out.
  ModemConnected = false;
  // Setting the check mark from code does not emit triggered, so this does not run the modem
  // command.
  Action("ModemAction")->setChecked(false);
  ForgetConnectedController();
  if (okv_->Busy()) {
    // Takes the standard result 26 and adds the cause to its text, so the aborted operation ends
    // with a code of its own and a message that names the lost call.
    TResultCode lost = StandardResultOf(26);
    lost.Text += ": связь с модемом потеряна (NO CARRIER)";
    okv_->Abort(lost);
  }
}

void TMainForm::ForgetConnectedController() {
  // Nor does any command go under the key of the controller it last let through.
  okv_->SetGateSerial(std::nullopt);
  // The gate serial is cleared in any case, but without a known controller there is nothing on the
  // panel to take back, and repeated notices cost no refresh.
  if (!context_.Connected.Known) return;
  context_.Connected = {};
  // A command still running refreshes the panel when it ends.
  if (!okv_->Busy()) RefreshDeviceInfo();
}

void TMainForm::UpdatePortActions() {
  // The stored setting is the user's choice (the status bar's "Порт
  // активен", "Параметры связи"): a port that would not open or a link that
  // dropped leaves it, and the next start tries the port again.
  EnablePortActions();
  // Empty means the port is open. Otherwise the text tells two cases apart: the port is wanted but
  // did not open, or it is switched off in the settings.
  QString why;
  if (!commPort_->Active())
    why = context_.AppConfig.PortActive
              ? QStringLiteral("Порт ") + Q(commPort_->Settings().PortName()) + QStringLiteral(" не открыт")
              : QStringLiteral("Порт отключен: команды регистратора доступны, когда в «Параметры связи» (Ctrl+O) "
                               "отмечено «порт активен»");
  // The status bar says why the controller's commands wait, and so do their
  // buttons; once the port is open, the reason goes.
  if (!why.isEmpty())
    statusPanels_[5]->setText(why);
  else if (statusPanels_[5]->text() == portWhy_)
    statusPanels_[5]->clear();
  // The reason is remembered so that a later opening clears the panel only if this very text still
  // stands there, and leaves a progress text or a command's name alone.
  portWhy_ = why;
  // Some names in the list are menu items and not actions; Action returns null for those and they
  // are passed over. An empty tool tip brings back Qt's default, made from the action's text.
  for (const QString& name : kPortCommands)
    if (QAction* action = Action(name)) action->setToolTip(why.isEmpty() ? QString() : action->text() + QLatin1Char('\n') + why);
}

void TMainForm::EnablePortActions() { UpdateImageIndicators(); }

// Follows what the image contains: the two labels show whether it has a mailing and an analysis
// program, and the commands that depend on the image are judged again. It accepts a missing image
// and then hides both labels.
void TMainForm::UpdateImageIndicators() {
  TOkv33042LKXEprom* image = okv_->Eprom();
  senderLabel_->setVisible(image != nullptr && image->HasSender());
  pasLabel_->setVisible(image != nullptr && image->HasAnalysisProgram());
  UpdateActions();
}

void TMainForm::UpdateCrcLabel() {
  TOkv33042LKXEprom* image = okv_->Eprom();
  // Nothing read, loaded or made yet: no checksum to show.
  const bool any = image != nullptr && (image->ImageCrc != 0 || !image->Adapters.empty());
  // Zero stands for no checksum, and the label is then left empty.
  const uint32_t crc = any ? UsedImageCrc(*image) : 0;
  // Padded to eight digits, so 1A2B is shown as "CRC: 00001A2B".
  crcLabel_->setText(crc != 0 ? QStringLiteral("CRC: ") + QStringLiteral("%1").arg(crc, 8, 16, QLatin1Char('0')).toUpper()
                              : QString());
}

void TMainForm::RefreshDeviceInfo() {
  TOkv33042LKXEprom* image = okv_->Eprom();
  // Before any read or load the image is the empty one the program starts
  // with: its zeros are no controller's, and the panel says that nothing has
  // been read instead of showing them as if one had answered. A version read
  // alone (a controller refused by its edition, say) reads no configuration.
  const bool noConfiguration =
      image->SerialNumber == 0 && image->NetAddress == 0 && image->Adapters.empty() && image->ImageCrc == 0;
  // All three must hold: no version text, no version number and no configuration. A version known
  // without a configuration still shows, with dashes for the serial number and address.
  const bool nothingRead = context_.VersionText.empty() && context_.ControllerVersion().Major == 0 && noConfiguration;
  const QString none = QStringLiteral("—");
  const TAppContext::TConnectedController& connected = context_.Connected;
  // The version, serial and address shown are of one controller: the one
  // last identified, whichever command identified it.
  if (connected.Known && !connected.Version.empty())
    versionLabel_->setText(Q(connected.Version));
  else if (!context_.VersionText.empty())
    versionLabel_->setText(Q(context_.VersionText));
  else if (context_.ControllerVersion().Major != 0)
    versionLabel_->setText(Q(context_.ControllerVersion().Text));
  else if (nothingRead)
    versionLabel_->setText(QStringLiteral("не прочитана"));
  else
    versionLabel_->setText(QString::number(okv_->DefaultMajorVersion()) + QStringLiteral(".xx"));
  // The open configuration's controller; the one a connect found is shown
  // beside it when it is another, or alone while the configuration has none.
  const bool ownerless = image->SerialNumber == 0;
  QString serial = noConfiguration ? none : QString::number(image->SerialNumber);
  QString net = noConfiguration ? none : QString::number(image->NetAddress);
  // With no serial number in the configuration, both numbers come from the connected controller,
  // so that the pair shown belongs to one device.
  if (connected.Known && ownerless) {
    serial = QString::number(connected.Serial);
    net = QString::number(connected.Address);
  } else if (connected.Known && connected.Serial != image->SerialNumber) {
    // With serial 100 in the configuration and 200 connected, the label reads "100 (подключён
    // регистратор N 200)".
    serial += QStringLiteral(" (подключён регистратор N %1)").arg(connected.Serial);
    // Its address is said only where it differs: the same number twice says nothing.
    if (connected.Address != image->NetAddress)
      net += QStringLiteral(" (у регистратора N %1: %2)").arg(connected.Serial).arg(connected.Address);
  }
  netLabel_->setText(QStringLiteral("Сетевой адрес: ") + net);
  serialLabel_->setText(QStringLiteral("Серийный номер: ") + serial);
  UpdateCrcLabel();
  FillAdapterList();
  senderLabel_->setVisible(image->HasSender());
  pasLabel_->setVisible(image->HasAnalysisProgram());
  workModeLabel_->setVisible(okv_->WorkMode != 0);
  // The image may have new bases (a repair from the analysis report): their
  // items are named and enabled from the same image, never one without the other.
  RefreshBaseMenus();
}

// Rebuilds the list from the image: rows are made in the image's order, sorted as the user last
// chose, fitted to the width, and one of them is made current.
void TMainForm::FillAdapterList() {
  TOkv33042LKXEprom* image = okv_->Eprom();
  std::vector<TAdapterRow> rows;
  for (int i = 0; i < static_cast<int>(image->Adapters.size()); ++i) {
    const TOkv33042SeriesAdapter* adapter = image->GetSeriesAdapter(i);
    // An entry that gives no series adapter is left out, so the list may have fewer rows than the
    // image has adapters. The row keeps i, and its number in the list may therefore skip values.
    if (adapter == nullptr) continue;
    rows.push_back(MakeAdapterRow(*adapter, i, image->GetAdapterComment(i)));
  }
  adListModel_->SetRows(std::move(rows));
  // New rows come in the image's order, so the chosen sorting has to be applied again each time.
  adListModel_->Sort(SortColumn, SortAscending);
  FitListColumns();
  adListView_->horizontalHeader()->setSortIndicator(SortColumn, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The image's first adapter is focused and selected, wherever the sorting put it.
  const std::vector<TAdapterRow>& sorted = adListModel_->Rows();
  // Looks for the smallest image index among the sorted rows. With an empty list it returns the
  // end, and no row is made current.
  const auto first = std::min_element(sorted.begin(), sorted.end(),
                                      [](const TAdapterRow& a, const TAdapterRow& b) { return a.Index < b.Index; });
  if (first != sorted.end())
    adListView_->setCurrentIndex(adListModel_->index(static_cast<int>(first - sorted.begin()), 0));
  // The number of rows has changed, and CurrValuesAction depends on it.
  UpdateActions();
}

void TMainForm::FitListColumns() {
  // The program's own short texts (number, channel, path, link settings) are
  // shown whole; the names take what is left of the list's width up to the
  // longest, the comment the rest (at least its caption). A column the user
  // widened stays so.
  const QAbstractItemView& view = *adListView_;
  const auto need = [&view, this](int Column) {
    // A column needs the wider of its contents and its caption.
    return std::max(view.sizeHintForColumn(Column), adListView_->horizontalHeader()->sectionSizeHint(Column));
  };
  int used = 0;
  for (int c = 1; c < kAdapterListColumns - 1; ++c) {
    // Columns grow here but do not shrink: one that is 80 wide and needs 60 stays at 80.
    adListView_->setColumnWidth(c, std::max(adListView_->columnWidth(c), need(c)));
    used += adListView_->columnWidth(c);
  }
  // With a list 900 wide, 500 used and 80 needed for the comment, 320 is left. Names that need 400
  // get 320, unless the column is already wider. If the room is negative, the name column keeps
  // its width.
  const int room = adListView_->viewport()->width() - used - need(kAdapterListColumns - 1);
  adListView_->setColumnWidth(0, std::max(adListView_->columnWidth(0), std::min(need(0), room)));
}

void TMainForm::ListColumnClick(int Column) {
  // A second click on the same caption turns the order round; another column starts ascending.
  // Both values are stored by SavePlacement and used again by FillAdapterList, so the choice
  // outlasts a reload of the image.
  if (Column == SortColumn)
    SortAscending = !SortAscending;
  else {
    SortColumn = Column;
    SortAscending = true;
  }
  adListModel_->Sort(SortColumn, SortAscending);
  adListView_->horizontalHeader()->setSortIndicator(SortColumn, SortAscending ? Qt::AscendingOrder : Qt::DescendingOrder);
}

void TMainForm::RefreshBaseMenus() {
  TOkv33042LKXEprom* image = okv_->Eprom();
  for (int n = 1; n <= 8; ++n) {
    const TDatabaseDesc& desc = image->Bases[static_cast<size_t>(n - 1)];
    const QString text = QString::number(n) + QLatin1Char(' ') + Q(DescribeDatabase(desc, 0));
    // The four kinds share one caption per base. The CheckBase items are not among them and keep
    // their bare numbers. Each name must have been made in CreateMenus, as the result is used
    // without a test.
    for (const char* kind : {"ViewBase", "SenderRecBase", "SelectiveBase", "ClearBase"})
      MenuItem(QString::fromLatin1(kind) + QString::number(n))->setText(text);
  }
  UpdateActions();
}

void TMainForm::OperationEnded() {
  // The progress texts belonged to the operation; the panel names the command again.
  statusPanels_[5]->setText(commandText_);
}

void TMainForm::UpdateStatusBar() {
  if (context_.CurrentDevice() == nullptr) return;
  const TPortSettings& ps = commPort_->Settings();
  const bool binary = okv_->BinaryProtocol();
  // The order of the texts is the order of panels 0 to 4: port, speed, frame, protocol and
  // address.
  const std::array<QString, 5> texts = {
      commPort_->Active() ? Q(ps.PortName()) : QStringLiteral("Отключен"), QString::number(ps.BaudRate()),
      FrameText(static_cast<int>(ps.Parity())), binary ? QStringLiteral("BIN") : QStringLiteral("ASCII"),
      QString::number(okv_->DeviceId())};
  // The layout's spacing is used for the margin, but no less than 3 pixels, and 3 if the bar has
  // no layout.
  const int spacing = statusBar()->layout() != nullptr ? std::max(statusBar()->layout()->spacing(), 3) : 3;
  for (size_t i = 0; i < texts.size(); ++i) {
    QLabel* panel = statusPanels_[i];
    panel->setText(texts[i]);
    // Fits each panel to its text: 40 pixels of text, a spacing of 3 and a frame of 1 give 40 + 6
    // + 2 + 2 = 50. It has to be done at each change, as the width is fixed.
    panel->setFixedWidth(panel->fontMetrics().horizontalAdvance(texts[i]) + 2 * spacing + 2 + 2 * panel->frameWidth());
  }
}

void TMainForm::SetFileLabel(const QString& Text) { elmarisNameLabel_->setText(Text); }

// ------------------------------------------------------------------ port popup

QMenu* TMainForm::BuildPortPopupMenu() {
  // Built anew for every opening, so that the list of ports and the check marks show the present
  // state. The caller deletes the menu after use.
  auto* menu = new QMenu(this);
  menu->setObjectName(QStringLiteral("PortPopupMenu"));
  std::vector<std::string> ports;
  ListSerialPorts(ports);
  // Limits the menu to the first 32 ports, so that a system with very many does not make it
  // unusable.
  if (ports.size() > 32) ports.resize(32);
  auto* portGroup = new QActionGroup(menu);
  for (size_t i = 0; i < ports.size(); ++i) {
    const QString name = Q(ports[i]);
    QAction* item = menu->addAction(name);
    item->setObjectName(QStringLiteral("PortItem%1").arg(i));
    item->setCheckable(true);
    item->setActionGroup(portGroup);
    // A port is ticked only when the settings use type 0 and name it. With another type no port in
    // the list is ticked.
    item->setChecked(context_.AppConfig.PortType == 0 && ports[i] == context_.AppConfig.Port);
    connect(item, &QAction::triggered, this, [this, name] { PortItemClick(name); });
  }
  QAction* activeItem = menu->addAction(QStringLiteral("Порт активен"));
  activeItem->setObjectName(QStringLiteral("PortActiveItem"));
  activeItem->setCheckable(true);
  activeItem->setChecked(commPort_->Active());
  connect(activeItem, &QAction::triggered, this, &TMainForm::PortActiveItemClick);
  menu->addSeparator();
  auto* framing = new QActionGroup(menu);
  for (const char* text : {"ASCII", "BIN"}) {
    QAction* item = menu->addAction(QString::fromLatin1(text));
    item->setObjectName(QString::fromLatin1(text) + QStringLiteral("Item"));
    item->setCheckable(true);
    item->setActionGroup(framing);
    // True for the item that names the framing in use: the comparison is with whether the text
    // begins with B.
    item->setChecked(okv_->BinaryProtocol() == (text[0] == 'B'));
    connect(item, &QAction::triggered, this, &TMainForm::FramingItemClick);
  }
  menu->addSeparator();
  QAction* common = menu->addAction(QStringLiteral("Общий адрес"));
  common->setObjectName(QStringLiteral("CommonAddressItem"));
  connect(common, &QAction::triggered, this, &TMainForm::CommonAddressItemClick);
  menu->addSeparator();
  for (int rate : kPopupSpeeds) {
    QAction* item = menu->addAction(QString::number(rate));
    item->setObjectName(QStringLiteral("Speed%1Item").arg(rate));
    connect(item, &QAction::triggered, this, [this, rate] { SpeedItemClick(rate); });
  }
  return menu;
}

void TMainForm::PortItemClick(const QString& Name) {
  QString name = Name;
  name.remove(QLatin1Char('&'));
  // The port is closed before its name changes and opened after the settings are stored. So the
  // new name applies from the opening, and a port that fails to open is still the one remembered.
  commPort_->SetActive(false);
  commPort_->Settings().SetPortName(S(name));
  context_.AppConfig.Port = S(name);
  // Type 0 goes with a port chosen from this list; without it BuildPortPopupMenu would not tick
  // the choice.
  context_.AppConfig.PortType = 0;
  context_.SaveSettingsOrTell();
  commPort_->SetActive(true);
  if (!commPort_->Active())
    UserInterface().MessageBox(CannotOpenPortText(*commPort_), "Tunedesk", mb::Ok | mb::IconWarning);
}

void TMainForm::PortActiveItemClick() {
  commPort_->SetActive(!commPort_->Active());
  context_.AppConfig.PortActive = commPort_->Active();
  // A port that would not open sends no notice: the window is brought up to date here too.
  OnPortOpenClose();
}

void TMainForm::FramingItemClick() {
  // Either item switches the framing over.
  const bool binary = !okv_->BinaryProtocol();
  okv_->SetBinaryProtocol(binary);
  context_.AppConfig.Okv2Protocol = binary ? 1 : 0;
  UpdateStatusBar();
}

void TMainForm::CommonAddressItemClick() {
  // Set in the controller object and in the settings alike, so that both name the same address;
  // the status bar reads it from the controller.
  okv_->SetDeviceId(255);
  context_.AppConfig.Abonent = 255;
  UpdateStatusBar();
}

void TMainForm::SpeedItemClick(int Rate) {
  commPort_->Settings().SetBaudRate(Rate);
  // Reads the speed back from the port's settings, so what is stored is the value they hold and
  // not merely the one asked for.
  context_.AppConfig.Speed = commPort_->Settings().BaudRate();
  context_.SaveSettingsOrTell();
  // Comes after the new speed is set, so that the port is opened with it.
  commPort_->Reopen();
  UpdateStatusBar();
}

// ------------------------------------------------------------------ files

QString TMainForm::StartFolder() const {
  // The remembered folder may have been removed or unmounted since, so it is checked at each use
  // and the home folder takes its place.
  if (!lastFolder_.isEmpty() && QFileInfo(lastFolder_).isDir()) return lastFolder_;
  return QDir::homePath();
}

void TMainForm::NoteFolder(const QString& File) { lastFolder_ = QFileInfo(File).absolutePath(); }

// Asks for one file and returns an empty text when the user cancels. The hook AskFileName, if
// assigned, answers instead of the dialog and gets the same caption, filter, start and direction.
QString TMainForm::AskFile(const QString& Caption, const QString& Filter, bool Save, const QString& Start) {
  const QString start = Start.isEmpty() ? StartFolder() : Start;
  QString file;
  if (AskFileName) {
    file = AskFileName(Caption, Filter, start, Save);
  } else {
    QFileDialog dialog(this, Caption, start, Filter);
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    if (Save) {
      dialog.setAcceptMode(QFileDialog::AcceptSave);
      dialog.setFileMode(QFileDialog::AnyFile);
      // Takes what stands between the first "*." and the next bracket: "Проекты (*.mpx)" gives
      // "mpx", and the two-part filter for bas files gives "bas".
      const QString suffix = Filter.section(QStringLiteral("*."), 1, 1).section(QLatin1Char(')'), 0, 0);
      // A filter whose first pattern is "*.*" gives "*", which is no suffix, and the name is then
      // left as typed.
      if (suffix != QStringLiteral("*")) dialog.setDefaultSuffix(suffix);
    } else {
      dialog.setFileMode(QFileDialog::ExistingFile);
    }
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) file = dialog.selectedFiles().first();
  }
  // A cancelled dialog leaves the remembered folder as it was.
  if (!file.isEmpty()) NoteFolder(file);
  return file;
}

// Without an analysis hook saving is allowed; with one, its answer decides.
bool TMainForm::AnalyseForSave() { return !AnalyseImage || AnalyseImage(false); }

void TMainForm::AfterImageChanged() {
  // The panel shows the new image while its analysis report is open.
  RefreshDeviceInfo();
  // The analysis may change the image, so the indicators and the panel are renewed once more after
  // it. Its answer is not used here, as the image is already in the program.
  if (AnalyseImage) AnalyseImage(false);
  UpdateImageIndicators();
  RefreshDeviceInfo();
}

void TMainForm::LoadActionExecute() {
  // Starts in the folder of the last scheme file if that file still exists; otherwise the empty
  // text lets AskFile fall back to the last folder used.
  const QString start = QFileInfo::exists(SaveDialogFileName) ? QFileInfo(SaveDialogFileName).absolutePath() : QString();
  QString file;
  if (ChooseSchemeFile) {
    // The chooser has loaded the image itself.
    file = ChooseSchemeFile(start);
    if (file.isEmpty()) return;
  } else {
    file = AskFile(QStringLiteral("Чтение с диска"), kMapFilter, false, start);
    if (file.isEmpty()) return;
    if (!LoadImageFile(context_, S(file))) return;
  }
  // Lets waiting events run, repainting after the closed dialog among them, before the analysis
  // opens its report.
  QCoreApplication::processEvents();
  AfterImageChanged();
  elmarisNameLabel_->setText(file);
  // Kept after a successful load only, so the next save offers this name and SavePlacement stores
  // it.
  SaveDialogFileName = file;
}

void TMainForm::SaveActionExecute() {
  // Holding Shift while giving the command skips the analysis, so an image that it would refuse
  // can still be written to disk.
  if (!(QApplication::keyboardModifiers() & Qt::ShiftModifier) && !AnalyseForSave()) return;
  const QString file = AskFile(QStringLiteral("Запись на диск"), kMapFilter, true,
                               SaveDialogFileName.isEmpty() ? QString() : SaveDialogFileName);
  if (file.isEmpty()) return;
  // Noted before the result is known, so after a failed save the next attempt offers the same name
  // again.
  SaveDialogFileName = file;
  okv_->SaveImageToFile(S(file));
  // The save returns nothing itself; its outcome is read from the controller's last result.
  if (okv_->LastResult().Code != 0) {
    UserInterface().MessageBox(okv_->LastResult().Text + "\r" + S(file), "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  elmarisNameLabel_->setText(file);
  UpdateCrcLabel();
}

void TMainForm::OpenProjectItemClick() {
  const QString file = AskFile(QStringLiteral("Открыть проект"), kOpenProjectFilter, false);
  if (file.isEmpty()) return;
  // Noted before the project is loaded, because the project brings its own link settings and
  // applying them may change the port.
  const bool wasActive = commPort_->Active();
  if (!LoadProject(context_, S(file))) return;
  AfterImageChanged();
  // Applied after the image is in place, and before the port is reopened below, so that the port
  // opens with the project's settings.
  if (ApplyConfig) ApplyConfig(context_.AppConfig);
  UpdateStatusBar();
  elmarisNameLabel_->setText(file);
  ProjectFileName = file;
  if (wasActive) commPort_->Reopen();
  UpdateStatusBar();
}

void TMainForm::SaveProjectItemClick() {
  const QString file = AskFile(QStringLiteral("Сохранить проект"), kSaveProjectFilter, true, ProjectFileName);
  if (file.isEmpty()) return;
  // On failure the project's name and the label stay as they were, so the window does not name a
  // file that was not written.
  if (!SaveProject(context_, S(file))) return;
  ProjectFileName = file;
  elmarisNameLabel_->setText(file);
  UpdateCrcLabel();
}

void TMainForm::MakeDBDescrActionExecute() {
  // A description the controller's numbers would not match is not offered a file name.
  if (const std::string refusal = DatabaseDescriptionRefusal(*okv_->Eprom()); !refusal.empty()) {
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  // A name the code page cannot hold is named before anything is written; «Нет» the default.
  if (const std::string question = DatabaseDescriptionQuestion(*okv_->Eprom());
      !question.empty() &&
      UserInterface().MessageBox(question, "Подтверждение", mb::YesNo | mb::IconWarning | mb::DefButton2) != mb::IdYes)
    return;
  // Asked for only after both checks above, so the user does not choose a name for a description
  // that is then refused.
  const QString file = AskFile(QStringLiteral("Создать файл описания баз"), kBasFilter, true);
  if (file.isEmpty()) return;
  const FileResult result = SaveDatabaseDescription(*okv_->Eprom(), S(file));
  if (!result)
    UserInterface().MessageBox(result.error + "\r" + S(file), "Ошибка", mb::Ok | mb::IconError);
}

// ------------------------------------------------------------------ controller commands

void TMainForm::ReadVerActionExecute() { ConnectController(context_, true); }

void TMainForm::ReadActionExecute() {
  // The panel is refreshed whether the read worked or not, since a read that broke off may still
  // have identified another controller.
  if (ReadCommand) ReadCommand();
  RefreshDeviceInfo();
  UpdateImageIndicators();
  // A read that did not go through says so where the command's name stands:
  // the list shows the configuration the program had before.
  const TResultCode& result = okv_->LastResult();
  const QString read = Action("ReadAction")->text();
  // Code 6 is worded as interrupted, and any other code but 0 as a failure with its message. Line
  // breaks become spaces, as the panel has one line.
  if (result.Code == 6)
    statusPanels_[5]->setText(read + QStringLiteral(" прервано: конфигурация в программе прежняя"));
  else if (result.Code != 0)
    statusPanels_[5]->setText(read + QStringLiteral(" не выполнено: ") + MessageText(result.Text).replace(QLatin1Char('\n'), QLatin1Char(' ')));
}

void TMainForm::WriteActionExecute() {
  if (WriteCommand) WriteCommand();
  RefreshDeviceInfo();
}

void TMainForm::SetSchemeDiffItemClick() {
  // SuiteLink gives a usable object even with no suite present, so the command needs no case of
  // its own for that.
  PartialWriteCommand(context_, SuiteLink());
  RefreshDeviceInfo();
}

bool TMainForm::EditPrintOptions() {
  TPrintOptionsForm options(context_, this);
  // Lets the options dialog load another scheme while it is open. The image is replaced in the
  // program itself, so the window is refreshed at once, and cancelling the dialog later does not
  // bring the old image back.
  options.ChooseSchemeFile = [this](std::string& Path) {
    if (!ChooseSchemeFile) return false;
    const QString file = ChooseSchemeFile({});
    if (file.isEmpty()) return false;
    Path = S(file);
    AfterImageChanged();
    elmarisNameLabel_->setText(file);
    return true;
  };
  return options.exec() == QDialog::Accepted;
}

void TMainForm::ProduceReport(int Choice) {
  const TConfig& c = context_.AppConfig;
  // With none of the three parts chosen there is nothing to report, and the hook is not called.
  if (!c.PrintBaseConfig && !c.PrintScheme && !c.PrintDBParams) return;
  if (NavigatorSteps.ProduceReport) NavigatorSteps.ProduceReport(Choice);
}

void TMainForm::PrintActionExecute() {
  if (EditPrintOptions()) ProduceReport(0);
}

TTestResultsForm& TMainForm::SelfTestForm() {
  // Made at first use and kept, so both test commands share one window; the main window, as its
  // parent, deletes it.
  if (testResultsForm_ == nullptr) testResultsForm_ = new TTestResultsForm(this);
  return *testResultsForm_;
}

void TMainForm::StartTestActionExecute() {
  TTestResultsForm& form = SelfTestForm();
  form.PrepareTest();
  // Posted before exec and delivered by the dialog's own event loop, so the test begins once the
  // window is running. Sending the event directly would run the test before the dialog is open.
  QCoreApplication::postEvent(&form, new QEvent(TTestResultsForm::WMStartTestEvent));
  form.exec();
}

void TMainForm::StandardTestItemClick() {
  // Unlike the command above, this one connects first and opens nothing if that fails. It posts no
  // start event, so opening the window does not by itself begin the test.
  if (ConnectController(context_, true) != 0) return;
  TTestResultsForm& form = SelfTestForm();
  form.PrepareTest();
  form.exec();
}

void TMainForm::RegenerateActionExecute() { RegenerateController(context_); }

void TMainForm::MakeNewRecordActionExecute() {
  // Made at first use and then reused; the parent deletes it with the main window.
  if (makeRecordForm_ == nullptr) makeRecordForm_ = new TMakeRecordForm(context_, this);
  makeRecordForm_->Execute();
}

void TMainForm::SetArchBaseLimitExecute() {
  if (archBaseLimForm_ == nullptr) archBaseLimForm_ = new TArchBaseLimForm(context_, this);
  archBaseLimForm_->Execute();
}

void TMainForm::ShortHelpActionExecute() {
  QStringList lines;
  for (const auto& [name, action] : actions_) {
    // Lists the keys that work at this moment: disabled actions are left out, so the list changes
    // with the port and with expert mode. Keys set on menu items, F5 for instance, are not in
    // actions_ and do not appear.
    if (!action->isEnabled() || action->shortcut().isEmpty() || action->statusTip().isEmpty()) continue;
    lines << action->shortcut().toString(QKeySequence::NativeText) + QLatin1Char('\t') + action->statusTip();
  }
  // The key stands first on each line, so this orders the list by key and not by command.
  lines.sort();
  UserInterface().MessageBox(S(lines.join(QLatin1Char('\n'))), S(Action("ShortHelpAction")->text()),
                             mb::Ok | mb::IconInformation);
}

// ------------------------------------------------------------------ placement

void TMainForm::RestorePlacement() {
  if (context_.SettingsFile.empty()) return;
  IniDocument ini;
  // If the file cannot be loaded, the defaults set by the constructor remain.
  if (!ini.Load(context_.SettingsFile)) return;
  const int left = static_cast<int>(ini.ReadInteger(kSection, "Left", -1));
  const int top = static_cast<int>(ini.ReadInteger(kSection, "Top", -1));
  const int width = static_cast<int>(ini.ReadInteger(kSection, "Width", 0));
  const int height = static_cast<int>(ini.ReadInteger(kSection, "Height", 0));
  // Both numbers must be stored and positive. The limits repeat the window's minimum and maximum
  // size: a stored 3000 by 300 becomes 2000 by 460.
  if (width > 0 && height > 0) resize(std::clamp(width, 550, 2000), std::clamp(height, 460, 2000));
  // Both default to -1, so a missing value leaves the placement to the window system, and so does
  // a negative one. move() takes the position with the frame, which is what SavePlacement stores.
  if (left >= 0 && top >= 0) move(left, top);
  SaveDialogFileName = Q(ini.ReadString(kSection, "SaveDialog1.FileName"));
  if (!SaveDialogFileName.isEmpty()) NoteFolder(SaveDialogFileName);
  reportView_ = ini.ReadInteger(kSection, "AdListView.ViewStyle", 1) != 0;
  // Applies the stored view in the same way as the list's context menu does.
  adListView_->horizontalHeader()->setVisible(reportView_);
  for (int c = 1; c < kAdapterListColumns; ++c) adListView_->setColumnHidden(c, !reportView_);
  // A column past the list is refused by the one rule of restored values.
  SortColumn = static_cast<int>(TFormStorage(this, context_.SettingsFile, std::string(kSection))
                                    .ReadIntegerIn("SortType", 1, 0, kAdapterListColumns - 1));
  SortAscending = ini.ReadBool(kSection, "SortDir", true);
  std::vector<int> widths(kDefaultWidths.begin(), kDefaultWidths.end());
  // The present widths, already scaled to the font, replace the plain defaults before the stored
  // text is read into the same list.
  for (int c = 0; c < kAdapterListColumns; ++c) widths[static_cast<size_t>(c)] = adListView_->columnWidth(c);
  RestoreColumnWidths(ini.ReadString(kSection, "ColumnsWidth"), widths);
  for (int c = 0; c < kAdapterListColumns; ++c) adListView_->setColumnWidth(c, widths[static_cast<size_t>(c)]);
}

void TMainForm::SavePlacement() {
  if (context_.SettingsFile.empty()) return;
  IniDocument ini;
  // If the file is there but cannot be read, nothing is written: saving then would replace it with
  // this section alone.
  if (!ini.LoadForUpdate(context_.SettingsFile)) return;
  // For a maximised window the normal size is stored, not the size of the screen. The plain
  // geometry serves when there is no valid normal one.
  const QRect g = normalGeometry().isValid() ? normalGeometry() : geometry();
  const QPoint at = NormalFramePosition(*this);
  ini.WriteInteger(kSection, "Left", at.x());
  ini.WriteInteger(kSection, "Top", at.y());
  ini.WriteInteger(kSection, "Width", g.width());
  ini.WriteInteger(kSection, "Height", g.height());
  ini.WriteString(kSection, "SaveDialog1.FileName", S(SaveDialogFileName));
  // The view is written under three keys that must agree; RestorePlacement reads
  // AdListView.ViewStyle alone.
  ini.WriteBool(kSection, "AdListItem.Checked", !reportView_);
  ini.WriteBool(kSection, "AdReportItem.Checked", reportView_);
  ini.WriteInteger(kSection, "AdListView.ViewStyle", reportView_ ? 1 : 0);
  ini.WriteInteger(kSection, "SortType", SortColumn);
  ini.WriteBool(kSection, "SortDir", SortAscending);
  std::vector<int> widths;
  for (int c = 0; c < kAdapterListColumns; ++c) widths.push_back(adListView_->columnWidth(c));
  // The widths go out in the order of the columns, the order in which RestorePlacement puts them
  // back.
  ini.WriteString(kSection, "ColumnsWidth", SaveColumnWidths(widths));
  (void)ini.Save(context_.SettingsFile, CodePage::Utf8, 0600);
}

void TMainForm::TellExitWaitsForModalWindow() {
  QWidget* modal = QApplication::activeModalWidget();
  // The message box below runs an event loop of its own, in which the user may press the close box
  // again. The flag keeps a second message from opening on top of the first.
  if (modal == nullptr || tellingExitWaits_) return;
  tellingExitWaits_ = true;
  // Brings the window that blocks the exit to the front, as it may be hidden behind others, and
  // the message then names it by its title.
  modal->raise();
  modal->activateWindow();
  UserInterface().MessageBox("Сначала закройте окно «" + S(modal->windowTitle()) +
                                 "»: пока оно открыто, программа не может завершиться.",
                             "Выход", mb::Ok | mb::IconWarning);
  tellingExitWaits_ = false;
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // The questions come before anything is stored or shut down, so a refusal leaves the program as
  // it was. The question about the service mode is handed over as a callback, for ConfirmExit to
  // ask if it needs to.
  if (!ConfirmExit(context_, InServiceMode, [this] { return ConfirmLeaveServiceMode(); })) {
    event->ignore();
    return;
  }
  // Done while the window still has its geometry and columns, and before the closing steps that
  // follow. Closed is emitted last, after the event has been accepted.
  SavePlacement();
  MainWindowClosing(context_);
  event->accept();
  emit Closed();
}

// ------------------------------------------------------------------ service state

TSuiteLink& TMainForm::SuiteLink() {
  // Static because a reference to it is returned and must stay valid after the call. Callers can
  // use the link without testing whether a suite is there.
  static TNoSuite none;
  return Suite != nullptr ? *Suite : none;
}

TServiceModeState TMainForm::ServiceState() const { return TServiceModeState{InServiceMode, ServiceModeSerial}; }

// Takes both fields together, as ServiceState hands them out, so that the flag and the serial
// number it belongs to do not come apart.
void TMainForm::TakeServiceState(const TServiceModeState& State) {
  InServiceMode = State.InServiceMode;
  ServiceModeSerial = State.ServiceModeSerial;
}

// The leading colons choose the free function; inside the class the member of the same name would
// hide it.
bool TMainForm::ConfirmLeaveServiceMode() { return ::ConfirmLeaveServiceMode(ServiceState()); }
