#pragma once

class QWidget;

namespace quillory {

// The type scale the windows share, relative to the application font, and the dimmed colour of
// secondary texts.
namespace TextStyles {

enum class Font { body, bodyMedium, headline, title2, callout, caption, caption2, monospaced };

void setFont(QWidget& widget, Font font);
// The secondary foreground: the palette's text colour at reduced contrast.
void setSecondary(QWidget& widget);

}  // namespace TextStyles

}  // namespace quillory
