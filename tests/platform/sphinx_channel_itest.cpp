/*
 * Runs SphinxChannel on real speech made by flite and checks what its tasks deliver. A test begins
 * a task with a list of names and a handler, feeds it samples, calls endAudio and waits until a
 * final text or an error has arrived. The fixture's tests share one loaded channel along with its
 * log and list of rejected names, so those carry over from test to test. The last test builds a
 * channel of its own whose dictionary does not exist.
 */
#include "platform/speech/sphinx_channel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <iostream>
#include <mutex>

#include "platform/speech/sphinx_decoder.h"
#include "tests/platform/speech_deliveries.h"
#include "tests/platform/speech_samples.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using testing::Deliveries;
using testing::Delivery;

// flite speech through this model loses roughly one word in seven; a quarter leaves room for
// the short test texts while still failing a decoder that hears the wrong thing.
constexpr double kMaxWordErrorRate = 0.25;

// The handler keeps a reference, so the Deliveries object has to live until the task can deliver
// nothing more. That is why tests wait for the end of a task before they return.
SphinxDelivery collectInto(Deliveries& deliveries) {
  return [&deliveries](const std::optional<SphinxResult>& result,
                       const std::optional<SphinxFailure>& failure) {
    Delivery d;
    if (result) {
      d.text = result->text;
      d.isFinal = result->isFinal;
    }
    if (failure) {
      d.errorDomain = failure->domain;
      d.errorCode = failure->code;
      d.errorDescription = failure->description;
    }
    deliveries.add(std::move(d));
  };
}

// Feeds in pieces as a live capture would, by default 1600 samples or 0.1 s at 16 kHz. The last
// piece may be shorter: 4000 samples go in as 1600, 1600 and 800.
void feed(SphinxChannel::Task& task, const std::vector<float>& samples, std::size_t chunk = 1600) {
  for (std::size_t at = 0; at < samples.size(); at += chunk) {
    task.append(samples.data() + at, std::min(chunk, samples.size() - at));
  }
}

class SphinxChannelTest : public ::testing::Test {
 protected:
  // The model is loaded once for the whole suite rather than for each test. Waiting here keeps
  // load time out of the tests and reports a failed load at its source.
  static void SetUpTestSuite() {
    channel_ = new SphinxChannel(SphinxChannel::Options{SphinxModel::standard(), "sphinx-test",
                                                        [](const std::string& line) {
                                                          std::lock_guard lock(logMutex_);
                                                          log_.push_back(line);
                                                        },
                                                        [](const std::string& word) {
                                                          std::lock_guard lock(logMutex_);
                                                          notAdded_.push_back(word);
                                                        }});
    ASSERT_EQ(channel_->waitUntilLoaded(), std::nullopt);
  }
  static void TearDownTestSuite() {
    delete channel_;
    channel_ = nullptr;
  }

  // The counter gives each clip of a test its own file, speech0.wav, speech1.wav and so on, so a
  // later clip does not overwrite an earlier one.
  std::vector<float> speech(const std::string& text) {
    return testing::fliteSpeech(text, dir_ / ("speech" + std::to_string(clips_++) + ".wav"));
  }

  static SphinxChannel* channel_;
  // Static because the shared channel's callbacks outlive any one fixture object. The callbacks
  // write both lists under this mutex, so a test must hold it to read them.
  static std::mutex logMutex_;
  static std::vector<std::string> log_;
  static std::vector<std::string> notAdded_;
  testing::TempDir dir_;
  int clips_ = 0;
};

SphinxChannel* SphinxChannelTest::channel_ = nullptr;
std::mutex SphinxChannelTest::logMutex_;
std::vector<std::string> SphinxChannelTest::log_;
std::vector<std::string> SphinxChannelTest::notAdded_;

TEST_F(SphinxChannelTest, SentencesAcrossPausesGrowOneCumulativeText) {
  const std::vector<std::string> sentences = {"the weather is lovely today",
                                              "i would like a cup of tea",
                                              "please open the window in the kitchen"};
  // Silence leads the speech, and the full second after each sentence gives the recognizer a pause
  // that could end an utterance. The text must still carry on across it.
  std::vector<float> audio = testing::silence(0.3);
  for (const auto& sentence : sentences) {
    testing::appendSamples(audio, speech(sentence));
    testing::appendSamples(audio, testing::silence(1.0));
  }
  Deliveries deliveries;
  auto task = channel_->begin({}, collectInto(deliveries));
  feed(*task, audio);
  task->endAudio();
  ASSERT_TRUE(deliveries.waitForEnd());

  const auto partials = deliveries.partials();
  ASSERT_GE(partials.size(), 3u);
  // Cumulative across the pauses: the last partial holds words of every sentence, far more
  // than the first one did.
  EXPECT_GT(testing::normalizedWords(partials.back()).size(),
            2 * testing::normalizedWords(partials.front()).size());
  const auto finalText = deliveries.finalText();
  ASSERT_TRUE(finalText.has_value());
  const std::string reference = sentences[0] + " " + sentences[1] + " " + sentences[2];
  const double rate = testing::wordErrorRate(reference, *finalText);
  std::cout << "word error rate " << rate << ": " << *finalText << "\n";
  // The reference has 19 words, so four errors pass (4 / 19 is about 0.21) and five fail (about
  // 0.26).
  EXPECT_LE(rate, kMaxWordErrorRate) << "final: " << *finalText;
  EXPECT_EQ(deliveries.error(), std::nullopt);
}

TEST_F(SphinxChannelTest, SilenceEndsWithNoSpeech) {
  Deliveries deliveries;
  auto task = channel_->begin({}, collectInto(deliveries));
  feed(*task, testing::silence(2.0));
  task->endAudio();
  // An error counts as an end too, so this returns without a final text.
  ASSERT_TRUE(deliveries.waitForEnd());
  const auto error = deliveries.error();
  ASSERT_TRUE(error.has_value());
  EXPECT_EQ(error->errorDomain, "kAFAssistantErrorDomain");
  EXPECT_EQ(error->errorCode, 1110);
  EXPECT_EQ(error->errorDescription, "No speech detected");
  // Silence must not show up as a passing guess either, which a user would see as words nobody
  // said.
  EXPECT_THAT(deliveries.partials(), ::testing::IsEmpty());
}

TEST_F(SphinxChannelTest, CancelledTaskDeliversNothingAndTheNextStartsClean) {
  Deliveries first;
  auto cancelled = channel_->begin({}, collectInto(first));
  feed(*cancelled, speech("the cat sat on the mat"));
  cancelled->cancel();
  // Counted right after cancel returns: partials from before it are allowed, but a delivery that
  // arrives later makes the comparison below fail.
  const std::size_t seen = first.all().size();
  // Appending to a cancelled task and ending it must do no harm and must not leak audio into the
  // next task.
  feed(*cancelled, speech("this audio arrives after the cancel"));
  cancelled->endAudio();

  Deliveries second;
  auto next = channel_->begin({}, collectInto(second));
  feed(*next, speech("good morning"));
  next->endAudio();
  ASSERT_TRUE(second.waitForEnd());
  // Lets the channel finish its remaining work, so that a late delivery to the cancelled task
  // would be counted before the check.
  channel_->waitUntilIdle();

  EXPECT_EQ(first.all().size(), seen);
  ASSERT_TRUE(second.finalText().has_value());
  // With two reference words, a limit of 0.5 allows one wrong word.
  EXPECT_LE(testing::wordErrorRate("good morning", *second.finalText()), 0.5)
      << *second.finalText();
  EXPECT_THAT(*second.finalText(), ::testing::Not(::testing::HasSubstr("mat")));
}

TEST_F(SphinxChannelTest, TaskEndedBeforeTheNextBeginsFinishesFirst) {
  Deliveries first, second;
  std::mutex orderMutex;
  std::vector<int> order;
  // Wraps collectInto to note which task each delivery belongs to. The order lock is released
  // before the inner handler runs, so the two locks are never held together.
  auto recordInto = [&](Deliveries& d, int which) {
    return [&, which, inner = collectInto(d)](const std::optional<SphinxResult>& r,
                                              const std::optional<SphinxFailure>& f) {
      {
        std::lock_guard lock(orderMutex);
        order.push_back(which);
      }
      inner(r, f);
    };
  };
  auto a = channel_->begin({}, recordInto(first, 1));
  feed(*a, speech("open the door"));
  a->endAudio();
  // The second task begins without waiting for the first, whose audio may still be in work. The
  // channel has to queue them and keep their words apart.
  auto b = channel_->begin({}, recordInto(second, 2));
  feed(*b, speech("close the window"));
  b->endAudio();
  // Only the second task is waited for: if tasks finish in order, the first one's final text must
  // be there by now.
  ASSERT_TRUE(second.waitForEnd());
  ASSERT_TRUE(first.finalText().has_value());
  ASSERT_TRUE(second.finalText().has_value());
  EXPECT_THAT(*first.finalText(), ::testing::HasSubstr("door"));
  EXPECT_THAT(*second.finalText(), ::testing::Not(::testing::HasSubstr("door")));
  std::lock_guard lock(orderMutex);
  ASSERT_FALSE(order.empty());
  // Every delivery of the first task comes before any of the second.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(SphinxChannelTest, NameMissingFromTheDictionaryIsRecognizedOnceAdded) {
  // The same recording serves both runs, so the list of names is the only difference between them.
  const auto audio = speech("captain starwhisker landed the ship");
  std::vector<float> padded = testing::silence(0.3);
  testing::appendSamples(padded, audio);
  testing::appendSamples(padded, testing::silence(0.5));

  Deliveries before;
  auto plain = channel_->begin({}, collectInto(before));
  feed(*plain, padded);
  plain->endAudio();
  ASSERT_TRUE(before.waitForEnd());
  ASSERT_TRUE(before.finalText().has_value());
  // The match is case-sensitive: the capitalised spelling can come only from the name passed to
  // begin, as the spoken text is lower-case.
  EXPECT_THAT(*before.finalText(), ::testing::Not(::testing::HasSubstr("Starwhisker")));

  Deliveries after;
  // One name that can be added and one that cannot: the second must be reported through the
  // callback without stopping the task or the other name.
  auto withName = channel_->begin({"Starwhisker", "Zq"}, collectInto(after));
  feed(*withName, padded);
  withName->endAudio();
  ASSERT_TRUE(after.waitForEnd());
  ASSERT_TRUE(after.finalText().has_value());
  std::cout << "without the name: " << *before.finalText() << "\nwith it: " << *after.finalText()
            << "\n";
  EXPECT_THAT(*after.finalText(), ::testing::HasSubstr("Starwhisker"));

  std::lock_guard lock(logMutex_);
  // The list is shared by the suite and never cleared, so another test that passes a name the
  // channel rejects would break this exact match.
  EXPECT_THAT(notAdded_, ::testing::ElementsAre("Zq"));
  EXPECT_THAT(log_, ::testing::Contains(::testing::HasSubstr("Starwhisker")));
}

TEST(SphinxChannel, MissingModelFileFailsTheLoadAndNamesTheFile) {
  SphinxModel model = SphinxModel::standard();
  model.dictionary = "/nonexistent/quillory/cmudict-en-us.dict";
  // Declared outside the block so that they outlive the channel, whose callback refers to them.
  std::vector<std::string> log;
  std::mutex logMutex;
  {
    SphinxChannel channel(SphinxChannel::Options{model, "sphinx-missing",
                                                 [&](const std::string& line) {
                                                   std::lock_guard lock(logMutex);
                                                   log.push_back(line);
                                                 },
                                                 nullptr});
    const auto failure = channel.waitUntilLoaded();
    ASSERT_TRUE(failure.has_value());
    EXPECT_THAT(*failure, ::testing::HasSubstr("/nonexistent/quillory/cmudict-en-us.dict"));

    Deliveries deliveries;
    // After a failed load begin still returns a usable task, and its handler gets the failure as
    // an error, so a caller is not left waiting.
    auto task = channel.begin({}, collectInto(deliveries));
    task->endAudio();
    ASSERT_TRUE(deliveries.waitForEnd());
    ASSERT_TRUE(deliveries.error().has_value());
    EXPECT_EQ(deliveries.error()->errorDomain, "PocketSphinx");
  }
  // Read without the lock, which relies on the channel having been destroyed at the end of the
  // block and making no more calls.
  EXPECT_THAT(log, ::testing::Contains(::testing::HasSubstr("cmudict-en-us.dict")));
}

}  // namespace
}  // namespace quillory
