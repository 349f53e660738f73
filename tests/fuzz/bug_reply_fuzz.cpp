// The report service's reply is the one piece of outside input the upload reads, and its id
// goes into the diagnostic log. Input: two bytes of HTTP status, then the reply body.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "report/bug_reply.h"
#include "report/bug_report_log.h"

namespace {

// No byte that ends or garbles a log line survives the escape: C0 controls, DEL, and the
// C1 controls' UTF-8 sequences (C2 80 to C2 9F).
bool safeForOneLine(std::string_view line) {
  for (size_t i = 0; i < line.size(); ++i) {
    const auto byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x20 || byte == 0x7F) return false;
    if (byte == 0xC2 && i + 1 < line.size()) {
      const auto next = static_cast<unsigned char>(line[i + 1]);
      if (next >= 0x80 && next <= 0x9F) return false;
    }
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int status = data[0] | (data[1] << 8);
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);

  const auto id = quillory::BugUpload::checkResponse(status, body);
  if (id) {
    const auto reply = quillory::BugUpload::decodeReply(body);
    if (status < 200 || status > 299 || id->empty()) __builtin_trap();
    if (!reply || !reply->ok || reply->id != id) __builtin_trap();
    if (!safeForOneLine(quillory::BugReportLog::sendOk(*id))) __builtin_trap();
  }
  if (!safeForOneLine(quillory::BugReportLog::escapedForLog(body))) __builtin_trap();
  return 0;
}
