#pragma once
// Whether a window opens whole on a 1280x800 screen: its frame (as much as a
// window manager adds) inside the screen's free area, its title within the
// title bar, every shown control inside the window and not cut off by what
// holds it (a scroll area's viewport, a group, a splitter), and every text
// with the room it needs.
//
// A test program that checks windows starts with TD_QTEST_MAIN_1280X800
// (app/ui/window_check.h).
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStringList>
#include <QWidget>
#include <QtTest>

#include "app/ui/form_storage.h"
#include "app/ui/window_check.h"
#include "controller/ui/qt_user_interface.h"

namespace windowfit {

// The part of W that shows: its rectangle cut by every widget that holds it, in Window's coordinates.
inline QRect ShownRect(const QWidget& W, const QWidget& Window) {
  return windowcheck::UnclippedRect(&W).translated(W.mapTo(&Window, QPoint(0, 0)));
}

inline QString Name(const QWidget& W) {
  QString text;
  if (auto* b = qobject_cast<const QAbstractButton*>(&W)) text = b->text();
  else if (auto* l = qobject_cast<const QLabel*>(&W)) text = l->text();
  else if (auto* g = qobject_cast<const QGroupBox*>(&W)) text = g->title();
  return QStringLiteral("%1 \"%2\"").arg(W.objectName().isEmpty() ? QString::fromLatin1(W.metaObject()->className())
                                                                   : W.objectName(),
                                         text);
}

// What keeps Window from showing whole; empty when it does.
inline QStringList Faults(const QWidget& Window) {
  QStringList faults;
  const QRect area = Window.screen()->availableGeometry();
  const QRect frame = Window.geometry() + FrameAllowance();
  if (!area.contains(frame))
    faults << QStringLiteral("frame %1,%2 %3x%4 leaves the screen")
                  .arg(frame.x()).arg(frame.y()).arg(frame.width()).arg(frame.height());
  if (TitleBarWidth(Window.font(), Window.windowTitle()) > frame.width())
    faults << QStringLiteral("title \"%1\" is cut").arg(Window.windowTitle());
  for (const QWidget* w : Window.findChildren<QWidget*>()) {
    const bool control = qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QLabel*>(w) ||
                         qobject_cast<const QAbstractSpinBox*>(w) || qobject_cast<const QComboBox*>(w) ||
                         qobject_cast<const QGroupBox*>(w) || qobject_cast<const QAbstractItemView*>(w) ||
                         (qobject_cast<const QLineEdit*>(w) && !qobject_cast<const QAbstractSpinBox*>(w->parentWidget()));
    // Parts of Qt's own composite widgets (a spin box's edit, a header's buttons) are theirs to lay out.
    if (!control || !w->isVisibleTo(&Window) || w->objectName().startsWith(QLatin1String("qt_"))) continue;
    if (ShownRect(*w, Window) != QRect(w->mapTo(&Window, QPoint(0, 0)), w->size()))
      faults << Name(*w) + QStringLiteral(" is cut off");
    auto* label = qobject_cast<const QLabel*>(w);
    if (label != nullptr && label->wordWrap()) {
      if (label->height() < label->heightForWidth(label->width())) faults << Name(*w) + QStringLiteral(" is cut short");
    } else if (label != nullptr || qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QGroupBox*>(w)) {
      const QSize needed = w->minimumSizeHint();
      if (w->width() < needed.width() || w->height() < needed.height())
        faults << Name(*w) + QStringLiteral(" has %1x%2 of %3x%4")
                                 .arg(w->width()).arg(w->height()).arg(needed.width()).arg(needed.height());
    }
  }
  return faults;
}

}  // namespace windowfit
