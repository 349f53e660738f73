// Needs the private sound server of scripts/test (PULSE_SERVER; its default source is the
// "QuilloryMic" remap source).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/pulse/pulse_input_device_source.h"
#include "tests/platform/audio_test_support.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

// Drops the newline pactl ends its answer with, so the text can be compared and put into another
// command.
std::string trimmedOutput(const std::string& command) {
  std::string text = testing::output(command);
  while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
  return text;
}

class PulseInputDevice : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!std::getenv("PULSE_SERVER")) GTEST_SKIP() << "needs the sound server of scripts/test";
    defaultSource_ = trimmedOutput("pactl get-default-source");
  }
  void TearDown() override {
    // A skipped test comes here too, with no source noted and so nothing to restore.
    if (!defaultSource_.empty()) testing::run("pactl set-default-source " + defaultSource_);
  }

  std::string defaultSource_;
};

// PipeWire's session manager takes a moment to make a new default its own.
bool becomes(PulseInputDeviceSource& source, const std::string& name) {
  // An answer of no device compares unequal to the name and is simply asked for again until the
  // time is up.
  return testing::eventually([&] { return source.defaultInputDeviceName() == name; },
                             std::chrono::seconds(10));
}

TEST_F(PulseInputDevice, NamesTheDefaultSourceByItsDescription) {
  ASSERT_EQ(defaultSource_, "quillory_mic");
  PulseInputDeviceSource source;
  EXPECT_EQ(source.defaultInputDeviceName(), "QuilloryMic");
}

TEST_F(PulseInputDevice, FollowsAChangeOfTheDefault) {
  PulseInputDeviceSource source;
  // The argument is the source's name, while the answer expected below is its description.
  ASSERT_TRUE(testing::run("pactl set-default-source quillory_out.monitor"));
  EXPECT_TRUE(becomes(source, "Monitor of QuilloryOut"));
  ASSERT_TRUE(testing::run("pactl set-default-source quillory_mic"));
  // Asking the same object again shows that it does not keep its earlier answer.
  EXPECT_TRUE(becomes(source, "QuilloryMic"));
}

TEST_F(PulseInputDevice, NoServerMeansNoDeviceAndAnAnswerInTime) {
  testing::TempDir dir;
  // SetUp skips the test when the variable is unset, so there is a value here to save.
  const std::string saved = std::getenv("PULSE_SERVER");
  ::setenv("PULSE_SERVER", ("unix:" + (dir / "no-server").string()).c_str(), 1);
  const auto started = std::chrono::steady_clock::now();
  PulseInputDeviceSource source(2.0);
  const auto name = source.defaultInputDeviceName();
  const auto took = std::chrono::steady_clock::now() - started;
  ::setenv("PULSE_SERVER", saved.c_str(), 1);
  // The variable is back by now, since the pactl call in TearDown needs the real server.
  EXPECT_EQ(name, std::nullopt);
  EXPECT_LT(took, std::chrono::seconds(5));
}

}  // namespace
}  // namespace quillory
