/*
 * Builds the four permission rows as plain data, free of widgets, from the permission flags and a
 * layout style. The wording sits in one constant table per permission, and a helper copies the
 * style's half of it into a row together with the granted state, the request to send and the pane
 * to open. No state is kept between calls, so a caller that wants fresh states calls again and
 * gets whole rows back.
 */
#include "ui/permissions/permission_rows.h"

namespace quillory::PermissionRows {

namespace {

// Holds pointers and views into string literals and header constants, which live for the whole
// program, so the tables can be constexpr. The strings are copied only when a row is made.
struct Texts {
  const char* title;
  std::string_view settingsTitle;
  const char* settingsDetail;
  const char* guideDetail;
};

// Each "permission" here is a check of what this desktop offers (see README.md), so the details
// say what each one needs on it.
constexpr Texts screenTexts{
    "Screen Recording",
    howToEnableTitle,
    "Required for the tavro's app audio. Needs an X11 display with the Composite extension "
    "(XWayland under Wayland).",
    "This reads audio from the one app you pick, through the sound server, and a tiny picture "
    "of its window from the X11 display, which is discarded after use. Without an X11 display "
    "with the Composite extension the meter stays at zero."};
constexpr Texts micTexts{
    "Microphone",
    soundSettingsTitle,
    "Your side of the call. Headphones mean the mic does not hear the tavro.",
    "This is your side of the conversation. Headphones keep the mic from also hearing the "
    "tavro. It needs an input device on the sound server."};
constexpr Texts speechTexts{
    "Speech Recognition",
    howToEnableTitle,
    "Your microphone audio and the tavro's audio stay on this computer: PocketSphinx "
    "recognizes both. Needs its US English model.",
    "Your microphone audio and the tavro's audio are both transcribed on this computer, with "
    "PocketSphinx's US English model. Nothing is sent to a server."};
constexpr Texts inputTexts{
    "Input Monitoring",
    howToEnableTitle,
    "Push-to-talk reads the key through XInput 2, which an X11 session provides (under Wayland, "
    "only while an X11 window has the focus). Request checks it again and shows what it needs. "
    "Until then, Me stays always-on.",
    "The push-to-talk key defaults to Right Super. Set it to the same key as your tavro app. "
    "The key is read through XInput 2, which an X11 session provides (under Wayland, only while "
    "an X11 window has the focus). Without it, Me stays always-on."};

// Both styles share the title, state, request, pane and settings title.
Row row(const Texts& texts, bool granted, Request request, PrivacyPane pane, Style style) {
  Row row;
  row.title = texts.title;
  row.granted = granted;
  row.request = request;
  row.pane = pane;
  row.settingsTitle = texts.settingsTitle;
  // Only the settings style fills the help texts: for the microphone they become "Request
  // Microphone" and "Sound Settings". In the guide both stay empty.
  if (style == Style::settings) {
    row.detail = texts.settingsDetail;
    row.requestHelp = std::string(requestTitle) + " " + texts.title;
    row.settingsHelp = row.settingsTitle;
  } else {
    row.detail = texts.guideDetail;
  }
  return row;
}

}  // namespace

// The order is part of the contract, since callers match rows by index. Screen recording counts as
// granted on either flag: screenGranted false with screenProven true still gives a granted row.
std::vector<Row> rows(const Flags& flags, Style style) {
  return {
      row(screenTexts, flags.screenGranted || flags.screenProven, Request::screenRecording,
          PrivacyPane::screenRecording, style),
      row(micTexts, flags.micGranted, Request::microphone, PrivacyPane::microphone, style),
      row(speechTexts, flags.speechGranted, Request::speechRecognition,
          PrivacyPane::speechRecognition, style),
      row(inputTexts, flags.inputMonitorGranted, Request::inputMonitoring,
          PrivacyPane::inputMonitoring, style),
  };
}

}  // namespace quillory::PermissionRows
