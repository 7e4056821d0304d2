/*
 * Edits bit masks as lists of tickable lines, where line i stands for bit i. The interval frame
 * shows the day cut into equal spans and is wrapped by a small dialog that returns the mask on OK.
 * The DIO16 / DIO12 dialog shows four channel masks side by side with a buffer address and a
 * timeout. Both dialogs load their lists first, run modally and write back only when accepted.
 * Filling from code blocks list signals where a change handler should not run, and the DIO dialog
 * remembers the masks it showed so that untouched ones are stored back unchanged.
 */
#include "scheme/ui/intervals_frame.h"

#include <QAction>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QTime>
#include <QVBoxLayout>

#include "adapters/discrete_io_adapters.h"
#include "adapters/adapter_classes.h"
#include "app/ui/spin_edit.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/held_edits.h"
#include "scheme/ui/rx_spin_edit.h"

namespace {

bool Ticked(const QListWidgetItem* Item) { return Item->checkState() == Qt::Checked; }
void Tick(QListWidgetItem* Item, bool On) { Item->setCheckState(On ? Qt::Checked : Qt::Unchecked); }

// The check state has to be set even for an unticked line, since an item without one shows no box.
// The item is already in the list at that point, so callers block the list's signals to keep the
// change handlers quiet.
QListWidgetItem* CheckLine(QListWidget* List, const QString& Text) {
  auto* item = new QListWidgetItem(Text, List);
  item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
  item->setCheckState(Qt::Unchecked);
  return item;
}

// The mask of a check list's ticked lines, line i giving bit i.
uint64_t TickedMask(const QListWidget* List, int Limit) {
  uint64_t mask = 0;
  for (int i = 0; i < List->count() && i < Limit; ++i)
    if (Ticked(List->item(i))) mask |= uint64_t{1} << i;
  return mask;
}

}  // namespace

// ------------------------------------------------------------------ the frame

TIntervalsFrame::TIntervalsFrame(QWidget* parent) : QGroupBox(QStringLiteral("Интервалы"), parent) {
  auto* layout = new QVBoxLayout(this);
  List = new QListWidget(this);
  List->setObjectName(QStringLiteral("IntervalsList"));
  List->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The list's own actions become its context menu, which is why the actions and the separator
  // below are added to List and not to the frame.
  List->setContextMenuPolicy(Qt::ActionsContextMenu);
  layout->addWidget(List);
  const auto add = [this](const char* Text, TLineOp Op, TLineScope Scope) {
    auto* action = new QAction(QString::fromUtf8(Text), List);
    connect(action, &QAction::triggered, this, [this, Op, Scope] { ApplyToLines(Op, Scope); });
    List->addAction(action);
  };
  add("Пометить все", TLineOp::Tick, TLineScope::All);
  add("Очистить все", TLineOp::Clear, TLineScope::All);
  add("Инвертировать все", TLineOp::Invert, TLineScope::All);
  auto* separator = new QAction(List);
  separator->setSeparator(true);
  List->addAction(separator);
  add("Пометить выделенное", TLineOp::Tick, TLineScope::Selected);
  add("Очистить выделенное", TLineOp::Clear, TLineScope::Selected);
  add("Инвертировать выделенное", TLineOp::Invert, TLineScope::Selected);
  // Runs for the user's ticks and for ApplyToLines, once per line that changes, so inverting the
  // whole list calls OnChange many times. BuildLines and SetMask block it.
  connect(List, &QListWidget::itemChanged, this, [this] {
    if (OnChange) OnChange();
  });
}

// Replaces all lines, so earlier ticks are lost; call it before SetMask.
void TIntervalsFrame::BuildLines(int Count) {
  const QSignalBlocker quiet(List);
  List->clear();
  const QTime midnight(0, 0);
  for (int i = 0; i < Count; ++i) {
    const QTime from = midnight.addSecs(i * 86400 / Count), to = midnight.addSecs((i + 1) * 86400 / Count);
    CheckLine(List, from.toString(QStringLiteral("hh:mm")) + QLatin1Char('-') + to.toString(QStringLiteral("hh:mm")));
  }
}

void TIntervalsFrame::SetMask(uint64_t Mask) {
  if (List->count() == 0) BuildLines(kLines);
  // Loading a mask is not an edit, so OnChange must not hear of it.
  const QSignalBlocker quiet(List);
  for (int i = 0; i < List->count() && i < kLines; ++i) Tick(List->item(i), (Mask >> i & 1) != 0);
}

// An empty list gives 0. The second mask cuts off lines from kLines on, and its shift needs kLines
// to be below 64.
uint64_t TIntervalsFrame::GetMask() const { return TickedMask(List, 64) & ((uint64_t{1} << kLines) - 1); }

// Signals stay on here, so OnChange hears of these changes as it does of single ticks.
void TIntervalsFrame::ApplyToLines(TLineOp Op, TLineScope Scope) {
  for (int i = 0; i < List->count(); ++i) {
    QListWidgetItem* item = List->item(i);
    if (Scope == TLineScope::Selected && !item->isSelected()) continue;
    // Clear has no term of its own: it matches neither condition, so the line gets false. Invert
    // gives the opposite of the line's present state.
    Tick(item, Op == TLineOp::Tick || (Op == TLineOp::Invert && !Ticked(item)));
  }
}

// ------------------------------------------------------------------ the interval editor

TPLCTimerIntervalsForm::TPLCTimerIntervalsForm(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("PLCTimerIntervalsForm"));
  setWindowTitle(QStringLiteral("Редактирование интервалов"));
  auto* layout = new QVBoxLayout(this);
  Frame = new TIntervalsFrame(this);
  layout->addWidget(Frame, 1);
  const auto button = [&](const char* Text, TIntervalsFrame::TLineOp Op) {
    auto* b = new QPushButton(QString::fromUtf8(Text), this);
    // Op is captured by value because the handler outlives the constructor's local lambda.
    connect(b, &QPushButton::clicked, this, [this, Op] { Frame->ApplyToLines(Op, TIntervalsFrame::TLineScope::All); });
    layout->addWidget(b);
  };
  button("Установить все", TIntervalsFrame::TLineOp::Tick);
  button("Снять все", TIntervalsFrame::TLineOp::Clear);
  button("Инвертировать", TIntervalsFrame::TLineOp::Invert);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok);
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The width follows the screen's logical resolution, with 96 assumed when there is no screen: at
  // 144 dpi the 220 pixels become 330. The height is not scaled.
  const double dpi = screen ? screen->logicalDotsPerInch() : 96.0;
  const int width = dpi == 96.0 ? 220 : static_cast<int>(220 * dpi / 96.0);
  setMinimumHeight(100);
  resize(width, 520);
  AskBeforeFieldsDrop(*this);
}

// Mask is both input and result, and it is written only after OK; on any other way out the
// caller's value stays.
bool TPLCTimerIntervalsForm::Execute(uint64_t& Mask) {
  Frame->SetMask(Mask);
  // Centres the dialog over the window that holds the parent widget; without a parent the position
  // is left to Qt and the window manager.
  if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr)
    move(owner->geometry().center() - rect().center());
  if (exec() != QDialog::Accepted) return false;
  Mask = Frame->GetMask();
  return true;
}

// ------------------------------------------------------------------ the DIO16 / DIO12 dialog

TDIO16Form::TDIO16Form(QWidget* parent) : QDialog(parent) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("DIO16Form"));
  setWindowTitle(QStringLiteral("Настройка DIO16 / DIO12"));
  auto* layout = new QGridLayout(this);
  BufferEdit = new TRxSpinEdit(this);
  BufferEdit->setObjectName(QStringLiteral("BufferEdit"));
  BufferEdit->SetHex(true);
  BufferEdit->SetRange(0x900, 0x4244);
  BufferEdit->SetValue(0x1000);
  bufferHold_ = TValueHold(BufferEdit);
  // The same limits as the edit field's; Store() asks the hold, not the field, whether the address
  // may be written.
  bufferHold_.SetRule(0x900, 0x4244);
  connect(BufferEdit, &TRxSpinEdit::valueChanged, this, [this] { bufferHold_.TakeUsersValue(); });
  connect(BufferEdit, &TRxSpinEdit::editingFinished, this, [this] { bufferHold_.TakeWhenLeft(); });
  TimeoutEdit = new TSpinEdit(this);
  TimeoutEdit->setObjectName(QStringLiteral("TimeoutEdit"));
  static_cast<TSpinEdit*>(TimeoutEdit)->SetKeptValues(TMZQ_DIO16::TriggerTimeoutSteps());
  TimeoutEdit->setToolTip(QStringLiteral("дискретность - 50 мс"));
  // Each number field is named by its caption, to a screen reader too.
  int row = 0;
  // The caption is chosen by row, so the order of the fields here matters. The casts give both
  // pointers one type, which the braced list needs.
  for (QWidget* field : {static_cast<QWidget*>(BufferEdit), static_cast<QWidget*>(TimeoutEdit)}) {
    auto* caption = new QLabel(row == 0 ? QStringLiteral("Адрес буфера (HEX):")
                                        : QStringLiteral("Таймаут между опросами (мс):"), this);
    caption->setBuddy(field);
    field->setAccessibleName(caption->text());
    layout->addWidget(caption, row, 0, 1, 2);
    layout->addWidget(field, row, 2, 1, 2);
    ++row;
  }
  // Puts a caption in grid row 2 and its list in row 3 of the same column; rows 0 and 1 hold the
  // number fields.
  const auto list = [&](const char* Name, const char* Caption, int Column) {
    auto* l = new QListWidget(this);
    l->setObjectName(QString::fromLatin1(Name));
    layout->addWidget(new QLabel(QString::fromUtf8(Caption), this), 2, Column);
    layout->addWidget(l, 3, Column);
    return l;
  };
  OutputList = list("OutputList", "Дискретные выходы", 0);
  TriggerList = list("TriggerList", "Маска триггерных входов", 1);
  UsedList = list("UsedList", "Маска используемых выводов", 2);
  InversionList = list("InversionList", "Маска инверсии", 3);
  auto* ok = new QPushButton(QStringLiteral("OK"), this);
  ok->setObjectName(QStringLiteral("OKButton"));
  ok->setDefault(true);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  layout->addWidget(ok, 4, 3);
  // Switching a channel between input and output changes its caption and whether its trigger line
  // can be used, so the texts are refreshed at once.
  connect(OutputList, &QListWidget::itemChanged, this, [this] { RefreshTexts(); });
  connect(InversionList, &QListWidget::itemChanged, this, [this] { RefreshTexts(); });
  // The lines must exist before the height is measured below, because an empty list has no row to
  // take a size from. They carry bare numbers until Fill() names them.
  SetChannels(16);
  // All sixteen channels in sight.
  for (QListWidget* l : {OutputList, TriggerList, UsedList, InversionList})
    l->setMinimumHeight(l->sizeHintForRow(0) * 16 + 2 * l->frameWidth() + 4);
  AskBeforeFieldsDrop(*this);
}

// SetChannels keeps the four lists equally long, so one of them answers for all.
int TDIO16Form::Channels() const { return OutputList->count(); }

// Adds or removes lines at the end only, so the remaining ones keep their ticks until Fill() sets
// them. takeItem hands over ownership of the item, hence the delete.
void TDIO16Form::SetChannels(int Count) {
  for (QListWidget* l : {OutputList, TriggerList, UsedList, InversionList}) {
    const QSignalBlocker quiet(l);
    while (l->count() > Count) delete l->takeItem(l->count() - 1);
    while (l->count() < Count) CheckLine(l, QString::number(l->count() + 1));
  }
}

// An output channel reads "Выход i" and takes no trigger; an input channel
// reads "Вход i".
void TDIO16Form::RefreshTexts() {
  // Changing a text or a flag raises itemChanged as well; without the block on OutputList this
  // method would call itself again through its own connection.
  const QSignalBlocker quietOut(OutputList), quietTrigger(TriggerList);
  for (int i = 0; i < OutputList->count(); ++i) {
    QListWidgetItem* out = OutputList->item(i);
    QListWidgetItem* trigger = TriggerList->item(i);
    const bool output = Ticked(out);
    out->setText((output ? QStringLiteral("Выход ") : QStringLiteral("Вход ")) + QString::number(i + 1));
    // The tick is removed, not just greyed out, so turning the channel back into an input does not
    // bring it back.
    if (output) Tick(trigger, false);
    trigger->setFlags(output ? trigger->flags() & ~Qt::ItemIsEnabled : trigger->flags() | Qt::ItemIsEnabled);
  }
}

// Loads the adapter into the fields and then records what the lists show. Must run before Store(),
// which compares against that record.
void TDIO16Form::Fill(const TMZQ_DIO16& A) {
  bufferHold_.ShowStored(A.GetBufferAddress());
  // The adapter keeps the timeout in steps of 50 ms and the field shows milliseconds: 3 becomes
  // 150.
  TimeoutEdit->setValue(A.GetTriggerTimeout() * 50);
  // The line count has to be right before the loop below, which runs over Channels().
  SetChannels(A.InheritsFrom(&TDIO12Class) ? 12 : 16);
  const QSignalBlocker quiet(OutputList);
  for (int i = 0; i < Channels(); ++i) {
    Tick(OutputList->item(i), (A.GetOutputMask() >> i & 1) != 0);
    // A trigger bit on an output channel is shown unticked, in line with RefreshTexts.
    Tick(TriggerList->item(i), (A.GetOutputMask() >> i & 1) == 0 && (A.GetTriggerMask() >> i & 1) != 0);
    Tick(UsedList->item(i), (A.GetUsedMask() >> i & 1) != 0);
    Tick(InversionList->item(i), (A.GetInversionMask() >> i & 1) != 0);
  }
  RefreshTexts();
  // Taken from the lists and not from the adapter, because the two can differ: a trigger bit
  // hidden on an output, or bits above channel 12 of a DIO12. Comparing with the stored masks
  // would make those look like edits.
  shownOutput_ = static_cast<uint16_t>(TickedMask(OutputList, 16));
  shownTrigger_ = static_cast<uint16_t>(TickedMask(TriggerList, 16));
  shownUsed_ = static_cast<uint16_t>(TickedMask(UsedList, 16));
  shownInversion_ = static_cast<uint16_t>(TickedMask(InversionList, 16));
}

// Writes the fields back. The line mask is 0x0FFF for 12 channels and 0xFFFF for 16.
void TDIO16Form::Store(TMZQ_DIO16& A) const {
  const uint16_t lines = static_cast<uint16_t>((1u << Channels()) - 1);
  // A changed list gives its lines; bits of channels without a line stay.
  const auto edited = [lines](uint16_t Stored, const QListWidget* List, uint16_t Shown) {
    // An unchanged list returns the stored mask exactly, hidden bits included. With 12 channels,
    // stored 0xF003 and shown 0x003, ticking the third line gives 0x007 and the result 0xF007.
    const auto ticked = static_cast<uint16_t>(TickedMask(List, 16));
    return ticked == Shown ? Stored : static_cast<uint16_t>((Stored & ~lines) | ticked);
  };
  A.SetOutputMask(edited(A.GetOutputMask(), OutputList, shownOutput_));
  A.SetTriggerMask(edited(A.GetTriggerMask(), TriggerList, shownTrigger_));
  // When the hold reports an address out of range, nothing is written and the adapter keeps the
  // one it has.
  if (!bufferHold_.OutOfRange()) A.SetBufferAddress(static_cast<uint16_t>(BufferEdit->Value()));
  // Back to steps of 50 ms; the division drops a remainder, so 170 would give 3.
  A.SetTriggerTimeout(static_cast<uint8_t>(TimeoutEdit->value() / 50));
  A.SetUsedMask(edited(A.GetUsedMask(), UsedList, shownUsed_));
  A.SetInversionMask(edited(A.GetInversionMask(), InversionList, shownInversion_));
}

// The adapter is changed only after OK; Fill() merely reads it, so cancelling leaves it as it was.
bool TDIO16Form::Execute(TMZQ_DIO16& Adapter) {
  Fill(Adapter);
  if (exec() != QDialog::Accepted) return false;
  Store(Adapter);
  return true;
}
