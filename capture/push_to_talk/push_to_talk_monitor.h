#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "capture/push_to_talk/input_monitoring.h"
#include "core/control/push_to_talk_key.h"
#include "runtime/scheduler.h"

namespace quillory {

// Watches the whole keyboard for the push-to-talk key, also while other applications are in
// front, and calls onDown and onUp on the main thread. Everything here runs on the main
// thread except the tap's delivery, which only posts to it.
class PushToTalkMonitor {
 public:
  // mainThread: the thread the scheduler runs on (the creating thread by default).
  PushToTalkMonitor(InputMonitoring& access, Scheduler& mainScheduler, PushToTalkKey binding,
                    std::thread::id mainThread = std::this_thread::get_id());
  ~PushToTalkMonitor();
  PushToTalkMonitor(const PushToTalkMonitor&) = delete;
  PushToTalkMonitor& operator=(const PushToTalkMonitor&) = delete;

  std::function<void()> onDown;
  // Also when the binding changes while the key is held.
  std::function<void()> onUp;

  // Installs the tap (stopping any previous one) and returns one diagnostic line.
  std::string start();
  // Removes the tap; a held key is forgotten without onUp.
  void stop();

  const PushToTalkKey& binding() const { return binding_; }
  void setBinding(PushToTalkKey binding);
  bool isRunning() const { return isRunning_; }
  bool isHeld() const { return held_; }

 private:
  void bindingChanged(const PushToTalkKey& previous);
  void handle(const PushToTalkEvent& event, uint64_t tapGeneration);
  std::string_view threadName() const;

  InputMonitoring& access_;
  Scheduler& scheduler_;
  std::thread::id mainThread_;
  PushToTalkKey binding_;
  bool isRunning_ = false;
  std::unique_ptr<KeyEventTap> tap_;
  bool held_ = false;
  // Events of a tap that was stopped or replaced since they were posted are dropped.
  uint64_t tapGeneration_ = 0;
  // Posted work checks it, so nothing runs once the monitor is gone.
  std::shared_ptr<PushToTalkMonitor*> alive_;
};

// The threads' names in the diagnostic lines.
std::string_view pushToTalkThreadName(std::thread::id mainThread);

// prefix + "Hid=" + granted/denied/unknown/other + " " + prefix + "CGPreflight=" + true/false.
std::string inputMonitoringStatus(InputMonitoring& access, std::string_view prefix);
std::string signingIdentity(InputMonitoring& access);
// Asks for listening access and reports the state before and after, with a probe tap.
std::string requestInputMonitoringAccess(InputMonitoring& access, std::string_view threadName);

}  // namespace quillory
