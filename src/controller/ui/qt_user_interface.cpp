#include "controller/ui/qt_user_interface.h"

#include <QApplication>
#include <QGridLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QThread>

#include <algorithm>
#include <utility>
#include <vector>

#include "common/debug_log.h"
#include "controller/ui/dialog_frame.h"
#include "controller/ui/opener_window.h"

namespace {

QMessageBox::Icon IconOf(unsigned flags) {
  switch (flags & 0xF0) {
    case mb::IconError:
      return QMessageBox::Critical;
    case mb::IconQuestion:
      return QMessageBox::Question;
    case mb::IconWarning:
      return QMessageBox::Warning;
    case mb::IconInformation:
      return QMessageBox::Information;
    default:
      return QMessageBox::NoIcon;
  }
}

struct TBoxButton {
  QMessageBox::StandardButton Button;
  int Answer;
};

// The buttons of a box in the order shown, each with its answer.
std::vector<TBoxButton> ButtonsOf(unsigned flags) {
  switch (flags & 0xF) {
    case mb::OkCancel:
      return {{QMessageBox::Ok, mb::IdOk}, {QMessageBox::Cancel, mb::IdCancel}};
    case mb::YesNoCancel:
      return {{QMessageBox::Yes, mb::IdYes}, {QMessageBox::No, mb::IdNo}, {QMessageBox::Cancel, mb::IdCancel}};
    case mb::YesNo:
      return {{QMessageBox::Yes, mb::IdYes}, {QMessageBox::No, mb::IdNo}};
    case mb::RetryCancel:
      return {{QMessageBox::Retry, mb::IdRetry}, {QMessageBox::Cancel, mb::IdCancel}};
    default:
      return {{QMessageBox::Ok, mb::IdOk}};
  }
}

// The program speaks Russian whatever the desktop's language is, so its boxes
// do too.
QString ButtonText(QMessageBox::StandardButton button) {
  switch (button) {
    case QMessageBox::Cancel:
      return QStringLiteral("Отмена");
    case QMessageBox::Yes:
      return QStringLiteral("&Да");
    case QMessageBox::No:
      return QStringLiteral("&Нет");
    case QMessageBox::Retry:
      return QStringLiteral("&Повторить");
    default:
      return QStringLiteral("OK");
  }
}

int RefusingAnswer(unsigned flags) {
  switch (flags & 0xF) {
    case mb::Ok:
      return mb::IdOk;
    case mb::YesNo:
      return mb::IdNo;
    default:
      return mb::IdCancel;
  }
}

}  // namespace

int TitleBarWidth(const QFont& Font, const QString& Title) {
  QFont bold = Font;
  bold.setBold(true);
  return QFontMetrics(bold).horizontalAdvance(Title) + kTitleBarControls;
}

void FitCaption(QWidget& Window) {
  int width = TitleBarWidth(Window.font(), Window.windowTitle());
  if (const QScreen* screen = Window.screen() != nullptr ? Window.screen() : QGuiApplication::primaryScreen())
    width = std::min(width, screen->availableGeometry().width());
  if (Window.width() < width) Window.resize(width, Window.height());
}

QString MessageText(const std::string& text) {
  QString shown = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
  shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  while (shown.endsWith(QLatin1Char('\n'))) shown.chop(1);
  return shown;
}

int TQtUserInterface::MessageBox(const std::string& text, const std::string& caption, unsigned flags) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app || QThread::currentThread() != app->thread()) {
    DebugOutput(caption.empty() ? text : caption + ": " + text);
    return RefusingAnswer(flags);
  }

  QMessageBox box(OpeningWindow(nullptr));
  // Answered or closed, never put aside nor enlarged.
  AskCloseBoxOnly(box);
  const QString title = QString::fromUtf8(caption.data(), static_cast<qsizetype>(caption.size()));
  box.setWindowTitle(title);
  // Controller texts are never markup.
  box.setTextFormat(Qt::PlainText);
  box.setText(MessageText(text));
  box.setIcon(IconOf(flags));
  // A title that says what happened ("Ошибка при обновлении ПО") over a short
  // text would be cut in a box as narrow as its text: the box is made as
  // wide as its title bar needs.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(TitleBarWidth(box.font(), title), 0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());

  std::vector<std::pair<QAbstractButton*, int>> answers;
  for (const TBoxButton& button : ButtonsOf(flags)) {
    QPushButton* added = box.addButton(button.Button);
    added->setText(ButtonText(button.Button));
    answers.emplace_back(added, button.Answer);
  }
  const size_t defaultIndex = (flags & mb::DefButton2) && answers.size() > 1 ? 1 : 0;
  box.setDefaultButton(qobject_cast<QPushButton*>(answers[defaultIndex].first));

  box.exec();
  QAbstractButton* clicked = box.clickedButton();
  for (const auto& [button, answer] : answers)
    if (button == clicked) return answer;
  // Closed without a button (the window system): as Escape would answer.
  return RefusingAnswer(flags);
}
