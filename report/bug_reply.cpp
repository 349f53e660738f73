#include "report/bug_reply.h"

#include <nlohmann/json.hpp>

namespace quillory::BugUpload {

namespace {

// An optional text field: missing and null are none; any other kind fails the reply.
bool readOptionalText(const nlohmann::json& object, const char* key,
                      std::optional<std::string>& out) {
  const auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::optional<Reply> decodeReply(std::string_view bytes) {
  // No exceptions: a malformed reply is an ordinary answer here.
  const nlohmann::json json = nlohmann::json::parse(bytes.begin(), bytes.end(), nullptr, false);
  if (json.is_discarded() || !json.is_object()) return std::nullopt;
  const auto ok = json.find("ok");
  if (ok == json.end() || !ok->is_boolean()) return std::nullopt;
  Reply reply;
  reply.ok = ok->get<bool>();
  if (!readOptionalText(json, "id", reply.id)) return std::nullopt;
  if (!readOptionalText(json, "reason", reply.reason)) return std::nullopt;
  return reply;
}

std::optional<std::string> checkResponse(int httpStatus, std::string_view bytes) {
  if (httpStatus < 200 || httpStatus > 299) return std::nullopt;
  const auto reply = decodeReply(bytes);
  if (!reply || !reply->ok || !reply->id || reply->id->empty()) return std::nullopt;
  return reply->id;
}

}  // namespace quillory::BugUpload
