#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "identification/tavro_identification.h"
#include "identification/tavro_library.h"
#include "runtime/manual_scheduler.h"
#include "tests/identification/fake_identification_host.h"
#include "tests/identification/identification_test_support.h"
#include "tests/support/identification/fake_image_codec.h"
#include "tests/support/identification/fake_window_frames.h"
#include "tests/support/identification/test_characters.h"
#include "tests/support/temp_dir.h"

namespace quillory {

inline constexpr int aurelia = 0;
inline constexpr int kestrel = 1;
inline constexpr int mirabel = 2;

// A generated character as its window shows it.
inline BitmapImage characterLook(int character, int pose = 0, int width = 240, int height = 320) {
  return testing::characterPicture(testing::CharacterLook{character, pose, width, height, 0, 0});
}

// The two pictures crossfaded: t = 0 is `a`, 1 is `b`.
inline BitmapImage crossfade(const BitmapImage& a, const BitmapImage& b, double t) {
  BitmapImage out = a;
  for (size_t i = 0; i < out.rgba.size(); ++i) {
    out.rgba[i] = uint8_t(a.rgba[i] * (1 - t) + b.rgba[i] * t + 0.5);
  }
  return out;
}

// Tavro identification on a fake session, virtual time (ticks at 0, 0.5, 1.0 ... s after the
// session starts, each judged once its capture answers), a real profile folder and the real
// prints of the generated characters.
class IdentificationTest : public ::testing::Test {
 protected:
  IdentificationTest() : host(scheduler, folder / "Documents") {}

  void make() {
    id = std::make_unique<TavroIdentification>(host, scheduler, scheduler, codec, windows, library);
    host.identification = id.get();
    id->loadProfiles();
  }

  // A profile stored with one snapshot of the character.
  TavroProfile save(const std::string& name, int character, const std::string& colorHex) {
    TavroProfile profile{Uuid::random(), name, colorHex, {"snapshot.png"}, TavroPronoun::she};
    TavroLibrary::save(library, profile);
    EXPECT_TRUE(TavroLibrary::writeSnapshot(library, profile.id, "snapshot.png",
                                            *codec.encodePNG(characterLook(character))));
    return profile;
  }

  // What the app's window shows from now on.
  void show(const BitmapImage& picture) { windows.picture = testing::windowFrame(picture); }

  void startSession() {
    host.capturing = true;
    host.writer.beginSession("Tavro", scheduler.now(), "1.0", "7");
    id->beginSession();
    id->prepareDetection();
    id->startDetectWatch();
    scheduler.runPending();
  }
  void stopSession() {
    id->stopDetection();
    host.capturing = false;
    id->resetSuggestions();
  }

  // Moves virtual time to `seconds` after the test began.
  void until(double seconds) { scheduler.advance(seconds - scheduler.monotonicSeconds()); }
  Date at(double seconds) const { return addingSeconds(begin, seconds); }

  std::vector<std::string> tickLines() const {
    std::vector<std::string> lines;
    for (const auto& line : host.logs) {
      if (line.starts_with("detect tick")) lines.push_back(line);
    }
    return lines;
  }
  // Whether a tick line named the profile as its best match.
  bool anyTickNames(const std::string& name) const {
    for (const auto& line : tickLines()) {
      if (line.find("best=" + name + " ") != std::string::npos) return true;
    }
    return false;
  }
  std::filesystem::path profileFile(const TavroProfile& profile) const {
    return TavroLibrary::profileFile(TavroLibrary::profileFolder(library, profile.id));
  }

  ManualScheduler scheduler;
  const Date begin = scheduler.now();
  testing::TempDir folder;
  const std::filesystem::path library = TavroLibrary::folder(folder / "share");
  testing::FakeImageCodec codec;
  testing::FakeWindowFrames windows{scheduler};
  testing::FakeIdentificationHost host;
  std::unique_ptr<TavroIdentification> id;
};

// Aurelia and Kestrel saved, the component made.
class TwoProfilesTest : public IdentificationTest {
 protected:
  void SetUp() override {
    ava = save("Aurelia", aurelia, "#E76F51");
    kes = save("Kestrel", kestrel, "#2A9D8F");
    make();
  }

  TavroProfile ava;
  TavroProfile kes;
};

}  // namespace quillory
