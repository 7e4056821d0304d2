#include "scheme/ui/preview_form.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMargins>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QScrollBar>
#include <QSpinBox>
#include <QStyle>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <utility>

#include "app/ui/spin_edit.h"
#include "controller/ui/escape_key.h"
#include "scheme/ui/report_form.h"

namespace {
// Steps of the zoom box, in per cent.
constexpr int kZoomStep = 10;
}  // namespace

TPreviewForm::TPreviewForm(std::unique_ptr<TReportForm> Report)
    : QWidget(nullptr, Qt::Window), report_(std::move(Report)), printer_(std::make_unique<QPrinter>()) {
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Просмотр печати"));
  CloseOnEscape(*this);
  // Above a modal dialog that opened it (the navigator), and blocking the rest.
  setWindowModality(Qt::ApplicationModal);
  TReportForm::PreparePrinter(*printer_);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  auto* bar = new QToolBar(this);
  layout->addWidget(bar);

  auto* zoomLabel = new QLabel(QStringLiteral(" Масштаб "), bar);
  bar->addWidget(zoomLabel);
  ZoomSpin = new TSpinEdit(bar);
  // Named by the label before it, for screen readers too.
  zoomLabel->setBuddy(ZoomSpin);
  ZoomSpin->setAccessibleName(QStringLiteral("Масштаб"));
  ZoomSpin->setRange(1, 100);
  ZoomSpin->setSingleStep(kZoomStep);
  ZoomSpin->setSuffix(QStringLiteral(" %"));
  ZoomSpin->setValue(100);
  bar->addWidget(ZoomSpin);
  bar->addSeparator();
  auto* pageLabel = new QLabel(QStringLiteral(" Страница "), bar);
  bar->addWidget(pageLabel);
  PageSpin = new TSpinEdit(bar);
  pageLabel->setBuddy(PageSpin);
  PageSpin->setAccessibleName(QStringLiteral("Страница"));
  PageSpin->setRange(1, 1);
  // Changed by its arrows only.
  if (auto* edit = PageSpin->findChild<QLineEdit*>()) edit->setReadOnly(true);
  PageSpin->setEnabled(false);
  bar->addWidget(PageSpin);
  PageCountLabel = new QLabel(QStringLiteral(" из 0 "), bar);
  bar->addWidget(PageCountLabel);
  bar->addSeparator();
  auto button = [this, bar](const QString& Text, const QString& Hint, QStyle::StandardPixmap Icon) {
    auto* b = new QToolButton(bar);
    b->setText(Text);
    b->setToolTip(Hint);
    b->setIcon(style()->standardIcon(Icon));
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->addWidget(b);
    return b;
  };
  PrintButton = button(QStringLiteral("Печать"), QStringLiteral("Печать отчета"), QStyle::SP_DialogSaveButton);
  SetupButton = button(QStringLiteral("Конфигурация принтера"), QStringLiteral("Выбор и настройка принтера"),
                       QStyle::SP_FileDialogDetailedView);
  bar->addSeparator();
  CloseButton = button(QStringLiteral("Закрыть"), QStringLiteral("Закрыть просмотр"), QStyle::SP_DialogCloseButton);

  Preview = new QPrintPreviewWidget(printer_.get(), this);
  layout->addWidget(Preview, 1);
  if (auto* view = Preview->findChild<QGraphicsView*>()) {
    view->viewport()->installEventFilter(this);
    // Growing to its maximised size keeps the pages where they are.
    view->setResizeAnchor(QGraphicsView::NoAnchor);
  }

  connect(Preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* P) {
    TReportProgressWindow progress;
    report_->Print(*P, &progress);
  });
  connect(Preview, &QPrintPreviewWidget::previewChanged, this, [this] { PreviewChanged(); });
  connect(ZoomSpin, &QSpinBox::valueChanged, this, [this](int Percent) { Preview->setZoomFactor(Percent / 100.0); });
  connect(PageSpin, &QSpinBox::valueChanged, this, [this](int Page) {
    if (Page != Preview->currentPage()) Preview->setCurrentPage(Page);
  });
  connect(PrintButton, &QToolButton::clicked, this, [this] { PrintButtonClick(); });
  connect(SetupButton, &QToolButton::clicked, this, [this] { SetupButtonClick(); });
  connect(CloseButton, &QToolButton::clicked, this, &QWidget::close);
}

TPreviewForm::~TPreviewForm() {
  EnableOthers();
  // The pages go before the printer they were drawn for.
  delete Preview;
}

void TPreviewForm::ShowPreview() {
  for (QWidget* w : QApplication::topLevelWidgets()) {
    if (w == this || !w->isVisible() || !w->isEnabled()) continue;
    w->setEnabled(false);
    disabled_.emplace_back(w);
  }
  // A window manager that keeps maximise off windows offering no minimise
  // (openbox) leaves a maximised window at its natural size: the window is
  // made as large as the screen's free area, and its frame, once the window
  // manager has put one round it, is fitted to that area.
  fitTo_ = screen()->availableGeometry();
  setGeometry(fitTo_);
  showMaximized();
  // Showing the pages centres them on the view: it opens on the top of page 1.
  ShowTop();
}

void TPreviewForm::FitFrame() {
  const QRect frame = frameGeometry();
  const QRect inside = geometry();
  if (fitTo_.isNull() || frame == inside) return;  // not framed yet
  const QRect area = std::exchange(fitTo_, QRect());
  // Once: a window manager that will not have it so is not asked again. (The
  // frame openbox puts round it first has no borders, as for a maximised
  // window; its borders then stand just past the screen's edges.)
  if (frame != area)
    setGeometry(area.marginsRemoved(QMargins(inside.left() - frame.left(), inside.top() - frame.top(),
                                             frame.right() - inside.right(), frame.bottom() - inside.bottom())));
}

void TPreviewForm::moveEvent(QMoveEvent* Event) {
  QWidget::moveEvent(Event);
  FitFrame();
}

void TPreviewForm::resizeEvent(QResizeEvent* Event) {
  QWidget::resizeEvent(Event);
  FitFrame();
}

void TPreviewForm::ShowTop() {
  if (auto* view = Preview->findChild<QGraphicsView*>()) view->verticalScrollBar()->setValue(view->verticalScrollBar()->minimum());
}

void TPreviewForm::EnableOthers() {
  for (const QPointer<QWidget>& w : disabled_)
    if (w) w->setEnabled(true);
  disabled_.clear();
}

void TPreviewForm::PreviewChanged() {
  const int pages = Preview->pageCount();
  if (pages > 0 && !zoomReset_) {
    // The first page shows at full size.
    zoomReset_ = true;
    ZoomSpin->setValue(100);
    Preview->setZoomFactor(1.0);
    ShowTop();  // the zoom keeps the view's centre
  }
  const QSignalBlocker blocker(PageSpin);
  PageSpin->setMaximum(std::max(1, pages));
  PageSpin->setEnabled(pages > 1);
  PageSpin->setValue(std::max(1, Preview->currentPage()));
  PageCountLabel->setText(QStringLiteral(" из ") + QString::number(pages) + QLatin1Char(' '));
}

bool TPreviewForm::WheelOverPages(QWheelEvent* Event) {
  const Qt::KeyboardModifiers mods = Event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::ShiftModifier |
                                                           Qt::MetaModifier);
  // Some systems turn the wheel sideways while Alt is held.
  const QPoint delta = Event->angleDelta();
  const int amount = delta.y() != 0 ? delta.y() : delta.x();
  if (amount == 0) return false;
  const int against = amount > 0 ? -1 : 1;
  if (mods == Qt::ControlModifier) {
    ZoomSpin->setValue(ZoomSpin->value() + against * ZoomSpin->singleStep());
    return true;
  }
  if (mods == Qt::AltModifier) {
    if (PageSpin->isEnabled()) PageSpin->setValue(PageSpin->value() + against);
    return true;
  }
  return false;
}

void TPreviewForm::PrintButtonClick() {
  TReportProgressWindow progress;
  if (PrintReport(*report_, *printer_, this, &progress)) Preview->updatePreview();
}

void TPreviewForm::SetupButtonClick() {
  if (RunPrinterSetup(*printer_, this)) Preview->updatePreview();
}

void TPreviewForm::closeEvent(QCloseEvent* Event) {
  EnableOthers();
  QWidget::closeEvent(Event);
}

bool TPreviewForm::eventFilter(QObject* Watched, QEvent* Event) {
  if (Event->type() == QEvent::Wheel && WheelOverPages(static_cast<QWheelEvent*>(Event))) return true;
  return QWidget::eventFilter(Watched, Event);
}
