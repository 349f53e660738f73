#pragma once

#include <chrono>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quillory {

// A failed file operation; what() is a sentence that can be shown to the user.
class FileError : public std::runtime_error {
 public:
  // The code of a file that could not be written for a reason the caller does not single out.
  static constexpr int fileWriteUnknown = 512;

  FileError(const std::string& description, int code, std::filesystem::path path)
      : std::runtime_error(description), code_(code), path_(std::move(path)) {}

  // errno of the failing call, or fileWriteUnknown.
  int code() const { return code_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  int code_;
  std::filesystem::path path_;
};

// File operations that leave either the old or the new state on storage, never a torn one.
// Every operation that changes something syncs the file, and the folder when an entry changes.
namespace DurableFile {

// True when anything (file, folder, dangling link) exists at the path.
bool exists(const std::filesystem::path& path);

// Creates the folder and its missing parents; an existing folder is fine.
void createFolders(const std::filesystem::path& folder);

// Creates a file that must not exist yet, with the given contents. A failure removes what was
// made and throws a FileError with the code fileWriteUnknown.
void createNew(const std::filesystem::path& file, std::string_view contents);

// Appends the bytes to an existing file and syncs it. When the write or the sync fails the file
// is cut back to its former length, so a line is never left half written. A last line that a
// killed process left without its line feed is ended first (a character it cut in half is
// dropped), so what is appended starts a line of its own.
void append(const std::filesystem::path& file, std::string_view bytes);

// Opens an existing file for appending, after ending a torn last line as append() does; the
// caller closes the descriptor. Throws a FileError.
int openForAppend(const std::filesystem::path& file);

// Appends to an open descriptor whose file is `sizeBefore` bytes long, then syncs; returns 0 or
// the errno of the failure (the file is cut back to `sizeBefore` on failure).
int appendToDescriptor(int fd, std::string_view bytes, long long sizeBefore);

std::string read(const std::filesystem::path& file);

// Reads a file that other programs or people may have put there: only a regular file (a final
// symbolic link is not followed, and a FIFO or device is never opened, so nothing blocks) of at
// most maxBytes. Anything else throws a FileError.
std::string readRegular(const std::filesystem::path& file, size_t maxBytes);

// Replaces the whole contents: a synced temporary file in the same folder takes the old file's
// place, then the folder is synced. The file keeps its permission bits.
void replace(const std::filesystem::path& file, std::string_view contents);

// Writes the contents to a new, synced temporary file (mode 0644) in the folder and gives its
// path, for the caller to move into place or remove. Throws a FileError.
std::filesystem::path createTemporary(const std::filesystem::path& folder,
                                      std::string_view contents);

// The hidden name of the temporary copies of replace() and createTemporary(): this prefix and
// six random characters.
inline constexpr std::string_view rewritePrefix = ".quillory-rewrite-";
// A copy this old that no rewrite holds is left from a process that died while replacing.
inline constexpr std::chrono::seconds staleTemporaryAge{60};

// Best effort: removes the folder's temporary copies that a process which died inside
// replace() left behind. A copy that a running rewrite still holds stays.
void removeStaleTemporaries(const std::filesystem::path& folder);

// Renames within one file system without replacing an existing item, then syncs the folders.
void move(const std::filesystem::path& from, const std::filesystem::path& to);

// Best effort: a failure to sync a folder cannot be mended by the caller.
void syncFolder(const std::filesystem::path& folder);

}  // namespace DurableFile

}  // namespace quillory
