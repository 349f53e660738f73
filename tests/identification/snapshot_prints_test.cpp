/*
 * Exercises the store of snapshot prints: profiles and their PNG files are written to a temporary
 * library, loaded into prints, and then scored against a frame. Loading decides which files count,
 * while scoring picks each profile's nearest snapshot and also measures how far the frame moved
 * from the last one printed. That previous frame lives in the store between calls, so the order of
 * the scores calls matters in the frame delta test.
 */
#include "identification/snapshot_prints.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/identification/fake_image_codec.h"
#include "identification/tavro_library.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::pictureWithSquare;

class SnapshotPrintsTest : public ::testing::Test {
 protected:
  // The id text doubles as the profile's name. It must parse as a UUID, since the result is
  // dereferenced at once.
  TavroProfile profile(const char* idText, std::vector<std::string> snapshots) {
    return TavroProfile{*Uuid::fromText(idText), idText, "#FF9EC7", std::move(snapshots),
                        TavroPronoun::they};
  }
  void store(const TavroProfile& p, const std::string& name, const BitmapImage& image) {
    // A fatal assertion in a helper leaves only the helper, so the calling test goes on after a
    // failed write.
    ASSERT_TRUE(TavroLibrary::writeSnapshot(library, p.id, name, *codec.encodePNG(image)));
  }

  testing::TempDir base;
  const fs::path library = TavroLibrary::folder(base.path());
  testing::FakeImageCodec codec;
  // Members are built in the order they are declared: `library` needs `base`, and `prints` needs
  // `codec`, so each pair has to keep its order.
  SnapshotPrints prints{codec};

  const BitmapImage redLeft = pictureWithSquare(200, 150, 0x202020, 0xE04040, 10, 40, 60);
  // Differs from `redLeft` only in the square's x, 120 instead of 10, so the two are related
  // pictures with distinct prints.
  const BitmapImage redRight = pictureWithSquare(200, 150, 0x202020, 0xE04040, 120, 40, 60);
  const BitmapImage blue = pictureWithSquare(200, 150, 0x2040E0, 0xF0F0F0, 60, 60, 30);
};

TEST_F(SnapshotPrintsTest, NoProfilesOrNoSnapshotsScoreNothing) {
  prints.load({}, library);
  EXPECT_EQ(prints.loadedCount(), 0);
  EXPECT_TRUE(prints.scores(redLeft, {}).distances.empty());
  const auto empty = profile("00000000-0000-4000-8000-000000000001", {});
  prints.load({empty}, library);
  EXPECT_TRUE(prints.scores(redLeft, {empty}).distances.empty());
  // Without a data folder nothing loads.
  const auto red = profile("00000000-0000-4000-8000-000000000002", {"snapshot.png"});
  store(red, "snapshot.png", redLeft);
  prints.load({red}, library);
  EXPECT_EQ(prints.loadedCount(), 1);
  // The load before this one left one print, so a count of 0 shows that loading replaces the old
  // prints even when there is no folder to read.
  prints.load({red}, std::nullopt);
  EXPECT_EQ(prints.loadedCount(), 0);
  EXPECT_TRUE(prints.prints().empty());
}

TEST_F(SnapshotPrintsTest, EachProfileScoresItsClosestSnapshot) {
  const auto red = profile("00000000-0000-4000-8000-000000000001", {"snapshot.png", "second.png"});
  const auto other = profile("00000000-0000-4000-8000-000000000002", {"snapshot.png"});
  store(red, "snapshot.png", redLeft);
  store(red, "second.png", redRight);
  store(other, "snapshot.png", blue);
  prints.load({red, other}, library);
  // Two snapshots of one profile and one of the other: the count is of snapshots, not of profiles.
  EXPECT_EQ(prints.loadedCount(), 3);
  // Prints are keyed by the profile's id text, a slash and the file name, which lets both profiles
  // own a "snapshot.png".
  EXPECT_EQ(prints.prints().count("00000000-0000-4000-8000-000000000001/second.png"), 1u);

  const auto scores = prints.scores(redRight, {red, other});
  ASSERT_EQ(scores.distances.size(), 2u);
  // The frame is the very picture stored as "second.png", so the distance is exactly 0 although
  // the profile's first snapshot lies farther away.
  EXPECT_EQ(scores.distances.at(red.id), 0.0f);
  EXPECT_GT(scores.distances.at(other.id), 0.0f);
  // A profile's distance is over its own snapshots only.
  const auto onlyFirst = prints.scores(redRight, {profile(red.id.text().c_str(), {"snapshot.png"})});
  // The print of "second.png" is still loaded and would give 0, but this copy of the profile does
  // not list it, so it must not count.
  EXPECT_GT(onlyFirst.distances.at(red.id), 0.0f);
}

TEST_F(SnapshotPrintsTest, AProfileWithoutUsableSnapshotsIsLeftOut) {
  // Three ways for a snapshot to fail: no such file, bytes that are no image, and an empty file.
  // None may stop the next profile from loading.
  const auto broken = profile("00000000-0000-4000-8000-000000000003",
                              {"missing.png", "garbage.png", "empty.png"});
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, broken.id, "garbage.png", "not an image"));
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, broken.id, "empty.png", ""));
  const auto red = profile("00000000-0000-4000-8000-000000000001", {"snapshot.png"});
  store(red, "snapshot.png", redLeft);
  prints.load({broken, red}, library);
  EXPECT_EQ(prints.loadedCount(), 1);
  const auto scores = prints.scores(redLeft, {broken, red});
  // The id is absent from the map, so callers must not expect an entry for each profile they pass
  // in.
  EXPECT_EQ(scores.distances.count(broken.id), 0u);
  EXPECT_EQ(scores.distances.count(red.id), 1u);
}

TEST_F(SnapshotPrintsTest, FrameDeltaIsMeasuredAgainstTheLastPrintedFrame) {
  const auto red = profile("00000000-0000-4000-8000-000000000001", {"snapshot.png"});
  store(red, "snapshot.png", redLeft);
  prints.load({red}, library);
  // The first frame has nothing before it, so there is no delta, yet it becomes the frame the next
  // one is measured against.
  EXPECT_FALSE(prints.scores(redLeft, {red}).frameDelta);
  const auto second = prints.scores(redRight, {red});
  ASSERT_TRUE(second.frameDelta);
  EXPECT_EQ(*second.frameDelta, *printDistance(*featurePrint(redRight), *featurePrint(redLeft)));

  // An unprintable frame scores nothing and leaves the previous print alone.
  const auto unprintable = prints.scores(BitmapImage{}, {red});
  EXPECT_TRUE(unprintable.distances.empty());
  EXPECT_FALSE(unprintable.frameDelta);
  // The delta is taken from `redRight`, the last frame that had a print, and not from the empty
  // picture in between.
  EXPECT_EQ(prints.scores(blue, {red}).frameDelta,
            printDistance(*featurePrint(blue), *featurePrint(redRight)));

  // A profile load keeps it; a session start clears it.
  prints.load({red}, library);
  // The same frame again: what matters is that a delta exists at all after the reload.
  EXPECT_TRUE(prints.scores(blue, {red}).frameDelta);
  prints.clearPreviousFrame();
  EXPECT_FALSE(prints.scores(blue, {red}).frameDelta);
}

TEST_F(SnapshotPrintsTest, ANameListedTwiceCountsTwiceAndIsStoredOnce) {
  const auto red = profile("00000000-0000-4000-8000-000000000001", {"snapshot.png", "snapshot.png"});
  store(red, "snapshot.png", redLeft);
  prints.load({red}, library);
  // The count follows the two list entries, while the map holds one print because both share a
  // key.
  EXPECT_EQ(prints.loadedCount(), 2);
  EXPECT_EQ(prints.prints().size(), 1u);
}

// The file is looked up under the folder named after the id, wherever the profile was read.
TEST_F(SnapshotPrintsTest, SnapshotsAreFoundUnderTheProfilesId) {
  const auto red = profile("00000000-0000-4000-8000-000000000001", {"snapshot.png"});
  fs::create_directories(library / "elsewhere");
  testing::writeFile(library / "elsewhere" / "snapshot.png", *codec.encodePNG(redLeft));
  prints.load({red}, library);
  // The picture is valid and lies inside the library, but in a folder not named after the id, so
  // it is not found.
  EXPECT_EQ(prints.loadedCount(), 0);
  store(red, "snapshot.png", redLeft);
  prints.load({red}, library);
  EXPECT_EQ(prints.loadedCount(), 1);
}

// Names in "profile.json" that point out of the profile folder: the victim is never read,
// and removing the names deletes nothing outside.
TEST_F(SnapshotPrintsTest, SnapshotNamesCannotReachOtherFiles) {
  const fs::path victim = base / "victim.png";
  testing::writeFile(victim, *codec.encodePNG(redLeft));
  const auto id = *Uuid::fromText("00000000-0000-4000-8000-000000000001");
  // The names climb out by relative steps, give an absolute path, climb through a subfolder, name
  // a folder or nothing, and last name a real file of the profile that is no snapshot.
  const std::vector<std::string> names = {"../../../victim.png", victim.string(),
                                          "sub/../../../../victim.png", "..", ".", "",
                                          "profile.json"};
  TavroProfile attacker{id, "Attacker", "#FF9EC7", names, TavroPronoun::they};
  TavroLibrary::save(library, attacker);
  const auto loaded = TavroLibrary::load(library);
  ASSERT_EQ(loaded.size(), 1u);
  EXPECT_EQ(loaded[0].snapshots, names);  // still listed

  prints.load(loaded, library);
  EXPECT_EQ(prints.loadedCount(), 0);
  // A count of 0 could also come from a failed decode; no decodes at all shows that no file's
  // bytes even got that far.
  EXPECT_EQ(codec.decodes, 0);
  for (const auto& name : names) {
    SCOPED_TRACE(name);
    // Each removal must report that it removed nothing, including "profile.json", whose survival
    // is checked after the loop.
    EXPECT_FALSE(TavroLibrary::removeSnapshot(library, id, name));
  }
  EXPECT_EQ(testing::readFile(victim), *codec.encodePNG(redLeft));
  EXPECT_TRUE(fs::exists(TavroLibrary::profileFile(TavroLibrary::profileFolder(library, id))));
}

}  // namespace
}  // namespace quillory
