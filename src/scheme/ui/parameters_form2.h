#pragma once
// "Параметры в базе данных": which parameters of one adapter the controller
// keeps in its archive records, with the bytes a record then needs. The
// dialog edits a copy of the image it is given; its caller takes the chosen
// table from Adapter() on OK.
#include <QDialog>

#include <memory>

class QLabel;
class QListWidget;
class QPushButton;
class TCustomAdapter;
class TOkv33042LKXEprom;

class TParametersForm2 : public QDialog {
  Q_OBJECT

 public:
  explicit TParametersForm2(QWidget* Parent = nullptr);
  ~TParametersForm2() override;

  // Copies Image and lists adapter Number's parameters (none without such an adapter).
  void Init(const TOkv33042LKXEprom& Image, int Number);
  // The copy's adapter, its flags as the lines are ticked once the dialog
  // has closed; nullptr without one.
  TCustomAdapter* Adapter() const;

  void CheckListBox1ClickCheck();
  void CheckAllButtonClick(bool Tick);

  QListWidget* CheckListBox1 = nullptr;
  QLabel* ByteCountLabel = nullptr;
  QPushButton* CheckAllButton = nullptr;
  QPushButton* UncheckAllButton = nullptr;
  QPushButton* OKButton = nullptr;

 protected:
  void done(int Result) override;

 private:
  std::unique_ptr<TOkv33042LKXEprom> image_;
  int number_ = -1;
  bool filling_ = false;
};
