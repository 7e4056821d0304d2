#pragma once
// The navigator: walks the user through a complete set-up of a controller,
// one step after the other.
#include <QDialog>

#include <array>

#include "app/service_windows_core.h"

class QButtonGroup;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class TAppContext;

class TNavigatorForm : public QDialog {
  Q_OBJECT

 public:
  explicit TNavigatorForm(TAppContext& Context, QWidget* parent = nullptr);

  int CurrentStep() const { return current_; }
  void GoToStep(int Step);
  void ExecuteStep();
  // The choice of a step's page (0 the first; -1 for a page without one).
  int Choice(int Step) const;
  void SetChoice(int Step, int Choice);

  // What the steps run; the main window fills it.
  TNavigatorActions Actions;
  // The "Схема" button of step 3: the current scheme in the scheme editor.
  std::function<void()> ShowScheme;

  std::array<QLabel*, kNavigatorSteps> Labels{};
  std::array<QLabel*, kNavigatorSteps> Images{};
  QStackedWidget* StepsNotebook = nullptr;
  std::array<QButtonGroup*, kNavigatorSteps> Choices{};
  QPushButton* BackButton = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* CloseButton = nullptr;
  QPushButton* HomeButton = nullptr;
  QPushButton* SchemeButton = nullptr;

 private:
  TAppContext& context_;
  int current_ = 1;
};
