#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "capture/audio/bitmap_image.h"

namespace quillory {

// Image files in and out, so that identification needs no image library of its own.
// Implemented with Qt in platform/qt. Calls may come from any thread.
class ImageCodec {
 public:
  virtual ~ImageCodec() = default;

  // The first image of an encoded file (PNG, JPEG, GIF...) as 8-bit RGBA, not premultiplied, or
  // none when the bytes are no image the codec reads, or the image is larger than
  // maxDecodedPixels.
  virtual std::optional<BitmapImage> decode(std::string_view bytes) = 0;

  // The image as PNG bytes, or none when it cannot be encoded (an empty image).
  virtual std::optional<std::string> encodePNG(const BitmapImage& image) = 0;

  // A bound on what a decoded file may cost: 32 Mi pixels, 128 MB of RGBA.
  static constexpr long long maxDecodedPixels = 32LL << 20;
};

}  // namespace quillory
