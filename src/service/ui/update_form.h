#pragma once
// "Обновление ПО регистратора": the firmware file, the write code, the block
// to continue an interrupted update from, the boot loader's link test, and
// the update itself with its lines in the suite's journal.
#include <QDialog>

#include <functional>
#include <memory>

#include "service/lk_updater.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class TAppContext;
class TFormStorage;
class TSuiteLink;

class TUpdateForm : public QDialog {
  Q_OBJECT

 public:
  TUpdateForm(TAppContext& Context, TSuiteLink& Suite, QWidget* Parent = nullptr);
  ~TUpdateForm() override;

  TLKUpdater& Updater() { return *updater_; }

  QLabel* FilenameLabel = nullptr;
  QPushButton* SelectFileButton = nullptr;
  QLabel* NameLabel = nullptr;
  QLineEdit* CodeEdit = nullptr;
  QCheckBox* ContinueCB = nullptr;
  QSpinBox* SE_BlockNum = nullptr;
  QPushButton* TestButton = nullptr;
  QPushButton* UpdateButton = nullptr;
  // The controller the update goes to, as it was identified.
  QLabel* ControllerLabel = nullptr;

  // The file chosen in the open dialog (empty: cancelled); tests put their own here.
  std::function<QString(const QString& Start)> AskFileName;

  void SelectFileButtonClick();
  void UpdateButtonClick();
  void TestButtonClick();
  void ContinueCBClick();
  void FormStorage1RestorePlacement();

 protected:
  void done(int Result) override;

 private:
  void AttachProgress(bool Attach);

  TAppContext& context_;
  TSuiteLink& suite_;
  std::unique_ptr<TLKUpdater> updater_;
  std::unique_ptr<TFormStorage> storage_;
  QString dialogFile_;
  QString dialogFolder_;
};
