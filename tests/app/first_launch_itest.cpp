// A person's first run of the app, through its real windows on the display and sound server of
// scripts/test: the setup guide, picking the tavro app, Start, the tavro's sentence shown first
// as a live line and then as a final one, a typed note, Stop, and what is left on disk.
#include <QTextEdit>
#include <algorithm>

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

const ReadLine* finalLineOf(const std::vector<ReadLine>& lines, const std::string& speaker,
                            const std::string& body) {
  for (const auto& line : lines) {
    if (line.isFinal() && line.speaker == speaker && line.body == body) return &line;
  }
  return nullptr;
}

TEST_F(FirstLaunch, FromTheSetupGuideToATranscriptOnDisk) {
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
  drive.click(guide, "done");
  ASSERT_TRUE(runUntil([&] { return drive.shownWindow("setup") == nullptr; }, 5000));

  // Every reading of the transcript view while the session runs, so the live line is seen.
  std::vector<std::vector<ReadLine>> readings;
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

  drive.logNote("remember to ask about the lighthouse");
  ASSERT_TRUE(runUntil(
      [&] {
        return finalLineOf(drive.shownLines(), "Me (typed)", "remember to ask about the lighthouse");
      },
      5000));

  drive.click(drive.mainWindow(), "sessionButton");
  ASSERT_TRUE(runUntil([&] { return drive.status() == "Stopped."; }, 10000))
      << drive.status().toStdString();
  EXPECT_FALSE(app.model().state().isCapturing());

  const auto file = transcript();
  ASSERT_FALSE(file.empty());
  EXPECT_TRUE(anyLineEndsWith(file, "Tavro: " + sentence));
  EXPECT_TRUE(anyLineEndsWith(file, "Me (typed): remember to ask about the lighthouse"));
  EXPECT_TRUE(std::any_of(file.begin(), file.end(),
                          [](const std::string& line) { return line.starts_with("# Stopped: ["); }));
  EXPECT_TRUE(file.back().ends_with("--- Session stopped ---"));
  // The chosen app is in the settings file, with its kind.
  EXPECT_EQ(QSettingsStore(settingsFile().string()).string("tavroBundleID"), appID());
  EXPECT_EQ(QSettingsStore(settingsFile().string()).boolean("didFinishSetupGuide"), true);
}

}  // namespace
}  // namespace quillory::testing
