#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillory {

// What the controls row of the main window shows, from the session's values.
struct ControlsRowModel {
  // The session values the row reads.
  struct Inputs {
    bool isCapturing = false;
    bool reconnecting = false;
    bool needsRetry = false;
    bool isBusy = false;
    std::optional<std::string> selectedBundleID;
    bool pushToTalkEnabled = true;
    bool autoScrollTranscript = true;
  };

  enum class Indicator { recording, reconnecting, idle };
  enum class Arrangement { wide, narrow };

  // One line: status, a spacer of at least 12 and the buttons, 10 apart.
  static constexpr double wideSpacing = 10;
  static constexpr double wideSpacerMinimum = 12;
  static constexpr double narrowSpacing = 8;
  static constexpr double statusSpacing = 8;
  static constexpr double buttonSpacing = 10;
  static constexpr int statusLineLimit = 3;

  Indicator indicator = Indicator::idle;
  // "Recording" while capturing, else "Not recording".
  std::string indicatorLabel;
  // Retry is offered only while a session runs and its automatic restarts are used up: after
  // Stop there is no capture left to restart.
  bool showsRetry = false;
  // "Stop" while capturing, else "Start"; also its tooltip.
  std::string sessionButtonTitle;
  bool sessionButtonEnabled = false;
  // 0 "Always on", 1 "Push to talk".
  int microphoneIndex = 1;
  bool autoScrollChecked = true;

  static ControlsRowModel of(const Inputs& inputs);

  // The first arrangement whose ideal width fits, else the narrow one.
  static Arrangement arrangementFor(double statusIdealWidth, double buttonsIdealWidth,
                                    double availableWidth);
  static double wideIdealWidth(double statusIdealWidth, double buttonsIdealWidth);

  // The picker's options, in order, and the value each stands for (push-to-talk on or off).
  static constexpr std::string_view microphoneOptions[2] = {"Always on", "Push to talk"};
  static bool pushToTalkForOption(int index) { return index == 1; }

  bool operator==(const ControlsRowModel&) const = default;
};

// The warning under the controls row while Input Monitoring (the key monitor push-to-talk
// needs) is not available.
namespace InputMonitoringWarning {

inline constexpr std::string_view title = "Input Monitoring is off";
inline constexpr std::string_view explanation =
    "Push-to-talk reads the key through XInput 2, which an X11 session provides (under Wayland, "
    "only while an X11 window has the focus). Request checks again. Until then, Me stays "
    "always-on.";
inline constexpr std::string_view requestButton = "Request Input Monitoring";
inline constexpr std::string_view settingsButton = "How to Enable Input Monitoring";

}  // namespace InputMonitoringWarning

}  // namespace quillory
