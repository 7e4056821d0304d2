#pragma once
// "Удаление записей для устройств": the adapters of one archive base in a
// check list laid out in columns; "OK" gives the checked ones as a bit
// string, "Для всех" the whole base.
#include <QDialog>

#include <string>
#include <vector>

#include "app/base_service.h"

class QLabel;
class QListWidget;
class QPushButton;
class TOkv33042LKEprom;

class TArchDBClrForm : public QDialog {
  Q_OBJECT

 public:
  explicit TArchDBClrForm(QWidget* Parent = nullptr);
  // Lists the adapters of base B and shows the dialog. Chosen: Mask holds the
  // checked adapters; All: Mask untouched; Cancelled on any other close.
  TAdapterChoice Execute(const TOkv33042LKEprom& Image, int B, std::string& Mask);
  // The adapter numbers of the listed items, in list order.
  const std::vector<int>& ListedAdapters() const { return adapters_; }

  QListWidget* CheckListBox1 = nullptr;
  QLabel* Label1 = nullptr;
  QPushButton* OKButton = nullptr;
  QPushButton* AllButton = nullptr;

 protected:
  void resizeEvent(QResizeEvent* Event) override;

 private:
  void LayoutColumns();
  std::vector<int> adapters_;
};
