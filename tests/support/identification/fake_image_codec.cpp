/*
 * Stores a picture as a short text header followed by its raw RGBA bytes, so encoding and decoding
 * round-trip without a real image library. A helper paints test pictures as opaque pixels.
 */
#include "tests/support/identification/fake_image_codec.h"

#include <cstdio>

namespace quillory::testing {

std::optional<BitmapImage> FakeImageCodec::decode(std::string_view bytes) {
  // Counted before the checks, so rejected input counts as a decode too.
  ++decodes;
  const size_t header = bytes.find('\n');
  if (header == std::string_view::npos || !bytes.starts_with("TESTIMG ")) return std::nullopt;
  int width = 0;
  int height = 0;
  // The product is taken in 64 bits, since 100000 by 100000 would overflow an int before the limit
  // could refuse it.
  if (std::sscanf(std::string(bytes.substr(0, header)).c_str(), "TESTIMG %d %d", &width,
                  &height) != 2 ||
      width <= 0 || height <= 0 || static_cast<long long>(width) * height > maxDecodedPixels) {
    return std::nullopt;
  }
  const std::string_view pixels = bytes.substr(header + 1);
  // The length must match exactly: a 2 by 1 picture needs 8 bytes after the newline, neither more
  // nor less.
  if (pixels.size() != size_t(width) * size_t(height) * 4) return std::nullopt;
  return BitmapImage{width, height, std::vector<uint8_t>(pixels.begin(), pixels.end())};
}

std::optional<std::string> FakeImageCodec::encodePNG(const BitmapImage& image) {
  if (image.isEmpty()) return std::nullopt;
  return "TESTIMG " + std::to_string(image.width) + " " + std::to_string(image.height) + "\n" +
         std::string(image.rgba.begin(), image.rgba.end());
}

BitmapImage pictureWithSquare(int width, int height, uint32_t background, uint32_t square, int x,
                              int y, int side) {
  BitmapImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  for (int py = 0; py < height; ++py) {
    for (int px = 0; px < width; ++px) {
      const bool inside = px >= x && px < x + side && py >= y && py < y + side;
      // A square reaching past the picture is simply cut off, as the loops visit just the
      // picture's own pixels.
      const uint32_t colour = inside ? square : background;
      uint8_t* out = &image.rgba[(size_t(py) * size_t(width) + size_t(px)) * 4];
      out[0] = uint8_t(colour >> 16);
      out[1] = uint8_t(colour >> 8);
      out[2] = uint8_t(colour);
      out[3] = 255;
    }
  }
  return image;
}

}  // namespace quillory::testing
