/*
 * Takes pictures of generated characters in real X windows and measures how far apart their
 * feature prints lie. captureCalibrationSet steps the windows through the looks and keeps the
 * prints, calibrationBands sorts pairwise distances by what the two pictures have in common, and
 * quantile reduces a band to one figure. A picture or print that fails throws and ends the
 * capture, whereas a distance that fails becomes NaN and travels on to quantile, which ranks it as
 * the largest.
 */
#include "feature_print_calibration.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <stdexcept>

#include "capture/audio/capture_content.h"

namespace quillory::testing {

namespace {

FeaturePrint printOf(CaptureContent& content, const CharacterWindow& window,
                     const CharacterLook& look) {
  const auto picture = content.windowPicture(uint32_t(window.id()), window.width(), window.height());
  if (!picture) throw std::runtime_error("no picture of " + describe(look));
  auto print = featurePrint(*picture);
  if (!print) throw std::runtime_error("no print of " + describe(look));
  return std::move(*print);
}

}  // namespace

const std::vector<WindowSize>& calibrationSizes() {
  static const std::vector<WindowSize> sizes = {{360, 480}, {480, 640}, {540, 720}, {500, 600}};
  return sizes;
}

CalibrationCaptures captureCalibrationSet(Display* display, CaptureContent& content) {
  CalibrationCaptures captures;
  std::vector<std::unique_ptr<CharacterWindow>> windows;
  for (const WindowSize& size : calibrationSizes()) {
    windows.push_back(std::make_unique<CharacterWindow>(display, 20, 20, size.width, size.height));
  }
  // Another app's window, raised over the looks captured again.
  XSetWindowAttributes attributes{};
  attributes.background_pixel = 0x3A86FF;
  const ::Window cover = XCreateWindow(display, DefaultRootWindow(display), 400, 300, 300, 260, 0,
                                       CopyFromParent, InputOutput, CopyFromParent, CWBackPixel,
                                       &attributes);
  for (int character = 0; character < characterCount; ++character) {
    for (int pose = 0; pose < poseCount; ++pose) {
      for (size_t s = 0; s < windows.size(); ++s) {
        CharacterWindow& window = *windows[s];
        CharacterLook look;
        look.character = character;
        look.pose = pose;
        // Chat step and idle phase shift with the size index too, so two sizes of one pose differ
        // in more than scale. Pose 2 at size index 3 gets chat step (6 + 3) % 7 = 2 and idle phase
        // 5 % 4 = 1.
        look.chatStep = (pose * 3 + int(s)) % 7;
        look.idlePhase = (pose + int(s)) % 4;
        window.show(look);
        look.width = window.width();
        look.height = window.height();
        CapturedLook captured{look, printOf(content, window, look), {}};
        // Placed here, even the 360 by 480 window spans 360-720 by 180-660, so the cover at
        // 400-700 by 300-560 lies wholly inside it.
        window.moveTo(360, 180);
        XMapRaised(display, cover);
        // Waits until the server has handled the move and the raise; the content service is not
        // handed this connection, so requests still buffered on it could come after the picture.
        XSync(display, False);
        captured.again = printOf(content, window, look);
        XUnmapWindow(display, cover);
        window.moveTo(20, 20);
        captures.looks.push_back(std::move(captured));
      }
    }
    for (int pose : {0, 3}) {
      // Idle runs use the second size, 480 by 640, so the size list needs at least two entries.
      CharacterWindow& window = *windows[1];
      std::vector<FeaturePrint> run;
      for (int phase = 0; phase < 12; ++phase) {
        CharacterLook look;
        look.character = character;
        look.pose = pose;
        look.chatStep = pose;
        look.idlePhase = phase;
        window.show(look);
        run.push_back(printOf(content, window, look));
      }
      captures.idleRuns.push_back(std::move(run));
    }
  }
  XDestroyWindow(display, cover);
  XSync(display, False);
  return captures;
}

CalibrationBands calibrationBands(const CalibrationCaptures& captures,
                                  const PrintDistance& distance) {
  const auto measured = [&](const FeaturePrint& a, const FeaturePrint& b) {
    const auto d = distance(a, b);
    // A failed distance must show up as a miss in every band, never as a match.
    return d ? *d : std::nanf("");
  };
  CalibrationBands bands;
  const auto& looks = captures.looks;
  for (size_t i = 0; i < looks.size(); ++i) {
    bands.sameLook.push_back(measured(looks[i].print, looks[i].again));
    // Starting after i measures each unordered pair once and never a look against itself.
    for (size_t j = i + 1; j < looks.size(); ++j) {
      auto& band = looks[i].look.character == looks[j].look.character ? bands.sameCharacter
                                                                      : bands.otherCharacter;
      band.push_back(measured(looks[i].print, looks[j].print));
    }
  }
  for (const auto& run : captures.idleRuns) {
    for (size_t i = 1; i < run.size(); ++i) bands.idleSteps.push_back(measured(run[i], run[i - 1]));
  }
  return bands;
}

float quantile(std::vector<float> values, double share) {
  if (values.empty()) return std::nanf("");
  // A NaN sorts last, so it counts as the largest distance.
  std::sort(values.begin(), values.end(), [](float a, float b) {
    // A plain < with NaN breaks the strict weak ordering std::sort requires. Here numbers come
    // before a NaN and two NaNs are equivalent.
    return std::isnan(b) ? !std::isnan(a) : a < b;
  });
  // With 10 values, a share of 0.95 gives ceil(9.5) = 10, the largest value; a share of 0 gives
  // rank 0, which the clamp lifts to 1.
  const size_t rank = size_t(std::ceil(share * double(values.size())));
  return values[std::clamp<size_t>(rank, 1, values.size()) - 1];
}

}  // namespace quillory::testing
