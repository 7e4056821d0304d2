/*
 * Runs the archive test and shows its result as a scrollable grid of coloured, clickable cells.
 * RunArchiveTest drives the test through a progress adapter, checks the device's result code and
 * moves the result into one reused window. The form owns the result, while the grid keeps only a
 * pointer to it and a layout that maps grid cells to test rows and records. That layout depends on
 * both the result and the viewport width, so it has to be rebuilt when either changes. A click
 * travels from the grid through a queued callback to the form, which looks up the details and
 * shows them.
 */
#include "bases/ui/test_db_result_form.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPaintEvent>
#include <QPointer>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_context.h"
#include "controller/ui/okv_progress_form.h"
#include "controller/user_interface.h"
#include "editions/okv33042_lkx.h"

namespace {

// Distance between the starts of neighbouring cells: 8 + 1 = 9 pixels, so column 3 starts at x =
// 27.
constexpr int kPitch = TArchiveResultGrid::kCell + TArchiveResultGrid::kLine;

QString LabelText(const std::string& s) {
  QString t = QString::fromStdString(s);
  t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  return t;
}

// The test's progress in the program's progress window, stepped by hand.
class TWindowTestProgress : public TArchiveTestProgress {
 public:
  explicit TWindowTestProgress(TOkv33042LKX& Device) : device_(Device) {}
  // Closes the window on every way out of the scope, including a test that stops early. After an
  // explicit Close this does nothing, as open_ is already false.
  ~TWindowTestProgress() override { Close(); }
  void Open(const std::string& Caption, int Steps) override {
    TOkvProgressForm* form = OkvProgressForm;
    // Without a progress window open_ stays false, and Step and Close then have no effect while
    // Status only remembers its text.
    if (form == nullptr) return;
    form->Prepare(&device_);
    // The count is clamped before the cast, so 70000 steps become 65535 instead of wrapping to
    // 4464.
    form->ShowProgress(QString::fromStdString(Caption), 0, static_cast<uint16_t>(std::clamp(Steps, 0, 65535)), 2);
    // Shows a status that was set before the window was opened.
    form->SetStatusText(status_);
    open_ = true;
  }
  void Step() override {
    if (open_) OkvProgressForm->StepBy(1);
  }
  void Status(const std::string& Text) override {
    status_ = QString::fromStdString(Text);
    if (open_) OkvProgressForm->SetStatusText(status_);
  }
  void Close() override {
    if (open_ && OkvProgressForm != nullptr) OkvProgressForm->HideProgress();
    open_ = false;
  }

 private:
  TOkv33042LKX& device_;
  QString status_;
  bool open_ = false;
};

}  // namespace

// -------------------------------------------------------------------- grid

TArchiveResultGrid::TArchiveResultGrid(QWidget* Parent) : QAbstractScrollArea(Parent) {
  setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A permanent scroll bar keeps the viewport width independent of the number of rows. A bar that
  // came and went would change the column count, and with it the row count that decides whether
  // the bar is needed.
  setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // paintEvent fills the whole exposed area itself, so Qt need not clear it first.
  viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
}

// Keeps the pointer without copying, so the result must stay alive and unchanged while it is set;
// after a change, call this again to rebuild the layout. Null shows an empty grid.
void TArchiveResultGrid::SetResults(const TArchiveTestResult* Result) {
  result_ = Result;
  Relayout();
}

void TArchiveResultGrid::Relayout() {
  // At least one column, however narrow the viewport; a width of 600 gives 600 / 9 = 66.
  const int columns = std::max(1, viewport()->width() / kPitch);
  if (result_ != nullptr)
    layout_.Build(*result_, columns);
  else
    layout_.Build(TArchiveTestResult{}, columns);
  // The bar's value is a pixel offset: 50 grid rows take 450 pixels, so a viewport 400 high
  // scrolls from 0 to 50.
  verticalScrollBar()->setRange(0, std::max(0, layout_.GridRows() * kPitch - viewport()->height()));
  verticalScrollBar()->setPageStep(viewport()->height());
  verticalScrollBar()->setSingleStep(kPitch);
  viewport()->update();
}

bool TArchiveResultGrid::CellAtPoint(const QPoint& At, int& GridRow, int& Column) const {
  const int y = At.y() + verticalScrollBar()->value();
  // Negative coordinates are refused before dividing, because integer division rounds towards zero
  // and would turn -5 into cell 0.
  if (At.x() < 0 || y < 0) return false;
  // The separating line belongs to the cell before it: x = 8 is still column 0, x = 9 is column 1.
  Column = At.x() / kPitch;
  GridRow = y / kPitch;
  return Column < layout_.Columns() && GridRow < layout_.GridRows();
}

void TArchiveResultGrid::paintEvent(QPaintEvent* Event) {
  QPainter painter(viewport());
  const QRect exposed = Event->rect();
  const QColor window = palette().color(QPalette::Window);
  painter.fillRect(exposed, window);
  if (result_ == nullptr) return;
  const int offset = verticalScrollBar()->value();
  // Rows are counted in scrolled content and columns directly in the viewport, as there is no
  // horizontal scrolling. With an offset of 45, a repaint from the top starts at row 5.
  const int firstRow = std::max(0, (exposed.top() + offset) / kPitch);
  const int lastRow = std::min(layout_.GridRows() - 1, (exposed.bottom() + offset) / kPitch);
  const int firstColumn = std::max(0, exposed.left() / kPitch);
  const int lastColumn = std::min(layout_.Columns() - 1, exposed.right() / kPitch);
  const QColor set(Qt::red);
  const QColor clear(Qt::green);
  for (int r = firstRow; r <= lastRow; ++r) {
    for (int c = firstColumn; c <= lastColumn; ++c) {
      int row = 0;
      int record = 0;
      // Gaps between test rows and unused cells keep the background filled above.
      if (!layout_.CellAt(r, c, row, record)) continue;
      const bool bit = result_->Rows[static_cast<size_t>(row)][static_cast<size_t>(record)];
      painter.fillRect(c * kPitch, r * kPitch - offset, kCell, kCell, bit ? set : clear);
    }
  }
}

void TArchiveResultGrid::resizeEvent(QResizeEvent* Event) {
  QAbstractScrollArea::resizeEvent(Event);
  Relayout();
}

// The call is queued with the grid as its context object, so Qt drops it if the grid is destroyed
// before it runs.
void TArchiveResultGrid::mousePressEvent(QMouseEvent* Event) {
  int gridRow = 0;
  int column = 0;
  if (Event->button() != Qt::LeftButton || !CellAtPoint(Event->position().toPoint(), gridRow, column)) return;
  const bool ctrl = (Event->modifiers() & Qt::ControlModifier) != 0;
  // The details open after the click has been handled, as a posted message.
  if (OnSelectCell)
    QMetaObject::invokeMethod(
        this, [this, gridRow, column, ctrl] { OnSelectCell(gridRow, column, ctrl); }, Qt::QueuedConnection);
}

// ------------------------------------------------------------------ window

TTestDBResultForm::TTestDBResultForm(TAppContext& Context, QWidget* Parent) : QDialog(Parent), context_(Context) {
  setObjectName("TestDBResultForm");
  setWindowTitle(QStringLiteral("Результаты теста архива"));
  setModal(false);
  DrawGrid = new TArchiveResultGrid(this);
  DrawGrid->setObjectName("DrawGrid");
  DrawGrid->OnSelectCell = [this](int GridRow, int Column, bool Ctrl) { DrawGridSelectCell(GridRow, Column, Ctrl); };
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(2, 2, 2, 2);
  layout->addWidget(DrawGrid);
  resize(600, 400);
}

void TTestDBResultForm::SetResults(TArchiveTestResult Result, int B) {
  result_ = std::move(Result);
  base_ = B;
  // The address is the same each time, but the call is still needed to lay out the new rows.
  DrawGrid->SetResults(&result_);
}

void TTestDBResultForm::showEvent(QShowEvent* Event) {
  QDialog::showEvent(Event);
  // Results set while the window was hidden were laid out for the width the viewport had then.
  DrawGrid->Relayout();
}

QString TTestDBResultForm::CellDetails(int GridRow, int Column, bool Ctrl) {
  int row = 0;
  int record = 0;
  // The device is looked up at each click, not kept from the test, so there may be none by now.
  TOkv33042LKX* device = context_.CurrentDevice();
  if (device == nullptr || !DrawGrid->Layout().CellAt(GridRow, Column, row, record)) return {};
  return LabelText(ArchiveCellDetails(*device, base_, result_, row, record, Ctrl));
}

void TTestDBResultForm::DrawGridSelectCell(int GridRow, int Column, bool Ctrl) {
  const QString text = CellDetails(GridRow, Column, Ctrl);
  if (text.isEmpty()) return;
  UserInterface().MessageBox(text.toStdString(), "", mb::Ok | mb::IconInformation);
}

// ------------------------------------------------------------------ command

void RunArchiveTest(TAppContext& Context, int B, QWidget* Owner) {
  TOkv33042LKX* device = Context.CurrentDevice();
  if (device == nullptr) return;
  TArchiveTestResult result;
  {
    // The inner block ends the progress window before any message box or the result window
    // appears.
    TWindowTestProgress progress(*device);
    // A false return ends the command without a message from here.
    if (!TestConnectedArchive(Context, B, &progress, result)) return;
  }
  // The test can return true and still leave an error code on the device, so the code is checked
  // before the result is shown.
  const int code = device->LastResult().Code;
  if (code == 101) {
    UserInterface().MessageBox("Команда не поддерживается данной версией устройства", "Ошибка", mb::Ok | mb::IconError);
    return;
  }
  if (code != 0) {
    device->ShowError("Ошибка", "", mb::Ok | mb::IconError, {0, 6});
    return;
  }
  // One window for the program's life, under the main window.
  static QPointer<TTestDBResultForm> form;
  // The QPointer turns null when the form is destroyed, for instance along with its parent, and
  // the next run then makes a new one. Context and Owner count only when the form is created;
  // later calls reuse the existing window.
  if (form.isNull()) form = new TTestDBResultForm(Context, Owner);
  form->SetResults(std::move(result), B);
  form->show();
  form->raise();
}
