#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>

namespace quillory {

// A failure of a platform service, read as a domain and a code (as the capture's stop reasons
// and the permission check expect); what() is the description.
class PlatformError : public std::runtime_error {
 public:
  PlatformError(std::string domain, int64_t code, const std::string& description)
      : std::runtime_error(description), domain_(std::move(domain)), code_(code) {}

  const std::string& domain() const { return domain_; }
  int64_t code() const { return code_; }
  std::string description() const { return what(); }

 private:
  std::string domain_;
  int64_t code_;
};

}  // namespace quillory
