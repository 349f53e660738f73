#pragma once

#include <pulse/pulseaudio.h>

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "capture/audio/platform_error.h"

namespace quillory::pulse {

inline constexpr const char* errorDomain = "PulseAudio";

struct MainloopDeleter {
  void operator()(pa_threaded_mainloop* loop) const;
};
struct ContextDeleter {
  void operator()(pa_context* context) const;
};
// Disconnects and releases a stream; its callbacks are cleared first, so none runs later.
struct StreamDeleter {
  void operator()(pa_stream* stream) const;
};
struct OperationDeleter {
  void operator()(pa_operation* operation) const { pa_operation_unref(operation); }
};
using StreamPtr = std::unique_ptr<pa_stream, StreamDeleter>;
using OperationPtr = std::unique_ptr<pa_operation, OperationDeleter>;

// One connection to the sound server: a context on a threaded main loop whose thread
// ("quillory-pulse") lives as long as this object. Everything that touches the context holds
// the loop's lock (Lock), except code already running on the loop thread. A connection that
// fails once stays failed; its owner makes a new one (that is how reconnecting works), after
// releasing every stream of the old one.
class PulseConnection {
 public:
  using SubscriptionHandler = std::function<void(pa_subscription_event_type_t, uint32_t)>;
  using LossHandler = std::function<void(const PlatformError&)>;

  // Connects to the default server (PULSE_SERVER when set). Throws PlatformError when no server
  // answers within the timeout; nothing is left running then.
  static std::shared_ptr<PulseConnection> connect(const std::string& clientName,
                                                  double timeoutSeconds = 5.0);
  ~PulseConnection();
  PulseConnection(const PulseConnection&) = delete;
  PulseConnection& operator=(const PulseConnection&) = delete;

  // Holds the loop's lock; a no-op on the loop thread, which already holds it.
  class Lock {
   public:
    explicit Lock(const PulseConnection& connection);
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;

   private:
    pa_threaded_mainloop* loop_ = nullptr;
  };

  // The rest is called with the lock held.
  bool isReady() const;
  bool onLoopThread() const;
  pa_context* context() const { return context_.get(); }
  pa_mainloop_api* api() const;

  // Wakes wait(); callbacks that finish something a caller waits for call it.
  void signal();
  // Waits until done() or the timeout (not on the loop thread); gives done().
  bool wait(const std::function<bool()>& done, double timeoutSeconds);
  // Waits until the operation has run; false on a timeout, a lost connection or a null one.
  bool await(pa_operation* operation, double timeoutSeconds = 5.0);

  // Server events: every subscriber gets the events of its mask, also after the mask grew.
  int subscribe(pa_subscription_mask_t mask, SubscriptionHandler handler);
  void unsubscribe(int id);
  // Called once, on the loop thread, when a ready connection breaks.
  int onLost(LossHandler handler);
  void removeLossHandler(int id);

  // The context's last error as a PlatformError ("<what>: <server's words>").
  PlatformError error(const std::string& what) const;

 private:
  PulseConnection() = default;
  static void stateChanged(pa_context* context, void* self);
  static void subscriptionEvent(pa_context* context, pa_subscription_event_type_t type,
                                uint32_t index, void* self);
  void applySubscription();

  std::unique_ptr<pa_threaded_mainloop, MainloopDeleter> loop_;
  std::unique_ptr<pa_context, ContextDeleter> context_;
  bool wasReady_ = false;
  bool lostReported_ = false;
  int nextId_ = 1;
  std::map<int, std::pair<pa_subscription_mask_t, SubscriptionHandler>> subscribers_;
  std::map<int, LossHandler> lossHandlers_;
};

}  // namespace quillory::pulse
