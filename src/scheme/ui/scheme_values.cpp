// The scheme editor's "Мгновенные значения" (also read as another type of the
// adapter's family) and "Параметры в базе данных".
#include <QMenu>
#include <QPushButton>

#include "adapters/adapter_registry.h"
#include "adapters/ce_archive_adapters.h"
#include "app/app_context.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/port.h"
#include "scheme/adapter_values.h"
#include "scheme/ui/adapter_value_form.h"
#include "scheme/ui/parameters_form2.h"
#include "scheme/ui/scheme_form.h"

namespace {

// When ExecDialog is set it stands in for the modal loop, and its result is read like that of
// QDialog::exec, so it must return a dialog code such as Accepted.
int Exec(TSchemeForm& Form, QDialog& Dialog) { return Form.ExecDialog ? Form.ExecDialog(Dialog) : Dialog.exec(); }

}  // namespace

bool TSchemeForm::PortOpen() const {
  const TOkv33042LKX* device = context_.CurrentDevice();
  return device != nullptr && device->PortOpen();
}

void TSchemeForm::CurrDataButtonClick() {
  TOkv33042LKX* device = context_.CurrentDevice();
  // The adapter is looked up in the working copy, since that is the image the window will read.
  if (device == nullptr || device->Eprom() == nullptr || WorkImage->GetAdapter(CurrentAdapter) == nullptr) return;
  // The window reads the controller's image: the working copy stands there
  // while it is open, and the controller's own comes back on every way out.
  TDeviceImageGuard guard(*device);
  // The guard has to exist before this call, or it would restore the working copy instead of the
  // controller's image.
  PutWorkingCopy(*device, *WorkImage);
  // Declared after the guard, the form is destroyed before the controller's image comes back.
  TAdapterValueForm form(context_, this);
  if (form.Init(CurrentAdapter, false)) Exec(*this, form);
}

void TSchemeForm::ReadCurrPopupMenuPopup(const QPoint& Where) {
  // A negative tag means that no adapter was chosen for the menu.
  if (ReadCurrPopupTag < 0 || !CurrDataButton->isEnabled()) return;
  BuildReadAsMenu();
  if (!ReadCurrPopupMenu->isEmpty()) ReadCurrPopupMenu->popup(CurrDataButton->mapToGlobal(Where));
}

void TSchemeForm::BuildReadAsMenu() {
  if (ReadCurrPopupMenu == nullptr) {
    ReadCurrPopupMenu = new QMenu(this);
    ReadCurrPopupMenu->setObjectName(QStringLiteral("ReadCurrPopupMenu"));
  }
  // Cleared before the adapter is looked up, so a missing adapter leaves an empty menu, which the
  // popup handler does not show.
  ReadCurrPopupMenu->clear();
  const TCustomAdapter* adapter = WorkImage->GetAdapter(ReadCurrPopupTag);
  if (adapter == nullptr) return;
  for (int code : ReadAsTypeFamily(adapter->TypeCode())) {
    const QString caption = QString::fromUtf8(AdapterTypeCaption(code).data(),
                                              static_cast<qsizetype>(AdapterTypeCaption(code).size()));
    if (code != kCE30XLogType) {
      QAction* item = ReadCurrPopupMenu->addAction(caption);
      item->setData(code);
      connect(item, &QAction::triggered, this, [this, code] { ReadAsTypeClick(code); });
      continue;
    }
    QMenu* logs = ReadCurrPopupMenu->addMenu(caption);
    logs->menuAction()->setData(code);
    const std::vector<std::string> kinds = CE30XLogKinds();
    for (size_t k = 0; k < kinds.size(); ++k) {
      // The tag packs the log kind above the type code: kind 2 gives 2 * 256 + code.
      // ReadAsTypeClick takes it apart again, so type codes must stay below 256.
      const int tag = static_cast<int>(k) * 256 + code;
      QAction* item = logs->addAction(QString::fromStdString(kinds[k]));
      item->setData(tag);
      connect(item, &QAction::triggered, this, [this, tag] { ReadAsTypeClick(tag); });
    }
  }
}

void TSchemeForm::ReadAsTypeClick(int Tag) {
  TOkv33042LKX* device = context_.CurrentDevice();
  const int n = ReadCurrPopupTag;
  if (device == nullptr || device->Eprom() == nullptr || WorkImage->GetAdapter(n) == nullptr) return;
  // A plain item's tag is the type code itself and leaves 0 for the log kind.
  const int code = Tag % 256;
  TDeviceImageGuard guard(*device);
  // From the working copy, so that adapter n is the one the user chose.
  PutWorkingCopy(*device, *WorkImage);
  std::string text;
  // A non-empty result is the reason for the refusal, shown as it is. The early returns from here
  // on need no clean-up, because the guard restores the image.
  if (const std::string refusal = BuildReadingImage(*device, text); !refusal.empty()) {
    UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  // The type is changed in the image text built for the device, not in WorkImage, so the scheme
  // being edited keeps the adapter's real type.
  RetypeAdapterRecord(text, n, code, static_cast<int>(WorkImage->Adapters.size()));
  device->ParseImage(text, 0);
  // Reading the adapter back shows whether the new type took hold; if it did not, the user hears a
  // beep and no window opens.
  const TCustomAdapter* retyped = device->Eprom()->GetAdapter(n);
  if (retyped == nullptr || retyped->TypeCode() != code) {
    if (Beep) Beep();
    return;
  }
  if (code == kCE30XLogType)
    if (auto* log = dynamic_cast<TCE30XLog*>(device->Eprom()->GetAdapter(n)))
      log->SetLogType(static_cast<uint8_t>(Tag / 256));
  TAdapterValueForm form(context_, this);
  if (form.Init(n, false)) Exec(*this, form);
}

void TSchemeForm::ParametersButtonClick() {
  if (SelectedAdapters.empty()) return;
  const std::vector<TSchemeNode*> nodes = SelectedNodes();
  // The adapter whose table is shown depends on the selection: with one node it is the current
  // adapter, with several the first node if that is an adapter, and otherwise the first of
  // SelectedAdapters.
  int n = SelectedAdapters.front();
  if (nodes.size() == 1)
    n = CurrentAdapter;
  else if (!nodes.empty() && nodes.front()->Is(SchemeNodeKind::Adapter))
    n = nodes.front()->Data.Index;
  if (WorkImage->GetAdapter(n) == nullptr) return;
  TParametersForm2 dialog(this);
  dialog.Init(*WorkImage, n);
  if (Exec(*this, dialog) != QDialog::Accepted || dialog.Adapter() == nullptr) return;
  // The accepted table goes to the whole selection, not just to adapter n.
  ApplyParameterTable(*WorkImage, SelectedAdapters, *dialog.Adapter());
}
