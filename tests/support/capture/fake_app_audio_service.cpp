/*
 * Stands in for a sound server: making a stream stores its target and handlers in the service, and
 * the test then pushes audio, garbage bytes or an end through the stored handlers. Callbacks run
 * inside the call that causes them, with no thread in between. Streams refer back to the service,
 * so it must outlive them.
 */
#include "tests/support/capture/fake_app_audio_service.h"

namespace quillory::testing {

FakeAppAudioService::Stream::Stream(FakeAppAudioService& service, AppAudioHandlers handlers)
    : service(service), handlers(std::move(handlers)) {
  ++service.streamsAlive;
}

FakeAppAudioService::Stream::~Stream() {
  stop();
  --service.streamsAlive;
}

void FakeAppAudioService::Stream::start() {
  if (service.failStart) throw PlatformError("PulseAudio", 3, "Couldn't record.");
  service.live = this;
}

void FakeAppAudioService::Stream::stop() {
  if (service.live != this) return;
  // Cleared before the callback, so a handler that calls stop() again returns at the check above
  // instead of ending twice.
  service.live = nullptr;
  if (service.endOnStop) handlers.onEnded(PlatformError("PulseAudio", 0, "Stopped."));
}

std::unique_ptr<AppAudioStream> FakeAppAudioService::makeStream(AppAudioTarget target,
                                                                AppAudioHandlers handlers) {
  this->target = std::move(target);
  this->handlers = std::move(handlers);
  return std::make_unique<Stream>(*this, this->handlers);
}

void FakeAppAudioService::watchOutputDevice(std::function<void()> onChanged) {
  ++watchCalls;
  if (failWatch) throw PlatformError("PulseAudio", 6, "Connection refused.");
  this->onChanged = std::move(onChanged);
}

void FakeAppAudioService::play(const std::vector<float>& interleavedStereo) {
  // The size goes over in bytes: 480 floats are 240 stereo frames, 1920 bytes, 5 ms.
  handlers.onAudio(ServerAudio{StreamSampleSpec{StreamSampleFormat::float32, 48000, 2},
                               interleavedStereo.data(), interleavedStereo.size() * sizeof(float)});
}

void FakeAppAudioService::playGarbage() {
  const char byte = 0;
  handlers.onAudio(ServerAudio{StreamSampleSpec{}, &byte, 1});
}

void FakeAppAudioService::end() {
  live = nullptr;
  handlers.onEnded(PlatformError("PulseAudio", 11, "Connection terminated."));
}

}  // namespace quillory::testing
