/*
 * Lets the user pick concentrator, LK or Apator files and passes them to the import functions that
 * change the controller image in memory. Every command first picks the image and the adapter list
 * address by the same test, the current device or a fallback, then asks for files, reports
 * problems in message boxes and ends a completed import by refreshing the form. A missing image or
 * a cancelled file choice ends a command before the import functions run. The dialogs are children
 * of the main form and are reused between runs, so the PLCII options keep the user's last choices.
 */
#include "scheme/ui/config_imports.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>
#include <array>
#include <string>

#include "app/app_context.h"
#include "app/ui/main_form.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

// The speeds offered for the concentrator link and their codes in the speed list.
struct TPlcSpeed {
  // Shown in the combo box as it stands; the import gets Code, not this text.
  const char* Text;
  int Code;
};
// The first entry is what a new dialog shows selected, since a combo box selects the first item
// added to it. Picking "19200" makes Options() return speed 4.
constexpr std::array<TPlcSpeed, 3> kPlcSpeeds = {{{"38400", 2}, {"19200", 4}, {"9600", 5}}};

// Qt takes the pattern in the brackets as the file filter, so the text before it can change freely
// but the brackets must stay.
const QString kTaskFilter = QStringLiteral("Файлы заданий PLCII (*.dat)");
const QString kMapFilter = QStringLiteral("Файлы конфигурации(*.map)");
const QString kApatorFilter = QStringLiteral("Файлы конфигурации концентратора Apator(*.csv)");

// The file name is appended straight to the constant text, so any space or line break between them
// has to come from the constant.
void ShowOpenError(const QString& File) {
  UserInterface().MessageBox(std::string(kImportOpenError) + File.toStdString(), "Ошибка", mb::Ok | mb::IconError);
}

// Detail: which meter stopped the import and how many went in, when known.
void ShowTooMany(const std::string& Detail = {}) {
  // With an empty Detail the message stands alone; otherwise a colon and the detail follow it.
  UserInterface().MessageBox(std::string(kImportTooManyMeters) + (Detail.empty() ? "" : ": " + Detail), "Внимание",
                             mb::Ok | mb::IconWarning);
}

}  // namespace

// ------------------------------------------------------------ options

TPLCIIImportOptionsForm::TPLCIIImportOptionsForm(QWidget* Parent) : QDialog(Parent, kFixedDialogFlags) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("PLCIIImportOptionsForm"));
  setWindowTitle(QStringLiteral("Настройки импорта конфигурации PLCII"));
  auto* form = new QFormLayout;
  // Both base numbers are edited as 1 to 8; Options() turns them into 0 to 7.
  const auto spin = [this](const char* Name, int Value) {
    auto* s = new TSpinEdit(this);
    s->setObjectName(QString::fromLatin1(Name));
    s->setRange(1, 8);
    s->setValue(Value);
    return s;
  };
  // The defaults 1 and 2 reach the import as bases 0 and 1.
  PeriodicBaseNumSE = spin("PeriodicBaseNumSE", 1);
  ArchiveBaseNumSE = spin("ArchiveBaseNumSE", 2);
  BaudRateComboBox = new QComboBox(this);
  BaudRateComboBox->setObjectName(QStringLiteral("BaudRateComboBox"));
  // The code travels as the item's data, so Options() depends neither on the row order nor on the
  // shown text.
  for (const TPlcSpeed& s : kPlcSpeeds) BaudRateComboBox->addItem(QString::fromLatin1(s.Text), s.Code);
  CreateArchCB = new QCheckBox(QStringLiteral("Создавать архивные устройства"), this);
  CreateArchCB->setObjectName(QStringLiteral("CreateArchCB"));
  form->addRow(QStringLiteral("Номер периодической базы"), PeriodicBaseNumSE);
  form->addRow(QStringLiteral("Номер архивной базы"), ArchiveBaseNumSE);
  form->addRow(QStringLiteral("Скорость связи с концентратором: "), BaudRateComboBox);
  form->addRow(CreateArchCB);
  auto* buttons = new QDialogButtonBox(this);
  OKButton = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  OKButton->setObjectName(QStringLiteral("OKButton"));
  OKButton->setDefault(true);
  // The button box has no reject button: closing the window or pressing Esc ends exec() with
  // something other than Accepted, and the import stops there.
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(buttons);
  // Wide enough for the window manager to show the whole caption.
  setFixedSize(std::max(sizeHint().width(), TitleBarWidth(font(), windowTitle())), sizeHint().height());
  AskBeforeFieldsDrop(*this);
}

// Translates the fields to what the import expects: base numbers lose one, so 8 on screen becomes
// 7, and the speed is the code stored with the selected row.
TPlcImportOptions TPLCIIImportOptionsForm::Options() const {
  TPlcImportOptions o;
  o.PeriodicBase = PeriodicBaseNumSE->value() - 1;
  o.ArchiveBase = ArchiveBaseNumSE->value() - 1;
  o.Speed = BaudRateComboBox->currentData().toInt();
  o.CreateArchive = CreateArchCB->isChecked();
  return o;
}

// ------------------------------------------------------------ imports

TConfigImports::TConfigImports(TMainForm& Form, TAppContext& Context)
    : QObject(&Form), form_(Form), context_(Context) {
  setObjectName(QStringLiteral("ConfigImports"));
}

// Without a current device the image of the main form's own device object is used, so an import
// can work with no controller selected. The result may still be null, and each command checks for
// that before asking for a file.
TOkv33042LKXEprom* TConfigImports::Image() const {
  TOkv33042LKX* device = context_.CurrentDevice();
  return device != nullptr ? device->Eprom() : form_.Okv33042LKX().Eprom();
}

// Must choose by the same test as Image(), because the address is handed to the import together
// with that image. The constant serves when there is no current device.
int TConfigImports::ListAddress() const {
  const TOkv33042LKX* device = context_.CurrentDevice();
  return device != nullptr ? device->AdapterBaseAddr() : kLKXAdapterListAddress;
}

// The form owns the dialog and the QPointer clears itself if the dialog is destroyed, so the next
// call then builds a new one instead of using a dangling pointer.
TPLCIIImportOptionsForm& TConfigImports::OptionsForm() {
  if (!options_) options_ = new TPLCIIImportOptionsForm(&form_);
  return *options_;
}

// Returns an empty list on cancel, which callers take as the end of the command. Caption, Filter
// and Several take effect when the dialog is created and are ignored on later calls, so each kind
// of import needs a pointer of its own.
QStringList TConfigImports::AskFiles(QPointer<QFileDialog>& Dialog, const QString& Caption, const QString& Filter,
                                     bool Several) {
  // A ChooseFiles function, when set, replaces the dialog completely and none is created.
  if (ChooseFiles) return ChooseFiles(Caption, Filter, Several);
  if (!Dialog) {
    Dialog = new QFileDialog(&form_, Caption, QString(), Filter);
    Dialog->setOption(QFileDialog::DontUseNativeDialog);
    Dialog->setFileMode(Several ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
  }
  if (Dialog->exec() != QDialog::Accepted) return {};
  return Dialog->selectedFiles();
}

void TConfigImports::AfterImport() { form_.RefreshDeviceInfo(); }

// Works in two passes: all files are read first, then their texts are imported one by one. The
// base placement and the route addresses follow once for the whole batch.
void TConfigImports::ImportPlcTaskFiles() {
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr) return;
  const QStringList files = AskFiles(taskDialog_, QStringLiteral("Импорт конфигурации PLCII"), kTaskFilter, true);
  if (files.isEmpty()) return;
  TPLCIIImportOptionsForm& dialog = OptionsForm();
  const bool ok = RunOptions ? RunOptions(dialog) : dialog.exec() == QDialog::Accepted;
  if (!ok) return;
  // Taken once, so every file of the batch is imported with the same settings.
  const TPlcImportOptions options = dialog.Options();
  // Every file is read before anything is imported: «Отмена» at the question
  // of any of them leaves the configuration as it was, bases and routes too.
  std::vector<std::pair<QString, std::optional<std::string>>> texts;
  for (const QString& file : files) {
    TImportStatus status = TImportStatus::Done;
    const std::string name = file.toStdString();
    // A file that gives no text without being cancelled is stored as an empty optional. The second
    // pass reports it and goes on with the next file.
    std::optional<std::string> text = ReadPlcTaskFile(name, context_.Readings.For(name), status);
    if (status == TImportStatus::NotRead) return;
    texts.emplace_back(file, std::move(text));
  }
  for (const auto& [file, text] : texts) {
    if (!text) {
      ShowOpenError(file);
      continue;
    }
    std::vector<std::string> notes;
    // Notes are collected per file and shown in one box under its name. They are shown before the
    // check for a full list, so the file that filled it still gets its notes reported.
    const TImportStatus status = ImportPlcTaskText(*image, *text, options, &notes);
    if (!notes.empty()) {
      std::string said = "Файл " + file.toStdString() + ":";
      for (const std::string& note : notes) said += "\r\n" + note;
      UserInterface().MessageBox(said, "Внимание", mb::Ok | mb::IconWarning);
    }
    // The files after would only repeat the message: the list is full.
    if (status == TImportStatus::Full) {
      ShowTooMany();
      break;
    }
  }
  // Reached also after the break for a full list, so the meters that did go in are still followed
  // by these steps.
  PlacePlcBases(*image, options);
  ReaddressImportedRoutes(*image, ListAddress());
  if (form_.AnalyseImage) form_.AnalyseImage(false);
  AfterImport();
}

bool TConfigImports::ImportLkConfiguration() {
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr) return false;
  const QStringList files = AskFiles(lkDialog_, QStringLiteral("Импорт конфигурации LK"), kMapFilter, false);
  if (files.isEmpty()) return false;
  std::string error;
  std::string notice;
  // The leading :: selects the free function; without it the name would resolve to this method,
  // which takes no arguments.
  if (!::ImportLkConfiguration(*image, files.first().toStdString(), ListAddress(), error, &notice)) {
    // A failed import returns here, leaving the file label and the device panel as they were.
    UserInterface().MessageBox(error + "\r" + files.first().toStdString(), "Ошибка", mb::Ok | mb::IconError);
    return false;
  }
  if (!notice.empty())
    UserInterface().MessageBox(notice, "Импорт конфигурации LK", mb::Ok | mb::IconInformation);
  // The configuration now comes from the imported file; the file name "Запись
  // на диск" offers stays, so the LK file is not offered for an LKX image.
  form_.SetFileLabel(files.first());
  // Called only when a handler is set; the argument is true here and false after a PLCII import.
  if (form_.AnalyseImage) form_.AnalyseImage(true);
  AfterImport();
  return true;
}

// Differs from the other two in that the import function gets the path and a reading setup and
// does the reading itself, reporting through a status and a detail text.
void TConfigImports::ImportApatorConfiguration() {
  TOkv33042LKXEprom* image = Image();
  if (image == nullptr) return;
  const QStringList files =
      AskFiles(apatorDialog_, QStringLiteral("Импорт конфигурации Apator WMBUS"), kApatorFilter, false);
  if (files.isEmpty()) return;
  std::string detail;
  const std::string file = files.first().toStdString();
  const TImportStatus status =
      ImportApatorFile(*image, file, ListAddress(), context_.Readings.For(file, ApatorReadingSample), &detail);
  // A cancelled reading ends silently, with no message and no refresh.
  if (status == TImportStatus::NotRead) return;
  if (status == TImportStatus::Unreadable) ShowOpenError(files.first());
  // The detail has two uses: with a full list it completes that message, otherwise any text in it
  // is shown as a warning of its own. That second branch also runs after an open error, so two
  // boxes can follow one another.
  if (status == TImportStatus::Full) ShowTooMany(detail);
  else if (!detail.empty()) UserInterface().MessageBox(detail, "Внимание", mb::Ok | mb::IconWarning);
  AfterImport();
}

// The handlers capture a plain pointer, which is valid as long as Form lives because Form is the
// object's parent. Callers must not delete the result; through it they can set ChooseFiles and
// RunOptions.
TConfigImports& InstallImportCommands(TMainForm& Form, TAppContext& Context) {
  auto* imports = new TConfigImports(Form, Context);
  Form.InstallCommand(QStringLiteral("PLC2ImportAction"), [imports] { imports->ImportPlcTaskFiles(); });
  Form.InstallCommand(QStringLiteral("ImportLKAction"), [imports] { imports->ImportLkConfiguration(); });
  Form.InstallCommand(QStringLiteral("WMBusImportItem"), [imports] { imports->ImportApatorConfiguration(); });
  return *imports;
}
