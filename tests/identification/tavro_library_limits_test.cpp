// What a library round trip must keep at the edges of the file rules: a profile that saves
// must load again, a deleted profile must stay deleted, and reading may fail only in the way
// decode() promises.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "identification/tavro_library.h"
#include "identification_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

class TavroLibraryLimits : public ::testing::Test {
 protected:
  testing::TempDir base;
  const fs::path library = TavroLibrary::folder(base.path());
};

// save() writes any size; load() reads at most maxProfileFileBytes. A profile that saved
// without an error must not vanish from the next listing.
TEST_F(TavroLibraryLimits, AProfileThatSavesWithoutErrorLoadsAgain) {
  TavroProfile big{profileId('A'), "Wren", "#FF9EC7", {"snapshot.png"}, TavroPronoun::she};
  big.name = std::string(TavroLibrary::maxProfileFileBytes, 'w');
  bool saved = true;
  try {
    TavroLibrary::save(library, big);
  } catch (const std::exception&) {
    saved = false;
  }
  if (saved) {
    EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{big})
        << "save() reported success, yet the profile is no longer listed";
  }
}

// The same holds for a long snapshot list, which grows with every "Add snapshot".
TEST_F(TavroLibraryLimits, AProfileWithManySnapshotsLoadsAgain) {
  TavroProfile many{profileId('B'), "Wren", "#FF9EC7", {}, TavroPronoun::she};
  for (int i = 0; i < 20000; ++i) many.snapshots.push_back(TavroLibrary::snapshotName(Uuid::random()));
  bool saved = true;
  try {
    TavroLibrary::save(library, many);
  } catch (const std::exception&) {
    saved = false;
  }
  if (saved) {
    EXPECT_EQ(TavroLibrary::load(library).size(), 1u)
        << "save() reported success, yet the profile is no longer listed";
  }
}

// decode() promises TavroProfileError for every file it cannot read. A member it ignores
// holds a number too large for a double: valid JSON text.
TEST_F(TavroLibraryLimits, DecodeFailsOnlyWithItsOwnError) {
  const std::string file = R"({"colorHex": "#FF9EC7", "id": ")" + profileId('C').text() +
                           R"(", "name": "Wren", "snapshots": [], "score": 1e400})";
  try {
    TavroLibrary::decode(file);
  } catch (const TavroProfileError&) {
  } catch (const std::exception& other) {
    ADD_FAILURE() << "decode threw another kind of error: " << other.what();
  }
}

// Deep nesting inside an ignored member, within the file size cap: no crash.
TEST_F(TavroLibraryLimits, DeeplyNestedFileIsRefusedOrReadWithoutACrash) {
  const size_t depth = 400000;
  const std::string file = R"({"colorHex": "#FF9EC7", "id": ")" + profileId('D').text() +
                           R"(", "name": "Wren", "snapshots": [], "x": )" +
                           std::string(depth, '[') + std::string(depth, ']') + "}";
  ASSERT_LT(file.size(), TavroLibrary::maxProfileFileBytes);
  fs::create_directories(library / profileId('D').text());
  testing::writeFile(library / profileId('D').text() / "profile.json", file);
  EXPECT_EQ(TavroLibrary::load(library).size(), 1u);
}

// One profile per id: the folder named after the id wins. Deleting that profile removes the
// folder named after its id, and the other copy takes its place.
TEST_F(TavroLibraryLimits, ADeletedProfileStaysDeleted) {
  const TavroProfile wren{profileId('E'), "Wren", "#FF9EC7", {}, TavroPronoun::she};
  TavroLibrary::save(library, wren);
  // A copy someone made by hand (a backup of the folder, say).
  fs::copy(library / wren.id.text(), library / (wren.id.text() + " copy"),
           fs::copy_options::recursive);
  ASSERT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{wren});
  EXPECT_TRUE(TavroLibrary::removeProfile(library, wren.id));
  EXPECT_TRUE(TavroLibrary::load(library).empty())
      << "the deleted profile is listed again, from the copy";
}

}  // namespace
}  // namespace quillory
