/*
 * Takes settings changes into the session state and the key-value store, and passes on those that
 * recognition depends on. Setters change the state first, and the saving helpers read from it, so
 * what is stored is what the state holds. Recording a push-to-talk key spans several turns: a
 * start raises the recording flag and puts off installing the key monitor, the monitor hands
 * events over until one yields a key, and that key ends the recording and becomes the binding.
 */
#include <algorithm>

#include "capture/speech/transcriber.h"
#include "core/appearance/caption_color_store.h"
#include "core/caption/custom_vocabulary.h"
#include "core/control/push_to_talk_key_store.h"
#include "core/support/key_value_store.h"
#include "core/support/text.h"
#include "runtime/scheduler.h"
#include "session/build_identity.h"
#include "session/session_model.h"
#include "session/session_settings.h"

namespace quillory {

void SessionModel::setPushToTalkEnabled(bool on) {
  state_.setPushToTalkEnabled(on);
  services_.settings.setValue(SettingsKeys::pushToTalkEnabled, on);
  log("push-to-talk " + (on ? state_.pushToTalkKey().displayLabel() : std::string("always on")));
  // Without a running capture the choice is only kept; a running session rearranges its
  // recognizers at once.
  if (state_.isCapturing()) arrangeRecognition();
}

void SessionModel::setPushToTalkKey(const PushToTalkKey& key) {
  state_.setPushToTalkKey(key);
  PushToTalkKeyStore::save(key, services_.settings);
  // A key held under the old binding ends with a key-up before the new one applies.
  pushToTalk_.setBinding(key);
  log("push-to-talk key " + key.displayLabel());
}

// Stopping comes first because it clears the recording flag and gives up an earlier monitor; after
// the flag is set it would undo this start. Two starts in quick succession queue two
// installations, and the second finds a monitor in place and returns.
void SessionModel::startKeyRecording() {
  stopKeyRecording();
  state_.setIsRecordingPushToTalkKey(true);
  later()([](SessionModel& model) { model.beginKeyRecording(); });
}

void SessionModel::beginKeyRecording() {
  // A stop that came while this waited keeps the monitor out.
  if (!state_.isRecordingPushToTalkKey() || keyMonitor_) return;
  keyMonitor_ = services_.localKeys.install(
      [alive = std::weak_ptr<SessionModel*>(alive_)](const PushToTalkEvent& event) {
        // The monitor holds only a weak reference, so an event that comes after the model's token
        // has expired is declined without touching the model.
        auto model = alive.lock();
        if (!model) return false;
        return (*model)->handleRecordedKey(event);
      });
}

bool SessionModel::handleRecordedKey(const PushToTalkEvent& event) {
  // An event that was on its way when recording ended goes to the windows as usual.
  if (!state_.isRecordingPushToTalkKey()) return false;
  if (const auto key = PushToTalkKey::capture(event)) {
    // Recording ends before the key is applied; an event that yields no key skips both calls and
    // leaves recording on.
    stopKeyRecording();
    setPushToTalkKey(*key);
  }
  // While recording every key press and modifier change is taken, also one that gives no key.
  return true;
}

void SessionModel::stopKeyRecording() {
  if (keyMonitor_) {
    // Released on a later turn: this may run inside the monitor's own handler.
    std::shared_ptr<LocalKeyMonitor::Installation> released(std::move(keyMonitor_));
    // The task body is empty on purpose: its capture keeps the monitor alive until the task itself
    // is destroyed. The move has already emptied keyMonitor_, so a new recording can install its
    // own.
    services_.main.post([released] {});
  }
  state_.setIsRecordingPushToTalkKey(false);
}

void SessionModel::setAutoPunctuation(bool requested) {
  const bool value = BetaTestToggles::isAutoPunctuationOn(
      requested, BuildChannel::isBetaBuild(services_.build));
  state_.setBetaAutoPunctuation(value);
  // Other builds leave the stored choice untouched, though the value still reaches the state and
  // both recognizers.
  if (BuildChannel::isBetaBuild(services_.build)) {
    services_.settings.setValue(BetaTestToggles::autoPunctuationKey, value);
  }
  services_.tavroSpeech->setAddsPunctuation(value);
  services_.micSpeech->setAddsPunctuation(value);
  log("addsPunctuation=" + Text::flag(value));
}

void SessionModel::setTranscriptFontSize(double size) {
  state_.setTranscriptFontSize(SessionSettings::clampedFontSize(size));
  // Reads the size back from the state so that the clamped value is stored, not the one asked for.
  services_.settings.setValue(SettingsKeys::transcriptFontSize, state_.transcriptFontSize());
}

void SessionModel::saveCaptionColors() {
  CaptionColorStore::save(state_.tavroColor(), state_.userColor(), state_.captionBackground(),
                          services_.settings);
}

void SessionModel::resetCaptionColors() {
  state_.setTavroColor(CaptionColor::defaultTavro());
  state_.setUserColor(CaptionColor::defaultUser());
  state_.setCaptionBackground(CaptionColor::defaultBackground());
  saveCaptionColors();
}

void SessionModel::addCustomWord() {
  const std::string word = CustomVocabulary::clean(state_.customWordDraft());
  // A draft that cleans to nothing returns here, with the draft and the stored list unchanged.
  if (word.empty()) return;
  std::vector<std::string> words = state_.customWords();
  words.push_back(word);
  // A word already there in another letter case is not added again.
  state_.setCustomWords(CustomVocabulary::merged(words, {}));
  state_.setCustomWordDraft("");
  saveCustomWords();
}

void SessionModel::removeCustomWord(const std::string& word) {
  std::vector<std::string> words = state_.customWords();
  // Letter case is ignored, so removing "anna" also takes out "Anna".
  std::erase_if(words, [&](const std::string& entry) { return Text::equalIgnoringCase(entry, word); });
  state_.setCustomWords(words);
  saveCustomWords();
}

// Reads the list from the state, so callers must set it there first.
void SessionModel::saveCustomWords() {
  services_.settings.setValue(SettingsKeys::customWords, state_.customWords());
  updateVocabulary();
}

void SessionModel::saveAppSelection() {
  const auto& selected = state_.selectedBundleID();
  if (!selected) {
    services_.settings.removeValue(SettingsKeys::tavroBundleID);
    // With no app chosen only the stored ID goes; the stored name stays.
    return;
  }
  services_.settings.setValue(SettingsKeys::tavroBundleID, *selected);
  const auto& apps = state_.apps();
  const auto app = std::find_if(apps.begin(), apps.end(),
                                [&](const RunningApp& a) { return a.bundleID == *selected; });
  // The name of an app that is not running is only the remembered one; keep what is stored.
  if (app != apps.end() && app->name.find("(not running)") == std::string::npos) {
    services_.settings.setValue(SettingsKeys::tavroAppName, app->name);
  }
}

void SessionModel::storePersistedFlag(std::string_view key, bool value) {
  services_.settings.setValue(key, value);
}

void SessionModel::setMiniWindowStored(bool on) {
  state_.setMiniWindow(on);
  storePersistedFlag(SettingsKeys::miniWindow, state_.miniWindow());
}

void SessionModel::setKeepMiniOnTopStored(bool on) {
  state_.setKeepMiniOnTop(on);
  storePersistedFlag(SettingsKeys::keepMiniOnTop, state_.keepMiniOnTop());
}

void SessionModel::setAutoScrollTranscriptStored(bool on) {
  state_.setAutoScrollTranscript(on);
  storePersistedFlag(SettingsKeys::transcriptAutoScroll, state_.autoScrollTranscript());
}

bool SessionModel::didFinishSetupGuide() const {
  // With no stored value the guide counts as unfinished.
  return services_.settings.boolean(SettingsKeys::didFinishSetupGuide).value_or(false);
}

void SessionModel::markSetupGuideFinished() {
  services_.settings.setValue(SettingsKeys::didFinishSetupGuide, true);
}

}  // namespace quillory
