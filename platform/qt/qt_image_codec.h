#pragma once

#include "identification/image_codec.h"

namespace quillory {

// Image files through Qt's image readers (PNG, JPEG, GIF and the other formats installed) and
// its PNG writer. Needs no application object. The size is read from the file's header before
// anything is decoded, so a file that claims a huge picture costs nothing.
class QtImageCodec final : public ImageCodec {
 public:
  std::optional<BitmapImage> decode(std::string_view bytes) override;
  std::optional<std::string> encodePNG(const BitmapImage& image) override;
};

}  // namespace quillory
