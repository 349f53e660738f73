#include "ui/support/system_look.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace quillory::SystemLook {

namespace {

// The desktop's body text is the layout's 13; the other styles keep their proportion to it.
constexpr double bodySize = 13;
constexpr double calloutSize = 12;
constexpr double captionSize = 10;

double logicalDpi() {
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    return screen->logicalDotsPerInchY();
  }
  return 96;
}

QFont scaledAppFont(double factor) {
  QFont font = QApplication::font();
  if (font.pointSizeF() > 0) {
    font.setPointSizeF(font.pointSizeF() * factor);
  } else if (font.pixelSize() > 0) {
    font.setPixelSize(std::max(1, static_cast<int>(font.pixelSize() * factor + 0.5)));
  }
  return font;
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

QFont bodyFont() { return QApplication::font(); }

QFont calloutFont(bool semibold) {
  QFont font = scaledAppFont(calloutSize / bodySize);
  if (semibold) font.setWeight(QFont::DemiBold);
  return font;
}

QFont captionFont() { return scaledAppFont(captionSize / bodySize); }

QColor secondary(const QPalette& palette, double opacity) {
  QColor c = palette.color(QPalette::PlaceholderText);
  c.setAlphaF(static_cast<float>(c.alphaF() * opacity));
  return c;
}

QColor accent(const QPalette& palette) { return palette.color(QPalette::Highlight); }

QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent, bool wraps) {
  auto* label = new QLabel(parent);
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setFont(font);
  label->setWordWrap(wraps);
  return label;
}

QString text(std::string_view utf8) {
  return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

QPushButton* button(std::string_view title, QWidget* parent) {
  auto* result = new QPushButton(text(title), parent);
  result->setToolTip(text(title));
  return result;
}

void makeSecondary(QLabel* label) {
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, secondary(palette));
  label->setPalette(palette);
}

}  // namespace quillory::SystemLook
