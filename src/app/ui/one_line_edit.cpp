#include "app/ui/one_line_edit.h"

#include <QLineEdit>

#include "common/text_line.h"

void KeepOneLine(QLineEdit& Edit) {
  QObject::connect(&Edit, &QLineEdit::textChanged, &Edit, [&Edit](const QString& Text) {
    const std::string text = Text.toStdString();
    const std::string line = OneLine(text);
    if (line == text) return;
    const int cursor =
        static_cast<int>(QString::fromStdString(OneLine(Text.left(Edit.cursorPosition()).toStdString())).size());
    Edit.setText(QString::fromStdString(line));
    Edit.setCursorPosition(cursor);
  });
}
