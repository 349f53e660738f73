#include "capture/audio/app_audio_capturer.h"
#include "capture/audio/mic_capturer.h"
#include "capture/speech/transcriber.h"
#include "session/main_hop.h"
#include "session/session_model.h"

namespace quillory {

namespace {

// Every callback but the two audio-buffer ones holds only the relay, never the model, so the
// components never keep the model alive.
void wireTranscriber(Transcriber& t, Speaker speaker, const std::shared_ptr<MainHop>& hop) {
  t.onPartial = [hop, speaker](const std::string& text, int64_t task) {
    hop->hopPartial(speaker, text, task);
  };
  t.onFinal = [hop, speaker](const std::string& text) { hop->hopFinal(speaker, text); };
  t.onRestart = [hop, speaker] { hop->hopRestart(speaker); };
  t.onUtteranceEnded = [hop, speaker](double age, bool force) {
    hop->hopUtteranceEnded(speaker, age, force);
  };
  t.onGaveUp = [hop, speaker](const std::string& reason) { hop->hopGaveUp(speaker, reason); };
  t.onActive = [hop, speaker](bool live) { hop->hopActive(speaker, live); };
  t.onDiagnostic = [hop](const std::string& line) { hop->hopDiagnostic(line); };
  t.onPoll = [hop](Date date) { hop->hopPoll(date); };
}

}  // namespace

void SessionModel::wireCallbacks() {
  const std::shared_ptr<MainHop>& hop = hop_;
  Transcriber& tavro = *services_.tavroSpeech;
  Transcriber& me = *services_.micSpeech;

  wireTranscriber(tavro, Speaker::tavro, hop);
  tavro.onClash = [hop] { hop->hopEvent([](SessionModel& model) { model.handleClash(); }); };
  tavro.onStarved = [hop](const std::string& reason) {
    hop->hopStringEvent(reason, [](SessionModel& model, const std::string& text) {
      model.handleTavroStalled(text);
    });
  };
  // The tavro's recognizer reports no idle, fast failure or engine stall: those are the
  // user's microphone side.
  tavro.onIdle = nullptr;
  tavro.onFastFailure = nullptr;
  tavro.onMicEngineStalled = nullptr;

  wireTranscriber(me, Speaker::me, hop);
  me.onClash = [hop] { hop->hopEvent([](SessionModel& model) { model.handleClash(); }); };
  // The transcriber has closed the user's task by the time it sends either report, but sends no
  // inactive state for it: left live, the task would count as open.
  me.onIdle = [hop](const std::string& reason) {
    hop->hopStringEvent(reason, [](SessionModel& model, const std::string& text) {
      model.updateLiveFlags(Speaker::me, false);
      model.handleMeIdle(text);
    });
  };
  me.onFastFailure = [hop](const std::string& reason) {
    hop->hopStringEvent(reason, [](SessionModel& model, const std::string& text) {
      model.updateLiveFlags(Speaker::me, false);
      model.handleMeFailure(text);
    });
  };
  me.onMicEngineStalled = [hop] {
    hop->hopEvent([](SessionModel& model) {
      model.restartMicInputTap("mic engine restart after 1.5s with no buffers");
    });
  };
  me.onStarved = nullptr;

  AppAudioCapturer& appAudio = services_.appAudio;
  appAudio.onBuffer = [transcriber = services_.tavroSpeech](const PCMBufferPtr& buffer) {
    if (buffer) transcriber->append(*buffer);
  };
  appAudio.onLevel = [hop](float level) {
    hop->hopLevel(level, [](SessionModel& model, float x) { model.handleTavroLevel(x); });
  };
  appAudio.onDiagnostic = [hop](const std::string& line) { hop->hopDiagnostic(line); };
  appAudio.onStopped = [hop](const PlatformError& error) { hop->hopStopped(error); };
  appAudio.onOutputDeviceChanged = [hop] {
    hop->hopEvent([](SessionModel& model) { model.handleOutputDeviceChanged(); });
  };

  MicCapturer& mic = services_.micCapture;
  mic.onBuffer = [transcriber = services_.micSpeech](const PCMBufferPtr& buffer) {
    if (buffer) transcriber->append(*buffer);
  };
  mic.onLevel = [hop](float level) {
    hop->hopLevel(level, [](SessionModel& model, float x) { model.handleMicLevel(x); });
  };
  mic.onDiagnostic = [hop](const std::string& line) { hop->hopDiagnostic(line); };
  mic.onConfigurationChange = [hop] {
    hop->hopEvent([](SessionModel& model) {
      model.restartMicInputTap("mic route changed. Restarting the input tap.");
    });
  };
}

void SessionModel::handleRestart(Speaker speaker) {
  // The recognizer reopened its task at its time limit: what it heard so far stays shown,
  // and the next task's words follow it on the same line.
  captions_.freezeLive(speaker);
  refreshLines();
}

void SessionModel::handleGaveUp(Speaker speaker, const std::string& reason) {
  if (speaker == Speaker::me) {
    state_.setMicCaptioningOff(true);
    arrangement_.micLive = false;
    state_.setBothRecognizers(false);
  }
  state_.setStatus(reason);
}

void SessionModel::handleTavroLevel(float level) {
  state_.setTavroLevel(level);
  sharedRecognizerTick();
}

void SessionModel::handleMicLevel(float level) {
  state_.setMicLevel(level);
  if (arrangement_.talkHeld && level >= arrangement_.meHoldPeak) arrangement_.meHoldPeak = level;
  sharedRecognizerTick();
}

}  // namespace quillory
