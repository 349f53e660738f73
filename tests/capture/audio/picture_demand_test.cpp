/*
 * Replays timed scripts of asks and due pictures against PictureDemand and compares each answer.
 * An ask answers true only when it starts the pictures; a due picture answers whether it is to be
 * taken. Times are plain numbers handed in by the caller, so no clock is needed.
 */
#include "capture/audio/picture_demand.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillory {
namespace {

// One step: an ask or a due picture at a moment, and what it should answer.
struct DemandStep {
  enum Kind { ask, due } kind;
  double at;
  bool answer;
};

struct DemandCase {
  std::string name;
  std::vector<DemandStep> steps;
};

TEST(PictureDemand, PicturesRunFromTheFirstAskUntilAsksStopComing) {
  using Step = DemandStep;
  // The limit is 5 and counts from the latest ask: after asks at 10 and 14, a picture due at 19 is
  // still taken, while one due at 15.5 after a lone ask at 10 ends the run. Once ended, only a new
  // ask starts it again.
  const std::vector<DemandCase> cases = {
      {"nothing is taken before anyone asks", {{Step::due, 1, false}, {Step::due, 2, false}}},
      {"the first ask starts the pictures, later asks do not start them again",
       {{Step::ask, 10, true}, {Step::ask, 10.5, false}, {Step::due, 11, true}}},
      {"pictures go on while asks keep coming",
       {{Step::ask, 10, true},
        {Step::due, 11, true},
        {Step::ask, 14, false},
        {Step::due, 18, true},
        {Step::due, 19, true}}},
      {"an ask exactly the limit ago still keeps them",
       {{Step::ask, 10, true}, {Step::due, 15, true}}},
      {"they stop once no ask came for longer than the limit",
       {{Step::ask, 10, true}, {Step::due, 15.5, false}, {Step::due, 16.5, false}}},
      {"an ask after they stopped starts them again",
       {{Step::ask, 10, true},
        {Step::due, 16, false},
        {Step::ask, 30, true},
        {Step::due, 31, true}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PictureDemand demand;
    for (const auto& step : c.steps) {
      SCOPED_TRACE(step.at);
      const bool answer =
          step.kind == Step::ask ? demand.ask(step.at) : demand.keepTaking(step.at);
      EXPECT_EQ(answer, step.answer);
      // After any ask they run; after a due picture, exactly when it is taken.
      EXPECT_EQ(demand.isTaking(), step.kind == Step::ask || step.answer);
    }
  }
}

}  // namespace
}  // namespace quillory
