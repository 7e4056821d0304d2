#include "service/ui/ext_cfg_run_form.h"
#include "common/count_text.h"
#include "common/hex_text.h"
#include "common/system_error_text.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/port_advice.h"
#include "app/ui/form_storage.h"
#include "app/ui/main_form.h"
#include "controller/ui/dialog_frame.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "link/socket_port.h"

namespace {

constexpr const char* kSection = "ExternConfigOpenDialog";
constexpr const char* kFileKey = "FileName";
constexpr const char* kDefaultKey = "DefaultFileName";
constexpr int kOpeningHeight = 70;
// The box that outlives the window: the command's own name.
constexpr const char* kEndCaption = "Конфигуратор дополнительных устройств";

QString Q(const std::string& s) { return QString::fromStdString(s); }

// What a refused connection had sent, so that the user knows what to send
// again: ", его сообщений не передано: N (each one's length and first
// bytes)", or nothing.
QString LostMessages(const std::vector<TPipeThread::TLostMessage>& Lost) {
  if (Lost.empty()) return {};
  QStringList named;
  for (const TPipeThread::TLostMessage& m : Lost) {
    QString head = Q(hex::FromBytes(m.Head));
    for (qsizetype at = head.size() - 2; at > 0; at -= 2) head.insert(at, QLatin1Char(' '));
    named << QStringLiteral("%1, начало: %2%3")
                 .arg(Q(CountOfBytes(static_cast<long long>(m.Size))), head,
                      m.Size > m.Head.size() ? QStringLiteral("…") : QString());
  }
  return QStringLiteral(", его сообщений не передано: %1 (%2)").arg(named.size()).arg(named.join(QStringLiteral("; ")));
}

// The one way to have refused messages reach the controller.
constexpr const char* kRunAgain =
    " Чтобы эти сообщения дошли до регистратора, запустите конфигуратор снова и повторите в нём последнее действие.";

// Whether Name is a file this user may run; the reason in *Error when not.
bool IsExecutableFile(const std::string& Name, int* Error = nullptr) {
  struct stat st {};
  if (Name.empty() || ::stat(Name.c_str(), &st) != 0) {
    if (Error != nullptr) *Error = Name.empty() ? ENOENT : errno;
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    if (Error != nullptr) *Error = S_ISDIR(st.st_mode) ? EISDIR : EACCES;
    return false;
  }
  if (access(Name.c_str(), X_OK) != 0) {
    if (Error != nullptr) *Error = errno;
    return false;
  }
  return true;
}

}  // namespace

TExtCfgRunForm::TExtCfgRunForm(TCustomPort& Port, QWidget* Parent) : QDialog(Parent), port_(Port) {
  setObjectName(QStringLiteral("ExtCfgRunForm"));
  setWindowTitle(QStringLiteral("Выполнение приложения..."));
  // Nothing here to put aside or enlarge: a title bar with its close box only.
  AskCloseBoxOnly(*this);
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(false);
  auto* layout = new QVBoxLayout(this);
  LinkLabel = new QLabel(this);
  LinkLabel->setObjectName(QStringLiteral("LinkLabel"));
  LinkLabel->setWordWrap(true);
  LinkLabel->setVisible(false);
  layout->addWidget(LinkLabel);
  TermButton = new QPushButton(QStringLiteral("Прервать"));
  TermButton->setObjectName(QStringLiteral("TermButton"));
  layout->addWidget(TermButton);
  connect(TermButton, &QPushButton::clicked, this, &TExtCfgRunForm::TermButtonClick);
  resize(340, kOpeningHeight);

  pipe_ = std::make_unique<TPipeThread>(Port);
  PortLink1.OnReceiveData = [pipe = pipe_.get()](const std::string& Data) { pipe->WriteToPipe(Data); };
  // From the pipe thread and the port's closer: the window learns queued.
  QPointer<TExtCfgRunForm> self(this);
  const auto tell = [self] {
    QMetaObject::invokeMethod(qApp, [self] {
      if (self) self->ShowLink();
    }, Qt::QueuedConnection);
  };
  pipe_->SetMessageDropped([tell](int) { tell(); });
  PortLink1.OnOpen = [tell](TCustomPort*) { tell(); };
  PortLink1.OnClose = PortLink1.OnOpen;
  PortLink1.SetPort(&Port);
  ShowLink();
}

QStringList TExtCfgRunForm::LossLines(bool Ended) const {
  const int dropped = pipe_->Dropped();
  QStringList said;
  if (Ended) {
    if (dropped > 0)
      said << QStringLiteral("Пока порт был закрыт, сообщений конфигуратора не передано: %1.").arg(dropped);
  } else if (!port_.Active()) {
    said << QStringLiteral("Порт закрыт: связи с регистратором нет, сообщения конфигуратора не передаются "
                           "(не передано: %1). Чтобы передавать их, откройте порт: %2.")
                .arg(dropped)
                .arg(QString::fromUtf8(kOpenPortAdvice));
  } else if (dropped > 0) {
    said << QStringLiteral("Порт открыт снова. Пока он был закрыт, сообщений конфигуратора не передано: %1.")
                .arg(dropped);
  }
  // What the configurator sent that the bridge could not pass on is said too.
  if (const int tooLong = pipe_->TooLong(); tooLong > 0)
    said << QStringLiteral("Сообщений конфигуратора длиннее %1 байт не передано: %2: канал передаёт сообщения до %1 "
                           "байт.")
                .arg(kPipeBufferSize)
                .arg(tooLong);
  if (const int refused = pipe_->RefusedConnections(); refused > 0) {
    // Without messages the configurator knew at once (its sends failed): only the refusal is news.
    const auto lost = pipe_->RefusedMessageList();
    said << QStringLiteral("Конфигуратор подключался второй раз, не отключившись: второе подключение не принято "
                           "(таких подключений: %1)%2. Конфигуратор обслуживается по одному подключению.%3")
                .arg(refused)
                .arg(LostMessages(lost), lost.empty() ? QString() : QString::fromUtf8(kRunAgain));
  }
  if (const int unsure = pipe_->UnsureConnections(); unsure > 0) {
    const auto lost = pipe_->UnsureMessageList();
    said << QStringLiteral("Конфигуратор подключился снова в тот же момент, когда писал в прежнее подключение, и "
                           "нельзя установить, было ли новое подключение сделано после этих сообщений: новое "
                           "подключение не принято (таких подключений: %1)%2.%3")
                .arg(unsure)
                .arg(LostMessages(lost), lost.empty() ? QString() : QString::fromUtf8(kRunAgain));
  }
  return said;
}

void TExtCfgRunForm::ShowLink() {
  const QString text = LossLines(false).join(QLatin1Char('\n'));
  LinkLabel->setText(text);
  LinkLabel->setVisible(!text.isEmpty());
  // The window takes the height the text needs at its width, and gives it
  // back when the text goes.
  FitHeightToLayout(*this, kOpeningHeight);
}

void TExtCfgRunForm::ConfiguratorEnded() {
  // The window goes with the configurator; what did not reach the
  // controller stays said.
  const QStringList lost = LossLines(true);
  // A refused connection on which nothing was sent lost nothing.
  const bool messagesLost = pipe_->Dropped() + pipe_->TooLong() + pipe_->RefusedMessages() + pipe_->UnsureMessages() > 0;
  close();
  if (lost.isEmpty()) return;
  UserInterface().MessageBox((QString::fromUtf8(messagesLost ? "Конфигуратор завершил работу, не всё им отправленное "
                                                                "передано регистратору.\n"
                                                              : "Конфигуратор завершил работу.\n") +
                              lost.join(QLatin1Char('\n')))
                                 .toStdString(),
                             kEndCaption, mb::Ok | mb::IconWarning);
}

TExtCfgRunForm::~TExtCfgRunForm() {
  PortLink1.SetPort(nullptr);
  pipe_->Stop();
}

void TExtCfgRunForm::TermButtonClick() { KillConfigurator(pid_); }

bool TExtCfgRunForm::RunConfigurator(const std::string& Executable, const std::string& Protocol) {
  if (access(Executable.c_str(), F_OK) != 0) {
    UserInterface().MessageBox("Файл " + Executable + " не найден", "", mb::Ok);
    close();
    return false;
  }
  std::string error = pipe_->Error();
  pid_t pid = -1;
  if (pipe_->Ok()) pid = StartConfigurator(Executable, pipe_->PipeName(), Protocol, error);
  if (pid <= 0) {
    UserInterface().MessageBox("Ошибка при запуске программы: " + error, "", mb::Ok);
    close();
    return false;
  }
  pid_ = pid;
  QPointer<TExtCfgRunForm> self(this);
  pipe_->SetProcess(pid, [self] {
    // From the pipe thread: the window closes in its own thread.
    QMetaObject::invokeMethod(qApp, [self] {
      if (self) self->ConfiguratorEnded();
    }, Qt::QueuedConnection);
  });
  show();
  return true;
}

std::string ChooseConfiguratorFile(TAppContext& Context, QWidget* Parent,
                                   const std::function<QString(const QString& Start)>& AskFileName) {
  TFormStorage storage(nullptr, Context.SettingsFile, kSection);
  std::string file = storage.ReadString(kFileKey);
  if (file.empty()) file = storage.ReadString(kDefaultKey, Context.ProgramDir + "dio12cfg");
  if (IsExecutableFile(file)) return file;
  QString chosen;
  if (AskFileName) {
    chosen = AskFileName(Q(file));
  } else {
    const auto dialog = ConfiguratorFileDialog(Parent, Q(file));
    if (dialog->exec() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
      chosen = dialog->selectedFiles().first();
  }
  if (chosen.isEmpty()) return {};
  // Whether it runs is known only now: the dialog lists every file.
  int error = 0;
  if (!IsExecutableFile(chosen.toStdString(), &error)) {
    UserInterface().MessageBox("Ошибка при запуске программы: " + SystemErrorText(error), "", mb::Ok);
    return {};
  }
  if (!Context.SettingsFile.empty()) storage.WriteString(kFileKey, chosen.toStdString());
  return chosen.toStdString();
}

std::unique_ptr<QFileDialog> ConfiguratorFileDialog(QWidget* Parent, const QString& Start) {
  auto dialog = std::make_unique<QFileDialog>(Parent, QString(), Start);
  dialog->setFileMode(QFileDialog::ExistingFile);
  // A permission among the filter's flags would hide every entry; programs
  // here carry no extension to filter by.
  dialog->setFilter(QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
  dialog->setNameFilter(QStringLiteral("Исполняемые файлы (*)"));
  return dialog;
}

void InstallExtCfgCommand(TMainForm& Form, TAppContext& Context) {
  TMainForm* f = &Form;
  TAppContext* c = &Context;
  auto run = [f, c] {
    const std::string file = ChooseConfiguratorFile(*c, f, {});
    if (file.empty()) return;
    auto* form = new TExtCfgRunForm(f->CommPort(), f);
    const TOkv33042LKX* device = c->CurrentDevice();
    form->RunConfigurator(file, device != nullptr && device->BinaryProtocol() ? "BIN" : "ASCII");
  };
  Form.InstallCommand("ExtCfgAction", run);
  Form.InstallCommand("ExtCfgItem", run);
}
