/*
 * Makes throwaway keys at run time and serves a canned reply over TLS on the loopback address.
 * makeTestCertificate builds a self-signed certificate with OpenSSL and hands it to Qt as PEM
 * text, and the server presents it to its clients; TestSigningKey is independent of both and signs
 * message bytes. The server works through Qt signals, so it accepts and answers only while its
 * thread's event loop runs.
 */
#include "tests/platform/loopback_https_server.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <QHostAddress>
#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <stdexcept>

namespace quillory {

namespace {

// Turns an OpenSSL free function into a stateless deleter, so the pointers below are released on
// every path, also when require throws.
template <typename T, void (*Free)(T*)>
struct Deleter {
  void operator()(T* p) const { Free(p); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using CertPtr = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using ContextPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;

void require(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test certificate: ") + what);
}

void addExtension(X509* certificate, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  require(extension != nullptr, "extension");
  // X509_add_ext stores a copy, so the extension made here still has to be freed; -1 appends it at
  // the end.
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

QByteArray bioText(BIO* bio) {
  char* data = nullptr;
  long length = BIO_get_mem_data(bio, &data);
  // BIO_get_mem_data points into the BIO's own buffer. QByteArray copies the bytes, so the text
  // outlives the BIO.
  return QByteArray(data, length);
}

}  // namespace

TestCertificate makeTestCertificate() {
  KeyPtr key(EVP_EC_gen("P-256"));
  require(key != nullptr, "key");
  CertPtr certificate(X509_new());
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  X509_set_version(certificate.get(), 2);
  ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate.get()), -3600);
  X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 24 * 3600);
  X509_set_pubkey(certificate.get(), key.get());
  X509_NAME* name = X509_get_subject_name(certificate.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  // Issuer equals subject, which makes the certificate self-signed; with CA:TRUE below, a client
  // can be given it as its own authority.
  X509_set_issuer_name(certificate.get(), name);
  addExtension(certificate.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate.get(), NID_key_usage, "critical,digitalSignature,keyCertSign");
  // url() addresses the server by IP, which a client checks against the IP entry; the DNS entry
  // alone would not match.
  addExtension(certificate.get(), NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  // Signing comes last because the signature covers everything set above. X509_sign returns the
  // signature's size, hence the test for more than zero.
  require(X509_sign(certificate.get(), key.get(), EVP_sha256()) > 0, "sign");

  BioPtr certificateText(BIO_new(BIO_s_mem()));
  PEM_write_bio_X509(certificateText.get(), certificate.get());
  BioPtr keyText(BIO_new(BIO_s_mem()));
  PEM_write_bio_PrivateKey(keyText.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
  TestCertificate made{QSslCertificate(bioText(certificateText.get()), QSsl::Pem),
                       QSslKey(bioText(keyText.get()), QSsl::Ec, QSsl::Pem)};
  require(!made.certificate.isNull() && !made.key.isNull(), "pem");
  return made;
}

struct TestSigningKey::Key {
  KeyPtr key;
};

TestSigningKey::TestSigningKey() : key_(std::make_unique<Key>()) {
  key_->key.reset(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"));
  require(key_->key != nullptr, "ed25519 key");
}

// Defined here because unique_ptr can only delete Key where the type is complete.
TestSigningKey::~TestSigningKey() = default;

std::vector<uint8_t> TestSigningKey::publicKey() const {
  std::vector<uint8_t> bytes(32);
  size_t length = bytes.size();
  require(EVP_PKEY_get_raw_public_key(key_->key.get(), bytes.data(), &length) == 1, "raw key");
  bytes.resize(length);
  return bytes;
}

std::vector<uint8_t> TestSigningKey::sign(const QByteArray& message) const {
  ContextPtr context(EVP_MD_CTX_new());
  // The digest stays null because Ed25519 does its own hashing and OpenSSL rejects a separate one.
  require(EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_->key.get()) == 1,
          "sign init");
  size_t length = 0;
  const auto* data = reinterpret_cast<const unsigned char*>(message.constData());
  // A null buffer only asks for the size, 64 bytes for Ed25519; the second call writes the
  // signature.
  require(EVP_DigestSign(context.get(), nullptr, &length, data, size_t(message.size())) == 1,
          "sign size");
  std::vector<uint8_t> signature(length);
  require(EVP_DigestSign(context.get(), signature.data(), &length, data, size_t(message.size())) == 1,
          "sign");
  signature.resize(length);
  return signature;
}

LoopbackHttpsServer::LoopbackHttpsServer(const TestCertificate& certificate)
    : server_(std::make_unique<QSslServer>()) {
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setLocalCertificate(certificate.certificate);
  tls.setPrivateKey(certificate.key);
  tls.setPeerVerifyMode(QSslSocket::VerifyNone);
  server_->setSslConfiguration(tls);
  QObject::connect(server_.get(), &QTcpServer::pendingConnectionAvailable, server_.get(), [this] {
    // One signal may stand for several waiting connections, so the loop drains the queue until it
    // returns null.
    while (auto* socket = qobject_cast<QSslSocket*>(server_->nextPendingConnection())) {
      auto request = std::make_shared<QByteArray>();
      QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
      QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, request] {
        request->append(socket->readAll());
        // The headers may arrive in several pieces, so they are gathered in the buffer shared with
        // this lambda until the blank line ends them. Only then does the request count, which
        // leaves out failed handshakes.
        if (!request->contains("\r\n\r\n")) return;
        ++requests_;
        QByteArray answer = "HTTP/1.1 " + QByteArray::number(status_) + " Reply\r\n" +
                            "Content-Type: application/json\r\nContent-Length: " +
                            QByteArray::number(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                            body_;
        socket->write(answer);
        // Closes only after the pending answer has been written out.
        socket->disconnectFromHost();
      });
    }
  });
  // Port 0 lets the system pick a free port, which url() reads back.
  if (!server_->listen(QHostAddress::LocalHost, 0)) {
    throw std::runtime_error("loopback https server: cannot listen");
  }
}

LoopbackHttpsServer::~LoopbackHttpsServer() = default;

void LoopbackHttpsServer::reply(int status, QByteArray body) {
  status_ = status;
  body_ = std::move(body);
}

QString LoopbackHttpsServer::url(const QString& path) const {
  return QStringLiteral("https://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

}  // namespace quillory
