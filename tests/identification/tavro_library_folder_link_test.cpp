// Snapshot names are used only inside their profile's folder. The folder itself is found by the
// profile's id: a link of that name, put into the library next to a profile folder carrying
// that id, must not take reads, writes and removals elsewhere.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "identification/tavro_library.h"
#include "identification_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

TEST(TavroLibraryFolderLink, ALinkedProfileFolderKeepsFilesOutsideSafe) {
  testing::TempDir base;
  const fs::path library = TavroLibrary::folder(base.path());
  const Uuid id = profileId('A');
  // Somewhere outside the library, with a file worth keeping.
  const fs::path outside = base.path() / "keys";
  fs::create_directories(outside);
  testing::writeFile(outside / "id_ed25519", "secret");
  // A profile folder under another name whose profile names that file, and a link named after
  // the profile's id.
  fs::create_directories(library / "Wren");
  testing::writeFile(library / "Wren" / "profile.json",
                     R"({"colorHex": "#FF9EC7", "id": ")" + id.text() +
                         R"(", "name": "Wren", "snapshots": ["id_ed25519"]})");
  fs::create_directory_symlink(outside, library / id.text());

  const auto profiles = TavroLibrary::load(library);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].snapshots, std::vector<std::string>{"id_ed25519"});

  EXPECT_FALSE(TavroLibrary::readSnapshot(library, id, "id_ed25519"))
      << "a file outside the library was read as a snapshot";
  EXPECT_FALSE(TavroLibrary::writeSnapshot(library, id, "snapshot-B.png", "png"));
  EXPECT_FALSE(fs::exists(outside / "snapshot-B.png")) << "a snapshot was written outside";
  EXPECT_FALSE(TavroLibrary::removeSnapshot(library, id, "id_ed25519"));
  EXPECT_TRUE(fs::exists(outside / "id_ed25519")) << "a file outside the library was deleted";
  try {
    TavroLibrary::save(library, profiles[0]);
  } catch (const std::exception&) {
  }
  EXPECT_FALSE(fs::exists(outside / "profile.json")) << "the profile was written outside";
}

}  // namespace
}  // namespace quillory
