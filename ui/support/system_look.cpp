#include "ui/support/system_look.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>

#include "ui/forms/qt_text.h"

namespace quillory::SystemLook {

namespace {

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
  font.setPointSizeF(size * 72.0 / logicalDpi());
  font.setBold(bold);
  return font;
}

QColor secondary(const QPalette& palette, double opacity) {
  // As TextStyles dims secondary text: the text colour at 0.6.
  QColor c = palette.color(QPalette::WindowText);
  c.setAlphaF(static_cast<float>(0.6 * opacity));
  return c;
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QLabel* plainLabel(const QString& text, TextStyles::Font style, QWidget* parent, bool wraps) {
  auto* label = new QLabel(parent);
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
