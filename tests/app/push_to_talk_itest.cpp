// Push-to-talk through the real app, as a returning user has it (on, the default key): Start in
// the main window, the tavro's sentence shown; the user's sentence said into the test microphone
// without the key is not captioned; said with Right Super held (pressed on the X display with
// XTest) it shows under the user's name only after the key is released, and the tavro's
// recognition pauses meanwhile.
#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <QComboBox>
#include <QTextEdit>
#include <gtest/gtest.h>

#include "app/quillory_app.h"
#include "session/session_model.h"
#include "tests/platform/key_injector.h"
#include "tests/support/app/app_driving.h"
#include "tests/support/app/app_session.h"
#include "tests/support/qt/qt_test_loop.h"

namespace quillory::testing {
namespace {

// The X keycode of Right Super, the default push-to-talk key here.
constexpr unsigned xSuperR = 134;

class PushToTalkInTheApp : public AppSession {
 protected:
  void SetUp() override {
    AppSession::SetUp();
    if (IsSkipped()) return;
    // Push-to-talk is left at its default.
    storeAReturningUsersSettings();
  }

  bool logged(QuilloryApp& app, const std::string& line) {
    return anyLineEndsWith(fileLines(app.model().state().diagnosticLogPath()), line);
  }
};

TEST_F(PushToTalkInTheApp, TheUsersLineFollowsTheKeysRelease) {
  // Every reading of the view, and whether the key had been released when it was taken; kept
  // longer than the app, whose view reports to them.
  bool released = false;
  std::vector<std::pair<bool, std::vector<ReadLine>>> readings;
  KeyInjector keys;
  ASSERT_TRUE(keys.connected());
  appApplication();
  startTavroApp();
  QuilloryApp app(QuilloryApp::Options{speechModel()});
  AppDriver drive(app);
  app.show();

  auto* microphone = qobject_cast<QComboBox*>(drive.find(drive.mainWindow(), "microphoneMode"));
  ASSERT_NE(microphone, nullptr);
  EXPECT_EQ(microphone->currentText(), "Push to talk");

  auto* view = qobject_cast<QTextEdit*>(drive.find(drive.mainWindow(), "transcript"));
  ASSERT_NE(view, nullptr);
  QObject::connect(view, &QTextEdit::textChanged, view, [&] {
    readings.emplace_back(released, readTranscriptView(view->toPlainText()));
  });

  // The tavro app's window may come up a moment after the app's first reading of the list.
  ASSERT_TRUE(runUntil(
      [&] {
        app.model().refreshApps();
        const auto& apps = app.model().state().apps();
        return std::any_of(apps.begin(), apps.end(),
                           [&](const RunningApp& running) { return running.bundleID == appID(); });
      },
      10000));
  drive.click(drive.mainWindow(), "sessionButton");
  ASSERT_TRUE(runUntil([&] { return app.model().state().isCapturing(); }, 20000))
      << drive.status().toStdString();
  EXPECT_EQ(drive.status(), "Listening.");
  ASSERT_TRUE(logged(app, "push-to-talk event tap success key=Right Super"));

  cue();
  const std::string& sentence = tavroSentences()[0];
  ASSERT_TRUE(runUntil([&] { return finalLineOf(drive.shownLines(), "Tavro", sentence); }, 30000))
      << "status: " << drive.status().toStdString()
      << "\nshown: " << drive.transcriptText().toStdString();

  // Without the key the user is not heard.
  speakIntoTheMicrophone();
  runUntil([] { return false; }, 3000);
  const auto lineOfTheUser = [](const ReadLine& line) { return line.speaker == "Me"; };
  EXPECT_TRUE(std::none_of(readings.begin(), readings.end(), [&](const auto& reading) {
    return std::any_of(reading.second.begin(), reading.second.end(), lineOfTheUser);
  })) << "shown: " << drive.transcriptText().toStdString();

  keys.press(xSuperR);
  ASSERT_TRUE(runUntil([&] { return logged(app, "Me task opened. mode server. preroll 0.5s"); }, 5000));
  EXPECT_TRUE(logged(app, "Pausing Tavro recognition while Right Super is held."));
  speakIntoTheMicrophone();
  runUntil([] { return false; }, 500);
  released = true;
  keys.release(xSuperR);

  ASSERT_TRUE(runUntil([&] { return finalLineOf(drive.shownLines(), "Me", userSentence()); }, 20000))
      << "status: " << drive.status().toStdString()
      << "\nshown: " << drive.transcriptText().toStdString();
  // While the key was held the user's words were no final line yet.
  for (const auto& [afterRelease, lines] : readings) {
    if (afterRelease) break;
    EXPECT_EQ(finalLineOf(lines, "Me", userSentence()), nullptr);
  }
  EXPECT_TRUE(anyLineEndsWith(transcript(), "Me: " + userSentence()));
  EXPECT_TRUE(runUntil([&] { return logged(app, "Tavro recognition resumed."); }, 5000));

  // The tavro is heard again after the release.
  cue();
  const std::string& next = tavroSentences()[1];
  ASSERT_TRUE(runUntil([&] { return finalLineOf(drive.shownLines(), "Tavro", next); }, 30000))
      << "status: " << drive.status().toStdString()
      << "\nshown: " << drive.transcriptText().toStdString();

  drive.click(drive.mainWindow(), "sessionButton");
  ASSERT_TRUE(runUntil([&] { return drive.status() == "Stopped."; }, 10000))
      << drive.status().toStdString();
  EXPECT_TRUE(anyLineEndsWith(transcript(), "Tavro: " + next));
}

}  // namespace
}  // namespace quillory::testing
