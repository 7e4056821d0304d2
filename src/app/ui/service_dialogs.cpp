/*
 * Supplies the modal dialogs through which the service commands ask for a text, a password or a
 * file. MakeServiceWindows packs them into callbacks that convert between std::string and QString,
 * so the caller of a callback handles no Qt strings.
 */
#include "app/ui/service_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QLayout>
#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include "app/ui/passwords_form.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/qt_user_interface.h"

namespace {

const QString kCodFilter = QStringLiteral("Файлы кода программ (*.cod)");
const QString kMapFilter = QStringLiteral("Файлы конфигурации (*.map)");

// Returns the chosen path, or an empty string when the dialog is cancelled. Saving accepts a name
// that does not exist yet; opening demands an existing file.
std::string ChooseFile(QWidget* parent, const QString& filter, const QString& suffix, bool save) {
  QFileDialog dialog(parent);
  AskCloseBoxOnly(dialog, TFrameSize::Resizable);
  dialog.setNameFilter(filter);
  // The suffix completes a name typed without one: "plan" becomes "plan.cod".
  dialog.setDefaultSuffix(suffix);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
  return dialog.selectedFiles().first().toStdString();
}

}  // namespace

// Value is the starting text as well as the result, and it changes only when the dialog is
// accepted.
bool InputQuery(QWidget* Parent, const QString& Caption, const QString& Prompt, QString& Value) {
  QInputDialog dialog(Parent);
  AskCloseBoxOnly(dialog, TFrameSize::Resizable);
  dialog.setWindowTitle(Caption);
  dialog.setLabelText(Prompt);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setTextValue(Value);
  // Wide enough for its caption, which the title bar would cut otherwise: the
  // dialog takes its size from its controls (made on first asking for its
  // size), so the edit line is widened.
  static_cast<void>(dialog.minimumSizeHint());
  if (auto* edit = dialog.findChild<QLineEdit*>(); edit != nullptr && dialog.layout() != nullptr) {
    const QMargins margins = dialog.layout()->contentsMargins();
    // The layout adds its side margins around the edit, so they are taken off: a caption needing
    // 300 with margins of 11 gives an edit of 278.
    edit->setMinimumWidth(TitleBarWidth(dialog.font(), Caption) - margins.left() - margins.right());
  }
  if (dialog.exec() != QDialog::Accepted) return false;
  Value = dialog.textValue();
  return true;
}

TServiceWindows MakeServiceWindows(QWidget* Parent) {
  // The callbacks may outlive the widget; the QPointer then turns null and the dialogs open
  // without a parent.
  QPointer<QWidget> parent(Parent);
  TServiceWindows w;
  w.InputQuery = [parent](const std::string& caption, const std::string& prompt, std::string& value) {
    QString text = QString::fromStdString(value);
    // After a cancel, text still holds the caller's value, so only the returned flag tells the
    // answers apart.
    const bool ok = InputQuery(parent, QString::fromStdString(caption), QString::fromStdString(prompt), text);
    // The box keeps what was typed, also for the next question.
    value = text.toStdString();
    return ok;
  };
  w.EditPassword = [parent](std::string& password) {
    QString text = QString::fromStdString(password);
    // A cancelled dialog returns before the assignment, leaving the caller's password as it was.
    if (!TPasswordsForm::Execute(text, parent)) return false;
    password = text.toStdString();
    return true;
  };
  w.SavePAASDialog = [parent] { return ChooseFile(parent, kCodFilter, QStringLiteral("cod"), true); };
  w.OpenPAASDialog = [parent] { return ChooseFile(parent, kCodFilter, QStringLiteral("cod"), false); };
  w.OpenMapDialog = [parent] { return ChooseFile(parent, kMapFilter, QStringLiteral("map"), false); };
  return w;
}
