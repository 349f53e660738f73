#include "report/log_size_text.h"

#include <charconv>
#include <system_error>

namespace quillory {

namespace {

// One decimal, rounded as printf rounds; std::to_chars ignores the C locale, which the
// application sets from the environment.
std::string oneDecimal(double value) {
  char text[64];
  const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 1);
  return std::string(text, result.ptr);
}

}  // namespace

std::string logSizeText(std::uint64_t bytes) {
  if (bytes <= 1023) return std::to_string(bytes) + " bytes";
  if (bytes <= 1'048'575) return oneDecimal(static_cast<double>(bytes) / 1024.0) + " KB";
  return oneDecimal(static_cast<double>(bytes) / 1'048'576.0) + " MB";
}

std::string logSizeText(const std::filesystem::path& file) {
  std::error_code error;
  const std::uintmax_t size = std::filesystem::file_size(file, error);
  if (error) return "Log file not found";
  return logSizeText(static_cast<std::uint64_t>(size));
}

}  // namespace quillory
