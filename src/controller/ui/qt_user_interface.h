#pragma once
// The program's answers to the core's questions: modal message boxes.
#include <QString>

class QFont;
class QWidget;

#include "controller/user_interface.h"

class TQtUserInterface : public TUserInterface {
 public:
  // The flags select the buttons (mb::Ok, mb::OkCancel, mb::YesNo,
  // mb::YesNoCancel, mb::RetryCancel), the icon and, with mb::DefButton2, the
  // second button as the default one. Returns the button pressed (mb::IdOk...);
  // Escape answers with Cancel, or No where there is no Cancel.
  // Asked from a thread other than the windows', the question is not shown
  // (it goes to the debug output) and gets the refusing answer, as without a
  // screen: waiting there for the windows' thread could hang both.
  int MessageBox(const std::string& text, const std::string& caption, unsigned flags) override;
};

// Room a window manager's title bar gives beside its title: the frame's icon and buttons.
inline constexpr int kTitleBarControls = 120;
// Width a title bar needs to show Title whole, its text set bolder than Font.
int TitleBarWidth(const QFont& Font, const QString& Title);
// Widens Window, up to its screen's width, for its title bar to show its caption
// whole (a caption that names a device or an operation).
void FitCaption(QWidget& Window);

// A core text as shown in a window: line ends of any kind become line breaks,
// and trailing ones are dropped.
QString MessageText(const std::string& text);
