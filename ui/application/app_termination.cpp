#include "ui/application/app_termination.h"

#include <utility>

namespace quillory {

AppTermination::AppTermination(Scheduler& main, std::function<void(const std::string&)> log,
                   std::function<void()> terminate)
    : main_(main), log_(std::move(log)), terminate_(std::move(terminate)) {}

AppTermination::~AppTermination() {
  if (stopTimeout_) stopTimeout_->cancel();
}

AppTermination::Reply AppTermination::shouldTerminate() {
  if (setupGuideWindowOpen_) return Reply::terminateNow;
  if (quitRequested_) return finishingCapture_ ? Reply::terminateLater : Reply::terminateNow;
  quitRequested_ = true;

  auto model = terminationModel_.lock();
  if (!model || !model->isCapturing()) return Reply::terminateNow;

  finishingCapture_ = true;
  std::weak_ptr<int> alive = alive_;
  stopTimeout_ = main_.after(stopTimeoutSeconds, [this, alive] {
    if (alive.lock()) stopFinished(true);
  });
  // The model is held until the stop ends, as the stop works on it.
  main_.post([this, alive, model] {
    if (!alive.lock()) return;
    model->stop([this, alive, model] {
      if (alive.lock()) stopFinished(false);
    });
  });
  return Reply::terminateLater;
}

void AppTermination::requestQuit() {
  if (shouldTerminate() == Reply::terminateNow) terminateNow();
}

void AppTermination::mainWindowClosing() {
  if (!quitRequested_) requestQuit();
}

void AppTermination::stopFinished(bool timedOut) {
  if (!finishingCapture_) return;  // the other of the stop and its timeout came first
  finishingCapture_ = false;
  if (stopTimeout_) stopTimeout_->cancel();
  stopTimeout_.reset();
  if (timedOut && log_) {
    log_("quit: the session did not stop within 5 s; finishing the transcript and quitting");
  }
  terminateNow();
}

void AppTermination::terminateNow() {
  if (terminated_) return;
  terminated_ = true;
  // What the application does as it terminates: a transcript still open gets its stop time.
  if (auto model = terminationModel_.lock()) model->finishOpenTranscript();
  if (terminate_) terminate_();
}

}  // namespace quillory
