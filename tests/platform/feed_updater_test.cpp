/*
 * Tests the signed update feed at two levels: UpdateFeed on bodies held in memory, then
 * FeedUpdater fetching the same kind of body over TLS from a loopback server. In the fixture a
 * test sets the server's reply before it starts an updater, because starting already triggers a
 * check. The updater's callbacks append to vectors in the fixture, and the tests run the Qt event
 * loop until the expected entry or state appears.
 */
#include "platform/update/feed_updater.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/update/update_feed.h"
#include "tests/platform/loopback_https_server.h"
#include "tests/support/qt/qt_test_loop.h"

namespace quillory {
namespace {

UpdateFeed::PublicKey keyOf(const TestSigningKey& signer) {
  UpdateFeed::PublicKey key{};
  const auto bytes = signer.publicKey();
  // std::copy does not check the room in the target, so PublicKey has to hold all the bytes the
  // signer returns, 32 for a raw Ed25519 key.
  std::copy(bytes.begin(), bytes.end(), key.begin());
  return key;
}

QByteArray base64(const std::vector<uint8_t>& bytes) {
  return QByteArray(reinterpret_cast<const char*>(bytes.data()), qsizetype(bytes.size())).toBase64();
}

// A feed body offering `version`, signed by `signer`.
QByteArray feed(const TestSigningKey& signer, const QByteArray& version,
                const QByteArray& page = "https://quillory.app/releases/new") {
  const QByteArray payload = "{\"version\": \"" + version + "\", \"page\": \"" + page + "\"}";
  // The signature covers the raw payload bytes, not their base64 text, so a reader has to decode
  // the payload before verifying it.
  return "{\"payload\": \"" + payload.toBase64() + "\", \"signature\": \"" +
         base64(signer.sign(payload)) + "\"}";
}

TEST(UpdateFeed, ReadsOnlyAWellSignedFeed) {
  TestSigningKey signer;
  TestSigningKey stranger;
  const auto key = keyOf(signer);
  EXPECT_EQ(UpdateFeed::read(feed(signer, "1.3").toStdString(), key),
            (std::variant<UpdateOffer, UpdateFeed::Error>{
                UpdateOffer{"1.3", "https://quillory.app/releases/new"}}));

  struct Case {
    const char* name;
    QByteArray body;
    std::string message;
  };
  const QByteArray payload = R"({"version": "9.0", "page": "https://quillory.app/x"})";
  // Each body breaks one thing. The changed payload carries a genuine signature, but over a
  // different text, and the oversized body is a valid feed behind 70000 spaces, which JSON allows,
  // so only its size can get it refused.
  const std::vector<Case> cases = {
      {"signed by another key", feed(stranger, "1.3"), "The update feed's signature is not valid."},
      {"payload changed after signing",
       "{\"payload\": \"" + payload.toBase64() + "\", \"signature\": \"" +
           base64(signer.sign(R"({"version": "1.1", "page": "https://quillory.app/x"})")) + "\"}",
       "The update feed's signature is not valid."},
      {"page not https", feed(signer, "1.3", "http://quillory.app/releases/new"),
       "The update feed names a page that is not an https address."},
      {"page a local file", feed(signer, "1.3", "file:///etc/passwd"),
       "The update feed names a page that is not an https address."},
      {"version not a number", feed(signer, "1.3-beta"), "The update feed could not be read."},
      {"not JSON", "<html>", "The update feed could not be read."},
      {"signature missing", "{\"payload\": \"" + payload.toBase64() + "\"}",
       "The update feed could not be read."},
      {"larger than a feed", QByteArray(70000, ' ') + feed(signer, "1.3"),
       "The update feed could not be read."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto read = UpdateFeed::read(c.body.toStdString(), key);
    // Must be fatal: std::get in the next line would throw if the read had produced an offer.
    ASSERT_TRUE(std::holds_alternative<UpdateFeed::Error>(read));
    EXPECT_EQ(std::get<UpdateFeed::Error>(read).message, c.message);
  }
}

TEST(UpdateFeed, ComparesDottedVersions) {
  // Parts compare as numbers, so 10 beats 9 although it sorts lower as text. A missing trailing
  // part counts as zero, and an empty or non-numeric part gives no order at all.
  EXPECT_EQ(UpdateFeed::compareVersions("1.10", "1.9"), 1);
  EXPECT_EQ(UpdateFeed::compareVersions("1.0", "1"), 0);
  EXPECT_EQ(UpdateFeed::compareVersions("0.9", "1.0"), -1);
  EXPECT_EQ(UpdateFeed::compareVersions("2", "1.99.99"), 1);
  EXPECT_EQ(UpdateFeed::compareVersions("1..2", "1"), std::nullopt);
  EXPECT_EQ(UpdateFeed::compareVersions("", "1"), std::nullopt);
  EXPECT_EQ(UpdateFeed::compareVersions("1.x", "1"), std::nullopt);
}

class FeedUpdaterTest : public testing::Test {
 protected:
  // Qt's sockets and event loop need an application object, so it exists before a fixture
  // constructs its server.
  static void SetUpTestSuite() { ensureCoreApplication(); }

  std::unique_ptr<FeedUpdater> updater(bool trusted = true) {
    FeedUpdater::Options options;
    // The server's certificate is self-signed, so an updater made without this authority has no
    // ground to accept it.
    if (trusted) options.extraAuthorities = {certificate.certificate};
    options.timeoutMilliseconds = 5000;
    auto made = std::make_unique<FeedUpdater>(server.url("/feed.json"), keyOf(signer), "1.0",
                                              options);
    made->onResult = [this](const UpdateCheckResult& result) { results.push_back(result); };
    // The lambda takes the raw pointer because `made` is moved out on return, while the updater
    // itself stays at the same address.
    made->onCanCheckChanged = [this, raw = made.get()] {
      canCheckSeen.push_back(raw->canCheckForUpdates());
    };
    return made;
  }

  // Lets the launch check finish, then runs one check on request and returns its first result. The
  // results are cleared in between because the launch check reports a newer version by itself, and
  // that entry would otherwise be taken for the requested one.
  UpdateCheckResult checkOnce(FeedUpdater& subject) {
    subject.start();
    runUntil([&] { return subject.canCheckForUpdates(); });
    results.clear();
    subject.checkForUpdates();
    EXPECT_FALSE(subject.canCheckForUpdates());
    EXPECT_TRUE(runUntil([&] { return !results.empty(); }));
    EXPECT_TRUE(subject.canCheckForUpdates());
    // After a timeout the vector is empty and front() would be undefined, so a default result goes
    // back and the failed expectation above tells why.
    return results.empty() ? UpdateCheckResult{} : results.front();
  }

  // Declared before the server, whose initializer reads it; members are built in declaration
  // order.
  TestCertificate certificate = makeTestCertificate();
  LoopbackHttpsServer server{certificate};
  TestSigningKey signer;
  std::vector<UpdateCheckResult> results;
  std::vector<bool> canCheckSeen;
};

TEST_F(FeedUpdaterTest, ANewerSignedVersionIsOfferedWithItsPage) {
  server.reply(200, feed(signer, "1.3"));
  auto subject = updater();
  const auto result = checkOnce(*subject);
  EXPECT_EQ(result, (UpdateCheckResult{UpdateCheckResult::Kind::newerVersion, true, "1.3",
                                       "https://quillory.app/releases/new", ""}));
}

TEST_F(FeedUpdaterTest, ABadSignatureIsNotOffered) {
  TestSigningKey stranger;
  server.reply(200, feed(stranger, "9.0"));
  auto subject = updater();
  const auto result = checkOnce(*subject);
  EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
  EXPECT_EQ(result.message, "Couldn't check for updates. The update feed's signature is not valid.");
}

TEST_F(FeedUpdaterTest, AnOlderOrEqualVersionIsUpToDate) {
  for (const char* version : {"0.9", "1.0"}) {
    SCOPED_TRACE(version);
    server.reply(200, feed(signer, version));
    auto subject = updater();
    const auto result = checkOnce(*subject);
    EXPECT_EQ(result.kind, UpdateCheckResult::Kind::upToDate);
    // The reported version is the running one, 1.0, even in the round where the feed offers 0.9.
    EXPECT_EQ(result.version, "1.0");
  }
}

TEST_F(FeedUpdaterTest, AServerNobodyTrustsIsRefused) {
  // The feed is properly signed, so the refusal can only come from the TLS connection.
  server.reply(200, feed(signer, "1.3"));
  auto subject = updater(false);
  const auto result = checkOnce(*subject);
  EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
  EXPECT_TRUE(result.message.starts_with("Couldn't check for updates. "));
}

TEST_F(FeedUpdaterTest, AnErrorStatusIsAFailure) {
  server.reply(404, "{}");
  auto subject = updater();
  const auto result = checkOnce(*subject);
  EXPECT_EQ(result.kind, UpdateCheckResult::Kind::failed);
}

TEST_F(FeedUpdaterTest, TheLaunchCheckSpeaksOnlyOfANewerVersion) {
  server.reply(200, feed(signer, "0.9"));
  auto quiet = updater();
  EXPECT_FALSE(quiet->canCheckForUpdates());
  quiet->start();
  // Both conditions are needed: the server counts a request before the updater has read the reply,
  // so the count alone would let the next lines run too early.
  ASSERT_TRUE(runUntil([&] { return server.requests() == 1 && quiet->canCheckForUpdates(); }));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(canCheckSeen, (std::vector<bool>{false, true}));

  server.reply(200, feed(signer, "2.0"));
  auto told = updater();
  told->start();
  ASSERT_TRUE(runUntil([&] { return !results.empty(); }));
  EXPECT_EQ(results.front().kind, UpdateCheckResult::Kind::newerVersion);
  EXPECT_FALSE(results.front().userInitiated);
}

}  // namespace
}  // namespace quillory
