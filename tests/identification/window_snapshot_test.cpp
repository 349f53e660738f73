#include "identification/window_snapshot.h"

#include <gtest/gtest.h>

#include <map>
#include <stdexcept>

#include "capture/audio/capture_content.h"
#include "runtime/manual_scheduler.h"
#include "runtime/manual_serial_queue.h"

namespace quillory {
namespace {

// The content and pictures a test sets up; every picture request is recorded.
class FakeContent final : public CaptureContent {
 public:
  ShareableContent content;
  bool failContent = false;
  bool failPicture = false;
  std::map<uint32_t, bool> vanished;
  std::vector<std::string> pictureRequests;

  ShareableContent currentContent() override {
    if (failContent) throw PlatformError("org.x.X11", 1, "The X display stopped answering.");
    return content;
  }
  void requestScreenCaptureAccess() override {}
  std::optional<BitmapImage> displayPicture(uint32_t, int, int) override { return std::nullopt; }
  std::optional<BitmapImage> windowPicture(uint32_t id, int width, int height) override {
    pictureRequests.push_back(std::to_string(id) + " " + std::to_string(width) + "x" +
                              std::to_string(height));
    if (failPicture) throw std::runtime_error("capture broke");
    if (vanished[id]) return std::nullopt;
    return BitmapImage{width, height, std::vector<uint8_t>(size_t(width) * size_t(height) * 4, 9)};
  }
  std::vector<int32_t> processFamily(const std::vector<int32_t>& roots) override { return roots; }

  void add(uint32_t id, const char* owner, WindowRect frame, const char* title = nullptr,
           int layer = 0) {
    ShareableWindow window;
    window.windowID = id;
    window.layer = layer;
    window.onScreen = true;
    window.frame = frame;
    if (title != nullptr) window.title = title;
    if (owner != nullptr) window.owningBundleID = owner;
    content.windows.push_back(window);
  }
};

TEST(WindowSnapshot, PicturesTheMainWindowAtItsListedSize) {
  FakeContent fake;
  fake.add(7, "chat.tavro", {0, 0, 100, 100});                   // too small
  fake.add(8, "chat.tavro", {0, 0, 1200, 800}, "Tavro Chat");    // titled
  fake.add(9, "chat.tavro.renderer", {300, 200, 800, 600});      // untitled helper app's window
  fake.add(10, "other.app", {0, 0, 1280, 800});
  const auto frame = WindowSnapshot::snapshotTavroWindow(fake, "chat.tavro");
  ASSERT_TRUE(frame);
  EXPECT_EQ(fake.pictureRequests, std::vector<std::string>{"9 800x600"});
  EXPECT_EQ(frame->windowID, "9");
  EXPECT_EQ(frame->width, 800);
  EXPECT_EQ(frame->height, 600);
  EXPECT_EQ(frame->image.width, 800);
  EXPECT_EQ(frame->age, 0);
  // The titled window of the same app overlaps it.
  EXPECT_TRUE(frame->isObscured);
}

TEST(WindowSnapshot, OnlyTheAppsOwnWindowsObscureIt) {
  FakeContent fake;
  fake.add(20, "chat.tavro", {100, 100, 640, 480});
  fake.add(21, "other.app", {0, 0, 1280, 800}, "Browser", 3);
  fake.add(22, "chat.tavro", {900, 700, 300, 300}, "Settings");  // auxiliary, elsewhere
  fake.add(23, "chat.tavro", {200, 200, 100, 100}, "Tip");      // too small to cover
  const auto frame = WindowSnapshot::snapshotTavroWindow(fake, "chat.tavro");
  ASSERT_TRUE(frame);
  EXPECT_EQ(frame->windowID, "20");
  EXPECT_FALSE(frame->isObscured);
}

TEST(WindowSnapshot, EveryFailureGivesNone) {
  struct Case {
    const char* name;
    void (*setUp)(FakeContent&);
  };
  const std::vector<Case> cases = {
      {"content fails", [](FakeContent& f) { f.failContent = true; }},
      {"no eligible window",
       [](FakeContent& f) { f.content.windows.back().title = "Preferences"; }},
      {"another app's window only",
       [](FakeContent& f) { f.content.windows.back().owningBundleID = "chat.tavroo"; }},
      {"window gone before the picture", [](FakeContent& f) { f.vanished[30] = true; }},
      {"picture fails", [](FakeContent& f) { f.failPicture = true; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    FakeContent fake;
    fake.add(30, "chat.tavro", {0, 0, 640, 480});
    c.setUp(fake);
    EXPECT_FALSE(WindowSnapshot::snapshotTavroWindow(fake, "chat.tavro"));
  }
}

// A blank app choice (a hand-edited setting, say) names no app. It must not match the windows
// whose owner can't be told (no _NET_WM_PID, no X-Resource answer).
TEST(WindowSnapshot, ABlankChoiceSnapshotsNoWindow) {
  ManualScheduler main;
  ManualSerialQueue worker("tavro.capture.window", main);
  FakeContent fake;
  fake.add(77, nullptr, {0, 0, 800, 600});
  EXPECT_FALSE(WindowSnapshot::snapshotTavroWindow(fake, ""));

  WindowSnapshotter snapshotter(fake, worker, main);
  std::optional<std::optional<TavroWindowFrame>> answer;
  snapshotter.captureWindowFrame("", [&](std::optional<TavroWindowFrame> frame) {
    answer = std::move(frame);
  });
  worker.runPending();
  main.runPending();
  ASSERT_TRUE(answer);
  EXPECT_FALSE(*answer);
  EXPECT_TRUE(fake.pictureRequests.empty());
}

TEST(WindowSnapshotter, AnswersOnTheMainThreadAfterTheWorkerRan) {
  ManualScheduler main;
  ManualSerialQueue worker("tavro.capture.window", main);
  FakeContent fake;
  fake.add(40, "chat.tavro", {0, 0, 640, 480});
  WindowSnapshotter snapshotter(fake, worker, main);

  std::vector<std::string> answers;
  const auto record = [&](std::optional<TavroWindowFrame> frame) {
    answers.push_back(frame ? frame->windowID : "none");
  };
  snapshotter.captureWindowFrame(std::nullopt, record);
  snapshotter.captureWindowFrame("chat.tavro", record);
  snapshotter.captureWindowFrame("no.such.app", record);
  EXPECT_TRUE(answers.empty());
  EXPECT_TRUE(fake.pictureRequests.empty());  // nothing runs inline
  worker.runPending();
  EXPECT_TRUE(answers.empty());
  main.runPending();
  EXPECT_EQ(answers, (std::vector<std::string>{"none", "40", "none"}));
  EXPECT_EQ(fake.pictureRequests, std::vector<std::string>{"40 640x480"});
}

}  // namespace
}  // namespace quillory
