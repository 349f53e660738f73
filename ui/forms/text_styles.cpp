/*
 * Derives a widget's font and dimmed colour from what it already has, then sets the result on that
 * widget.
 */
#include "ui/forms/text_styles.h"

#include <QFontDatabase>
#include <QPalette>
#include <QWidget>

namespace quillory::TextStyles {

namespace {

double baseSize(const QWidget& widget) {
  const QFont font = widget.font();
  // A font sized in pixels reports a point size of -1; 10 then serves as the base.
  return font.pointSizeF() > 0 ? font.pointSizeF() : 10.0;
}

}  // namespace

void setFont(QWidget& widget, Font font) {
  QFont shown = widget.font();
  // The base is the widget's present size, so calls add up: title2 turns 10 into 15, and a second
  // call gives 22.5.
  const double base = baseSize(widget);
  switch (font) {
    case Font::body:
      break;
    case Font::bodyMedium:
      shown.setWeight(QFont::Medium);
      break;
    case Font::headline:
      shown.setWeight(QFont::DemiBold);
      break;
    case Font::title2:
      shown.setPointSizeF(base * 1.5);
      shown.setWeight(QFont::DemiBold);
      break;
    case Font::callout:
      shown.setPointSizeF(base * 0.95);
      break;
    case Font::caption:
      shown.setPointSizeF(base * 0.85);
      break;
    case Font::caption2:
      shown.setPointSizeF(base * 0.8);
      shown.setWeight(QFont::Medium);
      break;
    case Font::monospaced:
      shown = QFontDatabase::systemFont(QFontDatabase::FixedFont);
      // The system's fixed font brings its own size, which the base replaces.
      shown.setPointSizeF(base);
      break;
  }
  widget.setFont(shown);
}

void setSecondary(QWidget& widget) {
  QPalette palette = widget.palette();
  QColor text = palette.color(QPalette::WindowText);
  text.setAlphaF(0.6f);
  // Labels draw with WindowText and entry fields with Text, so both roles are dimmed.
  palette.setColor(QPalette::WindowText, text);
  palette.setColor(QPalette::Text, text);
  widget.setPalette(palette);
}

}  // namespace quillory::TextStyles
