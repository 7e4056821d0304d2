#pragma once
// The memory window: reads a memory of the controller into a hex view and
// saves what it shows to a file.
#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QPushButton;
class QRadioButton;
class QSpinBox;
class TAppContext;
class THexView;

class TDumpForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDumpForm(TAppContext& Context, QWidget* parent = nullptr);
  ~TDumpForm() override;

  void ReadButtonClick();
  void SaveButtonClick();
  // The radio items' index: 0 RAM, 1 IRAM, 2 Flash, 3 EPROM.
  int TypeIndex() const;
  void SetTypeIndex(int Index);
  void UpdateControls();

  // The save dialog; tests answer it. Empty answer: cancelled.
  std::function<QString(const QString& Folder)> AskSaveFileName;

  QRadioButton* TypeButtons[4] = {};
  QSpinBox* AddressEdit = nullptr;
  QSpinBox* SizeEdit = nullptr;
  QCheckBox* WholeCheck = nullptr;
  QPushButton* ReadButton = nullptr;
  QPushButton* SaveButton = nullptr;
  THexView* HexView = nullptr;
  QString SaveFolder;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void RestoreSettings();
  void StoreSettings();
  TAppContext& context_;
};

// The one memory window: created on first use and shown modeless.
extern TDumpForm* DumpForm;
void ShowDumpForm(TAppContext& Context, QWidget* Parent);
