/*
 * Makes encoded pictures in memory for tests, and decodes bytes back into an image. PNG and JPEG
 * go through Qt's writer and HEIC through libheif, while the GIF and the bare PNG header are put
 * together byte by byte. Encoding failures throw, so a test doesn't go on with an empty fixture.
 */
#include "tests/report/image_fixtures.h"

#include <libheif/heif.h>
#include <zlib.h>

#include <QBuffer>
#include <QByteArray>
#include <QImageWriter>
#include <algorithm>
#include <cstring>
#include <random>
#include <stdexcept>

namespace quillory::testing {

namespace {

// A negative quality keeps the writer's default. The buffer writes straight into data, so data is
// declared first and outlives it.
std::string written(const QImage& image, const char* format, int quality) {
  QByteArray data;
  QBuffer buffer(&data);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, format);
  if (quality >= 0) writer.setQuality(quality);
  if (!writer.write(image)) throw std::runtime_error("fixture encoding failed");
  return data.toStdString();
}

// PNG stores numbers with the highest byte first: 13 becomes 00 00 00 0D.
void appendBigEndian32(uint32_t value, std::string& out) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>(value >> shift));
}

// GIF stores numbers with the lowest byte first: 300 (0x012C) becomes 2C 01.
void appendLittleEndian16(unsigned value, std::string& out) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// LZW codes of a fixed 3-bit width: a clear code before every two pixels keeps the decoder's
// table from growing, so no real compression is needed.
std::string gifPixelData(size_t pixels, uint8_t colourIndex) {
  // A minimum code size of 2 leaves codes 0 to 3 for colours, so clear is 4, end is 5 and codes
  // start 3 bits wide.
  constexpr unsigned clear = 4, end = 5, width = 3;
  std::string packed;
  uint32_t bits = 0;
  unsigned count = 0;
  // Codes are packed from the lowest bit up. Codes 4, 1, 1 give 4 + 8 + 64 = 0x4C as the first
  // byte, with one bit carried into the next.
  auto put = [&](unsigned code) {
    bits |= code << count;
    count += width;
    while (count >= 8) {
      packed.push_back(static_cast<char>(bits & 0xFF));
      bits >>= 8;
      count -= 8;
    }
  };
  for (size_t i = 0; i < pixels; ++i) {
    // The first code after a clear adds no table entry and the second adds only code 6, so the
    // width stays at 3 bits.
    if (i % 2 == 0) put(clear);
    put(colourIndex);
  }
  put(end);
  if (count > 0) packed.push_back(static_cast<char>(bits & 0xFF));

  std::string out(1, '\x02');  // minimum code size
  // A block's length is a single byte, so 300 packed bytes become blocks of 255 and 45. The zero
  // length after the loop ends the data.
  for (size_t at = 0; at < packed.size(); at += 255) {
    const std::string block = packed.substr(at, 255);
    out.push_back(static_cast<char>(block.size()));
    out += block;
  }
  out.push_back('\0');
  return out;
}

}  // namespace

QImage gradientImage(int width, int height) {
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) {
      // Red runs from 0 to 255 across and green does so downwards: a width of 5 gives 0, 63, 127,
      // 191, 255. The max keeps a one-pixel side from dividing by zero.
      line[x] = qRgb(x * 255 / std::max(1, width - 1), y * 255 / std::max(1, height - 1), 128);
    }
  }
  return image;
}

QImage noiseImage(int width, int height, unsigned seed) {
  std::mt19937 random(seed);
  QImage image(width, height, QImage::Format_RGB32);
  for (int y = 0; y < height; ++y) {
    auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
    // The top byte is the alpha, kept at FF as Format_RGB32 expects. The same seed gives the same
    // picture.
    for (int x = 0; x < width; ++x) line[x] = 0xFF000000u | (random() & 0xFFFFFFu);
  }
  return image;
}

std::string pngBytes(const QImage& image) {
  return written(image, "png", -1);
}

std::string jpegBytes(const QImage& image, int quality) {
  return written(image, "jpeg", quality);
}

std::string gifBytes(int width, int height, const std::vector<QColor>& frames) {
  // Frame i is painted with colour index i, and the table below has just four entries.
  if (frames.empty() || frames.size() > 4) throw std::invalid_argument("1 to 4 frames");
  std::string out = "GIF89a";
  appendLittleEndian16(static_cast<unsigned>(width), out);
  appendLittleEndian16(static_cast<unsigned>(height), out);
  out += "\xF1";  // a global table of 4 colours
  // The explicit length matters: without it the literal would end at its first zero byte and add
  // nothing.
  out += std::string("\0\0", 2);
  for (size_t i = 0; i < 4; ++i) {
    // The header promises four colours, so unused entries are filled with black.
    const QColor colour = i < frames.size() ? frames[i] : QColor(Qt::black);
    out.push_back(static_cast<char>(colour.red()));
    out.push_back(static_cast<char>(colour.green()));
    out.push_back(static_cast<char>(colour.blue()));
  }
  for (size_t i = 0; i < frames.size(); ++i) {
    out += std::string("\x21\xF9\x04\x00\x0A\x00\x00\x00", 8);  // 0.1 s per frame
    out += "\x2C";
    appendLittleEndian16(0, out);
    appendLittleEndian16(0, out);
    appendLittleEndian16(static_cast<unsigned>(width), out);
    appendLittleEndian16(static_cast<unsigned>(height), out);
    out.push_back('\0');
    out += gifPixelData(static_cast<size_t>(width) * static_cast<size_t>(height),
                        static_cast<uint8_t>(i));
  }
  out += "\x3B";
  return out;
}

std::string heicBytes(const QImage& source) {
  const QImage image = source.convertToFormat(QImage::Format_RGB888);
  heif_context* context = heif_context_alloc();
  heif_encoder* encoder = nullptr;
  if (heif_context_get_encoder_for_format(context, heif_compression_HEVC, &encoder).code !=
      heif_error_Ok) {
    heif_context_free(context);
    throw std::runtime_error("no HEVC encoder");
  }
  heif_encoder_set_lossy_quality(encoder, 80);
  heif_image* picture = nullptr;
  heif_image_create(image.width(), image.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB,
                    &picture);
  heif_image_add_plane(picture, heif_channel_interleaved, image.width(), image.height(), 8);
  int stride = 0;
  uint8_t* plane = heif_image_get_plane(picture, heif_channel_interleaved, &stride);
  for (int y = 0; y < image.height(); ++y) {
    // Rows are copied one at a time because the two sides may pad them differently: at a width of
    // 5, a row has 15 bytes of pixels but takes 16 in the QImage.
    std::memcpy(plane + y * stride, image.constScanLine(y), static_cast<size_t>(image.width()) * 3);
  }
  const heif_error encoded = heif_context_encode_image(context, picture, encoder, nullptr, nullptr);
  std::string out;
  heif_writer writer{};
  writer.writer_api_version = 1;
  writer.write = [](heif_context*, const void* data, size_t size, void* target) {
    static_cast<std::string*>(target)->append(static_cast<const char*>(data), size);
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, "ok"};
  };
  // After a failed encode nothing is written, and the encode error is carried on to the check at
  // the end.
  const heif_error saved =
      encoded.code == heif_error_Ok ? heif_context_write(context, &writer, &out) : encoded;
  heif_image_release(picture);
  heif_encoder_release(encoder);
  heif_context_free(context);
  if (saved.code != heif_error_Ok) throw std::runtime_error(saved.message);
  return out;
}

std::string pngHeaderClaiming(unsigned width, unsigned height) {
  std::string out("\x89PNG\r\n\x1A\n", 8);
  std::string chunk = "IHDR";
  appendBigEndian32(width, chunk);
  appendBigEndian32(height, chunk);
  chunk += std::string("\x08\x06\x00\x00\x00", 5);  // 8-bit RGBA, no interlace
  // The length counts only the data, 4 + 4 + 5 = 13 bytes, while the checksum also covers the
  // chunk's name. The whole result is 45 bytes, whatever size it claims.
  appendBigEndian32(13, out);
  out += chunk;
  appendBigEndian32(
      static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), chunk.size())),
      out);
  std::string end = "IEND";
  appendBigEndian32(0, out);
  out += end;
  appendBigEndian32(
      static_cast<uint32_t>(::crc32(0, reinterpret_cast<const Bytef*>(end.data()), 4)), out);
  return out;
}

QImage decoded(const std::string& bytes) {
  QImage image;
  // Qt works out the format from the bytes themselves; bytes it can't read leave a null image.
  image.loadFromData(reinterpret_cast<const uchar*>(bytes.data()), static_cast<int>(bytes.size()));
  return image;
}

}  // namespace quillory::testing
