// A person's first run of the app, through its real windows on the display and sound server of
// scripts/test: the setup guide, picking the tavro app and giving one's name, Start, the
// tavro's sentence shown first as a live line and then as a final one, the microphone switched
// to always on and a sentence said into it shown under the user's name, a typed note, Stop, and
// what is left on disk.
#include <QTextEdit>
#include <algorithm>
#include <optional>

#include <gtest/gtest.h>

#include "app/quillory_app.h"
#include "core/support/text.h"
#include "platform/qt/qsettings_store.h"
#include "session/session_model.h"
#include "tests/support/app/app_session.h"
#include "tests/support/app/app_driving.h"
#include "tests/support/qt/qt_test_loop.h"
#include "ui/application/ventrell_app.h"
#include "ui/main_window/main_window.h"

namespace quillory::testing {
namespace {

using FirstLaunch = AppSession;

// A live line of the speaker whose words all belong to the sentence.
bool isLiveLineOf(const ReadLine& line, const std::string& speaker, const std::string& sentence) {
  if (line.isFinal() || line.speaker != speaker || line.body.empty()) return false;
  const auto words = Text::words(sentence);
  for (const auto& word : Text::words(line.body)) {
    if (std::find(words.begin(), words.end(), word) == words.end()) return false;
  }
  return true;
}

// Where the first line ending so is in the file.
std::optional<size_t> lineEndingWith(const std::vector<std::string>& lines, const std::string& end) {
  const auto found = std::find_if(lines.begin(), lines.end(),
                                  [&](const std::string& line) { return line.ends_with(end); });
  if (found == lines.end()) return std::nullopt;
  return static_cast<size_t>(found - lines.begin());
}

TEST_F(FirstLaunch, FromTheSetupGuideToATranscriptOnDisk) {
  // Every reading of the transcript view while the session runs, so the live line is seen.
  // Kept longer than the app, whose view reports to it.
  std::vector<std::vector<ReadLine>> readings;
  appApplication();
  // The tavro app is running when the user opens the app for the first time.
  startTavroApp();
  QuilloryApp app(QuilloryApp::Options{speechModel()});
  AppDriver drive(app);
  app.show();

  ASSERT_TRUE(runUntil([&] { return drive.shownWindow("setup") != nullptr; }, 10000))
      << "the setup guide opens on a first launch";
  QWidget& guide = *drive.shownWindow("setup");
  // The list is read again whenever the app becomes active; the tavro app's window may have
  // come up a moment after the first reading.
  ASSERT_TRUE(runUntil(
      [&] {
        if (drive.pickApp(guide, appID())) return true;
        app.model().refreshApps();
        return false;
      },
      10000));
  // The user gives their name, under which their lines are shown.
  const std::string user = "Robin";
  drive.typeInto(guide, "userName", QString::fromStdString(user));
  drive.click(guide, "done");
  ASSERT_TRUE(runUntil([&] { return drive.shownWindow("setup") == nullptr; }, 5000));

  auto* view = qobject_cast<QTextEdit*>(drive.find(drive.mainWindow(), "transcript"));
  ASSERT_NE(view, nullptr);
  QObject::connect(view, &QTextEdit::textChanged, view,
                   [&] { readings.push_back(readTranscriptView(view->toPlainText())); });

  drive.click(drive.mainWindow(), "sessionButton");
  ASSERT_TRUE(runUntil([&] { return app.model().state().isCapturing(); }, 20000))
      << drive.status().toStdString();
  EXPECT_EQ(drive.status(), "Listening.");

  cue();
  const std::string& sentence = tavroSentences()[0];
  ASSERT_TRUE(runUntil([&] { return finalLineOf(drive.shownLines(), "Tavro", sentence); }, 30000))
      << "status: " << drive.status().toStdString()
      << "\nshown: " << drive.transcriptText().toStdString();
  // Before it was final, the line was shown without a time, under the tavro's name.
  const bool sawLive = std::any_of(readings.begin(), readings.end(), [&](const auto& reading) {
    return std::any_of(reading.begin(), reading.end(),
                       [&](const ReadLine& line) { return isLiveLineOf(line, "Tavro", sentence); });
  });
  EXPECT_TRUE(sawLive) << "no live tavro line among " << readings.size() << " readings";

  // Pictures of the running session, Full and then Mini, for a person to look at.
  saveAppScreenshot(drive.mainWindow(), "app-session-full");
  app.windows().mainWindow().setMiniWindow(true);
  ASSERT_TRUE(runUntil([&] { return app.model().state().miniWindow(); }, 2000));
  runUntil([] { return false; }, 500);
  saveAppScreenshot(drive.mainWindow(), "app-session-mini");
  app.windows().mainWindow().setMiniWindow(false);
  runUntil([] { return false; }, 500);

  // Push-to-talk is on by default; with the microphone always on, both recognizers run and the
  // user is heard without a key.
  ASSERT_TRUE(drive.pickEntry(drive.mainWindow(), "microphoneMode", "Always on"));
  ASSERT_TRUE(runUntil([&] { return app.model().state().bothRecognizers(); }, 10000))
      << drive.status().toStdString();
  EXPECT_EQ(drive.status(), "Listening. Tavro and Me are both captioning.");
  speakIntoTheMicrophone();
  ASSERT_TRUE(
      runUntil([&] { return finalLineOf(drive.shownLines(), user, userSentence()); }, 30000))
      << "status: " << drive.status().toStdString()
      << "\nshown: " << drive.transcriptText().toStdString();

  const std::string note = "remember to ask about the lighthouse";
  drive.logNote(QString::fromStdString(note));
  ASSERT_TRUE(
      runUntil([&] { return finalLineOf(drive.shownLines(), user + " (typed)", note); }, 5000));
  {
    // On screen too the user's line stands between the tavro's and the note.
    const auto shown = drive.shownLines();
    const auto* tavroShown = finalLineOf(shown, "Tavro", sentence);
    const auto* userShown = finalLineOf(shown, user, userSentence());
    const auto* noteShown = finalLineOf(shown, user + " (typed)", note);
    ASSERT_TRUE(tavroShown && userShown && noteShown);
    EXPECT_LT(tavroShown, userShown);
    EXPECT_LT(userShown, noteShown);
  }

  drive.click(drive.mainWindow(), "sessionButton");
  ASSERT_TRUE(runUntil([&] { return drive.status() == "Stopped."; }, 10000))
      << drive.status().toStdString();
  EXPECT_FALSE(app.model().state().isCapturing());

  const auto file = transcript();
  ASSERT_FALSE(file.empty());
  // All three lines, in the order they were said and typed.
  const auto tavroLine = lineEndingWith(file, "Tavro: " + sentence);
  const auto userLine = lineEndingWith(file, user + ": " + userSentence());
  const auto noteLine = lineEndingWith(file, user + " (typed): " + note);
  ASSERT_TRUE(tavroLine && userLine && noteLine) << Text::joined(file, "\n");
  EXPECT_LT(*tavroLine, *userLine);
  EXPECT_LT(*userLine, *noteLine);
  // Neither recognizer took the other stream's sentence.
  EXPECT_FALSE(anyLineEndsWith(file, "Tavro: " + userSentence()));
  EXPECT_FALSE(anyLineEndsWith(file, user + ": " + sentence));
  EXPECT_TRUE(std::any_of(file.begin(), file.end(), [](const std::string& line) {
    return line.starts_with("# Stopped: [");
  }));
  EXPECT_TRUE(file.back().ends_with("--- Session stopped ---"));
  // The chosen app is in the settings file, with its kind.
  EXPECT_EQ(QSettingsStore(settingsFile().string()).string("tavroBundleID"), appID());
  EXPECT_EQ(QSettingsStore(settingsFile().string()).boolean("didFinishSetupGuide"), true);
  EXPECT_EQ(QSettingsStore(settingsFile().string()).boolean("pushToTalkEnabled"), false);
  EXPECT_EQ(QSettingsStore(settingsFile().string()).string("userDisplayName"), user);
}

}  // namespace
}  // namespace quillory::testing
