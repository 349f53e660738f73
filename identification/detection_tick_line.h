#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "core/support/uuid.h"
#include "identification/tavro_detector.h"

namespace quillory {

// The diagnostic line of one detection tick.
namespace DetectionTickLine {

// " agree=2", " switch=1", " unknown=1", " ignored", " hold", " detect unknown".
std::string stepText(const DetectionStep& step);

// "detect tick window=<window> size=<w>x<h> age=<%.2f> drift=<%.3f> best=<name> d=<%.3f>
// second=<name> d=... current=<name> d=... decision=<name>" and the step's text; "none" for
// every absent (or not finite) number. `profileName` names a profile id ("none" for none).
std::string text(std::string_view window, int width, int height, std::optional<double> age,
                 std::optional<float> drift, const DetectionTick& tick,
                 const std::function<std::string(const std::optional<Uuid>&)>& profileName);

}  // namespace DetectionTickLine

}  // namespace quillory
