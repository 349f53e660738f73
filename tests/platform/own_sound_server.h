#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/platform/audio_test_support.h"

namespace quillory::testing {

// A sound server of a test's own, of the kind the shared one is, on a socket in a temporary
// folder: PulseAudio, or PipeWire with its session manager and PulseAudio service (on the
// session bus of scripts/test). Its default sink is "own_out"; with a microphone, its default
// source "own_mic" is a real source over the sink "own_mic_feed", into which a test plays what
// the microphone hears. The test may kill it and start it again.
class OwnSoundServer {
 public:
  // Made while PULSE_SERVER still names the shared server, whose kind it takes.
  explicit OwnSoundServer(const std::filesystem::path& dir, bool microphone = false);
  ~OwnSoundServer();
  OwnSoundServer(const OwnSoundServer&) = delete;
  OwnSoundServer& operator=(const OwnSoundServer&) = delete;

  std::string socket() const;
  std::string address() const;
  // Starts the server and its devices; returns once the defaults are in place (a fatal test
  // failure otherwise).
  void start();
  // Kills the whole server at once, its PulseAudio service first.
  void kill();

 private:
  std::filesystem::path runtime() const { return dir_ / "runtime"; }
  std::string pactl() const { return "PULSE_SERVER=" + address() + " pactl "; }

  std::filesystem::path dir_;
  bool pipeWire_;
  bool microphone_;
  std::vector<std::unique_ptr<ChildProcess>> processes_;  // in the order they started
};

// Points PULSE_SERVER at another server for as long as it lives.
class SoundServerOverride {
 public:
  explicit SoundServerOverride(const std::string& address);
  ~SoundServerOverride();
  SoundServerOverride(const SoundServerOverride&) = delete;
  SoundServerOverride& operator=(const SoundServerOverride&) = delete;

 private:
  std::string previous_;
};

}  // namespace quillory::testing
