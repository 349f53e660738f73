#include "report/https_report_uploader.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <memory>
#include <optional>
#include <string>

#include "report/bug_upload_body.h"
#include "report/report_archive.h"
#include "tests/report/loopback_server.h"
#include "tests/report/qt_test_app.h"

namespace quillory {
namespace {

using testing::LoopbackServer;
using testing::TestCertificate;

// Made once, on first use, because each certificate costs a run of the openssl tool. Server and
// uploader must share this one for the handshake to succeed; a test that wants a mismatch makes
// another.
const TestCertificate& trustedCertificate() {
  static const TestCertificate certificate = testing::makeLoopbackCertificate();
  return certificate;
}

UploadRequest sampleRequest() {
  UploadRequest request;
  request.report.summary = "Frozen captions";
  request.report.whatHappened = "They stopped.";
  request.report.machine.version = "1.0";
  request.archive = ReportArchive::zip({{"report.txt", request.report.reportText()}});
  request.screenshots = {std::string("\x89PNG\r\n\x1A\nfake", 12)};
  return request;
}

// Each case gets an uploader, and so network managers, of its own.
class HttpsReportUploaderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::ensureQtApplication(); }

  // The default of 20 seconds is below the 30 that upload() waits, so a stalled transfer ends with
  // the uploader's own failure and not with an empty outcome.
  std::unique_ptr<HttpsReportUploader> uploaderFor(const std::string& endpoint,
                                                   double timeoutSeconds = 20.0) {
    HttpsUploadOptions options;
    options.timeoutSeconds = timeoutSeconds;
    options.trustedCertificates = {trustedCertificate().certificate};
    return std::make_unique<HttpsReportUploader>(endpoint, options);
  }

  std::optional<UploadOutcome> upload(ReportUploader& uploader,
                                      UploadRequest request = sampleRequest()) {
    std::optional<UploadOutcome> outcome;
    // Becomes true only if the callback runs inside send(): it copies sending, which turns false
    // as soon as send() returns.
    bool answeredDuringSend = false;
    bool sending = true;
    uploader.send(std::move(request), [&](const UploadOutcome& result) {
      answeredDuringSend = sending;
      outcome = result;
    });
    sending = false;
    EXPECT_TRUE(testing::runEventsUntil([&] { return outcome.has_value(); }, 30.0));
    EXPECT_FALSE(answeredDuringSend) << "the completion must come later, from the event loop";
    return outcome;
  }
};

TEST_F(HttpsReportUploaderTest, SuccessGivesTheIdAndSendsTheMultipartBody) {
  LoopbackServer server(trustedCertificate());
  server.answer(201, R"({"ok":true,"id":"R-42"})");
  auto uploader = uploaderFor(server.baseURL() + "/api");
  const UploadRequest request = sampleRequest();

  // upload() takes its request by value, so the original stays intact for building the expected
  // body below.
  const auto outcome = upload(*uploader, request);

  ASSERT_TRUE(outcome);
  EXPECT_EQ(*outcome, (UploadOutcome{"R-42", UploadFailure::none}));
  ASSERT_EQ(server.requests().size(), 1u);
  const auto& received = server.requests()[0];
  EXPECT_EQ(received.method, "POST");
  EXPECT_EQ(received.path, "/api/bug");
  const std::string contentType = received.headers.at("content-type");
  const std::string prefix = "multipart/form-data; boundary=";
  ASSERT_TRUE(contentType.starts_with(prefix)) << contentType;
  const std::string boundary = contentType.substr(prefix.size());
  EXPECT_TRUE(boundary.starts_with("Boundary-")) << boundary;
  // The boundary is read from the header because the test can't know it beforehand; the expected
  // body is built around it and must match byte for byte.
  EXPECT_EQ(received.body,
            BugUpload::body(boundary, request.archive, request.report, request.screenshots));
}

TEST_F(HttpsReportUploaderTest, ServerErrorIsABadResponse) {
  LoopbackServer server(trustedCertificate());
  // This body counts as success with a 201, so the status alone must cause the failure.
  server.answer(500, R"({"ok":true,"id":"R-42"})");
  auto uploader = uploaderFor(server.baseURL());
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::badServerResponse}));
  ASSERT_EQ(server.requests().size(), 1u);
  EXPECT_EQ(server.requests()[0].path, "/bug");
}

TEST_F(HttpsReportUploaderTest, RefusedReplyIsABadResponse) {
  LoopbackServer server(trustedCertificate());
  // Status 200 and an id are both present; the false "ok" must be enough to fail the upload.
  server.answer(200, R"({"ok":false,"id":"R-1","reason":"quota"})");
  auto uploader = uploaderFor(server.baseURL());
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::badServerResponse}));
}

TEST_F(HttpsReportUploaderTest, UntrustedCertificateSendsNothing) {
  LoopbackServer server(testing::makeLoopbackCertificate());  // a stranger's certificate
  server.answer(201, R"({"ok":true,"id":"R-42"})");
  auto uploader = uploaderFor(server.baseURL());
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::transport}));
  // The client gives up during the handshake, before any HTTP is sent, so no request is recorded.
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(HttpsReportUploaderTest, RefusedConnectionFails) {
  auto uploader = uploaderFor("https://127.0.0.1:" + std::to_string(testing::closedLoopbackPort()));
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::transport}));
}

TEST_F(HttpsReportUploaderTest, SilentServerTimesOut) {
  LoopbackServer server(trustedCertificate());
  server.neverAnswer();
  auto uploader = uploaderFor(server.baseURL(), 0.5);
  QElapsedTimer timer;
  timer.start();
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::transport}));
  // The one recorded request shows that the upload arrived and the wait was for the reply. The
  // 15-second bound sits between the 0.5 set here and the default 20, so it tells the two limits
  // apart.
  EXPECT_EQ(server.requests().size(), 1u);
  EXPECT_LT(timer.elapsed(), 15000);
}

TEST_F(HttpsReportUploaderTest, RedirectToPlainHttpIsNotFollowed) {
  LoopbackServer plain;
  // The redirect target would answer with a success, so a followed redirect would show up as an id
  // as well as a connection.
  plain.answer(201, R"({"ok":true,"id":"leaked"})");
  // Clients commonly turn a POST into a GET after 301 or 302 but repeat method and body after 307
  // or 308, so both kinds are tried.
  for (int status : {301, 302, 307, 308}) {
    SCOPED_TRACE(status);
    LoopbackServer server(trustedCertificate());
    server.answer(status, "", {"Location: " + plain.baseURL() + "/bug"});
    auto uploader = uploaderFor(server.baseURL());
    const auto outcome = upload(*uploader);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->reportId, std::nullopt);
    EXPECT_NE(outcome->failure, UploadFailure::none);
    EXPECT_EQ(server.requests().size(), 1u);
  }
  EXPECT_EQ(plain.connections(), 0);
}

TEST_F(HttpsReportUploaderTest, PlainHttpEndpointIsRefusedBeforeConnecting) {
  LoopbackServer plain;
  plain.answer(201, R"({"ok":true,"id":"leaked"})");
  auto uploader = uploaderFor(plain.baseURL());
  EXPECT_EQ(upload(*uploader), (UploadOutcome{std::nullopt, UploadFailure::insecureEndpoint}));
  // The predicate is never true, so this just runs the loop for 0.2 seconds; a connection begun
  // late would be counted only while events run.
  testing::runEventsUntil([] { return false; }, 0.2);
  EXPECT_EQ(plain.connections(), 0);
}

TEST_F(HttpsReportUploaderTest, NoCompletionAfterTheUploaderIsGone) {
  LoopbackServer server(trustedCertificate());
  server.neverAnswer();
  auto uploader = uploaderFor(server.baseURL(), 0.3);
  bool called = false;
  uploader->send(sampleRequest(), [&](const UploadOutcome&) { called = true; });
  // The uploader must be destroyed while a transfer is under way, so wait until the request has
  // reached the server.
  ASSERT_TRUE(testing::runEventsUntil([&] { return !server.requests().empty(); }, 20.0));
  uploader.reset();
  testing::runEventsUntil([] { return false; }, 1.0);  // past the timeout
  EXPECT_FALSE(called);
}

TEST(HttpsReportURL, AppendsBugAndRefusesAnythingButHttps) {
  // A null second value means the endpoint must be refused. A trailing slash must not double up:
  // "/api" and "/api/" both give "/api/bug".
  const std::pair<const char*, const char*> cases[] = {
      {"https://reports.example.org", "https://reports.example.org/bug"},
      {"https://reports.example.org/", "https://reports.example.org/bug"},
      {"https://reports.example.org/api", "https://reports.example.org/api/bug"},
      {"https://reports.example.org/api/", "https://reports.example.org/api/bug"},
      {"https://127.0.0.1:8443", "https://127.0.0.1:8443/bug"},
      {"http://reports.example.org", nullptr},
      {"HTTP://reports.example.org", nullptr},
      {"ftp://reports.example.org", nullptr},
      {"https://", nullptr},
      {"https:///path", nullptr},
      {"reports.example.org", nullptr},
      {"", nullptr},
  };
  for (const auto& [endpoint, expected] : cases) {
    SCOPED_TRACE(endpoint);
    const auto url = HttpsReportUploader::reportURL(endpoint);
    if (expected) {
      ASSERT_TRUE(url);
      EXPECT_EQ(url->toString().toStdString(), expected);
    } else {
      EXPECT_EQ(url, std::nullopt);
    }
  }
}

}  // namespace
}  // namespace quillory
