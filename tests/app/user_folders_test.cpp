/*
 * Works out the home, config, data and state folders from made-up environments and compares each
 * with the expected path. Every table row supplies a map that stands in for the whole environment,
 * so the result does not depend on the machine running the tests. A separate test sets the config
 * folder by hand and checks only the path of the settings file below it.
 */
#include "app/user_folders.h"

#include <gtest/gtest.h>

#include <map>

namespace quillory {
namespace {

struct FoldersCase {
  // Doubles as the suffix of the generated test name, so it must be unique and hold only letters,
  // digits and underscores.
  const char* name;
  std::map<std::string, std::string> environment;
  // Filled by position in the rows: home, config, data, state.
  UserFolders expected;
};

class UserFoldersCases : public ::testing::TestWithParam<FoldersCase> {};

TEST_P(UserFoldersCases, FollowTheBaseDirectoryRules) {
  const auto& c = GetParam();
  const auto folders = UserFolders::resolve(
      [&](const std::string& name) -> std::optional<std::string> {
        const auto found = c.environment.find(name);
        // A missing variable is answered with nullopt, which differs from one set to an empty
        // string; the table has rows for both.
        if (found == c.environment.end()) return std::nullopt;
        return found->second;
      },
      "/home/account");
  EXPECT_EQ(folders.home, c.expected.home);
  EXPECT_EQ(folders.config, c.expected.config);
  EXPECT_EQ(folders.data, c.expected.data);
  EXPECT_EQ(folders.state, c.expected.state);
}

INSTANTIATE_TEST_SUITE_P(
    Table, UserFoldersCases,
    ::testing::Values(
        FoldersCase{"only_home",
                    {{"HOME", "/home/ann"}},
                    {"/home/ann", "/home/ann/.config", "/home/ann/.local/share",
                     "/home/ann/.local/state"}},
        FoldersCase{"every_variable",
                    {{"HOME", "/home/ann"},
                     {"XDG_CONFIG_HOME", "/cfg"},
                     {"XDG_DATA_HOME", "/data"},
                     {"XDG_STATE_HOME", "/state"}},
                    {"/home/ann", "/cfg", "/data", "/state"}},
        // Relative or empty values are ignored, as the rules say.
        FoldersCase{"relative_and_empty_ignored",
                    {{"HOME", "/home/ann"},
                     {"XDG_CONFIG_HOME", "cfg"},
                     {"XDG_DATA_HOME", ""},
                     {"XDG_STATE_HOME", "./state"}},
                    {"/home/ann", "/home/ann/.config", "/home/ann/.local/share",
                     "/home/ann/.local/state"}},
        FoldersCase{"no_home_takes_the_accounts",
                    {{"HOME", "relative"}},
                    {"/home/account", "/home/account/.config", "/home/account/.local/share",
                     "/home/account/.local/state"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(UserFolders, TheSettingsFileIsTheProductsInTheConfigFolder) {
  UserFolders folders;
  folders.config = "/cfg";
  EXPECT_EQ(folders.settingsFile(), "/cfg/Quillory/Quillory.conf");
}

}  // namespace
}  // namespace quillory
