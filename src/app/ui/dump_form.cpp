/*
 * Reads a block of controller memory into a hex view and writes the bytes on view to a file. The
 * type buttons, address, size and whole-memory check form the request; UpdateControls greys out
 * those that do not apply. Reading and saving meet only in HexView: a save takes the bytes held
 * there and does not ask the controller again. ShowDumpForm keeps one modeless window, whose
 * constructor restores the fields from the settings file and whose close event stores them.
 */
#include "app/ui/dump_form.h"

#include <QCheckBox>
#include <algorithm>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/service_windows_core.h"
#include "app/ui/form_storage.h"
#include "app/ui/hex_view.h"
#include "app/ui/spin_edit.h"
#include "common/file_io.h"
#include "common/ini_document.h"
#include "controller/ui/dialog_frame.h"
#include "editions/okv33042_lkx.h"
#include "controller/user_interface.h"

TDumpForm* DumpForm = nullptr;

namespace {

constexpr const char* kSection = "DumpForm";

// Addresses and sizes are shown and typed in hexadecimal.
TSpinEdit* HexEdit(QWidget* Parent) {
  TSpinEdit* edit = TSpinEdit::Hex(0, Parent);
  edit->setPrefix(QStringLiteral("$"));
  return edit;
}

}  // namespace

TDumpForm::TDumpForm(TAppContext& Context, QWidget* parent) : QDialog(parent), context_(Context) {
  setWindowTitle(QStringLiteral("Память"));
  setModal(false);
  auto* layout = new QHBoxLayout(this);
  auto* left = new QVBoxLayout;
  auto* typeGroup = new QGroupBox(QStringLiteral("Тип"), this);
  auto* typeLayout = new QVBoxLayout(typeGroup);
  const char* captions[4] = {"RAM", "IRAM", "Flash", "EPROM"};
  for (int i = 0; i < 4; ++i) {
    TypeButtons[i] = new QRadioButton(QString::fromLatin1(captions[i]), typeGroup);
    typeLayout->addWidget(TypeButtons[i]);
    connect(TypeButtons[i], &QRadioButton::toggled, this, [this] { UpdateControls(); });
  }
  // Fires toggled, and so UpdateControls, while WholeCheck and the two edits are still null; the
  // null test there lets this early call return at once.
  TypeButtons[0]->setChecked(true);
  left->addWidget(typeGroup);
  auto* grid = new QGridLayout;
  AddressEdit = HexEdit(this);
  AddressEdit->setObjectName(QStringLiteral("AddressEdit"));
  // The spin box holds an int, so 0x7FFFFFFF is the highest value it can take. Starting at 0 also
  // keeps the cast to uint32_t in ReadButtonClick exact.
  AddressEdit->setRange(0, 0x7FFFFFFF);
  AddressEdit->setSingleStep(16);
  SizeEdit = HexEdit(this);
  SizeEdit->setObjectName(QStringLiteral("SizeEdit"));
  // A read of no bytes would send nothing and show nothing.
  SizeEdit->setRange(1, 0x7FFFFFFF);
  SizeEdit->setSingleStep(16);
  SizeEdit->setValue(0x80);
  auto* addressLabel = new QLabel(QStringLiteral("Адрес"), this);
  addressLabel->setBuddy(AddressEdit);
  grid->addWidget(addressLabel, 0, 0);
  grid->addWidget(AddressEdit, 0, 1);
  auto* sizeLabel = new QLabel(QStringLiteral("Размер"), this);
  sizeLabel->setBuddy(SizeEdit);
  grid->addWidget(sizeLabel, 1, 0);
  grid->addWidget(SizeEdit, 1, 1);
  left->addLayout(grid);
  WholeCheck = new QCheckBox(QStringLiteral("полностью"), this);
  connect(WholeCheck, &QCheckBox::toggled, this, [this] { UpdateControls(); });
  left->addWidget(WholeCheck);
  ReadButton = new QPushButton(QStringLiteral("Прочитать"), this);
  SaveButton = new QPushButton(QStringLiteral("Сохранить"), this);
  ReadButton->setAutoDefault(false);
  SaveButton->setAutoDefault(false);
  connect(ReadButton, &QPushButton::clicked, this, [this] { ReadButtonClick(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { SaveButtonClick(); });
  left->addWidget(ReadButton);
  left->addWidget(SaveButton);
  left->addStretch(1);
  layout->addLayout(left);
  HexView = new THexView(this);
  HexView->setMinimumWidth(HexView->sizeHint().width());
  layout->addWidget(HexView, 1);
  resize(sizeHint().width(), 420);
  // Needs every control built, as it sets them. UpdateControls follows because restoring may
  // change nothing and then emit no toggled signal.
  RestoreSettings();
  UpdateControls();
}

TDumpForm::~TDumpForm() {
  // Clears the shared pointer when the window is deleted, for instance by its parent, so that
  // ShowDumpForm builds a new one and does not touch a dead object.
  if (DumpForm == this) DumpForm = nullptr;
}

void ShowDumpForm(TAppContext& Context, QWidget* Parent) {
  // Context and Parent count only when the window is created. Closing merely hides it, so later
  // calls bring back the same window with its fields and data.
  if (!DumpForm) DumpForm = new TDumpForm(Context, Parent);
  DumpForm->show();
  DumpForm->raise();
  DumpForm->activateWindow();
}

int TDumpForm::TypeIndex() const {
  for (int i = 0; i < 4; ++i)
    if (TypeButtons[i]->isChecked()) return i;
  return 0;
}

void TDumpForm::SetTypeIndex(int Index) { TypeButtons[std::clamp(Index, 0, 3)]->setChecked(true); }

void TDumpForm::UpdateControls() {
  if (!WholeCheck || !AddressEdit || !SizeEdit) return;
  // IRAM (index 1) disables all three fields. For the other types the check stays enabled and,
  // once ticked, disables address and size. Disabled fields keep their values, which
  // ReadButtonClick still puts into the request.
  const bool iram = TypeIndex() == 1;
  WholeCheck->setEnabled(!iram);
  AddressEdit->setEnabled(!iram && !WholeCheck->isChecked());
  SizeEdit->setEnabled(!iram && !WholeCheck->isChecked());
}

void TDumpForm::ReadButtonClick() {
  auto* device = context_.CurrentDevice();
  // Cleared before the device test, so that bytes of an earlier read do not stay on view when
  // there is no device.
  HexView->Clear();
  if (!device) return;
  TDumpRequest request;
  request.TypeIndex = TypeIndex();
  request.Address = static_cast<uint32_t>(AddressEdit->value());
  request.Size = static_cast<uint32_t>(SizeEdit->value());
  request.Whole = WholeCheck->isChecked();
  std::string bytes;
  const bool show = ReadMemoryDump(*device, context_.Progress, request, bytes);
  // The view is filled before any error box, so bytes handed back along with an error are still
  // shown.
  HexView->SetData(QByteArray(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (show) device->ShowError("Ошибка", "", mb::Ok, {0});
}

void TDumpForm::SaveButtonClick() {
  QString file;
  if (AskSaveFileName) {
    file = AskSaveFileName(SaveFolder);
  } else {
    QFileDialog dialog(this);
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({QStringLiteral("Map (*.map)"), QStringLiteral("Все (*.*)")});
    dialog.setDefaultSuffix(QStringLiteral("map"));
    dialog.setDirectory(SaveFolder);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) file = dialog.selectedFiles().first();
  }
  if (file.isEmpty()) return;
  // Set before the write, so the folder is remembered even if writing fails. It reaches the
  // settings file only in StoreSettings.
  SaveFolder = QFileInfo(file).absolutePath();
  const QByteArray& data = HexView->Data();
  const FileResult result =
      WriteFileAtomic(file.toStdString(), std::string_view(data.constData(), static_cast<size_t>(data.size())));
  if (!result) UserInterface().MessageBox(result.error, "Ошибка", mb::Ok | mb::IconError);
}

void TDumpForm::RestoreSettings() {
  // Each early return leaves the constructor's defaults: RAM, address 0, size $80, not whole.
  if (context_.SettingsFile.empty()) return;
  IniDocument ini;
  if (!ini.Load(context_.SettingsFile)) return;
  if (!ini.SectionExists(kSection)) return;
  const int w = static_cast<int>(ini.ReadInteger(kSection, "Width", width()));
  const int h = static_cast<int>(ini.ReadInteger(kSection, "Height", height()));
  if (ini.ValueExists(kSection, "Left"))
    setGeometry(static_cast<int>(ini.ReadInteger(kSection, "Left", 0)),
                static_cast<int>(ini.ReadInteger(kSection, "Top", 0)), w, h);
  else
    resize(w, h);
  // The fields' own rule: a value one does not take is refused and named.
  TFormStorage storage(this, context_.SettingsFile, kSection);
  // Four buttons give the range 0 to 3, so a stored 9 is refused and named to the user, and RAM is
  // selected.
  SetTypeIndex(
      static_cast<int>(storage.ReadIntegerIn("Type", 0, 0, static_cast<long long>(std::size(TypeButtons)) - 1)));
  storage.RestoreValue(*AddressEdit, "Address", 0);
  storage.RestoreValue(*SizeEdit, "Size", 0x80);
  WholeCheck->setChecked(ini.ReadBool(kSection, "Whole", false));
  SaveFolder = QString::fromStdString(storage.ReadString("SaveFolder"));
}

void TDumpForm::StoreSettings() {
  if (context_.SettingsFile.empty()) return;
  IniDocument ini;
  // If the settings cannot be loaded for update, nothing is written.
  if (!ini.LoadForUpdate(context_.SettingsFile)) return;
  ini.WriteInteger(kSection, "Left", x());
  ini.WriteInteger(kSection, "Top", y());
  ini.WriteInteger(kSection, "Width", width());
  ini.WriteInteger(kSection, "Height", height());
  ini.WriteInteger(kSection, "Type", TypeIndex());
  ini.WriteInteger(kSection, "Address", AddressEdit->value());
  ini.WriteInteger(kSection, "Size", SizeEdit->value());
  ini.WriteBool(kSection, "Whole", WholeCheck->isChecked());
  ini.WriteString(kSection, "SaveFolder", SaveFolder.toStdString());
  ini.Save(context_.SettingsFile, CodePage::Utf8, 0600);
}

void TDumpForm::closeEvent(QCloseEvent* event) {
  StoreSettings();
  QDialog::closeEvent(event);
}
