#pragma once
// "Выбор баз данных": which bases of the connected controller are to form a
// record now. Kept for the program's life; each showing describes the bases
// of the current image, and only periodic, alarm, archive and on-change
// bases can be ticked.
#include <QDialog>
#include <array>
#include <cstdint>

class QCheckBox;
class QPushButton;
class QShowEvent;
class TAppContext;

class TMakeRecordForm : public QDialog {
  Q_OBJECT

 public:
  explicit TMakeRecordForm(TAppContext& Context, QWidget* parent = nullptr);

  // Bit N-1 set: box N is ticked.
  uint8_t GetBaseMask() const;
  // Shows the window modally; on OK with a base ticked the controller forms
  // the records. The result code, or -1 when nothing was sent.
  int Execute();

  void FormShow();

  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* CheckBox2 = nullptr;
  QCheckBox* CheckBox3 = nullptr;
  QCheckBox* CheckBox4 = nullptr;
  QCheckBox* CheckBox5 = nullptr;
  QCheckBox* CheckBox6 = nullptr;
  QCheckBox* CheckBox7 = nullptr;
  QCheckBox* CheckBox8 = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  std::array<QCheckBox*, 8> Boxes() const;
  TAppContext& context_;
};
