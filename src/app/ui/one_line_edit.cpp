#include "app/ui/one_line_edit.h"

#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTimer>

#include <algorithm>

#include "common/text_line.h"

namespace {

constexpr const char* kNoticeName = "OneLineNotice";
// Long enough to be read; the notice takes no input meanwhile.
constexpr int kNoticeMs = 6000;

// Hides the notice with the window of its edit.
class TNoticeKeeper : public QObject {
 public:
  explicit TNoticeKeeper(QLabel* Notice) : QObject(Notice), notice_(Notice) {}
  bool eventFilter(QObject*, QEvent* Event) override {
    if (Event->type() == QEvent::Hide) notice_->hide();
    return false;
  }

 private:
  QLabel* notice_;
};

// Made at its first showing, when the edit stands in its window.
QLabel* Notice(QLineEdit& Edit) {
  if (auto* notice = Edit.findChild<QLabel*>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly)) return notice;
  // A window of its own, so that it may stand outside the edit's window; it
  // takes neither the focus nor a click, which reach what lies under it.
  auto* notice = new QLabel(kControlCharactersReplaced, &Edit,
                            Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus |
                                Qt::WindowTransparentForInput);
  notice->setObjectName(QLatin1String(kNoticeName));
  notice->setAttribute(Qt::WA_ShowWithoutActivating);
  notice->setAttribute(Qt::WA_TransparentForMouseEvents);
  notice->setForegroundRole(QPalette::ToolTipText);
  notice->setBackgroundRole(QPalette::ToolTipBase);
  notice->setAutoFillBackground(true);
  notice->setFrameShape(QFrame::Box);
  notice->setMargin(3);
  // A few short lines, so that it finds room beside most windows.
  notice->setWordWrap(true);
  notice->setFixedWidth(notice->fontMetrics().averageCharWidth() * 36);
  auto* timer = new QTimer(notice);
  timer->setObjectName(QStringLiteral("OneLineNoticeTimer"));
  timer->setSingleShot(true);
  timer->setInterval(kNoticeMs);
  QObject::connect(timer, &QTimer::timeout, notice, &QWidget::hide);
  Edit.window()->installEventFilter(new TNoticeKeeper(notice));
  return notice;
}


// Beside the edit's window, level with the edit, where it covers nothing of
// the window; above the edit, where the field the user reaches for next
// never lies, when the screen has no room on either side.
void ShowNotice(QLineEdit& Edit) {
  QLabel* notice = Notice(Edit);
  notice->adjustSize();
  const QRect screen =
      (Edit.screen() != nullptr ? Edit.screen() : QGuiApplication::primaryScreen())->availableGeometry();
  // Until the window manager has framed the window (a busy desktop takes its
  // time), Qt knows its frame as a point: the window itself then stands for it.
  const QRect frame = Edit.window()->frameGeometry().united(Edit.window()->geometry());
  const int level = Edit.mapToGlobal(QPoint(0, 0)).y();
  QPoint at(frame.right() + 4, level);
  if (at.x() + notice->width() > screen.right()) at.setX(frame.left() - 4 - notice->width());
  if (at.x() < screen.left()) at = Edit.mapToGlobal(QPoint(0, -notice->height() - 2));
  at.setX(std::clamp(at.x(), screen.left(), std::max(screen.left(), screen.right() - notice->width())));
  at.setY(std::clamp(at.y(), screen.top(), std::max(screen.top(), screen.bottom() - notice->height())));
  notice->move(at);
  notice->show();
  notice->raise();
  notice->findChild<QTimer*>()->start();
}

}  // namespace

void KeepOneLine(QLineEdit& Edit) {
  QObject::connect(&Edit, &QLineEdit::textChanged, &Edit, [&Edit](const QString& Text) {
    const std::string text = Text.toStdString();
    const std::string line = PlainLine(text);
    if (line == text) return;
    const int cursor =
        static_cast<int>(QString::fromStdString(PlainLine(Text.left(Edit.cursorPosition()).toStdString())).size());
    Edit.setText(QString::fromStdString(line));
    Edit.setCursorPosition(cursor);
    // A tab or an escape shows as nothing: without a word the user would not
    // know the text is not what was pasted.
    ShowNotice(Edit);
  });
}

const QWidget* OneLineNotice(const QLineEdit& Edit) {
  const auto* notice = Edit.findChild<QLabel*>(QLatin1String(kNoticeName), Qt::FindDirectChildrenOnly);
  return notice != nullptr && notice->isVisible() ? notice : nullptr;
}
