#include "identification/tavro_library.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <system_error>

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
  // Directory order is arbitrary; the folders' names make the order stable.
  std::vector<std::string> entries;
  std::error_code error;
  for (fs::directory_iterator it(*library, error), end; !error && it != end; it.increment(error)) {
    std::string name = it->path().filename().string();
    if (!name.starts_with('.')) entries.push_back(std::move(name));
  }
  if (error) return {};
  std::sort(entries.begin(), entries.end());

  struct Read {
    std::string folderName;
    TavroProfile profile;
  };
  std::vector<Read> read;
  for (const std::string& entry : entries) {
    try {
      const std::string bytes =
          DurableFile::readRegular(profileFile(*library / entry), maxProfileFileBytes);
      read.push_back({entry, decode(bytes)});
    } catch (const std::exception&) {
      // Not a profile folder, or a profile that does not read: not listed.
    }
  }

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
  const fs::path folder = profileFolder(*library, profile.id);
  DurableFile::createFolders(folder);
  // A crash or a full disk while writing must not leave a torn file: the profile would vanish.
  DurableFile::replace(profileFile(folder), encode(profile));
}

bool writeSnapshot(const std::optional<fs::path>& library, const Uuid& id, std::string_view name,
                   std::string_view bytes) {
  if (!library) return false;
  const auto file = snapshotFile(*library, id, name);
  if (!file) return false;
  try {
    DurableFile::createFolders(file->parent_path());
    DurableFile::replace(*file, bytes);
    return true;
  } catch (const FileError&) {
    return false;
  }
}

std::optional<std::string> readSnapshot(const fs::path& library, const Uuid& id,
                                        std::string_view name) {
  const auto file = snapshotFile(library, id, name);
  if (!file) return std::nullopt;
  try {
    return DurableFile::readRegular(*file, maxSnapshotFileBytes);
  } catch (const FileError&) {
    return std::nullopt;
  }
}

bool removeSnapshot(const std::optional<fs::path>& library, const Uuid& id,
                    std::string_view name) {
  if (!library) return false;
  const auto file = snapshotFile(*library, id, name);
  // unlink never removes a folder and removes a link itself, not what it points to.
  if (!file || ::unlink(file->c_str()) != 0) return false;
  DurableFile::syncFolder(file->parent_path());
  return true;
}

bool removeProfile(const std::optional<fs::path>& library, const Uuid& id) {
  if (!library) return false;
  // load() lists a profile from any folder, whatever its name: every folder that holds the id
  // goes, or the profile would come back at the next load.
  std::vector<fs::path> folders{profileFolder(*library, id)};
  std::error_code error;
  for (fs::directory_iterator it(*library, error), end; !error && it != end; it.increment(error)) {
    const fs::path entry = it->path();
    const std::string name = entry.filename().string();
    if (name.starts_with('.') || name == id.text()) continue;
    try {
      if (decode(DurableFile::readRegular(profileFile(entry), maxProfileFileBytes)).id == id) {
        folders.push_back(entry);
      }
    } catch (const std::exception&) {
      // Not a profile folder, or not this profile.
    }
  }
  bool removedAny = false;
  bool failed = false;
  for (const fs::path& folder : folders) {
    std::error_code removeError;
    const auto removed = fs::remove_all(folder, removeError);
    if (removeError || removed == static_cast<std::uintmax_t>(-1)) {
      failed = true;
    } else if (removed > 0) {
      removedAny = true;
    }
  }
  return removedAny && !failed;
}

}  // namespace quillory::TavroLibrary
