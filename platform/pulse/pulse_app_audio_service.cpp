#include "platform/pulse/pulse_app_audio_service.h"

#include <unistd.h>

#include <charconv>
#include <chrono>
#include <condition_variable>
#include <list>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/record_buffer.h"
#include "platform/pulse/sink_input_mix.h"

namespace quillory {

using pulse::PulseConnection;
using pulse::StreamPtr;

namespace {

constexpr uint32_t mixRate = 48000;
constexpr uint8_t mixChannels = 2;
constexpr size_t bytesPerFrame = sizeof(float) * mixChannels;
// A recording more than 0.1 s behind the others no longer holds the mix back.
constexpr size_t maxLagFrames = mixRate / 10;
const uint32_t blockFrames =
    pulse::RecordBuffer::framesIn(pulse::RecordBuffer::appAudioBlockSeconds, mixRate);
// Audio short of a block goes on anyway once no more has come for this long (an app that
// pauses its stream, or one recording that lags the others).
constexpr pa_usec_t heldAudioLimit =
    2 * pulse::RecordBuffer::appAudioBlockSeconds * PA_USEC_PER_SEC;
constexpr double startTimeoutSeconds = 5.0;
constexpr auto appCheckInterval = std::chrono::seconds(1);

constexpr const char* appQuitDomain = "quillory.capture";
constexpr int64_t appQuitCode = 1;

std::optional<int> processID(const pa_proplist* props) {
  const char* text = pa_proplist_gets(props, PA_PROP_APPLICATION_PROCESS_ID);
  if (!text) return std::nullopt;
  int pid = 0;
  const char* end = text + std::char_traits<char>::length(text);
  auto [rest, status] = std::from_chars(text, end, pid);
  if (status != std::errc() || rest != end || pid <= 0) return std::nullopt;
  return pid;
}

}  // namespace

struct PulseAppAudioService::Core {
  std::mutex mutex;  // guards connection and the watch fields against concurrent callers
  std::shared_ptr<PulseConnection> connection;
  std::function<void()> onOutputChanged;
  std::weak_ptr<PulseConnection> watchedConnection;
  std::string defaultSink;  // loop thread of the watched connection
  std::vector<pulse::OperationPtr> watchLookups;

  // A ready connection, connecting again when there is none or the last one broke.
  std::shared_ptr<PulseConnection> ready() {
    std::lock_guard guard(mutex);
    if (connection) {
      PulseConnection::Lock lock(*connection);
      if (connection->isReady()) return connection;
      watchLookups.clear();
    }
    connection.reset();
    connection = PulseConnection::connect("Quillory app audio");
    if (onOutputChanged) {
      try {
        installWatch(connection);
      } catch (const PlatformError&) {
        // The next watchOutputDevice() tries again and reports it.
      }
    }
    return connection;
  }

  // Called with mutex held.
  void installWatch(const std::shared_ptr<PulseConnection>& target) {
    PulseConnection::Lock lock(*target);
    if (watchedConnection.lock() == target) return;
    if (!target->isReady()) throw target->error("Couldn't watch the output device");
    target->subscribe(
        PA_SUBSCRIPTION_MASK_SERVER,
        [this, raw = target.get()](pa_subscription_event_type_t type, uint32_t) {
          if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) return;
          std::erase_if(watchLookups, [](const pulse::OperationPtr& op) {
            return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING;
          });
          if (pa_operation* op = pa_context_get_server_info(raw->context(), &serverInfo, this)) {
            watchLookups.emplace_back(op);
          }
        });
    bool answered = false;
    struct First {
      Core* core;
      bool* answered;
      PulseConnection* connection;
    } first{this, &answered, target.get()};
    auto* op = pa_context_get_server_info(
        target->context(),
        [](pa_context*, const pa_server_info* info, void* data) {
          auto* first = static_cast<First*>(data);
          if (info && info->default_sink_name) first->core->defaultSink = info->default_sink_name;
          *first->answered = true;
          first->connection->signal();
        },
        &first);
    if (!target->await(op) || !answered) throw target->error("Couldn't watch the output device");
    watchedConnection = target;
  }

  static void serverInfo(pa_context*, const pa_server_info* info, void* data) {
    auto* core = static_cast<Core*>(data);
    if (!info || !info->default_sink_name) return;
    const std::string sink = info->default_sink_name;
    if (sink == core->defaultSink) return;
    core->defaultSink = sink;
    if (core->onOutputChanged) core->onOutputChanged();
  }
};

namespace {

class PulseAppAudioStream final : public AppAudioStream {
 public:
  PulseAppAudioStream(std::shared_ptr<PulseAppAudioService::Core> service, AppAudioTarget target,
                      AppAudioHandlers handlers)
      : service_(std::move(service)),
        target_(std::move(target)),
        handlers_(std::move(handlers)),
        mix_(mixChannels, maxLagFrames) {}

  ~PulseAppAudioStream() override { stop(); }

  void start() override {
    stop();
    connection_ = service_->ready();
    PulseConnection::Lock lock(*connection_);
    if (!connection_->isReady()) throw connection_->error("Couldn't record the app's audio");
    running_ = true;
    starting_ = true;
    struct StartingDone {
      bool& flag;
      ~StartingDone() { flag = false; }
    } startingDone{starting_};
    lossHandler_ = connection_->onLost([this](const PlatformError& error) { end(error); });
    // Subscribe before listing, so that no sink input slips between the two.
    subscription_ = connection_->subscribe(
        static_cast<pa_subscription_mask_t>(PA_SUBSCRIPTION_MASK_SINK_INPUT |
                                            PA_SUBSCRIPTION_MASK_SINK |
                                            PA_SUBSCRIPTION_MASK_CLIENT),
        [this](pa_subscription_event_type_t type, uint32_t index) { serverEvent(type, index); });
    if (!connection_->await(
            pa_context_get_sink_info_list(connection_->context(), &sinkListed, this)) ||
        !connection_->await(
            pa_context_get_sink_input_info_list(connection_->context(), &sinkInputFound, this))) {
      const auto error = connection_->error("Couldn't list the app's audio streams");
      teardown();
      throw error;
    }
    // Inputs whose process only their client names are attached once the client answers.
    const bool settled = connection_->wait(
        [&] {
          for (const auto& lookup : clientLookups_) {
            if (!lookup.answered) return false;
          }
          for (const auto& [index, tap] : taps_) {
            if (pa_stream_get_state(tap->stream.get()) != PA_STREAM_READY &&
                PA_STREAM_IS_GOOD(pa_stream_get_state(tap->stream.get()))) {
              return false;
            }
          }
          return true;
        },
        startTimeoutSeconds);
    for (const auto& [index, tap] : taps_) {
      if (!settled || pa_stream_get_state(tap->stream.get()) != PA_STREAM_READY) {
        const auto error = settled ? connection_->error("Couldn't record the app's audio")
                                   : PlatformError(pulse::errorDomain, PA_ERR_TIMEOUT,
                                                   "Couldn't record the app's audio: the sound "
                                                   "server did not answer.");
        teardown();
        throw error;
      }
    }
    if (!running_) throw connection_->error("Couldn't record the app's audio");
    {
      std::lock_guard guard(watchMutex_);
      watchEnds_ = false;
      checkSoon_ = false;
    }
    appWatch_ = std::thread([this] { watchApp(); });
  }

  void stop() override {
    if (!connection_) return;
    // Before the loop lock: the watch may be waiting for it.
    endAppWatch();
    if (appWatch_.joinable()) appWatch_.join();
    {
      PulseConnection::Lock lock(*connection_);
      teardown();
    }
    connection_.reset();
  }

 private:
  struct Tap {
    PulseAppAudioStream* owner = nullptr;
    uint32_t sinkInput = 0;
    uint32_t sink = 0;
    StreamPtr stream;
  };

  // Loop lock held from here on.
  void teardown() {
    running_ = false;
    endAppWatch();
    if (appQuit_) {
      connection_->api()->time_free(appQuit_);
      appQuit_ = nullptr;
    }
    if (heldAudioDue_) {
      connection_->api()->time_free(heldAudioDue_);
      heldAudioDue_ = nullptr;
    }
    for (auto& op : lookups_) pa_operation_cancel(op.get());
    lookups_.clear();
    for (auto& check : failureChecks_) {
      if (check.op) pa_operation_cancel(check.op.get());
    }
    failureChecks_.clear();
    for (auto& lookup : clientLookups_) {
      if (lookup.op) pa_operation_cancel(lookup.op.get());
    }
    clientLookups_.clear();
    clientProcesses_.clear();
    taps_.clear();
    wanted_.clear();
    mix_.clear();
    if (subscription_) connection_->unsubscribe(subscription_);
    if (lossHandler_) connection_->removeLossHandler(lossHandler_);
    subscription_ = 0;
    lossHandler_ = 0;
  }

  void end(const PlatformError& error) {
    if (!running_) return;
    teardown();
    // While start() runs, its caller hears of the failure as the thrown error instead.
    if (!starting_ && handlers_.onEnded) handlers_.onEnded(error);
  }

  void track(pa_operation* op) {
    if (!op) return;
    std::erase_if(lookups_, [](const pulse::OperationPtr& done) {
      return pa_operation_get_state(done.get()) != PA_OPERATION_RUNNING;
    });
    lookups_.emplace_back(op);
  }

  bool appStillRuns() {
    try {
      return !target_.isRunning || target_.isRunning();
    } catch (...) {
      return true;  // an unreadable process list is no proof that the app quit
    }
  }

  bool belongs(int pid) {
    if (pid == static_cast<int>(getpid())) return false;  // never our own sound
    try {
      return target_.ownsProcess && target_.ownsProcess(pid);
    } catch (...) {
      return false;
    }
  }

  // Whether the app still runs is a question for the window system, which can take a while
  // to answer: it is asked on a thread of its own, never on the sound server's, whose audio
  // would wait meanwhile.
  void checkApp() {
    std::lock_guard guard(watchMutex_);
    checkSoon_ = true;
    watchWake_.notify_one();
  }

  void endAppWatch() {
    std::lock_guard guard(watchMutex_);
    watchEnds_ = true;
    watchWake_.notify_one();
  }

  void watchApp() {
    std::unique_lock guard(watchMutex_);
    while (true) {
      watchWake_.wait_for(guard, appCheckInterval, [this] { return watchEnds_ || checkSoon_; });
      if (watchEnds_) return;
      checkSoon_ = false;
      guard.unlock();
      const bool runs = appStillRuns();
      if (!runs) {
        // The end is reported on the loop thread, as every other end is.
        PulseConnection::Lock lock(*connection_);
        if (running_ && !appQuit_) {
          timeval now{};
          appQuit_ = connection_->api()->time_new(connection_->api(), pa_gettimeofday(&now),
                                                  &appQuitDue, this);
        }
        return;
      }
      guard.lock();
    }
  }

  static void appQuitDue(pa_mainloop_api*, pa_time_event*, const timeval*, void* data) {
    static_cast<PulseAppAudioStream*>(data)->end(
        PlatformError(appQuitDomain, appQuitCode, "The app quit."));
  }

  void serverEvent(pa_subscription_event_type_t type, uint32_t index) {
    if (!running_) return;
    const auto facility = type & PA_SUBSCRIPTION_EVENT_FACILITY_MASK;
    const auto kind = type & PA_SUBSCRIPTION_EVENT_TYPE_MASK;
    if (facility == PA_SUBSCRIPTION_EVENT_SINK) {
      if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
        monitors_.erase(index);
      } else {
        track(pa_context_get_sink_info_by_index(connection_->context(), index, &sinkListed, this));
      }
      return;
    }
    if (facility == PA_SUBSCRIPTION_EVENT_CLIENT) {
      if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) clientProcesses_.erase(index);
      return;
    }
    if (kind == PA_SUBSCRIPTION_EVENT_REMOVE) {
      wanted_.erase(index);
      for (auto& lookup : clientLookups_) lookup.waiting.erase(index);
      detach(index);
      checkApp();
      return;
    }
    // New inputs, and changes: a moved input, or (pipewire-pulse) one whose sink became known.
    track(pa_context_get_sink_input_info(connection_->context(), index, &sinkInputFound, this));
  }

  static void sinkListed(pa_context*, const pa_sink_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAppAudioStream*>(data);
    if (eol != 0 || !info || !self->running_) return;
    self->monitors_[info->index] = info->monitor_source_name ? info->monitor_source_name : "";
    for (const auto& [sinkInput, sink] : std::map<uint32_t, uint32_t>(self->wanted_)) {
      if (sink == info->index) self->attach(sinkInput, sink);
    }
  }

  static void sinkInputFound(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* self = static_cast<PulseAppAudioStream*>(data);
    if (eol != 0 || !info || !self->running_) return;
    if (const auto pid = processID(info->proplist)) {
      self->follow(info->index, info->sink, *pid);
      return;
    }
    // PipeWire's own clients (pw-play; its ALSA, SDL and GStreamer outputs) name their process
    // on the client alone.
    if (info->client == PA_INVALID_INDEX) return;
    const auto known = self->clientProcesses_.find(info->client);
    if (known == self->clientProcesses_.end()) {
      self->askClient(info->client, info->index, info->sink);
    } else if (known->second) {
      self->follow(info->index, info->sink, *known->second);
    }
  }

  void follow(uint32_t sinkInput, uint32_t sink, int pid) {
    if (!belongs(pid)) return;
    if (sink == PA_INVALID_INDEX) return;  // pipewire-pulse: wait for its change event
    wanted_[sinkInput] = sink;
    auto tap = taps_.find(sinkInput);
    if (tap != taps_.end() && tap->second->sink == sink &&
        PA_STREAM_IS_GOOD(pa_stream_get_state(tap->second->stream.get()))) {
      return;
    }
    if (monitors_.count(sink)) {
      attach(sinkInput, sink);
    } else {
      track(pa_context_get_sink_info_by_index(connection_->context(), sink, &sinkListed, this));
    }
  }

  // One question per client, however many of its inputs wait for the answer; the answer is kept
  // until the client goes.
  void askClient(uint32_t client, uint32_t sinkInput, uint32_t sink) {
    std::erase_if(clientLookups_, [](const ClientLookup& lookup) {
      return lookup.answered && pa_operation_get_state(lookup.op.get()) != PA_OPERATION_RUNNING;
    });
    for (auto& lookup : clientLookups_) {
      if (lookup.client == client && !lookup.answered) {
        lookup.waiting[sinkInput] = sink;
        return;
      }
    }
    auto& lookup = clientLookups_.emplace_back();
    lookup.self = this;
    lookup.client = client;
    lookup.waiting[sinkInput] = sink;
    lookup.op.reset(
        pa_context_get_client_info(connection_->context(), client, &clientFound, &lookup));
    if (!lookup.op) end(connection_->error("Couldn't record the app's audio"));
  }

  static void clientFound(pa_context*, const pa_client_info* info, int eol, void* data) {
    auto* lookup = static_cast<ClientLookup*>(data);
    auto* self = lookup->self;
    if (!self->running_ || lookup->answered || eol > 0) return;
    lookup->answered = true;
    self->connection_->signal();
    // No answer: the client is gone, and its inputs with it.
    if (!info || eol < 0) return;
    const auto pid = processID(info->proplist);
    self->clientProcesses_[lookup->client] = pid;
    if (!pid) return;
    // A failed attach ends the stream, which frees the lookup.
    const auto waiting = lookup->waiting;
    for (const auto& [sinkInput, sink] : waiting) {
      if (self->running_) self->follow(sinkInput, sink, *pid);
    }
  }

  void attach(uint32_t sinkInput, uint32_t sink) {
    detach(sinkInput);
    const auto monitor = monitors_.find(sink);
    if (monitor == monitors_.end() || monitor->second.empty()) return;
    const pa_sample_spec spec{PA_SAMPLE_FLOAT32NE, mixRate, mixChannels};
    auto tap = std::make_unique<Tap>();
    tap->owner = this;
    tap->sinkInput = sinkInput;
    tap->sink = sink;
    tap->stream.reset(pa_stream_new(connection_->context(), "Quillory app audio", &spec, nullptr));
    if (!tap->stream) {
      end(connection_->error("Couldn't record the app's audio"));
      return;
    }
    pa_stream_set_monitor_stream(tap->stream.get(), sinkInput);
    pa_stream_set_state_callback(tap->stream.get(), &tapStateChanged, tap.get());
    pa_stream_set_read_callback(tap->stream.get(), &tapReadable, tap.get());
    // The fragment sets how often the sink renders, unless another client asks for less.
    const pa_buffer_attr attr = pulse::RecordBuffer::attributes(spec, blockFrames);
    if (pa_stream_connect_record(tap->stream.get(), monitor->second.c_str(), &attr,
                                 PA_STREAM_ADJUST_LATENCY) < 0) {
      end(connection_->error("Couldn't record the app's audio"));
      return;
    }
    taps_[sinkInput] = std::move(tap);
    connection_->signal();
  }

  void detach(uint32_t sinkInput) {
    if (taps_.erase(sinkInput) > 0) mix_.remove(sinkInput);
    deliver();
  }

  // The server also ends a recording when its sink input goes away or moves: ask whether the
  // input is still where it was before calling this a failure.
  static void tapStateChanged(pa_stream* stream, void* data) {
    auto* tap = static_cast<Tap*>(data);
    auto* self = tap->owner;
    self->connection_->signal();
    if (pa_stream_get_state(stream) != PA_STREAM_FAILED || !self->running_) return;
    std::erase_if(self->failureChecks_, [](const FailureCheck& check) {
      return !check.op || pa_operation_get_state(check.op.get()) != PA_OPERATION_RUNNING;
    });
    auto& check = self->failureChecks_.emplace_back();
    check.self = self;
    check.sinkInput = tap->sinkInput;
    check.sink = tap->sink;
    check.code = pa_context_errno(self->connection_->context());
    check.op.reset(pa_context_get_sink_input_info(self->connection_->context(), tap->sinkInput,
                                                  &failedInputFound, &check));
    if (!check.op) self->end(self->connection_->error("The app's audio stream failed"));
  }

  static void failedInputFound(pa_context*, const pa_sink_input_info* info, int eol, void* data) {
    auto* check = static_cast<FailureCheck*>(data);
    auto* self = check->self;
    if (!self->running_ || check->answered) return;
    if (info && eol == 0) {
      check->answered = true;
      if (info->sink == check->sink) {
        self->end(PlatformError(
            pulse::errorDomain, check->code,
            std::string("The app's audio stream failed: ") + pa_strerror(check->code) + "."));
      } else {
        sinkInputFound(nullptr, info, 0, self);  // moved: follow it
      }
    } else if (eol < 0) {
      check->answered = true;  // the input is gone; its REMOVE event may not have come yet
      self->wanted_.erase(check->sinkInput);
      self->detach(check->sinkInput);
      self->checkApp();
    }
  }

  static void tapReadable(pa_stream* stream, size_t, void* data) {
    auto* tap = static_cast<Tap*>(data);
    auto* self = tap->owner;
    const void* bytes = nullptr;
    size_t size = 0;
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) break;
      if (bytes) {
        self->mix_.add(tap->sinkInput, static_cast<const float*>(bytes), size / bytesPerFrame);
      }
      pa_stream_drop(stream);
    }
    self->deliver();
  }

  // In whole blocks: the server may send much smaller pieces (another client can hold the
  // sink to a few milliseconds), and each hand-over wakes the capture's queue.
  void deliver(bool flush = false) {
    const auto mixed = flush ? mix_.flush() : mix_.take(blockFrames);
    holdAudio();
    if (mixed.empty() || !handlers_.onAudio || !running_) return;
    ServerAudio audio{StreamSampleSpec{StreamSampleFormat::float32, mixRate, mixChannels},
                      mixed.data(), mixed.size() * sizeof(float)};
    handlers_.onAudio(audio);
  }

  // While audio waits for the rest of its block, the limit runs from the last piece that came;
  // a steady stream fills its blocks long before, so the timer never fires then.
  void holdAudio() {
    if (!running_) return;
    pa_mainloop_api* api = connection_->api();
    if (!mix_.holdsFrames()) {
      if (heldAudioDue_) api->time_restart(heldAudioDue_, nullptr);
      return;
    }
    timeval due{};
    pa_timeval_add(pa_gettimeofday(&due), heldAudioLimit);
    if (heldAudioDue_) {
      api->time_restart(heldAudioDue_, &due);
    } else {
      heldAudioDue_ = api->time_new(api, &due, &heldAudioExpired, this);
    }
  }

  static void heldAudioExpired(pa_mainloop_api* api, pa_time_event* event, const timeval*,
                               void* data) {
    api->time_restart(event, nullptr);
    static_cast<PulseAppAudioStream*>(data)->deliver(true);
  }

  std::shared_ptr<PulseAppAudioService::Core> service_;
  AppAudioTarget target_;
  AppAudioHandlers handlers_;
  std::shared_ptr<PulseConnection> connection_;
  // Everything below: loop lock held.
  bool running_ = false;
  bool starting_ = false;
  int subscription_ = 0;
  int lossHandler_ = 0;
  pa_time_event* appQuit_ = nullptr;
  pa_time_event* heldAudioDue_ = nullptr;
  std::map<uint32_t, std::string> monitors_;  // sink index -> its monitor source
  std::map<uint32_t, uint32_t> wanted_;       // the app's sink inputs -> their sinks
  std::map<uint32_t, std::unique_ptr<Tap>> taps_;
  struct FailureCheck {
    PulseAppAudioStream* self = nullptr;
    uint32_t sinkInput = 0;
    uint32_t sink = 0;
    int code = 0;
    bool answered = false;
    pulse::OperationPtr op;
  };
  std::list<FailureCheck> failureChecks_;
  std::map<uint32_t, std::optional<int>> clientProcesses_;  // clients asked -> their process
  struct ClientLookup {
    PulseAppAudioStream* self = nullptr;
    uint32_t client = 0;
    std::map<uint32_t, uint32_t> waiting;  // the client's inputs -> their sinks, latest known
    bool answered = false;
    pulse::OperationPtr op;
  };
  std::list<ClientLookup> clientLookups_;
  std::vector<pulse::OperationPtr> lookups_;
  pulse::SinkInputMix mix_;

  std::thread appWatch_;
  std::mutex watchMutex_;  // guards the two flags below
  std::condition_variable watchWake_;
  bool watchEnds_ = false;
  bool checkSoon_ = false;
};

}  // namespace

PulseAppAudioService::PulseAppAudioService() : core_(std::make_shared<Core>()) {}

PulseAppAudioService::~PulseAppAudioService() {
  std::lock_guard guard(core_->mutex);
  if (core_->connection) {
    PulseConnection::Lock lock(*core_->connection);
    core_->watchLookups.clear();
    core_->onOutputChanged = nullptr;
  }
  core_->connection.reset();
}

std::unique_ptr<AppAudioStream> PulseAppAudioService::makeStream(AppAudioTarget target,
                                                                 AppAudioHandlers handlers) {
  return std::make_unique<PulseAppAudioStream>(core_, std::move(target), std::move(handlers));
}

void PulseAppAudioService::watchOutputDevice(std::function<void()> onChanged) {
  {
    std::lock_guard guard(core_->mutex);
    if (core_->connection) {
      PulseConnection::Lock lock(*core_->connection);
      core_->onOutputChanged = std::move(onChanged);
    } else {
      core_->onOutputChanged = std::move(onChanged);
    }
  }
  auto connection = core_->ready();
  std::lock_guard guard(core_->mutex);
  core_->installWatch(connection);
}

}  // namespace quillory
