#pragma once

#include <QColor>
#include <QImage>
#include <string>
#include <vector>

namespace quillory::testing {

// Pictures made at test time, in every kind a screenshot may come in.

// A smooth gradient (compresses well, like a screen), or noise (does not compress at all).
QImage gradientImage(int width, int height);
QImage noiseImage(int width, int height, unsigned seed = 1);

std::string pngBytes(const QImage& image);
std::string jpegBytes(const QImage& image, int quality = 90);
// A GIF with one frame per colour, each frame filling the whole picture.
std::string gifBytes(int width, int height, const std::vector<QColor>& frames);
// HEIC through libheif's HEVC encoder.
std::string heicBytes(const QImage& image);
// A valid PNG header that claims a picture of the given size, followed by no real pixels.
std::string pngHeaderClaiming(unsigned width, unsigned height);

QImage decoded(const std::string& bytes);

}  // namespace quillory::testing
