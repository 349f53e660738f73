// The whole app as a user runs it, on an X server and a PulseAudio of the benchmark's own (the
// devices of scripts/test: a null sink for app audio, and a "microphone" remapped over a second
// null sink's monitor):
//   BM_Launch          process start to the main window mapped, over 10 launches of the binary;
//   BM_IdleCost        the app's CPU over 60 s of a running session with both streams silent,
//                      as a share of one core;
//   BM_CaptionLatency  the end of each spoken word in the tavro app's audio (as the sink's
//                      monitor hears it) to that word shown in the main window's transcript.
// Each reports its figures as counters; the iteration time is the median.
#include <pocketsphinx.h>
#include <poll.h>
#include <pulse/simple.h>
#include <signal.h>
#include <sphinxbase/err.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QEventLoop>
#include <QTextEdit>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "app/quillory_app.h"
#include "platform/speech/sphinx_model.h"
#include "session/session_model.h"
#include "session/session_state.h"
#include "tests/platform/private_x_server.h"
#include "tests/platform/speech_samples.h"
#include "ui/application/ventrell_app.h"
#include "ui/main_window/main_window.h"

// Xlib's macros (Status, False, ...) clash with Qt's names: after every Qt header.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace quillory {
namespace {

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

double secondsSince(SteadyClock::time_point start, SteadyClock::time_point end) {
  return std::chrono::duration<double>(end - start).count();
}

bool shell(const std::string& command) { return std::system(command.c_str()) == 0; }

double percentile(std::vector<double> values, double p) {
  if (values.empty()) return NAN;
  std::sort(values.begin(), values.end());
  const double rank = p * double(values.size() - 1);
  const auto low = static_cast<std::size_t>(std::floor(rank));
  const auto high = std::min(low + 1, values.size() - 1);
  return values[low] + (values[high] - values[low]) * (rank - double(low));
}

// An Xvfb and a PulseAudio of the benchmark's own, and a home folder for the app, for the whole
// run; the environment points at them.
class Services {
 public:
  static Services& get() {
    static Services services;
    return services;
  }
  const fs::path& dir() const { return dir_; }
  bool ok() const { return ok_; }

  // A fresh home where the setup guide was finished and the given app is chosen.
  void freshHome(const std::string& appID) {
    const fs::path home = dir_ / "home";
    fs::remove_all(home);
    fs::create_directories(home / ".config" / "Quillory");
    std::ofstream(home / ".config" / "Quillory" / "Quillory.conf")
        << "[General]\ntavroBundleID=string:" << appID << "\ndidFinishSetupGuide=bool:true\n";
  }

  // The benchmark's tavro app under a name of its own, playing the given clips.
  pid_t startTavroApp(const std::vector<fs::path>& clips) {
    const fs::path app = dir_ / appID();
    if (!fs::exists(app)) fs::copy_file(QUILLORY_BENCH_TAVRO_APP, app);
    const pid_t pid = fork();
    if (pid == 0) {
      std::vector<std::string> args{app.string()};
      for (const auto& clip : clips) args.push_back(clip.string());
      std::vector<char*> argv;
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      freopen("/dev/null", "w", stdout);
      execv(argv[0], argv.data());
      _exit(127);
    }
    return pid;
  }
  std::string appID() const { return "bench_tavro_" + std::to_string(getpid()); }

  // A 10 ms reader on each null sink's monitor, as the tests keep: a null sink then renders a
  // new stream at once, so the start of a clip is not lost before the capture attaches to it.
  // The reader also holds both sinks to 10 ms blocks, so every recording of them gets its audio
  // a hundred times a second whatever it asked for; the idle cost is measured with and
  // without them.
  void setLowLatencyReaders(bool on) {
    if (on && readers_.empty()) {
      for (const char* monitor : {"bench_out.monitor", "bench_mic_feed.monitor"}) {
        const pid_t pid = fork();
        if (pid == 0) {
          freopen("/dev/null", "w", stdout);
          freopen("/dev/null", "w", stderr);
          execlp("pacat", "pacat", "-r", "--latency-msec=10", "-d", monitor,
                 static_cast<char*>(nullptr));
          _exit(127);
        }
        if (pid > 0) readers_.push_back(pid);
      }
    } else if (!on) {
      for (const pid_t pid : readers_) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
      }
      readers_.clear();
    }
  }

  pid_t xServerPid() const { return x_.pid(); }
  // The daemon writes its process id into its runtime folder.
  pid_t soundServerPid() const {
    std::ifstream in(dir_ / "runtime" / "pulse" / "pid");
    pid_t pid = 0;
    return in >> pid ? pid : 0;
  }

 private:
  Services() : x_("1280x800x24") {
    char pattern[] = "/tmp/quillory-bench.XXXXXX";
    dir_ = mkdtemp(pattern);
    const fs::path runtime = dir_ / "runtime";
    fs::create_directories(runtime / "pulse");
    fs::permissions(runtime, fs::perms::owner_all);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    setenv("DISPLAY", x_.display().c_str(), 1);
    const fs::path home = dir_ / "home";
    setenv("HOME", home.c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) unsetenv(name);
    const std::string socket = (runtime / "pulse" / "native").string();
    std::ofstream(dir_ / "pulse.pa")
        << "load-module module-native-protocol-unix auth-anonymous=1 socket=" << socket << "\n";
    setenv("PULSE_SERVER", ("unix:" + socket).c_str(), 1);
    ok_ = !x_.display().empty() &&
          shell("pulseaudio -n -F '" + (dir_ / "pulse.pa").string() +
                "' --daemonize=yes --exit-idle-time=-1 --disallow-exit --log-target=file:'" +
                (dir_ / "pulse.log").string() + "'");
    for (int i = 0; ok_ && i < 100 && !shell("pactl info >/dev/null 2>&1"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ok_ = ok_ &&
          shell("pactl load-module module-null-sink sink_name=bench_out rate=48000 channels=2 "
                ">/dev/null") &&
          shell("pactl load-module module-null-sink sink_name=bench_mic_feed rate=48000 "
                "channels=1 >/dev/null") &&
          shell("pactl load-module module-remap-source source_name=bench_mic "
                "master=bench_mic_feed.monitor >/dev/null") &&
          shell("pactl set-default-sink bench_out") && shell("pactl set-default-source bench_mic");
    setLowLatencyReaders(true);
  }
  ~Services() {
    setLowLatencyReaders(false);
    shell("pactl exit >/dev/null 2>&1");
    fs::remove_all(dir_);
  }

  testing::PrivateXServer x_;
  fs::path dir_;
  bool ok_ = false;
  std::vector<pid_t> readers_;
};

QApplication& application() {
  static int argc = 1;
  static char name[] = "quillory";
  static char* argv[] = {name, nullptr};
  static QApplication* app = [] {
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    auto* made = new QApplication(argc, argv);
    QApplication::setApplicationName("Quillory");
    QApplication::setOrganizationName("Quillory");
    return made;
  }();
  return *app;
}

// Runs the event loop as the app's own does (asleep while nothing happens, so the loop adds no
// CPU of its own) for the time given, or until `until` holds (checked every 20 ms).
void runEvents(double seconds, const std::function<bool()>& until = {}) {
  if (until && until()) return;
  QEventLoop loop;
  QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
  QTimer check;
  if (until) {
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
      if (until()) loop.quit();
    });
    check.start(20);
  }
  loop.exec();
}

// The app built as main() builds it, with its Start pressed once the chosen app runs.
struct RunningApp {
  explicit RunningApp(const SphinxModel& model) : app(QuilloryApp::Options{model}) {
    app.show();
    auto* start = app.windows().mainWindow().findChild<QAbstractButton*>("sessionButton");
    runEvents(20, [&] { return start && start->isEnabled(); });
    if (start && start->isEnabled()) QTest::mouseClick(start, Qt::LeftButton);
    runEvents(20, [&] { return app.model().state().isCapturing(); });
  }
  bool capturing() { return app.model().state().isCapturing(); }
  QuilloryApp app;
};

void stopTavroApp(pid_t pid) {
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

// ---------------------------------------------------------------------------------------
// Launch

// Waits for the first top-level window titled "Quillory" to be mapped; false after the timeout.
bool waitForMainWindow(Display* display, double timeout) {
  const auto end = SteadyClock::now() + std::chrono::duration<double>(timeout);
  while (SteadyClock::now() < end) {
    while (XPending(display) > 0) {
      XEvent event;
      XNextEvent(display, &event);
      if (event.type != MapNotify || event.xmap.override_redirect) continue;
      char* name = nullptr;
      const bool main = XFetchName(display, event.xmap.window, &name) && name &&
                        std::string(name) == "Quillory";
      if (name) XFree(name);
      if (main) return true;
    }
    pollfd fd{ConnectionNumber(display), POLLIN, 0};
    poll(&fd, 1, 5);
  }
  return false;
}

void BM_Launch(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ok()) return state.SkipWithError("no private X server or sound server");
  const pid_t tavro = services.startTavroApp({});
  std::vector<double> launches;
  for (auto _ : state) {
    for (int i = 0; i < 10; ++i) {
      services.freshHome(services.appID());
      Display* display = XOpenDisplay(nullptr);
      XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
      XSync(display, False);
      const auto began = SteadyClock::now();
      const pid_t app = fork();
      if (app == 0) {
        freopen("/dev/null", "w", stderr);
        execl(QUILLORY_BINARY, QUILLORY_BINARY, static_cast<char*>(nullptr));
        _exit(127);
      }
      const bool shown = waitForMainWindow(display, 20);
      const auto mapped = SteadyClock::now();
      XCloseDisplay(display);
      kill(app, SIGTERM);
      waitpid(app, nullptr, 0);
      if (!shown) return state.SkipWithError("the main window did not show");
      launches.push_back(secondsSince(began, mapped));
    }
    state.SetIterationTime(percentile(launches, 0.5));
  }
  stopTavroApp(tavro);
  state.counters["median_s"] = percentile(launches, 0.5);
  state.counters["min_s"] = *std::min_element(launches.begin(), launches.end());
  state.counters["max_s"] = *std::max_element(launches.begin(), launches.end());
  state.counters["first_s"] = launches.front();
}

// ---------------------------------------------------------------------------------------
// Idle cost

double processCpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// One thread's counters: CPU seconds and the times it went to sleep (voluntary switches, each
// one a wake-up later) or was taken off the processor.
struct ThreadCounters {
  std::string name;
  double cpuSeconds = 0;
  double sleeps = 0;
  double preemptions = 0;
};

// The value after `key` in a /proc status file, 0 when there is none.
double statusField(const fs::path& status, const std::string& key) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stod(line.substr(key.size()));
  }
  return 0;
}

// CPU seconds (user and system) of a /proc stat file, with the name it gives.
std::pair<std::string, double> statCpuSeconds(const fs::path& statPath) {
  std::ifstream in(statPath);
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto open = stat.find('('), close = stat.rfind(')');
  if (open == std::string::npos || close == std::string::npos) return {"", 0};
  std::istringstream rest(stat.substr(close + 2));
  std::string field;
  double user = 0, system = 0;
  // After the name: state, then fields 4 to 13, then utime (14) and stime (15).
  for (int i = 3; i <= 15 && rest >> field; ++i) {
    if (i == 14) user = std::stod(field);
    if (i == 15) system = std::stod(field);
  }
  return {stat.substr(open + 1, close - open - 1), (user + system) / double(sysconf(_SC_CLK_TCK))};
}

// Every thread of this process by its id (threads come and go; a name alone is not unique).
std::map<int, ThreadCounters> threadCounters() {
  std::map<int, ThreadCounters> threads;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    ThreadCounters counters;
    std::tie(counters.name, counters.cpuSeconds) = statCpuSeconds(task.path() / "stat");
    if (counters.name.empty()) continue;
    counters.sleeps = statusField(task.path() / "status", "voluntary_ctxt_switches:");
    counters.preemptions = statusField(task.path() / "status", "nonvoluntary_ctxt_switches:");
    threads[std::stoi(task.path().filename().string())] = counters;
  }
  return threads;
}

// CPU seconds of another process, all its threads (0 when it is gone).
double processCpuSecondsOf(pid_t pid) {
  if (pid <= 0) return 0;
  return statCpuSeconds("/proc/" + std::to_string(pid) + "/stat").second;
}

// Where the idle CPU goes, by thread: share of one core and wake-ups a second, busiest first.
void printThreadShares(const std::map<int, ThreadCounters>& before,
                       const std::map<int, ThreadCounters>& after, double wall) {
  struct Row {
    std::string name;
    double share, wakeups;
  };
  std::vector<Row> rows;
  for (const auto& [tid, now] : after) {
    const auto then = before.find(tid);
    const ThreadCounters start = then == before.end() ? ThreadCounters{} : then->second;
    const double share = (now.cpuSeconds - start.cpuSeconds) / wall;
    const double wakeups = (now.sleeps - start.sleeps) / wall;
    if (share >= 0.0005 || wakeups >= 1) {
      rows.push_back({now.name + "[" + std::to_string(tid) + "]", share, wakeups});
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.share > b.share; });
  for (const auto& row : rows) {
    std::printf("  thread %-24s %5.2f %% of one core, %6.1f wake-ups/s\n", row.name.c_str(),
                100 * row.share, row.wakeups);
  }
  // Before any fork: a child's freopen would write what stdout still holds once more.
  std::fflush(stdout);
}

// Argument 1: with the tests' low-latency monitor readers; 0: without them, so that what the
// app and the tavro app ask of the server decides how often audio comes, as on a desktop.
void BM_IdleCost(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ok()) return state.SkipWithError("no private X server or sound server");
  application();
  services.setLowLatencyReaders(state.range(0) != 0);
  // The tavro app keeps a stream open that carries only silence; the microphone is silent too.
  const fs::path quiet = services.dir() / "quiet.wav";
  shell("sox -n -r 48000 -c 2 '" + quiet.string() + "' trim 0 120");
  services.freshHome(services.appID());
  const pid_t tavro = services.startTavroApp({quiet});
  double share = 0, soundServerShare = 0, xServerShare = 0;
  {
    RunningApp running(SphinxModel::standard());
    if (!running.capturing()) return state.SkipWithError("the session did not start");
    runEvents(3);
    for (auto _ : state) {
      const double cpu = processCpuSeconds();
      const double soundServer = processCpuSecondsOf(services.soundServerPid());
      const double xServer = processCpuSecondsOf(services.xServerPid());
      const auto threadsBefore = threadCounters();
      const auto began = SteadyClock::now();
      runEvents(60);
      const double wall = secondsSince(began, SteadyClock::now());
      share = (processCpuSeconds() - cpu) / wall;
      soundServerShare = (processCpuSecondsOf(services.soundServerPid()) - soundServer) / wall;
      xServerShare = (processCpuSecondsOf(services.xServerPid()) - xServer) / wall;
      state.SetIterationTime(wall);
      printThreadShares(threadsBefore, threadCounters(), wall);
    }
    state.counters["cpu_share_of_one_core"] = share;
    // What the servers spent meanwhile: a cheaper app must not have moved its work there.
    state.counters["sound_server_share"] = soundServerShare;
    state.counters["x_server_share"] = xServerShare;
    state.counters["status_listening"] = running.app.model().state().status() == "Listening.";
  }
  stopTavroApp(tavro);
  services.setLowLatencyReaders(true);
}

// ---------------------------------------------------------------------------------------
// Caption latency

const std::vector<std::string> sentences = {
    "the children played in the garden until dinner",
    "we walked along the river before the storm",
    "she painted the little boat a bright yellow",
    "please open the window in the kitchen",
    "the weather is lovely today",
    "i would like a cup of tea",
    "the train leaves the station at noon",
    "my brother plays the piano every evening",
};

struct TimedWord {
  std::string word;
  double end = 0;  // seconds into its clip
};

// Where each word of a sentence ends in its clip: PocketSphinx aligned on a grammar of exactly
// that sentence.
std::vector<TimedWord> alignedWords(const std::vector<float>& samples, const std::string& sentence,
                                    const fs::path& dir) {
  err_set_logfp(nullptr);
  const SphinxModel model = SphinxModel::standard();
  const fs::path grammar = dir / "align.gram";
  std::ofstream(grammar) << "#JSGF V1.0;\ngrammar align;\npublic <s> = " << sentence << ";\n";
  cmd_ln_t* config = cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", model.acousticModel.c_str(),
                                 "-jsgf", grammar.c_str(), "-dict", model.dictionary.c_str(),
                                 nullptr);
  ps_decoder_t* decoder = ps_init(config);
  cmd_ln_free_r(config);
  std::vector<TimedWord> words;
  if (!decoder) return words;
  std::vector<int16_t> pcm(samples.size());
  for (std::size_t i = 0; i < samples.size(); ++i) {
    pcm[i] = static_cast<int16_t>(std::lround(std::clamp(samples[i], -1.0f, 1.0f) * 32767.0f));
  }
  ps_start_utt(decoder);
  ps_process_raw(decoder, pcm.data(), pcm.size(), FALSE, TRUE);
  ps_end_utt(decoder);
  for (ps_seg_t* seg = ps_seg_iter(decoder); seg != nullptr; seg = ps_seg_next(seg)) {
    std::string word = ps_seg_word(seg);
    if (word.empty() || word[0] == '<' || word[0] == '[') continue;
    if (const auto paren = word.find('('); paren != std::string::npos) word.erase(paren);
    int start = 0, end = 0;
    ps_seg_frames(seg, &start, &end);
    words.push_back({word, (end + 1) * 0.01});
  }
  ps_free(decoder);
  return words;
}

// Reads the sink's monitor as the app's capture does and notes when each clip's sound begins.
class MonitorOnsets {
 public:
  explicit MonitorOnsets(const std::string& source) {
    pa_sample_spec spec{PA_SAMPLE_FLOAT32LE, 16000, 1};
    pa_buffer_attr attributes{};
    attributes.maxlength = uint32_t(-1);
    attributes.fragsize = 160 * sizeof(float);  // 10 ms
    simple_ = pa_simple_new(nullptr, "bench monitor", PA_STREAM_RECORD, source.c_str(), "onsets",
                            &spec, nullptr, &attributes, nullptr);
    if (simple_) thread_ = std::thread([this] { run(); });
  }
  ~MonitorOnsets() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (simple_) pa_simple_free(simple_);
  }
  bool ok() const { return simple_ != nullptr; }
  std::vector<SteadyClock::time_point> onsets() const {
    std::lock_guard lock(mutex_);
    return onsets_;
  }

 private:
  void run() {
    std::vector<float> chunk(160);
    std::size_t quiet = 16000;  // samples since the last sound
    while (!stop_) {
      if (pa_simple_read(simple_, chunk.data(), chunk.size() * sizeof(float), nullptr) < 0) return;
      const auto arrived = SteadyClock::now();
      for (std::size_t i = 0; i < chunk.size(); ++i) {
        if (std::fabs(chunk[i]) < kThreshold) {
          ++quiet;
          continue;
        }
        // Sound after at least 0.5 s without: a clip began (its first sample is this one).
        if (quiet >= 8000) {
          const double back = double(chunk.size() - i) / 16000.0;
          std::lock_guard lock(mutex_);
          onsets_.push_back(arrived - std::chrono::duration_cast<SteadyClock::duration>(
                                          std::chrono::duration<double>(back)));
        }
        quiet = 0;
      }
    }
  }

  static constexpr float kThreshold = 0.01f;
  pa_simple* simple_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  mutable std::mutex mutex_;
  std::vector<SteadyClock::time_point> onsets_;
};

double firstLoudSecond(const std::vector<float>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::fabs(samples[i]) >= 0.01f) return double(i) / 16000.0;
  }
  return 0;
}

// For each reference word, whether the hypothesis holds it (longest common subsequence).
std::vector<bool> matchedWords(const std::vector<std::string>& reference,
                               const std::vector<std::string>& hypothesis) {
  const std::size_t n = reference.size(), m = hypothesis.size();
  std::vector<std::vector<int>> table(n + 1, std::vector<int>(m + 1, 0));
  for (std::size_t i = n; i-- > 0;) {
    for (std::size_t j = m; j-- > 0;) {
      table[i][j] = reference[i] == hypothesis[j] ? table[i + 1][j + 1] + 1
                                                  : std::max(table[i + 1][j], table[i][j + 1]);
    }
  }
  std::vector<bool> matched(n, false);
  for (std::size_t i = 0, j = 0; i < n && j < m;) {
    if (reference[i] == hypothesis[j]) {
      matched[i] = true;
      ++i;
      ++j;
    } else if (table[i + 1][j] >= table[i][j + 1]) {
      ++i;
    } else {
      ++j;
    }
  }
  return matched;
}

void BM_CaptionLatency(benchmark::State& state) {
  Services& services = Services::get();
  if (!services.ok()) return state.SkipWithError("no private X server or sound server");
  application();
  // The clips as the tavro app plays them: each sentence, then 1.5 s of silence.
  std::vector<fs::path> clips;
  std::vector<double> clipOnsets;                 // first sound in each clip
  std::vector<std::vector<TimedWord>> clipWords;  // word ends in each clip
  std::vector<std::string> reference;
  for (std::size_t i = 0; i < sentences.size(); ++i) {
    const fs::path spoken = services.dir() / ("spoken-" + std::to_string(i) + ".wav");
    const auto samples = testing::fliteSpeech(sentences[i], spoken);
    clips.push_back(services.dir() / ("clip-" + std::to_string(i) + ".wav"));
    shell("sox '" + spoken.string() + "' '" + clips.back().string() + "' pad 0 1.5");
    clipOnsets.push_back(firstLoudSecond(samples));
    clipWords.push_back(alignedWords(samples, sentences[i], services.dir()));
    for (const auto& word : clipWords.back()) reference.push_back(word.word);
  }

  std::vector<double> latencies;
  std::vector<double> levelDelays;
  std::size_t shownWords = 0;
  for (auto _ : state) {
    services.freshHome(services.appID());
    // Running before Start (which needs it), silent until cued.
    std::vector<fs::path> cued{"--on-cue"};
    cued.insert(cued.end(), clips.begin(), clips.end());
    const pid_t tavro = services.startTavroApp(cued);
    RunningApp running(SphinxModel::standard());
    if (!running.capturing()) {
      stopTavroApp(tavro);
      return state.SkipWithError("the session did not start");
    }
    MonitorOnsets monitor("bench_out.monitor");
    if (!monitor.ok()) return state.SkipWithError("cannot read the sink's monitor");
    runEvents(1);

    // When each reference word was first shown, and when the tavro's level first rose.
    std::vector<std::optional<SteadyClock::time_point>> shownAt(reference.size());
    std::vector<SteadyClock::time_point> levelRises;
    bool loud = false;
    auto* view = running.app.windows().mainWindow().findChild<QTextEdit*>("transcript");
    QObject::connect(view, &QTextEdit::textChanged, view, [&] {
      const auto now = SteadyClock::now();
      std::vector<std::string> hypothesis;
      for (const QString& paragraph : view->toPlainText().split('\n')) {
        const auto at = paragraph.indexOf("Tavro  ");
        if (at < 0) continue;
        for (const auto& word : testing::normalizedWords(paragraph.mid(at + 7).toStdString())) {
          hypothesis.push_back(word);
        }
      }
      const auto matched = matchedWords(reference, hypothesis);
      for (std::size_t i = 0; i < matched.size(); ++i) {
        if (matched[i] && !shownAt[i]) shownAt[i] = now;
      }
    });
    SessionState& session = running.app.model().state();
    QObject::connect(&session, &SessionState::tavroLevelChanged, view, [&] {
      const bool nowLoud = session.tavroLevel() >= 0.01f;
      if (nowLoud && !loud) levelRises.push_back(SteadyClock::now());
      loud = nowLoud;
    });

    // Cued over and over, it plays the clips one after another (signals sent at once could
    // merge into one).
    const auto end = SteadyClock::now() + std::chrono::duration<double>(sentences.size() * 6.0 + 10);
    while (SteadyClock::now() < end) {
      kill(tavro, SIGUSR1);
      runEvents(0.2);
    }
    stopTavroApp(tavro);

    const auto onsets = monitor.onsets();
    std::size_t word = 0;
    for (std::size_t clip = 0; clip < clipWords.size(); ++clip) {
      for (const auto& timed : clipWords[clip]) {
        const std::size_t index = word++;
        if (clip >= onsets.size() || !shownAt[index]) continue;
        const double shown = secondsSince(onsets[clip], *shownAt[index]);
        // A word matched before its sentence was heard is an earlier one's: not counted.
        if (shown < 0) continue;
        latencies.push_back(shown - (timed.end - clipOnsets[clip]));
        ++shownWords;
      }
      // The level's rise after the clip's sound began: capture, conversion and the hop.
      if (clip < onsets.size()) {
        for (const auto& rise : levelRises) {
          if (rise >= onsets[clip]) {
            levelDelays.push_back(secondsSince(onsets[clip], rise));
            break;
          }
        }
      }
    }
    state.SetIterationTime(percentile(latencies, 0.5));
  }
  state.counters["words"] = double(reference.size());
  state.counters["words_shown"] = double(shownWords);
  state.counters["median_s"] = percentile(latencies, 0.5);
  state.counters["p95_s"] = percentile(latencies, 0.95);
  state.counters["max_s"] = latencies.empty() ? NAN : *std::max_element(latencies.begin(), latencies.end());
  state.counters["level_rise_median_s"] = percentile(levelDelays, 0.5);
}

BENCHMARK(BM_Launch)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCost)->Arg(0)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_CaptionLatency)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace quillory

BENCHMARK_MAIN();
