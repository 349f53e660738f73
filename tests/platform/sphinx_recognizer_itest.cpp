/*
 * Sends synthesized speech through the Sphinx recognizer and checks what its tasks deliver:
 * growing partials, then a final text or an error, from a thread other than the test's. A run
 * makes a request, opens a task on it, appends audio in chunks, calls endAudio and waits for the
 * end before reading results. The fixture's tests share one loaded factory, so work left over from
 * one task could disturb the next, which several tests look for. Two tests outside the fixture
 * build their own factory, to catch it while it is loading or with a file missing.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <mutex>
#include <thread>

#include "platform/speech/sphinx_recognizer_factory.h"
#include "tests/platform/speech_deliveries.h"
#include "tests/platform/speech_samples.h"
#include "tests/support/temp_dir.h"

namespace quillory {
namespace {

using ::testing::Contains;
using testing::Deliveries;
using ::testing::HasSubstr;
using ::testing::Not;

// flite speech through this model loses roughly one word in seven; a quarter leaves room for
// the short test texts while still failing a decoder that hears the wrong thing.
constexpr double kMaxWordErrorRate = 0.25;

// Gathers diagnostic lines that may come from the factory's thread while the test reads, hence the
// mutex; lines returns a copy, so checks work on a fixed snapshot.
class Log {
 public:
  // The returned function keeps a pointer to this object, so the Log has to outlive whatever may
  // still call it.
  SpeechDiagnosticSink sink() {
    return [this](const std::string& line) {
      std::lock_guard lock(mutex_);
      lines_.push_back(line);
    };
  }
  std::vector<std::string> lines() const {
    std::lock_guard lock(mutex_);
    return lines_;
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::string> lines_;
};

// A recognition task through the interface, as a transcriber drives it.
struct TaskRun {
  std::shared_ptr<SpeechRecognitionRequest> request;
  std::shared_ptr<SpeechRecognitionTask> task;
  Deliveries deliveries;

  // Appends the samples in order without ending the request; the caller must call endAudio itself.
  // The last chunk is cut to what remains: 4000 samples go out as 1600, 1600 and 800, and an empty
  // vector appends nothing.
  void feed(const std::vector<float>& samples, std::size_t chunk = 1600) {
    for (std::size_t at = 0; at < samples.size(); at += chunk) {
      const auto end = samples.begin() + static_cast<long>(std::min(at + chunk, samples.size()));
      request->append(
          makeMonoBuffer(std::vector<float>(samples.begin() + static_cast<long>(at), end)));
    }
  }
};

class SphinxRecognizerTest : public ::testing::Test {
 protected:
  // Loaded before the first test: its load line must reach no test's log after that test.
  static void SetUpTestSuite() {
    factory_ = new SphinxRecognizerFactory();
    factory_->waitUntilLoaded();
  }
  static void TearDownTestSuite() {
    delete factory_;
    factory_ = nullptr;
  }

  std::shared_ptr<SpeechRecognizer> recognizer() {
    auto made = factory_->makeRecognizer("en-US", log_.sink());
    // A fatal ASSERT cannot be used in a function that returns a value, so a null recognizer is
    // reported here and still returned.
    EXPECT_NE(made, nullptr);
    return made;
  }

  std::unique_ptr<TaskRun> start(SpeechRecognizer& recognizer,
                                 std::vector<std::string> contextualStrings = {}) {
    // Kept on the heap so that deliveries stays at one address when the run is returned or moved
    // into a vector, since the task already holds its handler.
    auto run = std::make_unique<TaskRun>();
    SpeechRequestSettings settings;
    // The extra words travel with the request's settings, so they must be set before makeRequest.
    settings.contextualStrings = std::move(contextualStrings);
    run->request = recognizer.makeRequest(settings);
    run->task = recognizer.recognitionTask(run->request, run->deliveries.handler());
    EXPECT_NE(run->task, nullptr);
    return run;
  }

  std::vector<float> speech(const std::string& text) {
    // The counter gives each clip its own file, speech0.wav, speech1.wav and so on, so a test that
    // speaks several sentences does not overwrite an earlier one.
    return testing::fliteSpeech(text, dir_ / ("speech" + std::to_string(clips_++) + ".wav"));
  }

  std::vector<float> padded(const std::vector<float>& audio) {
    auto out = testing::silence(0.3);
    testing::appendSamples(out, audio);
    testing::appendSamples(out, testing::silence(0.5));
    return out;
  }

  static SphinxRecognizerFactory* factory_;
  Log log_;
  testing::TempDir dir_;
  int clips_ = 0;
};

SphinxRecognizerFactory* SphinxRecognizerTest::factory_ = nullptr;

TEST_F(SphinxRecognizerTest, MakesOnDeviceRecognizersForUSEnglishOnly) {
  auto made = recognizer();
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->isAvailable());
  EXPECT_TRUE(made->supportsOnDeviceRecognition());
  EXPECT_EQ(factory_->makeRecognizer("fr-FR", log_.sink()), nullptr);
}

TEST_F(SphinxRecognizerTest, SentencesAcrossPausesGrowPartialsToOneCumulativeFinal) {
  const std::vector<std::string> sentences = {"the weather is lovely today",
                                              "i would like a cup of tea",
                                              "please open the window in the kitchen"};
  std::vector<float> audio = testing::silence(0.3);
  for (const auto& sentence : sentences) {
    testing::appendSamples(audio, speech(sentence));
    testing::appendSamples(audio, testing::silence(1.0));
  }
  auto made = recognizer();
  auto run = start(*made);
  run->feed(audio);
  run->request->endAudio();
  ASSERT_TRUE(run->deliveries.waitForEnd());

  const auto partials = run->deliveries.partials();
  ASSERT_GE(partials.size(), 3u);
  // One task, one text: the pauses between the sentences do not restart it, so the last
  // partial holds words of every sentence, far more than the first did.
  EXPECT_GT(testing::normalizedWords(partials.back()).size(),
            2 * testing::normalizedWords(partials.front()).size());
  const auto finalText = run->deliveries.finalText();
  ASSERT_TRUE(finalText.has_value());
  // The reference has 5 + 7 + 7 = 19 words, so four word errors pass (4 / 19 is about 0.21) and
  // five fail (5 / 19 is about 0.26).
  const double rate =
      testing::wordErrorRate(sentences[0] + " " + sentences[1] + " " + sentences[2], *finalText);
  std::cout << "word error rate " << rate << ": " << *finalText << "\n";
  EXPECT_LE(rate, kMaxWordErrorRate) << *finalText;
  EXPECT_EQ(run->deliveries.error(), std::nullopt);
}

TEST_F(SphinxRecognizerTest, SilenceEndsWithNoSpeechOnTheBackendThread) {
  auto made = recognizer();
  auto run = start(*made);
  run->feed(testing::silence(2.0));
  run->request->endAudio();
  ASSERT_TRUE(run->deliveries.waitForEnd());
  // Silence is reported as an error, not as an empty final text, and no partial may come before
  // it.
  EXPECT_EQ(run->deliveries.error(),
            (SpeechRecognitionError{"kAFAssistantErrorDomain", 1110, "No speech detected"}));
  EXPECT_THAT(run->deliveries.partials(), ::testing::IsEmpty());
  // Results arrive on another thread, so a handler must guard whatever it shares with the thread
  // that opened the task.
  for (const auto& d : run->deliveries.all()) EXPECT_NE(d.thread, std::this_thread::get_id());
}

TEST_F(SphinxRecognizerTest, AudioAppendedBeforeTheTaskIsHeard) {
  auto made = recognizer();
  auto run = std::make_unique<TaskRun>();
  run->request = made->makeRequest({});
  run->feed(padded(speech("good morning")));
  // Even the end of the audio is signalled before a task exists, so the request has to keep both
  // the samples and the end for the task that attaches later.
  run->request->endAudio();
  run->task = made->recognitionTask(run->request, run->deliveries.handler());
  ASSERT_TRUE(run->deliveries.waitForEnd());
  ASSERT_TRUE(run->deliveries.finalText().has_value());
  EXPECT_THAT(*run->deliveries.finalText(), HasSubstr("morning"));
}

TEST_F(SphinxRecognizerTest, CancelledTaskDeliversNothingMoreAndTheNextStartsClean) {
  auto made = recognizer();
  auto cancelled = start(*made);
  cancelled->feed(speech("the cat sat on the mat"));
  cancelled->task->cancel();
  // Counted once cancel has returned: deliveries made before that are allowed, and a later one
  // would raise the count.
  const std::size_t seen = cancelled->deliveries.all().size();
  // More audio, an end and a second cancel must all be accepted on a cancelled task without a
  // delivery.
  cancelled->feed(speech("this audio arrives after the cancel"));
  cancelled->request->endAudio();
  cancelled->task->cancel();

  // The test's own reference to this recognizer goes when the statement ends, so the task must go
  // on without the caller holding it.
  auto next = start(*recognizer());
  next->feed(padded(speech("good morning")));
  next->request->endAudio();
  ASSERT_TRUE(next->deliveries.waitForEnd());
  // The end of the next task does not by itself prove that nothing is still pending for the
  // cancelled one, so the count is compared only after the backend is idle.
  factory_->waitUntilIdle();

  EXPECT_EQ(cancelled->deliveries.all().size(), seen);
  ASSERT_TRUE(next->deliveries.finalText().has_value());
  EXPECT_THAT(*next->deliveries.finalText(), HasSubstr("morning"));
  EXPECT_THAT(*next->deliveries.finalText(), Not(HasSubstr("mat")));
}

TEST_F(SphinxRecognizerTest, ClosingTaskFinishesBeforeTheNextTaskIsDecoded) {
  std::mutex orderMutex;
  std::vector<int> order;
  auto startRecorded = [&](TaskRun& run, int which) {
    auto made = recognizer();
    run.request = made->makeRequest({});
    // The task number and the inner handler are captured by value because they are gone once
    // startRecorded returns. The mutex and the list are captured by reference; they are declared
    // before both runs and so are destroyed after them.
    run.task = made->recognitionTask(run.request, [&, which, inner = run.deliveries.handler()](
                                                      std::optional<SpeechRecognitionResult> r,
                                                      std::optional<SpeechRecognitionError> e) {
      {
        // The delivery is noted before inner can wake waitForEnd, so order is complete when the
        // wait returns. The lock ends with this block and is not held while inner runs.
        std::lock_guard lock(orderMutex);
        order.push_back(which);
      }
      inner(std::move(r), std::move(e));
    });
  };
  TaskRun first, second;
  startRecorded(first, 1);
  first.feed(padded(speech("open the door")));
  first.request->endAudio();
  // The next task opens at once, while the first still has audio to decode.
  startRecorded(second, 2);
  second.feed(padded(speech("close the window")));
  second.request->endAudio();
  // Waiting for the second task is enough: if the first had not finished by then, the check of its
  // final text would fail.
  ASSERT_TRUE(second.deliveries.waitForEnd());

  ASSERT_TRUE(first.deliveries.finalText().has_value());
  ASSERT_TRUE(second.deliveries.finalText().has_value());
  EXPECT_THAT(*first.deliveries.finalText(), HasSubstr("door"));
  EXPECT_THAT(*second.deliveries.finalText(), Not(HasSubstr("door")));
  std::lock_guard lock(orderMutex);
  // The list is sorted only if each 1 stands before each 2: 1, 1, 2, 2 passes, while 1, 2, 1 means
  // the second task delivered before the first was done.
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(SphinxRecognizerTest, NameMissingFromTheDictionaryIsRecognizedOnceAdded) {
  // The same samples serve all three runs, so a difference in the text comes from the added words
  // and not from the speech.
  const auto audio = padded(speech("captain starwhisker landed the ship"));
  auto before = start(*recognizer());
  before->feed(audio);
  before->request->endAudio();
  ASSERT_TRUE(before->deliveries.waitForEnd());
  ASSERT_TRUE(before->deliveries.finalText().has_value());

  std::vector<std::unique_ptr<TaskRun>> withName;
  // The second round shows that the name still works when a later task asks for it again, and
  // gives the log a chance to repeat itself.
  for (int i = 0; i < 2; ++i) {
    // Three kinds of word: one that can be pieced together from dictionary words, one that cannot
    // be spelled, and one the dictionary already has.
    withName.push_back(start(*recognizer(), {"Starwhisker", "Zq", "captain"}));
    withName.back()->feed(audio);
    withName.back()->request->endAudio();
    ASSERT_TRUE(withName.back()->deliveries.waitForEnd());
    ASSERT_TRUE(withName.back()->deliveries.finalText().has_value());
  }
  std::cout << "without the name: " << *before->deliveries.finalText()
            << "\nwith it: " << *withName[0]->deliveries.finalText() << "\n";
  EXPECT_THAT(*before->deliveries.finalText(), Not(HasSubstr("Starwhisker")));
  // The match is case-sensitive, so the name must come back as the request spelled it, not in the
  // lower case of the spoken text.
  EXPECT_THAT(*withName[0]->deliveries.finalText(), HasSubstr("Starwhisker"));
  EXPECT_THAT(*withName[1]->deliveries.finalText(), HasSubstr("Starwhisker"));

  const auto lines = log_.lines();
  // Both rounds asked for "Zq", yet the word that cannot be spelled is logged once and not once
  // per task.
  EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                          [](const std::string& l) { return l.find("\"Zq\"") != l.npos; }),
            1);
  EXPECT_THAT(lines, Contains(HasSubstr("\"Starwhisker\"")));
  // A word the dictionary has needs nothing.
  EXPECT_THAT(lines, Not(Contains(HasSubstr("\"captain\""))));
}

// A Start right after launch: the recognizer is made while the model still loads, and its task
// hears everything once the load is over.
TEST(SphinxRecognizerFactory, ARecognizerMadeWhileTheModelLoadsDoesNotWaitForIt) {
  testing::TempDir dir;
  const std::string sentence = "the weather is lovely today";
  // The clip is made before the factory exists; synthesizing it afterwards would use up the
  // loading time that the check on the log relies on.
  auto audio = testing::silence(0.3);
  testing::appendSamples(audio, testing::fliteSpeech(sentence, dir / "speech.wav"));
  testing::appendSamples(audio, testing::silence(0.5));

  Log log;  // outlives the factory, whose thread writes to it
  SphinxRecognizerFactory factory;
  auto made = factory.makeRecognizer("en-US", log.sink());
  ASSERT_NE(made, nullptr);
  // The load (over half a second) has not ended yet: its line has not come.
  EXPECT_THAT(log.lines(), Not(Contains(HasSubstr("sphinx decoder loaded"))));

  TaskRun run;
  run.request = made->makeRequest(SpeechRequestSettings{});
  run.task = made->recognitionTask(run.request, run.deliveries.handler());
  ASSERT_NE(run.task, nullptr);
  run.feed(audio);
  run.request->endAudio();
  ASSERT_TRUE(run.deliveries.waitForEnd());
  // Nothing fed before the load was over is lost: the words begin with the sentence's first.
  ASSERT_TRUE(run.deliveries.finalText().has_value());
  // A word error rate would tolerate a lost opening word; the prefix check does not.
  EXPECT_THAT(*run.deliveries.finalText(), ::testing::StartsWith("the weather is"));
  EXPECT_THAT(log.lines(), Contains(HasSubstr("sphinx decoder loaded")));
}

TEST(SphinxRecognizerFactory, MissingModelFileFailsTheMakeAndTheLogNamesIt) {
  SphinxModel model = SphinxModel::standard();
  // Only the dictionary path differs from the standard model, which ties the failure and the
  // logged path to this one file.
  model.dictionary = "/nonexistent/quillory/cmudict-en-us.dict";
  SphinxRecognizerFactory factory(model);
  Log log;
  EXPECT_EQ(factory.makeRecognizer("en-US", log.sink()), nullptr);
  // The second make fails as well but adds no line, so a caller that keeps trying does not fill
  // the log.
  EXPECT_EQ(factory.makeRecognizer("en-US", log.sink()), nullptr);
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_THAT(lines[0], HasSubstr("/nonexistent/quillory/cmudict-en-us.dict"));
}

}  // namespace
}  // namespace quillory
