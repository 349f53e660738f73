/*
 * Keeps the list of apps offered for captioning and the permission flags in the state up to date,
 * and carries out the user's permission requests. Each request is followed by a fresh reading of
 * all the flags, so the state reflects the platform's answer and not an assumed one. Microphone
 * and speech requests share one path that may finish later on the main thread, while the screen
 * and input monitoring requests read the flags again at once.
 */
#include <algorithm>
#include <thread>
#include <unordered_set>

#include "capture/push_to_talk/input_monitoring.h"
#include "capture/push_to_talk/push_to_talk_monitor.h"
#include "core/support/key_value_store.h"
#include "core/support/text.h"
#include "session/services/permissions.h"
#include "session/services/running_apps.h"
#include "session/services/settings_opener.h"
#include "session/session_model.h"
#include "session/session_settings.h"

namespace quillory {

namespace {

constexpr std::string_view notRunningSuffix = " (not running)";

// Removes the marker wherever it occurs and searches from the start after each removal, so "Notes
// (not running) (not running)" becomes "Notes".
std::string withoutNotRunning(std::string name) {
  for (auto at = name.find(notRunningSuffix); at != std::string::npos;
       at = name.find(notRunningSuffix)) {
    name.erase(at, notRunningSuffix.size());
  }
  return name;
}

// Either check is enough. The preflight is consulted only when the first one does not report a
// grant.
bool inputMonitoringGranted(InputMonitoring& access) {
  return access.checkListenAccess() == InputMonitoring::Access::granted ||
         access.preflightListenEventAccess();
}

}  // namespace

// Rebuilds the whole list from the platform's answer: filter, drop duplicates, sort, then put a
// chosen app that is missing from it at the front.
void SessionModel::refreshApps() {
  const auto own = services_.runningApps.ownBundleID();
  std::vector<RunningApp> apps;
  std::unordered_set<std::string> seen;
  for (const auto& app : services_.runningApps.runningApplications()) {
    if (app.activationPolicy == RunningApplication::ActivationPolicy::prohibited) continue;
    // An app without an identifier cannot be selected later, so it is left out. When this
    // application has no identifier of its own, the comparison matches none of the remaining apps.
    if (!app.bundleID || app.bundleID == own) continue;
    // Several instances of one application are one entry, the first listed.
    if (!seen.insert(*app.bundleID).second) continue;
    apps.push_back({*app.bundleID, app.localizedName.value_or(*app.bundleID)});
  }
  // Names that compare equal when case is ignored keep the platform's order.
  std::stable_sort(apps.begin(), apps.end(), [](const RunningApp& a, const RunningApp& b) {
    return Text::compareLocalizedIgnoringCase(a.name, b.name) < 0;
  });
  // The chosen app stays offered while it is not running, under the name it was chosen with.
  if (const auto& selected = state_.selectedBundleID(); selected && !seen.contains(*selected)) {
    // Inserted after the sort so that it stays first. A stored name "Notes" is shown as "Notes
    // (not running)"; without a stored name the identifier takes its place.
    const std::string name =
        services_.settings.string(SettingsKeys::tavroAppName).value_or(*selected);
    apps.insert(apps.begin(), RunningApp{*selected, name + std::string(notRunningSuffix)});
  }
  state_.setApps(apps);
}

// Looks the chosen identifier up in the shown list and strips the marker, so status texts read
// "Notes" even while the list says "Notes (not running)". The stored name and then a general
// phrase are the fallbacks.
std::string SessionModel::chosenAppDisplayName() const {
  if (const auto& selected = state_.selectedBundleID()) {
    for (const auto& app : state_.apps()) {
      if (app.bundleID == *selected) return withoutNotRunning(app.name);
    }
  }
  return services_.settings.string(SettingsKeys::tavroAppName).value_or("The tavro app");
}

// Undecided and denied both come out as not granted. The tick goes up at every reading, even when
// no flag changed.
void SessionModel::refreshPermissions() {
  Permissions& permissions = services_.permissions;
  state_.setScreenGranted(permissions.screenCaptureAllowed());
  state_.setMicGranted(permissions.microphone() == Permissions::Status::authorized);
  state_.setSpeechGranted(permissions.speechRecognition() == Permissions::Status::authorized);
  state_.setInputMonitorGranted(inputMonitoringGranted(services_.inputMonitoring));
  state_.setPermissionTick(state_.permissionTick() + 1);
}

// The request reports no answer, so a grant given after this reading shows only at the next
// refresh.
void SessionModel::requestScreenRecording() {
  services_.permissions.requestScreenCapture();
  refreshPermissions();
}

void SessionModel::requestMicrophone(Done done) {
  requestPermission(
      services_.permissions.microphone(),
      [this](std::function<void()> answered) {
        services_.permissions.requestMicrophone(std::move(answered));
      },
      std::move(done));
}

void SessionModel::requestSpeech(Done done) {
  requestPermission(
      services_.permissions.speechRecognition(),
      [this](std::function<void()> answered) {
        services_.permissions.requestSpeechRecognition(std::move(answered));
      },
      std::move(done));
}

// An undecided permission is asked for; either way the flags are read again (on the main
// thread, once the user answered) before `done`.
void SessionModel::requestPermission(Permissions::Status status,
                                     const std::function<void(std::function<void()>)>& ask,
                                     Done done) {
  // The flags are refreshed first so that done sees the new values. It takes the model as a
  // parameter because the later path supplies it only if the model still exists; otherwise done is
  // not called.
  auto finish = [done = std::move(done)](SessionModel& model) {
    model.refreshPermissions();
    if (done) done();
  };
  // A permission already decided finishes before this call returns, so done can run synchronously.
  if (status != Permissions::Status::notDetermined) {
    finish(*this);
    return;
  }
  // The answer may arrive on a platform thread, where resume does nothing but post the work to the
  // main one.
  ask([resume = later(), finish = std::move(finish)] { resume(finish); });
}

void SessionModel::requestInputMonitoringOnFirstLaunch() {
  InputMonitoring& access = services_.inputMonitoring;
  // Leaving here does not set the stored mark, so a run with push-to-talk off does not use up the
  // one request.
  if (!state_.pushToTalkEnabled() || access.checkListenAccess() != InputMonitoring::Access::unknown ||
      access.preflightListenEventAccess()) {
    return;
  }
  // Once per account, whether or not the user ever answered.
  if (services_.settings.boolean(SettingsKeys::didRequestListenEvent).value_or(false)) return;
  // Marked before asking, so the request counts as made whatever its outcome.
  services_.settings.setValue(SettingsKeys::didRequestListenEvent, true);
  const std::string outcome =
      requestInputMonitoringAccess(access, pushToTalkThreadName(std::this_thread::get_id()));
  refreshPermissions();
  log("first-launch input monitoring " + outcome +
      " listenGranted=" + Text::flag(state_.inputMonitorGranted()));
}

// Opens the settings page whatever the request returned. The flags are read before logging so that
// the line shows the state after the request.
void SessionModel::openInputMonitoringSettings() {
  const std::string outcome = requestInputMonitoringAccess(
      services_.inputMonitoring, pushToTalkThreadName(std::this_thread::get_id()));
  refreshPermissions();
  log("input monitoring request " + outcome +
      " listenGranted=" + Text::flag(state_.inputMonitorGranted()));
  services_.settingsOpener.open(PrivacyPane::inputMonitoring);
}

void SessionModel::openPrivacySettings(PrivacyPane pane) { services_.settingsOpener.open(pane); }

}  // namespace quillory
