/*
 * Lets the user name and tick the bases of the current controller, then registers each ticked one
 * in the suite as a device. Init fills the eight rows from the controller's image, ItemChanged
 * copies typed names into Names, and Button1Click checks names and link settings before accepting.
 * Acceptance reaches done, which hides the window and runs FormClose: that saves the image once to
 * a temporary file and calls CreateSuiteDevice for each ticked base. Row number, index in Names
 * and base number are the same value throughout, so rows must not be sorted, added or removed.
 */
#include "suite/ui/add_elmaris_dvc_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "app/database_description.h"
#include "app/service_windows_core.h"
#include "app/ui/main_form.h"
#include "app/ui/one_line_edit.h"
#include "app/ui/view_columns.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "common/text_line.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "link/socket_port.h"
#include "suite/suite_device_lists.h"
#include "suite/suite_devices.h"
#include "suite/suite_session.h"
#include "suite/ui/progress_form.h"
#include "suite/ui/radio_group.h"
#include "suite/ui/suite_action.h"
#include "suite/ui/suite_guard.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }

// A device's name is typed as one line of plain text, as every name is.
class TDeviceNameDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // Any editor that is not a QLineEdit is returned as the base class made it, without the one-line
  // rule.
  QWidget* createEditor(QWidget* Parent, const QStyleOptionViewItem& Option, const QModelIndex& Index) const override {
    QWidget* editor = QStyledItemDelegate::createEditor(Parent, Option, Index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) KeepOneLine(*edit);
    return editor;
  }
};
}  // namespace

TAddElmarisDvcForm::TAddElmarisDvcForm(TMainForm& Main, TAppContext& Context, TElmarisSuiteLink& Suite)
    : QDialog(&Main), main_(Main), context_(Context), suite_(Suite) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("AddElmarisDvcForm"));
  setWindowTitle(QStringLiteral("Добавление новых устройств"));
  // The part of the action's settings that does not change; FormClose adds FileName once the copy
  // of the image exists.
  ActionSettings.ReadSource = 2;
  ActionSettings.DropDeviceGroups = true;

  BaseModel = new QStandardItemModel(8, 3, this);
  BaseModel->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("Название устройства"), QStringLiteral("Описание")});
  for (int i = 0; i < 8; ++i) {
    auto* number = new QStandardItem(QString::number(i + 1));
    number->setCheckable(true);
    number->setEditable(false);
    BaseModel->setItem(i, 0, number);
    BaseModel->setItem(i, 1, new QStandardItem);
    auto* description = new QStandardItem;
    description->setEditable(false);
    BaseModel->setItem(i, 2, description);
  }
  BaseTreeView = new QTreeView(this);
  BaseTreeView->setObjectName(QStringLiteral("BaseTreeView"));
  BaseTreeView->setAccessibleName(QStringLiteral("Базы данных"));
  BaseTreeView->setModel(BaseModel);
  BaseTreeView->setRootIsDecorated(false);
  BaseTreeView->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed |
                                QAbstractItemView::SelectedClicked);
  BaseTreeView->header()->setStretchLastSection(true);
  BaseTreeView->setColumnWidth(0, 50);
  BaseTreeView->setColumnWidth(1, 220);
  BaseTreeView->setItemDelegateForColumn(1, new TDeviceNameDelegate(BaseTreeView));
  // Connected after the cells are in place, so building the rows does not reach ItemChanged. Later
  // fills by code hold filling_ instead.
  connect(BaseModel, &QStandardItemModel::itemChanged, this, &TAddElmarisDvcForm::ItemChanged);

  ModemCheckBox = new QCheckBox(QStringLiteral("через модем номер"), this);
  TelNumComboBox = new QComboBox(this);
  TelNumComboBox->setMinimumWidth(180);
  connect(ModemCheckBox, &QCheckBox::clicked, this, &TAddElmarisDvcForm::ModemCheckBoxClick);

  QGroupBox* comments = nullptr;
  CommentsRG = MakeRadioGroup(this, QStringLiteral("Использование комментариев"),
                          {"игнорировать", "подставлять в названия приборов", "сохранять в базе"}, &comments);

  Button1 = new QPushButton(QStringLiteral("OK"), this);
  Button1->setDefault(true);
  connect(Button1, &QPushButton::clicked, this, &TAddElmarisDvcForm::Button1Click);

  auto* modemRow = new QHBoxLayout;
  modemRow->addWidget(ModemCheckBox);
  modemRow->addWidget(TelNumComboBox, 1);
  auto* bottom = new QHBoxLayout;
  auto* left = new QVBoxLayout;
  left->addLayout(modemRow);
  left->addStretch();
  bottom->addLayout(left, 1);
  bottom->addWidget(comments);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Button1);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(BaseTreeView, 1);
  layout->addLayout(bottom);
  layout->addLayout(buttons);
  resize(640, 400);
  AskBeforeFieldsDrop(*this);
}

// checkedId() gives -1 while no button is chosen; that counts as 0, the mode that ignores
// comments.
int TAddElmarisDvcForm::CommentsMode() const { return std::max(0, CommentsRG->checkedId()); }

// Names of bases that are in use stay from the previous opening; only those of unused bases are
// emptied. Without a current device desc is null for each row, so the whole table is disabled and
// blank.
void TAddElmarisDvcForm::Init() {
  // Each setter below emits itemChanged; the flag keeps ItemChanged from taking these writes for
  // the user's input.
  filling_ = true;
  const TOkv33042LKXEprom* image = context_.CurrentDevice() != nullptr ? context_.CurrentDevice()->Eprom() : nullptr;
  for (int i = 0; i < 8; ++i) {
    const TDatabaseDesc* desc = image != nullptr ? &image->Bases[static_cast<size_t>(i)] : nullptr;
    const bool used = desc != nullptr && desc->DatabaseType != kBaseUnused;
    // Emptied before the cell is written, because the text set below is taken from Names.
    if (!used) Names[static_cast<size_t>(i)].clear();
    BaseModel->item(i, 0)->setCheckState(Qt::Unchecked);
    for (int c = 0; c < 3; ++c) BaseModel->item(i, c)->setEnabled(used);
    BaseModel->item(i, 1)->setText(Q(Names[static_cast<size_t>(i)]));
    BaseModel->item(i, 1)->setEditable(used);
    BaseModel->item(i, 2)->setText(desc != nullptr ? Q(DescribeDatabase(*desc, kDescribeAdapterCount)) : QString());
  }
  filling_ = false;
  // The bases' descriptions whole.
  WidenColumnWithWindow(*BaseTreeView, *BaseTreeView->header(), 2);

  // A null DialNumber means no modem connection was chosen; otherwise it points to the number to
  // show.
  ModemCheckBox->setChecked(context_.DialNumber != nullptr);
  TelNumComboBox->clear();
  for (const std::string& number : CommaTextToList(context_.AppConfig.PhoneNumbers)) TelNumComboBox->addItem(Q(number));
  int index = 0;
  // findText gives -1 for a number that is not in the list; the first number is shown then. An
  // empty list has no row 0, hence the -1 passed below.
  if (context_.DialNumber != nullptr) index = std::max(0, TelNumComboBox->findText(Q(*context_.DialNumber)));
  TelNumComboBox->setCurrentIndex(TelNumComboBox->count() > 0 ? index : -1);
  // setChecked does not emit clicked, so the slot is called directly to bring the number list in
  // step with the box.
  ModemCheckBoxClick();
  ReadExistingNames();
}

// Rebuilds the list from nothing, so it can be called again at any time. Without a session it
// stays empty, and no name counts as taken.
void TAddElmarisDvcForm::ReadExistingNames() {
  ExistingNames.clear();
  const auto& session = suite_.SuiteSession();
  if (!session) return;
  auto devices = session->Devices();
  const int n = devices->Count();
  for (int i = 0; i < n; ++i)
    if (auto d = devices->DeviceByIndex(i)) ExistingNames.push_back(d->Name());
}

void TAddElmarisDvcForm::ModemCheckBoxClick() { TelNumComboBox->setEnabled(ModemCheckBox->isChecked()); }

// Runs on a change in any cell. An edit in column 1 updates Names, a tick in column 0 is taken
// back while the row has no name, and other changes are ignored.
void TAddElmarisDvcForm::ItemChanged(QStandardItem* Item) {
  if (filling_) return;
  const int row = Item->row();
  if (Item->column() == 1) {
    // Whatever way the name came (a paste, a drop), the suite keeps it as one
    // line: a control character, NUL or a line break would show it on two
    // lines, hide part of it, or make two names look the same.
    const std::string typed = Item->text().toStdString();
    const std::string name = PlainLine(typed);
    // The cell is rewritten only when cleaning changed the text; the flag stops that write from
    // entering this method a second time.
    if (name != typed) {
      filling_ = true;
      Item->setText(Q(name));
      filling_ = false;
    }
    Names[static_cast<size_t>(row)] = name;
    return;
  }
  if (Item->column() != 0 || Item->checkState() != Qt::Checked || !Names[static_cast<size_t>(row)].empty()) return;
  // A device needs its name before its base can be ticked.
  filling_ = true;
  Item->setCheckState(Qt::Unchecked);
  filling_ = false;
  // The tick is undone in either case, but the message waits for a visible window.
  if (isVisible()) UserInterface().MessageBox("Введите название устройства", "Внимание", mb::Ok | mb::IconWarning);
}

// Each early return leaves the window open with the user's input intact. Only when all checks pass
// does accept() lead to done and the creation of devices.
void TAddElmarisDvcForm::Button1Click() {
  // Names taken since the window opened (another copy of the program,
  // another program) count too; a suite that cannot be read keeps the window.
  if (!RunSuiteGuarded([this] { ReadExistingNames(); }, kDevicesNotAdded)) return;
  // All eight names are compared, ticked or not, so a taken name in an unticked row also stops the
  // OK.
  for (const std::string& name : Names) {
    // As the lists show them: a name another program stored with NUL or a
    // control character shows blanked, and one typed so must not stand beside it.
    const auto taken = [&name](const std::string& Existing) { return SameShownName(Existing, name); };
    if (std::any_of(ExistingNames.begin(), ExistingNames.end(), taken)) {
      UserInterface().MessageBox("Устройство \"" + name + "\" уже существует.", "Внимание", mb::Ok | mb::IconWarning);
      return;
    }
  }
  // What the suite would keep of the link, refused here while the user can
  // still mend it (the port's settings, the number).
  if (TOkv33042LKX* controller = context_.CurrentDevice(); controller != nullptr) {
    // An empty text means the settings are acceptable. The same SettingsSource feeds FormClose, so
    // what is checked here is what will be stored.
    if (const std::string problem = DeviceSettingsProblem(SettingsSource(*controller)); !problem.empty()) {
      UserInterface().MessageBox(problem + "\nУстройства не добавлены.", "Ошибка", mb::Ok | mb::IconError);
      return;
    }
  }
  accept();
}

// The base call hides the dialog first, and the devices are made after that but before this method
// returns. The widgets still exist, which FormClose needs: it reads the ticks, the modem box and
// the number from them. Any result other than Accepted creates nothing.
void TAddElmarisDvcForm::done(int Result) {
  QDialog::done(Result);
  if (Result == QDialog::Accepted) RunSuiteGuarded([this] { FormClose(); }, kDevicesNotAdded);
}

// Collects values from three places: the controller and its image, the main window's port, and
// this dialog's modem fields. Nothing is cached, so each call reflects the state at that moment.
TDeviceSettingsSource TAddElmarisDvcForm::SettingsSource(TOkv33042LKX& Controller) const {
  TDeviceSettingsSource source;
  const TOkv33042LKXEprom* image = Controller.Eprom();
  source.SerialNumber = image->SerialNumber;
  source.NetNumber = image->NetAddress;
  source.BinaryProtocol = Controller.BinaryProtocol();
  source.TransactionCount = Controller.Transactions;
  source.TimeOutSeconds = Controller.TimeOut();
  source.BlockSize = Controller.BlockSize();
  source.PasswordHex = context_.AppConfig.OkvPassword;
  source.PortName = main_.CommPort().Settings().PortName();
  source.BaudRate = main_.CommPort().Settings().BaudRate();
  source.UseModem = ModemCheckBox->isChecked();
  // Taken whether or not the modem box is ticked; UseModem says if the number applies.
  source.PhoneNumber = TelNumComboBox->currentText().toStdString();
  return source;
}

// The settings and the image copy are made once and shared by all ticked bases; only the base
// number and the name differ between devices.
void TAddElmarisDvcForm::FormClose() {
  TOkv33042LKX* controller = context_.CurrentDevice();
  const auto& session = suite_.SuiteSession();
  if (controller == nullptr || !session) return;
  const TOkv33042LKXEprom* image = controller->Eprom();
  TOkvDeviceSettings settings;
  BuildDeviceSettings(SettingsSource(*controller), &context_.Secrets(), settings);

  // The handle stays in scope until the loop is over, because the actions know the copy only by
  // the name put into ActionSettings.
  const auto file = SaveImageToTempFile(*controller);
  if (!file) {
    controller->ShowError("Ошибка", "", mb::Ok | mb::IconError, {});
    return;
  }
  ActionSettings.FileName = file->FileName();
  // CreateSuiteDevice dereferences ProgressForm, so the window has to exist before the loop.
  EnsureProgressForm(&main_);
  std::string failed;  // the device the suite refused
  try {
    for (int i = 0; i < 8; ++i) {
      if (image->Bases[static_cast<size_t>(i)].DatabaseType == kBaseUnused) continue;
      if (BaseModel->item(i, 0)->checkState() != Qt::Checked) continue;
      // Noted before the call so that the handler can name the device. If bases 1 and 3 are ticked
      // and the second call throws, the message carries the name of base 3.
      failed = Names[static_cast<size_t>(i)];
      CreateSuiteDevice(i, settings);
    }
    // All devices are done; an error from ChangeNotice must not be blamed on the last one.
    failed.clear();
    session->ChangeNotice();
  } catch (const ESuiteError& e) {
    // The devices made before the failure stay; the user learns where it stopped.
    const std::string what = failed.empty() ? std::string() : "Устройство \"" + failed + "\" не добавлено.\n";
    UserInterface().MessageBox(what + e.what(), "Ошибка", mb::Ok | mb::IconError);
  }
}

// Makes one device inside a single transaction. An action that ends without Done is reported here
// and FormClose goes on to the next base, whereas an ESuiteError leaves this method and ends that
// loop.
void TAddElmarisDvcForm::CreateSuiteDevice(int Base, TOkvDeviceSettings& Settings) {
  const std::string& name = Names[static_cast<size_t>(Base)];
  const QString caption = Q("Создание устройства \"" + name + "\"");
  TSuiteActionOutcome outcome;
  {
    // The device, the groups its action makes and the comments are kept
    // together or not at all: a stop, a failure or the end of the program
    // in between leaves no device without its groups.
    TSuiteTransaction transaction(*suite_.SuiteSession());
    auto device = CreateSuiteDeviceRecord(*suite_.SuiteSession(), Settings, Base, name);
    // Leaves without Commit, as does any path on which the action was not Done.
    if (!device) return;
    auto object = suite_.Classes().CreateDeviceObject(kOkvDeviceTypeId);
    object->AttachDevice(device);
    object->Prepare();
    outcome = ExecuteSuiteAction(*ProgressForm, caption, object, 2, ActionSettings.GetText());
    if (outcome.Done()) {
      // The action has added groups to the device in the suite, so it is reloaded before the
      // comments are carried over to it.
      device->Reload();
      CarryAdapterComments(*device, *context_.CurrentDevice(), Base, CommentsMode());
      transaction.Commit();
    }
  }
  // Stands outside the block so that the transaction has ended before the failure is reported.
  ReportSuiteActionFailure(outcome, caption, suite_);
}
