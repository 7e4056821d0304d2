#pragma once
// "Показания внешних устройств": the controller polls one adapter of its
// current image, once or cyclically, and the window shows the values of its
// parameters in decimal, hex or bits, with the poll and error counts, the
// attempt and the elapsed time in its status bar. The controller's image is
// read by the caller's choice: the one the controller has (a normal poll,
// after a type check) or an editor's copy put there for the window's life (a
// parametric poll with the adapter's record sent along).
#include <QDialog>
#include <QElapsedTimer>

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "controller/data_blocks.h"

class QCheckBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QStatusBar;
class QTableWidget;
class QTimer;
class TAdapterReading;
class TAppContext;
class TDeviceLink;
class TFormStorage;
class TOkv33042LKX;

class TAdapterValueForm : public QDialog {
  Q_OBJECT

 public:
  explicit TAdapterValueForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TAdapterValueForm() override;

  // Prepares the window for adapter Number of the controller's current image;
  // false when it is not to be shown (type check failed, the question about
  // the unselected parameters answered with Cancel, no controller or adapter).
  // FromController: a normal poll after the type check; else parametric
  // unless the adapter is reached through a radio-modem controller.
  bool Init(int Number, bool FromController);

  void ReadValues();
  void ShowValues();
  void RefreshButtonClick();
  void CycleCheckBoxClick();

  bool Busy() const { return busy_; }
  int Polls() const { return polls_; }
  int Errors() const { return errors_; }
  bool Fallback() const;
  const std::string& Reply() const { return reply_; }

  QTableWidget* Grid = nullptr;
  std::array<QRadioButton*, 3> ViewTypeButtons{};
  QLabel* DateLabel = nullptr;
  // "ошибка идентификации ...": the meter answered with another serial number.
  QLabel* MessageLabel = nullptr;
  QCheckBox* CycleCheckBox = nullptr;
  QPushButton* RefreshButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QStatusBar* StatusBar = nullptr;
  std::array<QLabel*, 5> Panels{};

 protected:
  void done(int Result) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  TOkv33042LKX* Device() const;
  void SetPanel(int I, const QString& Text);
  void ShowElapsed();
  void PostReading();
  int View() const;

  TAppContext& context_;
  std::unique_ptr<TFormStorage> storage_;
  std::unique_ptr<TDeviceLink> link_;
  std::unique_ptr<TAdapterReading> reading_;
  std::unique_ptr<TOkvDataBlock> block_;
  std::string reply_;
  int number_ = -1;
  bool busy_ = false;
  int polls_ = 0;
  int errors_ = 0;
  int attempt_ = 0;
  QElapsedTimer started_;
  QTimer* timer_ = nullptr;
  // Closing asked for while a reading runs: done once the reading has returned.
  bool closePending_ = false;
  int closeResult_ = 0;
  bool closed_ = false;
};
