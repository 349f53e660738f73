// Pictures of the main window's content in its main states, for a person to look at, under the
// build folder's screenshots/. Nothing is compared with a reference image.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QPropertyAnimation>

#include "tests/ui/main_window/main_content_test_support.h"
#include "ui/transcript/transcript_view.h"

namespace quillory {
namespace {

// The fixture base is built anew for each test, so a picture starts from a fresh session state and
// a shown view, and no state carries over from the picture before it.
class MainContentScreenshots : public ::testing::Test, protected MainContentFixture {
 protected:
  // Layout has to settle before the grab, or the picture could show the widgets at their old
  // places. The file is then read back, which proves that it was written and can be decoded.
  void save(const char* name) {
    layOut();
    const QString path = saveScreenshot(*view, name);
    const QImage image(path);
    ASSERT_FALSE(image.isNull()) << path.toStdString();
    // The image is in device pixels, so the view's size is scaled: at a ratio of 2, 760 x 680
    // becomes 1520 x 1360.
    EXPECT_EQ(image.size(), view->size() * view->devicePixelRatio());
  }

  // Aria's lines carry her profile when one is saved.
  void conversation(std::optional<Uuid> aria = std::nullopt) {
    DisplayLine hers = sampleLine(Speaker::tavro, "Aria", "Good evening. Shall we begin where we left off?", "20:14:03", "#9BE07A");
    // An empty time makes sampleLine mark the line as partial, so the picture shows finished and
    // unfinished lines together.
    DisplayLine partial = sampleLine(Speaker::tavro, "Aria", "His name was Tomas, and the dog", "", "#9BE07A");
    // Both of her lines take the same id; with the default argument neither belongs to a profile.
    hers.stamp.profileID = partial.stamp.profileID = aria;
    state.setLines({
        hers,
        sampleLine(Speaker::me, "Me", "Yes, tell me about the lighthouse again.", "20:14:09", "#7FC8FF"),
        sampleLine(Speaker::tavro, "Tavro", "The keeper climbed a hundred and twelve steps every night to light the lamp, "
                   "and in the winter storms he stayed up until morning.", "20:14:21", "#FF9EC7"),
        sampleLine(Speaker::meTyped, "Me (typed)", "Note: ask about the keeper's name <later> & his dog.", "20:14:30", "#7FC8FF"),
        partial,
        sampleLine(Speaker::me, "Me", "was it a", "", "#7FC8FF"),
    });
  }

  static BitmapImage picture(int width, int height) {
    // Four bytes per pixel, in rows without padding. The cast comes first so that the product is
    // worked out in size_t, not int.
    BitmapImage image{width, height, std::vector<uint8_t>(size_t(width) * height * 4)};
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        uint8_t* p = &image.rgba[(size_t(y) * width + x) * 4];
        // Red grows from left to right and green from top to bottom. At width 320 red runs from 40
        // to 40 + 180 * 319 / 320 = 219, so it stays within a byte.
        p[0] = uint8_t(40 + 180 * x / width);
        p[1] = uint8_t(60 + 120 * y / height);
        p[2] = 160;
        p[3] = 255;
      }
    }
    return image;
  }
};

TEST_F(MainContentScreenshots, FirstLaunch) {
  save("main-content-first-launch");
}

TEST_F(MainContentScreenshots, Session) {
  const TavroProfile aria{Uuid::random(), "Aria", "#9BE07A", {}, TavroPronoun::she};
  state.setProfiles({aria});
  state.setSelectedBundleID("org.example.tavro");
  // Hides the input monitoring warning, which would otherwise take up room above the transcript.
  state.setInputMonitorGranted(true);
  state.setIsCapturing(true);
  state.setStatus("Listening.");
  state.setTavroLevel(0.093f);
  state.setMicLevel(0.031f);
  state.setActiveProfileName("Aria");
  state.setActiveProfileColor(*CaptionColor::fromHex("#9BE07A"));
  state.setActivePronoun(TavroPronoun::she);
  state.setBothRecognizers(true);
  conversation(aria.id);
  save("main-content-session");
}

TEST_F(MainContentScreenshots, ReconnectingInANarrowWindow) {
  // Narrow enough, with the long status below, to put the status above the buttons. Input
  // monitoring is not granted here, so its warning is in the picture too.
  view->resize(680, 560);
  state.setSelectedBundleID("org.example.tavro");
  state.setIsCapturing(true);
  state.setReconnecting(true);
  // Retry shows because the session is also capturing; the flag alone would not bring it up.
  state.setNeedsRetry(true);
  state.setStatus(
      "Microphone didn't start. Tavro captions still run. The sound server refused the "
      "recording stream of the default source because another application holds the device "
      "exclusively; close it or pick another input in the sound settings, then start again.");
  state.setMicCaptioningOff(true);
  conversation();
  save("main-content-reconnecting-narrow");
}

TEST_F(MainContentScreenshots, NewTavroPromptWithTheSnapshotBanner) {
  state.setInputMonitorGranted(true);
  state.setSelectedBundleID("org.example.tavro");
  state.setIsCapturing(true);
  state.setStatus("Listening.");
  state.setTavroUnknown(true);
  state.setSnapshotSuggestion(SnapshotSuggestionBanner{Uuid::random(), "Aria", picture(320, 200)});
  conversation();
  save("main-content-new-tavro-and-banner");
}

TEST_F(MainContentScreenshots, TranscriptAtFontSizes11And28OnACustomBackground) {
  state.setInputMonitorGranted(true);
  state.setCaptionBackground(*CaptionColor::fromHex("#F3ECDD"));
  state.setTavroColor(*CaptionColor::fromHex("#A0306A"));
  state.setUserColor(*CaptionColor::fromHex("#1D5FA8"));
  conversation();
  // The lines are set once and the size is changed twice, so the second picture also shows that
  // existing text takes the new size.
  state.setTranscriptFontSize(11);
  save("main-content-font-11-custom-background");
  state.setTranscriptFontSize(28);
  save("main-content-font-28-custom-background");
}

TEST_F(MainContentScreenshots, MiniHovered) {
  conversation();
  state.setMiniWindow(true);
  view->resize(360, 220);
  view->setMiniHover(true);
  // Hovering starts a fade, so the picture waits for it to stop; otherwise the window menu could
  // be caught half transparent.
  runUntil([&] { return view->windowMenuFade()->state() == QAbstractAnimation::Stopped; });
  save("main-content-mini");
}

}  // namespace
}  // namespace quillory
