#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "core/diagnostics/diagnostic_log_writer.h"
#include "core/diagnostics/log_rate_limiter.h"
#include "core/support/date.h"

namespace quillory {

// The one step every diagnostic line goes through: the rate limiter, then this run's log file.
// Used on the main thread; the writer underneath has its own lock.
class Diagnostics {
 public:
  // Sweeps old logs in logs/Quillory and opens this run's file there. Without a file every line
  // is dropped after the rate limit, and fileURL names the folder.
  // `now` gives the wall time of lines and of the sweep; `monotonicSeconds` times the repeats.
  Diagnostics(const std::filesystem::path& logs, std::function<Date()> now,
              std::function<double()> monotonicSeconds, TimeZone timeZone = TimeZone::current());

  void log(std::string_view message);
  // Straight to the file, past the rate limiter: lines that must all be kept.
  void logUnthrottled(std::string_view message);

  const std::filesystem::path& fileURL() const { return fileURL_; }
  const DiagnosticLogWriter* writer() const { return writer_.get(); }
  const LogRateLimiter& repeats() const { return repeats_; }

 private:
  std::function<Date()> now_;
  std::function<double()> monotonicSeconds_;
  LogRateLimiter repeats_{1.0};
  std::unique_ptr<DiagnosticLogWriter> writer_;
  std::filesystem::path fileURL_;
};

}  // namespace quillory
