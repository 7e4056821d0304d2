/*
 * Shows a modal table of names and values that the current controller reports, filled only when
 * the read button is pressed. ShowServInfoForm makes one window and reuses it, so the values of
 * the last read are still there when it is opened again. The destructor clears the global pointer,
 * so after the window is deleted, for instance with its parent, the next call makes a new one.
 */
#include "app/ui/serv_info_form.h"

#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/service_windows_core.h"
#include "controller/ui/dialog_frame.h"
#include "editions/avr_writer.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

TServInfoForm* ServInfoForm = nullptr;

TServInfoForm::TServInfoForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Служебная информация"));
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  ValueListEditor1 = new QTableWidget(kServiceInfoRows, 2, this);
  ValueListEditor1->setAccessibleName(QStringLiteral("Служебная информация"));
  ValueListEditor1->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
  ValueListEditor1->verticalHeader()->hide();
  ValueListEditor1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  ValueListEditor1->setSelectionBehavior(QAbstractItemView::SelectRows);
  for (int i = 0; i < kServiceInfoRows; ++i) {
    ValueListEditor1->setItem(i, 0, new QTableWidgetItem(QString::fromUtf8(kServiceInfoNames[static_cast<size_t>(i)])));
    // The empty value cells are needed: item() returns null for a cell never set, and Value and
    // ReadButtonClick use it unchecked.
    ValueListEditor1->setItem(i, 1, new QTableWidgetItem());
  }
  ValueListEditor1->resizeColumnToContents(0);
  ValueListEditor1->setColumnWidth(0, ValueListEditor1->columnWidth(0) + 12);
  ValueListEditor1->horizontalHeader()->setStretchLastSection(true);
  ValueListEditor1->resizeRowsToContents();
  layout->addWidget(ValueListEditor1);
  ReadButton = new QPushButton(QStringLiteral("Прочитать"), this);
  // A button in a dialog is an auto-default one unless told otherwise, and Enter could then start
  // a read.
  ReadButton->setAutoDefault(false);
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadButtonClick(); });
  layout->addWidget(ReadButton, 0, Qt::AlignRight);
  // The hidden vertical header still gives the sum of the row heights, so this must follow
  // resizeRowsToContents.
  const int rowsHeight = ValueListEditor1->verticalHeader()->length() + ValueListEditor1->horizontalHeader()->height();
  resize(ValueListEditor1->columnWidth(0) + 260,
         rowsHeight + 2 * ValueListEditor1->frameWidth() + ReadButton->sizeHint().height() + 3 * layout->spacing() +
             layout->contentsMargins().top() + layout->contentsMargins().bottom());
}

TServInfoForm::~TServInfoForm() {
  if (ServInfoForm == this) ServInfoForm = nullptr;
}

void ShowServInfoForm(TAppContext& Context, QWidget* Parent) {
  // Context and Parent count only when the window is created; later calls get the existing one
  // with its first context and parent.
  if (!ServInfoForm) ServInfoForm = new TServInfoForm(Context, Parent);
  ServInfoForm->exec();
}

QString TServInfoForm::Value(int Row) const { return ValueListEditor1->item(Row, 1)->text(); }

void TServInfoForm::ReadButtonClick() {
  auto* device = context_.CurrentDevice();
  if (!device) return;
  TOkvServiceInfo info;
  // This read is the required one: when it fails, the device's message is shown and the table
  // keeps its former values.
  if (!device->ReadServiceInfo(info)) {
    UserInterface().MessageBox(device->LastResult().Text, "", mb::Ok);
    return;
  }
  // The version and the mask are optional: either one that cannot be read stays empty, and the
  // other values are still shown.
  std::optional<std::string> version;
  TAVRWriter coprocessor(*device);
  if (coprocessor.ReadVersion()) version = coprocessor.Version();
  std::optional<int> mask;
  const int extensions = device->ReadAllowedRouteExtensions();
  // The returned number alone does not tell a failure, so the result code is checked right after
  // the call.
  if (device->LastResult().Code == 0) mask = extensions;
  const auto values = ServiceInfoValues(info, version, mask);
  for (int i = 0; i < kServiceInfoRows; ++i)
    ValueListEditor1->item(i, 1)->setText(QString::fromStdString(values[static_cast<size_t>(i)]));
}
