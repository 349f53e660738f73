/*
 * Runs one update check at a time: it requests the feed, has UpdateFeed verify and parse the body,
 * compares the offered version with the running one and passes the outcome to onResult. The
 * pending reply_ doubles as the busy flag, so it is set when a request goes out and cleared before
 * any outcome is reported. start must come first, because checkForUpdates does nothing until then
 * or while a reply is pending.
 */
#include "platform/update/feed_updater.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslConfiguration>
#include <QUrl>

namespace quillory {

namespace {

constexpr const char* couldNotCheck = "Couldn't check for updates. ";

}  // namespace

FeedUpdater::FeedUpdater(QString feedURL, UpdateFeed::PublicKey key, std::string currentVersion,
                         Options options)
    : feedURL_(std::move(feedURL)),
      key_(key),
      currentVersion_(std::move(currentVersion)),
      options_(std::move(options)),
      network_(std::make_unique<QNetworkAccessManager>()) {}

FeedUpdater::FeedUpdater(QString feedURL, UpdateFeed::PublicKey key, std::string currentVersion)
    : FeedUpdater(std::move(feedURL), key, std::move(currentVersion), Options{}) {}

FeedUpdater::~FeedUpdater() {
  // Disconnecting comes first because abort emits finished, which would otherwise call back into
  // an object that is being destroyed.
  if (reply_) {
    reply_->disconnect();
    reply_->abort();
    reply_->deleteLater();
  }
}

void FeedUpdater::start() {
  if (started_) return;
  started_ = true;
  check(false);
}

void FeedUpdater::checkForUpdates() {
  if (!canCheckForUpdates()) return;
  check(true);
}

void FeedUpdater::check(bool userInitiated) {
  const QUrl url(feedURL_, QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https")) {
    report({UpdateCheckResult::Kind::failed, userInitiated, "", "",
            std::string(couldNotCheck) + "The update feed is not an https address."},
           userInitiated);
    return;
  }
  QNetworkRequest request(url);
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  // This limits the time without any transfer, not the length of the whole request.
  request.setTransferTimeout(options_.timeoutMilliseconds);
  if (!options_.extraAuthorities.isEmpty()) {
    // Starts from a copy of the default configuration, so the extra authorities add to the
    // system's and apply to this request alone.
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.addCaCertificates(options_.extraAuthorities);
    request.setSslConfiguration(tls);
  }
  reply_ = network_->get(request);
  QNetworkReply* reply = reply_;
  // A feed is small: anything past the limit is refused without reading it all.
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
    // The abort makes the reply finish with an error, so an oversized feed ends in finished as a
    // failed check.
    if (received > qint64(UpdateFeed::maximumBodyBytes)) reply->abort();
  });
  QObject::connect(reply, &QNetworkReply::finished, reply,
                   [this, userInitiated] { finished(userInitiated); });
  notifyCanCheck();
}

void FeedUpdater::finished(bool userInitiated) {
  // The local pointer keeps this reply reachable once reply_ is cleared. Clearing comes before the
  // notification, so a listener that asks canCheckForUpdates gets true and may even start the next
  // check. deleteLater is needed because this runs inside the reply's own signal.
  QNetworkReply* reply = reply_;
  reply_ = nullptr;
  reply->deleteLater();
  notifyCanCheck();

  const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  if (reply->error() != QNetworkReply::NoError || status != 200) {
    const std::string why = reply->error() != QNetworkReply::NoError
                                ? reply->errorString().toStdString()
                                : "The update server answered " + std::to_string(status) + ".";
    report({UpdateCheckResult::Kind::failed, userInitiated, "", "", couldNotCheck + why},
           userInitiated);
    return;
  }
  // The extra byte lets UpdateFeed::read notice an oversized body: 65537 bytes exceed its limit of
  // 65536, while a body cut at exactly 65536 would pass the size test.
  const QByteArray body = reply->read(qint64(UpdateFeed::maximumBodyBytes) + 1);
  auto read = UpdateFeed::read(std::string_view(body.constData(), size_t(body.size())), key_);
  if (auto* error = std::get_if<UpdateFeed::Error>(&read)) {
    report({UpdateCheckResult::Kind::failed, userInitiated, "", "", couldNotCheck + error->message},
           userInitiated);
    return;
  }
  const auto& offer = std::get<UpdateOffer>(read);
  const auto order = UpdateFeed::compareVersions(offer.version, currentVersion_);
  // An equal or older offer counts as up to date, and that result carries the running version, not
  // the feed's.
  if (order && *order > 0) {
    report({UpdateCheckResult::Kind::newerVersion, userInitiated, offer.version, offer.pageURL, ""},
           userInitiated);
  } else {
    report({UpdateCheckResult::Kind::upToDate, userInitiated, currentVersion_, "", ""},
           userInitiated);
  }
}

void FeedUpdater::report(const UpdateCheckResult& result, bool userInitiated) {
  // The launch's quiet check speaks only when there is something new.
  if (!userInitiated && result.kind != UpdateCheckResult::Kind::newerVersion) return;
  if (onResult) onResult(result);
}

void FeedUpdater::notifyCanCheck() {
  if (onCanCheckChanged) onCanCheckChanged();
}

}  // namespace quillory
