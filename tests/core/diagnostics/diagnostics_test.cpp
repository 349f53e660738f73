/*
 * Checks the limiter that drops repeated log lines, then the object that joins it to the folder
 * sweep and the log file. The limiter is given times directly, while the joined object reads two
 * clocks: the monotonic one decides whether a line is a repeat, and the wall clock supplies the
 * stamps. The fixture holds both as plain fields, so a test moves time by assigning to them
 * between calls.
 */
#include "core/diagnostics/diagnostics.h"

#include <gtest/gtest.h>

#include "core/diagnostics/log_rate_limiter.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

TEST(LogRateLimiter, FoldsDigitRunsIntoKeys) {
  struct Case {
    const char* name;
    std::string message;
    std::string key;
  };
  // A run of decimal digits becomes one "#", whatever its length or script. The point in 0.05 is
  // not a digit, so it splits the number into two runs and gives "#.#".
  const std::vector<Case> cases = {
      {"numbers", "level 0.05 after 12 buffers", "level #.# after # buffers"},
      {"runs", "a1b22c", "a#b#c"},
      {"no digits", "mic engine running=true", "mic engine running=true"},
      {"empty", "", ""},
      {"other scripts' digits", "task \u0661\u0662 and \u0967", "task # and #"},
      {"mixed scripts in one run", "x1\u0662y", "x#y"},
      {"superscript is not a decimal digit", "x\u00B2", "x\u00B2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(LogRateLimiter::key(c.message), c.key);
  }
}

TEST(LogRateLimiter, DropsRepeatsWithinTheInterval) {
  LogRateLimiter limiter(1.0);
  struct Step {
    double t;
    std::string message;
    bool written;
  };
  // One limiter serves all steps, so their order matters. The line dropped at 1.8 leaves the time
  // of 1.2 in force: 2.2 is written although it comes only 0.4 after the drop. The other message
  // has its own key and its own time.
  const std::vector<Step> steps = {
      {0.0, "level 0.05 after 12 buffers", true},
      {0.6, "level 0.07 after 13 buffers", false},
      {0.7, "other message", true},
      // The drop at 0.6 did not renew the time of 0.0.
      {1.2, "level 1 after 2 buffers", true},
      {1.8, "level 1 after 2 buffers", false},
      {2.2, "level 1 after 2 buffers", true},  // exactly 1.0 s later
      {2.4, "other message", true},
  };
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.t) + " " + s.message);
    EXPECT_EQ(limiter.shouldLog(s.message, s.t), s.written);
  }
}

class DiagnosticsTest : public ::testing::Test {
 protected:
  testing::TempDir dir;
  Date wall = dateFromFields({2025, 3, 7, 9, 5, 1}, TimeZone::utc());
  double monotonic = 100.0;

  Diagnostics make(const fs::path& logs) {
    // The lambdas read the fixture's fields at each call, so the result must not outlive the
    // fixture.
    return Diagnostics(
        logs, [this] { return wall; }, [this] { return monotonic; }, TimeZone::utc());
  }
};

TEST_F(DiagnosticsTest, SweepsThenOpensThisRunsFile) {
  fs::create_directories(dir / "Quillory");
  testing::writeFile(dir.path() / "Quillory" / "diagnostics-old.log", "old");
  fs::last_write_time(dir.path() / "Quillory" / "diagnostics-old.log",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));
  // The sweep measures age against the injected wall time.
  wall = std::chrono::system_clock::now();
  Diagnostics diagnostics = make(dir.path());
  EXPECT_FALSE(fs::exists(dir.path() / "Quillory" / "diagnostics-old.log"));
  ASSERT_NE(diagnostics.writer(), nullptr);
  EXPECT_EQ(diagnostics.fileURL().parent_path(), dir / "Quillory");
  // The file is there before the first line is logged.
  EXPECT_TRUE(fs::exists(diagnostics.fileURL()));
}

// Only the folder under the earlier name exists at the start, and its contents must turn up under
// the current one. The .txt file is outside the sweep's name rule, so it cannot be removed on the
// way.
TEST_F(DiagnosticsTest, TakesOverTheEarlierLogFolder) {
  fs::create_directories(dir / "Ventrell");
  testing::writeFile(dir.path() / "Ventrell" / "kept.txt", "x");
  Diagnostics diagnostics = make(dir.path());
  EXPECT_TRUE(fs::exists(dir.path() / "Quillory" / "kept.txt"));
  EXPECT_EQ(diagnostics.fileURL().parent_path(), dir / "Quillory");
}

// All three messages share the key "buffers #". The second comes 0.5 after the first and is
// dropped; the third comes 1.0 after it and is written.
TEST_F(DiagnosticsTest, RateLimitsLinesIntoTheFile) {
  Diagnostics diagnostics = make(dir.path());
  diagnostics.log("buffers 1");
  monotonic += 0.5;
  wall = addingSeconds(wall, 0.5);
  diagnostics.log("buffers 2");
  monotonic += 0.5;
  wall = addingSeconds(wall, 0.5);
  diagnostics.log("buffers 3");
  EXPECT_EQ(testing::readFile(diagnostics.fileURL()),
            "[2025-03-07 09:05:01] buffers 1\n[2025-03-07 09:05:02] buffers 3\n");
}

TEST_F(DiagnosticsTest, WallClockSetBackNeverSilencesTheLog) {
  Diagnostics diagnostics = make(dir.path());
  diagnostics.log("tavro stalled 1");
  // The wall clock jumps back an hour; 1.5 s pass on the monotonic clock.
  wall = addingSeconds(wall, -3600);
  monotonic += 1.5;
  diagnostics.log("tavro stalled 2");
  EXPECT_EQ(testing::readFile(diagnostics.fileURL()),
            "[2025-03-07 09:05:01] tavro stalled 1\n[2025-03-07 08:05:01] tavro stalled 2\n");
}

TEST_F(DiagnosticsTest, WithoutAFileStillAppliesTheLimitAndNamesTheFolder) {
  testing::writeFile(dir / "plain", "x");
  // The base is a regular file, so no log folder can be made in it. Construction still succeeds,
  // with a null writer and the folder's path in place of a file's.
  Diagnostics diagnostics = make(dir / "plain");
  EXPECT_EQ(diagnostics.writer(), nullptr);
  EXPECT_EQ(diagnostics.fileURL(), dir / "plain" / "Quillory");
  diagnostics.log("no file 1");
  // The limiter recorded the line although nothing was written.
  LogRateLimiter repeats = diagnostics.repeats();
  EXPECT_FALSE(repeats.shouldLog("no file 2", monotonic + 0.5));
  EXPECT_TRUE(repeats.shouldLog("no file 2", monotonic + 1.0));
  EXPECT_EQ(testing::readFile(dir / "plain"), "x");
}

}  // namespace
}  // namespace quillory
