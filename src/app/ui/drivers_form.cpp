/*
 * Connects to the controller, reads its installed driver codes and lists them as text in a modal
 * window. DriversCommand stops at the first step that fails, so the window appears only once Fill
 * has succeeded.
 */
#include "app/ui/drivers_form.h"

#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/connect_controller.h"
#include "app/service_windows_core.h"
#include "controller/ui/dialog_frame.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

TDriversForm::TDriversForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Установленные драйверы"));
  auto* layout = new QVBoxLayout(this);
  ListBox1 = new QListWidget(this);
  ListBox1->setAccessibleName(QStringLiteral("Установленные драйверы"));
  layout->addWidget(ListBox1);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(CloseButton, 0, Qt::AlignRight);
  resize(340, 360);
}

bool TDriversForm::Fill(TAppContext& Context) {
  auto* device = Context.CurrentDevice();
  if (!device) return false;
  std::vector<int> codes;
  // Progress is optional. It is hidden again right after the read, before the result is checked,
  // so the error box below does not come up with the progress display still open.
  if (Context.Progress) {
    Context.Progress->SetDevice(device);
    Context.Progress->ShowProgress("Работа с регистратором", 0, 2, 0);
  }
  device->ReadInstalledDrivers(codes);
  if (Context.Progress) Context.Progress->HideProgress();
  if (device->LastResult().Code != 0) {
    device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
    return false;
  }
  // Reached only after a good read, so a failed refill keeps the lines already shown.
  ListBox1->clear();
  for (const std::string& line : DriverListLines(codes)) ListBox1->addItem(QString::fromStdString(line));
  return true;
}

void DriversCommand(TAppContext& Context, QWidget* Parent, const std::function<void(TDriversForm&)>& Exec) {
  if (ConnectController(Context, true) != 0) return;
  TDriversForm form(Parent);
  if (!form.Fill(Context)) return;
  if (Exec)
    Exec(form);
  else
    form.exec();
}
