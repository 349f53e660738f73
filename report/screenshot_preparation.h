#pragma once

#include <QImage>
#include <optional>
#include <string>
#include <string_view>

#include "report/screenshot_check.h"

namespace quillory {

// Decoding and re-encoding screenshots: PNG, JPEG and GIF through Qt's readers, HEIC through
// libheif. A picture over ScreenshotCheck::maxDecodedPixels is refused before it is decoded.
namespace ScreenshotPreparation {

// The first picture of the bytes (a GIF's first frame, a HEIC's primary image), without any
// of the source's metadata; none when the bytes are not one of the kinds or do not decode.
std::optional<QImage> decodedFirstImage(std::string_view bytes);

// The picture redrawn (smoothly, as premultiplied RGBA) so that its longer side is at most
// `maxLongSide`; the picture itself when it already fits or the redraw fails.
QImage downscaled(const QImage& image, int maxLongSide);

// The picture encoded as JPEG at `quality` (0...1) or as PNG (quality ignored: Qt's PNG
// "quality" is the zlib level, and the writer's default is the lossless encoding meant).
std::optional<std::string> encoded(const QImage& image, ScreenshotEncoding encoding,
                                   double quality);

}  // namespace ScreenshotPreparation

// The screenshot re-encoded within ScreenshotCheck::maxBytes: JPEG for photos (JPEG, HEIC),
// PNG for the rest, at the first size and quality that fits; none when nothing does.
std::optional<std::string> preparedScreenshot(std::string_view source);

}  // namespace quillory
