/*
 * Turns session values into what the controls row displays, and works out whether its two groups
 * fit on one line. It holds no widgets and depends only on its arguments.
 */
#include "ui/main_window/controls_row_model.h"

namespace quillory {

ControlsRowModel ControlsRowModel::of(const Inputs& in) {
  ControlsRowModel model;
  // Capturing is tested first, so reconnecting counts only during a capture.
  model.indicator = !in.isCapturing ? Indicator::idle
                    : in.reconnecting ? Indicator::reconnecting
                                      : Indicator::recording;
  model.indicatorLabel = in.isCapturing ? "Recording" : "Not recording";
  model.showsRetry = in.needsRetry && in.isCapturing;
  model.sessionButtonTitle = in.isCapturing ? "Stop" : "Start";
  // An empty id counts as no app.
  const bool noApp = !in.selectedBundleID || in.selectedBundleID->empty();
  // Being busy blocks both Start and Stop; a missing app blocks only Start.
  model.sessionButtonEnabled = !in.isBusy && (in.isCapturing || !noApp);
  model.microphoneIndex = in.pushToTalkEnabled ? 1 : 0;
  model.autoScrollChecked = in.autoScrollTranscript;
  return model;
}

double ControlsRowModel::wideIdealWidth(double statusIdealWidth, double buttonsIdealWidth) {
  // Groups of 200 and 400 need 200 + 10 + 12 + 10 + 400 = 632.
  return statusIdealWidth + wideSpacing + wideSpacerMinimum + wideSpacing + buttonsIdealWidth;
}

ControlsRowModel::Arrangement ControlsRowModel::arrangementFor(double statusIdealWidth,
                                                               double buttonsIdealWidth,
                                                               double availableWidth) {
  // An exact fit counts as wide.
  return wideIdealWidth(statusIdealWidth, buttonsIdealWidth) <= availableWidth
             ? Arrangement::wide
             : Arrangement::narrow;
}

}  // namespace quillory
