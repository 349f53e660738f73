/*
 * Decodes a screenshot to bare pixels and writes it again small enough to send.
 * preparedScreenshot() drives it: decodedFirstImage() picks Qt or libheif by the kind, then
 * firstFittingEncoding() calls back for each size and quality, and the callback goes through
 * downscaled() and encoded(). The dimensions are checked between reading the header and decoding,
 * in both decoders. The source bytes are borrowed, not copied, so they must stay alive until
 * decoding ends.
 */
#include "report/screenshot_preparation.h"

#include <libheif/heif.h>

#include <QBuffer>
#include <QByteArray>
#include <QColorSpace>
#include <QImageReader>
#include <QImageWriter>
#include <cmath>
#include <cstring>
#include <memory>

namespace quillory {

namespace ScreenshotPreparation {

namespace {

// Qt refuses to allocate images over 128 MB by default, less than an 8K screen in RGBA. Room
// for the largest picture that passes the pixel check, at 8 bytes a pixel (16-bit PNGs).
constexpr int readerAllocationLimitMB =
    static_cast<int>(ScreenshotCheck::maxDecodedPixels * 8 / (1024 * 1024));

// Takes long long so that the product of two int sides cannot overflow: 100000 by 100000 is 10^10,
// past the range of a 32-bit int. Zero and negative sides are refused as well.
bool withinPixelLimit(long long width, long long height) {
  return width > 0 && height > 0 && width * height <= ScreenshotCheck::maxDecodedPixels;
}

QByteArray bytesOf(std::string_view bytes) {
  // No copy: the reader only reads, and the source outlives it.
  return QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

// A copy of the pixels alone: QImage carries a PNG's text chunks and other metadata along,
// and writers put them back into the file.
QImage pixelsOnly(const QImage& image) {
  // The constructor leaves the pixels uninitialised, so each row must be copied below. The colour
  // table and colour space are carried over by hand because the pixel values mean nothing certain
  // without them.
  QImage out(image.size(), image.format());
  if (out.isNull()) return {};
  out.setColorTable(image.colorTable());
  out.setColorSpace(image.colorSpace());
  // The two images may pad their rows differently; the shorter row length keeps the copy inside
  // both.
  const auto rowBytes = static_cast<size_t>(std::min(image.bytesPerLine(), out.bytesPerLine()));
  for (int y = 0; y < image.height(); ++y) {
    std::memcpy(out.scanLine(y), image.constScanLine(y), rowBytes);
  }
  return out;
}

std::optional<QImage> decodedByQt(std::string_view bytes, const char* format) {
  // The limit belongs to the whole process, so it is only ever raised here, to 512 MB (8192 * 8192
  // * 8 bytes). Zero means no limit in Qt and is left alone.
  const int limit = QImageReader::allocationLimit();
  if (limit != 0 && limit < readerAllocationLimitMB) {
    QImageReader::setAllocationLimit(readerAllocationLimitMB);
  }
  QByteArray data = bytesOf(bytes);
  QBuffer buffer(&data);
  buffer.open(QIODevice::ReadOnly);
  QImageReader reader(&buffer, format);
  // Holds Qt to the format our own signature check found, instead of letting it choose a decoder
  // from the content.
  reader.setDecideFormatFromContent(false);
  // Comes from the header where the format plugin supports it, before read() allocates the pixels.
  // A reader that cannot tell the size is refused, since the limit could not be checked.
  const QSize size = reader.size();
  if (!size.isValid() || !withinPixelLimit(size.width(), size.height())) return std::nullopt;
  QImage image;
  if (!reader.read(&image) || image.isNull()) return std::nullopt;
  return image;
}

struct HeifContextDeleter {
  void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HeifHandleDeleter {
  void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct HeifImageDeleter {
  void operator()(heif_image* image) const { heif_image_release(image); }
};

std::optional<QImage> decodedByHeif(std::string_view bytes) {
  // Destruction runs in reverse: the decoded image, then the handle, then the context they came
  // from. Keep the three owners in this order.
  std::unique_ptr<heif_context, HeifContextDeleter> context(heif_context_alloc());
  if (!context) return std::nullopt;
  // libheif keeps pointing into `bytes`, so the context must not outlive them; here it ends with
  // the function.
  if (heif_context_read_from_memory_without_copy(context.get(), bytes.data(), bytes.size(), nullptr)
          .code != heif_error_Ok) {
    return std::nullopt;
  }
  heif_image_handle* rawHandle = nullptr;
  if (heif_context_get_primary_image_handle(context.get(), &rawHandle).code != heif_error_Ok) {
    return std::nullopt;
  }
  std::unique_ptr<heif_image_handle, HeifHandleDeleter> handle(rawHandle);
  const int width = heif_image_handle_get_width(handle.get());
  const int height = heif_image_handle_get_height(handle.get());
  if (!withinPixelLimit(width, height)) return std::nullopt;
  heif_image* rawImage = nullptr;
  // Interleaved RGBA gives one plane of 4 bytes a pixel, the layout of Format_RGBA8888 below.
  if (heif_decode_image(handle.get(), &rawImage, heif_colorspace_RGB, heif_chroma_interleaved_RGBA,
                        nullptr)
          .code != heif_error_Ok) {
    return std::nullopt;
  }
  std::unique_ptr<heif_image, HeifImageDeleter> image(rawImage);
  int stride = 0;
  const uint8_t* pixels =
      heif_image_get_plane_readonly(image.get(), heif_channel_interleaved, &stride);
  if (!pixels || stride < width * 4) return std::nullopt;
  QImage out(width, height, QImage::Format_RGBA8888);
  if (out.isNull()) return std::nullopt;
  // Copied row by row because libheif's stride may hold padding that QImage's rows do not have.
  for (int y = 0; y < height; ++y) {
    std::memcpy(out.scanLine(y), pixels + static_cast<size_t>(y) * static_cast<size_t>(stride),
                static_cast<size_t>(width) * 4);
  }
  return out;
}

}  // namespace

std::optional<QImage> decodedFirstImage(std::string_view bytes) {
  const auto kind = ScreenshotCheck::kind(bytes);
  if (!kind) return std::nullopt;
  std::optional<QImage> image;
  switch (*kind) {
    case ScreenshotKind::png: image = decodedByQt(bytes, "png"); break;
    case ScreenshotKind::jpeg: image = decodedByQt(bytes, "jpeg"); break;
    case ScreenshotKind::gif: image = decodedByQt(bytes, "gif"); break;
    // Skips pixelsOnly(): this image was built from the pixel plane alone and carries no text or
    // other metadata.
    case ScreenshotKind::heic: return decodedByHeif(bytes);
  }
  if (!image) return std::nullopt;
  QImage clean = pixelsOnly(*image);
  if (clean.isNull()) return std::nullopt;
  return clean;
}

QImage downscaled(const QImage& image, int maxLongSide) {
  const PixelSize from{image.width(), image.height()};
  const PixelSize to = ScreenshotCheck::downscaledSize(from, maxLongSide);
  if (to == from) return image;
  const QImage bitmap = image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
  if (bitmap.isNull()) return image;
  // The aspect ratio is ignored because downscaledSize() has already settled both sides; letting
  // Qt fit them again could shift a side by a pixel.
  QImage scaled =
      bitmap.scaled(to.width, to.height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
  if (scaled.isNull()) return image;
  return scaled;
}

std::optional<std::string> encoded(const QImage& image, ScreenshotEncoding encoding,
                                   double quality) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, encoding == ScreenshotEncoding::jpeg ? "jpeg" : "png");
  if (encoding == ScreenshotEncoding::jpeg) {
    // Qt takes 0 to 100. Rounding matters because a product such as 0.82 * 100 may land just under
    // the whole number, and truncation would then give 81.
    writer.setQuality(static_cast<int>(std::lround(quality * 100.0)));
  }
  if (!writer.write(image)) return std::nullopt;
  return data.toStdString();
}

}  // namespace ScreenshotPreparation

std::optional<std::string> preparedScreenshot(std::string_view source) {
  const auto kind = ScreenshotCheck::kind(source);
  if (!kind) return std::nullopt;
  const auto image = ScreenshotPreparation::decodedFirstImage(source);
  if (!image) return std::nullopt;
  const ScreenshotEncoding encoding = ScreenshotCheck::encodingFor(*kind);
  // The JPEG qualities of one limit share its redraw.
  int redrawnLimit = 0;
  // Limit 0 is not among the longSideLimits, so the first call always redraws. At 2000 the
  // qualities 0.82, 0.65 and 0.5 then use one redraw, and a new one is made when the limit falls
  // to the next size tried.
  QImage redrawn;
  return ScreenshotCheck::firstFittingEncoding(
      PixelSize{image->width(), image->height()}, encoding, [&](int maxLongSide, double quality) {
        if (maxLongSide != redrawnLimit) {
          redrawn = ScreenshotPreparation::downscaled(*image, maxLongSide);
          redrawnLimit = maxLongSide;
        }
        return ScreenshotPreparation::encoded(redrawn, encoding, quality);
      });
}

}  // namespace quillory
