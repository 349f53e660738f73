#pragma once

#include <QImage>
#include <QPixmap>
#include <QSize>
#include <filesystem>
#include <string_view>

#include "capture/audio/bitmap_image.h"
#include "core/support/uuid.h"

namespace quillory {

namespace Picture {

// The picture's pixels as an image; a null image when its size and pixels disagree.
QImage fromBitmap(const BitmapImage& bitmap);
// A saved snapshot in the profile's folder, read the way the library reads it (a plain name,
// a regular file, no link followed), or a null image when it cannot be read as one.
QImage snapshot(const std::filesystem::path& profileFolder, const Uuid& profileID,
                std::string_view name);
// Scaled to fit within the box, its proportions kept.
QPixmap fitted(const QImage& image, const QSize& box);

}  // namespace Picture

}  // namespace quillory
