#pragma once
// "Просмотр печати": the report's pages with zoom and page controls. It is
// shown without waiting for it, while every other window of the program is
// disabled; they are enabled again however the window goes, and it frees
// itself (and its report) when it closes.
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <memory>
#include <vector>

class QLabel;
class QPrinter;
class QPrintPreviewWidget;
class QSpinBox;
class QToolButton;
class QWheelEvent;
class TReportForm;

class TPreviewForm : public QWidget {
  Q_OBJECT

 public:
  explicit TPreviewForm(std::unique_ptr<TReportForm> Report);
  ~TPreviewForm() override;

  // Disables the other windows and shows the window maximised (or, where the
  // window manager will not, as large as the screen).
  void ShowPreview();
  // The wheel over the pages: Ctrl alone changes the zoom by one step, Alt
  // alone the page, both against the wheel's direction; otherwise the pages
  // scroll. True when the event was taken.
  bool WheelOverPages(QWheelEvent* Event);
  void PrintButtonClick();
  void SetupButtonClick();

  QPrinter& Printer() { return *printer_; }
  TReportForm& Report() { return *report_; }

  QPrintPreviewWidget* Preview = nullptr;
  QSpinBox* ZoomSpin = nullptr;
  QSpinBox* PageSpin = nullptr;
  QLabel* PageCountLabel = nullptr;
  QToolButton* PrintButton = nullptr;
  QToolButton* SetupButton = nullptr;
  QToolButton* CloseButton = nullptr;

 protected:
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void moveEvent(QMoveEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void PreviewChanged();
  // The view on the top of page 1.
  void ShowTop();
  void EnableOthers();
  // Once the window manager has framed the window: its frame over the screen's
  // free area, where the window manager did not maximise it.
  void FitFrame();

  std::unique_ptr<TReportForm> report_;
  std::unique_ptr<QPrinter> printer_;
  std::vector<QPointer<QWidget>> disabled_;
  bool zoomReset_ = false;
  QRect fitTo_;  // the area the frame is to fill; empty once it was fitted
};
