#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillory {

// The image kinds a report accepts, told apart by their first bytes.
enum class ScreenshotKind { png, jpeg, gif, heic };

std::string_view toText(ScreenshotKind kind);
std::optional<ScreenshotKind> screenshotKindFromText(std::string_view text);

namespace ScreenshotKinds {
std::string_view mimeType(ScreenshotKind kind);
std::string_view fileExtension(ScreenshotKind kind);
}  // namespace ScreenshotKinds

// A picture's size in pixels.
struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// How a prepared screenshot is written again: photos stay lossy, the rest lossless.
enum class ScreenshotEncoding { jpeg, png };

// The rules for screenshots, free of any image library.
namespace ScreenshotCheck {

inline constexpr std::size_t maxCount = 3;
inline constexpr std::size_t maxBytes = 5'242'880;
// Only this many first bytes decide the kind.
inline constexpr std::size_t kindBytes = 32;
// A decoded picture larger than this is refused before its pixels are allocated: room for an
// 8K screen (7680 by 4320) and more, but not for a small file that unpacks to gigabytes.
inline constexpr long long maxDecodedPixels = 8192LL * 8192LL;

// Longer-side limits tried in order, and the JPEG qualities tried at each of them.
inline constexpr std::array<int, 4> longSideLimits{2000, 1600, 1200, 800};
inline constexpr std::array<double, 3> jpegQualities{0.82, 0.65, 0.5};
// The quality a PNG is asked for (the encoder's lossless default).
inline constexpr double pngQuality = 1.0;

std::optional<ScreenshotKind> kind(std::string_view bytes);
// None when the bytes are over maxBytes, else kind().
std::optional<ScreenshotKind> acceptedKind(std::string_view bytes);

ScreenshotEncoding encodingFor(ScreenshotKind source);

// The size a picture is redrawn to so that its longer side is at most `maxLongSide`; a picture
// that already fits (or has no pixels) keeps its size: pictures are never enlarged.
PixelSize downscaledSize(PixelSize size, int maxLongSide);

// Encodes a picture of `size` at one longer-side limit and quality; none when encoding fails.
using Encoder = std::function<std::optional<std::string>(int maxLongSide, double quality)>;

// Walks the limits (and, for JPEG, the qualities at each) and gives the first encoding of at
// most maxBytes, or none. A limit that would give the same size as the one before is skipped:
// it would encode the same pixels again.
std::optional<std::string> firstFittingEncoding(PixelSize size, ScreenshotEncoding encoding,
                                                const Encoder& encode);

// "screenshot-" number "." extension.
std::string fileName(int number, ScreenshotKind kind);
// The number of a name made by fileName(), or none.
std::optional<int> numberInFileName(std::string_view name);
// The number for a new shot: one more than the highest in use, so that a shot added after a
// removal never takes the name of one still attached (unzipping would lose one of the two).
int nextNumber(const std::vector<std::string>& fileNamesInUse);

}  // namespace ScreenshotCheck

}  // namespace quillory
