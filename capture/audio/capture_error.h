#pragma once

#include <stdexcept>
#include <string>

namespace quillory {

// A capture failure the user sees; what() is the sentence for the status line.
class CaptureError : public std::runtime_error {
 public:
  explicit CaptureError(const std::string& message) : std::runtime_error(message) {}
  std::string message() const { return what(); }
};

}  // namespace quillory
