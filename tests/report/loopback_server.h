#pragma once

#include <QByteArray>
#include <QList>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/temp_dir.h"

class QTcpServer;

namespace quillory::testing {

// A self-signed certificate for 127.0.0.1, made by the openssl tool for this test run only.
struct TestCertificate {
  QSslCertificate certificate;
  QSslKey key;
};
TestCertificate makeLoopbackCertificate();

struct ReceivedRequest {
  std::string method;
  std::string path;
  std::map<std::string, std::string> headers;  // names in lower case
  std::string body;
};

// An HTTP/1.1 server on 127.0.0.1 (TLS when given a certificate) that answers every request
// with one scripted reply, or never answers. It runs on the test's event loop.
class LoopbackServer {
 public:
  explicit LoopbackServer(std::optional<TestCertificate> tls = std::nullopt);
  ~LoopbackServer();

  quint16 port() const;
  std::string baseURL() const;  // "https://127.0.0.1:PORT" (or http)

  void answer(int status, std::string body, std::vector<std::string> extraHeaders = {});
  void neverAnswer() { silent_ = true; }

  const std::vector<ReceivedRequest>& requests() const { return requests_; }
  int connections() const { return connections_; }

 private:
  void accept();

  std::unique_ptr<QTcpServer> server_;
  bool tls_ = false;
  bool silent_ = false;
  int status_ = 200;
  std::string body_;
  std::vector<std::string> extraHeaders_;
  std::vector<ReceivedRequest> requests_;
  int connections_ = 0;
};

// A port on 127.0.0.1 that nothing listens on.
quint16 closedLoopbackPort();

}  // namespace quillory::testing
