/*
 * Formats one detection tick as a single line of key=value fields in a fixed order, ending with
 * the outcome from stepText. Profile ids become names through the caller's function, so nothing
 * here looks up profiles.
 */
#include "identification/detection_tick_line.h"

#include <cmath>

#include "core/support/text.h"

namespace quillory::DetectionTickLine {

namespace {

std::string distance(std::optional<float> value) {
  // NaN and infinity are written like a missing value, so a distance field holds either a plain
  // number or "none".
  if (!value || !std::isfinite(*value)) return "none";
  return Text::fixed(*value, 3);
}

}  // namespace

std::string stepText(const DetectionStep& step) {
  if (const auto* s = std::get_if<DetectionSteps::Agreeing>(&step)) {
    return " agree=" + std::to_string(s->count);
  }
  if (const auto* s = std::get_if<DetectionSteps::Switched>(&step)) {
    return " switch=" + std::to_string(s->count);
  }
  if (const auto* s = std::get_if<DetectionSteps::Unknown>(&step)) {
    return " unknown=" + std::to_string(s->count);
  }
  if (std::holds_alternative<DetectionSteps::Holding>(step)) return " hold";
  if (std::holds_alternative<DetectionSteps::BecameUnknown>(step)) return " detect unknown";
  // Catches whatever the tests above did not match, so a new kind of step would be logged as
  // ignored until it gets its own branch.
  return " ignored";
}

std::string text(std::string_view window, int width, int height, std::optional<double> age,
                 std::optional<float> drift, const DetectionTick& tick,
                 const std::function<std::string(const std::optional<Uuid>&)>& profileName) {
  std::string line = "detect tick window=" + std::string(window);
  line += " size=" + std::to_string(width) + "x" + std::to_string(height);
  line += " age=" + (age ? Text::fixed(*age, 2) : std::string("none"));
  line += " drift=" + distance(drift);
  line += " best=" + profileName(tick.best) + " d=" + distance(tick.bestDistance);
  line += " second=" + profileName(tick.second) + " d=" + distance(tick.secondDistance);
  line += " current=" + profileName(tick.current) + " d=" + distance(tick.currentDistance);
  // An absent decision is settled here without calling `profileName`, unlike the three ids above,
  // which are passed on even when empty.
  line += " decision=" + (tick.decision ? profileName(tick.decision) : std::string("none"));
  // No separator is added, because each step text begins with its own space.
  return line + stepText(tick.step);
}

}  // namespace quillory::DetectionTickLine
