#pragma once

#include <QList>
#include <QSslCertificate>
#include <QUrl>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "report/report_uploader.h"

namespace quillory {

struct HttpsUploadOptions {
  // Seconds without any transfer before the upload gives up.
  double timeoutSeconds = 60.0;
  // When not empty, the only certificates trusted (tests); otherwise the system's.
  QList<QSslCertificate> trustedCertificates;
};

// The report upload over Qt Network: a multipart POST to the endpoint's "bug" path, HTTPS
// only, the peer always verified, redirects followed only when they stay as safe. Every
// upload gets a network manager of its own, so no connection or TLS verdict is reused.
class HttpsReportUploader final : public ReportUploader {
 public:
  explicit HttpsReportUploader(std::string endpoint, HttpsUploadOptions options = {});
  ~HttpsReportUploader() override;
  HttpsReportUploader(const HttpsReportUploader&) = delete;
  HttpsReportUploader& operator=(const HttpsReportUploader&) = delete;

  void send(UploadRequest request, Completion done) override;

  // The endpoint with the path component "bug" appended; none unless it is an https address
  // with a host.
  static std::optional<QUrl> reportURL(std::string_view endpoint);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillory
