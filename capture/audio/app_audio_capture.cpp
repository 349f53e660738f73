#include "capture/audio/app_audio_capture.h"

#include <algorithm>

#include "capture/audio/stream_sample_spec.h"
#include "core/support/text.h"

namespace quillory {

namespace {

constexpr double pictureInterval = 1.0;

std::vector<int32_t> rootProcesses(const std::vector<ShareableApplication>& apps) {
  std::vector<int32_t> roots;
  for (const auto& app : apps)
    roots.insert(roots.end(), app.processIDs.begin(), app.processIDs.end());
  return roots;
}

}  // namespace

AppAudioCapture::AppAudioCapture(CaptureContent& content, AppAudioService& audio,
                                 const Clock& clock, Scheduler& main)
    : content_(content), audio_(audio), clock_(clock), main_(main), levels_(clock) {}

AppAudioCapture::~AppAudioCapture() {
  videoQueue_.sync([this] {
    if (pictureTimer_) pictureTimer_->cancel();
    pictureTimer_.reset();
  });
  stop();
  std::lock_guard guard(streamMutex_);
  ended_.clear();
}

void AppAudioCapture::start(const std::string& bundleID) {
  {
    std::lock_guard guard(streamMutex_);
    ended_.clear();
  }
  const ShareableContent content = shareableContent(content_);
  const auto apps = matchingApps(bundleID, content);
  if (apps.empty()) {
    throw CaptureError("That app isn't available to capture. Refresh the list and try again.");
  }
  const auto display = pickDisplay(bundleID, content);
  if (!display) throw CaptureError("No display is available for audio capture.");
  {
    std::lock_guard guard(streamMutex_);
    captureBundleID_ = bundleID;
    captureDisplayID_ = display->displayID;
  }

  // The processes are asked for again at every new sink input: apps play from children they
  // start later.
  AppAudioTarget target;
  target.ownsProcess = [this, roots = rootProcesses(apps)](int pid) {
    const auto family = content_.processFamily(roots);
    return std::find(family.begin(), family.end(), pid) != family.end();
  };
  target.isRunning = [this, bundleID] {
    return !matchingApps(bundleID, content_.currentContentWithoutFamilies()).empty();
  };
  AppAudioHandlers handlers;
  handlers.onAudio = [this](const ServerAudio& audio) {
    audioQueue_.async(
        [this, pcm = pcmBuffer(audio.spec, audio.data, audio.size)] { handleAudio(pcm); });
  };
  handlers.onEnded = [this](const PlatformError& error) { handleStop(error); };
  auto stream = audio_.makeStream(std::move(target), std::move(handlers));

  // A start over a running stream replaces it. Its end is no unexpected stop, and it is
  // released outside the lock, which its own stop notification may need meanwhile.
  stopState_ = false;
  std::unique_ptr<AppAudioStream> previous;
  {
    std::lock_guard guard(streamMutex_);
    previous = std::move(stream_);
  }
  if (previous) {
    previous->stop();
    previous.reset();
  }

  // A stream that ended by itself was never stopped, so the last stream's converter state and
  // format line would carry over: every start begins afresh.
  audioQueue_.sync([this] {
    resampler_.reset();
    loggedFormat_ = false;
  });

  AppAudioStream* starting = stream.get();
  {
    std::lock_guard guard(streamMutex_);
    stream_ = std::move(stream);
    ++streamGeneration_;
    stopState_ = true;
  }
  try {
    starting->start();
  } catch (...) {
    stopState_ = false;
    std::unique_ptr<AppAudioStream> failed;
    {
      std::lock_guard guard(streamMutex_);
      if (stream_.get() == starting) failed = std::move(stream_);
    }
    throw;
  }
}

void AppAudioCapture::stop() {
  stopState_ = false;
  std::unique_ptr<AppAudioStream> stream;
  {
    std::lock_guard guard(streamMutex_);
    ended_.clear();
    if (!stream_) return;
    stream = std::move(stream_);
    captureBundleID_.reset();
    captureDisplayID_.reset();
  }
  stream->stop();
  stream.reset();
  // After the audio already posted has run.
  audioQueue_.sync([this] {
    resampler_.reset();
    loggedFormat_ = false;
  });
}

void AppAudioCapture::handleStop(const PlatformError& error) {
  if (!stopState_.exchange(false)) return;
  {
    std::lock_guard guard(streamMutex_);
    if (stream_) ended_.push_back(std::move(stream_));
  }
  if (onStopped) onStopped(error);
}

void AppAudioCapture::handleAudio(const PCMBufferPtr& pcm) {
  if (!pcm) {
    noteFailure("CMSampleBuffer to PCM failed");
    return;
  }
  const PCMBufferPtr converted = resampler_.convert(pcm);
  if (!converted) {
    noteFailure("convert failed from " + formatDescription(pcm->format()));
    return;
  }
  const PCMBufferPtr copy = clonePCMBuffer(*converted);
  if (!copy) {
    noteFailure("clone failed");
    return;
  }
  ++buffers_;
  if (!loggedFormat_) {
    loggedFormat_ = true;
    diagnostic("SCStream " + formatDescription(pcm->format()) + " -> " +
               formatDescription(copy->format()) + " rms=" + Text::fixed(rmsLevel(*copy), 4));
  }
  levels_.bufferHandedOn(*copy, onLevel);
  if (onBuffer) onBuffer(copy);
}

void AppAudioCapture::noteFailure(const std::string& message) {
  ++conversionFailures_;
  if (conversionFailures_ == 1 || conversionFailures_ == 30) {
    diagnostic(message + " (failures=" + std::to_string(conversionFailures_) +
               ", buffers=" + std::to_string(buffers_) + ")");
  }
}

void AppAudioCapture::watchOutputDevice() {
  if (outputWatchInstalled_) return;
  try {
    // The listener is never removed and may outlive this capture: it touches nothing of it.
    audio_.watchOutputDevice([&main = main_, weak = std::weak_ptr<AppAudioCapture*>(self_)] {
      main.post([weak] {
        auto self = weak.lock();
        if (self && (*self)->onOutputDeviceChanged) (*self)->onOutputDeviceChanged();
      });
    });
    outputWatchInstalled_ = true;
  } catch (const PlatformError& error) {
    diagnostic("output-device listener failed osstatus=" + std::to_string(error.code()));
  }
}

std::optional<StreamFrame> AppAudioCapture::latestFrame(double maxAge) const {
  std::lock_guard guard(frameMutex_);
  const double now = clock_.monotonicSeconds();
  // The first ask starts the pictures; the capture itself is not const to its own queue.
  if (pictureDemand_.ask(now)) videoQueue_.async([capture = *self_] { capture->startPictures(); });
  const double age = now - latestFrameAt_;
  if (!latestFrameImage_ || age > maxAge) return std::nullopt;
  return StreamFrame{*latestFrameImage_, age};
}

// Video queue: one picture now, then once a second while they are asked for. While none were
// taken the display was not followed, so the first picture checks it before it is taken.
void AppAudioCapture::startPictures() {
  if (pictureTimer_) pictureTimer_->cancel();
  followDisplay(true);
  takePicture();
  pictureTimer_ = videoQueue_.repeating(pictureInterval, [this] { pictureDue(); });
}

void AppAudioCapture::pictureDue() {
  bool wanted = false;
  {
    std::lock_guard guard(frameMutex_);
    wanted = pictureDemand_.keepTaking(clock_.monotonicSeconds());
  }
  if (wanted) return takePicture();
  if (pictureTimer_) pictureTimer_->cancel();
  pictureTimer_.reset();
}

void AppAudioCapture::takePicture() {
  std::optional<uint32_t> display;
  {
    std::lock_guard guard(streamMutex_);
    if (!stream_) return;
    display = captureDisplayID_;
  }
  if (!display) return;
  std::optional<BitmapImage> picture;
  try {
    picture = content_.displayPicture(*display, pictureWidth, pictureHeight);
  } catch (const std::exception&) {
    return;  // a bad picture is dropped; the last one ages out
  }
  if (!picture || picture->isEmpty()) return;
  {
    std::lock_guard guard(frameMutex_);
    latestFrameImage_ = std::move(*picture);
    latestFrameAt_ = clock_.monotonicSeconds();
  }
  followDisplay();
}

// The picture shows the display of the app's main window; on a move it follows within about
// a second. The audio does not depend on the display here. `now` checks on the calling thread.
void AppAudioCapture::followDisplay(bool now) {
  std::string bundleID;
  std::optional<uint32_t> rememberedDisplay;
  uint64_t generation = 0;
  {
    std::lock_guard guard(streamMutex_);
    if (displayFollowInFlight_ || !captureBundleID_ || !stream_) return;
    displayFollowInFlight_ = true;
    bundleID = *captureBundleID_;
    rememberedDisplay = captureDisplayID_;
    generation = streamGeneration_;
  }
  auto check = [this, bundleID, rememberedDisplay, generation] {
    std::optional<std::string> line;
    try {
      const ShareableContent content = shareableContent(content_);
      const auto display = pickDisplay(bundleID, content);
      if (display && !(rememberedDisplay && *rememberedDisplay == display->displayID) &&
          !matchingApps(bundleID, content).empty()) {
        std::lock_guard guard(streamMutex_);
        if (stream_ && streamGeneration_ == generation) {
          captureDisplayID_ = display->displayID;
          line = "capture display " + std::to_string(display->displayID);
        }
      }
    } catch (const std::exception&) {
      // The check ends without a line; the next picture tries again.
    }
    {
      std::lock_guard guard(streamMutex_);
      displayFollowInFlight_ = false;
    }
    if (line) diagnostic(*line);
  };
  if (now) return check();
  displayQueue_.async(std::move(check));
}

void AppAudioCapture::diagnostic(const std::string& line) const {
  if (onDiagnostic) onDiagnostic(line);
}

std::string captureStopReason(const PlatformError& error) {
  if (error.code() == -3817) return "Screen sharing stopped (error -3817)";
  return "Capture stopped (" + error.domain() + " " + std::to_string(error.code()) + ")";
}

}  // namespace quillory
