/*
 * Calls Attach::attach on files written to a temporary directory and checks its answer, which is
 * either a ReportShot or a message for the user. attach does not add to the list it is given: a
 * test pushes each returned shot itself, and the next call takes its number and the limit of three
 * from that list. Each test has its own directory and an empty list.
 */
#include "report/screenshot_attachment.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <variant>
#include <vector>

#include "report/screenshot_check.h"
#include "tests/report/image_fixtures.h"
#include "tests/report/qt_test_app.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using namespace testing;
namespace Attach = ScreenshotAttachment;

class ScreenshotAttachmentTest : public ::testing::Test {
 protected:
  // Runs once before the suite's first test; if another suite has already made the application,
  // the call returns at once.
  static void SetUpTestSuite() { ensureQtApplication(); }

  fs::path file(const std::string& name, const std::string& bytes) {
    writeFile(dir / name, bytes);
    return dir / name;
  }

  // An unexpected success becomes a text such as "attached screenshot-1.png", so the failed
  // comparison shows what happened instead of std::get throwing.
  static std::string errorOf(const std::variant<ReportShot, std::string>& result) {
    if (const auto* error = std::get_if<std::string>(&result)) return *error;
    return "attached " + std::get<ReportShot>(result).filename;
  }

  // ASSERT macros need a function that returns void, so the failure is recorded with ADD_FAILURE
  // and an empty shot lets the test go on.
  ReportShot attachOrFail(const fs::path& path) {
    auto result = Attach::attach(shots, path);
    if (auto* error = std::get_if<std::string>(&result)) {
      ADD_FAILURE() << *error;
      return {};
    }
    return std::get<ReportShot>(std::move(result));
  }

  TempDir dir;
  std::vector<ReportShot> shots;
};

TEST_F(ScreenshotAttachmentTest, PngAndJpegAreAttachedUnderNumberedNames) {
  const ReportShot png = attachOrFail(file("a.png", pngBytes(gradientImage(320, 200))));
  EXPECT_EQ(png.filename, "screenshot-1.png");
  EXPECT_EQ(png.preview.size(), QSize(320, 200));
  EXPECT_EQ(ScreenshotCheck::kind(png.data), ScreenshotKind::png);
  shots.push_back(png);

  // The name follows the prepared bytes: a HEIC becomes a JPEG, so ".jpg".
  const ReportShot heic = attachOrFail(file("b.heic", heicBytes(gradientImage(320, 200))));
  EXPECT_EQ(heic.filename, "screenshot-2.jpg");
  EXPECT_EQ(ScreenshotCheck::kind(heic.data), ScreenshotKind::jpeg);
  // Ids must differ between shots, whatever their names.
  EXPECT_NE(heic.id, png.id);
}

TEST_F(ScreenshotAttachmentTest, ANewShotAfterARemovalNeverReusesAName) {
  const fs::path source = file("a.png", pngBytes(gradientImage(40, 30)));
  for (int i = 0; i < 3; ++i) shots.push_back(attachOrFail(source));
  shots.erase(shots.begin());  // "Remove" on screenshot-1
  // Screenshots 2 and 3 remain, so the next number is 3 + 1 = 4. Counting the list would give 2 +
  // 1 = 3, a name already in use.
  const ReportShot added = attachOrFail(source);
  EXPECT_EQ(added.filename, "screenshot-4.png");
}

TEST_F(ScreenshotAttachmentTest, AFourthIsRefusedBeforeTheFileIsOpened) {
  const fs::path source = file("a.png", pngBytes(gradientImage(40, 30)));
  for (int i = 0; i < 3; ++i) shots.push_back(attachOrFail(source));
  // The path does not exist, so a check of the file first would answer "Couldn't read that file."
  // The other message proves that the count is checked earlier.
  EXPECT_EQ(errorOf(Attach::attach(shots, dir / "does-not-exist.png")),
            "You can attach up to 3 screenshots.");
}

TEST_F(ScreenshotAttachmentTest, RefusalsGiveThePartsMessages) {
  EXPECT_EQ(errorOf(Attach::attach(shots, dir / "missing.png")), "Couldn't read that file.");
  // A directory exists and can be opened, yet counts as unreadable.
  EXPECT_EQ(errorOf(Attach::attach(shots, dir.path())), "Couldn't read that file.");
  // The extension does not help: the content decides the kind.
  EXPECT_EQ(errorOf(Attach::attach(shots, file("notes.png", "shopping list: milk, eggs"))),
            "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
  // AVIF has the same "ftyp" layout as HEIC, and only the four brand letters tell them apart.
  EXPECT_EQ(
      errorOf(Attach::attach(shots, file("avif.heic", std::string("\0\0\0\x1C", 4) + "ftypavif" +
                                                          std::string(20, '\0')))),
      "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
  // The signature is right, so the kind check passes and decoding fails. That gives the same
  // message as a picture that is too large.
  EXPECT_EQ(errorOf(Attach::attach(
                shots, file("broken.png", std::string("\x89PNG\r\n\x1A\n", 8) + "not really"))),
            "Couldn't prepare that screenshot. Each one must stay under 5 MB.");
  // An empty file can be read, so it fails on its kind and not as unreadable.
  EXPECT_EQ(errorOf(Attach::attach(shots, file("empty.png", ""))),
            "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
}

// A plain blocking open of a FIFO waits until someone opens it for writing. Nobody does here, so
// an attach that opened it that way would hang the test instead of failing it.
TEST_F(ScreenshotAttachmentTest, AFifoIsRefusedWithoutWaitingForAWriter) {
  const fs::path fifo = dir / "drop.png";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(errorOf(Attach::attach(shots, fifo)), "Couldn't read that file.");
}

// A huge file that is not a picture is refused by its first bytes; reading it whole first would
// take gigabytes of memory.
TEST_F(ScreenshotAttachmentTest, TheKindIsCheckedBeforeTheRestIsRead) {
  const fs::path huge = file("huge.png", "this is not a picture at all, just a large file");
  // 64 GiB; without the ull suffix the shift would overflow an int.
  fs::resize_file(huge, 64ull << 30);  // sparse: costs no disk
  EXPECT_EQ(errorOf(Attach::attach(shots, huge)),
            "Only PNG, JPEG, HEIC, and GIF screenshots can be attached.");
}

// A real picture followed by more bytes than any screenshot has (which the decoder would
// ignore) is refused without being read into memory.
TEST_F(ScreenshotAttachmentTest, AFileBeyondTheBoundIsRefusedBeforeItIsRead) {
  const fs::path beyond = file("beyond.png", pngBytes(gradientImage(40, 30)));
  // One byte past the bound. The PNG signature is still in place, so the size is the only ground
  // for refusing it.
  fs::resize_file(beyond, Attach::maxSourceBytes + 1);  // sparse: costs no disk
  EXPECT_EQ(errorOf(Attach::attach(shots, beyond)),
            "Couldn't prepare that screenshot. Each one must stay under 5 MB.");
}

}  // namespace
}  // namespace quillory
