/*
 * Runs speech decoding on one background thread fed by a queue of jobs. Callers' threads turn a
 * task's float audio into pieces and post begin, audio, end and cancel jobs. The decoding thread
 * loads the decoder, takes the jobs in order, keeps one task current and calls its delivery with
 * growing text, a final text or a failure. The queue, its counters and the load state are shared
 * under the core's mutex, while the decoder belongs to the decoding thread alone. A task's begin
 * job has to come before its audio, since audio for a task that is not current is skipped.
 */
#include "platform/speech/sphinx_channel.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <set>
#include <thread>

#include "core/support/text.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/speech/sphinx_feed.h"
#include "platform/speech/sphinx_partial_text.h"
#include "platform/speech/sphinx_pronunciation.h"

namespace quillory {
namespace {

std::string joinedText(const std::string& committed, const std::string& current) {
  if (committed.empty()) return current;
  if (current.empty()) return committed;
  return committed + " " + current;
}

// Clamping comes first because a sample of 1.2 would scale to about 39320, past the int16 limit.
// In range, 1 gives 32767, -1 gives -32767 and 0.5 gives 16384, as lround takes halves away from
// zero.
std::vector<int16_t> toInt16(const float* samples, std::size_t count) {
  std::vector<int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    const float clamped = std::clamp(samples[i], -1.0f, 1.0f);
    out[i] = static_cast<int16_t>(std::lround(clamped * 32767.0f));
  }
  return out;
}

}  // namespace

class SphinxTaskImpl;

struct SphinxChannel::Core {
  enum class Work { begin, audio, end, cancel };
  struct Job {
    std::shared_ptr<SphinxTaskImpl> task;
    Work work = Work::begin;
    std::vector<int16_t> samples;  // audio only
  };

  explicit Core(Options o) : options(std::move(o)) {}

  void post(std::shared_ptr<SphinxTaskImpl> task, Work work, std::vector<int16_t> samples = {}) {
    {
      std::lock_guard lock(mutex);
      if (stopping) return;
      jobs.push_back(Job{std::move(task), work, std::move(samples)});
      ++posted;
    }
    wake.notify_all();
  }

  void log(const std::string& line) const {
    if (options.log) options.log(line);
  }

  void run();
  void load();
  void handle(Job& job);
  void beginTask(SphinxTaskImpl& task);
  void decode(SphinxTaskImpl& task, const std::vector<int16_t>& samples);
  void finishTask(SphinxTaskImpl& task);
  void addVocabulary(const std::vector<std::string>& strings);

  const Options options;
  mutable std::mutex mutex;
  mutable std::condition_variable wake;
  mutable std::condition_variable progress;
  std::deque<Job> jobs;
  bool stopping = false;
  bool loadDone = false;
  std::optional<std::string> loadFailure;
  // Jobs queued and jobs handled since the start. The queue is first in, first out, so done
  // reaching an earlier value of posted means that all jobs up to then are through.
  uint64_t posted = 0;
  uint64_t done = 0;

  // Decoding thread only.
  std::unique_ptr<SphinxDecoder> decoder;
  std::shared_ptr<SphinxTaskImpl> current;
  // Words already looked up, kept for the channel's whole life, so each is tried and reported at
  // most once however many tasks name it.
  std::set<std::string> handledWords;
  std::thread thread;
};

class SphinxTaskImpl : public SphinxChannel::Task,
                       public std::enable_shared_from_this<SphinxTaskImpl> {
 public:
  SphinxTaskImpl(std::weak_ptr<SphinxChannel::Core> core, std::vector<std::string> strings,
                 SphinxDelivery deliver, std::size_t pieceSamples)
      : contextualStrings(std::move(strings)),
        core_(std::move(core)),
        deliver_(std::move(deliver)),
        feed_(pieceSamples) {}

  // Gathered here, on the caller's thread, so the decoding thread wakes once a piece instead
  // of once a capture buffer.
  void append(const float* samples, std::size_t count) override {
    if (count == 0 || isCancelled()) return;
    auto core = core_.lock();
    if (!core) return;
    std::vector<int16_t> piece;
    {
      std::lock_guard lock(feedMutex_);
      piece = feed_.add(toInt16(samples, count));
    }
    if (!piece.empty()) {
      core->post(shared_from_this(), SphinxChannel::Core::Work::audio, std::move(piece));
    }
  }

  // What was appended and not yet posted as a piece: the end of audio hears it too.
  std::vector<int16_t> takeRest() {
    std::lock_guard lock(feedMutex_);
    return feed_.takeRest();
  }

  void endAudio() override {
    if (isCancelled()) return;
    if (auto core = core_.lock()) core->post(shared_from_this(), SphinxChannel::Core::Work::end);
  }

  void cancel() override {
    {
      // Taken around every delivery too, so none is under way once this returns.
      std::lock_guard lock(deliveryMutex_);
      cancelled_ = true;
    }
    if (auto core = core_.lock()) core->post(shared_from_this(), SphinxChannel::Core::Work::cancel);
  }

  bool isCancelled() const {
    std::lock_guard lock(deliveryMutex_);
    return cancelled_;
  }

  // The callback runs with the lock held, which is what makes cancel() wait for it. append() and
  // endAudio() take the same lock through isCancelled(), so a callback must not wait for another
  // thread that is inside one of them.
  void deliver(const std::optional<SphinxResult>& result,
               const std::optional<SphinxFailure>& failure) {
    std::lock_guard lock(deliveryMutex_);
    if (cancelled_ || !deliver_) return;
    deliver_(result, failure);
  }

  // A decoder failure ends the task: later audio is skipped.
  void fail(int64_t code, std::string description) {
    over = true;
    deliver(std::nullopt,
            SphinxFailure{SphinxErrors::kDecoderDomain, code, std::move(description)});
  }

  // Decoding thread only.
  const std::vector<std::string> contextualStrings;
  std::string committed;  // text of the segments already closed at a silence
  std::string lastDelivered;
  std::vector<std::string> shownOpen;  // the open segment's words as last delivered
  // Speech was heard in the open segment; silence before the first speech therefore closes
  // nothing.
  bool speechSeen = false;
  bool started = false;
  bool over = false;  // finished, failed or cancelled: later audio is skipped
  std::size_t samplesSinceReading = 0;

 private:
  // Weak, because the core's jobs own tasks: a strong pointer here could close a cycle. Once the
  // channel is gone, lock() gives null and calls on the task post nothing.
  std::weak_ptr<SphinxChannel::Core> core_;
  SphinxDelivery deliver_;
  // Recursive: a delivery may cancel its own task.
  mutable std::recursive_mutex deliveryMutex_;
  bool cancelled_ = false;
  // The caller's thread (append) and the decoding thread (the end's rest).
  std::mutex feedMutex_;
  SphinxFeed feed_;
};

void SphinxChannel::Core::run() {
  load();
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex);
      wake.wait(lock, [&] { return stopping || !jobs.empty(); });
      // Stopping is tested before a job is taken, so jobs still waiting at shutdown are dropped.
      if (stopping) break;
      job = std::move(jobs.front());
      jobs.pop_front();
    }
    // Handled without the mutex, so other threads can go on posting during a slow decode, and a
    // callback can post too, for example by cancelling its task.
    handle(job);
    {
      std::lock_guard lock(mutex);
      ++done;
    }
    progress.notify_all();
  }
  if (decoder && decoder->inUtterance()) decoder->endUtterance();
  current.reset();
  decoder.reset();
}

void SphinxChannel::Core::load() {
  const auto started = std::chrono::steady_clock::now();
  std::optional<std::string> failure;
  try {
    decoder = std::make_unique<SphinxDecoder>(options.model);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    char line[64];
    std::snprintf(line, sizeof line, "%.2f", seconds);
    log("sphinx decoder loaded in " + std::string(line) + "s. on-device, model " +
        options.model.acousticModel);
  } catch (const std::exception& error) {
    // A failed load does not end the thread: run() goes on to the jobs, and beginTask() reports
    // this text with kNotLoaded.
    failure = error.what();
    log("sphinx decoder failed: " + *failure);
  }
  {
    std::lock_guard lock(mutex);
    loadDone = true;
    loadFailure = failure;
  }
  progress.notify_all();
}

void SphinxChannel::Core::handle(Job& job) {
  SphinxTaskImpl& task = *job.task;
  if (job.work == Work::begin) {
    if (task.isCancelled()) {
      task.over = true;
      return;
    }
    if (current && current != job.task && !current->over) {
      // Only one utterance at a time: a task that was neither ended nor cancelled is
      // finished as if its audio had ended, so its words are not lost.
      finishTask(*current);
    }
    current = job.task;
    beginTask(task);
    return;
  }
  if (job.work == Work::cancel) {
    // A cancel for a task that is no longer current, or never was, must not end the utterance of
    // another one.
    if (current == job.task) {
      if (decoder && decoder->inUtterance()) decoder->endUtterance();
      task.over = true;
      current.reset();
    }
    return;
  }
  if (current != job.task || task.over || task.isCancelled()) return;
  if (job.work == Work::audio) {
    decode(task, job.samples);
  } else {
    finishTask(task);
  }
}

void SphinxChannel::Core::beginTask(SphinxTaskImpl& task) {
  if (!decoder) {
    task.fail(SphinxErrors::kNotLoaded, loadFailure.value_or("speech decoder not loaded"));
    return;
  }
  if (decoder->inUtterance()) decoder->endUtterance();
  // Words go in between utterances, so the search that startUtterance() begins can already use
  // them.
  addVocabulary(task.contextualStrings);
  if (!decoder->startUtterance()) {
    task.fail(SphinxErrors::kStartFailed, "The speech decoder could not start an utterance.");
    return;
  }
  task.started = true;
}

void SphinxChannel::Core::decode(SphinxTaskImpl& task, const std::vector<int16_t>& samples) {
  if (!decoder->process(samples.data(), samples.size())) {
    decoder->endUtterance();
    task.fail(SphinxErrors::kDecodeFailed, "The speech decoder could not decode audio.");
    return;
  }
  task.samplesSinceReading += samples.size();
  const bool inSpeech = decoder->inSpeech();
  if (inSpeech) task.speechSeen = true;
  bool segmentEnded = false;
  if (!inSpeech && task.speechSeen) {
    // A pause closes the decoder's utterance: its final pass is more accurate than the
    // running hypothesis, and the search stays small however long the task runs. The task's
    // text stays cumulative across these segments.
    if (!decoder->endUtterance()) {
      task.fail(SphinxErrors::kEndFailed, "The speech decoder could not finish an utterance.");
      return;
    }
    // closed() needs the words last shown, so shownOpen is cleared only afterwards. With "good
    // morning" committed and a closed segment of "how are you", the committed text becomes "good
    // morning how are you".
    task.committed = joinedText(
        task.committed,
        SphinxPartialText::closed(task.committed, task.shownOpen, decoder->hypothesis()));
    task.shownOpen.clear();
    task.speechSeen = false;
    segmentEnded = true;
    if (!decoder->startUtterance()) {
      task.fail(SphinxErrors::kStartFailed, "The speech decoder could not start an utterance.");
      return;
    }
  }
  // A closed segment is reported at once; otherwise enough audio must have come first. With pieces
  // of 1600 samples and readEverySamples at 4000, the counter goes 1600, 3200, 4800, and the
  // hypothesis is read on the third piece.
  if (!segmentEnded && task.samplesSinceReading < options.feeding.readEverySamples) return;
  task.samplesSinceReading = 0;
  if (!segmentEnded) {
    task.shownOpen = SphinxPartialText::read(task.committed, task.shownOpen,
                                             Text::words(decoder->hypothesis()));
  }
  const std::string text =
      segmentEnded ? task.committed : joinedText(task.committed, Text::joined(task.shownOpen, " "));
  // The comparison covers the whole cumulative text, so a reading that changes nothing on show is
  // not sent again.
  if (text.empty() || text == task.lastDelivered) return;
  task.lastDelivered = text;
  task.deliver(SphinxResult{text, false}, std::nullopt);
}

void SphinxChannel::Core::finishTask(SphinxTaskImpl& task) {
  if (task.started && !task.over) {
    // The last audio, however short, is heard before the final pass.
    const auto rest = task.takeRest();
    if (!rest.empty()) decode(task, rest);
  }
  // Read after the rest is decoded, since decode() may fail the task and deliver that failure; no
  // second outcome may follow it.
  const bool failed = task.over;
  task.over = true;
  if (current.get() == &task) current.reset();
  if (!task.started || failed) return;
  if (!decoder->endUtterance()) {
    task.fail(SphinxErrors::kEndFailed, "The speech decoder could not finish an utterance.");
    return;
  }
  // The task's final result replaces its live text outright, so the last segment's final
  // pass is taken whole.
  const std::string text = joinedText(task.committed, decoder->hypothesis());
  task.shownOpen.clear();
  // If the rest ended in a pause, decode() has already committed its words and opened a new
  // utterance. An empty last hypothesis then still leaves the committed text, and this is not a
  // no-speech end.
  if (text.empty()) {
    task.deliver(std::nullopt,
                 SphinxFailure{SphinxErrors::kNoSpeechDomain, SphinxErrors::kNoSpeechCode,
                               SphinxErrors::kNoSpeechDescription});
    return;
  }
  // Sent even when it equals the last live text, because isFinal is what tells the caller that the
  // task is over.
  task.deliver(SphinxResult{text, true}, std::nullopt);
}

void SphinxChannel::Core::addVocabulary(const std::vector<std::string>& strings) {
  // Gathered first so that the last addition is known: with three words, the update flags passed
  // to addWord() are false, false, true, which spares a search update for each word.
  std::vector<std::pair<std::string, std::string>> additions;
  for (const auto& entry : strings) {
    for (const auto& word : Text::words(entry)) {
      if (!handledWords.insert(word).second) continue;
      if (decoder->pronunciation(word) || decoder->pronunciation(Text::lowercased(word))) {
        continue;
      }
      auto phones = SphinxPronunciation::build(
          word, [&](const std::string& w) { return decoder->pronunciation(w); });
      if (!phones) {
        if (options.onWordNotAdded) options.onWordNotAdded(word);
        continue;
      }
      additions.emplace_back(word, *phones);
    }
  }
  for (std::size_t i = 0; i < additions.size(); ++i) {
    const auto& [word, phones] = additions[i];
    if (!decoder->addWord(word, phones, i + 1 == additions.size())) {
      if (options.onWordNotAdded) options.onWordNotAdded(word);
    } else {
      log("sphinx added \"" + word + "\" as " + phones);
    }
  }
}

SphinxChannel::SphinxChannel(Options options) : core_(std::make_shared<Core>(std::move(options))) {
  Core* core = core_.get();
  // The thread holds a plain pointer, which stays valid because the destructor joins before core_
  // is released.
  core->thread = std::thread([core] {
    // Thread names are limited to 15 bytes.
    pthread_setname_np(pthread_self(), core->options.threadName.substr(0, 15).c_str());
    core->run();
  });
}

SphinxChannel::~SphinxChannel() {
  {
    // Without the mutex, run() could test the flag just before the change and then sleep through
    // the notification. A load or job under way is completed before join() returns.
    std::lock_guard lock(core_->mutex);
    core_->stopping = true;
  }
  core_->wake.notify_all();
  core_->thread.join();
}

std::optional<std::string> SphinxChannel::waitUntilLoaded() const {
  std::unique_lock lock(core_->mutex);
  core_->progress.wait(lock, [&] { return core_->loadDone; });
  return core_->loadFailure;
}

bool SphinxChannel::isLoading() const {
  std::lock_guard lock(core_->mutex);
  return !core_->loadDone;
}

std::shared_ptr<SphinxChannel::Task> SphinxChannel::begin(
    std::vector<std::string> contextualStrings, SphinxDelivery deliver) {
  auto task = std::make_shared<SphinxTaskImpl>(core_, std::move(contextualStrings),
                                               std::move(deliver),
                                               core_->options.feeding.pieceSamples);
  // Queued before the caller gets the task, so begin comes ahead of its audio. While the model
  // loads, the job waits in the queue.
  core_->post(task, Core::Work::begin);
  return task;
}

void SphinxChannel::waitUntilIdle() const {
  std::unique_lock lock(core_->mutex);
  // A snapshot, so jobs posted during the wait do not lengthen it: with 5 posted and 3 done, it
  // ends when done reaches 5.
  const uint64_t target = core_->posted;
  core_->progress.wait(lock, [&] { return core_->stopping || core_->done >= target; });
}

}  // namespace quillory
