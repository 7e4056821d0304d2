/*
 * Paints the small adapter pictures in code and hands them out by image index. AdapterImage checks
 * the index and has MakeImage draw a picture the first time it is asked for; later calls return
 * the icon kept in a static array. QPixmap needs the running GUI application, so the first call
 * must come after that exists.
 */
#include "app/ui/adapter_images.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace {

QIcon MakeImage(int Index) {
  struct TLook {
    QColor Colour;
    const char* Letter;
  };
  static const std::array<TLook, kAdapterTypeImages> kTypes = {{{QColor(230, 190, 40), "Э"},
                                              {QColor(210, 70, 50), "Т"},
                                              {QColor(60, 120, 210), "Р"},
                                              {QColor(120, 120, 120), "М"},
                                              {QColor(60, 160, 90), "П"},
                                              {QColor(140, 90, 170), "С"}}};
  QPixmap pixmap(16, 16);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  if (Index == kBaseMemberImage) {
    painter.setBrush(QColor(0, 128, 0));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRectF(4, 4, 8, 8));
    return QIcon(pixmap);
  }
  const TLook look = Index == kGatewayImage ? TLook{QColor(90, 90, 160), "Ш"} : kTypes[static_cast<size_t>(Index)];
  painter.setBrush(look.Colour);
  painter.setPen(look.Colour.darker(140));
  painter.drawRoundedRect(QRectF(1, 1, 14, 14), 3, 3);
  painter.setPen(Qt::white);
  QFont font = painter.font();
  font.setPixelSize(11);
  font.setBold(true);
  painter.setFont(font);
  painter.drawText(QRect(0, 0, 16, 16), Qt::AlignCenter, QString::fromUtf8(look.Letter));
  return QIcon(pixmap);
}

}  // namespace

QIcon AdapterImage(int Index) {
  static std::array<QIcon, kBaseMemberImage + 1> cache;
  const bool type = Index >= 0 && Index < kAdapterTypeImages;
  // Indexes 6 to 10 and 12 lie inside the cache array but have no picture. They must stop here,
  // because MakeImage would look them up in its six-entry table.
  if (!type && Index != kGatewayImage && Index != kBaseMemberImage) return {};
  QIcon& icon = cache[static_cast<size_t>(Index)];
  if (icon.isNull()) icon = MakeImage(Index);
  return icon;
}

