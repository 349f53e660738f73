/*
 * Wraps plain text by hand so that the number of lines can be limited. layOut() does the wrapping
 * for a given width, and both the height calculation and the painting go through it, so the height
 * asked for matches the lines drawn. Nothing is cached: a new text, width or font takes effect at
 * the next call.
 */
#include "ui/support/limited_lines_label.h"

#include <QEvent>
#include <QPainter>
#include <QTextLayout>
#include <cmath>

namespace quillory {

LimitedLinesLabel::LimitedLinesLabel(int maxLines, QWidget* parent)
    : QWidget(parent), maxLines_(maxLines) {
  // Vertically the hinted height is the least the label takes, and it may be given more.
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
}

// Line breaks become spaces, so only the width decides where lines end. The comparison comes after
// the replacement, because text_ holds the replaced form.
void LimitedLinesLabel::setText(const QString& given) {
  QString text = given;
  text.replace(u'\n', u' ');
  if (text == text_) return;
  text_ = text;
  setAccessibleName(text);
  updateGeometry();
  update();
}

// Changes only the role that paintEvent() reads and leaves the rest of the palette as it was.
void LimitedLinesLabel::setTextColor(const QColor& color) {
  QPalette palette = this->palette();
  palette.setColor(QPalette::WindowText, color);
  setPalette(palette);
}

// Lines are taken one by one until the text or the allowance runs out. With maxLines_ 2 and a text
// that needs four lines, the first is stored as wrapped; then size() is 1, equal to 2 - 1, and
// everything from the second line's start is elided into one line. The limit relies on maxLines_
// being at least 1. Empty text gives no lines.
LimitedLinesLabel::Laid LimitedLinesLabel::layOut(int width) const {
  Laid laid;
  if (text_.isEmpty()) return laid;
  QTextLayout layout(text_, font());
  QTextOption option;
  // A word wider than the label is broken inside rather than running past the edge.
  option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  layout.setTextOption(option);
  layout.beginLayout();
  const qreal lineWidth = std::max(1, width);
  while (true) {
    QTextLine line = layout.createLine();
    if (!line.isValid()) break;
    line.setLineWidth(lineWidth);
    if (laid.lines.size() == maxLines_ - 1) {
      // The last allowed line takes the rest of the text, cut to fit.
      const QString rest = text_.mid(line.textStart());
      const QString shown = fontMetrics().elidedText(rest, Qt::ElideRight, static_cast<int>(lineWidth));
      // Text that fits comes back from elidedText() unchanged, so a difference means something was
      // cut.
      laid.cut = shown != rest;
      laid.lines << shown;
      break;
    }
    laid.lines << text_.mid(line.textStart(), line.textLength());
  }
  layout.endLayout();
  return laid;
}

int LimitedLinesLabel::lineCount(int width) const {
  return static_cast<int>(layOut(width).lines.size());
}

QSize LimitedLinesLabel::sizeHint() const {
  const QFontMetrics metrics = fontMetrics();
  // One pixel is added to the measured width so that the text isn't wrapped at its own ideal
  // width.
  const int oneLine = static_cast<int>(std::ceil(metrics.horizontalAdvance(text_))) + 1;
  return {oneLine, metrics.height()};
}

QSize LimitedLinesLabel::minimumSizeHint() const {
  return {fontMetrics().averageCharWidth() * 4, fontMetrics().height()};
}

int LimitedLinesLabel::heightForWidth(int width) const {
  // Empty text still takes the height of one line. With a line spacing of 16, three lines ask for
  // 48 and none asks for 16.
  return std::max<int>(1, lineCount(width)) * fontMetrics().lineSpacing();
}

void LimitedLinesLabel::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setPen(palette().color(QPalette::WindowText));
  painter.setFont(font());
  const Laid laid = layOut(width());
  const QFontMetrics metrics = fontMetrics();
  // Centred vertically when the row gives more height than the lines need.
  int y = std::max(0, (height() - static_cast<int>(laid.lines.size()) * metrics.lineSpacing()) / 2);
  for (const QString& line : laid.lines) {
    painter.drawText(QRect(0, y, width(), metrics.lineSpacing()), Qt::AlignLeft | Qt::AlignVCenter,
                     line);
    y += metrics.lineSpacing();
  }
}

void LimitedLinesLabel::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) updateGeometry();
  QWidget::changeEvent(event);
}

}  // namespace quillory
