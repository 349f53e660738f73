#pragma once

#include <QIcon>
#include <QImage>

namespace quillory {

// The application's icon: two caption lines, the tavro's and the user's, on the caption
// background. One drawing serves the window icon and the PNG files installed for the desktop.
namespace AppIcon {

// The sizes installed under share/icons/hicolor/<N>x<N>/apps.
inline constexpr int sizes[] = {16, 24, 32, 48, 64, 128, 256, 512};

QImage image(int size);
QIcon icon();

}  // namespace AppIcon

}  // namespace quillory
