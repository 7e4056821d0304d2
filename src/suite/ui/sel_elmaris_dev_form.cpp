/*
 * Lets the user pick a suite device record matching the current controller image, together with a
 * base and an operation. Init has to succeed before the dialog is shown: it checks the image, sets
 * up the base buttons and fills the list, and later filter clicks fill it again. The list cells
 * carry the record's id and base as item data, and done turns the current row into DeviceId and
 * BaseIndex for the caller. The filters and the operation are read from the form storage on
 * construction and written back on destruction.
 */
#include "suite/ui/sel_elmaris_dev_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardItemModel>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/list_view_cr.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "editions/okv33042_lkx_eprom.h"
#include "suite/suite_device_lists.h"
#include "suite/suite_session.h"
#include "suite/ui/radio_group.h"
#include "suite/ui/suite_guard.h"

namespace {
QString Q(const std::string& s) { return QString::fromStdString(s); }
constexpr int kIdRole = Qt::UserRole;
// Both roles have the same value but do not clash: the id sits on the item of column 0, the base
// on that of column 3.
constexpr int kBaseRole = Qt::UserRole;  // of the "База" cell: the record's base, 0-based
constexpr int kNumberColumnWidth = 70;
}  // namespace

TSelElmarisDevForm::TSelElmarisDevForm(TAppContext& Context, TElmarisSuiteLink& Suite, QWidget* Owner)
    : QDialog(Owner), context_(Context), suite_(Suite) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("SelElmarisDevForm"));
  setWindowTitle(QStringLiteral("Выбор устройства"));

  SerNumCheckBox = new QCheckBox(QStringLiteral("по серийному номеру"), this);
  NetAddrCheckBox = new QCheckBox(QStringLiteral("по сетевому адресу"), this);
  BaseNumCheckBox = new QCheckBox(QStringLiteral("по номеру базы"), this);
  SerNumLabel = new QLabel(this);
  NetNumLabel = new QLabel(this);
  BaseNumRadioGroup = new QGroupBox(QStringLiteral("Номер базы"), this);
  auto* baseGrid = new QGridLayout(BaseNumRadioGroup);
  BaseNumButtons = new QButtonGroup(this);
  for (int i = 0; i < 8; ++i) {
    auto* button = new QRadioButton(QString::number(i + 1), BaseNumRadioGroup);
    // The id is the 0-based base and the caption is one higher: id 5 reads "6" and stands in row
    // 1, column 1 of the 2 by 4 grid.
    BaseNumButtons->addButton(button, i);
    baseGrid->addWidget(button, i / 4, i % 4);
  }
  // Each filter reads the suite's list again.
  const auto refill = [this] { RunSuiteGuarded([this] { FillDeviceList(); }, kDeviceListNotMade); };
  // The clicked signals fire for the user's clicks but not for setChecked, so restoring the
  // settings or preselecting a base in code does not read the suite.
  connect(SerNumCheckBox, &QCheckBox::clicked, this, refill);
  connect(NetAddrCheckBox, &QCheckBox::clicked, this, refill);
  connect(BaseNumCheckBox, &QCheckBox::clicked, this,
          [this] { RunSuiteGuarded([this] { BaseNumCheckBoxClick(); }, kDeviceListNotMade); });
  connect(BaseNumButtons, &QButtonGroup::idClicked, this, refill);

  AdListModel = new QStandardItemModel(0, 4, this);
  AdListModel->setHorizontalHeaderLabels(
      {QStringLiteral("Название"), QStringLiteral("N"), QStringLiteral("Адрес"), QStringLiteral("База")});
  AdListView = new TListViewCR(this, 0);
  AdListView->setObjectName(QStringLiteral("AdListView"));
  AdListView->setAccessibleName(QStringLiteral("Адаптеры"));
  AdListView->setModel(AdListModel);
  AdListView->setRootIsDecorated(false);
  AdListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
  AdListView->setSelectionBehavior(QAbstractItemView::SelectRows);
  AdListView->header()->setStretchLastSection(false);
  for (int c = 1; c < 4; ++c) AdListView->setColumnWidth(c, kNumberColumnWidth);
  connect(AdListView, &QAbstractItemView::doubleClicked, this, [this] { done(QDialog::Accepted); });

  QGroupBox* operation = nullptr;
  OperationRG = MakeRadioGroup(this, QStringLiteral("Операция"),
                          {"замена и добавление", "удаление"}, &operation);
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  auto* filters = new QGridLayout;
  filters->addWidget(SerNumCheckBox, 0, 0);
  filters->addWidget(SerNumLabel, 0, 1);
  filters->addWidget(NetAddrCheckBox, 1, 0);
  filters->addWidget(NetNumLabel, 1, 1);
  filters->addWidget(BaseNumCheckBox, 2, 0);
  filters->setColumnStretch(2, 1);
  auto* top = new QHBoxLayout;
  top->addLayout(filters, 1);
  top->addWidget(BaseNumRadioGroup);
  auto* bottom = new QHBoxLayout;
  bottom->addWidget(operation, 1);
  bottom->addWidget(OKButton, 0, Qt::AlignBottom);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(AdListView, 1);
  layout->addLayout(bottom);
  resize(560, 440);

  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "SelElmarisDevForm");
  storage_->RestoreFormPlacement();
  BaseNumCheckBox->setChecked(storage_->ReadInteger("BaseNumCheckBox.Checked", 0) != 0);
  NetAddrCheckBox->setChecked(storage_->ReadInteger("NetAddrCheckBox.Checked", 0) != 0);
  SerNumCheckBox->setChecked(storage_->ReadInteger("SerNumCheckBox.Checked", 0) != 0);
  // -1: no base chosen.
  const long long base = storage_->ReadIntegerIn("BaseNumRadioGroup.ItemIndex", -1, -1, 7);
  // With -1 no button is checked; checkedId then gives -1 too, and the destructor stores that same
  // value.
  if (base >= 0) BaseNumButtons->button(static_cast<int>(base))->setChecked(true);
  storage_->RestoreIndex(*OperationRG, "OperationRG.ItemIndex", 0);
  // Set here by hand because the restored check box has not run its click handler.
  BaseNumRadioGroup->setEnabled(BaseNumCheckBox->isChecked());
}

TSelElmarisDevForm::~TSelElmarisDevForm() {
  // The widgets can still be read here, as QWidget deletes its children only after this body has
  // finished. The state is saved however the dialog ended, after a cancel too.
  storage_->SaveFormPlacement();
  storage_->WriteInteger("BaseNumCheckBox.Checked", BaseNumCheckBox->isChecked());
  storage_->WriteInteger("BaseNumRadioGroup.ItemIndex", BaseNumButtons->checkedId());
  storage_->WriteInteger("NetAddrCheckBox.Checked", NetAddrCheckBox->isChecked());
  storage_->WriteInteger("SerNumCheckBox.Checked", SerNumCheckBox->isChecked());
  storage_->WriteInteger("OperationRG.ItemIndex", OperationRG->checkedId());
}

// False means that the dialog has nothing to offer: silently when there is no current device or
// image, with a message when none of the image's bases is of a group type.
bool TSelElmarisDevForm::Init() {
  const TOkv33042LKXEprom* image = context_.CurrentDevice() != nullptr ? context_.CurrentDevice()->Eprom() : nullptr;
  if (image == nullptr) return false;
  SerNumLabel->setText(QStringLiteral("(%1)").arg(image->SerialNumber));
  NetNumLabel->setText(QStringLiteral("(%1)").arg(image->NetAddress));
  if (!EnableBaseChoices()) {
    UserInterface().MessageBox("Нет периодических и архивных баз", "Внимание", mb::Ok | mb::IconWarning);
    return false;
  }
  // Comes after EnableBaseChoices because the filter takes its base from the checked button.
  FillDeviceList();
  return true;
}

// Enables the buttons of the group-type bases and checks the lowest, unless SelectionLastBase
// names another enabled one. With groups in bases 2 and 5 (0-based), button 2 is checked first; a
// last base of 5 moves the check there, while 3 leaves it on 2. Without any group base all buttons
// end up disabled, the check is not moved and the result is false.
bool TSelElmarisDevForm::EnableBaseChoices() {
  const TOkv33042LKXEprom* image = context_.CurrentDevice() != nullptr ? context_.CurrentDevice()->Eprom() : nullptr;
  int first = -1;
  for (int i = 0; i < 8; ++i) {
    const bool groups = image != nullptr && IsGroupBaseType(image->Bases[static_cast<size_t>(i)].DatabaseType);
    BaseNumButtons->button(i)->setEnabled(groups);
    if (groups && first < 0) first = i;
  }
  if (first < 0) return false;
  BaseNumButtons->button(first)->setChecked(true);
  const int last = SelectionLastBase ? SelectionLastBase() : -1;
  // isEnabledTo leaves out the state of the group box itself. The box is disabled while the base
  // filter is off, and plain isEnabled would then be false for every button.
  if (last >= 0 && last < 8 && BaseNumButtons->button(last)->isEnabledTo(BaseNumRadioGroup)) BaseNumButtons->button(last)->setChecked(true);
  return true;
}

// Switching the filter on also resets the base to the one EnableBaseChoices prefers. The fill goes
// last because it reads both the check box and the checked button.
void TSelElmarisDevForm::BaseNumCheckBoxClick() {
  if (BaseNumCheckBox->isChecked()) EnableBaseChoices();
  BaseNumRadioGroup->setEnabled(BaseNumCheckBox->isChecked());
  FillDeviceList();
}

void TSelElmarisDevForm::FillDeviceList() {
  // Empty and without a choice until the suite has answered.
  AdListModel->removeRows(0, AdListModel->rowCount());
  // If reading the suite throws, the list stays empty and OK stays disabled.
  OKButton->setEnabled(false);
  const auto& session = suite_.SuiteSession();
  const TOkv33042LKXEprom* image = context_.CurrentDevice() != nullptr ? context_.CurrentDevice()->Eprom() : nullptr;
  if (session && image != nullptr) {
    TMatchFilter filter;
    filter.BySerial = SerNumCheckBox->isChecked();
    filter.ByAddress = NetAddrCheckBox->isChecked();
    filter.ByBase = BaseNumCheckBox->isChecked();
    filter.Serial = image->SerialNumber;
    filter.Address = image->NetAddress;
    filter.Base = BaseNumButtons->checkedId();
    for (const TMatchingDevice& d : ListMatchingDevices(*session, filter)) {
      auto* name = new QStandardItem(Q(d.Name));
      // Stored as qlonglong to match the toLongLong with which done reads it back.
      name->setData(static_cast<qlonglong>(d.Id), kIdRole);
      auto* base = new QStandardItem(Q(d.BaseText));
      base->setData(d.Base, kBaseRole);
      AdListModel->appendRow({name, new QStandardItem(QString::number(d.Serial)),
                              new QStandardItem(QString::number(d.Address)), base});
    }
  }
  // A base a record names wrongly is shown whole, however long; the list is
  // filled before it is first shown, so its texts are measured here.
  const int padding = 4 * (AdListView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, AdListView) + 1);
  // Each fill starts from the plain width, so the column narrows again once the long texts are
  // gone.
  int baseWidth = kNumberColumnWidth;
  for (int r = 0; r < AdListModel->rowCount(); ++r)
    baseWidth = std::max(baseWidth, AdListView->fontMetrics().horizontalAdvance(AdListModel->item(r, 3)->text()) + padding);
  AdListView->setColumnWidth(3, baseWidth);
  const bool any = AdListModel->rowCount() > 0;
  OKButton->setEnabled(any);
  // Makes the first row current, so that OK has a record to return without a click in the list.
  if (any) AdListView->setCurrentIndex(AdListModel->index(0, 0));
}

// QDialog's accept and reject both end in done, so OK, a double click, Esc and the close box all
// set the results here. They are set before the base call, which ends the modal loop. Without
// acceptance or a current row both are -1.
void TSelElmarisDevForm::done(int Result) {
  const QModelIndex row = AdListView->currentIndex();
  if (Result == QDialog::Accepted && row.isValid()) {
    DeviceId = AdListModel->item(row.row(), 0)->data(kIdRole).toLongLong();
    // With the base filter on, the checked button decides the base; otherwise it is the one stored
    // with the chosen record.
    if (BaseNumCheckBox->isChecked()) {
      BaseIndex = BaseNumButtons->checkedId();
    } else {
      BaseIndex = AdListModel->item(row.row(), 3)->data(kBaseRole).toInt();
    }
  } else {
    DeviceId = -1;
    BaseIndex = -1;
  }
  QDialog::done(Result);
}
