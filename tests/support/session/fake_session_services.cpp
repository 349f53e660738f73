/*
 * Plays the system's part towards the session: permission answers, the list of running
 * applications and key presses, all driven by the test. A permission request is noted first, then
 * its answer passes through give, which runs it or keeps it for answer().
 */
#include "tests/support/session/fake_session_services.h"

namespace quillory::testing {

void FakePermissions::requestMicrophone(std::function<void()> answered) {
  requests.push_back("microphone");
  give([this, answered = std::move(answered)] {
    // The status changes only when the answer is given, so while it is held microphone() reports
    // the old one, and the test can still change micAnswer.
    mic = micAnswer;
    answered();
  });
}

void FakePermissions::requestSpeechRecognition(std::function<void()> answered) {
  requests.push_back("speech");
  give([this, answered = std::move(answered)] {
    speech = speechAnswer;
    answered();
  });
}

void FakePermissions::give(std::function<void()> answer) {
  if (holdAnswers) {
    held_.push_back(std::move(answer));
  } else {
    answer();
  }
}

void FakePermissions::answer() {
  // Taken out first, since an answer may lead to a new request that is held as well; that one
  // waits for the next answer().
  auto held = std::move(held_);
  held_.clear();
  for (auto& give : held) give();
}

bool FakeRunningApps::isRunning(const std::string& bundleID) {
  if (alsoRunning.contains(bundleID)) return true;
  for (const auto& app : apps) {
    if (app.bundleID == bundleID) return true;
  }
  return false;
}

void FakeRunningApps::add(std::string bundleID, std::string name) {
  apps.push_back({std::move(bundleID), std::move(name),
                  RunningApplication::ActivationPolicy::regular});
}

// One live installation. It counts itself in its owner by reference, so the monitor must outlive
// it.
class FakeLocalKeyMonitor::Watch final : public Installation {
 public:
  explicit Watch(FakeLocalKeyMonitor& owner) : owner_(owner) { ++owner_.installed; }
  ~Watch() override {
    --owner_.installed;
    if (owner_.installed == 0) owner_.handler_ = nullptr;
  }

 private:
  FakeLocalKeyMonitor& owner_;
};

std::unique_ptr<LocalKeyMonitor::Installation> FakeLocalKeyMonitor::install(
    std::function<bool(const PushToTalkEvent&)> handler) {
  ++installs;
  // There is one slot: a second install replaces the handler, which then stays until both
  // installations are gone.
  handler_ = std::move(handler);
  return std::make_unique<Watch>(*this);
}

std::optional<bool> FakeLocalKeyMonitor::press(const PushToTalkEvent& event) {
  if (!handler_) return std::nullopt;
  auto handler = handler_;  // the handler may remove the monitor
  return handler(event);
}

}  // namespace quillory::testing
