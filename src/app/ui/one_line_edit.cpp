#include "app/ui/one_line_edit.h"

#include <QLineEdit>
#include <QToolTip>

#include "common/text_line.h"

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
    QToolTip::showText(Edit.mapToGlobal(QPoint(0, Edit.height())), kControlCharactersReplaced, &Edit);
  });
}
