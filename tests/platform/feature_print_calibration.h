#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <optional>
#include <vector>

#include "identification/feature_print.h"
#include "test_characters.h"

namespace quillory {
class CaptureContent;
}

namespace quillory::testing {

// The calibration set of the feature print: pictures of the generated characters taken
// through the window-picture path (XComposite) of the content service, as the window snapshot
// takes them. Shared by the guard test and the calibration tool in bench/, so both judge the
// same pictures.
struct CapturedLook {
  CharacterLook look;
  FeaturePrint print;
  // The same look captured again, from a window at another place, partly covered.
  FeaturePrint again;
};

struct CalibrationCaptures {
  std::vector<CapturedLook> looks;  // every character in every pose at every size
  // Idle animation of one pose, one picture per half second.
  std::vector<std::vector<FeaturePrint>> idleRuns;
};

// The window sizes of the set.
struct WindowSize {
  int width, height;
};
const std::vector<WindowSize>& calibrationSizes();

// Throws std::runtime_error when a picture cannot be taken or printed.
CalibrationCaptures captureCalibrationSet(Display* display, CaptureContent& content);

using PrintDistance = std::function<std::optional<float>(const FeaturePrint&, const FeaturePrint&)>;

// The distances of each band the detector relies on.
struct CalibrationBands {
  std::vector<float> sameLook;        // a look and its second capture
  std::vector<float> sameCharacter;   // any two looks of one character (pose, size, chat)
  std::vector<float> otherCharacter;  // looks of two characters
  std::vector<float> idleSteps;       // pictures of an idle pose half a second apart
};
CalibrationBands calibrationBands(const CalibrationCaptures& captures,
                                  const PrintDistance& distance = printDistance);

// The value below which the given share of the distances lie (nearest rank).
float quantile(std::vector<float> values, double share);

}  // namespace quillory::testing
