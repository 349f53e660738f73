/*
 * Checks that writing to a file either takes full effect or leaves the earlier contents readable,
 * and that reading refuses unsuitable paths. Failures are provoked by capping the file size for
 * the length of a block, so a write stops part way and the state left on disk can be compared.
 * Appending is exercised both by path and through an open descriptor, and both must mend a torn
 * last line in the same way. Directory entries are counted after replacing or creating files, to
 * catch temporaries left behind.
 */
#include "core/support/durable_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

using testing::FileSizeLimit;

TEST(DurableFile, AppendThatStopsPartWayLeavesNoHalfLine) {
  testing::TempDir dir;
  const fs::path file = dir / "t.log";
  DurableFile::createNew(file, "first line\n");
  {
    // The first line takes 11 bytes, so only 5 of the 22 new bytes fit under the cap. Those 5 must
    // be taken back when the append fails. The cap has to end with this block, since the append
    // after it grows the file to 23 bytes.
    FileSizeLimit limit(16);
    EXPECT_THROW(DurableFile::append(file, "second line, too long\n"), FileError);
  }
  EXPECT_EQ(testing::readFile(file), "first line\n");
  DurableFile::append(file, "second line\n");
  EXPECT_EQ(testing::readFile(file), "first line\nsecond line\n");
}

TEST(DurableFile, AppendingEndsALastLineThatAKillLeftTorn) {
  struct Case {
    const char* name;
    std::string before;
    std::string after;  // once "next\n" is appended
  };
  // A missing final newline is supplied before the new text, so a torn line never merges with the
  // next one. A UTF-8 character cut short at the end is dropped first: "h\xC3" keeps only "h". If
  // nothing else was on that line, no extra newline is added. Stray continuation bytes with no
  // lead byte are not a cut character and stay.
  const std::vector<Case> cases = {
      {"empty file", "", "next\n"},
      {"whole last line", "whole\n", "whole\nnext\n"},
      {"torn last line", "whole\n[2025-03-07 09:05:01] mic fi",
       "whole\n[2025-03-07 09:05:01] mic fi\nnext\n"},
      {"torn only line", "torn", "torn\nnext\n"},
      {"whole character at the end", "whole\nh\u00e9", "whole\nh\u00e9\nnext\n"},
      {"two-byte character cut", "whole\nh\xC3", "whole\nh\nnext\n"},
      {"three-byte character cut", "whole\nh\xE2\x80", "whole\nh\nnext\n"},
      {"four-byte character cut", "whole\nh\xF0\x9F\x91", "whole\nh\nnext\n"},
      {"cut character was the whole line", "whole\n\xF0\x9F", "whole\nnext\n"},
      {"cut character was the whole file", "\xE2\x80", "next\n"},
      {"bytes that are no UTF-8", "whole\n\x80\x80\x80\x80\x80",
       "whole\n\x80\x80\x80\x80\x80\nnext\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::TempDir dir;
    testing::writeFile(dir / "append.log", c.before);
    DurableFile::append(dir / "append.log", "next\n");
    EXPECT_EQ(testing::readFile(dir / "append.log"), c.after);

    testing::writeFile(dir / "open.log", c.before);
    const int fd = DurableFile::openForAppend(dir / "open.log");
    // The size is measured after opening, so it already counts any change that opening made to the
    // file.
    const auto size = static_cast<long long>(fs::file_size(dir / "open.log"));
    EXPECT_EQ(DurableFile::appendToDescriptor(fd, "next\n", size), 0);
    ::close(fd);
    EXPECT_EQ(testing::readFile(dir / "open.log"), c.after);
  }
}

TEST(DurableFile, ReplaceKeepsModeAndLeavesNoTemporaryFile) {
  testing::TempDir dir;
  const fs::path file = dir / "t.log";
  DurableFile::createNew(file, "old contents\n");
  ::chmod(file.c_str(), 0600);
  DurableFile::replace(file, "new\n");
  EXPECT_EQ(testing::readFile(file), "new\n");
  // The mode was narrowed to 0600 above, so a replacement file created with default permissions
  // would show up here.
  EXPECT_EQ(fs::status(file).permissions(), fs::perms::owner_read | fs::perms::owner_write);
  // Directory iteration also lists hidden names, so a leftover temporary would make the count 2.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DurableFile, FailedReplaceKeepsTheOldFile) {
  testing::TempDir dir;
  const fs::path file = dir / "t.log";
  DurableFile::createNew(file, "old contents\n");
  {
    // Four bytes are too few for the new contents, so the write fails midway. An approach that
    // emptied the target before writing would lose the old text here.
    FileSizeLimit limit(4);
    EXPECT_THROW(DurableFile::replace(file, "much longer new contents\n"), FileError);
  }
  EXPECT_EQ(testing::readFile(file), "old contents\n");
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(DurableFile, CreateTemporaryLeavesASyncedHiddenFileOrNothing) {
  testing::TempDir dir;
  const fs::path temporary = DurableFile::createTemporary(dir.path(), "archive");
  EXPECT_EQ(temporary.parent_path(), dir.path());
  EXPECT_TRUE(temporary.filename().string().starts_with("."));
  EXPECT_EQ(testing::readFile(temporary), "archive");
  // The expected mode is 0644, wider than the 0600 that mkstemp gives a new file.
  EXPECT_EQ(fs::status(temporary).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
  {
    FileSizeLimit limit(4);
    EXPECT_THROW(DurableFile::createTemporary(dir.path(), "longer than four"), FileError);
  }
  // The single entry is the first temporary, so the failed call must have removed its own partial
  // file.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
  testing::writeFile(dir / "file", "x");
  // A plain file given as the directory must raise an error too.
  EXPECT_THROW(DurableFile::createTemporary(dir / "file", "x"), FileError);
}

TEST(DurableFile, CreateNewRefusesAnExistingFile) {
  testing::TempDir dir;
  testing::writeFile(dir / "t.log", "mine");
  // The exception is caught by hand because its code is compared as well as its type.
  try {
    DurableFile::createNew(dir / "t.log", "other");
    FAIL() << "no error";
  } catch (const FileError& error) {
    EXPECT_EQ(error.code(), FileError::fileWriteUnknown);
  }
  EXPECT_EQ(testing::readFile(dir / "t.log"), "mine");
}

// Anything but a regular file within the cap is refused at once: a FIFO would block the reader
// until a writer came, a link could lead anywhere.
TEST(DurableFile, ReadRegularTakesOnlyRegularFilesWithinTheCap) {
  testing::TempDir dir;
  // Five bytes against a cap of 5 pass and six do not, so the cap is inclusive.
  testing::writeFile(dir / "small", "12345");
  testing::writeFile(dir / "large", "123456");
  // Without the FIFO its case would still throw, merely because the path is missing, so setup
  // failure ends the test.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  fs::create_directory(dir / "folder");
  // The target is the one readable file, so a refusal can only be due to the link itself.
  fs::create_symlink(dir / "small", dir / "link");
  struct Case {
    const char* name;
    bool readable;
  };
  const std::vector<Case> cases = {{"small", true}, {"large", false}, {"fifo", false},
                                   {"folder", false}, {"link", false}, {"missing", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.readable) {
      EXPECT_EQ(DurableFile::readRegular(dir / c.name, 5), "12345");
    } else {
      EXPECT_THROW(DurableFile::readRegular(dir / c.name, 5), FileError);
    }
  }
}

}  // namespace
}  // namespace quillory
