/*
 * Checks how a server's reply to a bug report becomes an id or nothing, and how text is made fit
 * for a log line. A table drives one parameterised test through BugUpload::checkResponse, which
 * looks at the status first and last at the fields of the JSON body. An accepted id may still hold
 * control characters, so the log functions tested at the end have to escape it.
 */
#include "report/bug_reply.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "report/bug_report_log.h"

namespace quillory {
namespace {

struct ReplyCase {
  const char* name;
  int status;
  std::string body;
  // No value means the reply is rejected, whatever the cause.
  std::optional<std::string> id;
};

// Rows are named by their name alone in test output.
void PrintTo(const ReplyCase& row, std::ostream* os) {
  *os << row.name;
}

class BugReplyCheck : public ::testing::TestWithParam<ReplyCase> {};

TEST_P(BugReplyCheck, GivesTheIdOnlyForAGoodAnswer) {
  const auto& c = GetParam();
  EXPECT_EQ(BugUpload::checkResponse(c.status, c.body), c.id);
}

// A reply counts only with a status from 200 to 299, a body that is one whole JSON object, ok as
// the JSON value true and id as a non-empty string. Reason may be absent or null, but a number
// there rejects the reply, and unknown fields are ignored. In the last row the JSON escape becomes
// a real line feed in the id, which is still accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, BugReplyCheck,
    ::testing::Values(
        ReplyCase{"Created", 201, R"({"ok":true,"id":"R-1"})", "R-1"},
        ReplyCase{"OkWithReasonAndMore", 200,
                  R"({"ok":true,"id":"abc","reason":"fine","queue":3,"extra":{"a":[1]}})", "abc"},
        ReplyCase{"NullReasonIsNoReason", 200, R"({"ok":true,"id":"a","reason":null})", "a"},
        ReplyCase{"LastSuccessStatus", 299, R"({"ok":true,"id":"x"})", "x"},
        ReplyCase{"ServerError", 500, R"({"ok":true,"id":"R-1"})", std::nullopt},
        ReplyCase{"NotFound", 404, R"({"ok":true,"id":"R-1"})", std::nullopt},
        ReplyCase{"Redirect", 302, R"({"ok":true,"id":"R-1"})", std::nullopt},
        ReplyCase{"Informational", 199, R"({"ok":true,"id":"R-1"})", std::nullopt},
        ReplyCase{"NoId", 200, R"({"ok":true})", std::nullopt},
        ReplyCase{"NullId", 200, R"({"ok":true,"id":null})", std::nullopt},
        ReplyCase{"EmptyId", 200, R"({"ok":true,"id":""})", std::nullopt},
        ReplyCase{"NotOk", 200, R"({"ok":false,"id":"R-1","reason":"quota"})", std::nullopt},
        ReplyCase{"OkAsNumber", 200, R"({"ok":1,"id":"R-1"})", std::nullopt},
        ReplyCase{"OkAsText", 200, R"({"ok":"true","id":"R-1"})", std::nullopt},
        ReplyCase{"NoOk", 200, R"({"id":"R-1"})", std::nullopt},
        ReplyCase{"IdAsNumber", 200, R"({"ok":true,"id":7})", std::nullopt},
        ReplyCase{"ReasonAsNumber", 200, R"({"ok":true,"id":"a","reason":5})", std::nullopt},
        ReplyCase{"NotJson", 200, "<html>Bad gateway</html>", std::nullopt},
        ReplyCase{"CutShort", 200, R"({"ok":true,"id":"R-)", std::nullopt},
        ReplyCase{"TrailingGarbage", 200, R"({"ok":true,"id":"R-1"} x)", std::nullopt},
        ReplyCase{"Array", 200, R"([{"ok":true,"id":"R-1"}])", std::nullopt},
        ReplyCase{"Empty", 200, "", std::nullopt},
        ReplyCase{"InvalidUtf8", 200, "{\"ok\":true,\"id\":\"\xFF\"}", std::nullopt},
        ReplyCase{"IdWithALineFeed", 200, R"({"ok":true,"id":"R-1\nforged"})", "R-1\nforged"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(BugReportLog, ServerTextCannotBreakOrForgeALine) {
  EXPECT_EQ(BugReportLog::sendOk("R-1"), "bug report send ok id=R-1");
  EXPECT_EQ(BugReportLog::sendOk("R-1\n[2026-01-01 00:00:00] fake"),
            "bug report send ok id=R-1\\n[2026-01-01 00:00:00] fake");
  // The explicit length of 12 carries the zero byte and the d after it; built from the bare
  // literal, the string would end before them.
  EXPECT_EQ(BugReportLog::escapedForLog(std::string("a\rb\tc\x1B[0m\x7F\0d", 12)),
            "a\\rb\\tc\\x1B[0m\\x7F\\x00d");
  // U+0085 is a control character of two UTF-8 bytes, C2 85, and each is written in hex, while the
  // printable é passes unchanged. A backslash is doubled, so a typed \n cannot be mistaken for an
  // escaped line feed.
  EXPECT_EQ(BugReportLog::escapedForLog("C1\u0085end \u00E9 \\n"), "C1\\xC2\\x85end \u00E9 \\\\n");
  EXPECT_EQ(BugReportLog::sendStarted(218), "bug report send started bytes=218");
  EXPECT_EQ(BugReportLog::sendFailed, "bug report send failed");
}

}  // namespace
}  // namespace quillory
