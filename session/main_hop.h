#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "capture/audio/platform_error.h"
#include "core/caption/speaker.h"
#include "core/support/date.h"

namespace quillory {

class Scheduler;
class SessionModel;

// Carries the components' callbacks from their threads to the session model on the main
// thread. Each hop returns at once; its delivery runs later on the main thread, in the order
// the hops came, and only while the model exists. A hop is stamped with the session
// generation current when it fired: deliveries bound to a session are dropped once another
// generation has begun, so nothing a stopped session reported acts on the next one.
// Diagnostic lines are never dropped.
class MainHop : public std::enable_shared_from_this<MainHop> {
 public:
  using StringHandler = std::function<void(SessionModel&, const std::string&)>;
  using EventHandler = std::function<void(SessionModel&)>;
  using LevelHandler = std::function<void(SessionModel&, float)>;

  explicit MainHop(Scheduler& main);

  // Main thread: the model to deliver to, or none once it is gone.
  void setModel(SessionModel* model);
  // Main thread: a new session generation begins; hops of earlier ones are dropped.
  uint64_t beginGeneration();
  uint64_t generation() const { return generation_.load(); }
  // Main thread: delivers at once everything hopped so far.
  void drain();

  // Any thread.
  void hopPartial(Speaker speaker, std::string text, int64_t task);
  void hopFinal(Speaker speaker, std::string text);
  void hopRestart(Speaker speaker);
  void hopUtteranceEnded(Speaker speaker, double partialAge, bool force);
  void hopGaveUp(Speaker speaker, std::string reason);
  void hopActive(Speaker speaker, bool live);
  void hopStringEvent(std::string text, StringHandler handler);
  // A diagnostic line, delivered whatever the generation.
  void hopDiagnostic(std::string line);
  void hopPoll(Date date);
  void hopEvent(EventHandler handler);
  void hopStopped(PlatformError error);
  void hopLevel(float level, LevelHandler handler);

 private:
  struct Delivery {
    uint64_t generation = 0;
    bool sessionBound = true;
    EventHandler run;
  };

  void hop(EventHandler run, bool sessionBound);
  std::optional<Delivery> takeNext();
  void deliverNext();
  void deliver(Delivery delivery);

  Scheduler& main_;
  std::atomic<uint64_t> generation_{0};
  std::mutex mutex_;
  std::deque<Delivery> pending_;
  SessionModel* model_ = nullptr;  // main thread only
};

}  // namespace quillory
