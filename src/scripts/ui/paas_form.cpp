/*
 * Shows the descriptor of an analysis program in a dialog and reads the edited entries back into
 * Desc. Init copies the descriptor and fills the controls; LoadCodeButtonClick puts the program
 * from a code file into Desc straight away; accept collects the controls into a TPaasEntries, has
 * ReadPaasEntries check and store them, and closes the dialog if they pass. InitialKind and
 * codeLoaded_ remember the memory kind at the start and whether code was loaded since, which
 * accept needs for its checks.
 */
#include "scripts/ui/paas_form.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

#include "app/ui/spin_edit.h"
#include "common/file_io.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "controller/user_interface.h"
#include "scripts/paas_rules.h"

namespace {

constexpr const char* kCaption = "Программа анализа ситуаций";

TSpinEdit* HexEdit(int Digits, int Max, const char* Name, QWidget* Parent) {
  TSpinEdit* e = TSpinEdit::Hex(Digits, Parent);
  e->setObjectName(QString::fromLatin1(Name));
  e->setRange(0, Max);
  return e;
}

// An address the image holds above the edit's maximum still shows as it is;
// the dialog's check names it when it is confirmed.
void ShowHex(QSpinBox* Edit, int Max, const std::string& Entry) {
  // Text that is not hexadecimal gives 0. The maximum has to rise before the value is set, or the
  // edit would clamp it: with Max 0xFF and the entry "1A0" the maximum becomes 416. A later call
  // with a small value brings it back to Max.
  const int value = QString::fromStdString(Entry).toInt(nullptr, 16);
  Edit->setMaximum(std::max(Max, value));
  Edit->setValue(value);
}

QSpinBox* NumberEdit(int Min, int Max, int Value, QWidget* Parent) {
  auto* e = new TSpinEdit(Parent);
  // QSpinBox starts with the range 0 to 99, so the range comes first; otherwise a Value of 255
  // would be cut to 99.
  e->setRange(Min, Max);
  e->setValue(Value);
  return e;
}

}  // namespace

TPAASForm::TPAASForm(QWidget* Parent) : QDialog(Parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("PAASForm"));
  setWindowTitle(QString::fromUtf8(kCaption));
  setWindowModality(Qt::WindowModal);
  MemTypeComboBox = new QComboBox(this);
  // The index of the item is what Init and accept exchange as MemoryItem, so the order of the
  // texts must not change on its own.
  MemTypeComboBox->addItems({QStringLiteral("----"), QStringLiteral("Flash"), QStringLiteral("EPROM")});
  CodeAddrRxSpinEdit = HexEdit(6, kMaxPaasCodeAddress, "CodeAddrRxSpinEdit", this);
  ProgSizeLabel = new QLabel(QStringLiteral("0"), this);
  ProgSizeLabel->setObjectName(QStringLiteral("ProgSizeLabel"));
  auto* top = new QFormLayout;
  top->addRow(QStringLiteral("Тип памяти:"), MemTypeComboBox);
  top->addRow(QStringLiteral("Начальный адрес (HEX):"), CodeAddrRxSpinEdit);
  top->addRow(QStringLiteral("Размер (в байтах):"), ProgSizeLabel);

  auto* registers = new QGroupBox(QStringLiteral("Регистры"), this);
  RegAddrRxSpinEdit = HexEdit(4, kMaxPaasRamAddress, "RegAddrRxSpinEdit", registers);
  MaxRegSE = NumberEdit(0, 255, 255, registers);
  RegSizeSE = NumberEdit(2, 8, 8, registers);
  auto* rl = new QFormLayout(registers);
  rl->addRow(QStringLiteral("Адрес в ОЗУ (HEX):"), RegAddrRxSpinEdit);
  rl->addRow(QStringLiteral("Максимальный номер:"), MaxRegSE);
  rl->addRow(QStringLiteral("Размер регистра:"), RegSizeSE);

  auto* counters = new QGroupBox(QStringLiteral("Счетчики"), this);
  CounterAddrRxSpinEdit = HexEdit(4, kMaxPaasRamAddress, "CounterAddrRxSpinEdit", counters);
  // The descriptor keeps the highest counter number in one byte.
  MaxCounterSE = NumberEdit(0, 255, 255, counters);
  auto* cl = new QFormLayout(counters);
  cl->addRow(QStringLiteral("Адрес в ОЗУ(HEX):"), CounterAddrRxSpinEdit);
  cl->addRow(QStringLiteral("Максимальный номер:"), MaxCounterSE);

  auto* flags = new QGroupBox(QStringLiteral("Флаги"), this);
  AutoStartCheckBox = new QCheckBox(QStringLiteral("Автозапуск"), flags);
  EPCheckBox = new QCheckBox(QStringLiteral("Очистка ~EP"), flags);
  DPCheckBox = new QCheckBox(QStringLiteral("Очистка ~DP"), flags);
  MCheckBox = new QCheckBox(QStringLiteral("Очистка ~M"), flags);
  RCheckBox = new QCheckBox(QStringLiteral("Очистка ~R"), flags);
  auto* fl = new QVBoxLayout(flags);
  for (QCheckBox* b : {AutoStartCheckBox, EPCheckBox, DPCheckBox, MCheckBox, RCheckBox}) fl->addWidget(b);

  OkButton = new QPushButton(QStringLiteral("Подтвердить"), this);
  OkButton->setDefault(true);
  LoadCodeButton = new QPushButton(QStringLiteral("Загрузить код"), this);
  connect(OkButton, &QPushButton::clicked, this, &TPAASForm::accept);
  connect(LoadCodeButton, &QPushButton::clicked, this, &TPAASForm::LoadCodeButtonClick);

  auto* groups = new QHBoxLayout;
  auto* stack = new QVBoxLayout;
  stack->addWidget(registers);
  stack->addWidget(counters);
  groups->addLayout(stack);
  groups->addWidget(flags);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(LoadCodeButton);
  buttons->addStretch();
  buttons->addWidget(OkButton);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addLayout(groups);
  layout->addLayout(buttons);

  // A caller may replace this function to supply the file name in another way; the default opens
  // the file dialog over this window.
  AskCodeFile = [this] {
    return QFileDialog::getOpenFileName(this, QString(), QString(), QStringLiteral("Файлы кода программ (*.cod)"));
  };
  AskBeforeFieldsDrop(*this);
}

// Everything a former use of the dialog left is replaced, including the mark for loaded code.
// ADesc itself is not changed, as the edits go into Desc.
void TPAASForm::Init(const TProgrammDesc& ADesc) {
  Desc = ADesc;
  // Kept apart from Desc, whose memory kind may differ by the time accept compares the two.
  InitialKind = ADesc.MemoryKind;
  codeLoaded_ = false;
  const TPaasEntries e = PaasEntriesFromDesc(Desc);
  MemTypeComboBox->setCurrentIndex(e.MemoryItem);
  ShowHex(CodeAddrRxSpinEdit, kMaxPaasCodeAddress, e.CodeAddress);
  ProgSizeLabel->setText(QString::number(Desc.ProgramSize));
  ShowHex(RegAddrRxSpinEdit, kMaxPaasRamAddress, e.RegisterAddress);
  // A stored number may lie outside the range of its edit, for example a register size of 12
  // against 2 to 8. ShowStored marks such a value, and accept then asks StoredUntouched whether it
  // is still the stored one.
  ShowStored(*MaxRegSE, e.MaxRegister, QString::number(e.MaxRegister));
  ShowStored(*RegSizeSE, e.RegisterSize, QString::number(e.RegisterSize));
  ShowHex(CounterAddrRxSpinEdit, kMaxPaasRamAddress, e.CounterAddress);
  ShowStored(*MaxCounterSE, e.MaxCounter, QString::number(e.MaxCounter));
  AutoStartCheckBox->setChecked(e.AutoStart);
  EPCheckBox->setChecked(e.ClearEP);
  DPCheckBox->setChecked(e.ClearDP);
  MCheckBox->setChecked(e.ClearM);
  RCheckBox->setChecked(e.ClearR);
}

// Changes Desc at once rather than on confirmation. A cancelled choice, an unreadable file or
// refused code returns before the size label and codeLoaded_ are touched, so a load that succeeded
// earlier still counts.
void TPAASForm::LoadCodeButtonClick() {
  // A missing function is treated like a cancelled choice.
  const QString file = AskCodeFile ? AskCodeFile() : QString();
  if (file.isEmpty()) return;
  std::string error;
  const auto bytes = ReadWholeFile(file.toStdString(), &error);
  if (!bytes) {
    // The reader's own error text is preferred; the general message with the file name is used if
    // it gave none.
    UserInterface().MessageBox(error.empty() ? "Не удалось открыть файл " + file.toStdString() : error, kCaption,
                               mb::Ok | mb::IconError);
    return;
  }
  std::string message;
  if (!LoadProgramCode(*bytes, Desc, message)) {
    UserInterface().MessageBox(message, kCaption, mb::Ok | mb::IconWarning);
    return;
  }
  ProgSizeLabel->setText(QString::number(Desc.ProgramSize));
  codeLoaded_ = true;
}

// The controls go into a separate TPaasEntries first, so all of them are checked together. On
// refusal the message is shown and the dialog stays open for correction.
void TPAASForm::accept() {
  TPaasEntries e;
  e.MemoryItem = MemTypeComboBox->currentIndex();
  // The addresses are handed on as the typed hexadecimal digits, without prefix or suffix, in the
  // same text form in which Init received them.
  e.CodeAddress = CodeAddrRxSpinEdit->cleanText().toStdString();
  e.RegisterAddress = RegAddrRxSpinEdit->cleanText().toStdString();
  e.CounterAddress = CounterAddrRxSpinEdit->cleanText().toStdString();
  e.AutoStart = AutoStartCheckBox->isChecked();
  e.ClearEP = EPCheckBox->isChecked();
  e.ClearDP = DPCheckBox->isChecked();
  e.ClearM = MCheckBox->isChecked();
  e.ClearR = RCheckBox->isChecked();
  // A stored value the edit cannot show goes back as stored, unless changed.
  e.MaxRegister = StoredUntouched(*MaxRegSE) ? Desc.MaxRegisters : MaxRegSE->value();
  e.RegisterSize = StoredUntouched(*RegSizeSE) ? Desc.RegisterSize : RegSizeSE->value();
  e.MaxCounter = StoredUntouched(*MaxCounterSE) ? Desc.MaxCounters : MaxCounterSE->value();
  // Tells the check whether the program in Desc was loaded in this session or came with the
  // descriptor.
  e.CodeLoaded = codeLoaded_;
  std::string message;
  if (!ReadPaasEntries(e, Desc, message)) {
    UserInterface().MessageBox(message, kCaption, mb::Ok | mb::IconWarning);
    return;
  }
  // Runs after Desc has taken the new memory kind, so the kind given to Init can be compared with
  // the chosen one. The notice only informs; the dialog closes either way.
  if (const std::string notice = NoProgramCodeNotice(InitialKind, Desc); !notice.empty())
    UserInterface().MessageBox(notice, kCaption, mb::Ok | mb::IconInformation);
  QDialog::accept();
}
