#include "controller/ui/qt_user_interface.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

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

// A text of more lines than a third of the screen holds (a list of what a
// question would change, over a thousand adapters) would make the box taller
// than the screen, its question and buttons out of reach: its first line
// stays the box's text, its last line (the question) the line above the
// buttons, and the lines between go into a scrolled part between them.
void ScrollLongText(QMessageBox& Box, const QString& Text) {
  const QScreen* screen = Box.screen() != nullptr ? Box.screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect room = screen->availableGeometry();
  const QStringList lines = Text.split(QLatin1Char('\n'));
  const int lineHeight = QFontMetrics(Box.font()).lineSpacing();
  if (lines.size() < 3 || static_cast<qsizetype>(lineHeight) * lines.size() <= room.height() / 3) return;
  Box.setText(lines.front());
  Box.setInformativeText(lines.back());
  auto* grid = qobject_cast<QGridLayout*>(Box.layout());
  auto* question = Box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"));
  const int at = grid != nullptr && question != nullptr ? grid->indexOf(question) : -1;
  if (at < 0) {
    // No place for a scrolled part: the whole text, however tall, rather
    // than a box that leaves out its middle.
    Box.setInformativeText({});
    Box.setText(Text);
    return;
  }
  int row = 0, column = 0, rows = 0, columns = 0;
  grid->getItemPosition(at, &row, &column, &rows, &columns);
  grid->removeWidget(question);
  question->setTextFormat(Qt::PlainText);
  auto* part = new QWidget(&Box);
  auto* layout = new QVBoxLayout(part);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* list = new QLabel(lines.mid(1, lines.size() - 2).join(QLatin1Char('\n')));
  list->setObjectName(QStringLiteral("LongTextLabel"));
  list->setTextFormat(Qt::PlainText);
  list->setTextInteractionFlags(Qt::TextSelectableByMouse);
  auto* area = new QScrollArea(part);
  area->setObjectName(QStringLiteral("LongTextArea"));
  area->setWidget(list);
  area->setWidgetResizable(true);
  const int scrollBar = area->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  area->setFixedHeight(std::min(list->sizeHint().height() + 2 * area->frameWidth(), room.height() / 3));
  area->setMinimumWidth(std::min(list->sizeHint().width() + scrollBar + 2 * area->frameWidth(), room.width() / 2));
  layout->addWidget(area);
  layout->addWidget(question);
  grid->addWidget(part, row, column, rows, columns);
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
  ScrollLongText(box, box.text());
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const QScreen* screen = box.screen() != nullptr ? box.screen() : QGuiApplication::primaryScreen();
    const int width = TitleBarWidth(box.font(), title);
    grid->addItem(new QSpacerItem(screen != nullptr ? std::min(width, screen->availableGeometry().width() * 3 / 4)
                                                    : width,
                                  0, QSizePolicy::Fixed, QSizePolicy::Minimum),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }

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
