#pragma once
// The list of the drivers installed in the controller.
#include <QDialog>

#include <functional>

class QListWidget;
class QPushButton;
class TAppContext;

class TDriversForm : public QDialog {
  Q_OBJECT

 public:
  explicit TDriversForm(QWidget* parent = nullptr);
  // Reads the list from the controller; false (the error shown) on failure.
  bool Fill(TAppContext& Context);

  QListWidget* ListBox1 = nullptr;
  QPushButton* CloseButton = nullptr;
};

// The "Драйверы" command: connects, fills a new window and shows it modally.
// Exec replaces the modal run (tests).
void DriversCommand(TAppContext& Context, QWidget* Parent, const std::function<void(TDriversForm&)>& Exec = {});
