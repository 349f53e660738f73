#include "capture/audio/mic_capture.h"

#include <charconv>

#include "capture/audio/stream_sample_spec.h"
#include "core/support/text.h"

namespace quillory {

namespace {

// The shortest text that reads back exactly, with at least one digit after the point.
std::string rateText(double rate) {
  char text[64];
  auto [end, status] = std::to_chars(text, text + sizeof text, rate);
  std::string result(text, status == std::errc() ? end : text);
  if (result.find_first_of(".e") == std::string::npos) result += ".0";
  return result;
}

}  // namespace

MicCapture::MicCapture(MicInputFactory makeInput, const Clock& clock, Scheduler& main)
    : makeInput_(std::move(makeInput)), main_(main), engine_(makeInput_()), levels_(clock) {}

MicCapture::~MicCapture() {
  if (engine_) {
    engine_->removeObserver();
    engine_->removeTap();
    engine_->stop();
  }
}

void MicCapture::tearDownInput() {
  if (!engine_) return;
  if (configObserved_) {
    engine_->removeObserver();
    configObserved_ = false;
  }
  if (tapped_) {
    engine_->removeTap();
    tapped_ = false;
  }
  engine_->stop();
}

void MicCapture::start() {
  if (updating_.exchange(true)) return;
  // Whatever fails from here on, nothing runs: the previous input is gone first, so isRunning
  // must not keep claiming it.
  StreamSampleSpec format;
  try {
    format = startInput();
  } catch (...) {
    isRunning_ = false;
    updating_ = false;
    throw;
  }
  // Notices are heard again before the input's state is read, so a loss is never missed: one
  // dropped while the input started shows in that state, and a later one comes as a notice.
  // Read the other way round, a loss in between would leave isRunning true over a dead input.
  updating_ = false;
  isRunning_ = engine_->isRunning();
  diagnostic(std::string("mic engine running=") + (isRunning_ ? "true" : "false") + " " +
             rateText(format.rate) + "Hz ch=" + std::to_string(format.channels));
}

StreamSampleSpec MicCapture::startInput() {
  tearDownInput();
  engine_ = makeInput_();
  resampler_.reset();
  loggedFirstBuffer_ = false;
  loggedConvertFailure_ = false;

  const StreamSampleSpec format = engine_->inputFormat();
  if (format.rate == 0 || format.channels == 0) {
    throw CaptureError("The microphone didn't report a usable audio format.");
  }
  engine_->installTap(tapBufferFrames, format, [this](const ServerAudio& audio) {
    handleTap(pcmBuffer(audio.spec, audio.data, audio.size));
  });
  tapped_ = true;
  // The notice comes on the input's own thread; a start from there would tear the input down
  // under itself. Dropped at once while a start or stop runs, else handled on the main thread.
  engine_->observeConfigurationChange([this, weak = std::weak_ptr<MicCapture*>(self_)] {
    if (updating_) return;
    main_.post([weak] {
      if (auto self = weak.lock()) (*self)->handleConfigurationChange();
    });
  });
  configObserved_ = true;
  engine_->start();
  return format;
}

void MicCapture::stop() {
  updating_ = true;
  tearDownInput();
  resampler_.reset();
  isRunning_ = false;
  updating_ = false;
}

void MicCapture::handleTap(const PCMBufferPtr& buffer) {
  if (!buffer) return;
  const auto& format = buffer->format();
  if (!loggedFirstBuffer_) {
    loggedFirstBuffer_ = true;
    diagnostic("mic first buffer " + rateText(format.sampleRate) + "Hz ch=" +
               std::to_string(format.channels) + " rms=" + Text::fixed(rmsLevel(*buffer), 4) +
               " frames=" + std::to_string(buffer->frameLength()));
  }
  const PCMBufferPtr converted = resampler_.convert(buffer);
  if (!converted) {
    if (!loggedConvertFailure_) {
      loggedConvertFailure_ = true;
      diagnostic("mic convert failed " + rateText(format.sampleRate) +
                 "Hz ch=" + std::to_string(format.channels));
    }
    return;
  }
  levels_.bufferHandedOn(*converted, onLevel);
  if (onBuffer) onBuffer(converted);
}

void MicCapture::handleConfigurationChange() {
  if (updating_) return;
  // The notice may be the input going away; isRunning says so from now on.
  if (isRunning_ && engine_ && !engine_->isRunning()) isRunning_ = false;
  diagnostic("AVAudioEngineConfigurationChange. Restarting the input tap.");
  if (onConfigurationChange) onConfigurationChange();
}

void MicCapture::diagnostic(const std::string& line) const {
  if (onDiagnostic) onDiagnostic(line);
}

}  // namespace quillory
