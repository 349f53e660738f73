/*
 * Works out what the form shows from a snapshot of its state, without touching a widget.
 * BugReportFormView::of() gives the button, message and drop-zone values that the window's
 * refresh() copies into its controls. machineRows() gives the machine box its rows, whose order
 * the window relies on when it refills them by position.
 */
#include "report/window/bug_report_form_view.h"

#include "report/screenshot_check.h"

namespace quillory {

BugReportFormView BugReportFormView::of(const BugReportFormState& state) {
  BugReportFormView view;
  const bool canSend = BugReport::isValid(state.summary, state.whatHappened);
  view.sendTitle = std::string(state.sent ? sentCloseTitleText : sendTitleText);
  // After a successful send the button closes the window, so it works then even if the fields no
  // longer validate.
  view.sendEnabled = !state.sending && (state.sent || canSend);
  const auto message = state.sent
                           ? std::nullopt
                           : BugReport::validationMessage(state.summary, state.whatHappened);
  // A missing required field hides the status: clearing the summary after a failed upload replaces
  // the outcome text until it is filled again.
  view.besideText = message ? *message : state.status;
  view.attachEnabled = state.shotCount < ScreenshotCheck::maxCount && !state.sent;
  view.removeEnabled = !state.sent;
  view.dropZoneText = std::string(state.dropTargeted ? dropZoneTargetedText : dropZoneIdleText);
  return view;
}

std::vector<std::pair<std::string, std::string>> machineRows(const BugReportMachine& machine) {
  auto granted = [](bool on) { return std::string(on ? "Granted" : "Not granted"); };
  // The box names the system and the computer in general words; the report text keeps the
  // field names the report service reads.
  return {
      {"App", machine.version + " (" + machine.build + ")"},
      {"OS", machine.macOS},
      {"Computer", machine.model},
      {"Chip", machine.chip},
      {"Input", machine.inputDevice},
      {"Microphone", granted(machine.microphone)},
      {"Speech Recognition", granted(machine.speechRecognition)},
      {"Screen Recording", granted(machine.screenRecording)},
      {"Input Monitoring", granted(machine.inputMonitoring)},
  };
}

}  // namespace quillory
