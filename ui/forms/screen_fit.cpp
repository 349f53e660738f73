/*
 * Limits width and height separately: 1200x900 on a free area of 1000x950 becomes 1000x900.
 */
#include "ui/forms/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>

namespace quillory::ScreenFit {

QSize capped(const QSize& size) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a screen there is no limit to apply.
  if (!screen) return size;
  const QRect area = screen->availableGeometry();
  return area.isValid() ? size.boundedTo(area.size()) : size;
}

}  // namespace quillory::ScreenFit
