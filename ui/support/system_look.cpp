/*
 * Turns the app's colours and sizes into Qt ones and builds labels and buttons in a common style.
 * The colour part rests on a chain: luminance() weighs one colour, contrast() compares two, and
 * readable() searches for the nearest shade that reaches a wanted contrast.
 */
#include "ui/support/system_look.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>
#include <cmath>

#include "ui/forms/qt_text.h"

namespace quillory::SystemLook {

namespace {

// Without a screen the common 96 dots per inch stand in, so the division in systemFont() always
// has a value to work with.
double logicalDpi() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    return screen->logicalDotsPerInchY();
  }
  return 96;
}

}  // namespace

QColor color(const CaptionColor& c) {
  return QColor::fromRgbF(static_cast<float>(c.red), static_cast<float>(c.green),
                          static_cast<float>(c.blue), static_cast<float>(c.alpha));
}

QFont systemFont(double size, bool bold) {
  QFont font = QApplication::font();
  // A point is 1/72 inch, so 16 logical pixels at 96 dots per inch become 12 points.
  font.setPointSizeF(size * 72.0 / logicalDpi());
  font.setBold(bold);
  return font;
}

QColor secondary(const QPalette& palette, double opacity) {
  // As TextStyles dims secondary text: the text colour at 0.6.
  QColor c = palette.color(QPalette::WindowText);
  // Replaces the palette colour's own alpha: an opacity of 0.5 gives 0.3.
  c.setAlphaF(static_cast<float>(0.6 * opacity));
  return c;
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

namespace {

// Undoes the sRGB curve for each channel, then weighs the channels by how bright they look. The
// weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part.
double luminance(const QColor& color) {
  const auto linear = [](float channel) {
    return channel <= 0.04045f ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
  };
  const QColor rgb = color.toRgb();
  return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) +
         0.0722 * linear(rgb.blueF());
}

}  // namespace

double contrast(const QColor& first, const QColor& second) {
  const double a = luminance(first);
  const double b = luminance(second);
  // The order of the arguments doesn't matter. The 0.05 keeps the divisor above zero: white on
  // black is 1.05 / 0.05 = 21.
  return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

QColor readable(const QColor& color, const QColor& against, double wanted) {
  // Black and white contrast equally with a background of luminance about 0.18; brighter ones get
  // black, darker ones white, and a tie goes to black.
  const QColor target =
      contrast(Qt::black, against) >= contrast(Qt::white, against) ? QColor(Qt::black)
                                                                    : QColor(Qt::white);
  const QColor start = color.toRgb();
  // In steps of one 255th of the way, in the 8-bit channels that are drawn, so the first that
  // reads is the nearest to the colour.
  for (int step = 0; step <= 255; ++step) {
    // Integer mixing: from 100 toward 255 at step 51 gives 100 + (155 * 51 + 127) / 255 = 131.
    const auto mix = [step](int from, int to) { return from + ((to - from) * step + 127) / 255; };
    const QColor mixed(mix(start.red(), target.red()), mix(start.green(), target.green()),
                       mix(start.blue(), target.blue()), start.alpha());
    if (contrast(mixed, against) >= wanted) return mixed;
  }
  // Reached when no step was enough, as with a wanted contrast above 21.
  return target;
}

QLabel* plainLabel(const QString& text, TextStyles::Font style, QWidget* parent, bool wraps) {
  auto* label = new QLabel(parent);
  // The format is set before the text, so the label never tries to detect markup in it.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  TextStyles::setFont(*label, style);
  label->setWordWrap(wraps);
  return label;
}

QPushButton* button(std::string_view title, QWidget* parent) {
  auto* result = new QPushButton(qtText(title), parent);
  result->setToolTip(qtText(title));
  return result;
}

}  // namespace quillory::SystemLook
