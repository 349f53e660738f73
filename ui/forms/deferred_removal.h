#pragma once

class QLayout;
class QWidget;

namespace quillory {

// Removing rows whose own button asked for it: the row leaves its parent at once (so it is no
// longer found or shown) and is deleted on a later turn, after the button's click has returned.
namespace DeferredRemoval {

void remove(QWidget* widget);
// Every item of the layout; their widgets as above.
void clear(QLayout& layout);

}  // namespace DeferredRemoval

}  // namespace quillory
