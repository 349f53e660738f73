// Main-thread cost of one update of the main window's transcript while a session has many lines
// on screen: the session publishes its lines (SessionState), the content's transcript view
// redraws what changed, lays the text out to its end, scrolls there, and the visible part is
// painted. Qt's offscreen platform, the main window's content at its first size.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QScrollBar>
#include <cstdlib>
#include <string>
#include <vector>

#include "runtime/manual_scheduler.h"
#include "session/session_state.h"
#include "tests/support/session/fake_session_operations.h"
#include "ui/main_window/main_content_view.h"
#include "ui/transcript/transcript_view.h"

namespace quillory {
namespace {

DisplayLine shown(Speaker stream, std::string body, std::string time) {
  DisplayLine line;
  line.isPartial = time.empty();
  line.time = std::move(time);
  line.stream = stream;
  line.speaker = stream == Speaker::tavro ? "Tavro" : "Me";
  line.body = std::move(body);
  line.stamp.colorHex = stream == Speaker::tavro ? "#FF9EC7" : "#7FC8FF";
  return line;
}

// `count` committed lines of about the length captions have, then the tavro's partial line.
std::vector<DisplayLine> session(int count) {
  std::vector<DisplayLine> lines;
  lines.reserve(static_cast<size_t>(count) + 1);
  for (int i = 0; i < count; ++i) {
    char time[16];
    std::snprintf(time, sizeof time, "%02d:%02d:%02d", 10 + i / 3600 % 10, i / 60 % 60, i % 60);
    lines.push_back(shown(i % 2 ? Speaker::me : Speaker::tavro,
                          "Line " + std::to_string(i) +
                              " of a long conversation, about as long as a spoken sentence is.",
                          time));
  }
  lines.push_back(shown(Speaker::tavro, "and then the keeper", ""));
  return lines;
}

struct Window {
  Window() : view(state, operations, main, {}) {
    state.setInputMonitorGranted(true);
    view.resize(760, 680);
    view.show();
    QCoreApplication::processEvents();
  }
  // One update as the user sees it: published, redrawn, painted (unless `paint` is off, to
  // tell the text's own cost from the painting of the visible lines).
  void publish(const std::vector<DisplayLine>& lines, bool paint = true) {
    state.setLines(lines);
    if (paint) view.transcript()->viewport()->repaint();
  }

  SessionState state;
  testing::FakeSessionOperations operations;
  ManualScheduler main;
  MainContentView view;
};

// The partial line grows by a word and is revised, as recognition does several times a second.
void BM_PartialUpdate(benchmark::State& state) {
  const bool paint = state.range(1) != 0;
  Window window;
  auto lines = session(static_cast<int>(state.range(0)));
  window.publish(lines);
  const std::string words[] = {" climbed", " the", " hundred", " steps"};
  const std::string start = lines.back().body;
  size_t step = 0;
  for (auto _ : state) {
    std::string& partial = lines.back().body;
    partial = step % 16 == 0 ? start : partial + words[step % 4];
    ++step;
    window.publish(lines, paint);
  }
  const QScrollBar* bar = window.view.transcript()->verticalScrollBar();
  if (bar->value() != bar->maximum()) state.SkipWithError("the view did not keep to the end");
}
BENCHMARK(BM_PartialUpdate)
    ->ArgsProduct({{100, 1000, 5000}, {1, 0}})
    ->ArgNames({"lines", "paint"})
    ->Unit(benchmark::kMillisecond);

// The session's share of it: publishing the list (its setter compares and copies every line).
void BM_PublishOnly(benchmark::State& state) {
  SessionState published;
  auto lines = session(static_cast<int>(state.range(0)));
  size_t step = 0;
  for (auto _ : state) {
    lines.back().body = ++step % 2 ? "and then the keeper" : "and then the keeper climbed";
    published.setLines(lines);
  }
}
BENCHMARK(BM_PublishOnly)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// The partial line settles into a committed line and a new partial begins.
void BM_LineCommitted(benchmark::State& state) {
  Window window;
  auto lines = session(static_cast<int>(state.range(0)));
  window.publish(lines);
  int next = 0;
  for (auto _ : state) {
    lines.back() = shown(Speaker::tavro, "Settled line " + std::to_string(next++) + ".", "11:00:00");
    lines.push_back(shown(Speaker::me, "and", ""));
    window.publish(lines);
    state.PauseTiming();
    lines.pop_back();  // keep the line count where it started
    lines.pop_back();
    lines.push_back(shown(Speaker::tavro, "and then the keeper", ""));
    window.publish(lines);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_LineCommitted)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

// For comparison: the whole text drawn anew, which is what every update cost when each one
// replaced all of it, and what a change of font size or background still costs.
void BM_WholeRedraw(benchmark::State& state) {
  Window window;
  const auto lines = session(static_cast<int>(state.range(0)));
  window.publish(lines);
  const CaptionColor backgrounds[] = {*CaptionColor::fromHex("#142433"),
                                      *CaptionColor::fromHex("#142434")};
  size_t step = 0;
  for (auto _ : state) {
    window.state.setCaptionBackground(backgrounds[++step % 2]);
    window.view.transcript()->viewport()->repaint();
  }
}
BENCHMARK(BM_WholeRedraw)->Arg(100)->Arg(1000)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
