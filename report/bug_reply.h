#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory::BugUpload {

// The report service's answer: {"ok": bool, "id": text, "reason": text}; other keys are ignored.
struct Reply {
  bool ok = false;
  std::optional<std::string> id;
  std::optional<std::string> reason;  // read, never used

  bool operator==(const Reply&) const = default;
};

// The reply decoded strictly: a JSON object whose "ok" is a boolean and whose "id" and "reason",
// when present and not null, are texts. Anything else gives none.
std::optional<Reply> decodeReply(std::string_view bytes);

// The report id of an HTTP answer: a 2xx status, a reply that decodes, ok true and a non-empty
// id. None for every other answer (the bad-server-response failure).
std::optional<std::string> checkResponse(int httpStatus, std::string_view bytes);

}  // namespace quillory::BugUpload
