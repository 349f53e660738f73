/*
 * Builds and tears down the session model, restores its stored settings, and supplies the logging,
 * clock and posting helpers. The constructor attaches the relay, restores the settings into the
 * state, wires the component callbacks, reads the running apps and permissions, logs what it
 * found, and connects the state's change signals last. Restored names therefore reach their
 * handlers through direct calls, not through signals. Continuations for later hold only a weak
 * reference to the model, which the destructor releases so that late work does nothing.
 */
#include "session/session_model.h"

#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/mic_capturer.h"
#include "capture/speech/transcriber.h"
#include "core/appearance/caption_color_store.h"
#include "core/caption/custom_vocabulary.h"
#include "core/control/push_to_talk_key_store.h"
#include "core/support/key_value_store.h"
#include "core/support/text.h"
#include "core/transcript/app_folder.h"
#include "identification/tavro_library.h"
#include "runtime/clock.h"
#include "runtime/scheduler.h"
#include "session/build_identity.h"
#include "session/main_hop.h"
#include "session/services/running_apps.h"
#include "session/session_settings.h"

namespace quillory {

// Members are initialized in the order the header declares them, so services_ is filled before the
// components that read from it. The diagnostics lambdas hold the clock's address, not the model.
// An empty application data path leaves the identification component without a library folder.
SessionModel::SessionModel(SessionServices services)
    : services_(std::move(services)),
      hop_(std::make_shared<MainHop>(services_.main)),
      pushToTalk_(services_.inputMonitoring, services_.main, PushToTalkKey::defaultKey()),
      writer_(AppFolder::url(services_.documents), services_.timeZone, /*monthly=*/true),
      diagnostics_(
          services_.logs, [clock = &services_.clock] { return clock->now(); },
          [clock = &services_.clock] { return clock->monotonicSeconds(); }, services_.timeZone),
      identification_(*this, services_.main, services_.clock, services_.imageCodec,
                      services_.windowFrames,
                      services_.applicationData.empty()
                          ? std::nullopt
                          : std::optional(TavroLibrary::folder(services_.applicationData))),
      alive_(std::make_shared<SessionModel*>(this)) {
  state_.setDiagnosticLogPath(diagnostics_.fileURL().string());
  hop_->setModel(this);
  // The user's recognizer: before either transcriber has a task.
  services_.micSpeech->setIsSecondEngine(true);
  services_.micSpeech->setReopensAfterFinal(false);
  restoreSettings();
  wireCallbacks();

  // The stored choice counts as off when absent and is resolved together with the build's beta
  // status. The state and both transcribers get the same result.
  const bool beta = BuildChannel::isBetaBuild(services_.build);
  const bool punctuation = BetaTestToggles::isAutoPunctuationOn(
      services_.settings.boolean(BetaTestToggles::autoPunctuationKey).value_or(false), beta);
  state_.setBetaAutoPunctuation(punctuation);
  services_.tavroSpeech->setAddsPunctuation(punctuation);
  services_.micSpeech->setAddsPunctuation(punctuation);

  refreshApps();
  refreshPermissions();
  // Comes after the permission reading, because the permissions line prints the flags held in the
  // state.
  logStartupLines();
  connectStateSignals();
}

SessionModel::~SessionModel() {
  // Deliveries still on their way and posted continuations find no model.
  hop_->setModel(nullptr);
  // The continuations made by later() hold a weak pointer to this object, so their lock fails from
  // here on.
  alive_.reset();
  if (restarts_.appWatch) restarts_.appWatch->cancel();
  if (arrangement_.talkRelease) arrangement_.talkRelease->cancel();
  if (arrangement_.meReopen) arrangement_.meReopen->cancel();
}

// Fills the state from storage, with a default for each absent value. The stored key replaces the
// default one that the push-to-talk monitor was constructed with.
void SessionModel::restoreSettings() {
  KeyValueStore& settings = services_.settings;
  state_.setSelectedBundleID(settings.string(SettingsKeys::tavroBundleID));
  state_.setPushToTalkEnabled(settings.boolean(SettingsKeys::pushToTalkEnabled).value_or(true));
  state_.setPushToTalkKey(PushToTalkKeyStore::load(settings));
  pushToTalk_.setBinding(state_.pushToTalkKey());
  arrangement_.savedSharedRecognizer =
      settings.boolean(SettingsKeys::alwaysOnSharedRecognizer).value_or(false);

  const auto speakers = CaptionColorStore::loadSpeakerColors(settings);
  state_.setTavroColor(speakers.tavro);
  state_.setUserColor(speakers.user);
  state_.setCaptionBackground(CaptionColorStore::loadBackground(settings));

  // With nothing stored, the state keeps the font size it was created with.
  if (settings.value(SettingsKeys::transcriptFontSize)) {
    // A stored value that is no number reads as the smallest size.
    state_.setTranscriptFontSize(
        SessionSettings::clampedFontSize(settings.number(SettingsKeys::transcriptFontSize)));
  }
  state_.setAutoScrollTranscript(
      settings.boolean(SettingsKeys::transcriptAutoScroll).value_or(true));
  state_.setMiniWindow(settings.boolean(SettingsKeys::miniWindow).value_or(false));
  storePersistedFlag(SettingsKeys::miniWindow, state_.miniWindow());
  state_.setKeepMiniOnTop(settings.boolean(SettingsKeys::keepMiniOnTop).value_or(false));
  storePersistedFlag(SettingsKeys::keepMiniOnTop, state_.keepMiniOnTop());

  // Once the setup guide is finished the tavro name is no longer kept across runs.
  if (didFinishSetupGuide()) {
    state_.setTavroName("");
  } else {
    state_.setTavroName(settings.string(SettingsKeys::tavroDisplayName).value_or(""));
  }
  // Called directly because the name signals are connected only at the end of the constructor, so
  // the assignment above does not trigger it. The user name below follows the same pattern.
  tavroNameDidChange();
  state_.setUserName(settings.string(SettingsKeys::userDisplayName).value_or(""));
  userNameDidChange();

  // The test is whether anything is stored, not whether the list has words. A stored empty list
  // goes through as empty, so a user who removed every word does not get the built-in ones back.
  if (settings.value(SettingsKeys::customWords)) {
    state_.setCustomWords(CustomVocabulary::merged(
        settings.stringList(SettingsKeys::customWords).value_or(std::vector<std::string>{}),
        {}));
  } else {
    state_.setCustomWords(CustomVocabulary::builtInWords());
  }
  // Before the profiles are loaded: the vocabulary holds no profile names until a session.
  updateVocabulary();
  loadProfiles();
}

void SessionModel::logStartupLines() {
  const bool beta = BuildChannel::isBetaBuild(services_.build);
  log(BuildIdentity::description(services_.build));
  log(environmentSummary());
  log("transcript directory " + AppFolder::url(services_.documents).string());
  log("push-to-talk key " + state_.pushToTalkKey().displayLabel() +
      ". The listen-only event tap is created when a session starts.");
  log("permissions screen=" + Text::flag(state_.screenGranted()) + " mic=" + Text::flag(state_.micGranted()) +
      " speech=" + Text::flag(state_.speechGranted()) +
      " inputMonitoring=" + Text::flag(state_.inputMonitorGranted()));
  log("addsPunctuation=" + Text::flag(state_.betaAutoPunctuation()) + " betaBuild=" + Text::flag(beta));
}

// Assignments the windows make run the model's own handling.
void SessionModel::connectStateSignals() {
  // The state serves as the connection's context object, so the connection ends with the state,
  // which is itself a member of the captured model.
  QObject::connect(&state_, &SessionState::tavroNameChanged, &state_,
                   [this] { tavroNameDidChange(); });
  QObject::connect(&state_, &SessionState::userNameChanged, &state_,
                   [this] { userNameDidChange(); });
}

// The environment lookup may be an empty function, which counts as no container. With neither
// value known the result is "sandbox container=none appstoreFlag=no bundle=unknown".
std::string SessionModel::environmentSummary() const {
  const auto container = services_.environment ? services_.environment("APP_SANDBOX_CONTAINER_ID")
                                               : std::nullopt;
  const auto bundle = services_.runningApps.ownBundleID();
  return "sandbox container=" + container.value_or("none") + " appstoreFlag=no bundle=" +
         bundle.value_or("unknown");
}

uint64_t SessionModel::sessionGeneration() const { return hop_->generation(); }

void SessionModel::log(const std::string& line) { diagnostics_.log(line); }

Date SessionModel::now() const { return services_.clock.now(); }

// The returned function captures the main scheduler and a weak pointer instead of the model, so a
// callback on another thread can hold and call it after the model is gone. The scheduler itself
// must still exist then.
std::function<void(std::function<void(SessionModel&)>)> SessionModel::later() {
  return [main = &services_.main, alive = std::weak_ptr<SessionModel*>(alive_)](
             std::function<void(SessionModel&)> work) {
    main->post([alive, work = std::move(work)] {
      // The check happens when the work runs, not when it is posted, so a model destroyed in
      // between is noticed. The first dereference gives the stored model pointer, the second the
      // model.
      if (auto model = alive.lock()) work(**model);
    });
  };
}

}  // namespace quillory
