#pragma once

#include <cstdio>
#include <string>

namespace quillory::testing {

// A number in its shortest "%g" form ("0.8", "15"), for the short texts fakes record.
inline std::string shortNumber(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

}  // namespace quillory::testing
