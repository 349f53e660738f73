#pragma once

#include <QSize>

namespace quillory {

namespace ScreenFit {

// A fixed size no larger than the primary screen's available area, so a window built for a
// larger screen keeps its edges and buttons within reach (its content scrolls instead).
QSize capped(const QSize& size);

}  // namespace ScreenFit

}  // namespace quillory
