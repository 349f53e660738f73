#include "core/diagnostics/diagnostics.h"

#include "core/diagnostics/diagnostic_paths.h"
#include "core/diagnostics/diagnostic_retention.h"
#include "core/support/durable_file.h"

namespace quillory {

Diagnostics::Diagnostics(const std::filesystem::path& logs, std::function<Date()> now,
                         std::function<double()> monotonicSeconds, TimeZone timeZone)
    : now_(std::move(now)), monotonicSeconds_(std::move(monotonicSeconds)) {
  const std::filesystem::path folder = DiagnosticPaths::directory(logs);
  const Date start = now_();
  DiagnosticRetention::apply(folder, start);
  try {
    writer_ = std::make_unique<DiagnosticLogWriter>(folder, start, std::move(timeZone));
    fileURL_ = writer_->fileURL();
  } catch (const FileError&) {
    // The run goes on without a log; showing the log then opens the folder.
    fileURL_ = folder;
  }
}

void Diagnostics::log(std::string_view message) {
  // The limiter keeps its record even when no file is open.
  if (!repeats_.shouldLog(message, monotonicSeconds_())) return;
  logUnthrottled(message);
}

void Diagnostics::logUnthrottled(std::string_view message) {
  if (writer_) writer_->write(message, now_());
}

}  // namespace quillory
