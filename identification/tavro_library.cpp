#include "identification/tavro_library.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>
#include <utility>

#include "core/support/durable_file.h"
#include "core/support/text.h"

namespace quillory::TavroLibrary {

namespace fs = std::filesystem;
using Json = nlohmann::json;

namespace {

constexpr size_t maxFileNameBytes = 255;

[[noreturn]] void invalid(const std::string& why) {
  throw TavroProfileError("The tavro's profile file is not valid: " + why);
}

const Json& requiredMember(const Json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    invalid(std::string("\"") + key + "\" is missing.");
  }
  return *found;
}

std::string requiredString(const Json& object, const char* key) {
  const Json& value = requiredMember(object, key);
  if (!value.is_string()) invalid(std::string("\"") + key + "\" is not a string.");
  return value.get<std::string>();
}

// A folder of the library opened without following a link at its own name. Its files are
// reached through the descriptor, so a link placed in the library under a profile's name (or
// swapped in meanwhile) never takes a read, write or removal outside. Links above the library
// folder are followed as usual.
class OpenFolder {
 public:
  OpenFolder(const fs::path& library, const std::string& name)
      : fd_(::open((library / name).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)),
        error_(fd_ < 0 ? errno : 0) {}
  ~OpenFolder() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenFolder(OpenFolder&& other) noexcept
      : fd_(std::exchange(other.fd_, -1)), error_(other.error_) {}
  OpenFolder(const OpenFolder&) = delete;
  OpenFolder& operator=(const OpenFolder&) = delete;

  bool isOpen() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  // errno of the failed open: ELOOP or ENOTDIR for a link or anything else that is no folder.
  int error() const { return error_; }
  // A path that the kernel resolves inside the opened folder itself, whatever its name now
  // points to.
  fs::path path() const { return fs::path("/proc/self/fd") / std::to_string(fd_); }

 private:
  int fd_;
  int error_;
};

struct ReadProfile {
  std::string folderName;
  TavroProfile profile;
};

// Every folder entry whose "profile.json" reads and decodes, in the entries' name order
// (directory order is arbitrary).
std::vector<ReadProfile> readProfiles(const fs::path& library) {
  std::vector<std::string> entries;
  std::error_code error;
  for (fs::directory_iterator it(library, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with('.')) entries.push_back(std::move(name));
  }
  if (error) return {};
  std::sort(entries.begin(), entries.end());

  std::vector<ReadProfile> read;
  for (const std::string& entry : entries) {
    // Links and files are no profile folders.
    const OpenFolder folder(library, entry);
    if (!folder.isOpen()) continue;
    try {
      const std::string bytes =
          DurableFile::readRegular(profileFile(folder.path()), maxProfileFileBytes);
      read.push_back({entry, decode(bytes)});
    } catch (const std::exception&) {
      // Not a profile folder, or a profile that does not read: not listed.
    }
  }
  return read;
}

// The profile's folder, created as needed; throws a FileError when it cannot be made or is no
// plain folder.
OpenFolder createdProfileFolder(const fs::path& library, const Uuid& id) {
  DurableFile::createFolders(profileFolder(library, id));
  OpenFolder folder(library, id.text());
  if (folder.isOpen()) return folder;
  const int error = folder.error();
  const std::string what = "The tavro's folder \u201C" + id.text() + "\u201D";
  if (error == ELOOP || error == ENOTDIR) {
    throw FileError(what + " is not a plain folder.", error, profileFolder(library, id));
  }
  throw FileError(what + " couldn't be opened: " + std::generic_category().message(error) + ".",
                  error, profileFolder(library, id));
}

}  // namespace

fs::path folder(const fs::path& base) {
  return base / productFolderName / folderName;
}

fs::path profileFolder(const fs::path& library, const Uuid& id) {
  return library / id.text();
}

fs::path profileFile(const fs::path& profileFolder) {
  return profileFolder / profileFileName;
}

std::string snapshotName(const Uuid& id) {
  return "snapshot-" + id.text() + ".png";
}

std::string normalizedName(std::string_view text) {
  return Text::joined(Text::words(text), " ");
}

std::string encode(const TavroProfile& profile) {
  // nlohmann's object keeps its keys sorted, which is the order the file is written in.
  const Json object = {{"colorHex", profile.colorHex},
                       {"id", profile.id.text()},
                       {"name", profile.name},
                       {"pronoun", std::string(TavroPronouns::rawValue(profile.pronoun))},
                       {"snapshots", profile.snapshots}};
  try {
    return object.dump(2) + "\n";
  } catch (const Json::type_error&) {
    // The only failure of dump: a text that is no UTF-8.
    throw TavroProfileError("The tavro's name, colour or snapshot names are not valid text.");
  }
}

TavroProfile decode(std::string_view bytes) {
  Json object;
  try {
    object = Json::parse(bytes);
  } catch (const Json::parse_error& error) {
    invalid(std::string("it is not JSON (") + error.what() + ").");
  } catch (const Json::exception& error) {
    // Valid JSON the parser cannot hold, such as a number beyond the range of a double.
    invalid(std::string("it holds a value that can't be read (") + error.what() + ").");
  }
  if (!object.is_object()) invalid("it is not a JSON object.");

  TavroProfile profile;
  profile.colorHex = requiredString(object, "colorHex");
  const std::string idText = requiredString(object, "id");
  const auto id = Uuid::fromText(idText);
  if (!id) invalid("\"id\" is not a UUID.");
  profile.id = *id;
  profile.name = requiredString(object, "name");
  const Json& snapshots = requiredMember(object, "snapshots");
  if (!snapshots.is_array()) invalid("\"snapshots\" is not a list.");
  for (const Json& name : snapshots) {
    if (!name.is_string()) invalid("\"snapshots\" holds something other than a name.");
    profile.snapshots.push_back(name.get<std::string>());
  }
  profile.pronoun = TavroPronouns::fallback;
  if (const auto pronoun = object.find("pronoun"); pronoun != object.end() && !pronoun->is_null()) {
    if (!pronoun->is_string()) invalid("\"pronoun\" is not a string.");
    profile.pronoun =
        TavroPronouns::fromRawValue(pronoun->get<std::string>()).value_or(TavroPronouns::fallback);
  }
  return profile;
}

bool isPlainFileName(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.size() <= maxFileNameBytes &&
         name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos &&
         name != profileFileName;
}

std::optional<fs::path> snapshotFile(const fs::path& library, const Uuid& id,
                                     std::string_view name) {
  if (!isPlainFileName(name)) return std::nullopt;
  return profileFolder(library, id) / fs::path(std::string(name));
}

std::vector<TavroProfile> load(const std::optional<fs::path>& library) {
  if (!library) return {};
  std::vector<ReadProfile> read = readProfiles(*library);

  // One profile per id: snapshots and saves go to the folder named after the id, so the
  // profile read from that folder is the one that edits would change.
  std::map<Uuid, size_t> winner;
  for (size_t i = 0; i < read.size(); ++i) {
    const auto [slot, first] = winner.emplace(read[i].profile.id, i);
    if (!first && read[slot->second].folderName != read[i].profile.id.text() &&
        read[i].folderName == read[i].profile.id.text()) {
      slot->second = i;
    }
  }
  std::vector<TavroProfile> profiles;
  for (size_t i = 0; i < read.size(); ++i) {
    if (winner.at(read[i].profile.id) == i) profiles.push_back(std::move(read[i].profile));
  }
  std::stable_sort(profiles.begin(), profiles.end(), [](const auto& a, const auto& b) {
    return Text::compareLocalizedIgnoringCase(a.name, b.name) < 0;
  });
  return profiles;
}

void save(const std::optional<fs::path>& library, const TavroProfile& profile) {
  if (!library) {
    throw FileError("There's no data folder to keep tavros in (set HOME or XDG_DATA_HOME).",
                    ENOENT, fs::path());
  }
  const std::string bytes = encode(profile);
  // load() reads no more than this: a larger file would be saved and then never listed.
  if (bytes.size() > maxProfileFileBytes) {
    throw TavroProfileError("The tavro's profile is too large to save.");
  }
  const OpenFolder folder = createdProfileFolder(*library, profile.id);
  // A crash or a full disk while writing must not leave a torn file: the profile would vanish.
  DurableFile::replace(profileFile(folder.path()), bytes);
}

bool writeSnapshot(const std::optional<fs::path>& library, const Uuid& id, std::string_view name,
                   std::string_view bytes) {
  // readSnapshot() reads no more than this: a larger snapshot would never be printed.
  if (!library || !isPlainFileName(name) || bytes.size() > maxSnapshotFileBytes) return false;
  try {
    const OpenFolder folder = createdProfileFolder(*library, id);
    DurableFile::replace(folder.path() / std::string(name), bytes);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

std::optional<std::string> readSnapshot(const fs::path& library, const Uuid& id,
                                        std::string_view name) {
  if (!isPlainFileName(name)) return std::nullopt;
  const OpenFolder folder(library, id.text());
  if (!folder.isOpen()) return std::nullopt;
  try {
    return DurableFile::readRegular(folder.path() / std::string(name), maxSnapshotFileBytes);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

bool removeSnapshot(const std::optional<fs::path>& library, const Uuid& id,
                    std::string_view name) {
  if (!library || !isPlainFileName(name)) return false;
  const OpenFolder folder(*library, id.text());
  // unlink never removes a folder and removes a link itself, not what it points to.
  if (!folder.isOpen() || ::unlinkat(folder.fd(), std::string(name).c_str(), 0) != 0) {
    return false;
  }
  DurableFile::syncFolder(folder.path());
  return true;
}

bool removeProfile(const std::optional<fs::path>& library, const Uuid& id) {
  if (!library) return false;
  // Copies of the folder that hold the same id would otherwise be listed in its place.
  std::vector<std::string> folders = {id.text()};
  for (const ReadProfile& read : readProfiles(*library)) {
    if (read.profile.id == id && read.folderName != id.text()) folders.push_back(read.folderName);
  }
  bool removedAny = false;
  bool failed = false;
  for (const std::string& name : folders) {
    std::error_code error;
    const auto removed = fs::remove_all(*library / name, error);
    if (error || removed == static_cast<std::uintmax_t>(-1)) {
      failed = true;
    } else if (removed > 0) {
      removedAny = true;
    }
  }
  return removedAny && !failed;
}

}  // namespace quillory::TavroLibrary
