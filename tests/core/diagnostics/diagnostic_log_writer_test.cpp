/*
 * Runs the log writer against real files in a temporary folder and compares the bytes it leaves.
 * Time and zone are passed in, so the file name and line stamps are known in advance. The size
 * cases first lay down a file under the name the writer will pick, then construct the writer,
 * which must count the bytes already there. The last two tests share one writer between eight
 * threads and read the file after all of them have joined.
 */
#include "core/diagnostics/diagnostic_log_writer.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <thread>

#include "core/diagnostics/diagnostic_retention.h"
#include "core/support/durable_file.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

// The file name keeps only the minute of this time (0905), while the line stamps keep the second.
const Date at = dateFromFields({2025, 3, 7, 9, 5, 1}, TimeZone::utc());
constexpr int64_t cap = DiagnosticRetention::maxFileBytes;
// Must match the writer's text byte for byte, because the tests add notice.size() (105 bytes) to
// expected file sizes.
const std::string notice =
    "[2025-03-07 09:05:01] diagnostic log reached the 10 MB cap; further lines for this file were "
    "not written\n";

// A message whose whole line ("[...] " + message + "\n") takes exactly `bytes` bytes.
std::string messageForLine(std::size_t bytes) {
  // The 23 bytes are the 22 of "[2025-03-07 09:05:01] " plus the line break, so 100 gives 77
  // letters. A value below 23 would wrap the unsigned subtraction.
  return std::string(bytes - 23, 'm');
}

// An earlier run's log of `bytes` bytes that ends with a whole line.
void makeLog(const fs::path& file, int64_t bytes) {
  // resize_file needs an existing file.
  testing::writeFile(file, "");
  // An empty log has no last line to end, and bytes - 1 would turn into a huge size in the cast
  // below.
  if (bytes == 0) return;
  // Growing the file fills it with zero bytes without writing megabytes. The one byte held back is
  // for the line break: a file with an unfinished last line gets an extra break from the next
  // writer, which would shift every size by one.
  fs::resize_file(file, static_cast<uintmax_t>(bytes - 1));
  std::ofstream(file, std::ios::binary | std::ios::app) << '\n';
}

std::string tail(const fs::path& file, std::size_t bytes) {
  const std::string text = testing::readFile(file);
  // The min keeps the unsigned subtraction from wrapping when the file is shorter than the tail
  // asked for.
  return text.substr(text.size() - std::min(bytes, text.size()));
}

TEST(DiagnosticLogWriter, WritesTimestampedLines) {
  testing::TempDir dir;
  DiagnosticLogWriter writer(dir / "Quillory", at, TimeZone::utc());
  EXPECT_EQ(writer.fileURL(), dir / "Quillory" / "diagnostics-2025-03-07_0905.log");
  writer.write("mic capture started", at);
  // 61.9 seconds after 09:05:01 is 09:06:02.9, stamped 09:06:02: fractions are cut, not rounded. A
  // line break inside the message is kept, and the text after it gets no stamp of its own.
  writer.write("two\nlines", addingSeconds(at, 61.9));
  EXPECT_EQ(testing::readFile(writer.fileURL()),
            "[2025-03-07 09:05:01] mic capture started\n"
            "[2025-03-07 09:06:02] two\nlines\n");
}

TEST(DiagnosticLogWriter, StopsAtTheCap) {
  struct Case {
    const char* name;
    int64_t sizeBefore;
    std::size_t lineBytes;
    bool written;
  };
  // A line may fill the file to the cap but not pass it: cap - 100 plus 100 fits, cap - 99 plus
  // 100 is one byte over. The exception is an empty file, which takes its first line at any
  // length. The notice is not held to the cap: in the third row it needs 105 bytes where 60 are
  // left, and the file ends 45 bytes over.
  const std::vector<Case> cases = {
      {"reaches the cap exactly", cap - 100, 100, true},
      {"one byte over", cap - 99, 100, false},
      {"sixty bytes short, a line of 100", cap - 60, 100, false},
      {"huge first line into an empty file", 0, static_cast<std::size_t>(cap) + 10, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    const fs::path file = dir / "diagnostics-2025-03-07_0905.log";
    makeLog(file, c.sizeBefore);
    DiagnosticLogWriter writer(dir.path(), at, TimeZone::utc());
    const std::string message = messageForLine(c.lineBytes);
    writer.write(message, at);
    if (c.written) {
      EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(c.sizeBefore) + c.lineBytes);
      EXPECT_EQ(tail(file, 40), std::string(39, 'm') + "\n");
      // Any further line now passes the cap: the notice comes instead.
      writer.write("x", at);
      EXPECT_EQ(tail(file, notice.size()), notice);
    } else {
      EXPECT_EQ(fs::file_size(file), static_cast<uintmax_t>(c.sizeBefore) + notice.size());
      EXPECT_EQ(tail(file, notice.size()), notice);
    }
    const auto size = fs::file_size(file);
    // By now both branches have produced the notice, so this writer must add nothing more, not
    // even a second notice.
    writer.write("x", at);
    EXPECT_EQ(fs::file_size(file), size);
  }
}

TEST(DiagnosticLogWriter, SecondRunInTheSameMinuteAppends) {
  testing::TempDir dir;
  {
    DiagnosticLogWriter first(dir.path(), at, TimeZone::utc());
    first.write("first run", at);
  }
  // Thirty seconds later is 09:05:31, still the same minute and so the same file name. The stamp
  // below is 09:05:01 because it comes from the time given to write, not from the one given here.
  DiagnosticLogWriter second(dir.path(), addingSeconds(at, 30), TimeZone::utc());
  second.write("second run", at);
  EXPECT_EQ(testing::readFile(second.fileURL()),
            "[2025-03-07 09:05:01] first run\n[2025-03-07 09:05:01] second run\n");

  // Already over the cap: the new run's first line becomes a fresh notice.
  makeLog(second.fileURL(), cap + 5);
  DiagnosticLogWriter third(dir.path(), at, TimeZone::utc());
  third.write("third run", at);
  EXPECT_EQ(fs::file_size(third.fileURL()), static_cast<uintmax_t>(cap + 5) + notice.size());
}

TEST(DiagnosticLogWriter, ARunKilledMidLineDoesNotJoinTheNextRunsFirstLine) {
  testing::TempDir dir;
  {
    DiagnosticLogWriter first(dir.path(), at, TimeZone::utc());
    first.write("first run", at);
  }
  const fs::path file = dir / "diagnostics-2025-03-07_0905.log";
  // What a kill in the middle of a write leaves.
  testing::writeFile(file, testing::readFile(file) + "[2025-03-07 09:05:01] mic fir");
  DiagnosticLogWriter second(dir.path(), addingSeconds(at, 30), TimeZone::utc());
  second.write("second run", at);
  EXPECT_EQ(testing::readFile(file),
            "[2025-03-07 09:05:01] first run\n"
            "[2025-03-07 09:05:01] mic fir\n"
            "[2025-03-07 09:05:01] second run\n");
}

TEST(DiagnosticLogWriter, FolderThatCannotBeCreatedThrows) {
  testing::TempDir dir;
  // A regular file cannot hold a folder, so creation fails whatever rights the test runs with.
  testing::writeFile(dir / "plain", "x");
  EXPECT_THROW(DiagnosticLogWriter(dir / "plain" / "Quillory", at, TimeZone::utc()), FileError);
}

TEST(DiagnosticLogWriter, ManyThreadsWriteWholeLinesAndLoseNone) {
  testing::TempDir dir;
  DiagnosticLogWriter writer(dir.path(), at, TimeZone::utc());
  constexpr int threads = 8;
  constexpr int linesEach = 100;
  std::vector<std::thread> workers;
  for (int t = 0; t < threads; ++t) {
    // The writer is shared by reference, but t is copied because the loop changes it while the
    // threads run.
    workers.emplace_back([&writer, t] {
      for (int i = 0; i < linesEach; ++i) {
        // Long enough that a torn or interleaved write would show.
        writer.write("thread " + std::to_string(t) + " line " + std::to_string(i) + " " +
                         std::string(200, static_cast<char>('a' + t)),
                     at);
      }
    });
  }
  for (auto& w : workers) w.join();

  std::istringstream lines(testing::readFile(writer.fileURL()));
  std::set<std::pair<int, int>> seen;
  std::string line;
  while (std::getline(lines, line)) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(line.c_str(), "[2025-03-07 09:05:01] thread %d line %d", &t, &i), 2)
        << line;
    // Each thread pads with its own letter, so a line mixed from two threads fails here even if
    // its beginning parses.
    const std::string expectedEnd = " " + std::string(200, static_cast<char>('a' + t));
    ASSERT_TRUE(line.ends_with(expectedEnd)) << line;
    EXPECT_TRUE(seen.insert({t, i}).second) << "twice: " << line;
  }
  // The insert above rules out duplicates and this count rules out losses: 8 times 100 distinct
  // pairs.
  EXPECT_EQ(seen.size(), static_cast<std::size_t>(threads * linesEach));
}

TEST(DiagnosticLogWriter, ManyThreadsAtTheCapGiveOneNotice) {
  testing::TempDir dir;
  const fs::path file = dir / "diagnostics-2025-03-07_0905.log";
  // Room for exactly 50 lines of 100 bytes, while the threads offer 8 times 20, or 160. All lines
  // are identical, so the expected bytes do not depend on which thread gets in first.
  constexpr int64_t before = cap - 5000;
  makeLog(file, before);
  DiagnosticLogWriter writer(dir.path(), at, TimeZone::utc());
  std::vector<std::thread> workers;
  for (int t = 0; t < 8; ++t) {
    workers.emplace_back([&writer] {
      for (int i = 0; i < 20; ++i) writer.write(messageForLine(100), at);
    });
  }
  for (auto& w : workers) w.join();

  const std::string added = testing::readFile(file).substr(static_cast<std::size_t>(before));
  const std::string line = "[2025-03-07 09:05:01] " + messageForLine(100) + "\n";
  // As many whole lines as fit, then the notice, once, at the end.
  EXPECT_EQ(added, [&] {
    std::string expected;
    while (static_cast<int64_t>(expected.size() + line.size()) <= 5000) expected += line;
    return expected + notice;
  }());
}

}  // namespace
}  // namespace quillory
