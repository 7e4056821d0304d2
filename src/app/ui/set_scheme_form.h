#pragma once
// The last question before a configuration goes into the controller.
#include <QDialog>

class QPushButton;

class TSetSchemeForm : public QDialog {
  Q_OBJECT

 public:
  explicit TSetSchemeForm(QWidget* parent = nullptr);

  QPushButton* OKButton = nullptr;      // "Записать"
  QPushButton* CancelButton = nullptr;  // "Отмена"
};
