/*
 * Checks how log files are named and which of them are removed. Selection is tested first on plain
 * lists of name, size and date with a fixed current time, so limits can be hit to the second and
 * to the byte. The sweep is then run on real folders, where file times are set relative to the
 * real clock and sizes come from the files themselves.
 */
#include "core/diagnostics/diagnostic_retention.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "core/diagnostics/diagnostic_paths.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using DiagnosticRetention::File;

constexpr int64_t MB = 1024 * 1024;
const Date now = dateFromSeconds(1'741'338'000);
// Takes fractions, so 0.5 is twelve hours before now.
Date daysAgo(double days) {
  return addingSeconds(now, -days * 86400);
}

// Seconds are dropped, not rounded: 09:05:59 stays 0905. The zone can move the date as well: 23:30
// UTC on 31 December is 00:30 in Berlin, an hour ahead in winter, so day, month and year all
// change.
TEST(DiagnosticPaths, NamesFilesByTheMinuteInTheGivenZone) {
  const Date morning = dateFromFields({2025, 3, 7, 9, 5, 59}, TimeZone::utc());
  const Date newYear = dateFromFields({2024, 12, 31, 23, 30, 0}, TimeZone::utc());
  EXPECT_EQ(DiagnosticPaths::fileName(morning, TimeZone::utc()), "diagnostics-2025-03-07_0905.log");
  EXPECT_EQ(DiagnosticPaths::fileName(newYear, TimeZone::utc()), "diagnostics-2024-12-31_2330.log");
  EXPECT_EQ(DiagnosticPaths::fileName(newYear, TimeZone{"Europe/Berlin"}),
            "diagnostics-2025-01-01_0030.log");
  testing::TempDir dir;
  EXPECT_EQ(DiagnosticPaths::directory(dir.path()), dir / "Quillory");
}

TEST(DiagnosticRetention, ChoosesByAgeThenByTotalSize) {
  struct Case {
    const char* name;
    std::vector<File> files;
    Names expected;
  };
  // Files older than fourteen days go first, and only the rest count towards the 100 MB total. If
  // that is exceeded, the oldest go until it fits: 150 MB drops to 120, then to 90, so two of five
  // are removed. In the aged row, 90 MB remain once the old file is out, and the new one stays.
  // The foreign names are all far past both limits, so only their names protect them: a name needs
  // the lower-case "diagnostics-" prefix and the ".log" ending.
  const std::vector<Case> cases = {
      {"exactly fourteen days stays", {{"diagnostics-a.log", 10, daysAgo(14)}}, {}},
      {"one second more goes",
       {{"diagnostics-a.log", 10, addingSeconds(daysAgo(14), -1)}},
       {"diagnostics-a.log"}},
      {"five of 30 MB: the two oldest go, in listing order",
       {{"diagnostics-c.log", 30 * MB, daysAgo(1)},
        {"diagnostics-a.log", 30 * MB, daysAgo(3)},
        {"diagnostics-e.log", 30 * MB, daysAgo(0)},
        {"diagnostics-b.log", 30 * MB, daysAgo(2)},
        {"diagnostics-d.log", 30 * MB, daysAgo(0.5)}},
       {"diagnostics-a.log", "diagnostics-b.log"}},
      {"equal dates: the first listed go",
       {{"diagnostics-1.log", 30 * MB, daysAgo(1)},
        {"diagnostics-2.log", 30 * MB, daysAgo(1)},
        {"diagnostics-3.log", 30 * MB, daysAgo(1)},
        {"diagnostics-4.log", 30 * MB, daysAgo(1)},
        {"diagnostics-5.log", 30 * MB, daysAgo(1)}},
       {"diagnostics-1.log", "diagnostics-2.log"}},
      {"exactly 100 MB stays",
       {{"diagnostics-a.log", 50 * MB, daysAgo(1)}, {"diagnostics-b.log", 50 * MB, daysAgo(2)}},
       {}},
      {"aged files do not count towards the total",
       {{"diagnostics-old.log", 90 * MB, daysAgo(20)},
        {"diagnostics-new.log", 90 * MB, daysAgo(1)}},
       {"diagnostics-old.log"}},
      {"other files are never chosen",
       {{"report.txt", 500 * MB, daysAgo(100)},
        {"diagnostics.log", 500 * MB, daysAgo(100)},
        {"diagnostics-notes.txt", 500 * MB, daysAgo(100)},
        {"Diagnostics-a.log", 500 * MB, daysAgo(100)}},
       {}},
      {"nothing listed", {}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DiagnosticRetention::prune(c.files, now), c.expected);
  }
}

TEST(DiagnosticRetention, SweepDeletesOnlyWhatPruneNames) {
  testing::TempDir dir;
  auto make = [&](const std::string& name, double age) {
    testing::writeFile(dir / name, "x");
    // File times have a clock of their own, so the age is subtracted from that clock's present.
    fs::last_write_time(dir / name, fs::file_time_type::clock::now() -
                                        std::chrono::seconds(static_cast<long>(age * 86400)));
  };
  make("diagnostics-old.log", 20);
  make("diagnostics-new.log", 1);
  make(".diagnostics-hidden.log", 20);
  make("report.txt", 20);
  // Its name and age both fit the rule; it stays because it is a folder.
  fs::create_directory(dir / "diagnostics-folder.log");
  fs::last_write_time(dir / "diagnostics-folder.log",
                      fs::file_time_type::clock::now() - std::chrono::hours(24 * 30));

  // The ages above are counted from the real present, so the fixed now of the list tests would not
  // fit here.
  DiagnosticRetention::apply(dir.path(), std::chrono::system_clock::now());
  Names left;
  for (const auto& entry : fs::directory_iterator(dir.path()))
    left.push_back(entry.path().filename());
  // Directory iteration has no set order, so the names are sorted before comparing.
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (Names{".diagnostics-hidden.log", "diagnostics-folder.log", "diagnostics-new.log",
                         "report.txt"}));
}

TEST(DiagnosticRetention, SweepOfAMissingFolderDoesNothing) {
  testing::TempDir dir;
  testing::writeFile(dir / "plain", "x");
  DiagnosticRetention::apply(dir / "missing", now);
  // Here the parent is a regular file, so looking up the folder fails in a different way from a
  // name that is merely absent. Neither call may throw.
  DiagnosticRetention::apply(dir / "plain" / "logs", now);
  EXPECT_EQ(testing::readFile(dir / "plain"), "x");
}

}  // namespace
}  // namespace quillory

namespace quillory {
namespace {

// Three files of 40 MB make 120, and removing the oldest leaves 80. They are only hours old, so
// the age limit plays no part.
TEST(DiagnosticRetention, SweepReadsSizesFromTheFolder) {
  testing::TempDir dir;
  const auto base = fs::file_time_type::clock::now();
  for (int i = 0; i < 3; ++i) {
    const fs::path file = dir / ("diagnostics-" + std::to_string(i) + ".log");
    testing::writeFile(file, "");
    fs::resize_file(file, 40 * MB);  // sparse: the size counts, not the blocks
    // Must follow the resize, which itself renews the write time. File 0 becomes the oldest at
    // three hours, file 2 the newest at one.
    fs::last_write_time(file, base - std::chrono::hours(3 - i));
  }
  DiagnosticRetention::apply(dir.path(), std::chrono::system_clock::now());
  EXPECT_FALSE(fs::exists(dir / "diagnostics-0.log"));
  EXPECT_TRUE(fs::exists(dir / "diagnostics-1.log"));
  EXPECT_TRUE(fs::exists(dir / "diagnostics-2.log"));
}

}  // namespace
}  // namespace quillory
