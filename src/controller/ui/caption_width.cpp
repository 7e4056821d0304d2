/*
 * Estimates a title bar's width from the caption and button flags and widens the window to it, so
 * title and flags must be set first.
 */
#include "controller/ui/caption_width.h"

#include <QApplication>
#include <QFont>
#include <QFontMetrics>
#include <QScreen>
#include <QWidget>

#include <algorithm>

int CaptionWidth(const QWidget& Window) {
  // Title bars draw their caption bold in the desktop's title font.
  QFont font = QApplication::font("QMdiSubWindowTitleBar");
  font.setBold(true);
  const QFontMetrics metrics(font);
  const Qt::WindowFlags flags = Window.windowFlags();
  int buttons = 4;  // icon, minimise, maximise, close
  // Icon and close are counted even when the flags leave them out.
  if (flags & Qt::CustomizeWindowHint)
    buttons = 2 + ((flags & Qt::WindowMinimizeButtonHint) ? 1 : 0) + ((flags & Qt::WindowMaximizeButtonHint) ? 1 : 0);
  // At font height 16, four buttons add 4 * 22 + 24 = 112 pixels to the text.
  return metrics.horizontalAdvance(Window.windowTitle()) + buttons * (metrics.height() + 6) + 24;
}

void FitCaption(QWidget& Window) {
  int width = CaptionWidth(Window);
  if (const QScreen* screen = Window.screen() != nullptr ? Window.screen() : QGuiApplication::primaryScreen())
    width = std::min(width, screen->availableGeometry().width());
  // Only widens: a window already wider keeps its size.
  if (Window.width() < width) Window.resize(width, Window.height());
}
