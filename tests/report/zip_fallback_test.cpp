/*
 * Checks how a report that could not be sent is kept on disk: on the Desktop under the first free
 * name, or else where a scripted dialog points. The first fixture's save builds a fallback from a
 * given folder, the dialog and a stopped clock, and the tests compare the status text, the
 * returned path, the bytes and the revealed files. The second fixture points HOME and
 * XDG_CONFIG_HOME at a temporary folder to test how the Desktop is found, and its last test joins
 * that lookup to the saving.
 */
#include "report/zip_fallback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "report/desktop_folder.h"
#include "report/save_dialog.h"
#include "runtime/manual_scheduler.h"
#include "tests/report/scripted_save_dialog.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using testing::readFile;
using testing::ScriptedSaveDialog;
using testing::TempDir;
using testing::writeFile;

// The fraction tells cutting off from rounding: file names must carry 1750000123, where rounding
// would give 1750000124.
constexpr double now = 1'750'000'123.75;  // whole seconds: 1750000123
constexpr const char* support = "help@example.org";
// The length of 19 takes in 18 characters and the literal's closing zero byte. Reading all of it
// back shows that the data is written by length and not as a C string.
const std::string archive("PK\x05\x06 archive bytes", 19);

class ZipFallbackTest : public ::testing::Test {
 protected:
  ZipFallbackTest() { fs::create_directories(desktop); }

  // Builds a new fallback on each call, so a test can pass any folder, or nullopt for a user
  // without a Desktop, while the dialog, clock and revealed list stay shared.
  ZipFallbackOutcome save(std::optional<fs::path> desktopFolder) {
    ZipFallback fallback([desktopFolder] { return desktopFolder; }, dialog,
                         [this](const fs::path& file) { revealed.push_back(file); }, clock,
                         support);
    return fallback.save(archive);
  }

  // Every file in the folder, hidden ones too: no save may leave a temporary file behind.
  std::vector<std::string> visibleFiles(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename());
    // Directory order is unspecified, so the names are sorted before anyone compares them.
    std::sort(names.begin(), names.end());
    return names;
  }

  TempDir home;
  fs::path desktop = home / "Desktop";
  ScriptedSaveDialog dialog;
  std::vector<fs::path> revealed;
  // No test advances it, so the seconds in a file name are known beforehand.
  ManualScheduler clock{dateFromSeconds(now)};
};

TEST_F(ZipFallbackTest, SavesOnTheDesktopUnderThePlainName) {
  const auto outcome = save(desktop);
  const fs::path file = desktop / "Quillory Bug Report.zip";
  EXPECT_EQ(outcome.status,
            "Couldn't send the report. It was saved on your Desktop. Email that zip to "
            "help@example.org.");
  EXPECT_EQ(outcome.savedFile, file);
  EXPECT_EQ(readFile(file), archive);
  EXPECT_EQ(revealed, std::vector<fs::path>{file});
  EXPECT_TRUE(dialog.requests.empty());
  // Listing the folder catches a leftover temporary file that reading the zip alone would miss.
  EXPECT_EQ(visibleFiles(desktop), std::vector<std::string>{"Quillory Bug Report.zip"});
}

TEST_F(ZipFallbackTest, AnEarlierReportStaysAndTheNewOneGetsTheSecondsName) {
  writeFile(desktop / "Quillory Bug Report.zip", "older report");
  // The plain name is taken, so the next candidate, which adds the clock's seconds, is used and
  // the older file keeps its bytes.
  const auto outcome = save(desktop);
  const fs::path file = desktop / "Quillory Bug Report 1750000123.zip";
  EXPECT_EQ(outcome.savedFile, file);
  EXPECT_EQ(readFile(file), archive);
  EXPECT_EQ(readFile(desktop / "Quillory Bug Report.zip"), "older report");
  EXPECT_EQ(revealed, std::vector<fs::path>{file});
}

TEST_F(ZipFallbackTest, TwoFailuresInOneSecondNeverReplaceEachOther) {
  writeFile(desktop / "Quillory Bug Report.zip", "first");
  writeFile(desktop / "Quillory Bug Report 1750000123.zip", "second");
  // The first two candidates are taken, so the third adds a counter. It starts at 2, giving
  // "1750000123 2" at the end of the name.
  const auto outcome = save(desktop);
  const fs::path file = desktop / "Quillory Bug Report 1750000123 2.zip";
  EXPECT_EQ(outcome.savedFile, file);
  EXPECT_EQ(readFile(file), archive);
  EXPECT_EQ(readFile(desktop / "Quillory Bug Report.zip"), "first");
  EXPECT_EQ(readFile(desktop / "Quillory Bug Report 1750000123.zip"), "second");
  EXPECT_EQ(visibleFiles(desktop).size(), 3u);
}

TEST_F(ZipFallbackTest, DesktopNamesInOrder) {
  // Attempt 0 ignores the seconds, attempt 1 adds them, and from attempt 2 on the attempt number
  // follows them.
  EXPECT_EQ(ZipFallback::desktopName(0, 17), "Quillory Bug Report.zip");
  EXPECT_EQ(ZipFallback::desktopName(1, 17), "Quillory Bug Report 17.zip");
  EXPECT_EQ(ZipFallback::desktopName(2, 17), "Quillory Bug Report 17 2.zip");
  EXPECT_EQ(ZipFallback::desktopName(3, 17), "Quillory Bug Report 17 3.zip");
}

TEST_F(ZipFallbackTest, ADesktopFullOfReportsOpensTheDialog) {
  // Takes up all the names the fallback may try. If one were left free, it would be used and the
  // dialog would not open.
  for (int attempt = 0; attempt < ZipFallback::maxDesktopNames; ++attempt) {
    writeFile(desktop / ZipFallback::desktopName(attempt, 1'750'000'123), "old");
  }
  // The dialog is cancelled, so the file count after the save can show that nothing was added.
  dialog.answer = std::nullopt;
  save(desktop);
  EXPECT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(visibleFiles(desktop).size(), static_cast<size_t>(ZipFallback::maxDesktopNames));
}

// /proc is a folder in which no one, root included, can create a file.
TEST_F(ZipFallbackTest, DesktopWriteThatFailsOpensTheDialogOnTheDesktop) {
  const fs::path unwritable = "/proc";
  const fs::path chosen = home / "picked" / "My report.zip";
  fs::create_directories(chosen.parent_path());
  dialog.answer = chosen;
  const auto outcome = save(unwritable);
  ASSERT_EQ(dialog.requests.size(), 1u);
  // The dialog starts in the folder that failed and suggests the plain name, without the seconds.
  EXPECT_EQ(dialog.requests[0], (SaveDialogRequest{unwritable, "Quillory Bug Report.zip"}));
  EXPECT_EQ(outcome.status, "Mail isn't available. Email the saved zip to help@example.org.");
  EXPECT_EQ(outcome.savedFile, chosen);
  EXPECT_EQ(readFile(chosen), archive);
  EXPECT_EQ(revealed, std::vector<fs::path>{chosen});
}

// A Desktop that takes no more bytes, like a full disk.
TEST_F(ZipFallbackTest, FullDesktopLeavesNothingThereAndOpensTheDialog) {
  // A limit of 4 is below the archive's 19 bytes, so the write can't finish. The unique_ptr lets
  // the whileOpen hook lift the limit in the middle of save; if it stayed, writing the picked file
  // would fail too.
  auto limit = std::make_unique<testing::FileSizeLimit>(4);
  dialog.whileOpen = [&] { limit.reset(); };  // room again where the user picks
  dialog.answer = home / "report.zip";
  const auto outcome = save(desktop);
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0], (SaveDialogRequest{desktop, "Quillory Bug Report.zip"}));
  // Whatever was written before the limit was hit has to be gone again.
  EXPECT_TRUE(visibleFiles(desktop).empty());
  EXPECT_EQ(readFile(home / "report.zip"), archive);
  EXPECT_EQ(outcome.status, "Mail isn't available. Email the saved zip to help@example.org.");
}

TEST_F(ZipFallbackTest, CancelledDialogSaysNothingWasSaved) {
  dialog.answer = std::nullopt;
  const auto outcome = save(fs::path("/proc"));
  EXPECT_EQ(outcome.status,
            "Mail isn't available, and the report was not saved. Email help@example.org if you "
            "can.");
  // Without a saved file there is no path to return and nothing to reveal.
  EXPECT_EQ(outcome.savedFile, std::nullopt);
  EXPECT_TRUE(revealed.empty());
}

TEST_F(ZipFallbackTest, WithoutADesktopTheDialogOpensWithoutAFolder) {
  dialog.answer = home / "report.zip";
  // nullopt skips the Desktop attempt. The dialog then gets no starting folder but the same
  // suggested name.
  const auto outcome = save(std::nullopt);
  ASSERT_EQ(dialog.requests.size(), 1u);
  EXPECT_EQ(dialog.requests[0], (SaveDialogRequest{std::nullopt, "Quillory Bug Report.zip"}));
  EXPECT_EQ(readFile(home / "report.zip"), archive);
  EXPECT_EQ(outcome.status, "Mail isn't available. Email the saved zip to help@example.org.");
}

TEST_F(ZipFallbackTest, DialogLocationThatCannotBeWrittenSaysWhy) {
  writeFile(home / "a-file", "x");
  // A path that leads through a plain file can't be created. The system's own reason ends the
  // message, which names the file but not its folder.
  dialog.answer = home / "a-file" / "report.zip";
  const auto outcome = save(std::nullopt);
  EXPECT_EQ(outcome.status,
            "Couldn't save the report. The file \u201Creport.zip\u201D couldn't be saved: Not a "
            "directory.");
  EXPECT_EQ(outcome.savedFile, std::nullopt);
  EXPECT_TRUE(revealed.empty());
}

TEST_F(ZipFallbackTest, ThePickedFileIsReplacedAsTheUserConfirmed) {
  writeFile(home / "chosen.zip", "old contents");
  dialog.answer = home / "chosen.zip";
  // A picked file is overwritten, unlike a taken name on the Desktop, which is passed over for the
  // next one.
  save(std::nullopt);
  EXPECT_EQ(readFile(home / "chosen.zip"), archive);
}

// The Desktop is XDG_DESKTOP_DIR from the user's folder settings, and only when it exists.
class DesktopFolderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
      // The value is copied into a string before setenv runs, since the pointer from getenv may
      // not stay valid once the variable changes.
      if (const char* value = std::getenv(name)) saved_.emplace_back(name, value);
    }
    ::setenv("HOME", home.path().c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home / ".config").c_str(), 1);
    fs::create_directories(home / ".config");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) ::setenv(name.c_str(), value.c_str(), 1);
  }
  // Replaces the whole settings file with one line. $HOME is written literally and resolved
  // against the temporary HOME when the setting is read, so "$HOME/Schreibtisch" means that folder
  // inside home.
  void desktopSetting(const std::string& value) {
    writeFile(home / ".config" / "user-dirs.dirs", "XDG_DESKTOP_DIR=\"" + value + "\"\n");
  }

  TempDir home;

 private:
  std::vector<std::pair<std::string, std::string>> saved_;
};

TEST_F(DesktopFolderTest, NamedFolderThatExists) {
  // A name other than Desktop shows that the setting is really read and no default is assumed.
  fs::create_directories(home / "Schreibtisch");
  desktopSetting("$HOME/Schreibtisch");
  EXPECT_EQ(userDesktopFolder(), home / "Schreibtisch");
}

TEST_F(DesktopFolderTest, NamedFolderThatIsMissingIsNoDesktop) {
  fs::create_directories(home / "Desktop");  // Qt's fallback must not be taken for it
  desktopSetting("$HOME/Gone");
  EXPECT_EQ(userDesktopFolder(), std::nullopt);
}

TEST_F(DesktopFolderTest, NamedFileIsNoDesktop) {
  // The path exists but is a regular file, so existence alone must not be enough.
  writeFile(home / "Desktop", "a file");
  desktopSetting("$HOME/Desktop");
  EXPECT_EQ(userDesktopFolder(), std::nullopt);
}

TEST_F(DesktopFolderTest, TheFallbackSavesOnTheUsersDesktop) {
  fs::create_directories(home / "Desktop");
  desktopSetting("$HOME/Desktop");
  ScriptedSaveDialog dialog;
  ManualScheduler clock{dateFromSeconds(now)};
  std::vector<fs::path> revealed;
  // Passes the real lookup where the other fixture supplies a fixed folder, so the setting decides
  // where the zip lands.
  ZipFallback fallback(
      userDesktopFolder, dialog, [&](const fs::path& file) { revealed.push_back(file); }, clock,
      support);
  const auto outcome = fallback.save(archive);
  EXPECT_EQ(outcome.savedFile, home / "Desktop" / "Quillory Bug Report.zip");
  EXPECT_EQ(readFile(home / "Desktop" / "Quillory Bug Report.zip"), archive);
  EXPECT_EQ(revealed, std::vector<fs::path>{home / "Desktop" / "Quillory Bug Report.zip"});
  EXPECT_TRUE(dialog.requests.empty());
}

}  // namespace
}  // namespace quillory
