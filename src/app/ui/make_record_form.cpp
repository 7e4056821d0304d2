/*
 * Lets the user tick bases and has the controller form a record for them. Execute drives it all: a
 * gate check, the modal window, then the ticks as a bit mask to MakeNewRecords. On the way up,
 * showEvent has FormShow relabel the boxes from the current device's Eprom, so they follow the
 * device that is current at that moment. Ticks live only in the boxes.
 */
#include "app/ui/make_record_form.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "app/app_context.h"
#include "app/base_service.h"
#include "app/config_write.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "editions/okv33042_lkx.h"

TMakeRecordForm::TMakeRecordForm(TAppContext& Context, QWidget* parent)
    : QDialog(parent, kFixedDialogFlags),
      context_(Context) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setWindowTitle(QStringLiteral("Выбор баз данных"));
  auto* layout = new QVBoxLayout(this);
  QCheckBox** boxes[] = {&CheckBox1, &CheckBox2, &CheckBox3, &CheckBox4,
                         &CheckBox5, &CheckBox6, &CheckBox7, &CheckBox8};
  for (int n = 0; n < 8; ++n) {
    *boxes[n] = new QCheckBox(QString::number(n + 1), this);
    (*boxes[n])->setObjectName(QStringLiteral("CheckBox%1").arg(n + 1));
    layout->addWidget(*boxes[n]);
  }
  layout->addSpacing(8);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  OKButton = new QPushButton(QStringLiteral("OK"), this);
  OKButton->setDefault(true);
  CancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  buttons->addWidget(OKButton);
  buttons->addWidget(CancelButton);
  layout->addLayout(buttons);
  connect(OKButton, &QPushButton::clicked, this, &QDialog::accept);
  connect(CancelButton, &QPushButton::clicked, this, &QDialog::reject);
  setMinimumWidth(340);
  AskBeforeFieldsDrop(*this);
}

std::array<QCheckBox*, 8> TMakeRecordForm::Boxes() const {
  return {CheckBox1, CheckBox2, CheckBox3, CheckBox4, CheckBox5, CheckBox6, CheckBox7, CheckBox8};
}

// Box n + 1 sets bit n: boxes 1 and 3 ticked give 1 | 4 = 5. Eight boxes exactly fill the byte.
uint8_t TMakeRecordForm::GetBaseMask() const {
  uint8_t mask = 0;
  const auto boxes = Boxes();
  for (size_t n = 0; n < boxes.size(); ++n)
    if (boxes[n]->isChecked()) mask |= static_cast<uint8_t>(1u << n);
  return mask;
}

void TMakeRecordForm::FormShow() {
  TOkv33042LKX* device = context_.CurrentDevice();
  const TOkv33042LKEprom* eprom = device != nullptr ? device->Eprom() : nullptr;
  const auto boxes = Boxes();
  for (size_t n = 0; n < boxes.size(); ++n) {
    // Starts false for each box, so without a device or its Eprom every box ends up disabled,
    // still showing its last caption.
    bool enabled = false;
    if (eprom != nullptr)
      boxes[n]->setText(QString::fromStdString(BaseChoiceCaption(*eprom, static_cast<int>(n) + 1, enabled)));
    boxes[n]->setEnabled(enabled);
    // GetBaseMask does not look at the enabled state, so a tick left from an earlier showing has
    // to go here.
    if (!enabled) boxes[n]->setChecked(false);
  }
  adjustSize();
}

void TMakeRecordForm::showEvent(QShowEvent* event) {
  // A spontaneous show comes from the window system, as when a minimized window is restored;
  // refilling then could drop ticks in the middle of a choice.
  if (!event->spontaneous()) {
    FormShow();
    // The bases described anew are what the window starts from.
    NoteFilled(*this);
  }
  QDialog::showEvent(event);
}

int TMakeRecordForm::Execute() {
  // A controller the command would be refused for is refused before the window asks anything.
  if (!PassControllerGate(context_, kRecordsRefused)) return -1;
  if (exec() != QDialog::Accepted) return -1;
  const uint8_t mask = GetBaseMask();
  // OK with nothing ticked ends like Cancel, and nothing is sent.
  if (mask == 0) return -1;
  return MakeNewRecords(context_, mask);
}
