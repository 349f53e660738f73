// Recognition benchmark: word error rate, CPU, latency and memory of the PocketSphinx backend
// against the bare decoder, on the pocketsphinx-testdata recordings and flite sentences.
// Run from a Release build (scripts/bench); prints the figures of bench/README.md.

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/audio/pcm_buffer.h"
#include "capture/audio/pcm_resampler.h"
#include "capture/speech/speech_transcriber.h"
#include "core/caption/caption_session.h"
#include "core/transcript/transcript_log_writer.h"
#include "platform/speech/sphinx_decoder.h"
#include "platform/speech/sphinx_model.h"
#include "platform/speech/sphinx_recognizer_factory.h"
#include "runtime/clock.h"
#include "runtime/manual_scheduler.h"
#include "runtime/manual_serial_queue.h"
#include "runtime/thread_serial_queue.h"
#include "tests/platform/speech_samples.h"

namespace quillory {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

constexpr const char* kTestData = "/usr/share/pocketsphinx/test/data/librivox";
constexpr double kFrameSeconds = 0.01;  // the decoder's feature frame
constexpr std::size_t kChunk = 320;     // 20 ms, about what the sound server delivers

struct Clip {
  std::string name;
  std::vector<float> samples;
  std::string reference;
  double seconds() const { return samples.size() / 16000.0; }
};

struct TimedWord {
  std::string word;
  double end = 0;  // seconds into the clip
};

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

std::string percent(double fraction) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f %%", fraction * 100);
  return text;
}

std::string fixed(double value, int decimals) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

std::vector<Clip> loadClips(const fs::path& scratch) {
  std::vector<Clip> clips;
  std::ifstream transcription(std::string(kTestData) + "/transcription");
  std::string line;
  while (std::getline(transcription, line)) {
    const auto open = line.rfind('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    const std::string id = line.substr(open + 1, close - open - 1);
    std::string text = line.substr(0, open);
    for (const char* tag : {"<s>", "</s>"}) {
      for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag)) {
        text.erase(at, std::strlen(tag));
      }
    }
    clips.push_back(
        Clip{id, testing::readWav16k(std::string(kTestData) + "/" + id + ".wav"), text});
  }
  const std::vector<std::string> sentences = {
      "the weather is lovely today and the sun is shining",
      "i would like a cup of tea and a slice of cake",
      "please open the window in the kitchen",
      "we are going to the market tomorrow morning",
      "she told me that the train would be late again",
      "can you tell me where the nearest station is",
      "the children played in the garden until dinner",
      "my brother bought a new car last week",
  };
  int n = 0;
  for (const auto& sentence : sentences) {
    auto samples = testing::silence(0.3);
    testing::appendSamples(
        samples, testing::fliteSpeech(sentence, scratch / ("flite" + std::to_string(n) + ".wav")));
    testing::appendSamples(samples, testing::silence(0.7));
    clips.push_back(Clip{"flite-" + std::to_string(n++), std::move(samples), sentence});
  }
  return clips;
}

std::vector<int16_t> toInt16(const std::vector<float>& samples) {
  std::vector<int16_t> out(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    out[i] = static_cast<int16_t>(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f);
  }
  return out;
}

// PocketSphinx on its own, one utterance per clip, as its own tools run it.
class BareDecoder {
 public:
  BareDecoder() {
    err_set_logfp(nullptr);
    const SphinxModel model = SphinxModel::standard();
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                    model.languageModel.c_str(), "-dict", model.dictionary.c_str(), nullptr);
    decoder_ = ps_init(config);
    cmd_ln_free_r(config);
    if (decoder_ == nullptr) throw std::runtime_error("the bare decoder did not load");
  }
  ~BareDecoder() { ps_free(decoder_); }

  // The hypothesis, with the end time of each word.
  std::vector<TimedWord> decode(const Clip& clip) {
    const auto pcm = toInt16(clip.samples);
    ps_start_utt(decoder_);
    for (std::size_t at = 0; at < pcm.size(); at += 1600) {
      ps_process_raw(decoder_, pcm.data() + at, std::min<std::size_t>(1600, pcm.size() - at), FALSE,
                     FALSE);
    }
    ps_end_utt(decoder_);
    std::vector<TimedWord> words;
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg != nullptr; seg = ps_seg_next(seg)) {
      std::string word = ps_seg_word(seg);
      if (word.empty() || word[0] == '<' || word[0] == '[') continue;
      if (const auto paren = word.find('('); paren != std::string::npos) word.erase(paren);
      int start = 0, end = 0;
      ps_seg_frames(seg, &start, &end);
      words.push_back(TimedWord{word, (end + 1) * kFrameSeconds});
    }
    return words;
  }

 private:
  ps_decoder_t* decoder_ = nullptr;
};

std::string textOf(const std::vector<TimedWord>& words) {
  std::string text;
  for (const auto& w : words) {
    if (!text.empty()) text += ' ';
    text += w.word;
  }
  return text;
}

struct ErrorCount {
  double edits = 0;
  std::size_t words = 0;
  void add(const std::string& reference, const std::string& hypothesis) {
    const std::size_t n = testing::normalizedWords(reference).size();
    edits += testing::wordErrorRate(reference, hypothesis) * n;
    words += n;
  }
  double rate() const { return words == 0 ? 0 : edits / words; }
};

// One task of the backend: what it delivered and when.
struct BackendRun {
  std::mutex mutex;
  std::condition_variable ended;
  std::vector<std::pair<double, std::string>> partials;  // seconds since the feed began
  std::optional<std::string> finalText;
  bool done = false;
  SteadyClock::time_point began;

  SpeechResultHandler handler() {
    return [this](std::optional<SpeechRecognitionResult> result,
                  std::optional<SpeechRecognitionError> error) {
      std::lock_guard lock(mutex);
      const double at = std::chrono::duration<double>(SteadyClock::now() - began).count();
      if (result && !result->isFinal) partials.emplace_back(at, result->bestText);
      if (result && result->isFinal) finalText = result->bestText;
      if ((result && result->isFinal) || error) {
        done = true;
        ended.notify_all();
      }
    };
  }

  void wait() {
    std::unique_lock lock(mutex);
    ended.wait(lock, [&] { return done; });
  }
};

// Feeds a clip through a recognizer of the backend; in real time when `paced`.
std::unique_ptr<BackendRun> runBackend(SphinxRecognizerFactory& factory, const Clip& clip,
                                       bool paced) {
  auto recognizer = factory.makeRecognizer("en-US", nullptr);
  auto run = std::make_unique<BackendRun>();
  auto request = recognizer->makeRequest({});
  run->began = SteadyClock::now();
  auto task = recognizer->recognitionTask(request, run->handler());
  for (std::size_t at = 0; at < clip.samples.size(); at += kChunk) {
    const std::size_t end = std::min(at + kChunk, clip.samples.size());
    if (paced) {
      std::this_thread::sleep_until(run->began + std::chrono::duration<double>(end / 16000.0));
    }
    request->append(
        makeMonoBuffer(std::vector<float>(clip.samples.begin() + at, clip.samples.begin() + end)));
  }
  request->endAudio();
  run->wait();
  return run;
}

// The words of `reference` that a partial shows: the partial is aligned (fewest edits) with
// the best-matching start of the reference, and the reference words it matches exactly count.
std::vector<std::size_t> matchedWords(const std::vector<TimedWord>& reference,
                                      const std::vector<std::string>& partial) {
  const std::size_t n = partial.size(), m = reference.size();
  std::vector<std::vector<std::size_t>> cost(n + 1, std::vector<std::size_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = i;
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = j;
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const std::size_t same = partial[i - 1] == reference[j - 1].word ? 0 : 1;
      cost[i][j] = std::min({cost[i - 1][j - 1] + same, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    }
  }
  // The partial covers a start of the reference: the rest of the reference is not an error.
  std::size_t j = 0;
  for (std::size_t k = 1; k <= m; ++k) {
    if (cost[n][k] < cost[n][j]) j = k;
  }
  std::vector<std::size_t> matched;
  for (std::size_t i = n; i > 0 && j > 0;) {
    const std::size_t same = partial[i - 1] == reference[j - 1].word ? 0 : 1;
    if (cost[i][j] == cost[i - 1][j - 1] + same) {
      if (same == 0) matched.push_back(j - 1);
      --i;
      --j;
    } else if (cost[i][j] == cost[i - 1][j] + 1) {
      --i;
    } else {
      --j;
    }
  }
  return matched;
}

// A transcriber as the app makes it (real queue, real clock) over a decoder of its own, with
// each clip's partials timed from the start of its feed.
class LiveTranscriber {
 public:
  explicit LiveTranscriber(bool me) {
    const std::string label = me ? "me" : "tavro";
    factory_ =
        std::make_shared<SphinxRecognizerFactory>(SphinxModel::standard(), "sphinx-" + label);
    transcriber_ =
        SpeechTranscriber::create("tavro.speech." + label, me ? 0.5 : 2.0, factory_, clock_,
                                  [](const std::string& queueLabel) {
                                    return std::make_shared<ThreadSerialQueue>(queueLabel);
                                  });
    transcriber_->onPartial = [this](const std::string& text, int64_t) {
      std::lock_guard lock(mutex_);
      partials_.emplace_back(std::chrono::duration<double>(SteadyClock::now() - began_).count(),
                             text);
    };
    transcriber_->onFinal = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      final_ = text;
    };
    // Every task close reports here, after its final result; a task without words closes too.
    transcriber_->onUtteranceEnded = [this](double, bool) {
      std::lock_guard lock(mutex_);
      ended_ = true;
      endedSignal_.notify_all();
    };
    if (me) {
      transcriber_->setIsSecondEngine(true);
      transcriber_->setReopensAfterFinal(false);
    }
  }

  ~LiveTranscriber() { transcriber_->stop(); }

  // One clip as one task: started, fed (in real time when paced), ended; the partials and the
  // final text come back.
  std::pair<std::vector<std::pair<double, std::string>>, std::string> run(const Clip& clip,
                                                                          bool paced) {
    transcriber_->start();
    {
      std::lock_guard lock(mutex_);
      partials_.clear();
      final_.clear();
      ended_ = false;
      began_ = SteadyClock::now();
    }
    for (std::size_t at = 0; at < clip.samples.size(); at += kChunk) {
      const std::size_t end = std::min(at + kChunk, clip.samples.size());
      if (paced) {
        std::this_thread::sleep_until(began_ + std::chrono::duration<double>(end / 16000.0));
      }
      transcriber_->append(*makeMonoBuffer(
          std::vector<float>(clip.samples.begin() + at, clip.samples.begin() + end)));
    }
    transcriber_->endAudio();
    std::unique_lock lock(mutex_);
    endedSignal_.wait(lock, [&] { return ended_; });
    auto result = std::make_pair(partials_, final_);
    lock.unlock();
    transcriber_->stop();
    return result;
  }

 private:
  SystemClock clock_;
  std::shared_ptr<SphinxRecognizerFactory> factory_;
  std::shared_ptr<SpeechTranscriber> transcriber_;
  std::mutex mutex_;
  std::condition_variable endedSignal_;
  SteadyClock::time_point began_;
  std::vector<std::pair<double, std::string>> partials_;
  std::string final_;
  bool ended_ = false;
};

// The app's road for the tavro's audio, on virtual time: 48 kHz stereo capture buffers, the
// conversion, the transcriber (preroll, task rotation), the caption session and the
// transcript file. Audio goes in faster than real time, but the clock moves on only once the
// decoder has taken everything fed so far, so every timer sees what it would live.
class WholePath {
 public:
  explicit WholePath(const fs::path& folder)
      : factory_(
            std::make_shared<SphinxRecognizerFactory>(SphinxModel::standard(), "sphinx-tavro")),
        writer_(folder, TimeZone::utc(), false) {
    transcriber_ = SpeechTranscriber::create(
        "tavro.speech.tavro", 2.0, factory_, scheduler_, [this](const std::string& label) {
          queue_ = std::make_shared<ManualSerialQueue>(label, scheduler_);
          return queue_;
        });
    auto& t = *transcriber_;
    t.onPartial = [this](const std::string& text, int64_t task) {
      apply(captions_.ingest(Speaker::tavro, text, scheduler_.now(), static_cast<int>(task)));
    };
    t.onFinal = [this](const std::string& text) {
      apply(captions_.finalize(Speaker::tavro, text, scheduler_.now()));
    };
    t.onUtteranceEnded = [this](double, bool) {
      apply(captions_.finalize(Speaker::tavro, scheduler_.now()));
    };
    t.onRestart = [this] {
      captions_.freezeLive(Speaker::tavro);
      ++rotations_;
    };
    t.onPoll = [this](Date at) { apply(captions_.tick(at)); };
  }

  // The transcript's text of the tavro's lines, after the whole stream went through.
  std::string run(const std::vector<float>& samples16k) {
    writer_.beginSession("Tavro", scheduler_.now(), "1.0", "0");
    apply(captions_.sessionStarted(scheduler_.now()));
    transcriber_->start();
    const auto capture = toCaptureFormat(samples16k);
    constexpr std::size_t framesPerBuffer = 480;  // 10 ms at 48 kHz
    constexpr std::size_t buffersPerStep = 10;
    const AudioFormat format{48000, 2, SampleKind::float32, true};
    const std::size_t frames = capture.size() / 2;
    for (std::size_t at = 0, buffers = 0; at < frames; at += framesPerBuffer) {
      const auto n = static_cast<uint32_t>(std::min(framesPerBuffer, frames - at));
      auto buffer = std::make_shared<PCMBuffer>(format, n);
      std::memcpy(buffer->plane(0), capture.data() + 2 * at, n * 2 * sizeof(float));
      buffer->setFrameLength(n);
      if (auto converted = resampler_.convert(buffer)) transcriber_->append(*converted);
      if (++buffers % buffersPerStep == 0) step(framesPerBuffer * buffersPerStep / 48000.0);
    }
    // The caption session settles what is left, then the session stops as the app's does.
    for (int i = 0; i < 30; ++i) step(0.1);
    transcriber_->stop();
    apply(captions_.stop(scheduler_.now()));
    writer_.endSession(scheduler_.now());
    writer_.closeSession();
    std::string text;
    for (const auto& entry : fs::recursive_directory_iterator(writer_.directory())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::string line;
      const std::string marker = "] Tavro: ";
      while (std::getline(in, line)) {
        const auto found = line.find(marker);
        if (line.empty() || line[0] == '#' || found == std::string::npos) continue;
        if (!text.empty()) text += ' ';
        text += line.substr(found + marker.size());
      }
    }
    return text;
  }

  int rotations() const { return rotations_; }

 private:
  // Queued work runs, the decoder catches up, its deliveries run, then time moves on.
  void step(double seconds) {
    scheduler_.runPending();
    factory_->waitUntilIdle();
    scheduler_.runPending();
    scheduler_.advance(seconds);
  }

  void apply(const std::vector<LogEvent>& events) {
    for (const auto& event : events) {
      if (const auto* retract = std::get_if<LogEvents::RetractLast>(&event)) {
        writer_.retractLast(retract->speaker);
      } else if (std::holds_alternative<LogEvents::Segment>(event)) {
        writer_.write(event, std::string_view("Tavro"));
      } else {
        writer_.write(event);
      }
    }
  }

  // 16 kHz mono made 48 kHz stereo, as the capture stream delivers it; the conversion's
  // low-pass removes what the linear interpolation adds above 8 kHz.
  static std::vector<float> toCaptureFormat(const std::vector<float>& samples) {
    std::vector<float> out;
    out.reserve(samples.size() * 6);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      const float next = i + 1 < samples.size() ? samples[i + 1] : samples[i];
      for (int k = 0; k < 3; ++k) {
        const float value = samples[i] + (next - samples[i]) * static_cast<float>(k) / 3.0f;
        out.push_back(value);
        out.push_back(value);
      }
    }
    return out;
  }

  ManualScheduler scheduler_;
  std::shared_ptr<SphinxRecognizerFactory> factory_;
  std::shared_ptr<ManualSerialQueue> queue_;
  std::shared_ptr<SpeechTranscriber> transcriber_;
  PCMResampler resampler_;
  CaptionSession captions_;
  TranscriptLogWriter writer_;
  int rotations_ = 0;
};

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double position = q * (values.size() - 1);
  const auto low = static_cast<std::size_t>(position);
  const auto high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (position - low);
}

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Resident memory growth of a set-up, measured in a child process so that neither run sees
// the other's heap. `setUp` reads the resident size while everything it made is alive.
long memoryInChild(const std::function<long()>& setUp) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    const long before = residentKilobytes();
    const long grown = setUp() - before;
    const std::string text = std::to_string(grown);
    ssize_t written = write(pipeEnds[1], text.data(), text.size());
    (void)written;
    _exit(0);
  }
  close(pipeEnds[1]);
  char text[64] = {};
  ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got > 0 ? std::stol(text) : -1;
}

}  // namespace
}  // namespace quillory

int main() {
  using namespace quillory;
  const fs::path scratch =
      fs::temp_directory_path() / ("quillory-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  const std::vector<Clip> clips = loadClips(scratch);
  double audioSeconds = 0;
  for (const auto& clip : clips) audioSeconds += clip.seconds();
  std::printf(
      "recognition benchmark: %zu clips, %.1f s of audio (5 testdata recordings, %zu flite "
      "sentences)\n\n",
      clips.size(), audioSeconds, clips.size() - 5);

  // Figure 4 first, while this process has no threads, so that fork() is safe.
  const Clip& memoryClip = clips.front();
  const long bareMemory = memoryInChild([&] {
    BareDecoder a, b;
    a.decode(memoryClip);
    b.decode(memoryClip);
    return residentKilobytes();
  });
  const long transcriberMemory = memoryInChild([&] {
    WholePath tavro(scratch / "memory");
    LiveTranscriber me(true);
    tavro.run(memoryClip.samples);
    me.run(memoryClip, false);
    return residentKilobytes();
  });

  // Figure 1: the bare decoder, one for all clips as the backend keeps one.
  ErrorCount bareErrors;
  double bareCpu = 0;
  {
    BareDecoder bare;
    const double start = processCpuSeconds();
    for (const auto& clip : clips) bareErrors.add(clip.reference, textOf(bare.decode(clip)));
    bareCpu = processCpuSeconds() - start;
  }
  // Where each word ends, from a fresh decoder per clip (a reused one counts frames on from
  // its earlier utterances).
  std::map<std::string, std::vector<TimedWord>> bareWords;
  for (const auto& clip : clips) bareWords[clip.name] = BareDecoder().decode(clip);

  // The backend alone, fed as fast as it takes audio: segmentation and partials included.
  SphinxRecognizerFactory factory(SphinxModel::standard(), "sphinx-bench");
  factory.makeRecognizer("en-US", nullptr);  // waits for the load, outside the measurement
  ErrorCount backendErrors;
  const double backendStart = processCpuSeconds();
  for (const auto& clip : clips) {
    auto run = runBackend(factory, clip, false);
    backendErrors.add(clip.reference, run->finalText.value_or(""));
  }
  const double backendCpu = processCpuSeconds() - backendStart;

  // Figure 2: the whole path, over all clips as one stream with a second of silence between
  // them (long enough for the transcriber to rotate its task once).
  std::vector<float> stream;
  std::string streamReference;
  for (const auto& clip : clips) {
    testing::appendSamples(stream, clip.samples);
    testing::appendSamples(stream, testing::silence(1.0));
    streamReference += clip.reference + " ";
  }
  WholePath path(scratch / "transcripts");
  const double pathStart = processCpuSeconds();
  const std::string pathText = path.run(stream);
  const double pathCpu = processCpuSeconds() - pathStart;
  const double pathRate = testing::wordErrorRate(streamReference, pathText);

  // Figure 3: fed in real time through a transcriber, the delay from the end of a word's
  // audio (where the bare decoder places it) to the first partial that shows it.
  std::vector<double> delays;
  std::size_t unseen = 0;
  LiveTranscriber live(false);
  for (const auto& clip : clips) {
    const auto partials = live.run(clip, true).first;
    const auto& reference = bareWords[clip.name];
    std::vector<std::optional<double>> shownAt(reference.size());
    for (const auto& [at, text] : partials) {
      for (std::size_t i : matchedWords(reference, testing::normalizedWords(text))) {
        if (!shownAt[i]) shownAt[i] = at;
      }
    }
    for (std::size_t i = 0; i < reference.size(); ++i) {
      if (shownAt[i]) {
        delays.push_back(*shownAt[i] - reference[i].end);
      } else {
        ++unseen;
      }
    }
  }

  std::printf("| figure | measured |\n|---|---|\n");
  std::printf("| 1. bare decoder: word error rate | %s |\n", percent(bareErrors.rate()).c_str());
  std::printf("| 1. bare decoder: CPU seconds per audio second | %s |\n",
              fixed(bareCpu / audioSeconds, 3).c_str());
  std::printf("| backend alone (segments at pauses, partials): word error rate | %s |\n",
              percent(backendErrors.rate()).c_str());
  std::printf("| backend alone: CPU seconds per audio second | %s |\n",
              fixed(backendCpu / audioSeconds, 3).c_str());
  std::printf("| 2. whole path (%.1f s stream, %d task rotations): word error rate | %s |\n",
              stream.size() / 16000.0, path.rotations(), percent(pathRate).c_str());
  std::printf("| 2. whole path: CPU seconds per audio second | %s |\n",
              fixed(pathCpu / (stream.size() / 16000.0), 3).c_str());
  std::printf("| 3. word to first partial, median | %s s |\n",
              fixed(quantile(delays, 0.5), 3).c_str());
  std::printf("| 3. word to first partial, 95th percentile | %s s |\n",
              fixed(quantile(delays, 0.95), 3).c_str());
  std::printf("| 3. words measured / never in a partial | %zu / %zu |\n", delays.size(), unseen);
  std::printf("| 4. resident memory, two bare decoders | %.0f MB |\n", bareMemory / 1024.0);
  std::printf("| 4. resident memory, whole path and the user's transcriber | %.0f MB |\n",
              transcriberMemory / 1024.0);
  fs::remove_all(scratch);
  return 0;
}
