#pragma once
// The image analysis report: one fault per line and a button for each dialog
// that repairs a kind of fault. Each button closes the window with a result of
// its own (TReportChoice); "Отмена", Esc and the close box cancel.
#include <QDialog>
#include <string>
#include <vector>

class QPlainTextEdit;
class QPushButton;

class TEPROMErrorForm : public QDialog {
  Q_OBJECT

 public:
  explicit TEPROMErrorForm(QWidget* parent = nullptr);

  // Refills the memo, one message per line.
  void SetMessages(const std::vector<std::string>& Messages);
  // "ПАС" only with an analysis program, "Рассылка" only with sender settings.
  void UpdateButtons(bool HasAnalysisProgram, bool HasSender);

  QPlainTextEdit* RepMemo = nullptr;
  QPushButton* EditAdaptersButton = nullptr;
  QPushButton* EditDBButton = nullptr;
  QPushButton* PASButton = nullptr;
  QPushButton* SenderButton = nullptr;
  QPushButton* CanselButton = nullptr;
};
