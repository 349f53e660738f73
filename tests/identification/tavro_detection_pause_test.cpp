// Detection paused by a profile picked in the menu must not resume from what it saw before.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

#include "tests/identification/identification_fixture.h"

namespace quillory {
namespace {

class StalePicture : public TwoProfilesTest {};

// A capture that answers after its tick gave up waiting leaves its picture in the store. When
// the user picks a profile meanwhile, detection pauses with that picture still waiting; once
// "auto" is picked again, however much later, the first tick takes it without a new capture
// and judges a window that is long gone.
TEST_F(StalePicture, APictureLeftWaitingWhileAProfileWasChosenIsNotJudgedWhenAutoReturns) {
  windows.delay = 0.4;  // slower than the tick's wait
  show(characterLook(kestrel));
  startSession();
  until(0.3);  // the first tick gave up waiting ("pending"); its capture still runs
  id->chooseTavro(ava.id.text());
  until(0.45);  // the capture answers with Kestrel and its picture waits in the store

  // A minute later the window shows Aurelia, and the user goes back to automatic detection.
  until(60.0);
  show(characterLook(aurelia));
  host.commitTavroLine("still Aurelia", at(59.9), at(59.5));
  const size_t requests = windows.requests.size();
  id->chooseTavro("auto");
  until(60.6);

  const std::vector<std::string> ticks = tickLines();
  ASSERT_FALSE(ticks.empty());
  EXPECT_FALSE(anyTickNames("Kestrel")) << ticks.back();
  EXPECT_GT(windows.requests.size(), requests) << "the tick judged a picture it did not ask for";
  EXPECT_EQ(id->activeProfile().id, ava.id) << "now " << host.name;
  EXPECT_NE(host.name, "Kestrel");
  // Aurelia's words keep her name, and the transcript is not renamed after a character that
  // left the screen a minute ago.
  EXPECT_THAT(host.lines(), ::testing::ElementsAre("Aurelia|still Aurelia|#E76F51"));
  until(61.1);
  EXPECT_FALSE(host.writer.sessionURL()->filename().string().ends_with(" Multiple.log"))
      << host.writer.sessionURL()->filename();
}

// The same with the late picture already waiting when the profile is picked: the pick drops it.
TEST_F(StalePicture, APictureAlreadyWaitingWhenAProfileIsPickedIsDropped) {
  windows.delay = 0.4;
  show(characterLook(kestrel));
  startSession();
  until(0.45);  // the first tick gave up; its capture answered with Kestrel, who waits
  ASSERT_TRUE(std::holds_alternative<DetectionFrames<TavroWindowFrame>::Ready>(
      id->frames().state()));
  id->chooseTavro(ava.id.text());
  EXPECT_TRUE(std::holds_alternative<DetectionFrames<TavroWindowFrame>::Idle>(
      id->frames().state()));

  until(30.0);
  show(characterLook(aurelia));
  id->chooseTavro("auto");
  until(30.6);
  EXPECT_FALSE(anyTickNames("Kestrel")) << tickLines().back();
  EXPECT_EQ(id->activeProfile().id, ava.id) << "now " << host.name;
}

}  // namespace
}  // namespace quillory
