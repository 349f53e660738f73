#include "core/support/durable_file.h"

#include <fcntl.h>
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
  const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd < 0 || ::lseek(fd, 0, SEEK_END) < 0) {
    const int error = errno;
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
  Descriptor out(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
  if (out.fd < 0) fail(what, errno, file);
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
// failure (nothing is left behind then).
int writeTemporary(const std::filesystem::path& folder, std::string_view contents, mode_t mode,
                   std::filesystem::path& temporary) {
  // A short name of its own: a file's name plus a suffix could pass the name length limit.
  std::string pattern = (folder / ".quillory-rewrite-XXXXXX").string();
  Descriptor out(::mkstemp(pattern.data()));
  if (out.fd < 0) return errno;
  int error = ::fchmod(out.fd, mode) == 0 ? 0 : errno;
  if (error == 0) error = writeAll(out.fd, contents);
  if (error == 0) error = syncDescriptor(out.fd);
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
  int error = writeTemporary(folder, contents, mode, temporary);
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
  const int error = writeTemporary(folder, contents, 0644, temporary);
  if (error != 0) {
    fail("The file couldn't be saved in the folder " + quoted(folder), error, folder);
  }
  return temporary;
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
