/*
 * Checks the Qt image codec between encoded bytes and plain RGBA pictures. A generated picture
 * goes through encodePNG and decode and must return unchanged, a JPEG and a GIF cover formats that
 * are only read, and the last test lists input that must give no result. The helpers build a tiny
 * PNG by hand, with a valid checksum, so that a huge claimed size needs no huge file. No test
 * creates a Qt application object.
 */
#include "platform/qt/qt_image_codec.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <array>
#include <cstdint>
#include <string>

namespace quillory {
namespace {

// Neighbouring pixels differ, so swapped channels, shifted rows or lost alpha break the
// comparison. At the 37 by 21 used below, red peaks at 36 * 7 = 252 and still fits its byte.
BitmapImage gradientPicture(int width, int height) {
  BitmapImage image{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4)};
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &image.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4];
      p[0] = uint8_t(x * 7);
      p[1] = uint8_t(y * 5);
      p[2] = uint8_t(x + y);
      // Every third column is half transparent. Going through premultiplied colour would show
      // there: at x = 3 red is 21, which scales to about 10.5, and either 10 or 11 scales back to
      // about 20 or 22.
      p[3] = uint8_t(x % 3 == 0 ? 128 : 255);
    }
  }
  return image;
}

// The checksum PNG puts after each chunk, computed bit by bit. The register starts as all ones and
// is inverted at the end; leaving out either step gives a value a decoder rejects.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : bytes) {
    crc ^= c;
    // 0u - 1u wraps to all ones and 0u - 0u stays zero, so the constant is mixed in only when the
    // low bit is set.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

std::string bigEndian(uint32_t value) {
  return {char(value >> 24), char(value >> 16), char(value >> 8), char(value)};
}

// A PNG that is only a signature and a header claiming the given size.
std::string pngHeaderOnly(uint32_t width, uint32_t height) {
  const std::string body = "IHDR" + bigEndian(width) + bigEndian(height) + std::string{8, 6, 0, 0, 0};
  // The length counts the data alone, 4 + 4 + 5 = 13 bytes, while the checksum also covers the
  // four letters of the chunk type.
  return std::string("\x89PNG\r\n\x1a\n", 8) + bigEndian(13) + body + bigEndian(crc32(body));
}

TEST(QtImageCodec, PngRoundTripKeepsEveryPixelAndItsAlpha) {
  QtImageCodec codec;
  const BitmapImage picture = gradientPicture(37, 21);  // odd width: rows are not padded
  const auto png = codec.encodePNG(picture);
  ASSERT_TRUE(png);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_EQ(codec.decode(*png), picture);
}

TEST(QtImageCodec, ReadsJpegAndGifWithoutAnApplicationObject) {
  QtImageCodec codec;
  QImage red(16, 8, QImage::Format_RGB32);
  red.fill(QColor(255, 0, 0));
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  ASSERT_TRUE(red.save(&buffer, "jpg"));
  const auto fromJpeg = codec.decode(std::string(jpeg.constData(), size_t(jpeg.size())));
  ASSERT_TRUE(fromJpeg);
  EXPECT_EQ(fromJpeg->width, 16);
  EXPECT_EQ(fromJpeg->height, 8);
  // JPEG is lossy, so pure red is only expected to come back nearly pure.
  EXPECT_GT(fromJpeg->rgba[0], 240);
  EXPECT_LT(fromJpeg->rgba[1], 16);

  // One red pixel.
  const unsigned char gif[] = {0x47, 0x49, 0x46, 0x38, 0x39, 0x61, 0x01, 0x00, 0x01, 0x00, 0x80,
                               0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00, 0x21, 0xF9, 0x04,
                               0x00, 0x00, 0x00, 0x00, 0x00, 0x2C, 0x00, 0x00, 0x00, 0x00, 0x01,
                               0x00, 0x01, 0x00, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00, 0x3B};
  // The data contains zero bytes, so the length is passed explicitly; a string built from the
  // pointer alone would end at the first one.
  const auto fromGif = codec.decode(std::string(reinterpret_cast<const char*>(gif), sizeof gif));
  ASSERT_TRUE(fromGif);
  EXPECT_EQ(*fromGif, (BitmapImage{1, 1, {255, 0, 0, 255}}));
}

TEST(QtImageCodec, RefusesWhatIsNoImageOrTooLarge) {
  QtImageCodec codec;
  const std::string png = *codec.encodePNG(gradientPicture(20, 20));
  EXPECT_FALSE(codec.decode(""));
  EXPECT_FALSE(codec.decode("not an image at all"));
  // The signature and header survive the cut but the pixel data stops early; a partly filled
  // picture must not be returned.
  EXPECT_FALSE(codec.decode(png.substr(0, png.size() / 2)));
  // The claimed size alone decides: nothing is allocated for it.
  EXPECT_FALSE(codec.decode(pngHeaderOnly(100000, 100000)));
  // At four bytes a pixel this claims 256 MiB, against about 37 GiB for the size above.
  EXPECT_FALSE(codec.decode(pngHeaderOnly(8192, 8192)));
  EXPECT_FALSE(codec.encodePNG(BitmapImage{}));
  // A 4 by 4 picture needs 64 bytes and has 3, so the encoder has to compare the buffer with the
  // dimensions before reading pixels.
  EXPECT_FALSE(codec.encodePNG(BitmapImage{4, 4, std::vector<uint8_t>(3)}));
}

}  // namespace
}  // namespace quillory
