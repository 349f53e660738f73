// The continuation test that the caption session runs on every partial of a speaker, for
// hypotheses of 50, 200 and 800 words.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "core/caption/hypothesis_commit.h"

namespace quillory {
namespace {

const std::vector<std::string>& vocabulary() {
  static const std::vector<std::string> words = {
      "so",       "we",     "went", "down",  "to",   "the",     "river",  "and",  "then",
      "it",       "rained", "all",  "day",   "but",  "nobody",  "minded", "much", "because",
      "there",    "was",    "tea",  "in",    "a",    "flask",   "and",    "cake", "for",
      "everyone", "who",    "came", "along", "that", "morning", "even",   "the",  "dog"};
  return words;
}

// `count` words of running speech, the same on every run.
std::vector<std::string> speech(size_t count, size_t seed) {
  std::vector<std::string> words;
  for (size_t i = 0; i < count; ++i) {
    words.push_back(vocabulary()[(i * 7 + seed * 13 + i / 5) % vocabulary().size()]);
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const auto& word : words) text += (text.empty() ? "" : " ") + word;
  return text;
}

// The recognizer revised one word in the middle and heard two more: the common partial that
// is not plain growth.
void BM_ContinuesRevisedPartial(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<std::string> old = speech(count, 1);
  std::vector<std::string> revised = old;
  revised[count / 2] = "meadow";
  revised.push_back("by");
  revised.push_back("noon");
  const std::string oldText = joined(old);
  const std::string newText = joined(revised);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HypothesisCommit::continues(oldText, newText, 0.5));
  }
}
BENCHMARK(BM_ContinuesRevisedPartial)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// The recognizer moved on: a short partial of new speech after a long hypothesis.
void BM_ContinuesNewSpeech(benchmark::State& state) {
  const std::string oldText = joined(speech(static_cast<size_t>(state.range(0)), 1));
  const std::string newText = "hello over there";
  for (auto _ : state) {
    benchmark::DoNotOptimize(HypothesisCommit::continues(oldText, newText, 0.5));
  }
}
BENCHMARK(BM_ContinuesNewSpeech)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

// The worst case: a partial as long as the hypothesis with almost no word in common, so the
// alignment has to try every edit it allows.
void BM_ContinuesUnrelatedPartial(benchmark::State& state) {
  const auto count = static_cast<size_t>(state.range(0));
  const std::string oldText = joined(speech(count, 1));
  std::vector<std::string> other;
  for (size_t i = 0; i < count; ++i) other.push_back("word" + std::to_string(i % 97));
  const std::string newText = joined(other);
  for (auto _ : state) {
    benchmark::DoNotOptimize(HypothesisCommit::continues(oldText, newText, 0.5));
  }
}
BENCHMARK(BM_ContinuesUnrelatedPartial)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
