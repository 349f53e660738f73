#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"

namespace quillory::testing {

// A sound server of the test's own, of the kind the shared one is, on a socket in a temporary
// folder: PulseAudio, or PipeWire with its session manager and PulseAudio service (on the
// session bus of scripts/test). For tests that kill the server under a client. It has a null
// sink "own_out", the default sink, and a null sink "own_mic" whose monitor is the default
// source; with a real microphone, the default source is "own_mic_input" over that monitor
// instead, a source that is no monitor (what the microphone permission asks for).
class OwnServer {
 public:
  // Made while PULSE_SERVER still names the shared server, whose kind it takes.
  explicit OwnServer(const std::filesystem::path& dir, bool realMicrophone = false);
  std::string socket() const { return (runtime() / "pulse" / "native").string(); }
  std::string address() const { return "unix:" + socket(); }
  // Starts the server and waits (bounded) until it answers with its devices; a test failure
  // when it does not.
  void start();
  // Kills the whole server at once, its PulseAudio service first.
  void kill() {
    while (!processes_.empty()) processes_.pop_back();
  }

 private:
  std::filesystem::path runtime() const { return dir_ / "runtime"; }

  std::filesystem::path dir_;
  bool pipeWire_;
  bool realMicrophone_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;  // in the order they started
};

// An environment value of this process (its sound server connections read PULSE_SERVER and
// PULSE_CLIENTCONFIG), set while this lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(std::string name, const std::string& value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace quillory::testing
