#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string_view>

#include "core/appearance/caption_color.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quillory::SystemLook {

// A caption colour as an sRGB colour, alpha included.
QColor color(const CaptionColor& color);

// The desktop's font at a size given in the layout's units (logical pixels, as every other
// size of the windows), fractions kept.
QFont systemFont(double size, bool bold = false);
// The text styles of the windows, relative to the desktop's font: body, callout (a little
// smaller) and caption (smaller still).
QFont bodyFont();
QFont calloutFont(bool semibold = false);
QFont captionFont();

// Secondary (dimmed) text and shapes, and the accent colour, from the widget's palette.
QColor secondary(const QPalette& palette, double opacity = 1);
QColor accent(const QPalette& palette);
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor red{0xFF, 0x3B, 0x30};

// A label that shows its text as given, never as markup; `wraps` lets it break lines.
QLabel* plainLabel(const QString& text, const QFont& font, QWidget* parent = nullptr,
                   bool wraps = false);
// A button whose tooltip is its title, as every button of the windows has.
QPushButton* button(std::string_view title, QWidget* parent);
// UTF-8 text as a QString.
QString text(std::string_view utf8);

// Secondary style on a label.
void makeSecondary(QLabel* label);

}  // namespace quillory::SystemLook
