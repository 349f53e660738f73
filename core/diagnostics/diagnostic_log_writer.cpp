#include "core/diagnostics/diagnostic_log_writer.h"

#include <unistd.h>

#include <string>

#include "core/diagnostics/diagnostic_paths.h"
#include "core/diagnostics/diagnostic_retention.h"
#include "core/support/durable_file.h"
#include "core/transcript/transcript_paths.h"

namespace quillory {

DiagnosticLogWriter::DiagnosticLogWriter(const std::filesystem::path& directory, Date now,
                                         TimeZone timeZone)
    : timeZone_(std::move(timeZone)) {
  DurableFile::createFolders(directory);
  fileURL_ = directory / DiagnosticPaths::fileName(now, timeZone_);
  if (!DurableFile::exists(fileURL_)) DurableFile::createNew(fileURL_, "");
  handle_ = DurableFile::openForAppend(fileURL_);
}

DiagnosticLogWriter::~DiagnosticLogWriter() {
  ::close(handle_);
}

void DiagnosticLogWriter::write(std::string_view message, Date at) noexcept {
  try {
    const std::string stamp = TranscriptPaths::timestamp(at, timeZone_);
    const std::string line = stamp + " " + std::string(message) + "\n";
    std::lock_guard<std::mutex> guard(lock_);
    if (capped_) return;
    const off_t size = ::lseek(handle_, 0, SEEK_END);
    std::string_view bytes = line;
    std::string notice;
    // The cap applies only to a file that already holds something, so one huge first line is
    // still kept.
    if (size > 0 && static_cast<int64_t>(size) + static_cast<int64_t>(line.size()) >
                        DiagnosticRetention::maxFileBytes) {
      notice = stamp + " " + std::string(DiagnosticRetention::capMessage) + "\n";
      bytes = notice;
      capped_ = true;
    }
    DurableFile::appendToDescriptor(handle_, bytes, size);
  } catch (...) {
    // Out of memory while building the line: the line is lost, the caller goes on.
  }
}

}  // namespace quillory
