/*
 * Records the default source and hands the sound to a tap in blocks. inputFormat() has to come
 * first: it connects and settles the source and format, and without a connection the tap and the
 * observer are ignored and start() throws. start() then opens the stream, whose callbacks fill the
 * blocks and report changes on the loop thread. Both threads share one Impl, guarded by the loop
 * lock. stop() drops the stream, the handlers and the connection, so the next session begins with
 * inputFormat() again.
 */
#include "platform/pulse/pulse_mic_input.h"

#include <string>
#include <vector>

#include "platform/pulse/audio_blocks.h"
#include "platform/pulse/pulse_connection.h"
#include "platform/pulse/record_buffer.h"

namespace quillory {

using pulse::PulseConnection;

namespace {

constexpr double startTimeoutSeconds = 5.0;

// The server converts anything else for us; these three reach the capture unchanged.
StreamSampleFormat nativeFormat(pa_sample_format_t format) {
  // NE means this machine's byte order. On a little-endian machine a big-endian 16-bit source is
  // therefore unsupported here, and inputFormat() asks for float32 instead.
  switch (format) {
    case PA_SAMPLE_FLOAT32NE: return StreamSampleFormat::float32;
    case PA_SAMPLE_S16NE: return StreamSampleFormat::int16;
    case PA_SAMPLE_S32NE: return StreamSampleFormat::int32;
    default: return StreamSampleFormat::unsupported;
  }
}

// What inputFormat() gives when there is no usable source: a rate and channel count of zero.
constexpr StreamSampleSpec unusable{StreamSampleFormat::float32, 0, 0};

}  // namespace

// Callbacks get a raw pointer to this, so releaseStream() has to undo them before it is destroyed.
struct PulseMicInput::Impl {
  std::shared_ptr<PulseConnection> connection;
  // Loop lock held for everything below once connected.
  std::string sourceName;
  // Server events also come for changes other than the default source; comparing with this name
  // sorts those out.
  std::string lastDefaultSource;
  pa_sample_spec spec{};
  StreamSampleSpec format;
  uint32_t bufferFrames = 0;
  std::function<void(const ServerAudio&)> tap;
  std::function<void()> notice;
  pulse::StreamPtr stream;
  // The tap gets buffers of the size it asked for, as an audio engine's tap does, however
  // small the pieces the server sends.
  pulse::AudioBlocks blocks{0};
  int subscription = 0;
  int lossHandler = 0;
  std::vector<pulse::OperationPtr> lookups;

  // One change often arrives as several events (the server moves the stream to the new
  // default, then announces the new default), and the owner rebuilds the input on the first
  // one: one notice per input session.
  void fireNotice() {
    // The flag stays set until the next start(), so a move followed by the announcement of the new
    // default calls notice once.
    if (noticed || !notice) return;
    noticed = true;
    notice();
  }

  // A loss is told even after a change was: the owner drops the notices that come while it
  // starts the input, and nothing else would ever tell it that the input is gone.
  void fireLossNotice() {
    if (lossNoticed || !notice) return;
    lossNoticed = true;
    noticed = true;
    notice();
  }

  void releaseStream() {
    // Needs the lock and a connection that is still in place. Open questions are cancelled so that
    // no answer reaches this object later, and the zeroed ids keep a second call from removing
    // anything twice.
    for (auto& op : lookups) pa_operation_cancel(op.get());
    lookups.clear();
    stream.reset();
    blocks.clear();
    if (subscription) connection->unsubscribe(subscription);
    if (lossHandler) connection->removeLossHandler(lossHandler);
    subscription = 0;
    lossHandler = 0;
  }

  static void serverChanged(pa_context*, const pa_server_info* info, void* data) {
    auto* self = static_cast<Impl*>(data);
    // No info means that the question failed, which says nothing about the default; a missing name
    // does count as a change, to an empty one.
    if (!info) return;
    const std::string current = info->default_source_name ? info->default_source_name : "";
    if (current == self->lastDefaultSource) return;
    self->lastDefaultSource = current;
    self->fireNotice();
  }

  static void streamStateChanged(pa_stream* stream, void* data) {
    auto* self = static_cast<Impl*>(data);
    self->connection->signal();
    // Only a stream that ran can be lost; a failed start is thrown by start().
    if (pa_stream_get_state(stream) == PA_STREAM_FAILED && self->started) self->fireLossNotice();
  }

  static void streamMoved(pa_stream*, void* data) { static_cast<Impl*>(data)->fireNotice(); }

  static void streamSuspended(pa_stream* stream, void* data) {
    // Only going into suspension is told, not coming out of it; the call gives a negative number
    // on an error.
    if (pa_stream_is_suspended(stream) == 1) static_cast<Impl*>(data)->fireNotice();
  }

  static void streamReadable(pa_stream* stream, size_t, void* data) {
    auto* self = static_cast<Impl*>(data);
    const void* bytes = nullptr;
    size_t size = 0;
    // One callback can cover several pieces. On an error the size comes back as the largest
    // size_t, which passes this test; the peek then fails and ends the loop.
    while (pa_stream_readable_size(stream) > 0) {
      if (pa_stream_peek(stream, &bytes, &size) < 0 || size == 0) break;
      // A null pointer with a size is a hole in the recording: it adds nothing to the block but
      // must still be dropped, or the next peek would give it again.
      if (bytes) self->blocks.add(bytes, size);
      pa_stream_drop(stream);
      if (self->blocks.full()) {
        // The block is emptied after the call, so the tap must copy what it wants to keep. It is
        // emptied without a tap too, so sound doesn't pile up.
        if (self->tap) {
          self->tap(ServerAudio{self->format, self->blocks.data(), self->blocks.size()});
        }
        self->blocks.clear();
      }
    }
  }

  bool started = false;
  bool noticed = false;
  bool lossNoticed = false;
};

PulseMicInput::PulseMicInput() : impl_(std::make_unique<Impl>()) {}

PulseMicInput::~PulseMicInput() {
  stop();
}

StreamSampleSpec PulseMicInput::inputFormat() {
  // Made only when there is none. After a loss this method therefore goes on throwing until stop()
  // has dropped the broken connection.
  if (!impl_->connection) impl_->connection = PulseConnection::connect("Quillory microphone");
  auto& connection = *impl_->connection;
  PulseConnection::Lock lock(connection);
  struct Answer {
    Impl* impl;
    PulseConnection* connection;
    std::string name;
    bool found = false;
  } answer{impl_.get(), &connection, {}, false};
  const bool serverAnswered = connection.await(pa_context_get_server_info(
      connection.context(),
      [](pa_context*, const pa_server_info* info, void* data) {
        auto* answer = static_cast<Answer*>(data);
        if (info && info->default_source_name) answer->name = info->default_source_name;
      },
      &answer));
  if (!serverAnswered) throw connection.error("Couldn't ask the sound server for the microphone");
  if (answer.name.empty()) return unusable;
  const bool sourceAnswered = connection.await(pa_context_get_source_info_by_name(
      connection.context(), answer.name.c_str(),
      [](pa_context*, const pa_source_info* info, int eol, void* data) {
        auto* answer = static_cast<Answer*>(data);
        if (eol != 0 || !info) return;
        answer->found = true;
        answer->impl->spec = info->sample_spec;
      },
      &answer));
  // A server gone between the two questions is a lost connection, not a source without a
  // usable format.
  if (!sourceAnswered && !connection.isReady()) {
    throw connection.error("The connection to the sound server was lost");
  }
  if (!sourceAnswered || !answer.found) return unusable;
  auto& spec = impl_->spec;
  auto kind = nativeFormat(spec.format);
  if (kind == StreamSampleFormat::unsupported) {
    // Only the sample format is replaced: a 24-bit stereo source at 48000 Hz is read as float32,
    // still stereo at 48000 Hz.
    spec.format = PA_SAMPLE_FLOAT32NE;
    kind = StreamSampleFormat::float32;
  }
  impl_->sourceName = answer.name;
  // Taken from the same answer, so a server event that leaves the default alone causes no notice.
  impl_->lastDefaultSource = answer.name;
  if (!pa_sample_spec_valid(&spec)) return unusable;
  impl_->format = StreamSampleSpec{kind, spec.rate, spec.channels};
  return impl_->format;
}

void PulseMicInput::installTap(uint32_t bufferFrames, StreamSampleSpec,
                               std::function<void(const ServerAudio&)> tap) {
  if (!impl_->connection) return;
  PulseConnection::Lock lock(*impl_->connection);
  // Takes effect at the next start(), which sizes the blocks from it. The tap gets the format
  // found by inputFormat(), whatever spec is passed here.
  impl_->bufferFrames = bufferFrames;
  impl_->tap = std::move(tap);
}

void PulseMicInput::removeTap() {
  if (!impl_->connection) return;
  PulseConnection::Lock lock(*impl_->connection);
  // The tap runs with the loop lock held, so once another thread returns from here, no call of it
  // is still going on.
  impl_->tap = nullptr;
}

void PulseMicInput::observeConfigurationChange(std::function<void()> notice) {
  if (!impl_->connection) return;
  PulseConnection::Lock lock(*impl_->connection);
  impl_->notice = std::move(notice);
  // Later calls only swap the notice; the subscription and the loss handler stay until stop(),
  // also after removeObserver().
  if (impl_->subscription) return;
  Impl* impl = impl_.get();
  impl_->subscription = impl_->connection->subscribe(
      PA_SUBSCRIPTION_MASK_SERVER, [impl](pa_subscription_event_type_t type, uint32_t) {
        if ((type & PA_SUBSCRIPTION_EVENT_TYPE_MASK) != PA_SUBSCRIPTION_EVENT_CHANGE) return;
        std::erase_if(impl->lookups, [](const pulse::OperationPtr& op) {
          return pa_operation_get_state(op.get()) != PA_OPERATION_RUNNING;
        });
        // The event doesn't say what changed, so the default is asked for. The answer can't be
        // awaited: this runs on the loop thread, which has to deliver it.
        if (pa_operation* op = pa_context_get_server_info(impl->connection->context(),
                                                          &Impl::serverChanged, impl)) {
          impl->lookups.emplace_back(op);
        }
      });
  impl_->lossHandler =
      impl_->connection->onLost([impl](const PlatformError&) { impl->fireLossNotice(); });
}

void PulseMicInput::removeObserver() {
  if (!impl_->connection) return;
  PulseConnection::Lock lock(*impl_->connection);
  impl_->notice = nullptr;
}

void PulseMicInput::start() {
  if (!impl_->connection || impl_->sourceName.empty()) {
    throw PlatformError(pulse::errorDomain, PA_ERR_NOENTITY, "No microphone is available.");
  }
  auto& connection = *impl_->connection;
  PulseConnection::Lock lock(connection);
  if (!connection.isReady()) throw connection.error("Couldn't start the microphone");
  impl_->started = false;
  impl_->noticed = false;
  impl_->lossNoticed = false;
  impl_->stream.reset(
      pa_stream_new(connection.context(), "Quillory microphone", &impl_->spec, nullptr));
  if (!impl_->stream) throw connection.error("Couldn't start the microphone");
  pa_stream* stream = impl_->stream.get();
  pa_stream_set_state_callback(stream, &Impl::streamStateChanged, impl_.get());
  pa_stream_set_read_callback(stream, &Impl::streamReadable, impl_.get());
  pa_stream_set_moved_callback(stream, &Impl::streamMoved, impl_.get());
  pa_stream_set_suspended_callback(stream, &Impl::streamSuspended, impl_.get());
  const pa_buffer_attr attr = pulse::RecordBuffer::attributes(impl_->spec, impl_->bufferFrames);
  // The size is in bytes: 1024 frames of stereo float32 are 1024 * 8 = 8192.
  impl_->blocks = pulse::AudioBlocks(uint64_t{impl_->bufferFrames} * pa_frame_size(&impl_->spec));
  // Named, so that it records the source whose format was read. Both servers (PulseAudio, and
  // PipeWire through WirePlumber) still move it when the default source changes, and then
  // announce the new default: fireNotice() makes the pair one notice.
  if (pa_stream_connect_record(stream, impl_->sourceName.c_str(), &attr, PA_STREAM_ADJUST_LATENCY) <
      0) {
    // Read before the stream is released, since further calls could replace the context's last
    // error.
    const auto error = connection.error("Couldn't start the microphone");
    impl_->stream.reset();
    throw error;
  }
  const bool settled = connection.wait(
      [&] {
        const auto state = pa_stream_get_state(stream);
        return state == PA_STREAM_READY || !PA_STREAM_IS_GOOD(state);
      },
      startTimeoutSeconds);
  if (pa_stream_get_state(stream) != PA_STREAM_READY) {
    const auto error = settled ? connection.error("Couldn't start the microphone")
                               : PlatformError(pulse::errorDomain, PA_ERR_TIMEOUT,
                                               "Couldn't start the microphone: the sound server "
                                               "did not answer.");
    impl_->stream.reset();
    throw error;
  }
  impl_->started = true;
}

bool PulseMicInput::isRunning() const {
  if (!impl_->connection) return false;
  PulseConnection::Lock lock(*impl_->connection);
  // A suspended stream stays ready, so it still counts as running.
  return impl_->stream && impl_->connection->isReady() &&
         pa_stream_get_state(impl_->stream.get()) == PA_STREAM_READY;
}

void PulseMicInput::stop() {
  if (!impl_->connection) return;
  {
    PulseConnection::Lock lock(*impl_->connection);
    impl_->started = false;
    impl_->releaseStream();
    impl_->tap = nullptr;
    impl_->notice = nullptr;
  }
  // Outside the lock, because the connection's destructor stops the loop and waits for its thread.
  // For the same reason stop() must not be called from the tap or the notice, which run on that
  // thread.
  impl_->connection.reset();
}

MicInputFactory pulseMicInputFactory() {
  return [] { return std::make_unique<PulseMicInput>(); };
}

}  // namespace quillory
