/*
 * Runs a session log writer against real files in a temporary folder and compares the result with
 * exact text. beginSession creates a file with a four-line header, write appends stamped lines
 * below it, and endSession fills in the stop time. Retracting, relabelling and renaming change a
 * file that already holds lines, so the tests also check that the rest stayed put. Between calls
 * the writer remembers its file and last line, and that memory is probed after renames, closes,
 * failures and outside edits. Failures are staged by putting a regular file where a folder is
 * needed.
 */
#include "core/transcript/transcript_log_writer.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>

#include "core/support/durable_file.h"
#include "core/transcript/transcript_paths.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

Date utcDate(int h, int mi, int s) {
  return dateFromFields({2025, 3, 7, h, mi, s}, TimeZone::utc());
}

LogEvent segment(Speaker speaker, std::string text, Date at) {
  return LogEvents::Segment{TranscriptSegment{speaker, std::move(text), at, 1, std::nullopt}};
}

// Members are initialised in declaration order: dir has to come before writer and month, which
// both take its path. Destruction runs backwards, so the writer goes before the folder object
// does.
class TranscriptLogWriterTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  TranscriptLogWriter writer{dir.path(), TimeZone::utc(), true};
  const Date start = utcDate(9, 5, 1);
  const fs::path month = dir.path() / "Transcripts" / "2025-03";

  // Dereferences the current session path, so it needs an open session. Tests that read after
  // endSession use a path they kept or built themselves.
  std::string contents() { return testing::readFile(*writer.sessionURL()); }
  // Steps past four line feeds and returns the rest. The header must be complete: when no line
  // feed is left, find gives npos, adding 1 wraps to 0 and the search starts again from the top.
  std::string body() {
    const std::string text = contents();
    std::size_t at = 0;
    for (int i = 0; i < 4; ++i) at = text.find('\n', at) + 1;
    return text.substr(at);
  }
};

// The retracted "Hi" of 09:05:04 leaves no trace, so the expected text goes from 09:05:03 straight
// to 09:05:06. A typed segment written without a label falls back to "Me (typed)".
TEST_F(TranscriptLogWriterTest, WritesAWholeSession) {
  const fs::path file = writer.beginSession("Ava", start, "2.1", "57");
  EXPECT_EQ(file, month / "2025-03-07 0905 Ava.log");
  EXPECT_EQ(testing::readFile(file),
            "# Quillory 2.1 (57)\n"
            "# Started: [2025-03-07 09:05:01]\n"
            "# Stopped: \n"
            "# Tavros: Ava\n");

  writer.write(LogEvents::SessionStarted{start});
  writer.write(segment(Speaker::tavro, "Hello there.", utcDate(9, 5, 3)), "Ava");
  writer.write(segment(Speaker::me, "Hi", utcDate(9, 5, 4)), "Sam");
  writer.retractLast(Speaker::me);
  writer.write(segment(Speaker::me, "Hi, how are you?", utcDate(9, 5, 6)), "Sam");
  writer.write(segment(Speaker::meTyped, "a note", utcDate(9, 6, 0)));
  writer.write(segment(Speaker::meTyped, "another", utcDate(9, 6, 1)), "Sam (typed)");
  writer.write(LogEvents::CaptureRestarted{utcDate(9, 7, 0), "output device changed"});
  writer.write(LogEvents::SessionStopped{utcDate(9, 40, 12)});
  // The stop time reaches the file in two separate steps: the SessionStopped event above adds the
  // body line, and endSession fills the empty "# Stopped:" header field.
  writer.endSession(utcDate(9, 40, 12));

  EXPECT_FALSE(writer.sessionURL());
  EXPECT_EQ(testing::readFile(file),
            "# Quillory 2.1 (57)\n"
            "# Started: [2025-03-07 09:05:01]\n"
            "# Stopped: [2025-03-07 09:40:12]\n"
            "# Tavros: Ava\n"
            "[2025-03-07 09:05:01] --- Session started ---\n"
            "[2025-03-07 09:05:03] Ava: Hello there.\n"
            "[2025-03-07 09:05:06] Sam: Hi, how are you?\n"
            "[2025-03-07 09:06:00] Me (typed): a note\n"
            "[2025-03-07 09:06:01] Sam (typed): another\n"
            "[2025-03-07 09:07:00] --- Capture restarted: output device changed ---\n"
            "[2025-03-07 09:40:12] --- Session stopped ---\n");
  // Rewrites leave no temporary files behind.
  EXPECT_EQ(testing::entryNames(month), std::vector<std::string>{"2025-03-07 0905 Ava.log"});
}

// No endSession comes between these calls, and the earlier files stay, so the same name in the
// same minute takes (2), then (3). Names are cleaned before the collision check: "///" cleans to
// nothing, becomes Tavro and collides with the file made for the blank name.
TEST_F(TranscriptLogWriterTest, NamesCollideAndBlankNamesBecomeTavro) {
  EXPECT_EQ(writer.beginSession("Ava", start, "1", "1").filename(), "2025-03-07 0905 Ava.log");
  EXPECT_EQ(writer.beginSession("Ava", start, "1", "1").filename(), "2025-03-07 0905 Ava (2).log");
  EXPECT_EQ(writer.beginSession("Ava", start, "1", "1").filename(), "2025-03-07 0905 Ava (3).log");
  EXPECT_EQ(writer.beginSession("   ", start, "1", "1").filename(), "2025-03-07 0905 Tavro.log");
  EXPECT_EQ(writer.tavros(), std::vector<std::string>{"Tavro"});
  EXPECT_EQ(writer.beginSession("///", start, "1", "1").filename(),
            "2025-03-07 0905 Tavro (2).log");
  EXPECT_EQ(writer.beginSession("Zed: <bot>", start, "1", "1").filename(),
            "2025-03-07 0905 Zed bot.log");
  EXPECT_EQ(writer.tavros(), std::vector<std::string>{"Zed bot"});
}

TEST_F(TranscriptLogWriterTest, VeryLongNameStillOpensAFile) {
  // Both names are cut to fit, so the second needs a number, and the number must survive the cut:
  // date and time take 16 bytes in front, " (2).log" takes 8 behind, and the x's fill what is
  // left.
  const std::string name(600, 'x');
  const fs::path first = writer.beginSession(name, start, "1", "1");
  const fs::path second = writer.beginSession(name, start, "1", "1");
  EXPECT_TRUE(fs::exists(first));
  EXPECT_TRUE(fs::exists(second));
  EXPECT_TRUE(second.filename().string().ends_with(" (2).log"));
  // The header keeps the whole name; only the file name is cut.
  EXPECT_NE(testing::readFile(second).find("# Tavros: " + name + "\n"), std::string::npos);
  // Rewrites of a file whose name takes the whole length limit work too.
  EXPECT_EQ(second.filename().string().size(), TranscriptPaths::maxFileNameBytes);
  // Without a label, the line takes its label from the speaker and not from the session's name,
  // which is why relabelAll finds "Tavro" here.
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  writer.write(segment(Speaker::tavro, "two", utcDate(9, 5, 3)));
  writer.retractLast(Speaker::tavro);
  writer.relabelAll("Tavro", "Ava");
  writer.endSession(utcDate(9, 6, 0));
  EXPECT_EQ(testing::readFile(second),
            "# Quillory 1 (1)\n# Started: [2025-03-07 09:05:01]\n# Stopped: [2025-03-07 09:06:00]\n"
            "# Tavros: " +
                name + "\n[2025-03-07 09:05:02] Ava: one\n");
}

TEST_F(TranscriptLogWriterTest, FolderFollowsTheWritersTimeZoneAndMonthlySetting) {
  // 23:30 UTC on 31 December is 00:30 on 1 January in Berlin, so the day, the month folder and the
  // year move together. With the monthly setting off, the file sits directly in the base folder.
  const Date instant = dateFromFields({2024, 12, 31, 23, 30, 0}, TimeZone::utc());
  TranscriptLogWriter ahead(dir.path(), TimeZone{"Europe/Berlin"}, true);
  EXPECT_EQ(ahead.beginSession("Ava", instant, "1", "1"),
            dir.path() / "Transcripts" / "2025-01" / "2025-01-01 0030 Ava.log");
  TranscriptLogWriter flat(dir.path(), TimeZone::utc(), false);
  EXPECT_EQ(flat.beginSession("Ava", instant, "1", "1"), dir.path() / "2024-12-31 2330 Ava.log");
}

// A retraction takes back at most the newest line, and just when the speaker matches. An event
// line counts as newest too, so after SessionStarted the earlier segment is out of reach. The
// second retraction for Me must not fall through to the tavro line above.
TEST_F(TranscriptLogWriterTest, RetractsOnlyTheSameSpeakersLastLine) {
  struct Case {
    const char* name;
    std::vector<LogEvent> written;
    std::vector<Speaker> retractions;
    std::string expected;
  };
  const LogEvent ava = segment(Speaker::tavro, "one", utcDate(9, 5, 2));
  const LogEvent me = segment(Speaker::me, "two", utcDate(9, 5, 3));
  const LogEvent typed = segment(Speaker::meTyped, "three", utcDate(9, 5, 4));
  const LogEvent started = LogEvents::SessionStarted{utcDate(9, 5, 5)};
  const std::string avaLine = "[2025-03-07 09:05:02] Tavro: one\n";
  const std::string meLine = "[2025-03-07 09:05:03] Me: two\n";
  const std::string typedLine = "[2025-03-07 09:05:04] Me (typed): three\n";
  const std::vector<Case> cases = {
      {"same speaker", {ava, me}, {Speaker::me}, avaLine},
      {"only one line comes back", {ava, me}, {Speaker::me, Speaker::me}, avaLine},
      {"other speaker", {ava, me}, {Speaker::tavro}, avaLine + meLine},
      {"typed is not me", {ava, typed}, {Speaker::me}, avaLine + typedLine},
      {"after an event line",
       {ava, started},
       {Speaker::tavro},
       avaLine + "[2025-03-07 09:05:05] --- Session started ---\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir folder;
    TranscriptLogWriter w(folder.path(), TimeZone::utc(), false);
    w.beginSession("", start, "1", "1");
    for (const auto& e : c.written) w.write(e);
    for (Speaker s : c.retractions) w.retractLast(s);
    // Rebuilds the header from the same arguments and cuts off its length. This works while the
    // session is open, since the stop time is still empty, and because an empty session name is
    // listed as Tavro.
    EXPECT_EQ(testing::readFile(*w.sessionURL())
                  .substr(TranscriptPaths::header("1", "1", start, std::nullopt, {"Tavro"},
                                                  TimeZone::utc())
                              .size()),
              c.expected);
  }
}

TEST_F(TranscriptLogWriterTest, RetractionLeavesAFileChangedBehindItsBack) {
  writer.beginSession("Ava", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  // The file now no longer ends with the line the writer remembers. Retraction has to notice this,
  // return false and leave both lines; cutting the end blindly would eat into the added text.
  testing::writeFile(*writer.sessionURL(), contents() + "edited by hand\n");
  EXPECT_FALSE(writer.retractLast(Speaker::tavro));
  EXPECT_EQ(body(), "[2025-03-07 09:05:02] Tavro: one\nedited by hand\n");
}

TEST_F(TranscriptLogWriterTest, RetractionStillReachesTheLastFileAfterClose) {
  const fs::path file = writer.beginSession("Ava", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  // Closing keeps the last file and line in memory, so a retraction that arrives late still
  // removes the line and reports true.
  writer.closeSession();
  EXPECT_TRUE(writer.retractLast(Speaker::tavro));
  EXPECT_EQ(testing::readFile(file).find("one"), std::string::npos);
}

TEST_F(TranscriptLogWriterTest, WriteWithoutSessionFailsAndTouchesNothing) {
  EXPECT_THROW(writer.write(LogEvents::SessionStarted{start}), FileError);
  EXPECT_TRUE(fs::is_empty(dir.path()));
}

TEST_F(TranscriptLogWriterTest, DeletedFileComesBackAndGetsItsHeader) {
  writer.beginSession("Ava", start, "1", "1");
  fs::remove(*writer.sessionURL());
  // The append creates the missing file again with just this line and no header, so the next check
  // reads contents() and not body().
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  EXPECT_EQ(contents(), "[2025-03-07 09:05:02] Tavro: one\n");
  const fs::path file = *writer.sessionURL();
  // The file has no header to update at this point, so names, version and start time must come
  // from what the writer remembers, and the whole header goes in front of the existing line.
  writer.endSession(utcDate(9, 6, 0));
  EXPECT_EQ(testing::readFile(file),
            "# Quillory 1 (1)\n# Started: [2025-03-07 09:05:01]\n"
            "# Stopped: [2025-03-07 09:06:00]\n# Tavros: Ava\n"
            "[2025-03-07 09:05:02] Tavro: one\n");
}

TEST_F(TranscriptLogWriterTest, FolderThatCannotBeCreatedIsAClearError) {
  testing::writeFile(dir / "plain", "not a folder");
  // A regular file serves as the base folder, so nothing can be created below it. The error names
  // the last folder of the path, 2025-03, in curly quotes.
  TranscriptLogWriter blocked(dir / "plain", TimeZone::utc(), true);
  try {
    blocked.beginSession("Ava", start, "1", "1");
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The folder \u201C2025-03\u201D couldn't be created: Not a directory.");
  }
  EXPECT_FALSE(blocked.sessionURL());
  EXPECT_EQ(testing::readFile(dir / "plain"), "not a folder");
}

TEST_F(TranscriptLogWriterTest, FailedWriteKeepsEveryLineAlreadyWritten) {
  // A failed append must leave the file intact and also make the writer stop treating "good line"
  // as its last line. Otherwise the retraction meant for the lost line would delete the good one.
  const fs::path file = writer.beginSession("Ava", start, "1", "1");
  writer.write(segment(Speaker::tavro, "good line", utcDate(9, 5, 2)));
  const std::string before = contents();

  // The month folder goes away and a regular file takes its name: the next line cannot land.
  fs::rename(month, dir / "away");
  testing::writeFile(month, "blocker");
  try {
    writer.write(segment(Speaker::tavro, "lost line", utcDate(9, 5, 3)));
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_NE(std::string(error.what()).find("couldn't be saved"), std::string::npos);
  }
  fs::remove(month);
  fs::rename(dir / "away", month);

  // The caption session now takes back the line that failed and writes its replacement; the
  // good line already in the file must survive, and the caller learns that nothing was taken.
  EXPECT_FALSE(writer.retractLast(Speaker::tavro));
  EXPECT_EQ(testing::readFile(file), before);
  writer.write(segment(Speaker::tavro, "lost line, longer", utcDate(9, 5, 4)));
  EXPECT_EQ(testing::readFile(file), before + "[2025-03-07 09:05:04] Tavro: lost line, longer\n");
}

// Unlike a failed write, a failed retraction must keep the last line in memory, since that line is
// still in the file. The second retraction, once the folder is back, proves it by emptying the
// body.
TEST_F(TranscriptLogWriterTest, FailedRetractionKeepsTheFileAndTheLastLine) {
  const fs::path file = writer.beginSession("Ava", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  const std::string before = contents();
  fs::rename(month, dir / "away");
  testing::writeFile(month, "blocker");
  EXPECT_THROW(writer.retractLast(Speaker::tavro), FileError);
  fs::remove(month);
  fs::rename(dir / "away", month);
  EXPECT_EQ(testing::readFile(file), before);
  writer.retractLast(Speaker::tavro);
  EXPECT_EQ(body(), "");
}

TEST_F(TranscriptLogWriterTest, HeaderRewriteKeepsTheLinesAndTheirOrder) {
  writer.beginSession("Ava", start, "1", "1");
  writer.write(segment(Speaker::tavro, "# not a header line", utcDate(9, 5, 2)));
  // A body line beginning with "#" (written by hand) right under the header is not header.
  testing::writeFile(*writer.sessionURL(), contents() + "#hand\n");
  // The header rewrite goes ahead although the file was edited by hand, where a retraction would
  // refuse. It replaces the four header lines and carries over what follows, even a line starting
  // with "#".
  writer.endSession(utcDate(9, 6, 0));
  const fs::path file = month / "2025-03-07 0905 Ava.log";
  EXPECT_EQ(testing::readFile(file),
            "# Quillory 1 (1)\n# Started: [2025-03-07 09:05:01]\n"
            "# Stopped: [2025-03-07 09:06:00]\n# Tavros: Ava\n"
            "[2025-03-07 09:05:02] Tavro: # not a header line\n#hand\n");
}

// Tavro names in the header and the file name, and relabelling.

TEST_F(TranscriptLogWriterTest, RecordsTavroNamesAndRenamesTheFile) {
  writer.beginSession(" ", start, "1", "1");
  EXPECT_EQ(writer.sessionURL()->filename(), "2025-03-07 0905 Tavro.log");
  EXPECT_NE(contents().find("# Tavros: Tavro\n"), std::string::npos);

  // Tavro is a placeholder here: the first real name replaces it in the header, and the file
  // moves, leaving nothing under the old name.
  EXPECT_EQ(writer.addTavro("Ava"), month / "2025-03-07 0905 Ava.log");
  EXPECT_NE(contents().find("# Tavros: Ava\n"), std::string::npos);
  EXPECT_FALSE(fs::exists(month / "2025-03-07 0905 Tavro.log"));

  // None of the next three calls adds a name: "Ava" is already listed, "Tavro" is the placeholder
  // and "///" cleans to it. The unchanged modification time shows that no rewrite took place.
  const auto stamp = fs::last_write_time(*writer.sessionURL());
  EXPECT_EQ(writer.addTavro("Ava"), std::nullopt);
  EXPECT_EQ(writer.addTavro("Tavro"), std::nullopt);
  EXPECT_EQ(writer.addTavro("///"), std::nullopt);
  EXPECT_EQ(fs::last_write_time(*writer.sessionURL()), stamp);

  // A second name turns the file name into "Multiple", which then stays. Cy therefore yields no
  // new path although the header gains the name: an empty result means no rename, not that the
  // name was ignored.
  EXPECT_EQ(writer.addTavro("Bea"), month / "2025-03-07 0905 Multiple.log");
  EXPECT_TRUE(writer.multiple());
  EXPECT_NE(contents().find("# Tavros: Ava, Bea\n"), std::string::npos);
  EXPECT_EQ(writer.addTavro("Cy"), std::nullopt);
  EXPECT_NE(contents().find("# Tavros: Ava, Bea, Cy\n"), std::string::npos);
  EXPECT_EQ(testing::entryNames(month), std::vector<std::string>{"2025-03-07 0905 Multiple.log"});
}

TEST_F(TranscriptLogWriterTest, RenameAvoidsTakenNamesAndKeepsANumberedName) {
  fs::create_directories(month);
  // On POSIX systems a rename onto an existing path silently replaces that file, so a free name
  // has to be picked first. Both targets are occupied here, and each rename takes (2).
  testing::writeFile(month / "2025-03-07 0905 Ava.log", "someone else's");
  testing::writeFile(month / "2025-03-07 0905 Multiple.log", "someone else's");
  writer.beginSession("", start, "1", "1");
  EXPECT_EQ(writer.addTavro("Ava"), month / "2025-03-07 0905 Ava (2).log");
  EXPECT_EQ(writer.addTavro("Bea"), month / "2025-03-07 0905 Multiple (2).log");
  // Its own numbered name is the first free candidate: nothing moves.
  EXPECT_EQ(writer.renameFile("Multiple", true), std::nullopt);
  EXPECT_EQ(testing::readFile(month / "2025-03-07 0905 Ava.log"), "someone else's");
}

TEST_F(TranscriptLogWriterTest, RetractionReachesTheRenamedFile) {
  writer.beginSession("", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  writer.write(segment(Speaker::tavro, "two", utcDate(9, 5, 3)));
  // Adding a name moves the file but leaves written lines alone, so "one" keeps the label Tavro.
  // The retraction then has to work on the new path.
  ASSERT_TRUE(writer.addTavro("Ava"));
  writer.retractLast(Speaker::tavro);
  EXPECT_EQ(body(), "[2025-03-07 09:05:02] Tavro: one\n");
}

TEST_F(TranscriptLogWriterTest, RelabelsChosenLines) {
  writer.beginSession("", start, "1", "1");
  writer.write(segment(Speaker::tavro, "same", utcDate(9, 5, 2)));
  writer.write(segment(Speaker::tavro, "same", utcDate(9, 5, 2)));
  writer.write(segment(Speaker::tavro, "other", utcDate(9, 5, 3)));
  const std::string t2 = "[2025-03-07 09:05:02]";
  const std::string t3 = "[2025-03-07 09:05:03]";

  const auto stamp = fs::last_write_time(*writer.sessionURL());
  // Neither call matches: one gives a text that is not in the file, the other an old label that no
  // line carries. The count is 0 and the file is not rewritten.
  EXPECT_EQ(writer.relabelLines({{t2, "missing"}}, "Tavro", "Ava"), 0);
  EXPECT_EQ(writer.relabelLines({{t2, "same"}}, "Ava", "Ava"), 0);
  EXPECT_EQ(fs::last_write_time(*writer.sessionURL()), stamp);

  // Two equal pairs change two equal lines, one each.
  EXPECT_EQ(writer.relabelLines({{t2, "same"}, {t2, "same"}, {t3, "other"}}, "Tavro", "Ava"), 3);
  EXPECT_EQ(body(), t2 + " Ava: same\n" + t2 + " Ava: same\n" + t3 + " Ava: other\n");
  // The last line was relabelled too, so a retraction still finds it.
  writer.retractLast(Speaker::tavro);
  EXPECT_EQ(body(), t2 + " Ava: same\n" + t2 + " Ava: same\n");
}

TEST_F(TranscriptLogWriterTest, ALineBreakInsideAnEntryKeepsItOnOneLine) {
  writer.beginSession("", start, "1", "1");
  // A line break becomes one space, with CR LF counting as one break, so an entry cannot spill
  // into a second line that has no stamp.
  writer.write(segment(Speaker::tavro, "first part\nsecond part", utcDate(9, 5, 2)));
  writer.write(segment(Speaker::meTyped, "a pasted\r\nnote", utcDate(9, 5, 3)));
  EXPECT_EQ(body(),
            "[2025-03-07 09:05:02] Tavro: first part second part\n"
            "[2025-03-07 09:05:03] Me (typed): a pasted note\n");
  // The line is found again from the text as the caption session gave it.
  EXPECT_EQ(
      writer.relabelLines({{"[2025-03-07 09:05:02]", "first part\nsecond part"}}, "Tavro", "Ava"),
      1);
  // The relabelling made the file two bytes shorter (Tavro to Ava), so the retraction cannot rely
  // on a position noted when this line was written.
  writer.retractLast(Speaker::meTyped);
  EXPECT_EQ(body(), "[2025-03-07 09:05:02] Ava: first part second part\n");
}

TEST_F(TranscriptLogWriterTest, ANewSessionRemovesCopiesLeftByADeadRewrite) {
  const fs::path earlier = dir.path() / "Transcripts" / "2025-02";
  fs::create_directories(month);
  fs::create_directories(earlier);
  const auto old = fs::file_time_type::clock::now() - std::chrono::hours(1);
  auto copy = [&](const fs::path& folder, const std::string& name, bool aged) {
    testing::writeFile(folder / name, "# Quillory 1 (1)\n");
    if (aged) fs::last_write_time(folder / name, old);
  };
  copy(month, ".quillory-rewrite-a1B2c3", true);    // left by a crash this month
  copy(earlier, ".quillory-rewrite-d4E5f6", true);  // and in an earlier month
  copy(month, ".quillory-rewrite-g7H8i9", false);   // just made: its rewrite may still run
  copy(month, ".quillory-rewrite-notes", true);     // not a name of ours
  copy(month, "2025-03-06 1000 Ava.log", true);
  copy(month, ".quillory-rewrite-heldHd", true);  // a rewrite of a live process holds it
  // flock ties the lock to this open file description, so it also stands against another open of
  // the same file within this process. It is released after beginSession returns; a sweep that
  // waited for the lock would hang here.
  const int held = ::open((month / ".quillory-rewrite-heldHd").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);

  const fs::path file = writer.beginSession("Ava", start, "1", "1");
  ::close(held);
  EXPECT_EQ(testing::entryNames(month),
            (std::vector<std::string>{".quillory-rewrite-g7H8i9", ".quillory-rewrite-heldHd",
                                      ".quillory-rewrite-notes", "2025-03-06 1000 Ava.log",
                                      file.filename()}));
  EXPECT_TRUE(testing::entryNames(earlier).empty());
}

TEST_F(TranscriptLogWriterTest, RelabelsEveryLineOfALabel) {
  writer.beginSession("", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)), "Tavro");
  // The label must match as a whole: "Tavrona" merely begins with Tavro, and the line below has
  // the word in its text, so neither changes.
  writer.write(segment(Speaker::tavro, "two", utcDate(9, 5, 3)), "Tavrona");
  writer.write(segment(Speaker::me, "hi Tavro", utcDate(9, 5, 4)));
  writer.write(segment(Speaker::tavro, "three", utcDate(9, 5, 5)), "Tavro");
  writer.relabelAll("Tavro", "Ava");
  EXPECT_EQ(body(),
            "[2025-03-07 09:05:02] Ava: one\n"
            "[2025-03-07 09:05:03] Tavrona: two\n"
            "[2025-03-07 09:05:04] Me: hi Tavro\n"
            "[2025-03-07 09:05:05] Ava: three\n");
  // The remembered line must take the new label too, or the retraction below would look for the
  // old wording and find nothing to remove.
  EXPECT_EQ(writer.lastLine(), "[2025-03-07 09:05:05] Ava: three\n");
  writer.retractLast(Speaker::tavro);
  EXPECT_EQ(body().find("three"), std::string::npos);
}

TEST_F(TranscriptLogWriterTest, RelabelFailureIsThrown) {
  writer.beginSession("", start, "1", "1");
  writer.write(segment(Speaker::tavro, "one", utcDate(9, 5, 2)));
  fs::rename(month, dir / "away");
  testing::writeFile(month, "blocker");
  // With the file out of reach, both calls throw instead of acting as if no line had matched, and
  // the lines keep their old label.
  EXPECT_THROW(writer.relabelAll("Tavro", "Ava"), FileError);
  EXPECT_THROW(writer.relabelLines({{"[2025-03-07 09:05:02]", "one"}}, "Tavro", "Ava"), FileError);
  fs::remove(month);
  fs::rename(dir / "away", month);
  EXPECT_EQ(body(), "[2025-03-07 09:05:02] Tavro: one\n");
}

}  // namespace
}  // namespace quillory
