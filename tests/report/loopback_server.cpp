/*
 * Plays a small scripted HTTP server for tests, driven by Qt signals. Each accepted socket
 * collects bytes until parsed() finds a whole request, which is recorded and then answered from
 * the script. The script is read at that moment, so it has to be set before the request completes.
 * Helpers make a certificate for the TLS form and find a port where connecting fails.
 */
#include "tests/report/loopback_server.h"

#include <QFile>
#include <QHostAddress>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <algorithm>
#include <stdexcept>

namespace quillory::testing {

namespace {

QByteArray readAll(const std::filesystem::path& path) {
  QFile file(QString::fromStdString(path.string()));
  if (!file.open(QIODevice::ReadOnly)) throw std::runtime_error("cannot read " + path.string());
  return file.readAll();
}

// HTTP header names ignore case, so they are stored in one form. The unsigned char matters because
// std::tolower is undefined for negative values.
std::string lowercase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A request once it is all there: the head, then Content-Length bytes.
std::optional<ReceivedRequest> parsed(const QByteArray& received) {
  // An empty result means "not all here yet": the caller keeps its bytes and tries again with
  // more.
  const qsizetype headEnd = received.indexOf("\r\n\r\n");
  if (headEnd < 0) return std::nullopt;
  const std::string head = received.left(headEnd).toStdString();
  ReceivedRequest request;
  size_t lineEnd = head.find("\r\n");
  const std::string first = head.substr(0, lineEnd);
  const size_t space1 = first.find(' ');
  const size_t space2 = first.find(' ', space1 + 1);
  request.method = first.substr(0, space1);
  // For "POST /api/bug HTTP/1.1" the spaces are at 4 and 13, so the path is the 8 characters from
  // 5.
  request.path = first.substr(space1 + 1, space2 - space1 - 1);
  // The head was cut before its blank line, so the last header has no line break after it; find
  // then gives npos and the loop ends.
  while (lineEnd != std::string::npos) {
    const size_t start = lineEnd + 2;
    lineEnd = head.find("\r\n", start);
    const std::string line =
        head.substr(start, lineEnd == std::string::npos ? std::string::npos : lineEnd - start);
    const size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(' '));
    request.headers[lowercase(line.substr(0, colon))] = value;
  }
  // Without a Content-Length header the body is taken to be empty.
  size_t length = 0;
  if (auto it = request.headers.find("content-length"); it != request.headers.end()) {
    length = std::stoul(it->second);
  }
  const qsizetype bodyStart = headEnd + 4;
  if (static_cast<size_t>(received.size() - bodyStart) < length) return std::nullopt;
  request.body = received.mid(bodyStart, static_cast<qsizetype>(length)).toStdString();
  return request;
}

}  // namespace

TestCertificate makeLoopbackCertificate() {
  TempDir dir;
  // The key is left unencrypted (-nodes) so that it loads without a passphrase. The subjectAltName
  // entry is needed because clients match an IP address against it.
  const QStringList arguments{"req",
                              "-x509",
                              "-newkey",
                              "ec",
                              "-pkeyopt",
                              "ec_paramgen_curve:prime256v1",
                              "-nodes",
                              "-keyout",
                              QString::fromStdString((dir / "key.pem").string()),
                              "-out",
                              QString::fromStdString((dir / "cert.pem").string()),
                              "-days",
                              "1",
                              "-subj",
                              "/CN=127.0.0.1",
                              "-addext",
                              "subjectAltName=IP:127.0.0.1"};
  QProcess openssl;
  openssl.start("openssl", arguments);
  // waitForFinished is also false when the tool could not be started, so a machine without openssl
  // ends up here.
  if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0) {
    throw std::runtime_error("openssl failed: " + openssl.readAllStandardError().toStdString());
  }
  TestCertificate made;
  made.certificate = QSslCertificate(readAll(dir / "cert.pem"), QSsl::Pem);
  made.key = QSslKey(readAll(dir / "key.pem"), QSsl::Ec, QSsl::Pem);
  // Both Qt classes report unreadable PEM data by being null, not by an error.
  if (made.certificate.isNull() || made.key.isNull())
    throw std::runtime_error("bad test certificate");
  return made;
}

LoopbackServer::LoopbackServer(std::optional<TestCertificate> tls) : tls_(tls.has_value()) {
  if (tls) {
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
    configuration.setLocalCertificate(tls->certificate);
    configuration.setPrivateKey(tls->key);
    // The server asks its clients for no certificate; only the client checks the other side.
    configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    server->setSslConfiguration(configuration);
    server_ = std::move(server);
  } else {
    server_ = std::make_unique<QTcpServer>();
  }
  // Connected before listen(), so the first client isn't missed. QSslServer queues a socket once
  // its handshake is done, and this signal follows the queue.
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(),
                   [this] { accept(); });
  // Port 0 lets the system pick a free port, which port() then reads back.
  if (!server_->listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("listen failed");
}

// Defined here because the header only declares QTcpServer, and unique_ptr needs the whole type to
// delete it.
LoopbackServer::~LoopbackServer() = default;

quint16 LoopbackServer::port() const {
  return server_->serverPort();
}

std::string LoopbackServer::baseURL() const {
  return std::string(tls_ ? "https" : "http") + "://127.0.0.1:" + std::to_string(port());
}

// Also ends the silence set by neverAnswer().
void LoopbackServer::answer(int status, std::string body, std::vector<std::string> extraHeaders) {
  silent_ = false;
  status_ = status;
  body_ = std::move(body);
  extraHeaders_ = std::move(extraHeaders);
}

void LoopbackServer::accept() {
  while (QTcpSocket* socket = server_->nextPendingConnection()) {
    ++connections_;
    // One buffer per socket, kept alive by the handler, since a request may arrive in several
    // pieces.
    auto received = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
      received->append(socket->readAll());
      auto request = parsed(*received);
      if (!request) return;
      received->clear();
      requests_.push_back(*request);
      // The request is recorded before this check, so a test can see it arrive even when no reply
      // follows.
      if (silent_) return;
      std::string reply = "HTTP/1.1 " + std::to_string(status_) + " Scripted\r\n" +
                          "Content-Type: application/json\r\n" +
                          "Content-Length: " + std::to_string(body_.size()) + "\r\n" +
                          "Connection: close\r\n";
      for (const auto& header : extraHeaders_) reply += header + "\r\n";
      reply += "\r\n" + body_;
      socket->write(QByteArray::fromStdString(reply));
      // Closes only after the pending reply bytes have been written.
      socket->disconnectFromHost();
    });
  }
}

quint16 closedLoopbackPort() {
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  // The system picks a free port, and closing the probe leaves it without a listener.
  const quint16 port = probe.serverPort();
  probe.close();
  return port;
}

}  // namespace quillory::testing
