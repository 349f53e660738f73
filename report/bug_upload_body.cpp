#include "report/bug_upload_body.h"

#include "core/support/uuid.h"
#include "report/screenshot_check.h"

namespace quillory::BugUpload {

namespace {

constexpr std::string_view crlf = "\r\n";

void appendBoundaryLine(std::string_view boundary, std::string& body) {
  body += "--";
  body += boundary;
  body += crlf;
}

void appendFilePart(std::string_view boundary, std::string_view disposition, std::string_view type,
                    std::string_view bytes, std::string& body) {
  appendBoundaryLine(boundary, body);
  body += disposition;
  body += crlf;
  body += "Content-Type: ";
  body += type;
  body += crlf;
  body += crlf;
  body += bytes;
  body += crlf;
}

}  // namespace

std::string makeBoundary() {
  return "Boundary-" + Uuid::random().text();
}

std::string contentType(std::string_view boundary) {
  return "multipart/form-data; boundary=" + std::string(boundary);
}

void appendField(std::string_view name, std::string_view value, std::string_view boundary,
                 std::string& body) {
  appendBoundaryLine(boundary, body);
  body += "Content-Disposition: form-data; name=\"";
  body += name;
  body += "\"";
  body += crlf;
  body += crlf;
  body += value;
  body += crlf;
}

std::string body(std::string_view boundary, std::string_view archive, const BugReport& report,
                 const std::vector<std::string>& screenshots) {
  std::string out;
  const auto& machine = report.machine;
  const std::pair<std::string_view, std::string> fields[] = {
      {"summary", report.summary},
      {"category", std::string(toText(report.category))},
      {"whatHappened", report.whatHappened},
      {"steps", report.steps},
      {"expected", report.expected},
      {"contact", report.contact},
      {"version", machine.version},
      {"build", machine.build},
      {"macOS", machine.macOS},
      {"model", machine.model},
      {"chip", machine.chip},
      {"report", report.reportText()},
  };
  for (const auto& [name, value] : fields) appendField(name, value, boundary, out);
  appendFilePart(boundary,
                 R"(Content-Disposition: form-data; name="archive"; filename="report.zip")",
                 "application/zip", archive, out);
  for (const auto& image : screenshots) {
    const ScreenshotKind kind = ScreenshotCheck::kind(image).value_or(ScreenshotKind::png);
    const std::string disposition =
        R"(Content-Disposition: form-data; name="image"; filename="screenshot.)" +
        std::string(ScreenshotKinds::fileExtension(kind)) + "\"";
    appendFilePart(boundary, disposition, ScreenshotKinds::mimeType(kind), image, out);
  }
  out += "--";
  out += boundary;
  out += "--";
  out += crlf;
  return out;
}

}  // namespace quillory::BugUpload
