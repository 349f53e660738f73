/*
 * Runs SpeechTranscriber against a scripted recognizer on virtual time and compares every callback
 * and the important diagnostic lines. A script says what each recognition task delivers and when;
 * Harness moves the clock, lets the transcriber's queue and the backend take turns until both are
 * at rest, and records callbacks as short texts. Most behaviour sits in the table from
 * scenarios(), which one test replays. The tests after it cover posted settings, the preroll,
 * counters, release with work still queued, and appending from real threads.
 */
#include "capture/speech/speech_transcriber.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/support/text.h"
#include "runtime/manual_scheduler.h"
#include "runtime/manual_serial_queue.h"
#include "runtime/thread_serial_queue.h"
#include "tests/support/capture/scripted_recognizer.h"

namespace quillory {
namespace {

using quillory::testing::ScriptedRecognizer;
using quillory::testing::ScriptedRecognizerFactory;
using quillory::testing::ScriptedStep;
using quillory::testing::ScriptedTaskRecord;
using Make = ScriptedRecognizer::Make;

// The queue label is "tavro.speech." followed by the transcriber's label, which is why the prefix
// appears twice in it.
constexpr const char* tavroLabel = "tavro.speech.tavro";
constexpr const char* meLabel = "tavro.speech.me";
constexpr const char* tavroQueue = "tavro.speech.tavro.speech.tavro";
// At 16 kHz this is 0.1 s, so a number of buffers divided by ten gives seconds of audio throughout
// the tests.
constexpr uint32_t bufferFrames = 1600;

// A recognizer that can be made. Without steps its tasks open and accept audio but never deliver
// anything, which is how the tests imitate silence or a deaf recognizer.
ScriptedRecognizer works(std::vector<ScriptedStep> steps = {}) {
  return ScriptedRecognizer{Make::recognizer, true, std::move(steps)};
}

// A recognizer that fails in the given way: it can't be created, it reports itself unavailable, or
// it returns no task. The last kind leaves no task record in the backend, so task(0) is then the
// first task that really opened.
ScriptedRecognizer fails(Make make, bool supportsOnDevice = true) {
  return ScriptedRecognizer{make, supportsOnDevice, {}};
}

// One transcriber on virtual time, with the scripted backend and every callback recorded as
// a short event text ("partial 1 hello", "ended 0.30", "active false").
class Harness {
 public:
  // The two kinds differ in their preroll, 0.5 s for Me and 2 s for the tavro, and in the two
  // switches set at the end. Callbacks are attached here, before any test starts the transcriber,
  // so nothing from the start is missed.
  explicit Harness(bool me) : label_(me ? meLabel : tavroLabel) {
    backend = std::make_shared<ScriptedRecognizerFactory>(scheduler);
    // Used for every recognizer made after the scripts of a test run out.
    backend->setDefaultScript(works());
    transcriber = SpeechTranscriber::create(
        label_, me ? 0.5 : 2.0, backend, scheduler, [this](const std::string& label) {
          queue = std::make_shared<ManualSerialQueue>(label, scheduler);
          return queue;
        });
    auto& t = *transcriber;
    t.onPartial = [this](const std::string& text, int64_t g) {
      record("partial " + std::to_string(g) + " " + text);
    };
    t.onFinal = [this](const std::string& text) { record("final " + text); };
    t.onRestart = [this] { record("restart"); };
    // The age is the time since the last partial, or since the task opened if it had none. An end
    // that isn't forced would carry the extra word and so fail the exact comparison of events.
    t.onUtteranceEnded = [this](double age, bool force) {
      record("ended " + Text::fixed(age, 2) + (force ? "" : " unforced"));
    };
    t.onGaveUp = [this](const std::string& reason) { record("gaveUp " + reason); };
    t.onActive = [this](bool live) { record(std::string("active ") + (live ? "true" : "false")); };
    t.onDiagnostic = [this](const std::string& line) {
      // Every line must begin with the transcriber's label. It is checked here once and then cut
      // off so that expected lines stay short; min keeps substr from throwing on a line shorter
      // than the prefix.
      const std::string prefix = label_ + ": ";
      EXPECT_EQ(line.rfind(prefix, 0), 0u) << line;
      lines.push_back(line.substr(std::min(prefix.size(), line.size())));
    };
    t.onStarved = [this](const std::string& reason) { record("starved " + reason); };
    // Only counted, since a poll comes on every half-second tick and would bury the other events.
    t.onPoll = [this](Date) { ++polls; };
    t.onIdle = [this](const std::string& text) { record("idle " + text); };
    t.onFastFailure = [this](const std::string& text) { record("fastFailure " + text); };
    t.onMicEngineStalled = [this] { record("micStalled"); };
    t.onClash = [this] { record("clash"); };
    // Me stays closed after a final result unless a test switches reopening back on.
    if (me) {
      t.setIsSecondEngine(true);
      t.setReopensAfterFinal(false);
    }
  }

  void record(std::string event) { events.push_back(std::move(event)); }

  // Runs what the queue and the backend have to do at this moment, until neither has more.
  void settle() {
    // Running the queue can open tasks whose steps are due at once, and delivering those steps
    // posts new work to the queue. A round that delivers nothing leaves nothing new to run, so
    // that is the end. The limit turns an endless exchange into a test failure instead of a hang.
    for (int round = 0; round < 1000; ++round) {
      const int before = backend->deliveredCount();
      scheduler.runPending();
      backend->deliverDue();
      if (backend->deliveredCount() == before) return;
    }
    ADD_FAILURE() << "the transcriber and its backend never came to rest";
  }

  // Moves virtual time in 10 ms steps, letting the backend deliver what falls due on the way.
  void advance(double seconds) {
    // Rounded, because a product such as 0.29 * 100 falls just below the whole number and a plain
    // cast would lose a step.
    const long steps = std::lround(seconds * 100);
    for (long i = 0; i < steps; ++i) {
      ++ticks_;
      // Each step aims at the absolute time ticks_ / 100 and moves only by what is missing. Adding
      // 0.01 thousands of times would let rounding errors grow and push ticks and scripted steps
      // out of order.
      scheduler.advance(
          std::max(0.0, static_cast<double>(ticks_) / 100.0 - scheduler.monotonicSeconds()));
      settle();
    }
  }

  // `count` buffers of 1600 frames at a constant level; the last sample, which the level
  // measurement skips, carries a running number so tests can tell the buffers apart.
  void feed(int count, float level) {
    for (int i = 0; i < count; ++i) {
      std::vector<float> samples(bufferFrames, level);
      // Markers start at 1 and go on across calls, so a test can name exactly which buffers a task
      // heard.
      samples.back() = static_cast<float>(nextMarker++);
      transcriber->append(*makeMonoBuffer(samples));
    }
    // Settled only after the whole batch, with the clock unmoved: 20 buffers count as 2 s of audio
    // but arrive at one moment.
    settle();
  }

  void start() {
    transcriber->start();
    settle();
  }
  void stop() {
    transcriber->stop();
    settle();
  }

  // Reads the running numbers back from the last sample of each buffer a task was given, in the
  // order they were appended. Small whole numbers are exact as float, so the cast loses nothing.
  static std::vector<int> markers(const ScriptedTaskRecord& task) {
    std::vector<int> result;
    for (const auto& buffer : task.appended) {
      result.push_back(static_cast<int>(buffer->floatChannel(0)[buffer->frameLength() - 1]));
    }
    return result;
  }

  int count(const std::string& prefix) const {
    return static_cast<int>(std::count_if(events.begin(), events.end(),
                                          [&](const auto& e) { return e.rfind(prefix, 0) == 0; }));
  }
  bool logged(const std::string& prefix) const {
    return std::any_of(lines.begin(), lines.end(),
                       [&](const auto& line) { return line.rfind(prefix, 0) == 0; });
  }

  ManualScheduler scheduler;
  std::shared_ptr<ScriptedRecognizerFactory> backend;
  std::shared_ptr<ManualSerialQueue> queue;
  std::shared_ptr<SpeechTranscriber> transcriber;
  std::vector<std::string> events;
  std::vector<std::string> lines;
  int polls = 0;
  int nextMarker = 1;

 private:
  std::string label_;
  long ticks_ = 0;
};

std::vector<int> range(int first, int last) {
  std::vector<int> result;
  for (int i = first; i <= last; ++i) result.push_back(i);
  return result;
}

// Every expected line appears, in this order, among the lines written.
void expectLinesInOrder(const std::vector<std::string>& lines,
                        const std::vector<std::string>& expected) {
  auto at = lines.begin();
  for (const auto& line : expected) {
    auto found = std::find(at, lines.end(), line);
    if (found == lines.end()) {
      std::string written;
      for (const auto& l : lines) written += "\n  " + l;
      ADD_FAILURE() << "missing (in order): " << line << "\nwritten:" << written;
      return;
    }
    // Moving past the match means a line listed several times must have been written that often.
    // The deaf scenario relies on this for its four equal lines.
    at = found + 1;
  }
}

// One row of the table. The fields differ in strictness: events must match completely and in
// order, lines may have others between them, and absent rules out whole prefixes. A script list
// shorter than the number of tasks is normal.
struct Scenario {
  std::string name;
  bool me = false;
  std::vector<ScriptedRecognizer> scripts;  // one per recognizer made; then a quiet one
  std::function<void(Harness&)> run;
  std::vector<std::string> events;  // every callback but onPoll and onDiagnostic, exactly
  std::vector<std::string> lines;   // written in this order (others may come between)
  std::vector<std::string> absent;  // no line begins with these
  // Runs last, for what the texts can't show, such as the buffers a task heard or its settings;
  // left empty by most rows.
  std::function<void(Harness&)> check = nullptr;
};

// The figures follow from the feeding: 20 buffers at a constant level of 0.1 have an RMS of
// 0.1000. The second text differs only in the partial count, which goes on over the tasks of a
// session.
const std::string deafLine =
    "deaf: 20s of speech-level audio rms=0.1000 recentBuffers=20 partials=0. Reopening without "
    "requiring on-device.";
const std::string deafAfterWordLine =
    "deaf: 20s of speech-level audio rms=0.1000 recentBuffers=20 partials=1. Reopening without "
    "requiring on-device.";
const std::string noSpeechText = "kAFAssistantErrorDomain 1110: No speech detected";
const std::string idleLineStart = "idle: No speech detected (" + noSpeechText + ") taskAge=";

std::vector<ScriptedStep> partialsEverySecond() {
  std::vector<ScriptedStep> steps;
  // Words at 0.25, 1.25 and so on to 57.25, so there is never a long pause in which the task could
  // be replaced quietly.
  for (int k = 0; k <= 57; ++k) steps.push_back(ScriptedStep::partial(k + 0.25, "word"));
  return steps;
}

std::vector<std::string> ceilingEvents() {
  std::vector<std::string> events{"active true"};
  // All 58 partials carry task number 1. The last came at 57.25 and the task is closed on the tick
  // at 57.5, hence the age of 0.25.
  for (int k = 0; k <= 57; ++k) events.push_back("partial 1 word");
  events.push_back("ended 0.25");
  events.push_back("restart");
  return events;
}

std::vector<Scenario> scenarios() {
  return {
      {"start and first partial",
       false,
       {works({ScriptedStep::partial(0.3, "hello"), ScriptedStep::partial(0.6, "hello there")})},
       [](Harness& h) {
         // Both partials reach the callback, but only the first of the task is logged.
         h.start();
         h.advance(1.0);
       },
       {"active true", "partial 1 hello", "partial 1 hello there"},
       {"task 1 opening (session start)",
        "mode on-device available=true onDeviceSupported=true contextualStrings=0 "
        "addsPunctuation=false",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=0",
        "partial #1 \"hello\""},
       {"partial #2"}},

      {"final result replaces the task",
       false,
       {works({ScriptedStep::partial(0.3, "hi"), ScriptedStep::finalResult(0.6, "hi there")})},
       [](Harness& h) {
         // The final arrives 0.3 s after the partial, which is the age reported. The replacement
         // opens directly after the final, without waiting for a tick.
         h.start();
         h.advance(1.0);
       },
       {"active true", "partial 1 hi", "final hi there", "ended 0.30"},
       {"final #1 \"hi there\"", "task 1 closed partialAge=0.30s force=true",
        "task 2 opening (final result)"},
       {}},

      {"empty final result still replaces the task",
       false,
       {works({ScriptedStep::finalResult(0.4, "")})},
       [](Harness& h) {
         // No final event is sent for an empty text, yet the utterance still ends. With no partial
         // before it, the age of 0.40 counts from the opening of the task.
         h.start();
         h.advance(1.0);
       },
       {"active true", "ended 0.40"},
       {"final #1 \"\"", "task 2 opening (final result)"},
       {}},

      {"final result without reopening leaves Me idle",
       true,
       {works({ScriptedStep::partial(0.2, "yes"),
               ScriptedStep::finalResult(0.1, "yes please").afterEnd()})},
       [](Harness& h) {
         // endAudio comes at 0.5 and the scripted final 0.1 s later, at 0.6. The last word was at
         // 0.2, which gives the age 0.40. The two buffers fed afterwards must not be logged as
         // audio without a request, because Me is idle on purpose.
         h.start();
         h.feed(3, 0.01f);
         h.advance(0.5);
         h.transcriber->endAudio();
         h.advance(1.0);
         h.feed(2, 0.01f);
       },
       {"active true", "partial 1 yes", "final yes please", "ended 0.40", "active false"},
       {"endAudio", "final #1 \"yes please\"", "task 1 closed partialAge=0.40s force=true"},
       {"task 2 opening", "audio with no recognition request", "mic buffers="}},

      {"held line: a final continues as a partial and no speech reopens silently",
       false,
       {works({ScriptedStep::partial(0.2, "so"), ScriptedStep::finalResult(0.5, "so then")}),
        works({ScriptedStep::noSpeech(0.7)})},
       [](Harness& h) {
         // While the line is held, the final text is sent as one more partial and no end is
         // reported. Task 2 opens at 0.5 and hears no speech 0.7 s later; it is replaced without
         // any callback. Its error line still says partials=1 because the count belongs to the
         // session.
         h.transcriber->setHoldLineOpen(true);
         h.start();
         h.advance(2.0);
       },
       {"active true", "partial 1 so", "partial 1 so then"},
       {"final #1 \"so then\"", "task 1 closed partialAge=0.30s force=true",
        "task 2 opening (final result)",
        "error domain=kAFAssistantErrorDomain code=1110 quiet=true partialAge=0.70s partials=1 "
        "appended=0 No speech detected",
        "task 2 closed partialAge=0.70s force=true", "task 3 opening (task ended)"},
       {"idle:"}},

      {"rotation at a pause feeds the newest 0.8 s again",
       false,
       {},
       [](Harness& h) {
         // With no words, the task is replaced at 38 s, ahead of the hard ceiling. The preroll
         // holds all 20 buffers, but only the newest 0.8 s is fed again: 8 buffers, numbers 13 to
         // 20.
         h.start();
         h.feed(20, 0.01f);
         h.advance(38.0);
       },
       {"active true", "ended 38.00", "restart"},
       {"task 1 closed partialAge=38.00s force=true", "task 2 opening (one-minute limit (quiet))",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=8"},
       {},
       [](Harness& h) {
         EXPECT_EQ(Harness::markers(h.backend->task(0)), range(1, 20));
         EXPECT_EQ(Harness::markers(h.backend->task(1)), range(13, 20));
       }},

      {"rotation at the ceiling while words keep coming",
       false,
       {works(partialsEverySecond())},
       [](Harness& h) {
         // Words keep coming, so the quiet point at 38 s is passed over and the ceiling forces the
         // change. The new task hears the same 8 buffers as after a quiet change.
         h.start();
         h.feed(20, 0.01f);
         h.advance(58.0);
       },
       ceilingEvents(),
       {"task 1 closed partialAge=0.25s force=true",
        "task 2 opening (one-minute limit (hard ceiling))",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=8"},
       {"task 2 opening (one-minute limit (quiet))"},
       [](Harness& h) { EXPECT_EQ(Harness::markers(h.backend->task(1)), range(13, 20)); }},

      {"the tavro retries a recognizer that cannot be made, every tick",
       false,
       {fails(Make::noRecognizer), fails(Make::unavailable)},
       [](Harness& h) {
         // The first two attempts fail in different ways and the third uses the default script.
         // Retries come on the ticks at 0.5 and 1.0. The second age is 1.00 and not 0.50, because
         // a failed open does not restart the clock.
         h.start();
         h.advance(1.2);
       },
       {"active true", "ended 0.50", "ended 1.00"},
       {"task 1 opening (session start)", "English (US) speech recognizer could not be created",
        "task 1 closed partialAge=0.50s force=true", "task 2 opening (retry after a failed open)",
        "speech recognizer is unavailable. onDeviceSupported=true",
        "task 2 closed partialAge=1.00s force=true", "task 3 opening (retry after a failed open)",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=0"},
       {"gave up."},
       [](Harness& h) {
         EXPECT_EQ(h.backend->locales(), (std::vector<std::string>{"en-US", "en-US", "en-US"}));
       }},

      {"Me gives up inside start when no recognizer can be made",
       true,
       {fails(Make::noRecognizer)},
       [](Harness& h) {
         // Me does not retry here. The utterance end and the reason are sent before start has
         // settled, "active true" never appears, and no tick follows, so the poll count stays 0.
         h.start();
         h.advance(2.0);
       },
       {"ended 0.00", "active false",
        "gaveUp Speech recognition isn't available, so mic captioning is off. Typed notes still "
        "work.",
        "active false"},
       {"English (US) speech recognizer could not be created",
        "gave up. Speech recognition isn't available, so mic captioning is off. Typed notes "
        "still work.",
        "task 1 closed partialAge=0.00s force=true"},
       {"task 2 opening", "mic buffers"},
       [](Harness& h) {
         EXPECT_EQ(h.backend->makeCount(), 1);
         EXPECT_EQ(h.polls, 0);
       }},

      {"Me gives up when the recognizer is unavailable",
       true,
       {fails(Make::unavailable, false)},
       [](Harness& h) { h.start(); },
       {"ended 0.00", "active false",
        "gaveUp Speech recognition isn't available, so mic captioning is off. Typed notes still "
        "work.",
        "active false"},
       {"speech recognizer is unavailable. onDeviceSupported=false"},
       {}},

      {"a task that cannot be made is retried on the next tick, also for Me",
       true,
       {fails(Make::nilTask)},
       [](Harness& h) {
         // A missing task is treated as passing, unlike a missing recognizer, so Me tries again on
         // the tick at 0.5. The two buffers fed in between wait in the preroll and reach the first
         // task that opens.
         h.start();
         h.feed(2, 0.01f);
         h.advance(0.6);
       },
       {"active true", "ended 0.50"},
       {"recognitionTask returned nil", "audio with no recognition request (1)",
        "task 1 closed partialAge=0.50s force=true", "task 2 opening (retry after a failed open)",
        "accepting audio. own recognizer, queue=tavro.speech.tavro.speech.me, prerollBuffers=2"},
       {"gave up."},
       [](Harness& h) { EXPECT_EQ(Harness::markers(h.backend->task(0)), range(1, 2)); }},

      {"a deaf recognizer is reopened without on-device three times, then given up",
       false,
       {},
       [](Harness& h) {
         // Each round gives 2 s of loud audio and then 20 s without a word. The first three rounds
         // report starved and reopen. The fourth logs the deaf line again but sends no starved,
         // only two ends, and then gives up.
         h.start();
         for (int i = 0; i < 4; ++i) {
           h.feed(20, 0.1f);
           h.advance(20.0);
         }
         // Two more seconds show that it stays stopped: 80 s hold 160 half-second ticks, and the
         // poll count ends there.
         h.advance(2.0);
       },
       {"active true", "starved " + deafLine, "ended 20.00", "starved " + deafLine, "ended 20.00",
        "starved " + deafLine, "ended 20.00", "ended 20.00", "ended 20.00", "active false",
        "gaveUp No captions after repeated recognition restarts. See diagnostics."},
       {deafLine, "task 1 closed partialAge=20.00s force=true", "task 2 opening (task ended)",
        "mode server available=true onDeviceSupported=true contextualStrings=0 "
        "addsPunctuation=false",
        deafLine, deafLine, deafLine,
        "gave up. No captions after repeated recognition restarts. See diagnostics.",
        "task 4 closed partialAge=20.00s force=true"},
       {"task 5 opening"},
       [](Harness& h) {
         // The first deaf episode already drops the on-device requirement for the next task.
         EXPECT_TRUE(h.backend->task(0).settings.requiresOnDeviceRecognition);
         EXPECT_FALSE(h.backend->task(1).settings.requiresOnDeviceRecognition);
         EXPECT_EQ(h.polls, 160);
       }},

      {"a partial between deaf episodes starts the count afresh",
       false,
       {works(), works(), works(), works({ScriptedStep::partial(1.0, "finally")})},
       [](Harness& h) {
         // Three deaf rounds use up the allowed recoveries. The word from task 4 clears that
         // count, so three further rounds are again answered by reopening. Without the reset, the
         // first of them would end in giving up.
         h.start();
         for (int i = 0; i < 3; ++i) {
           h.feed(20, 0.1f);
           h.advance(20.0);
         }
         // Long enough for the word at 1.0 s. The age runs from that word, so the next deaf check
         // again comes after exactly 20 s.
         h.advance(1.0);
         for (int i = 0; i < 3; ++i) {
           h.feed(20, 0.1f);
           h.advance(20.0);
         }
       },
       {"active true", "starved " + deafLine, "ended 20.00", "starved " + deafLine, "ended 20.00",
        "starved " + deafLine, "ended 20.00", "partial 4 finally", "starved " + deafAfterWordLine,
        "ended 20.00", "starved " + deafAfterWordLine, "ended 20.00",
        "starved " + deafAfterWordLine, "ended 20.00"},
       {},
       {"gave up."}},

      {"recoveries of an earlier session do not count in the next",
       false,
       {},
       [](Harness& h) {
         h.start();
         for (int i = 0; i < 3; ++i) {
           h.feed(20, 0.1f);
           h.advance(20.0);
         }
         // Task 4 has just opened at this moment, so its end is reported with age 0.00. The deaf
         // round after the new start would be the fourth, but it counts as the first of its
         // session.
         h.stop();
         h.start();
         h.feed(20, 0.1f);
         h.advance(20.0);
       },
       {"active true", "starved " + deafLine, "ended 20.00", "starved " + deafLine, "ended 20.00",
        "starved " + deafLine, "ended 20.00", "ended 0.00", "active false", "active true",
        "starved " + deafLine, "ended 20.00"},
       {"task 5 opening (session start)", deafLine, "task 6 opening (task ended)"},
       {"gave up."}},

      {"audio levels of an earlier session do not count in the next",
       false,
       {},
       [](Harness& h) {
         h.start();
         h.feed(10, 0.1f);
         h.advance(1.0);
         h.stop();
         h.start();
         h.feed(6, 0.1f);  // with the earlier ten, more than the deaf check's 15
         h.advance(20.0);
       },
       {"active true", "ended 1.00", "active false", "active true"},
       {"task 2 opening (session start)"},
       {"deaf:"}},

      {"the mic stall is reported once per start",
       true,
       {},
       [](Harness& h) {
         // Without any buffer the stall is reported after 1.5 s. The remaining time in each run
         // shows that it isn't repeated, and the second start arms the check again.
         h.start();
         h.advance(3.0);
         h.stop();
         h.start();
         h.advance(2.0);
       },
       {"active true", "micStalled", "ended 3.00", "active false", "active true", "micStalled"},
       {"mic buffers=0 for 1.5s with a Me task open. Restarting the mic engine.", "mic buffers=0",
        "stopped. partials=0 finals=0 appended=0",
        "mic buffers=0 for 1.5s with a Me task open. Restarting the mic engine."},
       {}},

      {"no mic stall once a buffer came",
       true,
       {},
       [](Harness& h) {
         h.start();
         // A single quiet buffer is enough; the check looks at whether audio arrives and not at
         // how loud it is.
         h.feed(1, 0.01f);
         h.advance(3.0);
       },
       {"active true"},
       {"mic buffers=1"},
       {"mic buffers=0"}},

      {"no speech: the tavro reopens",
       false,
       {works({ScriptedStep::noSpeech(2.0)})},
       [](Harness& h) {
         // The tavro treats silence as normal and opens a new task at once. It logs the idle line
         // but sends no idle event.
         h.start();
         h.advance(2.2);
       },
       {"active true", "ended 2.00"},
       {"error domain=kAFAssistantErrorDomain code=1110 quiet=true partialAge=2.00s partials=0 "
        "appended=0 No speech detected",
        idleLineStart + "2.00s rms=0.0000. Mic captioning stays available.",
        "task 1 closed partialAge=2.00s force=true", "task 2 opening (task ended)"},
       {}},

      {"no speech: Me goes idle",
       true,
       {works({ScriptedStep::noSpeech(2.0)})},
       [](Harness& h) {
         // The same error leaves Me without a task, and the owner learns of it through the idle
         // event with the error text. The level of 0.01 is too low to count as speech.
         h.start();
         h.feed(5, 0.01f);
         h.advance(4.0);
       },
       {"active true", "ended 2.00", "idle " + noSpeechText},
       {"error domain=kAFAssistantErrorDomain code=1110 quiet=true partialAge=2.00s partials=0 "
        "appended=5 No speech detected",
        idleLineStart + "2.00s rms=0.0100. Mic captioning stays available.",
        "task 1 closed partialAge=2.00s force=true"},
       {"task 2 opening", "mic buffers=", "1110 with"}},

      {"no speech with speech-level audio sends Me to the retry ladder",
       true,
       {works({ScriptedStep::noSpeech(4.2)})},
       [](Harness& h) {
         // Compared with the case before, the audio is louder, 0.08 against 0.01, and the task
         // lived for 4.2 s. The silence is then not believed, and the owner gets a fast failure,
         // which asks for a retry, instead of idle.
         h.start();
         h.feed(10, 0.08f);
         h.advance(5.0);
       },
       {"active true", "ended 4.20", "fastFailure " + noSpeechText},
       {idleLineStart + "4.20s rms=0.0800. Mic captioning stays available.",
        "1110 with speech-level audio for 4.2s. Retrying Me.",
        "task 1 closed partialAge=4.20s force=true"},
       {"task 2 opening"}},

      {"no speech: Me reopens while it reopens after finals",
       true,
       {works({ScriptedStep::noSpeech(2.0)})},
       [](Harness& h) {
         // Overrides what Harness sets for Me, so a task without speech is replaced as it is for
         // the tavro.
         h.transcriber->setReopensAfterFinal(true);
         h.start();
         h.feed(5, 0.01f);
         h.advance(2.2);
       },
       {"active true", "ended 2.00"},
       {"task 2 opening (task ended)"},
       {}},

      {"Me failing at once is stopped for the retry ladder",
       true,
       {works({ScriptedStep::failure(0.4, "test", 999)})},
       [](Harness& h) {
         // The error isn't a quiet one and comes after 0.4 s. Me stops and leaves the next attempt
         // to its owner, so no second task opens here.
         h.start();
         h.advance(1.0);
       },
       {"active true", "ended 0.40", "fastFailure test 999: scripted failure"},
       {"error domain=test code=999 quiet=false partialAge=0.40s partials=0 appended=0 scripted "
        "failure",
        "Me task failed. test 999: scripted failure", "task 1 closed partialAge=0.40s force=true"},
       {"task 2 opening"}},

      {"Me with a quiet error at once reopens",
       true,
       {works({ScriptedStep::failure(0.4, "test", 216)})},
       [](Harness& h) {
         // Code 216 counts as quiet and no audio was fed, so this early end is no sign of trouble
         // and Me reopens.
         h.start();
         h.advance(1.0);
       },
       {"active true", "ended 0.40"},
       {"task 2 opening (task ended)"},
       {"Me task failed."}},

      {"Me stuck with audio and no words at once is stopped",
       true,
       {works({ScriptedStep::failure(0.4, "kAFAssistantErrorDomain", 216)})},
       [](Harness& h) {
         // Three buffers went in and no word came out. That makes the early end a failure, where
         // the case before, without audio, was simply reopened.
         h.start();
         h.feed(3, 0.01f);
         h.advance(1.0);
       },
       {"active true", "ended 0.40", "fastFailure kAFAssistantErrorDomain 216: scripted failure"},
       {"Me task failed. kAFAssistantErrorDomain 216: scripted failure"},
       {"task 2 opening"}},

      {"a tavro task dying with audio and no words drops on-device",
       false,
       {works({ScriptedStep::failure(1.0, "test", 500)})},
       [](Harness& h) {
         // The task was given audio, produced no word and died of an error that isn't quiet. The
         // on-device requirement is taken as the cause and dropped for the next task.
         h.start();
         h.feed(5, 0.01f);
         h.advance(1.2);
       },
       {"active true", "starved task died with audio and no words (test 500)", "ended 1.00"},
       {"error domain=test code=500 quiet=false partialAge=1.00s partials=0 appended=5 scripted "
        "failure",
        "task 1 closed partialAge=1.00s force=true", "task 2 opening (task ended)",
        "mode server available=true onDeviceSupported=true contextualStrings=0 "
        "addsPunctuation=false"},
       {},
       [](Harness& h) {
         EXPECT_TRUE(h.backend->task(0).settings.requiresOnDeviceRecognition);
         EXPECT_FALSE(h.backend->task(1).settings.requiresOnDeviceRecognition);
       }},

      {"the fourth task-died recovery gives up",
       false,
       {},
       [](Harness& h) {
         // Every task dies after 1 s. Tasks 1, 3, 5 and 7 require on-device and count as
         // recoveries; the tasks between them use the server and are just reopened. Task 7 is the
         // fourth to count, so it is the last.
         h.backend->setDefaultScript(works({ScriptedStep::failure(1.0, "test", 500)}));
         h.start();
         h.feed(5, 0.01f);
         h.advance(1.0);
         for (int i = 0; i < 3; ++i) {
           // On-device comes back (the arrangement changed), and its task dies again.
           h.transcriber->setForcesServer(false);
           // Two seconds cover one server task and the on-device task after it. The change of
           // preference doesn't touch the task already open.
           h.advance(2.0);
         }
         h.advance(2.0);
       },
       {"active true", "starved task died with audio and no words (test 500)", "ended 1.00",
        "ended 1.00", "starved task died with audio and no words (test 500)", "ended 1.00",
        "ended 1.00", "starved task died with audio and no words (test 500)", "ended 1.00",
        "ended 1.00", "ended 1.00", "active false",
        "gaveUp No captions after repeated recognition restarts (test 500). See diagnostics."},
       {"gave up. No captions after repeated recognition restarts (test 500). See diagnostics."},
       {"task 8 opening"}},

      {"an ordinary error after words reopens and keeps on-device",
       false,
       {works({ScriptedStep::partial(1.0, "we"), ScriptedStep::failure(2.0, "test", 999)})},
       [](Harness& h) {
         // One word is proof that recognition works, so the later error costs only the task and
         // not the on-device requirement.
         h.start();
         h.advance(2.2);
       },
       {"active true", "partial 1 we", "ended 1.00"},
       {"error domain=test code=999 quiet=false partialAge=1.00s partials=1 appended=0 scripted "
        "failure",
        "task 2 opening (task ended)"},
       {},
       [](Harness& h) { EXPECT_TRUE(h.backend->task(1).settings.requiresOnDeviceRecognition); }},

      {"a stuck task with a quiet error after 3 s keeps on-device",
       false,
       {works({ScriptedStep::failure(3.0, "test", 301)})},
       [](Harness& h) {
         // Audio without words again, but the error is a quiet one and the task lived for 3 s, so
         // the on-device requirement stays.
         h.start();
         h.feed(5, 0.01f);
         h.advance(3.2);
       },
       {"active true", "ended 3.00"},
       {"task 2 opening (task ended)"},
       {},
       [](Harness& h) { EXPECT_TRUE(h.backend->task(1).settings.requiresOnDeviceRecognition); }},

      {"a fast end with audio is a clash",
       false,
       {works({ScriptedStep::noSpeech(0.3)})},
       [](Harness& h) {
         // A level of 0.002 is low but not silent, so one end after 0.3 s is enough to report a
         // clash. It happens before the first tick, which is why nothing was polled.
         h.transcriber->setReportsClash(true);
         h.start();
         h.feed(5, 0.002f);
         h.advance(2.0);
       },
       {"active true", "ended 0.30", "active false", "clash"},
       {"error domain=kAFAssistantErrorDomain code=1110 quiet=true partialAge=0.30s partials=0 "
        "appended=5 No speech detected",
        "clash: task ended in 0.30s rms=0.0020 fastFailures=1",
        "task 1 closed partialAge=0.30s force=true"},
       {"idle:", "task 2 opening"},
       [](Harness& h) { EXPECT_EQ(h.polls, 0); }},

      {"a silent fast end is a clash the second time in a row",
       false,
       {works({ScriptedStep::noSpeech(0.3)}), works({ScriptedStep::noSpeech(0.3)})},
       [](Harness& h) {
         // At 0.0005 the audio counts as silence, and a first fast end is treated as ordinary
         // silence. The second in a row becomes a clash. The new task gets the same buffers from
         // the preroll, so its level is unchanged.
         h.transcriber->setReportsClash(true);
         h.start();
         h.feed(5, 0.0005f);
         h.advance(1.0);
       },
       {"active true", "ended 0.30", "ended 0.30", "active false", "clash"},
       {idleLineStart + "0.30s rms=0.0005. Mic captioning stays available.",
        "task 2 opening (task ended)", "clash: task ended in 0.30s rms=0.0005 fastFailures=2"},
       {}},

      {"a task that lived between two silent fast ends breaks the row: no clash",
       false,
       {works({ScriptedStep::noSpeech(0.3)}), works({ScriptedStep::finalResult(1.0, "so")}),
        works({ScriptedStep::noSpeech(0.3)})},
       [](Harness& h) {
         // The fast ends fall at 0.3 and 1.6 s, with a task between them that lived for a full
         // second. Only fast ends directly after each other add up, so the count starts again.
         h.transcriber->setReportsClash(true);
         h.start();
         h.feed(5, 0.0005f);
         h.advance(2.0);
       },
       {"active true", "ended 0.30", "final so", "ended 1.00", "ended 0.30"},
       {"task 2 opening (task ended)", "task 3 opening (final result)",
        "task 4 opening (task ended)"},
       {"clash:"}},

      {"a task that lived between two fast errors breaks the row: reopened at once",
       false,
       {works({ScriptedStep::failure(0, "test", 999)}), works(),
        works({ScriptedStep::failure(0, "test", 999)})},
       [](Harness& h) {
         // Task 2 lives until the quiet change at 38 s, so the immediate error of task 3 is again
         // the first in its row. It is reopened at once and not held back until the next tick.
         h.transcriber->setForcesServer(true);
         h.start();
         h.advance(38.0);
       },
       {"active true", "ended 0.00", "ended 38.00", "restart", "ended 0.00"},
       {"task 2 opening (task ended)", "task 3 opening (one-minute limit (quiet))",
        "task 4 opening (task ended)"},
       {"task 3 ended within"}},

      {"a long task failing right after a word is no clash",
       false,
       {works({ScriptedStep::partial(4.8, "almost"), ScriptedStep::failure(5.0, "test", 999)})},
       [](Harness& h) {
         // The age at the end is only 0.20, but the task itself lived for 5 s. A clash depends on
         // how long the task lived, not on the time since its last word.
         h.transcriber->setReportsClash(true);
         h.start();
         h.advance(4.9);
         h.feed(2, 0.1f);  // speech after the word
         h.advance(0.6);
       },
       {"active true", "partial 1 almost", "ended 0.20"},
       {"task 2 opening (task ended)"},
       {"clash:"}},

      {"a partial and an error in one delivery: the partial first",
       false,
       {works({ScriptedStep::partialAndFailure(1.0, "yes", "test", 999)})},
       [](Harness& h) {
         // Both parts come in one delivery. Because the partial is handled first, the error line
         // already counts one partial, and the task no longer looks like one that heard audio
         // without words.
         h.transcriber->setReportsClash(true);
         h.start();
         h.feed(5, 0.1f);
         h.advance(1.2);
       },
       {"active true", "partial 1 yes", "ended 0.00"},
       {"partial #1 \"yes\"",
        "error domain=test code=999 quiet=false partialAge=0.00s partials=1 appended=5 scripted "
        "failure",
        "task 2 opening (task ended)"},
       {"clash:"}},

      {"tasks failing at once are reopened at most once a tick without clash reports",
       false,
       {},
       [](Harness& h) {
         // Task 1 fails at once and task 2 replaces it immediately. From then on each new task
         // waits for a tick, at 0.5, 1.0, 1.5 and 2.0, which makes 6 in all. Without the wait,
         // tasks would be opened endlessly within one moment.
         h.backend->setDefaultScript(works({ScriptedStep::failure(0, "test", 999)}));
         h.transcriber->setForcesServer(true);
         h.start();
         h.advance(2.0);
       },
       {"active true", "ended 0.00", "ended 0.00", "ended 0.00", "ended 0.00", "ended 0.00",
        "ended 0.00"},
       {"task 2 opening (task ended)",
        "task 2 ended within 0.5s again (2 in a row). Reopening on the next tick.",
        "task 2 closed partialAge=0.00s force=true", "task 3 opening (retry after a failed open)",
        "task 3 ended within 0.5s again (3 in a row). Reopening on the next tick."},
       {"clash:"},
       [](Harness& h) { EXPECT_EQ(h.backend->taskCount(), 6); }},

      {"stop closes the task and logs the counts; a second stop closes nothing",
       false,
       {},
       [](Harness& h) {
         h.start();
         h.feed(3, 0.01f);
         h.advance(1.0);
         // The first stop ends the utterance and closes the task. The second repeats only the
         // active event and the line with the counts, and the buffers fed afterwards leave the
         // counts and the polls as they were.
         h.stop();
         h.stop();
         h.feed(2, 0.01f);
         h.advance(1.0);
       },
       {"active true", "ended 1.00", "active false", "active false"},
       {"first buffer 16000.0 Hz 1 ch float32 planar rms=0.0100 frames=1600",
        "task 1 closed partialAge=1.00s force=true", "stopped. partials=0 finals=0 appended=3",
        "stopped. partials=0 finals=0 appended=3"},
       {"task 2"},
       [](Harness& h) {
         EXPECT_TRUE(h.backend->task(0).cancelled);
         EXPECT_EQ(h.polls, 2);
       }},

      {"pause drops audio, so the next start hears nothing old",
       false,
       {},
       [](Harness& h) {
         // While paused, buffers are dropped before they are logged or stored, so the next task
         // opens with an empty preroll.
         h.start();
         h.transcriber->pause();
         h.feed(4, 0.01f);
         h.start();
       },
       {"active true", "ended 0.00", "active false", "active true"},
       {"paused", "task 2 opening (session start)",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=0"},
       {"first buffer", "audio with no recognition request"}},

      {"buffer-only keeps filling the preroll for the next start",
       false,
       {},
       [](Harness& h) {
         // Here the task is closed as with pause, but audio still goes into the preroll. The four
         // buffers are given to the next task, and since nothing is active, no tick work runs in
         // the 2 s between.
         h.start();
         h.transcriber->bufferOnly();
         h.feed(4, 0.01f);
         h.advance(2.0);
         h.start();
       },
       {"active true", "ended 0.00", "active false", "active true"},
       {"buffer only. preroll=2.0s",
        "first buffer 16000.0 Hz 1 ch float32 planar rms=0.0100 frames=1600",
        "task 2 opening (session start)",
        std::string("accepting audio. own recognizer, queue=") + tavroQueue + ", prerollBuffers=4"},
       {"audio with no recognition request"},
       [](Harness& h) {
         EXPECT_EQ(Harness::markers(h.backend->task(1)), range(1, 4));
         EXPECT_EQ(h.polls, 0);
       }},

      {"results of a closed task are dropped",
       false,
       {works({ScriptedStep::finalResult(0.5, "one")})},
       [](Harness& h) {
         h.start();
         h.advance(1.0);
         // Task 0 was closed by its final result and task 1 is open. A late partial or error must
         // not be credited to the new task.
         h.backend->deliver(0, SpeechRecognitionResult{"late", false}, std::nullopt);
         h.backend->deliver(0, std::nullopt, SpeechRecognitionError{"test", 999, "late"});
         h.settle();
       },
       {"active true", "final one", "ended 0.50"},
       {"final #1 \"one\""},
       {"partial #", "error domain="}},

      {"an error after Me's final is dropped",
       true,
       {works({ScriptedStep::finalResult(0.5, "done")})},
       [](Harness& h) {
         h.start();
         h.feed(1, 0.01f);
         h.advance(1.0);
         // No new task has replaced this one, so the late error must be dropped because its task
         // is closed. Otherwise Me would report idle after a complete final.
         h.backend->deliver(0, std::nullopt,
                            SpeechRecognitionError{"kAFAssistantErrorDomain", 1110, "late"});
         h.settle();
       },
       {"active true", "final done", "ended 0.50", "active false"},
       {"final #1 \"done\""},
       {"error domain="}},
  };
}

TEST(SpeechTranscriber, Scenarios) {
  for (const Scenario& scenario : scenarios()) {
    SCOPED_TRACE(scenario.name);
    Harness h(scenario.me);
    // Queued before the run, since recognizers are made while the transcriber starts and take the
    // scripts in order.
    for (const auto& script : scenario.scripts) h.backend->script(script);
    scenario.run(h);
    EXPECT_EQ(h.events, scenario.events);
    expectLinesInOrder(h.lines, scenario.lines);
    for (const auto& prefix : scenario.absent) EXPECT_FALSE(h.logged(prefix)) << prefix;
    if (scenario.check) scenario.check(h);
  }
}

TEST(SpeechTranscriber, NamesItsQueueAndPrefixesBackendLines) {
  Harness h(false);
  EXPECT_EQ(h.queue->label(), tavroQueue);
  h.start();
  // A line from the backend passes through the same diagnostic callback, so it gets the label
  // prefix that Harness checks.
  h.backend->reportDiagnostic("decoder ready");
  h.settle();
  h.transcriber->pause();
  expectLinesInOrder(h.lines, {"decoder ready", "paused"});
}

TEST(SpeechTranscriber, PollsOnEveryTickAfterTheTickWork) {
  Harness h(false);
  h.start();
  std::vector<std::string> order;
  // Replaces the recording callbacks of Harness, because here only the order between these two
  // matters.
  h.transcriber->onPoll = [&](Date) { order.push_back("poll"); };
  h.transcriber->onRestart = [&] { order.push_back("restart"); };
  h.advance(38.0);
  // 38 s hold 76 ticks of 0.5 s, and the change of task at the end adds one restart. It must come
  // before the poll of the same tick, so that a poll sees the state after the tick's work.
  EXPECT_EQ(order.size(), 77u);
  ASSERT_GE(order.size(), 2u);
  EXPECT_EQ(order[order.size() - 2], "restart");
  EXPECT_EQ(order.back(), "poll");
}

TEST(SpeechTranscriber, PunctuationIsPostedAndReopensARunningTask) {
  Harness h(false);
  h.transcriber->setAddsPunctuation(true);  // stopped: stored only
  h.transcriber->setAddsPunctuation(true);
  h.settle();
  h.transcriber->setContextualStrings({"Tavro", "Quillory"});
  h.start();
  ASSERT_EQ(h.backend->taskCount(), 1);
  EXPECT_TRUE(h.backend->task(0).settings.addsPunctuation);
  EXPECT_EQ(h.backend->task(0).settings.contextualStrings,
            (std::vector<std::string>{"Tavro", "Quillory"}));
  EXPECT_EQ(h.backend->task(0).settings.taskHint, SpeechTaskHint::dictation);
  EXPECT_TRUE(h.backend->task(0).settings.shouldReportPartialResults);

  h.transcriber->setAddsPunctuation(false);
  EXPECT_EQ(h.backend->taskCount(), 1);  // posted: nothing yet
  h.settle();
  ASSERT_EQ(h.backend->taskCount(), 2);
  EXPECT_FALSE(h.backend->task(1).settings.addsPunctuation);
  // The value was set twice while stopped, but only a real change is logged.
  EXPECT_EQ(std::count(h.lines.begin(), h.lines.end(), "addsPunctuation=true"), 1);
  expectLinesInOrder(h.lines, {"addsPunctuation=true",
                               "mode on-device available=true onDeviceSupported=true "
                               "contextualStrings=2 addsPunctuation=true",
                               "addsPunctuation=false", "task 2 opening (task ended)"});
}

TEST(SpeechTranscriber, EndAudioWithoutATaskIsSkipped) {
  Harness h(true);
  h.transcriber->endAudio();
  h.settle();
  // Without a task there is nothing to end: one line says so, and no callback is sent.
  EXPECT_EQ(h.lines, (std::vector<std::string>{"endAudio skipped. no Me task"}));
  EXPECT_TRUE(h.events.empty());
}

TEST(SpeechTranscriber, PrerollSecondsSetTheCapacity) {
  struct Case {
    std::string name;
    double seconds;
    std::vector<int> fed;
  };
  // Ten buffers are 1.0 s, within the first capacity of 2 s. Shortening it to 0.8 s drops the
  // oldest two at once, so 3 to 10 remain.
  const std::vector<Case> cases{
      {"0.8 s keeps 8 buffers of 0.1 s", 0.8, range(3, 10)},
      {"a negative length keeps nothing", -1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Harness h(false);
    h.feed(10, 0.01f);  // not started: the preroll fills
    h.transcriber->setPrerollSeconds(c.seconds);
    h.start();
    EXPECT_EQ(Harness::markers(h.backend->task(0)), c.fed);
  }
}

TEST(SpeechTranscriber, ForcedServerNeverRequiresOnDevice) {
  Harness h(false);
  h.transcriber->setForcesServer(true);
  h.start();
  h.stop();
  h.start();  // start leaves the preference off
  // Changes nothing for the task that is open; the third task is the first to require on-device
  // again.
  h.transcriber->setForcesServer(false);
  h.stop();
  h.start();
  ASSERT_EQ(h.backend->taskCount(), 3);
  EXPECT_FALSE(h.backend->task(0).settings.requiresOnDeviceRecognition);
  EXPECT_FALSE(h.backend->task(1).settings.requiresOnDeviceRecognition);
  EXPECT_TRUE(h.backend->task(2).settings.requiresOnDeviceRecognition);
  EXPECT_TRUE(h.logged("mode server"));
}

TEST(SpeechTranscriber, CountsAudioAndLogsItSparingly) {
  Harness h(false);
  // With no task at the start, buffers pile up in the preroll until the tick at 0.5 tries again.
  // The default is switched to a working one before that tick.
  h.backend->setDefaultScript(fails(Make::nilTask));
  h.feed(3, 0.25f);  // before start: preroll only, not counted
  h.start();
  // Lines about missing requests come for the first and the 30th buffer only, so a long gap
  // doesn't flood the log.
  h.feed(30, 0.01f);
  h.backend->setDefaultScript(works());
  h.advance(0.5);
  // Together with the 30 before, these make appended=50. The three buffers from before the start
  // are not in that count.
  h.feed(20, 0.01f);
  EXPECT_EQ(std::count_if(h.lines.begin(), h.lines.end(),
                          [](const auto& l) { return l.rfind("first buffer", 0) == 0; }),
            1);
  expectLinesInOrder(
      h.lines,
      {"first buffer 16000.0 Hz 1 ch float32 planar rms=0.2500 frames=1600",
       "recognitionTask returned nil", "audio with no recognition request (1)",
       "audio with no recognition request (30)", "task 2 opening (retry after a failed open)",
       "appended=50 partials=0 request=open"});
  EXPECT_FALSE(h.logged("audio with no recognition request (31)"));
  // The new task heard the three buffers from before the start and the thirty without a task,
  // as far as 2 s of preroll reach, and then live audio.
  EXPECT_EQ(Harness::markers(h.backend->task(0)).size(), 20u + 20u);
}

TEST(SpeechTranscriber, ABufferThatCannotBeCopiedIsReportedRightAway) {
  Harness h(false);
  h.start();
  AudioFormat int16 = AudioFormat::target();
  // The copy made on append covers float audio only, so this format can't be taken over.
  int16.kind = SampleKind::int16;
  PCMBuffer buffer(int16, 160);
  buffer.setFrameLength(160);
  h.transcriber->append(buffer);
  // Read before settling: the copy is made on the calling thread, and so is the report when it
  // fails.
  EXPECT_EQ(h.lines.back(), "clone failed for 16000.0 Hz 1 ch int16 planar");
  h.settle();
  EXPECT_TRUE(h.backend->task(0).appended.empty());
}

TEST(SpeechTranscriber, QueuedWorkOfAReleasedTranscriberDoesNothing) {
  Harness h(false);
  h.start();
  h.feed(1, 0.01f);
  // These two calls are posted but not run, so the queue still holds work when the transcriber
  // goes away.
  h.transcriber->append(*makeMonoBuffer(std::vector<float>(1600, 0.1f)));
  h.transcriber->endAudio();
  const size_t linesBefore = h.lines.size();
  h.transcriber.reset();
  h.scheduler.runPending();
  // Ticks that were due in this time must not write a line or touch the released object either.
  // The open task is cancelled by the release itself.
  h.scheduler.advance(2.0);
  EXPECT_EQ(h.lines.size(), linesBefore);
  EXPECT_TRUE(h.backend->task(0).cancelled);
}

TEST(SpeechTranscriber, AppendFromCaptureThreadsCopiesOntoItsOwnQueue) {
  ManualScheduler clock;
  auto backend = std::make_shared<ScriptedRecognizerFactory>(clock);
  auto transcriber = SpeechTranscriber::create(
      tavroLabel, 2.0, backend, clock,
      [](const std::string& label) { return std::make_shared<ThreadSerialQueue>(label); });
  transcriber->start();
  std::vector<PCMBufferPtr> originals;
  for (int i = 0; i < 40; ++i)
    originals.push_back(makeMonoBuffer(std::vector<float>(160, 0.01f * i)));
  // One thread takes the even and the other the odd buffers, so all 40 are sent exactly once, in
  // no fixed order.
  auto feed = [&](int first) {
    for (int i = first; i < 40; i += 2) transcriber->append(*originals[static_cast<size_t>(i)]);
  };
  std::thread a(feed, 0);
  std::thread b(feed, 1);
  a.join();
  b.join();
  transcriber->setReportsClash(false);  // a synchronous block: everything posted before ran
  // Copied after the synchronous call above, when the queue has finished with all appended
  // buffers.
  const ScriptedTaskRecord task = backend->task(0);
  ASSERT_EQ(task.appended.size(), 40u);
  for (const auto& copy : task.appended) {
    // Compares pointers: what the task holds must be a new buffer, since a capture thread may
    // reuse its own right after append returns.
    EXPECT_EQ(std::count(originals.begin(), originals.end(), copy), 0);
    EXPECT_EQ(copy->frameLength(), 160u);
  }
  transcriber->stop();
}

TEST(SpeechTranscriber, QuietSpeechErrors) {
  struct Case {
    std::string domain;
    int64_t code;
    bool quiet;
  };
  // Code 203 is quiet only in the kAFAssistantErrorDomain, whereas 216 and 301 are quiet in
  // another domain too. 1101 shows that the domain alone isn't enough.
  const std::vector<Case> cases{
      {"kAFAssistantErrorDomain", 203, true},
      {"other", 203, false},
      {"other", 216, true},
      {"other", 301, true},
      {"kAFAssistantErrorDomain", 1110, true},
      {"kAFAssistantErrorDomain", 1101, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.domain + " " + std::to_string(c.code));
    EXPECT_EQ(isQuietSpeechError({c.domain, c.code, "x"}), c.quiet);
  }
}

}  // namespace
}  // namespace quillory
