/*
 * Turns one file path into a ReportShot or an error text, with the cheap checks ahead of the
 * costly ones. attach() looks at the count, opens the file, reads its first bytes to tell the
 * kind, checks the size, reads the rest, has preparedScreenshot() re-encode it and decodes that
 * result for the preview. OpenFile owns the descriptor meanwhile, and its two reads continue from
 * one file position, so their order matters. The attached shots are only read here; the caller
 * appends the new one.
 */
#include "report/screenshot_attachment.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <optional>

#include "report/screenshot_check.h"
#include "report/screenshot_preparation.h"

namespace quillory::ScreenshotAttachment {

namespace {

class OpenFile {
 public:
  // Non-blocking, so a dropped FIFO or device cannot stall the window; only regular files pass.
  explicit OpenFile(const std::filesystem::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
    struct stat info {};
    // Asked of the descriptor, not the path, so the answer is about the very file that will be
    // read.
    if (fd_ >= 0 && (::fstat(fd_, &info) != 0 || !S_ISREG(info.st_mode))) {
      ::close(fd_);
      fd_ = -1;
    }
    size_ = static_cast<uintmax_t>(std::max<off_t>(info.st_size, 0));
  }
  ~OpenFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // A copy would close the same descriptor twice.
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  // The size when it was opened.
  uintmax_t size() const { return size_; }

  // Appends up to `limit` more bytes; false on a read error.
  bool readInto(std::string& out, size_t limit) {
    char buffer[65536];
    size_t wanted = limit;
    while (wanted > 0) {
      const ssize_t n = ::read(fd_, buffer, std::min(sizeof buffer, wanted));
      if (n < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      // End of file counts as success, so `out` may gain fewer bytes than `limit`.
      if (n == 0) return true;
      out.append(buffer, static_cast<size_t>(n));
      wanted -= static_cast<size_t>(n);
    }
    return true;
  }

 private:
  int fd_;
  uintmax_t size_ = 0;
};

std::vector<std::string> fileNames(const std::vector<ReportShot>& shots) {
  std::vector<std::string> names;
  names.reserve(shots.size());
  for (const auto& shot : shots) names.push_back(shot.filename);
  return names;
}

}  // namespace

std::variant<ReportShot, std::string> attach(const std::vector<ReportShot>& attached,
                                             const std::filesystem::path& file) {
  if (attached.size() >= ScreenshotCheck::maxCount) return std::string(tooManyMessage);
  OpenFile in(file);
  std::string bytes;
  if (!in.isOpen() || !in.readInto(bytes, ScreenshotCheck::kindBytes)) {
    return std::string(unreadableMessage);
  }
  if (!ScreenshotCheck::kind(bytes)) return std::string(wrongKindMessage);
  // Refused before it is read into memory; one that grows meanwhile stops at the bound.
  if (in.size() > maxSourceBytes) return std::string(unpreparedMessage);
  // One byte past the bound is asked for, so that growth shows: after a 32-byte head up to
  // 268,435,425 more are read, and a total of 268,435,457 is refused below, while exactly 256 MiB
  // passes.
  if (!in.readInto(bytes, maxSourceBytes + 1 - bytes.size())) {
    return std::string(unreadableMessage);
  }
  if (bytes.size() > maxSourceBytes) return std::string(unpreparedMessage);

  std::optional<std::string> prepared = preparedScreenshot(bytes);
  // The re-encoded bytes are checked afresh, since their kind may differ from the source's: a HEIC
  // comes back as JPEG and must be named .jpg.
  const auto preparedKind =
      prepared ? ScreenshotCheck::acceptedKind(*prepared) : std::optional<ScreenshotKind>();
  if (!preparedKind) return std::string(unpreparedMessage);

  QImage preview;
  if (!preview.loadFromData(reinterpret_cast<const uchar*>(prepared->data()),
                            static_cast<int>(prepared->size())) ||
      preview.isNull()) {
    return std::string(unshownMessage);
  }
  const int number = ScreenshotCheck::nextNumber(fileNames(attached));
  return ReportShot{Uuid::random(), std::move(preview), std::move(*prepared),
                    ScreenshotCheck::fileName(number, *preparedKind)};
}

}  // namespace quillory::ScreenshotAttachment
