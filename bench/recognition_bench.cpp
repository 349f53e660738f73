// Recognition benchmark: word error rate, CPU, word latency and memory of the tavro's whole
// recognition path (capture buffers, conversion, transcriber, PocketSphinx backend, caption
// session, transcript file) against the bare decoder on the same audio.
// Run from a Release build (scripts/bench); bench/README.md says what each figure means.
//
// Arguments (others, such as Google Benchmark's, are ignored):
//   --figures=wer,cpu,latency,memory   which figures to make (default: all)
//   --halves=A,B                       which halves of the corpus (default: both)
//   --pairs=N                          rounds of paired CPU runs (default 7)
//   --cpu-seconds=S                    seconds of half A's stream for the CPU runs (default 20)
// A --benchmark_filter that does not name this benchmark skips it.

#include <pocketsphinx.h>
#include <sphinxbase/err.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "capture/audio/pcm_buffer.h"
#include "capture/audio/pcm_resampler.h"
#include "capture/speech/speech_transcriber.h"
#include "core/caption/caption_session.h"
#include "core/support/text.h"
#include "core/transcript/transcript_log_writer.h"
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

// Measures what the app's recognition path costs and loses against a bare PocketSphinx decoder on
// the same audio. Recordings and synthesized sentences become clips, each half of the clips
// becomes one stream, and the stream goes both to BareDecoder and, as capture buffers, through
// WholePath. Edit distance gives the error rates, and aligning the displayed text with the bare
// decoder's word times gives the latency. The order in main matters: memory is measured by forking
// before threads start, and the error rate stage fills the word times that the real-time latency
// stage reads.
constexpr const char* kTestData = "/usr/share/pocketsphinx/test/data";
constexpr double kFrameSeconds = 0.01;      // the decoder's feature frame
// Divisible by 3, so that a buffer's start maps to a whole sample at 16 kHz: WholePath::run cuts
// the user's audio at `at / 3`, which makes 160 samples per full buffer.
constexpr std::size_t kCaptureFrames = 480;  // 10 ms capture buffers at 48 kHz
constexpr double kGapSeconds = 1.0;          // silence after each clip in a half's stream

// ---------------------------------------------------------------------------------------
// The corpus

struct Clip {
  std::string name;
  std::string kind;  // "recording", or the flite voice and what sox added
  std::vector<float> samples;
  // Plain text as written in the source; scoreStream normalizes it the same way as the hypothesis.
  std::string reference;
  // Set at the end of loadCorpus, once the list of clips is complete.
  int half = 0;  // 0: A (tuning), 1: B (report)
  double seconds() const { return samples.size() / 16000.0; }
};

// The order is part of the corpus. A sentence's index picks its voice and its degradation and,
// after the recordings, its half, so inserting one in the middle changes the audio of those behind
// it and makes new figures incomparable with earlier ones.
const std::vector<std::string>& sentences() {
  static const std::vector<std::string> all = {
      "the weather is lovely today and the sun is shining",
      "i would like a cup of tea and a slice of cake",
      "please open the window in the kitchen",
      "we are going to the market tomorrow morning",
      "she told me that the train would be late again",
      "can you tell me where the nearest station is",
      "the children played in the garden until dinner",
      "my brother bought a new car last week",
      "i think we should leave before it starts to rain",
      "do you remember the name of that little restaurant",
      "he has been working on the same project for years",
      "there is a small bridge at the end of the road",
      "we watched a film about a family of bears",
      "could you turn the music down a little please",
      "the meeting has been moved to thursday afternoon",
      "i left my keys on the table by the door",
      "they are building a new school near the river",
      "what time does the last bus leave tonight",
      "my sister plays the piano every evening",
      "the dog ran across the field after the ball",
      "i have never seen so many stars in the sky",
      "we need to buy bread milk and eggs",
      "the doctor said i should rest for a few days",
      "are you coming to the party on saturday",
      "the old house on the hill has been empty for years",
      "he reads the newspaper every morning with his coffee",
      "let me know when you are ready to go",
      "the story ends with a wedding in the village",
      "i am sorry but i did not hear what you said",
      "she wants to study music at the university",
      "the shop closes at six on most days",
      "we walked along the beach as the sun went down",
      "my grandmother tells the best stories about the war",
      "the phone rang twice and then stopped",
      "it was the coldest winter anyone could remember",
      "you should try the soup it is very good",
      "the cat is sleeping on the chair in the hall",
      "i will call you as soon as i get home",
      "they have lived in this town all their lives",
      "the water in the lake was too cold for swimming",
      "how long have you been waiting for me",
      "the teacher asked us to read the first chapter",
      "we could hear the birds singing in the trees",
      "he forgot to bring his umbrella again",
      "the price of the tickets went up this year",
      "i would rather stay at home and read a book",
      "the plane landed safely despite the strong wind",
      "please write your name at the top of the page",
      "she painted the walls of her room bright yellow",
      "there are three apples and two oranges in the bowl",
      "our neighbors are moving to another city",
      "the river flows quietly through the green valley",
      "i cannot find my glasses anywhere",
      "we had a long talk about the future",
      "the library is open until eight in the evening",
      "he drove all night to get there on time",
      "the baby finally fell asleep after midnight",
      "would you like to join us for lunch",
      "the garden is full of roses in the summer",
      "i heard a strange noise coming from the basement",
      "the team won the game in the last minute",
      "my father used to work at the post office",
      "they sat by the fire and talked for hours",
      "the road was closed because of the snow",
      "she smiled and said that everything would be fine",
      "we should plant some trees in the back yard",
      "the museum has a large collection of old maps",
      "i need to finish this letter before noon",
      "the boat moved slowly towards the island",
      "he always wanted to be a pilot",
      "the market was busy and full of people",
      "do not forget to lock the door when you leave",
      "the kitchen smells of fresh bread and coffee",
      "i met an old friend at the station yesterday",
      "the moon was bright and the night was calm",
      "she keeps all her letters in a wooden box",
      "we are planning a trip to the mountains in june",
      "the light in the bathroom is not working",
      "he spoke so quietly that nobody could hear him",
      "the farmer brought his sheep down from the hills",
      "my favorite color has always been blue",
      "the wind blew the leaves across the street",
      "i hope you have a good time at the concert",
      "the children were laughing at the funny clown",
      "this is the best pizza i have ever eaten",
      "the hotel room had a view of the sea",
      "she forgot her bag on the train this morning",
      "we will have to wait and see what happens",
      "the clock on the wall is ten minutes fast",
      "he carried the heavy box up the stairs",
      "the new bakery on the corner sells great cakes",
      "i was born in a small village by the sea",
      "they found a lost puppy in the park",
      "the students are preparing for their exams",
      "it is too late to change our plans now",
      "the snow covered the whole town overnight",
      "my mother makes the best apple pie",
      "the bus was full so we decided to walk",
      "can you help me carry these bags to the car",
      "the fire burned brightly in the old stove",
      "we spent the whole afternoon cleaning the house",
      "she sings in the church choir every sunday",
      "the bread is on the shelf next to the rice",
      "i think the shop around the corner is still open",
      "the captain told the crew to prepare the ship",
      "he lost his wallet somewhere in the city",
      "the flowers need water every other day",
      "it took us two hours to climb to the top",
  };
  return all;
}

// What sox does to a spoken sentence: padding first, so that echo and noise fill the pauses
// around it as they would in a room.
struct Degradation {
  std::string name;
  // One command line argument per element, since the list is appended to the sox call as it
  // stands: "vol" and "0.15" are two elements.
  std::vector<std::string> effects;  // sox effects after the padding
  double noise = 0;                  // pink noise amplitude mixed in afterwards (0: none)
};

// loadCorpus moves to the next entry after one round of the voices. Five voices and seven entries
// give 35 different pairs, so the first 35 sentences cover each pair once.
const std::vector<Degradation>& degradations() {
  static const std::vector<Degradation> all = {
      {"clean", {}, 0},
      {"noise", {}, 0.015},
      {"quiet", {"vol", "0.15"}, 0},
      {"echo", {"reverb", "30", "50", "50"}, 0},
      {"loud", {"gain", "-n", "-3"}, 0},
      {"echo+noise", {"reverb", "25", "50", "40"}, 0.01},
      {"quiet+noise", {"vol", "0.2"}, 0.005},
  };
  return all;
}

// flite's voices that this model can follow (kal is its 8 kHz voice, made 16 kHz here).
const std::vector<std::string>& voices() {
  static const std::vector<std::string> all = {"kal16", "slt", "awb", "rms", "kal"};
  return all;
}

// Expects headerless 16-bit mono in the machine's byte order. An odd last byte is dropped by the
// halving. Dividing by 32768 maps the full range to [-1, 1): -32768 becomes -1.0 and 16384 becomes
// 0.5.
std::vector<float> readRaw16k(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / 2);
  for (std::size_t i = 0; i < samples.size(); ++i) {
    int16_t v = 0;
    std::memcpy(&v, bytes.data() + 2 * i, 2);
    samples[i] = v / 32768.0f;
  }
  return samples;
}

// Counterpart of writeRawFloat for what sox writes in makeStream: 32-bit floats without a header.
// Bytes that do not fill a whole float at the end are ignored.
std::vector<float> readRawFloat(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<float> samples(bytes.size() / sizeof(float));
  std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
  return samples;
}

// The file carries no rate, channel count or sample type, so whoever reads it has to be told;
// makeStream spells them out on the sox command line.
void writeRawFloat(const fs::path& path, const std::vector<float>& samples) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(samples.data()),
            static_cast<std::streamsize>(samples.size() * sizeof(float)));
}

// Throws instead of returning a status, so a failing flite or sox ends the benchmark and cannot
// leave a smaller corpus whose figures look normal.
void run(const std::vector<std::string>& arguments) {
  if (!testing::runProgram(arguments)) {
    std::string line;
    for (const auto& a : arguments) line += a + " ";
    throw std::runtime_error("failed: " + line);
  }
}

// `<s> words </s> (id)` lines of a pocketsphinx-testdata transcription.
std::vector<std::pair<std::string, std::string>> transcription(const fs::path& file) {
  std::vector<std::pair<std::string, std::string>> entries;
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    // Searching from the end takes the last pair of parentheses, which holds the id, even if the
    // sentence has some of its own. The line "<s> go on </s> (a-1)" gives the id "a-1" and the
    // text "go on" with spaces around it, which normalizing removes later.
    const auto open = line.rfind('(');
    const auto close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::string text = line.substr(0, open);
    for (const char* tag : {"<s>", "</s>"}) {
      // The search starts again after each erase, so repeated markers go too. "<s>" is not
      // contained in "</s>", so the order of the two tags does not matter.
      for (auto at = text.find(tag); at != std::string::npos; at = text.find(tag)) {
        text.erase(at, std::strlen(tag));
      }
    }
    entries.emplace_back(line.substr(open + 1, close - open - 1), text);
  }
  return entries;
}

std::vector<Clip> loadCorpus(const fs::path& scratch) {
  std::vector<Clip> clips;
  const fs::path data = kTestData;
  for (const auto& [id, text] : transcription(data / "librivox/transcription")) {
    clips.push_back({id, "recording", testing::readWav16k(data / "librivox" / (id + ".wav")), text});
  }
  for (const auto& [id, text] : transcription(data / "cards/cards.transcription")) {
    clips.push_back(
        {"cards-" + id, "recording", testing::readWav16k(data / "cards" / (id + ".wav")), text});
  }
  clips.push_back({"goforward", "recording", readRaw16k(data / "goforward.raw"),
                   "go forward ten meters"});

  const auto& texts = sentences();
  for (std::size_t i = 0; i < texts.size(); ++i) {
    // The voice changes with each sentence and the degradation after each round of voices.
    // Sentence 7 gets voice 7 % 5 = 2 (awb) and degradation 7 / 5 = 1 (noise); sentence 37 gets
    // awb again, but with 7 % 7 = 0 (clean).
    const std::string& voice = voices()[i % voices().size()];
    const Degradation& how = degradations()[(i / voices().size()) % degradations().size()];
    std::string stem = "s";
    stem += std::to_string(i);
    const fs::path spoken = scratch / (stem + "-flite.wav");
    const fs::path shaped = scratch / (stem + "-shaped.wav");
    run({"flite", "-voice", voice, "-t", texts[i], "-o", spoken.string()});
    // -R makes sox's random numbers repeat, so the corpus is the same on each run. The padding is
    // 0.3 s before the speech and 0.7 s after it, and the degradation's effects are appended
    // behind it because sox applies effects in order.
    std::vector<std::string> sox = {"sox", "-R", spoken.string(), "-r", "16000", "-c", "1", "-b",
                                    "16",  shaped.string(), "pad", "0.3", "0.7"};
    sox.insert(sox.end(), how.effects.begin(), how.effects.end());
    run(sox);
    fs::path result = shaped;
    if (how.noise > 0) {
      // The length is read from the shaped file, after padding and effects, so that the noise
      // lasts to the end of the clip.
      const double seconds = testing::readWav16k(shaped).size() / 16000.0;
      const fs::path noise = scratch / (stem + "-noise.wav");
      const fs::path mixed = scratch / (stem + "-mixed.wav");
      char length[32], level[32];
      std::snprintf(length, sizeof length, "%.4f", seconds);
      std::snprintf(level, sizeof level, "%.4f", how.noise);
      run({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", noise.string(), "synth", length,
           "pinknoise", "vol", level});
      // Without explicit volumes sox divides each input by the number of inputs when mixing, which
      // would halve the speech. The two "-v 1" keep the speech at its level and the noise at the
      // amplitude chosen above.
      run({"sox", "-R", "-m", "-v", "1", shaped.string(), "-v", "1", noise.string(), mixed.string()});
      result = mixed;
    }
    clips.push_back({"flite-" + std::to_string(i), "flite " + voice + " " + how.name,
                     testing::readWav16k(result), texts[i]});
  }
  // Alternating over the finished list spreads recordings, voices and degradations over both
  // halves. The number of voices is odd, so no voice falls into one half only.
  for (std::size_t i = 0; i < clips.size(); ++i) clips[i].half = static_cast<int>(i % 2);
  return clips;
}

// One half's clips as one stream, each followed by a pause: at 16 kHz, and as the capture
// delivers it (48 kHz stereo float, made by sox's high-quality resampler).
struct Stream {
  // Pointers into the vector given to makeStream. That vector must outlive the stream and must not
  // grow or be reordered meanwhile; in main it is const. An excerpt has none.
  std::vector<const Clip*> clips;
  std::vector<double> clipStart;  // seconds into the stream
  std::vector<float> capture;     // 48 kHz interleaved stereo
  std::vector<float> converted;   // the capture through PCMResampler: what the decoder hears
  // Taken from the converted audio, so it also holds for an excerpt and includes the pauses
  // between clips.
  double seconds() const { return converted.size() / 16000.0; }
};

// The capture buffers through the app's conversion, in 10 ms buffers.
std::vector<float> convertCapture(const std::vector<float>& capture) {
  // One resampler serves the whole stream, as in WholePath::run, and the buffers are cut at the
  // same places. The bare decoder therefore gets audio made in the same way as the app's
  // transcriber does.
  PCMResampler resampler;
  std::vector<float> out;
  const AudioFormat format{48000, 2, SampleKind::float32, true};
  const std::size_t frames = capture.size() / 2;
  for (std::size_t at = 0; at < frames; at += kCaptureFrames) {
    // The last buffer holds only the frames that are left, so nothing is read past the end of the
    // capture.
    const auto n = static_cast<uint32_t>(std::min(kCaptureFrames, frames - at));
    auto buffer = std::make_shared<PCMBuffer>(format, n);
    std::memcpy(buffer->plane(0), capture.data() + 2 * at, n * 2 * sizeof(float));
    buffer->setFrameLength(n);
    if (auto converted = resampler.convert(buffer)) {
      const float* s = converted->floatChannel(0);
      out.insert(out.end(), s, s + converted->frameLength());
    }
  }
  return out;
}

// Joins the clips of one half with a pause after each, the last included, writes the result to a
// file for sox to resample, and then runs the resampled capture through the app's conversion. The
// decoders thus hear audio that has gone up to 48 kHz and back, not the clips themselves.
Stream makeStream(const std::vector<Clip>& clips, int half, const fs::path& scratch) {
  Stream stream;
  std::vector<float> joined;
  for (const auto& clip : clips) {
    if (clip.half != half) continue;
    stream.clips.push_back(&clip);
    stream.clipStart.push_back(joined.size() / 16000.0);
    testing::appendSamples(joined, clip.samples);
    testing::appendSamples(joined, testing::silence(kGapSeconds));
  }
  const fs::path in = scratch / ("stream" + std::to_string(half) + "-16k.raw");
  const fs::path out = scratch / ("stream" + std::to_string(half) + "-48k.raw");
  writeRawFloat(in, joined);
  // The first group of options describes the headerless input and the second the output. sox
  // copies the mono signal into both output channels, and the rate effect at the end sets 48 kHz.
  run({"sox", "-R", "-t", "raw", "-r", "16000", "-e", "floating-point", "-b", "32", "-c", "1",
       in.string(), "-t", "raw", "-e", "floating-point", "-b", "32", "-c", "2", out.string(),
       "rate", "-v", "48000"});
  stream.capture = readRawFloat(out);
  stream.converted = convertCapture(stream.capture);
  return stream;
}

// The first `seconds` of a stream, for the CPU runs.
Stream excerpt(const Stream& full, double seconds) {
  Stream part;
  // A frame is two floats, so 20 s are 960000 frames and 1920000 values. A stream shorter than
  // asked is taken whole.
  const auto frames = std::min(full.capture.size() / 2, static_cast<std::size_t>(seconds * 48000));
  part.capture.assign(full.capture.begin(), full.capture.begin() + 2 * frames);
  // Converted afresh from the shortened capture and not cut from the full result, so both fields
  // cover the same stretch. The clips stay empty, so an excerpt can be timed but not scored.
  part.converted = convertCapture(part.capture);
  return part;
}

// ---------------------------------------------------------------------------------------
// Scoring

struct TimedWord {
  std::string word;
  // The end and not the start, because a delay is counted from the moment the word was completely
  // spoken.
  double end = 0;  // seconds into the stream
};

// Clamping comes before scaling, since a resampled signal can overshoot 1.0 and would not fit 16
// bits: 1.2 becomes 32767 like 1.0, and -1.2 becomes -32767.
std::vector<int16_t> toInt16(const float* samples, std::size_t count) {
  std::vector<int16_t> out(count);
  for (std::size_t i = 0; i < count; ++i) {
    out[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  }
  return out;
}

// Word edits of a hypothesis against reference words that each belong to a clip: the edits
// fall to the clip of the reference word they touch (an insertion to the word before it).
std::vector<double> editsPerClip(const std::vector<std::pair<std::string, int>>& reference,
                                 const std::vector<std::string>& hypothesis, int clipCount) {
  const std::size_t n = reference.size(), m = hypothesis.size();
  // cost[i][j] is the least number of edits between the first i reference words and the first j
  // words of the hypothesis. The whole table is kept, not just two rows, because the walk back
  // below needs it.
  std::vector<std::vector<uint32_t>> cost(n + 1, std::vector<uint32_t>(m + 1));
  for (std::size_t i = 0; i <= n; ++i) cost[i][0] = static_cast<uint32_t>(i);
  for (std::size_t j = 0; j <= m; ++j) cost[0][j] = static_cast<uint32_t>(j);
  for (std::size_t i = 1; i <= n; ++i) {
    for (std::size_t j = 1; j <= m; ++j) {
      const uint32_t same = reference[i - 1].first == hypothesis[j - 1] ? 0 : 1;
      cost[i][j] = std::min({cost[i - 1][j - 1] + same, cost[i - 1][j] + 1, cost[i][j - 1] + 1});
    }
  }
  std::vector<double> edits(clipCount, 0);
  // Needs at least one reference word as soon as the hypothesis has any, since each edit has to be
  // charged to some clip.
  const auto clipAt = [&](std::size_t i) { return reference[std::min(i, n - 1)].second; };
  // Walks from the end of both texts back along one cheapest alignment, preferring a match or
  // substitution, then a deletion, then an insertion. For reference "a b" and hypothesis "a x b"
  // the cost is 1: "b" matches, "x" fits neither of the first two cases and is an insertion
  // charged to the clip of "a", and "a" matches.
  for (std::size_t i = n, j = m; i > 0 || j > 0;) {
    if (i > 0 && j > 0 &&
        cost[i][j] == cost[i - 1][j - 1] + (reference[i - 1].first == hypothesis[j - 1] ? 0 : 1)) {
      if (reference[i - 1].first != hypothesis[j - 1]) edits[clipAt(i - 1)] += 1;
      --i;
      --j;
    } else if (i > 0 && cost[i][j] == cost[i - 1][j] + 1) {
      edits[clipAt(i - 1)] += 1;
      --i;
    } else {
      // A word inserted before the first reference word has none in front of it and is charged to
      // the first clip.
      edits[clipAt(i == 0 ? 0 : i - 1)] += 1;
      --j;
    }
  }
  return edits;
}

struct Score {
  double edits = 0;
  std::size_t words = 0;
  std::vector<double> clipRates;            // per clip
  std::map<std::string, std::pair<double, std::size_t>> byKind;  // edits, words
  // Not limited to 1: inserted words count as edits but not as reference words, so 2 reference
  // words with 3 edits give 1.5.
  double rate() const { return words == 0 ? 0 : edits / words; }
};

// Scores a hypothesis for a whole stream against the joined references of its clips.
Score scoreStream(const Stream& stream, const std::string& hypothesis) {
  std::vector<std::pair<std::string, int>> reference;
  std::vector<std::size_t> clipWords(stream.clips.size());
  for (std::size_t c = 0; c < stream.clips.size(); ++c) {
    // Each word remembers its clip's index in the stream, by which editsPerClip shares out the
    // edits. The words of a clip are counted here, after normalizing, so that rates and edits rest
    // on the same words.
    for (const auto& w : testing::normalizedWords(stream.clips[c]->reference)) {
      reference.emplace_back(w, static_cast<int>(c));
      ++clipWords[c];
    }
  }
  const auto edits = editsPerClip(reference, testing::normalizedWords(hypothesis),
                                  static_cast<int>(stream.clips.size()));
  Score score;
  for (std::size_t c = 0; c < stream.clips.size(); ++c) {
    score.edits += edits[c];
    score.words += clipWords[c];
    // The lower bound of 1 keeps a clip without reference words from dividing by zero.
    score.clipRates.push_back(edits[c] / std::max<std::size_t>(1, clipWords[c]));
    const std::string kind = stream.clips[c]->kind == "recording" ? "recordings" : "flite";
    score.byKind[kind].first += edits[c];
    score.byKind[kind].second += clipWords[c];
    const auto& clipKind = stream.clips[c]->kind;
    // Takes the last word of the kind: "flite slt echo+noise" gives "echo+noise". In "recording"
    // there is no space, rfind returns npos, and npos + 1 wraps to 0, so the whole string is kept.
    const std::string degradation = clipKind.substr(clipKind.rfind(' ') + 1);
    if (kind == "flite") {
      score.byKind["flite " + degradation].first += edits[c];
      score.byKind["flite " + degradation].second += clipWords[c];
    }
  }
  return score;
}

// Interpolates between the two nearest sorted values. For {1, 2, 4} and q = 0.25 the position is
// 0.5, halfway between 1 and 2, so the result is 1.5. The vector is taken by value because it is
// sorted here and callers keep their order. An empty one gives 0.
double quantile(std::vector<double> values, double q) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const double position = q * (values.size() - 1);
  const auto low = static_cast<std::size_t>(position);
  // For q = 1 the position is the last index, and the limit keeps the upper neighbour inside the
  // vector.
  const auto high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (position - low);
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

// Counts the calling thread only, so it must be read at both ends of a measurement by the same
// thread.
double threadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// Counts the time of all threads of the process, which is how work on a decoder's own thread gets
// into the CPU figures. Nothing else may run in the process during a measurement.
double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec + t.tv_nsec / 1e9;
}

// ---------------------------------------------------------------------------------------
// The bare decoder

std::string textOf(const std::vector<TimedWord>& words) {
  std::string text;
  for (const auto& w : words) {
    if (!text.empty()) text += ' ';
    text += w.word;
  }
  return text;
}

// PocketSphinx on its own with the model's default configuration.
class BareDecoder {
 public:
  BareDecoder() {
    // Switches off the library's log output, which would otherwise clutter the result tables.
    err_set_logfp(nullptr);
    const SphinxModel model = SphinxModel::standard();
    cmd_ln_t* config =
        cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(), "-lm",
                    model.languageModel.c_str(), "-dict", model.dictionary.c_str(), nullptr);
    decoder_ = ps_init(config);
    // ps_init keeps its own reference to the configuration, so this one is released at once, and
    // before the check below so that it is also released when loading fails.
    cmd_ln_free_r(config);
    if (decoder_ == nullptr) throw std::runtime_error("the bare decoder did not load");
  }
  ~BareDecoder() { ps_free(decoder_); }
  // The object owns the decoder and frees it in its destructor; a copy would free it a second
  // time.
  BareDecoder(const BareDecoder&) = delete;
  BareDecoder& operator=(const BareDecoder&) = delete;

  // One clip as one utterance, in 0.1 s pieces.
  std::string decodeUtterance(const std::vector<float>& samples) {
    const auto pcm = toInt16(samples.data(), samples.size());
    ps_start_utt(decoder_);
    for (std::size_t at = 0; at < pcm.size(); at += 1600) {
      // The two flags say that the search runs while audio comes in, and that the data is a piece
      // and not the whole utterance. The last piece may be shorter than 1600 samples.
      ps_process_raw(decoder_, pcm.data() + at, std::min<std::size_t>(1600, pcm.size() - at),
                     FALSE, FALSE);
    }
    ps_end_utt(decoder_);
    std::string text;
    return textOf(words());
  }

  // A whole stream as the library's own continuous tool decodes it: 0.1 s pieces, the
  // utterance ended wherever the voice detector leaves speech. Word ends are in the stream's
  // time: the decoder numbers frames on across utterances, silence included.
  // `paced`: each piece waits until its audio would have arrived, as a live capture brings it.
  std::vector<TimedWord> decodeStream(const std::vector<float>& samples, bool paced = false) {
    const auto pcm = toInt16(samples.data(), samples.size());
    std::vector<TimedWord> all;
    // Tells whether speech was heard since the current utterance began. Without it, the silence
    // before a sentence would end an utterance on each 0.1 s piece.
    bool speech = false;
    const auto began = SteadyClock::now();
    ps_start_utt(decoder_);
    for (std::size_t at = 0; at < pcm.size(); at += 1600) {
      if (paced) {
        const auto end = std::min<std::size_t>(at + 1600, pcm.size());
        // The wait is for the end of the piece, counted from the common start, so decoding time
        // does not add up as drift: the third piece is due at 0.3 s however long the first two
        // took.
        std::this_thread::sleep_until(began + std::chrono::duration<double>(end / 16000.0));
      }
      ps_process_raw(decoder_, pcm.data() + at, std::min<std::size_t>(1600, pcm.size() - at),
                     FALSE, FALSE);
      const bool inSpeech = ps_get_in_speech(decoder_) != 0;
      if (inSpeech) speech = true;
      if (!inSpeech && speech) {
        ps_end_utt(decoder_);
        // The words are read between ending this utterance and starting the next, because starting
        // a new one discards the result.
        const auto got = words();
        all.insert(all.end(), got.begin(), got.end());
        ps_start_utt(decoder_);
        speech = false;
      }
    }
    // Closes the utterance that is still open when the audio runs out, so that speech at the very
    // end is not lost.
    ps_end_utt(decoder_);
    const auto got = words();
    all.insert(all.end(), got.begin(), got.end());
    return all;
  }

 private:
  std::vector<TimedWord> words() {
    std::vector<TimedWord> out;
    // The library frees the iterator when ps_seg_next reaches the end, so the loop has to run
    // through; leaving it early would require freeing the iterator by hand.
    for (ps_seg_t* seg = ps_seg_iter(decoder_); seg != nullptr; seg = ps_seg_next(seg)) {
      std::string word = ps_seg_word(seg);
      // Leaves out sentence marks and fillers such as "<s>", "<sil>" and "[NOISE]", which are not
      // spoken words.
      if (word.empty() || word[0] == '<' || word[0] == '[') continue;
      // The dictionary numbers alternative pronunciations, so "read(2)" is cut to "read" before
      // words are compared.
      if (const auto paren = word.find('('); paren != std::string::npos) word.erase(paren);
      int start = 0, end = 0;
      ps_seg_frames(seg, &start, &end);
      // Compared as the scores compare words ("s." is "s").
      for (const auto& clean : testing::normalizedWords(word)) {
        // The end frame belongs to the word, hence the + 1: a word whose last frame is 99 ends at
        // 1.00 s. If normalizing splits an entry into several words, they share this end time.
        out.push_back(TimedWord{clean, (end + 1) * kFrameSeconds});
      }
    }
    return out;
  }

  ps_decoder_t* decoder_ = nullptr;
};

// ---------------------------------------------------------------------------------------
// The whole path

// What the caption display showed, and when: the tavro's committed lines and its live line.
class DisplayLog {
 public:
  void apply(const std::vector<LogEvent>& events) {
    for (const auto& event : events) {
      if (const auto* retract = std::get_if<LogEvents::RetractLast>(&event)) {
        // A retraction takes back the newest committed line; with no line left there is nothing to
        // take back. Events of the other speaker do not touch the lines.
        if (retract->speaker == Speaker::tavro && !lines_.empty()) lines_.pop_back();
      } else if (const auto* segment = std::get_if<LogEvents::Segment>(&event)) {
        if (segment->segment.speaker == Speaker::tavro) lines_.push_back(segment->segment.text);
      }
    }
  }

  // Records what is shown at `at` (seconds into the stream), when it changed.
  void snapshot(double at, const std::string& partial) {
    std::vector<std::string> tail;
    // Goes from the newest line backwards until there are enough words, putting each older line in
    // front so that the words stay in spoken order. Whole lines are added, so the limit can be
    // passed here and is cut below, after the live words have joined.
    for (auto line = lines_.rbegin(); line != lines_.rend() && tail.size() < kTail; ++line) {
      auto words = testing::normalizedWords(*line);
      tail.insert(tail.begin(), words.begin(), words.end());
    }
    auto live = testing::normalizedWords(partial);
    tail.insert(tail.end(), live.begin(), live.end());
    if (tail.size() > kTail) tail.erase(tail.begin(), tail.end() - kTail);
    // An unchanged text adds no entry, so the time kept with a text is the moment it first
    // appeared.
    if (!shown_.empty() && shown_.back().second == tail) return;
    shown_.emplace_back(at, std::move(tail));
  }

  const std::vector<std::pair<double, std::vector<std::string>>>& shown() const { return shown_; }

 private:
  // In words. Over the 15 s that measureLatency looks back, 60 words allow for four words a
  // second, and the limit keeps its alignment table small.
  static constexpr std::size_t kTail = 60;
  std::vector<std::string> lines_;
  std::vector<std::pair<double, std::vector<std::string>>> shown_;
};

// How long after its audio ended each of the decoder's words was first shown in its place.
struct Latency {
  // Seconds, between -0.3 and 15, because measureLatency looks only at words that ended at most 15
  // s before a snapshot or at most 0.3 s after it. A negative delay is a word shown before its
  // last sound was over.
  std::vector<double> delays;
  std::size_t neverShown = 0;
};

// For each change of the display, aligns the shown words with the decoder's words from about that
// time, and notes for each matched word the first snapshot that had it. Both lists must be in time
// order: the lower end of the window only moves forward, and the first time found is kept as the
// earliest.
Latency measureLatency(const std::vector<TimedWord>& words,
                       const std::vector<std::pair<double, std::vector<std::string>>>& shown) {
  std::vector<std::optional<double>> firstShown(words.size());
  std::size_t low = 0;
  for (const auto& [at, tail] : shown) {
    // The words that can be on show: ended up to 15 s before, or just after (a word may be
    // read while its last sound is still coming).
    while (low < words.size() && words[low].end < at - 15) ++low;
    std::size_t high = low;
    while (high < words.size() && words[high].end <= at + 0.3) ++high;
    if (high == low || tail.empty()) continue;
    // Local alignment of the shown tail with that window (match +1, other word or gap -1):
    // the best matching stretch, wherever it lies; the exact matches on it count as shown.
    const std::size_t n = tail.size(), m = high - low;
    std::vector<std::vector<int>> score(n + 1, std::vector<int>(m + 1, 0));
    std::size_t bestI = 0, bestJ = 0;
    for (std::size_t i = 1; i <= n; ++i) {
      for (std::size_t j = 1; j <= m; ++j) {
        const int same = tail[i - 1] == words[low + j - 1].word ? 1 : -1;
        score[i][j] = std::max({0, score[i - 1][j - 1] + same, score[i - 1][j] - 1,
                                score[i][j - 1] - 1});
        // With >= the last of several equally good cells wins, so a phrase that was said twice is
        // matched where it stands latest in the shown text.
        if (score[i][j] >= score[bestI][bestJ]) {
          bestI = i;
          bestJ = j;
        }
      }
    }
    // Follows the best stretch back until its score falls to 0. If the tail is "a b c" and the
    // window is "b c d", the best score is 2 at "c", and the walk marks "c" and "b" but neither
    // "a" nor "d".
    for (std::size_t i = bestI, j = bestJ; i > 0 && j > 0 && score[i][j] > 0;) {
      const bool same = tail[i - 1] == words[low + j - 1].word;
      if (score[i][j] == score[i - 1][j - 1] + (same ? 1 : -1)) {
        // Only an exact match counts as shown. A substitution inside the stretch is stepped over,
        // and that word waits for a later snapshot.
        if (same && !firstShown[low + j - 1]) firstShown[low + j - 1] = at;
        --i;
        --j;
      } else if (score[i][j] == score[i - 1][j] - 1) {
        --i;
      } else {
        --j;
      }
    }
  }
  Latency latency;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (firstShown[i]) {
      latency.delays.push_back(*firstShown[i] - words[i].end);
    } else {
      ++latency.neverShown;
    }
  }
  return latency;
}

// The app's road for the tavro's audio: 48 kHz stereo capture buffers, the conversion, the
// transcriber (2.0 s preroll, task rotation), the caption session and the transcript file;
// optionally the user's transcriber beside it on its own audio, as in the dual arrangement.
//
// On virtual time, audio goes in faster than real time but the clock moves on 0.1 s only
// once the decoders have taken everything fed so far, so every timer sees what it would
// live. In real time, buffers are delivered at the capture's pace on a real queue and clock.
class WholePath {
 public:
  WholePath(const fs::path& folder, bool realTime, bool withUser, SphinxFeeding feeding = {})
      : realTime_(realTime), writer_(folder, TimeZone::utc(), false) {
    // One clock serves the transcribers and, through now(), the caption session, so their times
    // agree in both modes.
    const Clock& clock = realTime ? static_cast<const Clock&>(systemClock_) : scheduler_;
    tavroFactory_ = std::make_shared<SphinxRecognizerFactory>(SphinxModel::standard(),
                                                              "sphinx-tavro", feeding);
    tavro_ = SpeechTranscriber::create("tavro.speech.tavro", 2.0, tavroFactory_, clock,
                                       queueMaker());
    auto& t = *tavro_;
    t.onPartial = [this](const std::string& text, int64_t task) {
      // In real time these callbacks come from queue threads while run() works on its own, so each
      // takes the mutex before it touches the captions, the transcript or the display log.
      std::lock_guard lock(mutex_);
      apply(captions_.ingest(Speaker::tavro, text, now(), static_cast<int>(task)));
    };
    t.onFinal = [this](const std::string& text) {
      std::lock_guard lock(mutex_);
      apply(captions_.finalize(Speaker::tavro, text, now()));
    };
    t.onUtteranceEnded = [this](double, bool) {
      std::lock_guard lock(mutex_);
      apply(captions_.finalize(Speaker::tavro, now()));
    };
    t.onRestart = [this] {
      std::lock_guard lock(mutex_);
      // Freezing the live line hands no events to apply(), so the callback takes the display
      // snapshot itself.
      captions_.freezeLive(Speaker::tavro);
      ++rotations_;
      display_.snapshot(elapsed(), captions_.tavroPartial);
    };
    t.onPoll = [this](Date at) {
      std::lock_guard lock(mutex_);
      apply(captions_.tick(at));
    };
    if (withUser) {
      userFactory_ =
          std::make_shared<SphinxRecognizerFactory>(SphinxModel::standard(), "sphinx-me");
      // No callbacks are set on this transcriber. Its words reach neither the captions nor the
      // transcript; it is there for the load it causes.
      user_ = SpeechTranscriber::create("tavro.speech.me", 0.5, userFactory_, clock, queueMaker());
      user_->setIsSecondEngine(true);
    }
  }

  // The transcript's text of the tavro's lines once the stream went through. `userAudio`,
  // when the user's transcriber runs, is its 16 kHz input, as long as the stream.
  std::string run(const std::vector<float>& capture, const std::vector<float>& userAudio = {},
                  bool readTranscript = true) {
    // Set once here because apply() below already asks for the elapsed time, and again just before
    // the first buffer, from which the stream's time counts.
    began_ = SteadyClock::now();
    writer_.beginSession("Tavro", now(), "1.0", "0");
    // No lock is needed yet: the transcribers start after this line, so no callback can run.
    apply(captions_.sessionStarted(now()));
    tavro_->start();
    if (user_) user_->start();
    PCMResampler resampler;
    const AudioFormat format{48000, 2, SampleKind::float32, true};
    const std::size_t frames = capture.size() / 2;
    began_ = SteadyClock::now();  // the stream's first sample
    // Ten buffers of 480 frames are 0.1 s at 48 kHz, the amount by which step() then moves virtual
    // time.
    constexpr std::size_t buffersPerStep = 10;
    for (std::size_t at = 0, buffers = 0; at < frames; at += kCaptureFrames) {
      const auto n = static_cast<uint32_t>(std::min(kCaptureFrames, frames - at));
      if (realTime_) {
        // A buffer is handed over only once its last frame would have been captured: the first at
        // 0.01 s, not at 0.
        std::this_thread::sleep_until(began_ +
                                      std::chrono::duration<double>((at + n) / 48000.0));
      }
      auto buffer = std::make_shared<PCMBuffer>(format, n);
      std::memcpy(buffer->plane(0), capture.data() + 2 * at, n * 2 * sizeof(float));
      buffer->setFrameLength(n);
      if (auto converted = resampler.convert(buffer)) tavro_->append(*converted);
      if (user_) {
        // Three frames at 48 kHz are one sample at 16 kHz, so the buffer at frame 480 takes the
        // user's samples 160 to 319. When the user's audio is shorter than the stream, the rest of
        // the run gives that transcriber nothing.
        const std::size_t from = at / 3, to = std::min(userAudio.size(), (at + n) / 3);
        if (from < to) {
          user_->append(*makeMonoBuffer(
              std::vector<float>(userAudio.begin() + from, userAudio.begin() + to)));
        }
      }
      // The counter only runs on virtual time. Buffers left over from an incomplete group of ten
      // are worked off by the first settling step below.
      if (!realTime_ && ++buffers % buffersPerStep == 0) {
        step(kCaptureFrames * buffersPerStep / 48000.0);
      }
    }
    // The caption session settles what is left, then the session stops as the app's does.
    for (int i = 0; i < 30; ++i) {
      if (realTime_) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      } else {
        step(0.1);
      }
    }
    // The transcribers are stopped before the mutex is taken, so that a callback still under way
    // can get it and finish.
    tavro_->stop();
    if (user_) user_->stop();
    std::lock_guard lock(mutex_);
    // Stopping the captions can bring last events. They have to be written before the session is
    // ended and closed, and the transcript is read only after that.
    apply(captions_.stop(now()));
    writer_.endSession(now());
    writer_.closeSession();
    return readTranscript ? transcriptText() : std::string();
  }

  // Read without the mutex, so call it after run() has returned.
  int rotations() const { return rotations_; }
  const DisplayLog& display() const { return display_; }

  void waitUntilLoaded() {
    tavroFactory_->makeRecognizer("en-US", nullptr);
    if (userFactory_) userFactory_->makeRecognizer("en-US", nullptr);
  }

 private:
  SpeechTranscriber::QueueMaker queueMaker() {
    if (realTime_) {
      return [](const std::string& label) { return std::make_shared<ThreadSerialQueue>(label); };
    }
    // These queues hang on the manual scheduler, so on virtual time their work runs inside step(),
    // on the thread that called run().
    return [this](const std::string& label) {
      auto queue = std::make_shared<ManualSerialQueue>(label, scheduler_);
      queues_.push_back(queue);
      return queue;
    };
  }

  Date now() const { return realTime_ ? systemClock_.now() : scheduler_.now(); }

  // Seconds of stream delivered: real time since the first buffer, or virtual time.
  double elapsed() const {
    if (realTime_) return std::chrono::duration<double>(SteadyClock::now() - began_).count();
    // No step() comes before the first buffer, so virtual time has not moved when the stream
    // begins.
    return scheduler_.monotonicSeconds();
  }

  // Queued work runs, the decoders catch up, their deliveries run, then time moves on.
  void step(double seconds) {
    // The order keeps the times honest. The first pass hands the queued audio to the decoders, the
    // wait lets them finish it, and the second pass delivers their results. Only then does the
    // clock move, so a result is stamped with the time of the audio it came from and not a step
    // later.
    scheduler_.runPending();
    tavroFactory_->waitUntilIdle();
    if (userFactory_) userFactory_->waitUntilIdle();
    scheduler_.runPending();
    scheduler_.advance(seconds);
  }

  // Writes the caption session's events to the transcript and mirrors them in the display log.
  // Once the transcribers run, the caller must hold the mutex. The events go to the display before
  // the snapshot, so that a line which has just been committed is seen together with the live line
  // of the same moment.
  void apply(const std::vector<LogEvent>& events) {
    for (const auto& event : events) {
      if (const auto* retract = std::get_if<LogEvents::RetractLast>(&event)) {
        writer_.retractLast(retract->speaker);
      } else if (std::holds_alternative<LogEvents::Segment>(event)) {
        // The name has to match the marker in transcriptText(), which finds the lines by it.
        writer_.write(event, std::string_view("Tavro"));
      } else {
        writer_.write(event);
      }
    }
    display_.apply(events);
    display_.snapshot(elapsed(), captions_.tavroPartial);
  }

  std::string transcriptText() const {
    std::string text;
    // Reads each regular file below the writer's directory, so a run whose text is wanted needs a
    // folder of its own. main gives one to each half and figure; the CPU rounds share a folder but
    // do not read it.
    for (const auto& entry : fs::recursive_directory_iterator(writer_.directory())) {
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path());
      std::string line;
      const std::string marker = "] Tavro: ";
      while (std::getline(in, line)) {
        const auto found = line.find(marker);
        // Skips blank lines, headings and lines without the marker. Of the others, what follows
        // the marker is kept, without time stamp or name.
        if (line.empty() || line[0] == '#' || found == std::string::npos) continue;
        if (!text.empty()) text += ' ';
        text += line.substr(found + marker.size());
      }
    }
    return text;
  }

  const bool realTime_;
  // Stands before the transcribers, which may be given it as their clock. Members are destroyed in
  // reverse order, so it outlives them.
  ManualScheduler scheduler_;
  SystemClock systemClock_;
  std::vector<std::shared_ptr<ManualSerialQueue>> queues_;
  std::shared_ptr<SphinxRecognizerFactory> tavroFactory_;
  std::shared_ptr<SphinxRecognizerFactory> userFactory_;
  std::shared_ptr<SpeechTranscriber> tavro_;
  std::shared_ptr<SpeechTranscriber> user_;
  // Guards the caption session, the transcript writer, the display log and the rotation count.
  std::mutex mutex_;
  CaptionSession captions_;
  TranscriptLogWriter writer_;
  DisplayLog display_;
  SteadyClock::time_point began_;
  int rotations_ = 0;
};

// The user's microphone while the tavro talks and the user listens: a quiet room.
std::vector<float> roomNoise(std::size_t count, const fs::path& scratch) {
  const fs::path file = scratch / "room.wav";
  run({"sox", "-R", "-n", "-r", "16000", "-c", "1", "-b", "16", file.string(), "synth",
       fixed(count / 16000.0 + 0.1, 3), "brownnoise", "vol", "0.003"});
  auto samples = testing::readWav16k(file);
  // The file is made 0.1 s longer than needed and then cut to the exact count, so that rounding
  // the length to three decimals cannot leave it short.
  samples.resize(count, 0.0f);
  return samples;
}

// ---------------------------------------------------------------------------------------
// Memory

long residentKilobytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    // The line looks like "VmRSS:   12345 kB". stol skips the blanks and stops at the unit, which
    // leaves the number in kilobytes.
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// Resident memory growth of a set-up, measured in a child process so that neither run sees
// the other's heap. `setUp` reads the resident size while everything it made is alive.
long memoryInChild(const std::function<long()>& setUp) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) return -1;
  // The child gets a copy of the calling thread only. A lock held by another thread at this moment
  // would stay locked in it for good, which is why main calls this before it starts any thread.
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipeEnds[0]);
    const long before = residentKilobytes();
    // The reading before the set-up is subtracted, so the corpus and streams inherited from the
    // parent do not count.
    const long grown = setUp() - before;
    const std::string text = std::to_string(grown);
    ssize_t written = write(pipeEnds[1], text.data(), text.size());
    (void)written;
    // _exit leaves without running destructors at exit or flushing the inherited output buffers,
    // so nothing the parent has printed appears twice.
    _exit(0);
  }
  // The parent has to close its own writing end; otherwise the read would wait forever if the
  // child died without sending a number. As it is, the read returns 0 bytes and the result is -1.
  close(pipeEnds[1]);
  char text[64] = {};
  ssize_t got = read(pipeEnds[0], text, sizeof text - 1);
  close(pipeEnds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return got > 0 ? std::stol(text) : -1;
}

// ---------------------------------------------------------------------------------------

struct Options {
  std::set<std::string> figures = {"wer", "cpu", "latency", "memory"};
  std::vector<int> halves = {0, 1};
  int pairs = 7;
  double cpuSeconds = 20;
  bool skip = false;
};

Options parse(int argc, char** argv) {
  Options options;
  const auto list = [](const std::string& text) {
    std::vector<std::string> items;
    std::stringstream in(text);
    for (std::string item; std::getline(in, item, ',');) items.push_back(item);
    return items;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    const auto value = [&](const char* key) -> std::optional<std::string> {
      // Returns what follows the key, so "--pairs=3" gives "3" for "--pairs=". An argument that
      // starts differently gives nothing and falls through to the next case.
      if (a.rfind(key, 0) == 0) return a.substr(std::strlen(key));
      return std::nullopt;
    };
    if (auto v = value("--figures=")) {
      options.figures.clear();
      for (const auto& f : list(*v)) options.figures.insert(f);
    } else if (auto v = value("--halves=")) {
      options.halves.clear();
      // Only an exact "B" selects the second half; other text selects the first.
      for (const auto& h : list(*v)) options.halves.push_back(h == "B" ? 1 : 0);
    } else if (auto v = value("--pairs=")) {
      options.pairs = std::stoi(*v);
    } else if (auto v = value("--cpu-seconds=")) {
      options.cpuSeconds = std::stod(*v);
    } else if (auto v = value("--benchmark_filter=")) {
      // The first letter is left out so that "Recognition" and "recognition" are both accepted.
      options.skip = v->find("ecognition") == std::string::npos;
    }
  }
  return options;
}

const char* halfName(int half) {
  return half == 0 ? "A (tuning)" : "B (report)";
}

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) {
  using namespace quillory;
  const Options options = parse(argc, argv);
  if (options.skip) {
    std::printf("recognition benchmark skipped by the filter\n");
    return 0;
  }
  // The process id keeps two benchmarks running at once out of each other's files.
  const fs::path scratch =
      fs::temp_directory_path() / ("quillory-bench-" + std::to_string(getpid()));
  fs::create_directories(scratch);
  // Must stay alive and unchanged as long as the streams, which point to its clips.
  const std::vector<Clip> clips = loadCorpus(scratch);
  std::map<int, Stream> streams;
  // Both halves are built whatever --halves says, because the summary covers both and the memory
  // and CPU figures use half A.
  for (int half : {0, 1}) streams[half] = makeStream(clips, half, scratch);

  std::printf("recognition benchmark: %zu clips\n\n", clips.size());
  std::printf("| half | clips | recordings | reference words | speech | stream |\n");
  std::printf("|---|---|---|---|---|---|\n");
  for (int half : {0, 1}) {
    std::size_t words = 0, recordings = 0;
    double speech = 0;
    for (const Clip* c : streams[half].clips) {
      words += testing::normalizedWords(c->reference).size();
      // Counts the clips alone, so the stream length in the same row is larger by one second of
      // pause per clip.
      speech += c->seconds();
      if (c->kind == "recording") ++recordings;
    }
    std::printf("| %s | %zu | %zu | %zu | %.1f s | %.1f s |\n", halfName(half),
                streams[half].clips.size(), recordings, words, speech, streams[half].seconds());
  }
  std::printf("\n");
  std::fflush(stdout);

  // Memory first, while this process has no threads, so that fork() is safe.
  if (options.figures.count("memory")) {
    const Stream part = excerpt(streams[0], 30);
    const long bare = memoryInChild([&] {
      // Two decoders, because the set-up compared below also runs two, one for each speaker. Both
      // are still alive when the memory is read.
      BareDecoder a, b;
      a.decodeStream(part.converted);
      b.decodeStream(part.converted);
      return residentKilobytes();
    });
    const long path = memoryInChild([&] {
      WholePath tavro(scratch / "memory", false, true);
      tavro.run(part.capture, std::vector<float>(part.converted.size(), 0.0f));
      return residentKilobytes();
    });
    std::printf("| memory (30 s of half A) | resident growth |\n|---|---|\n");
    std::printf("| two bare decoders | %.0f MB |\n", bare / 1024.0);
    std::printf("| the tavro's whole path and the user's transcriber | %.0f MB (%.2f x) |\n\n",
                path / 1024.0, static_cast<double>(path) / bare);
    std::fflush(stdout);
  }

  // Word error rates and the decoder's word times: each job on its own decoder, in parallel.
  std::map<int, std::vector<TimedWord>> bareWords;
  // The latency figure needs this stage as well, since it fills the word times that delays are
  // measured from.
  if (options.figures.count("wer") || options.figures.count("latency")) {
    for (int half : options.halves) {
      const Stream& stream = streams[half];
      auto perClip = std::async(std::launch::async, [&] {
        BareDecoder bare;
        std::string text;
        for (const Clip* c : stream.clips) text += bare.decodeUtterance(c->samples) + " ";
        return text;
      });
      // Shared because two places read the result: the path's job for its latency, and this thread
      // for the scores and the later latency stage.
      std::shared_future<std::vector<TimedWord>> joined =
          std::async(std::launch::async, [&] {
            BareDecoder bare;
            return bare.decodeStream(stream.converted);
          }).share();
      struct PathRun {
        std::string text;
        int rotations = 0;
        Latency latency;
      };
      std::future<PathRun> path;
      if (options.figures.count("wer")) {
        path = std::async(std::launch::async, [&] {
          WholePath whole(scratch / ("wer" + std::to_string(half)), false, false);
          PathRun result;
          result.text = whole.run(stream.capture);
          result.rotations = whole.rotations();
          // Waits for the bare decoder's words if they are not ready. The text and the rotation
          // count are already taken, so the wait affects no figure.
          result.latency = measureLatency(joined.get(), whole.display().shown());
          return result;
        });
      }
      const std::string perClipText = perClip.get();
      bareWords[half] = joined.get();
      if (!options.figures.count("wer")) continue;
      const PathRun pathRun = path.get();
      const std::string& pathText = pathRun.text;
      const int rotations = pathRun.rotations;
      const Score clipScore = scoreStream(stream, perClipText);
      const Score streamScore = scoreStream(stream, textOf(bareWords[half]));
      const Score pathScore = scoreStream(stream, pathText);
      std::printf("| word error rate, half %s | bare, per clip | bare, stream | whole path |\n",
                  halfName(half));
      std::printf("|---|---|---|---|\n");
      std::printf("| all %zu words | %s | %s | %s |\n", pathScore.words,
                  percent(clipScore.rate()).c_str(), percent(streamScore.rate()).c_str(),
                  percent(pathScore.rate()).c_str());
      for (const auto& [kind, counts] : pathScore.byKind) {
        const auto rate = [&](const Score& s) {
          // The lookup finds its key in each of the three scores, because they were made from the
          // same stream and so have the same kinds.
          const auto& c = s.byKind.at(kind);
          return percent(c.first / std::max<std::size_t>(1, c.second));
        };
        std::printf("| %s (%zu words) | %s | %s | %s |\n", kind.c_str(), counts.second,
                    rate(clipScore).c_str(), rate(streamScore).c_str(), rate(pathScore).c_str());
      }
      const auto spread = [](const Score& s) {
        return percent(quantile(s.clipRates, 0.25)) + " / " + percent(quantile(s.clipRates, 0.5)) +
               " / " + percent(quantile(s.clipRates, 0.75)) + " / " +
               percent(quantile(s.clipRates, 1.0));
      };
      std::printf("| per clip: quartiles / worst | %s | %s | %s |\n", spread(clipScore).c_str(),
                  spread(streamScore).c_str(), spread(pathScore).c_str());
      std::printf("| whole path: task rotations | | | %d |\n", rotations);
      std::printf("| whole path on virtual time: word latency median / 95th percentile, never "
                  "shown | | | %s / %s s, %zu |\n\n",
                  fixed(quantile(pathRun.latency.delays, 0.5), 3).c_str(),
                  fixed(quantile(pathRun.latency.delays, 0.95), 3).c_str(),
                  pathRun.latency.neverShown);
      std::fflush(stdout);
    }
  }

  // CPU: paired runs on the same audio, alternating which goes first, in one process.
  if (options.figures.count("cpu")) {
    const Stream part = excerpt(streams[0], options.cpuSeconds);
    // As long as the converted excerpt, as WholePath::run expects of the user's audio.
    const auto userAudio = roomNoise(part.converted.size(), scratch);
    struct Cost {
      double cpu = 0;   // seconds, the whole process
      double here = 0;  // of that, this thread (conversion, transcriber, captions, file)
    };
    const auto costOf = [](const std::function<void()>& work) {
      const double start = processCpuSeconds(), startHere = threadCpuSeconds();
      work();
      return Cost{processCpuSeconds() - start, threadCpuSeconds() - startHere};
    };
    // Decoders load (about 0.6 s each) outside the measurement.
    const auto measureBare = [&](const std::vector<float>& audio, bool paced = false) {
      BareDecoder decoder;
      return costOf([&] { decoder.decodeStream(audio, paced); });
    };
    // The path in real time: how often its decoder wakes and how much audio each wake brings
    // are part of its cost.
    const auto measurePath = [&](bool withUser, SphinxFeeding feeding = {}) {
      WholePath path(scratch / "cpu", true, withUser, feeding);
      path.waitUntilLoaded();
      // The transcript is not read back here, so that searching the files does not count as a cost
      // of the path.
      return costOf([&] { path.run(part.capture, userAudio, false); });
    };
    // The decoder woken for every capture buffer, as it was driven before.
    const SphinxFeeding everyBuffer{1, 1600};
    std::vector<double> alone, dual, bareRuns, outside, live, before;
    for (int round = 0; round < options.pairs; ++round) {
      Cost b, bm, bp, p, d, pb;
      // Odd rounds run in the reverse order, so a machine that slowly gets warmer or busier does
      // not always favour the same candidate.
      if (round % 2 == 0) {
        b = measureBare(part.converted);
        bm = measureBare(userAudio);
        bp = measureBare(part.converted, true);
        pb = measurePath(false, everyBuffer);
        p = measurePath(false);
        d = measurePath(true);
      } else {
        d = measurePath(true);
        p = measurePath(false);
        pb = measurePath(false, everyBuffer);
        bp = measureBare(part.converted, true);
        bm = measureBare(userAudio);
        b = measureBare(part.converted);
      }
      // Each ratio uses the bare run of its own round. If the whole machine is slower in one
      // round, both sides are slower and the ratio is hardly affected.
      live.push_back(bp.cpu / b.cpu);
      before.push_back(pb.cpu / b.cpu);
      alone.push_back(p.cpu / b.cpu);
      // Two decoders are compared with two: the bare runs on the speech and on the room noise are
      // added. With 6 s for the path and 4 s and 1 s for the bare runs, the ratio is 1.2.
      dual.push_back(d.cpu / (b.cpu + bm.cpu));
      bareRuns.push_back(b.cpu);
      outside.push_back(p.here / b.cpu);
      std::printf("cpu round %d: bare %.2f s, bare on the mic noise %.2f s, bare paced %.2f s, "
                  "path decoding every buffer %.2f s, path %.2f s (%.2f s outside the decoder "
                  "thread), path and the user's %.2f s\n",
                  round + 1, b.cpu, bm.cpu, bp.cpu, pb.cpu, p.cpu, p.here, d.cpu);
      std::fflush(stdout);
    }
    const auto range = [](const std::vector<double>& v) {
      // The result contains the bar between two table cells, so it fills both the median and the
      // range column.
      return fixed(quantile(v, 0.5), 2) + " x | " + fixed(quantile(v, 0), 2) + " - " +
             fixed(quantile(v, 1), 2);
    };
    std::printf("\n| CPU, %.0f s of half A, %d paired rounds | median | range |\n|---|---|---|\n",
                part.seconds(), options.pairs);
    std::printf("| bare decoder, CPU s per audio s | %s | |\n",
                fixed(quantile(bareRuns, 0.5) / part.seconds(), 3).c_str());
    std::printf("| bare decoder paced in real time / bare decoder | %s |\n", range(live).c_str());
    std::printf("| whole path decoding every capture buffer / bare decoder | %s |\n",
                range(before).c_str());
    std::printf("| whole path / bare decoder, CPU time | %s |\n", range(alone).c_str());
    std::printf("| of it outside the decoder's thread, over the bare decoder | %s |\n",
                range(outside).c_str());
    std::printf("| whole path and the user's transcriber / two bare decoders, CPU time | %s |\n",
                range(dual).c_str());
    std::printf("\n");
    std::fflush(stdout);
  }

  // Latency in real time, both halves at once (each on its own decoder).
  if (options.figures.count("latency")) {
    std::map<int, std::future<std::pair<Latency, std::string>>> runs;
    for (int half : options.halves) {
      // The half is captured by value because the loop variable is gone when the job runs. The
      // maps are captured by reference, and their entries for this half exist already, so the
      // lookups in the parallel jobs insert nothing.
      runs[half] = std::async(std::launch::async, [&, half] {
        WholePath whole(scratch / ("latency" + std::to_string(half)), true, false);
        std::string text = whole.run(streams[half].capture);
        return std::make_pair(measureLatency(bareWords[half], whole.display().shown()), text);
      });
    }
    std::printf("| latency in real time | words measured | never shown | median | 95th "
                "percentile | whole path WER |\n|---|---|---|---|---|---|\n");
    for (auto& [half, future] : runs) {
      // Waiting here for each job in turn also ensures that they are finished with the streams and
      // the scratch folder before main removes it.
      const auto [latency, text] = future.get();
      std::printf("| half %s | %zu | %zu | %s s | %s s | %s |\n", halfName(half),
                  latency.delays.size(), latency.neverShown,
                  fixed(quantile(latency.delays, 0.5), 3).c_str(),
                  fixed(quantile(latency.delays, 0.95), 3).c_str(),
                  percent(scoreStream(streams[half], text).rate()).c_str());
    }
    std::printf("\n");
  }
  fs::remove_all(scratch);
  return 0;
}
