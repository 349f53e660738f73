#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "capture/audio/pcm_buffer.h"

namespace quillory::testing {

// A child process, terminated and reaped when the object goes.
class ChildProcess {
 public:
  // env entries "NAME=value" are added to this process's environment for the child.
  explicit ChildProcess(const std::vector<std::string>& argv,
                        const std::vector<std::string>& env = {});
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  void terminate();  // SIGTERM and wait
  void kill();       // SIGKILL and wait
  bool waitExit(std::chrono::milliseconds timeout);
  // The wait status (as waitpid gives it) once waitExit saw the child end.
  int waitStatus() const { return status_; }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
};

// Runs a shell command; true when it exits 0.
bool run(const std::string& command);
std::string output(const std::string& command);

void makeSpeech(const std::filesystem::path& wav, const std::string& text);
void makeTone(const std::filesystem::path& wav, double hz, double seconds, int rate = 48000,
              int channels = 2);

// Power of one frequency in the samples (Goertzel), per sample.
double tonePower(const std::vector<float>& samples, double rate, double hz);
double rms(const std::vector<float>& samples);

int threadCount();
int openFileCount();
int sourceOutputCount(const std::string& server = "");
// Whether the sound server of PULSE_SERVER is PipeWire's PulseAudio service.
bool soundServerIsPipeWire();

// Collects buffers from a capture thread; waits on them with a bound.
class BufferCollector {
 public:
  void add(const PCMBufferPtr& buffer);
  void addLevel(float level);
  // Waits until at least `frames` samples arrived.
  bool waitFrames(size_t frames, std::chrono::milliseconds timeout);
  std::vector<float> samples() const;
  std::vector<float> levels() const;
  std::vector<AudioFormat> formats() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<float> samples_;
  std::vector<float> levels_;
  std::vector<AudioFormat> formats_;
};

// Waits until pred() holds, polling; false after the timeout.
bool eventually(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

}  // namespace quillory::testing
