/*
 * Drives a running session's captions and compares the rows on screen with the transcript file,
 * which have to agree even when a write fails. Input enters in two ways: through recognizer
 * callbacks, whose effect is read after h.run(), and through events handed straight to
 * applyLogEvents(), after which refreshLines() comes before the rows are read. Typed notes, name
 * changes, recognizer give-ups and diagnostics go through the same session. The harness clock
 * starts at 15:06:40, so a time in an expected row tells how many seconds had passed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::SessionHarness;

// Builds the event for one finished line. The date passed in is the one its row and transcript
// line show, whatever the harness clock says at that moment.
LogEvent segment(Speaker speaker, std::string text, Date at) {
  return LogEvents::Segment{TranscriptSegment{speaker, std::move(text), at, std::nullopt,
                                              std::nullopt}};
}

// A session that runs, with the transcript's month folder at hand to block its writes.
class SessionLines : public ::testing::Test {
 protected:
  // The session has to be started first: that creates the transcript, and with it the month folder
  // that blockWrites() renames. The name 2025-06 follows from the harness clock's date.
  void SetUp() override {
    h.make();
    h.startSession();
    month = h.documents / "Quillory" / "Transcripts" / "2025-06";
  }

  // Every later write fails until unblock(): the folder of the file is a file now.
  void blockWrites() {
    // The folder is moved away whole, so the lines already written survive the blocked stretch.
    // Two calls in a row without unblock() would move the blocker file instead of the folder.
    fs::rename(month, h.folder / "away");
    testing::writeFile(month, "blocker");
  }
  void unblock() {
    // The blocker file has to go first, because a directory can't be renamed onto a regular file.
    fs::remove(month);
    fs::rename(h.folder / "away", month);
  }
  // Counts from the harness's starting time, 15:06:40 UTC on 2025-06-15: at(2) is 15:06:42.
  Date at(double seconds) const { return addingSeconds(dateFromSeconds(1'750'000'000), seconds); }

  SessionHarness h;
  fs::path month;
};

TEST_F(SessionLines, APartialIsShownWithoutATimeAndTheFinalLineWithOne) {
  h.advance(1);
  h.tavro->onPartial("hello there", 1);
  h.run();
  // A row reads time|name|text|colour, with |partial added while the text can still change. The
  // time is empty here because a partial has no final time yet.
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"|Tavro|hello there|#FF9EC7|partial"}));
  h.advance(1);
  h.tavro->onFinal("hello there friend");
  h.run();
  EXPECT_EQ(h.shownLines(),
            (std::vector<std::string>{"15:06:42|Tavro|hello there friend|#FF9EC7"}));
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:42] Tavro: hello there friend");
  const DisplayLine& line = h.state().lines().back();
  EXPECT_EQ(line.stream, Speaker::tavro);
  EXPECT_FALSE(line.isPartial);
  // The two dates come from different callbacks: startedAt from the first partial at 1 s,
  // finalizedAt from the final text at 2 s. The row and the file show the later one.
  EXPECT_EQ(line.finalizedAt, at(2));
  EXPECT_EQ(line.startedAt, at(1));
}

TEST_F(SessionLines, BothPartialsFollowTheCommittedLinesTavroFirst) {
  // The user's partial is reported first on purpose. The tavro's row still comes first, so the
  // order depends on the speaker and not on arrival.
  h.me->onPartial("my words", 1);
  h.tavro->onPartial("their words", 1);
  h.run();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"|Tavro|their words|#FF9EC7|partial",
                                                      "|Me|my words|#7FC8FF|partial"}));
}

TEST_F(SessionLines, AnUnchangedHypothesisIsCommittedByThePollTick) {
  h.tavro->onPartial("steady words", 1);
  h.run();
  h.advance(2);
  // Two seconds passing is not the trigger by itself in this test: the poll brings the current
  // time, and the unchanged text is then committed with the stamp of that tick, 15:06:42.
  h.tavro->onPoll(h.scheduler.now());
  h.run();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:42|Tavro|steady words|#FF9EC7"}));
}

TEST_F(SessionLines, ATypedNoteIsTheUsersLineAndEmptiesTheField) {
  h.state().setNote("  a note  ");
  h.model().addNote();
  EXPECT_EQ(h.state().note(), "");
  // The line break and the run of spaces collapse to one space, giving "Sam Lee". This keeps a
  // transcript entry on a single line. The first note was written before the rename and keeps the
  // name "Me".
  h.state().setUserName("Sam \n  Lee");
  h.state().setNote("second");
  h.model().addNote();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:40|Me (typed)|a note|#7FC8FF",
                                                      "15:06:40|Sam Lee (typed)|second|#7FC8FF"}));
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:40] Sam Lee (typed): second");
}

TEST_F(SessionLines, ABlankNoteChangesNothingAndStaysInTheField) {
  h.state().setNote("   ");
  h.model().addNote();
  EXPECT_EQ(h.state().note(), "   ");
  EXPECT_TRUE(h.state().lines().empty());
  // The one line is what the transcript holds from the start of the session, before any caption or
  // note.
  EXPECT_EQ(h.transcriptBody().size(), 1u);
}

// Uses the plain harness, not the SessionLines fixture, because no session may be running: without
// one the note can't be written. The text stays in the field so that the user doesn't lose it, and
// the status gives the reason.
TEST(SessionNotes, ANoteThatCannotBeWrittenStaysInTheField) {
  SessionHarness h;
  h.make();
  h.state().setNote("remember the milk");
  h.model().addNote();
  EXPECT_EQ(h.state().note(), "remember the milk");
  EXPECT_TRUE(h.state().status().starts_with("Couldn't write the log. ")) << h.state().status();
  EXPECT_TRUE(h.state().lines().empty());
}

TEST_F(SessionLines, AUserRetractionAfterATavroLineTouchesNeitherScreenNorFile) {
  h.model().applyLogEvents({segment(Speaker::tavro, "tavro line", at(1))}, std::nullopt);
  const auto file = h.transcriptBody();
  // The retraction names the user, while the only line is the tavro's. Taking back whatever line
  // is last, without comparing speakers, would remove "tavro line" here.
  h.model().applyLogEvents({LogEvents::RetractLast{Speaker::me}}, std::nullopt);
  h.model().refreshLines();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:41|Tavro|tavro line|#FF9EC7"}));
  EXPECT_EQ(h.transcriptBody(), file);
}

TEST_F(SessionLines, AReplacedTavroLineKeepsTheIdentityOfTheLineItJoins) {
  const Uuid profile = Uuid::random();
  h.state().setActiveProfileID(profile);
  h.state().setActiveProfileColor(CaptionColor::fromHex("#00FF00"));
  h.state().setTavroName("Ava");
  // The line takes its name, colour and profile ID from the state at the moment the event is
  // applied, so the three setters have to come first.
  h.model().applyLogEvents({segment(Speaker::tavro, "first part", at(1))}, std::nullopt);
  // The detector dropped the profile: the placeholder name and colour are current now.
  h.state().setActiveProfileID(std::nullopt);
  h.state().setActiveProfileColor(std::nullopt);
  h.state().setTavroName("");
  // The retraction and the replacement arrive in one batch and are joined: text and time come from
  // the new segment (15:06:42), identity from the retracted line. Without that, a caption that
  // grows after the detector dropped the profile would turn back into the placeholder.
  h.model().applyLogEvents({LogEvents::RetractLast{Speaker::tavro},
                            segment(Speaker::tavro, "first part and more", at(2))},
                           std::nullopt);
  h.model().refreshLines();
  ASSERT_EQ(h.state().lines().size(), 1u);
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:42|Ava|first part and more|#00FF00"}));
  EXPECT_EQ(h.state().lines().front().stamp.profileID, profile);
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:42] Ava: first part and more");

  // A user line in between cancels the join: the new line takes the current identity.
  h.state().setActiveProfileID(profile);
  h.state().setActiveProfileColor(CaptionColor::fromHex("#00FF00"));
  h.model().applyLogEvents({segment(Speaker::tavro, "second", at(3))}, std::nullopt);
  h.state().setActiveProfileID(std::nullopt);
  h.state().setActiveProfileColor(std::nullopt);
  // The order inside the batch decides the result. The user's "hi" stands between the retraction
  // and the new segment, so "second again" gets the placeholder name and colour although the line
  // taken back was green.
  h.model().applyLogEvents({LogEvents::RetractLast{Speaker::tavro},
                            segment(Speaker::me, "hi", at(4)),
                            segment(Speaker::tavro, "second again", at(4))},
                           std::nullopt);
  h.model().refreshLines();
  EXPECT_EQ(h.shownLines().back(), "15:06:44|Tavro|second again|#FF9EC7");
}

// A line reaches the screen only if its write succeeded. "lost" is not retried once the folder is
// back: neither the rows nor the end of the file show it, and "kept" is written normally.
TEST_F(SessionLines, AFailedWriteShowsItsStatusAddsNoLineAndTheNextEventsStillCount) {
  blockWrites();
  h.model().applyLogEvents({segment(Speaker::tavro, "lost", at(1))}, std::nullopt);
  EXPECT_TRUE(h.state().status().starts_with("Couldn't write the log. ")) << h.state().status();
  unblock();
  h.model().applyLogEvents({segment(Speaker::tavro, "kept", at(2))}, std::nullopt);
  h.model().refreshLines();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:42|Tavro|kept|#FF9EC7"}));
  EXPECT_EQ(h.transcriptBody().back(), "[2025-06-15 15:06:42] Tavro: kept");
}

// The caption session takes back the line whose write failed and writes its replacement:
// the good line before it must stay on screen, as it stays in the file.
TEST_F(SessionLines, ARetractionAfterAFailedWriteKeepsTheGoodLineOnScreenAsInTheFile) {
  h.model().applyLogEvents({segment(Speaker::tavro, "good line", at(1))}, std::nullopt);
  blockWrites();
  h.model().applyLogEvents({segment(Speaker::tavro, "lost line", at(2))}, std::nullopt);
  unblock();
  // The retraction is meant for "lost line", which never reached the file. It has to be used up by
  // that failed line: applied to the last line that was written, it would delete "good line" from
  // the screen.
  h.model().applyLogEvents({LogEvents::RetractLast{Speaker::tavro},
                            segment(Speaker::tavro, "lost line, longer", at(3))},
                           std::nullopt);
  h.model().refreshLines();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"15:06:41|Tavro|good line|#FF9EC7",
                                                      "15:06:43|Tavro|lost line, longer|#FF9EC7"}));
  const auto body = h.transcriptBody();
  // The first body line is skipped because it was there before any caption.
  EXPECT_EQ(std::vector<std::string>(body.begin() + 1, body.end()),
            (std::vector<std::string>{"[2025-06-15 15:06:41] Tavro: good line",
                                      "[2025-06-15 15:06:43] Tavro: lost line, longer"}));
}

TEST_F(SessionLines, ARecognizerRestartFreezesOnlyItsOwnSpeaker) {
  h.tavro->onPartial("first words", 1);
  h.me->onPartial("mine", 1);
  h.run();
  // The restart freezes the tavro's text so far, and the next partial is appended to it: "first
  // words" and "next" become "first words next". Without the freeze, the new partial would replace
  // the words heard before the restart.
  h.tavro->onRestart();
  h.tavro->onPartial("next", 2);
  h.run();
  EXPECT_EQ(h.model().captions().tavroPartial, "first words next");
  EXPECT_EQ(h.model().captions().mePartial, "mine");
  // The user's live text was not frozen: a revision replaces it.
  h.me->onPartial("quite different", 1);
  h.run();
  EXPECT_EQ(h.model().captions().mePartial, "quite different");
}

TEST_F(SessionLines, NameChangesRelabelAndAreKeptOnlyWhileTheGuideIsUnfinished) {
  // One name change has several effects: the live partial is relabelled, the name is saved to the
  // settings, and the user's recognizer gets the tavro's name among its contextual strings.
  h.state().setTavroName("Ava");
  h.state().setUserName("Sam");
  h.tavro->onPartial("hello", 1);
  h.run();
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"|Ava|hello|#FF9EC7|partial"}));
  EXPECT_EQ(h.settings.string("tavroDisplayName"), "Ava");
  EXPECT_EQ(h.settings.string("userDisplayName"), "Sam");
  const auto& words = h.me->contextualStrings;
  EXPECT_NE(std::find(words.begin(), words.end(), "Ava"), words.end());

  h.model().markSetupGuideFinished();
  // With the guide finished, a new name still relabels the live row, but the saved one stays
  // "Ava".
  h.state().setTavroName("Bea");
  EXPECT_EQ(h.settings.string("tavroDisplayName"), "Ava");
  EXPECT_EQ(h.shownLines(), (std::vector<std::string>{"|Bea|hello|#FF9EC7|partial"}));
}

TEST_F(SessionLines, AGiveUpOfTheUsersRecognizerTurnsMicCaptioningOff) {
  // Both recognizers have to be active first. Otherwise bothRecognizers() would be false from the
  // start, and the later check would prove nothing.
  h.tavro->onActive(true);
  h.me->onActive(true);
  h.run();
  ASSERT_TRUE(h.state().bothRecognizers());
  h.me->onGaveUp("Me recognizer gave up.");
  h.run();
  EXPECT_EQ(h.state().status(), "Me recognizer gave up.");
  EXPECT_TRUE(h.state().micCaptioningOff());
  EXPECT_FALSE(h.state().bothRecognizers());
  h.tavro->onGaveUp("Tavro recognizer gave up.");
  h.run();
  EXPECT_EQ(h.state().status(), "Tavro recognizer gave up.");
}

// The counterpart of the test above: the same callback from the other recognizer leaves mic
// captioning on.
TEST_F(SessionLines, TheTavrosGiveUpChangesOnlyTheStatus) {
  h.tavro->onGaveUp("Tavro recognizer gave up.");
  h.run();
  EXPECT_EQ(h.state().status(), "Tavro recognizer gave up.");
  EXPECT_FALSE(h.state().micCaptioningOff());
}

// Lines are compared with their numbers disregarded, so "task 1" and "task 2" count as the same
// line within one second and the second is dropped. A full second later "task 3" is written, with
// its own number intact.
TEST_F(SessionLines, DiagnosticLinesThatDifferOnlyInNumbersAreWrittenOncePerSecond) {
  h.tavro->onDiagnostic("tavro.speech.tavro: task 1 opened");
  h.tavro->onDiagnostic("tavro.speech.tavro: task 2 opened");
  h.run();
  h.advance(1.0);
  h.tavro->onDiagnostic("tavro.speech.tavro: task 3 opened");
  h.run();
  const auto lines = h.logLines();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tavro.speech.tavro: task 1 opened"), 1);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tavro.speech.tavro: task 2 opened"), 0);
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "tavro.speech.tavro: task 3 opened"), 1);
}

TEST_F(SessionLines, BothRecognizersLiveShowTheBothCaptioningStatus) {
  h.tavro->onActive(true);
  h.run();
  // One live recognizer gives the short status. The longer one appears only when the second
  // becomes active too.
  EXPECT_EQ(h.state().status(), "Listening.");
  h.me->onActive(true);
  h.run();
  EXPECT_TRUE(h.state().bothRecognizers());
  EXPECT_EQ(h.state().status(), "Listening. Tavro and Me are both captioning.");
}

}  // namespace
}  // namespace quillory
