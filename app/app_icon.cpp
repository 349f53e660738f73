#include "app/app_icon.h"

#include <QPainter>
#include <QPainterPath>

namespace quillory::AppIcon {

namespace {

// The default caption colours, so the icon looks like the transcript it opens.
const QColor background(0x14, 0x24, 0x33);
const QColor tavro(0xFF, 0x9E, 0xC7);
const QColor user(0x7F, 0xC8, 0xFF);
const QColor text(0xE8, 0xEE, 0xF4);

// A caption line: the speaker's coloured label, then its words as a lighter bar.
void captionLine(QPainter& painter, qreal y, qreal labelWidth, qreal bodyWidth, const QColor& color,
                 qreal unit) {
  const qreal height = 9 * unit;
  const qreal radius = height / 2;
  painter.setBrush(color);
  painter.drawRoundedRect(QRectF(14 * unit, y, labelWidth * unit, height), radius, radius);
  painter.setBrush(text);
  painter.drawRoundedRect(QRectF((14 + labelWidth + 5) * unit, y, bodyWidth * unit, height), radius,
                          radius);
}

}  // namespace

QImage image(int size) {
  QImage picture(size, size, QImage::Format_ARGB32_Premultiplied);
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  // Drawn on a 100-unit square.
  const qreal unit = size / 100.0;
  painter.setBrush(background);
  painter.drawRoundedRect(QRectF(4 * unit, 4 * unit, 92 * unit, 92 * unit), 20 * unit, 20 * unit);
  captionLine(painter, 26 * unit, 22, 45, tavro, unit);
  captionLine(painter, 45.5 * unit, 16, 33, user, unit);
  captionLine(painter, 65 * unit, 22, 38, tavro, unit);
  return picture;
}

QIcon icon() {
  QIcon result;
  for (const int size : sizes) result.addPixmap(QPixmap::fromImage(image(size)));
  return result;
}

}  // namespace quillory::AppIcon
