#pragma once

#include <cstdint>

#include "identification/image_codec.h"

namespace quillory::testing {

// An image file format of the tests' own: "TESTIMG <width> <height>\n" and the RGBA bytes.
class FakeImageCodec final : public ImageCodec {
 public:
  std::optional<BitmapImage> decode(std::string_view bytes) override;
  std::optional<std::string> encodePNG(const BitmapImage& image) override;

  int decodes = 0;
};

// A picture of one colour, with a square of another colour at (x, y).
BitmapImage pictureWithSquare(int width, int height, uint32_t background, uint32_t square, int x,
                              int y, int side);

}  // namespace quillory::testing
