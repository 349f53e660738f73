#pragma once

#include <filesystem>
#include <mutex>
#include <string_view>

#include "core/support/date.h"

namespace quillory {

// Appends timestamped lines to this run's diagnostic log, each forced to storage before write
// returns. Safe from any thread: one lock makes each line's cap test, write and sync one step.
// Once a line would take the file past 10 MB, a notice is written instead and nothing more.
class DiagnosticLogWriter {
 public:
  // Creates the folder and the file (or appends to this minute's file); throws FileError.
  DiagnosticLogWriter(const std::filesystem::path& directory, Date now, TimeZone timeZone);
  ~DiagnosticLogWriter();
  DiagnosticLogWriter(const DiagnosticLogWriter&) = delete;
  DiagnosticLogWriter& operator=(const DiagnosticLogWriter&) = delete;

  // Never fails: a line that cannot be written is lost.
  void write(std::string_view message, Date at) noexcept;

  const std::filesystem::path& fileURL() const { return fileURL_; }
  const TimeZone& timeZone() const { return timeZone_; }

 private:
  std::filesystem::path fileURL_;
  TimeZone timeZone_;
  std::mutex lock_;
  int handle_ = -1;
  bool capped_ = false;
};

}  // namespace quillory
