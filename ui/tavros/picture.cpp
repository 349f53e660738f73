#include "ui/tavros/picture.h"

#include "identification/tavro_library.h"

namespace quillory::Picture {

QImage fromBitmap(const BitmapImage& bitmap) {
  if (bitmap.isEmpty()) return {};
  const size_t bytes = size_t(bitmap.width) * size_t(bitmap.height) * 4;
  if (bitmap.rgba.size() != bytes) return {};
  // A copy: the image must not point into a bitmap that may go away.
  return QImage(bitmap.rgba.data(), bitmap.width, bitmap.height, bitmap.width * 4,
                QImage::Format_RGBA8888)
      .copy();
}

QImage snapshot(const std::filesystem::path& profileFolder, const Uuid& profileID,
                std::string_view name) {
  // The library is the profile folder's parent. Only a regular file is read: a FIFO left in a
  // profile folder would block the window.
  const auto bytes = TavroLibrary::readSnapshot(profileFolder.parent_path(), profileID, name);
  if (!bytes) return {};
  return QImage::fromData(reinterpret_cast<const uchar*>(bytes->data()),
                          static_cast<int>(bytes->size()));
}

QPixmap fitted(const QImage& image, const QSize& box) {
  if (image.isNull()) return {};
  return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace quillory::Picture
