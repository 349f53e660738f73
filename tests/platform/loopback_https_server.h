#pragma once

#include <QByteArray>
#include <QSslCertificate>
#include <QSslKey>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QSslServer;

namespace quillory {

// A certificate and key made at test time for 127.0.0.1 and localhost, trusted by nobody
// unless a client is told to.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
};
TestCertificate makeTestCertificate();

// An Ed25519 key pair made at test time: the raw 32-byte public key and a signer.
class TestSigningKey {
 public:
  TestSigningKey();
  ~TestSigningKey();
  std::vector<uint8_t> publicKey() const;
  std::vector<uint8_t> sign(const QByteArray& message) const;

 private:
  struct Key;
  std::unique_ptr<Key> key_;
};

// An HTTPS server on 127.0.0.1 that answers every request with one fixed reply.
class LoopbackHttpsServer {
 public:
  explicit LoopbackHttpsServer(const TestCertificate& certificate);
  ~LoopbackHttpsServer();

  void reply(int status, QByteArray body);
  QString url(const QString& path) const;
  int requests() const { return requests_; }

 private:
  std::unique_ptr<QSslServer> server_;
  int status_ = 200;
  QByteArray body_;
  int requests_ = 0;
};

}  // namespace quillory
