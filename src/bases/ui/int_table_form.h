#pragma once
// "Таблица опроса адаптеров": the moments within its period at which a base
// polled by table writes a record. The dialog edits its own copy of the image;
// the caller takes the copy back (Assign) when the dialog ends accepted.
#include <QDialog>

#include <memory>

class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QTableWidget;
class TOkv33042LKEprom;

class TIntTableForm : public QDialog {
  Q_OBJECT

 public:
  explicit TIntTableForm(QWidget* parent = nullptr);
  ~TIntTableForm() override;

  // Copies Image into the dialog's own image and shows base B's table.
  void Init(const TOkv33042LKEprom& Image, int B);
  // The dialog's image: after "Подтвердить", the table sorted.
  TOkv33042LKEprom& Eprom() { return *eprom_; }

  // A text typed into the moment of data row Row (0 = first moment).
  void DrawGridSetEditText(int Row, const QString& Text);

  QLabel* ArchNumberLabel = nullptr;
  QLabel* BasePeriodLabel = nullptr;
  QGroupBox* TableTypeRG = nullptr;
  QRadioButton* CommonTableRB = nullptr;    // "общая (до 16R)"
  QRadioButton* SeparateTableRB = nullptr;  // "раздельная"
  QTableWidget* DrawGrid = nullptr;
  QPushButton* AddButton = nullptr;
  QPushButton* DeleteButton = nullptr;
  QPushButton* ClearButton = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* CancelButton = nullptr;

 private:
  void FillGrid();
  void AddButtonClick();
  void DeleteButtonClick();
  void ClearButtonClick();
  void OKButtonClick();
  void TableTypeRGClick(bool Separate);

  std::unique_ptr<TOkv33042LKEprom> eprom_;
  int base_ = 0;
  int unit_ = 0;
};
