#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace quillory {

// The user's base folders of the XDG base-directory rules, from the process environment: a
// variable that is unset, empty or not an absolute path counts as unset, and then the folder
// is the usual one under the home folder.
struct UserFolders {
  using Environment = std::function<std::optional<std::string>(const std::string& name)>;

  std::filesystem::path home;
  std::filesystem::path config;  // $XDG_CONFIG_HOME, else ~/.config
  std::filesystem::path data;    // $XDG_DATA_HOME, else ~/.local/share (tavro profiles)
  std::filesystem::path state;   // $XDG_STATE_HOME, else ~/.local/state (diagnostic logs)

  // `fallbackHome` is the home folder when $HOME is no absolute path (the account's own).
  static UserFolders resolve(const Environment& environment,
                             const std::filesystem::path& fallbackHome);

  // The settings file: <config>/Quillory/Quillory.conf.
  std::filesystem::path settingsFile() const;
};

}  // namespace quillory
