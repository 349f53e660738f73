/*
 * Decides what a screenshot is, how far it must shrink and what it is called, working on bytes,
 * sizes and names alone. kind() reads the signature, encodingFor() picks the output format from
 * it, and firstFittingEncoding() walks sizes and qualities through a callback that does the real
 * encoding. The naming functions form a round trip: nextNumber() reads back the numbers that
 * fileName() wrote. Nothing here keeps state between calls.
 */
#include "report/screenshot_check.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quillory {

std::string_view toText(ScreenshotKind kind) {
  switch (kind) {
    case ScreenshotKind::png: return "png";
    case ScreenshotKind::jpeg: return "jpeg";
    case ScreenshotKind::gif: return "gif";
    case ScreenshotKind::heic: return "heic";
  }
  return "png";
}

// Searches through toText(), so the two directions cannot disagree; the match is exact and
// case-sensitive.
std::optional<ScreenshotKind> screenshotKindFromText(std::string_view text) {
  for (ScreenshotKind kind :
       {ScreenshotKind::png, ScreenshotKind::jpeg, ScreenshotKind::gif, ScreenshotKind::heic}) {
    if (toText(kind) == text) return kind;
  }
  return std::nullopt;
}

namespace ScreenshotKinds {

std::string_view mimeType(ScreenshotKind kind) {
  switch (kind) {
    case ScreenshotKind::png: return "image/png";
    case ScreenshotKind::jpeg: return "image/jpeg";
    case ScreenshotKind::gif: return "image/gif";
    case ScreenshotKind::heic: return "image/heic";
  }
  return "image/png";
}

std::string_view fileExtension(ScreenshotKind kind) {
  switch (kind) {
    case ScreenshotKind::png: return "png";
    case ScreenshotKind::jpeg: return "jpg";
    case ScreenshotKind::gif: return "gif";
    case ScreenshotKind::heic: return "heic";
  }
  return "png";
}

}  // namespace ScreenshotKinds

namespace ScreenshotCheck {

namespace {

// The length is given outright, so the view does not depend on a search for the terminating zero.
constexpr std::string_view pngSignature{"\x89PNG\r\n\x1A\n", 8};
constexpr std::string_view jpegSignature{"\xFF\xD8\xFF", 3};
constexpr std::array<std::string_view, 7> heicBrands{"heic", "heix", "hevc", "heim",
                                                     "heis", "mif1", "msf1"};
constexpr std::string_view fileNamePrefix = "screenshot-";

}  // namespace

std::optional<ScreenshotKind> kind(std::string_view bytes) {
  const std::string_view head = bytes.substr(0, std::min(bytes.size(), kindBytes));
  if (head.starts_with(pngSignature)) return ScreenshotKind::png;
  if (head.starts_with(jpegSignature)) return ScreenshotKind::jpeg;
  if (head.starts_with("GIF87a") || head.starts_with("GIF89a")) return ScreenshotKind::gif;
  // An ISO media file starts with a 4-byte box size, then "ftyp", then the 4-byte major brand, so
  // 12 bytes are needed before the brand can be read. Compatible brands further on are not looked
  // at.
  if (head.size() >= 12 && head.substr(4, 4) == "ftyp") {
    // Bytes outside ASCII can never equal one of the ASCII brands.
    const std::string_view brand = head.substr(8, 4);
    if (std::find(heicBrands.begin(), heicBrands.end(), brand) != heicBrands.end()) {
      return ScreenshotKind::heic;
    }
  }
  return std::nullopt;
}

std::optional<ScreenshotKind> acceptedKind(std::string_view bytes) {
  if (bytes.size() > maxBytes) return std::nullopt;
  return kind(bytes);
}

ScreenshotEncoding encodingFor(ScreenshotKind source) {
  switch (source) {
    case ScreenshotKind::jpeg:
    case ScreenshotKind::heic: return ScreenshotEncoding::jpeg;
    case ScreenshotKind::png:
    case ScreenshotKind::gif: return ScreenshotEncoding::png;
  }
  return ScreenshotEncoding::png;
}

PixelSize downscaledSize(PixelSize size, int maxLongSide) {
  const int longer = std::max(size.width, size.height);
  if (longer <= maxLongSide || longer == 0) return size;
  // Both sides share one ratio, which keeps the shape: 3840 by 2160 at a limit of 2000 gives about
  // 0.5208, hence 2000 by 1125.
  const double ratio = static_cast<double>(maxLongSide) / static_cast<double>(longer);
  auto side = [ratio](int pixels) {
    // std::round takes halves away from zero.
    const auto scaled = static_cast<int>(std::round(static_cast<double>(pixels) * ratio));
    // A very thin picture would otherwise lose a side: 10000 by 2 at 2000 scales the 2 to 0.4,
    // which rounds to 0.
    return std::max(scaled, 1);
  };
  return PixelSize{side(size.width), side(size.height)};
}

std::optional<std::string> firstFittingEncoding(PixelSize size, ScreenshotEncoding encoding,
                                                const Encoder& encode) {
  std::optional<PixelSize> previous;
  for (int limit : longSideLimits) {
    const PixelSize target = downscaledSize(size, limit);
    // For 1500 by 1000 the limits 2000 and 1600 both leave the size alone, so the second is
    // skipped and 1200 comes next, giving 1200 by 800.
    if (previous == target) continue;
    previous = target;
    if (encoding == ScreenshotEncoding::jpeg) {
      for (double quality : jpegQualities) {
        auto bytes = encode(limit, quality);
        // A failed encoding is treated like one that is too big: the walk goes on to the next
        // quality or limit.
        if (bytes && bytes->size() <= maxBytes) return bytes;
      }
    } else {
      auto bytes = encode(limit, pngQuality);
      if (bytes && bytes->size() <= maxBytes) return bytes;
    }
  }
  return std::nullopt;
}

std::string fileName(int number, ScreenshotKind kind) {
  return std::string(fileNamePrefix) + std::to_string(number) + "." +
         std::string(ScreenshotKinds::fileExtension(kind));
}

std::optional<int> numberInFileName(std::string_view name) {
  if (!name.starts_with(fileNamePrefix)) return std::nullopt;
  name.remove_prefix(fileNamePrefix.size());
  int number = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
  // Digits must be followed by a dot: "screenshot-12.png" gives 12, while "screenshot-12" and
  // "screenshot-.png" give none. A number too large for int is reported through `error` and gives
  // none too.
  if (error != std::errc() || end == name.data() || end == name.data() + name.size() ||
      *end != '.') {
    return std::nullopt;
  }
  return number;
}

int nextNumber(const std::vector<std::string>& fileNamesInUse) {
  // Starting at 0 makes the first shot number 1. With 1 and 3 in use the next is 4; the gap at 2
  // stays open.
  int highest = 0;
  for (const auto& name : fileNamesInUse) {
    if (auto number = numberInFileName(name)) highest = std::max(highest, *number);
  }
  return highest + 1;
}

}  // namespace ScreenshotCheck

}  // namespace quillory
