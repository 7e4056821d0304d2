#pragma once
// The program settings dialog ("Настройка конфигуратора"): the user's name,
// a new access password and the scheme editor's options.
#include <QDialog>

class QCheckBox;
class QLineEdit;
class QPushButton;
class TAppContext;
class TOkv33042LKX;

class TConfigForm : public QDialog {
  Q_OBJECT

 public:
  // Shows the settings of Context. The password box starts empty: only the
  // hash of the access password is kept.
  explicit TConfigForm(TAppContext& Context, QWidget* parent = nullptr);

  QLineEdit* PersonEdit = nullptr;
  QLineEdit* PasswordEdit = nullptr;
  QCheckBox* WithGatesCB = nullptr;
  QCheckBox* WithRMCCB = nullptr;
  QCheckBox* OldTimeoutsCB = nullptr;
  QCheckBox* GroupCommandCB = nullptr;
  QPushButton* OkButton = nullptr;
  QPushButton* CancelButton = nullptr;

 public slots:
  // "Подтвердить": the boxes into the settings; a password typed in the box
  // becomes the access password (an empty box keeps the one in force). A
  // switch of "таймауты 50 мс" first asks to move the current image's
  // time-outs its new steps cannot keep; "Нет" keeps the dialog open.
  void accept() override;

 private:
  bool AgreeToMoveTimeouts(bool OldTimeouts);

  TAppContext& context_;
};

// The menu's command: runs the dialog; on OK the settings are saved. In every
// case the codecs' 50 ms switch and the controller's command grouping follow
// the settings. True on OK.
bool EditProgramSettings(TAppContext& Context, TOkv33042LKX* Controller, QWidget* Owner);
