#pragma once

// Shared by the audio benchmarks: the real-time factor (processing time over audio time;
// 0.001 means one second of audio takes a millisecond), printed as a plain number under each
// result row.

#include <benchmark/benchmark.h>

#include <iomanip>
#include <ostream>
#include <string_view>
#include <vector>

namespace quillory::bench {

inline constexpr const char* realtimeFactorCounter = "realtime_factor";

// Call after the timing loop with the seconds of audio one iteration processes.
inline void reportRealtimeFactor(benchmark::State& state, double audioSecondsPerIteration) {
  state.counters[realtimeFactorCounter] =
      benchmark::Counter(audioSecondsPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                       benchmark::Counter::kInvert);
}

class RealtimeFactorReporter : public benchmark::ConsoleReporter {
 public:
  RealtimeFactorReporter() : ConsoleReporter(OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const auto& run : runs) {
      auto counter = run.counters.find(realtimeFactorCounter);
      if (run.error_occurred || counter == run.counters.end()) continue;
      GetOutputStream() << "  " << run.benchmark_name() << ": real-time factor "
                        << std::setprecision(3) << counter->second.value << "\n";
    }
  }
};

}  // namespace quillory::bench

// BENCHMARK_MAIN with the real-time factor lines; an explicit --benchmark_format keeps the
// library's own reporter.
#define QUILLORY_BENCHMARK_MAIN()                                                        \
  int main(int argc, char** argv) {                                                      \
    bool ownFormat = false;                                                              \
    for (int i = 1; i < argc; ++i) {                                                     \
      if (std::string_view(argv[i]).starts_with("--benchmark_format")) ownFormat = true; \
    }                                                                                    \
    benchmark::Initialize(&argc, argv);                                                  \
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;                    \
    if (ownFormat) {                                                                     \
      benchmark::RunSpecifiedBenchmarks();                                               \
    } else {                                                                             \
      quillory::bench::RealtimeFactorReporter reporter;                                  \
      benchmark::RunSpecifiedBenchmarks(&reporter);                                      \
    }                                                                                    \
    benchmark::Shutdown();                                                               \
    return 0;                                                                            \
  }
