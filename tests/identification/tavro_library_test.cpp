/*
 * Runs TavroLibrary against real files in a temporary folder: the paths it builds, the JSON text
 * of a profile, the listing, saving, deleting and snapshot pictures. The tests that touch the disk
 * share a fixture whose put() plants raw profile.json text, so a test can set up a state without
 * going through save() and then compare what load() lists. Two helpers write that text: json() for
 * a readable profile with a given id and name, file() for one with members changed or dropped.
 * Size limits and links are checked by the result of the call and also by what is left on disk
 * afterwards.
 */
#include "identification/tavro_library.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <map>
#include <thread>
#include <vector>

#include "core/support/durable_file.h"
#include "identification_test_support.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// `n` has to be 0 to 9, because it turns into one character: 3 becomes '3', while 10 would become
// the ':' that follows '9' in ASCII. Equal numbers give equal ids, which is how a test plants
// several folders for one profile.
Uuid id(int n) {
  return profileId(char('0' + n));
}

// The snapshot is just a name in the list. No picture is written for it, and load() is expected to
// list the profile all the same.
TavroProfile profile(int n, std::string name, TavroPronoun pronoun = TavroPronoun::they) {
  return TavroProfile{id(n), std::move(name), "#FF9EC7", {"snapshot.png"}, pronoun};
}

// Both arguments are pasted in unescaped, so neither may hold a quote or a backslash, or the text
// stops being the JSON the test means to plant.
std::string json(const std::string& id, const std::string& name) {
  return R"({"colorHex": "#123456", "id": ")" + id + R"(", "name": ")" + name +
         R"(", "snapshots": ["snapshot.png"], "pronoun": "he"})";
}

// Keeps the order of the list, so comparing the result checks the sorting of load() as well as
// which profiles it found.
std::vector<std::string> names(const std::vector<TavroProfile>& profiles) {
  std::vector<std::string> out;
  for (const auto& p : profiles) out.push_back(p.name);
  return out;
}

class TavroLibraryTest : public ::testing::Test {
 protected:
  // A profile folder with the given "profile.json" contents.
  void put(const std::string& folderName, const std::string& contents) {
    // Creates the library folder too when it is missing, so a test can call put() first without
    // any other setup.
    fs::create_directories(library / folderName);
    testing::writeFile(library / folderName / "profile.json", contents);
  }

  // Has to be declared before `library`: members are initialised in the order of their
  // declaration, and `library` is computed from this path.
  testing::TempDir base;
  const fs::path library = TavroLibrary::folder(base.path());
};

// The id is given in lower case and expected in upper case, in the folder name as well as in the
// snapshot name. On a file system that tells case apart, another spelling would be another folder.
TEST(TavroLibraryPaths, FolderLayout) {
  const fs::path base = "/data";
  EXPECT_EQ(TavroLibrary::folder(base), fs::path("/data/Quillory/Tavros"));
  const Uuid profileID = *Uuid::fromText("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d");
  EXPECT_EQ(TavroLibrary::profileFolder("/data/Quillory/Tavros", profileID),
            fs::path("/data/Quillory/Tavros/0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D"));
  EXPECT_EQ(TavroLibrary::profileFile("/x/P"), fs::path("/x/P/profile.json"));
  EXPECT_EQ(TavroLibrary::snapshotName(profileID),
            "snapshot-0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D.png");
}

// Runs of white space shrink to one space and the ends are trimmed, so a name of nothing but white
// space becomes empty. The colon stays, unlike in TavroCaptionName::cleaned.
TEST(TavroLibraryPaths, NormalizedName) {
  EXPECT_EQ(TavroLibrary::normalizedName("  Sir \n\t Oberon  "), "Sir Oberon");
  EXPECT_EQ(TavroLibrary::normalizedName("Sir: Oberon"), "Sir: Oberon");
  EXPECT_EQ(TavroLibrary::normalizedName(" \n\t\r "), "");
  // The line separator U+2028 and the no-break space U+00A0 count as white space too, although
  // neither is ASCII.
  EXPECT_EQ(TavroLibrary::normalizedName("Wren\u2028Lee\u00a0Ash"), "Wren Lee Ash");
}

TEST(TavroLibraryCoding, EncodesEveryMemberSortedOnePerLine) {
  TavroProfile p{*Uuid::fromText("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d"), "Wren \"the\" Bold",
                 "#FF9EC7", {"snapshot.png", "snapshot-X.png"}, TavroPronoun::she};
  const std::string text = TavroLibrary::encode(p);
  // Each pattern starts with the line break before the member and ends with the one after it, so a
  // match proves that the member has a line to itself, indented by two spaces. The search for the
  // snapshots stops at the bracket and leaves the layout of the list open.
  const size_t colour = text.find("\n  \"colorHex\": \"#FF9EC7\",\n");
  const size_t idLine = text.find("\n  \"id\": \"0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D\",\n");
  const size_t name = text.find("\n  \"name\": \"Wren \\\"the\\\" Bold\",\n");
  const size_t pronoun = text.find("\n  \"pronoun\": \"she\",\n");
  const size_t snapshots = text.find("\n  \"snapshots\": [");
  // A member that was not found has position npos, the largest size_t, and would pass as the
  // right-hand side of the order checks below. That is why these checks stop the test first.
  ASSERT_NE(colour, std::string::npos) << text;
  ASSERT_NE(idLine, std::string::npos) << text;
  ASSERT_NE(name, std::string::npos) << text;
  ASSERT_NE(pronoun, std::string::npos) << text;
  ASSERT_NE(snapshots, std::string::npos) << text;
  EXPECT_LT(colour, idLine);
  EXPECT_LT(idLine, name);
  EXPECT_LT(name, pronoun);
  EXPECT_LT(pronoun, snapshots);
  // Quotes in the name are escaped on the way out and have to come back as they were.
  EXPECT_EQ(TavroLibrary::decode(text), p);
}

// The byte 0xFF occurs nowhere in UTF-8, and JSON text has to be UTF-8. The failure must be
// TavroProfileError, not the JSON library's own exception.
TEST(TavroLibraryCoding, TextThatIsNoUtf8CannotBeEncoded) {
  EXPECT_THROW(TavroLibrary::encode(profile(1, "Wren\xff")), TavroProfileError);
}

// `name` becomes part of the test's name, so it has to be unique within the list and made of
// letters, digits and underscores.
struct DecodeCase {
  const char* name;
  std::string file;
  // None: the profile fails to read.
  std::optional<TavroPronoun> pronoun;
};

class TavroProfileDecode : public ::testing::TestWithParam<DecodeCase> {};

// The checks on id and snapshots can be the same for each case that reads, because those cases
// change nothing but the pronoun or add an ignored member.
TEST_P(TavroProfileDecode, ReadsOrFails) {
  const DecodeCase& c = GetParam();
  // Has to return before the lines below, which dereference `c.pronoun`.
  if (!c.pronoun) {
    EXPECT_THROW(TavroLibrary::decode(c.file), TavroProfileError);
    return;
  }
  const TavroProfile decoded = TavroLibrary::decode(c.file);
  EXPECT_EQ(decoded.pronoun, *c.pronoun);
  EXPECT_EQ(decoded.id.text(), "0A1B2C3D-4E5F-4A6B-8C7D-8E9F0A1B2C3D");
  EXPECT_EQ(decoded.snapshots, std::vector<std::string>{"snapshot.png"});
}

// A "profile.json" with the four required members, each replaced (a JSON value) or dropped
// (none) as asked, and any other members added.
std::string file(const std::map<std::string, std::optional<std::string>>& changes = {}) {
  // A map keeps its keys sorted, so the members always come out in the same order and a case such
  // as "truncated" cuts at a known place.
  std::map<std::string, std::string> members = {
      {"colorHex", R"("#FF9EC7")"},
      {"id", R"("0a1b2c3d-4e5f-4a6b-8c7d-8e9f0a1b2c3d")"},
      {"name", R"("Wren")"},
      {"snapshots", R"(["snapshot.png"])"}};
  for (const auto& [key, value] : changes) {
    // The value is pasted in as raw JSON: null stands as it is, while a text has to bring its own
    // quotes.
    if (value) {
      members[key] = *value;
    } else {
      members.erase(key);
    }
  }
  std::string out;
  for (const auto& [key, value] : members) {
    // The first member opens the object and later ones start with a comma. With "name" dropped the
    // result is {"colorHex": ..., "id": ..., "snapshots": ...}. At least one member has to remain,
    // since the opening brace comes with the first one.
    out += (out.empty() ? "{\"" : ", \"") + key + "\": " + value;
  }
  return out + "}";
}

// A pronoun that is missing, null or an unknown text falls back to "they", and "He" counts as
// unknown because of its capital. A pronoun of another JSON type makes the whole profile fail, as
// does a required member that is missing or of the wrong type. The "truncated" case keeps 40
// characters, which ends inside the id, right after "0a1b2c3d-".
INSTANTIATE_TEST_SUITE_P(
    Files, TavroProfileDecode,
    ::testing::Values(
        DecodeCase{"pronounMissing", file(), TavroPronoun::they},
        DecodeCase{"pronounNull", file({{"pronoun", "null"}}), TavroPronoun::they},
        DecodeCase{"pronounUnknown", file({{"pronoun", R"("it")"}}), TavroPronoun::they},
        DecodeCase{"pronounCapitalised", file({{"pronoun", R"("He")"}}), TavroPronoun::they},
        DecodeCase{"pronounShe", file({{"pronoun", R"("she")"}}), TavroPronoun::she},
        DecodeCase{"otherMembersIgnored", file({{"pronoun", R"("he")"}, {"mood", "[1, 2]"}}),
                   TavroPronoun::he},
        DecodeCase{"pronounNumber", file({{"pronoun", "1"}}), std::nullopt},
        DecodeCase{"pronounList", file({{"pronoun", R"(["he"])"}}), std::nullopt},
        DecodeCase{"pronounObject", file({{"pronoun", "{}"}}), std::nullopt},
        DecodeCase{"pronounBool", file({{"pronoun", "true"}}), std::nullopt},
        DecodeCase{"nameMissing", file({{"name", std::nullopt}}), std::nullopt},
        DecodeCase{"nameNull", file({{"name", "null"}}), std::nullopt},
        DecodeCase{"nameNumber", file({{"name", "7"}}), std::nullopt},
        DecodeCase{"colourMissing", file({{"colorHex", std::nullopt}}), std::nullopt},
        DecodeCase{"idMissing", file({{"id", std::nullopt}}), std::nullopt},
        DecodeCase{"idNotUuid", file({{"id", R"("not-a-uuid")"}}), std::nullopt},
        DecodeCase{"idNumber", file({{"id", "12"}}), std::nullopt},
        DecodeCase{"snapshotsMissing", file({{"snapshots", std::nullopt}}), std::nullopt},
        DecodeCase{"snapshotsText", file({{"snapshots", R"("snapshot.png")"}}),
                   std::nullopt},
        DecodeCase{"snapshotsHoldNumber", file({{"snapshots", R"(["a.png", 3])"}}),
                   std::nullopt},
        DecodeCase{"list", "[" + file() + "]", std::nullopt},
        DecodeCase{"truncated", file().substr(0, 40), std::nullopt},
        DecodeCase{"empty", "", std::nullopt},
        DecodeCase{"notUtf8", file({{"name", "\"W\xff\""}}), std::nullopt},
        // Valid JSON that the parser cannot hold still fails the way decode promises.
        DecodeCase{"numberBeyondADouble", file({{"score", "1e400"}}), std::nullopt}),
    [](const ::testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Nothing has created the library yet, so the first call meets a missing folder. The second stands
// for having no data folder at all. Both give an empty list and no error.
TEST_F(TavroLibraryTest, NoFolderOrNoDataFolderListsNothing) {
  EXPECT_TRUE(TavroLibrary::load(library).empty());
  EXPECT_TRUE(TavroLibrary::load(std::nullopt).empty());
}

// Three entries can be read and the others are left out, each for a reason of its own. The
// expected order also shows that case is ignored: by plain byte order "bert" would come after
// "Cleo".
TEST_F(TavroLibraryTest, ListsReadableProfilesByNameIgnoringCase) {
  put(id(1).text(), json(id(1).text(), "Cleo"));
  put(id(2).text(), json(id(2).text(), "bert"));
  put(id(3).text(), json(id(3).text(), "Anna"));
  fs::create_directories(library / id(4).text());  // no profile.json
  // The text is a readable profile, so what keeps it out is that it lies directly in the library
  // and not in a folder of its own.
  testing::writeFile(library / "stray.txt", json(id(5).text(), "Stray"));
  // Readable as well: the leading dot of the folder's name is the reason it is skipped.
  put(".hidden", json(id(6).text(), "Hidden"));
  put(id(7).text(), R"({"colorHex": "#123456", "id": ")" + id(7).text() +
                        R"(", "snapshots": []})");  // no name
  // Has its name and all other required members, but a number as pronoun, which decode() refuses.
  // One such file must not stop the others from being listed.
  put(id(8).text(), file({{"pronoun", "2"}}));
  EXPECT_EQ(names(TavroLibrary::load(library)), (std::vector<std::string>{"Anna", "bert", "Cleo"}));
}

// Directory order is arbitrary; profiles of equal names come in their folders' name order.
TEST_F(TavroLibraryTest, EqualNamesKeepTheOrderOfTheirFolders) {
  std::vector<std::string> expected;
  // The folders are made out of order, and odd numbers get "wren" while even ones get "Wren".
  // Breaking the tie by the exact spelling would put 2 and 8 ahead of the rest.
  for (int n : {9, 3, 7, 1, 5, 2, 8}) put(id(n).text(), json(id(n).text(), n % 2 ? "wren" : "Wren"));
  for (int n : {1, 2, 3, 5, 7, 8, 9}) expected.push_back(id(n).text());
  std::vector<std::string> ids;
  for (const auto& p : TavroLibrary::load(library)) ids.push_back(p.id.text());
  EXPECT_EQ(ids, expected);
}

TEST_F(TavroLibraryTest, OneProfilePerIdAndTheFolderNamedAfterItWins) {
  // Sorted by folder name, the copy comes first.
  put("0-copy", json(id(1).text(), "Copy"));
  // Neither the first nor the last of the three folders by name, so taking simply the first or the
  // last one found would fail here.
  put(id(1).text(), json(id(1).text(), "Original"));
  put("1-other", json(id(1).text(), "Later copy"));
  // Neither is named after the id: the first by folder name.
  put("a-first", json(id(2).text(), "First"));
  put("b-second", json(id(2).text(), "Second"));
  // Five folders hold two ids, so two profiles are listed, sorted by their own names and not by
  // folder.
  EXPECT_EQ(names(TavroLibrary::load(library)), (std::vector<std::string>{"First", "Original"}));
}

TEST_F(TavroLibraryTest, AProfileInAnotherFolderIsListedAndSavedUnderItsId) {
  put("renamed-by-hand", json(id(1).text(), "Wren"));
  auto profiles = TavroLibrary::load(library);
  ASSERT_EQ(profiles.size(), 1u);
  profiles[0].name = "Wren Ash";
  // Saving goes by the id, so it creates a second folder and leaves "renamed-by-hand" with the old
  // name inside. The last check relies on the folder named after the id winning over it.
  TavroLibrary::save(library, profiles[0]);
  EXPECT_EQ(TavroLibrary::decode(testing::readFile(library / id(1).text() / "profile.json")).name,
            "Wren Ash");
  EXPECT_EQ(names(TavroLibrary::load(library)), std::vector<std::string>{"Wren Ash"});
}

TEST_F(TavroLibraryTest, SaveAndLoadRoundTrip) {
  const TavroProfile wren{id(1), "Wren", "#7FC8FF80", {"snapshot.png", "snapshot-A.png"},
                          TavroPronoun::she};
  const TavroProfile oberon = profile(2, "Oberon", TavroPronoun::he);
  TavroLibrary::save(library, wren);
  TavroLibrary::save(library, oberon);
  // `wren` was saved first, yet `oberon` is listed first, since the order comes from the names.
  EXPECT_EQ(TavroLibrary::load(library), (std::vector<TavroProfile>{oberon, wren}));
  // Only the profile and nothing else is left in its folder.
  EXPECT_EQ(std::distance(fs::directory_iterator(library / id(1).text()), fs::directory_iterator()),
            1);

  // A folder removed meanwhile is made again, with the profile file alone.
  fs::remove_all(library / id(2).text());
  TavroLibrary::save(library, oberon);
  EXPECT_EQ(TavroLibrary::load(library), (std::vector<TavroProfile>{oberon, wren}));
}

// A crash or full disk during a save must leave the old profile, not a torn file.
TEST_F(TavroLibraryTest, ASaveThatStopsPartWayKeepsTheOldProfile) {
  const TavroProfile wren = profile(1, "Wren");
  TavroLibrary::save(library, wren);
  TavroProfile longer = wren;
  // 200 names of 49 characters make 9,800 bytes, far beyond the 600 allowed below, so the write
  // has to break off part way.
  longer.snapshots.assign(200, "snapshot-00000000-0000-4000-8000-000000000000.png");
  {
    // The limit lasts for this block, so it is gone before load() runs. The expected FileError
    // shows that writing failed, whereas a profile over the library's own size cap gives
    // TavroProfileError.
    testing::FileSizeLimit limit(600);
    EXPECT_THROW(TavroLibrary::save(library, longer), FileError);
  }
  EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{wren});
}

// save() throws with a reason, while the snapshot and remove functions report the same situations
// by returning false.
TEST_F(TavroLibraryTest, SaveFailuresSayWhy) {
  // A folder where the profile file should be.
  fs::create_directories(library / id(1).text() / "profile.json");
  try {
    TavroLibrary::save(library, profile(1, "Wren"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    // The message has to name the file that could not be written. Its remaining words are left
    // open.
    EXPECT_NE(std::string(error.what()).find("profile.json"), std::string::npos) << error.what();
  }
  EXPECT_TRUE(TavroLibrary::load(library).empty());

  // The data folder is a file.
  testing::writeFile(base / "file", "x");
  // No folder can be made below a regular file, so saving fails before there is any place for the
  // profile.
  const fs::path underFile = TavroLibrary::folder(base / "file");
  EXPECT_THROW(TavroLibrary::save(underFile, profile(2, "Ash")), FileError);
  EXPECT_FALSE(TavroLibrary::writeSnapshot(underFile, id(2), "snapshot.png", "png"));

  try {
    TavroLibrary::save(std::nullopt, profile(3, "Oak"));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_STREQ(error.what(),
                 "There's no data folder to keep tavros in (set HOME or XDG_DATA_HOME).");
  }
  EXPECT_FALSE(TavroLibrary::writeSnapshot(std::nullopt, id(3), "snapshot.png", "png"));
  EXPECT_FALSE(TavroLibrary::removeSnapshot(std::nullopt, id(3), "snapshot.png"));
  EXPECT_FALSE(TavroLibrary::removeProfile(std::nullopt, id(3)));
}

TEST_F(TavroLibraryTest, SnapshotsAreWrittenReadAndRemovedInTheProfileFolder) {
  // No profile was saved for this id, so writeSnapshot() has to create the profile's folder
  // itself. The second write replaces the first picture.
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, id(1), "snapshot.png", "first"));
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, id(1), "snapshot.png", "second"));
  EXPECT_EQ(testing::readFile(library / id(1).text() / "snapshot.png"), "second");
  EXPECT_EQ(TavroLibrary::readSnapshot(library, id(1), "snapshot.png"), "second");
  EXPECT_TRUE(TavroLibrary::removeSnapshot(library, id(1), "snapshot.png"));
  // The file is already gone, and false tells the caller that nothing was removed.
  EXPECT_FALSE(TavroLibrary::removeSnapshot(library, id(1), "snapshot.png"));
  EXPECT_FALSE(TavroLibrary::readSnapshot(library, id(1), "snapshot.png"));
  // A folder named like a snapshot is never removed.
  fs::create_directories(library / id(1).text() / "snapshot-A.png" / "inner");
  EXPECT_FALSE(TavroLibrary::removeSnapshot(library, id(1), "snapshot-A.png"));
  EXPECT_TRUE(fs::exists(library / id(1).text() / "snapshot-A.png" / "inner"));
}

TEST_F(TavroLibraryTest, RemovingAProfileRemovesLinksNotWhatTheyPointTo) {
  TavroLibrary::save(library, profile(1, "Wren"));
  testing::writeFile(base / "precious.txt", "keep");
  fs::create_symlink(base / "precious.txt", library / id(1).text() / "snapshot.png");
  // This link leads to the folder that contains the library and precious.txt. A removal that
  // followed it would delete both, so the link itself has to be unlinked.
  fs::create_directory_symlink(base.path(), library / id(1).text() / "home");
  EXPECT_TRUE(TavroLibrary::removeProfile(library, id(1)));
  EXPECT_FALSE(fs::exists(library / id(1).text()));
  EXPECT_EQ(testing::readFile(base / "precious.txt"), "keep");
  // With no folder left that holds the id, there is nothing to remove and the answer is false.
  EXPECT_FALSE(TavroLibrary::removeProfile(library, id(1)));
}

// One profile per id, so every folder holding the id is that profile: a copy made by hand must
// not bring it back after a delete. Other profiles and folders stay.
TEST_F(TavroLibraryTest, ADeletedProfileStaysDeleted) {
  const TavroProfile wren = profile(1, "Wren");
  const TavroProfile ash = profile(2, "Ash");
  TavroLibrary::save(library, wren);
  TavroLibrary::save(library, ash);
  fs::copy(library / wren.id.text(), library / (wren.id.text() + " copy"),
           fs::copy_options::recursive);
  // The third folder with Wren's id, this time with other contents. Its name differs from the
  // saved one, so the removal has to go by the id in the file and not by the profile's name.
  put("backup", json(wren.id.text(), "Wren before"));
  fs::create_directories(library / "notes");
  ASSERT_EQ(TavroLibrary::load(library), (std::vector<TavroProfile>{ash, wren}));

  EXPECT_TRUE(TavroLibrary::removeProfile(library, wren.id));
  EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{ash})
      << "the deleted profile is listed again, from a copy";
  // "notes" has no profile.json, so no id ties it to Wren and it has to stay.
  EXPECT_EQ(testing::entryNames(library), (std::vector<std::string>{ash.id.text(), "notes"}));

  // A profile listed only from a folder of another name is deleted too.
  put("renamed-by-hand", json(id(3).text(), "Oak"));
  EXPECT_TRUE(TavroLibrary::removeProfile(library, id(3)));
  EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{ash});
}

// load() reads at most maxProfileFileBytes: a larger profile must fail to save, keeping the old
// file, rather than save and then vanish from the list.
TEST_F(TavroLibraryTest, AProfileTooLargeToLoadAgainIsNotSaved) {
  const TavroProfile wren = profile(1, "Wren");
  TavroLibrary::save(library, wren);

  TavroProfile longName = wren;
  // The name alone fills the limit, so the JSON around it pushes the file over.
  longName.name = std::string(TavroLibrary::maxProfileFileBytes, 'w');
  TavroProfile manySnapshots = wren;
  // A snapshot name has 49 characters, so 20,000 of them come to 980,000 bytes even before quotes,
  // commas and line breaks.
  for (int i = 0; i < 20000; ++i) {
    manySnapshots.snapshots.push_back(TavroLibrary::snapshotName(Uuid::random()));
  }
  // The list holds pointers because an initializer list of profiles would copy both of these large
  // values.
  for (const TavroProfile* large : {&longName, &manySnapshots}) {
    try {
      TavroLibrary::save(library, *large);
      ADD_FAILURE() << "a profile that cannot load again was saved";
    } catch (const TavroProfileError& error) {
      EXPECT_STREQ(error.what(), "The tavro's profile is too large to save.");
    }
    // Checked after each refusal: the file saved at the start has to be intact, not merely
    // present.
    EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{wren});
  }

  // A file of exactly the limit still saves and loads.
  TavroProfile atLimit = wren;
  atLimit.name.clear();
  // With an empty name the encoded size is the fixed part of the file. Each 'w' then adds exactly
  // one byte, as it needs no escaping, so filling up the difference lands on the limit itself.
  atLimit.name.assign(TavroLibrary::maxProfileFileBytes - TavroLibrary::encode(atLimit).size(),
                      'w');
  ASSERT_EQ(TavroLibrary::encode(atLimit).size(), TavroLibrary::maxProfileFileBytes);
  TavroLibrary::save(library, atLimit);
  EXPECT_EQ(TavroLibrary::load(library), std::vector<TavroProfile>{atLimit});
}

// readSnapshot() reads at most maxSnapshotFileBytes: a larger picture is refused, not stored
// for good and never printed.
TEST_F(TavroLibraryTest, ASnapshotTooLargeToReadIsNotWritten) {
  const std::string atLimit(TavroLibrary::maxSnapshotFileBytes, 'p');
  // One byte over the limit is refused, and the check after it shows that no file was left under
  // the snapshot's name. The limit itself is still allowed for writing and for reading.
  EXPECT_FALSE(TavroLibrary::writeSnapshot(library, id(1), "snapshot.png", atLimit + "p"));
  EXPECT_FALSE(fs::exists(library / id(1).text() / "snapshot.png"));
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, id(1), "snapshot.png", atLimit));
  EXPECT_EQ(TavroLibrary::readSnapshot(library, id(1), "snapshot.png"), atLimit);
}

// Deep nesting inside an ignored member, within the file size cap: no crash.
TEST_F(TavroLibraryTest, DeeplyNestedFileIsRefusedOrReadWithoutACrash) {
  // The brackets take 800,000 bytes. A reader that called itself once for each level would need
  // 400,000 nested calls and could run out of stack.
  const size_t depth = 400000;
  const std::string nested = R"({"colorHex": "#FF9EC7", "id": ")" + id(4).text() +
                             R"(", "name": "Wren", "snapshots": [], "x": )" +
                             std::string(depth, '[') + std::string(depth, ']') + "}";
  // Were the file over the cap, load() would skip it for its size and the nesting would go
  // untested.
  ASSERT_LT(nested.size(), TavroLibrary::maxProfileFileBytes);
  put(id(4).text(), nested);
  EXPECT_EQ(TavroLibrary::load(library).size(), 1u);
}

// A profile folder under another name carries the id of a link that leads out of the library,
// and names a file there as its snapshot. Nothing may be read, written or deleted through the
// link.
TEST_F(TavroLibraryTest, ALinkedProfileFolderKeepsFilesOutsideSafe) {
  const fs::path outside = base / "keys";
  fs::create_directories(outside);
  testing::writeFile(outside / "id_ed25519", "secret");
  put("Wren", R"({"colorHex": "#FF9EC7", "id": ")" + id(1).text() +
                  R"(", "name": "Wren", "snapshots": ["id_ed25519"]})");
  // The link has the very name that the id leads to, so each path built from the library and this
  // id passes through it into `outside`.
  fs::create_directory_symlink(outside, library / id(1).text());

  // The one profile comes from the folder "Wren". Its snapshot name is kept as written, so the
  // refusal has to happen when the name is used.
  const auto profiles = TavroLibrary::load(library);
  ASSERT_EQ(profiles.size(), 1u);
  EXPECT_EQ(profiles[0].snapshots, std::vector<std::string>{"id_ed25519"});

  EXPECT_FALSE(TavroLibrary::readSnapshot(library, id(1), "id_ed25519"))
      << "a file outside the library was read as a snapshot";
  EXPECT_FALSE(TavroLibrary::writeSnapshot(library, id(1), "snapshot-B.png", "png"));
  EXPECT_FALSE(TavroLibrary::removeSnapshot(library, id(1), "id_ed25519"));
  try {
    TavroLibrary::save(library, profiles[0]);
    // Records the failure without leaving the test, so the files outside are still examined below.
    ADD_FAILURE() << "saved through the link";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The tavro's folder \u201C" + id(1).text() + "\u201D is not a plain folder.");
  }
  EXPECT_EQ(testing::entryNames(outside), std::vector<std::string>{"id_ed25519"});
  EXPECT_EQ(testing::readFile(outside / "id_ed25519"), "secret");

  // Deleting the profile takes the link and the folder holding its id, nothing behind the link.
  EXPECT_TRUE(TavroLibrary::removeProfile(library, id(1)));
  // Both entries are gone: the link by its name, the folder "Wren" by the id in its file.
  EXPECT_TRUE(testing::entryNames(library).empty());
  EXPECT_EQ(testing::readFile(outside / "id_ed25519"), "secret");
}

// A link in the library, under any name, is no profile folder: nothing is read through it.
TEST_F(TavroLibraryTest, LinksInTheLibraryAreNotListed) {
  const fs::path outside = base / "elsewhere";
  fs::create_directories(outside);
  testing::writeFile(outside / "profile.json", json(id(2).text(), "Outsider"));
  // Unlike the other tests, this one makes its links before the first put(), so the library folder
  // has to be created here.
  fs::create_directories(library);
  fs::create_directory_symlink(outside, library / "Outsider");
  // A link named after the id in the file behind it would be the preferred folder for that id if
  // links counted, so this name is tried as well.
  fs::create_directory_symlink(outside, library / id(2).text());
  put(id(1).text(), json(id(1).text(), "Wren"));
  EXPECT_EQ(names(TavroLibrary::load(library)), std::vector<std::string>{"Wren"});
}

// Someone may keep their data folder, or the library itself, on another disk through a link.
TEST_F(TavroLibraryTest, LinksAboveTheLibraryAreFollowed) {
  fs::create_directories(base / "disk" / "Tavros");
  fs::create_directories(base / "home" / "Quillory");
  fs::create_directory_symlink(base / "disk" / "Tavros", base / "home" / "Quillory" / "Tavros");
  fs::create_directory_symlink(base / "home", base / "home-link");
  // The path passes two links: "home-link" leads to "home", and "Tavros" inside it leads to the
  // other disk. Links on the way to the library are followed, while a link in place of a profile
  // folder is refused.
  const fs::path linked = TavroLibrary::folder(base / "home-link");
  const TavroProfile wren = profile(1, "Wren");

  TavroLibrary::save(linked, wren);
  ASSERT_TRUE(TavroLibrary::writeSnapshot(linked, wren.id, "snapshot.png", "png"));
  EXPECT_EQ(TavroLibrary::load(linked), std::vector<TavroProfile>{wren});
  EXPECT_EQ(TavroLibrary::readSnapshot(linked, wren.id, "snapshot.png"), "png");
  // Looks at the target directly, to show that the files really arrived there and that nothing
  // else was left beside them.
  EXPECT_EQ(testing::entryNames(base / "disk" / "Tavros" / wren.id.text()),
            (std::vector<std::string>{"profile.json", "snapshot.png"}));
  EXPECT_TRUE(TavroLibrary::removeSnapshot(linked, wren.id, "snapshot.png"));
  EXPECT_TRUE(TavroLibrary::removeProfile(linked, wren.id));
  EXPECT_TRUE(testing::entryNames(base / "disk" / "Tavros").empty());
}

TEST(TavroLibraryNames, OnlyPlainFileNamesArePaths) {
  // Dots are a problem only as the whole name "." or "..", so "..png" is an ordinary file name.
  for (const char* plain : {"snapshot.png", "snapshot-1.png", ".hidden.png", "a b.png", "..png"}) {
    SCOPED_TRACE(plain);
    EXPECT_TRUE(TavroLibrary::isPlainFileName(plain));
    EXPECT_EQ(TavroLibrary::snapshotFile("/lib", id(1), plain),
              fs::path("/lib") / id(1).text() / plain);
  }
  // The length 3 is needed to keep the zero byte, where a C string would end. 256 characters is
  // one more than common file systems allow in a name. "profile.json" is plain, but as a snapshot
  // it would let a picture replace or remove the profile itself.
  const std::vector<std::string> unusable = {"", ".", "..", "../x.png", "/etc/passwd", "a/b.png",
                                             "a/", std::string("a\0b", 3), std::string(256, 'a'),
                                             "profile.json"};
  for (const auto& name : unusable) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TavroLibrary::isPlainFileName(name));
    EXPECT_FALSE(TavroLibrary::snapshotFile("/lib", id(1), name));
  }
}

// The special files of a folder that someone else filled: nothing blocks, nothing is listed
// that should not be.
TEST_F(TavroLibraryTest, FifosDevicesAndHugeFilesAreNotRead) {
  put(id(1).text(), json(id(1).text(), "Wren"));
  fs::create_directories(library / id(2).text());
  // Opening a FIFO for reading normally waits until someone opens it for writing, which nobody
  // does here.
  ASSERT_EQ(::mkfifo((library / id(2).text() / "profile.json").c_str(), 0600), 0);
  fs::create_directories(library / id(3).text());
  // This device never reaches an end, so reading until the end of the file would go on without
  // limit.
  fs::create_symlink("/dev/zero", library / id(3).text() / "profile.json");
  put(id(4).text(), json(id(4).text(), std::string(TavroLibrary::maxProfileFileBytes, 'x')));
  ASSERT_EQ(::mkfifo((library / id(1).text() / "snapshot.png").c_str(), 0600), 0);

  // Runs on another thread so that the test can notice a blocked read and report it instead of
  // hanging.
  auto loaded = std::async(std::launch::async, [&] {
    return std::make_pair(TavroLibrary::load(library),
                          TavroLibrary::readSnapshot(library, id(1), "snapshot.png"));
  });
  if (loaded.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // Let a blocked open go, so the test ends.
    for (int n : {1, 2}) {
      // Either FIFO may be the one that blocks, so both are opened for writing, which wakes a
      // waiting reader. O_NONBLOCK makes the open fail at once if no reader is there. Without this
      // the test could not end, because the future from std::async waits for its thread when it is
      // destroyed.
      const auto fifo = library / id(n).text() / (n == 1 ? "snapshot.png" : "profile.json");
      ::close(::open(fifo.c_str(), O_WRONLY | O_NONBLOCK));
    }
    FAIL() << "reading the library blocked";
  }
  const auto [profiles, snapshot] = loaded.get();
  EXPECT_EQ(names(profiles), std::vector<std::string>{"Wren"});
  EXPECT_FALSE(snapshot);
}

}  // namespace
}  // namespace quillory
