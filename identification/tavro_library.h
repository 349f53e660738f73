#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "core/appearance/tavro_profile.h"
#include "core/support/uuid.h"

namespace quillory {

// A profile that could not be turned into or read from "profile.json"; what() says why.
class TavroProfileError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The tavro profiles on disk: one folder per profile, named by its id, holding "profile.json"
// and the PNG snapshots it names, inside <data folder>/Quillory/Tavros.
//
// Snapshot names come from "profile.json", which anyone may have edited: a name is only ever
// turned into a path when it is a plain file name, so no name reads or deletes a file outside
// its profile's folder. Other names stay listed but are never used. Only regular files are
// read, each with a size cap, so a FIFO or a device in a profile folder cannot block. A link
// inside the library is never followed: one in place of a profile folder is no profile folder,
// so nothing is read, written or removed through it (links above the library folder are).
//
// The library folder is optional everywhere: without a data folder (no HOME) nothing is listed
// and every write fails.
namespace TavroLibrary {

inline constexpr std::string_view productFolderName = "Quillory";
inline constexpr std::string_view folderName = "Tavros";
inline constexpr std::string_view profileFileName = "profile.json";
// The picture a new profile was created from.
inline constexpr std::string_view firstSnapshotName = "snapshot.png";
inline constexpr size_t maxProfileFileBytes = 1 << 20;
inline constexpr size_t maxSnapshotFileBytes = size_t{64} << 20;

// <base>/Quillory/Tavros.
std::filesystem::path folder(const std::filesystem::path& base);
// <library>/<id in upper case>.
std::filesystem::path profileFolder(const std::filesystem::path& library, const Uuid& id);
// <profile folder>/profile.json.
std::filesystem::path profileFile(const std::filesystem::path& profileFolder);
// "snapshot-" + the id in upper case + ".png": the name of every snapshot after the first.
std::string snapshotName(const Uuid& id);

// The words of the text (split at white space and line breaks) joined by single spaces.
std::string normalizedName(std::string_view text);

// Pretty-printed JSON with the keys sorted; throws TavroProfileError (text that is no UTF-8).
std::string encode(const TavroProfile& profile);
// Requires "colorHex", "id" (UUID text), "name" and "snapshots" (strings); a missing, null or
// unknown "pronoun" string is `they`, any other kind fails. Throws TavroProfileError.
TavroProfile decode(std::string_view bytes);

// Not empty, not "." or "..", no "/" or NUL, at most 255 bytes, and not the profile file.
bool isPlainFileName(std::string_view name);
// The snapshot's file inside the profile's folder, or none when the name is not plain. For
// showing; reads, writes and removals go through the functions below.
std::optional<std::filesystem::path> snapshotFile(const std::filesystem::path& library,
                                                  const Uuid& id, std::string_view name);

// Every profile that reads and decodes, one per id, sorted by name (locale order, letter case
// ignored; equal names keep the folders' name order). When two folders hold the same id, the
// one named after it wins, else the first by name. Failures are silent: such entries (links
// and files among them) are not listed.
std::vector<TavroProfile> load(const std::optional<std::filesystem::path>& library);

// Writes "profile.json" whole (a temporary file renamed over the old one) in the folder named
// after the profile's id, creating folders as needed. A profile whose file would be larger than
// maxProfileFileBytes is refused, since it would not load again. Throws a std::runtime_error
// whose what() says why (FileError, TavroProfileError).
void save(const std::optional<std::filesystem::path>& library, const TavroProfile& profile);

// Stores the bytes under a plain name in the profile's folder, replacing a file of that name
// whole. False on any failure, and for more than maxSnapshotFileBytes (it would never be read).
bool writeSnapshot(const std::optional<std::filesystem::path>& library, const Uuid& id,
                   std::string_view name, std::string_view bytes);
// The bytes of a plain-named regular snapshot file of at most maxSnapshotFileBytes, or none.
std::optional<std::string> readSnapshot(const std::filesystem::path& library, const Uuid& id,
                                        std::string_view name);
// Deletes the plain-named entry (never a folder) in the profile's folder; false when nothing
// was deleted.
bool removeSnapshot(const std::optional<std::filesystem::path>& library, const Uuid& id,
                    std::string_view name);
// Deletes the folder named after the id with everything in it (links are removed, not
// followed), and every other folder holding a profile of that id, which load() would list in
// its place; false when a removal failed or there was none.
bool removeProfile(const std::optional<std::filesystem::path>& library, const Uuid& id);

}  // namespace TavroLibrary

}  // namespace quillory
