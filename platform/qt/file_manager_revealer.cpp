/*
 * Asks the desktop's file manager over D-Bus to show a path, and falls back to opening a folder
 * when that call fails. Both public methods go through call(), whose result alone decides on the
 * fallback.
 */
#include "platform/qt/file_manager_revealer.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDesktopServices>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <atomic>

namespace quillory {

namespace {

constexpr int callTimeoutMs = 3000;

QString uriOf(const std::filesystem::path& path) {
  return QUrl::fromLocalFile(QString::fromStdString(path.string())).toString(QUrl::FullyEncoded);
}

}  // namespace

FileManagerRevealer::FileManagerRevealer(std::string busAddress)
    : busAddress_(std::move(busAddress)) {
  // Qt keeps connections by name for the whole process, so each instance needs its own; with a
  // shared name, one destructor would close another's connection.
  static std::atomic<int> made{0};
  connectionName_ = "quillory-file-manager-" + std::to_string(made++);
  openWithoutFileManager = [](const std::filesystem::path& folder) {
    QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
  };
}

FileManagerRevealer::~FileManagerRevealer() {
  if (!busAddress_.empty()) QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

bool FileManagerRevealer::call(const char* method, const std::filesystem::path& path) {
  QDBusConnection bus =
      busAddress_.empty()
          ? QDBusConnection::sessionBus()
          : QDBusConnection::connectToBus(QString::fromStdString(busAddress_),
                                          QString::fromStdString(connectionName_));
  if (!bus.isConnected()) return false;
  QDBusMessage message = QDBusMessage::createMethodCall(
      "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
      "org.freedesktop.FileManager1", method);
  // Both methods take a list of URIs and a startup id, which is left empty.
  message << QStringList{uriOf(path)} << QString();
  // Blocks the calling thread until the reply or for at most three seconds.
  const QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMs);
  // An error reply or a timeout has another message type and counts as a failure.
  return reply.type() == QDBusMessage::ReplyMessage;
}

void FileManagerRevealer::revealFile(const std::filesystem::path& file) {
  if (call("ShowItems", file)) return;
  // The folder is passed, not the file, because opening the file's URL would launch the
  // application for it.
  if (openWithoutFileManager) openWithoutFileManager(file.parent_path());
}

void FileManagerRevealer::openFolder(const std::filesystem::path& folder) {
  if (call("ShowFolders", folder)) return;
  if (openWithoutFileManager) openWithoutFileManager(folder);
}

}  // namespace quillory
