/*
 * Measures a window's area, clamping negative sides first so that two of them cannot multiply to a
 * positive one, and tests for a blank title.
 */
#include "core/geometry/listed_window.h"

#include <algorithm>

#include "core/support/text.h"

namespace quillory {

int64_t ListedWindow::area() const {
  return int64_t{std::max(width, 0)} * int64_t{std::max(height, 0)};
}

bool ListedWindow::hasBlankTitle() const {
  return Text::trimmed(title).empty();
}

}  // namespace quillory
