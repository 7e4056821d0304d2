/*
 * Lets the user pick a controller device known to the suite, and applies its settings when asked.
 * FillDeviceList gets the devices from the session and keeps one settings node for each tree item;
 * the item stores the node's index, by which SelectedNode finds it again. Moving the selection
 * copies the node's connection settings into the dialog's fields and the details text. Closing the
 * window applies nothing: ApplySelection is a separate call that works on the item selected at
 * that time.
 */
#include "suite/ui/elmaris_select_dlg.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "link/modem.h"
#include "suite/mem_ini_file_ex.h"
#include "suite/suite_device_lists.h"
#include "suite/suite_session.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/radio_group.h"
#include "suite/ui/suite_guard.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr int kNodeRole = Qt::UserRole;
}  // namespace

TElmarisSelectDlg::TElmarisSelectDlg(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner)
    : QDialog(Owner), context_(Context), suite_(Suite) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("ElmarisSelectDlg"));
  setWindowTitle(QStringLiteral("Выберите прибор"));

  TreeView1 = new QTreeWidget(this);
  TreeView1->setObjectName(QStringLiteral("TreeView1"));
  TreeView1->setAccessibleName(QStringLiteral("Базы данных"));
  TreeView1->setHeaderHidden(true);
  TreeView1->setRootIsDecorated(false);
  TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  TreeView1->setSelectionBehavior(QAbstractItemView::SelectRows);
  TreeView1->setContextMenuPolicy(Qt::CustomContextMenu);
  DevListPopupMenu = new QMenu(this);
  RefreshItem = DevListPopupMenu->addAction(QStringLiteral("Обновить"));
  SortItem = DevListPopupMenu->addAction(QStringLiteral("Сортировать"));
  SortItem->setCheckable(true);
  connect(RefreshItem, &QAction::triggered, this,
          [this] { RunSuiteGuarded([this] { FillDeviceList(); }, kDeviceListNotMade); });
  connect(SortItem, &QAction::triggered, this, &TElmarisSelectDlg::SortItemClick);
  connect(TreeView1, &QWidget::customContextMenuRequested, this,
          [this](const QPoint& At) { DevListPopupMenu->popup(TreeView1->viewport()->mapToGlobal(At)); });
  connect(TreeView1, &QTreeWidget::currentItemChanged, this, &TElmarisSelectDlg::TreeView1Change);
  // A double click takes the same path as the select button, since accept also ends in done with
  // Accepted.
  connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, [this] { done(QDialog::Accepted); });

  DetailsStaticText = new QLabel(this);
  DetailsStaticText->setObjectName(QStringLiteral("DetailsStaticText"));
  DetailsStaticText->setWordWrap(true);
  DetailsStaticText->setMinimumHeight(DetailsStaticText->fontMetrics().lineSpacing() * 2 + 4);

  QGroupBox* comments = nullptr;
  CommentsRG = MakeRadioGroup(this, QStringLiteral("Загрузка комментариев"),
                          {"игнорировать", "из названий приборов", "сохранённые"}, &comments);

  OKBtn = new QPushButton(QStringLiteral("Выбрать"), this);
  OKBtn->setDefault(true);
  CancelBtn = new QPushButton(QStringLiteral("Отмена"), this);
  connect(OKBtn, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);

  auto* buttons = new QVBoxLayout;
  buttons->addWidget(OKBtn);
  buttons->addWidget(CancelBtn);
  buttons->addStretch();
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(comments, 1);
  bottom->addLayout(buttons);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(TreeView1, 1);
  layout->addWidget(DetailsStaticText);
  layout->addLayout(bottom);
  resize(420, 460);

  FillDeviceList();
  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "ElmarisSelectDlg");
  storage_->RestoreFormPlacement();
  storage_->RestoreIndex(*CommentsRG, "CommentsRG.ItemIndex", 0);
  ReadServerAddress();
}

// The comment choice is read from the radio group here, while the child widgets still exist; Qt
// deletes them only after this body.
TElmarisSelectDlg::~TElmarisSelectDlg() {
  storage_->SaveFormPlacement();
  storage_->WriteInteger("CommentsRG.ItemIndex", CommentsRG->checkedId());
}

void TElmarisSelectDlg::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  TreeView1->setFocus();
}

// Rebuilds the tree and the nodes together, so an item's index always refers to the same filling.
// Without a session both stay empty.
void TElmarisSelectDlg::FillDeviceList() {
  // The tree is emptied first because its items hold indices into nodes_; in the other order items
  // would briefly point at nodes already gone.
  TreeView1->clear();
  nodes_.clear();
  const auto& session = suite_.SuiteSession();
  if (!session) return;
  TProgressForm progress(this);
  progress.setWindowTitle(QStringLiteral("Формирование списка устройств"));
  // The listing callback below returns nothing and so has no means of stopping the listing, hence
  // the disabled button.
  progress.BreakBtn->setEnabled(false);
  progress.ProgressBar->setValue(0);
  progress.ProgressBar->setMaximum(100);
  progress.Step = 1;
  progress.show();
  TreeView1->setUpdatesEnabled(false);
  // The guard turns painting back on at every exit, including an exception from the listing;
  // without it the tree would stay frozen.
  const auto repaint = qScopeGuard([this] { TreeView1->setUpdatesEnabled(true); });
  const auto entries = ListSuiteControllerDevices(*session, [&](int Index, int Count) {
    // The number of devices is known only from the first callback, and the 100 set above merely
    // serves until then. With 12 devices the maximum becomes 12 and each callback moves the bar by
    // one step.
    if (Index == 0) progress.ProgressBar->setMaximum(Count);
    progress.StepIt();
    // The listing runs on the interface thread, so pending events must be handled here for the
    // progress window to be painted.
    QApplication::processEvents();
  });
  for (const TSuiteDeviceEntry& e : entries) {
    auto node = std::make_unique<TMemIniFileEx>();
    node->SetText(e.SettingsText);
    auto* item = new QTreeWidgetItem(TreeView1, QStringList{Q(e.Name)});
    // Taken before push_back, the size is the position the node is about to get: the first item
    // stores 0, the second 1. The index travels with the item, so it stays right when sorting
    // moves the rows.
    item->setData(0, kNodeRole, static_cast<qulonglong>(nodes_.size()));
    nodes_.push_back(std::move(node));
  }
}

void TElmarisSelectDlg::ReadServerAddress() {
  // The leading :: selects the free function; without it the name would resolve to this method.
  SuiteServerAddress = ::ReadServerAddress(suite_.SuiteDriverClsid(), suite_.SuiteConnectionData(), ServerDriverClsid);
}

// Gives null when nothing is selected or the stored index lies outside nodes_. The node still
// belongs to the dialog, and the next FillDeviceList destroys it, so the pointer must not be kept.
TMemIniFileEx* TElmarisSelectDlg::SelectedNode() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  if (item == nullptr) return nullptr;
  const auto index = item->data(0, kNodeRole).toULongLong();
  return index < nodes_.size() ? nodes_[index].get() : nullptr;
}

QString TElmarisSelectDlg::SelectedText() const {
  const QTreeWidgetItem* item = TreeView1->currentItem();
  return item != nullptr ? item->text(0) : QString();
}

// With no selection the fields and the details text keep the values of the last device. Keys
// absent from the node get the defaults given here, for example "?" for the port name and 19200
// for the baud rate.
void TElmarisSelectDlg::TreeView1Change() {
  const TMemIniFileEx* node = SelectedNode();
  if (node == nullptr) return;
  UseServer = node->ReadBool("SERVER_PROPERTIES", "USE_SERVER", false);
  PortName = node->ReadString("CONNECTION_PROPERTIES", "PORT_NAME", "?");
  UseModem = node->ReadBool("MODEM_PROPERTIES", "USE_MODEM", false);
  BaudRate = static_cast<int>(node->ReadInteger("CONNECTION_PROPERTIES", "BAUD_RATE", 19200));
  NetNumber = static_cast<int>(node->ReadInteger("PROPERTIES", "NET_NUMBER", 255));
  Protocol = static_cast<int>(node->ReadInteger("PROPERTIES", "PROTOCOL", 0));
  DetailsStaticText->setText(Q(SelectionDetails(*node, "транспортный сервер Эльмариса")));
}

// Enabling sorting sorts at once by whatever order the header holds, so the ascending order is
// then set explicitly. Switching it off does not bring the earlier order back; the rows stay as
// they are until the list is filled again.
void TElmarisSelectDlg::SortItemClick() {
  const bool sorted = SortItem->isChecked();
  TreeView1->setSortingEnabled(sorted);
  if (sorted) TreeView1->sortItems(0, Qt::AscendingOrder);
}

// The result starts with the current LastBase, so a caller gets a usable base even when nothing is
// selected and the call returns early.
TSelectionResult TElmarisSelectDlg::ApplySelection(TOkv& Controller, TModemSettings* Modem) {
  TSelectionResult result;
  result.LastBase = LastBase;
  TMemIniFileEx* node = SelectedNode();
  if (node == nullptr) return result;
  TSelectionTarget target;
  target.Controller = &Controller;
  target.Config = &context_.AppConfig;
  target.Modem = Modem;
  target.Secrets = &context_.Secrets();
  target.ServerAddress = SuiteServerAddress;
  target.SaveConfig = [this] { context_.SaveSettingsOrTell(); };
  target.UpdateStatusBar = UpdateStatusBar;
  // A group with no checked button reports -1, which is raised to 0 before it is passed on as the
  // comment choice.
  result = ::ApplySelection(suite_.SuiteSession().get(), *node, target, LastBase, std::max(0, CommentsRG->checkedId()));
  // On a refusal LastBase stays unchanged and nothing is shown here; the text goes back to the
  // caller in the result.
  if (!result.Refusal.empty()) return result;
  LastBase = result.LastBase;
  // A rejected image does not end the call: the user is told, a notice may still follow, and the
  // caller can see it from ImageAccepted in the result.
  if (!result.ImageAccepted)
    UserInterface().MessageBox("Конфигурация устройства в базе повреждена; текущая конфигурация оставлена без изменений",
                               "Ошибка", mb::Ok | mb::IconError);
  if (!result.Notice.empty()) UserInterface().MessageBox(result.Notice, "Внимание", mb::Ok | mb::IconWarning);
  return result;
}
