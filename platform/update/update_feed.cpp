/*
 * Decides whether a fetched feed body yields an update offer, and orders version numbers. read
 * unwraps the body in layers: the outer JSON, its two Base64 fields, the signature over the
 * decoded payload, and only then the payload's own JSON. Each layer returns an Error as soon as it
 * fails, so later steps can rely on the earlier ones. versionParts serves both read, as a format
 * check, and compareVersions. There is no shared state.
 */
#include "platform/update/update_feed.h"

#include <openssl/evp.h>

#include <QByteArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>
#include <memory>
#include <vector>

#include "core/support/base64.h"

namespace quillory::UpdateFeed {

namespace {

struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

bool signatureHolds(const std::vector<uint8_t>& message, const std::vector<uint8_t>& signature,
                    const PublicKey& key) {
  std::unique_ptr<EVP_PKEY, KeyDeleter> publicKey(
      EVP_PKEY_new_raw_public_key(EVP_PKEY_ED25519, nullptr, key.data(), key.size()));
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  if (!publicKey || !context) return false;
  // The digest argument stays null because Ed25519 does its own hashing; for the same reason the
  // message is verified in one call rather than fed in pieces.
  if (EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, publicKey.get()) != 1) {
    return false;
  }
  // Only 1 means a match; 0 and negative values are a mismatch or an error, so the result must not
  // be used as a plain boolean.
  return EVP_DigestVerify(context.get(), signature.data(), signature.size(), message.data(),
                          message.size()) == 1;
}

std::optional<QJsonObject> object(const QByteArray& bytes) {
  QJsonParseError error{};
  const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
  if (error.error != QJsonParseError::NoError || !document.isObject()) return std::nullopt;
  return document.object();
}

std::optional<std::vector<uint8_t>> base64Field(const QJsonObject& object, const char* name) {
  const QJsonValue value = object.value(QLatin1String(name));
  // A missing key gives an undefined value, which is not a string either, so absent and wrongly
  // typed fields end the same way.
  if (!value.isString()) return std::nullopt;
  return Base64::decode(value.toString().toStdString());
}

std::optional<std::vector<long long>> versionParts(std::string_view version) {
  std::vector<long long> parts;
  size_t start = 0;
  while (true) {
    const size_t dot = std::min(version.find('.', start), version.size());
    const std::string_view part = version.substr(start, dot - start);
    // Nine digits at most keep the value within 999999999, so the sum below cannot overflow. The
    // empty test refuses "", "1..2" and "1.", whose last part starts at the end of the text.
    if (part.empty() || part.size() > 9) return std::nullopt;
    long long value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    parts.push_back(value);
    if (dot == version.size()) return parts;
    start = dot + 1;
  }
}

}  // namespace

std::variant<UpdateOffer, Error> read(std::string_view body, const PublicKey& key) {
  const Error unreadable{"The update feed could not be read."};
  if (body.size() > maximumBodyBytes) return unreadable;
  const auto envelope = object(QByteArray(body.data(), qsizetype(body.size())));
  if (!envelope) return unreadable;
  const auto payload = base64Field(*envelope, "payload");
  const auto signature = base64Field(*envelope, "signature");
  if (!payload || !signature) return unreadable;
  // This must stay ahead of the parsing below, so that no field of an unsigned payload is acted
  // on.
  if (!signatureHolds(*payload, *signature, key)) {
    return Error{"The update feed's signature is not valid."};
  }

  const auto fields =
      object(QByteArray(reinterpret_cast<const char*>(payload->data()), qsizetype(payload->size())));
  if (!fields) return unreadable;
  const QJsonValue version = fields->value(QLatin1String("version"));
  const QJsonValue page = fields->value(QLatin1String("page"));
  if (!version.isString() || !page.isString()) return unreadable;
  const std::string versionText = version.toString().toStdString();
  // The parts are discarded here; this only makes sure that an offer's version can be compared
  // later.
  if (!versionParts(versionText)) return unreadable;
  // Only a web page is ever opened from the feed, and only over https.
  const QUrl url(page.toString(), QUrl::StrictMode);
  if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty()) {
    return Error{"The update feed names a page that is not an https address."};
  }
  return UpdateOffer{versionText, url.toString(QUrl::FullyEncoded).toStdString()};
}

std::optional<int> compareVersions(std::string_view a, std::string_view b) {
  auto left = versionParts(a);
  auto right = versionParts(b);
  if (!left || !right) return std::nullopt;
  const size_t length = std::max(left->size(), right->size());
  // Padding makes "1.2" and "1.2.0" equal, as {1,2,0} on both sides. Without it the shorter vector
  // would compare as less.
  left->resize(length, 0);
  right->resize(length, 0);
  if (*left < *right) return -1;
  if (*left > *right) return 1;
  return 0;
}

}  // namespace quillory::UpdateFeed
