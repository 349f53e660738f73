/*
 * Drives SpeechTranscriber over the Sphinx backend from audio buffers to callbacks. A test calls
 * make, start, feed and endAudio in that order, then waits until the callback it expects has
 * filled its list. The callbacks come from other threads, so the lists are written and read under
 * one mutex, with one condition variable to announce changes.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <iostream>
#include <mutex>

#include "capture/speech/speech_transcriber.h"
#include "platform/speech/sphinx_recognizer_factory.h"
#include "runtime/clock.h"
#include "runtime/thread_serial_queue.h"
#include "tests/platform/speech_samples.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using ::testing::HasSubstr;

// As for the backend alone: flite speech loses about one word in seven.
constexpr double kMaxWordErrorRate = 0.25;

// A transcriber on real queues and the real decoder, its callbacks recorded.
class SphinxTranscriberTest : public ::testing::Test {
 protected:
  void make(bool me) {
    factory_ = std::make_shared<SphinxRecognizerFactory>();
    transcriber_ = SpeechTranscriber::create(
        me ? "tavro.speech.me" : "tavro.speech.tavro", me ? 0.5 : 2.0, factory_, clock_,
        [](const std::string& label) { return std::make_shared<ThreadSerialQueue>(label); });
    auto& t = *transcriber_;
    // The callbacks are set before a test calls start, so no early result is missed; each holds
    // this and goes through record, because it runs outside the test's thread.
    t.onPartial = [this](const std::string& text, int64_t) { record(partials_, text); };
    t.onFinal = [this](const std::string& text) { record(finals_, text); };
    t.onIdle = [this](const std::string& text) { record(idles_, text); };
    t.onDiagnostic = [this](const std::string& line) { record(lines_, line); };
    if (me) {
      t.setIsSecondEngine(true);
      t.setReopensAfterFinal(false);
    }
  }

  void TearDown() override {
    // The transcriber is stopped and released while the lists and mutex its callbacks use still
    // exist. The check covers a test that ends before make has created one.
    if (transcriber_) transcriber_->stop();
    transcriber_.reset();
    factory_.reset();
  }

  void record(std::vector<std::string>& into, const std::string& text) {
    {
      std::lock_guard lock(mutex_);
      into.push_back(text);
    }
    // Notified after the lock is released, so a woken waiter does not block on it at once.
    changed_.notify_all();
  }

  bool waitFor(const std::vector<std::string>& list) {
    std::unique_lock lock(mutex_);
    // All lists share the condition variable, so a new partial also wakes a test waiting for a
    // final; the predicate sends it back to sleep until its own list has an entry. After 60
    // seconds without one the result is false.
    return changed_.wait_for(lock, std::chrono::seconds(60), [&] { return !list.empty(); });
  }

  std::vector<std::string> copy(const std::vector<std::string>& list) {
    // Callbacks may still be appending when a test looks at its results, so the list is copied
    // under the lock.
    std::lock_guard lock(mutex_);
    return list;
  }

  void feed(const std::vector<float>& samples) {
    for (std::size_t at = 0; at < samples.size(); at += 1600) {
      const auto begin = samples.begin() + static_cast<long>(at);
      const auto end = samples.begin() + static_cast<long>(std::min(at + 1600, samples.size()));
      transcriber_->append(*makeMonoBuffer(std::vector<float>(begin, end)));
    }
  }

  SystemClock clock_;
  std::shared_ptr<SphinxRecognizerFactory> factory_;
  std::shared_ptr<SpeechTranscriber> transcriber_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::string> partials_, finals_, idles_, lines_;
  testing::TempDir dir_;
};

TEST_F(SphinxTranscriberTest, TavroSpeechGrowsPartialsToAFinalLine) {
  make(false);
  transcriber_->start();
  const std::string first = "the children played in the garden until dinner";
  const std::string second = "my brother bought a new car last week";
  auto audio = testing::silence(0.3);
  testing::appendSamples(audio, testing::fliteSpeech(first, dir_ / "first.wav"));
  testing::appendSamples(audio, testing::silence(1.0));
  testing::appendSamples(audio, testing::fliteSpeech(second, dir_ / "second.wav"));
  testing::appendSamples(audio, testing::silence(0.5));
  feed(audio);
  transcriber_->endAudio();
  ASSERT_TRUE(waitFor(finals_));

  const auto partials = copy(partials_);
  ASSERT_GE(partials.size(), 3u);
  EXPECT_GT(testing::normalizedWords(partials.back()).size(),
            2 * testing::normalizedWords(partials.front()).size());
  // The first final is compared with both sentences together, so the test fails if the one-second
  // pause between them ends the text early.
  const std::string finalText = copy(finals_).front();
  // The reference has 8 + 8 = 16 words, so four word errors give exactly 0.25 and still pass.
  const double rate = testing::wordErrorRate(first + " " + second, finalText);
  std::cout << "word error rate " << rate << ": " << finalText << "\n";
  EXPECT_LE(rate, kMaxWordErrorRate) << finalText;
  EXPECT_THAT(copy(lines_), ::testing::Contains(HasSubstr("mode on-device")));
}

TEST_F(SphinxTranscriberTest, SilentMeTaskGoesIdleWithTheNoSpeechEnd) {
  make(true);
  transcriber_->start();
  feed(testing::silence(1.5));
  transcriber_->endAudio();
  ASSERT_TRUE(waitFor(idles_));
  // The idle text joins the error's domain, code and message, the same three values the backend
  // delivers for silence.
  EXPECT_EQ(copy(idles_).front(), "kAFAssistantErrorDomain 1110: No speech detected");
  EXPECT_THAT(copy(finals_), ::testing::IsEmpty());
}

}  // namespace
}  // namespace quillory
