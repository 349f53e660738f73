#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <filesystem>

#include "capture/audio/bitmap_image.h"

namespace quillory {

namespace Picture {

// The picture's pixels as an image; a null image when its size and pixels disagree.
QImage fromBitmap(const BitmapImage& bitmap);
// A saved snapshot, or a null image when the file cannot be read as a picture.
QImage load(const std::filesystem::path& file);
// Scaled to fit within the box, its proportions kept.
QPixmap fitted(const QImage& image, const QSize& box);

}  // namespace Picture

}  // namespace quillory
