#pragma once

#include <QColor>
#include <QFont>
#include <QPalette>
#include <QString>
#include <string_view>

#include "core/appearance/caption_color.h"
#include "ui/forms/text_styles.h"

class QLabel;
class QPushButton;
class QWidget;

namespace quillory::SystemLook {

// A caption colour as an sRGB colour, alpha included.
QColor color(const CaptionColor& color);

// The desktop's font at a size given in the layout's units (logical pixels, as every other
// size of the windows), fractions kept: the transcript's font size.
QFont systemFont(double size, bool bold = false);

// Secondary (dimmed) shapes, as secondary text is dimmed, and the accent colour, from the
// widget's palette.
QColor secondary(const QPalette& palette, double opacity = 1);
QColor accent(const QPalette& palette);
inline const QColor orange{0xFF, 0x95, 0x00};
inline const QColor red{0xFF, 0x3B, 0x30};

// How far apart two opaque colours read, from 1 (the same) to 21 (black on white), by their
// relative luminance as the accessibility guidelines measure it.
double contrast(const QColor& first, const QColor& second);
// Text contrast that the guidelines ask for, and what marks a control's state.
inline constexpr double readableContrast = 4.5;
inline constexpr double stateContrast = 3;
// `color`, moved toward black or white (whichever stands further from `against`) just far
// enough to reach `wanted` contrast with it; unchanged when it already does.
QColor readable(const QColor& color, const QColor& against, double wanted = readableContrast);

// A label that shows its text as given, never as markup, in one of the windows' text styles;
// `wraps` lets it break lines.
QLabel* plainLabel(const QString& text, TextStyles::Font style, QWidget* parent = nullptr,
                   bool wraps = false);
// A button whose tooltip is its title, as every button of the windows has.
QPushButton* button(std::string_view title, QWidget* parent);

}  // namespace quillory::SystemLook
