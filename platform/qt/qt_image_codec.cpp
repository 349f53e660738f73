/*
 * Converts between encoded image files and tightly packed RGBA bitmaps, four bytes a pixel with
 * rows from top to bottom. Both directions work in memory through a QBuffer, keep no state between
 * calls and report failure as an empty optional.
 */
#include "platform/qt/qt_image_codec.h"

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <cstring>
#include <limits>

namespace quillory {

std::optional<BitmapImage> QtImageCodec::decode(std::string_view bytes) {
  if (bytes.empty() || bytes.size() > size_t(std::numeric_limits<int>::max())) return std::nullopt;
  // Wraps the caller's bytes without copying, so they must stay alive until the read below is
  // done.
  QByteArray data = QByteArray::fromRawData(bytes.data(), qsizetype(bytes.size()));
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::ReadOnly)) return std::nullopt;
  QImageReader reader(&buffer);
  const QSize size = reader.size();
  // A format that cannot tell its size up front is not decoded: its cost has no bound.
  if (!size.isValid() || size.isEmpty() ||
      static_cast<long long>(size.width()) * size.height() > maxDecodedPixels) {
    return std::nullopt;
  }
  QImage image;
  // The decoded size must match the announced one, since only that was checked against the pixel
  // limit.
  if (!reader.read(&image) || image.isNull() || image.size() != size) return std::nullopt;
  image.convertTo(QImage::Format_RGBA8888);
  BitmapImage bitmap;
  bitmap.width = image.width();
  bitmap.height = image.height();
  const size_t rowBytes = size_t(bitmap.width) * 4;
  bitmap.rgba.resize(rowBytes * size_t(bitmap.height));
  for (int y = 0; y < bitmap.height; ++y) {
    // Copied row by row, so the result is packed whatever the stride of the QImage.
    std::memcpy(&bitmap.rgba[rowBytes * size_t(y)], image.constScanLine(y), rowBytes);
  }
  return bitmap;
}

std::optional<std::string> QtImageCodec::encodePNG(const BitmapImage& image) {
  // The view below reads the pixels by width and height alone, so a shorter buffer would be read
  // past its end.
  if (image.isEmpty() || image.rgba.size() != size_t(image.width) * size_t(image.height) * 4) {
    return std::nullopt;
  }
  const QImage view(image.rgba.data(), image.width, image.height, qsizetype(image.width) * 4,
                    QImage::Format_RGBA8888);
  QByteArray data;
  QBuffer buffer(&data);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  QImageWriter writer(&buffer, "png");
  if (!writer.write(view)) return std::nullopt;
  return std::string(data.constData(), size_t(data.size()));
}

}  // namespace quillory
