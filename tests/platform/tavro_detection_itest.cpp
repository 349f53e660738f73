// Tavro detection on the display of scripts/test: a window of this process shows generated
// characters; two of them are saved as tavros from real pictures of the window (PNG files in a
// real profile folder), and a running session names and colours the tavro's lines after the
// character the window shows, and calls it "Tavro" when it shows one no profile has. The
// app's sound and the recognizers are fakes: no sound server is used.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "identification/tavro_library.h"
#include "identification/window_snapshot.h"
#include "platform/qt/qt_image_codec.h"
#include "platform/qt/qt_scheduler.h"
#include "platform/x11/x11_capture_content.h"
#include "runtime/clock.h"
#include "runtime/thread_serial_queue.h"
#include "session/session_model.h"
#include "tests/support/qt/qt_test_loop.h"
#include "tests/support/session/session_fakes.h"
#include "tests/support/temp_dir.h"
// Last: Xlib's macros (Bool, Status) break the Qt and session headers above.
#include "tests/platform/test_characters.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;

std::string ownExecutableName() { return fs::read_symlink("/proc/self/exe").filename().string(); }

class TavroDetectionOnTheDisplay : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ensureCoreApplication(); }

  void SetUp() override {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs the display of scripts/test";
    display = XOpenDisplay(nullptr);
    ASSERT_NE(display, nullptr);
    window = std::make_unique<testing::CharacterWindow>(display, 60, 40, 300, 400);
    fakes.runningApps.add(ownExecutableName(), "Quillory Itest");
    main = std::make_unique<QtScheduler>();
    worker = std::make_unique<ThreadSerialQueue>("tavro.capture.window");
    snapshotter = std::make_unique<WindowSnapshotter>(content, *worker, *main);
    model = std::make_unique<SessionModel>(fakes.services(*main, clock, TimeZone::utc(),
                                                          dir / "Documents", dir / "state",
                                                          dir / "share", codec, *snapshotter));
    model->state().setSelectedBundleID(ownExecutableName());
  }

  void TearDown() override {
    model.reset();
    snapshotter.reset();
    worker.reset();
    window.reset();
    if (display) XCloseDisplay(display);
  }

  void show(int character, int pose) {
    window->show(testing::CharacterLook{character, pose, 300, 400, 0, 0});
  }

  // A picture of the window, taken as the tavros sheet's capture button takes it.
  BitmapImage windowPicture() {
    std::optional<std::optional<BitmapImage>> answer;
    model->chosenAppWindowImage([&](std::optional<BitmapImage> image) { answer = image; });
    EXPECT_TRUE(runUntil([&] { return answer.has_value(); }, 5000));
    EXPECT_TRUE(answer && answer->has_value());
    return answer && *answer ? **answer : BitmapImage{};
  }

  // A tavro line the recognizer finalizes now, once it is shown.
  void says(const std::string& words) {
    fakes.tavro->onFinal(words);
    ASSERT_TRUE(runUntil(
        [&] {
          const auto& lines = model->state().lines();
          return !lines.empty() && lines.back().body == words;
        },
        5000));
  }

  // Lets a line age past the reach of the next switch's relabelling.
  void pause() { runUntil([] { return false; }, 1500); }

  std::vector<std::string> shown() const {
    std::vector<std::string> lines;
    for (const auto& line : model->state().lines()) {
      lines.push_back(line.speaker + "|" + line.body + "|" + line.stamp.colorHex);
    }
    return lines;
  }

  Display* display = nullptr;
  std::unique_ptr<testing::CharacterWindow> window;
  testing::TempDir dir;
  SystemClock clock;
  std::unique_ptr<QtScheduler> main;
  X11CaptureContent content;
  QtImageCodec codec;
  std::unique_ptr<ThreadSerialQueue> worker;
  std::unique_ptr<WindowSnapshotter> snapshotter;
  testing::SessionFakes fakes;
  std::unique_ptr<SessionModel> model;
};

TEST_F(TavroDetectionOnTheDisplay, LinesCarryTheNameAndColourOfTheCharacterShown) {
  SessionState& state = model->state();
  show(0, 0);
  ASSERT_EQ(model->addTavro("Aurelia", TavroPronoun::she, windowPicture(),
                            *CaptionColor::fromHex("#E76F51")),
            std::nullopt);
  show(1, 0);
  ASSERT_EQ(model->addTavro("Kestrel", TavroPronoun::he, windowPicture(),
                            *CaptionColor::fromHex("#2A9D8F")),
            std::nullopt);
  ASSERT_EQ(state.profiles().size(), 2u);
  for (const auto& profile : state.profiles()) {
    const auto png = TavroLibrary::readSnapshot(TavroLibrary::folder(dir / "share"), profile.id,
                                                "snapshot.png");
    ASSERT_TRUE(png.has_value()) << profile.name;
    EXPECT_EQ(png->substr(1, 3), "PNG");
  }

  // Aurelia in another pose when the session starts.
  show(0, 2);
  bool started = false;
  model->start([&] { started = true; });
  ASSERT_TRUE(runUntil([&] { return started; }, 5000));
  ASSERT_TRUE(state.isCapturing()) << state.status();
  ASSERT_TRUE(runUntil([&] { return state.activeProfileName() == "Aurelia"; }, 10000));
  EXPECT_EQ(state.tavroName(), "Aurelia");
  says("good morning");
  pause();

  show(1, 3);
  ASSERT_TRUE(runUntil([&] { return state.activeProfileName() == "Kestrel"; }, 10000));
  EXPECT_EQ(state.activePronoun(), TavroPronoun::he);
  says("good evening");
  pause();

  // A character no profile has.
  show(2, 1);
  ASSERT_TRUE(runUntil([&] { return state.tavroUnknown(); }, 10000));
  EXPECT_EQ(state.activeProfileID(), std::nullopt);
  says("who am I");

  EXPECT_EQ(shown(), (std::vector<std::string>{"Aurelia|good morning|#E76F51",
                                               "Kestrel|good evening|#2A9D8F",
                                               "Tavro|who am I|#FF9EC7"}));
  bool stopped = false;
  model->stop([&] { stopped = true; });
  ASSERT_TRUE(runUntil([&] { return stopped; }, 5000));

  std::vector<std::string> transcript;
  std::ifstream in(*model->writer().lastURL());
  for (std::string line; std::getline(in, line);) {
    if (line.find("] ") != std::string::npos && !line.starts_with("#")) {
      transcript.push_back(line.substr(line.find("] ") + 2));
    }
  }
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "Aurelia: good morning"),
            transcript.end());
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "Kestrel: good evening"),
            transcript.end());
  EXPECT_NE(std::find(transcript.begin(), transcript.end(), "Tavro: who am I"), transcript.end());
  // Two tavros spoke: the file is named for several.
  EXPECT_TRUE(model->writer().lastURL()->filename().string().ends_with(" Multiple.log"));
}

}  // namespace
}  // namespace quillory
