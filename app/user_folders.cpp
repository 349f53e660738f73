/*
 * Works out the user's base folders: resolve passes each variable through absoluteVariable and
 * falls back to a place under home.
 */
#include "app/user_folders.h"

namespace quillory {

namespace {

std::optional<std::filesystem::path> absoluteVariable(const UserFolders::Environment& environment,
                                                      const std::string& name) {
  // Calling an empty std::function would throw, so a missing environment counts as one with
  // nothing set.
  if (!environment) return std::nullopt;
  const auto value = environment(name);
  if (!value || value->empty()) return std::nullopt;
  std::filesystem::path path(*value);
  if (!path.is_absolute()) return std::nullopt;
  return path;
}

}  // namespace

UserFolders UserFolders::resolve(const Environment& environment,
                                 const std::filesystem::path& fallbackHome) {
  UserFolders folders;
  // Home comes first because the defaults below build on it: HOME=/h without XDG_CONFIG_HOME gives
  // /h/.config. The fallback is taken as it is, even when empty.
  folders.home = absoluteVariable(environment, "HOME").value_or(fallbackHome);
  folders.config =
      absoluteVariable(environment, "XDG_CONFIG_HOME").value_or(folders.home / ".config");
  folders.data =
      absoluteVariable(environment, "XDG_DATA_HOME").value_or(folders.home / ".local" / "share");
  folders.state =
      absoluteVariable(environment, "XDG_STATE_HOME").value_or(folders.home / ".local" / "state");
  return folders;
}

std::filesystem::path UserFolders::settingsFile() const {
  return config / "Quillory" / "Quillory.conf";
}

}  // namespace quillory
