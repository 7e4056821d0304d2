/*
 * Builds the two dialogs that switch the controller's pass-through modes on and turns their
 * widgets into the plain choice structs SwitchEchoModeOn and EnterTransparentMode take. Each
 * constructor first makes the widgets with their defaults, then opens the storage and lets Restore
 * lay the stored values over them; that order must stay. The dialogs differ in when they act: the
 * echo dialog stores on every ending and sends after it has closed, while the transparent one
 * stores and sends while still open and closes only if the answer allows it.
 */
#include "service/ui/pass_through_forms.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"

namespace {

// Cancel is wired here because it means the same in both dialogs; OK is left to the caller, which
// must connect it. The returned row has no parent until the caller adds it to a layout, which then
// owns it.
QHBoxLayout* OkCancel(QPushButton*& Ok, QPushButton*& Cancel, QDialog* Dialog) {
  Ok = new QPushButton(QStringLiteral("OK"), Dialog);
  Ok->setObjectName(QStringLiteral("OKButton"));
  Ok->setDefault(true);
  Cancel = new QPushButton(QStringLiteral("Отмена"), Dialog);
  Cancel->setObjectName(QStringLiteral("CancelButton"));
  QObject::connect(Cancel, &QPushButton::clicked, Dialog, &QDialog::reject);
  auto* row = new QHBoxLayout;
  row->addStretch(1);
  row->addWidget(Ok);
  row->addWidget(Cancel);
  return row;
}

// Name becomes the object name, which is also the settings key Restore and Store use, so renaming
// a box drops its stored value. Default is a position in Items, not a text.
QComboBox* Combo(QWidget* Parent, const char* Name, const QStringList& Items, int Default) {
  auto* box = new QComboBox(Parent);
  box->setObjectName(QString::fromLatin1(Name));
  box->addItems(Items);
  box->setCurrentIndex(Default);
  return box;
}

}  // namespace

// ------------------------------------------------------------------ echo

TEchoModeOnForm::TEchoModeOnForm(TAppContext& Context, QWidget* Parent) : QDialog(Parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("EchoModeOnForm"));
  setWindowTitle(QStringLiteral("Включение режима \"эхо\""));
  MainCB = new QCheckBox(QStringLiteral("основной канал"), this);
  MainCB->setObjectName(QStringLiteral("MainCB"));
  DopCB = new QCheckBox(QStringLiteral("дополнительный канал"), this);
  DopCB->setObjectName(QStringLiteral("DopCB"));
  DopCB->setChecked(true);
  auto* coprocessors = new QGroupBox(QStringLiteral("сопроцессоры"), this);
  auto* grid = new QGridLayout(coprocessors);
  grid->addWidget(new QLabel(QStringLiteral("каналы"), coprocessors), 1, 0);
  // k counts from 0, names and captions from 1: k = 0 makes Copr1CB and CoprCh1CB, both in grid
  // column 1, since column 0 holds the row label.
  for (int k = 0; k < 3; ++k) {
    const QString n = QString::number(k + 1);
    CoprCB[static_cast<size_t>(k)] = new QCheckBox(n, coprocessors);
    CoprCB[static_cast<size_t>(k)]->setObjectName(QStringLiteral("Copr%1CB").arg(n));
    CoprChCB[static_cast<size_t>(k)] = new QCheckBox(n, coprocessors);
    CoprChCB[static_cast<size_t>(k)]->setObjectName(QStringLiteral("CoprCh%1CB").arg(n));
    grid->addWidget(CoprCB[static_cast<size_t>(k)], 0, k + 1);
    grid->addWidget(CoprChCB[static_cast<size_t>(k)], 1, k + 1);
  }
  TimeOutSE = new TSpinEdit(this);
  TimeOutSE->setObjectName(QStringLiteral("TimeOutSE"));
  // The range goes in before the value because a spin box clamps to its current range: under
  // QSpinBox's initial 0 to 99, a value of 600 would end as 99.
  TimeOutSE->setRange(kMinEchoTimeOut, kMaxEchoTimeOut);
  TimeOutSE->setValue(600);
  auto* timeOut = new QFormLayout;
  timeOut->addRow(QStringLiteral("Таймаут (секунды)"), TimeOutSE);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(MainCB);
  layout->addWidget(DopCB);
  layout->addWidget(coprocessors);
  layout->addLayout(timeOut);
  layout->addLayout(OkCancel(OKButton, CancelButton, this));
  // accept() leads to the overridden done(), where the storing and the sending are.
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);

  // Wide enough for its caption.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 140);
  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "EchoModeOnForm");
  Restore();
  AskBeforeFieldsDrop(*this);
}

// Defined here and not in the header, where TFormStorage is only declared: unique_ptr needs the
// full type to delete it.
TEchoModeOnForm::~TEchoModeOnForm() = default;

TEchoChoice TEchoModeOnForm::Choice() const {
  TEchoChoice c;
  c.Main = MainCB->isChecked();
  c.Extra = DopCB->isChecked();
  for (size_t k = 0; k < 3; ++k) {
    c.Coprocessors[k] = CoprCB[k]->isChecked();
    c.CoprocessorChannels[k] = CoprChCB[k]->isChecked();
  }
  c.TimeOutSeconds = TimeOutSE->value();
  return c;
}

// accept, reject and the close box all end here, so a cancelled dialog keeps its ticks and place
// in the settings too. QDialog::done hides the window before the command is sent.
void TEchoModeOnForm::done(int Result) {
  Store();
  QDialog::done(Result);
  // Only "OK" switches echo mode on; Cancel, Esc and the close box send nothing.
  if (Result == QDialog::Accepted) SwitchEchoModeOn(context_, Choice());
}

// The widget's present state is passed as the fallback, so a key missing from the settings leaves
// the constructor's default: DopCB stays ticked on a first run.
void TEchoModeOnForm::Restore() {
  storage_->RestoreFormPlacement();
  // findChildren also descends into the group box, so the coprocessor boxes are covered. A new
  // check box is stored and restored without a change here, provided it has an object name of its
  // own.
  for (QCheckBox* box : findChildren<QCheckBox*>())
    box->setChecked(storage_->ReadInteger(box->objectName().toStdString(), box->isChecked()) != 0);
  storage_->RestoreValue(*TimeOutSE, "TimeOutSE_Value", TimeOutSE->value());
}

void TEchoModeOnForm::Store() {
  if (storage_->IniFileName().empty()) return;
  storage_->SaveFormPlacement();
  for (QCheckBox* box : findChildren<QCheckBox*>())
    storage_->WriteInteger(box->objectName().toStdString(), box->isChecked() ? 1 : 0);
  // This key is not the object name; it must match the one Restore reads.
  storage_->WriteInteger("TimeOutSE_Value", TimeOutSE->value());
}

// ------------------------------------------------------------------ transparent

TTransOptionsForm::TTransOptionsForm(TAppContext& Context, QWidget* Parent) : QDialog(Parent), context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("TransOptionsForm"));
  setWindowTitle(QStringLiteral("Включение прозрачного режима"));
  // Choice passes on positions, not texts, and positions are what is stored: the channel shown as
  // "1" is index 2. Putting a new item anywhere but at the end shifts the meaning of those after
  // it, in old settings as well.
  ChannelCB = Combo(this, "ChannelCB",
                    {QStringLiteral("основной"), QStringLiteral("дополнительный"), QStringLiteral("1"),
                     QStringLiteral("2"), QStringLiteral("3")},
                    1);
  CoprCB = Combo(this, "CoprCB", {QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3")}, 0);
  QStringList rates;
  for (const char* r : {"115200", "57600", "38400", "28800", "19200", "9600", "4800", "2400", "1200", "600", "300",
                        "150", "110", "100", "75", "50"})
    rates << QString::fromLatin1(r);
  // Index 5 is 9600, counting from 115200 as 0.
  BaudRateCB = Combo(this, "BaudRateCB", rates, 5);
  FormatCB = Combo(this, "FormatCB", {QStringLiteral("8N1"), QStringLiteral("8O1"), QStringLiteral("8E1")}, 0);
  IntervalSE = new TSpinEdit(this);
  IntervalSE->setObjectName(QStringLiteral("IntervalSE"));
  IntervalSE->setRange(0, 255);
  IntervalSE->setValue(10);
  InterfaceTypeCB = Combo(this, "InterfaceTypeCB",
                          {QStringLiteral("RS232TTL"), QStringLiteral("RS232"), QStringLiteral("RS485"),
                           QStringLiteral("RS232TTL MultiCal")},
                          2);
  auto* form = new QFormLayout;
  form->addRow(QStringLiteral("Канал:"), ChannelCB);
  form->addRow(QStringLiteral("Сопроцессор:"), CoprCB);
  form->addRow(QStringLiteral("Скорость:"), BaudRateCB);
  form->addRow(QStringLiteral("Формат байта:"), FormatCB);
  form->addRow(QStringLiteral("Межбайтный интервал (мс):"), IntervalSE);
  form->addRow(QStringLiteral("Тип интерфейса сопроцессора:"), InterfaceTypeCB);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(form);
  layout->addWidget(new QLabel(QStringLiteral("* Доступно в версии ХХ.17D"), this));
  layout->addLayout(OkCancel(OKButton, CancelButton, this));
  // OK does not go straight to accept(), since the command's result decides whether the dialog
  // closes.
  connect(OKButton, &QPushButton::clicked, this, &TTransOptionsForm::OKButtonClick);

  storage_ = std::make_unique<TFormStorage>(this, Context.SettingsFile, "TransOptionsForm");
  Restore();
  AskBeforeFieldsDrop(*this);
}

TTransOptionsForm::~TTransOptionsForm() = default;

TTransparentChoice TTransOptionsForm::Choice() const {
  TTransparentChoice c;
  c.Channel = ChannelCB->currentIndex();
  c.Coprocessor = CoprCB->currentIndex();
  c.Baud = BaudRateCB->currentIndex();
  c.Format = FormatCB->currentIndex();
  c.Interval = IntervalSE->value();
  c.Interface = InterfaceTypeCB->currentIndex();
  return c;
}

// The choice is stored before the command runs, so it is remembered even when the command is
// refused. Results other than 102 close the dialog, failures included.
void TTransOptionsForm::OKButtonClick() {
  Store();
  // Wrong parameters (102) leave the dialog open to be put right.
  if (EnterTransparentMode(context_, Choice()) != 102) accept();
}

void TTransOptionsForm::Restore() {
  storage_->RestoreFormPlacement();
  for (QComboBox* box : {ChannelCB, CoprCB, BaudRateCB, FormatCB, InterfaceTypeCB})
    storage_->RestoreIndex(*box, box->objectName().toStdString());
  storage_->RestoreValue(*IntervalSE, "IntervalSE_Value", IntervalSE->value());
}

// Reached from OK only: unlike the echo dialog, Cancel writes neither the choices nor the
// placement.
void TTransOptionsForm::Store() {
  if (storage_->IniFileName().empty()) return;
  storage_->SaveFormPlacement();
  for (QComboBox* box : {ChannelCB, CoprCB, BaudRateCB, FormatCB, InterfaceTypeCB})
    storage_->WriteInteger(box->objectName().toStdString(), box->currentIndex());
  storage_->WriteInteger("IntervalSE_Value", IntervalSE->value());
}
