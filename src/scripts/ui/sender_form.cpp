/*
 * Builds and runs a modal editor for one TOkvSender: its schedule settings, its frames, and
 * templates that generate frames for mail, SMS, modem or GPRS. Init copies the sender out of an
 * EPROM image into sender_, and ShowSettings puts it into the controls. Frame, grid and cycle
 * edits go straight into sender_, while the other settings stay in the controls until
 * StoreSettings collects them, so handlers call it before they check, lay out or export. The
 * filling_ flag tells change handlers that the code, not the user, is writing the controls.
 * Template inputs are kept separately, in the form storage.
 */
#include "scripts/ui/sender_form.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QTabWidget>
#include <QTime>
#include <QVBoxLayout>

#include <cmath>

#include "app/database_description.h"
#include "app/secret_store.h"
#include "app/ui/form_storage.h"
#include "app/ui/spin_edit.h"
#include "common/file_io.h"
#include "controller/area_limits.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/escape_key.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lk_eprom.h"
#include "scripts/ui/alarm_decode_form.h"
#include "scripts/ui/frames_tree_frame.h"
#include "scripts/ui/frames_view.h"

namespace {

// Q and S convert between the std::string values of the sender and storage, taken as UTF-8, and
// Qt's strings; every text crossing that border here goes through them or through
// QString::fromUtf8.
QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }
// Titled as the window, so that the box's title says whose refusal it is.
void Warn(const std::string& text) { UserInterface().MessageBox(text, "Рассылка", mb::Ok | mb::IconWarning); }

// The position is the value kept in TOkvSenderAgeLimit::Kind, and BaseGridChanged finds it again
// by comparing texts, so reordering this list would change the meaning of stored limits.
constexpr const char* kUnits[4] = {"сек", "мин", "час", "сут"};
// The position becomes the button id in method_ and is passed on as TSenderTemplateFields::Method;
// SenderTypeChange also compares these numbers, so the order is fixed.
constexpr const char* kMethods[7] = {"Wavecom (AT-команды)", "Wavecom (SMTP)",      "Wavecom 4xx (SMTP)",
                                     "Wavecom 4xx (WIPSoft)", "X-port (SMTP)",      "SonyEricsson (SMTP)",
                                     "Simcom (SMTP)"};
// Entry 0 means no APN, entries 1 to 3 load presets_[0] to presets_[2], and entry 4 leaves the
// three APN edits to the user.
constexpr const char* kApnChoices[5] = {"нет", "МТС", "Билайн", "Мегафон", "другой"};

// Shows only the time of day: the whole days are cut off and the fraction is rounded to minutes,
// so 0.75 gives 18:00. The final remainder is needed because rounding can reach 1440: 0.9999 of a
// day is 1439.86 minutes, which rounds to 1440 and shows as 00:00 instead of 24:00.
QString TimeText(TDateTime t) {
  const int minutes = static_cast<int>(std::lround((t - std::floor(t)) * 24 * 60)) % (24 * 60);
  return QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The object name matters beyond styling: the Control calls look the widget up by it, and
// RestoreStored and SaveStored build their storage keys from it. Renaming a control here means
// changing those lists too, and it loses the value users have stored.
QLineEdit* Edit(QWidget* parent, const char* name, const QString& hint = {}) {
  auto* e = new QLineEdit(parent);
  e->setObjectName(QString::fromLatin1(name));
  e->setToolTip(hint);
  return e;
}

QCheckBox* Check(QWidget* parent, const char* name, const QString& caption, const QString& hint = {}) {
  auto* c = new QCheckBox(caption, parent);
  c->setObjectName(QString::fromLatin1(name));
  c->setToolTip(hint);
  return c;
}

QSpinBox* Spin(QWidget* parent, const char* name, int min, int max) {
  auto* s = new TSpinEdit(parent);
  s->setObjectName(QString::fromLatin1(name));
  s->setRange(min, max);
  return s;
}

}  // namespace

// ---------------------------------------------------------------- grid link

QWidget* TGridEditLink::createEditor(QWidget* Parent, const QStyleOptionViewItem&, const QModelIndex&) const {
  // The units are added in kUnits order and are the only choices, so the text written back to the
  // cell is one that BaseGridChanged can find. The view's Parent owns the editor.
  auto* combo = new QComboBox(Parent);
  for (const char* unit : kUnits) combo->addItem(QString::fromUtf8(unit));
  return combo;
}

void TGridEditLink::setEditorData(QWidget* Editor, const QModelIndex& Index) const {
  if (auto* combo = qobject_cast<QComboBox*>(Editor)) combo->setCurrentText(Index.data().toString());
}

// Writing the text into the model raises the table's cellChanged, and that is how the chosen unit
// reaches sender_ through BaseGridChanged. With nothing selected the cell keeps its text.
void TGridEditLink::setModelData(QWidget* Editor, QAbstractItemModel* Model, const QModelIndex& Index) const {
  if (auto* combo = qobject_cast<QComboBox*>(Editor); combo && combo->currentIndex() >= 0)
    Model->setData(Index, combo->currentText());
}

// ---------------------------------------------------------------- window

TSenderForm::TSenderForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent)
    : QDialog(Parent), secrets_(Secrets) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  // "Применить" confirms; nothing else keeps the sender's edits (a frame's
  // cell being typed in is one too).
  AskBeforeEscapeDrops(*this, [this] { return frames_->FramesVSTree()->IsEditing() || Edited(); });
  setObjectName(QStringLiteral("SenderCfgForm"));
  setWindowTitle(QStringLiteral("Рассылка"));
  resize(900, 620);
  auto* layout = new QVBoxLayout(this);
  use_ = Check(this, "UseSenderCheckBox", QStringLiteral("Использовать рассылку"));
  layout->addWidget(use_);
  pages_ = new QTabWidget(this);
  pages_->setObjectName(QStringLiteral("MainPageControl"));
  pages_->addTab(MakeSettingsPage(), QStringLiteral("Настройки"));
  auto* framesPage = new QWidget(pages_);
  auto* framesLayout = new QVBoxLayout(framesPage);
  // The Escape check above captures this and reads frames_ only when it is called, so it may be
  // installed before the frame exists. The page builders and the connections below, however,
  // depend on the order they are written in.
  frames_ = new TFramesTreeFrame(framesPage);
  frames_->setObjectName(QStringLiteral("FramesTreeFrame1"));
  framesLayout->addWidget(frames_);
  // The length shown follows every edit of the frames.
  const auto lengthChanged = [this] { ShowFramesLength(); };
  TSenderFramesModel* model = frames_->Model();
  connect(model, &QAbstractItemModel::dataChanged, this, lengthChanged);
  connect(model, &QAbstractItemModel::modelReset, this, lengthChanged);
  pages_->addTab(framesPage, QStringLiteral("Фреймы"));
  pages_->addTab(MakeMailPage(), QStringLiteral("Шаблон для e-mail"));
  pages_->addTab(MakeSmsPage(), QStringLiteral("Шаблон для SMS"));
  pages_->addTab(MakeModemPage(), QStringLiteral("Шаблон для модема"));
  pages_->addTab(MakeGprsPage(), QStringLiteral("Шаблон для GPRS"));
  layout->addWidget(pages_, 1);

  // The frames tree's keys and the sending cycle's items.
  frames_->AddFrameItem()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Insert));
  frames_->DelFrameItem()->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Delete));
  QMenu* popup = frames_->FramesPopupMenu();
  popup->addSeparator();
  // The numbers 0, 1 and 2 given to CycleItemClick select the first frame, the data frame and the
  // last frame of the cycle.
  cycleFirst_ = popup->addAction(QStringLiteral("Начало цикла передачи"), this, [this] { CycleItemClick(0); });
  dataItem_ = popup->addAction(QStringLiteral("Фрейм передачи блока"), this, [this] { CycleItemClick(1); });
  cycleLast_ = popup->addAction(QStringLiteral("Окончание цикла передачи"), this, [this] { CycleItemClick(2); });
  for (QAction* a : {cycleFirst_, dataItem_, cycleLast_}) a->setCheckable(true);
  // FramesPopupMenuPopup calls the frame's own menu preparation first and then sets the three
  // items added here.
  frames_->OnPopup = [this] { FramesPopupMenuPopup(); };

  auto* buttons = new QHBoxLayout;
  const auto button = [this, buttons](const char* name, const QString& caption, const QString& hint = {}) {
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    // In a QDialog push buttons are auto-default, so Enter pressed in an edit would click one of
    // them; this turns that off for the bottom row.
    b->setAutoDefault(false);
    buttons->addWidget(b);
    return b;
  };
  connect(button("LoadButton", QStringLiteral("Импорт")), &QPushButton::clicked, this, &TSenderForm::LoadButtonClick);
  connect(button("ExportButton", QStringLiteral("Экспорт")), &QPushButton::clicked, this,
          &TSenderForm::ExportButtonClick);
  connect(button("SaveButton", QStringLiteral("Фреймы в файл"), QStringLiteral("Записать блок фреймов в файл .ras")),
          &QPushButton::clicked, this, &TSenderForm::SaveButtonClick);
  connect(button("EmulButton", QStringLiteral("Отладка")), &QPushButton::clicked, this, &TSenderForm::EmulButtonClick);
  connect(button("AlarmCodeButton", QStringLiteral("Коды аварий"),
                 QStringLiteral("Таблица кодов аварийных ситуаций при использовании декодирования")),
          &QPushButton::clicked, this, &TSenderForm::AlarmCodeButtonClick);
  buttons->addStretch(1);
  apply_ = button("ApplyButton", QStringLiteral("Применить"));
  connect(apply_, &QPushButton::clicked, this, &TSenderForm::ApplyButtonClick);
  layout->addLayout(buttons);

  connect(use_, &QCheckBox::clicked, this, &TSenderForm::UseSenderCheckBoxClick);
  // Connected only after all pages are added, because adding the first tab already changes the
  // current index, and MainPageControlChange needs the finished controls.
  connect(pages_, &QTabWidget::currentChanged, this, &TSenderForm::MainPageControlChange);
  // The file question is a replaceable callable: the handlers call it through AskFile and take an
  // empty string as a cancelled choice, so a substitute must follow the same rule.
  AskFile = [this](bool save, const std::string& filter, const std::string& extension) {
    QFileDialog dialog(this, save ? QStringLiteral("Сохранить") : QStringLiteral("Открыть"), QString(), Q(filter));
    AskCloseBoxOnly(dialog, TFrameSize::Resizable);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    dialog.setDefaultSuffix(Q(extension));
    return dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty() ? S(dialog.selectedFiles().first())
                                                                                    : std::string();
  };

  // Storage comes after all the controls, since RestoreStored looks them up by name.
  storage_ = std::make_unique<TFormStorage>(this, SettingsFile, "SenderCfgForm");
  RestoreStored();
  // Called explicitly because restoring a method that is already checked toggles nothing, and the
  // enabled states would then not be set.
  SenderTypeChange();
  // The tree works on sender_ through this pointer, not on a copy, so a change of frames needs no
  // storing step but does need RebuildTree when made elsewhere.
  frames_->SenderData = &sender_;
  frames_->RebuildTree();
}

// Template inputs, window placement and column widths are saved however the dialog was closed,
// also when the sender's edits were dropped. The child controls still exist here, because QWidget
// deletes them only after this body has run.
TSenderForm::~TSenderForm() { SaveStored(); }

QWidget* TSenderForm::MakeSettingsPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  auto* left = new QFormLayout;
  auto* channel = new QWidget(page);
  channel->setObjectName(QStringLiteral("ChannelRadioGroup"));
  auto* channelRow = new QHBoxLayout(channel);
  channelRow->setContentsMargins(0, 0, 0, 0);
  auto* channelGroup = new QButtonGroup(channel);
  channelGroup->setObjectName(QStringLiteral("ChannelGroup"));
  // The ids 0 and 1 are the values of TOkvSender::Channel, read back with checkedId.
  for (int i = 0; i < 2; ++i) {
    auto* r = new QRadioButton(i == 0 ? QStringLiteral("основной") : QStringLiteral("дополнительный"), channel);
    channelGroup->addButton(r, i);
    channelRow->addWidget(r);
  }
  left->addRow(QStringLiteral("Канал"), channel);
  period_ = new QComboBox(page);
  period_->setObjectName(QStringLiteral("BasePeriodComboBox"));
  period_->addItems({QStringLiteral("год"), QStringLiteral("месяц"), QStringLiteral("сутки"), QStringLiteral("час"),
                     QStringLiteral("минута")});
  left->addRow(QStringLiteral("период:"), period_);
  // 60 is only the starting limit; SenderPeriodMaximum narrows or widens it for the chosen period
  // in ShowSettings and BasePeriodComboBoxChange.
  count_ = Spin(page, "PeriodSpinEdit", 0, 60);
  left->addRow(QStringLiteral("количество:"), count_);
  auto* proto = new QComboBox(page);
  proto->setObjectName(QStringLiteral("ProtoComboBox"));
  proto->addItems({QStringLiteral("ASCII"), QStringLiteral("BIN")});
  left->addRow(QStringLiteral("протокол"), proto);
  block_ = Spin(page, "BlockLenSpinEdit", 0, kMaxSenderBlockLength);
  left->addRow(QStringLiteral("длина блока:"), block_);
  left->addRow(Check(page, "FillBlockCheckBox", QStringLiteral("дополнение блока до заданной длины")));
  data_ = Spin(page, "DataFrameSpinEdit", 1, 64);
  left->addRow(QStringLiteral("номер фрейма с блоком записи"), data_);
  first_ = Spin(page, "CircleFirstSpinEdit", 1, 64);
  left->addRow(QStringLiteral("первый фрейм цикла передачи"), first_);
  last_ = Spin(page, "CircleLastSpinEdit", 1, 64);
  left->addRow(QStringLiteral("последний фрейм цикла передачи"), last_);
  left->addRow(QStringLiteral("пропуск периодов после неудачи"), Spin(page, "PauseAfterFailSE", 0, 31));
  address_ = TSpinEdit::Hex(0, page);
  address_->setObjectName(QStringLiteral("EPROMAddrRxSEdit"));
  // A provisional range; Init replaces it with limits computed from the image.
  address_->setRange(0x320, 0x4800);
  left->addRow(QStringLiteral("адрес записи описания (HEX):"), address_);
  limits_ = new QLabel(page);
  limits_->setObjectName(QStringLiteral("DefAddrLimitsLabel"));
  left->addRow(limits_);
  framesLength_ = new QLabel(page);
  framesLength_->setObjectName(QStringLiteral("FramesLengthLabel"));
  left->addRow(QStringLiteral("длина описания фреймов:"), framesLength_);
  grid->addLayout(left, 0, 0);
  auto* right = new QVBoxLayout;
  right->addWidget(Check(page, "PauseCB", QStringLiteral("выдерживать паузу 1 мин. после обмена по интерфейсу (v 13v)"),
                         QStringLiteral("для версий старше XX.13v")));
  right->addWidget(Check(page, "BlockInitCB",
                         QStringLiteral("блокировка рассылки при неудачной инициализации (v 13z)"),
                         QStringLiteral("для версий старше XX.13z")));
  right->addWidget(Check(page, "BlockCDCB", QStringLiteral("блокировка рассылки при пассивном сигнале DCD (v 13z)"),
                         QStringLiteral("для версий старше XX.13z")));
  right->addWidget(Check(page, "ActivateOnRecordCB",
                         QStringLiteral("активизировать при появлении новых записей в базах (v 14a)")));
  right->addWidget(Check(page, "WriteToJornalCB", QStringLiteral("фиксировать ошибки в журнале (v 14a)")));
  right->addWidget(Check(page, "DropAlarm1CB",
                         QStringLiteral("пропускать записи аварийных баз при определенности=0 (v 14f)")));
  right->addWidget(Check(page, "DropAlarm2CB",
                         QStringLiteral("пропускать записи аварийных баз при статусе события=0 (v 14f)")));
  right->addWidget(Check(page, "UseACDecodingCB", QStringLiteral("декодировать аварийные события (v 14f)")));
  right->addStretch(1);
  grid->addLayout(right, 0, 1);
  bases_ = new QTableWidget(8, 8, page);
  bases_->setObjectName(QStringLiteral("BaseVSTree"));
  bases_->setAccessibleName(QStringLiteral("Базы"));
  bases_->setHorizontalHeaderLabels({QStringLiteral("База"), QStringLiteral("Мин"), QStringLiteral("Макc"),
                                     QStringLiteral("Запрет"), QStringLiteral("Разреш."), QStringLiteral("Огр"),
                                     QStringLiteral("период"), QStringLiteral("Описание")});
  bases_->horizontalHeaderItem(5)->setToolTip(QStringLiteral("Количество периодов до устаревания записи"));
  bases_->horizontalHeaderItem(6)->setToolTip(QStringLiteral("Период устаревания записи"));
  bases_->verticalHeader()->hide();
  bases_->horizontalHeader()->setStretchLastSection(true);
  bases_->setWordWrap(false);
  // Column 6 holds a unit name, so it gets the combo box editor, while the other editable columns
  // use the table's text editor and are checked in BaseGridChanged.
  bases_->setItemDelegateForColumn(6, new TGridEditLink(bases_));
  grid->addWidget(bases_, 1, 0, 1, 2);
  grid->setRowStretch(1, 1);

  connect(period_, &QComboBox::currentIndexChanged, this, &TSenderForm::BasePeriodComboBoxChange);
  // The count is written only while the sender is in use, since a PeriodCount of 0 in sender_ is
  // what marks it as off; without the test a change made in the edit would switch it on again.
  connect(count_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_ && use_->isChecked()) sender_.PeriodCount = v;
  });
  // These three numbers are written at once rather than in StoreSettings alone, because the popup
  // menu of the frames tree reads the references from sender_ when it marks its items.
  connect(data_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) sender_.DataFrame = SenderFrameReference(v);
  });
  connect(first_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) sender_.CircleFirst = SenderFrameReference(v);
  });
  connect(last_, &QSpinBox::valueChanged, this, [this](int v) {
    if (!filling_) sender_.CircleLast = SenderFrameReference(v);
  });
  connect(bases_, &QTableWidget::cellChanged, this, &TSenderForm::BaseGridChanged);
  return page;
}

QWidget* TSenderForm::MakeMailPage() {
  auto* page = new QWidget(this);
  auto* grid = new QGridLayout(page);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("адрес получателя:"), Edit(page, "ReceiverEdit", QStringLiteral("адрес получателя письма")));
  form->addRow(QStringLiteral("адрес отправителя:"),
               Edit(page, "SenderAddrEdit", QStringLiteral("адрес для ответа или возврата сообщения")));
  form->addRow(QStringLiteral("сервер отправки:"),
               Edit(page, "ServerEdit",
                    QStringLiteral("для XPort-а: IP-адрес сервера отправки\nдля модема Wavecom: DNS-имя или IP-адрес "
                                   "сервера отправки")));
  auto* subject = Edit(page, "SubjectEdit", QStringLiteral("содержимое поля темы письма, согласуется с программой обработки"));
  // The default subject holds only until RestoreStored finds a stored text, which may also be an
  // empty one.
  subject->setText(QStringLiteral("OKV3304"));
  form->addRow(QStringLiteral("тема письма:"), subject);
  auto* port = Spin(page, "PortSpinEdit", 0, 65535);
  port->setValue(25);
  port->setToolTip(QStringLiteral("TCP-порт сервера отправки"));
  form->addRow(QStringLiteral("порт:"), port);
  form->addRow(QStringLiteral("логин:"), Edit(page, "LoginEdit", QStringLiteral("логин сервера отправки")));
  auto* password = Edit(page, "PasswordEdit", QStringLiteral("пароль сервера отправки"));
  password->setEchoMode(QLineEdit::Password);
  form->addRow(QStringLiteral("пароль:"), password);
  form->addRow(QStringLiteral("домен:"),
               Edit(page, "DomainEdit", QStringLiteral("домен, передаваемый серверу при подключении (обычно домен сервера)")));
  form->addRow(QStringLiteral("DNS 1:"), Edit(page, "DNS1Edit", QStringLiteral("IP-адрес основного сервера службы имен")));
  form->addRow(QStringLiteral("DNS 2:"), Edit(page, "DNS2Edit", QStringLiteral("IP-адрес резервного сервера службы имен")));
  grid->addLayout(form, 0, 0);
  auto* right = new QVBoxLayout;
  auto* gsm = new QGroupBox(QStringLiteral("GSM"), page);
  auto* gsmLayout = new QVBoxLayout(gsm);
  for (auto [name, caption] : {std::pair{"CREGCheckBox", "подлючение к сети"}, std::pair{"ATTCheckBox", "активация GPRS"},
                               std::pair{"OpenATCB", "Включить OpenAT(Wavecom)"}}) {
    QCheckBox* c = Check(gsm, name, QString::fromUtf8(caption));
    c->setChecked(true);
    gsmLayout->addWidget(c);
  }
  right->addWidget(gsm);
  auto* methods = new QGroupBox(QStringLiteral("Метод отправки"), page);
  methods->setObjectName(QStringLiteral("SenderTypeRadioGroup"));
  auto* methodsLayout = new QVBoxLayout(methods);
  method_ = new QButtonGroup(methods);
  for (int i = 0; i < 7; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kMethods[i]), methods);
    method_->addButton(r, i);
    methodsLayout->addWidget(r);
  }
  // Checked before the connection below is made: SenderTypeChange ends in ApnChoiceChange, which
  // reads apn_, and that group is created further down.
  method_->button(0)->setChecked(true);
  // Changing the selection toggles two buttons, the old one off and the new one on; only the
  // second is acted on, so the update runs once.
  connect(method_, &QButtonGroup::idToggled, this, [this](int, bool on) {
    if (on) SenderTypeChange();
  });
  right->addWidget(methods);
  grid->addLayout(right, 0, 1);
  auto* apnBox = new QGroupBox(QStringLiteral("Настройки провайдера (APN)"), page);
  apnBox->setObjectName(QStringLiteral("APNGroupBox"));
  auto* apnLayout = new QGridLayout(apnBox);
  apn_ = new QButtonGroup(apnBox);
  for (int i = 0; i < 5; ++i) {
    auto* r = new QRadioButton(QString::fromUtf8(kApnChoices[i]), apnBox);
    r->setObjectName(QStringLiteral("APNChoice%1").arg(i));
    apn_->addButton(r, i);
    apnLayout->addWidget(r, 0, i);
  }
  apn_->button(0)->setChecked(true);
  auto* apnForm = new QFormLayout;
  apnForm->addRow(QStringLiteral("Сервер:"), Edit(apnBox, "APNServLE"));
  apnForm->addRow(QStringLiteral("Логин:"), Edit(apnBox, "APNLoginLE"));
  auto* apnPassword = Edit(apnBox, "APNPasswLE");
  apnPassword->setEchoMode(QLineEdit::Password);
  apnForm->addRow(QStringLiteral("Пароль:"), apnPassword);
  apnLayout->addLayout(apnForm, 1, 0, 1, 5);
  // idClicked fires for the user's clicks but not for setChecked, so restoring a stored choice
  // does not overwrite the restored APN texts with the preset.
  connect(apn_, &QButtonGroup::idClicked, this, &TSenderForm::ApnChoiceChange);
  grid->addWidget(apnBox, 1, 0, 1, 2);
  auto* build = new QPushButton(QStringLiteral("Сформировать фреймы"), page);
  build->setObjectName(QStringLiteral("MailBuildButton"));
  connect(build, &QPushButton::clicked, this, [this] { BuildTemplate(0); });
  grid->addWidget(build, 2, 1, Qt::AlignRight);
  grid->setRowStretch(3, 1);
  return page;
}

// The two buttons share the same inputs and differ only in the template number: 1 builds the PDU
// variant, 2 the text variant.
QWidget* TSenderForm::MakeSmsPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("номер сервисного центра:"), Edit(page, "ServiceCenterNumberEdit"));
  form->addRow(QStringLiteral("номер получателя:"), Edit(page, "ReceiverNumberEdit"));
  auto* format = new QComboBox(page);
  format->setObjectName(QStringLiteral("SMSByteFormatCB"));
  format->addItems({QStringLiteral("7-бит"), QStringLiteral("8-бит")});
  format->setToolTip(QStringLiteral("Определяется возможностями провайдера"));
  form->addRow(QStringLiteral("формат байта"), format);
  layout->addLayout(form);
  auto* pdu = new QPushButton(QStringLiteral("Сформировать фреймы"), page);
  pdu->setObjectName(QStringLiteral("SmsBuildButton"));
  connect(pdu, &QPushButton::clicked, this, [this] { BuildTemplate(1); });
  auto* text = new QPushButton(QStringLiteral("Сформировать фреймы для раскодированных сообщений"), page);
  text->setObjectName(QStringLiteral("SmsTextBuildButton"));
  connect(text, &QPushButton::clicked, this, [this] { BuildTemplate(2); });
  layout->addWidget(pdu, 0, Qt::AlignLeft);
  layout->addWidget(text, 0, Qt::AlignLeft);
  layout->addStretch(1);
  return page;
}

QWidget* TSenderForm::MakeModemPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Номер телефона:"), Edit(page, "PhoneNumEdit"));
  layout->addLayout(form);
  auto* build = new QPushButton(QStringLiteral("Сформировать фреймы"), page);
  build->setObjectName(QStringLiteral("ModemBuildButton"));
  connect(build, &QPushButton::clicked, this, [this] { BuildTemplate(3); });
  layout->addWidget(build, 0, Qt::AlignLeft);
  layout->addStretch(1);
  return page;
}

QWidget* TSenderForm::MakeGprsPage() {
  auto* page = new QWidget(this);
  auto* layout = new QVBoxLayout(page);
  auto* build = new QPushButton(QStringLiteral("Сформировать фреймы"), page);
  build->setObjectName(QStringLiteral("GprsBuildButton"));
  connect(build, &QPushButton::clicked, this, [this] { BuildTemplate(4); });
  layout->addWidget(build, 0, Qt::AlignLeft);
  layout->addStretch(1);
  return page;
}

// Loads a sender together with what the image says about its surroundings: the eight bases for the
// grid and for CheckSender, and the address range for the frames description. Call it before
// showing the dialog, because the comparison in Edited needs the opened_ snapshot taken at the
// end.
void TSenderForm::Init(const TOkv33042LKEprom& Image) {
  AssignOkvSender(sender_, Image.Sender);
  imageSize_ = Image.GetImageSize();
  for (size_t b = 0; b < 8; ++b) {
    const TDatabaseDesc& d = Image.Bases[b];
    baseInfo_[b] = {d.DatabaseType, d.MaxRecords};
    baseTexts_[b] = DescribeDatabase(d, kDescribeRecordCount);
  }
  const int listAddress = imageSize_ >= kLkxImageBytes ? 1536 : 768;
  // The lower address limit is where the used part of the image ends, counted with a list address
  // that depends on the image size.
  const int minimum = Image.UsedImageEnd(listAddress, true, false, false, false);
  // The last 256 bytes are kept out of the range: for 32 KB this is 32768 - 256 = 32512, or 7F00h.
  const int maximum = Image.EpromSizeKB * 1024 - 256;
  // If the image is so full that the minimum lies above the maximum, the range collapses to the
  // maximum alone. The label below still shows both real limits, so the user can see the conflict.
  address_->setRange(std::min(minimum, maximum), maximum);
  limits_->setText(QString::asprintf("не менее %.04Xh, не более %.04Xh", minimum, maximum));
  pages_->setCurrentIndex(0);
  ShowSettings();
  // The snapshot is passed through the controls just as Edited does with the current state.
  // Otherwise a value the controls normalise would count as an edit: a Channel of 3 is shown as
  // button 1 and read back as 1, and it must be 1 on both sides of the comparison.
  AssignOkvSender(opened_, sender_);
  StoreSettings(opened_);
}

// Frames, schedules, cycle references and alarm codes are already in sender_, so a copy of it
// overlaid with the settings controls is the full current state. The copy keeps this check from
// changing sender_.
bool TSenderForm::Edited() const {
  TOkvSender now;
  AssignOkvSender(now, sender_);
  StoreSettings(now);
  return !(now == opened_);
}

// The reverse of StoreSettings, used after Init and after an import. It sets filling_ so that the
// handlers fired on the way do not write half-filled controls back into sender_; hiding a tab can
// even change the current page and reach MainPageControlChange.
void TSenderForm::ShowSettings() {
  filling_ = true;
  const bool used = sender_.PeriodCount > 0;
  use_->setChecked(used);
  pages_->setEnabled(used);
  pages_->setTabVisible(0, used);
  if (QAbstractButton* b = Control<QButtonGroup>("ChannelGroup")->button(sender_.Channel & 1)) b->setChecked(true);
  // A period the lists cannot show is shown marked and kept unless changed.
  ShowStored(*period_, sender_.BasePeriod, QStringLiteral("код %1").arg(sender_.BasePeriod));
  // The period must be shown first, since the limit of the count depends on it. The limit is set
  // here as well because the combo box sends no signal when its index stays the same.
  count_->setMaximum(SenderPeriodMaximum(period_->currentIndex()));
  ShowStored(*count_, sender_.PeriodCount, QString::number(sender_.PeriodCount));
  Control<QComboBox>("ProtoComboBox")->setCurrentIndex(sender_.Protocol & 1);
  // A page change may have lowered the maximum for the previous sender; it is raised again first,
  // or setValue would cut the new length down to the old limit.
  block_->setMaximum(kMaxSenderBlockLength);
  block_->setValue(sender_.BlockLength);
  Control<QCheckBox>("FillBlockCheckBox")->setChecked(sender_.FillBlock);
  ShowCycleSettings();
  Control<QSpinBox>("PauseAfterFailSE")->setValue(sender_.SkipAfterFail);
  address_->setValue(sender_.FramesAddress);
  ShowFramesLength();
  Control<QCheckBox>("PauseCB")->setChecked(sender_.PauseAfterExchange);
  Control<QCheckBox>("BlockInitCB")->setChecked(sender_.BlockOnInitFailure);
  Control<QCheckBox>("BlockCDCB")->setChecked(sender_.BlockOnPassiveDcd);
  Control<QCheckBox>("ActivateOnRecordCB")->setChecked(sender_.ActivateOnNewRecords);
  Control<QCheckBox>("WriteToJornalCB")->setChecked(sender_.LogErrors);
  Control<QCheckBox>("DropAlarm1CB")->setChecked(sender_.SkipUncertainAlarms);
  Control<QCheckBox>("DropAlarm2CB")->setChecked(sender_.SkipZeroStatusAlarms);
  Control<QCheckBox>("UseACDecodingCB")->setChecked(sender_.DecodeAlarms);
  FillBaseGrid();
  filling_ = false;
  // The tree is rebuilt once the controls match sender_.
  frames_->SenderData = &sender_;
  frames_->RebuildTree();
}

// The length the frames take as they stand, also past the limit, which
// "Применить" refuses: the user sees how much to remove.
void TSenderForm::ShowFramesLength() {
  const int length = OkvSenderFramesLength(sender_);
  const std::string refusal = SenderFramesLengthRefusal(sender_);
  // Decimal first, then hexadecimal to compare with the address field: 300 is shown as "300
  // (12Ch)".
  framesLength_->setText(QStringLiteral("%1 (%2h)").arg(length).arg(QString::number(length, 16).toUpper()));
  // Assigning this empty palette when there is no refusal is what takes the red away after the
  // frames fit again.
  QPalette palette;  // the inherited colours
  if (!refusal.empty()) {
    palette = framesLength_->palette();
    palette.setColor(QPalette::WindowText, Qt::red);
  }
  framesLength_->setPalette(palette);
  framesLength_->setToolTip(Q(refusal));
}

void TSenderForm::ShowCycleSettings() {
  // ShowSettings calls this with filling_ already true and must find it still true afterwards,
  // while CycleItemClick and BuildTemplate call it with false; hence the old value is restored
  // instead of plain false.
  const bool was = filling_;
  filling_ = true;
  data_->setValue(SenderFrameNumber(sender_.DataFrame));
  first_->setValue(SenderFrameNumber(sender_.CircleFirst));
  last_->setValue(SenderFrameNumber(sender_.CircleLast));
  block_->setValue(sender_.BlockLength);
  Control<QCheckBox>("FillBlockCheckBox")->setChecked(sender_.FillBlock);
  Control<QComboBox>("ProtoComboBox")->setCurrentIndex(sender_.Protocol & 1);
  filling_ = was;
}

void TSenderForm::StoreSettings() { StoreSettings(sender_); }

// What the settings sheet's controls hold, into Sender.
void TSenderForm::StoreSettings(TOkvSender& Sender) const {
  // checkedId is -1 when no button is checked, which is stored as channel 0.
  Sender.Channel = std::max(Control<QButtonGroup>("ChannelGroup")->checkedId(), 0);
  // A stored period the lists cannot show is kept until the user changes it.
  if (!StoredUntouched(*period_)) Sender.BasePeriod = period_->currentIndex();
  // An unused sender has no flag of its own: it is stored as a count of 0, and ShowSettings reads
  // it back with PeriodCount > 0.
  if (!use_->isChecked())
    Sender.PeriodCount = 0;
  else if (!StoredUntouched(*count_))
    Sender.PeriodCount = count_->value();
  Sender.Protocol = Control<QComboBox>("ProtoComboBox")->currentIndex();
  Sender.BlockLength = block_->value();
  Sender.FillBlock = Control<QCheckBox>("FillBlockCheckBox")->isChecked();
  Sender.DataFrame = SenderFrameReference(data_->value());
  Sender.CircleFirst = SenderFrameReference(first_->value());
  Sender.CircleLast = SenderFrameReference(last_->value());
  Sender.SkipAfterFail = Control<QSpinBox>("PauseAfterFailSE")->value();
  Sender.FramesAddress = address_->value();
  Sender.PauseAfterExchange = Control<QCheckBox>("PauseCB")->isChecked();
  Sender.BlockOnInitFailure = Control<QCheckBox>("BlockInitCB")->isChecked();
  Sender.BlockOnPassiveDcd = Control<QCheckBox>("BlockCDCB")->isChecked();
  Sender.ActivateOnNewRecords = Control<QCheckBox>("ActivateOnRecordCB")->isChecked();
  Sender.LogErrors = Control<QCheckBox>("WriteToJornalCB")->isChecked();
  Sender.SkipUncertainAlarms = Control<QCheckBox>("DropAlarm1CB")->isChecked();
  Sender.SkipZeroStatusAlarms = Control<QCheckBox>("DropAlarm2CB")->isChecked();
  Sender.DecodeAlarms = Control<QCheckBox>("UseACDecodingCB")->isChecked();
}

// Writes all eight rows from sender_ with new items. Each setItem raises cellChanged, which
// BaseGridChanged would take for typing, so filling_ is held and then put back to what it was.
void TSenderForm::FillBaseGrid() {
  const bool was = filling_;
  filling_ = true;
  for (int b = 0; b < 8; ++b) {
    const TOkvSenderSchedule& s = sender_.Schedules[static_cast<size_t>(b)];
    const TOkvSenderAgeLimit& a = sender_.AgeLimits[static_cast<size_t>(b)];
    const int type = baseInfo_[static_cast<size_t>(b)].Type;
    // Only bases of these types can be scheduled here; the other rows get no item flags, so they
    // can be neither selected nor edited, and a dark background.
    const bool editable = type == 1 || type == 2 || type == 3 || type == 5;
    // A Kind outside 0 to 3 would index past kUnits, so the nearest unit is displayed instead; the
    // stored value is not changed by that.
    const QString cells[8] = {QString::number(b + 1), QString::number(s.MinCount), QString::number(s.MaxCount),
                              TimeText(s.ForbidFrom), TimeText(s.AllowFrom), QString::number(a.Count),
                              QString::fromUtf8(kUnits[std::clamp(a.Kind, 0, 3)]), Q(baseTexts_[static_cast<size_t>(b)])};
    for (int c = 0; c < 8; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      Qt::ItemFlags flags = editable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemFlags();
      // The base number in column 0 and the description in column 7 stay read-only even in an
      // editable row.
      if (editable && c >= 1 && c <= 6) flags |= Qt::ItemIsEditable;
      item->setFlags(flags);
      if (!editable) item->setBackground(palette().color(QPalette::Dark));
      bases_->setItem(b, c, item);
    }
  }
  // The numbers as narrow as they are, the bases' descriptions in the rest.
  for (int c = 0; c < 7; ++c) bases_->resizeColumnToContents(c);
  filling_ = was;
}

// A cell of the base grid: integers and "HH:nn" times; a text that is not one
// is refused and the cell shows its old value.
void TSenderForm::BaseGridChanged(int Row, int Column) {
  // Ignores changes made by FillBaseGrid itself, which would otherwise call back into this handler
  // without end.
  if (filling_ || Row < 0 || Row >= 8) return;
  TOkvSenderSchedule& s = sender_.Schedules[static_cast<size_t>(Row)];
  TOkvSenderAgeLimit& a = sender_.AgeLimits[static_cast<size_t>(Row)];
  const QString text = bases_->item(Row, Column)->text().trimmed();
  bool ok = true;
  if (Column == 1 || Column == 2 || Column == 5) {
    const int value = text.toInt(&ok);
    // The record counts may be 0 to 65535, the number of periods until a record is outdated 0 to
    // 63. The first test of ok is what rejects text that is no number.
    ok = ok && value >= 0 && value <= (Column == 5 ? 63 : 65535);
    // The conditional picks the field itself, so one assignment serves three columns.
    if (ok) (Column == 1 ? s.MinCount : Column == 2 ? s.MaxCount : a.Count) = value;
  } else if (Column == 3 || Column == 4) {
    const QTime time = QTime::fromString(text, QStringLiteral("H:mm"));
    ok = time.isValid();
    // Times are kept as a fraction of a day: 6:30 is 390 minutes, and 390 / 1440 is about 0.2708.
    // TimeText rounds, so the same minute comes back. Text such as 24:00 is not a valid QTime and
    // is refused.
    if (ok) (Column == 3 ? s.ForbidFrom : s.AllowFrom) = (time.hour() * 60 + time.minute()) / (24.0 * 60);
  } else if (Column == 6) {
    for (int k = 0; k < 4; ++k)
      if (text == QString::fromUtf8(kUnits[k])) a.Kind = k;
  }
  if (!ok) Warn("'" + S(text) + "' - неверное значение");
  // Redrawing from sender_ serves both outcomes: a refused text is replaced by the old value, and
  // an accepted one appears in its normal form, so 007 becomes 7 and 6:30 becomes 06:30.
  FillBaseGrid();
}

// Connected to clicked, so it runs for the user and not when ShowSettings sets the box. Switching
// off writes a count of 0, so the former count is not kept: 5 becomes 0, and switching on again
// starts at 1.
void TSenderForm::UseSenderCheckBoxClick() {
  const bool on = use_->isChecked();
  pages_->setEnabled(on);
  pages_->setTabVisible(0, on);
  // A count of 0 would mean that the sender is still off, so the edit is moved to 1. The flag
  // keeps the edit's own handler quiet; the value is stored below.
  if (on && sender_.PeriodCount == 0) {
    count_->setMaximum(SenderPeriodMaximum(period_->currentIndex()));
    filling_ = true;
    count_->setValue(1);
    filling_ = false;
  }
  // A stored count the edit cannot show stays until the user changes it.
  if (!on)
    sender_.PeriodCount = 0;
  else if (!StoredUntouched(*count_))
    sender_.PeriodCount = count_->value();
  if (on) pages_->setCurrentIndex(0);
}

void TSenderForm::BasePeriodComboBoxChange() {
  // The limit follows the period even while filling_ is set, because ShowSettings fills the count
  // next. Only the writes to sender_ are held back.
  count_->setMaximum(SenderPeriodMaximum(period_->currentIndex()));  // clamps the count
  if (!filling_) {
    sender_.BasePeriod = period_->currentIndex();
    // The clamped count is stored together with the new period, except for a stored count the edit
    // could only show marked, which stays as it was.
    if (use_->isChecked() && !StoredUntouched(*count_)) sender_.PeriodCount = count_->value();
  }
}

// Brings the derived values up to date whenever the user changes pages; EmulButtonClick calls it
// for the same purpose. It does nothing while the controls are being filled or the sender is off.
void TSenderForm::MainPageControlChange() {
  if (filling_ || !use_->isChecked()) return;
  // The order matters: the layout and the block limit are computed from sender_, so the controls
  // are collected into it first.
  StoreSettings();
  LayOutSender(sender_);
  ShowFramesLength();
  // Lowering the maximum can cut the value in block_. That edit has no change handler, so sender_
  // gets the shorter length with the next StoreSettings.
  block_->setMaximum(GetMaxBlockLength(sender_));
}

// Runs each time the menu opens. It remembers the row in popupSection_ and popupFrame_ for
// CycleItemClick, and marks the items whose reference names this frame.
void TSenderForm::FramesPopupMenuPopup() {
  frames_->FramesPopupMenuPopup();
  int section = -1, frame = -1;
  TSenderFramesModel::NodeOf(frames_->FramesVSTree()->currentIndex(), section, frame);
  popupSection_ = section;
  popupFrame_ = frame;
  const bool send = section == 1;
  const struct {
    QAction* item;
    int reference;
  } items[] = {{cycleFirst_, sender_.CircleFirst}, {dataItem_, sender_.DataFrame}, {cycleLast_, sender_.CircleLast}};
  for (const auto& i : items) {
    // The low six bits of a reference are compared with the frame's index in the tree: a reference
    // of 43h masks to 3 and matches frame 3. An item that is already checked is also disabled,
    // since a click on it would only take its mark away.
    const bool checked = send && frame >= 0 && frame == (i.reference & 0x3F);
    i.item->setChecked(checked);
    // On the section row the items stay off: the cycle names frames.
    i.item->setEnabled(send && frame >= 0 && !checked);
  }
}

void TSenderForm::CycleItemClick(int Which) {
  // Acts on the row remembered when the menu opened, and only in section 1, whose frames the cycle
  // refers to.
  if (popupSection_ != 1 || popupFrame_ < 0) return;
  const std::string refusal = Which == 0   ? SetCycleFirst(sender_, popupFrame_)
                              : Which == 1 ? SetDataFrame(sender_, popupFrame_)
                                           : SetCycleLast(sender_, popupFrame_);
  // After a refusal the clicked item may carry a wrong check mark, because a checkable action
  // toggles itself; the next opening of the menu sets it again from sender_.
  if (!refusal.empty()) {
    UserInterface().MessageBox(refusal, "", mb::Ok);
    return;
  }
  ShowCycleSettings();
  // The references were changed in sender_ and not through the model, so the tree is asked to
  // repaint directly.
  frames_->FramesVSTree()->viewport()->update();
}

void TSenderForm::ApplyButtonClick() {
  // An open cell editor is ended first, so that the check below sees the frames in their final
  // state.
  frames_->FramesVSTree()->EndEdit();
  StoreSettings();
  // A sender that is switched off is accepted without a check, whatever its frames hold.
  if (sender_.PeriodCount > 0) {
    const std::string problems = CheckSender(sender_, baseInfo_);
    if (!problems.empty()) {
      UserInterface().MessageBox(problems, "", mb::Ok | mb::IconWarning);
      return;  // the dialog stays
    }
  }
  accept();
}

// A cancelled file choice leaves everything as it is. After a successful import the controls are
// filled from sender_, but opened_ still holds the state from Init, so Edited reports an imported
// sender that differs from it as a change.
void TSenderForm::LoadButtonClick() {
  const std::string file = AskFile ? AskFile(false, "Файлы конфигурации (*.map)", "map") : std::string();
  if (file.empty()) return;
  const auto bytes = ReadWholeFile(file);
  if (!bytes) {
    Warn("Ошибка при кодировании");
    return;
  }
  const std::string refusal = ImportSender(*bytes, sender_);
  if (!refusal.empty()) {
    Warn(refusal);
    return;
  }
  ShowSettings();
}

void TSenderForm::ExportButtonClick() {
  StoreSettings();
  // Why the sender cannot be written, before a file is asked for.
  if (const std::string refusal = SenderLayoutRefusal(sender_); !refusal.empty()) {
    Warn(refusal);
    return;
  }
  const std::string file = AskFile ? AskFile(true, "Файлы .mem (*.mem);;Все (*)", "mem") : std::string();
  if (file.empty()) return;
  // The layout was already accepted above, yet building the text can still fail, and then no file
  // is written.
  const auto text = ExportMem(sender_);
  if (!text) {
    Warn("Описание рассылки не помещается в память регистратора");
    return;
  }
  if (!WriteFileAtomic(file, *text)) Warn("Ошибка записи в файл!");
}

// Writes only the raw frames, unlike the export of the whole description. The bytes are built
// before the file is asked for, so a failure is reported without making the user choose a name
// first.
void TSenderForm::SaveButtonClick() {
  StoreSettings();
  if (const std::string refusal = SenderLayoutRefusal(sender_); !refusal.empty()) {
    Warn(refusal);
    return;
  }
  const auto bytes = RawSenderFrames(sender_);
  if (!bytes) {
    Warn("Ошибка при кодировании");
    return;
  }
  const std::string file = AskFile ? AskFile(true, "Фреймы (*.ras)", "ras") : std::string();
  if (file.empty()) return;
  if (!WriteFileAtomic(file, *bytes)) Warn("Ошибка записи в файл!");
}

void TSenderForm::EmulButtonClick() {
  frames_->FramesVSTree()->EndEdit();
  StoreSettings();
  // Emulate is an optional callback; with none set, or when it returns false, the form is left as
  // it was.
  if (!Emulate || !Emulate(sender_)) return;
  frames_->RebuildTree();
  MainPageControlChange();
}

void TSenderForm::AlarmCodeButtonClick() {
  // The form is created at first use and kept. It has this window as parent and is also owned by
  // alarm_; the member is destroyed before the QWidget base, and a deleted child leaves its
  // parent's list, so it is not deleted twice.
  if (!alarm_) {
    alarm_ = std::make_unique<TAlarmDecodeForm>(this);
    alarm_->setWindowModality(Qt::WindowModal);
  }
  // The records are loaded before every showing, so edits cancelled last time do not reappear;
  // only an accepted dialog copies them back into sender_.
  alarm_->SetRecords(sender_.AlarmDecode);
  if (alarm_->exec() == QDialog::Accepted) sender_.AlarmDecode = alarm_->Records();
}

// Enables the mail inputs that the chosen method uses and leaves their texts alone, so switching
// back and forth loses nothing. For example, method 6 keeps DNS 1 but disables DNS 2 and the three
// GSM check boxes, while method 5 disables both DNS edits.
void TSenderForm::SenderTypeChange() {
  const int m = std::max(method_->checkedId(), 0);
  const bool account = m != mmXPortSmtp;
  const bool dns1 = m <= 3 || m == 6;
  const bool gsm = m <= 3;
  for (const char* name : {"LoginEdit", "PasswordEdit", "DomainEdit"}) Control<QLineEdit>(name)->setEnabled(account);
  Control<QGroupBox>("APNGroupBox")->setEnabled(account);
  Control<QLineEdit>("DNS1Edit")->setEnabled(dns1);
  Control<QLineEdit>("DNS2Edit")->setEnabled(gsm);
  for (const char* name : {"CREGCheckBox", "ATTCheckBox", "OpenATCB"}) Control<QCheckBox>(name)->setEnabled(gsm);
  // The argument -1 only refreshes the enabled states of the APN edits; a real choice number would
  // load a preset over what was typed.
  ApnChoiceChange(-1);
}

// An operator's choice fills the three APN edits from the presets; "нет"
// disables them without clearing them.
void TSenderForm::ApnChoiceChange(int Choice) {
  // A negative Choice stands for the button now checked, or 0 if there is none.
  const int choice = Choice >= 0 ? Choice : std::max(apn_->checkedId(), 0);
  // Tests the argument and not the effective choice, so presets load on a click alone. Choice 2,
  // for instance, copies presets_[1] over all three edits.
  if (Choice >= 1 && Choice <= 3) {
    const TApnPreset& p = presets_[static_cast<size_t>(Choice - 1)];
    Control<QLineEdit>("APNServLE")->setText(Q(p.Server));
    Control<QLineEdit>("APNLoginLE")->setText(Q(p.Login));
    Control<QLineEdit>("APNPasswLE")->setText(Q(p.Password));
  }
  for (const char* name : {"APNServLE", "APNLoginLE", "APNPasswLE"}) Control<QLineEdit>(name)->setEnabled(choice > 0);
}

// Collects the inputs of all template pages at once, whichever template is to be built. Disabled
// edits are read too, so the texts may hold values the method does not use; Method and ApnChosen
// travel with them to tell the difference.
TSenderTemplateFields TSenderForm::TemplateFields() const {
  TSenderTemplateFields f;
  const auto t = [this](const char* name) { return S(Control<QLineEdit>(name)->text()); };
  f.Receiver = t("ReceiverEdit");
  f.SenderAddr = t("SenderAddrEdit");
  f.Server = t("ServerEdit");
  f.Subject = t("SubjectEdit");
  f.Port = Control<QSpinBox>("PortSpinEdit")->value();
  f.Login = t("LoginEdit");
  f.Password = t("PasswordEdit");
  f.Domain = t("DomainEdit");
  f.Dns1 = t("DNS1Edit");
  f.Dns2 = t("DNS2Edit");
  f.Creg = Control<QCheckBox>("CREGCheckBox")->isChecked();
  f.Att = Control<QCheckBox>("ATTCheckBox")->isChecked();
  f.OpenAt = Control<QCheckBox>("OpenATCB")->isChecked();
  f.Method = std::max(method_->checkedId(), 0);
  f.ApnChosen = apn_->checkedId() > 0;
  f.ApnServer = t("APNServLE");
  f.ApnLogin = t("APNLoginLE");
  f.ApnPassword = t("APNPasswLE");
  f.ServiceCenter = t("ServiceCenterNumberEdit");
  f.ReceiverNumber = t("ReceiverNumberEdit");
  f.SmsByteFormat = Control<QComboBox>("SMSByteFormatCB")->currentIndex();
  f.Phone = t("PhoneNumEdit");
  // The network number comes from an optional callback and is 0 when none is set.
  f.NetNumber = NetNumber ? NetNumber() : 0;
  return f;
}

// Replaces the sender's frames with generated ones: 0 is mail, 1 PDU SMS, 2 text SMS, 3 modem and
// any other number GPRS, each matching a build button.
void TSenderForm::BuildTemplate(int Which) {
  const TSenderTemplateFields f = TemplateFields();
  const TSenderTemplate t = Which == 0   ? BuildMailTemplate(f)
                            : Which == 1 ? BuildPduSmsTemplate(f)
                            : Which == 2 ? BuildTextSmsTemplate(f)
                            : Which == 3 ? BuildModemTemplate(f)
                                         : BuildGprsTemplate(f);
  // Checked before ApplySenderTemplate, so a refused template leaves sender_ untouched.
  if (const std::string refusal = SenderTemplateRefusal(t); !refusal.empty()) {
    Warn(refusal);
    return;
  }
  ApplySenderTemplate(sender_, t);
  frames_->RebuildTree();
  // The limit must be set before ShowCycleSettings writes the block length, which the old maximum
  // might otherwise cut.
  block_->setMaximum(GetMaxBlockLength(sender_));
  ShowCycleSettings();
  // This comes last because changing the page runs MainPageControlChange, which stores the
  // controls into sender_. Had ShowCycleSettings not run yet, the old cycle numbers, block length
  // and protocol would overwrite those of the template.
  pages_->setCurrentIndex(1);
}

// Stored values of "SenderCfgForm"; the two passwords in protected form.
void TSenderForm::RestoreStored() {
  storage_->RestoreFormPlacement();
  for (const char* name : {"DNS1Edit", "DNS2Edit", "DomainEdit", "LoginEdit", "ReceiverEdit", "SenderAddrEdit",
                           "ServerEdit", "SubjectEdit", "ServiceCenterNumberEdit", "ReceiverNumberEdit", "APNLoginLE",
                           "APNServLE", "PhoneNumEdit"}) {
    const std::string key = std::string(name) + ".Text";
    // The control character serves as a default no user would type, which tells a missing key from
    // a text stored empty: an emptied subject stays empty, while a missing one keeps the default
    // set in MakeMailPage.
    const std::string stored = storage_->ReadString(key, "\x01");
    if (stored != "\x01") Control<QLineEdit>(name)->setText(Q(stored));
  }
  for (const char* name : {"PasswordEdit", "APNPasswLE"}) {
    const std::string stored = storage_->ReadString(std::string(name) + ".Text");
    if (stored.empty()) continue;
    // Without a secret store, or if the stored form cannot be turned back, the password edit
    // simply stays as it is and the user has to type it again.
    const auto plain = secrets_ ? secrets_->Unprotect(stored) : std::nullopt;
    if (plain) Control<QLineEdit>(name)->setText(Q(*plain));
  }
  storage_->RestoreValue(*Control<QSpinBox>("PortSpinEdit"), "PortSpinEdit.Value", 25);
  for (const char* name : {"CREGCheckBox", "ATTCheckBox", "OpenATCB"})
    Control<QCheckBox>(name)->setChecked(storage_->ReadInteger(std::string(name) + ".Checked", 1) != 0);
  storage_->RestoreIndex(*method_, "SenderTypeRadioGroup.ItemIndex", 0);
  storage_->RestoreIndex(*Control<QComboBox>("SMSByteFormatCB"), "SMSByteFormatCB.ItemIndex");
  // The choice is stored as five separate flags. The group is exclusive, so if several are set the
  // last one wins: with the first key missing, which reads as 1, and the third set, choice 2 ends
  // up checked.
  for (int i = 0; i < 5; ++i)
    if (storage_->ReadInteger("APNChoice" + std::to_string(i) + ".Checked", i == 0 ? 1 : 0) != 0) apn_->button(i)->setChecked(true);
  // The presets, under the keys APNPreset1 to APNPreset3, are only read: SaveStored does not write
  // them, and a missing key keeps the value already in presets_.
  for (int i = 0; i < 3; ++i) {
    const std::string key = "APNPreset" + std::to_string(i + 1);
    presets_[static_cast<size_t>(i)].Server = storage_->ReadString(key + ".Server", presets_[static_cast<size_t>(i)].Server);
    presets_[static_cast<size_t>(i)].Login = storage_->ReadString(key + ".Login", presets_[static_cast<size_t>(i)].Login);
    presets_[static_cast<size_t>(i)].Password =
        storage_->ReadString(key + ".Password", presets_[static_cast<size_t>(i)].Password);
  }
  frames_->SetColumnWidths(Q(storage_->ReadString("ColumnsWidth")));
}

// Must write the same keys that RestoreStored reads, so a control added to one list belongs in the
// other as well.
void TSenderForm::SaveStored() {
  storage_->SaveFormPlacement();
  for (const char* name : {"DNS1Edit", "DNS2Edit", "DomainEdit", "LoginEdit", "ReceiverEdit", "SenderAddrEdit",
                           "ServerEdit", "SubjectEdit", "ServiceCenterNumberEdit", "ReceiverNumberEdit", "APNLoginLE",
                           "APNServLE", "PhoneNumEdit"})
    storage_->WriteString(std::string(name) + ".Text", S(Control<QLineEdit>(name)->text()));
  for (const char* name : {"PasswordEdit", "APNPasswLE"}) {
    const std::string plain = S(Control<QLineEdit>(name)->text());
    // An empty password, a missing secret store and a failed Protect all write an empty string,
    // which RestoreStored treats as nothing stored.
    const auto stored = plain.empty() || !secrets_ ? std::optional<std::string>(std::string()) : secrets_->Protect(plain);
    storage_->WriteString(std::string(name) + ".Text", stored.value_or(std::string()));
  }
  storage_->WriteInteger("PortSpinEdit.Value", Control<QSpinBox>("PortSpinEdit")->value());
  for (const char* name : {"CREGCheckBox", "ATTCheckBox", "OpenATCB"})
    storage_->WriteInteger(std::string(name) + ".Checked", Control<QCheckBox>(name)->isChecked() ? 1 : 0);
  storage_->WriteInteger("SenderTypeRadioGroup.ItemIndex", std::max(method_->checkedId(), 0));
  storage_->WriteInteger("SMSByteFormatCB.ItemIndex", Control<QComboBox>("SMSByteFormatCB")->currentIndex());
  // All five flags are written each time, so the flag of an earlier choice is reset to 0.
  for (int i = 0; i < 5; ++i)
    storage_->WriteInteger("APNChoice" + std::to_string(i) + ".Checked", apn_->checkedId() == i ? 1 : 0);
  storage_->WriteString("ColumnsWidth", S(frames_->GetColumnWidths()));
}
