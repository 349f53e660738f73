/*
 * Puts blocking calls on top of a sound server client that works by callbacks. connect() sets up
 * the context, starts the loop thread and sleeps until the context is ready or has failed. Later
 * requests go the same way: the caller sleeps in wait(), a callback on the loop thread changes
 * some state and calls signal(), and the caller wakes and checks again. Events and losses are
 * pushed from the loop thread to the handlers kept by id.
 */
#include "platform/pulse/pulse_connection.h"

#include <chrono>

namespace quillory::pulse {

namespace {

constexpr const char* loopThreadName = "quillory-pulse";

struct Deadline {
  PulseConnection* connection = nullptr;
  bool passed = false;
};

void deadlinePassed(pa_mainloop_api*, pa_time_event*, const struct timeval*, void* data) {
  auto* deadline = static_cast<Deadline*>(data);
  // Setting the flag alone would leave wait() asleep; the signal makes it look at the flag.
  deadline->passed = true;
  deadline->connection->signal();
}

}  // namespace

void MainloopDeleter::operator()(pa_threaded_mainloop* loop) const {
  pa_threaded_mainloop_stop(loop);
  pa_threaded_mainloop_free(loop);
}

void ContextDeleter::operator()(pa_context* context) const {
  // Disconnecting changes the state to terminated, which would call stateChanged() in the middle
  // of the teardown if the callback were still set.
  pa_context_set_state_callback(context, nullptr, nullptr);
  pa_context_set_subscribe_callback(context, nullptr, nullptr);
  pa_context_disconnect(context);
  pa_context_unref(context);
}

void StreamDeleter::operator()(pa_stream* stream) const {
  pa_stream_set_state_callback(stream, nullptr, nullptr);
  pa_stream_set_read_callback(stream, nullptr, nullptr);
  pa_stream_set_moved_callback(stream, nullptr, nullptr);
  pa_stream_set_suspended_callback(stream, nullptr, nullptr);
  if (PA_STREAM_IS_GOOD(pa_stream_get_state(stream))) pa_stream_disconnect(stream);
  pa_stream_unref(stream);
}

std::shared_ptr<PulseConnection> PulseConnection::connect(const std::string& clientName,
                                                          double timeoutSeconds) {
  std::shared_ptr<PulseConnection> connection(new PulseConnection());
  connection->loop_.reset(pa_threaded_mainloop_new());
  if (!connection->loop_) {
    throw PlatformError(errorDomain, PA_ERR_INTERNAL,
                        "Couldn't set up the sound server connection.");
  }
  pa_threaded_mainloop_set_name(connection->loop_.get(), loopThreadName);
  pa_proplist* props = pa_proplist_new();
  pa_proplist_sets(props, PA_PROP_APPLICATION_NAME, "Quillory");
  pa_proplist_sets(props, PA_PROP_APPLICATION_ID, "quillory");
  connection->context_.reset(pa_context_new_with_proplist(
      pa_threaded_mainloop_get_api(connection->loop_.get()), clientName.c_str(), props));
  pa_proplist_free(props);
  if (!connection->context_) {
    throw PlatformError(errorDomain, PA_ERR_INTERNAL,
                        "Couldn't set up the sound server connection.");
  }
  pa_context_set_state_callback(connection->context_.get(), &PulseConnection::stateChanged,
                                connection.get());
  pa_context_set_subscribe_callback(connection->context_.get(), &PulseConnection::subscriptionEvent,
                                    connection.get());
  // NOFAIL would wait for a server forever; a missing server must be a prompt error.
  if (pa_context_connect(connection->context_.get(), nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) <
      0) {
    throw connection->error("Couldn't connect to the sound server");
  }
  if (pa_threaded_mainloop_start(connection->loop_.get()) < 0) {
    throw PlatformError(errorDomain, PA_ERR_INTERNAL, "Couldn't start the sound server thread.");
  }
  {
    // The lock ends with this block, also when an error is thrown, before the connection can be
    // destroyed: stopping the loop with the lock held would deadlock.
    Lock lock(*connection);
    const bool settled = connection->wait(
        [&] {
          const auto state = pa_context_get_state(connection->context_.get());
          return state == PA_CONTEXT_READY || !PA_CONTEXT_IS_GOOD(state);
        },
        timeoutSeconds);
    if (!connection->isReady()) {
      // Not settled means that time ran out while the context was still connecting, so it has no
      // error of its own to report.
      if (!settled) {
        throw PlatformError(errorDomain, PA_ERR_TIMEOUT,
                            "Couldn't connect to the sound server: it did not answer.");
      }
      throw connection->error("Couldn't connect to the sound server");
    }
    connection->wasReady_ = true;
  }
  return connection;
}

PulseConnection::~PulseConnection() {
  // With the thread stopped, the context can be released without the lock. The caller must not
  // hold the lock here, because stopping waits for the thread to end.
  if (loop_) pa_threaded_mainloop_stop(loop_.get());
  context_.reset();
  loop_.reset();
}

PulseConnection::Lock::Lock(const PulseConnection& connection) {
  if (!pa_threaded_mainloop_in_thread(connection.loop_.get())) {
    loop_ = connection.loop_.get();
    pa_threaded_mainloop_lock(loop_);
  }
}

PulseConnection::Lock::~Lock() {
  if (loop_) pa_threaded_mainloop_unlock(loop_);
}

bool PulseConnection::isReady() const {
  return context_ && pa_context_get_state(context_.get()) == PA_CONTEXT_READY;
}

bool PulseConnection::onLoopThread() const {
  return pa_threaded_mainloop_in_thread(loop_.get()) != 0;
}

pa_mainloop_api* PulseConnection::api() const {
  return pa_threaded_mainloop_get_api(loop_.get());
}

void PulseConnection::signal() {
  pa_threaded_mainloop_signal(loop_.get(), 0);
}

bool PulseConnection::wait(const std::function<bool()>& done, double timeoutSeconds) {
  if (done()) return true;
  // The wait below releases the lock while it sleeps and wakes for any signal, also one meant for
  // another caller, so the condition is tested after every wake. The timer bounds this: 5.0
  // seconds become 5,000,000 microseconds from now.
  Deadline deadline{this, false};
  timeval when{};
  pa_gettimeofday(&when);
  pa_timeval_add(&when, static_cast<pa_usec_t>(timeoutSeconds * 1e6));
  pa_time_event* timer = api()->time_new(api(), &when, &deadlinePassed, &deadline);
  while (!done() && !deadline.passed) pa_threaded_mainloop_wait(loop_.get());
  // Freed with the lock held, so the timer can't fire later into a deadline that has left the
  // stack.
  api()->time_free(timer);
  return done();
}

bool PulseConnection::await(pa_operation* raw, double timeoutSeconds) {
  if (!raw) return false;
  OperationPtr operation(raw);
  pa_operation_set_state_callback(
      operation.get(),
      [](pa_operation*, void* self) { static_cast<PulseConnection*>(self)->signal(); }, this);
  // A lost connection also ends the wait, so nobody sits out the timeout; the result is still
  // false unless the operation got done.
  const bool finished = wait(
      [&] { return pa_operation_get_state(operation.get()) != PA_OPERATION_RUNNING || !isReady(); },
      timeoutSeconds);
  pa_operation_set_state_callback(operation.get(), nullptr, nullptr);
  // Callers pass pointers to their own locals as callback data; cancelling keeps a late answer
  // from writing to them.
  if (!finished) pa_operation_cancel(operation.get());
  return finished && pa_operation_get_state(operation.get()) == PA_OPERATION_DONE;
}

int PulseConnection::subscribe(pa_subscription_mask_t mask, SubscriptionHandler handler) {
  // Ids start at 1 and are shared by subscribers and loss handlers, so 0 is free to mean none.
  const int id = nextId_++;
  subscribers_[id] = {mask, std::move(handler)};
  applySubscription();
  return id;
}

void PulseConnection::unsubscribe(int id) {
  if (subscribers_.erase(id) > 0) applySubscription();
}

int PulseConnection::onLost(LossHandler handler) {
  const int id = nextId_++;
  lossHandlers_[id] = std::move(handler);
  return id;
}

void PulseConnection::removeLossHandler(int id) {
  lossHandlers_.erase(id);
}

PlatformError PulseConnection::error(const std::string& what) const {
  const int code = context_ ? pa_context_errno(context_.get()) : PA_ERR_INTERNAL;
  return PlatformError(errorDomain, code, what + ": " + pa_strerror(code) + ".");
}

void PulseConnection::applySubscription() {
  if (!isReady()) return;
  unsigned mask = PA_SUBSCRIPTION_MASK_NULL;
  // The server keeps one mask per connection and each request replaces it, so the masks are
  // joined: 0x80 for server events and 0x04 for sink inputs give 0x84.
  for (const auto& [id, entry] : subscribers_) mask |= entry.first;
  // The answer needs no wait: events of the new mask follow once the server has it.
  if (pa_operation* op = pa_context_subscribe(
          context_.get(), static_cast<pa_subscription_mask_t>(mask), nullptr, nullptr)) {
    pa_operation_unref(op);
  }
}

void PulseConnection::stateChanged(pa_context* context, void* data) {
  auto* self = static_cast<PulseConnection*>(data);
  const auto state = pa_context_get_state(context);
  self->signal();
  // A failure while connect() is still waiting is thrown there instead; lostReported_ keeps the
  // handlers to a single round.
  if (PA_CONTEXT_IS_GOOD(state) || !self->wasReady_ || self->lostReported_) return;
  self->lostReported_ = true;
  const auto lost = self->error("The connection to the sound server was lost");
  // A handler may remove itself (or another) while this runs.
  auto handlers = self->lossHandlers_;
  for (auto& [id, handler] : handlers) {
    if (self->lossHandlers_.count(id) && handler) handler(lost);
  }
}

void PulseConnection::subscriptionEvent(pa_context*, pa_subscription_event_type_t type,
                                        uint32_t index, void* data) {
  auto* self = static_cast<PulseConnection*>(data);
  // The low bits of the type give the facility as a number, while the masks use one bit each: a
  // server change, 0x17, gives 7, and 1 << 7 is 0x80, the server mask.
  const unsigned facilityMask = 1u << (type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK);
  // A copy, because a handler may subscribe or unsubscribe here; the count() check then skips
  // those already removed.
  auto subscribers = self->subscribers_;
  for (auto& [id, entry] : subscribers) {
    if ((entry.first & facilityMask) && self->subscribers_.count(id) && entry.second) {
      entry.second(type, index);
    }
  }
}

}  // namespace quillory::pulse
