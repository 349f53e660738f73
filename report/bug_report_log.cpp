/*
 * Words the log lines of a report upload; the id in the success line passes through escapedForLog,
 * which walks the text byte by byte and leaves UTF-8 outside the control ranges as it is.
 */
#include "report/bug_report_log.h"

namespace quillory::BugReportLog {

namespace {

void appendHexEscape(unsigned char byte, std::string& out) {
  constexpr char digits[] = "0123456789ABCDEF";
  out += "\\x";
  // High half first: 0x1B gives 1 and 11, so "\x1B".
  out += digits[byte >> 4];
  out += digits[byte & 0x0F];
}

}  // namespace

std::string sendStarted(std::size_t archiveBytes) {
  return "bug report send started bytes=" + std::to_string(archiveBytes);
}

std::string sendOk(std::string_view reportId) {
  return "bug report send ok id=" + escapedForLog(reportId);
}

std::string escapedForLog(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Unsigned, because where char is signed the bytes from 0x80 up would be negative and pass the
    // test for less than 0x20.
    const auto byte = static_cast<unsigned char>(text[i]);
    // Zero stands for no next byte, so a final 0xC2 falls outside the C1 range and is copied.
    const auto next = i + 1 < text.size() ? static_cast<unsigned char>(text[i + 1]) : 0;
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte < 0x20 || byte == 0x7F) {
      appendHexEscape(byte, out);
    } else if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {
      // U+0080 to U+009F (C1 controls; U+0085 ends a line for some readers) in UTF-8.
      appendHexEscape(byte, out);
      appendHexEscape(next, out);
      // The second byte is already written, so it is skipped: C2 85 becomes "\xC2\x85", while C2
      // A9 is copied unchanged.
      ++i;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}

}  // namespace quillory::BugReportLog
