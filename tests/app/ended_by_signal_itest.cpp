// The app ended by a signal in the middle of a session, in a process of its own (the session
// driver, which runs the whole app and presses Start): SIGKILL leaves every line it showed as
// final whole in the transcript; SIGTERM stops the session, writes the stop time and exits.
// A final line may still grow while the tavro goes on in the same recognition task (the next
// sentence joins it, in the view and in the file alike), so a shown line is looked for as the
// start of a line of its speaker in the file.
#include <signal.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/app/app_session.h"
#include "tests/support/app/app_driving.h"

namespace quillory::testing {
namespace {

using namespace std::chrono_literals;

class EndedBySignal : public AppSession {
 protected:
  void SetUp() override {
    AppSession::SetUp();
    if (IsSkipped()) return;
    storeAReturningUsersSettings();
  }

  void launch() {
    startTavroApp();
    driver = std::make_unique<ChildProcess>(std::vector<std::string>{
        QUILLORY_SESSION_DRIVER, (dir_ / "sentences.gram").string(), report().string()});
    ASSERT_TRUE(eventually([&] { return reportHas("started"); }, 60s))
        << "the driver did not start a session: " << readFile(report());
  }

  std::filesystem::path report() const { return dir_ / "report.txt"; }
  std::vector<std::string> reportLines() const { return fileLines(report()); }
  bool reportHas(const std::string& line) const {
    const auto lines = reportLines();
    return std::find(lines.begin(), lines.end(), line) != lines.end();
  }
  // The lines the app shows as final, as "speaker: body".
  std::vector<std::string> shownFinals() const {
    std::vector<std::string> finals;
    for (const auto& line : reportLines()) {
      const auto tab = line.find('\t');
      if (tab != std::string::npos) finals.push_back(line.substr(0, tab) + ": " + line.substr(tab + 1));
    }
    return finals;
  }
  bool shown(const std::string& sentence) const {
    const auto finals = shownFinals();
    return std::any_of(finals.begin(), finals.end(), [&](const std::string& line) {
      return line.starts_with("Tavro: ") && line.find(sentence) != std::string::npos;
    });
  }

  std::unique_ptr<ChildProcess> driver;
};

TEST_F(EndedBySignal, KilledMidSentenceEveryLineShownAsFinalIsWholeInTheTranscript) {
  launch();
  for (size_t i = 0; i < 2; ++i) {
    cue();
    ASSERT_TRUE(eventually([&] { return shown(tavroSentences()[i]); }, 40s))
        << readFile(report());
  }
  // The third sentence is being heard when the app is killed. Stopped first, so what it
  // showed last is what it showed before the kill.
  cue();
  std::this_thread::sleep_for(1500ms);
  ::kill(driver->pid(), SIGSTOP);
  const auto shownBeforeKill = shownFinals();
  driver->kill();

  const auto file = transcript();
  ASSERT_FALSE(file.empty());
  ASSERT_FALSE(shownBeforeKill.empty());
  for (const auto& shownLine : shownBeforeKill) {
    // "[yyyy-MM-dd HH:mm:ss] Tavro: ...", beginning with the shown line.
    EXPECT_TRUE(std::any_of(file.begin(), file.end(), [&](const std::string& line) {
      const auto text = line.find("] ");
      return line.starts_with("[") && text != std::string::npos &&
             line.compare(text + 2, shownLine.size(), shownLine) == 0;
    })) << "missing: " << shownLine;
  }
  // Nothing torn: the file ends at the end of a line, and no stop time was written.
  const std::string text = readFile(transcriptFiles(documents()).back());
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  EXPECT_FALSE(std::any_of(file.begin(), file.end(),
                           [](const std::string& line) { return line.starts_with("# Stopped: ["); }));
}

TEST_F(EndedBySignal, TerminatedTheSessionStopsWithItsStopTimeAndTheAppExits) {
  launch();
  cue();
  ASSERT_TRUE(eventually([&] { return shown(tavroSentences()[0]); }, 40s)) << readFile(report());

  ::kill(driver->pid(), SIGTERM);
  ASSERT_TRUE(driver->waitExit(20s)) << "the app did not exit";
  EXPECT_TRUE(WIFEXITED(driver->waitStatus()));
  EXPECT_EQ(WEXITSTATUS(driver->waitStatus()), 0);

  const auto file = transcript();
  EXPECT_TRUE(anyLineEndsWith(file, "Tavro: " + tavroSentences()[0]));
  EXPECT_TRUE(std::any_of(file.begin(), file.end(),
                          [](const std::string& line) { return line.starts_with("# Stopped: ["); }));
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(file.back().ends_with("--- Session stopped ---"));
}

}  // namespace
}  // namespace quillory::testing
