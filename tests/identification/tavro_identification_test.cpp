// What detection's verdicts, the profile edits and the suggestion banner do to the profiles,
// the lines and the transcript.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/identification/identification_fixture.h"
#include "tests/support/file_size_limit.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Lists the bare names in a folder, sorted because directory iteration has no defined order and
// the tests compare whole lists. Errors go to error instead of being thrown, so a folder that does
// not exist gives an empty list. An expectation of no entries therefore holds both for an empty
// folder and for one that is gone.
std::vector<std::string> folderEntries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Brings a session to a known state before a test acts. reachBanner and reachUnknown each begin
// with detectAurelia, which saves the profile and starts the session, so a test calls one of the
// three and not several. An ASSERT that fails inside a helper returns from that helper alone; the
// test body still runs on.
class TavroIdentificationTest : public IdentificationTest {
 protected:
  // Aurelia, the one saved profile, is shown when the session starts and detected at once.
  void detectAurelia() {
    // The profile has to be on disk before make(), because the object built there already holds
    // the saved profiles without a call to loadProfiles. The look is likewise shown before the
    // session starts, so the first tick within 0.1 s has it to match.
    ava = save("Aurelia", aurelia, "#E76F51");
    make();
    show(characterLook(aurelia));
    startSession();
    until(0.1);
    ASSERT_EQ(id->activeProfile().id, ava.id);
  }

  // Then her look changes for a moment (steady, so the tavro turns unknown and the first steady
  // picture is held) and she is back within 30 s: the banner offers that picture.
  void reachBanner() {
    detectAurelia();
    changed = crossfade(characterLook(aurelia), characterLook(mirabel), 0.6);
    show(changed);
    // Two seconds leave room for the whole sequence of moving, steady and unknown. In the addTavro
    // test further down, a change seen at 1.0 becomes unknown at 2.0.
    until(2.1);
    ASSERT_TRUE(id->tavroUnknown());
    show(characterLook(aurelia));
    until(3.1);
    ASSERT_TRUE(id->snapshotSuggestion().has_value());
  }

  // Or a character no profile has stays on screen until the tavro is unknown.
  void reachUnknown() {
    detectAurelia();
    show(characterLook(mirabel));
    until(2.1);
    ASSERT_TRUE(id->tavroUnknown());
  }

  // Decodes profile.json afresh from disk, so comparing it with id->profiles() shows whether the
  // memory and the file agree.
  TavroProfile storedProfile(const TavroProfile& profile) const {
    return TavroLibrary::decode(testing::readFile(profileFile(profile)));
  }

  // The profile as it was saved at the start. Edits made through id do not reach this copy, so it
  // serves as the old value in comparisons and as the source of the id.
  TavroProfile ava;
  // Set by reachBanner alone: the picture the banner is expected to offer, kept so that it can be
  // compared pixel for pixel.
  BitmapImage changed;
};

TEST_F(TavroIdentificationTest, TwoAgreeingTicksSwitchAndRelabelFromTheAgreementsStart) {
  ava = save("Aurelia", aurelia, "#E76F51");
  const TavroProfile kes = save("Kestrel", kestrel, "#2A9D8F");
  make();
  show(characterLook(aurelia));
  startSession();
  until(0.1);
  // The first profile of the session names the transcript.
  EXPECT_EQ(host.name, "Aurelia");
  EXPECT_TRUE(host.writer.sessionURL()->filename().string().ends_with(" Aurelia.log"));
  host.commitTavroLine("first words", at(1.0), at(0.6));

  // A tall window of Kestrel matches him loosely: two agreeing ticks switch.
  until(1.9);
  show(characterLook(kestrel, 2, 160, 480));
  until(2.1);
  // The counters end the tick's log line: agree=1 at the first matching tick, then switch=2 at the
  // second. The profile must not change in between, which is why second words is still committed
  // under Aurelia.
  EXPECT_TRUE(tickLines().back().ends_with(" agree=1")) << tickLines().back();
  host.commitTavroLine("second words", at(2.2), at(1.5));
  host.live = "third words";
  host.liveStartedAt = at(2.3);
  // Taken after the direct commitTavroLine calls, so the slice compared below holds just what the
  // switch itself makes the host do.
  const size_t before = host.calls.size();
  until(2.6);
  EXPECT_TRUE(tickLines().back().ends_with(" switch=2")) << tickLines().back();

  // The pronoun is she for Kestrel too, since that is what save() stores for each profile here.
  EXPECT_EQ(id->activeProfile(),
            (ActiveTavroProfile{kes.id, "Kestrel", CaptionColor::fromHex("#2A9D8F"),
                                TavroPronoun::she}));
  // Lines since a second before the agreement began, and the words heard until the switch,
  // are Kestrel's; the older line stays Aurelia's.
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|first words|#E76F51",
                                        "Kestrel|second words|#2A9D8F",
                                        "Kestrel|third words|#2A9D8F"));
  EXPECT_THAT(host.transcriptBody(), ElementsAre("[2025-06-15 15:06:41] Aurelia: first words",
                                                 "[2025-06-15 15:06:42] Kestrel: second words",
                                                 "[2025-06-15 15:06:42] Kestrel: third words"));
  // The agreement starts at the tick between 1.9 and 2.1, and a second earlier is about 1.0,
  // printed as 15:06:41. The two lines are second words, started at 1.5, and third words, which
  // counts because the live text is committed before the relabeling.
  EXPECT_TRUE(host.logged("transcript relabeled 2 lines to Kestrel since 15:06:41"));
  // The order matters: the live words are committed first, so that they exist as a line when
  // Kestrel is adopted, and the display is refreshed last, when names and colours are final.
  EXPECT_EQ(std::vector<std::string>(host.calls.begin() + std::ptrdiff_t(before), host.calls.end()),
            (std::vector<std::string>{"seal", "commit", "adopt Kestrel detected", "refresh"}));
  EXPECT_EQ(host.name, "Kestrel");
}

TEST_F(TavroIdentificationTest, ASteadyUnknownCharacterAddedAsATavroIsAdoptedWithItsLines) {
  detectAurelia();
  host.commitTavroLine("hello", at(0.3), at(0.1));
  until(0.9);
  show(characterLook(mirabel));
  until(1.2);
  host.live = "who is there";
  host.liveStartedAt = at(1.2);
  // Moving at 1.0, steady at 1.5 (the streak begins), unknown at 2.0.
  until(2.1);
  EXPECT_TRUE(id->tavroUnknown());
  // The unknown stretch is dated from the start of the steady streak, not from the verdict about
  // half a second later. This is what lets words spoken before the verdict belong to the newcomer.
  EXPECT_EQ(id->unknownSince(), at(1.55));
  EXPECT_EQ(id->activeProfile(), ActiveTavroProfile{});
  EXPECT_EQ(host.name, "Tavro");
  EXPECT_THAT(host.lines(),
              ElementsAre("Aurelia|hello|#E76F51", "Tavro|who is there|#FF9EC7|settled"));
  EXPECT_TRUE(host.logged("add tavro prompt shown"));
  // A second before 1.55 is 0.55, which prints as 15:06:40. The line hello ran from 0.1 to 0.3 and
  // stays Aurelia's; who is there began at 1.2 and loses her name.
  EXPECT_TRUE(host.logged("transcript relabeled 1 lines to Tavro since 15:06:40"));
  EXPECT_TRUE(host.logged("detect unknown"));

  host.commitTavroLine("I am Mirabel", at(3.0), at(2.5));
  until(3.1);
  // The name is trimmed before it is stored. An empty result means success; otherwise addTavro
  // returns the text to show to the user.
  EXPECT_EQ(id->addTavro("  Mirabel ", TavroPronoun::she, characterLook(mirabel),
                         *CaptionColor::fromHex("#9B5DE5")),
            std::nullopt);

  ASSERT_EQ(id->profiles().size(), 2u);
  const TavroProfile mira = id->profiles()[1];
  EXPECT_EQ(mira.name, "Mirabel");
  EXPECT_EQ(mira.snapshots, std::vector<std::string>{"snapshot.png"});
  EXPECT_EQ(storedProfile(mira), mira);
  EXPECT_FALSE(id->tavroUnknown());
  EXPECT_EQ(id->activeProfile().id, mira.id);
  // The detector keeps its own active profile besides the one in id. Both must move to Mirabel, or
  // the next ticks would go on judging against the old state.
  EXPECT_EQ(id->detector().active(), mira.id);
  EXPECT_EQ(host.name, "Mirabel");
  // The unknown stretch is hers now, in the shown lines and in the file.
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|hello|#E76F51", "Mirabel|who is there|#9B5DE5",
                                        "Mirabel|I am Mirabel|#9B5DE5"));
  // The file carries the time of the commit, not of the first word: who is there began at 1.2 but
  // was committed at the unknown verdict just after 2.0, hence 15:06:42.
  EXPECT_THAT(host.transcriptBody(), ElementsAre("[2025-06-15 15:06:40] Aurelia: hello",
                                                 "[2025-06-15 15:06:42] Mirabel: who is there",
                                                 "[2025-06-15 15:06:43] Mirabel: I am Mirabel"));
  EXPECT_TRUE(host.logged("tavro detected: Mirabel from the saved snapshot"));

  // Detection finds her from her snapshot from now on.
  until(3.6);
  // The distance is zero because the screen still shows the very picture stored as her snapshot,
  // so the detector holds her without a new decision.
  EXPECT_TRUE(tickLines().back().ends_with(" current=Mirabel d=0.000 decision=none hold"))
      << tickLines().back();
}

TEST_F(TavroIdentificationTest, AddingATavroWhileNotUnknownOnlySavesIt) {
  detectAurelia();
  // Aurelia is recognised at this point, so there is no unknown stretch to hand over. The new
  // profile joins the list and the active one stays.
  EXPECT_EQ(id->addTavro("Kestrel", TavroPronoun::he, characterLook(kestrel),
                         CaptionColor::defaultTavro()),
            std::nullopt);
  EXPECT_EQ(id->profiles().size(), 2u);
  EXPECT_EQ(id->activeProfile().id, ava.id);
  // Trimming leaves nothing of this name, so it is refused. None of the refusals from here on may
  // add a profile, which the last count checks.
  EXPECT_EQ(id->addTavro(" \n ", TavroPronoun::he, characterLook(kestrel),
                         CaptionColor::defaultTavro()),
            "Enter a name.");
  // A picture that cannot be stored: the text depends on whether a session runs.
  EXPECT_EQ(id->addTavro("Wren", TavroPronoun::he, BitmapImage{}, CaptionColor::defaultTavro()),
            "No tavro frame yet. Leave the session running and try again.");
  stopSession();
  EXPECT_EQ(id->addSnapshot(BitmapImage{}, ava.id),
            "Start a caption session first, then capture a snapshot.");
  // The picture is good this time, so the answer is about the id that no profile has.
  EXPECT_EQ(id->addSnapshot(characterLook(aurelia), Uuid::random()), "That tavro is gone.");
  EXPECT_EQ(id->profiles().size(), 2u);
}

TEST_F(TavroIdentificationTest, ASuggestionIsOfferedAddedAndThenCoolsDown) {
  reachBanner();
  EXPECT_EQ(id->snapshotSuggestion(), (SnapshotSuggestionBanner{ava.id, "Aurelia", changed}));
  EXPECT_TRUE(host.logged("snapshot suggestion shown"));

  id->acceptSnapshotSuggestion();
  EXPECT_FALSE(id->snapshotSuggestion().has_value());
  EXPECT_FALSE(id->snapshotCandidate().has_value());
  EXPECT_TRUE(host.logged("snapshot suggestion added"));
  const TavroProfile stored = storedProfile(ava);
  ASSERT_EQ(stored.snapshots.size(), 2u);
  EXPECT_EQ(stored.snapshots[0], "snapshot.png");
  // The first picture is named snapshot.png; later ones get a name of their own behind the prefix,
  // so that adding one does not overwrite another.
  EXPECT_TRUE(stored.snapshots[1].starts_with("snapshot-"));
  // PNG is lossless, so the decoded file must equal the offered picture exactly.
  EXPECT_EQ(codec.decode(*TavroLibrary::readSnapshot(library, ava.id, stored.snapshots[1])),
            changed);
  EXPECT_EQ(id->profiles(), std::vector<TavroProfile>{stored});

  // Another moment of another look within the minute: not offered.
  const BitmapImage other = crossfade(characterLook(aurelia), characterLook(kestrel), 0.7);
  until(3.4);
  show(other);
  until(4.6);
  // Makes sure the second moment got as far as unknown. Without this check the banner could be
  // absent simply because the look never settled, and the cooldown would not be tested.
  ASSERT_TRUE(id->tavroUnknown());
  show(characterLook(aurelia));
  until(5.1);
  EXPECT_EQ(id->activeProfile().id, ava.id);
  EXPECT_FALSE(id->snapshotSuggestion().has_value());
  EXPECT_FALSE(id->snapshotCandidate().has_value());

  // Once the minute is over it is.
  until(63.9);
  show(other);
  until(65.1);
  show(characterLook(aurelia));
  until(65.6);
  EXPECT_EQ(id->snapshotSuggestion(), (SnapshotSuggestionBanner{ava.id, "Aurelia", other}));
  id->dismissSnapshotSuggestion();
  EXPECT_FALSE(id->snapshotSuggestion().has_value());
  EXPECT_TRUE(host.logged("snapshot suggestion dismissed"));
  // Dismissing writes nothing: the profile still has the first picture and the one accepted
  // earlier.
  EXPECT_EQ(storedProfile(ava).snapshots.size(), 2u);
}

// Both the banner and the candidate picture behind it have to go when the session stops, so that a
// late accept finds nothing to store.
TEST_F(TavroIdentificationTest, StopRemovesTheBannerAndItsPicture) {
  reachBanner();
  stopSession();
  EXPECT_FALSE(id->snapshotSuggestion().has_value());
  EXPECT_FALSE(id->snapshotCandidate().has_value());
  EXPECT_FALSE(id->detecting());
  // Accepting now does nothing and says nothing.
  id->acceptSnapshotSuggestion();
  EXPECT_FALSE(host.logged("snapshot suggestion added"));
}

TEST_F(TavroIdentificationTest, AddingATavroWhoseProfileCannotBeSavedSaysSoAndAdoptsNothing) {
  reachUnknown();
  std::optional<std::string> answer;
  {
    // The tiny picture fits; profile.json does not.
    testing::FileSizeLimit limit(100);
    answer = id->addTavro("Mirabel", TavroPronoun::she, characterLook(mirabel, 0, 2, 2),
                          CaptionColor::defaultTavro());
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->starts_with("Couldn't save the tavro. ")) << *answer;
  EXPECT_EQ(id->tavroNotice(), *answer);
  EXPECT_EQ(id->profiles(), std::vector<TavroProfile>{ava});
  // The picture had already been written when the profile failed, so the new profile's folder has
  // to be taken away again. Aurelia's is the one left.
  EXPECT_EQ(folderEntries(library), std::vector<std::string>{ava.id.text()});
  // A failed add leaves the whole unknown state in place, in id, in the detector and in the host's
  // name, so the user can try again with the same stretch of lines.
  EXPECT_TRUE(id->tavroUnknown());
  EXPECT_EQ(id->activeProfile(), ActiveTavroProfile{});
  EXPECT_TRUE(id->detector().unknown());
  EXPECT_EQ(host.name, "Tavro");
}

TEST_F(TavroIdentificationTest, AddingASnapshotWhoseProfileCannotBeSavedSaysSoAndKeepsNoFile) {
  ava = save("Aurelia", aurelia, "#E76F51");
  make();
  std::optional<std::string> answer;
  {
    testing::FileSizeLimit limit(100);
    // No session is needed here, because the picture is passed in directly.
    answer = id->addSnapshot(characterLook(aurelia, 0, 2, 2), ava.id);
  }
  ASSERT_TRUE(answer.has_value());
  EXPECT_TRUE(answer->starts_with("Couldn't save the tavro. ")) << *answer;
  // The earlier profile.json must survive the failed write whole, and the new picture must not
  // stay behind as a file that no profile names.
  EXPECT_EQ(storedProfile(ava), ava);
  EXPECT_EQ(folderEntries(library / ava.id.text()),
            (std::vector<std::string>{"profile.json", "snapshot.png"}));
}

TEST_F(TavroIdentificationTest, AcceptingASuggestionWhoseSaveFailsKeepsTheBanner) {
  reachBanner();
  // Where profile.json should be written, a folder.
  fs::remove(profileFile(ava));
  fs::create_directory(profileFile(ava));
  id->acceptSnapshotSuggestion();
  EXPECT_EQ(id->snapshotSuggestion(), (SnapshotSuggestionBanner{ava.id, "Aurelia", changed}));
  // The watch has to keep its offer along with the banner, otherwise a second accept would have
  // nothing behind it.
  EXPECT_EQ(id->suggestionWatch().offeredProfile(), ava.id);
  EXPECT_FALSE(host.logged("snapshot suggestion added"));
  EXPECT_TRUE(id->tavroNotice().starts_with("Couldn't save the tavro. ")) << id->tavroNotice();
  // The entry profile.json is the folder made above. The picture written for the suggestion is
  // gone again.
  EXPECT_EQ(folderEntries(library / ava.id.text()),
            (std::vector<std::string>{"profile.json", "snapshot.png"}));
}

TEST_F(TavroIdentificationTest, RemovingASnapshotDeletesItsFileOnlyOnceTheProfileIsSaved) {
  ava = save("Aurelia", aurelia, "#E76F51");
  ava.snapshots.push_back("second.png");
  TavroLibrary::save(library, ava);
  ASSERT_TRUE(TavroLibrary::writeSnapshot(library, ava.id, "second.png",
                                          *codec.encodePNG(characterLook(aurelia, 3))));
  make();
  const fs::path second = library / ava.id.text() / "second.png";

  // Kept so that the same profile can be put back once the failure has been tried.
  const std::string saved = testing::readFile(profileFile(ava));
  fs::remove(profileFile(ava));
  fs::create_directory(profileFile(ava));
  id->removeSnapshot(ava.id, "second.png");
  // The profile on disk would still name this picture if its save failed, so the file may be
  // deleted after a successful save and not before.
  EXPECT_TRUE(fs::exists(second));
  EXPECT_TRUE(id->tavroNotice().starts_with("Couldn't save the tavro. "));

  fs::remove(profileFile(ava));
  testing::writeFile(profileFile(ava), saved);
  // Starts the second attempt from the restored file, with both pictures listed, and not from
  // whatever the failed attempt left in memory.
  id->loadProfiles();
  id->removeSnapshot(ava.id, "second.png");
  EXPECT_FALSE(fs::exists(second));
  EXPECT_EQ(storedProfile(ava).snapshots, std::vector<std::string>{"snapshot.png"});
  // The print of the removed picture must go as well, or detection would go on matching against
  // it.
  EXPECT_EQ(id->snapshotPrints().loadedCount(), 1);
}

TEST_F(TavroIdentificationTest, DeletingAProfileKeptInAFolderOfAnotherNameRemovesIt) {
  // The profile names a picture that is never written. It is loaded all the same, with its list
  // unchanged.
  const TavroProfile wren{Uuid::random(), "Wren", "#E76F51", {"snapshot.png"}, TavroPronoun::he};
  fs::create_directories(library / "wren-from-a-backup");
  testing::writeFile(library / "wren-from-a-backup" / "profile.json", TavroLibrary::encode(wren));
  make();
  ASSERT_EQ(id->profiles(), std::vector<TavroProfile>{wren});
  // An edit stores it under its id as well.
  id->renameProfile(wren.id, "Wren Two");
  ASSERT_EQ(folderEntries(library).size(), 2u);

  // Both folders have to be removed. If the one under the other name stayed, the next loadProfiles
  // would bring Wren back, which the reload below checks.
  id->deleteProfile(wren.id);
  EXPECT_TRUE(id->profiles().empty());
  EXPECT_TRUE(folderEntries(library).empty());
  id->loadProfiles();
  EXPECT_TRUE(id->profiles().empty());
}

TEST_F(TavroIdentificationTest, PickingAProfileTakesTheTrailingUnassignedLinesWhenNoneIsActive) {
  ava = save("Aurelia", aurelia, "#E76F51");
  const TavroProfile kes = save("Kestrel", kestrel, "#2A9D8F");
  make();
  // The writer is opened directly, without starting a session on id, so there is a transcript but
  // no capture.
  host.writer.beginSession("Tavro", at(0), "1.0", "7");
  host.commitTavroLine("one", at(1), std::nullopt);
  DisplayLine mine;
  mine.speaker = "Me";
  mine.stream = Speaker::me;
  mine.body = "mine";
  // Put straight into the shown lines and not through the writer, which is why the transcript
  // below has two lines and the display three.
  host.committed.push_back(mine);
  host.commitTavroLine("two", at(2), std::nullopt);

  id->chooseTavro(ava.id.text());
  EXPECT_EQ(id->tavroChoice(), ava.id.text());
  EXPECT_EQ(id->detector().active(), ava.id);
  EXPECT_EQ(id->activeProfile(),
            (ActiveTavroProfile{ava.id, "Aurelia", CaptionColor::fromHex("#E76F51"),
                                TavroPronoun::she}));
  // The walk back over unassigned lines passes over Me's line without changing it and still
  // reaches one.
  EXPECT_THAT(host.lines(),
              ElementsAre("Aurelia|one|#E76F51", "Me|mine|", "Aurelia|two|#E76F51"));
  EXPECT_THAT(host.transcriptBody(), ElementsAre("[2025-06-15 15:06:41] Aurelia: one",
                                                 "[2025-06-15 15:06:42] Aurelia: two"));
  EXPECT_TRUE(host.logged("tavro forced: Aurelia"));
  EXPECT_TRUE(host.logged("transcript relabeled 2 unassigned tavro lines to Aurelia"));
  // Not capturing: no hypothesis is committed, and a forced choice never names the transcript.
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "commit"), 0);
  EXPECT_EQ(std::count(host.calls.begin(), host.calls.end(), "rename Aurelia"), 0);

  // With a profile active, another pick leaves the lines alone.
  host.name = "Tavro";
  host.commitTavroLine("three", at(3), std::nullopt);
  id->chooseTavro(kes.id.text());
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|one|#E76F51", "Me|mine|",
                                        "Aurelia|two|#E76F51", "Tavro|three|#E76F51"));
  // The pick still names the lines to come, even though it leaves the earlier ones alone.
  EXPECT_EQ(host.name, "Kestrel");
}

TEST_F(TavroIdentificationTest, PickingAutoChangesOnlyTheChoiceAndAnUnknownIdAlsoTheBanner) {
  reachBanner();
  // A copy, so the comparisons below show that neither auto nor an id without a profile touches
  // the detector.
  const TavroDetector detector = id->detector();
  id->chooseTavro("auto");
  EXPECT_EQ(id->tavroChoice(), "auto");
  EXPECT_TRUE(id->snapshotSuggestion().has_value());

  id->chooseTavro(Uuid::random().text());
  // An id that parses but has no profile takes the banner down, yet the active profile and the
  // detector stay as they were.
  EXPECT_FALSE(id->snapshotSuggestion().has_value());
  EXPECT_EQ(id->detector(), detector);
  EXPECT_EQ(id->activeProfile().id, ava.id);
  id->chooseTavro("not an id");
  // The choice is kept as the text given, even when it is no id.
  EXPECT_EQ(id->tavroChoice(), "not an id");
  EXPECT_EQ(id->detector(), detector);
}

TEST_F(TavroIdentificationTest, EditsOfTheActiveProfileFollowInTheActiveFieldsAndTheBanner) {
  reachBanner();
  host.commitTavroLine("before the rename", at(3.2), at(3.1));
  // Besides trimming the ends, the rename turns a run of blanks inside the name into one space:
  // the space, tab and space become a single one.
  id->renameProfile(ava.id, "  Aurelia \t Rose ");
  EXPECT_EQ(id->activeProfile().name, "Aurelia Rose");
  EXPECT_EQ(id->snapshotSuggestion()->name, "Aurelia Rose");
  EXPECT_EQ(storedProfile(ava).name, "Aurelia Rose");
  // A rename does not reach back: lines already shown and the host's current name keep the old
  // one. Colours behave differently, as the end of this test shows.
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|before the rename|#E76F51"));
  EXPECT_EQ(host.name, "Aurelia");
  // A name that is blank after trimming is ignored, and the stored one stays.
  id->renameProfile(ava.id, " \n ");
  EXPECT_EQ(storedProfile(ava).name, "Aurelia Rose");

  id->setProfilePronoun(ava.id, TavroPronoun::they);
  EXPECT_EQ(id->activeProfile().pronoun, TavroPronoun::they);
  EXPECT_EQ(storedProfile(ava).pronoun, TavroPronoun::they);

  // A colour text that is no colour is stored as given; the lines take the tavro colour.
  id->setProfileColor(ava.id, "not a colour");
  EXPECT_EQ(storedProfile(ava).colorHex, "not a colour");
  EXPECT_EQ(id->activeProfile().color, CaptionColor::defaultTavro());
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|before the rename|#FF9EC7"));
  id->setProfileColor(ava.id, "#123456");
  EXPECT_THAT(host.lines(), ElementsAre("Aurelia|before the rename|#123456"));
}

TEST_F(TavroIdentificationTest, DeletingTheActiveProfileReturnsToAutomaticDetection) {
  ava = save("Aurelia", aurelia, "#E76F51");
  const TavroProfile kes = save("Kestrel", kestrel, "#2A9D8F");
  make();
  id->chooseTavro(ava.id.text());
  // Deleting a profile that is not active must leave the forced choice alone.
  id->deleteProfile(kes.id);
  EXPECT_EQ(id->activeProfile().id, ava.id);
  EXPECT_EQ(id->tavroChoice(), ava.id.text());

  id->deleteProfile(ava.id);
  EXPECT_EQ(id->tavroChoice(), "auto");
  // The detector goes back to a newly built one, so nothing it held about the deleted profile can
  // influence the next detection.
  EXPECT_EQ(id->detector(), TavroDetector());
  // The pronoun stays as it was.
  EXPECT_EQ(id->activeProfile(), (ActiveTavroProfile{std::nullopt, std::nullopt, std::nullopt,
                                                     TavroPronoun::she}));
  EXPECT_TRUE(id->profiles().empty());
  EXPECT_TRUE(folderEntries(library).empty());
}

TEST_F(TavroIdentificationTest, FoldersAndTheAddFormGoThroughTheSession) {
  ava = save("Aurelia", aurelia, "#E76F51");
  make();
  id->revealTavrosFolder();
  id->revealProfileFolder(ava.id);
  EXPECT_THAT(host.calls, ElementsAre("open " + library.string(),
                                      "reveal " + (library / ava.id.text()).string()));
  show(characterLook(aurelia));
  id->showAddTavroForm();
  EXPECT_TRUE(host.logged("add tavro form shown"));
  EXPECT_EQ(host.calls.size(), 2u);  // the sheet opens once the picture is taken
  // The picture arrives through the scheduler, so the form cannot be presented from within
  // showAddTavroForm itself. Running the pending work delivers it.
  scheduler.runPending();
  EXPECT_EQ(host.calls.back(), "present picture");
  EXPECT_EQ(host.presentedPicture, characterLook(aurelia));

  windows.picture.reset();
  // Two layers are needed: the outer one tells whether the callback ran, the inner one whether it
  // got a picture. A single optional could not tell a callback that never came from one without a
  // picture.
  std::optional<std::optional<BitmapImage>> answered;
  id->chosenAppWindowImage([&](std::optional<BitmapImage> image) { answered = image; });
  scheduler.runPending();
  ASSERT_TRUE(answered.has_value());
  EXPECT_FALSE(answered->has_value());
}

}  // namespace
}  // namespace quillory
