// The detector against a plain model of its rules, written step by step from them, on random
// tables and frame deltas drawn at, just above and just below every threshold, with ties and
// missing deltas. Distances are numbers here: what a distance that is not a number does is
// tested with the scenarios.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "identification/tavro_detector.h"
#include "identification_test_support.h"

namespace quillory {
namespace {

// The rules, one by one, on the same state the detector keeps.
struct Model {
  std::optional<Uuid> active;
  bool unknown = false;
  std::optional<Uuid> pending;
  // Counts the ticks that named the pending profile, not necessarily in a row. A at 0.25, then an
  // empty table, then A at 0.25 gives 1, 1 and a switch at 2, because an unmatched picture leaves
  // the candidate in place.
  int pendingCount = 0;
  int unknownStreak = 0;

  // With the active profile at 0.40, a second at 0.55 is 0.15 behind and leaves it clear, while
  // one at 0.50 is only 0.10 behind and does not. Having no second counts as clear.
  static bool clearlyCurrent(const DetectionTick& t) {
    if (!t.current || t.best != t.current || !t.bestDistance || !(*t.bestDistance < 0.55f)) {
      return false;
    }
    return !t.secondDistance || *t.secondDistance - *t.bestDistance >= 0.12f;
  }

  // Reached with a picture that matches nothing or is contested. Returning without setting the
  // step leaves the tick's default, and the candidate is dropped only on holding or on becoming
  // unknown.
  void unknownHandling(DetectionTick& t, std::optional<float> delta) {
    if (unknown) return;
    if (clearlyCurrent(t)) {
      pending.reset();
      pendingCount = 0;
      unknownStreak = 0;
      t.step = DetectionSteps::Holding{};
      return;
    }
    // All three must hold. A missing delta is not steady; a contested picture fails the second
    // test because its best is within 0.32; and an active profile without a distance fails the
    // third, so it is never given up for lack of one.
    const bool a = delta && *delta < 0.3f;
    const bool b = !t.bestDistance || *t.bestDistance > 0.32f;
    const bool c = !active || (t.currentDistance && *t.currentDistance >= 0.4f);
    if (!(a && b && c)) {
      unknownStreak = 0;
      return;
    }
    unknownStreak += 1;
    if (unknownStreak < 2) {
      t.step = DetectionSteps::Unknown{unknownStreak};
      return;
    }
    unknown = true;
    // Becoming unknown always lets go of the active profile, so the two are never set together.
    active.reset();
    pending.reset();
    pendingCount = 0;
    unknownStreak = 0;
    t.step = DetectionSteps::BecameUnknown{};
  }

  // The order of the tests matters: holding comes before the unmatched test, the contest before
  // any switch, and the immediate switch before the agreement count.
  DetectionTick step(const ProfileDistances& table, std::optional<float> delta) {
    std::vector<std::pair<Uuid, float>> ranked(table.begin(), table.end());
    // Equal distances fall back to the id's text, so the ranking does not depend on the order in
    // which the table yields its entries.
    std::sort(ranked.begin(), ranked.end(), [](const auto& x, const auto& y) {
      if (x.second != y.second) return x.second < y.second;
      return x.first.text() < y.first.text();
    });
    DetectionTick t;
    if (!ranked.empty()) {
      t.best = ranked[0].first;
      t.bestDistance = ranked[0].second;
    }
    if (ranked.size() > 1) {
      t.second = ranked[1].first;
      t.secondDistance = ranked[1].second;
    }
    t.current = active;
    if (active && table.contains(*active)) t.currentDistance = table.at(*active);
    if (!t.best) {
      unknownHandling(t, delta);
      return t;
    }
    const float best = *t.bestDistance;
    if (t.best == active && best <= 0.32f) {
      pending.reset();
      pendingCount = 0;
      unknownStreak = 0;
      t.step = DetectionSteps::Holding{};
      return t;
    }
    if (best > 0.32f) {
      unknownHandling(t, delta);
      return t;
    }
    bool atOnce = false;
    if (!t.currentDistance) {
      unknownStreak = 0;
      atOnce = best <= 0.2f;
    } else {
      const float c = *t.currentDistance;
      // Active at 0.35 against a best of 0.30 is contested, as the lead is only 0.05. Active at
      // 0.38 against 0.10 is not, but since 0.38 is below 0.5 the newcomer still needs a second
      // tick.
      if (c < 0.4f && c - best < 0.2f) {
        unknownHandling(t, delta);
        return t;
      }
      unknownStreak = 0;
      atOnce = best <= 0.2f && c >= 0.5f;
    }
    if (atOnce) {
      unknown = false;
      active = t.best;
      pending.reset();
      pendingCount = 0;
      t.decision = t.best;
      t.step = DetectionSteps::Switched{1};
      return t;
    }
    if (pending == t.best) {
      pendingCount += 1;
      if (pendingCount >= 2) {
        // Copied before the reset, since the step reports how many ticks agreed.
        const int count = pendingCount;
        unknown = false;
        active = t.best;
        pending.reset();
        pendingCount = 0;
        t.decision = t.best;
        t.step = DetectionSteps::Switched{count};
      } else {
        t.step = DetectionSteps::Agreeing{pendingCount};
      }
      return t;
    }
    pending = t.best;
    pendingCount = 1;
    t.step = DetectionSteps::Agreeing{1};
    return t;
  }
};

// The neighbouring floats of an edge tell a strict comparison from an inclusive one, which a
// random draw would hardly ever do.
float around(std::mt19937& random) {
  static const std::vector<float> edges = {0.0f, 0.1f,  0.12f, 0.15f, 0.2f, 0.25f, 0.3f, 0.32f,
                                           0.35f, 0.4f, 0.45f, 0.5f, 0.52f, 0.55f, 0.6f, 0.9f};
  const float edge = edges[std::uniform_int_distribution<size_t>(0, edges.size() - 1)(random)];
  switch (std::uniform_int_distribution<int>(0, 3)(random)) {
    case 0: return edge;
    case 1: return std::nextafter(edge, 1.0f);
    case 2: return std::max(0.0f, std::nextafter(edge, 0.0f));
    default: return std::uniform_real_distribution<float>(0.0f, 1.0f)(random);
  }
}

TEST(TavroDetectorModel, EveryStepAroundEveryThresholdMatchesTheModel) {
  // A fixed seed makes a failing run and tick repeat with the same standard library.
  std::mt19937 random(20240611);
  const std::vector<char> letters = {'A', 'B', 'C'};
  for (int run = 0; run < 3000; ++run) {
    TavroDetector detector;
    Model model;
    if (run % 3 == 1) {
      detector.force(profileId('A'));
      model.active = profileId('A');
    }
    for (int tick = 0; tick < 12; ++tick) {
      ProfileDistances table;
      for (char letter : letters) {
        if (std::uniform_int_distribution<int>(0, 3)(random) != 0) {
          table[profileId(letter)] = around(random);
        }
      }
      if (std::uniform_int_distribution<int>(0, 5)(random) == 0 && table.size() > 1) {
        // Copies the first entry's distance to C, adding C if it was absent; if C is itself the
        // first entry, nothing changes.
        table[profileId('C')] = table.begin()->second;  // a tie
      }
      std::optional<float> delta;
      if (std::uniform_int_distribution<int>(0, 4)(random) != 0) delta = around(random);
      const DetectionTick got = detector.step(table, delta);
      const DetectionTick want = model.step(table, delta);
      // Stops at the first difference, because once the two states part, all later ticks would
      // differ too.
      ASSERT_EQ(got, want) << "run " << run << " tick " << tick;
      ASSERT_EQ(detector.active(), model.active);
      ASSERT_EQ(detector.unknown(), model.unknown);
      ASSERT_EQ(detector.pending(), model.pending);
      ASSERT_EQ(detector.pendingCount(), model.pendingCount);
      ASSERT_EQ(detector.unknownStreak(), model.unknownStreak);
      ASSERT_EQ(TavroDetector::isClearlyCurrent(got), Model::clearlyCurrent(got));
    }
  }
}

}  // namespace
}  // namespace quillory
