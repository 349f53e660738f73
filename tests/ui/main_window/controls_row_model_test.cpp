/*
 * Checks the model behind the controls row as plain values, with no widgets. A table feeds session
 * inputs to ControlsRowModel::of and compares the indicator, its label, the session button and the
 * retry flag with what the row should show. Two further tests cover the microphone options and the
 * width at which the row changes from one line to the narrow arrangement.
 */
#include "ui/main_window/controls_row_model.h"

#include <gtest/gtest.h>

namespace quillory {
namespace {

using Indicator = ControlsRowModel::Indicator;

// One row of the table: the inputs, then the five model values expected from them. The name
// doubles as the test's name, so it must be unique and made of letters, digits or underscores.
struct RowCase {
  const char* name;
  ControlsRowModel::Inputs inputs;
  Indicator indicator;
  const char* label;
  const char* title;
  bool enabled;
  bool retry;
};

// GoogleTest finds this by argument lookup and prints the case's name in a failure; without it the
// struct would be dumped as raw bytes.
void PrintTo(const RowCase& c, std::ostream* os) { *os << c.name; }

class ControlsRowModelTable : public ::testing::TestWithParam<RowCase> {};

TEST_P(ControlsRowModelTable, FollowsTheSession) {
  const RowCase& c = GetParam();
  const ControlsRowModel model = ControlsRowModel::of(c.inputs);
  EXPECT_EQ(model.indicator, c.indicator);
  EXPECT_EQ(model.indicatorLabel, c.label);
  EXPECT_EQ(model.sessionButtonTitle, c.title);
  EXPECT_EQ(model.sessionButtonEnabled, c.enabled);
  EXPECT_EQ(model.showsRetry, c.retry);
}

// Sets the five inputs that the table varies and leaves the others at their defaults.
ControlsRowModel::Inputs with(bool capturing, bool reconnecting, bool retry, bool busy,
                              std::optional<std::string> app) {
  ControlsRowModel::Inputs in;
  in.isCapturing = capturing;
  in.reconnecting = reconnecting;
  in.needsRetry = retry;
  in.isBusy = busy;
  in.selectedBundleID = std::move(app);
  return in;
}

// Neighbouring rows differ in one input where possible, so a failure points at the rule. An empty
// id counts as no app, Stop works without an app, busy disables both Start and Stop, and a retry
// flag left over after Stop shows no Retry.
INSTANTIATE_TEST_SUITE_P(
    Rows, ControlsRowModelTable,
    ::testing::Values(
        RowCase{"NoAppChosen", with(false, false, false, false, std::nullopt), Indicator::idle,
                "Not recording", "Start", false, false},
        RowCase{"EmptyAppChosen", with(false, false, false, false, ""), Indicator::idle,
                "Not recording", "Start", false, false},
        RowCase{"AppChosen", with(false, false, false, false, "org.example.tavro"), Indicator::idle,
                "Not recording", "Start", true, false},
        RowCase{"StartInProgress", with(false, false, false, true, "org.example.tavro"),
                Indicator::idle, "Not recording", "Start", false, false},
        RowCase{"Recording", with(true, false, false, false, "org.example.tavro"),
                Indicator::recording, "Recording", "Stop", true, false},
        RowCase{"StopNeedsNoApp", with(true, false, false, false, std::nullopt),
                Indicator::recording, "Recording", "Stop", true, false},
        RowCase{"BusyWhileRecording", with(true, false, false, true, "org.example.tavro"),
                Indicator::recording, "Recording", "Stop", false, false},
        RowCase{"Reconnecting", with(true, true, false, false, "org.example.tavro"),
                Indicator::reconnecting, "Recording", "Stop", true, false},
        RowCase{"RestartsUsedUp", with(true, false, true, false, "org.example.tavro"),
                Indicator::recording, "Recording", "Stop", true, true},
        RowCase{"RetryLeftAfterStop", with(false, false, true, false, "org.example.tavro"),
                Indicator::idle, "Not recording", "Start", true, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ControlsRowModel, MicrophonePickerAndAutoScrollShowTheModel) {
  ControlsRowModel::Inputs in;
  in.pushToTalkEnabled = false;
  in.autoScrollTranscript = false;
  const ControlsRowModel model = ControlsRowModel::of(in);
  // Option 0 is "Always on", so push to talk being off maps to index 0 and option 0 maps back to
  // false.
  EXPECT_EQ(model.microphoneIndex, 0);
  EXPECT_FALSE(model.autoScrollChecked);
  EXPECT_EQ(ControlsRowModel::microphoneOptions[model.microphoneIndex], "Always on");
  EXPECT_FALSE(ControlsRowModel::pushToTalkForOption(0));
  EXPECT_TRUE(ControlsRowModel::pushToTalkForOption(1));
}

TEST(ControlsRowModel, OneLineOnlyWhileBothGroupsFitAtTheirIdealWidths) {
  // status 300 + 10 + spacer 12 + 10 + buttons 400 = 732
  EXPECT_EQ(ControlsRowModel::wideIdealWidth(300, 400), 732);
  // The limit is inclusive: exactly 732 still fits on one line, and one pixel less does not.
  EXPECT_EQ(ControlsRowModel::arrangementFor(300, 400, 732), ControlsRowModel::Arrangement::wide);
  EXPECT_EQ(ControlsRowModel::arrangementFor(300, 400, 731), ControlsRowModel::Arrangement::narrow);
}

}  // namespace
}  // namespace quillory
