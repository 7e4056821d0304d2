/*
 * Runs the modal window that identifies the communication coprocessor, reads its program version
 * and writes a new program from a BIN file. The buttons work through one TAVRWriter, bound at
 * construction to the controller current at that time. Type detection and writing first pass the
 * controller gate in PassGate; detection also puts the controller into technological mode and
 * passes that state on through TakeServiceState. The operations hold a progress scope in an inner
 * block and show their result after it has closed. Window placement and the last chosen file are
 * kept in the settings storage.
 */
#include "service/ui/avr_writing_form.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QThread>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/config_write.h"
#include "app/port_advice.h"
#include "app/ui/form_storage.h"
#include "app/ui/main_form.h"
#include "controller/failure_text.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {
const char* const kSection = "AVRWritingForm";
// Read in the constructor and written after each choice of a file, so both places must use the
// same key.
const char* const kFileKey = "AVRBinOpenDialog.FileName";
const char* const kProgressCaption = "Работа с регистратором";
// Begins both the gate's refusal and the final result of type detection, so the user sees the same
// wording wherever the operation stopped.
const char* const kTypeRefused = "Тип сопроцессора не определён: ";
const char* const kWriteRefused = "Программа сопроцессора не записана: ";
QString Q(const std::string& s) { return QString::fromStdString(s); }
}  // namespace

// The current controller must exist: it is dereferenced below to make the writer.
// InstallAVRWritingCommand checks this before it creates the window.
TAVRWritingForm::TAVRWritingForm(TAppContext& Context, QWidget* Parent) : QDialog(Parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("AVRWritingForm"));
  setWindowTitle(QStringLiteral("Загрузка программы сопроцессора"));
  setModal(true);

  AVRGroupBox = new QGroupBox(QStringLiteral("Сопроцессор связи"), this);
  AVRGroupBox->setObjectName(QStringLiteral("AVRGroupBox"));
  // Returns the widget under its own type, so one expression can create it, name it and assign it
  // to the member. The names must be plain Latin text, as they are read as Latin-1.
  const auto named = [](auto* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
  };
  AVRTypeLabel = named(new QLabel(QStringLiteral("?"), AVRGroupBox), "AVRTypeLabel");
  AVRBINFileNameEdit = named(new QLineEdit(AVRGroupBox), "AVRBINFileNameEdit");
  // The path can change just through SelectFileButtonClick, which also stores it, so the field and
  // the saved setting do not drift apart.
  AVRBINFileNameEdit->setReadOnly(true);
  AVRBINFileNameEdit->setMinimumWidth(320);
  AVRVersionEdit = named(new QLineEdit(AVRGroupBox), "AVRVersionEdit");
  AVRVersionEdit->setReadOnly(true);
  SelectFileButton = named(new QPushButton(QStringLiteral("Выбрать файл"), AVRGroupBox), "SelectFileButton");
  GetAVRTypeButton = named(new QPushButton(QStringLiteral("Определить тип"), AVRGroupBox), "GetAVRTypeButton");
  GetAVRSignButton = named(new QPushButton(QStringLiteral("Прочитать сигнатуру"), AVRGroupBox), "GetAVRSignButton");
  WriteAVRButton = named(new QPushButton(QStringLiteral("Записать"), AVRGroupBox), "WriteAVRButton");
  Copr1RB = named(new QRadioButton(QStringLiteral("1"), AVRGroupBox), "Copr1RB");
  Copr2RB = named(new QRadioButton(QStringLiteral("2"), AVRGroupBox), "Copr2RB");
  Copr3RB = named(new QRadioButton(QStringLiteral("3"), AVRGroupBox), "Copr3RB");
  Copr1RB->setChecked(true);
  // The choice of coprocessor takes no part in the operations of this window.
  for (QRadioButton* choice : {Copr1RB, Copr2RB, Copr3RB}) choice->setEnabled(false);
  Label2 = named(new QLabel(QStringLiteral("Определение типа может привести к ложному срабатыванию некоторых функций "
                                           "сопроцессора"),
                            AVRGroupBox),
                 "Label2");
  Label2->setWordWrap(true);

  auto* grid = new QGridLayout;
  grid->addWidget(new QLabel(QStringLiteral("Тип :"), AVRGroupBox), 0, 0);
  grid->addWidget(AVRTypeLabel, 0, 1);
  grid->addWidget(GetAVRTypeButton, 0, 2);
  // Each field is named by its label, not by the group around it.
  auto* versionLabel = new QLabel(QStringLiteral("Версия:"), AVRGroupBox);
  versionLabel->setBuddy(AVRVersionEdit);
  grid->addWidget(versionLabel, 1, 0);
  grid->addWidget(AVRVersionEdit, 1, 1);
  grid->addWidget(GetAVRSignButton, 1, 2);
  auto* fileLabel = new QLabel(QStringLiteral("Файл:"), AVRGroupBox);
  fileLabel->setBuddy(AVRBINFileNameEdit);
  grid->addWidget(fileLabel, 2, 0);
  grid->addWidget(AVRBINFileNameEdit, 2, 1);
  grid->addWidget(SelectFileButton, 2, 2);
  grid->setColumnStretch(1, 1);
  auto* choices = new QHBoxLayout;
  for (QRadioButton* choice : {Copr1RB, Copr2RB, Copr3RB}) choices->addWidget(choice);
  choices->addStretch(1);
  choices->addWidget(WriteAVRButton);
  auto* group = new QVBoxLayout(AVRGroupBox);
  group->addLayout(grid);
  group->addLayout(choices);
  group->addWidget(Label2);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(AVRGroupBox);

  connect(SelectFileButton, &QPushButton::clicked, this, [this] { SelectFileButtonClick(); });
  connect(GetAVRTypeButton, &QPushButton::clicked, this, [this] { GetAVRTypeButtonClick(); });
  connect(GetAVRSignButton, &QPushButton::clicked, this, [this] { GetAVRSignButtonClick(); });
  connect(WriteAVRButton, &QPushButton::clicked, this, [this] { WriteAVRButtonClick(); });

  // FormCreate: the writer for the program's controller, the placement and the file last chosen.
  writer_ = std::make_unique<TAVRWriter>(*context_.CurrentDevice());
  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, kSection);
  // Comes after the layout is complete, so the restored size applies to the finished window.
  storage_->RestoreFormPlacement();
  AVRBINFileNameEdit->setText(Q(storage_->ReadString(kFileKey)));
}

TAVRWritingForm::~TAVRWritingForm() = default;

// accept() and reject(), and with them Esc and the close box, end here, so the placement is saved
// however the dialog is left. The same object is shown again later, so this can run many times.
void TAVRWritingForm::done(int Result) {
  storage_->SaveFormPlacement();
  QDialog::done(Result);
}

// The main form's hook, when set, is the authority on the mode; ownState_ serves a window used
// without it and holds what the last successful detection left.
TServiceModeState TAVRWritingForm::CurrentServiceState() const { return ServiceState ? ServiceState() : ownState_; }

// Reads the device's last result, so it has to be called before another exchange replaces that.
void TAVRWritingForm::ShowLastResult(const char* Refused) {
  ShowLedError(*context_.CurrentDevice(), Refused, "Ошибка", "", 0, {0, 6});
}

// Returns true just when a file was picked; after a cancel the old path stays in the field and in
// the settings. WriteAVRButtonClick uses the answer to decide whether to go on.
bool TAVRWritingForm::SelectFileButtonClick() {
  const QString current = AVRBINFileNameEdit->text();
  // The dialog opens in the folder of the last file: for "/fw/a.bin" start is "/fw". An empty
  // field leaves the choice of folder to the dialog.
  const QString start = current.isEmpty() ? QString() : QFileInfo(current).absolutePath();
  QString file;
  // When set, the hook stands in for the dialog; an empty name from it counts as a cancel, just as
  // with the dialog.
  if (AskFileName) {
    file = AskFileName(start);
  } else {
    QFileDialog dialog(this, QString(), start, QStringLiteral("BIN файлы (*.bin);;Все (*)"));
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setObjectName(QStringLiteral("AVRBinOpenDialog"));
    // Keeps Qt's own dialog, since the frame setting and object name given above belong to that
    // widget and would not carry over to a system one.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(QStringLiteral("bin"));
    if (!current.isEmpty()) dialog.selectFile(current);
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) file = dialog.selectedFiles().first();
  }
  if (file.isEmpty()) return false;
  AVRBINFileNameEdit->setText(file);
  // Stored at once and not on closing, so the choice is remembered even if the operation that
  // follows fails.
  storage_->WriteString(kFileKey, file.toStdString());
  return true;
}

// Passes the gate, enters technological mode if needed, then asks the writer for the type and, if
// that worked, for the version. A failure at any step skips the later ones, and the fields not
// reached keep their "?".
void TAVRWritingForm::GetAVRTypeButtonClick() {
  TOkv33042LKX* device = context_.CurrentDevice();
  TServiceModeState state = CurrentServiceState();
  // Taken before anything changes: it decides below whether the mode must be entered and whether
  // the main window's device information needs a refresh.
  const bool wasTechnological = state.InServiceMode;
  {
    TProgressScope progress(context_.Progress, device, kProgressCaption, 0, 2, 0);
    AVRTypeLabel->setText(QStringLiteral("?"));
    AVRVersionEdit->setText(QStringLiteral("?"));
    // Identifying switches the controller into technological mode: that
    // passes the gate, and goes under the number the controller answered with.
    TControllerIdentity controller;
    const bool passed = PassGate(kTypeRefused, progress, controller) != nullptr;
    // A controller already in technological mode is not asked to enter it again: the left side of
    // the || is true and EnterServiceMode is not called.
    if (passed && (wasTechnological || device->EnterServiceMode(controller.Serial))) {
      device->WorkMode = 1;
      state.InServiceMode = true;
      state.ServiceModeSerial = controller.Serial;
      // Kept here as well as handed to the hook, so that CurrentServiceState gives the new mode
      // even when no hooks are set.
      ownState_ = state;
      if (TakeServiceState) TakeServiceState(state);
      if (writer_->DetectType()) {
        AVRTypeLabel->setText(Q(writer_->ProcessorName()));
        // The coprocessor needs a moment after leaving programming mode.
        QThread::msleep(10);
        if (writer_->ReadVersion()) AVRVersionEdit->setText(Q(writer_->Version()));
      }
    }
  }
  // Outside the block, so the progress scope has ended before a message can appear.
  ShowLastResult(kTypeRefused);
  // True just when this click brought the controller into the mode; if it was there before, the
  // device information is not asked for again.
  if (!wasTechnological && state.InServiceMode && context_.RefreshDeviceInfo) context_.RefreshDeviceInfo();
}

// Returns the writer once the controller has passed, or null when there is none or the gate
// refused it. Controller is filled for the caller, which needs its serial number to enter
// technological mode.
TAVRWriter* TAVRWritingForm::PassGate(const char* Refused, TProgressScope& Progress, TControllerIdentity& Controller) {
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr) return nullptr;
  // The gate is given a way to hide the progress window, so that a message of its own is not
  // covered by it.
  if (!PassControllerGate(context_, *device, [&] { Progress.Hide(); }, Refused, Controller, TGateOwner::OwnOrNone))
    return nullptr;
  return writer_.get();
}

void TAVRWritingForm::GetAVRSignButtonClick() {
  {
    TProgressScope progress(context_.Progress, context_.CurrentDevice(), kProgressCaption, 0, 2, 0);
    // Clears the old version first, so a failed read cannot leave a stale number looking like a
    // fresh one.
    AVRVersionEdit->setText(QStringLiteral("?"));
    if (writer_->ReadVersion()) AVRVersionEdit->setText(Q(writer_->Version()));
  }
  ShowLastResult("Версия программы сопроцессора не прочитана: ");
}

// The outcomes are handled from the most specific to the most general: the writer's own refusal, a
// write cut short, a processor name that carries a message, and last the device's result. The
// first three depend on this order, since a later, vaguer message would hide what the user has to
// do.
void TAVRWritingForm::WriteAVRButtonClick() {
  // With no file chosen yet, "Записать" asks for one and goes on with it; a cancel ends the
  // operation before the controller is touched.
  if (AVRBINFileNameEdit->text().isEmpty() && !SelectFileButtonClick()) return;
  TOkv33042LKX* device = context_.CurrentDevice();
  // Declared outside the block, as the messages below need it after the progress scope has closed.
  bool written = false;
  {
    TProgressScope progress(context_.Progress, device, kProgressCaption, 0, 2, 0);
    // A controller left in technological mode takes the erase as it comes:
    // it is identified first, as for "Определить тип".
    TControllerIdentity controller;
    TAVRWriter* writer = PassGate(kWriteRefused, progress, controller);
    // The gate was given the refusal text, so nothing more is shown here.
    if (writer == nullptr) return;
    written = writer->WriteProgram(AVRBINFileNameEdit->text().toStdString());
  }
  if (!written && !writer_->Refusal().empty()) {
    UserInterface().MessageBox(writer_->Refusal(), "Ошибка", mb::IconError);
    return;
  }
  // The version shown was that of the program the erase took away.
  if (writer_->Erased()) AVRVersionEdit->setText(QStringLiteral("?"));
  // Not empty when the program did not get across whole. The text is completed with advice that
  // depends on the port: press the button again while it is open, or first leave this window and
  // open it.
  std::string cut = writer_->CutText();
  if (!cut.empty()) {
    // Written again from this window, once the port is open: a link the
    // controller closed is not opened again by "Записать".
    if (device->PortOpen())
      cut += " Запишите программу снова: нажмите \"Записать\".";
    else
      cut += std::string(" Связь с регистратором потеряна: порт закрыт. Чтобы записать программу снова, сначала "
                         "откройте порт: закройте окно «Загрузка программы сопроцессора», ") +
             kOpenPortAdvice + ". Затем снова откройте \"Запись программы сопроцессора связи\" и нажмите \"Записать\".";
    // A stopped write is no error, but the coprocessor is left without its
    // whole program: the user learns that, and what to do.
    if (device->LastResult().Code == 6)
      UserInterface().MessageBox(cut, "Загрузка программы сопроцессора", mb::Ok | mb::IconWarning);
    else if (!device->PortOpen())
      // Said above with the advice that works from this modal window; the
      // device's own closed-port words would repeat it in a form that does not.
      UserInterface().MessageBox(cut, "Ошибка", mb::Ok);
    else
      ShowWhatHappened(*device, cut, "Ошибка", 0, {0, 6});
    // The cut has been explained in full, so the general result below must not follow it with a
    // second message.
    return;
  }
  // The name can hold a message instead of a chip name. rfind with position 0 matches at the start
  // alone, so it is a prefix test: a name beginning with "AT" gives 0 and is not shown, and other
  // non-empty text gives npos and is, provided the device reports no error of its own.
  const std::string& name = writer_->ProcessorName();
  if (!written && device->LastResult().Code == 0 && !name.empty() && name.rfind("AT", 0) != 0)
    UserInterface().MessageBox(name, "", mb::Ok);
  ShowLastResult("Программа сопроцессора не записана: ");
}

// Returns true when the controller accepted the switch. On failure a message appears just for the
// unknown command; the caller learns of other errors from the false result.
bool TAVRWritingForm::SwithCoprocessor() {
  TOkv33042LKX* device = context_.CurrentDevice();
  // The device counts from zero: button "3" gives 2, "2" gives 1, and in the remaining case it is
  // 0.
  const uint8_t index = Copr3RB->isChecked() ? 2 : Copr2RB->isChecked() ? 1 : 0;
  if (device->SetActiveCoprocessor(index)) return true;
  // Status 1 of the controller: the command is unknown to it.
  if (device->LastResult().Code == 101)
    UserInterface().MessageBox("В данном регистраторе переключение сопроцессоров не поддерживается", "", mb::Ok);
  return false;
}

void InstallAVRWritingCommand(TMainForm& Form, TAppContext& Context) {
  // Shared by the main form and the command's closure. The QPointer inside becomes null if the
  // window is deleted, so a dangling address is never opened.
  auto window = std::make_shared<QPointer<TAVRWritingForm>>();
  Form.KeepWithWindow(window);
  Form.InstallCommand("WriteAVRAction", [&Form, &Context, window] {
    // Without a controller the command does nothing; this also protects the constructor, which
    // dereferences the device.
    if (Context.CurrentDevice() == nullptr) return;
    // The window is made at the first use and reused afterwards, so the hooks to the main form are
    // set once, before exec() lets the user press a button.
    if (window->isNull()) {
      *window = new TAVRWritingForm(Context, &Form);
      (*window)->ServiceState = [&Form] { return Form.ServiceState(); };
      (*window)->TakeServiceState = [&Form](const TServiceModeState& State) { Form.TakeServiceState(State); };
    }
    (*window)->exec();
  });
}
