/*
 * Shows the controller's working state in a window and reads it again on demand or in a cycle.
 * Showing the window, the button, the tick box and the timer all go through PostRefresh, which
 * queues WMRefresh; that reads the state, has DescribeRegState turn it into a view and spreads the
 * view over the widgets. The cycle is a chain, not a steady beat: the single-shot timer is started
 * again only after a successful read has been shown, so reads cannot pile up. A failed read ends
 * the chain and greys the old values.
 */
#include "service/ui/reg_state_form.h"

#include <utility>

#include <QCheckBox>
#include <QCloseEvent>
#include <QFontMetrics>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTime>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "app/ui/main_form.h"
#include "controller/ui/escape_key.h"
#include "service/reg_state.h"

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Check boxes as tall as their text would touch: a little room around each.
QListWidget* CheckList(const QString& Name) {
  auto* list = new QListWidget;
  list->setObjectName(Name);
  list->setSpacing(2);
  list->setUniformItemSizes(true);
  return list;
}

// Height of a list that shows Rows rows of text whole.
int ListHeight(const QListWidget* List, int Rows) {
  // sizeHintForRow gives -1 for an empty list; the font's height then stands in.
  const int row = std::max(List->sizeHintForRow(0), List->fontMetrics().height());
  // For example, 8 rows of 20 pixels with spacing 2 and a frame of 1 take 8 * (20 + 4) + 2 = 194.
  return Rows * (row + 2 * List->spacing()) + 2 * List->frameWidth();
}

// A check item the user cannot tick; Selectable keeps it selectable by the
// window (the adapter being polled), which a disabled item is not.
void AddItem(QListWidget* List, const QString& Text, bool Selectable = false) {
  auto* item = new QListWidgetItem(Text, List);
  // setFlags replaces the default flags, and ItemIsUserCheckable goes with them; the box is still
  // drawn because a check state is set below.
  item->setFlags(Selectable ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::ItemIsSelectable);
  item->setCheckState(Qt::Unchecked);
}

// An index outside the list yields no item and is passed over.
void SetChecked(QListWidget* List, int I, bool On) {
  if (QListWidgetItem* item = List->item(I)) item->setCheckState(On ? Qt::Checked : Qt::Unchecked);
}

}  // namespace

// Qt::Window makes this a window of its own although it has a parent, which still owns it.
TRegStateForm::TRegStateForm(TAppContext& Context, QWidget* Parent)
    : QWidget(Parent, Qt::Window), context_(Context) {
  setObjectName(QStringLiteral("RegStateForm"));
  setWindowTitle(QStringLiteral("Состояние регистратора"));
  CloseOnEscape(*this);
  resize(640, 560);

  auto* mode = new QHBoxLayout;
  mode->addWidget(new QLabel(QStringLiteral("Режим работы:")));
  WorkModeL = new QLabel;
  WorkModeL->setObjectName(QStringLiteral("WorkModeL"));
  mode->addWidget(WorkModeL, 1);
  RefreshPeriodicCB = new QCheckBox(QStringLiteral("обновлять циклически"));
  RefreshPeriodicCB->setObjectName(QStringLiteral("RefreshPeriodicCB"));
  RefreshButton = new QPushButton(QStringLiteral("Обновить"));
  RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  mode->addWidget(RefreshPeriodicCB);
  mode->addWidget(RefreshButton);

  // The wait's line keeps its room when empty: the window does not jump as
  // waits come and go.
  auto* wait = new QHBoxLayout;
  WaitL = new QLabel;
  WaitL->setObjectName(QStringLiteral("WaitL"));
  WaitL->setWordWrap(true);
  WaitL->setMinimumHeight(2 * WaitL->fontMetrics().lineSpacing());
  StopButton = new QPushButton(QStringLiteral("Прервать"));
  StopButton->setObjectName(QStringLiteral("StopButton"));
  StopButton->setEnabled(false);
  wait->addWidget(WaitL, 1);
  wait->addWidget(StopButton, 0, Qt::AlignTop);

  auto* collection = new QGroupBox(QStringLiteral("Сбор данных"));
  auto* collectionLayout = new QVBoxLayout(collection);
  DB_CLB = CheckList(QStringLiteral("DB_CLB"));
  DB_CLB->setAccessibleName(QStringLiteral("Базы данных"));
  DB_CLB->setFlow(QListView::LeftToRight);
  for (int i = 1; i <= 8; ++i) AddItem(DB_CLB, QString::number(i));
  // Measured after the items are in, because ListHeight takes the row's height from row 0.
  DB_CLB->setFixedHeight(ListHeight(DB_CLB, 1) + 4);
  AdaptersCLB = CheckList(QStringLiteral("AdaptersCLB"));
  AdaptersCLB->setAccessibleName(QStringLiteral("Адаптеры"));
  AdaptersCLB->setFlow(QListView::TopToBottom);
  AdaptersCLB->setWrapping(false);
  AdaptersCLB->setSelectionMode(QAbstractItemView::SingleSelection);
  DB_L = new QLabel;
  DB_L->setObjectName(QStringLiteral("DB_L"));
  DB_L->setWordWrap(true);
  DB_L->setTextInteractionFlags(Qt::TextSelectableByMouse);
  collectionLayout->addWidget(DB_CLB);
  collectionLayout->addWidget(AdaptersCLB, 1);
  collectionLayout->addWidget(DB_L);

  auto* sender = new QGroupBox(QStringLiteral("Рассылка"));
  auto* senderLayout = new QVBoxLayout(sender);
  SenderCLB = CheckList(QStringLiteral("SenderCLB"));
  SenderCLB->setAccessibleName(QStringLiteral("Рассылка"));
  // These eight rows are made once and then only get new text and ticks; WMRefresh uses items 0 to
  // 7 without testing for null, so they must not be removed.
  for (int i = 0; i < 8; ++i) AddItem(SenderCLB, QString());
  SenderCLB->setFixedHeight(ListHeight(SenderCLB, 8));
  SenderStateL = new QLabel;
  SenderStateL->setObjectName(QStringLiteral("SenderStateL"));
  SenderStateL->setWordWrap(true);
  senderLayout->addWidget(SenderCLB);
  senderLayout->addWidget(SenderStateL);

  auto* modem = new QGroupBox(QStringLiteral("Инициализация модема"));
  auto* modemLayout = new QVBoxLayout(modem);
  ModemInitStateL = new QLabel;
  ModemInitStateL->setObjectName(QStringLiteral("ModemInitStateL"));
  ModemInitStateL->setWordWrap(true);
  modemLayout->addWidget(ModemInitStateL);

  // What MarkStale greys and a good read enables again. The mode line and the refresh controls
  // stay outside, so that the user can ask anew after a failure.
  stateGroups_ = {collection, sender, modem};
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(mode);
  layout->addLayout(wait);
  layout->addWidget(collection, 1);
  layout->addWidget(sender);
  layout->addWidget(modem);

  Timer1 = new QTimer(this);
  Timer1->setInterval(1000);
  Timer1->setSingleShot(true);
  connect(Timer1, &QTimer::timeout, this, &TRegStateForm::PostRefresh);
  connect(RefreshButton, &QPushButton::clicked, this, &TRegStateForm::PostRefresh);
  // The read waits inside the controller's transaction, which serves the
  // windows meanwhile: the stop reaches it there.
  connect(StopButton, &QPushButton::clicked, this, [this] {
    // The link holds a device only while WMRefresh reads; at other times there is nothing to
    // abort.
    if (TDevice* device = waitLink_.Device()) device->Abort();
  });
  waitLink_.OnIdWait = [this](TCustomDevice*, bool Waiting, const std::string& Text) {
    WaitL->setText(Waiting ? Q(Text) : QString());
    StopButton->setEnabled(Waiting);
  };
  connect(RefreshPeriodicCB, &QCheckBox::toggled, this, [this](bool On) {
    if (On)
      PostRefresh();
    else
      Timer1->stop();
  });

  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, "RegStateForm");
  storage_->RestoreFormPlacement();
  PlaceOnScreen(*this);
  // Restoring the tick must not start a read through toggled: the first one belongs to showEvent.
  RefreshPeriodicCB->blockSignals(true);
  RefreshPeriodicCB->setChecked(storage_->ReadInteger("RefreshPeriodicCB_Checked", 0) != 0);
  RefreshPeriodicCB->blockSignals(false);
}

TRegStateForm::~TRegStateForm() = default;

// Queued, so that the event or click that asked is finished before the read begins, which may wait
// long. Qt drops the call if the window is destroyed first.
void TRegStateForm::PostRefresh() {
  QMetaObject::invokeMethod(this, &TRegStateForm::WMRefresh, Qt::QueuedConnection);
}

// Clearing named_ lets the message about another controller appear once more in this showing.
void TRegStateForm::showEvent(QShowEvent* Event) {
  QWidget::showEvent(Event);
  named_ = false;
  PostRefresh();
}

// Closing may come while a read is waiting. Stopping the timer is still enough: when that read
// ends, StartTimerIfPeriodic finds the window hidden and does not start it.
void TRegStateForm::closeEvent(QCloseEvent* Event) {
  Timer1->stop();
  if (!storage_->IniFileName().empty()) {
    storage_->SaveFormPlacement();
    storage_->WriteInteger("RefreshPeriodicCB_Checked", RefreshPeriodicCB->isChecked() ? 1 : 0);
  }
  Event->accept();
}

void TRegStateForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitAdapterColumns();
}

void TRegStateForm::StartTimerIfPeriodic() {
  if (RefreshPeriodicCB->isChecked() && isVisible()) Timer1->start();
}

void TRegStateForm::WMRefresh() {
  // A refresh asked for while one reads is the same refresh: the running
  // one restarts the chain when it ends.
  if (busy_) return;
  // Without a device or a visible window the chain just ends here; the next showing, click or tick
  // of the box starts it again.
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr || !isVisible()) return;
  busy_ = true;
  ++refreshes_;
  // Another controller than the configuration's is said once a showing,
  // and again only when yet another comes.
  waitLink_.SetDevice(device);
  // exchange passes the old value and leaves true behind: the first read of a showing gets false,
  // the later ones true.
  const bool read = ReadRegState(context_, state_, std::exchange(named_, true));
  // The link is taken off as soon as the read returns, and the wait's line and button are reset by
  // hand, whatever the last wait report said.
  waitLink_.SetDevice(nullptr);
  WaitL->clear();
  StopButton->setEnabled(false);
  busy_ = false;
  if (!read) {
    // A state that stopped coming must not look live.
    RefreshPeriodicCB->setChecked(false);
    // Clearing the box stops the timer through toggled, but that signal comes only when the tick
    // really changes.
    Timer1->stop();
    MarkStale();
    return;
  }
  lastRead_ = QTime::currentTime().toString(QStringLiteral("hh:mm:ss"));
  for (QWidget* group : stateGroups_) group->setEnabled(true);
  const TOkv33042LKEprom* image = device->Eprom();
  // No configuration image counts as no adapters, which empties a list filled earlier.
  const int adapters = image != nullptr ? static_cast<int>(image->Adapters.size()) : 0;
  if (AdaptersCLB->count() != adapters) FillAdapterList();
  const TRegStateView view = DescribeRegState(state_, image, AdaptersCLB->count());
  if (view.WorkMode) WorkModeL->setText(Q(*view.WorkMode));
  if (view.Cleared) {
    // ClearState restarts the timer itself, so this early return does not break the cycle.
    ClearState();
    return;
  }
  for (int i = 0; i < 8; ++i) SetChecked(DB_CLB, i, view.Bases[static_cast<size_t>(i)]);
  for (size_t i = 0; i < view.Adapters.size(); ++i) SetChecked(AdaptersCLB, static_cast<int>(i), view.Adapters[i]);
  DB_L->setText(Q(view.Device));
  // A number past the end means no adapter is selected: with 5 rows, 4 marks the last one and 5
  // becomes -1.
  AdaptersCLB->setCurrentRow(view.SelectedAdapter < AdaptersCLB->count() ? view.SelectedAdapter : -1);
  for (int i = 0; i < 8; ++i) {
    QListWidgetItem* item = SenderCLB->item(i);
    item->setText(Q(view.SenderItems[static_cast<size_t>(i)]));
    item->setCheckState(view.SenderChecks[static_cast<size_t>(i)] ? Qt::Checked : Qt::Unchecked);
  }
  SenderStateL->setText(Q(view.SenderState));
  ModemInitStateL->setText(Q(view.ModemInitState));
  StartTimerIfPeriodic();
}

// The old values stay readable but greyed. An empty lastRead_ means no read has succeeded since
// the window was made; closing and showing it again does not reset the time.
void TRegStateForm::MarkStale() {
  WorkModeL->setText(lastRead_.isEmpty()
                         ? QStringLiteral("не прочитан")
                         : QStringLiteral("не прочитан; ниже состояние, прочитанное в %1, оно не обновляется")
                               .arg(lastRead_));
  for (QWidget* group : stateGroups_) group->setEnabled(false);
}

// Blanks the values but keeps the rows, and leaves WorkModeL alone, which WMRefresh has already
// dealt with. This is still a successful read, so the cycle goes on.
void TRegStateForm::ClearState() {
  for (int i = 0; i < DB_CLB->count(); ++i) SetChecked(DB_CLB, i, false);
  for (int i = 0; i < AdaptersCLB->count(); ++i) SetChecked(AdaptersCLB, i, false);
  DB_L->clear();
  AdaptersCLB->setCurrentRow(-1);
  AdaptersCLB->clearSelection();
  for (int i = 0; i < SenderCLB->count(); ++i) {
    SenderCLB->item(i)->setText(QString());
    SetChecked(SenderCLB, i, false);
  }
  SenderStateL->clear();
  ModemInitStateL->clear();
  StartTimerIfPeriodic();
}

void TRegStateForm::FillAdapterList() {
  AdaptersCLB->clear();
  const TOkv33042LKX* device = context_.CurrentDevice();
  const TOkv33042LKEprom* image = device != nullptr ? device->Eprom() : nullptr;
  int widest = 0;
  const QFontMetrics metrics(AdaptersCLB->font());
  if (image != nullptr)
    for (size_t i = 0; i < image->Adapters.size(); ++i) {
      const TCustomAdapter* a = image->Adapters[i].get();
      // An empty adapter slot gets a row without a name, so that row numbers keep matching the
      // adapter indexes the view's ticks and selection use.
      const QString name = a != nullptr ? Q(a->Caption()) : QString();
      AddItem(AdaptersCLB, name, true);
      widest = std::max(widest, metrics.horizontalAdvance(name));
    }
  // Positive even for an empty list (0 + 16), so that 0 can mean the list was not filled yet.
  columnWidth_ = widest + 16;
  FitAdapterColumns();
}

void TRegStateForm::FitAdapterColumns() {
  // A resize can come before the first fill, when there is no width to fit to.
  if (columnWidth_ <= 0) return;
  const int width = AdaptersCLB->viewport()->width();
  // The leading :: picks the free function; without it the name would mean this method. Its result
  // divides the width below, so it must be at least 1.
  columns_ = ::FitAdapterColumns(width, columnWidth_);
  // Items flow top to bottom and wrap into columns that share the width.
  AdaptersCLB->setFlow(QListView::TopToBottom);
  AdaptersCLB->setWrapping(columns_ > 1);
  AdaptersCLB->setResizeMode(QListView::Adjust);
  // Each column gets an equal share of the width, but never less than its text and box need: at
  // width 600, columnWidth_ 116 and 3 columns that is max(140, 198) = 198.
  AdaptersCLB->setGridSize(QSize(std::max(columnWidth_ + 24, width / columns_ - 2),
                                 QFontMetrics(AdaptersCLB->font()).height() + 4));
}

void InstallRegStateCommand(TMainForm& Form, TAppContext& Context) {
  // The window is made on first use and then reused. QPointer turns null if it is deleted, and the
  // next command makes a new one instead of touching a dead pointer.
  auto window = std::make_shared<QPointer<TRegStateForm>>();
  Form.KeepWithWindow(window);
  TMainForm* f = &Form;
  TAppContext* c = &Context;
  Form.InstallCommand("RegStateAction", [f, c, window] {
    if (window->isNull()) *window = new TRegStateForm(*c, f);
    TRegStateForm* form = *window;
    // A hidden window gets showEvent and so a fresh read; one already open is only brought to the
    // front.
    form->show();
    form->raise();
    form->activateWindow();
  });
}
