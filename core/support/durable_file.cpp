#include "core/support/durable_file.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <string>
#include <system_error>
#include <vector>

namespace quillory {

namespace DurableFile {

namespace {

std::string quoted(const std::filesystem::path& path) {
  return "\u201C" + path.filename().string() + "\u201D";
}

std::string reason(int error) {
  return std::generic_category().message(error);
}

[[noreturn]] void fail(const std::string& what, int error, const std::filesystem::path& path) {
  throw FileError(what + ": " + reason(error) + ".", error, path);
}

// Closes on every path out; a failing close cannot lose data that was already synced.
struct Descriptor {
  int fd = -1;
  explicit Descriptor(int d) : fd(d) {}
  ~Descriptor() {
    if (fd >= 0) ::close(fd);
  }
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
};

int writeAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;
    done += static_cast<size_t>(n);
  }
  return 0;
}

int syncDescriptor(int fd) {
  while (::fsync(fd) != 0) {
    if (errno != EINTR) return errno;
  }
  return 0;
}

// How many of the last bytes of a file, `tail`, belong to a character that was cut short; 0 when
// the last character is whole (or the bytes are no UTF-8 to speak of).
size_t cutCharacterBytes(std::string_view tail) {
  size_t continuation = 0;
  while (continuation < tail.size() &&
         (static_cast<unsigned char>(tail[tail.size() - 1 - continuation]) & 0xC0) == 0x80) {
    ++continuation;
  }
  if (continuation == tail.size()) return 0;
  const auto lead = static_cast<unsigned char>(tail[tail.size() - 1 - continuation]);
  const size_t length = (lead & 0xE0) == 0xC0   ? 2
                        : (lead & 0xF0) == 0xE0 ? 3
                        : (lead & 0xF8) == 0xF0 ? 4
                                                : 1;
  return length > continuation + 1 ? continuation + 1 : 0;
}

// A process killed part way through a write (a large one stops at a page boundary) leaves a
// last line without its line feed; what is appended next would run on from it. The line is
// ended, after dropping a character cut in half, so every line stays whole UTF-8. Returns 0 or
// the errno of the failure.
int endLastLine(int fd) {
  const off_t size = ::lseek(fd, 0, SEEK_END);
  if (size < 0) return errno;
  if (size == 0) return 0;
  char tail[4];
  const off_t from =
      size > static_cast<off_t>(sizeof tail) ? size - static_cast<off_t>(sizeof tail) : 0;
  const ssize_t n = ::pread(fd, tail, static_cast<size_t>(size - from), from);
  if (n < 0) return errno;
  const std::string_view bytes(tail, static_cast<size_t>(n));
  if (bytes.ends_with('\n')) return 0;
  const size_t cut = cutCharacterBytes(bytes);
  if (cut > 0) {
    // Moved back to the new end too, for a descriptor that does not append by itself.
    if (::ftruncate(fd, size - static_cast<off_t>(cut)) != 0 || ::lseek(fd, 0, SEEK_END) < 0) {
      return errno;
    }
    // The cut character may have been all there was of the line, or of the file (a window of
    // fewer than four bytes is the whole file).
    const std::string_view kept = bytes.substr(0, bytes.size() - cut);
    if (kept.empty() || kept.ends_with('\n')) return syncDescriptor(fd);
  }
  int error = writeAll(fd, "\n");
  if (error == 0) error = syncDescriptor(fd);
  return error;
}

std::filesystem::path folderOf(const std::filesystem::path& file) {
  auto parent = file.parent_path();
  return parent.empty() ? std::filesystem::path(".") : parent;
}

}  // namespace

bool exists(const std::filesystem::path& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

void createFolders(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> missing;
  for (auto at = folder; !at.empty() && !DurableFile::exists(at); at = at.parent_path()) {
    missing.push_back(at);
    if (at == at.parent_path()) break;
  }
  std::error_code error;
  std::filesystem::create_directories(folder, error);
  if (error) {
    throw FileError(
        "The folder " + quoted(folder) + " couldn't be created: " + error.message() + ".",
        error.value(), folder);
  }
  // A new folder's entry must reach storage too, or a synced file inside it can vanish.
  for (const auto& made : missing) syncFolder(folderOf(made));
}

void createNew(const std::filesystem::path& file, std::string_view contents) {
  const std::string what =
      "The file " + quoted(file) + " couldn't be saved in the folder " + quoted(folderOf(file));
  Descriptor out(::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
  if (out.fd < 0) {
    const int error = errno;
    throw FileError(what + ": " + reason(error) + ".", FileError::fileWriteUnknown, file);
  }
  int error = writeAll(out.fd, contents);
  if (error == 0) error = syncDescriptor(out.fd);
  if (error != 0) {
    ::unlink(file.c_str());
    throw FileError(what + ": " + reason(error) + ".", FileError::fileWriteUnknown, file);
  }
  syncFolder(folderOf(file));
}

int openForAppend(const std::filesystem::path& file) {
  // Read access too: ending a torn last line reads it first.
  const int fd = ::open(file.c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  int error = fd < 0 ? errno : endLastLine(fd);
  if (error == 0 && ::lseek(fd, 0, SEEK_END) < 0) error = errno;
  if (error != 0) {
    if (fd >= 0) ::close(fd);
    fail("The file " + quoted(file) + " couldn't be opened", error, file);
  }
  return fd;
}

int appendToDescriptor(int fd, std::string_view bytes, long long sizeBefore) {
  int error = writeAll(fd, bytes);
  if (error == 0) error = syncDescriptor(fd);
  if (error != 0 && sizeBefore >= 0) {
    // Whatever part of the line reached the file goes again, so the file ends with a whole line.
    if (::ftruncate(fd, static_cast<off_t>(sizeBefore)) == 0) syncDescriptor(fd);
  }
  return error;
}

void append(const std::filesystem::path& file, std::string_view bytes) {
  const std::string what = "The file " + quoted(file) + " couldn't be written";
  Descriptor out(::open(file.c_str(), O_RDWR | O_CLOEXEC));
  if (out.fd < 0) fail(what, errno, file);
  if (const int error = endLastLine(out.fd); error != 0) fail(what, error, file);
  const off_t end = ::lseek(out.fd, 0, SEEK_END);
  if (end < 0) fail(what, errno, file);
  const int error = appendToDescriptor(out.fd, bytes, end);
  if (error != 0) fail(what, error, file);
}

namespace {

// Reads to the end; a file that grows past maxBytes while it is read fails with EFBIG.
std::string readToEnd(int fd, const std::string& what, const std::filesystem::path& file,
                      size_t maxBytes) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      fail(what, errno, file);
    }
    if (n == 0) break;
    if (text.size() + static_cast<size_t>(n) > maxBytes) {
      throw FileError(what + ": it is larger than " + std::to_string(maxBytes) + " bytes.", EFBIG,
                      file);
    }
    text.append(buffer, static_cast<size_t>(n));
  }
  return text;
}

}  // namespace

std::string read(const std::filesystem::path& file) {
  const std::string what = "The file " + quoted(file) + " couldn't be read";
  Descriptor in(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (in.fd < 0) fail(what, errno, file);
  return readToEnd(in.fd, what, file, std::numeric_limits<size_t>::max());
}

std::string readRegular(const std::filesystem::path& file, size_t maxBytes) {
  const std::string what = "The file " + quoted(file) + " couldn't be read";
  struct stat info;
  if (::lstat(file.c_str(), &info) != 0) fail(what, errno, file);
  const auto notRegular = [&] {
    throw FileError(what + ": it is not a regular file.", EINVAL, file);
  };
  if (!S_ISREG(info.st_mode)) notRegular();
  // The entry may have changed since lstat: open without following or blocking, then check the
  // opened file itself.
  Descriptor in(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (in.fd < 0) fail(what, errno, file);
  if (::fstat(in.fd, &info) != 0) fail(what, errno, file);
  if (!S_ISREG(info.st_mode)) notRegular();
  if (static_cast<unsigned long long>(info.st_size) > maxBytes) {
    throw FileError(what + ": it is larger than " + std::to_string(maxBytes) + " bytes.", EFBIG,
                    file);
  }
  // It may still grow while it is read.
  return readToEnd(in.fd, what, file, maxBytes);
}

namespace {

// A synced temporary file with the contents and the mode, in the folder; gives the errno of a
// failure (nothing is left behind then). The file stays open in `copy` and locked while that
// lives, so a sweep never takes a copy whose writer still runs. Without the lock (a file
// system that has none) the copy still has the age rule.
int writeTemporary(const std::filesystem::path& folder, std::string_view contents, mode_t mode,
                   std::filesystem::path& temporary, Descriptor& copy) {
  // A short name of its own: a file's name plus a suffix could pass the name length limit.
  std::string pattern = (folder / (std::string(rewritePrefix) + "XXXXXX")).string();
  copy.fd = ::mkstemp(pattern.data());
  if (copy.fd < 0) return errno;
  (void)::flock(copy.fd, LOCK_EX);
  int error = ::fchmod(copy.fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = writeAll(copy.fd, contents);
  if (error == 0) error = syncDescriptor(copy.fd);
  if (error != 0) {
    ::unlink(pattern.c_str());
    return error;
  }
  temporary = pattern;
  return 0;
}

}  // namespace

void replace(const std::filesystem::path& file, std::string_view contents) {
  const std::string what = "The file " + quoted(file) + " couldn't be saved";
  const std::filesystem::path folder = folderOf(file);
  struct stat info;
  mode_t mode = 0644;
  if (::stat(file.c_str(), &info) == 0) mode = info.st_mode & 07777;
  std::filesystem::path temporary;
  Descriptor copy(-1);
  int error = writeTemporary(folder, contents, mode, temporary, copy);
  if (error == 0 && ::rename(temporary.c_str(), file.c_str()) != 0) {
    error = errno;
    ::unlink(temporary.c_str());
  }
  if (error != 0) fail(what, error, file);
  syncFolder(folder);
}

std::filesystem::path createTemporary(const std::filesystem::path& folder,
                                      std::string_view contents) {
  std::filesystem::path temporary;
  Descriptor copy(-1);
  const int error = writeTemporary(folder, contents, 0644, temporary, copy);
  if (error != 0) {
    fail("The file couldn't be saved in the folder " + quoted(folder), error, folder);
  }
  return temporary;
}

void removeStaleTemporaries(const std::filesystem::path& folder) {
  using Clock = std::filesystem::file_time_type::clock;
  const auto now = Clock::now();
  bool removed = false;
  std::error_code error;
  for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::filesystem::path& path = entry->path();
    const std::string name = path.filename().string();
    if (name.size() != rewritePrefix.size() + 6 || !name.starts_with(rewritePrefix)) continue;
    std::error_code statError;
    if (!std::filesystem::is_regular_file(entry->symlink_status(statError))) continue;
    const auto modified = entry->last_write_time(statError);
    // A younger copy may belong to a rewrite that has not taken its lock yet, or to a caller of
    // createTemporary() that is about to move it into place.
    if (statError || now - modified < staleTemporaryAge) continue;
    Descriptor stale(::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (stale.fd < 0 || ::flock(stale.fd, LOCK_EX | LOCK_NB) != 0) continue;
    if (::unlink(path.c_str()) == 0) removed = true;
  }
  if (removed) syncFolder(folder);
}

void move(const std::filesystem::path& from, const std::filesystem::path& to) {
  const std::string what = "The file " + quoted(from) + " couldn't be renamed to " + quoted(to);
  int result = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
  if (result != 0 && errno == EINVAL) {
    // A file system without no-replace renames; the caller has checked that `to` is free.
    if (DurableFile::exists(to)) fail(what, EEXIST, from);
    result = ::rename(from.c_str(), to.c_str());
  }
  if (result != 0) fail(what, errno, from);
  syncFolder(folderOf(to));
  if (folderOf(from) != folderOf(to)) syncFolder(folderOf(from));
}

void syncFolder(const std::filesystem::path& folder) {
  Descriptor dir(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (dir.fd >= 0) syncDescriptor(dir.fd);
}

}  // namespace DurableFile

}  // namespace quillory
