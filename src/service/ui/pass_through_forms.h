#pragma once
// The echo-mode dialog ("Включение режима \"эхо\"") and the transparent-mode
// dialog ("Включение прозрачного режима"). Both are kept after first use and
// keep their choices (and the echo dialog its place) in their own sections
// of the program's settings file.
#include <QDialog>

#include <array>
#include <memory>

#include "service/pass_through_modes.h"

class QCheckBox;
class QComboBox;
class QPushButton;
class QSpinBox;
class TAppContext;
class TFormStorage;

class TEchoModeOnForm : public QDialog {
  Q_OBJECT

 public:
  TEchoModeOnForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TEchoModeOnForm() override;

  QCheckBox* MainCB = nullptr;
  QCheckBox* DopCB = nullptr;
  std::array<QCheckBox*, 3> CoprCB{};    // Copr1CB .. Copr3CB
  std::array<QCheckBox*, 3> CoprChCB{};  // CoprCh1CB .. CoprCh3CB
  QSpinBox* TimeOutSE = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  TEchoChoice Choice() const;
  void done(int Result) override;

 private:
  void Restore();
  void Store();
  TAppContext& context_;
  std::unique_ptr<TFormStorage> storage_;
};

class TTransOptionsForm : public QDialog {
  Q_OBJECT

 public:
  TTransOptionsForm(TAppContext& Context, QWidget* Parent = nullptr);
  ~TTransOptionsForm() override;

  QComboBox* ChannelCB = nullptr;
  QComboBox* CoprCB = nullptr;
  QComboBox* BaudRateCB = nullptr;
  QComboBox* FormatCB = nullptr;
  QSpinBox* IntervalSE = nullptr;
  QComboBox* InterfaceTypeCB = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

  TTransparentChoice Choice() const;
  void OKButtonClick();

 private:
  void Restore();
  void Store();
  TAppContext& context_;
  std::unique_ptr<TFormStorage> storage_;
};
