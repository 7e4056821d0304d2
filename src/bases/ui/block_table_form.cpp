/*
 * Edits one entry of an image's block table, two pairs of numbers whose meaning depends on the
 * chosen period. The period decides the labels and ranges of all four spin boxes, and for the year
 * period the month further limits the day. Execute loads a clamped copy of the entry into the
 * fields, runs the dialog and writes the fields back only after "OK". BlockTableForm keeps a
 * single dialog, so every call of Execute has to reload the fields.
 */
#include "bases/ui/block_table_form.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/ui/spin_edit.h"
#include "bases/poll_table.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "editions/okv33042_lk_eprom.h"

namespace {

// Turns null when the dialog's parent deletes it, so BlockTableForm makes a new one and does not
// return a dead pointer.
QPointer<TBlockTableForm> keptForm;

// Builds one titled group with a label above each of two spin boxes, and returns the widgets
// through the reference parameters for the form's fields. Layouts later give the widgets their
// parents.
QGroupBox* Pair(const char* Caption, QLabel*& MajorLabel, QSpinBox*& Major, QLabel*& MinorLabel, QSpinBox*& Minor) {
  auto* box = new QGroupBox(Caption);
  auto* grid = new QGridLayout(box);
  MajorLabel = new QLabel;
  Major = new TSpinEdit;
  MinorLabel = new QLabel;
  Minor = new TSpinEdit;
  grid->addWidget(MajorLabel, 0, 0);
  grid->addWidget(Major, 1, 0);
  grid->addWidget(MinorLabel, 0, 1);
  grid->addWidget(Minor, 1, 1);
  // Each field is named by the label above it.
  MajorLabel->setBuddy(Major);
  MinorLabel->setBuddy(Minor);
  return box;
}

}  // namespace

TBlockTableForm::TBlockTableForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName("BlockTableForm");
  setWindowTitle("Блокировка по времени");

  PeriodCB = new QComboBox;
  PeriodCB->addItems({"год", "месяц", "день", "час"});
  auto* period = new QHBoxLayout;
  auto* periodLabel = new QLabel("Период:");
  periodLabel->setBuddy(PeriodCB);
  period->addWidget(periodLabel);
  period->addWidget(PeriodCB, 1);

  auto* pairs = new QHBoxLayout;
  pairs->addWidget(Pair("Начало", BeginMajorLabel, BeginMajorSE, BeginMinorLabel, BeginMinorSE));
  pairs->addWidget(Pair("Конец", EndMajorLabel, EndMajorSE, EndMinorLabel, EndMinorSE));

  OKButton = new QPushButton("OK");
  CancelButton = new QPushButton("Отмена");
  OKButton->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);

  auto* root = new QVBoxLayout(this);
  root->addLayout(period);
  root->addLayout(pairs);
  root->addLayout(buttons);

  connect(PeriodCB, &QComboBox::currentIndexChanged, this, &TBlockTableForm::PeriodCBChange);
  // Any change of the month, by the user or by setValue, adjusts the day's maximum through this
  // connection.
  connect(BeginMajorSE, &QSpinBox::valueChanged, this, [this] { FollowMonth(BeginMajorSE, BeginMinorSE); });
  connect(EndMajorSE, &QSpinBox::valueChanged, this, [this] { FollowMonth(EndMajorSE, EndMinorSE); });
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  // Gives the empty spin boxes their labels and ranges before the dialog is first shown.
  PeriodCBChange();
  AskBeforeFieldsDrop(*this);
  // Wide enough for the caption and the two-digit spin boxes side by side.
  setMinimumWidth(fontMetrics().horizontalAdvance(windowTitle()) + 160);
}

void TBlockTableForm::PeriodCBChange() {
  // A combo box without a selection reports -1, which is taken as period 0, the year.
  const int period = std::max(PeriodCB->currentIndex(), 0);
  const TBlockLimits l = BlockEntryLimits(period);
  // A spin box keeps its value inside a new range by itself.
  for (QSpinBox* major : {BeginMajorSE, EndMajorSE}) major->setRange(l.MajorMin, l.MajorMax);
  for (QSpinBox* minor : {BeginMinorSE, EndMinorSE}) minor->setRange(l.MinorMin, l.MinorMax);
  for (QLabel* label : {BeginMajorLabel, EndMajorLabel}) label->setText(QString::fromUtf8(l.MajorLabel));
  for (QLabel* label : {BeginMinorLabel, EndMinorLabel}) label->setText(QString::fromUtf8(l.MinorLabel));
  // The ranges set above are the general ones for the period, so the day has to be narrowed again
  // to the month now shown.
  FollowMonth(BeginMajorSE, BeginMinorSE);
  FollowMonth(EndMajorSE, EndMinorSE);
}

void TBlockTableForm::FollowMonth(QSpinBox* Month, QSpinBox* Day) {
  // In the other periods the major number is not a month, and the range from BlockEntryLimits
  // stands.
  if (PeriodCB->currentIndex() != 0) return;
  Day->setMaximum(BlockMinorMax(0, Month->value()));
}

bool TBlockTableForm::Execute(TOkv33042LKEprom& Image, int Index) {
  if (Index < 0 || Index >= static_cast<int>(Image.BlockTable.size())) return false;
  // Works on a clamped copy, so an entry with values out of range can be shown while the stored
  // one stays as it is until "OK".
  const TBlockTableEntry entry = ClampBlockEntry(Image.BlockTable[static_cast<size_t>(Index)]);
  PeriodCB->setCurrentIndex(entry.Period);
  PeriodCBChange();  // also when the period is the one shown already
  // The month goes before its day because it sets the day's maximum. Were the day set first, 31
  // would be cut down if the month left from the previous entry were a shorter one.
  BeginMajorSE->setValue(entry.BeginMajor);
  BeginMinorSE->setValue(entry.BeginMinor);
  EndMajorSE->setValue(entry.EndMajor);
  EndMinorSE->setValue(entry.EndMinor);
  if (exec() != QDialog::Accepted) return false;
  // The period is stored as the combo box index, the same number that selected the item on
  // loading.
  TBlockTableEntry& stored = Image.BlockTable[static_cast<size_t>(Index)];
  stored.Period = PeriodCB->currentIndex();
  stored.BeginMajor = static_cast<uint8_t>(BeginMajorSE->value());
  stored.BeginMinor = static_cast<uint8_t>(BeginMinorSE->value());
  stored.EndMajor = static_cast<uint8_t>(EndMajorSE->value());
  stored.EndMinor = static_cast<uint8_t>(EndMinorSE->value());
  return true;
}

TBlockTableForm* BlockTableForm(QWidget* Parent) {
  // Parent matters only for the call that makes the dialog; later calls get the same dialog with
  // its first parent.
  if (!keptForm) keptForm = new TBlockTableForm(Parent);
  return keptForm;
}
