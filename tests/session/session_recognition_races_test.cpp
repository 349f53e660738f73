// Recognition scenarios where the order of the transcribers' reports, the main thread's steps
// and the user's actions decides what is written: each one reproduces a path on which the
// user's words were lost, words of a dropped press were written, or a recognizer kept running
// after Stop.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/session/recognition_steps.h"
#include "tests/support/session/session_harness.h"

namespace quillory {
namespace {

using testing::SessionHarness;

const std::string failure = "PocketSphinx 2: decoding failed";
const std::string idle = "kAFAssistantErrorDomain 1110: No speech detected";

std::vector<std::string> meLines(const SessionHarness& h) {
  std::vector<std::string> out;
  for (const auto& line : h.transcriptBody()) {
    if (line.find("] Me: ") != std::string::npos) out.push_back(line.substr(line.find("] ") + 2));
  }
  return out;
}

// How the press's task closed while the key was still held. Both ends report the close (its end
// of utterance) but, unlike a final result or a buffer-only, no inactive state: the model still
// counts the user's recognizer as live.
struct HeldTaskEnd {
  std::string name;
  std::function<void(SessionHarness&)> end;
};

void PrintTo(const HeldTaskEnd& end, std::ostream* out) { *out << end.name; }

class DroppedPressAfterItsTaskEnded : public ::testing::TestWithParam<HeldTaskEnd> {};

// A short tap whose task already ended, then a switch to the always-on arrangement inside the
// release tail: no close report is left to end the drop, so the first always-on utterance must
// not be taken for a part of the tap.
TEST_P(DroppedPressAfterItsTaskEnded, LeavesTheFirstAlwaysOnUtteranceAlone) {
  SessionHarness h;
  h.make();
  h.startSession();
  ASSERT_TRUE(h.model().arrangement().pushToTalkLive);
  testing::pressKey(h);
  testing::meActive(h, true);
  testing::micLevel(h, 0.2f);
  GetParam().end(h);
  h.advance(0.2);
  testing::releaseKey(h);
  ASSERT_EQ(h.model().arrangement().meDrop, MeTapGate::Decision::shortTap);

  h.advance(0.3);
  h.model().setPushToTalkEnabled(false);
  ASSERT_TRUE(h.model().arrangement().micSpeechArmed);
  // The buffer-only of a closed task closes nothing; the dual start opens the next task.
  testing::meActive(h, false);
  testing::alwaysOnUtterance(h, "always on now");
  EXPECT_EQ(meLines(h), (std::vector<std::string>{"Me: always on now"}));
}

const auto heldTaskEnds = ::testing::Values(HeldTaskEnd{"ByAFailure",
                                                        [](SessionHarness& h) {
                                                          h.me->onUtteranceEnded(0.1, true);
                                                          h.me->onFastFailure(failure);
                                                          h.run();
                                                        }},
                                            HeldTaskEnd{"ByAnIdleEnd",
                                                        [](SessionHarness& h) {
                                                          h.me->onUtteranceEnded(0.1, true);
                                                          h.me->onIdle(idle);
                                                          h.run();
                                                        }});

std::string heldTaskEndName(const ::testing::TestParamInfo<HeldTaskEnd>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Release, DroppedPressAfterItsTaskEnded, heldTaskEnds, heldTaskEndName);

class KeptPressAfterItsTaskEnded : public ::testing::TestWithParam<HeldTaskEnd> {};

// A press long and loud enough to keep whose task ended while the key was held: its close
// report wrote the line already, so the tail has no audio to end and no close to wait for,
// and the tavro resumes when the tail ends.
TEST_P(KeptPressAfterItsTaskEnded, ResumesTheTavroWhenTheTailEnds) {
  SessionHarness h;
  h.make();
  h.startSession();
  testing::tavroActive(h, true);
  testing::pressAndSpeak(h, "quick words");
  GetParam().end(h);
  h.advance(0.4);
  testing::releaseKey(h);
  ASSERT_EQ(h.model().arrangement().meDrop, MeTapGate::Decision::keep);
  const size_t mark = h.calls.size();
  h.advance(0.7);
  EXPECT_EQ(testing::callsMatching(h, mark, {"tavro ", "me "}),
            (std::vector<std::string>{"tavro start"}));
  h.advance(2);
  EXPECT_FALSE(h.logged("Me task did not close after Right Super. Resuming Tavro."));
  EXPECT_EQ(meLines(h), (std::vector<std::string>{"Me: quick words"}));
}

INSTANTIATE_TEST_SUITE_P(Release, KeptPressAfterItsTaskEnded, heldTaskEnds, heldTaskEndName);

// A press again inside the tail of a dropped tap: a result of the tap's task that was already
// on its way when the press was handled (the transcriber sent it before the press's start closed
// that task) still belongs to the tap and leaves no line.
TEST(PushToTalkDroppedTap, AResultOnItsWayWhenTheNextPressComesLeavesNoLine) {
  SessionHarness h;
  h.make();
  h.startSession();
  testing::tavroActive(h, true);
  testing::pressAndSpeak(h, "uh");
  h.advance(0.2);
  testing::releaseKey(h);
  ASSERT_EQ(h.model().arrangement().meDrop, MeTapGate::Decision::shortTap);
  h.advance(0.3);

  // The key goes down; before the press is handled on the main thread, the tap's task reports
  // once more. The press's start then closes that task: its end of utterance follows.
  h.input.deliver(PushToTalkEvents::FlagsChanged{
      54, PushToTalkFlags::deviceRightCommand | PushToTalkFlags::command});
  h.scheduler.post([&h] { h.me->onPartial("uh huh", 1); });
  h.run();
  ASSERT_TRUE(h.model().arrangement().talkHeld);
  h.me->onUtteranceEnded(0.1, true);
  testing::meActive(h, true);
  testing::micLevel(h, 0.2f);
  h.me->onPartial("the real words", 2);
  h.run();
  h.advance(1);
  testing::releaseKey(h);
  h.advance(0.7);
  testing::meFinalAndClose(h, "the real words");
  EXPECT_EQ(meLines(h), (std::vector<std::string>{"Me: the real words"}));
}

// A failure of the user's recognizer reported just before Stop reaches the model while Stop
// delivers what the components reported: the ladder's swap must not start the tavro's
// recognizer again after Stop stopped it.
TEST(MeFailureDuringStop, StartsNoRecognizerAfterStop) {
  SessionHarness h;
  h.settings.setValue("pushToTalkEnabled", false);
  h.make();
  h.startSession();
  for (int n = 0; n < 3; ++n) {
    h.me->onFastFailure(failure);
    h.run();
    h.advance(11);
  }
  // The fourth failure, the swap's, is still on its way to the main thread.
  h.me->onFastFailure(failure);
  const size_t mark = h.calls.size();
  h.model().stop();
  h.run();
  ASSERT_FALSE(h.state().isCapturing());
  const auto calls = h.callsSince(mark);
  const auto stopped = std::find(calls.begin(), calls.end(), "tavro stop");
  ASSERT_NE(stopped, calls.end());
  EXPECT_EQ(std::count(stopped, calls.end(), "tavro start"), 0)
      << ::testing::PrintToString(calls);
}

}  // namespace
}  // namespace quillory
