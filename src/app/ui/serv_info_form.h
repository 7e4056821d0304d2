#pragma once
// The service information window: what the controller reports of itself.
#include <QDialog>

class QPushButton;
class QTableWidget;
class TAppContext;

class TServInfoForm : public QDialog {
  Q_OBJECT

 public:
  explicit TServInfoForm(TAppContext& Context, QWidget* parent = nullptr);
  ~TServInfoForm() override;
  void ReadButtonClick();
  QString Value(int Row) const;

  QTableWidget* ValueListEditor1 = nullptr;
  QPushButton* ReadButton = nullptr;

 private:
  TAppContext& context_;
};

// The one service information window (created on first use).
extern TServInfoForm* ServInfoForm;
// Creates the window on first use and shows it modally.
void ShowServInfoForm(TAppContext& Context, QWidget* Parent);
