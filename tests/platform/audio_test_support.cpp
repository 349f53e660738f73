#include "tests/platform/audio_test_support.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace quillory::testing {

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const std::vector<std::string>& env) {
  pid_ = fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    for (const auto& entry : env) putenv(const_cast<char*>(entry.c_str()));
    std::vector<char*> args;
    for (const auto& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
}

ChildProcess::~ChildProcess() {
  kill();
}

void ChildProcess::terminate() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

void ChildProcess::kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  waitpid(pid_, nullptr, 0);
  pid_ = -1;
}

bool ChildProcess::waitExit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (pid_ > 0 && std::chrono::steady_clock::now() < deadline) {
    if (waitpid(pid_, &status_, WNOHANG) == pid_) {
      pid_ = -1;
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return pid_ <= 0;
}

bool run(const std::string& command) {
  return std::system(command.c_str()) == 0;
}

std::string output(const std::string& command) {
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  std::string text;
  if (!pipe) return text;
  char chunk[512];
  while (size_t n = fread(chunk, 1, sizeof chunk, pipe.get())) text.append(chunk, n);
  return text;
}

void makeSpeech(const std::filesystem::path& wav, const std::string& text) {
  if (!run("flite -t '" + text + "' -o '" + wav.string() + "'")) {
    throw std::runtime_error("flite failed");
  }
}

void makeTone(const std::filesystem::path& wav, double hz, double seconds, int rate, int channels) {
  const std::string command = "sox -n -r " + std::to_string(rate) + " -c " +
                              std::to_string(channels) + " '" + wav.string() + "' synth " +
                              std::to_string(seconds) + " sine " + std::to_string(hz) + " vol 0.5";
  if (!run(command)) throw std::runtime_error("sox failed");
}

double tonePower(const std::vector<float>& samples, double rate, double hz) {
  if (samples.empty()) return 0;
  const double coefficient = 2 * std::cos(2 * M_PI * hz / rate);
  double previous = 0, beforePrevious = 0;
  for (float sample : samples) {
    const double current = sample + coefficient * previous - beforePrevious;
    beforePrevious = previous;
    previous = current;
  }
  const double power = previous * previous + beforePrevious * beforePrevious -
                       coefficient * previous * beforePrevious;
  return power / (static_cast<double>(samples.size()) * static_cast<double>(samples.size()));
}

double rms(const std::vector<float>& samples) {
  if (samples.empty()) return 0;
  double sum = 0;
  for (float sample : samples) sum += static_cast<double>(sample) * sample;
  return std::sqrt(sum / static_cast<double>(samples.size()));
}

int threadCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry :
       std::filesystem::directory_iterator("/proc/self/task")) {
    ++count;
  }
  return count;
}

int openFileCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

int sourceOutputCount(const std::string& server) {
  const std::string prefix = server.empty() ? "" : "PULSE_SERVER='" + server + "' ";
  const std::string text = output(prefix + "pactl list short source-outputs");
  int lines = 0;
  for (char c : text) lines += c == '\n';
  return lines;
}

bool soundServerIsPipeWire() {
  return output("pactl info").find("(on PipeWire ") != std::string::npos;
}

void BufferCollector::add(const PCMBufferPtr& buffer) {
  std::lock_guard guard(mutex_);
  formats_.push_back(buffer->format());
  const float* samples = buffer->floatChannel(0);
  if (samples) samples_.insert(samples_.end(), samples, samples + buffer->frameLength());
  changed_.notify_all();
}

void BufferCollector::addLevel(float level) {
  std::lock_guard guard(mutex_);
  levels_.push_back(level);
}

bool BufferCollector::waitFrames(size_t frames, std::chrono::milliseconds timeout) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, timeout, [&] { return samples_.size() >= frames; });
}

std::vector<float> BufferCollector::samples() const {
  std::lock_guard guard(mutex_);
  return samples_;
}

std::vector<float> BufferCollector::levels() const {
  std::lock_guard guard(mutex_);
  return levels_;
}

std::vector<AudioFormat> BufferCollector::formats() const {
  std::lock_guard guard(mutex_);
  return formats_;
}

void BufferCollector::clear() {
  std::lock_guard guard(mutex_);
  samples_.clear();
  levels_.clear();
  formats_.clear();
}

bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!pred()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

}  // namespace quillory::testing
