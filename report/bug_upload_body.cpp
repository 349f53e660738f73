/*
 * Builds the multipart request body and the header value that goes with it. One boundary from
 * makeBoundary has to be given to both contentType and body, or the receiver can't find the parts.
 * body appends text fields, archive and screenshots to a single string through appendPart, then
 * closes it.
 */
#include "report/bug_upload_body.h"

#include <initializer_list>

#include "core/support/uuid.h"
#include "report/screenshot_check.h"

namespace quillory::BugUpload {

namespace {

constexpr std::string_view crlf = "\r\n";

// One part: the boundary line, the header lines, an empty line, the bytes and CRLF.
void appendPart(std::string_view boundary, std::initializer_list<std::string_view> headers,
                std::string_view bytes, std::string& body) {
  body += "--";
  body += boundary;
  body += crlf;
  for (std::string_view header : headers) {
    body += header;
    body += crlf;
  }
  // The empty line ends the headers; what follows is content.
  body += crlf;
  body += bytes;
  // This CRLF belongs to the next boundary line and not to the content, so binary data such as the
  // archive arrives at its exact length.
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
  const std::string disposition =
      "Content-Disposition: form-data; name=\"" + std::string(name) + "\"";
  appendPart(boundary, {disposition}, value, body);
}

std::string body(std::string_view boundary, std::string_view archive, const BugReport& report,
                 const std::vector<std::string>& screenshots) {
  std::string out;
  const auto& machine = report.machine;
  // The values are owned strings because reportText() returns a temporary that a view would
  // outlive. The input device, the permissions and the log flag have no field of their own and
  // travel only inside "report".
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
  // An empty text still gets its part, with nothing between the empty line and the CRLF.
  for (const auto& [name, value] : fields) appendField(name, value, boundary, out);
  appendPart(boundary,
             {R"(Content-Disposition: form-data; name="archive"; filename="report.zip")",
              "Content-Type: application/zip"},
             archive, out);
  for (const auto& image : screenshots) {
    // An image whose kind isn't recognised is still sent, labelled as PNG.
    const ScreenshotKind kind = ScreenshotCheck::kind(image).value_or(ScreenshotKind::png);
    const std::string disposition =
        R"(Content-Disposition: form-data; name="image"; filename="screenshot.)" +
        std::string(ScreenshotKinds::fileExtension(kind)) + "\"";
    const std::string type = "Content-Type: " + std::string(ScreenshotKinds::mimeType(kind));
    appendPart(boundary, {disposition, type}, image, out);
  }
  // The two extra dashes mark the end: boundary "B" closes with "--B--".
  out += "--";
  out += boundary;
  out += "--";
  out += crlf;
  return out;
}

}  // namespace quillory::BugUpload
