// The detection loop, one tick and the frame grab with its capture task.
#include <algorithm>

#include "core/support/text.h"
#include "identification/tavro_identification.h"
#include "identification/window_frame_capture.h"
#include "runtime/clock.h"

namespace quillory {

struct TavroIdentification::DetectLoop {
  bool cancelled = false;
  CancelHandle timer;
};

void TavroIdentification::after(double seconds, std::function<void()> work) {
  main_.after(seconds, [alive = std::weak_ptr<TavroIdentification*>(alive_),
                        work = std::move(work)] {
    if (alive.lock()) work();
  });
}

void TavroIdentification::beginSession() {
  adoptedDetectedName_ = false;
  agreementStarted_.reset();
  unknownSince_.reset();
  unknownLeader_.reset();
  setTavroUnknown(false);
}

void TavroIdentification::prepareDetection() {
  // A capture still under way belongs to the last session: its picture is dropped.
  dropAwaitedFrame();
  retriedEmptyPrints_ = false;
  if (tavroChoice_ == "auto") {
    detector_.reset();
    ActiveTavroProfile active = active_;
    active.id.reset();
    active.name.reset();
    active.color.reset();
    setActive(active);
  } else if (const auto chosen = Uuid::fromText(tavroChoice_)) {
    detector_.force(*chosen);
  }
  loadProfiles();
  prints_.clearPreviousFrame();
  const std::string typed = host_.manualTavroName();
  for (const TavroProfile& profile : profiles_) {
    if (Text::equalIgnoringCase(profile.name, typed)) {
      host_.forgetManualTavroName();
      break;
    }
  }
  size_t snapshots = 0;
  for (const TavroProfile& profile : profiles_) snapshots += profile.snapshots.size();
  host_.log("tavro profiles=" + std::to_string(profiles_.size()) +
            " snapshots=" + std::to_string(snapshots) +
            " prints=" + std::to_string(prints_.loadedCount()));
}

void TavroIdentification::startDetectWatch() {
  cancelLoop();
  loop_ = std::make_shared<DetectLoop>();
  schedulePass(loop_, 0);
}

void TavroIdentification::stopDetection() {
  cancelLoop();
  dropAwaitedFrame();
}

void TavroIdentification::dropAwaitedFrame() {
  abandonCapture();
  frames_.reset();
}

void TavroIdentification::cancelLoop() {
  if (!loop_) return;
  loop_->cancelled = true;
  if (loop_->timer) loop_->timer->cancel();
  loop_.reset();
}

void TavroIdentification::schedulePass(const std::shared_ptr<DetectLoop>& loop, double seconds) {
  loop->timer = main_.after(seconds, [alive = std::weak_ptr<TavroIdentification*>(alive_), loop] {
    if (const auto self = alive.lock()) (*self)->runDetectPass(loop);
  });
}

// One pass: a tick, then a sleep of what is left of the tick period, so ticks start 0.5 s apart
// and a tick that took longer is followed at once.
void TavroIdentification::runDetectPass(const std::shared_ptr<DetectLoop>& loop) {
  if (loop->cancelled) return;
  const double startedAt = clock_.monotonicSeconds();
  detectTick([this, loop, startedAt] {
    if (loop->cancelled) return;
    const double rest = TavroDetector::tickInterval - (clock_.monotonicSeconds() - startedAt);
    schedulePass(loop, std::max(rest, 0.0));
  });
}

bool TavroIdentification::mayDetect() const {
  return host_.isCapturing() && !host_.isStopping() && tavroChoice_ == "auto" &&
         !profiles_.empty();
}

void TavroIdentification::detectTick(std::function<void()> done) {
  if (!mayDetect()) return done();
  const int64_t generation = frames_.generation();
  grabDetectionFrame(generation, [this, generation, done = std::move(done)](FrameDelivery delivery) {
    // The wait may have spanned a profile picked in the menu, a Stop or the next session's
    // start: a picture judged now would undo what happened meanwhile.
    if (mayDetect() && frames_.generation() == generation) judge(delivery);
    done();
  });
}

void TavroIdentification::judge(const FrameDelivery& delivery) {
  const auto* delivered = std::get_if<FrameDeliveries::Frame>(&delivery);
  if (!delivered) {
    DetectionTick tick;
    tick.current = detector_.active();
    const bool running = std::holds_alternative<FrameDeliveries::Running>(delivery);
    logDetectTick(running ? "pending" : "none", 0, 0, std::nullopt, std::nullopt, tick);
    return;
  }
  const TavroWindowFrame& frame = delivered->frame;
  const std::string size = std::to_string(frame.width) + "x" + std::to_string(frame.height);
  // Stream pictures never reach the detector; nor do covered windows, which also keep the
  // previous picture's print.
  if (!SnapshotFrameSource::isWindowSnapshot(frame.windowID)) {
    host_.log("detect tick window=" + frame.windowID + " size=" + size + " skipped");
    return;
  }
  if (frame.isObscured) {
    host_.log("detect tick window=" + frame.windowID + " size=" + size + " skipped obscured");
    return;
  }

  const std::optional<FeaturePrint> previous = prints_.previousFrame();
  SnapshotPrints::Scores scores = prints_.scores(frame.image, profiles_);
  if (!scores.distances.empty()) {
    retriedEmptyPrints_ = false;
  } else if (!retriedEmptyPrints_) {
    // Once per run of empty results: the prints may be out of date.
    retriedEmptyPrints_ = true;
    loadProfiles();
    // Scored again, the picture is compared with the one before it, not with itself.
    prints_.restorePreviousFrame(previous);
    scores = prints_.scores(frame.image, profiles_);
    host_.log("rebuilt tavro prints profiles=" + std::to_string(profiles_.size()) +
              " loaded=" + std::to_string(prints_.loadedCount()));
  }

  const DetectionTick tick = detector_.step(scores.distances, scores.frameDelta);
  logDetectTick(frame.windowID, frame.width, frame.height, frame.age, scores.frameDelta, tick);
  applyDetectionTiming(tick);
  if (const auto update = watch_.observe(tick, now(), scores.frameDelta, true)) {
    showSnapshotSuggestion(*update, frame.image);
  }
}

void TavroIdentification::grabDetectionFrame(int64_t generation,
                                             std::function<void(FrameDelivery)> done) {
  const auto begin = frames_.beginIfIdle();
  // Busy: a capture is under way, or its picture waits from an earlier tick and is taken below.
  if (!begin.busy) fetchDetectionFrame(host_.selectedBundleID(), begin.generation);
  waitForFrame(clock_.monotonicSeconds(), generation, std::move(done));
}

void TavroIdentification::waitForFrame(double startedAt, int64_t generation,
                                       std::function<void(FrameDelivery)> done) {
  // A reset meanwhile (Stop, the next session's start): what the store holds now is not this
  // tick's to take.
  if (frames_.generation() != generation) return done(FrameDeliveries::Empty{});
  if (grabWait > clock_.monotonicSeconds() - startedAt) {
    auto poll = frames_.poll();
    if (auto* ready = std::get_if<FramePolls::Frame<TavroWindowFrame>>(&poll)) {
      return done(FrameDeliveries::Frame{std::move(ready->frame)});
    }
    // A capture that found nothing leaves the store idle: the wait runs out its time.
    after(grabPoll, [this, startedAt, generation, done = std::move(done)]() mutable {
      waitForFrame(startedAt, generation, std::move(done));
    });
    return;
  }
  done(afterWait());
}

FrameDelivery TavroIdentification::afterWait() {
  auto poll = frames_.poll();
  if (auto* ready = std::get_if<FramePolls::Frame<TavroWindowFrame>>(&poll)) {
    return FrameDeliveries::Frame{std::move(ready->frame)};
  }
  if (auto stream = streamFrame()) return FrameDeliveries::Frame{std::move(*stream)};
  using Running = DetectionFrames<TavroWindowFrame>::Running;
  if (std::holds_alternative<Running>(frames_.state())) return FrameDeliveries::Running{};
  return FrameDeliveries::Empty{};
}

std::optional<TavroWindowFrame> TavroIdentification::streamFrame() const {
  const auto picture = host_.latestStreamFrame(streamFrameMaxAge);
  if (!picture) return std::nullopt;
  return SnapshotFrameSource::streamFrame(*picture);
}

void TavroIdentification::fetchDetectionFrame(std::optional<std::string> bundleID,
                                              int64_t generation) {
  const uint64_t number = ++captures_;
  // A capture that never answers would keep the store running, and every later tick would
  // find it busy: past the deadline it is given up and its late answer dropped.
  CancelHandle deadline = main_.after(
      captureDeadline, [alive = std::weak_ptr<TavroIdentification*>(alive_), number] {
        const auto self = alive.lock();
        if (!self) return;
        TavroIdentification& identification = **self;
        if (!identification.capture_ || identification.capture_->number != number) return;
        const int64_t of = identification.capture_->generation;
        identification.capture_.reset();
        identification.host_.log("detect capture timed out");
        identification.frames_.deliver(std::nullopt, of);
      });
  capture_ = Capture{number, generation, std::move(deadline)};
  windows_.captureWindowFrame(
      std::move(bundleID),
      [alive = std::weak_ptr<TavroIdentification*>(alive_), number](
          std::optional<TavroWindowFrame> frame) {
        if (const auto self = alive.lock()) (*self)->finishCapture(number, std::move(frame));
      });
}

void TavroIdentification::finishCapture(uint64_t number, std::optional<TavroWindowFrame> frame) {
  // Given up, or begun before the last reset.
  if (!capture_ || capture_->number != number) return;
  const int64_t generation = capture_->generation;
  if (capture_->deadline) capture_->deadline->cancel();
  capture_.reset();
  if (!frame) frame = streamFrame();
  frames_.deliver(std::move(frame), generation);
}

void TavroIdentification::abandonCapture() {
  if (capture_ && capture_->deadline) capture_->deadline->cancel();
  capture_.reset();
}

}  // namespace quillory
