#pragma once

#include <QString>
#include <string_view>

namespace quillory {

// A UTF-8 text of the models as Qt shows it.
inline QString qtText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace quillory
