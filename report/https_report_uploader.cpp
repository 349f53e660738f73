#include "report/https_report_uploader.h"

#include <QByteArray>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>
#include <cmath>

#include "report/bug_reply.h"
#include "report/bug_upload_body.h"

namespace quillory {

namespace {

// Qt turns an HTTP error status into an error of its content group (ContentAccessDenied to
// UnknownContentError) or its server group (InternalServerError to UnknownServerError); such a
// reply is still an answer whose status and body the reply check reads. Every other error is
// the transport failing (TLS, time-out, refused, an unsafe redirect).
bool isHttpAnswer(const QNetworkReply& reply) {
  if (!reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).isValid()) return false;
  const int error = reply.error();
  return error == QNetworkReply::NoError ||
         (error >= QNetworkReply::ContentAccessDenied &&
          error <= QNetworkReply::UnknownContentError) ||
         (error >= QNetworkReply::InternalServerError &&
          error <= QNetworkReply::UnknownServerError);
}

UploadOutcome outcomeOf(QNetworkReply& reply) {
  if (!isHttpAnswer(reply)) return {std::nullopt, UploadFailure::transport};
  const int status = reply.attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  const QByteArray bytes = reply.readAll();
  auto id = BugUpload::checkResponse(
      status, std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
  if (!id) return {std::nullopt, UploadFailure::badServerResponse};
  return {std::move(id), UploadFailure::none};
}

}  // namespace

struct HttpsReportUploader::Impl {
  std::string endpoint;
  HttpsUploadOptions options;
  // Parent of every upload's network manager; deleting it aborts what is still running, and
  // the connections made with it as context die with it, so no completion runs later.
  std::unique_ptr<QObject> uploads = std::make_unique<QObject>();
};

HttpsReportUploader::HttpsReportUploader(std::string endpoint, HttpsUploadOptions options)
    : impl_(std::make_unique<Impl>()) {
  impl_->endpoint = std::move(endpoint);
  impl_->options = std::move(options);
}

HttpsReportUploader::~HttpsReportUploader() {
  // Replies are cut off before they go: one aborted now must not call back into a dying owner.
  for (QNetworkReply* reply : impl_->uploads->findChildren<QNetworkReply*>()) reply->disconnect();
  impl_->uploads.reset();
}

std::optional<QUrl> HttpsReportUploader::reportURL(std::string_view endpoint) {
  QUrl url(QString::fromUtf8(endpoint.data(), static_cast<qsizetype>(endpoint.size())),
           QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    return std::nullopt;
  }
  QString path = url.path();
  if (!path.endsWith(QLatin1Char('/'))) path += QLatin1Char('/');
  url.setPath(path + QLatin1String("bug"));
  return url;
}

void HttpsReportUploader::send(UploadRequest request, Completion done) {
  QObject* uploads = impl_->uploads.get();
  const auto url = reportURL(impl_->endpoint);
  if (!url) {
    // Refused before anything is sent; still answered later, like every other outcome.
    QTimer::singleShot(0, uploads, [done = std::move(done)] {
      done({std::nullopt, UploadFailure::insecureEndpoint});
    });
    return;
  }

  const std::string boundary = BugUpload::makeBoundary();
  const std::string body =
      BugUpload::body(boundary, request.archive, request.report, request.screenshots);

  QNetworkRequest http(*url);
  http.setHeader(QNetworkRequest::ContentTypeHeader,
                 QByteArray::fromStdString(BugUpload::contentType(boundary)));
  http.setTransferTimeout(static_cast<int>(std::lround(impl_->options.timeoutSeconds * 1000.0)));
  http.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                    QNetworkRequest::NoLessSafeRedirectPolicy);
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  if (!impl_->options.trustedCertificates.isEmpty()) {
    tls.setCaCertificates(impl_->options.trustedCertificates);
  }
  http.setSslConfiguration(tls);

  auto* manager = new QNetworkAccessManager(uploads);
  QNetworkReply* reply = manager->post(http, QByteArray::fromStdString(body));
  QObject::connect(reply, &QNetworkReply::finished, manager,
                   [uploads, manager, reply, done = std::move(done)]() mutable {
                     const UploadOutcome outcome = outcomeOf(*reply);
                     manager->deleteLater();
                     // Answered outside the reply's signal, so the completion may even delete
                     // the uploader.
                     QTimer::singleShot(0, uploads,
                                        [done = std::move(done), outcome] { done(outcome); });
                   });
}

}  // namespace quillory
