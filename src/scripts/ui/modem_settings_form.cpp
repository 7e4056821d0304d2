/*
 * Builds the modem settings dialog and moves values between its controls and a private copy of the
 * configuration image. Init clones the image and fills the controls; on confirmation accept calls
 * Button1Click, which gathers the controls through Values and stores them in the copy, and the
 * dialog closes if that succeeds. The extended initialisation editor writes its variants into the
 * same copy as soon as it is confirmed, ahead of this dialog. While Init loads the controls
 * filling_ is set, and the change handlers then enable and disable controls but put in no
 * defaults. Init has to come first, since storing and the variants' editor need the copy.
 */
#include "scripts/ui/modem_settings_form.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lk_eprom.h"
#include "editions/okv33042_lkx_eprom.h"
#include "scripts/ui/modem_init_vars_form.h"

namespace {

constexpr const char* kCaption = "Настройки модема";

// The dialog's millisecond fields are all made here, so they share one list of steps from
// ModemTimeSteps; a change to that list reaches each of them.
QSpinBox* TimeEdit(QWidget* Parent, const char* Name) {
  auto* e = new TSpinEdit(Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->SetKeptValues(ModemTimeSteps());
  return e;
}

// First and Second are references to the form's own members and get their value here, so the
// members must not be read before this call. Neither button is checked on return; the caller picks
// the starting one.
QGroupBox* RadioGroup(const QString& Title, QRadioButton*& First, const QString& A, QRadioButton*& Second,
                      const QString& B, QWidget* Parent) {
  auto* g = new QGroupBox(Title, Parent);
  First = new QRadioButton(A, g);
  Second = new QRadioButton(B, g);
  auto* l = new QVBoxLayout(g);
  l->addWidget(First);
  l->addWidget(Second);
  // A QButtonGroup is exclusive by default, so checking one button clears the other. The box owns
  // the group and deletes it.
  auto* group = new QButtonGroup(g);
  group->addButton(First);
  group->addButton(Second);
  return g;
}

}  // namespace

TModemSettingsForm::TModemSettingsForm(const std::string& SettingsFile, const TSecretStore* Secrets, QWidget* Parent)
    : QDialog(Parent), settingsFile_(SettingsFile), secrets_(Secrets) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("ModemSettingsForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowModality(Qt::WindowModal);

  auto* channels = new QGroupBox(QStringLiteral("Канал"), this);
  FirstChannelCB = new QCheckBox(QStringLiteral("основной"), channels);
  SecondChannelCB = new QCheckBox(QStringLiteral("дополнительный"), channels);
  auto* cl = new QVBoxLayout(channels);
  cl->addWidget(FirstChannelCB);
  cl->addWidget(SecondChannelCB);

  QGroupBox* modemType = RadioGroup(QStringLiteral("Тип модема (v.16E)"), ModemTypeInternal,
                                    QStringLiteral("встроенный"), ModemTypeExternal, QStringLiteral("внешний"), this);
  modemType->setToolTip(QStringLiteral("Для версий до 16D должен быть выбран встроенный модем"));

  auto* period = new QGroupBox(QStringLiteral("Период"), this);
  BasePeriodComboBox = new QComboBox(period);
  // The item index is the period kind itself: Values passes it on as PeriodKind and
  // ModemPeriodMaximum takes it as its argument. Reordering the list would change what a chosen
  // item means.
  for (const char* kind : kModemPeriodKinds) BasePeriodComboBox->addItem(QString::fromUtf8(kind));
  // The handler is connected further down, so PeriodKindChanged does not run for this choice and
  // the range of the count is given by hand below.
  BasePeriodComboBox->setCurrentIndex(1);
  PeriodSpinEdit = new TSpinEdit(period);
  PeriodSpinEdit->setRange(1, 30);
  auto* pl = new QFormLayout(period);
  pl->addRow(QStringLiteral("база:"), BasePeriodComboBox);
  pl->addRow(QStringLiteral("количество:"), PeriodSpinEdit);

  IgnoreWithCD_CB = new QCheckBox(QStringLiteral("пропускать при наличии сигнала CD (только для v.21.13s)"), this);

  QGroupBox* initType =
      RadioGroup(QStringLiteral("Способ программной инициализации"), InitSimple, QStringLiteral("простая"),
                 InitExtended, QStringLiteral("расширенная"), this);

  SimpleGroup = new QGroupBox(QStringLiteral("Простая"), this);
  CodeSpinEdit = TSpinEdit::Hex(2, SimpleGroup);  // the terminator code as two digits
  CodeSpinEdit->setObjectName(QStringLiteral("CodeSpinEdit"));
  CodeSpinEdit->setRange(0, 255);
  CodeSpinEdit->setValue(0x0A);
  DelaySpinEdit = TimeEdit(SimpleGroup, "DelaySpinEdit");
  DelaySpinEdit->setValue(50);
  ModemStringsMemo = new QPlainTextEdit(SimpleGroup);
  ModemStringsMemo->setObjectName(QStringLiteral("ModemStringsMemo"));
  ModemStringsMemo->setToolTip(QStringLiteral("Не больше %1 байт вместе с ограничителями").arg(kModemInitTextRoom));
  auto* sl = new QFormLayout(SimpleGroup);
  sl->addRow(QStringLiteral("Код ограничителя:"), CodeSpinEdit);
  sl->addRow(QStringLiteral("Задержка на передачу строк (мс):"), DelaySpinEdit);
  sl->addRow(new QLabel(QStringLiteral("Строки инициализации модема:"), SimpleGroup));
  sl->addRow(ModemStringsMemo);

  auto* extra = new QGroupBox(QStringLiteral("Дополнительно"), this);
  ExPauseCircleSE = new TSpinEdit(extra);
  ExPauseCircleSE->setRange(0, 255);
  WriteToJornalCB = new QCheckBox(QStringLiteral("фиксировать ошибки в журнале v XX.14a"), extra);
  TechIsLowCB = new QCheckBox(QStringLiteral("Низкий уровень сигнала Tec (v.XX.13j)"), extra);
  auto* el = new QFormLayout(extra);
  el->addRow(QStringLiteral("Количество пропусков циклов при ошибке во фреймах v.XX.14a:"), ExPauseCircleSE);
  el->addRow(WriteToJornalCB);
  el->addRow(TechIsLowCB);

  auto* reset = new QGroupBox(QStringLiteral("Сброс или отключение питания"), this);
  QGroupBox* ctrl = RadioGroup(QStringLiteral("тип управления"), CtrlPulse, QStringLiteral("импульсом"), CtrlLevel,
                               QStringLiteral("уровнем"), reset);
  QGroupBox* signal = RadioGroup(QStringLiteral("активный сигнал"), SignalOne, QStringLiteral("1"), SignalZero,
                                 QStringLiteral("0"), reset);
  // Both are checked before any signal is connected, so no handler runs yet; the direct call to
  // ControlTypeChanged at the end of the constructor makes up for it.
  CtrlLevel->setChecked(true);
  SignalZero->setChecked(true);
  OffTimeSpinEdit = TimeEdit(reset, "OffTimeSpinEdit");
  OnDelaySpinEdit = TimeEdit(reset, "OnDelaySpinEdit");
  DelayBeforeResetSE = TimeEdit(reset, "DelayBeforeResetSE");
  OffImpulsTimeSE = TimeEdit(reset, "OffImpulsTimeSE");
  OmImpulsTimeSE = TimeEdit(reset, "OmImpulsTimeSE");
  auto* times = new QFormLayout;
  times->addRow(QStringLiteral("длительность отключения(мс):"), OffTimeSpinEdit);
  times->addRow(QStringLiteral("пауза после включения (мс):"), OnDelaySpinEdit);
  times->addRow(QStringLiteral("задержка перед сбросом (мс):"), DelayBeforeResetSE);
  times->addRow(QStringLiteral("длительность импульса отключения (мс):"), OffImpulsTimeSE);
  times->addRow(QStringLiteral("длительность импульса включения (мс):"), OmImpulsTimeSE);
  auto* rl = new QGridLayout(reset);
  rl->addWidget(ctrl, 0, 0);
  rl->addWidget(signal, 0, 1);
  rl->addLayout(times, 1, 0, 1, 2);

  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Отменить"), this);
  ExtInitButton = new QPushButton(QStringLiteral("Настроить варианты расширенной инициализации"), this);

  auto* left = new QVBoxLayout;
  left->addWidget(channels);
  left->addWidget(modemType);
  left->addWidget(period);
  left->addWidget(initType);
  left->addStretch();
  auto* middle = new QVBoxLayout;
  middle->addWidget(SimpleGroup, 1);
  middle->addWidget(extra);
  auto* right = new QVBoxLayout;
  right->addWidget(reset);
  right->addStretch();
  auto* columns = new QHBoxLayout;
  columns->addLayout(left);
  columns->addLayout(middle, 1);
  columns->addLayout(right);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(ExtInitButton);
  buttons->addStretch();
  buttons->addWidget(OkButton);
  buttons->addWidget(CancelButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(columns);
  layout->addWidget(IgnoreWithCD_CB);
  layout->addLayout(buttons);

  // At most one channel is chosen here.
  connect(FirstChannelCB, &QCheckBox::clicked, this, [this](bool on) {
    // clicked comes from the user's clicks and not from setChecked, so clearing the other box does
    // not come back here. For the same reason Init may check both boxes when the image holds both
    // channel bits. Clicking a checked box off leaves both clear.
    if (on) SecondChannelCB->setChecked(false);
  });
  connect(SecondChannelCB, &QCheckBox::clicked, this, [this](bool on) {
    if (on) FirstChannelCB->setChecked(false);
  });
  // toggled fires when the button is cleared as well as when it is checked, so connecting one
  // button of the pair covers both directions.
  connect(InitSimple, &QRadioButton::toggled, this, [this] { InitTypeChanged(); });
  connect(CtrlPulse, &QRadioButton::toggled, this, [this] { ControlTypeChanged(); });
  connect(BasePeriodComboBox, &QComboBox::currentIndexChanged, this, [this] { PeriodKindChanged(); });
  connect(OkButton, &QPushButton::clicked, this, &TModemSettingsForm::accept);
  connect(CancelButton, &QPushButton::clicked, this, &TModemSettingsForm::reject);
  connect(ExtInitButton, &QPushButton::clicked, this, &TModemSettingsForm::ExtInitButtonClick);
  InitSimple->setChecked(true);
  ModemTypeInternal->setChecked(true);
  // CtrlPulse has not toggled since it was connected, because CtrlLevel was checked earlier.
  // Without this call the time fields would not get the level defaults and the pulse fields would
  // stay enabled.
  ControlTypeChanged();
  InitTypeChanged();
  // "Подтвердить" confirms; the variants a confirmed editor brought back are
  // this window's too until then.
  AskBeforeFieldsDrop(*this, [this] { return variantsTaken_; });
}

// Defined here because the header only forward-declares TOkv33042LKEprom, and the unique_ptr needs
// the complete type to delete the copy.
TModemSettingsForm::~TModemSettingsForm() = default;

// Create makes the new object and Assign fills it from Image, so the caller's image is not edited.
// If the new object is not a TOkv33042LKEprom, the function returns early: made frees the object,
// and the former copy and the controls stay as they were. May be called again to load another
// image.
void TModemSettingsForm::Init(const TOkv33042LKEprom& Image) {
  std::unique_ptr<TCustomEprom> made = Image.Create();
  auto* copy = dynamic_cast<TOkv33042LKEprom*>(made.get());
  if (!copy) return;
  // copy and made point to the same object. Giving it up here before imageCopy_ takes it keeps it
  // from being deleted twice.
  made.release();
  imageCopy_.reset(copy);
  imageCopy_->Assign(Image);
  variantsTaken_ = false;
  const TModemSettingsValues v = ModemSettingsFromImage(*imageCopy_);
  // The radio buttons below fire their handlers when they change. With the flag set these only
  // adjust what is enabled and put no defaults into the fields.
  filling_ = true;
  // The text is set further down only if the image has lines, so the lines of a former Init must
  // be removed here.
  ModemStringsMemo->clear();
  (v.ExternalModem ? ModemTypeExternal : ModemTypeInternal)->setChecked(true);
  // The LKX image keeps no modem type: "внешний" is not offered there.
  const bool lkx = dynamic_cast<const TOkv33042LKXEprom*>(&Image) != nullptr;
  // On an LKX image the button stays enabled only if the loaded values already say external, so
  // the checked choice is not greyed out.
  ModemTypeExternal->setEnabled(!lkx || v.ExternalModem);
  // For other images the empty text clears the note that an earlier Init with an LKX image may
  // have left.
  ModemTypeExternal->setToolTip(lkx ? QString::fromUtf8(kExternalModemNotKept) : QString());
  // Bit 0 stands for the first channel and bit 1 for the second, so 2 checks only the second box.
  // Values builds the same mask again.
  FirstChannelCB->setChecked((v.Channels & 1) != 0);
  SecondChannelCB->setChecked((v.Channels & 2) != 0);
  IgnoreWithCD_CB->setChecked(v.SkipWithCD);
  (v.ExtendedInit ? InitExtended : InitSimple)->setChecked(true);
  (v.LevelControl ? CtrlLevel : CtrlPulse)->setChecked(true);
  (v.ActiveLow ? SignalZero : SignalOne)->setChecked(true);
  TechIsLowCB->setChecked(v.TecLow);
  // A period the lists cannot show is shown marked and kept unless changed.
  ShowStored(*BasePeriodComboBox, imageCopy_->ModemPeriodUnit,
             QStringLiteral("код %1").arg(imageCopy_->ModemPeriodUnit));
  // The limit depends on the unit just shown and is set before the count, because lowering the
  // maximum afterwards would clamp a count already in the field.
  PeriodSpinEdit->setMaximum(ModemPeriodMaximum(BasePeriodComboBox->currentIndex()));
  ShowStored(*PeriodSpinEdit, imageCopy_->ModemPeriod, QString::number(imageCopy_->ModemPeriod));
  DelayBeforeResetSE->setValue(v.Times.ResetDelay);
  OffTimeSpinEdit->setValue(v.Times.OffTime);
  OnDelaySpinEdit->setValue(v.Times.OnDelay);
  OffImpulsTimeSE->setValue(v.Times.OffPulse);
  OmImpulsTimeSE->setValue(v.Times.OnPulse);
  CodeSpinEdit->setValue(v.Terminator);
  DelaySpinEdit->setValue(v.StringDelay);
  QStringList lines;
  for (const std::string& line : v.Lines) lines << QString::fromStdString(line);
  if (!lines.isEmpty()) ModemStringsMemo->setPlainText(lines.join(QLatin1Char('\n')));
  WriteToJornalCB->setChecked(v.LogErrors);
  ExPauseCircleSE->setValue(v.SkipCycles);
  filling_ = false;
  // filling_ is down again, so for simple initialisation this also clears the error logging box
  // and sets the skipped cycles to 0, whatever was loaded above.
  InitTypeChanged();
  // Enabling only: the stored times stay.
  const bool pulse = CtrlPulse->isChecked();
  // ControlTypeChanged would now replace all five times with defaults, so just its enabling step
  // is repeated here.
  for (QSpinBox* e : {DelayBeforeResetSE, OffImpulsTimeSE, OmImpulsTimeSE}) e->setEnabled(pulse);
}

// Simple initialisation opens the string group and the two power times; extended opens the
// variants' button, error logging and the skip count. Values reads disabled controls too, so a
// switch to simple also resets the two extended fields, which makes them go out as false and 0.
void TModemSettingsForm::InitTypeChanged() {
  const bool simple = InitSimple->isChecked();
  ExtInitButton->setEnabled(!simple);
  SimpleGroup->setEnabled(simple);
  OffTimeSpinEdit->setEnabled(simple);
  OnDelaySpinEdit->setEnabled(simple);
  WriteToJornalCB->setEnabled(!simple);
  ExPauseCircleSE->setEnabled(!simple);
  if (simple && !filling_) {
    WriteToJornalCB->setChecked(false);
    ExPauseCircleSE->setValue(0);
  }
}

// The pulse fields are enabled for pulse control only. When the user switches, all five times are
// replaced by the defaults of the new type, so times typed before are lost. ControlTypeDefaults
// takes "level" as its argument, hence the negation.
void TModemSettingsForm::ControlTypeChanged() {
  const bool pulse = CtrlPulse->isChecked();
  for (QSpinBox* e : {DelayBeforeResetSE, OffImpulsTimeSE, OmImpulsTimeSE}) e->setEnabled(pulse);
  if (filling_) return;
  const TModemTimes t = ControlTypeDefaults(!pulse);
  DelayBeforeResetSE->setValue(t.ResetDelay);
  OffTimeSpinEdit->setValue(t.OffTime);
  OnDelaySpinEdit->setValue(t.OnDelay);
  OffImpulsTimeSE->setValue(t.OffPulse);
  OmImpulsTimeSE->setValue(t.OnPulse);
}

// Does not look at filling_, so the limit follows the unit while Init loads the controls as well.
void TModemSettingsForm::PeriodKindChanged() {
  // QSpinBox clamps its value to the new maximum.
  PeriodSpinEdit->setMaximum(ModemPeriodMaximum(BasePeriodComboBox->currentIndex()));
}

// Only reads the controls and leaves the image alone. Disabled controls are read like the others,
// so their contents must make sense in either mode.
TModemSettingsValues TModemSettingsForm::Values() const {
  TModemSettingsValues v;
  v.Channels = (FirstChannelCB->isChecked() ? 1 : 0) | (SecondChannelCB->isChecked() ? 2 : 0);
  v.ExternalModem = ModemTypeExternal->isChecked();
  // -1 marks a stored unit or count that the list could not show and the user did not change.
  // Passing on the index or value of the control would replace the stored one with something
  // nobody chose.
  v.PeriodKind = StoredUntouched(*BasePeriodComboBox) ? -1 : BasePeriodComboBox->currentIndex();
  v.PeriodCount = StoredUntouched(*PeriodSpinEdit) ? -1 : PeriodSpinEdit->value();
  v.SkipWithCD = IgnoreWithCD_CB->isChecked();
  v.ExtendedInit = InitExtended->isChecked();
  v.Terminator = CodeSpinEdit->value();
  v.StringDelay = DelaySpinEdit->value();
  v.Lines = MemoLines(ModemStringsMemo->toPlainText().toStdString());
  v.SkipCycles = ExPauseCircleSE->value();
  v.LogErrors = WriteToJornalCB->isChecked();
  v.TecLow = TechIsLowCB->isChecked();
  v.LevelControl = CtrlLevel->isChecked();
  v.ActiveLow = SignalZero->isChecked();
  // The braces fill the structure by position, so the order has to stay that of its declaration.
  // Two swapped times would still compile, since all of them are integers.
  v.Times = {DelayBeforeResetSE->value(), OffTimeSpinEdit->value(), OnDelaySpinEdit->value(), OffImpulsTimeSE->value(),
             OmImpulsTimeSE->value()};
  return v;
}

// Returns false without a message if Init has not made a copy yet. Otherwise StoreModemSettings
// decides, and the text it gives on refusal is shown to the user.
bool TModemSettingsForm::Button1Click() {
  if (!imageCopy_) return false;
  std::string message;
  if (StoreModemSettings(Values(), *imageCopy_, message)) return true;
  UserInterface().MessageBox(message, kCaption, mb::Ok | mb::IconWarning);
  return false;
}

// When storing fails QDialog::accept is not reached, so the dialog stays open with the entries as
// typed.
void TModemSettingsForm::accept() {
  if (Button1Click()) QDialog::accept();
}

// The editor is made on first use and then reused. This dialog is its parent and deletes it.
TModemInitVarsForm* TModemSettingsForm::ModemInitVarsForm() {
  if (!initVars_) initVars_ = new TModemInitVarsForm(settingsFile_, secrets_, this);
  return initVars_;
}

// Places the initialisation area in the copy, lets the editor work on it and takes the result back
// if the editor is confirmed. Cancelling leaves the variants and the channel boxes alone, but the
// address set before the editor opened remains.
void TModemSettingsForm::ExtInitButtonClick() {
  if (!imageCopy_) return;
  TOkv33042LKEprom& image = *imageCopy_;
  image.SetModemInitAddress(image.UsedImageEnd(AdapterListAddress, false, false, false, false));
  TModemInitVarsForm* editor = ModemInitVarsForm();
  editor->SetModemInit(*image.ModemInitArea);
  if (editor->exec() != QDialog::Accepted) return;
  // The area's place in the image belongs to this copy, so it is kept across Assign, whatever
  // offset the editor's own object carries.
  const int offset = image.ModemInitArea->ImageOffset;
  image.ModemInitArea->Assign(editor->ModemInit());
  image.ModemInitArea->ImageOffset = offset;
  // From here on the check given to AskBeforeFieldsDrop reports a change even if no control was
  // touched. Init resets it.
  variantsTaken_ = true;
  FirstChannelCB->setChecked(false);
  SecondChannelCB->setChecked(false);
  // Each pass sets both boxes anew, so the last variant decides: with channels 0 and then 1 only
  // the second box ends up checked. Without variants both stay clear.
  for (const TModemInitVariant& v : image.ModemInitArea->Variants) {
    FirstChannelCB->setChecked(v.Channel == 0);
    SecondChannelCB->setChecked(v.Channel != 0);
  }
}
