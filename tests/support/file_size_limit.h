#pragma once

#include <sys/resource.h>

namespace quillory::testing {

// Files may grow to `bytes` only while this lives; a write across the limit stops part way
// (EFBIG), for root too. SIGXFSZ is ignored meanwhile, so the write fails instead of the test.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes);
  ~FileSizeLimit();
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*previous_)(int) = nullptr;
};

}  // namespace quillory::testing
