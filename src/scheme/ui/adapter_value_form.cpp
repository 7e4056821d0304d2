/*
 * Shows the current values of one adapter's parameters in a table and reads them from the device
 * once or cyclically. Init has to succeed first: it chooses the adapter, creates reading_, fills
 * the rows and queues the first ReadValues. Each reading stores the raw reply and the decoded
 * block, from which ShowValues redraws the table whenever the view changes. While a reading runs,
 * busy_ keeps a second one from starting and makes done postpone the closing, which ReadValues
 * then completes. Events of the device reach the status panels through link_.
 */
#include "scheme/ui/adapter_value_form.h"

#include <QCheckBox>
#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "adapters/series_adapter.h"
#include "app/app_context.h"
#include "app/ui/form_storage.h"
#include "controller/device.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/qt_user_interface.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"
#include "scheme/adapter_values.h"

namespace {

QString Q(const std::string& Text) { return QString::fromStdString(Text); }

// Panels by index: 0 polls, 1 errors, 2 the device's action or the attempt number, 3 elapsed time,
// 4 the text of the last result, which takes the remaining width.
constexpr int kPanelCount = 5;

}  // namespace

TAdapterValueForm::TAdapterValueForm(TAppContext& Context, QWidget* Parent)
    : QDialog(Parent), context_(Context), link_(std::make_unique<TDeviceLink>()) {
  AskCloseBoxOnly(*this, TFrameSize::Resizable);
  setObjectName(QStringLiteral("AdapterValueForm"));
  setWindowTitle(QStringLiteral("Показания внешних устройств"));
  setMinimumSize(400, 200);
  setMaximumSize(2000, 2000);

  Grid = new QTableWidget(0, 2, this);
  Grid->setObjectName(QStringLiteral("Grid"));
  Grid->setAccessibleName(QStringLiteral("Показания"));
  Grid->setHorizontalHeaderLabels({QStringLiteral("Параметр"), QStringLiteral("Значение")});
  // The parameters' names whole, the values in the rest.
  Grid->horizontalHeader()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  Grid->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  Grid->verticalHeader()->hide();
  Grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Nothing in it to edit: one Tab stop, the arrows move inside.
  Grid->setTabKeyNavigation(false);
  Grid->setSelectionBehavior(QAbstractItemView::SelectRows);

  auto* viewGroup = new QGroupBox(QStringLiteral("отображать в"), this);
  viewGroup->setObjectName(QStringLiteral("ViewTypeRG"));
  auto* viewLayout = new QHBoxLayout(viewGroup);
  const char* views[] = {"DEC", "HEX", "BIN"};
  for (size_t i = 0; i < ViewTypeButtons.size(); ++i) {
    ViewTypeButtons[i] = new QRadioButton(QString::fromLatin1(views[i]), viewGroup);
    viewLayout->addWidget(ViewTypeButtons[i]);
    // A change of view toggles two buttons, one off and one on; reacting to the one switched on
    // redraws the table once, without a new reading.
    connect(ViewTypeButtons[i], &QRadioButton::toggled, this, [this](bool On) {
      if (On) ShowValues();
    });
  }
  // Already calls ShowValues, which returns at once because there is no block yet.
  ViewTypeButtons[0]->setChecked(true);

  DateLabel = new QLabel(QStringLiteral("Дата записи:"), this);
  DateLabel->setObjectName(QStringLiteral("DateLabel"));
  DateLabel->setTextFormat(Qt::PlainText);
  DateLabel->hide();
  MessageLabel = new QLabel(Q(kSerialMismatchText), this);
  MessageLabel->setObjectName(QStringLiteral("MessageLabel"));
  MessageLabel->setTextFormat(Qt::PlainText);
  MessageLabel->setWordWrap(true);
  MessageLabel->setStyleSheet(QStringLiteral("color: #b00000"));
  MessageLabel->hide();
  CycleCheckBox = new QCheckBox(QStringLiteral("Циклически"), this);
  CycleCheckBox->setObjectName(QStringLiteral("CycleCheckBox"));
  connect(CycleCheckBox, &QCheckBox::clicked, this, &TAdapterValueForm::CycleCheckBoxClick);
  RefreshButton = new QPushButton(QStringLiteral("Обновить"), this);
  RefreshButton->setObjectName(QStringLiteral("RefreshButton"));
  // A focused auto-default button would take over Enter; with this off, Enter goes to "Закрыть"
  // even while this button has the focus.
  RefreshButton->setAutoDefault(false);
  connect(RefreshButton, &QPushButton::clicked, this, &TAdapterValueForm::RefreshButtonClick);
  CloseButton = new QPushButton(QStringLiteral("Закрыть"), this);
  CloseButton->setObjectName(QStringLiteral("CloseButton"));
  CloseButton->setDefault(true);
  CloseButton->installEventFilter(this);
  connect(CloseButton, &QPushButton::clicked, this, &QDialog::reject);

  StatusBar = new QStatusBar(this);
  StatusBar->setSizeGripEnabled(true);
  const char* initial[kPanelCount] = {"Запрос", "Ошибок 0", "Состояние", "", ""};
  for (int i = 0; i < kPanelCount; ++i) {
    Panels[static_cast<size_t>(i)] = new QLabel(StatusBar);
    Panels[static_cast<size_t>(i)]->setTextFormat(Qt::PlainText);
    StatusBar->addWidget(Panels[static_cast<size_t>(i)], i == kPanelCount - 1 ? 1 : 0);
    SetPanel(i, QString::fromUtf8(initial[i]));
  }

  auto* side = new QVBoxLayout;
  side->addWidget(viewGroup);
  side->addWidget(DateLabel);
  side->addWidget(MessageLabel);
  side->addStretch(1);
  side->addWidget(CycleCheckBox);
  side->addWidget(RefreshButton);
  side->addWidget(CloseButton);
  auto* body = new QHBoxLayout;
  body->addWidget(Grid, 1);
  body->addLayout(side);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(6, 6, 6, 0);
  layout->addLayout(body, 1);
  layout->addWidget(StatusBar);
  resize(680, 480);

  timer_ = new QTimer(this);
  // Only the running display ticks once a second; ReadValues calls ShowElapsed again at the end
  // for the exact time.
  timer_->setInterval(1000);
  connect(timer_, &QTimer::timeout, this, &TAdapterValueForm::ShowElapsed);

  // The device's events come from the thread that runs the command; the
  // window takes them in its own.
  link_->OnAction = [this](TCustomDevice*, uint8_t, const std::string& Text, int, uint8_t) {
    // Text is captured by value, because the caller's string may be gone when a queued call runs.
    QMetaObject::invokeMethod(this, [this, Text] {
      SetPanel(2, Q(Text));
      // A new action starts its own count of attempts.
      attempt_ = 0;
    });
  };
  link_->OnSendPacket = [this](TCustomDevice*, const std::string&, const std::string&) {
    QMetaObject::invokeMethod(this, [this] {
      // Counted inside the posted call, so attempt_ is touched in the window's thread alone and
      // needs no lock.
      ++attempt_;
      SetPanel(2, QStringLiteral("Попытка %1").arg(attempt_));
      // The first packet of an action has no failure of its own to explain, so the last result's
      // text appears from the second attempt on, except for code 3.
      if (attempt_ >= 2 && Device() != nullptr && Device()->LastResult().Code != 3)
        SetPanel(4, Q(Device()->LastResult().Text));
    });
  };

  storage_ = std::make_unique<TFormStorage>(this, context_.SettingsFile, "DataBaseForm");
  // Runs before RestoreFormPlacement, so a restored position has the last word and the centre of
  // the screen is the default.
  if (QScreen* screen = QGuiApplication::primaryScreen()) move(screen->availableGeometry().center() - rect().center());
  if (!storage_->IniFileName().empty()) {
    storage_->RestoreFormPlacement();
    const long long view =
        storage_->ReadIntegerIn("ViewTypeRG_ItemIndex", 0, 0, static_cast<long long>(ViewTypeButtons.size()) - 1);
    ViewTypeButtons[static_cast<size_t>(view)]->setChecked(true);
  }
}

TAdapterValueForm::~TAdapterValueForm() {
  if (busy_ && Device() != nullptr) Device()->Abort();
  // The link's callbacks capture this, so the link lets go of the device before the window's
  // members are destroyed.
  link_->SetDevice(nullptr);
}

// Looked up at each call and not kept, so callers have to test for null.
TOkv33042LKX* TAdapterValueForm::Device() const { return context_.CurrentDevice(); }

bool TAdapterValueForm::Fallback() const { return reading_ && reading_->Fallback(); }

int TAdapterValueForm::View() const {
  for (size_t i = 0; i < ViewTypeButtons.size(); ++i)
    if (ViewTypeButtons[i]->isChecked()) return static_cast<int>(i);
  return 0;
}

// The minimum width follows the text, so a long message is not squeezed by its neighbours and a
// short one gives the room back.
void TAdapterValueForm::SetPanel(int I, const QString& Text) {
  QLabel* panel = Panels[static_cast<size_t>(I)];
  panel->setText(Text);
  panel->setMinimumWidth(panel->fontMetrics().horizontalAdvance(Text) + 8);
}

// 83456 ms reads "01:23:456". Before the first reading the clock is not valid and the time shown
// is zero.
void TAdapterValueForm::ShowElapsed() {
  const qint64 ms = started_.isValid() ? started_.elapsed() : 0;
  SetPanel(3, QString::asprintf("%02d:%02d:%03d", static_cast<int>(ms / 60000), static_cast<int>(ms / 1000 % 60),
                                static_cast<int>(ms % 1000)));
}

// Queued, so the current handler returns first: Init can finish before the reading starts, and a
// cyclic reading passes through the event loop between polls instead of calling itself.
void TAdapterValueForm::PostReading() {
  QMetaObject::invokeMethod(this, &TAdapterValueForm::ReadValues, Qt::QueuedConnection);
}

// Each return of false comes before a reading is queued: no device or image, an adapter of another
// class, a failed type check, a refused image, or a user who declines to go on with all parameters
// off.
bool TAdapterValueForm::Init(int Number, bool FromController) {
  polls_ = errors_ = 0;
  block_.reset();
  reply_.clear();
  reading_.reset();
  TOkv33042LKX* device = Device();
  if (device == nullptr || device->Eprom() == nullptr) return false;
  const auto* adapter = dynamic_cast<const TOkv33042SeriesAdapter*>(device->Eprom()->GetAdapter(Number));
  if (adapter == nullptr) return false;
  number_ = Number;
  link_->SetDevice(device);

  bool normal = true;
  std::string imageText;
  if (FromController) {
    const std::string failure = TAdapterReading::CheckType(*device, Number, context_.Progress);
    if (!failure.empty()) {
      UserInterface().MessageBox(failure, "Ошибка", mb::Ok | mb::IconError);
      return false;
    }
  } else {
    // False selects the parametric reading, which needs the image text that BuildReadingImage puts
    // in imageText. The string it returns is the refusal, empty on success. A reading with
    // FromController set stays normal.
    normal = adapter->GetUseRadioModemController();
    // An empty record would only draw the controller's refusal: say why instead.
    if (const std::string refusal = normal ? std::string() : BuildReadingImage(*device, imageText); !refusal.empty()) {
      UserInterface().MessageBox(refusal, "Ошибка", mb::Ok | mb::IconError);
      return false;
    }
  }
  reading_ = std::make_unique<TAdapterReading>(*device, Number, normal, std::move(imageText));

  QString title = QStringLiteral("Показания устройства ") + Q(adapter->Caption());
  if (!normal) title += QStringLiteral(" (параметрическое чтение)");
  setWindowTitle(title);
  FitCaption(*this);

  // A stored count that is negative or too large is cut to what the table may show.
  const int rows = std::clamp(adapter->ParamCount, 0, kMaxAdapterParameters);
  Grid->setRowCount(rows);
  bool anySelected = false;
  // Parameters that are switched off keep their rows, in italics, so that row r stays parameter r
  // and value r of the block.
  for (int r = 0; r < rows; ++r) {
    const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(r)];
    anySelected = anySelected || parameter.Selected != 0;
    auto* name = new QTableWidgetItem(Q(ParameterRowCaption(parameter)));
    auto* value = new QTableWidgetItem;
    if (parameter.Selected == 0) {
      QFont italic = Grid->font();
      italic.setItalic(true);
      name->setFont(italic);
      value->setFont(italic);
    }
    Grid->setItem(r, 0, name);
    // ShowValues writes to this item without testing for null, so no row may go without one.
    Grid->setItem(r, 1, value);
  }
  // An adapter with no rows counts as having everything off and asks too.
  if (!anySelected && !FromController &&
      UserInterface().MessageBox("Все параметры отключены. Продолжить?", "Внимание",
                                 mb::OkCancel | mb::IconWarning) != mb::IdOk)
    return false;

  DateLabel->setVisible(adapter->IsArchive());
  PostReading();
  return true;
}

void TAdapterValueForm::ReadValues() {
  TOkv33042LKX* device = Device();
  // closed_ stops a reading that was queued before the window closed; busy_ stops one requested
  // while another runs.
  if (closed_ || busy_ || !reading_ || device == nullptr) return;
  busy_ = true;
  RefreshButton->setEnabled(false);
  ++polls_;
  // Only the decoded block is dropped. The last reply stays, so HEX and BIN can still be redrawn
  // during this reading or after it fails.
  block_.reset();
  started_.start();
  timer_->start();

  // Other handlers of the window can run before this returns; they see busy_ set and leave the
  // next step to the code below.
  TAdapterReadResult result = reading_->Read();

  timer_->stop();
  ShowElapsed();
  if (result.Result.Code != 0) {
    ++errors_;
  } else {
    reply_ = result.Reply;
    block_ = std::move(result.Block);
    ShowValues();
    if (!result.DateText.empty()) DateLabel->setText(Q(result.DateText));
  }
  // Shown beside the values rather than in a box, so a cyclic reading goes on.
  MessageLabel->setVisible(result.SerialMismatch);
  SetPanel(0, QStringLiteral("Опросов %1").arg(polls_));
  SetPanel(1, QStringLiteral("Ошибок %1").arg(errors_));
  SetPanel(4, Q(device->LastResult().Text));

  // Without a cycle the button comes back. In a cycle, result code 6 ends it, while other errors
  // are counted and the polling goes on.
  if (!CycleCheckBox->isChecked()) {
    RefreshButton->setEnabled(true);
    CycleCheckBox->setEnabled(true);
  } else if (result.Result.Code == 6) {
    CycleCheckBox->setChecked(false);
    CycleCheckBox->setEnabled(true);
    RefreshButton->setEnabled(true);
  } else if (!closePending_) {
    // The call is queued, so busy_ is already false when the next reading begins.
    PostReading();
  }
  // Has to be cleared before done is called, or done would postpone the closing once more.
  busy_ = false;
  if (closePending_) {
    closePending_ = false;
    done(closeResult_);
  }
}

void TAdapterValueForm::ShowValues() {
  const int view = View();
  // DEC is drawn from the decoded block, HEX and BIN from the raw reply, so each view waits for
  // its own source.
  if (view == 0 ? block_ == nullptr : reply_.empty()) return;
  TOkv33042LKX* device = Device();
  const auto* adapter = device != nullptr && device->Eprom() != nullptr
                            ? dynamic_cast<const TParametersAdapter*>(device->Eprom()->GetAdapter(number_))
                            : nullptr;
  if (adapter == nullptr) return;
  // The adapter is looked up again in the image, so its count may differ from the rows that Init
  // made; the smaller one limits the loop.
  for (int r = 0; r < Grid->rowCount() && r < adapter->ParamCount; ++r) {
    const TAdapterParameter& parameter = adapter->Parameters[static_cast<size_t>(r)];
    if (parameter.Size == 0) continue;
    // Null when there is no block or it holds fewer values than there are rows, as can happen in
    // HEX and BIN.
    const TDataValue* value =
        block_ && static_cast<size_t>(r) < block_->Values.size() ? &block_->Values[static_cast<size_t>(r)] : nullptr;
    Grid->item(r, 1)->setText(Q(ParameterValueText(parameter, value, reply_, static_cast<TValueView>(view))));
  }
}

void TAdapterValueForm::RefreshButtonClick() {
  SetPanel(4, QString());
  ReadValues();
}

// Ticking the box during a reading queues nothing, because that reading sees the tick at its end
// and posts the next one. Unticking lets it finish and enable the button again.
void TAdapterValueForm::CycleCheckBoxClick() {
  const bool cyclic = CycleCheckBox->isChecked();
  RefreshButton->setEnabled(!cyclic && !busy_);
  if (cyclic && !busy_) PostReading();
}

bool TAdapterValueForm::eventFilter(QObject* Watched, QEvent* Event) {
  // Pressing "Закрыть" stops the running command before its click closes.
  if (Watched == CloseButton && busy_ && Device() != nullptr) {
    // A button reports its click on release, so the abort hangs on the press of the left button or
    // of Space. The event is still passed on, and the click then closes the window.
    const bool press = Event->type() == QEvent::MouseButtonPress &&
                       static_cast<QMouseEvent*>(Event)->button() == Qt::LeftButton;
    const bool space = Event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(Event)->key() == Qt::Key_Space;
    if (press || space) Device()->Abort();
  }
  return QDialog::eventFilter(Watched, Event);
}

// QDialog::reject ends up here too, so closing by the button, Esc or the close box is postponed
// alike while a reading runs.
void TAdapterValueForm::done(int Result) {
  if (busy_) {
    // The reading returns first (aborted); the window closes after it.
    closePending_ = true;
    closeResult_ = Result;
    if (Device() != nullptr) Device()->Abort();
    return;
  }
  // Set before reading_ is released, as a queued ReadValues may still arrive.
  closed_ = true;
  timer_->stop();
  block_.reset();
  reading_.reset();
  if (!storage_->IniFileName().empty()) {
    storage_->SaveFormPlacement();
    storage_->WriteInteger("ViewTypeRG_ItemIndex", View());
  }
  QDialog::done(Result);
}
