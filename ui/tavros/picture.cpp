#include "ui/tavros/picture.h"

#include <QImageReader>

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

QImage load(const std::filesystem::path& file) {
  // Only a regular file: opening a FIFO left in a profile folder would block the window.
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) return {};
  QImageReader reader(QString::fromStdString(file.string()));
  return reader.read();
}

QPixmap fitted(const QImage& image, const QSize& box) {
  if (image.isNull()) return {};
  return QPixmap::fromImage(image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace quillory::Picture
