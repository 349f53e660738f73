#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "report/bug_report.h"

namespace quillory {

// What one upload sends: fixed when Send is pressed, so later edits never reach it.
struct UploadRequest {
  std::string archive;
  BugReport report;
  std::vector<std::string> screenshots;  // prepared bytes, in the order of attaching
};

// Why an upload failed. The window treats every failure alike; the kind is for tests.
enum class UploadFailure {
  none,
  insecureEndpoint,   // the report endpoint is not an https address with a host
  transport,          // no connection, refused, timed out, bad certificate, unsafe redirect
  badServerResponse,  // an answer that is not a 2xx with {"ok": true, "id": "..."}
};

struct UploadOutcome {
  std::optional<std::string> reportId;  // set (and not empty) exactly when the upload worked
  UploadFailure failure = UploadFailure::none;

  bool operator==(const UploadOutcome&) const = default;
};

// Sends one report to the report service.
class ReportUploader {
 public:
  using Completion = std::function<void(const UploadOutcome&)>;
  virtual ~ReportUploader() = default;
  // Starts the upload and returns; `done` runs once, later, on the calling (main) thread. It
  // never runs after the uploader is gone.
  virtual void send(UploadRequest request, Completion done) = 0;
};

}  // namespace quillory
