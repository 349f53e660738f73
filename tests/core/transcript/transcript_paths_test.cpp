/*
 * Checks how names, instants and events become file names, folders, stamps and log lines, mostly
 * through tables of input and expected output. The results depend on the arguments alone: the time
 * zone, the test for taken names and the readiness of a folder are all passed in, so these cases
 * need no disk. The exception is the application folder test, which builds real folders because
 * the call under test may move one.
 */
#include "core/transcript/transcript_paths.h"

#include <gtest/gtest.h>

#include <set>

#include "core/support/text.h"
#include "core/transcript/app_folder.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

Date utcDate(int y, int mo, int d, int h, int mi, int s) {
  return dateFromFields({y, mo, d, h, mi, s}, TimeZone::utc());
}

TEST(AppFolder, TakesOverTheEarlierFolderOnlyWhenItIsAlone) {
  struct Case {
    const char* name;
    bool earlier;
    bool current;
    bool earlierAfter;
    std::string currentMarker;  // file found in Quillory afterwards, empty for no folder
  };
  const std::vector<Case> cases = {
      {"only the earlier folder", true, false, false, "old.txt"},
      {"both folders", true, true, true, "new.txt"},
      {"neither folder", false, false, false, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir parent;
    if (c.earlier) {
      fs::create_directory(parent / "Ventrell");
      testing::writeFile(parent.path() / "Ventrell" / "old.txt", "old");
    }
    if (c.current) {
      fs::create_directory(parent / "Quillory");
      testing::writeFile(parent.path() / "Quillory" / "new.txt", "new");
    }
    // The call does more than build a path: if the earlier folder exists and the current one
    // doesn't, it moves the earlier one, and old.txt turns up under the new name. With both
    // present, neither is touched. With neither, the path comes back but no folder is created, so
    // a caller can't assume that it exists.
    const fs::path result = AppFolder::url(parent.path());
    EXPECT_EQ(result, parent / "Quillory");
    EXPECT_EQ(fs::exists(parent / "Ventrell"), c.earlierAfter);
    if (c.currentMarker.empty()) {
      EXPECT_FALSE(fs::exists(result));
    } else {
      EXPECT_TRUE(fs::exists(result / c.currentMarker));
    }
  }
}

TEST(TranscriptPaths, CleansNamesForFiles) {
  struct Case {
    const char* name;
    std::string input;
    std::string expected;
  };
  // Dropped characters leave no gap, so "Ava\nBea" becomes "AvaBea". In the tab case the single
  // space comes from the blanks on either side of the tab, which collapse once it is gone. A
  // result that is empty, "." or ".." is replaced by Tavro; the latter two are directory names,
  // while "..." is an ordinary one.
  const std::vector<Case> cases = {
      {"colon and slash dropped", "Ava: the Bot/2", "Ava the Bot2"},
      {"tab dropped, spaces collapse", "  Ava \t Bea  ", "Ava Bea"},
      {"line feed dropped, no space", "Ava\nBea", "AvaBea"},
      {"unicode line separator dropped", "Ava\u2028Bea", "AvaBea"},
      {"forbidden characters", "a\\b?c%d*e|f\"g<h>i", "abcdefghi"},
      {"zero-width joiner and soft hyphen", "A\u200Dv\u00ADa", "Ava"},
      {"no-break space is a space", "Ava\u00A0\u00A0Bea", "Ava Bea"},
      {"empty", "", "Tavro"},
      {"one full stop", ".", "Tavro"},
      {"two full stops", "..", "Tavro"},
      {"three slashes", "///", "Tavro"},
      {"three full stops stay", "...", "..."},
      {"accents kept", "Zo\u00EB", "Zo\u00EB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranscriptPaths::sanitizedName(c.input), c.expected);
  }
}

TEST(TranscriptPaths, NamesSessionFilesAndFolders) {
  // The 59 seconds are cut, not rounded up: the file name says 0905. Passing true for the last
  // argument replaces the name with "Multiple", and "a/b:" shows that sessionFileName cleans the
  // name itself.
  const Date start = utcDate(2025, 3, 7, 9, 5, 59);
  const TimeZone utc = TimeZone::utc();
  EXPECT_EQ(TranscriptPaths::sessionFileName("Ava", start, utc, false), "2025-03-07 0905 Ava.log");
  EXPECT_EQ(TranscriptPaths::sessionFileName("Ava", start, utc, true),
            "2025-03-07 0905 Multiple.log");
  EXPECT_EQ(TranscriptPaths::sessionFileName("a/b:", start, utc, false), "2025-03-07 0905 ab.log");
  EXPECT_EQ(TranscriptPaths::dailyFileName(start, utc), "2025-03-07.log");
  EXPECT_EQ(TranscriptPaths::monthFolder("/base", start, utc),
            fs::path("/base/Transcripts/2025-03"));
  EXPECT_EQ(TranscriptPaths::timestamp(utcDate(2025, 3, 7, 9, 5, 1), utc), "[2025-03-07 09:05:01]");
  // Fractions of a second are cut.
  EXPECT_EQ(TranscriptPaths::timestamp(addingSeconds(utcDate(2025, 3, 7, 9, 5, 1), 0.999), utc),
            "[2025-03-07 09:05:01]");
}

TEST(TranscriptPaths, TimeZonesEitherSideOfAMonthBoundary) {
  // Half an hour before the UTC year ends, Berlin is already at 00:30 in January while New York is
  // at 18:30 in December. File name, folder and stamp must use the same zone, or a January file
  // would land in the December folder.
  const Date instant = utcDate(2024, 12, 31, 23, 30, 0);
  struct Case {
    const char* zone;
    std::string file;
    fs::path folder;
    std::string stamp;
  };
  const std::vector<Case> cases = {
      {"UTC", "2024-12-31 2330 Ava.log", "/b/Transcripts/2024-12", "[2024-12-31 23:30:00]"},
      {"Europe/Berlin", "2025-01-01 0030 Ava.log", "/b/Transcripts/2025-01",
       "[2025-01-01 00:30:00]"},
      {"America/New_York", "2024-12-31 1830 Ava.log", "/b/Transcripts/2024-12",
       "[2024-12-31 18:30:00]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.zone);
    const TimeZone zone{c.zone};
    EXPECT_EQ(TranscriptPaths::sessionFileName("Ava", instant, zone, false), c.file);
    EXPECT_EQ(TranscriptPaths::monthFolder("/b", instant, zone), c.folder);
    EXPECT_EQ(TranscriptPaths::timestamp(instant, zone), c.stamp);
  }
}

TEST(TranscriptPaths, CollisionsTakeTheNextFreeNumber) {
  const Date start = utcDate(2025, 3, 7, 9, 5, 0);
  std::set<std::string> taken;
  // Captures the set by reference, so assigning new names to it further down changes the answers.
  // The plain name is tried first, then (2), then (3).
  auto isTaken = [&](const std::string& name) { return taken.count(name) > 0; };
  EXPECT_EQ(TranscriptPaths::uniqueFileName("Ava", start, TimeZone::utc(), isTaken),
            "2025-03-07 0905 Ava.log");
  taken = {"2025-03-07 0905 Ava.log", "2025-03-07 0905 Ava (2).log"};
  EXPECT_EQ(TranscriptPaths::uniqueFileName("Ava", start, TimeZone::utc(), isTaken),
            "2025-03-07 0905 Ava (3).log");
}

TEST(TranscriptPaths, LongNamesAreCutSoTheFileNameFits) {
  const Date start = utcDate(2025, 3, 7, 9, 5, 0);
  const TimeZone utc = TimeZone::utc();
  struct Case {
    const char* name;
    std::string tavro;
  };
  const std::vector<Case> cases = {
      {"ascii", std::string(400, 'a')},
      {"two-byte letters",
       [] {
         std::string s;
         for (int i = 0; i < 200; ++i) s += "\u00E9";
         return s;
       }()},
      {"combining marks",
       [] {
         std::string s;
         for (int i = 0; i < 150; ++i) s += "e\u0301";
         return s;
       }()},
      {"spaces near the cut",
       [] {
         // Here the cut can fall on a blank. With 255 bytes for the whole name, number 2 leaves
         // 255 - 16 - 8 = 231 bytes, exactly 77 times "ab ", so the last blank has to go as well
         // and 230 remain.
         std::string s;
         for (int i = 0; i < 80; ++i) s += "ab ";
         return s;
       }()},
      {"one huge character", "a" +
                                 [] {
                                   // The letter and its 200 two-byte marks form a single visible
                                   // character of 401 bytes. Since it doesn't fit whole, the cut
                                   // has to go inside it, and the name must still not end up
                                   // empty.
                                   std::string s;
                                   for (int i = 0; i < 200; ++i) s += "\u0301";
                                   return s;
                                 }()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The number takes room from the name: the suffix is 4 bytes for 1, which isn't printed, 8 for
    // 2 and 12 for 12345.
    for (long long n : {1LL, 2LL, 12345LL}) {
      const std::string file = TranscriptPaths::sessionFileName(c.tavro, start, utc, false, n);
      EXPECT_LE(file.size(), TranscriptPaths::maxFileNameBytes);
      const std::string suffix = n == 1 ? ".log" : " (" + std::to_string(n) + ").log";
      ASSERT_TRUE(file.ends_with(suffix)) << file;
      // 16 is the length of "2025-03-07 0905 ". The suffix has to be confirmed first, as the
      // subtraction relies on it.
      const std::string name = file.substr(16, file.size() - 16 - suffix.size());
      // Cut at a boundary: the kept name is a start of the cleaned name, valid UTF-8, no blank
      // at its end.
      const std::string cleaned = TranscriptPaths::sanitizedName(c.tavro);
      EXPECT_FALSE(name.empty());
      EXPECT_TRUE(cleaned.starts_with(name));
      EXPECT_EQ(Text::utf8(Text::codePoints(name)), name);
      EXPECT_EQ(Text::trimmed(name), name);
    }
  }
  // A name that fits is never cut.
  const std::string fits(255 - 16 - 4, 'b');
  EXPECT_EQ(TranscriptPaths::sessionFileName(fits, start, utc, false).size(), 255u);
  EXPECT_EQ(TranscriptPaths::sessionFileName(fits, start, utc, false),
            "2025-03-07 0905 " + fits + ".log");
}

TEST(TranscriptPaths, DecidesWhatTheOpenTranscriptsActionShows) {
  using TranscriptPaths::OpenFolder;
  using TranscriptPaths::SelectFile;
  const fs::path file = "/b/Transcripts/2025-03/x.log";
  const fs::path month = "/b/Transcripts/2025-03";
  const fs::path base = "/b";
  struct Case {
    const char* name;
    bool active;
    std::optional<fs::path> session;
    bool ready;
    TranscriptPaths::FolderOpen expected;
  };
  // A file is selected just when the session is active and has one, and then the readiness of the
  // month folder doesn't matter. Otherwise the month folder opens if it is ready, and the base
  // folder if not.
  const std::vector<Case> cases = {
      {"running session selects its file", true, file, false, SelectFile{file}},
      {"active without a file opens the month", true, std::nullopt, true, OpenFolder{month}},
      {"stopped with a file opens the month", false, file, true, OpenFolder{month}},
      {"month not ready opens the base", false, std::nullopt, false, OpenFolder{base}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranscriptPaths::folderOpen(c.active, c.session, month, base, c.ready), c.expected);
  }
}

TEST(TranscriptPaths, LinesOfEvents) {
  const TimeZone utc = TimeZone::utc();
  const Date at = utcDate(2025, 3, 7, 9, 5, 1);
  const TranscriptSegment typed{Speaker::meTyped, "a note", at, std::nullopt, std::nullopt};
  struct Case {
    const char* name;
    LogEvent event;
    std::optional<std::string_view> label;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"segment with label", LogEvents::Segment{typed}, "Sam (typed)",
       "[2025-03-07 09:05:01] Sam (typed): a note"},
      {"segment without label", LogEvents::Segment{typed}, std::nullopt,
       "[2025-03-07 09:05:01] Me (typed): a note"},
      {"started", LogEvents::SessionStarted{at}, "ignored",
       "[2025-03-07 09:05:01] --- Session started ---"},
      {"stopped", LogEvents::SessionStopped{at}, std::nullopt,
       "[2025-03-07 09:05:01] --- Session stopped ---"},
      {"restarted", LogEvents::CaptureRestarted{at, "output device changed"}, std::nullopt,
       "[2025-03-07 09:05:01] --- Capture restarted: output device changed ---"},
      {"retraction", LogEvents::RetractLast{Speaker::me}, std::nullopt, ""},
      {"line feed in a recognized text",
       LogEvents::Segment{{Speaker::tavro, "first\nsecond", at, 1, std::nullopt}}, std::nullopt,
       "[2025-03-07 09:05:01] Tavro: first second"},
      {"CR LF is one break, a lone CR another",
       LogEvents::Segment{{Speaker::meTyped, "a\r\nb\rc\n\nd", at, std::nullopt, std::nullopt}},
       std::nullopt, "[2025-03-07 09:05:01] Me (typed): a b c  d"},
      {"every kind of line break",
       LogEvents::Segment{{Speaker::me, "1\v2\f3\u00854\u20285\u20296", at, 1, std::nullopt}},
       std::nullopt, "[2025-03-07 09:05:01] Me: 1 2 3 4 5 6"},
      {"line break in a label", LogEvents::Segment{typed}, "Sam\n(typed)",
       "[2025-03-07 09:05:01] Sam (typed): a note"},
      {"line break in a restart reason", LogEvents::CaptureRestarted{at, "lost:\nserver gone"},
       std::nullopt, "[2025-03-07 09:05:01] --- Capture restarted: lost: server gone ---"},
      {"other characters kept byte for byte",
       LogEvents::Segment{{Speaker::me, "caf\u00e9 \u2014 \xff\t!", at, 1, std::nullopt}},
       std::nullopt, "[2025-03-07 09:05:01] Me: caf\u00e9 \u2014 \xff\t!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(TranscriptPaths::line(c.event, utc, c.label), c.expected);
  }
  // Far from the time of the events, so a mix-up would show. A segment and a restart carry their
  // own time; a retraction has none and falls back to the given one.
  const Date now = utcDate(2030, 1, 1, 0, 0, 0);
  EXPECT_EQ(date(LogEvents::Segment{typed}, now), at);
  EXPECT_EQ(date(LogEvents::CaptureRestarted{at, "x"}, now), at);
  EXPECT_EQ(date(LogEvents::RetractLast{Speaker::tavro}, now), now);
}

}  // namespace
}  // namespace quillory
