#pragma once

#include <QList>
#include <QSslCertificate>
#include <QString>
#include <memory>

#include "platform/update/update_feed.h"
#include "ui/updates/updater.h"

class QNetworkAccessManager;
class QNetworkReply;

namespace quillory {

// The updater: fetches the signed feed over HTTPS (system CAs, never an ignored TLS error),
// checks its Ed25519 signature with the build's key and reports a newer version with its page.
// Nothing is downloaded beyond the feed, and nothing is installed or run. GUI thread only.
class FeedUpdater final : public Updater {
 public:
  struct Options {
    // Trusted in addition to the system's authorities (tests trust their own server only here).
    QList<QSslCertificate> extraAuthorities;
    int timeoutMilliseconds = 15000;
  };

  FeedUpdater(QString feedURL, UpdateFeed::PublicKey key, std::string currentVersion,
              Options options);
  FeedUpdater(QString feedURL, UpdateFeed::PublicKey key, std::string currentVersion);
  ~FeedUpdater() override;

  void start() override;
  void checkForUpdates() override;
  bool canCheckForUpdates() const override { return started_ && !reply_; }

 private:
  void check(bool userInitiated);
  void finished(bool userInitiated);
  void report(const UpdateCheckResult& result, bool userInitiated);
  void notifyCanCheck();

  QString feedURL_;
  UpdateFeed::PublicKey key_;
  std::string currentVersion_;
  Options options_;
  std::unique_ptr<QNetworkAccessManager> network_;
  QNetworkReply* reply_ = nullptr;
  bool started_ = false;
};

}  // namespace quillory
