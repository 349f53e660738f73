/*
 * Paints one antialiased circle across a fixed square widget. Setting a different colour schedules
 * a repaint, and setting the same one again costs nothing.
 */
#include "ui/support/color_dot.h"

#include <QPainter>

namespace quillory {

ColorDot::ColorDot(int diameter, QWidget* parent) : QWidget(parent) {
  setFixedSize(diameter, diameter);
}

void ColorDot::setColor(const QColor& color) {
  if (color == color_) return;
  color_ = color;
  update();
}

void ColorDot::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(Qt::NoPen);
  painter.setBrush(color_);
  painter.drawEllipse(QRectF(rect()));
}

}  // namespace quillory
