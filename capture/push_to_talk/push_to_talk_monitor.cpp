/*
 * Turns key events from a tap into onDown and onUp calls, and builds the diagnostic lines about
 * listening access. The tap's callback touches no monitor state: it posts each event to the
 * scheduler, where handle() weighs it against the held state and the binding. Each posted event
 * carries a weak pointer that expires with the monitor and the generation of its tap, which stop()
 * moves on, so late events fall away.
 */
#include "capture/push_to_talk/push_to_talk_monitor.h"

#include <utility>

namespace quillory {

namespace {

std::string_view yesNo(bool value) {
  return value ? "true" : "false";
}

std::string_view accessText(InputMonitoring::Access access) {
  switch (access) {
    case InputMonitoring::Access::granted: return "granted";
    case InputMonitoring::Access::denied: return "denied";
    case InputMonitoring::Access::unknown: return "unknown";
    case InputMonitoring::Access::other: return "other";
  }
  return "other";
}

}  // namespace

std::string_view pushToTalkThreadName(std::thread::id mainThread) {
  return std::this_thread::get_id() == mainThread ? "main" : "background";
}

std::string inputMonitoringStatus(InputMonitoring& access, std::string_view prefix) {
  std::string line(prefix);
  line += "Hid=";
  line += accessText(access.checkListenAccess());
  line += " ";
  line += prefix;
  line += "CGPreflight=";
  line += yesNo(access.preflightListenEventAccess());
  return line;
}

std::string signingIdentity(InputMonitoring& access) {
  return access.signingIdentity();
}

std::string requestInputMonitoringAccess(InputMonitoring& access, std::string_view threadName) {
  // The state is read before the two requests, since either may change it; the same reading is
  // repeated after them.
  std::string line = "thread=" + std::string(threadName) + " " +
                     inputMonitoringStatus(access, "before") + " " + signingIdentity(access);
  const bool hidRequest = access.requestHidListenAccess();
  const bool cgRequest = access.requestListenEventAccess();
  const bool probeTap = access.probeTap();
  line += " hidRequest=" + std::string(yesNo(hidRequest)) +
          " cgRequest=" + std::string(yesNo(cgRequest)) +
          " probeTap=" + std::string(yesNo(probeTap)) + " " +
          inputMonitoringStatus(access, "after");
  return line;
}

PushToTalkMonitor::PushToTalkMonitor(InputMonitoring& access, Scheduler& mainScheduler,
                                     PushToTalkKey binding, std::thread::id mainThread)
    : access_(access),
      scheduler_(mainScheduler),
      mainThread_(mainThread),
      binding_(binding),
      alive_(std::make_shared<PushToTalkMonitor*>(this)) {}

PushToTalkMonitor::~PushToTalkMonitor() {
  // The tap's thread may still post; the posted work finds the monitor gone.
  tap_.reset();
  alive_.reset();
}

std::string_view PushToTalkMonitor::threadName() const {
  return pushToTalkThreadName(mainThread_);
}

std::string PushToTalkMonitor::start() {
  // stop() also moves the generation on, so the number captured below belongs to this tap alone.
  stop();
  const std::string thread(threadName());
  // Off the main thread no tap is made, but access is still requested, and the returned line tells
  // how that went.
  if (std::this_thread::get_id() != mainThread_) {
    return "event tap skipped. thread=" + thread + " " +
           requestInputMonitoringAccess(access_, thread);
  }
  const uint64_t generation = tapGeneration_;
  std::weak_ptr<PushToTalkMonitor*> weak = alive_;
  Scheduler& scheduler = scheduler_;
  // The scheduler is captured by reference and must outlive the tap. The monitor is reached only
  // through the weak pointer, inside the posted work.
  auto tap = access_.createTap([weak, generation, &scheduler](const PushToTalkEvent& event) {
    scheduler.post([weak, generation, event] {
      if (auto alive = weak.lock()) (*alive)->handle(event, generation);
    });
  });
  if (!tap) {
    const bool preflight = access_.preflightListenEventAccess();
    // Either check is enough: a passing preflight counts as hid even when the HID check says
    // denied or unknown.
    const bool hid = access_.checkListenAccess() == InputMonitoring::Access::granted || preflight;
    return "event tap nil. thread=" + thread + " hid=" + std::string(yesNo(hid)) +
           " cgPreflight=" + std::string(yesNo(preflight));
  }
  tap_ = std::move(tap);
  isRunning_ = true;
  return "event tap listening. thread=" + thread +
         " cgPreflight=" + std::string(yesNo(access_.preflightListenEventAccess()));
}

void PushToTalkMonitor::stop() {
  tap_.reset();
  // Events the old tap has already posted carry the previous number and fail the test in handle().
  ++tapGeneration_;
  isRunning_ = false;
  held_ = false;
}

void PushToTalkMonitor::setBinding(PushToTalkKey binding) {
  const PushToTalkKey previous = std::exchange(binding_, binding);
  bindingChanged(previous);
}

void PushToTalkMonitor::bindingChanged(const PushToTalkKey& previous) {
  // The release would be judged by the new binding and might not match it, so the hold ends here
  // and the listener is not left waiting.
  if (binding_ != previous && held_) {
    held_ = false;
    if (onUp) onUp();
  }
}

void PushToTalkMonitor::handle(const PushToTalkEvent& event, uint64_t tapGeneration) {
  if (tapGeneration != tapGeneration_) return;
  const auto step = nextPushToTalkEdge(held_, event, binding_);
  // Stored before the callbacks run, so an onDown that calls stop() is not overwritten afterwards.
  held_ = step.isHeld;
  switch (step.edge) {
    case PushToTalkEdge::down:
      if (onDown) onDown();
      break;
    case PushToTalkEdge::up:
      if (onUp) onUp();
      break;
    case PushToTalkEdge::none: break;
  }
}

}  // namespace quillory
