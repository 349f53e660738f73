#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <cstddef>
#include <filesystem>

#include "capture/audio/bitmap_image.h"

namespace quillory {

namespace Picture {

// The picture's pixels as an image; a null image when its size and pixels disagree.
QImage fromBitmap(const BitmapImage& bitmap);
// A saved snapshot of at most maxBytes, or a null image when the file cannot be read as one.
QImage load(const std::filesystem::path& file, size_t maxBytes);
// Scaled to fit within the box, its proportions kept.
QPixmap fitted(const QImage& image, const QSize& box);

}  // namespace Picture

}  // namespace quillory
