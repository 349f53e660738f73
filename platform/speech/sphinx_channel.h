#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/speech/sphinx_model.h"

namespace quillory {

// What a task of a channel reports: cumulative text, final after its end of audio.
struct SphinxResult {
  std::string text;
  bool isFinal = false;
  bool operator==(const SphinxResult&) const = default;
};

struct SphinxFailure {
  std::string domain;
  int64_t code = 0;
  std::string description;
  bool operator==(const SphinxFailure&) const = default;
};

// Called on the channel's decoding thread, with a result or a failure.
using SphinxDelivery =
    std::function<void(const std::optional<SphinxResult>&, const std::optional<SphinxFailure>&)>;

namespace SphinxErrors {
// The no-speech end that the recognition rules expect of the platform recognizer.
inline constexpr const char* kNoSpeechDomain = "kAFAssistantErrorDomain";
inline constexpr int64_t kNoSpeechCode = 1110;
inline constexpr const char* kNoSpeechDescription = "No speech detected";
// Failures of the decoder itself.
inline constexpr const char* kDecoderDomain = "PocketSphinx";
inline constexpr int64_t kStartFailed = 1;
inline constexpr int64_t kDecodeFailed = 2;
inline constexpr int64_t kEndFailed = 3;
inline constexpr int64_t kNotLoaded = 4;
}  // namespace SphinxErrors

// How audio is handed to the decoder: in pieces of at least `pieceSamples` (capture buffers
// come every 10 ms; waking the decoder for each costs far more CPU than the same audio in
// 0.1 s pieces, as each call starts with its model out of the caches), with the partial
// hypothesis read once at least `readEverySamples` have been decoded since the last reading.
struct SphinxFeeding {
  std::size_t pieceSamples = 1600;
  std::size_t readEverySamples = 1600;
};

// One decoder on a thread of its own. The decoder loads in the background as soon as the
// channel exists and is then reused by every task: tasks run one after another as
// utterances, in the order they began, so a closing task finishes before the next one's
// audio is decoded.
class SphinxChannel {
 public:
  struct Options {
    SphinxModel model;
    std::string threadName = "quillory-sphinx";
    std::function<void(const std::string&)> log;                  // machinery lines
    std::function<void(const std::string& word)> onWordNotAdded;  // no pronunciation found
    SphinxFeeding feeding;
  };

  class Task {
   public:
    virtual ~Task() = default;
    // Float samples in -1...1 at 16 kHz, converted here so the caller may reuse its buffer.
    virtual void append(const float* samples, std::size_t count) = 0;
    // The rest of the audio decodes, then the final result (or the no-speech end) comes.
    virtual void endAudio() = 0;
    // Nothing is delivered once this returns.
    virtual void cancel() = 0;
  };

  explicit SphinxChannel(Options options);
  ~SphinxChannel();
  SphinxChannel(const SphinxChannel&) = delete;
  SphinxChannel& operator=(const SphinxChannel&) = delete;

  // Blocks until the background load is over; the failure when the decoder could not be made.
  std::optional<std::string> waitUntilLoaded() const;
  // Whether the background load is still under way (tasks begun meanwhile wait for it).
  bool isLoading() const;

  // A task with the vocabulary it should know (words the dictionary lacks are added first).
  std::shared_ptr<Task> begin(std::vector<std::string> contextualStrings, SphinxDelivery deliver);

  // Blocks until everything posted so far has been decoded and delivered.
  void waitUntilIdle() const;

  struct Core;

 private:
  std::shared_ptr<Core> core_;
};

}  // namespace quillory
