#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "report/bug_report.h"

namespace quillory::BugUpload {

// "Boundary-" and a fresh random UUID in upper case; new for every request.
std::string makeBoundary();

// The header value that announces the body's boundary.
std::string contentType(std::string_view boundary);

// The multipart/form-data body, byte for byte: the report's text fields, the archive, then one
// "image" part per screenshot in order, and the closing line. Values go in unescaped.
std::string body(std::string_view boundary, std::string_view archive, const BugReport& report,
                 const std::vector<std::string>& screenshots);

// One text part: boundary line, its Content-Disposition, an empty line, the value, CRLF.
void appendField(std::string_view name, std::string_view value, std::string_view boundary,
                 std::string& body);

}  // namespace quillory::BugUpload
