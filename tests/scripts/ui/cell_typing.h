#pragma once
// Typing into a frames tree's cell as the user does: the cell's own line
// editor opened, the text put in, Enter pressed on it.
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include "scripts/ui/frames_view.h"

namespace scriptstest {

// The editor left over the cell (nullptr once the edit has ended).
inline QPointer<QLineEdit> TypeIntoCell(TFramesView* View, const QModelIndex& Cell, const QString& Text) {
  View->setCurrentIndex(Cell);
  View->edit(Cell);
  auto* line = qobject_cast<QLineEdit*>(View->indexWidget(Cell));
  if (line == nullptr) return nullptr;
  QPointer<QLineEdit> editor = line;
  line->setText(Text);
  QTest::keyClick(line, Qt::Key_Return);
  QCoreApplication::processEvents();  // the commit Enter queues, when it does
  return editor && editor->isVisible() ? editor : nullptr;
}

}  // namespace scriptstest
