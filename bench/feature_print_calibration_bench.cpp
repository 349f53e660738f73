// Calibration of the feature print against the detector's bands, on real window pictures:
// the generated characters (tests/platform/test_characters) are shown in windows of a private
// Xvfb and taken through the XComposite window picture, as window snapshots are. Prints each
// band's figures, what each block of the print contributes, and the cost of one print.
// With "--pictures DIR" it also saves every look as a PNG there, to look at.
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "identification/feature_print.h"
#include "platform/qt/qt_image_codec.h"
#include "platform/x11/x11_capture_content.h"
#include "tests/platform/feature_print_calibration.h"
#include "tests/platform/private_x_server.h"
#include "tests/platform/test_characters.h"

using namespace quillory;
using namespace quillory::testing;

namespace {

// Shows generated characters in windows of a private X server, captures their pictures and prints
// how far apart their feature prints lie, as Markdown tables. One set of captures feeds the first
// tables: the bands against their goals, the hardest pairs by name, and the same bands recomputed
// with the distance of a single block. The last table times the print on fresh pictures of two
// sizes. The server must be up before the display and the capture content are opened, since both
// connect to it. A band that misses its goal is printed as such and leaves the exit code
// unchanged.
struct Band {
  const char* name;
  const std::vector<float>* values;
  const char* goal;
  bool met;
};

void printBand(const Band& band) {
  const auto& v = *band.values;
  // Quantile 0 is the smallest value and quantile 1 the largest, so one function fills the four
  // figure columns.
  std::printf("| %-34s | %5zu | %.3f | %.3f | %.3f | %.3f | %-22s | %s |\n", band.name, v.size(),
              double(quantile(v, 0.0)), double(quantile(v, 0.5)), double(quantile(v, 0.95)),
              double(quantile(v, 1.0)), band.goal, band.met ? "met" : "MISSED");
}

// The distance over one block alone, without its weight.
PrintDistance blockDistance(const FeaturePrintBlock& block) {
  // The block is captured by value, so the returned function stays usable after the caller's block
  // is gone.
  return [block](const FeaturePrint& a, const FeaturePrint& b) -> std::optional<float> {
    double sum = 0;
    for (size_t i = block.offset; i < block.offset + block.size; ++i) {
      // The stored values already carry the block's weight, so dividing the difference by it gives
      // the distance in the block's own units. With weight 2, stored values 0.6 and 0.2 differ by
      // 0.2.
      const double d = (double(a.values[i]) - double(b.values[i])) / double(block.weight);
      sum += d * d;
    }
    return float(std::sqrt(sum));
  };
}

void savePictures(Display* display, CaptureContent& content, const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  QtImageCodec codec;
  for (const WindowSize& size : calibrationSizes()) {
    CharacterWindow window(display, 20, 20, size.width, size.height);
    for (int character = 0; character < characterCount; ++character) {
      for (int pose = 0; pose < poseCount; ++pose) {
        CharacterLook look{character, pose, size.width, size.height, pose, 0};
        window.show(look);
        const auto picture = content.windowPicture(uint32_t(window.id()), size.width, size.height);
        // A look whose window gives no picture is left out, and the others are still saved.
        if (!picture) continue;
        std::string name = describe(look);
        std::replace(name.begin(), name.end(), ' ', '_');
        std::ofstream(folder / (name + ".png"), std::ios::binary) << *codec.encodePNG(*picture);
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  PrivateXServer server("1280x800x24");
  if (server.display().empty()) {
    std::fprintf(stderr, "calibration: Xvfb did not start\n");
    return 1;
  }
  Display* display = XOpenDisplay(server.display().c_str());
  if (display == nullptr) {
    std::fprintf(stderr, "calibration: cannot open %s\n", server.display().c_str());
    return 1;
  }
  X11CaptureContent content(server.display());
  // Pictures are saved only with exactly two arguments, the flag and a folder. The calibration
  // below runs either way.
  if (argc == 3 && std::string(argv[1]) == "--pictures") savePictures(display, content, argv[2]);

  const auto captures = captureCalibrationSet(display, content);
  const auto bands = calibrationBands(captures);
  std::printf("%zu looks (%d characters x %d poses x %zu sizes), each captured twice; %zu idle "
              "runs of %zu pictures\n\n",
              captures.looks.size(), characterCount, poseCount, calibrationSizes().size(),
              captures.idleRuns.size(), captures.idleRuns.front().size());

  // The test is a generic parameter because each band brings its own lambda with its own limit.
  const auto all = [](const std::vector<float>& v, auto test) {
    return std::all_of(v.begin(), v.end(), test);
  };
  std::printf("| band | pairs | min | median | 95th pct | max | goal | |\n");
  std::printf("|---|---|---|---|---|---|---|---|\n");
  printBand({"same look captured again", &bands.sameLook, "all < 0.05",
             all(bands.sameLook, [](float d) { return d < 0.05f; })});
  // Two conditions must hold together: the 95th percentile is at most 0.2, and no single pair lies
  // above 0.32. A few pairs between the two limits are therefore accepted.
  printBand({"same character, another look", &bands.sameCharacter, "95 % <= 0.2, all <= 0.32",
             quantile(bands.sameCharacter, 0.95) <= 0.2f &&
                 all(bands.sameCharacter, [](float d) { return d <= 0.32f; })});
  printBand({"different characters", &bands.otherCharacter, "all >= 0.55",
             all(bands.otherCharacter, [](float d) { return d >= 0.55f; })});
  printBand({"idle pictures 0.5 s apart", &bands.idleSteps, "all < 0.3",
             all(bands.idleSteps, [](float d) { return d < 0.3f; })});

  // The hardest pairs, by name.
  const auto& looks = captures.looks;
  // The start values lie outside the range of real distances, -1 below and 1e9 above, so the first
  // pair of each sort replaces them.
  float farthestSame = -1;
  float closestOther = 1e9f;
  std::string farthestSamePair;
  std::string closestOtherPair;
  for (size_t i = 0; i < looks.size(); ++i) {
    // Starting at i + 1 compares each pair of looks once and never a look with itself.
    for (size_t j = i + 1; j < looks.size(); ++j) {
      const float d = printDistance(looks[i].print, looks[j].print).value_or(std::nanf(""));
      const std::string pair = describe(looks[i].look) + " / " + describe(looks[j].look);
      if (looks[i].look.character == looks[j].look.character) {
        if (!(d <= farthestSame)) farthestSame = d, farthestSamePair = pair;
      } else if (!(d >= closestOther)) {
        closestOther = d, closestOtherPair = pair;
      }
    }
  }
  std::printf("\nfarthest looks of one character: %.3f, %s\n", double(farthestSame),
              farthestSamePair.c_str());
  std::printf("closest looks of two characters: %.3f, %s\n", double(closestOther),
              closestOtherPair.c_str());

  std::printf("\nEach block alone, unweighted; distance scale %.3f\n\n",
              double(FeaturePrints::distanceScale()));
  std::printf("| block | values | weight | same char. median | 95th pct | max | other char. min | "
              "median | idle max |\n|---|---|---|---|---|---|---|---|---|\n");
  for (const auto& block : FeaturePrints::blocks()) {
    // The captures are reused and only the distance function changes, so differences between the
    // rows come from the blocks and not from new pictures.
    const auto b = calibrationBands(captures, blockDistance(block));
    std::printf("| %s | %zu | %.2f | %.3f | %.3f | %.3f | %.3f | %.3f | %.3f |\n",
                std::string(block.name).c_str(), block.size, double(block.weight),
                double(quantile(b.sameCharacter, 0.5)), double(quantile(b.sameCharacter, 0.95)),
                double(quantile(b.sameCharacter, 1.0)),
                double(quantile(b.otherCharacter, 0.0)), double(quantile(b.otherCharacter, 0.5)),
                double(quantile(b.idleSteps, 1.0)));
  }

  // The cost of one print, which every detection tick pays once.
  std::printf("\n| picture | print time (median of 50) |\n|---|---|\n");
  for (const WindowSize& size : {WindowSize{480, 640}, WindowSize{1280, 800}}) {
    CharacterWindow window(display, 0, 0, size.width, size.height);
    window.show(CharacterLook{0, 0, size.width, size.height, 0, 0});
    const auto picture = content.windowPicture(uint32_t(window.id()), size.width, size.height);
    if (!picture) continue;
    std::vector<double> times;
    for (int i = 0; i < 50; ++i) {
      // Only the making of the print lies between the two clock readings; the window and its
      // picture are ready before the loop.
      const auto start = std::chrono::steady_clock::now();
      const auto print = featurePrint(*picture);
      times.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() -
                                                                start)
                          .count());
      // The figures would mean nothing without a print, so a failure ends the run with exit code
      // 1.
      if (!print) return 1;
    }
    std::sort(times.begin(), times.end());
    // With 50 sorted times this takes index 25, the upper of the two middle values.
    std::printf("| %dx%d | %.2f ms |\n", size.width, size.height, times[times.size() / 2]);
  }
  XCloseDisplay(display);
  return 0;
}
